// The Amstrad CPC output files: headers, loaders and colour tables of the
// screen files and their companions, byte by byte, and the names and
// checksums the save operation writes into them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "WesternWriterSupport.h"
#include "core/CvPaletteRGB.h"
#include "platforms/western/CvPlatformAmstradCPC.h"
#include "platforms/western/CvSavePlatformAmstradCPC.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace amstrad_cpc_files_test {

using namespace CvPlatformAmstradCPC;
using namespace CvSavePlatformAmstradCPC;
using western_writer_test::ReadFile;
using western_writer_test::TBytes;
using western_writer_test::Word;

namespace {

// Reads whitespace-separated hexadecimal tokens until the first one that does not parse; each
// value is cut to its low byte, so a token such as 1FF would give 0xFF.
TBytes Hex(const char* AText) {
  TBytes bytes;
  std::istringstream in(AText);
  unsigned value = 0;
  while (in >> std::hex >> value) bytes.push_back(uint8_t(value));
  return bytes;
}

// The loaders as the format's description prints them.
const TBytes ScreenLoader =
    Hex("3A D0 D7 CD 1C BD 21 E1 D7 46 48 CD 38 BC AF 21 D1 D7 46 48 F5 E5 CD 32 BC E1 F1 23 3C FE 10 20 F1 C3 18 BB");
// As written here, offset 0x14 holds 0x0E; the overscan tests patch that byte to 14 plus the
// screen mode, so a mode 1 screen expects 0x0F.
const TBytes OverscanLoader = Hex(
    "0E 00 0A 00 01 C0 20 69 4D 50 20 76 32 00 0D 00 14 00 AD 20 0E 01 83 1C AD 01 00 00 00 01 30 02 32 06 22 07 23 "
    "0C 0D D0 00 00 3F FF 00 FF 77 B3 51 A8 D4 62 39 9C 46 2B 15 8A CD EE 00 F3 21 8D 01 3E 06 01 BE BD ED A3 41 ED "
    "A3 3D 20 F8 01 00 7F 1E 10 0A ED 49 ED 79 0C 1D 20 F7 3A AC 01 FE 01 20 22 21 9B 01 01 11 BC 7E ED 79 2C 0D 20 "
    "F9 01 B8 7F ED 49 21 01 08 11 00 64 01 20 00 ED B0 01 A0 7F ED 49 21 F9 B7 CD DD BC FB C3 18 BB 00");

TBytes Bytes(const TCvStream& AStream) { return TBytes(AStream.Memory(), AStream.Memory() + AStream.Size()); }
// Drops the 128-byte AMSDOS header, so the stream must be at least 128 bytes long.
TBytes Body(const TCvStream& AStream) { return TBytes(AStream.Memory() + 128, AStream.Memory() + AStream.Size()); }
TBytes Slice(const TBytes& ABytes, size_t AOffset, size_t ACount) {
  return TBytes(ABytes.begin() + ptrdiff_t(AOffset), ABytes.begin() + ptrdiff_t(AOffset + ACount));
}

// Type, load address, length and entry address of a header.
void ExpectHeader(const TCvStream& AStream, uint8_t AType, uint16_t ALoad, uint16_t ALength, uint16_t AEntry) {
  const TBytes file = Bytes(AStream);
  // Asserted first so the header reads below stay in range: 128 header bytes plus the body length,
  // e.g. 0x4000 gives 16512 bytes.
  ASSERT_EQ(file.size(), size_t(ALength) + 128);
  EXPECT_EQ(file[0x12], AType);
  EXPECT_EQ(Word(file, 0x13), ALength);
  EXPECT_EQ(Word(file, 0x15), ALoad);
  // The length is stored three times, at 0x13, 0x18 and 0x40, and every copy must agree.
  EXPECT_EQ(Word(file, 0x18), ALength);
  EXPECT_EQ(Word(file, 0x1A), AEntry);
  EXPECT_EQ(Word(file, 0x40), ALength);
  // Unnamed: no name, no checksum.
  EXPECT_EQ(Slice(file, 0, 0x12), TBytes(0x12, 0));
  EXPECT_EQ(Word(file, 0x43), 0);
}

struct TInks {
  TCvPalette256 Inks;
  TCvPalette256 Pens;  // inks 0 and 26
  // Both palettes are built for the same Gate Array palette type, so the pens are entries of the
  // inks.
  TInks() {
    GetAmstradCPCPalette(Inks, TCvPaletteType::ptCPCGateArray);
    GetAmstradCPCBlackWhitePalette(Pens, TCvPaletteType::ptCPCGateArray);
  }
};

TEST(AmstradCPCFiles, StandardScreenWithTwoPens) {
  const TInks p;
  // Pure blue: nearest ink 2 (bright blue).
  TCvAmstradCPCScrStream scr(2, p.Inks, p.Pens, 0x0000FF);
  // Entry 0xC7D0 is the load address 0xC000 plus 0x07D0, the body offset where the loader starts.
  ExpectHeader(scr, 2, 0xC000, 0x4000, 0xC7D0);
  const TBytes body = Body(scr);
  EXPECT_EQ(Slice(body, 0x07D0, 36), ScreenLoader);
  // 0x17D0 keeps the mode, 0x17D1 to 0x17E0 the 16 pens as firmware ink numbers (pen 1 ink 26,
  // unused pens ink 0), and 0x17E1 the border ink.
  EXPECT_EQ(body[0x17D0], 2);
  TBytes pens(16, 0);
  pens[1] = 26;
  EXPECT_EQ(Slice(body, 0x17D1, 16), pens);
  EXPECT_EQ(body[0x17E1], 2);
  // Nothing else: the screen memory is left to the writer.
  TBytes rest = body;
  std::fill(rest.begin() + 0x07D0, rest.begin() + 0x07D0 + 36, 0);
  // 0x17E2 - 0x17D0 = 18 bytes: mode, 16 pens and border.
  std::fill(rest.begin() + 0x17D0, rest.begin() + 0x17E2, 0);
  EXPECT_EQ(rest, TBytes(16384, 0));

  ASSERT_EQ(scr.SubStreamCount(), 1);
  const TCvStream& pal = *scr.GetSubStream(0);
  EXPECT_EQ(pal.Extension(), "pal");
  ExpectHeader(pal, 2, 0x8809, 239, 0x8809);
  const TBytes palBody = Body(pal);
  EXPECT_EQ(palBody[0], 2);
  // Each pen is its hardware code repeated 12 times from 3 + 12 × pen; unused pens carry 0x40, and
  // the 12 bytes from 195 (3 + 12 × 16) carry the border ink's code.
  for (int pen = 0; pen < 16; ++pen)
    EXPECT_EQ(Slice(palBody, size_t(3 + 12 * pen), 12), TBytes(12, pen == 0 ? 0x54 : pen == 1 ? 0x4B : 0x40)) << pen;
  EXPECT_EQ(Slice(palBody, 195, 12), TBytes(12, 0x55));
}

TEST(AmstradCPCFiles, OverscanScreenWithInks) {
  const TInks p;
  TCvAmstradCPCScrExStream scr(1, p.Inks, p.Pens, 0);
  // Type 0, loaded at 0x0170, with 0x7E10 = 32272 body bytes and no entry address.
  ExpectHeader(scr, 0, 0x0170, 0x7E10, 0);
  const TBytes body = Body(scr);
  TBytes loader = OverscanLoader;
  loader[0x14] = 0x0F;
  EXPECT_EQ(Slice(body, 0, 144), loader);
  TBytes codes(16, 0x54);
  codes[1] = 0x4B;
  // Unused pens hold 0x54 here, unlike the 0x40 of the .pal.
  EXPECT_EQ(Slice(body, 0x7D90, 16), codes);
  // The 32 bytes of colour words stay zero when the colours come from inks.
  EXPECT_EQ(Slice(body, 0x0691, 32), TBytes(32, 0));
  ASSERT_EQ(scr.SubStreamCount(), 1);
  EXPECT_EQ(scr.GetSubStream(0)->Extension(), "pal");
  EXPECT_EQ(Body(*scr.GetSubStream(0))[0], 1);
}

TEST(AmstradCPCFiles, OverscanScreenWithPlusColors) {
  const auto plus = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  TCvPalette256 pens;
  pens.AddRGB(0xFF, 0x00, 0x00);
  pens.AddRGB(0x11, 0x22, 0x33);
  pens.AddRGB(0xFF, 0xFF, 0xFF);
  TCvAmstradCPCScrExStream scr(0, *plus, pens, 0);
  const TBytes body = Body(scr);
  EXPECT_EQ(body[0x14], 0x0E);
  // Byte 0x3C set to 1 marks colours taken from the words, and the ink codes at 0x7D90 then stay
  // zero.
  EXPECT_EQ(body[0x3C], 1);
  // Red 15: 0x00F0; 1, 2, 3: green 2 high, red 1 and blue 3 low; white.
  TBytes words(32, 0);
  words[0] = 0xF0;
  words[2] = 0x13;
  words[3] = 0x02;
  words[4] = 0xFF;
  words[5] = 0x0F;
  EXPECT_EQ(Slice(body, 0x0691, 32), words);
  EXPECT_EQ(Slice(body, 0x7D90, 16), TBytes(16, 0));
  ASSERT_EQ(scr.SubStreamCount(), 1);
  const TCvStream& kit = *scr.GetSubStream(0);
  EXPECT_EQ(kit.Extension(), "kit");
  // The .kit body is the same 32 bytes of words, under the load and entry address a .pal uses.
  ExpectHeader(kit, 2, 0x8809, 32, 0x8809);
  EXPECT_EQ(Body(kit), words);
}

TEST(AmstradCPCFiles, PerfectPixHeaderFile) {
  const TInks p;
  TCvAmstradCPCPphStream pph(5, 384, 272, p.Inks, p.Pens);
  ExpectHeader(pph, 2, 0x2CE0, 10, 0);
  // Mode code 5, width 384 = 0x0180 and height 272 = 0x0110 low byte first, a 1, then four pens as
  // inks 0, 26, 0, 0.
  EXPECT_EQ(Body(pph), TBytes({5, 0x80, 1, 0x10, 1, 1, 0, 26, 0, 0}));
}

TEST(AmstradCPCFiles, PenThatIsNoInkIsAnInternalError) {
  const TInks p;
  TCvPalette256 pens;
  pens.AddRGB(1, 2, 3);
  EXPECT_THROW(TCvAmstradCPCScrStream(0, p.Inks, pens, 0), Exception);
  EXPECT_THROW(TCvAmstradCPCScrExStream(0, p.Inks, pens, 0), Exception);
}

TEST(AmstradCPCFiles, EachSaveWritesItsNameAndChecksum) {
  const TInks p;
  TCvAmstradCPCScrStream scr(0, p.Inks, p.Pens, 0);
  const TBytes body = Body(scr);
  open_test::TTempFolder folder;
  for (const char* name : {"first.scr", "my.picture.scr"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = folder.Write(name, {});
    SaveStreamTree(scr, path);
    std::filesystem::path palPath = path;
    palPath.replace_extension(".pal");
    // The name is cut to 8 characters and padded with spaces; the dot left inside my.picture
    // becomes a hyphen.
    const std::string expectedName = std::string(name) == "first.scr" ? "FIRST   " : "MY-PICTU";
    for (const auto& [file, extension] : {std::pair{path, "SCR"}, std::pair{palPath, "PAL"}}) {
      const TBytes bytes = ReadFile(file);
      ASSERT_GE(bytes.size(), 128u);
      EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 12), expectedName + extension);
      EXPECT_EQ(Word(bytes, 0x43), GetAmsdosChecksum(bytes));
      EXPECT_TRUE(IsAmsdosHeader(TCvByteView(bytes.data(), int64_t(bytes.size())), 2, uint16_t(bytes.size() - 128)));
    }
    // The save writes the name and checksum only into the files, so the stream stays unnamed and
    // the next name starts from the same bytes.
    EXPECT_EQ(Body(scr), body);
  }
}

}  // namespace

}  // namespace amstrad_cpc_files_test
