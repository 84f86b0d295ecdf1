// The UKNC writer and reader: the PCX header and plane-line packing, the
// palette modes' files, the reader's colour order, cut and foreign files,
// and our files decoded by netpbm's pcxtoppm.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/eastern/CvOpenPlatformUKNC.h"
#include "platforms/eastern/CvPlatformUKNC.h"
#include "platforms/eastern/CvSavePlatformUKNC.h"
#include "platforms/western/WesternWriterSupport.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace uknc_test {

using namespace CvPlatformUKNC;
using namespace CvSavePlatformUKNC;
using namespace CvOpenPlatformUKNC;
using namespace open_test;
namespace fs = std::filesystem;

namespace {

using M = TCvPaletteMode;

using western_writer_test::Gradient;
using western_writer_test::TRun;

// Runs the 640-wide UKNC writer through the shared western helper; ASetUp may be null, which keeps
// the default options.
TRun Convert(const TBitmap32& APicture, const std::function<void(TCvDestEngineOptions&)>& ASetUp = nullptr) {
  TCvUKNC640Engine engine;
  return western_writer_test::Convert(engine, APicture, ASetUp);
}

std::function<void(TCvDestEngineOptions&)> Mode(M AMode) {
  return [AMode](TCvDestEngineOptions& O) { O.SetPaletteMode(AMode); };
}

// Reads a little-endian 16-bit field. For example, bytes 0x7F, 0x02 give 0x027F = 639. at() throws
// std::out_of_range if the file ends before AOffset + 2.
uint16_t Word(const TBytes& ABytes, size_t AOffset) { return uint16_t(ABytes.at(AOffset) | (ABytes.at(AOffset + 1) << 8)); }

// Packs one plane line into a memory stream and returns only the packed bytes, so the cases see
// the packer without a header.
TBytes PackLine(const TBytes& ALine) {
  TCvStream stream("pcx");
  PackUKNCPlaneLine(ALine, stream);
  return TBytes(stream.Memory(), stream.Memory() + stream.Size());
}

// A hand-made file of AWidth x AHeight: the header, then APacked.
TBytes MakeFile(int32_t AWidth, int32_t AHeight, const TBytes& APacked) {
  // The header comes from the writer's own InitUKNCPcxHeader, so only the packed bytes after it
  // are made by hand.
  TCvUKNCPcxHeader header;
  InitUKNCPcxHeader(header, AWidth, AHeight);
  TBytes file(header.begin(), header.end());
  file.insert(file.end(), APacked.begin(), APacked.end());
  return file;
}

// Detection has to accept the file before it is loaded, so a file the detector refuses fails here
// first.
std::unique_ptr<TCvBitmap> Read(const TBytes& AFile, const char* AName = "p.pcx") {
  TCvMemoryLoadSource source(AName, AFile.data(), int32_t(AFile.size()));
  EXPECT_FALSE(TCvUKNCEngine::Detect(source).Empty());
  TCvUKNCEngine reader(source);
  return reader.Load();
}

}  // namespace

// Every size shares the screen size of 640 x 288, the eight header colours, the 3 planes and the
// words at 68 to 72. Only the last-pixel fields at 8 and 10 (width - 1, height - 1) and the bytes
// per plane line at 66 change: a width of 100 needs ceil(100 / 8) = 13 bytes, and 640 needs 80.
TEST(UKNCWriter, HeadersBySize) {
  struct TCase {
    int32_t Width, Height;
    uint16_t LineBytes;
  };
  for (const TCase& c : {TCase{640, 288, 80}, TCase{100, 50, 13}}) {
    const TBytes file = Convert(Gradient(c.Width, c.Height)).File();
    EXPECT_EQ(TBytes(file.begin(), file.begin() + 4), (TBytes{10, 3, 1, 1}));
    EXPECT_EQ(Word(file, 8), c.Width - 1);
    EXPECT_EQ(Word(file, 10), c.Height - 1);
    EXPECT_EQ(Word(file, 12), 640);
    EXPECT_EQ(Word(file, 14), 288);
    EXPECT_EQ(TBytes(file.begin() + 16, file.begin() + 40),
              (TBytes{0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 255, 255, 0, 255, 255, 255}));
    EXPECT_EQ(file[64], 70);
    EXPECT_EQ(file[65], 3);
    EXPECT_EQ(Word(file, 66), c.LineBytes);
    EXPECT_EQ(Word(file, 68), 2);
    EXPECT_EQ(Word(file, 70), 0x3210);
    EXPECT_EQ(Word(file, 72), 0x7654);
    EXPECT_EQ(TBytes(file.begin() + 74, file.begin() + 128), TBytes(54, 0));
  }
}

