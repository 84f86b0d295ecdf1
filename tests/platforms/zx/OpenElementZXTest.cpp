// Readers of the ElementZX files: what they say of the files of
// tests/data/zx (whose pixels and damaged copies the walk over tests/data
// checks), the plane counts of the HGFX sizes, the key colour of the
// layered files, round trips through the writers in every mode and
// setting, and the ZX readers that open the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "FullSweep.h"
#include "OpenTestSupport.h"
#include "ScreenFixtureSupport.h"
#include "WriterTestSupport.h"
#include "platforms/zx/CvOpenPlatformElementZX.h"
#include "platforms/zx/CvOpenPlatformElementZXHAM.h"
#include "platforms/zx/CvOpenPlatformZXScreens.h"
#include "platforms/zx/CvPlatformElementZX.h"
#include "platforms/zx/CvSavePlatformElementZX.h"
#include "platforms/zx/CvSavePlatformElementZXHGFX.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace open_element_zx_test {

using namespace open_test;
using namespace CvOpenPlatformElementZX;

namespace {

using screen_fixture::MakeFile;

// Loads a fresh palette on each call and returns the RGB of colour number AColor.
TCvStdRGBColor BaseColour(int32_t AColor) {
  TCvPalette256 base;
  CvPlatformElementZX::LoadElementZXPalette(base);
  return base.GetStdRGB(AColor);
}

// What a reader says of a file of tests/data/zx (the walk over tests/data
// checks its pixels), and the bits per pixel of its picture.
struct TDescribedFile {
  screen_fixture::TDescribed File;
  // The bits per pixel the loaded picture must report.
  int32_t Bits;
};

// Each entry holds the data file path, the reader factory, the expected description, the extension
// and the pixel aspect. All 512-wide modes report aspect 1x2; the 512x384 mode reports 1x1.
std::vector<TDescribedFile> Described() {
  using PA = TCvPixelAspect;
  const std::string platform = "EleMeNt ZX/MB03+ ";
  return {
      {{"zx/elementzx.gsc", MakeReader<TCvElementZXSCRGigaEngine>, platform + "256x192x4@2 gigascreen image", ".gsc",
        PA::pa1x1}, 8},
      {{"zx/elementzx.skl", MakeReader<TCvElementZXSCRLayerEngine>, platform + "256x192x4@2 Layer image", ".skl",
        PA::pa1x1}, 4},
      {{"zx/elementzx.thc", MakeReader<TCvElementZXTimexHiColorEngine>, platform + "256x192x4 Timex HiColor image",
        ".thc", PA::pa1x1}, 4},
      {{"zx/elementzx.rad", MakeReader<TCvElementZXRadastanEngine>, "ZX Spectrum 128x96x4 Radastan image", ".rad",
        PA::pa1x1}, 4},
      {{"zx/elementzx_bw.hrc", MakeReader<TCvElementZXHRCEngine>, platform + "512x192x1 HRC image", ".hrc",
        PA::pa1x2}, 1},
      {{"zx/elementzx.hrc", MakeReader<TCvElementZXHRCEngine>, platform + "512x192x4 HRC image", ".hrc", PA::pa1x2},
       4},
      {{"zx/elementzx.hgs", MakeReader<TCvElementZXHRCGigaEngine>, platform + "512x192x4@2 HRC gigascreen image",
        ".hgs", PA::pa1x2}, 8},
      {{"zx/elementzx.hkl", MakeReader<TCvElementZXHRCLayerEngine>, platform + "512x192x4@2 HRC KLayer image",
        ".hkl", PA::pa1x2}, 4},
      {{"zx/elementzx.hrx", MakeReader<TCvElementZXHRXCEngine>, platform + "512x192x4 HRXC image", ".hrx",
        PA::pa1x2}, 8},
      {{"zx/elementzx.xkl", MakeReader<TCvElementZXHRXCLayerEngine>, platform + "512x192x4@2 HRXC KLayer image",
        ".xkl", PA::pa1x2}, 8},
      // Three planes open as an 8-bit picture.
      {{"zx/elementzx.hgl", MakeReader<TCvElementZXHGFX256x192Engine>, platform + "256x192x3 HGFX image", ".hgl",
        PA::pa1x1}, 8},
      {{"zx/elementzx.hgh", MakeReader<TCvElementZXHGFX512x192Engine>, platform + "512x192x1 HGFX image", ".hgh",
        PA::pa1x2}, 1},
      {{"zx/elementzx.shr", MakeReader<TCvElementZXHGFX512x384Engine>, platform + "512x384x2 HGFX image", ".shr",
        PA::pa1x1}, 4},
      {{"zx/elementzx.ham", MakeReader<TCvElementZXHGFXHAM256x192Engine>, platform + "256x192x8 HGFX HAM image",
        ".ham", PA::pa1x1}, 24},
      {{"zx/elementzx_wide.ham", MakeReader<TCvElementZXHGFXHAM512x192Engine>,
        platform + "512x192x8 HGFX HAM image", ".ham", PA::pa1x2}, 24},
  };
}

}  // namespace

