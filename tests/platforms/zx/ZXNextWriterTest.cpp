// Writers of the ZX Spectrum Next screens and of the Radastan screen shared
// with the ElementZX: the Next colour model, byte positions and palette
// bytes worked out by hand from the file layouts, pictures of very few
// colours, refused palette modes, and files that are the same whatever the
// number of processors.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "FullSweep.h"
#include "WriterTestSupport.h"
#include "core/CvExceptions.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvPlatformZXNext.h"
#include "platforms/zx/CvPlatformZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformRadastan.h"
#include "platforms/zx/CvSavePlatformZXNext.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace zx_next_writer_test {

using namespace writer_test;
using namespace CvPlatformZXNext;
using namespace CvSavePlatformZxSpectrumNext;
using CvSavePlatformElementZX::TCvElementZXRadastanEngine;

namespace {

// Every pixel gets the one colour, so a writer that picks its own palette should keep exactly that
// colour.
TBitmap32 Solid(int32_t AWidth, int32_t AHeight, TColor32 AColor) {
  TBitmap32 picture(AWidth, AHeight);
  Fill(picture, 0, 0, AWidth, AHeight, AColor);
  return picture;
}

// Ramps with saturated blocks: far more colours than any mode keeps.
TBitmap32 Photo(int32_t AWidth, int32_t AHeight) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      // Cells are 12 x 8 pixels, and a cell is saturated when its column plus row is a multiple of
      // 3: cells (0,0), (1,2) and (3,0) are, (1,0) is not.
      const bool block = ((x / 12) + (y / 8)) % 3 == 0;
      // Red ramps across the width and green down the height, e.g. x = 255 of 256 gives 255 * 255
      // / 255 = 255; the divisors AWidth - 1 and AHeight - 1 need pictures of at least two columns
      // and two rows.
      const auto r = uint8_t(x * 255 / (AWidth - 1)), g = uint8_t(y * 255 / (AHeight - 1));
      // Saturated cells keep only the top bit of each ramp, so they hold at most four colours: red
      // 0 or 255 with blue 40 or 182; other pixels take a blue that wraps every 256 steps of x *
      // 37 + y * 11.
      picture.ScanLine(y)[x] = block ? CvColor32(uint8_t(r & 0x80 ? 255 : 0), 0, uint8_t(g & 0x80 ? 182 : 40))
                                     : CvColor32(r, g, uint8_t((x * 37 + y * 11) & 0xFF));
    }
  return picture;
}

// Returns a setup callback for RunWriter; the lambda captures by value, so it stays valid after
// Setting returns.
auto Setting(TCvPaletteType AType, TCvPaletteMode AMode, bool ADither = false) {
  return [=](TCvDestEngineOptions& o) {
    o.SetPaletteType(AType);
    o.SetPaletteMode(AMode);
    // With ADither true the engine's default dither method is left as it is, not forced on.
    if (!ADither) o.SetDitherMethod(TCvDitherMethod::dmNone);
  };
}

constexpr TCvPaletteType RGB332 = TCvPaletteType::ptRGB332;
constexpr TCvPaletteType RGB333 = TCvPaletteType::ptRGB333;
// All four bytes are 0xFF; the low three are red, green and blue, the order
// FlatAndFewColourPictures uses when it reads colours back.
constexpr TColor32 White = 0xFFFFFFFF;

