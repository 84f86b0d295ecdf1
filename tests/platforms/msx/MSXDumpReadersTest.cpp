// The MSX dump readers on hand-made dumps: recognition by extension, size
// and header; the MSX1/MSX2 decision; where the palette comes from (palette
// file with variants, palette program, the dump, TMS9918 colours, the
// start-up palette); second pages; sizes of Screens 8 and 12; the sprites
// as the video processor shows them; damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvExceptions.h"
#include "platforms/msx/CvOpenPlatformMSX.h"
#include "platforms/msx/CvPlatformMSX.h"

using namespace CvOpenPlatformMSX;
using namespace open_test;

namespace {

using TRGB = TCvStdRGBColor;

// A dump of AFileSize bytes: BSAVE header from address 0 (execution 0) over
// zero bytes; the screen byte at address a sits at a + 7.
TBytes Dump(size_t AFileSize) {
  // The end word is size - 8, as in ExpectBSave's rule. For example, 14343 bytes give an end of
  // 14335, so the dump covers addresses 0 to 14335.
  TBytes file(AFileSize, 0);
  const size_t end = AFileSize - 8;
  file[0] = 0xFE;
  file[3] = uint8_t(end);
  file[4] = uint8_t(end >> 8);
  return file;
}

void Put(TBytes& AFile, size_t AAddress, const TBytes& ABytes) {
  // The 7 added to the address skips the BSAVE header, so AAddress is a screen memory address.
  std::copy(ABytes.begin(), ABytes.end(), AFile.begin() + ptrdiff_t(AAddress + 7));
}

// A palette of 16 entries: entry 1 as given, the rest white.
TBytes Palette16(uint8_t ARB, uint8_t AG) {
  // Each entry is two bytes, red/blue then green. 0x77, 0x07 is white at level 7 in every channel.
  TBytes entries;
  for (int i = 0; i < 16; ++i) {
    entries.push_back(i == 1 ? ARB : 0x77);
    entries.push_back(i == 1 ? AG : 0x07);
  }
  return entries;
}

// A palette program file whose colour 1 has the levels given, the rest 0.
TBytes PaletteProgram(uint8_t R, uint8_t G, uint8_t B) {
  // The header gives a start and execution address of 0xC000 and an end of 0xC051, so with the 7
  // header bytes the file is 7 + 0x52 = 89 bytes. The 34 program bytes fill offsets 7 to 40, and
  // from offset 41 follow three-byte level entries, one per colour, which puts colour 1 at 44 to
  // 46.
  TBytes file = {0xFE, 0x00, 0xC0, 0x51, 0xC0, 0x00, 0xC0};
  const TBytes program = {0x06, 0x10, 0x16, 0x00, 0x21, 0x22, 0xC0, 0x7E, 0xCB, 0x27, 0xCB, 0x27,
                          0xCB, 0x27, 0xCB, 0x27, 0x4F, 0x23, 0x5E, 0x23, 0x7E, 0x81, 0xDD, 0x21,
                          0x4D, 0x01, 0xCD, 0x5F, 0x01, 0x14, 0x23, 0x10, 0xE6, 0xC9};
  file.insert(file.end(), program.begin(), program.end());
  file.resize(89, 0);
  file[41 + 3] = R;
  file[41 + 4] = G;
  file[41 + 5] = B;
  return file;
}

template <class T>
TCvSourceEngineClass DumpClass() {
  // The class name is the compiler's type name, and that name is what Recognition prints on a
  // failure.
  return SourceEngineClass<T>(typeid(T).name());
}

TCvSourceEngineClassList DumpClasses() {
  return {DumpClass<TCvSC2Engine>(), DumpClass<TCvSC3Engine>(), DumpClass<TCvSC4Engine>(),
          DumpClass<TCvSC5Engine>(), DumpClass<TCvSC6Engine>(), DumpClass<TCvSC7Engine>(),
          DumpClass<TCvSC8Engine>(), DumpClass<TCvSCAEngine>(), DumpClass<TCvSCCEngine>()};
}

// A reader of class T over files written into a folder; the first is opened.
template <class T>
struct TOpened {
  // Every file goes into the same temporary folder so that the reader can find its companions by
  // name. The first file is written again only to get its path for the source.
  TTempFolder Folder;
  std::unique_ptr<TCvFileLoadSource> Source;
  std::unique_ptr<TCvSourceEngine> Engine;
  TOpened(const std::vector<std::pair<std::string, TBytes>>& AFiles) {
    for (const auto& [name, bytes] : AFiles) Folder.Write(name, bytes);
    Source = std::make_unique<TCvFileLoadSource>(Folder.Write(AFiles[0].first, AFiles[0].second));
    Engine = MakeReader<T>(*Source);
  }
  // The cast is valid because Engine is always built by MakeReader<T>.
  T& operator*() { return static_cast<T&>(*Engine); }
  T* operator->() { return static_cast<T*>(Engine.get()); }
};

constexpr auto Content = TCvDetectFlag::Content;
constexpr auto Extension = TCvDetectFlag::Extension;
constexpr auto ExactSize = TCvDetectFlag::ExactSize;

}  // namespace

