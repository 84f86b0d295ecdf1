// The Okean-240 writers and readers: the column layout of the screens, the
// palette byte, the "Auto" search over palettes and backgrounds (what it
// tries, ties, one processor or many), the palette bytes the readers
// refuse, and round trips through the readers.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "app/sources/CvSourceEngines.h"
#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "core/CvThreadJob.h"
#include "platforms/eastern/CvOpenPlatformOkean240.h"
#include "platforms/eastern/CvPlatformOkean240.h"
#include "platforms/eastern/CvSavePlatformOkean240.h"
#include "platforms/western/WesternWriterSupport.h"

namespace okean240_test {

using namespace CvPlatformOkean240;
using namespace CvSavePlatformOkean240;
using namespace CvOpenPlatformOkean240;
using namespace open_test;

namespace {

using M = TCvPaletteMode;
using TSetUp = std::function<void(TCvDestEngineOptions&)>;

// Tests the Okean-240 writers and readers. Convert runs an engine with options set by a Choose
// lambda, then keeps the stream list, the preview and the progress maximum, which the search tests
// read as the number of candidates tried. Screen tests write one pixel into a zeroed buffer and
// check which column bytes change. File tests read the final palette byte, which holds the palette
// number in bits 0..2 and the background number from bit 3. Reader tests check which palette bytes
// detection refuses, that exactly one reader takes each written file and reproduces the preview
// frame by frame, and that damaged files are survived.
struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;
  // This is the maximum the progress object reports after conversion; the search tests compare it
  // with the number of trials.
  int32_t ProgressMax = 0;
  // Copies stream 0 and assumes the conversion produced at least one stream.
  TBytes File() const {
    const TCvStream* s = Streams->GetStream(0);
    return TBytes(s->Memory(), s->Memory() + s->Size());
  }
};

// The picture goes straight to the engine, which writes the whole screen
// with the picture in its top left corner.
TRun Convert(TCvDestEngine& AEngine, const TBitmap32& APicture, const TSetUp& ASetUp = {}) {
  TRun run;
  run.Options = AEngine.CreateOptions();
  // The setup runs between BeginUpdate and EndUpdate, so all of its option changes are applied in
  // one update.
  run.Options->BeginUpdate();
  if (ASetUp) ASetUp(*run.Options);
  run.Options->EndUpdate();
  // The cancel flag is never raised, so conversion always runs to the end.
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  run.Result = AEngine.Convert(&cancel, APicture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  int32_t position = 0;
  // Only the maximum is kept; the position is discarded.
  progress.GetProgress(run.ProgressMax, position);
  return run;
}

// Palette (0 "Auto", 1..7), background (0 "Auto", 1..8) and palette mode.
TSetUp Choose(int32_t APalette, int32_t ABackground, M AMode = M::pmColor) {
  // Captures by value, so the returned setup outlives the arguments. Index 0 is "Auto"; otherwise
  // the palette byte stores index - 1. For example, Choose(5, 3) gives 4 | 2 << 3.
  return [=](TCvDestEngineOptions& O) {
    O.SetPaletteIndex(APalette);
    O.SetBorderColorIndex(ABackground);
    O.SetPaletteMode(AMode);
  };
}

using western_writer_test::Gradient;

// ---------------------------------------------------------------------------
// Screens

TEST(OkeanScreens, PixelsLandInTheirColumns) {
  // Make builds a screen over a slice of the buffer; Bytes lists the offsets and values expected
  // after one SetPixel.
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TCvBitmapData>(std::span<uint8_t>)> Make;
    std::array<int32_t, 3> Pixel;  // x, y, value
    std::vector<std::pair<size_t, uint8_t>> Bytes;
  };
  const TCase cases[] = {
      {"colour: pixel (8, 1) of colour 3", [](std::span<uint8_t> d) {
         // Each 8-pixel column takes two 256-byte planes, the low bit first, indexed by y, with
         // the leftmost pixel in bit 0. Pixel (8, 1) of colour 3 therefore sets bit 0 at 512 + 1
         // and at 768 + 1.
         return std::make_unique<TCvOkean1Screen>(256, 256, 0, d.first(16385));
       },
       {8, 1, 3}, {{512 + 1, 0x01}, {768 + 1, 0x01}}},
      {"colour: pixel (2, 0) of colour 2", [](std::span<uint8_t> d) {
         return std::make_unique<TCvOkean1Screen>(256, 256, 0, d.first(16385));
       },
       {2, 0, 2}, {{0, 0x00}, {256, 0x04}}},
      {"two frames: 1 * 4 + 2", [](std::span<uint8_t> d) {
         // The value packs frame 0's colour times four plus frame 1's. Here frame 0 gets 1 (low
         // plane of column 31, bit 7) and frame 1 gets 2, whose high plane lies 16384 bytes
         // further on.
         return std::make_unique<TCvOkean2Screen>(256, 256, 0, d.first(32769));
       },
       {255, 255, 6}, {{31 * 512 + 255, 0x80}, {31 * 512 + 511, 0x00}, {16384 + 31 * 512 + 511, 0x80}}},
      {"black and white: pixel (9, 2)", [](std::span<uint8_t> d) {
         return std::make_unique<TCvOkeanMonoScreen>(512, 256, d.first(16384));
       },
       {9, 2, 1}, {{256 + 2, 0x02}}},
      {"black and white, two frames: frame 0 second", [](std::span<uint8_t> d) {
         // Value 2 sets the bit in the second 16384 bytes and value 1 the bit in the first, as the
         // next case confirms.
         return std::make_unique<TCvOkeanMono2Screen>(512, 256, d.first(32768));
       },
       {0, 0, 2}, {{0, 0x00}, {16384, 0x01}}},
      {"black and white, two frames: frame 1 first", [](std::span<uint8_t> d) {
         return std::make_unique<TCvOkeanMono2Screen>(512, 256, d.first(32768));
       },
       {0, 0, 1}, {{0, 0x01}, {16384, 0x00}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The buffer has the largest size, 32769 bytes; each screen takes only its first N bytes, and
    // bytes beyond those must stay zero.
    TBytes file(32769, 0);
    auto screen = c.Make(std::span<uint8_t>(file));
    screen->SetPixel(c.Pixel[0], c.Pixel[1], c.Pixel[2]);
    for (const auto& [offset, byte] : c.Bytes) EXPECT_EQ(file[offset], byte) << "offset " << offset;
  }
}

// ---------------------------------------------------------------------------
// Files

TEST(OkeanFiles, PaletteByteHoldsPaletteAndBackground) {
  struct TCase {
    bool Gigascreen;
    TSetUp SetUp;
    size_t Size;
    uint8_t Byte;
    int32_t PaletteIndex, Background;  // left in the options
    const TBitmap32* Picture = nullptr;  // else a gradient
  };
  // White, red, green and blue stripes: only palette 2 (number 1) shows them.
  TBitmap32 stripes(8, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x)
      stripes.ScanLine(y)[x] = std::vector<TColor32>{CvColor32(255, 255, 255), CvColor32(255, 0, 0),
                                                    CvColor32(0, 255, 0), CvColor32(0, 0, 255)}[size_t(x / 2)];
  // PaletteIndex and Background are what the options hold after conversion; -1 skips the
  // background check.
  const TCase cases[] = {
      // Palette 5 (number 4) on background 2.
      {false, Choose(5, 3), 16385, 4 | 2 << 3, 4, 2},
      {true, Choose(5, 3), 32769, 4 | 2 << 3, 4, 2},
      // Palette 2 (number 1) takes no background: none in one frame, the
      // chosen one kept in two.
      {false, Choose(2, 5), 16385, 1, 1, 0},
      {true, Choose(2, 5), 32769, 1 | 4 << 3, 1, 4},
      // The same when the search picks it on a chosen background 3.
      {false, Choose(0, 4), 16385, 1, 1, 0, &stripes},
      // "Black/white" and "Gray" with "Auto": palette number 3, no background.
      {false, Choose(0, 6, M::pmBlackWhite), 16385, 3, 3, -1},
      {true, Choose(0, 6, M::pmGray), 32769, 3, 3, -1},
  };
  const TBitmap32 picture = Gradient(13, 5);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Gigascreen ? "gigascreen" : "single") + " byte " + std::to_string(c.Byte));
    std::unique_ptr<TCvDestEngine> engine;
    if (c.Gigascreen)
      engine = std::make_unique<TCvOkean2Engine>();
    else
      engine = std::make_unique<TCvOkean1Engine>();
    // A null Picture means the shared 13 x 5 gradient is used.
    const TRun run = Convert(*engine, c.Picture ? *c.Picture : picture, c.SetUp);
    const TBytes file = run.File();
    ASSERT_EQ(file.size(), c.Size);
    EXPECT_EQ(file.back(), c.Byte);
    EXPECT_EQ(run.Options->PaletteIndex(), c.PaletteIndex);
    // Black/white and gray cases don't check the background, because those palettes take none.
    if (c.Background >= 0) {
      EXPECT_EQ(run.Options->BorderColorIndex(), c.Background);
    }
  }
}

