/*
 * Reads Vector-06C pictures of three programs as 256-wide, 16-value bitmaps. Karandash and Draw
 * files are unpacked into a 32768-byte screen of four planes by reading their packed bytes
 * backwards from the file's end, through a reader that counts how many bytes it may still take.
 * REMBRANDT plane rows are read straight from the file. Each Detect runs the same test or unpacker
 * the constructor uses, so a file that detects also constructs. Load builds the 16 entries from
 * the chosen master palette through each subclass's ColorCode. With an accepted ".pals" file, the
 * drawing instead changes palette slots line by line into an 8-bit bitmap.
 */
#include "platforms/eastern/CvOpenPlatformVector.h"

#include <array>
#include <cstring>
#include <string>

#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformVector.h"

namespace CvOpenPlatformVector {

using namespace CvPlatformVector;

const uint8_t VectorKarandashCodes[16] = {0x40, 0x80, 0x10, 0xD0, 0x06, 0x86, 0x16, 0x36,
                                          0x00, 0xC5, 0x22, 0xC0, 0x02, 0x98, 0x52, 0xAD};

namespace {

constexpr int32_t VectorScrHeaderSize = 64;
constexpr int32_t VectorSprHeaderSize = 18;
constexpr int32_t VectorRmbHeaderSize = 19;

// The packed bytes of a file read from the end towards its start.
class TVectorBackReader {
public:
  // ALast is the index of the first byte taken. ACount bounds the number of takes, and each take
  // steps one index down.
  TVectorBackReader(const TCvByteView& AData, int64_t ALast, int64_t ACount)
      : FData(AData), FPos(ALast), FRemaining(ACount) {}
  int64_t Remaining() const { return FRemaining; }
  uint8_t Peek() const {
    // Running out raises error 87, which both unpackers use for data ending too early.
    if (FRemaining <= 0) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
    return FData[FPos];
  }
  uint8_t Take() {
    const uint8_t b = Peek();
    --FPos;
    --FRemaining;
    return b;
  }
  void Drop() { (void)Take(); }

private:
  // This is a reference, so the view passed in must outlive the reader.
  const TCvByteView& FData;
  int64_t FPos;
  int64_t FRemaining;
};

bool VectorHasExtension(const TCvLoadSource& ASource, const char* AExtension) {
  return ASource.Extension() == AExtension;
}

// What each pixel value becomes on a line: itself, or the index in
// AIndexPalette of its colour in ALinePalette.
std::array<int32_t, 16> VectorLineIndexes(const TCvPalette256* ALinePalette, const TCvPalette256* AIndexPalette) {
  std::array<int32_t, 16> shown{};
  for (int32_t v = 0; v < 16; ++v)
    shown[size_t(v)] = ALinePalette && AIndexPalette ? AIndexPalette->IndexOfStdRGB(ALinePalette->GetStdRGB(v)) : v;
  return shown;
}

const TCvLoadSourceRec* VectorPalsCompanion(TCvLoadSource& ASource) {
  std::string name = ASource.Name();
  // Only the last extension is cut: "pic.spr" looks for "pic.pals", and a name without a dot just
  // gets ".pals" added.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return ASource.FindCompanion(name + ".pals");
}

}  // namespace

// ---------------------------------------------------------------------------
// Header tests and unpacking

bool IsVectorScrHeader(const TCvByteView& AData) {
  if (!AData.Has(0, VectorScrHeaderSize)) return false;
  // Word 2 is the packed length. The reader starts at 64 plus that length, so this keeps its first
  // byte inside the file.
  if (AData.Word(0) >= 32768 || int64_t(AData.Word(2)) + VectorScrHeaderSize >= AData.Size()) return false;
  if (!AData.Matches(5, "T.288-31-25", 11)) return false;
  // There are three lists at 16, 32 and 48. Each is a value byte, a count of at most 7, and that
  // many word offsets into the screen, each below 32768.
  for (int32_t list = 0; list < 3; ++list) {
    const int32_t base = 16 + 16 * list;
    const int32_t count = AData[base + 1];
    if (count > 7) return false;
    for (int32_t i = 0; i < count; ++i)
      if (AData.Word(base + 2 + 2 * i) >= 32768) return false;
  }
  return true;
}

bool IsVectorRmbHeader(const TCvByteView& AData) {
  if (!AData.Has(0, VectorRmbHeaderSize)) return false;
  const int64_t bytes = AData[16];
  // A stored height of 0 means 256 lines.
  const int64_t height = AData[17] == 0 ? 256 : AData[17];
  // The size rounded up to 256-byte blocks must match four planes of bytes times height plus the
  // header. For 32 bytes and 256 lines that is 32787 bytes, 129 blocks, so file sizes 32769 to
  // 33024 pass.
  return bytes >= 1 && bytes <= 32 && (4 * bytes * height + VectorRmbHeaderSize + 255) / 256 == (AData.Size() + 255) / 256 &&
         AData[18] == 15;
}

bool IsVectorPalsFile(const TCvByteView& AData) {
  if (AData.Size() <= 0) return false;
  const int64_t n = AData[0];
  // The layout is a count N, then 255 lines of N two-byte records, each a slot and a colour. N 2
  // thus needs 1021 bytes, and N 0 a one-byte file.
  if (n > 16 || AData.Size() != 510 * n + 1) return false;
  for (int64_t i = 1; i < AData.Size(); i += 2)
    if (AData[i] > 15) return false;
  return true;
}

void UnpackVectorKarandash(std::span<uint8_t> ADest, const TCvByteView& AData) {
  if (ADest.size() != size_t(VectorScreenSize) || !IsVectorScrHeader(AData)) RaiseInternalError();
  std::memset(ADest.data(), 0, ADest.size());
  const int64_t length = AData.Word(2);
  // The packed bytes are 64 through 64 plus the length, taken from the last one down.
  TVectorBackReader packed(AData, VectorScrHeaderSize + length, length + 1);
  const uint8_t filler = AData[4], escapeA = AData[16], escapeB = AData[32], escapeC = AData[48];
  uint8_t value = 0;
  int32_t count = 0;
  for (int32_t offset = VectorScreenSize - 1; offset >= 0; --offset) {
    if (count > 0) {
      --count;
      ADest[size_t(offset)] = value;
      continue;
    }
    // Read backwards, escape A gives the filler twice and escape B gives the byte before it three
    // times. Escape C is followed by a count k and then the value, giving k copies. So a file
    // holding $AA, 5, escape C writes $AA to five offsets.
    const uint8_t c = packed.Take();
    if (c == escapeA) {
      value = filler;
      count = 1;
    } else if (c == escapeB) {
      value = packed.Take();
      count = 2;
    } else if (c == escapeC) {
      if (packed.Remaining() < 2) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
      const uint8_t k = packed.Take();
      if (k == 0) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
      value = packed.Take();
      count = k - 1;
    } else {
      value = c;
    }
    ADest[size_t(offset)] = value;
  }
  // After unpacking, each list's value overwrites the screen bytes at its offsets.
  for (int32_t list = 0; list < 3; ++list) {
    const int32_t base = 16 + 16 * list;
    for (int32_t i = 0; i < AData[base + 1]; ++i) ADest[AData.Word(base + 2 + 2 * i)] = AData[base];
  }
  // Too few packed bytes already raised error 87 in Take. Bytes left over raise error 13 instead.
  if (packed.Remaining() > 0) RaiseOSError(ERROR_INVALID_DATA_CODE);
}

void UnpackVectorSpr(std::span<uint8_t> ADest, const TCvByteView& AData) {
  if (ADest.size() != size_t(VectorScreenSize)) RaiseInternalError();
  if (AData.Size() <= VectorSprHeaderSize) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  // The packed data are every byte after the 18-byte header, taken from the file's last byte down.
  TVectorBackReader packed(AData, AData.Size() - 1, AData.Size() - VectorSprHeaderSize);
  // Zero bytes at the end of the file are skipped, and at least one other byte must remain.
  while (packed.Peek() == 0) {
    packed.Drop();
    if (packed.Remaining() <= 0) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
  int32_t run = 0, literal = 0;
  for (int32_t offset = VectorScreenSize - 1; offset >= 0; --offset) {
    // A control byte of 1 to 128 starts that many single bytes. A control of 129 to 255 repeats
    // the byte before it c minus 128 times, so $83 after $FF writes three $FF.
    if (run == 0 && literal == 0) {
      // A control byte needs at least one data byte after it.
      if (packed.Remaining() < 2) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
      const uint8_t c = packed.Take();
      if (c == 0) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
      if (c <= 128)
        literal = c;
      else
        run = c - 128;
    }
    if (run > 0) {
      ADest[size_t(offset)] = packed.Peek();
      // A run's byte is only peeked while it repeats and is dropped after its last copy.
      if (--run == 0) packed.Drop();
    } else {
      ADest[size_t(offset)] = packed.Take();
      --literal;
    }
  }
  // The packed data must be used up exactly, or error 87 is raised.
  if (packed.Remaining() != 0) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
}

// ---------------------------------------------------------------------------
// The common reader

TCvVectorEngine::TCvVectorEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "Vector-06C";
  for (TCvPixelAspect a : {TCvPixelAspect::pa1x1, TCvPixelAspect::pa5x4, TCvPixelAspect::pa4x3})
    FPixelAspects.set(size_t(a));
  FDefaultPixelAspect = TCvPixelAspect::pa4x3;
  for (TCvPaletteType t :
       {TCvPaletteType::ptColoredLinear, TCvPaletteType::ptColoredEMU, TCvPaletteType::ptColoredVirtualVector})
    AddPaletteType(t);
  FPaletteType = TCvPaletteType::ptColoredLinear;
  FWidth = 256;
  FHeight = 256;
  FBits = 4;
}

// This looks the companion up while detecting, and adds no flag to the result.
TCvDetectResult TCvVectorEngine::AskForPals(TCvLoadSource& ASource) {
  (void)VectorPalsCompanion(ASource);
  return {};
}

void TCvVectorEngine::TakePals() {
  // A missing or failing companion leaves FPals empty, which makes Load draw plain. N 3 gives the
  // suffix " PCHG3 image".
  const TCvLoadSourceRec* pals = VectorPalsCompanion(Source());
  if (!pals || !IsVectorPalsFile(pals->View())) return;
  FPals = pals->View();
  FSuffix = " PCHG" + std::to_string(int(FPals[0])) + " image";
}

void TCvVectorEngine::DrawLine(TCvBitmap& ABitmap, int32_t ALine, const TCvPalette256* ALinePalette,
                               const TCvPalette256* AIndexPalette) {
  const std::array<int32_t, 16> shown = VectorLineIndexes(ALinePalette, AIndexPalette);
  for (int32_t x = 0; x < 256; ++x) {
    // VectorScreenOffset places the byte of (x, line) in plane 0, and the other planes lie
    // VectorPlaneSize apart.
    const size_t offset = size_t(VectorScreenOffset(x, ALine));
    // Bit 7 is the leftmost pixel of a byte, so x 9 reads bit 6. Plane 0 gives bit 3 of the value.
    const int32_t bit = 7 - (x & 7);
    int32_t v = 0;
    for (int32_t plane = 0; plane < 4; ++plane)
      v |= ((FScreen.at(offset + size_t(plane) * VectorPlaneSize) >> bit) & 1) << (3 - plane);
    ABitmap.SetPixel(x, ALine, shown[size_t(v)]);
  }
}

std::unique_ptr<TCvBitmap> TCvVectorEngine::Load() {
  TCvPalette256 master;
  LoadVectorPalette(FPaletteType, master);
  FPalette = std::make_unique<TCvPalette256>();
  // Entry i is the master colour at the subclass's code i.
  for (int32_t i = 0; i < 16; ++i) FPalette->AddStdRGB(master.GetStdRGB(ColorCode(i)));
  return FPals.Empty() ? LoadPlain() : LoadPchg(master);
}

std::unique_ptr<TCvBitmap> TCvVectorEngine::LoadPlain() {
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y) DrawLine(*bitmap, y, nullptr, nullptr);
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvVectorEngine::LoadPchg(const TCvPalette256& AMaster) {
  const int32_t changes = FPals[0];
  // Every colour once: header colours may repeat, and 16 of them with 255
  // lines of 16 changes could pass the 256 a picture holds.
  TCvPalette256 all;
  // This collects, without repeats, the 16 header colours and every colour a record names. Sorting
  // by luminance then fixes the order of the bitmap's indexes.
  for (int32_t i = 0; i < FPalette->Count(); ++i) all.IndexOfOrAddStdRGB(FPalette->GetStdRGB(i));
  for (int64_t i = 1; i < FPals.Size(); i += 2) all.IndexOfOrAddStdRGB(AMaster.GetStdRGB(FPals[i + 1]));
  all.SortByLuminance(0);
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, &all);
  int64_t record = 1;
  for (int32_t y = 0; y < FHeight; ++y) {
    if (y >= 1)
      for (int32_t k = 0; k < changes; ++k, record += 2)
        FPalette->PColors(FPals[record])->SetStdRGB(AMaster.GetStdRGB(FPals[record + 1]));
    // Changed slots stay changed for the following lines.
    DrawLine(*bitmap, y, FPalette.get(), &all);
  }
  // FPalette ends as the combined palette the 8-bit bitmap indexes.
  FPalette->Assign(&all);
  return bitmap;
}

