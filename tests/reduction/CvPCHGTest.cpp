/*
 * Checks the per-line palette builder and the images that convert with it, using small pictures
 * made only of colours from a 64-colour target palette. A TCvPCHGPalette is built from a source
 * image. Its lines are then replayed through GetChanges to show that each line follows from the
 * one above within the per-line change budget. A recording image then converts the same picture,
 * so the changes it reports and the 4-bit slots it writes to a TCvScreen4 can be checked against
 * those lines pixel by pixel. A fixed-candidate image is checked separately for picking, for each
 * line in order, the candidate palette with the least error.
 */
#include "reduction/CvPCHG.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "reduction/CvPCHGImage.h"

namespace {

// 64 colours: four levels per channel.
const TCvPalette256& Target() {
  static TCvPalette256 p;
  // Filled once, on the first call, with FillCaches run after the 64th entry. Index is r*16+g*4+b,
  // so index 27 is (85,170,255).
  if (p.Count() == 0) {
    for (int32_t r = 0; r < 4; ++r)
      for (int32_t g = 0; g < 4; ++g)
        for (int32_t b = 0; b < 4; ++b) p.AddRGB(uint8_t(r * 85), uint8_t(g * 85), uint8_t(b * 85));
    p.FillCaches();
  }
  return p;
}

// Pictures made of target colours, given as target indexes.
int32_t ManyColors(int32_t x, int32_t y) { return (x * 7 + y * 3 + (x * y) % 5) % 64; }
// Three colours per line that shift from line to line.
int32_t FewColors(int32_t x, int32_t y) { return ((x / 5) % 3 + y * 11) % 64; }
// One colour per line: frozen boundaries link slots that serve no pixel.
int32_t OneColor(int32_t, int32_t y) { return (y * 21) % 64; }
// Smooth bands: a line's colours stay close to the line above.
int32_t Bands(int32_t x, int32_t y) { return ((x / 6) * 4 + (y / 3) * 16 + (x + y) % 2) % 64; }

template <class TImage = TCvPCHGImage>
std::unique_ptr<TImage> MakeImage(int32_t AWidth, int32_t AHeight, int32_t (*AIndex)(int32_t, int32_t)) {
  auto image = std::make_unique<TImage>(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) image->GetPixels(x, y)->InitStdRGB(Target().GetStdRGB(AIndex(x, y)));
  return image;
}

std::vector<TCvStdRGBColor> ColorsOf(const TCvPCHGLine& ALine) {
  std::vector<TCvStdRGBColor> v;
  for (int32_t i = 0; i < ALine.Count(); ++i) v.push_back(ALine.Colors(i)->StdRGB);
  return v;
}

// Keeps what a display would hold: line 0's palette, then each line's
// palette after the reported changes.
class TRecordingImage : public TCvPCHGImage {
public:
  using TCvPCHGImage::TCvPCHGImage;
  std::vector<std::vector<TCvStdRGBColor>> Shown;
  std::vector<int32_t> ChangeCalls;

