// The Geneve 9640 (V9938) writers of the TI-99/4A platform: the run words of
// one-colour rows, the paint-program and "yapp" twins, the palette words and
// border byte, and every mode opened again through the G6/G7 reader.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "WriterRunSupport.h"
#include "core/CvStream.h"
#include "platforms/other/CvOpenPlatformTI99.h"
#include "platforms/other/CvSavePlatformTI99.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace ti99_v9938_writers_test {

using namespace CvSavePlatformTI99;
using namespace open_test;
using namespace writer_run_test;

namespace {

using M = TCvPaletteMode;

// Extends the shared run result with byte access to the written streams: File copies one whole
// stream, the 128-byte TIFILES header included, and Data builds on it.
struct TRun : TWriterRun {
  TBytes File(int32_t AIndex) const {
    const TCvStream* s = Streams->GetStream(AIndex);
    return TBytes(s->Memory(), s->Memory() + s->Size());
  }
  // The data behind the header, as long as the header says.
  TBytes Data(int32_t AIndex) const {
    const TBytes f = File(AIndex);
    // The length comes from the header, not from the stream, so the zero padding up to a whole
    // sector is not part of the result; a 1000-byte file has 1024 data bytes in its stream, and
    // only 1000 are kept.
    const int32_t size = CvOpenPlatformTI99::GetTiFilesDataSize(f.data());
    return TBytes(f.begin() + 128, f.begin() + 128 + size);
  }
};

// Runs AEngine with the options ASetUp adjusts, feeding it a picture drawn by APixel at the width
// and height those options report, so every mode gets a source of its own size.
TRun Convert(TCvDestEngine& AEngine, const TPixelFn& APixel, const TSetUpFn& ASetUp) {
  return RunWriterOn<TRun>(AEngine, ASetUp, [&](const TCvDestEngineOptions& AOptions) {
    return DrawPicture(AOptions.GetWidth(), AOptions.GetHeight(), APixel);
  });
}

// Reads a big-endian word: bytes 0x36 and 0x05 at AOffset give 0x3605, the byte order of the
// palette and run words.
uint32_t WordAt(const TBytes& AData, size_t AOffset) { return uint32_t((AData[AOffset] << 8) | AData[AOffset + 1]); }

// A picture with many colours. Red climbs over 512 columns and green over 424 rows, the largest G6
// sizes, so neither passes 255. Blue jumps between blocks of 32x24; at (64, 48) it is (2 x 37 + 2
// x 91) & 0xFF = 0.
TColor32 Photo(int32_t x, int32_t y) {
  return CvColor32(uint8_t(x * 255 / 511), uint8_t(y * 255 / 423), uint8_t(((x / 32) * 37 + (y / 24) * 91) & 0xFF));
}

TEST(TI99V9938, OneColourRowsAreOneRunEach) {
  // (109, 182, 219) are V9938 levels 3, 5 and 6.
  const TColor32 color = CvColor32(109, 182, 219);
  TCvTiV9938G6_512x212Engine g6;
  const TRun run6 = Convert(g6, [&](int32_t, int32_t) { return color; }, [](TCvDestEngineOptions&) {});
  // At 212 rows G6 writes two files: the paint-program one first and the yapp one second.
  ASSERT_EQ(run6.Streams->Count(), 2);
  EXPECT_EQ(run6.Streams->GetStream(0)->Extension(), "MyArtG6FA");
  EXPECT_EQ(run6.Streams->GetStream(1)->Extension(), "yapp");
  const TBytes d6 = run6.Data(0);
  // Border byte, mode byte, 16 palette words of two bytes, and one run word per row, because each
  // row is a single run.
  ASSERT_EQ(d6.size(), 2u + 32 + 212 * 2);
  EXPECT_EQ(d6[0], 0);  // the only colour is the border's nearest
  EXPECT_EQ(d6[1], 0xFA);
  EXPECT_EQ(WordAt(d6, 2), 0x3605u);  // 0RRR0BBB 00000GGG
  // Only entry 0 is used, so the other 15 palette words stay zero.
  for (size_t i = 4; i < 34; ++i) EXPECT_EQ(d6[i], 0) << i;
  // A run word holds the palette index in its top nibble and the length in the rest: 0x0200 is
  // index 0 for 512 pixels, the whole row.
  for (size_t row = 0; row < 212; ++row) EXPECT_EQ(WordAt(d6, 34 + 2 * row), 0x0200u) << row;

  TCvTiV9938G7_256x212Engine g7;
  // Dithering is off, so the one colour maps to a single Screen 8 index instead of a mix.
  const TRun run7 = Convert(g7, [&](int32_t, int32_t) { return color; }, [](TCvDestEngineOptions& o) {
    o.SetDitherMethod(TCvDitherMethod::dmNone);
  });
  EXPECT_EQ(run7.Streams->GetStream(0)->Extension(), "MyArtG700");
  const TBytes d7 = run7.Data(0);
  // G7 has no palette words: only the border, the mode byte and one word per row.
  ASSERT_EQ(d7.size(), 2u + 212 * 2);
  EXPECT_EQ(d7[1], 0x00);
  // The nearest Screen 8 colour: G 182 (5), R 109 (3), B 219 -> 255 (3).
  const uint32_t index = (5 << 5) | (3 << 2) | 3;
  // The index sits in the high byte, and a low byte of 0 is a run of 256, a full G7 row.
  for (size_t row = 0; row < 212; ++row) EXPECT_EQ(WordAt(d7, 2 + 2 * row), index << 8) << row;
}

TEST(TI99V9938, PaintAndYappFilesAreTwins) {
  struct TCase {
    TCvDestEngine* Engine;
    uint8_t Paint, Yapp;
  };
  TCvTiV9938G6_512x192Engine g6;
  TCvTiV9938G7_256x192Engine g7;
  for (const TCase& c : {TCase{&g6, 0xFA, 0xFA}, TCase{&g7, 0x00, 0xFE}}) {
    SCOPED_TRACE(c.Engine->GetModeName());
    const TRun run = Convert(*c.Engine, Photo, [](TCvDestEngineOptions&) {});
    ASSERT_EQ(run.Streams->Count(), 2);
    // The names are set after the conversion, and each goes into its own header at bytes 16 to 25,
    // without its extension and padded with spaces.
    run.Streams->GetStream(0)->SetFileName("picture.MyArt");
    run.Streams->GetStream(1)->SetFileName("other.yapp");
    TBytes paint = run.File(0), yapp = run.File(1);
    ASSERT_EQ(paint.size(), yapp.size());
    // 128 header bytes plus whole 256-byte sectors.
    EXPECT_EQ(paint.size() % 256, 128u);
    EXPECT_EQ(std::string(paint.begin() + 16, paint.begin() + 26), "picture   ");
    EXPECT_EQ(std::string(yapp.begin() + 16, yapp.begin() + 26), "other     ");
    // The mode byte, the data's second byte, is where the twins may differ: for G7 the paint file
    // has 0x00 and the yapp file 0xFE.
    EXPECT_EQ(paint[129], c.Paint);
    EXPECT_EQ(yapp[129], c.Yapp);
    std::fill_n(paint.begin() + 16, 10, 0);
    std::fill_n(yapp.begin() + 16, 10, 0);
    // The headers' times may fall on two sides of a second.
    std::fill_n(paint.begin() + 30, 4, 0);
    std::fill_n(yapp.begin() + 30, 4, 0);
    // With the names, times and mode bytes cleared, both files must match byte for byte, palette
    // and runs included.
    paint[129] = yapp[129] = 0;
    EXPECT_EQ(paint, yapp);
  }
}

TEST(TI99V9938, ShortPalettesArePaddedAndTheBorderIndexesThem) {
  // Black/white: two colours, the white fill is entry 1.
  TCvTiV9938G6_512x424Engine g6;
  const TRun run = Convert(g6, Photo, [](TCvDestEngineOptions& o) {
    o.SetPaletteMode(M::pmBlackWhite);
    o.SetFillColor(0xFFFFFF);
  });
  // At 424 rows only the yapp file is written.
  ASSERT_EQ(run.Streams->Count(), 1);
  EXPECT_EQ(run.Streams->GetStream(0)->Extension(), "yapp");
  const TBytes d = run.Data(0);
  // Mode byte 0x7A for this interlaced mode. Entry 0 is black (0x0000), and entry 1 is white,
  // 0x7707, with red, blue and green all at level 7.
  EXPECT_EQ(d[1], 0x7A);
  EXPECT_EQ(WordAt(d, 2), 0x0000u);
  EXPECT_EQ(WordAt(d, 4), 0x7707u);
  EXPECT_EQ(d[0], 1);
  for (size_t i = 6; i < 34; ++i) EXPECT_EQ(d[i], 0) << i;
}

// G7 refuses a custom palette and G6 refuses the gray-green mode; each conversion throws.
TEST(TI99V9938, AModeTheWriterDoesNotOfferIsRefused) {
  TCvTiV9938G7_256x424Engine g7;
  TCvTiV9938G6_512x192Engine g6;
  EXPECT_THROW(Convert(g7, Photo, [](TCvDestEngineOptions& o) { o.SetPaletteMode(M::pmCustom); }), Exception);
  EXPECT_THROW(Convert(g6, Photo, [](TCvDestEngineOptions& o) { o.SetPaletteMode(M::pmGrayGreen); }), Exception);
}

TEST(TI99V9938, G6RefusesAFixedPaletteOfMoreThan16Colours) {
  TCvPalette256 fixed;
  // Seventeen distinct reds, one more than a G6 palette holds.
  for (int32_t i = 0; i < 17; ++i) fixed.AddStdRGB({uint8_t(i * 15), 0, 0});
  TCvTiV9938G6_512x212Engine g6;
  // Both modes that take a fixed palette must fail with the same message; a conversion that
  // returns counts as a failure.
  for (const M mode : {M::pmColor, M::pmCustom}) {
    try {
      Convert(g6, Photo, [&](TCvDestEngineOptions& o) {
        o.SetPaletteMode(mode);
        o.SetFixedPalette(&fixed);
      });
      ADD_FAILURE() << "accepted in mode " << int(mode);
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "The fixed palette has 17 colors, more than the 16 this mode can show.");
    }
  }
}

