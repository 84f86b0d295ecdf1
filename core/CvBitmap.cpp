/*
 * Implements pixel storage in two families built on TCvBitmapData, which holds a size, a row
 * stride and a byte view with checked access. TCvBitmap owns a TCvDIB whose Bits vector backs that
 * view; its rows are padded to 32 bits and stored bottom-up, and it carries a colour table, an
 * optional palette and optional frames. TCvBitmap1, 4, 8 and 24 pack pixels at those depths and
 * copy the palette into their own FPalette before CreateDIB. TCvScreen1 to 16 lay caller-supplied
 * bytes out top-down with unpadded rows, checking X and Y on every access.
 */
#include "core/CvBitmap.h"

#include <algorithm>
#include <limits>

#include "core/CvStream.h"

// ---------------------------------------------------------------------------
// TCvBitmapData

TCvBitmapData::TCvBitmapData(int32_t AWidth, int32_t AHeight) : FWidth(AWidth), FHeight(AHeight) {
  // Zero sizes are accepted; only negative sizes are rejected.
  if (AWidth < 0 || AHeight < 0) RaiseInternalError();
}

TCvBitmapData::TCvBitmapData(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits)
    : TCvBitmapData(AWidth, AHeight) {
  // The span's bytes become the pixel memory as they are; nothing is copied.
  SetMemory(ABits.data(), ABits.size());
}

uint8_t* TCvBitmapData::GetScanline(int32_t AIndex) const {
  // The unsigned compare rejects negative indices and indices at or above the height in one test:
  // -1 becomes 0xFFFFFFFF.
  if (static_cast<uint32_t>(AIndex) >= static_cast<uint32_t>(FHeight)) RaiseInternalError();
  const size_t line = static_cast<size_t>(FBytesPerLine);
  // Rows here are top-down, so row AIndex starts at AIndex times BytesPerLine.
  return BytesAt(static_cast<size_t>(AIndex) * line, line);
}

// ---------------------------------------------------------------------------
// TCvBitmap

TCvBitmap::TCvBitmap(int32_t AWidth, int32_t AHeight) : TCvBitmapData(AWidth, AHeight) {}

TCvBitmap::~TCvBitmap() = default;

namespace {
// AScale x ASize, which must stay a valid size.
int32_t Scaled(int32_t AScale, int32_t ASize) {
  // The product is formed in 64 bits. For example, 3 x 1000 gives 3000, while 2 x 2^30 exceeds the
  // int32 maximum and raises an error.
  if (AScale < 1) RaiseInternalError();
  const int64_t v = int64_t(AScale) * ASize;
  if (v > std::numeric_limits<int32_t>::max()) RaiseInternalError();
  return static_cast<int32_t>(v);
}
}  // namespace

void TCvBitmap::SetColorTable(const std::vector<uint32_t>& ATable) {
  // Both copies are updated so that the bitmap's table and its DIB's table stay equal.
  FColorTable = ATable;
  if (FHandle) FHandle->ColorTable = ATable;
}

void TCvBitmap::CreateDIB(int32_t ABitsPerPixel, const TCvPalette* APalette) {
  // A depth of 15 is stored as 16 bits per pixel.
  const int64_t bits = ABitsPerPixel == 15 ? 16 : ABitsPerPixel;
  // Each row is rounded up to whole 32-bit words. Width 10 at 4 bits gives 40 bits, rounded to 64,
  // so 8 bytes; width 10 at 24 bits gives 240 bits, rounded to 256, so 32 bytes.
  const int64_t line = ((int64_t(Width()) * bits + 31) & ~int64_t(31)) / 8;
  if (line > std::numeric_limits<int32_t>::max()) RaiseInternalError();

  // Depths 1 to 8 get a table of 2^depth entries; other depths, such as 24, get none.
  int32_t n = ABitsPerPixel >= 1 && ABitsPerPixel <= 8 ? 1 << ABitsPerPixel : 0;
  auto dib = std::make_unique<TCvDIB>();
  if (APalette) {
    // A palette shorter than 2^depth gives a shorter table; a 4-bit DIB with a 5-colour palette
    // gets 5 entries.
    n = std::min(n, APalette->GetCount());
    for (int32_t i = 0; i < n; ++i) dib->ColorTable.push_back(static_cast<uint32_t>(APalette->GetRGBQuad(i)));
  } else if (n == 2) {
    // A 1-bit bitmap without a palette shows black and white.
    dib->ColorTable = {0x000000, 0xFFFFFF};
  } else {
    dib->ColorTable.assign(static_cast<size_t>(n), 0);
  }
  dib->Width = Width();
  dib->Height = Height();
  dib->BitsPerPixel = ABitsPerPixel;
  dib->BytesPerLine = static_cast<int32_t>(line);
  // New pixels start at value 0.
  dib->Bits.assign(static_cast<size_t>(line) * static_cast<size_t>(Height()), 0);

  // The pointer from dib->Bits.data() stays valid after the move below, because only the owning
  // unique_ptr moves, not the vector's storage.
  FColorTable = dib->ColorTable;
  SetBytesPerLine(dib->BytesPerLine);
  SetMemory(dib->Bits.data(), dib->Bits.size());
  FHandle = std::move(dib);
  FBitsPerPixel = ABitsPerPixel;
}

