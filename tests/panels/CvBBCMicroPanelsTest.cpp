// The option panels of the BBC Micro writers on a destination component:
// the groups of each of the eight modes in their order, the colour editor of
// modes 1 and 5, and controls that reach the files.
#include "PanelTestSupport.h"

#include "platforms/western/CvSavePlatformBBCMicro.h"
#include "platforms/western/CvSavePlatformBBCMicroUI.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace bbc_micro_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformBBCMicro;

// Fixture with two ways to open a BBC Micro panel: OpenPanel builds the controls with no source at
// all, while OpenQuick also loads a picture and converts it, so only panels opened with OpenQuick
// have written files for File() to read.
class BBCMicroPanels : public PanelFixture {
protected:
  // The panel alone: its layout needs no conversion.
  void OpenPanel(const TCvDestEngineClass* AClass) {
    // The old panel is released before the engine is switched, so it is gone before the
    // destination changes engine.
    Panel.reset();
    Dest.SetEngine(AClass);
    // CreateEngineUI returns a base-class pointer; the dynamic_cast gives null for any panel that
    // is not a TCvDestEngineUIEx, and the assertion below then fails the test.
    Panel.reset(dynamic_cast<TCvDestEngineUIEx*>(Dest.CreateEngineUI(&Owner)));
    ASSERT_TRUE(Panel);
  }
  // A converted picture; the default four colours, and three fixed ones
  // once the colours are chosen, spare modes 1 and 5 their search of 70 sets.
  void OpenQuick(const TCvDestEngineClass* AClass) {
    Panel.reset();
    Dest.SetEngine(AClass);
    // The palette type and, for mode 5, the fixed palette are set between BeginUpdate and
    // EndUpdate as one batch of option changes.
    Dest.Options()->BeginUpdate();
    Dest.Options()->SetPaletteType(TCvPaletteType::ptBlackRedYellowWhite);
    // Only the mode 5 engine gets fixed colours: black, white and blue, added in that order.
    if (AClass == CvEngineClass<TCvBBCMicro5Engine>()) {
      TCvPalette256 fixed;
      fixed.AddRGB(0, 0, 0);
      fixed.AddRGB(0xFF, 0xFF, 0xFF);
      fixed.AddRGB(0, 0, 0xFF);
      Dest.Options()->SetFixedPalette(&fixed);
    }
    Dest.Options()->EndUpdate();
    // The 32x16 rainbow is encoded as PNG and loaded under the name p.png, so the source is read
    // through the PNG path like a real file.
    Source.LoadFromStream("p.png", EncodePng(RainbowPicture(32, 16).View()));
    Dest.SetSource(&Source);
    Panel.reset(dynamic_cast<TCvDestEngineUIEx*>(Dest.CreateEngineUI(&Owner)));
    ASSERT_TRUE(Panel);
    // The conversion runs last, after the options, source and panel are in place, so the files the
    // tests read come from these options.
    Convert();
  }
};

