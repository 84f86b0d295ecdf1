// The option panels of the two ATM Turbo writers on a destination component
// with a loaded picture: their rows, the block limits that black and white
// switches off, the editor's 64 colours, and the palette mode reaching the
// file and the preview.
#include "PanelTestSupport.h"

#include "platforms/zx/CvSavePlatformATMTurbo.h"
#include "platforms/zx/CvSavePlatformATMTurboUI.h"

namespace {

using namespace panel_test;
using CvSavePlatformATMTurbo::TCvATMEngine;
using CvSavePlatformATMTurbo::TCvATMMultiColorEngine;

// Fixture for both ATM Turbo writers, adding the palette-group checks they share and a shortcut to
// the aspect list.
class ATMTurboPanels : public PanelFixture {
protected:
  // Leaves the mode combo back on index 2 (colour) and a fresh conversion done. The tests calling
  // it start from that state, and SmallModePanel's mode loop skips index 2 for that reason.
  void ExpectPaletteGroup() {
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(p.WidthEdit, nullptr);
    ASSERT_NE(p.NativeDimensionButton, nullptr);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor, "Custom"}));
    EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
    ASSERT_NE(p.PaletteStrip, nullptr);
    EXPECT_EQ(p.PaletteStrip->Columns(), 16);
    EXPECT_EQ(p.PaletteStrip->Rows(), 1);
    ASSERT_NE(p.FixedPaletteCombo, nullptr);
    EXPECT_EQ(p.ErrorDiffusionTrackBar->value(), 90);
    // "Edit..." belongs to the custom mode and offers the 64 colours.
    EXPECT_FALSE(p.EditPaletteButton->isEnabled());
    int32_t count = 0;
    // Stands in for the palette editor, so clicking "Edit..." records how many colours it was
    // handed instead of opening a dialog.
    TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t) {
      count = APalette.Count();
    };
    Pick(p.ModeCombo, 3);
    EXPECT_TRUE(p.EditPaletteButton->isEnabled());
    p.EditPaletteButton->click();
    // Cleared at once so no later click in this process reaches a hook that captures this frame's
    // count.
    TCvDestEngineUIEx::EditPaletteHook = nullptr;
    EXPECT_EQ(count, 64);
    // Colour is picked again before converting, so the layout below is checked in the mode the
    // panel opened in.
    Pick(p.ModeCombo, 2);
    Convert();
    Arrange();
    ExpectTopDown({{"dimension", p.WidthEdit},
                   {"position", p.PositionCombo},
                   {"mode", p.ModeCombo},
                   {"strip", p.PaletteStrip},
                   {"fixed palette", p.FixedPaletteCombo},
                   {"dithering", p.MethodCombo}});
  }
  // The texts of the aspect combo, in the combo's order.
  std::vector<std::string> Aspects() const { return Items(Panel->AspectCombo); }
};

TEST_F(ATMTurboPanels, MultiColorPanel) {
  Open<TCvATMMultiColorEngine>(RainbowPicture(160, 100));
  ASSERT_EQ(typeid(*Panel), typeid(TCvATMMiltiColorEngineUI));
  TCvDestEngineUIEx& p = *Panel;
  ExpectPaletteGroup();
  // The size follows the picture at 1:2 until "Native dimension" asks for 640 x 200.
  EXPECT_EQ(p.WidthEdit->GetValue(), 160);
  EXPECT_EQ(p.HeightEdit->GetValue(), 50);
  p.NativeDimensionButton->click();
  Convert();
  EXPECT_EQ(p.WidthEdit->GetValue(), 640);
  EXPECT_EQ(p.HeightEdit->GetValue(), 200);
  // The byte at 130 of the first file follows the width: 80 here for 640 and 41 for 328 later,
  // each the width over 8.
  EXPECT_EQ(File(0).at(130), 80);
  const std::vector<std::string> aspects = Aspects();
  for (const char* aspect : {"5:12", "1:2", "1:1"})
    EXPECT_NE(std::find(aspects.begin(), aspects.end(), aspect), aspects.end()) << aspect;
  EXPECT_EQ(p.MethodCombo->currentText(), QStringLiteral("Jarvis, Judice & Ninke"));
  ASSERT_NE(p.CellMethodCombo, nullptr);
  ASSERT_NE(p.LimitInsideBlockCheckBox, nullptr);
  EXPECT_TRUE(p.LimitInsideBlockCheckBox->isEnabled());
  EXPECT_TRUE(p.LimitAtBoundaryCheckBox->isEnabled());

  // Snapshot of the colour files. The "colour" entry, run after "gray", must give back exactly
  // these bytes.
  const TBytes colour = Files();
  // Each entry is a name, a change made on the panel and the checks to run after it.
  ExpectEachChangesTheFiles({
      {"black/white", [](TCvDestEngineUIEx& q) { Pick(q.ModeCombo, 0); },
       [&] {
         EXPECT_FALSE(p.LimitInsideBlockCheckBox->isEnabled());
         EXPECT_FALSE(p.LimitAtBoundaryCheckBox->isEnabled());
         // Black and white; the fill colour (black) is among them already.
         const TBytes file = File(0);
         EXPECT_EQ(std::string(file.begin(), file.begin() + 9), "000333000");
       }},
      {"gray", [](TCvDestEngineUIEx& q) { Pick(q.ModeCombo, 1); },
       [&] { EXPECT_TRUE(p.LimitInsideBlockCheckBox->isEnabled()); }},
      {"colour", [](TCvDestEngineUIEx& q) { Pick(q.ModeCombo, 2); }, [&] { EXPECT_EQ(Files(), colour); }},
      {"width", [](TCvDestEngineUIEx& q) {
         q.WidthEdit->setText(QStringLiteral("323"));
         q.WidthEdit->FireChange();
       },
       [&] {
         // 323 is rounded up to 328, the next multiple of 8.
         EXPECT_EQ(Dest.Options()->GetWidth(), 328);
         EXPECT_EQ(File(0).at(130), 41);
       }},
  });
}

TEST_F(ATMTurboPanels, SmallModePanel) {
  Open<TCvATMEngine>(RainbowPicture(160, 100));
  ASSERT_EQ(typeid(*Panel), typeid(TCvATMEngineUI));
  TCvDestEngineUIEx& p = *Panel;
  // This writer gives no streams, so the preview stands in for the file below.
  EXPECT_EQ(Dest.Streams(), nullptr);
  ExpectPaletteGroup();
  p.NativeDimensionButton->click();
  Convert();
  // Native size is 320 x 200 here, against 640 x 200 for the multicolour writer.
  EXPECT_EQ(Dest.ResultBitmap32()->Width(), 320);
  EXPECT_EQ(Dest.ResultBitmap32()->Height(), 200);
  const std::vector<std::string> aspects = Aspects();
  EXPECT_NE(std::find(aspects.begin(), aspects.end(), "5:6"), aspects.end());
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  EXPECT_EQ(p.CellMethodCombo, nullptr);

  // No file: each mode shows in the preview.
  std::vector<TColor32> before = Preview();
  ASSERT_FALSE(before.empty());
  // ExpectPaletteGroup left mode 2 current. Each other mode must change the preview from the one
  // picked just before it.
  for (int mode : {0, 1, 3}) {
    Pick(p.ModeCombo, mode);
    Convert();
    const std::vector<TColor32> after = Preview();
    EXPECT_NE(after, before) << "mode " << mode;
    before = after;
  }
}

}  // namespace