// One "extension size" string per written stream, in stream order, so a single comparison checks
// both which files exist and their byte counts, e.g. "nxi 49664".
std::vector<std::string> Extensions(const TRun& ARun) {
  std::vector<std::string> result;
  for (int32_t i = 0; i < ARun.Streams->Count(); ++i)
    result.push_back(ARun.Streams->GetExtension(i) + " " + std::to_string(ARun.Streams->GetStream(i)->Size()));
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Colour model

TEST(ZXNextColours, LevelsFixedPaletteAndPaletteWords) {
  // Each level is v * 255 / 7 rounded, e.g. 3 * 255 / 7 = 109.3 gives 109; NextLevelOf must invert
  // NextLevelByte exactly.
  const uint8_t levels[8] = {0, 36, 73, 109, 146, 182, 219, 255};
  for (int32_t v = 0; v < 8; ++v) {
    EXPECT_EQ(NextLevelByte(v), levels[v]);
    EXPECT_EQ(NextLevelOf(levels[v]), v);
  }
  // 37 lies between levels 36 and 73 and maps to no level, so the lookup does not round to the
  // nearest one.
  EXPECT_EQ(NextLevelOf(37), -1);

  TCvPalette256 fixed;
  // Codes hold red in bits 7-5, green in bits 4-2 and blue in bits 1-0, as 0xE0, 0x1C and 0x03
  // show; blue code 1 gives 109, the fourth of the eight levels.
  GetNextRGB332Palette(fixed);
  ASSERT_EQ(fixed.Count(), 256);
  EXPECT_EQ(fixed.GetStdRGB(0), (TCvStdRGBColor{0, 0, 0}));
  EXPECT_EQ(fixed.GetStdRGB(255), (TCvStdRGBColor{255, 255, 255}));
  EXPECT_EQ(fixed.GetStdRGB(0x03), (TCvStdRGBColor{0, 0, 255}));
  EXPECT_EQ(fixed.GetStdRGB(0x01), (TCvStdRGBColor{0, 0, 109}));
  EXPECT_EQ(fixed.GetStdRGB(0xE0), (TCvStdRGBColor{255, 0, 0}));
  EXPECT_EQ(fixed.GetStdRGB(0x1C), (TCvStdRGBColor{0, 255, 0}));
  TCvPalette256 grays;
  GetNextRGB332Grays(grays);
  ASSERT_EQ(grays.Count(), 4);
  // 0x6D is 011 011 01: red and green at level 3 and blue code 1, all 109, so the entry is gray;
  // 0xB6 gives 182 in the same way.
  const int32_t grayCodes[4] = {0x00, 0x6D, 0xB6, 0xFF};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(grays.GetStdRGB(i), fixed.GetStdRGB(grayCodes[i])) << i;

  struct TCase {
    TCvStdRGBColor Colour;
    uint8_t Byte0, Byte1;
  };
  // The first byte is the RGB332 code with blue's top two bits, and bit 0 of the second byte is
  // blue's low bit; e.g. (0, 146, 219) is green level 4 (0x10) and blue level 6 = 110 (0x03 plus
  // low bit 0), giving 0x13, 0x00.
  const TCase words[] = {
      {{255, 255, 255}, 0xFF, 0x01}, {{0, 0, 36}, 0x00, 0x01}, {{109, 0, 0}, 0x60, 0x00},
      {{255, 0, 36}, 0xE0, 0x01},    {{0, 0, 0}, 0x00, 0x00},   {{0, 146, 219}, 0x13, 0x00},
  };
  for (const TCase& c : words) {
    // Both outputs start at 0x55, so a byte the encoder fails to write shows up as a mismatch.
    uint8_t b0 = 0x55, b1 = 0x55;
    ASSERT_TRUE(EncodeNextPaletteWord(c.Colour, b0, b1));
    EXPECT_EQ(int(b0), int(c.Byte0));
    EXPECT_EQ(int(b1), int(c.Byte1));
    // Decoding the expected bytes must give back the same colour, so the two functions are exact
    // inverses on these cases.
    EXPECT_EQ(DecodeNextPaletteWord(c.Byte0, c.Byte1), c.Colour);
  }
  // Only bit 0 of the second byte counts.
  EXPECT_EQ(DecodeNextPaletteWord(0xE0, 0xFF), (TCvStdRGBColor{255, 0, 36}));
  uint8_t b0 = 7, b1 = 9;
  // 254 is not one of the eight levels, so the colour has no palette word.
  EXPECT_FALSE(EncodeNextPaletteWord({255, 254, 0}, b0, b1));
  // The sum 7 + 9 checks that the refused colour left both outputs untouched.
  EXPECT_EQ(b0 + b1, 16);
  // Every fixed colour's word has the colour's code as its first byte.
  for (int32_t n = 0; n < 256; ++n) {
    // Blue's two code bits widen to a level whose top two bits equal those code bits, so
    // re-encoding entry n always gives n back as its first byte.
    ASSERT_TRUE(EncodeNextPaletteWord(fixed.GetStdRGB(n), b0, b1));
    EXPECT_EQ(b0, n);
  }
}

// ---------------------------------------------------------------------------
// Modes, options and files

TEST(ZXNextWriter, ModesOptionsAndFiles) {
  TCvZxSpectrumNext256x192x8Engine nxi;
  TCvZxSpectrumNext320x256x8Engine wide;
  TCvZxSpectrumNext640x256x4Engine wide4;
  TCvZxSpectumNextLoRes4Engine loRes4;
  TCvZxSpectumNextLoRes8Engine loRes8;
  TCvElementZXRadastanEngine radastan;
  struct TCase {
    TCvDestEngine* Engine;
    const char* Platform;
    const char* Mode;
    int32_t Zoom, Width, Height;
    TCvDitherMethod Dither;
    TCvPixelAspect Aspect;
    std::vector<std::string> RGB332Files, RGB333Files;
  };
  // File sizes follow from the layouts: 256 * 192 = 49152 pixel bytes plus 512 palette bytes gives
  // the nxi; 320 * 256 = 81920 plus 512 gives 82432; 640 * 256 / 2 = 81920 plus 16 two-byte
  // entries gives 81952; 128 * 96 / 2 = 6144 plus 16 palette bytes gives 6160; 128 * 96 = 12288
  // for slr. For 256x192 and 320x256, RGB332 writes no palette, and 256x192 also writes a bare
  // sl2.
  const TCase cases[] = {
      {&nxi, "ZX Spectrum Next", "256x192x8", 1, 256, 192, TCvDitherMethod::dmFloydSteinberg,
       TCvPixelAspect::pa1x1, {"sl2 49152", "nxi 49664"}, {"nxi 49664"}},
      {&wide, "ZX Spectrum Next", "320x256x8", 1, 320, 256, TCvDitherMethod::dmFloydSteinberg,
       TCvPixelAspect::pa1x1, {"sl2 81920"}, {"sl2 82432"}},
      {&wide4, "ZX Spectrum Next", "640x256x4", 1, 640, 256, TCvDitherMethod::dmFloydSteinberg,
       TCvPixelAspect::pa1x2, {"sl2 81952"}, {"sl2 81952"}},
      {&loRes4, "ZX Spectrum Next", "128x96x4 Radastan", 2, 128, 96, TCvDitherMethod::dmNone,
       TCvPixelAspect::pa1x1, {"rad 6160"}, {"rad 6160"}},
      {&loRes8, "ZX Spectrum Next", "128x96x8", 2, 128, 96, TCvDitherMethod::dmFloydSteinberg,
       TCvPixelAspect::pa1x1, {"slr 12288"}, {"slr 12288"}},
      {&radastan, "EleMeNt ZX/MB03+", "128x96x4 Radastan", 2, 128, 96, TCvDitherMethod::dmNone,
       TCvPixelAspect::pa1x1, {"rad 6160"}, {"rad 6160"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Platform) + " " + c.Mode);
    EXPECT_EQ(c.Engine->GetPlatformName(), c.Platform);
    EXPECT_EQ(c.Engine->GetModeName(), c.Mode);
    EXPECT_EQ(c.Engine->GetPreviewZoom(), c.Zoom);
    auto options = c.Engine->CreateOptions();
    EXPECT_EQ(options->GetWidth(), c.Width);
    EXPECT_EQ(options->GetHeight(), c.Height);
    EXPECT_EQ(options->PaletteMode(), TCvPaletteMode::pmColor);
    EXPECT_EQ(options->DitherMethod(), c.Dither);
    EXPECT_EQ(options->PixelAspect(), c.Aspect);
    // Pure blue is a code of the fixed RGB332 palette and one of the nine-bit colours, so both
    // palette types can store it without dithering.
    const TBitmap32 picture = Solid(c.Width, c.Height, CvColor32(0, 0, 255));
    EXPECT_EQ(Extensions(RunWriter(*c.Engine, picture, Setting(RGB332, TCvPaletteMode::pmColor))), c.RGB332Files);
    EXPECT_EQ(Extensions(RunWriter(*c.Engine, picture, Setting(RGB333, TCvPaletteMode::pmColor))), c.RGB333Files);
  }
  // Layer 2 options start with RGB333; their full palette is what the custom editor offers.
  auto options = nxi.CreateOptions();
  EXPECT_EQ(options->PaletteType(), RGB333);
  // 512 is 8 * 8 * 8, every nine-bit colour; the main palette stays empty until a picture is
  // written.
  EXPECT_EQ(options->GetFullPalette()->GetCount(), 512);
  EXPECT_EQ(options->GetPalette()->Count(), 0);
  auto radastanOptions = radastan.CreateOptions();
  // The Radastan full palette has 256 entries, not the 512 of the Layer 2 modes.
  EXPECT_EQ(radastanOptions->GetFullPalette()->GetCount(), 256);
  EXPECT_EQ(radastanOptions->GetPalette()->Count(), 0);
}

TEST(ZXNextWriter, PlatformListsItsModesInOrder) {
  // Starts from a freshly initialised engine list, so the registration below adds the Next modes
  // to a known list.
  InitializeDestEngines();
  RegisterZxSpectrumNextDestEngines();
  const int32_t index = EngineList().IndexOfPlatform("ZX Spectrum Next");
  ASSERT_GE(index, 0);
  const TCvDestSubTypes* modes = EngineList().GetSubTypes(index);
  std::vector<std::string> names;
  for (int32_t i = 0; i < modes->Count(); ++i) names.push_back(modes->Strings(i));
  // The order is the same as the order of the engines in ModesOptionsAndFiles.
  EXPECT_EQ(names, (std::vector<std::string>{"256x192x8", "320x256x8", "640x256x4", "128x96x4 Radastan",
                                             "128x96x8"}));
  // Called again to put the shared engine list back as InitializeDestEngines leaves it for the
  // tests that run after this one.
  InitializeDestEngines();
}

TEST(ZXNextWriter, MainPaletteFollowsKindAndMode) {
  struct TCase {
    TCvPaletteType Type;
    TCvPaletteMode Mode;
    int32_t Main, Full;
  };
  // RGB332 gray has the four gray codes of the fixed palette, RGB333 gray the eight levels; only
  // RGB333 has a full palette, and custom mode starts with an empty main palette.
  const TCase cases[] = {
      {RGB332, TCvPaletteMode::pmBlackWhite, 2, 0}, {RGB332, TCvPaletteMode::pmGray, 4, 0},
      {RGB332, TCvPaletteMode::pmColor, 256, 0},    {RGB333, TCvPaletteMode::pmBlackWhite, 2, 512},
      {RGB333, TCvPaletteMode::pmGray, 8, 512},     {RGB333, TCvPaletteMode::pmCustom, 0, 512},
  };
  TCvZxSpectrumNext256x192x8Engine engine;
  for (const TCase& c : cases) {
    auto options = engine.CreateOptions();
    // Both settings are made between BeginUpdate and EndUpdate, and the counts below are read only
    // after EndUpdate.
    options->BeginUpdate();
    options->SetPaletteType(c.Type);
    options->SetPaletteMode(c.Mode);
    options->EndUpdate();
    EXPECT_EQ(options->GetPalette()->Count(), c.Main) << int(c.Type) << " " << int(c.Mode);
    const TCvPalette* full = options->GetFullPalette();
    // RGB332 options give no full palette at all, so a null pointer is counted as 0.
    EXPECT_EQ(full ? full->GetCount() : 0, c.Full) << int(c.Type) << " " << int(c.Mode);
  }
}

// ---------------------------------------------------------------------------
// Layer 2 bytes

TEST(ZXNextWriter, Layer2PixelAddresses) {
  // Black pictures with white pixels in black and white mode: RGB332 stores
  // codes 0 and 255, RGB333 (640 x 256) indexes 0 and 1 of [black, white].
  struct TCase {
    const char* Name;
    TCvDestEngine* Engine;
    TCvPaletteType Type;
    int32_t Width, Height, X, Y;
    const char* Extension;
    size_t Offset;
    uint8_t Value;
  };
  TCvZxSpectrumNext256x192x8Engine nxi;
  TCvZxSpectrumNext320x256x8Engine wide;
  TCvZxSpectrumNext640x256x4Engine wide4;
  TCvZxSpectumNextLoRes8Engine loRes8;
  // Offsets show each layout: the 256-wide screen is row-major (y * 256 + x, after 512 palette
  // bytes in the nxi); the 320-wide screen is column-major (x * 256 + y, so (319, 255) is 81919);
  // the 640-wide screen packs two pixels per byte, high nibble first, in columns of byte pairs
  // ((3, 5) is 1 * 256 + 5 = 261, low nibble); slr is row-major with 128 bytes a line.
  const TCase cases[] = {
      {"nxi (1, 0)", &nxi, RGB332, 256, 192, 1, 0, "nxi", 513, 0xFF},
      {"nxi (0, 1)", &nxi, RGB332, 256, 192, 0, 1, "nxi", 512 + 256, 0xFF},
      {"sl2 (0, 1)", &nxi, RGB332, 256, 192, 0, 1, "sl2", 256, 0xFF},
      {"320 (1, 0)", &wide, RGB332, 320, 256, 1, 0, "sl2", 256, 0xFF},
      {"320 (0, 1)", &wide, RGB332, 320, 256, 0, 1, "sl2", 1, 0xFF},
      {"320 (319, 255)", &wide, RGB333, 320, 256, 319, 255, "sl2", 81919, 0x01},
      {"640 (0, 0)", &wide4, RGB333, 640, 256, 0, 0, "sl2", 0, 0x10},
      {"640 (1, 0)", &wide4, RGB333, 640, 256, 1, 0, "sl2", 0, 0x01},
      {"640 (2, 0)", &wide4, RGB333, 640, 256, 2, 0, "sl2", 256, 0x10},
      {"640 (3, 5)", &wide4, RGB333, 640, 256, 3, 5, "sl2", 261, 0x01},
      {"slr (1, 0)", &loRes8, RGB332, 128, 96, 1, 0, "slr", 1, 0xFF},
      {"slr (0, 1)", &loRes8, RGB332, 128, 96, 0, 1, "slr", 128, 0xFF},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap32 picture = Solid(c.Width, c.Height, 0xFF000000);
    picture.ScanLine(c.Y)[c.X] = White;
    const TRun run = RunWriter(*c.Engine, picture, Setting(c.Type, TCvPaletteMode::pmBlackWhite));
    const std::vector<uint8_t> file = run.File(c.Extension);
    ExpectBytes(file, {{c.Offset, c.Value}});
    // Nothing else is set in the pixel area.
    size_t set = 0;
    // The nxi's first 512 bytes are its palette, and black and white in that palette are nonzero.
    const size_t first = std::string(c.Extension) == "nxi" ? 512 : 0;
    // Cutting sl2 files down to whole 4096-byte blocks drops a trailing palette: 81952 % 4096 = 32
    // drops the 640-wide palette, while 49152, 81920 and 12288 are whole blocks and lose nothing.
    const size_t last = std::string(c.Extension) == "nxi" ? file.size() : file.size() - (file.size() % 4096);
    for (size_t i = first; i < last; ++i) set += file[i] != 0;
    EXPECT_EQ(set, 1u);
  }
}

TEST(ZXNextWriter, RGB332NxiAndSl2) {
  TCvZxSpectrumNext256x192x8Engine engine;
  // Dithering is on here, so the photo keeps many of the 256 fixed colours.
  const TRun run = RunWriter(engine, Photo(256, 192), Setting(RGB332, TCvPaletteMode::pmColor, true));
  const std::vector<uint8_t> nxi = run.File("nxi"), sl2 = run.File("sl2");
  ASSERT_EQ(nxi.size(), 49664u);
  // The nxi is its 512 palette bytes followed by exactly the bytes of the sl2.
  EXPECT_TRUE(std::equal(sl2.begin(), sl2.end(), nxi.begin() + 512));
  // Entry n of the fixed palette: first byte n, then the low blue bit.
  ExpectBytes(nxi, {{0, 0x00}, {1, 0x00}, {2, 0x01}, {3, 0x01}, {4, 0x02}, {5, 0x01}, {6, 0x03}, {7, 0x01},
                    {8, 0x04}, {9, 0x00}, {510, 0xFF}, {511, 0x01}});
  std::set<uint8_t> codes(sl2.begin(), sl2.end());
  // More than 40 distinct codes shows the writer kept a spread of colours rather than a handful.
  EXPECT_GT(codes.size(), 40u);
}

TEST(ZXNextWriter, PaletteWordsOfFlatPictures) {
  struct TCase {
    TColor32 Colour;
    uint8_t Byte0, Byte1;
  };
  // A flat picture gives a one-entry palette, so the colour's word is entry 0 and every pixel byte
  // or nibble is 0.
  const TCase cases[] = {{White, 0xFF, 0x01}, {CvColor32(0, 0, 36), 0x00, 0x01}, {CvColor32(109, 0, 0), 0x60, 0x00}};
  TCvZxSpectrumNext256x192x8Engine nxi;
  TCvZxSpectrumNext320x256x8Engine wide;
  TCvZxSpectrumNext640x256x4Engine wide4;
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Byte0));
    std::vector<uint8_t> file = RunWriter(nxi, Solid(256, 192, c.Colour), Setting(RGB333, TCvPaletteMode::pmColor))
                                    .File("nxi");
    // Bytes 2 and 3 (entry 1) stay zero, since only one colour is used.
    ExpectBytes(file, {{0, c.Byte0}, {1, c.Byte1}, {2, 0}, {3, 0}, {512, 0}, {49663, 0}});
    file = RunWriter(wide, Solid(320, 256, c.Colour), Setting(RGB333, TCvPaletteMode::pmColor)).File("sl2");
    // Here the 512 palette bytes follow the 81920 pixel bytes, so entry 0 lies at 81920.
    ExpectBytes(file, {{81920, c.Byte0}, {81921, c.Byte1}, {81922, 0}, {0, 0}});
    file = RunWriter(wide4, Solid(640, 256, c.Colour), Setting(RGB333, TCvPaletteMode::pmColor)).File("sl2");
    // The 4-bit screen also has 81920 pixel bytes (640 * 256 / 2), so its 32-byte palette starts
    // at the same offset.
    ExpectBytes(file, {{81920, c.Byte0}, {81921, c.Byte1}, {81922, 0}, {0, 0}});
  }
}

