// The PMD 85 writers and readers: the screen bytes written for crafted
// pictures, every ColorAce colour through its code and back, files built
// byte by byte, every palette opened again as its preview, how the seven
// readers rank a file, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/eastern/CvOpenPlatformPMD85.h"
#include "platforms/eastern/CvPlatformPMD85.h"
#include "platforms/eastern/CvSavePlatformPMD85.h"
#include "platforms/western/WesternWriterSupport.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace pmd85_test {

using namespace open_test;
using CvSavePlatformPMD85::TCvPMD85CAEngine;
using TCvPMD85Writer = CvSavePlatformPMD85::TCvPMD85Engine;
using CvOpenPlatformPMD85::TCvPMD85AEngine;
using CvOpenPlatformPMD85::TCvPMD85BEngine;
using CvOpenPlatformPMD85::TCvPMD85CEngine;
using CvOpenPlatformPMD85::TCvPMD85DEngine;
using CvOpenPlatformPMD85::TCvPMD85EEngine;
using CvOpenPlatformPMD85::TCvPMD85FEngine;
using CvOpenPlatformPMD85::TCvPMD85HEngine;
using western_writer_test::Convert;
using western_writer_test::Gradient;
using western_writer_test::Rgb;
using western_writer_test::TRun;
using M = TCvPaletteMode;
using T = TCvPaletteType;

namespace {

// Tests the PMD 85 writer (palette types A to G), the ColorAce writer, and the seven readers A to
// F and H. A file is 256 lines of 64 bytes: the first 48 bytes of a line hold 6 pixels each in
// bits 0..5 (leftmost in bit 0) and a two-bit attribute in bits 6..7, and the last 16 bytes stay
// zero. Plain turns dithering off, so the bytes written for flat pictures can be predicted
// exactly. Reader tests go either through MakeReader for one named class or through the registry,
// which must offer all seven readers for any 16384-byte file and put the one named by the
// extension first.
void RegisterPMD85Readers() { RegisterOnce("TCvPMD85AEngine", RegisterPMD85SourceEngines); }

// Dithering is off, so each pixel takes its nearest palette entry.
std::function<void(TCvDestEngineOptions&)> Plain(T AType, M AMode) {
  return [=](TCvDestEngineOptions& O) {
    O.SetPaletteType(AType);
    O.SetPaletteMode(AMode);
    O.SetDitherMethod(TCvDitherMethod::dmNone);
  };
}

TEST(PMD85Writer, SixPixelsPerByteLeftmostInBitZero) {
  // One white pixel on black at x = 0 and at x = 10.
  TBitmap32 picture(12, 1);
  // x = 10 is the fifth pixel of byte 1, bit 4, so the file holds 0x10 there.
  for (int32_t x = 0; x < 12; ++x) picture.ScanLine(0)[x] = x == 0 || x == 10 ? Rgb(0xFFFFFF) : Rgb(0);
  TCvPMD85Writer engine;
  const TRun run = Convert(engine, picture, Plain(T::ptPMD85A, M::pmColor));
  ASSERT_EQ(run.Streams->Count(), 1);
  EXPECT_EQ(run.Streams->GetStream(0)->Extension(), "85A");
  const TBytes file = run.File();
  // 256 lines of 64 bytes make 16384 bytes.
  ASSERT_EQ(file.size(), 16384u);
  EXPECT_EQ(file[0], 0x01);  // attribute 0: entry 1, white
  EXPECT_EQ(file[1], 0x10);
  EXPECT_EQ(file[2], 0x00);  // an all-black cell: attribute 0, no bits
}

TEST(PMD85Writer, LinesEndInSixteenZeroBytesAndExtensionsNameThePalette) {
  const char* letters = "ABCDEFG";
  for (int32_t i = 0; i < 7; ++i) {
    // Palette types follow ptPMD85A in order, so i picks letters A to G.
    const T type = T(int32_t(T::ptPMD85A) + i);
    SCOPED_TRACE(i);
    TCvPMD85Writer engine;
    const TRun run = Convert(engine, Gradient(288, 8), [&](TCvDestEngineOptions& O) {
      O.SetPaletteType(type);
      O.SetCustomColor1({0x10, 0x20, 0xF0});
    });
    EXPECT_EQ(run.Streams->GetStream(0)->Extension(), std::string("85") + letters[i]);
    const TBytes file = run.File();
    ASSERT_EQ(file.size(), 16384u);
    int32_t tailBytes = 0, set = 0;
    for (size_t y = 0; y < 256; ++y) {
      // Bytes 48..63 of each line must be zero, and bytes 0..47 must have some pixel bits set.
      for (size_t b = 48; b < 64; ++b) tailBytes += file[64 * y + b] != 0;
      for (size_t b = 0; b < 48; ++b) set += (file[64 * y + b] & 0x3F) != 0;
    }
    EXPECT_EQ(tailBytes, 0);
    EXPECT_GT(set, 0);
  }
  TCvPMD85CAEngine ca;
  // The ColorAce writer takes no palette type and always writes "85H".
  const TRun caRun = Convert(ca, Gradient(288, 8));
  EXPECT_EQ(caRun.Streams->GetStream(0)->Extension(), "85H");
}

TEST(PMD85Writer, BlackWhiteSelectsTheEntryNearestWhiteEverywhere) {
  struct TCase {
    T Type;
    int32_t Attr;
    std::array<TCvStdRGBColor, 4> Custom;
  };
  const TCvStdRGBColor black{0, 0, 0};
  // Attr is the index of the entry nearest white. Among four equal black custom entries the first
  // wins, giving 0.
  const TCase cases[] = {
      {T::ptPMD85D, 3, {}},                                             // white is entry 4
      {T::ptPMD85A, 0, {}},                                             // entry 1
      {T::ptPMD85GCustom, 2, {black, black, {0xFF, 0xFF, 0xF0}, black}},  // entry 3
      {T::ptPMD85GCustom, 0, {black, black, black, black}},             // the first of equals
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Type) * 10 + c.Attr);
    TCvPMD85Writer engine;
    const TRun run = Convert(engine, Gradient(48, 16), [&](TCvDestEngineOptions& O) {
      O.SetPaletteType(c.Type);
      O.SetPaletteMode(M::pmBlackWhite);
      if (c.Type == T::ptPMD85GCustom) {
        O.SetCustomColor1(c.Custom[0]);
        O.SetCustomColor2(c.Custom[1]);
        O.SetCustomColor3(c.Custom[2]);
        O.SetCustomColor4(c.Custom[3]);
      }
    });
    const TBytes file = run.File();
    int32_t wrong = 0;
    for (size_t y = 0; y < 256; ++y)
      for (size_t b = 0; b < 48; ++b) wrong += file[64 * y + b] >> 6 != c.Attr;
    EXPECT_EQ(wrong, 0);
  }
}

