// The Agat writers: the bytes of every mode on small crafted pictures (size,
// mode byte, flags, layouts, level nibbles), the band palettes, the
// two-frame files and their frame files, the pictures read back through the
// Agat reader, and the fixed-palette limit.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <type_traits>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvExceptions.h"
#include "core/CvThreadJob.h"
#include "platforms/eastern/CvOpenPlatformAgat.h"
#include "platforms/eastern/CvPlatformAgat.h"
#include "platforms/eastern/CvSavePlatformAgat.h"
#include "platforms/western/WesternWriterSupport.h"

namespace agat_writers_test {

using namespace CvSavePlatformAgat;
using namespace open_test;
using T = TCvPaletteType;
using M = TCvPaletteMode;

namespace {

// Keeps what one Convert call produced: the options it ran with, the preview bitmap and the
// written streams. Stream 0 is the main file, and the frame files of a two-frame mode are its
// sub-streams.
struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;
  TCvStream& Main() const { return *Streams->GetStream(0); }
  // The main file, then the frame files.
  TBytes File(int32_t AIndex = 0) const {
    // Index 0 is the main file, and index 1 or 2 is the sub-stream one below it, so File(1) is
    // frame file 0.
    const TCvStream* s = AIndex == 0 ? &Main() : Main().GetSubStream(AIndex - 1);
    return TBytes(s->Memory(), s->Memory() + s->Size());
  }
  TBytes Data(int32_t AIndex = 0) const {
    const TBytes f = File(AIndex);
    // Only the picture bytes are returned, with the 44-byte header and 252-byte trailer cut off,
    // so a 2344-byte file gives 2048.
    return TBytes(f.begin() + 44, f.end() - 252);
  }
  TBytes Trailer(int32_t AIndex = 0) const {
    const TBytes f = File(AIndex);
    return TBytes(f.end() - 252, f.end());
  }
};

using TSetUp = std::function<void(TCvDestEngineOptions&)>;

// A negative AErrorDiffusion leaves the engine's own setting untouched.
TSetUp Set(T AType, M AMode, int32_t AErrorDiffusion = -1) {
  return [=](TCvDestEngineOptions& O) {
    O.SetPaletteType(AType);
    O.SetPaletteMode(AMode);
    if (AErrorDiffusion >= 0) O.SetErrorDiffusion(AErrorDiffusion);
  };
}

// Applies ASetUp between BeginUpdate and EndUpdate, then converts with a cancel flag that is never
// raised. The options live in the TRun because Convert receives only a pointer to them.
TRun Convert(TCvDestEngine& AEngine, const TBitmap32& APicture, const TSetUp& ASetUp = {}) {
  TRun run;
  run.Options = AEngine.CreateOptions();
  run.Options->BeginUpdate();
  if (ASetUp) ASetUp(*run.Options);
  run.Options->EndUpdate();
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  // Convert fills run.Streams with the written files and returns the preview bitmap.
  run.Result = AEngine.Convert(&cancel, APicture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  return run;
}

using western_writer_test::Gradient;

// AColor at (x, y) := APaint(x, y).
TBitmap32 Paint(int32_t AWidth, int32_t AHeight, const std::function<TCvStdRGBColor(int32_t, int32_t)>& APaint) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      const TCvStdRGBColor c = APaint(x, y);
      picture.ScanLine(y)[x] = CvColor32(c.R, c.G, c.B);
    }
  return picture;
}

// Takes both 4-bit halves of every byte, so for 4-bit modes the result is the set of colour
// indexes in use.
std::set<int32_t> Nibbles(const TBytes& AData) {
  std::set<int32_t> result;
  for (uint8_t b : AData) {
    result.insert(b >> 4);
    result.insert(b & 15);
  }
  return result;
}

// The level triple of trailer entry AIndex.
std::array<int32_t, 3> Levels(const TBytes& ATrailer, int32_t AIndex) {
  std::array<int32_t, 3> result{};
  for (int32_t c = 0; c < 3; ++c) {
    // Trailer bytes 4 to 51 are three tables of 16 bytes, one per channel, with two entries per
    // byte and the even index in the high nibble. For example, entry 3 is the low nibbles of bytes
    // 5, 21 and 37.
    const uint8_t b = ATrailer[size_t(4 + 16 * c + AIndex / 2)];
    result[size_t(c)] = AIndex % 2 == 0 ? b >> 4 : b & 15;
  }
  return result;
}

