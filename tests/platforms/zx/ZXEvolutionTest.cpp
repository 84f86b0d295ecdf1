// ZX Evolution SXG files: the level sets and scales of the writers and the
// reader, the bytes the writers put down, round trips through the reader in
// every mode, type and palette mode, hand-made files of both row layouts,
// header mutations the reader refuses and the damage sweeps.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <set>
#include <tuple>
#include <typeindex>

#include "FullSweep.h"
#include "OpenTestSupport.h"
#include "WriterTestSupport.h"
#include "core/CvPaletteRGB.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvOpenPlatformZXEvolution.h"
#include "platforms/zx/CvPlatformZXEvolution.h"
#include "platforms/zx/CvSavePlatformZXEvolution.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace zx_evolution_test {

using namespace open_test;
using namespace CvPlatformZxEvolution;
using namespace CvSavePlatformZxEvolution;
using CvOpenPlatformZxEvolution::SxgEngineClasses;
using CvOpenPlatformZxEvolution::TCvZxSpectrumSxgEngine;
using writer_test::RunWriter;
using writer_test::TRun;

namespace {

using T = TCvPaletteType;

// The nine palette types the sweeps walk through. The round-trip test also uses a type's index
// here to rotate the palette mode under the reduced sweep.
constexpr T AllTypes[] = {T::ptEvoEGA,   T::ptEvoEGAPWM1,  T::ptEvoEGAPWM2,  T::ptEvoEGAPWM3, T::ptPentevo,
                          T::ptPentevoPWM1, T::ptPentevoPWM2, T::ptPentEvoPWM3, T::ptVideoDAC};

// The reader's table for files of a writer type's family: the file cannot say.
T ReaderType(T AType) {
  // The Video DAC family is its own reader table. Every other type is assigned by its enum value,
  // which assumes the three EGA PWM variants follow ptEvoEGA and precede all Pentevo values. For
  // example, ptEvoEGAPWM2 maps to ptEvoEGA and ptPentevoPWM1 maps to ptPentevo.
  if (AType == T::ptVideoDAC) return T::ptVideoDAC;
  return int(AType) <= int(T::ptEvoEGAPWM3) ? T::ptEvoEGA : T::ptPentevo;
}

// Reads a little-endian 16-bit word with no bounds check, so AOffset + 1 must lie inside AFile;
// the bytes 0x18, 0x63 give 0x6318.
uint16_t WordAt(const TBytes& AFile, size_t AOffset) { return uint16_t(AFile[AOffset] | (AFile[AOffset + 1] << 8)); }

// The palette words of a file the writers made (palette at 16).
std::vector<uint16_t> PaletteWords(const TBytes& AFile) {
  std::vector<uint16_t> words;
  // Takes the word at 14, the pixel offset, as the palette's byte length. That holds only while
  // the palette offset is 2, which puts the palette right at 16 with the pixels right after it; a
  // pixel offset of 32 gives 16 words.
  for (size_t i = 0; i < WordAt(AFile, 14) / 2u; ++i) words.push_back(WordAt(AFile, 16 + 2 * i));
  return words;
}

// A hand-made file: palette offset 2, the words, then each row of ARows
// padded with zeros to the version's row bytes.
TBytes SxgFile(int32_t AVersion, int32_t ABits, int32_t AWidth, const std::vector<uint16_t>& AWords,
               const std::vector<TBytes>& ARows) {
  TBytes file(SxgHeaderSize, 0);
  // InitSxgHeader fills the signature, version, size and format. The two offsets are then
  // overwritten: palette offset 2 puts the words at 16, and the pixel offset, 2 per word, puts the
  // pixels right after them. Two words give 4, so pixels start at 20.
  InitSxgHeader(std::span<uint8_t, SxgHeaderSize>(file.data(), SxgHeaderSize), AVersion, AWidth,
                int32_t(ARows.size()), ABits);
  file[12] = 2;
  file[14] = uint8_t(2 * AWords.size());
  file[15] = uint8_t((2 * AWords.size()) >> 8);
  for (const uint16_t word : AWords) {
    file.push_back(uint8_t(word));
    file.push_back(uint8_t(word >> 8));
  }
  // Each row is taken by value and resized to the version's stride. Short rows gain zero padding,
  // and a row longer than the stride would be cut. Five 4-bit pixels take 3 bytes in version 2 and
  // 4 in version 3.
  const size_t stride = size_t(SxgRowBytes(AVersion, AWidth, ABits));
  for (TBytes row : ARows) {
    row.resize(stride, 0);
    file.insert(file.end(), row.begin(), row.end());
  }
  return file;
}

// Hues left to right, dark to light top to bottom, with hard-edged blocks.
TBitmap32 Picture(int32_t AWidth, int32_t AHeight) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      // Every fourth diagonal band of 12 x 10 blocks is flat, with red switching between 0 and 255
      // every 16 columns and blue between 60 and 255 every 8 rows. This gives hard edges inside
      // the picture. The rest are ramps whose channels stay below 255, because x * 255 / AWidth
      // never reaches AWidth.
      const bool block = ((x / 12) + (y / 10)) % 4 == 0;
      picture.SetPixel(x, y,
                       block ? CvColor32(x & 16 ? 255 : 0, 30, y & 8 ? 255 : 60)
                             : CvColor32(uint8_t(x * 255 / AWidth), uint8_t(y * 255 / AHeight),
                                         uint8_t((x * 7 + y * 13) & 0xFF)));
    }
  return picture;
}

