#pragma once
// The option panels of the PMD 85 writers and their registration.
#include <array>

#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvPaletteControls.h"

namespace CvSavePlatformPMD85 {

// Position, the seven palettes with "Black/white" and "Сolor", the colours
// and, for "Custom", a row per attribute with its colour and "Select...";
// dithering with the cell method.
class TCvPMD85EngineUI : public TCvDestEngineUIEx {
public:
  TCvPMD85EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void UpdateMetrics(const TvelShellUI& AUI) override;
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  void ReadControls() override;

  std::array<TCvLabel*, 4> CustomColorLabels{};
  std::array<TCvColorBox*, 4> CustomColorBoxes{};
  std::array<TCvButton*, 4> CustomColorButtons{};

private:
  void SelectCustomColorClick(int32_t AIndex);
};

// Position and dithering with block limits and cell method.
class TCvPMD85CAEngineUI : public TCvDestEngineUIEx {
public:
  TCvPMD85CAEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformPMD85

// Files the panels under the PMD 85 writers.
void RegisterPMD85DestEngineUIs();
