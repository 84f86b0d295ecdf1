// GEM bit images, UIMG, Canvas and the packed monochrome pages: GEM files
// through netpbm (pbmtogem pictures and hand-built run streams must decode
// to gemtopnm's pixels), the edge cases of every stream decoder as tables,
// the page-size limits, UIMG acceptance, Canvas runs and band palettes, and
// the ranking of PaintShop pages among same-sized files. Whole pictures of
// every reader are compared, and damaged, in tests/readers (fixtures under
// tests/data/atari-st).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <typeindex>

#include "AtariFileSupport.h"
#include "ReaderTestSupport.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPages.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTSimple.h"

using namespace open_test;
using namespace atari_test;
using namespace CvOpenPlatformAtariSTPages;
using namespace CvPlatformAtariSTPages;
namespace fs = std::filesystem;

namespace {

// The fixtures canvas.cpt, canvas.ful, publicpainter.cmp, stad_rows.pac and paintshop.da4 are read
// from this folder.
const fs::path CvAtariData = fs::path(CV_TEST_DATA_DIR) / "atari-st";

// The test files of this program share the registry: whichever runs first registers.
void Append(TBytes& AFile, std::initializer_list<int> ABytes) {
  for (int b : ABytes) AFile.push_back(uint8_t(b));
}
// Words are big-endian: 0x1234 appends 0x12 then 0x34. AppendLong writes the high word first.
void AppendWord(TBytes& AFile, uint32_t AWord) { Append(AFile, {int(AWord >> 8 & 0xFF), int(AWord & 0xFF)}); }
void AppendLong(TBytes& AFile, uint32_t ALong) {
  AppendWord(AFile, ALong >> 16);
  AppendWord(AFile, ALong & 0xFFFF);
}
void AppendBytes(TBytes& AFile, const TBytes& ABytes) { AFile.insert(AFile.end(), ABytes.begin(), ABytes.end()); }

// Reads the whole file as bytes in binary mode. A file that cannot be opened gives no bytes.
TBytes ReadFile(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& APath, const TBytes& ABytes) {
  std::ofstream out(APath, std::ios::binary);
  out.write(reinterpret_cast<const char*>(ABytes.data()), std::streamsize(ABytes.size()));
}

// A GEM header of 8 + extension words, the extension, then the data.
TBytes GemFile(int APlanes, int AWidth, int AHeight, const TBytes& AData, const TBytes& AExtension = {},
               int APatternLength = 1, int APixelWidth = 372, int APixelHeight = 372) {
  // The header words, in order, are 1, the header length in words, planes, pattern length, pixel
  // width, pixel height, width and height. The length counts the extension in whole words, so
  // XIMG's 102-byte extension gives 8 + 51 = 59 words, or 118 bytes.
  TBytes file;
  for (uint32_t word : {1u, uint32_t(8 + AExtension.size() / 2), uint32_t(APlanes), uint32_t(APatternLength),
                        uint32_t(APixelWidth), uint32_t(APixelHeight), uint32_t(AWidth), uint32_t(AHeight)})
    AppendWord(file, word);
  AppendBytes(file, AExtension);
  AppendBytes(file, AData);
  return file;
}

// Detection only. The temporary source lives until Detect returns.
TCvDetectResult DetectGem(const TBytes& AFile, const std::string& AName = "p.img") {
  return TCvAtariSTGEMBitImage::Detect(*TExactSource(AFile, AName));
}

// The rows of a one-bit picture as bytes (set bit = value 1).
std::vector<TBytes> BitmapRows(TCvBitmap& ABitmap) {
  std::vector<TBytes> rows;
  for (int32_t y = 0; y < ABitmap.Height(); ++y) {
    // Any non-zero pixel sets its bit, most significant first. Each row is padded to whole bytes,
    // so a 37-pixel row takes 5.
    TBytes row(size_t(ABitmap.Width() + 7) / 8, 0);
    for (int32_t x = 0; x < ABitmap.Width(); ++x)
      if (ABitmap.GetPixel(x, y)) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    rows.push_back(row);
  }
  return rows;
}

std::vector<TBytes> LoadRows(TCvSourceEngine& AEngine) {
  auto bitmap = AEngine.Load();
  return BitmapRows(*bitmap);
}

// ---------------------------------------------------------------------------
// GEM through netpbm

// A private folder for the netpbm runs, removed at the end.
struct TPagesFolder {
  fs::path Path;
  TPagesFolder() {
    // mkdtemp replaces the XXXXXX in place and creates the folder, so the pattern must be a
    // writable buffer. If it fails, the constructor throws before Path is set.
    std::string pattern = (fs::temp_directory_path() / "cv_gem_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    Path = pattern;
  }
  // Removes the folder together with everything the netpbm tools wrote into it.
  ~TPagesFolder() { fs::remove_all(Path); }
};

struct TPbm {
  int32_t Width = 0, Height = 0;
  std::vector<TBytes> Rows;
};

// A raw PBM ("P4") as netpbm writes it.
TPbm ReadPbm(const fs::path& APath) {
  const TBytes bytes = ReadFile(APath);
  std::string text(bytes.begin(), bytes.end());
  std::istringstream in(text);
  std::string magic;
  TPbm pbm;
  in >> magic >> pbm.Width >> pbm.Height;
  EXPECT_EQ(magic, "P4");
  // The header fields are read as text. tellg then stands just after the height, and the + 1 skips
  // the single whitespace byte before the raster.
  size_t offset = size_t(in.tellg()) + 1;
  const size_t rowBytes = size_t(pbm.Width + 7) / 8;
  // Rows of (Width + 7) / 8 bytes are taken only while whole rows remain, so a short file yields
  // fewer rows than Height.
  for (int32_t y = 0; y < pbm.Height && offset + rowBytes <= bytes.size(); ++y, offset += rowBytes)
    pbm.Rows.emplace_back(bytes.begin() + long(offset), bytes.begin() + long(offset + rowBytes));
  return pbm;
}

void WritePbm(const fs::path& APath, int32_t AWidth, int32_t AHeight, const std::function<bool(int, int)>& ABit) {
  // Writes the raw P4 form: a text header, then rows packed 8 pixels to a byte, most significant
  // bit first. ABit returning true sets the bit.
  const std::string header = "P4\n" + std::to_string(AWidth) + " " + std::to_string(AHeight) + "\n";
  TBytes bytes(header.begin(), header.end());
  for (int32_t y = 0; y < AHeight; ++y) {
    TBytes row(size_t(AWidth + 7) / 8, 0);
    for (int32_t x = 0; x < AWidth; ++x)
      if (ABit(x, y)) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    AppendBytes(bytes, row);
  }
  WriteFile(APath, bytes);
}

// A non-zero exit status fails the test. Because this is a fatal assertion inside a helper, it
// returns only from RunTool, not from the calling test.
void RunTool(const std::string& ACommand) { ASSERT_EQ(std::system(ACommand.c_str()), 0) << ACommand; }

// The GEM file decodes, through the registry, to what gemtopnm makes of it.
void ExpectLikeNetpbm(const fs::path& AFolder, const std::string& AName, const TBytes& AFile) {
  SCOPED_TRACE(AName);
  const fs::path gem = AFolder / (AName + ".img");
  const fs::path pbm = AFolder / (AName + ".pbm");
  WriteFile(gem, AFile);
  // Quotes keep the paths whole for the shell, and the tool's error output is discarded.
  RunTool("gemtopnm '" + gem.string() + "' > '" + pbm.string() + "' 2>/dev/null");
  const TPbm expected = ReadPbm(pbm);
  // Readers are registered here because the match runs through SourceEngineRegistry, not through
  // the GEM class alone.
  RegisterReaders();
  TExactSource source(AFile, AName + ".img");
  // The first engine the registry matches must be the GEM reader, with the same size as gemtopnm's
  // output.
  auto engines = source->MatchEngines(SourceEngineRegistry());
  ASSERT_GT(engines->GetCount(), 0);
  TCvSourceEngine& engine = *engines->GetEngine(0);
  ASSERT_NE(dynamic_cast<TCvAtariSTGEMBitImage*>(&engine), nullptr) << engine.GetDescription();
  ASSERT_EQ(engine.Width(), expected.Width);
  ASSERT_EQ(engine.Height(), expected.Height);
  // Set bits black, clear bits white, as in PBM.
  auto bitmap = engine.Load();
  // Mismatches after the fifth are still counted but not reported one by one.
  int32_t mismatches = 0;
  for (int32_t y = 0; y < expected.Height; ++y)
    for (int32_t x = 0; x < expected.Width; ++x) {
      const bool black = (expected.Rows.at(size_t(y))[size_t(x / 8)] >> (7 - x % 8)) & 1;
      const TCvStdRGBColor want = black ? TCvStdRGBColor{0, 0, 0} : TCvStdRGBColor{255, 255, 255};
      if (bitmap->GetStdRGB(x, y) != want && ++mismatches <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
    }
  EXPECT_EQ(mismatches, 0);
}

TEST(OpenAtariGem, DecodesLikeNetpbm) {
  TPagesFolder folder;
  // Pictures written by pbmtogem.
  struct TPicture {
    const char* Name;
    int32_t Width, Height;
    std::function<bool(int, int)> Bit;
  };
  // The first picture is 37 x 11, a width off the byte grid. The second is 640 x 400 with squares,
  // lines and scattered dots. pbmtogem writes each one, and the result must decode the way
  // gemtopnm reads it.
  const std::vector<TPicture> pictures = {
      {"odd", 37, 11, [](int x, int y) { return (x * 3 + y * 5) % 7 < 3; }},
      {"screen", 640, 400,
       [](int x, int y) { return (x / 40 + y / 25) % 2 == 0 || y % 50 == 0 || (x * y) % 97 == 1; }},
  };
  for (const TPicture& picture : pictures) {
    const fs::path pbm = folder.Path / (std::string(picture.Name) + ".in.pbm");
    const fs::path gem = folder.Path / (std::string(picture.Name) + ".made.img");
    WritePbm(pbm, picture.Width, picture.Height, picture.Bit);
    RunTool("pbmtogem '" + pbm.string() + "' > '" + gem.string() + "' 2>/dev/null");
    ExpectLikeNetpbm(folder.Path, picture.Name, ReadFile(gem));
  }

  // Hand-built streams: pattern, solid and literal runs and line repeats.
  struct TStream {
    const char* Name;
    int32_t Width, Height, PatternLength;
    TBytes Data;
  };
  const std::vector<TStream> streams = {
      {"pattern", 48, 2, 3, {0x00, 0x01, 0xF0, 0x0F, 0x3C, 0x80, 0x03, 0x7E, 0x81, 0x18, 0x00, 0x02, 0xAA, 0x55, 0x99}},
      {"solid", 48, 3, 1, {0x83, 0x03, 0x82, 0x01, 0x80, 0x03, 1, 2, 3, 0x00, 0x02, 0xC3, 0x84}},
      {"repeats", 24, 7, 2, {0x00, 0x00, 0xFF, 0x03, 0x80, 0x03, 0x12, 0x34, 0x56, 0x00, 0x00, 0xFF, 0x02, 0x00, 0x01,
                             0xFF, 0x00, 0x81, 0x80, 0x03, 0xA5, 0xA5, 0x0F, 0x00, 0x00, 0xFF, 0x01, 0x83}},
  };
  for (const TStream& stream : streams)
    ExpectLikeNetpbm(folder.Path, stream.Name, GemFile(1, stream.Width, stream.Height, stream.Data, {}, stream.PatternLength));
}

// ---------------------------------------------------------------------------
// GEM edge cases

TEST(OpenAtariGem, StreamEdgeCases) {
  struct TCase {
    const char* Name;
    int32_t Width, Height;
    TBytes Data;
    std::vector<TBytes> Rows;  // empty: not detected
  };
  // A literal 0x80 0x00 is followed by the bytes 0-255, because a count of 0 stands for 256,
  // exactly one 2048-pixel line. literal255 drops the last byte.
  TBytes literal256 = {0x80, 0x00};
  for (int i = 0; i < 256; ++i) literal256.push_back(uint8_t(i));
  TBytes literal255 = literal256;
  literal255.pop_back();
  TBytes row256(literal256.begin() + 2, literal256.end());
  // An empty Rows list means the stream must be declined. Otherwise detection gives Content,
  // ExactSize and Extension, and the load gives these rows. A line repeat of 0 is declined, as is
  // data ending inside a literal or a pattern. Bytes after the last line are allowed.
  const std::vector<TCase> cases = {
      {"exact", 16, 1, {0x80, 0x02, 0x12, 0x34}, {{0x12, 0x34}}},
      {"extra bytes after the last line", 16, 1, {0x80, 0x02, 0x12, 0x34, 0x99, 0x00}, {{0x12, 0x34}}},
      {"one byte short", 16, 1, {0x80, 0x02, 0x12}, {}},
      {"a line repeat of 0", 16, 2, {0x00, 0x00, 0xFF, 0x00, 0x82, 0x82}, {}},
      {"keep markers: 0 on the first line, the line above later",
       16, 3, {0x00, 0x00, 0x01, 0x80, 0x02, 0x55, 0x66, 0x00, 0x00, 0x00, 0x81}, {{0x00, 0x00}, {0x55, 0x66}, {0x55, 0xFF}}},
      {"a literal count of 0 copies 256 bytes", 2048, 1, literal256, {row256}},
      {"a literal count of 0 with 255 bytes", 2048, 1, literal255, {}},
      {"a pattern cut short", 16, 1, {0x00, 0x02}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBytes file = GemFile(1, c.Width, c.Height, c.Data);
    const TCvDetectResult detected = DetectGem(file);
    EXPECT_EQ(detected.Empty(), c.Rows.empty());
    if (c.Rows.empty()) continue;
    EXPECT_EQ(detected, TCvDetectFlag::Content | TCvDetectFlag::ExactSize | TCvDetectFlag::Extension);
    TExactSource source(file, "p.img");
    auto reader = MakeReader<TCvAtariSTGEMBitImage>(*source);
    EXPECT_EQ(LoadRows(*reader), c.Rows);
  }
}

TEST(OpenAtariGem, VariantsPalettesAndAspects) {
  // XIMG with 16 VDI triples: a header of exactly 118 bytes.
  TBytes ximg = {'X', 'I', 'M', 'G', 0, 0};
  // After XIMG and a zero word come 48 words, the 16 triples, making the 118-byte header with
  // GemFile's 16. Two more bytes (ximg120) are declined.
  for (int i = 0; i < 48; ++i) AppendWord(ximg, uint32_t(i * 20));
  // Four plane lines of 16 pixels, each one a literal run of two bytes.
  const TBytes planes4 = {0x80, 0x02, 0x11, 0x22, 0x80, 0x02, 0x33, 0x44, 0x80, 0x02, 0x55, 0x66, 0x80, 0x02, 0x77, 0x88};
  EXPECT_FALSE(DetectGem(GemFile(4, 16, 1, planes4, ximg)).Empty());
  TBytes ximg120 = ximg;
  Append(ximg120, {0, 0});
  EXPECT_TRUE(DetectGem(GemFile(4, 16, 1, planes4, ximg120)).Empty());

  // STTT with 8 planes reads as a 4-plane low-resolution picture.
  TBytes sttt = {'S', 'T', 'T', 'T', 0, 16};
  // STTT and the word 16 are followed by 16 colour words masked to 0x777.
  for (int i = 0; i < 16; ++i) AppendWord(sttt, uint32_t(i * 0x111 & 0x777));
  {
    // A pixel size of 0 x 0 leaves the aspect to the planes' preset. The header says 8 planes, yet
    // the description reads 16x1x4.
    TExactSource source(GemFile(8, 16, 1, planes4, sttt, 1, 0, 0), "p.img");
    ASSERT_FALSE(TCvAtariSTGEMBitImage::Detect(*source).Empty());
    auto reader = MakeReader<TCvAtariSTGEMBitImage>(*source);
    EXPECT_EQ(reader->GetDescription(), "Atari ST 16x1x4 GEM image");
    EXPECT_EQ(reader->DefaultPixelAspect(), TCvPixelAspect::pa5x6);
  }

  // The pixel size in micrometres picks the aspect; a zero size keeps the
  // preset of the planes (2 planes: medium resolution, 5:12).
  struct TAspect {
    int PixelWidth, PixelHeight;
    TCvPixelAspect Expected;
  };
  const TBytes planes2 = {0x80, 0x02, 0x11, 0x22, 0x80, 0x02, 0x33, 0x44};
  // The ratio of pixel width to height picks the aspect: 338/372 gives 5:6, 372/372 gives 1:1,
  // 744/372 gives 2:1 and 169/372 gives 5:12. A width of 0 falls back to the 2-plane preset of
  // 5:12.
  for (const TAspect& a : {TAspect{338, 372, TCvPixelAspect::pa5x6}, TAspect{372, 372, TCvPixelAspect::pa1x1},
                           TAspect{0, 372, TCvPixelAspect::pa5x12}, TAspect{744, 372, TCvPixelAspect::pa2x1},
                           TAspect{169, 372, TCvPixelAspect::pa5x12}}) {
    SCOPED_TRACE(std::to_string(a.PixelWidth) + " x " + std::to_string(a.PixelHeight));
    TExactSource source(GemFile(2, 16, 1, planes2, {}, 1, a.PixelWidth, a.PixelHeight), "p.img");
    EXPECT_EQ(MakeReader<TCvAtariSTGEMBitImage>(*source)->DefaultPixelAspect(), a.Expected);
  }

  // A plain image named ".ximg" still gains the extension evidence.
  EXPECT_EQ(DetectGem(GemFile(1, 16, 1, {0x80, 0x02, 1, 2}), "p.ximg").Priority(), 13);
  // Under a name with neither extension, the same file ranks 9 instead of 13.
  EXPECT_EQ(DetectGem(GemFile(1, 16, 1, {0x80, 0x02, 1, 2}), "p.bin").Priority(), 9);
}

TEST(OpenAtariGem, VenturaRunsEndingEarly) {
  // 3 x 2 pixels, but the runs hold four triples before a byte that is not 0x80.
  const TBytes data = {0x80, 0x03, 10, 20, 30, 11, 21, 31, 12, 22, 32, 0x80, 0x01, 13, 23, 33, 0x7F, 0x01, 1, 2, 3};
  const TBytes file = GemFile(24, 3, 2, data, {0x00, 0x03});
  TExactSource source(file, "p.img");
  EXPECT_TRUE(TCvAtariSTGEMBitImage::Detect(*source).Empty());
  auto reader = MakeReader<TCvAtariSTGEMBitImage>(*source);
  auto bitmap = reader->Load();
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{30, 20, 10}));
  EXPECT_EQ(bitmap->GetStdRGB(0, 1), (TCvStdRGBColor{33, 23, 13}));
  EXPECT_EQ(bitmap->GetStdRGB(1, 1), (TCvStdRGBColor{0, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(2, 1), (TCvStdRGBColor{0, 0, 0}));
}

// Large pages and widths off the 16-pixel grid: every plane of every line
// lands in its place. The first is the geometry of a fuzzer input that a
// pixel-by-pixel decoder took seconds over: one line repeated down the page.
TEST(OpenAtariGem, LargeAndRaggedPagesDecodeWhole) {
  struct TCase {
    int32_t Planes, Width, Height, Repeat;
  };
  // 14349 pixels make 1794 bytes a plane line: seven 255-byte literals and one of 9. Its 1272
  // lines are four repeats of 255 and one of 252.
  for (const TCase& c : {TCase{1, 14349, 1272, 255}, TCase{4, 1001, 37, 1}, TCase{2, 23, 5, 2}}) {
    SCOPED_TRACE(std::to_string(c.Planes) + " planes, " + std::to_string(c.Width) + " wide");
    const int32_t rowBytes = (c.Width + 7) / 8;  // a plane row in the stream
    // Byte i of plane k on line y; lines within one repeat are equal.
    auto byteAt = [&](int32_t ALine, int32_t APlane, int32_t AIndex) {
      // The line term uses ALine / Repeat, so every line under one repeat marker expects the same
      // bytes.
      return uint8_t((AIndex * 37 + APlane * 101 + ALine / c.Repeat * 13) ^ (AIndex >> 3));
    };
    TBytes data;
    for (int32_t y = 0; y < c.Height; y += c.Repeat) {
      // 0x00 0x00 0xFF n repeats the following line n times. n is capped at the lines left, so
      // 1272 lines end with a repeat of 252.
      if (c.Repeat > 1) Append(data, {0x00, 0x00, 0xFF, std::min(c.Repeat, c.Height - y)});
      for (int32_t k = 0; k < c.Planes; ++k)
        for (int32_t i = 0; i < rowBytes; i += 255) {
          const int32_t n = std::min(255, rowBytes - i);
          Append(data, {0x80, n});
          for (int32_t j = i; j < i + n; ++j) data.push_back(byteAt(y, k, j));
        }
    }
    const TBytes file = GemFile(c.Planes, c.Width, c.Height, data);
    ASSERT_FALSE(DetectGem(file).Empty());
    TExactSource source(file, "p.img");
    auto bitmap = MakeReader<TCvAtariSTGEMBitImage>(*source)->Load();
    ASSERT_EQ(bitmap->Width(), c.Width);
    int32_t mismatches = 0;
    // On the 14349-wide page only some pixels are checked: the first and last lines whole, 16
    // pixels at each edge, and pixels where (x + y) % 61 is 0.
    for (int32_t y = 0; y < c.Height; ++y)
      for (int32_t x = 0; x < c.Width; ++x) {
        // The big page: its first and last lines whole, elsewhere the edges and a sample.
        if (c.Width > 2000 && y > 0 && y + 1 < c.Height && x > 15 && x + 16 < c.Width && (x + y) % 61 != 0) continue;
        int32_t value = 0;
        // Plane k supplies bit k of the pixel value, taken from bit 7 - x % 8 of byte x / 8.
        for (int32_t k = 0; k < c.Planes; ++k) value |= ((byteAt(y, k, x / 8) >> (7 - x % 8)) & 1) << k;
        if (bitmap->GetPixel(x, y) != value && ++mismatches <= 5) ADD_FAILURE() << "pixel " << x << ", " << y;
      }
  }
}

// ---------------------------------------------------------------------------
// Page limits: a header just over the picture or buffer limit is declined
// before any decoding, although its stream would fill the page.

// One-plane GEM data of AHeight lines of AWidth pixels: lines of white solid
// runs under line repeats of 255.
TBytes GemBlankPlanes(int64_t AWidth, int64_t AHeight, int32_t APlanes) {
  // Each group of up to 255 lines starts with a repeat marker of 255. Then, for each plane, the
  // line is written as white solid runs of at most 127 bytes. 8192 pixels are 1024 bytes: eight
  // runs of 127 and one of 8.
  TBytes data;
  for (int64_t y = 0; y < AHeight; y += 255) {
    Append(data, {0x00, 0x00, 0xFF, 0xFF});
    for (int32_t plane = 0; plane < APlanes; ++plane)
      for (int64_t left = (AWidth + 7) / 8; left > 0; left -= 127) data.push_back(uint8_t(std::min<int64_t>(left, 127)));
  }
  return data;
}

TBytes MegaPaintPage(int32_t AWidth, int32_t AHeight) {
  TBytes file;
  // A negative width word marks a packed page. It holds -(Width - 1) in 16 bits, so 16 pixels give
  // 0xFFF1. The height word is Height - 1.
  AppendWord(file, uint32_t(-(AWidth - 1)) & 0xFFFF);
  AppendWord(file, uint32_t(AHeight - 1));
  // Each pair 0x00 n gives n + 1 zero bytes. 8192 x 8192 is 1024 × 8192 bytes, or 32768 pairs, and
  // the file is then zero-padded to a multiple of 256.
  for (int64_t left = (int64_t(AWidth) + 7) / 8 * AHeight; left > 0; left -= 256)
    Append(file, {0x00, int(std::min<int64_t>(left, 256) - 1)});
  while (file.size() % 256) file.push_back(0);
  return file;
}

TBytes CalamusPage(uint32_t AWidth, uint32_t AHeight) {
  TBytes packed;
  // A run byte c from 128 to 255 repeats the following byte c - 127 times, so each pair covers up
  // to 128 zero bytes. 16 x 2 is 4 bytes, the single pair 0x83 0x00.
  for (int64_t left = (int64_t(AWidth) + 7) / 8 * AHeight; left > 0; left -= 128)
    Append(packed, {int(std::min<int64_t>(left, 128) + 127), 0x00});
  TBytes file = {'C', 'A', 'L', 'A', 'M', 'U', 'S', 'C', 'R', 'G', 0, 0, 0, 0};
  // The long at offset 14 is the file length less 24; the file is 42 header bytes plus the packed
  // data.
  AppendLong(file, uint32_t(42 + packed.size() - 24));
  Append(file, {0, 0});
  AppendLong(file, AWidth);
  AppendLong(file, AHeight);
  // Width and height are longs at offsets 20 and 24. The packed length goes at 38, and the data
  // starts at 42.
  file.resize(38, 0);
  AppendLong(file, uint32_t(packed.size()));
  AppendBytes(file, packed);
  return file;
}

TBytes PaintShopPage(int32_t AWidth, int32_t AHeight) {
  TBytes file = {'t', 'm', '8', '9', 'P', 'S', 0, 0, 0, 0};
  AppendWord(file, uint32_t(AWidth - 1));
  AppendWord(file, uint32_t(AHeight - 1));
  file.push_back(0);  // one white line, then repeats of it
  // Repeats go in groups of up to 512: 12 n repeats n + 257 times, and 10 n repeats n + 1 times.
  // For 8192 lines, the 8191 repeats become fifteen 12 255 pairs and one 12 254.
  for (int64_t left = AHeight - 1; left > 0;) {
    const int64_t count = std::min<int64_t>(left, 512);
    if (count >= 257) Append(file, {12, int(count - 257)});
    else Append(file, {10, int(count - 1)});
    left -= count;
  }
  // 0xFF ends the stream.
  file.push_back(0xFF);
  return file;
}

TEST(OpenAtariPages, HeadersOverTheLimitsAreDeclined) {
  // 8192 x 8192 is the most pixels a picture may have; 24 planes of
  // 4096 x 5461 fill the unpacking limit.
  struct TCase {
    const char* Name;
    TBytes AtLimit, OverLimit;
    std::function<TCvDetectResult(const TBytes&)> Detect;
  };
  auto gem = [](const TBytes& AFile) { return TCvAtariSTGEMBitImage::Detect(*TExactSource(AFile, "page.img")); };
  auto megaPaint = [](const TBytes& AFile) { return TCvAtariSTMegaPaintEngine::Detect(*TExactSource(AFile, "page.bld")); };
  auto calamus = [](const TBytes& AFile) {
    return TCvAtariSTCalamusRasterGraphicEngine::Detect(*TExactSource(AFile, "page.crg"));
  };
  auto paintShop = [](const TBytes& AFile) {
    return TCvAtariSTPaintShopPSCEngine::Detect(*TExactSource(AFile, "page.psc"));
  };
  const TBytes ximg = {'X', 'I', 'M', 'G', 0, 0};
  // The 24-plane XIMG at the limit is 512 bytes a plane line × 24 planes × 5461 lines = 67104768
  // bytes; one more line gives 67117056. Calamus goes over in width (8193) rather than in height.
  const std::vector<TCase> cases = {
      {"GEM one plane", GemFile(1, 8192, 8192, GemBlankPlanes(8192, 8192, 1)),
       GemFile(1, 8192, 8193, GemBlankPlanes(8192, 8193, 1)), gem},
      {"XIMG 24 planes", GemFile(24, 4096, 5461, GemBlankPlanes(4096, 5461, 24), ximg),
       GemFile(24, 4096, 5462, GemBlankPlanes(4096, 5462, 24), ximg), gem},
      {"MegaPaint", MegaPaintPage(8192, 8192), MegaPaintPage(8192, 8193), megaPaint},
      {"Calamus", CalamusPage(8192, 8192), CalamusPage(8193, 8192), calamus},
      {"PaintShop", PaintShopPage(8192, 8192), PaintShopPage(8192, 8193), paintShop},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_FALSE(c.Detect(c.AtLimit).Empty());
    EXPECT_TRUE(c.Detect(c.OverLimit).Empty());
  }
  // Made directly over a page beyond the limits, a reader refuses it with a clear error.
  TExactSource source(MegaPaintPage(8192, 8193), "page.bld");
  try {
    MakeReader<TCvAtariSTMegaPaintEngine>(*source)->Load();
    ADD_FAILURE() << "loaded";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("too large"), std::string::npos) << e.Message();
  }
}

// ---------------------------------------------------------------------------
// UIMG

struct TUimg {
  // Kind 0 carries no palette. Bits is the bits per pixel, and Packing selects how pixel bytes are
  // counted.
  int Kind, Bits, Packing, Width, Height;
};

// A header, a valid palette of the kind, and zero pixels of the size the
// packing gives (as the size rule counts it).
TBytes UimgFile(const TUimg& AForm) {
  // The 14-byte header is UIMG, 1, 0, 0, kind, bits and packing, then width and height as
  // big-endian words.
  TBytes file = {'U', 'I', 'M', 'G', 1, 0, 0, uint8_t(AForm.Kind), uint8_t(AForm.Bits), uint8_t(AForm.Packing)};
  AppendWord(file, uint32_t(AForm.Width));
  AppendWord(file, uint32_t(AForm.Height));
  const int64_t pixels = int64_t(AForm.Width) * AForm.Height;
  // A palette is written only for a kind other than 0 and at most 8 bits. It has 2^Bits entries: 4
  // bytes each for kind 3, otherwise one word masked to 0x777.
  if (AForm.Kind != 0 && AForm.Bits <= 8) {
    for (int i = 0; i < 1 << AForm.Bits; ++i) {
      if (AForm.Kind == 3) Append(file, {i, 255 - i, 0, i / 2});
      else AppendWord(file, uint32_t(i * 0x123 & 0x777));
    }
  }
  // Pixel bytes depend on packing: 1 is a byte per pixel, 0 and 255 pack Bits per pixel, 2 and 3
  // take that many bytes, and any other value takes 4. For 320 x 200 at 4 bits with packing 0, the
  // file is 14 + 32 + 32000 = 32046 bytes.
  int64_t count = 0;
  if (AForm.Packing == 1) count = pixels;
  else if (AForm.Packing == 0 || AForm.Packing == 255) count = pixels * AForm.Bits / 8;
  else count = pixels * (AForm.Packing == 2 ? 2 : AForm.Packing == 3 ? 3 : 4);
  file.resize(file.size() + size_t(count), 0);
  return file;
}

TEST(OpenAtariUimg, Acceptance) {
  struct TCase {
    const char* Name;
    TUimg Form;
    std::string FileName;
    int32_t Priority;  // 0: not accepted
    std::function<void(TBytes&)> Change = nullptr;
  };
  // The priority is 13 with the matching extension, 9 under another name and 0 when declined. With
  // packing 1, pixel 100 sits at 14 + 32 + 100, and a value of 16 lies outside the 16-entry
  // palette.
  const std::vector<TCase> cases = {
      {"ST 320 x 200 x 4 planes is 32046 bytes", {1, 4, 0, 320, 200}, "p.bp4", 13},
      {"the same under another name", {1, 4, 0, 320, 200}, "p.c04", 9},
      {"bytes per pixel: 64046 bytes", {1, 4, 1, 320, 200}, "p.c04", 13},
      {"bytes per pixel with a byte of 16",
       {1, 4, 1, 320, 200}, "p.c04", 0, [](TBytes& F) { F[14 + 32 + 100] = 16; }},
      {"one byte too many", {1, 4, 0, 320, 200}, "p.bp4", 0, [](TBytes& F) { F.push_back(0); }},
      {"true colour needs kind 0", {1, 16, 2, 16, 4}, "p.c16", 0},
      {"RGB565 of kind 0", {0, 16, 2, 16, 4}, "p.c16", 13},
      {"RGB bytes named .c24", {0, 24, 3, 7, 3}, "p.c24", 13},
      {"RGB bytes named .bp4", {0, 24, 3, 7, 3}, "p.bp4", 9},
      {"xRGB of kind 0", {0, 32, 4, 7, 3}, "p.c32", 13},
      {"nibbles of an odd width", {1, 4, 255, 33, 2}, "p.c04", 0},
      {"nibbles of an even width", {1, 4, 255, 34, 2}, "p.c04", 13},
      {"2-bit pixels need a width of 8s", {2, 2, 255, 12, 2}, "p.c02", 0},
      {"TT 6 planes", {2, 6, 0, 16, 2}, "p.bp6", 13},
      {"TT 6 bits per byte", {2, 6, 1, 5, 2}, "p.c06", 13},
      {"TT 6 bits packed", {2, 6, 255, 16, 2}, "p.c06", 0},
      {"TT entry with a high nibble in its first byte",
       {2, 4, 0, 16, 2}, "p.bp4", 0, [](TBytes& F) { F[14 + 4] = 0x10; }},
      {"Falcon registers, 8 planes", {3, 8, 0, 16, 2}, "p.bp8", 13},
      {"Falcon registers packed", {3, 4, 255, 16, 2}, "p.c04", 0},
      {"a bit count no shift can take", {1, 200, 0, 16, 2}, "p.bp200", 0},
      {"kind 0 with a palette packing", {0, 4, 0, 16, 2}, "p.bp4", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes file = UimgFile(c.Form);
    if (c.Change) c.Change(file);
    TExactSource source(file, c.FileName);
    const TCvDetectResult detected = TCvAtariSTUIMGEngine::Detect(*source);
    EXPECT_EQ(detected.Priority(), c.Priority);
    if (detected.Empty()) continue;
    // An accepted file must then load a picture or fail with an error.
    auto reader = MakeReader<TCvAtariSTUIMGEngine>(*source);
    ExpectPictureOrError(*reader);
  }
}

TEST(OpenAtariUimg, PackedPixelsAndNames) {
  // 2 bits: four pixels a byte, highest pair first; 4 bits: high nibble first.
  TBytes two = UimgFile({1, 2, 255, 8, 1});
  // Eight 2-bit pixels fill the last two bytes: 0x1B is 00 01 10 11, and 0xE4 is 11 10 01 00.
  two[two.size() - 2] = 0x1B;  // 0 1 2 3
  two[two.size() - 1] = 0xE4;  // 3 2 1 0
  TBytes four = UimgFile({1, 4, 255, 4, 1});
  // Four 4-bit pixels: 0x5A gives 5 and 10, and 0x0F gives 0 and 15.
  four[four.size() - 2] = 0x5A;
  four[four.size() - 1] = 0x0F;
  struct TCase {
    TBytes File;
    std::vector<int32_t> Pixels;
  };
  for (const TCase& c : {TCase{two, {0, 1, 2, 3, 3, 2, 1, 0}}, TCase{four, {5, 10, 0, 15}}}) {
    TExactSource source(c.File, "p.c02");
    ASSERT_FALSE(TCvAtariSTUIMGEngine::Detect(*source).Empty());
    auto bitmap = MakeReader<TCvAtariSTUIMGEngine>(*source)->Load();
    for (size_t x = 0; x < c.Pixels.size(); ++x) EXPECT_EQ(bitmap->GetPixel(int32_t(x), 0), c.Pixels[x]) << x;
  }
  // The extension comes from the 14-byte header alone. Planes with packing 0 give .bp4. Other
  // packings give .c followed by two digits of the bit count. Packing 7 gives none.
  EXPECT_EQ(GetUimgExtension(TCvByteView(UimgFile({1, 4, 0, 16, 1}).data(), 14)), ".bp4");
  EXPECT_EQ(GetUimgExtension(TCvByteView(UimgFile({0, 16, 2, 16, 1}).data(), 14)), ".c16");
  EXPECT_EQ(GetUimgExtension(TCvByteView(UimgFile({1, 1, 1, 16, 1}).data(), 14)), ".c01");
  EXPECT_EQ(GetUimgExtension(TCvByteView(UimgFile({1, 1, 7, 16, 1}).data(), 14)), "");
}

// ---------------------------------------------------------------------------
// Canvas

TEST(OpenAtariCanvas, RunLists) {
  // One plane: 16000 groups of one word. Runs over groups 3-5 and 5-7, then
  // the rest data for every other group.
  auto runs = [](std::initializer_list<std::array<uint32_t, 3>> ARuns, int64_t ARest) {
    // Each run is three words: the group count less one, the first group and the value. FF FF 00
    // 00 00 00 ends the runs, and every group that no run wrote takes the next rest word. {2, 3}
    // covers groups 3-5, and {2, 5} covers groups 5-7.
    TBytes data;
    for (const auto& run : ARuns) {
      AppendWord(data, run[0]);
      AppendWord(data, run[1]);
      AppendWord(data, run[2]);
    }
    Append(data, {0xFF, 0xFF, 0, 0, 0, 0});
    for (int64_t g = 0; g < ARest; ++g) AppendWord(data, uint32_t(g));
    return data;
  };
  TBytes screen(32000);
  // Groups 3-7 come from runs, so 16000 - 5 rest words fill the rest. Groups 0-2 take 0-2, group 8
  // takes 3 and group 15999 takes 15994.
  const TBytes overlapping = runs({{2, 3, 0xAAAA}, {2, 5, 0xBBBB}}, 16000 - 5);
  ASSERT_TRUE(TCvAtariCanvasEngine::DecodeCanvasRuns(TCvByteView(overlapping.data(), int64_t(overlapping.size())), 1,
                                                     screen.data()));
  auto word = [&](int64_t AGroup) { return screen[size_t(2 * AGroup)] << 8 | screen[size_t(2 * AGroup + 1)]; };
  EXPECT_EQ(word(4), 0xAAAA);
  EXPECT_EQ(word(5), 0xBBBB);  // the later write
  EXPECT_EQ(word(7), 0xBBBB);
  EXPECT_EQ(word(2), 2);  // rest data skips every group a run wrote
  EXPECT_EQ(word(8), 3);
  EXPECT_EQ(word(15999), 15999 - 5);

  struct TCase {
    const char* Name;
    TBytes Data;
  };
  TBytes cut = runs({}, 16000);
  cut.pop_back();
  TBytes longer = runs({}, 16000);
  longer.push_back(0);
  // Declined inputs: a run reaching past group 15999 or starting past it, rest data one byte short
  // or long of the unwritten groups, and an end record of four bytes instead of six.
  for (const TCase& c : {TCase{"a run past the screen", runs({{1, 15999, 1}}, 15999)},
                         TCase{"a run whose start is past the screen", runs({{0, 16000, 1}}, 16000)},
                         TCase{"rest data one byte short", cut}, TCase{"rest data one byte long", longer},
                         TCase{"an end record cut short", {0xFF, 0xFF, 0, 0}}}) {
    SCOPED_TRACE(c.Name);
    // No screen is passed here; each of these inputs must be declined.
    EXPECT_FALSE(TCvAtariCanvasEngine::DecodeCanvasRuns(TCvByteView(c.Data.data(), int64_t(c.Data.size())), 1, nullptr));
  }
}

TEST(OpenAtariCanvas, BandPalettes) {
  // Band 2 has no palette: it takes band 1's.
  TBytes bands;
  // Fifty band words, with 0xFFFF marking a band without a palette, then zeros up to 848 bytes.
  for (int band = 0; band < 50; ++band) AppendWord(bands, band == 2 ? 0xFFFF : uint32_t(band));
  bands.resize(848, 0);
  for (int n = 48; n >= 0; --n)  // stored backwards: the last belongs to band 0
    for (int i = 0; i < 48; ++i) bands.push_back(uint8_t((n + i) % 16));
  // Bands that have a palette take the stored ones from the end backwards. Band 0 gets n = 0, band
  // 1 gets n = 1, band 2 borrows band 1's, and band 3 gets n = 2. The result is the bytes used:
  // 848 + 49 × 48 = 3200.
  TCvAtariCanvasEngine::TBandPalettes palettes;
  ASSERT_EQ(TCvAtariCanvasEngine::ReadCanvasBandPalettes(TCvByteView(bands.data(), int64_t(bands.size())), &palettes),
            848 + 48 * 49);
  EXPECT_EQ(palettes[0].Byte(0), 0);
  EXPECT_EQ(palettes[1].Byte(0), 1);
  EXPECT_EQ(palettes[2].Data(), palettes[1].Data());
  EXPECT_EQ(palettes[3].Byte(0), 2);

  // A byte of 16 in a .ful file's band palettes.
  TBytes ful = ReadFile(CvAtariData / "canvas.ful");
  EXPECT_FALSE(TCvAtariSTCanvasFulEngine::Detect(*TExactSource(ful, "p.ful")).Empty());
  // A value of 16 at byte 900 makes detection of the otherwise accepted file fail.
  ful[900] = 16;
  EXPECT_TRUE(TCvAtariSTCanvasFulEngine::Detect(*TExactSource(ful, "p.ful")).Empty());
}

// A memory file that records the companions asked for.
class TAskingSource : public TCvLoadSource {
public:
  // FFile is initialised before the constructor body, so SetFile points at bytes that live exactly
  // as long as this source.
  TAskingSource(const std::string& AName, const TBytes& AFile) : FFile(AFile) {
    SetFile(AName, FFile.data(), int32_t(FFile.size()));
  }
  // Every companion lookup is recorded and finds nothing.
  const TCvLoadSourceRec* FindCompanion(const std::string& AName) override {
    Asked.push_back(AName);
    return nullptr;
  }
  std::vector<std::string> Asked;

private:
  TBytes FFile;
};

TEST(OpenAtariCanvas, VariantsAndCompanion) {
  // Beside its .hbl file the picture offers its single palette and the bands.
  TCvFileLoadSource source(CvAtariData / "canvas.cpt");
  // The file source finds canvas.hbl beside canvas.cpt. That adds the Multipalette variant and
  // makes it the default.
  auto reader = MakeReader<TCvAtariSTCanvasCPTEngine>(source);
  ASSERT_NE(reader->PaletteVariants(), nullptr);
  EXPECT_EQ(*reader->PaletteVariants(), (TCvPaletteVariantList{"16 colors", "Multipalette"}));
  EXPECT_EQ(reader->PaletteVariant(), "Multipalette");
  // "16 colors": the header's palette; pixel (0, 0) has value 5, ST word $0707.
  reader->SetPaletteVariant("16 colors");
  // Pixel (0, 0) has value 5, and its palette word $0707 gives full red and blue: 255, 0, 255.
  EXPECT_EQ(reader->Load()->GetStdRGB(0, 0), (TCvStdRGBColor{255, 0, 255}));
  reader->SetPaletteVariant("Multipalette");
  EXPECT_NE(reader->Load()->GetStdRGB(0, 0), (TCvStdRGBColor{255, 0, 255}));

  // Without the companion there is nothing to choose; high resolution never asks for it.
  TBytes low = ReadFile(CvAtariData / "canvas.cpt");
  TAskingSource lowSource("p.cpt", low);
  EXPECT_EQ(MakeReader<TCvAtariSTCanvasCPTEngine>(lowSource)->PaletteVariants(), nullptr);
  // A low-resolution picture asks once, for the same stem with .hbl.
  EXPECT_EQ(lowSource.Asked, std::vector<std::string>{"p.hbl"});
  // 34 header bytes: word 0 is 0x0077 and byte 33 is 2, which gives the 640x400x1 form. Then an
  // empty run list and 16000 rest words fill the screen.
  TBytes high(34, 0);
  high[1] = 0x77;  // white, black
  high[33] = 2;
  Append(high, {0xFF, 0xFF, 0, 0, 0, 0});
  for (int g = 0; g < 16000; ++g) AppendWord(high, uint32_t(g));
  TAskingSource highSource("p.cpt", high);
  ASSERT_FALSE(TCvAtariSTCanvasCPTEngine::Detect(highSource).Empty());
  auto highReader = MakeReader<TCvAtariSTCanvasCPTEngine>(highSource);
  EXPECT_EQ(highReader->GetDescription(), "Atari ST 640x400x1 Canvas image");
  EXPECT_TRUE(highSource.Asked.empty());
}

// ---------------------------------------------------------------------------
// Monochrome run-length codes

// Up to ACount bytes from a reader, stopping at the first failure.
template <class TReader>
TBytes ReadAll(TReader& AReader, size_t ACount, bool& AFailed) {
  TBytes out;
  uint8_t b;
  AFailed = false;
  // Stops at ACount or at the first failed ReadByte, returning the bytes read so far.
  while (out.size() < ACount) {
    if (!AReader.ReadByte(b)) {
      AFailed = true;
      break;
    }
    out.push_back(b);
  }
  return out;
}

TEST(OpenAtariMonoPages, RunCodes) {
  struct TCase {
    const char* Name;
    std::function<TBytes(const TCvByteView&, size_t, bool&)> Read;
    TBytes Input;
    TBytes Expected;  // the bytes before the end of the input
    bool Fails;       // reading one byte more than Expected fails
  };
  // A STAD reader takes a fill marker, a fill value and a run marker. The fill marker with n gives
  // n + 1 fill values, and the run marker with b n gives n + 1 copies of b. When both markers are
  // equal, the fill reading wins.
  auto stad = [](uint8_t F, uint8_t V, uint8_t R) {
    return [=](const TCvByteView& AData, size_t ACount, bool& AFailed) {
      StadReader reader;
      reader.Init(AData, F, V, R);
      return ReadAll(reader, ACount, AFailed);
    };
  };
  // Public Painter with marker 0x9B: 0x9B n b gives n + 1 copies of b.
  auto painter = [](const TCvByteView& AData, size_t ACount, bool& AFailed) {
    PublicPainterReader reader;
    reader.Init(AData, 0x9B);
    return ReadAll(reader, ACount, AFailed);
  };
  auto mega = [](const TCvByteView& AData, size_t ACount, bool& AFailed) {
    MegaPaintReader reader;
    reader.Init(AData);
    return ReadAll(reader, ACount, AFailed);
  };
  auto calamus = [](const TCvByteView& AData, size_t ACount, bool& AFailed) {
    CalamusReader reader;
    reader.Init(AData);
    return ReadAll(reader, ACount, AFailed);
  };
  TBytes calamus128(128, 0x7A);
  // Each case reads Expected without failure, then asks for one byte more, which must fail.
  // MegaPaint 0x00 0x03 gives four zeros, and 0xFF 0x00 gives one 0xFF. Calamus run bytes 0x80 to
  // 0xFF give 1 to 128 copies, and 0x01 is a literal of two bytes.
  const std::vector<TCase> cases = {
      {"STAD fill", stad(0xCB, 0x11, 0xCC), {0xCB, 0x02, 0x42}, {0x11, 0x11, 0x11, 0x42}, true},
      {"STAD run", stad(0xCB, 0x11, 0xCC), {0xCC, 0x7E, 0x01}, {0x7E, 0x7E}, true},
      {"STAD fill marker equal to the run marker fills", stad(0xAA, 0x11, 0xAA), {0xAA, 0x01, 0x05}, {0x11, 0x11, 0x05}, true},
      {"STAD run cut short", stad(0xCB, 0x11, 0xCC), {0x01, 0xCC, 0x7E}, {0x01}, true},
      {"Public Painter run", painter, {0x9B, 0x02, 0x55, 0x01}, {0x55, 0x55, 0x55, 0x01}, true},
      {"Public Painter run cut short", painter, {0x9B, 0x02}, {}, true},
      {"MegaPaint runs of 0x00 and 0xFF", mega, {0x00, 0x03, 0xFF, 0x00, 0x42}, {0, 0, 0, 0, 0xFF, 0x42}, true},
      {"MegaPaint run without its count", mega, {0x42, 0xFF}, {0x42}, true},
      {"Calamus 128 gives one copy", calamus, {0x80, 0x7A, 0x01, 0x41, 0x42}, {0x7A, 0x41, 0x42}, true},
      {"Calamus 255 gives 128 copies", calamus, {0xFF, 0x7A}, calamus128, true},
      {"Calamus literal cut short", calamus, {0x02, 0x41, 0x42}, {0x41, 0x42}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool failed = false;
    EXPECT_EQ(c.Read(TCvByteView(c.Input.data(), int64_t(c.Input.size())), c.Expected.size(), failed), c.Expected);
    EXPECT_FALSE(failed);
    c.Read(TCvByteView(c.Input.data(), int64_t(c.Input.size())), c.Expected.size() + 1, failed);
    EXPECT_EQ(failed, c.Fails);
  }
}

TEST(OpenAtariMonoPages, DetectionEdgeCases) {
  // 16 x 2 (4 bytes): packed as FF 00 (one 0xFF) and 00 02 (three zeros), or plain.
  auto megaPaint = [](bool APacked, std::initializer_list<int> AData) {
    TBytes file;
    // 0xFFF1 is -15 as a signed word: a packed page 16 wide. 15 is the same width unpacked, and
    // the word 1 means 2 lines.
    AppendWord(file, APacked ? 0xFFF1 : 15);
    AppendWord(file, 1);
    for (int b : AData) file.push_back(uint8_t(b));
    return file;
  };
  // FF 00 is one 0xFF, and 00 02 is three zeros: exactly the 4 bytes.
  const TBytes packed = megaPaint(true, {0xFF, 0x00, 0x00, 0x02});
  TBytes padded = packed;
  padded.resize(256, 0);
  TBytes overPadded = padded;
  overPadded.resize(512, 0);
  TBytes dirty = padded;
  dirty[200] = 1;
  TBytes unaligned = padded;
  unaligned.pop_back();

  // 16 x 2: one run of the 4 bytes; a run of 5 gives one byte beyond the picture.
  const TBytes calamus = CalamusPage(16, 2);
  TBytes calamusLonger = calamus;
  // Offset 42 is the first run byte. 0x83 gives 4 copies, while 0x84 gives 5, one past the 16 x 2
  // picture.
  calamusLonger[42] = 0x84;

  struct TCase {
    const char* Name;
    TBytes File;
    std::string FileName;
    bool Accepted;
    std::function<TCvDetectResult(TCvLoadSource&)> Detect;
  };
  auto megaDetect = [](TCvLoadSource& S) { return TCvAtariSTMegaPaintEngine::Detect(S); };
  auto calamusDetect = [](TCvLoadSource& S) { return TCvAtariSTCalamusRasterGraphicEngine::Detect(S); };
  auto painterDetect = [](TCvLoadSource& S) { return TCvAtariSTPublicPainterEngine::Detect(S); };
  auto stadDetect = [](TCvLoadSource& S) { return TCvAtariSTSTADEngine::Detect(S); };
  const TBytes painter = ReadFile(CvAtariData / "publicpainter.cmp");
  TBytes stadShort = ReadFile(CvAtariData / "stad_rows.pac");
  stadShort.pop_back();
  // Packed MegaPaint may be zero-padded only up to the next 256-byte boundary, and the filler must
  // be zero. 00 03 would yield four zeros where only three fit.
  const std::vector<TCase> cases = {
      {"MegaPaint packed, exact", packed, "p.bld", true, megaDetect},
      {"MegaPaint zero-filled to 256 bytes", padded, "p.bld", true, megaDetect},
      {"MegaPaint with 256 more zero bytes", overPadded, "p.bld", false, megaDetect},
      {"MegaPaint with a non-zero filler", dirty, "p.bld", false, megaDetect},
      {"MegaPaint filler not reaching 256", unaligned, "p.bld", false, megaDetect},
      {"MegaPaint with a repeat pending", megaPaint(true, {0xFF, 0x00, 0x00, 0x03}), "p.bld", false, megaDetect},
      {"MegaPaint not packed, exact", megaPaint(false, {0xFF, 0, 0, 0}), "p.bld", true, megaDetect},
      {"MegaPaint not packed, one byte more", megaPaint(false, {0xFF, 0, 0, 0, 0}), "p.bld", false, megaDetect},
      {"Calamus exact", calamus, "p.crg", true, calamusDetect},
      {"Calamus one byte beyond the picture", calamusLonger, "p.crg", false, calamusDetect},
      {"Public Painter", painter, "p.cmp", true, painterDetect},
      {"Public Painter named .pc1", painter, "p.pc1", false, painterDetect},
      {"STAD one byte short", stadShort, "p.pac", false, stadDetect},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExactSource source(c.File, c.FileName);
    EXPECT_EQ(c.Detect(*source).Empty(), !c.Accepted);
  }

  // A width word of 0x8000 is a packed picture 32769 pixels wide.
  TBytes wide = {0x80, 0x00, 0x00, 0x00};
  // 0x8000 is -32768, so the width is 32768 + 1. The single line of 4097 bytes is written as
  // 256-byte zero runs, then padded to 256.
  for (int64_t left = 32769 / 8 + 1; left > 0; left -= 256) Append(wide, {0x00, int(std::min<int64_t>(left, 256) - 1)});
  while (wide.size() % 256) wide.push_back(0);
  TExactSource wideSource(wide, "p.bld");
  ASSERT_FALSE(TCvAtariSTMegaPaintEngine::Detect(*wideSource).Empty());
  EXPECT_EQ(MakeReader<TCvAtariSTMegaPaintEngine>(*wideSource)->Width(), 32769);
}

TEST(OpenAtariMonoPages, PaintShopOperations) {
  struct TCase {
    const char* Name;
    int32_t Width, Height;
    TBytes Stream;
    std::vector<TBytes> Lines;  // empty: rejected
  };
  // One literal line plus 257 repeats makes 258 lines of 0x81.
  std::vector<TBytes> repeated(258, TBytes{0x81});
  const std::vector<TCase> cases = {
      {"102 on an odd line", 24, 1, {102, 0x0F, 0xF0, 0xFF}, {{0xF0, 0x0F, 0xF0}}},
      {"100", 24, 1, {100, 0xAA, 0xFF}, {{0xAA, 0xAA, 0xAA}}},
      {"0, 200 and 110", 16, 3, {0, 200, 110, 0x12, 0x34, 0xFF}, {{0, 0}, {0xFF, 0xFF}, {0x12, 0x34}}},
      {"10 repeats n + 1 times", 8, 3, {110, 0x81, 10, 1, 0xFF}, {{0x81}, {0x81}, {0x81}}},
      {"12 with count 0 repeats 257 times", 8, 258, {110, 0x81, 12, 0, 0xFF}, repeated},
      {"12 past the last line", 8, 257, {110, 0x81, 12, 0, 0xFF}, {}},
      {"a stream starting with 10", 8, 2, {10, 0, 0, 0xFF}, {}},
      {"99 first", 8, 2, {99, 0x11, 0x22, 0xFF}, {{0x11}, {0x22}}},
      {"99 later", 8, 2, {0, 99, 0x11, 0xFF}, {}},
      {"an unknown operation", 8, 1, {7, 0xFF}, {}},
      {"ending 0xFF 0xFF", 8, 1, {0, 0xFF, 0xFF}, {}},
      {"ending without 0xFF", 8, 1, {0}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The 14-byte header is tm89PS, four zero bytes, then width - 1 and height - 1 as words.
    TBytes file = {'t', 'm', '8', '9', 'P', 'S', 0, 0, 0, 0};
    AppendWord(file, uint32_t(c.Width - 1));
    AppendWord(file, uint32_t(c.Height - 1));
    AppendBytes(file, c.Stream);
    TExactSource source(file, "p.psc");
    const TCvDetectResult detected = TCvAtariSTPaintShopPSCEngine::Detect(*source);
    EXPECT_EQ(detected.Empty(), c.Lines.empty());
    if (c.Lines.empty()) continue;
    EXPECT_EQ(detected.Priority(), 13);
    EXPECT_EQ(LoadRows(*MakeReader<TCvAtariSTPaintShopPSCEngine>(*source)), c.Lines);
  }
}

TEST(OpenAtariMonoPages, Picworks) {
  // One record: 2 literal groups, then a group repeated 3 times; the tail fills the screen.
  TBytes file = {0, 1, 0, 0, 0, 2, 0, 3};
  // After the eight header bytes come two literal groups of 8 bytes, then the one group that
  // appears three times.
  for (int i = 0; i < 16; ++i) file.push_back(uint8_t(i));
  Append(file, {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7});
  // The tail is 32000 - 16 - 24 = 31960 bytes of 0x55, exactly what the record leaves of the
  // 32000-byte screen.
  file.resize(file.size() + 32000 - 16 - 24, 0x55);
  TExactSource source(file, "p.cp3");
  ASSERT_FALSE(TCvAtariSTPicworks::Detect(*source).Empty());
  const std::vector<TBytes> rows = LoadRows(*MakeReader<TCvAtariSTPicworks>(*source));
  // The first line holds the 16 literal bytes, the group three times (24 bytes), then the tail's
  // 0x55.
  EXPECT_EQ(TBytes(rows[0].begin(), rows[0].begin() + 42),
            (TBytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6,
                    0xF7, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6,
                    0xF7, 0x55, 0x55}));
  // The last literal bytes one short of the screen, or one too many.
  TBytes shortFile = file;
  shortFile.pop_back();
  EXPECT_TRUE(TCvAtariSTPicworks::Detect(*TExactSource(shortFile, "p.cp3")).Empty());
  TBytes longFile = file;
  longFile.push_back(0);
  EXPECT_TRUE(TCvAtariSTPicworks::Detect(*TExactSource(longFile, "p.cp3")).Empty());
}

// ---------------------------------------------------------------------------
// Ranking and registration

TEST(OpenAtariPages, PaintShopPageRanksBeforeImgScan) {
  RegisterReaders();
  const TBytes page = ReadFile(CvAtariData / "paintshop.da4");
  // Gives the position of AClass in the candidate list, or -1 when it is absent.
  auto placeOf = [](const std::vector<TCandidate>& AList, const std::type_info& AClass) {
    for (size_t i = 0; i < AList.size(); ++i)
      if (AList[i].Class == std::type_index(AClass)) return int(i);
    return -1;
  };
  using CvOpenPlatformAtariSTSimple::TCvAtariSTImgScanLabEngine;
  for (const std::string name : {"page.dat", "page.rwl"}) {
    SCOPED_TRACE(name);
    TExactSource source(page, name);
    const std::vector<TCandidate> list = Candidates(*source->MatchEngines(SourceEngineRegistry()));
    const int da4 = placeOf(list, typeid(TCvAtariSTPaintShopDA4Engine));
    const int scan = placeOf(list, typeid(TCvAtariSTImgScanLabEngine));
    ASSERT_GE(da4, 0);
    ASSERT_GE(scan, 0);
    // Under .dat the PaintShop reader must rank first; under .rwl the scanner reader ranks first.
    EXPECT_EQ(da4 < scan, name == "page.dat");
  }
}

TEST(OpenAtariPages, ReadersAreRegistered) {
  RegisterReaders();
  // Each of these eleven readers must appear in the registry under its class name.
  for (const char* name : {"TCvAtariSTCanvasCPTEngine", "TCvAtariSTCanvasFulEngine", "TCvAtariSTUIMGEngine",
                           "TCvAtariSTGEMBitImage", "TCvAtariSTMegaPaintEngine", "TCvAtariSTPublicPainterEngine",
                           "TCvAtariSTCalamusRasterGraphicEngine", "TCvAtariSTPaintShopDA4Engine",
                           "TCvAtariSTPaintShopPSCEngine", "TCvAtariSTSTADEngine", "TCvAtariSTPicworks"})
    EXPECT_NE(std::find_if(SourceEngineRegistry().begin(), SourceEngineRegistry().end(),
                           [&](const TCvSourceEngineClass& c) { return c.ClassName == name; }),
              SourceEngineRegistry().end())
        << name;
}

}  // namespace
