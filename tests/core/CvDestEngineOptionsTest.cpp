/*
 * Tests for TCvDestEngineOptions, the settings of a destination mode. They cover the defaults,
 * packed size and aspect pairs, and setters that clamp and set Modified only on a real change.
 * Changes are batched with BeginUpdate and EndUpdate, and the palette rebuild waits for the
 * outermost EndUpdate. Further tests cover cloning by Assign, captions, colour snapping, the ZX
 * and Spectra palette builders with their flicker-pair skip rules, and a progress counter shared
 * by threads. Two small subclasses stand in for modes: one builds its palettes and counts the
 * rebuilds, the other has a fixed size.
 */
#include "core/CvDestEngineOptions.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
// A mode that builds both palettes from its settings and counts rebuilds.
class TTestOptions : public TCvDestEngineOptions {
public:
  // These choices are made before Create's construction step runs, so that step already sees the
  // 5:3 aspect and the RGB111 type.
  TTestOptions() {
    SetPixelAspectIndex(TCvPixelAspect::pa5x3);
    SetPaletteType(TCvPaletteType::ptRGB111);
  }
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 200); }
  // Each call is counted, including calls inside a batch, but the palette is only rebuilt when no
  // update is open. The full palette is built from the type and the gray flag, then copied into
  // the main palette; RGB111 yields 8 colours.
  void UpdatePalette() override {
    ++Rebuilds;
    if (UpdateCount() > 0) return;
    FFullPalette = TCvPaletteRGB::Create(PaletteType(), GrayPalette());
    GetPalette()->AssignColors(FFullPalette.get());
  }
  int Rebuilds = 0;
};

class TTestFixedOptions : public TCvDestFixedSizeEngineOptions {
public:
  // The width is fixed at construction, and SetWidth later leaves it unchanged.
  explicit TTestFixedOptions(int32_t AWidth) : FDefaultWidth(AWidth) {}
  uint64_t GetDefaultSize() const override { return CvMakePair(FDefaultWidth, 192); }

private:
  int32_t FDefaultWidth;
};

TCvStdRGBColor Rgb(const TCvPalette* P, int32_t I) { return P->GetStdRGB(I); }
}  // namespace

TEST(CvDestEngineOptions, DefaultsAndConstructionStep) {
  // Create without a type argument gives the plain base options with their defaults.
  auto o = TCvDestEngineOptions::Create();
  EXPECT_EQ(o->PixelAspect(), TCvPixelAspect::pa1x1);
  EXPECT_EQ(o->NativePixelAspect(), TCvPixelAspect::pa1x1);
  EXPECT_EQ(o->GetPixelAspect(), CvMakePair(1, 1));
  EXPECT_EQ(o->GetWidth(), 0);
  EXPECT_EQ(o->MaxFlickering(), 100);
  EXPECT_EQ(o->MaxColorCount(), 256);
  EXPECT_EQ(o->PlaneCount(), 8);
  EXPECT_EQ(o->DitherMethod(), TCvDitherMethod::dmFloydSteinberg);
  EXPECT_EQ(o->ErrorDiffusion(), 90);
  EXPECT_TRUE(o->LimitErrorInsideBlock() && o->LimitErrorAtBlockBoundary() && o->Serpentine() && o->AmsdosHeader());
  EXPECT_EQ(o->InitialPaletteLines(), 16);
  EXPECT_EQ(o->PrevLines(), 4);
  EXPECT_EQ(o->NextLines(), 4);
  EXPECT_EQ(o->MaxChangeCount(), 1);
  EXPECT_FALSE(o->Modified());

  // A mode's constructor choices reach the construction step: native size,
  // native aspect, and a palette built by its own UpdatePalette.
  auto t = TCvDestEngineOptions::Create<TTestOptions>();
  EXPECT_EQ(t->GetWidth(), 320);
  EXPECT_EQ(t->GetHeight(), 200);
  EXPECT_EQ(t->NativePixelAspect(), TCvPixelAspect::pa5x3);
  // Exactly one rebuild happens during Create, and it sizes the palette from the type chosen in
  // the constructor.
  EXPECT_EQ(t->Rebuilds, 1);
  EXPECT_EQ(t->GetPalette()->Count(), 8);
}

