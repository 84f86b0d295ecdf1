// The Amstrad CPC writers: pixel layout of the screens, the palettes the
// options build from kind and mode, and conversions of small pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WesternWriterSupport.h"
#include "core/CvExceptions.h"
#include "core/CvPaletteRGB.h"
#include "core/CvStream.h"
#include "core/CvThreadJob.h"
#include "platforms/western/CvPlatformAmstradCPC.h"
#include "platforms/western/CvSavePlatformAmstradCPC.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace amstrad_cpc_writers_test {

using namespace CvPlatformAmstradCPC;
using namespace CvSavePlatformAmstradCPC;
using namespace western_writer_test;

namespace {

using M = TCvPaletteMode;
using T = TCvPaletteType;

// ---------------------------------------------------------------------------
// Screens

TEST(AmstradCPCScreens, PixelsLandInTheMachinesLayout) {
  struct TCase {
    const char* Name;
    int32_t Width, Height;
    // Make builds the screen over the given body span, so one loop can drive every mode.
    std::function<std::unique_ptr<TCvBitmapData>(int32_t, int32_t, std::span<uint8_t>)> Make;
    std::vector<std::array<int32_t, 3>> Pixels;  // x, y, pen in turn
    size_t Offset;
    uint8_t Byte;
  };
  const auto mode0 = [](int32_t w, int32_t h, std::span<uint8_t> b) {
    return std::make_unique<TCvAmstradCPCMode0Screen>(w, h, b);
  };
  const auto mode0Ex = [](int32_t w, int32_t h, std::span<uint8_t> b) {
    return std::make_unique<TCvAmstradCPCMode0ExScreen>(w, h, b);
  };
  const auto mode1 = [](int32_t w, int32_t h, std::span<uint8_t> b) {
    return std::make_unique<TCvAmstradCPCMode1Screen>(w, h, b);
  };
  const auto mode2 = [](int32_t w, int32_t h, std::span<uint8_t> b) {
    return std::make_unique<TCvAmstradCPCMode2Screen>(w, h, b);
  };
  const auto mode2Ex = [](int32_t w, int32_t h, std::span<uint8_t> b) {
    return std::make_unique<TCvAmstradCPCMode2ExScreen>(w, h, b);
  };
  const auto hgb = [](int32_t w, int32_t h, std::span<uint8_t> b) {
    return std::make_unique<TCvAmstradCPCMode2HGBScreen>(w, h, b);
  };
  // Standard screens put row y at (y % 8) * 2048 + (y / 8) * 80. So "mode 0 last" at (159, 199) is
  // 7 * 2048 + 24 * 80 + 79, and mode 2 at (9, 9) is 2048 + 80 + 1 with bit 7 - 9 % 8 = 6, 0x40.
  // HGB rows take 64 bytes: 7 * 2048 + 31 * 64 + 63 = 16383. A second write to a pixel replaces
  // its pen, so pen 1 then 4 leaves only 0x10.
  const TCase cases[] = {
      {"mode 0 left pen 15", 160, 200, mode0, {{0, 0, 15}}, 0, 0xAA},
      {"mode 0 both pen 15", 160, 200, mode0, {{0, 0, 15}, {1, 0, 15}}, 0, 0xFF},
      {"mode 0 right pen 1 then 4", 160, 200, mode0, {{1, 0, 1}, {1, 0, 4}}, 0, 0x10},
      {"mode 0 line 1", 160, 200, mode0, {{0, 1, 1}}, 2048, 0x80},
      {"mode 0 line 8", 160, 200, mode0, {{0, 8, 2}}, 80, 0x08},
      {"mode 0 last", 160, 200, mode0, {{159, 199, 8}}, 7 * 2048 + 24 * 80 + 79, 0x01},
      {"mode 1 pen 3 at 3", 320, 200, mode1, {{3, 0, 3}}, 0, 0x11},
      {"mode 1 pen 1 at 0, 2 at 1", 320, 200, mode1, {{0, 0, 1}, {1, 0, 2}}, 0, 0x84},
      {"mode 2", 640, 200, mode2, {{9, 9, 1}}, 2048 + 80 + 1, 0x40},
      {"overscan line 127", 192, 272, mode0Ex, {{0, 127, 15}}, 15920, 0xAA},
      {"overscan line 128", 192, 272, mode0Ex, {{0, 128, 15}}, 16016, 0xAA},
      {"overscan last byte", 768, 272, mode2Ex, {{767, 271, 1}}, 32079, 0x01},
      {"hgb line 8", 512, 256, hgb, {{8, 8, 1}}, 64 + 1, 0x80},
      {"hgb last", 512, 256, hgb, {{511, 255, 1}}, 16383, 0x01},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // 32272 bytes, the overscan body (the 32400-byte file minus its 128-byte header), large enough
    // for every layout here.
    TBytes body(32272, 0);
    auto screen = c.Make(c.Width, c.Height, body);
    for (const auto& p : c.Pixels) screen->SetPixel(p[0], p[1], p[2]);
    EXPECT_EQ(int(body[c.Offset]), int(c.Byte));
    // Exactly one byte may change: the pixels of a case all share one byte.
    EXPECT_EQ(std::count_if(body.begin(), body.end(), [](uint8_t b) { return b != 0; }), 1);
  }
}

TEST(AmstradCPCScreens, MirroredScreenCountsFromTheRight) {
  // Mirrored x = 0 becomes the last pixel of row 0: byte 79, k = 3, pen bit 0 at bit 4, giving
  // 0x10.
  TBytes body(16384, 0);
  TCvAmstradCPCMode1Screen screen(320, 200, body);
  screen.SetMirrored(true);
  screen.SetPixel(0, 0, 1);
  EXPECT_EQ(body[79], 0x10);
}

TEST(AmstradCPCScreens, PixelOutsideTheBodyIsAnInternalError) {
  TBytes body(16384, 0);
  // The overscan layout reaches past a standard body.
  TCvAmstradCPCMode2ExScreen screen(768, 272, body);
  EXPECT_THROW(screen.SetPixel(0, 200, 1), Exception);
}

// ---------------------------------------------------------------------------
// Options

TEST(AmstradCPCOptions, PaletteFromKindAndMode) {
  struct TCase {
    T Kind;
    M Mode;
    std::function<void(TCvPalette256&)> Expected;
    int32_t FullCount;
  };
  // Binds a kind to one of the ink palette builders, producing the filler for a case's expected
  // palette.
  const auto inks = [](T AKind, void (*ABuilder)(TCvPalette256&, TCvPaletteType)) {
    return [=](TCvPalette256& APalette) { ABuilder(APalette, AKind); };
  };
  // The 4096-colour RGB444 palette, grey or not, which the Plus kind's expected palettes are built
  // from.
  const auto plus = [](bool AGray) { return TCvPaletteRGB::Create(T::ptRGB444, AGray); };
  std::vector<TCase> cases;
  // Gate Array and ASIC kinds all have 27 full-palette inks. Black and white and grey have their
  // own builders, both bright modes share the corner palette, and colour and custom both expect
  // the full ink palette.
  for (T kind : {T::ptCPCGateArray, T::ptCPCGateArrayRGB, T::ptCPCASIC, T::ptCPCASICRGB}) {
    cases.push_back({kind, M::pmBlackWhite, inks(kind, &GetAmstradCPCBlackWhitePalette), 27});
    cases.push_back({kind, M::pmGray, inks(kind, &GetAmstradCPCGrayPalette), 27});
    cases.push_back({kind, M::pmColorBright, inks(kind, &GetAmstradCPCCornerPalette), 27});
    cases.push_back({kind, M::pmColorBrightBruteforce, inks(kind, &GetAmstradCPCCornerPalette), 27});
    cases.push_back({kind, M::pmColor, inks(kind, &GetAmstradCPCPalette), 27});
    cases.push_back({kind, M::pmCustom, inks(kind, &GetAmstradCPCPalette), 27});
  }
  cases.push_back({T::ptCPCPlus, M::pmBlackWhite, [](TCvPalette256& P) { P.SetBlackWhite(); }, 4096});
  cases.push_back({T::ptCPCPlus, M::pmGray, [&](TCvPalette256& P) { P.Assign(plus(true)->GrayPalette()); }, 4096});
  cases.push_back(
      {T::ptCPCPlus, M::pmColorBright, [&](TCvPalette256& P) { P.FillCorners16(plus(false).get()); }, 4096});
  // For the Plus kind, colour and custom expect an empty palette.
  cases.push_back({T::ptCPCPlus, M::pmColor, [](TCvPalette256&) {}, 4096});
  cases.push_back({T::ptCPCPlus, M::pmCustom, [](TCvPalette256&) {}, 4096});
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.Kind) << " mode " << int(c.Mode));
    auto options = TCvDestEngineOptions::Create<TCvAmstradCPCMode0ExEngineOptions>();
    // Kind and mode change inside BeginUpdate/EndUpdate; the Gray17 refusal below surfaces at
    // EndUpdate, not at SetPaletteMode.
    options->BeginUpdate();
    options->SetPaletteType(c.Kind);
    options->SetPaletteMode(c.Mode);
    options->EndUpdate();
    TCvPalette256 expected;
    c.Expected(expected);
    EXPECT_TRUE(options->GetPalette()->IsEqual(&expected)) << options->GetPalette()->Count();
    EXPECT_EQ(options->GetFullPalette()->GetCount(), c.FullCount);
  }
  // Gray (16 shades of the 4096) is no CPC mode.
  auto options = TCvDestEngineOptions::Create<TCvAmstradCPCMode0EngineOptions>();
  options->BeginUpdate();
  options->SetPaletteMode(M::pmGray17);
  EXPECT_THROW(options->EndUpdate(), Exception);
}

