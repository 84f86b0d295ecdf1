// The option panels of the ElementZX HRXC screens (plain and two-layer) on
// a destination component with a loaded picture: their rows, and mode and
// cell-method changes that change the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "platforms/zx/CvSavePlatformElementZXHRXC.h"
#include "platforms/zx/CvSavePlatformElementZXHRXCLayer.h"
#include "platforms/zx/CvSavePlatformElementZXHRXCLayerUI.h"
#include "platforms/zx/CvSavePlatformElementZXHRXCUI.h"

using namespace panel_test;

namespace {

class ElementZXHRXCPanel : public PanelFixture {};

}  // namespace

// The 512x192 picture gives a plain HRXC panel with no width entry and no fill-as-border box. It
// has a gray/colour mode list that starts on colour, a strip of 2 rows, and a cell method list.
TEST_F(ElementZXHRXCPanel, ControlsAndChanges) {
  Open<CvSavePlatformElementZX::TCvElementZXHRXCEngine>(RainbowPicture(512, 192));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(dynamic_cast<TCvElementZXHRXCEngineUI*>(&p), nullptr);
  EXPECT_EQ(p.WidthEdit, nullptr);
  EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Gray", CColor}));
  EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
  ASSERT_NE(p.PaletteStrip, nullptr);
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 2);
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  EXPECT_EQ(File(0).size(), 15456u);
  // The cell method pick takes index 1 when 0 is current and 0 otherwise, so it always moves to
  // another entry and can change the file.
  ExpectEachChangesTheFiles({
      {"cell method",
       [](TCvDestEngineUIEx& AP) { Pick(AP.CellMethodCombo, AP.CellMethodCombo->currentIndex() == 0 ? 1 : 0); }},
      {"gray", [](TCvDestEngineUIEx& AP) { Pick(AP.ModeCombo, 0); }},
  });
}

// The two-layer panel has the same controls but doubles the colour strip to 4 rows of 16.
TEST_F(ElementZXHRXCPanel, LayerPanelShowsAllWorkingColours) {
  Open<CvSavePlatformElementZX::TCvElementZXHRXCLayerEngine>(RainbowPicture(512, 192));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(dynamic_cast<TCvElementZXHRXCLayerEngineUI*>(&p), nullptr);
  EXPECT_EQ(p.WidthEdit, nullptr);
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Gray", CColor}));
  ASSERT_NE(p.PaletteStrip, nullptr);
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 4);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  const TBytes file = File(0);
  ASSERT_EQ(file.size(), 30913u);
  EXPECT_EQ(file.back(), 31);
  // Both changes are tried as in the plain panel's test above, with the cell method again moved
  // away from its current entry.
  ExpectEachChangesTheFiles({
      {"cell method",
       [](TCvDestEngineUIEx& AP) { Pick(AP.CellMethodCombo, AP.CellMethodCombo->currentIndex() == 0 ? 1 : 0); }},
      {"gray", [](TCvDestEngineUIEx& AP) { Pick(AP.ModeCombo, 0); }},
  });
}