TEST(OpenElementZX, ReadersDescribeTheirFiles) {
  for (const TDescribedFile& f : Described()) {
    screen_fixture::ExpectDescribes(f.File);
    // Besides the description checked above, each file must load with the expected bits per pixel.
    TExactSource source(screen_fixture::DataFile(f.File.Path), "pic");
    EXPECT_EQ(f.File.Make(*source)->Load()->BitsPerPixel(), f.Bits) << f.File.Path;
  }
}

TEST(OpenElementZX, HGFXSizesGiveThePlaneCount) {
  // Every size P * W * H / 8 + 3 * 2^P is claimed by its reader alone and
  // opens with P bits per pixel (stored as 1, 4 or 8) and 2^P colours.
  struct TReader {
    std::function<TCvDetectResult(TCvLoadSource&)> Detect;
    std::function<std::unique_ptr<TCvSourceEngine>(TCvLoadSource&)> Make;
    int32_t Width, Height, MaxPlanes;
    const char* Extension;
  };
  const TReader readers[] = {
      {TCvElementZXHGFX256x192Engine::Detect, MakeReader<TCvElementZXHGFX256x192Engine>, 256, 192, 8, ".hgl"},
      {TCvElementZXHGFX512x192Engine::Detect, MakeReader<TCvElementZXHGFX512x192Engine>, 512, 192, 8, ".hgh"},
      {TCvElementZXHGFX512x384Engine::Detect, MakeReader<TCvElementZXHGFX512x384Engine>, 512, 384, 4, ".shr"}};
  // Indexed by plane count: planes 1 are stored in 1 bit; 2 and 4 in 4 bits; 3 and 5..8 in 8 bits.
  // Index 0 is unused.
  const int32_t stored[] = {0, 1, 4, 8, 4, 8, 8, 8, 8};
  const std::function<int32_t(int64_t)> planeCounts[] = {GetHGFXPlaneCount256x192, GetHGFXPlaneCount512x192,
                                                         GetHGFXPlaneCount512x384};
  for (size_t r = 0; r < 3; ++r) {
    const TReader& reader = readers[r];
    for (int32_t planes = 1; planes <= 8; ++planes) {
      // For example, 256 x 192 with one plane is 6144 + 3 * 2 = 6150 bytes.
      const int64_t size = CvPlatformElementZX::GetHGFXFileSize(reader.Width, reader.Height, planes);
      SCOPED_TRACE(std::string(reader.Extension) + " planes " + std::to_string(planes));
      // The 512 x 384 reader accepts at most 4 planes; larger plane counts give a plane count of 0
      // and no claim.
      const bool valid = planes <= reader.MaxPlanes;
      EXPECT_EQ(planeCounts[r](size), valid ? planes : 0);
      // A size that is one byte off either way gives no plane count.
      EXPECT_EQ(planeCounts[r](size - 1), 0);
      EXPECT_EQ(planeCounts[r](size + 1), 0);
      TExactSource source(TBytes(size_t(size), 0x33), std::string("pic") + reader.Extension);
      // No two readers may claim the same size, so a file is never ambiguous among them.
      for (size_t other = 0; other < 3; ++other)
        if (other != r) {
          EXPECT_TRUE(readers[other].Detect(*source).Empty()) << readers[other].Extension;
        }
      if (!valid) {
        EXPECT_TRUE(reader.Detect(*source).Empty());
        continue;
      }
      // A valid size with the reader's own extension is claimed on both grounds.
      EXPECT_EQ(reader.Detect(*source), TCvDetectResult(TCvDetectFlag::ExactSize) | TCvDetectFlag::Extension);
      auto engine = reader.Make(*source);
      auto bitmap = engine->Load();
      EXPECT_EQ(bitmap->BitsPerPixel(), stored[planes]);
      ASSERT_NE(bitmap->Palette(), nullptr);
      EXPECT_EQ(bitmap->Palette()->Count(), 1 << planes);
      // Every plane byte 0x33: pixels 0 and 1 clear in all planes, 2 and 3 set.
      EXPECT_EQ(bitmap->GetPixel(1, 0), 0);
      // (1 << planes) - 1 is the last palette entry. For example, it is 7 for three planes.
      EXPECT_EQ(bitmap->GetPixel(2, 0), (1 << planes) - 1);
    }
  }
}

