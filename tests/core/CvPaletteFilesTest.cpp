// Palette files: kinds by signature, every reader with its edge cases, the
// writer, and damaged input (every prefix, seeded byte mutations).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/CvExceptions.h"
#include "core/CvPalette.h"
#include "core/CvPaletteFiles.h"
#include "core/CvPaletteRGB.h"
#include "core/CvPictureCodec.h"

namespace {

using PaletteBytes = std::vector<uint8_t>;
using PaletteColors = std::vector<uint32_t>;  // $RRGGBB per entry

// Copies the characters without a terminating zero.
PaletteBytes B(const std::string& S) { return PaletteBytes(S.begin(), S.end()); }

// Writes 16 bits little-endian, low byte first.
void Put16(PaletteBytes& O, uint32_t V) { O.insert(O.end(), {uint8_t(V), uint8_t(V >> 8)}); }
// Writes the low half and then the high half; the comma operator keeps that order.
void Put32(PaletteBytes& O, uint32_t V) { Put16(O, V & 0xFFFF), Put16(O, V >> 16); }

// A RIFF chunk: four-byte id, 32-bit little-endian data length, then the data with no pad byte
// after odd lengths.
PaletteBytes Chunk(const char* AId, const PaletteBytes& AData) {
  PaletteBytes O(AId, AId + 4);
  Put32(O, uint32_t(AData.size()));
  O.insert(O.end(), AData.begin(), AData.end());
  return O;
}

// A RIFF palette: "PAL " form, the given chunks, the size field from the chunks
// unless ASize says otherwise.
PaletteBytes Riff(const std::vector<PaletteBytes>& AChunks, int64_t ASize = -1) {
  // The RIFF size counts "PAL " and every chunk, that is, all bytes after the eight-byte header.
  PaletteBytes LBody = B("PAL ");
  for (const PaletteBytes& C : AChunks) LBody.insert(LBody.end(), C.begin(), C.end());
  PaletteBytes O = B("RIFF");
  Put32(O, ASize >= 0 ? uint32_t(ASize) : uint32_t(LBody.size()));
  O.insert(O.end(), LBody.begin(), LBody.end());
  return O;
}

// A data chunk: version, entry count, then four bytes per entry: R, G, B and a zero. ACount
// changes only the count field and not the entries that follow.
PaletteBytes RiffData(const PaletteColors& AColors, uint16_t AVersion = 0x0300, int ACount = -1) {
  PaletteBytes D;
  Put16(D, AVersion);
  Put16(D, ACount >= 0 ? uint32_t(ACount) : uint32_t(AColors.size()));
  for (uint32_t C : AColors) D.insert(D.end(), {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C), 0});
  return Chunk("data", D);
}

// 256 colours (I, 255 - I, I / 2), then an optional trailer.
PaletteBytes Act(const PaletteBytes& ATrailer = {}) {
  // 256 × 3 = 768 bytes before the trailer.
  PaletteBytes O;
  for (int I = 0; I < 256; ++I) O.insert(O.end(), {uint8_t(I), uint8_t(255 - I), uint8_t(I / 2)});
  O.insert(O.end(), ATrailer.begin(), ATrailer.end());
  return O;
}

PaletteColors ActColors(int ACount) {
  PaletteColors C;
  // The first ACount colours of Act as $RRGGBB; for I = 16 that is 0x10EF08.
  for (int I = 0; I < ACount; ++I) C.push_back(uint32_t(I) << 16 | uint32_t(255 - I) << 8 | uint32_t(I / 2));
  return C;
}

PaletteColors PaletteColorsOf(const TCvPalette256& P) {
  PaletteColors C;
  for (int32_t I = 0; I < P.Count(); ++I) C.push_back(uint32_t(P.GetRGBQuad(I)));
  return C;
}

// Recognisable colours that show whether a failed load touched the palette.
const PaletteColors CSentinel = {0x123456, 0xABCDEF, 0x010203};

