// The files of the MSX bitmap modes: BSAVE images of video memory (single
// and interlaced), GL pictures and PL palettes, checked byte by byte.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platforms/msx/CvPlatformMSX.h"
#include "platforms/msx/CvSavePlatformMSX.h"

using namespace CvPlatformMSX;
using namespace CvSavePlatformMSX;

namespace {

using TBytes = std::vector<uint8_t>;

// Copies the whole stream: Size() bytes from Memory().
TBytes Bytes(const TCvStream& AStream) { return TBytes(AStream.Memory(), AStream.Memory() + AStream.Size()); }

// A 3-colour palette on the 3-bit MSX levels.
std::unique_ptr<TCvPalette256> ThreeColors() {
  auto palette = std::make_unique<TCvPalette256>();
  // Entry 0 has levels (7,5,2), entry 1 is black and entry 2 is (1,7,0); in the files below they
  // become 0x72 0x05, 0x00 0x00 and 0x10 0x07.
  palette->AddRGB(LevelByte(3, 7), LevelByte(3, 5), LevelByte(3, 2));
  palette->AddRGB(0, 0, 0);
  palette->AddRGB(LevelByte(3, 1), LevelByte(3, 7), LevelByte(3, 0));
  return palette;
}

// Fills every row with its row number, so that each copied line shows where it came from.
template <class TScreen>
std::unique_ptr<TScreen> NumberedScreen(int32_t AWidth, int32_t AHeight) {
  auto screen = std::make_unique<TScreen>(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y) {
    uint8_t* row = screen->GetScanline(y);
    // uint8_t(y) wraps, so on 424-row screens row 256 holds 0 again; the checks below apply the
    // same wrap.
    for (int32_t i = 0; i < screen->BytesPerLine(); ++i) row[i] = uint8_t(y);
  }
  return screen;
}

TEST(MSXScreenFiles, PaletteEntryBytes) {
  const auto levels = TCvPaletteRGB::Create(TCvPaletteType::ptMSX9938, false);
  uint8_t entry[2] = {0xAA, 0xAA};
  WriteMSXPaletteEntry(entry, StdRGBColor(LevelByte(3, 7), LevelByte(3, 5), LevelByte(3, 2)), *levels);
  // Red 7 goes in the high nibble and blue 2 in the low nibble of the first byte, green 5 in the
  // second; the 0xAA fill shows that both bytes get written.
  EXPECT_EQ(entry[0], 0x72);
  EXPECT_EQ(entry[1], 0x05);
}

TEST(MSXScreenFiles, Screen5WithAThreeColourPalette) {
  const auto levels = TCvPaletteRGB::Create(TCvPaletteType::ptMSX9938, false);
  auto screen = NumberedScreen<TCvMSXScreen4>(256, 212);
  const auto palette = ThreeColors();
  TCvMSXScr5ScreenMS file(*screen, palette.get(), *levels);
  const TBytes bytes = Bytes(file);
  EXPECT_EQ(file.Extension(), "sc5");
  ASSERT_EQ(bytes.size(), 30375u);
  // The end address 0x769F = 30367 is 30375 minus 8.
  EXPECT_EQ(TBytes(bytes.begin(), bytes.begin() + 7), (TBytes{0xFE, 0x00, 0x00, 0x9F, 0x76, 0x00, 0x00}));
  EXPECT_EQ(bytes[7], 0);
  // 256 four-bit pixels make 128 bytes a row, so the last byte of row 211 sits at 7 + 211 x 128 +
  // 127.
  EXPECT_EQ(bytes[7 + 211 * 128 + 127], 211);
  // The palette block starts at 30343 and runs 32 bytes to the end of the file, two bytes per
  // entry.
  EXPECT_EQ(TBytes(bytes.begin() + 30343, bytes.begin() + 30343 + 6), (TBytes{0x72, 0x05, 0x00, 0x00, 0x10, 0x07}));
  // Entries 3 to 15 are all zero.
  EXPECT_EQ(TBytes(bytes.begin() + 30349, bytes.begin() + 30375), TBytes(26, 0));
}

TEST(MSXScreenFiles, PaletteBlockHoldsAtMost16Entries) {
  const auto levels = TCvPaletteRGB::Create(TCvPaletteType::ptMSX9938, false);
  TCvPalette256 palette;
  // 40 white entries, more than the block's 16.
  for (int32_t i = 0; i < 40; ++i) palette.AddRGB(LevelByte(3, 7), LevelByte(3, 7), LevelByte(3, 7));
  auto screen = NumberedScreen<TCvMSXScreen4>(256, 212);
  TCvMSXScr5ScreenMS file(*screen, &palette, *levels);
  // The extra entries do not grow the file.
  ASSERT_EQ(file.Size(), 30375);
  // 0x07 is the green byte of a white entry, here entry 15 in the last byte of the file.
  EXPECT_EQ(Bytes(file).back(), 0x07);  // entry 15 is the last one
  TCvMSXPlScreenMS pl("pl5", &palette, *levels);
  // 8 blocks of 32 bytes each.
  ASSERT_EQ(pl.Size(), 256);
  const TBytes plBytes = Bytes(pl);
  EXPECT_EQ(plBytes[31], 0x07);
  // Byte 31 ends the first block with entry 15, and byte 32 opens the second block with 0x77.
  EXPECT_EQ(plBytes[32], 0x77);
}

TEST(MSXScreenFiles, Screen6InterlacedFields) {
  const auto levels = TCvPaletteRGB::Create(TCvPaletteType::ptMSX9938, false);
  // 512 two-bit pixels also make 128 bytes a row, and 424 rows split into two fields of 212.
  auto screen = NumberedScreen<TCvMSXScreen2>(512, 424);
  const auto palette = ThreeColors();
  TCvMSXScr6InterlacedScreenMS0 even(*screen, palette.get(), *levels);
  // The odd field takes no palette and carries no palette block.
  TCvMSXScr6InterlacedScreenMS1 odd(*screen);
  EXPECT_EQ(even.Extension(), "sc6");
  EXPECT_EQ(odd.Extension(), "s16");
  const TBytes evenBytes = Bytes(even), oddBytes = Bytes(odd);
  ASSERT_EQ(evenBytes.size(), 30375u);
  // 27143 = 7 + 212 x 128: the header and the pixel rows only.
  ASSERT_EQ(oddBytes.size(), 27143u);
  // The end address 0x69FF = 27135 is 27143 minus 8.
  EXPECT_EQ(TBytes(oddBytes.begin(), oddBytes.begin() + 7), (TBytes{0xFE, 0x00, 0x00, 0xFF, 0x69, 0x00, 0x00}));
  for (int32_t line : {0, 1, 105, 211}) {
    EXPECT_EQ(evenBytes[size_t(7 + line * 128)], uint8_t(2 * line)) << line;
    EXPECT_EQ(oddBytes[size_t(7 + line * 128 + 127)], uint8_t(2 * line + 1)) << line;
  }
  // The even field ends with the palette block at the same offset as the single screen.
  EXPECT_EQ(evenBytes[30343], 0x72);
}

// Every BSAVE class: start 0, end = file size - 8, execution 0, and the
// header agrees with the data length; a screen of another size is refused.
TEST(MSXScreenFiles, EveryBSaveClassHasAConsistentHeader) {
  const auto levels = TCvPaletteRGB::Create(TCvPaletteType::ptMSX9938, false);
  const auto palette = ThreeColors();
  auto s5 = NumberedScreen<TCvMSXScreen4>(256, 212), s5i = NumberedScreen<TCvMSXScreen4>(256, 424);
  auto s6 = NumberedScreen<TCvMSXScreen2>(512, 212), s6i = NumberedScreen<TCvMSXScreen2>(512, 424);
  auto s7 = NumberedScreen<TCvMSXScreen4>(512, 212), s7i = NumberedScreen<TCvMSXScreen4>(512, 424);
  auto s8 = NumberedScreen<TCvMSXScreen8>(256, 212), s8i = NumberedScreen<TCvMSXScreen8>(256, 424);
  const TCvPalette* p = palette.get();
  struct TCase {
    std::string Extension;
    int64_t Size;
    // The file is built lazily, so each case creates its stream inside its own trace scope.
    std::function<std::unique_ptr<TCvStream>()> Make;
  };
  const std::vector<TCase> cases = {
      {"sc5", 30375, [&] { return std::make_unique<TCvMSXScr5ScreenMS>(*s5, p, *levels); }},
      {"sc5", 30375, [&] { return std::make_unique<TCvMSXScr5InterlacedScreenMS0>(*s5i, p, *levels); }},
      {"s15", 27143, [&] { return std::make_unique<TCvMSXScr5InterlacedScreenMS1>(*s5i); }},
      {"sc6", 30375, [&] { return std::make_unique<TCvMSXScr6ScreenMS>(*s6, p, *levels); }},
      {"sc6", 30375, [&] { return std::make_unique<TCvMSXScr6InterlacedScreenMS0>(*s6i, p, *levels); }},
      {"s16", 27143, [&] { return std::make_unique<TCvMSXScr6InterlacedScreenMS1>(*s6i); }},
      {"sc7", 64167, [&] { return std::make_unique<TCvMSXScr7ScreenMS>(*s7, p, *levels); }},
      {"sc7", 64167, [&] { return std::make_unique<TCvMSXScr7InterlacedScreenMS0>(*s7i, p, *levels); }},
      {"s17", 54279, [&] { return std::make_unique<TCvMSXScr7InterlacedScreenMS1>(*s7i); }},
      {"sc8", 54279, [&] { return std::make_unique<TCvMSXScr8ScreenMS>(*s8); }},
      {"sc8", 54279, [&] { return std::make_unique<TCvMSXScr8InterlacedScreenMS0>(*s8i); }},
      {"s18", 54279, [&] { return std::make_unique<TCvMSXScr8InterlacedScreenMS1>(*s8i); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Extension);
    const std::unique_ptr<TCvStream> file = c.Make();
    EXPECT_EQ(file->Extension(), c.Extension);
    ASSERT_EQ(file->Size(), c.Size);
    const TCvByteView view(file->Memory(), file->Size());
    EXPECT_EQ(view.Word(1), 0);
    // The end address is a 16-bit word; the largest case, 64167 - 8, still fits.
    EXPECT_EQ(view.Word(3), c.Size - 8);
    EXPECT_EQ(view.Word(5), 0);
    EXPECT_TRUE(IsBSaveHeader(view, c.Size, 0, 0));
  }
  // A 512-wide screen is not the size the Screen 5 class takes.
  EXPECT_THROW((TCvMSXScr5ScreenMS{*s7, p, *levels}), Exception);
  // A 212-row screen given to an interlaced odd field, which takes 424 rows.
  EXPECT_THROW(TCvMSXScr8InterlacedScreenMS1{*s8}, Exception);
}

TEST(MSXScreenFiles, GLPacksRowsContinuously) {
  TCvMSXScreen4 screen(3, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) screen.SetPixel(x, y, 1 + y * 3 + x);
  TCvMSXGl5ScreenMS gl("gl5", screen);
  EXPECT_EQ(gl.Extension(), "gl5");
  // Pixels 1..9: row 1 starts in the low nibble of the second data byte.
  EXPECT_EQ(Bytes(gl), (TBytes{3, 0, 3, 0, 0x12, 0x34, 0x56, 0x78, 0x90}));

  TCvMSXScreen2 screen2(5, 1);
  for (int32_t x = 0; x < 5; ++x) screen2.SetPixel(x, 0, x % 4);
  // Two-bit pixels 0, 1, 2, 3 pack as 00 01 10 11 = 0x1B, and the fifth pixel, 0, fills the high
  // bits of a second byte.
  EXPECT_EQ(Bytes(TCvMSXGl6ScreenMS("gl6", screen2)), (TBytes{5, 0, 1, 0, 0x1B, 0x00}));

  TCvMSXScreen8 screen8(2, 2);
  screen8.SetPixel(0, 0, 0xAB);
  screen8.SetPixel(1, 1, 0xCD);
  // One byte per pixel; the two pixels never set stay 0.
  EXPECT_EQ(Bytes(TCvMSXGl8ScreenMS("gl8", screen8)), (TBytes{2, 0, 2, 0, 0xAB, 0, 0, 0xCD}));
}

TEST(MSXScreenFiles, PLRepeatsTheBlockEightTimes) {
  const auto levels = TCvPaletteRGB::Create(TCvPaletteType::ptMSX9938, false);
  const auto palette = ThreeColors();
  TCvMSXPlScreenMS pl("pl5", palette.get(), *levels);
  const TBytes bytes = Bytes(pl);
  ASSERT_EQ(bytes.size(), 256u);
  TBytes block(32, 0);
  // Entry 0 (7,5,2) and entry 2 (1,7,0) come from ThreeColors; entry 1 is black and entries 3..15
  // are zero.
  block[0] = 0x72;
  block[1] = 0x05;
  block[4] = 0x10;
  block[5] = 0x07;
  for (size_t copy = 0; copy < 8; ++copy)
    EXPECT_EQ(TBytes(bytes.begin() + long(copy * 32), bytes.begin() + long(copy * 32 + 32)), block) << copy;
}

TEST(MSXScreenFiles, ScreensOwnPaddedRows) {
  // Rows are padded beyond the pixel bytes: 5 two-bit pixels need 2 bytes but get 4, 9 four-bit
  // pixels need 5 but get 8, and 256 bytes stays 256.
  EXPECT_EQ(TCvMSXScreen2(5, 2).BytesPerLine(), 4);
  EXPECT_EQ(TCvMSXScreen4(9, 2).BytesPerLine(), 8);
  EXPECT_EQ(TCvMSXScreen8(256, 2).BytesPerLine(), 256);
}

}  // namespace
