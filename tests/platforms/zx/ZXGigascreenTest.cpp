// Gigascreen: the two-frame cell palettes and their candidate list, the
// re-encoding and balancing of cells, the ".img", ".mg8" and ".lcm" files,
// and the round trips through the readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <vector>

#include "OpenTestSupport.h"
#include "core/CvStream.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvOpenPlatformZXScreens.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvSavePlatformZXGigascreen.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace zx_gigascreen_test {

using namespace CvPlatformZxSpectrum;
using namespace CvSavePlatformZxSpectrumGigascreen;
using namespace open_test;

namespace {

using TSetUp = std::function<void(TCvDestEngineOptions&)>;

// Builds Gigascreen engine options and runs the optional setup between BeginUpdate and EndUpdate,
// the same order RunWriter uses; a null setup leaves the options as created.
std::unique_ptr<TCvDestEngineOptions> GigaOptions(const TSetUp& ASetUp) {
  auto options = TCvDestEngineOptions::Create<TCvZxSpectrumGigascreenEngineOptions>();
  options->BeginUpdate();
  if (ASetUp) ASetUp(*options);
  options->EndUpdate();
  return options;
}

// Turns a standard RGB colour into a picture colour so that a pair's mixed colour can be painted
// into a test picture.
TColor32 Colour32(const TCvStdRGBColor& C) { return CvColor32(C.R, C.G, C.B); }

// The colour seen when c1 (first screen) alternates with c2.
TCvStdRGBColor Mix(TCvDestEngineOptions& AOptions, int32_t C1, int32_t C2) {
  // With the flicker palette off, entry C1 * 16 + C2 is the pair (C1 on screen 1, C2 on screen 2),
  // so Mix(1, 3) reads entry 19. The flag stays off on AOptions after the call.
  AOptions.SetZxFlickerPalette(false);
  // Since 17 * C = C * 16 + C, index C * 17 is the pair of C with itself, that is, plain colour C.
  // The luminance checks below rely on this.
  return AOptions.GetPalette()->GetStdRGB(C1 * 16 + C2);
}

// Calls AColour once for each pixel, row by row, so a lambda can describe any picture by its
// coordinates.
TBitmap32 Fill(int32_t AWidth, int32_t AHeight, const std::function<TColor32(int32_t, int32_t)>& AColour) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) picture.ScanLine(y)[x] = AColour(x, y);
  return picture;
}

// The two-frame cell image on a small picture, straight onto a screen.
struct TImageRun {
  // Screen 1 fills the first ZxScreenSize bytes and screen 2 the next ZxScreenSize, so the
  // screen-2 helpers add ZxScreenSize to the same offsets.
  std::vector<uint8_t> Buffer = std::vector<uint8_t>(size_t(2 * ZxScreenSize), 0);
  std::unique_ptr<TCvBitmap> Result;

  // Indexes the attribute area by ACellX alone, so Attr1 and Attr2 only read cells of the top
  // character row, which is the only row the 8- and 16-pixel-high test pictures cover.
  int32_t Attr1(int32_t ACellX) const { return Buffer[size_t(ZxAttrOffset + ACellX)]; }
  int32_t Attr2(int32_t ACellX) const { return Buffer[size_t(ZxScreenSize + ZxAttrOffset + ACellX)]; }
  // Pixel X sits in byte X / 8 of its line, most significant bit first. For X = 10 that is byte 1,
  // shifted right by 7 - 2 = 5.
  int32_t Bit1(int32_t X, int32_t Y) const { return (Buffer[size_t(ZxLineOffset(Y) + X / 8)] >> (7 - X % 8)) & 1; }
  int32_t Bit2(int32_t X, int32_t Y) const {
    return (Buffer[size_t(ZxScreenSize + ZxLineOffset(Y) + X / 8)] >> (7 - X % 8)) & 1;
  }
  // Reads the colour index of frame AIndex (0 or 1) of the converted result, so a test can compare
  // it against the pair palette.
  int32_t Frame(int32_t AIndex, int32_t X, int32_t Y) const {
    return Result->Frames()->GetBitmap(AIndex)->GetPixel(X, Y);
  }
};

// Converts APicture as 8 x 8 cells. Screen 1 and screen 2 are written into run.Buffer, and the
// preview with its two frames goes into run.Result.
TImageRun RunImage(const TBitmap32& APicture, TCvDestEngineOptions& AOptions) {
  TImageRun run;
  // Switched off before the image is built, so the image is created with the pair palette that Mix
  // also reads.
  AOptions.SetZxFlickerPalette(false);
  TCvZxSpectrumGigascreenImage image(8, 8, APicture, &AOptions);
  TCvZxSpectrumGigascreenScreen screen(run.Buffer);
  // The cancel flag is never set, so the conversion always runs over the whole picture.
  std::atomic<bool> cancel{false};
  run.Result = image.Convert(&cancel, AOptions, nullptr, &screen);
  return run;
}

