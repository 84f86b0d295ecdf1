// The ILBM and ACBM reader: files of our own writers read back as their
// previews, netpbm's files read as netpbm decodes them, hand-built files
// with worked-out pixels for what no tool checks, and damaged files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "AmigaFileSupport.h"
#include "AmigaTestSupport.h"
#include "ReaderTestSupport.h"
#include "platforms/amiga-atari/CvOpenPlatformAmiga.h"

using namespace amiga_test;
using namespace CvOpenPlatformAmiga;
using namespace CvSavePlatformAmiga;
using open_test::TExactSource;
namespace fs = std::filesystem;

namespace {

// Opens the bytes through the ILBM engine. The default name ends in ".iff", so a name-driven
// choice such as ".bl2" for the Atari ST only applies when a test passes another name.
TAmigaOpened OpenPicture(const TBytes& AFile, const std::string& AName = "picture.iff") {
  return OpenAs<TCvAmigaILBMEngine>(AFile, AName);
}

// Runs only the engine's Detect on the bytes, without loading them. The damage test relies on this
// to show that bad files are refused at detection rather than during a load.
bool PictureDetected(const TBytes& AFile) {
  TExactSource source(AFile, "picture.iff");
  return !TCvAmigaILBMEngine::Detect(*source).Empty();
}

// Packs a pixel into 0xRRGGBB so expectations can be written as hex colours. For example, R 0xFF,
// G 0 and B 0 give 0xFF0000.
int32_t PictureRgb(const TCvBitmap& ABitmap, int32_t X, int32_t Y) {
  const TCvStdRGBColor c = ABitmap.GetStdRGB(X, Y);
  return (c.R << 16) | (c.G << 8) | c.B;
}

}  // namespace

// --- Our writers ---

TEST(AmigaReader, EveryWriterPathReadsBackAsItsPreview) {
  // A width of 83 is not a multiple of 16, so every written row ends in padding bits that the
  // reader has to skip.
  const TBitmap32 picture = ColorfulPicture(83, 37);
  const auto noHam = [](TCvDestEngineOptions& o) {
    o.SetHAM6(false);
    o.SetHAM8(false);
  };
  // The runs are built inside an immediately invoked lambda so the vector can stay const. Their
  // order matters: the second loop below assumes the two non-black colour 0 runs sit at indexes 6
  // and 7.
  const std::vector<TRun> runs = [&] {
    std::vector<TRun> result;
    result.push_back(ConvertWith<TCvAmigaOCSPAL640x256Engine>(picture));  // planar, 4 planes
    result.push_back(ConvertWith<TCvAmigaOCSPAL640x256Engine>(
        picture, [](TCvDestEngineOptions& o) { o.SetPlaneCount(1); }));
    result.push_back(ConvertWith<TCvAmigaOCSPAL320x256Engine>(picture, [](TCvDestEngineOptions& o) {
      o.SetHAM6(false);
      o.SetEHB(true);
    }));
    result.push_back(ConvertWith<TCvAmigaOCSPAL320x256Engine>(picture));  // HAM6
    result.push_back(ConvertWith<TCvAmigaAGAPAL320x256Engine>(picture));  // HAM8
    result.push_back(ConvertWith<TCvAmigaAGAPAL320x256Engine>(picture, noHam));  // 8 planes
    // Hold-and-modify whose colour 0 is not black.
    result.push_back(ConvertWith<TCvAmigaOCSPAL320x256Engine>(picture, [](TCvDestEngineOptions& o) {
      o.SetPaletteUsage(TCvPaletteUsage::puColorsLessOne);
      // In these two runs the fill colour ends up in CMAP entry 0. The CMAP check further down
      // confirms that, so both hold-and-modify decoders are exercised with lines that start from a
      // colour other than black.
      o.SetFillColor(0x346698);
    }));
    result.push_back(ConvertWith<TCvAmigaAGAPAL320x256Engine>(picture, [](TCvDestEngineOptions& o) {
      o.SetPaletteUsage(TCvPaletteUsage::puColorsLessOne);
      o.SetFillColor(0x346698);
    }));
    return result;
  }();
  // Every run's file must reopen to exactly the colours of its own preview, hold-and-modify runs
  // included. SCOPED_TRACE tags any failure with the run's index.
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    const TAmigaOpened opened = OpenPicture(runs[i].File());
    ASSERT_TRUE(opened.Bitmap);
    open_test::ExpectSameColors(*runs[i].Result, *opened.Bitmap);
  }
  // The last two start every line from a colour 0 that is not black.
  for (size_t i = 6; i < runs.size(); ++i) {
    // The first three CMAP bytes are colour 0's R, G and B. Comparing them with three zero bytes
    // proves the run really starts its lines from a colour other than black. at() throws if the
    // file has no CMAP.
    const TBytes cmap = ChunkMap(runs[i].File()).at("CMAP");
    EXPECT_NE(TBytes(cmap.begin(), cmap.begin() + 3), TBytes(3, 0));
  }
}

