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
#include "platforms/zx/CvOpenPlatformZXScreens.h"
#include "platforms/zx/CvSavePlatformScorpionGMX.h"
#include "platforms/zx/CvSavePlatformZX.h"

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

// Converts APicture with AWriter under ASetting, saves the one stream under
// AFileName, finds its readers and loads the first: it must be of class
// AReader and show the writer's preview.
void ExpectRoundTrip(TCvDestEngine& AWriter, const TBitmap32& APicture, const TSetting& ASetting,
                     const std::string& AFileName, std::type_index AReader) {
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
  ASSERT_EQ(streams->Count(), 1);
  TCvStream* stream = streams->GetStream(0);
  const TBytes file(stream->Memory(), stream->Memory() + stream->Size());

  TExactSource source(file, AFileName);
  auto list = source->FindEngines(SourceEngineRegistry());
  ASSERT_GE(list->GetCount(), 1);
  TCvSourceEngine* reader = list->GetEngine(0);
  EXPECT_EQ(std::type_index(typeid(*reader)), AReader);
  auto loaded = reader->Load();
  ExpectSameColors(*preview, *loaded);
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