// Even indices are the 4-bit modes and odd indices the 8-bit ones, in rising resolution. Any index
// past 6 falls to the 360 x 288 8-bit engine, so tests pass 0 and 1 to get both depths at 256 x
// 192.
std::unique_ptr<TCvZxEvolutionEngine> EngineOf(int32_t AIndex) {
  switch (AIndex) {
    case 0: return std::make_unique<TCvZxEvolution256x192x4Engine>();
    case 1: return std::make_unique<TCvZxEvolution256x192x8Engine>();
    case 2: return std::make_unique<TCvZxEvolution320x200x4Engine>();
    case 3: return std::make_unique<TCvZxEvolution320x200x8Engine>();
    case 4: return std::make_unique<TCvZxEvolution320x240x4Engine>();
    case 5: return std::make_unique<TCvZxEvolution320x240x8Engine>();
    case 6: return std::make_unique<TCvZxEvolution360x288x4Engine>();
    default: return std::make_unique<TCvZxEvolution360x288x8Engine>();
  }
}

// The reader's picture of AFile under AType.
std::unique_ptr<TCvBitmap> Read(const TBytes& AFile, T AType) {
  TExactSource source(AFile, "pic.sxg");
  TCvZxSpectrumSxgEngine reader(*source);
  // Set before Load because nothing in the file names the family; without it the reader keeps the
  // type its constructor picked.
  reader.SetPaletteType(AType);
  return reader.Load();
}

std::set<uint32_t> Colours(const TCvBitmap& ABitmap) {
  std::set<uint32_t> colours;
  for (int32_t y = 0; y < ABitmap.Height(); ++y)
    for (int32_t x = 0; x < ABitmap.Width(); ++x) {
      const TCvStdRGBColor c = ABitmap.GetStdRGB(x, y);
      // Packs each pixel as 0xRRGGBB so pictures can be compared as sets of colours, regardless of
      // count or position.
      colours.insert(uint32_t(c.R << 16 | c.G << 8 | c.B));
    }
  return colours;
}

}  // namespace

