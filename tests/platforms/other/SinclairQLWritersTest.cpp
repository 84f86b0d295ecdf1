// The Sinclair QL writers: header and file sizes, the stored colour values of
// each palette mode, the GD2 colour codes and 16-bit words, and every mode
// read back through the family's readers.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "WriterRunSupport.h"
#include "core/CvExceptions.h"
#include "core/CvRound.h"
#include "core/CvStream.h"
#include "platforms/other/CvOpenPlatformSinclairQL.h"
#include "platforms/other/CvPlatformSinclairQL.h"
#include "platforms/other/CvSavePlatformSinclairQL.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace sinclair_ql_writers_test {

using namespace CvPlatformSinclairQL;
using namespace CvSavePlatformSinclairQL;
using namespace open_test;
using namespace writer_run_test;

namespace {

using M = TCvPaletteMode;
// Writer run with accessors for its output streams: Bytes copies the whole memory of stream
// AIndex, so a test can index it freely, and Extension gives that stream's extension, which the
// tests compare without a leading dot.
struct TRun : TWriterRun {
  TBytes Bytes(int32_t AIndex) const {
    const TCvStream& s = *Streams->GetStream(AIndex);
    return TBytes(s.Memory(), s.Memory() + s.Size());
  }
  std::string Extension(int32_t AIndex) const { return Streams->GetStream(AIndex)->Extension(); }
};

// The palette mode is set before ASetUp runs, so a setup function can still change that or any
// other option. The picture is drawn at AWidth x AHeight from APixel, and ACancel is handed to the
// run unchanged.
TRun Convert(const TCvDestEngine& AEngine, int32_t AWidth, int32_t AHeight, M AMode, const TPixelFn& APixel,
             const TSetUpFn& ASetUp = nullptr, const std::atomic<bool>* ACancel = nullptr) {
  return RunWriterOn<TRun>(
      const_cast<TCvDestEngine&>(AEngine),
      [&](TCvDestEngineOptions& AOptions) {
        AOptions.SetPaletteMode(AMode);
        if (ASetUp) ASetUp(AOptions);
      },
      [&](const TCvDestEngineOptions&) { return DrawPicture(AWidth, AHeight, APixel); }, ACancel);
}

// Red climbs from 0 at column 0 to 255 at column 511, and green from 0 at row 0 to 255 at row 255.
// Blue forms 8 x 8 blocks: (x / 8 ^ y / 8) * 16 kept to its low byte, so x = 8, y = 0 gives 16.
TColor32 Photo(int32_t x, int32_t y) {
  return CvColor32(uint8_t(x * 255 / 511), uint8_t(y * 255 / 255), uint8_t(((x / 8) ^ (y / 8)) * 16));
}

TColor32 White(int32_t, int32_t) { return CvColor32(255, 255, 255); }

// Spreads a 0..63 level over 0..255, for example 63 gives 255 and 1 gives 4.04, rounded to 4.
uint8_t Level63(int32_t AValue) { return uint8_t(CvRound(AValue * 255.0 / 63.0)); }

// The source must be detected by TReader before it is loaded, and the name AName takes part in
// that detection.
template <class TReader>
std::unique_ptr<TCvBitmap> Read(const TBytes& ABytes, const std::string& AName) {
  TExactSource source(ABytes, AName);
  EXPECT_FALSE(TReader::Detect(*source).Empty()) << AName;
  auto bitmap = MakeReader<TReader>(*source)->Load();
  EXPECT_NE(bitmap, nullptr);
  return bitmap;
}

// A file is 10 header bytes plus line bytes times height. For mode 4, 512 wide gives 128 * 256 +
// 10 = 32778, and 500 wide needs 63 words of 8 pixels, that is 126 bytes, giving 126 * 250 + 10 =
// 31510. For mode 8, 254 wide needs 64 words of 4 pixels, so 128 bytes a row.
TEST(SinclairQLWriters, StreamsAndSizesOfTheBasicModes) {
  TCvSinclairQL4Engine mode4;
  TCvSinclairQL8Engine mode8;
  struct TCase {
    const TCvDestEngine* Engine;
    int32_t Width, Height;
    std::vector<std::string> Extensions;
    size_t PicSize;
    int32_t LineBytes;
  };
  const TCase cases[] = {
      {&mode4, 512, 256, {"scr4", "pic"}, 32778, 128},
      {&mode4, 500, 250, {"pic"}, 31510, 126},
      {&mode8, 256, 256, {"scr8", "pic"}, 32778, 128},
      {&mode8, 254, 16, {"pic"}, 64 * 2 * 16 + 10, 128},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Engine->GetModeName() + " " + std::to_string(c.Width));
    const TRun run = Convert(*c.Engine, c.Width, c.Height, M::pmColor, Photo);
    // The raw screen stream comes first and only at the machine's size, and the PIC stream is
    // always last.
    ASSERT_EQ(run.Streams->Count(), int32_t(c.Extensions.size()));
    for (size_t i = 0; i < c.Extensions.size(); ++i) EXPECT_EQ(run.Extension(int32_t(i)), c.Extensions[i]);
    const TBytes pic = run.Bytes(run.Streams->Count() - 1);
    EXPECT_EQ(pic.size(), c.PicSize);
    EXPECT_EQ((pic[6] << 8) | pic[7], c.LineBytes);
    if (c.Extensions.size() == 2) {
      // The raw screen is the PIC file without its 10-byte header.
      EXPECT_EQ(run.Bytes(0), TBytes(pic.begin() + 10, pic.end()));
    }
  }
  const TBytes pic = Convert(mode8, 256, 256, M::pmColor, Photo).Bytes(1);
  // The width field holds 0x0200 = 512 for 256 mode 8 pixels, since mode 8 widths count mode 4
  // pixels. After it come height 256, 128 line bytes and mode byte 8.
  EXPECT_EQ(TBytes(pic.begin(), pic.begin() + 10),
            (TBytes{0x4A, 0xFC, 0x02, 0x00, 0x01, 0x00, 0x00, 0x80, 0x08, 0x00}));
}

