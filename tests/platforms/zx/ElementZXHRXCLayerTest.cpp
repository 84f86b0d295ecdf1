// The ElementZX HRXC KLayer writer: the working palette of ink, paper and
// third colours, the candidate list (against a plain search of the list),
// the bytes of both layers, pictures of one, two and three colours, and
// round trips through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <tuple>
#include <vector>

#include "FullSweep.h"
#include "OpenTestSupport.h"
#include "HRXCTestSupport.h"
#include "WriterTestSupport.h"
#include "core/CvExceptions.h"
#include "platforms/zx/CvOpenPlatformElementZX.h"
#include "platforms/zx/CvSavePlatformElementZXHRXCLayer.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace element_zxhrxc_layer_test {

using namespace hrxc_test;
using namespace writer_test;
using namespace CvSavePlatformElementZX;
using open_test::MakeReader;
using open_test::TExactSource;

namespace {

const TCvStdRGBColor Black{0, 0, 0};

using TTriple = std::tuple<int32_t, int32_t, int32_t>;  // paper, ink, third

std::vector<TTriple> Triples(const TCvCellPaletteList& AList) {
  std::vector<TTriple> result;
  for (int32_t i = 0; i < AList.Count(); ++i) {
    const auto& c = dynamic_cast<const TCvCellPaperIncIncPalette&>(*AList.GetPalette(i));
    result.emplace_back(c.Paper(), c.Ink(), c.Third());
  }
  return result;
}

// The list as the rules read, walking the list for every test: the
// one-colour cells (V1), the triples of three distinct colours no
// candidate holds yet, else the pairs, else the one-colour cells.
std::vector<TTriple> PlainList(const TCvPalette256& P, bool AMethodV2) {
  TCvCellPaletteList list;
  if (!AMethodV2) {
    for (int32_t i = 0; i < 16; ++i)
      if (!list.ContainsColor(P.GetStdRGB(i))) list.Add(TCvCellPaperIncIncPalette::CreateEx(&P, -1, i, -1, true, false));
    for (int32_t j = 16; j < 32; ++j)
      if (!list.ContainsColor(P.GetStdRGB(j))) list.Add(TCvCellPaperIncIncPalette::CreateEx(&P, j, -1, -1, true, true));
  }
  const int32_t before = list.Count();
  for (int32_t i = 0; i < 16; ++i)
    for (int32_t j = 16; j < 32; ++j)
      for (int32_t k = 32; k < 48; ++k) {
        const TCvStdRGBColor a = P.GetStdRGB(i), b = P.GetStdRGB(j), c = P.GetStdRGB(k);
        if (a != b && a != c && b != c && !list.ContainsColors3(a, b, c))
          list.Add(std::make_unique<TCvCellPaperIncIncPalette>(&P, j, i, k));
      }
  if (list.Count() == before) {
    for (int32_t i = 0; i < 16; ++i)
      for (int32_t j = 16; j < 32; ++j)
        if (P.GetStdRGB(i) != P.GetStdRGB(j) && !list.ContainsColors2(P.GetStdRGB(i), P.GetStdRGB(j)))
          list.Add(std::make_unique<TCvCellPaperIncIncPalette>(&P, j, i, -1));
    if (list.Count() == 0) {
      list.Add(TCvCellPaperIncIncPalette::CreateEx(&P, -1, 0, -1, true, false));
      list.Add(TCvCellPaperIncIncPalette::CreateEx(&P, 16, -1, -1, true, true));
    }
  }
  return Triples(list);
}

// The 64 working entries from inks and papers (black past each list).
TCvPalette256 Working(const std::vector<TCvStdRGBColor>& AInks, const std::vector<TCvStdRGBColor>& APapers) {
  std::vector<TCvStdRGBColor> entries(64, Black);
  for (size_t i = 0; i < AInks.size(); ++i) entries[i] = entries[32 + i] = AInks[i];
  for (size_t i = 0; i < APapers.size(); ++i) entries[16 + i] = entries[48 + i] = APapers[i];
  return PaletteOf(entries);
}

bool Bit(const std::vector<uint8_t>& AFile, size_t ALayerOffset, int32_t X, int32_t Y) {
  return (AFile[ALayerOffset + size_t(Y) * 64 + size_t(X / 8)] & (0x80 >> (X % 8))) != 0;
}

}  // namespace

