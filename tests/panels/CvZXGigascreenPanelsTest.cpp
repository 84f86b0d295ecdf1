// The option panels of the two gigascreen writers on a destination component
// with a loaded picture: their rows and first values, and every control
// changing the written files.
#include "PanelTestSupport.h"

#include "platforms/zx/CvSavePlatformZXGigascreen.h"
#include "platforms/zx/CvSavePlatformZXGigascreenUI.h"

namespace {

using namespace panel_test;
using CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumBWGigascreenEngine;
using CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenEngine;

// Adds nothing to PanelFixture; it only names the gigascreen test group.
class GigascreenPanels : public PanelFixture {};

TEST_F(GigascreenPanels, ColourPanelRows) {
  Open<TCvZxSpectrumGigascreenEngine>(RainbowPicture(64, 48));
  ASSERT_NE(dynamic_cast<TCvZxSpectrumGigascreenEngineUI*>(Panel.get()), nullptr);
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_EQ(p.WidthEdit, nullptr);
  EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
  EXPECT_EQ(Items(p.CustomPaletteCombo), std::vector<std::string>({"Pulsar (205)", "Linear", "Alone (160)"}));
  EXPECT_EQ(p.CustomPaletteCombo->currentText(), QStringLiteral("Linear"));
  // The palette label's focus control is the type combo, so the label's accelerator moves focus to
  // it.
  EXPECT_EQ(p.PaletteLabel->FocusControl(), p.CustomPaletteCombo);
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Gray", CColor}));
  EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
  // The strip shows the 256 pair colours.
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 16);
  EXPECT_TRUE(p.PaletteStrip->RefuseDrops());
  // The strip shows 256 pair colours, laid out as the 16 x 16 checked above.
  EXPECT_EQ(p.PaletteStrip->Palette().Count(), 256);
  ASSERT_NE(p.CalculationCombo, nullptr);
  EXPECT_EQ(Items(p.CalculationCombo), std::vector<std::string>({"Standard", "Linear"}));
  // Index 1 is "Linear", so picking "Standard" later is a real change.
  EXPECT_EQ(p.CalculationCombo->currentIndex(), 1);
  EXPECT_EQ(p.CalculationLabel->Caption(), QStringLiteral("&Calculation:"));
  EXPECT_EQ(p.CalculationLabel->FocusControl(), p.CalculationCombo);
  EXPECT_EQ(Items(p.ColorUsageCombo), std::vector<std::string>({"Dark and bright", "Dark only", "Bright only"}));
  EXPECT_EQ(p.MaxFlickeringTrackBar->value(), 100);
  // Safe mode starts off, so the single click in the change test turns it on.
  EXPECT_FALSE(p.SafeModeCheckBox->isChecked());
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  // Cell method starts on "V2", so picking index 0 later changes it.
  EXPECT_EQ(p.CellMethodCombo->currentText(), QStringLiteral("V2"));

  Arrange();
  ExpectTopDown({{"position", p.PositionCombo},
                 {"palette type", p.CustomPaletteCombo},
                 {"mode", p.ModeCombo},
                 {"strip", p.PaletteStrip},
                 {"calculation", p.CalculationCombo},
                 {"colour usage", p.ColorUsageCombo},
                 {"max flickering", p.MaxFlickeringTrackBar},
                 {"safe mode", p.SafeModeCheckBox},
                 {"dithering", p.MethodCombo}});
  // The calculation label sits left of its list, on its row.
  EXPECT_LT(p.CalculationLabel->x(), p.CalculationCombo->x());
  // The one-pixel margin lets the label start a pixel above its combo and still count as being on
  // the same row.
  EXPECT_GE(p.CalculationLabel->y(), p.CalculationCombo->y() - 1);
  EXPECT_LT(p.CalculationLabel->y(), p.CalculationCombo->y() + p.CalculationCombo->height());
}