TEST(ZXNextWriter, PaletteOfFewerColoursLeavesTheRestZero) {
  // 200 different nine-bit colours in 8 x 8 blocks, no dithering: 200 entries.
  TBitmap32 picture(256, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      // There are 32 * 24 = 768 blocks; those from 200 on repeat colour 0, so exactly 200 colours
      // appear.
      const int32_t block = (y / 8) * 32 + x / 8;
      const int32_t k = block < 200 ? block : 0;
      // The bits of k pick the levels: red from bits 6 and up, green from bits 5-3, blue from bits
      // 2-0; e.g. k = 75 = 1 001 011 gives (36, 36, 109).
      picture.ScanLine(y)[x] = CvColor32(NextLevelByte(k >> 6), NextLevelByte((k >> 3) & 7), NextLevelByte(k & 7));
    }
  TCvZxSpectrumNext256x192x8Engine engine;
  const TRun run = RunWriter(engine, picture, Setting(RGB333, TCvPaletteMode::pmColor));
  ASSERT_EQ(run.Options->GetPalette()->Count(), 200);
  const std::vector<uint8_t> nxi = run.File("nxi");
  // Entries 200 to 255 fill bytes 400 to 511 and must stay zero.
  for (size_t i = 400; i < 512; ++i) ASSERT_EQ(nxi[i], 0) << i;
  // Every used entry's word decodes to its palette colour.
  for (int32_t i = 0; i < 200; ++i)
    EXPECT_EQ(DecodeNextPaletteWord(nxi[size_t(2 * i)], nxi[size_t(2 * i + 1)]), run.Options->GetPalette()->GetStdRGB(i));
}