TEST(OkeanFiles, BlackWhiteAutoDithersBetweenBlackAndWhiteOfPalette3) {
  TBitmap32 picture(8, 1);
  // The left four pixels are black and the right four white.
  for (int32_t x = 0; x < 8; ++x) picture.ScanLine(0)[x] = x < 4 ? CvColor32(0, 0, 0) : CvColor32(255, 255, 255);
  TCvOkean1Engine engine;
  const TBytes file = Convert(engine, picture, Choose(0, 0, M::pmBlackWhite)).File();
  // White is entry 3: both planes set for the right four pixels.
  EXPECT_EQ(file[0], 0xF0);
  // Offset 256 is the second plane of column 0, so 0xF0 in both planes gives entry 3 to pixels
  // 4..7.
  EXPECT_EQ(file[256], 0xF0);
  EXPECT_EQ(file.back(), 3);
}

TEST(OkeanSearch, TriesWhatAutoLeavesOpen) {
  struct TCase {
    const char* Name;
    TSetUp SetUp;
    int32_t Trials;
    // -1 skips the check on bits 3 and up of the palette byte.
    int32_t Background = -1;  // in the palette byte; -1: whichever wins
  };
  const TCase cases[] = {
      {"both with error diffusion: the 35 pairs", Choose(0, 0), 35},
      {"both with an ordered method: the 7 palettes on background 0",
       [](TCvDestEngineOptions& O) {
         Choose(0, 0)(O);
         O.SetDitherMethod(TCvDitherMethod::dmOrdered4x4);
       },
       7, 0},
      {"the background of palette 1", Choose(1, 0), 8},
      {"the palette on background 7", Choose(0, 8), 7, 7},
      {"nothing", Choose(1, 1), 0},
  };
  const TBitmap32 picture = Gradient(16, 8);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCvOkean1Engine engine;
    const TRun run = Convert(engine, picture, c.SetUp);
    // The progress maximum counts the candidates the search tries: 35 with both "Auto" under error
    // diffusion, 7 under an ordered method, 8 backgrounds for a fixed palette, 7 palettes for a
    // fixed background, and 0 when both are fixed.
    EXPECT_EQ(run.ProgressMax, c.Trials);
    if (c.Background >= 0) {
      // Shifting right by 3 leaves the background number.
      EXPECT_EQ(run.File().back() >> 3, c.Background);
    }
  }
}