// ---------------------------------------------------------------------------
// Karandash

TCvVectorSCREngine::TCvVectorSCREngine(TCvLoadSource& ASource) : TCvVectorEngine(ASource) {
  FFormatName = "Karandash";
  FDefaultExtension = ".scr";
  FScreen.assign(VectorScreenSize, 0);
  // Bad data raises here, through the same checks Detect ran.
  UnpackVectorKarandash(FScreen, FData);
}

TCvDetectResult TCvVectorSCREngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  // Only a trial unpack that raises nothing accepts the file.
  if (data.Size() < VectorScrHeaderSize || !IsVectorScrHeader(data)) return {};
  try {
    std::vector<uint8_t> scratch(VectorScreenSize);
    UnpackVectorKarandash(scratch, data);
  } catch (const Exception&) {
    return {};
  }
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (VectorHasExtension(ASource, ".scr")) result |= TCvDetectFlag::Extension;
  return result;
}

// Values above 15 wrap into the table by their low four bits.
uint8_t TCvVectorSCREngine::ColorCode(int32_t AIndex) const { return VectorKarandashCodes[AIndex & 15]; }

// ---------------------------------------------------------------------------
// Draw

TCvVectorSPREngine::TCvVectorSPREngine(TCvLoadSource& ASource) : TCvVectorEngine(ASource) {
  FFormatName = "Draw";
  FDefaultExtension = ".spr";
  FScreen.assign(VectorScreenSize, 0);
  // Draw files keep their 16 colour codes in header bytes 0 to 15, as ColorCode below reads them.
  UnpackVectorSpr(FScreen, FData);
  TakePals();
}