TEST(MSXDumpReaders, Recognition) {
  struct TCase {
    const char* Name;
    size_t Size;
    // Marker only: setting byte 2 to 0x01 turns the start word into 0x100. No marker: byte 0 is
    // cleared, so the 0xFE is gone.
    int Header;  // 0 BSAVE from 0, 1 marker only (start $100), 2 no marker
    TCvSourceEngineClass Reader;
    TCvDetectResult Expected;
  };
  // Size alone decides between readers. For example, 14343 = 7 + 0x3800 fits Screens 2 and 4 but
  // not 3, and a byte more or less is rejected. X.GRP, starting at 0x100 with 14400 bytes, is
  // accepted by content and extension but without ExactSize. 1543 = 7 + 0x600 fits Screen 3.
  const TCase cases[] = {
      {"x.bin", 14343, 0, DumpClass<TCvSC2Engine>(), Content | ExactSize},
      {"x.bin", 14343, 0, DumpClass<TCvSC4Engine>(), Content | ExactSize},
      {"x.bin", 14343, 0, DumpClass<TCvSC3Engine>(), {}},
      {"x.sc2", 14343, 0, DumpClass<TCvSC2Engine>(), Content | Extension | ExactSize},
      {"X.GRP", 14400, 1, DumpClass<TCvSC2Engine>(), Content | Extension},
      {"x.sc2", 14342, 0, DumpClass<TCvSC2Engine>(), {}},
      {"x.sc2", 14343, 2, DumpClass<TCvSC2Engine>(), {}},
      {"x.bin", 14343, 1, DumpClass<TCvSC2Engine>(), {}},
      {"x.bin", 14344, 0, DumpClass<TCvSC2Engine>(), {}},
      {"x.bin", 1543, 0, DumpClass<TCvSC3Engine>(), Content | ExactSize},
      {"x.ge5", 27143, 0, DumpClass<TCvSC5Engine>(), Content | Extension | ExactSize},
      {"x.bin", 30351, 0, DumpClass<TCvSC6Engine>(), Content | ExactSize},
      {"x.bin", 30351, 0, DumpClass<TCvSC5Engine>(), {}},
      {"x.bin", 64167, 0, DumpClass<TCvSCAEngine>(), Content | ExactSize},
      {"x.bin", 64167, 0, DumpClass<TCvSCCEngine>(), Content | ExactSize},
      {"x.bin", 64167, 0, DumpClass<TCvSC7Engine>(), Content | ExactSize},
      {"x.sca", 64166, 0, DumpClass<TCvSCAEngine>(), {}},
      {"x.pic", 60000, 1, DumpClass<TCvSC8Engine>(), Content | Extension},
      {"x.s12", 49159, 0, DumpClass<TCvSCCEngine>(), Content | Extension | ExactSize},
      {"x.scc", 49158, 0, DumpClass<TCvSCCEngine>(), {}},
  };
  for (const TCase& c : cases) {
    TBytes file = Dump(c.Size);
    if (c.Header == 1) file[2] = 0x01;
    if (c.Header == 2) file[0] = 0;
    TExactSource source(file, c.Name);
    EXPECT_EQ(c.Reader.Detect(*source).Bits(), c.Expected.Bits()) << c.Name << " " << c.Size << " " << c.Reader.ClassName;
  }
}

