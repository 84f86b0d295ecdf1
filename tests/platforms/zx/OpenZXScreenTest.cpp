// Readers of ZX Spectrum screen files: what they say of the files of
// tests/data/zx (whose pixels the walk over tests/data checks), byte-level
// cases of single rules, detection and ranking between readers of one
// size, the two-frame palettes, files behind +3DOS and Hobeta headers, and
// damaged files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "OpenTestSupport.h"
#include "ScreenFixtureSupport.h"
#include "platforms/zx/CvOpenPlatformElementZX.h"
#include "platforms/zx/CvOpenPlatformElementZXHAM.h"
#include "platforms/zx/CvOpenPlatformTimex.h"
#include "platforms/zx/CvOpenPlatformZXEvolution.h"
#include "platforms/zx/CvOpenPlatformZXNext.h"
#include "platforms/zx/CvOpenPlatformZXScreens.h"
#include "platforms/zx/CvOpenPlatformZXSpectra.h"
#include "platforms/zx/CvPlatformZX.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace open_zx_screen_test {

using namespace open_test;
using namespace screen_fixture;
using namespace CvOpenPlatformZxSpectrumScreens;
using CvPlatformZxSpectrum::WriteMultiArtistHeader;
using ::testing::ElementsAre;

namespace {

// A .hlr file: the viewer code every such file starts with, zeros after it.
TBytes HlrFile(std::initializer_list<TPoke> APokes) {
  // These 84 code bytes are fixed; the viewer-code test flips offsets 0, 40 and 83, which are the
  // first, a middle and the last of them.
  TBytes file{0x76, 0xAF, 0xD3, 0xFE, 0x21, 0x00, 0x58, 0x11, 0x01, 0x58, 0x01, 0xFF, 0x02, 0x75, 0xED, 0xB0, 0x21,
              0x00, 0x40, 0xCD, 0x43, 0x80, 0x21, 0x00, 0x48, 0xCD, 0x43, 0x80, 0x21, 0x00, 0x50, 0xCD, 0x43, 0x80,
              0x76, 0x21, 0x5C, 0x80, 0x11, 0x00, 0x58, 0x01, 0x00, 0x03, 0xED, 0xB0, 0x76, 0x21, 0x5C, 0x83, 0x11,
              0x00, 0x58, 0x01, 0x00, 0x03, 0xED, 0xB0, 0xAF, 0xDB, 0xFE, 0xF6, 0xE0, 0x3C, 0x28, 0xE0, 0xC9, 0x11,
              0x54, 0x80, 0x06, 0x08, 0x4C, 0x1A, 0x77, 0x13, 0x24, 0x10, 0xFA, 0x61, 0x2C, 0x20, 0xF0, 0xC9};
  // Zeros pad the file to 1628 bytes, the size at which its reader reports ExactSize. The pokes
  // are applied after the resize, so they can reach any offset.
  file.resize(1628, 0);
  return Poked(file, APokes);
}

// A character set: "chr$", width, height and kind, then ASize bytes in all.
TBytes ChrFile(uint8_t AWidth, uint8_t AHeight, uint8_t AKind, size_t ASize, std::initializer_list<TPoke> APokes) {
  // The seven header bytes come first. A kind-9 set of 4 x 3 characters needs 7 + 12 * 9 = 115
  // bytes, and the ranking test accepts 115 bytes and refuses 114.
  TBytes file{'c', 'h', 'r', '$', AWidth, AHeight, AKind};
  file.resize(ASize, 0);
  return Poked(file, APokes);
}

// A .bsp file of ASize bytes: signature, no texts, two empty screens.
TBytes BspFile(size_t ASize, std::initializer_list<TPoke> APokes) {
  // The screens start at 72 and 6984 and take 6912 bytes each, so the reader needs 13896 bytes;
  // the ranking test refuses 13895.
  TBytes file{'b', 's', 'p', 0xC0, 0};
  file.resize(ASize, 0);
  return Poked(file, APokes);
}

TBytes MultiArtistFile(size_t ASize, uint8_t ACellHeight) {
  TBytes file(ASize, 0);
  // Only the first 256 bytes receive the header, written with the given cell height; the rest
  // stays zero. At 19456 bytes the ranking test takes cell height 1 as MG1 and refuses cell height
  // 2.
  WriteMultiArtistHeader(std::span<uint8_t>(file.data(), 256), ACellHeight, 0);
  return file;
}

// The reader, description, default extension and pixel aspect of each
// screen file of tests/data/zx (the walk over tests/data checks its pixels).
std::vector<TDescribed> Described() {
  using PA = TCvPixelAspect;
  // Each entry names a data file, the factory of its reader and what that reader must report:
  // description, default extension and pixel aspect.
  return {
      {"zx/screen_bw.scr", MakeReader<TCvZxSpectrumBWEngine>, "ZX Spectrum 256x192x1 image", ".scr", PA::pa1x1},
      {"zx/screen.scr", MakeReader<TCvZxSpectrumColorEngine>, "ZX Spectrum 256x192x4 image", ".scr", PA::pa1x1},
      {"zx/screen.mlt", MakeReader<TCvZxSpectrumMulticolorMLTEngine>, "ZX Spectrum 256x192x4 multicolor image",
       ".mlt", PA::pa1x1},
      {"zx/screen.mc", MakeReader<TCvZxSpectrumMulticolorMCEngine>, "ZX Spectrum 256x192x4 multicolor image", ".mc",
       PA::pa1x1},
      {"zx/screen.ifl", MakeReader<TCvZxSpectrumMulticolor2Engine>, "ZX Spectrum 256x192x4 multicolor image", ".ifl",
       PA::pa1x1},
      {"zx/screen.lce", MakeReader<TCvZxSpectrumColorInterlacedEngine>, "ZX Spectrum 256x384x4 interlaced image",
       ".lce", PA::pa2x1},
      {"zx/screen.lcm", MakeReader<TCvZxSpectrumBWGigaEngine>, "ZX Spectrum 256x192x1@2 image", ".lcm", PA::pa1x1},
      {"zx/screen.img", MakeReader<TCvZxSpectrumGigaEngine>, "ZX Spectrum 256x192x4@2 image", ".img", PA::pa1x1},
      {"zx/screen.mcx", MakeReader<TCvZxSpectrumMultiGigascreenMCEngine>,
       "ZX Spectrum 256x192x4@2 multicolor gigascreen image", ".mcx", PA::pa1x1},
      {"zx/screen.mg1", MakeReader<TCvZxSpectrumGigaMG1Engine>, "ZX Spectrum 256x192x4@2 MultiArtist MG1 image",
       ".mg1", PA::pa1x1},
      {"zx/screen.flash.scr", MakeReader<TCvZxSpectrumFlashColorEngine>, "ZX Spectrum 256x192x4 FlashColor image",
       ".flash.scr", PA::pa1x1},
      {"zx/screen.mtl", MakeReader<TCvZxSpectrumMulticolorMTLEngine>, "ZX Spectrum 64x192x4 multicolor image",
       ".mtl", PA::pa4x1},
      {"zx/screen.afl", MakeReader<TCvZxSpectrumMulticolor2AFLEngine>, "ZX Spectrum 64x96x4 multicolor image",
       ".afl", PA::pa2x1},
      {"zx/screen.atr", MakeReader<TCvZxSpectrumAtrEngine>, "ZX Spectrum 256x192x4 attr image", ".atr", PA::pa1x1},
      {"zx/screen.hlr", MakeReader<TCvZxSpectrumHlrEngine>, "ZX Spectrum 256x192x4@2 attr image", ".hlr",
       PA::pa1x1},
      {"zx/screen.stl", MakeReader<TCvZxSpectrumStlEngine>, "ZX Spectrum 64x48x4@2 image", ".stl", PA::pa1x1},
      {"zx/tricolor.rgb", MakeReader<TCvZxSpectrumTricolorEngine>, "ZX Spectrum 256x192x3@3 tricolor image", ".rgb",
       PA::pa1x1},
      {"zx/tricolor.3", MakeReader<TCvZxSpectrumTricolorEngine>, "ZX Spectrum 256x192x3@3 tricolor image", ".3",
       PA::pa1x1},
      {"zx/screen.bsc", MakeReader<TCvZxSpectrumBscEngine>, "ZX Spectrum 384x304x4 image", ".bsc", PA::pa1x1},
      {"zx/screen.bmc4", MakeReader<TCvZxSpectrumBmc4Engine>, "ZX Spectrum 384x304x4 image", ".bmc4", PA::pa1x1},
  };
}

TBytes Plus3Dos(const TBytes& AInner) {
  // Sized in one go: appending to a 128-byte vector draws a false
  // out-of-bounds warning from the optimiser.
  TBytes file(128 + AInner.size(), 0);
  // The 11 fixed bytes come first; bytes 11-14 then hold the size of the whole file, header
  // included, low byte first.
  std::memcpy(file.data(), "PLUS3DOS\x1A\x01\x00", 11);
  const uint32_t total = uint32_t(file.size());
  // For a 6912-byte screen the total is 7040, stored as $80 $1B $00 $00.
  for (int i = 0; i < 4; ++i) file[size_t(11 + i)] = uint8_t(total >> (8 * i));
  uint32_t sum = 0;
  // The byte at 127 is the low byte of the sum of bytes 0 to 126, taken once the size is in place
  // and before the data is copied in.
  for (int i = 0; i < 127; ++i) sum += file[size_t(i)];
  file[127] = uint8_t(sum);
  std::copy(AInner.begin(), AInner.end(), file.begin() + 128);
  return file;
}

TBytes Hobeta(const TBytes& AInner) {
  const uint32_t length = uint32_t(AInner.size());
  // The data length is rounded up to whole 256-byte blocks: 6912 stays 6912, and 6913 would become
  // 7168.
  const uint32_t occupied = (length + 255) / 256 * 256;
  TBytes file(17 + occupied, 0);
  // Bytes 0-10 are fixed; bytes 11-12 then hold the length and bytes 13-14 the rounded length, low
  // byte first.
  std::memcpy(file.data(), "screen  C\x00\x40", 11);
  file[11] = uint8_t(length);
  file[12] = uint8_t(length >> 8);
  file[13] = uint8_t(occupied);
  file[14] = uint8_t(occupied >> 8);
  uint32_t sum = 0;
  // Each of the first 15 bytes adds 257 times its value plus its offset to the sum; the low 16
  // bits go to bytes 15-16, low byte first.
  for (uint32_t i = 0; i < 15; ++i) sum += 257 * file[i] + i;
  file[15] = uint8_t(sum);
  file[16] = uint8_t(sum >> 8);
  // The data follows from byte 17; the rest of the rounded length stays zero.
  std::copy(AInner.begin(), AInner.end(), file.begin() + 17);
  return file;
}

}  // namespace

