// The option panels of the ElementZX standard, HRC, two-frame and two-layer
// modes on a destination component with a loaded picture: their rows, the
// colour usage bound to the colour mode, and control changes that change
// the files written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/controls/CvDest.h"
#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvSource.h"
#include "core/CvPictureCodec.h"
#include "core/CvStream.h"
#include "platforms/CvPlatformsUI.h"
#include "platforms/zx/CvSavePlatformElementZX.h"
#include "platforms/zx/CvSavePlatformElementZXUI.h"

#include "PanelTestSupport.h"

using namespace panel_test;

namespace {

using namespace CvSavePlatformElementZX;

// This fixture builds its own source, destination and panel, and drives the conversion itself
// through Convert.
class ElementZXPanels : public ::testing::Test {
protected:
  // The controls and the platform panels are set up before any test opens a panel.
  void SetUp() override {
    CvControlsInitialize();
    RegisterPlatformDestEngineUIs();
  }
  // The panel is destroyed before the controls are finalised.
  void TearDown() override {
    Panel.reset();
    CvControlsFinalize();
  }
  template <class TEngine>
  void Open(int32_t AWidth) {
    Panel.reset();
    Dest.SetEngine(CvEngineClass<TEngine>());
    Source.LoadFromStream("p.png", EncodePng(RainbowPicture(AWidth, 192).View()));
    Dest.SetSource(&Source);
    Panel.reset(dynamic_cast<TCvDestEngineUIEx*>(Dest.CreateEngineUI(&Owner)));
    ASSERT_TRUE(Panel);
    Convert();
  }
  void Convert() {
    // Each round waits for a running resize or work thread, advances each stage one step, and
    // stops once a result bitmap exists with neither thread running. qWait lets queued events run
    // between rounds, and after 4000 rounds the test fails with the destination's error message.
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
  // The first stream is copied, so a result taken here stays unchanged when a later conversion
  // rewrites the streams.
  std::vector<uint8_t> File() const {
    EXPECT_NE(Dest.Streams(), nullptr);
    const TCvStream& s = *Dest.Streams()->GetStream(0);
    return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
  }

  QWidget Owner;
  TCvSource Source;
  TCvDest Dest;
  std::unique_ptr<TCvDestEngineUIEx> Panel;
};

}  // namespace

TEST_F(ElementZXPanels, StandardAndHrcScreens) {
  struct TCase {
    bool Hrc;
    size_t Colour, BlackWhite;
  };
  // Each case gives the colour file size and the smaller black/white size: 6912 and 6144 for the
  // standard screen, and 15360 and 12288 for HRC.
  for (const TCase& c : {TCase{false, 6912, 6144}, TCase{true, 15360, 12288}}) {
    SCOPED_TRACE(c.Hrc ? "hrc" : "scr");
    if (c.Hrc)
      Open<TCvElementZXHRCEngine>(512);
    else
      Open<TCvElementZXSCREngine>(256);
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(dynamic_cast<TCvElementZXSCREngineUI*>(&p), nullptr);
    EXPECT_EQ(p.WidthEdit, nullptr);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    // Only the HRC screen's pixels are not square: "1:1" and its own "1:2".
    if (c.Hrc) {
      ASSERT_NE(p.AspectCombo, nullptr);
      EXPECT_EQ(p.AspectCombo->count(), 2);
    } else {
      EXPECT_EQ(p.AspectCombo, nullptr);
    }
    EXPECT_EQ(p.CustomPaletteCombo, nullptr);
    EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor}));
    EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
    EXPECT_EQ(p.ColorUsageCombo->count(), 4);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    ASSERT_NE(p.CellMethodCombo, nullptr);
    EXPECT_EQ(File().size(), c.Colour);
    const std::vector<uint8_t> colour = File();

    // The usage is picked by its text, and Convert is called after each pick so that File reads
    // the file for the new options.
    Pick(p.ColorUsageCombo, p.ColorUsageCombo->findText(QStringLiteral("Dark only but force set bright bit")));
    Convert();
    const std::vector<uint8_t> forced = File();
    EXPECT_NE(forced, colour);
    // Every byte from the black/white size to the end, which are the bytes only the colour file
    // has, must have 0x40 set.
    for (size_t i = c.BlackWhite; i < forced.size(); ++i) ASSERT_EQ(forced[i] & 0x40, 0x40) << i;

    Pick(p.CellMethodCombo, p.CellMethodCombo->currentIndex() == 0 ? 1 : 0);
    Convert();
    EXPECT_NE(File(), forced);

    EXPECT_TRUE(p.ColorUsageCombo->isEnabled());
    // Black/white (index 0) and gray (index 1) disable the usage list and its label, and colour
    // (index 2) enables them again. Black/white also cuts the file to the black/white size.
    Pick(p.ModeCombo, 0);
    EXPECT_FALSE(p.ColorUsageCombo->isEnabled());
    EXPECT_FALSE(p.ColorUsageLabel->isEnabled());
    Convert();
    EXPECT_EQ(File().size(), c.BlackWhite);
    Pick(p.ModeCombo, 1);
    EXPECT_FALSE(p.ColorUsageCombo->isEnabled());
    Pick(p.ModeCombo, 2);
    EXPECT_TRUE(p.ColorUsageCombo->isEnabled());
  }
}

