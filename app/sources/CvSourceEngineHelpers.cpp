// What readers share: palette set-ups, pixel unpackers, combining the two
// screens of flicker formats, the description for the Import dialog, and the
// sprite-sheet layout.
#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "app/sources/CvSourceEngines.h"
#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"

namespace {

// Column X of pixel AIndex inside byte column ACol; a column so far out that
// X does not fit is a caller's fault.
int32_t PixelX(int32_t ACol, int32_t APixelsPerByte, int32_t AIndex) {
  // Widened to 64 bits so that ACol * APixelsPerByte cannot overflow before the range check; for
  // example column 3 at 8 pixels per byte, pixel 5, gives X = 29.
  const int64_t x = int64_t(ACol) * APixelsPerByte + AIndex;
  if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max()) RaiseInternalError();
  return int32_t(x);
}

// A negative ACount writes nothing, and a count above one byte's pixels is cut to them: 10 for a
// 1bpp byte writes only 8.
int32_t PixelCount(int32_t ACount, int32_t APixelsPerByte) { return std::clamp(ACount, 0, APixelsPerByte); }

// Writes the pixels of one byte pair: AValue(byte, i) is pixel i's value.
template <class TValue>
void PutPair(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, uint8_t A, uint8_t B, int32_t ACol, int32_t ARow,
             int32_t ACount, int32_t APixelsPerByte, int32_t AFactor, TValue AValue) {
  const int32_t count = PixelCount(ACount, APixelsPerByte);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = PixelX(ACol, APixelsPerByte, i);
    const int32_t a = AValue(A, i);
    const int32_t b = AValue(B, i);
    // Each screen bitmap gets its own raw value, and a null one is skipped; the combined bitmap is
    // always written.
    if (AScr1) AScr1->SetPixel(x, ARow, a);
    if (AScr2) AScr2->SetPixel(x, ARow, b);
    // AFactor is the number of values one screen's pixel can take, so each pair gets its own
    // index: at 2bpp (factor 4), a = 2 and b = 3 give 11, and the indices run 0..15.
    AComb.SetPixel(x, ARow, a * AFactor + b);
  }
}

// The single-bitmap form of PutPair: the same pixel placement and count cut, with no second screen
// and no combined index.
template <class TValue>
void PutSingle(TCvData& ABitmap, uint8_t AByte, int32_t ACol, int32_t ARow, int32_t ACount, int32_t APixelsPerByte,
               TValue AValue) {
  const int32_t count = PixelCount(ACount, APixelsPerByte);
  for (int32_t i = 0; i < count; ++i) ABitmap.SetPixel(PixelX(ACol, APixelsPerByte, i), ARow, AValue(AByte, i));
}

// Pixel 0 is bit 7; 0x80 gives 1 for pixel 0 and 0 for the other seven.
int32_t Bit1MsbFirst(uint8_t AByte, int32_t AIndex) { return (AByte >> (7 - AIndex)) & 1; }
// Pixel 0 is bit 0; 0x01 gives 1 for pixel 0 and 0 for the rest.
int32_t Bit1LsbFirst(uint8_t AByte, int32_t AIndex) { return (AByte >> AIndex) & 1; }
// Pixel 0 is the top two bits; 0xB4 (10 11 01 00) gives 2, 3, 1, 0.
int32_t Bits2(uint8_t AByte, int32_t AIndex) { return (AByte >> (6 - 2 * AIndex)) & 3; }
// High nibble first; 0x5A gives 5, then 10.
int32_t Nibble(uint8_t AByte, int32_t AIndex) { return AIndex == 0 ? AByte >> 4 : AByte & 0x0F; }
// Only the low three bits of each nibble are kept, giving 0..7 to match the factor 8 that
// PutBytePair4bpp8 uses.
int32_t Nibble3(uint8_t AByte, int32_t AIndex) { return Nibble(AByte, AIndex) & 7; }

