// The option panel of the MSX Screen 3 writer on a destination component
// with a loaded picture: its rows, and the palette mode reaching the file.
#include "PanelTestSupport.h"

#include <set>

#include "platforms/msx/CvSavePlatformMSX.h"
#include "platforms/msx/CvSavePlatformMSXUI.h"

namespace {

using namespace panel_test;

// Reads the first file of the conversion; the tests compare the set of colours used, not where
// they are used.
class MSXPanels : public PanelFixture {
protected:
  // Every colour number of the pattern table.
  std::set<int> Nibbles() const {
    const TBytes file = File(0);
    std::set<int> result;
    // Bytes before index 7 are left out; each later byte gives two colour numbers, the high and
    // the low nibble, so 0xF1 adds 15 and 1.
    for (size_t i = 7; i < file.size(); ++i) {
      result.insert(file[i] >> 4);
      result.insert(file[i] & 15);
    }
    return result;
  }
};

TEST_F(MSXPanels, Screen3) {
  Open<CvSavePlatformMSX::TCvMSXScr3Engine>(RainbowPicture(128, 96));
  ASSERT_EQ(typeid(*Panel), typeid(TCvMSXScr3EngineUI));
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_EQ(p.WidthEdit, nullptr);
  ASSERT_NE(p.PositionCombo, nullptr);
  EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
  EXPECT_EQ(p.PaletteSeparator->Caption(), QStringLiteral("Palette"));
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor}));
  EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
  EXPECT_EQ(p.PaletteStrip, nullptr);
  EXPECT_EQ(p.CustomPaletteCombo, nullptr);
  EXPECT_EQ(p.MethodCombo->currentText(), QStringLiteral("None"));
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  EXPECT_EQ(p.CellMethodCombo, nullptr);
  Arrange();
  ExpectTopDown({{"position", p.PositionCombo},
                 {"fill colour", p.FillColorButton},
                 {"palette", p.PaletteSeparator},
                 {"mode", p.ModeCombo},
                 {"dithering", p.DitheringSeparator}});

  // The size is checked before Nibbles reads past index 7.
  ASSERT_EQ(Files().size(), 1543u);
  const std::set<int> colour = Nibbles();
  // The colour mode never writes colour 0 and uses more than six colours for the rainbow.
  EXPECT_EQ(colour.count(0), 0u);
  EXPECT_GT(colour.size(), 6u);
  // The last step returns to colour mode and must rebuild the exact set of the first conversion.
  ExpectEachChangesTheFiles({
      {"black/white", [](TCvDestEngineUIEx& q) { Pick(q.ModeCombo, 0); },
       [&] { EXPECT_EQ(Nibbles(), std::set<int>({1, 15})); }},
      {"gray", [](TCvDestEngineUIEx& q) { Pick(q.ModeCombo, 1); },
       [&] {
         const std::set<int> grays = Nibbles();
         EXPECT_GE(grays.size(), 2u);
         // Gray mode may use only colours 1, 14 and 15, at least two of them.
         for (int n : grays) EXPECT_TRUE(n == 1 || n == 14 || n == 15) << n;
       }},
      {"colour", [](TCvDestEngineUIEx& q) { Pick(q.ModeCombo, 2); }, [&] { EXPECT_EQ(Nibbles(), colour); }},
  });
}

}  // namespace
