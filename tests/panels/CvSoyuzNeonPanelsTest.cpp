// The option panels of the Soyuz-Neon writers on a destination component
// with a loaded picture: the palette section of each mode in order, and
// controls (mode, size) that change the preview (the modes write no file).
#include "PanelTestSupport.h"

#include "platforms/eastern/CvSavePlatformSoyuzNeon.h"

namespace CvSoyuzNeonPanelsTest {

namespace {

using namespace panel_test;
using namespace CvSavePlatformSoyuzNeon;

class SoyuzNeonPanels : public PanelFixture {};

TEST_F(SoyuzNeonPanels, PaletteSectionOfEachMode) {
  const std::vector<std::string> plain{"Black/white", "Gray", CColor};
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Modes;  // empty: no palette section
    int32_t Columns, Rows;
  };
  const std::vector<TCase> cases{
      {CvEngineClass<TCvSoyuzNeon8Engine>(), plain, 16, 16},
      {CvEngineClass<TCvSoyuzNeon4Engine>(), plain, 16, 1},
      {CvEngineClass<TCvSoyuzNeon2Engine>(),
       {"Black/white", "Gray", CColor + " (bright)", CColor + " (bright, bruteforce)", CColor},
       4,
       1},
      {CvEngineClass<TCvSoyuzNeon1Engine>(), {}, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    // A small picture: the 2-bit mode's search tries every set of corners.
    Open(c.Class, RainbowPicture(16, 8));
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(p.WidthEdit, nullptr);
    EXPECT_NE(p.NativeDimensionButton, nullptr);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    ASSERT_NE(p.AspectCombo, nullptr);
    EXPECT_EQ(Sorted(Items(p.AspectCombo)), (std::vector<std::string>{"1:1", "1:2", "25:52"}));
    EXPECT_EQ(Dest.Streams(), nullptr);
    Arrange();
    if (c.Modes.empty()) {
      EXPECT_EQ(p.PaletteSeparator, nullptr);
      EXPECT_EQ(p.ModeCombo, nullptr);
      ExpectTopDown({{"size", p.WidthEdit}, {"position", p.PositionCombo}, {"dithering", p.DitheringSeparator}});
      continue;
    }
    EXPECT_EQ(Items(p.ModeCombo), c.Modes);
    EXPECT_EQ(p.CustomPaletteCombo, nullptr);
    EXPECT_EQ(p.PaletteStrip->Columns(), c.Columns);
    EXPECT_EQ(p.PaletteStrip->Rows(), c.Rows);
    ASSERT_NE(p.FixedPaletteStrip, nullptr);
    ExpectTopDown({{"size", p.WidthEdit},
                   {"position", p.PositionCombo},
                   {"palette", p.PaletteSeparator},
                   {"mode", p.ModeCombo},
                   {"colours", p.PaletteStrip},
                   {"fixed", p.FixedPaletteCombo},
                   {"dithering", p.DitheringSeparator},
                   {"method", p.MethodCombo}});
  }
}

TEST_F(SoyuzNeonPanels, ControlsChangeThePreview) {
  Open<TCvSoyuzNeon4Engine>(RainbowPicture(32, 16));
  std::vector<TColor32> before = Preview();
  ASSERT_FALSE(before.empty());
  using TChange = std::pair<const char*, std::function<void(TCvDestEngineUIEx&)>>;
  for (const auto& [name, change] :
       {TChange{"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
        TChange{"size",
                [](TCvDestEngineUIEx& P) {
                  // Any size up to the screen's, not only the 832 x 300 screen.
                  P.WidthEdit->setText(QStringLiteral("20"));
                  P.WidthEdit->FireChange();
                  P.HeightEdit->setText(QStringLiteral("12"));
                  P.HeightEdit->FireChange();
                }},
        TChange{"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }}}) {
    change(*Panel);
    Convert();
    const std::vector<TColor32> after = Preview();
    EXPECT_NE(after, before) << name;
    before = after;
  }
  EXPECT_EQ(Dest.ResultBitmap32()->Width(), 20);
  EXPECT_EQ(Dest.ResultBitmap32()->Height(), 12);
}

}  // namespace

}  // namespace CvSoyuzNeonPanelsTest