TEST(AmigaReader, LacedModesAtAnOddHeightReopenWhole) {
  // The reader drops the last line of a laced picture of odd height, so the
  // laced modes must never write one; the window sizes pictures by the options.
  TCvAmigaAGAPAL320x1024Engine agaLaced;
  TCvAmigaAGAPAL320x512Engine agaNoFlicker;
  TCvAmigaAGANTSC640x800Engine agaHiResLaced;
  TCvAmigaOCSPAL320x512Engine ocsLaced;
  // Covers four laced or no-flicker engines, each with two odd requested heights.
  for (TCvDestEngine* engine : std::initializer_list<TCvDestEngine*>{&agaLaced, &agaNoFlicker, &agaHiResLaced, &ocsLaced})
    for (int32_t requested : {401, 511}) {
      SCOPED_TRACE(engine->GetModeName() + " " + std::to_string(requested));
      const auto setup = [&](TCvDestEngineOptions& o) {
        o.SetHAM6(false);
        o.SetHAM8(false);
        o.SetPlaneCount(2);
        o.SetHeight(requested);
      };
      // Fresh options are taken from the engine so the height it settles on can be read before
      // converting. EXPECT_GE checks that the height is never rounded below the request.
      std::unique_ptr<TCvDestEngineOptions> options = engine->CreateOptions();
      setup(*options);
      const int32_t height = options->GetHeight();
      EXPECT_GE(height, requested);
      // The source is made exactly the options' height. BMHD, our reader and ilbmtoppm can then
      // all be checked against that one number; an odd height would lose its last line on
      // reopening.
      const TRun run = ConvertWithEngine(*engine, ColorfulPicture(24, height), setup);
      EXPECT_EQ(ReadBMHD(ChunkMap(run.File()).at("BMHD")).Height, height);
      const TAmigaOpened opened = OpenPicture(run.File());
      ASSERT_TRUE(opened.Bitmap);
      EXPECT_EQ(opened.Bitmap->Height(), height);
      open_test::ExpectSameColors(*run.Result, *opened.Bitmap);
      EXPECT_EQ(Ilbmtoppm(run.File()).Height, height);
    }
}

// --- netpbm's files ---

TEST(AmigaReader, NetpbmFilesReadAsNetpbmDecodesThem) {
  // All netpbm intermediates live in this directory, which is removed once every case has run.
  const fs::path dir = TempDir();
  // A picture of few colours for the planar depths, many for HAM and 24 bits.
  const auto writePpm = [&](const std::string& AName, int32_t AColors) {
    std::ofstream out(dir / AName, std::ios::binary);
    out << "P6\n37 13\n255\n";
    for (int32_t y = 0; y < 13; ++y)
      for (int32_t x = 0; x < 37; ++x) {
        const int32_t i = (x + 3 * y) % AColors;
        const uint8_t rgb[3] = {uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 97)};
        const uint8_t many[3] = {uint8_t(x * 7), uint8_t(y * 19), uint8_t(x * y)};
        out.write(reinterpret_cast<const char*>(AColors > 256 ? many : rgb), 3);
      }
  };
  // Options go to ppmtoilbm. EqualsPpm says whether the read picture must also match the source
  // PPM exactly. Shift is the number of low bits dropped when comparing with ilbmtoppm.
  struct TCase {
    std::string Options;
    int32_t Colors;
    bool EqualsPpm;
    int32_t Shift;
  };
  // The HAM6 and HAM8 cases are not expected to equal the source, so they are checked only against
  // ilbmtoppm. HAM6 is compared on the top 4 bits, because ilbmtoppm's 8-bit values differ below
  // the machine's 4-bit levels.
  const TCase cases[] = {
      {"-compress", 2, true, 0},           {"-nocompress", 4, true, 0},  {"-compress", 8, true, 0},
      {"-nocompress", 16, true, 0},        {"-compress", 32, true, 0},   {"-aga -compress", 64, true, 0},
      {"-aga -nocompress", 128, true, 0},  {"-aga -compress", 256, true, 0},
      {"-ham6 -compress", 1000, false, 4}, {"-ham8 -nocompress", 1000, false, 0},
      {"-24force -compress", 1000, true, 0}, {"-24force -nocompress", 1000, true, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options + " " + std::to_string(c.Colors));
    writePpm("in.ppm", c.Colors);
    // ASSERT ends the case if ppmtoilbm cannot be run or fails, so later comparisons never read a
    // missing file.
    ASSERT_TRUE(RunTool("ppmtoilbm " + c.Options + " '" + (dir / "in.ppm").string() + "' > '" +
                    (dir / "in.iff").string() + "'"));
    const TBytes file = ReadFile(dir / "in.iff");
    const TAmigaOpened opened = OpenPicture(file);
    ASSERT_TRUE(opened.Bitmap);
    // Every file must read as ilbmtoppm decodes it. Planar and 24-bit files must also match the
    // PPM they were made from.
    ExpectEqualsPpm(*opened.Bitmap, Ilbmtoppm(file), c.Shift);
    if (c.EqualsPpm) ExpectEqualsPpm(*opened.Bitmap, ReadPpm(dir / "in.ppm"), 0);
  }
  fs::remove_all(dir);
}

