// The Elektronika KR-04 writers and reader: the bytes of the ".krs" files,
// the fill index and palette levels in the header, the errors on colours
// the header cannot hold, and round trips through the reader.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "app/sources/CvSourceEngines.h"
#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/eastern/CvOpenPlatformElektronikaKR04.h"
#include "platforms/eastern/CvPlatformElektronikaKR04.h"
#include "platforms/eastern/CvSavePlatformElektronikaKR04.h"
#include "platforms/western/WesternWriterSupport.h"

namespace elektronika_kr04_test {

using namespace CvPlatformElektronikaKR04;
using namespace CvSavePlatformElektronikaKR04;
using namespace CvOpenPlatformElektronikaKR04;
using namespace open_test;
using western_writer_test::Convert;
using western_writer_test::Gradient;
using western_writer_test::Rgb;
using western_writer_test::TRun;
using western_writer_test::Word;

namespace {

using M = TCvPaletteMode;
using TSetUp = std::function<void(TCvDestEngineOptions&)>;

// Returns an options callback that sets only the palette mode. Tests pass it where Convert takes a
// set-up, so every other option keeps the engine's default.
TSetUp Mode(M AMode) {
  return [=](TCvDestEngineOptions& O) { O.SetPaletteMode(AMode); };
}

// Vertical stripes of the given colours, one colour a column in turn.
TBitmap32 Stripes(int32_t AWidth, int32_t AHeight, const std::vector<uint32_t>& AColors) {
  // Column x takes AColors[x % AColors.size()]. For example, {black, white} makes even columns
  // black and odd columns white on every row.
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) picture.ScanLine(y)[x] = Rgb(AColors[size_t(x) % AColors.size()]);
  return picture;
}

// Returns the code of an EOSError thrown by the action, and 0 when the action finishes. Other
// exceptions pass through. A refused conversion therefore reads as 87 and an accepted one as 0.
uint32_t OSErrorCode(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const EOSError& e) {
    return e.ErrorCode();
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Screens

TEST(KR04Screens, PixelsLandInTheirBits) {
  // Each case builds a screen over the zeroed file, sets its pixels in order (a later value
  // overwrites an earlier one at the same pixel), then checks only the listed bytes. Offsets count
  // the 12-byte header, which the screen leaves untouched.
  struct TCase {
    const char* Name;
    int32_t Width;
    std::function<std::unique_ptr<TCvBitmapData>(int32_t, std::span<uint8_t>)> Make;
    std::vector<std::array<int32_t, 3>> Pixels;  // x, y, value in turn
    std::vector<std::pair<size_t, uint8_t>> Bytes;  // offset from the file start, byte
  };
  // All screens here are two lines high. A 10-wide 1-bit line pads to 2 bytes, and a 6-wide 2-bit
  // line pads to 2 bytes of four pixels each.
  const auto bw = [](int32_t w, std::span<uint8_t> d) {
    return std::make_unique<TCvElektronikaKR04BWScreen>(w, 2, 0, d);
  };
  const auto bwGiga = [](int32_t w, std::span<uint8_t> d) {
    return std::make_unique<TCvElektronikaKR04BWGigaScreen>(w, 2, 0, d);
  };
  const auto brgb = [](int32_t w, std::span<uint8_t> d) {
    return std::make_unique<TCvElektronikaKR04BRGBScreen>(w, 2, 0, d);
  };
  const auto brgbGiga = [](int32_t w, std::span<uint8_t> d) {
    return std::make_unique<TCvElektronikaKR04BRGBGigaScreen>(w, 2, 0, d);
  };
  // With three base colours, a value v splits into frame 0 colour v / 3 and frame 1 colour v % 3.
  // For example, 5 gives colour 1 then colour 2.
  const auto egaGiga3 = [](int32_t w, std::span<uint8_t> d) {
    auto screen = std::make_unique<TCvElektronikaKR04EGAGigaScreen>(w, 2, 0, d);
    screen->SetBaseCount(3);
    return screen;
  };
  // Bits fill from the low end. In 2-bit screens the low nibble holds each pixel's low bit and the
  // high nibble its high bit, so colour 3 at pixel 0 gives 0x11. Two-frame screens put frame 1 one
  // frame size (4 bytes here) after frame 0. A value v goes to frame 0 as v / base and to frame 1
  // as v % base: 6 = 1 * 4 + 2 gives 0x02 and then 0x20.
  const TCase cases[] = {
      {"1 bit: pixel 0 in bit 0", 10, bw, {{0, 0, 1}}, {{12, 0x01}}},
      {"1 bit: pixel 9 of line 1 after a padded line", 10, bw, {{9, 1, 1}}, {{12 + 2 + 1, 0x02}}},
      {"1 bit: 0 clears", 10, bw, {{3, 0, 1}, {3, 0, 0}}, {{12, 0x00}}},
      {"1 bit, two frames: 2 in frame 0, 1 in frame 1", 10, bwGiga, {{1, 0, 2}, {2, 0, 1}},
       {{12, 0x02}, {12 + 4, 0x04}}},
      {"2 bits: pixel 0 colour 3", 6, brgb, {{0, 0, 3}}, {{12, 0x11}}},
      {"2 bits: pixel 2 colour 1, pixel 3 colour 2", 6, brgb, {{2, 0, 1}, {3, 0, 2}}, {{12, 0x84}}},
      {"2 bits: pixel 5 of line 1 after a padded line", 6, brgb, {{5, 1, 2}}, {{12 + 2 + 1, 0x20}}},
      {"2 bits, two frames: 1 * 4 + 2", 6, brgbGiga, {{1, 0, 6}}, {{12, 0x02}, {12 + 4, 0x20}}},
      {"2 bits, two frames of three base colours: 1 * 3 + 2", 6, egaGiga3, {{0, 1, 5}},
       {{12 + 2, 0x01}, {12 + 4 + 2, 0x10}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // 64 bytes hold the header plus the largest layout here, two frames of 4 bytes.
    TBytes file(64, 0);
    auto screen = c.Make(c.Width, std::span<uint8_t>(file));
    for (const auto& p : c.Pixels) screen->SetPixel(p[0], p[1], p[2]);
    for (const auto& [offset, byte] : c.Bytes) EXPECT_EQ(file[offset], byte) << "offset " << offset;
  }
}

TEST(KR04Screens, MirroredScreensWriteTheMirroredColumn) {
  TBytes file(64, 0);
  TCvElektronikaKR04BWScreen screen(10, 1, 0, file);
  // A mirrored screen writes pixel x into column width - 1 - x. Pixel 0 of a 10-wide line lands in
  // column 9, which is bit 1 of the line's second byte.
  screen.SetMirrored(true);
  screen.SetPixel(0, 0, 1);
  EXPECT_EQ(file[12 + 1], 0x02);  // column 9
  EXPECT_EQ(file[12], 0x00);
}

// ---------------------------------------------------------------------------
// Files

TEST(KR04Files, HeaderSizeAndFlagsOfEveryMode) {
  // Engines are held by pointer so that one array can hold the different writer types. An empty
  // SetUp leaves the options as they are.
  struct TCase {
    std::unique_ptr<TCvDestEngine> Engine;
    TSetUp SetUp;
    uint8_t Flags;
    size_t Size;
  };
  // 13 x 3: lines of 2 bytes with 1 bit, 4 bytes with 2 bits.
  TCase cases[] = {
      {std::make_unique<TCvElektronikaKR04EGAEngine>(), Mode(M::pmColor), 3, 12 + 12},
      {std::make_unique<TCvElektronikaKR04EGAGigaEngine>(), Mode(M::pmColor), 7, 12 + 24},
      {std::make_unique<TCvElektronikaKR04BRGBEngine>(), {}, 1, 12 + 12},
      {std::make_unique<TCvElektronikaKR04BRGBGigaEngine>(), {}, 5, 12 + 24},
      {std::make_unique<TCvElektronikaKR04BWEngine>(), {}, 0, 12 + 6},
      {std::make_unique<TCvElektronikaKR04BWGigaEngine>(), {}, 4, 12 + 12},
  };
  // An all-black picture keeps the fill index at 0, so the flag byte carries only the mode bits.
  // Words at offsets 8 and 10 hold the width and height.
  const TBitmap32 picture = Stripes(13, 3, {0x000000});
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Engine->GetModeName());
    const TBytes file = Convert(*c.Engine, picture, c.SetUp).File();
    ASSERT_EQ(file.size(), c.Size);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "KR04");
    EXPECT_EQ(file[4], c.Flags);  // black fill: index 0
    EXPECT_EQ(Word(file, 8), 13);
    EXPECT_EQ(Word(file, 10), 3);
  }
}

TEST(KR04Files, NativeSizesAreToldApartByTheFlags) {
  // 480 pixels at 1 bit and 240 at 2 bits both make 60-byte lines. 60 * 224 + 12 = 13452, and
  // twice the pixel data gives 26892, so the file size alone cannot tell the modes apart.
  EXPECT_EQ(TCvElektronikaKR04BWScreen::GetSize(480, 224), 13452);
  EXPECT_EQ(TCvElektronikaKR04BRGBScreen::GetSize(240, 224), 13452);
  EXPECT_EQ(TCvElektronikaKR04BWGigaScreen::GetSize(480, 224), 26892);
  EXPECT_EQ(TCvElektronikaKR04BRGBGigaScreen::GetSize(240, 224), 26892);
  struct TCase {
    int32_t Width;
    uint8_t Flags;
    size_t Size;
    bool Accepted;
  };
  // A header is accepted only when its width and flags predict the file's size. For example, 480
  // wide with 2 bits would need 120-byte lines, so flags 1 at 13452 bytes is refused. Flags 3 is
  // accepted where 1 is, and 7 where 5 is.
  const TCase cases[] = {
      {480, 0, 13452, true}, {240, 1, 13452, true},  {240, 3, 13452, true},  {480, 1, 13452, false},
      {240, 0, 13452, false}, {480, 4, 26892, true}, {240, 5, 26892, true},  {240, 7, 26892, true},
      {480, 0, 26892, false}, {240, 1, 26892, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " flags " + std::to_string(c.Flags) + " size " + std::to_string(c.Size));
    TBytes file(c.Size, 0);
    InitKR04Header(file, c.Flags, 0, c.Width, 224);
    EXPECT_EQ(IsKR04File(TCvByteView(file.data(), int64_t(file.size()))), c.Accepted);
  }
}

TEST(KR04Files, WhiteFillGivesItsIndexInTheHeader) {
  struct TCase {
    std::unique_ptr<TCvDestEngine> Engine;
    uint8_t FillBits;
  };
  // The fill colour's index goes into bits 3 and 4 of the flag byte. White is index 1 in the
  // black-and-white modes (0x08), and in BRGB the green index 2 (0x10).
  TCase cases[] = {
      {std::make_unique<TCvElektronikaKR04BWEngine>(), 1 << 3},
      {std::make_unique<TCvElektronikaKR04BWGigaEngine>(), 1 << 3},
      {std::make_unique<TCvElektronikaKR04BRGBEngine>(), 2 << 3},  // green, the nearest to white
      {std::make_unique<TCvElektronikaKR04BRGBGigaEngine>(), 2 << 3},
  };
  const TBitmap32 picture = Stripes(8, 2, {0x000000});
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Engine->GetModeName());
    const TBytes file = Convert(*c.Engine, picture, [](TCvDestEngineOptions& O) { O.SetFillColor(0xFFFFFF); }).File();
    EXPECT_EQ(file[4] & 0x18, c.FillBits);
  }
}