TEST_F(ElementZXPanels, GigascreenModes) {
  Open<TCvElementZXSCRGigaEngine>(256);
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(dynamic_cast<TCvElementZXSCRGigaEngineUI*>(&p), nullptr);
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Gray", CColor}));
  EXPECT_EQ(Items(p.ColorUsageCombo), std::vector<std::string>({"Dark and bright", "Dark only", "Bright only"}));
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  // The two-frame file is twice the 6912-byte screen, 13824 bytes.
  EXPECT_EQ(File().size(), 13824u);
  const std::vector<uint8_t> colour = File();

  Pick(p.ColorUsageCombo, 2);  // bright only
  Convert();
  const std::vector<uint8_t> bright = File();
  EXPECT_NE(bright, colour);
  // With "Bright only" (index 2), every byte from 6144 to 6911 of the first frame has 0x40 set.
  for (size_t i = 6144; i < 6912; ++i) ASSERT_EQ(bright[i] & 0x40, 0x40) << i;

  Pick(p.ModeCombo, 0);
  Convert();
  for (size_t i = 6144; i < 6912; ++i) ASSERT_EQ(File()[i], 71) << i;

  // The HRC two-frame writer uses the same panel class, and its file is 2 * 15360 bytes.
  Open<TCvElementZXHRCGigaEngine>(512);
  ASSERT_NE(dynamic_cast<TCvElementZXSCRGigaEngineUI*>(Panel.get()), nullptr);
  EXPECT_EQ(File().size(), 30720u);
}

TEST_F(ElementZXPanels, KLayerModes) {
  Open<TCvElementZXSCRLayerEngine>(256);
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(dynamic_cast<TCvElementZXSCRLayerEngineUI*>(&p), nullptr);
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Gray", CColor}));
  EXPECT_EQ(p.ColorUsageCombo, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  // The two-layer file is one byte longer than two 6912-byte screens. Its HRC form, at 30721
  // bytes, is likewise one byte longer than 2 * 15360.
  EXPECT_EQ(File().size(), 13825u);
  const std::vector<uint8_t> colour = File();

  Pick(p.CellMethodCombo, p.CellMethodCombo->currentIndex() == 0 ? 1 : 0);
  Convert();
  EXPECT_NE(File(), colour);

  Pick(p.ModeCombo, 0);
  Convert();
  // In gray, the bytes 6144 to 6911 of the first block must be 7, and the same range of the block
  // starting at 6912 must be 71.
  for (size_t i = 6144; i < 6912; ++i) {
    ASSERT_EQ(File()[i], 7) << i;
    ASSERT_EQ(File()[6912 + i], 71) << i;
  }

  Open<TCvElementZXHRCLayerEngine>(512);
  ASSERT_NE(dynamic_cast<TCvElementZXSCRLayerEngineUI*>(Panel.get()), nullptr);
  EXPECT_EQ(File().size(), 30721u);
}
