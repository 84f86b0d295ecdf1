// Multi Palette Picture reader: where the registers change along a line in
// each timing, that every line reads exactly its palette entries, the three
// colour forms, the header's size equation, the MPPH texts, and the mix of
// two frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvColor.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTMultiPalette.h"

using namespace open_test;
using namespace CvOpenPlatformAtariSTMultiPalette;

namespace {

// One row per mode number 0-3: the picture's width and height in pixels and the number of palette
// entries read for each line.
struct TModeSize {
  int32_t Width, Height, Entries;
};
constexpr TModeSize ModeSizes[] = {{320, 199, 52}, {320, 199, 46}, {320, 199, 54}, {416, 273, 48}};

// Gives the bytes in one frame's palette stream: Height × Entries colours of ABits each, rounded
// up to whole 16-bit words. For mode 0 at 9 bits that is 199 × 52 × 9 = 93132 bits, then (93132 +
// 15) / 16 = 5821 words, which is 11642 bytes.
int64_t PaletteBytes(int32_t AMode, int32_t ABits) {
  const TModeSize& m = ModeSizes[AMode];
  return (int64_t(m.Height) * m.Entries * ABits + 15) / 16 * 2;
}

// A file of mode AMode with AFlags, an extra header AExtra, and stream and
// pixel bytes from AFill(index).
template <class TFill>
TBytes MppFile(uint8_t AMode, uint8_t AFlags, const TBytes& AExtra, TFill AFill) {
  // Flag bits 0-1 pick the colour depth: 0 gives 9 bits, 1 gives 12, and both 2 and 3 give 15.
  const int32_t bits = (AFlags & 3) == 0 ? 9 : (AFlags & 3) == 1 ? 12 : 15;
  const TModeSize& m = ModeSizes[AMode];
  // One frame is its palette stream plus 4 bits per pixel. For mode 0 at 9 bits that is 11642 +
  // 320 × 199 / 2 = 43482 bytes.
  const int64_t frame = PaletteBytes(AMode, bits) + int64_t(m.Width) * m.Height / 2;
  // The header is the letters MPP, the mode, the flags and three zero bytes. The next line appends
  // the extra header's length as a big-endian 32-bit count, making 12 bytes before the extra
  // header.
  TBytes file = {'M', 'P', 'P', AMode, AFlags, 0, 0, 0};
  const auto x = uint32_t(AExtra.size());
  file.insert(file.end(), {uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x)});
  file.insert(file.end(), AExtra.begin(), AExtra.end());
  // Flag bit 2 asks for a second frame, which doubles the body after the extra header.
  const int64_t body = frame * ((AFlags & 4) ? 2 : 1);
  for (int64_t i = 0; i < body; ++i) file.push_back(AFill(i));
  return file;
}

// Copies every char, so strings made with the s suffix keep the embedded zero bytes that end each
// MPPH value.
TBytes MultiPaletteText(const std::string& A) { return TBytes(A.begin(), A.end()); }

TEST(OpenAtariMultiPalette, ChangePositionsAndEntriesPerLine) {
  // Mode 0 expects 38 change positions, each 4 apart: 16 from 33 to 93, 16 from 181 to 241 and 6
  // from 253 to 273. Only the change at 253 is black.
  std::vector<int32_t> mode0;
  for (int32_t x = 33; x <= 93; x += 4) mode0.push_back(x);
  for (int32_t x = 181; x <= 241; x += 4) mode0.push_back(x);
  for (int32_t x = 253; x <= 273; x += 4) mode0.push_back(x);
  std::vector<int32_t> got;
  for (const TCvMppChange& c : TCvAtariSTMultiPalettePicture::GetMppChanges(0)) {
    got.push_back(c.X);
    EXPECT_EQ(c.Black, c.X == 253) << c.X;
  }
  EXPECT_EQ(got, mode0);

  // Entries reloaded at the line start plus colours read by changes make E.
  const int32_t reloads[] = {15, 15, 15, 10};
  for (int32_t mode = 0; mode < 4; ++mode) {
    int32_t reads = reloads[mode];
    // Black changes read no palette entry. For mode 0, 15 reloads plus 37 non-black changes give
    // the 52 entries of ModeSizes.
    for (const TCvMppChange& c : TCvAtariSTMultiPalettePicture::GetMppChanges(mode)) reads += c.Black ? 0 : 1;
    EXPECT_EQ(reads, ModeSizes[mode].Entries) << "mode " << mode;
    EXPECT_EQ(TCvAtariSTMultiPalettePicture::GetMppEntriesPerLine(mode), ModeSizes[mode].Entries);
  }
  // Overscan: entries 0-5 are set only by changes 0-5, 16-21 and 32-37.
  std::set<int32_t> low;
  for (const TCvMppChange& c : TCvAtariSTMultiPalettePicture::GetMppChanges(3))
    if (c.Change % 16 < 6) low.insert(c.Change);
  EXPECT_EQ(low, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21, 32, 33, 34, 35, 36, 37}));
}

