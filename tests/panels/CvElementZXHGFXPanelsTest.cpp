// The option panel of the ElementZX planar HGFX modes on a destination
// component with a loaded picture: its rows, the plane range and strip of
// each mode (also after the count was lowered), and mode and plane changes
// that change the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "platforms/zx/CvSavePlatformElementZXHGFX.h"
#include "platforms/zx/CvSavePlatformElementZXHGFXUI.h"

using namespace panel_test;
using namespace CvSavePlatformElementZX;

namespace {

class ElementZXHGFXPanel : public PanelFixture {
protected:
  template <class TEngine>
  void Check(int32_t AWidth, int32_t AHeight, int32_t AMaxPlanes, int32_t AStripRows, size_t AFileSize) {
    Open<TEngine>(RainbowPicture(AWidth, AHeight));
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(dynamic_cast<TCvElementZXHGFX256x192EngineUI*>(&p), nullptr);
    EXPECT_EQ(p.WidthEdit, nullptr);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", "\xD0\xA1olor (bright)",
                                                            "\xD0\xA1olor (bright, bruteforce)", CColor}));
    EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
    ASSERT_NE(p.PlaneCountTrackBar, nullptr);
    EXPECT_EQ(p.PlaneCountTrackBar->minimum(), 1);
    EXPECT_EQ(p.PlaneCountTrackBar->maximum(), AMaxPlanes);
    EXPECT_EQ(p.PlaneCountTrackBar->value(), AMaxPlanes);
    ASSERT_NE(p.PaletteStrip, nullptr);
    EXPECT_EQ(p.PaletteStrip->Columns(), 16);
    EXPECT_EQ(p.PaletteStrip->Rows(), AStripRows);
    ASSERT_NE(p.FixedPaletteStrip, nullptr);
    EXPECT_EQ(p.FixedPaletteStrip->Rows(), 1);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    EXPECT_EQ(p.CellMethodCombo, nullptr);
    EXPECT_NE(p.DitheringSeparator, nullptr);
    EXPECT_EQ(File(0).size(), AFileSize);
    ExpectEachChangesTheFiles({
        {"gray", [](TCvDestEngineUIEx& AP) { Pick(AP.ModeCombo, 1); }},
        {"two planes", [](TCvDestEngineUIEx& AP) { AP.PlaneCountTrackBar->setValue(2); },
         [&] { EXPECT_EQ(File(0).size(), size_t(2 * AWidth * AHeight / 8 + 12)); }},
        {"bright", [](TCvDestEngineUIEx& AP) { Pick(AP.ModeCombo, 2); }},
    });
    // A panel made again for the lowered count keeps the mode's range.
    Panel.reset(dynamic_cast<TCvDestEngineUIEx*>(Dest.CreateEngineUI(&Owner)));
    ASSERT_TRUE(Panel);
    EXPECT_EQ(Panel->PlaneCountTrackBar->value(), 2);
    EXPECT_EQ(Panel->PlaneCountTrackBar->maximum(), AMaxPlanes);
    EXPECT_EQ(Panel->PaletteStrip->Rows(), AStripRows);
  }
};

}  // namespace

TEST_F(ElementZXHGFXPanel, Mode256x192) { Check<TCvElementZXHGFX256x192Engine>(256, 192, 8, 16, 49920); }

TEST_F(ElementZXHGFXPanel, Mode512x192) {
  Check<TCvElementZXHGFX512x192Engine>(512, 192, 8, 16, 99072);
  EXPECT_NE(Panel->AspectCombo, nullptr);
}

TEST_F(ElementZXHGFXPanel, Mode512x384) { Check<TCvElementZXHGFX512x384Engine>(512, 384, 4, 1, 98352); }
