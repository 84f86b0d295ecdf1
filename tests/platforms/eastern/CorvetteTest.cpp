// The Corvette writer and readers: the palettes, the block packing of
// ".grf" files worked out bit by bit, the files each palette mode and size
// writes, and files opened again through the registry.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/eastern/CvOpenPlatformCorvette.h"
#include "platforms/eastern/CvPlatformCorvette.h"
#include "platforms/eastern/CvSavePlatformCorvette.h"
#include "platforms/western/WesternWriterSupport.h"

namespace CorvetteTest {

using namespace open_test;
using namespace western_writer_test;
using namespace CvPlatformCorvette;
using namespace CvSavePlatformCorvette;
using namespace CvOpenPlatformCorvette;
using M = TCvPaletteMode;
using T = TCvPaletteType;
using F = TCvDetectFlag;

// RegisterOnce is keyed by the engine name, so the readers are registered only once however many
// tests call this.
void RegisterReaders() { RegisterOnce("TCvCorvetteGrfEngine", RegisterCorvetteSourceEngines); }

// "0010 1..." as bytes, completed with 0 bits; blanks are for reading only.
TBytes Bits(const std::string& ABits) {
  // Packs '0' and '1' characters most significant bit first. A new byte starts every eight bits,
  // so the last byte is padded with zero bits: "001 1" gives 0x30.
  TBytes bytes;
  int32_t n = 0;
  for (char c : ABits) {
    if (c == ' ') continue;
    if (n % 8 == 0) bytes.push_back(0);
    if (c == '1') bytes.back() |= uint8_t(0x80 >> (n % 8));
    ++n;
  }
  return bytes;
}

// Eight characters, most significant bit first: 0x5A gives "01011010".
std::string Byte(uint8_t AValue) {
  std::string bits;
  for (int32_t i = 7; i >= 0; --i) bits += (AValue >> i) & 1 ? '1' : '0';
  return bits;
}

TEST(CorvettePalettes, LinearEmuAndOtherTypes) {
  TCvPalette256 linear, emu;
  GetCorvettePalette(linear, T::ptColoredLinear);
  GetCorvettePalette(emu, T::ptColoredEMU);
  ASSERT_EQ(linear.Count(), 16);
  ASSERT_EQ(emu.Count(), 16);
  // Bit 2 green, bit 1 red, bit 0 blue; 8..15 bright.
  EXPECT_EQ(linear.GetStdRGB(6), (TCvStdRGBColor{188, 188, 0}));
  EXPECT_EQ(linear.GetStdRGB(9), (TCvStdRGBColor{0, 0, 255}));
  EXPECT_EQ(emu.GetStdRGB(2), (TCvStdRGBColor{180, 0, 0}));
  EXPECT_EQ(emu.GetStdRGB(12), (TCvStdRGBColor{75, 255, 75}));
  // A palette type that is not Corvette's raises EOSError with code 86.
  try {
    GetCorvettePalette(linear, T::ptRGB888);
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), 86u);
  }
}

