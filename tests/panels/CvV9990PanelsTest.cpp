// The option panels of the V9990 writers: their rows for each mode, control
// changes that change the G9B file, and the size edits' warning colour for
// pictures that need more than 255 compressed blocks.
#include "PanelTestSupport.h"

#include <typeinfo>

#include "platforms/msx/CvSavePlatformV9990.h"
#include "platforms/msx/CvSavePlatformV9990UI.h"

namespace {

using namespace panel_test;
using namespace CvSavePlatformMSX;

class V9990Panels : public PanelFixture {
protected:
  // Reads the edit's Base palette role, the colour the size warning tints, so the test can compare
  // the normal and warning states of each size edit.
  QColor Base(const QWidget* AEdit) const { return AEdit->palette().color(QPalette::Base); }
  // The size the user types, checked as the panel does after a change.
  void TypeSize(int32_t AWidth, int32_t AHeight) {
    Panel->WidthEdit->SetValue(AWidth);
    Panel->HeightEdit->SetValue(AHeight);
    // UpdateControls runs only after both values are set, so the block check sees the new width
    // and height together rather than one new value against the old other one.
    Panel->UpdateControls();
  }
};

}  // namespace

// The fixture's Open by engine class, for tables of modes.
class V9990PanelsOpen : public V9990Panels {
public:
  // Wrapping Open<TEngine> in a member without parameters gives every mode the same
  // pointer-to-member type, so one table can list all of them; every mode gets the same 64 x 48
  // rainbow picture.
  template <class TEngine>
  void OpenPanel() {
    Open<TEngine>(RainbowPicture(64, 48));
  }
};

