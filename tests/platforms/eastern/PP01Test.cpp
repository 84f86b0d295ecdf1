// The PP-01 writer and reader: the three planes of the ".01s" file worked
// out from the colours, the gray choice that changes only the matching,
// and files opened again through the registry.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/eastern/CvOpenPlatformPP01.h"
#include "platforms/eastern/CvSavePlatformPP01.h"
#include "platforms/western/WesternWriterSupport.h"

namespace PP01Test {

using namespace open_test;
using namespace western_writer_test;
using M = TCvPaletteMode;
using F = TCvDetectFlag;
using TWriter = CvSavePlatformPP01::TCvPP01Engine;
using TReader = CvOpenPlatformPP01::TCvPP01Engine;

// Each registry test calls this first, so it finds the PP-01 reader whichever tests ran before it;
// the name keys the once-only registration.
void RegisterReaders() { RegisterOnce("TCvPP01Engine", RegisterPP01SourceEngines); }

TBitmap32 Filled(int32_t AWidth, int32_t AHeight, TColor32 AColor) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) picture.ScanLine(y)[x] = AColor;
  return picture;
}

// The colour number of pixel (x, y) as the file's planes hold it.
int32_t FileValue(const TBytes& AFile, int32_t X, int32_t Y) {
  // Each plane holds 256 rows of 32 bytes, which is 8192 bytes, and bit 7 of each byte is the
  // leftmost of its 8 pixels. The first plane gives bit 1 of the colour number, the second bit 2
  // and the third bit 0. For example, x = 10, y = 3 reads byte 97 of each plane at shift 5.
  const size_t offset = size_t(Y) * 32 + size_t(X / 8);
  const int32_t shift = 7 - X % 8;
  return (((AFile[offset] >> shift) & 1) << 1) | (((AFile[8192 + offset] >> shift) & 1) << 2) |
         ((AFile[16384 + offset] >> shift) & 1);
}

// A 256x256 picture fills the screen, so the whole file is three 8192-byte planes. White sets
// every bit and black clears every bit.
TEST(PP01Writer, WhiteAndBlackFillEveryPlane) {
  TWriter writer;
  for (const auto& [color, fill] : {std::pair{Rgb(0xFFFFFF), uint8_t(0xFF)}, std::pair{Rgb(0x000000), uint8_t(0)}}) {
    const TRun run = Convert(writer, Filled(256, 256, color));
    ASSERT_EQ(run.Streams->Count(), 1);
    EXPECT_EQ(run.Streams->GetStream(0)->Extension(), "01s");
    EXPECT_EQ(run.File(), TBytes(24576, fill));
  }
}

TEST(PP01Writer, EachColourGoesToItsPlanes) {
  // Columns of the eight colours, 8 pixels each: a whole byte per colour.
  TBitmap32 picture(64, 2);
  for (int32_t x = 0; x < 64; ++x) {
    const int32_t c = x / 8;
    // Colour number c maps bit 1 to red, bit 2 to green and bit 0 to blue, the same order
    // FileValue reads the planes in. For example, c = 3 is magenta.
    const TColor32 color = Rgb((c & 2 ? 0xFF0000 : 0) | (c & 4 ? 0x00FF00 : 0) | (c & 1 ? 0x0000FF : 0));
    picture.ScanLine(0)[x] = picture.ScanLine(1)[x] = color;
  }
  TWriter writer;
  const TBytes file = Convert(writer, picture).File();
  for (int32_t c = 0; c < 8; ++c) {
    SCOPED_TRACE(c);
    // Byte c of row 0 covers pixels 8c to 8c+7, which all have colour c, so each plane byte is all
    // ones or all zeros.
    EXPECT_EQ(file[size_t(c)], c & 2 ? 0xFF : 0);
    EXPECT_EQ(file[8192 + size_t(c)], c & 4 ? 0xFF : 0);
    EXPECT_EQ(file[16384 + size_t(c)], c & 1 ? 0xFF : 0);
    // Row 1 starts 32 bytes later and repeats row 0.
    EXPECT_EQ(file[32 + size_t(c)], file[size_t(c)]);
  }
}

