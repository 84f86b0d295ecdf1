// G9B files: the block compressor's code worked out by hand, round trips
// through the reader's decoder, the header and its recognition, the reader's
// edge cases (the walk over tests/data decodes and damages a file of every
// mode).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvExceptions.h"
#include "platforms/msx/CvOpenPlatformG9B.h"
#include "platforms/msx/CvPlatformG9B.h"
#include "platforms/msx/CvSavePlatformV9990.h"

using namespace CvPlatformG9B;
using namespace CvOpenPlatformG9B;
using namespace CvSavePlatformMSX;
using namespace open_test;

namespace {

// One block's code of AInput.
TBytes CodeBlock(const TBytes& AInput) {
  TBytes output(AInput.size() * 2 + 64);
  const uint8_t* in = AInput.data();
  uint8_t* out = output.data();
  int32_t remaining = int32_t(output.size());
  const uint16_t length = TCvBaseBPEngine::CompressG9BBlock(in, int32_t(AInput.size()), out, remaining);
  EXPECT_EQ(in, AInput.data() + AInput.size());
  EXPECT_EQ(out, output.data() + length);
  output.resize(length);
  return output;
}

TBytes Compress(const TBytes& AInput) {
  TBytes output(AInput.size() * 2 + 64);
  output.resize(size_t(
      TCvBaseBPEngine::CompressG9BData(AInput.data(), int32_t(AInput.size()), output.data(), int32_t(output.size()))));
  return output;
}

TBytes Decompress(const TBytes& ACompressed, size_t ASize) {
  TBytes output(ASize, 0);
  TCvG9BEngine::Decompress(TCvByteView(ACompressed.data(), int64_t(ACompressed.size())), output);
  return output;
}

TBytes Noise(size_t ASize, uint32_t ASeed) {
  std::mt19937 random(ASeed);
  TBytes bytes(ASize);
  for (uint8_t& b : bytes) b = uint8_t(random());
  return bytes;
}

// 1, 2, .., AN: bytes with no repeated pair.
TBytes Distinct(int32_t AN) {
  TBytes bytes;
  for (int32_t i = 1; i <= AN; ++i) bytes.push_back(uint8_t(i));
  return bytes;
}

TEST(G9BCompressor, BlockCodesByHand) {
  struct TCase {
    const char* Name;
    TBytes Input;
    TBytes Code;
  };
  const TBytes tail128 = {0xBF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF};
  const TCase cases[] = {
      // A literal, then a match of length 15 at distance 1: flags 0, 1, (1 1) (1 1) (1 0), 0.
      {"sixteen zeros", TBytes(16, 0), {0x7E, 0x00, 0x7F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
      // v = 1 (length 2) is the single flag 0; v = 2 is 1, 0, 0; v = 3 is 1, 1, 0.
      {"length 2", TBytes(3, 7), {0x5F, 0x07, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"length 3", TBytes(4, 7), {0x67, 0x07, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"length 4", TBytes(5, 7), {0x77, 0x07, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"one literal", TBytes(1, 9), {0x7F, 0x09, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const TCase& c : cases) EXPECT_EQ(CodeBlock(c.Input), c.Code) << c.Name;
}

TEST(G9BCompressor, OffsetsOfOneAndTwoBytes) {
  // 128 literals (16 flag bytes of 0 with 8 literals each), then a match
  // of 2 at distance 128: offset 127 is the single byte 0x7F.
  TBytes input = Distinct(128);
  input.insert(input.end(), {1, 2});
  TBytes code = CodeBlock(input);
  ASSERT_EQ(code.size(), 144u + 6u);
  EXPECT_EQ(TBytes(code.end() - 6, code.end()), TBytes({0xBF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}));

  // 129 literals, then distance 129: offset 128 is the byte 0x80 followed by
  // the flags 0, 0, 0, 1 (bits 10 to 7).
  input = Distinct(129);
  input.insert(input.end(), {1, 2});
  code = CodeBlock(input);
  ASSERT_EQ(code.size(), 144u + 7u);
  // Flags 0 (literal 129), 1, 0 (match of 2), 0, 0, 0, 1, then the end code.
  EXPECT_EQ(TBytes(code.end() - 7, code.end()), TBytes({0x43, 129, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(G9BCompressor, WindowReachesBack2048Bytes) {
  const TBytes noise = Noise(2048, 7);
  TBytes near = noise, far = noise;
  near.insert(near.end(), noise.begin(), noise.end());
  far.push_back(0x55);
  far.insert(far.end(), noise.begin(), noise.end());
  const TBytes nearCode = CodeBlock(near), farCode = CodeBlock(far);
  // At distance 2048 the copy is one match (offset 0x7FF: byte 0xFF, flags
  // 1, 1, 1, 1); one byte farther it is out of reach.
  EXPECT_LT(nearCode.size(), 2048u + 256u + 16u);
  EXPECT_GT(farCode.size(), 4096u);
  EXPECT_EQ(Decompress(Compress(near), near.size()), near);
  EXPECT_EQ(Decompress(Compress(far), far.size()), far);
}

TEST(G9BCompressor, RoundTrips) {
  struct TCase {
    const char* Name;
    TBytes Input;
    size_t Blocks;
  };
  TBytes overlaps;
  for (int i = 0; i < 5000; ++i) overlaps.push_back(uint8_t((i % 3 == 0) ? i / 7 : i % 5));
  TBytes pattern;
  for (int i = 0; i < 255 * 16000; ++i) pattern.push_back(uint8_t((i * 7) % 251 < 100 ? 0 : i % 13));
  const TCase cases[] = {
      {"run of one byte", TBytes(9000, 0xA5), 1},
      {"noise", Noise(3000, 1), 1},
      {"overlapping repeats", overlaps, 1},
      {"one full block", TBytes(16000, 3), 1},
      {"one byte into a second block", Noise(16001, 2), 2},
      {"255 blocks", pattern, 255},
  };
  for (const TCase& c : cases) {
    const TBytes compressed = Compress(c.Input);
    ASSERT_FALSE(compressed.empty()) << c.Name;
    EXPECT_EQ(compressed[0], c.Blocks) << c.Name;
    EXPECT_EQ(Decompress(compressed, c.Input.size()), c.Input) << c.Name;
  }
  // A run repeats one byte from distance 1: a block of 16000 equal bytes
  // is a literal and one match.
  EXPECT_EQ(Compress(TBytes(16000, 3)).size(), 1u + 2u + 10u);
  // 256 blocks are more than the block count can say.
  const TBytes tooMany(256 * 16000, 0);
  TBytes output(100000);
  EXPECT_THROW(TCvBaseBPEngine::CompressG9BData(tooMany.data(), int32_t(tooMany.size()), output.data(),
                                                int32_t(output.size())),
               Exception);
}

TEST(G9BCompressor, CapacityIsChecked) {
  const TBytes input = Noise(100, 3);
  TBytes output(50);
  EXPECT_THROW(TCvBaseBPEngine::CompressG9BData(input.data(), 100, output.data(), 50), Exception);
  const uint8_t* in = input.data();
  uint8_t* out = output.data();
  int32_t remaining = 50;
  EXPECT_THROW(TCvBaseBPEngine::CompressG9BBlock(in, 100, out, remaining), Exception);
}

// ---------------------------------------------------------------------------
// The written file

// The "g9b" file of a screen of the given layout.
TBytes WriteFile(int32_t ABits, int32_t AColorType, const TCvBitmapData& AScreen) {
  std::unique_ptr<TCvStreamList> streams;
  TCvBaseBPEngine::WriteG9B(streams, ABits, AColorType, AScreen, nullptr, nullptr);
  EXPECT_EQ(streams->Count(), 1);
  EXPECT_EQ(streams->GetExtension(0), "g9b");
  const TCvStream& s = *streams->GetStream(0);
  return TBytes(s.Memory(), s.Memory() + s.Size());
}

int32_t DataSize(const TBytes& AFile) { return AFile[13] | (AFile[14] << 8) | (AFile[15] << 16); }

TEST(G9BWriter, SmallestPictureIsStoredCompressed) {
  TCvBP2Screen screen(8, 8);
  const TBytes file = WriteFile(2, 0, screen);
  const TBytes header = {'G', '9', 'B', 11, 0, 2, 0, 4, 8, 0, 8, 0, 1, 11, 0, 0};
  ASSERT_EQ(file.size(), 16u + 12u + 11u);
  EXPECT_EQ(TBytes(file.begin(), file.begin() + 16), header);
  EXPECT_EQ(TBytes(file.begin() + 16, file.begin() + 28), TBytes(12, 0));
  EXPECT_EQ(TBytes(file.begin() + 28, file.end()),
            TBytes({0x01, 0x08, 0x00, 0x7E, 0x00, 0x7F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(G9BWriter, WhatDoesNotShrinkIsStoredRaw) {
  // Raw sizes of 1 to 8 bytes: the compressed form is never smaller.
  for (int32_t width = 1; width <= 8; ++width) {
    TCvBP8Screen screen(width, 1);
    const TBytes file = WriteFile(8, G9BColorBD8, screen);
    ASSERT_EQ(file.size(), 16u + size_t(width)) << width;
    EXPECT_EQ(file[12], 0) << width;
    EXPECT_EQ(DataSize(file), width) << width;
  }
  // A BP2 picture of 4 x 1 is a single byte.
  TCvBP2Screen tiny(4, 1);
  EXPECT_EQ(WriteFile(2, 0, tiny).size(), 16u + 12u + 1u);

  // Noise.
  TCvBP8Screen noisy(64, 64);
  const TBytes noise = Noise(64 * 64, 4);
  for (int32_t y = 0; y < 64; ++y) std::memcpy(noisy.GetScanline(y), noise.data() + 64 * y, 64);
  const TBytes file = WriteFile(8, G9BColorBD8, noisy);
  EXPECT_EQ(file[12], 0);
  EXPECT_EQ(DataSize(file), 4096);
  EXPECT_EQ(TBytes(file.begin() + 16, file.end()), noise);
}

TEST(G9BWriter, MoreThan255BlocksAreStoredRaw) {
  TCvBP16Screen screen(2048, 2048);
  const TBytes file = WriteFile(16, 0, screen);
  EXPECT_EQ(file[12], 0);
  EXPECT_EQ(DataSize(file), 8388608);
  EXPECT_EQ(file.size(), 16u + 8388608u);
}

// ---------------------------------------------------------------------------
// Header and recognition

TEST(G9BHeader, ModesAndSizes) {
  struct TCase {
    int32_t Bits, ColorType, Width, Height;
    int32_t Palette, RawSize;
  };
  const TCase cases[] = {
      {2, 0, 8, 3, 4, 6},       {4, 0, 6, 3, 16, 9},         {8, 0, 5, 3, 64, 15},
      {8, 64, 5, 3, 0, 15},     {8, 128, 4, 2, 0, 8},        {8, 192, 4, 2, 0, 8},
      {16, 0, 5, 3, 0, 30},     {16, 0, 2048, 2048, 0, 8388608},
  };
  for (const TCase& c : cases) {
    TCvG9BHeader header;
    EXPECT_EQ(InitG9BHeader(header, c.Bits, c.ColorType, c.Width, c.Height), c.RawSize);
    EXPECT_EQ(header[7], c.Palette);
    EXPECT_EQ(GetG9BDataSize(header), c.RawSize);
    EXPECT_EQ(GetG9BPaletteOffset(header), 16);
    EXPECT_EQ(GetG9BDataOffset(header), 16 + 3 * c.Palette);
  }
  const int32_t refused[][3] = {{2, 0, 6}, {4, 0, 5}, {4, 64, 4}, {8, 32, 4}, {16, 64, 4}, {12, 0, 4}, {8, 0, 0}};
  for (const auto& r : refused) {
    TCvG9BHeader header;
    EXPECT_THROW(InitG9BHeader(header, r[0], r[1], r[2], 4), Exception) << r[0] << " " << r[1] << " " << r[2];
  }
  TCvG9BHeader header;
  EXPECT_THROW(SetG9BDataSize(header, 16777216), Exception);
}

// A raw file of a mode with an all-zero palette and ADataSize data bytes.
TBytes RawFile(int32_t ABits, int32_t AColorType, int32_t AWidth, int32_t AHeight, int32_t ADataSize = -1) {
  TCvG9BHeader header;
  const int32_t size = InitG9BHeader(header, ABits, AColorType, AWidth, AHeight);
  TBytes file(header.begin(), header.end());
  file.resize(size_t(GetG9BDataOffset(header) + (ADataSize < 0 ? size : ADataSize)), 0);
  return file;
}

TEST(G9BRecognition, Checks) {
  const TBytes good = RawFile(8, 0, 8, 2);
  EXPECT_TRUE(IsG9BImage(TCvByteView(good.data(), int64_t(good.size()))));
  struct TCase {
    const char* Name;
    size_t Offset;
    std::vector<uint8_t> Bytes;
    bool Recognised;
  };
  const TCase cases[] = {
      {"magic", 1, {'X'}, false},
      {"header size 10", 3, {10}, false},
      {"width 8000", 8, {0x40, 0x1F}, true},
      {"width 8001", 8, {0x41, 0x1F}, false},
      {"height 0", 10, {0, 0}, false},
      {"height 8001", 10, {0x41, 0x1F}, false},
      {"3 bits", 5, {3}, false},
      {"colour type 32", 6, {32}, false},
      {"65 palette entries", 7, {65}, false},
      {"fewer palette entries", 7, {3}, true},
      {"palette byte 31", 16, {31}, true},
      {"palette byte 32", 16, {32}, false},
      {"last palette byte 32", 16 + 3 * 64 - 1, {32}, false},
  };
  for (const TCase& c : cases) {
    TBytes file = good;
    std::copy(c.Bytes.begin(), c.Bytes.end(), file.begin() + long(c.Offset));
    EXPECT_EQ(IsG9BImage(TCvByteView(file.data(), int64_t(file.size()))), c.Recognised) << c.Name;
  }
  // At least one data byte must follow the palette.
  const TBytes noData = RawFile(8, 0, 8, 2, 0);
  EXPECT_FALSE(IsG9BImage(TCvByteView(noData.data(), int64_t(noData.size()))));
  const TBytes oneByte = RawFile(16, 0, 8, 2, 1);
  EXPECT_TRUE(IsG9BImage(TCvByteView(oneByte.data(), int64_t(oneByte.size()))));

  TExactSource named(good, "pic.g9b"), other(good, "pic.bin"), tooShort(TBytes(good.begin(), good.begin() + 16),
                                                                          "pic.g9b");
  EXPECT_EQ(TCvG9BEngine::Detect(*named), TCvDetectFlag::Content | TCvDetectFlag::Extension);
  EXPECT_EQ(TCvG9BEngine::Detect(*other), TCvDetectResult(TCvDetectFlag::Content));
  EXPECT_TRUE(TCvG9BEngine::Detect(*tooShort).Empty());
}

// ---------------------------------------------------------------------------
// Reader

TEST(G9BReader, DescriptionsOfTheModes) {
  struct TCase {
    int32_t Bits, ColorType;
    const char* Suffix;
  };
  const TCase cases[] = {{2, 0, " BP2 image"},    {4, 0, " BP4 image"},     {8, 0, " BP6 image"},
                         {8, 64, " BD8 image"},   {8, 128, " BYJK image"}, {8, 192, " BYUV image"},
                         {16, 0, " BD16 image"}};
  for (const TCase& c : cases) {
    TExactSource source(RawFile(c.Bits, c.ColorType, 8, 4), "p.g9b");
    const auto reader = MakeReader<TCvG9BEngine>(*source);
    EXPECT_EQ(reader->PlatformName(), "MSX V9990 VDP");
    EXPECT_EQ(reader->Suffix(), c.Suffix);
    EXPECT_EQ(reader->DefaultExtension(), ".g9b");
    EXPECT_EQ(reader->Width(), 8);
    EXPECT_EQ(reader->Height(), 4);
    EXPECT_EQ(reader->Bits(), c.Bits);
  }
}

TEST(G9BReader, LongerHeaderMovesThePalette) {
  // Header size 12: one byte more before the palette, which starts at 17.
  TBytes file = RawFile(2, 0, 4, 1);
  file[3] = 12;
  file.insert(file.begin() + 16, 0x00);
  const TBytes palette = {31, 0, 0, 0, 31, 0, 0, 0, 31, 31, 31, 31};
  std::copy(palette.begin(), palette.end(), file.begin() + 17);
  file.back() = 0x1B;  // pixels 0, 1, 2, 3
  TExactSource source(file, "p.g9b");
  const auto reader = MakeReader<TCvG9BEngine>(*source);
  const auto bitmap = reader->Load();
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), StdRGBColor(255, 0, 0));
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), StdRGBColor(0, 255, 0));
  EXPECT_EQ(bitmap->GetStdRGB(2, 0), StdRGBColor(0, 0, 255));
  EXPECT_EQ(bitmap->GetStdRGB(3, 0), StdRGBColor(255, 255, 255));
}

TEST(G9BReader, LevelsAndWordFields) {
  // BD16: blue in bits 0-4, red in 5-9, green in 10-14; bit 15 is ignored.
  TBytes file = RawFile(16, 0, 3, 1);
  const uint16_t words[3] = {uint16_t(1 | (2 << 5) | (3 << 10)), uint16_t(0x8000 | 31), uint16_t(30 << 10)};
  for (int i = 0; i < 3; ++i) {
    file[16 + 2 * i] = uint8_t(words[i]);
    file[17 + 2 * i] = uint8_t(words[i] >> 8);
  }
  TExactSource source(file, "p.g9b");
  const auto bitmap = MakeReader<TCvG9BEngine>(*source)->Load();
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), StdRGBColor(16, 25, 8));
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), StdRGBColor(0, 0, 255));
  EXPECT_EQ(bitmap->GetStdRGB(2, 0), StdRGBColor(0, 247, 0));
}

TEST(G9BReader, CompressedFiles) {
  TBytes file = RawFile(8, 64, 4, 4, 0);
  file[12] = 1;
  // Block count 0: all zero.
  TBytes zero = file;
  zero.push_back(0);
  {
    TExactSource source(zero, "p.g9b");
    const auto bitmap = MakeReader<TCvG9BEngine>(*source)->Load();
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(bitmap->GetPixel(x, y), 0);
  }
  // One block: literal 0xE0, a match of 4 from distance 1, then a literal
  // whose byte is missing (the length promises more than the file has):
  // five pixels of 0xE0, the rest 0.
  TBytes damaged = file;
  damaged.insert(damaged.end(), {1, 6, 0, 0x70, 0xE0, 0x00});
  TExactSource source(damaged, "p.g9b");
  const auto reader = MakeReader<TCvG9BEngine>(*source);
  const auto bitmap = reader->Load();
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(bitmap->GetPixel(i % 4, i / 4), i < 5 ? 0xE0 : 0) << i;
  // A second Load gives the same.
  const auto again = reader->Load();
  ExpectSameColors(*bitmap, *again);

  // Two blocks, 5 5 5 and 9; with the first block's match reaching before
  // its start, decoding stops there and the second block is not read.
  const TBytes first = CodeBlock({5, 5, 5}), second = CodeBlock({9});
  TBytes two = file;
  two.insert(two.end(), {2, uint8_t(first.size()), 0});
  two.insert(two.end(), first.begin(), first.end());
  two.insert(two.end(), {uint8_t(second.size()), 0});
  two.insert(two.end(), second.begin(), second.end());
  TExactSource twoSource(two, "p.g9b");
  const auto twoBitmap = MakeReader<TCvG9BEngine>(*twoSource)->Load();
  EXPECT_EQ(std::vector<int32_t>({twoBitmap->GetPixel(0, 0), twoBitmap->GetPixel(1, 0), twoBitmap->GetPixel(2, 0),
                                  twoBitmap->GetPixel(3, 0)}),
            std::vector<int32_t>({5, 5, 5, 9}));
  two[RawFile(8, 64, 4, 4, 0).size() + 3 + 2] = 0x01;  // the offset byte: distance 2
  TExactSource badSource(two, "p.g9b");
  const auto badBitmap = MakeReader<TCvG9BEngine>(*badSource)->Load();
  EXPECT_EQ(std::vector<int32_t>({badBitmap->GetPixel(0, 0), badBitmap->GetPixel(1, 0), badBitmap->GetPixel(2, 0),
                                  badBitmap->GetPixel(3, 0)}),
            std::vector<int32_t>({5, 0, 0, 0}));
}

TEST(G9BReader, ShortRawDataEndsQuietly) {
  for (const auto& mode : std::vector<std::pair<int32_t, int32_t>>{{2, 0}, {4, 0}, {8, 0}, {8, 64}, {8, 128}, {8, 192},
                                                                   {16, 0}}) {
    TBytes file = RawFile(mode.first, mode.second, 8, 4, 3);
    std::fill(file.end() - 3, file.end(), 0x5A);
    TExactSource source(file, "p.g9b");
    const auto reader = MakeReader<TCvG9BEngine>(*source);
    ExpectPictureOrError(*reader);
  }
}

TEST(G9BReader, ACutRawFileShowsTheRowsPresent) {
  // 4 x 8000 of 16 bits with 20 bytes of data: two whole rows and half a third.
  TBytes file = RawFile(16, 0, 4, 8000, 20);
  for (size_t i = file.size() - 20; i < file.size(); ++i) file[i] = 0xFF;
  TExactSource source(file, "p.g9b");
  const auto reader = MakeReader<TCvG9BEngine>(*source);
  EXPECT_EQ(reader->Width(), 4);
  EXPECT_EQ(reader->Height(), 3);
  const auto bitmap = reader->Load();
  ASSERT_EQ(bitmap->Height(), 3);
  EXPECT_EQ(bitmap->GetPixel(1, 2), 0xFFFFFF);
  EXPECT_EQ(bitmap->GetPixel(2, 2), 0);

  // A packed body codes at most 16000 bytes a block: 20 bytes cannot make
  // 8000 x 8000 of 16 bits, nor does the reader claim them.
  TBytes packed = RawFile(16, 0, 4, 4, 4);
  for (size_t at : {8, 10}) packed[at] = 8000 & 0xFF, packed[at + 1] = 8000 >> 8;
  packed[12] = 1;
  packed[packed.size() - 4] = 255;
  EXPECT_TRUE(TCvG9BEngine::Detect(*TExactSource(packed, "p.g9b")).Empty());
  EXPECT_THROW(MakeReader<TCvG9BEngine>(*TExactSource(packed, "p.g9b")), Exception);
}

}  // namespace
