// The Amiga ILBM writers byte by byte: the planar screen, the file layout,
// every mode's header, and the conversion paths on small crafted pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "AmigaTestSupport.h"
#include "core/CvExceptions.h"

using namespace amiga_test;
using namespace CvSavePlatformAmiga;

namespace {

// Gives a colour's three bytes in CMAP order (red, green, blue), so palette entries compare
// directly with three-byte slices of a CMAP chunk.
TBytes RgbBytes(const TCvStdRGBColor& C) { return {C.R, C.G, C.B}; }

// The planar screen's bytes written as a file.
TBytes SaveScreen(const TCvAmigaIFFScreen& AScreen, const TCvPalette256& APalette, const std::string& AComment) {
  // Writes the planar screen directly, without a conversion engine, so the file-layout tests see
  // only the writer's own chunk and packing logic.
  TCvBMHDChunk bmhd;
  CvPlatformAmiga::InitBMHDChunk(bmhd);
  // Width and height go through Swap16 into the header's word order, which the reader's BE16 reads
  // back; Planes is a single byte and needs no swap.
  bmhd.Width = Swap16(uint16_t(AScreen.Width()));
  bmhd.Height = Swap16(uint16_t(AScreen.Height()));
  bmhd.Planes = uint8_t(AScreen.PlaneCount());
  TCvStream stream("iff");
  // 0x8000 is passed as the display mode, and the layout test reads it back unchanged from the
  // CAMG chunk.
  AScreen.SaveILBM(stream, bmhd, 0x8000, APalette, AComment);
  return TBytes(stream.Memory(), stream.Memory() + stream.Size());
}

// Distinct 12-bit colours for a fixed palette of ACount entries.
void FillFixed(TCvDestEngineOptions& AOptions, int32_t ACount) {
  // The palette is cleared first so only the ACount colours added here count toward the mode's
  // limit.
  TCvPalette256* fixed = AOptions.GetFixedPalette();
  fixed->Clear();
  // Each channel is a multiple of 17, so it is exact in 12 bits, and i walks red, then green, then
  // blue in 16 steps. Up to 4096 entries are distinct; for example, i = 20 gives (68, 17, 0).
  for (int32_t i = 0; i < ACount; ++i)
    fixed->AddRGB(uint8_t(17 * (i % 16)), uint8_t(17 * ((i / 16) % 16)), uint8_t(17 * ((i / 256) % 16)));
}

// Low-res modes default to HAM6 (see the HAM6 test below), so both HAM switches are turned off to
// reach the plain palette paths.
void NoHam(TCvDestEngineOptions& AOptions) {
  AOptions.SetHAM6(false);
  AOptions.SetHAM8(false);
}

}  // namespace

TEST(AmigaScreen, SetPixelWritesOneBitPerPlaneAndHonoursTheMirror) {
  // A width of 20 rounds up to two 16-bit words, so each plane row is 4 bytes. Within one line,
  // plane rows follow each other, so plane p of line y starts at (y * 3 + p) * 4.
  TCvAmigaIFFScreen screen(20, 2, 3);
  EXPECT_EQ(screen.RowBytes(), 4);
  EXPECT_EQ(screen.GetPlaneBufferSize(), 4u * 2 * 3);
  const uint8_t* b = screen.PlaneBuffer();
  // Index 5 is binary 101, so only planes 0 and 2 get the leftmost bit, 0x80.
  screen.SetPixel(0, 0, 5);
  EXPECT_EQ(b[0], 0x80);  // plane 0
  EXPECT_EQ(b[4], 0x00);  // plane 1
  EXPECT_EQ(b[8], 0x80);  // plane 2
  // Index 10 sets only plane 1. Planes 0 and 2 are cleared, and bit 3 is dropped because the
  // screen has three planes.
  screen.SetPixel(0, 0, 2 | 8);  // bit 3 has no plane
  EXPECT_EQ(b[0], 0x00);
  EXPECT_EQ(b[4], 0x80);
  EXPECT_EQ(b[8], 0x00);
  screen.SetMirrored(true);
  screen.SetPixel(0, 1, 1);  // the last pixel of line 1: byte 2, bit 4
  EXPECT_EQ(b[12 + 2], 0x10);
  // GetPixel is mirrored too, so column 19 reads the untouched column 0 and returns 0.
  EXPECT_EQ(screen.GetPixel(19, 1), 0);
  // Column 20 is past the last column, and nine planes are more than the screen accepts; both
  // throw.
  EXPECT_THROW(screen.SetPixel(20, 0, 1), Exception);
  EXPECT_THROW(TCvAmigaIFFScreen(8, 8, 9), Exception);
}

