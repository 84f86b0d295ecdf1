// MultiGigascreen writers: the streams and their headers, the ".mcx"
// layout, round trips through the readers, and the same files whatever the
// number of pool threads.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <typeindex>
#include <vector>

#include "FullSweep.h"
#include "OpenTestSupport.h"
#include "core/CvStream.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvOpenPlatformZXScreens.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvSavePlatformZXMultiGigascreen.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace zx_multi_gigascreen_test {

using namespace CvPlatformZxSpectrum;
using namespace CvSavePlatformZxSpectrum;
using namespace open_test;
namespace Screens = CvOpenPlatformZxSpectrumScreens;

namespace {

using TSetUp = std::function<void(TCvDestEngineOptions&)>;

// Holds what one conversion leaves behind: the options it ran with, the preview with its frames,
// the output streams and the progress counters. The options are kept so that Open can give the
// reader the same palette type and calculation.
struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;
  TCvDestProgress Progress;

  // Copies the bytes of stream 0 only; StreamsAndHeaders checks that every mode writes exactly one
  // stream. Streams must be filled first, which RunMode's call to Convert does.
  TBytes File() const {
    const TCvStream* s = Streams->GetStream(0);
    return TBytes(s->Memory(), s->Memory() + s->Size());
  }
};

// Creates fresh options and applies ASetUp between BeginUpdate and EndUpdate, so all the changes
// settle together before Convert runs. A null ASetUp leaves the engine's defaults.
std::unique_ptr<TRun> RunMode(TCvDestEngine& AEngine, const TBitmap32& APicture, const TSetUp& ASetUp) {
  auto run = std::make_unique<TRun>();
  run->Options = AEngine.CreateOptions();
  run->Options->BeginUpdate();
  if (ASetUp) ASetUp(*run->Options);
  run->Options->EndUpdate();
  // Nothing sets this flag, so every conversion runs to the end.
  std::atomic<bool> cancel{false};
  run->Result =
      AEngine.Convert(&cancel, APicture, nullptr, nullptr, run->Options.get(), &run->Progress, run->Streams);
  return run;
}

// Ramps and saturated blocks, so that neighbouring lines differ.
TBitmap32 Photo(int32_t AWidth = 256, int32_t AHeight = 192) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      // Saturated blocks fall where (x / 24 + y / 5) % 3 == 0, for example x 0..23 with y 0..4.
      // Red there is 255 once r reaches 128, which is x >= 128 at width 256. Blue is 255 once g
      // reaches 128, and 40 before that.
      const bool block = ((x / 24) + (y / 5)) % 3 == 0;
      const auto r = uint8_t(x * 255 / (AWidth - 1)), g = uint8_t(y * 255 / (AHeight - 1));
      // Blue changes once per byte column and by 11 per line, so each line's attributes differ.
      // For example, x = 8, y = 1 gives 37 + 11 = 48.
      const auto b = uint8_t(((x / 8) * 37 + y * 11) & 0xFF);
      picture.ScanLine(y)[x] = block ? CvColor32(uint8_t(r & 0x80 ? 255 : 0), 0, uint8_t(g & 0x80 ? 255 : 40))
                                     : CvColor32(r, g, b);
    }
  return picture;
}

// One MultiGigascreen mode: how to make its engine, its listed name, the stream extension, the
// exact file size, the cell height stored in the header, and the reader type that must claim the
// file.
struct TMode {
  std::function<std::unique_ptr<TCvDestEngine>()> Make;
  const char* Name;
  const char* Extension;
  size_t Size;
  int32_t HeaderCellHeight;  // 0: no header
  std::type_index Reader;
};

