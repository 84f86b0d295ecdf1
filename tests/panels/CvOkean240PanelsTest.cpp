// The option panels of the Okean-240 writers on a destination component
// with a loaded picture: the palette list with its pictures, the
// background list, the groups of each mode in their order, and the lists
// reaching the file.
#include "PanelTestSupport.h"

#include "platforms/eastern/CvSavePlatformOkean240.h"
#include "platforms/eastern/CvSavePlatformOkean240UI.h"

namespace okean240_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformOkean240;

// Adds quick opening; the lists are checked and picked with PickItem.
class Okean240Panels : public PanelFixture {
protected:
  // Opens AClass's panel on palette 1 and background 0: "Auto" for both
  // would try 35 pairs on the whole screen, too slow here.
  void OpenQuick(const TCvDestEngineClass* AClass) {
    // Both indices are set inside one BeginUpdate/EndUpdate pair before the panel opens; index 1
    // is the first entry after "Auto" in each list.
    OpenFile(AClass, "p.png", EncodePng(RainbowPicture(32, 16).View()), [](TCvDestEngineOptions& AOptions) {
      AOptions.BeginUpdate();
      AOptions.SetPaletteIndex(1);
      AOptions.SetBorderColorIndex(1);
      AOptions.EndUpdate();
    });
  }
};

// The user picks item AIndex of a list with pictures.
void PickItem(TCvComboBoxEx* ACombo, int AIndex) {
  // Sets the index and then calls Change, so the panel applies the pick to the options as it would
  // for a user.
  ACombo->setCurrentIndex(AIndex);
  ACombo->Change();
}

// The same 32x16 rainbow OpenQuick loads, for the modes opened with plain Open.
TCvPicture Picture() { return RainbowPicture(32, 16); }

TEST_F(Okean240Panels, PaletteAndBackgroundLists) {
  const std::vector<std::string> palettes{"Auto",
                                          "Black/Red/Green/Blue (0)",
                                          "White/Red/Green/Blue (1)",
                                          "Red/Green/Cyan/Yellow (2)",
                                          "Black/Red/Magenta/White (3)",
                                          "Black/Red/Yellow/Blue (4)",
                                          "Black/Blue/Green/Yellow (5)",
                                          "Green/White/Yellow/Blue (6)"};
  const std::vector<std::string> backgrounds{"Auto",       "Black",       "Dark red",  "Dark blue", "Dark magenta",
                                             "Dark green", "Dark yellow", "Dark cyan", "Gray"};
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Modes;
    // One row in Okean1 and four in Okean2.
    int32_t PaletteRows;
    // Only Okean2 has a flicker limit.
    bool FlickerLimit;
  };
  const std::vector<TCase> cases{
      {CvEngineClass<TCvOkean1Engine>(), {"Black/white", CColor}, 1, false},
      {CvEngineClass<TCvOkean2Engine>(), {"Gray", CColor}, 4, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->GetModeName());
    OpenQuick(c.Class);
    TCvDestEngineUIEx& p = *Panel;
    EXPECT_EQ(p.WidthEdit, nullptr);
    // Sorting compares the aspects offered without fixing their order.
    EXPECT_EQ(Sorted(Items(p.AspectCombo)), Sorted({"1:1", "4:3"}));
    ASSERT_NE(p.PaletteIndexCombo, nullptr);
    EXPECT_EQ(Items(p.PaletteIndexCombo), palettes);
    EXPECT_EQ(p.PaletteIndexCombo->maxVisibleItems(), 8);
    // Opens on index 1, the value OpenQuick set.
    EXPECT_EQ(p.PaletteIndexCombo->currentIndex(), 1);
    ASSERT_NE(p.BorderColorCombo, nullptr);
    EXPECT_EQ(p.BorderColorLabel->Caption().toStdString(), "Background color:");
    EXPECT_EQ(Items(p.BorderColorCombo), backgrounds);
    EXPECT_EQ(p.BorderColorCombo->maxVisibleItems(), 9);
    Arrange();
    // Item 0, "Auto", is skipped: only the palettes and colours must carry a picture.
    for (int i = 1; i < 8; ++i) EXPECT_FALSE(p.PaletteIndexCombo->itemIcon(i).isNull()) << i;
    for (int i = 1; i < 9; ++i) EXPECT_FALSE(p.BorderColorCombo->itemIcon(i).isNull()) << i;
    // After Arrange the two lists share one width.
    EXPECT_EQ(p.BorderColorCombo->width(), p.PaletteIndexCombo->width());
    EXPECT_EQ(Items(p.ModeCombo), c.Modes);
    EXPECT_EQ(p.PaletteStrip->Columns(), 4);
    EXPECT_EQ(p.PaletteStrip->Rows(), c.PaletteRows);
    EXPECT_NE(p.PaletteIndexLabel, nullptr);
    EXPECT_EQ(p.MaxFlickeringTrackBar != nullptr, c.FlickerLimit);
    ExpectTopDown({{"position", p.PositionCombo},
                   {"palette", p.PaletteIndexCombo},
                   {"background", p.BorderColorCombo},
                   {"mode", p.ModeCombo},
                   {"colours", p.PaletteStrip},
                   {"dithering", p.DitheringSeparator}});
  }
  // The mono modes are opened with plain Open: they have no palette group and no flicker limit.
  for (const TCvDestEngineClass* mono : {CvEngineClass<TCvOkeanMonoEngine>(), CvEngineClass<TCvOkeanMono2Engine>()}) {
    SCOPED_TRACE(mono->GetModeName());
    Open(mono, Picture());
    EXPECT_EQ(Panel->WidthEdit, nullptr);
    EXPECT_EQ(Sorted(Items(Panel->AspectCombo)), Sorted({"1:1", "2:3"}));
    EXPECT_EQ(Panel->PaletteSeparator, nullptr);
    EXPECT_EQ(Panel->MaxFlickeringTrackBar, nullptr);
  }
}