// ---------------------------------------------------------------------------
// Radastan bytes (both platforms write the same file)

TEST(RadastanWriter, NibblesAndPaletteBytes) {
  TCvElementZXRadastanEngine elementZX;
  TCvZxSpectumNextLoRes4Engine next;
  for (TCvDestEngine* engine : std::initializer_list<TCvDestEngine*>{&elementZX, &next}) {
    SCOPED_TRACE(engine->GetPlatformName());
    // Black and white: pixels 0 and 1, palette bytes 0 and 255.
    TBitmap32 picture = Solid(128, 96, 0xFF000000);
    picture.ScanLine(0)[1] = White;
    picture.ScanLine(1)[0] = White;
    picture.ScanLine(95)[127] = White;
    TRun run = RunWriter(*engine, picture, Setting(RGB333, TCvPaletteMode::pmBlackWhite));
    std::vector<uint8_t> file = run.File("rad");
    ASSERT_EQ(file.size(), 6160u);
    // Palette bytes start at 6144: entry 0 (black) is 0 and entry 1 (white) is 255.
    ExpectBytes(file, {{0, 0x01}, {64, 0x10}, {6143, 0x01}, {1, 0}, {65, 0}, {6144, 0}, {6145, 255}});
    for (size_t i = 6146; i < 6160; ++i) EXPECT_EQ(file[i], 0) << i;

    // Gray: the four "v1.1" grays, codes 0, 109, 182 and 255.
    TBitmap32 ramp(128, 96);
    const uint8_t grays[4] = {0, 109, 182, 255};
    for (int32_t y = 0; y < 96; ++y)
      for (int32_t x = 0; x < 128; ++x) ramp.ScanLine(y)[x] = CvColor32(grays[x / 32], grays[x / 32], grays[x / 32]);
    run = RunWriter(*engine, ramp, Setting(RGB333, TCvPaletteMode::pmGray));
    file = run.File("rad");
    // The four used palette bytes can come in any order, so they are compared as a multiset.
    std::multiset<uint8_t> codes(file.begin() + 6144, file.begin() + 6148);
    EXPECT_EQ(codes, (std::multiset<uint8_t>{0, 109, 182, 255}));
    for (size_t i = 6148; i < 6160; ++i) EXPECT_EQ(file[i], 0) << i;
    // Each column's pixel shows the gray drawn there.
    TCvPalette256 ulaPlus;
    CvPlatformZxSpectrumUlaPlus::GetULAplusPalette(ulaPlus, TCvPaletteType::ptV11);
    // Samples x = 0, 31, 62, 93 and 124; x / 32 puts them in bands 0, 0, 1, 2 and 3, so the last
    // band is checked through 124.
    for (int32_t x = 0; x < 128; x += 31) {
      const uint8_t b = file[size_t(x / 2)];
      // Even columns read the high nibble, as in the black and white case above; e.g. x = 62 is
      // byte 31, high nibble.
      const int32_t index = (x & 1) ? (b & 15) : (b >> 4);
      // The nibble indexes the 16 palette bytes, and that byte is looked up in the ULAplus palette
      // to get the colour shown.
      EXPECT_EQ(ulaPlus.GetStdRGB(file[size_t(6144 + index)]).R, grays[x / 32]) << x;
    }
  }
}

