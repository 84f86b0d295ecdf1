#pragma once
// The option panel of the Lvov writers and its registration.
#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformLvov {

// "Auto" or one of the 42 palette port values, each list item with a
// picture of its four colours.
class TCvLvovEngineUI : public TCvDestEngineUIEx {
public:
  TCvLvovEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void UpdateMetrics(const TvelShellUI& AUI) override;
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

private:
  void FillLvovPalettePictures(int32_t ALineHeight);
};

}  // namespace CvSavePlatformLvov

// Files the panel under both Lvov writers.
void RegisterLvovDestEngineUIs();
