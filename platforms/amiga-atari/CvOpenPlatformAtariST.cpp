// The Atari reader frame: palette forms, plane layouts, decoders.
#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/CvColor.h"
#include "core/CvRound.h"
#include "core/CvThreadJob.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariFalcon.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariFalconDepths.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTIcon.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTLinePalettes.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTMultiPalette.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPacked.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPages.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPhotoChrome.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPaint.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTQuantumPaint.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTSimple.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTSpectrum512.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTTwoScreens.h"

namespace CvOpenPlatformAtariST {

namespace {

// Indexed by a 3-bit ST colour level.
constexpr std::array<uint8_t, 8> CvAtariSTLevels = {0, 36, 73, 109, 146, 182, 219, 255};

// The STE keeps the least significant bit of a 4-bit level in bit 3 of its nibble.
int32_t SteLevel(int32_t ANibble) { return ((ANibble & 7) << 1) | ((ANibble >> 3) & 1); }

// Width rounded up to whole 16-pixel words: 320 gives 20 and 321 gives 21.
int64_t WordsPerPlaneRow(int32_t AWidth) { return (int64_t(AWidth) + 15) / 16; }

// Bit X mod 16 (the leftmost pixel in the most significant bit) of the
// plane words at AOffset, AOffset + AStride, ... gathered into a value,
// plane 0 giving bit 0.
uint32_t GatherPlanes(const TCvByteView& AData, int64_t AOffset, int64_t AStride, int32_t X, int32_t ABits) {
  // X = 17 gives shift 14, the second bit from the left of its word.
  const int shift = 15 - (X & 15);
  uint32_t value = 0;
  // Plane k's word lies at AOffset + k * AStride and gives bit k of the value.
  for (int32_t k = 0; k < ABits; ++k) value |= uint32_t((AData.WordBE(AOffset + k * AStride) >> shift) & 1) << k;
  return value;
}

// Word-interleaved layout: each 16-pixel group stores one word per plane side by side.
uint32_t InterleavedPixel(const TCvByteView& AData, int32_t X, int32_t Y, int32_t AWidth, int32_t ABits,
                          int32_t APadding) {
  // ABits is capped at 32 because the planes are gathered into a 32-bit value.
  if (X < 0 || Y < 0 || ABits <= 0 || ABits > 32) RaiseInternalError();
  // For 320 pixels at 4 planes a line is 20 * 2 * 4 = 160 bytes plus APadding. Pixel (20, 1) then
  // lies in group 1 at 160 + 8 = 168, its planes at 168, 170, 172 and 174, with shift 15 - 4 = 11.
  const int64_t lineSize = WordsPerPlaneRow(AWidth) * 2 * ABits + APadding;
  return GatherPlanes(AData, int64_t(Y) * lineSize + int64_t(X / 16) * 2 * ABits, 2, X, ABits);
}

// Packs red into bits 16 to 23, green into 8 to 15 and blue into 0 to 7; each component must fit
// in a byte.
int32_t RGBQuad(int32_t R, int32_t G, int32_t B) { return (R << 16) | (G << 8) | B; }

// Below this many pixels a decoder costs less than handing it to the pool.
constexpr int64_t ParallelPixels = 32768;

// Runs the shared line work over one range of lines [FFirst, FLast].
class TLinesJob : public TCvJob {
public:
  TLinesJob(const std::function<void(int32_t, int32_t)>& AWork, int32_t AFirst, int32_t ALast)
      : FWork(AWork), FFirst(AFirst), FLast(ALast) {}
  void Execute() override { FWork(FFirst, FLast); }

private:
  // This is a reference, not a copy, so the function given to ForEachLineChunk must stay alive
  // while its jobs run.
  const std::function<void(int32_t, int32_t)>& FWork;
  int32_t FFirst;
  int32_t FLast;
};

}  // namespace

// ---------------------------------------------------------------------------
// Levels and pen order

uint8_t AtariSTLevel(int32_t ALevel3) { return CvAtariSTLevels[size_t(ALevel3 & 7)]; }

// The nibble's bits are reordered, then multiplied by 17 to spread 0 to 15 over 0 to 255. For
// example, nibble 9 gives level 3 and then 51.
uint8_t AtariSTELevel(int32_t ANibble) { return uint8_t(SteLevel(ANibble & 15) * 17); }

// 5-bit level scaled to 0 to 255 and rounded: 31 gives 255 and 16 gives 132.
uint8_t Level5(int32_t ALevel) { return uint8_t(CvRound((ALevel & 31) * 255.0 / 31.0)); }

// 6-bit level scaled the same way: 63 gives 255 and 21 gives 85.
uint8_t Level6(int32_t ALevel) { return uint8_t(CvRound((ALevel & 63) * 255.0 / 63.0)); }

// Values outside 0 to 15 map to themselves. Pen 1 maps to the depth's last register, for example
// 15 at 4 bits or 255 at 8 bits, with the shift clamped to 30 so it cannot overflow. The other
// pens are looked up in the table.
int32_t VdiPenRegister(int32_t AIndex, int32_t ABits) {
  static constexpr std::array<int32_t, 16> registers = {0, -1, 1, 2, 4, 6, 3, 5, 7, 8, 9, 10, 12, 14, 11, 13};
  if (AIndex < 0 || AIndex >= 16) return AIndex;
  if (AIndex == 1) return int32_t((int64_t(1) << std::clamp(ABits, 0, 30)) - 1);
  return registers[size_t(AIndex)];
}

// ---------------------------------------------------------------------------
// Engine

TCvAtariSTBaseEngine::TCvAtariSTBaseEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  // DetectPaletteType and DetectRasterPaletteType change this name to the STE one when they find
  // STE bits.
  FPlatformName = "Atari ST";
}

// Without line palettes the palette is left as it is; readers that have them supply their own.
void TCvAtariSTBaseEngine::GetLinePalette(int32_t, TCvPalette256&) {}

