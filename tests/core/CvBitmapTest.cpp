/*
 * Tests for the DIB-backed bitmaps at 1, 4, 8 and 24 bits, the screens laid over a caller's buffer
 * or a stream's memory, and the bitmap lists. The tests cover row layout and padding, mirroring
 * and range checks, and what colour tables, copies, frames and released memory carry. Out-of-range
 * access must raise an Exception whose message is "Internal error" and leave memory untouched. The
 * helpers below build palettes, bitmaps of a chosen depth, and that expectation.
 */
#include "core/CvBitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/CvStream.h"

namespace {

// Colours are added in the given order, so index i of the palette is the i-th colour listed.
TCvPalette256 MakePalette(std::initializer_list<TCvStdRGBColor> AColors) {
  TCvPalette256 p;
  for (const auto& c : AColors) p.AddStdRGB(c);
  return p;
}

// Any depth other than 1, 4 or 8 gives a 24-bit bitmap. The 1-bit one gets no palette; the 4- and
// 8-bit ones share one static 16-colour palette, built once, whose entry i is (i*16, 255-i*16, i),
// e.g. entry 2 is (32, 223, 2).
std::unique_ptr<TCvBitmap> MakeBitmap(int32_t ABits, int32_t AWidth, int32_t AHeight) {
  static const TCvPalette256 kPalette16 = [] {
    TCvPalette256 p;
    for (int i = 0; i < 16; ++i) p.AddRGB(uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i));
    return p;
  }();
  switch (ABits) {
    case 1: return std::make_unique<TCvBitmap1>(AWidth, AHeight, nullptr);
    case 4: return std::make_unique<TCvBitmap4>(AWidth, AHeight, &kPalette16);
    case 8: return std::make_unique<TCvBitmap8>(AWidth, AHeight, &kPalette16);
    default: return std::make_unique<TCvBitmap24>(AWidth, AHeight);
  }
}

// Passes only if AAction throws an Exception with the message "Internal error"; returning normally
// is a failure, and an exception of another type escapes the catch.
void ExpectInternalError(const std::function<void()>& AAction) {
  try {
    AAction();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Internal error");
  }
}

}  // namespace

// Every row is padded to 32 bits, the pixels fill the row from its first
// byte, and nothing of a pixel reaches the padding.
TEST(CvBitmap, RowsArePaddedTo32BitsAndPixelsStayInsideThem) {
  // maxValue sets every bit of a pixel (1, 15, 255 or 0xFFFFFF), so any pixel bit that spills into
  // the padding would show up below.
  for (int32_t bits : {1, 4, 8, 24}) {
    const int32_t maxValue = bits == 24 ? 0xFFFFFF : (1 << bits) - 1;
    for (int32_t width = 1; width <= 33; ++width) {
      SCOPED_TRACE("bits " + std::to_string(bits) + ", width " + std::to_string(width));
      const int32_t height = 2;
      auto bmp = MakeBitmap(bits, width, height);
      // Row bits rounded up to whole 32-bit words, in bytes: width 9 at 4 bits is 36 bits, (36 +
      // 31) / 32 = 2 words, 8 bytes.
      const int32_t expectedLine = (width * bits + 31) / 32 * 4;
      ASSERT_EQ(bmp->BytesPerLine(), expectedLine);
      ASSERT_EQ(bmp->Handle()->BytesPerLine, expectedLine);
      ASSERT_EQ(bmp->Handle()->Bits.size(), size_t(expectedLine * height));

      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) bmp->SetPixel(x, y, maxValue);
      // Bits are read most significant first, so the first usedBits bits of each row must be 1 and
      // every padding bit 0.
      const int32_t usedBits = width * bits;
      for (int32_t row = 0; row < height; ++row) {
        const uint8_t* line = bmp->Handle()->Bits.data() + size_t(row) * size_t(expectedLine);
        for (int32_t bit = 0; bit < expectedLine * 8; ++bit) {
          const int v = (line[bit / 8] >> (7 - bit % 8)) & 1;
          ASSERT_EQ(v, bit < usedBits ? 1 : 0) << "row " << row << " bit " << bit;
        }
      }
    }
  }
}