// Pictures of one, two and three colours through the modes that choose
// their colours: a valid file without error, and a preview of exactly those
// colours (each already one the mode can show).
TEST(ZXNextWriter, FlatAndFewColourPictures) {
  // Both colours use only nine-bit levels (182 is level 5), so no mode needs to change them.
  const TColor32 red = CvColor32(255, 0, 0), teal = CvColor32(0, 182, 182);
  const std::vector<std::vector<TColor32>> pictures = {{red}, {red, White}, {red, White, teal}};
  TCvZxSpectrumNext256x192x8Engine nxi;
  TCvZxSpectrumNext320x256x8Engine wide;
  TCvZxSpectrumNext640x256x4Engine wide4;
  TCvZxSpectumNextLoRes4Engine loRes4;
  TCvElementZXRadastanEngine radastan;
  for (TCvDestEngine* engine : std::initializer_list<TCvDestEngine*>{&nxi, &wide, &wide4, &loRes4, &radastan}) {
    auto options = engine->CreateOptions();
    const int32_t w = options->GetWidth(), h = options->GetHeight();
    for (const std::vector<TColor32>& colours : pictures) {
      SCOPED_TRACE(engine->GetModeName() + " with " + std::to_string(colours.size()) + " colours");
      TBitmap32 picture(w, h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) picture.ScanLine(y)[x] = colours[size_t(x * int32_t(colours.size()) / w)];
      TRun run;
      // Dithering is on, yet colours the mode can show exactly should still come out without
      // noise.
      ASSERT_NO_THROW(run = RunWriter(*engine, picture, Setting(RGB333, TCvPaletteMode::pmColor, true)));
      EXPECT_EQ(run.Options->GetPalette()->Count(), int32_t(colours.size()));
      for (int32_t x = 0; x < w; x += 7) {
        // The sample row is h / 2, and each seventh column is read back from the preview.
        const TColor32 c = colours[size_t(x * int32_t(colours.size()) / w)];
        EXPECT_EQ(run.Result->GetStdRGB(x, h / 2),
                  (TCvStdRGBColor{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}))
            << x;
      }
    }
  }
}

