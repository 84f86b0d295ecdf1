#pragma once
// The rules that keep the palette section's coupled controls consistent:
// the plane count with the extra-half-brite and hold-and-modify boxes, the
// palette usage with "Use fill color as border color", and what those
// choices mean for the mode list and the usage texts. The panel copies its
// controls into a TCvPaletteCouplingState, runs a rule and writes the state
// back while it ignores the events its own writes cause. The rules need no
// window, so they are checked on their own.
#include <cstdint>

#include "core/CvDestEngineOptions.h"

// What the coupled controls show; a Has... flag is False when the panel
// lacks the control (its value is then ignored and left alone).
struct TCvPaletteCouplingState {
  bool HasPlaneCount = false;
  int32_t PlaneCount = 0;
  int32_t MaxPlaneCount = 0;
  bool HasEhb = false;
  bool Ehb = false;
  bool HasHam6 = false;
  bool Ham6 = false;
  bool HasHam8 = false;
  bool Ham8 = false;
  bool HasUsage = false;
  TCvPaletteUsage Usage = TCvPaletteUsage::puColorsLessOne;
  bool HasFillAsBorder = false;
  bool FillAsBorder = false;

  bool operator==(const TCvPaletteCouplingState&) const = default;
};

namespace CvPaletteCoupling {

// The plane count was moved to PlaneCount.
void PlaneCountChanged(TCvPaletteCouplingState& AState);
// The box was clicked; its new state is in the state already.
void EhbClicked(TCvPaletteCouplingState& AState);
void Ham6Clicked(TCvPaletteCouplingState& AState);
void Ham8Clicked(TCvPaletteCouplingState& AState);
// The usage list was changed to Usage.
void UsageChanged(TCvPaletteCouplingState& AState);
// "Use fill color as border color" was clicked.
void FillAsBorderClicked(TCvPaletteCouplingState& AState);

// The mode list is usable only while no extra-half-brite or hold-and-modify
// box is checked (those fix the mode to colour).
bool ModeEnabled(const TCvPaletteCouplingState& AState);
// The colour count the usage texts count: 2 to the power of the plane
// count, where six planes with EHB give 32 and with HAM6 16.
int32_t UsageColorCount(const TCvPaletteCouplingState& AState);

}  // namespace CvPaletteCoupling
