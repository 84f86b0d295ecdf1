// The DEGAS, NEOchrome and simple uncompressed readers: the DEGAS size
// table and its naming, DEGAS Elite and NEOchrome colour cycling, the
// NEOchrome raster file beside the picture, the ranking of readers that take
// files of one size, the edge cases of the monochrome, gray and colour
// channel formats, and the registration order. Whole pictures are compared
// in tests/readers (fixtures under tests/data/atari-st).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include <unistd.h>

#include "AtariFileSupport.h"
#include "ReaderTestSupport.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPages.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPaint.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTSimple.h"

using namespace open_test;
using namespace atari_test;
using namespace CvOpenPlatformAtariSTSimple;
namespace fs = std::filesystem;

namespace {

// A file of ASize bytes with resolution word AResolution and a valid ST palette of AWords words at 2.
TBytes DegasFile(size_t ASize, uint16_t AResolution, int32_t AWords = 256) {
  // Writes the resolution word at 0 and AWords palette words from byte 2, stopping at the end of
  // the file; word i is (i % 8) * 0x111, so AWords 0 leaves an all-zero palette.
  TBytes file(ASize, 0);
  PutWord(file, 0, AResolution);
  for (int32_t i = 0; i < AWords && 2 + 2 * size_t(i) + 1 < ASize; ++i) PutWord(file, 2 + 2 * size_t(i), uint16_t(i % 8 * 0x111));
  return file;
}

std::vector<TCandidate> Match(const TBytes& AFile, const std::string& AName) {
  // Candidates come from every registered engine, not only DEGAS, so the readers are registered
  // before matching.
  RegisterReaders();
  TExactSource source(AFile, AName);
  return Candidates(*source->MatchEngines(SourceEngineRegistry()));
}

// ---------------------------------------------------------------------------
// DEGAS

struct TDegasCase {
  size_t Size;
  uint16_t Resolution;
  std::string Name;
  int32_t Priority;  // 0: not taken
  std::string Description;
  std::string Extension;
  TCvPixelAspect Aspect;
};

TEST(OpenAtariDegas, SizeTableAndNaming) {
  using PA = TCvPixelAspect;
  // Sizes are header plus screen: 32034 = 2 + 32 + 32000, 38434 = 34 + 320 * 240 / 2, 116514 = 34
  // + 416 * 560 / 2, and TT 154114 = 2 + 512 + 320 * 480 for its 256 palette words; 32066 adds 32
  // bytes of Elite cycling words.
  const std::vector<TDegasCase> cases = {
      {32034, 0, "p.pi1", 5, "Atari ST 320x200x4 DEGAS image", ".pi1", PA::pa5x6},
      {32034, 0, "p.bil", 5, "Atari ST 320x200x4 ColorSTar image", ".bil", PA::pa5x6},
      {32034, 0, "p.pic", 5, "Atari ST 320x200x4 PaintPro ST image", ".pic", PA::pa5x6},
      {32034, 0, "p.dat", 1, "Atari ST 320x200x4 DEGAS image", ".pi1", PA::pa5x6},
      {32034, 1, "p.bil", 1, "Atari ST 640x200x2 DEGAS image", ".pi2", PA::pa5x12},
      {32034, 2, "p.pic", 5, "Atari ST 640x400x1 PaintPro ST image", ".pic", PA::pa5x6},
      {32066, 0, "p.pi1", 5, "Atari ST 320x200x4 DEGAS Elite image", ".pi1", PA::pa5x6},
      {32066, 2, "p.pi3", 5, "Atari ST 640x400x1 DEGAS Elite image", ".pi3", PA::pa5x6},
      {32066, 0, "p.pic", 1, "Atari ST 320x200x4 DEGAS Elite image", ".pi1", PA::pa5x6},
      {32128, 1, "p.pi2", 5, "Atari ST 640x200x2 DEGAS image", ".pi2", PA::pa5x12},
      {38434, 4, "p.pi1", 5, "Atari ST 320x240x4 DEGAS image", ".pi1", PA::pa5x6},
      {44834, 0, "p.pi1", 5, "Atari ST 320x280x4 DEGAS image", ".pi1", PA::pa5x6},
      {116514, 0, "p.pi1", 5, "Atari ST 416x560x4 DEGAS image", ".pi1", PA::pa5x6},
      {64034, 0, "p.pic", 5, "Atari ST 320x400x4 PaintPro ST image", ".pic", PA::pa5x6},
      {64034, 1, "p.pic", 5, "Atari ST 640x400x2 PaintPro ST image", ".pic", PA::pa5x12},
      {64034, 2, "p.pic", 5, "Atari ST 640x800x1 PaintPro ST image", ".pic", PA::pa5x6},
      {153634, 4, "p.pi5", 5, "Atari TT 640x480x4 DEGAS image", ".pi5", PA::pa1x1},
      {154114, 7, "p.pi4", 5, "Atari TT 320x480x8 DEGAS image", ".pi4", PA::pa2x1},
      {32034, 3, "p.pi1", 0, "", "", PA::pa1x1},
      {38434, 0, "p.pi1", 0, "", "", PA::pa1x1},
      {153634, 0, "p.pi5", 0, "", "", PA::pa1x1},
      {154114, 4, "p.pi4", 0, "", "", PA::pa1x1},
  };
  // A matching extension gives priority 5 and other names give 1; .bil and .pic also choose the
  // ColorSTar and PaintPro ST descriptions, while .bil with resolution 1 falls back to DEGAS at
  // priority 1. The last four rows pair a size with a resolution it does not hold.
  for (const TDegasCase& c : cases) {
    // The trace names the size, resolution and file name of the failing row.
    SCOPED_TRACE(std::to_string(c.Size) + " " + std::to_string(c.Resolution) + " " + c.Name);
    TExactSource source(DegasFile(c.Size, c.Resolution), c.Name);
    const TCvDetectResult detected = TCvAtariSTDEGASEngine::Detect(*source);
    // Priority 0 means Detect refused the file, so those rows stop before a reader is made.
    EXPECT_EQ(detected.Priority(), c.Priority);
    if (c.Priority == 0) continue;
    auto reader = MakeReader<TCvAtariSTDEGASEngine>(*source);
    EXPECT_EQ(reader->GetDescription(), c.Description);
    // The default extension and aspect follow the resolution: 640 x 200 gets pa5x12, TT 640 x 480
    // gets pa1x1, and TT 320 x 480 gets pa2x1.
    EXPECT_EQ(reader->DefaultExtension(), c.Extension);
    EXPECT_EQ(reader->DefaultPixelAspect(), c.Aspect);
    // The loaded bitmap must be as wide as the reader reported.
    auto bitmap = reader->Load();
    EXPECT_EQ(bitmap->Width(), reader->Width());
  }
}

TEST(OpenAtariDegas, PaletteTestsAndTTPalettes) {
  // A low-resolution file with an all-zero palette, or a word of $1000, is no DEGAS file.
  TBytes zero = DegasFile(32034, 0, 0);
  // No registered reader at all takes the zero-palette file, DEGAS included.
  EXPECT_TRUE(Match(zero, "p.pi1").empty());
  TBytes big = DegasFile(32034, 0);
  // 0x1000 sets a bit above the 12 bits of an ST palette word.
  PutWord(big, 2, 0x1000);
  EXPECT_TRUE(TCvAtariSTDEGASEngine::Detect(*TExactSource(big, "p.pi1")).Empty());
  // High resolution needs no palette.
  EXPECT_FALSE(TCvAtariSTDEGASEngine::Detect(*TExactSource(DegasFile(32034, 2, 0), "p.pi3")).Empty());

  // TT: plain nibbles, $0800 is red 136; the 320 x 240 screen keeps the
  // ST/STE reading ($0800 has an STE bit: red 17).
  for (auto [size, resolution, red] : {std::tuple{size_t(153634), uint16_t(4), 136}, {size_t(38434), uint16_t(4), 17}}) {
    // Palette word 0 becomes 0x0800 and the name p.dat matches no extension, so the bytes alone
    // choose the reading; pixel 0,0 of the zero screen uses entry 0.
    TBytes file = DegasFile(size, resolution);
    PutWord(file, 2, 0x0800);
    TOpened opened(file, "p.dat");
    ASSERT_NE(opened.Top(), nullptr);
    auto bitmap = opened.Top()->Load();
    // 153634 bytes is the TT 640 x 480 screen, where nibble 8 reads as 8 * 17 = 136; 38434 is the
    // ST 320 x 240 screen, where the STE bit order turns it into 17.
    EXPECT_EQ(bitmap->GetStdRGB(0, 0).R, red) << size;
  }
}

TEST(OpenAtariDegas, EliteColourCycling) {
  struct TRange {
    uint16_t Left, Right, Direction, Delay;
  };
  struct TCase {
    const char* Name;
    std::vector<TRange> Ranges;  // four
    std::vector<TCvColorCycle> Expected;
  };
  // Each range is left, right, direction, delay. Direction 0 gives Reverse, 2 gives no Reverse,
  // and 1 skips the range; Rate is 129 - delay, so delay 28 gives 101, 128 gives 1 and 0 gives
  // 129.
  const std::vector<TCase> cases = {
      {"direction 1 skipped",
       {{1, 4, 1, 0}, {2, 5, 0, 28}, {0, 15, 2, 128}, {3, 4, 0, 0}},
       {{2, 5, true, 101}, {0, 15, false, 1}, {3, 4, true, 129}}},
      {"15 / 15 ends", {{15, 15, 0, 1}, {2, 5, 0, 28}, {0, 0, 1, 0}, {0, 0, 1, 0}}, {}},
      {"other direction ends", {{2, 5, 2, 10}, {0, 1, 3, 0}, {2, 5, 0, 28}, {0, 0, 1, 0}}, {{2, 5, false, 119}}},
      {"delay over 128 ends", {{2, 5, 0, 129}, {2, 5, 0, 28}, {0, 0, 1, 0}, {0, 0, 1, 0}}, {}},
  };
  // A range of 15 to 15, a direction other than 0, 1 or 2, or a delay above 128 ends the list, so
  // the 2 to 5 range that follows it is dropped.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes file = DegasFile(32066, 0);
    // The cycling words follow the 32034-byte picture as four arrays of four words: left limits at
    // 32034, right limits at 32042, directions at 32050 and delays at 32058.
    for (size_t i = 0; i < 4; ++i) {
      PutWord(file, 32034 + 2 * i, c.Ranges[i].Left);
      PutWord(file, 32042 + 2 * i, c.Ranges[i].Right);
      PutWord(file, 32050 + 2 * i, c.Ranges[i].Direction);
      PutWord(file, 32058 + 2 * i, c.Ranges[i].Delay);
    }
    TExactSource source(file, "p.pi1");
    auto reader = MakeReader<TCvAtariSTDEGASEngine>(*source);
    EXPECT_EQ(reader->HasColorCycling(), !c.Expected.empty());
    ASSERT_EQ(reader->ColorCycles().Count, int32_t(c.Expected.size()));
    for (size_t i = 0; i < c.Expected.size(); ++i) {
      const TCvColorCycle& got = reader->ColorCycles().Entries[i];
      EXPECT_EQ(got.Low, c.Expected[i].Low);
      EXPECT_EQ(got.High, c.Expected[i].High);
      EXPECT_EQ(got.Reverse, c.Expected[i].Reverse);
      EXPECT_EQ(got.Rate, c.Expected[i].Rate);
    }
  }
  // High resolution never cycles.
  TBytes high = DegasFile(32066, 2);
  // Range 0 becomes 0 to 5 with direction 0, which would cycle in low resolution, yet resolution 2
  // gives no cycling.
  PutWord(high, 32050, 0);
  PutWord(high, 32042, 5);
  TExactSource source(high, "p.pi3");
  EXPECT_FALSE(MakeReader<TCvAtariSTDEGASEngine>(*source)->HasColorCycling());
}

