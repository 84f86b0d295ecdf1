// The ATM Turbo writers on whole pictures: "640x200x4" files read back give
// the preview in every palette mode and at the smallest odd, default and
// largest sizes; flat and few-colour pictures convert in both modes with
// error diffusion and with ordered dithering.
#include <gtest/gtest.h>

#include "FullSweep.h"
#include "OpenTestSupport.h"
#include "WriterTestSupport.h"
#include "platforms/zx/CvOpenPlatformATMTurbo.h"
#include "platforms/zx/CvSavePlatformATMTurbo.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace atm_turbo_writer_test {

using namespace open_test;
using namespace CvSavePlatformATMTurbo;
using CvOpenPlatformATMTurbo::TCvATMTurboMultiColorEngine;

namespace {

// Hue ramps across, brightness down, with saturated blocks: many colours,
// so that the palette search keeps 16 and the cells differ.
TBitmap32 Picture(int32_t AWidth, int32_t AHeight) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y) {
    TColor32* line = picture.ScanLine(y);
    for (int32_t x = 0; x < AWidth; ++x) {
      const bool block = ((x / 24) + (y / 4)) % 3 == 0;
      const uint8_t r = uint8_t(x * 255 / (AWidth - 1));
      const uint8_t g = uint8_t(y * 255 / std::max(AHeight - 1, 1));
      const uint8_t b = uint8_t(((x / 8) * 37 + y * 3) & 0xFF);
      line[x] = block ? CvColor32(uint8_t(r & 0x80 ? 255 : 0), 0, uint8_t(g & 0x80 ? 255 : 40)) : CvColor32(r, g, b);
    }
  }
  return picture;
}

// The custom mode's colours: a dozen of the 64.
void MaskTwelve(TCvDestEngineOptions& AOptions) {
  TCvColorMask mask;
  for (int32_t c : {0, 3, 12, 15, 21, 42, 48, 51, 60, 63, 22, 37}) mask.set(size_t(c));
  AOptions.SetColorMask(mask);
}

}  // namespace

TEST(ATMTurboWriter, RoundTripsInEveryModeAndSize) {
  RegisterReaders();
  struct TMode {
    const char* Name;
    TCvPaletteMode Mode;
  };
  const TMode modes[] = {{"black and white", TCvPaletteMode::pmBlackWhite},
                         {"gray", TCvPaletteMode::pmGray},
                         {"colour", TCvPaletteMode::pmColor},
                         {"custom", TCvPaletteMode::pmCustom}};
  struct TSize {
    int32_t Width, Height;
  };
  const TSize sizes[] = {{640, 200}, {636, 9}, {1024, 255}};
  TCvATMMultiColorEngine writer;
  for (size_t s = 0; s < std::size(sizes); ++s) {
    const TSize& size = sizes[s];
    const int32_t width = (size.Width + 7) / 8 * 8;
    const TBitmap32 picture = Picture(width, size.Height);
    for (size_t m = 0; m < std::size(modes); ++m) {
      // Under the sanitizers the narrow strip runs every mode and the two
      // full screens two modes each, in turn: every mode still meets a
      // full screen.
      if (!FullSweep() && s != 1 && (s / 2 + m) % 2 != 0) continue;
      const TMode& mode = modes[m];
      SCOPED_TRACE(::testing::Message() << mode.Name << " at " << size.Width << " x " << size.Height);
      const writer_test::TRun run = writer_test::RunWriter(writer, picture, [&](TCvDestEngineOptions& AOptions) {
        AOptions.SetPaletteMode(mode.Mode);
        AOptions.SetWidth(size.Width);
        AOptions.SetHeight(size.Height);
        if (mode.Mode == TCvPaletteMode::pmCustom) MaskTwelve(AOptions);
      });
      ASSERT_NE(run.Result, nullptr);
      const TBytes file = run.File("grf");
      ASSERT_GT(file.size(), 132u);
      EXPECT_EQ(file[130], width / 8);
      TExactSource source(file, "pic.grf");
      auto list = source->FindEngines(SourceEngineRegistry());
      ASSERT_GE(list->GetCount(), 1);
      TCvSourceEngine* reader = list->GetEngine(0);
      EXPECT_EQ(std::type_index(typeid(*reader)), std::type_index(typeid(TCvATMTurboMultiColorEngine)));
      EXPECT_EQ(reader->DetectResult(),
                TCvDetectFlag::Content | TCvDetectFlag::Extension | TCvDetectFlag::ExactSize);
      ExpectSameColors(*run.Result, *reader->Load());
    }
  }
}

TEST(ATMTurboWriter, FewColourPicturesInBothModes) {
  struct TPicture {
    const char* Name;
    std::vector<TColor32> Colors;  // vertical bands
  };
  const TPicture pictures[] = {
      {"flat", {CvColor32(170, 85, 255)}},
      {"two colours", {CvColor32(0, 0, 0), CvColor32(255, 255, 0)}},
      {"three colours", {CvColor32(170, 85, 85), CvColor32(0, 255, 255), CvColor32(250, 250, 250)}},
  };
  const TCvPaletteMode modes[] = {TCvPaletteMode::pmBlackWhite, TCvPaletteMode::pmGray, TCvPaletteMode::pmColor,
                                  TCvPaletteMode::pmCustom};
  const TCvDitherMethod methods[] = {TCvDitherMethod::dmJarvisJudiceNinke, TCvDitherMethod::dmOrdered4x4};
  TCvATMEngine small;
  TCvATMMultiColorEngine multi;
  for (const TPicture& p : pictures) {
    TBitmap32 picture(64, 16);
    const int32_t band = 64 / int32_t(p.Colors.size());
    for (size_t i = 0; i < p.Colors.size(); ++i)
      writer_test::Fill(picture, int32_t(i) * band, 0, i + 1 == p.Colors.size() ? 64 - int32_t(i) * band : band, 16,
                        p.Colors[i]);
    for (const TCvPaletteMode mode : modes)
      for (const TCvDitherMethod method : methods) {
        SCOPED_TRACE(::testing::Message() << p.Name << ", mode " << int(mode) << ", method " << int(method));
        auto setUp = [&](TCvDestEngineOptions& AOptions) {
          AOptions.SetPaletteMode(mode);
          AOptions.SetDitherMethod(method);
          AOptions.SetWidth(64);
          AOptions.SetHeight(16);
          if (mode == TCvPaletteMode::pmCustom) MaskTwelve(AOptions);
        };
        writer_test::TRun preview;
        ASSERT_NO_THROW(preview = writer_test::RunWriter(small, picture, setUp));
        ASSERT_NE(preview.Result, nullptr);
        EXPECT_EQ(preview.Streams, nullptr);
        writer_test::TRun run;
        ASSERT_NO_THROW(run = writer_test::RunWriter(multi, picture, setUp));
        const TBytes file = run.File("grf");
        TExactSource source(file, "pic.grf");
        EXPECT_FALSE(TCvATMTurboMultiColorEngine::Detect(*source).Empty());
        ExpectSameColors(*run.Result, *MakeReader<TCvATMTurboMultiColorEngine>(*source)->Load());
      }
  }
}

}  // namespace atm_turbo_writer_test
