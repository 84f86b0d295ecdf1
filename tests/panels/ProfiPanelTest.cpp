// The option panel of the Profi writer on a destination component with a
// loaded picture: its rows and first values, the editor offered only for
// "16 from 256 colors", and changes that reach the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "platforms/zx/CvPlatformProfi.h"
#include "platforms/zx/CvSavePlatformProfi.h"
#include "platforms/zx/CvSavePlatformProfiUI.h"

namespace {

using namespace panel_test;
using CvSavePlatformProfi::TCvProfiEngine;

// ProfiPanel adds nothing to PanelFixture; the test relies on its Open, Panel, Dest, File,
// Convert, Arrange and ExpectEachChangesTheFiles.
class ProfiPanel : public PanelFixture {};

TEST_F(ProfiPanel, ControlsAndChanges) {
  // Opens a 128 x 60 picture with the Profi engine, and Panel is the option panel built for it.
  Open<TCvProfiEngine>(RainbowPicture(128, 60));
  TCvDestEngineUIEx& p = *Panel;
  // The cast checks that the panel is the Profi colour panel; the checks after it reach the
  // controls through the base reference.
  ASSERT_NE(dynamic_cast<TCvProfiColorEngineUI*>(&p), nullptr);
  ASSERT_NE(p.WidthEdit, nullptr);
  ASSERT_NE(p.HeightEdit, nullptr);
  ASSERT_NE(p.NativeDimensionButton, nullptr);
  // The size edits start at the options' own width and height, so the panel and the writer agree
  // before anything is changed.
  EXPECT_EQ(p.WidthEdit->GetValue(), Dest.Options()->GetWidth());
  EXPECT_EQ(p.HeightEdit->GetValue(), Dest.Options()->GetHeight());
  ASSERT_NE(p.AspectCombo, nullptr);
  EXPECT_EQ(Items(p.AspectCombo), std::vector<std::string>({"3:4", "1:1"}));
  EXPECT_EQ(p.AspectCombo->currentText(), QStringLiteral("3:4"));
  // A null pointer means the panel has no such row; this writer has no fill-as-border choice.
  EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
  ASSERT_NE(p.CustomPaletteCombo, nullptr);
  EXPECT_EQ(Items(p.CustomPaletteCombo), std::vector<std::string>({"15 colors", "16 from 256 colors"}));
  EXPECT_EQ(p.CustomPaletteCombo->currentText(), QStringLiteral("16 from 256 colors"));
  ASSERT_NE(p.ModeCombo, nullptr);
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor, "Custom"}));
  EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
  // The strip for "16 from 256 colors" is a single row of 16 colours.
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 1);
  ASSERT_NE(p.FixedPaletteStrip, nullptr);
  EXPECT_EQ(p.FixedPaletteStrip->Columns(), 16);
  EXPECT_EQ(p.FixedPaletteStrip->Rows(), 1);
  EXPECT_TRUE(p.FixedPaletteCombo->isEnabled());
  EXPECT_NE(p.LimitInsideBlockCheckBox, nullptr);
  EXPECT_NE(p.LimitAtBoundaryCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  ASSERT_NE(p.EditPaletteButton, nullptr);
  // The editor button starts disabled because the mode is the colour mode; it becomes enabled only
  // once "Custom" is picked.
  EXPECT_FALSE(p.EditPaletteButton->isEnabled());

  // The controls get positions only after Arrange; each listed control is expected to lie below
  // the one before it.
  Arrange();
  ExpectTopDown({{"dimension", p.WidthEdit},
                 {"position", p.PositionCombo},
                 {"aspect", p.AspectCombo},
                 {"palette", p.PaletteSeparator},
                 {"kind", p.CustomPaletteCombo},
                 {"mode", p.ModeCombo},
                 {"strip", p.PaletteStrip},
                 {"fixed palette", p.FixedPaletteCombo},
                 {"dithering", p.DitheringSeparator},
                 {"cell method", p.CellMethodCombo}});

  // "Custom" of "16 from 256 colors": the editor offers the 256 Profi colours.
  PickText(p.ModeCombo, "Custom");
  // With "Custom" picked, the button is enabled.
  EXPECT_TRUE(p.EditPaletteButton->isEnabled());
  int32_t offered = 0;
  TCvStdRGBColor third{};
  // EditPaletteHook is static and stands in for the editor. It records the palette it is given,
  // capturing by reference so that offered and third are filled in when the button is clicked.
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t) {
    offered = APalette.Count();
    third = APalette.GetStdRGB(3);
  };
  p.EditPaletteButton->click();
  // The hook is cleared at once so that later tests do not run it.
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
  EXPECT_EQ(offered, 256);
  // Entry 3 of the offered palette is pure blue.
  EXPECT_EQ(third, StdRGBColor(0, 0, 255));
  // Converts with the current settings before the changes below are applied one by one.
  Convert();

  ExpectEachChangesTheFiles({
      {"kind", [](TCvDestEngineUIEx& q) { PickText(q.CustomPaletteCombo, "15 colors"); },
       [&] {
         // "15 colors" sets the palette type to ptColored15 and disables both the editor button
         // and the fixed palette combo.
         EXPECT_EQ(Dest.Options()->PaletteType(), TCvPaletteType::ptColored15);
         EXPECT_FALSE(p.EditPaletteButton->isEnabled());
         EXPECT_FALSE(p.FixedPaletteCombo->isEnabled());
         // Byte 9 of the first file is 0x00 with 15 colours, and 0x13 once "16 from 256 colors" is
         // picked again.
         EXPECT_EQ(File(0)[9], 0x00);
       }},
      {"mode", [](TCvDestEngineUIEx& q) { PickText(q.ModeCombo, "Black/white"); },
       [&] {
         const TBytes file = File(0);
         // In "Black/white" mode, byte 4 is 8 and the file is exactly GetProfiGrfMonoSize bytes
         // for the current width and height.
         EXPECT_EQ(file[4], 8);
         EXPECT_EQ(file.size(), size_t(CvPlatformProfi::GetProfiGrfMonoSize(Dest.Options()->GetWidth(),
                                                                             Dest.Options()->GetHeight())));
       }},
      {"kind back", [](TCvDestEngineUIEx& q) { PickText(q.CustomPaletteCombo, "16 from 256 colors"); },
       [&] { EXPECT_EQ(File(0)[9], 0x13); }},
      {"mode back", [](TCvDestEngineUIEx& q) { PickText(q.ModeCombo, CColor.c_str()); }},
      {"width",
       [](TCvDestEngineUIEx& q) {
         // The text is set first, and FireChange then passes it on as a change for the panel to
         // handle.
         q.WidthEdit->setText("100");
         q.WidthEdit->FireChange();
       },
       [&] {
         const TBytes file = File(0);
         // Bytes 0 and 1 hold the width, low byte first: 100 is stored as 100 and 0.
         EXPECT_EQ(file[0] | (file[1] << 8), 100);
       }},
      {"cell method", [](TCvDestEngineUIEx& q) { Pick(q.CellMethodCombo, 1); },
       [&] { EXPECT_EQ(Dest.Options()->CellMethod(), TCvCellMethod::cmV2); }},
  });
}

}  // namespace