// ---------------------------------------------------------------------------
// NEOchrome

TBytes NeoFile(uint16_t AResolution) {
  // Builds a 32128-byte NEOchrome file with the resolution word at 2 and sixteen palette words at
  // 4; (i * 0x111) & 0x777 makes entries 8 to 15 repeat the grays of entries 0 to 7.
  TBytes file(32128, 0);
  PutWord(file, 2, AResolution);
  for (size_t i = 0; i < 16; ++i) PutWord(file, 4 + 2 * i, uint16_t(i * 0x111 & 0x777));
  return file;
}

TEST(OpenAtariNeo, HeaderColourCycling) {
  struct TCase {
    uint16_t Limits, Speed;
    int32_t Count;
    bool Reverse;
    int32_t Rate;
  };
  // Limits are at 48 and speed at 50. 0x8039 gives the range 3 to 9; without bit 15 (0x0039), or
  // with the nibbles swapped (0x8093), nothing cycles. Speed 0x8005 gives rate 6 forward and
  // 0x80FE gives rate 3 reversed.
  for (const TCase& c : {TCase{0x8039, 0x8005, 1, false, 6}, TCase{0x8039, 0x80FE, 1, true, 3},
                         TCase{0x0039, 0x8005, 0, false, 0}, TCase{0x8093, 0x8005, 0, false, 0}}) {
    SCOPED_TRACE(c.Limits);
    TBytes file = NeoFile(0);
    PutWord(file, 48, c.Limits);
    PutWord(file, 50, c.Speed);
    TExactSource source(file, "p.neo");
    auto reader = MakeReader<TCvAtariSTNEOchromeEngine>(*source);
    ASSERT_EQ(reader->ColorCycles().Count, c.Count);
    EXPECT_EQ(reader->HasColorCycling(), c.Count > 0);
    if (c.Count == 0) continue;
    EXPECT_EQ(reader->ColorCycles().Entries[0].Low, 3);
    EXPECT_EQ(reader->ColorCycles().Entries[0].High, 9);
    EXPECT_EQ(reader->ColorCycles().Entries[0].Reverse, c.Reverse);
    EXPECT_EQ(reader->ColorCycles().Entries[0].Rate, c.Rate);
  }
}

