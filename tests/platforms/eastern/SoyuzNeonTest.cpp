// The Soyuz-Neon writers: previews without files, black and white in the
// 1-bit mode whatever the options say, the 16 corner colours searched or
// quantised, the colours of the quantiser, and sizes below the screen's.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/CvPaletteRGB.h"
#include "platforms/eastern/CvSavePlatformSoyuzNeon.h"
#include "platforms/western/WesternWriterSupport.h"

namespace SoyuzNeonTest {

using namespace western_writer_test;
using namespace CvSavePlatformSoyuzNeon;
using M = TCvPaletteMode;

std::set<uint32_t> Colors(const TCvBitmap& ABitmap) {
  std::set<uint32_t> colors;
  for (int32_t y = 0; y < ABitmap.Height(); ++y)
    for (int32_t x = 0; x < ABitmap.Width(); ++x) {
      const TCvStdRGBColor c = ABitmap.GetStdRGB(x, y);
      colors.insert((uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | c.B);
    }
  return colors;
}

std::set<uint32_t> Colors(const TCvPalette256& APalette) {
  std::set<uint32_t> colors;
  for (int32_t i = 0; i < APalette.Count(); ++i) {
    const TCvStdRGBColor c = APalette.GetStdRGB(i);
    colors.insert((uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | c.B);
  }
  return colors;
}

std::set<uint32_t> Corners() {
  TCvPalette256 corners;
  corners.FillCorners16(TCvPaletteRGB::CreateRGB565Of666(false).get());
  return Colors(corners);
}

TEST(SoyuzNeonWriters, ModesInOrderWithoutFiles) {
  const std::unique_ptr<TCvDestEngine> engines[] = {
      std::make_unique<TCvSoyuzNeon8Engine>(), std::make_unique<TCvSoyuzNeon4Engine>(),
      std::make_unique<TCvSoyuzNeon2Engine>(), std::make_unique<TCvSoyuzNeon1Engine>()};
  const char* names[] = {"832x300x8", "832x300x4", "832x300x2", "832x300x1"};
  const int32_t planes[] = {8, 4, 2, 1};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(engines[i]->GetPlatformName(), "Soyuz Neon");
    EXPECT_EQ(engines[i]->GetModeName(), names[i]);
    // The quick modes: the brute-force search has a test of its own.
    const TRun run = Convert(*engines[i], Gradient(16, 8), [](TCvDestEngineOptions& O) {
      if (O.PaletteMode() == M::pmColorBrightBruteforce) O.SetPaletteMode(M::pmColor);
    });
    EXPECT_EQ(run.Options->PlaneCount(), planes[i]);
    EXPECT_EQ(run.Options->PixelAspect(), TCvPixelAspect::pa25x52);
    EXPECT_EQ(run.Streams, nullptr);
    ASSERT_NE(run.Result, nullptr);
    EXPECT_LE(Colors(*run.Result).size(), size_t(1) << planes[i]);
  }
}

TEST(SoyuzNeonWriters, OneBitIsBlackAndWhiteWhateverTheMode) {
  for (M mode : {M::pmColor, M::pmGray, M::pmColorBright}) {
    SCOPED_TRACE(int(mode));
    TCvSoyuzNeon1Engine writer;
    const TRun run = Convert(writer, Gradient(32, 16), [mode](TCvDestEngineOptions& O) { O.SetPaletteMode(mode); });
    EXPECT_EQ(run.Options->PaletteMode(), M::pmBlackWhite);
    // The first and the last colour of RGB565: red and blue stop at the
    // even level 62 of 64.
    EXPECT_EQ(Colors(*run.Result), (std::set<uint32_t>{0x000000, 0xFBFFFB}));
  }
}

TEST(SoyuzNeonWriters, TwoBitBruteForceTriesEverySetOfCorners) {
  TCvSoyuzNeon2Engine writer;
  const std::unique_ptr<TCvDestEngineOptions> options = writer.CreateOptions();
  EXPECT_EQ(options->PaletteMode(), M::pmColorBrightBruteforce);
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  std::unique_ptr<TCvStreamList> streams;
  const std::unique_ptr<TCvBitmap> result =
      writer.Convert(&cancel, Gradient(8, 4), nullptr, nullptr, options.get(), &progress, streams);
  int32_t max = 0, position = 0;
  progress.GetProgress(max, position);
  // The 16 corners hold black twice: 15 colours taken 4 at a time.
  EXPECT_EQ(Corners().size(), 15u);
  EXPECT_EQ(max, 1365);
  EXPECT_EQ(position, 1365);
  ASSERT_EQ(options->GetPalette()->Count(), 4);
  const std::set<uint32_t> corners = Corners();
  for (uint32_t c : Colors(*options->GetPalette())) EXPECT_TRUE(corners.count(c)) << std::hex << c;
  EXPECT_LE(Colors(*result).size(), 4u);
}

TEST(SoyuzNeonWriters, FourBitBrightModeQuantisesToTheCorners) {
  TCvSoyuzNeon4Engine writer;
  const TRun run = Convert(writer, Gradient(32, 16), [](TCvDestEngineOptions& O) { O.SetPaletteMode(M::pmColorBright); });
  const std::set<uint32_t> used = Colors(*run.Result);
  EXPECT_GT(used.size(), 4u);
  EXPECT_LE(used.size(), 16u);
  const std::set<uint32_t> corners = Corners();
  for (uint32_t c : used) EXPECT_TRUE(corners.count(c)) << std::hex << c;
}

TEST(SoyuzNeonWriters, FewColoursKeepOnlyTheirOwn) {
  // Three colours of the RGB565 space: index (r x 64 + g) x 32 + b.
  const std::unique_ptr<TCvPaletteRGB> space = TCvPaletteRGB::CreateRGB565Of666(false);
  std::set<uint32_t> three;
  TBitmap32 picture(24, 8);
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t r = k == 1 ? 31 : 0, g = k == 2 ? 40 : 0, b = k == 2 ? 20 : 0;
    const TCvStdRGBColor c = space->GetStdRGB((r * 64 + g) * 32 + b);
    three.insert((uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | c.B);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 8 * k; x < 8 * k + 8; ++x) picture.ScanLine(y)[x] = CvColor32(c.R, c.G, c.B);
  }
  TCvSoyuzNeon8Engine writer;
  // Without dithering: the levels of the colour space are not exact sRGB
  // bytes, and diffused rounding errors would reach a neighbouring level.
  const TRun run = Convert(writer, picture, [](TCvDestEngineOptions& O) { O.SetDitherMethod(TCvDitherMethod::dmNone); });
  EXPECT_EQ(run.Options->GetPalette()->Count(), 3);
  EXPECT_EQ(Colors(*run.Result), three);
}

TEST(SoyuzNeonWriters, GrayUsesGraysOfTheColourSpace) {
  TCvSoyuzNeon4Engine writer;
  const TRun run = Convert(writer, Gradient(32, 16), [](TCvDestEngineOptions& O) { O.SetPaletteMode(M::pmGray); });
  const std::set<uint32_t> used = Colors(*run.Result);
  EXPECT_GT(used.size(), 2u);
  for (uint32_t c : used) EXPECT_TRUE((c >> 16) == ((c >> 8) & 0xFF) && (c & 0xFF) == (c >> 16)) << std::hex << c;
}

// No panel offers another plane count; "Custom", which the options can
// hold all the same, is refused as a palette mode the writers do not handle.
TEST(SoyuzNeonWriters, OtherPlaneCountsAreInternalErrorsAndCustomIsRefused) {
  TCvSoyuzNeon8Engine writer;
  const std::vector<std::pair<std::function<void(TCvDestEngineOptions&)>, std::string>> cases = {
      {[](TCvDestEngineOptions& O) { O.SetPlaneCount(3); }, "Internal error"},
      {[](TCvDestEngineOptions& O) { O.SetPaletteMode(M::pmCustom); }, "The parameter is incorrect."}};
  for (const auto& [setUp, message] : cases) {
    try {
      Convert(writer, Gradient(8, 4), setUp);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
}

}  // namespace SoyuzNeonTest