TEST(CvDestEngineOptions, PackedPairsCarryTheFirstValueLow) {
  // CvMakePair puts the first value in the low 32 bits and the second in the high 32 bits; -2 is
  // stored as its 32-bit pattern, and CvPairLow gives back the signed value.
  const uint64_t p = CvMakePair(-2, 7);
  EXPECT_EQ(uint32_t(p), uint32_t(-2));
  EXPECT_EQ(p >> 32, 7u);
  EXPECT_EQ(CvPairLow(p), -2);
  EXPECT_EQ(CvPairHigh(p), 7);

  auto o = TCvDestEngineOptions::Create();
  // The maximum size packs 2048 into both halves.
  EXPECT_EQ(o->GetMaxSize(), (uint64_t(2048) << 32) | 2048u);
  o->SetPixelAspectIndex(TCvPixelAspect::pa5x3);  // 5:3 is the pair (3, 5)
  EXPECT_EQ(CvPairLow(o->GetPixelAspect()), 3);
  EXPECT_EQ(CvPairHigh(o->GetPixelAspect()), 5);
  o->SetPixelAspectIndex(TCvPixelAspect::pa13x25);
  EXPECT_EQ(CvPairLow(o->GetPixelAspect()), 1418758);
  EXPECT_EQ(CvPairHigh(o->GetPixelAspect()), 737500);
}

TEST(CvDestEngineOptions, SettersClampAndMarkOnlyRealChanges) {
  auto o = TCvDestEngineOptions::Create();
  struct Case {
    void (TCvDestEngineOptions::*Set)(int32_t);
    int32_t (TCvDestEngineOptions::*Get)() const;
    int32_t Arg, Stored;
  };
  using O = TCvDestEngineOptions;
  // Each case pairs an out-of-range argument with the value it is clamped to. For example,
  // LightnessFix -120 becomes -90, InitialPaletteLines 0 becomes 1, and MaxChangeCount -2 becomes
  // 1.
  const Case cases[] = {
      {&O::SetMaxColorCount, &O::MaxColorCount, 300, 256}, {&O::SetMaxColorCount, &O::MaxColorCount, -1, 0},
      {&O::SetPlaneCount, &O::PlaneCount, 9, 8},           {&O::SetPlaneCount, &O::PlaneCount, -3, 0},
      {&O::SetErrorDiffusion, &O::ErrorDiffusion, -5, 0},  {&O::SetErrorDiffusion, &O::ErrorDiffusion, 101, 100},
      {&O::SetMaxFlickering, &O::MaxFlickering, 150, 100}, {&O::SetPaletteStrength, &O::PaletteStrength, -1, 0},
      {&O::SetLightnessFix, &O::LightnessFix, -120, -90},  {&O::SetSaturationFix, &O::SaturationFix, 91, 90},
      {&O::SetInitialPaletteLines, &O::InitialPaletteLines, 0, 1},
      {&O::SetPrevLines, &O::PrevLines, -1, 0},            {&O::SetNextLines, &O::NextLines, -7, 0},
      {&O::SetMaxChangeCount, &O::MaxChangeCount, -2, 1},
  };
  // Each setter runs twice. The second run opens a new batch, where BeginUpdate has cleared
  // Modified, and repeating the clamped value must leave Modified false.
  for (const Case& c : cases) {
    o->BeginUpdate();
    (o.get()->*c.Set)(c.Arg);
    EXPECT_EQ((o.get()->*c.Get)(), c.Stored) << c.Arg;
    o->EndUpdate();
    o->BeginUpdate();
    EXPECT_FALSE(o->Modified()) << "BeginUpdate clears Modified";
    (o.get()->*c.Set)(c.Arg);  // the same (clamped) value again
    EXPECT_FALSE(o->Modified()) << "repeating " << c.Arg << " is no change";
    o->EndUpdate();
  }

  o->BeginUpdate();
  o->SetSerpentine(true);
  o->SetDitherMethod(TCvDitherMethod::dmFloydSteinberg);
  // The default CustomColor2 is black, so setting black is no change, and only the blue step to 1
  // sets Modified.
  o->SetCustomColor2({0, 0, 0});
  EXPECT_FALSE(o->Modified());
  o->SetCustomColor2({0, 0, 1});
  EXPECT_TRUE(o->Modified());
  o->EndUpdate();

  TCvColorMask m;
  o->BeginUpdate();
  // SetColorMask returns true when the mask already matched and false when it changed it. The
  // default mask has no bits set, and bit 4095 must be within its range.
  EXPECT_TRUE(o->SetColorMask(m)) << "an equal mask reports 'already equal'";
  EXPECT_FALSE(o->Modified());
  m.set(4095);
  EXPECT_FALSE(o->SetColorMask(m));
  EXPECT_TRUE(o->Modified());
  EXPECT_EQ(CountColorMask(o->ColorMask()), 1);
  o->EndUpdate();
}

