// The MSX Screen 3 writer "3 64x48x4": the 1543-byte pattern-table file made
// from small crafted pictures in each palette mode.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <vector>

#include "MSXWriterTestSupport.h"
#include "core/CvStream.h"
#include "platforms/msx/CvSavePlatformMSX.h"

using namespace CvSavePlatformMSX;
using namespace msx_writer_test;

namespace {

// Read little-endian, 0x05FF is the end address 1535, which is the 1543-byte file minus 8; the
// start and execution addresses are 0.
const TBytes Scr3Header = {0xFE, 0x00, 0x00, 0xFF, 0x05, 0x00, 0x00};

// Adds the sc3 extension check to each File() call, so every test that reads the file also checks
// its extension.
struct TScreen3Run : TWriterRun {
  TBytes File() const {
    const TBytes file = TWriterRun::File();
    EXPECT_EQ(Streams->GetExtension(0), "sc3");
    return file;
  }
  // Every colour number in the pattern table.
  std::set<int> Nibbles() const {
    // Starts at 7 to skip the header, and splits each byte into both nibbles because one byte
    // carries two blocks.
    const TBytes file = File();
    std::set<int> result;
    for (size_t i = 7; i < file.size(); ++i) {
      result.insert(file[i] >> 4);
      result.insert(file[i] & 15);
    }
    return result;
  }
};

// Builds a fresh engine on each call, so no option state carries over between conversions.
TScreen3Run ConvertScreen3(const TBitmap32& APicture, TCvPaletteMode AMode,
             const std::function<void(TCvDestEngineOptions&)>& ASetUp = {}) {
  TCvMSXScr3Engine engine;
  return RunWriter<TScreen3Run>(engine, APicture, AMode, ASetUp);
}

TBitmap32 Screen3Filled(TColor32 AColor) {
  TBitmap32 picture(64, 48);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) picture.ScanLine(y)[x] = AColor;
  return picture;
}

// A picture that runs through hues and brightness.
TBitmap32 Screen3Gradient() {
  TBitmap32 picture(64, 48);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x)
      picture.ScanLine(y)[x] = CvColor32(uint8_t(x * 4), uint8_t(y * 5), uint8_t(255 - x * 2 - y));
  return picture;
}

TEST(MSXScreen3, Registration) {
  TCvMSXScr3Engine engine;
  EXPECT_EQ(engine.GetPlatformName(), "MSX");
  EXPECT_EQ(engine.GetModeName(), "3 64x48x4");
  EXPECT_EQ(engine.GetPreviewZoom(), 4);
  const auto options = engine.CreateOptions();
  EXPECT_EQ(options->GetWidth(), 64);
  EXPECT_EQ(options->GetHeight(), 48);
  // The width is fixed at 64, so this setter has no effect.
  options->SetWidth(100);
  EXPECT_EQ(options->GetWidth(), 64);
  EXPECT_EQ(options->NativePixelAspect(), TCvPixelAspect::pa1_138x1);
  EXPECT_EQ(options->PaletteMode(), TCvPaletteMode::pmColor);
  EXPECT_EQ(options->DitherMethod(), TCvDitherMethod::dmNone);
}

TEST(MSXScreen3, AllWhiteIsTheHeaderAndFF) {
  const TScreen3Run run = ConvertScreen3(Screen3Filled(CvColor32(255, 255, 255)), TCvPaletteMode::pmColor);
  TBytes expected = Scr3Header;
  // All 1536 data bytes are 0xFF, which is colour 15 in both nibbles.
  expected.resize(1543, 0xFF);
  EXPECT_EQ(run.File(), expected);
  ASSERT_NE(run.Result, nullptr);
  EXPECT_EQ(run.Result->Width(), 64);
  EXPECT_EQ(run.Result->Height(), 48);
  EXPECT_EQ(run.Result->GetStdRGB(10, 10), StdRGBColor(255, 255, 255));
}

