// The option panels of the Agat writers on a destination component with a
// loaded picture: the groups of each mode in their order, the comment that
// keeps its leading blanks, and controls that reach the files.
#include "PanelTestSupport.h"

#include "platforms/eastern/CvSavePlatformAgat.h"
#include "platforms/eastern/CvSavePlatformAgatWritersUI.h"

namespace agat_writers_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformAgat;

// The fixture adds nothing of its own, so every helper these tests call (Open, Arrange, Convert,
// File, ExpectEachChangesTheFiles) comes from PanelFixture.
class AgatWritersPanels : public PanelFixture {};

// Every conversion in this file starts from the same 32 x 16 rainbow, so a change in the output
// can only come from the control that was changed.
TCvPicture Picture() { return RainbowPicture(32, 16); }

// Palette kinds expected of the single-frame 16-colour writers; CFourGiga below is the same list
// without "15 colors" and is what their two-frame Ex variants offer.
const std::vector<std::string> CFour{"8 colors (gray)", "16 colors (gray)", "8 colors", "15 colors", "16 colors",
                                     "4096 colors"};
const std::vector<std::string> CFourGiga{"8 colors (gray)", "16 colors (gray)", "8 colors", "16 colors",
                                         "4096 colors"};
// Kinds of the Agat-9 256 x 256 writers, shared by the plain and the Ex variant.
const std::vector<std::string> CTwo{"Black + Gray", "White + Gray", "Black + RGB", "White + RGB", "4096 colors"};
const std::vector<std::string> CFourModes{"Black/white", "Gray", CColor};
// Mode lists in combo order; the two-frame cases use them without their first entry, "Black/white"
// (see giga4 and giga2).
const std::vector<std::string> CTwoModes{"Black/white", "Gray", CColor + " (bright)", CColor + " (bright, bruteforce)",
                                         CColor};

TEST_F(AgatWritersPanels, GroupsOfEachModeInOrder) {
  // One row per writer class: an empty Kinds means neither kind nor mode combo exists, Columns 0
  // means no palette separator or strip, and TwoFrames and Bands tell whether the flicker and
  // extra-lines track bars exist.
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Aspects;
    std::vector<std::string> Kinds;  // empty: no palette choice
    std::vector<std::string> Modes;
    int32_t Columns = 0;  // 0: no palette strip
    int32_t Rows = 0;
    bool TwoFrames = false;
    bool Bands = false;
  };
  // Starting one past begin() drops "Black/white", so giga4 is {"Gray", CColor} and giga2 holds
  // the four entries after it.
  const std::vector<std::string> giga4(CFourModes.begin() + 1, CFourModes.end());
  const std::vector<std::string> giga2(CTwoModes.begin() + 1, CTwoModes.end());
  // Omitted trailing fields keep their defaults, so a row like {class, {"2:3"}, {}, {}} expects no
  // strip and no extra track bars; the PCHG row is the only one with Bands and has a 16 x 16 strip
  // but no kind combo.
  const std::vector<TCase> cases{
      {CvEngineClass<TCvAgat9Engine512x256>(), {"2:3"}, {}, {}},
      {CvEngineClass<TCvAgat9Engine512x256Ex>(), {"2:3"}, {}, {}},
      {CvEngineClass<TCvAgat9Engine256x256>(), {"4:3"}, CTwo, CTwoModes, 4, 1},
      {CvEngineClass<TCvAgat9Engine256x256Ex>(), {"4:3"}, CTwo, giga2, 4, 4, true},
      {CvEngineClass<TCvAgat7Engine256x256>(), {"4:3"}, {}, {}},
      {CvEngineClass<TCvAgat7Engine256x256Ex>(), {"4:3"}, {}, {}},
      {CvEngineClass<TCvAgat7Engine128x256>(), {"8:3", "2:1", "3:1"}, CFour, CFourModes, 16, 1},
      {CvEngineClass<TCvAgat7Engine128x256Ex>(), {"8:3", "2:1", "3:1"}, CFourGiga, giga4, 16, 16, true},
      {CvEngineClass<TCvAgat7Engine128x128>(), {"4:3"}, CFour, CFourModes, 16, 1},
      {CvEngineClass<TCvAgat7Engine128x128Ex>(), {"4:3"}, CFourGiga, giga4, 16, 16, true},
      {CvEngineClass<TCvAgat7Engine128x128PCHG>(), {"4:3"}, {}, {}, 16, 16, false, true},
      {CvEngineClass<TCvAgat7Engine64x64>(), {"4:3"}, CFour, CFourModes, 16, 1},
      {CvEngineClass<TCvAgat7Engine64x64Ex>(), {"4:3"}, CFourGiga, giga4, 16, 16, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    Open(c.Class, Picture());
    TCvDestEngineUIEx& p = *Panel;
    // Arrange must run before ExpectTopDown, which compares the vertical order of the widgets on
    // the laid-out panel.
    Arrange();
    ASSERT_NE(p.AspectCombo, nullptr);
    // Each writer offers "1:1" on top of its own aspects, so it is appended before the compare,
    // and both sides are sorted because the combo's item order is not under test.
    EXPECT_EQ(Sorted(Items(p.AspectCombo)), Sorted([&] {
                std::vector<std::string> a = c.Aspects;
                a.push_back("1:1");
                return a;
              }()));
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    EXPECT_EQ(p.AuthorEdit, nullptr);
    EXPECT_EQ(p.MaxFlickeringTrackBar != nullptr, c.TwoFrames);
    EXPECT_EQ(p.PrevLinesTrackBar != nullptr, c.Bands);
    if (c.Kinds.empty()) {
      EXPECT_EQ(p.CustomPaletteCombo, nullptr);
      EXPECT_EQ(p.ModeCombo, nullptr);
    } else {
      EXPECT_EQ(Items(p.CustomPaletteCombo), c.Kinds);
      EXPECT_EQ(Items(p.ModeCombo), c.Modes);
      ASSERT_NE(p.FixedPaletteStrip, nullptr);
    }
    if (c.Columns == 0) {
      EXPECT_EQ(p.PaletteSeparator, nullptr);
      ExpectTopDown({{"position", p.PositionCombo},
                     {"dithering", p.DitheringSeparator},
                     {"comment", p.CommentSeparator},
                     {"comment edit", p.CommentEdit}});
    } else {
      ASSERT_NE(p.PaletteStrip, nullptr);
      EXPECT_EQ(p.PaletteStrip->Columns(), c.Columns);
      EXPECT_EQ(p.PaletteStrip->Rows(), c.Rows);
      // The widget between the strip and the dithering group differs by writer: the extra-lines
      // bar when Bands is set, otherwise the flicker bar for two frames, otherwise the fixed
      // palette combo; the casts give the nested conditional one common type.
      const QWidget* middle = c.Bands ? static_cast<QWidget*>(p.PrevLinesTrackBar)
                              : c.TwoFrames ? static_cast<QWidget*>(p.MaxFlickeringTrackBar)
                                            : static_cast<QWidget*>(p.FixedPaletteCombo);
      ExpectTopDown({{"position", p.PositionCombo},
                     {"palette", p.PaletteSeparator},
                     {"strip", p.PaletteStrip},
                     {"middle", middle},
                     {"dithering", p.DitheringSeparator},
                     {"comment", p.CommentSeparator},
                     {"comment edit", p.CommentEdit}});
    }
    // The extra-lines bar of the PCHG writer starts at 4.
    if (c.Bands) {
      EXPECT_EQ(p.PrevLinesTrackBar->value(), 4);
    }
    ASSERT_NE(p.EditCommentButton, nullptr);
  }
}

