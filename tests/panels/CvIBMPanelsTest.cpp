// The option panels of the IBM PC writers on a destination component with a
// loaded picture: the aspect lists and palette groups of each mode, the
// pictures of the CGA palette and border lists, and controls that change
// the preview (the modes write no file).
#include "PanelTestSupport.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "app/controls/CvPaletteControls.h"
#include "platforms/other/CvSavePlatformIBM.h"
#include "platforms/other/CvSavePlatformIBMUI.h"
#include "platforms/other/CvSavePlatformPico8.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace ibm_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformIBM;

// Selects item AIndex and then calls Change, so the panel acts on the pick as it would on a user's
// choice; the tests below rely on that to see the options and the preview follow the list.
void PickEx(TCvComboBoxEx* ACombo, int AIndex) {
  ACombo->setCurrentIndex(AIndex);
  ACombo->Change();
}

// Adds nothing to PanelFixture; each test reopens the panel through Open, so no case sees the
// controls of the one before.
class IBMPanels : public PanelFixture {};

// The EGA modes offer "Custom" after the three modes the VGA modes share.
const std::vector<std::string> CEGAModes{"Black/white", "Gray", CColor, "Custom"};
const std::vector<std::string> CVGAModes{"Black/white", "Gray", CColor};

// Each case names the controls its mode must build; an empty list means the control must not exist
// at all.
TEST_F(IBMPanels, GroupsOfEachMode) {
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Aspects;  // empty: no list
    std::vector<std::string> Modes;    // empty: no palette group
    // True only for the EGA and VGA cases: the CGA modes get no fixed-palette list.
    bool FixedColours;
    // Checked only where Modes is not empty, so the 0 of the CGA mono case is never compared; VGA
    // 320x200 is the one case with 16 rows.
    int32_t StripRows;
  };
  const std::vector<TCase> cases{
      {CvEngineClass<TCvCGA160x100Engine>(), {"5:6", "1:1"}, {"Black/white", "Gray", CColor}, false, 1},
      {CvEngineClass<TCvCGA320x200Engine>(), {"5:6", "1:1"}, {"Black/white", CColor}, false, 1},
      {CvEngineClass<TCvCGAMonoEngine>(), {"5:12", "1:2", "1:1"}, {}, false, 0},
      {CvEngineClass<TCvEGA320x200Engine>(), {"5:6", "1:1"}, CEGAModes, true, 1},
      {CvEngineClass<TCvEGA640x200Engine>(), {"5:12", "1:1"}, CEGAModes, true, 1},
      {CvEngineClass<TCvEGA640x350Engine>(), {"1:1.37", "1:1"}, CEGAModes, true, 1},
      {CvEngineClass<TCvVGA320x200Engine>(), {"5:6", "1:1"}, CVGAModes, true, 16},
      {CvEngineClass<TCvVGA640x480Engine>(), {}, CVGAModes, true, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    Open(c.Class, RainbowPicture(32, 16));
    TCvDestEngineUIEx& p = *Panel;
    EXPECT_NE(p.NativeDimensionButton, nullptr);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    if (c.Aspects.empty()) {
      EXPECT_EQ(p.AspectCombo, nullptr);
    } else {
      ASSERT_NE(p.AspectCombo, nullptr);
      EXPECT_EQ(Items(p.AspectCombo), c.Aspects);
      // The list opens on the aspect already held in the options, not on its first item.
      EXPECT_EQ(p.AspectCombo->GetAspect(), Dest.Options()->PixelAspect());
    }
    if (c.Modes.empty()) {
      EXPECT_EQ(p.PaletteSeparator, nullptr);
      EXPECT_EQ(p.ModeCombo, nullptr);
    } else {
      ASSERT_NE(p.ModeCombo, nullptr);
      EXPECT_EQ(Items(p.ModeCombo), c.Modes);
      ASSERT_NE(p.PaletteStrip, nullptr);
      EXPECT_EQ(p.PaletteStrip->Rows(), c.StripRows);
    }
    EXPECT_EQ(p.FixedPaletteCombo != nullptr, c.FixedColours);
    EXPECT_NE(p.MethodCombo, nullptr);
    // Row positions are compared only after Arrange has laid the panel out; size, position and
    // dithering must then appear in that order from top to bottom.
    Arrange();
    ExpectTopDown({{"size", p.WidthEdit}, {"position", p.PositionCombo}, {"dithering", p.MethodCombo}});
  }
}