TEST(ElementZXHRXCLayer, WorkingPaletteFromInksAndFixedColours) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> Fixed, Inks;  // greys 10 * n (n > 0)
    std::vector<int32_t> Papers;       // expected, darkest first
    std::vector<int32_t> FixedAfter;
  };
  const auto range = [](int32_t AFirst, int32_t ALast) {
    std::vector<int32_t> r;
    for (int32_t n = AFirst; n <= ALast; ++n) r.push_back(n);
    return r;
  };
  std::vector<int32_t> inksOf16 = range(1, 16);
  inksOf16.erase(inksOf16.begin() + 4);  // 5 left out of the inks
  inksOf16.push_back(17);
  std::vector<int32_t> bright = {9, 3, 7};  // the quantiser's order, not sorted
  const TCase cases[] = {
      // 17 colours, 16 inks: the papers are the 17 less the first ink.
      {"17 and 16", range(1, 17), inksOf16, range(2, 17), {5}},
      {"three", {3, 7, 9}, bright, {3, 7}, {}},
      {"one", {4}, {4}, {}, {}},
      // More than 16 inks: each half keeps its first 16.
      {"18 inks", range(1, 18), range(1, 18), range(2, 17), {}},
      {"none", {}, {}, {}, {}},
  };
  const auto greys = [](const std::vector<int32_t>& AList) {
    std::vector<TCvStdRGBColor> r;
    for (const int32_t n : AList) r.push_back(Grey(10 * n));
    return r;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCvPalette256 fixed = PaletteOf(greys(c.Fixed));
    const TCvPalette256 inks = PaletteOf(greys(c.Inks));
    TCvPalette256 main;
    BuildElementZXHRXCLayerPalette(main, inks, fixed);
    std::vector<TCvStdRGBColor> inkList = greys(c.Inks);
    if (inkList.size() > 16) inkList.resize(16);
    const TCvPalette256 expected = Working(inkList, greys(c.Papers));
    ASSERT_EQ(main.Count(), 64);
    for (int32_t e = 0; e < 64; ++e) EXPECT_EQ(main.GetStdRGB(e), expected.GetStdRGB(e)) << e;
    const TCvPalette256 fixedAfter = PaletteOf(greys(c.FixedAfter));
    EXPECT_TRUE(fixed.IsEqual(&fixedAfter));
  }
}

TEST(ElementZXHRXCLayer, CandidateListIsThePlainListAndNeverEmpty) {
  std::vector<TCvStdRGBColor> many;
  for (int32_t n = 0; n < 16; ++n) many.push_back(Grey(20 + 7 * (n % 11)));  // repeats
  struct TCase {
    const char* Name;
    TCvPalette256 Palette;
    bool HasThird;  // some candidate shows a third colour
  };
  const TCase cases[] = {
      {"repeated greys", Working(many, {Grey(1), Grey(20), Grey(250)}), true},
      {"two colours", Working({Grey(50), Grey(60)}, {Grey(60)}), true},  // black pads the halves
      {"one colour", Working({Grey(50)}, {}), false},
      {"all black", Working({}, {}), false},
  };
  for (const TCase& c : cases)
    for (const bool v2 : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (v2 ? " V2" : " V1"));
      const TCvElementZXHRXCLayerPaletteList list(&c.Palette, v2);
      const std::vector<TTriple> triples = Triples(list);
      EXPECT_EQ(triples, PlainList(c.Palette, v2));
      ASSERT_FALSE(triples.empty());
      bool third = false;
      for (const TTriple& t : triples) third |= std::get<2>(t) >= 0;
      EXPECT_EQ(third, c.HasThird);
    }
}