uint8_t* TCvBitmap::GetScanline(int32_t AIndex) const {
  // Rows are stored bottom-up, so row 0 is the last stored row. With a height of 192, row 0 starts
  // at 191 times the line length.
  if (static_cast<uint32_t>(AIndex) >= static_cast<uint32_t>(Height())) RaiseInternalError();
  const size_t line = static_cast<size_t>(BytesPerLine());
  return BytesAt(static_cast<size_t>(Height() - 1 - AIndex) * line, line);
}

int32_t TCvBitmap::ValueToRGBQuad(int32_t AValue) const {
  // With no palette, or a value outside it, the colour is black (0).
  if (FPalette && AValue >= 0 && AValue < FPalette->Count()) return FPalette->GetRGBQuad(AValue);
  return 0;
}

TBitmap32 TCvBitmap::ToBitmap32(int32_t AScaleX, int32_t AScaleY) const {
  TBitmap32 result(Scaled(AScaleX, Width()), Scaled(AScaleY, Height()));
  for (int32_t Y = 0; Y < Height(); ++Y) {
    // Each source row is filled at its first scaled row, and that row is then copied AScaleY - 1
    // times below it.
    TColor32* row = result.ScanLine(AScaleY * Y);
    for (int32_t X = 0; X < Width(); ++X) {
      // The alpha byte is forced to opaque.
      const TColor32 c = 0xFF000000u | static_cast<TColor32>(ValueToRGBQuad(GetPixel(X, Y)));
      std::fill_n(row + size_t(AScaleX) * size_t(X), AScaleX, c);
    }
    for (int32_t r = 1; r < AScaleY; ++r) std::copy_n(row, result.Width(), result.ScanLine(AScaleY * Y + r));
  }
  return result;
}

void TCvBitmap::CollectColors(TCvPalette256*) const {}

void TCvBitmap::CollectPaletteColors(TCvPalette256* APalette, int32_t ALimit) const {
  // Without both palettes nothing happens, and APalette is not even cleared.
  if (!FPalette || !APalette) return;
  APalette->Clear();
  // Collection stops once ALimit distinct colours are found: the break ends the row, and the loop
  // condition ends the scan.
  for (int32_t Y = 0; Y < Height() && APalette->Count() < ALimit; ++Y)
    for (int32_t X = 0; X < Width(); ++X) {
      // GetStdRGB reads the palette range-checked: a value beyond it is an internal error.
      APalette->IndexOfOrAddStdRGB(GetStdRGB(X, Y));
      if (APalette->Count() >= ALimit) break;
    }
  // The collected colours are sorted by luminance afterwards, so their order does not depend on
  // where they first appear.
  APalette->SortByLuminance(0);
}

std::unique_ptr<TCvBitmap> TCvBitmap::CreateZoomed(int32_t AScaleX, int32_t AScaleY) const {
  // CreateLike keeps the subclass and its palette, so the raw values copied below keep their
  // colours.
  auto result = CreateLike(Scaled(AScaleX, Width()), Scaled(AScaleY, Height()));
  for (int32_t Y = 0; Y < Height(); ++Y)
    for (int32_t X = 0; X < Width(); ++X) {
      const int32_t v = GetPixel(X, Y);
      for (int32_t r = 0; r < AScaleY; ++r)
        for (int32_t c = 0; c < AScaleX; ++c) result->SetPixel(c + AScaleX * X, r + AScaleY * Y, v);
    }
  return result;
}

