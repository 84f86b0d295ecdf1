#pragma once
// The option panels of the platform "Timex". The two colour modes are the
// multicolour writers under another platform and show their panel.
#include "app/controls/CvDestEngineUI.h"

// "512x192x1": position and dithering to black and white.
class TCvTimexMonoEngineUI : public TCvDestEngineUIEx {
public:
  TCvTimexMonoEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// "512x192x2": the same choices; the two frames need no palette either.
class TCvTimexMono2EngineUI : public TCvTimexMonoEngineUI {
public:
  using TCvTimexMonoEngineUI::TCvTimexMonoEngineUI;
};

// Files the panels under the four Timex writers (the ElementZX hi-res mode
// shows the same one-colour panel).
void RegisterTimexDestEngineUIs();
