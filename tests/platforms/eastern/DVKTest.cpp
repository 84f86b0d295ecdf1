// The DVK KCGD writer and reader: file sizes, the bottom-up rows of
// four-nibble words, the palette bytes, the fixed-colour limit, and files
// opened again through the registry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/eastern/CvOpenPlatformDVK.h"
#include "platforms/eastern/CvPlatformDVK.h"
#include "platforms/eastern/CvSavePlatformDVK.h"
#include "platforms/western/WesternWriterSupport.h"

namespace DVKTest {

using namespace open_test;
using namespace western_writer_test;
using namespace CvSavePlatformDVK;
using M = TCvPaletteMode;
using T = TCvPaletteType;
using F = TCvDetectFlag;
using CvOpenPlatformDVK::TCvDVKEngine;

// RegisterOnce is keyed by the engine name, so the DVK reader is registered only once across
// tests.
void RegisterReaders() { RegisterOnce("TCvDVKEngine", RegisterDvkSourceEngines); }

TEST(DVKWriter, FileSizeFollowsThePicture) {
  struct TCase {
    int32_t Width, Height;
    size_t Size;
  };
  TCvDvkEngine writer;
  // The size is 4 header bytes, plus 2 bytes per four pixels per row, plus 16 palette bytes. So
  // 400 x 240 gives 4 + 200*240 + 16 = 48020, 1 x 1 gives 22, and 5 x 3 gives 4 + 4*3 + 16 = 32.
  for (const TCase& c : {TCase{400, 240, 48020}, TCase{1, 1, 22}, TCase{5, 3, 32}}) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
    const TRun run = Convert(writer, Gradient(c.Width, c.Height));
    ASSERT_EQ(run.Streams->Count(), 1);
    EXPECT_EQ(run.Streams->GetStream(0)->Extension(), "pic");
    const TBytes file = run.File();
    ASSERT_EQ(file.size(), c.Size);
    // The header keeps the width as given, not rounded up to whole words.
    EXPECT_EQ(Word(file, 0), c.Width);
    EXPECT_EQ(Word(file, 2), c.Height);
  }
}

TEST(DVKWriter, WidthRoundsUpToWholeWords) {
  const std::unique_ptr<TCvDestEngineOptions> options = TCvDvkEngine().CreateOptions();
  // A width rounds up to the next multiple of four pixels, one 16-bit word: 10 becomes 12, and 400
  // stays.
  options->SetWidth(10);
  EXPECT_EQ(options->GetWidth(), 12);
  options->SetWidth(400);
  EXPECT_EQ(options->GetWidth(), 400);
  EXPECT_EQ(options->PaletteType(), T::ptColoredEMUStudio);
  EXPECT_EQ(options->MaxColorCount(), 15);
}