// Uses the V1 cell method with no dithering, so each test knows in advance which attributes and
// bits it should get.
void PlainCells(TCvDestEngineOptions& AOptions) {
  AOptions.SetCellMethod(TCvCellMethod::cmV1);
  AOptions.SetDitherMethod(TCvDitherMethod::dmNone);
}

// Keeps the options alive next to the result and streams, so a test can still read settings the
// engine chose, such as the palette type for a reader.
struct TWriterRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;

  // Copies stream AIndex byte for byte. An index past the streams the engine wrote is not checked
  // here.
  TBytes File(int32_t AIndex) const {
    const TCvStream* s = Streams->GetStream(AIndex);
    return TBytes(s->Memory(), s->Memory() + s->Size());
  }
};

// Options come from the engine itself rather than GigaOptions, so the black-and-white engine gets
// its own defaults. Convert fills run.Streams through its last argument.
TWriterRun RunWriter(TCvDestEngine& AEngine, const TBitmap32& APicture, const TSetUp& ASetUp) {
  TWriterRun run;
  run.Options = AEngine.CreateOptions();
  run.Options->BeginUpdate();
  if (ASetUp) ASetUp(*run.Options);
  run.Options->EndUpdate();
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  run.Result = AEngine.Convert(&cancel, APicture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  return run;
}

// Ramps and saturated blocks: every cell a different mix of colours.
TBitmap32 Photo() {
  // About one 24 x 16 block in three gets saturated colours; the rest are ramps. At (0, 0) the
  // block rule applies with r = 0 and g = 0, giving (0, 0, 40).
  return Fill(256, 192, [](int32_t x, int32_t y) {
    const bool block = ((x / 24) + (y / 16)) % 3 == 0;
    // r equals x, and g runs from 0 at y = 0 to 255 at y = 191. b mixes the byte column with y, so
    // neighbouring cells get different blues.
    const auto r = uint8_t(x * 255 / 255), g = uint8_t(y * 255 / 191), b = uint8_t(((x / 8) * 37 + y * 3) & 0xFF);
    return block ? CvColor32(uint8_t(r & 0x80 ? 255 : 0), 0, uint8_t(g & 0x80 ? 255 : 40)) : CvColor32(r, g, b);
  });
}

const TCvZxSpectrumGigascreenPalette& Candidate(const TCvCellPaletteList& AList, int32_t AIndex) {
  // A reference dynamic_cast throws std::bad_cast when the entry is not a Gigascreen palette,
  // which fails the test instead of reading a wrong type.
  return dynamic_cast<const TCvZxSpectrumGigascreenPalette&>(*AList.GetPalette(AIndex));
}

}  // namespace

// ---------------------------------------------------------------------------
// Cell palettes and the candidate list

TEST(ZXGigascreenPalette, MixesInCodeOrderWithoutRepeats) {
  auto options = GigaOptions(nullptr);
  options->SetZxFlickerPalette(false);
  const TCvPalette256* pairs = options->GetPalette();
  // Both palettes share one pair palette, so SameColors and ContainsColors compare colours drawn
  // from the same table.
  TCvZxSpectrumGigascreenPalette a(pairs), b(pairs);
  a.SetAttrs(1, 2, 1, 2);
  // (1|1), (1|2), (2|1) = (1|2) in the linear average, (2|2).
  ASSERT_EQ(a.Palette()->Count(), 3);
  // Each code numbers one of the four screen combinations, 0 to 3. Code 2 gives the same colour as
  // code 1, so it is dropped and the entries carry codes 0, 1 and 3.
  EXPECT_EQ(a.Code(0), 0);
  EXPECT_EQ(a.Code(1), 1);
  EXPECT_EQ(a.Code(2), 3);
  // The same colours in another entry order count as equal.
  b.SetAttrs(2, 1, 2, 1);
  EXPECT_TRUE(a.SameColors(b));
  b.SetAttrs(1, 1, 2, 2);  // (1|2) only
  EXPECT_FALSE(a.SameColors(b));
  EXPECT_TRUE(a.ContainsColors(b));
  EXPECT_FALSE(b.ContainsColors(a));
}

