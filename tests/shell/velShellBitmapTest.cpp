// Device-independent bitmap functions.
#include "shell/velShellBaseExtension.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Owns one DIB section for a test: Bits points at the section's pixel memory and stays valid only
// until the destructor deletes Handle.
struct TBitmap {
  HBITMAP Handle = nullptr;
  uint8_t* Bits = nullptr;
  TBitmap(int32_t AWidth, int32_t AHeight, int32_t ABitCount, const RGBQUAD* AColors = nullptr) {
    void* bits = nullptr;
    Handle = CreateDibSection(AWidth, AHeight, ABitCount, &bits, AColors);
    Bits = static_cast<uint8_t*>(bits);
  }
  ~TBitmap() { DeleteObject(Handle); }
};

// Copies every pixel row of a bitmap into a buffer sized by GetBitmapImageSize, so row padding is
// included and byte offsets match the section's own layout.
std::vector<uint8_t> AllBits(HBITMAP ABitmap) {
  std::vector<uint8_t> bits(size_t(GetBitmapImageSize(ABitmap)));
  ReadDibBits(ABitmap, bits.data(), nullptr, 0, -1);
  return bits;
}

}  // namespace

TEST(DibGeometry, RowsAndColourTables) {
  // Rows round up to whole 32-bit words: 1 pixel at 1 bit needs 4 bytes, 3 pixels at 24 bits need
  // 9 bytes padded to 12, and 5 pixels at 16 bits need 10 bytes padded to 12.
  EXPECT_EQ(DibBytesPerLine(1, 1), 4);
  EXPECT_EQ(DibBytesPerLine(3, 24), 12);
  EXPECT_EQ(DibBytesPerLine(5, 15), DibBytesPerLine(5, 16));
  EXPECT_EQ(DibBytesPerLine(5, 16), 12);
  // Only the 1-, 4- and 8-bit depths carry a palette, of 2 to the power of the depth entries;
  // depth 0 and the deeper depths have none.
  for (auto [bits, colors] : {std::pair{1, 2}, {4, 16}, {8, 256}, {0, 0}, {16, 0}, {24, 0}, {32, 0}})
    EXPECT_EQ(DibColorCount(bits), colors) << bits;
  // Masks exist for 1 to 8 low bits; both 0 and 9 give 0.
  EXPECT_EQ(LowBitMask(0), 0);
  EXPECT_EQ(LowBitMask(9), 0);
  EXPECT_EQ(LowBitMask(8), 0xFF);
  EXPECT_EQ(LowBitMask(4), 0x0F);
}

TEST(DibQueries, SizeDepthAndFailure) {
  // Seven 24-bit pixels take 21 bytes, padded to 24 per row, so three rows make the 72-byte image.
  TBitmap bitmap(7, 3, 24);
  EXPECT_EQ(GetBitmapBitsPerPixel(bitmap.Handle), 24);
  EXPECT_EQ(SizeWidth(GetBitmapSize(bitmap.Handle)), 7);
  EXPECT_EQ(SizeHeight(GetBitmapSize(bitmap.Handle)), 3);
  EXPECT_EQ(GetBitmapImageSize(bitmap.Handle), 24 * 3);
  BITMAPINFO info;
  InitBitmapInfo(bitmap.Handle, info);
  // The negative height marks the rows as stored top-down.
  EXPECT_EQ(info.bmiHeader.biHeight, -3);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 72u);
  // A null handle and a zero-width request both raise EOutOfResources rather than returning null.
  EXPECT_THROW(GetBitmapBitsPerPixel(nullptr), EOutOfResources);
  EXPECT_THROW(CreateDibSection(0, 4, 8, nullptr, nullptr), EOutOfResources);
}

TEST(DibPixels, DecodesEveryDepth) {
  RGBQUAD colors[256] = {};
  colors[1] = RGBQUAD{0x10, 0x20, 0x30, 0};
  colors[5] = RGBQUAD{0x40, 0x50, 0x60, 0};
  const uint8_t oneBit[] = {0x40};  // second pixel set
  const uint8_t* cursor = oneBit;
  // Sub-byte depths count bitPos from the byte's top bit: 0x40 has bit 1 set, so index 1 picks
  // colors[1], whose blue, green and red bytes give 0xFF302010 with alpha forced opaque; only
  // bitPos moves, not the cursor.
  int32_t bitPos = 1;
  EXPECT_EQ(ReadDibPixel(cursor, bitPos, 1, colors), 0xFF302010u);
  EXPECT_EQ(bitPos, 2);
  const uint8_t fourBit[] = {0x05};
  cursor = fourBit;
  // At bitPos 4 the low nibble, 5, is read; bitPos then wraps to 0 and the cursor steps to the
  // next byte.
  bitPos = 4;
  EXPECT_EQ(ReadDibPixel(cursor, bitPos, 4, colors), 0xFF605040u);
  EXPECT_EQ(bitPos, 0);
  EXPECT_EQ(cursor, fourBit + 1);
  const uint8_t word[] = {0xFF, 0xFF};  // 5-5-5 white, bit 15 ignored
  cursor = word;
  // Each 5-bit field of 0x1F is shifted up 3 bits to 0xF8, and alpha is set to 0xFF.
  EXPECT_EQ(ReadDibPixel(cursor, bitPos, 16, colors), 0xFFF8F8F8u);
  const uint8_t bgra[] = {1, 2, 3, 4};
  cursor = bgra;
  // A 32-bit pixel keeps its fourth byte as alpha, while a 24-bit pixel reads three bytes and gets
  // alpha 0xFF.
  EXPECT_EQ(ReadDibPixel(cursor, bitPos, 32, colors), 0x04030201u);
  cursor = bgra;
  EXPECT_EQ(ReadDibPixel(cursor, bitPos, 24, colors), 0xFF030201u);
  cursor = bgra;
  try {
    ReadDibPixel(cursor, bitPos, 2, colors);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Not supported yet");
  }
}

