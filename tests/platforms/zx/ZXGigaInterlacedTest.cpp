// "Interlaced v3": own attributes for the even and the odd lines of each
// 8 x 16 cell. The pair search against a brute-force reference, the
// attribute bytes each colour usage allows, the round trip through the
// interlaced reader and the same file with one or eight pool threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <vector>

#include "FullSweep.h"
#include "OpenTestSupport.h"
#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvOpenPlatformZXScreens.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvSavePlatformZXGigaInterlaced.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace zx_giga_interlaced_test {

using namespace CvSavePlatformZxSpectrum;
using namespace open_test;

namespace {

using TSetUp = std::function<void(TCvDestEngineOptions&)>;
using TImage = TCvZxSpectrumGigaInterlacedV2Image;

struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;
  TCvDestProgress Progress;

  TBytes File() const {
    const TCvStream* s = Streams->GetStream(0);
    return TBytes(s->Memory(), s->Memory() + s->Size());
  }
};

std::unique_ptr<TRun> RunV3(const TBitmap32& APicture, const TSetUp& ASetUp) {
  TCvZxSpectrumGigaInterlacedV2Engine engine;
  auto run = std::make_unique<TRun>();
  run->Options = engine.CreateOptions();
  run->Options->BeginUpdate();
  if (ASetUp) ASetUp(*run->Options);
  run->Options->EndUpdate();
  std::atomic<bool> cancel{false};
  run->Result = engine.Convert(&cancel, APicture, nullptr, nullptr, run->Options.get(), &run->Progress, run->Streams);
  return run;
}

TBitmap32 Picture(const std::function<TColor32(int32_t, int32_t)>& AColour) {
  TBitmap32 picture(256, 384);
  for (int32_t y = 0; y < 384; ++y)
    for (int32_t x = 0; x < 256; ++x) picture.ScanLine(y)[x] = AColour(x, y);
  return picture;
}

TBitmap32 Photo() {
  return Picture([](int32_t x, int32_t y) {
    const bool block = ((x / 24) + (y / 10)) % 3 == 0;
    const auto r = uint8_t(x), g = uint8_t(y * 255 / 383), b = uint8_t(((x / 8) * 37 + y * 7) & 0xFF);
    return block ? CvColor32(uint8_t(r & 0x80 ? 255 : 0), 0, uint8_t(g & 0x80 ? 255 : 40)) : CvColor32(r, g, b);
  });
}

// The cost of every (A, B) summed pixel by pixel, first least in list order.
TImage::TChoice BruteForce(const TImage& AImage, int32_t ACellX, int32_t ACellY) {
  const auto& pairs = AImage.Pairs();
  TImage::TChoice choice;
  double best = 10000.0;
  for (size_t a = 0; a < pairs.size(); ++a)
    for (size_t b = 0; b < pairs.size(); ++b) {
      double even = 0.0, odd = 0.0;
      for (int32_t y = ACellY * 16; y < ACellY * 16 + 16; ++y) {
        double line = 0.0;
        for (int32_t x = ACellX * 8; x < ACellX * 8 + 8; ++x) line += AImage.Distance(x, y, pairs[(y & 1) ? b : a]);
        ((y & 1) ? odd : even) += line;
      }
      if (even + odd < best) {
        best = even + odd;
        choice = {int32_t(a), int32_t(b)};
      }
    }
  return choice;
}

}  // namespace

