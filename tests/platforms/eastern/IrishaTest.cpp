// The Irisha writers and reader: 1-bit screen dumps of both sizes, opened
// again through the registry and by netpbm as an independent decoder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/eastern/CvOpenPlatformIrisha.h"
#include "platforms/eastern/CvSavePlatformIrisha.h"
#include "platforms/western/WesternWriterSupport.h"

namespace IrishaTest {

using namespace open_test;
using namespace western_writer_test;
using namespace CvSavePlatformIrisha;
using F = TCvDetectFlag;
using TReader = CvOpenPlatformIrisha::TCvIrishaEngine;
namespace fs = std::filesystem;

// Tests the Irisha writers and reader, which work on one-bit-per-pixel screen files of 8000 bytes
// (320 wide) and 16000 bytes (640 wide), 200 lines each. Each test converts a picture with a
// writer, checks the file's bytes, and opens the bytes again through the reader registry. It also
// checks that detection depends only on exact size and the "pic" extension. A further test hands
// the same bytes to netpbm as a raw PBM and compares that independent decoding with ours.
// RegisterOnce keeps repeated calls from registering the source engines twice.
void RegisterReaders() { RegisterOnce("TCvIrishaEngine", RegisterIrishaSourceEngines); }

// Fails the test without aborting it and returns nullptr unless the reader is the first engine
// offered, so callers must ASSERT_NE on the result before using it.
std::unique_ptr<TCvBitmap> OpenThroughRegistry(const TBytes& AFile, const std::string& AName) {
  RegisterReaders();
  TExactSource source(AFile, AName);
  const std::unique_ptr<TCvSourceEngineList> engines = source->FindEngines();
  // Only index 0 is checked, so another reader ranked ahead of the Irisha one also counts as a
  // failure.
  if (engines->GetCount() == 0 || !dynamic_cast<TReader*>(engines->GetEngine(0))) {
    ADD_FAILURE() << "not offered as an Irisha picture";
    return nullptr;
  }
  return engines->GetEngine(0)->Load();
}

TEST(IrishaWriters, WhiteFillsTheFileAndReadsBackWhite) {
  struct TCase {
    std::unique_ptr<TCvDestEngine> Engine;
    int32_t Width;
    size_t Size;
  };
  // At 8 pixels a byte, 320 x 200 needs 40 x 200 = 8000 bytes and 640 x 200 needs 80 x 200 =
  // 16000.
  TCase cases[] = {{std::make_unique<TCvIrisha320Engine>(), 320, 8000},
                   {std::make_unique<TCvIrisha640Engine>(), 640, 16000}};
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Engine->GetModeName());
    TBitmap32 white(c.Width, 200);
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < c.Width; ++x) white.ScanLine(y)[x] = Rgb(0xFFFFFF);
    const TRun run = Convert(*c.Engine, white);
    ASSERT_EQ(run.Streams->Count(), 1);
    EXPECT_EQ(run.Streams->GetStream(0)->Extension(), "pic");
    // White sets every bit, so the whole file is 0xFF bytes.
    EXPECT_EQ(run.File(), TBytes(c.Size, 0xFF));
    const std::unique_ptr<TCvBitmap> back = OpenThroughRegistry(run.File(), "white.pic");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Width(), c.Width);
    // The bottom-right pixel comes from the file's last bit, so reading it proves the whole file
    // was decoded.
    EXPECT_EQ(back->GetStdRGB(c.Width - 1, 199), (TCvStdRGBColor{255, 255, 255}));
  }
}

TEST(IrishaReader, RoundTripThroughTheRegistryEqualsThePreview) {
  TCvIrisha640Engine writer;
  const TRun run = Convert(writer, Gradient(640, 200));
  const std::unique_ptr<TCvBitmap> back = OpenThroughRegistry(run.File(), "g.pic");
  ASSERT_NE(back, nullptr);
  // The writer's preview in run.Result must match, colour for colour, what the reader makes of the
  // file.
  ExpectSameColors(*run.Result, *back);
}