TEST(MSXDumpReaders, MSX1OrMSX2) {
  struct TCase {
    const char* Name;
    TBytes File;
    bool WithProgram;
    bool MSX2;
  };
  // These palettes sit where the expectations make a Screen 2 dump MSX2 (0x1B80) and a Screen 3
  // dump MSX2 (0x2020). The sc3 dump ends exactly after its 32-byte palette.
  TBytes sc2Palette = Dump(14343);
  Put(sc2Palette, 0x1B80, Palette16(0x70, 0));
  TBytes sc3Palette = Dump(0x2040 + 7);
  Put(sc3Palette, 0x2020, Palette16(0x70, 0));
  // A full 16391-byte (7 + 0x4000) dump makes Screen 2 MSX2, but it leaves Screen 3 as MSX1.
  const TCase cases[] = {
      {"a.sc2", Dump(16391), false, true},   {"a.sc2", Dump(14343), false, false},
      {"a.sc2", sc2Palette, false, true},    {"a.s02", Dump(14343), true, true},
      {"a.sc2", Dump(14343), true, false},  // the palette program counts only beside ".s02"
      {"a.sc3", Dump(1543), false, false},   {"a.sc3", Dump(16391), false, false},
      {"a.sc3", sc3Palette, false, true},    {"a.s03", Dump(1543), true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.File.size()));
    std::vector<std::pair<std::string, TBytes>> files = {{c.Name, c.File}};
    if (c.WithProgram) files.push_back({"A.PAL", PaletteProgram(7, 7, 7)});
    TTempFolder folder;
    for (const auto& [name, bytes] : files) folder.Write(name, bytes);
    TCvFileLoadSource source(folder.Write(c.Name, c.File));
    // Character 4 is the last one of "a.sc3", "a.s03" and the like, so it picks the Screen 3
    // reader for '3' and the Screen 2 reader otherwise.
    const std::unique_ptr<TCvSourceEngine> engine =
        c.Name[4] == '3' ? MakeReader<TCvSC3Engine>(source) : MakeReader<TCvSC2Engine>(source);
    EXPECT_EQ(engine->PlatformName(), c.MSX2 ? "MSX2" : "MSX");
    // Only MSX2 readers offer a choice of palette types, two of them. The default type is
    // ptMSX9938 either way.
    EXPECT_EQ(engine->GetPaletteTypeCount(), c.MSX2 ? 2 : 0);
    EXPECT_EQ(engine->PaletteType(), TCvPaletteType::ptMSX9938);
    engine->Load();
    if (!c.MSX2) {
      TCvPalette256 tms;
      CvPlatformMSX::LoadTMS9918Palette(tms);
      // An MSX1 reading must use exactly the fixed TMS9918 colours after Load.
      EXPECT_TRUE(engine->Palette()->IsEqual(&tms));
    }
  }
}

TEST(MSXDumpReaders, PaletteSources) {
  // The palette goes at 0x7680, the Screen 5 palette's place in the memory image; an all-zero copy
  // counts as no palette.
  TBytes withPalette = Dump(30375);
  Put(withPalette, 0x7680, Palette16(0x07, 0x00));  // colour 1 blue
  TBytes zeroPalette = Dump(30375);                  // all-zero registers are no palette
  TBytes paletteFile = Palette16(0x70, 0x00);        // colour 1 red
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, TBytes>> Files;
    TRGB Color1;
    TRGB Color2;
  };
  const TRGB white{255, 255, 255};
  // Precedence as expected here: beside .sr5 the palette file beats the dump's palette, and beside
  // .s05 the palette program is used. For .sc5 the dump's own palette beats the palette file. With
  // no usable palette the start-up colours apply, where colour 2 is 36, 219, 36. Level 7 maps to
  // 255.
  const TCase cases[] = {
      {"palette file first", {{"p.sr5", withPalette}, {"P.PL5", paletteFile}}, {255, 0, 0}, white},
      {"palette program next", {{"p.s05", withPalette}, {"p.pal", PaletteProgram(0, 7, 0)}}, {0, 255, 0}, {0, 0, 0}},
      {"the dump's palette", {{"p.sc5", withPalette}, {"p.pl5", paletteFile}}, {0, 0, 255}, white},
      {"start-up palette", {{"p.sc5", zeroPalette}}, {0, 0, 0}, {36, 219, 36}},
      {"a 96-byte palette file", {{"p.sr5", zeroPalette}, {"p.pl5", TBytes(paletteFile.begin(), paletteFile.end())}},
       {255, 0, 0}, white},
      {"an all-zero palette file", {{"p.sr5", withPalette}, {"p.pl5", TBytes(256, 0)}}, {0, 0, 255}, white},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto files = c.Files;
    // The 32-byte palette file is padded with 0x11 to 96 bytes; the expected colours show that its
    // first block is still used.
    if (std::string(c.Name) == "a 96-byte palette file") files[1].second.resize(96, 0x11);
    TOpened<TCvSC5Engine> reader(files);
    reader->Load();
    EXPECT_EQ(reader->Palette()->GetStdRGB(1), c.Color1);
    EXPECT_EQ(reader->Palette()->GetStdRGB(2), c.Color2);
    EXPECT_EQ(reader->GetPaletteVariantCount(), 0);
  }
  // The TMS9918 rule is covered by MSX1OrMSX2. Level 3 under both tables:
  TOpened<TCvSC5Engine> reader({{"p.sc5", zeroPalette}});
  // Level 3 of 7 is 109 under the default ptMSX9938 table and 107 after switching to ptMSX9958.
  EXPECT_EQ(reader->GetLevelColor(3, 3, 3), (TRGB{109, 109, 109}));
  reader->SetPaletteType(TCvPaletteType::ptMSX9958);
  EXPECT_EQ(reader->GetLevelColor(3, 3, 3), (TRGB{107, 107, 107}));
}