TEST_F(Okean240Panels, ListsChangeTheFile) {
  OpenQuick(CvEngineClass<TCvOkean1Engine>());
  // 16385 bytes; the checks below read the last one, which holds the palette and background
  // numbers.
  ASSERT_EQ(File().size(), 16385u);
  ExpectEachChangesTheFiles({
      {"background", [](TCvDestEngineUIEx& P) { PickItem(P.BorderColorCombo, 4); },
       [this] { EXPECT_EQ(File().back(), 0 | 3 << 3); }},
      {"palette", [](TCvDestEngineUIEx& P) { PickItem(P.PaletteIndexCombo, 5); },
       [this] {
         // Item 5 is palette "(4)", stored in the low bits; the background from the step before
         // remains, so the byte is 4 | 24 = 28.
         EXPECT_EQ(File().back(), 4 | 3 << 3);
         // The label shows the palette number the file holds; the list
         // keeps the user's choice.
         EXPECT_EQ(Panel->PaletteIndexLabel->Caption().toStdString(), "4");
         // The list stays on item 5 while the label shows the number 4.
         EXPECT_EQ(Panel->PaletteIndexCombo->currentIndex(), 5);
       }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Black/white"); }},
  });
  // 32769 bytes for Okean2, whose palette and flicker limit must each change the file.
  OpenQuick(CvEngineClass<TCvOkean2Engine>());
  ASSERT_EQ(File().size(), 32769u);
  ExpectEachChangesTheFiles({
      {"palette", [](TCvDestEngineUIEx& P) { PickItem(P.PaletteIndexCombo, 2); }},
      {"max flickering", [](TCvDestEngineUIEx& P) { P.MaxFlickeringTrackBar->setValue(10); }},
  });
}

}  // namespace

}  // namespace okean240_panels_test
