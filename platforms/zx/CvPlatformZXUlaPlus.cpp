/*
 * Decodes ULAplus colour codes into sRGB colours and builds palettes from them. GetULAplusColor
 * expands each field through ExpandULAplusLevel, picking the blue level table by palette kind.
 * GetULAplusPalette lays out all 256 codes. GetULAplusSubPalette builds on that full palette: it
 * looks for each of the eight expanded gray levels in it, keeps the exact matches, and fills up
 * with the nearest of the others.
 */
#include "platforms/zx/CvPlatformZXUlaPlus.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CvExceptions.h"

namespace CvPlatformZxSpectrumUlaPlus {

namespace {

constexpr int32_t BlueLevels10[4] = {0, 3, 4, 7};
constexpr int32_t BlueLevels11[4] = {0, 3, 5, 7};

bool IsV11(TCvPaletteType AType) {
  return AType == TCvPaletteType::ptV11 || AType == TCvPaletteType::ptV11Gray;
}

TCvLinRGBColor LinearOf(const TCvStdRGBColor& AColor) {
  return {CvSRGBToLinearTable[AColor.R], CvSRGBToLinearTable[AColor.G], CvSRGBToLinearTable[AColor.B]};
}

}  // namespace

uint8_t ExpandULAplusLevel(int32_t AValue) {
  // v 4 gives 128 | 16 | 2 = 146, and v 7 gives 224 | 28 | 3 = 255; the mask keeps the top bits of
  // v << 5 out of the byte.
  return static_cast<uint8_t>(((AValue << 5) | (AValue << 2) | (AValue >> 1)) & 0xFF);
}

TCvStdRGBColor GetULAplusColor(uint8_t ACode, TCvPaletteType AType) {
  // Only the two v1.1 kinds use the 0, 3, 5, 7 table; any other type uses the v1.0 table.
  const int32_t blue = (IsV11(AType) ? BlueLevels11 : BlueLevels10)[ACode & 3];
  const TCvStdRGBColor color{ExpandULAplusLevel((ACode >> 2) & 7), ExpandULAplusLevel(ACode >> 5),
                             ExpandULAplusLevel(blue)};
  // Colours of the non-gray kinds are returned as decoded; only v1.1 Gray is converted through
  // TCvColor.
  if (AType != TCvPaletteType::ptV11Gray) return color;
  TCvColor gray;
  gray.InitStdRGB(color);
  gray.MakeGray();
  return gray.GetStdRGB();
}

void GetULAplusPalette(TCvPalette256& APalette, TCvPaletteType AType) {
  APalette.Clear();
  // The colours of "v1.1"; the gray kind turns the finished palette gray.
  const TCvPaletteType colorType = AType == TCvPaletteType::ptV11Gray ? TCvPaletteType::ptV11 : AType;
  for (int32_t code = 0; code < 256; ++code) APalette.AddStdRGB(GetULAplusColor(uint8_t(code), colorType));
  if (AType == TCvPaletteType::ptV11Gray) APalette.MakeGray();
}

void GetULAplusSubPalette(TCvPalette256& APalette, TCvPaletteType AType, int32_t ACount) {
  // The gray kind has no separate gray subset to pick, so it is refused before the palette is
  // touched.
  if (AType == TCvPaletteType::ptV11Gray) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  APalette.Clear();
  // ACount is capped so that four exact grays plus the extras never exceed eight.
  int32_t wanted = std::min(ACount + 4, 8);
  TCvPalette256 full;
  GetULAplusPalette(full, AType);
  struct TCandidate {
    TCvStdRGBColor Color;
    double Distance;
  };
  std::vector<TCandidate> candidates;
  for (int32_t v = 0; v < 8; ++v) {
    const uint8_t e = ExpandULAplusLevel(v);
    const TCvStdRGBColor gray{e, e, e};
    // The nearest colour is searched in linear light, and the same linear distance ranks the
    // candidates below.
    const TCvStdRGBColor nearest = full.GetStdRGB(full.FindNearest(LinearOf(gray)));
    // With v1.0 the exact grays are levels 0, 3, 4 and 7; with v1.1 they are 0, 3, 5 and 7,
    // because gray needs blue at the same level as red and green.
    if (nearest == gray) {
      APalette.IndexOfOrAddStdRGB(nearest);
      --wanted;
    } else {
      candidates.push_back({nearest, std::sqrt(CvColorDistance2(LinearOf(nearest), LinearOf(gray)))});
    }
  }
  if (wanted > 0) {
    // A bubble sort that swaps only on a strictly greater distance keeps
    // equal distances in rising level order.
    for (size_t pass = 0; pass + 1 < candidates.size(); ++pass)
      for (size_t i = 0; i + 1 < candidates.size() - pass; ++i)
        if (candidates[i].Distance > candidates[i + 1].Distance) std::swap(candidates[i], candidates[i + 1]);
    // IndexOfOrAddStdRGB skips a colour already present, so two levels with the same nearest
    // colour add it once and leave the palette short.
    for (size_t i = 0; i < candidates.size() && wanted > 0; ++i, --wanted)
      APalette.IndexOfOrAddStdRGB(candidates[i].Color);
  }
  APalette.SortByLuminance(0);
}

}  // namespace CvPlatformZxSpectrumUlaPlus