TEST(OpenElementZX, KeyColourDecidesWhatShowsThrough) {
  // Layer 1, cell 0: pixel 0 ink, the others paper. Layer 0: all paper blue.
  struct TCase {
    uint8_t Key, Layer1Attr;
    int32_t Ink, Paper;  // colours of pixels 0 and 1
  };
  // The key must match a colour of layer 1, and the bright bit counts. Key 0 passes bright black
  // paper through to layer 0's blue (1). Key 5 passes dark ink 5, so pixel 0 shows layer 0 while
  // paper 3 stays. Key 13 passes bright ink, and bright black paper 8 is shown as itself.
  const TCase cases[] = {
      {0, 0x40 | (0 << 3) | 5, 13, 1},  // bright black paper goes through with key 0
      {8, 0x00 | (0 << 3) | 5, 5, 1},   // 8 reads as 0
      {5, 0x00 | (3 << 3) | 5, 1, 3},   // cyan ink is the key now
      {13, 0x40 | (0 << 3) | 5, 1, 8},  // bright cyan key; bright black paper shows
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Key));
    TExactSource source(MakeFile(13825, {{6144, 0x08}, {6912, 0x80}, {13056, c.Layer1Attr}, {13824, c.Key}}),
                        "pic.skl");
    auto bitmap = MakeReader<TCvElementZXSCRLayerEngine>(*source)->Load();
    EXPECT_EQ(bitmap->GetStdRGB(0, 0), BaseColour(c.Ink));
    EXPECT_EQ(bitmap->GetStdRGB(1, 0), BaseColour(c.Paper));
  }
}

TEST(OpenElementZX, HrxcKeyIsALayerOneIndex) {
  // Layer 1, cell 0: pixel 0 ink 3, the others paper 31; layer 0: pixel 0
  // ink 10, the others paper 21. Entries 32.. are layer 1's colours.
  struct TCase {
    uint8_t Key;
    int32_t Pixel0, Pixel1;  // reader entries
  };
  // Key 31 lets paper 31 through to layer 0's paper 21, while ink 3 shows as 32 + 3 = 35. Key 3
  // lets the ink through to layer 0's ink 10, while paper shows as 32 + 31 = 63. Key 0 matches
  // neither.
  for (const TCase& c : {TCase{31, 35, 21}, TCase{3, 10, 63}, TCase{0, 35, 63}}) {
    SCOPED_TRACE(int(c.Key));
    TBytes file = MakeFile(30913, {{0, 0x80}, {12288, 0x5A}, {15456, 0x80}, {15456 + 12288, 0xF3}});
    // Each palette block byte holds its own index within the block, with 128 added in layer 1's
    // block, so every entry can be traced.
    for (size_t i = 0; i < 96; ++i) {
      file[15360 + i] = uint8_t(i);
      file[30816 + i] = uint8_t(128 + i);
    }
    // The key is the last byte of the file.
    file.back() = c.Key;
    TExactSource source(file, "pic.xkl");
    auto bitmap = MakeReader<TCvElementZXHRXCLayerEngine>(*source)->Load();
    ASSERT_EQ(bitmap->Palette()->Count(), 64);
    EXPECT_EQ(bitmap->GetPixel(0, 0), c.Pixel0);
    EXPECT_EQ(bitmap->GetPixel(1, 0), c.Pixel1);
    // Entry e of 32.. is colour e - 32 of layer 1's block, stored B, G, R.
    const TCvStdRGBColor last = bitmap->Palette()->GetStdRGB(63);
    // Entry 63 is colour 31 of layer 1, at block bytes 93..95 stored B, G, R, so red is 128 + 95.
    EXPECT_EQ(last, (TCvStdRGBColor{uint8_t(128 + 95), uint8_t(128 + 94), uint8_t(128 + 93)}));
  }
}