TEST(CorvettePacker, BlocksPackByTheirMostFrequentByte) {
  struct TCase {
    const char* Name;
    std::function<void(TBytes&)> Fill;  // one 64-byte block
    std::string Packed;
  };
  // Each packed block starts with a 3-bit kind. Kind 3 then holds a base byte and, for every byte,
  // either 0 for the base or 1 followed by the byte. Kind 0 holds the 64 bytes as they are.
  std::string kind3Ten = "011" + Byte(0x10), kind0Nine = "000";
  // Fills ACount leading bytes with 0x10 and the rest with the distinct values 0x20 + i, so 0x10
  // is the only repeated byte.
  const auto tenOf = [](int32_t ACount) {
    return [ACount](TBytes& B) {
      for (size_t i = 0; i < 64; ++i) B[i] = i < size_t(ACount) ? 0x10 : uint8_t(0x20 + i);
    };
  };
  for (size_t i = 0; i < 64; ++i) {
    kind3Ten += i < 10 ? "0" : "1" + Byte(uint8_t(0x20 + i));
    kind0Nine += Byte(i < 9 ? 0x10 : uint8_t(0x20 + i));
  }
  std::string halves = "011" + Byte(0x11);
  // 0x11 is the base, so even positions cost one 0 bit and odd positions a 1 bit plus 0x22.
  for (size_t i = 0; i < 64; ++i) halves += i % 2 == 0 ? "0" : "1" + Byte(0x22);
  // With 10 equal bytes, kind 3 takes 3+8+10+54*9 = 507 bits against 3+512 = 515 for kind 0. With
  // 9 equal bytes, kind 3 also takes 3+8+9+55*9 = 515, and the packer writes kind 0.
  const std::vector<TCase> cases{
      {"64 x 00: kind 1, bit 0, in 4 bits", [](TBytes& B) { B.assign(64, 0x00); }, "001 0"},
      {"64 x FF: kind 1, bit 1", [](TBytes& B) { B.assign(64, 0xFF); }, "001 1"},
      {"64 x 5A: kind 2", [](TBytes& B) { B.assign(64, 0x5A); }, "010 " + Byte(0x5A)},
      {"10 equal bytes: kind 3", tenOf(10), kind3Ten},
      {"9 equal bytes: kind 0", tenOf(9), kind0Nine},
      // Equal counts: the lower byte is the base.
      {"32 x 22 and 32 x 11: base 11",
       [](TBytes& B) {
         for (size_t i = 0; i < 64; ++i) B[i] = i % 2 ? 0x22 : 0x11;
       },
       halves},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes block(64, 0);
    c.Fill(block);
    EXPECT_EQ(TCvCorvettePacker::Pack(block), Bits(c.Packed));
    // Two blocks follow each other in one bit stream, padded at its end only.
    TBytes two = block;
    // The second block of 64 x FF packs as "001 1" straight after the first, with no padding
    // between them.
    two.insert(two.end(), 64, 0xFF);
    EXPECT_EQ(TCvCorvettePacker::Pack(two), Bits(c.Packed + "001 1"));
  }
}

TEST(CorvettePacker, UnpackingGivesAnyPackedBufferBack) {
  // The fixed seed makes the buffer the same on every run.
  std::mt19937 random(101);
  TBytes planes(CorvettePlanesSize);
  // Blocks of every kind: random, one value, two values, mostly one value.
  for (size_t block = 0; block < planes.size() / 64; ++block) {
    const uint8_t a = uint8_t(random()), b = uint8_t(random());
    for (size_t i = 0; i < 64; ++i) {
      uint8_t& v = planes[block * 64 + i];
      // Block number modulo 5 picks the content: random bytes, one value, two values, mostly one
      // value (seven chances in eight), or all 00 / all FF alternating by block.
      switch (block % 5) {
        case 0: v = uint8_t(random()); break;
        case 1: v = a; break;
        case 2: v = random() % 2 ? a : b; break;
        case 3: v = random() % 8 ? a : uint8_t(random()); break;
        default: v = block % 2 ? 0xFF : 0x00;
      }
    }
  }
  const TBytes packed = TCvCorvettePacker::Pack(planes);
  // The 0xEE fill shows any byte that Unpack leaves unwritten.
  TBytes unpacked(CorvettePlanesSize, 0xEE);
  TCvCorvetteUnpacker::Unpack(packed, unpacked);
  EXPECT_EQ(unpacked, planes);
  // Cut short: the blocks before the cut come back, then the error.
  TBytes partial(CorvettePlanesSize, 0);
  try {
    // Half of the packed stream restores whole blocks before the cut, then raises EOSError with
    // code 13; the first block is checked afterwards.
    TCvCorvetteUnpacker::Unpack(std::span<const uint8_t>(packed).first(packed.size() / 2), partial);
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), 13u);
  }
  EXPECT_EQ(TBytes(partial.begin(), partial.begin() + 64), TBytes(planes.begin(), planes.begin() + 64));
}