TEST(CvDestEngineOptions, AuthorTrimsBothEndsCommentOnlyTheEnd) {
  auto o = TCvDestEngineOptions::Create();
  // The author loses whitespace at both ends. The comment loses trailing whitespace and the
  // control byte but keeps its leading spaces.
  o->SetAuthor("  Ann \t");
  EXPECT_EQ(o->Author(), "Ann");
  o->SetComment("  two\x01 \t\n");
  EXPECT_EQ(o->Comment(), "  two");
  o->SetAuthor(" \xD0\xAF ");  // a Cyrillic letter survives the byte-wise trim
  EXPECT_EQ(o->Author(), "\xD0\xAF");
}

TEST(CvDestEngineOptions, NestedUpdatesRebuildOnceAtTheOutermostEnd) {
  auto t = TCvDestEngineOptions::Create<TTestOptions>();
  t->Rebuilds = 0;
  // The inner EndUpdate only closes its level. The outer one rebuilds once, which takes RGB222 to
  // 64 colours, and one EndUpdate more than BeginUpdate throws.
  t->BeginUpdate();
  t->BeginUpdate();
  t->SetPaletteType(TCvPaletteType::ptRGB222);
  t->EndUpdate();
  EXPECT_EQ(t->Rebuilds, 0);
  EXPECT_EQ(t->GetPalette()->Count(), 8) << "no rebuild inside the batch";
  t->EndUpdate();
  EXPECT_EQ(t->Rebuilds, 1);
  EXPECT_EQ(t->GetPalette()->Count(), 64);
  EXPECT_TRUE(t->Modified());
  EXPECT_THROW(t->EndUpdate(), Exception) << "an unbalanced EndUpdate is a fault";
}

TEST(CvDestEngineOptions, SetPaletteMarksOnlyADifferentPaletteButAlwaysNotifies) {
  auto o = TCvDestEngineOptions::Create();
  TCvPalette256 p;
  p.AddRGB(1, 2, 3);
  o->SetPalette(&p);
  int events = 0;
  o->GetPalette()->SetOnChange([&](TCvPalette256*) { ++events; });
  o->BeginUpdate();
  // The same palette leaves Modified false but still fires the OnChange handler once; after an
  // entry is added, the palette differs and Modified is set.
  o->SetPalette(&p);
  EXPECT_FALSE(o->Modified());
  EXPECT_EQ(events, 1);
  p.AddRGB(4, 5, 6);
  o->SetPalette(&p);
  EXPECT_TRUE(o->Modified());
  EXPECT_EQ(o->GetPalette()->Count(), 2);
  o->EndUpdate();
}

