// The BK-0011 writers: where pixels land in the screens, the streams each
// mode writes, the palette a conversion takes and reports, and the "Auto"
// search, serially and on the job pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/CvExceptions.h"
#include "core/CvReferencePaths.h"
#include "core/CvThreadJob.h"
#include "platforms/eastern/CvPlatformBK0010.h"
#include "platforms/eastern/CvSavePlatformBK0010.h"
#include "platforms/western/WesternWriterSupport.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace bk0010_writers_test {

using namespace CvPlatformBK0010;
using namespace CvSavePlatformBK0010;
using western_writer_test::Rgb;
using western_writer_test::TBytes;

namespace {

using M = TCvPaletteMode;
using D = TCvDitherMethod;

// Collects what one conversion leaves behind. The options are kept because the tests read back
// what the conversion chose: the palette number, the palette and the gray flag.
struct TBKRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;
  TCvDestProgress Progress;
  // Copies the bytes of stream AIndex into a vector. Stream 0 is the first file written. Convert
  // must have filled Streams before this is called.
  TBytes File(int32_t AIndex = 0) const {
    const TCvStream* s = Streams->GetStream(AIndex);
    return TBytes(s->Memory(), s->Memory() + s->Size());
  }
};

// Each call makes fresh options from the engine, applies ASetUp, and converts with a cancel flag
// that is never set, so the conversion always runs to the end. The run is returned whole, so the
// options stay alive beside the result and streams.
std::unique_ptr<TBKRun> RunBK(TCvDestEngine& AEngine, const TBitmap32& APicture,
                            const std::function<void(TCvDestEngineOptions&)>& ASetUp = {}) {
  auto run = std::make_unique<TBKRun>();
  run->Options = AEngine.CreateOptions();
  // The setters run inside one update batch. The options settle only at EndUpdate, after every
  // setter has been applied.
  run->Options->BeginUpdate();
  if (ASetUp) ASetUp(*run->Options);
  run->Options->EndUpdate();
  std::atomic<bool> cancel{false};
  run->Result =
      AEngine.Convert(&cancel, APicture, nullptr, nullptr, run->Options.get(), &run->Progress, run->Streams);
  return run;
}

// Builds a set-up that chooses the palette index, the palette mode and the dither method. It
// captures by value, so it can outlive this call. Index 0 makes the BK1 engine search its palettes
// ("Auto").
std::function<void(TCvDestEngineOptions&)> Palette(int32_t AIndex, M AMode, D AMethod = D::dmFloydSteinberg) {
  return [=](TCvDestEngineOptions& O) {
    O.SetPaletteIndex(AIndex);
    O.SetPaletteMode(AMode);
    O.SetDitherMethod(AMethod);
  };
}

// Calls AColor once per pixel with its column and line. The 0xRRGGBB result goes through Rgb into
// the picture.
TBitmap32 Filled(int32_t AWidth, int32_t AHeight, const std::function<uint32_t(int32_t, int32_t)>& AColor) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) picture.ScanLine(y)[x] = Rgb(AColor(x, y));
  return picture;
}

// Hues and brightness across the picture.
TBitmap32 Colourful(int32_t AWidth, int32_t AHeight) {
  return Filled(AWidth, AHeight, [=](int32_t x, int32_t y) {
    // Red grows with x, green with y, and blue falls with x + y. For 64 x 32 at (32, 16): red
    // 32*255/64 = 127, green 16*255/32 = 127, blue 255 - 48*127/96 = 192.
    return uint32_t((x * 255 / AWidth) << 16 | (y * 255 / AHeight) << 8 | (255 - (x + y) * 127 / (AWidth + AHeight)));
  });
}

// The 2-bit values of the first AWidth pixels of the first AHeight lines.
std::vector<int> Pixels2(const TBytes& AFile, int32_t AWidth, int32_t AHeight) {
  std::vector<int> values;
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) values.push_back((AFile.at(size_t(y * 64 + x / 4)) >> (2 * (x % 4))) & 3);
  return values;
}

// ---------------------------------------------------------------------------
// Screens

