// Picture import: decoded BMP, PNG, GIF and JPEG pictures of every depth
// become opaque 32-bit bitmaps with the file's palette and the palette of the
// colours used.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "core/CvExceptions.h"
#include "core/CvPictureImport.h"
#include "core/PictureFixtures.h"

namespace {

using ImportBytes = std::vector<uint8_t>;
using ImportColors = std::vector<uint32_t>;  // $RRGGBB

struct Imported {
  std::unique_ptr<TBitmap32> Bitmap;
  std::unique_ptr<TCvPalette256> File, Used;
};

// Hands fresh empty holders to BitmapToBitmap32, which fills only the parts named in AParts; the
// tests then check each holder for null or set.
Imported Import(const TCvPicture& APicture, TCvImportParts AParts) {
  Imported R;
  BitmapToBitmap32(APicture, R.Bitmap, R.File, R.Used, AParts);
  return R;
}

// Reads the entries in palette order as uint32 values, so they compare directly with the $RRGGBB
// lists built by ImportRgb.
ImportColors ImportColorsOf(const TCvPalette256& P) {
  ImportColors C;
  for (int32_t I = 0; I < P.Count(); ++I) C.push_back(uint32_t(P.GetRGBQuad(I)));
  return C;
}

// Packs one colour as $RRGGBB, e.g. {16, 239, 6} gives 0x10EF06.
uint32_t ImportRgb(const TCvPictureRGB& C) { return uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }

std::vector<TCvPictureRGB> ImportPal(int ACount) {
  std::vector<TCvPictureRGB> P;
  for (int I = 0; I < ACount; ++I) P.push_back({uint8_t(I * 16), uint8_t(255 - I * 16), uint8_t(I * 5 + 1)});
  return P;
}

ImportColors Rgbs(const std::vector<TCvPictureRGB>& P) {
  ImportColors C;
  for (auto& E : P) C.push_back(ImportRgb(E));
  return C;
}

// Writes pixels with |=, so it relies on a new TCvPicture's rows starting at zero; 4-bit rows put
// the even pixel in the high nibble, and 1-bit rows put pixel 0 in bit 7. AIndex must return
// values that fit in ABits.
TCvPicture Indexed(int32_t W, int32_t H, uint8_t ABits, std::vector<TCvPictureRGB> APalette,
                   const std::function<int(int, int)>& AIndex) {
  TCvPicture P(W, H, ABits);
  P.Palette() = std::move(APalette);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const uint32_t I = uint32_t(AIndex(X, Y));
      uint8_t* R = P.ScanLine(Y);
      if (ABits == 8) R[X] = uint8_t(I);
      else if (ABits == 4) R[X / 2] |= uint8_t(X % 2 ? I : I << 4);
      else R[X / 8] |= uint8_t(I << (7 - X % 8));
    }
  return P;
}

// Stores each pixel as three bytes in B, G, R order, e.g. 0x102030 becomes 0x30, 0x20, 0x10.
TCvPicture TrueColor(int32_t W, int32_t H, const std::function<uint32_t(int, int)>& ARgb) {
  TCvPicture P(W, H, 24);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const uint32_t C = ARgb(X, Y);
      uint8_t* D = P.ScanLine(Y) + 3 * X;
      D[0] = uint8_t(C), D[1] = uint8_t(C >> 8), D[2] = uint8_t(C >> 16);
    }
  return P;
}

// ---------------------------------------------------------------- variants

uint32_t RgbOf(int X, int Y) { return uint32_t(X * 60) << 16 | uint32_t(Y * 80) << 8 | uint32_t((X + Y) * 20); }

// PNG samples: palette indexes, grays and colour channels for the fixtures.
uint32_t PngIndex(int X, int Y, int, int D) { return uint32_t(X * 3 + Y) % (1u << D); }
// The sample is reduced to the bit depth, e.g. D = 2, X = 1, Y = 0 gives 40 % 4 = 0.
uint32_t PngGray(int X, int Y, int, int D) { return uint32_t(X * 40 + Y * 10) % (1u << D); }
uint32_t PngColor(int X, int Y, int C, int D) {
  if (C == 3) return uint32_t(X * 50) % (1u << D);  // alpha, ignored
  // C = 0, 1 and 2 shift by 16, 8 and 0, taking red, green and blue from RgbOf.
  const uint32_t V = (RgbOf(X, Y) >> (16 - 8 * C)) & 0xFF;
  return D == 16 ? V << 8 | 0x7F : V;  // the low byte of a 16-bit sample is dropped
}

