#pragma once
// A stand-in writer of 256 x 192 with pixels 12:7 wide, and a test panel for
// it that calls every group builder of the panel framework.
#include <QString>

#include <memory>

#include "app/controls/CvDestEngineUI.h"
#include "app/dests/CvDestEngines.h"

namespace test_panel {

// A mode of 256 x 192 with pixels 12:7 wide.
class TStandInOptions : public TCvDestEngineOptions {
public:
  TStandInOptions() { FPixelAspect = TCvPixelAspect::pa12x7; }
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
  uint64_t GetMaxSize() const override { return CvMakePair(512, 384); }
};

class TStandInEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Test"; }
  std::string GetModeName() const override { return "Panel"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>*, const TBitmap32& ABitmap32, const TCvPalette256*,
                                     const TCvPalette256*, TCvDestEngineOptions*, TCvDestProgress*,
                                     std::unique_ptr<TCvStreamList>&) const override {
    return TCvBitmap24::CreateFromBitmap32(ABitmap32);
  }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override {
    return TCvDestEngineOptions::Create<TStandInOptions>();
  }
};

// Calls every builder there is; counts the change flows.
class TTestPanel : public TCvDestEngineUIEx {
public:
  TTestPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) : TCvDestEngineUIEx(AOwner, AOptions) {
    CreateDimensionControls(true);
    CreatePositionControls({}, true);
    CreateColorUsageControls(false);
    CreateMaxFlickeringControls();
    CreateStyleControls();
    CreateSafeModeControls();
    CreatePchgControls(true, false, true, false, false);
    CreateDitheringControls(true, true);
    CreateFileFormatSeparator();
    CreateFileFormatCheckBox(QStringLiteral("Write AMSDOS header"));
    CreateCommentSeparator();
    CreateCommentControls(true);
    // Builders may run a change of their own: it must not count.
    Changed();
  }
  void ReadControls() override {
    ++Flows;
    TCvDestEngineUIEx::ReadControls();
  }
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override {
    TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
    ArrangeDimensionControls(AUI, ATop);
    ArrangePositionControls(AUI, ATop);
    ArrangeColorUsageControls(AUI, ATop);
    ArrangeMaxFlickeringControls(AUI, ATop);
    ArrangeStyleControls(AUI, ATop);
    ArrangeSafeModeControls(AUI, ATop);
    ArrangePchgControls(AUI, ATop);
    ArrangeDitheringControls(AUI, ATop);
    ArrangeFileFormatControls(AUI, ATop);
    ArrangeCommentControls(AUI, ATop);
  }
  int Flows = 0;
};

inline TCvDestEngineUI* MakeTestPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TTestPanel>(AOwner, AOptions);
}

}  // namespace test_panel