// Byte pairs taken from the fronts of A and B into consecutive columns;
// both runs are checked before anything is written.
template <class TPut>
void PutPairs(TCvByteView& A, TCvByteView& B, int32_t ACol, int32_t ACount, TPut APut) {
  const TCvByteView a = A.TakeFront(ACount);
  const TCvByteView b = B.TakeFront(ACount);
  // The column steps by one per byte pair; the callee turns it into pixel X.
  for (int32_t k = 0; k < ACount; ++k) APut(a.Data()[k], b.Data()[k], ACol + k);
}

// Built once at static initialisation: entry i is i with its eight bits mirrored, so 0x01 maps to
// 0x80 and 0x03 to 0xC0.
const std::array<uint8_t, 256> CvReversedBits = [] {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (i & (1 << bit)) reversed |= uint8_t(0x80 >> bit);
    table[size_t(i)] = reversed;
  }
  return table;
}();

// Drops leading and trailing bytes up to and including the space, control characters too; they are
// compared unsigned so that UTF-8 bytes above 127 stay. An all-blank text gives an empty one.
std::string Trim(const std::string& AText) {
  size_t first = 0;
  size_t last = AText.size();
  while (first < last && uint8_t(AText[first]) <= ' ') ++first;
  while (last > first && uint8_t(AText[last - 1]) <= ' ') --last;
  return AText.substr(first, last - first);
}

}  // namespace

// ---------------------------------------------------------------------------
// Palette set-ups

void TCvSourceEngine::AddPaletteType(TCvPaletteType AType) { FPaletteTypes.push_back(AType); }

// Replaces the list of palette types rather than appending to it; the caller stores the returned
// type as PaletteType.
TCvPaletteType TCvSourceEngine::SetZxSpectrumPaletteTypes() {
  FPaletteTypes = {TCvPaletteType::ptPulsar, TCvPaletteType::ptColoredLinear, TCvPaletteType::ptAlone};
  return TCvPaletteType::ptColoredLinear;
}

// Lazy: a second call keeps the existing palette with its entries.
void TCvSourceEngine::CreatePalette2() {
  if (!FPalette2) FPalette2 = std::make_unique<TCvPalette256>();
}

void TCvSourceEngine::CreatePalette3() {
  if (!FPalette3) FPalette3 = std::make_unique<TCvPalette256>();
}

// The order matters: Palette2 must hold a copy of the n base colours before BuildMixes rewrites
// Palette from it. The column count becomes n, so the n * n mixes show as an n x n grid.
void TCvSourceEngine::MakeGigascreenPalette() {
  CreatePalette2();
  FPalette2->Assign(FPalette.get());
  FPalette->BuildMixes(FPalette2.get(), 100, 0);
  FPaletteColumns = FPalette2->Count();
}

void TCvSourceEngine::SetBlackWhitePalette(bool AInverted) {
  if (AInverted) FPalette->SetWhiteBlack();
  else FPalette->SetBlackWhite();
  FPalette->Changed();
  // Two columns, one per colour.
  FPaletteColumns = 2;
}

// The 256 levels are rebuilt between BeginUpdate and EndUpdate; inverted puts white at index 0, so
// index 10 gets level 245. PaletteColumns is left as it was.
void TCvSourceEngine::SetGrayPalette(bool AInverted) {
  FPalette->BeginUpdate();
  FPalette->Clear();
  for (int32_t i = 0; i < 256; ++i) {
    const uint8_t level = uint8_t(AInverted ? 255 - i : i);
    FPalette->AddRGB(level, level, level);
  }
  FPalette->EndUpdate();
}

// Two base colours give four mixes, shown in two columns.
void TCvSourceEngine::SetBlackWhiteGigascreenPalette() {
  SetBlackWhitePalette(false);
  MakeGigascreenPalette();
}

void TCvSourceEngine::SetZxSpectrumPalette(uint8_t ALevel) { FPalette->FillGRBBright(ALevel); }

// ---------------------------------------------------------------------------
// Attribute and byte access