TEST(OpenElementZX, KeyOutOfRangeIsNotClaimed) {
  // Registers the readers so that MatchEngines can find them in SourceEngineRegistry.
  RegisterReaders();
  struct TCase {
    size_t Size;
    uint8_t Key;
    bool Claimed;
  };
  // The .skl and .hkl sizes accept keys up to 15; the .xkl size accepts up to 31.
  for (const TCase& c : {TCase{13825, 15, true}, TCase{13825, 16, false}, TCase{30721, 15, true},
                         TCase{30721, 16, false}, TCase{30721, 255, false}, TCase{30913, 31, true},
                         TCase{30913, 32, false}, TCase{30913, 255, false}}) {
    SCOPED_TRACE(std::to_string(c.Size) + " key " + std::to_string(c.Key));
    TBytes file(c.Size, 0);
    file[c.Size - 1] = c.Key;
    TExactSource source(file, c.Size == 13825 ? "pic.skl" : c.Size == 30721 ? "pic.hkl" : "pic.xkl");
    auto list = source->MatchEngines(SourceEngineRegistry());
    // The file counts as claimed when any reader matches it.
    EXPECT_EQ(list->GetCount() > 0, c.Claimed);
  }
}

// ---------------------------------------------------------------------------
// Round trips

namespace {

namespace W = CvSavePlatformElementZX;

struct TMode {
  std::function<std::unique_ptr<TCvDestEngine>()> Make;
  std::function<std::unique_ptr<TCvSourceEngine>(TCvLoadSource&)> Reader;  // null: the ZX readers
  int32_t Width;
  // Only the SCR and HRC modes offer black and white. The gigascreen modes have no
  // cuDarkOnlyForceBright, and the layer modes only use cuDarkAndBright.
  std::vector<TCvPaletteMode> PaletteModes;
  std::vector<TCvColorUsage> Usages;
};

std::vector<TMode> Modes() {
  using PM = TCvPaletteMode;
  using CU = TCvColorUsage;
  const std::vector<CU> all{CU::cuDarkAndBright, CU::cuDarkOnly, CU::cuDarkOnlyForceBright, CU::cuBrightOnly};
  const std::vector<CU> giga{CU::cuDarkAndBright, CU::cuDarkOnly, CU::cuBrightOnly};
  return {
      {[] { return std::make_unique<W::TCvElementZXSCREngine>(); }, nullptr, 256,
       {PM::pmBlackWhite, PM::pmGray, PM::pmColor}, all},
      {[] { return std::make_unique<W::TCvElementZXHRCEngine>(); }, MakeReader<TCvElementZXHRCEngine>, 512,
       {PM::pmBlackWhite, PM::pmGray, PM::pmColor}, all},
      {[] { return std::make_unique<W::TCvElementZXSCRGigaEngine>(); }, MakeReader<TCvElementZXSCRGigaEngine>, 256,
       {PM::pmGray, PM::pmColor}, giga},
      {[] { return std::make_unique<W::TCvElementZXHRCGigaEngine>(); }, MakeReader<TCvElementZXHRCGigaEngine>, 512,
       {PM::pmGray, PM::pmColor}, giga},
      {[] { return std::make_unique<W::TCvElementZXSCRLayerEngine>(); }, MakeReader<TCvElementZXSCRLayerEngine>, 256,
       {PM::pmGray, PM::pmColor}, {CU::cuDarkAndBright}},
      {[] { return std::make_unique<W::TCvElementZXHRCLayerEngine>(); }, MakeReader<TCvElementZXHRCLayerEngine>, 512,
       {PM::pmGray, PM::pmColor}, {CU::cuDarkAndBright}},
  };
}

// A horizontal ramp in red, a vertical one in green and stripes in blue. Both sizes must be above
// 1, or the ramps divide by zero. x = AWidth - 1 gives 255.
TBitmap32 Picture(int32_t AWidth, int32_t AHeight) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x)
      picture.ScanLine(y)[x] = CvColor32(uint8_t(x * 255 / (AWidth - 1)), uint8_t(y * 255 / (AHeight - 1)),
                                         uint8_t(((x / 5) * 97 + y * 13) & 0xFF));
  return picture;
}

}  // namespace

