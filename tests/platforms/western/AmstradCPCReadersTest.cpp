// The Amstrad CPC readers: every writer's files saved and opened again
// through the registry, and screens built byte by byte from the formats'
// descriptions.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WesternWriterSupport.h"
#include "ReaderTestSupport.h"
#include "core/CvStream.h"
#include "platforms/western/CvOpenPlatformAmstradCPC.h"
#include "platforms/western/CvPlatformAmstradCPC.h"
#include "platforms/western/CvSavePlatformAmstradCPC.h"

namespace AmstradCPCReadersTest {

using namespace open_test;
using namespace western_writer_test;
using namespace CvOpenPlatformAmstradCPC;
using namespace CvSavePlatformAmstradCPC;
namespace fs = std::filesystem;
using M = TCvPaletteMode;
using T = TCvPaletteType;
using F = TCvDetectFlag;

// Each test that goes through the registry calls this before looking up readers; the mode 0
// reader's class name is passed along with the registering function.
void RegisterReaders() {
  RegisterOnce("TCvAmstradCPCMode0SourceEngine", RegisterAmstradCPCSourceEngines);
}

// The candidate of class AReader among the file's readers, or null.
TCvSourceEngine* FindReader(const TCvSourceEngineList& AEngines, const std::string& AReader) {
  // typeid names are implementation-defined, so the match is by substring: the first engine whose
  // type name contains AReader but not AReader followed by Ex.
  for (int32_t i = 0; i < AEngines.GetCount(); ++i) {
    TCvSourceEngine* candidate = AEngines.GetEngine(i);
    const std::string name = typeid(*candidate).name();
    if (name.find(AReader) != std::string::npos && name.find(AReader + "Ex") == std::string::npos)
      return candidate;
  }
  return nullptr;
}

struct TRoundTrip {
  const char* Name;
  std::function<std::unique_ptr<TCvDestEngine>()> Engine;
  std::function<void(TCvDestEngineOptions&)> SetUp;
  // The extension of the single stream the writer must produce.
  const char* Extension;
  std::vector<const char*> Removed;  // companions deleted before opening
  const char* Reader;
  bool PaletteTypes;  // the reader offers the CPC palette types
  // The mode 2 writers preview in pure black and white, the file holds inks
  // 0 and 26: the pens must match there, not the colours.
  bool PensOnly = false;
};

// Compares palette indices, not colours, and counts mismatches so one failure covers the whole
// picture.
void ExpectSamePens(const TCvBitmap& AExpected, const TCvBitmap& AActual) {
  ASSERT_EQ(AExpected.Width(), AActual.Width());
  ASSERT_EQ(AExpected.Height(), AActual.Height());
  int32_t mismatches = 0;
  for (int32_t y = 0; y < AExpected.Height(); ++y)
    for (int32_t x = 0; x < AExpected.Width(); ++x)
      if (AExpected.GetPixel(x, y) != AActual.GetPixel(x, y)) ++mismatches;
  EXPECT_EQ(mismatches, 0);
}

// The B0 writer mixes its pens from their sRGB bytes, the B1 writer from the
// inks' linear values: a mix can differ by one level from the file's pens.
void ExpectMixedColors(const TCvBitmap& AExpected, const TCvBitmap& AActual) {
  ASSERT_EQ(AExpected.Width(), AActual.Width());
  ASSERT_EQ(AExpected.Height(), AActual.Height());
  int32_t mismatches = 0;
  for (int32_t y = 0; y < AExpected.Height(); ++y)
    for (int32_t x = 0; x < AExpected.Width(); ++x) {
      const TCvStdRGBColor e = AExpected.GetStdRGB(x, y), a = AActual.GetStdRGB(x, y);
      // A channel may differ by at most 1: 127 against 128 passes, 127 against 129 does not.
      if (std::abs(e.R - a.R) > 1 || std::abs(e.G - a.G) > 1 || std::abs(e.B - a.B) > 1) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
}

template <class E>
std::function<std::unique_ptr<TCvDestEngine>()> Make() {
  // Each call of the returned factory builds a new engine, so every case starts from an unused
  // one.
  return [] { return std::make_unique<E>(); };
}

TEST(AmstradCPCRoundTrip, EveryWritersFilesOpenAsItsPreview) {
  RegisterReaders();
  // Gate Array inks with the AMSDOS header turned off, so the .hgb file is written without its
  // 128-byte header.
  const auto noHeader = [](TCvDestEngineOptions& O) {
    O.SetPaletteType(T::ptCPCGateArray);
    O.SetAmsdosHeader(false);
  };
  // Positional fields: name, factory, option set-up, extension, deleted companions, reader,
  // whether it offers palette types and, for mode 2, PensOnly.
  const TRoundTrip cases[] = {
      {"mode 0 with .pal", Make<TCvAmstradCPCMode0Engine>(), Set(T::ptCPCASIC, M::pmColor), "scr", {},
       "TCvAmstradCPCMode0SourceEngine", true},
      {"mode 0 alone", Make<TCvAmstradCPCMode0Engine>(), Set(T::ptCPCGateArrayRGB, M::pmColor), "scr", {"pal"},
       "TCvAmstradCPCMode0SourceEngine", true},
      {"mode 1 with .pal", Make<TCvAmstradCPCMode1Engine>(), Set(T::ptCPCGateArray, M::pmColor), "scr", {},
       "TCvAmstradCPCMode1SourceEngine", true},
      {"mode 1 alone", Make<TCvAmstradCPCMode1Engine>(), Set(T::ptCPCASICRGB, M::pmColor), "scr", {"pal"},
       "TCvAmstradCPCMode1SourceEngine", true},
      {"mode 2 with .pal", Make<TCvAmstradCPCMode2Engine>(), Set(T::ptCPCGateArray, M::pmBlackWhite), "scr", {},
       "TCvAmstradCPCMode2SourceEngine", true, true},
      {"mode 2 alone", Make<TCvAmstradCPCMode2Engine>(), Set(T::ptCPCASIC, M::pmBlackWhite), "scr", {"pal"},
       "TCvAmstradCPCMode2SourceEngine", true, true},
      {"overscan 0 with .pal", Make<TCvAmstradCPCMode0ExEngine>(), Set(T::ptCPCGateArray, M::pmColor), "scr", {},
       "TCvAmstradCPCMode0ExSourceEngine", true},
      {"overscan 0 alone", Make<TCvAmstradCPCMode0ExEngine>(), Set(T::ptCPCASIC, M::pmColor), "scr", {"pal"},
       "TCvAmstradCPCMode0ExSourceEngine", true},
      {"overscan 0 with .kit", Make<TCvAmstradCPCMode0ExEngine>(), Set(T::ptCPCPlus, M::pmColor), "scr", {},
       "TCvAmstradCPCMode0ExSourceEngine", false},
      {"overscan 1 CPC Plus alone", Make<TCvAmstradCPCMode1ExEngine>(), Set(T::ptCPCPlus, M::pmColor), "scr",
       {"kit"}, "TCvAmstradCPCMode1ExSourceEngine", false},
      {"overscan 1 with .pal", Make<TCvAmstradCPCMode1ExEngine>(), Set(T::ptCPCGateArrayRGB, M::pmColor), "scr",
       {}, "TCvAmstradCPCMode1ExSourceEngine", true},
      {"overscan 2 alone", Make<TCvAmstradCPCMode2ExEngine>(), Set(T::ptCPCGateArray, M::pmBlackWhite), "scr",
       {"pal"}, "TCvAmstradCPCMode2ExSourceEngine", true, true},
      {"FutureOS with header", Make<TCvAmstradCPCMode2HGBEngine>(), Set(T::ptCPCGateArray, M::pmBlackWhite), "hgb",
       {}, "TCvAmstradCPCMode2HGBSourceEngine", false},
      {"FutureOS without header", Make<TCvAmstradCPCMode2HGBEngine>(), noHeader, "hgb", {},
       "TCvAmstradCPCMode2HGBSourceEngine", false},
      {"B0", Make<TCvAmstradCPCModeB0Engine>(), Set(T::ptCPCASIC, M::pmColor), "pph", {},
       "TCvAmstradCPCModeB0SourceEngine", true},
      {"B1", Make<TCvAmstradCPCModeB1Engine>(), Set(T::ptCPCGateArray, M::pmColor), "pph", {},
       "TCvAmstradCPCModeB1SourceEngine", true},
  };
  for (const TRoundTrip& c : cases) {
    SCOPED_TRACE(c.Name);
    auto engine = c.Engine();
    // The files always hold the whole screen: the preview must be as large.
    const uint64_t size = engine->CreateOptions()->GetDefaultSize();
    // Converts a gradient of the default size; run.Result is the preview the reopened file must
    // match, and run.Options the options used.
    TRun run = Convert(*engine, Gradient(CvPairLow(size), CvPairHigh(size)), c.SetUp);
    ASSERT_EQ(run.Streams->Count(), 1);
    ASSERT_EQ(run.Streams->GetExtension(0), c.Extension);
    TTempFolder folder;
    // Writing an empty file yields the path; the save then writes the stream and its companions
    // there.
    const fs::path path = folder.Write(std::string("picture.") + c.Extension, {});
    SaveStreamTree(*run.Streams->GetStream(0), path);
    for (const char* removed : c.Removed) {
      fs::path companion = path;
      // Asserted so a companion the save did not write fails the case instead of making the
      // deletion do nothing.
      ASSERT_TRUE(fs::remove(companion.replace_extension(std::string(".") + removed)));
    }
    std::unique_ptr<TCvFileLoadSource> source;
    std::unique_ptr<TCvSourceEngineList> engines = FindNativeEngines(path, source);
    TCvSourceEngine* reader = FindReader(*engines, c.Reader);
    ASSERT_NE(reader, nullptr);
    // A count of four marks a reader offering the CPC palette types; cases marked false must
    // report another count.
    EXPECT_EQ(reader->GetPaletteTypeCount() == 4, c.PaletteTypes);
    // The reader is set to the palette type the writer used, so the same inks decode to the same
    // colours.
    if (c.PaletteTypes) reader->SetPaletteType(run.Options->PaletteType());
    const std::unique_ptr<TCvBitmap> opened = reader->Load();
    // Mode 2 compares pens, pictures with frames allow one level of difference, and all others
    // must match exactly.
    if (c.PensOnly) ExpectSamePens(*run.Result, *opened);
    else if (run.Result->Frames()) ExpectMixedColors(*run.Result, *opened);
    else ExpectSameColors(*run.Result, *opened);
    const TCvBitmapList* expectedFrames = run.Result->Frames();
    const TCvBitmapList* openedFrames = opened->Frames();
    // Both bitmaps carry frames or neither; where they do, each of the two frames must match
    // exactly.
    ASSERT_EQ(expectedFrames != nullptr, openedFrames != nullptr);
    if (!expectedFrames) continue;
    ASSERT_EQ(expectedFrames->Count(), 2);
    ASSERT_EQ(openedFrames->Count(), 2);
    for (int32_t i = 0; i < 2; ++i) ExpectSameColors(*expectedFrames->GetBitmap(i), *openedFrames->GetBitmap(i));
  }
}

// ---------------------------------------------------------------------------
// Files built byte by byte

using CvPlatformAmstradCPC::GetAmstradCPCPalette;
using CvPlatformAmstradCPC::InitAmsdosHeader;
using CvPlatformAmstradCPC::UpdateAmsdosChecksum;

// The header's length is the body size cut to 16 bits, and the checksum is stored before the body
// is appended.
TBytes Amsdos(uint8_t AType, uint16_t ALoad, uint16_t AEntry, const TBytes& ABody) {
  TBytes file(128);
  InitAmsdosHeader(file, AType, ALoad, uint16_t(ABody.size()), AEntry);
  UpdateAmsdosChecksum(file);
  file.insert(file.end(), ABody.begin(), ABody.end());
  return file;
}

// A 16 KB screen whose pens are firmware inks kept at 0x17D1.
TBytes Screen(uint8_t AMode, std::vector<uint8_t> AInks, size_t ASize = 16384) {
  TBytes body(ASize, 0);
  body[0x17D0] = AMode;
  for (size_t i = 0; i < AInks.size(); ++i) body[0x17D1 + i] = AInks[i];
  return Amsdos(2, 0xC000, 0xC7D0, body);
}

// Each hardware code fills 12 bytes from offset 3 + 12 × i, the layout the writer's .pal uses.
TBytes PalFile(uint8_t AMode, std::vector<uint8_t> AHardware) {
  TBytes body(239, 0);
  body[0] = AMode;
  for (size_t i = 0; i < AHardware.size(); ++i) std::fill_n(body.begin() + 3 + 12 * i, 12, AHardware[i]);
  return Amsdos(2, 0x8809, 0x8809, body);
}

// Byte 20 (0x14) holds 14 plus the mode; byte 60 set to 1 sends the colours to a .kit, while 0
// keeps them as inks in the screen.
TBytes Overscan(uint8_t AMode, uint8_t AKitFlag) {
  TBytes body(32272, 0);
  body[20] = uint8_t(AMode + 14);
  body[60] = AKitFlag;
  return Amsdos(0, 0x0170, 0, body);
}

// Words are stored low byte first; KitFile({4096}) stores 0x1000, one above the largest packed
// colour 0x0FFF, and no reader takes that file.
TBytes KitFile(std::vector<uint16_t> AWords) {
  TBytes body(32, 0);
  for (size_t i = 0; i < AWords.size(); ++i) {
    body[2 * i] = uint8_t(AWords[i]);
    body[2 * i + 1] = uint8_t(AWords[i] >> 8);
  }
  return Amsdos(2, 0x8809, 0x8809, body);
}

// Builds the Gate Array palette afresh on each call and returns firmware ink AInk's sRGB colour.
TCvStdRGBColor Ink(int32_t AInk) {
  TCvPalette256 inks;
  GetAmstradCPCPalette(inks, T::ptCPCGateArray);
  return inks.GetStdRGB(AInk);
}

struct TFile {
  const char* Name;
  TBytes Bytes;
};

// The readers that take the first file, with their evidence, among the CPC
// readers (the FutureOS one only when asked: it takes every 16 KB AMSDOS file).
struct TAccepted {
  std::string Reader;
  uint8_t Evidence;
};

// Writes every file, then writes the first again to get its path; each class named
// TCvAmstradCPC... is asked to detect it, the HGB reader only when AFutureOS.
std::vector<TAccepted> Accepting(const std::vector<TFile>& AFiles, bool AFutureOS) {
  RegisterReaders();
  TTempFolder folder;
  for (const TFile& f : AFiles) folder.Write(f.Name, f.Bytes);
  TCvFileLoadSource source(folder.Write(AFiles[0].Name, AFiles[0].Bytes));
  std::vector<TAccepted> result;
  for (const TCvSourceEngineClass& c : SourceEngineRegistry()) {
    if (c.ClassName.find("TCvAmstradCPC") != 0) continue;
    if (!AFutureOS && c.ClassName.find("HGB") != std::string::npos) continue;
    const TCvDetectResult r = c.Detect(source);
    if (!r.Empty()) result.push_back({c.ClassName, r.Bits()});
  }
  return result;
}

TEST(AmstradCPCScreenFiles, PaletteSourcesDecideTheMode) {
  constexpr uint8_t Size = uint8_t(F::ExactSize), Content = uint8_t(F::Content), Ext = uint8_t(F::Extension);
  // 128 + 16336 = 16464 bytes, 48 short of a full screen file, yet the mode 1 reader still takes
  // it.
  TBytes shortScreen = Screen(1, {}, 16336);
  TBytes badKit = KitFile({4096});
  struct TCase {
    const char* Name;
    std::vector<TFile> Files;
    std::vector<std::string> Readers;  // empty: none
    uint8_t Evidence;
  } cases[] = {
      {".pal says mode 1 over byte 0x17D0", {{"pic.scr", Screen(0, {})}, {"pic.pal", PalFile(1, {0x54})}},
       {"TCvAmstradCPCMode1SourceEngine"}, uint8_t(Content | Size | Ext)},
      {"a bad .pal blocks every screen reader", {{"pic.scr", Screen(0, {})}, {"pic.pal", TBytes(367, 0)}}, {}, 0},
      {"16464 bytes", {{"pic.scr", shortScreen}}, {"TCvAmstradCPCMode1SourceEngine"}, uint8_t(Content | Size | Ext)},
      {"another extension", {{"pic.bin", Screen(2, {})}}, {"TCvAmstradCPCMode2SourceEngine"},
       uint8_t(Content | Size)},
      {"upper-case companion", {{"PIC.SCR", Screen(0, {})}, {"PIC.PAL", PalFile(2, {0x54})}},
       {"TCvAmstradCPCMode2SourceEngine"}, uint8_t(Content | Size | Ext)},
      {"overscan with .kit", {{"o.scr", Overscan(1, 1)}, {"o.kit", KitFile({0xFFF})}},
       {"TCvAmstradCPCMode1ExSourceEngine"}, uint8_t(Content | Size | Ext)},
      {"overscan whose .kit is bad", {{"o.scr", Overscan(1, 1)}, {"o.kit", badKit}}, {}, 0},
      {"overscan with .kit but inks in the screen", {{"o.scr", Overscan(1, 0)}, {"o.kit", KitFile({})}}, {}, 0},
      {"FutureOS without header", {{"f.hgb", TBytes(16384, 0)}}, {"TCvAmstradCPCMode2HGBSourceEngine"},
       uint8_t(Size | Ext)},
      {"FutureOS without header, other name", {{"f.dat", TBytes(16384, 0)}}, {"TCvAmstradCPCMode2HGBSourceEngine"},
       Size},
  };
  // futureOS is true only where the first expected reader is the HGB one.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool futureOS = !c.Readers.empty() && c.Readers[0].find("HGB") != std::string::npos;
    const std::vector<TAccepted> accepted = Accepting(c.Files, futureOS);
    // Asserted first so both lists are indexed in step; an empty list expects no reader and leaves
    // the evidence unchecked.
    ASSERT_EQ(accepted.size(), c.Readers.size());
    for (size_t i = 0; i < accepted.size(); ++i) {
      EXPECT_EQ(accepted[i].Reader, c.Readers[i]);
      EXPECT_EQ(accepted[i].Evidence, c.Evidence);
    }
  }
}

// Every file written to a folder, the first opened by reader R.
template <class R>
struct TOpenedFiles {
  // Declared first, Folder is destroyed last, after the source, reader and bitmap made from its
  // files.
  TTempFolder Folder;
  std::unique_ptr<TCvFileLoadSource> Source;
  std::unique_ptr<TCvSourceEngine> Reader;
  std::unique_ptr<TCvBitmap> Bitmap;
  explicit TOpenedFiles(const std::vector<TFile>& AFiles) {
    for (const TFile& f : AFiles) Folder.Write(f.Name, f.Bytes);
    // Write returns the path, so the first file is written a second time to open it.
    Source = std::make_unique<TCvFileLoadSource>(Folder.Write(AFiles[0].Name, AFiles[0].Bytes));
    // A failed detection is reported, but loading still goes on.
    EXPECT_FALSE(R::Detect(*Source).Empty());
    Reader = MakeReader<R>(*Source);
    Bitmap = Reader->Load();
  }
};

TEST(AmstradCPCScreenFiles, EveryHardwareCodeGivesItsInk) {
  // Pen i of mode 0 takes hardware code 64 + i, then 80 + i: all 32 codes.
  const std::array<int32_t, 32> expected = {13, 13, 19, 25, 1, 7,  10, 16, 7, 25, 24, 26, 6, 8,  15, 17,
                                            1,  19, 18, 20, 0, 2,  9,  11, 4, 22, 21, 23, 3, 5,  12, 14};
  // Two .pal files cover codes 64 to 79 and 80 to 95; pen i of the second checks code 80 + i
  // against expected[16 + i], e.g. code 84 (0x54) against ink 0.
  for (int32_t half = 0; half < 2; ++half) {
    std::vector<uint8_t> codes;
    for (int32_t i = 0; i < 16; ++i) codes.push_back(uint8_t(64 + 16 * half + i));
    TOpenedFiles<TCvAmstradCPCMode0SourceEngine> opened({{"hw.scr", Screen(0, {})}, {"hw.pal", PalFile(0, codes)}});
    for (int32_t i = 0; i < 16; ++i)
      EXPECT_EQ(opened.Reader->Palette()->GetStdRGB(i), Ink(expected[size_t(16 * half + i)])) << 16 * half + i;
  }
  // Codes just outside 64 to 95 map to ink 0.
  for (uint8_t code : {uint8_t(63), uint8_t(96)}) EXPECT_EQ(HardwareToFirmwareInk(code), 0);
}

TEST(AmstradCPCScreenFiles, ColoursFromKitWordsOfferNoPaletteTypes) {
  TOpenedFiles<TCvAmstradCPCMode1ExSourceEngine> kit(
      {{"o.scr", Overscan(1, 1)}, {"o.kit", KitFile({0x0F00, 0x00F0, 0x000F, 0x0A53})}});
  EXPECT_EQ(kit.Reader->GetPaletteTypeCount(), 0);
  // Each nibble is scaled by 17: word 0x0A53 has green 0xA, red 5 and blue 3, giving 170, 85 and
  // 51.
  const std::vector<TCvStdRGBColor> expected = {{0, 255, 0}, {255, 0, 0}, {0, 0, 255}, {85, 170, 51}};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(kit.Reader->Palette()->GetStdRGB(i), expected[size_t(i)]) << i;
  // Without the flag the same reader takes its inks from the screen and offers the four palette
  // types.
  TOpenedFiles<TCvAmstradCPCMode1ExSourceEngine> inks({{"o.scr", Overscan(1, 0)}});
  EXPECT_EQ(inks.Reader->GetPaletteTypeCount(), 4);
}

TEST(AmstradCPCScreenFiles, ScreenBytesDecodeInEachMode) {
  // Row 9 lies at 1 x 2048 + 1 x 80; its first byte 0x8A has bits 7, 3 and 1.
  struct TCase {
    uint8_t Mode;
    std::vector<int32_t> Pens;  // the first pixels of row 9
  } cases[] = {{0, {11, 0}}, {1, {3, 0, 2, 0}}, {2, {1, 0, 0, 0, 1, 0, 1, 0}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Mode));
    TBytes file = Screen(c.Mode, {});
    // 128 skips the header; 0x8A is 1000 1010. Mode 2 reads the 8 bits in order; in mode 1, pixel
    // i takes bits 7−i and 3−i with the low-nibble bit worth 2; in mode 0, pixel 0 takes bits 7,
    // 5, 3 and 1, three of them set, giving pen 11.
    file[128 + 2048 + 80] = 0x8A;
    TExactSource source(file, "rows.scr");
    std::unique_ptr<TCvSourceEngine> reader;
    if (c.Mode == 0) reader = MakeReader<TCvAmstradCPCMode0SourceEngine>(*source);
    else if (c.Mode == 1) reader = MakeReader<TCvAmstradCPCMode1SourceEngine>(*source);
    else reader = MakeReader<TCvAmstradCPCMode2SourceEngine>(*source);
    const std::unique_ptr<TCvBitmap> bitmap = reader->Load();
    for (size_t x = 0; x < c.Pens.size(); ++x) EXPECT_EQ(bitmap->GetPixel(int32_t(x), 9), c.Pens[x]) << x;
    // Row 8 starts at offset 80, so it stays pen 0.
    EXPECT_EQ(bitmap->GetPixel(0, 8), 0);
  }
}