// The ST layouts decode with AKeepPalette false, so CreateBitmap loads FPaletteData as ST words
// first. Any layout not listed raises an internal error.
std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::Load() {
  switch (FLayout) {
    case TCvAtariSTLayout::alLowInterleaved:
    case TCvAtariSTLayout::alMediumInterleaved:
    case TCvAtariSTLayout::alHighInterleaved:
      return DecodeInterleaved(false);
    case TCvAtariSTLayout::alLowLineInterleaved:
    case TCvAtariSTLayout::alMediumLineInterleaved:
      return DecodeLineInterleaved(false);
    case TCvAtariSTLayout::alLowPlanar:
    case TCvAtariSTLayout::alMediumPlanar:
      return DecodePlanar(false);
    case TCvAtariSTLayout::alLowLinePalettes:
    case TCvAtariSTLayout::alMediumLinePalettes:
      return DecodeLinePalettes();
    case TCvAtariSTLayout::alLowTwoScreens:
    case TCvAtariSTLayout::alMediumTwoScreens:
      return DecodeTwoScreens();
    case TCvAtariSTLayout::alFalcon8:
      return DecodeFalcon8(false);
    case TCvAtariSTLayout::alFalconRGB565:
      return DecodeRGB565(true);
  }
  RaiseInternalError();
}

// ---------------------------------------------------------------------------
// Detection tests

bool TCvAtariSTBaseEngine::IsAtariPalette(const TCvByteView& AWords, int32_t ACount) {
  // No words, or fewer bytes than ACount words, is not a palette.
  if (ACount <= 0 || !AWords.Has(0, int64_t(ACount) * 2)) return false;
  bool nonZero = false;
  for (int32_t i = 0; i < ACount; ++i) {
    const uint16_t word = AWords.WordBE(2 * i);
    // ST colour words use only the low 12 bits, so any higher bit rejects the run.
    if (word >= 0x1000) return false;
    nonZero = nonZero || word != 0;
  }
  // An all-zero run is rejected, since it cannot be told from empty data.
  return nonZero;
}

bool TCvAtariSTBaseEngine::IsAtariPaletteAt(const TCvLoadSource& ASource, int64_t AOffset, int32_t ACount) {
  const TCvByteView bytes = ASource.Bytes();
  // The offset is checked against the size before From, so offsets past the end or below zero just
  // give false.
  if (AOffset < 0 || AOffset > bytes.Size()) return false;
  return IsAtariPalette(bytes.From(AOffset), ACount);
}

bool TCvAtariSTBaseEngine::IsVdiPalette(const TCvByteView& AWords, int32_t ATripleCount) {
  if (ATripleCount <= 0 || !AWords.Has(0, int64_t(ATripleCount) * 6)) return false;
  bool high = false;
  for (int64_t i = 0; i < int64_t(ATripleCount) * 3; ++i) {
    const uint16_t word = AWords.WordBE(2 * i);
    // VDI levels run to 1000, so a word of 1024 or more rejects the run.
    if (word >= 1024) return false;
    high = high || word >= 256;
  }
  // At least one level must be 256 or more, so a run of small words alone does not pass as a VDI
  // palette.
  return high;
}

bool TCvAtariSTBaseEngine::HasSteBits(const TCvByteView& AWords, int32_t ACount) {
  for (int32_t i = 0; i < ACount; ++i)
    if (AWords.WordBE(2 * i) & 0x0888) return true;
  return false;
}

bool TCvAtariSTBaseEngine::IsFalconPalette(const TCvByteView& AEntries, int32_t ACount) {
  if (ACount <= 0 || !AEntries.Has(0, int64_t(ACount) * 4)) return false;
  bool nonZero = false;
  for (int32_t i = 0; i < ACount; ++i) {
    // Byte 2 of each four-byte register is the one LoadFalconPalette skips, so it must be 0. A
    // register set that is entirely zero is also rejected.
    if (AEntries.Byte(4 * i + 2) != 0) return false;
    nonZero = nonZero || AEntries.LongWordBE(4 * i) != 0;
  }
  return nonZero;
}

// Reads digits followed by CR LF and advances P past them: "200\r\n" gives 200 and consumes 5
// bytes. It fails on empty input, on a first byte that is not a digit, on a value that reaches the
// limit, or on a missing CR or LF; P may then be partly consumed.
bool TCvAtariSTBaseEngine::ReadDecimalLine(TCvByteView& P, int32_t& AValue) {
  auto isDigit = [](uint8_t AByte) { return AByte >= '0' && AByte <= '9'; };
  if (P.Empty() || !isDigit(P.Byte(0))) return false;
  AValue = 0;
  while (!P.Empty() && isDigit(P.Byte(0))) {
    AValue = AValue * 10 + (P.TakeByte() - '0');
    if (AValue >= 415030) return false;
  }
  if (P.Empty() || P.Byte(0) != '\r') return false;
  P.Skip(1);
  if (P.Empty() || P.Byte(0) != '\n') return false;
  P.Skip(1);
  return true;
}

// ---------------------------------------------------------------------------
// Set-ups

void TCvAtariSTBaseEngine::DetectPaletteType(const TCvByteView& AWords, int32_t ACount) {
  // Both palette types stay selectable, and STE is the default as soon as any word has an STE bit:
  // 0x0F00 does, since 0x0800 is set.
  FPaletteTypes = {TCvPaletteType::ptAtariST, TCvPaletteType::ptAtariSTE};
  const bool ste = HasSteBits(AWords, ACount);
  FPaletteType = ste ? TCvPaletteType::ptAtariSTE : TCvPaletteType::ptAtariST;
  FPlatformName = ste ? "Atari STE" : "Atari ST";
}

void TCvAtariSTBaseEngine::DetectRasterPaletteType(const TCvByteView& ARecords) {
  constexpr int32_t records = 200;
  constexpr int32_t recordSize = 34;
  bool ste = false;
  // 200 records of 34 bytes, each skipping 2 leading bytes before 16 colour words; the scan stops
  // at the first record with STE bits.
  for (int32_t i = 0; i < records && !ste; ++i) ste = HasSteBits(ARecords.Sub(int64_t(i) * recordSize + 2, 32), 16);
  FPaletteTypes = {TCvPaletteType::ptAtariST, TCvPaletteType::ptAtariSTE};
  FPaletteType = ste ? TCvPaletteType::ptAtariSTE : TCvPaletteType::ptAtariST;
  FPlatformName = ste ? "Atari STE" : "Atari ST";
}

void TCvAtariSTBaseEngine::SetLowResAspect() {
  // Low and high resolution allow only the 5:6 aspect.
  FPixelAspects.reset();
  FPixelAspects.set(size_t(TCvPixelAspect::pa5x6));
  FDefaultPixelAspect = TCvPixelAspect::pa5x6;
}

void TCvAtariSTBaseEngine::SetMediumResAspect() {
  FPixelAspects.reset();
  // Medium resolution offers 5:12 by default and 1:2 as an alternative.
  FPixelAspects.set(size_t(TCvPixelAspect::pa5x12));
  FPixelAspects.set(size_t(TCvPixelAspect::pa1x2));
  FDefaultPixelAspect = TCvPixelAspect::pa5x12;
}

