// The option panels of the TI-99/4A writers: the groups of each mode, the
// block limits tied to the mode list, the F18A fixed palettes of the border
// usage, the 512 colours of the G6 "Custom" mode, and controls that reach
// the files.
#include "PanelTestSupport.h"

#include <memory>

#include "platforms/other/CvSavePlatformTI99.h"
#include "platforms/other/CvSavePlatformTI99UI.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace ti99_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformTI99;

// An empty fixture that only gives these tests their own suite name.
class TI99Panels : public PanelFixture {};

// The palette-type list of each 9918A engine, in order.
const std::vector<std::string> TiPalettes{"MSX", "Coleco ADAM", "Convert9918"};

TEST_F(TI99Panels, GroupsOfEachMode) {
  // Cells stands for both the cell method and the block limits; Rows is the height of the colour
  // strip.
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Modes;
    bool Cells, Gray, Flicker;
    int32_t Rows;
  };
  const std::vector<std::string> three{"Black/white", "Gray", CColor};
  // Only the Giga engine drops Black/white and the gray option, adds the flicker bar, and shows a
  // 15-row strip.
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
    // Each 9918A engine opens on "Convert9918".
    EXPECT_EQ(p.CustomPaletteCombo->currentText().toStdString(), "Convert9918");
    EXPECT_EQ(Items(p.ModeCombo), c.Modes);
    // Each of these strips is 15 columns wide.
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
    // When present, the flicker bar sits between the strip and the dithering separator.
    if (c.Flicker) ExpectTopDown({{"colours", p.PaletteStrip}, {"flicker", p.MaxFlickeringTrackBar},
                                  {"dithering", p.DitheringSeparator}});
  }
}

TEST_F(TI99Panels, BlockLimitsOnlyOutsideBlackWhite) {
  Open<TCvTi9918AEngine>(RainbowPicture(32, 16));
  TCvDestEngineUIEx& p = *Panel;
  // CColor is a std::string, so its c_str joins the list of C strings.
  for (const char* mode : {"Black/white", "Gray", CColor.c_str()}) {
    PickText(p.ModeCombo, mode);
    // Only Black/white turns the two limit boxes off.
    const bool enabled = std::string(mode) != "Black/white";
    EXPECT_EQ(p.LimitInsideBlockCheckBox->isEnabled(), enabled) << mode;
    EXPECT_EQ(p.LimitAtBoundaryCheckBox->isEnabled(), enabled) << mode;
  }
}

TEST_F(TI99Panels, PaletteModeGrayAndCellMethodChangeTheFiles) {
  Open<TCvTi9918AEngine>(RainbowPicture(32, 16));
  // The four changes run in order, so the mode change is made last, after the gray option and cell
  // method.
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
  // The flicker bar is set to 0 first, then the palette type and mode are changed.
  ExpectEachChangesTheFiles({
      {"max flickering", [](TCvDestEngineUIEx& P) { P.MaxFlickeringTrackBar->setValue(0); }},
      {"palette type", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "Coleco ADAM"); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
  });
}

TEST_F(TI99Panels, F18AAndV9938Groups) {
  // Usages and Modes are compared as empty when the combo is absent; Limits and Cells are checked
  // separately.
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Usages, Modes;
    bool Strip, Fixed, Limits, Cells;
  };
  const std::vector<std::string> usages{"15 colors", "Border + 15 colors", "16 colors"};
  const std::vector<std::string> g6{"Black/white", "Gray", CColor, "Custom"};
  const std::vector<std::string> g7{"Black/white", "Gray", CColor};
  // The usage list appears only on the F18A engines, and no V9938 engine shows block limits or a
  // cell method.
  const TCase cases[] = {
      {CvEngineClass<TCvTiF18AEngine>(), usages, {"Gray", CColor}, true, true, true, true},
      {CvEngineClass<TCvTiF18AScanlineEngine>(), usages, {}, false, false, true, false},
      {CvEngineClass<TCvTiV9938G6_512x192Engine>(), {}, g6, true, true, false, false},
      {CvEngineClass<TCvTiV9938G7_256x212Engine>(), {}, g7, false, false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    Open(c.Class, RainbowPicture(32, 16));
    TCvDestEngineUIEx& p = *Panel;
    Arrange();
    EXPECT_EQ(p.WidthEdit, nullptr);
    EXPECT_NE(p.PositionCombo, nullptr);
    // An absent combo counts as an empty list, so one comparison covers engines with and without
    // it.
    EXPECT_EQ(p.UsageCombo ? Items(p.UsageCombo) : std::vector<std::string>{}, c.Usages);
    EXPECT_EQ(p.ModeCombo ? Items(p.ModeCombo) : std::vector<std::string>{}, c.Modes);
    EXPECT_EQ(p.PaletteStrip != nullptr, c.Strip);
    if (p.PaletteStrip) {
      EXPECT_EQ(p.PaletteStrip->Columns(), 16);
    }
    EXPECT_EQ(p.FixedPaletteCombo != nullptr, c.Fixed);
    EXPECT_EQ(p.LimitInsideBlockCheckBox != nullptr, c.Limits);
    EXPECT_EQ(p.CellMethodCombo != nullptr, c.Cells);
    // None of these engines shows the palette-type list.
    EXPECT_EQ(p.CustomPaletteCombo, nullptr);
    ExpectTopDown({{"position", p.PositionCombo},
                   {"palette", p.PaletteSeparator},
                   {"dithering", p.DitheringSeparator}});
    // Only TCvTiF18AEngine runs this check; here "Gray" disables the limits, where on the 9918A it
    // is Black/white.
    if (c.Cells) {
      // "Gray" keeps the block limits off.
      for (const char* mode : {"Gray", CColor.c_str()}) {
        PickText(p.ModeCombo, mode);
        const bool enabled = std::string(mode) != "Gray";
        EXPECT_EQ(p.LimitInsideBlockCheckBox->isEnabled(), enabled) << mode;
        EXPECT_EQ(p.LimitAtBoundaryCheckBox->isEnabled(), enabled) << mode;
      }
    }
  }
}