TEST(OpenAtariNeo, RasterFileBesideThePicture) {
  RegisterReaders();
  TTempFolder folder;
  // Every pixel has value 1; the raster gives colour 1 of line y as ST red
  // y mod 8, green y div 8 mod 8. Line 5 has no record (its record says 300).
  TBytes picture = NeoFile(0);
  // Bytes 0 and 1 of every 8-byte group form the plane-0 word, so every pixel gets value 1.
  for (size_t offset = 128; offset < picture.size(); offset += 8) picture[offset] = picture[offset + 1] = 0xFF;
  // 6800 bytes are 200 records of 34 bytes, each with the line number at 0 followed by palette
  // words; the word at offset 4 feeds colour 1.
  TBytes raster(6800, 0);
  for (size_t y = 0; y < 200; ++y) {
    PutWord(raster, y * 34, uint16_t(y == 5 ? 300 : y));
    PutWord(raster, y * 34 + 4, uint16_t((y % 8) << 8 | (y / 8 % 8) << 4));
  }
  const fs::path path = folder.Write("pic.neo", picture);
  // The raster file is found beside the picture even under the upper-case name PIC.RST.
  folder.Write("PIC.RST", raster);

  std::unique_ptr<TCvFileLoadSource> source;
  auto engines = FindNativeEngines(path, source);
  // The first engine found for the path must be the NEOchrome reader.
  auto* reader = dynamic_cast<TCvAtariSTNEOchromeEngine*>(engines->GetEngine(0));
  ASSERT_NE(reader, nullptr);
  // A raster file of the expected size switches the layout to one palette per line.
  EXPECT_EQ(reader->Layout(), CvOpenPlatformAtariST::TCvAtariSTLayout::alLowLinePalettes);
  EXPECT_EQ(reader->PlatformName(), "Atari ST");
  auto bitmap = reader->Load();
  EXPECT_EQ(bitmap->GetStdRGB(0, 3), (TCvStdRGBColor{109, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(319, 4), (TCvStdRGBColor{146, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(0, 5), (TCvStdRGBColor{146, 0, 0}));  // line 4's colours
  EXPECT_EQ(bitmap->GetStdRGB(0, 6), (TCvStdRGBColor{219, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(0, 63), (TCvStdRGBColor{255, 255, 0}));
  // A second Load gives the same picture.
  ExpectSameColors(*bitmap, *reader->Load());

  // STE bits in any record select the STE reading.
  PutWord(raster, 100 * 34 + 10, 0x0008);
  folder.Write("PIC.RST", raster);
  // A fresh lookup sees the rewritten raster file.
  auto steEngines = FindNativeEngines(path, source);
  EXPECT_EQ(steEngines->GetEngine(0)->PlatformName(), "Atari STE");

  // A raster file of another size is ignored: one palette, from the header.
  folder.Write("PIC.RST", TBytes(6801, 0));
  auto plain = FindNativeEngines(path, source);
  auto* single = dynamic_cast<TCvAtariSTNEOchromeEngine*>(plain->GetEngine(0));
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->Layout(), CvOpenPlatformAtariST::TCvAtariSTLayout::alLowInterleaved);
  // Pixel 0,5 then takes header colour 1, the word 0x111, which gives gray 36.
  EXPECT_EQ(single->Load()->GetStdRGB(0, 5), (TCvStdRGBColor{36, 36, 36}));
}

TEST(OpenAtariNeo, ResolutionsAndTheLargeForm) {
  struct TCase {
    TBytes File;
    int32_t Priority;
    std::string Description;
  };
  // The large form is 128128 = 128 + 640 * 400 / 2 bytes, with 0xBABE at 0 and the width 640 at
  // 58; a width of 320 is refused.
  TBytes large(128128, 0);
  PutWord(large, 0, 0xBABE);
  // Palette words i & 7 keep every entry within 3 bits.
  for (size_t i = 0; i < 16; ++i) PutWord(large, 4 + 2 * i, uint16_t(i & 7));
  PutWord(large, 58, 640);
  TBytes largeWrongWidth = large;
  PutWord(largeWrongWidth, 58, 320);
  TBytes flags = NeoFile(0);
  // A non-zero word at 0 in the normal form is refused.
  PutWord(flags, 0, 1);
  const std::vector<TCase> cases = {
      {NeoFile(0), 5, "Atari ST 320x200x4 NEOchrome image"},
      {NeoFile(1), 5, "Atari ST 640x200x2 NEOchrome image"},
      {NeoFile(2), 5, "Atari ST 640x400x1 NEOchrome image"},
      {NeoFile(3), 0, ""},
      {flags, 0, ""},
      {large, 5, "Atari ST 640x400x4 NEOchrome image"},
      {largeWrongWidth, 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Description);
    TExactSource source(c.File, "p.neo");
    EXPECT_EQ(TCvAtariSTNEOchromeEngine::Detect(*source).Priority(), c.Priority);
    if (c.Priority) {
      EXPECT_EQ(MakeReader<TCvAtariSTNEOchromeEngine>(*source)->GetDescription(), c.Description);
    }
  }
}

// ---------------------------------------------------------------------------
// Ranking in the registry

TEST(OpenAtariRanking, SameSizedFilesFollowEvidenceThenRegistration) {
  const TBytes neo = NeoFile(0);  // also a DEGAS low-resolution file by size
  using Im = TCvAtariSTImageManagerImEngine;
  using Col = TCvAtariSTImageManagerColEngine;
  using Degas = TCvAtariSTDEGASEngine;
  using Neo = TCvAtariSTNEOchromeEngine;
  // Its four zero bytes and palette at 4 make it a Dali screen of each resolution too.
  using Sd0 = CvOpenPlatformAtariSTPaint::TCvAtariSTDaliSD0Engine;
  using Sd1 = CvOpenPlatformAtariSTPaint::TCvAtariSTDaliSD1Engine;
  using Sd2 = CvOpenPlatformAtariSTPaint::TCvAtariSTDaliSD2Engine;
  // The Dali readers take this file only at priority 1 when the extension is not theirs.
  const std::vector dali = {Candidate<Sd0>(1), Candidate<Sd1>(1), Candidate<Sd2>(1)};
  // Appends AThen after AFirst, keeping the order within each part.
  auto with = [&](std::vector<TCandidate> AFirst, const std::vector<TCandidate>& AThen) {
    AFirst.insert(AFirst.end(), AThen.begin(), AThen.end());
    return AFirst;
  };
  // With no matching extension, equal priorities keep registration order (DEGAS, then NEOchrome,
  // then the Dali readers); a matching extension moves that reader to the front at 5 and leaves
  // the others in order.
  EXPECT_EQ(Match(neo, "pic.dat"), with({Candidate<Degas>(1), Candidate<Neo>(1)}, dali));
  EXPECT_EQ(Match(neo, "pic.neo"), with({Candidate<Neo>(5), Candidate<Degas>(1)}, dali));
  EXPECT_EQ(Match(neo, "pic.pi1"), with({Candidate<Degas>(5), Candidate<Neo>(1)}, dali));
  EXPECT_EQ(Match(neo, "pic.sd2"), with({Candidate<Sd2>(5), Candidate<Degas>(1), Candidate<Neo>(1)},
                                        {Candidate<Sd0>(1), Candidate<Sd1>(1)}));
  // 65536 bytes of 7 suit both ImageManager readers, and .im comes first by size alone because it
  // is registered before .col in the order list below.
  const TBytes square(65536, 7);
  EXPECT_EQ(Match(square, "pic.dat"), (std::vector{Candidate<Im>(1), Candidate<Col>(1)}));
  EXPECT_EQ(Match(square, "pic.col"), (std::vector{Candidate<Col>(5), Candidate<Im>(1)}));
  EXPECT_EQ(Match(square, "pic.im"), (std::vector{Candidate<Im>(5), Candidate<Col>(1)}));
}

// ---------------------------------------------------------------------------
// Monochrome, gray and colour channels

TBytes Header(std::initializer_list<uint8_t> AHead, size_t ASize, uint8_t AFill = 0) {
  // Fills ASize bytes with AFill and lays AHead over the start.
  TBytes file(ASize, AFill);
  std::copy(AHead.begin(), AHead.end(), file.begin());
  return file;
}

TBytes ImageLab(uint16_t AWidth, uint16_t AHeight) {
  // Writes the B&W256 magic, width and height words at 6 and 8, then width * height bytes of 9; 4
  // x 2 gives 18 bytes.
  TBytes file = Header({'B', '&', 'W', '2', '5', '6'}, 10 + size_t(AWidth) * AHeight, 9);
  PutWord(file, 6, AWidth);
  PutWord(file, 8, AHeight);
  return file;
}

TBytes PrintTechnik(uint8_t AFill) {
  // Ten header bytes are followed by eight bytes of AFill; a fill of 127 reads as gray 254, and
  // 128 is refused in the cases below.
  TBytes file = Header({0x0F, 0x0F, 0x00, 0x01, 0, 4, 0, 2, 0x00, 0x01}, 18, AFill);
  return file;
}

TBytes Eyes(uint16_t AResolution, size_t ASize) {
  // Writes the EYES magic and the resolution word at 4; everything after that stays zero.
  TBytes file = Header({'E', 'Y', 'E', 'S'}, ASize);
  PutWord(file, 4, AResolution);
  return file;
}

TBytes DeskPic(uint32_t AColors) {
  // 16 x 1, 1 plane: 2 pixel bytes, then the VDI triples.
  const int32_t planes = AColors == 2 ? 1 : 4;
  const size_t pixels = 2 * size_t(planes);
  // Writes the GF25 magic, then big-endian 32-bit fields for the colour count, width 16, height 1
  // and pixel byte count.
  TBytes file = Header({'G', 'F', '2', '5', 0, 0, 0, uint8_t(AColors), 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0,
                        uint8_t(pixels)},
                       20 + pixels + 6 * AColors);
  // Only the leftmost pixel is set; palette entry 0 gets red 1000 and all other values stay 0.
  file[20] = 0x80;
  PutWord(file, 20 + pixels, 1000);
  return file;
}

struct TEdgeCase {
  const char* Name;
  std::string FileName;
  TBytes File;
  std::vector<TCandidate> Expected;
  std::function<void(TCvSourceEngine&)> Check;  // on the first candidate, when given
};

TEST(OpenAtariSimple, EdgeCases) {
  using Doodle = TCvAtariSTDoodleEngine;
  using Mono = TCvAtariSTMonoSTarObjectEngine;
  using Brush = TCvAtariSTDegasEliteBrushEngine;
  using Lab = TCvAtariSTImageLabEngine;
  using Print = TCvAtariSTPrintTechnikEngine;
  using Eyes_ = TCvAtariSTComputerEyesEngine;
  using Rgb = TCvAtariSTRGBIntermediateEngine;
  using Col = TCvAtariSTImageManagerColEngine;
  using Im = TCvAtariSTImageManagerImEngine;
  using Desk = TCvAtariSTDeskPicEngine;
  using Scan = TCvAtariSTImgScanLabEngine;

  // Both MonoSTar files share the header words 15, 9, 1, but only the 46-byte one is taken, as 16
  // x 10 x 1.
  TBytes mono46 = Header({0, 15, 0, 9, 0, 1}, 46);
  TBytes mono26 = Header({0, 15, 0, 9, 0, 1}, 26);
  TBytes brush(64, 0);
  TBytes brushOne = brush;
  // A single set bit in the last byte makes the brush acceptable, and that bit shows as a white
  // pixel at 7,7.
  brushOne[63] = 1;
  TBytes ce1 = Eyes(0, 192022);
  TBytes ce1Bad = ce1;
  // A byte of 64 inside the .ce1 data gets the file refused.
  ce1Bad[100000] = 64;
  TBytes ce2Bad = Eyes(1, 256022);
  // 22 + 2 * 777 is the high byte of data word 777, which makes that word $8000.
  ce2Bad[22 + 2 * 777] = 0x80;
  TBytes ce3 = Eyes(2, 256022);
  ce3[22 + 200] = 191;  // first column, first odd line
  const TBytes lab = ImageLab(4, 2);
  const TBytes labShort(lab.begin(), lab.end() - 1);
  // 96102 bytes are three 32034-byte screens; bytes 34 to 41 of each are the first 16 pixels in
  // all four planes, so those pixels are 15 in all three screens.
  TBytes rgb(96102, 0);
  for (size_t block = 0; block < 3; ++block) std::fill_n(rgb.begin() + ptrdiff_t(block * 32034 + 34), 8, 0xFF);

  // Candidate lists are compared whole, priorities included, so ImageLab shows 13 with its own
  // extensions and 9 under another name.
  const std::vector<TEdgeCase> cases = {
      {"32000 bytes named .pi3 is Doodle by size", "p.pi3", TBytes(32000, 0), {Candidate<Doodle>(1)}, {}},
      {"Doodle also as .doo", "p.doo", TBytes(32000, 0), {Candidate<Doodle>(5)}, {}},
      {"MonoSTar 16 x 10 is 46 bytes", "p.obj", mono46, {Candidate<Mono>(13)},
       [](TCvSourceEngine& e) { EXPECT_EQ(e.GetGeometryText(), "16x10x1"); }},
      {"MonoSTar 16 x 10 of 26 bytes", "p.obj", mono26, {}, {}},
      {"brush of zeros", "p.bru", brush, {}, {}},
      {"brush with a one", "p.bru", brushOne, {Candidate<Brush>(13)},
       [](TCvSourceEngine& e) {
         EXPECT_EQ(e.GetDescription(), "Atari ST 8x8x1 DEGAS Elite brush");
         auto bitmap = e.Load();
         EXPECT_EQ(bitmap->GetStdRGB(7, 7), (TCvStdRGBColor{255, 255, 255}));
         EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{0, 0, 0}));
       }},
      {"ImageLab named .dit", "p.dit", ImageLab(4, 2), {Candidate<Lab>(13)},
       [](TCvSourceEngine& e) {
         EXPECT_EQ(e.GetDescription(), "Atari Falcon 4x2x8 GEM-View Dither image");
         EXPECT_EQ(e.DefaultExtension(), ".dit");
       }},
      {"ImageLab named .b&w", "p.b&w", ImageLab(4, 2), {Candidate<Lab>(13)},
       [](TCvSourceEngine& e) {
         EXPECT_EQ(e.FormatName(), "ImageLab");
         EXPECT_EQ(e.DefaultExtension(), ".b&w");
       }},
      {"ImageLab of another name", "p.dat", ImageLab(4, 2), {Candidate<Lab>(9)},
       [](TCvSourceEngine& e) { EXPECT_EQ(e.DefaultExtension(), ".b_w"); }},
      {"ImageLab one byte short", "p.b_w", labShort, {}, {}},
      {"Print-Technik", "p.hir", PrintTechnik(127), {Candidate<Print>(13)},
       [](TCvSourceEngine& e) { EXPECT_EQ(e.Load()->GetStdRGB(3, 1), (TCvStdRGBColor{254, 254, 254})); }},
      {"Print-Technik byte of 128", "p.hir", PrintTechnik(128), {}, {}},
      {".ce1 with a byte of 64", "p.ce1", ce1Bad, {}, {}},
      {".ce1", "p.ce1", ce1, {Candidate<Eyes_>(13)}, {}},
      {".ce2 with a word of $8000", "p.ce2", ce2Bad, {}, {}},
      {".ce3: line 1 from byte 200 of column 0", "p.ce3", ce3, {Candidate<Eyes_>(13)},
       [](TCvSourceEngine& e) {
         auto bitmap = e.Load();
         EXPECT_EQ(bitmap->GetStdRGB(0, 1), (TCvStdRGBColor{255, 255, 255}));
         EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{0, 0, 0}));
         EXPECT_EQ(bitmap->GetStdRGB(1, 1), (TCvStdRGBColor{0, 0, 0}));
       }},
      {"RGB Intermediate white where all three are 15", "p.rgb", rgb, {Candidate<Rgb>(5)},
       [](TCvSourceEngine& e) {
         EXPECT_EQ(e.GetDescription(), "Atari STE 320x200x12 RGB Intermediate");
         auto bitmap = e.Load();
         EXPECT_EQ(bitmap->GetStdRGB(15, 0), (TCvStdRGBColor{255, 255, 255}));
         EXPECT_EQ(bitmap->GetStdRGB(16, 0), (TCvStdRGBColor{0, 0, 0}));
       }},
      {"DeskPic of 8 colours", "p.gfb", DeskPic(8), {}, {}},
      {"DeskPic of 2 colours", "p.gfb", DeskPic(2), {Candidate<Desk>(13)},
       [](TCvSourceEngine& e) {
         // File entry 0 (red 1000) is register 0, entry 1 (black) register 1.
         auto bitmap = e.Load();
         EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{0, 0, 0}));
         EXPECT_EQ(bitmap->GetStdRGB(1, 0), (TCvStdRGBColor{255, 0, 0}));
       }},
      {"65536 bytes named .col", "p.col", TBytes(65536, 0), {Candidate<Col>(5), Candidate<Im>(1)},
       [](TCvSourceEngine& e) { EXPECT_EQ(e.GetGeometryText(), "128x128x24"); }},
      {"64000 bytes named .rwl", "p.rwl", TBytes(64000, 0),
       {Candidate<Scan>(5), Candidate<CvOpenPlatformAtariSTPages::TCvAtariSTPaintShopDA4Engine>(1)},
       [](TCvSourceEngine& e) {
         EXPECT_EQ(e.GetDescription(), "Atari Falcon 320x200x8 IMG Scan image");
         EXPECT_EQ(e.Load()->GetStdRGB(0, 0), (TCvStdRGBColor{255, 255, 255}));
       }},
  };
  // An empty Expected means no registered reader takes the file at all.
  for (const TEdgeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOpened opened(c.File, c.FileName);
    EXPECT_EQ(Candidates(*opened.Engines), c.Expected);
    if (c.Check && opened.Top()) c.Check(*opened.Top());
  }
}

