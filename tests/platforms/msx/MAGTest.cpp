// MAG files: the encoder's bytes worked out by hand, recognition, the
// reader's reading of MSX and other machines' headers, writer-then-reader
// round trips for every MSX screen the format records, and damaged files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvCp932.h"
#include "platforms/msx/CvOpenPlatformMAG.h"
#include "platforms/msx/CvPlatformMAG.h"
#include "platforms/msx/CvPlatformMSX.h"

using namespace CvPlatformMAG;
using namespace CvPlatformMSX;
using namespace CvOpenPlatformMAG;
using namespace open_test;

namespace {

// A whole MAG file made by WriteMAGImage.
TBytes WriteMAG(std::string_view AMachine, uint8_t AFlag, uint8_t AScreenMode, int32_t AScreenWidth,
                int32_t AScreenHeight, const TBytes& APixels, int32_t AImageWidth, int32_t AWordsPerLine,
                int32_t AHeight, const TCvPalette* APalette, int32_t APaletteCount, const std::string& AUser = "",
                const std::string& AComment = "") {
  // The writer fills an in-memory stream; machine code 3 is fixed here, and the returned bytes are
  // a copy of the stream's whole contents.
  TCvStream stream("mag");
  WriteMAGImage(AMachine, 3, AFlag, AScreenMode, AScreenWidth, AScreenHeight, APixels, AImageWidth, AWordsPerLine,
                AHeight, APalette, APaletteCount, AUser, AComment, stream);
  return TBytes(stream.Memory(), stream.Memory() + stream.Size());
}

// A 4-bit picture of AWords units a line and AHeight lines.
TBytes WriteSmall(const TBytes& APixels, int32_t AWords, int32_t AHeight, const std::string& AUser = "",
                  const std::string& AComment = "") {
  // One word is two bytes, which is four pixels at 4 bits, so the screen and image width is 4 *
  // AWords. For example, AWords 2 and AHeight 2 make a 8 x 2 picture of 8 bytes. No palette is
  // passed, but 16 entries are declared.
  return WriteMAG("MSX2", 0x54, 0, 4 * AWords, AHeight, APixels, 4 * AWords, AWords, AHeight, nullptr, 16, AUser,
                  AComment);
}

// Strips leading and trailing spaces. A string that is empty or all spaces gives the empty string.
// For example, "Name" followed by 14 spaces becomes "Name". The result matches the stored name
// field against the author the reader reports.
std::string TrimmedCopy(const std::string& AText) {
  const size_t first = AText.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return AText.substr(first, AText.find_last_not_of(' ') - first + 1);
}

TCvByteView ViewOf(const TBytes& ABytes) { return TCvByteView(ABytes.data(), int64_t(ABytes.size())); }

// The bytes from the header on, and the three data regions.
struct TParts {
  TCvMAGHeader Header;
  TBytes FlagA, FlagB, Pixels;
};

// Finds the header after the text block and slices the flag A, flag B and pixel regions relative
// to it. A missing header is recorded as a test failure by EXPECT_GE, but the slicing still runs.
TParts Parts(const TBytes& AFile) {
  const TCvByteView file = ViewOf(AFile);
  const int64_t offset = FindMAGHeader(file);
  EXPECT_GE(offset, 0);
  const TCvByteView header = file.From(offset);
  const auto bytes = [](const TCvByteView& V) { return TBytes(V.Data(), V.Data() + V.Size()); };
  return {ReadMAGHeader(header), bytes(GetMAGFlagARegion(header)), bytes(GetMAGFlagBRegion(header)),
          bytes(GetMAGPixelRegion(header))};
}

// The caller must keep AFrom + ACount within the file; no bounds are checked.
std::string Text(const TBytes& ABytes, size_t AFrom, size_t ACount) {
  return std::string(ABytes.begin() + long(AFrom), ABytes.begin() + long(AFrom + ACount));
}

TEST(MAGWriter, EmptyUserNameIsTheMarker) {
  const TBytes file = WriteSmall(TBytes(8, 0), 2, 2);
  // Eight bytes of signature and padding come first, then the four-character machine name, for 12
  // bytes in all.
  EXPECT_EQ(Text(file, 0, 12), "MAKI02  MSX2");
  // With no user name, the field after the space holds fixed four bytes and 14 spaces. The 0x1A
  // right after it ends the empty comment, and the reader then reports neither author nor comment.
  EXPECT_EQ(Text(file, 12, 20), std::string(" \x3E\x93\xE4\x3C") + std::string(14, ' ') + "\x1A");
  TExactSource source(file, "empty.mag");
  const auto reader = MakeReader<TCvMAGv2Engine>(*source);
  EXPECT_EQ(reader->Author(), "");
  EXPECT_EQ(reader->Comment(), "");
}

TEST(MAGWriter, UserNameIsCutOnACharacterBoundary) {
  struct TCase {
    std::string Name;
    std::string Field;  // the 18 bytes after the space
  };
  // The UTF-8 character becomes two bytes in code page 932. Whether it fits depends on where it
  // would start in the 18-byte field.
  const std::string kanji = "\xE6\xBC\xA2";  // one character, 0x8A 0xBF in code page 932
  for (const TCase& c : {
           TCase{"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQR"},
           TCase{"  Name  ", "Name              "},
           TCase{"ABCDEFGHIJKLMNOPQ" + kanji, "ABCDEFGHIJKLMNOPQ "},
           TCase{"ABCDEFGHIJKLMNOP" + kanji, "ABCDEFGHIJKLMNOP\x8A\xBF"},
       }) {
    SCOPED_TRACE(c.Name);
    const TBytes file = WriteSmall(TBytes(8, 0), 2, 2, c.Name);
    // Bytes 12 to 30 hold a space and the 18-byte name field. The cases are: 20 ASCII bytes cut to
    // 18; surrounding spaces dropped and the rest padded; a two-byte character that would start at
    // byte 18 replaced by a space; one starting at byte 17 kept whole.
    EXPECT_EQ(Text(file, 12, 19), " " + c.Field);
    EXPECT_EQ(file[31], 0x1A);
    TExactSource source(file, "name.mag");
    // The reader gives back the field without its padding, converted from code page 932 to UTF-8.
    EXPECT_EQ(MakeReader<TCvMAGv2Engine>(*source)->Author(), std::string(Cp932ToUtf8(TrimmedCopy(c.Field))));
  }
}

TEST(MAGWriter, CommentLinesInCodePage932) {
  const TBytes file = WriteSmall(TBytes(8, 0), 2, 2, "Me", "first\nzweite \xE6\xBC\xA2\r\n\nlast  ");
  // The comment starts at byte 31 with a space. Lone LF becomes CR LF and the empty line is kept.
  // Trailing spaces are dropped and 0x1A ends it: 1 + 5 + 2 + 9 + 2 + 2 + 4 + 1 = 26 bytes.
  EXPECT_EQ(Text(file, 31, 26), std::string(" first\r\nzweite \x8A\xBF\r\n\r\nlast\x1A"));
  TExactSource source(file, "comment.mag");
  const auto reader = MakeReader<TCvMAGv2Engine>(*source);
  EXPECT_EQ(reader->Author(), "Me");
  // The reader converts back to UTF-8 but keeps the CR LF line ends as stored.
  EXPECT_EQ(reader->Comment(), "first\r\nzweite \xE6\xBC\xA2\r\n\r\nlast");
}

TEST(MAGWriter, EqualLinesRepeatTheirFlagBytes) {
  // Units A A B C on each of 3 lines. Line 0: flags 0 1 0 0; line 1: every
  // unit that had flag 0 takes 4 (one line up), the other keeps 1; line 2
  // repeats line 1. Flag A: 1 0, 1 1, 0 0; flag B: 01, 41 ^ 01, 44.
  const TBytes line = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33};
  TBytes pixels;
  for (int i = 0; i < 3; ++i) pixels.insert(pixels.end(), line.begin(), line.end());
  const TParts parts = Parts(WriteSmall(pixels, 4, 3));
  // A set flag A bit means a flag B byte is stored, and a clear bit means the XOR with the byte
  // above is zero. The six bits 101100, padded with zeros, give 0xB0.
  EXPECT_EQ(parts.FlagA, (TBytes{0xB0}));
  EXPECT_EQ(parts.FlagB, (TBytes{0x01, 0x40, 0x44}));
  EXPECT_EQ(parts.Pixels, (TBytes{0x11, 0x11, 0x22, 0x22, 0x33, 0x33}));
  // The header's sizes must agree with the region lengths sliced above.
  EXPECT_EQ(parts.Header.FlagBSize, 3u);
  EXPECT_EQ(parts.Header.PixelSize, 6u);
}