TCvStdRGBColor AgatColor(T AType, int32_t AIndex) {
  TCvPalette256 p;
  // Gives the colour that the Agat palette of type AType has at AIndex, so pictures can be painted
  // in exact palette colours.
  CvPlatformAgat::MakeAgatPalette(p, AType);
  return p.GetStdRGB(AIndex);
}

// The main file through the Agat reader equals the preview, frames included.
void ExpectReadBack(const TRun& ARun, T AReaderType = T::ptRGB888) {
  // ptRGB888 means the reader keeps the palette type it picks from the file; any other type is set
  // before loading.
  TExactSource source(ARun.File(), "pic.fil");
  auto reader = MakeReader<CvOpenPlatformAgat::TCvAgatSourceEngine>(*source);
  if (AReaderType != T::ptRGB888) reader->SetPaletteType(AReaderType);
  const std::unique_ptr<TCvBitmap> read = reader->Load();
  ASSERT_NE(read, nullptr);
  ExpectSameColors(*ARun.Result, *read);
  // Single-frame results stop here. Two-frame results must load with frames, and each of the two
  // frames must match.
  if (!ARun.Result->Frames()) return;
  ASSERT_NE(read->Frames(), nullptr);
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    ExpectSameColors(*ARun.Result->Frames()->GetBitmap(i), *read->Frames()->GetBitmap(i));
  }
}

TEST(AgatWriters, ThirteenModesInOrder) {
  struct TRow {
    std::string Caption;
    int32_t Zoom;
    int32_t Size;
    uint8_t Mode;
  };
  // Every file is its data size plus 296 bytes of header and trailer: 16680 is 16384 + 296, and
  // 9256 is 8960 + 296.
  const std::vector<TRow> rows{
      {"512x256x1", 1, 16680, 112},           {"512x256x1@2 Gigascreen", 1, 33064, 125},
      {"256x256x2", 1, 16680, 96},            {"256x256x2@2 Gigascreen", 1, 33064, 109},
      {"256x256x1", 1, 8488, 16},             {"256x256x1@2 Gigascreen", 1, 16680, 29},
      {"128x256x4", 1, 16680, 128},           {"128x256x4@2 Gigascreen", 1, 33064, 141},
      {"128x128x4", 2, 8488, 80},             {"128x128x4@2 Gigascreen", 2, 16680, 93},
      {"128x128x4 PCHG", 2, 9256, 80},        {"64x64x4", 4, 2344, 64},
      {"64x64x4@2 Gigascreen", 4, 4392, 77},
  };
  InitializeDestEngines();
  RegisterAgatDestEngines();
  const int32_t platform = EngineList().IndexOfPlatform("Agat");
  ASSERT_GE(platform, 0);
  const TCvDestSubTypes& modes = *EngineList().GetSubTypes(platform);
  std::vector<const TCvDestEngineClass*> agat;
  for (int32_t i = 0; i < modes.Count(); ++i) agat.push_back(modes.GetEngineClass(i));
  // The platform must list exactly these thirteen engines, in this order.
  ASSERT_EQ(agat.size(), rows.size());
  const TBitmap32 picture = Gradient(16, 16);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].Caption);
    EXPECT_EQ(agat[i]->GetModeName(), rows[i].Caption);
    EXPECT_EQ(agat[i]->GetPreviewZoom(), rows[i].Zoom);
    auto engine = agat[i]->Create();
    // The two-colour search of "256x256x2" is brute force: the plain search here.
    const TRun run = Convert(*engine, picture, [](TCvDestEngineOptions& O) {
      // Only engines whose default is pmColorBrightBruteforce are switched, to pmColor.
      if (O.PaletteMode() == M::pmColorBrightBruteforce) O.SetPaletteMode(M::pmColor);
    });
    const TBytes file = run.File();
    EXPECT_EQ(int32_t(file.size()), rows[i].Size);
    // file.size() - 252 + 2 is trailer byte 2, the mode.
    EXPECT_EQ(file[file.size() - 252 + 2], rows[i].Mode);
    const bool giga = rows[i].Caption.find("@2") != std::string::npos;
    ASSERT_EQ(run.Main().SubStreamCount(), giga ? 2 : 0);
    if (giga) {
      EXPECT_EQ(run.Main().GetSubStream(0)->Extension(), "0.fil");
      EXPECT_EQ(run.Main().GetSubStream(1)->Extension(), "1.fil");
      // Each frame file holds half the data with its own header and trailer: for 33064, (33064 -
      // 296) / 2 + 296 = 16680.
      EXPECT_EQ(int32_t(run.File(1).size()), (rows[i].Size - 296) / 2 + 296);
    }
  }
}