TEST(ZXEvolutionLevels, EveryTypeLiesInItsOutputScaleAndTheReaderTablesAreThoseScales) {
  for (const T type : AllTypes) {
    SCOPED_TRACE(PaletteTypeCaption(type));
    const auto levels = TCvPaletteRGB::CreatePWM(type, false);
    const auto scale = TCvPaletteRGB::CreatePWM(SxgOutputScaleType(type), false);
    // The first loop checks that every level byte of every type is also a byte of the output scale
    // the writer maps that type to. A level outside its scale could not become a palette word.
    for (int32_t i = 0; i < levels->RLevels().Count; ++i)
      EXPECT_GE(scale->RLevels().IndexOfByte(levels->RLevels().Bytes[size_t(i)]), 0) << "level " << i;
  }
  struct TScale {
    T Writer, Reader;
    int32_t Steps;
  };
  // The second loop checks that the reader's level table equals the writer's scale step for step:
  // 25 steps for the EGA and Pentevo PWM3 scales and 32 for the Video DAC.
  for (const TScale& s : {TScale{T::ptEvoEGAPWM3, T::ptEvoEGA, 25}, TScale{T::ptPentEvoPWM3, T::ptPentevo, 25},
                          TScale{T::ptVideoDAC, T::ptVideoDAC, 32}}) {
    const auto scale = TCvPaletteRGB::CreatePWM(s.Writer, false);
    ASSERT_EQ(scale->RLevels().Count, s.Steps);
    for (int32_t i = 0; i < s.Steps; ++i)
      EXPECT_EQ(int(SxgLevelByte(s.Reader, i)), int(scale->RLevels().Bytes[size_t(i)])) << "step " << i;
  }
  // Levels the 25-step tables lack read as full brightness.
  EXPECT_EQ(SxgLevelByte(T::ptEvoEGA, 25), 255);
  // Pentevo steps 25 to 31 all read as 255, just as EGA step 25 does.
  EXPECT_EQ(SxgLevelByte(T::ptPentevo, 31), 255);
}

TEST(ZXEvolutionWriter, HeaderSizesAndRowPadding) {
  struct TCase {
    int32_t Engine;  // EngineOf
    int32_t Width, Height;
    T Type;
    size_t Colours, RowBytes, Size;
  };
  // Sizes are 16 header bytes, 2 per palette entry, then row bytes times height. For 256 x 192 at
  // 4 bits: 16 + 32 + 128 * 192 = 24624. A 9-pixel 4-bit row uses 5 bytes but occupies 6.
  const TCase cases[] = {
      {0, 256, 192, T::ptEvoEGAPWM3, 16, 128, 24624},
      {1, 256, 192, T::ptEvoEGAPWM3, 256, 256, 49680},
      {6, 255, 16, T::ptPentevoPWM2, 16, 128, 16 + 32 + 128 * 16},
      {7, 255, 16, T::ptVideoDAC, 256, 256, 16 + 512 + 256 * 16},
      {2, 9, 40, T::ptEvoEGAPWM3, 16, 6, 16 + 32 + 6 * 40},
  };
  for (const TCase& c : cases) {
    auto engine = EngineOf(c.Engine);
    SCOPED_TRACE(engine->GetModeName() + " " + std::to_string(c.Width));
    const TRun run = RunWriter(*engine, Picture(c.Width, c.Height),
                               [&](TCvDestEngineOptions& AOptions) { AOptions.SetPaletteType(c.Type); });
    const TBytes file = run.File("sxg");
    ASSERT_EQ(file.size(), c.Size);
    // Bytes 0 to 7 hold the signature 0x7F "SXG", version 3, the background index (checked only to
    // be below the colour count), packing 0, and format 1 for 4-bit or 2 for 8-bit.
    EXPECT_EQ(TBytes(file.begin(), file.begin() + 8),
              TBytes({0x7F, 'S', 'X', 'G', 3, file[5], 0, uint8_t(engine->GetBitsPerPixel() == 4 ? 1 : 2)}));
    EXPECT_EQ(WordAt(file, 8), c.Width);
    EXPECT_EQ(WordAt(file, 10), c.Height);
    EXPECT_EQ(WordAt(file, 12), 2);
    EXPECT_EQ(WordAt(file, 14), 2 * c.Colours);
    EXPECT_LT(file[5], c.Colours);
    // Padding: the nibble or byte past the last pixel of every row is zero.
    const size_t pixels = 16 + 2 * c.Colours;
    // With an odd width at 4 bits, the last pixel sits in a high nibble and the low nibble beside
    // it is padding.
    const bool oddNibble = engine->GetBitsPerPixel() == 4 && c.Width % 2 == 1;
    for (int32_t y = 0; y < c.Height; ++y) {
      const size_t rowEnd = pixels + c.RowBytes * size_t(y + 1);
      if (oddNibble) {
        // For width 9 with 6 row bytes this is rowEnd - 2: row byte 4, whose low nibble is the
        // unused tenth pixel.
        EXPECT_EQ(file[rowEnd - 1 - (c.RowBytes - size_t(c.Width + 1) / 2)] & 0x0F, 0) << "row " << y;
      }
      // GetRowBytes is the bytes the pixels fill. Every byte from there to the stride, such as
      // byte 5 of a 9-pixel row, must be zero.
      for (size_t i = pixels + c.RowBytes * size_t(y) + size_t(engine->GetRowBytes(c.Width)); i < rowEnd; ++i)
        EXPECT_EQ(file[i], 0) << "row " << y << " byte " << i;
    }
  }
}

