// The option panels of the BK-0011 and Lvov writers on a destination
// component with a loaded picture: the groups of each mode, the palette
// lists with their pictures, the number "Auto" found, and controls that
// change the files.
#include "PanelTestSupport.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "app/controls/CvPaletteControls.h"
#include "platforms/eastern/CvPlatformLvov.h"
#include "platforms/eastern/CvSavePlatformBK0010.h"
#include "platforms/eastern/CvSavePlatformLvov.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace bk0010_lvov_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformBK0010;

// The index is set and Change() is called on the combo, so the panel's handler runs as it would
// after a user's choice.
void PickEx(TCvComboBoxEx* ACombo, int AIndex) {
  ACombo->setCurrentIndex(AIndex);
  ACombo->Change();
}

using BK0010LvovPanels = PanelFixture;

TEST_F(BK0010LvovPanels, GroupsOfEachMode) {
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Aspects;
    std::vector<std::string> Modes;  // empty: no mode list
    int32_t ListItems;               // 0: no palette list
    int32_t StripColumns, StripRows;  // 0: no strip
    bool Flickering;
  };
  // BK2 is the only case with flickering and a 4x4 strip; the two mono engines have no mode list,
  // no palette list and no strip.
  const std::vector<TCase> cases{
      {CvEngineClass<TCvBK1Engine>(), {"1:1", "4:3"}, {"Black/white", CColor}, 17, 4, 1, false},
      {CvEngineClass<TCvBK1PCHGEngine>(), {"1:1", "4:3"}, {}, 0, 14, 1, false},
      {CvEngineClass<TCvBK2Engine>(), {"1:1", "4:3"}, {"Gray", CColor}, 17, 4, 4, true},
      {CvEngineClass<TCvBKMonoEngine>(), {"1:1", "2:3"}, {}, 0, 0, 0, false},
      {CvEngineClass<TCvBKMono2Engine>(), {"1:1", "2:3"}, {}, 0, 0, 0, false},
      {CvEngineClass<CvSavePlatformLvov::TCvLvov2Engine>(), {"1:1", "7:5"}, {}, 43, 4, 1, false},
      {CvEngineClass<CvSavePlatformLvov::TCvLvovEngine>(), {"1:1", "7:5"}, {}, 43, 4, 1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    Open(c.Class, RainbowPicture(32, 16));
    TCvDestEngineUIEx& p = *Panel;
    EXPECT_EQ(p.WidthEdit, nullptr);
    ASSERT_NE(p.AspectCombo, nullptr);
    // Only the combo's items are sorted, so each case must list its aspects already in sorted
    // order.
    EXPECT_EQ(Sorted(Items(p.AspectCombo)), c.Aspects);
    if (c.Modes.empty()) {
      EXPECT_EQ(p.ModeCombo, nullptr);
    } else {
      ASSERT_NE(p.ModeCombo, nullptr);
      EXPECT_EQ(Items(p.ModeCombo), c.Modes);
    }
    // A panel without the palette list counts as 0 items, matching the cases with ListItems 0, and
    // its label exists only together with the list.
    EXPECT_EQ(p.PaletteIndexCombo ? p.PaletteIndexCombo->count() : 0, c.ListItems);
    EXPECT_EQ(p.PaletteIndexLabel != nullptr, c.ListItems > 0);
    if (c.StripColumns) {
      ASSERT_NE(p.PaletteStrip, nullptr);
      EXPECT_EQ(p.PaletteStrip->Columns(), c.StripColumns);
      EXPECT_EQ(p.PaletteStrip->Rows(), c.StripRows);
    } else {
      // Without a strip, the palette separator must be absent too.
      EXPECT_EQ(p.PaletteSeparator, nullptr);
    }
    EXPECT_EQ(p.MaxFlickeringTrackBar != nullptr, c.Flickering);
    Arrange();
    // Position above dithering holds for every engine; engines with a palette list put the list
    // and strip between them, and BK2 adds the flickering bar between strip and dithering.
    ExpectTopDown({{"position", p.PositionCombo}, {"dithering", p.MethodCombo}});
    if (c.ListItems) ExpectTopDown({{"position", p.PositionCombo}, {"palette", p.PaletteIndexCombo},
                                    {"strip", p.PaletteStrip}, {"dithering", p.MethodCombo}});
    if (c.Flickering)
      ExpectTopDown({{"strip", p.PaletteStrip}, {"flickering", p.MaxFlickeringTrackBar}, {"dithering", p.MethodCombo}});
  }
}

