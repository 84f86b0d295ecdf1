#include "reduction/CvScratchBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "core/CvImage.h"
#include "reduction/CvQuantization.h"

#if defined(__SANITIZE_ADDRESS__)
#define CV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CV_TEST_ASAN 1
#endif
#endif

namespace {

constexpr size_t kMiB = size_t(1) << 20;

// A block taken and written whole, as its user would: a block smaller than
// asked for overflows, which AddressSanitizer reports.
void* TakeAndFill(size_t ABytes) {
  void* block = CvTakeScratch(ABytes);
  std::memset(block, 0xA5, ABytes);
  return block;
}

std::unique_ptr<TCvImage> NoisePicture(uint32_t ASeed) {
  auto image = std::make_unique<TCvImage>(256, 160);
  std::mt19937 rng{ASeed};
  for (int32_t y = 0; y < image->Height(); ++y)
    for (int32_t x = 0; x < image->Width(); ++x) {
      const uint32_t v = rng();
      image->GetPixels(x, y)->InitStdRGBBytes(uint8_t(v >> 16) & 0xF8, uint8_t(v >> 8) & 0xF8, uint8_t(v) & 0xF8);
    }
  return image;
}

std::vector<int32_t> Quantized(TCvImage& AImage) {
  TCvQuantization q;
  TCvPalette256 fixed, result;
  fixed.AddRGBQuad(0x0000A0);
  q.QuantizeImage(nullptr, &AImage, 16, false, &result, &fixed, nullptr);
  std::vector<int32_t> colors;
  for (int32_t i = 0; i < result.Count(); ++i) colors.push_back(result.GetRGBQuad(i));
  return colors;
}

}  // namespace

// Sizes a quarter of a power of two apart share a class; a kept block also
// serves a class down to half its own, and none above it. Blocks below 64
// KiB and above 8 MiB are the heap's.
TEST(CvScratchBlocks, AKeptBlockServesItsClassAndSmallerOnesDownToHalf) {
  struct TCase {
    size_t Given, Taken;
    bool Reused;
    size_t Kept;  // once the given block went back
  } cases[] = {
      {100000, 100000, true, 114688},     // its own size
      {100000, 110000, true, 114688},     // the same class (a quarter of 2^16 apart)
      {100000, 120000, false, 114688},    // the next class up
      {200000, 100000, true, 229376},     // a class exactly half as large
      {240000, 100000, false, 262144},    // a class less than half as large
      {60000, 60000, false, 0},           // below 64 KiB
      {9 * kMiB, 9 * kMiB, false, 0},     // above 8 MiB
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Given << " then " << c.Taken);
    CvReleaseScratch();
    void* given = TakeAndFill(c.Given);
    CvGiveScratch(given, c.Given);
    EXPECT_EQ(CvScratchKept(), c.Kept);
    void* taken = TakeAndFill(c.Taken);
    // A block the heap took back may come again at the same place.
    if (c.Kept > 0) {
      EXPECT_EQ(taken == given, c.Reused);
    }
    EXPECT_EQ(CvScratchKept(), c.Reused ? 0 : c.Kept);
    CvGiveScratch(taken, c.Taken);
  }
  CvReleaseScratch();
  EXPECT_EQ(CvScratchKept(), size_t(0));
}

// A block lent to a smaller class goes back as its own: the next buffer of
// its size gets it whole, and a buffer larger than any kept block gets a
// new one.
TEST(CvScratchBlocks, ALentBlockComesBackAsItsOwnClass) {
  CvReleaseScratch();
  void* large = TakeAndFill(200000);
  void* small = TakeAndFill(100000);
  CvGiveScratch(large, 200000);
  CvGiveScratch(small, 100000);
  EXPECT_EQ(CvScratchKept(), size_t(229376 + 114688));
  // The smallest that holds it: the small block, not the large one.
  void* a = TakeAndFill(100000);
  EXPECT_EQ(a, small);
  void* b = TakeAndFill(100000);
  EXPECT_EQ(b, large);
  CvGiveScratch(b, 100000);
  EXPECT_EQ(CvScratchKept(), size_t(229376));
  void* c = TakeAndFill(200000);
  EXPECT_EQ(c, large);
  void* d = TakeAndFill(300000);
  EXPECT_NE(d, a);
  EXPECT_NE(d, c);
  for (auto [block, bytes] : {std::pair{a, 100000}, {c, 200000}, {d, 300000}}) CvGiveScratch(block, size_t(bytes));
  CvReleaseScratch();
}

