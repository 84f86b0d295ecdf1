// The option panels of the SymbOS writers: "Common" with its dimension row
// and palette-type list, the machine modes without them, and controls that
// reach the file.
#include "PanelTestSupport.h"

#include "platforms/other/CvSavePlatformSymbOS.h"
#include "platforms/other/CvSavePlatformSymbOSUI.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace symbos_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformSymbOS;

// An empty fixture that only gives these tests their own suite name.
class SymbOSPanels : public PanelFixture {};

TEST_F(SymbOSPanels, GroupsOfEachMode) {
  // An empty list in a case means the control is checked to be absent.
  struct TCase {
    const TCvDestEngineClass* Class;
    bool Dimensions;
    std::vector<std::string> Aspects;  // empty: no aspect list
    std::vector<std::string> Kinds;    // empty: no palette-type list
    std::vector<std::string> Modes;    // empty: no palette group
    int32_t Columns;
  };
  // Modes with a four-column strip offer the two-entry list, and those with sixteen columns offer
  // the three-entry list.
  const std::vector<std::string> two{"Black/white", "Gray"}, three{"Black/white", "Gray", CColor};
  // Only the plain TCvSymbOSEngine has the dimension row and the palette-type list.
  const std::vector<TCase> cases{
      {CvEngineClass<TCvSymbOSEngine>(), true, {"5:12", "1:2", "1.138:2", "5:6", "1:1", "1.138:1", "2:1"},
       {"Linear", "MSX", "Amstrad CPC"}, three, 16},
      {CvEngineClass<TCvSymbOSAmstradCPC320x200x2Engine>(), false, {"5:6", "1:1"}, {}, two, 4},
      {CvEngineClass<TCvSymbOSAmstradCPC640x200x1Engine>(), false, {"5:12", "1:2", "1:1"}, {}, {}, 0},
      {CvEngineClass<TCvSymbOSAmstradPCW720x256x1Engine>(), false, {"1:2", "1:1"}, {}, {}, 0},
      {CvEngineClass<TCvSymbOSAmstradNC480x128x1Engine>(), false, {}, {}, {}, 0},
      {CvEngineClass<TCvSymbOSMSX256x212x4Engine>(), false, {"1:1", "1.138:1"}, {}, three, 16},
      {CvEngineClass<TCvSymbOSMSX512x212x2Engine>(), false, {"1.138:2", "1:1"}, {}, two, 4},
      {CvEngineClass<TCvSymbOSMSX512x212x4Engine>(), false, {"1.138:2", "1:1"}, {}, three, 16},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    // A 16 x 8 picture keeps each of the eight conversions small.
    Open(c.Class, RainbowPicture(16, 8));
    TCvDestEngineUIEx& p = *Panel;
    Arrange();
    EXPECT_EQ(p.WidthEdit != nullptr, c.Dimensions);
    // No SymbOS engine shows a native-size button.
    EXPECT_EQ(p.NativeDimensionButton, nullptr);
    if (c.Aspects.empty()) {
      EXPECT_EQ(p.AspectCombo, nullptr);
    } else {
      ASSERT_NE(p.AspectCombo, nullptr);
      // The expected lists are written unsorted, so both sides are sorted before comparing.
      EXPECT_EQ(Sorted(Items(p.AspectCombo)), Sorted(c.Aspects));
    }
    // When present, the palette types are compared in their listed order.
    if (c.Kinds.empty())
      EXPECT_EQ(p.CustomPaletteCombo, nullptr);
    else
      EXPECT_EQ(Items(p.CustomPaletteCombo), c.Kinds);
    if (c.Modes.empty()) {
      EXPECT_EQ(p.PaletteSeparator, nullptr);
      EXPECT_EQ(p.ModeCombo, nullptr);
    } else {
      EXPECT_EQ(Items(p.ModeCombo), c.Modes);
      ASSERT_NE(p.PaletteStrip, nullptr);
      EXPECT_EQ(p.PaletteStrip->Columns(), c.Columns);
      // Every mode with a palette group shows a single strip row.
      EXPECT_EQ(p.PaletteStrip->Rows(), 1);
      ExpectTopDown({{"position", p.PositionCombo},
                     {"palette", p.PaletteSeparator},
                     {"mode", p.ModeCombo},
                     {"colours", p.PaletteStrip},
                     {"dithering", p.DitheringSeparator}});
    }
    // With dimensions, the width row sits above the position list and the palette-type list below
    // it.
    if (c.Dimensions)
      ExpectTopDown({{"width", p.WidthEdit}, {"position", p.PositionCombo}, {"kind", p.CustomPaletteCombo}});
    ExpectTopDown({{"position", p.PositionCombo}, {"dithering", p.DitheringSeparator}, {"method", p.MethodCombo}});
    // Every mode, including those without a palette group, writes a first stream with the "sgx"
    // extension.
    EXPECT_EQ(Dest.Streams()->GetStream(0)->Extension(), "sgx");
  }
}

TEST_F(SymbOSPanels, ControlsChangeTheFile) {
  Open<TCvSymbOSEngine>(RainbowPicture(16, 8));
  // Picking "Amstrad CPC" must set the option to ptColoredCPC as well as change the file.
  ExpectEachChangesTheFiles({
      {"kind", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "Amstrad CPC"); },
       [this] { EXPECT_EQ(Dest.Options()->PaletteType(), TCvPaletteType::ptColoredCPC); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); },
       [this] { EXPECT_EQ(File()[0], 4); }},  // 4-colour tiles: 16 pixels in 4 bytes a row
      {"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }},
  });
  // A machine mode without the palette-type list still reaches the file through its mode list.
  Open<TCvSymbOSMSX256x212x4Engine>(RainbowPicture(16, 8));
  ExpectEachChangesTheFiles({
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); }},
  });
}

}  // namespace

}  // namespace symbos_panels_test
