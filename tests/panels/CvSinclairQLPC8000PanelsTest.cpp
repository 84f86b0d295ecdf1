// The option panels of the Sinclair QL and PC8000 writers: the groups of each
// mode, the native-size button, the block limits tied to the mode list, and
// controls that reach the files.
#include "PanelTestSupport.h"

#include "platforms/other/CvSavePlatformPC8000.h"
#include "platforms/other/CvSavePlatformPC8000UI.h"
#include "platforms/other/CvSavePlatformSinclairQL.h"
#include "platforms/other/CvSavePlatformSinclairQLUI.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace sinclair_ql_pc8000_panels_test {

namespace {

using namespace panel_test;

// Two empty fixtures give the two writers separate suite names.
class SinclairQLPanels : public PanelFixture {};
class PC8000Panels : public PanelFixture {};

TEST_F(SinclairQLPanels, GroupsOfEachMode) {
  using namespace CvSavePlatformSinclairQL;
  // One row per QL mode: its mode list, its aspect list (compared sorted), and whether a
  // native-size button appears.
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Modes;
    std::vector<std::string> Aspects;  // empty: not checked
    bool Native;
  };
  // The 16, 32 and 33 engines share this two-entry list, and none of them has a native-size
  // button.
  const std::vector<std::string> gd2{"Gray", CColor};
  const TCase cases[] = {
      {CvEngineClass<TCvSinclairQL4Engine>(), {"Black/white", "Gray (green)", "Gray (red)", CColor}, {"1:1", "2:3"}, true},
      {CvEngineClass<TCvSinclairQL8Engine>(), {"Black/white", CColor}, {"1:1", "2:1", "4:3"}, true},
      {CvEngineClass<TCvSinclairQL16Engine>(), gd2, {}, false},
      {CvEngineClass<TCvSinclairQL32Engine>(), gd2, {}, false},
      {CvEngineClass<TCvSinclairQL33Engine>(), gd2, {}, false},
  };
  // Each engine is opened afresh on the same 32 x 16 picture, so no option carries over from the
  // case before.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    Open(c.Class, RainbowPicture(32, 16));
    TCvDestEngineUIEx& p = *Panel;
    Arrange();
    ASSERT_NE(p.WidthEdit, nullptr);
    // Only TCvSinclairQL4Engine and TCvSinclairQL8Engine show the native-size button.
    EXPECT_EQ(p.NativeDimensionButton != nullptr, c.Native);
    EXPECT_EQ(Items(p.ModeCombo), c.Modes);
    // Every QL mode opens on CColor, whatever its list holds.
    EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
    if (!c.Aspects.empty()) {
      // Only the set of aspects is checked, so both sides are compared sorted.
      EXPECT_EQ(Sorted(Items(p.AspectCombo)), c.Aspects);
    }
    // No QL mode shows a colour strip, block limits or a cell method.
    EXPECT_EQ(p.PaletteStrip, nullptr);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    EXPECT_EQ(p.CellMethodCombo, nullptr);
    // Unlike the PP-01 panel, the size row sits above the position list.
    ExpectTopDown({{"size", p.WidthEdit},
                   {"position", p.PositionCombo},
                   {"palette", p.PaletteSeparator},
                   {"mode", p.ModeCombo},
                   {"dithering", p.DitheringSeparator}});
  }
}

TEST_F(SinclairQLPanels, ChangesChangeTheFiles) {
  using namespace CvSavePlatformSinclairQL;
  Open<TCvSinclairQL4Engine>(RainbowPicture(32, 16));
  // The third element of an entry runs after its change: a width of 100 leaves one stream, and the
  // native-size button pressed after it gives two.
  ExpectEachChangesTheFiles({
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray (red)"); }},
      {"width",
       [](TCvDestEngineUIEx& P) {
         // FireChange passes the typed width on, as leaving the edit would.
         P.WidthEdit->setText(QStringLiteral("100"));
         P.WidthEdit->FireChange();
       },
       [this] { EXPECT_EQ(Dest.Streams()->Count(), 1); }},
      {"native size", [](TCvDestEngineUIEx& P) { P.NativeDimensionButton->click(); },
       [this] { EXPECT_EQ(Dest.Streams()->Count(), 2); }},
  });
  // A second open checks a mode without a native-size button, through its mode list and dithering
  // method.
  Open<TCvSinclairQL33Engine>(RainbowPicture(32, 16));
  ExpectEachChangesTheFiles({
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
      {"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }},
  });
}

TEST_F(PC8000Panels, GroupsBlockLimitsAndChanges) {
  using namespace CvSavePlatformPC8000;
  Open<TCvPC8000Engine>(RainbowPicture(32, 16));
  TCvDestEngineUIEx& p = *Panel;
  Arrange();
  EXPECT_EQ(p.WidthEdit, nullptr);
  // The PC8000 panel has no size row and offers these four aspects.
  EXPECT_EQ(Sorted(Items(p.AspectCombo)), (std::vector<std::string>{"1:1", "3:2", "4:3", "7:5"}));
  EXPECT_EQ(Items(p.CustomPaletteCombo), (std::vector<std::string>{"Linear", "DDp"}));
  // The palette-type list opens on "Linear".
  EXPECT_EQ(p.CustomPaletteCombo->currentText().toStdString(), "Linear");
  EXPECT_EQ(Items(p.ModeCombo), (std::vector<std::string>{"Black/white", "Gray", CColor}));
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  // Asserted rather than expected, because a later change picks from this list.
  ASSERT_NE(p.CellMethodCombo, nullptr);
  // The palette-type list sits between the palette separator and the mode list.
  ExpectTopDown({{"position", p.PositionCombo},
                 {"palette", p.PaletteSeparator},
                 {"palette type", p.CustomPaletteCombo},
                 {"mode", p.ModeCombo},
                 {"colours", p.PaletteStrip},
                 {"dithering", p.DitheringSeparator}});
  // Both block-limit boxes must share one enabled state.
  const auto limitsEnabled = [&p](bool AEnabled) {
    EXPECT_EQ(p.LimitInsideBlockCheckBox->isEnabled(), AEnabled);
    EXPECT_EQ(p.LimitAtBoundaryCheckBox->isEnabled(), AEnabled);
  };
  // On the mode the panel opens with, the limits are enabled.
  limitsEnabled(true);
  // Changes run in order, so "gray" starts from Black/white and shows the limits coming back on.
  ExpectEachChangesTheFiles({
      {"palette type", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "DDp"); }},
      {"cell method", [](TCvDestEngineUIEx& P) { Pick(P.CellMethodCombo, 1); }},
      {"black/white", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); },
       [&] { limitsEnabled(false); }},
      {"gray", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }, [&] { limitsEnabled(true); }},
  });
}

}  // namespace

}  // namespace sinclair_ql_pc8000_panels_test
