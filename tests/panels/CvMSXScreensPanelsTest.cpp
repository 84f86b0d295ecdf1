// The option panels of the MSX Screen 2, 4 and 5 to 8 writers on a
// destination component with a loaded picture: their rows, and control
// changes that change the conversion.
#include "PanelTestSupport.h"
#include "platforms/msx/CvSavePlatformMSXBitmap.h"
#include "platforms/msx/CvSavePlatformMSXGigascreen.h"
#include "platforms/msx/CvSavePlatformMSXScreen2.h"

using namespace panel_test;
using namespace CvSavePlatformMSX;

namespace {

// Adds nothing to PanelFixture; each test opens its own engine.
class MSXScreensPanels : public PanelFixture {};

}  // namespace

TEST_F(MSXScreensPanels, Screen2ModesLimitsAndCellMethod) {
  Open<TCvMSXScr2Engine>(RainbowPicture(256, 192));
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_EQ(p.WidthEdit, nullptr);
  ASSERT_NE(p.PositionCombo, nullptr);
  EXPECT_EQ(p.CustomPaletteCombo, nullptr);
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor}));
  ASSERT_NE(p.CellMethodCombo, nullptr);
  ASSERT_NE(p.LimitInsideBlockCheckBox, nullptr);
  EXPECT_TRUE(p.LimitInsideBlockCheckBox->isEnabled());
  // The colour-mode file, kept as the baseline for the cell-method change.
  const TBytes color = File();
  ASSERT_EQ(color.size(), 14343u);

  // Picks whichever of the first two methods is not current, so the change is real whatever the
  // default is.
  Pick(p.CellMethodCombo, p.CellMethodCombo->currentIndex() == 0 ? 1 : 0);
  Convert();
  EXPECT_NE(File(), color);

  Pick(p.ModeCombo, 0);
  // Black/white mode disables both limit boxes.
  EXPECT_FALSE(p.LimitInsideBlockCheckBox->isEnabled());
  EXPECT_FALSE(p.LimitAtBoundaryCheckBox->isEnabled());
  Convert();
  const TBytes bw = File();
  // 8199 + 6144 = 14343, the whole file size, so the loop covers the last 6144 bytes; every one
  // must be 0xF1, the nibbles 15 and 1.
  for (size_t i = 8199; i < 8199 + 6144; ++i) ASSERT_EQ(bw[i], 0xF1) << i;
}

// A 128x192 picture; the mode offers only "Gray" and colour, and its strip is a 16 by 16 grid.
TEST_F(MSXScreensPanels, GigascreenModesAndFlickerLimit) {
  Open<TCvMSXScr2GigaScreenEngine>(RainbowPicture(128, 192));
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Gray", CColor}));
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 16);
  ASSERT_NE(p.MaxFlickeringTrackBar, nullptr);
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  const TBytes color = File();
  ASSERT_EQ(color.size(), 12290u);

  Pick(p.ModeCombo, 0);
  Convert();
  const TBytes gray = File();
  EXPECT_NE(gray, color);
  // Bytes 3074 to 6145, 3072 in all; as in the other gray modes each nibble must be 1, 14 or 15.
  for (size_t i = 3074; i < 6146; ++i)
    for (int c : {gray[i] >> 4, gray[i] & 15}) ASSERT_TRUE(c == 1 || c == 14 || c == 15) << i;
}

TEST_F(MSXScreensPanels, Screen4ChipAndModes) {
  Open<TCvMSXScr4Engine>(RainbowPicture(256, 192));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(p.CustomPaletteCombo, nullptr);
  EXPECT_EQ(Items(p.CustomPaletteCombo), std::vector<std::string>({"Yamaha V9938", "Yamaha V9958"}));
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor, "Custom"}));
  EXPECT_NE(p.EditPaletteButton, nullptr);
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 1);
  ASSERT_NE(p.FixedPaletteCombo, nullptr);
  const TBytes v9938 = File();

  Pick(p.CustomPaletteCombo, 1);
  // The palette type changes as soon as the item is picked, before any conversion.
  EXPECT_EQ(Dest.Options()->PaletteType(), TCvPaletteType::ptMSX9958);
  Convert();
  EXPECT_NE(File(), v9938);

  // The editor gets the chip's 512 colours, 32 a row.
  int32_t count = 0, columns = 0;
  // The hook is static and captures locals by reference, so it is cleared right after the click,
  // before those locals go out of scope or another test runs.
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t AColumns) {
    count = APalette.Count();
    columns = AColumns;
  };
  // "Custom" is chosen before the editor is opened.
  Pick(p.ModeCombo, 3);
  p.EditPaletteButton->click();
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
  EXPECT_EQ(count, 512);
  EXPECT_EQ(columns, 32);
}

TEST_F(MSXScreensPanels, BitmapModePanels) {
  struct TCase {
    const TCvDestEngineClass* Class;
    int32_t Width, Height;
    int32_t ModeCount;
    // Screen 8 is the one case with no strip, and then no fixed-palette list either.
    int32_t StripColumns;  // 0: no strip
  };
  const std::vector<TCase> cases = {
      {CvEngineClass<TCvMSXScr5Engine>(), 256, 212, 4, 16},
      {CvEngineClass<TCvMSXScr6InterlacedEngine>(), 64, 48, 6, 4},
      {CvEngineClass<TCvMSXScr7Engine>(), 512, 212, 4, 16},
      {CvEngineClass<TCvMSXScr8Engine>(), 256, 212, 3, 0},
  };
  for (const TCase& c : cases) {
    Open(c.Class, RainbowPicture(c.Width, c.Height));
    TCvDestEngineUIEx& p = *Panel;
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
    ASSERT_NE(p.WidthEdit, nullptr);
    EXPECT_NE(p.NativeDimensionButton, nullptr);
    ASSERT_NE(p.CustomPaletteCombo, nullptr);
    EXPECT_EQ(p.ModeCombo->count(), c.ModeCount);
    EXPECT_EQ(p.ModeCombo->itemText(0).toStdString(), "Black/white");
    EXPECT_EQ(p.CellMethodCombo, nullptr);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    EXPECT_NE(p.AuthorEdit, nullptr);
    // The strip and the fixed-palette list come and go together.
    if (c.StripColumns) {
      ASSERT_NE(p.PaletteStrip, nullptr);
      EXPECT_EQ(p.PaletteStrip->Columns(), c.StripColumns);
      EXPECT_NE(p.FixedPaletteCombo, nullptr);
    } else {
      EXPECT_EQ(p.PaletteStrip, nullptr);
      EXPECT_EQ(p.FixedPaletteCombo, nullptr);
    }
    const TBytes before = File();
    // Item 0, "Black/white", must change the file in every bitmap mode.
    Pick(p.ModeCombo, 0);
    Convert();
    EXPECT_NE(File(), before);
  }
}