TEST(OpenZxSpectrum, ReadersDescribeTheirFiles) {
  // Every data file is checked against its Described entry.
  for (const TDescribed& f : Described()) ExpectDescribes(f);
}

TEST(OpenZxSpectrum, BlackAndWhiteShowsSetBitsBlack) {
  // Byte 0 is $80, so only pixel 0 of row 0 is set.
  TExactSource source(MakeFile(6144, {{0, 0x80}}), "pic.scr");
  auto reader = MakeReader<TCvZxSpectrumBWEngine>(*source);
  auto bitmap = reader->Load();
  EXPECT_EQ(bitmap->BitsPerPixel(), 1);
  // A set bit shows black and a clear one white; the reader has two palette columns and no palette
  // kinds.
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), StdRGBColor(0, 0, 0));
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), StdRGBColor(255, 255, 255));
  EXPECT_EQ(reader->PaletteColumns(), 2);
  EXPECT_EQ(reader->GetPaletteTypeCount(), 0);
}

TEST(OpenZxSpectrum, TricolorPlanesTakeTheirColoursFromTheExtension) {
  struct TCase {
    int32_t Plane;
    const char* Name;
    TCvStdRGBColor Colour;
  };
  // The extension sets the plane order: ".rgb" is red, green, blue; ".3" is blue, red, green;
  // "PIC.DAT" gives red for plane 0, as ".rgb" does.
  const TCase cases[] = {
      {0, "pic.rgb", {255, 0, 0}}, {1, "pic.rgb", {0, 255, 0}}, {2, "pic.rgb", {0, 0, 255}},
      {0, "pic.3", {0, 0, 255}},   {1, "pic.3", {255, 0, 0}},   {2, "pic.3", {0, 255, 0}},
      {0, "PIC.DAT", {255, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Name << ", plane " << c.Plane);
    TBytes file(18432, 0);
    // Only plane c is filled with $FF, so every pixel shows that plane's colour alone; (0, 0) and
    // (255, 191) check the first and the last pixel.
    std::fill(file.begin() + c.Plane * 6144, file.begin() + (c.Plane + 1) * 6144, uint8_t(0xFF));
    TExactSource source(file, c.Name);
    auto reader = MakeReader<TCvZxSpectrumTricolorEngine>(*source);
    EXPECT_EQ(reader->GetPaletteTypeCount(), 0);
    auto bitmap = reader->Load();
    // The palette is read after Load and holds eight colours.
    ASSERT_EQ(reader->Palette()->Count(), 8);
    EXPECT_EQ(bitmap->GetStdRGB(0, 0), c.Colour);
    EXPECT_EQ(bitmap->GetStdRGB(255, 191), c.Colour);
    // Three planes, no frames attached.
    EXPECT_EQ(bitmap->Frames(), nullptr);
  }
}

TEST(OpenZxSpectrum, ColoursFollowThePaletteTypeOfEachLoad) {
  // The last cell: FLASH, paper 7 (white), ink 1 (blue); its last pixel is ink.
  TExactSource source(MakeFile(6912, {{6143, 0x01}, {6911, 0xB9}}), "pic.scr");
  auto reader = MakeReader<TCvZxSpectrumColorEngine>(*source);
  // The reader offers three kinds, starts on ptColoredLinear and reports no calculations.
  EXPECT_THAT(reader->PaletteTypes(),
              ElementsAre(TCvPaletteType::ptPulsar, TCvPaletteType::ptColoredLinear, TCvPaletteType::ptAlone));
  EXPECT_EQ(reader->PaletteType(), TCvPaletteType::ptColoredLinear);
  EXPECT_EQ(reader->Calculations(), 0);
  struct TCase {
    TCvPaletteType Type;
    TCvStdRGBColor White, Blue;
  };
  const TCase cases[] = {{TCvPaletteType::ptColoredLinear, {0xBC, 0xBC, 0xBC}, {0, 0, 0xBC}},
                         {TCvPaletteType::ptPulsar, {0xCD, 0xCD, 0xCD}, {0, 0, 0xCD}},
                         {TCvPaletteType::ptAlone, {0xA0, 0xA0, 0xA0}, {0, 0, 0xA0}}};
  // Each Load uses the kind set just before it. The level for colours that are not bright is $BC,
  // $CD or $A0, and white and blue both use it.
  for (const TCase& c : cases) {
    reader->SetPaletteType(c.Type);
    auto bitmap = reader->Load();
    EXPECT_EQ(reader->Palette()->Count(), 16);
    EXPECT_EQ(bitmap->GetStdRGB(254, 191), c.White);
    EXPECT_EQ(bitmap->GetStdRGB(255, 191), c.Blue);
  }
}

TEST(OpenZxSpectrum, TwoFrameFilesCarryBothFramesAndMixTheirColours) {
  {
    SCOPED_TRACE("gigascreen");
    // In frame 1, byte 0 is $80 (pixel 0 ink) and attribute $47 at 6144 is bright, paper 0, ink 7,
    // so pixel 0 is colour 15 and pixel 1 colour 8. In frame 2, from 6912, byte $40 sets pixel 1
    // and $0A at 13056 gives paper 1 and ink 2, so pixel 0 is 1 and pixel 1 is 2.
    TExactSource source(MakeFile(13824, {{0, 0x80}, {6144, 0x47}, {6912, 0x40}, {13056, 0x0A}}), "pic.img");
    auto reader = MakeReader<TCvZxSpectrumGigaEngine>(*source);
    // Three calculations, starting at 0, three palette kinds and two frames.
    EXPECT_EQ(reader->Calculations(), 3);
    EXPECT_EQ(reader->Calculation(), 0);
    EXPECT_EQ(reader->GetPaletteTypeCount(), 3);
    EXPECT_EQ(reader->FrameCount(), 2);
    auto standard = reader->Load();
    ASSERT_NE(standard->Frames(), nullptr);
    ASSERT_EQ(standard->Frames()->Count(), 2);
    // The mixed palette has 256 entries and the per-frame palette 16.
    EXPECT_EQ(reader->Palette()->Count(), 256);
    EXPECT_EQ(reader->Palette2()->Count(), 16);
    const TCvBitmap* frame1 = standard->Frames()->GetBitmap(0);
    const TCvBitmap* frame2 = standard->Frames()->GetBitmap(1);
    EXPECT_EQ(frame1->GetPixel(0, 0), 15);
    EXPECT_EQ(frame1->GetPixel(1, 0), 8);
    EXPECT_EQ(frame2->GetPixel(0, 0), 1);
    EXPECT_EQ(frame2->GetPixel(1, 0), 2);
    EXPECT_EQ(frame1->GetStdRGB(0, 0), StdRGBColor(255, 255, 255));
    EXPECT_EQ(frame2->GetStdRGB(0, 0), StdRGBColor(0, 0, 0xBC));
    // Bright white with blue on "Linear" levels: red and green are on in the
    // bright colour only (bright/off 188), blue in both, one bright
    // (normal/bright 232).
    EXPECT_EQ(standard->GetStdRGB(0, 0), StdRGBColor(188, 188, 232));

    // Calculation 1 mixes the frames in linear light. Only the colours change: the indices of the
    // picture and of both frames stay as under calculation 0, which the loop below checks.
    reader->SetCalculation(1);
    auto linear = reader->Load();
    // The mean of the linear values: red and green 0.5 (sRGB 188), blue the
    // mean of 1 and the linear value of 188, about 0.751 (sRGB 225).
    const TCvStdRGBColor mixed = linear->GetStdRGB(0, 0);
    EXPECT_EQ(mixed.R, 188);
    EXPECT_EQ(mixed.G, 188);
    EXPECT_NEAR(mixed.B, 225, 1);
    for (int32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(linear->GetPixel(x, 0), standard->GetPixel(x, 0));
      EXPECT_EQ(linear->Frames()->GetBitmap(0)->GetPixel(x, 0), frame1->GetPixel(x, 0));
      EXPECT_EQ(linear->Frames()->GetBitmap(1)->GetPixel(x, 0), frame2->GetPixel(x, 0));
    }
  }
  {
    SCOPED_TRACE("black-and-white gigascreen");
    // 12288 bytes are two 6144-byte frames. Frame 1's byte $C0 sets pixels 0 and 1, and frame 2's
    // byte $A0 sets pixels 0 and 2.
    TExactSource source(MakeFile(12288, {{0, 0xC0}, {6144, 0xA0}}), "pic.lcm");
    auto reader = MakeReader<TCvZxSpectrumBWGigaEngine>(*source);
    EXPECT_EQ(reader->GetPaletteTypeCount(), 0);
    EXPECT_EQ(reader->Calculations(), 0);
    auto bitmap = reader->Load();
    EXPECT_EQ(reader->PaletteColumns(), 2);
    ASSERT_EQ(reader->Palette()->Count(), 4);
    // Entries 0 and 3 are white and black; entries 1 and 2 are both the same mid grey.
    EXPECT_EQ(reader->Palette()->GetStdRGB(0), StdRGBColor(255, 255, 255));
    EXPECT_EQ(reader->Palette()->GetStdRGB(3), StdRGBColor(0, 0, 0));
    // Half white in linear light.
    EXPECT_EQ(reader->Palette()->GetStdRGB(1), StdRGBColor(188, 188, 188));
    EXPECT_EQ(reader->Palette()->GetStdRGB(2), StdRGBColor(188, 188, 188));
    ASSERT_EQ(bitmap->Frames()->Count(), 2);
    const TCvBitmap* frame1 = bitmap->Frames()->GetBitmap(0);
    const TCvBitmap* frame2 = bitmap->Frames()->GetBitmap(1);
    EXPECT_EQ(frame1->BitsPerPixel(), 1);
    const int32_t bits1[] = {1, 1, 0, 0};
    const int32_t bits2[] = {1, 0, 1, 0};
    for (int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(frame1->GetPixel(x, 0), bits1[x]);
      EXPECT_EQ(frame2->GetPixel(x, 0), bits2[x]);
    }
    // Inside a frame a set bit is black, as on the single-frame black-and-white screen.
    EXPECT_EQ(frame1->GetStdRGB(0, 0), StdRGBColor(0, 0, 0));
    EXPECT_EQ(frame1->GetStdRGB(3, 0), StdRGBColor(255, 255, 255));
  }
}

TEST(OpenZxSpectrum, FlashCellsShowTheMixtureOnInkAndBlackOnPaper) {
  // Cell (0, 0): FLASH, bright, paper 0, ink 1; cell (1, 0) the same without
  // FLASH. Pixels 0-3 of each cell are ink.
  TExactSource source(MakeFile(6912, {{0, 0xF0}, {6144, 0xC1}, {1, 0xF0}, {6145, 0x41}}), "pic.flash.scr");
  auto reader = MakeReader<TCvZxSpectrumFlashColorEngine>(*source);
  EXPECT_EQ(reader->GetPaletteTypeCount(), 3);
  EXPECT_EQ(reader->Calculations(), 0);
  // Only two kinds are tried, and the same bright colours are expected under both.
  for (TCvPaletteType type : {TCvPaletteType::ptColoredLinear, TCvPaletteType::ptPulsar}) {
    reader->SetPaletteType(type);
    auto bitmap = reader->Load();
    EXPECT_EQ(bitmap->BitsPerPixel(), 8);
    EXPECT_EQ(reader->Palette()->Count(), 256);
    // Bright black with bright blue, half and half in linear light; bright
    // colours are the same on every palette type.
    EXPECT_EQ(bitmap->GetStdRGB(0, 0), StdRGBColor(0, 0, 188));
    // Paper 0 of the FLASH cell shows plain black, with no mixture.
    EXPECT_EQ(bitmap->GetStdRGB(4, 0), StdRGBColor(0, 0, 0));
    // Cell 1, without FLASH, shows plain bright blue on ink and black on paper.
    EXPECT_EQ(bitmap->GetStdRGB(8, 0), StdRGBColor(0, 0, 255));
    EXPECT_EQ(bitmap->GetStdRGB(12, 0), StdRGBColor(0, 0, 0));
  }
}

TEST(OpenZxSpectrum, TwoFrameAttributePixelsGiveEachFrameItsColour) {
  // Group 1 of line 2 (offset 2 * 64 + 4): frame 1 (paper 2, ink 4) and
  // (bright paper 6, ink 5); frame 2 (paper 3, ink 1) and (paper 0, ink 7).
  TExactSource source(MakeFile(3072, {{132, 0x14}, {133, 0x75}, {134, 0x19}, {135, 0x07}}), "pic.stl");
  auto reader = MakeReader<TCvZxSpectrumStlEngine>(*source);
  EXPECT_EQ(reader->Calculations(), 3);
  auto bitmap = reader->Load();
  ASSERT_EQ(bitmap->Frames()->Count(), 2);
  const TCvBitmap* frame1 = bitmap->Frames()->GetBitmap(0);
  const TCvBitmap* frame2 = bitmap->Frames()->GetBitmap(1);
  // Each attribute gives two pixels, paper then ink, so $75 (bright, paper 6, ink 5) gives colours
  // 14 and 13.
  const int32_t colours1[] = {2, 4, 14, 13};
  const int32_t colours2[] = {3, 1, 0, 7};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("pixel " + std::to_string(4 + i));
    EXPECT_EQ(frame1->GetPixel(4 + i, 2), colours1[i]);
    EXPECT_EQ(frame2->GetPixel(4 + i, 2), colours2[i]);
    // The picture's index is frame 1's colour times 16 plus frame 2's: pixel 6 is 14 * 16 + 0 =
    // 224.
    EXPECT_EQ(bitmap->GetPixel(4 + i, 2), colours1[i] * 16 + colours2[i]);
  }
  EXPECT_EQ(bitmap->GetPixel(8, 2), 0);
  EXPECT_EQ(bitmap->GetPixel(4, 1), 0);
  // Colour 14 of frame 1 is bright yellow at full level; colour 7 of frame 2 is white that is not
  // bright, at $BC.
  EXPECT_EQ(frame1->GetStdRGB(6, 2), StdRGBColor(255, 255, 0));
  EXPECT_EQ(frame2->GetStdRGB(7, 2), StdRGBColor(0xBC, 0xBC, 0xBC));
}

