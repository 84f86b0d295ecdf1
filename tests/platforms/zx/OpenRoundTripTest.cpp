// A picture converted by each writer and read back through the reader
// registry gives the writer's preview, pixel for pixel, in every palette
// mode and colour usage that changes what the file holds.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <span>

#include "OpenTestSupport.h"
#include "core/CvStream.h"
#include "platforms/zx/CvOpenPlatformScorpionGMX.h"
#include "platforms/zx/CvOpenPlatformTimex.h"
#include "platforms/zx/CvOpenPlatformZXScreens.h"
#include "platforms/zx/CvSavePlatformScorpionGMX.h"
#include "platforms/zx/CvSavePlatformTimex.h"
#include "platforms/zx/CvSavePlatformZX.h"
#include "platforms/zx/CvSavePlatformZXInterlaced.h"
#include "platforms/zx/CvSavePlatformZXMulticolor.h"
#include "platforms/zx/CvSavePlatformZXTricolor.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace open_round_trip_test {

using namespace open_test;

namespace {

// Colour ramps across and down with a checker of saturated blocks, so that
// cells get different colour pairs, both brightness halves and dithering.
TBitmap32 Picture(int32_t AWidth, int32_t AHeight) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y) {
    TColor32* line = picture.ScanLine(y);
    for (int32_t x = 0; x < AWidth; ++x) {
      const bool block = ((x / 24) + (y / 16)) % 3 == 0;
      const uint8_t r = uint8_t(x * 255 / (AWidth - 1));
      const uint8_t g = uint8_t(y * 255 / (AHeight - 1));
      const uint8_t b = uint8_t(((x / 8) * 37 + y * 3) & 0xFF);
      line[x] = block ? CvColor32(uint8_t(r & 0x80 ? 255 : 0), 0, uint8_t(g & 0x80 ? 255 : 40)) : CvColor32(r, g, b);
    }
  }
  return picture;
}

struct TSetting {
  const char* Name;
  TCvPaletteMode Mode;
  TCvColorUsage Usage;
  TCvCellMethod Method;
};

const TSetting Settings[] = {
    {"black and white", TCvPaletteMode::pmBlackWhite, TCvColorUsage::cuDarkAndBright, TCvCellMethod::cmV1},
    {"gray", TCvPaletteMode::pmGray, TCvColorUsage::cuDarkAndBright, TCvCellMethod::cmV1},
    {"colour", TCvPaletteMode::pmColor, TCvColorUsage::cuDarkAndBright, TCvCellMethod::cmV1},
    {"colour, dark only but bright, cells on the pool", TCvPaletteMode::pmColor,
     TCvColorUsage::cuDarkOnlyForceBright, TCvCellMethod::cmV2},
    // Last: the GMX files share the attribute rules checked here, and
    // their larger pictures make each conversion slow under the sanitizers.
    {"colour, bright only", TCvPaletteMode::pmColor, TCvColorUsage::cuBrightOnly, TCvCellMethod::cmV1},
};
const std::span<const TSetting> GMXSettings(Settings, std::size(Settings) - 1);
// The multicolour panels offer no black and white.
const std::span<const TSetting> ColourSettings(Settings + 1, std::size(Settings) - 1);
const TSetting DefaultSetting = Settings[2];

// Converts APicture with AWriter under ASetting, saves the stream of
// extension AExtension (the only one unless given) under AFileName, finds its
// readers and loads the first: it must be of class AReader and show the
// writer's preview, frame by frame where the preview has frames.
void ExpectRoundTrip(TCvDestEngine& AWriter, const TBitmap32& APicture, const TSetting& ASetting,
                     const std::string& AFileName, std::type_index AReader, const char* AExtension = nullptr) {
  auto options = AWriter.CreateOptions();
  options->BeginUpdate();
  options->SetPaletteMode(ASetting.Mode);
  options->SetColorUsage(ASetting.Usage);
  options->SetCellMethod(ASetting.Method);
  options->EndUpdate();
  std::atomic<bool> cancel = false;
  TCvDestProgress progress;
  std::unique_ptr<TCvStreamList> streams;
  auto preview = AWriter.Convert(&cancel, APicture, nullptr, nullptr, options.get(), &progress, streams);
  ASSERT_NE(preview, nullptr);
  ASSERT_NE(streams, nullptr);
  if (!AExtension) {
    ASSERT_EQ(streams->Count(), 1);
  }
  TCvStream* stream = nullptr;
  for (int32_t i = 0; i < streams->Count(); ++i)
    if (!AExtension || streams->GetExtension(i) == AExtension) stream = streams->GetStream(i);
  ASSERT_NE(stream, nullptr);
  const TBytes file(stream->Memory(), stream->Memory() + stream->Size());

  TExactSource source(file, AFileName);
  auto list = source->FindEngines(SourceEngineRegistry());
  ASSERT_GE(list->GetCount(), 1);
  TCvSourceEngine* reader = list->GetEngine(0);
  EXPECT_EQ(std::type_index(typeid(*reader)), AReader);
  auto loaded = reader->Load();
  ExpectSameColors(*preview, *loaded);
  const int32_t frames = preview->Frames() ? preview->Frames()->Count() : 0;
  ASSERT_EQ(loaded->Frames() ? loaded->Frames()->Count() : 0, frames);
  for (int32_t i = 0; i < frames; ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i + 1);
    ExpectSameColors(*preview->Frames()->GetBitmap(i), *loaded->Frames()->GetBitmap(i));
  }
}

}  // namespace