// One row of the parameterised test: Make builds the file bytes, and Pixel gives the colour
// expected at each position of a W×H result.
struct ImportCase {
  const char* Name;
  std::function<ImportBytes()> Make;
  int W, H;
  std::function<uint32_t(int, int)> Pixel;  // the expected $RRGGBB
  std::optional<ImportColors> File;               // none: the colours used
  std::optional<ImportColors> Used;               // none: the pixels' colours in order of first appearance
};

std::vector<std::array<uint8_t, 3>> Arr(const std::vector<TCvPictureRGB>& P) {
  std::vector<std::array<uint8_t, 3>> A;
  for (auto& E : P) A.push_back({E.R, E.G, E.B});
  return A;
}

ImportColors ImportGrayRamp(int ACount) {
  ImportColors C;
  for (int I = 0; I < ACount; ++I) {
    const uint32_t V = uint32_t(I * 255 / (ACount - 1));
    C.push_back(V << 16 | V << 8 | V);
  }
  return C;
}

// The lambdas capture the palettes by value because they run after this function returns.
std::vector<ImportCase> ImportCases() {
  const auto P2 = std::vector<TCvPictureRGB>{{255, 255, 255}, {0, 0, 0}};
  const auto P16 = ImportPal(16);
  std::vector<ImportCase> L;
  // BMP through our own encoder.
  L.push_back({"Bmp1", [=] { return EncodeBmp(Indexed(10, 2, 1, P2, [](int X, int Y) { return (X + Y) % 2; }).View()); },
               10, 2, [=](int X, int Y) { return ImportRgb(P2[(X + Y) % 2]); }, Rgbs(P2), Rgbs(P2)});
  // With Used unset, the expected used palette is the pixels' colours in row-major order of first
  // appearance.
  L.push_back({"Bmp4", [=] { return EncodeBmp(Indexed(5, 3, 4, P16, [](int X, int Y) { return (X * 3 + Y * 5) % 16; }).View()); },
               5, 3, [=](int X, int Y) { return ImportRgb(P16[(X * 3 + Y * 5) % 16]); }, Rgbs(P16), std::nullopt});
  // Indexes 16..20 lie beyond the 16-colour palette: black, and not among the colours used.
  L.push_back({"Bmp8BeyondPalette",
               [=] { return EncodeBmp(Indexed(7, 3, 8, P16, [](int X, int Y) { return X + 7 * Y; }).View()); }, 7, 3,
               [=](int X, int Y) { return X + 7 * Y < 16 ? ImportRgb(P16[size_t(X + 7 * Y)]) : 0u; }, Rgbs(P16), Rgbs(P16)});
  L.push_back({"Bmp24", [] { return EncodeBmp(TrueColor(4, 3, RgbOf).View()); }, 4, 3, RgbOf, std::nullopt, std::nullopt});
  // A negative Height marks a top-down BMP; the fourth byte of each pixel is alpha (X·100), yet
  // the expected pixels are RgbOf made opaque.
  L.push_back({"Bmp32WithAlpha",
               [] {
                 fixtures::Bmp F;
                 F.Width = 3, F.Height = -2, F.Bits = 32;
                 for (int Y = 0; Y < 2; ++Y)
                   for (int X = 0; X < 3; ++X) {
                     const uint32_t C = RgbOf(X, Y);
                     F.Pixels.insert(F.Pixels.end(), {uint8_t(C), uint8_t(C >> 8), uint8_t(C >> 16), uint8_t(X * 100)});
                   }
                 return F.Build();
               },
               3, 2, RgbOf, std::nullopt, std::nullopt});
  // Compression 3 with 5-6-5 masks: a field at its full value must become 0xFF, so 0xF800 gives
  // 0xFF0000 and 0xFFFF gives white.
  L.push_back({"Bmp16BitFields565",
               [] {
                 fixtures::Bmp F;
                 F.Width = 2, F.Height = -2, F.Bits = 16, F.Compression = 3, F.Masks = {0xF800, 0x07E0, 0x001F};
                 for (uint16_t V : {0xF800, 0x07E0, 0x001F, 0xFFFF}) fixtures::Put16(F.Pixels, V);
                 return F.Build();
               },
               2, 2, [](int X, int Y) { return ImportColors{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}[size_t(X + 2 * Y)]; },
               std::nullopt, std::nullopt});
  // PNG through hand-built files: palette depths, gray, colour with and without alpha, 16 bits.
  for (int D : {1, 2, 4, 8}) {
    const auto P = ImportPal(1 << std::min(D, 4));
    // The expected colour is palette entry (X·3+Y) mod the palette size, which for depths 1 to 4
    // equals PngIndex's modulus. The used palette is pinned to the whole file palette only at 1
    // bit.
    L.push_back({D == 1 ? "PngPalette1" : D == 2 ? "PngPalette2" : D == 4 ? "PngPalette4" : "PngPalette8",
                 [=] {
                   fixtures::Png F;
                   F.Width = 9, F.Height = 2, F.BitDepth = D, F.ColorType = 3, F.Palette = Arr(P), F.Sample = PngIndex;
                   if (D == 8) F.Sample = [](int X, int Y, int, int) { return uint32_t(X * 3 + Y) % 16; };
                   return F.Build();
                 },
                 9, 2, [=](int X, int Y) { return ImportRgb(P[size_t(X * 3 + Y) % P.size()]); }, Rgbs(P),
                 D == 1 ? std::optional<ImportColors>(Rgbs(P)) : std::nullopt});
  }
  // The grays go up to 5·40+10 = 210, yet the file palette is expected to be the full 256-level
  // ramp.
  L.push_back({"PngGray8",
               [] {
                 fixtures::Png F;
                 F.Width = 6, F.Height = 2, F.BitDepth = 8, F.ColorType = 0, F.Sample = PngGray;
                 return F.Build();
               },
               6, 2, [](int X, int Y) { return uint32_t(X * 40 + Y * 10) * 0x010101u; }, ImportGrayRamp(256), std::nullopt});
  // A 2-bit gray sample maps to the 4-step ramp 0, 85, 170, 255, e.g. X = 0, Y = 1 gives 10 % 4 =
  // 2, which is 0xAAAAAA.
  L.push_back({"PngGray2",
               [] {
                 fixtures::Png F;
                 F.Width = 5, F.Height = 2, F.BitDepth = 2, F.ColorType = 0, F.Sample = PngGray;
                 return F.Build();
               },
               5, 2, [](int X, int Y) { return ImportGrayRamp(4)[size_t(X * 40 + Y * 10) % 4]; }, ImportGrayRamp(4), std::nullopt});
  // Colour types 2 and 6 at 8 and 16 bits all expect RgbOf: alpha is ignored, and at 16 bits only
  // the high byte counts.
  for (int T : {2, 6})
    for (int D : {8, 16})
      L.push_back({T == 2 ? (D == 8 ? "PngRgb8" : "PngRgb16") : (D == 8 ? "PngRgba8" : "PngRgba16"),
                   [=] {
                     fixtures::Png F;
                     F.Width = 4, F.Height = 3, F.BitDepth = D, F.ColorType = T, F.Sample = PngColor;
                     return F.Build();
                   },
                   4, 3, RgbOf, std::nullopt, std::nullopt});
  // GIF: our encoder's global table, and a local table that wins over the global one.
  const auto P4 = ImportPal(4);
  L.push_back({"GifGlobal", [=] { return EncodeGif(Indexed(5, 2, 8, P4, [](int X, int Y) { return (X + Y) % 4; }).View()); },
               5, 2, [=](int X, int Y) { return ImportRgb(P4[size_t(X + Y) % 4]); }, Rgbs(P4), std::nullopt});
  // The global table has 2 entries and the frame's local table has 4; the expected pixels and file
  // palette come from the local one.
  L.push_back({"GifLocalTable",
               [=] {
                 fixtures::GifFrame F;
                 F.Width = 3, F.Height = 2, F.LocalColors = Arr(P4), F.Pixels = {3, 2, 1, 0, 3, 3};
                 return fixtures::MakeGif(3, 2, Arr(ImportPal(2)), 0, {F});
               },
               3, 2, [=](int X, int Y) { return ImportRgb(P4[size_t(std::vector<int>{3, 2, 1, 0, 3, 3}[size_t(X + 3 * Y)])]); },
               Rgbs(P4), std::nullopt});
  return L;
}

