/*
 * Reads 16384-byte PMD 85 screens as 256 lines of 64 bytes, of which only the first 48 are shown,
 * each as 6 pixels, giving 288 pixels a line. The base engine serves six letter readers that
 * differ only in palette type and extension. The ColorAce reader overrides Load and colours each
 * byte from its own attribute bits and those of the neighbouring line. Detect checks size only, so
 * all seven engines accept any such file, and a matching extension adds a flag.
 */
#include "platforms/eastern/CvOpenPlatformPMD85.h"

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformPMD85.h"

namespace CvOpenPlatformPMD85 {

using namespace CvPlatformPMD85;

namespace {
constexpr int64_t PMD85ReadFileSize = 16384;
constexpr int32_t PMD85ReadLineBytes = 64;
constexpr int32_t PMD85ReadColumns = 48;
}  // namespace

TCvPMD85Engine::TCvPMD85Engine(TCvLoadSource& ASource, TCvPaletteType AType)
    : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "PMD 85";
  FWidth = 288;
  FHeight = 256;
  FBits = 2;
  FPaletteType = AType;
  FSuffix = std::string(" ") + PaletteTypeCaption(AType) + " image";
  // Maps the palette letter from upper to lower case, so a letter 'C' gives ".85c".
  FDefaultExtension = std::string(".85") + char(PMD85PaletteLetter(AType) - 'A' + 'a');
}

TCvDetectResult TCvPMD85Engine::DetectFor(TCvLoadSource& ASource, const char* AExtension) {
  if (ASource.Size() != PMD85ReadFileSize) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == AExtension) result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvPMD85Engine::Load() {
  LoadPMD85Palette(nullptr, *FPalette, FPaletteType);
  const int32_t n = FPalette->Count();
  const uint8_t* data = FData.Ptr(0, PMD85ReadFileSize);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t b = 0; b < PMD85ReadColumns; ++b) {
      const uint8_t v = data[PMD85ReadLineBytes * y + b];
      // The top two bits are the attribute, 0..3, and map to indexes 1..4, leaving index 0 for
      // clear pixels. With 3 palette entries, attribute 3 gives 4, which is reduced to 2.
      int32_t color = (v >> 6) + 1;
      // "Standard" has two colours: attributes 2 and 3 repeat 0 and 1.
      if (color >= n) color -= 2;
      // The low six bits are the pixels, with bit k at x = 6b+k.
      for (int32_t k = 0; k < 6; ++k) bitmap->SetPixel(6 * b + k, y, (v >> k) & 1 ? color : 0);
    }
  return bitmap;
}

TCvPMD85HEngine::TCvPMD85HEngine(TCvLoadSource& ASource) : TCvPMD85Engine(ASource, TCvPaletteType::ptPMD85H) {
  // Replaces the 2 bits per pixel the base constructor sets.
  FBits = 3;
}

std::unique_ptr<TCvBitmap> TCvPMD85HEngine::Load() {
  LoadPMD85ColorAcePalette(*FPalette);
  const uint8_t* data = FData.Ptr(0, PMD85ReadFileSize);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y) {
    const int32_t other = y ^ 1;
    for (int32_t b = 0; b < PMD85ReadColumns; ++b) {
      const uint8_t v = data[PMD85ReadLineBytes * y + b];
      // The table is indexed by the line's own attribute first and the partner line's attribute
      // second.
      const uint8_t color = PMD85ColorAceTable[v >> 6][data[PMD85ReadLineBytes * other + b] >> 6];
      for (int32_t k = 0; k < 6; ++k) bitmap->SetPixel(6 * b + k, y, (v >> k) & 1 ? color : 0);
    }
  }
  return bitmap;
}

}  // namespace CvOpenPlatformPMD85

void RegisterPMD85SourceEngines() {
  using namespace CvOpenPlatformPMD85;
  RegisterSourceEngine(SourceEngineClass<TCvPMD85AEngine>("TCvPMD85AEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvPMD85BEngine>("TCvPMD85BEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvPMD85CEngine>("TCvPMD85CEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvPMD85DEngine>("TCvPMD85DEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvPMD85EEngine>("TCvPMD85EEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvPMD85FEngine>("TCvPMD85FEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvPMD85HEngine>("TCvPMD85HEngine"));
}
