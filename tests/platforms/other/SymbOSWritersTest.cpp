// The SymbOS writers: the colour table and its palette types, the tile and
// band layout of the ".sgx" file, the bits of each 4-colour index and the
// width rule of the "Common" mode.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/other/CvPlatformSymbOS.h"
#include "platforms/other/CvSavePlatformSymbOS.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace symbos_writers_test {

using namespace CvPlatformSymbOS;
using namespace CvSavePlatformSymbOS;
using namespace open_test;

namespace {

using M = TCvPaletteMode;
using T = TCvPaletteType;

// Tests the SymbOS writers by running each destination engine on a picture drawn from a pixel
// function, then checking the bytes of the first output stream against the expected tile layout.
// Convert sets the palette mode and turns dithering off, sizes the picture from the options when
// no size is given, and keeps the options, streams and preview in one run; File copies stream 0
// and is only valid once Convert has filled Streams. At slices the file for byte comparisons.
// Other tests check the palette loaders and the options' default sizes, palette type and mode,
// aspect, error diffusion and width rule.
struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvStreamList> Streams;
  std::unique_ptr<TCvBitmap> Result;
  TBytes File() const {
    const TCvStream& s = *Streams->GetStream(0);
    return TBytes(s.Memory(), s.Memory() + s.Size());
  }
};

// Converts an AWidth x AHeight picture (0: the mode's size) in palette mode AMode.
TRun Convert(const TCvDestEngine& AEngine, M AMode, const std::function<TColor32(int32_t, int32_t)>& APixel,
             int32_t AWidth = 0, int32_t AHeight = 0) {
  TRun run;
  run.Options = const_cast<TCvDestEngine&>(AEngine).CreateOptions();
  run.Options->BeginUpdate();
  run.Options->SetPaletteMode(AMode);
  // With dithering off, each pixel takes its nearest palette entry, so the written bytes follow
  // directly from the pixel function.
  run.Options->SetDitherMethod(TCvDitherMethod::dmNone);
  run.Options->EndUpdate();
  // A width or height of 0 takes the size held by the options, which is the mode's fixed size for
  // the machine modes.
  TBitmap32 picture(AWidth ? AWidth : run.Options->GetWidth(), AHeight ? AHeight : run.Options->GetHeight());
  for (int32_t y = 0; y < picture.Height(); ++y)
    for (int32_t x = 0; x < picture.Width(); ++x) picture.SetPixel(x, y, APixel(x, y));
  const std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  run.Result = AEngine.Convert(&cancel, picture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  return run;
}

TColor32 Gray(int32_t ALevel) {
  // Levels 0..3 give 0, 85, 170 and 255, the four entries of the gray palette checked below.
  const uint8_t v = uint8_t(85 * ALevel);
  return CvColor32(v, v, v);
}

TBytes At(const TBytes& AFile, size_t AOffset, size_t ACount) {
  // A range past the end gives an empty vector, so the comparison fails as a mismatch instead of
  // reading outside the file.
  if (AOffset + ACount > AFile.size()) return {};
  return TBytes(AFile.begin() + std::ptrdiff_t(AOffset), AFile.begin() + std::ptrdiff_t(AOffset + ACount));
}

TEST(SymbOSPalette, TableThroughEachPaletteType) {
  TCvPalette256 p;
  // Entry 0 is levels 2 2 1, entry 6 levels 1 1 2.
  LoadSymbOSPalette(p, T::ptColoredMSX);
  ASSERT_EQ(p.Count(), 16);
  EXPECT_EQ(p.GetStdRGB(0), (TCvStdRGBColor{255, 255, 146}));
  EXPECT_EQ(p.GetStdRGB(6), (TCvStdRGBColor{146, 146, 255}));
  LoadSymbOSPalette(p, T::ptColoredCPC);
  // The same entry 0 comes out as 255, 255, 136 here rather than 255, 255, 146, so level 1 maps to
  // 136 in the CPC type and to 146 in the MSX type.
  EXPECT_EQ(p.GetStdRGB(0), (TCvStdRGBColor{255, 255, 136}));
  EXPECT_EQ(p.GetStdRGB(1), (TCvStdRGBColor{0, 0, 0}));
  LoadSymbOSPalette(p, T::ptColoredLinear);
  // In the linear type, entry 6's level 1 gives exactly half of full intensity in linear light.
  EXPECT_DOUBLE_EQ(p.GetLinRGB(6).R, 0.5);
  EXPECT_DOUBLE_EQ(p.GetLinRGB(6).B, 1.0);
  try {
    // ptRGB888 is not one of the table's types, and the loader must throw EOSError with code 86.
    LoadSymbOSPalette(p, T::ptRGB888);
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), 86u);
  }
  LoadSymbOSGrayPalette(p);
  ASSERT_EQ(p.Count(), 4);
  EXPECT_EQ(p.GetStdRGB(1), (TCvStdRGBColor{85, 85, 85}));
  EXPECT_EQ(p.GetStdRGB(3), (TCvStdRGBColor{255, 255, 255}));
}

