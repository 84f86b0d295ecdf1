// The Agat readers: which files each accepts, the palette choices of the
// 4-bit and 2-bit screens, the comment, the Apple II high-resolution colour
// pairs, and damaged files. The pictures themselves are checked by the
// fixtures of tests/data/eastern.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvExceptions.h"
#include "platforms/eastern/CvOpenPlatformAgat.h"

namespace agat_readers_test {

using namespace CvOpenPlatformAgat;
using namespace open_test;
using T = TCvPaletteType;

namespace {

// Builds the 44-byte header every Agat reader checks: 30 bytes of $A0, byte 39 set to 4, byte 41
// set to 32, and the data size little-endian in bytes 42 and 43. For 16384 that gives $00 then
// $40. The fixed-size readers refuse a file whose length is not 44 plus this size.
TBytes AgatHeader(int32_t ASize) {
  TBytes h(44, 0);
  std::fill_n(h.begin(), 30, uint8_t(0xA0));
  h[39] = 4;
  h[41] = 32;
  h[42] = uint8_t(ASize & 0xFF);
  h[43] = uint8_t(ASize >> 8);
  return h;
}

// A .fil file of ASize data bytes (all AFill) with mode AMode and flags AFlags.
TBytes Fil(int32_t ASize, uint8_t AMode, uint8_t AFlags, uint8_t AFill = 0, const TBytes& AComment = {}) {
  // Lays out header, ASize data bytes and a 252-byte trailer, so every .fil file is ASize + 296
  // bytes long. The trailer opens with the $D6 $D2 signature, then the mode and flags in bytes 2
  // and 3. Bytes 4 to 59 stay zero and bytes 60 to 251 are the 192-byte comment area.
  TBytes file = AgatHeader(ASize);
  file.resize(44 + size_t(ASize), AFill);
  TBytes trailer(252, 0);
  trailer[0] = 0xD6;
  trailer[1] = 0xD2;
  trailer[2] = AMode;
  trailer[3] = AFlags;
  // The reader trims the $AA fill away as trailing asterisks, so a file built without AComment
  // reads with an empty comment.
  std::fill(trailer.begin() + 60, trailer.end(), uint8_t(0xAA));
  std::copy(AComment.begin(), AComment.end(), trailer.begin() + 60);
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

// Reads the whole fixture from the test data folder; a file that cannot be opened gives an empty
// byte vector, not an error.
TBytes Fixture(const std::string& AName) {
  std::ifstream in(std::filesystem::path(CV_TEST_DATA_DIR) / "eastern" / AName, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<T> Types(const TCvSourceEngine& AEngine) { return AEngine.PaletteTypes(); }

TEST(AgatFilReader, DetectsTheModesThatFitTheDataSize) {
  struct TCase {
    int32_t Size;
    uint8_t Mode;
    uint8_t Flags;
    bool Accepted;
  };
  // A mode is accepted or refused by size and flags together. Mode 80 with flags $E0 fits only
  // 8960 bytes, which is 8192 picture bytes plus 32 bands of 24, while with $F0 it fits only 8192.
  // Mode 64 at 2048 takes flags $00, $80 and $F0 but not $10 or $E0.
  const TCase cases[] = {
      {1024, 0xCA, 0, true},     {1024, 0xDA, 0, false},   {2048, 64, 0x00, true},   {2048, 64, 0x80, true},
      {2048, 64, 0xF0, true},    {2048, 64, 0x10, false},  {2048, 64, 0xE0, false},  {2048, 0xDA, 0x30, true},
      {4096, 77, 0x80, true},    {4096, 77, 0x90, false},  {8192, 16, 0x70, true},   {8192, 0x9A, 0, true},
      {8192, 80, 0xF0, true},    {8192, 80, 0xE0, false},  {8960, 80, 0xE0, true},   {8960, 80, 0xF0, false},
      {8960, 64, 0xE0, false},   {16384, 29, 0, true},     {16384, 112, 0, true},    {16384, 0xEA, 0, true},
      {16384, 0xFA, 0, true},    {16384, 93, 0x80, true},  {16384, 128, 0xF0, true}, {16384, 128, 0x10, false},
      {16384, 96, 0x10, true},   {16384, 96, 0x90, true},  {16384, 96, 0x20, false}, {16384, 96, 0xE0, false},
      {16384, 16, 0, false},     {32768, 109, 0xF0, true}, {32768, 109, 0xA0, false}, {32768, 125, 0x40, true},
      {32768, 141, 0x00, true},  {32768, 141, 0x90, false}, {32768, 96, 0, false},   {4096, 64, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Size << " mode " << int(c.Mode) << " flags " << int(c.Flags));
    const TBytes file = Fil(c.Size, c.Mode, c.Flags);
    TExactSource fil(file, "pic.fil");
    const TCvDetectResult expected =
        c.Accepted ? TCvDetectFlag::Content | TCvDetectFlag::ExactSize | TCvDetectFlag::Extension : TCvDetectResult();
    // A refused file must give the empty result, not a weaker match.
    EXPECT_EQ(TCvAgatSourceEngine::Detect(*fil).Bits(), expected.Bits());
    if (!c.Accepted) continue;
    // 11 as ".fil" (content 1, extension 2, exact size 8), 9 under another extension.
    EXPECT_EQ(TCvAgatSourceEngine::Detect(*fil).Bits(), 11);
    TExactSource other(file, "pic.bin");
    EXPECT_EQ(TCvAgatSourceEngine::Detect(*other).Bits(), 9);
    // One byte more or less, or a damaged signature, and it is no .fil file.
    TBytes longer = file;
    longer.push_back(0);
    EXPECT_TRUE(TCvAgatSourceEngine::Detect(*TExactSource(longer, "pic.fil")).Empty());
    TBytes shorter(file.begin(), file.end() - 1);
    EXPECT_TRUE(TCvAgatSourceEngine::Detect(*TExactSource(shorter, "pic.fil")).Empty());
    TBytes unsigned_ = file;
    // Offset 44 + Size is the first trailer byte, the $D6 of the signature.
    unsigned_[44 + size_t(c.Size)] = 0xD7;
    EXPECT_TRUE(TCvAgatSourceEngine::Detect(*TExactSource(unsigned_, "pic.fil")).Empty());
  }
}

TEST(AgatFilReader, FourBitPaletteChoices) {
  const std::vector<T> all = {T::ptColored16, T::ptColored8, T::ptGray16, T::ptGray8};
  const std::vector<T> high = {T::ptColored16, T::ptGray16};
  struct TCase {
    uint8_t Flags;
    uint8_t Fill;  // every data byte
    int32_t Bits;
    T Selected;
    std::vector<T> Offered;
    const char* Suffix;
  };
  // Every nibble of $17 is below 8, so the picture reads as 3-bit and the eight-level types are
  // offered too. A nibble of 8 or more, as in $78, $87 or $18, forces 4 bits and leaves only the
  // sixteen-level ones. Flags $80 pick the gray types and $F0 the 4096-colour palette; with fill
  // $81 that palette again drops the eight-level choices.
  const TCase cases[] = {
      {0x00, 0x17, 3, T::ptColored8, all, " image"},
      {0x00, 0x78, 4, T::ptColored16, high, " image"},
      {0x00, 0x87, 4, T::ptColored16, high, " image"},
      {0x80, 0x17, 3, T::ptGray8, all, " gray image"},
      {0x80, 0x18, 4, T::ptGray16, high, " gray image"},
      {0xF0, 0x17, 4, T::ptColored4096, {T::ptColored4096, T::ptColored16, T::ptColored8, T::ptGray16, T::ptGray8},
       " palette image"},
      {0xF0, 0x81, 4, T::ptColored4096, {T::ptColored4096, T::ptColored16, T::ptGray16}, " palette image"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int(c.Flags) << " fill " << int(c.Fill));
    TExactSource source(Fil(2048, 64, c.Flags, c.Fill), "a.fil");
    auto reader = MakeReader<TCvAgatSourceEngine>(*source);
    EXPECT_EQ(reader->Bits(), c.Bits);
    EXPECT_EQ(reader->PaletteType(), c.Selected);
    EXPECT_EQ(Types(*reader), c.Offered);
    EXPECT_EQ(reader->Suffix(), c.Suffix);
    // For fill $17 with no flags this is "Agat 64x64x3 image".
    EXPECT_EQ(reader->GetDescription(), std::string("Agat 64x64x") + std::to_string(c.Bits) + c.Suffix);
  }
  // A value of 8 in the second frame alone makes a two-frame picture 4-bit.
  TBytes pair = Fil(4096, 77, 0, 0x11);
  // Mode 77 holds two 2048-byte frames, so data offset 4095 is the last byte of the second frame;
  // the first frame stays all $11.
  pair[44 + 4095] = 0x18;
  TExactSource source(pair, "b.fil");
  auto reader = MakeReader<TCvAgatSourceEngine>(*source);
  EXPECT_EQ(reader->Bits(), 4);
  EXPECT_EQ(reader->FrameCount(), 2);
}

TEST(AgatFilReader, TwoBitPaletteChoices) {
  const std::vector<T> four = {T::ptColoredBRGB, T::ptColoredWRGB, T::ptGrayBRGB, T::ptGrayWRGB};
  struct TCase {
    uint8_t Flags;
    T Selected;
    const char* Suffix;
  };
  // Bit 4 of the flags picks the white-based types and bit 7 the gray ones, so $90 gives
  // ptGrayWRGB; $F0 picks the 4096-colour palette instead.
  const TCase cases[] = {{0x00, T::ptColoredBRGB, " image"},
                         {0x10, T::ptColoredWRGB, " image"},
                         {0x80, T::ptGrayBRGB, " gray image"},
                         {0x90, T::ptGrayWRGB, " gray image"},
                         {0xF0, T::ptColored4096, " palette image"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Flags));
    TExactSource source(Fil(16384, 96, c.Flags), "c.fil");
    auto reader = MakeReader<TCvAgatSourceEngine>(*source);
    EXPECT_EQ(reader->Bits(), 2);
    EXPECT_EQ(reader->PaletteType(), c.Selected);
    std::vector<T> offered = four;
    // With the 4096-colour palette, that type is offered first, ahead of the four two-bit types.
    if (c.Flags == 0xF0) offered.insert(offered.begin(), T::ptColored4096);
    EXPECT_EQ(Types(*reader), offered);
    EXPECT_EQ(reader->Suffix(), c.Suffix);
  }
}

TEST(AgatFilReader, UnknownFlagsOrModesRaiseInvalidParameter) {
  struct TCase {
    int32_t Size;
    uint8_t Mode;
    uint8_t Flags;
  };
  // Files the detection declines, made into readers all the same.
  const TCase cases[] = {{2048, 64, 0x30}, {16384, 96, 0x20}, {8192, 17, 0}, {16384, 0, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.Mode) << " flags " << int(c.Flags));
    TExactSource source(Fil(c.Size, c.Mode, c.Flags), "d.fil");
    // MakeReader must throw EOSError for each case; a reader that gets built counts as a failure.
    try {
      MakeReader<TCvAgatSourceEngine>(*source);
      ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
      // 87 is the error code these readers raise for flags or modes they do not know.
      EXPECT_EQ(e.ErrorCode(), 87u);
    }
  }
}

TEST(AgatFilReader, CommentLosesTrailingAsterisksAndBlanks) {
  struct TCase {
    TBytes Comment;  // over the $AA fill
    std::string Expected;
  };
  // H i, blanks, asterisks ($AA is both the fill and "*"), Cyrillic ю Я.
  const TCase cases[] = {
      {{0xC8, 0x49}, "Hi"},
      {{0xC8, 0x49, 0xAA, 0xAA}, "Hi"},
      {{0xC8, 0x49, 0xA0, 0xA0}, "Hi"},
      {{0xC8, 0xAA, 0x49}, "H*i"},
      {{0x60, 0xF1}, "юЯ"},
      {{0x00, 0x80, 0x5E}, "__`"},
      {{}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    // Mode $CA with 1024 data bytes is a layout the detection accepts, so only the comment bytes
    // differ between cases.
    TExactSource source(Fil(1024, 0xCA, 0, 0, c.Comment), "e.fil");
    EXPECT_EQ(MakeReader<TCvAgatSourceEngine>(*source)->Comment(), c.Expected);
  }
  // All 192 bytes 0: no comment at all.
  TBytes file = Fil(1024, 0xCA, 0);
  // The last 192 bytes of the file are the trailer's comment area, trailer bytes 60 to 251.
  std::fill(file.end() - 192, file.end(), uint8_t(0));
  TExactSource source(file, "f.fil");
  EXPECT_EQ(MakeReader<TCvAgatSourceEngine>(*source)->Comment(), "");
}

TEST(AgatFixedReaders, OfferedBySizeInRegistrationOrder) {
  const TCvSourceEngineClassList classes = AgatSourceEngineClasses();
  struct TCase {
    int32_t Size;
    std::vector<TCandidate> Expected;
  };
  // Each size is taken by every listed reader at score 13, and the readers come back in the order
  // AgatSourceEngineClasses registers them.
  const TCase cases[] = {
      {16384,
       {Candidate<TCvAgatSource128x256x4Engine>(13), Candidate<TCvAgatSource256x256x2Engine>(13),
        Candidate<TCvAgatSource512x256x1Engine>(13), Candidate<TCvAgatSource140x192x4EngineDHR>(13)}},
      // No byte with bit 7: black and white as well as colour.
      {8192,
       {Candidate<TCvAgatSource128x128x4Engine>(13), Candidate<TCvAgatSource256x256x1Engine>(13),
        Candidate<TCvAgatSource280x192x4EngineHRBW>(13), Candidate<TCvAgatSource280x192x4EngineHRColor>(13)}},
      {2048, {Candidate<TCvAgatSource64x64x4Engine>(13), Candidate<TCvAgatSource80x48x4EngineDLR>(13)}},
      {1024, {Candidate<TCvAgatSource40x48x4EngineLR>(13)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    // These files have no trailer, only header and data, 44 + Size bytes, with every data byte
    // $11.
    TBytes file = AgatHeader(c.Size);
    file.resize(44 + size_t(c.Size), 0x11);
    TExactSource source(file, "g.fil");
    EXPECT_EQ(Candidates(*source->MatchEngines(classes)), c.Expected);
    // A byte more, or a header naming another size, and none takes it.
    file.push_back(0);
    EXPECT_EQ(TExactSource(file, "g.fil")->MatchEngines(classes)->GetCount(), 0);
    file.pop_back();
    // Byte 43 is the high byte of the size, so for 16384 the header now claims 16640.
    file[43] ^= 0x01;
    EXPECT_EQ(TExactSource(file, "g.fil")->MatchEngines(classes)->GetCount(), 0);
  }
}

TEST(AgatFixedReaders, HiResBlackWhiteRefusesColourShifts) {
  TBytes file = AgatHeader(8192);
  // $2A has no bit 7 set, so the black-and-white reader accepts the filled screen.
  file.resize(44 + 8192, 0x2A);
  // Byte 120 is in the first screen hole: no line of the screen shows it.
  file[44 + 120] = 0xFF;
  EXPECT_FALSE(TCvAgatSource280x192x4EngineHRBW::Detect(*TExactSource(file, "h.bin")).Empty());
  // Line 191 ends at 7 * 1024 + 7 * 128 + 2 * 40 + 39.
  file[44 + 7 * 1024 + 7 * 128 + 80 + 39] = 0x80;
  // With bit 7 set in byte 8183, the last byte shown, the black-and-white reader declines the file
  // while the colour reader still takes it.
  EXPECT_TRUE(TCvAgatSource280x192x4EngineHRBW::Detect(*TExactSource(file, "h.bin")).Empty());
  EXPECT_FALSE(TCvAgatSource280x192x4EngineHRColor::Detect(*TExactSource(file, "h.bin")).Empty());
}

TEST(AgatFixedReaders, HiResColourPairs) {
  // Bytes $87 (colour shift) and $55 (none): v = 7 + $55 shl 7, bit pairs
  // 3, 1, 0, 2, 2, 2, 2; pairs 0..2 shifted, pair 3 shifted on its left
  // dot only, 4..6 not: table 0, 3, 12, 15, 0, 6, 9, 15.
  TBytes file = AgatHeader(8192);
  file.resize(44 + 8192, 0);
  file[44] = 0x87;
  file[45] = 0x55;
  TExactSource source(file, "i.fil");
  auto reader = MakeReader<TCvAgatSource280x192x4EngineHRColor>(*source);
  EXPECT_EQ(reader->PlatformName(), "Apple II");
  EXPECT_EQ(reader->Suffix(), " HR image");
  auto bitmap = reader->Load();
  // Dots 0 to 13 come from the two bytes set, seven dots each. Dot 14 belongs to the third byte,
  // which is zero and so black.
  const std::vector<int32_t> expected = {15, 15, 6, 6, 0, 0, 9, 12, 12, 12, 12, 12, 12, 12, 0};
  std::vector<int32_t> pixels;
  for (int32_t x = 0; x < 15; ++x) pixels.push_back(bitmap->GetPixel(x, 0));
  EXPECT_EQ(pixels, expected);
}

TEST(AgatFilReader, BandPalettesGiveFourOrEightBits) {
  struct TCase {
    const char* Name;
    int32_t Colors;
    int32_t BitsPerPixel;
  };
  // The first has 8 colours in every band, the second 8 different ones per band.
  const TCase cases[] = {{"agat_band4.fil", 8, 4}, {"agat_band8.fil", 128, 8}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExactSource source(Fixture(c.Name), c.Name);
    auto reader = MakeReader<TCvAgatSourceEngine>(*source);
    // BandPalette belongs to TCvAgatSourceEngine, hence the cast.
    EXPECT_TRUE(static_cast<TCvAgatSourceEngine&>(*reader).BandPalette());
    EXPECT_EQ(reader->Suffix(), " palette PCHG image");
    // A band-palette picture offers no palette types to choose from.
    EXPECT_TRUE(Types(*reader).empty());
    auto bitmap = reader->Load();
    // The loaded palette may hold fewer colours than the bands allow, but never more.
    EXPECT_LE(reader->Palette()->Count(), c.Colors);
    // Eight colours in all fit a 4-bit bitmap; eight different colours per band need an 8-bit one.
    EXPECT_EQ(c.BitsPerPixel == 4, dynamic_cast<TCvBitmap4*>(bitmap.get()) != nullptr);
    EXPECT_EQ(c.BitsPerPixel == 8, dynamic_cast<TCvBitmap8*>(bitmap.get()) != nullptr);
  }
}

TEST(AgatFilReader, EightColourGigascreenPairs) {
  TExactSource source(Fixture("agat_128x256x4x2.fil"), "j.fil");
  auto reader = MakeReader<TCvAgatSourceEngine>(*source);
  EXPECT_EQ(reader->GetDescription(), "Agat 128x256x3@2 image");
  auto bitmap = reader->Load();
  ASSERT_NE(bitmap->Frames(), nullptr);
  // Each frame uses 8 colours, and the loaded picture's palette holds 64 = 8 × 8.
  EXPECT_EQ(reader->Palette2()->Count(), 8);
  EXPECT_EQ(reader->Palette()->Count(), 64);
}

TEST(AgatReaders, DamagedFilesEndInAPictureOrAClearError) {
  const TCvSourceEngineClassList classes = AgatSourceEngineClasses();
  for (const char* name : {"agat_lr.fil", "agat_band8.fil", "agat_128x256x4x2.fil", "fixed_128x128x4.fil"}) {
    SCOPED_TRACE(name);
    // Each fixture is damaged and fed to every Agat reader; the helper expects either a picture or
    // an error.
    ExpectReadersSurviveDamage(Fixture(name), name, classes, 16);
  }
  // The double-resolution reader gets a trailerless 16384-byte file of $A5 bytes.
  TBytes file = AgatHeader(16384);
  file.resize(44 + 16384, 0xA5);
  ExpectSurvivesDamage<TCvAgatSource140x192x4EngineDHR>(file, "k.fil");
}

}  // namespace
}  // namespace agat_readers_test