TEST(AmstradCPCOptions, DefaultsOfEachMode) {
  struct TCase {
    TCvDestEngine* Engine;
    const char* ModeName;
    int32_t Width, Height;
    M Mode;
    TCvPixelAspect Aspect;
    int32_t ErrorDiffusion;
    bool Amsdos;
  };
  TCvAmstradCPCMode0Engine e0;
  TCvAmstradCPCMode0ExEngine e0x;
  TCvAmstradCPCMode1Engine e1;
  TCvAmstradCPCMode1ExEngine e1x;
  TCvAmstradCPCMode2Engine e2;
  TCvAmstradCPCMode2ExEngine e2x;
  TCvAmstradCPCMode2HGBEngine hgb;
  TCvAmstradCPCModeB0Engine b0;
  TCvAmstradCPCModeB1Engine b1;
  using A = TCvPixelAspect;
  const TCase cases[] = {
      {&e0, "0 160x200x4", 160, 200, M::pmColor, A::pa5x3, 90, true},
      {&e0x, "0 192x272x4 overscan", 192, 272, M::pmColor, A::pa5x3, 90, true},
      {&e1, "1 320x200x2", 320, 200, M::pmColorBrightBruteforce, A::pa5x6, 80, true},
      {&e1x, "1 384x272x2 overscan", 384, 272, M::pmColorBrightBruteforce, A::pa5x6, 90, true},
      {&e2, "2 640x200x1", 640, 200, M::pmColor, A::pa5x12, 90, true},
      {&e2x, "2 768x272x1 overscan", 768, 272, M::pmColor, A::pa5x12, 90, true},
      {&hgb, "2 512x256x1", 512, 256, M::pmColor, A::pa5x12, 90, false},
      {&b0, "B0 192x272x8", 192, 272, M::pmColor, A::pa5x3, 90, true},
      {&b1, "B1 384x272x4", 384, 272, M::pmColorBrightBruteforce, A::pa5x6, 80, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ModeName);
    EXPECT_EQ(c.Engine->GetPlatformName(), "Amstrad CPC");
    EXPECT_EQ(c.Engine->GetModeName(), c.ModeName);
    EXPECT_EQ(c.Engine->GetPreviewZoom(), 1);
    auto options = c.Engine->CreateOptions();
    // Asking for 100 by 50 leaves each mode's fixed size in place.
    options->SetWidth(100);
    options->SetHeight(50);
    EXPECT_EQ(options->GetWidth(), c.Width);
    EXPECT_EQ(options->GetHeight(), c.Height);
    EXPECT_EQ(options->PaletteType(), T::ptCPCGateArray);
    EXPECT_EQ(options->PaletteMode(), c.Mode);
    EXPECT_EQ(options->PixelAspect(), c.Aspect);
    EXPECT_EQ(options->ErrorDiffusion(), c.ErrorDiffusion);
    // The HGB mode is the only one that starts without the AMSDOS header.
    EXPECT_EQ(options->AmsdosHeader(), c.Amsdos);
    EXPECT_EQ(options->MaxFlickering(), 100);
  }
}

