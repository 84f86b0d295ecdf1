// Readers of the Spectra screen files: every decoder on bytes whose pixels
// are worked out by hand from the layouts, detection and descriptions of
// the 33 readers, and damaged dumps (the walk over tests/data decodes and
// damages a file of every kind and cell width).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OpenTestSupport.h"
#include "ScreenFixtureSupport.h"
#include "platforms/zx/CvOpenPlatformZXSpectra.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace open_zx_spectra_test {

using namespace open_test;
using namespace CvOpenPlatformZXSpectra;

namespace {

struct TPoke {
  size_t Offset;
  uint8_t Value;
};

TBytes MakeFile(size_t ASize, const std::vector<TPoke>& APokes) {
  TBytes file(ASize, 0);
  for (const TPoke& poke : APokes) file.at(poke.Offset) = poke.Value;
  return file;
}

template <class T>
TCvSourceEngineClass Class() {
  return SourceEngineClass<T>(typeid(T).name());
}

// Colour numbers of the 16 colours and of the 64 colours.
TCvStdRGBColor Colour(int32_t ABits, int32_t AColour) {
  TCvPalette256 palette;
  if (ABits == 6) {
    const uint8_t levels[] = {0, 89, 185, 255};
    return {levels[(AColour >> 2) & 3], levels[(AColour >> 4) & 3], levels[AColour & 3]};
  }
  const uint8_t on = AColour > 7 ? 255 : 188;  // linear 0.5 in sRGB
  return {uint8_t((AColour & 2) ? on : 0), uint8_t((AColour & 4) ? on : 0), uint8_t((AColour & 1) ? on : 0)};
}

}  // namespace