TEST(SymbOSWriters, TilesAndBandsOfEachLimit) {
  struct TCase {
    const char* Name;
    std::unique_ptr<TCvDestEngine> Engine;
    M Mode;
    int32_t Width, Height;
    // Per band: its height and its tiles' widths.
    std::vector<std::pair<int32_t, std::vector<int32_t>>> Bands;
  };
  // The expected tile widths never exceed 252 in 4 colours or 508 in 16, and band heights never
  // exceed 255. For example, 720 splits into 252 + 252 + 216, 260 lines into bands of 255 and 5,
  // and 212 lines in 16 colours into bands of 100, 100 and 12.
  TCase cases[] = {
      {"320 x 200 in 4 colours", std::make_unique<TCvSymbOSAmstradCPC320x200x2Engine>(), M::pmGray, 0, 0,
       {{200, {252, 68}}}},
      {"256 x 212 in 16 colours", std::make_unique<TCvSymbOSMSX256x212x4Engine>(), M::pmColor, 0, 0,
       {{100, {256}}, {100, {256}}, {12, {256}}}},
      {"720 wide in 4 colours", std::make_unique<TCvSymbOSEngine>(), M::pmGray, 720, 8, {{8, {252, 252, 216}}}},
      {"600 x 260 in 4 colours", std::make_unique<TCvSymbOSEngine>(), M::pmBlackWhite, 600, 260,
       {{255, {252, 252, 96}}, {5, {252, 252, 96}}}},
      {"1020 wide in 16 colours", std::make_unique<TCvSymbOSEngine>(), M::pmColor, 1020, 8, {{8, {508, 508, 4}}}},
  };
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun run = Convert(*c.Engine, c.Mode, [](int32_t x, int32_t y) { return Gray((x + y) % 4); }, c.Width,
                             c.Height);
    const TBytes file = run.File();
    const bool colour = c.Mode == M::pmColor;
    size_t at = 0;
    for (size_t band = 0; band < c.Bands.size(); ++band) {
      const int32_t h = c.Bands[band].first;
      for (int32_t w : c.Bands[band].second) {
        SCOPED_TRACE(at);
        if (colour) {
          // Two pixels a byte: a 508-pixel tile has 254 bytes a row, and its header stores 254 and
          // then 508 as 16-bit words, followed by the height as a 16-bit word.
          const int32_t bytes = (w + 1) / 2;
          EXPECT_EQ(At(file, at, 8), (TBytes{64, 5, uint8_t(bytes), uint8_t(bytes >> 8), uint8_t(2 * bytes),
                                             uint8_t((2 * bytes) >> 8), uint8_t(h), 0}));
          at += 8 + size_t(bytes) * size_t(h);
        } else {
          // Four pixels a byte, with single-byte fields: a 68-pixel tile has 17 bytes a row and a
          // header of 17, 68, height.
          const int32_t bytes = (w + 3) / 4;
          EXPECT_EQ(At(file, at, 3), (TBytes{uint8_t(bytes), uint8_t(w), uint8_t(h)}));
          at += 3 + size_t(bytes) * size_t(h);
        }
      }
      const bool last = band + 1 == c.Bands.size();
      // Each band ends with a 3-byte record: 0xFF, 0, 0 when another band follows, and 0, 0, 0
      // after the last one.
      EXPECT_EQ(At(file, at, 3), (TBytes{uint8_t(last ? 0 : 0xFF), 0, 0}));
      at += 3;
    }
    // The file must end right after the last band's record, with no bytes left over.
    EXPECT_EQ(file.size(), at);
  }
}

