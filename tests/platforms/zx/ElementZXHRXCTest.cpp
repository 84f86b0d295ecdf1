// The ElementZX HRXC writer: the split of the quantised colours into ink
// and paper halves, the candidate list, the attribute and palette bytes,
// pictures of one, two and three colours, and round trips through the
// reader.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "OpenTestSupport.h"
#include "HRXCTestSupport.h"
#include "WriterTestSupport.h"
#include "platforms/zx/CvOpenPlatformElementZX.h"
#include "core/CvExceptions.h"
#include "platforms/zx/CvSavePlatformElementZX.h"
#include "platforms/zx/CvSavePlatformElementZXHRXC.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace element_zxhrxc_test {

using namespace hrxc_test;
using namespace writer_test;
using namespace CvSavePlatformElementZX;
using open_test::MakeReader;
using open_test::TExactSource;

// Each case quantises Count greys (10, 20, 30, ...) and checks the split. With n colours, entries
// 0..n-2 hold colours 0..n-2 as inks, and entries 16..16+n-2 hold colours 1..n-1 as papers; every
// slot left over is black. For Count 17, entry 15 is colour 15 and entry 31 is colour 16, so all
// 32 slots are used.
TEST(ElementZXHRXC, SplitGivesInksFirstAndPapersLast) {
  struct TCase {
    int32_t Count;
    // Quantised colour at entries 0, 15, 16 and 31 (-1: black padding).
    int32_t At0, At15, At16, At31;
  };
  // With one colour, both entry 0 and entry 16 take that colour. With no colours, the palette
  // still grows to 32 entries, all of them black.
  for (const TCase& c : {TCase{17, 0, 15, 1, 16}, TCase{3, 0, -1, 1, -1}, TCase{2, 0, -1, 1, -1},
                         TCase{1, 0, -1, 0, -1}, TCase{0, -1, -1, -1, -1}}) {
    SCOPED_TRACE(c.Count);
    std::vector<TCvStdRGBColor> colours;
    for (int32_t i = 0; i < c.Count; ++i) colours.push_back(Grey(10 + 10 * i));
    TCvPalette256 palette = PaletteOf(colours);
    SplitElementZXHRXCPalette(palette);
    ASSERT_EQ(palette.Count(), 32);
    // Maps a case index to the grey the loop above produced for it; -1 stands for the black
    // padding.
    const auto colour = [](int32_t AIndex) { return AIndex < 0 ? Grey(0) : Grey(10 + 10 * AIndex); };
    EXPECT_EQ(palette.GetStdRGB(0), colour(c.At0));
    EXPECT_EQ(palette.GetStdRGB(15), colour(c.At15));
    EXPECT_EQ(palette.GetStdRGB(16), colour(c.At16));
    EXPECT_EQ(palette.GetStdRGB(31), colour(c.At31));
    // Inks 0..n-2 and papers 1..n-1 in order.
    for (int32_t i = 0; i + 1 < c.Count; ++i) {
      EXPECT_EQ(palette.GetStdRGB(i), colour(i));
      EXPECT_EQ(palette.GetStdRGB(16 + i), colour(i + 1));
    }
  }
  // Eighteen colours is one more than the 17 that a 16-ink, 16-paper split with 15 shared entries
  // can hold, so the split must throw.
  TCvPalette256 tooMany;
  for (int32_t i = 0; i < 18; ++i) tooMany.AddStdRGB(Grey(i));
  EXPECT_THROW(SplitElementZXHRXCPalette(tooMany), Exception);
}

