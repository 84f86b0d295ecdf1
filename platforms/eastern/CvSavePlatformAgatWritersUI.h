#pragma once
// The option panels of the Agat writers. Every one edits its comment on the
// Agat's 16 x 12 grid (TCvAgatEngineUI) and keeps the comment's leading
// blanks, which place text on that grid.
#include "platforms/eastern/CvSavePlatformAgatUI.h"

namespace CvSavePlatformAgat {

// The comment group every Agat writer panel ends with.
class TCvAgatWriterEngineUI : public TCvAgatEngineUI {
public:
  using TCvAgatEngineUI::TCvAgatEngineUI;

protected:
  void CreateAgatCommentControls();
};

// The 4-bit modes: 16 colours, or pairs of them in the two-frame modes.
class TCvAgat7EngineUI : public TCvAgatWriterEngineUI {
public:
  TCvAgat7EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AGigascreen = false);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
  bool Gigascreen() const { return FGigascreen; }

private:
  bool FGigascreen;
};

class TCvAgat7EngineExUI : public TCvAgat7EngineUI {
public:
  TCvAgat7EngineExUI(QWidget* AOwner, TCvDestEngineOptions* AOptions) : TCvAgat7EngineUI(AOwner, AOptions, true) {}
};

// The band mode: 8 colours of the 4096 for every four lines.
class TCvAgat7_128x128PCHGEngineUI : public TCvAgatWriterEngineUI {
public:
  TCvAgat7_128x128PCHGEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// The 2-bit modes: 4 colours, or pairs of them in the two-frame mode.
class TCvAgat9Engine256x256UI : public TCvAgatWriterEngineUI {
public:
  TCvAgat9Engine256x256UI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AGigascreen = false);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
  bool Gigascreen() const { return FGigascreen; }

private:
  bool FGigascreen;
};

class TCvAgat9Engine256x256ExUI : public TCvAgat9Engine256x256UI {
public:
  TCvAgat9Engine256x256ExUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
      : TCvAgat9Engine256x256UI(AOwner, AOptions, true) {}
};

// The 1-bit modes: black and white, no palette choice.
class TCvAgat7Engine256x256UI : public TCvAgatWriterEngineUI {
public:
  TCvAgat7Engine256x256UI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

class TCvAgat9Engine512x256UI : public TCvAgat7Engine256x256UI {
public:
  using TCvAgat7Engine256x256UI::TCvAgat7Engine256x256UI;
};

}  // namespace CvSavePlatformAgat

// Attaches the panels to the thirteen Agat writers.
void RegisterAgatDestEngineUIs();