TEST(SymbOSWriters, BitsOfEachFourColourIndex) {
  // Gray index i at column x with i = x mod 4: 0 the high bit, 1 both, 2 the
  // low bit, 3 none; 8 columns, so 2 bytes a row.
  TCvSymbOSEngine engine;
  const TRun run = Convert(engine, M::pmGray, [](int32_t x, int32_t) { return Gray(x % 4); }, 8, 8);
  const TBytes file = run.File();
  // 3 header bytes, 2 bytes for each of the 8 rows, and the 3-byte end record: 22 bytes.
  ASSERT_EQ(file.size(), 3u + 2 * 8 + 3);
  // Pixels 0..3 hold gray indices 0, 1, 2, 3. Their high bits 1, 1, 0, 0 form the high nibble C,
  // and their low bits 0, 1, 1, 0 form the low nibble 6.
  EXPECT_EQ(At(file, 0, 5), (TBytes{2, 8, 8, 0xC6, 0xC6}));
  // An odd width in gray stays: 7 columns, the last pixel's bits and the
  // padding stay 0.
  const TRun odd = Convert(engine, M::pmGray, [](int32_t x, int32_t) { return Gray(x < 4 ? x : 1); }, 7, 8);
  // Pixels 4..6 are index 1 (both bits) and pixel 7 is padding, so each nibble is 1110, which
  // gives 0xEE.
  EXPECT_EQ(At(odd.File(), 0, 5), (TBytes{2, 7, 8, 0xC6, 0xEE}));
}

TEST(SymbOSWriters, BlackAndWhiteBytesHoldOnlyHighBits) {
  TCvSymbOSAmstradCPC640x200x1Engine engine;
  const TRun run = Convert(engine, M::pmBlackWhite, [](int32_t x, int32_t y) {
    return ((x / 3 + y) & 1) != 0 ? CvColor32(255, 255, 255) : CvColor32(0, 0, 0);
  });
  const TBytes file = run.File();
  bool sawBlack = false, sawWhite = false;
  size_t at = 0;
  // 640 pixels make three tiles (252 + 252 + 136) in a single band.
  for (int32_t tile = 0; tile < 3; ++tile) {
    // A 4-colour tile header is bytes per row, width, height, so the row size is at offset 0 and
    // the height at offset 2.
    const size_t bytes = file.at(at), height = file.at(at + 2);
    for (size_t i = 0; i < bytes * height; ++i) {
      const uint8_t b = file.at(at + 3 + i);
      EXPECT_EQ(b & 0x0F, 0) << i;
      sawBlack |= b != 0;
      // Both flags must end up true, so the picture cannot be written as one uniform value.
      sawWhite |= (b & 0xF0) != 0xF0;
    }
    at += 3 + bytes * height;
  }
  EXPECT_TRUE(sawBlack && sawWhite);
  // Only one band, so the end record 0, 0, 0 follows the third tile directly.
  EXPECT_EQ(At(file, at, 3), (TBytes{0, 0, 0}));
}

TEST(SymbOSWriters, SixteenColourNibbles) {
  // Table entry 1 is black, entry 8 white: left pixel high nibble.
  TCvSymbOSEngine engine;
  const TRun run = Convert(engine, M::pmColor, [](int32_t x, int32_t) {
    return (x & 1) == 0 ? CvColor32(0, 0, 0) : CvColor32(255, 255, 255);
  }, 8, 8);
  // Offset 8 skips the 16-colour tile header. In 0x18, the black left pixel (entry 1) sits in the
  // high nibble and the white right pixel (entry 8) in the low one.
  EXPECT_EQ(At(run.File(), 8, 4), (TBytes{0x18, 0x18, 0x18, 0x18}));
}