TEST(ZXInterlacedV3, PairSearchAgreesWithBruteForce) {
  std::mt19937 random(28);
  const TBitmap32 noise = Picture([&](int32_t, int32_t) {
    return CvColor32(uint8_t(random() & 0xFF), uint8_t(random() & 0xFF), uint8_t(random() & 0xFF));
  });
  // Flat cells and gray ramps: many pairs tie.
  const TBitmap32 flat = Picture([](int32_t x, int32_t y) {
    if (x < 64) return CvColor32(0, 0, 0);
    if (x < 128) return CvColor32(255, 255, 255);
    const auto v = uint8_t((x / 8) * 16 + (y / 16));
    return CvColor32(v, v, v);
  });
  for (const auto& [name, picture, mode] :
       {std::tuple{"noise", &noise, TCvPaletteMode::pmColor}, std::tuple{"flat", &flat, TCvPaletteMode::pmColor},
        std::tuple{"noise in gray", &noise, TCvPaletteMode::pmGray}}) {
    SCOPED_TRACE(name);
    auto options = TCvZxSpectrumGigaInterlacedV2Engine().CreateOptions();
    options->SetPaletteMode(mode);
    options->SetGrayPalette(mode == TCvPaletteMode::pmGray);
    options->SetDitherMethod(TCvDitherMethod::dmNone);
    TImage image(*picture, options.get());
    std::atomic<bool> cancel{false};
    image.PreparePairs(&cancel, *options);
    image.PrecomputeColors();
    for (int32_t cy = 0; cy < 24; cy += 5)
      for (int32_t cx = 0; cx < 32; cx += 3) {
        const TImage::TChoice fast = image.ChooseCell(cx, cy), slow = BruteForce(image, cx, cy);
        EXPECT_EQ(fast.A, slow.A) << cx << ", " << cy;
        EXPECT_EQ(fast.B, slow.B) << cx << ", " << cy;
      }
  }
}

TEST(ZXInterlacedV3, ColourUsageDecidesBrightAndGrayOffersTwoPairs) {
  for (const auto& [usage, bright] :
       {std::pair{TCvColorUsage::cuBrightOnly, true}, std::pair{TCvColorUsage::cuDarkOnly, false}}) {
    SCOPED_TRACE(bright);
    const auto run = RunV3(Photo(), [&](TCvDestEngineOptions& o) { o.SetColorUsage(usage); });
    const TBytes file = run->File();
    ASSERT_EQ(file.size(), 13824u);
    for (const size_t base : {size_t(6144), size_t(13056)})
      for (size_t i = 0; i < 768; ++i) ASSERT_EQ((file[base + i] & 0x40) != 0, bright) << base + i;
  }
  auto options = TCvZxSpectrumGigaInterlacedV2Engine().CreateOptions();
  options->SetPaletteMode(TCvPaletteMode::pmGray);
  options->SetGrayPalette(true);
  TImage image(Photo(), options.get());
  std::atomic<bool> cancel{false};
  image.PreparePairs(&cancel, *options);
  ASSERT_EQ(image.Pairs().size(), 2u);
  EXPECT_EQ(image.Pairs()[0].Paper, 0);
  EXPECT_EQ(image.Pairs()[0].Ink, 7);
  EXPECT_EQ(image.Pairs()[1].Paper, 8);
  EXPECT_EQ(image.Pairs()[1].Ink, 15);
  // The panel never offers this usage; reaching the writer is a fault.
  try {
    RunV3(Photo(), [](TCvDestEngineOptions& o) { o.SetColorUsage(TCvColorUsage::cuDarkOnlyForceBright); });
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Internal error");
  }
}

// Even lines bright red, odd lines a blue-to-yellow ramp: the first screen's
// pair holds red and every even-line bit is the same.
TEST(ZXInterlacedV3, OneColourLinesAndProgress) {
  const auto run = RunV3(Picture([](int32_t x, int32_t y) {
                           return (y & 1) ? CvColor32(uint8_t(x), uint8_t(x), uint8_t(255 - x)) : CvColor32(255, 0, 0);
                         }),
                         [](TCvDestEngineOptions& o) { o.SetDitherMethod(TCvDitherMethod::dmNone); });
  const TBytes file = run->File();
  for (int32_t cell = 0; cell < 768; ++cell) {
    const uint8_t attr = file[size_t(6144 + cell)];
    const int32_t paper = ((attr >> 3) & 7) + ((attr & 0x40) ? 8 : 0), ink = (attr & 7) + ((attr & 0x40) ? 8 : 0);
    ASSERT_TRUE(paper == 10 || ink == 10) << cell;
  }
  // Picture line 2y is line y of the first screen.
  for (int32_t y = 0; y < 192; ++y) {
    const size_t line = size_t(CvPlatformZxSpectrum::ZxLineOffset(y));
    for (size_t c = 0; c < 32; ++c) ASSERT_TRUE(file[line + c] == 0 || file[line + c] == 0xFF) << y;
  }
  int32_t max = 0, position = 0;
  run->Progress.GetProgress(max, position);
  EXPECT_EQ(max, 768);
  EXPECT_EQ(position, 768);
}