TEST(CvDestEngineOptions, AWorkersCloneMatchesTheOriginal) {
  auto a = TCvDestEngineOptions::Create<TTestOptions>();
  a->BeginUpdate();
  // RGB333 gives more than the 8 colours of the clone's starting RGB111 type, so equal full
  // palettes show that the type really was carried over.
  a->SetPaletteType(TCvPaletteType::ptRGB333);
  a->SetGrayPalette(true);
  a->SetDitherMethod(TCvDitherMethod::dmOrdered8x8);
  a->SetWidth(123);
  a->SetAuthor("me");
  TCvColorMask m;
  m.set(17);
  a->SetColorMask2(m);
  a->GetFixedPalette()->AddRGB(9, 9, 9);
  a->EndUpdate();

  // The clone is made the way the conversion worker makes it.
  auto b = TCvDestEngineOptions::Create<TTestOptions>();
  // Assign must carry the size, type, dither method, author, second colour mask, fixed palette,
  // main palette and full palette.
  b->Assign(a.get());
  EXPECT_EQ(b->GetWidth(), 123);
  EXPECT_EQ(b->PaletteType(), TCvPaletteType::ptRGB333);
  EXPECT_EQ(b->DitherMethod(), TCvDitherMethod::dmOrdered8x8);
  EXPECT_EQ(b->Author(), "me");
  EXPECT_TRUE(SameColorMask(b->ColorMask2(), m));
  EXPECT_TRUE(b->GetFixedPalette()->IsEqual(a->GetFixedPalette()));
  EXPECT_TRUE(b->GetPalette()->IsEqual(a->GetPalette()));
  const TCvPalette* fa = a->GetFullPalette();
  const TCvPalette* fb = b->GetFullPalette();
  ASSERT_EQ(fb->GetCount(), fa->GetCount());
  ASSERT_GT(fa->GetCount(), 8) << "not the default type's palette";
  for (int32_t i = 0; i < fa->GetCount(); ++i) ASSERT_EQ(fb->GetRGBQuad(i), fa->GetRGBQuad(i)) << i;
}

TEST(CvDestEngineOptions, AssignOverwritesTheSizeOfFixedSizeModes) {
  auto a = TCvDestEngineOptions::Create<TTestFixedOptions>(256);
  auto b = TCvDestEngineOptions::Create<TTestFixedOptions>(512);
  b->SetWidth(100);
  EXPECT_EQ(b->GetWidth(), 512);
  EXPECT_FALSE(b->Modified());
  // Assign writes the width even though SetWidth on the fixed-size mode could not change it.
  b->Assign(a.get());
  EXPECT_EQ(b->GetWidth(), 256);
}

TEST(CvDestEngineOptions, QueriesAndCaptions) {
  auto o = TCvDestEngineOptions::Create();
  for (int m = 0; m < CvDitherMethodCount; ++m) {
    o->SetDitherMethod(TCvDitherMethod(m));
    // Only the dither methods numbered 9 and above count as ordered.
    EXPECT_EQ(o->IsOrderedDither(), m >= 9) << m;
  }
  // The fill colour is 0xRRGGBB, so 0x102030 splits into red 0x10, green 0x20 and blue 0x30.
  o->SetFillColor(0x102030);
  EXPECT_EQ(o->GetFillStdRGB(), StdRGBColor(0x10, 0x20, 0x30));
  EXPECT_DOUBLE_EQ(o->GetFillLinRGB().B, SRGBToLinear(0x30));

  EXPECT_STREQ(PixelAspectCaption(TCvPixelAspect::pa1x1), "1:1");
  EXPECT_STREQ(PixelAspectCaption(TCvPixelAspect::pa5x3), "5:3");
  EXPECT_STREQ(PixelAspectCaption(TCvPixelAspect::pa16x3), "16:3");
  EXPECT_STREQ(DitherMethodCaption(TCvDitherMethod::dmJarvisJudiceNinke), "Jarvis, Judice & Ninke");
  EXPECT_STREQ(PaletteModeCaption(TCvPaletteMode::pmColor), "\xD0\xA1olor");
  EXPECT_STREQ(PaletteModeCaption(TCvPaletteMode::pmColor17), "Color (17 colors)");
  EXPECT_STREQ(PaletteModeCaption(TCvPaletteMode::pmCustom), "Custom");
  EXPECT_STREQ(ColorUsageCaption(TCvColorUsage::cuDarkOnlyForceBright), "Dark only but force set bright bit");
  // For the border variant the caption counts one colour fewer than the given 16.
  EXPECT_EQ(PaletteUsageCaption(TCvPaletteUsage::puBorderAndColorsLessOne, 16), "Border + 15 colors");
  EXPECT_EQ(PaletteUsageCaption(TCvPaletteUsage::puAllColors, 16), "16 colors");
  // An aspect value outside the enumeration throws instead of returning a caption.
  EXPECT_THROW(PixelAspectCaption(TCvPixelAspect(65)), Exception);
}