// The order matters. The sweeps index this list, and indices 1 and 2 are the 8x2 and 8x1 (16)
// grids. Only ".mcx" has no header.
std::vector<TMode> Modes() {
  return {
      {[] { return std::make_unique<TCvZxSpectrumMultiGigascreen4Engine>(); }, "256x192x4@2 MultiGigascreen 8x4",
       "mg4", 15616, 4, typeid(Screens::TCvZxSpectrumGigaMGEngine)},
      {[] { return std::make_unique<TCvZxSpectrumMultiGigascreen2Engine>(); }, "256x192x4@2 MultiGigascreen 8x2",
       "mg2", 18688, 2, typeid(Screens::TCvZxSpectrumGigaMGEngine)},
      {[] { return std::make_unique<TCvZxSpectrumMultiGigascreen1V16Engine>(); },
       "256x192x4@2 MultiGigascreen 8x1 (16)", "mg1", 19456, 1, typeid(Screens::TCvZxSpectrumGigaMG1Engine)},
      {[] { return std::make_unique<TCvZxSpectrumMultiGigascreen1V32Engine>(); },
       "256x192x4@2 MultiGigascreen 8x1 (32)", "mcx", 24576, 0, typeid(Screens::TCvZxSpectrumMultiGigascreenMCEngine)},
  };
}

// Finds the engines that accept these bytes under this name and takes the first. It checks that
// engine's type and loads the picture with the writer's palette type and linear setting. It
// returns null when no engine accepts the file.
std::unique_ptr<TCvBitmap> Open(const TBytes& AFile, const std::string& AName, std::type_index AReader,
                                const TCvDestEngineOptions& AOptions) {
  RegisterReaders();
  TExactSource source(AFile, AName);
  auto list = source->FindEngines(SourceEngineRegistry());
  EXPECT_GE(list->GetCount(), 1);
  if (list->GetCount() < 1) return nullptr;
  TCvSourceEngine* reader = list->GetEngine(0);
  EXPECT_EQ(std::type_index(typeid(*reader)), AReader);
  // Without the writer's palette type and calculation, the loaded colours would not match the
  // writer's preview.
  reader->SetPaletteType(AOptions.PaletteType());
  reader->SetCalculation(AOptions.LinearCalculation() ? 1 : 0);
  return reader->Load();
}

}  // namespace

TEST(ZXMultiGigascreenWriter, StreamsAndHeaders) {
  for (const TMode& mode : Modes()) {
    SCOPED_TRACE(mode.Name);
    auto engine = mode.Make();
    EXPECT_EQ(engine->GetPlatformName(), "ZX Spectrum");
    EXPECT_EQ(engine->GetModeName(), mode.Name);
    const auto run = RunMode(*engine, Photo(), nullptr);
    ASSERT_EQ(run->Streams->Count(), 1);
    EXPECT_EQ(run->Streams->GetExtension(0), mode.Extension);
    const TBytes file = run->File();
    ASSERT_EQ(file.size(), mode.Size);
    if (mode.HeaderCellHeight != 0) {
      EXPECT_TRUE(IsMultiArtistHeader(file, uint8_t(mode.HeaderCellHeight)));
      // The header keeps the cell height at byte 4, for example 4 in a ".mg4" file.
      EXPECT_EQ(file[4], mode.HeaderCellHeight);
    } else {
      EXPECT_FALSE(IsMultiArtistHeader(file, 1));
    }
    // The options show the panel's pair palette again.
    EXPECT_EQ(run->Options->GetPalette()->Count(), 256);
  }
  // The two 8x1 modes differ only in error limiting: the 32-attribute grid does not limit error
  // inside a block, while the 16-column grid does.
  auto options = TCvZxSpectrumMultiGigascreen1V32Engine().CreateOptions();
  EXPECT_EQ(options->GetCellHeight(), 1);
  EXPECT_FALSE(options->LimitErrorInsideBlock());
  EXPECT_FALSE(options->LimitErrorAtBlockBoundary());
  EXPECT_EQ(options->DitherMethod(), TCvDitherMethod::dmJarvisJudiceNinke);
  auto options16 = TCvZxSpectrumMultiGigascreen1V16Engine().CreateOptions();
  EXPECT_TRUE(options16->LimitErrorInsideBlock());
  EXPECT_EQ(options16->DitherMethod(), TCvDitherMethod::dmJarvisJudiceNinke);
  EXPECT_EQ(TCvZxSpectrumMultiGigascreen4Engine().CreateOptions()->GetCellHeight(), 4);
  EXPECT_EQ(TCvZxSpectrumMultiGigascreen2Engine().CreateOptions()->GetCellHeight(), 2);
}