TEST(IrishaReader, DetectionBySizeAndExtension) {
  struct TCase {
    size_t Size;
    const char* Name;
    TCvDetectResult Expected;
    int32_t Width;
  };
  // The exact sizes are accepted, and the extension adds its own flag; "other.scr" keeps only
  // ExactSize; one byte more or less gives an empty result, and Width 0 skips the reader checks.
  for (const TCase& c : {TCase{8000, "a.pic", F::ExactSize | F::Extension, 320},
                         TCase{16000, "a.pic", F::ExactSize | F::Extension, 640},
                         TCase{16000, "other.scr", F::ExactSize, 640}, TCase{7999, "a.pic", {}, 0},
                         TCase{8001, "a.pic", {}, 0}, TCase{15999, "a.pic", {}, 0}, TCase{16001, "a.pic", {}, 0}}) {
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Size));
    // The content is an arbitrary fill, so the result rests on size and name alone.
    TExactSource source(TBytes(c.Size, 0x33), c.Name);
    EXPECT_EQ(TReader::Detect(*source), c.Expected);
    if (c.Width) {
      const std::unique_ptr<TCvSourceEngine> reader = MakeReader<TReader>(*source);
      EXPECT_EQ(reader->Width(), c.Width);
      // The 320 mode reports 5x6 pixels and the 640 mode 5x12.
      EXPECT_EQ(reader->DefaultPixelAspect(), c.Width == 320 ? TCvPixelAspect::pa5x6 : TCvPixelAspect::pa5x12);
    }
  }
}

// netpbm reads the file behind a PBM header, where a set bit is black:
// inverted, its picture must be ours.
TEST(IrishaReader, NetpbmAgrees) {
  // The test is skipped when pnminvert is not on the PATH.
  if (std::system("command -v pnminvert >/dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm is not installed";
  TCvIrisha320Engine writer;
  const TRun run = Convert(writer, Gradient(320, 200));
  // The process id keeps parallel test runs from sharing one directory.
  const fs::path dir = fs::temp_directory_path() / ("cv_irisha_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    // The stream is closed at the end of this block, so its bytes are flushed before pnminvert
    // reads the file.
    std::ofstream pbm(dir / "in.pbm", std::ios::binary);
    // A P4 header declares raw PBM data: 200 rows of 320 bits, 40 bytes each, most significant bit
    // leftmost. The Irisha file follows it unchanged.
    pbm << "P4 320 200\n";
    const TBytes file = run.File();
    pbm.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  const std::string command =
      "pnminvert '" + (dir / "in.pbm").string() + "' > '" + (dir / "out.pbm").string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream out(dir / "out.pbm", std::ios::binary);
  std::string magic;
  int32_t width = 0, height = 0;
  out >> magic >> width >> height;
  // Skips the single whitespace byte between the height and the raster.
  out.get();
  const TBytes bits((std::istreambuf_iterator<char>(out)), {});
  // The directory is removed before the assertions, so a failed ASSERT does not leave it behind.
  fs::remove_all(dir);
  ASSERT_EQ(magic, "P4");
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 200);
  ASSERT_EQ(bits.size(), 8000u);
  const std::unique_ptr<TCvBitmap> ours = OpenThroughRegistry(run.File(), "g.pic");
  ASSERT_NE(ours, nullptr);
  int32_t mismatches = 0;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 320; ++x) {
      // Pixel x lies in byte x / 8 of its row, counted from bit 7. For example, x = 9 is byte 1
      // shifted right by 6.
      const bool black = (bits[size_t(y) * 40 + size_t(x / 8)] >> (7 - x % 8)) & 1;
      // Once inverted, a set bit is black in PBM, so our white must match a clear bit and our
      // black a set bit.
      if (ours->GetStdRGB(x, y) != (black ? TCvStdRGBColor{0, 0, 0} : TCvStdRGBColor{255, 255, 255})) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace IrishaTest
