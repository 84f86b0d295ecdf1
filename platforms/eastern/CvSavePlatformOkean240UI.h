#pragma once
// The option panels of the Okean-240 writers and their registration.
#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformOkean240 {

// Position, the palette list ("Auto" and the seven palettes, each with its
// picture), the background list, the palette mode and the result strip,
// the flicker limit of the gigascreen mode, and dithering.
class TCvOkeanEngineUI : public TCvDestEngineUIEx {
public:
  TCvOkeanEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AGigascreen);
  void UpdateMetrics(const TvelShellUI& AUI) override;
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

protected:
  void CreatePaletteSection();
  // The pictures of both lists, one text line high minus 2 pixels.
  void FillOkeanPictures(int32_t ALineHeight);

  bool Gigascreen;
};

class TCvOkean1EngineUI : public TCvOkeanEngineUI {
public:
  TCvOkean1EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions) : TCvOkeanEngineUI(AOwner, AOptions, false) {}
};

class TCvOkean2EngineUI : public TCvOkeanEngineUI {
public:
  TCvOkean2EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions) : TCvOkeanEngineUI(AOwner, AOptions, true) {}
};

// Position and dithering.
class TCvOkeanMonoUI : public TCvDestEngineUIEx {
public:
  TCvOkeanMonoUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformOkean240

// Files the panels under the Okean-240 writers.
void RegisterOkean240DestEngineUIs();
