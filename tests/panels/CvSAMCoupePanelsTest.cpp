// The option panels of the SAM Coupé writers: the groups of each mode, the
// 128-colour editor, and controls that reach the files.
#include "PanelTestSupport.h"

#include "platforms/other/CvSavePlatformSAMCoupe.h"
#include "platforms/other/CvSavePlatformSAMCoupeUI.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace sam_coupe_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformSAMCoupe;

class SAMCoupePanels : public PanelFixture {};

TEST_F(SAMCoupePanels, Mode3OffersItsSixModesWithBruteforceSelected) {
  // The panel before any picture: the default four-colour search over the
  // whole screen is too slow to run here.
  Dest.SetEngine(CvEngineClass<TCvSAMCoupeMode3Engine>());
  Panel.reset(dynamic_cast<TCvDestEngineUIEx*>(Dest.CreateEngineUI(&Owner)));
  ASSERT_TRUE(Panel);
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_EQ(Items(p.ModeCombo), (std::vector<std::string>{"Black/white", "Gray", CColor + " (bright)",
                                                          CColor + " (bright, bruteforce)", CColor, "Custom"}));
  EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor + " (bright, bruteforce)");
  EXPECT_EQ(p.PaletteStrip->Columns(), 4);
  EXPECT_EQ(p.FixedPaletteStrip->Columns(), 16);
}

TEST_F(SAMCoupePanels, GroupsOfEachMode) {
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Modes;  // empty: no mode or fixed colours
    int32_t Columns, Rows;
  };
  const std::vector<std::string> mode4{"Black/white", "Gray", CColor, "Custom"};
  const TCase cases[] = {
      {CvEngineClass<TCvSAMCoupeMode4Engine>(), mode4, 16, 1},
      {CvEngineClass<TCvSAMCoupeMode4InterlacedEngine>(), mode4, 16, 1},
      {CvEngineClass<TCvSAMCoupeMode4PCHGEngine>(), {}, 16, 8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    Open(c.Class, RainbowPicture(32, 16));
    TCvDestEngineUIEx& p = *Panel;
    Arrange();
    EXPECT_EQ(p.WidthEdit, nullptr);
    EXPECT_EQ(p.PaletteStrip->Columns(), c.Columns);
    EXPECT_EQ(p.PaletteStrip->Rows(), c.Rows);
    if (c.Modes.empty()) {
      EXPECT_EQ(p.ModeCombo, nullptr);
      EXPECT_EQ(p.FixedPaletteCombo, nullptr);
    } else {
      EXPECT_EQ(Items(p.ModeCombo), c.Modes);
      ExpectTopDown({{"position", p.PositionCombo},
                     {"palette", p.PaletteSeparator},
                     {"mode", p.ModeCombo},
                     {"colours", p.PaletteStrip},
                     {"fixed", p.FixedPaletteCombo},
                     {"dithering", p.DitheringSeparator}});
    }
    ExpectTopDown({{"position", p.PositionCombo}, {"dithering", p.DitheringSeparator}, {"method", p.MethodCombo}});
  }
}

TEST_F(SAMCoupePanels, EditorShowsTheMachinesColours) {
  int32_t count = 0, columns = 0;
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t AColumns) {
    count = APalette.Count();
    columns = AColumns;
  };
  Open<TCvSAMCoupeMode4Engine>(RainbowPicture(32, 16));
  PickText(Panel->ModeCombo, "Custom");
  ASSERT_TRUE(Panel->EditPaletteButton->isEnabled());
  Panel->EditPaletteButton->click();
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
  EXPECT_EQ(count, 128);
  EXPECT_EQ(columns, 16);
}

TEST_F(SAMCoupePanels, ModeAndFixedColoursChangeTheFiles) {
  Open<TCvSAMCoupeMode4Engine>(RainbowPicture(32, 16));
  // A library palette of three of the machine's colours to choose.
  auto three = std::make_shared<TCvPalette256>();
  for (int32_t n : {8, 93, 110}) three->AddStdRGB(Dest.Options()->GetFullPalette()->GetStdRGB(n));
  three->SetName("three");
  three->SetFileName("three.pal");
  PaletteLibrary()->AddOrReplace(three);
  ExpectEachChangesTheFiles({
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
      {"mode back", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, CColor.c_str()); }},
      {"fixed palette", [](TCvDestEngineUIEx& P) { PickText(P.FixedPaletteCombo, "three"); }},
  });
}

}  // namespace

}  // namespace sam_coupe_panels_test
