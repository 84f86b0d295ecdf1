// The option panels of the Specialist writers on a destination component
// with a loaded picture: the groups of each mode, the block limits that
// "Black/white" disables, and controls that change the files.
#include "PanelTestSupport.h"

#include "platforms/eastern/CvSavePlatformSpecialist.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace specialist_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformSpecialist;

using SpecialistPanels = PanelFixture;

// The pixel aspect pair the destination shows its results at.
class TAspectRecorder : public QObject, public ICvDestClient {
public:
  // Only ResultChanged records anything; the test needs just the aspect.
  void ResizedChanged(int32_t, const TBitmap32*, bool) override {}
  void ResultChanged(uint64_t APixelAspect, int32_t, const TBitmap32*, const TCvBitmapList*, bool) override {
    Aspect = APixelAspect;
  }
  void ResultPaletteChanged(const TCvPalette256*, int32_t, int32_t) override {}
  // The last pixel aspect passed to ResultChanged; it stays 0 until a result arrives.
  uint64_t Aspect = 0;
};

TEST_F(SpecialistPanels, LineRowsAreShownThreeLinesHighAtTheOtherModesAspect) {
  // The recorder is on the stack, so it is added before the first Open to get its result and
  // removed before it goes out of scope.
  TAspectRecorder recorder;
  Dest.AddClient(&recorder);
  Open<TCvSpecialistLinesEngine>(RainbowPicture(32, 16));
  // "23:75" times (1, 3): the 0.92:1 of the other modes.
  EXPECT_EQ(recorder.Aspect, CvMakePair(300, 276));
  // The plain engine's 100:92 has the same ratio as the line engine's 300:276, so both modes show
  // the picture in one shape.
  Open<TCvSpecialistEngine>(RainbowPicture(32, 16));
  EXPECT_EQ(recorder.Aspect, CvMakePair(100, 92));
  Dest.RemoveClient(&recorder);
}

TEST_F(SpecialistPanels, GroupsOfEachMode) {
  // Cells tells whether both the cell method and the block limits appear; FileSize is the written
  // file's length.
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Aspects;
    std::vector<std::string> Modes;
    int32_t StripColumns;
    bool Cells;
    size_t FileSize;
  };
  // Only the lines engine lacks Black/white, cell method and block limits, and its file is 12292
  // bytes.
  const std::vector<TCase> cases{
      {CvEngineClass<TCvSpecialistEngine>(), {"0.92:1", "1:1"}, {"Black/white", "5 colors", "8 colors"}, 8, true,
       24577},
      {CvEngineClass<TCvSpecialistLinesEngine>(), {"1:1", "1:3", "23:75"}, {"5 colors", "8 colors"}, 8, false, 12292},
      {CvEngineClass<TCvSpecialistMXEngine>(), {"0.92:1", "1:1"}, {"Gray", CColor}, 16, true, 24577},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    Open(c.Class, RainbowPicture(32, 16));
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(p.AspectCombo, nullptr);
    EXPECT_EQ(Sorted(Items(p.AspectCombo)), c.Aspects);
    ASSERT_NE(p.ModeCombo, nullptr);
    EXPECT_EQ(Items(p.ModeCombo), c.Modes);
    // Each mode list opens on its last entry.
    EXPECT_EQ(p.ModeCombo->currentIndex(), int(c.Modes.size()) - 1);
    ASSERT_NE(p.PaletteStrip, nullptr);
    EXPECT_EQ(p.PaletteStrip->Columns(), c.StripColumns);
    EXPECT_EQ(p.CellMethodCombo != nullptr, c.Cells);
    EXPECT_EQ(p.LimitInsideBlockCheckBox != nullptr, c.Cells);
    EXPECT_EQ(File().size(), c.FileSize);
    Arrange();
    // Only the order of position, mode, strip and method is checked; no separators are named here.
    ExpectTopDown({{"position", p.PositionCombo}, {"mode", p.ModeCombo}, {"strip", p.PaletteStrip},
                   {"dithering", p.MethodCombo}});
  }
}

TEST_F(SpecialistPanels, BlackWhiteDisablesTheBlockLimitsAndControlsChangeTheFiles) {
  Open<TCvSpecialistEngine>(RainbowPicture(32, 16));
  TCvDestEngineUIEx& p = *Panel;
  EXPECT_TRUE(p.LimitInsideBlockCheckBox->isEnabled());
  // The checks of an entry run after its change: "5 colors" ends the file with a 4, and
  // Black/white shortens it to 12288 bytes and disables both limits.
  ExpectEachChangesTheFiles({
      {"cell method", [](TCvDestEngineUIEx& P) { Pick(P.CellMethodCombo, 1); }},
      {"5 colors", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "5 colors"); },
       [&] { EXPECT_EQ(File().back(), 4); }},
      {"black/white", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); },
       [&] {
         EXPECT_EQ(File().size(), 12288u);
         EXPECT_FALSE(p.LimitInsideBlockCheckBox->isEnabled());
         EXPECT_FALSE(p.LimitAtBoundaryCheckBox->isEnabled());
       }},
  });
  // The MX engine opens with the limits enabled again, so the Black/white state of the engine
  // before does not carry over.
  Open<TCvSpecialistMXEngine>(RainbowPicture(32, 16));
  EXPECT_TRUE(Panel->LimitInsideBlockCheckBox->isEnabled());
  ExpectEachChangesTheFiles({
      {"gray", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
  });
  // The lines engine, opened on its last mode, also ends its file with a 4 after "5 colors".
  Open<TCvSpecialistLinesEngine>(RainbowPicture(32, 16));
  ExpectEachChangesTheFiles({
      {"5 colors", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "5 colors"); },
       [&] { EXPECT_EQ(File().back(), 4); }},
  });
}

}  // namespace

}  // namespace specialist_panels_test
