// The MSX Screen 2 gigascreen writer: the ".si2" file of two frames, the
// candidate list, and the checkerboard and balance rules on uniform pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <vector>

#include "MSXWriterTestSupport.h"
#include "core/CvStream.h"
#include "platforms/msx/CvPlatformMSX.h"
#include "platforms/msx/CvSavePlatformMSXGigascreen.h"

using namespace CvSavePlatformMSX;
using namespace msx_writer_test;

namespace {

using TRun = TWriterRun;

// Runs a new TCvMSXScr2GigaScreenEngine on the picture through RunWriter; ASetUp, when given,
// changes the options, as the tests below do to pick the cell or dither method.
TRun ConvertGigascreen(const TBitmap32& APicture, TCvPaletteMode AMode,
             const std::function<void(TCvDestEngineOptions&)>& ASetUp = {}) {
  TCvMSXScr2GigaScreenEngine engine;
  return RunWriter(engine, APicture, AMode, ASetUp);
}

// A 128 x 192 picture of one colour: 16 cells of 8 pixels across and 24 bands of 8 lines, the area
// one frame of the file covers.
TBitmap32 Filled(const TCvStdRGBColor& AColor) {
  TBitmap32 picture(128, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 128; ++x) picture.ScanLine(y)[x] = CvColor32(AColor.R, AColor.G, AColor.B);
  return picture;
}

// Red rises with x, green with y, and blue falls with both, so neighbouring cells differ a little
// everywhere.
TBitmap32 GigascreenGradient() {
  TBitmap32 picture(128, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 128; ++x)
      picture.ScanLine(y)[x] = CvColor32(uint8_t(x * 2), uint8_t(y * 4 / 3), uint8_t(255 - x - y / 2));
  return picture;
}

// Offsets in the 12290-byte file: a 2-byte header, then, for each frame, a pattern table and a
// colour table of 3072 bytes each (2 + 4 x 3072 = 12290).
constexpr size_t Patterns1 = 2, Colors1 = 3074, Patterns2 = 6146, Colors2 = 9218;

// Each pattern byte holds 8 pixels of one line, with bit 7 the leftmost. A band of 8 lines takes
// 16 cells of 8 bytes, so 128 bytes. For X 10, Y 9 this is byte 1 + 128 + 8 = 137, bit 5. The
// colour byte for that pixel has the same index.
int32_t Bit(const TBytes& AFile, size_t ABase, int32_t X, int32_t Y) {
  return (AFile[ABase + size_t((Y % 8) + (Y / 8) * 128 + (X / 8) * 8)] >> (7 - X % 8)) & 1;
}

}  // namespace

TEST(MSXGigascreen, UniformChipColourNeedsNoRewrite) {
  TCvPalette256 tms;
  CvPlatformMSX::LoadTMS9918Palette(tms);
  for (int32_t k : {1, 6}) {
    const TRun run = ConvertGigascreen(Filled(tms.GetStdRGB(k)), TCvPaletteMode::pmColor);
    const TBytes file = run.File();
    ASSERT_EQ(file.size(), 12290u);
    EXPECT_EQ(file[0], 0x10);
    EXPECT_EQ(file[1], 0x18);
    EXPECT_EQ(run.Streams->GetExtension(0), "si2");
    // Every pixel shows k in both frames.
    for (int32_t y = 0; y < 192; y += 7)
      for (int32_t x = 0; x < 128; x += 3) {
        // A set pattern bit shows the high nibble of this colour byte and a clear bit shows the
        // low nibble. Rows step by 7 and columns by 3, so every line offset in a band and every
        // cell gets sampled without checking each pixel.
        const size_t c = size_t((y % 8) + (y / 8) * 128 + (x / 8) * 8);
        const int32_t shown1 = Bit(file, Patterns1, x, y) ? file[Colors1 + c] >> 4 : file[Colors1 + c] & 15;
        const int32_t shown2 = Bit(file, Patterns2, x, y) ? file[Colors2 + c] >> 4 : file[Colors2 + c] & 15;
        ASSERT_EQ(shown1, k) << x << ", " << y;
        ASSERT_EQ(shown2, k) << x << ", " << y;
        // The preview the writer returns must show the chip colour itself too.
        ASSERT_EQ(run.Result->GetStdRGB(x, y), tms.GetStdRGB(k));
      }
  }
}

