#pragma once
// The PlayStation reader: TIM pictures of 4 and 8 bits with a colour lookup
// table (one row of it chosen as palette variant) and of 15 and 24 bits.
#include <cstdint>
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformPlayStation {

class TCvPlayStationSourceEngine : public TCvSourceEngine {
public:
  explicit TCvPlayStationSourceEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
  void SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette) override;

private:
  void LoadClutRow(TCvPalette256& APalette, int32_t ARow) const;

  TCvByteView FClut;   // the table's block, header included; empty for direct colour
  TCvByteView FImage;  // the image block's pixels
  int32_t FClutWidth = 0;
  int32_t FRowBytes = 0;
};

}  // namespace CvOpenPlatformPlayStation

// Files the PlayStation reader.
void RegisterPlayStationSourceEngines();