TEST(OpenRoundTrip, ZxSpectrumStandardScreen) {
  RegisterReaders();
  CvSavePlatformZxSpectrum::TCvZxSpectrumEngine writer;
  const TBitmap32 picture = Picture(256, 192);
  for (const TSetting& setting : Settings) {
    SCOPED_TRACE(setting.Name);
    const std::type_index reader = setting.Mode == TCvPaletteMode::pmBlackWhite
                                       ? std::type_index(typeid(CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumBWEngine))
                                       : std::type_index(typeid(CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumColorEngine));
    ExpectRoundTrip(writer, picture, setting, "pic.scr", reader);
  }
}

TEST(OpenRoundTrip, ScorpionGMX640) {
  RegisterReaders();
  CvSavePlatformScorpionGMX::TCvScorpionGMX640Engine writer;
  const TBitmap32 picture = Picture(640, 200);
  for (const TSetting& setting : GMXSettings) {
    SCOPED_TRACE(setting.Name);
    ExpectRoundTrip(writer, picture, setting, "pic.c", typeid(CvOpenPlatformScorpionGMX::TCvScorpiorGMX640Engine));
  }
}

TEST(OpenRoundTrip, ScorpionGMX160) {
  RegisterReaders();
  CvSavePlatformScorpionGMX::TCvScorpionGMX160Engine writer;
  const TBitmap32 picture = Picture(160, 200);
  for (const TSetting& setting : GMXSettings) {
    SCOPED_TRACE(setting.Name);
    ExpectRoundTrip(writer, picture, setting, "pic.c", typeid(CvOpenPlatformScorpionGMX::TCvScorpiorGMX160Engine));
  }
}

TEST(OpenRoundTrip, ZxSpectrumMulticolorFiles) {
  RegisterReaders();
  using namespace CvOpenPlatformZxSpectrumScreens;
  const TBitmap32 picture = Picture(256, 192);
  CvSavePlatformZxSpectrum::TCvZxSpectrumMultiColor1Engine writer8x1;
  CvSavePlatformZxSpectrum::TCvZxSpectrumMultiColor2Engine writer8x2;
  for (const TSetting& setting : ColourSettings) {
    SCOPED_TRACE(setting.Name);
    ExpectRoundTrip(writer8x1, picture, setting, "pic.mlt", typeid(TCvZxSpectrumMulticolorMLTEngine), "mlt");
    ExpectRoundTrip(writer8x1, picture, setting, "pic.mc", typeid(TCvZxSpectrumMulticolorMCEngine), "mc");
    ExpectRoundTrip(writer8x2, picture, setting, "pic.ifl", typeid(TCvZxSpectrumMulticolor2Engine));
  }
}

TEST(OpenRoundTrip, ZxSpectrumInterlacedAndTricolor) {
  RegisterReaders();
  using namespace CvOpenPlatformZxSpectrumScreens;
  CvSavePlatformZxSpectrum::TCvZxSpectrumInterlacedEngine interlaced;
  const TBitmap32 tall = Picture(256, 384);
  for (const TSetting& setting : Settings) {
    SCOPED_TRACE(setting.Name);
    ExpectRoundTrip(interlaced, tall, setting, "pic.lce", typeid(TCvZxSpectrumColorInterlacedEngine));
  }
  CvSavePlatformZxSpectrum::TCvZxSpectrumTricolorEngine tricolor;
  ExpectRoundTrip(tricolor, Picture(256, 192), DefaultSetting, "pic.rgb", typeid(TCvZxSpectrumTricolorEngine));
}

TEST(OpenRoundTrip, TimexFiles) {
  RegisterReaders();
  using namespace CvOpenPlatformTimex;
  CvSavePlatformTimex::TCvTimexExtendedEngine hiColor;
  CvSavePlatformTimex::TCvTimexExtendedInterlacedEngine hiColorInterlaced;
  for (const TSetting& setting : ColourSettings) {
    SCOPED_TRACE(setting.Name);
    ExpectRoundTrip(hiColor, Picture(256, 192), setting, "pic.scr", typeid(TCvTimexEngine));
    ExpectRoundTrip(hiColorInterlaced, Picture(256, 384), setting, "pic.lce", typeid(TCvTimexInterlacedEngine));
  }
  const TBitmap32 wide = Picture(512, 192);
  CvSavePlatformTimex::TCvTimexMonoEngine hiRes;
  ExpectRoundTrip(hiRes, wide, DefaultSetting, "pic.scr", typeid(TCvTimexBWEngine));
  // Each frame and the picture they mix.
  CvSavePlatformTimex::TCvTimexMono2Engine hiRes2;
  ExpectRoundTrip(hiRes2, wide, DefaultSetting, "pic.hgr", typeid(TCvTimexBWGigaEngine));
}

}  // namespace open_round_trip_test
