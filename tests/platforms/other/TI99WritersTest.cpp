// The TI-99/4A file layer and the TMS9918A writers: the TIFILES header and
// its names, the palettes, the table layouts, the cell candidates, and
// conversions read back through the family's readers.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "WriterRunSupport.h"
#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/other/CvOpenPlatformTI99.h"
#include "platforms/other/CvPlatformTI99.h"
#include "platforms/other/CvSavePlatformTI99.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace ti99_writers_test {

using namespace CvPlatformTI99;
using namespace CvSavePlatformTI99;
using namespace open_test;
using namespace writer_run_test;

namespace {

using M = TCvPaletteMode;
using T = TCvPaletteType;

// Copies the whole stream, header and data, into a byte vector.
TBytes BytesOf(const TCvStream& AStream) { return TBytes(AStream.Memory(), AStream.Memory() + AStream.Size()); }

// The ten header bytes from offset 16 hold the stored file name.
std::string HeaderName(const TCvStream& AStream) {
  return std::string(reinterpret_cast<const char*>(AStream.Memory()) + 16, 10);
}

// A fixed clock, so that headers do not depend on the day the test runs.
class TFixedClock {
public:
  // The clock function reads the static GWhen, so the lambda captures nothing. A second clock
  // alive at the same time would overwrite GWhen, and the destructor of either one clears the
  // clock for both.
  explicit TFixedClock(TCvTiDateTime AWhen) {
    GWhen = AWhen;
    SetTiFilesClock([] { return GWhen; });
  }
  // Clears the fixed clock when the guard leaves scope.
  ~TFixedClock() { SetTiFilesClock(nullptr); }

private:
  static inline TCvTiDateTime GWhen;
};

TEST(TI99Files, HeaderFieldsFollowTheDataSize) {
  const TFixedClock clock({2026, 3, 14, 15, 9, 26});
  struct TCase {
    bool Program;
    int32_t Size;
    uint8_t Sectors, Flags, PerSector, Eof, RecordLength, RecordsLow, RecordsHigh;
    int64_t PaddedData;
  };
  // Worked case: 1000 data bytes take 4 sectors, and 1000 % 256 = 232 is the end-of-file byte;
  // with 128-byte records, 2 fit a sector and 8 records hold the data. The last case has 65664
  // bytes, which take 257 sectors (bytes 8 and 9 both 1) and 513 records, stored low byte first as
  // 1 and then 2.
  const TCase cases[] = {
      {true, 6144, 24, 0x01, 0, 0, 0, 0, 0, 6144},
      {true, 32, 1, 0x01, 0, 32, 0, 0, 0, 256},
      {false, 1000, 4, 0x00, 2, 232, 128, 8, 0, 1024},
      {false, 65536 + 128, 1, 0x00, 2, 128, 128, 1, 2, 65536 + 256},
  };
  for (const TCase& c : cases) {
    // Program streams set flag 0x01 and have no records; the other kind is a data file of 128-byte
    // records. Both start filled with Size bytes of 0x5A.
    auto stream = c.Program ? TCvTiStream::CreateProgram("X", c.Size, 0x5A) : TCvTiStream::Create("X", c.Size, 0x5A);
    // The data is already there, yet the position stands at its start, right after the 128-byte
    // header.
    EXPECT_EQ(stream->Position(), 128);
    // Padding rounds the data up to whole 256-byte sectors with zero bytes: 32 bytes become 256,
    // and 6144 stays as it is.
    stream->PadToSector();
    const TBytes b = BytesOf(*stream);
    SCOPED_TRACE(c.Size);
    EXPECT_EQ(TBytes(b.begin(), b.begin() + 8), (TBytes{7, 'T', 'I', 'F', 'I', 'L', 'E', 'S'}));
    // The high byte of the sector count is 1 only for the 257-sector case.
    EXPECT_EQ(b[8], uint8_t(c.Size > 65535 ? 1 : 0));
    EXPECT_EQ(b[9], c.Sectors);
    EXPECT_EQ(b[10], c.Flags);
    EXPECT_EQ(b[11], c.PerSector);
    EXPECT_EQ(b[12], c.Eof);
    EXPECT_EQ(b[13], c.RecordLength);
    EXPECT_EQ(b[14], c.RecordsLow);
    EXPECT_EQ(b[15], c.RecordsHigh);
    EXPECT_EQ(b[28], 0xFF);
    EXPECT_EQ(b[29], 0xFF);
    // 15:09:26 and 14 March (20)26.
    EXPECT_EQ((b[30] << 8) | b[31], (15 << 11) | (9 << 5) | 13);
    EXPECT_EQ((b[32] << 8) | b[33], (26 << 9) | (3 << 5) | 14);
    EXPECT_EQ(int64_t(b.size()), 128 + c.PaddedData);
    EXPECT_EQ(b[128 + size_t(c.Size) - 1], 0x5A);
    // Padding is zero.
    EXPECT_EQ(b.back(), c.PaddedData == c.Size ? 0x5A : 0);
  }
}

// The year field, the top seven bits of the date word, holds the year modulo 100: 1999 gives 99
// and 2000 gives 0.
TEST(TI99Files, YearsBeforeAndFrom2000) {
  for (const auto& [year, field] : {std::pair{1999, 99}, std::pair{2026, 26}, std::pair{2000, 0}}) {
    const TFixedClock clock({year, 12, 31, 23, 59, 59});
    auto stream = TCvTiStream::CreateProgram("X", 1, 0);
    const uint8_t* h = stream->Memory();
    EXPECT_EQ(h[32] >> 1, field) << year;
  }
}

TEST(TI99Files, TheSavedNameGoesIntoTheHeader) {
  struct TCase {
    int32_t Letter;  // -1: a plain stream
    const char* Saved;
    const char* Stored;
  };
  const TCase cases[] = {
      {-1, "my.pic", "my_pic    "},     {-1, "LONGERNAME.DAT", "LONGERNAME"}, {0, "A.TIAP", "A_P       "},
      {0, "X_P.TIAP", "X_P       "},   {0, "ABCDEFGHI.TIAP", "ABCDEFGH_P"},  {1, "HOUSE_P.TIAC", "HOUSE_C   "},
      {2, "PICTURE.TIAM", "PICTURE_M "}, {0, "x_p.TIAP", "x_p_P     "},     {0, "a.b\x01.TIAP", "a_b__P    "},
  };
  // A plain stream keeps the whole saved name, turns dots and other odd characters into
  // underscores, and cuts it to ten characters. A stream made with a letter (0, 1 and 2 give P, C
  // and M) drops the extension, replaces a trailing upper-case _P with its own suffix, and cuts
  // the stem so the suffix fits, as ABCDEFGH_P shows. A lower-case _p stays part of the stem.
  for (const TCase& c : cases) {
    std::unique_ptr<TCvTiStream> stream;
    if (c.Letter < 0)
      stream = TCvTiStream::Create("X", 4, 0);
    else
      stream = std::make_unique<TCvTiPCMStream>(c.Letter, 4, 0);
    stream->SetFileName(c.Saved);
    EXPECT_EQ(HeaderName(*stream), c.Stored) << c.Saved;
  }
  // A G stream drops only its last extension, so my.pic.yapp is stored as my_pic.
  TCvTiGStream g("yapp", 4, 0);
  g.SetFileName("my.pic.yapp");
  EXPECT_EQ(HeaderName(g), "my_pic    ");
  // The mode byte is the data's second byte, at offset 129 in the file.
  g.SetModeByte(0xFA);
  EXPECT_EQ(g.Memory()[129], 0xFA);
}

TEST(TI99Palettes, KindsAndModes) {
  TCvPalette256 p;
  // MSX colour has 16 entries: entry 0 is skipped as transparent, and entry 1 is near black.
  LoadTI99Palette(p, T::ptTI99MSX, M::pmColor);
  ASSERT_EQ(p.Count(), 16);
  EXPECT_TRUE(p.PColors(0)->Skip);
  EXPECT_FALSE(p.PColors(1)->Skip);
  EXPECT_EQ(p.GetStdRGB(1), (TCvStdRGBColor{1, 1, 1}));
  EXPECT_EQ(p.GetStdRGB(13), (TCvStdRGBColor{183, 102, 181}));
  LoadTI99Palette(p, T::ptTI99Convert9918, M::pmGray);
  EXPECT_EQ(p.Count(), 3);
  EXPECT_EQ(p.GetStdRGB(1), (TCvStdRGBColor{200, 200, 200}));
  LoadTI99Palette(p, T::ptTI99Adam, M::pmBlackWhite);
  ASSERT_EQ(p.Count(), 2);
  EXPECT_EQ(p.GetStdRGB(1), (TCvStdRGBColor{255, 255, 255}));
  LoadTI99Palette(p, T::ptTI99Calculated, M::pmColor);
  EXPECT_EQ(p.GetStdRGB(15), (TCvStdRGBColor{255, 255, 255}));
  // The gray-green mode leaves the palette empty, and an unknown type throws EOSError.
  LoadTI99Palette(p, T::ptTI99MSX, M::pmGrayGreen);
  EXPECT_EQ(p.Count(), 0);
  try {
    LoadTI99Palette(p, TCvPaletteType(64), M::pmColor);
    ADD_FAILURE() << "kind 64 accepted";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), 87u);
  }
}