// ".mcx" has no header: byte 0 is line 0 of the first bitmap, lines follow
// in plain order, and each line has its own attributes.
TEST(ZXMultiGigascreenWriter, McxLayout) {
  // The four 6144-byte blocks are: bitmap 1, attributes 1 (32 per line over 192 lines), bitmap 2
  // at 12288, and attributes 2 at 18432.
  TBytes buffer(24576, 0);
  TCvZxSpectrumMultiGigascreen1V32Screen screen(buffer);
  screen.SetPixel(0, 0, 1);
  screen.SetPixel(8, 1, 1);
  screen.SetPixel2(255, 191, 1);
  screen.SetAttr(31, 191, 0x47);
  screen.SetAttr2(0, 1, 0x0A);
  EXPECT_EQ(buffer[0], 0x80);
  EXPECT_EQ(buffer[33], 0x80);
  // Pixel (255, 191) of the second bitmap lands at 12288 + 191 * 32 + 31, lowest bit.
  EXPECT_EQ(buffer[12288 + 6143], 0x01);
  EXPECT_EQ(buffer[6144 + 191 * 32 + 31], 0x47);
  EXPECT_EQ(buffer[18432 + 32], 0x0A);
  // Mirroring turns column 0 into column 31. Reading pixel 255 therefore gives back the bit that
  // SetPixel(0, 0) set at byte 0.
  screen.SetMirrored(true);
  screen.SetAttr(0, 0, 0x38);
  EXPECT_EQ(buffer[6144 + 31], 0x38);
  EXPECT_EQ(screen.GetPixel(255, 0), 1);
}

// ".mg1" attributes: the middle columns per line, the side columns per
// 8-line row; 15615 and 19071 are the first screen's last bytes of each.
TEST(ZXMultiGigascreenWriter, Mg1Layout) {
  // Building the screen writes the header, whose byte 4 is the cell height 1. The middle block of
  // screen 1 ends at 15615 and screen 2's middle block starts at 15616. The side blocks of 16
  // bytes per row start at 18688 and 19072.
  TBytes buffer(19456, 0);
  auto options = TCvZxSpectrumMultiGigascreen1V16Engine().CreateOptions();
  options->SetZxFlickerPalette(false);
  TCvZxSpectrumMultiGigascreen1V16Screen screen(buffer, options->GetPalette(), 0);
  EXPECT_EQ(buffer[4], 1);
  screen.SetAttr(23, 191, 0x47);
  screen.SetAttr(31, 23, 0x38);
  screen.SetAttr2(8, 0, 0x0A);
  screen.SetAttr2(0, 0, 0x11);
  EXPECT_EQ(buffer[15615], 0x47);
  EXPECT_EQ(buffer[19071], 0x38);
  EXPECT_EQ(buffer[15616], 0x0A);
  EXPECT_EQ(buffer[19072], 0x11);
  screen.SetMirrored(true);
  // Mirrored, x = 31 is screen column 0, a side column. It is addressed by 8-line row: row 5 lies
  // at 18688 + 5 * 16.
  screen.SetAttr(31, 5, 0x22);  // column 0 on the screen
  EXPECT_EQ(buffer[18688 + 5 * 16], 0x22);
  EXPECT_EQ(screen.GetAttr(8, 191), 0x47);  // column 23, line 191
  // Rows beyond a column's own layout are faults, not other bytes.
  EXPECT_ANY_THROW(screen.SetAttr(0, 24, 0));
  EXPECT_ANY_THROW(screen.SetAttr(12, 192, 0));
}