TEST(PP01Writer, BlackWhiteWritesEqualPlanes) {
  TWriter writer;
  const TRun run = Convert(writer, Gradient(64, 32), [](TCvDestEngineOptions& O) { O.SetPaletteMode(M::pmBlackWhite); });
  const TBytes file = run.File();
  ASSERT_EQ(file.size(), 24576u);
  // Equal planes leave only colour numbers 0 and 7, which the set check below confirms.
  EXPECT_EQ(TBytes(file.begin(), file.begin() + 8192), TBytes(file.begin() + 8192, file.begin() + 16384));
  EXPECT_EQ(TBytes(file.begin(), file.begin() + 8192), TBytes(file.begin() + 16384, file.end()));
  std::set<int32_t> values;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      values.insert(FileValue(file, x, y));
      // The preview's pixel index is the colour number the file stores for that pixel.
      EXPECT_EQ(run.Result->GetPixel(x, y), FileValue(file, x, y));
    }
  EXPECT_EQ(values, (std::set<int32_t>{0, 7}));
}

TEST(PP01Writer, GrayChoiceKeepsColourNumbers) {
  TWriter writer;
  const TRun run = Convert(writer, Gradient(64, 32), [](TCvDestEngineOptions& O) { O.SetGrayPalette(true); });
  const TBytes file = run.File();
  std::set<int32_t> values;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const int32_t v = FileValue(file, x, y);
      values.insert(v);
      EXPECT_EQ(run.Result->GetPixel(x, y), v);
      const TCvStdRGBColor shown = run.Result->GetStdRGB(x, y);
      // The gray choice changes only how colours are matched and displayed: indices still equal
      // the file's numbers, and the preview shows only grays.
      EXPECT_TRUE(shown.R == shown.G && shown.G == shown.B) << x << "," << y;
    }
  // More than black and white: the grays of the colours are used.
  EXPECT_GT(values.size(), 2u);
  const TCvPalette256& main = *run.Options->GetPalette();
  // The palette keeps its eight colour-number entries. Index 1 is blue, 2 is red and 4 is green,
  // per the bit layout above.
  ASSERT_EQ(main.Count(), 8);
  // Blue is the darkest gray, green the brightest of the primaries.
  EXPECT_LT(main.GetLinGray(1), main.GetLinGray(2));
  EXPECT_LT(main.GetLinGray(2), main.GetLinGray(4));
}

TEST(PP01Writer, OtherPaletteModesRaise) {
  TWriter writer;
  // Only the default colour mode and black and white are exercised as accepted; gray mode must
  // throw.
  EXPECT_THROW(Convert(writer, Gradient(16, 8), [](TCvDestEngineOptions& O) { O.SetPaletteMode(M::pmGray); }),
               EOSError);
}

TEST(PP01Reader, RoundTripThroughTheRegistryEqualsThePreview) {
  RegisterReaders();
  TWriter writer;
  const TRun run = Convert(writer, Gradient(256, 256));
  TExactSource source(run.File(), "picture.01s");
  const std::unique_ptr<TCvSourceEngineList> engines = source->FindEngines();
  ASSERT_GT(engines->GetCount(), 0);
  TCvSourceEngine& engine = *engines->GetEngine(0);
  ASSERT_NE(dynamic_cast<TReader*>(&engine), nullptr);
  EXPECT_EQ(engine.GetGeometryText(), "256x256x3");
  // The reader must report three planes and decode the written file to exactly the writer's
  // preview.
  ExpectSameColors(*run.Result, *engine.Load());
}

TEST(PP01Reader, DetectionBySizeAndExtension) {
  struct TCase {
    size_t Size;
    const char* Name;
    TCvDetectResult Expected;
  };
  // Only an exact 24576-byte size is detected, and the .01s extension adds a flag to it. One byte
  // too few or too many gives an empty result even with the right extension.
  for (const TCase& c : {TCase{24576, "a.01s", F::ExactSize | F::Extension}, TCase{24576, "a.bin", F::ExactSize},
                         TCase{24575, "a.01s", {}}, TCase{24577, "a.01s", {}}}) {
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Size));
    TExactSource source(TBytes(c.Size, 0x5A), c.Name);
    EXPECT_EQ(TReader::Detect(*source), c.Expected);
  }
}

}  // namespace PP01Test
