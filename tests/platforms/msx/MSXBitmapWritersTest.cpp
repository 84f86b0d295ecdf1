// The MSX2 bitmap-mode writers (Screens 5 to 8 and their interlaced twins):
// which files a conversion yields at which size, their headers against their
// data, the palette modes' colour choices, and the MAG file read back.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <vector>

#include "MSXWriterTestSupport.h"
#include "ReaderTestSupport.h"
#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/msx/CvOpenPlatformMAG.h"
#include "platforms/msx/CvPlatformMAG.h"
#include "platforms/msx/CvPlatformMSX.h"
#include "platforms/msx/CvSavePlatformMSXBitmap.h"

using namespace CvSavePlatformMSX;
using namespace msx_writer_test;
using namespace open_test;

namespace {

// Holds one conversion's outcome: the destination options used, the preview bitmap the writer
// produced and the list of streams it wrote. The tests read these streams back by extension
// through the methods below.
struct TBitmapRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;

  // "ext" for each stream, "ext/sub" for each companion.
  std::vector<std::string> Names() const {
    // Top-level streams come first, each followed by its companions, so the expected lists in the
    // tests also fix the order in which the writer emits them.
    std::vector<std::string> names;
    for (int32_t i = 0; i < Streams->Count(); ++i) {
      const TCvStream* s = Streams->GetStream(i);
      names.push_back(s->Extension());
      for (int32_t j = 0; j < s->SubStreamCount(); ++j)
        names.push_back(s->Extension() + "/" + s->GetSubStream(j)->Extension());
    }
    return names;
  }
  // A companion is matched by its own extension alone, without its parent's prefix. That is why
  // callers pass "pl5" rather than "gl5/pl5". The first match wins, and nullptr means no stream or
  // companion has that extension.
  const TCvStream* Find(const std::string& AExtension) const {
    for (int32_t i = 0; i < Streams->Count(); ++i) {
      const TCvStream* s = Streams->GetStream(i);
      if (s->Extension() == AExtension) return s;
      for (int32_t j = 0; j < s->SubStreamCount(); ++j)
        if (s->GetSubStream(j)->Extension() == AExtension) return s->GetSubStream(j);
    }
    return nullptr;
  }
  // A missing stream records a non-fatal failure naming the extension and yields an empty vector
  // instead of dereferencing null.
  TBytes Bytes(const std::string& AExtension) const {
    const TCvStream* s = Find(AExtension);
    EXPECT_NE(s, nullptr) << AExtension;
    return s ? TBytes(s->Memory(), s->Memory() + s->Size()) : TBytes();
  }
};

// ASetUp runs on the options before the write, so a caller can override the width and height given
// here or set a fixed palette.
TBitmapRun Convert(TCvDestEngine& AEngine, int32_t AWidth, int32_t AHeight, TCvPaletteMode AMode,
             const std::function<void(TCvDestEngineOptions&)>& ASetUp = {}) {
  return RunWriterOnGradient<TBitmapRun>(AEngine, AWidth, AHeight, AMode, ASetUp);
}

// Reads a little-endian 16-bit word; for example, bytes 0x28 then 0x01 give 0x0128 = 296.
int32_t Word(const TBytes& AData, size_t AOffset) { return AData[AOffset] | (AData[AOffset + 1] << 8); }

// A BSAVE header that covers exactly the data after it.
void ExpectBSave(const TBytes& AFile) {
  ASSERT_GE(AFile.size(), 7u);
  EXPECT_EQ(AFile[0], 0xFE);
  EXPECT_EQ(Word(AFile, 1), 0);
  EXPECT_EQ(Word(AFile, 3), int32_t(AFile.size()) - 8);
  EXPECT_EQ(Word(AFile, 5), 0);
}

