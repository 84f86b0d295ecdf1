#pragma once
// UKNC tables shared by its writer and reader: the eight colours (pixel bit
// 0 blue, bit 1 red, bit 2 green) with their eight half-intensity
// companions, and the 128-byte PCX header of the machine's paint program.
#include <array>
#include <cstdint>

#include "app/sources/CvByteView.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"

namespace CvPlatformUKNC {

constexpr int32_t UKNCPcxHeaderSize = 128;
constexpr int32_t UKNCMaxWidth = 640;
constexpr int32_t UKNCMaxHeight = 288;

using TCvUKNCPcxHeader = std::array<uint8_t, UKNCPcxHeaderSize>;

// Clears APalette, then: black and white for "Black/white"; black, white
// and with ASixteen the half white, by luminance, for "Gray"; otherwise the
// eight colours, followed with ASixteen by the eight halves.
void BuildUKNCPalette(TCvPalette256& APalette, bool ASixteen, TCvPaletteMode AMode);

// The header of an AWidth x AHeight picture.
void InitUKNCPcxHeader(TCvUKNCPcxHeader& AHeader, int32_t AWidth, int32_t AHeight);
// The fields the reader relies on (the first 128 bytes of AData).
bool IsUKNCPcxHeader(const TCvByteView& AData);

}  // namespace CvPlatformUKNC