void TCvSourceEngine::DecodeZxAttribute(uint8_t AAttr, int32_t& APaper, int32_t& AInk) {
  // Bit 6 (bright) adds 8 to both; ink is bits 0..2, paper bits 3..5, and bit 7 is ignored. 0x47
  // gives ink 15 and paper 8.
  const int32_t bright = (AAttr & 0x40) ? 8 : 0;
  AInk = (AAttr & 7) + bright;
  APaper = ((AAttr >> 3) & 7) + bright;
}

void TCvSourceEngine::ReadBytes(void* ADest, TCvByteView& P, int64_t ACount) {
  // P moves past the bytes whatever the count; the copy is skipped when ACount is not positive.
  const TCvByteView bytes = P.TakeFront(ACount);
  if (ACount > 0) std::memcpy(ADest, bytes.Data(), size_t(ACount));
}

void TCvSourceEngine::ReadBytesReversed(void* ADest, TCvByteView& P, int64_t ACount) {
  const TCvByteView bytes = P.TakeFront(ACount);
  uint8_t* dest = static_cast<uint8_t*>(ADest);
  // Every byte goes through the reversal table, so 0x01 is stored as 0x80.
  for (int64_t i = 0; i < ACount; ++i) dest[i] = CvReversedBits[bytes.Data()[i]];
}

// ---------------------------------------------------------------------------
// Pixel unpackers

void TCvSourceEngine::PutBytePair1bppLsbFirst(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, uint8_t A, uint8_t B,
                                              int32_t ACol, int32_t ARow, int32_t ACount) {
  // Bit 0 is the leftmost pixel; factor 2 gives combined indices 0..3.
  PutPair(AComb, AScr1, AScr2, A, B, ACol, ARow, ACount, 8, 2, Bit1LsbFirst);
}

void TCvSourceEngine::PutBytePair1bpp(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, uint8_t A, uint8_t B,
                                      int32_t ACol, int32_t ARow, int32_t ACount) {
  PutPair(AComb, AScr1, AScr2, A, B, ACol, ARow, ACount, 8, 2, Bit1MsbFirst);
}

void TCvSourceEngine::PutBytePairs1bpp(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, TCvByteView& A,
                                       TCvByteView& B, int32_t ACol, int32_t ARow, int32_t ACount) {
  // Each pair writes a full byte's 8 pixels.
  PutPairs(A, B, ACol, ACount,
           [&](uint8_t a, uint8_t b, int32_t col) { PutBytePair1bpp(AComb, AScr1, AScr2, a, b, col, ARow, 8); });
}

void TCvSourceEngine::PutByte2bpp(TCvData& ABitmap, uint8_t AByte, int32_t ACol, int32_t ARow, int32_t ACount) {
  PutSingle(ABitmap, AByte, ACol, ARow, ACount, 4, Bits2);
}

void TCvSourceEngine::PutBytes2bpp(TCvData& ABitmap, TCvByteView& P, int32_t ACol, int32_t ARow, int32_t ACount) {
  // Bytes come straight from the front of P; each fills 4 pixels of its own column.
  const TCvByteView bytes = P.TakeFront(ACount);
  for (int32_t k = 0; k < ACount; ++k) PutByte2bpp(ABitmap, bytes.Data()[k], ACol + k, ARow, 4);
}

void TCvSourceEngine::PutBytePair2bpp(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, uint8_t A, uint8_t B,
                                      int32_t ACol, int32_t ARow, int32_t ACount) {
  // Factor 4 gives combined indices 0..15.
  PutPair(AComb, AScr1, AScr2, A, B, ACol, ARow, ACount, 4, 4, Bits2);
}

void TCvSourceEngine::PutBytePairs2bpp(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, TCvByteView& A,
                                       TCvByteView& B, int32_t ACol, int32_t ARow, int32_t ACount) {
  PutPairs(A, B, ACol, ACount,
           [&](uint8_t a, uint8_t b, int32_t col) { PutBytePair2bpp(AComb, AScr1, AScr2, a, b, col, ARow, 4); });
}

