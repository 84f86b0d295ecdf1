// The YJK, YJK+YAE and YUV encoders: range tables re-derived by a plain
// search, code bytes that decode to the preview, the encoders' edge cases and
// the same bytes whatever the number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "core/CvColor.h"
#include "core/CvThreadJob.h"
#include "platforms/msx/CvMSXEncoders.h"

using namespace CvPlatformMSX;

namespace {

// Bytes 3..6 of one entry by the plain rule: every code that decodes to the
// colour, else every code decoding to a nearest colour.
std::array<int, 4> BruteRange(int32_t (*ADecode)(int32_t, int32_t, int32_t), int AYStep, int AColor) {
  // Linear-light value of each 5-bit level through the sRGB curve, built once and shared across
  // calls.
  static const std::array<double, 32> levels = [] {
    std::array<double, 32> r{};
    for (int v = 0; v < 32; ++v) r[size_t(v)] = SRGBFractionToLinear(v / 31.0);
    return r;
  }();
  const auto lin = [](int AColor15, int AShift) { return levels[size_t((AColor15 >> AShift) & 31)]; };
  const auto dist = [&](int A, int B) {
    const double dr = lin(A, 10) - lin(B, 10), dg = lin(A, 5) - lin(B, 5), db = lin(A, 0) - lin(B, 0);
    // Euclidean distance in linear light, weighted by the standard luminance coefficients for red,
    // green and blue.
    return std::sqrt(0.212655 * dr * dr + 0.715158 * dg * dg + 0.072187 * db * db);
  };
  // Distances by decoded colour, each computed once.
  std::vector<double> distances(32768, -1.0);
  double best = 1e9;
  // A Y step of 2 limits the search to even Y values, as for the even-Y table.
  for (int y = 0; y < 32; y += AYStep)
    for (int j = -32; j < 32; ++j)
      for (int k = -32; k < 32; ++k) {
        double& d = distances[size_t(ADecode(y, j, k))];
        if (d < 0) d = dist(ADecode(y, j, k), AColor);
        best = std::min(best, d);
      }
  // Sentinels outside the J and K range of -32..31; at least one code reaches the best distance,
  // so all four are always replaced.
  std::array<int, 4> r = {99, -99, 99, -99};
  // Second sweep: every code whose decoded colour is at the best distance widens the J and K
  // bounds.
  for (int y = 0; y < 32; y += AYStep)
    for (int j = -32; j < 32; ++j)
      for (int k = -32; k < 32; ++k)
        if (distances[size_t(ADecode(y, j, k))] == best) {
          r[0] = std::min(r[0], j);
          r[1] = std::max(r[1], j);
          r[2] = std::min(r[2], k);
          r[3] = std::max(r[3], k);
        }
  return r;
}

TEST(MSXRangeTables, BoundsMatchPlainSearch) {
  struct TCase {
    const char* Name;
    const TCvMSXRangeTable& Table;
    int32_t (*Decode)(int32_t, int32_t, int32_t);
    int YStep;
  };
  const TCase cases[] = {{"YJK", MsxYJKTable(), DecodeYJK15, 1},
                         {"YJK even", MsxYJKPTable(), DecodeYJK15, 2},
                         {"YUV", MsxYUVTable(), DecodeYUV15, 1}};
  // Cube corners, grays, and colours spread over the cube (many of them not
  // reachable by any code, so the nearest-colour rule is exercised too).
  std::vector<int> colors = {Index15(0, 0, 0),   Index15(31, 0, 0),   Index15(0, 31, 0),   Index15(0, 0, 31),
                             Index15(31, 31, 0), Index15(31, 0, 31),  Index15(0, 31, 31),  Index15(31, 31, 31),
                             Index15(16, 16, 16), Index15(7, 7, 7),   Index15(31, 16, 0),  Index15(3, 29, 17)};
  // Adds 12 spread colours: 97, 2828, 5559 and so on up to 30138, since the next step would exceed
  // 32767.
  for (int c = 97; c < 32768; c += 2731) colors.push_back(c);
  for (const TCase& t : cases) {
    int unreachable = 0;
    for (int c : colors) {
      bool exact = false;
      // Exhaustive check for any code that decodes exactly to the colour; it stops at the first
      // hit.
      for (int y = 0; y < 32 && !exact; y += t.YStep)
        for (int j = -32; j < 32 && !exact; ++j)
          for (int k = -32; k < 32 && !exact; ++k) exact = t.Decode(y, j, k) == c;
      if (!exact) ++unreachable;
      const TCvMSXRangeEntry& e = t.Table[size_t(c)];
      const std::array<int, 4> got = {e.JMin, e.JMax, e.KMin, e.KMax};
      EXPECT_EQ(got, BruteRange(t.Decode, t.YStep, c)) << t.Name << " colour " << c;
      EXPECT_EQ(e.Reserved, 0);
    }
    // At least one colour per table must be unreachable, or the nearest-colour branch of the table
    // would go untested.
    EXPECT_GT(unreachable, 0) << t.Name;
  }
  // The 15-bit gray 16 is reached only by Y 14, J = K = 2.
  const TCvMSXRangeEntry& gray = MsxYJKTable()[size_t(Index15(16, 16, 16))];
  const std::array<int, 4> grayRange = {gray.JMin, gray.JMax, gray.KMin, gray.KMax};
  EXPECT_EQ(grayRange, (std::array<int, 4>{2, 2, 2, 2}));
}

enum class TKind { YJK, YJKEven, YJKYAE, YUV };

// Everything one encoding leaves behind: the written screen bytes, the preview, the options
// (holding any palette chosen), the pass count and the final progress.
struct TResult {
  std::unique_ptr<TCvMSXScreen8> Screen;
  std::unique_ptr<TCvBitmap24> Preview;
  std::unique_ptr<TCvDestEngineOptions> Options;
  int Passes = 0;
  int ProgressMax = 0;
  int ProgressPos = 0;
};

// The set-up callback runs before the image is built, because each image constructor receives the
// options.
TResult Encode(const TBitmap32& APicture, TKind AKind, const std::function<void(TCvDestEngineOptions&)>& ASetUp = {}) {
  TResult r;
  r.Options = std::make_unique<TCvDestEngineOptions>();
  if (ASetUp) ASetUp(*r.Options);
  r.Screen = std::make_unique<TCvMSXScreen8>(APicture.Width(), APicture.Height());
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  switch (AKind) {
    case TKind::YJK: {
      TCvYJKImage image(APicture, r.Options.get());
      r.Preview = image.Convert(&cancel, &progress, *r.Options, *r.Screen);
      break;
    }
    case TKind::YUV: {
      TCvYUVImage image(APicture, r.Options.get());
      r.Preview = image.Convert(&cancel, &progress, *r.Options, *r.Screen);
      break;
    }
    case TKind::YJKEven: {
      // The even variant uses the YJK+YAE image's plain YJK path; its output is checked to keep
      // the YAE bit clear.
      TCvYJKYAEImage image(APicture, r.Options.get());
      r.Preview = image.ConvertYJK(&cancel, &progress, *r.Options, *r.Screen);
      break;
    }
    case TKind::YJKYAE: {
      TCvYJKYAEImage image(APicture, r.Options.get());
      r.Preview = image.ConvertYJKYAE(&cancel, &progress, *r.Options, *r.Screen);
      r.Passes = image.PassCount();
      break;
    }
  }
  // Progress is read once conversion ends, so the max and position are the final values.
  progress.GetProgress(r.ProgressMax, r.ProgressPos);
  return r;
}

TBitmap32 Photo(int AWidth, int AHeight) {
  TBitmap32 b(AWidth, AHeight);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x)
      b.SetPixel(x, y,
                 CvColor32(uint8_t(x * 255 / AWidth), uint8_t((y * 37 + x * 11) & 255),
                           uint8_t(((x / 3) * (y / 2) * 13) & 255)));
  return b;
}