TEST(CvDestEngineOptions, SnapColorTakesTheNearestAndLeavesAnEmptyPaletteAlone) {
  auto o = TCvDestEngineOptions::Create();
  TCvPalette256 p;
  int32_t c = 0x123456;
  // An empty palette leaves the colour as it was. Otherwise the nearest entry wins and is also
  // written back through the reference: 0x1010E0 is closer to pure blue than to black.
  EXPECT_EQ(o->SnapColor(c, &p), 0x123456);
  p.AddRGB(0, 0, 0);
  p.AddRGB(0, 0, 255);
  c = 0x1010E0;
  EXPECT_EQ(o->SnapColor(c, &p), 0x0000FF);
  EXPECT_EQ(c, 0x0000FF);
}

TEST(CvDestEngineOptions, ZxPalettes) {
  auto o = TCvDestEngineOptions::Create();
  // The ZX builders give 16 colours whose levels depend on the palette type. Pulsar uses 205 for
  // dark and 255 for bright red, Orthodox has its own levels, and a type that is not a ZX type
  // falls back to the levels named Linear.
  o->SetPaletteType(TCvPaletteType::ptPulsar);
  o->SetPaletteMode(TCvPaletteMode::pmColor);
  o->SetZxPalette();
  const TCvPalette256* p = o->GetPalette();
  ASSERT_EQ(p->Count(), 16);
  EXPECT_EQ(Rgb(p, 2), StdRGBColor(205, 0, 0));
  EXPECT_EQ(Rgb(p, 10), StdRGBColor(255, 0, 0));
  EXPECT_EQ(Rgb(p, 15), StdRGBColor(255, 255, 255));
  o->SetPaletteType(TCvPaletteType::ptOrthodox);
  o->SetZxPalette();
  EXPECT_EQ(Rgb(p, 7), StdRGBColor(167, 183, 205));
  o->SetPaletteType(TCvPaletteType::ptRGB444);  // not a ZX type: the "Linear" levels
  o->SetZxPalette();
  EXPECT_EQ(Rgb(p, 1), StdRGBColor(0, 0, 188));

  o->SetPaletteMode(TCvPaletteMode::pmGray);
  // Gray mode gives 4 entries, SetZxBrightPalette gives 8, and black-and-white mode gives 2.
  o->SetZxPaletteForMode();
  ASSERT_EQ(p->Count(), 4);
  EXPECT_EQ(Rgb(p, 1), StdRGBColor(188, 188, 188));
  EXPECT_EQ(Rgb(p, 2), StdRGBColor(0, 0, 0));
  EXPECT_EQ(Rgb(p, 3), StdRGBColor(255, 255, 255));
  o->SetZxBrightPalette();
  ASSERT_EQ(p->Count(), 8);
  EXPECT_EQ(Rgb(p, 0), StdRGBColor(0, 0, 0));
  o->SetPaletteMode(TCvPaletteMode::pmBlackWhite);
  o->SetZxPalette();
  EXPECT_EQ(p->Count(), 2);

  // The plain builders wait for the end of a batch.
  o->BeginUpdate();
  o->SetPaletteMode(TCvPaletteMode::pmColor);
  // Inside a batch the builder does nothing, so the 2-entry palette stays until the batch ends.
  o->SetZxPalette();
  EXPECT_EQ(p->Count(), 2);
  o->EndUpdate();
}