TEST(OpenZxSpectrum, TwoFrameAttributesNeedTheViewerCode) {
  RegisterReaders();
  const TBytes intact = HlrFile({});
  // The intact file is taken on content, size and extension together.
  TExactSource good(intact, "pic.hlr");
  EXPECT_EQ(TCvZxSpectrumHlrEngine::Detect(*good),
            TCvDetectFlag::Content | TCvDetectFlag::ExactSize | TCvDetectFlag::Extension);
  for (size_t offset : {size_t(0), size_t(40), size_t(83)}) {
    SCOPED_TRACE("code byte " + std::to_string(offset));
    TBytes changed = intact;
    // Flipping one bit of one code byte must turn away this reader and every other registered
    // reader.
    changed[offset] ^= 0x01;
    TExactSource source(changed, "pic.hlr");
    EXPECT_TRUE(TCvZxSpectrumHlrEngine::Detect(*source).Empty());
    EXPECT_EQ(source->MatchEngines(SourceEngineRegistry())->GetCount(), 0);
  }
}

TEST(OpenZxSpectrum, CharacterSetsOfEveryKind) {
  struct TCase {
    const char* Name;
    TBytes File;
    int32_t Width, Height, Bits, BitmapBits, Frames, PaletteTypes;
    uint8_t Calculations;
    std::vector<TPixel> Pixels;
  };
  const TCase cases[] = {
      // 2 x 1 characters of 8 pixel bytes: character 1 starts at 15.
      {"kind 8", ChrFile(2, 1, 8, 23, {{7, 0x80}, {22, 0x01}}), 16, 8, 1, 1, 1, 0, 0,
       {{0, 0, 1}, {1, 0, 0}, {15, 7, 1}, {14, 7, 0}, {8, 0, 0}}},
      // 2 x 2 characters of 8 pixel bytes and an attribute: character (1, 0)
      // at 16 (attribute at 24), character (0, 1) at 25 (attribute at 33).
      {"kind 9", ChrFile(2, 2, 9, 43, {{16, 0xF0}, {24, 0x4A}, {27, 0xFF}, {33, 0x06}}), 16, 16, 4, 4, 1, 3, 0,
       {{8, 0, 10}, {11, 0, 10}, {12, 0, 9}, {8, 1, 9}, {0, 10, 6}, {0, 9, 0}, {0, 0, 0}}},
      // 1 x 2 characters of two frames: pixels, attribute, pixels, attribute.
      // Character 0 at 7: frame 1 bright paper 0, ink 7; frame 2 paper 1,
      // ink 2. Character 1 at 25: frame 2 line 7 at 41, attribute at 42.
      {"kind 18", ChrFile(1, 2, 18, 43, {{7, 0x80}, {15, 0x47}, {16, 0xC0}, {24, 0x0A}, {41, 0x01}, {42, 0x20}}), 8,
       16, 4, 8, 2, 3, 3,
       {{0, 0, 15 * 16 + 2}, {1, 0, 8 * 16 + 2}, {2, 0, 8 * 16 + 1}, {7, 15, 0}, {6, 15, 4}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExactSource source(c.File, "font.ch$");
    auto reader = MakeReader<TCvZxSpectrumChrEngine>(*source);
    EXPECT_EQ(reader->Width(), c.Width);
    EXPECT_EQ(reader->Height(), c.Height);
    EXPECT_EQ(reader->Bits(), c.Bits);
    EXPECT_EQ(reader->FrameCount(), c.Frames);
    EXPECT_EQ(reader->GetPaletteTypeCount(), c.PaletteTypes);
    EXPECT_EQ(reader->Calculations(), c.Calculations);
    EXPECT_EQ(reader->Calculation(), 0);
    auto bitmap = reader->Load();
    ASSERT_EQ(bitmap->Width(), c.Width);
    ASSERT_EQ(bitmap->Height(), c.Height);
    EXPECT_EQ(bitmap->BitsPerPixel(), c.BitmapBits);
    EXPECT_EQ(bitmap->Frames() ? bitmap->Frames()->Count() : 0, c.Frames == 2 ? 2 : 0);
    // In kind 18 the value is frame 1's colour times 16 plus frame 2's. Byte 7 ($80) with
    // attribute $47 and byte 16 ($C0) with $0A give 15 * 16 + 2, 8 * 16 + 2 and 8 * 16 + 1 for
    // pixels 0-2.
    for (const TPixel& p : c.Pixels)
      EXPECT_EQ(bitmap->GetPixel(p.X, p.Y), p.Value) << "pixel (" << p.X << ", " << p.Y << ")";
    if (c.BitmapBits == 1) {
      // A one-bit character set shows a set bit white and a clear one black, the reverse of the
      // black-and-white screen.
      EXPECT_EQ(bitmap->GetStdRGB(0, 0), StdRGBColor(255, 255, 255));
      EXPECT_EQ(bitmap->GetStdRGB(1, 0), StdRGBColor(0, 0, 0));
    }
  }
  // The header's kind is checked by Detect; made directly, the reader
  // refuses a kind or a size the format does not have.
  for (const TBytes& file : {ChrFile(2, 2, 10, 80, {}), ChrFile(0, 2, 9, 80, {})}) {
    TExactSource source(file, "font.ch$");
    EXPECT_TRUE(TCvZxSpectrumChrEngine::Detect(*source).Empty());
    try {
      // Made directly, the reader must throw EOSError with ERROR_INVALID_PARAMETER_CODE; if the
      // constructor returns normally, the test fails.
      MakeReader<TCvZxSpectrumChrEngine>(*source);
      ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
      EXPECT_EQ(e.ErrorCode(), ERROR_INVALID_PARAMETER_CODE);
    }
  }
}

TEST(OpenZxSpectrum, BorderBlocksLandWhereTheirLineSays) {
  // Border data: lines 0-63 and 256-303 hold 24 bytes, lines 64-255 hold 4
  // bytes for the left border and 4 for the right. Each byte: bits 0-2 the
  // left block of 8 pixels, bits 3-5 the right block; bits 6-7 unused.
  struct TBlock {
    int32_t Line;
    size_t Offset;  // into the border data
    uint8_t Value;
    int32_t X;  // of the left block
    int32_t Left, Right;
  };
  const TBlock blocks[] = {
      {0, 5, 0xCB, 80, 3, 1},                      // byte 5 of line 0
      {0, 23, 0x3E, 368, 6, 7},                    // the last byte of line 0
      {64, 1536 + 3, 0x0A, 48, 2, 1},              // the last left byte of line 64
      {64, 1536 + 4, 0x21, 320, 1, 4},             // the first right byte of line 64
      {255, 1536 + 191 * 8 + 7, 0x2C, 368, 4, 5},  // the last byte of line 255
      {303, 3072 + 47 * 24, 0x13, 0, 3, 2},        // the first byte of line 303
  };
  struct TReader {
    const char* Name;
    std::function<std::unique_ptr<TCvSourceEngine>(TCvLoadSource&)> Make;
    size_t Size, Border;
  };
  // The border data follows the screen data: at 6912 in an 11136-byte .bsc and at 7680 in an
  // 11904-byte .bmc4, 4224 bytes in both (3072 + 48 * 24).
  const TReader readers[] = {{"pic.bsc", MakeReader<TCvZxSpectrumBscEngine>, 11136, 6912},
                             {"pic.bmc4", MakeReader<TCvZxSpectrumBmc4Engine>, 11904, 7680}};
  for (const TReader& r : readers) {
    SCOPED_TRACE(r.Name);
    TBytes file(r.Size, 0);
    for (const TBlock& b : blocks) file[r.Border + b.Offset] = b.Value;
    TExactSource source(file, r.Name);
    auto bitmap = r.Make(*source)->Load();
    ASSERT_EQ(bitmap->Width(), 384);
    ASSERT_EQ(bitmap->Height(), 304);
    for (const TBlock& b : blocks) {
      SCOPED_TRACE("line " + std::to_string(b.Line) + ", x " + std::to_string(b.X));
      // The pixels just left and just right of each pair of blocks stay 0, so no block spills into
      // its neighbour.
      if (b.X > 0) {
        EXPECT_EQ(bitmap->GetPixel(b.X - 1, b.Line), 0);
      }
      for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(bitmap->GetPixel(b.X + i, b.Line), b.Left);
        EXPECT_EQ(bitmap->GetPixel(b.X + 8 + i, b.Line), b.Right);
      }
      if (b.X + 16 < 384) {
        EXPECT_EQ(bitmap->GetPixel(b.X + 16, b.Line), 0);
      }
    }
    // Border colours are never bright: colour 1 is the dark blue.
    EXPECT_EQ(bitmap->GetStdRGB(56, 64), StdRGBColor(0, 0, 0xBC));
  }
}

TEST(OpenZxSpectrum, FourLineCellsTakeTheirAttributesFromTwoTables) {
  // Character row 0, column 0: pixel lines 0, 3, 4 and 7 all ink. The first
  // table (6144) gives ink 2, the second (6912) ink 5.
  TExactSource source(MakeFile(11904, {{0, 0xFF}, {768, 0xFF}, {1024, 0xFF}, {1792, 0xFF}, {6144, 0x02},
                                       {6912, 0x05}}),
                      "pic.bmc4");
  auto bitmap = MakeReader<TCvZxSpectrumBmc4Engine>(*source)->Load();
  // The screen sits at (64, 64) in the 384 x 304 picture, so cell (0, 0) covers x 64-71 and y
  // 64-71.
  EXPECT_EQ(bitmap->GetPixel(64, 64 + 0), 2);
  EXPECT_EQ(bitmap->GetPixel(64, 64 + 3), 2);
  EXPECT_EQ(bitmap->GetPixel(64, 64 + 4), 5);
  EXPECT_EQ(bitmap->GetPixel(71, 64 + 7), 5);
  // Pixel 72 lies in cell column 1, whose bitmap and attribute bytes are all zero.
  EXPECT_EQ(bitmap->GetPixel(72, 64 + 4), 0);
}

TEST(OpenZxSpectrum, TwoFrameScreenWithTextsReadsItsFirst13896Bytes) {
  // Comment at 6 and author at 38, 32 bytes each of Windows-1252 text;
  // screens at 72 and 6984; the bytes after 13895 are noise.
  TBytes file = BspFile(20000, {{72, 0x80}, {72 + 6144, 0x47}, {6984, 0xC0}, {6984 + 6144, 0x0A}});
  // The two leading spaces and the byte $E9 test trimming and conversion; the comment fills 15 of
  // its 32 bytes, and the rest stays zero.
  const char comment[] = "  Caf\xE9 at night";
  const char author[] = "Someone                         ";
  std::memcpy(file.data() + 6, comment, sizeof(comment) - 1);
  std::memcpy(file.data() + 38, author, 32);
  // 72 + 6912 = 6984 and 6984 + 6912 = 13896, so everything from 13896 on lies past the second
  // screen.
  for (size_t i = 13896; i < file.size(); ++i) file[i] = uint8_t(i * 7);
  RegisterReaders();
  TExactSource source(file, "pic.bsp");
  auto list = source->MatchEngines(SourceEngineRegistry());
  // The 20000-byte file is the only candidate, at 13, the same evidence that the 13896-byte file
  // gets in the ranking test.
  ASSERT_EQ(Candidates(*list), std::vector<TCandidate>{Candidate<TCvZxSpectrumBspEngine>(13)});
  TCvSourceEngine& reader = *list->GetEngine(0);
  // The leading spaces are dropped and $E9 comes through as U+00E9; the author loses its trailing
  // spaces.
  EXPECT_EQ(reader.Comment(), "Caf\u00E9 at night");
  EXPECT_EQ(reader.Author(), "Someone");
  EXPECT_EQ(reader.GetDescription(), "ZX Spectrum 384x304x4@2 image");
  EXPECT_EQ(reader.Calculations(), 3);
  auto bitmap = reader.Load();
  ASSERT_EQ(bitmap->Width(), 384);
  ASSERT_EQ(bitmap->Height(), 304);
  ASSERT_EQ(bitmap->Frames()->Count(), 2);
  const TCvBitmap* frame1 = bitmap->Frames()->GetBitmap(0);
  const TCvBitmap* frame2 = bitmap->Frames()->GetBitmap(1);
  // Frame 1 bright white ink on black, frame 2 ink 2 on paper 1.
  const int32_t colours1[] = {15, 8, 8};
  const int32_t colours2[] = {2, 2, 1};
  // Pixel 64 is ink in both frames ($80, $C0), pixel 65 ink in frame 2 only, and pixel 66 paper in
  // both.
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(frame1->GetPixel(64 + i, 64), colours1[i]);
    EXPECT_EQ(frame2->GetPixel(64 + i, 64), colours2[i]);
    EXPECT_EQ(bitmap->GetPixel(64 + i, 64), colours1[i] * 16 + colours2[i]);
  }
  // Around the screen the picture keeps index 0 (black in both frames).
  for (const TPixel& p : std::vector<TPixel>{{63, 64, 0}, {64, 63, 0}, {0, 0, 0}, {383, 303, 0}, {320, 255, 0}}) {
    EXPECT_EQ(bitmap->GetPixel(p.X, p.Y), 0);
    EXPECT_EQ(frame1->GetPixel(p.X, p.Y), 0);
  }
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), StdRGBColor(0, 0, 0));
}

