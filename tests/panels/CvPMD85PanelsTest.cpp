// The option panels of the PMD 85 writers on a destination component with
// a loaded picture: the groups of each mode, the custom colour rows that
// only "Custom" enables, a colour picked in the (scripted) colour dialog,
// and controls that change the files.
#include "PanelTestSupport.h"

#include "platforms/eastern/CvSavePlatformPMD85.h"
#include "platforms/eastern/CvSavePlatformPMD85UI.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace pmd85_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformPMD85;

using PMD85Panels = PanelFixture;

TEST_F(PMD85Panels, CustomRowsFollowThePaletteAndTheDialogChangesTheFile) {
  Open<TCvPMD85Engine>(RainbowPicture(32, 16));
  auto* p = dynamic_cast<TCvPMD85EngineUI*>(Panel.get());
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->CustomPaletteCombo, nullptr);
  EXPECT_EQ(p->CustomPaletteCombo->count(), 7);
  EXPECT_EQ(Items(p->ModeCombo), (std::vector<std::string>{"Black/white", CColor}));
  EXPECT_EQ(p->CustomColorLabels[2]->Caption().toStdString(), "Attribute 10:");
  EXPECT_EQ(p->CustomColorButtons[0]->text().toStdString(), "Select...");
  const auto rowsEnabled = [&](bool AEnabled) {
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(p->CustomColorLabels[i]->isEnabled(), AEnabled) << i;
      EXPECT_EQ(p->CustomColorBoxes[i]->isEnabled(), AEnabled) << i;
      EXPECT_EQ(p->CustomColorButtons[i]->isEnabled(), AEnabled) << i;
    }
  };
  rowsEnabled(false);
  Arrange();
  ExpectTopDown({{"position", p->PositionCombo}, {"palette", p->CustomPaletteCombo}, {"mode", p->ModeCombo},
                 {"row 1", p->CustomColorButtons[0]}, {"row 4", p->CustomColorButtons[3]},
                 {"dithering", p->MethodCombo}});
  EXPECT_EQ(p->CustomColorBoxes[1]->width(), 2 * p->CustomColorButtons[1]->height());

  ExpectEachChangesTheFiles({
      {"palette", [](TCvDestEngineUIEx& P) { Pick(P.CustomPaletteCombo, 6); },
       [&] {
         rowsEnabled(true);
         EXPECT_EQ(Dest.Streams()->GetStream(0)->Extension(), "85G");
       }},
      {"colour", [&](TCvDestEngineUIEx&) {
         TColorAnswer answer(QColor(0x12, 0x34, 0xF6));
         p->CustomColorButtons[1]->click();
       },
       [&] {
         EXPECT_EQ(Dest.Options()->CustomColors()[1], (TCvStdRGBColor{0x12, 0x34, 0xF6}));
         EXPECT_EQ(p->CustomColorBoxes[1]->GetStdRGB(), (TCvStdRGBColor{0x12, 0x34, 0xF6}));
       }},
      {"cell method", [](TCvDestEngineUIEx& P) { Pick(P.CellMethodCombo, 1); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); }},
  });
  Pick(p->CustomPaletteCombo, 5);
  rowsEnabled(false);
}

TEST_F(PMD85Panels, ColorAceHasPositionAndDitheringOnly) {
  Open<TCvPMD85CAEngine>(RainbowPicture(32, 16));
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_EQ(p.ModeCombo, nullptr);
  EXPECT_EQ(p.CustomPaletteCombo, nullptr);
  ASSERT_NE(p.LimitInsideBlockCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  EXPECT_EQ(File().size(), 16384u);
  ExpectEachChangesTheFiles({
      {"cell method", [](TCvDestEngineUIEx& P) { Pick(P.CellMethodCombo, 1); }},
  });
}

}  // namespace

}  // namespace pmd85_panels_test
