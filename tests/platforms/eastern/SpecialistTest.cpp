// The Specialist writers and reader: the files of every mode, the colour
// codes written for crafted pictures, the line mode's 256 lines from 86
// rows, what Detect accepts, every mode opened again as its preview, and
// damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/eastern/CvOpenPlatformSpecialist.h"
#include "platforms/eastern/CvPlatformSpecialist.h"
#include "platforms/eastern/CvSavePlatformSpecialist.h"
#include "platforms/western/WesternWriterSupport.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace specialist_test {

using namespace open_test;
using CvSavePlatformSpecialist::TCvSpecialistLinesEngine;
using CvSavePlatformSpecialist::TCvSpecialistMXEngine;
using TCvSpecialistWriter = CvSavePlatformSpecialist::TCvSpecialistEngine;
using TCvSpecialistReader = CvOpenPlatformSpecialist::TCvSpecialistEngine;
using western_writer_test::Convert;
using western_writer_test::Gradient;
using western_writer_test::Rgb;
using western_writer_test::TRun;
using M = TCvPaletteMode;

namespace {

void RegisterSpecialistReader() { RegisterOnce("TCvSpecialistEngine", RegisterSpecialistSourceEngines); }

// Serpentine rows are turned off so that a small picture lands in the top-left of the screen
// unchanged; the round-trip test depends on this.
std::function<void(TCvDestEngineOptions&)> WithMode(M AMode) {
  return [=](TCvDestEngineOptions& O) {
    O.SetPaletteMode(AMode);
    O.SetSerpentine(false);
  };
}

TEST(SpecialistWriters, FileSizesAndModeBytes) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TCvDestEngine>()> Engine;
    M Mode;
    size_t Size;
    int32_t Last;  // -1: not checked
  };
  const auto base = [] { return std::make_unique<TCvSpecialistWriter>(); };
  const auto mx = [] { return std::make_unique<TCvSpecialistMXEngine>(); };
  const auto lines = [] { return std::make_unique<TCvSpecialistLinesEngine>(); };
  // The size follows the layout: one 12288-byte bitmap plane (48 columns of 256 bytes), then
  // either a second plane of colour codes and a mode byte (24577), or three line codes and a mode
  // byte (12292). Black and white has no mode byte, so Last is not checked.
  const TCase cases[] = {
      {"black/white", base, M::pmBlackWhite, 12288, -1},
      {"5 colors", base, M::pmColors5, 24577, 4},
      {"8 colors", base, M::pmColors8, 24577, 7},
      {"MX colour", mx, M::pmColor, 24577, 15},
      {"MX gray", mx, M::pmGray, 24577, 15},
      {"lines 5", lines, M::pmColors5, 12292, 4},
      {"lines 8", lines, M::pmColors8, 12292, 7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto engine = c.Engine();
    const TRun run = Convert(*engine, Gradient(32, 16), WithMode(c.Mode));
    ASSERT_EQ(run.Streams->Count(), 1);
    EXPECT_EQ(run.Streams->GetStream(0)->Extension(), "sps");
    const TBytes file = run.File();
    ASSERT_EQ(file.size(), c.Size);
    if (c.Last >= 0) {
      EXPECT_EQ(file.back(), c.Last);
    }
    // In MX gray mode, every nibble of the colour plane must be 0, 7, 8 or 15; any other nibble is
    // counted.
    if (c.Mode == M::pmGray) {
      int32_t other = 0;
      for (size_t i = 12288; i < 24576; ++i)
        for (const int32_t nibble : {file[i] >> 4, file[i] & 15})
          other += nibble != 0 && nibble != 7 && nibble != 8 && nibble != 15;
      EXPECT_EQ(other, 0);
    }
  }
  const TBytes fiveLines = Convert(*lines(), Gradient(32, 16), WithMode(M::pmColors5)).File();
  // The line modes end with three line codes and the mode byte, and the codes differ between five
  // and eight colours.
  EXPECT_EQ((TBytes(fiveLines.begin() + 12288, fiveLines.end())), (TBytes{0xC0, 0x40, 0x80, 4}));
  const TBytes eightLines = Convert(*lines(), Gradient(32, 16), WithMode(M::pmColors8)).File();
  EXPECT_EQ((TBytes(eightLines.begin() + 12288, eightLines.end())), (TBytes{0xC0, 0x50, 0x90, 7}));
}