TEST(MAGWriter, AllBlackHoldsOneWord) {
  // 8 units a line, 4 lines: line 0 flags 0 1 1 1 1 1 1 1 (bytes 01 11 11 11);
  // line 1 flags 4 1 1 ... (bytes 41, the others equal); lines 2, 3 equal.
  const TParts parts = Parts(WriteSmall(TBytes(8 * 2 * 4, 0), 8, 4));
  EXPECT_EQ(parts.Pixels, (TBytes{0, 0}));
  // Bits: 1111 1000 0000 0000.
  EXPECT_EQ(parts.FlagA, (TBytes{0xF8, 0x00}));
  EXPECT_EQ(parts.FlagB, (TBytes{0x01, 0x11, 0x11, 0x11, 0x40}));
}

TEST(MAGWriter, HeaderCentresANarrowPicture) {
  TCvPalette256 palette;
  palette.AddRGB(10, 20, 30);
  // 96 pixels at 4 bits are 48 bytes, so 24 words a line for 100 lines, on a 256 x 212 screen.
  const TBytes file = WriteMAG("MSX2", 0x54, 0, 256, 212, TBytes(48 * 100, 0), 96, 24, 100, &palette, 16);
  const TParts parts = Parts(file);
  EXPECT_EQ(parts.Header.MachineCode, 3);
  EXPECT_EQ(parts.Header.Flag, 0x54);
  EXPECT_EQ(parts.Header.XStart, 80);  // (256 - 96) div 2 = 80, a multiple of 8
  // XEnd = 80 + 96 - 1 = 175.
  EXPECT_EQ(parts.Header.XEnd, 175);
  // (212 - 100) / 2 = 56, with no rounding to 8 on the y axis; YEnd = 56 + 99 = 155.
  EXPECT_EQ(parts.Header.YStart, 56);
  EXPECT_EQ(parts.Header.YEnd, 155);
  // Flag A follows the 32-byte header and 16 palette entries of three bytes each.
  EXPECT_EQ(parts.Header.FlagAOffset, 32u + 48u);
  // The palette is stored G, R, B; entries the palette lacks are zero.
  const TCvByteView header = ViewOf(file).From(FindMAGHeader(ViewOf(file)));
  const TCvByteView stored = GetMAGPaletteRegion(header);
  EXPECT_EQ(TBytes(stored.Data(), stored.Data() + 6), (TBytes{20, 10, 30, 0, 0, 0}));

  // 26 words are 52 bytes a line, and 8 lines make 416 bytes, for a 100-pixel picture.
  const TBytes odd = WriteMAG("MSX2", 0x54, 0, 256, 212, TBytes(416, 0), 100, 26, 8, nullptr, 16);
  EXPECT_EQ(Parts(odd).Header.XStart, 72);  // (156 div 2 = 78) rounded down to 72
}