TEST(SinclairQLWriters, StoredColourValuesOfTheBasicModes) {
  TCvSinclairQL4Engine mode4;
  TCvSinclairQL8Engine mode8;
  // Black/white stores white as both bits; the bits past the width stay 0.
  {
    const TRun run = Convert(mode4, 500, 8, M::pmBlackWhite, White);
    const TBytes pic = run.Bytes(0);
    for (int32_t y = 0; y < 8; ++y) {
      // Each row starts 126 bytes further on, after the 10-byte header.
      const uint8_t* row = pic.data() + 10 + y * 126;
      for (int32_t i = 0; i < 124; ++i) ASSERT_EQ(row[i], 0xFF) << y << "," << i;
      // Word 62 holds pixels 496..503. Only its first four are inside the width, so the high
      // nibble is set in both the green and the red byte.
      EXPECT_EQ(row[124], 0xF0);  // pixels 496..499, then 4 unused
      EXPECT_EQ(row[125], 0xF0);
    }
  }
  {
    // Width 254 gives 64 words a row. The last word, at row offset 126, holds pixels 252..255, of
    // which only 252 and 253 exist.
    const TRun run = Convert(mode8, 254, 8, M::pmBlackWhite, White);
    const TBytes pic = run.Bytes(0);
    // Green and red set, flash clear, blue set: 0xAA and 0xFF, the last word
    // with two pixels.
    EXPECT_EQ(pic[10], 0xAA);
    EXPECT_EQ(pic[11], 0xFF);
    EXPECT_EQ(pic[10 + 126], 0xA0);
    EXPECT_EQ(pic[10 + 127], 0xF0);
  }
  // Gray (red) shows black, red and white: a green bit never without red.
  const TPixelFn grays = [](int32_t x, int32_t) { return CvColor32(uint8_t(x / 2), uint8_t(x / 2), uint8_t(x / 2)); };
  for (const M mode : {M::pmGrayRed, M::pmGrayGreen}) {
    const TRun run = Convert(mode4, 512, 4, mode, grays);
    const TBytes pic = run.Bytes(0);
    std::set<int32_t> values;
    // Each pixel becomes second-byte bit * 2 + first-byte bit. So 1 means a first-byte bit set
    // alone, which pmGrayRed must never store and pmGrayGreen may.
    for (size_t i = 10; i < pic.size(); i += 2)
      for (int32_t bit = 0; bit < 8; ++bit)
        values.insert(((pic[i + 1] >> bit) & 1) * 2 + ((pic[i] >> bit) & 1));
    EXPECT_EQ(values, mode == M::pmGrayRed ? (std::set<int32_t>{0, 2, 3}) : (std::set<int32_t>{0, 1, 3}));
  }
  // The mode 8 writer refuses pmGray and pmCustom with an EOSError that carries code 87, instead
  // of writing a file.
  for (const M mode : {M::pmGray, M::pmCustom}) {
    try {
      Convert(mode8, 16, 8, mode, Photo);
      ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
      EXPECT_EQ(e.ErrorCode(), 87u);
    }
  }
}