// Every written byte decodes, by the readers' decoder, to the preview pixel.
void ExpectBytesDecodeToPreview(const TResult& R, TKind AKind) {
  // The even variant is decoded as plain YJK, since it never sets the YAE bit.
  const TCvMSXColorCoding coding = AKind == TKind::YUV      ? TCvMSXColorCoding::YUV
                                   : AKind == TKind::YJKYAE ? TCvMSXColorCoding::YJKYAE
                                                            : TCvMSXColorCoding::YJK;
  // Only whole groups: a reader sees the shared pair only in all four bytes.
  const int w = R.Screen->Width() / 4 * 4;
  for (int y = 0; y < R.Screen->Height(); ++y)
    for (int g = 0; g * 4 < w; ++g) {
      // w is a multiple of four and g*4 < w, so n is always 4 here.
      const int n = std::min(4, w - 4 * g);
      uint8_t bytes[4];
      for (int i = 0; i < n; ++i) bytes[i] = uint8_t(R.Screen->GetPixel(4 * g + i, y));
      // The palette is passed so that YAE bytes decode through the colours the encoder chose.
      const auto colors = DecodeGroup(coding, bytes, n, R.Options->GetPalette());
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(colors[size_t(i)], R.Preview->GetPixel(4 * g + i, y)) << "x " << 4 * g + i << " y " << y;
    }
}