// A run is a count byte $C0 + n followed by the value, with n at most 63, so 80 zeros become $FF
// (63) and $D1 (17). A byte below $C0 goes out as itself. A byte from $C0 up gets a count of 1 so
// it is not taken for a count, and even two equal bytes form a run.
TEST(UKNCWriter, PlaneLinePacking) {
  struct TCase {
    const char* Name;
    TBytes Line, Packed;
  };
  const std::vector<TCase> cases{
      {"80 equal bytes", TBytes(80, 0), {0xFF, 0, 0xD1, 0}},
      {"a byte from $C0 up", {0xC5}, {0xC1, 0xC5}},
      {"two equal bytes", {7, 7}, {0xC2, 7}},
      {"single bytes below $C0", {1, 2, 0xBF}, {1, 2, 0xBF}},
      {"a run, then a byte", {9, 9, 9, 4}, {0xC3, 9, 4}},
  };
  for (const TCase& c : cases) EXPECT_EQ(PackLine(c.Line), c.Packed) << c.Name;
}

// Every pixel read back must be 0 or 7, meaning no plane lit or all three. A lit count strictly
// between 0 and 64 of the 16 x 4 pixels shows that the gradient gave both.
TEST(UKNCWriter, GrayAndBlackWhiteLightAllPlanesOrNone) {
  for (M mode : {M::pmBlackWhite, M::pmGray}) {
    SCOPED_TRACE(int(mode));
    const TRun run = Convert(Gradient(16, 4), Mode(mode));
    const std::unique_ptr<TCvBitmap> back = Read(run.File());
    int32_t lit = 0;
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const int32_t v = back->GetPixel(x, y);
        EXPECT_TRUE(v == 0 || v == 7) << x << "," << y << ": " << v;
        lit += v == 7;
      }
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, 64);
  }
}

// With a 16-colour palette type the conversion still returns a preview, but it writes no file and
// keeps the palette to at most eight colours.
TEST(UKNCWriter, SixteenColorsWriteNoFile) {
  for (M mode : {M::pmBlackWhite, M::pmGray, M::pmColor}) {
    const TRun run = Convert(Gradient(32, 8), [mode](TCvDestEngineOptions& O) {
      O.SetPaletteType(TCvPaletteType::ptColored16);
      O.SetPaletteMode(mode);
    });
    ASSERT_NE(run.Result, nullptr);
    EXPECT_EQ(run.Streams, nullptr);
    EXPECT_LE(run.Options->GetPalette()->Count(), 8);
  }
}

// A width of 37 = 4 x 8 + 5 leaves the last byte of each plane line partly used, and the colour of
// every pixel, not its index, must still match the preview.
TEST(UKNCRoundTrip, EveryModeReadsBackAsThePreview) {
  for (M mode : {M::pmBlackWhite, M::pmGray, M::pmColor, M::pmCustom}) {
    SCOPED_TRACE(int(mode));
    const TRun run = Convert(Gradient(37, 9), Mode(mode));
    const std::unique_ptr<TCvBitmap> back = Read(run.File());
    ASSERT_EQ(back->Width(), 37);
    ASSERT_EQ(back->Height(), 9);
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 37; ++x) ASSERT_EQ(back->GetStdRGB(x, y), run.Result->GetStdRGB(x, y)) << x << "," << y;
  }
}

TEST(UKNCReader, HandMadeFiles) {
  // 8 x 2: line 0 pixel 0 in plane 1 (red in the machine's order) and pixel
  // 7 in plane 2 (green); line 1 one run of 3 x $FF crossing from plane 1
  // into plane 2 after a zero plane 0.
  const TBytes file = MakeFile(8, 2, {0, 0x01, 0x80, 0, 0xC3, 0xFF});
  const std::unique_ptr<TCvBitmap> bitmap = Read(file);
  ASSERT_EQ(bitmap->Width(), 8);
  // Plane 1 sets bit 1 of the value, and the reader shows value 2 as red. Pixel 0 comes from bit 0
  // of 0x01, so the leftmost pixel is bit 0.
  EXPECT_EQ(bitmap->GetPixel(0, 0), 2);
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{255, 0, 0}));
  // Bit 7 of 0x80 in plane 2 is pixel 7, with value 4, shown as green.
  EXPECT_EQ(bitmap->GetPixel(7, 0), 4);
  EXPECT_EQ(bitmap->GetStdRGB(7, 0), (TCvStdRGBColor{0, 255, 0}));
  EXPECT_EQ(bitmap->GetPixel(3, 0), 0);
  // After the zero plane 0, only two bytes of the run fit in the last line, so planes 1 and 2 are
  // all ones and every pixel is 6.
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(bitmap->GetPixel(x, 1), 6) << x;
  // The run is not written past the last line; a byte after it is ignored.
  TBytes longer = MakeFile(8, 2, {0, 0x01, 0x80, 0, 0xC5, 0xFF, 0x33});
  const std::unique_ptr<TCvBitmap> same = Read(longer);
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(same->GetPixel(x, 1), 6) << x;

  // Cut inside line 1: line 0 stays, line 1 is 0.
  const std::unique_ptr<TCvBitmap> cut = Read(MakeFile(8, 2, {0, 0x01, 0x80, 0}));
  EXPECT_EQ(cut->GetPixel(0, 0), 2);
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(cut->GetPixel(x, 1), 0) << x;
  // A count of 0 and a count byte at the end end the decoding likewise.
  for (const TBytes& packed : {TBytes{0, 0x01, 0x80, 0xC0, 5}, TBytes{0, 0x01, 0x80, 0xC2}}) {
    const std::unique_ptr<TCvBitmap> bad = Read(MakeFile(8, 2, packed));
    EXPECT_EQ(bad->GetPixel(7, 0), 4);
    EXPECT_EQ(bad->GetPixel(0, 1), 0);
  }
}