void TCvAtariSTBaseEngine::SetHighResAspect() { SetLowResAspect(); }

int32_t AtariSTPaletteWords(int32_t AResolution) {
  if (AResolution < 0 || AResolution > 2) RaiseInternalError();
  // Palette words per resolution: 16 at low resolution, 4 at medium and none at high; other values
  // raise an internal error.
  return AResolution == 0 ? 16 : AResolution == 1 ? 4 : 0;
}

// Sets the size, depth, layout and aspects of one of the three ST screens together; other values
// raise an internal error.
void TCvAtariSTBaseEngine::SetResolution(int32_t AResolution) {
  switch (AResolution) {
    case 0:
      FWidth = 320;
      FHeight = 200;
      FBits = 4;
      FLayout = TCvAtariSTLayout::alLowInterleaved;
      SetLowResAspect();
      break;
    case 1:
      FWidth = 640;
      FHeight = 200;
      FBits = 2;
      FLayout = TCvAtariSTLayout::alMediumInterleaved;
      SetMediumResAspect();
      break;
    case 2:
      FWidth = 640;
      FHeight = 400;
      FBits = 1;
      FLayout = TCvAtariSTLayout::alHighInterleaved;
      SetHighResAspect();
      break;
    default:
      RaiseInternalError();
  }
}

TCvDetectResult TCvAtariSTBaseEngine::SizeEvidence(const TCvLoadSource& ASource, const char* AExtension) {
  // Exact size is always claimed; the extension flag is added only when AExtension is not null and
  // matches.
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (AExtension && ASource.Extension() == AExtension) result |= TCvDetectFlag::Extension;
  return result;
}

TCvDetectResult TCvAtariSTBaseEngine::ContentEvidence(const TCvLoadSource& ASource, const char* AExtension) {
  return SizeEvidence(ASource, AExtension) | TCvDetectFlag::Content;
}

// ---------------------------------------------------------------------------
// Palettes

int32_t TCvAtariSTBaseEngine::AtariWordToRGB(uint16_t AWord) const {
  // Red, green and blue come from the nibbles at bits 8, 4 and 0. With the ST type 0x0700 is full
  // red, and 0x0F00 gives the same red because the ST reading keeps only 3 bits of each nibble.
  if (FPaletteType == TCvPaletteType::ptAtariSTE)
    return RGBQuad(AtariSTELevel(AWord >> 8), AtariSTELevel(AWord >> 4), AtariSTELevel(AWord));
  return RGBQuad(AtariSTLevel(AWord >> 8), AtariSTLevel(AWord >> 4), AtariSTLevel(AWord));
}

TCvLinRGBColor TCvAtariSTBaseEngine::AtariWordToLinRGB(uint16_t AWord) const {
  if (FPaletteType == TCvPaletteType::ptAtariSTE)
    return {SRGB4ToLinear(SteLevel((AWord >> 8) & 15)), SRGB4ToLinear(SteLevel((AWord >> 4) & 15)),
            SRGB4ToLinear(SteLevel(AWord & 15))};
  // The same nibbles as AtariWordToRGB, converted to linear light for mixing and distance.
  return {SRGB3ToLinear((AWord >> 8) & 7), SRGB3ToLinear((AWord >> 4) & 7), SRGB3ToLinear(AWord & 7)};
}

void TCvAtariSTBaseEngine::LoadAtariPalette(const TCvByteView& AWords, TCvPalette256& APalette,
                                            int32_t ACount) const {
  // Viewing only ACount words keeps the reads inside them; a count of 0 or less leaves the palette
  // empty.
  const TCvByteView words = AWords.Sub(0, int64_t(std::max(ACount, 0)) * 2);
  APalette.Clear();
  for (int32_t i = 0; i < ACount; ++i) APalette.AddRGBQuad(AtariWordToRGB(words.WordBE(2 * i)));
}

void TCvAtariSTBaseEngine::LoadAtariPaletteLinear(const TCvByteView& AWords, TCvPalette256& APalette,
                                                  int32_t ACount) const {
  const TCvByteView words = AWords.Sub(0, int64_t(std::max(ACount, 0)) * 2);
  APalette.Clear();
  for (int32_t i = 0; i < ACount; ++i) APalette.AddLinRGB(AtariWordToLinRGB(words.WordBE(2 * i)));
}

// Plain 4-bit components scaled by 17, with no ST/STE bit reordering: 0x0F80 gives 255, 136, 0.
void TCvAtariSTBaseEngine::LoadRGB444Palette(const TCvByteView& AWords, TCvPalette256& APalette, int32_t ACount) {
  const TCvByteView words = AWords.Sub(0, int64_t(std::max(ACount, 0)) * 2);
  APalette.Clear();
  for (int32_t i = 0; i < ACount; ++i) {
    const uint16_t word = words.WordBE(2 * i);
    APalette.AddRGB(uint8_t(((word >> 8) & 15) * 17), uint8_t(((word >> 4) & 15) * 17), uint8_t((word & 15) * 17));
  }
}

void TCvAtariSTBaseEngine::LoadFalconPalette(const TCvByteView& AEntries, TCvPalette256& APalette, int32_t ACount) {
  const TCvByteView entries = AEntries.Sub(0, int64_t(std::max(ACount, 0)) * 4);
  APalette.Clear();
  for (int32_t i = 0; i < ACount; ++i)
    APalette.AddRGB(entries.Byte(4 * i), entries.Byte(4 * i + 1), entries.Byte(4 * i + 3));
}

uint8_t TCvAtariSTBaseEngine::ReadVdiLevel(TCvByteView& P) {
  // Consumes one word from P, clamps it at 1000 and scales: 1000 gives 255 and 200 gives 51.
  const TCvByteView word = P.TakeFront(2);
  const int32_t value = std::min<int32_t>(word.WordBE(0), 1000);
  return uint8_t(std::min(CvRound(value * 255.0 / 1000.0), 255));
}

namespace {

// APalette holds exactly ACount entries afterwards: black ones appended, extra ones dropped.
void ResizePalette(TCvPalette256& APalette, int32_t ACount) {
  while (APalette.Count() < ACount) APalette.AddRGB(0, 0, 0);
  while (APalette.Count() > ACount) APalette.Delete(APalette.Count() - 1);
}

}  // namespace

