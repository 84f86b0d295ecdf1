// The option panels of the "ZX Spectrum Spectra" writers on a destination
// component with a loaded picture: the kinds each lists, the colour usage
// bound to kind "15 colors (single byte)" in colour mode, and kind and mode
// changes reaching the file.
#include "PanelTestSupport.h"
#include "platforms/zx/CvSavePlatformZXSpectra.h"
#include "platforms/zx/CvSavePlatformZXSpectraUI.h"

namespace {

using namespace panel_test;
using namespace CvSavePlatformZXSpectra;

// All kind names in the order of the eight-pixel panels' combo. The four-pixel panels list entries
// 0, 1 and 3.
const std::vector<std::string> Kinds8 = {"15 colors (single byte)", "15 colors (double byte)",
                                         "64 colors (single byte)", "64 colors (double byte)"};

class ZXSpectraPanels : public PanelFixture {
protected:
  // Usage counts as enabled only when the combo and its label are both enabled.
  bool UsageEnabled() const { return Panel->ColorUsageCombo->isEnabled() && Panel->ColorUsageLabel->isEnabled(); }
  // The trailer's last byte (an empty file gives 0).
  uint8_t ModeByte() const {
    // File(0) stops the test if no files were written.
    const auto file = File(0);
    return file.empty() ? uint8_t(0) : file[file.size() - 1];
  }
};

// The four eight-pixel-wide writers share the kind list. For each, the test checks the trailer
// byte under every kind and that colour usage is enabled only for kind 0 in colour mode.
TEST_F(ZXSpectraPanels, EightPixelModes) {
  struct TCase {
    std::function<void()> Open;
    const std::type_info& Panel;
    // The value expected in the low bits of ModeByte: 0 for 8x8, rising to 3 for 8x1.
    uint8_t Height;
  };
  const TCase cases[] = {
      {[this] { Open<TCvZxSpectrumSpectra8x8Engine>(RainbowPicture(256, 192)); },
       typeid(TCvZxSpectrumSpectra8x8EngineUI), 0},
      {[this] { Open<TCvZxSpectrumSpectra8x4Engine>(RainbowPicture(256, 192)); },
       typeid(TCvZxSpectrumSpectra8x4EngineUI), 1},
      {[this] { Open<TCvZxSpectrumSpectra8x2Engine>(RainbowPicture(256, 192)); },
       typeid(TCvZxSpectrumSpectra8x2EngineUI), 2},
      {[this] { Open<TCvZxSpectrumSpectra8x1Engine>(RainbowPicture(256, 192)); },
       typeid(TCvZxSpectrumSpectra8x1EngineUI), 3},
  };
  for (const TCase& c : cases) {
    c.Open();
    SCOPED_TRACE(c.Panel.name());
    TCvDestEngineUIEx& p = *Panel;
    // An exact typeid match, so a panel of a derived class would fail.
    ASSERT_EQ(typeid(p), c.Panel);
    EXPECT_EQ(p.WidthEdit, nullptr);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    EXPECT_EQ(p.AspectCombo, nullptr);
    ASSERT_NE(p.CustomPaletteCombo, nullptr);
    EXPECT_EQ(Items(p.CustomPaletteCombo), Kinds8);
    // The default kind is index 3, "64 colors (double byte)".
    EXPECT_EQ(p.CustomPaletteCombo->currentText().toStdString(), Kinds8[3]);
    EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor}));
    EXPECT_EQ(p.ColorUsageCombo->count(), 4);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    ASSERT_NE(p.CellMethodCombo, nullptr);
    Arrange();
    ExpectTopDown({{"position", p.PositionCombo},
                   {"palette", p.PaletteSeparator},
                   {"kind", p.CustomPaletteCombo},
                   {"mode", p.ModeCombo},
                   {"usage", p.ColorUsageCombo},
                   {"dithering", p.DitheringSeparator}});
    // With the default kind, 8x1 expects 0x0C | 3 = 0x0F. Usage stays disabled because the kind is
    // not index 0.
    EXPECT_EQ(ModeByte(), 0x0C | c.Height);
    EXPECT_FALSE(UsageEnabled());
    // Kind 0 gives Height alone and enables usage. Bright only is picked while enabled, and gray
    // disables it. Kind 2 gives 0x04 | Height. Colour stays disabled under kind 2. Kind 1 gives
    // 0x08 | Height.
    ExpectEachChangesTheFiles({
        {"kind 36", [](TCvDestEngineUIEx& q) { Pick(q.CustomPaletteCombo, 0); },
         [&] {
           EXPECT_EQ(ModeByte(), c.Height);
           EXPECT_TRUE(UsageEnabled());
         }},
        {"bright only", [](TCvDestEngineUIEx& q) { Pick(q.ColorUsageCombo, 3); }},
        {"gray", [](TCvDestEngineUIEx& q) { Pick(q.ModeCombo, 1); }, [&] { EXPECT_FALSE(UsageEnabled()); }},
        {"kind 38", [](TCvDestEngineUIEx& q) { Pick(q.CustomPaletteCombo, 2); },
         [&] {
           EXPECT_EQ(ModeByte(), 0x04 | c.Height);
           EXPECT_FALSE(UsageEnabled());
         }},
        {"colour", [](TCvDestEngineUIEx& q) { Pick(q.ModeCombo, 2); }, [&] { EXPECT_FALSE(UsageEnabled()); }},
        {"kind 37", [](TCvDestEngineUIEx& q) { Pick(q.CustomPaletteCombo, 1); },
         [&] {
           EXPECT_EQ(ModeByte(), 0x08 | c.Height);
           EXPECT_FALSE(UsageEnabled());
         }},
        {"black/white", [](TCvDestEngineUIEx& q) { Pick(q.ModeCombo, 0); }},
    });
    // The combo keeps its value while disabled.
    EXPECT_EQ(p.ColorUsageCombo->currentIndex(), 3);
  }
}