TEST(ZXGigascreenPalette, CandidateList) {
  struct TCase {
    const char* Name;
    TSetUp SetUp;
    bool SameAttributes;
    std::function<void(const TCvZxSpectrumGigascreenPalette&)> Check;
  };
  // Indices 0 to 7 count as dark and 8 to 15 as bright, the convention the bright-only check
  // inverts.
  const auto dark = [](int32_t c) { return c <= 7; };
  const TCase cases[] = {
      {"dark only", [](TCvDestEngineOptions& o) { o.SetColorUsage(TCvColorUsage::cuDarkOnly); }, false,
       [&](const TCvZxSpectrumGigascreenPalette& p) {
         EXPECT_TRUE(dark(p.Paper1()) && dark(p.Ink1()) && dark(p.Paper2()) && dark(p.Ink2()));
       }},
      {"bright only", [](TCvDestEngineOptions& o) { o.SetColorUsage(TCvColorUsage::cuBrightOnly); }, false,
       [&](const TCvZxSpectrumGigascreenPalette& p) {
         EXPECT_TRUE(!dark(p.Paper1()) && !dark(p.Ink1()) && !dark(p.Paper2()) && !dark(p.Ink2()));
       }},
      {"safe mode", [](TCvDestEngineOptions& o) { o.SetSafeMode(true); }, true,
       [](const TCvZxSpectrumGigascreenPalette& p) {
         // Safe mode never offers code 2, and both screens carry the same paper and ink. Code 2
         // appears at most once per candidate only because the two screens are the same.
         for (int32_t i = 0; i < p.Palette()->Count(); ++i) EXPECT_NE(p.Code(i), 2);
         EXPECT_EQ(p.Paper1(), p.Paper2());
         EXPECT_EQ(p.Ink1(), p.Ink2());
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto options = GigaOptions(c.SetUp);
    options->SetZxFlickerPalette(false);
    // The safe-mode case is the only one built with SameAttributes true, and its check also
    // requires equal attributes on both screens.
    const TCvZxSpectrumGigascreenPaletteList list(options->ColorUsage(), options->GetPalette(), c.SameAttributes);
    ASSERT_GT(list.Count(), 0);
    for (int32_t i = 0; i < list.Count(); ++i) {
      const auto& p = Candidate(list, i);
      c.Check(p);
      // Most colours first; nothing contained in a richer candidate; no repeats.
      if (i > 0) {
        // The candidate count never rises along the list, so candidates with the most colours come
        // first.
        EXPECT_LE(p.Palette()->Count(), Candidate(list, i - 1).Palette()->Count());
      }
      for (int32_t j = 0; j < i; ++j) {
        const auto& q = Candidate(list, j);
        EXPECT_FALSE(q.SameColors(p));
        if (q.Palette()->Count() > p.Palette()->Count()) {
          // Only a candidate with strictly more colours is checked, because one with the same
          // count that held all of p's colours would already fail the SameColors test.
          EXPECT_FALSE(q.ContainsColors(p)) << j << " holds " << i;
        }
      }
    }
  }
}

TEST(ZXGigascreenPalette, ZeroFlickeringLeavesEqualLuminanceMixes) {
  // MaxFlickering is set inside the update, before the list reads the options, so the limit shapes
  // the candidates.
  auto options = GigaOptions([](TCvDestEngineOptions& o) { o.SetMaxFlickering(0); });
  options->SetZxFlickerPalette(false);
  const TCvPalette256* pairs = options->GetPalette();
  const TCvZxSpectrumGigascreenPaletteList list(options->ColorUsage(), pairs, false);
  const TCvPalette256& u = *list.UnionPalette();
  // Every colour left is a plain colour or a mix of two of equal luminance.
  for (int32_t i = 0; i < u.Count(); ++i) {
    bool found = false;
    // Searches all 256 pairs for one that shows colour i. Reversed pairs flagged Skip are left
    // out, and the gray of plain colours c1 and c2 must be equal.
    for (int32_t c1 = 0; c1 < 16 && !found; ++c1)
      for (int32_t c2 = 0; c2 < 16 && !found; ++c2)
        found = !pairs->PColors(c1 * 16 + c2)->Skip && pairs->GetStdRGB(c1 * 16 + c2) == u.GetStdRGB(i) &&
                std::abs(pairs->GetLinGray(c1 * 17) - pairs->GetLinGray(c2 * 17)) == 0.0;
    EXPECT_TRUE(found) << i;
  }
  // A one-colour candidate survives only when no richer one holds its colour.
  const TCvZxSpectrumGigascreenPaletteList& full = list;
  // Only one-colour candidates are checked, against every candidate with more than one colour
  // anywhere in the list.
  for (int32_t i = 0; i < full.Count(); ++i) {
    const auto& p = Candidate(full, i);
    if (p.Palette()->Count() != 1) continue;
    for (int32_t j = 0; j < full.Count(); ++j)
      if (Candidate(full, j).Palette()->Count() > 1) {
        EXPECT_FALSE(Candidate(full, j).ContainsColors(p));
      }
  }
}

// ---------------------------------------------------------------------------
// Writing cells: re-encoding and balance

TEST(ZXGigascreenImage, BlackWhiteMixBecomesOneAttributeAndOppositeChessboards) {
  auto options = GigaOptions(PlainCells);
  // A mix of black and white that needs no bright bit, so both screens can share attribute 0x07:
  // ink 7 on paper 0.
  const TColor32 grey = Colour32(Mix(*options, 0, 7));
  const TImageRun run = RunImage(Fill(8, 8, [&](int32_t, int32_t) { return grey; }), *options);
  EXPECT_EQ(run.Attr1(0), 0x07);
  EXPECT_EQ(run.Attr2(0), 0x07);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      // even is 1 where screen 1 shows ink. Screen 2 shows the opposite, so every pixel alternates
      // black and white between frames.
      const int32_t even = (x + y) % 2 == 0 ? 1 : 0;
      EXPECT_EQ(run.Bit1(x, y), even) << x << "," << y;
      EXPECT_EQ(run.Bit2(x, y), 1 - even) << x << "," << y;
    }
}

TEST(ZXGigascreenImage, CollapseRules) {
  struct TCase {
    const char* Name;
    TSetUp SetUp;
    // The picture from the pair palette's colours (c1, c2) of each pixel.
    std::function<std::pair<int32_t, int32_t>(int32_t, int32_t)> Pixel;
    // 0x07 is ink 7 on paper 0, 0x47 adds the bright bit, and 0x0B is ink 3 on paper 1.
    int32_t Attr;  // both screens
    std::function<void(const TImageRun&, int32_t, int32_t)> CheckPixel;
  };
  // Opposite bits on the two screens, with screen 1's ink on the squares where x + y is even, as
  // in the black-and-white test.
  const auto chess = [](const TImageRun& r, int32_t x, int32_t y) {
    EXPECT_NE(r.Bit1(x, y), r.Bit2(x, y));
    EXPECT_EQ(r.Bit1(x, y), (x + y) % 2 == 0 ? 1 : 0);
  };
  // Returns a check that both screens hold AValue at the pixel: 0 for paper, 1 for ink.
  const auto both = [](int32_t AValue) {
    return [AValue](const TImageRun& r, int32_t x, int32_t y) {
      EXPECT_EQ(r.Bit1(x, y), AValue);
      EXPECT_EQ(r.Bit2(x, y), AValue);
    };
  };
  // Every case expects one attribute on both screens. Each case builds a cell whose colours one
  // ink and paper pair can show in some arrangement of bits.
  const TCase cases[] = {
      // Rule 2a: with "Linear" colours black with bright white shows plain white.
      {"black with bright white, Linear", nullptr, [](int32_t, int32_t) { return std::pair{0, 15}; }, 0x07, both(1)},
      // Rule 2c: with "Pulsar (205)" it is its own shade, bright black with bright white.
      {"black with bright white, Pulsar",
       [](TCvDestEngineOptions& o) {
         o.SetPaletteType(TCvPaletteType::ptPulsar);
         o.SetLinearCalculation(false);
       },
       [](int32_t, int32_t) { return std::pair{0, 15}; }, 0x47, chess},
      // Rule 3: one colour per screen, both dark. (Blue with magenta: no
      // other pair averages to the same colour.)
      {"blue with magenta", nullptr, [](int32_t, int32_t) { return std::pair{1, 3}; }, 0x0B, chess},
      // Rule 4: blue in one screen, blue and magenta in the other.
      {"blue and blue with magenta", nullptr,
       [](int32_t x, int32_t) { return x < 4 ? std::pair{1, 1} : std::pair{1, 3}; }, 0x0B,
       [&](const TImageRun& r, int32_t x, int32_t y) {
         if (x < 4)
           both(0)(r, x, y);
         else
           chess(r, x, y);
       }},
      // Rule 5: blue, magenta and their mix. In safe mode, as without it
      // bright blue with black is blue too, and a four-colour candidate of
      // other attributes would win.
      {"blue, magenta and blue with magenta", [](TCvDestEngineOptions& o) { o.SetSafeMode(true); },
       [](int32_t x, int32_t) { return x < 3 ? std::pair{1, 1} : x < 6 ? std::pair{3, 3} : std::pair{1, 3}; }, 0x0B,
       [&](const TImageRun& r, int32_t x, int32_t y) {
         if (x < 3)
           both(0)(r, x, y);
         else if (x < 6)
           both(1)(r, x, y);
         else
           chess(r, x, y);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // PlainCells runs first, so a case's own setup, such as safe mode, is added on top of V1 with
    // no dithering.
    auto options = GigaOptions([&](TCvDestEngineOptions& o) {
      PlainCells(o);
      if (c.SetUp) c.SetUp(o);
    });
    // Every colour is worked out before RunImage. Mix switches the flicker palette off on the same
    // options the image will use.
    std::vector<std::vector<TColor32>> colours(8, std::vector<TColor32>(8));
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        const auto [c1, c2] = c.Pixel(x, y);
        colours[size_t(y)][size_t(x)] = Colour32(Mix(*options, c1, c2));
      }
    const TImageRun run = RunImage(Fill(8, 8, [&](int32_t x, int32_t y) { return colours[size_t(y)][size_t(x)]; }),
                                   *options);
    EXPECT_EQ(run.Attr1(0), c.Attr);
    EXPECT_EQ(run.Attr2(0), c.Attr);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        c.CheckPixel(run, x, y);
        // The preview shows the picture's colour, and the frames mix to it.
        EXPECT_EQ(run.Result->GetStdRGB(x, y), Mix(*options, c.Pixel(x, y).first, c.Pixel(x, y).second));
        EXPECT_EQ(Mix(*options, run.Frame(0, x, y), run.Frame(1, x, y)), run.Result->GetStdRGB(x, y));
      }
  }
}

TEST(ZXGigascreenImage, SolidCellKeepsItsAttributesAndIsNotExchanged) {
  auto options = GigaOptions(PlainCells);
  const TColor32 blue = Colour32(Mix(*options, 1, 1));
  // A one-colour cell. Both frames must show colour 1 at every pixel, so the cell is written with
  // the same colour on both screens and not swapped between them.
  const TImageRun run = RunImage(Fill(8, 8, [&](int32_t, int32_t) { return blue; }), *options);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(run.Frame(0, x, y), 1);
      EXPECT_EQ(run.Frame(1, x, y), 1);
    }
}