TEST(ZXEvolutionWriter, PaletteWordsAreStepsOfTheOutputScale) {
  // Left half white, right half pure red, a black bottom row.
  TBitmap32 picture(16, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x)
      picture.SetPixel(x, y, y == 7 ? CvColor32(0, 0, 0) : x < 8 ? CvColor32(255, 255, 255) : CvColor32(255, 0, 0));
  struct TCase {
    T Type;
    uint16_t White, Red;
  };
  // Words carry 5-bit channels, with red at bit 10, green at bit 5 and blue at bit 0. White 0x6318
  // is level 24 in each channel, the top of the 25-step scales, and red 0x6000 is red 24 alone.
  // Under the DAC, white 0x7FFF and red 0x7C00 use level 31.
  const TCase cases[] = {
      {T::ptEvoEGA, 0x6318, 0x6000},
      {T::ptEvoEGAPWM2, 0x6318, 0x6000},
      {T::ptPentevo, 0x6318, 0x6000},
      {T::ptVideoDAC, 0x7FFF, 0x7C00},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(PaletteTypeCaption(c.Type));
    TCvZxEvolution256x192x4Engine engine;
    // Fill colour white: the background byte names the white entry.
    const TRun run = RunWriter(engine, picture, [&](TCvDestEngineOptions& AOptions) {
      AOptions.SetPaletteType(c.Type);
      AOptions.SetFillColor(0xFFFFFF);
    });
    const TBytes file = run.File("sxg");
    const std::vector<uint16_t> words = PaletteWords(file);
    // Compared as sets, so a repeated word would not fail this; it checks that only white, red and
    // black are present.
    EXPECT_EQ(std::set<uint16_t>(words.begin(), words.end()), std::set<uint16_t>({c.White, c.Red, 0x0000}));
    ASSERT_LT(file[5], words.size());
    // The header's background byte must index the white word, because the fill colour is white.
    EXPECT_EQ(words[file[5]], c.White);
  }
  // Every word of a rich picture in "Video DAC" uses levels 0 to 31 and
  // some above the 25-step scales' 24.
  TCvZxEvolution256x192x8Engine engine;
  const TRun run = RunWriter(engine, Picture(64, 48),
                             [](TCvDestEngineOptions& AOptions) { AOptions.SetPaletteType(T::ptVideoDAC); });
  bool above24 = false;
  for (const uint16_t word : PaletteWords(run.File("sxg"))) {
    EXPECT_EQ(word & 0x8000, 0);
    // A single channel above 24 in any word is enough. It proves the DAC writer uses its full
    // 32-step scale rather than a 25-step one.
    above24 = above24 || ((word >> 10) & 31) > 24 || ((word >> 5) & 31) > 24 || (word & 31) > 24;
  }
  EXPECT_TRUE(above24);
}