TEST(SpecialistWriters, CellCodesOfCraftedPictures) {
  // Cell 0: white on black, cell 1: red on black, cell 2: black, pixels
  // alternating in cells 0 and 1.
  TBitmap32 picture(24, 1);
  // Odd pixels and cell 2 are black, so within cells 0 and 1 the bitmap byte is 0xAA and only the
  // colour code carries the difference.
  for (int32_t x = 0; x < 24; ++x)
    picture.ScanLine(0)[x] = x >= 16 || x % 2 ? Rgb(0) : x < 8 ? Rgb(0xFFFFFF) : Rgb(0xFF0000);
  struct TCase {
    M Mode;
    bool MX;
    uint8_t Codes[3];
  };
  // MX codes hold the ink in the high nibble and the paper in the low nibble, so both painted
  // cells have paper 0.
  const TCase cases[] = {
      {M::pmColors5, false, {0x00, 0x40, 0x00}},
      {M::pmColors8, false, {0x00, 0x50, 0x00}},  // a black cell: white ink unused
      {M::pmColor, true, {0xF0, 0xC0, 0x00}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Mode));
    std::unique_ptr<TCvDestEngine> engine;
    if (c.MX)
      engine = std::make_unique<TCvSpecialistMXEngine>();
    else
      engine = std::make_unique<TCvSpecialistWriter>();
    const TRun run = Convert(*engine, picture, [&](TCvDestEngineOptions& O) {
      O.SetPaletteMode(c.Mode);
      // Dithering is off so that each cell keeps exactly its crafted colours.
      O.SetDitherMethod(TCvDitherMethod::dmNone);
    });
    const TBytes file = run.File();
    for (size_t cx = 0; cx < 3; ++cx) EXPECT_EQ(file[12288 + cx * 256], c.Codes[cx]) << cx;
    EXPECT_EQ(file[0], 0xAA);
    EXPECT_EQ(file[256], 0xAA);
  }
}

TEST(SpecialistWriters, LineModeMakesTwoHundredFiftySixLinesOfEightySixRows) {
  // White rows, the last one red: its blue line (line 255) stays empty.
  TBitmap32 picture(16, 86);
  for (int32_t y = 0; y < 86; ++y)
    for (int32_t x = 0; x < 16; ++x) picture.ScanLine(y)[x] = y == 85 ? Rgb(0xFF0000) : Rgb(0xFFFFFF);
  TCvSpecialistLinesEngine engine;
  const TRun run = Convert(engine, picture, WithMode(M::pmColors8));
  const TBytes file = run.File();
  ASSERT_EQ(run.Result->Width(), 384);
  ASSERT_EQ(run.Result->Height(), 256);
  for (int32_t line = 0; line < 256; ++line) {
    SCOPED_TRACE(line);
    const bool set = line < 255;
    EXPECT_EQ(file[size_t(line)], set ? 0xFF : 0x00);
    EXPECT_EQ(file[size_t(256 + line)], set ? 0xFF : 0x00);
    // The picture is 16 pixels wide, so only columns 0 and 1 carry pixels and column 2 stays
    // clear.
    EXPECT_EQ(file[size_t(512 + line)], 0x00);
    const TCvStdRGBColor expected = !set ? TCvStdRGBColor{0, 0, 0}
                                    : line % 3 == 0 ? TCvStdRGBColor{0, 0, 0xFF}
                                    : line % 3 == 1 ? TCvStdRGBColor{0xFF, 0, 0}
                                                    : TCvStdRGBColor{0, 0xFF, 0};
    EXPECT_EQ(run.Result->GetStdRGB(3, line), expected);
  }
  // The writer asks for 86 rows, enough for the 256 lines.
  EXPECT_EQ(engine.CreateOptions()->GetDefaultSize(), CvMakePair(384, 86));
}

// ---------------------------------------------------------------------------
// Reader