TEST_F(IBMPanels, CGAPaletteAndBorderListsShowTheirColours) {
  Open<TCvCGA320x200Engine>(RainbowPicture(32, 16));
  TCvDestEngineUIEx& p = *Panel;
  ASSERT_NE(p.CustomPaletteComboEx, nullptr);
  ASSERT_NE(p.BorderColorCombo, nullptr);
  // "Auto" at index 0 and six fixed palettes, so index 6 is the last palette and index 3 the
  // low-intensity cyan/magenta one.
  EXPECT_EQ(Items(p.CustomPaletteComboEx),
            (std::vector<std::string>{"Auto", "B/Green/Red/Brown (low intensity)",
                                      "B/Green/Red/Yellow (high intensity)", "B/Cyan/Magenta/Gray (low intensity)",
                                      "B/Cyan/Magenta/White (high intensity)", "B/Cyan/Red/Gray (low intensity)",
                                      "B/Cyan/Red/White (high intensity)"}));
  EXPECT_EQ(p.CustomPaletteComboEx->currentIndex(), 0);
  EXPECT_EQ(Items(p.BorderColorCombo),
            (std::vector<std::string>{"Black", "Blue", "Green", "Cyan", "Red", "Magenta", "Brown", "Light gray",
                                      "Dark gray", "Light Blue", "Light Green", "Light Cyan", "Light Red",
                                      "Light Magenta", "Yellow", "White"}));
  EXPECT_EQ(p.BorderColorCombo->currentIndex(), 0);
  // All 16 border colours show at once, with no scrolling.
  EXPECT_EQ(p.BorderColorCombo->maxVisibleItems(), 16);
  Arrange();
  // Picture 6 holds black and the three colours of the last palette; the
  // border pictures one colour each, "Red" in picture 4.
  const QImage palette6 = p.CustomPaletteComboEx->itemIcon(6).pixmap(p.PaletteImages->Width(), p.PaletteImages->Height()).toImage();
  // One cell's side; sampling at 3 + cell / 2 hits the middle of the first cell and 3 + 3 * cell +
  // cell / 2 the middle of the fourth, e.g. with a height of 16 the cell is 15 and the samples
  // fall at (10, 7) and (55, 7).
  const int32_t cell = p.PaletteImages->Height() - 1;
  // The mask drops the alpha byte so only the RGB value is compared.
  EXPECT_EQ(palette6.pixel(3 + cell / 2, cell / 2) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(palette6.pixel(3 + 3 * cell + cell / 2, cell / 2) & 0xFFFFFF, 0xFFFFFFu);
  const QImage red = p.BorderColorCombo->itemIcon(4).pixmap(p.BorderColorImages->Width(), p.BorderColorImages->Height()).toImage();
  // The border pictures share the palette pictures' height, so the same cell and offset reach the
  // middle of the swatch.
  EXPECT_EQ(red.pixel(3 + cell / 2, cell / 2) & 0xFFFFFF, 0xAA0000u);
  // Choosing "Auto" empties the strip until a result shows the palette the
  // conversion chose, which stays in the conversion's copy of the options.
  PickEx(p.CustomPaletteComboEx, 3);
  Convert();
  // After a conversion with a fixed palette, the strip shows that palette's four colours.
  EXPECT_EQ(p.PaletteStrip->Palette().Count(), 4);
  PickEx(p.CustomPaletteComboEx, 0);
  // The strip is emptied as soon as "Auto" is picked, before any conversion.
  EXPECT_EQ(p.PaletteStrip->Palette().Count(), 0);
  Convert();
  // Read after the conversion, to show the palette it chose never reaches the panel's options.
  EXPECT_EQ(Dest.Options()->PaletteType(), TCvPaletteType::ptAuto);
  EXPECT_EQ(Dest.Options()->GetPalette()->Count(), 0);
}

// The changes run in sequence and each preview is compared with the one just before it, so every
// control must alter the preview on its own.
TEST_F(IBMPanels, ModePaletteAndBorderChangeThePreview) {
  Open<TCvCGA320x200Engine>(RainbowPicture(32, 16));
  const std::vector<TControlChange> changes{
      {"palette type", [](TCvDestEngineUIEx& P) { PickEx(P.CustomPaletteComboEx, 3); }},
      {"border colour", [](TCvDestEngineUIEx& P) { PickEx(P.BorderColorCombo, 1); }},
      {"mode", [](TCvDestEngineUIEx& P) { Pick(P.ModeCombo, 0); }},
  };
  std::vector<TColor32> before = Preview();
  ASSERT_FALSE(before.empty());
  for (const TControlChange& change : changes) {
    change.Act(*Panel);
    Convert();
    const std::vector<TColor32> after = Preview();
    EXPECT_NE(after, before) << change.Name;
    // Moving the baseline forward keeps a later change from passing only because of an earlier
    // one.
    before = after;
  }
  // Border item 1 ("Blue") is stored as colour index 1, the same number as the list position.
  EXPECT_EQ(Dest.Options()->BorderColorIndex(), 1);
  // A second mode, opened afresh, checks that "Gray" changes the EGA 640x350 preview as well.
  Open<TCvEGA640x350Engine>(RainbowPicture(32, 16));
  before = Preview();
  PickText(Panel->ModeCombo, "Gray");
  Convert();
  EXPECT_NE(Preview(), before);
}

TEST_F(IBMPanels, Pico8PanelOffersThreeModesAndNoSize) {
  Open<CvSavePlatformPico8::TCvPico8Engine>(RainbowPicture(32, 16));
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_EQ(p.WidthEdit, nullptr);
  EXPECT_EQ(p.AspectCombo, nullptr);
  ASSERT_NE(p.ModeCombo, nullptr);
  EXPECT_EQ(Items(p.ModeCombo), (std::vector<std::string>{"Black/white", "Gray", CColor}));
  // The result is 128 pixels wide although the picture is 32 wide, so the mode scales to a width
  // it fixes itself.
  EXPECT_EQ(Dest.ResultBitmap32()->Width(), 128);
  const std::vector<TColor32> before = Preview();
  PickText(p.ModeCombo, "Gray");
  Convert();
  EXPECT_NE(Preview(), before);
}

}  // namespace

}  // namespace ibm_panels_test