TEST(AmstradCPCMode5, PensPerRowAndPerColumnGroup) {
  // Byte 0 is pen 3's hardware code for the whole picture; then 8 bytes per row: pen 2, pen 1, and
  // pen 0 per column group from the third byte on.
  TBytes colors(2049, 0);
  colors[0] = 0x4B;  // pen 3: ink 26
  // Row 1: pen 2 hardware 0x4C (ink 6), pen 1 0x44 (ink 1); pen 0 differs
  // between groups 0, 4 and 5.
  colors[1 + 8 * 1 + 0] = 0x4C;
  colors[1 + 8 * 1 + 1] = 0x44;
  colors[1 + 8 * 1 + 2] = 0x54;  // ink 0
  colors[1 + 8 * 1 + 7] = 0x4E;  // ink 15
  // 72 bytes per row, so row 1 starts at offset 72.
  TBytes gfx(18432, 0);
  gfx[72 * 1 + 0] = 0x24;  // pens 0, 2, 1, 0: bits 2 and 5
  gfx[72 * 1 + 1] = 0x88;  // pen 3 first
  TOpenedFiles<TCvAmstradCPCMode5SourceEngine> opened({{"m.cm5", colors}, {"m.gfx", gfx}});
  const TCvBitmap& b = *opened.Bitmap;
  // The bitmap holds ink numbers: pixel 0 is pen 0 of group 0, read from byte 1 + 8 + 2, ink 0.
  EXPECT_EQ(b.GetPixel(0, 1), 0);
  EXPECT_EQ(b.GetPixel(1, 1), 6);
  EXPECT_EQ(b.GetPixel(2, 1), 1);
  EXPECT_EQ(b.GetPixel(4, 1), 26);
  EXPECT_EQ(b.GetPixel(240, 1), 15);
  // Pixel 240 lies in group 5 and 239 in group 4, whose pen-0 byte is 0 and reads as ink 0.
  EXPECT_EQ(b.GetPixel(239, 1), 0);
  // Row 0's pen-0 colours are all 0: outside the hardware codes, ink 0.
  EXPECT_EQ(b.GetPixel(240, 0), 0);
}