TEST(OpenAtariMultiPalette, ColourForms) {
  struct TCase {
    int32_t Depth;
    TBytes Bytes;
    int32_t Color;
  };
  // Depth is the flags' low two bits as MppFile reads them. Each case reads one colour from two
  // bytes. At 12 bits, 0xF0 0xF0 starts with the bits 1111 0000 1111, so red F, green 0 and blue F
  // give 0xFF00FF.
  const TCase cases[] = {
      {0, {0xE0, 0x00}, 0xFF0000},        // 9 bits: red 7
      {0, {0x00, 0x80}, 0x000024},        // blue 1
      {1, {0x80, 0x00}, 0x110000},        // 12 bits: red nibble 8 is STE level 1
      {1, {0xF0, 0xF0}, 0xFF00FF},
      // 15 bits (the first 15 of the two bytes): extra low bits 14-12, then STE nibbles.
      {3, {0x1E, 0x00}, 0xF70000},        // red nibble F without its extra bit: level 30
      {3, {0x9E, 0x00}, 0xFF0000},        // with it: 31
      {3, {0x20, 0x20}, 0x002108},        // green nibble 1 (STE level 2, 5-bit 4), blue's extra bit alone (1)
  };
  for (const TCase& c : cases) {
    TCvMppBitReader reader;
    reader.Init(TCvByteView(c.Bytes.data(), int64_t(c.Bytes.size())), c.Depth);
    int32_t color = -1;
    ASSERT_TRUE(reader.ReadColor(color));
    EXPECT_EQ(color, c.Color) << "depth " << c.Depth << " bytes " << int(c.Bytes[0]) << "," << int(c.Bytes[1]);
  }
  // A single byte holds 8 bits, fewer than the 9 a colour needs at depth 0, so ReadColor must
  // report failure.
  TCvMppBitReader reader;
  const TBytes one = {0xFF};
  reader.Init(TCvByteView(one.data(), 1), 0);
  int32_t color = 0;
  EXPECT_FALSE(reader.ReadColor(color));
}