TEST(CvBitmap, KnownLineSizes) {
  EXPECT_EQ(TCvBitmap24(3, 1).BytesPerLine(), 12);
  // 33 one-bit pixels need 33 bits, one more than a word, so two words make 8 bytes; the 24-bit
  // line above is 72 bits rounded to 96, 12 bytes.
  EXPECT_EQ(TCvBitmap1(33, 1, nullptr).BytesPerLine(), 8);
}

// Row 0 is the top of the picture and the last row of the DIB memory.
TEST(CvBitmap, RowsAreBottomUpInMemoryAndTopDownThroughAccessors) {
  TCvPalette256 pal;
  for (int i = 0; i < 16; ++i) pal.AddRGB(uint8_t(i), 0, 0);
  // Each row is 4 pixels of 4 bits, 16 bits, padded to 4 bytes; pixel 0 takes the high nibble, so
  // 5 then 10 give 0x5A.
  TCvBitmap4 bmp(4, 3, &pal);
  bmp.SetPixel(0, 0, 5);
  bmp.SetPixel(1, 0, 10);
  EXPECT_EQ(bmp.GetPixel(0, 0), 5);
  EXPECT_EQ(bmp.GetPixel(1, 0), 10);
  EXPECT_EQ(bmp.GetScanline(0)[0], 0x5A);
  const auto& bits = bmp.Handle()->Bits;
  // Row 0 starts at (Height - 1) * 4 = 8, the last row of the memory; bits[0] belongs to row 2,
  // which was never written.
  EXPECT_EQ(bmp.GetScanline(0), bits.data() + 2 * 4);
  EXPECT_EQ(bits[2 * 4], 0x5A);
  EXPECT_EQ(bits[0], 0);
}

TEST(CvBitmap, TwentyFourBitPixelsAreBlueGreenRed) {
  TBitmap32 src(2, 1);
  // The top byte of the 32-bit colour is dropped, and 24-bit memory holds blue, green, red:
  // 0x123456 is stored as 0x56 0x34 0x12.
  src.SetPixel(0, 0, 0x80123456);
  src.SetPixel(1, 0, 0xFFABCDEF);
  auto bmp = TCvBitmap24::CreateFromBitmap32(src);
  const uint8_t* row = bmp->GetScanline(0);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}));
  EXPECT_EQ(bmp->GetPixel(1, 0), 0xABCDEF);
  EXPECT_EQ(bmp->GetStdRGB(0, 0), StdRGBColor(0x12, 0x34, 0x56));
  // SetRGBPixel keeps only the low 24 bits, so 0x7F010203 reads back as 0x010203.
  bmp->SetRGBPixel(0, 0, 0x7F010203);
  EXPECT_EQ(bmp->GetRGBPixel(0, 0), 0x010203);
}

// Mirrored maps column X to Width - 1 - X for every container; rows stay.
TEST(CvBitmapData, MirroredMapsXToWidthMinusOneMinusX) {
  // 64 bytes hold every 9 x 3 screen here; the largest, 16 bits, needs 18 bytes per row, 54 in
  // all.
  std::vector<uint8_t> buffer(64);
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TCvBitmapData>()> make;
    int32_t value;
  };
  const int32_t w = 9, h = 3;
  const std::vector<Case> cases = {
    {"bitmap 1", [&] { return MakeBitmap(1, w, h); }, 1},
    {"bitmap 4", [&] { return MakeBitmap(4, w, h); }, 11},
    {"bitmap 8", [&] { return MakeBitmap(8, w, h); }, 200},
    {"bitmap 24", [&] { return MakeBitmap(24, w, h); }, 0x123456},
    {"screen 1", [&] { return std::make_unique<TCvScreen1>(w, h, std::span(buffer)); }, 1},
    {"screen 2", [&] { return std::make_unique<TCvScreen2>(w, h, std::span(buffer)); }, 2},
    {"screen 4", [&] { return std::make_unique<TCvScreen4>(w, h, std::span(buffer)); }, 13},
    {"screen 8", [&] { return std::make_unique<TCvScreen8>(w, h, std::span(buffer)); }, 77},
    {"screen 16", [&] { return std::make_unique<TCvScreen16>(w, h, std::span(buffer)); }, 0xBEEF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t x = 0; x < w; ++x) {
      // Cleared before each construction so every screen starts all zero and only the one write
      // below can change it.
      std::fill(buffer.begin(), buffer.end(), 0);
      auto data = c.make();
      ASSERT_FALSE(data->Mirrored());
      data->SetMirrored(true);
      // A write at x through the mirrored view must land at column w - 1 - x of the plain view,
      // e.g. x 0 at column 8, and nowhere else.
      data->SetPixel(x, 1, c.value);
      EXPECT_EQ(data->GetPixel(x, 1), c.value);
      data->SetMirrored(false);
      for (int32_t px = 0; px < w; ++px)
        for (int32_t y = 0; y < h; ++y)
          ASSERT_EQ(data->GetPixel(px, y), px == w - 1 - x && y == 1 ? c.value : 0) << "x " << x << " px " << px;
    }
  }
}