std::vector<std::string> Extensions(const TRun& ARun) {
  std::vector<std::string> extensions;
  // A conversion that writes no files leaves Streams empty or null, and this returns an empty
  // list.
  if (!ARun.Streams) return extensions;
  for (int32_t i = 0; i < ARun.Streams->Count(); ++i) extensions.push_back(ARun.Streams->GetStream(i)->Extension());
  return extensions;
}

TEST(CorvetteWriter, FilesOfEachModeAndSize) {
  // Sets the mode plus a one-colour fixed palette of pure red.
  const auto fixed = [](M AMode) {
    return [AMode](TCvDestEngineOptions& O) {
      O.SetPaletteMode(AMode);
      TCvPalette256 colors;
      colors.AddRGB(255, 0, 0);
      O.SetFixedPalette(&colors);
    };
  };
  const auto mode = [](M AMode) { return [AMode](TCvDestEngineOptions& O) { O.SetPaletteMode(AMode); }; };
  struct TCase {
    const char* Name;
    int32_t Width, Height;
    std::function<void(TCvDestEngineOptions&)> SetUp;
    std::vector<std::string> Files;
  };
  // Only 512 x 256 writes the grf and pic files next to win. Another size writes win alone, and
  // the fixed-palette, gray, 8-from-15, 8-from-16 and custom cases write nothing yet still give a
  // preview.
  const std::vector<TCase> cases{
      {"8 colors, 512 x 256", 512, 256, mode(M::pmColors8), {"grf", "pic", "win"}},
      {"black/white, 512 x 256", 512, 256, mode(M::pmBlackWhite), {"grf", "pic", "win"}},
      {"8 colors, 320 x 200", 320, 200, mode(M::pmColors8), {"win"}},
      {"8 colors, fixed colour", 64, 32, fixed(M::pmColors8), {}},
      {"black/white, fixed colour", 64, 32, fixed(M::pmBlackWhite), {}},
      {"gray", 64, 32, mode(M::pmGray), {}},
      {"8 from 15", 64, 32, mode(M::pm8From15), {}},
      {"8 from 16", 64, 32, mode(M::pm8From16), {}},
      {"custom", 64, 32, mode(M::pmCustom), {}},
  };
  TCvCorvetteEngine writer;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun run = Convert(writer, Gradient(c.Width, c.Height), c.SetUp);
    ASSERT_NE(run.Result, nullptr);
    EXPECT_EQ(Extensions(run), c.Files);
    if (c.Files.empty()) continue;
    const TBytes win = run.Files().back();
    // The win file is a 9-byte header plus three planes of width/8 bytes per line: 512 x 256 gives
    // 9 + 3*64*256 = 49161, and 320 x 200 gives 24009.
    ASSERT_EQ(win.size(), size_t(9 + 3 * (c.Width / 8) * c.Height));
    EXPECT_EQ(std::string(win.begin(), win.begin() + 6), "WIN1.0");
    // The header stores width - 1 as a word at 6 and height - 1 as one byte at 8.
    EXPECT_EQ(Word(win, 6), c.Width - 1);
    EXPECT_EQ(win[8], c.Height - 1);
    if (c.Files.size() == 3) {
      const TBytes grf = run.Files()[0];
      EXPECT_EQ(std::string(grf.begin(), grf.begin() + 6), "GRF1.0");
      EXPECT_EQ(run.Files()[1].size(), size_t(CorvettePlanesSize));
    }
  }
}

TEST(CorvetteWriter, OtherPaletteModesRaise) {
  TCvCorvetteEngine writer;
  try {
    Convert(writer, Gradient(16, 8), [](TCvDestEngineOptions& O) {
      O.SetPaletteMode(M::pmColor);
      // An open batch keeps the options from building the palette, which
      // refuses the mode too: Convert alone is asked.
      O.BeginUpdate();
    });
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    // The mode is refused with EOSError code 87 by Convert itself, because the open batch never
    // let the options build a palette.
    EXPECT_EQ(e.ErrorCode(), 87u);
  }
}

