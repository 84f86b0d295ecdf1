// The option panels of the Irisha writers on a destination component with
// a loaded picture: the aspects each mode offers, the group order, and
// controls that reach the file.
#include "PanelTestSupport.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/eastern/CvSavePlatformIrisha.h"

namespace CvIrishaPanelsTest {

namespace {

using namespace panel_test;
using namespace CvSavePlatformIrisha;

class IrishaPanels : public PanelFixture {};

TEST_F(IrishaPanels, GroupsOfEachMode) {
  struct TCase {
    const TCvDestEngineClass* Class;
    std::vector<std::string> Aspects;
    size_t FileSize;
  };
  for (const TCase& c : {TCase{CvEngineClass<TCvIrisha320Engine>(), {"5:6", "1:1"}, 8000},
                         TCase{CvEngineClass<TCvIrisha640Engine>(), {"5:12", "1:2", "1:1"}, 16000}}) {
    SCOPED_TRACE(c.Class->GetModeName());
    Open(c.Class, RainbowPicture(32, 16));
    TCvDestEngineUIEx& p = *Panel;
    EXPECT_EQ(p.WidthEdit, nullptr);
    EXPECT_EQ(p.PaletteSeparator, nullptr);
    EXPECT_EQ(p.ModeCombo, nullptr);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    ASSERT_NE(p.AspectCombo, nullptr);
    EXPECT_EQ(Sorted(Items(p.AspectCombo)), Sorted(c.Aspects));
    Arrange();
    ExpectTopDown({{"position", p.PositionCombo}, {"dithering", p.DitheringSeparator}, {"method", p.MethodCombo}});
    EXPECT_EQ(File().size(), c.FileSize);
  }
}

TEST_F(IrishaPanels, EachModeConvertsAtItsOwnPixelAspect) {
  // A picture of another size and shape fills the whole screen, fitted at
  // the machine's pixel aspect: the file a new panel writes is the one its
  // own aspect gives, and another aspect gives another file.
  struct TCase {
    const TCvDestEngineClass* Class;
    const char* Native;
    size_t FileSize;
  };
  for (const TCase& c : {TCase{CvEngineClass<TCvIrisha320Engine>(), "5:6", 8000},
                         TCase{CvEngineClass<TCvIrisha640Engine>(), "5:12", 16000}}) {
    SCOPED_TRACE(c.Class->GetModeName());
    Open(c.Class, RainbowPicture(40, 30));
    const TBytes first = File();
    EXPECT_EQ(first.size(), c.FileSize);
    PickText(Panel->AspectCombo, "1:1");
    Convert();
    EXPECT_NE(File(), first);
    PickText(Panel->AspectCombo, c.Native);
    Convert();
    EXPECT_EQ(File(), first);
  }
}

TEST_F(IrishaPanels, ControlsChangeTheFile) {
  Open<TCvIrisha320Engine>(RainbowPicture(32, 16));
  ExpectEachChangesTheFiles({
      {"position", [](TCvDestEngineUIEx& P) { Pick(P.PositionCombo, 2); }},
      {"dithering", [](TCvDestEngineUIEx& P) { Pick(P.MethodCombo, 0); }},
  });
}

}  // namespace

}  // namespace CvIrishaPanelsTest