class ImportVariants : public testing::TestWithParam<ImportCase> {};

// Decodes, imports all three parts, then compares every pixel with 0xFF000000 OR the expected
// colour.
TEST_P(ImportVariants, PixelsAndPalettes) {
  const ImportCase& C = GetParam();
  const TCvPicture LPicture = DecodePicture(C.Make());
  Imported R = Import(LPicture, ipBitmap | ipFilePalette | ipUsedPalette);
  ASSERT_TRUE(R.Bitmap && R.File && R.Used);
  ASSERT_EQ(R.Bitmap->Width(), C.W);
  ASSERT_EQ(R.Bitmap->Height(), C.H);
  ImportColors LFirstSeen;
  for (int Y = 0; Y < C.H; ++Y)
    for (int X = 0; X < C.W; ++X) {
      const uint32_t E = C.Pixel(X, Y);
      ASSERT_EQ(R.Bitmap->GetPixel(X, Y), 0xFF000000u | E) << X << "," << Y;
      // Collects the expected colours in row-major order of first appearance, the default used
      // palette.
      if (std::find(LFirstSeen.begin(), LFirstSeen.end(), E) == LFirstSeen.end()) LFirstSeen.push_back(E);
    }
  const ImportColors LUsed = C.Used ? *C.Used : LFirstSeen;
  EXPECT_EQ(ImportColorsOf(*R.Used), LUsed);
  // An unset File falls back to the used palette, not to the pixels.
  EXPECT_EQ(ImportColorsOf(*R.File), C.File ? *C.File : LUsed);
}