TEST(OpenElementZX, WrittenFilesOpenAsTheirPreview) {
  struct TSetting {
    TCvCellMethod Method;
    TCvDitherMethod Dither;
    bool operator!=(const TSetting& A) const { return Method != A.Method || Dither != A.Dither; }
  };
  const TSetting settings[] = {{TCvCellMethod::cmV1, TCvDitherMethod::dmFloydSteinberg},
                               {TCvCellMethod::cmV2, TCvDitherMethod::dmFloydSteinberg},
                               {TCvCellMethod::cmV2, TCvDitherMethod::dmOrdered4x4}};
  for (const TMode& mode : Modes()) {
    auto engine = mode.Make();
    const TBitmap32 picture = Picture(mode.Width, 192);
    for (size_t p = 0; p < mode.PaletteModes.size(); ++p)
      for (const TCvColorUsage usage : mode.Usages)
        for (const TSetting& setting : settings) {
          const TCvPaletteMode paletteMode = mode.PaletteModes[p];
          // V1 and ordered dithering once per palette mode, the HRC modes
          // (which share the converters) with V2 and the first usage: what
          // these settings change does not depend on the usage or the layout.
          if (usage != mode.Usages.front() && setting != settings[1]) continue;
          if (mode.Width == 512 && (setting.Method == TCvCellMethod::cmV1 || usage != mode.Usages.front())) continue;
          // Under the sanitizers the other usages only in the last palette
          // mode (colour), and V1 and ordered dithering take turns over the
          // palette modes: each still runs in every mode.
          if (!FullSweep() && ((usage != mode.Usages.front() && p + 1 != mode.PaletteModes.size()) ||
                               (setting != settings[1] && setting != settings[p % 2 == 0 ? 0 : 2])))
            continue;
          SCOPED_TRACE(engine->GetModeName() + " mode " + std::to_string(int(paletteMode)) + " usage " +
                       std::to_string(int(usage)) + " method " + std::to_string(int(setting.Method)) +
                       " dither " + std::to_string(int(setting.Dither)));
          const writer_test::TRun run = writer_test::RunWriter(*engine, picture, [&](TCvDestEngineOptions& o) {
            o.SetPaletteMode(paletteMode);
            o.SetColorUsage(usage);
            o.SetCellMethod(setting.Method);
            o.SetDitherMethod(setting.Dither);
          });
          const std::string extension = run.Streams->GetExtension(0);
          const TBytes file = run.File(extension);
          // Key 0 uses the file as written. The layer files also run with key 8 in the last byte,
          // which the key test shows reading like 0, so the preview must still match.
          std::vector<uint8_t> keys{0};
          if (extension == "skl" || extension == "hkl") keys.push_back(8);
          for (const uint8_t key : keys) {
            TBytes keyed = file;
            if (key) keyed.back() = key;
            TExactSource source(keyed, "pic." + extension);
            std::unique_ptr<TCvSourceEngine> reader;
            // A 6144-byte file has only a bitmap and goes to the black-and-white reader; any other
            // file without a mode reader goes to the colour reader.
            if (mode.Reader)
              reader = mode.Reader(*source);
            else if (keyed.size() == 6144)
              reader = MakeReader<CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumBWEngine>(*source);
            else
              reader = MakeReader<CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumColorEngine>(*source);
            auto bitmap = reader->Load();
            ASSERT_TRUE(bitmap);
            for (int32_t y = 0; y < picture.Height(); ++y)
              for (int32_t x = 0; x < picture.Width(); ++x) {
                // Pixels are compared as RGB where the reader shares the writer's levels, and as
                // colour numbers for the colour ZX reader.
                if (mode.Reader || keyed.size() == 6144)
                  ASSERT_EQ(bitmap->GetStdRGB(x, y), run.Result->GetStdRGB(x, y)) << x << "," << y;
                else  // the ZX reader: other levels, the same colour numbers
                  ASSERT_EQ(bitmap->GetPixel(x, y), run.Result->GetPixel(x, y)) << x << "," << y;
              }
          }
        }
  }
}

