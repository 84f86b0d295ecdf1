// The option panels of the Apple II and IIGS writers on a destination
// component with a loaded picture: the groups of each mode in their order,
// and controls that reach the files.
#include "PanelTestSupport.h"

#include "platforms/western/CvSavePlatformAppleII.h"
#include "platforms/western/CvSavePlatformAppleIIUI.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace apple_ii_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformAppleII;

class AppleIIPanels : public PanelFixture {
protected:
  // The panel alone: its layout needs no conversion.
  void OpenPanel(const TCvDestEngineClass* AClass) {
    Panel.reset();
    Dest.SetEngine(AClass);
    Panel.reset(dynamic_cast<TCvDestEngineUIEx*>(Dest.CreateEngineUI(&Owner)));
    ASSERT_TRUE(Panel);
  }
  // A IIGS panel with square pixels, so that a 320 x 200 picture reaches the
  // writer as it is.
  void OpenSquare(const TCvDestEngineClass* AClass, const TCvPicture& APicture) {
    Panel.reset();
    Dest.SetEngine(AClass);
    Dest.Options()->BeginUpdate();
    Dest.Options()->SetPixelAspectIndex(TCvPixelAspect::pa1x1);
    Dest.Options()->EndUpdate();
    Source.LoadFromStream("p.png", EncodePng(APicture.View()));
    Dest.SetSource(&Source);
    Panel.reset(dynamic_cast<TCvDestEngineUIEx*>(Dest.CreateEngineUI(&Owner)));
    ASSERT_TRUE(Panel);
    Convert();
  }
};

const std::vector<std::string> CKinds{"Kegs32 RGB",      "CiderPress RGB",  "Old AppleWin NTSC", "New AppleWin NTSC",
                                      "Wikipedia NTSC",  "tohgr NTSC DHGR", "tohgr NTSC HGR",    "Super Convert RGB",
                                      "Jace NTSC",       "Quorvane NTSC"};
const std::vector<std::string> CModes{"Black/white", "Gray", CColor};

TCvPicture Picture() { return RainbowPicture(32, 16); }

// 320 x 200, the IIGS size, so that nothing is resampled: black with one
// colour of the 4096 on each line, a different one for every line. Every
// line and every window of a few lines then has few enough colours to be
// taken exactly, which keeps the conversions quick.
// With AEveryLine false the colour changes every 16 lines instead: 14
// colours in all, which one palette holds without a search.
TCvPicture LinesPicture(bool AEveryLine) {
  TCvPicture picture(320, 200, 24);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 320; ++x) {
      const bool lit = (x / 16 + y) % 2 == 0;
      const int32_t k = AEveryLine ? y : y / 16;
      uint8_t* p = picture.ScanLine(y) + 3 * x;
      p[0] = lit ? uint8_t(17 * (k % 16)) : 0;
      p[1] = lit ? uint8_t(17 * (k / 16)) : 0;
      p[2] = lit ? 0xFF : 0;
    }
  return picture;
}