// The ".win" planes hold bits 0, 1, 2; ".pic" and ".grf" bits 0, 2, 1.
TEST(CorvetteWriter, PlaneOrderOfTheFiles) {
  TBitmap32 picture(512, 256);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 512; ++x) picture.ScanLine(y)[x] = Rgb(0x000000);
  // Bright magenta: F11 of F0, F9..F15, value 3 (bits 0 and 1).
  for (int32_t x = 0; x < 8; ++x) picture.ScanLine(0)[x] = Rgb(0xFF00FF);
  TCvCorvetteEngine writer;
  // Without dithering every magenta pixel takes the same value, so whole bytes come out as 0xFF or
  // 0x00.
  const TRun run = Convert(writer, picture, [](TCvDestEngineOptions& O) { O.SetDitherMethod(TCvDitherMethod::dmNone); });
  EXPECT_EQ(run.Result->GetPixel(0, 0), 3);
  const std::vector<TBytes> files = run.Files();
  ASSERT_EQ(files.size(), 3u);
  const TBytes& pic = files[1];
  const TBytes& win = files[2];
  // The pic file has no header and 16384-byte planes in the order bit 0, bit 2, bit 1, so value 3
  // fills the first and third planes.
  EXPECT_EQ(pic[0], 0xFF);
  EXPECT_EQ(pic[16384], 0x00);
  EXPECT_EQ(pic[32768], 0xFF);
  // The win planes follow the 9-byte header in bit order 0, 1, 2, so value 3 fills the first two
  // planes.
  EXPECT_EQ(win[9], 0xFF);
  EXPECT_EQ(win[9 + 16384], 0xFF);
  EXPECT_EQ(win[9 + 32768], 0x00);
}

// The values of two pictures, pixel for pixel; the black-and-white preview
// shows value 7 as 1.
void ExpectSameValues(const TCvBitmap& APreview, const TCvBitmap& ARead, bool AMono) {
  ASSERT_EQ(APreview.Width(), ARead.Width());
  ASSERT_EQ(APreview.Height(), ARead.Height());
  int32_t mismatches = 0;
  for (int32_t y = 0; y < APreview.Height(); ++y)
    for (int32_t x = 0; x < APreview.Width(); ++x) {
      // A black-and-white preview holds 0 or 1, and the readers show 1 as 7, so it is scaled
      // before comparing.
      const int32_t expected = AMono ? APreview.GetPixel(x, y) * 7 : APreview.GetPixel(x, y);
      // Only the first five differences are reported one by one; the final check still counts
      // every one of them.
      if (expected != ARead.GetPixel(x, y) && ++mismatches <= 5)
        ADD_FAILURE() << "(" << x << ", " << y << "): " << expected << " read as " << ARead.GetPixel(x, y);
    }
  EXPECT_EQ(mismatches, 0);
}

TEST(CorvetteReaders, RoundTripsThroughTheRegistryKeepTheValues) {
  RegisterReaders();
  TCvCorvetteEngine writer;
  struct TCase {
    int32_t Width, Height;
    M Mode;
  };
  // 100 x 30 writes only a win file, so that case tests the win reader alone.
  for (const TCase& c : {TCase{512, 256, M::pmColors8}, TCase{512, 256, M::pmBlackWhite}, TCase{100, 30, M::pmColors8}}) {
    const TRun run = Convert(writer, Gradient(c.Width, c.Height),
                             [&](TCvDestEngineOptions& O) { O.SetPaletteMode(c.Mode); });
    const std::vector<TBytes> files = run.Files();
    for (size_t i = 0; i < files.size(); ++i) {
      // Each file is named by its own extension, so the registry can match it by extension as well
      // as by content.
      const std::string name = "p." + run.Streams->GetStream(int32_t(i))->Extension();
      SCOPED_TRACE(name + " " + std::to_string(c.Width) + " mode " + std::to_string(int(c.Mode)));
      TExactSource source(files[i], name);
      const std::unique_ptr<TCvSourceEngineList> engines = source->FindEngines();
      ASSERT_GT(engines->GetCount(), 0);
      TCvSourceEngine& engine = *engines->GetEngine(0);
      ASSERT_NE(dynamic_cast<TCvBaseCorvetteEngine*>(&engine), nullptr);
      // name.substr(1) drops the leading "p", leaving the dot and the extension.
      EXPECT_EQ(engine.DefaultExtension(), name.substr(1));
      // The geometry text is width x height x 3, one for each bit plane.
      EXPECT_EQ(engine.GetGeometryText(), std::to_string(c.Width) + "x" + std::to_string(c.Height) + "x3");
      ExpectSameValues(*run.Result, *engine.Load(), c.Mode == M::pmBlackWhite);
    }
  }
}

