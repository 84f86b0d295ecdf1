// The BK-0011 and Lvov readers: every writer's files opened again through
// the registry, screens built byte by byte from the formats' descriptions,
// how the readers rank files of the sizes they share, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/eastern/CvOpenPlatformBK0010.h"
#include "platforms/eastern/CvOpenPlatformLvov.h"
#include "platforms/eastern/CvPlatformBK0010.h"
#include "platforms/eastern/CvPlatformLvov.h"
#include "platforms/eastern/CvSavePlatformBK0010.h"
#include "platforms/eastern/CvSavePlatformLvov.h"
#include "platforms/western/WesternWriterSupport.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace bk0010_lvov_readers_test {

using namespace open_test;
using namespace CvOpenPlatformBK0010;
using western_writer_test::Convert;
using western_writer_test::Gradient;
using western_writer_test::TRun;
using M = TCvPaletteMode;

namespace {

// RegisterOnce is keyed by a class name, so every test can call this without registering the
// readers twice.
void RegisterBKLvovReaders() {
  RegisterOnce("TCvBK0010BKSSourceEngine", RegisterBK0010SourceEngines);
  RegisterOnce("TCvLvovEngine", RegisterLvovSourceEngines);
}

// Matches on a substring of the implementation's type name, which must contain the reader's
// namespace for the filter to keep it.
bool IsBKOrLvov(const std::type_index& AClass) {
  const std::string name = AClass.name();
  return name.find("CvOpenPlatformBK0010") != std::string::npos ||
         name.find("CvOpenPlatformLvov") != std::string::npos;
}

// The BK and Lvov candidates for a file, in rank order.
std::vector<TCandidate> Ranked(const TBytes& AFile, const std::string& AName) {
  RegisterBKLvovReaders();
  TExactSource source(AFile, AName);
  std::vector<TCandidate> result;
  // The registry's rank order is kept; readers of other platforms are dropped so the expected
  // orders list only BK and Lvov classes.
  for (const TCandidate& c : Candidates(*source->FindEngines()))
    if (IsBKOrLvov(c.Class)) result.push_back(c);
  return result;
}

template <class T>
std::type_index Of() {
  return std::type_index(typeid(T));
}

// The top-left of AOpened has the preview's colours, and its frames those
// of the preview's frames.
void ExpectOpensAsPreview(const TCvBitmap& APreview, const TCvBitmap& AOpened) {
  // The opened screen may be larger than the preview, so only the preview's area is compared, in
  // the main picture and in each frame.
  ASSERT_LE(APreview.Width(), AOpened.Width());
  ASSERT_LE(APreview.Height(), AOpened.Height());
  int32_t mismatches = 0;
  // Every differing pixel is counted, but only the first three are reported, so one bad screen
  // does not flood the log.
  const auto compare = [&](const TCvBitmap& AExpected, const TCvBitmap& AActual) {
    for (int32_t y = 0; y < AExpected.Height(); ++y)
      for (int32_t x = 0; x < AExpected.Width(); ++x)
        if (!(AExpected.GetStdRGB(x, y) == AActual.GetStdRGB(x, y)) && ++mismatches <= 3)
          ADD_FAILURE() << "pixel " << x << ", " << y;
  };
  compare(APreview, AOpened);
  // Either both pictures have frames or neither does; two-frame files must open as exactly two
  // frames.
  ASSERT_EQ(APreview.Frames() != nullptr, AOpened.Frames() != nullptr);
  if (APreview.Frames()) {
    ASSERT_EQ(AOpened.Frames()->Count(), 2);
    for (int32_t i = 0; i < 2; ++i) compare(*APreview.Frames()->GetBitmap(i), *AOpened.Frames()->GetBitmap(i));
  }
  EXPECT_EQ(mismatches, 0);
}

// One write-then-read case: the writer to run, its option changes, the reader class expected to
// open the result, which of the writer's output streams is the file, and the file name whose
// extension takes part in ranking.
struct TTrip {
  std::string Name;
  std::function<std::unique_ptr<TCvDestEngine>()> Engine;
  std::function<void(TCvDestEngineOptions&)> SetUp;
  std::type_index Reader;
  int32_t Stream = 0;
  std::string FileName = "picture.bks";
};

template <class E>
std::function<std::unique_ptr<TCvDestEngine>()> Make() {
  return [] { return std::make_unique<E>(); };
}

std::function<void(TCvDestEngineOptions&)> WithPalette(int32_t AIndex, M AMode) {
  return [=](TCvDestEngineOptions& O) {
    O.SetPaletteIndex(AIndex);
    O.SetPaletteMode(AMode);
  };
}

TEST(BK0010LvovRoundTrip, EveryModeAndPaletteOpensAsItsPreview) {
  using namespace CvSavePlatformBK0010;
  using CvSavePlatformLvov::TCvLvov2Engine;
  using CvSavePlatformLvov::TCvLvovEngine;
  std::vector<TTrip> trips;
  const auto bks = Of<TCvBK0010BKSSourceEngine>(), bksEx = Of<TCvBK0010BKSExSourceEngine>();
  // Palette indices 0 to 16 inclusive go through the one-frame writer and the two-frame writer,
  // each read back by its own reader.
  for (int32_t k = 0; k <= 16; ++k) {
    trips.push_back({"colour " + std::to_string(k), Make<TCvBK1Engine>(), WithPalette(k, M::pmColor), bks});
    trips.push_back({"two frames " + std::to_string(k), Make<TCvBK2Engine>(), WithPalette(k, M::pmColor), bksEx});
  }
  for (int32_t k : {0, 6, 10}) {
    trips.push_back({"black/white " + std::to_string(k), Make<TCvBK1Engine>(), WithPalette(k, M::pmBlackWhite), bks});
    trips.push_back({"two frames gray " + std::to_string(k), Make<TCvBK2Engine>(), WithPalette(k, M::pmGray), bksEx});
  }
  // The same one-frame writer gives these files as its streams 1 and 2, each opened by a different
  // reader chosen by extension.
  trips.push_back({"palette 0 .bin", Make<TCvBK1Engine>(), WithPalette(1, M::pmColor),
                   Of<TCvBK0010BINSourceEngine>(), 1, "picture.bin"});
  trips.push_back({"palette 0 .pic", Make<TCvBK1Engine>(), WithPalette(1, M::pmColor),
                   Of<TCvBK0010PICSourceEngine>(), 2, "picture.pic"});
  trips.push_back({"line palettes", Make<TCvBK1PCHGEngine>(), {}, Of<TCvBK0010BKSPCHGSourceEngine>()});
  trips.push_back({"black and white", Make<TCvBKMonoEngine>(), {}, Of<TCvBK0010BKSBWSourceEngine>()});
  trips.push_back({"black and white .bin", Make<TCvBKMonoEngine>(), {}, Of<TCvBK0010BINBWSourceEngine>(), 1,
                   "picture.bin"});
  trips.push_back({"two black-and-white frames", Make<TCvBKMono2Engine>(), {}, Of<TCvBK0010BKSBWExSourceEngine>()});
  // Runs from 0 through LvovPortCount inclusive; odd indices use TCvLvovEngine and even ones
  // TCvLvov2Engine, and the single Lvov reader must open both.
  for (int32_t i = 0; i <= CvPlatformLvov::LvovPortCount; ++i) {
    const auto setUp = [i](TCvDestEngineOptions& O) { O.SetPaletteIndex(i); };
    trips.push_back({"Lvov " + std::to_string(i), i % 2 ? Make<TCvLvovEngine>() : Make<TCvLvov2Engine>(), setUp,
                     Of<CvOpenPlatformLvov::TCvLvovEngine>(), 0, "picture.lvs"});
  }
  RegisterBKLvovReaders();
  for (const TTrip& t : trips) {
    SCOPED_TRACE(t.Name);
    auto engine = t.Engine();
    // A small picture fills the top-left of the screen: without serpentine
    // rows no row runs from the screen's right edge.
    const TRun run = Convert(*engine, Gradient(CvPairLow(engine->CreateOptions()->GetDefaultSize()) / 8, 16),
                             [&](TCvDestEngineOptions& O) {
                               if (t.SetUp) t.SetUp(O);
                               O.SetSerpentine(false);
                             });
    // The stream index has to exist before the file can be taken from the writer's output.
    ASSERT_LT(t.Stream, run.Streams->Count());
    const TBytes file = run.Files()[size_t(t.Stream)];
    TExactSource source(file, t.FileName);
    const std::unique_ptr<TCvSourceEngineList> engines = source->FindEngines();
    ASSERT_GT(engines->GetCount(), 0);
    TCvSourceEngine* reader = nullptr;
    // Walks from the back, so if the reader class appears more than once the assignment to the
    // frontmost match is the one that stays.
    for (int32_t i = engines->GetCount() - 1; i >= 0; --i)
      if (std::type_index(typeid(*engines->GetEngine(i))) == t.Reader) reader = engines->GetEngine(i);
    ASSERT_NE(reader, nullptr);
    // The reader is made to load the file even if it is not ranked first, and the result is
    // compared with the writer's own preview.
    const std::unique_ptr<TCvBitmap> opened = reader->Load();
    ExpectOpensAsPreview(*run.Result, *opened);
  }
}

// ---------------------------------------------------------------------------
// Files built byte by byte

TEST(BK0010Readers, ScreensDecodeFromTheirBytes) {
  RegisterBKLvovReaders();
  // Palette 1 (black, yellow, magenta, red); pixel 0 = 1, pixel 1 = 3,
  // pixel 8 (the second word's first) = 2.
  TBytes one(16385, 0);
  // 16384 screen bytes plus one palette byte holding 1; pixels take 2 bits each, low bits first,
  // so 0x0D (binary 1101) gives pixel 0 the value 1 and pixel 1 the value 3, and byte 2 starts the
  // second word at pixel 8.
  one[0] = 0x0D;
  one[2] = 0x02;
  one[16384] = 1;
  TExactSource source(one, "a.bks");
  auto reader = MakeReader<TCvBK0010BKSSourceEngine>(*source);
  EXPECT_EQ(reader->GetDescription(), "BK-0011 256x256x2 palette 1 image");
  const auto bitmap = reader->Load();
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{0xFF, 0xFF, 0x00}));
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), (TCvStdRGBColor{0xFF, 0x00, 0x00}));
  EXPECT_EQ(bitmap->GetStdRGB(8, 0), (TCvStdRGBColor{0xFF, 0x00, 0xFF}));
  EXPECT_EQ(bitmap->GetStdRGB(2, 0), (TCvStdRGBColor{0x00, 0x00, 0x00}));

  // Two frames with palettes 1 and 9: pixel 0 is colour 1 in both.
  TBytes two(32770, 0);
  // Two 16384-byte frames follow each other, with the palette bytes for frames 0 and 1 at 32768
  // and 32769.
  two[0] = 0x01;
  two[16384] = 0x01;
  two[32768] = 1;
  two[32769] = 9;
  TExactSource twoSource(two, "b.bks");
  auto twoReader = MakeReader<TCvBK0010BKSExSourceEngine>(*twoSource);
  EXPECT_EQ(twoReader->GetDescription(), "BK-0011 256x256x2@2 palette 1/9 image");
  const auto pair = twoReader->Load();
  ASSERT_NE(pair->Frames(), nullptr);
  EXPECT_EQ(pair->Frames()->GetBitmap(0)->GetStdRGB(0, 0), (TCvStdRGBColor{0xFF, 0xFF, 0x00}));
  EXPECT_EQ(pair->Frames()->GetBitmap(1)->GetStdRGB(0, 0), (TCvStdRGBColor{0x90, 0xFF, 0x00}));
  EXPECT_EQ(pair->Frames()->GetBitmap(1)->GetStdRGB(1, 0), (TCvStdRGBColor{0x00, 0x00, 0x00}));
  // When both palette bytes are the same, the description names the palette only once.
  two[32769] = 1;
  TExactSource sameSource(two, "b.bks");
  EXPECT_EQ(MakeReader<TCvBK0010BKSExSourceEngine>(*sameSource)->GetDescription(),
            "BK-0011 256x256x2@2 palette 1 image");

  // Line 1 with palette 12 (black, red, green, cyan), line 0 with palette 0.
  TBytes lines(16640, 0);
  lines[0] = 0x02;
  lines[64] = 0x02;
  lines[16385] = 12;
  TExactSource linesSource(lines, "c.bks");
  const auto perLine = MakeReader<TCvBK0010BKSPCHGSourceEngine>(*linesSource)->Load();
  EXPECT_EQ(perLine->GetStdRGB(0, 0), (TCvStdRGBColor{0x00, 0xFF, 0x00}));
  EXPECT_EQ(perLine->GetStdRGB(0, 1), (TCvStdRGBColor{0x00, 0xFF, 0x00}));
  lines[64] = 0x03;
  TExactSource linesSource2(lines, "c.bks");
  EXPECT_EQ(MakeReader<TCvBK0010BKSPCHGSourceEngine>(*linesSource2)->Load()->GetStdRGB(0, 1),
            (TCvStdRGBColor{0x00, 0xFF, 0xFF}));

  // Black and white: pixel 0 is bit 0, pixel 9 bit 1 of the second byte.
  TBytes mono(16388, 0);
  // A 4-byte header of two words, 0x4000 and 0x4000 stored high byte first, comes before the
  // screen; each screen byte then holds 8 one-bit pixels, low bit first.
  mono[0] = 0x40;
  mono[2] = 0x40;
  mono[4] = 0x01;
  mono[5] = 0x02;
  TExactSource monoSource(mono, "d.bin");
  const auto bw = MakeReader<TCvBK0010BINBWSourceEngine>(*monoSource)->Load();
  EXPECT_EQ(bw->GetStdRGB(0, 0), (TCvStdRGBColor{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(bw->GetStdRGB(1, 0), (TCvStdRGBColor{0x00, 0x00, 0x00}));
  EXPECT_EQ(bw->GetStdRGB(9, 0), (TCvStdRGBColor{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(bw->GetStdRGB(8, 0), (TCvStdRGBColor{0x00, 0x00, 0x00}));
}

TEST(LvovReader, ScreensDecodeWithTheirPort) {
  RegisterBKLvovReaders();
  struct TCase {
    size_t Size;
    int32_t Width, Height;
    const char* Description;
    TCvStdRGBColor Pixel0;  // value 3
  };
  const TCase cases[] = {
      {11251, 200, 225, "Lvov 200x225x2 palette 33 image", {0x00, 0x00, 0x00}},
      {16385, 256, 256, "Lvov 256x256x2 palette 33 image", {0x00, 0x00, 0x00}},
      {16384, 256, 256, "Lvov 256x256x2 palette 15 image", {0xFF, 0x00, 0x00}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    TBytes file(c.Size, 0);
    file[0] = 0x88;  // pixel 0 = 3
    file[c.Width / 4] = 0x04;  // line 1, pixel 1 = 1
    if (c.Size != 16384) file.back() = 33;
    TExactSource source(file, "a.lvs");
    auto reader = MakeReader<CvOpenPlatformLvov::TCvLvovEngine>(*source);
    EXPECT_EQ(reader->GetDescription(), c.Description);
    const auto bitmap = reader->Load();
    ASSERT_EQ(bitmap->Width(), c.Width);
    ASSERT_EQ(bitmap->Height(), c.Height);
    CvPlatformLvov::TCvLvovColors colors;
    // Expected colours come from the platform's own port decoder rather than fixed values; only
    // the port-15 case also pins pixel 0 to red.
    CvPlatformLvov::DecodeLvovPalettePort(colors, c.Size == 16384 ? 15 : 33, false);
    EXPECT_EQ(bitmap->GetStdRGB(0, 0), colors[3]);
    EXPECT_EQ(bitmap->GetStdRGB(1, 1), colors[1]);
    EXPECT_EQ(bitmap->GetStdRGB(1, 0), colors[0]);
    if (c.Size == 16384) {
      EXPECT_EQ(colors[3], c.Pixel0);
    }
  }
}

// ---------------------------------------------------------------------------
// Ranking

TEST(BK0010LvovRanking, SharedSizesGoToTheReaderTheNameOrContentNames) {
  TBytes bin(16388, 0);
  bin[0] = 0x40;
  bin[2] = 0x40;
  TBytes swapped(16388, 0);
  swapped[1] = 0x40;
  swapped[3] = 0x40;
  TBytes last16(16385, 0);
  last16[16384] = 16;
  TBytes line16(16640, 0);
  line16[16384 + 200] = 16;
  TBytes pair(32770, 0);
  pair[32768] = 1;
  pair[32769] = 9;
  const auto bksBW = Of<TCvBK0010BKSBWSourceEngine>(), pic = Of<TCvBK0010PICSourceEngine>();
  const auto lvov = Of<CvOpenPlatformLvov::TCvLvovEngine>();
  struct TCase {
    const char* Name;
    TBytes File;
    const char* FileName;
    std::vector<std::type_index> Order;  // the BK and Lvov candidates in rank order
  };
  const TCase cases[] = {
      {"16384 .bks", TBytes(16384, 0), "a.bks", {bksBW, pic, lvov}},
      {"16384 .pic", TBytes(16384, 0), "a.pic", {pic, bksBW, lvov}},
      {"16384 .lvs", TBytes(16384, 0), "a.lvs", {lvov, bksBW, pic}},
      {"16384 other", TBytes(16384, 0), "a.scr", {bksBW, pic, lvov}},
      {"16388 40 00 40 00", bin, "a.dat", {Of<TCvBK0010BINSourceEngine>(), Of<TCvBK0010BINBWSourceEngine>()}},
      {"16388 00 40 00 40", swapped, "a.bin", {}},
      {"16385 .bks", TBytes(16385, 3), "a.bks", {Of<TCvBK0010BKSSourceEngine>(), lvov}},
      {"16385 .lvs", TBytes(16385, 3), "a.lvs", {lvov, Of<TCvBK0010BKSSourceEngine>()}},
      {"16385 last byte 16", last16, "a.bks", {lvov}},
      {"16640 line byte 16", line16, "a.bks", {}},
      {"32770 palettes 1 and 9", pair, "a.bks", {Of<TCvBK0010BKSExSourceEngine>()}},
      {"11251", TBytes(11251, 0), "a.lvs", {lvov}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::type_index> order;
    // Ranked already filters to BK and Lvov readers, so the whole order is compared, including its
    // length.
    for (const TCandidate& candidate : Ranked(c.File, c.FileName)) order.push_back(candidate.Class);
    EXPECT_EQ(order, c.Order);
  }
}

// ---------------------------------------------------------------------------
// Damage

TEST(BK0010LvovReaders, DamagedFilesEndInAPictureOrAClearError) {
  RegisterBKLvovReaders();
  TCvSourceEngineClassList classes;
  for (const TCvSourceEngineClass& c : SourceEngineRegistry())
    if (c.ClassName.find("BK0010") != std::string::npos || c.ClassName == "TCvLvovEngine") classes.push_back(c);
  ASSERT_EQ(classes.size(), 9u);
  // Each damaged file starts from a valid layout: two-frame palettes 3 and 12, per-line palette
  // bytes 0 to 15, a .bin header of 0x4000 words, and a 200x225 Lvov screen with its port byte.
  TBytes pair(32770, 0x5A);
  pair[32768] = 3;
  pair[32769] = 12;
  TBytes lines(16640, 0xA5);
  for (size_t y = 0; y < 256; ++y) lines[16384 + y] = uint8_t(y % 16);
  TBytes bin(16388, 0x33);
  bin[0] = 0x40;
  bin[1] = 0;
  bin[2] = 0x40;
  bin[3] = 0;
  for (const auto& [file, name] : std::vector<std::pair<TBytes, std::string>>{
           {pair, "a.bks"}, {lines, "a.bks"}, {bin, "a.bin"}, {TBytes(11251, 0x77), "a.lvs"}}) {
    SCOPED_TRACE(file.size());
    ExpectReadersSurviveDamage(file, name, classes, 4);
  }
}

}  // namespace

}  // namespace bk0010_lvov_readers_test