TEST(CvDestEngineOptions, ZxFlickerPaletteSkipRules) {
  auto o = TCvDestEngineOptions::Create();
  o->SetPaletteType(TCvPaletteType::ptColoredLinear);
  o->SetPaletteMode(TCvPaletteMode::pmColor);
  // Entry i*16+j holds the flicker mix of first colour i and second colour j, which makes 256
  // entries.
  auto skip = [&](int i, int j) { return o->GetPalette()->PColors(i * 16 + j)->Skip; };

  // With true, a pair whose reverse order is already listed is skipped, as (3,2) is. With false,
  // reversed pairs are kept, but a bright first colour with a dark second one is skipped.
  o->SetZxFlickerPalette(true);
  ASSERT_EQ(o->GetPalette()->Count(), 256);
  EXPECT_TRUE(skip(3, 2)) << "reversed pairs shown once";
  EXPECT_FALSE(skip(0, 15));
  EXPECT_FALSE(skip(5, 5));
  // Standard calculation through the measured levels.
  EXPECT_EQ(o->GetPalette()->GetStdRGB(0 * 16 + 8), StdRGBColor(0, 0, 0));
  EXPECT_EQ(o->GetPalette()->GetStdRGB(1 * 16 + 9), StdRGBColor(0, 0, 232));
  EXPECT_EQ(o->GetPalette()->GetStdRGB(0 * 16 + 1), StdRGBColor(0, 0, 150));
  EXPECT_EQ(o->GetPalette()->GetStdRGB(0 * 16 + 9), StdRGBColor(0, 0, 188));

  o->SetZxFlickerPalette(false);
  EXPECT_FALSE(skip(3, 2));
  EXPECT_FALSE(skip(1, 9)) << "dark first, bright second is allowed";
  EXPECT_TRUE(skip(9, 1)) << "bright first, dark second never";

  o->SetSafeMode(true);
  // Safe mode also skips (0,15) and (1,9), but it keeps (1,2).
  o->SetZxFlickerPalette(false);
  EXPECT_TRUE(skip(0, 15));
  EXPECT_TRUE(skip(1, 9));
  EXPECT_FALSE(skip(1, 2));
  o->SetSafeMode(false);

  o->SetColorUsage(TCvColorUsage::cuDarkOnly);
  // Dark-only skips the bright pair (1,9) but keeps (1,7); bright-only skips (1,9) but keeps
  // (9,9).
  o->SetZxFlickerPalette(false);
  EXPECT_TRUE(skip(1, 9));
  EXPECT_FALSE(skip(1, 7));
  o->SetColorUsage(TCvColorUsage::cuBrightOnly);
  o->SetZxFlickerPalette(false);
  EXPECT_TRUE(skip(1, 9));
  EXPECT_FALSE(skip(9, 9));
  o->SetColorUsage(TCvColorUsage::cuDarkAndBright);

  o->SetPaletteMode(TCvPaletteMode::pmGray);
  // In gray mode (0,15) and (7,8) are allowed, while (0,1) is skipped.
  o->SetZxFlickerPalette(false);
  EXPECT_FALSE(skip(0, 15));
  EXPECT_FALSE(skip(7, 8));
  EXPECT_TRUE(skip(0, 1));
  o->SetPaletteMode(TCvPaletteMode::pmColor);

  // Gray mixes: (0, 7) is excluded by the "neither is 7" clause; (0, 15)'s mix is not.
  o->SetNoGrayMixes(true);
  // With gray mixes excluded, (0,15) is skipped because it averages to a middle gray, while pure
  // white and any pair with colour 7 stay.
  o->SetZxFlickerPalette(false);
  EXPECT_TRUE(skip(0, 15)) << "black with bright white mixes to a middle gray";
  EXPECT_FALSE(skip(0, 7));
  EXPECT_FALSE(skip(15, 15)) << "pure white is not a middle gray";
  o->SetNoGrayMixes(false);

  o->SetMaxFlickering(0);
  // Zero flicker allows only pairs whose two colours have equal luminance: the 16 pairs of a
  // colour with itself, plus black with bright black.
  o->SetZxFlickerPalette(false);
  int allowed = 0;
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) {
      if (!skip(i, j)) ++allowed;
      if (i == j) {
        EXPECT_FALSE(skip(i, j)) << i;
      }
    }
  EXPECT_FALSE(skip(0, 8)) << "black and bright black share their luminance";
  EXPECT_TRUE(skip(1, 9));
  EXPECT_EQ(allowed, 17) << "the 16 pure colours and (0, 8)";

  // Linear calculation averages the two colours in linear light.
  o->SetMaxFlickering(100);
  o->SetLinearCalculation(true);
  // Linear calculation averages the two colours in linear light, so black with bright white equals
  // the plain average of white and black.
  o->SetZxFlickerPalette(false);
  TCvColor w;
  w.InitLinRGB(LinRGBAverage({1, 1, 1}, {0, 0, 0}));
  EXPECT_EQ(o->GetPalette()->GetStdRGB(0 * 16 + 15), w.GetStdRGB());
}