TBytes Pph(uint8_t ACode, uint16_t AWidth, uint16_t AHeight, std::vector<uint8_t> AInks) {
  // Code, width and height low byte first, a 1, then 16 inks (4 for code 5), under the header the
  // writer gives a .pph.
  TBytes body = {ACode, uint8_t(AWidth), uint8_t(AWidth >> 8), uint8_t(AHeight), uint8_t(AHeight >> 8), 1};
  AInks.resize(ACode == 5 ? 4 : 16, 0);
  body.insert(body.end(), AInks.begin(), AInks.end());
  return Amsdos(2, 0x2CE0, 0, body);
}

TEST(AmstradCPCPerfectPix, ModeRIsOneWiderWithHalfBrightEdges) {
  constexpr uint16_t W = 160, H = 2;
  // 0x80: left pixel pen 1, right pen 0; 0x40 the other way round. Each
  // pixel is two wide; frame 1 starts at x = 0 on row 0, frame 2 at x = 1.
  TBytes eve(W * H / 4, 0x80), odd(W * H / 4, 0x40);
  // Code 3 with inks 0 and 26; eve and odd are 80-byte bodies, W × H / 4.
  TOpenedFiles<TCvAmstradCPCModeRSourceEngine> opened({{"r.pph", Pph(3, W, H, {0, 26})},
                                                       {"r.eve", Amsdos(2, 0x4000, 0, eve)},
                                                       {"r.odd", Amsdos(2, 0x4000, 0, odd)}});
  const TCvBitmap& b = *opened.Bitmap;
  EXPECT_EQ(opened.Reader->GetGeometryText(), "161x2x4@2");
  ASSERT_EQ(b.Width(), W + 1);
  const TCvPalette256& mixes = *opened.Reader->Palette();
  // The pens mixed with black: entry 0 for pen 0, entry 1 for pen 1.
  TCvPalette256 halves;
  for (int32_t pen = 0; pen < 2; ++pen) {
    // Halving each pen's linear values mixes it with black, as an edge pixel covered by one frame
    // shows.
    const TCvLinRGBColor c = opened.Reader->Palette2()->GetLinRGB(pen);
    halves.AddLinRGB({c.R / 2, c.G / 2, c.B / 2});
  }
  // Inner pixels use entry 16 × eve pen + odd pen: at x = 1, eve 1 and odd 0 give 16; at x = 3, 0
  // and 1 give 1. On row 1 the edges swap, so x = 0 shows odd's pen 0 at half brightness.
  const struct {
    int32_t X, Y;
    TCvStdRGBColor Color;
  } pixels[] = {
      {0, 0, halves.GetStdRGB(1)}, {1, 0, mixes.GetStdRGB(16)}, {2, 0, mixes.GetStdRGB(0)},
      {3, 0, mixes.GetStdRGB(1)},  {W, 0, halves.GetStdRGB(1)},  {0, 1, halves.GetStdRGB(0)},
      {1, 1, mixes.GetStdRGB(16)}, {W, 1, halves.GetStdRGB(0)},
  };
  for (const auto& p : pixels) EXPECT_EQ(b.GetStdRGB(p.X, p.Y), p.Color) << p.X << ", " << p.Y;
  // The half-bright pen differs from the full one, so the edge checks cannot pass on an unmixed
  // pen.
  EXPECT_NE(halves.GetStdRGB(1), opened.Reader->Palette2()->GetStdRGB(1));
  const TCvBitmapList* frames = b.Frames();
  ASSERT_NE(frames, nullptr);
  // The frames keep pen numbers rather than mixes.
  EXPECT_EQ(frames->GetBitmap(0)->GetPixel(0, 0), 1);
  EXPECT_EQ(frames->GetBitmap(1)->GetPixel(0, 0), 0);
  EXPECT_EQ(frames->GetBitmap(1)->GetPixel(3, 0), 1);
  EXPECT_EQ(frames->GetBitmap(1)->GetPixel(W, 0), 1);
}

