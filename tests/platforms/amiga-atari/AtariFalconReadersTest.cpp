// The Falcon readers and the DEGAS Elite icon reader: header edges per
// reader, the Spooky Sprites and DuneGraph run codes byte by byte, RGB565
// widening, the DelmPaint height rule, the multi-depth dispatch edges, the
// Rag-D chunky test, the icon text's tokens, and headers asking for
// pictures too large to make. Whole pictures are compared in tests/readers.
#include <gtest/gtest.h>

#include <string>

#include "AtariFileSupport.h"
#include "ReaderTestSupport.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariFalcon.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariFalconDepths.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTIcon.h"

using namespace open_test;
using namespace atari_test;
using namespace CvOpenPlatformAtariFalcon;
using namespace CvOpenPlatformAtariSTIcon;

namespace {

// Checks the Falcon picture readers and the DEGAS Elite icon reader by building small files in
// memory and comparing Detect flags, reader properties and decoded pixels. The helpers write
// big-endian fields, join byte parts in order, and build headers and whole format files:
// Rembrandt, DelmPaint, Dune DC1, Rag-D and icon text. Each file is wrapped in a TExactSource
// under a file name, because the name's extension decides the Extension flag. A file is detected
// first and then built with MakeReader and loaded. Tables of cases run one check each and stream a
// label into any failure.
void PutLong(TBytes& AFile, size_t AOffset, uint32_t AValue) {
  PutWord(AFile, AOffset, uint16_t(AValue >> 16));
  PutWord(AFile, AOffset + 2, uint16_t(AValue));
}

// Copies each character as one byte, so the icon definition texts can be handed to a reader as a
// file.
TBytes FalconText(const std::string& AText) { return TBytes(AText.begin(), AText.end()); }

// Appends the parts in the order given; the builders rely on that order to put the header first,
// then the registers, then packed or raw data.
TBytes FalconConcat(std::initializer_list<TBytes> AParts) {
  TBytes result;
  for (const TBytes& part : AParts) result.insert(result.end(), part.begin(), part.end());
  return result;
}

// 256 Falcon registers, register i = (i, 255 - i, 0, i / 2), none all zero.
TBytes FalconRegisters() {
  // 1024 bytes hold 256 four-byte registers. Byte 2 of each stays zero, and the fuckBad case sets
  // fuckBad[2] to 1 to see a register with a third byte declined.
  TBytes regs(1024);
  for (size_t i = 0; i < 256; ++i) {
    regs[4 * i] = uint8_t(i);
    regs[4 * i + 1] = uint8_t(255 - i);
    regs[4 * i + 3] = uint8_t(i / 2);
  }
  return regs;
}

// A header of ASize bytes with a signature, then width and height at AOffset.
TBytes SizedHeader(const std::string& ASignature, size_t ASize, size_t AOffset, uint16_t AWidth, uint16_t AHeight) {
  // The signature goes to offset 0 and both words are written big-endian through PutWord.
  // PutWord's at() throws std::out_of_range unless ASize exceeds AOffset + 3.
  TBytes file(ASize);
  std::copy(ASignature.begin(), ASignature.end(), file.begin());
  PutWord(file, AOffset, AWidth);
  PutWord(file, AOffset + 2, AHeight);
  return file;
}

// Builds an 18-byte TRUECOLR header (word 18 at 12, word 1 at 16) and a 198-byte PICT block
// holding the pixel byte count at 4, 198 at 8 and the size at 10. Two zero bytes per pixel follow,
// so 3 x 2 gives 18 + 198 + 12 = 228 bytes.
TBytes Rembrandt(uint16_t AWidth, uint16_t AHeight) {
  TBytes file = SizedHeader("TRUECOLR", 18, 14, 0, 0);
  PutWord(file, 12, 18);
  PutWord(file, 16, 1);
  TBytes pict = SizedHeader("PICT", 198, 10, AWidth, AHeight);
  PutLong(pict, 4, uint32_t(AWidth * AHeight * 2));
  PutWord(pict, 8, 198);
  file = FalconConcat({file, pict, TBytes(size_t(AWidth) * AHeight * 2)});
  // The long at 8 is written only after joining because it holds the whole file's length, 228 for
  // 3 x 2; HeaderEdges lowers it by one to get a decline.
  PutLong(file, 8, uint32_t(file.size()));
  return file;
}

// A Crack Art stream of stride 1 that stores every byte as itself (the
// escape doubled).
TBytes CrackArtLiteral(const TBytes& AScreen) {
  // Each 0xEE adds one byte, so a screen of N bytes holding k of them packs to N + k + 4 bytes.
  TBytes out = {0xEE, 0x00, 0x00, 0x01};
  for (uint8_t b : AScreen) {
    out.push_back(b);
    if (b == 0xEE) out.push_back(b);
  }
  return out;
}

// Pads the data with zeros to whole 32000-byte screens, packs each with CrackArtLiteral and puts a
// table of ABlocks big-endian lengths first. With ALastBlock, one more packed screen follows whose
// length has no table entry. The 1024 + 76800 bytes of the DEL test become three screens behind an
// 8-byte table.
TBytes DelmPaint(const TBytes& AUnpacked, size_t ABlocks, bool ALastBlock) {
  TBytes data = AUnpacked;
  data.resize((ABlocks + (ALastBlock ? 1 : 0)) * 32000, 0);
  TBytes table(ABlocks * 4), blocks;
  for (size_t i = 0; i < ABlocks + (ALastBlock ? 1 : 0); ++i) {
    // Block i covers bytes i x 32000 up to (i + 1) x 32000; the long casts keep the iterator
    // offsets signed.
    const TBytes block = CrackArtLiteral(TBytes(data.begin() + long(i * 32000), data.begin() + long((i + 1) * 32000)));
    if (i < ABlocks) PutLong(table, 4 * i, uint32_t(block.size()));
    blocks = FalconConcat({blocks, block});
  }
  return FalconConcat({table, blocks});
}

// A 10-byte header of DGC, the type byte at 3, width at 4, height at 6 and two zero bytes,
// followed by the 1024 register bytes and the packed data.
TBytes DuneDC1(uint8_t AType, uint16_t AWidth, uint16_t AHeight, const TBytes& AData) {
  TBytes file = SizedHeader("DGC", 10, 4, AWidth, AHeight);
  file[3] = AType;
  return FalconConcat({file, FalconRegisters(), AData});
}

// The leading long counts its own four bytes plus the runs, so {15, 0xFF} gets 6; ALengthDelta
// moves it off the true length.
TBytes PackedBlock(const TBytes& ARuns, int ALengthDelta = 0) {
  TBytes block(4);
  PutLong(block, 0, uint32_t(ARuns.size() + 4 + ALengthDelta));
  return FalconConcat({block, ARuns});
}

// Runs one reader's static Detect on a source named AName; the name decides whether Extension can
// be set.
template <class T>
TCvDetectResult FalconDetectAs(const TBytes& AFile, const std::string& AName) {
  TExactSource source(AFile, AName);
  return T::Detect(*source);
}

// ---------------------------------------------------------------------------
// Header edges

struct THeaderCase {
  const char* Label;
  TBytes File;
  std::string Name;
  // Any reader's static Detect, so one table can mix readers.
  TCvDetectResult (*Detect)(TCvLoadSource&);
  // The expected flags; an empty set means the reader declines the file.
  TCvDetectResult Expected;
};

TEST(OpenAtariFalcon, HeaderEdges) {
  // The flag sets shared by several cases; contentExt adds Extension for a name the reader
  // recognises.
  const auto content = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  const auto contentExt = content | TCvDetectFlag::Extension;
  TBytes remShort = Rembrandt(3, 2);
  PutLong(remShort, 8, uint32_t(remShort.size() - 1));
  // A free 2-byte first word, 2 x 2 at offset 2, then 2 x 2 x 2 = 8 pixel bytes make a 14-byte
  // file. The bare 6-byte header in the table is declined.
  TBytes god = SizedHeader("\xAB\xCD", 6, 2, 2, 2);
  god.resize(6 + 8);
  // 1024 register bytes and 64000 more make 65024 bytes.
  TBytes fuck = FalconConcat({FalconRegisters(), TBytes(65024 - 1024)});
  TBytes fuckBad = fuck;
  fuckBad[2] = 1;
  // 16 x 2 and 8 x 4 both need 32 bytes at one byte per pixel. The only difference between dg1 and
  // dg1Odd is therefore a width that is not a multiple of 16.
  TBytes dg1 = FalconConcat({SizedHeader("DGU\x01", 8, 4, 16, 2), FalconRegisters(), TBytes(32)});
  TBytes dg1Odd = FalconConcat({SizedHeader("DGU\x01", 8, 4, 8, 4), FalconRegisters(), TBytes(32)});
  // 153600 bytes is 320 x 240 x 2. The XGA reader adds Extension for .xga but not for .ftc.
  const std::vector<THeaderCase> cases = {
      {"153600 bytes named .ftc", TBytes(153600), "a.ftc", TCvAtariFalconXGAEngine::Detect,
       TCvDetectFlag::ExactSize},
      {"153600 bytes named .xga", TBytes(153600), "a.xga", TCvAtariFalconXGAEngine::Detect,
       TCvDetectFlag::ExactSize | TCvDetectFlag::Extension},
      {"GodPaint, any first word", god, "a.god", TCvAtariFalconGodPaintEngine::Detect,
       TCvDetectFlag::ExactSize | TCvDetectFlag::Extension},
      {"GodPaint of 6 bytes", SizedHeader("", 6, 2, 0, 0), "a.god", TCvAtariFalconGodPaintEngine::Detect, {}},
      {"Rembrandt", Rembrandt(3, 2), "a.tcp", TCvAtariFalconRembrandtEngine::Detect, contentExt},
      {"Rembrandt size field one short", remShort, "a.tcp", TCvAtariFalconRembrandtEngine::Detect, {}},
      {"COKE offset below 18", FalconConcat({SizedHeader("COKE format.", 18, 12, 1, 1), TBytes(2)}), "a.tg1",
       TCvAtariFalconCOKEEngine::Detect, {}},
      {"IndyPaint", FalconConcat({SizedHeader("Indy", 256, 4, 1, 2), TBytes(4)}), "a.bin",
       TCvAtariFalconIndyPaintEngine::Detect, content},
      {"Fuckpaint", fuck, "a.pi4", TCvAtariFalconFuckpaintEngine::Detect,
       TCvDetectFlag::ExactSize | TCvDetectFlag::Extension},
      {"Fuckpaint register with a third byte", fuckBad, "a.pi4", TCvAtariFalconFuckpaintEngine::Detect, {}},
      {"DG1", dg1, "a.dg1", TCvAtariFalconDuneDG1GraphEngine::Detect, contentExt},
      {"DG1 width not a multiple of 16", dg1Odd, "a.dg1", TCvAtariFalconDuneDG1GraphEngine::Detect, {}},
  };
  // Each TExactSource temporary lasts to the end of its full expression, which is long enough for
  // Detect.
  for (const THeaderCase& c : cases) EXPECT_EQ(c.Detect(*TExactSource(c.File, c.Name)), c.Expected) << c.Label;

  TExactSource ftc(TBytes(153600), "a.ftc");
  auto xga = MakeReader<TCvAtariFalconXGAEngine>(*ftc);
  EXPECT_EQ(xga->Width(), 320);
  EXPECT_EQ(xga->Height(), 240);
  // The default extension stays .xga even though the source is named .ftc.
  EXPECT_EQ(xga->DefaultExtension(), ".xga");

  // A tru? signature with a 1 x 1 header and one 2-byte pixel is taken by the EggPaint reader,
  // which reports the Spooky Sprites name.
  TBytes trup = FalconConcat({SizedHeader("tru?", 8, 4, 1, 1), TBytes(2)});
  TExactSource trupSource(trup, "a.trp");
  auto egg = MakeReader<TCvAtariFalconEggPaintEngine>(*trupSource);
  EXPECT_EQ(egg->FormatName(), "Spooky Sprites");
  EXPECT_EQ(egg->DefaultExtension(), ".trp");
}

// Each header asks for 65535 x 65535 pixels but carries only a few bytes. Detection declines, and
// building a reader throws ETruncatedData.
TEST(OpenAtariFalcon, HugeHeadersAreDeclinedAtOnce) {
  TBytes spooky = SizedHeader("tre1", 12, 4, 65535, 65535);
  // The long at 8 is the number of run counts that SpookySpritesReader::Init takes; here there is
  // one count, a literal.
  PutLong(spooky, 8, 1);
  // The count 255 FF FF makes the literal 255 + 65535 words long, the same reading that turns 255
  // 00 01 into 256. Only two data bytes follow it.
  spooky.insert(spooky.end(), {255, 0xFF, 0xFF, 0x12, 0x34});
  EXPECT_TRUE(FalconDetectAs<TCvAtariFalconSpookySpritesEngine>(spooky, "a.tre").Empty());
  EXPECT_THROW(MakeReader<TCvAtariFalconSpookySpritesEngine>(*TExactSource(spooky, "a.tre")), ETruncatedData);

  // A type-1 block with a single run, for a picture of 65535 x 65535.
  const TBytes dc1 = DuneDC1(1, 65535, 65535, PackedBlock({255, 0}));
  EXPECT_TRUE(FalconDetectAs<TCvAtariFalconDuneDC1GraphEngine>(dc1, "a.dc1").Empty());
  EXPECT_THROW(MakeReader<TCvAtariFalconDuneDC1GraphEngine>(*TExactSource(dc1, "a.dc1")), ETruncatedData);

  // Byte 4 and the fields at 6, 12 and 16 match the readable 16 x 1 file of
  // TruePaintNamesByExtension (word 14 is also set here). The 65535 x 65535 size is what differs.
  TBytes pnt = SizedHeader("PNT", 128, 8, 65535, 65535);
  pnt[4] = 1;
  PutWord(pnt, 6, 2);
  PutWord(pnt, 12, 1);
  PutWord(pnt, 14, 1);
  PutLong(pnt, 16, 2);
  // Twelve zero palette bytes, then two data bytes.
  pnt = FalconConcat({pnt, TBytes(12), {0x81, 0x00}});
  EXPECT_TRUE(FalconDetectAs<TCvAtariFalconTruePaintEngine>(pnt, "a.pnt").Empty());
  EXPECT_THROW(MakeReader<TCvAtariFalconTruePaintEngine>(*TExactSource(pnt, "a.pnt")), ETruncatedData);
}

// ---------------------------------------------------------------------------
// True colour

TEST(OpenAtariFalcon, RGB565WidensThroughFiveAndSixBitScales) {
  // TRUP with width 4 at offset 4 and height 1 at offset 6, followed by one big-endian RGB565 word
  // per pixel.
  TBytes file = SizedHeader("TRUP", 8, 4, 4, 1);
  for (uint16_t word : {0xF800, 0x0020, 0x0001, 0x8410}) file.insert(file.end(), {uint8_t(word >> 8), uint8_t(word)});
  TExactSource source(file, "a.trp");
  auto bitmap = MakeReader<TCvAtariFalconEggPaintEngine>(*source)->Load();
  // 0xF800 is red 31, which widens to the full 255.
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{255, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), (TCvStdRGBColor{0, 4, 0}));      // 1 x 255 / 63
  EXPECT_EQ(bitmap->GetStdRGB(2, 0), (TCvStdRGBColor{0, 0, 8}));      // 1 x 255 / 31
  EXPECT_EQ(bitmap->GetStdRGB(3, 0), (TCvStdRGBColor{132, 130, 132}));  // 16/31, 32/63 (129.5 rounds up)
}

