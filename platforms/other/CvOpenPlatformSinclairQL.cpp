/*
 * Reads Sinclair QL pictures: raw screen dumps in mode 4 (512 × 256) and mode 8 (256 × 256), and
 * PIC files whose header gives width, height, bytes per line and one of six modes. In the planar
 * modes pixels come packed in two-byte words, which QLMode4Pixel and QLMode8Pair take apart. The
 * GD2 modes use either one byte per pixel or 16-bit colours widened to 24 bits through a table of
 * 6-bit levels. Each constructor sets the geometry and pixel aspect, and Load builds the palette
 * before filling the bitmap.
 */
#include "platforms/other/CvOpenPlatformSinclairQL.h"

#include <array>

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "core/CvRound.h"
#include "platforms/other/CvPlatformSinclairQL.h"

namespace CvOpenPlatformSinclairQL {

using namespace CvPlatformSinclairQL;

namespace {

constexpr const char* QLPlatformText = "Sinclair QL";

bool HasQLExtension(const TCvLoadSource& ASource, const char* AFirst, const char* ASecond) {
  return ASource.Extension() == AFirst || ASource.Extension() == ASecond;
}

TCvDetectResult DetectQLRaw(TCvLoadSource& ASource, const char* AFirst, const char* ASecond) {
  // Only the size decides here. Both raw readers accept the same size, so the extension is what
  // tells mode 4 from mode 8.
  if (ASource.Size() != QLScreenSize) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (HasQLExtension(ASource, AFirst, ASecond)) result |= TCvDetectFlag::Extension;
  return result;
}

void SetQLAspect(TCvPixelAspects& AAspects, TCvPixelAspect& ADefault, TCvPixelAspect AAspect) {
  AAspects.set(size_t(AAspect));
  ADefault = AAspect;
}

// Pixel X of a mode 4 row: red x 2 + green.
int32_t QLMode4Pixel(const uint8_t* ARow, int32_t X) {
  // Each word covers 8 pixels, one bit in each of its bytes, so a 128-byte row holds 512 pixels.
  // For X = 10 the word is at byte 2 and the bit is 5.
  const uint8_t* word = ARow + size_t(X / 8) * 2;
  const int32_t shift = 7 - X % 8;
  return ((word[1] >> shift) & 1) * 2 + ((word[0] >> shift) & 1);
}

// The four bits of pixel X of a mode 8 row: the left and right bit of the
// pair in the first byte (A, B) and in the second (C, D).
struct TQLPair {
  int32_t A, B, C, D;
};

TQLPair QLMode8Pair(const uint8_t* ARow, int32_t X) {
  // Each word covers 4 pixels, with two bits in each byte. For X = 5 the word is at byte 2: A and
  // C come from bit 5, and B and D from bit 4.
  const uint8_t* word = ARow + size_t(X / 4) * 2;
  const int32_t shift = 6 - 2 * (X % 4);
  return {(word[0] >> (shift + 1)) & 1, (word[0] >> shift) & 1, (word[1] >> (shift + 1)) & 1,
          (word[1] >> shift) & 1};
}

// 6-bit levels as bytes.
const std::array<uint8_t, 64>& QLLevels64() {
  static const std::array<uint8_t, 64> levels = [] {
    std::array<uint8_t, 64> result{};
    // Spreads 0..63 over 0..255: 63 gives 255, and 32 gives 129.52, which rounds to 130.
    for (int32_t i = 0; i < 64; ++i) result[size_t(i)] = uint8_t(CvRound(i * 255.0 / 63.0));
    return result;
  }();
  return levels;
}

// Packs the levels as 0xRRGGBB; each argument must lie in 0..63 to index the table.
int32_t QLRGB(int32_t R, int32_t G, int32_t B) {
  const std::array<uint8_t, 64>& s = QLLevels64();
  return (int32_t(s[size_t(R)]) << 16) | (int32_t(s[size_t(G)]) << 8) | int32_t(s[size_t(B)]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Raw screens

TCvSinclairQLRawEngine::TCvSinclairQLRawEngine(TCvLoadSource& ASource, int32_t AWidth, int32_t ABits,
                                               const char* AExtension, const char* ASuffix, TCvPixelAspect AAspect)
    : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = QLPlatformText;
  FWidth = AWidth;
  FHeight = 256;
  FBits = ABits;
  FDefaultExtension = AExtension;
  FSuffix = ASuffix;
  SetQLAspect(FPixelAspects, FDefaultPixelAspect, AAspect);
}

TCvSinclairQL4Engine::TCvSinclairQL4Engine(TCvLoadSource& ASource)
    : TCvSinclairQLRawEngine(ASource, 512, 2, ".scr4", " QL mode 4 image", TCvPixelAspect::pa2x3) {}

TCvDetectResult TCvSinclairQL4Engine::Detect(TCvLoadSource& ASource) {
  return DetectQLRaw(ASource, ".scr4", ".qs4");
}

std::unique_ptr<TCvBitmap> TCvSinclairQL4Engine::Load() {
  // Raw rows are 128 bytes apart in both modes: 512 pixels of 2 bits, or 256 pixels of 4 bits.
  const uint8_t* screen = FData.Ptr(0, QLScreenSize);
  LoadQL4Palette(*FPalette);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, QLMode4Pixel(screen + y * 128, x));
  return bitmap;
}

TCvSinclairQL8Engine::TCvSinclairQL8Engine(TCvLoadSource& ASource)
    : TCvSinclairQLRawEngine(ASource, 256, 3, ".scr8", " QL mode 8 image", TCvPixelAspect::pa4x3) {}

TCvDetectResult TCvSinclairQL8Engine::Detect(TCvLoadSource& ASource) {
  return DetectQLRaw(ASource, ".scr8", ".qs8");
}

std::unique_ptr<TCvBitmap> TCvSinclairQL8Engine::Load() {
  const uint8_t* screen = FData.Ptr(0, QLScreenSize);
  FPalette->FillRGB111();
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      const TQLPair p = QLMode8Pair(screen + y * 128, x);
      // B is not used here, so the index runs 0..7 into the eight colours FillRGB111 set.
      bitmap->SetPixel(x, y, p.A * 2 + p.D + p.C * 4);
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// PIC files

TCvSinclairQLPICEngine::TCvSinclairQLPICEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  const TCvByteView data = ASource.Bytes();
  FHeader = data.Sub(0, QLPicHeaderSize);
  FPixels = data.From(QLPicHeaderSize);
  FPlatformName = QLPlatformText;
  FDefaultExtension = ".pic";
  // The header's numbers are big-endian words at 2, 4 and 6, and the mode is byte 8.
  const int32_t width = FHeader.WordBE(2);
  FHeight = FHeader.WordBE(4);
  FLineBytes = FHeader.WordBE(6);
  FMode = FHeader[8];
  const char* text;
  TCvPixelAspect aspect = TCvPixelAspect::pa1x1;
  switch (FMode) {
    case QLPicMode4: FWidth = width; FBits = 2; text = " QL mode 4"; break;
    // Mode 8 pixels are twice as wide as the header width counts, so the width is halved and the
    // aspect becomes 2:1.
    case QLPicGD2Mode8: FWidth = width / 2; FBits = 4; text = " GD2 mode 8"; aspect = TCvPixelAspect::pa2x1; break;
    case QLPicMode8: FWidth = width / 2; FBits = 4; text = " QL mode 8"; aspect = TCvPixelAspect::pa2x1; break;
    case QLPicGD2Mode16: FWidth = width; FBits = 8; text = " GD2 mode 16"; break;
    case QLPicGD2Mode32: FWidth = width; FBits = 16; text = " GD2 mode 32"; break;
    case QLPicGD2Mode33: FWidth = width; FBits = 16; text = " GD2 mode 33"; break;
    // Any other mode byte is refused.
    default: RaiseOSError(87);
  }
  FSuffix = std::string(text) + " image";
  SetQLAspect(FPixelAspects, FDefaultPixelAspect, aspect);
  // A header that does not fit its file is refused before any picture is made.
  if (!IsQLPicHeader(FHeader.Data(), data.Size())) throw ETruncatedData();
}

TCvDetectResult TCvSinclairQLPICEngine::Detect(TCvLoadSource& ASource) {
  // A file must be longer than the header, and IsQLPicHeader checks the header against the file
  // size.
  if (ASource.Size() <= QLPicHeaderSize || !IsQLPicHeader(ASource.Data(), ASource.Size())) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize | TCvDetectFlag::Content;
  if (ASource.Extension() == ".pic") result |= TCvDetectFlag::Extension;
  return result;
}

const uint8_t* TCvSinclairQLPICEngine::Row(int32_t AY, int64_t ACount) const {
  // Each row starts AY × FLineBytes into the pixels. A request longer than a line would read into
  // the next row, so it is an internal error. For a 13-pixel mode 4 line the request is (13 + 7) /
  // 8 × 2 = 4 bytes.
  if (ACount > FLineBytes) RaiseInternalError();
  return FPixels.Ptr(int64_t(AY) * FLineBytes, ACount);
}

std::unique_ptr<TCvBitmap> TCvSinclairQLPICEngine::Load() {
  switch (FMode) {
    case QLPicMode4: return LoadQLMode4();
    case QLPicGD2Mode8: return LoadGD2Mode8();
    case QLPicMode8: return LoadQLMode8();
    case QLPicGD2Mode16: return LoadGD2Mode16();
    case QLPicGD2Mode32: return LoadGD2Mode32();
    case QLPicGD2Mode33: return LoadGD2Mode33();
    default: RaiseOSError(87);
  }
}

std::unique_ptr<TCvBitmap> TCvSinclairQLPICEngine::LoadQLMode4() {
  LoadQL4Palette(*FPalette);
  auto bitmap = MakeOpenedPicture(FWidth, FHeight, [&] {
    return std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  });
  for (int32_t y = 0; y < FHeight; ++y) {
    // Rounds up to whole words of 8 pixels.
    const uint8_t* row = Row(y, (int64_t(FWidth) + 7) / 8 * 2);
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, QLMode4Pixel(row, x));
  }
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvSinclairQLPICEngine::LoadGD2Mode8() {
  LoadQL8Palette(*FPalette);
  auto bitmap = MakeOpenedPicture(FWidth, FHeight, [&] {
    return std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  });
  for (int32_t y = 0; y < FHeight; ++y) {
    // Rounds up to whole words of 4 pixels.
    const uint8_t* row = Row(y, (int64_t(FWidth) + 3) / 4 * 2);
    for (int32_t x = 0; x < FWidth; ++x) {
      const TQLPair p = QLMode8Pair(row, x);
      // GD2 mode 8 adds B as the fourth bit, so the index reaches all 16 entries.
      bitmap->SetPixel(x, y, p.A * 2 + p.D + p.C * 4 + p.B * 8);
    }
  }
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvSinclairQLPICEngine::LoadQLMode8() {
  FPalette->FillRGB111();
  auto bitmap = MakeOpenedPicture(FWidth, FHeight, [&] {
    return std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  });
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* row = Row(y, (int64_t(FWidth) + 3) / 4 * 2);
    for (int32_t x = 0; x < FWidth; ++x) {
      const TQLPair p = QLMode8Pair(row, x);
      bitmap->SetPixel(x, y, p.A * 2 + p.D + p.C * 4);
    }
  }
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvSinclairQLPICEngine::LoadGD2Mode16() {
  LoadQLGD2Palette(*FPalette);
  auto bitmap = MakeOpenedPicture(FWidth, FHeight, [&] {
    return std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  });
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* row = Row(y, FWidth);
    // Each byte indexes the GD2 palette directly.
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, row[x]);
  }
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvSinclairQLPICEngine::LoadGD2Mode32() {
  // Direct colour needs no palette, so it is cleared.
  FPalette->Clear();
  auto bitmap = MakeOpenedPicture(FWidth, FHeight, [&] { return std::make_unique<TCvBitmap24>(FWidth, FHeight); });
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* row = Row(y, int64_t(FWidth) * 2);
    for (int32_t x = 0; x < FWidth; ++x) {
      // Little-endian word with 5 bits of red at the top, 6 of green and 5 of blue. Red and blue
      // gain a sixth bit by repeating their top bit, so 0xFFFF gives 63, 63, 63.
      const int32_t v = row[2 * x] | (row[2 * x + 1] << 8);
      bitmap->SetPixel(x, y, QLRGB((v >> 11) * 2 + (v >> 15), (v >> 5) & 63, (v & 31) * 2 + ((v >> 4) & 1)));
    }
  }
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvSinclairQLPICEngine::LoadGD2Mode33() {
  FPalette->Clear();
  auto bitmap = MakeOpenedPicture(FWidth, FHeight, [&] { return std::make_unique<TCvBitmap24>(FWidth, FHeight); });
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* row = Row(y, int64_t(FWidth) * 2);
    for (int32_t x = 0; x < FWidth; ++x) {
      // Big-endian word: green in bits 11..15, red in 6..10 and blue in 0..5. Bit 0 also serves as
      // the low bit of red and green, so 0x0001 gives 1, 1, 1 and 0xFFFF gives 63, 63, 63.
      const int32_t v = (row[2 * x] << 8) | row[2 * x + 1];
      const int32_t w = v & 1;
      bitmap->SetPixel(x, y, QLRGB(((v >> 6) & 31) * 2 + w, ((v >> 11) & 31) * 2 + w, v & 63));
    }
  }
  return bitmap;
}

}  // namespace CvOpenPlatformSinclairQL

void RegisterSinclairQLSourceEngines() {
  using namespace CvOpenPlatformSinclairQL;
  // Registers the two raw readers first, then the PIC reader.
  RegisterSourceEngine(SourceEngineClass<TCvSinclairQL4Engine>("TCvSinclairQL4Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvSinclairQL8Engine>("TCvSinclairQL8Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvSinclairQLPICEngine>("TCvSinclairQLPICEngine"));
}