TEST(ZXEvolutionWriter, CustomOnlyForTheFourLevelSets) {
  const TBitmap32 picture = Picture(48, 32);
  TCvZxEvolution256x192x4Engine engine;
  auto run = [&](T AType, TCvPaletteMode AMode) {
    return RunWriter(engine, picture, [&](TCvDestEngineOptions& AOptions) {
      AOptions.SetPaletteType(AType);
      AOptions.SetPaletteMode(AMode);
    });
  };
  const TRun custom78 = run(T::ptEvoEGAPWM1, TCvPaletteMode::pmCustom);
  // Under ptEvoEGAPWM1 a custom request is changed to colour in the options and yields the very
  // file a colour request yields. Under ptPentevo, custom is kept.
  EXPECT_EQ(custom78.Options->PaletteMode(), TCvPaletteMode::pmColor);
  EXPECT_EQ(custom78.File("sxg"), run(T::ptEvoEGAPWM1, TCvPaletteMode::pmColor).File("sxg"));
  EXPECT_EQ(run(T::ptPentevo, TCvPaletteMode::pmCustom).Options->PaletteMode(), TCvPaletteMode::pmCustom);
}

// A fixed colour the type's scale lacks cannot become a palette word: the
// conversion stops with an error naming it rather than write a wrong level.
TEST(ZXEvolutionWriter, FixedColoursOutsideTheScaleAreRefused) {
  TCvZxEvolution256x192x4Engine engine;
  for (const TCvPaletteMode mode : {TCvPaletteMode::pmBlackWhite, TCvPaletteMode::pmGray}) {
    try {
      RunWriter(engine, Picture(16, 8), [&](TCvDestEngineOptions& AOptions) {
        AOptions.SetPaletteMode(mode);
        // RGB 1, 2, 3 is a level of no scale here. Adding it to the fixed palette in both
        // black-white and gray mode must stop the conversion with the message naming it as 010203.
        AOptions.GetFixedPalette()->AddStdRGB({1, 2, 3});
      });
      ADD_FAILURE() << "mode " << int(mode) << " wrote a colour outside the scale";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "The fixed palette has the color 010203, which this mode cannot show.");
    }
  }
}

TEST(ZXEvolutionWriter, OptionsPalettesFollowTypeAndMode) {
  struct TCase {
    T Type;
    TCvPaletteMode Mode;
    int32_t Main, Full;
  };
  // The full palette is the cube of the level count: 4^3 = 64, 7^3 = 343, 25^3 = 15625 and 32^3 =
  // 32768. The DAC offers no main palette, so its count is 0.
  const TCase cases[] = {
      {T::ptEvoEGA, TCvPaletteMode::pmBlackWhite, 2, 64},
      {T::ptEvoEGAPWM1, TCvPaletteMode::pmGray, 7, 343},
      {T::ptPentEvoPWM3, TCvPaletteMode::pmColor, 64, 15625},
      {T::ptVideoDAC, TCvPaletteMode::pmColor, 0, 32768},
  };
  for (const TCase& c : cases) {
    auto options = TCvZxEvolution320x240x8Engine().CreateOptions();
    EXPECT_EQ(options->GetDefaultSize(), CvMakePair(320, 240));
    EXPECT_EQ(options->GetMaxSize(), CvMakePair(512, 512));
    // The type and the mode are set inside one update, so the palettes are read only after both
    // have taken effect.
    options->BeginUpdate();
    options->SetPaletteType(c.Type);
    options->SetPaletteMode(c.Mode);
    options->EndUpdate();
    EXPECT_EQ(options->GetPalette()->Count(), c.Main) << PaletteTypeCaption(c.Type);
    EXPECT_EQ(options->GetFullPalette()->GetCount(), c.Full) << PaletteTypeCaption(c.Type);
  }
}