TEST(MSXGigascreen, UniformMixBecomesACheckerboard) {
  TCvPalette256 tms;
  CvPlatformMSX::LoadTMS9918Palette(tms);
  TCvMSXScr2GigaScreenEngine engine;
  const auto options = engine.CreateOptions();
  // Colours 4 (dark blue) and 6 (dark red): a mix the full flicker limit keeps.
  const int32_t a = 4, b = 6;
  // Entry a * 16 + b of the option palette is the mix of chip colours a and b. Skip being false
  // means the flicker limit keeps that mix as a candidate.
  const TCvStdRGBColor mix = options->GetPalette()->GetStdRGB(a * 16 + b);
  ASSERT_FALSE(options->GetPalette()->PColors(a * 16 + b)->Skip);
  for (TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
    const TRun run = ConvertGigascreen(Filled(mix), TCvPaletteMode::pmColor,
                             [&](TCvDestEngineOptions& AOptions) { AOptions.SetCellMethod(method); });
    const TBytes file = run.File();
    // Every one of the 3072 colour bytes in both frames holds a as foreground and b as background.
    for (size_t i = 0; i < 3072; ++i) {
      ASSERT_EQ(file[Colors1 + i], (a << 4) | b) << i;
      ASSERT_EQ(file[Colors2 + i], (a << 4) | b) << i;
    }
    for (int32_t y = 0; y < 192; ++y)
      for (int32_t x = 0; x < 128; ++x) {
        const int32_t b1 = Bit(file, Patterns1, x, y), b2 = Bit(file, Patterns2, x, y);
        // Each pixel shows a in one frame and b in the other, so the two patterns are complements.
        ASSERT_NE(b1, b2) << x << ", " << y;
        if (x > 0) {
          // Neighbours along a line differ as well, so together with the complement rule each
          // frame alternates a and b pixel by pixel.
          ASSERT_NE(b1, Bit(file, Patterns1, x - 1, y)) << x << ", " << y;
        }
      }
  }
}

// In grey mode every nibble of both colour tables is 1, 14 or 15, and the gradient must use more
// than one of them.
TEST(MSXGigascreen, GrayUsesOnlyBlackGrayAndWhite) {
  const TRun run = ConvertGigascreen(GigascreenGradient(), TCvPaletteMode::pmGray);
  const TBytes file = run.File();
  std::set<int> colours;
  for (size_t base : {Colors1, Colors2})
    for (size_t i = 0; i < 3072; ++i) {
      colours.insert(file[base + i] >> 4);
      colours.insert(file[base + i] & 15);
    }
  for (int c : colours) EXPECT_TRUE(c == 1 || c == 14 || c == 15) << c;
  EXPECT_GT(colours.size(), 1u);
}

// A flicker limit of 0 must leave fewer candidate pairs, and fewer colours in their union, than
// the default limit. The option change sits between BeginUpdate and EndUpdate.
TEST(MSXGigascreen, FlickerLimitShrinksTheCandidates) {
  TCvMSXScr2GigaScreenEngine engine;
  const auto full = engine.CreateOptions();
  const auto none = engine.CreateOptions();
  none->BeginUpdate();
  none->SetMaxFlickering(0);
  none->EndUpdate();
  const TCvMSXScr2GigascreenPaletteList fullList(full->GetPalette()), noneList(none->GetPalette());
  EXPECT_LT(noneList.Count(), fullList.Count());
  EXPECT_LT(noneList.UnionPalette()->Count(), fullList.UnionPalette()->Count());
  // Candidates are distinct and richest first.
  for (int32_t i = 1; i < fullList.Count(); ++i) {
    // Only adjacent candidates are compared: each has no more colours than the one before it and a
    // different colour set.
    const auto* p = static_cast<const TCvMSXScr2GigascreenPalette*>(fullList.GetPalette(i));
    const auto* q = static_cast<const TCvMSXScr2GigascreenPalette*>(fullList.GetPalette(i - 1));
    EXPECT_LE(p->Palette()->Count(), q->Palette()->Count());
    EXPECT_FALSE(p->SameColors(*q));
  }
}