// A palette holding the sentinel colours, counting its change events.
struct Watched {
  TCvPalette256 Palette;
  int Changes = 0;
  Watched() {
    for (uint32_t C : CSentinel) Palette.AddRGBQuad(int32_t(C));
    // The handler is set after the sentinel colours are added, so Changes starts at 0 and counts
    // only the load.
    Palette.SetOnChange([this](TCvPalette256*) { ++Changes; });
  }
};

// Returns the message of the Exception raised by the load, or an empty string when it succeeds.
std::string LoadMessage(Watched& AW, const PaletteBytes& AData, bool AQuiet = false) {
  TCvInputStream S(AData);
  try {
    AW.Palette.LoadFromStream(S, AQuiet);
  } catch (const Exception& E) {
    return E.Message();
  }
  return "";
}

struct FileCase {
  const char* Name;
  PaletteBytes Data;
  PaletteColors Expected;     // when Error is empty
  std::string Error;   // the message raised
};

class PaletteFileCases : public testing::TestWithParam<FileCase> {};

// A good file replaces the colours with one change event; a bad one raises and
// leaves the palette as it was, without an event.
TEST_P(PaletteFileCases, ReadsOrLeavesThePaletteAlone) {
  const FileCase& C = GetParam();
  Watched W;
  // Every case starts from a fresh Watched, so the sentinels and the count are known.
  const std::string LError = LoadMessage(W, C.Data);
  EXPECT_EQ(LError, C.Error);
  if (C.Error.empty()) {
    EXPECT_EQ(PaletteColorsOf(W.Palette), C.Expected);
    EXPECT_EQ(W.Changes, 1);
  } else {
    EXPECT_EQ(PaletteColorsOf(W.Palette), CSentinel);
    EXPECT_EQ(W.Changes, 0);
  }
}

const std::string CInvalid = "Invalid palette";