TEST(MSXScreen3, BlockAddresses) {
  // Block (3, 9): byte 7 + (9 mod 8) + (3 div 2) x 8 + (9 div 8) x 256 = 272, low nibble.
  // Block (40, 47): 7 + 7 + 20 x 8 + 5 x 256 = 1454, high nibble.
  TBitmap32 picture = Screen3Filled(CvColor32(255, 255, 255));
  picture.ScanLine(9)[3] = CvColor32(0, 0, 0);
  picture.ScanLine(47)[40] = CvColor32(0, 0, 0);
  const TBytes file = ConvertScreen3(picture, TCvPaletteMode::pmColor).File();
  for (size_t i = 7; i < file.size(); ++i) {
    // An even x lands in the high nibble and an odd x in the low one: (3, 9) gives 0xF1, (40, 47)
    // gives 0x1F, and every other byte stays white 0xFF.
    const uint8_t expected = i == 272 ? 0xF1 : (i == 1454 ? 0x1F : 0xFF);
    EXPECT_EQ(file[i], expected) << i;
  }
}

TEST(MSXScreen3, ModesWriteTheirColourNumbersOnly) {
  struct TCase {
    TCvPaletteMode Mode;
    TCvDitherMethod Method;
    // The colour numbers a mode may write; gray adds 14 between black 1 and white 15.
    std::set<int> Allowed;
  };
  for (const TCase& c : {
           TCase{TCvPaletteMode::pmBlackWhite, TCvDitherMethod::dmNone, {1, 15}},
           TCase{TCvPaletteMode::pmBlackWhite, TCvDitherMethod::dmFloydSteinberg, {1, 15}},
           TCase{TCvPaletteMode::pmGray, TCvDitherMethod::dmNone, {1, 14, 15}},
           TCase{TCvPaletteMode::pmGray, TCvDitherMethod::dmOrdered4x4, {1, 14, 15}},
           TCase{TCvPaletteMode::pmColor, TCvDitherMethod::dmNone,
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
           TCase{TCvPaletteMode::pmColor, TCvDitherMethod::dmFloydSteinberg,
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
       }) {
    SCOPED_TRACE(::testing::Message() << int(c.Mode) << " " << int(c.Method));
    // The dither method is set through ASetUp, so it is in place before EndUpdate.
    const TScreen3Run run = ConvertScreen3(Screen3Gradient(), c.Mode, [&](TCvDestEngineOptions& o) { o.SetDitherMethod(c.Method); });
    const std::set<int> nibbles = run.Nibbles();
    const TBytes file = run.File();
    EXPECT_EQ(TBytes(file.begin(), file.begin() + 7), Scr3Header);
    for (int n : nibbles) EXPECT_TRUE(c.Allowed.count(n)) << n;
    // Colour 0 (transparent) never, and more than one colour on a gradient.
    EXPECT_EQ(nibbles.count(0), 0u);
    // A gradient must produce more than one colour number in every mode.
    EXPECT_GT(nibbles.size(), 1u);
  }
}

TEST(MSXScreen3, BlackIsColourOne) {
  const TScreen3Run run = ConvertScreen3(Screen3Filled(CvColor32(0, 0, 0)), TCvPaletteMode::pmColor);
  // Pure black maps to colour 1, not to the transparent 0.
  EXPECT_EQ(run.Nibbles(), std::set<int>{1});
}

TEST(MSXScreen3, ModeChangesTheResult) {
  const TBytes color = ConvertScreen3(Screen3Gradient(), TCvPaletteMode::pmColor).File();
  const TBytes gray = ConvertScreen3(Screen3Gradient(), TCvPaletteMode::pmGray).File();
  const TBytes bw = ConvertScreen3(Screen3Gradient(), TCvPaletteMode::pmBlackWhite).File();
  // Each palette mode must change the bytes written for the same picture.
  EXPECT_NE(color, gray);
  EXPECT_NE(gray, bw);
  // pmColor17 is not one of this writer's modes, so Convert throws.
  EXPECT_THROW(ConvertScreen3(Screen3Gradient(), TCvPaletteMode::pmColor17), Exception);
}

}  // namespace