// Every file that several screen readers take, with the order in which they
// are offered. Equal evidence falls to the registration order. Readers still
// to come add their candidates to these rows and their own collisions below.
TEST(OpenZxSpectrum, ReadersOfOneFileRankByEvidenceThenRegistration) {
  RegisterReaders();
  struct TCase {
    TBytes File;
    const char* Name;
    std::vector<TCandidate> Expected;
  };
  // Most rows use a file of one repeated byte, so size and extension supply the evidence.
  auto filled = [](size_t ASize) { return TBytes(ASize, 0x55); };
  using Bsc = TCvZxSpectrumBscEngine;
  using Bmc4 = TCvZxSpectrumBmc4Engine;
  using BW = TCvZxSpectrumBWEngine;
  using Color = TCvZxSpectrumColorEngine;
  using Flash = TCvZxSpectrumFlashColorEngine;
  using MLT = TCvZxSpectrumMulticolorMLTEngine;
  using MTL = TCvZxSpectrumMulticolorMTLEngine;
  using MC = TCvZxSpectrumMulticolorMCEngine;
  using Tri = TCvZxSpectrumTricolorEngine;
  using HiColor = CvOpenPlatformTimex::TCvTimexEngine;
  using HiColorLce = CvOpenPlatformTimex::TCvTimexInterlacedEngine;
  using HiRes = CvOpenPlatformTimex::TCvTimexBWEngine;
  using HiRes2 = CvOpenPlatformTimex::TCvTimexBWGigaEngine;
  using IFL = TCvZxSpectrumMulticolor2Engine;
  using AFL = TCvZxSpectrumMulticolor2AFLEngine;
  using LCM = TCvZxSpectrumBWGigaEngine;
  using IMG = TCvZxSpectrumGigaEngine;
  using LCE = TCvZxSpectrumColorInterlacedEngine;
  using Atr = TCvZxSpectrumAtrEngine;
  using Hlr = TCvZxSpectrumHlrEngine;
  using Stl = TCvZxSpectrumStlEngine;
  using Chr = TCvZxSpectrumChrEngine;
  using Bsp = TCvZxSpectrumBspEngine;
  using MCX = TCvZxSpectrumMultiGigascreenMCEngine;
  using MG1 = TCvZxSpectrumGigaMG1Engine;
  using Gsc = CvOpenPlatformElementZX::TCvElementZXSCRGigaEngine;
  using Skl = CvOpenPlatformElementZX::TCvElementZXSCRLayerEngine;
  using Thc = CvOpenPlatformElementZX::TCvElementZXTimexHiColorEngine;
  using Hrc = CvOpenPlatformElementZX::TCvElementZXHRCEngine;
  using Hgs = CvOpenPlatformElementZX::TCvElementZXHRCGigaEngine;
  using Hkl = CvOpenPlatformElementZX::TCvElementZXHRCLayerEngine;
  using Ham256 = CvOpenPlatformElementZX::TCvElementZXHGFXHAM256x192Engine;
  using Ham512 = CvOpenPlatformElementZX::TCvElementZXHGFXHAM512x192Engine;
  using Sxg = CvOpenPlatformZxEvolution::TCvZxSpectrumSxgEngine;
  // A 4 x 2 SXG picture of one palette entry, padded to a ZX screen's size.
  TBytes sxg6912 = {0x7F, 'S', 'X', 'G', 3, 0, 0, 1, 4, 0, 2, 0, 2, 0, 2, 0, 0x18, 0x63};
  // The copy is taken before the resize, so the 24624-byte file starts with the same 18 bytes and
  // differs only in padding.
  TBytes sxg24624 = sxg6912;
  sxg6912.resize(6912, 0);
  // The same picture padded to a 4-plane HGFX file's size.
  sxg24624.resize(24624, 0);
  using Hgl = CvOpenPlatformElementZX::TCvElementZXHGFX256x192Engine;
  using Slr = CvOpenPlatformZXNext::TCvZxSpectrumNextLoRes256Engine;
  // The Spectra dumps of one size, in their registration order, at APriority.
  namespace Sp = CvOpenPlatformZXSpectra;
  // Each size maps to its four dumps in registration order, all at one evidence value; any other
  // size gives none.
  const auto spectra = [](size_t ASize, int32_t APriority) {
    using L = std::vector<TCandidate>;
    switch (ASize) {
      case 6912:
        return L{Candidate<Sp::TCvSpectraSource8x8x64x1Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource8x8x16x1Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x8x64x1Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x8x16x1Engine>(APriority)};
      case 7936:
        return L{Candidate<Sp::TCvSpectraSource8x8x64x2Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource8x8x16x2Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x8x64x2Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x8x16x2Engine>(APriority)};
      case 9728:
        return L{Candidate<Sp::TCvSpectraSource8x4x64x1Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource8x4x16x1Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x4x64x1Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x4x16x1Engine>(APriority)};
      case 11264:
        return L{Candidate<Sp::TCvSpectraSource8x2x64x1Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource8x2x16x1Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x2x64x1Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x2x16x1Engine>(APriority)};
      case 11776:
        return L{Candidate<Sp::TCvSpectraSource8x4x64x2Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource8x4x16x2Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x4x64x2Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x4x16x2Engine>(APriority)};
      case 14336:
        return L{Candidate<Sp::TCvSpectraSource8x1x64x1Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource8x1x16x1Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x1x64x1Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x1x16x1Engine>(APriority)};
      case 15360:
        return L{Candidate<Sp::TCvSpectraSource8x2x64x2Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource8x2x16x2Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x2x64x2Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x2x16x2Engine>(APriority)};
      case 16384:
        return L{Candidate<Sp::TCvSpectraSource8x1x64x2Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource8x1x16x2Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x1x64x2Engine>(APriority),
                 Candidate<Sp::TCvSpectraSource4x1x16x2Engine>(APriority)};
      default:
        return L{};
    }
  };
  // join keeps A's order and then B's, so a group with more evidence can be put ahead of the rest.
  const auto join = [](std::vector<TCandidate> A, const std::vector<TCandidate>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
  };
  // The last three bytes become 'P', 'S' and a mode byte, so 6915 and 16387 are 6912 and 16384
  // plus three. In the rows below, modes $00 and $8F are taken and $08 is refused.
  const auto withTrailer = [&](size_t ASize, uint8_t AMode) {
    TBytes file = filled(ASize);
    file[ASize - 3] = 'P';
    file[ASize - 2] = 'S';
    file[ASize - 1] = AMode;
    return file;
  };
  using SpTrailer = Sp::TCvSpectraSourceEngine;
  TBytes multiArtist8 = filled(15616);
  // The header is written over the start of a 15616-byte file with cell height 8; no reader takes
  // it under ".mg8".
  WriteMultiArtistHeader(multiArtist8, 8, 0);
  // Uppercase ".SCR" and "Pic.Flash.Scr" rank as their lowercase forms. ".flash.scr" lifts the
  // FlashColor reader to 7, above the standard reader's 5. Under ".bin" the Spectra dumps take 5
  // and the other readers of the size tie at 1 in registration order.
  const TCase cases[] = {
      {filled(768), "pic.atr", {Candidate<Atr>(5)}},
      {filled(768), "pic.bin", {Candidate<Atr>(1)}},
      {HlrFile({}), "pic.hlr", {Candidate<Hlr>(13)}},
      {HlrFile({}), "pic.bin", {Candidate<Hlr>(9)}},
      {filled(3072), "pic.afl", {Candidate<AFL>(5), Candidate<Stl>(1)}},
      {filled(3072), "pic.stl", {Candidate<Stl>(5), Candidate<AFL>(1)}},
      {filled(3072), "pic.bin", {Candidate<AFL>(1), Candidate<Stl>(1)}},
      {filled(6144), "pic.scr", {Candidate<BW>(5), Candidate<MTL>(1)}},
      {filled(6144), "pic.mtl", {Candidate<MTL>(5), Candidate<BW>(1)}},
      {filled(6144), "pic.bin", {Candidate<BW>(1), Candidate<MTL>(1)}},
      {filled(6912), "pic.scr", join({Candidate<Color>(5), Candidate<Flash>(5)}, spectra(6912, 1))},
      {filled(6912), "PIC.SCR", join({Candidate<Color>(5), Candidate<Flash>(5)}, spectra(6912, 1))},
      {filled(6912), "pic.flash.scr", join({Candidate<Flash>(7), Candidate<Color>(5)}, spectra(6912, 1))},
      {filled(6912), "Pic.Flash.Scr", join({Candidate<Flash>(7), Candidate<Color>(5)}, spectra(6912, 1))},
      {filled(6912), "pic.flash.bin", join(spectra(6912, 5), {Candidate<Color>(1), Candidate<Flash>(1)})},
      {filled(6912), "pic.bin", join(spectra(6912, 5), {Candidate<Color>(1), Candidate<Flash>(1)})},
      {ChrFile(4, 3, 9, 6912, {}), "pic.scr",
       join({Candidate<Chr>(9), Candidate<Color>(5), Candidate<Flash>(5)}, spectra(6912, 1))},
      {sxg6912, "pic.scr", join({Candidate<Sxg>(9), Candidate<Color>(5), Candidate<Flash>(5)}, spectra(6912, 1))},
      {sxg6912, "pic.sxg", join({Candidate<Sxg>(13), Candidate<Color>(1), Candidate<Flash>(1)}, spectra(6912, 1))},
      {withTrailer(6915, 0x00), "pic.bin", {Candidate<SpTrailer>(13)}},
      {withTrailer(6915, 0x00), "pic.scr", {Candidate<SpTrailer>(9)}},
      {withTrailer(6915, 0x08), "pic.bin", {}},
      {filled(7936), "pic.bin", spectra(7936, 5)},
      {filled(9728), "pic.bin", spectra(9728, 5)},
      {filled(11264), "pic.bin", spectra(11264, 5)},
      {filled(11776), "pic.bin", spectra(11776, 5)},
      {filled(14336), "pic.bin", spectra(14336, 5)},
      {filled(16384), "pic.bin", spectra(16384, 5)},
      {withTrailer(16387, 0x8F), "pic.bin", {Candidate<SpTrailer>(13)}},
      {filled(9216), "pic.ifl", {Candidate<IFL>(5)}},
      {filled(11136), "pic.bsc", {Candidate<Bsc>(5)}},
      {filled(11904), "pic.bmc4", {Candidate<Bmc4>(5)}},
      {filled(12288), "pic.mlt",
       {Candidate<MLT>(5), Candidate<MC>(1), Candidate<LCM>(1), Candidate<Slr>(1), Candidate<HiColor>(1),
        Candidate<Thc>(1), Candidate<Hrc>(1)}},
      {filled(12288), "pic.mc",
       {Candidate<MC>(5), Candidate<MLT>(1), Candidate<LCM>(1), Candidate<Slr>(1), Candidate<HiColor>(1),
        Candidate<Thc>(1), Candidate<Hrc>(1)}},
      {filled(12288), "pic.lcm",
       {Candidate<LCM>(5), Candidate<MLT>(1), Candidate<MC>(1), Candidate<Slr>(1), Candidate<HiColor>(1),
        Candidate<Thc>(1), Candidate<Hrc>(1)}},
      {filled(12288), "pic.scr",
       {Candidate<HiColor>(5), Candidate<MLT>(1), Candidate<MC>(1), Candidate<LCM>(1), Candidate<Slr>(1),
        Candidate<Thc>(1), Candidate<Hrc>(1)}},
      {filled(12288), "pic.hrc",
       {Candidate<Hrc>(5), Candidate<MLT>(1), Candidate<MC>(1), Candidate<LCM>(1), Candidate<Slr>(1),
        Candidate<HiColor>(1), Candidate<Thc>(1)}},
      {filled(12288), "pic.slr",
       {Candidate<Slr>(5), Candidate<MLT>(1), Candidate<MC>(1), Candidate<LCM>(1), Candidate<HiColor>(1),
        Candidate<Thc>(1), Candidate<Hrc>(1)}},
      {filled(12288), "pic.thc",
       {Candidate<Thc>(5), Candidate<MLT>(1), Candidate<MC>(1), Candidate<LCM>(1), Candidate<Slr>(1),
        Candidate<HiColor>(1), Candidate<Hrc>(1)}},
      {filled(12288), "pic.bin",
       {Candidate<MLT>(1), Candidate<MC>(1), Candidate<LCM>(1), Candidate<Slr>(1), Candidate<HiColor>(1),
        Candidate<Thc>(1), Candidate<Hrc>(1)}},
      {filled(12289), "pic.scr", {Candidate<HiRes>(5)}},
      {filled(12289), "pic.thr", {Candidate<HiRes>(5)}},
      {filled(12289), "pic.bin", {Candidate<HiRes>(1)}},
      {filled(13824), "pic.img", {Candidate<IMG>(5), Candidate<LCE>(1), Candidate<Gsc>(1)}},
      {filled(13824), "pic.lce", {Candidate<LCE>(5), Candidate<IMG>(1), Candidate<Gsc>(1)}},
      {filled(13824), "pic.gsc", {Candidate<Gsc>(5), Candidate<IMG>(1), Candidate<LCE>(1)}},
      {filled(13824), "pic.bin", {Candidate<IMG>(1), Candidate<LCE>(1), Candidate<Gsc>(1)}},
      {TBytes(13825, 15), "pic.skl", {Candidate<Skl>(5)}},
      {TBytes(13825, 15), "pic.bin", {Candidate<Skl>(1)}},
      {TBytes(13825, 16), "pic.skl", {}},
      {filled(15360), "pic.hrc", join({Candidate<Hrc>(5)}, spectra(15360, 1))},
      {filled(15360), "pic.bin", join(spectra(15360, 5), {Candidate<Hrc>(1)})},
      {filled(30720), "pic.hgs", {Candidate<Hgs>(5)}},
      {TBytes(30721, 0), "pic.hkl", {Candidate<Hkl>(5)}},
      {TBytes(30721, 0x55), "pic.hkl", {}},
      {filled(18432), "pic.rgb", {Candidate<Tri>(5)}},
      {filled(18432), "pic.3", {Candidate<Tri>(5)}},
      {filled(18432), "pic.bin", {Candidate<Tri>(1)}},
      {filled(24576), "pic.lce", {Candidate<HiColorLce>(5), Candidate<MCX>(1)}},
      {filled(24576), "pic.mcx", {Candidate<MCX>(5), Candidate<HiColorLce>(1)}},
      {filled(24576), "pic.bin", {Candidate<MCX>(1), Candidate<HiColorLce>(1)}},
      {sxg24624, "pic.hgl", {Candidate<Sxg>(9), Candidate<Hgl>(5)}},
      {sxg24624, "pic.sxg", {Candidate<Sxg>(13), Candidate<Hgl>(1)}},
      {sxg24624, "pic.bin", {Candidate<Sxg>(9), Candidate<Hgl>(1)}},
      {filled(24624), "pic.hgl", {Candidate<Hgl>(5)}},
      {filled(24624), "pic.sxg", {Candidate<Hgl>(1)}},
      {MultiArtistFile(19456, 1), "pic.mg1", {Candidate<MG1>(13)}},
      {MultiArtistFile(19456, 1), "pic.bin", {Candidate<MG1>(9)}},
      {MultiArtistFile(19456, 2), "pic.mg1", {}},
      {filled(19456), "pic.mg1", {}},
      {filled(24578), "pic.hgr", {Candidate<HiRes2>(5)}},
      {multiArtist8, "pic.mg8", {}},
      {ChrFile(4, 3, 9, 115, {}), "pic.ch$", {Candidate<Chr>(13)}},
      {ChrFile(4, 3, 9, 114, {}), "pic.ch$", {}},
      {BspFile(13896, {}), "pic.bsp", {Candidate<Bsp>(13)}},
      {BspFile(20000, {}), "pic.dat", {Candidate<Bsp>(9)}},
      {BspFile(13895, {}), "pic.bsp", {}},
      {filled(6913), "pic.scr", {}},
      {filled(6911), "pic.scr", {}},
      // The hold-and-modify sizes belong to no other screen reader.
      {filled(49344), "pic.ham", {Candidate<Ham256>(5)}},
      {filled(98496), "pic.bin", {Candidate<Ham512>(1)}},
  };
  // Content outranks an extension: the chr$ header gives 9 against the screen readers' 5 under
  // ".scr", and the SXG signature 9 against the HGFX reader's 5 under ".hgl". Each row fixes both
  // which readers match and their order.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " of " + std::to_string(c.File.size()));
    TExactSource source(c.File, c.Name);
    auto list = source->MatchEngines(SourceEngineRegistry());
    EXPECT_EQ(Candidates(*list), c.Expected);
  }
}