// Pixel byte $A5 = 1010 0101 at line Y, byte column C; the attributes poked
// give the eight colour numbers listed, worked out from the layouts.
TEST(OpenSpectra, DecodersOfEveryKindAndCellSize) {
  struct TCase {
    const char* Name;
    TCvSourceEngineClass Reader;
    size_t Size;
    int32_t Y, C;
    std::vector<TPoke> Pokes;
    std::vector<int32_t> Pixels;
  };
  const TCase cases[] = {
      // 8-pixel cells. Kind 36: ZX attribute, bit 7 ignored.
      {"8x8 15 SB",
       Class<TCvSpectraSource8x8x16x1Engine>(),
       6912,
       0,
       1,
       {{1, 0xA5}, {6145, 0xC7}},
       {15, 8, 15, 8, 8, 15, 8, 15}},
      {"8x4 15 SB, line 4 is cell row 1",
       Class<TCvSpectraSource8x4x16x1Engine>(),
       9728,
       4,
       0,
       {{1024, 0xA5}, {8448, 0x0A}},
       {2, 1, 2, 1, 1, 2, 1, 2}},
      // Kind 37: ink in the first set, paper in the second, each bright by its bit 6.
      {"8x2 15 DB",
       Class<TCvSpectraSource8x2x16x2Engine>(),
       15360,
       2,
       0,
       {{512, 0xA5}, {8448, 0x42}, {12544, 0x05}},
       {10, 5, 10, 5, 5, 10, 5, 10}},
      // Kind 38: $6A is gray 42 on gray 42, $45 ink 5 on gray 42.
      {"8x8 64 SB solid",
       Class<TCvSpectraSource8x8x64x1Engine>(),
       6912,
       0,
       0,
       {{0, 0xA5}, {6144, 0x6A}},
       {42, 42, 42, 42, 42, 42, 42, 42}},
      {"8x8 64 SB",
       Class<TCvSpectraSource8x8x64x1Engine>(),
       6912,
       0,
       1,
       {{1, 0xA5}, {6145, 0x45}},
       {5, 42, 5, 42, 42, 5, 42, 5}},
      // Kind 39, 1-line cells: line 130 is cell row 129 (attributes 6400, 7424).
      {"8x1 64 DB, 2-line cells",
       Class<TCvSpectraSource8x1x64x2Engine>(),
       16384,
       130,
       0,
       {{4608, 0xA5}, {6400, 0x15}, {7424, 0x3F}},
       {21, 63, 21, 63, 63, 21, 63, 21}},
      {"8x1 64 DB, 1-line cells",
       Class<TCvSpectraSource8x1x64x2Engine>(),
       16384,
       5,
       2,
       {{1282, 0xA5}, {9474, 0x30}, {13570, 0x0C}},
       {48, 12, 48, 12, 12, 48, 12, 48}},
      // 4-pixel cells on black paper. Kind 38: bit 6 the left ink (gray 42), bits 0-5 the right.
      {"4x8 64 SB",
       Class<TCvSpectraSource4x8x64x1Engine>(),
       6912,
       0,
       0,
       {{0, 0xA5}, {6144, 0x6A}},
       {42, 0, 42, 0, 0, 42, 0, 42}},
      {"4x4 64 SB, dark left",
       Class<TCvSpectraSource4x4x64x1Engine>(),
       9728,
       0,
       0,
       {{0, 0xA5}, {8192, 0x15}},
       {0, 0, 0, 0, 0, 21, 0, 21}},
      // Kind 36: bits 3-5 left, bits 0-2 right, bit 6 bright for both.
      {"4x8 15 SB",
       Class<TCvSpectraSource4x8x16x1Engine>(),
       6912,
       0,
       0,
       {{0, 0xA5}, {6144, 0x5C}},
       {11, 0, 11, 0, 0, 12, 0, 12}},
      // Kind 37: $C7 gives left ink 8 and right ink 15, $00 black papers.
      {"4x8 15 DB",
       Class<TCvSpectraSource4x8x16x2Engine>(),
       7936,
       0,
       0,
       {{0, 0xA5}, {6144, 0xC7}, {7168, 0x00}},
       {8, 0, 8, 0, 0, 15, 0, 15}},
      {"4x2 15 DB, papers",
       Class<TCvSpectraSource4x2x16x2Engine>(),
       15360,
       2,
       0,
       {{512, 0xA5}, {8448, 0x4B}, {12544, 0x21}},
       {9, 4, 9, 4, 1, 11, 1, 11}},
      {"4x1 15 DB, last cell row",
       Class<TCvSpectraSource4x1x16x2Engine>(),
       16384,
       190,
       0,
       {{5856, 0xA5}, {7136, 0x07}, {8160, 0x30}},
       {0, 6, 0, 6, 0, 7, 0, 7}},
      // Kind 39: the left ink in the second set, the right ink in the first.
      {"4x8 64 DB",
       Class<TCvSpectraSource4x8x64x2Engine>(),
       7936,
       0,
       0,
       {{0, 0xA5}, {6144, 0x05}, {7168, 0x30}},
       {48, 0, 48, 0, 0, 5, 0, 5}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExactSource source(MakeFile(c.Size, c.Pokes), "pic.bin");
    ASSERT_FALSE(c.Reader.Detect(*source).Empty());
    auto reader = c.Reader.Create(*source);
    const auto bitmap = reader->Load();
    ASSERT_EQ(bitmap->Width(), 256);
    ASSERT_EQ(bitmap->Height(), 192);
    for (int32_t i = 0; i < 8; ++i)
      EXPECT_EQ(bitmap->GetStdRGB(8 * c.C + i, c.Y), Colour(reader->Bits(), c.Pixels[size_t(i)])) << "pixel " << i;
  }
}

TEST(OpenSpectra, DetectionAndDescriptionOfEveryReader) {
  struct TCase {
    size_t Size;  // the file; trailer included for the first reader
    const char* Suffix;
    int32_t Bits;
  };
  // In registration order.
  const TCase cases[] = {
      {15363, " 8x2 DB image", 4},  // "PS" $0A
      {16384, " 8x1 DB image", 6}, {14336, " 8x1 SB image", 6}, {16384, " 8x1 DB image", 4},
      {14336, " 8x1 SB image", 4}, {15360, " 8x2 DB image", 6}, {11264, " 8x2 SB image", 6},
      {15360, " 8x2 DB image", 4}, {11264, " 8x2 SB image", 4}, {11776, " 8x4 DB image", 6},
      {9728, " 8x4 SB image", 6},  {11776, " 8x4 DB image", 4}, {9728, " 8x4 SB image", 4},
      {7936, " 8x8 DB image", 6},  {6912, " 8x8 SB image", 6},  {7936, " 8x8 DB image", 4},
      {6912, " 8x8 SB image", 4},  {16384, " 4x1 DB image", 6}, {14336, " 4x1 SB image", 6},
      {16384, " 4x1 DB image", 4}, {14336, " 4x1 SB image", 4}, {15360, " 4x2 DB image", 6},
      {11264, " 4x2 SB image", 6}, {15360, " 4x2 DB image", 4}, {11264, " 4x2 SB image", 4},
      {11776, " 4x4 DB image", 6}, {9728, " 4x4 SB image", 6},  {11776, " 4x4 DB image", 4},
      {9728, " 4x4 SB image", 4},  {7936, " 4x8 DB image", 6},  {6912, " 4x8 SB image", 6},
      {7936, " 4x8 DB image", 4},  {6912, " 4x8 SB image", 4},
  };
  const TCvSourceEngineClassList& classes = SpectraEngineClasses();
  ASSERT_EQ(classes.size(), std::size(cases));
  EXPECT_EQ(classes[0].ClassName, "TCvSpectraSourceEngine");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(classes[i].ClassName);
    const bool trailer = i == 0;
    TBytes file(c.Size, 0xFF);
    if (trailer) {
      file[c.Size - 3] = 'P';
      file[c.Size - 2] = 'S';
      file[c.Size - 1] = 0x0A;
    }
    const int32_t content = trailer ? 8 : 0;
    for (const auto& [name, priority] : {std::pair{"pic.bin", 5 + content}, std::pair{"PIC.SCR", 1 + content}}) {
      TExactSource source(file, name);
      EXPECT_EQ(classes[i].Detect(*source).Priority(), priority) << name;
    }
    for (const size_t size : {c.Size - 1, c.Size + 1}) {
      TBytes other(size, 0xFF);
      if (trailer) std::copy(file.end() - 3, file.end(), other.end() - 3);
      TExactSource source(other, "pic.bin");
      EXPECT_TRUE(classes[i].Detect(*source).Empty()) << size;
    }
    TExactSource source(file, "pic.bin");
    auto reader = classes[i].Create(*source);
    EXPECT_EQ(reader->Suffix(), c.Suffix);
    EXPECT_EQ(reader->Bits(), c.Bits);
    EXPECT_EQ(reader->PlatformName(), "ZX Spectrum Spectra");
    EXPECT_EQ(reader->DefaultExtension(), ".bin");
    EXPECT_EQ(reader->GetDescription(),
              std::string("ZX Spectrum Spectra 256x192x") + std::to_string(c.Bits) + c.Suffix);
  }
  // The trailer reader refuses "ps", bits 4-6 and a mode of another size.
  for (const TBytes& tail :
       {TBytes{'p', 's', 0x0A}, TBytes{'P', 'S', 0x1A}, TBytes{'P', 'S', 0x0B}, TBytes{'P', 'S'}}) {
    TBytes file(15363 - (3 - tail.size()), 0);
    std::copy(tail.begin(), tail.end(), file.end() - std::ptrdiff_t(tail.size()));
    TExactSource source(file, "pic.bin");
    EXPECT_TRUE(classes[0].Detect(*source).Empty());
  }
}

