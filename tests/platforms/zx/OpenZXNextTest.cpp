// Readers of the ZX Spectrum Next Layer 2 and LoRes files and of the
// Radastan screen: byte-level fixtures worked out by hand from the layouts,
// which reader a size and an extension reach, the writers' files read back
// as their previews in every mode and palette mode, and damaged files.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "FullSweep.h"
#include "OpenTestSupport.h"
#include "core/CvStream.h"
#include "platforms/zx/CvOpenPlatformElementZX.h"
#include "platforms/zx/CvOpenPlatformZXNext.h"
#include "platforms/zx/CvPlatformZXNext.h"
#include "platforms/zx/CvPlatformZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformRadastan.h"
#include "platforms/zx/CvSavePlatformZXNext.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace open_zx_next_test {

using namespace open_test;
using namespace CvOpenPlatformZXNext;
using CvOpenPlatformElementZX::TCvElementZXRadastanEngine;

namespace {

struct TPoke {
  size_t Offset;
  uint8_t Value;
};

TBytes MakeFile(size_t ASize, std::initializer_list<TPoke> APokes) {
  TBytes file(ASize, 0);
  for (const TPoke& poke : APokes) file.at(poke.Offset) = poke.Value;
  return file;
}

struct TPixel {
  int32_t X, Y;
  TCvStdRGBColor Colour;
};

const TCvStdRGBColor Black{0, 0, 0};

}  // namespace

TEST(OpenZXNext, FixturesDecodeAsTheLayoutsSay) {
  struct TFixture {
    const char* FileName;
    TBytes File;
    std::type_index Reader;
    const char* Description;
    TCvPixelAspect Aspect;
    std::vector<TPixel> Pixels;
  };
  const TFixture fixtures[] = {
      // Entry 0 is the word E0 01, entry 1 the word 03 01; pixel (1, 0) is 1.
      {"pic.nxi", MakeFile(49664, {{0, 0xE0}, {1, 0x01}, {2, 0x03}, {3, 0x01}, {513, 1}, {512 + 256, 1}}),
       typeid(TCvZxSpectrumNextNxiEngine), "ZX Spectrum Next 256x192x8 image", TCvPixelAspect::pa1x1,
       {{0, 0, {255, 0, 36}}, {1, 0, {0, 0, 255}}, {0, 1, {0, 0, 255}}, {2, 0, {255, 0, 36}}}},
      // The fixed colours: FF white, 03 blue 255, 01 blue 109.
      {"pic.sl2", MakeFile(49152, {{0, 0xFF}, {1, 0x03}, {256, 0x01}}), typeid(TCvZxSpectrumNextSl2Engine),
       "ZX Spectrum Next 256x192x8 image", TCvPixelAspect::pa1x1,
       {{0, 0, {255, 255, 255}}, {1, 0, {0, 0, 255}}, {0, 1, {0, 0, 109}}, {1, 1, Black}}},
      // Column order: pixel (1, 0) is byte 256, pixel (0, 1) byte 1.
      {"pic.sl2", MakeFile(81920, {{256, 0xFF}, {1, 0x03}, {81919, 0xE0}}), typeid(TCvZxSpectrumNextSl2Engine),
       "ZX Spectrum Next 320x256x8 image", TCvPixelAspect::pa1x1,
       {{1, 0, {255, 255, 255}}, {0, 1, {0, 0, 255}}, {319, 255, {255, 0, 0}}, {0, 0, Black}}},
      {"pic.sl2", MakeFile(82432, {{256, 2}, {81920 + 4, 0x1C}, {81920 + 5, 0x00}, {81920, 0xFF}, {81921, 1}}),
       typeid(TCvZxSpectrumNextNxiEngine), "ZX Spectrum Next 320x256x8 image", TCvPixelAspect::pa1x1,
       {{1, 0, {0, 255, 0}}, {0, 0, {255, 255, 255}}}},
      // Byte columns of two pixels, the high nibble left.
      {"pic.sl2", MakeFile(81952, {{0, 0x12}, {256, 0x20}, {81922, 0xE0}, {81924, 0x03}, {81925, 0x01}}),
       typeid(TCvZxSpectrumNextNxiEngine), "ZX Spectrum Next 640x256x4 image", TCvPixelAspect::pa1x2,
       {{0, 0, {255, 0, 0}}, {1, 0, {0, 0, 255}}, {2, 0, {0, 0, 255}}, {3, 0, Black}, {0, 1, Black}}},
      {"pic.slr", MakeFile(12288, {{1, 0xFF}, {128, 0x03}}), typeid(TCvZxSpectrumNextLoRes256Engine),
       "ZX Spectrum Next 128x96x8 LoRes image", TCvPixelAspect::pa1x1,
       {{1, 0, {255, 255, 255}}, {0, 1, {0, 0, 255}}, {0, 0, Black}}},
      // Palette codes are ULAplus "v1.1" colours: 0x1C red 255, 0x03 blue 255.
      {"pic.rad", MakeFile(6160, {{0, 0x12}, {64, 0x20}, {6145, 0x1C}, {6146, 0x03}}),
       typeid(TCvElementZXRadastanEngine), "ZX Spectrum 128x96x4 Radastan image", TCvPixelAspect::pa1x1,
       {{0, 0, {255, 0, 0}}, {1, 0, {0, 0, 255}}, {0, 1, {0, 0, 255}}, {2, 0, Black}}},
  };
  RegisterReaders();
  for (const TFixture& f : fixtures) {
    SCOPED_TRACE(std::string(f.FileName) + " of " + std::to_string(f.File.size()));
    TExactSource source(f.File, f.FileName);
    auto list = source->FindEngines(SourceEngineRegistry());
    ASSERT_GE(list->GetCount(), 1);
    TCvSourceEngine* reader = list->GetEngine(0);
    EXPECT_EQ(std::type_index(typeid(*reader)), f.Reader);
    EXPECT_EQ(reader->GetDescription(), f.Description);
    EXPECT_EQ(reader->DefaultPixelAspect(), f.Aspect);
    auto bitmap = reader->Load();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width(), reader->Width());
    EXPECT_EQ(bitmap->Height(), reader->Height());
    for (const TPixel& p : f.Pixels) EXPECT_EQ(bitmap->GetStdRGB(p.X, p.Y), p.Colour) << p.X << "," << p.Y;
  }
}

