// The SAM Coupé writers: the colour table, the palette bytes of every file
// and conversions read back through the family's readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/other/CvOpenPlatformSAMCoupe.h"
#include "platforms/other/CvPlatformSAMCoupe.h"
#include "platforms/other/CvSavePlatformSAMCoupe.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace sam_coupe_writers_test {

using namespace CvPlatformSAMCoupe;
using namespace CvSavePlatformSAMCoupe;
using namespace open_test;

namespace {

using M = TCvPaletteMode;

// Colour numbers for painting test pictures; 34 is {219, 0, 0}, 17 is {0, 0, 219} and 127 white,
// as the table test below checks.
constexpr uint8_t Red = 34, Blue = 17, Green = 68, White = 127;

// The exact table colour of a colour number, so test pictures hold only colours the table has.
TColor32 Sam(uint8_t ANumber) {
  const TCvStdRGBColor& c = SAMCoupeColors[ANumber];
  return CvColor32(c.R, c.G, c.B);
}

// What one conversion leaves: the options it used, its output streams and the preview bitmap it
// returns.
struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvStreamList> Streams;
  std::unique_ptr<TCvBitmap> Result;
  // Copies the bytes of stream AIndex.
  TBytes Bytes(int32_t AIndex) const {
    const TCvStream& s = *Streams->GetStream(AIndex);
    return TBytes(s.Memory(), s.Memory() + s.Size());
  }
  // FindSAMCoupeColor throws for a colour missing from the table, so this also checks that each
  // palette entry is a SAM colour.
  std::vector<int32_t> Numbers() const {  // the main palette as colour numbers
    std::vector<int32_t> n;
    for (int32_t i = 0; i < Options->GetPalette()->Count(); ++i)
      n.push_back(FindSAMCoupeColor(Options->GetPalette()->GetStdRGB(i)));
    return n;
  }
};

// Converts a picture of the mode's native size whose pixels APixel gives.
TRun Convert(const TCvDestEngine& AEngine, M AMode, const std::function<TColor32(int32_t, int32_t)>& APixel,
             const std::function<void(TCvDestEngineOptions&)>& ASetUp = nullptr) {
  // The palette mode goes in before ASetUp, both between BeginUpdate and EndUpdate; the picture is
  // sized from the options only after EndUpdate.
  TRun run;
  // The engine comes in as a const reference, so CreateOptions is reached through a cast.
  run.Options = const_cast<TCvDestEngine&>(AEngine).CreateOptions();
  run.Options->BeginUpdate();
  run.Options->SetPaletteMode(AMode);
  if (ASetUp) ASetUp(*run.Options);
  run.Options->EndUpdate();
  TBitmap32 picture(run.Options->GetWidth(), run.Options->GetHeight());
  for (int32_t y = 0; y < picture.Height(); ++y)
    for (int32_t x = 0; x < picture.Width(); ++x) picture.SetPixel(x, y, APixel(x, y));
  // Never set, so the conversion runs to its end.
  const std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  // Fills run.Streams with the written files and returns the preview.
  run.Result = AEngine.Convert(&cancel, picture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  return run;
}

// Many colours, in every row different ones.
TColor32 Photo(int32_t x, int32_t y) {
  // Red rises from 0 to 255 across 512 columns and green from 0 to 255 down 384 rows; blue is the
  // XOR of the 8-pixel cell column and row times 16, which wraps in uint8_t once the XOR passes
  // 15.
  return CvColor32(uint8_t(x * 255 / 511), uint8_t(y * 255 / 383), uint8_t(((x / 8) ^ (y / 8)) * 16));
}

// Detection is checked with EXPECT, not ASSERT, so the bitmap is still loaded and returned after a
// failed detection.
template <class TReader>
std::unique_ptr<TCvBitmap> Read(const TBytes& ABytes, const std::string& AName) {
  TExactSource source(ABytes, AName);
  EXPECT_FALSE(TReader::Detect(*source).Empty()) << AName;
  auto bitmap = MakeReader<TReader>(*source)->Load();
  EXPECT_NE(bitmap, nullptr);
  return bitmap;
}

// ACount bytes starting at AFrom.
TBytes Slice(const TBytes& ABytes, size_t AFrom, size_t ACount) {
  return TBytes(ABytes.begin() + std::ptrdiff_t(AFrom), ABytes.begin() + std::ptrdiff_t(AFrom + ACount));
}

// Colour 7 is grey 73 and 8 grey 36; FindSAMCoupeColor inverts the table and reports a colour not
// in it as EOSError 87. The grey palette has eight levels from 0 to 255.
TEST(SAMCoupePalette, ColourNumbersFollowTheBitRule) {
  const std::pair<int32_t, TCvStdRGBColor> cases[] = {
      {0, {0, 0, 0}},     {7, {73, 73, 73}}, {8, {36, 36, 36}},
      {17, {0, 0, 219}},  {34, {219, 0, 0}}, {127, {255, 255, 255}},
  };
  for (const auto& [number, color] : cases) {
    EXPECT_EQ(SAMCoupeColors[size_t(number)], color) << number;
    EXPECT_EQ(FindSAMCoupeColor(color), number);
  }
  try {
    FindSAMCoupeColor({1, 2, 3});
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), 87u);
  }
  TCvPalette256 grays;
  LoadSAMCoupeGrayPalette(grays);
  ASSERT_EQ(grays.Count(), 8);
  const uint8_t levels[] = {0, 36, 73, 109, 146, 182, 219, 255};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(grays.GetStdRGB(i), (TCvStdRGBColor{levels[i], levels[i], levels[i]}));
}