void TCvAtariSTBaseEngine::LoadVdiPalette(TCvByteView AData, TCvPalette256& APalette, int32_t ACount,
                                          bool AMapVdi) const {
  // ACount must lie between 0 and the palette capacity; the palette is resized before the loop so
  // every register below ACount exists.
  if (ACount < 0 || ACount > TCvPalette256::Capacity) RaiseInternalError();
  TCvByteView p = AData.Sub(0, int64_t(ACount) * 6);
  APalette.BeginUpdate();
  ResizePalette(APalette, ACount);
  for (int32_t i = 0; i < ACount; ++i) {
    const uint8_t r = ReadVdiLevel(p);
    const uint8_t g = ReadVdiLevel(p);
    const uint8_t b = ReadVdiLevel(p);
    // The mapping depends on FBits, so the depth must be set first. At 4 bits file entry 1 lands
    // in register 15.
    const int32_t index = AMapVdi ? VdiPenRegister(i, FBits) : i;
    // A register outside the palette (fewer colours than the depth has) has no entry to take the colour.
    if (index < ACount) APalette.PColors(index)->SetStdRGB({r, g, b});
  }
  APalette.EndUpdate();
}

void TCvAtariSTBaseEngine::LoadVdiBytePalette(TCvByteView AData, TCvPalette256& APalette, int32_t ACount) const {
  // Three bytes per colour, at most 16 entries. Each byte keeps its low nibble for STE or its low
  // 3 bits for ST, and entries are always placed in VDI pen order.
  if (ACount < 0 || ACount > 16) RaiseInternalError();
  const TCvByteView bytes = AData.Sub(0, int64_t(ACount) * 3);
  const bool ste = FPaletteType == TCvPaletteType::ptAtariSTE;
  auto level = [ste](uint8_t AByte) { return ste ? AtariSTELevel(AByte & 15) : AtariSTLevel(AByte & 7); };
  APalette.BeginUpdate();
  ResizePalette(APalette, ACount);
  for (int32_t i = 0; i < ACount; ++i) {
    const int32_t index = VdiPenRegister(i, FBits);
    if (index < ACount)
      APalette.PColors(index)->SetStdRGB({level(bytes.Byte(3 * i)), level(bytes.Byte(3 * i + 1)),
                                          level(bytes.Byte(3 * i + 2))});
  }
  APalette.EndUpdate();
}

// White comes first, red and green are added from 2 planes on, and 12 more colours from 3 planes
// on. Black is then appended, since none of those lists holds it: 1 plane gives 2 entries, 2
// planes give 4, and 3 or more give 16.
void TCvAtariSTBaseEngine::SetGemDefaultPalette(TCvPalette256& APalette, int32_t APlanes) {
  APalette.BeginUpdate();
  APalette.Clear();
  APalette.AddRGB(255, 255, 255);
  if (APlanes > 1) {
    APalette.AddRGB(255, 0, 0);
    APalette.AddRGB(0, 255, 0);
  }
  if (APlanes > 2) {
    static constexpr uint8_t more[12][3] = {{255, 255, 0}, {0, 0, 255},     {255, 0, 255}, {0, 255, 255},
                                            {170, 170, 170}, {85, 85, 85},  {170, 0, 0},   {0, 170, 0},
                                            {170, 170, 0},   {0, 0, 170},   {170, 0, 170}, {0, 170, 170}};
    for (const auto& c : more) APalette.AddRGB(c[0], c[1], c[2]);
  }
  if (APalette.FindStdRGB({0, 0, 0}) < 0) APalette.AddRGB(0, 0, 0);
  APalette.EndUpdate();
}

// ---------------------------------------------------------------------------
// Pixel access

uint32_t TCvAtariSTBaseEngine::ReadInterleavedPixel(const TCvByteView& AData, int32_t X, int32_t Y,
                                                    int32_t ABits) const {
  // Uses the engine's width and line padding.
  return InterleavedPixel(AData, X, Y, FWidth, ABits, FLinePadding);
}

uint32_t TCvAtariSTBaseEngine::ReadInterleavedPixelAt(const TCvByteView& AData, int32_t X, int32_t Y,
                                                      int32_t AWidth, int32_t ABits) {
  // For data laid out at another width, with no line padding.
  return InterleavedPixel(AData, X, Y, AWidth, ABits, 0);
}

uint32_t TCvAtariSTBaseEngine::ReadLineInterleavedPixel(const TCvByteView& AData, int32_t X, int32_t Y,
                                                        int32_t ABits) const {
  return ReadLineInterleavedPixelAt(AData, X, Y, FWidth, ABits);
}

uint32_t TCvAtariSTBaseEngine::ReadLineInterleavedPixelAt(const TCvByteView& AData, int32_t X, int32_t Y,
                                                          int32_t AWidth, int32_t ABits) {
  if (X < 0 || Y < 0 || ABits <= 0 || ABits > 32) RaiseInternalError();
  const int64_t rowSize = WordsPerPlaneRow(AWidth) * 2;
  return GatherPlanes(AData, int64_t(Y) * rowSize * ABits + int64_t(X / 16) * 2, rowSize, X, ABits);
}

uint32_t TCvAtariSTBaseEngine::ReadPlanarPixel(const TCvByteView& AData, int32_t X, int32_t Y, int32_t ABits) const {
  return ReadPlanarPixelAt(AData, X, Y, FWidth, FHeight, ABits);
}

// Planar layout: whole planes follow one another, so plane k starts at k * rowSize * AHeight.
uint32_t TCvAtariSTBaseEngine::ReadPlanarPixelAt(const TCvByteView& AData, int32_t X, int32_t Y, int32_t AWidth,
                                                 int32_t AHeight, int32_t ABits) {
  if (X < 0 || Y < 0 || ABits <= 0 || ABits > 32) RaiseInternalError();
  const int64_t rowSize = WordsPerPlaneRow(AWidth) * 2;
  return GatherPlanes(AData, int64_t(Y) * rowSize + int64_t(X / 16) * 2, rowSize * AHeight, X, ABits);
}

// ---------------------------------------------------------------------------
// Decoders