TEST(OpenZXNext, SizeAndExtensionPickTheReader) {
  RegisterReaders();
  struct TCase {
    size_t Size;
    const char* Name;
    std::vector<TCandidate> Expected;
  };
  using Nxi = TCvZxSpectrumNextNxiEngine;
  using Sl2 = TCvZxSpectrumNextSl2Engine;
  using Rad = TCvElementZXRadastanEngine;
  const TCase cases[] = {
      {49664, "pic.nxi", {Candidate<Nxi>(5)}},
      {49664, "pic.sl2", {Candidate<Nxi>(1)}},
      // A palette-less 256 x 192 file under ".nxi" is the SL2 reader's.
      {49152, "pic.nxi", {Candidate<Sl2>(5)}},
      {49152, "pic.sl2", {Candidate<Sl2>(5)}},
      {49152, "pic.bin", {Candidate<Sl2>(1)}},
      {81920, "pic.sl2", {Candidate<Sl2>(5)}},
      {81920, "pic.nxi", {Candidate<Sl2>(1)}},
      {81952, "pic.sl2", {Candidate<Nxi>(5)}},
      {82432, "pic.sl2", {Candidate<Nxi>(5)}},
      {82432, "pic.nxi", {Candidate<Nxi>(1)}},
      {6160, "pic.rad", {Candidate<Rad>(5)}},
      {6160, "pic.bin", {Candidate<Rad>(1)}},
      {49663, "pic.nxi", {}},
      {82431, "pic.sl2", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " of " + std::to_string(c.Size));
    TExactSource source(TBytes(c.Size, 0x55), c.Name);
    auto list = source->MatchEngines(SourceEngineRegistry());
    EXPECT_EQ(Candidates(*list), c.Expected);
  }
}

// ---------------------------------------------------------------------------
// Round trips

namespace {

TBitmap32 Picture(int32_t AWidth, int32_t AHeight) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      const bool block = ((x / 24) + (y / 16)) % 3 == 0;
      const auto r = uint8_t(x * 255 / (AWidth - 1)), g = uint8_t(y * 255 / (AHeight - 1));
      picture.ScanLine(y)[x] = block ? CvColor32(uint8_t(r & 0x80 ? 255 : 0), 0, uint8_t(g & 0x80 ? 255 : 40))
                                     : CvColor32(r, g, uint8_t(((x / 8) * 37 + y * 3) & 0xFF));
    }
  return picture;
}