TEST(ElementZXHRXCLayer, AttributesAndPixelBitsOfBothLayers) {
  const TCvPalette256 palette = Working({}, {});
  TCvElementZXHRXCLayerImage image(8, 4, TBitmap32(8, 4), nullptr);
  const TCvCellPaperIncIncPalette triple(&palette, 21, 10, 37);
  const TCvCellPaperIncIncPalette pair(&palette, 21, 10, -1);
  const TCvCellPaperIncIncPalette solidInk(&palette, -1, 3, -1, true, false);
  const TCvCellPaperIncIncPalette solidPaper(&palette, 20, -1, -1, true, true);
  struct TCase {
    const TCvCellPaperIncIncPalette* Cell;
    int32_t Index;
    uint8_t Attr0, Attr1;
    bool Bit0, Bit1;
  };
  const TCase cases[] = {
      {&triple, 2, 0x5A, 0xF5, false, true}, {&triple, 1, 0x5A, 0xF5, true, false},
      {&triple, 0, 0x5A, 0xF5, false, false}, {&pair, 1, 0x5A, 0xF0, true, false},
      {&solidInk, 0, 0x03, 0xF0, true, false}, {&solidPaper, 1, 0x40, 0xF0, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Cell->Paper()) + "/" + std::to_string(c.Cell->Ink()) + "/" +
                 std::to_string(c.Cell->Third()) + " index " + std::to_string(c.Index));
    // Set bits beforehand show that each write clears what it must.
    std::vector<uint8_t> buffer(ElementZXHRXCLayerFileSize, 0xFF);
    TCvElementZXHRXCLayerScreen screen(buffer);
    auto* cell = const_cast<TCvCellPaperIncIncPalette*>(c.Cell);
    EXPECT_EQ(image.WriteCellAttr(&screen, 1, 1, cell), c.Attr0);
    image.WriteScreenPixel(&screen, 9, 4, cell, c.Index);
    EXPECT_EQ(buffer[12288 + 64 + 1], c.Attr0);
    EXPECT_EQ(buffer[15456 + 12288 + 64 + 1], c.Attr1);
    EXPECT_EQ(Bit(buffer, 0, 9, 4), c.Bit0);
    EXPECT_EQ(Bit(buffer, 15456, 9, 4), c.Bit1);
    EXPECT_EQ(buffer[15456 + 12288 + 64 + 2], 0xFF);  // the next cell untouched
  }
  TCvBitmap8 bitmap(8, 4, &palette);
  EXPECT_THROW(image.WriteBitmapPixel(&bitmap, 0, 0, const_cast<TCvCellPaperIncIncPalette*>(&triple), 3), Exception);
  EXPECT_THROW(image.WriteBitmapPixel(&bitmap, 0, 0, const_cast<TCvCellPaperIncIncPalette*>(&pair), 2), Exception);
}

TEST(ElementZXHRXCLayer, FilesKeepTheirLayoutInEveryMode) {
  TCvElementZXHRXCLayerEngine engine;
  const TBitmap32 picture = Photo();
  for (const TCvPaletteMode mode : {TCvPaletteMode::pmGray, TCvPaletteMode::pmColor})
    for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
      // Under the sanitizers gray with V1 and colour with V2.
      if (!FullSweep() && (mode == TCvPaletteMode::pmGray) != (method == TCvCellMethod::cmV1)) continue;
      SCOPED_TRACE("mode " + std::to_string(int(mode)) + " method " + std::to_string(int(method)));
      const TRun run = RunWriter(engine, picture, [&](TCvDestEngineOptions& o) {
        o.SetPaletteMode(mode);
        o.SetCellMethod(method);
      });
      const std::vector<uint8_t> file = run.File("xkl");
      ASSERT_EQ(file.size(), 30913u);
      EXPECT_EQ(file[30912], 31);
      EXPECT_TRUE(std::equal(file.begin() + 15360, file.begin() + 15456, file.begin() + 30816));
      const TCvPalette256* main = run.Options->GetPalette();
      ASSERT_EQ(main->Count(), 64);
      for (int32_t i = 0; i < 32; ++i) {
        const TCvStdRGBColor c = main->GetStdRGB(i);
        EXPECT_EQ(main->GetStdRGB(32 + i), c) << i;
        EXPECT_EQ(file[30816 + 3 * i], c.B) << i;
        EXPECT_EQ(file[30816 + 3 * i + 1], c.G) << i;
        EXPECT_EQ(file[30816 + 3 * i + 2], c.R) << i;
        if (mode == TCvPaletteMode::pmGray) {
          EXPECT_TRUE(c.R == c.G && c.G == c.B) << i;
        }
      }
      for (size_t a = 15456 + 12288; a < 15456 + 15360; ++a) ASSERT_EQ(file[a] >> 4, 15) << a;
      // Third-colour pixels (preview entries 32..47) and only they set
      // their layer-1 bit, with the layer-0 bit clear.
      int32_t thirds = 0;
      for (int32_t y = 0; y < 192; ++y)
        for (int32_t x = 0; x < 512; ++x) {
          const bool third = run.Result->GetPixel(x, y) >= 32;
          thirds += third;
          ASSERT_EQ(Bit(file, 15456, x, y), third) << x << "," << y;
          if (third) {
            ASSERT_FALSE(Bit(file, 0, x, y)) << x << "," << y;
          }
        }
      EXPECT_GT(thirds, 0);
    }
  try {
    RunWriter(engine, picture, [](TCvDestEngineOptions& o) { o.SetPaletteMode(TCvPaletteMode::pmColor17); });
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Internal error");
  }
}