TEST(SinclairQLWriters, GD2CodesAndGrays) {
  TCvPalette256 palette;
  LoadQLGD2Palette(palette);
  ASSERT_EQ(palette.Count(), 256);
  std::set<uint32_t> distinct;
  // Packing each entry as R << 16 | G << 8 | B makes equal colours collide, so 256 set members
  // prove every code has its own colour.
  for (int32_t i = 0; i < 256; ++i) {
    const TCvStdRGBColor c = palette.GetStdRGB(i);
    distinct.insert((uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | c.B);
  }
  EXPECT_EQ(distinct.size(), 256u);
  // Code 0x4B: green 4 x 0 + 2 x 0 + 1, red 4 + 2 + 1, blue 0.
  EXPECT_EQ(palette.GetStdRGB(0x4B), (TCvStdRGBColor{255, 36, 0}));

  TCvSinclairQL16Engine gd2;
  // GD2 mode 16 stores one byte per pixel, hence 64 * 8 + 10 bytes and mode byte 16.
  const TRun run = Convert(gd2, 64, 8, M::pmGray, [](int32_t x, int32_t y) {
    return CvColor32(uint8_t(x * 4), uint8_t(x * 4), uint8_t(y * 30));
  });
  const TBytes pic = run.Bytes(0);
  ASSERT_EQ(pic.size(), 64u * 8 + 10);
  EXPECT_EQ(pic[8], 16);
  const std::set<uint8_t> codes(pic.begin() + 10, pic.end());
  // In gray mode only these seven codes may appear. Requiring more than two of them stops an all
  // black and white result from passing.
  for (const uint8_t code : codes) EXPECT_TRUE(std::set<uint8_t>({0, 28, 31, 224, 227, 252, 255}).count(code)) << int(code);
  EXPECT_GT(codes.size(), 2u);
}

TEST(SinclairQLWriters, PaletteColoursAreStoredWordForWord) {
  // Every colour a 16-bit word can show, as its bytes.
  const TPixelFn rgb565 = [](int32_t x, int32_t y) {
    // Gives each of the 144 pixels a scrambled 16-bit value v.
    const int32_t v = (y * 97 + x * 31) * 131 & 0xFFFF;
    // Red widens its 5 bits to 6 by repeating bit 15 as the low bit, and blue does the same with
    // bit 4. Green takes its 6 bits straight, so v = 0xFFFF gives levels 63, 63 and 63, which is
    // white.
    return CvColor32(Level63((v >> 11) * 2 + (v >> 15)), Level63((v >> 5) & 63),
                     Level63((v & 31) * 2 + ((v >> 4) & 1)));
  };
  TCvSinclairQL32Engine gd32;
  const TRun run32 = Convert(gd32, 24, 6, M::pmColor, rgb565);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const int32_t v = (y * 97 + x * 31) * 131 & 0xFFFF;
      const TBytes pic = run32.Bytes(0);
      const size_t at = 10 + size_t(y * 48 + x * 2);
      // Mode 32 words are stored low byte first, 2 bytes a pixel, so each row takes 48 bytes.
      ASSERT_EQ(pic[at] | (pic[at + 1] << 8), v) << x << "," << y;
    }
  // GD2 33: six-bit levels sharing their low bit W.
  const TPixelFn rgb666 = [](int32_t x, int32_t y) {
    const int32_t w = (x + y) & 1;
    return CvColor32(Level63((x * 5 % 32) * 2 + w), Level63((y * 7 % 32) * 2 + w), Level63((x * 3 % 32) * 2 + w));
  };
  TCvSinclairQL33Engine gd33;
  const TRun run33 = Convert(gd33, 24, 6, M::pmColor, rgb666);
  const TBytes pic = run33.Bytes(0);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const int32_t w = (x + y) & 1;
      // Mode 33 words are high byte first. Green's upper 5 bits sit at 15..11, red's at 10..6 and
      // blue's at 5..1, and bit 0 is the shared W.
      const int32_t v = ((y * 7 % 32) << 11) | ((x * 5 % 32) << 6) | ((x * 3 % 32) << 1) | w;
      const size_t at = 10 + size_t(y * 48 + x * 2);
      ASSERT_EQ((pic[at] << 8) | pic[at + 1], v) << x << "," << y;
    }
}