// gtest builds each instance's name from Name, so the names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(All, ImportVariants, testing::ValuesIn(ImportCases()),
                         [](const testing::TestParamInfo<ImportCase>& I) { return std::string(I.param.Name); });

// JPEG is lossy: the import must carry the decoder's pixels over exactly, and a
// flat picture at full quality keeps its colour closely.
TEST(PictureImport, JpegGrayColourAndCmyk) {
  struct {
    int Components;
    ImportBytes Sample;    // one pixel's samples, repeated
    uint32_t Rgb;    // what it shows
  } const LCases[] = {
      {1, {100}, 0x646464},
      {3, {200, 40, 90}, 0xC8285A},
      {4, {20, 120, 220, 255}, 0x1478DC},  // as Adobe stores it: inverted, so no black ink
  };
  for (const auto& C : LCases) {
    ImportBytes LPixels;
    // 16·8 = 128 copies of the one pixel, a flat picture.
    for (int I = 0; I < 16 * 8; ++I) LPixels.insert(LPixels.end(), C.Sample.begin(), C.Sample.end());
    const TCvPicture P = DecodeJpeg(fixtures::MakeJpeg(16, 8, C.Components, LPixels));
    Imported R = Import(P, ipBitmap | ipFilePalette | ipUsedPalette);
    ASSERT_TRUE(R.Bitmap);
    for (int Y = 0; Y < 8; ++Y)
      for (int X = 0; X < 16; ++X) {
        // The decoder may return an indexed picture (looked up through its palette) or direct
        // $RRGGBB pixels; the bitmap must match exactly, and each channel must be within 2 of the
        // case's colour.
        const uint32_t LDecoded = P.Indexed() ? ImportRgb(P.Palette()[P.GetPixel(X, Y)]) : P.GetPixel(X, Y);
        ASSERT_EQ(R.Bitmap->GetPixel(X, Y), 0xFF000000u | LDecoded);
        for (int S : {0, 8, 16})
          EXPECT_NEAR(int(LDecoded >> S & 0xFF), int(C.Rgb >> S & 0xFF), 2) << C.Components;
      }
    ASSERT_TRUE(R.File);
    // A one-component JPEG gets the 256-level gray ramp as its file palette; the others get their
    // used colours.
    EXPECT_EQ(ImportColorsOf(*R.File), C.Components == 1 ? ImportGrayRamp(256) : ImportColorsOf(*R.Used));
  }
}

// ---------------------------------------------------------------- parts

