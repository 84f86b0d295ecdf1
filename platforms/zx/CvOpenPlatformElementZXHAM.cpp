/*
 * Decodes HGFX HAM pictures into 24-bit bitmaps. The file holds eight bit planes, then 64 base
 * colours stored B, G, R. Each pixel's 8-bit code either loads a base colour or replaces the top
 * six bits of one channel of the colour held from the previous pixel. Two subclasses fix the 256 x
 * 192 and 512 x 192 sizes and pass them to DetectSize, which accepts only the exact file size.
 */
#include "platforms/zx/CvOpenPlatformElementZXHAM.h"

#include "platforms/zx/CvPlatformElementZX.h"

namespace CvOpenPlatformElementZX {

namespace {

// Codes whose top two bits are 00 pick one of these colours with their low six bits.
constexpr int32_t BaseColorCount = 64;

int32_t FileSize(int32_t AWidth, int32_t AHeight) {
  return int32_t(CvPlatformElementZX::GetHGFXHAMFileSize(AWidth, AHeight));
}

}  // namespace

TCvElementZXHGFXHAMEngine::TCvElementZXHGFXHAMEngine(TCvLoadSource& ASource, int32_t AWidth, int32_t AHeight)
    : TCvElementZXEngine(ASource) {
  FWidth = AWidth;
  FHeight = AHeight;
  FBits = 8;
  FDefaultExtension = ".ham";
  FSuffix = " HGFX HAM image";
  FData = Source().Bytes().Sub(0, FileSize(AWidth, AHeight));
}

TCvDetectResult TCvElementZXHGFXHAMEngine::DetectSize(TCvLoadSource& ASource, int32_t AWidth, int32_t AHeight) {
  if (ASource.Size() != FileSize(AWidth, AHeight)) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".ham") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvElementZXHGFXHAMEngine::Load() {
  const size_t planeSize = size_t(FWidth) * size_t(FHeight) / 8;
  const size_t stride = size_t(FWidth) / 8;
  const uint8_t* bytes = FData.Ptr(0, FileSize(FWidth, FHeight));
  // The colour entries start right after the eight planes.
  const uint8_t* entries = bytes + 8 * planeSize;
  FPalette->Clear();
  for (int32_t i = 0; i < BaseColorCount; ++i) FPalette->AddRGB(entries[3 * i + 2], entries[3 * i + 1], entries[3 * i]);

  // Channel changes can produce colours outside the palette, so the output holds RGB values
  // directly.
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  // held is never reset, so it carries across columns and rows, and the first pixel starts from
  // black.
  TCvStdRGBColor held{0, 0, 0};
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c < FWidth / 8; ++c) {
      const uint8_t* column = bytes + size_t(y) * stride + size_t(c);
      for (int32_t i = 0; i < 8; ++i) {
        const int32_t shift = 7 - i;
        int32_t code = 0;
        for (int32_t p = 0; p < 8; ++p) code |= ((column[size_t(p) * planeSize] >> shift) & 1) << p;
        // Example: code 0x85 has top bits 2, so red becomes 0x14 joined with red's own low two
        // bits.
        const auto value = uint8_t((code << 2) & 0xFC);
        switch (code >> 6) {
          case 0: held = FPalette->GetStdRGB(code & 63); break;
          case 1: held.B = uint8_t(value | (held.B & 3)); break;
          case 2: held.R = uint8_t(value | (held.R & 3)); break;
          default: held.G = uint8_t(value | (held.G & 3)); break;
        }
        // The colour is packed as 0xRRGGBB.
        bitmap->SetPixel(c * 8 + i, y, (int32_t(held.R) << 16) | (int32_t(held.G) << 8) | int32_t(held.B));
      }
    }
  return bitmap;
}

TCvElementZXHGFXHAM256x192Engine::TCvElementZXHGFXHAM256x192Engine(TCvLoadSource& ASource)
    : TCvElementZXHGFXHAMEngine(ASource, 256, 192) {}

TCvDetectResult TCvElementZXHGFXHAM256x192Engine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 256, 192);
}

TCvElementZXHGFXHAM512x192Engine::TCvElementZXHGFXHAM512x192Engine(TCvLoadSource& ASource)
    : TCvElementZXHGFXHAMEngine(ASource, 512, 192) {
  FDefaultPixelAspect = TCvPixelAspect::pa1x2;
}

TCvDetectResult TCvElementZXHGFXHAM512x192Engine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 512, 192);
}

}  // namespace CvOpenPlatformElementZX