TEST(ZXGigascreenImage, BalanceMakesACheckerboardOfBrighterScreens) {
  auto options = GigaOptions(PlainCells);
  // Four mixes no single attribute pair can show: both cells keep two attributes.
  const TColor32 colours[4] = {Colour32(Mix(*options, 0, 2)), Colour32(Mix(*options, 0, 4)),
                               Colour32(Mix(*options, 1, 2)), Colour32(Mix(*options, 1, 4))};
  // Two cells with the same four 2-pixel stripes. Since no single attribute pair covers them, each
  // cell must use different attributes on the two screens.
  const TImageRun run = RunImage(Fill(16, 8, [&](int32_t x, int32_t) { return colours[(x % 8) / 2]; }), *options);
  // The earlier Mix calls already left the flag off; it is set again here before the pair palette
  // is read.
  options->SetZxFlickerPalette(false);
  const TCvPalette256* pairs = options->GetPalette();
  for (int32_t cell = 0; cell < 2; ++cell) {
    SCOPED_TRACE(cell);
    EXPECT_NE(run.Attr1(cell), run.Attr2(cell));
    double s1 = 0, s2 = 0;
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = cell * 8; x < cell * 8 + 8; ++x) {
        // Sums the linear gray of each frame's plain colours (index * 17) over the cell to compare
        // how bright the two screens are.
        s1 += pairs->GetLinGray(run.Frame(0, x, y) * 17);
        s2 += pairs->GetLinGray(run.Frame(1, x, y) * 17);
        EXPECT_EQ(run.Result->GetStdRGB(x, y), pairs->GetStdRGB(run.Frame(0, x, y) * 16 + run.Frame(1, x, y)));
      }
    // The brighter screen swaps from cell to cell: screen 2 in cell 0, screen 1 in cell 1.
    if (cell == 0)
      EXPECT_LT(s1, s2);
    else
      EXPECT_GT(s1, s2);
  }
}