TEST(AgatWriters, FlagsOfEveryPaletteType) {
  TCvAgat7Engine64x64 four;
  TCvAgat9Engine256x256 two;
  struct TCase {
    TCvDestEngine* Engine;
    T Type;
    uint8_t Flags;
  };
  // Gray types set flag bit 7, ptColoredWRGB sets bit 4, and the 4096-colour palette sets $F0; the
  // other colour types leave the flags zero.
  const std::vector<TCase> cases{
      {&four, T::ptGray8, 0x80},        {&four, T::ptGray16, 0x80},      {&four, T::ptColored8, 0},
      {&four, T::ptColored15, 0},       {&four, T::ptColored16, 0},      {&four, T::ptColored4096, 0xF0},
      {&two, T::ptColoredBRGB, 0},      {&two, T::ptColoredWRGB, 0x10},  {&two, T::ptGrayBRGB, 0x80},
      {&two, T::ptGrayWRGB, 0x90},      {&two, T::ptColored4096, 0xF0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Type));
    // The 4-bit engine here takes 64 × 64 pictures and the 2-bit one 256 × 256.
    const int32_t side = c.Engine == &four ? 64 : 256;
    const TRun run = Convert(*c.Engine, Gradient(side, side), Set(c.Type, M::pmColor));
    EXPECT_EQ(run.Trailer()[3], c.Flags);
    // "White + Gray": white at positions 3 and 4.
    if (c.Engine == &two && c.Type == T::ptGrayWRGB) {
      EXPECT_EQ(Levels(run.Trailer(), 3), Levels(run.Trailer(), 4));
    }
    // ptColored15 writes flags 0, as ptColored16 does, so its file is read back with the
    // sixteen-colour type.
    ExpectReadBack(run, c.Type == T::ptColored15 ? T::ptColored16 : c.Type);
  }
}

TEST(AgatWriters, SixteenColourLevelsAndComputedPalette) {
  TCvAgat7Engine64x64 engine;
  const TRun standard = Convert(engine, Gradient(64, 64), Set(T::ptColored16, M::pmColor));
  ASSERT_EQ(standard.File().size(), 2344u);
  EXPECT_EQ(standard.Trailer()[2], 64);
  // $D9 is level 13, $26 level 2.
  const int32_t lo[16][3] = {{0, 0, 0},   {13, 0, 0},  {0, 13, 0},  {13, 13, 0},  {0, 0, 13},  {13, 0, 13},
                             {0, 13, 13}, {13, 13, 13}, {2, 2, 2},  {15, 2, 2},   {2, 15, 2},  {15, 15, 2},
                             {2, 2, 15},  {15, 2, 15}, {2, 15, 15}, {15, 15, 15}};
  // Entries 0 to 7 use levels 0 and 13, and entries 8 to 15 use levels 2 and 15. Bits 0, 1 and 2
  // of the index switch red, green and blue.
  for (int32_t i = 0; i < 16; ++i)
    EXPECT_EQ(Levels(standard.Trailer(), i), (std::array<int32_t, 3>{lo[i][0], lo[i][1], lo[i][2]})) << i;

  const TBitmap32 two = Paint(64, 64, [](int32_t x, int32_t) {
    return x < 32 ? TCvStdRGBColor{0x11, 0x22, 0x33} : TCvStdRGBColor{0xFF, 0x00, 0x88};
  });
  // $11, $22, $33 is 17 × (1, 2, 3), and $FF, $00, $88 is 17 × (15, 0, 8), so each colour has an
  // exact 4-bit level triple. The set ignores which of entries 0 and 1 gets which colour.
  const TRun computed = Convert(engine, two, Set(T::ptColored4096, M::pmColor));
  EXPECT_EQ(computed.Trailer()[3], 0xF0);
  const std::set<std::array<int32_t, 3>> levels{Levels(computed.Trailer(), 0), Levels(computed.Trailer(), 1)};
  EXPECT_EQ(levels, (std::set<std::array<int32_t, 3>>{{1, 2, 3}, {15, 0, 8}}));
  ExpectReadBack(computed);
}