TEST(OpenElementZX, HGFXWrittenFilesOpenAsTheirPreview) {
  struct TCase {
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    std::function<std::unique_ptr<TCvSourceEngine>(TCvLoadSource&)> Reader;
    int32_t Width, Height;
    std::vector<int32_t> Planes;
    std::vector<TCvPaletteMode> Modes;
  };
  using PM = TCvPaletteMode;
  const std::vector<PM> all{PM::pmBlackWhite, PM::pmGray,  PM::pmColorBright, PM::pmColorBrightBruteforce,
                            PM::pmColor,      PM::pmCustom};
  // Every palette mode and plane count on the 256 x 192 mode; the wider
  // modes share its converter and differ in their screen.
  const TCase cases[] = {
      {[] { return std::make_unique<W::TCvElementZXHGFX256x192Engine>(); },
       MakeReader<TCvElementZXHGFX256x192Engine>, 256, 192, {1, 2, 3, 4, 8}, all},
      {[] { return std::make_unique<W::TCvElementZXHGFX512x192Engine>(); },
       MakeReader<TCvElementZXHGFX512x192Engine>, 512, 192, {2, 5, 8}, {PM::pmColor}},
      {[] { return std::make_unique<W::TCvElementZXHGFX512x384Engine>(); },
       MakeReader<TCvElementZXHGFX512x384Engine>, 512, 384, {1, 3, 4}, {PM::pmColor, PM::pmGray}},
  };
  for (const TCase& c : cases) {
    auto engine = c.Make();
    const TBitmap32 picture = Picture(c.Width, c.Height);
    for (const int32_t planes : c.Planes)
      for (const PM mode : c.Modes) {
        SCOPED_TRACE(engine->GetModeName() + " planes " + std::to_string(planes) + " mode " +
                     std::to_string(int(mode)));
        const writer_test::TRun run = writer_test::RunWriter(*engine, picture, [&](TCvDestEngineOptions& o) {
          o.SetPaletteMode(mode);
          o.SetPlaneCount(planes);
        });
        const std::string extension = run.Streams->GetExtension(0);
        TExactSource source(run.File(extension), "pic." + extension);
        auto reader = c.Reader(*source);
        // The reader must report exactly the plane count that was written, whatever the stored bit
        // depth.
        EXPECT_EQ(reader->Bits(), planes);
        auto bitmap = reader->Load();
        ASSERT_TRUE(bitmap);
        for (int32_t y = 0; y < c.Height; ++y)
          for (int32_t x = 0; x < c.Width; ++x)
            ASSERT_EQ(bitmap->GetStdRGB(x, y), run.Result->GetStdRGB(x, y)) << x << "," << y;
      }
  }
}