void TCvSourceEngine::PutByte4bppLowFirst(TCvData& ABitmap, uint8_t AByte, int32_t ACol, int32_t ARow,
                                          int32_t ACount) {
  PutSingle(ABitmap, AByte, ACol, ARow, ACount, 2, [](uint8_t AValue, int32_t AIndex) {
    // Low nibble first, the reverse of Nibble: 0x5A gives 10, then 5.
    return AIndex == 0 ? AValue & 0x0F : AValue >> 4;
  });
}

void TCvSourceEngine::PutBytePair4bpp8(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, uint8_t A, uint8_t B,
                                       int32_t ACol, int32_t ARow, int32_t ACount) {
  // Three bits per pixel and factor 8 give combined indices 0..63.
  PutPair(AComb, AScr1, AScr2, A, B, ACol, ARow, ACount, 2, 8, Nibble3);
}

void TCvSourceEngine::PutBytePairs4bpp8(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, TCvByteView& A,
                                        TCvByteView& B, int32_t ACol, int32_t ARow, int32_t ACount) {
  PutPairs(A, B, ACol, ACount,
           [&](uint8_t a, uint8_t b, int32_t col) { PutBytePair4bpp8(AComb, AScr1, AScr2, a, b, col, ARow, 2); });
}

void TCvSourceEngine::PutBytePair4bpp16(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, uint8_t A, uint8_t B,
                                        int32_t ACol, int32_t ARow, int32_t ACount) {
  // Full nibbles and factor 16 give combined indices 0..255.
  PutPair(AComb, AScr1, AScr2, A, B, ACol, ARow, ACount, 2, 16, Nibble);
}

void TCvSourceEngine::PutBytePairs4bpp16(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, TCvByteView& A,
                                         TCvByteView& B, int32_t ACol, int32_t ARow, int32_t ACount) {
  PutPairs(A, B, ACol, ACount,
           [&](uint8_t a, uint8_t b, int32_t col) { PutBytePair4bpp16(AComb, AScr1, AScr2, a, b, col, ARow, 2); });
}

void TCvSourceEngine::PutInkPaperByte(TCvData& ABitmap, uint8_t ABits, int32_t APaper, int32_t AInk, int32_t ACol,
                                      int32_t ARow, int32_t ACount) {
  PutSingle(ABitmap, ABits, ACol, ARow, ACount, 8,
            [&](uint8_t AValue, int32_t AIndex) { return Bit1MsbFirst(AValue, AIndex) ? AInk : APaper; });
}

void TCvSourceEngine::PutInkPaperBytePair(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, uint8_t ABits1,
                                          uint8_t ABits2, int32_t APaper1, int32_t AInk1, int32_t APaper2,
                                          int32_t AInk2, int32_t ACol, int32_t ARow, int32_t ACount) {
  const int32_t count = PixelCount(ACount, 8);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = PixelX(ACol, 8, i);
    const int32_t c1 = Bit1MsbFirst(ABits1, i) ? AInk1 : APaper1;
    const int32_t c2 = Bit1MsbFirst(ABits2, i) ? AInk2 : APaper2;
    if (AScr1) AScr1->SetPixel(x, ARow, c1);
    if (AScr2) AScr2->SetPixel(x, ARow, c2);
    // Factor 16 covers ZX colours 0..15 including bright; c1 = 9 and c2 = 2 give 146.
    AComb.SetPixel(x, ARow, 16 * c1 + c2);
  }
}

void TCvSourceEngine::PutInkPaperNibble(TCvData& ABitmap, uint8_t ABits, int32_t APaper, int32_t AInk, int32_t ACol,
                                        int32_t ARow, int32_t ACount) {
  // Four pixels per column, taken from the top four bits (bits 7..4) of ABits.
  PutSingle(ABitmap, ABits, ACol, ARow, ACount, 4,
            [&](uint8_t AValue, int32_t AIndex) { return Bit1MsbFirst(AValue, AIndex) ? AInk : APaper; });
}

// ---------------------------------------------------------------------------
// Whole-picture operations

