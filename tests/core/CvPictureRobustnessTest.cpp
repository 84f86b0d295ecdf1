// Damaged files: every prefix and thousands of seeded byte mutations of one
// file per decoder must end in a picture or a clean Exception. Memory faults
// show up as sanitizer reports in the test build.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"
#include "core/PictureFixtures.h"

using namespace fixtures;

namespace {

using Decoder = TCvPicture (*)(std::span<const uint8_t>);

// True for a picture, false for a clean Exception; anything else fails the test.
bool Survives(Decoder ADecode, const Bytes& AData) {
  // A decoded picture must have positive dimensions and exactly Stride·Height bytes of pixels.
  try {
    const TCvPicture P = ADecode(AData);
    EXPECT_GT(P.Width(), 0);
    EXPECT_GT(P.Height(), 0);
    EXPECT_EQ(P.Pixels().size(), P.Stride() * size_t(P.Height()));
    return true;
  } catch (const Exception& E) {
    // A clean failure is an Exception with a non-empty message; any other exception fails the
    // test.
    EXPECT_FALSE(E.Message().empty());
    return false;
  } catch (const std::exception& E) {
    ADD_FAILURE() << "foreign exception: " << E.what();
  } catch (...) {
    ADD_FAILURE() << "unknown exception";
  }
  return false;
}

// First the undamaged file, then every proper prefix from 0 bytes up, then AMutations mutants.
void Sweep(Decoder ADecode, const Bytes& AFile, int AMutations, const std::function<void(Bytes&)>& AFix = nullptr) {
  ASSERT_TRUE(Survives(ADecode, AFile)) << "the undamaged file must decode";
  for (size_t N = 0; N < AFile.size(); ++N) {
    Survives(ADecode, Bytes(AFile.begin(), AFile.begin() + ptrdiff_t(N)));
    // HasFailure stays set for the rest of the test, so FAIL stops the sweep at the first prefix
    // that went wrong and reports its length.
    if (testing::Test::HasFailure()) FAIL() << "prefix of " << N << " bytes";
  }
  // A fixed seed makes every mutant the same on each run, so a failing mutation number can be
  // reproduced.
  std::mt19937 LRandom(20240531);
  for (int I = 0; I < AMutations; ++I) {
    Bytes M = AFile;
    // Each mutant gets 1 to 4 edits: a random byte, one flipped bit, or 0xFF/0x00.
    const int LCount = 1 + int(LRandom() % 4);
    for (int K = 0; K < LCount; ++K) {
      const size_t P = LRandom() % M.size();
      switch (LRandom() % 3) {
        case 0: M[P] = uint8_t(LRandom()); break;
        case 1: M[P] ^= uint8_t(1u << (LRandom() % 8)); break;
        default: M[P] = (LRandom() & 1) ? 0xFF : 0x00; break;
      }
    }
    // AFix runs only on odd-numbered mutants, so half reach the decoder with AFix applied and half
    // as mutated.
    if (AFix && (I & 1)) AFix(M);
    Survives(ADecode, M);
    if (testing::Test::HasFailure()) FAIL() << "mutation " << I;
  }
}

// E.g. X = 1, Y = 1, channel 2 at depth 2: (5+3+14) % 4 = 2.
uint32_t Mixed(int AX, int AY, int AChannel, int ABitDepth) {
  return uint32_t(AX * 5 + AY * 3 + AChannel * 7) % (1u << ABitDepth);
}

// Interleaved component bytes that wrap modulo 256, giving varied content for the JPEG encoder.
Bytes Photo(int AWidth, int AHeight, int AComponents) {
  Bytes B;
  for (int Y = 0; Y < AHeight; ++Y)
    for (int X = 0; X < AWidth; ++X)
      for (int C = 0; C < AComponents; ++C) B.push_back(uint8_t(X * 13 + Y * 29 + C * 71));
  return B;
}

}  // namespace

TEST(PictureRobustness, BmpRle8) {
  // Compression 1 is 8-bit RLE, and the pixel bytes are its encoded runs and escapes.
  Sweep(DecodeBmp, Bmp{.Width = 8, .Height = 6, .Bits = 8, .Compression = 1, .Colors = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
                       .Pixels = {4, 1, 0, 5, 1, 2, 0, 1, 2, 0, 0, 0, 0, 2, 3, 2, 6, 2, 0, 0, 0, 4, 2, 2, 1, 0, 0, 1}}
                       .Build(),
        3000);
}

TEST(PictureRobustness, BmpRle4) {
  Sweep(DecodeBmp, Bmp{.Width = 7, .Height = 3, .Bits = 4, .Compression = 2, .Colors = {{1, 2, 3}, {4, 5, 6}},
                       .Pixels = {5, 0x12, 0, 3, 0x10, 0x10, 0, 0, 0, 2, 2, 0, 7, 0x11, 0, 1}}
                       .Build(),
        2000);
}

TEST(PictureRobustness, BmpBitFieldsTopDown) {
  // A 124-byte header with 5-6-5 bit fields and top-down rows.
  Sweep(DecodeBmp, Bmp{.HeaderSize = 124, .Width = 3, .Height = -2, .Bits = 16, .Compression = 3,
                       .Masks = {0xF800, 0x07E0, 0x001F}, .Pixels = Bytes(16, 0x5A)}
                       .Build(),
        2000);
}

TEST(PictureRobustness, PngInterlacedPaletteWithTransparency) {
  const Png F{13, 9, 2, 3, true, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}, {0, 255, 128}, Mixed};
  Sweep(DecodePng, F.Build(), 3000, FixPngCrcs);
}

TEST(PictureRobustness, PngRgb16) {
  const Png F{5, 4, 16, 2, false, {}, {}, Mixed};
  Sweep(DecodePng, F.Build(), 2000, FixPngCrcs);
}

TEST(PictureRobustness, GifInterlacedLocalTableOffset) {
  Bytes LPixels;
  for (int I = 0; I < 5 * 9; ++I) LPixels.push_back(uint8_t(I * 7 % 8));
  // The 45 pixel values 0..7 all index the frame's 8-entry local table.
  const Bytes F = MakeGif(4, 4, {{0, 0, 0}, {255, 255, 255}}, 1,
                          {GifFrame{1, 2, 5, 9, true, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}}, LPixels}},
                          3);
  Sweep(DecodeGif, F, 3000);
}

TEST(PictureRobustness, JpegProgressive) {
  Sweep(DecodeJpeg, MakeJpeg(24, 16, 3, Photo(24, 16, 3), 80, true), 3000);
}

TEST(PictureRobustness, JpegCmyk) { Sweep(DecodeJpeg, MakeJpeg(16, 8, 4, Photo(16, 8, 4), 80), 2000); }