TEST(ZXNextWriter, RefusedPaletteModes) {
  struct TCase {
    TCvDestEngine* Engine;
    TCvPaletteType Type;
    TCvPaletteMode Mode;
    bool InvalidParameter;  // else an internal error
  };
  TCvZxSpectrumNext256x192x8Engine nxi;
  TCvZxSpectrumNext640x256x4Engine wide4;
  TCvZxSpectumNextLoRes8Engine loRes8;
  TCvZxSpectumNextLoRes4Engine loRes4;
  TCvElementZXRadastanEngine radastan;
  // Refused Layer 2 and LoRes8 settings report a message other than "Internal error"; the two
  // 4-colour Radastan engines give "Internal error".
  const TCase cases[] = {
      {&nxi, RGB332, TCvPaletteMode::pmColor17, true},
      {&nxi, RGB333, TCvPaletteMode::pmColor64, true},
      {&wide4, RGB333, TCvPaletteMode::pmColor17, true},
      {&loRes8, RGB332, TCvPaletteMode::pmCustom, true},
      {&loRes4, RGB333, TCvPaletteMode::pmColor17, false},
      {&radastan, RGB333, TCvPaletteMode::pmColor64, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Engine->GetModeName() + " mode " + std::to_string(int(c.Mode)));
    auto options = c.Engine->CreateOptions();
    const TBitmap32 picture = Solid(options->GetWidth(), options->GetHeight(), White);
    try {
      RunWriter(*c.Engine, picture, Setting(c.Type, c.Mode));
      // Reaching here means the writer accepted a mode it should refuse.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      if (c.InvalidParameter)
        EXPECT_NE(e.Message(), "Internal error");
      else
        EXPECT_EQ(e.Message(), "Internal error");
    }
  }
  // A fixed colour off the nine-bit levels cannot be written as a palette word.
  auto setUp = [](TCvDestEngineOptions& o) {
    o.SetPaletteMode(TCvPaletteMode::pmBlackWhite);
    // (10, 20, 30) lies on none of the eight levels, so the fixed colour has no palette word even
    // in black and white mode.
    o.GetFixedPalette()->AddStdRGB({10, 20, 30});
  };
  try {
    RunWriter(nxi, Solid(256, 192, White), setUp);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // 0A141E is 10, 20 and 30 in hexadecimal, the colour added above.
    EXPECT_EQ(e.Message(), "The fixed palette has the color 0A141E, which this mode cannot show.");
  }
}

