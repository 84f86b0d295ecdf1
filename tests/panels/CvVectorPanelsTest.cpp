// The option panels of the Vector-06C writers on a destination component
// with a loaded picture: the groups of each mode, the fixed palettes
// offered under the border usage, and controls that reach the files.
#include "PanelTestSupport.h"

#include "platforms/eastern/CvSavePlatformVector.h"
#include "platforms/eastern/CvSavePlatformVectorUI.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace vector_panels_test {

namespace {

using namespace panel_test;
using namespace CvSavePlatformVector;

// 256 x 256 in blocks of 24 colours, 8 on a line: the per-line modes find
// the colours of a line quickly when nothing is dithered.
TCvPicture Bands() {
  TCvPicture picture(256, 256, 24);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      const int32_t k = (x / 32 + 3 * (y / 16)) % 24;
      uint8_t* p = picture.ScanLine(y) + 3 * x;
      p[0] = uint8_t(k * 53 % 256);
      p[1] = uint8_t(k * 91 % 256);
      p[2] = uint8_t(k * 37 % 256);
    }
  return picture;
}

class VectorPanels : public PanelFixture {
protected:
  // A per-line mode's panel over Bands, without dithering.
  void OpenPerLine(const TCvDestEngineClass* AClass) {
    OpenFile(AClass, "p.png", EncodePng(Bands().View()), [](TCvDestEngineOptions& AOptions) {
      AOptions.BeginUpdate();
      AOptions.SetDitherMethod(TCvDitherMethod::dmNone);
      AOptions.EndUpdate();
    });
  }
  // Every file with its ".pals" behind it.
  TBytes AllFiles() const {
    TBytes bytes;
    for (int32_t i = 0; i < Dest.Streams()->Count(); ++i) {
      const TCvStream& file = *Dest.Streams()->GetStream(i);
      bytes.insert(bytes.end(), file.Memory(), file.Memory() + file.Size());
      for (int32_t j = 0; j < file.SubStreamCount(); ++j)
        bytes.insert(bytes.end(), file.GetSubStream(j)->Memory(),
                     file.GetSubStream(j)->Memory() + file.GetSubStream(j)->Size());
    }
    return bytes;
  }
};

const std::vector<std::string> CKinds{"Linear", "EMU", "Virtual Vector"};

TCvPicture Picture() { return RainbowPicture(32, 16); }


TEST_F(VectorPanels, GroupsOfEachModeInOrder) {
  Open<TCvVectorEngine>(Picture());
  {
    TCvDestEngineUIEx& p = *Panel;
    ASSERT_NE(p.WidthEdit, nullptr);
    EXPECT_EQ(Sorted(Items(p.AspectCombo)), Sorted({"1:1", "5:4", "4:3"}));
    EXPECT_EQ(Items(p.CustomPaletteCombo), CKinds);
    EXPECT_EQ(Items(p.ModeCombo), std::vector<std::string>({"Black/white", "Gray", CColor, "Custom"}));
    ASSERT_NE(p.UsageCombo, nullptr);
    EXPECT_EQ(p.UsageCombo->count(), 3);
    EXPECT_EQ(p.UsageCombo->GetUsage(), TCvPaletteUsage::puBorderAndColorsLessOne);
    ASSERT_NE(p.MaxColorCountEdit, nullptr);
    EXPECT_NE(dynamic_cast<TCvVectorEngineUIExFixedPaletteComboBox*>(p.FixedPaletteCombo), nullptr);
    EXPECT_EQ(p.PaletteStrip->Columns(), 16);
    EXPECT_EQ(p.PaletteStrip->Rows(), 16);
    Arrange();
    ExpectTopDown({{"width", p.WidthEdit},
                   {"position", p.PositionCombo},
                   {"palette", p.PaletteSeparator},
                   {"kind", p.CustomPaletteCombo},
                   {"fixed", p.FixedPaletteCombo},
                   {"dithering", p.DitheringSeparator}});
  }
  for (const TCvDestEngineClass* pchg : {CvEngineClass<TCvVectorPCHG1Engine>(), CvEngineClass<TCvVectorPCHG2Engine>()}) {
    SCOPED_TRACE(pchg->GetModeName());
    OpenPerLine(pchg);
    TCvDestEngineUIEx& p = *Panel;
    EXPECT_EQ(p.WidthEdit, nullptr);
    EXPECT_EQ(p.ModeCombo, nullptr);
    EXPECT_EQ(p.MaxColorCountEdit, nullptr);
    EXPECT_EQ(p.FixedPaletteCombo, nullptr);
    EXPECT_EQ(Items(p.CustomPaletteCombo), CKinds);
    ASSERT_NE(p.UsageCombo, nullptr);
    Arrange();
    ExpectTopDown({{"position", p.PositionCombo}, {"kind", p.CustomPaletteCombo}, {"strip", p.PaletteStrip},
                   {"dithering", p.DitheringSeparator}});
    ASSERT_EQ(Dest.Streams()->Count(), 2);
    EXPECT_EQ(Dest.Streams()->GetStream(0)->GetSubStream(0)->Size(),
              1 + 510 * dynamic_cast<const TCvVectorPCHG1Engine&>(pchg->ClassOperations()).GetChangesPerLine());
  }
}