TEST_F(BK0010LvovPanels, PaletteListsCaptionTheirColoursWithPictures) {
  struct TCase {
    const TCvDestEngineClass* Class;
    int32_t Visible;
    const char* First;
    const char* Last;
    uint32_t FirstPicture[4];
  };
  // BK1 lists "Auto" plus palettes 0 to 15, 17 items shown at once; the Lvov list has 43 items but
  // shows 15. Each FirstPicture holds the first palette's four colours as 0xRRGGBB.
  const TCase cases[] = {
      {CvEngineClass<TCvBK1Engine>(), 17, "Black/Blue/Green/Red (0)", "Black/Cyan/Green/White (15)",
       {0x000000, 0x0000FF, 0x00FF00, 0xFF0000}},
      {CvEngineClass<CvSavePlatformLvov::TCvLvovEngine>(), 15, "Black/Blue/Red/Green (15)",
       "Magenta/Cyan/Yellow/White (127)", {0x000000, 0x0000FF, 0xFF0000, 0x00FF00}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.First);
    Open(c.Class, RainbowPicture(32, 16));
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(p.PaletteIndexCombo, nullptr);
    const std::vector<std::string> items = Items(p.PaletteIndexCombo);
    EXPECT_EQ(items.front(), "Auto");
    EXPECT_EQ(items[1], c.First);
    EXPECT_EQ(items.back(), c.Last);
    EXPECT_EQ(p.PaletteIndexCombo->maxVisibleItems(), c.Visible);
    EXPECT_EQ(p.PaletteIndexCombo->currentIndex(), 0);
    Arrange();
    // Each list item, "Auto" included, has one picture.
    ASSERT_EQ(p.PaletteImages->Count(), p.PaletteIndexCombo->count());
    const QImage first =
        p.PaletteIndexCombo->itemIcon(1).pixmap(p.PaletteImages->Width(), p.PaletteImages->Height()).toImage();
    // Cells are squares one pixel shorter than the picture, starting at x = 3; the centre of cell
    // i is sampled. For a picture 17 high, cell is 16 and the samples are at x = 11, 27, 43, 59
    // and y = 8; the mask drops the alpha byte.
    const int32_t cell = p.PaletteImages->Height() - 1;
    for (int32_t i = 0; i < 4; ++i)
      EXPECT_EQ(first.pixel(3 + i * cell + cell / 2, cell / 2) & 0xFFFFFF, c.FirstPicture[i]) << i;
  }
}

TEST_F(BK0010LvovPanels, AutoShowsTheNumberFoundAndKeepsTheChoice) {
  Open<TCvBK1Engine>(RainbowPicture(32, 16));
  TCvDestEngineUIEx& p = *Panel;
  // For BK1 the file is 16385 bytes and its last byte, index 16384, holds the palette number that
  // "Auto" found, which the label must show.
  const TBytes bks = File();
  ASSERT_EQ(bks.size(), 16385u);
  EXPECT_EQ(p.PaletteIndexLabel->Caption().toStdString(), std::to_string(bks[16384]));
  EXPECT_EQ(p.PaletteIndexCombo->currentIndex(), 0);
  // The option stays 0, so "Auto" remains the choice after conversion; the number found appears
  // only in the label and the four-colour strip.
  EXPECT_EQ(Dest.Options()->PaletteIndex(), 0);
  EXPECT_EQ(p.PaletteStrip->Palette().Count(), 4);

  Open<CvSavePlatformLvov::TCvLvovEngine>(RainbowPicture(32, 16));
  TCvDestEngineUIEx& l = *Panel;
  const TBytes lvs = File();
  ASSERT_EQ(lvs.size(), 16385u);
  // For Lvov the label shows a 1-based position in LvovPorts; the range check comes first because
  // found - 1 then indexes that table, and the file's last byte must be the port at that position.
  const int32_t found = l.PaletteIndexLabel->Caption().toInt();
  ASSERT_GE(found, 1);
  ASSERT_LE(found, CvPlatformLvov::LvovPortCount);
  EXPECT_EQ(lvs.back(), CvPlatformLvov::LvovPorts[size_t(found - 1)]);
  EXPECT_EQ(l.PaletteIndexCombo->currentIndex(), 0);
  EXPECT_EQ(Dest.Options()->PaletteIndex(), 0);
}

TEST_F(BK0010LvovPanels, PaletteModeAndFlickeringChangeTheFiles) {
  Open<TCvBK1Engine>(RainbowPicture(32, 16));
  ExpectEachChangesTheFiles({
      {"palette", [](TCvDestEngineUIEx& P) { PickEx(P.PaletteIndexCombo, 3); },
       [&] { EXPECT_EQ(File()[16384], 2); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); }},
  });
  Open<TCvBK2Engine>(RainbowPicture(32, 16));
  ExpectEachChangesTheFiles({
      {"palette", [](TCvDestEngineUIEx& P) { PickEx(P.PaletteIndexCombo, 14); }},
      {"flickering", [](TCvDestEngineUIEx& P) { P.MaxFlickeringTrackBar->setValue(20); }},
  });
  Open<CvSavePlatformLvov::TCvLvov2Engine>(RainbowPicture(32, 16));
  ExpectEachChangesTheFiles({
      {"palette", [](TCvDestEngineUIEx& P) { PickEx(P.PaletteIndexCombo, 42); },
       [&] { EXPECT_EQ(File().back(), 127); }},
  });
}

}  // namespace

}  // namespace bk0010_lvov_panels_test