TEST(TI99Screens, WherePixelsAndColoursLie) {
  // Pattern and colour bytes share one layout: byte = y % 8 + (x / 8) x 8 + (y / 8) x 256, using
  // bit 7 - x % 8. SetAttr takes the cell column x / 8, so (13, 21) and column 1 both reach byte
  // 525.
  std::vector<uint8_t> patterns(6144), colors(6144);
  TCvTiColorScreen screen(patterns, colors);
  screen.SetPixel(13, 21, 1);  // byte 5 + 2 x 256 + 1 x 8, bit 2
  // A colour byte holds the ink code in its high nibble and the paper code in its low nibble.
  screen.SetAttr(1, 21, 0xB4);
  EXPECT_EQ(patterns[525], 0x04);
  EXPECT_EQ(colors[525], 0xB4);
  // When mirrored, x becomes 255 - x and the cell column becomes 31 - column, so both calls land
  // on byte 525 again.
  screen.SetMirrored(true);
  screen.SetPixel(255 - 13, 21, 0);
  screen.SetAttr(30, 21, 0x4B);
  EXPECT_EQ(patterns[525], 0x00);
  EXPECT_EQ(colors[525], 0x4B);
  screen.SetPixel(0, 191, 1);  // column 255: 7 + 23 x 256 + 31 x 8, bit 0
  EXPECT_EQ(patterns[6143], 0x01);

  std::vector<uint8_t> bw(6144);
  TCvTiBWScreen mono(bw);
  mono.SetPixel(8, 1, 0);  // black sets the bit
  EXPECT_EQ(bw[9], 0x80);
  EXPECT_EQ(mono.GetPixel(8, 1), 0);
  mono.SetPixel(8, 1, 1);
  EXPECT_EQ(bw[9], 0x00);

  // Indexes of the 15 colours become codes v + 1, even x in the high nibble.
  std::vector<uint8_t> multi(1536);
  // Block (x, y) lies in byte y % 8 + (x / 2) x 8 + (y / 8) x 256.
  TCvTi9918A6448Screen blocks(multi);
  blocks.SetPixel(0, 0, 0);
  blocks.SetPixel(1, 0, 14);
  blocks.SetPixel(2, 9, 5);  // 1 + 1 x 8 + 1 x 256
  // (0, 0) puts code 1 in the high nibble and (1, 0) puts code 15 in the low one, giving 0x1F; (2,
  // 9) puts code 6 in the high nibble of byte 265.
  EXPECT_EQ(multi[0], 0x1F);
  EXPECT_EQ(multi[265], 0x60);
  std::vector<uint8_t> tall(6144);
  TCvTi9918A64Screen colorTable(tall);
  colorTable.SetPixel(63, 191, 9);  // 7 + 31 x 8 + 23 x 256, low nibble
  EXPECT_EQ(tall[6143], 0x0A);

  // Pair i x 15 + j: code i + 1 in the first frame, j + 1 in the second.
  std::vector<uint8_t> f1(1536), f2(1536);
  TCvTi9918A6448GigaScreen dual(f1, f2);
  dual.SetPixel(3, 47, 14 * 15 + 0);  // 7 + 1 x 8 + 5 x 256, low nibble
  dual.SetPixel(4, 0, 2 * 15 + 6);
  // Pair 14 x 15 + 0 gives codes 15 and 1 in the low nibbles of byte 1295. Pair 2 x 15 + 6 at (4,
  // 0), in byte 16, gives 3 and 7 in the high nibbles.
  EXPECT_EQ(f1[1295], 0x0F);
  EXPECT_EQ(f2[1295], 0x01);
  EXPECT_EQ(f1[16], 0x30);
  EXPECT_EQ(f2[16], 0x70);
}