TEST(ZXGigascreenImage, SameStreamsWithOneAndEightThreads) {
  // A quarter of the screen keeps V1's trials affordable under the sanitizers.
  const TBitmap32 full = Photo();
  // Takes every second pixel in both directions, giving 128 x 96 from the 256 x 192 photo.
  const TBitmap32 picture = Fill(128, 96, [&](int32_t x, int32_t y) { return full.ScanLine(y * 2)[x * 2]; });
  const std::pair<TCvCellMethod, TCvDitherMethod> settings[] = {
      {TCvCellMethod::cmV1, TCvDitherMethod::dmFloydSteinberg},
      {TCvCellMethod::cmV2, TCvDitherMethod::dmFloydSteinberg},
      {TCvCellMethod::cmV2, TCvDitherMethod::dmOrdered4x4},
      {TCvCellMethod::cmV1, TCvDitherMethod::dmOrdered4x4},
  };
  // Saved so that every setting can restore the process-wide processor count after its two runs.
  const int32_t saved = ProcessorCount();
  for (const auto& [cells, dither] : settings) {
    // Labels the setting in failure messages by combining the two enum values into one number.
    SCOPED_TRACE(int(cells) * 100 + int(dither));
    std::vector<TBytes> files[2];
    std::vector<TCvStdRGBColor> previews[2];
    for (int32_t k = 0; k < 2; ++k) {
      SetProcessorCountForTesting(k == 0 ? 1 : 8);
      // The one-thread run keeps the default search grain while the eight-thread run uses grain 0,
      // so the two runs split the cell search differently.
      SetCellSearchGrainForTesting(k == 0 ? CvCellSearchGrainDefault : 0);
      TCvZxSpectrumGigascreenEngine engine;
      const TWriterRun run = RunWriter(engine, picture, [&](TCvDestEngineOptions& o) {
        o.SetCellMethod(cells);
        o.SetDitherMethod(dither);
      });
      files[k] = {run.File(0), run.File(1)};
      for (int32_t y = 0; y < picture.Height(); ++y)
        for (int32_t x = 0; x < picture.Width(); ++x) previews[k].push_back(run.Result->GetStdRGB(x, y));
    }
    // Restored before the expectations, so a mismatch does not leave eight threads and grain 0 set
    // for later tests.
    SetProcessorCountForTesting(saved);
    SetCellSearchGrainForTesting(CvCellSearchGrainDefault);
    // Both streams and every preview pixel must match exactly, so splitting the work must not
    // change any cell choice or dither error.
    EXPECT_TRUE(files[0] == files[1]);
    EXPECT_TRUE(previews[0] == previews[1]);
  }
}