// Every stream the writer makes, read back as the first reader the
// registry offers for it, shows the writer's preview.
void ExpectRoundTrip(TCvDestEngine& AWriter, TCvPaletteType AType, TCvPaletteMode AMode, std::type_index AReader,
                     const TCvPalette256* AFixed = nullptr) {
  auto options = AWriter.CreateOptions();
  options->BeginUpdate();
  options->SetPaletteType(AType);
  options->SetPaletteMode(AMode);
  if (AFixed) options->SetFixedPalette(AFixed);
  options->EndUpdate();
  const TBitmap32 picture = Picture(options->GetWidth(), options->GetHeight());
  std::atomic<bool> cancel = false;
  TCvDestProgress progress;
  std::unique_ptr<TCvStreamList> streams;
  auto preview = AWriter.Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams);
  ASSERT_TRUE(preview && streams);
  for (int32_t i = 0; i < streams->Count(); ++i) {
    SCOPED_TRACE(streams->GetExtension(i));
    const TCvStream* stream = streams->GetStream(i);
    const TBytes file(stream->Memory(), stream->Memory() + stream->Size());
    TExactSource source(file, "pic." + streams->GetExtension(i));
    auto list = source->FindEngines(SourceEngineRegistry());
    ASSERT_GE(list->GetCount(), 1);
    TCvSourceEngine* reader = list->GetEngine(0);
    // A file without a palette goes to the palette-less reader.
    if (streams->GetExtension(i) == "sl2" && AType == TCvPaletteType::ptRGB332)
      EXPECT_EQ(std::type_index(typeid(*reader)), std::type_index(typeid(TCvZxSpectrumNextSl2Engine)));
    else
      EXPECT_EQ(std::type_index(typeid(*reader)), AReader);
    ExpectSameColors(*preview, *reader->Load());
  }
}

}  // namespace

TEST(OpenZXNext, WrittenFilesReadBackAsThePreview) {
  RegisterReaders();
  using namespace CvSavePlatformZxSpectrumNext;
  TCvZxSpectrumNext256x192x8Engine nxi;
  TCvZxSpectrumNext320x256x8Engine wide;
  TCvZxSpectrumNext640x256x4Engine wide4;
  TCvZxSpectumNextLoRes4Engine loRes4;
  TCvZxSpectumNextLoRes8Engine loRes8;
  CvSavePlatformElementZX::TCvElementZXRadastanEngine radastan;
  const TCvPaletteMode allModes[] = {TCvPaletteMode::pmBlackWhite, TCvPaletteMode::pmGray, TCvPaletteMode::pmColor,
                                     TCvPaletteMode::pmCustom};
  struct TCase {
    TCvDestEngine* Writer;
    std::vector<TCvPaletteType> Types;
    int32_t ModeCount;
    std::type_index Reader;
  };
  const TCase cases[] = {
      {&nxi, {TCvPaletteType::ptRGB332, TCvPaletteType::ptRGB333}, 4, typeid(TCvZxSpectrumNextNxiEngine)},
      {&wide, {TCvPaletteType::ptRGB332, TCvPaletteType::ptRGB333}, 4, typeid(TCvZxSpectrumNextNxiEngine)},
      {&wide4, {TCvPaletteType::ptRGB333}, 4, typeid(TCvZxSpectrumNextNxiEngine)},
      {&loRes4, {TCvPaletteType::ptRGB333}, 4, typeid(TCvElementZXRadastanEngine)},
      {&radastan, {TCvPaletteType::ptRGB333}, 4, typeid(TCvElementZXRadastanEngine)},
      {&loRes8, {TCvPaletteType::ptRGB332}, 3, typeid(TCvZxSpectrumNextLoRes256Engine)},
  };
  for (const TCase& c : cases)
    for (size_t t = 0; t < c.Types.size(); ++t)
      for (int32_t m = 0; m < c.ModeCount; ++m) {
        // Under the sanitizers the writers of two palette types write each
        // palette mode once, the types in turn; the others every mode.
        if (!FullSweep() && size_t(m) % c.Types.size() != t) continue;
        const TCvPaletteType type = c.Types[t];
        SCOPED_TRACE(c.Writer->GetPlatformName() + " " + c.Writer->GetModeName() + ", type " +
                     std::to_string(int(type)) + ", mode " + std::to_string(int(allModes[m])));
        ExpectRoundTrip(*c.Writer, type, allModes[m], c.Reader);
      }
}