// Sizes may be shorter than Native, so the trailing entries (at least the MAG) are only checked
// for presence and order, never for length.
struct TEngineCase {
  std::function<std::unique_ptr<TCvDestEngine>()> Make;
  TCvPaletteMode Mode;
  std::vector<std::string> Native;  // streams at the native size
  std::vector<size_t> Sizes;        // sizes of the files named in Native, in order
};

// Worked sizes: 30375 = 7 + 30336 bytes of Screen 5 or 6 pixels and spare memory + a 32-byte
// palette. 27140 = 4 + 256 * 212 / 2 for a GL5 file with its width and height words. 27143 = 7 +
// 27136 for a palette-less field. 64167 and 54279 = 7 + 64160 and 7 + 54272 for Screens 7 and 8.
// The 256-byte companions are eight 32-byte palette copies. Screen 8 has no palette companion.
const TEngineCase EngineCases[] = {
    {[] { return std::make_unique<TCvMSXScr5Engine>(); }, TCvPaletteMode::pmColor,
     {"sc5", "gl5", "gl5/pl5", "mag"}, {30375, 27140, 256}},
    {[] { return std::make_unique<TCvMSXScr5InterlacedEngine>(); }, TCvPaletteMode::pmColor,
     {"sc5", "sc5/s15", "mag"}, {30375, 27143}},
    {[] { return std::make_unique<TCvMSXScr6Engine>(); }, TCvPaletteMode::pmColorBright,
     {"sc6", "gl6", "gl6/pl6", "mag"}, {30375, 4 + 512 * 212 / 4, 256}},
    {[] { return std::make_unique<TCvMSXScr6InterlacedEngine>(); }, TCvPaletteMode::pmColor,
     {"sc6", "sc6/s16", "mag"}, {30375, 27143}},
    {[] { return std::make_unique<TCvMSXScr7Engine>(); }, TCvPaletteMode::pmColor,
     {"sc7", "gl7", "gl7/pl7", "mag"}, {64167, 4 + 512 * 212 / 2, 256}},
    {[] { return std::make_unique<TCvMSXScr7InterlacedEngine>(); }, TCvPaletteMode::pmGray,
     {"sc7", "sc7/s17", "mag"}, {64167, 54279}},
    {[] { return std::make_unique<TCvMSXScr8Engine>(); }, TCvPaletteMode::pmColor, {"sc8", "gl8", "mag"},
     {54279, 4 + 256 * 212}},
    {[] { return std::make_unique<TCvMSXScr8InterlacedEngine>(); }, TCvPaletteMode::pmColor,
     {"sc8", "sc8/s18", "mag"}, {54279, 54279}},
};

}  // namespace

TEST(MSXBitmapWriters, NativeSizeStreamsAndHeaders) {
  for (const TEngineCase& c : EngineCases) {
    const auto engine = c.Make();
    SCOPED_TRACE(engine->GetModeName());
    EXPECT_EQ(engine->GetPlatformName(), "MSX");
    // Width and height are passed as 0 here and replaced by the engine's default size, with the
    // low half as the width and the high half as the height.
    const TBitmapRun run = Convert(*engine, 0, 0, c.Mode, [](TCvDestEngineOptions& AOptions) {
      const uint64_t size = AOptions.GetDefaultSize();
      AOptions.SetWidth(CvPairLow(size));
      AOptions.SetHeight(CvPairHigh(size));
    });
    ASSERT_NE(run.Result, nullptr);
    EXPECT_EQ(run.Names(), c.Native);
    for (size_t i = 0; i < c.Sizes.size(); ++i) {
      // When there is no slash, find returns npos, and npos + 1 wraps to 0, so plain names stay
      // whole while "gl5/pl5" becomes "pl5".
      const std::string ext = c.Native[i].substr(c.Native[i].find('/') + 1);
      const TBytes file = run.Bytes(ext);
      EXPECT_EQ(file.size(), c.Sizes[i]) << ext;
      // Both fields of an interlaced file and the single files carry a
      // header that matches their length.
      if (ext[0] == 's') ExpectBSave(file);
    }
  }
}

