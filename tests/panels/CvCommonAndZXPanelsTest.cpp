// The option panels of the "Common" modes, of the ZX Spectrum standard
// screen and of the Scorpion GMX modes, each on a destination component with
// a loaded picture: their rows and first values, and control changes that
// change the conversion.
#include <QApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <set>

#include "PanelTestSupport.h"
#include "app/dests/CvCommonEngines.h"
#include "app/dests/CvCommonEnginesUI.h"
#include "core/CvPaletteRGB.h"
#include "platforms/zx/CvSavePlatformScorpionGMX.h"
#include "platforms/zx/CvSavePlatformScorpionGMXUI.h"
#include "platforms/zx/CvSavePlatformZX.h"
#include "platforms/zx/CvSavePlatformZXUI.h"

namespace {

using namespace panel_test;

// A 16-colour picture (4 bits per pixel) using only colours 0 to 7 of its palette.
TCvPicture SixteenColorPicture() {
  // A 16x8 picture of 4 bits per pixel: eight bytes hold a row's sixteen indices, and each byte
  // packs two indices from 0 to 7. At x = 0, y = 0 the byte is 0x01; at x = 7, y = 0 it is 0x70.
  TCvPicture picture(16, 8, 4);
  std::vector<TCvPictureRGB>& palette = picture.Palette();
  palette.clear();
  // Entry i is (16i, 255 - 16i, 7i); entry 15, for example, is (240, 15, 105). All 16 are written
  // though only 0 to 7 are drawn.
  for (int i = 0; i < 16; ++i) palette.push_back({uint8_t(16 * i), uint8_t(255 - 16 * i), uint8_t(i * 7)});
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) picture.ScanLine(y)[x] = uint8_t(((x + y) % 8) << 4 | ((x + y + 1) % 8));
  return picture;
}

class Panels : public PanelFixture {};

TEST_F(Panels, BlackAndWhite) {
  // The custom black-and-white panel keeps the picture's width of 40 and has no native size
  // button, aspect list or palette group.
  Open<TCvCustomBWEngine>(RainbowPicture(40, 30));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(p.WidthEdit, nullptr);
  EXPECT_EQ(p.WidthEdit->GetValue(), 40);
  EXPECT_EQ(p.NativeDimensionButton, nullptr);
  EXPECT_EQ(p.AspectCombo, nullptr);
  EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
  ASSERT_NE(p.MethodCombo, nullptr);
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  EXPECT_EQ(p.CellMethodCombo, nullptr);
  EXPECT_EQ(p.PaletteSeparator, nullptr);
  // A narrower result.
  p.WidthEdit->setText(QStringLiteral("20"));
  // FireChange passes the typed width to the options; the next conversion is then 20 wide.
  p.WidthEdit->FireChange();
  Convert();
  EXPECT_EQ(Dest.ResultBitmap32()->Width(), 20);
}

TEST_F(Panels, PaletteRowsAndLevelPaletteWithColourLimit) {
  Open<TCvCustomPaletteEngine>(RainbowPicture(48, 32));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(p.PaletteCombo, nullptr);
  EXPECT_EQ(p.PaletteSeparator->Caption(), QStringLiteral("Palette"));
  EXPECT_EQ(p.PaletteLabel->Caption(), QStringLiteral("P&alette:"));
  // RGB888 is the first type shown, and item 6 of the list is RGB333.
  EXPECT_EQ(p.PaletteCombo->currentText(), QStringLiteral("RGB888"));
  EXPECT_EQ(p.PaletteCombo->itemText(6), QStringLiteral("RGB333"));
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 16);
  EXPECT_FALSE(p.PaletteStrip->RefuseDrops());
  EXPECT_EQ(p.MaxColorCountLabel->Caption(), QStringLiteral("Max color &count:"));
  EXPECT_EQ(p.KeepWholePaletteCheckBox->text(), QStringLiteral("Keep &whole palette in output file"));
  EXPECT_EQ(p.GrayPaletteCheckBox->text(), QStringLiteral("Use as &gray palette"));
  EXPECT_EQ(p.FixedPaletteLabel->Caption(), QStringLiteral("&Fixed palette:"));
  EXPECT_EQ(p.FixedPaletteCombo->currentText(), QStringLiteral("None"));
  EXPECT_EQ(p.FixedPaletteStrip->Rows(), 1);
  EXPECT_EQ(p.ModeCombo, nullptr);
  // 0 and 1 show as an empty field, which reads as 0.
  p.MaxColorCountEdit->SetValue(1);
  EXPECT_TRUE(p.MaxColorCountEdit->text().isEmpty());
  EXPECT_EQ(p.MaxColorCountEdit->GetValue(), 0);

  // Picking item 6 selects RGB333, and 16 becomes the colour limit; the result must have at most
  // 16 colours and more than 4.
  Pick(p.PaletteCombo, 6);
  p.MaxColorCountEdit->setText(QStringLiteral("16"));
  p.MaxColorCountEdit->FireChange();
  EXPECT_EQ(Dest.Options()->PaletteType(), TCvPaletteType::ptRGB333);
  EXPECT_EQ(Dest.Options()->MaxColorCount(), 16);
  Convert();
  std::set<uint32_t> colors;
  const TBitmap32& result = *Dest.ResultBitmap32();
  for (int32_t y = 0; y < result.Height(); ++y)
    for (int32_t x = 0; x < result.Width(); ++x) colors.insert(result.GetPixel(x, y) & 0xFFFFFF);
  EXPECT_LE(colors.size(), 16u);
  EXPECT_GT(colors.size(), 4u);
  // Every colour is one of the 512 of three bits per channel.
  const std::unique_ptr<TCvPaletteRGB> rgb333 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB333, false);
  TCvPalette256 used;
  // Each 0xRRGGBB pixel is split into bytes, so 0x24FF6D becomes (0x24, 0xFF, 0x6D).
  for (uint32_t color : colors) used.AddRGB(uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color));
  EXPECT_TRUE(rgb333->ContainsAll(&used));
}