std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::CreateBitmap(int32_t ABits, bool AKeepPalette) {
  if (ABits <= 0) RaiseInternalError();
  // With AKeepPalette false and 8 planes or fewer, FPaletteData is read as ST words, or as black
  // and white when a one-plane picture has no palette data.
  if (!AKeepPalette && ABits <= 8) {
    if (ABits == 1 && FPaletteData.Empty()) SetBlackWhitePalette(true);
    else LoadAtariPalette(FPaletteData, *FPalette, 1 << ABits);
  }
  // 9 or more bits give a 24-bit bitmap, 5 to 8 an 8-bit one, 2 to 4 a 4-bit one, and 1 a 1-bit
  // one.
  if (ABits > 8) return std::make_unique<TCvBitmap24>(FWidth, FHeight);
  if (ABits > 4) return std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  if (ABits > 1) return std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  return std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
}

void TCvAtariSTBaseEngine::ForEachLineChunk(int32_t AHeight, int64_t APixels,
                                            const std::function<void(int32_t, int32_t)>& AWork) {
  if (AHeight <= 0) return;
  TCvJobRange range;
  range.Init(AHeight, 0);
  // Fewer than 32768 pixels, or a range of only one part, run on the calling thread. 320 x 200 =
  // 64000 pixels are split into jobs; AWork must then handle disjoint line ranges at the same
  // time.
  if (APixels < ParallelPixels || range.Parts <= 1) {
    AWork(0, AHeight - 1);
    return;
  }
  TCvJobList jobs;
  int32_t first = 0, last = 0;
  while (range.Next(first, last)) jobs.AddNew<TLinesJob>(AWork, first, last);
  jobs.Run(nullptr);
}

// Pages of a GEM or Falcon picture reach tens of millions of pixels: each
// group's plane words are read once, one-plane lines go into the bitmap as
// they are, and the lines are decoded in parallel.
std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::DecodePlaneWords(int32_t ABits, bool AKeepPalette, int64_t ALineSize,
                                                                  int64_t AGroupStep, int64_t APlaneStride) {
  // The cap of 32 matches the word array below and the 32-bit pixel value.
  if (ABits <= 0 || ABits > 32) RaiseInternalError();
  std::unique_ptr<TCvBitmap> bitmap = CreateBitmap(ABits, AKeepPalette);
  TCvBitmap& target = *bitmap;
  // The fast path copies plane bytes straight into the scanline. That needs a 1-bit bitmap that is
  // not mirrored, whose bytes hold the leftmost pixel in the top bit like the plane words.
  const bool mono = ABits == 1 && FWidth > 0 && dynamic_cast<TCvBitmap1*>(bitmap.get()) && !bitmap->Mirrored();
  const int32_t groups = int32_t(WordsPerPlaneRow(FWidth));
  const int64_t shownBytes = (int64_t(FWidth) + 7) / 8;
  // Keeps only the shown bits of the last byte: width 20 gives 0xFF00 >> 4, whose low byte 0xF0
  // keeps 4 pixels. A width that is a multiple of 8 keeps all 8 bits.
  const auto lastMask = uint8_t(0xFF00 >> (FWidth % 8 == 0 ? 8 : FWidth % 8));
  ForEachLineChunk(FHeight, int64_t(FWidth) * FHeight, [&](int32_t AFirst, int32_t ALast) {
    // Each chunk has its own word array, so parallel chunks share nothing but read-only data and
    // disjoint bitmap lines.
    std::array<uint16_t, 32> words{};
    for (int32_t y = AFirst; y <= ALast; ++y) {
      uint8_t* row = mono ? target.GetScanline(y) : nullptr;
      for (int32_t g = 0; g < groups; ++g) {
        const int64_t offset = int64_t(y) * ALineSize + int64_t(g) * AGroupStep;
        // Group g's planes are read once each, at offset + k * APlaneStride.
        for (int32_t k = 0; k < ABits; ++k) words[size_t(k)] = FPixelData.WordBE(offset + k * APlaneStride);
        if (mono) {
          const int64_t at = 2 * int64_t(g);
          row[at] = uint8_t(words[0] >> 8);
          // The second byte of a word is written only while it is within the row: width 20 has 3
          // bytes, so group 1 writes row[2] and skips row[3].
          if (at + 1 < shownBytes) row[at + 1] = uint8_t(words[0]);
          continue;
        }
        const int32_t x0 = 16 * g;
        // The last group may be partial: width 20 decodes only 4 pixels of group 1.
        const int32_t count = std::min(16, FWidth - x0);
        for (int32_t i = 0; i < count; ++i) {
          uint32_t value = 0;
          for (int32_t k = 0; k < ABits; ++k) value |= uint32_t((words[size_t(k)] >> (15 - i)) & 1) << k;
          target.SetPixel(x0 + i, y, int32_t(value));
        }
      }
      // Pixels past the width stay clear, as pixel by pixel.
      if (mono) row[shownBytes - 1] &= lastMask;
    }
  });
  return bitmap;
}