  void BeginPalette(const TCvPalette*, TCvPalette256* ALinePalette) override {
    Shown.assign(1, {});
    for (int32_t i = 0; i < ALinePalette->Count(); ++i) Shown[0].push_back(ALinePalette->GetStdRGB(i));
  }
  void AddChange(const TCvPalette*, int32_t ASlot, const TCvStdRGBColor& AColor, int32_t ALine) override {
    // The first change for a new line starts its palette as a copy of the line above. A change for
    // a line further ahead, or for an earlier one, fails the assert below.
    if (ALine == int32_t(Shown.size())) {
      Shown.push_back(Shown.back());
      // ChangeCalls[k] counts the changes reported for line k+1.
      ChangeCalls.push_back(0);
    }
    ASSERT_EQ(ALine, int32_t(Shown.size()) - 1);
    ASSERT_GE(ASlot, 0);
    ASSERT_LT(ASlot, int32_t(Shown.back().size()));
    Shown.back()[size_t(ASlot)] = AColor;
    ++ChangeCalls.back();
  }
};

struct TPCHGCase {
  int32_t (*Picture)(int32_t, int32_t);
  int32_t ColorsPerLine, ChangesPerLine, MaxChangedLines;
  uint8_t Mode;
  bool DisplayPalette;
  TCvDitherMethod Dither;
  // Every case uses 32 by 20 except the OneColor case, which is 6 by 4.
  int32_t Width = 32, Height = 20;
};

class PCHGTest : public ::testing::TestWithParam<TPCHGCase> {};

TEST_P(PCHGTest, ChangesStayWithinTheBudgetAndReproduceEveryLine) {
  const TPCHGCase c = GetParam();
  const int32_t w = c.Width, h = c.Height;
  auto source = MakeImage(w, h, c.Picture);
  std::atomic<bool> abort{false};
  TCvPCHGPalette palette(&abort, *source, &Target(), c.ColorsPerLine, c.ChangesPerLine, 4, c.MaxChangedLines, c.Mode);
  ASSERT_EQ(palette.Count(), h);

  // The lines themselves.
  std::vector<TCvStdRGBColor> running = ColorsOf(*palette.Lines(0));
  int32_t differing = 1;
  for (int32_t y = 0; y < h; ++y) {
    const TCvPCHGLine& line = *palette.Lines(y);
    ASSERT_EQ(line.Count(), c.ColorsPerLine) << "line " << y;
    // Except in mode 2, every line keeps black in slot 0.
    if (c.Mode != 2) {
      EXPECT_EQ(line.Colors(0)->StdRGB, (TCvStdRGBColor{0, 0, 0})) << "line " << y;
    }
    for (int32_t i = 0; i < line.Count(); ++i) EXPECT_GE(Target().IndexOfStdRGB(line.Colors(i)->StdRGB), 0);
    if (y == 0) continue;
    // Fills palette.Changes() with the moves from line y-1 to line y, and the count must be
    // exactly ChangesPerLine.
    palette.Lines(y - 1)->GetChanges(&line, palette.Changes());
    ASSERT_EQ(int32_t(palette.Changes().size()), c.ChangesPerLine);
    for (const TCvPCHGChange& change : palette.Changes()) {
      // A filler rewrites slot 0 with the colour it already holds, so it leaves the display
      // unchanged. Real changes never touch slots below FirstSlot.
      if (change.Filler) {
        EXPECT_EQ(change.Slot, 0);
        EXPECT_EQ(change.Color, running[0]);
      } else {
        EXPECT_GE(change.Slot, palette.FirstSlot());
        running[size_t(change.Slot)] = change.Color;
      }
    }
    EXPECT_EQ(running, ColorsOf(line)) << "line " << y;
    // Whole line palettes are compared, so a line whose changes only rewrite slots with equal
    // colours counts as unchanged.
    if (ColorsOf(line) != ColorsOf(*palette.Lines(y - 1))) ++differing;
  }
  if (c.MaxChangedLines > 0) {
    EXPECT_LE(differing, c.MaxChangedLines);
  }

  // The conversion reports the same changes and shows each pixel in a
  // colour of the palette the display holds for its line.
  auto image = MakeImage<TRecordingImage>(w, h, c.Picture);
  auto options = TCvDestEngineOptions::Create();
  options->SetDitherMethod(c.Dither);
  // Sized for two 4-bit slot indexes per byte: 32 by 20 pixels take 320 bytes.
  std::vector<uint8_t> slots(size_t(w * h / 2), 0);
  TCvScreen4 screen(w, h, slots);
  auto result = image->Convert(&abort, *options, &screen, palette, c.DisplayPalette ? &Target() : nullptr);
  ASSERT_EQ(int32_t(image->Shown.size()), h);
  for (int32_t calls : image->ChangeCalls) EXPECT_EQ(calls, c.ChangesPerLine);
  EXPECT_EQ(result->BitsPerPixel(), c.DisplayPalette ? 8 : 24);
  for (int32_t y = 0; y < h; ++y) {
    EXPECT_EQ(image->Shown[size_t(y)], ColorsOf(*palette.Lines(y))) << "line " << y;
    for (int32_t x = 0; x < w; ++x) {
      // The screen's slot for each pixel picks the colour from the palette the display holds on
      // that line; both the result and the image's own pixel must show it.
      const TCvStdRGBColor shown = image->Shown[size_t(y)][size_t(screen.GetPixel(x, y))];
      EXPECT_EQ(result->GetStdRGB(x, y), shown) << x << "," << y;
      EXPECT_EQ(image->GetPixels(x, y)->GetStdRGB(), shown);
    }
  }
  ASSERT_NE(image->UsedColors(), nullptr);
  // The used colours cannot outnumber the 64 target colours every line is drawn from.
  EXPECT_LE(image->UsedColors()->Count(), 64);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PCHGTest,
    ::testing::Values(TPCHGCase{ManyColors, 16, 1, 0, 2, false, TCvDitherMethod::dmFloydSteinberg},
                      TPCHGCase{ManyColors, 16, 2, 0, 0, true, TCvDitherMethod::dmFloydSteinberg},
                      TPCHGCase{ManyColors, 8, 3, 0, 1, false, TCvDitherMethod::dmOrdered4x4},
                      TPCHGCase{ManyColors, 8, 2, 6, 2, true, TCvDitherMethod::dmFloydSteinberg},
                      TPCHGCase{FewColors, 8, 1, 0, 0, false, TCvDitherMethod::dmFloydSteinberg},
                      TPCHGCase{FewColors, 6, 2, 0, 2, true, TCvDitherMethod::dmNone},
                      TPCHGCase{OneColor, 7, 7, 3, 2, true, TCvDitherMethod::dmFloydSteinberg, 6, 4},
                      TPCHGCase{Bands, 16, 1, 1, 2, false, TCvDitherMethod::dmFloydSteinberg},
                      TPCHGCase{Bands, 16, 4, 5, 1, false, TCvDitherMethod::dmSierraLite}));

TEST(PCHGPalette, LineWithinTheSlotsKeepsItsColours) {
  // Every line has three colours; mode 0 adds black in slot 0 and the rest
  // of the slots repeat colours of the line.
  auto source = MakeImage(15, 4, FewColors);
  // With eight slots and seven changes, each line's three colours fit, so every pixel's exact
  // colour must be on its line.
  TCvPCHGPalette palette(nullptr, *source, &Target(), 8, 7, 0, 0, 0);
  for (int32_t y = 0; y < 4; ++y) {
    const auto colors = ColorsOf(*palette.Lines(y));
    for (int32_t x = 0; x < 15; ++x)
      EXPECT_NE(std::find(colors.begin(), colors.end(), source->GetPixels(x, y)->GetStdRGB()), colors.end());
  }
}

TEST(PCHGPalette, CancelFlagStopsTheConstruction) {
  auto source = MakeImage(16, 4, ManyColors);
  std::atomic<bool> abort{true};
  // The flag is already set, so construction throws EAbort instead of returning a palette.
  EXPECT_THROW(TCvPCHGPalette(&abort, *source, &Target(), 16, 1, 0, 0, 2), EAbort);
}

// Candidates: reds, greens, and the reds again (a tie goes to the first).
class TTwoPaletteImage : public TCvPCHGFixedPaletteImage {
public:
  using TCvPCHGFixedPaletteImage::TCvPCHGFixedPaletteImage;
  std::vector<int32_t> Chosen;