TEST(AgatWriters, PixelValuesOfThePaletteChoices) {
  TCvAgat7Engine64x64 engine;
  const TBitmap32 picture = Gradient(64, 64);
  struct TCase {
    T Type;
    M Mode;
    std::set<int32_t> Allowed;
  };
  std::set<int32_t> notEight;
  for (int32_t i = 0; i < 16; ++i)
    if (i != 8) notEight.insert(i);
  // ptColored15 must never write index 8. pmGray keeps to the gray indexes of each palette: 0, 7,
  // 8 and 15 of sixteen, and 0 and 7 of eight.
  const std::vector<TCase> cases{
      {T::ptColored15, M::pmColor, notEight},
      {T::ptColored16, M::pmGray, {0, 7, 8, 15}},
      {T::ptColored8, M::pmGray, {0, 7}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Type));
    const TRun run = Convert(engine, picture, Set(c.Type, c.Mode));
    const std::set<int32_t> used = Nibbles(run.Data());
    for (int32_t v : used) EXPECT_TRUE(c.Allowed.count(v)) << v;
    // More than one value shows the gradient was not flattened to a single colour.
    EXPECT_GT(used.size(), 1u);
    ExpectReadBack(run, c.Type == T::ptColored15 ? T::ptColored16 : c.Type);
  }
  // The darkest gray of the 16 is no colour of the 15.
  const TRun gray = Convert(engine, Paint(64, 64, [](int32_t, int32_t) { return AgatColor(T::ptColored16, 8); }),
                            Set(T::ptColored15, M::pmColor, 0));
  // Even a picture painted entirely in colour 8 of the sixteen must be written without index 8.
  EXPECT_EQ(Nibbles(gray.Data()).count(8), 0u);
}

TEST(AgatWriters, OddLinesInTheSecondHalf) {
  TCvAgat7Engine128x256 four;
  TCvAgat9Engine256x256 two;
  TCvAgat9Engine512x256 one;
  struct TCase {
    TCvDestEngine* Engine;
    int32_t Width;
    T Type;
    uint8_t LineByte;
  };
  // Each line is 64 bytes at every depth: 128 dots of 4 bits, 256 of 2, or 512 of 1. So $11, $55
  // and $FF are each a full line of index 1, or of white.
  const std::vector<TCase> cases{
      {&four, 128, T::ptColored16, 0x11},
      {&two, 256, T::ptColoredWRGB, 0x55},
      {&one, 512, T::ptColored16, 0xFF},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Width);
    // Line 1 in colour 1 (white for 1 bit), the rest in colour 0 (black).
    const bool mono = c.Engine == &one;
    const TCvStdRGBColor c0 = mono ? TCvStdRGBColor{0, 0, 0} : AgatColor(c.Type, 0);
    const TCvStdRGBColor c1 = mono ? TCvStdRGBColor{255, 255, 255} : AgatColor(c.Type, 1);
    const TRun run = Convert(*c.Engine, Paint(c.Width, 256, [&](int32_t, int32_t y) { return y == 1 ? c1 : c0; }),
                             Set(c.Type, M::pmColor, 0));
    const TBytes data = run.Data();
    ASSERT_EQ(data.size(), 16384u);
    for (size_t i = 0; i < data.size(); ++i) {
      const bool line1 = i / 64 == 128;
      ASSERT_EQ(data[i], line1 ? c.LineByte : 0) << i;
    }
    ExpectReadBack(run, mono ? T::ptRGB888 : c.Type);
  }
}