// AValue gives a packed RGB value for (x, y) and may be called for different lines at the same
// time.
template <class TValue>
std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::DecodeDirect(TValue AValue) {
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  TCvBitmap24& target = *bitmap;
  ForEachLineChunk(FHeight, int64_t(FWidth) * FHeight, [&](int32_t AFirst, int32_t ALast) {
    for (int32_t y = AFirst; y <= ALast; ++y)
      for (int32_t x = 0; x < FWidth; ++x) target.SetPixel(x, y, AValue(x, y));
  });
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::DecodeInterleaved(bool AKeepPalette) {
  const int64_t rowSize = WordsPerPlaneRow(FWidth) * 2;
  // Lines are rowSize * FBits + FLinePadding bytes, groups are 2 * FBits bytes apart, and the
  // planes of a group are adjacent words.
  return DecodePlaneWords(FBits, AKeepPalette, rowSize * FBits + FLinePadding, 2 * int64_t(FBits), 2);
}

std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::DecodeLineInterleaved(bool AKeepPalette) {
  const int64_t rowSize = WordsPerPlaneRow(FWidth) * 2;
  // Eight planes or fewer index a palette; 15, 16, 24 or 32 planes hold the colour itself.
  if (FBits <= 8) return DecodePlaneWords(FBits, AKeepPalette, rowSize * FBits, 2, rowSize);
  if (FBits != 15 && FBits != 16 && FBits != 24 && FBits != 32) RaiseInternalError();
  return DecodeDirect([this](int32_t x, int32_t y) {
    const uint32_t v = ReadLineInterleavedPixel(FPixelData, x, y, FBits);
    switch (FBits) {
      // Plane 0 is the lowest bit: at 15 planes red comes from bits 0 to 4, green from 5 to 9 and
      // blue from 10 to 14.
      case 15: return RGBQuad(Level5(v), Level5(v >> 5), Level5(v >> 10));
      // At 16 planes red comes from bits 0 to 4, green from 5 to 10 and blue from 11 to 15.
      case 16: return RGBQuad(Level5(v), Level6(v >> 5), Level5(v >> 11));
      // At 24 or 32 planes red comes from bits 0 to 7, green from 8 to 15 and blue from 16 to 23;
      // bits 24 to 31 are ignored.
      default: return RGBQuad(v & 255, (v >> 8) & 255, (v >> 16) & 255);
    }
  });
}

std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::DecodePlanar(bool AKeepPalette) {
  const int64_t rowSize = WordsPerPlaneRow(FWidth) * 2;
  // Lines are one row apart, groups one word apart, and planes a whole plane apart.
  return DecodePlaneWords(FBits, AKeepPalette, rowSize, 2, rowSize * FHeight);
}

std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::CreateCollectedBitmap(bool AOverflow) {
  // An overflow or more than 256 colours empties the palette, which selects a 24-bit bitmap below.
  // Otherwise the colours are sorted by luminance before indices are given out.
  if (AOverflow || FPalette->Count() > 256) FPalette->Clear();
  else FPalette->SortByLuminance(0);

  const int32_t count = FPalette->Count();
  if (count == 0) return std::make_unique<TCvBitmap24>(FWidth, FHeight);
  // The bitmap depth follows the colour count: 1 colour gives 1 bit, 2 to 4 give 4 bits, and more
  // give 8 bits.
  if (count == 1) return std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  if (count <= 4) return std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  return std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
}

std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::DecodeLinePalettes() {
  if (FBits <= 0 || FBits > 8) RaiseInternalError();
  // Every line's colours collected into one palette; more than 256 (or
  // more than a palette holds at all) gives a 24-bit picture instead.
  FPalette->Clear();
  CreatePalette2();
  FPalette2->Clear();
  bool overflow = false;
  try {
    for (int32_t y = 0; y < FHeight; ++y) {
      GetLinePalette(y, *FPalette2);
      FPalette->AddUniqueColors(FPalette2.get());
    }
  } catch (const ETooManyColors&) {
    overflow = true;
  }
  std::unique_ptr<TCvBitmap> bitmap = CreateCollectedBitmap(overflow);
  const int32_t count = FPalette->Count();

  // The second pass starts from the same empty line palette as the first,
  // so each line sees exactly the colours it saw while collecting.
  FPalette2->Clear();
  std::vector<int32_t> values;
  for (int32_t y = 0; y < FHeight; ++y) {
    GetLinePalette(y, *FPalette2);
    values.clear();
    for (int32_t i = 0; i < FPalette2->Count(); ++i)
      values.push_back(count > 0 ? FPalette->IndexOfStdRGB(FPalette2->GetStdRGB(i)) : FPalette2->GetRGBQuad(i));
    for (int32_t x = 0; x < FWidth; ++x) {
      const uint32_t v = ReadInterleavedPixel(FPixelData, x, y, FBits);
      // A pixel value beyond the line palette's size has no colour and raises an internal error.
      if (v >= values.size()) RaiseInternalError();
      bitmap->SetPixel(x, y, values[v]);
    }
  }
  return bitmap;
}

void TCvAtariSTBaseEngine::CollectLinePaletteColors(TCvPalette256& APalette) {
  // Collecting stops once 256 distinct linear colours are found; lines after that are not read.
  constexpr int32_t limit = 256;
  APalette.Clear();
  TCvPalette256 line;
  for (int32_t y = 0; y < FHeight && APalette.Count() < limit; ++y) {
    GetLinePalette(y, line);
    for (int32_t i = 0; i < line.Count() && APalette.Count() < limit; ++i)
      APalette.IndexOfOrAddLinRGB(line.GetLinRGB(i));
  }
  APalette.SortByLuminance(0);
}

std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::DecodeTwoScreens() {
  if (FBits <= 0 || FBits > 4) RaiseInternalError();
  // n colours per screen; the combined bitmap indexes an n x n palette of mixes, a * n + b.
  const int32_t n = 1 << FBits;
  CreatePalette2();
  LoadAtariPaletteLinear(FPaletteData, *FPalette2, n);
  FPalette->BuildMixes(FPalette2.get(), 100, 0);
  FPaletteColumns = n;
  std::unique_ptr<TCvBitmap> bitmap;
  // 2 planes give 4 x 4 = 16 mixes, which fit a 4-bit bitmap; 4 planes give 256 mixes, which need
  // 8 bits.
  if (FBits <= 2) bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  else bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  // The two frames hold each screen's own indices over the single-screen palette.
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      const auto a = int32_t(ReadInterleavedPixel(FPixelData, x, y, FBits));
      const auto b = int32_t(ReadInterleavedPixel(FPixelData2, x, y, FBits));
      bitmap->SetPixel(x, y, a * n + b);
      frame1->SetPixel(x, y, a);
      frame2->SetPixel(x, y, b);
    }
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::DecodeFalcon8(bool AKeepPalette) {
  // With AKeepPalette false the 256 registers come from FPaletteData; the planes are then decoded
  // word-interleaved at FBits.
  if (!AKeepPalette) LoadFalconPalette(FPaletteData, *FPalette, 256);
  return DecodeInterleaved(true);
}

std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::DecodeChunky8(bool AKeepPalette) {
  if (!AKeepPalette) LoadFalconPalette(FPaletteData, *FPalette, 256);
  // One byte per pixel, row after row, with no line padding.
  const TCvByteView pixels = FPixelData.Sub(0, int64_t(FWidth) * FHeight);
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, pixels.Byte(int64_t(y) * FWidth + x));
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::DecodeRGB555(bool ASwap) {
  const TCvByteView pixels = FPixelData.Sub(0, int64_t(FWidth) * FHeight * 2);
  return DecodeDirect([&](int32_t x, int32_t y) {
    const int64_t offset = (int64_t(y) * FWidth + x) * 2;
    // ASwap reads big-endian words; otherwise words are read unswapped.
    const uint16_t v = ASwap ? pixels.WordBE(offset) : pixels.Word(offset);
    // Red from bits 10 to 14, green from 5 to 9 and blue from 0 to 4; bit 15 is ignored.
    return RGBQuad(Level5(v >> 10), Level5(v >> 5), Level5(v));
  });
}

std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::DecodeRGB565(bool ASwap) {
  const TCvByteView pixels = FPixelData.Sub(0, int64_t(FWidth) * FHeight * 2);
  return DecodeDirect([&](int32_t x, int32_t y) {
    const int64_t offset = (int64_t(y) * FWidth + x) * 2;
    const uint16_t v = ASwap ? pixels.WordBE(offset) : pixels.Word(offset);
    // Red from bits 11 to 15, green from 5 to 10 and blue from 0 to 4: 0xF800 gives 255, 0, 0.
    return RGBQuad(Level5(v >> 11), Level6(v >> 5), Level5(v));
  });
}

std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::DecodeRGB24() {
  const TCvByteView pixels = FPixelData.Sub(0, int64_t(FWidth) * FHeight * 3);
  return DecodeDirect([&](int32_t x, int32_t y) {
    // Three bytes per pixel in red, green, blue order, with no line padding.
    const uint8_t* p = pixels.Ptr((int64_t(y) * FWidth + x) * 3, 3);
    return RGBQuad(p[0], p[1], p[2]);
  });
}

std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::DecodeBGR24() {
  const TCvByteView pixels = FPixelData.Sub(0, int64_t(FWidth) * FHeight * 3);
  return DecodeDirect([&](int32_t x, int32_t y) {
    const uint8_t* p = pixels.Ptr((int64_t(y) * FWidth + x) * 3, 3);
    // The same three bytes per pixel, stored blue first.
    return RGBQuad(p[2], p[1], p[0]);
  });
}

std::unique_ptr<TCvBitmap> TCvAtariSTBaseEngine::DecodeXRGB32() {
  const TCvByteView pixels = FPixelData.Sub(0, int64_t(FWidth) * FHeight * 4);
  return DecodeDirect([&](int32_t x, int32_t y) {
    const uint8_t* p = pixels.Ptr((int64_t(y) * FWidth + x) * 4, 4);
    // The first byte of each four is skipped; the other three are red, green, blue.
    return RGBQuad(p[1], p[2], p[3]);
  });
}

// ---------------------------------------------------------------------------
// Registration

namespace {

template <class T>
void Register(const char* AClassName) {
  // The class name given is the one the engine is registered under, and is passed as written at
  // each call.
  RegisterSourceEngine(SourceEngineClass<T>(AClassName));
}

}  // namespace

// The order is the ranking among readers of equal evidence: a 32128-byte
// file is offered as DEGAS before NEOchrome, a 65536-byte one as Image
// Manager gray before colour. Readers of the other groups take their places
// between these; the numbers are the places in the full order.
void RegisterAtariSTSourceEngines() {
  using namespace CvOpenPlatformAtariSTSimple;
  using namespace CvOpenPlatformAtariSTPages;
  using namespace CvOpenPlatformAtariSTPaint;
  using namespace CvOpenPlatformAtariSTPacked;
  using namespace CvOpenPlatformAtariSTLinePalettes;
  using namespace CvOpenPlatformAtariFalcon;
  using namespace CvOpenPlatformAtariSTIcon;
  using namespace CvOpenPlatformAtariSTMultiPalette;
  using namespace CvOpenPlatformAtariSTPhotoChrome;
  using namespace CvOpenPlatformAtariSTQuantumPaint;
  using namespace CvOpenPlatformAtariSTSpectrum512;
  using namespace CvOpenPlatformAtariSTTwoScreens;
  Register<TCvAtariSTGFAArtist>("TCvAtariSTGFAArtist");                          // 1
  Register<TCvAtariSTDEGASEngine>("TCvAtariSTDEGASEngine");                      // 2
  Register<TCvAtariSTSinbadSlideshowEngine>("TCvAtariSTSinbadSlideshowEngine");  // 3
  Register<TCvAtariSTDEGASCompressedEngine>("TCvAtariSTDEGASCompressedEngine");  // 4
  Register<TCvAtariSTNEOchromeEngine>("TCvAtariSTNEOchromeEngine");              // 5
  Register<TCvAtariSTFullscreenConstructionKitEngine>("TCvAtariSTFullscreenConstructionKitEngine");  // 6
  Register<TCvAtariSTCyberPaintCellEngine>("TCvAtariSTCyberPaintCellEngine");    // 7
  Register<TCvAtariSTCrackArtEngine>("TCvAtariSTCrackArtEngine");                // 8
  Register<TCvAtariSTArtDirectorEngine>("TCvAtariSTArtDirectorEngine");          // 9
  Register<TCvAtariSTEZArtProfessionalEngine>("TCvAtariSTEZArtProfessionalEngine");  // 10
  Register<TCvAtariSTDaliSD0Engine>("TCvAtariSTDaliSD0Engine");                  // 11
  Register<TCvAtariSTDaliSD1Engine>("TCvAtariSTDaliSD1Engine");                  // 12
  Register<TCvAtariSTDaliSD2Engine>("TCvAtariSTDaliSD2Engine");                  // 13
  Register<TCvAtariSTDaliLPKEngine>("TCvAtariSTDaliLPKEngine");                  // 14
  Register<TCvAtariSTDaliMPKEngine>("TCvAtariSTDaliMPKEngine");                  // 15
  Register<TCvAtariSTDaliHPKEngine>("TCvAtariSTDaliHPKEngine");                  // 16
  Register<TCvAtariSTZZROUGHEngine>("TCvAtariSTZZROUGHEngine");                  // 17
  Register<TCvAtariSTImagicEngine>("TCvAtariSTImagicEngine");                    // 18
  Register<TCvAtariSTCOLRObjectEditorEngine>("TCvAtariSTCOLRObjectEditorEngine");  // 19
  Register<TCvAtariSTColorSTarObjectEngine>("TCvAtariSTColorSTarObjectEngine");  // 20
  Register<TCvAtariSTPabloPaintEngine>("TCvAtariSTPabloPaintEngine");            // 21
  Register<TCvAtariSTPaintworksEngine>("TCvAtariSTPaintworksEngine");            // 22
  Register<TCvAtariSTGraphicsProcessorEngine>("TCvAtariSTGraphicsProcessorEngine");  // 23
  Register<TCvAtariSTSyntheticArtsEngine>("TCvAtariSTSyntheticArtsEngine");      // 24
  Register<TCvAtariSTTinyEngine>("TCvAtariSTTinyEngine");                        // 25
  Register<TCvAtariSTGFAArtistEngine>("TCvAtariSTGFAArtistEngine");              // 26
  Register<TCvAtariSTPaletteMasterEngine>("TCvAtariSTPaletteMasterEngine");      // 27
  Register<TCvAtariSTDUOEngine>("TCvAtariSTDUOEngine");                          // 28
  Register<TCvAtariSTDU2Engine>("TCvAtariSTDU2Engine");                          // 29
  Register<TCvAtariSTDGRAPHEngine>("TCvAtariSTDGRAPHEngine");                    // 30
  Register<TCvAtariSTPL4Engine>("TCvAtariSTPL4Engine");                          // 31
  Register<TCvAtariSTHighresMediumEngine>("TCvAtariSTHighresMediumEngine");      // 32
  Register<TCvAtariSTMultiPalettePicture>("TCvAtariSTMultiPalettePicture");      // 33
  Register<TCvAtariSTTobiasRichterFullscreenSlideshowEngine>(
      "TCvAtariSTTobiasRichterFullscreenSlideshowEngine");                        // 34
  Register<TCvAtariSTPhotoChromeEngine>("TCvAtariSTPhotoChromeEngine");          // 35
  Register<TCvAtariSTSpectrum512SPUEngine>("TCvAtariSTSpectrum512SPUEngine");    // 36
  Register<TCvAtariSTSpectrum512SPSEngine>("TCvAtariSTSpectrum512SPSEngine");    // 37
  Register<TCvAtariSTSpectrum512SPCEngine>("TCvAtariSTSpectrum512SPCEngine");    // 38
  Register<TCvAtariSTSpectrum512SPXEngine>("TCvAtariSTSpectrum512SPXEngine");    // 39
  Register<TCvAtariSTCanvasCPTEngine>("TCvAtariSTCanvasCPTEngine");              // 40
  Register<TCvAtariSTCanvasFulEngine>("TCvAtariSTCanvasFulEngine");              // 41
  Register<TCvAtariSTComputerEyesEngine>("TCvAtariSTComputerEyesEngine");        // 42
  Register<TCvAtariSTUIMGEngine>("TCvAtariSTUIMGEngine");                        // 43
  Register<TCvAtariSTImageManagerImEngine>("TCvAtariSTImageManagerImEngine");    // 44
  Register<TCvAtariSTImageManagerColEngine>("TCvAtariSTImageManagerColEngine");  // 45
  Register<TCvAtariSTDeskPicEngine>("TCvAtariSTDeskPicEngine");                  // 46
  Register<TCvAtariSTGEMBitImage>("TCvAtariSTGEMBitImage");                      // 47
  Register<TCvAtariSTRGBIntermediateEngine>("TCvAtariSTRGBIntermediateEngine");  // 48
  Register<TCvAtariSTQuantumPaintEngine>("TCvAtariSTQuantumPaintEngine");        // 49
  Register<TCvAtariSTDoodleEngine>("TCvAtariSTDoodleEngine");                    // 50
  Register<TCvAtariSTMegaPaintEngine>("TCvAtariSTMegaPaintEngine");              // 51
  Register<TCvAtariSTPublicPainterEngine>("TCvAtariSTPublicPainterEngine");      // 52
  Register<TCvAtariSTCalamusRasterGraphicEngine>("TCvAtariSTCalamusRasterGraphicEngine");  // 53
  Register<TCvAtariSTPaintShopDA4Engine>("TCvAtariSTPaintShopDA4Engine");        // 54
  Register<TCvAtariSTPaintShopPSCEngine>("TCvAtariSTPaintShopPSCEngine");        // 55
  Register<TCvAtariSTMonoSTarObjectEngine>("TCvAtariSTMonoSTarObjectEngine");    // 56
  Register<TCvAtariSTSTADEngine>("TCvAtariSTSTADEngine");                        // 57
  Register<TCvAtariSTPicworks>("TCvAtariSTPicworks");                            // 58
  Register<TCvAtariSTDegasEliteIconEngine>("TCvAtariSTDegasEliteIconEngine");    // 59
  Register<TCvAtariSTDegasEliteBrushEngine>("TCvAtariSTDegasEliteBrushEngine");  // 60
  Register<TCvAtariSTImgScanLabEngine>("TCvAtariSTImgScanLabEngine");            // 61
  Register<TCvAtariSTImageLabEngine>("TCvAtariSTImageLabEngine");                // 62
  Register<TCvAtariSTPrintTechnikEngine>("TCvAtariSTPrintTechnikEngine");        // 63
  // The Falcon readers take places 64 to 81, after every ST reader, so an ST reader with the same
  // evidence is offered first.
  Register<TCvAtariFalconDelmPaintDelEngine>("TCvAtariFalconDelmPaintDelEngine");  // 64
  Register<TCvAtariFalconDelmPaintDphEngine>("TCvAtariFalconDelmPaintDphEngine");  // 65
  Register<TCvAtariFalconFuckpaintEngine>("TCvAtariFalconFuckpaintEngine");      // 66
  Register<TCvAtariFalconXGAEngine>("TCvAtariFalconXGAEngine");                  // 67
  Register<TCvAtariFalconTruePaintEngine>("TCvAtariFalconTruePaintEngine");      // 68
  Register<TCvAtariFalconDuneDG1GraphEngine>("TCvAtariFalconDuneDG1GraphEngine");  // 69
  Register<TCvAtariFalconDuneDC1GraphEngine>("TCvAtariFalconDuneDC1GraphEngine");  // 70
  Register<TCvAtariFalconTmSCranachEngine>("TCvAtariFalconTmSCranachEngine");    // 71
  Register<TCvAtariFalconFunnyPaintEngine>("TCvAtariFalconFunnyPaintEngine");    // 72
  Register<TCvAtariFalconGodPaintEngine>("TCvAtariFalconGodPaintEngine");        // 73
  Register<TCvAtariFalconInShapeEngine>("TCvAtariFalconInShapeEngine");          // 74
  Register<TCvAtariFalconPixArtEngine>("TCvAtariFalconPixArtEngine");            // 75
  Register<TCvAtariFalconRembrandtEngine>("TCvAtariFalconRembrandtEngine");      // 76
  Register<TCvAtariFalconCOKEEngine>("TCvAtariFalconCOKEEngine");                // 77
  Register<TCvAtariFalconEggPaintEngine>("TCvAtariFalconEggPaintEngine");        // 78
  Register<TCvAtariFalconSpookySpritesEngine>("TCvAtariFalconSpookySpritesEngine");  // 79
  Register<TCvAtariFalconIndyPaintEngine>("TCvAtariFalconIndyPaintEngine");      // 80
  Register<TCvAtariFalconRagDEngine>("TCvAtariFalconRagDEngine");                // 81
}

}  // namespace CvOpenPlatformAtariST