TEST(MSXEncoders, BytesDecodeToPreview) {
  const TBitmap32 picture = Photo(24, 9);
  for (TKind kind : {TKind::YJK, TKind::YJKEven, TKind::YJKYAE, TKind::YUV}) {
    SCOPED_TRACE(int(kind));
    const TResult r = Encode(picture, kind);
    ExpectBytesDecodeToPreview(r, kind);
    // YJK+YAE may stop before its sixteenth pass, short of the maximum.
    if (kind != TKind::YJKYAE) {
      EXPECT_EQ(r.ProgressPos, r.ProgressMax);
    }
  }
}

TEST(MSXEncoders, FiveWidePictureSearchesWithBlackOutside) {
  // The second group holds pixel 4 and three outside pixels, which the search
  // takes as black: the same as an 8-wide picture with black pixels 5..7.
  TBitmap32 five(5, 2), eight(8, 2);
  // Five pixels of one colour, against an eight-wide picture holding the same colour in pixels
  // 0..4 and black in 5..7.
  five.Clear(CvColor32(255, 200, 40));
  eight.Clear(0);
  eight.FillRect(0, 0, 5, 2, CvColor32(255, 200, 40));
  const TResult r5 = Encode(five, TKind::YJK);
  const TResult r8 = Encode(eight, TKind::YJK);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 5; ++x) {
      // Both the codes and the preview must agree on the five shared pixels, so the search treats
      // missing pixels as black.
      EXPECT_EQ(r5.Screen->GetPixel(x, y), r8.Screen->GetPixel(x, y)) << x;
      EXPECT_EQ(r5.Preview->GetPixel(x, y), r8.Preview->GetPixel(x, y)) << x;
    }
    // Only pixel 4 is written: the rest of the padded row stays zero.
    for (int x = 5; x < 8; ++x) EXPECT_EQ(r5.Screen->Bits()[size_t(y * 8 + x)], 0);
  }
}

TEST(MSXEncoders, GraySixteenIsCodedWithItsExactDecode) {
  TBitmap32 picture(8, 2);
  // A flat picture of the 15-bit gray 16, whose only exact code the range test pins to J = K = 2.
  picture.Clear(CvColor32(LevelByte(5, 16), LevelByte(5, 16), LevelByte(5, 16)));
  const TResult r = Encode(picture, TKind::YJK);
  // Y 14, K = 2 (bytes 0, 1: low bits 2, 0), J = 2 (bytes 2, 3).
  const uint8_t expected[4] = {14 << 3 | 2, 14 << 3 | 0, 14 << 3 | 2, 14 << 3 | 0};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(r.Screen->GetPixel(x, y), expected[x & 3]) << x;
  // The preview equals the exact decode of that code, so the gray is kept with no error.
  EXPECT_EQ(r.Preview->GetPixel(3, 1), YJKToRGB(14, 2, 2));
}

TEST(MSXEncoders, YJKOnlyModeKeepsTheYAEBitClear) {
  const TResult r = Encode(Photo(32, 12), TKind::YJKEven);
  // The mask 8 is the YAE flag that the palette-pixel check in the pass test also reads.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 32; ++x) EXPECT_EQ(r.Screen->GetPixel(x, y) & 8, 0);
}

TEST(MSXEncoders, YUVPureRed) {
  TBitmap32 picture(4, 1);
  picture.Clear(CvColor32(255, 0, 0));
  const TResult r = Encode(picture, TKind::YUV);
  // Pure red is expected unchanged in the preview, and its bytes must still decode to it.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(r.Preview->GetPixel(x, 0), 0xFF0000);
  ExpectBytesDecodeToPreview(r, TKind::YUV);
}

