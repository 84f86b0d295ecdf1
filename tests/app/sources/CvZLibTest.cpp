// The one-shot inflate: streams made here with zlib's own deflate, then
// cut, damaged, lengthened and blown up. Input and output live in heap
// blocks of exactly their size, so the sanitizer sees any access past them.
#include "app/sources/CvZLib.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Deflate(const TBytes& AData) {
  uLongf size = compressBound(uLong(AData.size()));
  TBytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, AData.data(), uLong(AData.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

TBytes Counting(size_t ACount) {
  TBytes data(ACount);
  for (size_t i = 0; i < ACount; ++i) data[i] = uint8_t(i * 7 + (i >> 8));
  return data;
}

// Inflates AIn into a fresh block of AOutSize bytes; the bytes on success.
bool Inflate(const TBytes& AIn, int32_t AOutSize, TBytes* AOut = nullptr) {
  std::unique_ptr<uint8_t[]> in(new uint8_t[AIn.size() + (AIn.empty() ? 1 : 0)]);
  if (!AIn.empty()) std::memcpy(in.get(), AIn.data(), AIn.size());
  std::unique_ptr<uint8_t[]> out(new uint8_t[size_t(AOutSize) + (AOutSize == 0 ? 1 : 0)]);
  const bool result = ZDecompressBuffer(in.get(), out.get(), int32_t(AIn.size()), AOutSize);
  if (result && AOut) AOut->assign(out.get(), out.get() + AOutSize);
  return result;
}

}  // namespace

TEST(CvZLib, AnswersWhetherTheWholeOutputWasProduced) {
  const TBytes page = Counting(16384);
  const TBytes stream = Deflate(page);
  TBytes garbled = stream;
  garbled[garbled.size() / 2] ^= 0x55;
  TBytes badHeader = stream;
  badHeader[0] = 0x79;  // not a deflate method
  struct TCase {
    const char* Name;
    TBytes In;
    int32_t OutSize;
    bool Expected;
  };
  const TCase cases[] = {
      {"whole page", stream, 16384, true},
      {"first part of a longer stream", stream, 6912, true},
      {"more wanted than the stream holds", stream, 16385, false},
      {"cut short", TBytes(stream.begin(), stream.begin() + ptrdiff_t(stream.size() / 2)), 16384, false},
      {"header only", TBytes(stream.begin(), stream.begin() + 2), 1, false},
      {"no input", TBytes(), 6912, false},
      {"damaged in the middle", garbled, 16384, false},
      {"not a zlib header", badHeader, 16, false},
      {"raw deflate without the zlib wrapper", TBytes(stream.begin() + 2, stream.end()), 16384, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes out;
    EXPECT_EQ(Inflate(c.In, c.OutSize, &out), c.Expected);
    if (c.Expected) {
      EXPECT_TRUE(std::equal(out.begin(), out.end(), page.begin()));
    }
  }
}

TEST(CvZLib, ABombFillsOnlyTheBufferItIsGiven) {
  // 16 MB of zeros in some 16 KB of stream: inflating stops when the
  // 6912-byte buffer is full, long before the rest would be produced.
  const TBytes bomb = Deflate(TBytes(16u << 20, 0));
  ASSERT_LT(bomb.size(), 20000u);
  TBytes out;
  EXPECT_TRUE(Inflate(bomb, 6912, &out));
  EXPECT_EQ(out, TBytes(6912, 0));
  // The same stream cut short still fills a small buffer from what is there.
  EXPECT_TRUE(Inflate(TBytes(bomb.begin(), bomb.begin() + 64), 6912));
}

TEST(CvZLib, EveryCutOfAStreamDeclinesWithoutOverreading) {
  const TBytes page = Counting(6912);
  const TBytes stream = Deflate(page);
  for (size_t size = 0; size < stream.size(); ++size) {
    SCOPED_TRACE(size);
    const bool inflated = Inflate(TBytes(stream.begin(), stream.begin() + ptrdiff_t(size)), 6912);
    // The trailing checksum is not needed for the output; the data before it are.
    if (size + 6 < stream.size()) {
      EXPECT_FALSE(inflated);
    }
  }
  EXPECT_TRUE(Inflate(stream, 6912));
}