// Each case builds the candidate list from a palette that has already been split, as the writer
// does. The counts pin how many solids and pairs V1 and V2 give for a given number of distinct
// colours, black included.
TEST(ElementZXHRXC, CandidateListsNeverEmpty) {
  struct TCase {
    const char* Name;
    int32_t Colours;  // quantised colours before the split
    bool V2;
    int32_t Count;
  };
  // Three greys 10, 20, 30: inks {10, 20, black x14}, papers {20, 30, black x14}.
  // Distinct colours 10, 20, 30 and black: V1 adds 4 solids; the pairs are
  // {10,20} {10,30} {10,black} {20,30} {20,black} {black,30}.
  for (const TCase& c : {TCase{"three V1", 3, false, 4 + 6}, TCase{"three V2", 3, true, 6},
                         TCase{"black only V2", 0, true, 2}, TCase{"black only V1", 0, false, 1 + 0},
                         TCase{"one grey V2", 1, true, 1}}) {
    SCOPED_TRACE(c.Name);
    std::vector<TCvStdRGBColor> colours;
    for (int32_t i = 0; i < c.Colours; ++i) colours.push_back(Grey(10 + 10 * i));
    TCvPalette256 palette = PaletteOf(colours);
    SplitElementZXHRXCPalette(palette);
    // The list reads the split palette through the pointer, so the palette must outlive it.
    TCvElementZXHRXCPaletteList list(&palette, c.V2);
    EXPECT_EQ(list.Count(), c.Count);
  }
}

// Writes one attribute for three kinds of cell: an ink/paper pair, a solid ink with no paper (-1),
// and a solid paper with no ink. The returned byte and the byte stored in the buffer must agree.
TEST(ElementZXHRXC, AttributeAndPaletteBytes) {
  TCvPalette256 palette = PaletteOf(std::vector<TCvStdRGBColor>(32, Grey(0)));
  TCvElementZXHRXCImage image(8, 4, TBitmap32(8, 4), nullptr);
  // Ink entry 10 over paper entry 21.
  TCvCellPaperIncPalette pair(&palette, 21, 10);
  TCvCellPaperIncPalette solidInk(&palette, -1, 3, true, false);
  TCvCellPaperIncPalette solidPaper(&palette, 20, -1, true, true);
  // The buffer is sized to a whole file and zero-filled, so it only needs to hold the attribute
  // written at each step.
  std::vector<uint8_t> buffer(ElementZXHRXCFileSize, 0);
  TCvElementZXHRCScreen screen(buffer);
  const struct {
    TCvCellPaperIncPalette* Cell;
    int32_t Attr;
  } cases[] = {{&pair, 0x5A}, {&solidInk, 0x03}, {&solidPaper, 0x40}};
  for (const auto& c : cases) {
    EXPECT_EQ(image.WriteCellAttr(&screen, 1, 1, c.Cell), c.Attr);
    // The attribute area follows the 12288 bitmap bytes (64 bytes a line times 192 lines), with 64
    // attributes a row. Cell (1, 1) therefore lands at 12288 + 64 + 1.
    EXPECT_EQ(buffer[12288 + 64 + 1], c.Attr);
  }

  // A converted file: 32 entries, stored as B, G, R after the attributes.
  TCvElementZXHRXCEngine engine;
  const TRun run = RunWriter(engine, Photo());
  const std::vector<uint8_t> file = run.File("hrx");
  // 15456 = 12288 bitmap bytes + 3072 attribute bytes + 96 palette bytes (32 entries of 3 bytes).
  // The palette therefore starts at 15360.
  ASSERT_EQ(file.size(), 15456u);
  const TCvPalette256* main = run.Options->GetPalette();
  ASSERT_EQ(main->Count(), 32);
  std::set<int32_t> colours;
  for (int32_t i = 0; i < 32; ++i) {
    const TCvStdRGBColor c = main->GetStdRGB(i);
    EXPECT_EQ(file[15360 + 3 * i], c.B) << i;
    EXPECT_EQ(file[15360 + 3 * i + 1], c.G) << i;
    EXPECT_EQ(file[15360 + 3 * i + 2], c.R) << i;
    // Packs each entry into one integer so the set counts distinct RGB colours.
    colours.insert(c.R << 16 | c.G << 8 | c.B);
  }
  // 17 quantised colours: the inks and papers share 15 of them.
  EXPECT_EQ(colours.size(), 17u);
  // Paper 16 + j holds colour j + 1, which ink j + 1 also holds. Hence entry i equals entry 15 + i
  // for i from 1 to 15: for example, ink 1 and paper 16 both hold colour 1.
  for (int32_t i = 1; i < 16; ++i) EXPECT_EQ(main->GetStdRGB(i), main->GetStdRGB(15 + i)) << i;
}

