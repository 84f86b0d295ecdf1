// The option panels of the ZX multicolour, interlaced v1 and tricolour
// writers and of the Timex writers, on a destination component with a
// loaded picture: their rows, the colour usage following the palette mode,
// and every control changing the written files.
#include "PanelTestSupport.h"

#include "platforms/zx/CvSavePlatformTimex.h"
#include "platforms/zx/CvSavePlatformTimexUI.h"
#include "platforms/zx/CvSavePlatformZXInterlaced.h"
#include "platforms/zx/CvSavePlatformZXInterlacedUI.h"
#include "platforms/zx/CvSavePlatformZXMulticolor.h"
#include "platforms/zx/CvSavePlatformZXMulticolorUI.h"
#include "platforms/zx/CvSavePlatformZXTricolor.h"
#include "platforms/zx/CvSavePlatformZXTricolorUI.h"

namespace {

using namespace panel_test;
using namespace CvSavePlatformZxSpectrum;
using namespace CvSavePlatformTimex;

// Fixture for the ZX multicolour and Timex panel tests. It adds a writer table row and an
// attribute check on top of PanelFixture, whose Open, Files, Arrange and ExpectEachChangesTheFiles
// do the real work.
class ZXMulticolorPanels : public PanelFixture {
protected:
  // One writer of a table: how to open it and the size of all its files.
  struct TMode {
    const char* Name;
    // A pointer to a member of this fixture, so a row can hold one instantiation of OpenMode and
    // be called as (this->*Open)(picture) on the running test.
    void (ZXMulticolorPanels::*Open)(const TCvPicture&);
    // The expected length of Files(), which is every written file joined end to end. For example,
    // the 8x1 row expects 12288 + 12288 = 24576 bytes.
    size_t Bytes;
  };
  // Turns each engine type into a member of this class with exactly the signature that TMode::Open
  // and TPlainMode::Open hold.
  template <class TEngine>
  void OpenMode(const TCvPicture& APicture) {
    Open<TEngine>(APicture);
  }
  // Every attribute byte of a 12288-byte multicolour screen starting at AOffset.
  void ExpectAllAttributes(size_t AOffset, const std::function<bool(uint8_t)>& ACheck) const {
    // Files() joins all streams, so AOffset counts from the first byte of the first file, not from
    // the start of any later file.
    const TBytes bytes = Files();
    // An ASSERT here returns only from this helper. The failure is still recorded, but the calling
    // Then lambda runs on.
    ASSERT_GE(bytes.size(), AOffset + 12288);
    // Skips the first 6144 bytes of the screen, the pixel bytes, and tests the 6144 attribute
    // bytes that follow. The index of the first byte that fails goes into the message, and the
    // check stops there.
    for (size_t i = AOffset + 6144; i < AOffset + 12288; ++i) ASSERT_TRUE(ACheck(bytes[i])) << i;
  }
};

// Four writers share the multicolour panel class. Each writer is opened on a 64x48 rainbow and
// checked for its file size, rows, defaults, mode-driven enabling and the top-to-bottom order of
// its rows.
TEST_F(ZXMulticolorPanels, MulticolourPanelOnItsFourWriters) {
  const std::vector<TMode> modes = {
      {"8x1", &ZXMulticolorPanels::OpenMode<TCvZxSpectrumMultiColor1Engine>, 12288 + 12288},
      {"8x2", &ZXMulticolorPanels::OpenMode<TCvZxSpectrumMultiColor2Engine>, 9216},
      {"Timex hi-colour", &ZXMulticolorPanels::OpenMode<TCvTimexExtendedEngine>, 12288},
      {"Timex interlaced", &ZXMulticolorPanels::OpenMode<TCvTimexExtendedInterlacedEngine>, 24576},
  };
  for (const TMode& mode : modes) {
    // Tags every failure in this pass with the writer's name, because the same checks run four
    // times.
    SCOPED_TRACE(mode.Name);
    (this->*mode.Open)(RainbowPicture(64, 48));
    // ASSERT ends the whole test here, because the field checks below only mean something on this
    // panel class.
    ASSERT_NE(dynamic_cast<TCvZxSpectrumMultiColorEngineUI*>(Panel.get()), nullptr);
    TCvDestEngineUIEx& p = *Panel;
    EXPECT_EQ(Files().size(), mode.Bytes);
    EXPECT_EQ(p.WidthEdit, nullptr);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    // Three palette kinds are listed in this order, and "Linear" is selected after opening.
    EXPECT_EQ(Items(p.CustomPaletteCombo), std::vector<std::string>({"Pulsar (205)", "Linear", "Alone (160)"}));
    EXPECT_EQ(p.CustomPaletteCombo->currentText(), QStringLiteral("Linear"));
    // No black and white: a one-line cell is coloured or gray.
    EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Gray", CColor}));
    // Compared as std::string because CColor is a UTF-8 std::string whose first letter is not
    // ASCII.
    EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
    // A single row of 16 colours.
    EXPECT_EQ(p.PaletteStrip->Columns(), 16);
    EXPECT_EQ(p.PaletteStrip->Rows(), 1);
    EXPECT_EQ(p.ColorUsageCombo->count(), 4);
    ASSERT_NE(p.LimitInsideBlockCheckBox, nullptr);
    // Both block limits start unchecked. The next test clicks each one once and then expects both
    // to be set in the options.
    EXPECT_FALSE(p.LimitInsideBlockCheckBox->isChecked());
    ASSERT_NE(p.LimitAtBoundaryCheckBox, nullptr);
    EXPECT_FALSE(p.LimitAtBoundaryCheckBox->isChecked());
    ASSERT_NE(p.CellMethodCombo, nullptr);
    EXPECT_EQ(p.MethodCombo->currentText(), QStringLiteral("Jarvis, Judice & Ninke"));

    // Colour usage is only live in colour mode. Picking index 0 (Gray) disables the combo and its
    // label, and index 1 (colour) enables both again. Pick also calls Change(), as a user's choice
    // would.
    EXPECT_TRUE(p.ColorUsageCombo->isEnabled());
    Pick(p.ModeCombo, 0);
    EXPECT_FALSE(p.ColorUsageCombo->isEnabled());
    EXPECT_FALSE(p.ColorUsageLabel->isEnabled());
    Pick(p.ModeCombo, 1);
    EXPECT_TRUE(p.ColorUsageCombo->isEnabled());
    EXPECT_TRUE(p.ColorUsageLabel->isEnabled());

    // Arrange lays the panel out at a 70-character width so that the y positions are real.
    // ExpectTopDown then demands strictly rising tops in the listed order.
    Arrange();
    ExpectTopDown({{"position", p.PositionCombo},
                   {"palette type", p.CustomPaletteCombo},
                   {"mode", p.ModeCombo},
                   {"strip", p.PaletteStrip},
                   {"colour usage", p.ColorUsageCombo},
                   {"dithering", p.MethodCombo},
                   {"limit inside", p.LimitInsideBlockCheckBox},
                   {"limit at boundary", p.LimitAtBoundaryCheckBox},
                   {"cell method", p.CellMethodCombo}});
  }
}

// Every control of the 8x1 multicolour panel, each applied on top of the ones before it, must
// alter the written bytes. Two rows also check the bytes themselves.
TEST_F(ZXMulticolorPanels, MulticolourEachControlChangesTheFiles) {
  // Not 4:3, so that the position and the fill colour show.
  Open<TCvZxSpectrumMultiColor1Engine>(RainbowPicture(96, 48));
  // While blue is alive it answers every colour dialog, so the fill colour click picks blue with
  // no real dialog. Its destructor unhooks it at the end of the test.
  const TColorAnswer blue(QColor(0, 0, 255));
  // Order matters. Each step is compared with the files left by the step before. "colour usage"
  // must come before "mode", because Gray disables the usage combo, and its Then check runs while
  // still in colour mode.
  ExpectEachChangesTheFiles({
      {"position", [](TCvDestEngineUIEx& p) { PickText(p.PositionCombo, "Fit source in result"); }},
      {"fill colour", [](TCvDestEngineUIEx& p) { p.FillColorButton->click(); }},
      {"palette type", [](TCvDestEngineUIEx& p) { PickText(p.CustomPaletteCombo, "Pulsar (205)"); }},
      {"colour usage", [](TCvDestEngineUIEx& p) { PickText(p.ColorUsageCombo, "Bright only"); },
       [this] { ExpectAllAttributes(0, [](uint8_t b) { return (b & 0x40) != 0; }); }},
      {"limit inside block", [](TCvDestEngineUIEx& p) { p.LimitInsideBlockCheckBox->click(); }},
      {"limit at boundary", [](TCvDestEngineUIEx& p) { p.LimitAtBoundaryCheckBox->click(); }},
      {"cell method", [](TCvDestEngineUIEx& p) { PickText(p.CellMethodCombo, "V2"); }},
      {"error diffusion", [](TCvDestEngineUIEx& p) { p.ErrorDiffusionTrackBar->setValue(40); }},
      {"serpentine", [](TCvDestEngineUIEx& p) { p.SerpentineCheckBox->click(); }},
      {"method", [](TCvDestEngineUIEx& p) { PickText(p.MethodCombo, "Ordered 4x4"); }},
      {"mode", [](TCvDestEngineUIEx& p) { PickText(p.ModeCombo, "Gray"); },
       [this] {
         // After switching to Gray, every attribute byte must be one of these five values.
         const std::set<uint8_t> grays{0x00, 0x3F, 0x7F, 0x07, 0x47};
         ExpectAllAttributes(0, [&](uint8_t b) { return grays.count(b) > 0; });
       }},
  });
  // The options hold the final choices: Pulsar, both limits clicked once from unchecked, and cell
  // method V2.
  const TCvDestEngineOptions& o = *Dest.Options();
  EXPECT_EQ(o.PaletteType(), TCvPaletteType::ptPulsar);
  EXPECT_TRUE(o.LimitErrorInsideBlock());
  EXPECT_TRUE(o.LimitErrorAtBlockBoundary());
  EXPECT_EQ(o.CellMethod(), TCvCellMethod::cmV2);
}

// Interlaced v1 at 96x96 has a black/white mode, no block limit check box, and 13824 bytes of
// files, which is 2 × 6912.
TEST_F(ZXMulticolorPanels, InterlacedV1Panel) {
  Open<TCvZxSpectrumInterlacedEngine>(RainbowPicture(96, 96));
  ASSERT_NE(dynamic_cast<TCvZxSpectrumInterlacedEngineUI*>(Panel.get()), nullptr);
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor}));
  EXPECT_EQ(p.ModeCombo->currentText().toStdString(), CColor);
  EXPECT_EQ(p.ColorUsageCombo->count(), 4);
  EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
  ASSERT_NE(p.CellMethodCombo, nullptr);
  // ASSERT because the black/white check below indexes up to byte 6912 + 6144 + 767 = 13823.
  ASSERT_EQ(Files().size(), 13824u);

  // "mode" runs last, so the test ends in black/white.
  ExpectEachChangesTheFiles({
      {"position", [](TCvDestEngineUIEx& p) { PickText(p.PositionCombo, "Fit source in result"); }},
      {"pixel aspect", [](TCvDestEngineUIEx& p) { PickText(p.AspectCombo, "1:1"); }},
      {"palette type", [](TCvDestEngineUIEx& p) { PickText(p.CustomPaletteCombo, "Alone (160)"); }},
      {"colour usage", [](TCvDestEngineUIEx& p) { PickText(p.ColorUsageCombo, "Dark only"); }},
      {"cell method", [](TCvDestEngineUIEx& p) { PickText(p.CellMethodCombo, "V2"); }},
      {"method", [](TCvDestEngineUIEx& p) { PickText(p.MethodCombo, "Ordered 8x8"); }},
      {"mode", [](TCvDestEngineUIEx& p) { PickText(p.ModeCombo, "Black/white"); },
       [this] {
         // Black and white keeps the bright white ink of the blank screens.
         const TBytes lce = Files();
         // The attribute areas begin 6144 bytes into each 6912-byte screen, at 6144 and 13056, and
         // each is 768 bytes long. After black/white, all of them must be 0x47.
         for (size_t offset : {size_t(6144), size_t(6912 + 6144)})
           for (size_t i = 0; i < 768; ++i) ASSERT_EQ(lce[offset + i], 0x47) << offset + i;
       }},
  });
  // The last change left black/white selected, so colour usage is disabled. Index 2 is colour and
  // enables it again.
  EXPECT_FALSE(p.ColorUsageCombo->isEnabled());
  Pick(p.ModeCombo, 2);
  EXPECT_TRUE(p.ColorUsageCombo->isEnabled());
}