// ---------------------------------------------------------------------------
// Conversions

TEST(AmstradCPCWriters, FilesOfEachMode) {
  struct TCase {
    std::unique_ptr<TCvDestEngine> Engine;
    std::vector<size_t> Sizes;
    std::vector<std::string> Extensions;
  };
  std::vector<TCase> cases;
  // Each ".scr" run gives two files: the 16384- or 32272-byte body plus 128, and a 367-byte second
  // file whose extension is not checked here. HGB has no header by default, so its single file is
  // the bare 16384-byte body.
  cases.push_back({std::make_unique<TCvAmstradCPCMode0Engine>(), {16512, 367}, {"scr"}});
  cases.push_back({std::make_unique<TCvAmstradCPCMode0ExEngine>(), {32400, 367}, {"scr"}});
  cases.push_back({std::make_unique<TCvAmstradCPCMode1Engine>(), {16512, 367}, {"scr"}});
  cases.push_back({std::make_unique<TCvAmstradCPCMode1ExEngine>(), {32400, 367}, {"scr"}});
  cases.push_back({std::make_unique<TCvAmstradCPCMode2Engine>(), {16512, 367}, {"scr"}});
  cases.push_back({std::make_unique<TCvAmstradCPCMode2ExEngine>(), {32400, 367}, {"scr"}});
  cases.push_back({std::make_unique<TCvAmstradCPCMode2HGBEngine>(), {16384}, {"hgb"}});
  // B0 and B1 write the ".pph" (22 or 10 body bytes) and two 26112-byte frames, each with a
  // 128-byte header.
  cases.push_back({std::make_unique<TCvAmstradCPCModeB0Engine>(), {150, 26240, 26240}, {"pph", "eve", "odd"}});
  cases.push_back({std::make_unique<TCvAmstradCPCModeB1Engine>(), {138, 26240, 26240}, {"pph", "eve", "odd"}});
  const TBitmap32 picture = Gradient(32, 16);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Engine->GetModeName());
    const TRun run = Convert(*c.Engine, picture);
    ASSERT_EQ(run.Streams->Count(), 1);
    EXPECT_EQ(run.Streams->GetExtension(0), c.Extensions[0]);
    const TCvStream& main = *run.Streams->GetStream(0);
    // Extensions after the first belong to substreams of the main stream, in order.
    for (size_t k = 1; k < c.Extensions.size(); ++k)
      EXPECT_EQ(main.GetSubStream(int32_t(k - 1))->Extension(), c.Extensions[k]);
    std::vector<size_t> sizes;
    for (const TBytes& file : run.Files()) sizes.push_back(file.size());
    EXPECT_EQ(sizes, c.Sizes);
    // The preview keeps the 32 by 16 picture size even though every mode's screen is larger.
    EXPECT_EQ(run.Result->Width(), 32);
    EXPECT_EQ(run.Result->Height(), 16);
  }
}