TEST(PMD85ColorAce, EveryColourIsWrittenAsItsCodeAndReadBack) {
  RegisterPMD85Readers();
  TCvPalette256 colors;
  CvPlatformPMD85::LoadPMD85ColorAcePalette(colors);
  ASSERT_EQ(colors.Count(), 8);
  // Cell i (6 x 2 pixels) of the first cell row shows colour i.
  TBitmap32 picture(48, 2);
  // Each 6-pixel cell of two lines holds one colour, so cell i shows colour i.
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      const TCvStdRGBColor c = colors.GetStdRGB(x / 6);
      picture.ScanLine(y)[x] = CvColor32(c.R, c.G, c.B);
    }
  TCvPMD85CAEngine engine;
  const TRun run = Convert(engine, picture, [](TCvDestEngineOptions& O) {
    O.SetDitherMethod(TCvDitherMethod::dmNone);
  });
  const TBytes file = run.File();
  const uint8_t codes[8] = {0, 10, 5, 15, 0, 8, 4, 12};
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((file[i] >> 6) | ((file[64 + i] >> 6) << 2), codes[i]);
    // Colour 0 leaves every pixel bit clear, and every other colour sets all six; colour 4 shares
    // code 0 with colour 0 but draws its pixels.
    EXPECT_EQ(file[i] & 0x3F, i == 0 ? 0 : 0x3F);
    EXPECT_EQ(file[64 + i] & 0x3F, i == 0 ? 0 : 0x3F);
  }
  TExactSource source(file, "a.85h");
  auto reader = MakeReader<TCvPMD85HEngine>(*source);
  EXPECT_EQ(reader->GetDescription(), "PMD 85 288x256x3 ColorAce image");
  const auto opened = reader->Load();
  for (int32_t i = 0; i < 8; ++i)
    for (int32_t y = 0; y < 2; ++y) EXPECT_EQ(opened->GetStdRGB(6 * i + 5, y), colors.GetStdRGB(i)) << i;
}