// The tricolour writer and the two Timex hi-res writers have only position, fill colour and
// dithering rows. Every control there must still change the files.
TEST_F(ZXMulticolorPanels, PositionAndDitheringPanels) {
  struct TPlainMode {
    const char* Name;
    void (ZXMulticolorPanels::*Open)(const TCvPicture&);
    size_t Bytes;
    // Takes the non-capturing lambdas of the table, which convert to a plain function pointer.
    bool (*IsItsPanel)(const TCvDestEngineUIEx*);
    // The window keeps the fill colour from mode to mode: each row picks another.
    QColor Fill;
  };
  const std::vector<TPlainMode> modes = {
      {"tricolour", &ZXMulticolorPanels::OpenMode<TCvZxSpectrumTricolorEngine>, 18432,
       [](const TCvDestEngineUIEx* p) { return dynamic_cast<const TCvZxSpectrumTricolorEngineUI*>(p) != nullptr; },
       QColor(255, 255, 255)},
      {"Timex hi-res", &ZXMulticolorPanels::OpenMode<TCvTimexMonoEngine>, 12289,
       [](const TCvDestEngineUIEx* p) {
         // Rejects the two-frame panel explicitly, so this row passes only for the single-frame
         // hi-res panel.
         return dynamic_cast<const TCvTimexMonoEngineUI*>(p) && !dynamic_cast<const TCvTimexMono2EngineUI*>(p);
       },
       QColor(0, 0, 0)},
      {"Timex two-frame hi-res", &ZXMulticolorPanels::OpenMode<TCvTimexMono2Engine>, 24578,
       [](const TCvDestEngineUIEx* p) { return dynamic_cast<const TCvTimexMono2EngineUI*>(p) != nullptr; },
       QColor(255, 255, 255)},
  };
  for (const TPlainMode& mode : modes) {
    SCOPED_TRACE(mode.Name);
    (this->*mode.Open)(RainbowPicture(96, 48));
    // ASSERT because the reference below and the field checks need the right panel.
    ASSERT_TRUE(mode.IsItsPanel(Panel.get()));
    TCvDestEngineUIEx& p = *Panel;
    EXPECT_EQ(Files().size(), mode.Bytes);
    EXPECT_EQ(p.WidthEdit, nullptr);
    ASSERT_NE(p.PositionCombo, nullptr);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    // None of the palette, mode, usage, limit or cell rows exist here.
    EXPECT_EQ(p.PaletteSeparator, nullptr);
    EXPECT_EQ(p.ModeCombo, nullptr);
    EXPECT_EQ(p.ColorUsageCombo, nullptr);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    EXPECT_EQ(p.CellMethodCombo, nullptr);
    Arrange();
    ExpectTopDown({{"position", p.PositionCombo}, {"fill colour", p.FillColorButton}, {"dithering", p.MethodCombo}});

    // Scoped to one pass, so the fill click answers with that row's colour, which differs from the
    // colour the window kept from the previous writer.
    const TColorAnswer fill(mode.Fill);
    // "position" appears twice. First it changes to Fit, and after the fill click it changes to
    // Centred, so the second pick is a real change from Fit.
    std::vector<TControlChange> changes = {
        {"position", [](TCvDestEngineUIEx& p) { PickText(p.PositionCombo, "Fit source in result"); }},
        {"fill colour", [](TCvDestEngineUIEx& p) { p.FillColorButton->click(); }},
        {"position", [](TCvDestEngineUIEx& p) { PickText(p.PositionCombo, "Centred"); }},
        {"error diffusion", [](TCvDestEngineUIEx& p) { p.ErrorDiffusionTrackBar->setValue(30); }},
        {"serpentine", [](TCvDestEngineUIEx& p) { p.SerpentineCheckBox->click(); }},
        {"lightness fix", [](TCvDestEngineUIEx& p) { p.LightnessFixTrackBar->setValue(50); }},
        {"saturation fix", [](TCvDestEngineUIEx& p) { p.SaturationFixTrackBar->setValue(-90); }},
        {"method", [](TCvDestEngineUIEx& p) { PickText(p.MethodCombo, "Ordered 4x4"); }},
    };
    // The hi-res pixels are twice as high as wide; square ones are offered too.
    if (p.AspectCombo)
      changes.insert(changes.begin() + 1,
                     {"pixel aspect", [](TCvDestEngineUIEx& p) { PickText(p.AspectCombo, "1:1"); }});
    // Runs with the "pixel aspect" step placed second when the panel has that combo.
    ExpectEachChangesTheFiles(changes);
  }
}

}  // namespace
