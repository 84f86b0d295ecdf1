// The option panels of the Elektronika MS 0515 writers on a destination
// component with a loaded picture: the groups of each mode, the controls
// the mode list enables, and controls that change the files.
#include "PanelTestSupport.h"

#include "platforms/eastern/CvSavePlatformElectronikaMS0515.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace electronika_ms0515_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformElectronikaMS0515;

using MS0515Panels = PanelFixture;

TEST_F(MS0515Panels, ColourModeEnablesUsageAndBlockLimits) {
  Open<TCvMS0515Engine>(RainbowPicture(32, 16));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(p.ModeCombo, nullptr);
  EXPECT_EQ(Items(p.ModeCombo), (std::vector<std::string>{"Black/white", "Gray", CColor}));
  ASSERT_NE(p.ColorUsageCombo, nullptr);
  EXPECT_EQ(p.ColorUsageCombo->count(), 4);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  ASSERT_NE(p.LimitInsideBlockCheckBox, nullptr);
  struct TCase {
    const char* Mode;
    bool Usage, Limits;
  };
  const TCase cases[] = {{"Gray", false, true}, {"Black/white", false, false}, {CColor.c_str(), true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    PickText(p.ModeCombo, c.Mode);
    EXPECT_EQ(p.ColorUsageCombo->isEnabled(), c.Usage);
    EXPECT_EQ(p.ColorUsageLabel->isEnabled(), c.Usage);
    EXPECT_EQ(p.LimitInsideBlockCheckBox->isEnabled(), c.Limits);
    EXPECT_EQ(p.LimitAtBoundaryCheckBox->isEnabled(), c.Limits);
  }
  Arrange();
  ExpectTopDown({{"position", p.PositionCombo}, {"mode", p.ModeCombo}, {"usage", p.ColorUsageCombo},
                 {"dithering", p.MethodCombo}});

  Open<TCvMS0515HiResolutionEngine>(RainbowPicture(32, 16));
  EXPECT_EQ(Panel->ModeCombo, nullptr);
  EXPECT_EQ(Panel->ColorUsageCombo, nullptr);
  EXPECT_EQ(Panel->CellMethodCombo, nullptr);
  EXPECT_EQ(File().size(), 16000u);
}

TEST_F(MS0515Panels, ModeUsageAndCellMethodChangeTheFiles) {
  Open<TCvMS0515Engine>(RainbowPicture(32, 16));
  ExpectEachChangesTheFiles({
      {"usage", [](TCvDestEngineUIEx& P) { Pick(P.ColorUsageCombo, 3); },
       [&] { EXPECT_NE(File()[1] & 0x40, 0); }},
      {"cell method", [](TCvDestEngineUIEx& P) { Pick(P.CellMethodCombo, 1); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); },
       [&] { EXPECT_EQ(File()[1], 0x47); }},
  });
}

}  // namespace

}  // namespace electronika_ms0515_panels_test