TEST_F(VectorPanels, CustomColoursAreChosenAmongThe256OfTheKind) {
  Open<TCvVectorEngine>(Picture());
  int32_t count = 0, calls = 0;
  TCvStdRGBColor second{};
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t) {
    count = APalette.Count();
    second = APalette.GetStdRGB(1);
    ++calls;
  };
  PickText(Panel->CustomPaletteCombo, "EMU");
  PickText(Panel->ModeCombo, "Custom");
  ASSERT_TRUE(Panel->EditPaletteButton->isEnabled());
  Panel->EditPaletteButton->click();
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(count, 256);
  EXPECT_EQ(second, (TCvStdRGBColor{0x32, 0, 0}));  // code 1: the EMU's first red level
}

TEST_F(VectorPanels, BorderUsageOffersOnlyFixedPalettesStartingWithBlack) {
  // Colours every kind has.
  AddLibraryPalette("black first", {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}});
  AddLibraryPalette("red first", {{255, 0, 0}, {0, 0, 0}, {0, 255, 0}});
  Open<TCvVectorEngine>(Picture());
  EXPECT_EQ(FixedPalettesOffered(), std::vector<std::string>({"black first"}));
  for (int usage : {0, 2}) {
    Pick(Panel->UsageCombo, usage);
    EXPECT_EQ(FixedPalettesOffered(), std::vector<std::string>({"black first", "red first"}));
  }
  PickText(Panel->FixedPaletteCombo, "red first");
  Convert();
  ASSERT_EQ(Dest.Options()->GetFixedPalette()->Count(), 3);
  // Usage 2: the fixed colours are the first entries (the plane file of the
  // small picture keeps them from byte 15 down).
  const TBytes rmb = File(0);
  ASSERT_EQ(Dest.Streams()->GetStream(0)->Extension(), "rmb");
  EXPECT_EQ(TBytes(rmb.begin() + 13, rmb.begin() + 16), TBytes({56, 0, 7}));
}

TEST_F(VectorPanels, ControlsChangeTheFiles) {
  Open<TCvVectorEngine>(Picture());
  ExpectEachChangesTheFiles({
      {"kind", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "EMU"); }},
      {"usage", [](TCvDestEngineUIEx& P) { Pick(P.UsageCombo, 0); }},
      {"count",
       [](TCvDestEngineUIEx& P) {
         P.MaxColorCountEdit->setText(QStringLiteral("6"));
         P.MaxColorCountEdit->FireChange();
       },
       [this] { EXPECT_EQ(Dest.Options()->MaxColorCount(), 6); }},
      {"mode", [](TCvDestEngineUIEx& P) { PickText(P.ModeCombo, "Gray"); }},
  });
  OpenPerLine(CvEngineClass<TCvVectorPCHG1Engine>());
  TBytes before = AllFiles();
  using TChange = std::pair<const char*, std::function<void(TCvDestEngineUIEx&)>>;
  for (const auto& [name, change] : {TChange{"kind", [](TCvDestEngineUIEx& P) { PickText(P.CustomPaletteCombo, "Linear"); }},
                                     TChange{"usage", [](TCvDestEngineUIEx& P) { Pick(P.UsageCombo, 2); }}}) {
    change(*Panel);
    Convert();
    const TBytes after = AllFiles();
    EXPECT_NE(after, before) << name;
    before = after;
  }
}

}  // namespace

}  // namespace vector_panels_test