void TCvSourceEngine::ShiftHorizontally(TCvBitmap& ABitmap, int32_t ACount, int32_t AFill) const {
  // A negative shift is an internal error.
  if (ACount < 0) RaiseInternalError();
  for (int32_t y = 0; y < FHeight; ++y) {
    // Copied from right to left so that each source pixel is read before it is overwritten: a
    // shift of 2 over width 6 moves pixel 3 to 5 and 0 to 2. A shift of at least the width copies
    // nothing.
    for (int32_t x = FWidth - 1; x >= ACount; --x) ABitmap.SetPixel(x, y, ABitmap.GetPixel(x - ACount, y));
    // The limit keeps the fill inside the width when ACount exceeds it.
    for (int32_t x = 0; x < std::min(ACount, FWidth); ++x) ABitmap.SetPixel(x, y, AFill);
  }
}

void TCvSourceEngine::CombineScreens(TCvBitmap& ABitmap) const {
  const TCvBitmapList* frames = ABitmap.Frames();
  // Exactly two frames are required.
  if (!frames || frames->Count() != 2) RaiseInternalError();
  const TCvBitmap& first = *frames->GetBitmap(0);
  const TCvBitmap& second = *frames->GetBitmap(1);
  if (!first.Palette() || !second.Palette() || !ABitmap.Palette()) RaiseInternalError();
  const int32_t n = first.Palette()->Count();
  // Both screens need n colours and the result n * n.
  if (second.Palette()->Count() != n || ABitmap.Palette()->Count() != n * n) RaiseInternalError();
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) ABitmap.SetPixel(x, y, first.GetPixel(x, y) * n + second.GetPixel(x, y));
}

void TCvSourceEngine::ReduceToIndexed(std::unique_ptr<TCvBitmap>& ABitmap) {
  const auto* picture = dynamic_cast<const TCvBitmap24*>(ABitmap.get());
  // Bitmaps that are not 24-bit are left untouched.
  if (!picture) return;
  const int32_t width = picture->Width();
  const int32_t height = picture->Height();

  // Colours in order of first appearance; more than 256 keeps the picture as it is.
  FPalette->Clear();
  // Anything raised while the colours are collected, such as memory running out, leaves Palette
  // empty and the picture unchanged.
  try {
    std::unordered_map<int32_t, int32_t> seen;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        // Masked to 24 bits, so bits above the colour do not make two pixels differ.
        const int32_t color = picture->GetPixel(x, y) & 0xFFFFFF;
        // emplace fails for a colour already seen, which is then skipped.
        if (!seen.emplace(color, 0).second) continue;
        // The 257th distinct colour ends the attempt.
        if (seen.size() > 256) {
          FPalette->Clear();
          return;
        }
        FPalette->AddRGBQuad(color);
      }
    }
  } catch (...) {
    FPalette->Clear();
    return;
  }
  FPalette->SortByLuminance(0);

  std::unordered_map<int32_t, int32_t> indexOf;
  // Filled from the last entry to the first, so that a colour held twice maps to its lowest index.
  for (int32_t i = FPalette->Count() - 1; i >= 0; --i) indexOf[FPalette->GetRGBQuad(i)] = i;
  const int32_t count = FPalette->Count();
  std::unique_ptr<TCvBitmap> result;
  // One or two colours give 1 bit, up to 16 give 4 bits, more give 8.
  if (count < 3) result = std::make_unique<TCvBitmap1>(width, height, FPalette.get());
  else if (count <= 16) result = std::make_unique<TCvBitmap4>(width, height, FPalette.get());
  else result = std::make_unique<TCvBitmap8>(width, height, FPalette.get());
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) result->SetPixel(x, y, indexOf.at(picture->GetPixel(x, y) & 0xFFFFFF));
  // The 24-bit bitmap is freed when it is replaced.
  ABitmap = std::move(result);
}

// ---------------------------------------------------------------------------
// Description and choices

