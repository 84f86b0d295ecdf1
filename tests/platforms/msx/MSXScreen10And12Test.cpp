// The MSX2+ YJK writers: Screen 10 (YJK or YJK+YAE) and Screen 12, single
// and interlaced: the BSAVE images, GL and PL files and the MAG file, read
// back by the MAG reader.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>

#include "ReaderTestSupport.h"
#include "core/CvStream.h"
#include "platforms/msx/CvOpenPlatformMAG.h"
#include "platforms/msx/CvPlatformMAG.h"
#include "platforms/msx/CvSavePlatformMSXYJK.h"

using namespace CvSavePlatformMSX;
using namespace CvPlatformMSX;
using namespace CvPlatformMAG;
using namespace open_test;

namespace {

// Copies a stream's bytes out so they can be compared as a vector.
TBytes YjkBytes(const TCvStream& AStream) { return TBytes(AStream.Memory(), AStream.Memory() + AStream.Size()); }

// The result of one conversion. Options is kept because the YAE test reads the palette chosen
// during conversion.
struct TYjkRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Preview;
  std::unique_ptr<TCvStreamList> Streams;
  // Extension -> stream, sub-streams included.
  std::map<std::string, const TCvStream*> Files() const {
    std::map<std::string, const TCvStream*> r;
    for (int32_t i = 0; i < Streams->Count(); ++i) {
      const TCvStream* s = Streams->GetStream(i);
      // A later stream with the same extension replaces an earlier one in the map.
      r[s->Extension()] = s;
      // Sub-streams are entered too, so files nested inside a stream can be looked up by
      // extension.
      if (s->SubStreams())
        for (int32_t j = 0; j < s->SubStreams()->Count(); ++j) {
          const TCvStream* sub = s->SubStreams()->GetStream(j);
          r[sub->Extension()] = sub;
        }
    }
    return r;
  }
};

// Creates the engine's options and applies ASetUp between BeginUpdate and EndUpdate, then
// converts. Streams receives the written files, and the returned bitmap is the preview.
TYjkRun ConvertYjk(TCvDestEngine& AEngine, const TBitmap32& APicture,
             const std::function<void(TCvDestEngineOptions&)>& ASetUp = {}) {
  TYjkRun run;
  run.Options = AEngine.CreateOptions();
  run.Options->BeginUpdate();
  if (ASetUp) ASetUp(*run.Options);
  run.Options->EndUpdate();
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  run.Preview = AEngine.Convert(&cancel, APicture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  return run;
}

// Red rises with x and blue with y, while green switches between 40 and 200 in 16 x 16 squares,
// giving both smooth ramps and sharp edges.
TBitmap32 Picture(int AWidth, int AHeight) {
  TBitmap32 b(AWidth, AHeight);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x)
      b.SetPixel(x, y, CvColor32(uint8_t(x * 255 / AWidth), uint8_t(((x / 16 + y / 16) & 1) * 160 + 40),
                                 uint8_t(y * 255 / AHeight)));
  return b;
}

// Checks a BSAVE file: a 7-byte header with type 0xFE, start address 0, end address ASize - 8, and
// execution address 0. The data is ASize - 7 bytes and the end address is the last byte written.
// For 64167 bytes the end is 64159, stored as 0x9F 0xFA.
void ExpectYjkBSave(const TBytes& AFile, size_t ASize) {
  ASSERT_EQ(AFile.size(), ASize);
  const TBytes header = {0xFE, 0, 0, uint8_t((ASize - 8) & 0xFF), uint8_t((ASize - 8) >> 8), 0, 0};
  EXPECT_EQ(TBytes(AFile.begin(), AFile.begin() + 7), header);
}

// The 212 lines of a BSAVE file are the screen's lines AFirst, AFirst + AStep, ..
void ExpectLinesOf(const TBytes& AFile, const TBytes& AScreenBytes, int AFirst, int AStep) {
  // Each of the 212 file lines is 256 bytes after the header, and file line i must equal screen
  // line AFirst + i * AStep.
  for (int i = 0; i < 212; ++i)
    ASSERT_TRUE(std::equal(AFile.begin() + 7 + i * 256, AFile.begin() + 7 + (i + 1) * 256,
                           AScreenBytes.begin() + (AFirst + i * AStep) * 256))
        << "line " << i;
}