TEST(TI99Cells, CandidateLists) {
  TCvPalette256 p;
  LoadTI99Palette(p, T::ptTI99Convert9918, M::pmColor);
  // Each candidate is a paper and ink pair of palette codes.
  auto pair = [](const TCvCellPaletteList& AList, int32_t AIndex) {
    const auto* c = dynamic_cast<const TCvCellPaperIncPalette*>(AList.GetPalette(AIndex));
    return std::pair{c->Paper(), c->Ink()};
  };
  auto noTransparent = [&](const TCvCellPaletteList& AList) {
    for (int32_t i = 0; i < AList.Count(); ++i)
      if (pair(AList, i).first == 0 || pair(AList, i).second == 0) return false;
    return true;
  };
  const TCvTiColorPaletteList v1(&p, false), v2(&p, true);
  // V1 lists the 15 one-colour cells (1, 1) to (15, 15) first, then the 105 pairs of two different
  // codes from (1, 2) to (14, 15); code 0 never appears.
  ASSERT_EQ(v1.Count(), 120);
  EXPECT_EQ(pair(v1, 0), (std::pair{1, 1}));
  EXPECT_EQ(pair(v1, 14), (std::pair{15, 15}));
  EXPECT_EQ(pair(v1, 15), (std::pair{1, 2}));
  EXPECT_EQ(pair(v1, 119), (std::pair{14, 15}));
  // V2 keeps only the 105 two-colour pairs with paper below ink, listing (1, 2) to (1, 15) before
  // (2, 3).
  ASSERT_EQ(v2.Count(), 105);
  EXPECT_EQ(pair(v2, 0), (std::pair{1, 2}));
  EXPECT_EQ(pair(v2, 13), (std::pair{1, 15}));
  EXPECT_EQ(pair(v2, 14), (std::pair{2, 3}));
  EXPECT_TRUE(noTransparent(v1));
  // The gray lists use codes 1, 14 and 15: g1 adds their three one-colour cells to the three pairs
  // that g2 holds.
  const TCvTiGrayPaletteList g1(&p, false), g2(&p, true);
  ASSERT_EQ(g1.Count(), 6);
  ASSERT_EQ(g2.Count(), 3);
  EXPECT_EQ(pair(g1, 1), (std::pair{14, 14}));
  EXPECT_EQ(pair(g2, 0), (std::pair{1, 14}));
  EXPECT_EQ(pair(g2, 2), (std::pair{14, 15}));
}

