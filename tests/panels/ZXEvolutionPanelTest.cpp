// The option panels of the ZX Evolution writers on a destination component
// with a loaded picture: their rows and first values, the palette editor
// offered for the four-level sets only, and type, mode and size changes
// that change the file.
#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "platforms/zx/CvSavePlatformZXEvolution.h"
#include "platforms/zx/CvSavePlatformZXEvolutionUI.h"

namespace {

using namespace panel_test;
using namespace CvSavePlatformZxEvolution;

// ZXEvolutionPanels adds nothing to PanelFixture.
class ZXEvolutionPanels : public PanelFixture {};

TEST_F(ZXEvolutionPanels, ControlsEditorAndChanges) {
  // The 256 x 192 four-bit engine, given a picture of the same size.
  Open<TCvZxEvolution256x192x4Engine>(RainbowPicture(256, 192));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(dynamic_cast<TCvZxEvolution4EngineUI*>(&p), nullptr);
  ASSERT_NE(p.WidthEdit, nullptr);
  ASSERT_NE(p.NativeDimensionButton, nullptr);
  ASSERT_NE(p.AspectCombo, nullptr);
  // Two aspects are offered, and "5:6" comes first.
  EXPECT_EQ(Items(p.AspectCombo), std::vector<std::string>({"5:6", "1:1"}));
  EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
  ASSERT_NE(p.CustomPaletteCombo, nullptr);
  EXPECT_EQ(Items(p.CustomPaletteCombo),
            std::vector<std::string>({"EGA (00, 55, AA, FF)", "EGA + PWM 1 bit", "EGA + PWM 2 bit", "EGA + PWM 3 bit",
                                      "Pentevo (00, 5D, A2, FF)", "Pentevo + PWM 1 bit", "Pentevo + PWM 2 bit",
                                      "Pentevo + PWM 3 bit", "Video DAC"}));
  EXPECT_EQ(p.CustomPaletteCombo->currentText(), QStringLiteral("EGA (00, 55, AA, FF)"));
  ASSERT_NE(p.ModeCombo, nullptr);
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor, "Custom"}));
  EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
  ASSERT_NE(p.PaletteStrip, nullptr);
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  // The full strip is 16 x 4, which is 64 entries, the same count the editor is offered below.
  EXPECT_EQ(p.PaletteStrip->Rows(), 4);
  ASSERT_NE(p.FixedPaletteStrip, nullptr);
  EXPECT_EQ(p.FixedPaletteStrip->Columns(), 16);
  EXPECT_EQ(p.FixedPaletteStrip->Rows(), 1);
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  EXPECT_EQ(p.CellMethodCombo, nullptr);
  // The first file, made with the starting type and colour mode, is 24624 bytes.
  EXPECT_EQ(File(0).size(), 24624u);

  // "Edit..." works on the four-level sets only, on the type's 64 colours.
  int32_t offered = 0, columns = 0;
  // The hook records the palette size and the column count the editor would show.
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t AColumns) {
    offered = APalette.Count();
    columns = AColumns;
  };
  PickText(p.ModeCombo, "Custom");
  ASSERT_NE(p.EditPaletteButton, nullptr);
  EXPECT_TRUE(p.EditPaletteButton->isEnabled());
  p.EditPaletteButton->click();
  EXPECT_EQ(offered, 64);
  // The 64 colours are offered in 8 columns.
  EXPECT_EQ(columns, 8);
  // Each entry pairs a type index with whether Edit must be enabled under "Custom".
  struct TEditable {
    int Type;
    bool Enabled;
  };
  // Indexes 1, 4, 7 and 8 are "EGA + PWM 1 bit", "Pentevo (00, 5D, A2, FF)", "Pentevo + PWM 3 bit"
  // and "Video DAC"; only 4 enables the button. The loop leaves the type on index 8.
  for (const TEditable& e : {TEditable{1, false}, TEditable{4, true}, TEditable{7, false}, TEditable{8, false}}) {
    Pick(p.CustomPaletteCombo, e.Type);
    EXPECT_EQ(p.EditPaletteButton->isEnabled(), e.Enabled) << p.CustomPaletteCombo->currentText().toStdString();
  }
  // Clearing the static hook keeps it out of later tests.
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
  // The reference conversion uses type "Video DAC" with mode "Custom".
  Convert();

  ExpectEachChangesTheFiles({
      {"type EGA + PWM 3 bit", [](TCvDestEngineUIEx& APanel) { Pick(APanel.CustomPaletteCombo, 3); }},
      {"type Pentevo + PWM 3 bit", [](TCvDestEngineUIEx& APanel) { Pick(APanel.CustomPaletteCombo, 7); }},
      {"mode Gray", [](TCvDestEngineUIEx& APanel) { PickText(APanel.ModeCombo, "Gray"); }},
      {"mode Black/white", [](TCvDestEngineUIEx& APanel) { PickText(APanel.ModeCombo, "Black/white"); },
       [this] { EXPECT_EQ(File(0).size(), 16u + 4u + 128u * 192u); }},
      {"aspect 5:6", [](TCvDestEngineUIEx& APanel) { Pick(APanel.AspectCombo, 0); }},
  });
}

TEST_F(ZXEvolutionPanels, The256ColourModesShowSixteenRows) {
  // The 360 x 288 eight-bit engine, given a picture of the same size.
  Open<TCvZxEvolution360x288x8Engine>(RainbowPicture(360, 288));
  ASSERT_NE(dynamic_cast<TCvZxEvolution8EngineUI*>(Panel.get()), nullptr);
  // 16 rows of 16 give the 256 entries.
  EXPECT_EQ(Panel->PaletteStrip->Rows(), 16);
  const TBytes file = File(0);
  ASSERT_GE(file.size(), 16u);
  // Byte 7 is 2. Bytes 8 to 11 hold the width and height, low byte first; for example, 360 is
  // stored as 0x68, 0x01.
  EXPECT_EQ(file[7], 2);
  EXPECT_EQ(file[8] | (file[9] << 8), 360);
  EXPECT_EQ(file[10] | (file[11] << 8), 288);
  // Index 8 is "Video DAC".
  ExpectEachChangesTheFiles({
      {"type Video DAC", [](TCvDestEngineUIEx& APanel) { Pick(APanel.CustomPaletteCombo, 8); }},
  });
}

}  // namespace