TEST(SymbOSOptions, OddWidthGrowsInColourOnly) {
  auto options = TCvDestEngineOptions::Create<TCvSymbOSEngineOptions>();
  options->SetWidth(7);
  // In the default colour mode an odd width is rounded up to even, so 7 becomes 8.
  EXPECT_EQ(options->GetWidth(), 8);
  options->SetPaletteMode(M::pmGray);
  EXPECT_EQ(options->GetWidth(), 8);
  options->SetWidth(7);
  // In gray mode a newly set odd width stays as it is; switching back to colour rounds it up
  // again.
  EXPECT_EQ(options->GetWidth(), 7);
  options->SetPaletteMode(M::pmColor);
  EXPECT_EQ(options->GetWidth(), 8);
  // The machine modes keep their size.
  auto fixed = TCvDestEngineOptions::Create<TCvSymbOSMSX256x212x4EngineOptions>();
  // A machine mode ignores SetWidth and keeps its fixed size.
  fixed->SetWidth(101);
  EXPECT_EQ(fixed->GetWidth(), 256);
  EXPECT_EQ(fixed->GetHeight(), 212);
}

TEST(SymbOSOptions, DefaultsOfEachMode) {
  using A = TCvPixelAspect;
  struct TCase {
    std::unique_ptr<TCvDestEngine> Engine;
    const char* Name;
    int32_t Width, Height;
    T Type;
    M Mode;
    A Aspect;
  };
  TCase cases[] = {
      {std::make_unique<TCvSymbOSEngine>(), "Common", 0, 0, T::ptColoredLinear, M::pmColor, A::pa1x1},
      {std::make_unique<TCvSymbOSAmstradCPC320x200x2Engine>(), "Amstrad CPC 320x200x2", 320, 200, T::ptColoredCPC,
       M::pmGray, A::pa5x6},
      {std::make_unique<TCvSymbOSAmstradCPC640x200x1Engine>(), "Amstrad CPC 640x200x1", 640, 200, T::ptColoredCPC,
       M::pmBlackWhite, A::pa5x12},
      {std::make_unique<TCvSymbOSAmstradPCW720x256x1Engine>(), "Amstrad PCW/Joyce 720x256x1", 720, 256,
       T::ptColoredCPC, M::pmBlackWhite, A::pa1x2},
      {std::make_unique<TCvSymbOSAmstradNC480x128x1Engine>(), "Amstrad NC 480x128x1", 480, 128, T::ptColoredCPC,
       M::pmBlackWhite, A::pa1x1},
      {std::make_unique<TCvSymbOSMSX256x212x4Engine>(), "MSX 256x212x4", 256, 212, T::ptColoredMSX, M::pmColor,
       A::pa1_138x1},
      {std::make_unique<TCvSymbOSMSX512x212x2Engine>(), "MSX 512x212x2", 512, 212, T::ptColoredMSX, M::pmGray,
       A::pa1_138x2},
      {std::make_unique<TCvSymbOSMSX512x212x4Engine>(), "MSX 512x212x4", 512, 212, T::ptColoredMSX, M::pmColor,
       A::pa1_138x2},
  };
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Engine->GetPlatformName(), "SymbOS");
    EXPECT_EQ(c.Engine->GetModeName(), c.Name);
    const auto options = c.Engine->CreateOptions();
    EXPECT_EQ(options->GetWidth(), c.Width);
    EXPECT_EQ(options->GetHeight(), c.Height);
    EXPECT_EQ(options->PaletteType(), c.Type);
    EXPECT_EQ(options->PaletteMode(), c.Mode);
    EXPECT_EQ(options->PixelAspect(), c.Aspect);
    // Every mode starts with error diffusion at 90.
    EXPECT_EQ(options->ErrorDiffusion(), 90);
  }
}

}  // namespace

}  // namespace symbos_writers_test