TEST(CvDestEngineOptions, ZxFlickerPaletteNeedsItsSixteenColours) {
  auto o = TCvDestEngineOptions::Create();
  o->SetPaletteMode(TCvPaletteMode::pmBlackWhite);
  // Black-and-white mode has only 2 colours, so the flicker builder throws and the main palette
  // keeps its 2 entries.
  EXPECT_THROW(o->SetZxFlickerPalette(false), Exception);
  EXPECT_EQ(o->GetPalette()->Count(), 2) << "the main palette is left as it was";
}

TEST(CvDestEngineOptions, SpectraPalettes) {
  auto o = TCvDestEngineOptions::Create();
  // The 64x1 type gives 64 colours from black to white, with intermediate levels such as 89 and
  // 185. Gray mode cuts this to 4 levels.
  o->SetPaletteType(TCvPaletteType::ptColored64x1);
  o->SetPaletteMode(TCvPaletteMode::pmColor);
  o->SetSpectraPalette();
  const TCvPalette256* p = o->GetPalette();
  ASSERT_EQ(p->Count(), 64);
  EXPECT_EQ(Rgb(p, 0), StdRGBColor(0, 0, 0));
  EXPECT_EQ(Rgb(p, 63), StdRGBColor(255, 255, 255));
  EXPECT_EQ(Rgb(p, 16), StdRGBColor(0, 89, 0));
  EXPECT_EQ(Rgb(p, 6), StdRGBColor(89, 0, 185));
  o->SetPaletteMode(TCvPaletteMode::pmGray);
  o->SetSpectraPalette();
  ASSERT_EQ(p->Count(), 4);
  EXPECT_EQ(Rgb(p, 2), StdRGBColor(185, 185, 185));

  // The 15x2 type gives 3 gray levels with linear 0.5 in the middle, and 16 colours in colour mode
  // built from channel values 0, 0.5 and 1.
  o->SetPaletteType(TCvPaletteType::ptColored15x2);
  o->SetSpectraPalette();
  ASSERT_EQ(p->Count(), 3);
  EXPECT_DOUBLE_EQ(p->GetLinRGB(1).G, 0.5);
  o->SetPaletteMode(TCvPaletteMode::pmColor);
  o->SetSpectraPalette();
  ASSERT_EQ(p->Count(), 16);
  EXPECT_EQ(p->GetLinRGB(3), LinRGBColor(0.5, 0, 0.5));
  EXPECT_EQ(p->GetLinRGB(12), LinRGBColor(0, 1, 0));
}

TEST(CvDestProgress, SharedBetweenThreads) {
  TCvDestProgress progress;
  // Four threads each step 1000 times while the main thread reads. Every read must stay within
  // 4000, and the final position must reach exactly 4000, so no step is lost.
  progress.SetProgress(4000, 0);
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) progress.Step();
    });
  int32_t max = 0, pos = 0;
  for (int i = 0; i < 100; ++i) {
    progress.GetProgress(max, pos);
    EXPECT_LE(pos, 4000);
  }
  for (auto& w : workers) w.join();
  progress.GetProgress(max, pos);
  EXPECT_EQ(max, 4000);
  EXPECT_EQ(pos, 4000);
}