TEST(ZXNextWriter, SameFilesWithOneProcessorAndWithAll) {
  TCvZxSpectrumNext256x192x8Engine nxi;
  TCvZxSpectrumNext320x256x8Engine wide;
  struct TCase {
    TCvDestEngine* Engine;
    TCvPaletteType Type;
    const char* Extension;
  };
  const TCase cases[] = {{&nxi, RGB333, "nxi"}, {&nxi, RGB332, "sl2"}, {&wide, RGB333, "sl2"}};
  // Saved so the real count can be restored after each case.
  const int32_t processors = ProcessorCount();
  for (const TCase& c : cases) {
    // Under the sanitizers the last two: both images, both palette types.
    if (!FullSweep() && &c == &cases[0]) continue;
    auto options = c.Engine->CreateOptions();
    const TBitmap32 picture = Photo(options->GetWidth(), options->GetHeight());
    // The same picture and settings are run with 8 processors and then with 1; only the processor
    // count changes between the runs.
    SetProcessorCountForTesting(8);
    const TRun parallel = RunWriter(*c.Engine, picture, Setting(c.Type, TCvPaletteMode::pmColor, true));
    SetProcessorCountForTesting(1);
    const TRun serial = RunWriter(*c.Engine, picture, Setting(c.Type, TCvPaletteMode::pmColor, true));
    // Restored before the comparison, so later tests run with the real count even if this
    // expectation fails.
    SetProcessorCountForTesting(processors);
    EXPECT_EQ(serial.File(c.Extension), parallel.File(c.Extension)) << c.Engine->GetModeName();
  }
}

}  // namespace zx_next_writer_test
