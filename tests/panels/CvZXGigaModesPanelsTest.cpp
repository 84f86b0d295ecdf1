// The option panels of the MultiGigascreen writers and of the two-frame
// interlaced writers v2 and v3, on a destination component with a loaded
// picture: their rows, and the controls changing the written files.
#include "PanelTestSupport.h"

#include "platforms/zx/CvSavePlatformZXGigaInterlaced.h"
#include "platforms/zx/CvSavePlatformZXGigaInterlacedUI.h"
#include "platforms/zx/CvSavePlatformZXGigascreenUI.h"
#include "platforms/zx/CvSavePlatformZXMultiGigascreen.h"

namespace {

using namespace panel_test;
using namespace CvSavePlatformZxSpectrum;

// Shared helpers for the MultiGigascreen and interlaced writer tests; the panel and the
// destination come from PanelFixture.
class ZXGigaModesPanels : public PanelFixture {
protected:
  // The template lets each writer be named as a pointer-to-member of one type in the mode table,
  // while the caller still chooses the picture.
  template <class TEngine>
  void OpenMode(const TCvPicture& APicture) {
    Open<TEngine>(APicture);
  }
  // The attribute areas of the two screens of an "lce" file.
  static void ExpectAllAttributes(const TBytes& ALce, const std::function<bool(uint8_t)>& ACheck) {
    // 13824 bytes are two screens of 6912, each a 6144-byte bitmap followed by 768 attribute
    // bytes, as the offsets below assume.
    ASSERT_EQ(ALce.size(), 13824u);
    // The attribute areas start at 6144 in the first screen and at 13056 in the second; ACheck
    // must hold for every byte of both.
    for (size_t offset : {size_t(6144), size_t(6912 + 6144)})
      for (size_t i = offset; i < offset + 768; ++i) ASSERT_TRUE(ACheck(ALce[i])) << i;
  }
};

TEST_F(ZXGigaModesPanels, GigascreenPanelOnTheFourMultiGigascreenWriters) {
  struct TMode {
    const char* Name;
    void (ZXGigaModesPanels::*Open)(const TCvPicture&);
    // The total size of what Files() returns for the mode, checked before any control is changed.
    size_t Bytes;
    uint8_t HeaderCellHeight;  // byte 4 of the MultiArtist header; 0: no header
  };
  const std::vector<TMode> modes = {
      {"8x4", &ZXGigaModesPanels::OpenMode<TCvZxSpectrumMultiGigascreen4Engine>, 15616, 4},
      {"8x2", &ZXGigaModesPanels::OpenMode<TCvZxSpectrumMultiGigascreen2Engine>, 18688, 2},
      {"8x1 (16)", &ZXGigaModesPanels::OpenMode<TCvZxSpectrumMultiGigascreen1V16Engine>, 19456, 1},
      {"8x1 (32)", &ZXGigaModesPanels::OpenMode<TCvZxSpectrumMultiGigascreen1V32Engine>, 24576, 0},
  };
  for (const TMode& mode : modes) {
    SCOPED_TRACE(mode.Name);
    (this->*mode.Open)(RainbowPicture(96, 48));
    // The four writers share the gigascreen panel class, so the same controls are tested on each
    // of them.
    ASSERT_NE(dynamic_cast<TCvZxSpectrumGigascreenEngineUI*>(Panel.get()), nullptr);
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_EQ(Files().size(), mode.Bytes);
    EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Gray", CColor}));
    // The strip holds 256 colours here, where the interlaced panels below hold 16.
    EXPECT_EQ(p.PaletteStrip->Palette().Count(), 256);
    ASSERT_NE(p.CalculationCombo, nullptr);
    // The second item is selected at first, so picking "Standard" in the changes below really is a
    // change.
    EXPECT_EQ(p.CalculationCombo->currentIndex(), 1);
    EXPECT_EQ(Items(p.ColorUsageCombo), std::vector<std::string>({"Dark and bright", "Dark only", "Bright only"}));
    EXPECT_EQ(p.MaxFlickeringTrackBar->value(), 100);
    ASSERT_NE(p.SafeModeCheckBox, nullptr);
    ASSERT_NE(p.CellMethodCombo, nullptr);

    // The 8x1 (32) writer has no header (its value is 0), so no byte is checked for it.
    if (mode.HeaderCellHeight) {
      EXPECT_EQ(File(0).at(4), mode.HeaderCellHeight);
    }

    // The rest of the panel's controls are shown on the gigascreen writer.
    ExpectEachChangesTheFiles({
        {"calculation", [](TCvDestEngineUIEx& p) { PickText(p.CalculationCombo, "Standard"); }},
        {"max flickering", [](TCvDestEngineUIEx& p) { p.MaxFlickeringTrackBar->setValue(10); }},
        {"cell method", [](TCvDestEngineUIEx& p) { PickText(p.CellMethodCombo, "V1"); }},
    });
  }
}

// A V1-named engine with a V1-named panel class, used as the interlaced v2 writer that this test
// covers.
TEST_F(ZXGigaModesPanels, InterlacedV2PanelWithItsStyle) {
  Open<TCvZxSpectrumGigaInterlacedV1Engine>(RainbowPicture(96, 48));
  ASSERT_NE(dynamic_cast<TCvZxSpectrumGigaInterlacedV1EngineUI*>(Panel.get()), nullptr);
  TCvDestEngineUIEx& p = *Panel;
  // One "lce" file of two full screens, the size ExpectAllAttributes requires.
  ASSERT_EQ(Files().size(), 13824u);
  EXPECT_EQ(p.WidthEdit, nullptr);
  EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
  EXPECT_EQ(Items(p.CustomPaletteCombo), std::vector<std::string>({"Pulsar (205)", "Linear", "Alone (160)"}));
  EXPECT_EQ(p.CustomPaletteCombo->currentText(), QStringLiteral("Linear"));
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Gray", CColor}));
  EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 1);
  // The strip shows the palette for reading only and does not take dropped colours.
  EXPECT_TRUE(p.PaletteStrip->RefuseDrops());
  EXPECT_EQ(p.CalculationCombo, nullptr);
  EXPECT_EQ(Items(p.ColorUsageCombo), std::vector<std::string>({"Dark and bright", "Dark only", "Bright only"}));
  EXPECT_EQ(p.MaxFlickeringTrackBar, nullptr);
  ASSERT_NE(p.StyleCombo, nullptr);
  EXPECT_EQ(Items(p.StyleCombo), std::vector<std::string>({"Lines", "Chessboard", "Mixed"}));
  EXPECT_EQ(p.StyleCombo->currentText(), QStringLiteral("Lines"));
  // The "&" marks the accelerator letter of the label's caption.
  EXPECT_EQ(p.StyleLabel->Caption(), QStringLiteral("St&yle:"));
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  Arrange();
  ExpectTopDown({{"position", p.PositionCombo},
                 {"palette type", p.CustomPaletteCombo},
                 {"mode", p.ModeCombo},
                 {"strip", p.PaletteStrip},
                 {"colour usage", p.ColorUsageCombo},
                 {"style", p.StyleCombo},
                 {"dithering", p.MethodCombo},
                 {"cell method", p.CellMethodCombo}});

