/*
 * Reads Lvov screens of three exact sizes: 11251 bytes (200 x 225), 16384 bytes, and 16385 bytes
 * (256 x 256). The constructor takes the palette port from the last byte unless the file is
 * exactly 16384 bytes, in which case it keeps LvovDefaultPort. Load turns that port into four
 * colours and unpacks 2-bit pixels, four to a byte.
 */
#include "platforms/eastern/CvOpenPlatformLvov.h"

#include <string>

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformLvov.h"

namespace CvOpenPlatformLvov {

using namespace CvPlatformLvov;

namespace {

constexpr int64_t LvovSmallFileSize = 11251;
constexpr int64_t LvovBareFileSize = 16384;
constexpr int64_t LvovFileSize = 16385;

}  // namespace

TCvLvovEngine::TCvLvovEngine(TCvLoadSource& ASource)
    : TCvSourceEngine(ASource), FData(ASource.Bytes()), FPort(LvovDefaultPort) {
  FPlatformName = "Lvov";
  const bool small = FData.Size() == LvovSmallFileSize;
  FWidth = small ? 200 : 256;
  FHeight = small ? 225 : 256;
  FBits = 2;
  // Both other sizes carry one byte after the pixels, since 50 * 225 + 1 = 11251 and 64 * 256 + 1
  // = 16385; a 16384-byte file is all pixels.
  if (FData.Size() != LvovBareFileSize) FPort = FData.Byte(FData.Size() - 1);
  FSuffix = " palette " + std::to_string(int(FPort)) + " image";
  FDefaultExtension = ".lvs";
  FDefaultPixelAspect = TCvPixelAspect::pa7x5;
}

TCvDetectResult TCvLvovEngine::Detect(TCvLoadSource& ASource) {
  const int64_t size = ASource.Size();
  if (size != LvovSmallFileSize && size != LvovBareFileSize && size != LvovFileSize) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".lvs") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvLvovEngine::Load() {
  TCvLvovColors colors;
  DecodeLvovPalettePort(colors, FPort, false);
  LoadLvovPalette(colors, *FPalette);
  FPaletteColumns = 4;
  const int32_t lineBytes = FWidth / 4;
  const uint8_t* pixels = FData.Ptr(0, int64_t(lineBytes) * FHeight);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t i = 0; i < lineBytes; ++i) {
      const uint8_t b = pixels[y * lineBytes + i];
      // Pixel k takes its high bit from bit 7-k and its low bit from bit 3-k. For b = 0x81, pixel
      // 0 is 1*2+0 = 2 and pixel 3 is 0*2+1 = 1.
      for (int32_t k = 0; k < 4; ++k) bitmap->SetPixel(4 * i + k, y, ((b >> (7 - k)) & 1) * 2 + ((b >> (3 - k)) & 1));
    }
  return bitmap;
}

}  // namespace CvOpenPlatformLvov

void RegisterLvovSourceEngines() {
  using namespace CvOpenPlatformLvov;
  RegisterSourceEngine(SourceEngineClass<TCvLvovEngine>("TCvLvovEngine"));
}