// Gray mode must fill all 32 entries with neutral colours. The 64-colour mode is not offered by
// this writer and must end in an internal error.
TEST(ElementZXHRXC, GrayQuantisesToGreys) {
  TCvElementZXHRXCEngine engine;
  const TRun run =
      RunWriter(engine, Photo(), [](TCvDestEngineOptions& o) { o.SetPaletteMode(TCvPaletteMode::pmGray); });
  const TCvPalette256* main = run.Options->GetPalette();
  ASSERT_EQ(main->Count(), 32);
  for (int32_t i = 0; i < 32; ++i) {
    const TCvStdRGBColor c = main->GetStdRGB(i);
    EXPECT_TRUE(c.R == c.G && c.G == c.B) << i;
  }
  try {
    RunWriter(engine, Photo(), [](TCvDestEngineOptions& o) { o.SetPaletteMode(TCvPaletteMode::pmColor64); });
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Internal error");
  }
}

// Flat bands in one to four colours, without dithering, must come back exactly in the preview
// under both cell methods.
TEST(ElementZXHRXC, FlatAndFewColourPicturesKeepTheirColours) {
  const std::vector<std::vector<TColor32>> pictures = {
      {CvColor32(0, 0, 0)},
      {CvColor32(200, 30, 90)},
      {CvColor32(0, 0, 255), CvColor32(255, 255, 0)},
      {CvColor32(0, 0, 0), CvColor32(0, 255, 0), CvColor32(255, 0, 255)},
  };
  TCvElementZXHRXCEngine engine;
  for (const auto& colours : pictures)
    for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
      SCOPED_TRACE(std::to_string(colours.size()) + " colours, method " + std::to_string(int(method)));
      const TRun run = RunWriter(engine, Bands(colours), [method](TCvDestEngineOptions& o) {
        o.SetCellMethod(method);
        o.SetDitherMethod(TCvDitherMethod::dmNone);
      });
      ASSERT_NE(run.Result, nullptr);
      EXPECT_EQ(run.File("hrx").size(), 15456u);
      // The check assumes Bands splits the 512-pixel width into equal parts. With three colours
      // each band is 170 pixels, so band edges fall inside cells.
      const int32_t width = 512 / int32_t(colours.size());
      for (size_t i = 0; i < colours.size(); ++i) {
        const TColor32 c = colours[i];
        // Unpacks TColor32 as red in bits 16-23, green in 8-15 and blue in 0-7, matching the
        // shifts here.
        const TCvStdRGBColor expected{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        // Samples 8 pixels inside each band's left edge and 8 inside its right edge (the last
        // pixel is (i + 1) * width - 1). This keeps clear of the cells that straddle two bands.
        for (const int32_t x : {int32_t(i) * width + 8, int32_t(i + 1) * width - 9})
          EXPECT_EQ(run.Result->GetStdRGB(x, 100), expected) << x;
      }
    }
}

// Each palette mode and cell method must give a file whose reader shows every one of the 512x192
// pixels exactly as the writer's own preview does.
TEST(ElementZXHRXC, WrittenFilesOpenAsTheirPreview) {
  TCvElementZXHRXCEngine engine;
  const TBitmap32 picture = Photo();
  for (const TCvPaletteMode mode : {TCvPaletteMode::pmGray, TCvPaletteMode::pmColor})
    for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
      SCOPED_TRACE("mode " + std::to_string(int(mode)) + " method " + std::to_string(int(method)));
      const TRun run = RunWriter(engine, picture, [&](TCvDestEngineOptions& o) {
        o.SetPaletteMode(mode);
        o.SetCellMethod(method);
      });
      TExactSource source(run.File("hrx"), "pic.hrx");
      auto reader = MakeReader<CvOpenPlatformElementZX::TCvElementZXHRXCEngine>(*source);
      // The reader's caption confirms it took the file as HRXC before any pixels are compared.
      EXPECT_EQ(reader->GetDescription(), "EleMeNt ZX/MB03+ 512x192x4 HRXC image");
      auto bitmap = reader->Load();
      ASSERT_TRUE(bitmap);
      for (int32_t y = 0; y < 192; ++y)
        for (int32_t x = 0; x < 512; ++x)
          ASSERT_EQ(bitmap->GetStdRGB(x, y), run.Result->GetStdRGB(x, y)) << x << "," << y;
    }
}

}  // namespace element_zxhrxc_test