TCvDetectResult TCvVectorSPREngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  // A Draw file has no header test, so it is only tried under its own extension.
  if (!VectorHasExtension(ASource, ".spr") || data.Size() < 20) return {};
  try {
    std::vector<uint8_t> scratch(VectorScreenSize);
    UnpackVectorSpr(scratch, data);
  } catch (const Exception&) {
    return {};
  }
  AskForPals(ASource);
  return TCvDetectFlag::Content | TCvDetectFlag::Extension | TCvDetectFlag::ExactSize;
}

uint8_t TCvVectorSPREngine::ColorCode(int32_t AIndex) const { return FData[AIndex & 15]; }

// ---------------------------------------------------------------------------
// REMBRANDT

TCvVectorRMBEngine::TCvVectorRMBEngine(TCvLoadSource& ASource)
    : TCvVectorEngine(ASource), FLineBytes(0) {
  if (!IsVectorRmbHeader(FData)) RaiseOSError(ERROR_INVALID_DATA_CODE);
  FFormatName = "REMBRANDT";
  FDefaultExtension = ".rmb";
  FLineBytes = FData[16];
  FWidth = 8 * FLineBytes;
  // FWidth is 8 pixels per line byte, so 32 bytes give 256 pixels.
  FHeight = FData[17] == 0 ? 256 : FData[17];
  FPlanes = FData.From(VectorRmbHeaderSize);
  // Only full-screen pictures take per-line palette changes.
  if (FWidth == 256 && FHeight == 256) TakePals();
}