TEST(CvScreen, BitLayouts) {
  std::vector<uint8_t> buf(8, 0);
  // Two bits per pixel, four pixels per byte, first pixel highest: value 3 at pixel 1 is 0x30.
  TCvScreen2 s2(8, 2, buf);
  s2.SetPixel(1, 0, 3);
  EXPECT_EQ(buf[0], 0x30);
  s2.SetPixel(1, 0, 1);
  s2.SetPixel(0, 0, 2);
  // Pixel 1 rewritten to 1 (0x10) and pixel 0 set to 2 (0x80) give 0x90; each write clears only
  // its own two bits.
  EXPECT_EQ(buf[0], 0x90) << "the other pixels of the byte stay";
  EXPECT_EQ(s2.BytesPerLine(), 2);
  EXPECT_EQ(s2.GetPixel(0, 0), 2);

  // Screen rows are packed to whole bytes with no 32-bit padding: 9 one-bit pixels take 2 bytes, 3
  // four-bit pixels 2, 3 sixteen-bit pixels 6.
  EXPECT_EQ(TCvScreen1(9, 1, buf).BytesPerLine(), 2);
  EXPECT_EQ(TCvScreen4(3, 1, buf).BytesPerLine(), 2);
  EXPECT_EQ(TCvScreen16(3, 1, buf).BytesPerLine(), 6);

  std::fill(buf.begin(), buf.end(), 0);
  TCvScreen16 s16(2, 2, buf);
  // Sixteen-bit pixels are stored low byte first and keep only the low 16 bits, so 0x12345 is
  // written and read as 0x2345.
  s16.SetPixel(0, 0, 0x12345);
  EXPECT_EQ(buf[0], 0x45);
  EXPECT_EQ(buf[1], 0x23);
  EXPECT_EQ(s16.GetPixel(0, 0), 0x2345);
  s16.SetPixel(1, 1, 0xFFFF);
  // Pixel (1, 1) lies at row offset 4 plus 2, bytes 6 and 7.
  EXPECT_EQ(buf[6], 0xFF);
  EXPECT_EQ(buf[7], 0xFF);

  std::fill(buf.begin(), buf.end(), 0);
  // Screen rows are top-down: row 1 of a 4-pixel, 4-bit screen starts at byte 2; 0x1A keeps its
  // low nibble 0xA, high nibble first, so with 7 the byte is 0xA7.
  TCvScreen4 s4(4, 2, buf);
  s4.SetPixel(0, 1, 0x1A);
  s4.SetPixel(1, 1, 0x7);
  EXPECT_EQ(buf[2], 0xA7);
  EXPECT_EQ(s4.GetScanline(1), buf.data() + 2);

  std::fill(buf.begin(), buf.end(), 0);
  // Ten pixels take 2 bytes per row; pixel 9 of row 1 is the second bit of byte 3, 0x40; any
  // non-zero value sets it and 0 clears it.
  TCvScreen1 s1(10, 2, buf);
  s1.SetPixel(9, 1, 5);
  EXPECT_EQ(buf[3], 0x40);
  s1.SetPixel(9, 1, 0);
  EXPECT_EQ(buf[3], 0x00);
}