TCvBitmap* TCvBitmap::AddFrame(const TCvPalette* APalette) {
  std::unique_ptr<TCvBitmap> frame;
  const int32_t n = APalette ? APalette->GetCount() : 0;
  // The frame depth follows the palette size. No palette or more than 256 colours gives 24 bits,
  // up to 2 gives 1 bit, up to 16 gives 4 bits, and the rest gives 8 bits. For example, 16 colours
  // gives TCvBitmap4 and 17 gives TCvBitmap8.
  if (!APalette || n > 256)
    frame = std::make_unique<TCvBitmap24>(Width(), Height());
  else if (n <= 2)
    frame = std::make_unique<TCvBitmap1>(Width(), Height(), APalette);
  else if (n <= 16)
    frame = std::make_unique<TCvBitmap4>(Width(), Height(), APalette);
  else
    frame = std::make_unique<TCvBitmap8>(Width(), Height(), APalette);
  // The list is created on the first frame. The pointer returned points at the frame now held in
  // that list.
  if (!FFrames) FFrames = std::make_unique<TCvBitmapList>();
  TCvBitmap* result = frame.get();
  FFrames->Add(std::move(frame));
  return result;
}

std::unique_ptr<TCvDIB> TCvBitmap::ReleaseHandle() {
  // The byte view is cleared first, so the bitmap no longer addresses bits the caller now owns.
  SetMemory(nullptr, 0);
  return std::move(FHandle);
}

// Hands the frame list to the caller, leaving FFrames empty.
std::unique_ptr<TCvBitmapList> TCvBitmap::ReleaseFrames() { return std::move(FFrames); }

// ---------------------------------------------------------------------------
// TCvBitmap1

TCvBitmap1::TCvBitmap1(int32_t AWidth, int32_t AHeight, const TCvPalette* APalette) : TCvBitmap(AWidth, AHeight) {
  FPalette = std::make_unique<TCvPalette256>();
  FPalette->AssignColors(APalette);
  CreateDIB(1, APalette);
}

int32_t TCvBitmap1::GetPixel(int32_t X, int32_t Y) const {
  const uint8_t* row = RowOf(X, Y);
  X = MapX(X);
  // Pixels are stored most significant bit first. For example, X = 10 reads byte 1 at shift 5.
  return (row[X >> 3] >> (7 - (X & 7))) & 1;
}

void TCvBitmap1::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  uint8_t* row = RowOf(X, Y);
  X = MapX(X);
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (X & 7));
  // Any non-zero colour sets the bit.
  if (AColor != 0)
    row[X >> 3] |= mask;
  else
    row[X >> 3] &= static_cast<uint8_t>(~mask);
}

// The copy keeps the palette and the two colours the original shows.
std::unique_ptr<TCvBitmap> TCvBitmap1::CreateLike(int32_t AWidth, int32_t AHeight) const {
  auto result = std::make_unique<TCvBitmap1>(AWidth, AHeight, FPalette.get());
  // The colour table is copied as well, because it may differ from the palette and it is what
  // ValueToRGBQuad reads.
  result->SetColorTable(ColorTable());
  return result;
}

// The colours a 1-bit bitmap shows are those of its DIB colour table.
int32_t TCvBitmap1::ValueToRGBQuad(int32_t AValue) const {
  const auto& table = ColorTable();
  // A value outside the table gives 0.
  if (AValue >= 0 && static_cast<size_t>(AValue) < table.size()) return static_cast<int32_t>(table[size_t(AValue)]);
  return 0;
}

TCvStdRGBColor TCvBitmap1::GetStdRGB(int32_t X, int32_t Y) const {
  const int32_t c = ValueToRGBQuad(GetPixel(X, Y));
  return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

void TCvBitmap1::CollectColors(TCvPalette256* APalette) const { CollectPaletteColors(APalette, 2); }

// ---------------------------------------------------------------------------
// TCvBitmap4

TCvBitmap4::TCvBitmap4(int32_t AWidth, int32_t AHeight, const TCvPalette* APalette) : TCvBitmap(AWidth, AHeight) {
  FPalette = std::make_unique<TCvPalette256>();
  FPalette->AssignColors(APalette);
  CreateDIB(4, FPalette.get());
}

int32_t TCvBitmap4::GetPixel(int32_t X, int32_t Y) const {
  const uint8_t* row = RowOf(X, Y);
  X = MapX(X);
  const uint8_t b = row[X >> 1];
  // The high nibble holds the left pixel of each pair. For example, X = 3 reads the low nibble of
  // byte 1.
  return (X & 1) ? (b & 0x0F) : (b >> 4);
}

void TCvBitmap4::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  uint8_t* row = RowOf(X, Y);
  X = MapX(X);
  uint8_t& b = row[X >> 1];
  // Only the low 4 bits are stored, so 0x13 stores 3.
  const uint8_t v = static_cast<uint8_t>(AColor & 0x0F);
  b = (X & 1) ? static_cast<uint8_t>((b & 0xF0) | v) : static_cast<uint8_t>((b & 0x0F) | (v << 4));
}