// Each case gives an engine, the aspect ratios its combo must list and the form of its palette
// group; the loop checks the controls all eight lack, then the rows expected for that form.
TEST_F(BBCMicroPanels, GroupsOfEachModeInOrder) {
  // Mono has no palette group; FourColours has a kind list, a mode list with Custom, a 4x1 strip
  // and a fixed list; EightColours has only a mode list; NuLA has a mode list with Gray, a
  // 16-column strip and a fixed list.
  enum TForm { Mono, FourColours, EightColours, NuLA };
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Aspects;
    TForm Form;
  };
  // Both the combo items and these lists are sorted before comparison, so the order written here
  // does not matter.
  const std::vector<std::string> mode0{"1:1", "1:2", "8:15", "13:24"}, mode1{"1:1", "16:15", "13:12"},
      mode2{"1:1", "2:1", "32:15", "13:6"}, mode8{"1:1", "4:1", "64:15", "13:3"};
  // Mode 5 reuses mode 2's aspects and mode 4 reuses mode 1's; each engine class appears once,
  // eight cases in all.
  const std::vector<TCase> cases{
      {CvEngineClass<TCvBBCMicro0Engine>(), mode0, Mono},
      {CvEngineClass<TCvBBCMicro1Engine>(), mode1, FourColours},
      {CvEngineClass<TCvBBCMicro1PCHGEngine>(), mode1, Mono},
      {CvEngineClass<TCvBBCMicro2Engine>(), mode2, EightColours},
      {CvEngineClass<TCvBBCMicro2NuLaEngine>(), mode2, NuLA},
      {CvEngineClass<TCvBBCMicro4Engine>(), mode1, Mono},
      {CvEngineClass<TCvBBCMicro5Engine>(), mode2, FourColours},
      {CvEngineClass<TCvBBCMicro8Engine>(), mode8, EightColours},
  };
  for (const TCase& c : cases) {
    // With one loop over eight engines, the trace tags each failure with the mode name.
    SCOPED_TRACE(c.Class->GetModeName());
    OpenPanel(c.Class);
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(p.AspectCombo, nullptr);
    EXPECT_EQ(Sorted(Items(p.AspectCombo)), Sorted(c.Aspects));
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    EXPECT_EQ(p.CellMethodCombo, nullptr);
    EXPECT_EQ(p.CommentEdit, nullptr);
    Arrange();
    // Position above the dithering separator above the method list holds for every form; the
    // switch then checks which palette rows fall between position and dithering.
    ExpectTopDown({{"position", p.PositionCombo}, {"dithering", p.DitheringSeparator}, {"method", p.MethodCombo}});
    // The custom palette list exists exactly for the four-colour form, and the fixed palette list
    // for the four-colour and NuLA forms.
    EXPECT_EQ(p.CustomPaletteCombo != nullptr, c.Form == FourColours);
    EXPECT_EQ(p.FixedPaletteCombo != nullptr, c.Form == FourColours || c.Form == NuLA);
    switch (c.Form) {
      case Mono:
        EXPECT_EQ(p.PaletteSeparator, nullptr);
        EXPECT_EQ(p.ModeCombo, nullptr);
        break;
      case FourColours:
        EXPECT_EQ(Items(p.CustomPaletteCombo), (std::vector<std::string>{"Black/Red/Yellow/White", "Optimized"}));
        // OpenPanel sets no palette type, so "Optimized" is what a fresh panel shows, not the
        // list's first item.
        EXPECT_EQ(p.CustomPaletteCombo->currentText().toStdString(), "Optimized");
        EXPECT_EQ(Items(p.ModeCombo), (std::vector<std::string>{"Black/white", CColor, "Custom"}));
        // A four-colour mode shows its chosen colours as one row of four, next to a 16-column
        // strip for the fixed palette.
        EXPECT_EQ(p.PaletteStrip->Columns(), 4);
        EXPECT_EQ(p.PaletteStrip->Rows(), 1);
        EXPECT_EQ(p.FixedPaletteStrip->Columns(), 16);
        ExpectTopDown({{"position", p.PositionCombo},
                       {"palette", p.PaletteSeparator},
                       {"kind", p.CustomPaletteCombo},
                       {"mode", p.ModeCombo},
                       {"colours", p.PaletteStrip},
                       {"fixed", p.FixedPaletteCombo},
                       {"dithering", p.DitheringSeparator}});
        break;
      case EightColours:
        // The eight-colour form has no Custom entry, and only the mode list is checked inside its
        // palette group.
        EXPECT_EQ(Items(p.ModeCombo), (std::vector<std::string>{"Black/white", CColor}));
        ExpectTopDown({{"position", p.PositionCombo},
                       {"palette", p.PaletteSeparator},
                       {"mode", p.ModeCombo},
                       {"dithering", p.DitheringSeparator}});
        break;
      case NuLA:
        // NuLA puts "Gray" between black/white and colour, and its colour strip is 16 wide rather
        // than 4.
        EXPECT_EQ(Items(p.ModeCombo), (std::vector<std::string>{"Black/white", "Gray", CColor}));
        EXPECT_EQ(p.PaletteStrip->Columns(), 16);
        EXPECT_EQ(p.FixedPaletteStrip->Columns(), 16);
        ExpectTopDown({{"position", p.PositionCombo},
                       {"palette", p.PaletteSeparator},
                       {"mode", p.ModeCombo},
                       {"colours", p.PaletteStrip},
                       {"fixed", p.FixedPaletteCombo},
                       {"dithering", p.DitheringSeparator}});
        break;
    }
  }
}

TEST_F(BBCMicroPanels, ColourEditorOffersTheEight) {
  int32_t count = 0, columns = 0, calls = 0;
  // The hook receives what the colour editor would get; the test records the palette size and
  // column count and counts the calls.
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t AColumns) {
    count = APalette.Count();
    columns = AColumns;
    ++calls;
  };
  // These are the two engines of the four-colour form, the only ones whose mode list has "Custom".
  for (const TCvDestEngineClass* c : {CvEngineClass<TCvBBCMicro1Engine>(), CvEngineClass<TCvBBCMicro5Engine>()}) {
    SCOPED_TRACE(c->GetModeName());
    // The call count is reset per engine so that "exactly one call" is checked for each mode on
    // its own.
    calls = 0;
    OpenPanel(c);
    TCvDestEngineUIEx& p = *Panel;
    PickText(p.ModeCombo, "Custom");
    ASSERT_TRUE(p.EditPaletteButton->isEnabled());
    p.EditPaletteButton->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(columns, 8);
    // The default four have nothing to choose from.
    PickText(p.CustomPaletteCombo, "Black/Red/Yellow/White");
    EXPECT_FALSE(p.EditPaletteButton->isEnabled());
    // A click on a disabled button does nothing, so the handler is also called directly; the count
    // staying at 1 shows the handler itself refuses the default four.
    p.EditPaletteClick();
    EXPECT_EQ(calls, 1);
  }
  // The hook is a static member, so it is cleared here to keep it out of later tests.
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
}

TEST_F(BBCMicroPanels, ControlsChangeTheFiles) {
  OpenQuick(CvEngineClass<TCvBBCMicro5Engine>());
  // Each entry names a control, the change made to it and, where given, a check of the file
  // afterwards: 10244 bytes after "Optimized" and 10240, four fewer, after "Black/white".
  ExpectEachChangesTheFiles({
      {"kind", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "Optimized"); },
       [this] { EXPECT_EQ(File().size(), 10244u); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); },
       [this] { EXPECT_EQ(File().size(), 10240u); }},
      {"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }},
  });
  // Mode 2 has no kind list, so only its mode list is tried.
  OpenQuick(CvEngineClass<TCvBBCMicro2Engine>());
  ExpectEachChangesTheFiles({
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); }},
  });
  OpenQuick(CvEngineClass<TCvBBCMicro2NuLaEngine>());
  // For NuLA the aspect ratio must reach the file as well as the mode.
  ExpectEachChangesTheFiles({
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
      {"aspect", [](TCvDestEngineUIEx& P) { PickText(P.AspectCombo, "1:1"); }},
  });
  OpenQuick(CvEngineClass<TCvBBCMicro0Engine>());
  // Mode 0 has no palette group in its layout, so dithering is the only control tried.
  ExpectEachChangesTheFiles({
      {"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }},
  });
}

}  // namespace

}  // namespace bbc_micro_panels_test