TEST(CorvetteReaders, WhiteInBlackWhiteReadsAsColour7) {
  RegisterReaders();
  TBitmap32 white(512, 256);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 512; ++x) white.ScanLine(y)[x] = Rgb(0xFFFFFF);
  TCvCorvetteEngine writer;
  const TRun run = Convert(writer, white, [](TCvDestEngineOptions& O) { O.SetPaletteMode(M::pmBlackWhite); });
  // White in black and white sets all three planes, so every pic byte is 0xFF.
  EXPECT_EQ(run.Files()[1], TBytes(CorvettePlanesSize, 0xFF));
  TExactSource source(run.Files()[1], "w.pic");
  const std::unique_ptr<TCvSourceEngine> reader = MakeReader<TCvCorvettePicEngine>(*source);
  const std::unique_ptr<TCvBitmap> picture = reader->Load();
  EXPECT_EQ(picture->GetPixel(511, 255), 7);
  // The pic reader shows value 7 as gray 188, not as bright white.
  EXPECT_EQ(picture->GetStdRGB(511, 255), (TCvStdRGBColor{188, 188, 188}));
}

TEST(CorvetteReaders, EightColoursPreviewTheBrightHalfAndReadTheDarkHalf) {
  // The writer shows value v as bright colour 8 + v (black as 0); the file
  // holds v, which the readers show as dark colour v.
  RegisterReaders();
  struct TCase {
    T Kind;
    TCvStdRGBColor Preview, Read;
  };
  for (const TCase& c : {TCase{T::ptColoredLinear, {255, 0, 255}, {188, 0, 188}},
                         TCase{T::ptColoredEMU, {255, 75, 255}, {180, 0, 180}}}) {
    SCOPED_TRACE(int(c.Kind));
    TBitmap32 magenta(16, 8);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 16; ++x) magenta.ScanLine(y)[x] = Rgb(0xFF00FF);
    TCvCorvetteEngine writer;
    const TRun run = Convert(writer, magenta, [&](TCvDestEngineOptions& O) {
      O.SetPaletteType(c.Kind);
      O.SetDitherMethod(TCvDitherMethod::dmNone);
    });
    // Magenta is value 3 in both palette types. The preview uses the bright entry 8 + 3, while the
    // win reader shows the dark entry 3.
    EXPECT_EQ(run.Result->GetPixel(0, 0), 3);
    EXPECT_EQ(run.Result->GetStdRGB(0, 0), c.Preview);
    TExactSource source(run.Files().back(), "m.win");
    const std::unique_ptr<TCvSourceEngine> reader = MakeReader<TCvCorvetteWinEngine>(*source);
    // The reader does not learn the palette type from the file, so it is set to match the
    // writer's.
    reader->SetPaletteType(c.Kind);
    const std::unique_ptr<TCvBitmap> picture = reader->Load();
    EXPECT_EQ(picture->GetPixel(15, 7), 3);
    EXPECT_EQ(picture->GetStdRGB(15, 7), c.Read);
  }
}