TEST(MSXBitmapWriters, FieldsHoldTheEvenAndOddLines) {
  TCvMSXScr5InterlacedEngine engine;
  // An odd height of 423 is asked for; the checks below expect it raised to 424 so that both
  // fields hold 212 lines.
  const TBitmapRun run = Convert(engine, 256, 423, TCvPaletteMode::pmColor);
  EXPECT_EQ(run.Options->GetHeight(), 424);
  ASSERT_EQ(run.Result->Height(), 424);
  const TBytes even = run.Bytes("sc5"), odd = run.Bytes("s15");
  // Each pixel's colour byte nibble names the preview's colour through the palette.
  const TCvPalette256* palette = run.Options->GetPalette();
  for (int32_t y : {0, 1, 2, 211 * 2, 211 * 2 + 1})
    for (int32_t x : {0, 1, 100, 255}) {
      const TBytes& field = y % 2 ? odd : even;
      // Each field has 7 header bytes, then 128 bytes per line with two pixels per byte, the left
      // pixel in the high nibble. For example, y = 423, x = 255 reads the odd field at 7 + 211 *
      // 128 + 127 = 27142, the last byte of a 27143-byte field, low nibble.
      const uint8_t b = field[size_t(7 + (y / 2) * 128 + x / 2)];
      const int32_t index = x % 2 ? b & 15 : b >> 4;
      EXPECT_EQ(palette->GetStdRGB(index), run.Result->GetStdRGB(x, y)) << x << ", " << y;
    }
}

TEST(MSXBitmapWriters, OtherSizesHaveNoBSaveFile) {
  TCvMSXScr5Engine scr5;
  // At 200 x 150 no sc5 file is written. The GL5 holds 200 * 150 / 2 = 15000 pixel bytes after its
  // width and height words.
  const TBitmapRun small = Convert(scr5, 200, 150, TCvPaletteMode::pmColor);
  EXPECT_EQ(small.Names(), (std::vector<std::string>{"gl5", "gl5/pl5", "mag"}));
  const TBytes gl = small.Bytes("gl5");
  ASSERT_EQ(gl.size(), 4u + 15000u);
  EXPECT_EQ(Word(gl, 0), 200);
  EXPECT_EQ(Word(gl, 2), 150);
  // The MAG header centres the picture in 256 x 212 (x start rounded to 8).
  const TBytes mag = small.Bytes("mag");
  const TCvByteView view(mag.data(), int64_t(mag.size()));
  const int64_t offset = CvPlatformMAG::FindMAGHeader(view);
  ASSERT_GT(offset, 0);
  const CvPlatformMAG::TCvMAGHeader header = CvPlatformMAG::ReadMAGHeader(view.From(offset));
  EXPECT_EQ(header.XStart, 24);  // (256 - 200) div 2 = 28, down to a multiple of 8
  EXPECT_EQ(header.YStart, 31);  // (212 - 150) div 2
  // 31 + 150 - 1, the last line covered.
  EXPECT_EQ(header.YEnd, 180);

  TCvMSXScr6Engine scr6;
  // At 511 x 212 the expected list has neither the sc6 file nor a MAG.
  const TBitmapRun odd = Convert(scr6, 511, 212, TCvPaletteMode::pmColor);
  EXPECT_EQ(odd.Names(), (std::vector<std::string>{"gl6", "gl6/pl6"}));
}