TEST(ZXInterlacedV3, RoundTripThroughTheInterlacedReader) {
  for (const TCvPaletteMode mode : {TCvPaletteMode::pmColor, TCvPaletteMode::pmGray}) {
    SCOPED_TRACE(int(mode));
    const auto run = RunV3(Photo(), [&](TCvDestEngineOptions& o) { o.SetPaletteMode(mode); });
    ASSERT_EQ(run->Result->Width(), 256);
    ASSERT_EQ(run->Result->Height(), 384);
    RegisterReaders();
    TExactSource source(run->File(), "pic.lce");
    auto list = source->FindEngines(SourceEngineRegistry());
    ASSERT_GE(list->GetCount(), 1);
    TCvSourceEngine* reader = list->GetEngine(0);
    EXPECT_EQ(std::type_index(typeid(*reader)),
              std::type_index(typeid(CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumColorInterlacedEngine)));
    reader->SetPaletteType(run->Options->PaletteType());
    ExpectSameColors(*run->Result, *reader->Load());
  }
}

TEST(ZXInterlacedV3, SameFileWithOneOrEightThreads) {
  const int32_t saved = ProcessorCount();
  TBytes files[2];
  std::vector<int32_t> previews[2];
  for (int32_t k = 0; k < 2; ++k) {
    SetProcessorCountForTesting(k == 0 ? 1 : 8);
    const auto run = RunV3(Photo(), nullptr);
    files[k] = run->File();
    for (int32_t y = 0; y < 384; ++y)
      for (int32_t x = 0; x < 256; ++x) previews[k].push_back(run->Result->GetPixel(x, y));
  }
  SetProcessorCountForTesting(saved);
  EXPECT_TRUE(files[0] == files[1]);
  EXPECT_TRUE(previews[0] == previews[1]);
}

// ---------------------------------------------------------------------------
// "Interlaced v2"

namespace {

using TV2 = TCvZxSpectrumGigaInterlacedV1Image;

std::unique_ptr<TRun> RunV2(const TSetUp& ASetUp) {
  TCvZxSpectrumGigaInterlacedV1Engine engine;
  auto run = std::make_unique<TRun>();
  run->Options = engine.CreateOptions();
  run->Options->BeginUpdate();
  if (ASetUp) ASetUp(*run->Options);
  run->Options->EndUpdate();
  TBitmap32 picture(256, 192);
  const TBitmap32 tall = Photo();
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x) picture.ScanLine(y)[x] = tall.ScanLine(2 * y)[x];
  std::atomic<bool> cancel{false};
  run->Result = engine.Convert(&cancel, picture, nullptr, nullptr, run->Options.get(), &run->Progress, run->Streams);
  return run;
}

TV2::TSignature RandomSignature(std::mt19937& ARandom) {
  TV2::TSignature s{};
  for (double& v : s) v = double(ARandom() % 1000) / 1000.0;
  return s;
}

}  // namespace

