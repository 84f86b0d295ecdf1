#pragma once
// The option panels of the BBC Micro writers and their registration.
#include <set>

#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformBBCMicro {

// Modes 0 and 4, and the per-line mode 1: position and dithering.
class TCvBBCMicroMonoUI : public TCvDestEngineUIEx {
public:
  TCvBBCMicroMonoUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, const std::set<TCvPixelAspect>& AAspects);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};
class TCvBBCMicro0UI : public TCvBBCMicroMonoUI {
public:
  TCvBBCMicro0UI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvBBCMicro4UI : public TCvBBCMicroMonoUI {
public:
  TCvBBCMicro4UI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvBBCMicro1PCHGUI : public TCvBBCMicroMonoUI {
public:
  TCvBBCMicro1PCHGUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// Modes 1 and 5: position, the choice of four of the eight colours, dithering.
class TCvBBCMicroFourColorUI : public TCvDestEngineUIEx {
public:
  TCvBBCMicroFourColorUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, const std::set<TCvPixelAspect>& AAspects);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // Only the chosen colours come from the eight; the fixed four and
  // black/white have nothing to edit.
  bool CanEditPalette() const override;
  // Offers the eight physical colours.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;

private:
  void CreatePaletteControls();
};
class TCvBBCMicro1UI : public TCvBBCMicroFourColorUI {
public:
  TCvBBCMicro1UI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvBBCMicro5UI : public TCvBBCMicroFourColorUI {
public:
  TCvBBCMicro5UI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// Modes 2 and 8: position, black/white or colour, dithering.
class TCvBBCMicroEightColorUI : public TCvDestEngineUIEx {
public:
  TCvBBCMicroEightColorUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, const std::set<TCvPixelAspect>& AAspects);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};
class TCvBBCMicro2UI : public TCvBBCMicroEightColorUI {
public:
  TCvBBCMicro2UI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvBBCMicro8UI : public TCvBBCMicroEightColorUI {
public:
  TCvBBCMicro8UI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// NuLA: position, palette mode with the 16 colours and fixed colours, dithering.
class TCvBBCMicro2NulaUI : public TCvDestEngineUIEx {
public:
  TCvBBCMicro2NulaUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformBBCMicro

// Files the panels under the BBC Micro writers.
void RegisterBBCMicroDestEngineUIs();
