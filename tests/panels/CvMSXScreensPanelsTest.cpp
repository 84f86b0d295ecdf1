// The option panels of the MSX Screen 2, 4 and 5 to 8 writers on a
// destination component with a loaded picture: their rows, and control
// changes that change the conversion.
#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/controls/CvDest.h"
#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvPaletteLibrary.h"
#include "app/controls/CvSource.h"
#include "core/CvPictureCodec.h"
#include "core/CvStream.h"
#include "platforms/CvPlatformsUI.h"
#include "platforms/msx/CvSavePlatformMSXBitmap.h"
#include "platforms/msx/CvSavePlatformMSXGigascreen.h"
#include "platforms/msx/CvSavePlatformMSXScreen2.h"

using namespace CvSavePlatformMSX;

namespace {

TCvPicture Rainbow(int32_t AWidth, int32_t AHeight) {
  TCvPicture picture(AWidth, AHeight, 24);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      const QColor color = QColor::fromHsv(359 * x / (AWidth - 1), 200, 40 + 215 * y / (AHeight - 1));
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

const std::string CColor = "\xD0\xA1olor";  // begins with the Cyrillic Es

class MSXScreensPanels : public ::testing::Test {
protected:
  void SetUp() override {
    CvControlsInitialize();
    RegisterPlatformDestEngineUIs();
  }
  void TearDown() override {
    Panel.reset();
    CvControlsFinalize();
  }
  void Open(const TCvDestEngineClass* AClass, int32_t AWidth, int32_t AHeight) {
    Panel.reset();
    Dest.SetEngine(AClass);
    Source.LoadFromStream("p.png", EncodePng(Rainbow(AWidth, AHeight).View()));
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
    const TCvStream* s = Dest.Streams()->GetStream(0);
    return std::vector<uint8_t>(s->Memory(), s->Memory() + s->Size());
  }

  QWidget Owner;
  TCvSource Source;
  TCvDest Dest;
  std::unique_ptr<TCvDestEngineUIEx> Panel;
};

}  // namespace

TEST_F(MSXScreensPanels, Screen2ModesLimitsAndCellMethod) {
  Open(CvEngineClass<TCvMSXScr2Engine>(), 256, 192);
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_EQ(p.WidthEdit, nullptr);
  ASSERT_NE(p.PositionCombo, nullptr);
  EXPECT_EQ(p.CustomPaletteCombo, nullptr);
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor}));
  ASSERT_NE(p.CellMethodCombo, nullptr);
  ASSERT_NE(p.LimitInsideBlockCheckBox, nullptr);
  EXPECT_TRUE(p.LimitInsideBlockCheckBox->isEnabled());
  const std::vector<uint8_t> color = File();
  ASSERT_EQ(color.size(), 14343u);

  Pick(p.CellMethodCombo, p.CellMethodCombo->currentIndex() == 0 ? 1 : 0);
  Convert();
  EXPECT_NE(File(), color);

  Pick(p.ModeCombo, 0);
  EXPECT_FALSE(p.LimitInsideBlockCheckBox->isEnabled());
  EXPECT_FALSE(p.LimitAtBoundaryCheckBox->isEnabled());
  Convert();
  const std::vector<uint8_t> bw = File();
  for (size_t i = 8199; i < 8199 + 6144; ++i) ASSERT_EQ(bw[i], 0xF1) << i;
}

TEST_F(MSXScreensPanels, GigascreenModesAndFlickerLimit) {
  Open(CvEngineClass<TCvMSXScr2GigaScreenEngine>(), 128, 192);
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Gray", CColor}));
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 16);
  ASSERT_NE(p.MaxFlickeringTrackBar, nullptr);
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  const std::vector<uint8_t> color = File();
  ASSERT_EQ(color.size(), 12290u);

  Pick(p.ModeCombo, 0);
  Convert();
  const std::vector<uint8_t> gray = File();
  EXPECT_NE(gray, color);
  for (size_t i = 3074; i < 6146; ++i)
    for (int c : {gray[i] >> 4, gray[i] & 15}) ASSERT_TRUE(c == 1 || c == 14 || c == 15) << i;
}

TEST_F(MSXScreensPanels, Screen4ChipAndModes) {
  Open(CvEngineClass<TCvMSXScr4Engine>(), 256, 192);
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(p.CustomPaletteCombo, nullptr);
  EXPECT_EQ(Items(p.CustomPaletteCombo), std::vector<std::string>({"Yamaha V9938", "Yamaha V9958"}));
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor, "Custom"}));
  EXPECT_NE(p.EditPaletteButton, nullptr);
  EXPECT_EQ(p.PaletteStrip->Columns(), 16);
  EXPECT_EQ(p.PaletteStrip->Rows(), 1);
  ASSERT_NE(p.FixedPaletteCombo, nullptr);
  const std::vector<uint8_t> v9938 = File();

  Pick(p.CustomPaletteCombo, 1);
  EXPECT_EQ(Dest.Options()->PaletteType(), TCvPaletteType::ptMSX9958);
  Convert();
  EXPECT_NE(File(), v9938);

  // The editor gets the chip's 512 colours, 32 a row.
  int32_t count = 0, columns = 0;
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t AColumns) {
    count = APalette.Count();
    columns = AColumns;
  };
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
    int32_t StripColumns;  // 0: no strip
  };
  const std::vector<TCase> cases = {
      {CvEngineClass<TCvMSXScr5Engine>(), 256, 212, 4, 16},
      {CvEngineClass<TCvMSXScr6InterlacedEngine>(), 64, 48, 6, 4},
      {CvEngineClass<TCvMSXScr7Engine>(), 512, 212, 4, 16},
      {CvEngineClass<TCvMSXScr8Engine>(), 256, 212, 3, 0},
  };
  for (const TCase& c : cases) {
    Open(c.Class, c.Width, c.Height);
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
    if (c.StripColumns) {
      ASSERT_NE(p.PaletteStrip, nullptr);
      EXPECT_EQ(p.PaletteStrip->Columns(), c.StripColumns);
      EXPECT_NE(p.FixedPaletteCombo, nullptr);
    } else {
      EXPECT_EQ(p.PaletteStrip, nullptr);
      EXPECT_EQ(p.FixedPaletteCombo, nullptr);
    }
    const std::vector<uint8_t> before = File();
    Pick(p.ModeCombo, 0);
    Convert();
    EXPECT_NE(File(), before);
  }
}
