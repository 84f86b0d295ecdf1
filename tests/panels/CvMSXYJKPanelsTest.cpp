// The option panels of the MSX Screen 10 and Screen 12 writers: their rows,
// and the palette type and the fixed palette reaching the files.
#include "PanelTestSupport.h"

#include "platforms/msx/CvSavePlatformMSXYJK.h"
#include "platforms/msx/CvSavePlatformMSXYJKUI.h"

namespace {

using namespace panel_test;
using namespace CvSavePlatformMSX;

class MSXYJKPanels : public PanelFixture {
protected:
  // The palette block, from the PL file beside "gla" (the picture is
  // narrower than the screen, so there is no "sca").
  TBytes PaletteBlock() const {
    EXPECT_EQ(Dest.Streams()->GetExtension(0), "gla");
    const TCvStream& pl = *Dest.Streams()->GetStream(0)->SubStreams()->GetStream(0);
    EXPECT_EQ(pl.Size(), 256);
    return TBytes(pl.Memory(), pl.Memory() + 32);
  }
};

TEST_F(MSXYJKPanels, Screen10) {
  Open<TCvMSXScr10Engine>(RainbowPicture(256, 212));
  ASSERT_EQ(typeid(*Panel), typeid(TCvMSXScr10EngineUI));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(p.WidthEdit, nullptr);
  EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
  EXPECT_EQ(Items(p.CustomPaletteCombo), std::vector<std::string>({"YJK", "YJK+YAE"}));
  EXPECT_EQ(p.CustomPaletteCombo->currentText(), QStringLiteral("YJK"));
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 1);
  EXPECT_EQ(p.FixedPaletteStrip->Columns(), 16);
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  EXPECT_EQ(p.CellMethodCombo, nullptr);
  ASSERT_NE(p.AuthorEdit, nullptr);
  Arrange();
  ExpectTopDown({{"dimension", p.WidthEdit},
                 {"position", p.PositionCombo},
                 {"palette", p.PaletteSeparator},
                 {"palette type", p.CustomPaletteCombo},
                 {"fixed palette", p.FixedPaletteCombo},
                 {"dithering", p.DitheringSeparator},
                 {"comment", p.CommentSeparator},
                 {"comment edit", p.CommentEdit}});

  EXPECT_EQ(PaletteBlock(), TBytes(32, 0));
  TBytes yae;
  ExpectEachChangesTheFiles({
      {"YJK+YAE", [](TCvDestEngineUIEx& q) { PickText(q.CustomPaletteCombo, "YJK+YAE"); },
       [&] {
         yae = PaletteBlock();
         EXPECT_NE(yae, TBytes(32, 0));
       }},
      {"fixed palette",
       [](TCvDestEngineUIEx& q) {
         // An automatic entry, purged below, so the library stays as the other tests expect it.
         auto fixed = std::make_shared<TCvPalette256>();
         fixed->AddRGB(255, 0, 0);
         fixed->AddRGB(0, 0, 255);
         fixed->SetName("msx red blue");
         fixed->SetFileName("msx red blue.pal");
         fixed->SetAuto(true);
         PaletteLibrary()->AddOrReplace(fixed);
         PickText(q.FixedPaletteCombo, "msx red blue");
         ASSERT_EQ(q.FixedPaletteCombo->currentText(), QStringLiteral("msx red blue"));
       },
       [&] {
         // Pure red and blue are V9958 colours (7, 0, 0) and (0, 0, 7); the palette keeps them.
         const TBytes block = PaletteBlock();
         bool red = false, blue = false;
         for (size_t i = 0; i < 32; i += 2) {
           red |= block[i] == 0x70 && block[i + 1] == 0;
           blue |= block[i] == 0x07 && block[i + 1] == 0;
         }
         EXPECT_TRUE(red && blue);
       }},
  });
  PaletteLibrary()->PurgeAuto();
}

TEST_F(MSXYJKPanels, Screen12) {
  Open<TCvMSXScr12InterlacedEngine>(RainbowPicture(256, 424));
  ASSERT_EQ(typeid(*Panel), typeid(TCvMSXScr12EngineUI));
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_EQ(p.PaletteSeparator, nullptr);
  EXPECT_EQ(p.CustomPaletteCombo, nullptr);
  Arrange();
  ExpectTopDown({{"dimension", p.WidthEdit},
                 {"position", p.PositionCombo},
                 {"dithering", p.DitheringSeparator},
                 {"comment", p.CommentSeparator}});
  ExpectEachChangesTheFiles({{"dithering", [](TCvDestEngineUIEx& q) { Pick(q.MethodCombo, 0); }}});
}

}  // namespace