TEST(DibOperations, AlphaIsSeenOnlyInDeepBitmapsWithAlpha) {
  // A 24-bit bitmap reports no alpha even with every byte 0xFF; a 32-bit one reports it once an
  // alpha byte is nonzero, here byte 15, the alpha of the fourth pixel.
  TBitmap rgb(2, 2, 24);
  std::memset(rgb.Bits, 0xFF, size_t(GetBitmapImageSize(rgb.Handle)));
  EXPECT_FALSE(BitmapHasAlpha(rgb.Handle));
  TBitmap argb(2, 2, 32);
  std::memset(argb.Bits, 0x7F, 3);
  EXPECT_FALSE(BitmapHasAlpha(argb.Handle));
  argb.Bits[15] = 1;
  EXPECT_TRUE(BitmapHasAlpha(argb.Handle));
}

TEST(DibOperations, MonochromeMaskByBrightness) {
  TBitmap grey(2, 1, 24);
  std::memset(grey.Bits, 128, 3);
  std::memset(grey.Bits + 3, 127, 3);
  HBITMAP mask = CreateMonochromeMask(grey.Handle);
  EXPECT_EQ(GetBitmapBitsPerPixel(mask), 1);
  // The first pixel lands in the mask's top bit, so only the bright first pixel gives 0x80.
  EXPECT_EQ(AllBits(mask)[0], 0x80);  // 128.0 is bright, 127.0 is not
  DeleteObject(mask);
  // A depth that ReadDibPixel cannot decode makes the mask fail with the same message.
  TBitmap twoBit(4, 1, 2);
  try {
    CreateMonochromeMask(twoBit.Handle);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Not supported yet");
  }
}

TEST(DibOperations, NearestNeighbourScaling) {
  RGBQUAD colors[256] = {};
  TBitmap source(3, 1, 4, colors);
  // Nibbles 1, 2 and 3 are the three pixels; the low half of 0x30 is row padding.
  source.Bits[0] = 0x12;
  source.Bits[1] = 0x30;
  HBITMAP doubled = ScaleBitmap(source.Handle, MakeSize(6, 1));
  const std::vector<uint8_t> bits = AllBits(doubled);
  // Doubling repeats each nibble, 1 1 2 2 3 3, which packs as 0x11, 0x22, 0x33.
  EXPECT_EQ(bits[0], 0x11);
  EXPECT_EQ(bits[1], 0x22);
  EXPECT_EQ(bits[2], 0x33);
  DeleteObject(doubled);
  HBITMAP same = ScaleBitmap(source.Handle, MakeSize(3, 1));
  // Scaling to the same size leaves the bits unchanged.
  EXPECT_EQ(AllBits(same), AllBits(source.Handle));
  DeleteObject(same);

  TBitmap wide(2, 2, 24);
  for (int i = 0; i < 6; ++i) wide.Bits[i] = uint8_t(i + 1);  // top row
  // Shrinking to 1×1 keeps the top-left pixel, bytes 1, 2, 3.
  HBITMAP halved = ScaleBitmap(wide.Handle, MakeSize(1, 1));
  EXPECT_EQ(AllBits(halved)[0], 1);
  EXPECT_EQ(AllBits(halved)[2], 3);
  DeleteObject(halved);
}

TEST(DibOperations, MaskBecomesAlpha) {
  TBitmap color(2, 1, 32);
  std::memset(color.Bits, 0x55, 8);
  TBitmap mask(2, 1, 1);
  mask.Bits[0] = 0x40;  // second pixel transparent
  // The set mask bit, the second pixel's, clears that pixel to all zeros; the pixel with an unset
  // bit keeps its colour and gets alpha 0xFF.
  ApplyMaskAsAlpha(color.Handle, mask.Handle);
  const std::vector<uint8_t> bits = AllBits(color.Handle);
  EXPECT_EQ((std::vector<uint8_t>(bits.begin(), bits.begin() + 8)),
            (std::vector<uint8_t>{0x55, 0x55, 0x55, 0xFF, 0, 0, 0, 0}));
}