TEST_F(Panels, DroppedPaletteFileIsUsedNext) {
  Open<TCvCustomPaletteEngine>(RainbowPicture(24, 16));
  QTemporaryDir folder;
  const std::filesystem::path path = std::filesystem::path(folder.path().toStdString()) / "three.pal";
  // A JASC-PAL file: header, version, count 3, then red, blue and white as decimal RGB lines.
  std::ofstream(path, std::ios::binary) << "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 0 255\r\n255 255 255\r\n";
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Panel->PaletteStrip, &enter);
  // The strip must accept the drag-enter before the drop is sent; an ignored enter would mean the
  // drop never reaches it in use.
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Panel->PaletteStrip, &drop);

  // The dropped file's name becomes the palette entry, the type becomes ptColored, and the
  // conversion may use only its three colours.
  EXPECT_EQ(Panel->PaletteCombo->currentText(), QStringLiteral("three.pal"));
  EXPECT_EQ(Dest.Options()->PaletteType(), TCvPaletteType::ptColored);
  Convert();
  const TCvPalette256& palette = Dest.ResultPalette();
  ASSERT_EQ(palette.Count(), 3);
  const TBitmap32& result = *Dest.ResultBitmap32();
  for (int32_t y = 0; y < result.Height(); ++y)
    for (int32_t x = 0; x < result.Width(); ++x) {
      const uint32_t c = result.GetPixel(x, y) & 0xFFFFFF;
      ASSERT_TRUE(c == 0xFF0000 || c == 0x0000FF || c == 0xFFFFFF) << std::hex << c;
    }
}

TEST_F(Panels, OriginalPaletteShowsTheFilesPalette) {
  const TCvPicture gif = SixteenColorPicture();
  // The GIF goes through OpenFile so the source keeps the file's 16-colour palette.
  OpenFile(CvEngineClass<TCvCustomOriginalPaletteEngine>(), "p.gif", EncodeGif(gif.View()));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(p.OriginalColorsCheckBox, nullptr);
  EXPECT_EQ(p.OriginalColorsCheckBox->text(), QStringLiteral("Use only original colors"));
  EXPECT_FALSE(p.OriginalColorsCheckBox->isChecked());
  EXPECT_EQ(p.PaletteLabel->Caption(), QStringLiteral("P&alette:"));
  // This panel's strip refuses drops and has 256 cells, of which the file's 16 colours are shown
  // in file order.
  EXPECT_TRUE(p.PaletteStrip->RefuseDrops());
  EXPECT_EQ(p.PaletteStrip->Columns() * p.PaletteStrip->Rows(), 256);
  EXPECT_EQ(p.PaletteCombo, nullptr);
  const TCvPalette256& shown = p.PaletteStrip->Palette();
  ASSERT_EQ(shown.Count(), 16);
  for (int32_t i = 0; i < 16; ++i) {
    const TCvStdRGBColor color = shown.PColors(i)->GetStdRGB();
    EXPECT_EQ(color.R, gif.Palette()[size_t(i)].R) << i;
    EXPECT_EQ(color.G, gif.Palette()[size_t(i)].G) << i;
  }
  // Clicking the checkbox sets OnlyOriginalColors on the options.
  p.OriginalColorsCheckBox->click();
  EXPECT_TRUE(Dest.Options()->OnlyOriginalColors());
}