// The list a conversion builds, counted.
class TCountingImage : public TCvTi9918AImage {
public:
  using TCvTi9918AImage::TCvTi9918AImage;
  // Records how many candidates the base class built and passes the list on unchanged.
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override {
    auto list = TCvTi9918AImage::CreatePaletteList();
    Count = list->Count();
    return list;
  }
  int32_t Count = 0;
};

TEST(TI99Cells, OrderedDitheringDropsTheOneColourCells) {
  // Error diffusion keeps the 120 V1 candidates, while ordered dithering keeps the 105 without
  // one-colour cells.
  const std::pair<TCvDitherMethod, int32_t> cases[] = {{TCvDitherMethod::dmFloydSteinberg, 120},
                                                       {TCvDitherMethod::dmOrdered4x4, 105}};
  for (const auto& [method, count] : cases) {
    auto options = TCvDestEngineOptions::Create<TCvTi9918AEngineOptions>();
    options->SetDitherMethod(method);
    LoadTI99Palette(*options->GetPalette(), T::ptTI99MSX, M::pmColor);
    TBitmap32 picture(16, 2);
    TCountingImage image(8, 1, picture, options.get());
    image.Convert(nullptr, *options, nullptr, nullptr);
    EXPECT_EQ(image.Count, count);
  }
}