TEST(MSXDumpReaders, PaletteVariantsFollowTheirBlocks) {
  // Blocks 1 and 3 repeat block 0, block 2 is invalid: variants 1, 5, 6, 7, 8.
  TBytes file;
  // Reds are red levels per 32-byte block. Block 2 is all zero, and blocks 1 and 3 equal block 0,
  // so the variants kept are named after blocks 1, 5, 6, 7 and 8 (one-based).
  const uint8_t reds[8] = {1, 1, 0, 1, 2, 3, 4, 5};
  for (int b = 0; b < 8; ++b) {
    TBytes block = b == 2 ? TBytes(32, 0) : Palette16(uint8_t(reds[b] << 4), 0);
    file.insert(file.end(), block.begin(), block.end());
  }
  TOpened<TCvSC7Engine> reader({{"v.sr7", Dump(54279)}, {"v.pl7", file}});
  ASSERT_NE(reader->PaletteVariants(), nullptr);
  EXPECT_EQ(*reader->PaletteVariants(),
            (TCvPaletteVariantList{"Variant 1", "Variant 5", "Variant 6", "Variant 7", "Variant 8"}));
  TCvPalette256 variant;
  // Index 2 in the kept list is Variant 6, block 5, with red level 3, which gives 109. Variant 8
  // has level 5, which gives 182.
  reader->SelectPaletteVariant(2, &variant);
  EXPECT_EQ(variant.GetStdRGB(1), (TRGB{109, 0, 0}));
  reader->SetPaletteVariant("Variant 8");
  reader->Load();
  EXPECT_EQ(reader->Palette()->GetStdRGB(1), (TRGB{182, 0, 0}));
  // Variant 2 was dropped as a repeat of block 0. Selecting it by name and loading must raise
  // "Internal error".
  reader->SetPaletteVariant("Variant 2");
  try {
    reader->Load();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Internal error");
  }

  TBytes same;
  for (int b = 0; b < 8; ++b) {
    const TBytes block = Palette16(0x30, 0);
    same.insert(same.end(), block.begin(), block.end());
  }
  TOpened<TCvSC7Engine> once({{"v.sr7", Dump(54279)}, {"v.pl7", same}});
  ASSERT_NE(once->PaletteVariants(), nullptr);
  EXPECT_EQ(*once->PaletteVariants(), TCvPaletteVariantList{"Variant 1"});

  TBytes screen6 = same;  // Screen 6 compares only its four entries
  // Byte 40 is block 1's entry 4, outside the four entries Screen 6 compares, so block 1 still
  // matches block 0 and only one variant remains.
  screen6[32 + 8] = 0x12;
  TOpened<TCvSC6Engine> four({{"v.sr6", Dump(30375)}, {"v.pl6", screen6}});
  ASSERT_NE(four->PaletteVariants(), nullptr);
  EXPECT_EQ(four->PaletteVariants()->size(), 1u);
}