// Stream 0 is the .ssx file, 24576 screen bytes and four palette bytes; stream 1 the .ss3 file,
// the same screen followed by a 41-byte block of two 20-byte halves and an end mark 0xFF.
TEST(SAMCoupeWriters, Mode3PaletteBytesWithTwoAndFourColours) {
  TCvSAMCoupeMode3Engine engine;
  {
    const TRun run = Convert(engine, M::pmColor, [](int32_t x, int32_t) { return Sam(x < 256 ? Red : Blue); });
    const std::vector<int32_t> n = run.Numbers();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(std::set<int32_t>(n.begin(), n.end()), (std::set<int32_t>{Red, Blue}));
    const TBytes ssx = run.Bytes(0), ss3 = run.Bytes(1);
    ASSERT_EQ(ssx.size(), 24580u);
    ASSERT_EQ(ss3.size(), 24617u);
    const uint8_t c0 = uint8_t(n[0]), c1 = uint8_t(n[1]);
    // Unused palette slots are 0.
    EXPECT_EQ(Slice(ssx, 24576, 4), (TBytes{c0, c1, 0, 0}));
    TBytes half(20, 0);
    // With two colours the .ss3 block puts them at entries 0 and 2, both in the 16-byte CLUT at
    // the start of each half and in the four bytes from 16 on.
    half[0] = half[16] = c0;
    half[2] = half[18] = c1;
    TBytes block = half;
    block.insert(block.end(), half.begin(), half.end());
    block.push_back(0xFF);
    EXPECT_EQ(Slice(ss3, 24576, 41), block);
    EXPECT_EQ(Slice(ssx, 0, 24576), Slice(ss3, 0, 24576));
  }
  {
    const TRun run = Convert(engine, M::pmColor, [](int32_t x, int32_t y) {
      return Sam(y < 96 ? (x < 256 ? Red : Blue) : (x < 256 ? Green : White));
    });
    const std::vector<int32_t> n = run.Numbers();
    ASSERT_EQ(n.size(), 4u);
    const TBytes ssx = run.Bytes(0), ss3 = run.Bytes(1);
    const uint8_t p[4] = {uint8_t(n[0]), uint8_t(n[1]), uint8_t(n[2]), uint8_t(n[3])};
    EXPECT_EQ(Slice(ssx, 24576, 4), (TBytes{p[0], p[1], p[2], p[3]}));
    for (size_t half = 0; half < 2; ++half) {
      // The .ss3 CLUT exchanges entries 1 and 2 of the main palette, leaves entries 4 to 15 zero,
      // and repeats the same four in the last bytes of the half.
      EXPECT_EQ(Slice(ss3, 24576 + half * 20, 4), (TBytes{p[0], p[2], p[1], p[3]}));
      EXPECT_EQ(Slice(ss3, 24576 + half * 20 + 4, 12), TBytes(12, 0));
      EXPECT_EQ(Slice(ss3, 24576 + half * 20 + 16, 4), (TBytes{p[0], p[2], p[1], p[3]}));
    }
    // The end mark closes the block at the last byte.
    EXPECT_EQ(ss3[24616], 0xFF);
    EXPECT_EQ(Slice(ssx, 0, 24576), Slice(ss3, 0, 24576));
    // Both files show the preview, the exchanged entries mapped back.
    ExpectSameColors(*run.Result, *Read<CvOpenPlatformSAMCoupe::TCvSAMCoupeMode3SSXEngine>(ssx, "p.ssx"));
    ExpectSameColors(*run.Result, *Read<CvOpenPlatformSAMCoupe::TCvSAMCoupeMode3SS3Engine>(ss3, "p.ss3"));
  }
}

