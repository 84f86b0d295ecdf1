#pragma once
// The option panels of the MSX YJK writers (Screens 10 and 12).
#include "app/controls/CvDestEngineUI.h"

// Screen 10, single and interlaced: size, position, the palette type (YJK
// or YJK+YAE) with the 16-colour YAE palette and the fixed colours it
// must keep, dithering and the MAG comment.
class TCvMSXScr10EngineUI : public TCvDestEngineUIEx {
public:
  TCvMSXScr10EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Screen 12, single and interlaced: the same without the palette.
class TCvMSXScr12EngineUI : public TCvDestEngineUIEx {
public:
  TCvMSXScr12EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Files the panels under the YJK writers.
void RegisterMSXYJKDestEngineUIs();
