#pragma once
// The Lvov PK-01's colours: one palette port byte selects the four colours
// of the screen. The writers offer 42 port values, each a different set of
// four colours.
#include <array>
#include <cstdint>

#include "core/CvColor.h"
#include "core/CvPalette.h"

namespace CvPlatformLvov {

constexpr int32_t LvovPortCount = 42;
// The port value of a file without one.
constexpr uint8_t LvovDefaultPort = 15;

// The port values of the palette list's items 1..42 (entry i - 1).
extern const std::array<uint8_t, LvovPortCount> LvovPorts;

using TCvLvovColors = std::array<TCvStdRGBColor, 4>;

// The colour each pixel value 0..3 shows under port APort; with ASort the
// four by rising green, then red, then blue (for lists and strips).
void DecodeLvovPalettePort(TCvLvovColors& AColors, uint8_t APort, bool ASort);
// Clears APalette and appends the four colours.
void LoadLvovPalette(const TCvLvovColors& AColors, TCvPalette256& APalette);

}  // namespace CvPlatformLvov
