// The option panels of the Amstrad CPC writers on a destination component
// with a loaded picture: the groups of each mode in their order (the
// flicker limit and pair strip of the two-frame modes included), the CPC
// Plus colours of the overscan colour modes, the ink editor, and controls
// that reach the files.
#include "PanelTestSupport.h"

#include "platforms/western/CvSavePlatformAmstradCPC.h"
#include "platforms/western/CvSavePlatformAmstradCPCUI.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace amstrad_cpc_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformAmstradCPC;

// An empty subclass, so each test gets its own fixture name while using PanelFixture's helpers
// unchanged.
class AmstradCPCPanels : public PanelFixture {};

// Kinds offered by every palette-bearing CPC writer; the Ex writers add "CPC Plus" at the end (see
// plusKinds).
const std::vector<std::string> CKinds{"Gate Array (sRGB)", "Gate Array (RGB)", "ASIC (sRGB)", "ASIC (RGB)"};
const std::vector<std::string> CMode0Modes{"Black/white", "Gray", CColor, "Custom"};
const std::vector<std::string> CMode1Modes{"Black/white", "Gray", CColor + " (bright)",
                                           CColor + " (bright, bruteforce)", CColor, "Custom"};

TCvPicture Picture() { return RainbowPicture(32, 16); }

TEST_F(AmstradCPCPanels, GroupsOfEachModeInOrder) {
  // PaletteRows defaults to 2; the two-frame B0 and B1 rows set 16 and 4 and mark TwoFrames, and
  // HeaderChoice is true only for Mode2HGB.
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Aspects;
    std::vector<std::string> Kinds;  // empty: no palette group
    std::vector<std::string> Modes;
    bool HeaderChoice;
    int32_t PaletteRows = 2;
    bool TwoFrames = false;
  };
  std::vector<std::string> plusKinds = CKinds;
  plusKinds.push_back("CPC Plus");
  const std::vector<TCase> cases{
      {CvEngineClass<TCvAmstradCPCMode0Engine>(), {"1:1", "5:3", "2:1"}, CKinds, CMode0Modes, false},
      {CvEngineClass<TCvAmstradCPCMode0ExEngine>(), {"1:1", "5:3", "2:1"}, plusKinds, CMode0Modes, false},
      {CvEngineClass<TCvAmstradCPCMode1Engine>(), {"5:6", "1:1"}, CKinds, CMode1Modes, false},
      {CvEngineClass<TCvAmstradCPCMode1ExEngine>(), {"5:6", "1:1"}, plusKinds, CMode1Modes, false},
      {CvEngineClass<TCvAmstradCPCMode2Engine>(), {"5:12", "1:2", "1:1"}, {}, {}, false},
      {CvEngineClass<TCvAmstradCPCMode2ExEngine>(), {"5:12", "1:2", "1:1"}, {}, {}, false},
      {CvEngineClass<TCvAmstradCPCMode2HGBEngine>(), {"5:12", "1:2", "1:1"}, {}, {}, true},
      {CvEngineClass<TCvAmstradCPCModeB0Engine>(), {"1:1", "5:3", "2:1"}, CKinds, {"Gray", CColor, "Custom"}, false, 16,
       true},
      {CvEngineClass<TCvAmstradCPCModeB1Engine>(), {"5:6", "1:1"}, CKinds,
       std::vector<std::string>(CMode1Modes.begin() + 1, CMode1Modes.end()), false, 4, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    OpenInPlainColour(c.Class);
    TCvDestEngineUIEx& p = *Panel;
    EXPECT_EQ(p.WidthEdit, nullptr);
    ASSERT_NE(p.AspectCombo, nullptr);
    // Both lists are sorted before the compare because the combo's aspect order is not under test.
    std::vector<std::string> aspects = Items(p.AspectCombo), expected = c.Aspects;
    std::sort(aspects.begin(), aspects.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(aspects, expected);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    EXPECT_EQ(p.CellMethodCombo, nullptr);
    EXPECT_EQ(p.MaxFlickeringTrackBar != nullptr, c.TwoFrames);
    EXPECT_EQ(p.CommentSeparator, nullptr);
    Arrange();
    if (c.Kinds.empty()) {
      EXPECT_EQ(p.PaletteSeparator, nullptr);
      EXPECT_EQ(p.ModeCombo, nullptr);
      // Writers without a palette group still convert with gate-array colours in colour mode.
      EXPECT_EQ(Dest.Options()->PaletteType(), TCvPaletteType::ptCPCGateArray);
      EXPECT_EQ(Dest.Options()->PaletteMode(), TCvPaletteMode::pmColor);
    } else {
      EXPECT_EQ(Items(p.CustomPaletteCombo), c.Kinds);
      EXPECT_EQ(Items(p.ModeCombo), c.Modes);
      EXPECT_EQ(p.PaletteStrip->Columns(), 16);
      EXPECT_EQ(p.PaletteStrip->Rows(), c.PaletteRows);
      ASSERT_NE(p.FixedPaletteStrip, nullptr);
      EXPECT_EQ(p.FixedPaletteStrip->Columns(), 16);
      EXPECT_EQ(p.FixedPaletteStrip->Rows(), 1);
      ExpectTopDown({{"position", p.PositionCombo},
                     {"palette", p.PaletteSeparator},
                     {"kind", p.CustomPaletteCombo},
                     {"mode", p.ModeCombo},
                     {"pens", p.PaletteStrip},
                     {"fixed", p.FixedPaletteCombo},
                     {"dithering", p.DitheringSeparator}});
    }
    if (c.TwoFrames) {
      ASSERT_NE(p.MaxFlickeringTrackBar, nullptr);
      EXPECT_EQ(p.MaxFlickeringTrackBar->value(), 100);
      ExpectTopDown({{"fixed", p.FixedPaletteCombo},
                     {"max flickering", p.MaxFlickeringTrackBar},
                     {"dithering", p.DitheringSeparator}});
      // The strip shows the pen pairs of the result.
      EXPECT_EQ(Dest.ResultPalette().Count(), 16 * c.PaletteRows);
    }
    // For every writer, position comes above dithering, which comes above the method combo.
    ExpectTopDown({{"position", p.PositionCombo}, {"dithering", p.DitheringSeparator}, {"method", p.MethodCombo}});
    if (c.HeaderChoice) {
      ASSERT_NE(p.FileFormatCheckBox, nullptr);
      EXPECT_EQ(p.FileFormatCheckBox->text().toStdString(), "AMSDos header");
      ExpectTopDown({{"dithering", p.DitheringSeparator}, {"file format", p.FileFormatSeparator},
                     {"header", p.FileFormatCheckBox}});
    } else {
      EXPECT_EQ(p.FileFormatCheckBox, nullptr);
    }
  }
}

TEST_F(AmstradCPCPanels, InkEditorAndPlusColors) {
  int32_t count = 0, columns = 0, calls = 0;
  // The hook replaces the ink editor and records the palette size, the column count and the number
  // of calls.
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t AColumns) {
    count = APalette.Count();
    columns = AColumns;
    ++calls;
  };
  Open<TCvAmstradCPCMode0ExEngine>(Picture());
  TCvDestEngineUIEx& p = *Panel;
  PickText(p.ModeCombo, "Custom");
  ASSERT_TRUE(p.EditPaletteButton->isEnabled());
  p.EditPaletteButton->click();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(count, 27);
  // The 27 inks are shown as 9 columns, which makes 3 rows.
  EXPECT_EQ(columns, 9);

  PickText(p.CustomPaletteCombo, "CPC Plus");
  EXPECT_EQ(Dest.Options()->PaletteType(), TCvPaletteType::ptCPCPlus);
  EXPECT_FALSE(p.EditPaletteButton->isEnabled());
  // EditPaletteClick is called directly to get past the disabled button; calls staying at 1 shows
  // that the handler itself refuses under CPC Plus.
  p.EditPaletteClick();
  EXPECT_EQ(calls, 1);
  Convert();
  // The colours travel as CPC Plus words, with a ".kit" file.
  EXPECT_EQ(File()[128 + 0x3C], 1);
  EXPECT_EQ(Dest.Streams()->GetStream(0)->GetSubStream(0)->Extension(), "kit");
  // The hook is cleared because it captures this test's locals by reference.
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
}

