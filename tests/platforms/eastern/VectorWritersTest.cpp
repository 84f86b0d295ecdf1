// The Vector-06C writers: the screen and plane layouts worked out by hand,
// the packer of the ".spr" file, the files each size and palette choice
// gives, and the per-line change file.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/eastern/CvPlatformVector.h"
#include "platforms/eastern/CvSavePlatformVector.h"
#include "platforms/western/WesternWriterSupport.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace vector_writers_test {

using namespace CvPlatformVector;
using namespace CvSavePlatformVector;

namespace {

using M = TCvPaletteMode;
using U = TCvPaletteUsage;
using TBytes = std::vector<uint8_t>;

constexpr TCvStdRGBColor Black{0, 0, 0};

// Find returns the first stream with that extension, or null when no file was written. Bytes
// copies a stream's contents.
struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvStreamList> Streams;
  std::unique_ptr<TCvBitmap> Result;
  const TCvStream* Find(const char* AExtension) const {
    if (!Streams) return nullptr;
    for (int32_t i = 0; i < Streams->Count(); ++i)
      if (Streams->GetStream(i)->Extension() == AExtension) return Streams->GetStream(i);
    return nullptr;
  }
  static TBytes Bytes(const TCvStream& AStream) { return TBytes(AStream.Memory(), AStream.Memory() + AStream.Size()); }
};

using western_writer_test::Gradient;

// 256 x 256 in blocks of 32 x 16 of 24 colours, 8 on a line: the lines
// need palette changes, and each finds its colours quickly.
TBitmap32 Bands() {
  TBitmap32 picture(256, 256);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      const int32_t k = (x / 32 + 3 * (y / 16)) % 24;
      picture.ScanLine(y)[x] = CvColor32(uint8_t(k * 37 % 256), uint8_t(k * 91 % 256), uint8_t(k * 53 % 256));
    }
  return picture;
}