// The four-pixel-wide writers list three kinds, default to index 1, and set 0x80 in every trailer
// byte checked here.
TEST_F(ZXSpectraPanels, FourPixelModes) {
  struct TCase {
    std::function<void()> Open;
    const std::type_info& Panel;
    uint8_t Height;
  };
  const TCase cases[] = {
      {[this] { Open<TCvZxSpectrumSpectra4x8Engine>(RainbowPicture(256, 192)); },
       typeid(TCvZxSpectrumSpectra4x8EngineUI), 0},
      {[this] { Open<TCvZxSpectrumSpectra4x4Engine>(RainbowPicture(256, 192)); },
       typeid(TCvZxSpectrumSpectra4x4EngineUI), 1},
      {[this] { Open<TCvZxSpectrumSpectra4x2Engine>(RainbowPicture(256, 192)); },
       typeid(TCvZxSpectrumSpectra4x2EngineUI), 2},
      {[this] { Open<TCvZxSpectrumSpectra4x1Engine>(RainbowPicture(256, 192)); },
       typeid(TCvZxSpectrumSpectra4x1EngineUI), 3},
  };
  for (const TCase& c : cases) {
    c.Open();
    SCOPED_TRACE(c.Panel.name());
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_EQ(typeid(p), c.Panel);
    // A reference dynamic_cast throws std::bad_cast on failure. Success shows that the four-pixel
    // panels are of this eight-pixel class.
    auto& spectra = dynamic_cast<TCvZxSpectrumSpectra8x8EngineUI&>(p);
    EXPECT_FALSE(spectra.WithSingleByte64());
    EXPECT_FALSE(spectra.WithBlockLimits());
    // No single-byte 64 colours: one byte cannot hold two 6-bit inks.
    ASSERT_NE(p.CustomPaletteCombo, nullptr);
    // Indices shift here: index 2 is Kinds8[3], so the "kind 39" step below picks "64 colors
    // (double byte)".
    EXPECT_EQ(Items(p.CustomPaletteCombo), std::vector<std::string>({Kinds8[0], Kinds8[1], Kinds8[3]}));
    EXPECT_EQ(p.CustomPaletteCombo->currentText().toStdString(), Kinds8[1]);
    EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor}));
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    ASSERT_NE(p.CellMethodCombo, nullptr);
    // The default Kinds8[1] gives 0x88 | Height, for example 0x8B for 4x1.
    EXPECT_EQ(ModeByte(), 0x88 | c.Height);
    EXPECT_FALSE(UsageEnabled());
    // Kind 0 gives 0x80 | Height and enables usage, and kind index 2 gives 0x8C | Height.
    // "ordered" picks the last method entry. Kind 1 then returns to 0x88 | Height, and the
    // "ordered" step before it keeps that return a change in the bytes.
    ExpectEachChangesTheFiles({
        {"kind 36", [](TCvDestEngineUIEx& q) { Pick(q.CustomPaletteCombo, 0); },
         [&] {
           EXPECT_EQ(ModeByte(), 0x80 | c.Height);
           EXPECT_TRUE(UsageEnabled());
         }},
        {"bright only", [](TCvDestEngineUIEx& q) { Pick(q.ColorUsageCombo, 3); }},
        {"gray", [](TCvDestEngineUIEx& q) { Pick(q.ModeCombo, 1); }, [&] { EXPECT_FALSE(UsageEnabled()); }},
        {"kind 39", [](TCvDestEngineUIEx& q) { Pick(q.CustomPaletteCombo, 2); },
         [&] {
           EXPECT_EQ(ModeByte(), 0x8C | c.Height);
           EXPECT_FALSE(UsageEnabled());
         }},
        {"colour", [](TCvDestEngineUIEx& q) { Pick(q.ModeCombo, 2); }},
        {"ordered", [](TCvDestEngineUIEx& q) { Pick(q.MethodCombo, q.MethodCombo->count() - 1); }},
        {"kind 37", [](TCvDestEngineUIEx& q) { Pick(q.CustomPaletteCombo, 1); },
         [&] { EXPECT_EQ(ModeByte(), 0x88 | c.Height); }},
        {"black/white", [](TCvDestEngineUIEx& q) { Pick(q.ModeCombo, 0); }},
    });
  }
}

}  // namespace