TEST(ZXInterlacedV2, FrameOrderRules) {
  std::mt19937 random(2);
  // Top row: a left neighbour with the same picture in both frames ties
  // every comparison, and a full tie exchanges.
  for (int32_t i = 0; i < 20; ++i) {
    TV2::TSignature left = RandomSignature(random);
    for (int32_t k = 0; k < 8; ++k) {
      left[size_t(8 + k)] = left[size_t(k)];
      left[size_t(40 + k)] = left[size_t(32 + k)];
    }
    EXPECT_TRUE(TV2::ShouldExchange(RandomSignature(random), nullptr, &left));
  }
  // No neighbour: the order stays.
  EXPECT_FALSE(TV2::ShouldExchange(RandomSignature(random), nullptr, nullptr));
  // Above: the first frame's top line continues the cell above's last lines.
  TV2::TSignature above{}, cell{};
  above[7] = 4.0, above[15] = 1.0;
  cell[0] = 1.0, cell[8] = 4.0;  // kept: |4 - 1| + |1 - 4| = 6, exchanged: 0
  EXPECT_TRUE(TV2::ShouldExchange(cell, &above, nullptr));
  cell[0] = 4.0, cell[8] = 1.0;
  EXPECT_FALSE(TV2::ShouldExchange(cell, &above, nullptr));
  // A tie above that the adjacent display lines cannot break falls to the left.
  cell = {}, above = {};
  TV2::TSignature left{};
  // The order with the smaller sum of squared line sums wins: bright beside
  // dark rather than bright beside bright.
  left[0] = 5.0;
  cell[8] = 5.0;  // kept 25 + 25, exchanged 0 + 100
  EXPECT_FALSE(TV2::ShouldExchange(cell, &above, &left));
  cell[8] = 0.0, cell[0] = 5.0;  // kept 100 + 0, exchanged 25 + 25
  EXPECT_TRUE(TV2::ShouldExchange(cell, &above, &left));
}

TEST(ZXInterlacedV2, StylesAndPreview) {
  for (const TCvFlickerStyle style :
       {TCvFlickerStyle::fsLines, TCvFlickerStyle::fsChessboard, TCvFlickerStyle::fsMixed}) {
    SCOPED_TRACE(int(style));
    const auto run = RunV2([&](TCvDestEngineOptions& o) { o.SetFlickerStyle(style); });
    ASSERT_EQ(run->Streams->Count(), 1);
    EXPECT_EQ(run->Streams->GetExtension(0), "lce");
    const TBytes file = run->File();
    ASSERT_EQ(file.size(), 13824u);
    const bool sameAttributes = std::equal(file.begin() + 6144, file.begin() + 6912, file.begin() + 13056);
    if (style == TCvFlickerStyle::fsChessboard) EXPECT_TRUE(sameAttributes);
    else EXPECT_FALSE(sameAttributes);
    ASSERT_EQ(run->Result->Width(), 512);
    ASSERT_EQ(run->Result->Height(), 384);
    for (int32_t y = 0; y < 384; ++y)
      for (int32_t x = 0; x < 512; x += 2) {
        ASSERT_LT(run->Result->GetPixel(x, y), 16);
        ASSERT_EQ(run->Result->GetPixel(x, y), run->Result->GetPixel(x + 1, y));
      }
    // The interlaced reader shows the preview with every second column dropped.
    RegisterReaders();
    TExactSource source(file, "pic.lce");
    auto list = source->FindEngines(SourceEngineRegistry());
    ASSERT_GE(list->GetCount(), 1);
    TCvSourceEngine* reader = list->GetEngine(0);
    reader->SetPaletteType(run->Options->PaletteType());
    auto loaded = reader->Load();
    ASSERT_EQ(loaded->Width(), 256);
    int32_t mismatches = 0;
    for (int32_t y = 0; y < 384; ++y)
      for (int32_t x = 0; x < 256; ++x)
        if (!(loaded->GetStdRGB(x, y) == run->Result->GetStdRGB(2 * x, y))) ++mismatches;
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(ZXInterlacedV2, SameFileWithOneOrEightThreads) {
  const int32_t saved = ProcessorCount();
  for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2})
    for (const TCvFlickerStyle style : {TCvFlickerStyle::fsLines, TCvFlickerStyle::fsMixed}) {
      // Under the sanitizers V1 with lines and V2 with mixed rows.
      if (!FullSweep() && (method == TCvCellMethod::cmV1) != (style == TCvFlickerStyle::fsLines)) continue;
      SCOPED_TRACE(int(method) * 10 + int(style));
      TBytes files[2];
      std::vector<int32_t> previews[2];
      for (int32_t k = 0; k < 2; ++k) {
        SetProcessorCountForTesting(k == 0 ? 1 : 8);
        const auto run = RunV2([&](TCvDestEngineOptions& o) {
          o.SetCellMethod(method);
          o.SetFlickerStyle(style);
        });
        files[k] = run->File();
        for (int32_t y = 0; y < 384; ++y)
          for (int32_t x = 0; x < 512; ++x) previews[k].push_back(run->Result->GetPixel(x, y));
      }
      SetProcessorCountForTesting(saved);
      EXPECT_TRUE(files[0] == files[1]);
      EXPECT_TRUE(previews[0] == previews[1]);
    }
}