std::string TCvSourceEngine::GetGeometryText() const {
  // Appended piece by piece: GCC 12 misreads the inlined "text" + string
  // temporaries here as an overlapping copy (a -Wrestrict false positive).
  std::string result = std::to_string(FWidth);
  result += 'x';
  result += std::to_string(FHeight);
  result += 'x';
  result += std::to_string(FBits);
  // The frame count is shown only when there is more than one.
  if (FFrameCount > 1) {
    result += '@';
    result += std::to_string(FFrameCount);
  }
  return result;
}

std::string TCvSourceEngine::GetDescription() const {
  std::string result = FPlatformName + " " + GetGeometryText();
  // The default suffix " image" gives, for example, "ZX Spectrum 256x192x1 image"; Trim removes
  // the leading space left by an empty platform name.
  if (!FFormatName.empty()) result += " " + FFormatName;
  return Trim(result + FSuffix);
}

TCvPaletteType TCvSourceEngine::GetPaletteType(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= GetPaletteTypeCount()) RaiseInternalError();
  return FPaletteTypes[size_t(AIndex)];
}

const std::string& TCvSourceEngine::GetPaletteVariant(int32_t AIndex) const {
  // With no variant list the count is 0, so every index raises here before the list is
  // dereferenced.
  if (AIndex < 0 || AIndex >= GetPaletteVariantCount()) RaiseInternalError();
  return (*FPaletteVariants)[size_t(AIndex)];
}

// ---------------------------------------------------------------------------
// Sprite sheets

namespace {
// Both the space between sprites and lines and the margin all round.
constexpr int32_t CvSpriteGap = 8;
constexpr int32_t CvSpriteLineLimit = 600;
}  // namespace

bool TCvSpriteLine::CanAdd(int32_t AWidth) const {
  return FSprites.empty() || int64_t(FLineWidth) + CvSpriteGap + AWidth <= CvSpriteLineLimit;
}

TCvSprite* TCvSpriteLine::Add(int32_t AWidth, int32_t AHeight) {
  // The first sprite of a line adds no gap.
  FLineWidth = FSprites.empty() ? AWidth : FLineWidth + CvSpriteGap + AWidth;
  // The line is as tall as its tallest sprite.
  FLineHeight = std::max(FLineHeight, AHeight);
  FSprites.push_back(std::make_unique<TCvSprite>(AWidth, AHeight));
  return FSprites.back().get();
}

void TCvSpriteLine::Arrange(int32_t ATotalWidth, int32_t ATop) {
  int32_t x = (ATotalWidth - FLineWidth) / 2;
  for (const auto& sprite : FSprites) {
    sprite->X = x;
    sprite->Y = ATop + (FLineHeight - sprite->Height) / 2;
    x += sprite->Width + CvSpriteGap;
  }
}

TCvSprite* TCvSpriteLine::GetSprite(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= GetCount()) RaiseInternalError();
  return FSprites[size_t(AIndex)].get();
}

int32_t TCvSpritePositions::Add(int32_t AWidth, int32_t AHeight) {
  // Sprites go only into the last line, in the order added; a new line starts when there is none
  // or the last one refuses.
  if (FLines.empty() || !FLines.back()->CanAdd(AWidth)) FLines.push_back(std::make_unique<TCvSpriteLine>());
  // The lines own the sprites; FSprites only points at them, in overall order.
  FSprites.push_back(FLines.back()->Add(AWidth, AHeight));
  return int32_t(FSprites.size()) - 1;
}

void TCvSpritePositions::Arrange() {
  if (FSprites.empty()) RaiseInternalError();
  int32_t widest = 0;
  for (const auto& line : FLines) widest = std::max(widest, line->LineWidth());
  // A margin on each side of the widest line.
  FTotalWidth = widest + 2 * CvSpriteGap;
  int32_t y = CvSpriteGap;
  for (size_t i = 0; i < FLines.size(); ++i) {
    FLines[i]->Arrange(FTotalWidth, y);
    y += FLines[i]->LineHeight();
    if (i + 1 < FLines.size()) y += CvSpriteGap;
  }
  FTotalHeight = y + CvSpriteGap;
}