std::vector<FileCase> PaletteCases() {
  std::vector<FileCase> L = {
      // JASC-PAL
      {"JascPlain", B("JASC-PAL\r\n0100\r\n2\r\n0 0 0\r\n255 255 255\r\n"), {0x000000, 0xFFFFFF}, ""},
      {"JascBareLineFeedsAndEmptyLines", B("JASC-PAL\n\n0100\n2\n\n1 2 3\n\r\n4 5 6"), {0x010203, 0x040506}, ""},
      {"JascBlanksAroundAndBetween", B("JASC-PAL \t\r\n 0100 \r\n 1 \r\n   10    20     30   \r\n"), {0x0A141E}, ""},
      {"JascCommas", B("JASC-PAL\r\n0100\r\n1\r\n10,20,30\r\n"), {}, CInvalid},
      {"JascDuplicatesKept", B("JASC-PAL\r\n0100\r\n2\r\n7 7 7\r\n7 7 7\r\n"), {0x070707, 0x070707}, ""},
      {"JascLinesAfterCountIgnored", B("JASC-PAL\r\n0100\r\n1\r\n1 1 1\r\nrubbish\r\n"), {0x010101}, ""},
      {"JascCountSaysThreeHoldsTwo", B("JASC-PAL\r\n0100\r\n3\r\n1 1 1\r\n2 2 2\r\n"), {}, CInvalid},
      {"JascCountZero", B("JASC-PAL\r\n0100\r\n0\r\n"), {}, CInvalid},
      {"JascCount257", B("JASC-PAL\r\n0100\r\n257\r\n"), {}, CInvalid},
      {"JascCountNotANumber", B("JASC-PAL\r\n0100\r\nx2\r\n"), {}, CInvalid},
      {"JascWrongVersion", B("JASC-PAL\r\n0101\r\n1\r\n1 1 1\r\n"), {}, CInvalid},
      {"JascChannel256", B("JASC-PAL\r\n0100\r\n1\r\n1 256 1\r\n"), {}, CInvalid},
      {"JascNegativeChannel", B("JASC-PAL\r\n0100\r\n1\r\n1 -1 1\r\n"), {}, CInvalid},
      {"JascTwoNumbers", B("JASC-PAL\r\n0100\r\n1\r\n1 1\r\n"), {}, CInvalid},
      {"JascFourNumbers", B("JASC-PAL\r\n0100\r\n1\r\n1 1 1 1\r\n"), {}, CInvalid},
      {"JascTabsAreNotSeparators", B("JASC-PAL\r\n0100\r\n1\r\n1\t2\t3\r\n"), {}, CInvalid},
      {"JascHeaderOnly", B("JASC-PAL"), {}, CInvalid},
      // GIMP
      {"GimpNameTabAndDuplicate",
       B("GIMP Palette\nName: Test\nColumns: 4\n#\n255 128   0\tOrange\n  0   0   0\tBlack\n255 128 0 again\n"),
       {0xFF8000, 0x000000},
       ""},
      {"GimpLinesBeforeFirstCommentSkipped", B("GIMP Palette\r\n1 2 3\r\n# c\r\n4 5 6\r\n# more\r\n7 8 9\r\n"),
       {0x040506, 0x070809},
       ""},
      {"GimpWithoutComment", B("GIMP Palette\nName: x\n1 2 3\n"), {}, CInvalid},
      {"GimpNoColourAfterComment", B("GIMP Palette\n#\n"), {}, CInvalid},
      {"GimpBadChannel", B("GIMP Palette\n#\n1 2 3\n1 2 300\n"), {}, CInvalid},
      {"GimpCommaLine", B("GIMP Palette\n#\n1,2,3\n"), {}, CInvalid},
      {"GimpHeaderWithTrailingBlanks", B("GIMP Palette  \n#\n9 9 9"), {0x090909}, ""},
      // RIFF
      {"RiffEntryOrder", Riff({RiffData({0x0A141E})}), {0x0A141E}, ""},
      {"RiffDataAfterOtherChunk", Riff({Chunk("LIST", B("abcde")), RiffData({1, 2})}), {0x000001, 0x000002}, ""},
      {"RiffDuplicatesStoredOnce", Riff({RiffData({5, 6, 5})}), {0x000005, 0x000006}, ""},
      {"RiffSize2049", Riff({RiffData({1})}, 2049), {}, CInvalid},
      {"RiffWrongForm", [] {
         PaletteBytes R = Riff({RiffData({1})});
         // Byte 11 is the last byte of "PAL ", so the form becomes "PALX".
         R[11] = 'X';
         return R;
       }(), {}, CInvalid},
      {"RiffWrongVersion", Riff({RiffData({1}, 0x0301)}), {}, CInvalid},
      {"RiffCountZero", Riff({RiffData({}, 0x0300, 0)}), {}, CInvalid},
      {"RiffCount257", Riff({RiffData(PaletteColors(257, 1))}), {}, CInvalid},
      {"RiffCountDisagreesWithSize", Riff({RiffData({1, 2}, 0x0300, 1)}), {}, CInvalid},
      {"RiffDataChunkTooSmall", Riff({Chunk("data", {0, 3, 1, 0})}), {}, CInvalid},
      {"RiffNoDataChunk", Riff({Chunk("LIST", B("abcd"))}), {}, CInvalid},
      {"RiffChunkLongerThanFile", [] {
         PaletteBytes R = Riff({Chunk("LIST", B("ab")), RiffData({1})});
         // Offsets 12–15 hold "LIST" and 16–19 its size; the low byte set to 200 points far past
         // the end.
         R[16] = 200;  // the LIST chunk's size
         return R;
       }(), {}, CInvalid},
      {"RiffDataSizeBeyondBytes", [] {
         // Two entries: the data chunk says 12 bytes, the RIFF size admits the 8 there are.
         PaletteBytes R = Riff({RiffData({1}, 0x0300, 2)});
         // The data chunk comes first, so offset 16 is the low byte of its size; the RIFF size
         // field still counts only the 8 data bytes.
         R[16] = 12;
         return R;
       }(), {}, CInvalid},
      {"RiffShorterThanItsSize", [] {
         PaletteBytes R = Riff({RiffData({1, 2})});
         // Dropping the last byte ends the stream before the declared size, which gives a read
         // error rather than an invalid palette.
         R.pop_back();
         return R;
       }(), {}, "Stream read error"},
      // ACT (files of exactly 768 or 772 bytes without a known signature)
      {"Act768", Act(), ActColors(256), ""},
      {"ActTrailerCount16", Act({0x00, 0x10, 0xFF, 0xFF}), ActColors(16), ""},
      {"ActTrailerTransparentColour", Act({0x00, 0x10, 0x00, 0x00}), ActColors(256), ""},
      {"ActTrailerCountAbove256", Act({0x01, 0x01, 0xFF, 0xFF}), ActColors(256), ""},
      {"ActTrailerCountZero", Act({0x00, 0x00, 0xFF, 0xFF}), {}, ""},
      // Anything else
      {"OtherSize", PaletteBytes(100, 7), {}, "Unknown palette type"},
      {"Jpeg", [] {
         PaletteBytes J(800, 0);
         // FF D8 FF is the JPEG signature, and 800 bytes is neither ACT size, so the file is not
         // taken as ACT either.
         J[0] = 0xFF, J[1] = 0xD8, J[2] = 0xFF;
         return J;
       }(), {}, "Unknown palette type"},
      {"FewerThanEightBytes", B("JASC"), {}, "Stream read error"},
  };
  return L;
}

