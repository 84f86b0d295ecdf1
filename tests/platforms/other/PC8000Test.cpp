// The PC8000 writer and reader: the palettes, the cells each palette mode
// gives, the file's layout and conversions read back.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "ReaderTestSupport.h"
#include "WriterRunSupport.h"
#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/other/CvOpenPlatformPC8000.h"
#include "platforms/other/CvPlatformPC8000.h"
#include "platforms/other/CvSavePlatformPC8000.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace pc8000_test {

using namespace CvOpenPlatformPC8000;
using namespace CvPlatformPC8000;
using namespace CvSavePlatformPC8000;
using namespace open_test;
using namespace writer_run_test;

namespace {

using M = TCvPaletteMode;
using T = TCvPaletteType;

// Adds byte access to the first stream, the written file, on top of TWriterRun.
struct TRun : TWriterRun {
  TBytes File() const {
    const TCvStream& s = *Streams->GetStream(0);
    return TBytes(s.Memory(), s.Memory() + s.Size());
  }
  // The attribute bytes.
  std::set<int32_t> Attributes() const {
    const TBytes file = File();
    // The file is a 4-byte tag, 6144 pixel bytes (offsets 4..6147) and 6144 attribute bytes, so 4
    // + 6144 + 6144 = 12292.
    return std::set<int32_t>(file.begin() + 6148, file.end());
  }
};

TRun Convert(M AMode, T AType, TCvCellMethod AMethod, const TPixelFn& APixel) {
  TCvPC8000Engine engine;
  return RunWriterOn<TRun>(
      engine,
      [&](TCvDestEngineOptions& AOptions) {
        AOptions.SetPaletteMode(AMode);
        AOptions.SetPaletteType(AType);
        AOptions.SetCellMethod(AMethod);
      },
      [&](const TCvDestEngineOptions&) { return DrawPicture(256, 192, APixel); });
}

TColor32 Photo(int32_t x, int32_t y) {
  // Red follows x, green goes 0..255 down the 192 rows and blue is a checker of 16-pixel blocks: x
  // = 40, y = 20 gives (2 ^ 1) * 16 = 48.
  return CvColor32(uint8_t(x), uint8_t(y * 255 / 191), uint8_t(((x / 16) ^ (y / 16)) * 16));
}

std::unique_ptr<TCvBitmap> Read(const TBytes& AFile, T AType) {
  TExactSource source(AFile, "p.vm2");
  EXPECT_EQ(TCvPC8000SourceEngine::Detect(*source).Bits(), 11);
  auto reader = MakeReader<TCvPC8000SourceEngine>(*source);
  // The type is set before Load because the same colour numbers show different colours under each
  // type.
  reader->SetPaletteType(AType);
  return reader->Load();
}

TEST(PC8000, Palettes) {
  TCvPalette256 p;
  LoadPC8000Palette(p, T::ptColoredLinear, M::pmColor);
  // Entry numbers in the linear palette are 2c + b, so 0 and 1 are both black, and 13 = 2 * 6 + 1
  // has red and blue.
  ASSERT_EQ(p.Count(), 16);
  // Number 2 c + b, c's bits green, blue, red; 0 and 1 both black.
  const std::pair<int32_t, TCvStdRGBColor> linear[] = {
      {0, {0, 0, 0}}, {1, {0, 0, 0}}, {2, {0, 188, 0}}, {5, {0, 0, 255}}, {13, {255, 0, 255}}, {14, {188, 188, 188}}};
  for (const auto& [n, c] : linear) EXPECT_EQ(p.GetStdRGB(n), c) << n;
  LoadPC8000Palette(p, T::ptColoredDDp, M::pmColor);
  EXPECT_EQ(p.GetStdRGB(10), (TCvStdRGBColor{234, 232, 8}));
  LoadPC8000Palette(p, T::ptColoredDDp, M::pmGray);
  // Gray mode leaves only three entries.
  EXPECT_EQ(p.Count(), 3);
  // Both a type outside the platform and the custom mode fail with error code 87.
  for (const auto& [type, mode] : {std::pair{T::ptRGB888, M::pmColor}, std::pair{T::ptColoredLinear, M::pmCustom}}) {
    try {
      LoadPC8000Palette(p, type, mode);
      ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
      EXPECT_EQ(e.ErrorCode(), 87u);
    }
  }
}

// True when some attribute byte has the same colour number in both nibbles, such as 0x22, so its
// cell shows one colour.
bool HasSolidCell(const TRun& ARun) {
  for (const int32_t attr : ARun.Attributes())
    if (attr >> 4 == (attr & 15)) return true;
  return false;
}

TEST(PC8000, BlackWhiteKeepsTheAttributes) {
  const TRun run = Convert(M::pmBlackWhite, T::ptColoredLinear, TCvCellMethod::cmV1, Photo);
  const TBytes file = run.File();
  ASSERT_EQ(file.size(), 12292u);
  EXPECT_EQ(TBytes(file.begin(), file.begin() + 4), (TBytes{'P', 'C', '8', 0}));
  // Black and white gives each cell colours 0 and 15, so the picture lives only in the pixel
  // bytes, which hold more than two values.
  EXPECT_EQ(run.Attributes(), std::set<int32_t>{0x0F});
  EXPECT_GT(std::set<uint8_t>(file.begin() + 4, file.begin() + 6148).size(), 2u);
  ExpectSameColors(*run.Result, *Read(file, T::ptColoredLinear));
}

TEST(PC8000, FlatColourCellsOfEachMethod) {
  // V1 may fill a cell with one colour, V2 never.
  const auto flat = [](int32_t, int32_t) { return CvColor32(0, 190, 0); };
  EXPECT_TRUE(HasSolidCell(Convert(M::pmColor, T::ptColoredLinear, TCvCellMethod::cmV1, flat)));
  EXPECT_FALSE(HasSolidCell(Convert(M::pmColor, T::ptColoredLinear, TCvCellMethod::cmV2, flat)));
}

TEST(PC8000, DetectionNeedsTheTagAndTheSize) {
  TBytes file(12292, 0);
  file[0] = 'P';
  file[1] = 'C';
  file[2] = '8';
  // The tag and size alone give 9; the .vm2 name raises it to 11.
  for (const auto& [name, bits] : {std::pair<const char*, int>{"p.vm2", 11}, {"p.bin", 9}}) {
    TExactSource source(file, name);
    EXPECT_EQ(TCvPC8000SourceEngine::Detect(*source).Bits(), bits) << name;
  }
  TBytes untagged = file;
  untagged[2] = '9';
  TBytes longer = file;
  longer.push_back(0);
  // A wrong tag byte or a single extra byte is not recognised at all.
  for (const TBytes& other : {untagged, longer}) {
    TExactSource source(other, "p.vm2");
    EXPECT_TRUE(TCvPC8000SourceEngine::Detect(*source).Empty());
  }
}

TEST(PC8000, ConversionsReadBackAsThePreview) {
  struct TCase {
    M Mode;
    T Type;
    TCvCellMethod Method;
  };
  const TCase cases[] = {
      {M::pmGray, T::ptColoredDDp, TCvCellMethod::cmV1},
      {M::pmColor, T::ptColoredLinear, TCvCellMethod::cmV2},
      {M::pmColor, T::ptColoredDDp, TCvCellMethod::cmV1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.Mode)) + " " + std::to_string(int(c.Type)) + " " + std::to_string(int(c.Method)));
    const TRun run = Convert(c.Mode, c.Type, c.Method, Photo);
    ExpectSameColors(*run.Result, *Read(run.File(), c.Type));
    // The options show the mode's colours, the preview all 16.
    EXPECT_EQ(run.Options->GetPalette()->Count(), c.Mode == M::pmGray ? 3 : 16);
    EXPECT_EQ(run.Result->Palette()->Count(), 16);
    if (c.Mode == M::pmGray) {
      std::set<int32_t> numbers;
      // Both nibbles are collected; gray cells use only numbers 1, 14 and 15.
      for (const int32_t attr : run.Attributes()) numbers.insert({attr >> 4, attr & 15});
      EXPECT_EQ(numbers, (std::set<int32_t>{1, 14, 15}));
    }
    if (c.Method == TCvCellMethod::cmV2) {
      EXPECT_FALSE(HasSolidCell(run));
    }
    if (c.Type == T::ptColoredDDp) {
      // Read as "Linear": other colours, the same colour numbers.
      const auto linear = Read(run.File(), T::ptColoredLinear);
      // Reading the file with another type changes the colours but not the pixel indices.
      for (int32_t y = 0; y < 192; ++y)
        for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(linear->GetPixel(x, y), run.Result->GetPixel(x, y)) << x << "," << y;
    }
  }
}

}  // namespace

}  // namespace pc8000_test