// A screen over a buffer shorter than its layout, or a position outside it,
// raises instead of writing outside the buffer.
TEST(CvScreen, OutOfRangeAccessRaisesAndWritesNothing) {
  // Twelve bytes of 0xEE with the buffer in the middle ten, so a stray write at either end changes
  // a sentinel.
  std::vector<uint8_t> memory(12, 0xEE);
  const std::span<uint8_t> buffer(memory.data() + 1, 10);  // sentinels at both ends
  std::fill(buffer.begin(), buffer.end(), 0);
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TCvBitmapData>()> make;
    int32_t x, y;
  };
  // 4 x 4 layouts that need more than the 10 bytes given.
  const std::vector<Case> cases = {
    {"screen 8 past the buffer", [&] { return std::make_unique<TCvScreen8>(4, 4, buffer); }, 2, 2},
    {"screen 16 past the buffer", [&] { return std::make_unique<TCvScreen16>(4, 4, buffer); }, 1, 1},
    {"screen 16 last row", [&] { return std::make_unique<TCvScreen16>(4, 4, buffer); }, 3, 3},
    {"screen 1 negative x", [&] { return std::make_unique<TCvScreen1>(4, 4, buffer); }, -1, 0},
    {"screen 2 x = width", [&] { return std::make_unique<TCvScreen2>(4, 4, buffer); }, 4, 0},
    {"screen 4 y = height", [&] { return std::make_unique<TCvScreen4>(4, 4, buffer); }, 0, 4},
    {"screen 8 negative y", [&] { return std::make_unique<TCvScreen8>(4, 4, buffer); }, 0, -1},
  };
  // Each case reaches an offset past 10 bytes or a coordinate outside 4 x 4: screen 16 at (1, 1)
  // is 4 * 2 * 1 + 2 = byte 10, one past the end.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = c.make();
    ExpectInternalError([&] { screen->SetPixel(c.x, c.y, 0xFF); });
    ExpectInternalError([&] { screen->GetPixel(c.x, c.y); });
    // Width - 1 - x mirrored back is x again; for x = -1 it asks for column 4, still outside.
    screen->SetMirrored(true);  // the same physical position, now reached mirrored
    ExpectInternalError([&] { screen->SetPixel(screen->Width() - 1 - c.x, c.y, 0xFF); });
  }
  EXPECT_EQ(memory.front(), 0xEE);
  EXPECT_EQ(memory.back(), 0xEE);
  for (uint8_t b : buffer) EXPECT_EQ(b, 0);

  // Pixel (1, 2) of a 4-byte-per-row screen is byte 2 * 4 + 1 = 9, the last byte; row 1 spans
  // bytes 4 to 7, row 2 would need 8 to 11.
  TCvScreen8 s8(4, 4, buffer);
  s8.SetPixel(1, 2, 9);  // byte 9, the last one: still fine
  EXPECT_EQ(buffer[9], 9);
  EXPECT_NE(s8.GetScanline(1), nullptr);
  ExpectInternalError([&] { s8.GetScanline(2); });  // row 2 ends past the buffer
  ExpectInternalError([&] { s8.GetScanline(-1); });
  EXPECT_EQ(memory.back(), 0xEE);
}

// Width 5 and height 2 make x 5 and y 2 one past the last pixel.
TEST(CvBitmap, OutOfRangePixelsRaise) {
  for (int32_t bits : {1, 4, 8, 24}) {
    SCOPED_TRACE(bits);
    auto bmp = MakeBitmap(bits, 5, 2);
    ExpectInternalError([&] { bmp->SetPixel(5, 0, 1); });
    ExpectInternalError([&] { bmp->SetPixel(0, 2, 1); });
    ExpectInternalError([&] { bmp->GetPixel(-1, 0); });
    ExpectInternalError([&] { bmp->GetScanline(2); });
  }
}

// Sixteen bytes fit a 4 x 4 eight-bit screen exactly, pixel (3, 3) at byte 15; a 5 x 4 layout puts
// pixel (1, 3) at byte 16, past the stream.
TEST(CvScreen, LiesOverAStreamsMemory) {
  TCvStreamList streams;
  TCvStream* scr = streams.Add("scr", 16);
  TCvScreen8 screen(4, 4, StreamBytes(*scr));
  screen.SetPixel(3, 3, 0x42);
  EXPECT_EQ(scr->Memory()[15], 0x42);
  ExpectInternalError([&] { TCvScreen8(5, 4, StreamBytes(*scr)).SetPixel(1, 3, 1); });
}

