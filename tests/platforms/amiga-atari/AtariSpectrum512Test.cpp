// Spectrum 512 readers: where each colour switches to its second and third
// set, which palette words detection looks at, the ST/STE choice, the
// reduction to an indexed picture, and the extended files packed with
// Pack-Ice and the backward LZ format (and the headers that must be refused
// before anything is allocated). Whole pictures of every form are compared
// in tests/readers (fixtures atari-st/netpbm_spectrum512.*).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "DepackTestEncoders.h"
#include "AtariFileSupport.h"
#include "ReaderTestSupport.h"
#include "app/sources/CvDepack.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTSpectrum512.h"

using namespace open_test;
using namespace atari_test;
using namespace CvOpenPlatformAtariSTSpectrum512;

namespace {

constexpr size_t ScreenBytes = 32000;
constexpr size_t Spectrum512PaletteBytes = 19104;

TBytes Spectrum512Fixture(const std::string& AName) {
  std::ifstream in(std::string(CV_TEST_DATA_DIR) + "/atari-st/" + AName, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An SPU file whose screen is all colour 0: line y shows entry 0 at x = 0,
// entry 16 at x = 1..160 and entry 32 from x = 161 on.
TBytes BlankSpu() { return TBytes(ScreenBytes + Spectrum512PaletteBytes, 0); }

size_t SpuPaletteWord(int32_t ALine, int32_t AEntry) { return ScreenBytes + 96 * size_t(ALine) + 2 * size_t(AEntry); }

// An SPX file: header, texts, L1 and L2, then ABlocks.
TBytes SpxFile(uint8_t AVersion, uint8_t AImageFlag, uint8_t APaletteFlag, uint32_t AL1, uint32_t AL2,
               const TBytes& ABlocks) {
  TBytes file = {'S', 'P', 'X', AVersion, AImageFlag, APaletteFlag, 1, 0, 0, 0, 'T', 0, 0};
  depack_test::PutBE32(file, AL1);
  depack_test::PutBE32(file, AL2);
  file.insert(file.end(), ABlocks.begin(), ABlocks.end());
  return file;
}

TBytes JoinBytes(const TBytes& A, const TBytes& B) {
  TBytes out = A;
  out.insert(out.end(), B.begin(), B.end());
  return out;
}

// ---------------------------------------------------------------------------

TEST(OpenAtariSpectrum, ColoursSwitchSetsAlongTheLine) {
  struct TCase {
    int32_t Color, X, Entry;
  };
  const TCase cases[] = {
      {0, 0, 0},    {0, 1, 16},   {0, 160, 16},  {0, 161, 32},  {1, 4, 1},     {1, 5, 17},
      {1, 164, 17}, {1, 165, 33}, {2, 20, 2},    {2, 21, 18},   {15, 144, 15}, {15, 145, 31},
      {15, 304, 31}, {15, 305, 47}, {14, 140, 14}, {14, 141, 30}, {14, 301, 46}, {15, 319, 47},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TCvAtariSTSpectrum512Engine::GetSpectrumEntry(c.Color, c.X), c.Entry) << c.Color << " at " << c.X;

  // Through the screen bytes: colour 15 in the top-left pixel of a word-interleaved
  // screen, colour 1 in a whole-plane one.
  TBytes screen(ScreenBytes, 0);
  for (size_t plane = 0; plane < 4; ++plane) screen[2 * plane] = 0x80;
  const TCvByteView view(screen.data(), int64_t(screen.size()));
  EXPECT_EQ(TCvAtariSTSpectrum512Engine::GetSpectrumColorOffset(view, 0, 0, true), 30);
  EXPECT_EQ(TCvAtariSTSpectrum512Engine::GetSpectrumColorOffset(view, 0, 0, false), 2);
}

TEST(OpenAtariSpectrum, DetectionTestsOnlyTheWordsPixelsUse) {
  TBytes file = BlankSpu();
  PutWord(file, SpuPaletteWord(0, 5), 0xF000);  // no pixel shows entry 5
  {
    TExactSource source(file, "a.spu");
    EXPECT_FALSE(TCvAtariSTSpectrum512SPUEngine::Detect(*source).Empty());
  }
  PutWord(file, SpuPaletteWord(0, 16), 0x1000);
  TExactSource source(file, "a.spu");
  EXPECT_TRUE(TCvAtariSTSpectrum512SPUEngine::Detect(*source).Empty());
}

TEST(OpenAtariSpectrum, SteBitsOnAUsedWordChooseTheSte) {
  TBytes file = BlankSpu();
  PutWord(file, SpuPaletteWord(3, 20), 0x0888);  // unused
  {
    TExactSource source(file, "a.spu");
    auto reader = MakeReader<TCvAtariSTSpectrum512SPUEngine>(*source);
    EXPECT_EQ(reader->PlatformName(), "Atari ST");
  }
  PutWord(file, SpuPaletteWord(3, 32), 0x0800);
  TExactSource source(file, "a.spu");
  auto reader = MakeReader<TCvAtariSTSpectrum512SPUEngine>(*source);
  EXPECT_EQ(reader->PlatformName(), "Atari STE");
  EXPECT_EQ(reader->PaletteType(), TCvPaletteType::ptAtariSTE);
}

TEST(OpenAtariSpectrum, FewColoursBecomeAnIndexedPicture) {
  TBytes file = BlankSpu();
  PutWord(file, SpuPaletteWord(10, 16), 0x0700);
  PutWord(file, SpuPaletteWord(10, 32), 0x0070);
  TExactSource source(file, "a.spu");
  auto reader = MakeReader<TCvAtariSTSpectrum512SPUEngine>(*source);
  auto bitmap = reader->Load();
  ASSERT_EQ(bitmap->Height(), 199);
  EXPECT_LE(bitmap->BitsPerPixel(), 8);
  EXPECT_EQ(bitmap->GetStdRGB(0, 10), (TCvStdRGBColor{0, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(1, 10), (TCvStdRGBColor{255, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(161, 10), (TCvStdRGBColor{0, 255, 0}));

  // Two new ST colours on every line: 398 in all, too many for a palette.
  auto stWord = [](int32_t AValue) { return uint16_t((AValue >> 6 & 7) << 8 | (AValue >> 3 & 7) << 4 | (AValue & 7)); };
  TBytes many = BlankSpu();
  for (int32_t y = 0; y < 199; ++y) {
    PutWord(many, SpuPaletteWord(y, 16), stWord(y));
    PutWord(many, SpuPaletteWord(y, 32), stWord(y + 199));
  }
  TExactSource direct(many, "a.spu");
  EXPECT_EQ(MakeReader<TCvAtariSTSpectrum512SPUEngine>(*direct)->Load()->BitsPerPixel(), 24);
}

// The first lines of the netpbm screen as extended files packed every way
// give the SPU reader's first lines.
TEST(OpenAtariSpectrum, PackedExtendedFilesGiveThePlainPicture) {
  const TBytes spu = Spectrum512Fixture("netpbm_spectrum512.spu");
  ASSERT_EQ(spu.size(), ScreenBytes + Spectrum512PaletteBytes);
  TExactSource plain(spu, "a.spu");
  const auto expected = MakeReader<TCvAtariSTSpectrum512SPUEngine>(*plain)->Load();

  constexpr size_t lines = 6;
  const TBytes image(spu.begin(), spu.begin() + long(160 * (lines + 1)));  // the unseen line first
  const TBytes palettes(spu.begin() + long(ScreenBytes), spu.begin() + long(ScreenBytes + 96 * lines));
  const TBytes iceImage = depack_test::EncodeIce(image, false);
  const TBytes icePalettes = depack_test::EncodeIce(palettes, false);
  // Version 2 packs two unseen lines, then the palettes, in one block.
  const TBytes both = JoinBytes(JoinBytes(TBytes(160, 0), image), palettes);
  const TBytes backward = depack_test::EncodeBackward(both);
  const auto l2 = uint32_t(160 + image.size());

  const TBytes files[] = {
      SpxFile(1, 0, 0, uint32_t(image.size()), uint32_t(palettes.size()), JoinBytes(image, palettes)),
      SpxFile(1, 1, 0, uint32_t(iceImage.size()), uint32_t(palettes.size()), JoinBytes(iceImage, palettes)),
      SpxFile(1, 1, 1, uint32_t(iceImage.size()), uint32_t(icePalettes.size()), JoinBytes(iceImage, icePalettes)),
      SpxFile(2, 0, 0, uint32_t(image.size()), uint32_t(palettes.size()), JoinBytes(image, palettes)),
      SpxFile(2, 1, 1, 1, l2, backward),
  };
  for (const TBytes& file : files) {
    SCOPED_TRACE("version " + std::to_string(file[3]) + " flags " + std::to_string(file[4]) + "/" +
                 std::to_string(file[5]));
    TExactSource source(file, "a.spx");
    ASSERT_FALSE(TCvAtariSTSpectrum512SPXEngine::Detect(*source).Empty());
    auto reader = MakeReader<TCvAtariSTSpectrum512SPXEngine>(*source);
    auto bitmap = reader->Load();
    ASSERT_EQ(bitmap->Height(), int32_t(lines));
    for (int32_t y = 0; y < int32_t(lines); ++y)
      for (int32_t x = 0; x < 320; ++x)
        ASSERT_EQ(bitmap->GetStdRGB(x, y), expected->GetStdRGB(x, y)) << x << ", " << y;
  }
  ExpectReadersSurviveDamage(files[4], "a.spx",
                             {SourceEngineClass<TCvAtariSTSpectrum512SPXEngine>("TCvAtariSTSpectrum512SPXEngine")});
}

TEST(OpenAtariSpectrum, DamagedExtendedHeadersAreRefused) {
  const TBytes image(160 * 3, 0x11), palettes(96 * 2, 0);
  TBytes ice = depack_test::EncodeIce(image, false);
  TBytes wrongLength = ice;
  wrongLength[7] ^= 1;  // the length word no longer names the block
  TBytes stored = JoinBytes(image, palettes);

  // Version 2 packed blocks: unpacked size U, packed size, then a body.
  auto backward = [](uint32_t AUnpacked) {
    TBytes block;
    depack_test::PutBE32(block, AUnpacked);
    depack_test::PutBE32(block, 4);
    block.insert(block.end(), {0, 0, 0, 0});
    return block;
  };
  struct TCase {
    const char* Name;
    TBytes File;
  };
  const TCase cases[] = {
      {"version 2 with image flag 1, palette flag 0", SpxFile(2, 1, 0, uint32_t(image.size()), 192, stored)},
      {"version 2 with image flag 0, palette flag 1", SpxFile(2, 0, 1, uint32_t(image.size()), 192, stored)},
      {"Pack-Ice length word differing from L1",
       SpxFile(1, 1, 0, uint32_t(ice.size()), 192, JoinBytes(wrongLength, palettes))},
      {"no palette line (U - L2 below 96)", SpxFile(2, 1, 1, 1, 960, backward(960))},
      {"no image line (L2 below 480)", SpxFile(2, 1, 1, 1, 320, backward(320 + 96 * 4))},
      {"U below L2", SpxFile(2, 1, 1, 1, 960, backward(864))},
      {"U over the bound", SpxFile(2, 1, 1, 1, 960, backward(960 + 96 * ((CvIceMaxUnpackedSize - 960) / 96 + 1)))},
      {"palettes for another line count", SpxFile(1, 0, 0, uint32_t(image.size()), 96, stored)},
  };
  for (const TCase& c : cases) {
    TExactSource source(c.File, "a.spx");
    EXPECT_TRUE(TCvAtariSTSpectrum512SPXEngine::Detect(*source).Empty()) << c.Name;
    EXPECT_THROW(MakeReader<TCvAtariSTSpectrum512SPXEngine>(*source), ETruncatedData) << c.Name;
  }
  // The good forms of the same files are taken.
  TExactSource good(SpxFile(1, 1, 0, uint32_t(ice.size()), 192, JoinBytes(ice, palettes)), "a.spx");
  EXPECT_FALSE(TCvAtariSTSpectrum512SPXEngine::Detect(*good).Empty());
  TExactSource oneLine(SpxFile(2, 1, 1, 1, 480, backward(480 + 96)), "a.spx");
  EXPECT_FALSE(TCvAtariSTSpectrum512SPXEngine::Detect(*oneLine).Empty());
}

}  // namespace