// ---------------------------------------------------------------------------
// Damaged companions

// The intact main file of a fixture whose companion ADamagedName comes
// from a damaged copy; its other companions from its folder.
class TDamagedCompanionSource : public TCvLoadSource {
public:
  // The main file's name and bytes pass through unchanged; Damaged only points at ACopy's bytes,
  // so ACopy must outlive this source.
  TDamagedCompanionSource(TCvFileLoadSource& AMain, const std::string& ADamagedName, const TCvLoadSource& ACopy)
      : FFolder(AMain) {
    SetFile(AMain.Name(), AMain.Data(), AMain.Size());
    Damaged.Name = ADamagedName;
    Damaged.Extension = fs::path(ADamagedName).extension().string();
    Damaged.Data = ACopy.Data();
    Damaged.Size = ACopy.Size();
  }
  const TCvLoadSourceRec* FindCompanion(const std::string& AName) override {
    std::string a = AName, b = Damaged.Name;
    for (std::string* text : {&a, &b})
      for (char& c : *text) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Names compare ASCII case-insensitively, so KIT.KIT matches however a reader spells it; any
    // other name is looked up beside the main file.
    return a == b ? &Damaged : FFolder.FindCompanion(AName);
  }

private:
  TCvLoadSourceRec Damaged;
  TCvFileLoadSource& FFolder;
};