TEST(CvScreen, InvertPixels) {
  // Nine pixels take two bytes; inverting flips the first nine bits only, so 0x81 loses its top
  // bit and keeps the rest, 0x01.
  std::vector<uint8_t> buf = {0xF0, 0x81};
  TCvScreen1 s(9, 1, buf);
  InvertPixels(s);
  EXPECT_EQ(buf[0], 0x0F);
  EXPECT_EQ(buf[1], 0x01) << "bits beyond the width are not pixels";
}

// The two colours of a 1-bit bitmap are those of its colour table, and every
// copy keeps them.
TEST(CvBitmap1, KeepsItsTwoColoursThroughCopies) {
  // Without a palette the colour table is black then white while Palette() holds no colours.
  const TCvStdRGBColor blue{0, 0, 255}, yellow{255, 255, 0}, black{0, 0, 0}, white{255, 255, 255};
  const TCvPalette256 by = MakePalette({blue, yellow});
  struct Case {
    const char* name;
    const TCvPalette* palette;
    TCvStdRGBColor c0, c1;
  } cases[] = {{"palette blue/yellow", &by, blue, yellow}, {"no palette", nullptr, black, white}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCvBitmap1 bmp(3, 2, c.palette);
    EXPECT_EQ(bmp.Palette()->Count(), c.palette ? 2 : 0);
    bmp.SetPixel(1, 0, 1);
    bmp.SetPixel(2, 1, -7);  // any non-zero value sets the bit
    EXPECT_EQ(bmp.GetPixel(2, 1), 1);

    auto like = bmp.CreateLike(4, 4);
    // Zoomed 2 x 3, pixel (1, 0) covers x 2 to 3 and y 0 to 2, and pixel (2, 1) covers x 4 to 5
    // and y 3 to 5, hence the probes below.
    auto zoomed = bmp.CreateZoomed(2, 3);
    const TBitmap32 preview = bmp.ToBitmap32(1, 1);
    for (const TCvBitmap* b : std::vector<const TCvBitmap*>{&bmp, like.get(), zoomed.get()}) {
      ASSERT_EQ(b->ColorTable().size(), 2u);
      // Colour table entries are 0x00RRGGBB.
      EXPECT_EQ(b->ColorTable()[0], uint32_t(c.c0.R << 16 | c.c0.G << 8 | c.c0.B));
      EXPECT_EQ(b->ColorTable()[1], uint32_t(c.c1.R << 16 | c.c1.G << 8 | c.c1.B));
      EXPECT_EQ(b->Handle()->ColorTable, b->ColorTable());
    }
    EXPECT_EQ(bmp.GetStdRGB(0, 0), c.c0);
    EXPECT_EQ(bmp.GetStdRGB(1, 0), c.c1);
    EXPECT_EQ(like->GetStdRGB(0, 0), c.c0);
    EXPECT_EQ(zoomed->GetStdRGB(3, 2), c.c1) << "zoomed copy of pixel (1, 0)";
    EXPECT_EQ(zoomed->GetStdRGB(0, 0), c.c0);
    EXPECT_EQ(zoomed->GetStdRGB(5, 5), c.c1) << "zoomed copy of pixel (2, 1)";
    EXPECT_EQ(preview.GetPixel(1, 0), CvColor32(c.c1.R, c.c1.G, c.c1.B));
    EXPECT_EQ(preview.GetPixel(0, 0), CvColor32(c.c0.R, c.c0.G, c.c0.B));

    TCvPalette256 collected;
    bmp.CollectColors(&collected);
    ASSERT_EQ(collected.Count(), 2);
    EXPECT_EQ(collected.GetStdRGB(0), c.c0) << "sorted by luminance";
    EXPECT_EQ(collected.GetStdRGB(1), c.c1);
  }
}

