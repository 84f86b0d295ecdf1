// The option panels of the "Common" modes, of the ZX Spectrum standard
// screen and of the Scorpion GMX modes, each on a destination component with
// a loaded picture: their rows and first values, and control changes that
// change the conversion.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include "app/controls/CvDest.h"
#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvPaletteLibrary.h"
#include "app/controls/CvSource.h"
#include "app/dests/CvCommonEngines.h"
#include "app/dests/CvCommonEnginesUI.h"
#include "core/CvPaletteRGB.h"
#include "core/CvPictureCodec.h"
#include "core/CvStream.h"
#include "platforms/CvPlatformsUI.h"
#include "platforms/zx/CvSavePlatformScorpionGMX.h"
#include "platforms/zx/CvSavePlatformScorpionGMXUI.h"
#include "platforms/zx/CvSavePlatformZX.h"
#include "platforms/zx/CvSavePlatformZXUI.h"
#include "shell/velShellForm.h"

namespace {

// A W x H 24-bit picture running through hues left to right and from dark
// to light top to bottom.
TCvPicture RainbowPicture(int32_t AWidth, int32_t AHeight) {
  TCvPicture picture(AWidth, AHeight, 24);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      const QColor color =
          QColor::fromHsv(359 * x / std::max(AWidth - 1, 1), 200, 40 + 215 * y / std::max(AHeight - 1, 1));
      uint8_t* p = picture.ScanLine(y) + 3 * x;
      p[0] = uint8_t(color.blue());
      p[1] = uint8_t(color.green());
      p[2] = uint8_t(color.red());
    }
  return picture;
}

// A 16-colour picture (4 bits per pixel) using only colours 0 to 7 of its palette.
TCvPicture SixteenColorPicture() {
  TCvPicture picture(16, 8, 4);
  std::vector<TCvPictureRGB>& palette = picture.Palette();
  palette.clear();
  for (int i = 0; i < 16; ++i) palette.push_back({uint8_t(16 * i), uint8_t(255 - 16 * i), uint8_t(i * 7)});
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) picture.ScanLine(y)[x] = uint8_t(((x + y) % 8) << 4 | ((x + y + 1) % 8));
  return picture;
}

std::vector<std::string> Items(const QComboBox* ACombo) {
  std::vector<std::string> items;
  for (int i = 0; i < ACombo->count(); ++i) items.push_back(ACombo->itemText(i).toStdString());
  return items;
}

// The user picks item AIndex.
void Pick(TCvComboBox* ACombo, int AIndex) {
  ACombo->setCurrentIndex(AIndex);
  ACombo->Change();
}

const std::string CColor = "\xD0\xA1olor";  // begins with the Cyrillic Es

class Panels : public ::testing::Test {
protected:
  void SetUp() override {
    CvControlsInitialize();
    RegisterPlatformDestEngineUIs();
  }
  void TearDown() override {
    Panel.reset();
    CvControlsFinalize();
  }
  template <class TEngine>
  void Open(const char* AName, const std::vector<uint8_t>& AFile) {
    // The window drops the old mode's panel before it changes the mode.
    Panel.reset();
    Dest.SetEngine(CvEngineClass<TEngine>());
    Source.LoadFromStream(AName, AFile);
    Dest.SetSource(&Source);
    Panel.reset(dynamic_cast<TCvDestEngineUIEx*>(Dest.CreateEngineUI(&Owner)));
    ASSERT_TRUE(Panel);
    Convert();
  }
  // Runs the resize and the conversion to their end.
  void Convert() {
    for (int i = 0; i < 2000; ++i) {
      if (Dest.ResizeThread()) Dest.ResizeThread()->WaitFor();
      Dest.ResizeStep();
      if (Dest.WorkThread()) Dest.WorkThread()->WaitFor();
      Dest.WorkStep();
      if (Dest.ResultBitmap() && !Dest.WorkThread() && !Dest.ResizeThread()) return;
      QTest::qWait(1);
    }
    FAIL() << "no result: " << Dest.ErrorMessage();
  }
  const TCvStream& Stream() const {
    EXPECT_NE(Dest.Streams(), nullptr);
    return *Dest.Streams()->GetStream(0);
  }

