#pragma once
// The option panels of the TI-99/4A writers and their registration.
#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformTI99 {

// Position, the TI palette types with modes "Black/white", "Gray",
// "Сolor" and the gray option, dithering with block limits and cell method.
class TCvTi9918AEngineUI : public TCvDestEngineUIEx {
public:
  TCvTi9918AEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

protected:
  // AWithCells: block limits and cell method in the dithering group.
  TCvTi9918AEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AWithCells);
};

// The same palette group over modes without cells (64 x 192, 64 x 48).
class TCvTi9918A64EngineUI : public TCvTi9918AEngineUI {
public:
  TCvTi9918A64EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// Two frames: "Gray" and "Сolor" only, a 15 x 15 strip of the mixes and
// the max flickering.
class TCvTi9918A6448GigaEngineUI : public TCvDestEngineUIEx {
public:
  TCvTi9918A6448GigaEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformTI99

// Files the panels under the TI-99/4A writers.
void RegisterTI99DestEngineUIs();