  // Each entry must change the files compared with the entry before it, so the two style entries
  // test Chessboard and then Mixed in turn.
  ExpectEachChangesTheFiles({
      {"style", [](TCvDestEngineUIEx& p) { PickText(p.StyleCombo, "Chessboard"); },
       [this] {
         // Equal attributes in both screens.
         const TBytes lce = Files();
         ASSERT_EQ(lce.size(), 13824u);
         // Under Chessboard the 768 attribute bytes of screen one (6144 to 6912) must equal those
         // of screen two (starting at 13056 = 6912 + 6144).
         EXPECT_TRUE(std::equal(lce.begin() + 6144, lce.begin() + 6912, lce.begin() + 13056));
       }},
      {"style", [](TCvDestEngineUIEx& p) { PickText(p.StyleCombo, "Mixed"); }},
      {"position", [](TCvDestEngineUIEx& p) { PickText(p.PositionCombo, "Fit source in result"); }},
      {"palette type", [](TCvDestEngineUIEx& p) { PickText(p.CustomPaletteCombo, "Pulsar (205)"); }},
      {"colour usage", [](TCvDestEngineUIEx& p) { PickText(p.ColorUsageCombo, "Bright only"); },
       [this] { ExpectAllAttributes(Files(), [](uint8_t b) { return (b & 0x40) != 0; }); }},
      {"cell method", [](TCvDestEngineUIEx& p) { PickText(p.CellMethodCombo, "V2"); }},
      {"method", [](TCvDestEngineUIEx& p) { PickText(p.MethodCombo, "Ordered 4x4"); }},
      {"mode", [](TCvDestEngineUIEx& p) { PickText(p.ModeCombo, "Gray"); }},
  });
  // The style combo is written to the options, and after the later changes it still holds the last
  // style picked, Mixed.
  EXPECT_EQ(Dest.Options()->FlickerStyle(), TCvFlickerStyle::fsMixed);
  // The preview is twice as wide as the picture.
  EXPECT_EQ(Dest.ResultBitmap32()->Width(), 512);
  // The height is doubled as well as the width.
  EXPECT_EQ(Dest.ResultBitmap32()->Height(), 384);
}