TEST(ZXEvolutionWriter, RoundTripsInEveryModeTypeAndPaletteMode) {
  for (int32_t e = 0; e < 8; ++e) {
    auto engine = EngineOf(e);
    // A size of its own per mode: any size is allowed.
    const TBitmap32 picture = Picture(33 + e, 20 + e);
    const TCvPaletteMode modes[] = {TCvPaletteMode::pmBlackWhite, TCvPaletteMode::pmGray, TCvPaletteMode::pmColor,
                                    TCvPaletteMode::pmCustom};
    for (size_t t = 0; t < std::size(AllTypes); ++t)
      for (size_t m = 0; m < std::size(modes); ++m) {
        // Under the sanitizers each mode writes every palette type once, in
        // one palette mode that turns with the type and the mode: every type
        // still meets every palette mode over the modes.
        if (!FullSweep() && m != (size_t(e) + t) % std::size(modes)) continue;
        const T type = AllTypes[t];
        const TCvPaletteMode mode = modes[m];
        SCOPED_TRACE(engine->GetModeName() + " " + PaletteTypeCaption(type) + " mode " + std::to_string(int(mode)));
        const TRun run = RunWriter(*engine, picture, [&](TCvDestEngineOptions& AOptions) {
          AOptions.SetPaletteType(type);
          AOptions.SetPaletteMode(mode);
        });
        ASSERT_NE(run.Result, nullptr);
        const TBytes file = run.File("sxg");
        TExactSource source(file, "pic.sxg");
        // The written file must be recognised by content, exact size and the .sxg extension
        // together.
        EXPECT_EQ(TCvZxSpectrumSxgEngine::Detect(*source),
                  TCvDetectFlag::Content | TCvDetectFlag::ExactSize | TCvDetectFlag::Extension);
        // The file cannot carry the family, so the reader is given the table matching the writer's
        // type before the pixels are compared.
        ExpectSameColors(*run.Result, *Read(file, ReaderType(type)));
      }
  }
}

TEST(ZXEvolutionWriter, FewColourPicturesKeepTheirColours) {
  struct TCase {
    T Type;
    std::vector<uint8_t> Levels;  // channel bytes of the level set
  };
  // Channel bytes that are levels of each family's four-level set.
  const TCase cases[] = {
      {T::ptEvoEGA, {0, 85, 170, 255}}, {T::ptPentevo, {0, 93, 162, 255}}, {T::ptVideoDAC, {0, 115, 181, 255}}};
  for (const TCase& c : cases) {
    // Each colour combines channel bytes from the family's four-level set, so it should pass
    // through the writer unchanged.
    const std::vector<TColor32> colours = {CvColor32(c.Levels[1], c.Levels[2], c.Levels[0]),
                                           CvColor32(c.Levels[3], c.Levels[0], c.Levels[1]),
                                           CvColor32(c.Levels[0], c.Levels[3], c.Levels[3])};
    for (size_t n = 1; n <= 3; ++n)
      for (const int32_t e : {0, 1}) {
        auto engine = EngineOf(e);
        SCOPED_TRACE(std::string(PaletteTypeCaption(c.Type)) + " colours " + std::to_string(n) + " " +
                     engine->GetModeName());
        TBitmap32 picture(30, 20);
        // Columns are 10 pixels wide, with colour x / 10 mod n. With n = 2, columns 0 to 9 and 20
        // to 29 get the first colour and 10 to 19 the second.
        for (int32_t y = 0; y < 20; ++y)
          for (int32_t x = 0; x < 30; ++x) picture.SetPixel(x, y, colours[size_t(x / 10) % n]);
        const TRun run = RunWriter(*engine, picture, [&](TCvDestEngineOptions& AOptions) {
          AOptions.SetPaletteType(c.Type);
        });
        std::set<uint32_t> expected;
        for (size_t i = 0; i < n; ++i) expected.insert(colours[i] & 0xFFFFFF);
        // The preview must hold exactly the n input colours: no dither mixing and no other
        // colours.
        EXPECT_EQ(Colours(*run.Result), expected);
        ExpectSameColors(*run.Result, *Read(run.File("sxg"), ReaderType(c.Type)));
      }
  }
}

TEST(ZXEvolutionWriter, SameBytesWithOneProcessorAndWithAll) {
  const TBitmap32 picture = Picture(200, 120);
  const int32_t saved = ProcessorCount();
  for (const T type : {T::ptEvoEGAPWM3, T::ptVideoDAC}) {
    TBytes files[2];
    for (int32_t k = 0; k < 2; ++k) {
      // Each run builds its own engine after the count is set. The count is restored before the
      // comparison so that a failure here leaves later tests with the saved value.
      SetProcessorCountForTesting(k == 0 ? 1 : 8);
      TCvZxEvolution320x200x8Engine engine;
      files[k] = RunWriter(engine, picture, [&](TCvDestEngineOptions& AOptions) {
                   AOptions.SetPaletteType(type);
                 }).File("sxg");
    }
    SetProcessorCountForTesting(saved);
    EXPECT_EQ(files[0], files[1]) << PaletteTypeCaption(type);
  }
}

