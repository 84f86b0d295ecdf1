/*
 * Carries out the coupling rules on a state copied from the panel's controls. Every write is
 * guarded by the matching Has flag, either through the Set helpers or an explicit test, so a
 * control the panel lacks keeps its stored value. The click rules read the box's new state from
 * the state itself; the two query functions only read.
 */
#include "app/controls/CvPaletteCoupling.h"

namespace CvPaletteCoupling {

namespace {

void SetEhb(TCvPaletteCouplingState& AState, bool AValue) {
  if (AState.HasEhb) AState.Ehb = AValue;
}
void SetHam6(TCvPaletteCouplingState& AState, bool AValue) {
  if (AState.HasHam6) AState.Ham6 = AValue;
}
void SetHam8(TCvPaletteCouplingState& AState, bool AValue) {
  if (AState.HasHam8) AState.Ham8 = AValue;
}
void SetPlanes(TCvPaletteCouplingState& AState, int32_t AValue) {
  if (AState.HasPlaneCount) AState.PlaneCount = AValue;
}
// A box the panel lacks counts as unchecked, whatever its stored value.
bool Checked(bool AHas, bool AValue) { return AHas && AValue; }

// Leaving EHB or HAM6 at the top count without HAM8 on offer: six planes
// mean nothing without them, so the count steps down to five.
void StepDownFromSix(TCvPaletteCouplingState& AState, bool AOtherChecked) {
  // Nothing steps down while HAM8 is on offer or the other of EHB and HAM6 is still checked.
  if (AState.HasHam8 || AOtherChecked) return;
  // Only the top count steps down: with MaxPlaneCount 6, a count of 6 becomes 5, while a count of
  // 4 stays.
  if (AState.HasPlaneCount && AState.PlaneCount == AState.MaxPlaneCount) SetPlanes(AState, 5);
}

}  // namespace

void PlaneCountChanged(TCvPaletteCouplingState& AState) {
  // At six planes HAM8 is cleared if offered; otherwise, with both EHB and HAM6, HAM6 is checked
  // unless EHB already is; with only one of them, that one is checked.
  if (AState.PlaneCount == 6) {
    if (AState.HasHam8) {
      AState.Ham8 = false;
    } else if (AState.HasEhb && AState.HasHam6) {
      if (!AState.Ehb) AState.Ham6 = true;
    } else if (AState.HasEhb) {
      AState.Ehb = true;
    } else if (AState.HasHam6) {
      AState.Ham6 = true;
    }
  } else {
    // Any other count clears EHB and HAM6; HAM8 survives only at eight planes.
    SetEhb(AState, false);
    SetHam6(AState, false);
    if (AState.PlaneCount != 8) SetHam8(AState, false);
  }
}

void EhbClicked(TCvPaletteCouplingState& AState) {
  if (AState.Ehb) {
    // EHB and HAM6 exclude each other, and checking either sets six planes.
    SetHam6(AState, false);
    SetPlanes(AState, 6);
  } else {
    StepDownFromSix(AState, Checked(AState.HasHam6, AState.Ham6));
  }
}

void Ham6Clicked(TCvPaletteCouplingState& AState) {
  if (AState.Ham6) {
    SetEhb(AState, false);
    SetPlanes(AState, 6);
  } else {
    StepDownFromSix(AState, Checked(AState.HasEhb, AState.Ehb));
  }
}

void Ham8Clicked(TCvPaletteCouplingState& AState) {
  // Unchecking HAM8 changes nothing else.
  if (!AState.Ham8) return;
  SetEhb(AState, false);
  SetHam6(AState, false);
  SetPlanes(AState, 8);
}

void UsageChanged(TCvPaletteCouplingState& AState) {
  if (!AState.HasFillAsBorder || !AState.HasUsage) return;
  // puBorderAndColorsLessOne forces the box on and puAllColors forces it off; puColorsLessOne
  // leaves it as it is.
  if (AState.Usage == TCvPaletteUsage::puBorderAndColorsLessOne)
    AState.FillAsBorder = true;
  else if (AState.Usage == TCvPaletteUsage::puAllColors)
    AState.FillAsBorder = false;
}

void FillAsBorderClicked(TCvPaletteCouplingState& AState) {
  if (!AState.HasUsage || !AState.HasFillAsBorder) return;
  // The mirror of UsageChanged: the box moves the usage only between puAllColors and
  // puBorderAndColorsLessOne; puColorsLessOne stays.
  if (AState.FillAsBorder && AState.Usage == TCvPaletteUsage::puAllColors)
    AState.Usage = TCvPaletteUsage::puBorderAndColorsLessOne;
  else if (!AState.FillAsBorder && AState.Usage == TCvPaletteUsage::puBorderAndColorsLessOne)
    AState.Usage = TCvPaletteUsage::puAllColors;
}

bool ModeEnabled(const TCvPaletteCouplingState& AState) {
  return !Checked(AState.HasEhb, AState.Ehb) && !Checked(AState.HasHam6, AState.Ham6) &&
         !Checked(AState.HasHam8, AState.Ham8);
}

int32_t UsageColorCount(const TCvPaletteCouplingState& AState) {
  // Clamped to 0..30 so the shift stays within int32: 5 planes give 32, a negative count gives 1.
  const int32_t planes = AState.PlaneCount < 0 ? 0 : (AState.PlaneCount > 30 ? 30 : AState.PlaneCount);
  int32_t n = int32_t(1) << planes;
  // Only at 64 colours, that is six planes, do EHB (32) and HAM6 (16) apply; EHB wins if both are
  // checked.
  if (n == 64) {
    if (Checked(AState.HasEhb, AState.Ehb))
      n = 32;
    else if (Checked(AState.HasHam6, AState.Ham6))
      n = 16;
  }
  return n;
}

}  // namespace CvPaletteCoupling
