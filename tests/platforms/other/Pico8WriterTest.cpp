// The Pico-8 writer: the fixed size, the palette modes and no native file.
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/other/CvSavePlatformPico8.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace pico8_writer_test {

using namespace CvSavePlatformPico8;

namespace {

struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvStreamList> Streams;
  std::unique_ptr<TCvBitmap> Result;
};

// Width and height are requested, then read back from the options, so the picture has the size the
// options settled on.
TRun Convert(TCvPaletteMode AMode, int32_t AWidth, int32_t AHeight) {
  TCvPico8Engine engine;
  TRun run;
  run.Options = engine.CreateOptions();
  run.Options->BeginUpdate();
  run.Options->SetPaletteMode(AMode);
  run.Options->SetWidth(AWidth);
  run.Options->SetHeight(AHeight);
  run.Options->EndUpdate();
  TBitmap32 picture(run.Options->GetWidth(), run.Options->GetHeight());
  for (int32_t y = 0; y < picture.Height(); ++y)
    for (int32_t x = 0; x < picture.Width(); ++x)
      picture.SetPixel(x, y, CvColor32(uint8_t(x * 2), uint8_t(y * 2), uint8_t(255 - x - y)));
  const std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  // Streams stays null when no native file is written.
  run.Result = engine.Convert(&cancel, picture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  return run;
}

std::set<int32_t> Indices(const TCvBitmap& ABitmap) {
  std::set<int32_t> used;
  for (int32_t y = 0; y < ABitmap.Height(); ++y)
    for (int32_t x = 0; x < ABitmap.Width(); ++x) used.insert(ABitmap.GetPixel(x, y));
  return used;
}

TEST(Pico8Writer, FixedSizeAndNoFile) {
  const TRun run = Convert(TCvPaletteMode::pmColor, 300, 40);
  // 300 x 40 is requested, yet the options keep 128 x 128.
  EXPECT_EQ(run.Options->GetWidth(), 128);
  EXPECT_EQ(run.Options->GetHeight(), 128);
  ASSERT_NE(run.Result, nullptr);
  EXPECT_EQ(run.Result->Width(), 128);
  EXPECT_EQ(run.Result->Height(), 128);
  EXPECT_EQ(run.Streams, nullptr);
  // More than four indices, so the colour mode uses more than the grays alone.
  EXPECT_GT(Indices(*run.Result).size(), 4u);
}

TEST(Pico8Writer, GrayAndBlackWhiteUseTheConsolesGrays) {
  const TRun gray = Convert(TCvPaletteMode::pmGray, 128, 128);
  EXPECT_EQ(gray.Result->Palette()->Count(), 16);
  // Gray uses only entries 0, 5, 6 and 7 of the 16.
  EXPECT_EQ(Indices(*gray.Result), (std::set<int32_t>{0, 5, 6, 7}));
  const TRun mono = Convert(TCvPaletteMode::pmBlackWhite, 128, 128);
  EXPECT_EQ(Indices(*mono.Result), (std::set<int32_t>{0, 7}));
  // The bottom-right pixel is near (254, 254, 1) and comes out as entry 7, 0xFFF1E8 rather than
  // pure white.
  EXPECT_EQ(mono.Result->GetStdRGB(127, 127), (TCvStdRGBColor{0xFF, 0xF1, 0xE8}));
  try {
    // The custom palette mode is refused with error code 87.
    Convert(TCvPaletteMode::pmCustom, 128, 128);
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), 87u);
  }
}

}  // namespace

}  // namespace pico8_writer_test