TEST(OpenZxSpectrum, ScreensBehindPlus3DosAndHobetaHeadersOpen) {
  RegisterReaders();
  struct TCase {
    const char* Name;
    TBytes Inner;
    std::function<TBytes(const TBytes&)> Wrap;
    std::type_index Class;
  };
  // The pokes at 291, 6179 and 6911 give the wrapped and bare loads set pixels and attributes to
  // compare.
  const TBytes screen = MakeFile(6912, {{291, 0xA5}, {6179, 0x4B}, {6911, 0xB9}});
  const TBytes bw = MakeFile(6144, {{0, 0x80}, {6143, 0x01}});
  const TCase cases[] = {
      {"+3DOS standard screen", screen, Plus3Dos, typeid(TCvZxSpectrumColorEngine)},
      {"Hobeta standard screen", screen, Hobeta, typeid(TCvZxSpectrumColorEngine)},
      {"Hobeta black and white", bw, Hobeta, typeid(TCvZxSpectrumBWEngine)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Wrap puts the header around the same bytes that the bare source below reads directly.
    TExactSource wrapped(c.Wrap(c.Inner), "pic.scr");
    auto list = wrapped->FindEngines(SourceEngineRegistry());
    // FindEngines has unwrapped the header, and Inner holds the data behind it.
    ASSERT_NE(wrapped->Inner(), nullptr);
    EXPECT_EQ(wrapped->Inner()->Name(), "file.dat");
    // Inside, the name is "file.dat": the size alone recognises the screen,
    // and of the readers of that size the first registered comes first.
    ASSERT_GE(list->GetCount(), 1);
    // The leading candidate has evidence 1, as a ".bin" name gets in the ranking test.
    EXPECT_EQ(Candidates(*list)[0], (TCandidate{c.Class, 1}));
    auto unwrapped = list->GetEngine(0)->Load();

    TExactSource bare(c.Inner, "pic.scr");
    auto bareList = bare->FindEngines(SourceEngineRegistry());
    ASSERT_GE(bareList->GetCount(), 1);
    EXPECT_EQ(Candidates(*bareList)[0].Class, c.Class);
    // Read bare under its own name, the screen must give the same colours as the wrapped one.
    ExpectSameColors(*bareList->GetEngine(0)->Load(), *unwrapped);
  }
}

TEST(OpenZxSpectrum, DamagedFilesEndInAnErrorOrAPicture) {
  // Made over every cut of its file, each reader raises the truncation
  // error until it has all it reads; the walk over tests/data offers the
  // same cuts to every reader through detection.
  ExpectSurvivesDamage<TCvZxSpectrumBWEngine>(DataFile("zx/screen_bw.scr"), "pic.scr");
  ExpectSurvivesDamage<TCvZxSpectrumColorEngine>(DataFile("zx/screen.scr"), "pic.scr");
  ExpectSurvivesDamage<TCvZxSpectrumMulticolorMLTEngine>(DataFile("zx/screen.mlt"), "pic.mlt");
  ExpectSurvivesDamage<TCvZxSpectrumMulticolorMCEngine>(DataFile("zx/screen.mc"), "pic.mc");
  ExpectSurvivesDamage<TCvZxSpectrumMulticolor2Engine>(DataFile("zx/screen.ifl"), "pic.ifl");
  ExpectSurvivesDamage<TCvZxSpectrumTricolorEngine>(DataFile("zx/tricolor.rgb"), "pic.rgb");
  ExpectSurvivesDamage<TCvZxSpectrumTricolorEngine>(DataFile("zx/tricolor.3"), "pic.3");
  ExpectSurvivesDamage<TCvZxSpectrumColorInterlacedEngine>(DataFile("zx/screen.lce"), "pic.lce");
  ExpectSurvivesDamage<TCvZxSpectrumBWGigaEngine>(DataFile("zx/screen.lcm"), "pic.lcm");
  ExpectSurvivesDamage<TCvZxSpectrumGigaEngine>(DataFile("zx/screen.img"), "pic.img");
  ExpectSurvivesDamage<TCvZxSpectrumMultiGigascreenMCEngine>(DataFile("zx/screen.mcx"), "pic.mcx");
  ExpectSurvivesDamage<TCvZxSpectrumGigaMG1Engine>(DataFile("zx/screen.mg1"), "pic.mg1");
  ExpectSurvivesDamage<TCvZxSpectrumFlashColorEngine>(DataFile("zx/screen.flash.scr"), "pic.flash.scr");
  ExpectSurvivesDamage<TCvZxSpectrumMulticolorMTLEngine>(DataFile("zx/screen.mtl"), "pic.mtl");
  ExpectSurvivesDamage<TCvZxSpectrumMulticolor2AFLEngine>(DataFile("zx/screen.afl"), "pic.afl");
  ExpectSurvivesDamage<TCvZxSpectrumAtrEngine>(DataFile("zx/screen.atr"), "pic.atr");
  ExpectSurvivesDamage<TCvZxSpectrumHlrEngine>(DataFile("zx/screen.hlr"), "pic.hlr");
  ExpectSurvivesDamage<TCvZxSpectrumStlEngine>(DataFile("zx/screen.stl"), "pic.stl");
  ExpectSurvivesDamage<TCvZxSpectrumBscEngine>(DataFile("zx/screen.bsc"), "pic.bsc");
  ExpectSurvivesDamage<TCvZxSpectrumBmc4Engine>(DataFile("zx/screen.bmc4"), "pic.bmc4");
  // Formats whose header gives the size: a changed header may ask for more
  // than the file holds or name a kind that does not exist.
  ExpectReadersSurviveDamage(ChrFile(2, 2, 18, 80, {{7, 0xFF}, {15, 0x47}, {50, 0x3C}}), "pic.ch$",
                             ZxSpectrumScreenEngineClasses(), 64);
  // 14000 bytes is 104 more than the 13896 the screens need. The pokes sit in the comment (6), the
  // first screen's bitmap (80 = 72 + 8) and the second screen's bitmap (7000 = 6984 + 16).
  ExpectReadersSurviveDamage(BspFile(14000, {{6, 'A'}, {80, 0xFF}, {7000, 0x47}}), "pic.bsp",
                             ZxSpectrumScreenEngineClasses(), 16);
}

}  // namespace open_zx_screen_test