TEST(OpenSxg, DetectsByContentAndOffersThreeTypes) {
  RegisterReaders();
  // A 4 x 2 4-bit file with two palette words; the nibbles index entries 0 and 1.
  const TBytes file = SxgFile(3, 4, 4, {0x6318, 0x0000}, {{0x01, 0x10}, {0x10, 0x01}});
  TExactSource source(file, "pic.sxg");
  auto list = source->FindEngines(SourceEngineRegistry());
  ASSERT_GE(list->GetCount(), 1);
  TCvSourceEngine* reader = list->GetEngine(0);
  EXPECT_EQ(std::type_index(typeid(*reader)), std::type_index(typeid(TCvZxSpectrumSxgEngine)));
  EXPECT_EQ(reader->GetDescription(), "ZX Evolution 4x2x4 image");
  EXPECT_EQ(reader->DefaultExtension(), ".sxg");
  // The reader offers one table per family. It starts on EGA because no palette level exceeds 24.
  EXPECT_EQ(reader->PaletteTypes(), std::vector<T>({T::ptEvoEGA, T::ptPentevo, T::ptVideoDAC}));
  EXPECT_EQ(reader->PaletteType(), T::ptEvoEGA);
  TExactSource other(file, "pic.bin");
  // Under another name the extension flag drops, but content and exact size still match.
  EXPECT_EQ(TCvZxSpectrumSxgEngine::Detect(*other), TCvDetectFlag::Content | TCvDetectFlag::ExactSize);
}

TEST(OpenSxg, ALevelAbove24SelectsTheDacAndReadsFullUnderEga) {
  // Entry 1 has blue level 25; pixel index 3 lies past the two entries.
  const TBytes file = SxgFile(3, 4, 3, {0x0000, 0x4019}, {{0x01, 0x30}});
  TExactSource source(file, "pic.sxg");
  TCvZxSpectrumSxgEngine reader(*source);
  // Blue 25 lies beyond the 25-step tables, so the reader picks the DAC on its own.
  EXPECT_EQ(reader.PaletteType(), T::ptVideoDAC);
  auto dac = reader.Load();
  // Word 0x4019 holds red 16, green 0 and blue 25. The DAC table reads these as 132, 0 and 206.
  // Pixel 2, index 3, has no entry and reads black.
  EXPECT_EQ(dac->GetStdRGB(1, 0), StdRGBColor(132, 0, 206));
  EXPECT_EQ(dac->GetStdRGB(2, 0), StdRGBColor(0, 0, 0));
  reader.SetPaletteType(T::ptEvoEGA);
  auto ega = reader.Load();
  // Under EGA, red 16 reads as 170 and the missing step 25 as full 255.
  EXPECT_EQ(ega->GetStdRGB(1, 0), StdRGBColor(170, 0, 255));
  EXPECT_EQ(ega->GetStdRGB(2, 0), StdRGBColor(0, 0, 0));
}

TEST(OpenSxg, Version2RowsAreNotPadded) {
  // Five 4-bit pixels: three row bytes in version 2, four in version 3.
  const std::vector<uint16_t> words = {0x0000, 0x6318, 0x6000, 0x0318};
  // The rows take 3 bytes in version 2. Version 3 pads each to 4, which gives the 3 extra bytes
  // checked below.
  const std::vector<TBytes> rows = {{0x01, 0x23, 0x10}, {0x32, 0x10, 0x20}, {0x11, 0x22, 0x30}};
  const TBytes v2 = SxgFile(2, 4, 5, words, rows);
  const TBytes v3 = SxgFile(3, 4, 5, words, rows);
  ASSERT_EQ(v2.size(), 16 + 8 + 3 * 3u);
  ASSERT_EQ(v3.size(), v2.size() + 3);
  auto a = Read(v2, T::ptEvoEGA);
  ExpectSameColors(*a, *Read(v3, T::ptEvoEGA));
  // The high nibble comes first: row bytes 0x01, 0x23, 0x10 give pixels 0, 1, 2, 3, 1, and the
  // final low nibble is padding.
  const int expected[3][5] = {{0, 1, 2, 3, 1}, {3, 2, 1, 0, 2}, {1, 1, 2, 2, 3}};
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(a->GetPixel(x, y), expected[y][x]) << x << "," << y;
  // The version-2 bytes read with version-3 rows would run past the end.
  TBytes cut = v2;
  // Relabelling the version-2 bytes as version 3 asks for 12 pixel bytes where only 9 exist, so
  // detection must find nothing.
  cut[4] = 3;
  TExactSource source(cut, "pic.sxg");
  EXPECT_TRUE(TCvZxSpectrumSxgEngine::Detect(*source).Empty());
}