TEST(KR04Files, EGABlackWhiteStoresBlackAndWhite) {
  TCvElektronikaKR04EGAEngine engine;
  const TRun run = Convert(engine, Stripes(8, 2, {0x000000, 0xFFFFFF}), Mode(M::pmBlackWhite));
  const TBytes file = run.File();
  // Bytes 5, 6 and 7 hold one 2-bit level code per palette entry, entry i in bits 2i and 2i+1.
  // 0x0C means entry 0 has code 0 and entry 1 has code 3 in all three channels.
  EXPECT_EQ(file[5], 0x0C);
  EXPECT_EQ(file[6], 0x0C);
  EXPECT_EQ(file[7], 0x0C);
  // Pixels 0 and 1 alternate: low nibble 1010, high nibble 0.
  EXPECT_EQ(file[12], 0x0A);
  EXPECT_EQ(file[13], 0x0A);
}

TEST(KR04Files, EGAHeaderRefusesColoursItCannotHold) {
  const TBitmap32 picture = Stripes(8, 2, {0x000000, 0xFFFFFF});
  const auto fixed = [](std::vector<uint32_t> AColors, M AMode = M::pmColor) {
    return [=](TCvDestEngineOptions& O) {
      O.SetPaletteMode(AMode);
      TCvPalette256 palette;
      for (uint32_t c : AColors) palette.AddRGB(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
      O.SetFixedPalette(&palette);
    };
  };
  TCvElektronikaKR04EGAEngine ega;
  TCvElektronikaKR04EGAGigaEngine egaGiga;
  // Red 0x80 lies between the levels the header can store and is refused with 87 in both EGA
  // modes. 0xAA is one of those levels and converts, so the check is on the level, not on the
  // colour being red.
  EXPECT_EQ(OSErrorCode([&] { Convert(ega, picture, fixed({0x800000})); }), 87u);
  EXPECT_EQ(OSErrorCode([&] { Convert(egaGiga, picture, fixed({0x800000})); }), 87u);
  EXPECT_EQ(OSErrorCode([&] { Convert(ega, picture, fixed({0xAA0000})); }), 0u);
  // The palette helpers keep a fixed palette to four colours, so the header
  // routine is asked directly.
  TBytes file(12, 0);
  TCvPalette256 five;
  // i * 85 gives red 0, 85, 170, 255 for the first four entries. A fifth entry of any value makes
  // the call fail, and deleting it lets the same four codes 0 to 3 pack into 0xE4.
  for (int32_t i = 0; i < 5; ++i) five.AddRGB(uint8_t(i * 85 % 256), 0, 0);
  EXPECT_EQ(OSErrorCode([&] { WriteKR04Levels(file, five); }), 87u);
  five.Delete(4);
  WriteKR04Levels(file, five);
  EXPECT_EQ(file[7], 0xE4);  // red codes 0, 1, 2, 3
}

// Two chosen colours far from a flat gray picture: both reach the header,
// in the two-frame mode as in the single one.
TEST(KR04Files, ChosenColoursOfAFlatPictureReachTheHeader) {
  TCvElektronikaKR04EGAEngine ega;
  TCvElektronikaKR04EGAGigaEngine egaGiga;
  TCvPalette256 colors;
  colors.FillRGB222();
  TCvColorMask mask;
  // The mask selects pure red and pure blue from the RGB222 palette. Neither is near the flat gray
  // picture, yet the custom mode must still store both in the header.
  mask.set(size_t(colors.FindStdRGB({255, 0, 0})));
  mask.set(size_t(colors.FindStdRGB({0, 0, 255})));
  for (TCvDestEngine* engine : std::initializer_list<TCvDestEngine*>{&ega, &egaGiga}) {
    SCOPED_TRACE(engine->GetModeName());
    const TBytes file = Convert(*engine, Stripes(8, 2, {0x808080}), [&](TCvDestEngineOptions& O) {
                          O.SetPaletteMode(M::pmCustom);
                          O.SetColorMask(mask);
                        }).File();
    std::set<uint32_t> stored;  // the entries' 2-bit level codes, 0xRRGGBB-like
    for (int32_t i = 0; i < 4; ++i) {
      // Entry i's code sits at bits 2i and 2i+1 of each channel byte. Full red decodes to
      // 0x030000, with 3 in the red place.
      const auto code = [&](int32_t AOffset) { return uint32_t(file[size_t(AOffset)] >> (2 * i) & 3); };
      stored.insert(code(KR04RedOffset) << 16 | code(KR04GreenOffset) << 8 | code(KR04BlueOffset));
    }
    EXPECT_TRUE(stored.count(0x030000)) << "red is not in the header";
    EXPECT_TRUE(stored.count(0x000003)) << "blue is not in the header";
  }
}

TEST(KR04Files, ModesThePanelsDoNotOfferRaise87) {
  const TBitmap32 picture = Stripes(8, 2, {0x000000});
  TCvElektronikaKR04BRGBEngine brgb;
  TCvElektronikaKR04BRGBGigaEngine brgbGiga;
  TCvElektronikaKR04EGAEngine ega;
  // Each call uses a palette mode that the engine refuses with 87 instead of converting.
  EXPECT_EQ(OSErrorCode([&] { Convert(brgb, picture, Mode(M::pmGray)); }), 87u);
  EXPECT_EQ(OSErrorCode([&] { Convert(brgbGiga, picture, Mode(M::pmBlackWhite)); }), 87u);
  EXPECT_EQ(OSErrorCode([&] { Convert(ega, picture, Mode(M::pmColor17)); }), 87u);
}

// ---------------------------------------------------------------------------
// Reader

std::unique_ptr<TCvSourceEngine> ReadKR04(TExactSource& ASource) {
  // Creates the reader through its registered class, the same path the tests take for every KR-04
  // file.
  return SourceEngineClass<TCvKR04Engine>("TCvKR04Engine").Create(*ASource);
}

// Compares the combined colours first, then each frame in order. Both bitmaps must have frames or
// neither; a single-frame bitmap stops after the first comparison.
void ExpectFramesEqual(const TCvBitmap& APreview, const TCvBitmap& ALoaded) {
  ExpectSameColors(APreview, ALoaded);
  const TCvBitmapList* previewFrames = APreview.Frames();
  const TCvBitmapList* loadedFrames = ALoaded.Frames();
  ASSERT_EQ(previewFrames != nullptr, loadedFrames != nullptr);
  if (!previewFrames) return;
  ASSERT_EQ(previewFrames->Count(), loadedFrames->Count());
  for (int32_t i = 0; i < previewFrames->Count(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    ExpectSameColors(*previewFrames->Bitmaps(i), *loadedFrames->Bitmaps(i));
  }
}

TEST(KR04Reader, DetectsExactSizesUnderAnyName) {
  struct TCase {
    int32_t Width, Height;
    uint8_t Flags;
  };
  const TCase cases[] = {{13, 3, 0}, {13, 3, 4}, {13, 3, 1}, {13, 3, 5}, {13, 3, 3}, {13, 3, 7}};
  for (const TCase& c : cases) {
    // The expected size comes from the width, height, 2-bit flag (bit 0) and two-frame flag (bit
    // 2). Flag bit 1 does not change it.
    const int64_t size = KR04FileSize(c.Width, c.Height, c.Flags & 1, c.Flags & 4);
    for (const int64_t delta : {-1, 0, 1}) {
      TBytes file(size_t(size + delta), 0);
      InitKR04Header(file, c.Flags, 0, c.Width, c.Height);
      for (const char* name : {"a.krs", "a.bin"}) {
        SCOPED_TRACE("flags " + std::to_string(c.Flags) + " size " + std::to_string(delta) + " " + name);
        TExactSource source(file, name);
        const TCvDetectResult result = TCvKR04Engine::Detect(*source);
        // Being one byte short or long gives no detection at all. The exact size gives content and
        // size matches, and only the ".krs" name adds the extension match.
        if (delta != 0)
          EXPECT_TRUE(result.Empty());
        else if (std::string(name) == "a.krs")
          EXPECT_EQ(result, TCvDetectFlag::Content | TCvDetectFlag::ExactSize | TCvDetectFlag::Extension);
        else
          EXPECT_EQ(result, TCvDetectFlag::Content | TCvDetectFlag::ExactSize);
      }
    }
  }
}

TEST(KR04Reader, ReadsFixedAndStoredColoursAndIgnoresPadding) {
  // 6 x 1 with 2 bits: pixel 0 colour 1, pixel 5 colour 3; the padding
  // pixels 6 and 7 hold colour 2.
  TBytes file(12 + 2, 0);
  // Flags 1 selects the fixed BRGB colours: colour 1 reads as blue and 3 as red.
  InitKR04Header(file, 1, 0, 6, 1);
  file[12] = 0x01;
  // 0x22 sets both bits of pixel 5, making colour 3. 0xC0 sets only the high bits of the padding
  // pixels 6 and 7, giving colour 2, which the reader must drop.
  file[13] = 0x22 | 0xC0;
  {
    TExactSource source(file, "a.krs");
    auto reader = ReadKR04(source);
    EXPECT_EQ(reader->GetDescription(), "Elektronika KR-04 6x1x2 BRGB image");
    auto bitmap = reader->Load();
    const TCvStdRGBColor blue{0, 0, 255}, red{255, 0, 0}, black{0, 0, 0};
    EXPECT_EQ(bitmap->GetStdRGB(0, 0), blue);
    EXPECT_EQ(bitmap->GetStdRGB(1, 0), black);
    EXPECT_EQ(bitmap->GetStdRGB(5, 0), red);
  }
  // The same pixels with the header's colours: entry 1 (85, 170, 255), entry 3 (255, 255, 0).
  file[4] = 3;
  file[5] = (3 << 2) | (0 << 6);
  file[6] = (2 << 2) | (3 << 6);
  file[7] = (1 << 2) | (3 << 6);
  TExactSource source(file, "a.krs");
  auto reader = ReadKR04(source);
  EXPECT_EQ(reader->GetDescription(), "Elektronika KR-04 6x1x2 EGA image");
  auto bitmap = reader->Load();
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{85, 170, 255}));
  EXPECT_EQ(bitmap->GetStdRGB(5, 0), (TCvStdRGBColor{255, 255, 0}));
}

