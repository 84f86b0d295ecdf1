#pragma once
// The reader of the TRSE development environment's image files (".flf"): one
// container for pictures of many machines. An image-type byte in the header
// names the machine and the layout of the pixel data, which is decoded with
// that machine's own palettes.
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformTRSE {

class TCvTRSEEngine : public TCvSourceEngine {
public:
  explicit TCvTRSEEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void AfterConstruction() override;
  std::unique_ptr<TCvBitmap> Load() override;

private:
  void LoadFilePalette();
  void LoadAmstradCPCInks();
  void LoadBBCMicroColors();
  std::unique_ptr<TCvBitmap> LoadC64Cells(bool AMulticolor) const;
  std::unique_ptr<TCvBitmap> LoadC64Characters() const;
  std::unique_ptr<TCvBitmap> LoadPixelBytes(int32_t AMask) const;
  std::unique_ptr<TCvBitmap> MakeBitmap() const;

  int32_t FImageType = 0;
  TCvByteView FTrailer;  // empty when the file has none
  TCvByteView FData;     // the data past the image type's sub-header
  int32_t FCharColumns = 0;
  int32_t FCharRows = 0;
  int32_t FBackground = 0;
  int32_t FBBCMode = 0;
  int32_t FFilePaletteCount = 0;  // colours in the file's palette, 0 for none
  bool FUsesBitmap4 = false;      // the machine types keep 4 bits whatever their depth
};

}  // namespace CvOpenPlatformTRSE

// Files the TRSE image reader.
void RegisterTRSESourceEngines();