TEST(AmstradCPCWriters, HGBHeaderOption) {
  TCvAmstradCPCMode2HGBEngine engine;
  const TBitmap32 picture = Gradient(32, 16);
  const TRun plain = Convert(engine, picture);
  // Turning the header on adds 128 bytes in front and leaves the body exactly as without it.
  const TRun headed = Convert(engine, picture, [](TCvDestEngineOptions& O) { O.SetAmsdosHeader(true); });
  ASSERT_EQ(headed.Files().size(), 1u);
  const TBytes file = headed.Files()[0];
  ASSERT_EQ(file.size(), 16512u);
  EXPECT_EQ(file[0x12], 2);
  EXPECT_EQ(file[0x41], 0x40);
  EXPECT_EQ(TBytes(file.begin() + 128, file.end()), plain.Files()[0]);
}

TEST(AmstradCPCWriters, Mode2PensAreInks0And26) {
  TCvAmstradCPCMode2Engine engine;
  const TRun run = Convert(engine, Gradient(32, 16));
  const TBytes body = run.Body();
  // In the mode 2 body, the byte at 0x17D0 is 2 and the next two hold inks 0 and 26.
  EXPECT_EQ(body[0x17D0], 2);
  EXPECT_EQ(body[0x17D1], 0);
  EXPECT_EQ(body[0x17D2], 26);
  const TBytes pal = run.Files()[1];
  // Offsets 3 and 15 of the second file's body are expected to hold 0x54 and 0x4B.
  EXPECT_EQ(pal[128 + 3], 0x54);
  EXPECT_EQ(pal[128 + 15], 0x4B);
  EXPECT_EQ(run.Options->GetPalette()->Count(), 2);
}