// Byte 2 lies in the straight part of the sRGB curve, halfway in linear
// light between black (even level 0) and byte 4 (odd level 1): both
// palettes are equally near, and the odd levels win.
TEST(SinclairQLWriters, GD233TieGoesToTheOddLevels) {
  TCvSinclairQL33Engine gd33;
  for (const M mode : {M::pmColor, M::pmGray}) {
    SCOPED_TRACE(int(mode));
    const TRun run = Convert(gd33, 1, 1, mode, [](int32_t, int32_t) { return CvColor32(2, 2, 2); });
    const TBytes pic = run.Bytes(0);
    // A 1 x 1 picture gives the header plus one 2-byte word.
    ASSERT_EQ(pic.size(), 12u);
    // Level index 0 of the odd palette in every channel, W = 1.
    EXPECT_EQ(pic[10], 0x00);
    EXPECT_EQ(pic[11], 0x01);
    // The preview shows the chosen odd level 1, which Level63 turns into byte 4.
    const TCvStdRGBColor shown = run.Result->GetStdRGB(0, 0);
    EXPECT_EQ(int(shown.R), 4);
    EXPECT_EQ(int(shown.G), 4);
    EXPECT_EQ(int(shown.B), 4);
  }
}

TEST(SinclairQLWriters, OrderedDitheringTurnsSerpentineOffAndCancelStops) {
  TCvSinclairQL32Engine gd32;
  TCvSinclairQL33Engine gd33;
  for (const TCvDestEngine* engine : {static_cast<const TCvDestEngine*>(&gd32), static_cast<const TCvDestEngine*>(&gd33)}) {
    SCOPED_TRACE(engine->GetModeName());
    // The options ask for ordered dithering together with serpentine scanning.
    const TRun run = Convert(*engine, 16, 8, M::pmColor, Photo, [](TCvDestEngineOptions& AOptions) {
      AOptions.SetDitherMethod(TCvDitherMethod::dmOrdered4x4);
      AOptions.SetSerpentine(true);
    });
    // The run ends with serpentine switched off when ordered dithering is chosen.
    EXPECT_FALSE(run.Options->Serpentine());
    const std::atomic<bool> cancel{true};
    // A cancel flag that is already set makes the run throw EAbort.
    EXPECT_THROW(Convert(*engine, 16, 8, M::pmColor, Photo, nullptr, &cancel), EAbort);
  }
}

TEST(SinclairQLWriters, EveryModeReadsBackAsThePreview) {
  TCvSinclairQL4Engine mode4;
  TCvSinclairQL8Engine mode8;
  TCvSinclairQL16Engine gd16;
  TCvSinclairQL32Engine gd32;
  TCvSinclairQL33Engine gd33;
  struct TCase {
    const TCvDestEngine* Engine;
    M Mode;
    int32_t Width, Height;
  };
  // Odd widths leave unused bits in the last word of each row.
  const TCase cases[] = {
      {&mode4, M::pmColor, 45, 12},   {&mode4, M::pmGrayGreen, 45, 12}, {&mode4, M::pmBlackWhite, 45, 12},
      {&mode8, M::pmColor, 37, 12},   {&mode8, M::pmBlackWhite, 37, 12}, {&gd16, M::pmColor, 37, 12},
      {&gd16, M::pmGray, 37, 12},     {&gd32, M::pmColor, 37, 12},      {&gd32, M::pmGray, 37, 12},
      {&gd33, M::pmColor, 37, 12},    {&gd33, M::pmGray, 37, 12},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Engine->GetModeName() + " mode " + std::to_string(int(c.Mode)));
    const TRun run = Convert(*c.Engine, c.Width, c.Height, c.Mode, Photo);
    // At these sizes PIC is the only stream, so stream 0 is read back through the PIC reader and
    // must match the writer's preview colour for colour.
    ExpectSameColors(*run.Result, *Read<CvOpenPlatformSinclairQL::TCvSinclairQLPICEngine>(run.Bytes(0), "p.pic"));
  }
  // The raw screens at the machine's size.
  const TRun raw4 = Convert(mode4, 512, 256, M::pmColor, Photo);
  // At 512 x 256 and 256 x 256 stream 0 is the headerless raw screen, which its own reader must
  // read back the same way.
  ExpectSameColors(*raw4.Result, *Read<CvOpenPlatformSinclairQL::TCvSinclairQL4Engine>(raw4.Bytes(0), "p.scr4"));
  const TRun raw8 = Convert(mode8, 256, 256, M::pmColor, Photo);
  ExpectSameColors(*raw8.Result, *Read<CvOpenPlatformSinclairQL::TCvSinclairQL8Engine>(raw8.Bytes(0), "p.scr8"));
}

}  // namespace

}  // namespace sinclair_ql_writers_test