TEST(TI99Cells, DualMaxFlickeringLeavesPairsUsable) {
  TCvPalette256 base;
  LoadTI99Palette(base, T::ptTI99Convert9918, M::pmColor);
  // With code 0 removed, index i is code i + 1, so base lines up with the 15 x 15 grid of mixes.
  base.Delete(0);
  for (const int32_t flicker : {0, 100}) {
    auto options = TCvDestEngineOptions::Create<TCvTi9918A6448GigaEngineOptions>();
    // The palette of mixes is read only after EndUpdate closes the change.
    options->BeginUpdate();
    options->SetMaxFlickering(flicker);
    options->EndUpdate();
    const TCvPalette256& mixes = *options->GetPalette();
    ASSERT_EQ(mixes.Count(), 225);
    for (int32_t i = 0; i < 15; ++i)
      for (int32_t j = 0; j < 15; ++j) {
        const bool equal = base.GetLinGray(i) == base.GetLinGray(j);
        // Mix i x 15 + j is usable only with j >= i. At flicker 0 both colours must also have the
        // same linear gray; at 100 every such pair is usable.
        const bool usable = j >= i && (flicker == 100 || equal);
        EXPECT_EQ(!mixes.PColors(i * 15 + j)->Skip, usable) << flicker << ": " << i << "," << j;
      }
  }
}

struct TRun : TWriterRun {
  // With no index this returns the main stream, the pattern file; an index picks a companion
  // stored as one of its sub streams, such as the TIAC colour file at 0.
  const TCvStream& Stream(int32_t AIndex = -1) const {
    const TCvStream* main = Streams->GetStream(0);
    return AIndex < 0 ? *main : *main->GetSubStream(AIndex);
  }
};

TRun Convert(TCvDestEngine& AEngine, const TPixelFn& APixel, const TSetUpFn& ASetUp) {
  return RunWriterOn<TRun>(AEngine, ASetUp, [&](const TCvDestEngineOptions& AOptions) {
    return DrawPicture(AOptions.GetWidth(), AOptions.GetHeight(), APixel);
  });
}

TColor32 Gradient(int32_t x, int32_t y) {
  // Red climbs over 256 columns and green over 192 rows. Blue changes between blocks of 8x4 as the
  // XOR times 8, kept to its low byte, so (248, 188) gives 48 x 8 = 384, stored as 128.
  return CvColor32(uint8_t(x * 255 / 255), uint8_t(y * 255 / 191), uint8_t(((x / 8) ^ (y / 4)) * 8));
}

TEST(TI99Writers, BlackWhiteBitmapWritesThePatternFileAlone) {
  TCvTi9918AEngine engine;
  // All black sets every pattern bit, giving 0xFF, and all white clears them.
  for (const auto& [color, fill] : {std::pair{CvColor32(0, 0, 0), 0xFF}, std::pair{CvColor32(255, 255, 255), 0}}) {
    const TRun run = Convert(engine, [c = color](int32_t, int32_t) { return c; },
                             [](TCvDestEngineOptions& o) { o.SetPaletteMode(M::pmBlackWhite); });
    ASSERT_EQ(run.Streams->Count(), 1);
    EXPECT_EQ(run.Stream().SubStreams(), nullptr);
    EXPECT_EQ(run.Stream().Extension(), "TIAP");
    const TBytes b = BytesOf(run.Stream());
    // The data after the header must be exactly 6144 fill bytes; no padding follows, since 6144
    // bytes are 24 whole sectors.
    EXPECT_EQ(b, [&] {
      TBytes expected(b.begin(), b.begin() + 128);
      expected.resize(128 + 6144, uint8_t(fill));
      return expected;
    }());
  }
}

