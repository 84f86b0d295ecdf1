#pragma once
// What the Specialist writers and reader share: the palettes of the palette
// modes and the colour codes of the five- and eight-colour schemes.
#include <array>
#include <cstdint>

#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"

namespace CvPlatformSpecialist {

constexpr int32_t SpecialistPlaneSize = 12288;

// Clears APalette and fills it for "Black/white", "Gray", "5 colors",
// "8 colors" or "Сolor"; any other mode raises the system error 87.
void LoadSpecialistPalette(TCvPaletteMode AMode, TCvPalette256& APalette);

// The code of each ink entry: five colours (white, red, green, blue, black)
// and eight colours (white, yellow, cyan, green, magenta, red, blue, black).
constexpr std::array<uint8_t, 5> SpecialistCodes5{0x00, 0x40, 0x80, 0xC0, 0x00};
constexpr std::array<uint8_t, 8> SpecialistCodes8{0x00, 0x10, 0x80, 0x90, 0x40, 0x50, 0xC0, 0xD0};
// The sixteen-colour entry of each of the four grays.
constexpr std::array<uint8_t, 4> SpecialistGrayCodes{0, 8, 7, 15};

bool IsSpecialistCode5(uint8_t ACode);
bool IsSpecialistCode8(uint8_t ACode);
// The ink entry a code shows; unknown codes show entry 0.
int32_t SpecialistInk5(uint8_t ACode);
int32_t SpecialistInk8(uint8_t ACode);

}  // namespace CvPlatformSpecialist