TEST(MSXDumpReaders, SecondPagesAndPalettePrograms) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, TBytes>> Files;
    int32_t Height;
    bool Program;
  };
  const TBytes page = Dump(27143);
  // 27143 = 7 + 27136, one page without the palette. The expectations pair PIC0 with a pic1
  // partner regardless of case. The partner must be exactly a page (27144 fails) or, as .s15, the
  // longer 30375-byte dump (27142 fails). PIC0.PAL is tried before PIC.PAL, and a name not ending
  // in 0 still uses PIC.PAL but gets no partner.
  const TCase cases[] = {
      {"PIC0 with pic1 and the shared palette program",
       {{"PIC0.S05", page}, {"pic1.s05", page}, {"PIC.PAL", PaletteProgram(7, 0, 0)}}, 424, true},
      {"a partner of 27144 bytes", {{"PIC0.S05", page}, {"pic1.s05", Dump(27144)}, {"PIC.PAL", PaletteProgram(7, 0, 0)}},
       212, false},
      {"PIC0's own palette program first", {{"PIC0.S05", page}, {"PIC1.S05", page}, {"PIC0.PAL", PaletteProgram(7, 0, 0)}},
       424, true},
      {"no 0 at the end of the name", {{"PIC.S05", page}, {"PIC1.S05", page}, {"PIC.PAL", PaletteProgram(7, 0, 0)}}, 212,
       true},
      {"a longer .s15 partner", {{"pic.sc5", page}, {"pic.s15", Dump(30375)}}, 424, false},
      {"a short .s15 partner", {{"pic.sc5", page}, {"pic.s15", Dump(27142)}}, 212, false},
      {"a bad palette program", {{"p.s05", page}, {"p.pal", [] {
                                                      TBytes bad = PaletteProgram(7, 0, 0);
                                                      // Offset 88 is the last level of colour 15. Setting
                                                      // it to 8, above the 0 to 7 levels used elsewhere,
                                                      // must make the reader reject the program.
                                                      bad[41 + 47] = 8;
                                                      return bad;
                                                    }()}},
       212, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOpened<TCvSC5Engine> reader(c.Files);
    EXPECT_EQ(reader->Height(), c.Height);
    EXPECT_EQ(reader->HasBSavePalette(), c.Program);
    EXPECT_EQ(reader->Suffix(), c.Height == 424 ? " screen 5 interlaced image" : " screen 5 image");
    const auto bitmap = reader->Load();
    EXPECT_EQ(bitmap->Height(), c.Height);
    if (c.Program) {
      EXPECT_EQ(reader->Palette()->GetStdRGB(1), (TRGB{255, 0, 0}));
    }
  }
}

TEST(MSXDumpReaders, Screen8And12Sizes) {
  // 64135 = 7 + 0xFA80, so the dump reaches the sprite attributes at 0xFA00 but no palette. Sprite
  // Y 9 is shown from row 10. The single pattern bit covers only x 20, so at x 21 the background
  // byte 0 shows, which is black.
  TBytes sc8 = Dump(64135);
  Put(sc8, 0xFA00, {9, 20, 0, 0, 216});  // sprite 0 on row 10 from x 20, then the end
  Put(sc8, 0xF800, {15});                // its line 0 in colour 15
  Put(sc8, 0xF000, {0x80});              // its first pattern pixel
  Put(sc8, 10 * 256 + 20, {0x03});
  {
    TOpened<TCvSC8Engine> reader({{"p.sc8", sc8}});
    // The .sc8 extension turns sprites on and gives a 24-bit result; .s08 leaves them off and
    // keeps the raw pixel byte 3 in an 8-bit bitmap.
    EXPECT_TRUE(reader->ShowSprites());
    const auto bitmap = reader->Load();
    ASSERT_NE(dynamic_cast<TCvBitmap24*>(bitmap.get()), nullptr);
    EXPECT_EQ(bitmap->GetStdRGB(20, 10), (TRGB{255, 255, 255}));
    EXPECT_EQ(bitmap->GetStdRGB(21, 10), (TRGB{0, 0, 0}));
  }
  {
    TOpened<TCvSC8Engine> reader({{"p.s08", sc8}});
    EXPECT_FALSE(reader->ShowSprites());
    const auto bitmap = reader->Load();
    ASSERT_NE(dynamic_cast<TCvBitmap8*>(bitmap.get()), nullptr);
    EXPECT_EQ(bitmap->GetPixel(20, 10), 3);
  }
  // 49159 = 7 + 49152 bytes holds only 192 lines of 256 bytes, so the Screen 12 reader reports 192
  // rather than 212.
  TOpened<TCvSCCEngine> sc12({{"p.scc", Dump(49159)}});
  EXPECT_EQ(sc12->Width(), 256);
  EXPECT_EQ(sc12->Height(), 192);
  EXPECT_EQ(sc12->Load()->Height(), 192);
}