// Each instance is named after its case, so a failing name points at the exact input.
INSTANTIATE_TEST_SUITE_P(All, PaletteFileCases, testing::ValuesIn(PaletteCases()),
                         [](const testing::TestParamInfo<FileCase>& I) { return std::string(I.param.Name); });

TEST(PaletteFiles, GimpWithMoreThan729ColoursRaisesAndKeepsThePalette) {
  std::string S = "GIMP Palette\n#\n";
  for (int I = 0; I < 730; ++I) S += std::to_string(I / 256) + " " + std::to_string(I % 256) + " 0\n";
  Watched W;
  EXPECT_EQ(LoadMessage(W, B(S)), "Too many colors");
  EXPECT_EQ(PaletteColorsOf(W.Palette), CSentinel);
}

TEST(PaletteFiles, QuietLoadOfAJpegLeavesThePaletteAlone) {
  PaletteBytes J(50, 0);
  J[0] = 0xFF, J[1] = 0xD8, J[2] = 0xFF;
  Watched W;
  // With the quiet flag an unreadable JPEG returns without raising, and neither the colours nor
  // the event count change.
  EXPECT_EQ(LoadMessage(W, J, true), "");
  EXPECT_EQ(PaletteColorsOf(W.Palette), CSentinel);
  EXPECT_EQ(W.Changes, 0);
}

TEST(PaletteFiles, ActReadsFromTheCurrentPosition) {
  PaletteBytes D = B("xyz");
  const PaletteBytes A = Act({0x00, 0x02, 0xFF, 0xFF});
  D.insert(D.end(), A.begin(), A.end());
  TCvInputStream S(D);
  // Reading starts after the three lead-in bytes; the trailer gives a count of 2.
  S.SetPosition(3);
  TCvPalette256 P;
  P.ReadAct(S);
  EXPECT_EQ(PaletteColorsOf(P), ActColors(2));
}

TEST(PaletteFiles, ShortActRaisesAndKeepsThePalette) {
  Watched W;
  // 767 bytes is one short of a full table.
  TCvInputStream S(PaletteBytes(767, 1));
  EXPECT_THROW(W.Palette.ReadAct(S), EReadError);
  EXPECT_EQ(PaletteColorsOf(W.Palette), CSentinel);
}

// ---------------------------------------------------------------- DetectFileKind