TEST(MSXBitmapWriters, Screen8MonoAndGrayUseTheirColourBytes) {
  TCvMSXScr8Engine engine;
  struct TCase {
    TCvPaletteMode Mode;
    std::set<uint8_t> Allowed;
    size_t MinUsed;
  };
  // Gray: black, the two blue levels taken as grays and white, each moved to
  // the nearest colour byte (GGGRRRBB).
  const TCase cases[] = {{TCvPaletteMode::pmBlackWhite, {0, 255}, 2},
                         {TCvPaletteMode::pmGray, {0x00, 0x49, 0x92, 0xFF}, 3}};
  for (const TCase& c : cases) {
    const TBitmapRun run = Convert(engine, 256, 212, c.Mode);
    const TBytes file = run.Bytes("sc8");
    // Skips the 7-byte BSAVE header. MinUsed then checks that the gradient really reached at least
    // that many distinct bytes, so the test cannot pass on a blank picture.
    std::set<uint8_t> used(file.begin() + 7, file.end());
    for (uint8_t b : used) EXPECT_TRUE(c.Allowed.count(b)) << int(b);
    EXPECT_GE(used.size(), c.MinUsed);
  }
}

TEST(MSXBitmapWriters, PaletteBlockHoldsTheMainPalette) {
  TCvMSXScr5Engine engine;
  const TBitmapRun run = Convert(engine, 256, 212, TCvPaletteMode::pmBlackWhite);
  const TBytes file = run.Bytes("sc5");
  // Black and white: two entries, the rest of the block zero.
  EXPECT_EQ(run.Options->GetPalette()->Count(), 2);
  // 30343 = 7 + 0x7680, the palette's place in the Screen 5 memory image. Entry 0 stays zero for
  // black, and entry 1 is 0x77, 0x07: the red/blue byte, then green, all at level 7.
  const TBytes block(file.begin() + 30343, file.begin() + 30343 + 32);
  TBytes expected(32, 0);
  expected[2] = 0x77;
  expected[3] = 0x07;
  EXPECT_EQ(block, expected);
  const TBytes pl = run.Bytes("pl5");
  // The pl5 companion must hold the same 32-byte block eight times, which matches its 256-byte
  // size.
  for (size_t copy = 0; copy < 8; ++copy) EXPECT_TRUE(std::equal(block.begin(), block.end(), pl.begin() + 32 * copy));
}

TEST(MSXBitmapWriters, MAGReadsBackAsThePreview) {
  const std::function<std::unique_ptr<TCvDestEngine>()> makers[] = {
      [] { return std::make_unique<TCvMSXScr5Engine>(); },
      [] { return std::make_unique<TCvMSXScr6Engine>(); },
      [] { return std::make_unique<TCvMSXScr7InterlacedEngine>(); },
      [] { return std::make_unique<TCvMSXScr8Engine>(); },
  };
  for (const auto& make : makers) {
    const auto engine = make();
    SCOPED_TRACE(engine->GetModeName());
    // 96 x 40 is not a native size, so for each engine the MAG is what carries the picture;
    // reading it back with the MAG reader must give the preview's colours.
    const TBitmapRun run = Convert(*engine, 96, 40, TCvPaletteMode::pmColor);
    TExactSource source(run.Bytes("mag"), "back.mag");
    const auto reader = MakeReader<CvOpenPlatformMAG::TCvMAGv2Engine>(*source);
    const auto bitmap = reader->Load();
    ASSERT_NE(bitmap, nullptr);
    ExpectSameColors(*run.Result, *bitmap);
  }
}

TEST(MSXBitmapWriters, FixedPaletteLargerThanTheRegistersIsRefused) {
  TCvMSXScr6Engine engine;
  // Screen 6 has four palette registers. A five-colour fixed palette must be refused in both modes
  // with a message naming both counts, and ADD_FAILURE marks a conversion that returns instead.
  for (TCvPaletteMode mode : {TCvPaletteMode::pmColor, TCvPaletteMode::pmColorBrightBruteforce}) {
    try {
      Convert(engine, 64, 32, mode, [](TCvDestEngineOptions& AOptions) {
        TCvPalette256 fixed;
        for (int i = 0; i < 5; ++i) fixed.AddRGB(uint8_t(i * 60), 0, 0);
        AOptions.SetFixedPalette(&fixed);
      });
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("5 colors, more than the 4"), std::string::npos) << e.what();
    }
  }
}
