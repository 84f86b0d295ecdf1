#pragma once
// The option panels of the Sinclair QL writers and their registration.
#include <set>

#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformSinclairQL {

// Size with the native-size button, position, palette mode and dithering;
// the aspects and palette modes come from the screen mode.
class TCvSinclairQLCustomEngineUI : public TCvDestEngineUIEx {
public:
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  virtual std::set<TCvPixelAspect> GetPixelAspects() const = 0;
  virtual TModeSet GetPaletteModes() const = 0;

protected:
  // The derived panel hands over what its GetPixelAspects and
  // GetPaletteModes answer: a constructor cannot ask them itself.
  TCvSinclairQLCustomEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, std::set<TCvPixelAspect> AAspects,
                              TModeSet AModes);
};

class TCvSinclairQL4EngineUI : public TCvSinclairQLCustomEngineUI {
public:
  TCvSinclairQL4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  std::set<TCvPixelAspect> GetPixelAspects() const override;
  TModeSet GetPaletteModes() const override;
};

class TCvSinclairQL8EngineUI : public TCvSinclairQLCustomEngineUI {
public:
  TCvSinclairQL8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  std::set<TCvPixelAspect> GetPixelAspects() const override;
  TModeSet GetPaletteModes() const override;
};

// The GD2 modes: any size without a native one, gray or colour.
class TCvSinclairQL16EngineUI : public TCvDestEngineUIEx {
public:
  TCvSinclairQL16EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformSinclairQL

// Files the panels under the Sinclair QL writers.
void RegisterSinclairQLDestEngineUIs();