TEST(AmstradCPCWriters, KindChangesColoursNotFiles) {
  const TBitmap32 picture = Gradient(32, 16);
  TCvAmstradCPCMode2ExEngine engine;
  const TRun gateArray = Convert(engine, picture, Set(T::ptCPCGateArray, M::pmColor));
  const TRun asic = Convert(engine, picture, Set(T::ptCPCASICRGB, M::pmColor));
  // The Gate Array and ASIC RGB kinds write identical bytes; only the preview colour of pen 1
  // differs.
  EXPECT_EQ(gateArray.Files(), asic.Files());
  EXPECT_NE(gateArray.Options->GetPalette()->GetStdRGB(1), asic.Options->GetPalette()->GetStdRGB(1));
}

TEST(AmstradCPCWriters, PensComeFromTheInksInEveryMode) {
  const TBitmap32 picture = Gradient(32, 16);
  TCvAmstradCPCMode0Engine mode0;
  TCvAmstradCPCMode1Engine mode1;
  TCvAmstradCPCMode0ExEngine mode0Ex;
  TCvAmstradCPCMode1ExEngine mode1Ex;
  struct TCase {
    TCvDestEngine* Engine;
    M Mode;
    int32_t MaxPens;
  };
  for (const TCase& c : {TCase{&mode0, M::pmGray, 3}, TCase{&mode0, M::pmColor, 16}, TCase{&mode1, M::pmBlackWhite, 2},
                         TCase{&mode1, M::pmColorBright, 4}, TCase{&mode1, M::pmColorBrightBruteforce, 4},
                         TCase{&mode0Ex, M::pmGray, 3}, TCase{&mode1Ex, M::pmCustom, 4}}) {
    SCOPED_TRACE(testing::Message() << c.Engine->GetModeName() << " mode " << int(c.Mode));
    // Every run uses ASIC inks. Each pen must be found among them, and the pen count must stay
    // between 2 and MaxPens.
    const TRun run = Convert(*c.Engine, picture, Set(T::ptCPCASIC, c.Mode));
    const TCvPalette256& pens = *run.Options->GetPalette();
    EXPECT_GE(pens.Count(), 2);
    EXPECT_LE(pens.Count(), c.MaxPens);
    TCvPalette256 inks;
    GetAmstradCPCPalette(inks, T::ptCPCASIC);
    for (int32_t i = 0; i < pens.Count(); ++i) EXPECT_GE(inks.FindStdRGB(pens.GetStdRGB(i)), 0) << i;
  }
}

TEST(AmstradCPCWriters, PlusColorsOnOverscan) {
  TCvAmstradCPCMode0ExEngine engine;
  const TRun run = Convert(engine, Gradient(32, 16), Set(T::ptCPCPlus, M::pmCustom));
  // Custom is not offered for the 4096 colours: the conversion takes colour.
  EXPECT_EQ(run.Options->PaletteMode(), M::pmColor);
  const std::vector<TBytes> files = run.Files();
  ASSERT_EQ(files.size(), 2u);
  // The second file is 160 bytes: a 128-byte header and 32 body bytes.
  EXPECT_EQ(files[1].size(), 160u);
  EXPECT_EQ(files[0][128 + 0x3C], 1);
  const TCvPalette256& pens = *run.Options->GetPalette();
  ASSERT_GT(pens.Count(), 4);
  // The first pen's word in the screen and the ".kit" file, from its 4-bit levels.
  uint8_t r, g, b;
  // The 4-bit level indexes of pen 0 are packed by PackCPCPlusColor. Both files store the word low
  // byte first, at body offset 0x0691 in the screen and at the start of the second file's body.
  TCvPaletteRGB::Create(T::ptRGB444, false)->GetLevelIndexes(pens.GetStdRGB(0), r, g, b);
  const uint16_t word = PackCPCPlusColor(r, g, b);
  EXPECT_EQ(files[0][128 + 0x0691] | (files[0][128 + 0x0692] << 8), word);
  EXPECT_EQ(files[1][128] | (files[1][129] << 8), word);
}