// ---------------------------------------------------------------------------
// Writers: bytes

TEST(ZXGigascreenWriter, ModesAndStreams) {
  TCvZxSpectrumGigascreenEngine giga;
  TCvZxSpectrumBWGigascreenEngine bw;
  EXPECT_EQ(giga.GetPlatformName(), "ZX Spectrum");
  EXPECT_EQ(giga.GetModeName(), "256x192x4@2 Gigascreen");
  EXPECT_EQ(bw.GetModeName(), "256x192x1@2 B/W Gigascreen");
  auto options = giga.CreateOptions();
  EXPECT_EQ(options->PaletteType(), TCvPaletteType::ptColoredLinear);
  EXPECT_TRUE(options->LinearCalculation());
  EXPECT_EQ(options->MaxFlickering(), 100);
  EXPECT_EQ(options->CellMethod(), TCvCellMethod::cmV2);
  // The panel's palette: the pairs, reversed ones flagged.
  ASSERT_EQ(options->GetPalette()->Count(), 256);
  // Entry 33 is pair (2, 1), the reverse of pair (1, 2) at entry 18. Only the reversed one is
  // flagged Skip.
  EXPECT_TRUE(options->GetPalette()->PColors(2 * 16 + 1)->Skip);
  EXPECT_FALSE(options->GetPalette()->PColors(1 * 16 + 2)->Skip);
  EXPECT_EQ(bw.CreateOptions()->ErrorDiffusion(), 90);
}

TEST(ZXGigascreenWriter, ImgAndMg8HoldTheSameScreens) {
  TCvZxSpectrumGigascreenEngine engine;
  // A blue fill must give border byte 1, and a black fill byte 0.
  for (const auto& [fill, border] : {std::pair{0x0000FF, 1}, std::pair{0x000000, 0}}) {
    SCOPED_TRACE(border);
    const TWriterRun run = RunWriter(engine, Photo(), [&](TCvDestEngineOptions& o) { o.SetFillColor(fill); });
    ASSERT_EQ(run.Streams->Count(), 2);
    EXPECT_EQ(run.Streams->GetExtension(0), "img");
    EXPECT_EQ(run.Streams->GetExtension(1), "mg8");
    const TBytes img = run.File(0), mg = run.File(1);
    // The .img holds two screens of 6912 bytes each. The .mg8 is 256 bytes longer because of its
    // header.
    ASSERT_EQ(img.size(), 13824u);
    ASSERT_EQ(mg.size(), 14080u);
    EXPECT_TRUE(IsMultiArtistHeader(mg, 8));
    EXPECT_EQ(mg[5], border);
    EXPECT_EQ(mg[6], border);
    // The .mg8 stores both bitmaps first, at 256 and 6400, then both attribute areas, at 12544 and
    // 13312. The .img keeps each screen's bitmap and attributes together.
    EXPECT_TRUE(std::equal(img.begin(), img.begin() + 6144, mg.begin() + 256));
    EXPECT_TRUE(std::equal(img.begin() + 6912, img.begin() + 6912 + 6144, mg.begin() + 6400));
    EXPECT_TRUE(std::equal(img.begin() + 6144, img.begin() + 6912, mg.begin() + 12544));
    EXPECT_TRUE(std::equal(img.begin() + 13056, img.end(), mg.begin() + 13312));
    // The options show the panel's palette again.
    EXPECT_TRUE(run.Options->GetPalette()->PColors(2 * 16 + 1)->Skip);
  }
}

TEST(ZXGigascreenWriter, TwoLevelGrayAttributes) {
  TCvZxSpectrumGigascreenEngine engine;
  for (const auto& [usage, attr] :
       {std::pair{TCvColorUsage::cuDarkOnly, 0x07}, std::pair{TCvColorUsage::cuBrightOnly, 0x47}}) {
    SCOPED_TRACE(attr);
    const TWriterRun run = RunWriter(engine, Photo(), [&](TCvDestEngineOptions& o) {
      o.SetPaletteMode(TCvPaletteMode::pmGray);
      o.SetColorUsage(usage);
    });
    const TBytes img = run.File(0);
    // In gray mode every attribute byte of both screens equals the expected value: 0x07 for
    // dark-only and 0x47 for bright-only.
    EXPECT_TRUE(std::all_of(img.begin() + 6144, img.begin() + 6912, [&](uint8_t b) { return b == attr; }));
    EXPECT_TRUE(std::all_of(img.begin() + 13056, img.end(), [&](uint8_t b) { return b == attr; }));
  }
}