  QWidget Owner;
  TCvSource Source;
  TCvDest Dest;
  std::unique_ptr<TCvDestEngineUIEx> Panel;
};

TEST_F(Panels, BlackAndWhite) {
  Open<TCvCustomBWEngine>("p.png", EncodePng(RainbowPicture(40, 30).View()));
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
  p.WidthEdit->FireChange();
  Convert();
  EXPECT_EQ(Dest.ResultBitmap32()->Width(), 20);
}

TEST_F(Panels, PaletteRowsAndLevelPaletteWithColourLimit) {
  Open<TCvCustomPaletteEngine>("p.png", EncodePng(RainbowPicture(48, 32).View()));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(p.PaletteCombo, nullptr);
  EXPECT_EQ(p.PaletteSeparator->Caption(), QStringLiteral("Palette"));
  EXPECT_EQ(p.PaletteLabel->Caption(), QStringLiteral("P&alette:"));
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
  for (uint32_t color : colors) used.AddRGB(uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color));
  EXPECT_TRUE(rgb333->ContainsAll(&used));
}

TEST_F(Panels, DroppedPaletteFileIsUsedNext) {
  Open<TCvCustomPaletteEngine>("p.png", EncodePng(RainbowPicture(24, 16).View()));
  QTemporaryDir folder;
  const std::filesystem::path path = std::filesystem::path(folder.path().toStdString()) / "three.pal";
  std::ofstream(path, std::ios::binary) << "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 0 255\r\n255 255 255\r\n";
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Panel->PaletteStrip, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Panel->PaletteStrip, &drop);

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
  Open<TCvCustomOriginalPaletteEngine>("p.gif", EncodeGif(gif.View()));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(p.OriginalColorsCheckBox, nullptr);
  EXPECT_EQ(p.OriginalColorsCheckBox->text(), QStringLiteral("Use only original colors"));
  EXPECT_FALSE(p.OriginalColorsCheckBox->isChecked());
  EXPECT_EQ(p.PaletteLabel->Caption(), QStringLiteral("P&alette:"));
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
  p.OriginalColorsCheckBox->click();
  EXPECT_TRUE(Dest.Options()->OnlyOriginalColors());
}

TEST_F(Panels, ZxSpectrumModes) {
  Open<CvSavePlatformZxSpectrum::TCvZxSpectrumEngine>("p.png", EncodePng(RainbowPicture(256, 192).View()));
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
  EXPECT_EQ(Stream().Size(), 6912);
  EXPECT_TRUE(p.ColorUsageCombo->isEnabled());

  Pick(p.ModeCombo, 0);
  EXPECT_FALSE(p.ColorUsageCombo->isEnabled());
  EXPECT_FALSE(p.ColorUsageLabel->isEnabled());
  Convert();
  EXPECT_EQ(Stream().Size(), 6144);

  Pick(p.ModeCombo, 1);
  Convert();
  ASSERT_EQ(Stream().Size(), 6912);
  const std::set<uint8_t> grays{0x00, 0x3F, 0x7F, 0x07, 0x47};
  for (int i = 6144; i < 6912; ++i) ASSERT_TRUE(grays.count(Stream().Memory()[i])) << i;

  Pick(p.ModeCombo, 2);
  EXPECT_TRUE(p.ColorUsageCombo->isEnabled());
  Pick(p.CustomPaletteCombo, 0);
  EXPECT_EQ(Dest.Options()->PaletteType(), TCvPaletteType::ptPulsar);
}