TEST(AgatWriters, BandModeNibblesAndPalettes) {
  TCvAgat7Engine128x128PCHG engine;
  // Band b in two colours of its own of the 4096, no level 0: left and right.
  using TLevels = std::array<int32_t, 3>;
  // Every level here is at least 1, so an all-zero palette entry can only be an unused slot.
  const auto bandLevels = [](int32_t b, int32_t AHalf) {
    return AHalf == 0 ? TLevels{1 + b % 15, 1 + (b / 2) % 15, 15 - b % 7}
                      : TLevels{15 - b % 13, 2 + b % 11, 1 + (b / 3) % 14};
  };
  // Bands are four lines each, so y / 4 runs from 0 to 31. Multiplying by 17 turns a 0..15 level
  // into 0..255, with 15 becoming 255.
  const TBitmap32 bands = Paint(128, 128, [&](int32_t x, int32_t y) {
    const TLevels l = bandLevels(y / 4, x / 64);
    return TCvStdRGBColor{uint8_t(17 * l[0]), uint8_t(17 * l[1]), uint8_t(17 * l[2])};
  });
  const auto bandSet = [](const TBytes& AData, int32_t ABand) {
    std::set<TLevels> levels;
    for (int32_t k = 0; k < 8; ++k) {
      // Band palettes follow the 8192 picture bytes: 24 bytes per band, which is eight entries of
      // three level bytes.
      const size_t at = 8192 + size_t(ABand) * 24 + size_t(k) * 3;
      if (AData[at] == 0 && AData[at + 1] == 0 && AData[at + 2] == 0) continue;
      levels.insert({AData[at], AData[at + 1], AData[at + 2]});
    }
    // The quantisation adds black and white to a few colours.
    levels.erase({15, 15, 15});
    return levels;
  };
  const auto bandsOf = [&](std::initializer_list<int32_t> ABands) {
    std::set<TLevels> levels;
    for (int32_t b : ABands) levels.insert({bandLevels(b, 0), bandLevels(b, 1)});
    return levels;
  };
  // With PrevLines 0, each band's palette is built from its own four lines only.
  const TRun own = Convert(engine, bands, [](TCvDestEngineOptions& O) { O.SetPrevLines(0); });
  const TBytes data = own.Data();
  ASSERT_EQ(own.File().size(), 9256u);
  // Flags $E0 mark the band-palette layout, which the reader accepts for mode 80 only at 8960 data
  // bytes.
  EXPECT_EQ(own.Trailer()[3], 0xE0);
  for (int32_t b = 0; b < 32; ++b) EXPECT_EQ(bandSet(data, b), bandsOf({b})) << b;
  // Indexes 0..7, shown as 8..15 in odd bands.
  for (int32_t y = 0; y < 128; ++y)
    for (int32_t i = 0; i < 64; ++i)
      for (int32_t v : {data[size_t(y * 64 + i)] >> 4, data[size_t(y * 64 + i)] & 15})
        ASSERT_EQ(v & 8, (y & 4) ? 8 : 0) << y;
  ExpectReadBack(own);

  const TRun wide = Convert(engine, bands, [](TCvDestEngineOptions& O) { O.SetPrevLines(10); });
  // Lines 0..13 and 114..127.
  EXPECT_EQ(bandSet(wide.Data(), 0), bandsOf({0, 1, 2, 3}));
  EXPECT_EQ(bandSet(wide.Data(), 31),
            bandsOf({28, 29, 30, 31}));
  ExpectReadBack(wide);
}

