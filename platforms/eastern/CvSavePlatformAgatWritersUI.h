#pragma once
// The option panels of the Agat writers. Every one edits its comment on the
// Agat's 16 x 12 grid (TCvAgatEngineUI) and keeps the comment's leading
// blanks, which place text on that grid.
#include <initializer_list>

#include "platforms/eastern/CvSavePlatformAgatUI.h"

namespace CvSavePlatformAgat {

// The comment group every Agat writer panel ends with.
class TCvAgatWriterEngineUI : public TCvAgatEngineUI {
public:
  using TCvAgatEngineUI::TCvAgatEngineUI;

protected:
  void CreateAgatCommentControls();
};

// The colour modes: a palette type and a mode, and in the two-frame modes a
// second frame and its flicker limit instead of black and white.
class TCvAgatColorWriterEngineUI : public TCvAgatWriterEngineUI {
public:
  TCvAgatColorWriterEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AGigascreen)
      : TCvAgatWriterEngineUI(AOwner, AOptions), FGigascreen(AGigascreen) {}
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  bool Gigascreen() const { return FGigascreen; }

protected:
  void CreatePaletteTypeControls(std::initializer_list<TCvPaletteType> ATypes);
  void CreateColorModeControls(TModeSet AModes, int32_t AColors);
  // Shows the full palette of the chosen type, AColumns colours a row.
  void EditFullPalette(TCvPalette256& APalette, int32_t AColumns);

private:
  bool FGigascreen;
};

// The 4-bit modes: 16 colours, or pairs of them in the two-frame modes.
class TCvAgat7EngineUI : public TCvAgatColorWriterEngineUI {
public:
  TCvAgat7EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AGigascreen = false);
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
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
class TCvAgat9Engine256x256UI : public TCvAgatColorWriterEngineUI {
public:
  TCvAgat9Engine256x256UI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AGigascreen = false);
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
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