TEST(OkeanSearch, TiesGoToTheEarlierCandidateOnAnyProcessorCount) {
  // Palette 2 takes no background: every background is tried with the same
  // colours, and background 0 wins, with one processor and with many.
  const TBitmap32 picture = Gradient(16, 8);
  std::vector<TBytes> files;
  // Each processor count appends two files, single-frame then two-frame.
  for (const int32_t processors : {1, 3, 8}) {
    SCOPED_TRACE(processors);
    SetProcessorCountForTesting(processors);
    TCvOkean2Engine giga;
    const TBytes tied = Convert(giga, picture, Choose(2, 0)).File();
    // Byte 1 is palette number 1 on background 0, the earliest of the tied backgrounds.
    EXPECT_EQ(tied.back(), 1);
    TCvOkean1Engine engine;
    files.push_back(Convert(engine, picture, Choose(0, 0)).File());
    TCvOkean2Engine twoFrames;
    files.push_back(Convert(twoFrames, picture, Choose(0, 0)).File());
  }
  SetProcessorCountForTesting(0);
  // files[i] is compared with files[i % 2], the run on one processor for the same engine. For
  // example, files[2] and files[4] must equal files[0].
  for (size_t i = 2; i < files.size(); ++i) EXPECT_EQ(files[i], files[i % 2]) << i;
}