TEST(ZXInterlacedV2, CellMethodV2OrdersTheFramesCellAfterCellFromTheTopLeft) {
  // Each cell's frame order is decided once, from the top left, against its
  // final upper and left neighbours: in the file, every cell is in the order
  // the rule picks against its neighbours there, from whichever order it had.
  using namespace CvPlatformZxSpectrum;
  TCvZxSpectrumGigaInterlacedV1Engine engine;
  auto options = engine.CreateOptions();
  options->SetZxFlickerPalette(false);
  TCvPalette256 base;
  for (int32_t i = 0; i < 16; ++i) base.AddLinRGB(options->GetPalette()->GetLinRGB(i * 17));
  base.FillCaches();
  for (const TCvFlickerStyle style : {TCvFlickerStyle::fsLines, TCvFlickerStyle::fsMixed}) {
    SCOPED_TRACE(int(style));
    const TBytes file = RunV2([&](TCvDestEngineOptions& o) {
                          o.SetCellMethod(TCvCellMethod::cmV2);
                          o.SetFlickerStyle(style);
                        })->File();
    ASSERT_EQ(file.size(), 13824u);
    TBytes kept(file.size()), exchanged(file.size());
    TCvZxSpectrumGigaInterlacedScreen keptScreen(kept), exchangedScreen(exchanged);
    std::copy(file.begin(), file.end(), kept.begin());
    int32_t exchanges = 0;
    std::vector<std::pair<int32_t, int32_t>> outOfOrder;
    for (int32_t cy = 0; cy < 24; ++cy)
      for (int32_t cx = 0; cx < 32; ++cx) {
        std::copy(file.begin(), file.end(), exchanged.begin());
        std::swap(exchanged[size_t(ZxAttrOffset + cy * 32 + cx)],
                  exchanged[size_t(ZxScreenSize + ZxAttrOffset + cy * 32 + cx)]);
        for (int32_t y = 8 * cy; y < 8 * cy + 8; ++y)
          std::swap(exchanged[size_t(ZxLineOffset(y) + cx)], exchanged[size_t(ZxScreenSize + ZxLineOffset(y) + cx)]);
        const auto decide = [&](const TCvCellScreen& AScreen) {
          const TV2::TSignature above = cy > 0 ? TV2::Signature(keptScreen, base, cx, cy - 1) : TV2::TSignature{};
          const TV2::TSignature left = cx > 0 ? TV2::Signature(keptScreen, base, cx - 1, cy) : TV2::TSignature{};
          return TV2::ShouldExchange(TV2::Signature(AScreen, base, cx, cy), cy > 0 ? &above : nullptr,
                                     cx > 0 ? &left : nullptr);
        };
        // Kept as it came, or exchanged from the other order.
        const bool fromKept = !decide(keptScreen), fromExchanged = decide(exchangedScreen);
        if (!fromKept && !fromExchanged) outOfOrder.emplace_back(cx, cy);
        if (!fromKept) ++exchanges;
      }
    EXPECT_TRUE(outOfOrder.empty()) << outOfOrder.size() << " cells, the first at " << outOfOrder.front().first
                                    << ", " << outOfOrder.front().second;
    // Not a picture where nothing was exchanged.
    EXPECT_GT(exchanges, 0);
  }
}

}  // namespace zx_giga_interlaced_test