TCvDetectResult TCvVectorRMBEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() < 20 || !IsVectorRmbHeader(data)) return {};
  AskForPals(ASource);
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (VectorHasExtension(ASource, ".rmb") || VectorHasExtension(ASource, ".rbr")) result |= TCvDetectFlag::Extension;
  return result;
}

void TCvVectorRMBEngine::DrawLine(TCvBitmap& ABitmap, int32_t ALine, const TCvPalette256* ALinePalette,
                                  const TCvPalette256* AIndexPalette) {
  const std::array<int32_t, 16> shown = VectorLineIndexes(ALinePalette, AIndexPalette);
  // Each line is four plane rows of FLineBytes each. Unlike the screen layout, plane 0 gives bit 0
  // of the value here.
  const int64_t line = 4 * int64_t(FLineBytes) * ALine;
  for (int32_t x = 0; x < 8 * FLineBytes; ++x) {
    const int32_t bit = 7 - (x & 7);
    int32_t v = 0;
    for (int32_t plane = 0; plane < 4; ++plane) {
      const int64_t offset = line + int64_t(plane) * FLineBytes + (x >> 3);
      // Bytes past the file's end count as 0.
      if (offset < FPlanes.Size()) v |= ((FPlanes[offset] >> bit) & 1) << plane;
    }
    ABitmap.SetPixel(x, ALine, shown[size_t(v)]);
  }
}

// The header codes are stored in reverse, so entry 0 uses byte 15.
uint8_t TCvVectorRMBEngine::ColorCode(int32_t AIndex) const { return FData[15 - (AIndex & 15)]; }

}  // namespace CvOpenPlatformVector

void RegisterVectorSourceEngines() {
  using namespace CvOpenPlatformVector;
  RegisterSourceEngine(SourceEngineClass<TCvVectorSCREngine>("TCvVectorSCREngine"));
  RegisterSourceEngine(SourceEngineClass<TCvVectorSPREngine>("TCvVectorSPREngine"));
  RegisterSourceEngine(SourceEngineClass<TCvVectorRMBEngine>("TCvVectorRMBEngine"));
}