TEST(BK0010Screens, PixelsLandInTheMachinesLayout) {
  struct TCase {
    const char* Name;
    // Kind picks which screen class the case builds.
    int Kind;  // 1 four colours, 2 two frames, 3 black and white, 4 two black-and-white frames
    int32_t X, Y, Value;
    std::vector<std::pair<size_t, uint8_t>> Bytes;  // every non-zero pixel byte
  };
  // Worked cases. For two frames, value 6 = 1*4 + 2 puts 1 in the first frame and 2 in the second:
  // pixel (5, 2) is byte 2*64 + 5/4 = 129, bits 2-3, so 0x04 and 0x08. Mono lines are 512 pixels
  // of 8 per byte, so pixel 15 is byte 1, bit 7. In the two mono frames, value 1 sets only the
  // second frame and value 2 only the first.
  const TCase cases[] = {
      {"pixel 0 in bits 0-1", 1, 0, 0, 3, {{0, 0x03}}},
      {"pixel 1 in bits 2-3", 1, 1, 0, 2, {{0, 0x08}}},
      {"pixel 7 in the second byte", 1, 7, 0, 1, {{1, 0x40}}},
      {"line 1 at 64", 1, 0, 1, 1, {{64, 0x01}}},
      {"last pixel", 1, 255, 255, 3, {{16383, 0xC0}}},
      {"two frames: 1 then 2", 2, 5, 2, 1 * 4 + 2, {{129, 0x04}, {16384 + 129, 0x08}}},
      {"mono pixel 0 in bit 0", 3, 0, 0, 1, {{0, 0x01}}},
      {"mono pixel 15 in bit 7 of byte 1", 3, 15, 0, 1, {{1, 0x80}}},
      {"mono last", 3, 511, 255, 1, {{16383, 0x80}}},
      {"two mono frames: 0 then 1", 4, 9, 1, 1, {{16384 + 65, 0x02}}},
      {"two mono frames: 1 then 0", 4, 9, 1, 2, {{65, 0x02}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // 32770 bytes hold two 16384-byte frames plus two palette bytes, so every kind fits. Each
    // constructor writes palette number 0 there.
    TBytes body(32770, 0);
    std::unique_ptr<TCvBitmapData> screen;
    switch (c.Kind) {
      case 1: screen = std::make_unique<TCvBK1Screen>(body, 0); break;
      case 2: screen = std::make_unique<TCvBK2Screen>(body, 0); break;
      case 3: screen = std::make_unique<TCvBKMonoScreen>(body); break;
      default: screen = std::make_unique<TCvBKMono2Screen>(body); break;
    }
    screen->SetPixel(c.X, c.Y, c.Value);
    std::vector<std::pair<size_t, uint8_t>> bytes;
    // Only the 32768 pixel bytes are scanned. The bytes after them hold palette numbers, not
    // pixels.
    for (size_t i = 0; i < 32768; ++i)
      if (body[i]) bytes.emplace_back(i, body[i]);
    EXPECT_EQ(bytes, c.Bytes);
  }
}

TEST(BK0010Screens, PaletteNumbersFollowThePixels) {
  // The 0xEE fill shows which bytes the constructors overwrite.
  TBytes body(32770, 0xEE);
  TCvBK1Screen one(body, 9);
  EXPECT_EQ(body[16384], 9);
  EXPECT_EQ(body[16385], 0xEE);
  // Two frames store their palette number twice, at 32768 and 32769.
  TCvBK2Screen two(body, 11);
  EXPECT_EQ(body[32768], 11);
  EXPECT_EQ(body[32769], 11);
  // A body with no room for the palette byte after the pixels makes the constructor throw.
  TBytes shortBody(16384);
  EXPECT_THROW(TCvBK1Screen(shortBody, 0), Exception);
}

TEST(BK0010Screens, MirroredScreenCountsFromTheRight) {
  // 16385 bytes, one screen plus its palette byte, is the least a one-frame screen takes.
  TBytes body(16385, 0);
  TCvBK1Screen screen(body, 0);
  // When mirrored, pixel 0 lands in the last byte of the line, 63, in its top two bits, so 3 gives
  // 0xC0.
  screen.SetMirrored(true);
  screen.SetPixel(0, 0, 3);
  EXPECT_EQ(body[63], 0xC0);
}

// ---------------------------------------------------------------------------
// One palette

TEST(BK0010Writer, BlackWhiteAutoUsesPaletteFourAndWritesOneFile) {
  TCvBK1Engine engine;
  // The left 16 pixels are black and the right 16 white. Black and white under Auto settles on
  // palette 4, and the options report that number afterwards.
  auto run = RunBK(engine, Filled(32, 8, [](int32_t x, int32_t) { return x < 16 ? 0x000000u : 0xFFFFFFu; }),
                 Palette(0, M::pmBlackWhite));
  ASSERT_EQ(run->Streams->Count(), 1);
  const TBytes file = run->File();
  ASSERT_EQ(file.size(), 16385u);
  EXPECT_EQ(file[16384], 4);
  EXPECT_EQ(run->Options->PaletteIndex(), 4);
  // Black is entry 0 and white entry 3 of palette 4.
  EXPECT_EQ(file[0], 0x00);
  // Pixels 16-19 are white, value 3 each, so byte 4 is 0xFF.
  EXPECT_EQ(file[4], 0xFF);
  TCvPalette256 four;
  // GetBK0011Palette takes one more than the palette number: this file pairs 4 with 5 and 6 with
  // 7.
  GetBK0011Palette(5, four);
  EXPECT_TRUE(run->Options->GetPalette()->IsEqual(&four));
}

TEST(BK0010Writer, PaletteZeroAlsoWritesBinAndPic) {
  TCvBK1Engine engine;
  for (M mode : {M::pmBlackWhite, M::pmColor}) {
    SCOPED_TRACE(int(mode));
    // Index 1 of the options is file number 0. Only that palette adds the "bin" and "pic" files.
    auto run = RunBK(engine, Colourful(64, 32), Palette(1, mode));
    ASSERT_EQ(run->Streams->Count(), 3);
    EXPECT_EQ(run->Streams->GetExtension(1), "bin");
    EXPECT_EQ(run->Streams->GetExtension(2), "pic");
    const TBytes bks = run->File(0), bin = run->File(1), pic = run->File(2);
    ASSERT_EQ(bks.size(), 16385u);
    ASSERT_EQ(bin.size(), 16388u);
    ASSERT_EQ(pic.size(), 16384u);
    EXPECT_EQ(bks[16384], 0);
    // The bin file is four header bytes followed by the same 16384 pixel bytes as the pic file.
    EXPECT_EQ(TBytes(bin.begin(), bin.begin() + 4), (TBytes{0x40, 0x00, 0x40, 0x00}));
    EXPECT_TRUE(std::equal(pic.begin(), pic.end(), bks.begin()));
    EXPECT_TRUE(std::equal(pic.begin(), pic.end(), bin.begin() + 4));
    // This check guards against an all-zero picture, which would make the equality checks above
    // prove nothing.
    EXPECT_NE(std::count(pic.begin(), pic.end(), 0), 16384);
  }
}

TEST(BK0010Writer, OneHuePaletteFiveWritesBlackAndFirstWhiteOrMatchesByLuminance) {
  TCvBK1Engine engine;
  // Index 6 writes file number 5. In black and white only values 0 and 1 appear (black and the
  // first white), and value 1 appears at least once.
  auto mono = RunBK(engine, Colourful(64, 32), Palette(6, M::pmBlackWhite));
  const std::vector<int> values = Pixels2(mono->File(), 64, 32);
  EXPECT_EQ(std::count(values.begin(), values.end(), 0) + std::count(values.begin(), values.end(), 1),
            std::ptrdiff_t(values.size()));
  EXPECT_GT(std::count(values.begin(), values.end(), 1), 0);
  EXPECT_EQ(mono->File()[16384], 5);
  // In colour mode, indexes 6 to 9 report GrayPalette, while 1, 5 and 10 do not.
  for (int32_t index : {6, 7, 8, 9}) {
    auto colour = RunBK(engine, Colourful(32, 8), Palette(index, M::pmColor));
    EXPECT_TRUE(colour->Options->GrayPalette()) << index;
  }
  for (int32_t index : {1, 5, 10}) {
    auto colour = RunBK(engine, Colourful(32, 8), Palette(index, M::pmColor));
    EXPECT_FALSE(colour->Options->GrayPalette()) << index;
  }
}

TEST(BK0010Writer, OtherPaletteModesAreRefused) {
  TCvBK1Engine one;
  TCvBK2Engine two;
  // Each engine refuses one mode, and the EOSError comes out of Convert through RunBK: BK1 refuses
  // gray, BK2 refuses black and white.
  EXPECT_THROW(RunBK(one, Colourful(8, 8), Palette(1, M::pmGray)), EOSError);
  EXPECT_THROW(RunBK(two, Colourful(8, 8), Palette(1, M::pmBlackWhite)), EOSError);
}

// ---------------------------------------------------------------------------
// "Auto"

TEST(BK0010Auto, TriesSixteenPalettesOrTwelveWithAnOrderedMethod) {
  TCvBK1Engine engine;
  // Progress ends with its maximum equal to its position. So Auto steps once per trial and
  // finishes all of them: 16 trials with Floyd-Steinberg, 12 with 4x4 ordered.
  for (auto [method, count] : {std::pair{D::dmFloydSteinberg, 16}, std::pair{D::dmOrdered4x4, 12}}) {
    auto run = RunBK(engine, Colourful(16, 8), Palette(0, M::pmColor, method));
    int32_t max = 0, position = 0;
    run->Progress.GetProgress(max, position);
    EXPECT_EQ(max, count);
    EXPECT_EQ(position, count);
  }
}

TEST(BK0010Auto, PicksAOneHuePaletteWithoutMatchingByLuminance) {
  // The four colours of palette 6 exactly, which no other palette holds.
  const uint32_t reds[] = {0x000000, 0xC00000, 0x900000, 0xFF0000};
  TCvBK1Engine engine;
  // The reds repeat every four columns, so every colour of palette 6 is present.
  auto run = RunBK(engine, Filled(32, 8, [&](int32_t x, int32_t) { return reds[x % 4]; }), Palette(0, M::pmColor));
  EXPECT_EQ(run->File()[16384], 6);
  EXPECT_EQ(run->Options->PaletteIndex(), 6);
  // A one-hue palette chosen by Auto is matched by colour, not by luminance.
  EXPECT_FALSE(run->Options->GrayPalette());
  TCvPalette256 six;
  GetBK0011Palette(7, six);
  EXPECT_TRUE(run->Options->GetPalette()->IsEqual(&six));
}

TEST(BK0010Auto, EqualErrorsGoToTheLowerNumberOnOneProcessorAndMany) {
  // Palettes 4, 5, 13, 14 and 15 hold black and white: with eight
  // processors they lie in different job ranges, with one in a single job.
  // Within a job the plain trials end in candidate order and the fast ones
  // stop a later tie early; but two frames without flicker keep four mixes
  // of palette 4 and seven of palette 5 (black and three whites), whose fast
  // trial then ends first. The earlier palette wins in every order.
  const TBitmap32 picture = Filled(32, 8, [](int32_t x, int32_t y) { return (x + y) % 3 ? 0xFFFFFFu : 0x000000u; });
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TCvDestEngine>()> Engine;
    // NumberAt is the offset of the first palette byte: 16384 for one screen, 32768 for two
    // frames.
    size_t NumberAt;
    int32_t MaxFlickering;
  };
  const TCase cases[] = {
      {"one screen", [] { return std::make_unique<TCvBK1Engine>(); }, 16384, 100},
      {"two frames", [] { return std::make_unique<TCvBK2Engine>(); }, 32768, 100},
      {"two frames without flicker", [] { return std::make_unique<TCvBK2Engine>(); }, 32768, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TBytes> files;
    // Four runs per case: fast and plain trials, each on one and on eight processors. All four
    // must pick palette 4 and write identical files.
    for (bool reference : {false, true})
      for (int32_t processors : {1, 8}) {
        // Both settings are global, so they are reset after the loop to keep later tests on the
        // defaults.
        SetReferencePaths(reference);
        SetProcessorCountForTesting(processors);
        auto engine = c.Engine();
        auto run = RunBK(*engine, picture, [&](TCvDestEngineOptions& O) {
          Palette(0, M::pmColor)(O);
          O.SetMaxFlickering(c.MaxFlickering);
        });
        files.push_back(run->File());
        EXPECT_EQ(run->Options->PaletteIndex(), 4)
            << processors << " processors" << (reference ? ", plain trials" : "");
      }
    SetReferencePaths(false);
    SetProcessorCountForTesting(ProcessorCount());
    // files[0] is the run with fast trials on one processor; the loop below holds the others to
    // it.
    EXPECT_EQ(files[0].at(c.NumberAt), 4);
    for (const TBytes& file : files) EXPECT_EQ(file, files[0]);
  }
}

// ---------------------------------------------------------------------------
// Two frames and line palettes

TEST(BK0010Writer, GigascreenEndsInTwoEqualPaletteBytes) {
  TCvBK2Engine engine;
  // The three set-ups are Auto, colour palette 12 and gray palette 3. Each writes 32768 pixel
  // bytes plus the same palette number twice, keeps a 16-colour palette and gives a two-frame
  // result.
  for (auto setUp : {Palette(0, M::pmColor), Palette(12, M::pmColor), Palette(3, M::pmGray)}) {
    auto run = RunBK(engine, Colourful(32, 16), setUp);
    ASSERT_EQ(run->Streams->Count(), 1);
    const TBytes file = run->File();
    ASSERT_EQ(file.size(), 32770u);
    EXPECT_EQ(file[32768], file[32769]);
    EXPECT_EQ(file[32768], run->Options->PaletteIndex());
    EXPECT_EQ(run->Options->GetPalette()->Count(), 16);
    ASSERT_NE(run->Result->Frames(), nullptr);
    EXPECT_EQ(run->Result->Frames()->Count(), 2);
  }
}

TEST(BK0010Writer, LinePalettesAreNumbersTheMethodAllows) {
  // The line-palette engine writes 16384 pixel bytes plus one palette byte per line, 256 in all,
  // so 16640 bytes.
  TCvBK1PCHGEngine engine;
  const TBitmap32 picture = Colourful(16, 256);
  struct TCase {
    D Method;
    std::vector<int> Never;
  };
  // Never lists the line palette numbers a method must not use: 5 for Floyd-Steinberg, and 5 to 8
  // for 2x2 ordered.
  for (const TCase& c : {TCase{D::dmFloydSteinberg, {5}}, TCase{D::dmOrdered2x2, {5, 6, 7, 8}}}) {
    SCOPED_TRACE(int(c.Method));
    auto run = RunBK(engine, picture, [&](TCvDestEngineOptions& O) { O.SetDitherMethod(c.Method); });
    const TBytes file = run->File();
    ASSERT_EQ(file.size(), 16640u);
    std::vector<int> seen;
    for (size_t y = 0; y < 256; ++y) {
      EXPECT_LT(file[16384 + y], 16) << y;
      for (int never : c.Never) EXPECT_NE(file[16384 + y], never) << y;
      seen.push_back(file[16384 + y]);
    }
    std::sort(seen.begin(), seen.end());
    // After sorting, unique leaves one entry per distinct number. More than two shows that the
    // lines really change palettes.
    EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 2);
    EXPECT_LE(run->Options->GetPalette()->Count(), 14);
  }
}

TEST(BK0010Writer, BlackWhiteScreensAndTheirBin) {
  TCvBKMonoEngine mono;
  // Alternate black and white starting with black at x = 0 sets bits 1, 3, 5 and 7, giving 0xAA:
  // mono pixel x is bit x%8.
  auto run = RunBK(mono, Filled(16, 2, [](int32_t x, int32_t) { return x % 2 ? 0xFFFFFFu : 0x000000u; }));
  // The mono screen writes no palette byte, so the pic file is exactly 16384 bytes; the second
  // file is its bin.
  ASSERT_EQ(run->Streams->Count(), 2);
  const TBytes bks = run->File(0), bin = run->File(1);
  ASSERT_EQ(bks.size(), 16384u);
  EXPECT_EQ(bks[0], 0xAA);
  EXPECT_EQ(TBytes(bin.begin(), bin.begin() + 4), (TBytes{0x40, 0x00, 0x40, 0x00}));
  EXPECT_TRUE(std::equal(bks.begin(), bks.end(), bin.begin() + 4));
  TCvBKMono2Engine mono2;
  // Black in pixels 0-7 and white in 8-15 leave byte 0 clear and set byte 1 to 0xFF in both
  // frames.
  auto two = RunBK(mono2, Filled(16, 2, [](int32_t x, int32_t) { return x < 8 ? 0x000000u : 0xFFFFFFu; }));
  ASSERT_EQ(two->Streams->Count(), 1);
  const TBytes file = two->File();
  ASSERT_EQ(file.size(), 32768u);
  EXPECT_EQ(file[1], 0xFF);
  EXPECT_EQ(file[16384 + 1], 0xFF);
  EXPECT_EQ(file[0], 0x00);
}

}  // namespace

}  // namespace bk0010_writers_test