TEST(PaletteFiles, DetectFileKindOnEachSignature) {
  struct {
    PaletteBytes Data;
    TCvFileKind Kind;
  } const LCases[] = {
      {B("BMxxxxxx"), TCvFileKind::fkBmp},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0}, TCvFileKind::fkJpeg},
      {{0xFF, 0xD8, 0xFE, 0xE0, 0, 0, 0, 0}, TCvFileKind::fkUnknown},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, TCvFileKind::fkPng},
      {B("GIF89a.."), TCvFileKind::fkGif},
      {B("GIF87a.."), TCvFileKind::fkGif},
      {B("GIF88a.."), TCvFileKind::fkUnknown},
      {B("JASC-PAL"), TCvFileKind::fkJascPal},
      {B("JASC-PA "), TCvFileKind::fkUnknown},
      {B("RIFFxxxx"), TCvFileKind::fkRiff},
      {B("GIMP Palette\n"), TCvFileKind::fkGimpPal},
      {B("GIMP Palette"), TCvFileKind::fkGimpPal},
      {B("GIMP Palett"), TCvFileKind::fkUnknown},  // the 12 bytes are not all there
      {B("GIMP PalXtte"), TCvFileKind::fkUnknown},
      {B("gimp palette"), TCvFileKind::fkUnknown},
      {PaletteBytes(8, 0), TCvFileKind::fkUnknown},
  };
  for (const auto& C : LCases) {
    // After a lead-in byte, so that the restored position is not just 0.
    PaletteBytes D = {0};
    D.insert(D.end(), C.Data.begin(), C.Data.end());
    TCvInputStream S(D);
    S.SetPosition(1);
    // Each check also requires the position to be back at 1 after detection.
    EXPECT_EQ(DetectFileKind(S), C.Kind) << std::string(C.Data.begin(), C.Data.end());
    EXPECT_EQ(S.Position(), 1);
  }
  TCvInputStream LShort(B("BM12345"));
  // Seven bytes are fewer than detection reads, so it raises EReadError.
  EXPECT_THROW(DetectFileKind(LShort), EReadError);
}

// ---------------------------------------------------------------- ReadPaletteLine

TEST(PaletteFiles, ReadPaletteLineSkipsEmptyLinesAndLimitsLength) {
  // A lone CR also ends a line; empty lines are skipped, and false means the stream has no more
  // lines.
  TCvInputStream S(B("\r\n\r\nab\r\rc d\n"));
  std::string L;
  ASSERT_TRUE(ReadPaletteLine(S, L));
  EXPECT_EQ(L, "ab");
  ASSERT_TRUE(ReadPaletteLine(S, L));
  EXPECT_EQ(L, "c d");
  EXPECT_FALSE(ReadPaletteLine(S, L));

  // 1,599 bytes is the longest line accepted; 1,600 raises Invalid palette.
  for (size_t LLength : {size_t(1599), size_t(1600)}) {
    TCvInputStream T(B(std::string(LLength, 'x') + "\r\n"));
    if (LLength == 1599) {
      ASSERT_TRUE(ReadPaletteLine(T, L));
      EXPECT_EQ(L.size(), 1599u);
    } else {
      try {
        ReadPaletteLine(T, L);
        ADD_FAILURE() << "a line of 1,600 bytes was accepted";
      } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), CInvalid);
      }
    }
  }
}

// ---------------------------------------------------------------- Picture palettes

TEST(PaletteFiles, PicturePalettes) {
  const std::vector<TCvPictureRGB> LFour = {{1, 2, 3}, {40, 50, 60}, {255, 0, 0}, {7, 7, 7}};
  TCvPicture LIndexed(3, 2, 8);
  LIndexed.Palette() = LFour;
  const TCvPictureView V = LIndexed.View();
  // 0x28323C is (40, 50, 60).
  const PaletteColors LFourColors = {0x010203, 0x28323C, 0xFF0000, 0x070707};

  // A true-colour picture gives the colours it uses, in order of first appearance.
  TCvPicture LTrue(3, 1, 24);
  // Bytes are stored B, G, R: the first pixel is R = 9 (0x090000), the second B = 8 (0x000008),
  // and the third repeats the first, so two colours result.
  const uint8_t LBGR[] = {0, 0, 9, 8, 0, 0, 0, 0, 9};
  std::copy(std::begin(LBGR), std::end(LBGR), LTrue.ScanLine(0));

  struct {
    const char* Name;
    PaletteBytes Data;
    PaletteColors Expected;
  } const LCases[] = {
      {"bmp", EncodeBmp(V), LFourColors},
      {"png", EncodePng(V), LFourColors},
      {"gif", EncodeGif(V), LFourColors},  // the table is padded to 4 entries already
      {"bmp24", EncodeBmp(LTrue.View()), {0x090000, 0x000008}},
  };
  for (const auto& C : LCases) {
    Watched W;
    EXPECT_EQ(LoadMessage(W, C.Data), "") << C.Name;
    EXPECT_EQ(PaletteColorsOf(W.Palette), C.Expected) << C.Name;
    EXPECT_EQ(W.Changes, 1) << C.Name;
  }
}