TEST(ElementZXHRXCLayer, WrittenFilesOpenAsTheirPreview) {
  TCvElementZXHRXCLayerEngine engine;
  const std::vector<TBitmap32> pictures = {
      Photo(),
      Bands({CvColor32(0, 0, 0)}),
      Bands({CvColor32(200, 30, 90)}),
      Bands({CvColor32(0, 0, 255), CvColor32(255, 255, 0)}),
      Bands({CvColor32(0, 0, 0), CvColor32(0, 255, 0), CvColor32(255, 0, 255)}),
  };
  for (size_t p = 0; p < pictures.size(); ++p)
    for (const TCvPaletteMode mode : {TCvPaletteMode::pmGray, TCvPaletteMode::pmColor})
      for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
        if (p > 0 && mode == TCvPaletteMode::pmGray) continue;
        // Under the sanitizers the methods take turns: the photo in gray
        // with V1 and in colour with V2, the bands with V1 and V2 in turn.
        if (!FullSweep() && (p + (mode == TCvPaletteMode::pmColor) + (method == TCvCellMethod::cmV2)) % 2 != 0)
          continue;
        SCOPED_TRACE("picture " + std::to_string(p) + " mode " + std::to_string(int(mode)) + " method " +
                     std::to_string(int(method)));
        const TRun run = RunWriter(engine, pictures[p], [&](TCvDestEngineOptions& o) {
          o.SetPaletteMode(mode);
          o.SetCellMethod(method);
          if (p > 0) o.SetDitherMethod(TCvDitherMethod::dmNone);
        });
        ASSERT_NE(run.Result, nullptr);
        TExactSource source(run.File("xkl"), "pic.xkl");
        auto reader = MakeReader<CvOpenPlatformElementZX::TCvElementZXHRXCLayerEngine>(*source);
        EXPECT_EQ(reader->GetDescription(), "EleMeNt ZX/MB03+ 512x192x4@2 HRXC KLayer image");
        auto bitmap = reader->Load();
        ASSERT_TRUE(bitmap);
        for (int32_t y = 0; y < 192; ++y)
          for (int32_t x = 0; x < 512; ++x)
            ASSERT_EQ(bitmap->GetStdRGB(x, y), run.Result->GetStdRGB(x, y)) << x << "," << y;
        if (p == 0) continue;
        // Flat bands keep their colours away from the band edges.
        const TBitmap32& picture = pictures[p];
        for (const int32_t x : {8, 250, 503}) {
          const TColor32 c = picture.ScanLine(100)[x];
          EXPECT_EQ(run.Result->GetStdRGB(x, 100), (TCvStdRGBColor{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}))
              << x;
        }
      }
}

TEST(ElementZXHRXCLayer, SameOptionsConvertAgainToTheSameFile) {
  // The fixed colours a conversion leaves in the options must not steer the next.
  TCvElementZXHRXCLayerEngine engine;
  std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  std::vector<std::vector<uint8_t>> files;
  // Twenty colours: a conversion of them leaves a few out of the inks.
  std::vector<TColor32> twenty;
  for (int32_t i = 0; i < 20; ++i)
    twenty.push_back(CvColor32(uint8_t(i * 13), uint8_t(255 - i * 11), uint8_t((i * 97) & 0xFF)));
  for (const TBitmap32& picture : {Photo(), Bands(twenty), Photo()}) {
    std::unique_ptr<TCvStreamList> streams;
    engine.Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams);
    const TCvStream* s = streams->GetStream(0);
    files.emplace_back(s->Memory(), s->Memory() + s->Size());
  }
  EXPECT_TRUE(files[0] == files[2]);
}

}  // namespace element_zxhrxc_layer_test
