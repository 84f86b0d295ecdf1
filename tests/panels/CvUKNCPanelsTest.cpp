// The option panel of the UKNC writer on a destination component with a
// loaded picture: its groups, the sixteen-colour kind that writes no file
// and opens the colour editor, and controls that reach the file.
#include "PanelTestSupport.h"

#include "platforms/eastern/CvSavePlatformUKNC.h"
#include "platforms/eastern/CvSavePlatformUKNCUI.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace uknc_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformUKNC;

class UKNCPanels : public PanelFixture {};

TEST_F(UKNCPanels, GroupsKindsAndTheColourEditor) {
  Open<TCvUKNC640Engine>(RainbowPicture(64, 32));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(p.WidthEdit, nullptr);
  EXPECT_EQ(Sorted(Items(p.AspectCombo)), Sorted({"3:5", "2:3", "1:1"}));
  EXPECT_EQ(Items(p.CustomPaletteCombo), std::vector<std::string>({"8 colors", "16 colors"}));
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor, "Custom"}));
  EXPECT_EQ(p.UsageCombo, nullptr);
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 1);
  Arrange();
  ExpectTopDown({{"width", p.WidthEdit},
                 {"position", p.PositionCombo},
                 {"kind", p.CustomPaletteCombo},
                 {"mode", p.ModeCombo},
                 {"fixed", p.FixedPaletteCombo},
                 {"dithering", p.DitheringSeparator}});
  EXPECT_EQ(File(0).at(0), 10);

  int32_t count = 0, columns = 0, calls = 0;
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t AColumns) {
    count = APalette.Count();
    columns = AColumns;
    ++calls;
  };
  PickText(p.ModeCombo, "Custom");
  p.EditPaletteClick();
  EXPECT_EQ(calls, 0);
  PickText(p.CustomPaletteCombo, "16 colors");
  ASSERT_TRUE(p.EditPaletteButton->isEnabled());
  p.EditPaletteButton->click();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(count, 16);
  EXPECT_EQ(columns, 8);
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
  Convert();
  EXPECT_EQ(Dest.Streams(), nullptr);
}

TEST_F(UKNCPanels, ControlsChangeTheFile) {
  Open<TCvUKNC640Engine>(RainbowPicture(64, 32));
  ExpectEachChangesTheFiles({
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); }},
      {"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }},
  });
}

}  // namespace

}  // namespace uknc_panels_test