TEST(MAGRecognition, SmallestFiles) {
  // The smallest plausible file: 12 bytes, 0x1A, a 32-byte header whose flag
  // A, flag B and pixel offsets are 32, 33 and 33, and two data bytes.
  TBytes file = {'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 'P', 'C', '9', '8', 0x1A};
  TBytes header(34, 0);
  // Every other header field stays zero, so the x and y ranges are 0..0: a 1 x 1 picture of 4
  // bits.
  header[12] = 32;
  header[16] = 33;
  header[24] = 33;
  file.insert(file.end(), header.begin(), header.end());
  // 13 bytes of text and end marker plus the 34 bytes of header and data.
  ASSERT_EQ(file.size(), 47u);
  EXPECT_TRUE(IsMAGImage(ViewOf(file)));
  TExactSource source(file, "tiny.mag");
  const auto reader = MakeReader<TCvMAGv2Engine>(*source);
  EXPECT_EQ(reader->GetDescription(), "PC98 1x1x4 image");
  const auto bitmap = reader->Load();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), StdRGBColor(0, 0, 0));

  // One data byte short is already refused.
  file.pop_back();
  EXPECT_FALSE(IsMAGImage(ViewOf(file)));
  file.push_back(0);
  // At full length again, a wrong first signature byte is refused too.
  file[0] = 'N';
  EXPECT_FALSE(IsMAGImage(ViewOf(file)));
}

