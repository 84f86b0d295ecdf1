#pragma once
// The option panels of the BK-0011 writers and their registration.
#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformBK0010 {

// The one-palette modes: "Auto" or one of the 16 palettes, each list item
// with a picture of its colours; the two-frame mode adds the flicker limit.
class TCvBKEngineUI : public TCvDestEngineUIEx {
public:
  TCvBKEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AGigascreen);
  void UpdateMetrics(const TvelShellUI& AUI) override;
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

protected:
  void CreatePaletteSection();

private:
  void FillBKPalettePictures(int32_t AHeight);
  bool FGigascreen;
};

class TCvBK1EngineUI : public TCvBKEngineUI {
public:
  TCvBK1EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions) : TCvBKEngineUI(AOwner, AOptions, false) {}
};

class TCvBK2EngineUI : public TCvBKEngineUI {
public:
  TCvBK2EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions) : TCvBKEngineUI(AOwner, AOptions, true) {}
};

// The per-line palette mode: a strip of every colour a line may take.
class TCvBK1PCHGEngineUI : public TCvDestEngineUIEx {
public:
  TCvBK1PCHGEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

class TCvBKMonoUI : public TCvDestEngineUIEx {
public:
  TCvBKMonoUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformBK0010

// Files the panels under the BK-0011 writers.
void RegisterBK0010DestEngineUIs();