  void FillPalettes(TCvPalette256List* AList) override {
    // Each candidate is black, the half shade and the full shade. Candidates 0 and 2 are equal, so
    // a red line picks 0 only if a tie goes to the lower index.
    for (uint32_t base : {0xFF0000u, 0x00FF00u, 0xFF0000u}) {
      TCvPalette256* p = AList->Add();
      p->AddRGB(0, 0, 0);
      p->AddRGBQuad(int32_t(base & 0x808080));
      p->AddRGBQuad(int32_t(base));
    }
  }
  // Asserts that calls come once per line, in line order, and records each choice.
  void SelectLinePalette(int32_t ALine, int32_t AIndex, TCvPalette256*) override {
    EXPECT_EQ(ALine, int32_t(Chosen.size()));
    Chosen.push_back(AIndex);
  }
};

TEST(PCHGFixedPaletteImage, EachLineTakesTheCandidateWithTheLeastError) {
  const int32_t w = 12, h = 6;
  TBitmap32 bitmap(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const auto v = uint8_t(40 + x * 18);
      // Even rows ramp in red with a little green, and odd rows in green with a little blue. v
      // runs from 40 to 238 in steps of 18.
      bitmap.SetPixel(x, y, y % 2 == 0 ? CvColor32(v, uint8_t(v / 8), 0) : CvColor32(0, v, uint8_t(v / 8)));
    }
  auto options = TCvDestEngineOptions::Create();
  auto image = TCvPCHGFixedPaletteImage::Create<TTwoPaletteImage>(bitmap, options.get());
  // Black once, plus the half and full shades of red and green; the repeated red candidate adds no
  // entry.
  ASSERT_EQ(image->UnionPalette()->Count(), 5);

  std::vector<uint8_t> bytes(size_t(w * h / 2), 0);
  TCvScreen4 screen(w, h, bytes);
  TCvDestProgress progress;
  std::atomic<bool> abort{false};
  auto result = image->Convert(&abort, *options, &progress, &screen);
  EXPECT_EQ(image->Chosen, (std::vector<int32_t>{0, 1, 0, 1, 0, 1}));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const TCvPalette256* candidate = image->PaletteList()->Palettes(image->Chosen[size_t(y)]);
      EXPECT_EQ(result->GetStdRGB(x, y), candidate->GetStdRGB(screen.GetPixel(x, y)));
    }
  int32_t max, position;
  progress.GetProgress(max, position);
  // Progress advances one step per line, ending at the height.
  EXPECT_EQ(position, h);
}

}  // namespace