// Up to 32 MiB are kept, in blocks of up to 8 MiB; the rest goes back to
// the heap.
TEST(CvScratchBlocks, KeepsUpTo32MiBInBlocksUpTo8MiB) {
  CvReleaseScratch();
  std::vector<void*> blocks;
  for (int i = 0; i < 5; ++i) blocks.push_back(TakeAndFill(8 * kMiB));
  for (void* block : blocks) CvGiveScratch(block, 8 * kMiB);
  EXPECT_EQ(CvScratchKept(), 32 * kMiB);
  std::vector<void*> again;
  for (int i = 0; i < 4; ++i) again.push_back(TakeAndFill(8 * kMiB));
  EXPECT_EQ(CvScratchKept(), size_t(0));
  for (void* block : again) EXPECT_NE(std::find(blocks.begin(), blocks.begin() + 4, block), blocks.begin() + 4);
  for (void* block : again) CvGiveScratch(block, 8 * kMiB);
  void* larger = TakeAndFill(8 * kMiB + 1);
  EXPECT_EQ(CvScratchKept(), 32 * kMiB);
  CvGiveScratch(larger, 8 * kMiB + 1);
  EXPECT_EQ(CvScratchKept(), 32 * kMiB);
  CvReleaseScratch();
}

// A quantiser run on blocks kept from a run on another picture gives the
// palette a run on fresh blocks gives: nothing depends on what the blocks
// held.
TEST(CvScratchBlocks, AQuantiserRunOnKeptBlocksGivesTheFreshRunsPalette) {
  const auto picture = NoisePicture(1);
  const auto other = NoisePicture(2);
  CvReleaseScratch();
  const std::vector<int32_t> fresh = Quantized(*picture);
  CvReleaseScratch();
  Quantized(*other);
  ASSERT_GT(CvScratchKept(), size_t(0));
  EXPECT_EQ(Quantized(*picture), fresh);
  CvReleaseScratch();
}

// A kept block stays the program's memory, and a taken block is as large as
// its class: AddressSanitizer sees a use of a block given back, or of bytes
// past those taken, only through the store's poison.
TEST(CvScratchBlocksDeathTest, TheSanitizerSeesAGivenBackBlockAndBytesPastThoseTaken) {
#ifndef CV_TEST_ASAN
  GTEST_SKIP() << "needs AddressSanitizer";
#else
  // The quantiser tests leave the job pool's threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto poke = [](void* ABlock, size_t AAt) { static_cast<volatile char*>(ABlock)[AAt] = 1; };
  const struct {
    const char* Name;
    std::function<void()> Touch;
  } cases[] = {
      {"a block given back",
       [&] {
         void* block = CvTakeScratch(100000);
         CvGiveScratch(block, 100000);
         poke(block, 50000);
       }},
      {"past the bytes taken, in a new block of their class",
       [&] { poke(CvTakeScratch(100000), 100000); }},
      // The kept block of 229376 bytes serves 100000; a block of their own
      // class would end at 114688.
      {"past the bytes taken, in a kept block twice as large",
       [&] {
         CvGiveScratch(CvTakeScratch(200000), 200000);
         poke(CvTakeScratch(100000), 150000);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_DEATH(
        {
          CvReleaseScratch();
          c.Touch();
        },
        "AddressSanitizer: use-after-poison");
  }
#endif
}