TEST(MAGReader, Screen10ReadsAs256Wide) {
  TCvPalette256 palette;
  // Flag 0x24 with mode 1 gives a 512-wide header range. The reader reports half that width and 12
  // bits for screen 10.
  const TBytes file = WriteMAG("MSX+", 0x24, 1, 512, 212, TBytes(256 * 4, 0x10), 512, 128, 4, &palette, 16);
  TExactSource source(file, "s10.mag");
  const auto engines = source->MatchEngines({SourceEngineClass<TCvMAGv2Engine>("TCvMAGv2Engine")});
  ASSERT_EQ(engines->GetCount(), 1);
  TCvSourceEngine& reader = *engines->GetEngine(0);
  EXPECT_EQ(reader.Priority(), 12);  // content and extension
  EXPECT_EQ(reader.Width(), 256);
  EXPECT_EQ(reader.Height(), 4);
  EXPECT_EQ(reader.Bits(), 12);
  EXPECT_EQ(reader.PlatformName(), "MSX2+");
  EXPECT_EQ(reader.Suffix(), " screen 10 image");
  EXPECT_EQ(reader.DefaultPixelAspect(), TCvPixelAspect::pa1_138x1);
  EXPECT_EQ(reader.PaletteTypes(), std::vector<TCvPaletteType>{TCvPaletteType::ptRGB888});
}

TEST(MAGReader, OtherMachines) {
  using T = TCvPaletteType;
  using A = TCvPixelAspect;
  struct TCase {
    std::string Machine;
    uint8_t Code;
    uint8_t Mode;
    int32_t Bits;
    A Aspect;
    T Type;
    std::string Platform;
  };
  for (const TCase& c : {
           TCase{"PC98", 0, 0, 4, A::pa1x1, T::ptRGB444, "PC98"},
           TCase{"PC88", 0, 1, 4, A::pa1x2, T::ptRGB444, "PC88"},
           TCase{"PC88", 0, 3, 3, A::pa1x2, T::ptRGB444, "PC88"},
           TCase{"X68K", 0, 4, 4, A::pa1x1, T::ptRGB555, "X68K"},
           TCase{"TIFF", 0, 0x80, 8, A::pa1x1, T::ptRGB888, "TIFF"},
           TCase{"88VA", 0, 0x84, 8, A::pa1x1, T::ptRGB444, "88VA"},
           TCase{"XGE ", 0, 2, 3, A::pa1x1, T::ptRGB555, "XGE"},
           TCase{"MSX2", 0, 0, 4, A::pa1_138x1, T::ptMSX9938, "MSX2"},
           TCase{"MSX2", 0, 0x80, 8, A::pa1_138x1, T::ptMSX9938, "MSX2"},
           TCase{"FM-7", 0x99, 5, 4, A::pa1x2, T::ptRGB888, "FM-7"},
       }) {
    // Each machine string, code and mode must map to its own bit depth, aspect, palette type and
    // platform name. "XGE " loses its trailing space in the name.
    SCOPED_TRACE(c.Machine + " " + std::to_string(c.Mode));
    TCvStream stream("mag");
    // 32 zero bytes form two lines of 8 words. The loaded width must be 16 whatever the mode's bit
    // depth.
    WriteMAGImage(c.Machine, c.Code, 0, c.Mode, 16, 2, TBytes(32, 0), 16, 8, 2, nullptr, 4, "", "", stream);
    const TBytes file(stream.Memory(), stream.Memory() + stream.Size());
    TExactSource source(file, "other.mag");
    const auto reader = MakeReader<TCvMAGv2Engine>(*source);
    EXPECT_EQ(reader->Bits(), c.Bits);
    EXPECT_EQ(reader->DefaultPixelAspect(), c.Aspect);
    EXPECT_EQ(reader->PaletteType(), c.Type);
    EXPECT_EQ(reader->PlatformName(), c.Platform);
    EXPECT_EQ(reader->Suffix(), " image");
    const auto bitmap = reader->Load();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 16);
  }
}

