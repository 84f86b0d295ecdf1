#pragma once
// RISC OS sprite files: the file and sprite-header access, the classic
// screen modes 0 to 53 and the desktop's default palettes.
#include <array>
#include <cstdint>
#include <string>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"
#include "core/CvPalette.h"

namespace CvPlatformRiscOS {

// A sprite's pixels: format 1..12 (0 unsupported), mask kind 0 none, 1 old
// (same layout as the image), 2 one bit, 3 alpha.
struct TCvSpriteModeInfo {
  int32_t Bits = 0;
  int32_t Format = 0;
  int32_t MaskKind = 0;
  TCvPixelAspect DefaultAspect = TCvPixelAspect::pa1x1;
  TCvPixelAspects Aspects;
};

struct TCvRiscOSScreenMode {
  int32_t Width, Height, Colors;
  TCvPixelAspect DefaultAspect;
};
extern const std::array<TCvRiscOSScreenMode, 54> RiscOSScreenModes;

// The 16 desktop colours as $RRGGBB.
extern const std::array<int32_t, 16> RiscOSDefaultPalette16;
// Entry AIndex of the 256-colour default palette as $RRGGBB.
int32_t RiscOSDefaultPalette256(int32_t AIndex);

// The sprite file of one sprite over AData (the whole file); every access
// checks its bounds (a short file raises the truncation error).
class TCvAcornSpriteFile {
public:
  explicit TCvAcornSpriteFile(TCvByteView AData) : FData(AData) {}

  // One sprite at file offset 12, and the file at least as long as the
  // free-space offset says.
  bool IsSingleSpriteFile(int64_t AFileSize) const;

  // Header fields of the sprite.
  uint32_t Field(int64_t AOffset) const { return FData.LongWord(SpriteStart + AOffset); }
  std::string GetSpriteName() const;
  TCvSpriteModeInfo GetSpriteModeInfo() const;
  // The mode number 0..53, or -1 for a mode word or a number above 53.
  int32_t GetSpriteModeNumber() const;
  // Pixels across and rows, in 64 bits (a header may ask for any size).
  int64_t GetSpriteWidth() const;
  int64_t GetSpriteHeight() const;
  int64_t GetSpriteRowBytes() const;
  // Only for a sprite IsSpriteInside accepts (the product fits then).
  int64_t GetSpriteImageSize() const;
  // The pixel format is supported and image and mask lie in the first
  // AAvailable bytes from the sprite's start.
  bool IsSpriteInside(int64_t AAvailable) const;
  // The sprite's palette when it has enough entries for ABits bits, else the
  // default palette of ABits bits; APalette is cleared first.
  void LoadSpritePalette(TCvPalette256& APalette, int32_t ABits) const;
  TCvByteView ImageRow(int64_t AY) const;
  TCvByteView MaskRow(int64_t AY) const;

  static constexpr int64_t SpriteStart = 12;

private:
  TCvByteView FData;
};

}  // namespace CvPlatformRiscOS