// The interlaced v3 writer, on a square 96 x 96 picture.
TEST_F(ZXGigaModesPanels, InterlacedV3PanelWithoutPaletteMode) {
  Open<TCvZxSpectrumGigaInterlacedV2Engine>(RainbowPicture(96, 96));
  ASSERT_NE(dynamic_cast<TCvZxSpectrumGigaInterlacedV2EngineUI*>(Panel.get()), nullptr);
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_EQ(Files().size(), 13824u);
  EXPECT_EQ(p.WidthEdit, nullptr);
  // The palette separator is present even though this panel has no mode combo.
  ASSERT_NE(p.PaletteSeparator, nullptr);
  EXPECT_EQ(Items(p.CustomPaletteCombo), std::vector<std::string>({"Pulsar (205)", "Linear", "Alone (160)"}));
  EXPECT_EQ(p.ModeCombo, nullptr);
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 1);
  // Only 16 colours are in the strip, where the gigascreen panels show 256.
  EXPECT_EQ(p.PaletteStrip->Palette().Count(), 16);
  // The usage the pair search cannot honour is not offered.
  EXPECT_EQ(Items(p.ColorUsageCombo), std::vector<std::string>({"Dark and bright", "Dark only", "Bright only"}));
  EXPECT_EQ(p.StyleCombo, nullptr);
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  EXPECT_EQ(p.CellMethodCombo, nullptr);
  // This writer starts on ordered 8x8 dithering, so "Floyd-Steinberg" in the changes below is a
  // real change that lets the diffusion and serpentine controls take effect.
  EXPECT_EQ(p.MethodCombo->currentText(), QStringLiteral("Ordered 8x8"));
  Arrange();
  ExpectTopDown({{"position", p.PositionCombo},
                 {"palette type", p.CustomPaletteCombo},
                 {"strip", p.PaletteStrip},
                 {"colour usage", p.ColorUsageCombo},
                 {"dithering", p.MethodCombo}});

  // The two colour-usage entries check opposite rules: bit 0x40 must be set in every attribute
  // after "Bright only" and clear in every attribute after "Dark only".
  ExpectEachChangesTheFiles({
      {"position", [](TCvDestEngineUIEx& p) { PickText(p.PositionCombo, "Fit source in result"); }},
      {"pixel aspect", [](TCvDestEngineUIEx& p) { PickText(p.AspectCombo, "1:1"); }},
      {"palette type", [](TCvDestEngineUIEx& p) { PickText(p.CustomPaletteCombo, "Alone (160)"); }},
      {"colour usage", [](TCvDestEngineUIEx& p) { PickText(p.ColorUsageCombo, "Bright only"); },
       [this] { ExpectAllAttributes(Files(), [](uint8_t b) { return (b & 0x40) != 0; }); }},
      {"colour usage", [](TCvDestEngineUIEx& p) { PickText(p.ColorUsageCombo, "Dark only"); },
       [this] { ExpectAllAttributes(Files(), [](uint8_t b) { return (b & 0x40) == 0; }); }},
      {"method", [](TCvDestEngineUIEx& p) { PickText(p.MethodCombo, "Floyd-Steinberg"); }},
      {"error diffusion", [](TCvDestEngineUIEx& p) { p.ErrorDiffusionTrackBar->setValue(30); }},
      {"serpentine", [](TCvDestEngineUIEx& p) { p.SerpentineCheckBox->click(); }},
  });
  // None of the changes may leave an error on the destination.
  EXPECT_EQ(Dest.ErrorMessage(), "");
}

}  // namespace