TEST_F(Panels, ZxSpectrumModes) {
  Open<CvSavePlatformZxSpectrum::TCvZxSpectrumEngine>(RainbowPicture(256, 192));
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_EQ(p.WidthEdit, nullptr);
  ASSERT_NE(p.PositionCombo, nullptr);
  EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
  ASSERT_NE(p.CustomPaletteCombo, nullptr);
  EXPECT_EQ(Items(p.CustomPaletteCombo), std::vector<std::string>({"Pulsar (205)", "Linear", "Alone (160)"}));
  EXPECT_EQ(p.CustomPaletteCombo->currentText(), QStringLiteral("Linear"));
  EXPECT_EQ(p.CustomPaletteCombo->maxVisibleItems(), 3);
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor}));
  EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
  EXPECT_EQ(p.EditPaletteButton, nullptr);
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 1);
  EXPECT_TRUE(p.PaletteStrip->RefuseDrops());
  EXPECT_EQ(p.ColorUsageCombo->count(), 4);
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  // In colour the file is the standard 6912 bytes: 6144 of pixels and 768 of attributes.
  EXPECT_EQ(File().size(), 6912u);
  EXPECT_TRUE(p.ColorUsageCombo->isEnabled());

  // Black/white disables the colour usage row and drops the 768 attribute bytes, leaving 6144.
  Pick(p.ModeCombo, 0);
  EXPECT_FALSE(p.ColorUsageCombo->isEnabled());
  EXPECT_FALSE(p.ColorUsageLabel->isEnabled());
  Convert();
  EXPECT_EQ(File().size(), 6144u);

  Pick(p.ModeCombo, 1);
  Convert();
  const TBytes gray = File();
  ASSERT_EQ(gray.size(), 6912u);
  const std::set<uint8_t> grays{0x00, 0x3F, 0x7F, 0x07, 0x47};
  // In gray each attribute byte from 6144 to 6911 must be one of the five values in the set.
  for (int i = 6144; i < 6912; ++i) ASSERT_TRUE(grays.count(gray[i])) << i;

  Pick(p.ModeCombo, 2);
  EXPECT_TRUE(p.ColorUsageCombo->isEnabled());
  // Item 0, "Pulsar (205)", selects the ptPulsar type.
  Pick(p.CustomPaletteCombo, 0);
  EXPECT_EQ(Dest.Options()->PaletteType(), TCvPaletteType::ptPulsar);
}

TEST_F(Panels, ScorpionGMX640) {
  Open<CvSavePlatformScorpionGMX::TCvScorpionGMX640Engine>(RainbowPicture(320, 200));
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor}));
  EXPECT_EQ(p.CustomPaletteCombo->currentText(), QStringLiteral("Linear"));
  ASSERT_NE(p.LimitInsideBlockCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  EXPECT_EQ(File().size(), 32768u);

  // The item is looked up by its text, not by index; after "Bright only" each of the 16000 bytes
  // from 16384 to 32383 must have bit 0x40 set.
  Pick(p.ColorUsageCombo, p.ColorUsageCombo->findText(QStringLiteral("Bright only")));
  Convert();
  const TBytes bright = File();
  ASSERT_EQ(bright.size(), 32768u);
  for (int i = 16384; i < 32384; ++i) ASSERT_NE(bright[i] & 0x40, 0) << i;

  EXPECT_TRUE(p.LimitInsideBlockCheckBox->isEnabled());
  // Black/white disables both limit boxes and colour usage; gray enables the boundary box again
  // but not colour usage.
  Pick(p.ModeCombo, 0);
  EXPECT_FALSE(p.LimitInsideBlockCheckBox->isEnabled());
  EXPECT_FALSE(p.LimitAtBoundaryCheckBox->isEnabled());
  EXPECT_FALSE(p.ColorUsageCombo->isEnabled());
  Pick(p.ModeCombo, 1);
  EXPECT_TRUE(p.LimitAtBoundaryCheckBox->isEnabled());
  EXPECT_FALSE(p.ColorUsageCombo->isEnabled());
}

TEST_F(Panels, ScorpionGMX160HasThePanelToo) {
  Open<CvSavePlatformScorpionGMX::TCvScorpionGMX160Engine>(RainbowPicture(160, 200));
  // The 160-wide engine uses the same TCvScorpionGMXEngineUI panel and writes 16128 bytes.
  ASSERT_NE(dynamic_cast<TCvScorpionGMXEngineUI*>(Panel.get()), nullptr);
  EXPECT_EQ(File().size(), 16128u);
  Pick(Panel->ModeCombo, 0);
  Convert();
  // Black and white: only black or white fields, always bright.
  const TBytes bw = File();
  ASSERT_EQ(bw.size(), 16128u);
  // The first 128 bytes are skipped; every byte after them must be one of the four values in black
  // and white.
  for (int i = 128; i < 16128; ++i) {
    const uint8_t b = bw[i];
    ASSERT_TRUE(b == 0x40 || b == 0x47 || b == 0x78 || b == 0x7F) << i;
  }
}

}  // namespace