TEST(PMD85Readers, ScreensDecodeFromTheirBytes) {
  RegisterPMD85Readers();
  TBytes file(16384, 0);
  file[0] = 0x01;            // attribute 00, pixel 0
  file[1] = 0x42;            // attribute 01, pixel 7
  file[2] = 0x84;            // attribute 10, pixel 14
  file[3] = 0xE0;            // attribute 11, pixel 23
  file[64] = 0x40 | 0x20;    // line 1: attribute 01, pixel 5
  file[128] = 0x01;          // line 2, ColorAce: a = 0 over b = 2
  file[192] = 0x80 | 0x02;   // line 3: a = 2 over b = 0, pixel 1
  TExactSource source(file, "a.85a");
  auto standard = MakeReader<TCvPMD85AEngine>(*source);
  EXPECT_EQ(standard->GetDescription(), "PMD 85 288x256x2 Standard image");
  const auto a = standard->Load();
  // Unset pixels stay black in every reader, as (1, 0) shows for both palettes.
  const TCvStdRGBColor white{255, 255, 255}, gray{0xBF, 0xBF, 0xBF}, black{0, 0, 0};
  EXPECT_EQ(a->GetStdRGB(0, 0), white);
  EXPECT_EQ(a->GetStdRGB(7, 0), gray);
  // In Standard, attributes 10 and 11 repeat the colours of 00 and 01.
  EXPECT_EQ(a->GetStdRGB(14, 0), white);  // 10 repeats 00
  EXPECT_EQ(a->GetStdRGB(23, 0), gray);   // 11 repeats 01
  EXPECT_EQ(a->GetStdRGB(1, 0), black);
  EXPECT_EQ(a->GetStdRGB(5, 1), gray);

  auto tv = MakeReader<TCvPMD85FEngine>(*source);
  EXPECT_EQ(tv->GetDescription(), "PMD 85 288x256x2 Color TV (PMD 85-3) image");
  // Color TV gives attribute 10 a red of its own.
  EXPECT_EQ(tv->Load()->GetStdRGB(14, 0), (TCvStdRGBColor{0xFF, 0x50, 0x50}));

  auto ace = MakeReader<TCvPMD85HEngine>(*source);
  const auto h = ace->Load();
  // A set pixel's ColorAce colour is looked up in T by the attributes a and b noted beside its
  // bytes.
  EXPECT_EQ(h->GetStdRGB(0, 2), (TCvStdRGBColor{0x50, 0xFF, 0xFF}));  // T[0][2] = cyan
  EXPECT_EQ(h->GetStdRGB(1, 3), (TCvStdRGBColor{0x50, 0xFF, 0xFF}));  // T[2][0]
  EXPECT_EQ(h->GetStdRGB(0, 0), (TCvStdRGBColor{0xFF, 0xFF, 0x00}));  // T[0][1] = yellow
  EXPECT_EQ(h->GetStdRGB(5, 1), (TCvStdRGBColor{0xFF, 0xFF, 0x00}));  // T[1][0]
  EXPECT_EQ(h->GetStdRGB(1, 0), black);
}

// The top-left of AOpened has the preview's colours.
void ExpectOpensAsPreview(const TCvBitmap& APreview, const TCvBitmap& AOpened) {
  // The opened picture must be at least as large as the preview, since only its top-left corner is
  // compared.
  ASSERT_LE(APreview.Width(), AOpened.Width());
  ASSERT_LE(APreview.Height(), AOpened.Height());
  int32_t mismatches = 0;
  for (int32_t y = 0; y < APreview.Height(); ++y)
    for (int32_t x = 0; x < APreview.Width(); ++x)
      if (!(APreview.GetStdRGB(x, y) == AOpened.GetStdRGB(x, y)) && ++mismatches <= 3)
        ADD_FAILURE() << "pixel " << x << ", " << y;
  EXPECT_EQ(mismatches, 0);
}

// Wraps MakeReader in a plain function, so the round-trip table can hold a function pointer for
// each reader.
template <class TReader>
std::unique_ptr<TCvSourceEngine> ReaderOf(TCvLoadSource& ASource) {
  return MakeReader<TReader>(ASource);
}