TEST_F(AgatWritersPanels, CommentKeepsItsLeadingBlanks) {
  Open<TCvAgat7Engine64x64>(Picture());
  TCvDestEngineUIEx& p = *Panel;
  p.CommentEdit->setText(QStringLiteral("   Agat  "));
  p.CommentEdit->FireChange();
  Convert();
  // Only the trailing blanks are dropped: "   Agat  " is stored as "   Agat", with its three
  // leading blanks intact.
  EXPECT_EQ(Dest.Options()->Comment(), "   Agat");
  const TBytes file = File();
  // A 7-byte slice (192 - 185 = 7) taken from near the end of the file: three blanks followed by
  // the four letters.
  const TBytes comment(file.end() - 192, file.end() - 185);
  // Blanks $A0, then "Agat" in Agat codes, then the fill.
  EXPECT_EQ(comment, (TBytes{0xA0, 0xA0, 0xA0, 0xC1, 0x47, 0x41, 0x54}));
  // A panel made afresh on these options shows the blanks.
  Panel.reset();
  // The new panel is built from the destination's stored options, so its edit shows the saved
  // comment rather than the text that was typed.
  Panel.reset(dynamic_cast<TCvDestEngineUIEx*>(Dest.CreateEngineUI(&Owner)));
  ASSERT_TRUE(Panel);
  EXPECT_EQ(Panel->CommentEdit->text().toStdString(), "   Agat");
}

TEST_F(AgatWritersPanels, ControlsChangeTheFiles) {
  Open<TCvAgat7Engine64x64>(Picture());
  ExpectEachChangesTheFiles({
      {"type", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "8 colors"); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
  });
  // The two-frame modes: the frames are the second half of the files.
  Open<TCvAgat7Engine64x64Ex>(Picture());
  // The size check makes sure the two-frame writer's output is in place before its flicker control
  // is changed.
  ASSERT_EQ(File().size(), 4392u);
  ExpectEachChangesTheFiles({
      {"max flickering", [](TCvDestEngineUIEx& P) { P.MaxFlickeringTrackBar->setValue(10); }},
  });
  // The PCHG writer's extra-lines bar is moved from its starting value of 4 down to 0.
  Open<TCvAgat7Engine128x128PCHG>(Picture());
  ExpectEachChangesTheFiles({
      {"extra lines", [](TCvDestEngineUIEx& P) { P.PrevLinesTrackBar->setValue(0); }},
  });
  // The Agat-9 256 x 256 writer is covered separately because it is the only one here with the
  // CTwo kinds.
  Open<TCvAgat9Engine256x256>(Picture());
  ExpectEachChangesTheFiles({
      {"type", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "White + Gray"); }},
  });
}

}  // namespace

}  // namespace agat_writers_panels_test