TEST(MSXEncoders, YAEPalettePasses) {
  const TBitmap32 picture = Photo(24, 10);
  // No fixed colours: the palette is optimised over several passes.
  const TResult free = Encode(picture, TKind::YJKYAE);
  // A free palette runs between two and sixteen passes.
  EXPECT_GT(free.Passes, 1);
  EXPECT_LE(free.Passes, 16);
  // The maximum counts 17 steps for each of the 10 rows, regardless of how many passes actually
  // run.
  EXPECT_EQ(free.ProgressMax, 10 * 17);
  EXPECT_GT(free.Options->GetPalette()->GetCount(), 0);
  EXPECT_LE(free.Options->GetPalette()->GetCount(), 16);
  bool palettePixel = false;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 24; ++x) palettePixel |= (free.Screen->GetPixel(x, y) & 8) != 0;
  EXPECT_TRUE(palettePixel);

  // A full fixed palette: one pass, progress maximum = height, that palette kept.
  const auto sixteen = [](TCvDestEngineOptions& O) {
    TCvPalette256 p;
    for (int i = 0; i < 16; ++i) p.AddRGB(uint8_t(i * 17), uint8_t(255 - i * 17), uint8_t((i * 90) & 255));
    // Sixteen fixed colours fill the whole palette, leaving nothing to optimise.
    O.SetFixedPalette(&p);
  };
  const TResult fixed = Encode(picture, TKind::YJKYAE, sixteen);
  EXPECT_EQ(fixed.Passes, 1);
  EXPECT_EQ(fixed.ProgressMax, 10);
  // The working palette after encoding must equal the fixed one.
  EXPECT_TRUE(fixed.Options->GetPalette()->IsEqual(fixed.Options->GetFixedPalette()));
  ExpectBytesDecodeToPreview(fixed, TKind::YJKYAE);
}

TEST(MSXEncoders, YAERejectsMoreThanSixteenFixedColours) {
  const auto seventeen = [](TCvDestEngineOptions& O) {
    TCvPalette256 p;
    for (int i = 0; i < 17; ++i) p.AddRGB(uint8_t(i * 15), 0, 0);
    O.SetFixedPalette(&p);
  };
  try {
    Encode(Photo(8, 2), TKind::YJKYAE, seventeen);
    FAIL() << "no error";
  } catch (const Exception& e) {
    // The rejection message must name the limit of 16.
    EXPECT_NE(e.Message().find("16"), std::string::npos) << e.Message();
  }
}

TEST(MSXEncoders, CancelRaisesAbort) {
  auto options = std::make_unique<TCvDestEngineOptions>();
  const TBitmap32 picture = Photo(16, 4);
  TCvYJKImage image(picture, options.get());
  TCvMSXScreen8 screen(16, 4);
  // Cancel is already set before conversion, with no progress object given, so the first cancel
  // check must throw EAbort.
  std::atomic<bool> cancel{true};
  EXPECT_THROW(image.Convert(&cancel, nullptr, *options, screen), EAbort);
}

TEST(MSXEncoders, SameResultOnOneAndEightThreads) {
  const TBitmap32 picture = Photo(41, 37);
  for (TKind kind : {TKind::YJK, TKind::YJKEven, TKind::YJKYAE, TKind::YUV}) {
    SCOPED_TRACE(int(kind));
    const int32_t processors = ProcessorCount();
    // The processor count is changed between the two runs and restored before checking, so later
    // tests see the original value.
    SetProcessorCountForTesting(1);
    const TResult one = Encode(picture, kind);
    SetProcessorCountForTesting(8);
    const TResult eight = Encode(picture, kind);
    SetProcessorCountForTesting(processors);
    // Rows are padded to a multiple of four, as the five-wide test's stride of 8 shows, so 41 wide
    // becomes 44 per row and 44 * 37 covers every byte, padding included.
    EXPECT_TRUE(std::equal(one.Screen->Bits(), one.Screen->Bits() + 44 * 37, eight.Screen->Bits()));
    for (int y = 0; y < 37; ++y)
      for (int x = 0; x < 41; ++x) ASSERT_EQ(one.Preview->GetPixel(x, y), eight.Preview->GetPixel(x, y));
    EXPECT_TRUE(one.Options->GetPalette()->IsEqual(eight.Options->GetPalette()));
    // Even the YAE pass count must not depend on the thread count.
    EXPECT_EQ(one.Passes, eight.Passes);
  }
}

}  // namespace