TEST_F(Panels, ScorpionGMX640) {
  Open<CvSavePlatformScorpionGMX::TCvScorpionGMX640Engine>("p.png", EncodePng(RainbowPicture(320, 200).View()));
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor}));
  EXPECT_EQ(p.CustomPaletteCombo->currentText(), QStringLiteral("Linear"));
  ASSERT_NE(p.LimitInsideBlockCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  EXPECT_EQ(Stream().Size(), 32768);

  Pick(p.ColorUsageCombo, p.ColorUsageCombo->findText(QStringLiteral("Bright only")));
  Convert();
  for (int i = 16384; i < 32384; ++i) ASSERT_NE(Stream().Memory()[i] & 0x40, 0) << i;

  EXPECT_TRUE(p.LimitInsideBlockCheckBox->isEnabled());
  Pick(p.ModeCombo, 0);
  EXPECT_FALSE(p.LimitInsideBlockCheckBox->isEnabled());
  EXPECT_FALSE(p.LimitAtBoundaryCheckBox->isEnabled());
  EXPECT_FALSE(p.ColorUsageCombo->isEnabled());
  Pick(p.ModeCombo, 1);
  EXPECT_TRUE(p.LimitAtBoundaryCheckBox->isEnabled());
  EXPECT_FALSE(p.ColorUsageCombo->isEnabled());
}

TEST_F(Panels, ScorpionGMX160HasThePanelToo) {
  Open<CvSavePlatformScorpionGMX::TCvScorpionGMX160Engine>("p.png", EncodePng(RainbowPicture(160, 200).View()));
  ASSERT_NE(dynamic_cast<TCvScorpionGMXEngineUI*>(Panel.get()), nullptr);
  EXPECT_EQ(Stream().Size(), 16128);
  Pick(Panel->ModeCombo, 0);
  Convert();
  // Black and white: only black or white fields, always bright.
  for (int i = 128; i < 16128; ++i) {
    const uint8_t b = Stream().Memory()[i];
    ASSERT_TRUE(b == 0x40 || b == 0x47 || b == 0x78 || b == 0x7F) << i;
  }
}

// Screenshots of the five panels for a person to look at; only on a real
// display (xcb, for example under Xvfb) with CV_SHOTS_DIR naming the folder.
TEST_F(Panels, Shots) {
  const QString folder = qEnvironmentVariable("CV_SHOTS_DIR");
  if (QGuiApplication::platformName() != QLatin1String("xcb") || folder.isEmpty())
    GTEST_SKIP() << "needs the xcb platform and CV_SHOTS_DIR";
  QDir().mkpath(folder);
  std::unique_ptr<TvelShellUI> ui = TvelShellUI::Create(nullptr, 96, 96);
  const auto shot = [&](const char* AName) {
    TCvDestEngineUIEx& p = *Panel;
    p.setFont(ui->Font());
    p.resize(ui->CharsToWidth(70), 1200);
    p.UpdateMetrics(*ui);
    int32_t top = 0;
    p.ArrangeControls(*ui, top);
    p.resize(p.width(), top);
    p.show();
    QTest::qWait(150);
    ASSERT_TRUE(p.grab().save(folder + QStringLiteral("/") + QString::fromLatin1(AName) + QStringLiteral(".png")));
  };
  const std::vector<uint8_t> png = EncodePng(RainbowPicture(320, 200).View());
  Open<TCvCustomBWEngine>("p.png", png);
  shot("common-bw");
  Open<TCvCustomPaletteEngine>("p.png", png);
  shot("common-palette");
  Open<TCvCustomOriginalPaletteEngine>("p.gif", EncodeGif(SixteenColorPicture().View()));
  shot("common-original-palette");
  Open<CvSavePlatformZxSpectrum::TCvZxSpectrumEngine>("p.png", png);
  shot("zx-256x192x4");
  Open<CvSavePlatformScorpionGMX::TCvScorpionGMX640Engine>("p.png", png);
  shot("gmx-640x200x4");
}

}  // namespace