TEST(KR04Reader, EveryModeAndPaletteModeComesBackAsItsPreview) {
  struct TCase {
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    std::vector<M> Modes;
  };
  const TCase cases[] = {
      {[] { return std::make_unique<TCvElektronikaKR04EGAEngine>(); },
       {M::pmBlackWhite, M::pmGray, M::pmColorBright, M::pmColorBrightBruteforce, M::pmColor, M::pmCustom}},
      {[] { return std::make_unique<TCvElektronikaKR04EGAGigaEngine>(); },
       {M::pmGray, M::pmColorBright, M::pmColorBrightBruteforce, M::pmColor, M::pmCustom}},
      {[] { return std::make_unique<TCvElektronikaKR04BRGBEngine>(); }, {M::pmBlackWhite, M::pmColor}},
      {[] { return std::make_unique<TCvElektronikaKR04BRGBGigaEngine>(); }, {M::pmGray, M::pmColor}},
      {[] { return std::make_unique<TCvElektronikaKR04BWEngine>(); }, {M::pmBlackWhite}},
      {[] { return std::make_unique<TCvElektronikaKR04BWGigaEngine>(); }, {M::pmBlackWhite}},
  };
  // A width that is not a multiple of 8.
  const TBitmap32 picture = Gradient(13, 5);
  // The mask picks five RGB222 entries that the custom palette mode can use. Each run converts the
  // same gradient, and the file must be detected before it is read back.
  TCvPalette256 ega;
  ega.FillRGB222();
  TCvColorMask mask;
  for (const TCvStdRGBColor c : {TCvStdRGBColor{0, 0, 0}, {255, 255, 255}, {170, 0, 0}, {0, 170, 255}, {255, 85, 0}})
    mask.set(size_t(ega.FindStdRGB(c)));
  for (const TCase& c : cases) {
    auto engine = c.Make();
    for (const M mode : c.Modes) {
      SCOPED_TRACE(engine->GetModeName() + " palette mode " + std::to_string(int(mode)));
      const TRun run = Convert(*engine, picture, [&](TCvDestEngineOptions& O) {
        O.SetPaletteMode(mode);
        O.SetColorMask(mask);
      });
      TExactSource source(run.File(), "picture.krs");
      ASSERT_FALSE(TCvKR04Engine::Detect(*source).Empty());
      auto reader = ReadKR04(source);
      auto loaded = reader->Load();
      ExpectFramesEqual(*run.Result, *loaded);
    }
  }
}