// Writer then reader, for every row of the MSX table, over a crafted screen
// of a few lines whose bytes run through every value.
TEST(MAGRoundTrip, EveryMSXScreen) {
  struct TCase {
    uint8_t Flag;
    uint8_t Mode;
    std::string_view Machine;
    int32_t Width;         // picture pixels
    int32_t HeaderWidth;   // x range passed
    int32_t LineBytes;
    int32_t PaletteCount;
    int32_t Bits;
  };
  const TCase cases[] = {
      {0x54, 0, "MSX2", 256, 256, 128, 16, 4},  {0x50, 0, "MSX2", 256, 256, 128, 16, 4},
      {0x64, 0, "MSX2", 512, 256, 128, 4, 2},   {0x60, 0, "MSX2", 512, 256, 128, 4, 2},
      {0x04, 1, "MSX2", 512, 512, 256, 16, 4},  {0x00, 0, "MSX2", 512, 512, 256, 16, 4},
      {0x14, 0x80, "MSX2", 256, 256, 256, 256, 8}, {0x10, 0x80, "MSX2", 256, 256, 256, 256, 8},
      {0x24, 1, "MSX+", 256, 512, 256, 16, 12}, {0x20, 0, "MSX+", 256, 512, 256, 16, 12},
      {0x44, 1, "MSX+", 256, 512, 256, 16, 15}, {0x40, 0, "MSX+", 256, 512, 256, 16, 15},
  };
  // 16 colours on the levels the reader's palette type keeps: the V9938's
  // 3-bit levels, and for the YJK screens those of the V9958's DAC.
  TCvPalette256 v9938, v9958;
  for (int32_t i = 0; i < 16; ++i) {
    const size_t r = size_t(i % 8), g = size_t(7 - i / 2), b = size_t((i * 3) % 8);
    // The 3-bit levels are exactly what the V9938 palette type holds, so the colours come back
    // unchanged. The V9958 palette takes its values from V9958Levels, indexed by the same 0..7
    // components.
    v9938.AddRGB(LevelByte(3, int32_t(r)), LevelByte(3, int32_t(g)), LevelByte(3, int32_t(b)));
    v9958.AddRGB(LevelByte(5, V9958Levels[r]), LevelByte(5, V9958Levels[g]), LevelByte(5, V9958Levels[b]));
  }
  TCvPalette256 screen8;
  // Screen 8 colours come from this fixed palette, not from the one written into the file.
  LoadMSX2Screen8Palette(screen8, false);
  constexpr int32_t height = 6;
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flag " << int(c.Flag));
    // The 12- and 15-bit YJK screens decode their colours against the V9958 levels.
    const TCvPalette256& palette = c.Bits >= 12 ? v9958 : v9938;
    TBytes pixels(size_t(c.LineBytes * height));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 37 + i / 97) ^ (i % 5 == 0 ? 0 : 0x5A));
    // Some repeated lines and runs, so that copy flags occur.
    std::copy(pixels.begin(), pixels.begin() + c.LineBytes, pixels.begin() + c.LineBytes);
    std::fill(pixels.begin() + 3 * c.LineBytes, pixels.begin() + 4 * c.LineBytes, uint8_t(0x11));
    // The header width serves as both the screen width and the image width, and a word is two
    // bytes.
    const TBytes file = WriteMAG(c.Machine, c.Flag, c.Mode, c.HeaderWidth, 212, pixels, c.HeaderWidth,
                                 c.LineBytes / 2, height, &palette, c.PaletteCount);
    TExactSource source(file, "round.mag");
    const auto reader = MakeReader<TCvMAGv2Engine>(*source);
    ASSERT_EQ(reader->Width(), c.Width);
    ASSERT_EQ(reader->Height(), height);
    ASSERT_EQ(reader->Bits(), c.Bits);
    const auto bitmap = reader->Load();
    ASSERT_NE(bitmap, nullptr);
    int32_t mismatches = 0;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* line = pixels.data() + size_t(y * c.LineBytes);
      for (int32_t x = 0; x < c.Width; ++x) {
        int32_t expected;
        switch (c.Bits) {
          // Four pixels per byte, with the leftmost in the top bits. For example, x = 5 reads byte
          // 1 shifted right by 4.
          case 2: expected = palette.GetRGBQuad((line[x / 4] >> (6 - 2 * (x % 4))) & 3); break;
          // Even x takes the high nibble, odd x the low nibble.
          case 4: expected = palette.GetRGBQuad(x % 2 ? line[x / 2] & 15 : line[x / 2] >> 4); break;
          case 8: expected = screen8.GetRGBQuad(line[x]); break;
          default:
            // YJK data is coded in groups of 4 bytes for 4 pixels. x & ~3 selects the group and x
            // & 3 the pixel. The 12-bit screen uses the YJK coding with YAE.
            expected = DecodeGroup(c.Bits == 12 ? TCvMSXColorCoding::YJKYAE : TCvMSXColorCoding::YJK,
                                   line + (x & ~3), 4, &palette)[size_t(x & 3)];
        }
        const TCvStdRGBColor actual = bitmap->GetStdRGB(x, y);
        const int32_t actualRGB = (actual.R << 16) | (actual.G << 8) | actual.B;
        // Only the low 24 bits are compared. At most three mismatches are reported per case, but
        // all of them are counted for the check below.
        if (actualRGB != (expected & 0xFFFFFF) && ++mismatches <= 3)
          ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << actualRGB << " vs " << expected;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(MAGReader, RefusesPicturesNoBitmapCanHold) {
  TBytes file = WriteSmall(TBytes(8, 0), 2, 2);
  TCvByteView view = ViewOf(file);
  const size_t h = size_t(FindMAGHeader(view));
  // 65536 x 65536 (x and y end 0xFFFF).
  file[h + 8] = file[h + 9] = file[h + 10] = file[h + 11] = 0xFF;
  // The content check alone still accepts the header; only the engine search refuses it.
  EXPECT_TRUE(IsMAGImage(ViewOf(file)));
  TExactSource source(file, "huge.mag");
  EXPECT_EQ(source->FindEngines({SourceEngineClass<TCvMAGv2Engine>("TCvMAGv2Engine")})->GetCount(), 0);
}

TEST(MAGReader, DamagedFilesEndInAPictureOrAreNotRecognised) {
  TCvPalette256 palette;
  for (int32_t i = 0; i < 16; ++i) palette.AddRGB(uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 8));
  TBytes pixels(64 * 12);
  // Mostly runs of equal bytes that change every 64 bytes, with every seventh byte breaking the
  // run, so the flags use both copies and literals.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 7 == 0 ? i : i / 64);
  const TBytes file = WriteMAG("MSX2", 0x54, 0, 128, 12, pixels, 128, 32, 12, &palette, 16, "Damage", "Test");
  // Damaged copies of this file must either load as a picture or fail recognition, as the test
  // name states.
  ExpectReadersSurviveDamage(file, "damaged.mag", {SourceEngineClass<TCvMAGv2Engine>("TCvMAGv2Engine")}, 64);
}

}  // namespace