TEST(AgatWriters, TwoFrameFilesAndTheirFrames) {
  TCvAgat7Engine64x64Ex engine;
  // 200 characters exceed the 192-byte comment area; each file keeps the first 192, all written as
  // $C1.
  const std::string longComment(200, 'A');
  const TRun run = Convert(engine, Gradient(64, 64), [&](TCvDestEngineOptions& O) {
    O.SetPaletteType(T::ptColored8);
    O.SetComment(longComment);
  });
  ASSERT_EQ(run.File().size(), 4392u);
  EXPECT_EQ(run.Trailer()[2], 77);
  TBytes both = run.Data(1);
  const TBytes second = run.Data(2);
  both.insert(both.end(), second.begin(), second.end());
  // The main file's data is frame 0's data followed by frame 1's.
  EXPECT_EQ(run.Data(), both);
  const TBytes mainTrailer = run.Trailer();
  for (int32_t f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    const TBytes trailer = run.Trailer(f);
    if (f > 0) {
      EXPECT_EQ(run.File(f).size(), 2344u);
      EXPECT_EQ(trailer[2], 64);
    }
    // All three files share the level tables in trailer bytes 4 to 51.
    EXPECT_EQ(TBytes(trailer.begin() + 4, trailer.begin() + 52), TBytes(mainTrailer.begin() + 4, mainTrailer.begin() + 52));
    EXPECT_EQ(TBytes(trailer.begin() + 60, trailer.end()), TBytes(192, 0xC1));
  }
  // ptColored8 keeps every index below 8 in both frames.
  for (int32_t v : Nibbles(run.Data())) EXPECT_LT(v, 8);
  ExpectReadBack(run, T::ptColored8);

  TTempFolder folder;
  // Writing a dummy file only serves to learn the temporary folder's path.
  const std::filesystem::path dir = folder.Write("x", {}).parent_path();
  // Saving the tree writes the main file and one file per frame beside it, named PIC.0.fil and
  // PIC.1.fil.
  SaveStreamTree(run.Main(), dir / "PIC.fil");
  for (const char* name : {"PIC", "PIC.0", "PIC.1"}) {
    std::ifstream in(dir / (std::string(name) + ".fil"), std::ios::binary);
    const TBytes saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GE(saved.size(), 44u) << name;
    TBytes expected(30, 0xA0);
    // The first 30 header bytes hold the file name without its .fil ending, in Agat character
    // codes, padded with $A0.
    for (size_t i = 0; name[i]; ++i) expected[i] = CvPlatformAgat::AgatCharToCode(char16_t(name[i]));
    EXPECT_EQ(TBytes(saved.begin(), saved.begin() + 30), expected) << name;
  }
}

TEST(AgatWriters, PairCodesSplitByTheDitheringsBase) {
  // Eight grays: the pair code splits by 8, not 16.
  TCvAgat7Engine128x256Ex gray;
  const TRun g = Convert(gray, Gradient(128, 256), Set(T::ptGray8, M::pmColor));
  // Each frame file on its own must also keep every index below 8.
  for (int32_t f = 1; f <= 2; ++f)
    for (int32_t v : Nibbles(g.Data(f))) EXPECT_LT(v, 8) << f;
  ExpectReadBack(g, T::ptGray8);

  // Three colours: the computed palette has three base colours.
  const TBitmap32 three = Paint(64, 64, [](int32_t x, int32_t) {
    return x < 20 ? TCvStdRGBColor{0, 0, 0} : x < 40 ? TCvStdRGBColor{0xFF, 0, 0} : TCvStdRGBColor{0, 0, 0xFF};
  });
  TCvAgat7Engine64x64Ex four;
  // The three-colour picture goes through both two-frame writers with a computed palette, and the
  // read-back must match the preview.
  ExpectReadBack(Convert(four, three, Set(T::ptColored4096, M::pmColor)));
  TCvAgat9Engine256x256Ex two;
  const TBitmap32 big = Paint(256, 256, [](int32_t x, int32_t) {
    return x < 80 ? TCvStdRGBColor{0, 0, 0} : x < 160 ? TCvStdRGBColor{0xFF, 0, 0} : TCvStdRGBColor{0, 0, 0xFF};
  });
  ExpectReadBack(Convert(two, big, Set(T::ptColored4096, M::pmColor)));
}