// A crafted cell: four pixels of the black-white mix (one frame black, the
// other white) and four white ones. Whatever candidate encodes it, the
// frames' sums differ by four black-white steps, and every cell holds the
// same: the brighter frame must alternate like a checkerboard of cells
// (frame 1 where cx + cy is odd; V1 scans serpentine, V2 does not, and the
// rule reads the same in picture coordinates).
TEST(MSXGigascreen, BalanceOnACraftedCell) {
  TCvPalette256 tms;
  CvPlatformMSX::LoadTMS9918Palette(tms);
  TCvMSXScr2GigaScreenEngine engine;
  const auto options = engine.CreateOptions();
  // The black and white mix, entry 1 * 16 + 15, must be a kept candidate, because the left half of
  // every cell is that mix.
  ASSERT_FALSE(options->GetPalette()->PColors(1 * 16 + 15)->Skip);
  const TCvStdRGBColor mix = options->GetPalette()->GetStdRGB(1 * 16 + 15), white = tms.GetStdRGB(15);
  TBitmap32 picture(128, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      // The left four pixels of each 8-pixel cell are the mix and the right four are white.
      const TCvStdRGBColor& c = x % 8 < 4 ? mix : white;
      picture.ScanLine(y)[x] = CvColor32(c.R, c.G, c.B);
    }
  // One black-to-white step in linear grey. Each mix pixel is black in one frame and white in the
  // other, so four of them make the frames' sums differ by 4 * step.
  const double step = tms.GetLinGray(15) - tms.GetLinGray(1);
  for (TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
    const TRun run = ConvertGigascreen(picture, TCvPaletteMode::pmColor, [&](TCvDestEngineOptions& AOptions) {
      AOptions.SetCellMethod(method);
      // With dithering off, no error is carried from one cell into the next, so every cell holds
      // the same crafted content.
      AOptions.SetDitherMethod(TCvDitherMethod::dmNone);
    });
    const TBytes file = run.File();
    // cy runs over pixel lines, not 8-line bands: each colour byte covers 8 pixels of one line, so
    // a cell here is 8 x 1.
    for (int32_t cy = 0; cy < 192; ++cy)
      for (int32_t cx = 0; cx < 16; ++cx) {
        const size_t c = size_t((cy % 8) + (cy / 8) * 128 + cx * 8);
        double s1 = 0, s2 = 0;
        for (int32_t x = cx * 8; x < cx * 8 + 8; ++x) {
          s1 += tms.GetLinGray(Bit(file, Patterns1, x, cy) ? file[Colors1 + c] >> 4 : file[Colors1 + c] & 15);
          s2 += tms.GetLinGray(Bit(file, Patterns2, x, cy) ? file[Colors2 + c] >> 4 : file[Colors2 + c] & 15);
        }
        ASSERT_NEAR(std::abs(s1 - s2), 4 * step, 1e-9) << cx << ", " << cy;
        // Frame 1 is brighter exactly where cx + cy is odd, for example at cells (1, 0) and (0,
        // 1); frame 2 is brighter at (0, 0).
        ASSERT_EQ(s1 > s2, ((cx + cy) & 1) == 1) << cx << ", " << cy;
      }
  }
}

// Frame 1 is the brighter frame exactly in the cells where (cx + cy) is odd
// (method V2 scans without mirroring).
TEST(MSXGigascreen, BalanceAlternatesTheBrighterFrame) {
  // Default cell method on the gradient. No cell is crafted here, so only cells whose two frames
  // give different sums are checked.
  const TRun run = ConvertGigascreen(GigascreenGradient(), TCvPaletteMode::pmColor);
  const TBytes file = run.File();
  TCvPalette256 tms;
  CvPlatformMSX::LoadTMS9918Palette(tms);
  int32_t checked = 0;
  for (int32_t cy = 0; cy < 192; ++cy)
    for (int32_t cx = 0; cx < 16; ++cx) {
      const size_t c = size_t((cy % 8) + (cy / 8) * 128 + cx * 8);
      // Cells with the same colour byte in both frames are left out.
      if (file[Colors1 + c] == file[Colors2 + c]) continue;
      double s1 = 0, s2 = 0;
      for (int32_t x = cx * 8; x < cx * 8 + 8; ++x) {
        s1 += tms.GetLinGray(Bit(file, Patterns1, x, cy) ? file[Colors1 + c] >> 4 : file[Colors1 + c] & 15);
        s2 += tms.GetLinGray(Bit(file, Patterns2, x, cy) ? file[Colors2 + c] >> 4 : file[Colors2 + c] & 15);
      }
      // A tie within 0.00001 has no brighter frame to check.
      if (std::abs(s1 - s2) <= 0.00001) continue;
      EXPECT_EQ(s1 > s2, ((cx + cy) & 1) == 1) << cx << ", " << cy;
      ++checked;
    }
  // Requiring more than 100 checked cells keeps the test from passing with every cell skipped.
  EXPECT_GT(checked, 100);
}