TEST(OpenAtariFalcon, SpookySpritesCounts) {
  struct TCase {
    const char* Label;
    uint32_t Counts;
    TBytes Runs;
    std::vector<uint16_t> Expected;  // the words read before the reader fails
  };
  // 257 words: the literal 0x1234 and 256 repeats of it.
  std::vector<uint16_t> long256(257, 0x1234);
  // In the count-0 case, literal 0 gives nothing and repeat 2 repeats the initial zero word twice.
  // Literal 1 then reads 0xABCD: three counts, three words.
  const std::vector<TCase> cases = {
      {"literal, then repeats", 2, {2, 0x12, 0x34, 0x56, 0x78, 3}, {0x1234, 0x5678, 0x5678, 0x5678, 0x5678}},
      {"255 00 01 stands for 256", 2, {1, 0x12, 0x34, 255, 0x00, 0x01}, long256},
      {"count 0: the other kind follows at once", 3, {0, 2, 1, 0xAB, 0xCD}, {0, 0, 0xABCD}},
      {"the number of counts ends the data", 1, {1, 0x12, 0x34, 5}, {0x1234}},
      {"a literal cut short", 1, {2, 0x12, 0x34, 0x56}, {0x1234}},
  };
  for (const TCase& c : cases) {
    // A fresh reader per case. Init takes the run bytes and the number of counts, which alternate
    // literal then repeat.
    SpookySpritesReader reader;
    reader.Init(TCvByteView(c.Runs.data(), int64_t(c.Runs.size())), c.Counts);
    std::vector<uint16_t> words;
    // The cap of 1000 words ends a case even if a reader keeps giving words.
    uint16_t word = 0;
    while (words.size() < 1000 && reader.ReadPixel(word)) words.push_back(word);
    EXPECT_EQ(words, c.Expected) << c.Label;
  }
}