// In mode 4 the .ssx carries a full 16-entry CLUT, 24592 bytes in all, with entries 3 to 15 black
// for three colours; each .ss4 half copies that CLUT and ends in the fixed bytes 0, 17, 34, 127.
TEST(SAMCoupeWriters, Mode4MissingEntriesAreBlackAndThePensFixed) {
  TCvSAMCoupeMode4Engine engine;
  const TRun run =
      Convert(engine, M::pmColor, [](int32_t x, int32_t) { return Sam(x < 80 ? Red : x < 160 ? Blue : Green); });
  ASSERT_EQ(run.Numbers().size(), 3u);
  const TBytes ssx = run.Bytes(0), ss4 = run.Bytes(1);
  ASSERT_EQ(ssx.size(), 24592u);
  ASSERT_EQ(ss4.size(), 24617u);
  EXPECT_EQ(Slice(ssx, 24579, 13), TBytes(13, 0));
  for (size_t half = 0; half < 2; ++half) {
    EXPECT_EQ(Slice(ss4, 24576 + half * 20, 16), Slice(ssx, 24576, 16));
    EXPECT_EQ(Slice(ss4, 24576 + half * 20 + 16, 4), (TBytes{0, 17, 34, 127}));
  }
  EXPECT_EQ(ss4[24616], 0xFF);
}

// A grey ramp across the width, reduced in pmGray: mode 3 may use at most 4 greys and mode 4 at
// most 8; every seventh row is sampled.
TEST(SAMCoupeWriters, GrayModesUseAtMostTheScreensColours) {
  const auto gradient = [](int32_t x, int32_t) { return CvColor32(uint8_t(x / 2), uint8_t(x / 2), uint8_t(x / 2)); };
  TCvSAMCoupeMode3Engine mode3;
  TCvSAMCoupeMode4Engine mode4;
  const std::pair<const TCvDestEngine*, size_t> cases[] = {{&mode3, 4}, {&mode4, 8}};
  for (const auto& [engine, limit] : cases) {
    SCOPED_TRACE(engine->GetModeName());
    const TRun run = Convert(*engine, M::pmGray, gradient);
    std::set<int32_t> used;
    for (int32_t y = 0; y < run.Result->Height(); y += 7)
      for (int32_t x = 0; x < run.Result->Width(); ++x) {
        const TCvStdRGBColor c = run.Result->GetStdRGB(x, y);
        EXPECT_TRUE(c.R == c.G && c.G == c.B);
        used.insert(c.R);
      }
    EXPECT_GT(used.size(), 1u);
    EXPECT_LE(used.size(), limit);
  }
}

