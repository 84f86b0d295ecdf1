// The option panels of the Amiga writers on a destination component with a
// loaded picture: the groups of each resolution family in their order, the
// plane, EHB, HAM and usage controls reaching the ILBM file, the fixed
// palettes offered for a border colour, and the colour choice of "Custom".
#include "PanelTestSupport.h"

#include "platforms/amiga-atari/AmigaTestSupport.h"
#include "platforms/amiga-atari/CvSavePlatformAmiga.h"
#include "platforms/amiga-atari/CvSavePlatformAmigaUI.h"

namespace {

using namespace panel_test;
using namespace CvSavePlatformAmiga;

// These masks are only ever applied with & to the CAMG word from DisplayMode, so any other bits in
// that word are ignored by the checks.
constexpr uint32_t CEhbBit = 0x80;
constexpr uint32_t CHamBit = 0x800;

// The helpers re-read the first file's IFF chunks on each call, so they reflect the latest
// Convert; a missing chunk makes at() throw, which fails the test.
class AmigaPanels : public PanelFixture {
protected:
  amiga_test::TBMHD Header() const { return amiga_test::ReadBMHD(Chunks().at("BMHD")); }
  // Reads the display mode as a big-endian 32-bit value at offset 0 of the CAMG chunk.
  uint32_t DisplayMode() const { return amiga_test::BE32(Chunks().at("CAMG"), 0); }
  std::map<std::string, amiga_test::TBytes> Chunks() const { return amiga_test::ChunkMap(File(0)); }
};

template <class T>
bool IsExactly(const TCvDestEngineUIEx* APanel) {
  // The null check has to come first, since typeid on a dereferenced null polymorphic pointer
  // throws; comparing typeids also rejects subclasses, which dynamic_cast would accept.
  return APanel && typeid(*APanel) == typeid(T);
}

const std::vector<std::string> CAmigaModes{"Black/white", "Gray", CColor + " (bright)",
                                           CColor + " (bright, bruteforce)", CColor};

TEST_F(AmigaPanels, GroupsOfEachFamilyInOrder) {
  // One row per resolution family: how it is opened, the exact panel class expected, whether
  // "Custom" and the usage combo appear, the plane limit, which EHB and HAM boxes exist, and the
  // strip size.
  struct TCase {
    const char* Name;
    std::function<void()> Open;
    bool (*IsPanel)(const TCvDestEngineUIEx*);
    bool Custom, Usage;
    int32_t MaxPlanes;
    bool Ehb, Ham6, Ham8;
    int32_t StripColumns, StripRows;
  };
  // The Open lambdas capture this picture by reference; it stays alive for the whole loop that
  // calls them.
  const TCvPicture picture = RainbowPicture(64, 48);
  const std::vector<TCase> cases{
      {"OCS low resolution", [&] { Open<TCvAmigaOCSPAL320x256Engine>(picture); },
       &IsExactly<TCvAmigaOCSLowResEngineUI>, false, true, 6, true, true, false, 16, 4},
      {"ECS high resolution", [&] { Open<TCvAmigaECSNTSC640x200Engine>(picture); },
       &IsExactly<TCvAmigaOCSHiResEngineUI>, false, true, 4, false, false, false, 16, 1},
      {"ECS super-high resolution", [&] { Open<TCvAmigaECSPAL1280x256Engine>(picture); },
       &IsExactly<TCvAmigaECSHiResEngineUI>, true, true, 2, false, false, false, 4, 1},
      {"AGA", [&] { Open<TCvAmigaAGANTSC320x200Engine>(picture); },
       &IsExactly<TCvAmigaAGAResEngineUI>, false, false, 8, false, false, true, 16, 16},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Open();
    ASSERT_TRUE(c.IsPanel(Panel.get()));
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(p.NativeDimensionButton, nullptr);
    ASSERT_NE(p.FillAsBorderCheckBox, nullptr);
    EXPECT_TRUE(p.FillAsBorderCheckBox->isChecked());
    std::vector<std::string> modes = CAmigaModes;
    // Only the super-high resolution row has Custom set, and that is also the only case where the
    // palette edit button exists.
    if (c.Custom) modes.push_back("Custom");
    EXPECT_EQ(Items(p.ModeCombo), modes);
    EXPECT_EQ(p.EditPaletteButton != nullptr, c.Custom);
    if (c.Usage) {
      ASSERT_NE(p.UsageCombo, nullptr);
      EXPECT_EQ(p.UsageCombo->count(), 3);
    } else {
      EXPECT_EQ(p.UsageCombo, nullptr);
    }
    ASSERT_NE(p.PlaneCountTrackBar, nullptr);
    EXPECT_EQ(p.PlaneCountTrackBar->minimum(), 1);
    EXPECT_EQ(p.PlaneCountTrackBar->maximum(), c.MaxPlanes);
    // The plane bar opens at its maximum: 6, 4, 2 or 8, depending on the family.
    EXPECT_EQ(p.PlaneCountTrackBar->value(), c.MaxPlanes);
    EXPECT_EQ(p.EhbCheckBox != nullptr, c.Ehb);
    EXPECT_EQ(p.Ham6CheckBox != nullptr, c.Ham6);
    EXPECT_EQ(p.Ham8CheckBox != nullptr, c.Ham8);
    EXPECT_EQ(p.PaletteStrip->Columns(), c.StripColumns);
    EXPECT_EQ(p.PaletteStrip->Rows(), c.StripRows);
    // The dynamic_cast checks that the fixed palette combo is the Amiga subclass, not just any
    // combo.
    EXPECT_NE(dynamic_cast<TCvAmigaEngineUIExFixedPaletteComboBox*>(p.FixedPaletteCombo), nullptr);
    EXPECT_EQ(p.FixedPaletteStrip->Columns(), 16);
    EXPECT_EQ(p.FixedPaletteStrip->Rows(), 1);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    EXPECT_EQ(p.CellMethodCombo, nullptr);
    EXPECT_EQ(p.AuthorEdit, nullptr);
    ASSERT_NE(p.CommentEdit, nullptr);

    Arrange();
    ExpectTopDown({{"dimension", p.WidthEdit},
                   {"position", p.PositionCombo},
                   {"fill colour", p.FillColorButton},
                   {"palette", p.PaletteSeparator},
                   {"mode", p.ModeCombo},
                   {"strip", p.PaletteStrip},
                   {"planes", p.PlaneCountTrackBar},
                   {"fixed palette", p.FixedPaletteCombo},
                   {"fixed strip", p.FixedPaletteStrip},
                   {"dithering", p.DitheringSeparator},
                   {"comment", p.CommentSeparator},
                   {"comment edit", p.CommentEdit}});
    // When the usage combo exists it sits between the palette separator and the mode combo; the
    // AGA row, which has none, skips this check.
    if (p.UsageCombo) ExpectTopDown({{"palette", p.PaletteSeparator}, {"usage", p.UsageCombo}, {"mode", p.ModeCombo}});
    // The EHB and HAM boxes share the plane count's row.
    for (const QWidget* box : {static_cast<const QWidget*>(p.EhbCheckBox), static_cast<const QWidget*>(p.Ham8CheckBox)})
      if (box) {
        // The check loops over the EHB and HAM8 boxes and skips the null ones; a vertical centre
        // within 2 pixels of the plane bar's centre counts as the same row.
        EXPECT_LT(std::abs(box->geometry().center().y() - p.PlaneCountTrackBar->geometry().center().y()), 2);
      }
  }
}

// The steps run one after another on a single panel, so each starts from the state the previous
// one left behind.
TEST_F(AmigaPanels, PlanesEhbHamAndUsageReachTheFile) {
  Open<TCvAmigaOCSNTSC320x200Engine>(RainbowPicture(64, 48));
  TCvDestEngineUIEx& p = *Panel;
  // Hold-and-modify at first.
  EXPECT_TRUE(p.Ham6CheckBox->isChecked());
  EXPECT_FALSE(p.ModeCombo->isEnabled());
  EXPECT_EQ(Header().Planes, 6);
  // At the start only the HAM bit is set: 6 planes with HAM6 checked and the mode combo locked.
  EXPECT_EQ(DisplayMode() & (CEhbBit | CHamBit), CHamBit);

  // Each entry gives a name, the change made to the panel, and a check run after it; dropping to 4
  // planes ends HAM, usage index 2 selects all colours and clears fill-as-border, and index 0
  // selects colours-less-one.
  ExpectEachChangesTheFiles({
      {"plane count", [](TCvDestEngineUIEx& q) { q.PlaneCountTrackBar->setValue(4); },
       [&] {
         EXPECT_FALSE(p.Ham6CheckBox->isChecked());
         EXPECT_TRUE(p.ModeCombo->isEnabled());
         EXPECT_EQ(Header().Planes, 4);
         EXPECT_EQ(DisplayMode() & (CEhbBit | CHamBit), 0u);
       }},
      {"usage", [](TCvDestEngineUIEx& q) { Pick(q.UsageCombo, 2); },
       [&] {
         EXPECT_EQ(Dest.Options()->PaletteUsage(), TCvPaletteUsage::puAllColors);
         EXPECT_FALSE(p.FillAsBorderCheckBox->isChecked());
       }},
      {"usage", [](TCvDestEngineUIEx& q) { Pick(q.UsageCombo, 0); },
       [&] { EXPECT_EQ(Dest.Options()->PaletteUsage(), TCvPaletteUsage::puColorsLessOne); }},
      {"mode", [](TCvDestEngineUIEx& q) { Pick(q.ModeCombo, 0); }, [&] { EXPECT_EQ(Header().Planes, 1); }},
      {"EHB", [](TCvDestEngineUIEx& q) { q.EhbCheckBox->click(); },
       [&] {
         EXPECT_EQ(p.PlaneCountTrackBar->value(), 6);
         EXPECT_FALSE(p.ModeCombo->isEnabled());
         EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
         EXPECT_EQ(Header().Planes, 6);
         EXPECT_EQ(DisplayMode() & (CEhbBit | CHamBit), CEhbBit);
         // With EHB on, the palette holds 32 RGB triples: 32 * 3 = 96 bytes of CMAP.
         EXPECT_EQ(Chunks().at("CMAP").size(), 32u * 3);
       }},
      {"HAM6", [](TCvDestEngineUIEx& q) { q.Ham6CheckBox->click(); },
       [&] {
         // Checking HAM6 clears EHB, so at most one of the two bits is ever set.
         EXPECT_FALSE(p.EhbCheckBox->isChecked());
         EXPECT_EQ(DisplayMode() & (CEhbBit | CHamBit), CHamBit);
       }},
  });

  // AGA: leaving 8 planes ends HAM8, checking it brings them back.
  Open<TCvAmigaAGAPAL320x256Engine>(RainbowPicture(64, 48));
  // The AGA writer opens with HAM8 on, which is checked here only through the HAM bit.
  EXPECT_EQ(DisplayMode() & CHamBit, CHamBit);
  ExpectEachChangesTheFiles({
      {"plane count", [](TCvDestEngineUIEx& q) { q.PlaneCountTrackBar->setValue(3); },
       [&] {
         EXPECT_FALSE(Panel->Ham8CheckBox->isChecked());
         EXPECT_EQ(Header().Planes, 3);
         EXPECT_EQ(DisplayMode() & CHamBit, 0u);
       }},
      {"HAM8", [](TCvDestEngineUIEx& q) { q.Ham8CheckBox->click(); },
       [&] {
         EXPECT_EQ(Panel->PlaneCountTrackBar->value(), 8);
         EXPECT_EQ(Header().Planes, 8);
         EXPECT_EQ(DisplayMode() & CHamBit, CHamBit);
       }},
  });
}

TEST_F(AmigaPanels, BorderUsageOffersOnlyFixedPalettesStartingWithTheFillColour) {
  // 12-bit colours, which the high-resolution modes can show.
  AddLibraryPalette("black first", {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}});
  AddLibraryPalette("red first", {{255, 0, 0}, {0, 0, 0}, {0, 255, 0}});
  Open<TCvAmigaOCSPAL640x256Engine>(RainbowPicture(64, 48));
  ASSERT_EQ(Panel->UsageCombo->GetUsage(), TCvPaletteUsage::puBorderAndColorsLessOne);
  // With the starting border usage, only palettes whose first colour matches the fill colour are
  // offered; with the fill still black, that is "black first" alone.
  EXPECT_EQ(FixedPalettesOffered(), std::vector<std::string>({"black first"}));