TEST_F(TI99Panels, F18ABorderUsageOffersOnlyFixedPalettesBeginningWithBlack) {
  // Two library palettes: one beginning with black and one beginning with red.
  AddLibraryPalette("ti black first", {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}});
  AddLibraryPalette("ti red first", {{255, 0, 0}, {0, 0, 0}, {0, 255, 0}});
  Open<TCvTiF18AEngine>(RainbowPicture(64, 48));
  // The F18A engine opens on the border usage.
  ASSERT_EQ(Panel->UsageCombo->GetUsage(), TCvPaletteUsage::puBorderAndColorsLessOne);
  // Looks the name up among the fixed palettes offered for the current usage.
  auto offered = [&](const char* AName) {
    const std::vector<std::string> names = FixedPalettesOffered();
    return std::find(names.begin(), names.end(), AName) != names.end();
  };
  EXPECT_TRUE(offered("ti black first"));
  EXPECT_FALSE(offered("ti red first"));
  // Indices 0 and 2 are "15 colors" and "16 colors" in the usage list, and both offer the
  // red-first palette too.
  for (const int usage : {0, 2}) {
    Pick(Panel->UsageCombo, usage);
    EXPECT_TRUE(offered("ti black first")) << usage;
    EXPECT_TRUE(offered("ti red first")) << usage;
  }
  // The chosen palette is the palette file's first words.
  PickText(Panel->FixedPaletteCombo, "ti red first");
  // The usage is still index 2 here, so the red-first palette can be chosen.
  Convert();
  // The half-open range from 128 to 134 copies six bytes of sub-stream 1.
  const TBytes palette = TBytes(Dest.Streams()->GetStream(0)->GetSubStream(1)->Memory() + 128,
                                Dest.Streams()->GetStream(0)->GetSubStream(1)->Memory() + 134);
  EXPECT_EQ(palette, TBytes({0x0F, 0x00, 0x00, 0x00, 0x00, 0xF0}));
}

// The F18A usage is set to "16 colors", and the scanline engine's usage to "15 colors".
TEST_F(TI99Panels, F18AControlsChangeTheFiles) {
  Open<TCvTiF18AEngine>(RainbowPicture(32, 16));
  ExpectEachChangesTheFiles({
      {"usage", [](TCvDestEngineUIEx& P) { Pick(P.UsageCombo, 2); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
  });
  Open<TCvTiF18AScanlineEngine>(RainbowPicture(32, 16));
  ExpectEachChangesTheFiles({
      {"usage", [](TCvDestEngineUIEx& P) { Pick(P.UsageCombo, 0); }},
  });
}

TEST_F(TI99Panels, G6CustomEditsThe512ColoursAndModesChangeTheFiles) {
  // This test opens the 512 x 212 G6 engine, while the group test uses 512 x 192.
  Open<TCvTiV9938G6_512x212Engine>(RainbowPicture(64, 48));
  TCvDestEngineUIEx& p = *Panel;
  int32_t count = 0, columns = 0;
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t AColumns) {
    count = APalette.Count();
    columns = AColumns;
  };
  // The edit button stays disabled until "Custom" is picked.
  EXPECT_FALSE(p.EditPaletteButton->isEnabled());
  PickText(p.ModeCombo, "Custom");
  EXPECT_TRUE(p.EditPaletteButton->isEnabled());
  p.EditPaletteButton->click();
  // The hook is static and captures locals by reference, so it is cleared right after the click,
  // before those locals go out of scope.
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
  // The G6 editor gets 512 colours in 32 columns, where the SAM Coupé editor gets 128 in 16.
  EXPECT_EQ(count, 512);
  EXPECT_EQ(columns, 32);
  // A conversion is run in "Custom" mode before the changes below.
  Convert();
  ExpectEachChangesTheFiles({
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
      {"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }},
  });
  // The G7 256 x 192 engine is checked through its mode list alone.
  Open<TCvTiV9938G7_256x192Engine>(RainbowPicture(64, 48));
  ExpectEachChangesTheFiles({
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); }},
  });
}

}  // namespace

}  // namespace ti99_panels_test
