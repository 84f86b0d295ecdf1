// The option panel of the ElementZX hold-and-modify screens on a
// destination component with a loaded picture: its rows in both modes, and
// dithering and mode changes that change the file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PanelTestSupport.h"
#include "platforms/zx/CvSavePlatformElementZXHAM.h"
#include "platforms/zx/CvSavePlatformElementZXHAMUI.h"

using namespace panel_test;

namespace {

class ElementZXHAMPanel : public PanelFixture {};

}  // namespace

TEST_F(ElementZXHAMPanel, ControlsAndChanges) {
  using namespace CvSavePlatformElementZX;
  struct TCase {
    const char* Name;
    std::function<void()> Open;
    size_t Size;
    bool Wide;
  };
  const TCase cases[] = {
      {"256x192", [this] { Open<TCvElementZXHGFXHAM256x192Engine>(RainbowPicture(256, 192)); }, 49344, false},
      {"512x192", [this] { Open<TCvElementZXHGFXHAM512x192Engine>(RainbowPicture(512, 192)); }, 98496, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Open();
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(dynamic_cast<TCvElementZXHGFXHAM256x192EngineUI*>(&p), nullptr);
    EXPECT_EQ(p.WidthEdit, nullptr);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    // The 512-wide mode's pixels are twice as high as wide; the square
    // pixels of the other leave nothing to choose.
    if (c.Wide) {
      ASSERT_NE(p.AspectCombo, nullptr);
      EXPECT_EQ(p.AspectCombo->GetAspect(), TCvPixelAspect::pa1x2);
    } else {
      EXPECT_EQ(p.AspectCombo, nullptr);
    }
    EXPECT_EQ(p.ModeCombo, nullptr);
    ASSERT_NE(p.PaletteStrip, nullptr);
    EXPECT_EQ(p.PaletteStrip->Columns(), 16);
    EXPECT_EQ(p.PaletteStrip->Rows(), 4);
    EXPECT_TRUE(p.PaletteStrip->RefuseDrops());
    ASSERT_NE(p.MethodCombo, nullptr);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    EXPECT_EQ(p.CellMethodCombo, nullptr);
    EXPECT_EQ(File(0).size(), c.Size);

    Arrange();
    ExpectTopDown({{"position", p.PositionCombo},
                   {"palette", p.PaletteSeparator},
                   {"strip", p.PaletteStrip},
                   {"dithering", p.DitheringSeparator},
                   {"method", p.MethodCombo}});
    ExpectEachChangesTheFiles({
        {"no dithering", [](TCvDestEngineUIEx& AP) { Pick(AP.MethodCombo, 0); }},
    });
  }
}