// The MAG file read back shows the preview, pixel for pixel.
void ExpectMAGShowsPreview(const TCvStream& AMAG, const TCvBitmap& APreview) {
  // Reads the MAG file back with the MAG reader and compares every pixel with the writer's
  // preview.
  const TBytes file = YjkBytes(AMAG);
  TExactSource source(file, "yjk.mag");
  const auto reader = MakeReader<CvOpenPlatformMAG::TCvMAGv2Engine>(*source);
  const auto bitmap = reader->Load();
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(bitmap->Width(), APreview.Width());
  ASSERT_EQ(bitmap->Height(), APreview.Height());
  for (int y = 0; y < APreview.Height(); ++y)
    for (int x = 0; x < APreview.Width(); ++x)
      ASSERT_EQ(bitmap->GetStdRGB(x, y), APreview.GetStdRGB(x, y)) << x << ", " << y;
}

TCvMAGHeader MAGHeader(const TCvStream& AMAG) {
  const TBytes file = YjkBytes(AMAG);
  const TCvByteView view(file.data(), int64_t(file.size()));
  // The header need not start the file: FindMAGHeader gives its offset, and parsing starts there.
  return ReadMAGHeader(view.From(FindMAGHeader(view)));
}

// The screen's bytes recovered from the GL file (4-byte size header, then one byte a pixel).
TBytes ScreenOfGL(const TCvStream& AGL) {
  const TBytes gl = YjkBytes(AGL);
  return TBytes(gl.begin() + 4, gl.end());
}

TEST(MSXScreen10, YJKModeFiles) {
  TCvMSXScr10Engine engine;
  const TYjkRun run = ConvertYjk(engine, Picture(256, 212));
  const auto files = run.Files();
  ASSERT_EQ(files.size(), 4u);  // sca, gla, pla, mag
  const TBytes sca = YjkBytes(*files.at("sca"));
  // 64167 bytes: the 212 lines of 256 bytes (54272) are followed by more bytes up to the palette
  // block, whose 32 bytes are the file's last, at offsets 64135 to 64166.
  ExpectYjkBSave(sca, 64167);
  const TBytes screen = ScreenOfGL(*files.at("gla"));
  ASSERT_EQ(screen.size(), 256u * 212u);
  ExpectLinesOf(sca, screen, 0, 1);
  // No YAE palette: the palette block and the PL file are zeros.
  EXPECT_EQ(TBytes(sca.begin() + 64135, sca.begin() + 64167), TBytes(32, 0));
  EXPECT_EQ(YjkBytes(*files.at("pla")), TBytes(256, 0));
  // Bit 3 is clear in every pixel byte. In YJK+YAE that bit makes a byte select a palette entry
  // instead of YJK, as the 0x08 and 0x0F cases of the decoder test show.
  for (uint8_t b : screen) ASSERT_EQ(b & 8, 0);
  const TCvMAGHeader mag = MAGHeader(*files.at("mag"));
  EXPECT_EQ(mag.Flag, 0x24);
  EXPECT_EQ(mag.ScreenMode, 1);
  ExpectMAGShowsPreview(*files.at("mag"), *run.Preview);
}