// Both cell methods must count every cell exactly once. There are 16 middle columns times 192
// lines, which is 3072, plus 16 side columns times 24 rows, which is 384. That makes 3456.
TEST(ZXMultiGigascreenWriter, Mg1ConvertsEveryCellOnce) {
  for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
    TCvZxSpectrumMultiGigascreen1V16Engine engine;
    const auto run = RunMode(engine, Photo(), [&](TCvDestEngineOptions& o) { o.SetCellMethod(method); });
    int32_t max = 0, position = 0;
    run->Progress.GetProgress(max, position);
    EXPECT_EQ(max, 3456);
    EXPECT_EQ(position, 3456);
  }
}

TEST(ZXMultiGigascreenRoundTrip, PreviewAndFramesComeBack) {
  const std::pair<const char*, TSetUp> settings[] = {
      {"colour, V2", nullptr},
      {"colour, Standard, Pulsar, V1",
       [](TCvDestEngineOptions& o) {
         o.SetLinearCalculation(false);
         o.SetPaletteType(TCvPaletteType::ptPulsar);
         o.SetCellMethod(TCvCellMethod::cmV1);
       }},
      {"gray", [](TCvDestEngineOptions& o) { o.SetPaletteMode(TCvPaletteMode::pmGray); }},
  };
  const std::vector<TMode> modes = Modes();
  for (size_t m = 0; m < modes.size(); ++m)
    for (size_t k = 0; k < std::size(settings); ++k) {
      // Under the sanitizers each mode comes back under one of the settings,
      // in turn, so every mode and every setting is still seen.
      if (!FullSweep() && k != m % std::size(settings)) continue;
      const TMode& mode = modes[m];
      const auto& [name, setUp] = settings[k];
      SCOPED_TRACE(std::string(mode.Name) + ", " + name);
      auto engine = mode.Make();
      const auto run = RunMode(*engine, Photo(), setUp);
      auto loaded = Open(run->File(), std::string("pic.") + mode.Extension, mode.Reader, *run->Options);
      ASSERT_NE(loaded, nullptr);
      ExpectSameColors(*run->Result, *loaded);
      ASSERT_NE(loaded->Frames(), nullptr);
      // Each mode shows two frames, and the reader must rebuild both exactly, not only the blended
      // preview.
      for (int32_t f = 0; f < 2; ++f)
        ExpectSameColors(*run->Result->Frames()->GetBitmap(f), *loaded->Frames()->GetBitmap(f));
    }
}

TEST(ZXMultiGigascreenWriter, SameFilesWithOneOrEightThreads) {
  const int32_t saved = ProcessorCount();
  const std::vector<TMode> modes = Modes();
  for (size_t m = 0; m < modes.size(); ++m)
    for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
      // Under the sanitizers each mode runs one method: V2 on the 8x2 and
      // the mixed 8x1 (16) grids, V1 on the others.
      if (!FullSweep() && (m == 1 || m == 2) != (method == TCvCellMethod::cmV2)) continue;
      const TMode& mode = modes[m];
      SCOPED_TRACE(std::string(mode.Name) + (method == TCvCellMethod::cmV1 ? " V1" : " V2"));
      TBytes files[2];
      std::vector<TCvStdRGBColor> previews[2];
      for (int32_t k = 0; k < 2; ++k) {
        // The count is set before the engine is made and run, so the second pass converts with
        // eight pool threads.
        SetProcessorCountForTesting(k == 0 ? 1 : 8);
        auto engine = mode.Make();
        const auto run = RunMode(*engine, Photo(), [&](TCvDestEngineOptions& o) { o.SetCellMethod(method); });
        files[k] = run->File();
        for (int32_t y = 0; y < 192; ++y)
          for (int32_t x = 0; x < 256; ++x) previews[k].push_back(run->Result->GetStdRGB(x, y));
      }
      // The saved count is put back only after both passes, so later tests see the machine's own
      // count.
      SetProcessorCountForTesting(saved);
      EXPECT_TRUE(files[0] == files[1]);
      EXPECT_TRUE(previews[0] == previews[1]);
    }
}

}  // namespace zx_multi_gigascreen_test
