// The option panel of the ULAplus writers on a destination component with a
// loaded picture: its rows and first values, and type and mode changes that
// change the file.
#include <set>

#include "PanelTestSupport.h"
#include "platforms/zx/CvPlatformZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformZXUlaPlusUI.h"

using namespace panel_test;
using namespace CvSavePlatformZxSpectrumULAPlus;

namespace {

// ULAPlusPanel adds nothing to PanelFixture.
class ULAPlusPanel : public PanelFixture {};

}  // namespace

TEST_F(ULAPlusPanel, ControlsAndChanges) {
  // A 256 x 192 picture opened with the ULAplus engine.
  Open<TCvULAPlusEngine>(RainbowPicture(256, 192));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(dynamic_cast<TCvULAPlusEngineUI*>(&p), nullptr);
  // There is no width edit, so this panel offers no way to change the size.
  EXPECT_EQ(p.WidthEdit, nullptr);
  ASSERT_NE(p.PositionCombo, nullptr);
  EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
  ASSERT_NE(p.CustomPaletteCombo, nullptr);
  EXPECT_EQ(Items(p.CustomPaletteCombo), std::vector<std::string>({"v1.0", "v1.1", "v1.1 (Gray)"}));
  // "v1.1" is the starting type.
  EXPECT_EQ(p.CustomPaletteCombo->currentText(), QStringLiteral("v1.1"));
  ASSERT_NE(p.ModeCombo, nullptr);
  EXPECT_EQ(Items(p.ModeCombo),
            std::vector<std::string>({"Gray", "Color (17 colors)", "Color (64 colors, slow)", "Custom"}));
  EXPECT_EQ(p.ModeCombo->currentText(), QStringLiteral("Color (17 colors)"));
  ASSERT_NE(p.EditPaletteButton, nullptr);
  EXPECT_EQ(p.EditPaletteButton->text(), QStringLiteral("Edit..."));
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  // The full strip is 16 x 16, which is 256 entries. The fixed strip is one row of 17.
  EXPECT_EQ(p.PaletteStrip->Rows(), 16);
  ASSERT_NE(p.FixedPaletteStrip, nullptr);
  EXPECT_EQ(p.FixedPaletteStrip->Columns(), 17);
  EXPECT_EQ(p.FixedPaletteStrip->Rows(), 1);
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  EXPECT_EQ(p.LimitAtBoundaryCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  EXPECT_EQ(p.CellMethodLabel->Caption(), QStringLiteral("Cell method:"));
  // Kept as the v1.1 reference. Its 6976 bytes are 6912 bytes followed by the 64 bytes from offset
  // 6912 that are compared below.
  const TBytes v11 = File();
  ASSERT_EQ(v11.size(), 6976u);

  // Another type: other codes in the colour table.
  Pick(p.CustomPaletteCombo, 0);
  EXPECT_EQ(Dest.Options()->PaletteType(), TCvPaletteType::ptV10);
  Convert();
  const TBytes v10 = File();
  // Only the tail from 6912 on is compared, and it must differ between v1.0 and v1.1.
  EXPECT_NE(TBytes(v10.begin() + 6912, v10.end()), TBytes(v11.begin() + 6912, v11.end()));

  // "Gray" under "v1.0": only the four exact grays, in CLUT 0.
  Pick(p.ModeCombo, 0);
  EXPECT_EQ(Dest.Options()->PaletteMode(), TCvPaletteMode::pmGray);
  Convert();
  const TBytes gray = File();
  // Each of the 64 tail bytes must be one of these four values. From 6928 on, which is past the
  // first 16, every byte must be 0.
  const std::set<uint8_t> grays{0, 109, 146, 255};
  for (size_t i = 6912; i < 6976; ++i) {
    EXPECT_TRUE(grays.count(gray[i])) << i;
    if (i >= 6928) {
      EXPECT_EQ(gray[i], 0) << i;
    }
  }

  // The editor opens on the type's 256 colours.
  int32_t offered = 0;
  TCvStdRGBColor blue{};
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t) {
    offered = APalette.Count();
    blue = APalette.GetStdRGB(2);
  };
  // Index 3 is "Custom", which the editor needs.
  Pick(p.ModeCombo, 3);
  p.EditPaletteButton->click();
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
  EXPECT_EQ(offered, 256);
  // The type is still v1.0, so entry 2 must equal GetULAplusColor(2, ptV10).
  EXPECT_EQ(blue, CvPlatformZxSpectrumUlaPlus::GetULAplusColor(2, TCvPaletteType::ptV10));
}

// The Timex engine uses the same panel class, and its file is 12352 bytes.
TEST_F(ULAPlusPanel, TimexModeHasThePanelToo) {
  Open<TCvULAPlusTimexEngine>(RainbowPicture(256, 192));
  ASSERT_NE(dynamic_cast<TCvULAPlusEngineUI*>(Panel.get()), nullptr);
  EXPECT_EQ(File().size(), 12352u);
}
