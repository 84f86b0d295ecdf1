// The option panels of the TI-99/4A writers: the groups of each mode, the
// block limits tied to the mode list, and controls that reach the files.
#include "PanelTestSupport.h"

#include "platforms/other/CvSavePlatformTI99.h"
#include "platforms/other/CvSavePlatformTI99UI.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace ti99_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformTI99;

class TI99Panels : public PanelFixture {};

const std::vector<std::string> TiPalettes{"MSX", "Coleco ADAM", "Convert9918"};

TEST_F(TI99Panels, GroupsOfEachMode) {
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Modes;
    bool Cells, Gray, Flicker;
    int32_t Rows;
  };
  const std::vector<std::string> three{"Black/white", "Gray", CColor};
  const TCase cases[] = {
      {CvEngineClass<TCvTi9918AEngine>(), three, true, true, false, 1},
      {CvEngineClass<TCvTi9918A64Engine>(), three, false, true, false, 1},
      {CvEngineClass<TCvTi9918A6448Engine>(), three, false, true, false, 1},
      {CvEngineClass<TCvTi9918A6448GigaEngine>(), {"Gray", CColor}, false, false, true, 15},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    Open(c.Class, RainbowPicture(32, 16));
    TCvDestEngineUIEx& p = *Panel;
    Arrange();
    EXPECT_EQ(p.WidthEdit, nullptr);
    EXPECT_EQ(Items(p.CustomPaletteCombo), TiPalettes);
    EXPECT_EQ(p.CustomPaletteCombo->currentText().toStdString(), "Convert9918");
    EXPECT_EQ(Items(p.ModeCombo), c.Modes);
    EXPECT_EQ(p.PaletteStrip->Columns(), 15);
    EXPECT_EQ(p.PaletteStrip->Rows(), c.Rows);
    EXPECT_EQ(p.GrayPaletteCheckBox != nullptr, c.Gray);
    EXPECT_EQ(p.CellMethodCombo != nullptr, c.Cells);
    EXPECT_EQ(p.LimitInsideBlockCheckBox != nullptr, c.Cells);
    EXPECT_EQ(p.MaxFlickeringTrackBar != nullptr, c.Flicker);
    ExpectTopDown({{"position", p.PositionCombo},
                   {"palette", p.PaletteSeparator},
                   {"palette type", p.CustomPaletteCombo},
                   {"mode", p.ModeCombo},
                   {"colours", p.PaletteStrip},
                   {"dithering", p.DitheringSeparator}});
    if (c.Flicker) ExpectTopDown({{"colours", p.PaletteStrip}, {"flicker", p.MaxFlickeringTrackBar},
                                  {"dithering", p.DitheringSeparator}});
  }
}

TEST_F(TI99Panels, BlockLimitsOnlyOutsideBlackWhite) {
  Open<TCvTi9918AEngine>(RainbowPicture(32, 16));
  TCvDestEngineUIEx& p = *Panel;
  for (const char* mode : {"Black/white", "Gray", CColor.c_str()}) {
    PickText(p.ModeCombo, mode);
    const bool enabled = std::string(mode) != "Black/white";
    EXPECT_EQ(p.LimitInsideBlockCheckBox->isEnabled(), enabled) << mode;
    EXPECT_EQ(p.LimitAtBoundaryCheckBox->isEnabled(), enabled) << mode;
  }
}

TEST_F(TI99Panels, PaletteModeGrayAndCellMethodChangeTheFiles) {
  Open<TCvTi9918AEngine>(RainbowPicture(32, 16));
  ExpectEachChangesTheFiles({
      {"palette type", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "MSX"); }},
      {"gray option", [](TCvDestEngineUIEx& P) { P.GrayPaletteCheckBox->click(); }},
      {"cell method", [](TCvDestEngineUIEx& P) { Pick(P.CellMethodCombo, 1); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); }},
  });
  // Black/white writes the pattern file alone.
  EXPECT_EQ(Dest.Streams()->GetStream(0)->SubStreams(), nullptr);
}

TEST_F(TI99Panels, DualFlickeringAndPaletteTypeChangeTheFiles) {
  Open<TCvTi9918A6448GigaEngine>(RainbowPicture(32, 16));
  ExpectEachChangesTheFiles({
      {"max flickering", [](TCvDestEngineUIEx& P) { P.MaxFlickeringTrackBar->setValue(0); }},
      {"palette type", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "Coleco ADAM"); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
  });
}

}  // namespace

}  // namespace ti99_panels_test