TEST(CorvetteReaders, Detection) {
  struct TCase {
    const char* Name;
    TBytes File;
    const char* FileName;
    TCvDetectResult Grf, Pic, Win;
  };
  const auto withHeader = [](const char* AMagic, TBytes ARest) {
    TBytes file(AMagic, AMagic + 6);
    file.insert(file.end(), ARest.begin(), ARest.end());
    return file;
  };
  // The first header is width word 511 (0x01FF) and the second 512, each followed by a height byte
  // and one data byte.
  const TBytes win511 = withHeader("WIN1.0", {0xFF, 0x01, 0x00, 0x00});
  const TBytes win512 = withHeader("WIN1.0", {0x00, 0x02, 0x00, 0x00});
  const std::vector<TCase> cases{
      {"grf", withHeader("GRF1.0", {0x20}), "a.grf", F::Content | F::Extension, {}, {}},
      {"grf, other name", withHeader("GRF1.0", {0x20}), "a.bin", F::Content, {}, {}},
      {"grf header alone", withHeader("GRF1.0", {}), "a.grf", {}, {}, {}},
      {"pic", TBytes(49152, 0x42), "a.pic", {}, F::Extension | F::ExactSize, {}},
      {"pic, other name", TBytes(49152, 0x42), "a.scr", {}, F::ExactSize, {}},
      {"pic, one byte short", TBytes(49151, 0x42), "a.pic", {}, {}, {}},
      {"pic, one byte long", TBytes(49153, 0x42), "a.pic", {}, {}, {}},
      {"win, width word 511", win511, "a.win", {}, {}, F::Content | F::Extension},
      {"win, other name", win511, "a.dat", {}, {}, F::Content},
      {"win, width word 512", win512, "a.win", {}, {}, {}},
      {"win of 9 bytes", TBytes(win511.begin(), win511.begin() + 9), "a.win", {}, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExactSource source(c.File, c.FileName);
    EXPECT_EQ(TCvCorvetteGrfEngine::Detect(*source), c.Grf);
    EXPECT_EQ(TCvCorvettePicEngine::Detect(*source), c.Pic);
    EXPECT_EQ(TCvCorvetteWinEngine::Detect(*source), c.Win);
  }
}

// Cut after the first plane: the picture opens with that plane's bit
// (bit 0 in both files) and nothing of the last plane's (bit 1 of ".grf",
// bit 2 of ".win").
TEST(CorvetteReaders, CutFilesOpenPartially) {
  RegisterReaders();
  TCvCorvetteEngine writer;
  const TRun run = Convert(writer, Gradient(512, 256));
  const std::vector<TBytes> files = run.Files();
  struct TCase {
    const char* Name;
    TBytes File;
    size_t Keep;
    int32_t LastPlaneBit;
  };
  // The grf file is cut at half its length. The win file is cut 20000 bytes into its planes, past
  // the 16384 bytes of the first. The last plane's bit is 2 for grf and 4 for win.
  for (const TCase& c : {TCase{"p.grf", files[0], files[0].size() / 2, 2}, TCase{"p.win", files[2], 9 + 20000, 4}}) {
    SCOPED_TRACE(c.Name);
    TExactSource source(TBytes(c.File.begin(), c.File.begin() + ptrdiff_t(c.Keep)), c.Name);
    const std::unique_ptr<TCvSourceEngineList> engines = source->FindEngines();
    ASSERT_GT(engines->GetCount(), 0);
    ASSERT_NE(dynamic_cast<TCvBaseCorvetteEngine*>(engines->GetEngine(0)), nullptr);
    const std::unique_ptr<TCvBitmap> partial = engines->GetEngine(0)->Load();
    ASSERT_NE(partial, nullptr);
    int32_t differ = 0, lastPlane = 0;
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < 512; ++x) {
        // differ counts pixels whose bit 0 disagrees with the preview; lastPlane counts pixels
        // that show any of the last plane's bit.
        differ += (partial->GetPixel(x, y) & 1) != (run.Result->GetPixel(x, y) & 1);
        lastPlane += (partial->GetPixel(x, y) & c.LastPlaneBit) != 0;
      }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(lastPlane, 0);
  }
}

}  // namespace CorvetteTest
