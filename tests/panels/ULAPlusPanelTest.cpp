// The option panel of the ULAplus writers on a destination component with a
// loaded picture: its rows and first values, and type and mode changes that
// change the file.
#include <gtest/gtest.h>

#include <QColor>
#include <QTest>

#include <set>
#include <string>
#include <vector>

#include "app/controls/CvDest.h"
#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvPaletteLibrary.h"
#include "app/controls/CvSource.h"
#include "core/CvPictureCodec.h"
#include "core/CvStream.h"
#include "platforms/CvPlatformsUI.h"
#include "platforms/zx/CvPlatformZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformZXUlaPlusUI.h"

namespace {

using namespace CvSavePlatformZxSpectrumULAPlus;

TCvPicture Rainbow() {
  TCvPicture picture(256, 192, 24);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      const QColor color = QColor::fromHsv(359 * x / 255, 200, 40 + 215 * y / 191);
      uint8_t* p = picture.ScanLine(y) + 3 * x;
      p[0] = uint8_t(color.blue());
      p[1] = uint8_t(color.green());
      p[2] = uint8_t(color.red());
    }
  return picture;
}

std::vector<std::string> Items(const QComboBox* ACombo) {
  std::vector<std::string> items;
  for (int i = 0; i < ACombo->count(); ++i) items.push_back(ACombo->itemText(i).toStdString());
  return items;
}

void Pick(TCvComboBox* ACombo, int AIndex) {
  ACombo->setCurrentIndex(AIndex);
  ACombo->Change();
}

class ULAPlusPanel : public ::testing::Test {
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
  void Open() {
    Panel.reset();
    Dest.SetEngine(CvEngineClass<TEngine>());
    Source.LoadFromStream("p.png", EncodePng(Rainbow().View()));
    Dest.SetSource(&Source);
    Panel.reset(dynamic_cast<TCvDestEngineUIEx*>(Dest.CreateEngineUI(&Owner)));
    ASSERT_TRUE(Panel);
    Convert();
  }
  void Convert() {
    for (int i = 0; i < 4000; ++i) {
      if (Dest.ResizeThread()) Dest.ResizeThread()->WaitFor();
      Dest.ResizeStep();
      if (Dest.WorkThread()) Dest.WorkThread()->WaitFor();
      Dest.WorkStep();
      if (Dest.ResultBitmap() && !Dest.WorkThread() && !Dest.ResizeThread()) return;
      QTest::qWait(1);
    }
    FAIL() << "no result: " << Dest.ErrorMessage();
  }
  std::vector<uint8_t> File() const {
    EXPECT_NE(Dest.Streams(), nullptr);
    const TCvStream& stream = *Dest.Streams()->GetStream(0);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
  }

  QWidget Owner;
  TCvSource Source;
  TCvDest Dest;
  std::unique_ptr<TCvDestEngineUIEx> Panel;
};

}  // namespace

TEST_F(ULAPlusPanel, ControlsAndChanges) {
  Open<TCvULAPlusEngine>();
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(dynamic_cast<TCvULAPlusEngineUI*>(&p), nullptr);
  EXPECT_EQ(p.WidthEdit, nullptr);
  ASSERT_NE(p.PositionCombo, nullptr);
  EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
  ASSERT_NE(p.CustomPaletteCombo, nullptr);
  EXPECT_EQ(Items(p.CustomPaletteCombo), std::vector<std::string>({"v1.0", "v1.1", "v1.1 (Gray)"}));
  EXPECT_EQ(p.CustomPaletteCombo->currentText(), QStringLiteral("v1.1"));
  ASSERT_NE(p.ModeCombo, nullptr);
  EXPECT_EQ(Items(p.ModeCombo),
            std::vector<std::string>({"Gray", "Color (17 colors)", "Color (64 colors, slow)", "Custom"}));
  EXPECT_EQ(p.ModeCombo->currentText(), QStringLiteral("Color (17 colors)"));
  ASSERT_NE(p.EditPaletteButton, nullptr);
  EXPECT_EQ(p.EditPaletteButton->text(), QStringLiteral("Edit..."));
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 16);
  ASSERT_NE(p.FixedPaletteStrip, nullptr);
  EXPECT_EQ(p.FixedPaletteStrip->Columns(), 17);
  EXPECT_EQ(p.FixedPaletteStrip->Rows(), 1);
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  EXPECT_EQ(p.LimitAtBoundaryCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  EXPECT_EQ(p.CellMethodLabel->Caption(), QStringLiteral("Cell method:"));
  const std::vector<uint8_t> v11 = File();
  ASSERT_EQ(v11.size(), 6976u);

  // Another type: other codes in the colour table.
  Pick(p.CustomPaletteCombo, 0);
  EXPECT_EQ(Dest.Options()->PaletteType(), TCvPaletteType::ptV10);
  Convert();
  const std::vector<uint8_t> v10 = File();
  EXPECT_NE(std::vector<uint8_t>(v10.begin() + 6912, v10.end()), std::vector<uint8_t>(v11.begin() + 6912, v11.end()));

  // "Gray" under "v1.0": only the four exact grays, in CLUT 0.
  Pick(p.ModeCombo, 0);
  EXPECT_EQ(Dest.Options()->PaletteMode(), TCvPaletteMode::pmGray);
  Convert();
  const std::vector<uint8_t> gray = File();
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
  Pick(p.ModeCombo, 3);
  p.EditPaletteButton->click();
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
  EXPECT_EQ(offered, 256);
  EXPECT_EQ(blue, CvPlatformZxSpectrumUlaPlus::GetULAplusColor(2, TCvPaletteType::ptV10));
}

TEST_F(ULAPlusPanel, TimexModeHasThePanelToo) {
  Open<TCvULAPlusTimexEngine>();
  ASSERT_NE(dynamic_cast<TCvULAPlusEngineUI*>(Panel.get()), nullptr);
  EXPECT_EQ(File().size(), 12352u);
}