TEST(OpenAtariMultiPalette, HeaderSizesDepthsAndTexts) {
  auto fill = [](int64_t AIndex) { return uint8_t(AIndex * 7); };
  // Flags 0 is named an ST picture, while 1 and 3 (12 and 15 bits) are named STE.
  for (uint8_t flags : {0, 1, 3}) {
    TExactSource source(MppFile(0, flags, {}, fill), "a.mpp");
    ASSERT_FALSE(TCvAtariSTMultiPalettePicture::Detect(*source).Empty()) << int(flags);
    EXPECT_EQ(MakeReader<TCvAtariSTMultiPalettePicture>(*source)->PlatformName(),
              flags == 0 ? "Atari ST" : "Atari STE");
  }
  // Three files must be declined: one byte past the size equation, a flags byte of 2 on a file
  // sized for 9 bits, and an extra-header length that is negative.
  TBytes file = MppFile(1, 0, {}, fill);
  TBytes longer = file;
  longer.push_back(0);
  TBytes depth2 = file;
  depth2[4] = 2;
  TBytes negative = MppFile(1, 0, TBytes(16, 0), fill);
  // Bytes 8-11 become FF FF FF F0, which read as a signed 32-bit count is -16.
  negative[8] = 0xFF;  // X = -16
  negative[11] = 0xF0;
  negative[9] = negative[10] = 0xFF;
  for (const TBytes* bad : {&longer, &depth2, &negative}) {
    TExactSource source(*bad, "a.mpp");
    EXPECT_TRUE(TCvAtariSTMultiPalettePicture::Detect(*source).Empty());
  }

  struct TCase {
    std::string Extra;
    std::string Text;
  };
  using namespace std::string_literals;
  // Each extra header is MPPH followed by four-letter tags, each with a zero-terminated value.
  // TITL, RIPP and YEAR get names, while the unknown ABCD is shown as it stands. The empty ARTT
  // gives no line, and lines are joined by CR LF. The tags HPPM and Year with the value CONVb add
  // nothing. Without MPPH the text is empty, though the file is still detected.
  const TCase cases[] = {
      {"MPPHTITLHello\0ARTT\0"s, "Title: Hello"},
      {"MPPHRIPPme\0YEAR1990\0ABCDx\0"s, "Ripper: me\r\nYear: 1990\r\nABCD: x"},
      {"MPPHTITLa\0HPPMCONVb\0"s, "Title: a"},
      {"MPPHTITLa\0YearCONVb\0"s, "Title: a"},
      {"MPPX"s + "TITLa\0"s, ""},
  };
  for (const TCase& c : cases) {
    TExactSource source(MppFile(2, 0, MultiPaletteText(c.Extra), fill), "a.mpp");
    ASSERT_FALSE(TCvAtariSTMultiPalettePicture::Detect(*source).Empty()) << c.Extra;
    auto reader = MakeReader<TCvAtariSTMultiPalettePicture>(*source);
    EXPECT_EQ(static_cast<TCvAtariSTMultiPalettePicture&>(*reader).InfoText2(), c.Text);
  }
  // A mode 0 file with a title is given to ExpectReadersSurviveDamage together with the
  // multi-palette reader's class.
  ExpectReadersSurviveDamage(MppFile(0, 0, MultiPaletteText("MPPHTITLx\0"s), fill), "a.mpp",
                             {SourceEngineClass<TCvAtariSTMultiPalettePicture>("TCvAtariSTMultiPalettePicture")});
}

TEST(OpenAtariMultiPalette, TwoFramesMixLinearly) {
  // Flags 4 | 1 asks for two frames at 12 bits in each of the four modes. The fill mixes index ×
  // 13 with index / 97.
  for (uint8_t mode = 0; mode < 4; ++mode) {
    TExactSource source(MppFile(mode, 4 | 1, {}, [](int64_t AIndex) { return uint8_t(AIndex * 13 + AIndex / 97); }),
                        "a.mpp");
    ASSERT_FALSE(TCvAtariSTMultiPalettePicture::Detect(*source).Empty());
    auto reader = MakeReader<TCvAtariSTMultiPalettePicture>(*source);
    auto bitmap = reader->Load();
    ASSERT_EQ(bitmap->Width(), ModeSizes[mode].Width);
    ASSERT_EQ(bitmap->Frames()->Count(), 2);
    const TCvBitmap& a = *bitmap->Frames()->GetBitmap(0);
    const TCvBitmap& b = *bitmap->Frames()->GetBitmap(1);
    int32_t failures = 0;
    // Sampling takes every fifth line and third column. The shown pixel must lie within 1 per
    // channel of the two frames' average taken in linear light and turned back to standard RGB.
    // Only the first three misses are reported per mode.
    for (int32_t y = 0; y < bitmap->Height(); y += 5)
      for (int32_t x = 0; x < bitmap->Width(); x += 3) {
        TCvColor ca, cb, mix;
        ca.InitStdRGB(a.GetStdRGB(x, y));
        cb.InitStdRGB(b.GetStdRGB(x, y));
        mix.InitLinRGB(LinRGBAverage(ca.GetLinRGB(), cb.GetLinRGB()));
        const TCvStdRGBColor want = mix.GetStdRGB(), got = bitmap->GetStdRGB(x, y);
        if (std::abs(want.R - got.R) > 1 || std::abs(want.G - got.G) > 1 || std::abs(want.B - got.B) > 1)
          if (++failures <= 3) ADD_FAILURE() << "mode " << int(mode) << " pixel " << x << ", " << y;
      }
    // The last line is drawn: the stream holds every line's colours.
    bool lit = false;
    // Scans frame 0's bottom line for any pixel that is not black.
    for (int32_t x = 0; x < bitmap->Width() && !lit; ++x)
      lit = !(a.GetStdRGB(x, bitmap->Height() - 1) == TCvStdRGBColor{0, 0, 0});
    EXPECT_TRUE(lit) << "mode " << int(mode);
  }
}

}  // namespace