namespace {

TEST_F(V9990PanelsOpen, RowsOfEveryMode) {
  const std::vector<std::string> basic = {"Black/white", "Gray", CColor};
  struct TCase {
    const char* Name;
    // Each case holds its own OpenPanel instantiation, called below through this pointer on the
    // fixture.
    void (V9990PanelsOpen::*Open)();
    const std::type_info& PanelClass;
    // An empty list means the mode has neither a mode combo nor a palette separator.
    std::vector<std::string> Modes;
    // A column count of 0 means the mode shows no palette strip and no fixed-palette combo.
    int32_t StripColumns, StripRows;
  };
  const TCase cases[] = {
      {"BP2", &V9990PanelsOpen::OpenPanel<TCvBP2Engine>, typeid(TCvBP2EngineUI),
       {"Black/white", "Gray", CColor + " (bright)", CColor + " (bright, bruteforce)", CColor}, 4, 1},
      {"BP4", &V9990PanelsOpen::OpenPanel<TCvBP4Engine>, typeid(TCvBP4EngineUI), basic, 16, 1},
      {"BP6", &V9990PanelsOpen::OpenPanel<TCvBP6Engine>, typeid(TCvBP6EngineUI), basic, 16, 4},
      {"BD8", &V9990PanelsOpen::OpenPanel<TCvBD8Engine>, typeid(TCvBD8EngineUI), basic, 0, 0},
      {"BYJK", &V9990PanelsOpen::OpenPanel<TCvBYKJEngine>, typeid(TCvBYKJEngineUI), {}, 0, 0},
      {"BYUV", &V9990PanelsOpen::OpenPanel<TCvBYUVEngine>, typeid(TCvBYUVEngineUI), {}, 0, 0},
      {"BD16", &V9990PanelsOpen::OpenPanel<TCvBD16Engine>, typeid(TCvBD16EngineUI), {"Gray", CColor}, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    (this->*c.Open)();
    // typeid of the dereferenced panel gives its dynamic type, so a subclass of the expected panel
    // class fails here.
    ASSERT_EQ(typeid(*Panel), c.PanelClass);
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(p.WidthEdit, nullptr);
    ASSERT_NE(p.NativeDimensionButton, nullptr);
    ASSERT_NE(p.PositionCombo, nullptr);
    EXPECT_EQ(p.FillAsBorderCheckBox, nullptr);
    EXPECT_NE(p.AspectCombo, nullptr);  // 1:1 and the native 1.138:1
    EXPECT_EQ(p.CustomPaletteCombo, nullptr);
    EXPECT_EQ(p.LimitInsideBlockCheckBox, nullptr);
    EXPECT_EQ(p.CellMethodCombo, nullptr);
    EXPECT_EQ(p.CommentSeparator, nullptr);
    EXPECT_EQ(p.AuthorEdit, nullptr);
    // Every mode in the table writes its first stream with the "g9b" extension.
    ASSERT_EQ(Dest.Streams()->GetExtension(0), "g9b");
    // The rows start with the two every mode shows and grow in the order they must appear from top
    // to bottom.
    std::vector<std::pair<const char*, const QWidget*>> rows = {{"dimension", p.WidthEdit},
                                                               {"position", p.PositionCombo}};
    if (c.Modes.empty()) {
      EXPECT_EQ(p.PaletteSeparator, nullptr);
      EXPECT_EQ(p.ModeCombo, nullptr);
    } else {
      EXPECT_EQ(Items(p.ModeCombo), c.Modes);
      rows.push_back({"palette", p.PaletteSeparator});
      rows.push_back({"mode", p.ModeCombo});
    }
    if (c.StripColumns > 0) {
      ASSERT_NE(p.PaletteStrip, nullptr);
      EXPECT_EQ(p.PaletteStrip->Columns(), c.StripColumns);
      EXPECT_EQ(p.PaletteStrip->Rows(), c.StripRows);
      // Whatever the mode's own strip size, the fixed-palette strip stays 16 x 1.
      ASSERT_NE(p.FixedPaletteStrip, nullptr);
      EXPECT_EQ(p.FixedPaletteStrip->Columns(), 16);
      EXPECT_EQ(p.FixedPaletteStrip->Rows(), 1);
      rows.push_back({"fixed palette", p.FixedPaletteCombo});
    } else {
      EXPECT_EQ(p.PaletteStrip, nullptr);
      EXPECT_EQ(p.FixedPaletteCombo, nullptr);
    }
    // Dithering and its method combo always close the panel, after any palette rows.
    rows.push_back({"dithering", p.DitheringSeparator});
    rows.push_back({"method", p.MethodCombo});
    Arrange();
    ExpectTopDown(rows);
  }
}

TEST_F(V9990PanelsOpen, ChangesReachTheFile) {
  OpenPanel<TCvBP6Engine>();
  ExpectEachChangesTheFiles({
      {"gray", [](TCvDestEngineUIEx& q) { PickText(q.ModeCombo, "Gray"); }},
      {"dithering", [](TCvDestEngineUIEx& q) { Pick(q.MethodCombo, 0); }},
      {"width",
       [](TCvDestEngineUIEx& q) {
         // Setting the text alone is followed by FireChange, so the panel handles the value as if
         // it had been typed; the check then finds 50 at byte 8 of the file.
         q.WidthEdit->setText(QStringLiteral("50"));
         q.WidthEdit->FireChange();
       },
       [this] { EXPECT_EQ(File(0)[8], 50); }},
  });
  // BD16 offers only "Gray" and colour, so the mode combo is its only checked control.
  OpenPanel<TCvBD16Engine>();
  ExpectEachChangesTheFiles({{"gray", [](TCvDestEngineUIEx& q) { PickText(q.ModeCombo, "Gray"); }}});
  // BYKJ has no mode combo, so only the dithering method is changed.
  OpenPanel<TCvBYKJEngine>();
  ExpectEachChangesTheFiles({{"dithering", [](TCvDestEngineUIEx& q) { Pick(q.MethodCombo, 0); }}});
}

TEST_F(V9990PanelsOpen, SizeEditsWarnBeyond255Blocks) {
  const QColor warning(247, 160, 165);
  OpenPanel<TCvBD16Engine>();
  // The normal colour is read before any oversized value is typed, and it is reused for BD8 below.
  const QColor normal = Base(Panel->WidthEdit);
  EXPECT_NE(normal, warning);
  // BD16 takes two bytes per pixel: 2048 x 2048 x 2 = 8,388,608.
  TypeSize(2048, 2048);  // 8,388,608 bytes: 525 blocks
  EXPECT_EQ(Base(Panel->WidthEdit), warning);
  EXPECT_EQ(Base(Panel->HeightEdit), warning);
  // Going back to a small size has to clear the tint on both edits.
  TypeSize(256, 212);
  EXPECT_EQ(Base(Panel->WidthEdit), normal);
  EXPECT_EQ(Base(Panel->HeightEdit), normal);

  OpenPanel<TCvBD8Engine>();
  // BD8 takes one byte per pixel: 2048 x 1992 = 4,079,616, still within 255 blocks, so the edit
  // stays normal.
  TypeSize(2048, 1992);  // 4,079,616 bytes: 255 blocks
  EXPECT_EQ(Base(Panel->WidthEdit), normal);
  // One more row adds 2048 bytes (4,081,664), which is enough to tint the edit.
  TypeSize(2048, 1993);
  EXPECT_EQ(Base(Panel->WidthEdit), warning);
}

}  // namespace