TEST(CvBitmap, ToBitmap32RepeatsPixelsInBlocks) {
  // Only three colours, so the pixel value 3 has no entry; ToBitmap32 shows it as opaque black
  // rather than raising.
  TCvPalette256 pal = MakePalette({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}});
  TCvBitmap4 bmp(4, 4, &pal);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) bmp.SetPixel(x, y, (x + y) % 4);  // 3 is beyond the palette
  // Each source pixel becomes a 2 x 3 block, so output (x, y) comes from (x / 2, y / 3).
  const TBitmap32 big = bmp.ToBitmap32(2, 3);
  ASSERT_EQ(big.Width(), 8);
  ASSERT_EQ(big.Height(), 12);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const int32_t v = (x / 2 + y / 3) % 4;
      const TColor32 expected = v < 3 ? 0xFF000000u | uint32_t(pal.GetRGBQuad(v)) : 0xFF000000u;
      ASSERT_EQ(big.GetPixel(x, y), expected) << x << "," << y;
    }
  // A zero scale factor in either direction raises.
  ExpectInternalError([&] { bmp.ToBitmap32(0, 1); });
  ExpectInternalError([&] { bmp.CreateZoomed(1, 0); });

  TCvBitmap24 rgb(1, 1);
  rgb.SetPixel(0, 0, 0x123456);
  EXPECT_EQ(rgb.ToBitmap32(1, 1).GetPixel(0, 0), 0xFF123456u);
}

TEST(CvBitmap, CollectColors) {
  // Entries 1 and 2 are the same colour; the scan finds it once.
  const TCvPalette256 pal = MakePalette({{255, 255, 255}, {200, 0, 0}, {200, 0, 0}, {0, 0, 0}});
  TCvBitmap4 bmp(3, 1, &pal);
  bmp.SetPixel(0, 0, 0);
  bmp.SetPixel(1, 0, 1);
  bmp.SetPixel(2, 0, 2);
  // The target already holds one colour and ends with two, so CollectColors replaces its content,
  // sorted by luminance: red before white, and black, used by no pixel, left out.
  TCvPalette256 out = MakePalette({{1, 2, 3}});
  bmp.CollectColors(&out);
  ASSERT_EQ(out.Count(), 2);
  EXPECT_EQ(out.GetStdRGB(0), StdRGBColor(200, 0, 0));
  EXPECT_EQ(out.GetStdRGB(1), StdRGBColor(255, 255, 255));

  // A pixel value beyond the palette is an internal error, not a stray read.
  TCvBitmap8 bad(2, 1, &pal);
  // Index 4 is past the four entries 0 to 3 of pal.
  bad.SetPixel(1, 0, 4);
  ExpectInternalError([&] { bad.CollectColors(&out); });

  TCvBitmap24 rgb(2, 2);
  TCvPalette256 untouched = MakePalette({{1, 2, 3}, {0, 0, 0}});
  // A 24-bit bitmap leaves the target as it was.
  rgb.CollectColors(&untouched);
  EXPECT_EQ(untouched.GetStdRGB(0), StdRGBColor(1, 2, 3));
  bmp.CollectColors(nullptr);  // no target: nothing happens
}

