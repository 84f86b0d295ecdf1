#pragma once
// The option panels of the Apple II and Apple IIGS writers and their
// registration.
#include <set>

#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformAppleII {

// The 8-bit colour modes: position, the palette group (the ten Apple II
// kinds, black/white, gray or colour, the 16 colours) and dithering.
class TCvAppleIIEngineUI : public TCvDestEngineUIEx {
public:
  TCvAppleIIEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, const std::set<TCvPixelAspect>& AAspects);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

private:
  void CreatePaletteControls();
};

class TCvAppleII40x48EngineUI : public TCvAppleIIEngineUI {
public:
  TCvAppleII40x48EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvAppleII80x48EngineUI : public TCvAppleIIEngineUI {
public:
  TCvAppleII80x48EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvAppleII140x192x4EngineUI : public TCvAppleIIEngineUI {
public:
  TCvAppleII140x192x4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// The monochrome modes: position and dithering.
class TCvAppleIIMonoEngineUI : public TCvDestEngineUIEx {
public:
  TCvAppleIIMonoEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, const std::set<TCvPixelAspect>& AAspects);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};
class TCvAppleII280x192x1EngineUI : public TCvAppleIIMonoEngineUI {
public:
  TCvAppleII280x192x1EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvAppleII560x192x1EngineUI : public TCvAppleIIMonoEngineUI {
public:
  TCvAppleII560x192x1EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// One palette: position, palette mode with the fixed colours, dithering, comment.
class TCvAppleIIGS320x200x4EngineUI : public TCvDestEngineUIEx {
public:
  TCvAppleIIGS320x200x4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// A palette per line: position, "Extra lines:", dithering, comment.
class TCvAppleIIGS320x200x4x3200EngineUI : public TCvDestEngineUIEx {
public:
  TCvAppleIIGS320x200x4x3200EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformAppleII

// Files the panels under the Apple II writers.
void RegisterAppleIIDestEngineUIs();