// --- Hand-built files ---

TEST(AmigaReader, ByteRun1ControlBytes) {
  // Standard ByteRun1 control bytes. 0x80 is skipped, then 0x02 copies three literals. 0xFE (-2)
  // repeats 0x41 three times. 0x81 (-127) repeats 0x07 128 times. 0x05 asks for six literals but
  // only one follows, and the reader yields that one and stops.
  const struct {
    TBytes Packed;
    TBytes Expected;
  } cases[] = {
      {{0x80, 0x02, 0x41, 0x42, 0x43}, {0x41, 0x42, 0x43}},
      {{0xFE, 0x41}, {0x41, 0x41, 0x41}},
      {{0x02, 0x41, 0x42, 0x43}, {0x41, 0x42, 0x43}},
      {{0x81, 0x07}, TBytes(128, 0x07)},
      {{0x05, 0x41}, {0x41}},  // a literal cut short
  };
  for (const auto& c : cases) {
    const TBytes chunk = Chunk("BODY", c.Packed, false);
    TCvByteRun1Reader reader;
    reader.Init(TCvByteView(chunk.data(), int64_t(chunk.size())));
    TBytes out;
    uint8_t b = 0;
    while (reader.ReadByte(b)) out.push_back(b);
    EXPECT_EQ(out, c.Expected);
  }
}