TEST(MSXScreen10, YAEModePaletteInV9958Levels) {
  TCvMSXScr10Engine engine;
  const TYjkRun run = ConvertYjk(engine, Picture(256, 212),
                           [](TCvDestEngineOptions& O) { O.SetPaletteType(TCvPaletteType::ptMSXYJK_YAE); });
  const auto files = run.Files();
  const TBytes sca = YjkBytes(*files.at("sca"));
  const TCvPalette256* palette = run.Options->GetPalette();
  ASSERT_GT(palette->GetCount(), 0);
  ASSERT_LE(palette->GetCount(), 16);
  TBytes block(32, 0);
  for (int i = 0; i < palette->GetCount(); ++i) {
    // Each colour is a V9958 colour: its 3-bit levels give back its bytes.
    const TCvStdRGBColor c = palette->GetStdRGB(i);
    // For each channel, finds which of the eight levels gives its byte. A level left at -1 means
    // the colour is not a V9958 colour.
    int levels[3] = {-1, -1, -1};
    const uint8_t parts[3] = {c.R, c.G, c.B};
    for (int ch = 0; ch < 3; ++ch)
      for (int l = 0; l < 8; ++l)
        if (LevelByte(5, V9958Levels[size_t(l)]) == parts[ch]) levels[ch] = l;
    ASSERT_TRUE(levels[0] >= 0 && levels[1] >= 0 && levels[2] >= 0) << i;
    // Each entry takes two bytes: the red level in the high nibble and blue in the low nibble,
    // then green. Entries past the palette's count stay zero.
    block[size_t(2 * i)] = uint8_t(levels[0] << 4 | levels[2]);
    block[size_t(2 * i + 1)] = uint8_t(levels[1]);
  }
  EXPECT_EQ(TBytes(sca.begin() + 64135, sca.begin() + 64167), block);
  TBytes pl;
  // The PL file is the 32-byte block repeated eight times, 256 bytes in all.
  for (int i = 0; i < 8; ++i) pl.insert(pl.end(), block.begin(), block.end());
  EXPECT_EQ(YjkBytes(*files.at("pla")), pl);
  ExpectMAGShowsPreview(*files.at("mag"), *run.Preview);
}

TEST(MSXScreen10, InterlacedFields) {
  TCvMSXScr10InterlacedEngine engine;
  const TYjkRun run = ConvertYjk(engine, Picture(256, 424));
  const auto files = run.Files();
  // Interlaced output has no GL file. The first field's image is 64167 bytes, like the single
  // screen; the second is 54279 bytes, just the header and 212 lines.
  EXPECT_EQ(files.count("gla"), 0u);
  ExpectYjkBSave(YjkBytes(*files.at("sca")), 64167);
  ExpectYjkBSave(YjkBytes(*files.at("s1a")), 54279);
  EXPECT_EQ(MAGHeader(*files.at("mag")).Flag, 0x20);
  ExpectMAGShowsPreview(*files.at("mag"), *run.Preview);
}

TEST(MSXScreen12, NarrowPictureHasNoScreenImage) {
  TCvMSXScr12Engine engine;
  // At 200 x 150 no BSAVE screen image is written, only the GL and MAG files.
  const TYjkRun run = ConvertYjk(engine, Picture(200, 150));
  const auto files = run.Files();
  EXPECT_EQ(files.count("scc"), 0u);
  // 30004 is the 4-byte header plus 200 * 150 pixel bytes.
  EXPECT_EQ(files.at("glc")->Size(), 30004);
  const TCvMAGHeader mag = MAGHeader(*files.at("mag"));
  EXPECT_EQ(mag.Flag, 0x44);
  // The doubled width 400 is not below 256: no horizontal centring.
  EXPECT_EQ(mag.XStart, 0);
  // Vertical centring: (212 - 150) / 2 = 31.
  EXPECT_EQ(mag.YStart, 31);
  ExpectMAGShowsPreview(*files.at("mag"), *run.Preview);
}