std::unique_ptr<TCvBitmap> TCvBitmap4::CreateLike(int32_t AWidth, int32_t AHeight) const {
  return std::make_unique<TCvBitmap4>(AWidth, AHeight, FPalette.get());
}

TCvStdRGBColor TCvBitmap4::GetStdRGB(int32_t X, int32_t Y) const { return FPalette->GetStdRGB(GetPixel(X, Y)); }

void TCvBitmap4::CollectColors(TCvPalette256* APalette) const { CollectPaletteColors(APalette, 16); }

// ---------------------------------------------------------------------------
// TCvBitmap8

TCvBitmap8::TCvBitmap8(int32_t AWidth, int32_t AHeight, const TCvPalette* APalette) : TCvBitmap(AWidth, AHeight) {
  FPalette = std::make_unique<TCvPalette256>();
  FPalette->AssignColors(APalette);
  CreateDIB(8, FPalette.get());
}

int32_t TCvBitmap8::GetPixel(int32_t X, int32_t Y) const {
  const uint8_t* row = RowOf(X, Y);
  return row[MapX(X)];
}

void TCvBitmap8::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  uint8_t* row = RowOf(X, Y);
  // Only the low 8 bits of AColor are kept.
  row[MapX(X)] = static_cast<uint8_t>(AColor);
}

std::unique_ptr<TCvBitmap> TCvBitmap8::CreateLike(int32_t AWidth, int32_t AHeight) const {
  return std::make_unique<TCvBitmap8>(AWidth, AHeight, FPalette.get());
}

TCvStdRGBColor TCvBitmap8::GetStdRGB(int32_t X, int32_t Y) const { return FPalette->GetStdRGB(GetPixel(X, Y)); }

void TCvBitmap8::CollectColors(TCvPalette256* APalette) const { CollectPaletteColors(APalette, 256); }

// ---------------------------------------------------------------------------
// TCvBitmap24

TCvBitmap24::TCvBitmap24(int32_t AWidth, int32_t AHeight) : TCvBitmap(AWidth, AHeight) { CreateDIB(24, nullptr); }

std::unique_ptr<TCvBitmap24> TCvBitmap24::CreateFromBitmap32(const TBitmap32& ABitmap) {
  auto result = std::make_unique<TCvBitmap24>(ABitmap.Width(), ABitmap.Height());
  for (int32_t Y = 0; Y < ABitmap.Height(); ++Y) {
    const TColor32* src = ABitmap.ScanLine(Y);
    uint8_t* dst = result->GetScanline(Y);
    for (int32_t X = 0; X < ABitmap.Width(); ++X, dst += 3) {
      // The DIB stores 24-bit pixels in blue, green, red byte order.
      dst[0] = BlueComponent(src[X]);
      dst[1] = GreenComponent(src[X]);
      dst[2] = RedComponent(src[X]);
    }
  }
  return result;
}

int32_t TCvBitmap24::GetPixel(int32_t X, int32_t Y) const {
  const uint8_t* p = RowOf(X, Y) + 3 * size_t(MapX(X));
  // The bytes are reassembled as 0xRRGGBB, which SetPixel splits the same way.
  return (int32_t(p[2]) << 16) | (int32_t(p[1]) << 8) | int32_t(p[0]);
}

void TCvBitmap24::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  uint8_t* p = RowOf(X, Y) + 3 * size_t(MapX(X));
  p[0] = static_cast<uint8_t>(AColor);
  p[1] = static_cast<uint8_t>(AColor >> 8);
  p[2] = static_cast<uint8_t>(AColor >> 16);
}

std::unique_ptr<TCvBitmap> TCvBitmap24::CreateLike(int32_t AWidth, int32_t AHeight) const {
  return std::make_unique<TCvBitmap24>(AWidth, AHeight);
}

TCvStdRGBColor TCvBitmap24::GetStdRGB(int32_t X, int32_t Y) const {
  const int32_t c = GetPixel(X, Y);
  return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

// ---------------------------------------------------------------------------
// Raw screens

namespace {
// Rows are unpadded. With a byte count per pixel the row is width times that count. Otherwise
// 2^shift pixels share a byte and the count is rounded up, so width 10 at shift 3 needs 2 bytes.
int32_t ScreenLine(int32_t AWidth, int32_t APixelsPerByteShift, int32_t ABytesPerPixel) {
  if (AWidth < 0) RaiseInternalError();
  if (ABytesPerPixel > 0) return AWidth * ABytesPerPixel;
  const int32_t perByte = 1 << APixelsPerByteShift;
  return (AWidth + perByte - 1) >> APixelsPerByteShift;
}

// Screens are top-down: row AY starts at AY times the line length.
size_t At(int32_t AY, int32_t ALine, int32_t AByteInRow) { return size_t(AY) * size_t(ALine) + size_t(AByteInRow); }
}  // namespace

TCvScreen1::TCvScreen1(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits)
    : TCvBitmapData(AWidth, AHeight, ABits) {
  // Eight pixels per byte.
  SetBytesPerLine(ScreenLine(AWidth, 3, 0));
}

int32_t TCvScreen1::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  // Bits run most significant first, as in TCvBitmap1.
  return (ByteAt(At(Y, BytesPerLine(), X >> 3)) >> (7 - (X & 7))) & 1;
}