TEST(AmstradCPCWriters, FixedPaletteLargerThanThePens) {
  TCvAmstradCPCMode1Engine mode1;
  TCvAmstradCPCModeB1Engine b1;
  TCvPalette256 inks;
  GetAmstradCPCPalette(inks, T::ptCPCGateArray);
  for (TCvDestEngine* engine : {static_cast<TCvDestEngine*>(&mode1), static_cast<TCvDestEngine*>(&b1)}) {
    for (M mode : {M::pmColor, M::pmColorBright, M::pmCustom}) {
      SCOPED_TRACE(testing::Message() << engine->GetModeName() << " mode " << int(mode));
      try {
        // Five fixed inks exceed the four pens of mode 1 and of B1. In colour, bright and custom
        // modes alike, the conversion must throw with this exact message; a conversion that
        // returns is a failure.
        Convert(*engine, Gradient(16, 8), [&](TCvDestEngineOptions& O) {
          O.SetPaletteMode(mode);
          for (int32_t ink : {0, 3, 9, 13, 26}) O.GetFixedPalette()->AddColor(*inks.PColors(ink));
        });
        ADD_FAILURE() << "no error";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "The fixed palette has 5 colors, more than the 4 this mode can show.");
      }
    }
  }
}

TEST(AmstradCPCWriters, CancelledConversionRaisesAbort) {
  TCvAmstradCPCMode1Engine engine;
  auto options = engine.CreateOptions();
  // The cancel flag is already set when Convert starts, so the conversion must end with EAbort.
  std::atomic<bool> cancel{true};
  TCvDestProgress progress;
  std::unique_ptr<TCvStreamList> streams;
  EXPECT_THROW(engine.Convert(&cancel, Gradient(16, 8), nullptr, nullptr, options.get(), &progress, streams), EAbort);
}

TEST(AmstradCPCWriters, SameFilesOnOneProcessorAndOnAll) {
  const TBitmap32 picture = Gradient(32, 16);
  TCvAmstradCPCMode0Engine mode0;
  TCvAmstradCPCMode1Engine mode1;
  TCvAmstradCPCMode1ExEngine mode1Ex;
  TCvAmstradCPCMode0ExEngine mode0Ex;
  TCvAmstradCPCModeB0Engine b0;
  TCvAmstradCPCModeB1Engine b1;
  struct TCase {
    TCvDestEngine* Engine;
    T Kind;
    M Mode;
  };
  const int32_t processors = ProcessorCount();
  for (const TCase& c : {TCase{&mode0, T::ptCPCGateArray, M::pmColor},
                         TCase{&mode1, T::ptCPCGateArray, M::pmColorBrightBruteforce},
                         TCase{&mode1Ex, T::ptCPCASIC, M::pmColorBright}, TCase{&mode0Ex, T::ptCPCPlus, M::pmColor},
                         TCase{&b0, T::ptCPCGateArray, M::pmColor},
                         TCase{&b1, T::ptCPCGateArray, M::pmColorBrightBruteforce}}) {
    SCOPED_TRACE(c.Engine->GetModeName());
    // The same input on one and on eight processors must give identical files and palettes. The
    // real count is restored before the checks so that later tests run with it.
    SetProcessorCountForTesting(1);
    const TRun one = Convert(*c.Engine, picture, Set(c.Kind, c.Mode));
    SetProcessorCountForTesting(8);
    const TRun all = Convert(*c.Engine, picture, Set(c.Kind, c.Mode));
    SetProcessorCountForTesting(processors);
    EXPECT_EQ(one.Files(), all.Files());
    EXPECT_TRUE(one.Options->GetPalette()->IsEqual(all.Options->GetPalette()));
  }
}

}  // namespace

}  // namespace amstrad_cpc_writers_test