TEST_F(AppleIIPanels, GroupsOfEachModeInOrder) {
  enum TForm { Colour, Mono, OnePalette, LinePalettes };
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Aspects;
    TForm Form;
  };
  const std::vector<TCase> cases{
      {CvEngineClass<TCvAppleIIGS320x200x4Engine>(), {"1:1", "5:6"}, OnePalette},
      {CvEngineClass<TCvAppleIIGS320x200x4x3200Engine>(), {"1:1", "5:6"}, LinePalettes},
      {CvEngineClass<TCvAppleII140x192x4Engine>(), {"1:1", "64:35", "2:1"}, Colour},
      {CvEngineClass<TCvAppleII560x192x1Engine>(), {"1:1", "16:35", "1:2"}, Mono},
      {CvEngineClass<TCvAppleII280x192x1Engine>(), {"1:1", "32:35"}, Mono},
      {CvEngineClass<TCvAppleII80x48Engine>(), {"1:1", "4:5"}, Colour},
      {CvEngineClass<TCvAppleII40x48Engine>(), {"1:1", "3:2", "8:5"}, Colour},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    OpenPanel(c.Class);
    TCvDestEngineUIEx& p = *Panel;
    EXPECT_EQ(p.WidthEdit, nullptr);
    ASSERT_NE(p.AspectCombo, nullptr);
    EXPECT_EQ(Sorted(Items(p.AspectCombo)), Sorted(c.Aspects));
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    EXPECT_EQ(p.CellMethodCombo, nullptr);
    Arrange();
    ExpectTopDown({{"position", p.PositionCombo}, {"dithering", p.DitheringSeparator}, {"method", p.MethodCombo}});
    EXPECT_EQ(p.CustomPaletteCombo != nullptr, c.Form == Colour);
    EXPECT_EQ(p.ModeCombo != nullptr, c.Form == Colour || c.Form == OnePalette);
    EXPECT_EQ(p.FixedPaletteCombo != nullptr, c.Form == OnePalette);
    EXPECT_EQ(p.PrevLinesTrackBar != nullptr, c.Form == LinePalettes);
    EXPECT_EQ(p.CommentEdit != nullptr, c.Form == OnePalette || c.Form == LinePalettes);
    switch (c.Form) {
      case Colour:
        EXPECT_EQ(Items(p.CustomPaletteCombo), CKinds);
        EXPECT_EQ(p.CustomPaletteCombo->currentText().toStdString(), "Wikipedia NTSC");
        EXPECT_EQ(Items(p.ModeCombo), CModes);
        EXPECT_EQ(p.PaletteStrip->Columns(), 16);
        EXPECT_EQ(p.PaletteStrip->Rows(), 1);
        ExpectTopDown({{"position", p.PositionCombo},
                       {"palette", p.PaletteSeparator},
                       {"kind", p.CustomPaletteCombo},
                       {"mode", p.ModeCombo},
                       {"colours", p.PaletteStrip},
                       {"dithering", p.DitheringSeparator}});
        break;
      case Mono: EXPECT_EQ(p.PaletteSeparator, nullptr); break;
      case OnePalette:
        EXPECT_EQ(Items(p.ModeCombo), CModes);
        EXPECT_EQ(p.FixedPaletteStrip->Columns(), 16);
        ExpectTopDown({{"position", p.PositionCombo},
                       {"palette", p.PaletteSeparator},
                       {"mode", p.ModeCombo},
                       {"colours", p.PaletteStrip},
                       {"fixed", p.FixedPaletteCombo},
                       {"dithering", p.DitheringSeparator},
                       {"comment", p.CommentSeparator},
                       {"comment edit", p.CommentEdit}});
        break;
      case LinePalettes:
        EXPECT_EQ(p.PaletteSeparator, nullptr);
        EXPECT_EQ(p.PrevLinesLabel->Caption(), QStringLiteral("Extra lines:"));
        EXPECT_EQ(p.PrevLinesTrackBar->minimum(), 0);
        EXPECT_EQ(p.PrevLinesTrackBar->maximum(), 10);
        EXPECT_EQ(p.PrevLinesTrackBar->value(), 4);
        EXPECT_EQ(p.NextLinesTrackBar, nullptr);
        ExpectTopDown({{"position", p.PositionCombo},
                       {"line palettes", p.PchgSeparator},
                       {"extra lines", p.PrevLinesTrackBar},
                       {"dithering", p.DitheringSeparator},
                       {"comment", p.CommentSeparator},
                       {"comment edit", p.CommentEdit}});
        break;
    }
  }
}

TEST_F(AppleIIPanels, ControlsChangeTheFiles) {
  Open<TCvAppleII140x192x4Engine>(Picture());
  ExpectEachChangesTheFiles({
      {"kind", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "Kegs32 RGB"); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
      {"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }},
  });
  OpenSquare(CvEngineClass<TCvAppleIIGS320x200x4Engine>(), LinesPicture(false));
  ExpectEachChangesTheFiles({
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); }},
      {"comment",
       [](TCvDestEngineUIEx& P) {
         P.CommentEdit->setText(QStringLiteral("Apple"));
         P.Changed();
       },
       [this] {
         const TBytes file = File();
         EXPECT_EQ(std::string(file.end() - 5, file.end()), "Apple");
       }},
  });
  OpenSquare(CvEngineClass<TCvAppleIIGS320x200x4x3200Engine>(), LinesPicture(true));
  ExpectEachChangesTheFiles({
      {"extra lines", [](TCvDestEngineUIEx& P) { P.PrevLinesTrackBar->setValue(0); }},
  });
}

}  // namespace

}  // namespace apple_ii_panels_test