TEST(KR04Reader, EGAGigascreenOfThreeColoursComesBackAsItsPreview) {
  // Three colours across two frames exercise the EGA two-frame mode with fewer than four header
  // entries in use.
  const TBitmap32 picture = Stripes(12, 4, {0x000000, 0xFF5500, 0x00AAFF});
  for (const M mode : {M::pmColorBright, M::pmColor}) {
    SCOPED_TRACE(int(mode));
    TCvElektronikaKR04EGAGigaEngine engine;
    const TRun run = Convert(engine, picture, Mode(mode));
    TExactSource source(run.File(), "picture.krs");
    auto loaded = ReadKR04(source)->Load();
    ExpectFramesEqual(*run.Result, *loaded);
  }
}

TEST(KR04Reader, DamagedFilesEndInAPictureOrAClearError) {
  TCvElektronikaKR04EGAGigaEngine engine;
  // Both a two-frame EGA file and a 1-bit file go through the damage checks. Every damaged copy
  // must load as a picture or end in a clear error.
  const TBytes file = Convert(engine, Gradient(9, 3), Mode(M::pmColor)).File();
  const TCvSourceEngineClassList classes{SourceEngineClass<TCvKR04Engine>("TCvKR04Engine")};
  ExpectReadersSurviveDamage(file, "damaged.krs", classes);
  TCvElektronikaKR04BWEngine bw;
  ExpectReadersSurviveDamage(Convert(bw, Gradient(9, 3)).File(), "damaged.krs", classes);
}

}  // namespace

}  // namespace elektronika_kr04_test