TEST(PictureImport, NoPartsGivesNothingAndReadsNothing) {
  // The outputs start out filled, and with no parts asked for they must all be cleared, even
  // though the picture is empty.
  Imported R;
  R.Bitmap = std::make_unique<TBitmap32>(1, 1);
  R.File = std::make_unique<TCvPalette256>();
  const TCvPicture LNothing;  // not even a valid picture
  BitmapToBitmap32(LNothing, R.Bitmap, R.File, R.Used, 0);
  EXPECT_FALSE(R.Bitmap || R.File || R.Used);
}

TEST(PictureImport, OnlyTheRequestedParts) {
  // Indexes 0..20 over 16 entries: 16..20 are not among the colours used, so the used palette has
  // 16 colours. P24's 3×3 RgbOf pixels are 9 distinct colours.
  const TCvPicture P8 = Indexed(7, 3, 8, ImportPal(16), [](int X, int Y) { return X + 7 * Y; });
  const TCvPicture P24 = TrueColor(3, 3, RgbOf);
  for (const TCvPicture* P : {&P8, &P24})
    for (TCvImportParts LParts : {ipBitmap, ipFilePalette, ipUsedPalette, TCvImportParts(ipBitmap | ipUsedPalette)}) {
      Imported R = Import(*P, LParts);
      EXPECT_EQ(bool(R.Bitmap), (LParts & ipBitmap) != 0);
      EXPECT_EQ(bool(R.File), (LParts & ipFilePalette) != 0);
      EXPECT_EQ(bool(R.Used), (LParts & ipUsedPalette) != 0);
      if (R.Used) {
        EXPECT_EQ(R.Used->Count(), P == &P8 ? 16 : 9);
      }
    }
}

// ---------------------------------------------------------------- used colours

TEST(PictureImport, UsedPaletteInFirstAppearanceOrderWithUsageCounts) {
  // Colour 5 is met 4 times, colour 2 10 times, colour 9 once.
  const int LIdx[3][5] = {{5, 5, 2, 2, 2}, {9, 5, 2, 2, 5}, {2, 2, 2, 2, 2}};
  const auto P = ImportPal(16);
  // Colours 5, 2 and 9 occur 4, 10 and 1 times, and the expected UsageCount is 3, 9 and 0: each
  // count is the occurrences after the first.
  const TCvPicture LPicture = Indexed(5, 3, 4, P, [&](int X, int Y) { return LIdx[Y][X]; });
  Imported R = Import(LPicture, ipUsedPalette);
  ASSERT_TRUE(R.Used);
  EXPECT_EQ(ImportColorsOf(*R.Used), (ImportColors{ImportRgb(P[5]), ImportRgb(P[2]), ImportRgb(P[9])}));
  EXPECT_EQ(R.Used->PColors(0)->UsageCount, 3);
  EXPECT_EQ(R.Used->PColors(1)->UsageCount, 9);
  EXPECT_EQ(R.Used->PColors(2)->UsageCount, 0);
  // True colour counts the same way.
  R = Import(TrueColor(5, 3, [&](int X, int Y) { return ImportRgb(P[size_t(LIdx[Y][X])]); }), ipUsedPalette | ipFilePalette);
  ASSERT_TRUE(R.Used && R.File);
  EXPECT_EQ(ImportColorsOf(*R.Used), (ImportColors{ImportRgb(P[5]), ImportRgb(P[2]), ImportRgb(P[9])}));
  EXPECT_EQ(R.Used->PColors(1)->UsageCount, 9);
  EXPECT_EQ(R.File->PColors(1)->UsageCount, 9);
}