// The single-frame engine must refuse gray and the two-frame engine black/white. Both modes work
// on the other engine in the tests above.
TEST(OkeanFiles, ModesThePanelsDoNotOfferRaise87) {
  const TBitmap32 picture = Gradient(8, 2);
  TCvOkean1Engine engine;
  TCvOkean2Engine giga;
  for (TCvDestEngine* e : std::initializer_list<TCvDestEngine*>{&engine, &giga}) {
    const M refused = e == &engine ? M::pmGray : M::pmBlackWhite;
    try {
      Convert(*e, picture, Choose(1, 1, refused));
      // This line is reached only if Convert returned without throwing.
      ADD_FAILURE() << "no error";
    } catch (const EOSError& error) {
      EXPECT_EQ(error.ErrorCode(), 87u);
    }
  }
}

// ---------------------------------------------------------------------------
// Readers

const TCvSourceEngineClassList& OkeanReaders() {
  // The list is built once, and the tests rely on its fixed set of four readers.
  static const TCvSourceEngineClassList classes{
      SourceEngineClass<TCvOkean240Engine>("TCvOkean240Engine"),
      SourceEngineClass<TCvOkean240ExEngine>("TCvOkean240ExEngine"),
      SourceEngineClass<TCvOkean240BWEngine>("TCvOkean240BWEngine"),
      SourceEngineClass<TCvOkean240BWExEngine>("TCvOkean240BWExEngine"),
  };
  return classes;
}

TEST(OkeanReaders, PaletteBytesOfNoPaletteAreRefused) {
  struct TCase {
    uint8_t Byte;
    bool Accepted;
  };
  // Bits 0..2 are the palette, with 7 refused; bits 3..5 are the background, up to 7 (0x3E); a
  // byte with bit 6 or 7 set is refused.
  const TCase cases[] = {{0, true}, {6, true}, {7, false}, {0x3E, true}, {0x3F, false}, {0x40, false}, {0xFF, false}};
  for (const TCase& c : cases)
    for (const size_t size : {size_t(16385), size_t(32769)}) {
      SCOPED_TRACE("byte " + std::to_string(c.Byte) + " size " + std::to_string(size));
      TBytes file(size, 0);
      file.back() = c.Byte;
      TExactSource source(file, "a.oks");
      // 16385 bytes goes to the single-frame reader and 32769 to the two-frame one.
      const TCvDetectResult result =
          size == 16385 ? TCvOkean240Engine::Detect(*source) : TCvOkean240ExEngine::Detect(*source);
      EXPECT_EQ(!result.Empty(), c.Accepted);
      if (c.Accepted) {
        EXPECT_EQ(result, TCvDetectFlag::ExactSize | TCvDetectFlag::Extension);
      }
    }
  // The text shows the palette number as stored, and adds the background only when it is not 0.
  EXPECT_EQ(TCvOkean240Engine::GetPaletteText(0x3E), " palette 6 background 7 image");
  EXPECT_EQ(TCvOkean240Engine::GetPaletteText(0x02), " palette 2 image");
}