TEST(SpecialistReader, DetectChecksSizesAndCodes) {
  RegisterSpecialistReader();
  // Builds a zero-filled file of ASize bytes with only the listed bytes set.
  const auto with = [](size_t ASize, std::vector<std::pair<size_t, uint8_t>> ABytes) {
    TBytes file(ASize, 0);
    for (const auto& [offset, value] : ABytes) file[offset] = value;
    return file;
  };
  TBytes plane5(24577, 0x40);
  plane5.back() = 4;
  TBytes plane5Bad = plane5;
  // Byte 20000 lies in the colour plane and is not a five-colour code, so a five-colour mode byte
  // must be refused.
  plane5Bad[20000] = 0x10;
  TBytes plane8 = plane5Bad;
  // The same codes are accepted once the mode byte is 0x27.
  plane8.back() = 0x27;
  struct TCase {
    const char* Name;
    TBytes File;
    bool Accepted;
  };
  const TCase cases[] = {
      {"12288", TBytes(12288, 0x5A), true},
      {"12292 five", with(12292, {{12288, 0xC0}, {12289, 0x40}, {12290, 0x80}, {12291, 0x14}}), true},
      {"12292 five, eight-colour code", with(12292, {{12288, 0xC0}, {12289, 0x50}, {12291, 4}}), false},
      {"12292 eight", with(12292, {{12288, 0xD0}, {12289, 0x50}, {12290, 0x90}, {12291, 7}}), true},
      {"12292 mode 15", with(12292, {{12291, 15}}), false},
      {"24576 eight", with(24576, {{12288, 0xD0}}), true},
      {"24576 invalid", with(24576, {{24575, 0x01}}), false},
      {"24577 five", plane5, true},
      {"24577 five, eight-colour code", plane5Bad, false},
      {"24577 eight", plane8, true},
      {"24577 sixteen", with(24577, {{12288, 0x37}, {24576, 0x1F}}), true},
      {"24577 mode 5", with(24577, {{24576, 5}}), false},
      {"12289", TBytes(12289, 0), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExactSource source(c.File, "a.sps");
    const TCvDetectResult result = TCvSpecialistReader::Detect(*source);
    // Acceptance means any detection flag is set, and refusal means an empty result.
    EXPECT_EQ(result == TCvDetectResult{}, !c.Accepted);
  }
}

TEST(SpecialistReader, FilesDecodeFromTheirBytes) {
  RegisterSpecialistReader();
  // Five-colour codes only: both schemes offered, five colours first.
  TBytes planes(24576, 0);
  planes[0] = 0x80;          // column 0, line 0: pixel 0 ink
  planes[12288] = 0xC0;      // blue (five) or blue (eight)
  planes[256 + 1] = 0x01;    // column 1, line 1: pixel 15 ink
  planes[12288 + 257] = 0x40;  // red (five) or magenta (eight)
  TExactSource source(planes, "a.sps");
  auto reader = MakeReader<TCvSpecialistReader>(*source);
  EXPECT_EQ(reader->GetDescription(), "Specialist 384x256x4 image");
  EXPECT_EQ(reader->PaletteTypes(), (std::vector<TCvPaletteType>{TCvPaletteType::ptColored5,
                                                                 TCvPaletteType::ptColored8}));
  // When the codes fit both schemes, five colours is the default.
  EXPECT_EQ(reader->PaletteType(), TCvPaletteType::ptColored5);
  auto five = reader->Load();
  EXPECT_EQ(five->GetStdRGB(0, 0), (TCvStdRGBColor{0, 0, 0xFF}));
  // Pixel 1 has no ink bit and shows the black paper.
  EXPECT_EQ(five->GetStdRGB(1, 0), (TCvStdRGBColor{0, 0, 0}));
  EXPECT_EQ(five->GetStdRGB(15, 1), (TCvStdRGBColor{0xFF, 0, 0}));
  reader->SetPaletteType(TCvPaletteType::ptColored8);
  EXPECT_EQ(reader->Load()->GetStdRGB(15, 1), (TCvStdRGBColor{0xFF, 0, 0xFF}));

  // Mode byte $1F: sixteen colours, ink in the high nibble.
  TBytes sixteen(24577, 0);
  sixteen[0] = 0x80;
  // Ink nibble 9 colours pixel 0 and paper nibble 12 colours pixel 1.
  sixteen[12288] = 0x9C;
  sixteen.back() = 0x1F;
  TExactSource sixteenSource(sixteen, "b.sps");
  auto mx = MakeReader<TCvSpecialistReader>(*sixteenSource);
  EXPECT_EQ(mx->GetDescription(), "Specialist 384x256x4 16 colors image");
  const auto colours = mx->Load();
  EXPECT_EQ(colours->GetStdRGB(0, 0), (TCvStdRGBColor{0x80, 0x80, 0xFF}));
  EXPECT_EQ(colours->GetStdRGB(1, 0), (TCvStdRGBColor{0xFF, 0x80, 0x80}));

  // Line mode: each line takes the ink of its place in the triplet.
  TBytes lines(12292, 0);
  for (size_t y = 0; y < 4; ++y) lines[y] = 0x80;
  lines[12288] = 0xC0;
  lines[12289] = 0x50;
  lines[12290] = 0x90;
  lines[12291] = 7;
  TExactSource linesSource(lines, "c.sps");
  auto lineReader = MakeReader<TCvSpecialistReader>(*linesSource);
  EXPECT_EQ(lineReader->GetDescription(), "Specialist 384x256x4 8 colors image");
  const auto lined = lineReader->Load();
  EXPECT_EQ(lined->GetStdRGB(0, 0), (TCvStdRGBColor{0, 0, 0xFF}));
  EXPECT_EQ(lined->GetStdRGB(0, 1), (TCvStdRGBColor{0xFF, 0, 0}));
  EXPECT_EQ(lined->GetStdRGB(0, 2), (TCvStdRGBColor{0, 0xFF, 0}));
  EXPECT_EQ(lined->GetStdRGB(0, 3), (TCvStdRGBColor{0, 0, 0xFF}));
  EXPECT_EQ(lined->GetStdRGB(1, 0), (TCvStdRGBColor{0, 0, 0}));

  TBytes mono(12288, 0);
  // A 12288-byte file is read as black and white: a set bit is white and a clear bit is black.
  mono[256] = 0x01;  // pixel 15 of line 0
  TExactSource monoSource(mono, "d.sps");
  auto bwReader = MakeReader<TCvSpecialistReader>(*monoSource);
  EXPECT_EQ(bwReader->GetDescription(), "Specialist 384x256x1 B/W image");
  EXPECT_EQ(bwReader->DefaultPixelAspect(), TCvPixelAspect::pa0_92x1);
  const auto bw = bwReader->Load();
  EXPECT_EQ(bw->GetStdRGB(15, 0), (TCvStdRGBColor{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(bw->GetStdRGB(14, 0), (TCvStdRGBColor{0, 0, 0}));
}

// The top-left of AOpened has the preview's colours.
void ExpectOpensAsPreview(const TCvBitmap& APreview, const TCvBitmap& AOpened, int32_t AWidth, int32_t AHeight) {
  // Only the first three differing pixels are reported, and every mismatch is counted.
  int32_t mismatches = 0;
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x)
      if (!(APreview.GetStdRGB(x, y) == AOpened.GetStdRGB(x, y)) && ++mismatches <= 3)
        ADD_FAILURE() << "pixel " << x << ", " << y;
  EXPECT_EQ(mismatches, 0);
}

TEST(SpecialistRoundTrip, EveryModeOpensAsItsPreview) {
  RegisterSpecialistReader();
  struct TTrip {
    const char* Name;
    int32_t Engine;  // 0 base, 1 MX, 2 lines
    M Mode;
  };
  const TTrip trips[] = {
      {"black/white", 0, M::pmBlackWhite}, {"5 colors", 0, M::pmColors5}, {"8 colors", 0, M::pmColors8},
      {"MX gray", 1, M::pmGray},           {"MX colour", 1, M::pmColor},  {"lines 5", 2, M::pmColors5},
      {"lines 8", 2, M::pmColors8},
  };
  for (const TTrip& t : trips) {
    SCOPED_TRACE(t.Name);
    std::unique_ptr<TCvDestEngine> engine;
    if (t.Engine == 0) engine = std::make_unique<TCvSpecialistWriter>();
    if (t.Engine == 1) engine = std::make_unique<TCvSpecialistMXEngine>();
    if (t.Engine == 2) engine = std::make_unique<TCvSpecialistLinesEngine>();
    // A small picture fills the top-left of the screen: without serpentine
    // rows no row runs from the screen's right edge.
    const TRun run = Convert(*engine, Gradient(48, 24), WithMode(t.Mode));
    TExactSource source(run.File(), "picture.sps");
    const auto engines = source->FindEngines();
    TCvSourceEngine* reader = nullptr;
    for (int32_t i = 0; i < engines->GetCount(); ++i)
      if (typeid(*engines->GetEngine(i)) == typeid(TCvSpecialistReader)) reader = engines->GetEngine(i);
    ASSERT_NE(reader, nullptr);
    // In line mode each picture row becomes three screen lines, so 24 rows cover 72 lines.
    ExpectOpensAsPreview(*run.Result, *reader->Load(), 48, t.Engine == 2 ? 72 : 24);
  }
}

TEST(SpecialistReader, DamagedFilesEndInAPictureOrAClearError) {
  RegisterSpecialistReader();
  TCvSourceEngineClassList classes;
  // Only the Specialist reader class is given the damaged files.
  for (const TCvSourceEngineClass& c : SourceEngineRegistry())
    if (c.ClassName == "TCvSpecialistEngine") classes.push_back(c);
  ASSERT_EQ(classes.size(), 1u);
  TBytes sixteen(24577, 0xA7);
  // One file of each layout is used: 24577 bytes with mode byte 15, 12292 bytes with five-colour
  // line codes, and a plain 24576-byte file.
  sixteen.back() = 15;
  TBytes lines(12292, 0x3C);
  lines[12288] = 0xC0;
  lines[12289] = 0x40;
  lines[12290] = 0x80;
  lines[12291] = 4;
  for (const TBytes& file : {sixteen, lines, TBytes(24576, 0x90)}) {
    SCOPED_TRACE(file.size());
    ExpectReadersSurviveDamage(file, "a.sps", classes, 4);
  }
}

}  // namespace

}  // namespace specialist_test