TEST_F(GigascreenPanels, ColourPanelEachControlChangesTheFiles) {
  // Not 4:3, so that the position and the fill colour show.
  Open<TCvZxSpectrumGigascreenEngine>(RainbowPicture(96, 48));
  // Two files: the two-screen image of 13824 bytes and a second file of 14080 bytes, whose header
  // byte 5 is checked below.
  ASSERT_EQ(Files().size(), 13824u + 14080u);
  // The answer lives through the whole ExpectEachChangesTheFiles call, so clicking the fill colour
  // button picks blue.
  const TColorAnswer blue(QColor(0, 0, 255));
  ExpectEachChangesTheFiles({
      {"fill colour", [](TCvDestEngineUIEx& p) { p.FillColorButton->click(); }},
      {"position", [](TCvDestEngineUIEx& p) { PickText(p.PositionCombo, "Fit source in result"); }},
      {"palette type", [](TCvDestEngineUIEx& p) { PickText(p.CustomPaletteCombo, "Pulsar (205)"); }},
      {"calculation", [](TCvDestEngineUIEx& p) { PickText(p.CalculationCombo, "Standard"); }},
      {"colour usage", [](TCvDestEngineUIEx& p) { PickText(p.ColorUsageCombo, "Bright only"); }},
      {"max flickering", [](TCvDestEngineUIEx& p) { p.MaxFlickeringTrackBar->setValue(20); }},
      {"safe mode", [](TCvDestEngineUIEx& p) { p.SafeModeCheckBox->click(); }},
      {"cell method", [](TCvDestEngineUIEx& p) { Pick(p.CellMethodCombo, 0); }},
      {"error diffusion", [](TCvDestEngineUIEx& p) { p.ErrorDiffusionTrackBar->setValue(40); }},
      {"serpentine", [](TCvDestEngineUIEx& p) { p.SerpentineCheckBox->click(); }},
      {"lightness fix", [](TCvDestEngineUIEx& p) { p.LightnessFixTrackBar->setValue(40); }},
      {"saturation fix", [](TCvDestEngineUIEx& p) { p.SaturationFixTrackBar->setValue(-60); }},
      {"method", [](TCvDestEngineUIEx& p) { PickText(p.MethodCombo, "Ordered 4x4"); }},
      {"mode", [](TCvDestEngineUIEx& p) { PickText(p.ModeCombo, "Gray"); }},
  });
  // After the run, the options hold the last value of each control: Pulsar, Standard (so not
  // linear), bright only, 20, safe mode on after one click from off, and index 0 as V1.
  const TCvDestEngineOptions& o = *Dest.Options();
  EXPECT_EQ(o.PaletteType(), TCvPaletteType::ptPulsar);
  EXPECT_FALSE(o.LinearCalculation());
  EXPECT_EQ(o.ColorUsage(), TCvColorUsage::cuBrightOnly);
  EXPECT_EQ(o.MaxFlickering(), 20);
  EXPECT_TRUE(o.SafeMode());
  EXPECT_EQ(o.CellMethod(), TCvCellMethod::cmV1);
  // The fill colour reached the MultiArtist header: border blue.
  EXPECT_EQ(File(1).at(5), 1);

  // Two-level gray, dark: every attribute of both screens is white ink on black.
  PickText(Panel->ColorUsageCombo, "Dark only");
  // The usage change is converted explicitly before File(0) is read; the mode is still "Gray" from
  // the last entry above.
  Convert();
  const TBytes img = File(0);
  // The check covers both attribute areas, each 768 bytes, at 6144 and 13056.
  for (size_t offset : {size_t(6144), size_t(6912 + 6144)})
    for (size_t i = 0; i < 768; ++i) ASSERT_EQ(img[offset + i], 0x07) << offset + i;
}

TEST_F(GigascreenPanels, BlackAndWhitePanel) {
  Open<TCvZxSpectrumBWGigascreenEngine>(RainbowPicture(96, 48));
  ASSERT_NE(dynamic_cast<TCvZxSpectrumBWGigascreenEngineUI*>(Panel.get()), nullptr);
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(p.PositionCombo, nullptr);
  // The black and white panel has no aspect, palette, mode, colour-usage or cell-method controls.
  EXPECT_EQ(p.AspectCombo, nullptr);
  EXPECT_EQ(p.PaletteSeparator, nullptr);
  EXPECT_EQ(p.ModeCombo, nullptr);
  EXPECT_EQ(p.ColorUsageCombo, nullptr);
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  EXPECT_EQ(p.CellMethodCombo, nullptr);
  // Error diffusion starts at 90, so setting it to 30 later changes the files.
  EXPECT_EQ(p.ErrorDiffusionTrackBar->value(), 90);
  // 12288 bytes, which is 2 x 6144.
  ASSERT_EQ(Files().size(), 12288u);
  Arrange();
  ExpectTopDown({{"position", p.PositionCombo}, {"fill colour", p.FillColorButton}, {"dithering", p.MethodCombo}});

  // Bands around the picture, then white ones.
  const TColorAnswer white(QColor(255, 255, 255));
  // "Fit source in result" leaves bands around the picture, so the fill-colour click after it has
  // bands to turn white, and "Centred" then differs from the fitted layout.
  ExpectEachChangesTheFiles({
      {"position", [](TCvDestEngineUIEx& p) { PickText(p.PositionCombo, "Fit source in result"); }},
      {"fill colour", [](TCvDestEngineUIEx& p) { p.FillColorButton->click(); }},
      {"position", [](TCvDestEngineUIEx& p) { PickText(p.PositionCombo, "Centred"); }},
      {"error diffusion", [](TCvDestEngineUIEx& p) { p.ErrorDiffusionTrackBar->setValue(30); }},
      {"serpentine", [](TCvDestEngineUIEx& p) { p.SerpentineCheckBox->click(); }},
      {"lightness fix", [](TCvDestEngineUIEx& p) { p.LightnessFixTrackBar->setValue(50); }},
      {"saturation fix", [](TCvDestEngineUIEx& p) { p.SaturationFixTrackBar->setValue(-90); }},
      {"method", [](TCvDestEngineUIEx& p) { PickText(p.MethodCombo, "None"); }},
  });
}

}  // namespace
