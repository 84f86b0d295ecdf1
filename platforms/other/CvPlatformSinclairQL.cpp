/*
 * Builds and checks the 10-byte PIC header in front of Sinclair QL pictures, and fills the
 * palettes for QL mode 4, QL mode 8 and GD2. The writer uses GetQLPicLineBytes for the header's
 * line field. The check recomputes the minimum line bytes for the header's mode and requires the
 * file size to match the header exactly.
 */
#include "platforms/other/CvPlatformSinclairQL.h"

#include <cstring>
#include <memory>

#include "core/CvExceptions.h"
#include "core/CvRound.h"

namespace CvPlatformSinclairQL {

namespace {

// Big-endian, like every field of the header.
uint16_t ReadQLWord(const uint8_t* AData) { return uint16_t((AData[0] << 8) | AData[1]); }

void WriteQLWord(std::span<uint8_t> AHeader, size_t AOffset, int32_t AValue) {
  AHeader[AOffset] = uint8_t(AValue >> 8);
  AHeader[AOffset + 1] = uint8_t(AValue);
}

// Scales 0..7 to 0..255; for example, level 3 gives 109.
uint8_t QLGD2Level(int32_t ALevel) { return uint8_t(CvRound(ALevel * 255.0 / 7.0)); }

TCvStdRGBColor QLGD2Color(int32_t ACode) {
  const auto bit = [ACode](int32_t AIndex) { return (ACode >> AIndex) & 1; };
  // Green takes bits 7, 4 and 1 as its three level bits, while red and blue share bit 0 as their
  // lowest bit.
  const int32_t green = 4 * bit(7) + 2 * bit(4) + bit(1);
  int32_t red = 4 * bit(6) + 2 * bit(3);
  // Bit 0 goes to red when red has a high bit or blue has none, and to blue when blue has a high
  // bit. Example: code 0x09 gives red 2 + 1 = 3, while code 0x21 gives red 0 and blue 4 + 1 = 5.
  if (bit(6) || bit(3) || (!bit(5) && !bit(2))) red += bit(0);
  int32_t blue = 4 * bit(5) + 2 * bit(2);
  if (bit(5) || bit(2)) blue += bit(0);
  return {QLGD2Level(red), QLGD2Level(green), QLGD2Level(blue)};
}

}  // namespace

int32_t GetQLPicLineBytes(int32_t AWidth, uint8_t AMode) {
  switch (AMode) {
    // Mode 4 packs 8 pixels and mode 8 packs 4 pixels into 2 bytes, rounded up to whole groups.
    // Example: width 10 in mode 4 gives (17 / 8) x 2 = 4.
    case QLPicMode4: return (AWidth + 7) / 8 * 2;
    case QLPicMode8: return (AWidth + 3) / 4 * 2;
    case QLPicGD2Mode16: return AWidth;
    case QLPicGD2Mode32:
    // Two bytes a pixel in both 16-bit modes.
    case QLPicGD2Mode33: return 2 * AWidth;
    default: return 0;
  }
}

int64_t GetQLPicSize(int64_t ALineBytes, int64_t AHeight) { return ALineBytes * AHeight + QLPicHeaderSize; }

void WriteQLPicHeader(std::span<uint8_t> AHeader, int32_t AWidth, int32_t AHeight, uint8_t AMode) {
  if (AHeader.size() < size_t(QLPicHeaderSize)) RaiseInternalError();
  std::memset(AHeader.data(), 0, QLPicHeaderSize);
  WriteQLWord(AHeader, 0, QLPicFlag);
  // In mode 8 the width field counts mode 4 pixels, so it is doubled, while the line bytes still
  // come from AWidth.
  WriteQLWord(AHeader, 2, AMode == QLPicMode8 ? 2 * AWidth : AWidth);
  WriteQLWord(AHeader, 4, AHeight);
  WriteQLWord(AHeader, 6, GetQLPicLineBytes(AWidth, AMode));
  AHeader[8] = AMode;
}

bool IsQLPicHeader(const uint8_t* AHeader, int64_t ASize) {
  if (!AHeader || ASize < QLPicHeaderSize || ReadQLWord(AHeader) != QLPicFlag) return false;
  const int64_t width = ReadQLWord(AHeader + 2);
  const int64_t height = ReadQLWord(AHeader + 4);
  const int64_t lineBytes = ReadQLWord(AHeader + 6);
  if (width == 0 || height == 0) return false;
  switch (AHeader[8]) {
    case QLPicMode4:
      if (lineBytes < (width + 7) / 8 * 2) return false;
      break;
    case QLPicGD2Mode8:
    case QLPicMode8:
      // Here the width counts mode 4 pixels, so it must be even and is halved before the rule of 4
      // pixels per 2 bytes is applied. Example: width 20 is 10 pixels, which needs (10 + 3) / 4 x
      // 2 = 6 bytes.
      if (width % 2 != 0 || lineBytes < (width / 2 + 3) / 4 * 2) return false;
      break;
    case QLPicGD2Mode16:
      // Line bytes may exceed the minimum in every mode; the surplus counts in the size check
      // below.
      if (lineBytes < width) return false;
      break;
    case QLPicGD2Mode32:
    case QLPicGD2Mode33:
      if (lineBytes < 2 * width) return false;
      break;
    default: return false;
  }
  // The size must be exactly line bytes x height + 10, so a file with trailing data is rejected.
  return ASize == GetQLPicSize(lineBytes, height);
}

void LoadQL4Palette(TCvPalette256& APalette) {
  APalette.Clear();
  APalette.AddRGB(0, 0, 0);
  APalette.AddRGB(0, 255, 0);
  APalette.AddRGB(255, 0, 0);
  APalette.AddRGB(255, 255, 255);
}

void LoadQL8Palette(TCvPalette256& APalette) { APalette.FillGRBBright(146); }

void LoadQLGD2Palette(TCvPalette256& APalette) {
  APalette.Clear();
  for (int32_t code = 0; code < 256; ++code) {
    const TCvStdRGBColor c = QLGD2Color(code);
    APalette.AddRGB(c.R, c.G, c.B);
  }
}

void LoadQLGD2GrayPalette(TCvPalette256& APalette) {
  APalette.Clear();
  // The full palette is built in a temporary, and only its equal-channel entries are copied, in
  // code order.
  const auto full = std::make_unique<TCvPalette256>();
  LoadQLGD2Palette(*full);
  for (int32_t i = 0; i < full->Count(); ++i) {
    const TCvStdRGBColor c = full->GetStdRGB(i);
    if (c.R == c.G && c.G == c.B) APalette.AddStdRGB(c);
  }
}

}  // namespace CvPlatformSinclairQL