// Every mode saved and opened through the G6/G7 reader gives the preview.
TEST(TI99V9938, ConversionsOpenAgainAsThePreview) {
  RegisterOnce("TCvTiG67Engine", RegisterTI99SourceEngines);
  TCvTiV9938G6_512x192Engine g6a;
  TCvTiV9938G6_512x212Engine g6b;
  TCvTiV9938G6_512x424Engine g6c;
  TCvTiV9938G7_256x192Engine g7a;
  TCvTiV9938G7_256x212Engine g7b;
  TCvTiV9938G7_256x424Engine g7c;
  struct TCase {
    TCvDestEngine* Engine;
    M Mode;
    const char* Description;
  };
  const TCase cases[] = {
      {&g6a, M::pmColor, "Geneve 9640 512x192x4 G6 image"},
      {&g6b, M::pmGray, "Geneve 9640 512x212x4 G6 image"},
      {&g6c, M::pmBlackWhite, "Geneve 9640 512x424x4 G6 interlaced image"},
      {&g7a, M::pmGray, "Geneve 9640 256x192x8 G7 image"},
      {&g7b, M::pmBlackWhite, "Geneve 9640 256x212x8 G7 image"},
      {&g7c, M::pmColor, "Geneve 9640 256x424x8 G7 interlaced image"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Engine->GetModeName() + " mode " + std::to_string(int(c.Mode)));
    const TRun run = Convert(*c.Engine, Photo, [&](TCvDestEngineOptions& o) { o.SetPaletteMode(c.Mode); });
    TTempFolder folder;
    // The 424-row modes write only the yapp file and the others write it second, so the last
    // stream is the yapp file in every case.
    const int32_t last = run.Streams->Count() - 1;
    // The neutral name makes the reader find the file by its contents alone.
    const std::filesystem::path path = folder.Write("picture.any", run.File(last));
    std::unique_ptr<TCvFileLoadSource> source;
    const auto engines = FindNativeEngines(path, source);
    ASSERT_GT(engines->GetCount(), 0);
    TCvSourceEngine& reader = *engines->GetEngine(0);
    EXPECT_EQ(reader.GetDescription(), c.Description);
    // The reloaded picture must show the colours of the preview the writer returned.
    ExpectSameColors(*run.Result, *reader.Load());
  }
}

}  // namespace

}  // namespace ti99_v9938_writers_test