// Five fixed colours are too many for mode 3's 4 in both palette modes tried, and 17 too many for
// mode 4's 16; the error names both counts.
TEST(SAMCoupeWriters, FixedPalettesLargerThanTheScreenAreRefused) {
  TCvSAMCoupeMode3Engine mode3;
  TCvSAMCoupeMode4Engine mode4;
  const std::tuple<const TCvDestEngine*, M, int32_t> cases[] = {
      {&mode3, M::pmColorBrightBruteforce, 5}, {&mode3, M::pmColor, 5}, {&mode4, M::pmCustom, 17}};
  for (const auto& [engine, mode, count] : cases) {
    try {
      Convert(*engine, mode, Photo, [count](TCvDestEngineOptions& AOptions) {
        TCvPalette256 fixed;
        for (int32_t i = 0; i < count; ++i) fixed.AddStdRGB(SAMCoupeColors[size_t(i)]);
        AOptions.SetFixedPalette(&fixed);
      });
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      // Only the mode 3 cases use 5 colours, so a count of 5 means the limit 4.
      const int32_t limit = count == 5 ? 4 : 16;
      EXPECT_EQ(e.Message(), "The fixed palette has " + std::to_string(count) + " colors, more than the " +
                                 std::to_string(limit) + " this mode can show.");
    }
  }
}

// Each listed palette mode of each engine converts Photo, and both written files are read back and
// compared with the preview.
TEST(SAMCoupeWriters, EveryPaletteModeReadsBackAsThePreview) {
  using namespace CvOpenPlatformSAMCoupe;
  // The exhaustive four-colour search with three colours fixed tries only
  // the sets that complete them.
  const std::function<void(TCvDestEngineOptions&)> threeFixed = [](TCvDestEngineOptions& AOptions) {
    TCvPalette256 fixed;
    for (uint8_t n : {uint8_t(0), Red, White}) fixed.AddStdRGB(SAMCoupeColors[n]);
    AOptions.SetFixedPalette(&fixed);
  };
  TCvSAMCoupeMode3Engine mode3;
  for (M mode : {M::pmBlackWhite, M::pmGray, M::pmColorBright, M::pmColorBrightBruteforce, M::pmColor, M::pmCustom}) {
    SCOPED_TRACE(int(mode));
    const TRun run = Convert(mode3, mode, Photo, mode == M::pmColorBrightBruteforce ? threeFixed : nullptr);
    ExpectSameColors(*run.Result, *Read<TCvSAMCoupeMode3SSXEngine>(run.Bytes(0), "p.ssx"));
    ExpectSameColors(*run.Result, *Read<TCvSAMCoupeMode3SS3Engine>(run.Bytes(1), "p.ss3"));
  }
  TCvSAMCoupeMode4Engine mode4;
  for (M mode : {M::pmBlackWhite, M::pmGray, M::pmColor, M::pmCustom}) {
    SCOPED_TRACE(int(mode));
    const TRun run = Convert(mode4, mode, Photo);
    ExpectSameColors(*run.Result, *Read<TCvSAMCoupeMode4SSXEngine>(run.Bytes(0), "p.ssx"));
    ExpectSameColors(*run.Result, *Read<TCvSAMCoupeMode4SS4Engine>(run.Bytes(1), "p.ss4"));
  }
}

