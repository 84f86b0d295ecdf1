// The option panels of the ElementZX ULA+ and Timex modes on a destination
// component with a loaded picture: their rows, the colour usage bound to
// the colour mode, and control changes that change the files written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "platforms/zx/CvPlatformZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformElementZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformElementZXUlaPlusUI.h"
#include "platforms/zx/CvSavePlatformTimexUI.h"

using namespace panel_test;
using namespace CvSavePlatformElementZX;

namespace {

class ElementZXUlaPlusPanels : public PanelFixture {};

}  // namespace

TEST_F(ElementZXUlaPlusPanels, UlaPlusModes) {
  struct TCase {
    bool Timex;
    size_t Size;
  };
  // The standard ULA+ file is 6976 bytes and the Timex hi-colour ULA+ file is 12352 bytes. Both
  // writers use the same panel class, which is checked a few lines below.
  for (const TCase& c : {TCase{false, 6976}, TCase{true, 12352}}) {
    SCOPED_TRACE(c.Size);
    if (c.Timex)
      Open<TCvElementZXTimexHiColorUlaPlusEngine>(RainbowPicture(256, 192));
    else
      Open<TCvElementZXSCRUlaPlusEngine>(RainbowPicture(256, 192));
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(dynamic_cast<TCvElementZXSCRUlaPlusEngineUI*>(&p), nullptr);
    EXPECT_EQ(p.WidthEdit, nullptr);
    EXPECT_EQ(p.AspectCombo, nullptr);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    EXPECT_EQ(p.CustomPaletteCombo, nullptr);
    // The mode list starts on "Color (17 colors)", and its "Custom" entry comes with an edit
    // button.
    EXPECT_EQ(Items(p.ModeCombo),
              std::vector<std::string>({"Gray", "Color (17 colors)", "Color (64 colors, slow)", "Custom"}));
    EXPECT_EQ(p.ModeCombo->currentText(), QStringLiteral("Color (17 colors)"));
    ASSERT_NE(p.EditPaletteButton, nullptr);
    EXPECT_EQ(p.PaletteStrip->Columns(), 16);
    EXPECT_EQ(p.PaletteStrip->Rows(), 4);
    // The fixed strip shows 17 colours in one row, next to the strip of 4 rows of 16.
    ASSERT_NE(p.FixedPaletteStrip, nullptr);
    EXPECT_EQ(p.FixedPaletteStrip->Columns(), 17);
    EXPECT_EQ(p.FixedPaletteStrip->Rows(), 1);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    ASSERT_NE(p.CellMethodCombo, nullptr);
    EXPECT_EQ(File(0).size(), c.Size);
    // Each entry is one control change that is expected to alter the file, and the cell method is
    // moved away from its current entry.
    ExpectEachChangesTheFiles({
        {"gray", [](TCvDestEngineUIEx& AP) { Pick(AP.ModeCombo, 0); }},
        {"64 colours", [](TCvDestEngineUIEx& AP) { Pick(AP.ModeCombo, 2); }},
        {"cell method", [](TCvDestEngineUIEx& AP) {
           Pick(AP.CellMethodCombo, AP.CellMethodCombo->currentIndex() == 0 ? 1 : 0);
         }},
    });
  }

  // The editor opens on the 256 colours of the options' type.
  int32_t offered = 0;
  TCvStdRGBColor second{};
  // The hook records how many colours the editor would open on and the colour at index 2.
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t) {
    offered = APalette.Count();
    second = APalette.GetStdRGB(2);
  };
  // After the loop, the panel is the Timex ULA+ one. Index 3, "Custom", is picked before the edit
  // button is clicked.
  Pick(Panel->ModeCombo, 3);
  Panel->EditPaletteButton->click();
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
  EXPECT_EQ(offered, 256);
  // The editor's colour at index 2 must equal ULA+ colour 2 of palette type ptV11.
  EXPECT_EQ(second, CvPlatformZxSpectrumUlaPlus::GetULAplusColor(2, TCvPaletteType::ptV11));
}

// Unlike the ULA+ panels, the Timex hi-colour panel has a usage list and both limit boxes next to
// the cell method.
TEST_F(ElementZXUlaPlusPanels, TimexHiColor) {
  Open<TCvElementZXTimexHiColorEngine>(RainbowPicture(256, 192));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(dynamic_cast<TCvElementZXTimerHiColorEngineUI*>(&p), nullptr);
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Gray", CColor}));
  EXPECT_EQ(p.ColorUsageCombo->count(), 4);
  ASSERT_NE(p.LimitInsideBlockCheckBox, nullptr);
  ASSERT_NE(p.LimitAtBoundaryCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  EXPECT_EQ(File(0).size(), 12288u);
  EXPECT_TRUE(p.ColorUsageCombo->isEnabled());
  ExpectEachChangesTheFiles({
      {"bright only", [](TCvDestEngineUIEx& AP) { Pick(AP.ColorUsageCombo, 3); }},
      {"cell method",
       [](TCvDestEngineUIEx& AP) { Pick(AP.CellMethodCombo, AP.CellMethodCombo->currentIndex() == 0 ? 1 : 0); }},
      {"gray", [](TCvDestEngineUIEx& AP) { Pick(AP.ModeCombo, 0); }},
  });
  // The walk ends on "gray", which the panel keeps, so the usage list and its label are disabled.
  // Picking colour (index 1) enables the list again.
  EXPECT_FALSE(p.ColorUsageCombo->isEnabled());
  EXPECT_FALSE(p.ColorUsageLabel->isEnabled());
  Pick(p.ModeCombo, 1);
  EXPECT_TRUE(p.ColorUsageCombo->isEnabled());
}

TEST_F(ElementZXUlaPlusPanels, TimexHiRes) {
  Open<TCvElementZXTimexHiResEngine>(RainbowPicture(512, 192));
  TCvDestEngineUIEx& p = *Panel;
  // The hi-res mode gets a mono panel with only a dithering method, and its file is 12289 bytes.
  ASSERT_NE(dynamic_cast<TCvTimexMonoEngineUI*>(&p), nullptr);
  EXPECT_EQ(p.ModeCombo, nullptr);
  EXPECT_EQ(p.CellMethodCombo, nullptr);
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  ASSERT_NE(p.MethodCombo, nullptr);
  EXPECT_EQ(File(0).size(), 12289u);
  ExpectEachChangesTheFiles({
      {"dithering", [](TCvDestEngineUIEx& AP) { Pick(AP.MethodCombo, AP.MethodCombo->currentIndex() == 0 ? 1 : 0); }},
  });
}