// 729 distinct colours fill both palettes in order of first appearance; a
// 730th drops both, silently, and the bitmap is still complete.
TEST(PictureImport, PalettesDroppedAt730Colours) {
  for (uint8_t LBits : {uint8_t(24), uint8_t(32), uint8_t(16)})
    for (int LColors : {729, 730}) {
      // 2 rows; the colours appear right to left along row 0 (and repeat on row 1).
      const int W = LColors;
      TCvPicture P(W, 2, LBits);
      // Colour = 0x300000 + (W−1−X)·0x111, so X = W−1 gives 0x300000 and X = W−2 gives 0x300111.
      // The colours are distinct, and the last one appears first on the row.
      auto ColorAt = [&](int X) { return 0x300000u + uint32_t(W - 1 - X) * 0x0111u; };
      for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < W; ++X) {
          const uint32_t C = ColorAt(X);
          // Bytes go in at the picture's StorageBits width rather than at LBits, so the code
          // assumes at least 24 storage bits for the 16-bit case.
          uint8_t* D = P.ScanLine(Y) + X * (P.StorageBits() / 8);
          D[0] = uint8_t(C), D[1] = uint8_t(C >> 8), D[2] = uint8_t(C >> 16);
          // The fourth byte changes with X and must not change the colour.
          if (P.StorageBits() == 32) D[3] = uint8_t(X);
        }
      Imported R = Import(P, ipBitmap | ipFilePalette | ipUsedPalette);
      ASSERT_TRUE(R.Bitmap);
      for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < W; ++X) ASSERT_EQ(R.Bitmap->GetPixel(X, Y), 0xFF000000u | ColorAt(X));
      if (LColors == 730) {
        EXPECT_FALSE(R.File);
        EXPECT_FALSE(R.Used);
        continue;
      }
      ASSERT_TRUE(R.File && R.Used);
      ImportColors LExpected;
      for (int X = 0; X < W; ++X) LExpected.push_back(ColorAt(X));
      EXPECT_EQ(ImportColorsOf(*R.Used), LExpected);
      EXPECT_EQ(ImportColorsOf(*R.File), LExpected);
      // Every colour appears once on each row, so its UsageCount is 1.
      EXPECT_EQ(R.Used->PColors(728)->UsageCount, 1);
    }
}

// ---------------------------------------------------------------- indexed corner cases

TEST(PictureImport, OneBitUsedPaletteIsTheWholeFilePalette) {
  const std::vector<TCvPictureRGB> LWhiteBlack = {{255, 255, 255}, {0, 0, 0}};
  // Only index 1 is used, yet both entries come out, in file order.
  Imported R = Import(Indexed(9, 1, 1, LWhiteBlack, [](int, int) { return 1; }), ipUsedPalette);
  ASSERT_TRUE(R.Used);
  EXPECT_EQ(ImportColorsOf(*R.Used), (ImportColors{0xFFFFFF, 0x000000}));
}

// A 1-bit picture whose palette has one entry: set bits name an entry that
// does not exist and come out black, like any index beyond the palette.
TEST(PictureImport, OneBitWithSingleEntryPalette) {
  const TCvPicture P = Indexed(10, 1, 1, {{10, 20, 30}}, [](int X, int) { return X % 2; });
  Imported R = Import(P, ipBitmap | ipFilePalette | ipUsedPalette);
  ASSERT_TRUE(R.Bitmap && R.File && R.Used);
  // Even pixels are the single entry {10, 20, 30}, which is 0xFF0A141E; odd pixels name entry 1
  // and are black.
  for (int X = 0; X < 10; ++X) EXPECT_EQ(R.Bitmap->GetPixel(X, 0), X % 2 ? 0xFF000000u : 0xFF0A141Eu);
  EXPECT_EQ(ImportColorsOf(*R.File), ImportColors{0x0A141E});
}

TEST(PictureImport, IndexedWithoutUsablePaletteRaisesAndClearsOutputs) {
  // LNone is an 8-bit picture with no palette, and LTooMany has 257 entries. Both must raise
  // "Invalid palette" and leave every output null, including the ones filled beforehand.
  TCvPicture LNone(2, 2, 8);
  TCvPicture LTooMany = Indexed(2, 2, 8, ImportPal(16), [](int, int) { return 0; });
  LTooMany.Palette().resize(257);
  for (const TCvPicture* P : {&LNone, &LTooMany}) {
    Imported R;
    R.Bitmap = std::make_unique<TBitmap32>(1, 1);
    R.Used = std::make_unique<TCvPalette256>();
    try {
      BitmapToBitmap32(*P, R.Bitmap, R.File, R.Used, ipBitmap | ipUsedPalette);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), "Invalid palette");
    }
    EXPECT_FALSE(R.Bitmap || R.File || R.Used);
  }
}

TEST(PictureImport, PictureOver64MegapixelsIsRefusedBeforeAllocating) {
  fixtures::Bmp F;
  // 9000·9000 = 81,000,000 pixels, above 64 megapixels; the file carries no pixel data.
  F.Width = 9000, F.Height = 9000, F.Bits = 8, F.Colors = {{1, 2, 3}};
  try {
    DecodePicture(F.Build());
    ADD_FAILURE() << "no exception";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("64 megapixels"), std::string::npos) << E.Message();
  }
}

}  // namespace