TEST(TI99Writers, OneDifferentPixelTakesItsCellsColours) {
  TCvPalette256 p;
  LoadTI99Palette(p, T::ptTI99Convert9918, M::pmColor);
  auto ti = [&](int32_t ACode) {
    const TCvStdRGBColor c = p.GetStdRGB(ACode);
    return CvColor32(c.R, c.G, c.B);
  };
  TCvTi9918AEngine engine;
  // One pixel of code 11 in a field of code 4, without dithering, so its cell needs both colours.
  const TRun run = Convert(engine, [&](int32_t x, int32_t y) { return x == 13 && y == 21 ? ti(11) : ti(4); },
                           [](TCvDestEngineOptions& o) { o.SetDitherMethod(TCvDitherMethod::dmNone); });
  const TBytes patterns = BytesOf(run.Stream()), colors = BytesOf(run.Stream(0));
  EXPECT_EQ(run.Stream(0).Extension(), "TIAC");
  // Byte 525 holds the pixel at (13, 21): its pattern bit is set, and the colour 0xB4 puts ink 11
  // over paper 4. Byte 524, the row above in the same cell, keeps 4 on both sides.
  EXPECT_EQ(patterns[128 + 525], 0x04);
  EXPECT_EQ(colors[128 + 525], 0xB4);
  EXPECT_EQ(colors[128 + 524], 0x44);
  EXPECT_EQ(run.Result->GetStdRGB(13, 21), p.GetStdRGB(11));
}

TEST(TI99Writers, WhiteInTheColourTableBehindHalfSetPatterns) {
  TCvTi9918A64Engine engine;
  const TRun run = Convert(engine, [](int32_t, int32_t) { return CvColor32(255, 255, 255); },
                           [](TCvDestEngineOptions&) {});
  const TBytes patterns = BytesOf(run.Stream()), colors = BytesOf(run.Stream(0));
  ASSERT_EQ(patterns.size(), 128u + 6144);
  // For an all-white picture, every pattern byte is 0xF0 and every colour byte is 0xFF, code 15 in
  // both nibbles.
  EXPECT_EQ(TBytes(patterns.begin() + 128, patterns.end()), TBytes(6144, 0xF0));
  EXPECT_EQ(TBytes(colors.begin() + 128, colors.end()), TBytes(6144, 0xFF));
}

TEST(TI99Writers, AModeTheWriterDoesNotOfferIsRefused) {
  TCvTi9918A6448GigaEngine dual;
  TCvTi9918A64Engine tall;
  for (TCvDestEngine* engine : {static_cast<TCvDestEngine*>(&dual), static_cast<TCvDestEngine*>(&tall)}) {
    // The dual mode refuses black/white, and the 64-column mode refuses a custom palette.
    const M mode = engine == &dual ? M::pmBlackWhite : M::pmCustom;
    EXPECT_THROW(Convert(*engine, Gradient, [&](TCvDestEngineOptions& o) { o.SetPaletteMode(mode); }), Exception);
  }
}

// Conversions saved as files and opened again through the readers: the
// picture equals the preview (the gray option's preview shows the colours'
// grays).
struct TRoundTrip {
  TCvDestEngine* Engine;
  M Mode;
  bool Gray;
  TCvCellMethod Method;
};