TEST(OpenElementZX, GigascreenReadByTheZxImgReaderGivesTheSameColourNumbers) {
  W::TCvElementZXSCRGigaEngine engine;
  const writer_test::TRun run = writer_test::RunWriter(engine, Picture(256, 192));
  const TBytes file = run.File("gsc");
  TExactSource ours(file, "pic.gsc");
  // The same bytes under an .img name, so the other reader opens them.
  TExactSource theirs(file, "pic.img");
  auto mine = MakeReader<TCvElementZXSCRGigaEngine>(*ours)->Load();
  auto img = MakeReader<CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumGigaEngine>(*theirs)->Load();
  ASSERT_TRUE(img->Frames());
  const TCvBitmap* frame0 = img->Frames()->GetBitmap(0);
  const TCvBitmap* frame1 = img->Frames()->GetBitmap(1);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      const int32_t v = mine->GetPixel(x, y);
      // The 8-bit value packs frame 0 in the high nibble and frame 1 in the low one. For example,
      // 0x3A is colour 3 in frame 0 and 10 in frame 1.
      ASSERT_EQ(v / 16, frame0->GetPixel(x, y)) << x << "," << y;
      ASSERT_EQ(v % 16, frame1->GetPixel(x, y)) << x << "," << y;
    }
}

// ImageMagick's own ZX screen reader (package imagemagick) draws a written
// 6912-byte ".scr": within every cell the pixels whose bit we set share one
// colour and those we left clear another, different one where ink and paper
// differ.
TEST(OpenElementZX, ImageMagickSeesTheSameSetAndClearPixels) {
  W::TCvElementZXSCREngine engine;
  const writer_test::TRun run = writer_test::RunWriter(engine, Picture(256, 192));
  const TBytes file = run.File("scr");
  ASSERT_EQ(file.size(), 6912u);
  TTempFolder folder;
  const std::filesystem::path in = folder.Write("pic.scr", file);
  const std::filesystem::path out = in.parent_path() / "pic.ppm";
  // Runs convert at /usr/bin and discards its error output; a non-zero exit fails the test.
  const std::string command = "/usr/bin/convert '" + in.string() + "' -depth 8 'ppm:" + out.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream ppm(out, std::ios::binary);
  std::string magic;
  int32_t width = 0, height = 0, maxval = 0;
  ppm >> magic >> width >> height >> maxval;
  // Skips the single whitespace byte between the maximum value and the binary pixel data.
  ppm.get();
  const TBytes pixels{std::istreambuf_iterator<char>(ppm), {}};
  ASSERT_EQ(magic, "P6");
  ASSERT_EQ(width, 256);
  ASSERT_EQ(height, 192);
  ASSERT_EQ(pixels.size(), size_t(256 * 192 * 3));
  const auto colourAt = [&](int32_t X, int32_t Y) {
    const uint8_t* p = pixels.data() + (size_t(Y) * 256 + size_t(X)) * 3;
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  };
  int32_t twoColourCells = 0;
  for (int32_t cy = 0; cy < 24; ++cy)
    for (int32_t cx = 0; cx < 32; ++cx) {
      const uint8_t attr = file[6144 + size_t(cy) * 32 + size_t(cx)];
      std::set<uint32_t> set, clear;
      for (int32_t y = cy * 8; y < cy * 8 + 8; ++y) {
        // A pixel row in a ZX screen lives at (y % 8) * 256 + ((y / 8) % 8) * 32 + (y / 64) * 2048
        // + cx. For example, y = 9, cx = 2 is byte 290.
        const uint8_t bits = file[size_t((y % 8) * 256 + ((y / 8) % 8) * 32 + (y / 64) * 2048 + cx)];
        for (int32_t i = 0; i < 8; ++i) ((bits >> (7 - i)) & 1 ? set : clear).insert(colourAt(cx * 8 + i, y));
      }
      ASSERT_LE(set.size(), 1u) << cx << "," << cy;
      ASSERT_LE(clear.size(), 1u) << cx << "," << cy;
      // Only cells whose ink and paper differ and that show both set and clear pixels can tell the
      // two apart.
      if ((attr & 7) != ((attr >> 3) & 7) && !set.empty() && !clear.empty()) {
        EXPECT_NE(*set.begin(), *clear.begin()) << cx << "," << cy;
        ++twoColourCells;
      }
    }
  // More than 100 such cells are required, so the comparison cannot pass on a picture with hardly
  // any two-colour cells.
  EXPECT_GT(twoColourCells, 100);
}

}  // namespace open_element_zx_test