TEST(PMD85RoundTrip, EveryPaletteAndModeOpensAsItsPreview) {
  RegisterPMD85Readers();
  struct TTrip {
    std::string Name;
    bool ColorAce;
    T Type;
    M Mode;
    std::unique_ptr<TCvSourceEngine> (*Reader)(TCvLoadSource&);
  };
  const TTrip trips[] = {
      {"A", false, T::ptPMD85A, M::pmColor, &ReaderOf<TCvPMD85AEngine>},
      {"B", false, T::ptPMD85B, M::pmColor, &ReaderOf<TCvPMD85BEngine>},
      {"C", false, T::ptPMD85C, M::pmColor, &ReaderOf<TCvPMD85CEngine>},
      {"D", false, T::ptPMD85D, M::pmColor, &ReaderOf<TCvPMD85DEngine>},
      {"E", false, T::ptPMD85E, M::pmColor, &ReaderOf<TCvPMD85EEngine>},
      {"F", false, T::ptPMD85F, M::pmColor, &ReaderOf<TCvPMD85FEngine>},
      {"A black/white", false, T::ptPMD85A, M::pmBlackWhite, &ReaderOf<TCvPMD85AEngine>},
      {"E black/white", false, T::ptPMD85E, M::pmBlackWhite, &ReaderOf<TCvPMD85EEngine>},
      {"ColorAce", true, T::ptPMD85H, M::pmColor, &ReaderOf<TCvPMD85HEngine>},
  };
  for (const TTrip& t : trips) {
    SCOPED_TRACE(t.Name);
    std::unique_ptr<TCvDestEngine> engine;
    if (t.ColorAce)
      engine = std::make_unique<TCvPMD85CAEngine>();
    else
      engine = std::make_unique<TCvPMD85Writer>();
    // A small picture fills the top-left of the screen: without serpentine
    // rows no row runs from the screen's right edge.
    const TRun run = Convert(*engine, Gradient(48, 24), [&](TCvDestEngineOptions& O) {
      if (!t.ColorAce) {
        O.SetPaletteType(t.Type);
        O.SetPaletteMode(t.Mode);
      }
      O.SetSerpentine(false);
    });
    // "85x" names no palette letter, so the reader is chosen by the table rather than by
    // detection.
    TExactSource source(run.File(), "picture.85x");
    ExpectOpensAsPreview(*run.Result, *t.Reader(*source)->Load());
  }
}

TEST(PMD85Readers, EveryFileOfTheSizeGoesToAllSevenTheNamedOneFirst) {
  RegisterPMD85Readers();
  const std::type_index a = typeid(TCvPMD85AEngine), b = typeid(TCvPMD85BEngine), c = typeid(TCvPMD85CEngine),
                        d = typeid(TCvPMD85DEngine), e = typeid(TCvPMD85EEngine), f = typeid(TCvPMD85FEngine),
                        h = typeid(TCvPMD85HEngine);
  const std::vector<std::type_index> all{a, b, c, d, e, f, h};
  struct TCase {
    size_t Size;
    const char* Name;
    std::vector<std::type_index> Order;
  };
  // The extension is matched in either case. "85G" has no reader of its own, so the order stays A
  // to H, and sizes one byte off get no reader at all.
  const TCase cases[] = {
      {16384, "a.85C", {c, a, b, d, e, f, h}},
      {16384, "a.85h", {h, a, b, c, d, e, f}},
      {16384, "a.85G", {a, b, c, d, e, f, h}},
      {16383, "a.85a", {}},
      {16385, "a.85a", {}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name + std::to_string(k.Size));
    TExactSource source(TBytes(k.Size, 0x3F), k.Name);
    std::vector<std::type_index> order;
    // Candidates from other platforms are filtered out, keeping the registry's order for these
    // seven.
    for (const TCandidate& candidate : Candidates(*source->FindEngines()))
      if (std::find(all.begin(), all.end(), candidate.Class) != all.end()) order.push_back(candidate.Class);
    EXPECT_EQ(order, k.Order);
  }
}

TEST(PMD85Readers, DamagedFilesEndInAPictureOrAClearError) {
  RegisterPMD85Readers();
  // The seven classes are collected by their name prefix.
  const TCvSourceEngineClassList classes = RegisteredReaders("TCvPMD85");
  ASSERT_EQ(classes.size(), 7u);
  ExpectReadersSurviveDamage(TBytes(16384, 0xE5), "a.85b", classes, 4);
}

}  // namespace

}  // namespace pmd85_test