TEST(MSXDumpReaders, Sprites) {
  struct TSprite {
    uint8_t Y, X, Color;  // in mode 2 the colour of every line
  };
  struct TCase {
    const char* Name;
    bool Mode2;
    std::vector<TSprite> Sprites;  // full 16 x 16 squares
    int32_t X, Y;                  // the pixel checked
    int32_t Expected;              // its index; 1 is the background
  };
  const std::vector<TSprite> fourAtZero(4, TSprite{9, 0, 0});
  std::vector<TSprite> fiveMode1 = fourAtZero;
  fiveMode1.push_back({9, 100, 9});
  std::vector<TSprite> fourMode1 = {{9, 0, 0}, {9, 0, 0}, {9, 0, 0}, {9, 100, 9}};
  std::vector<TSprite> nineMode2(8, TSprite{9, 0, 3});
  nineMode2.push_back({9, 100, 9});
  const TCase cases[] = {
      {"mode 1 drawn", false, {{9, 20, 9}}, 20, 10, 9},
      {"208 ends the list in mode 1", false, {{208, 0, 9}, {9, 20, 9}}, 20, 10, 1},
      {"208 is a row in mode 2", true, {{208, 20, 9}}, 20, 209, 9},
      {"216 ends the list in mode 2", true, {{216, 0, 9}, {9, 20, 9}}, 20, 10, 1},
      {"a fifth sprite in mode 1 is not drawn", false, fiveMode1, 100, 10, 1},
      {"a fourth sprite in mode 1 is", false, fourMode1, 100, 10, 9},
      {"transparent mode 1 sprites let lower ones through", false, {{9, 20, 0}, {9, 20, 5}}, 20, 10, 5},
      {"a ninth sprite in mode 2 is not drawn", true, nineMode2, 100, 10, 1},
      {"Y 255 shows line 0 on row 0", true, {{255, 20, 9}}, 20, 0, 9},
      {"Y 255 ends after line 15", true, {{255, 20, 9}}, 20, 16, 1},
      {"mode 2 colour 0 hides what is below", true, {{9, 20, 0}, {9, 20, 9}}, 20, 10, 0},
      {"colour combination ORs into the sprite above", true, {{9, 20, 3}, {9, 20, 0x44}}, 20, 10, 7},
      {"colour combination alone is invisible", true, {{9, 20, 0x44}}, 20, 10, 1},
      {"the early-clock bit moves 32 pixels left", true, {{9, 40, 0x89}}, 8, 10, 9},
      {"a sprite's right half", true, {{9, 20, 6}}, 35, 10, 6},
      {"past its right edge", true, {{9, 20, 6}}, 36, 10, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Screen 2 (mode 1) or Screen 5 (mode 2) with every background pixel 1
    // and every sprite pattern full.
    TBytes file = c.Mode2 ? Dump(32775) : Dump(16391);
    // Attribute and pattern table addresses for Screen 5 and Screen 2. Pattern 0 gets 32 bytes of
    // 0xFF, a full 16 x 16 square. Filling the Screen 2 colour table or every Screen 5 pixel byte
    // with 0x11 makes each background pixel index 1.
    const size_t attributes = c.Mode2 ? 0x7600 : 0x1B00, patterns = c.Mode2 ? 0x7800 : 0x3800;
    if (c.Mode2)
      Put(file, 0, TBytes(0x6A00, 0x11));
    else
      Put(file, 0x2000, TBytes(0x1800, 0x11));
    Put(file, patterns, TBytes(32, 0xFF));
    TBytes table;
    for (const TSprite& s : c.Sprites) {
      table.insert(table.end(), {s.Y, s.X, 0, s.Color});
      // table.size() / 4 - 1 is the number of the sprite just added. Its 16 line colours go 512
      // bytes below the attribute table, 16 bytes per sprite.
      if (c.Mode2) Put(file, attributes - 512 + 16 * (table.size() / 4 - 1), TBytes(16, s.Color));
    }
    // The terminator is 208 in mode 1 and 216 in mode 2; the cases show that 208 in mode 2 is an
    // ordinary Y.
    table.push_back(c.Mode2 ? 216 : 208);
    Put(file, attributes, table);
    std::unique_ptr<TCvBitmap> bitmap;
    if (c.Mode2) {
      TOpened<TCvSC5Engine> reader({{"s.sc5", file}});
      ASSERT_TRUE(reader->ShowSprites());
      bitmap = reader->Load();
    } else {
      TOpened<TCvSC2Engine> reader({{"s.sc2", file}});
      ASSERT_TRUE(reader->ShowSprites());
      bitmap = reader->Load();
    }
    EXPECT_EQ(bitmap->GetPixel(c.X, c.Y), c.Expected);
  }
}

TEST(MSXDumpReaders, InterlacedSpritesRepeatEvery256Rows) {
  // A zero background, and a sprite at Y 9 with its line colours 512 bytes below 0x7600. With the
  // 27143-byte .s15 partner the picture is 424 lines, and the sprite must appear on row 10 and
  // again on row 266 = 10 + 256.
  TBytes file = Dump(32775);
  Put(file, 0x7600, {9, 20, 0, 0, 216});
  Put(file, 0x7400, TBytes(16, 9));
  Put(file, 0x7800, TBytes(32, 0xFF));
  TOpened<TCvSC5Engine> reader({{"i.sc5", file}, {"i.s15", Dump(27143)}});
  const auto bitmap = reader->Load();
  ASSERT_EQ(bitmap->Height(), 424);
  EXPECT_EQ(bitmap->GetPixel(20, 10), 9);
  EXPECT_EQ(bitmap->GetPixel(20, 266), 9);
  EXPECT_EQ(bitmap->GetPixel(20, 9), 0);
  EXPECT_EQ(bitmap->GetPixel(20, 265), 0);
}

TEST(MSXDumpReaders, DamagedDumps) {
  struct TCase {
    const char* Name;
    TBytes File;
  };
  TBytes sprites = Dump(16391);
  // The second sprite's colour 0x8F sets the high bit with colour 15; in Sprites that bit moved a
  // sprite 32 pixels left.
  Put(sprites, 0x1B00, {9, 20, 0, 9, 100, 30, 4, 0x8F});
  // Dumps beside those of tests/data, which the walk over tests/data
  // damages: sprites in a screen 2 dump, and longer screen 5 and 8 dumps.
  const TCase cases[] = {{"d.sc2", sprites}, {"d.sc5", Dump(32775)}, {"d.sc8", Dump(64135)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectReadersSurviveDamage(c.File, c.Name, DumpClasses(), 8);
  }
}

TEST(MSXDumpReaders, RegisteredInOrder) {
  RegisterOnce("TCvSC2Engine", RegisterMSXSourceEngines);
  std::vector<std::string> names;
  for (const TCvSourceEngineClass& engineClass : SourceEngineRegistry()) names.push_back(engineClass.ClassName);
  const std::vector<std::string> order = {
      "TCvSC2Engine", "TCvSC3Engine", "TCvSC4Engine", "TCvSC5Engine", "TCvSR5Engine", "TCvGL5Engine",
      "TCvCMPEngine", "TCvSC6Engine", "TCvGL6Engine", "TCvSTPEngine", "TCvPCTEngine", "TCvSC7Engine", "TCvSR7Engine", "TCvGL7Engine",
      "TCvSC8Engine", "TCvSR8Engine", "TCvGL8Engine", "TCvSCAEngine", "TCvGLAEngine", "TCvSCCEngine",
      "TCvGLCEngine", "TCvG9BEngine", "TCvSi2Engine"};
  // The registry may hold other engines before these, so the comparison starts at TCvSC2Engine.
  // The slice is clipped to the names left, so a short tail fails the comparison instead of
  // reading past the end.
  const auto first = std::find(names.begin(), names.end(), order.front());
  ASSERT_NE(first, names.end());
  EXPECT_EQ(std::vector<std::string>(first, first + ptrdiff_t(std::min<size_t>(order.size(), names.end() - first))),
            order);
}