TEST(ZXGigascreenWriter, BlackAndWhiteLcm) {
  TCvZxSpectrumBWGigascreenEngine engine;
  // White must give all-zero bytes and black all 0xFF bytes, so this format sets a bit where the
  // pixel is black.
  for (const auto& [colour, byte] : {std::pair{CvColor32(255, 255, 255), 0x00}, std::pair{CvColor32(0, 0, 0), 0xFF}}) {
    SCOPED_TRACE(byte);
    const TWriterRun run = RunWriter(engine, Fill(256, 192, [&](int32_t, int32_t) { return colour; }), nullptr);
    ASSERT_EQ(run.Streams->Count(), 1);
    EXPECT_EQ(run.Streams->GetExtension(0), "lcm");
    const TBytes lcm = run.File(0);
    // 12288 bytes is two 6144-byte bitmaps with no attribute area.
    ASSERT_EQ(lcm.size(), 12288u);
    EXPECT_TRUE(std::all_of(lcm.begin(), lcm.end(), [&](uint8_t b) { return b == byte; }));
  }
}

// ---------------------------------------------------------------------------
// Round trips and the MultiArtist reader

namespace {

std::unique_ptr<TCvBitmap> Open(const TBytes& AFile, const std::string& AName, std::type_index AReader,
                                bool ALinear, TCvPaletteType AType) {
  // Registers the readers before each lookup. The reader is chosen from the bytes and the file
  // name, and the first match must be of type AReader.
  RegisterReaders();
  TExactSource source(AFile, AName);
  auto list = source->FindEngines(SourceEngineRegistry());
  EXPECT_GE(list->GetCount(), 1);
  if (list->GetCount() < 1) return nullptr;
  TCvSourceEngine* reader = list->GetEngine(0);
  EXPECT_EQ(std::type_index(typeid(*reader)), AReader);
  // Palette type and calculation are set only when the reader offers them. Calculation 1 is used
  // for linear and 0 for standard.
  if (!reader->PaletteTypes().empty()) reader->SetPaletteType(AType);
  if (reader->Calculations() != 0) reader->SetCalculation(ALinear ? 1 : 0);
  return reader->Load();
}

void ExpectFramesEqual(const TCvBitmap& AExpected, const TCvBitmap& AActual) {
  ASSERT_NE(AExpected.Frames(), nullptr);
  ASSERT_NE(AActual.Frames(), nullptr);
  // Compares frame 0 and frame 1 only, the two screens of a Gigascreen picture.
  for (int32_t f = 0; f < 2; ++f) ExpectSameColors(*AExpected.Frames()->GetBitmap(f), *AActual.Frames()->GetBitmap(f));
}

}  // namespace

TEST(ZXGigascreenRoundTrip, ImgAndMg8) {
  TCvZxSpectrumGigascreenEngine engine;
  const std::pair<const char*, TSetUp> settings[] = {
      {"colour, Linear", nullptr},
      {"colour, Standard, Pulsar, V1",
       [](TCvDestEngineOptions& o) {
         o.SetLinearCalculation(false);
         o.SetPaletteType(TCvPaletteType::ptPulsar);
         o.SetCellMethod(TCvCellMethod::cmV1);
       }},
      {"gray", [](TCvDestEngineOptions& o) { o.SetPaletteMode(TCvPaletteMode::pmGray); }},
  };
  for (const auto& [name, setUp] : settings) {
    SCOPED_TRACE(name);
    const TWriterRun run = RunWriter(engine, Photo(), setUp);
    // Read after conversion from the options the engine used, so the reader decodes with the same
    // palette type and calculation as the writer.
    const bool linear = run.Options->LinearCalculation();
    const TCvPaletteType type = run.Options->PaletteType();
    for (const auto& [index, fileName, reader] :
         {std::tuple{0, "pic.img", std::type_index(typeid(CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumGigaEngine))},
          std::tuple{1, "pic.mg8", std::type_index(typeid(CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumGigaMGEngine))}}) {
      SCOPED_TRACE(fileName);
      auto loaded = Open(run.File(index), fileName, reader, linear, type);
      ASSERT_NE(loaded, nullptr);
      // Both the mixed preview and each frame must survive the file unchanged, for both .img and
      // .mg8.
      ExpectSameColors(*run.Result, *loaded);
      ExpectFramesEqual(*run.Result, *loaded);
    }
  }
}