TEST(AgatWriters, MonoGrayLitInOneFrame) {
  TCvAgat7Engine256x256Ex engine;
  // No palette type is set here. The writer shows the flat gray 188 by lighting each dot in
  // exactly one of the two frames.
  const TRun run = Convert(engine, Paint(256, 256, [](int32_t, int32_t) { return TCvStdRGBColor{188, 188, 188}; }));
  const TBytes f0 = run.Data(1), f1 = run.Data(2);
  ASSERT_EQ(f0.size(), 8192u);
  // Each byte of frame 0 is the inverse of frame 1's. At 1 bit, 256 × 256 dots fill 8192 bytes per
  // frame.
  for (size_t i = 0; i < f0.size(); ++i) ASSERT_EQ(f0[i] ^ f1[i], 0xFF) << i;
  ExpectReadBack(run);
}

TEST(AgatWriters, RoundTripsOfTheOtherModes) {
  struct TCase {
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    T Type;
    M Mode;
    T Reader;
    const TCvPalette256* Fixed = nullptr;
  };
  // Four fixed colours leave gray no room: the picture falls back to their
  // darkest and brightest, which are not their first two.
  TCvPalette256 fixedFour;
  for (const uint32_t rgb : {0xFF0000u, 0x000000u, 0xFFFFFFu, 0x00FF00u})
    fixedFour.AddRGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
  // The null pointer carries only the engine type; from it a factory lambda is made that creates a
  // fresh engine.
  const auto make = [](auto* AType) {
    using E = std::remove_pointer_t<decltype(AType)>;
    return [] { return std::unique_ptr<TCvDestEngine>(new E); };
  };
  const std::vector<TCase> cases{
      {make((TCvAgat7Engine128x128*)nullptr), T::ptColored16, M::pmBlackWhite, T::ptColored16},
      {make((TCvAgat7Engine128x128*)nullptr), T::ptColored4096, M::pmBlackWhite, T::ptColored4096},
      {make((TCvAgat7Engine128x128*)nullptr), T::ptColored4096, M::pmGray, T::ptColored4096},
      {make((TCvAgat7Engine128x128*)nullptr), T::ptGray16, M::pmColor, T::ptGray16},
      {make((TCvAgat7Engine128x128Ex*)nullptr), T::ptColored16, M::pmGray, T::ptColored16},
      {make((TCvAgat7Engine128x128Ex*)nullptr), T::ptColored16, M::pmColor, T::ptColored16},
      {make((TCvAgat7Engine128x128Ex*)nullptr), T::ptColored4096, M::pmGray, T::ptColored4096},
      {make((TCvAgat7Engine128x128Ex*)nullptr), T::ptGray16, M::pmGray, T::ptGray16},
      {make((TCvAgat9Engine256x256*)nullptr), T::ptColoredBRGB, M::pmGray, T::ptColoredBRGB},
      {make((TCvAgat9Engine256x256*)nullptr), T::ptGrayBRGB, M::pmBlackWhite, T::ptGrayBRGB},
      {make((TCvAgat9Engine256x256*)nullptr), T::ptColored4096, M::pmBlackWhite, T::ptColored4096},
      {make((TCvAgat9Engine256x256*)nullptr), T::ptColored4096, M::pmColorBright, T::ptColored4096},
      {make((TCvAgat9Engine256x256*)nullptr), T::ptColored4096, M::pmGray, T::ptColored4096},
      {make((TCvAgat9Engine256x256*)nullptr), T::ptColored4096, M::pmGray, T::ptColored4096, &fixedFour},
      {make((TCvAgat9Engine256x256Ex*)nullptr), T::ptColoredWRGB, M::pmGray, T::ptColoredWRGB},
      {make((TCvAgat9Engine256x256Ex*)nullptr), T::ptGrayWRGB, M::pmColor, T::ptGrayWRGB},
      {make((TCvAgat9Engine256x256Ex*)nullptr), T::ptColored4096, M::pmColorBright, T::ptColored4096},
      {make((TCvAgat9Engine256x256Ex*)nullptr), T::ptColored4096, M::pmGray, T::ptColored4096},
      {make((TCvAgat7Engine256x256*)nullptr), T::ptColored16, M::pmBlackWhite, T::ptRGB888},
      {make((TCvAgat9Engine512x256Ex*)nullptr), T::ptColored16, M::pmBlackWhite, T::ptRGB888},
  };
  for (const TCase& c : cases) {
    auto engine = c.Make();
    SCOPED_TRACE(engine->GetModeName() + " type " + std::to_string(int(c.Type)) + " mode " +
                 std::to_string(int(c.Mode)) + (c.Fixed ? " fixed" : ""));
    auto options = engine->CreateOptions();
    // The default size packs width and height into one value, which CvPairLow and CvPairHigh take
    // apart.
    const uint64_t size = options->GetDefaultSize();
    ExpectReadBack(Convert(*engine, Gradient(CvPairLow(size), CvPairHigh(size)),
                           [&](TCvDestEngineOptions& O) {
                             Set(c.Type, c.Mode)(O);
                             // The fixed palette is set after the type and mode, inside the same
                             // update.
                             if (c.Fixed) O.SetFixedPalette(c.Fixed);
                           }),
                   c.Reader);
  }
}