TEST(AmigaFile, ChunkOrderPadsAndFormLength) {
  TCvAmigaIFFScreen screen(16, 1, 3);
  TCvPalette256 palette;
  for (int i = 0; i < 5; ++i) palette.AddRGB(uint8_t(i), uint8_t(10 + i), uint8_t(20 + i));
  // Windows-1252: "Café!" is five bytes, so ANNO and CMAP both end with a pad byte.
  const TBytes file = SaveScreen(screen, palette, "Caf\xE9!");
  const std::vector<TChunk> chunks = Chunks(file);  // checks the FORM length and the pads
  ASSERT_EQ(chunks.size(), 5u);
  std::vector<std::string> ids;
  for (const TChunk& c : chunks) ids.push_back(c.Id);
  EXPECT_EQ(ids, (std::vector<std::string>{"BMHD", "CAMG", "ANNO", "CMAP", "BODY"}));
  EXPECT_EQ(chunks[0].Offset, 12u);
  EXPECT_EQ(chunks[2].Data, (TBytes{'C', 'a', 'f', 0xE9, '!'}));
  EXPECT_EQ(chunks[3].Data.size(), 15u);
  EXPECT_EQ(BE32(chunks[1].Data, 0), 0x8000u);
  // 12 for the FORM header, 28 for BMHD (8 + 20), 12 for CAMG (8 + 4), then ANNO and CMAP each
  // with a pad byte, then the BODY header and data.
  EXPECT_EQ(file.size(), 12u + 28 + 12 + (8 + 5 + 1) + (8 + 15 + 1) + chunks[4].Data.size() + 8);

  // No comment, no ANNO chunk.
  for (const TChunk& c : Chunks(SaveScreen(screen, palette, ""))) EXPECT_NE(c.Id, "ANNO");
}

TEST(AmigaFile, BodyIsPackedOnlyWhenStrictlySmaller) {
  // rows of 4 bytes, 1 plane: expected compression and BODY bytes
  const auto run = [](const std::vector<TBytes>& ARows) {
    // Rows are 32 pixels wide in one plane, so each row is one 4-byte plane row. The lambda writes
    // each given byte into the row bit by bit, most significant bit first.
    TCvAmigaIFFScreen screen(32, int32_t(ARows.size()), 1);
    for (size_t y = 0; y < ARows.size(); ++y)
      for (int32_t x = 0; x < 32; ++x) screen.SetPixel(x, int32_t(y), (ARows[y][size_t(x / 8)] >> (7 - x % 8)) & 1);
    TCvPalette256 palette;
    palette.SetBlackWhite();
    return ChunkMap(SaveScreen(screen, palette, ""));
  };
  const TBytes zeros = {0, 0, 0, 0}, counting = {1, 2, 3, 4}, counting2 = {5, 6, 7, 8};
  // Packing is done row by row. The zero row packs to 0xFD, 0 (as int8, -3 means 1 - (-3) = 4
  // copies), and the counting row becomes a literal run: 3, then 4 bytes. That is 7 bytes against
  // 8 raw.
  auto packed = run({zeros, counting});  // 2 + 5 < 8
  EXPECT_EQ(ReadBMHD(packed["BMHD"]).Compression, 1);
  EXPECT_EQ(packed["BODY"], (TBytes{0xFD, 0, 3, 1, 2, 3, 4}));
  // Two literal rows take 10 bytes against 8 raw, so the BODY stays unpacked and BMHD compression
  // is 0.
  auto raw = run({counting, counting2});  // 5 + 5 > 8
  EXPECT_EQ(ReadBMHD(raw["BMHD"]).Compression, 0);
  EXPECT_EQ(raw["BODY"], (TBytes{1, 2, 3, 4, 5, 6, 7, 8}));
  // Here the packed size ties the raw 12 bytes. A tie keeps the data raw: packing is chosen only
  // when it is strictly smaller.
  auto equal = run({zeros, counting, counting2});  // 2 + 5 + 5 = 12
  EXPECT_EQ(ReadBMHD(equal["BMHD"]).Compression, 0);
  EXPECT_EQ(equal["BODY"].size(), 12u);
}

