// The option panel of the Corvette writer on a destination component with
// a loaded picture: its groups in order, the colour editor, and controls
// (size, kind, mode) that reach the files.
#include "PanelTestSupport.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/eastern/CvSavePlatformCorvette.h"

namespace CvCorvettePanelsTest {

namespace {

using namespace panel_test;

class CorvettePanels : public PanelFixture {
protected:
  std::vector<std::string> Extensions() const {
    std::vector<std::string> extensions;
    if (Dest.Streams())
      for (int32_t i = 0; i < Dest.Streams()->Count(); ++i) extensions.push_back(Dest.Streams()->GetExtension(i));
    return extensions;
  }
};

TEST_F(CorvettePanels, GroupsInOrder) {
  Open<CvSavePlatformCorvette::TCvCorvetteEngine>(RainbowPicture(32, 16));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(p.WidthEdit, nullptr);
  EXPECT_NE(p.NativeDimensionButton, nullptr);
  EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
  ASSERT_NE(p.AspectCombo, nullptr);
  EXPECT_EQ(Sorted(Items(p.AspectCombo)), (std::vector<std::string>{"1:1", "2:3"}));
  EXPECT_EQ(Items(p.CustomPaletteCombo), (std::vector<std::string>{"Linear", "EMU"}));
  EXPECT_EQ(Items(p.ModeCombo), (std::vector<std::string>{"Black/white", "Gray", "8 colors", "8 from 15 colors",
                                                          "8 from 16 colors", "Custom"}));
  EXPECT_EQ(p.ModeCombo->currentText().toStdString(), "8 colors");
  ASSERT_NE(p.GrayPaletteCheckBox, nullptr);
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 1);
  ASSERT_NE(p.FixedPaletteStrip, nullptr);
  Arrange();
  ExpectSizedPaletteGroupsTopDown(p);
  // The picture's own size: only the file that keeps its size.
  EXPECT_EQ(Extensions(), (std::vector<std::string>{"win"}));
}

TEST_F(CorvettePanels, ColourEditorShowsTheColoursOfTheKind) {
  // The editor opens on the 16 colours of the kind chosen, 8 a row: dark
  // white (7), the bright black (8) and bright blue (9) tell the kinds apart.
  struct TCase {
    const char* Kind;
    TCvStdRGBColor DarkWhite, BrightBlack, BrightBlue;
  };
  for (const TCase& c : {TCase{"Linear", {188, 188, 188}, {0, 0, 0}, {0, 0, 255}},
                         TCase{"EMU", {180, 180, 180}, {75, 75, 75}, {75, 75, 255}}}) {
    SCOPED_TRACE(c.Kind);
    TCvPalette256 shown;
    int32_t columns = 0;
    TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t AColumns) {
      shown.Assign(&APalette);
      columns = AColumns;
    };
    Open<CvSavePlatformCorvette::TCvCorvetteEngine>(RainbowPicture(32, 16));
    PickText(Panel->CustomPaletteCombo, c.Kind);
    PickText(Panel->ModeCombo, "Custom");
    ASSERT_TRUE(Panel->EditPaletteButton->isEnabled());
    Panel->EditPaletteButton->click();
    TCvDestEngineUIEx::EditPaletteHook = nullptr;
    ASSERT_EQ(shown.Count(), 16);
    EXPECT_EQ(columns, 8);
    EXPECT_EQ(shown.GetStdRGB(0), (TCvStdRGBColor{0, 0, 0}));
    EXPECT_EQ(shown.GetStdRGB(7), c.DarkWhite);
    EXPECT_EQ(shown.GetStdRGB(8), c.BrightBlack);
    EXPECT_EQ(shown.GetStdRGB(9), c.BrightBlue);
    EXPECT_EQ(shown.GetStdRGB(15), (TCvStdRGBColor{255, 255, 255}));
  }
}

TEST_F(CorvettePanels, ControlsChangeTheFiles) {
  Open<CvSavePlatformCorvette::TCvCorvetteEngine>(RainbowPicture(32, 16));
  ExpectEachChangesTheFiles({
      {"kind", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "EMU"); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); }},
      {"size",
       [](TCvDestEngineUIEx& P) { P.NativeDimensionButton->click(); },
       [this] { EXPECT_EQ(Extensions(), (std::vector<std::string>{"grf", "pic", "win"})); }},
      {"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }},
  });
  // Other modes show the picture and write nothing.
  PickText(Panel->ModeCombo, "8 from 16 colors");
  Convert();
  EXPECT_EQ(Dest.Streams(), nullptr);
  EXPECT_NE(Dest.ResultBitmap(), nullptr);
}

}  // namespace

}  // namespace CvCorvettePanelsTest