TEST(AgatWriters, BruteForceSearchesAndTheSameFilesOnAnyProcessorCount) {
  const TBitmap32 picture = Gradient(24, 24);
  for (bool giga : {false, true}) {
    SCOPED_TRACE(giga);
    std::unique_ptr<TCvDestEngine> engine;
    if (giga)
      engine = std::make_unique<TCvAgat9Engine256x256Ex>();
    else
      engine = std::make_unique<TCvAgat9Engine256x256>();
    std::vector<TBytes> files;
    // The same picture is converted with one processor and with four; the written bytes must not
    // depend on the count.
    for (int32_t count : {1, 4}) {
      const int32_t saved = ProcessorCount();
      SetProcessorCountForTesting(count);
      const TRun run = Convert(*engine, picture, Set(T::ptColored4096, M::pmColorBrightBruteforce));
      // The real processor count is put back before the next conversion.
      SetProcessorCountForTesting(saved);
      files.push_back(run.File());
      EXPECT_EQ(run.Trailer()[3], 0xF0);
      // Four colours at positions 0..4, the fourth twice.
      EXPECT_EQ(Levels(run.Trailer(), 3), Levels(run.Trailer(), 4));
    }
    EXPECT_EQ(files[0], files[1]);
  }
}

TEST(AgatWriters, FixedPaletteBeyondTheMode) {
  struct TCase {
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    int32_t Count;
    M Mode;
    std::string Message;
  };
  // A fixed palette larger than the mode can show must throw with exactly this message: 17 colours
  // against 16, or 5 against 4.
  const std::vector<TCase> cases{
      {[] { return std::unique_ptr<TCvDestEngine>(new TCvAgat7Engine64x64); }, 17, M::pmColor,
       "The fixed palette has 17 colors, more than the 16 this mode can show."},
      {[] { return std::unique_ptr<TCvDestEngine>(new TCvAgat7Engine64x64Ex); }, 17, M::pmColor,
       "The fixed palette has 17 colors, more than the 16 this mode can show."},
      {[] { return std::unique_ptr<TCvDestEngine>(new TCvAgat9Engine256x256); }, 5, M::pmColorBright,
       "The fixed palette has 5 colors, more than the 4 this mode can show."},
      {[] { return std::unique_ptr<TCvDestEngine>(new TCvAgat9Engine256x256Ex); }, 5, M::pmColor,
       "The fixed palette has 5 colors, more than the 4 this mode can show."},
  };
  for (const TCase& c : cases) {
    auto engine = c.Make();
    SCOPED_TRACE(engine->GetModeName());
    try {
      Convert(*engine, Gradient(16, 16), [&](TCvDestEngineOptions& O) {
        O.SetPaletteType(T::ptColored4096);
        O.SetPaletteMode(c.Mode);
        // i × 15 and 255 − i × 15 keep the added colours distinct for every i up to 16.
        for (int32_t i = 0; i < c.Count; ++i) O.GetFixedPalette()->AddRGB(uint8_t(i * 15), uint8_t(255 - i * 15), 0);
      });
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      EXPECT_EQ(std::string(E.what()), c.Message);
    }
  }
}

}  // namespace

}  // namespace agat_writers_test
