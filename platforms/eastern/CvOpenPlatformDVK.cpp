/*
 * Reads DVK KCGD .pic pictures: a header with width and height, rows of 4-bit pixels stored bottom
 * line first, and a colour table at the file's end that picks each picture colour from a 64-colour
 * palette of the selected type.
 */
#include "platforms/eastern/CvOpenPlatformDVK.h"

#include "platforms/eastern/CvPlatformDVK.h"

namespace CvOpenPlatformDVK {

using namespace CvPlatformDVK;

TCvDVKEngine::TCvDVKEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "DVK KCGD";
  FDefaultExtension = ".pic";
  FWidth = FData.Word(0);
  FHeight = FData.Word(2);
  FBits = 4;
  AddPaletteType(TCvPaletteType::ptColoredLinear);
  AddPaletteType(TCvPaletteType::ptColoredEMUStudio);
  FPaletteType = TCvPaletteType::ptColoredEMUStudio;
}

TCvDetectResult TCvDVKEngine::Detect(TCvLoadSource& ASource) {
  const int64_t size = ASource.Size();
  if (size <= 20 || !IsDvkPicFile(ASource.Data(), size) ||
      !IsDvkPicPalette(ASource.Data() + size - DvkPaletteSize))
    return {};
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".pic") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvDVKEngine::Load() {
  // Made without detection (a chosen reader), the file must still be whole.
  if (!IsDvkPicFile(FData.Data(), FData.Size())) RaiseTruncatedData();
  TCvPalette256 colors;
  GetDvkPalette(FPaletteType, colors);
  const uint8_t* table = FData.Ptr(FData.Size() - DvkPaletteSize, DvkPaletteSize);
  FPalette->Clear();
  // Each table byte is masked to 0..63 to pick one colour of the selected type.
  for (int32_t i = 0; i < DvkPaletteSize; ++i) FPalette->AddColor(*colors.PColors(table[i] & 63));
  // Four pixels to a little-endian 16-bit word, the leftmost in the top nibble; a width of 10
  // needs 3 words, 6 bytes a row.
  const int32_t words = (FWidth + 3) / 4;
  const uint8_t* rows = FData.Ptr(4, int64_t(words) * 2 * FHeight);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y) {
    // Picture line y comes from stored row FHeight - 1 - y.
    const uint8_t* row = rows + size_t(FHeight - 1 - y) * size_t(words) * 2;
    for (int32_t x = 0; x < FWidth; ++x) {
      const uint16_t word = uint16_t(row[2 * (x / 4)] | (row[2 * (x / 4) + 1] << 8));
      bitmap->SetPixel(x, y, (word >> (12 - 4 * (x & 3))) & 15);
    }
  }
  return bitmap;
}

}  // namespace CvOpenPlatformDVK

void RegisterDvkSourceEngines() {
  using namespace CvOpenPlatformDVK;
  RegisterSourceEngine(SourceEngineClass<TCvDVKEngine>("TCvDVKEngine"));
}