TEST(ZXGigascreenRoundTrip, LcmStoresTheSecondFrameFirst) {
  TCvZxSpectrumBWGigascreenEngine engine;
  const TWriterRun run = RunWriter(engine, Photo(), nullptr);
  auto loaded = Open(run.File(0), "pic.lcm", typeid(CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumBWGigaEngine), true,
                     TCvPaletteType::ptColoredLinear);
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->Frames(), nullptr);
  // The loader's frame 0 matches the writer's frame 1 and the other way round, so the .lcm keeps
  // the screens in swapped order.
  ExpectSameColors(*run.Result->Frames()->GetBitmap(1), *loaded->Frames()->GetBitmap(0));
  ExpectSameColors(*run.Result->Frames()->GetBitmap(0), *loaded->Frames()->GetBitmap(1));
}

namespace {

// A MultiArtist file of cell height AH: frame 1 all INK, frame 2 all PAPER;
// attribute row r of frame 1 has INK r % 8, of frame 2 PAPER (r + 1) % 8.
TBytes HandMadeMg(int32_t AH) {
  // AH = 8 gives 24 attribute rows and a file of 12544 + 2 * 24 * 32 = 14080 bytes, the .mg8 size
  // above. AH = 4 gives 48 rows and 15616 bytes.
  const size_t rows = size_t(192 / AH);
  TBytes file(12544 + 2 * rows * 32, 0);
  WriteMultiArtistHeader(std::span<uint8_t>(file.data(), 256), uint8_t(AH), 0);
  // Only screen 1's bitmap is set to all ink; screen 2's stays zero, so it shows only paper.
  std::fill(file.begin() + 256, file.begin() + 256 + 6144, uint8_t(0xFF));
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < 32; ++c) {
      // Row r of screen 1 gets ink r % 8 on paper 0. Screen 2's attributes start right after
      // screen 1's, and its paper sits in bits 3 to 5.
      file[12544 + r * 32 + c] = uint8_t(r % 8);
      file[12544 + rows * 32 + r * 32 + c] = uint8_t(((r + 1) % 8) << 3);
    }
  return file;
}

}  // namespace

TEST(ZXGigascreenMGReader, CellHeightsEightFourAndTwo) {
  for (const int32_t h : {8, 4, 2}) {
    SCOPED_TRACE(h);
    const TBytes file = HandMadeMg(h);
    const std::string name = "pic.mg" + std::to_string(h);
    auto loaded = Open(file, name, typeid(CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumGigaMGEngine), true,
                       TCvPaletteType::ptColoredLinear);
    ASSERT_NE(loaded, nullptr);
    for (int32_t y = 0; y < 192; y += 1)
      for (const int32_t x : {0, 100, 255}) {
        // With h = 4, pixel row 9 is in attribute row 2, so frame 0 must show colour 2 and frame 1
        // colour 3.
        EXPECT_EQ(loaded->Frames()->GetBitmap(0)->GetPixel(x, y), (y / h) % 8);
        EXPECT_EQ(loaded->Frames()->GetBitmap(1)->GetPixel(x, y), (y / h + 1) % 8);
      }
    TExactSource source(file, name);
    // Detect must match on content, exact size and extension for each cell height.
    const TCvDetectResult d = CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumGigaMGEngine::Detect(*source);
    EXPECT_TRUE(d.Contains(TCvDetectFlag::Content));
    EXPECT_TRUE(d.Contains(TCvDetectFlag::ExactSize));
    EXPECT_TRUE(d.Contains(TCvDetectFlag::Extension));
    auto reader = MakeReader<CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumGigaMGEngine>(*source);
    EXPECT_EQ(reader->FormatName(), "MultiArtist");
    EXPECT_EQ(reader->Suffix(), " MG" + std::to_string(h) + " image");
  }
  // A file of the 8 x 4 size whose header says 8 is not one.
  TBytes wrong = HandMadeMg(4);
  // Byte 4 is the byte WriteMultiArtistHeader fills from AH. Setting it to 8 makes the header
  // disagree with a file sized for cell height 4.
  wrong[4] = 8;
  TExactSource source(wrong, "pic.mg4");
  EXPECT_TRUE(CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumGigaMGEngine::Detect(*source).Empty());
}

TEST(ZXGigascreenMGReader, SurvivesDamage) {
  RegisterReaders();
  TCvSourceEngineClassList classes;
  // Only the MultiArtist reader is registered in the list, under "mg", so damaged files are tried
  // against that reader alone.
  classes.push_back(SourceEngineClass<CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumGigaMGEngine>("mg"));
  // Damaged copies of an 8-high and a 2-high file are each fed to that reader.
  for (const int32_t h : {8, 2}) ExpectReadersSurviveDamage(HandMadeMg(h), "pic.mg" + std::to_string(h), classes);
}

}  // namespace zx_gigascreen_test