TEST(CvBitmap, CreateLikeAndZoomedKeepClassAndPalette) {
  const TCvPalette256 pal = MakePalette({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
  TCvBitmap8 bmp(2, 1, &pal);
  bmp.SetPixel(1, 0, 2);
  bmp.AddFrame(nullptr);
  // Zoomed 3 x 2, pixel (1, 0) with value 2 covers x 3 to 5 of both rows; x 2 still comes from
  // pixel 0.
  auto z = bmp.CreateZoomed(3, 2);
  ASSERT_NE(dynamic_cast<TCvBitmap8*>(z.get()), nullptr);
  EXPECT_EQ(z->Width(), 6);
  EXPECT_EQ(z->Height(), 2);
  EXPECT_TRUE(z->Palette()->IsEqual(&pal));
  EXPECT_EQ(z->GetPixel(3, 1), 2);
  EXPECT_EQ(z->GetPixel(2, 1), 0);
  EXPECT_EQ(z->Frames(), nullptr) << "frames are not copied";
  auto like = TCvBitmap24(1, 1).CreateLike(2, 3);
  EXPECT_NE(dynamic_cast<TCvBitmap24*>(like.get()), nullptr);
  EXPECT_EQ(like->Palette(), nullptr);
}

// AddFrame picks the depth from the palette it is given: none gives 24 bits, 2 colours 1 bit, 3
// colours 4 bits, 17 colours 8 bits; every frame has the bitmap's size.
TEST(CvBitmap, FramesFollowThePaletteAndAreHandedOverByReleaseFrames) {
  const TCvPalette256 two = MakePalette({{0, 0, 0}, {9, 9, 9}});
  const TCvPalette256 three = MakePalette({{0, 0, 0}, {9, 9, 9}, {7, 7, 7}});
  TCvPalette256 many;
  for (int i = 0; i < 17; ++i) many.AddRGB(uint8_t(i), 0, 0);
  std::unique_ptr<TCvBitmapList> frames;
  {
    auto bmp = std::make_unique<TCvBitmap4>(5, 3, &three);
    EXPECT_EQ(bmp->Frames(), nullptr);
    EXPECT_EQ(bmp->ReleaseFrames(), nullptr);
    TCvBitmap* f24 = bmp->AddFrame(nullptr);
    TCvBitmap* f4 = bmp->AddFrame(&three);
    TCvBitmap* f1 = bmp->AddFrame(&two);
    TCvBitmap* f8 = bmp->AddFrame(&many);
    EXPECT_EQ(f24->BitsPerPixel(), 24);
    EXPECT_EQ(f4->BitsPerPixel(), 4);
    EXPECT_EQ(f1->BitsPerPixel(), 1);
    EXPECT_EQ(f8->BitsPerPixel(), 8);
    EXPECT_EQ(f4->Width(), 5);
    EXPECT_EQ(f4->Height(), 3);
    ASSERT_NE(bmp->Frames(), nullptr);
    EXPECT_EQ(bmp->Frames()->Count(), 4);
    EXPECT_EQ(bmp->Frames()->GetBitmap(1), f4);
    ExpectInternalError([&] { bmp->Frames()->GetBitmap(4); });

    // ReleaseFrames hands over the whole list; afterwards both Frames and a second ReleaseFrames
    // give null.
    frames = bmp->ReleaseFrames();
    EXPECT_EQ(bmp->Frames(), nullptr);
    EXPECT_EQ(bmp->ReleaseFrames(), nullptr);
  }
  // The bitmap is gone; its frames live on with the new owner.
  ASSERT_NE(frames, nullptr);
  ASSERT_EQ(frames->Count(), 4);
  // Frame 0 was added without a palette, so it is 24-bit and holds the full value.
  frames->GetBitmap(0)->SetPixel(4, 2, 0xABCDEF);
  EXPECT_EQ(frames->GetBitmap(0)->GetPixel(4, 2), 0xABCDEF);
}

TEST(CvBitmap, ReleaseHandleHandsOverThePixelMemory) {
  const TCvPalette256 pal = MakePalette({{0, 0, 0}, {255, 0, 0}});
  std::unique_ptr<TCvDIB> dib;
  {
    TCvBitmap8 bmp(3, 2, &pal);
    bmp.SetPixel(2, 0, 1);
    // After ReleaseHandle the bitmap has no memory, and every pixel or scanline access raises
    // instead of touching it.
    dib = bmp.ReleaseHandle();
    EXPECT_EQ(bmp.Handle(), nullptr);
    ExpectInternalError([&] { bmp.GetPixel(0, 0); });
    ExpectInternalError([&] { bmp.SetPixel(0, 0, 1); });
    ExpectInternalError([&] { bmp.GetScanline(0); });
  }
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->Width, 3);
  EXPECT_EQ(dib->Height, 2);
  EXPECT_EQ(dib->BitsPerPixel, 8);
  // Three 8-bit pixels, 3 bytes, padded to 4; row 0 is the last of two rows, so pixel (2, 0) is
  // byte 4 + 2.
  EXPECT_EQ(dib->BytesPerLine, 4);
  EXPECT_EQ(dib->ColorTable, (std::vector<uint32_t>{0x000000, 0xFF0000}));
  EXPECT_EQ(dib->Bits[4 + 2], 1) << "top row is the last row of the memory";
}

TEST(CvBitmapList, AddTakesOwnership) {
  TCvBitmap32List list;
  EXPECT_EQ(list.Count(), 0);
  auto b = std::make_unique<TBitmap32>(2, 2);
  TBitmap32* raw = b.get();
  // Add returns the new item's index, counting from 0.
  EXPECT_EQ(list.Add(std::move(b)), 0);
  EXPECT_EQ(list.Add(std::make_unique<TBitmap32>(1, 1)), 1);
  EXPECT_EQ(list.Bitmaps(0), raw);
  // A negative index raises rather than reading outside the list.
  ExpectInternalError([&] { list.GetBitmap(-1); });
}
