// The MSX STP, PCT and SI2 readers: black-and-white Screen 6 pictures and
// Dynamic Publisher pages on hand-made files, the Screen 2 gigascreen files
// of the writer read back (mixed picture and both frames), recognition, and
// damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvStream.h"
#include "platforms/msx/CvOpenPlatformMSXFiles.h"
#include "platforms/msx/CvPlatformMSX.h"
#include "platforms/msx/CvSavePlatformMSXGigascreen.h"

using namespace CvOpenPlatformMSX;
using namespace open_test;

namespace {

// Short names for the detection flags the readers report.
constexpr auto PageContent = TCvDetectFlag::Content;
constexpr auto PageExtension = TCvDetectFlag::Extension;
constexpr auto PageExactSize = TCvDetectFlag::ExactSize;

// Builds a Dynamic Publisher page: the 24-character signature at the start, zeros up to
// TCvPCTEngine::HeaderSize, then AStream.
TBytes PCT(const TBytes& AStream) {
  const std::string header = "DYNAMIC PUBLISHER SCREEN";
  // Sized once: growing the vector by an insert draws a false out-of-bounds
  // warning from GCC 12 in an optimised batch build.
  TBytes file(size_t(TCvPCTEngine::HeaderSize) + AStream.size(), 0);
  std::copy(header.begin(), header.end(), file.begin());
  std::copy(AStream.begin(), AStream.end(), file.begin() + TCvPCTEngine::HeaderSize);
  return file;
}

// The pixels of row AY from AX on.
std::string Row(const TCvBitmap& ABitmap, int32_t AX, int32_t AY, int32_t ACount) {
  std::string bits;
  // Each pixel index becomes one digit, so a two-colour row reads as a string of 0s and 1s.
  for (int32_t x = AX; x < AX + ACount; ++x) bits += char('0' + ABitmap.GetPixel(x, AY));
  return bits;
}

// A file written by the gigascreen writer, together with the preview bitmap it returned.
struct TGigascreen {
  TBytes File;
  std::unique_ptr<TCvBitmap> Preview;
};

// Converts the same 128 x 192 gradient as the writer test in colour mode, and takes stream 0 as
// the .si2 file.
TGigascreen Gigascreen() {
  CvSavePlatformMSX::TCvMSXScr2GigaScreenEngine engine;
  auto options = engine.CreateOptions();
  options->SetPaletteMode(TCvPaletteMode::pmColor);
  TBitmap32 picture(128, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 128; ++x)
      picture.ScanLine(y)[x] = CvColor32(uint8_t(x * 2), uint8_t(y * 4 / 3), uint8_t(255 - x - y / 2));
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  std::unique_ptr<TCvStreamList> streams;
  TGigascreen result;
  result.Preview = engine.Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams);
  const TCvStream* s = streams->GetStream(0);
  result.File = TBytes(s->Memory(), s->Memory() + s->Size());
  return result;
}

}  // namespace

TEST(MSXSTP, LowBitsAndTrailingBytes) {
  // 3 x 2 pixels in 2 bytes: 01 10 11 00 | 01 01 .. : low bits 1 0 1 0 1 1.
  const TBytes file = {3, 0, 2, 0, 0x6C, 0x50};
  // Up to four extra bytes after the data still give all three flags; five give none.
  for (size_t trailing : {0u, 4u, 5u}) {
    TBytes longer = file;
    longer.resize(file.size() + trailing, 0xFF);
    TExactSource source(longer, "p.stp");
    const TCvDetectResult expected = trailing == 5 ? TCvDetectResult() : PageContent | PageExtension | PageExactSize;
    EXPECT_EQ(TCvSTPEngine::Detect(*source).Bits(), expected.Bits()) << trailing;
  }
  TExactSource source(file, "p.stp");
  const auto reader = MakeReader<TCvSTPEngine>(*source);
  const auto bitmap = reader->Load();
  EXPECT_EQ(Row(*bitmap, 0, 0, 3), "101");
  EXPECT_EQ(Row(*bitmap, 0, 1, 3), "011");
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{0, 0, 0}));  // a 1 is black
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), (TCvStdRGBColor{255, 255, 255}));
}