TEST_F(AmstradCPCPanels, ControlsChangeTheFiles) {
  Open<TCvAmstradCPCMode0Engine>(Picture());
  ExpectEachChangesTheFiles({
      {"kind", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "ASIC (RGB)"); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
      {"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }},
  });
  // B0: the pens in ".pph", the pixels in its two frames.
  const auto frames = [this] {
    const TCvStream& pph = *Dest.Streams()->GetStream(0);
    TBytes bytes = File();
    for (int32_t i = 0; i < pph.SubStreamCount(); ++i) {
      const TCvStream& frame = *pph.GetSubStream(i);
      bytes.insert(bytes.end(), frame.Memory(), frame.Memory() + frame.Size());
    }
    return bytes;
  };
  Open<TCvAmstradCPCModeB0Engine>(Picture());
  TBytes before = frames();
  // Two frames of 26240 bytes each follow the main file.
  ASSERT_EQ(before.size(), File().size() + 2 * 26240);
  using TChange = std::pair<const char*, std::function<void(TCvDestEngineUIEx&)>>;
  // The changes are applied in turn, and each result is compared with the one before it, because
  // the frames live in sub-streams that this loop collects itself.
  for (const auto& [name, change] :
       {TChange{"max flickering", [](TCvDestEngineUIEx& P) { P.MaxFlickeringTrackBar->setValue(10); }},
        TChange{"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }}}) {
    change(*Panel);
    Convert();
    const TBytes after = frames();
    EXPECT_NE(after, before) << name;
    before = after;
  }

  Open<TCvAmstradCPCMode2HGBEngine>(Picture());
  ASSERT_EQ(File().size(), 16384u);
  ExpectEachChangesTheFiles({
      {"header",
       [](TCvDestEngineUIEx& P) {
         P.FileFormatCheckBox->setChecked(true);
         // After the box is set, Changed is called on the panel itself before the next conversion.
         P.Changed();
       },
       [this] { EXPECT_EQ(File().size(), 16512u); }},
  });
}

}  // namespace

}  // namespace amstrad_cpc_panels_test