// CreateOptions needs a non-const engine, hence the cast. The options stay in the run so tests can
// read the palette the conversion chose.
TRun Convert(const TCvDestEngine& AEngine, const TBitmap32& APicture,
             const std::function<void(TCvDestEngineOptions&)>& ASetUp = nullptr) {
  TRun run;
  run.Options = const_cast<TCvDestEngine&>(AEngine).CreateOptions();
  run.Options->BeginUpdate();
  if (ASetUp) ASetUp(*run.Options);
  run.Options->EndUpdate();
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  run.Result = AEngine.Convert(&cancel, APicture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  return run;
}

TBytes Pack(const TBytes& ABytes) {
  TCvStream stream("spr");
  PackVectorScreen(ABytes, stream);
  return TRun::Bytes(stream);
}

TBytes Repeat(size_t ACount, uint8_t AValue) { return TBytes(ACount, AValue); }

TBytes Alternating(size_t ACount) {
  TBytes bytes(ACount);
  for (size_t i = 0; i < ACount; ++i) bytes[i] = uint8_t(i & 1);
  return bytes;
}

TBytes Concat(std::initializer_list<TBytes> AParts) {
  TBytes all;
  for (const TBytes& part : AParts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A full run of 127 is written as the value followed by 128 + 127 = 255.
TBytes RunGroups(size_t ACount, uint8_t AValue) {
  TBytes groups;
  for (size_t i = 0; i < ACount; ++i) {
    groups.push_back(AValue);
    groups.push_back(255);
  }
  return groups;
}

}  // namespace

TEST(VectorPalette, LevelsOfTheThreeKinds) {
  struct TCase {
    TCvPaletteType Type;
    uint8_t Red3, Green5, Blue2;  // levels of code 3 + 5 * 8 + 2 * 64
  };
  // A code holds red in bits 0 to 2, green in bits 3 to 5 and blue in bits 6 and 7. With linear
  // levels, red 3 of 7 gives 3 x 255 / 7 = 109 (0x6D), green 5 of 7 gives 182 (0xB6) and blue 2 of
  // 3 gives 170 (0xAA).
  for (const TCase& c : {TCase{TCvPaletteType::ptColoredLinear, 0x6D, 0xB6, 0xAA},
                         TCase{TCvPaletteType::ptColoredEMU, 0x7F, 0xBF, 0xBF},
                         TCase{TCvPaletteType::ptColoredVirtualVector, 0x71, 0xB4, 0xA7}}) {
    TCvPalette256 palette;
    LoadVectorPalette(c.Type, palette);
    ASSERT_EQ(palette.Count(), 256);
    EXPECT_EQ(palette.GetStdRGB(0), Black);
    EXPECT_EQ(palette.GetStdRGB(255), (TCvStdRGBColor{255, 255, 255}));
    EXPECT_EQ(palette.GetStdRGB(3 + 5 * 8 + 2 * 64), (TCvStdRGBColor{c.Red3, c.Green5, c.Blue2}));
  }
  TCvPalette256 palette;
  palette.AddRGB(1, 2, 3);
  // A type with no Vector levels throws, and the palette is emptied as well: its one entry is
  // gone.
  EXPECT_THROW(LoadVectorPalette(TCvPaletteType::ptRGB888, palette), EOSError);
  EXPECT_EQ(palette.Count(), 0);
}

TEST(VectorScreens, PixelsLieWhereTheLayoutsPutThem) {
  TCvPalette256 master;
  LoadVectorPalette(TCvPaletteType::ptColoredLinear, master);
  TCvPalette256 palette;
  for (int32_t code : {0, 7, 56, 192, 255}) palette.AddStdRGB(master.GetStdRGB(code));
  // Value 9 (planes of bits 3 and 0) at (10, 3); value 6 at (0, 255).
  TBytes bits(32768, 0);
  TCvScreen4 source(256, 256, bits);
  source.SetPixel(10, 3, 9);
  source.SetPixel(0, 255, 6);
  const TCvVectorSPRScreen spr(source, palette, master);
  // Planes of 8192 bytes hold bits 3, 2, 1 and 0 in turn. Inside a plane, byte (x / 8) x 256 + 255
  // - y holds pixel x in bit 7 - x % 8. For (10, 3) that is byte 1 x 256 + 252, bit 5, 0x20.
  const std::span<const uint8_t> screen = spr.Bytes();
  EXPECT_EQ(screen[1 * 256 + 252], 0x20);          // bit 3: plane at 0, column 1, line 3 from the bottom up
  EXPECT_EQ(screen[24576 + 1 * 256 + 252], 0x20);  // bit 0
  EXPECT_EQ(screen[8192 + 0], 0x80);               // bit 2 of (0, 255): the first byte of its plane
  EXPECT_EQ(screen[16384 + 0], 0x80);              // bit 1
  int32_t set = 0;
  for (uint8_t b : screen) set += b != 0;
  // Only the four bits set above are on, so no other byte is touched.
  EXPECT_EQ(set, 4);
  EXPECT_EQ(spr.GetPixel(10, 3), 9);
  EXPECT_EQ(spr.GetPixel(0, 255), 6);
  // The header lists the master codes of the five palette colours in order, then zeros up to 18
  // bytes.
  EXPECT_EQ(TBytes(spr.Header().begin(), spr.Header().end()),
            (TBytes{0, 7, 56, 192, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // The plane file of a 16 x 2 picture: value 9 at (10, 1).
  TBytes small(16, 0);
  TCvScreen4 little(16, 2, small);
  little.SetPixel(10, 1, 9);
  const TCvVectorRMBScreen rmb(little, palette, master);
  TCvStream stream("rmb");
  rmb.SaveToStream(stream);
  const TBytes file = TRun::Bytes(stream);
  // The file needs 19 + 4 x 2 x 2 = 35 bytes, which round up to one 256-byte block.
  ASSERT_EQ(file.size(), 256u);
  // The plane file stores slot i's code at byte 15 - i, the reverse of the screen header. Then
  // come 2 bytes a line, 2 lines and the value 15.
  EXPECT_EQ(TBytes(file.begin(), file.begin() + 19),
            (TBytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 192, 56, 7, 0, 2, 2, 15}));
  TBytes planes(file.begin() + 19, file.begin() + 19 + 16);
  TBytes expected(16, 0);
  expected[8 + 0 * 2 + 1] = 0x20;  // line 1, plane of bit 0, second byte
  expected[8 + 3 * 2 + 1] = 0x20;  // plane of bit 3
  EXPECT_EQ(planes, expected);
}

TEST(VectorScreens, PackerGroups) {
  struct TCase {
    const char* Name;
    TBytes Input;
    TBytes Packed;
  };
  // A literal is its bytes followed by their count, and a run is the value followed by 128 + its
  // length, at least 3. So {1, 7, 7, 7} gives the literal 1 with count 1, then 7 with 131. A
  // literal reaching 127 bytes is written out and a new one begins.
  const std::vector<TCase> cases{
      // 258 runs of 127 take 32766 bytes; the last two stay literal.
      {"32768 equal bytes", Repeat(32768, 0x55), Concat({RunGroups(258, 0x55), {0x55, 0x55, 2}})},
      {"a shorter last run", Repeat(127 + 50, 9), {9, 255, 9, 128 + 50}},
      {"two equal bytes stay literal", {1, 7, 7}, {1, 7, 7, 3}},
      {"the third makes a run of 3", {1, 7, 7, 7}, {1, 1, 7, 131}},
      {"a run, then a literal", {7, 7, 7, 7, 2}, {7, 132, 2, 1}},
      {"a literal flushes at 127", Alternating(128), Concat({Alternating(127), {127, 1, 1}})},
  };
  for (const TCase& c : cases) EXPECT_EQ(Pack(c.Input), c.Packed) << c.Name;
}

TEST(VectorWriters, FilesBySize) {
  const TCvVectorEngine engine;
  struct TCase {
    int32_t Width, Height;
    bool Spr;
    int64_t RmbSize;  // 0: no ".rmb"
    uint8_t LineBytes, Lines;
  };
  // The plane file is 19 header bytes plus 4 planes of the line bytes per line, in whole 256-byte
  // blocks. 8 x 256 gives 1043, rounded to 1280; 256 x 256 gives 32787, rounded to 32768 + 256.
  // 256 lines are stored as 0. Only 256 x 256 also gets a .spr, and 250 x 200 gets no file.
  for (const TCase& c : {TCase{128, 100, false, 6656, 16, 100}, TCase{8, 256, false, 1280, 1, 0},
                         TCase{256, 256, true, 32768 + 256, 32, 0}, TCase{250, 200, false, 0, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    const TRun run = Convert(engine, Gradient(c.Width, c.Height));
    ASSERT_NE(run.Result, nullptr);
    EXPECT_EQ(run.Find("spr") != nullptr, c.Spr);
    if (const TCvStream* spr = run.Find("spr")) {
      EXPECT_EQ(spr->Size() % 128, 0);
    }
    const TCvStream* rmb = run.Find("rmb");
    if (c.RmbSize == 0) {
      EXPECT_EQ(run.Streams, nullptr);
      continue;
    }
    ASSERT_NE(rmb, nullptr);
    EXPECT_EQ(rmb->Size(), c.RmbSize);
    const TBytes file = TRun::Bytes(*rmb);
    EXPECT_EQ(file[16], c.LineBytes);
    EXPECT_EQ(file[17], c.Lines);
    EXPECT_EQ(file[18], 15);
  }
}

TEST(VectorWriters, PaletteHeadersByModeAndUsage) {
  const TCvVectorEngine engine;
  const TBitmap32 picture = Gradient(256, 256);
  // Black and white alone: their codes, then zeros, in both files.
  TRun run = Convert(engine, picture, [](TCvDestEngineOptions& O) { O.SetPaletteMode(M::pmBlackWhite); });
  TBytes spr = TRun::Bytes(*run.Find("spr"));
  EXPECT_EQ(TBytes(spr.begin(), spr.begin() + 18), (TBytes{0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  TBytes rmb = TRun::Bytes(*run.Find("rmb"));
  // The plane file keeps the slots reversed, with slot 0 at byte 15 and slot 1 at 14.
  EXPECT_EQ(TBytes(rmb.begin(), rmb.begin() + 16), (TBytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0}));

  // Usage 0: at most 15 colours found, black put before them.
  run = Convert(engine, picture, [](TCvDestEngineOptions& O) { O.SetPaletteUsage(U::puColorsLessOne); });
  const TCvPalette256& usage0 = *run.Options->GetPalette();
  ASSERT_EQ(usage0.Count(), 16);
  EXPECT_EQ(usage0.GetStdRGB(0), Black);
  EXPECT_EQ(TRun::Bytes(*run.Find("spr"))[0], 0);

  // Usage 1: black is the first fixed colour, so the first entry.
  run = Convert(engine, picture);
  const TCvPalette256& usage1 = *run.Options->GetPalette();
  EXPECT_LE(usage1.Count(), 16);
  EXPECT_EQ(usage1.GetStdRGB(0), Black);
  EXPECT_EQ(run.Options->GetFixedPalette()->Count(), 1);
  spr = TRun::Bytes(*run.Find("spr"));
  TCvPalette256 master;
  LoadVectorPalette(TCvPaletteType::ptColoredVirtualVector, master);
  for (int32_t i = 0; i < usage1.Count(); ++i) EXPECT_EQ(master.GetStdRGB(spr[size_t(i)]), usage1.GetStdRGB(i));
}

TEST(VectorWriters, FixedPalettesLargerThanTheSlotsAreRefused) {
  const TCvVectorEngine engine;
  TCvPalette256 master;
  LoadVectorPalette(TCvPaletteType::ptColoredVirtualVector, master);
  struct TCase {
    M Mode;
    U Usage;
    int32_t Fixed;
    const char* Message;
  };
  // The fixed colours are every fifteenth master code. One colour more than the usage allows (16
  // with the border usage, 15 with puColorsLessOne) must throw this message, and finishing without
  // a throw counts as a failure.
  for (const TCase& c :
       {TCase{M::pmColor, U::puBorderAndColorsLessOne, 17, "The fixed palette has 17 colors, more than the 16 this mode can show."},
        TCase{M::pmCustom, U::puColorsLessOne, 16, "The fixed palette has 16 colors, more than the 15 this mode can show."}}) {
    TCvPalette256 fixed;
    for (int32_t i = 0; i < c.Fixed; ++i) fixed.AddStdRGB(master.GetStdRGB(i * 15));
    try {
      Convert(engine, Gradient(16, 16), [&](TCvDestEngineOptions& O) {
        O.SetPaletteMode(c.Mode);
        O.SetPaletteUsage(c.Usage);
        O.SetFixedPalette(&fixed);
      });
      ADD_FAILURE() << c.Message;
    } catch (const Exception& E) {
      EXPECT_STREQ(E.what(), c.Message);
    }
  }
}

TEST(VectorWriters, PerLineModesWriteChangeFilesInEveryUsage) {
  const TCvVectorPCHG1Engine pchg1;
  const TCvVectorPCHG2Engine pchg2;
  EXPECT_EQ(pchg1.GetModeName(), "256x256x4 PCHG1");
  EXPECT_EQ(pchg2.GetModeName(), "256x256x4 PCHG2");
  const TBitmap32 picture = Bands();
  // The PCHG2 engine is used through a PCHG1 pointer, so it derives from that class; n is its
  // changes per line.
  const std::vector<const TCvVectorPCHG1Engine*> engines{&pchg1, &pchg2};
  for (const TCvVectorPCHG1Engine* engine : engines) {
    const int32_t n = engine->GetChangesPerLine();
    for (U usage : {U::puColorsLessOne, U::puBorderAndColorsLessOne, U::puAllColors}) {
      SCOPED_TRACE(engine->GetModeName() + " usage " + std::to_string(int(usage)));
      const TRun run = Convert(*engine, picture, [&](TCvDestEngineOptions& O) {
        O.SetPaletteUsage(usage);
        O.SetDitherMethod(TCvDitherMethod::dmNone);
      });
      EXPECT_EQ(run.Options->GetWidth(), 256);
      EXPECT_EQ(run.Options->MaxChangeCount(), n);
      ASSERT_EQ(run.Streams->Count(), 2);
      for (const char* extension : {"spr", "rmb"}) {
        const TCvStream* file = run.Find(extension);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->SubStreamCount(), 1);
        const TCvStream& pals = *file->GetSubStream(0);
        EXPECT_EQ(pals.Extension(), "pals");
        // Byte 0 holds n, followed by 255 lines of n changes, each a slot and a code, for 1 + 255
        // x 2 x n = 1 + 510n bytes.
        ASSERT_EQ(pals.Size(), 1 + 510 * n);
        EXPECT_EQ(pals.Memory()[0], n);
        for (int64_t i = 1; i < pals.Size(); i += 2) {
          ASSERT_LE(pals.Memory()[i], 15);
          // Slot 0 holds the border's black unless every slot is free.
          if (usage != U::puAllColors && pals.Memory()[i] == 0) {
            EXPECT_EQ(pals.Memory()[i + 1], 0);
          }
        }
      }
      const TBytes spr = TRun::Bytes(*run.Find("spr"));
      // Unless every slot is free, the first header code is black's 0.
      if (usage != U::puAllColors) {
        EXPECT_EQ(spr[0], 0);
      }
      // The per-line changes take the picture past the 16 colours of the header.
      EXPECT_GT(run.Options->GetPalette()->Count(), 16);
    }
  }
}

}  // namespace vector_writers_test
