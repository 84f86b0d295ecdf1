#pragma once
// Palette modes 13, 14, 15 and 23 keep every fixed colour in the palette
// they build; a fixed palette of more colours than the mode shows would lose
// some without a word, so the writers refuse it before converting. A file
// names its colours by the machine's own numbers, so a fixed colour the
// machine does not have (a stored setting, a palette file, the programming
// interface) is refused the same way.
#include <cstdint>

class TCvDestEngineOptions;
class TCvPalette;

// Raises an error naming the limit when the options' fixed palette holds
// more than AMaxColors colours.
void CheckFixedPalette(const TCvDestEngineOptions& AOptions, int32_t AMaxColors);
// Raises an error naming the first fixed colour that AColors (the colours
// the machine can show) lacks.
void CheckFixedColors(const TCvDestEngineOptions& AOptions, const TCvPalette& AColors);