// The preview's pixels against the top left corner of the loaded picture.
void ExpectCornerEqual(const TCvBitmap& APreview, const TCvBitmap& ALoaded) {
  // Every mismatch is counted, but only the first three are reported.
  int32_t mismatches = 0;
  for (int32_t y = 0; y < APreview.Height(); ++y)
    for (int32_t x = 0; x < APreview.Width(); ++x)
      if (APreview.GetStdRGB(x, y) != ALoaded.GetStdRGB(x, y) && ++mismatches <= 3)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
  EXPECT_EQ(mismatches, 0);
}

// The width is 256 for colour files and 512 for black and white.
TEST(OkeanReaders, EveryModeComesBackAsItsPreview) {
  struct TCase {
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    TSetUp SetUp;
    int32_t Width;
    bool FramesCrosswise;
  };
  const TCase cases[] = {
      {[] { return std::make_unique<TCvOkean1Engine>(); }, Choose(0, 0, M::pmBlackWhite), 256, false},
      {[] { return std::make_unique<TCvOkean1Engine>(); }, Choose(5, 3), 256, false},
      {[] { return std::make_unique<TCvOkean1Engine>(); }, Choose(3, 0), 256, false},
      {[] { return std::make_unique<TCvOkean2Engine>(); }, Choose(0, 0, M::pmGray), 256, false},
      {[] { return std::make_unique<TCvOkean2Engine>(); }, Choose(6, 2), 256, false},
      {[] { return std::make_unique<TCvOkeanMonoEngine>(); }, {}, 512, false},
      {[] { return std::make_unique<TCvOkeanMono2Engine>(); }, {}, 512, true},
  };
  // A width that is not a multiple of 8.
  const TBitmap32 picture = Gradient(13, 5);
  for (const TCase& c : cases) {
    auto engine = c.Make();
    SCOPED_TRACE(engine->GetModeName());
    const TRun run = Convert(*engine, picture, c.SetUp);
    TExactSource source(run.File(), "picture.oks");
    TCvSourceEngineList candidates;
    std::unique_ptr<TCvSourceEngine> reader;
    // Every reader class is asked, and a second one accepting the file fails the test.
    for (const TCvSourceEngineClass& readerClass : OkeanReaders())
      if (!readerClass.Detect(*source).Empty()) {
        ASSERT_FALSE(reader) << "two readers";
        reader = readerClass.Create(*source);
      }
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Width(), c.Width);
    auto loaded = reader->Load();
    ExpectCornerEqual(*run.Result, *loaded);
    const TCvBitmapList* frames = run.Result->Frames();
    // The preview and the loaded picture must both have frames or both lack them.
    ASSERT_EQ(frames != nullptr, loaded->Frames() != nullptr);
    if (!frames) continue;
    for (int32_t i = 0; i < 2; ++i) {
      SCOPED_TRACE("frame " + std::to_string(i + 1));
      // FramesCrosswise is set only for two-frame black and white, whose file holds the preview's
      // frames in the other order.
      const int32_t loadedFrame = c.FramesCrosswise ? 1 - i : i;
      ExpectCornerEqual(*frames->Bitmaps(i), *loaded->Frames()->Bitmaps(loadedFrame));
    }
  }
}

TEST(OkeanReaders, DamagedFilesEndInAPictureOrAClearError) {
  const TBitmap32 picture = Gradient(9, 3);
  TCvOkean2Engine giga;
  // One writer's file per screen kind is damaged and given to all four Okean readers.
  ExpectReadersSurviveDamage(Convert(giga, picture, Choose(5, 3)).File(), "damaged.oks", OkeanReaders(), 4);
  TCvOkean1Engine single;
  ExpectReadersSurviveDamage(Convert(single, picture, Choose(5, 3)).File(), "damaged.oks", OkeanReaders(), 4);
  TCvOkeanMono2Engine mono;
  ExpectReadersSurviveDamage(Convert(mono, picture).File(), "damaged.oks", OkeanReaders(), 4);
}

}  // namespace

}  // namespace okean240_test