// The reader walk over tests/data cuts and changes the main files; the
// ".pal", ".kit", ".gfx", ".eve" and ".odd" files beside them are read by
// the same readers and must be survived just as well: cut at every length
// and with bytes changed, each fixture ends in a picture or a clear error.
TEST(AmstradCPCCompanions, DamagedCompanionsEndInAPictureOrAClearError) {
  RegisterReaders();
  const TCvSourceEngineClassList readers = RegisteredReaders("TCvAmstradCPC");
  // Eleven CPC readers are expected; adding or dropping one changes this count.
  ASSERT_EQ(readers.size(), 11u);
  const fs::path folder = fs::path(CV_TEST_DATA_DIR) / "cpc";
  // b0.pph is listed twice so that its .eve and .odd are each damaged on their own.
  const std::pair<const char*, const char*> pairs[] = {
      {"pal.scr", "pal.pal"}, {"KIT.SCR", "KIT.KIT"}, {"pic.cm5", "pic.gfx"}, {"b0.pph", "b0.eve"},
      {"b0.pph", "b0.odd"},   {"b1.pph", "b1.odd"},   {"r.pph", "r.eve"},
  };
  for (const auto& [mainName, companionName] : pairs) {
    SCOPED_TRACE(companionName);
    TCvFileLoadSource main(folder / mainName);
    // Asserted so a missing fixture fails instead of being skipped.
    const TCvLoadSourceRec* companion = main.FindCompanion(companionName);
    ASSERT_NE(companion, nullptr);
    // The intact pair is read by its reader.
    bool accepted = false;
    // At least one reader must take the intact pair, so the later outcomes come from the damage
    // alone.
    for (const TCvSourceEngineClass& reader : readers) accepted |= !reader.Detect(main).Empty();
    ASSERT_TRUE(accepted);
    const TBytes bytes(companion->Data, companion->Data + companion->Size);
    const auto check = [&](TCvLoadSource& ACopy) {
      TDamagedCompanionSource source(main, companionName, ACopy);
      ExpectReadersCope(source, readers);
    };
    // Every cut of the companion bytes goes through the same check, followed by the changed copies
    // from ForEachMutation.
    ForEachTruncation(bytes, companionName, [&](TCvLoadSource& ACopy, size_t) { check(ACopy); });
    ForEachMutation(bytes, companionName, 16, check);
  }
}

}  // namespace AmstradCPCReadersTest