// ---------------------------------------------------------------------------
// Registration

TEST(OpenAtariRegistration, ClassesKeepTheirOrder) {
  // Names are the registry's ClassName strings, which do not all end in Engine.
  static const char* const order[] = {
      "TCvAtariSTGFAArtist", "TCvAtariSTDEGASEngine", "TCvAtariSTSinbadSlideshowEngine",
      "TCvAtariSTDEGASCompressedEngine", "TCvAtariSTNEOchromeEngine", "TCvAtariSTFullscreenConstructionKitEngine",
      "TCvAtariSTCyberPaintCellEngine", "TCvAtariSTCrackArtEngine", "TCvAtariSTArtDirectorEngine",
      "TCvAtariSTEZArtProfessionalEngine", "TCvAtariSTDaliSD0Engine", "TCvAtariSTDaliSD1Engine",
      "TCvAtariSTDaliSD2Engine", "TCvAtariSTDaliLPKEngine", "TCvAtariSTDaliMPKEngine", "TCvAtariSTDaliHPKEngine",
      "TCvAtariSTZZROUGHEngine", "TCvAtariSTImagicEngine", "TCvAtariSTCOLRObjectEditorEngine",
      "TCvAtariSTColorSTarObjectEngine", "TCvAtariSTPabloPaintEngine", "TCvAtariSTPaintworksEngine",
      "TCvAtariSTGraphicsProcessorEngine", "TCvAtariSTSyntheticArtsEngine", "TCvAtariSTTinyEngine",
      "TCvAtariSTGFAArtistEngine", "TCvAtariSTPaletteMasterEngine", "TCvAtariSTDUOEngine", "TCvAtariSTDU2Engine",
      "TCvAtariSTDGRAPHEngine", "TCvAtariSTPL4Engine", "TCvAtariSTHighresMediumEngine",
      "TCvAtariSTMultiPalettePicture", "TCvAtariSTTobiasRichterFullscreenSlideshowEngine",
      "TCvAtariSTPhotoChromeEngine", "TCvAtariSTSpectrum512SPUEngine", "TCvAtariSTSpectrum512SPSEngine",
      "TCvAtariSTSpectrum512SPCEngine", "TCvAtariSTSpectrum512SPXEngine", "TCvAtariSTCanvasCPTEngine",
      "TCvAtariSTCanvasFulEngine", "TCvAtariSTComputerEyesEngine", "TCvAtariSTUIMGEngine",
      "TCvAtariSTImageManagerImEngine", "TCvAtariSTImageManagerColEngine", "TCvAtariSTDeskPicEngine",
      "TCvAtariSTGEMBitImage", "TCvAtariSTRGBIntermediateEngine", "TCvAtariSTQuantumPaintEngine",
      "TCvAtariSTDoodleEngine", "TCvAtariSTMegaPaintEngine", "TCvAtariSTPublicPainterEngine",
      "TCvAtariSTCalamusRasterGraphicEngine", "TCvAtariSTPaintShopDA4Engine", "TCvAtariSTPaintShopPSCEngine",
      "TCvAtariSTMonoSTarObjectEngine", "TCvAtariSTSTADEngine", "TCvAtariSTPicworks",
      "TCvAtariSTDegasEliteIconEngine", "TCvAtariSTDegasEliteBrushEngine", "TCvAtariSTImgScanLabEngine",
      "TCvAtariSTImageLabEngine", "TCvAtariSTPrintTechnikEngine", "TCvAtariFalconDelmPaintDelEngine",
      "TCvAtariFalconDelmPaintDphEngine", "TCvAtariFalconFuckpaintEngine", "TCvAtariFalconXGAEngine",
      "TCvAtariFalconTruePaintEngine", "TCvAtariFalconDuneDG1GraphEngine", "TCvAtariFalconDuneDC1GraphEngine",
      "TCvAtariFalconTmSCranachEngine", "TCvAtariFalconFunnyPaintEngine", "TCvAtariFalconGodPaintEngine",
      "TCvAtariFalconInShapeEngine", "TCvAtariFalconPixArtEngine", "TCvAtariFalconRembrandtEngine",
      "TCvAtariFalconCOKEEngine", "TCvAtariFalconEggPaintEngine", "TCvAtariFalconSpookySpritesEngine",
      "TCvAtariFalconIndyPaintEngine", "TCvAtariFalconRagDEngine",
  };
  RegisterReaders();
  // Every Atari reader is registered, once, in exactly this order.
  std::vector<std::string> registered;
  // rfind with position 0 tests only the TCvAtari prefix, which keeps both the ST and the Falcon
  // readers; a class registered twice would appear twice and fail the comparison.
  for (const TCvSourceEngineClass& c : SourceEngineRegistry())
    if (c.ClassName.rfind("TCvAtari", 0) == 0) registered.push_back(c.ClassName);
  EXPECT_EQ(registered, std::vector<std::string>(std::begin(order), std::end(order)));
}

}  // namespace