  Pick(Panel->UsageCombo, 2);
  // Usage indices 2 and 0 do not involve the border, so both library palettes are offered.
  EXPECT_EQ(FixedPalettesOffered(), std::vector<std::string>({"black first", "red first"}));
  Pick(Panel->UsageCombo, 0);
  EXPECT_EQ(FixedPalettesOffered(), std::vector<std::string>({"black first", "red first"}));

  // The fill button is clicked while red is alive, and afterwards only "red first" passes the
  // border filter, so the fill colour has become red.
  const TColorAnswer red(QColor(255, 0, 0));
  Panel->FillColorButton->click();
  Pick(Panel->UsageCombo, 1);
  EXPECT_EQ(FixedPalettesOffered(), std::vector<std::string>({"red first"}));
  // The chosen palette is the file's first colours.
  PickText(Panel->FixedPaletteCombo, "red first");
  Convert();
  const amiga_test::TBytes cmap = Chunks().at("CMAP");
  ASSERT_GE(cmap.size(), 9u);
  // The first nine CMAP bytes are the three triples of "red first" in their given order.
  EXPECT_EQ(amiga_test::TBytes(cmap.begin(), cmap.begin() + 9), amiga_test::TBytes({255, 0, 0, 0, 0, 0, 0, 255, 0}));
}

TEST_F(AmigaPanels, CustomColoursAreChosenAmongThe64OfTheMode) {
  Open<TCvAmigaECSNTSC1280x200Engine>(RainbowPicture(64, 48));
  int32_t shown = -1;
  // The hook stands in for the editor and records how many colours it was given; it is cleared
  // right after the click because it captures the local shown by reference.
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t) {
    shown = APalette.Count();
  };
  // The edit button stays disabled until "Custom" is picked.
  EXPECT_FALSE(Panel->EditPaletteButton->isEnabled());
  PickText(Panel->ModeCombo, "Custom");
  EXPECT_TRUE(Panel->EditPaletteButton->isEnabled());
  Panel->EditPaletteButton->click();
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
  EXPECT_EQ(shown, 64);
}

}  // namespace
