#pragma once
// Palette modes 13, 14, 15 and 23 keep every fixed colour in the palette
// they build; a fixed palette of more colours than the mode shows would lose
// some without a word, so the writers refuse it before converting.
#include <cstdint>

class TCvDestEngineOptions;

// Raises an error naming the limit when the options' fixed palette holds
// more than AMaxColors colours.
void CheckFixedPalette(const TCvDestEngineOptions& AOptions, int32_t AMaxColors);
