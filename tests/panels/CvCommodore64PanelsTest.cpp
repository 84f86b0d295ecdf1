// The option panels of the Commodore 64 writers on a destination component
// with a loaded picture: their groups in order, and controls that reach the
// files.
#include "PanelTestSupport.h"

#include "platforms/western/CvSavePlatformCommodore64.h"
#include "platforms/western/CvSavePlatformCommodore64UI.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace commodore64_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformCommodore64;

// Every test here converts the same 32x16 rainbow.
TCvPicture Picture() { return RainbowPicture(32, 16); }

class Commodore64Panels : public PanelFixture {
protected:
  // Opens AClass's panel over a black-and-white conversion, the quickest:
  // the layout does not depend on the mode.
  void OpenQuick(const TCvDestEngineClass* AClass) {
    Panel.reset();
    Dest.SetEngine(AClass);
    Dest.Options()->BeginUpdate();
    // Black and white is the quickest conversion, and the layout checks do not depend on the mode.
    Dest.Options()->SetPaletteMode(TCvPaletteMode::pmBlackWhite);
    Dest.Options()->EndUpdate();
    Source.LoadFromStream("p.png", EncodePng(Picture().View()));
    Dest.SetSource(&Source);
    Panel.reset(dynamic_cast<TCvDestEngineUIEx*>(Dest.CreateEngineUI(&Owner)));
    ASSERT_TRUE(Panel);
    Convert();
  }
};

TEST_F(Commodore64Panels, GroupsOfEachModeInOrder) {
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Aspects;
    std::vector<std::string> Modes;
  };
  // Each 160x200 ratio is twice its 320x200 counterpart, 0.7500 to 1.5000 and 0.9365 to 1.8730,
  // with "2:1" added beside "1:1"; only 320x200 offers colour without gray.
  const std::vector<TCase> cases{
      {CvEngineClass<TCvCommandore320x200Engine>(),
       {"0.7500 NTSC", "0.7617 NTSC (old)", "0.9077 PAL-N (Drean)", "0.9365 PAL", "1:1"},
       {"Black/white", "Gray", CColor, CColor + " without gray"}},
      {CvEngineClass<TCvCommandore160x200Engine>(),
       {"1.5000 NTSC", "1.5234 NTSC (old)", "1.8154 PAL-N (Drean)", "1.8730 PAL", "1:1", "2:1"},
       {"Black/white", "Gray", CColor}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    OpenQuick(c.Class);
    TCvDestEngineUIEx& p = *Panel;
    EXPECT_EQ(p.WidthEdit, nullptr);
    ASSERT_NE(p.AspectCombo, nullptr);
    std::vector<std::string> aspects = Items(p.AspectCombo);
    // Only the combo's side is sorted, so each case lists its aspects in sorted order: digits
    // before "1:1".
    std::sort(aspects.begin(), aspects.end());
    EXPECT_EQ(aspects, c.Aspects);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    EXPECT_EQ(Items(p.CustomPaletteCombo), (std::vector<std::string>{"Dark", "Light"}));
    EXPECT_EQ(p.CustomPaletteCombo->currentText().toStdString(), "Dark");
    EXPECT_EQ(Items(p.ModeCombo), c.Modes);
    // OpenQuick chose pmBlackWhite, so the mode list shows it while the kind defaults to "Dark".
    EXPECT_EQ(p.ModeCombo->currentText().toStdString(), "Black/white");
    ASSERT_NE(p.PaletteStrip, nullptr);
    EXPECT_EQ(p.PaletteStrip->Columns(), 16);
    EXPECT_EQ(p.PaletteStrip->Rows(), 1);
    EXPECT_EQ(p.FixedPaletteCombo, nullptr);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    // Both engines have a cell method list but no fixed palette, limit box, comment group or file
    // format box.
    ASSERT_NE(p.CellMethodCombo, nullptr);
    EXPECT_EQ(p.CommentSeparator, nullptr);
    EXPECT_EQ(p.FileFormatCheckBox, nullptr);
    Arrange();
    ExpectTopDown({{"position", p.PositionCombo},
                   {"palette", p.PaletteSeparator},
                   {"kind", p.CustomPaletteCombo},
                   {"mode", p.ModeCombo},
                   {"strip", p.PaletteStrip},
                   {"dithering", p.DitheringSeparator},
                   {"method", p.MethodCombo},
                   {"cell method", p.CellMethodCombo}});
  }
}

TEST_F(Commodore64Panels, ControlsChangeTheFiles) {
  Open<TCvCommandore320x200Engine>(Picture());
  // The 320x200 file is 9003 bytes and the 160x200 file 10003, 1000 bytes more.
  ASSERT_EQ(File().size(), 9003u);
  ExpectEachChangesTheFiles({
      {"kind", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "Light"); }},
      {"cell method", [](TCvDestEngineUIEx& P) { Pick(P.CellMethodCombo, 1); }},
  });
  Open<TCvCommandore160x200Engine>(Picture());
  ASSERT_EQ(File().size(), 10003u);
  ExpectEachChangesTheFiles({
      {"cell method", [](TCvDestEngineUIEx& P) { Pick(P.CellMethodCombo, 0); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); },
       [this] { EXPECT_EQ(File()[8002], 0xCF); }},
      {"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }},
      {"aspect", [](TCvDestEngineUIEx& P) { PickText(P.AspectCombo, "1.5000 NTSC"); }},
  });
}

}  // namespace

}  // namespace commodore64_panels_test