TEST(AmigaReader, MaskRowsAndTheAcbmLayout) {
  // 16 x 2, two planes; line y pixel x: index (x + y) & 3.
  TBytes interleaved, contiguous(2 * 2 * 2);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t p = 0; p < 2; ++p) {
      uint16_t row = 0;
      for (int32_t x = 0; x < 16; ++x)
        if (((x + y) & 3) >> p & 1) row |= uint16_t(0x8000 >> x);
      const TBytes bytes = Be16(row);
      interleaved.insert(interleaved.end(), bytes.begin(), bytes.end());
      contiguous[size_t(p * 4 + y * 2)] = bytes[0];
      contiguous[size_t(p * 4 + y * 2 + 1)] = bytes[1];
    }
    interleaved.insert(interleaved.end(), {0xFF, 0xFF});  // the mask row
  }
  const TBytes cmap = CMAP({0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
  THeader h;
  h.Planes = 2;
  h.Masking = 1;
  // A pad byte of 0x80 makes the reader take CMAP bytes as they are, as the five-plane test below
  // shows.
  h.Pad = 0x80;
  const TBytes masked = Form("ILBM", {BMHD(h), cmap, Chunk("BODY", interleaved)});
  h.Masking = 0;
  const TBytes acbm = Form("ACBM", {BMHD(h), cmap, Chunk("ABIT", contiguous)});
  for (const TBytes& file : {masked, acbm}) {
    const TAmigaOpened opened = OpenPicture(file);
    ASSERT_TRUE(opened.Bitmap);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(opened.Bitmap->GetPixel(x, y), (x + y) & 3) << x << "," << y;
  }
  // Both decoders must give the same colours for the masked ILBM.
  const TPpm theirs = Ilbmtoppm(masked);
  ExpectEqualsPpm(*OpenPicture(masked).Bitmap, theirs, 0);
}

TEST(AmigaReader, VerticalWordRunsOfAtariSTBodies) {
  // One plane, 16 x 5: commands FE, 03 with words 1111 2222 3333 fill the
  // column 1111 2222 3333 3333 3333.
  const TBytes vdat = Chunk("VDAT", Concat({Be16(4), {0xFE, 0x03}, Be16(0x1111), Be16(0x2222), Be16(0x3333)}));
  THeader h;
  h.Height = 5;
  // Compression 2 selects the vertical word-run body. The same test also expects this to report
  // the Atari ST platform with a 5:6 pixel aspect.
  h.Compression = 2;
  const TAmigaOpened opened = OpenPicture(Form("ILBM", {BMHD(h), CMAP({0x000000, 0xFFFFFF}), Chunk("BODY", vdat)}));
  ASSERT_TRUE(opened.Bitmap);
  EXPECT_EQ(opened.Engine->PlatformName(), "Atari ST");
  EXPECT_EQ(opened.Engine->DefaultPixelAspect(), TCvPixelAspect::pa5x6);
  const uint16_t rows[] = {0x1111, 0x2222, 0x3333, 0x3333, 0x3333};
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(opened.Bitmap->GetPixel(x, y), (rows[y] >> (15 - x)) & 1);
}

// With six planes and no CAMG chunk, the mode follows the palette size: 16 entries read as HAM6
// and 32 as extra-half-brite. An explicit CAMG of 0 with 64 entries reads as plain LoRes.
TEST(AmigaReader, ModePredicatesAndFivePlaneColours) {
  TBytes cmap16, cmap32, cmap64;
  for (int i = 0; i < 64; ++i) {
    // Entry i is (i * 4, 0x87, 0xF8). The low nibbles of 0x87 and 0xF8 are non-zero, so reading
    // whole bytes and reading 4-bit levels give different results for colour 0.
    const TBytes c = {uint8_t(i * 4), 0x87, 0xF8};
    if (i < 16) cmap16.insert(cmap16.end(), c.begin(), c.end());
    if (i < 32) cmap32.insert(cmap32.end(), c.begin(), c.end());
    cmap64.insert(cmap64.end(), c.begin(), c.end());
  }
  THeader h;
  h.Planes = 6;
  const TBytes body6(2 * 2 * 6, 0);
  const auto open6 = [&](const TBytes& ACmap, const TBytes& AExtra) {
    return OpenPicture(Form("ILBM", {BMHD(h), AExtra, Chunk("CMAP", ACmap), Chunk("BODY", body6)}));
  };
  EXPECT_EQ(open6(cmap16, {}).Engine->Suffix(), " HAM6 image");
  EXPECT_EQ(open6(cmap32, {}).Engine->Suffix(), " EHB image");
  EXPECT_EQ(open6(cmap64, Chunk("CAMG", Be32(0))).Engine->Suffix(), " LoRes image");
  // Five planes: byte 19 $80 keeps the bytes, 0 reads 4-bit levels.
  h.Planes = 5;
  const TBytes body5(2 * 2 * 5, 0);
  h.Pad = 0x80;
  TAmigaOpened exact = OpenPicture(Form("ILBM", {BMHD(h), Chunk("CMAP", cmap32), Chunk("BODY", body5)}));
  // With pad 0x80 the bytes are kept, so colour 0 stays 0x0087F8.
  EXPECT_EQ(PictureRgb(*exact.Bitmap, 0, 0), 0x0087F8);
  h.Pad = 0;
  TAmigaOpened levels = OpenPicture(Form("ILBM", {BMHD(h), Chunk("CMAP", cmap32), Chunk("BODY", body5)}));
  // With pad 0 only the top nibble counts and is repeated: 0x87 becomes 0x88 and 0xF8 becomes
  // 0xFF.
  EXPECT_EQ(PictureRgb(*levels.Bitmap, 0, 0), 0x0088FF);
  // Switching the palette type to RGB888 and loading again restores the file's exact bytes.
  levels.Engine->SetPaletteType(TCvPaletteType::ptRGB888);
  EXPECT_EQ(PictureRgb(*levels.Engine->Load(), 0, 0), 0x0087F8);
}

TEST(AmigaReader, TextsAspectsAndInformation) {
  THeader h;
  h.Compression = 1;
  h.Pad = 128;
  const TBytes body = Chunk("BODY", {0x03, 0, 0, 0, 0});
  const TAmigaOpened opened = OpenPicture(Form("ILBM", {BMHD(h), Chunk("CAMG", Be32(0x00021004)), CMAP({0, 0xFFFFFF}),
                                            Chunk("GRAB", Be32(0)), Chunk("ANNO", Text("  Sunset\n")),
                                            Chunk("AUTH", Text("Ann \x80")), body}));
  // The details show the compression and pad as 1/128 and name GRAB and AUTH. The ANNO text goes
  // only into the comment, with surrounding blanks and the newline trimmed and joined to the AUTH
  // text by "/".
  EXPECT_EQ(opened.Engine->Details(), "ILBM 1/128 PAL 0004 GRAB/AUTH");
  // Texts are Windows-1252: byte 0x80 is the euro sign.
  EXPECT_EQ(opened.Engine->Comment(), "Sunset/Ann \u20AC");
  EXPECT_EQ(opened.Engine->PlatformName(), "Amiga");

  // A negative ACamg leaves the CAMG chunk out. The helper returns the suffix and the default
  // pixel aspect for each combination of CAMG, page size and header aspect.
  const auto aspect = [&](int64_t ACamg, int32_t APageWidth, int32_t APageHeight, int32_t AX, int32_t AY) {
    THeader a;
    a.PageWidth = APageWidth;
    a.PageHeight = APageHeight;
    a.XAspect = AX;
    a.YAspect = AY;
    const TBytes camg = ACamg < 0 ? TBytes{} : Chunk("CAMG", Be32(uint32_t(ACamg)));
    const TAmigaOpened o = OpenPicture(Form("ILBM", {BMHD(a), camg, CMAP({0, 0xFFFFFF}), Chunk("BODY", TBytes(4, 0))}));
    return std::make_pair(o.Engine->Suffix(), o.Engine->DefaultPixelAspect());
  };
  // Each case below pins the pixel aspect chosen from one combination of CAMG, page size and BMHD
  // aspect fields.
  EXPECT_EQ(aspect(0x29004, 0, 0, 0, 0), std::make_pair(std::string(" PAL HiRes Laced image"), TCvPixelAspect::pa26x25));
  EXPECT_EQ(aspect(0, 320, 256, 0, 0).second, TCvPixelAspect::pa26x25);
  EXPECT_EQ(aspect(0, 400, 300, 10, 11).second, TCvPixelAspect::pa1x1);
  EXPECT_EQ(aspect(0x31000, 320, 256, 0, 0).second, TCvPixelAspect::pa1x1);
  EXPECT_EQ(aspect(-1, 640, 200, 0, 0).second, TCvPixelAspect::pa3x7);
  EXPECT_EQ(aspect(0x99005, 0, 0, 0, 0).first, " DBLNTSC HiRes Laced image");

  // ".bl2" names an Atari ST picture; a laced picture of odd height loses its last line, one of one line keeps it.
  const TBytes plain = Form("ILBM", {BMHD(THeader{}), CMAP({0, 0xFFFFFF}), Chunk("BODY", TBytes(4, 0))});
  // The same bytes read as an Atari ST picture only because of the ".bl2" name.
  EXPECT_EQ(OpenPicture(plain, "pic.bl2").Engine->PlatformName(), "Atari ST");
  THeader odd;
  odd.Height = 401;
  // With CAMG 4, 401 lines open as 400, while a single line is kept.
  EXPECT_EQ(OpenPicture(Form("ILBM", {BMHD(odd), Chunk("CAMG", Be32(4)), CMAP({0, 0xFFFFFF}),
                               Chunk("BODY", TBytes(2 * 401, 0))}))
                .Engine->Height(),
            400);
  odd.Height = 1;
  EXPECT_EQ(OpenPicture(Form("ILBM", {BMHD(odd), Chunk("CAMG", Be32(4)), CMAP({0, 0xFFFFFF}), Chunk("BODY", TBytes(2, 0))}))
                .Engine->Height(),
            1);
}

TEST(AmigaReader, ColourCycles) {
  // A CRNG chunk is a pad word, the rate, the flags, then the low and high colour indexes.
  const auto crng = [](uint32_t ARate, uint32_t AFlags, uint8_t ALow, uint8_t AHigh) {
    return Chunk("CRNG", Concat({Be16(0), Be16(ARate), Be16(AFlags), {ALow, AHigh}}));
  };
  TBytes cmap;
  for (int i = 0; i < 16; ++i) cmap.insert(cmap.end(), {uint8_t(i * 17), 0, 0});
  THeader h;
  h.Planes = 4;
  const TBytes body = Chunk("BODY", TBytes(2 * 2 * 4, 0));
  // Only the second range survives. The first runs at 60 steps, which is not added; the third is
  // inactive and ends the list, so the fourth is never read. The second range's flags value of 3
  // gives Reverse.
  const TAmigaOpened a = OpenPicture(Form("ILBM", {BMHD(h), Chunk("CMAP", cmap), crng(16384, 1, 1, 5), crng(136, 3, 2, 6),
                                      crng(8192, 0, 1, 2), crng(8192, 1, 3, 4), body}));
  ASSERT_TRUE(a.Engine->HasColorCycling());
  ASSERT_EQ(a.Engine->ColorCycles().Count, 1);  // 60 steps is not added; the inactive range closes the list
  EXPECT_EQ(a.Engine->ColorCycles().Entries[0].Rate, 1);
  EXPECT_TRUE(a.Engine->ColorCycles().Entries[0].Reverse);
  // CCRT holds a direction word, low and high indexes, seconds and microseconds. Rates come out in
  // sixtieths of a second: 16667 microseconds gives 1.
  const TBytes ccrt = Chunk("CCRT", Concat({Be16(1), {2, 9}, Be32(0), Be32(16667), Be16(0)}));
  const TAmigaOpened b = OpenPicture(Form("ILBM", {BMHD(h), Chunk("CMAP", cmap), ccrt, body}));
  ASSERT_EQ(b.Engine->ColorCycles().Count, 1);
  EXPECT_EQ(b.Engine->ColorCycles().Entries[0].Rate, 1);
  EXPECT_EQ(b.Engine->ColorCycles().Entries[0].Low, 2);
  // Hours between steps do not overflow.
  const TBytes slow = Chunk("CCRT", Concat({Be16(1), {2, 9}, Be32(7200), Be32(0), Be16(0)}));
  // 7200 seconds gives 7200 * 60 = 432000, a rate beyond 16 bits, which must not wrap.
  EXPECT_EQ(OpenPicture(Form("ILBM", {BMHD(h), Chunk("CMAP", cmap), slow, body})).Engine->ColorCycles().Entries[0].Rate,
            432000);
}

// --- Line palettes ---

TEST(AmigaReader, PchgHuffmanTreeExample) {
  const std::vector<int16_t> tree = {0x0141, 0x0142, int16_t(0xFFFC)};
  std::vector<uint8_t> out(2);
  const uint8_t bits[] = {0x60};  // 0, 1, 1
  // The output holds two bytes, so decoding stops after two symbols, taken from the bits of 0x60
  // read most significant first.
  ASSERT_TRUE(TCvAmigaPCHG::DecompressPCHG(TCvByteView(bits, 1), out, tree));
  EXPECT_EQ(out, (std::vector<uint8_t>{0x42, 0x41}));
}

namespace {

// 1 plane, 16 x AHeight, pixel x of every line index x & 1; CMAP black, white.
TBytes LinePaletteFile(int32_t AHeight, const TBytes& AExtra, uint32_t ACamg = 0) {
  // A body byte of 0x55 is 01010101, so odd pixels use colour 1 and even pixels colour 0. Each
  // line is one 2-byte row, and a CAMG chunk is always written, 0 unless given.
  THeader h;
  h.Height = AHeight;
  TBytes body(size_t(2 * AHeight), 0x55);
  return Form("ILBM", {BMHD(h), Chunk("CAMG", Be32(ACamg)), CMAP({0x000000, 0xFFFFFF}), AExtra, Chunk("BODY", body)});
}

// The header's counts are what other readers size their tables by.
TBytes Pchg(int32_t AStart, int32_t ALines, const TBytes& AData, int32_t ACompression = 0) {
  // The start line is masked to 16 bits, so -1 is stored as 0xFFFF.
  return Chunk("PCHG", Concat({Be16(uint32_t(ACompression)), Be16(1), Be16(uint32_t(AStart) & 0xFFFF),
                               Be16(uint32_t(ALines)), Be16(2), Be16(0), Be16(1), Be16(1), Be32(2), AData}));
}

}  // namespace

TEST(AmigaReader, PchgChangesLinesFromTheMostSignificantBit) {
  // Lines 1 and 3 marked; line 1 makes colour 1 red, line 3 colour 0 blue.
  const TBytes data = Concat({Be32(0x50000000), {1, 0}, Be16(0x1F00), {1, 0}, Be16(0x000F)});
  const TBytes file = LinePaletteFile(5, Pchg(0, 5, data));
  const TAmigaOpened opened = OpenPicture(file);
  ASSERT_TRUE(opened.Bitmap);
  EXPECT_EQ(opened.Engine->Suffix(), " LoRes PCHG image");
  const int32_t expected[5][2] = {{0, 0xFFFFFF}, {0, 0xFF0000}, {0, 0xFF0000}, {0x0000FF, 0xFF0000},
                                  {0x0000FF, 0xFF0000}};
  for (int32_t y = 0; y < 5; ++y) {
    EXPECT_EQ(PictureRgb(*opened.Bitmap, 0, y), expected[y][0]) << y;
    EXPECT_EQ(PictureRgb(*opened.Bitmap, 1, y), expected[y][1]) << y;
  }
  ExpectEqualsPpm(*opened.Bitmap, Ilbmtoppm(file), 0);

  // A start line of -1 marks a line before the picture: its change comes first.
  const TBytes before = Concat({Be32(0xC0000000), {1, 0}, Be16(0x1F00), {1, 0}, Be16(0x000F)});
  const TAmigaOpened early = OpenPicture(LinePaletteFile(5, Pchg(-1, 5, before)));
  EXPECT_EQ(PictureRgb(*early.Bitmap, 1, 0), 0xFF0000);
  EXPECT_EQ(PictureRgb(*early.Bitmap, 0, 0), 0x0000FF);
}

TEST(AmigaReader, PchgCompressedAndLaced) {
  // The uncompressed change data of line 1: mask, C16 = 1, C32 = 0, $1F00.
  const TBytes plain = Concat({Be32(0x40000000), {1, 0}, Be16(0x1F00)});
  // Codes: 00 is "0", 1F "11", 40 "101", 01 "100" (word 0 is not used).
  const std::vector<int16_t> tree = {0, 0x0101, 0x0040, 0x001F, 0x0100, -4};
  // The codes are concatenated most significant bit first, in byte order of the plain data.
  std::vector<bool> bits;
  for (uint8_t v : plain) {
    const std::vector<bool> code = v == 0x00   ? std::vector<bool>{false}
                                   : v == 0x1F ? std::vector<bool>{true, true}
                                   : v == 0x40 ? std::vector<bool>{true, false, true}
                                               : std::vector<bool>{true, false, false};
    bits.insert(bits.end(), code.begin(), code.end());
  }
  // The bits are packed from the top of each byte, rounded up to whole bytes.
  TBytes coded((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) coded[i / 8] |= uint8_t(0x80 >> (i % 8));
  TBytes treeBytes;
  for (int16_t w : tree) {
    const TBytes b = Be16(uint16_t(w));
    treeBytes.insert(treeBytes.end(), b.begin(), b.end());
  }
  // The compressed data is the tree size, the uncompressed size, the tree words and then the code
  // bits.
  const TBytes data = Concat({Be32(uint32_t(treeBytes.size())), Be32(uint32_t(plain.size())), treeBytes, coded});
  const TAmigaOpened opened = OpenPicture(LinePaletteFile(4, Pchg(0, 4, data, 1)));
  EXPECT_EQ(PictureRgb(*opened.Bitmap, 1, 0), 0xFFFFFF);
  EXPECT_EQ(PictureRgb(*opened.Bitmap, 1, 1), 0xFF0000);
  // Laced: line 0 takes the changes marked for line 1.
  const TAmigaOpened laced = OpenPicture(LinePaletteFile(4, Pchg(0, 4, plain), 4));
  EXPECT_EQ(PictureRgb(*laced.Bitmap, 1, 0), 0xFF0000);
}

TEST(AmigaReader, TablesPerLine) {
  // Two entries per line: line y sets colour 1 to grey level y + 1.
  TBytes table;
  for (int32_t y = 0; y < 4; ++y) {
    const TBytes a = Be16(0x000), b = Be16(uint32_t(0x111 * (y + 1)));
    table.insert(table.end(), a.begin(), a.end());
    table.insert(table.end(), b.begin(), b.end());
  }
  // Four planes with 16 entries per line, as other programs write them.
  TBytes table16;
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t i = 0; i < 16; ++i) {
      const TBytes w = Be16(i == 1 ? uint32_t(0x111 * (y + 1)) : 0);
      table16.insert(table16.end(), w.begin(), w.end());
    }
  THeader h4;
  h4.Height = 4;
  h4.Planes = 4;
  TBytes body4;
  // Each line has plane 0 row 0x5555 and the other three planes zero, so pixel 1 is colour 1.
  for (int32_t y = 0; y < 4; ++y) body4.insert(body4.end(), {0x55, 0x55, 0, 0, 0, 0, 0, 0});
  const TBytes ctbl = Form("ILBM", {BMHD(h4), Chunk("CAMG", Be32(0)), Chunk("CMAP", TBytes(48, 0)),
                                    Chunk("CTBL", table16), Chunk("BODY", body4)});
  const TAmigaOpened opened = OpenPicture(ctbl);
  for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(PictureRgb(*opened.Bitmap, 1, y), 0x111111 * (y + 1)) << y;
  ExpectEqualsPpm(*opened.Bitmap, Ilbmtoppm(ctbl), 0);
  // A BEAM chunk on the one-plane file is read like CTBL, two entries per line.
  const TAmigaOpened beam = OpenPicture(LinePaletteFile(4, Chunk("BEAM", table)));
  EXPECT_EQ(beam.Engine->Suffix(), " LoRes CTBL image");
  EXPECT_EQ(PictureRgb(*beam.Bitmap, 1, 3), 0x444444);

  // SHAM: a version word first; on a laced picture one table per line pair.
  const TBytes sham = Form("ILBM", {BMHD(h4), Chunk("CAMG", Be32(0)), Chunk("CMAP", TBytes(48, 0)),
                                    Chunk("SHAM", Concat({Be16(0), table16})), Chunk("BODY", body4)});
  const TAmigaOpened shamOpened = OpenPicture(sham);
  EXPECT_EQ(shamOpened.Engine->Suffix(), " LoRes SHAM image");
  EXPECT_EQ(PictureRgb(*shamOpened.Bitmap, 1, 2), 0x333333);
  ExpectEqualsPpm(*shamOpened.Bitmap, Ilbmtoppm(sham), 0);
  TBytes half(table.begin(), table.begin() + 8);
  const TAmigaOpened shamLaced = OpenPicture(LinePaletteFile(4, Chunk("SHAM", Concat({Be16(0), half})), 4));
  EXPECT_EQ(PictureRgb(*shamLaced.Bitmap, 1, 1), 0x111111);
  EXPECT_EQ(PictureRgb(*shamLaced.Bitmap, 1, 2), 0x222222);

  // RAST: one record per line; the record for line 2 sets colour 1 to $0F00.
  TBytes rast;
  for (int32_t y = 0; y < 4; ++y) {
    const TBytes line = Be16(uint32_t(y == 2 ? 2 : 100));
    rast.insert(rast.end(), line.begin(), line.end());
    for (int i = 0; i < 16; ++i) {
      const TBytes w = Be16(i == 1 ? 0x0F00 : 0x0000);
      rast.insert(rast.end(), w.begin(), w.end());
    }
  }
  const TAmigaOpened ste = OpenPicture(LinePaletteFile(4, Chunk("RAST", rast)));
  EXPECT_EQ(ste.Engine->PlatformName(), "Atari STE");
  EXPECT_EQ(PictureRgb(*ste.Bitmap, 1, 1), 0xFFFFFF);
  EXPECT_EQ(PictureRgb(*ste.Bitmap, 1, 2), 0xFF0000);
}

// --- Damage ---

TEST(AmigaReader, HostileFilesAreDeclinedOrEndClearly) {
  const TBytes cmap = CMAP({0, 0xFFFFFF});
  const TBytes body = Chunk("BODY", TBytes(4, 0));
  const auto with = [&](THeader AHeader, const TBytes& ABody) { return Form("ILBM", {BMHD(AHeader), cmap, ABody}); };
  THeader h;
  std::vector<TBytes> declined;
  // Each of these plane counts must be refused at detection, with a body generous enough that a
  // short body is not what refuses them.
  for (int32_t planes : {0, 9, 23, 25, 31, 33}) {
    THeader p;
    p.Planes = planes;
    declined.push_back(with(p, Chunk("BODY", TBytes(4 * 40, 0))));
  }
  // Zero width, zero height and 2049 in either dimension must all be refused.
  for (const auto& size : {std::pair{0, 2}, {16, 0}, {2049, 2}, {16, 2049}}) {
    THeader s;
    s.Width = size.first;
    s.Height = size.second;
    declined.push_back(with(s, body));
  }
  // The raw body is one byte short of the 4 the picture needs.
  declined.push_back(with(h, Chunk("BODY", TBytes(3, 0))));  // raw body short
  THeader packed;
  packed.Compression = 1;
  // 0x01 copies two literals, which still falls short of the 4-byte picture.
  declined.push_back(with(packed, Chunk("BODY", {0x01, 0, 0})));  // packed body short
  // The next three files are refused: a repeated BMHD, a CMAP too short for one colour, and no
  // CMAP at all.
  declined.push_back(Form("ILBM", {BMHD(h), BMHD(h), cmap, body}));
  declined.push_back(Form("ILBM", {BMHD(h), Chunk("CMAP", {0, 0}), body}));
  declined.push_back(Form("ILBM", {BMHD(h), body}));
  TBytes huge = Form("ILBM", {BMHD(h), cmap});
  // A BODY size of 0x80000000 lies far past the file's end and must not be trusted.
  const TBytes hugeChunk = Concat({Text("BODY"), Be32(0x80000000u), TBytes(4, 0)});
  huge.insert(huge.end(), hugeChunk.begin(), hugeChunk.end());
  declined.push_back(huge);
  // The BODY size of 5 promises one byte more than follows.
  const TBytes past = Concat({Text("BODY"), Be32(5), TBytes(4, 0)});
  TBytes cut = Form("ILBM", {BMHD(h), cmap});
  cut.insert(cut.end(), past.begin(), past.end());
  declined.push_back(cut);
  THeader st;
  st.Compression = 2;
  // A compression 2 body whose inner chunk is not VDAT.
  declined.push_back(with(st, Chunk("BODY", Chunk("VDAX", TBytes(4, 0)))));
  // The failure message prints each refused file's index, so a failing case can be found.
  for (size_t i = 0; i < declined.size(); ++i) EXPECT_FALSE(PictureDetected(declined[i])) << i;

  // Accepted, and then a picture or a clear error.
  std::vector<TBytes> accepted = {
      Form("ILBM", {BMHD(h), CMAP({0, 0xFFFFFF, 0x123456, 1, 2, 3, 4, 5, 6, 7}), body}),  // CMAP long
      Form("ILBM", {BMHD(h), CMAP({0xFFFFFF}), body}),                                    // CMAP short
      LinePaletteFile(4, Chunk("PCHG", TBytes(12, 0))),
      LinePaletteFile(4, Pchg(0, 4, Concat({Be32(0xFFFFFFFF), {0xFF, 0xFF}}))),
      LinePaletteFile(4, Pchg(0, 0xFFFF, Concat({Be32(2), Be32(0xFFFFFFF0u), Be16(0), {0xFF}}), 1)),
      LinePaletteFile(4, Pchg(0, 4, Concat({Be32(0xFFFFFFF0u), Be32(16), Be16(0)}), 1)),
      LinePaletteFile(4, Chunk("SHAM", TBytes(7, 0))),
      LinePaletteFile(4, Chunk("CTBL", TBytes(6, 0))),
      LinePaletteFile(1, Chunk("SHAM", TBytes(6, 0)), 4),
      with(st, Chunk("BODY", Chunk("VDAT", Concat({Be16(0x7FFF), TBytes(4, 0)})))),
      with(st, Chunk("BODY", Chunk("VDAT", Concat({Be16(0), {0x01, 0x01}})))),
      with(st, Chunk("BODY", Chunk("VDAT", {0}))),
      with(st, Chunk("BODY", Chunk("VDAT", Concat({Be16(3), {0x00}, Be16(0xFFFF)})))),
  };
  const TCvSourceEngineClassList classes = {SourceEngineClass<TCvAmigaILBMEngine>("TCvAmigaILBMEngine")};
  for (size_t i = 0; i < accepted.size(); ++i) {
    SCOPED_TRACE("accepted " + std::to_string(i));
    TExactSource source(accepted[i], "picture.iff");
    // Each accepted file must load to a picture or fail with a clear error.
    open_test::ExpectReadersCope(*source, classes);
  }
}

TEST(AmigaReader, DamagedFilesNeverCrash) {
  const TCvSourceEngineClassList classes = {SourceEngineClass<TCvAmigaILBMEngine>("TCvAmigaILBMEngine")};
  const TBitmap32 picture = ColorfulPicture(40, 9);
  const TBytes files[] = {
      ConvertWith<TCvAmigaOCSPAL320x256Engine>(picture).File(),
      ConvertWith<TCvAmigaAGAPAL320x256Engine>(picture).File(),
      LinePaletteFile(5, Pchg(0, 5, Concat({Be32(0x50000000), {1, 0}, Be16(0x1F00), {1, 1}, Be16(0x000F),
                                             Be16(0x1234)}))),
  };
  // Damages a HAM6 file, a HAM8 file and a PCHG file whose data carries extra words, and the
  // reader must survive every damaged copy.
  for (const TBytes& file : files) open_test::ExpectReadersSurviveDamage(file, "picture.iff", classes, 24);
}
