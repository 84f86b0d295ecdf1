#pragma once
// The option panel of the UKNC writer and its registration.
#include <set>

#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformUKNC {

// Size, position, palette kind and mode, fixed colours and dithering.
class TCvUKNC640EngineUI : public TCvDestEngineUIEx {
public:
  TCvUKNC640EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // Only the sixteen colours leave something to choose.
  bool CanEditPalette() const override;
  // The sixteen colours, 8 a row.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
  virtual std::set<TCvPixelAspect> GetPixelAspects() const;
};

}  // namespace CvSavePlatformUKNC

// Files the panel under the UKNC writer.
void RegisterUKNCDestEngineUIs();
