// The option panels of the ZX Spectrum Next writers and of the Radastan
// screen on a destination component with a loaded picture: their rows, the
// custom palette editing they allow, and control changes that change the
// files written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "app/controls/CvPaletteComboBoxes.h"
#include "app/controls/CvPaletteControls.h"
#include "platforms/zx/CvSavePlatformRadastan.h"
#include "platforms/zx/CvSavePlatformRadastanUI.h"
#include "platforms/zx/CvSavePlatformZXNext.h"
#include "platforms/zx/CvSavePlatformZXNextUI.h"

namespace {

using namespace panel_test;
using namespace CvSavePlatformZxSpectrumNext;

// Fixture that can replace the custom palette dialog with a counter, for the Next and Radastan
// panel tests.
class ZXNextPanels : public PanelFixture {
protected:
  // Counts the custom palette dialogs opened and the colours and columns offered.
  void HookEditor() {
    // EditPaletteHook is static on TCvDestEngineUIEx, so it serves every panel until TearDown
    // clears it. The lambda captures this, so it must not outlive the fixture.
    TCvDestEngineUIEx::EditPaletteHook = [this](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t AColumns) {
      ++Opened;
      // Records how many colours the edited palette holds when the editor is opened.
      Offered = APalette.Count();
      Columns = AColumns;
    };
  }
  void TearDown() override {
    // Cleared before the base TearDown drops the panel, so no later fixture calls into this one.
    TCvDestEngineUIEx::EditPaletteHook = nullptr;
    PanelFixture::TearDown();
  }
  // Opened accumulates across panels; tests reset it when they need a fresh count.
  int32_t Opened = 0, Offered = 0, Columns = 0;
};

}  // namespace

// Both layer-2 sizes share one panel class. Each is checked for its rows and defaults, and for a
// file size that follows the palette kind.
TEST_F(ZXNextPanels, Layer2PanelsWithPaletteKind) {
  struct TCase {
    bool Wide;
    // The total file length under each palette kind, taken from the table as given.
    size_t RGB333Size, RGB332Size;
  };
  for (const TCase& c : {TCase{false, 49664, 49152 + 49664}, TCase{true, 82432, 81920}}) {
    SCOPED_TRACE(c.Wide ? "320x256x8" : "256x192x8");
    if (c.Wide)
      Open<TCvZxSpectrumNext320x256x8Engine>(RainbowPicture(320, 256));
    else
      Open<TCvZxSpectrumNext256x192x8Engine>(RainbowPicture(256, 192));
    // p stays valid for this pass only; the next Open replaces Panel.
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(dynamic_cast<TCvZxSpectrumNextNxiEngineUI*>(&p), nullptr);
    EXPECT_EQ(p.WidthEdit, nullptr);
    EXPECT_EQ(p.AspectCombo, nullptr);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    ASSERT_NE(p.CustomPaletteCombo, nullptr);
    EXPECT_EQ(Items(p.CustomPaletteCombo), std::vector<std::string>({"RGB332", "RGB333"}));
    EXPECT_EQ(p.CustomPaletteCombo->currentText().toStdString(), "RGB333");
    EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor, "Custom"}));
    EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
    ASSERT_NE(p.PaletteStrip, nullptr);
    EXPECT_EQ(p.PaletteStrip->Columns(), 16);
    // A 16 by 16 strip, 256 cells, that does not accept dropped colours.
    EXPECT_EQ(p.PaletteStrip->Rows(), 16);
    EXPECT_TRUE(p.PaletteStrip->RefuseDrops());
    ASSERT_NE(p.FixedPaletteStrip, nullptr);
    EXPECT_EQ(p.FixedPaletteStrip->Columns(), 16);
    EXPECT_EQ(p.FixedPaletteStrip->Rows(), 1);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    EXPECT_EQ(p.CellMethodCombo, nullptr);
    EXPECT_EQ(Files().size(), c.RGB333Size);

    // The walk goes RGB332 first, then gray and black/white, then back to RGB333, so both sizes
    // are checked and the kind change back still alters the bytes. The [&] lambdas capture c,
    // which lives for the loop body.
    ExpectEachChangesTheFiles({
        {"kind RGB332", [](TCvDestEngineUIEx& AP) { PickText(AP.CustomPaletteCombo, "RGB332"); },
         [&] { EXPECT_EQ(Files().size(), c.RGB332Size); }},
        {"gray", [](TCvDestEngineUIEx& AP) { PickText(AP.ModeCombo, "Gray"); }},
        {"black and white", [](TCvDestEngineUIEx& AP) { PickText(AP.ModeCombo, "Black/white"); }},
        {"kind RGB333", [](TCvDestEngineUIEx& AP) { PickText(AP.CustomPaletteCombo, "RGB333"); },
         [&] { EXPECT_EQ(Files().size(), c.RGB333Size); }},
        {"colour", [](TCvDestEngineUIEx& AP) { PickText(AP.ModeCombo, CColor.c_str()); }},
    });
  }
}

