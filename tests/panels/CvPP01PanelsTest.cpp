// The option panel of the PP-01 writer on a destination component with a
// loaded picture: its groups in order, and controls that reach the file.
#include "PanelTestSupport.h"

#include "platforms/eastern/CvSavePlatformPP01.h"

namespace CvPP01PanelsTest {

namespace {

using namespace panel_test;

// An empty fixture that only gives these tests their own suite name over PanelFixture.
class PP01Panels : public PanelFixture {};

TEST_F(PP01Panels, GroupsInOrder) {
  Open<CvSavePlatformPP01::TCvPP01Engine>(RainbowPicture(32, 16));
  TCvDestEngineUIEx& p = *Panel;
  // The PP-01 panel has no size row, no border fill, and no custom or fixed palette list; its
  // palette group is only the mode list and the gray option.
  EXPECT_EQ(p.WidthEdit, nullptr);
  EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
  EXPECT_EQ(p.CustomPaletteCombo, nullptr);
  EXPECT_EQ(p.FixedPaletteCombo, nullptr);
  ASSERT_NE(p.ModeCombo, nullptr);
  EXPECT_EQ(Items(p.ModeCombo), (std::vector<std::string>{"Black/white", CColor}));
  ASSERT_NE(p.GrayPaletteCheckBox, nullptr);
  EXPECT_EQ(p.GrayPaletteCheckBox->text().toStdString(), "Use as &gray palette");
  // Arrange lays the panel out before ExpectTopDown compares control positions.
  Arrange();
  ExpectTopDown({{"position", p.PositionCombo},
                 {"palette", p.PaletteSeparator},
                 {"mode", p.ModeCombo},
                 {"gray", p.GrayPaletteCheckBox},
                 {"dithering", p.DitheringSeparator},
                 {"method", p.MethodCombo}});
  EXPECT_EQ(File().size(), 24576u);
}

TEST_F(PP01Panels, ControlsChangeTheFile) {
  Open<CvSavePlatformPP01::TCvPP01Engine>(RainbowPicture(32, 16));
  // Each entry pairs a name with a change made on the panel, and the helper expects every change
  // to alter the written file.
  ExpectEachChangesTheFiles({
      {"gray",
       [](TCvDestEngineUIEx& P) {
         // A check state set by code is followed by Changed(), so the panel passes the new option
         // on before the file is compared.
         P.GrayPaletteCheckBox->setChecked(true);
         P.Changed();
       }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); }},
      {"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }},
  });
}

}  // namespace

}  // namespace CvPP01PanelsTest