TEST(OpenSxg, HeaderMutationsAreRefused) {
  // 8-bit, 6 x 2, three entries.
  const TBytes good = SxgFile(3, 8, 6, {0x6318, 0x0000, 0x6000}, {{0, 1, 2, 0, 1, 2}, {2, 2, 2, 1, 1, 1}});
  // The unmodified file must pass. This way each case below fails only because of its single
  // mutation.
  ASSERT_TRUE(IsSxgHeader(good, int64_t(good.size())));
  struct TCase {
    const char* Name;
    std::function<void(TBytes&)> Damage;
  };
  // Writes AValue as a little-endian word at AOffset.
  auto word = [](TBytes& AFile, size_t AOffset, int32_t AValue) {
    AFile[AOffset] = uint8_t(AValue);
    AFile[AOffset + 1] = uint8_t(AValue >> 8);
  };
  // Each damage is applied alone to a fresh copy. A palette offset of 8 makes the palette start
  // where the pixels start, leaving no entries; an offset of 20 starts it past the pixel offset.
  const TCase cases[] = {
      {"signature", [](TBytes& f) { f[1] = 's'; }},
      {"first signature byte", [](TBytes& f) { f[0] = 0x7E; }},
      {"version 1", [](TBytes& f) { f[4] = 1; }},
      {"version 4", [](TBytes& f) { f[4] = 4; }},
      {"packing", [](TBytes& f) { f[6] = 1; }},
      {"format 0", [](TBytes& f) { f[7] = 0; }},
      {"format 3", [](TBytes& f) { f[7] = 3; }},
      {"zero width", [&](TBytes& f) { word(f, 8, 0); }},
      {"zero height", [&](TBytes& f) { word(f, 10, 0); }},
      {"palette offset 1", [&](TBytes& f) { word(f, 12, 1); }},
      {"pixel offset 1", [&](TBytes& f) { word(f, 14, 1); }},
      {"no palette entry", [&](TBytes& f) { word(f, 12, 8); }},
      {"palette past the end", [&](TBytes& f) { word(f, 12, 20); }},
      {"pixel area one byte short", [](TBytes& f) { f.pop_back(); }},
      {"65535 x 65535", [&](TBytes& f) {
         // Maximal dimensions in a file of a few dozen bytes.
         word(f, 8, 65535);
         word(f, 10, 65535);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes file = good;
    c.Damage(file);
    // The header check, detection and the reader's constructor must all refuse, and the
    // constructor must throw ETruncatedData rather than build a reader.
    EXPECT_FALSE(IsSxgHeader(file, int64_t(file.size())));
    TExactSource source(file, "pic.sxg");
    EXPECT_TRUE(TCvZxSpectrumSxgEngine::Detect(*source).Empty());
    EXPECT_THROW(TCvZxSpectrumSxgEngine reader(*source), ETruncatedData);
  }
}

TEST(OpenSxg, DamagedFilesEndInAPictureOrAClearError) {
  RegisterReaders();
  for (const int32_t e : {0, 1}) {
    auto engine = EngineOf(e);
    // A 41 x 30 picture at both depths, so the odd width leaves a padding nibble in the 4-bit
    // file.
    const TRun run = RunWriter(*engine, Picture(41, 30));
    ExpectReadersSurviveDamage(run.File("sxg"), "pic.sxg", SxgEngineClasses(), 32);
  }
}

}  // namespace zx_evolution_test