TEST(PaletteFiles, TrueColourPictureWithTooManyColours) {
  for (int LColors : {257, 730}) {
    TCvPicture P(LColors, 1, 24);
    // Blue holds the low byte of X and green the high byte, so every pixel has a distinct colour.
    for (int X = 0; X < LColors; ++X) P.ScanLine(0)[3 * X] = uint8_t(X), P.ScanLine(0)[3 * X + 1] = uint8_t(X >> 8);
    Watched W;
    // 257 distinct colours raise Too many colors, and 730 raise Invalid palette.
    EXPECT_EQ(LoadMessage(W, EncodePng(P.View())), LColors == 257 ? "Too many colors" : "Invalid palette");
    EXPECT_EQ(PaletteColorsOf(W.Palette), CSentinel);
    EXPECT_EQ(W.Changes, 0);
  }
}

// ---------------------------------------------------------------- Files

class PaletteFileFolder : public testing::Test {
protected:
  void SetUp() override {
    static std::atomic<int> LSerial{0};
    // The process id and an atomic serial make each fixture's folder unique, even across parallel
    // test processes.
    FDir = std::filesystem::temp_directory_path() /
           ("cv_palette_files_" + std::to_string(::getpid()) + "_" + std::to_string(LSerial++));
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  std::filesystem::path Write(const std::string& AName, const PaletteBytes& AData) {
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // returned.
    std::ofstream(FDir / AName, std::ios::binary).write(reinterpret_cast<const char*>(AData.data()), AData.size());
    return FDir / AName;
  }
  static PaletteBytes Read(const std::filesystem::path& P) {
    std::ifstream F(P, std::ios::binary);
    return PaletteBytes(std::istreambuf_iterator<char>(F), {});
  }
  std::filesystem::path FDir;
};

TEST_F(PaletteFileFolder, SaveBlackWhiteWritesFiveCrLfLines) {
  TCvPalette256 P;
  P.SetBlackWhite();
  // The longer old contents must be fully replaced, since the file is compared byte for byte.
  Write("bw.pal", B("old contents that are longer than the new ones............"));
  P.SaveToFile(FDir / "bw.pal");
  EXPECT_EQ(Read(FDir / "bw.pal"), B("JASC-PAL\r\n0100\r\n2\r\n0 0 0\r\n255 255 255\r\n"));
}

TEST_F(PaletteFileFolder, SaveAnyPaletteAndLoadItBack) {
  auto LRGB = TCvPaletteRGB::Create(TCvPaletteType::ptRGB111, false);
  LRGB->SaveToFile(FDir / "rgb.pal");
  TCvPalette256 P;
  P.LoadFromFile(FDir / "rgb.pal");
  PaletteColors LExpected;
  for (int32_t I = 0; I < LRGB->GetCount(); ++I) LExpected.push_back(uint32_t(LRGB->GetRGBQuad(I)));
  EXPECT_EQ(PaletteColorsOf(P), LExpected);
  // FileName keeps the full path, and Name keeps only the file name.
  EXPECT_EQ(P.FileName(), (FDir / "rgb.pal").string());
  EXPECT_EQ(P.Name(), "rgb.pal");
}

TEST_F(PaletteFileFolder, ActByExtensionOrBySize) {
  // With the .act extension the bytes are ACT whatever they begin with.
  PaletteBytes LBm = Act({0x00, 0x03, 0xFF, 0xFF});
  LBm[0] = 'B', LBm[1] = 'M';
  TCvPalette256 P;
  P.LoadFromFile(Write("looks_like_bmp.ACT", LBm));
  ASSERT_EQ(P.Count(), 3);
  // The first colour has R = 'B' (0x42), G = 'M' (0x4D) and B = 0 / 2.
  EXPECT_EQ(P.GetRGBQuad(0), 0x424D00);
  // Another extension: a known signature wins, otherwise the size decides.
  EXPECT_THROW(P.LoadFromFile(Write("looks_like_bmp.pal", LBm)), Exception);
  // 768 bytes with no known signature are read as ACT.
  P.LoadFromFile(Write("table.bin", Act()));
  EXPECT_EQ(PaletteColorsOf(P), ActColors(256));
}

TEST_F(PaletteFileFolder, NamesStayWhenLoadingFails) {
  TCvPalette256 P;
  P.SetBlackWhite();
  EXPECT_THROW(P.LoadFromFile(Write("broken.pal", B("JASC-PAL\r\n0100\r\n"))), Exception);
  // The name already shows the file that failed, while the colours stay the old two.
  EXPECT_EQ(P.Name(), "broken.pal");
  EXPECT_EQ(P.Count(), 2);
  EXPECT_THROW(P.LoadFromFile(FDir / "missing.pal"), Exception);
}

// ---------------------------------------------------------------- Damaged input

// Every prefix and a few thousand seeded mutations of one file of each kind:
// the load raises Exception and leaves the palette alone, or gives a palette
// with one change event. The sanitizers watch every access.
TEST(PaletteFilesRobustness, TruncationAndMutationSweep) {
  TCvPicture LIndexed(5, 3, 8);
  LIndexed.Palette() = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 5; ++X) LIndexed.ScanLine(Y)[X] = uint8_t((X + Y) % 3);
  const PaletteBytes LFixtures[] = {
      B("JASC-PAL\r\n0100\r\n3\r\n0 0 0\r\n128 64 32\r\n255 255 255\r\n"),
      B("GIMP Palette\nName: x\n#\n255 128 0\tOrange\n0 0 0\n1 2 3 c\n"),
      Riff({Chunk("LIST", B("abc")), RiffData({0x102030, 0x405060, 0x708090})}),
      Act({0x00, 0x10, 0xFF, 0xFF}),
      EncodeBmp(LIndexed.View()),
      EncodePng(LIndexed.View()),
      EncodeGif(LIndexed.View()),
  };
  // A fixed seed makes every run produce the same mutations.
  std::mt19937 LRandom(20240605);
  for (const PaletteBytes& F : LFixtures) {
    // A failed load must leave the sentinels and fire no event; a successful one stays within
    // Capacity and fires one event.
    auto Check = [](const PaletteBytes& AData) {
      Watched W;
      TCvInputStream S(AData);
      try {
        W.Palette.LoadFromStream(S, false);
      } catch (const Exception&) {
        ASSERT_EQ(PaletteColorsOf(W.Palette), CSentinel);
        ASSERT_EQ(W.Changes, 0);
        return;
      }
      ASSERT_LE(W.Palette.Count(), TCvPalette256::Capacity);
      ASSERT_EQ(W.Changes, 1);
    };
    // Every prefix, from empty to the whole file.
    for (size_t N = 0; N <= F.size(); ++N) Check(PaletteBytes(F.begin(), F.begin() + ptrdiff_t(N)));
    for (int I = 0; I < 3000; ++I) {
      PaletteBytes M = F;
      // One to four edits, each a random byte, a single flipped bit, or 0xFF or 0x00.
      const int LEdits = 1 + int(LRandom() % 4);
      for (int E = 0; E < LEdits; ++E) {
        const size_t P = LRandom() % M.size();
        switch (LRandom() % 3) {
          case 0: M[P] = uint8_t(LRandom()); break;
          case 1: M[P] ^= uint8_t(1u << (LRandom() % 8)); break;
          default: M[P] = uint8_t(LRandom() % 2 ? 0xFF : 0x00); break;
        }
      }
      Check(M);
    }
  }
}

}  // namespace