TEST(MSXPCT, RunsLiteralsAndEarlyEnds) {
  struct TCase {
    const char* Name;
    TBytes Stream;
    std::string Start;  // the first pixels of row 0
  };
  // A code with bit 7 set repeats the next byte (code & 0x7F) + 1 times; a code without it copies
  // code + 1 literal bytes. Each byte gives 8 pixels, low nibble first, each nibble from bit 3
  // down. So 0x81 0xAB gives 1011 1010 twice, and 0x01 copies 0x0F and 0xF0.
  const TCase cases[] = {
      {"a run: low nibble first, bit 3 first", {0x81, 0xAB}, "1011101010111010" "0000"},
      {"literals", {0x01, 0x0F, 0xF0}, "1111000000001111" "0000"},
      {"a stream ending after a run code", {0x01, 0x0F, 0xF0, 0x85}, "1111000000001111" "0000"},
      {"literals cut short", {0x05, 0x0F}, "11110000" "0000"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExactSource source(PCT(c.Stream), "p.pct");
    EXPECT_EQ(TCvPCTEngine::Detect(*source).Bits(), (PageContent | PageExtension).Bits());
    const auto reader = MakeReader<TCvPCTEngine>(*source);
    const auto bitmap = reader->Load();
    // The page is always 512 x 704, whatever the stream holds. Pixels the stream does not reach
    // stay 0, as the last pixel shows.
    ASSERT_EQ(bitmap->Width(), 512);
    ASSERT_EQ(bitmap->Height(), 704);
    EXPECT_EQ(Row(*bitmap, 0, 0, int32_t(c.Start.size())), c.Start);
    EXPECT_EQ(bitmap->GetPixel(511, 703), 0);
  }
  // A run longer than the page stops at its last pixel.
  TBytes full;
  // Each 0xFF 0xFF pair is a run of 128 bytes of 0xFF, which is 1024 set pixels. 352 such runs
  // fill the 360448-pixel page, and the other eight lie past its end.
  for (int i = 0; i < 360; ++i) full.insert(full.end(), {0xFF, 0xFF});
  TExactSource source(PCT(full), "p.pct");
  const auto bitmap = MakeReader<TCvPCTEngine>(*source)->Load();
  EXPECT_EQ(bitmap->GetPixel(511, 703), 1);
  TExactSource headerOnly(PCT({}), "p.pct");
  // A header with no stream after it is not recognised at all.
  EXPECT_TRUE(TCvPCTEngine::Detect(*headerOnly).Empty());
}

TEST(MSXSi2, WrittenGigascreenReadsBack) {
  const TGigascreen written = Gigascreen();
  const TBytes& file = written.File;
  ASSERT_EQ(file.size(), 12290u);
  TExactSource source(file, "g.si2");
  // Detection reports the extension and the exact 12290-byte size but not Content. Under another
  // extension only the size flag remains.
  EXPECT_EQ(TCvSi2Engine::Detect(*source).Bits(), (PageExtension | PageExactSize).Bits());
  TExactSource other(file, "g.bin");
  EXPECT_EQ(TCvSi2Engine::Detect(*other).Bits(), TCvDetectResult(PageExactSize).Bits());

  const auto reader = MakeReader<TCvSi2Engine>(*source);
  EXPECT_EQ(reader->Width(), 128);
  EXPECT_EQ(reader->Height(), 192);
  const auto bitmap = reader->Load();
  ASSERT_NE(bitmap->Frames(), nullptr);
  const TCvBitmap& frame1 = *bitmap->Frames()->GetBitmap(0);
  const TCvBitmap& frame2 = *bitmap->Frames()->GetBitmap(1);
  TCvPalette256 tms;
  CvPlatformMSX::LoadTMS9918Palette(tms);
  // Every pixel: each frame shows the colour its bytes give, the picture their mix.
  constexpr size_t Patterns1 = 2, Colors1 = 3074, Patterns2 = 6146, Colors2 = 9218;
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      const size_t at = size_t((y % 8) + (y / 8) * 128 + (x / 8) * 8);
      // Same layout as in the writer test: a set pattern bit shows the colour byte's high nibble
      // and a clear bit shows its low nibble.
      const int32_t c1 = (file[Patterns1 + at] >> (7 - x % 8)) & 1 ? file[Colors1 + at] >> 4 : file[Colors1 + at] & 15;
      const int32_t c2 = (file[Patterns2 + at] >> (7 - x % 8)) & 1 ? file[Colors2 + at] >> 4 : file[Colors2 + at] & 15;
      ASSERT_EQ(frame1.GetStdRGB(x, y), tms.GetStdRGB(c1)) << x << "," << y;
      ASSERT_EQ(frame2.GetStdRGB(x, y), tms.GetStdRGB(c2)) << x << "," << y;
      // The mixed picture's pixel value is the pair index 16 * c1 + c2, the same pairing as the
      // writer's mix palette entries a * 16 + b.
      ASSERT_EQ(bitmap->GetPixel(x, y), 16 * c1 + c2) << x << "," << y;
    }
  // And the writer's preview, picture and frames alike.
  ExpectSameColors(*written.Preview, *bitmap);
  ASSERT_NE(written.Preview->Frames(), nullptr);
  ASSERT_EQ(written.Preview->Frames()->Count(), 2);
  ExpectSameColors(*written.Preview->Frames()->GetBitmap(0), frame1);
  ExpectSameColors(*written.Preview->Frames()->GetBitmap(1), frame2);
}

TEST(MSXPages, DamagedFiles) {
  // The three readers are given by class to ExpectReadersSurviveDamage, together with a sample
  // file of each format.
  const TCvSourceEngineClassList classes = {SourceEngineClass<TCvSTPEngine>("TCvSTPEngine"),
                                            SourceEngineClass<TCvPCTEngine>("TCvPCTEngine"),
                                            SourceEngineClass<TCvSi2Engine>("TCvSi2Engine")};
  // An STP of 3 x 2 with two trailing bytes, within the size tolerance shown above.
  ExpectReadersSurviveDamage({3, 0, 2, 0, 0x6C, 0x50, 1, 2}, "d.stp", classes, 64);
  // A PCT stream with a run, a literal code for three bytes, and a final run code with no byte
  // after it.
  ExpectReadersSurviveDamage(PCT({0x81, 0xAB, 0x02, 1, 2, 3, 0xFF}), "d.pct", classes, 64);
  ExpectReadersSurviveDamage(Gigascreen().File, "d.si2", classes, 16);
}