TCvSpriteLine* TCvSpritePositions::GetLine(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= GetLineCount()) RaiseInternalError();
  return FLines[size_t(AIndex)].get();
}

TCvSprite* TCvSpritePositions::GetSprite(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= GetSpriteCount()) RaiseInternalError();
  return FSprites[size_t(AIndex)];
}

// ---------------------------------------------------------------------------
// Pictures whose size a file declares

int64_t PictureDataSize(int64_t AWidth, int64_t AHeight, int64_t ABitsPerPixel) {
  // Any size that is not positive gives 0.
  if (AWidth <= 0 || AHeight <= 0 || ABitsPerPixel <= 0) return 0;
  // Past the picture limit the product only has to stay too large.
  constexpr int64_t limit = int64_t(1) << 40;
  // Width at most 2^40 and bits at most 64 keep the product within 2^46; rounding up, 10 pixels of
  // 1 bit need (10 + 7) / 8 = 2 bytes.
  const int64_t row = (std::min(AWidth, limit) * std::min<int64_t>(ABitsPerPixel, 64) + 7) / 8;
  // When row * AHeight would pass the limit, the limit is returned instead; 320 pixels of 4 bits
  // give 160 bytes, times 200 rows 32000.
  return row > limit / std::min(AHeight, limit) ? limit : row * AHeight;
}

namespace {

// The most ABytes bytes of expansion AMaxExpansion can yield, kept from overflowing.
int64_t FillableBytes(int64_t ABytes, int64_t AMaxExpansion) {
  // Nothing present, or no expansion, fills nothing.
  if (ABytes <= 0 || AMaxExpansion <= 0) return 0;
  // Saturates at the largest int64 instead of overflowing.
  return ABytes > std::numeric_limits<int64_t>::max() / AMaxExpansion ? std::numeric_limits<int64_t>::max()
                                                                       : ABytes * AMaxExpansion;
}

// "a " or "an " before ANumber as it is said: "an eight ...", "an eleven
// ...", "an eighteen ..." (the first group of three digits decides).
std::string ArticleFor(const std::string& ANumber) {
  // The leading group holds the digits before the first thousands group: "8000" gives "8", "11000"
  // gives "11", "18500" gives "18", and "110" stays "110", so it reads "a".
  const size_t lead = ANumber.size() % 3 == 0 ? 3 : ANumber.size() % 3;
  const std::string group = ANumber.substr(0, lead);
  const bool vowel = ANumber[0] == '8' || group == "11" || group == "18";
  return vowel ? "an " : "a ";
}

}  // namespace

bool IsPictureFillable(const TCvPictureFill& AFill) {
  // The size is checked first, then whether the bytes present can yield the bytes needed.
  return IsPictureSize(AFill.Width, AFill.Height) &&
         AFill.BytesNeeded <= FillableBytes(AFill.BytesPresent, AFill.MaxExpansion);
}

void CheckPictureFillable(const TCvPictureFill& AFill) {
  // The size check comes before the byte count.
  CheckPictureSize(AFill.Width, AFill.Height);
  const int64_t fillable = FillableBytes(AFill.BytesPresent, AFill.MaxExpansion);
  if (AFill.BytesNeeded > fillable) {
    const std::string width = std::to_string(AFill.Width);
    // A width of 8000 reads "The file is too short for an 8000 x 40 picture (...)".
    throw Exception("The file is too short for " + ArticleFor(width) + width + " x " +
                    std::to_string(AFill.Height) + " picture (" + std::to_string(AFill.BytesNeeded) +
                    " bytes of pixel data needed, at most " + std::to_string(fillable) + " present)");
  }
}

void RaiseNotEnoughMemory(int64_t AWidth, int64_t AHeight) {
  const std::string width = std::to_string(AWidth);
  throw Exception("Not enough memory to open " + ArticleFor(width) + width + " x " +
                  std::to_string(AHeight) + " picture");
}