TEST(OpenAtariFalcon, SpookySpritesShortRunsLoadBlackRest) {
  // 3 x 1 with one count: a one-word literal 0xF800 for pixel 0 and nothing for pixels 1 and 2.
  TBytes file = SizedHeader("tre1", 12, 4, 3, 1);
  PutLong(file, 8, 1);
  file.insert(file.end(), {1, 0xF8, 0x00});
  // Detection wants every pixel; a reader made anyway shows the rest black.
  EXPECT_TRUE(FalconDetectAs<TCvAtariFalconSpookySpritesEngine>(file, "a.tre").Empty());
  TExactSource source(file, "a.tre");
  auto bitmap = MakeReader<TCvAtariFalconSpookySpritesEngine>(*source)->Load();
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{255, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(2, 0), (TCvStdRGBColor{0, 0, 0}));
}

TEST(OpenAtariFalcon, SpookySpritesDetectionStepsOverWholeRuns) {
  // 8000 x 8000 words from 4080 bytes: 1020 pairs of an empty literal and
  // the longest repeat. Detection follows the bytes, not the words.
  TBytes file = SizedHeader("tre1", 12, 4, 8000, 8000);
  // 2040 counts, two for each of the 1020 pairs: an empty literal and a repeat.
  PutLong(file, 8, 2040);
  for (int32_t i = 0; i < 1020; ++i) file.insert(file.end(), {0, 255, 0xFF, 0xFF});
  int64_t visits = 0;
  // visits counts what detection steps over. Bounded by the bytes after the 12-byte header, it
  // stays far below 8000 x 8000 = 64,000,000 pixels.
  EXPECT_TRUE(SpookySpritesRunsCover(TCvByteView(file.data(), int64_t(file.size())), &visits));
  EXPECT_LE(visits, int64_t(file.size()) - 12);
  // One word short of what the header asks for is no file of this reader.
  file.resize(file.size() - 4);
  // Two fewer counts for the removed pair, and a header of 8192 x 8184.
  PutLong(file, 8, 2038);
  PutWord(file, 4, 8192);
  PutWord(file, 6, 8184);
  visits = 0;
  EXPECT_FALSE(SpookySpritesRunsCover(TCvByteView(file.data(), int64_t(file.size())), &visits));
  EXPECT_LE(visits, int64_t(file.size()) - 12);

  // Literal runs are passed whole too, and skipping gives what reading gives.
  const TBytes runs = {3, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 4, 2, 0xDE, 0xF0, 0x11, 0x22};
  for (int64_t skip = 0; skip <= 9; ++skip) {
    SpookySpritesReader skipped, read;
    skipped.Init(TCvByteView(runs.data(), int64_t(runs.size())), 3);
    read.Init(TCvByteView(runs.data(), int64_t(runs.size())), 3);
    uint16_t a = 0, b = 0;
    // read advances word by word to the same place, so the two readers can be compared from there.
    for (int64_t i = 0; i < skip; ++i) ASSERT_TRUE(read.ReadPixel(a));
    ASSERT_TRUE(skipped.SkipPixels(skip)) << skip;
    bool more = true;
    // Both readers must run out together and agree on every word until then.
    while (more) {
      more = read.ReadPixel(a);
      EXPECT_EQ(skipped.ReadPixel(b), more) << skip;
      if (more) {
        EXPECT_EQ(a, b) << skip;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// 256 colours

TEST(OpenAtariFalcon, DuneGraphPackedBlocks) {
  // 16 x 1: eight planes of one word, 16 bytes unpacked.
  struct TCase {
    const char* Label;
    TBytes File;
    bool Accepted;
    uint8_t FirstPlaneByte, LastPlaneByte;  // bytes 0 and 15 unpacked
  };
  // Type 1 {15, 0xFF} sets both checked bytes, {7, 0xFF} leaves byte 15 zero, and a trailing
  // unused byte is declined. Type 2, with its length one too large, is still accepted and reads as
  // zeros.
  const std::vector<TCase> cases = {
      {"type 1 complete", DuneDC1(1, 16, 1, PackedBlock({15, 0xFF})), true, 0xFF, 0xFF},
      {"type 1 with a byte left over", DuneDC1(1, 16, 1, PackedBlock({15, 0xFF, 0})), false, 0, 0},
      {"type 1 ending early", DuneDC1(1, 16, 1, PackedBlock({7, 0xFF})), true, 0xFF, 0x00},
      {"type 2 length mismatch", DuneDC1(2, 16, 1, PackedBlock({0, 7, 0xFF, 0xFF}, 1)), true, 0x00, 0x00},
      {"type 3 complete", DuneDC1(3, 16, 1, PackedBlock({0, 3, 0xFF, 0, 0, 0xFF})), true, 0xFF, 0xFF},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // Only accepted files go on to Load.
    EXPECT_EQ(!FalconDetectAs<TCvAtariFalconDuneDC1GraphEngine>(c.File, "a.dc1").Empty(), c.Accepted);
    if (!c.Accepted) continue;
    TExactSource source(c.File, "a.dc1");
    auto bitmap = MakeReader<TCvAtariFalconDuneDC1GraphEngine>(*source)->Load();
    // Plane 0 gives bit 0 of pixel 0; the last byte is the low half of plane 7.
    EXPECT_EQ(bitmap->GetPixel(0, 0) & 1, c.FirstPlaneByte >> 7);
    EXPECT_EQ(bitmap->GetPixel(15, 0) >> 7, uint32_t(c.LastPlaneByte & 1));
  }
}

TEST(OpenAtariFalcon, DelmPaintHeightAndQuarters) {
  // 1024 register bytes and 320 x 240 picture bytes, all zero; each line is 320 bytes at one byte
  // per pixel.
  TBytes unpacked = FalconConcat({FalconRegisters(), TBytes(320 * 240)});
  // Two tabled screens plus a last untabled one, 96000 bytes before packing.
  TBytes file = DelmPaint(unpacked, 2, true);
  EXPECT_EQ(FalconDetectAs<TCvAtariFalconDelmPaintDelEngine>(file, "a.del"),
            TCvDetectFlag::ExactSize | TCvDetectFlag::Extension);
  EXPECT_EQ(MakeReader<TCvAtariFalconDelmPaintDelEngine>(*TExactSource(file, "a.del"))->Height(), 200);
  // Pixel (0, 239) of colour 1: plane 0 of its first group.
  unpacked[1024 + 239 * 320] = 0x80;
  file = DelmPaint(unpacked, 2, true);
  EXPECT_EQ(MakeReader<TCvAtariFalconDelmPaintDelEngine>(*TExactSource(file, "a.del"))->Height(), 240);

  // DPH: stored line 240 (the second quarter) shows at the top right.
  TBytes dph = FalconConcat({FalconRegisters(), TBytes(320 * 960)});
  dph[1024 + 240 * 320] = 0x80;
  // Ten tabled screens, 320000 bytes, hold the 308224 unpacked bytes, with no untabled screen.
  file = DelmPaint(dph, 10, false);
  TExactSource source(file, "a.dph");
  ASSERT_FALSE(TCvAtariFalconDelmPaintDphEngine::Detect(*source).Empty());
  auto bitmap = MakeReader<TCvAtariFalconDelmPaintDphEngine>(*source)->Load();
  // Colour 1 at (320, 0) means the shown picture is at least 640 wide, with the second quarter
  // beside the first.
  EXPECT_EQ(bitmap->GetPixel(320, 0), 1u);
  EXPECT_EQ(bitmap->GetPixel(0, 0), 0u);
  EXPECT_EQ(bitmap->GetPixel(0, 240), 0u);
}

// ---------------------------------------------------------------------------
// Multi-depth

TBytes RagD(uint16_t AWidth, uint16_t AHeightValue, uint16_t APlanes, const TBytes& APalette, const TBytes& AImage,
            bool AMusicCompile2) {
  // A 30-byte RAG-D! header: image byte size at 8, width at 12, height value at 14, planes at 16
  // and palette byte count at 18. Bytes 22 to 29 set to 0xFF give the Music Compile 2 name, and
  // the palette and image follow.
  TBytes file = SizedHeader("RAG-D!", 30, 12, AWidth, AHeightValue);
  // width / 8 x height value x planes gives 0 for 16, 0, 1 and 4 x 7 x 8 = 224 in
  // RagDChunkyDecision, whose image holds eight lines.
  PutLong(file, 8, uint32_t(AWidth / 8 * AHeightValue * APlanes));
  PutWord(file, 16, APlanes);
  PutLong(file, 18, uint32_t(APalette.size()));
  if (AMusicCompile2)
    for (size_t i = 22; i < 30; ++i) file[i] = 0xFF;
  return FalconConcat({file, APalette, AImage});
}

TEST(OpenAtariFalcon, MultiDepthHeaderEdges) {
  // A 4-byte signature, 16 x 2 at offsets 4 and 6, planes at 8 and the word 1 at 10, in a file of
  // ASize bytes.
  auto funny = [](uint16_t APlanes, size_t ASize) {
    TBytes file = SizedHeader(std::string("\x00\x0A\xCF\xE2", 4), ASize, 4, 16, 2);
    PutWord(file, 8, APlanes);
    PutWord(file, 10, 1);
    return file;
  };
  // Sixteen ST words with the first set to 0x0777, so the palette is not all zero.
  TBytes stPalette(32);
  PutWord(stPalette, 0, 0x0777);
  // An 812-byte header whose word at 4 repeats 812, with 4 x 2 at 6 and 8, bits at 10 and
  // components at 12. APixels bytes follow: 8 for 4 x 2 at 8 bits, 24 at 24 bits.
  auto tms = [](uint16_t ABits, uint16_t AComponents, size_t APixels) {
    TBytes file = SizedHeader(std::string("TMS\0", 4), 812, 6, 4, 2);
    PutWord(file, 4, 812);
    PutWord(file, 10, ABits);
    PutWord(file, 12, AComponents);
    file.resize(812 + APixels);
    return file;
  };
  const std::vector<THeaderCase> cases = {
      // One plane of 16 x 2 is 4 bytes: twelve of them and the 13-byte header.
      {"Funny Paint mono, 12 planes' room", funny(1, 12 * 4 + 13), "a.fun", TCvAtariFalconFunnyPaintEngine::Detect,
       TCvDetectFlag::Content | TCvDetectFlag::ExactSize | TCvDetectFlag::Extension},
      {"Funny Paint mono, a byte short", funny(1, 12 * 4 + 12), "a.fun", TCvAtariFalconFunnyPaintEngine::Detect, {}},
      {"Funny Paint 3 planes", funny(3, 200), "a.fun", TCvAtariFalconFunnyPaintEngine::Detect, {}},
      {"Rag-D height value 0", RagD(16, 0, 1, stPalette, TBytes(2), false), "a.rag",
       TCvAtariFalconRagDEngine::Detect,
       TCvDetectFlag::Content | TCvDetectFlag::ExactSize | TCvDetectFlag::Extension},
      {"TmS Cranach 8 bits, component count ignored", tms(8, 77, 8), "a.esm",
       TCvAtariFalconTmSCranachEngine::Detect,
       TCvDetectFlag::Content | TCvDetectFlag::ExactSize | TCvDetectFlag::Extension},
      {"TmS Cranach 24 bits needs 3 components", tms(24, 1, 24), "a.esm", TCvAtariFalconTmSCranachEngine::Detect,
       {}},
  };
  for (const THeaderCase& c : cases) EXPECT_EQ(c.Detect(*TExactSource(c.File, c.Name)), c.Expected) << c.Label;

  TBytes ragd = RagD(16, 0, 1, stPalette, TBytes(2), false);
  // A height value of 0 gives a picture one line high.
  EXPECT_EQ(MakeReader<TCvAtariFalconRagDEngine>(*TExactSource(ragd, "a.rag"))->Height(), 1);
  PutLong(ragd, 8, 2);  // an image size field that is not 0
  EXPECT_TRUE(FalconDetectAs<TCvAtariFalconRagDEngine>(ragd, "a.rag").Empty());
}

TEST(OpenAtariFalcon, TruePaintNamesByExtension) {
  // PNT with byte 4 = 1, word 2 at 6, 16 x 1 at 8 and 10, word 1 at 12 and long 2 at 16, then 12
  // palette bytes and two data bytes.
  TBytes file = SizedHeader("PNT", 128, 8, 16, 1);
  file[4] = 1;
  PutWord(file, 6, 2);
  PutWord(file, 12, 1);
  PutLong(file, 16, 2);
  TBytes palette(12);
  PutWord(palette, 0, 1000);
  file = FalconConcat({file, palette, {0x80, 0x01}});
  // The same bytes under two names: the format name and default extension follow the name's
  // extension, while the detection flags stay the same.
  for (const auto& [name, format, extension] : {std::tuple{"a.pnt", "Prism Paint", ".pnt"},
                                                std::tuple{"a.tpi", "TruePaint", ".tpi"}}) {
    TExactSource source(file, name);
    EXPECT_EQ(TCvAtariFalconTruePaintEngine::Detect(*source),
              TCvDetectFlag::Content | TCvDetectFlag::ExactSize | TCvDetectFlag::Extension);
    auto reader = MakeReader<TCvAtariFalconTruePaintEngine>(*source);
    EXPECT_EQ(reader->FormatName(), format);
    EXPECT_EQ(reader->DefaultExtension(), extension);
  }
}

TEST(OpenAtariFalcon, RagDChunkyDecision) {
  // 32 x 8 pictures of 8 planes over a gray ramp: a smooth ramp stored a
  // byte per pixel is chunky; the same bytes read as planes are not smooth.
  TBytes ramp(1024);
  // Register i is (i, i, 0, i) before register 0's byte 1 is changed.
  for (size_t i = 0; i < 256; ++i) ramp[4 * i] = ramp[4 * i + 1] = ramp[4 * i + 3] = uint8_t(i);
  ramp[1] = 1;  // register 0 not all zero
  TBytes smooth(32 * 8);
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 0; x < 32; ++x) smooth[y * 32 + x] = uint8_t(x * 4 + y);
  // Planes of a smooth ramp: each word of plane k holds bit k of 16 neighbours.
  TBytes planes(32 * 8);
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 0; x < 32; ++x) {
      const uint8_t value = uint8_t(x * 4 + y);
      for (size_t k = 0; k < 8; ++k)
        if ((value >> k) & 1) planes[y * 32 + (x / 16) * 16 + 2 * k + (x % 16) / 8] |= uint8_t(0x80 >> (x % 8));
    }
  for (const auto& [label, image, chunky] :
       {std::tuple{"bytes", smooth, true}, std::tuple{"planes", planes, false}}) {
    // Height value 7, 8 planes, the 1024 ramp bytes as palette, and the Music Compile 2 mark.
    TExactSource source(RagD(32, 7, 8, ramp, image, true), "a.rag");
    auto reader = MakeReader<TCvAtariFalconRagDEngine>(*source);
    // IsRagDChunky belongs to the Rag-D reader alone, hence the cast from what MakeReader returns.
    EXPECT_EQ(static_cast<TCvAtariFalconRagDEngine&>(*reader).IsRagDChunky(), chunky) << label;
    EXPECT_EQ(reader->FormatName(), "Music Compile 2");
    // Either way the smooth ramp is what is shown.
    auto bitmap = reader->Load();
    // 5 x 4 + 3 = 23.
    EXPECT_EQ(bitmap->GetPixel(5, 3), uint32_t(5 * 4 + 3)) << label;
  }
}

// ---------------------------------------------------------------------------
// Icon text

std::string IconText(const std::string& ADefines, const std::string& AData) {
  // Three CRLF-ended parts, then the array opening. AData supplies the numbers and the closing, so
  // each case decides how the text ends.
  return "/* DEGAS Elite Icon Definition */\r\n" + ADefines + "int image[ICONSIZE] =\r\n{ " + AData;
}

TEST(OpenAtariFalcon, IconTextEdges) {
  const std::string defines16 = "#define ICON_W 16\r\n#define ICON_H 1\r\n#define ICONSIZE 1\r\n";
  struct TCase {
    const char* Label;
    std::string Text;
    bool Accepted;
  };
  // A 16 x 16 icon needs 16 numbers. % is replaced with the ICONSIZE under test, and 17 is
  // declined.
  const std::string sixteen = "#define ICON_W 16\n#define ICON_H 16\n#define ICONSIZE %\n";
  auto withSize = [&](const char* ASize) {
    std::string text = sixteen;
    text.replace(text.find('%'), 1, ASize);
    std::string data;
    // Commas go only between numbers, since a comma after the last number is declined.
    for (int i = 0; i < 16; ++i) data += i ? ",1" : "1";
    return IconText(text, data + "};");
  };
  const std::vector<TCase> cases = {
      {"16 x 16 with ICONSIZE 16", withSize("16"), true},
      {"16 x 16 with ICONSIZE 17", withSize("17"), false},
      {"0x00FF", IconText(defines16, "0x00FF };"), true},
      {"0X0ff", IconText(defines16, "0X0ff };"), true},
      {"0x without digits", IconText(defines16, "0x };"), false},
      {"comma after the last number", IconText(defines16, "255, };"), false},
      {"define with a trailing comment",
       IconText("#define ICON_W 16 /* w */\r\n#define ICON_H 1\r\n#define ICONSIZE 1\r\n", "1 };"), false},
      {"tab after #define", IconText("#define\tICON_W 16\r\n#define ICON_H 1\r\n#define ICONSIZE 1\r\n", "1 };"),
       true},
      {"spaces inside #define", IconText("# define ICON_W 16\r\n#define ICON_H 1\r\n#define ICONSIZE 1\r\n", "1 };"),
       false},
      {"2^31 fails the data", IconText(defines16, "0x80000000 };"), false},
      {"2^31 - 1", IconText(defines16, "0x7FFFFFFF };"), true},
      {"array named image1", "/* DEGAS Elite Icon Definition */\r\n" + defines16 + "int image1[ICONSIZE] = { 1 };",
       false},
      {"text after the ;", IconText(defines16, "1 }; trailing ][ text"), true},
      {"GEM first line", "/* GEM Icon Definition: */\n" + defines16 + "short img[ICONSIZE] = { 1 };", true},
      {"9 decimal digits", IconText(defines16, "000123456789 };"), true},
      {"10 decimal digits", IconText(defines16, "1234567890 };"), false},
      {"8 hex digits only after leading zeros", IconText(defines16, "0x000000001234ABCD };"), true},
      {"9 hex digits", IconText(defines16, "0x11234ABCD };"), false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(!FalconDetectAs<TCvAtariSTDegasEliteIconEngine>(FalconText(c.Text), "a.icn").Empty(), c.Accepted) << c.Label;

  // A $ prefix reads hex; an empty string, a bare $ or trailing letters give -1.
  EXPECT_EQ(ParseIconNumber("$00FF"), 255);
  EXPECT_EQ(ParseIconNumber("255"), 255);
  EXPECT_EQ(ParseIconNumber("$"), -1);
  EXPECT_EQ(ParseIconNumber(""), -1);
  EXPECT_EQ(ParseIconNumber("12a"), -1);

  // The low 16 bits of each number make the words; the leftmost pixel is the top bit.
  TExactSource source(FalconText(IconText(defines16, "0x000000001234ABCD };")), "a.icn");
  auto reader = MakeReader<TCvAtariSTDegasEliteIconEngine>(*source);
  EXPECT_EQ(reader->FormatName(), "DEGAS Elite");
  EXPECT_EQ(reader->Suffix(), " icon");
  auto bitmap = reader->Load();
  // 0xABCD is the low half of 0x1234ABCD, and pixel x is bit 15 - x, so pixels 0 and 15 are both
  // 1.
  for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(bitmap->GetPixel(x, 0), uint32_t((0xABCD >> (15 - x)) & 1)) << x;
}

TEST(OpenAtariFalcon, ReadersAreRegistered) {
  // Registers the source engines once, keyed by a class name, before the registry is searched.
  RegisterOnce("TCvAtariSTDEGASEngine", CvOpenPlatformAtariST::RegisterAtariSTSourceEngines);
  // Each name must match the ClassName of some registered engine class.
  for (const char* name :
       {"TCvAtariSTDegasEliteIconEngine", "TCvAtariFalconDelmPaintDelEngine", "TCvAtariFalconDelmPaintDphEngine",
        "TCvAtariFalconFuckpaintEngine", "TCvAtariFalconXGAEngine", "TCvAtariFalconTruePaintEngine",
        "TCvAtariFalconDuneDG1GraphEngine", "TCvAtariFalconDuneDC1GraphEngine", "TCvAtariFalconTmSCranachEngine",
        "TCvAtariFalconFunnyPaintEngine", "TCvAtariFalconGodPaintEngine", "TCvAtariFalconInShapeEngine",
        "TCvAtariFalconPixArtEngine", "TCvAtariFalconRembrandtEngine", "TCvAtariFalconCOKEEngine",
        "TCvAtariFalconEggPaintEngine", "TCvAtariFalconSpookySpritesEngine", "TCvAtariFalconIndyPaintEngine",
        "TCvAtariFalconRagDEngine"})
    EXPECT_NE(std::find_if(SourceEngineRegistry().begin(), SourceEngineRegistry().end(),
                           [&](const TCvSourceEngineClass& c) { return c.ClassName == name; }),
              SourceEngineRegistry().end())
        << name;
}

}  // namespace