TEST(UKNCReader, DetectionAndDamage) {
  const TBytes file = Convert(Gradient(40, 12)).File();
  TCvMemoryLoadSource pcx("P.PCX", file.data(), int32_t(file.size()));
  // The upper-case name still earns the extension flag, so the extension is matched ignoring case;
  // under another name only the content counts.
  EXPECT_EQ(TCvUKNCEngine::Detect(pcx), TCvDetectFlag::Content | TCvDetectFlag::Extension);
  TCvMemoryLoadSource other("p.bin", file.data(), int32_t(file.size()));
  EXPECT_EQ(TCvUKNCEngine::Detect(other), TCvDetectResult(TCvDetectFlag::Content));
  TCvUKNCEngine reader(other);
  EXPECT_EQ(reader.GetDescription(), "UKNC 40x12x3 Picture Composer I image");
  // Changing the byte at 0, 64, 66 or 68 makes detection refuse the file, so each of these fields
  // is checked.
  for (size_t offset : {size_t(0), size_t(64), size_t(66), size_t(68)}) {
    TBytes bad = file;
    ++bad[offset];
    TCvMemoryLoadSource source("p.pcx", bad.data(), int32_t(bad.size()));
    EXPECT_TRUE(TCvUKNCEngine::Detect(source).Empty()) << offset;
  }
  const TBytes header(file.begin(), file.begin() + 128);
  TCvMemoryLoadSource bare("p.pcx", header.data(), int32_t(header.size()));
  // Detection needs packed data after the 128-byte header.
  EXPECT_TRUE(TCvUKNCEngine::Detect(bare).Empty());
  ExpectReadersSurviveDamage(file, "p.pcx", {SourceEngineClass<TCvUKNCEngine>("TCvUKNCEngine")});
}

// netpbm reads the header palette as it stands and takes the leftmost pixel
// from bit 7: with each 8-pixel group mirrored and red and green exchanged
// its picture is ours.
TEST(UKNCWriter, PcxtoppmSeesOurPicture) {
  const int32_t width = 43, height = 7;
  const TRun run = Convert(Gradient(width, height));
  const fs::path dir = fs::temp_directory_path() / ("cv_uknc_pcx_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path in = dir / "p.pcx", out = dir / "p.ppm";
  const TBytes file = run.File();
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  // The paths are quoted for the shell and pcxtoppm's messages are dropped. Without the tool on
  // the PATH, system() returns non-zero and the test fails.
  const std::string command = "pcxtoppm '" + in.string() + "' > '" + out.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream ppm(out, std::ios::binary);
  std::string magic;
  int32_t w = 0, h = 0, maxval = 0;
  // The PPM header is text: magic, width, height and maximum value. get() then takes the single
  // whitespace byte before the binary pixels; if it were left in, every colour would shift by a
  // byte.
  ppm >> magic >> w >> h >> maxval;
  ppm.get();
  const TBytes pixels{std::istreambuf_iterator<char>(ppm), {}};
  // The folder is removed before the assertions, because a failing ASSERT returns from the test
  // and would leave the folder behind.
  fs::remove_all(dir);
  ASSERT_EQ(magic, "P6");
  ASSERT_EQ(w, width);
  ASSERT_EQ(h, height);
  ASSERT_EQ(pixels.size(), size_t(w * h * 3));
  int32_t mismatches = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // Mirrors x inside its 8-pixel group; for example, x = 9 gives 8 + 7 - 1 = 14. At width 43,
      // pixels 40 to 42 mirror to 47, 46 and 45, which lie past the picture, so they are skipped.
      const int32_t mirrored = (x & ~7) + 7 - (x & 7);
      if (mirrored >= width) continue;
      const TCvStdRGBColor ours = run.Result->GetStdRGB(mirrored, y);
      const uint8_t* theirs = pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
      // Our red is checked against netpbm's green and our green against its red. Every mismatch is
      // counted, but only the first three are reported.
      if ((ours.R != theirs[1] || ours.G != theirs[0] || ours.B != theirs[2]) && ++mismatches <= 3)
        ADD_FAILURE() << x << "," << y << " ours " << int(ours.R) << " " << int(ours.G) << " " << int(ours.B)
                      << " theirs " << int(theirs[0]) << " " << int(theirs[1]) << " " << int(theirs[2]);
    }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace uknc_test
