// The option panel of the DVK KCGD writer on a destination component with
// a loaded picture: its groups in order, the colour editor, and controls
// (size, kind, mode) that reach the file.
#include "PanelTestSupport.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/eastern/CvSavePlatformDVK.h"

namespace CvDVKPanelsTest {

namespace {

using namespace panel_test;

class DVKPanels : public PanelFixture {};

// With a 32x16 picture the panel has a width entry and a native-size button but no fill-as-border
// box, and its palette kind list offers "Linear" and "EmuStudio", starting on "EmuStudio".
TEST_F(DVKPanels, GroupsInOrder) {
  Open<CvSavePlatformDVK::TCvDvkEngine>(RainbowPicture(32, 16));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(p.WidthEdit, nullptr);
  EXPECT_NE(p.NativeDimensionButton, nullptr);
  EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
  EXPECT_EQ(Items(p.CustomPaletteCombo), (std::vector<std::string>{"Linear", "EmuStudio"}));
  EXPECT_EQ(p.CustomPaletteCombo->currentText().toStdString(), "EmuStudio");
  EXPECT_EQ(Items(p.ModeCombo), (std::vector<std::string>{"Black/white", "Gray", CColor, "Custom"}));
  // A 16-column strip of 4 rows holds the 64 colours that the editor test below counts.
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 4);
  ASSERT_NE(p.FixedPaletteStrip, nullptr);
  Arrange();
  ExpectSizedPaletteGroupsTopDown(p);
  // The picture's own size, in whole words.
  EXPECT_EQ(File().size(), size_t(32 / 4 * 2 * 16 + 20));
}

TEST_F(DVKPanels, ColourEditorShowsThe64Colours) {
  int32_t count = 0, calls = 0;
  // The hook stands in for the editor dialog and records how many colours it would show and how
  // often it is called.
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t) {
    count = APalette.Count();
    ++calls;
  };
  Open<CvSavePlatformDVK::TCvDvkEngine>(RainbowPicture(32, 16));
  PickText(Panel->ModeCombo, "Custom");
  ASSERT_TRUE(Panel->EditPaletteButton->isEnabled());
  Panel->EditPaletteButton->click();
  // The hook is cleared before the checks so that no later test inherits it.
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(count, 64);
}

TEST_F(DVKPanels, ControlsChangeTheFile) {
  Open<CvSavePlatformDVK::TCvDvkEngine>(RainbowPicture(32, 16));
  ExpectEachChangesTheFiles({
      {"size",
       [](TCvDestEngineUIEx& P) {
         // FireChange is called after setText so that the typed width is handled as an edit of the
         // entry.
         P.WidthEdit->setText(QStringLiteral("10"));
         P.WidthEdit->FireChange();
       },
       [this] {
         // A width typed as 10 is read back from the options as 12.
         EXPECT_EQ(Dest.Options()->GetWidth(), 12);
         const TBytes file = File();
         ASSERT_GE(file.size(), 4u);
         // Bytes 0 and 1 hold the width, low byte first, and bytes 2 and 3 hold the height.
         EXPECT_EQ(file[0] | (file[1] << 8), 12);
         const int32_t height = file[2] | (file[3] << 8);
         EXPECT_EQ(height, Dest.Options()->GetHeight());
         // As in the size check of the first test, a row takes width/4 words of 2 bytes, and the
         // file adds 20 bytes. A width of 12 gives 3 * 2 = 6 bytes a row, so a height of 16 would
         // give 116 bytes.
         EXPECT_EQ(file.size(), size_t(3 * 2 * height + 20));
       }},
      {"kind", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "Linear"); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
      {"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }},
  });
}

}  // namespace

}  // namespace CvDVKPanelsTest