// Editing custom colours is allowed with RGB333 and refused once the kind becomes RGB332.
TEST_F(ZXNextPanels, CustomColoursAreEditedOnlyWithRGB333) {
  HookEditor();
  Open<TCvZxSpectrumNext256x192x8Engine>(RainbowPicture(256, 192));
  TCvDestEngineUIEx& p = *Panel;
  PickText(p.ModeCombo, "Custom");
  // Runs the conversion the pick started, as ExpectEachChangesTheFiles does, before the edit state
  // is read.
  Convert();
  ASSERT_NE(p.EditPaletteButton, nullptr);
  EXPECT_TRUE(p.CanEditPalette());
  EXPECT_TRUE(p.EditPaletteButton->isEnabled());
  p.EditPaletteButton->click();
  EXPECT_EQ(Opened, 1);
  // With RGB333 the editor is offered 512 colours in 32 columns, so 16 rows.
  EXPECT_EQ(Offered, 512);
  EXPECT_EQ(Columns, 32);
  PickText(p.CustomPaletteCombo, "RGB332");
  // Convert again so the state after the kind change is read.
  Convert();
  EXPECT_FALSE(p.CanEditPalette());
  EXPECT_FALSE(p.EditPaletteButton->isEnabled());
}

// The 640x256 4-bit panel has no kind combo but does have the aspect combo, a one-row strip, and
// 81952 bytes of files.
TEST_F(ZXNextPanels, Wide4BitPanelHasNoPaletteKind) {
  Open<TCvZxSpectrumNext640x256x4Engine>(RainbowPicture(640, 256));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(dynamic_cast<TCvZxSpectrumNext640x256x4EngineUI*>(&p), nullptr);
  EXPECT_EQ(p.CustomPaletteCombo, nullptr);
  // Its pixels are twice as high as wide, so the aspect is offered.
  ASSERT_NE(p.AspectCombo, nullptr);
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor, "Custom"}));
  ASSERT_NE(p.PaletteStrip, nullptr);
  EXPECT_EQ(p.PaletteStrip->Rows(), 1);
  EXPECT_EQ(Files().size(), 81952u);
  ExpectEachChangesTheFiles({
      {"gray", [](TCvDestEngineUIEx& AP) { PickText(AP.ModeCombo, "Gray"); }},
      {"black and white", [](TCvDestEngineUIEx& AP) { PickText(AP.ModeCombo, "Black/white"); }},
  });
}

TEST_F(ZXNextPanels, LowResolutionPanels) {
  // The 8-bit low-res panel has no strip and no fixed palette list, and has no custom mode.
  Open<TCvZxSpectumNextLoRes8Engine>(RainbowPicture(128, 96));
  {
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(dynamic_cast<TCvZxSpectumNextLoRes8EngineUI*>(&p), nullptr);
    EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor}));
    EXPECT_EQ(p.PaletteStrip, nullptr);
    EXPECT_EQ(p.FixedPaletteCombo, nullptr);
    ASSERT_NE(p.MethodCombo, nullptr);
    EXPECT_EQ(Files().size(), 12288u);
    ExpectEachChangesTheFiles({
        {"gray", [](TCvDestEngineUIEx& AP) { PickText(AP.ModeCombo, "Gray"); }},
        {"black and white", [](TCvDestEngineUIEx& AP) { PickText(AP.ModeCombo, "Black/white"); }},
    });
  }
  // Hooked once for both passes of the loop.
  HookEditor();
  for (const bool next : {true, false}) {
    // Both writers must produce a TCvRadastanEngineUI panel.
    SCOPED_TRACE(next ? "ZX Spectrum Next" : "ElementZX");
    if (next)
      Open<TCvZxSpectumNextLoRes4Engine>(RainbowPicture(128, 96));
    else
      Open<CvSavePlatformElementZX::TCvElementZXRadastanEngine>(RainbowPicture(128, 96));
    // Re-bound after each Open, because the previous panel was dropped.
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(dynamic_cast<TCvRadastanEngineUI*>(&p), nullptr);
    EXPECT_EQ(p.CustomPaletteCombo, nullptr);
    EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor, "Custom"}));
    ASSERT_NE(p.PaletteStrip, nullptr);
    EXPECT_EQ(p.PaletteStrip->Columns(), 16);
    EXPECT_EQ(p.PaletteStrip->Rows(), 1);
    ASSERT_NE(p.FixedPaletteStrip, nullptr);
    EXPECT_EQ(p.CellMethodCombo, nullptr);
    // Both writers give 6160 bytes for the 128x96 rainbow.
    EXPECT_EQ(Files().size(), 6160u);
    ExpectEachChangesTheFiles({
        {"gray", [](TCvDestEngineUIEx& AP) { PickText(AP.ModeCombo, "Gray"); }},
        {"black and white", [](TCvDestEngineUIEx& AP) { PickText(AP.ModeCombo, "Black/white"); }},
        {"custom", [](TCvDestEngineUIEx& AP) { PickText(AP.ModeCombo, "Custom"); }},
    });
    // Reset here, because the hook keeps counting from the previous pass.
    Opened = 0;
    p.EditPaletteButton->click();
    EXPECT_EQ(Opened, 1);
    // These panels offer 256 colours to the editor.
    EXPECT_EQ(Offered, 256);
  }
}