TEST(OpenSpectra, TrailerFileAndItsDump) {
  RegisterReaders();
  TBytes file(6915, 0);
  file[0] = 0x80;
  file[6144] = 0x0A;
  file[6912] = 'P';
  file[6913] = 'S';
  TExactSource withTrailer(file, "pic.scr");
  auto list = withTrailer->MatchEngines(SourceEngineRegistry());
  ASSERT_GE(list->GetCount(), 1);
  EXPECT_EQ(Candidates(*list)[0], Candidate<TCvSpectraSourceEngine>(9));
  EXPECT_EQ(list->GetEngine(0)->Suffix(), " 8x8 SB image");
  const auto fromTrailer = list->GetEngine(0)->Load();
  // Its first 6912 bytes alone match the four single-set 8 x 8 layouts equally.
  const TBytes dump(file.begin(), file.begin() + 6912);
  TExactSource bare(dump, "pic.bin");
  auto dumps = bare->MatchEngines(SourceEngineRegistry());
  std::vector<TCandidate> spectra;
  for (const TCandidate& c : Candidates(*dumps))
    if (c.Priority == 5) spectra.push_back(c);
  EXPECT_EQ(spectra, (std::vector<TCandidate>{
                         Candidate<TCvSpectraSource8x8x64x1Engine>(5), Candidate<TCvSpectraSource8x8x16x1Engine>(5),
                         Candidate<TCvSpectraSource4x8x64x1Engine>(5), Candidate<TCvSpectraSource4x8x16x1Engine>(5)}));
  auto same = MakeReader<TCvSpectraSource8x8x16x1Engine>(*bare)->Load();
  ExpectSameColors(*fromTrailer, *same);
  EXPECT_EQ(same->GetStdRGB(0, 0), Colour(4, 2));
  EXPECT_EQ(same->GetStdRGB(1, 0), Colour(4, 1));
}

TEST(OpenSpectra, DamagedDumps) {
  // Made over every cut of a dump, a fixed-layout reader raises the
  // truncation error until it has the whole layout; the walk over
  // tests/data offers the cuts of the trailer files to every reader.
  const TBytes dump = screen_fixture::DataFile("zx/spectra_dump.bin");
  ExpectSurvivesDamage<TCvSpectraSource8x1x64x2Engine>(dump, "pic.bin");
  const TBytes trailer = screen_fixture::DataFile("zx/spectra_4x8_15sb.bin");
  ExpectSurvivesDamage<TCvSpectraSource4x8x16x1Engine>(TBytes(trailer.begin(), trailer.begin() + 6912), "pic.bin");
}

}  // namespace open_zx_spectra_test