void TCvScreen1::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(At(Y, BytesPerLine(), X >> 3));
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (X & 7));
  // Any non-zero colour sets the bit.
  b = AColor != 0 ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
}

TCvScreen2::TCvScreen2(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits)
    : TCvBitmapData(AWidth, AHeight, ABits) {
  SetBytesPerLine(ScreenLine(AWidth, 2, 0));
}

int32_t TCvScreen2::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  // Two bits per pixel, with the left pixel in the top bits. For example, X = 5 reads byte 1 at
  // shift 4.
  return (ByteAt(At(Y, BytesPerLine(), X >> 2)) >> (6 - 2 * (X & 3))) & 3;
}

void TCvScreen2::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(At(Y, BytesPerLine(), X >> 2));
  const int shift = 6 - 2 * (X & 3);
  // AColor is masked to 2 bits, so neighbouring pixels are untouched.
  b = static_cast<uint8_t>((b & ~(3 << shift)) | ((AColor & 3) << shift));
}

TCvScreen4::TCvScreen4(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits)
    : TCvBitmapData(AWidth, AHeight, ABits) {
  SetBytesPerLine(ScreenLine(AWidth, 1, 0));
}

int32_t TCvScreen4::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  const uint8_t b = ByteAt(At(Y, BytesPerLine(), X >> 1));
  return (X & 1) ? (b & 0x0F) : (b >> 4);
}

void TCvScreen4::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(At(Y, BytesPerLine(), X >> 1));
  const uint8_t v = static_cast<uint8_t>(AColor & 0x0F);
  // The high nibble holds the left pixel; AColor is cut to 4 bits.
  b = (X & 1) ? static_cast<uint8_t>((b & 0xF0) | v) : static_cast<uint8_t>((b & 0x0F) | (v << 4));
}

TCvScreen8::TCvScreen8(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits)
    : TCvBitmapData(AWidth, AHeight, ABits) {
  SetBytesPerLine(ScreenLine(AWidth, 0, 1));
}

int32_t TCvScreen8::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  return ByteAt(At(Y, BytesPerLine(), MapX(X)));
}

void TCvScreen8::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  // Only the low 8 bits of AColor are kept.
  ByteAt(At(Y, BytesPerLine(), MapX(X))) = static_cast<uint8_t>(AColor);
}

TCvScreen16::TCvScreen16(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits)
    : TCvBitmapData(AWidth, AHeight, ABits) {
  // This check keeps the line length of width x 2 within int32.
  if (AWidth > std::numeric_limits<int32_t>::max() / 2) RaiseInternalError();
  SetBytesPerLine(ScreenLine(AWidth, 0, 2));
}

int32_t TCvScreen16::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  const uint8_t* p = BytesAt(At(Y, BytesPerLine(), 2 * MapX(X)), 2);
  // Pixels are 16-bit little-endian: low byte first.
  return int32_t(p[0]) | (int32_t(p[1]) << 8);
}

void TCvScreen16::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  uint8_t* p = BytesAt(At(Y, BytesPerLine(), 2 * MapX(X)), 2);
  p[0] = static_cast<uint8_t>(AColor);
  p[1] = static_cast<uint8_t>(AColor >> 8);
}

// ---------------------------------------------------------------------------

std::span<uint8_t> StreamBytes(TCvStream& AStream) {
  // The span covers the stream's bytes in place, Size bytes from Memory(); nothing is copied.
  return {AStream.Memory(), static_cast<size_t>(AStream.Size())};
}

// Swaps 0 and 1 in every pixel, going through the bitmap's own SetPixel and GetPixel.
void InvertPixels(TCvBitmapData& AData) {
  for (int32_t Y = 0; Y < AData.Height(); ++Y)
    for (int32_t X = 0; X < AData.Width(); ++X) AData.SetPixel(X, Y, 1 - AData.GetPixel(X, Y));
}