TEST(MSXScreen12, FullSizeAndInterlacedFiles) {
  TCvMSXScr12Engine single;
  const TYjkRun one = ConvertYjk(single, Picture(256, 212));
  const auto files = one.Files();
  const TBytes scc = YjkBytes(*files.at("scc"));
  ExpectYjkBSave(scc, 64167);
  ExpectLinesOf(scc, ScreenOfGL(*files.at("glc")), 0, 1);
  // Everything after the 212 lines, from offset 54279 up to the full 64167, is zeros; Screen 12
  // writes no palette block.
  EXPECT_EQ(TBytes(scc.begin() + 54279, scc.end()), TBytes(64167 - 54279, 0));

  TCvMSXScr12InterlacedEngine laced;
  const TYjkRun two = ConvertYjk(laced, Picture(256, 424));
  const auto fields = two.Files();
  EXPECT_EQ(fields.count("glc"), 0u);
  const TBytes even = YjkBytes(*fields.at("scc")), odd = YjkBytes(*fields.at("s1c"));
  // Both fields are 54279 bytes, the header plus 212 lines, with no palette block.
  ExpectYjkBSave(even, 54279);
  ExpectYjkBSave(odd, 54279);
  EXPECT_EQ(MAGHeader(*fields.at("mag")).Flag, 0x40);
  // Field lines against the preview: each group of the field decodes to the preview's row.
  for (int line : {0, 1, 2, 211}) {
    for (int field = 0; field < 2; ++field) {
      const TBytes& f = field ? odd : even;
      // The first four-pixel group of each sampled line must decode to preview row 2 * line +
      // field, so the even file holds the even rows. The preview's top byte is masked off before
      // comparing.
      const auto colors = DecodeGroup(TCvMSXColorCoding::YJK, &f[size_t(7 + line * 256)], 4, nullptr);
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(colors[size_t(x)], two.Preview->GetPixel(x, 2 * line + field) & 0xFFFFFF) << line << field;
    }
  }
  ExpectMAGShowsPreview(*fields.at("mag"), *two.Preview);
}

TEST(MSXYJKOptions, ModesAndNativeSizes) {
  TCvMSXScr10Engine s10;
  TCvMSXScr10InterlacedEngine s10i;
  TCvMSXScr12Engine s12;
  TCvMSXScr12InterlacedEngine s12i;
  struct TCase {
    TCvDestEngine* Engine;
    const char* Mode;
    int Height;
    TCvPixelAspect Aspect;
  };
  // Engine, mode name, native height and pixel aspect for each case. The interlaced engines double
  // both the height and the aspect.
  const TCase cases[] = {{&s10, "10 256x212x12", 212, TCvPixelAspect::pa1_138x1},
                         {&s10i, "10 256x424x12 Interlaced", 424, TCvPixelAspect::pa2_276x1},
                         {&s12, "12 256x212x15", 212, TCvPixelAspect::pa1_138x1},
                         {&s12i, "12 256x424x15 Interlaced", 424, TCvPixelAspect::pa2_276x1}};
  for (const TCase& c : cases) {
    EXPECT_EQ(c.Engine->GetPlatformName(), "MSX");
    EXPECT_EQ(c.Engine->GetModeName(), c.Mode);
    const auto options = c.Engine->CreateOptions();
    EXPECT_EQ(options->GetWidth(), 256) << c.Mode;
    EXPECT_EQ(options->GetHeight(), c.Height) << c.Mode;
    EXPECT_EQ(options->NativePixelAspect(), c.Aspect) << c.Mode;
    // Every engine starts with plain YJK.
    EXPECT_EQ(options->PaletteType(), TCvPaletteType::ptMSXYJK) << c.Mode;
  }
}

TEST(MSXYJKOptions, SizesRoundToTheCoding) {
  TCvMSXScr10InterlacedEngine s10;
  TCvMSXScr12Engine s12;
  for (TCvDestEngine* engine : std::initializer_list<TCvDestEngine*>{&s10, &s12}) {
    auto options = engine->CreateOptions();
    // A width of 257 becomes 260, a whole number of four-pixel groups. A height of 213 becomes 214
    // only for the interlaced engine, giving an even count for its two fields.
    options->SetWidth(257);
    options->SetHeight(213);
    EXPECT_EQ(options->GetWidth(), 260);
    EXPECT_EQ(options->GetHeight(), engine == &s10 ? 214 : 213);
  }
  // The full palette of YJK+YAE is the 512 V9958 colours.
  auto options = s10.CreateOptions();
  options->BeginUpdate();
  options->SetPaletteType(TCvPaletteType::ptMSXYJK_YAE);
  options->EndUpdate();
  // YJK+YAE offers the 512 V9958 colours for its palette entries; plain YJK has no full palette to
  // choose from.
  EXPECT_EQ(options->GetFullPalette()->GetCount(), 512);
  options->BeginUpdate();
  options->SetPaletteType(TCvPaletteType::ptMSXYJK);
  options->EndUpdate();
  EXPECT_EQ(options->GetFullPalette()->GetCount(), 0);
}

}  // namespace