// Even lines take two colours, odd lines Photo's many, so the halves differ in content.
TEST(SAMCoupeWriters, InterlacedHalvesSplitTheLines) {
  TCvSAMCoupeMode4InterlacedEngine engine;
  const TRun run = Convert(engine, M::pmColor, [](int32_t x, int32_t y) {
    return (y & 1) == 0 ? Sam(x < 128 ? Red : Green) : Photo(x, y);
  });
  // Stream 0 is the .lce file, stream 1 an .ss4 with a sub-stream of its own.
  ASSERT_EQ(run.Streams->Count(), 2);
  const TBytes lce = run.Bytes(0), odd = run.Bytes(1);
  // 49234 is two 24617-byte screens end to end, and both carry the same 41-byte palette block, at
  // 24576 and 49193.
  ASSERT_EQ(lce.size(), 49234u);
  EXPECT_EQ(Slice(lce, 24576, 41), Slice(lce, 49193, 41));
  // Stream 1 holds the first half of the .lce and its sub-stream the second.
  EXPECT_EQ(odd, Slice(lce, 0, 24617));
  const TCvStream& eveStream = *run.Streams->GetStream(1)->GetSubStream(0);
  EXPECT_EQ(eveStream.Extension(), "eve.ss4");
  const TBytes eve(eveStream.Memory(), eveStream.Memory() + eveStream.Size());
  EXPECT_EQ(eve, Slice(lce, 24617, 24617));

  using namespace CvOpenPlatformSAMCoupe;
  ExpectSameColors(*run.Result, *Read<CvOpenPlatformSAMCoupe::TCvSAMCoupeMode4InterlacedEngine>(lce, "p.lce"));
  // Each half is a mode 4 screen of every other line of the preview.
  const auto even = Read<TCvSAMCoupeMode4SS4Engine>(odd, "p.odd.ss4");
  const auto odds = Read<TCvSAMCoupeMode4SS4Engine>(eve, "p.eve.ss4");
  // Every fifth line and third column: preview line y is row y / 2 of the half chosen by y's
  // parity, the first half holding the even lines.
  for (int32_t y = 0; y < 384; y += 5)
    for (int32_t x = 0; x < 256; x += 3)
      ASSERT_EQ((y & 1 ? *odds : *even).GetStdRGB(x, y / 2), run.Result->GetStdRGB(x, y)) << x << "," << y;
  EXPECT_EQ(even->GetStdRGB(0, 10), SAMCoupeColors[Red]);

  // Saved beside each other under the name's two-part extension.
  TTempFolder folder;
  // Write with no bytes gives the path; SaveStreamTree then writes stream 1 there and its
  // sub-stream beside it, eve.ss4 taking the place of odd.ss4 in the name rather than being added
  // to it.
  const std::filesystem::path odd4 = folder.Write("pic.odd.ss4", {});
  SaveStreamTree(*run.Streams->GetStream(1), odd4);
  EXPECT_EQ(std::filesystem::file_size(odd4), 24617u);
  EXPECT_EQ(std::filesystem::file_size(odd4.parent_path() / "pic.eve.ss4"), 24617u);
  EXPECT_FALSE(std::filesystem::exists(odd4.parent_path() / "pic.odd.eve.ss4"));
}

TEST(SAMCoupeWriters, LineChangesGoIntoTheLineTable) {
  TCvSAMCoupeMode4PCHGEngine engine;
  {
    // Every line has the same colours: line 0's palette is all there is.
    const TRun run = Convert(engine, M::pmColor, [](int32_t x, int32_t) {
      const uint8_t stripes[] = {Red, Blue, Green, White};
      return Sam(stripes[(x / 16) % 4]);
    });
    const TBytes ss4 = run.Bytes(0);
    // Without records the file is the screen, the 40 palette bytes and the end mark.
    EXPECT_EQ(ss4.size(), 24617u);
    EXPECT_EQ(ss4.back(), 0xFF);
  }
  const TRun run = Convert(engine, M::pmColor, Photo);
  const TBytes ss4 = run.Bytes(0);
  ASSERT_GT(ss4.size(), 24617u);
  // Records of four bytes sit between the palette block and the final 0xFF, so the file is 24616
  // bytes plus 4 per record plus one.
  ASSERT_EQ((ss4.size() - 24617) % 4, 0u);
  const size_t records = (ss4.size() - 24617) / 4;
  EXPECT_LE(records, 127u);
  for (size_t i = 0; i < records; ++i) {
    // Record i begins at 24616, where a file without records has its end mark.
    const uint8_t* r = ss4.data() + 24616 + i * 4;
    // Line at most 190, entry at most 15 and colour below 128, the limits past which the readers
    // decline a file; bytes 2 and 3 hold the same colour.
    EXPECT_LE(r[0], 190);
    EXPECT_LE(r[1], 15);
    EXPECT_LT(r[2], 128);
    EXPECT_EQ(r[2], r[3]);
  }
  EXPECT_EQ(ss4.back(), 0xFF);
  ExpectSameColors(*run.Result, *Read<CvOpenPlatformSAMCoupe::TCvSAMCoupeModeSS4PCHGEngine>(ss4, "p.ss4"));
}

}  // namespace

}  // namespace sam_coupe_writers_test