TEST(DVKWriter, NibblesOfAWordAndRowsBottomUp) {
  // Word 0xABCD holds pixels A, B, C, D from the left; little-endian in the
  // file, so its bytes are CD AB. The top row is the last row of the file.
  TBytes file(4 + 2 * 2 + 16, 0);
  TCvDvkScreen screen(4, 2, {file.data(), file.size()});
  for (int32_t x = 0; x < 4; ++x) screen.SetPixel(x, 0, 0xA + x);
  // Row 1 comes first in the file, at offset 4, and its third nibble gives word 0x0070, stored as
  // 70 00.
  screen.SetPixel(2, 1, 0x7);
  EXPECT_EQ(file, (TBytes{0, 0, 0, 0, 0x70, 0x00, 0xCD, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DVKWriter, BlackWhiteWritesRowsAndPaletteBytes) {
  TBitmap32 picture(4, 2);
  for (int32_t x = 0; x < 4; ++x) {
    picture.ScanLine(0)[x] = Rgb(0xFFFFFF);
    picture.ScanLine(1)[x] = Rgb(0x000000);
  }
  TCvDvkEngine writer;
  const TBytes file = Convert(writer, picture, [](TCvDestEngineOptions& O) { O.SetPaletteMode(M::pmBlackWhite); }).File();
  // The black bottom row comes first and the white top row second. White is value 1 in every
  // nibble, word 0x1111. The palette bytes read 0 then 63, and the unused ones stay 0.
  TBytes expected{4, 0, 2, 0, 0x00, 0x00, 0x11, 0x11, 0, 63};
  expected.resize(24, 0);
  EXPECT_EQ(file, expected);
}

TEST(DVKWriter, FixedPalettesTheFileCannotHoldAreRefused) {
  TCvDvkEngine writer;
  TCvPalette256 colors;
  CvPlatformDVK::GetDvkPalette(TCvPaletteType::ptColoredEMUStudio, colors);
  TCvPalette256 sixteen;
  // Every fourth colour of the DVK palette gives sixteen distinct entries.
  for (int32_t i = 0; i < 16; ++i) sixteen.AddColor(*colors.PColors(i * 4));
  // Black, then a blue between the levels 128 and 192.
  TCvPalette256 outside;
  outside.AddColor(*colors.PColors(0));
  outside.AddStdRGB({0, 0, 160});
  struct TCase {
    M Mode;
    const TCvPalette256* Fixed;
    const char* Message;
  };
  const char* tooMany = "The fixed palette has 16 colors, more than the 15 this mode can show.";
  const char* notShown = "The fixed palette has the color 0000A0, which this mode cannot show.";
  // Sixteen colours exceed the limit of 15 in colour and custom modes. A colour outside the
  // palette is refused in every mode tested, each with its own message.
  for (const TCase& c : {TCase{M::pmColor, &sixteen, tooMany}, TCase{M::pmCustom, &sixteen, tooMany},
                         TCase{M::pmBlackWhite, &outside, notShown}, TCase{M::pmGray, &outside, notShown},
                         TCase{M::pmColor, &outside, notShown}, TCase{M::pmCustom, &outside, notShown}}) {
    SCOPED_TRACE(int(c.Mode));
    try {
      Convert(writer, Gradient(8, 4), [&](TCvDestEngineOptions& O) {
        O.SetPaletteMode(c.Mode);
        O.SetFixedPalette(c.Fixed);
      });
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

TEST(DVKReader, RoundTripThroughTheRegistryEqualsThePreview) {
  RegisterReaders();
  TCvDvkEngine writer;
  for (T kind : {T::ptColoredEMUStudio, T::ptColoredLinear}) {
    // Fifteen fixed colours leave gray no room: the picture falls back to
    // their darkest and brightest, which are not their first two.
    TCvPalette256 colors, fifteen;
    CvPlatformDVK::GetDvkPalette(kind, colors);
    // The order puts the darkest (0) and brightest (63) entries third and fourth.
    for (int32_t i : {1, 2, 0, 63, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) fifteen.AddColor(*colors.PColors(i));
    struct TCase {
      M Mode;
      const TCvPalette256* Fixed;
    };
    for (const TCase& c : {TCase{M::pmColor, nullptr}, TCase{M::pmGray, nullptr}, TCase{M::pmGray, &fifteen}}) {
      SCOPED_TRACE(std::to_string(int(kind)) + " " + std::to_string(int(c.Mode)) + (c.Fixed ? " fixed" : ""));
      const TRun run = Convert(writer, Gradient(30, 12), [&](TCvDestEngineOptions& O) {
        // Set comes from the writer support and applies the palette type and mode together.
        Set(kind, c.Mode)(O);
        if (c.Fixed) O.SetFixedPalette(c.Fixed);
      });
      TExactSource source(run.File(), "g.pic");
      const std::unique_ptr<TCvSourceEngineList> engines = source->FindEngines();
      ASSERT_GT(engines->GetCount(), 0);
      TCvSourceEngine& engine = *engines->GetEngine(0);
      ASSERT_NE(dynamic_cast<TCvDVKEngine*>(&engine), nullptr);
      EXPECT_EQ(engine.GetGeometryText(), "30x12x4");
      engine.SetPaletteType(kind);
      // The reader needs the writer's palette type to give back the same colours.
      ExpectSameColors(*run.Result, *engine.Load());
    }
  }
}

TEST(DVKReader, Detection) {
  // A valid 1 x 1 file: header, one word, 16 palette bytes.
  TBytes valid{1, 0, 1, 0, 0x00, 0x50};
  for (int32_t i = 0; i < 16; ++i) valid.push_back(uint8_t(i * 4));
  struct TCase {
    const char* Name;
    std::function<void(TBytes&)> Change;
    const char* FileName;
    TCvDetectResult Expected;
  };
  const std::vector<TCase> cases{
      {"valid", [](TBytes&) {}, "a.pic", F::Content | F::Extension | F::ExactSize},
      {"other name", [](TBytes&) {}, "a.bin", F::Content | F::ExactSize},
      {"palette byte 63", [](TBytes& B) { B.back() = 63; }, "a.pic", F::Content | F::Extension | F::ExactSize},
      {"palette byte 64", [](TBytes& B) { B.back() = 64; }, "a.pic", {}},
      {"one byte long", [](TBytes& B) { B.push_back(0); }, "a.pic", {}},
      {"one byte short", [](TBytes& B) { B.pop_back(); }, "a.pic", {}},
      {"width 0", [](TBytes& B) { B[0] = 0; }, "a.pic", {}},
      {"height 0", [](TBytes& B) { B[2] = 0; }, "a.pic", {}},
      {"width 401",
       [](TBytes& B) {
         // 0x0191 is width 401, which is refused. Width 400, 0x0190, is accepted.
         B = {0x91, 1, 1, 0};
         B.resize(CvPlatformDVK::DvkPicFileSize(401, 1), 0);
       },
       "a.pic", {}},
      {"width 400",
       [](TBytes& B) {
         B = {0x90, 1, 1, 0};
         B.resize(CvPlatformDVK::DvkPicFileSize(400, 1), 0);
       },
       "a.pic", F::Content | F::Extension | F::ExactSize},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes file = valid;
    c.Change(file);
    TExactSource source(file, c.FileName);
    EXPECT_EQ(TCvDVKEngine::Detect(*source), c.Expected);
  }
  // The valid file: pixel 0 is the word's top nibble, colour 5 -> palette byte 20.
  TExactSource source(valid, "a.pic");
  const std::unique_ptr<TCvSourceEngine> reader = MakeReader<TCvDVKEngine>(*source);
  const std::unique_ptr<TCvBitmap> picture = reader->Load();
  EXPECT_EQ(picture->GetPixel(0, 0), 5);
  TCvPalette256 colors;
  CvPlatformDVK::GetDvkPalette(T::ptColoredEMUStudio, colors);
  // Pixel 0 has value 5, and palette byte 5 holds 20, so the reader takes entry 20 of the DVK
  // palette.
  EXPECT_EQ(picture->GetStdRGB(0, 0), colors.GetStdRGB(20));
}

TEST(DVKReader, ACutFileMadeWithoutDetectionIsAClearError) {
  // A 2 x 1 header needs 4 + 2 + 16 = 22 bytes; this file has 21.
  TBytes file{2, 0, 1, 0, 0, 0};
  file.resize(21, 0);
  TExactSource source(file, "a.pic");
  // MakeReader skips detection, so the short file reaches Load, which raises ETruncatedData.
  const std::unique_ptr<TCvSourceEngine> reader = MakeReader<TCvDVKEngine>(*source);
  EXPECT_THROW(reader->Load(), ETruncatedData);
}

}  // namespace DVKTest
