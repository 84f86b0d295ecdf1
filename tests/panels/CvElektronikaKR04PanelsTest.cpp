// The option panels of the Elektronika KR-04 writers on a destination
// component with a loaded picture: the groups of each mode in their order
// (the flicker limit only in the two-frame modes), the "Custom" editor on
// the 64 EGA colours, and controls that reach the file.
#include "PanelTestSupport.h"

#include "platforms/eastern/CvSavePlatformElektronikaKR04.h"
#include "platforms/eastern/CvSavePlatformElektronikaKR04UI.h"

namespace elektronika_kr04_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformElektronikaKR04;

class ElektronikaKR04Panels : public PanelFixture {};

TEST_F(ElektronikaKR04Panels, GroupsOfEachModeInOrder) {
  // Each row describes one writer: the aspects its list must hold, its mode list, the rows of its
  // colour strip (0 for none), and whether it has the fixed-palette and flicker-limit controls.
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Aspects;
    std::vector<std::string> Modes;  // empty: no palette group
    int32_t PaletteRows;
    bool Fixed;
    bool FlickerLimit;
  };
  // The two-frame EGA mode has no "Black/white". The one-frame EGA list is the same list with
  // "Black/white" put first.
  const std::vector<std::string> egaGigaModes{"Gray", CColor + " (bright)", CColor + " (bright, bruteforce)", CColor,
                                              "Custom"};
  std::vector<std::string> egaModes = egaGigaModes;
  egaModes.insert(egaModes.begin(), "Black/white");
  const std::vector<TCase> cases{
      {CvEngineClass<TCvElektronikaKR04EGAEngine>(), {"1:1", "1.475:1"}, egaModes, 1, true, false},
      {CvEngineClass<TCvElektronikaKR04EGAGigaEngine>(), {"1:1", "1.475:1"}, egaGigaModes, 4, true, true},
      {CvEngineClass<TCvElektronikaKR04BRGBEngine>(), {"1:1", "1.475:1"}, {"Black/white", CColor}, 0, false, false},
      {CvEngineClass<TCvElektronikaKR04BRGBGigaEngine>(), {"1:1", "1.475:1"}, {"Gray", CColor}, 4, false, true},
      {CvEngineClass<TCvElektronikaKR04BWEngine>(), {"0.7375:1", "1:1"}, {}, 0, false, false},
      // Black-and-white frames have no flicker to limit.
      {CvEngineClass<TCvElektronikaKR04BWGigaEngine>(), {"0.7375:1", "1:1"}, {}, 0, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    OpenInPlainColour(c.Class);
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(p.WidthEdit, nullptr);
    ASSERT_NE(p.NativeDimensionButton, nullptr);
    // Both lists are sorted, so only the set of aspects is checked and the combo's order does not
    // matter.
    EXPECT_EQ(Sorted(Items(p.AspectCombo)), Sorted(c.Aspects));
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    EXPECT_EQ(p.CellMethodCombo, nullptr);
    EXPECT_EQ(p.MaxFlickeringTrackBar != nullptr, c.FlickerLimit);
    EXPECT_EQ(p.FixedPaletteCombo != nullptr, c.Fixed);
    Arrange();
    // Every mode keeps the size entry above the position, and the position above the dithering
    // group.
    ExpectTopDown({{"dimension", p.WidthEdit}, {"position", p.PositionCombo}, {"dithering", p.DitheringSeparator}});
    // An empty mode list means there is no palette group, so neither the separator nor the mode
    // combo exists.
    if (c.Modes.empty()) {
      EXPECT_EQ(p.PaletteSeparator, nullptr);
      EXPECT_EQ(p.ModeCombo, nullptr);
    } else {
      EXPECT_EQ(Items(p.ModeCombo), c.Modes);
      ExpectTopDown({{"position", p.PositionCombo}, {"palette", p.PaletteSeparator}, {"mode", p.ModeCombo},
                     {"dithering", p.DitheringSeparator}});
    }
    // The EGA strips have 4 colours a row, with 1 row for the one-frame mode and 4 for the
    // two-frame mode. The two-frame BRGB mode also has 4 rows, while the one-frame BRGB mode has a
    // mode list but no strip.
    if (c.PaletteRows > 0) {
      ASSERT_NE(p.PaletteStrip, nullptr);
      EXPECT_EQ(p.PaletteStrip->Columns(), 4);
      EXPECT_EQ(p.PaletteStrip->Rows(), c.PaletteRows);
      ExpectTopDown({{"mode", p.ModeCombo}, {"colours", p.PaletteStrip}});
    } else {
      EXPECT_EQ(p.PaletteStrip, nullptr);
    }
    // Only the EGA modes have the fixed palette, a single row of 16 placed after the colour strip.
    // Both EGA rows have PaletteRows above 0, so the strip it is ordered against exists.
    if (c.Fixed) {
      EXPECT_EQ(p.FixedPaletteStrip->Columns(), 16);
      EXPECT_EQ(p.FixedPaletteStrip->Rows(), 1);
      ExpectTopDown({{"colours", p.PaletteStrip}, {"fixed", p.FixedPaletteCombo}, {"dithering", p.DitheringSeparator}});
    }
    // In the two-frame colour modes the flicker trackbar sits between the position and the
    // dithering group.
    if (c.FlickerLimit)
      ExpectTopDown({{"position", p.PositionCombo}, {"max flickering", p.MaxFlickeringTrackBar},
                     {"dithering", p.DitheringSeparator}});
  }
}

TEST_F(ElektronikaKR04Panels, CustomPicksFromTheEGAColoursEightARow) {
  int32_t count = 0, columns = 0, calls = 0;
  // Count and columns are overwritten on each pass, so each pass checks only its own editor call.
  // Calls must reach 2 at the end, which shows that the second click reached the hook at all.
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t AColumns) {
    count = APalette.Count();
    columns = AColumns;
    ++calls;
  };
  for (const TCvDestEngineClass* c :
       {CvEngineClass<TCvElektronikaKR04EGAEngine>(), CvEngineClass<TCvElektronikaKR04EGAGigaEngine>()}) {
    SCOPED_TRACE(c->GetModeName());
    OpenInPlainColour(c);
    PickText(Panel->ModeCombo, "Custom");
    ASSERT_TRUE(Panel->EditPaletteButton->isEnabled());
    Panel->EditPaletteButton->click();
    EXPECT_EQ(count, 64);
    EXPECT_EQ(columns, 8);
  }
  EXPECT_EQ(calls, 2);
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
}

TEST_F(ElektronikaKR04Panels, ControlsChangeTheFile) {
  OpenInPlainColour(CvEngineClass<TCvElektronikaKR04EGAEngine>());
  // The file starts with the four characters "KR04".
  const TBytes file = File();
  ASSERT_EQ(std::string(file.begin(), file.begin() + 4), "KR04");
  // After a 12-byte header, the file holds (byte 8 + 3) / 4 bytes for each unit counted by byte
  // 10. For example, a value of 30 at byte 8 gives (30 + 3) / 4 = 8.
  ASSERT_EQ(file.size(), 12u + (file[8] + 3) / 4 * file[10]);
  ExpectEachChangesTheFiles({
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
      {"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }},
  });
  // The plain EGA writer has no flicker trackbar, so that control is tried on the two-frame BRGB
  // writer.
  OpenInPlainColour(CvEngineClass<TCvElektronikaKR04BRGBGigaEngine>());
  ExpectEachChangesTheFiles({
      {"max flickering", [](TCvDestEngineUIEx& P) { P.MaxFlickeringTrackBar->setValue(10); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
  });
}

}  // namespace

}  // namespace elektronika_kr04_panels_test
