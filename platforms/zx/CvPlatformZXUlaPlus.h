#pragma once
// ULAplus colours: a 64-entry colour table whose entries are 8-bit codes,
// green bits 7-5, red bits 4-2, blue bits 1-0 (code = G * 32 + R * 4 + B).
// Three-bit levels expand to bytes as 0, 36, 73, 109, 146, 182, 219, 255;
// the two blue bits first map to a three-bit level by the palette kind:
//   "v1.0" (and any other type): levels 0, 3, 4, 7
//   "v1.1" and "v1.1 (Gray)":    levels 0, 3, 5, 7
// "v1.1 (Gray)" shows every colour as the gray of its own luminance.
#include <cstdint>

#include "core/CvColor.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace CvPlatformZxSpectrumUlaPlus {

// ((v shl 5) or (v shl 2) or (v shr 1)) and $FF.
uint8_t ExpandULAplusLevel(int32_t AValue);
TCvStdRGBColor GetULAplusColor(uint8_t ACode, TCvPaletteType AType);
// APalette := the 256 colours of the kind, entry n being code n (equal
// colours all keep their places).
void GetULAplusPalette(TCvPalette256& APalette, TCvPaletteType AType);
// APalette := the gray palette of the kind: its four exact grays plus the
// ACount (at most 4) nearest stand-ins for the other four gray levels,
// sorted by luminance. "v1.1 (Gray)" is refused (invalid parameter).
void GetULAplusSubPalette(TCvPalette256& APalette, TCvPaletteType AType, int32_t ACount);

}  // namespace CvPlatformZxSpectrumUlaPlus