void ExpectRoundTrip(const TRoundTrip& ACase, T AType) {
  const TRun run = Convert(*ACase.Engine, Gradient, [&](TCvDestEngineOptions& o) {
    o.SetPaletteType(AType);
    o.SetPaletteMode(ACase.Mode);
    o.SetGrayPalette(ACase.Gray);
    o.SetCellMethod(ACase.Method);
  });
  TTempFolder folder;
  // The empty file only creates the path; SaveStreamTree then writes the stream tree there.
  const std::filesystem::path path = folder.Write("pic.tiap", {});
  SaveStreamTree(*run.Streams->GetStream(0), path);
  std::unique_ptr<TCvFileLoadSource> source;
  const auto engines = FindNativeEngines(path, source);
  ASSERT_GT(engines->GetCount(), 0);
  TCvSourceEngine& reader = *engines->GetEngine(0);
  reader.SetPaletteType(AType);
  const auto bitmap = reader.Load();
  const TCvBitmap& preview = *run.Result;
  // A read picture may be wider than the preview. zoom is the ratio, so x / zoom picks the preview
  // column, while the heights must match exactly.
  const int32_t zoom = bitmap->Width() / preview.Width();
  ASSERT_EQ(bitmap->Height(), preview.Height());
  int32_t mismatches = 0;
  for (int32_t y = 0; y < bitmap->Height(); ++y)
    for (int32_t x = 0; x < bitmap->Width(); ++x) {
      TCvColor read;
      read.SetStdRGB(bitmap->GetStdRGB(x, y));
      // With the gray option the preview shows grays, so the read colour is made gray before the
      // comparison.
      if (ACase.Gray) read.MakeGray();
      if (read.GetStdRGB() != preview.GetStdRGB(x / zoom, y) && ++mismatches <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(mismatches, 0);
  // The dual mode's preview holds two frames, and each must match the frame read back.
  if (run.Result->Frames()) {
    ASSERT_NE(bitmap->Frames(), nullptr);
    ASSERT_EQ(bitmap->Frames()->Count(), 2);
    for (int32_t f = 0; f < 2; ++f)
      ExpectSameColors(*run.Result->Frames()->GetBitmap(f), *bitmap->Frames()->GetBitmap(f));
  }
}

TEST(TI99Writers, ConversionsOpenAgainAsThePreview) {
  TCvTi9918AEngine bitmap;
  TCvTi9918A64Engine tall;
  TCvTi9918A6448Engine blocks;
  TCvTi9918A6448GigaEngine dual;
  const auto V1 = TCvCellMethod::cmV1, V2 = TCvCellMethod::cmV2;
  const TRoundTrip cases[] = {
      {&bitmap, M::pmBlackWhite, false, V1}, {&bitmap, M::pmGray, false, V1}, {&bitmap, M::pmGray, true, V2},
      {&bitmap, M::pmColor, false, V1},      {&bitmap, M::pmColor, false, V2}, {&bitmap, M::pmColor, true, V1},
      {&tall, M::pmBlackWhite, false, V1},   {&tall, M::pmGray, false, V1},    {&tall, M::pmGray, true, V1},
      {&tall, M::pmColor, false, V1},        {&tall, M::pmColor, true, V1},    {&blocks, M::pmBlackWhite, false, V1},
      {&blocks, M::pmGray, false, V1},       {&blocks, M::pmColor, false, V1}, {&blocks, M::pmColor, true, V1},
      {&dual, M::pmGray, false, V1},         {&dual, M::pmColor, false, V1},
  };
  RegisterOnce("TCvTi9918AEngine", RegisterTI99SourceEngines);
  int32_t n = 0;
  for (const TRoundTrip& c : cases) {
    // Each case under one palette type, in turn.
    const T type = std::array{T::ptTI99MSX, T::ptTI99Adam, T::ptTI99Convert9918}[size_t(n++ % 3)];
    SCOPED_TRACE(c.Engine->GetModeName() + " mode " + std::to_string(int(c.Mode)) + (c.Gray ? " gray" : "") +
                 " type " + std::to_string(int(type)) + (c.Method == V2 ? " V2" : ""));
    ExpectRoundTrip(c, type);
  }
}

}  // namespace

}  // namespace ti99_writers_test