TEST(AmigaFile, SizesABitmapHeaderCannotHoldAreRefused) {
  const auto saveError = [](int32_t AWidth, int32_t AHeight) -> std::string {
    // A single plane with a black-and-white palette keeps the check about size alone. Any thrown
    // Exception's message is returned, and an empty string means the save succeeded.
    TCvAmigaIFFScreen screen(AWidth, AHeight, 1);
    TCvPalette256 palette;
    palette.SetBlackWhite();
    try {
      SaveScreen(screen, palette, "");
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  };
  // 70000 would wrap to 4464 in the header's word.
  EXPECT_EQ(saveError(70000, 1), "An ILBM picture is 1 to 2048 pixels wide and high; this one is 70000 x 1.");
  // 2048 is the largest accepted size on both axes, and 2049 fails on either one.
  EXPECT_NE(saveError(2049, 1), "");
  EXPECT_NE(saveError(1, 2049), "");
  EXPECT_EQ(saveError(2048, 1), "");
  EXPECT_EQ(saveError(1, 2048), "");

  // A conversion stops before any colour work.
  TCvAmigaAGAPAL320x256Engine engine;
  auto options = engine.CreateOptions();
  const std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  std::unique_ptr<TCvStreamList> streams;
  // A conversion with a height of 2049 must throw and leave the stream list empty, so no partial
  // file escapes.
  EXPECT_THROW(engine.Convert(&cancel, TBitmap32(4, 2049), nullptr, nullptr, options.get(), &progress, streams),
               Exception);
  EXPECT_FALSE(streams);
}

TEST(AmigaWriter, RowsOf321PixelsAreWholeWordsWithZeroTails) {
  // Black in column 0, white elsewhere: white is index 1 of a 1-plane file.
  const TBitmap32 picture = MakePicture(321, 3, [](int32_t x, int32_t) { return x ? CvColor32(255, 255, 255) : CvColor32(0, 0, 0); });
  const TRun run = ConvertWith<TCvAmigaOCSPAL640x256Engine>(picture, [](TCvDestEngineOptions& o) {
    o.SetPaletteUsage(TCvPaletteUsage::puAllColors);
  });
  const auto chunks = ChunkMap(run.File());
  EXPECT_EQ(ReadBMHD(chunks.at("BMHD")).Planes, 1);
  EXPECT_EQ(chunks.at("CMAP"), (TBytes{0, 0, 0, 255, 255, 255}));
  const TBytes planes = BodyPlanes(chunks);
  // (321 + 15) / 16 * 2 = 42 bytes per row, and one plane over 3 rows gives 126 bytes.
  ASSERT_EQ(planes.size(), 42u * 3);
  for (size_t y = 0; y < 3; ++y) {
    const uint8_t* row = planes.data() + y * 42;
    // The black pixel 0 is the clear top bit of byte 0, and pixels 1 to 7 are set, giving 0x7F.
    EXPECT_EQ(row[0], 0x7F);
    EXPECT_TRUE(std::all_of(row + 1, row + 40, [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(row[40], 0x80);  // pixel 320, then 15 clear bits
    EXPECT_EQ(row[41], 0x00);
  }
}

TEST(AmigaModes, RegistrationHeadersAndDisplayModesOfEveryMode) {
  InitializeDestEngines();
  RegisterAmigaDestEngines();
  // platform, mode, native size, BMHD aspect, CAMG of the default conversion, planes, pad byte
  using TRow = std::tuple<std::string, std::string, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, int32_t>;
  const std::vector<TRow> rows = {
      {"Amiga OCS", "320x200x6 NTSC LowRes", 320, 200, 6, 7, 0x11800, 6, 0},
      {"Amiga OCS", "320x400x6 NTSC LowRes Laced", 320, 400, 12, 7, 0x11804, 6, 0},
      {"Amiga OCS", "640x200x4 NTSC HiRes", 640, 200, 3, 7, 0x19000, 4, 0},
      {"Amiga OCS", "640x400x4 NTSC HiRes Laced", 640, 400, 6, 7, 0x19004, 4, 0},
      {"Amiga OCS", "320x256x6 PAL LowRes", 320, 256, 26, 25, 0x21800, 6, 0},
      {"Amiga OCS", "320x512x6 PAL LowRes Laced", 320, 512, 52, 25, 0x21804, 6, 0},
      {"Amiga OCS", "640x256x4 PAL HiRes", 640, 256, 13, 25, 0x29000, 4, 0},
      {"Amiga OCS", "640x512x4 PAL HiRes Laced", 640, 512, 26, 25, 0x29004, 4, 0},
      {"Amiga ECS", "320x200x6 NTSC LowRes", 320, 200, 6, 7, 0x11800, 6, 0},
      {"Amiga ECS", "320x400x6 NTSC LowRes Laced", 320, 400, 12, 7, 0x11804, 6, 0},
      {"Amiga ECS", "640x200x4 NTSC HiRes", 640, 200, 3, 7, 0x19000, 4, 0},
      {"Amiga ECS", "640x400x4 NTSC HiRes Laced", 640, 400, 6, 7, 0x19004, 4, 0},
      {"Amiga ECS", "1280x200x2 NTSC SuperHiRes", 1280, 200, 3, 14, 0x19020, 2, 0},
      {"Amiga ECS", "1280x400x2 NTSC SuperHiRes Laced", 1280, 400, 3, 7, 0x19024, 2, 0},
      {"Amiga ECS", "320x256x6 PAL LowRes", 320, 256, 26, 25, 0x21800, 6, 0},
      {"Amiga ECS", "320x512x6 PAL LowRes Laced", 320, 512, 52, 25, 0x21804, 6, 0},
      {"Amiga ECS", "640x256x4 PAL HiRes", 640, 256, 13, 25, 0x29000, 4, 0},
      {"Amiga ECS", "640x512x4 PAL HiRes Laced", 640, 512, 26, 25, 0x29004, 4, 0},
      {"Amiga ECS", "1280x256x2 PAL SuperHiRes", 1280, 256, 13, 50, 0x29020, 2, 0},
      {"Amiga ECS", "1280x512x2 PAL SuperHiRes Laced", 1280, 512, 13, 25, 0x29024, 2, 0},
      {"Amiga AGA", "320x200x8 DBLNTSC LowRes", 320, 200, 6, 7, 0x91800, 8, 128},
      {"Amiga AGA", "320x400x8 DBLNTSC LowRes NoFlicker", 320, 400, 12, 7, 0x91804, 8, 128},
      {"Amiga AGA", "320x800x8 DBLNTSC LowRes Laced", 320, 800, 24, 7, 0x91805, 8, 128},
      {"Amiga AGA", "640x200x8 DBLNTSC HiRes", 640, 200, 3, 7, 0x99800, 8, 128},
      {"Amiga AGA", "640x400x8 DBLNTSC HiRes NoFlicker", 640, 400, 6, 7, 0x99804, 8, 128},
      {"Amiga AGA", "640x800x8 DBLNTSC HiRes Laced", 640, 800, 12, 7, 0x99805, 8, 128},
      {"Amiga AGA", "320x256x8 DBLPAL LowRes", 320, 256, 26, 25, 0xA1800, 8, 128},
      {"Amiga AGA", "320x512x8 DBLPAL LowRes NoFlicker", 320, 512, 52, 25, 0xA1804, 8, 128},
      {"Amiga AGA", "320x1024x8 DBLPAL LowRes Laced", 320, 1024, 104, 25, 0xA1805, 8, 128},
      {"Amiga AGA", "640x256x8 DBLPAL HiRes", 640, 256, 13, 25, 0xA9800, 8, 128},
      {"Amiga AGA", "640x512x8 DBLPAL HiRes NoFlicker", 640, 512, 26, 25, 0xA9804, 8, 128},
      {"Amiga AGA", "640x1024x8 DBLPAL HiRes Laced", 640, 1024, 52, 25, 0xA9805, 8, 128},
  };
  const TCvDestEngineList& list = EngineList();
  std::map<std::string, int32_t> next;
  // A picture smaller than every mode: the page size stays the mode's own.
  const TBitmap32 picture = ColorfulPicture(24, 10);
  // Rows must be listed in each platform's registration order, because next[platform] supplies the
  // subtype index that each row is checked against.
  for (const auto& [platform, mode, width, height, xAspect, yAspect, camg, planes, pad] : rows) {
    SCOPED_TRACE(platform + " " + mode);
    const int32_t p = list.IndexOfPlatform(platform);
    ASSERT_GE(p, 0);
    // Post-increment hands this row the current index and advances the counter for the platform's
    // next row.
    const int32_t m = next[platform]++;
    ASSERT_LT(m, list.GetSubTypes(p)->Count());
    const TCvDestEngineClass* engineClass = list.GetSubTypes(p)->GetEngineClass(m);
    EXPECT_EQ(list.GetSubTypes(p)->Strings(m), mode);
    EXPECT_EQ(engineClass->GetPlatformName(), platform);
    EXPECT_EQ(engineClass->GetPreviewZoom(), 1);
    std::unique_ptr<TCvDestEngine> engine = engineClass->Create();
    // The default conversion is used here, so the CAMG column records each mode's own default
    // display mode, including HAM for the six-plane low-res rows.
    const TRun run = ConvertWithEngine(*engine, picture);
    EXPECT_EQ(CvPairLow(run.Options->GetDefaultSize()), width);
    EXPECT_EQ(CvPairHigh(run.Options->GetDefaultSize()), height);
    const auto chunks = ChunkMap(run.File());
    const TBMHD bmhd = ReadBMHD(chunks.at("BMHD"));
    // The BMHD size is the picture's, while the page fields carry the mode's native size.
    EXPECT_EQ(bmhd.Width, 24);
    EXPECT_EQ(bmhd.Height, 10);
    EXPECT_EQ(bmhd.PageWidth, width);
    EXPECT_EQ(bmhd.PageHeight, height);
    EXPECT_EQ(bmhd.XAspect, xAspect);
    EXPECT_EQ(bmhd.YAspect, yAspect);
    EXPECT_EQ(bmhd.Planes, planes);
    EXPECT_EQ(bmhd.Pad, pad);
    EXPECT_EQ(bmhd.Masking, 0);
    EXPECT_EQ(bmhd.Transparent, 0);
    EXPECT_EQ(BE32(chunks.at("CAMG"), 0), camg);
  }
  // Each platform must have exactly as many subtypes as it has rows, so a mode registered but not
  // tabled fails here.
  for (const auto& [platform, count] : next) EXPECT_EQ(list.GetSubTypes(list.IndexOfPlatform(platform))->Count(), count);
  // Re-initialising afterwards presumably leaves the engine list without the Amiga registrations
  // made here, so later tests do not start from this test's state.
  InitializeDestEngines();
}

TEST(AmigaModes, LacedHeightsRoundUpToEven) {
  // The height is set and read back through the options, so the rounding seen is the options' own
  // adjustment for the mode.
  const auto height = [](TCvDestEngine&& AEngine, int32_t AValue) {
    auto options = AEngine.CreateOptions();
    options->SetHeight(AValue);
    return options->GetHeight();
  };
  // Laced modes and AGA's NoFlicker and Laced modes round an odd height up to the next even one.
  // Non-laced modes such as 320x256 keep 401.
  EXPECT_EQ(height(TCvAmigaOCSNTSC320x400Engine(), 401), 402);
  EXPECT_EQ(height(TCvAmigaECSPAL640x512Engine(), 401), 402);
  EXPECT_EQ(height(TCvAmigaECSNTSC1280x400Engine(), 401), 402);
  EXPECT_EQ(height(TCvAmigaOCSPAL320x256Engine(), 401), 401);
  EXPECT_EQ(height(TCvAmigaAGANTSC320x400Engine(), 401), 402);  // NoFlicker
  EXPECT_EQ(height(TCvAmigaAGAPAL640x1024Engine(), 511), 512);  // Laced
  EXPECT_EQ(height(TCvAmigaAGAPAL320x256Engine(), 401), 401);
}

TEST(AmigaModes, ECSModeOfAnOCSSizeWritesTheSameFile) {
  const TBitmap32 picture = ColorfulPicture(40, 20);
  for (bool ehb : {false, true}) {
    // Each mode is tried twice: HAM6 with EHB off, then EHB with HAM6 off. The same comment gives
    // both files an identical ANNO chunk.
    const auto setup = [&](TCvDestEngineOptions& o) {
      o.SetHAM6(!ehb);
      o.SetEHB(ehb);
      o.SetComment("same");
    };
    const TRun ocs = ConvertWith<TCvAmigaOCSPAL320x256Engine>(picture, setup);
    const TRun ecs = ConvertWith<TCvAmigaECSPAL320x256Engine>(picture, setup);
    // At the same PAL 320x256 size, the OCS and ECS engines must produce byte-identical files;
    // only the platform names differ.
    EXPECT_EQ(ocs.File(), ecs.File()) << ehb;
  }
  EXPECT_EQ(TCvAmigaECSPAL320x256Engine().GetPlatformName(), "Amiga ECS");
  EXPECT_EQ(TCvAmigaOCSPAL320x256Engine().GetPlatformName(), "Amiga OCS");
}

TEST(AmigaPaths, DefaultLowResIsHAM6WithAtMost16BaseColours) {
  const TRun run = ConvertWith<TCvAmigaOCSPAL320x256Engine>(ColorfulPicture(64, 32));
  const auto chunks = ChunkMap(run.File());
  EXPECT_EQ(ReadBMHD(chunks.at("BMHD")).Planes, 6);
  // 0x21800 matches the PAL LowRes row of the mode table, the default HAM6 display mode.
  EXPECT_EQ(BE32(chunks.at("CAMG"), 0), 0x21800u);
  // HAM6 keeps at most 16 base colours, so at most 48 CMAP bytes, and the written map must match
  // the options' palette exactly.
  EXPECT_LE(chunks.at("CMAP").size(), 48u);
  EXPECT_EQ(chunks.at("CMAP").size(), size_t(run.Options->GetPalette()->Count()) * 3);
  // The default fill colour black is base colour 0, where every line starts.
  EXPECT_EQ(TBytes(chunks.at("CMAP").begin(), chunks.at("CMAP").begin() + 3), (TBytes{0, 0, 0}));
}

TEST(AmigaPaths, ExtraHalfBriteWrites32ColoursAndUsesTheHalves) {
  const TRun run = ConvertWith<TCvAmigaOCSPAL320x256Engine>(ColorfulPicture(64, 32), [](TCvDestEngineOptions& o) {
    o.SetHAM6(false);
    o.SetEHB(true);
  });
  const auto chunks = ChunkMap(run.File());
  EXPECT_EQ(ReadBMHD(chunks.at("BMHD")).Planes, 6);
  // The EHB display mode differs from the HAM6 one; CAMG must carry 0x21080.
  EXPECT_EQ(BE32(chunks.at("CAMG"), 0), 0x21080u);
  // The palette has 64 entries, but only the 32 full colours are written (96 bytes), because the
  // upper half is derived from them.
  ASSERT_EQ(chunks.at("CMAP").size(), 96u);
  const TCvPalette256* palette = run.Options->GetPalette();
  ASSERT_EQ(palette->Count(), 64);
  for (int32_t i = 0; i < 32; ++i) {
    const TCvStdRGBColor full = palette->GetStdRGB(i), half = palette->GetStdRGB(32 + i);
    EXPECT_EQ(RgbBytes(full), TBytes(chunks.at("CMAP").begin() + 3 * i, chunks.at("CMAP").begin() + 3 * i + 3));
    // Each half is derived on the 4-bit scale and rounded down. For example, a component of 255
    // gives 15, then 7, then 119.
    EXPECT_EQ(RgbBytes(half), (TBytes{uint8_t(full.R / 17 / 2 * 17), uint8_t(full.G / 17 / 2 * 17),
                                 uint8_t(full.B / 17 / 2 * 17)}));
  }
  const std::vector<int32_t> indexes = BodyIndexes(chunks);
  // Some pixel index of 32 or more shows the conversion really chose half-bright colours.
  EXPECT_LE(*std::max_element(indexes.begin(), indexes.end()), 63);
  EXPECT_GE(*std::max_element(indexes.begin(), indexes.end()), 32);
}

TEST(AmigaPaths, ExtraHalfBriteWithFewColoursPadsWithBlackNeverChosen) {
  const TBitmap32 picture = MakePicture(12, 4, [](int32_t x, int32_t) {
    // There are three flat colours, so the 32 slots are padded with black. Any slot whose position
    // within its half is 3 or more is padding.
    return x < 4 ? CvColor32(0xFF, 0x88, 0x00) : x < 8 ? CvColor32(0x22, 0x44, 0xEE) : CvColor32(0xFF, 0xFF, 0xFF);
  });
  const TRun run = ConvertWith<TCvAmigaOCSPAL320x256Engine>(picture, [](TCvDestEngineOptions& o) {
    o.SetHAM6(false);
    o.SetEHB(true);
    o.SetPaletteUsage(TCvPaletteUsage::puAllColors);
  });
  const TCvPalette256* palette = run.Options->GetPalette();
  ASSERT_EQ(palette->Count(), 64);
  for (int32_t i = 0; i < 64; ++i) {
    const bool padding = i % 32 >= 3;
    // Padding entries, and their halves in the upper 32, are marked Skip so the matcher never
    // picks them.
    EXPECT_EQ(palette->PColors(i)->Skip, padding) << i;
    if (padding) {
      EXPECT_EQ(RgbBytes(palette->GetStdRGB(i)), (TBytes{0, 0, 0})) << i;
    }
  }
  const auto chunks = ChunkMap(run.File());
  const std::vector<int32_t> indexes = BodyIndexes(chunks);
  // Only the three real colours appear in the body: neither padding nor half entries are used.
  EXPECT_EQ(std::set<int32_t>(indexes.begin(), indexes.end()), (std::set<int32_t>{0, 1, 2}));
}

TEST(AmigaPaths, OnePlaneConvertsAsBlackAndWhite) {
  const TRun run = ConvertWith<TCvAmigaOCSPAL640x256Engine>(ColorfulPicture(32, 8), [](TCvDestEngineOptions& o) {
    // A single plane leaves room for two colours only, so the options switch to black-and-white
    // mode and CMAP is exactly black then white.
    o.SetPlaneCount(1);
  });
  EXPECT_EQ(run.Options->PaletteMode(), TCvPaletteMode::pmBlackWhite);
  const auto chunks = ChunkMap(run.File());
  EXPECT_EQ(ReadBMHD(chunks.at("BMHD")).Planes, 1);
  EXPECT_EQ(chunks.at("CMAP"), (TBytes{0, 0, 0, 255, 255, 255}));
}

TEST(AmigaPaths, UsageZeroPutsTheFillColourFirst) {
  // The fill colour is far from every colour of the picture, so nothing but
  // the fill colour step puts it into the colour map.
  const TBitmap32 picture = MakePicture(32, 8, [](int32_t x, int32_t y) {
    return CvColor32(uint8_t(128 + x * 4), uint8_t(200 + y * 4), uint8_t(255 - x * 2));
  });
  struct TCase {
    const char* Name;
    bool EHB;
    int32_t Planes;
    size_t CmapBytes;
  };
  for (const TCase& c : {TCase{"4 planes", false, 4, 48u}, TCase{"extra-half-brite", true, 6, 96u}}) {
    SCOPED_TRACE(c.Name);
    const TRun run = ConvertWith<TCvAmigaOCSPAL320x256Engine>(picture, [&](TCvDestEngineOptions& o) {
      NoHam(o);
      o.SetEHB(c.EHB);
      o.SetPlaneCount(4);
      // Colour usage "less one" keeps a slot that the fill colour takes as entry 0.
      o.SetPaletteUsage(TCvPaletteUsage::puColorsLessOne);
      o.SetFillColor(0x346698);
    });
    const auto chunks = ChunkMap(run.File());
    EXPECT_EQ(ReadBMHD(chunks.at("BMHD")).Planes, c.Planes);
    ASSERT_EQ(chunks.at("CMAP").size(), c.CmapBytes);
    // The fill colour is rounded to 12 bits: 0x34 (52) becomes 3 * 17 = 0x33, 0x66 is already 6 *
    // 17, and 0x98 (152) becomes 9 * 17 = 0x99.
    EXPECT_EQ(TBytes(chunks.at("CMAP").begin(), chunks.at("CMAP").begin() + 3), (TBytes{0x33, 0x66, 0x99}));
    for (uint8_t b : chunks.at("CMAP")) EXPECT_EQ(b % 17, 0);  // 12-bit colours
  }
}

TEST(AmigaPaths, ThreeExactColoursGiveTwoPlanes) {
  const TBitmap32 picture = MakePicture(9, 3, [](int32_t x, int32_t) {
    // Every component is a multiple of 17, so each colour is exact in 12 bits and the CMAP entries
    // must equal the pixels byte for byte.
    return x < 3 ? CvColor32(0x11, 0x22, 0x33) : x < 6 ? CvColor32(0xCC, 0x00, 0x44) : CvColor32(0xEE, 0xFF, 0x77);
  });
  const TRun run = ConvertWith<TCvAmigaOCSNTSC640x200Engine>(picture, [](TCvDestEngineOptions& o) {
    o.SetPaletteUsage(TCvPaletteUsage::puAllColors);
  });
  const auto chunks = ChunkMap(run.File());
  // Three colours need two planes, and CMAP holds only the three used entries, 9 bytes.
  EXPECT_EQ(ReadBMHD(chunks.at("BMHD")).Planes, 2);
  ASSERT_EQ(chunks.at("CMAP").size(), 9u);  // one pad byte follows (checked by the chunk walk)
  const std::vector<int32_t> indexes = BodyIndexes(chunks);
  for (int32_t x = 0; x < 9; ++x) {
    const TBytes& cmap = chunks.at("CMAP");
    const size_t i = size_t(indexes[size_t(x)]) * 3;
    const TColor32 c = picture.GetPixel(x, 0);
    EXPECT_EQ(TBytes(cmap.begin() + long(i), cmap.begin() + long(i) + 3),
              (TBytes{RedComponent(c), GreenComponent(c), BlueComponent(c)}));
  }
}

TEST(AmigaPaths, AGAPaletteFilesAreMarkedInThePadByte) {
  const TRun run = ConvertWith<TCvAmigaAGAPAL320x256Engine>(ColorfulPicture(32, 16), NoHam);
  const auto chunks = ChunkMap(run.File());
  const TBMHD bmhd = ReadBMHD(chunks.at("BMHD"));
  // AGA palette files put 128 in the BMHD pad byte. Without HAM, the display mode is 0xA1000
  // instead of the default 0xA1800 from the mode table.
  EXPECT_EQ(bmhd.Pad, 128);
  EXPECT_EQ(BE32(chunks.at("CAMG"), 0), 0xA1000u);
  EXPECT_EQ(chunks.at("CMAP").size(), size_t(run.Options->GetPalette()->Count()) * 3);
  EXPECT_LE(run.Options->GetPalette()->Count(), 256);
}

TEST(AmigaPaths, SuperHiResBrightModeChoosesCornerColours) {
  for (TCvPaletteUsage usage : {TCvPaletteUsage::puBorderAndColorsLessOne, TCvPaletteUsage::puColorsLessOne}) {
    const TRun run = ConvertWith<TCvAmigaECSPAL1280x256Engine>(ColorfulPicture(48, 16), [&](TCvDestEngineOptions& o) {
      o.SetPaletteUsage(usage);
      o.SetFillColor(0x000000);
    });
    // SuperHiRes takes the bright brute-force palette mode, whichever palette usage is set.
    EXPECT_EQ(run.Options->PaletteMode(), TCvPaletteMode::pmColorBrightBruteforce);
    const auto chunks = ChunkMap(run.File());
    EXPECT_EQ(ReadBMHD(chunks.at("BMHD")).Planes, 2);
    const TBytes& cmap = chunks.at("CMAP");
    ASSERT_EQ(cmap.size(), 12u);
    // Each channel is a multiple of 85 (0, 85, 170 or 255), and four such colours fill the two
    // planes' 12 bytes.
    for (uint8_t b : cmap) EXPECT_EQ(b % 85, 0);  // 6-bit colours
    std::set<uint32_t> colours;  // $RRGGBB
    for (size_t i = 0; i < 12; i += 3) colours.insert(uint32_t(cmap[i] << 16 | cmap[i + 1] << 8 | cmap[i + 2]));
    if (usage == TCvPaletteUsage::puColorsLessOne) {
      // Three quantised colours after the fill colour, which may repeat one of them.
      EXPECT_EQ(TBytes(cmap.begin(), cmap.begin() + 3), (TBytes{0, 0, 0}));
    } else {
      // The best set of four that holds the border colour.
      EXPECT_EQ(colours.size(), 4u);
      // With the border usage the four colours are all distinct, and black, the fill colour, is
      // one of them.
      EXPECT_TRUE(colours.count(0));
    }
  }
}

TEST(AmigaPaths, FixedPaletteTooLargeForTheModeIsAClearError) {
  // engine, EHB, usage, fixed colours, limit named ("" when it fits)
  struct TCase {
    std::function<std::unique_ptr<TCvDestEngine>()> Engine;
    bool EHB;
    TCvPaletteUsage Usage;
    int32_t Fixed;
    std::string Limit;
  };
  const auto low = [] { return std::unique_ptr<TCvDestEngine>(new TCvAmigaOCSPAL320x256Engine); };
  // A limit is the mode's colour count: 64 for six planes, 16, 4, 256, then 32 for EHB. Colour
  // usage "less one" under EHB lowers the limit to 31, because one slot is kept for the fill
  // colour.
  const std::vector<TCase> cases = {
      {low, false, TCvPaletteUsage::puAllColors, 70, "64"},
      {low, false, TCvPaletteUsage::puAllColors, 64, ""},
      {[] { return std::unique_ptr<TCvDestEngine>(new TCvAmigaOCSPAL640x256Engine); }, false,
       TCvPaletteUsage::puAllColors, 20, "16"},
      {[] { return std::unique_ptr<TCvDestEngine>(new TCvAmigaECSPAL1280x256Engine); }, false,
       TCvPaletteUsage::puAllColors, 5, "4"},
      {[] { return std::unique_ptr<TCvDestEngine>(new TCvAmigaAGAPAL320x256Engine); }, false,
       TCvPaletteUsage::puAllColors, 300, "256"},
      {low, true, TCvPaletteUsage::puAllColors, 33, "32"},
      {low, true, TCvPaletteUsage::puAllColors, 32, ""},
      {low, true, TCvPaletteUsage::puColorsLessOne, 32, "31"},
  };
  const TBitmap32 picture = ColorfulPicture(16, 8);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Limit + " " + std::to_string(c.Fixed));
    std::unique_ptr<TCvDestEngine> engine = c.Engine();
    auto options = engine->CreateOptions();
    NoHam(*options);
    options->SetEHB(c.EHB);
    // Plain colour mode makes the fixed palette, not a computed one, the subject of the limit
    // check.
    options->SetPaletteMode(TCvPaletteMode::pmColor);
    options->SetPaletteUsage(c.Usage);
    FillFixed(*options, c.Fixed);
    const std::atomic<bool> cancel{false};
    TCvDestProgress progress;
    std::unique_ptr<TCvStreamList> streams;
    if (c.Limit.empty()) {
      EXPECT_NO_THROW(engine->Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams));
      continue;
    }
    try {
      engine->Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      // The message must name the limit between spaces, so "64" cannot be matched inside another
      // number, and must also name the fixed palette's size.
      EXPECT_NE(std::string(e.what()).find(" " + c.Limit + " "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(std::to_string(c.Fixed)), std::string::npos) << e.what();
    }
    // A refused conversion must leave no output stream.
    EXPECT_FALSE(streams);
  }
}