TEST(OpenZXNext, GrayWithAFullFixedPaletteReadsBackAsThePreview) {
  // A fixed palette as large as the mode's colour count leaves no room for
  // the grays: the picture falls back to the palette's darkest and
  // brightest entries, here black and white in the middle of the palette.
  RegisterReaders();
  using namespace CvSavePlatformZxSpectrumNext;
  using CvPlatformZXNext::NextLevelByte;
  // Every colour but the grays, in code order, with black and white in the middle.
  const auto fixedPalette = [](int32_t ACount) {
    std::vector<TCvStdRGBColor> colours;
    for (int32_t code = 1; code < 511 && int32_t(colours.size()) < ACount - 2; ++code) {
      const TCvStdRGBColor c{NextLevelByte(code >> 6), NextLevelByte(code >> 3), NextLevelByte(code)};
      if (c.R != c.G || c.G != c.B) colours.push_back(c);
    }
    colours.insert(colours.begin() + ACount / 2, {TCvStdRGBColor{0, 0, 0}, TCvStdRGBColor{255, 255, 255}});
    TCvPalette256 palette;
    for (const TCvStdRGBColor c : colours) palette.AddStdRGB(c);
    return palette;
  };
  // The Radastan palette bytes name ULAplus colours: blue on four levels.
  TCvPalette256 sixteen;
  for (int32_t code = 238; code > 0; code -= 17) {
    if (code == 119) {
      sixteen.AddStdRGB({0, 0, 0});
      sixteen.AddStdRGB({255, 255, 255});
    }
    sixteen.AddStdRGB(CvPlatformZxSpectrumUlaPlus::GetULAplusColor(uint8_t(code), TCvPaletteType::ptV11));
  }
  const TCvPalette256 all = fixedPalette(256);
  TCvZxSpectrumNext256x192x8Engine nxi;
  TCvZxSpectrumNext320x256x8Engine wide;
  TCvZxSpectrumNext640x256x4Engine wide4;
  TCvZxSpectumNextLoRes4Engine loRes4;
  CvSavePlatformElementZX::TCvElementZXRadastanEngine radastan;
  struct TCase {
    TCvDestEngine* Writer;
    const TCvPalette256* Fixed;
    std::type_index Reader;
  };
  const TCase cases[] = {
      {&nxi, &all, typeid(TCvZxSpectrumNextNxiEngine)},
      {&wide, &all, typeid(TCvZxSpectrumNextNxiEngine)},
      {&wide4, &sixteen, typeid(TCvZxSpectrumNextNxiEngine)},
      {&loRes4, &sixteen, typeid(TCvElementZXRadastanEngine)},
      {&radastan, &sixteen, typeid(TCvElementZXRadastanEngine)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Writer->GetPlatformName() + " " + c.Writer->GetModeName());
    ExpectRoundTrip(*c.Writer, TCvPaletteType::ptRGB333, TCvPaletteMode::pmGray, c.Reader, c.Fixed);
  }
}

// ---------------------------------------------------------------------------
// Damage

TEST(OpenZXNext, DamagedFilesGiveAPictureOrAClearError) {
  RegisterReaders();
  struct TCase {
    size_t Size;
    const char* Name;
  };
  // The sizes beside those of tests/data/zx, which the walk over tests/data
  // damages (256 x 192 with and without palette, LoRes, Radastan).
  const TCase cases[] = {{82432, "pic.sl2"}, {81952, "pic.sl2"}, {81920, "pic.sl2"}};
  TCvSourceEngineClassList classes = ZxSpectrumNextEngineClasses();
  for (const TCvSourceEngineClass& c : CvOpenPlatformElementZX::ElementZXEngineClasses())
    if (c.ClassName == "TCvElementZXRadastanEngine") classes.push_back(c);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " of " + std::to_string(c.Size));
    TBytes file(c.Size);
    for (size_t i = 0; i < c.Size; ++i) file[i] = uint8_t(i * 131 + (i >> 8));
    ExpectReadersSurviveDamage(file, c.Name, classes, 8);
  }
  // Fixed-size readers: every cut declined, and one too short to be read is
  // refused as truncated when made anyway.
  ExpectSurvivesDamage<TCvZxSpectrumNextLoRes256Engine>(TBytes(12288, 0x5A), "pic.slr");
  ExpectSurvivesDamage<TCvElementZXRadastanEngine>(TBytes(6160, 0xA5), "pic.rad");
}

}  // namespace open_zx_next_test
