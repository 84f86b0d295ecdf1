// The V9990 writers: every mode's G9B file read back gives its preview,
// the sizes the options store, the colour bytes of the palette modes, the
// header of the YJK mode, and the order of every MSX writer in the registry.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MSXWriterTestSupport.h"
#include "ReaderTestSupport.h"
#include "core/CvExceptions.h"
#include "core/CvReferencePaths.h"
#include "core/CvStream.h"
#include "platforms/msx/CvOpenPlatformG9B.h"
#include "platforms/msx/CvPlatformG9B.h"
#include "platforms/msx/CvSavePlatformMSX.h"
#include "platforms/msx/CvSavePlatformV9990.h"

using namespace CvSavePlatformMSX;
using namespace msx_writer_test;
using namespace CvOpenPlatformG9B;
using namespace open_test;

namespace {

using TMode = TCvPaletteMode;

// Same fields as TWriterRun, so RunWriterOnGradient can fill it; File() also requires the g9b
// extension.
struct TV9990Run {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;

  TBytes File() const {
    EXPECT_EQ(Streams->Count(), 1);
    EXPECT_EQ(Streams->GetExtension(0), "g9b");
    const TCvStream& s = *Streams->GetStream(0);
    return TBytes(s.Memory(), s.Memory() + s.Size());
  }
};

// Width and height are set before ASetUp, and the gradient is drawn at whatever size the options
// then hold, so a size the engine adjusts still matches the picture.
TV9990Run ConvertV9990(TCvDestEngine& AEngine, int32_t AWidth, int32_t AHeight, std::optional<TMode> AMode,
             const std::function<void(TCvDestEngineOptions&)>& ASetUp = {}) {
  return RunWriterOnGradient<TV9990Run>(AEngine, AWidth, AHeight, AMode, ASetUp);
}

// Reads a little-endian 16-bit value.
int32_t V9990Word(const TBytes& AData, size_t AOffset) { return AData[AOffset] | (AData[AOffset + 1] << 8); }

// The pixel data of a file, uncompressed.
TBytes PixelData(const TBytes& AFile) {
  // The first 16 bytes are the fixed header; GetG9BDataOffset skips the header and any palette
  // block.
  CvPlatformG9B::TCvG9BHeader header;
  std::copy(AFile.begin(), AFile.begin() + 16, header.begin());
  const size_t offset = size_t(CvPlatformG9B::GetG9BDataOffset(header));
  TBytes data(AFile.begin() + long(offset), AFile.end());
  // Byte 12 set to 1 marks packed data; for any other value the data is returned as stored.
  if (AFile[12] != 1) return data;
  // The raw size comes from the bits per pixel (byte 5), the width (bytes 8-9) and the height
  // (bytes 10-11); Decompress fills this preallocated buffer.
  TBytes raw(size_t(CvPlatformG9B::G9BRawDataSize(AFile[5], V9990Word(AFile, 8), V9990Word(AFile, 10))), 0);
  TCvG9BEngine::Decompress(TCvByteView(data.data(), int64_t(data.size())), raw);
  return raw;
}

struct TModeCase {
  std::function<std::unique_ptr<TCvDestEngine>()> Make;
  std::vector<TMode> Modes;  // empty: the writer has no palette modes
  // The expected values of header bytes 5, 6 and 7 in each engine's file.
  int32_t Bits, ColorType, Palette;
};

template <class T>
std::function<std::unique_ptr<TCvDestEngine>()> Maker() {
  // Builds a fresh engine on each call, so each case starts from default options.
  return [] { return std::make_unique<T>(); };
}

const TModeCase ModeCases[] = {
    {Maker<TCvBP2Engine>(),
     {TMode::pmBlackWhite, TMode::pmGray, TMode::pmColorBright, TMode::pmColorBrightBruteforce, TMode::pmColor},
     2, 0, 4},
    {Maker<TCvBP4Engine>(), {TMode::pmBlackWhite, TMode::pmGray, TMode::pmColor}, 4, 0, 16},
    {Maker<TCvBP6Engine>(), {TMode::pmBlackWhite, TMode::pmGray, TMode::pmColor}, 8, 0, 64},
    {Maker<TCvBD8Engine>(), {TMode::pmBlackWhite, TMode::pmGray, TMode::pmColor}, 8, 64, 0},
    {Maker<TCvBYKJEngine>(), {}, 8, 128, 0},
    {Maker<TCvBYUVEngine>(), {}, 8, 192, 0},
    {Maker<TCvBD16Engine>(), {TMode::pmGray, TMode::pmColor}, 16, 0, 0},
};

TEST(V9990Writers, EveryModeReadsBackAsThePreview) {
  for (const TModeCase& c : ModeCases) {
    const auto engine = c.Make();
    // A writer without palette modes still runs once, in the engine's own default mode.
    std::vector<std::optional<TMode>> modes(c.Modes.begin(), c.Modes.end());
    if (modes.empty()) modes.push_back(std::nullopt);
    for (const std::optional<TMode>& mode : modes) {
      SCOPED_TRACE(engine->GetModeName() + " mode " + std::to_string(mode ? int(*mode) : -1));
      // 40 x 30 is smaller than the native size, so the header must store the requested size.
      const TV9990Run run = ConvertV9990(*engine, 40, 30, mode);
      const TBytes file = run.File();
      ASSERT_GT(file.size(), 16u);
      EXPECT_EQ(file[5], c.Bits);
      EXPECT_EQ(file[6], c.ColorType);
      EXPECT_EQ(file[7], c.Palette);
      EXPECT_EQ(V9990Word(file, 8), 40);
      EXPECT_EQ(V9990Word(file, 10), 30);
      // The name carries the g9b extension, so Detect reports both a content and an extension
      // match.
      TExactSource source(file, "p.g9b");
      EXPECT_EQ(TCvG9BEngine::Detect(*source), TCvDetectFlag::Content | TCvDetectFlag::Extension);
      const auto reader = MakeReader<TCvG9BEngine>(*source);
      const auto bitmap = reader->Load();
      // The reader's bitmap must have the preview's colours, so the file and the preview agree.
      ExpectSameColors(*run.Result, *bitmap);
    }
  }
}

// The packed files through the chained match search and through the plain
// one, which tries every distance of the window: byte for byte the same in
// every mode, at the native size and at a smaller one.
TEST(V9990Writers, PackedFilesAreTheSameThroughThePlainMatchSearch) {
  int32_t packed = 0;
  for (const TModeCase& c : ModeCases) {
    const auto engine = c.Make();
    for (const auto& [w, h] : {std::pair{256, 212}, std::pair{124, 90}}) {
      SCOPED_TRACE(engine->GetModeName() + " " + std::to_string(w) + " x " + std::to_string(h));
      // true selects the plain search for the first run and false the chained one; both runs use
      // the same engine and picture.
      SetReferencePaths(true);
      const TBytes plain = ConvertV9990(*engine, w, h, std::nullopt).File();
      SetReferencePaths(false);
      const TBytes chained = ConvertV9990(*engine, w, h, std::nullopt).File();
      EXPECT_EQ(chained, plain);
      // Counts runs that store packed data; 7 engines at 2 sizes give 14 runs.
      if (plain.size() > 12 && plain[12] == 1) ++packed;
    }
  }
  // Most of them are stored packed, so the coder's output is what compares.
  EXPECT_GE(packed, 10);
}

TEST(V9990Writers, OptionsOfTheModes) {
  struct TCase {
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    const char* Name;
    TMode Mode;
    TCvPaletteType Type;
    int32_t Width255Stores;
  };
  // The palette type and mode of default-constructed options, for engines that keep them.
  const TCvPaletteType deflt = TCvDestEngineOptions().PaletteType();
  const TMode defaultMode = TCvDestEngineOptions().PaletteMode();
  const TCase cases[] = {
      {Maker<TCvBP2Engine>(), "BP2 256x212x2", TMode::pmColorBrightBruteforce, deflt, 256},
      {Maker<TCvBP4Engine>(), "BP4 256x212x4", TMode::pmColor, deflt, 256},
      {Maker<TCvBP6Engine>(), "BP6 256x212x6", TMode::pmColor, deflt, 255},
      {Maker<TCvBD8Engine>(), "BD8 256x212x8", TMode::pmColor, deflt, 255},
      {Maker<TCvBYKJEngine>(), "BYJK 256x212x8", defaultMode, TCvPaletteType::ptMSXYJK, 256},
      {Maker<TCvBYUVEngine>(), "BYUV 256x212x8", defaultMode, TCvPaletteType::ptMSXYUV, 256},
      {Maker<TCvBD16Engine>(), "BD16 256x212x16", TMode::pmColor, deflt, 255},
  };
  for (const TCase& c : cases) {
    const auto engine = c.Make();
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(engine->GetPlatformName(), "MSX V9990 VDP");
    EXPECT_EQ(engine->GetModeName(), c.Name);
    EXPECT_EQ(engine->GetPreviewZoom(), 1);
    const auto options = engine->CreateOptions();
    EXPECT_EQ(options->GetWidth(), 256);
    EXPECT_EQ(options->GetHeight(), 212);
    EXPECT_EQ(options->NativePixelAspect(), TCvPixelAspect::pa1_138x1);
    EXPECT_EQ(options->PaletteMode(), c.Mode);
    EXPECT_EQ(options->PaletteType(), c.Type);
    // BP2, BP4, BYJK and BYUV store 256 for 255; the other engines keep 255.
    options->SetWidth(255);
    EXPECT_EQ(options->GetWidth(), c.Width255Stores);
  }
  // The widths the files store.
  TCvBP2Engine bp2;
  // The file width is rounded up so a row fills whole bytes: four 2-bit pixels per byte turn 250
  // into 252, and two 4-bit pixels per byte turn 255 into 256; BP6 and BD16 keep 255.
  EXPECT_EQ(V9990Word(ConvertV9990(bp2, 250, 8, TMode::pmColor).File(), 8), 252);
  TCvBP4Engine bp4;
  EXPECT_EQ(V9990Word(ConvertV9990(bp4, 255, 8, TMode::pmColor).File(), 8), 256);
  TCvBP6Engine bp6;
  EXPECT_EQ(V9990Word(ConvertV9990(bp6, 255, 8, TMode::pmColor).File(), 8), 255);
  TCvBD16Engine bd16;
  EXPECT_EQ(V9990Word(ConvertV9990(bd16, 255, 8, TMode::pmColor).File(), 8), 255);
}

TEST(V9990Writers, BD8ColourBytes) {
  TCvBD8Engine engine;
  const TBytes color = PixelData(ConvertV9990(engine, 64, 40, TMode::pmColor).File());
  // Colour mode writes no pixel byte 0 and more than 30 distinct bytes on the gradient.
  EXPECT_EQ(std::count(color.begin(), color.end(), 0), 0);
  EXPECT_GT(std::set<uint8_t>(color.begin(), color.end()).size(), 30u);

  const TBytes mono = PixelData(ConvertV9990(engine, 64, 40, TMode::pmBlackWhite).File());
  const std::set<uint8_t> monoBytes(mono.begin(), mono.end());
  // Black is left out: the colour nearest to it is red level 1 (byte 4),
  // darker to the eye than blue level 1 (11 of 31).
  EXPECT_EQ(monoBytes, std::set<uint8_t>({4, 255}));

  // Gray: black's stand-in, two grays and white, at most four bytes.
  const TBytes gray = PixelData(ConvertV9990(engine, 64, 40, TMode::pmGray).File());
  const std::set<uint8_t> grayBytes(gray.begin(), gray.end());
  EXPECT_LE(grayBytes.size(), 4u);
  EXPECT_TRUE(grayBytes.count(255));
  EXPECT_FALSE(grayBytes.count(0));
}

TEST(V9990Writers, BD16Words) {
  TCvBD16Engine engine;
  const TBytes gray = PixelData(ConvertV9990(engine, 32, 20, TMode::pmGray).File());
  std::set<int32_t> levels;
  // Two bytes per pixel, read little-endian.
  for (size_t i = 0; i < gray.size(); i += 2) {
    const int32_t w = V9990Word(gray, i);
    // A gray word holds one 5-bit level in all three fields and leaves bit 15 clear.
    EXPECT_EQ(w & 31, (w >> 5) & 31);
    EXPECT_EQ(w & 31, (w >> 10) & 31);
    EXPECT_EQ(w >> 15, 0);
    levels.insert(w & 31);
  }
  // More than 8 of the 32 levels appear on a 32 x 20 gradient.
  EXPECT_GT(levels.size(), 8u);

  // At the native size: 108544 raw bytes in 7 blocks, stored compressed
  // only when that is smaller.
  const TBytes file = ConvertV9990(engine, 256, 212, TMode::pmColor).File();
  // Bytes 13..15 hold the stored data length as a 24-bit little-endian value.
  const int32_t stored = file[13] | (file[14] << 8) | (file[15] << 16);
  // The data follows the 16-byte header directly, because BD16 has no palette block.
  EXPECT_EQ(file.size(), 16u + size_t(stored));
  if (file[12] == 1) {
    // The first data byte of packed data is its block count.
    EXPECT_EQ(file[16], 7);
    EXPECT_LT(stored, 108544);
  } else {
    // 108544 = 256 x 212 pixels x 2 bytes.
    EXPECT_EQ(stored, 108544);
  }
  // Packed or not, PixelData yields the full raw size.
  EXPECT_EQ(PixelData(file).size(), 108544u);
}

TEST(V9990Writers, BYJKHeader) {
  TCvBYKJEngine engine;
  const TBytes file = ConvertV9990(engine, 256, 212, std::nullopt).File();
  EXPECT_EQ(file[5], 8);
  EXPECT_EQ(file[6], 128);
  EXPECT_EQ(file[7], 0);
  CvPlatformG9B::TCvG9BHeader header;
  std::copy(file.begin(), file.begin() + 16, header.begin());
  // There is no palette block, so the data starts right after the header.
  EXPECT_EQ(CvPlatformG9B::GetG9BDataOffset(header), 16);
  // One byte per pixel: 54272 bytes.
  EXPECT_EQ(PixelData(file).size(), 256u * 212u);
}

TEST(V9990Writers, PaletteBlockHoldsTheLevelsOfTheMainPalette) {
  TCvBP4Engine engine;
  const TV9990Run run = ConvertV9990(engine, 40, 30, TMode::pmColor);
  const TBytes file = run.File();
  const TCvPalette256& main = *run.Options->GetPalette();
  ASSERT_LE(main.Count(), 16);
  for (int32_t i = 0; i < 16; ++i) {
    // The palette block follows the 16-byte header, 3 bytes per entry for 16 entries.
    const size_t at = 16 + 3 * size_t(i);
    if (i >= main.Count()) {
      // Entries past the palette's count are zero.
      EXPECT_EQ(TBytes(file.begin() + long(at), file.begin() + long(at) + 3), TBytes(3, 0)) << i;
      continue;
    }
    const TCvStdRGBColor c = main.GetStdRGB(i);
    // Levels are 5-bit, and LevelByte(5, ...) must give back each channel exactly.
    EXPECT_EQ(CvPlatformMSX::LevelByte(5, file[at]), c.R) << i;
    EXPECT_EQ(CvPlatformMSX::LevelByte(5, file[at + 1]), c.G) << i;
    EXPECT_EQ(CvPlatformMSX::LevelByte(5, file[at + 2]), c.B) << i;
  }
}

TEST(V9990Writers, RefusedModesAndFixedPalettes) {
  // A fixed palette larger than the mode's colours is refused with a clear
  // error naming the limit.
  struct TCase {
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    int32_t Limit;
  };
  for (const TCase& c : {TCase{Maker<TCvBP2Engine>(), 4}, TCase{Maker<TCvBP4Engine>(), 16},
                         TCase{Maker<TCvBP6Engine>(), 64}}) {
    const auto engine = c.Make();
    try {
      ConvertV9990(*engine, 16, 8, TMode::pmColor, [&](TCvDestEngineOptions& AOptions) {
        // i runs from 0 to Limit, adding Limit + 1 colours, one more than the mode allows.
        for (int32_t i = 0; i <= c.Limit; ++i) AOptions.GetFixedPalette()->AddRGB(uint8_t(i * 3), 0, uint8_t(i));
      });
      // Reached only when Convert did not throw.
      ADD_FAILURE() << engine->GetModeName() << " took too many fixed colours";
    } catch (const Exception& e) {
      // The message must contain the limit followed by a space.
      EXPECT_NE(e.Message().find("more than the " + std::to_string(c.Limit) + " "), std::string::npos) << e.Message();
    }
  }
  // Modes a writer does not offer.
  TCvBP4Engine bp4;
  // pmColorBright is not among BP4's modes listed in ModeCases.
  EXPECT_THROW(ConvertV9990(bp4, 16, 8, TMode::pmColorBright), Exception);
  TCvBP6Engine bp6;
  EXPECT_THROW(ConvertV9990(bp6, 16, 8, TMode::pmCustom), Exception);
  TCvBD16Engine bd16;
  // BD16 offers only gray and colour.
  EXPECT_THROW(ConvertV9990(bd16, 16, 8, TMode::pmBlackWhite), Exception);
}

TEST(MSXRegistry, TwentyThreeModesUnderTwoPlatforms) {
  // The registry is read only after both of these calls.
  InitializeDestEngines();
  RegisterMSXDestEngines();
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"MSX",
       {"2 256x192x4", "2 128x192x4@2 Gigascreen", "3 64x48x4", "4 256x192x4", "5 256x212x4",
        "5 256x424x4 Interlaced", "6 512x212x2", "6 512x424x2 Interlaced", "7 512x212x4", "7 512x424x4 Interlaced",
        "8 256x212x8", "8 256x424x8 Interlaced", "10 256x212x12", "10 256x424x12 Interlaced", "12 256x212x15",
        "12 256x424x15 Interlaced"}},
      {"MSX V9990 VDP",
       {"BP2 256x212x2", "BP4 256x212x4", "BP6 256x212x6", "BD8 256x212x8", "BYJK 256x212x8", "BYUV 256x212x8",
        "BD16 256x212x16"}},
  };
  const TCvDestEngineList& list = EngineList();
  for (const auto& [platform, modes] : expected) {
    const int32_t p = list.IndexOfPlatform(platform);
    // A negative index means the platform is missing, and this stops the test.
    ASSERT_GE(p, 0) << platform;
    const TCvDestSubTypes& subTypes = *list.GetSubTypes(p);
    std::vector<std::string> names;
    for (int32_t i = 0; i < subTypes.Count(); ++i) {
      names.push_back(subTypes.Strings(i));
      // Each subtype's engine class must create an engine whose mode name is the subtype's string.
      EXPECT_EQ(subTypes.GetEngineClass(i)->Create()->GetModeName(), subTypes.Strings(i));
    }
    // The names are compared as a sequence, so their order matters.
    EXPECT_EQ(names, modes);
  }
  // The V9990 VDP platform must come directly after MSX.
  EXPECT_EQ(list.IndexOfPlatform("MSX V9990 VDP"), list.IndexOfPlatform("MSX") + 1);
}

}  // namespace
