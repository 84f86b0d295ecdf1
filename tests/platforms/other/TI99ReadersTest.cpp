// The TI-99/4A readers on file sets built here: their descriptions, the
// companions that change or refuse a set, and the TIFILES checks. Their
// pixels against hand-made pictures are checked by tests/data/ti99.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvBitmap.h"
#include "platforms/other/CvOpenPlatformTI99.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace ti99_readers_test {

using namespace CvOpenPlatformTI99;
using namespace open_test;

namespace {

// A program image of ADataSize bytes of AFill, padded to whole sectors
// unless APad is false.
TBytes TiFile(int32_t ADataSize, uint8_t AFill, bool APad = true) {
  // Built at its full size: growing it would move the header, which GCC 12
  // takes for a write out of bounds in an optimised build.
  TBytes file(128 + size_t(APad ? (ADataSize + 255) / 256 * 256 : ADataSize), 0);
  std::fill_n(file.begin() + 128, ADataSize, AFill);
  const char signature[] = "\x07TIFILES";
  std::copy(signature, signature + 8, file.begin());
  file[8] = uint8_t(((ADataSize + 255) / 256) >> 8);
  file[9] = uint8_t((ADataSize + 255) / 256);
  file[10] = 1;
  file[12] = uint8_t(ADataSize % 256);
  return file;
}

struct TOpened {
  std::unique_ptr<TCvFileLoadSource> Source;
  std::unique_ptr<TCvSourceEngineList> Engines;
};

// The readers that take the first file of AFiles, the others lying beside it.
TOpened Open(const TTempFolder& AFolder, const std::vector<std::pair<std::string, TBytes>>& AFiles) {
  RegisterOnce("TCvTi9918AEngine", RegisterTI99SourceEngines);
  for (const auto& [name, bytes] : AFiles) AFolder.Write(name, bytes);
  TOpened opened;
  opened.Source = std::make_unique<TCvFileLoadSource>(AFolder.Write(AFiles[0].first, AFiles[0].second));
  opened.Engines = opened.Source->MatchEngines(SourceEngineRegistry());
  return opened;
}

TEST(TI99Readers, CompanionsNameTheSet) {
  struct TCase {
    std::vector<std::pair<std::string, TBytes>> Files;
    const char* Description;
    int32_t PaletteTypes;
  };
  const TCase cases[] = {
      {{{"pic.tiap", TiFile(6144, 0)}}, "TI-99/4A 256x192x4 9918A bitmap B/W image", 3},
      {{{"pic.tiap", TiFile(6144, 0)}, {"PIC.TIAC", TiFile(6144, 0)}}, "TI-99/4A 256x192x4 9918A bitmap image", 3},
      {{{"pic.tiap", TiFile(6144, 0)}, {"pic.tiac", TiFile(6144, 0)}, {"pic.tiam", TiFile(32, 0, false)}},
       "TI-99/4A 256x192x4 F18A palette bitmap image", 0},
      {{{"pic.tiap", TiFile(6144, 0)}, {"pic.tiac", TiFile(6144, 0)}, {"Pic.Tiam", TiFile(32, 0)}},
       "TI-99/4A 256x192x4 F18A palette bitmap image", 0},
      {{{"pic.tiap", TiFile(6144, 0)}, {"pic.tiac", TiFile(6144, 0)}, {"pic.tiam", TiFile(6144, 0)}},
       "TI-99/4A 256x192x4 F18A PCHG bitmap image", 0},
      // A palette file counts only with a colour file.
      {{{"pic.tiap", TiFile(6144, 0)}, {"pic.tiam", TiFile(6144, 0)}}, "TI-99/4A 256x192x4 9918A bitmap B/W image", 3},
      {{{"pic.tiap", TiFile(1536, 0)}}, "TI-99/4A 64x48x4 9918A multicolor image", 3},
      {{{"pic.tiap", TiFile(1536, 0)}, {"pic.tiac", TiFile(1536, 0)}},
       "TI-99/4A 64x48x4@2 9918A multicolor dual image", 3},
  };
  for (const TCase& c : cases) {
    TTempFolder folder;
    const TOpened opened = Open(folder, c.Files);
    ASSERT_EQ(opened.Engines->GetCount(), 1) << c.Description;
    const TCvSourceEngine& reader = *opened.Engines->GetEngine(0);
    EXPECT_EQ(reader.GetDescription(), c.Description);
    EXPECT_EQ(reader.DetectResult().Bits(), 11);
    EXPECT_EQ(reader.GetPaletteTypeCount(), c.PaletteTypes) << c.Description;
    if (c.PaletteTypes) {
      EXPECT_EQ(reader.PaletteType(), TCvPaletteType::ptTI99Convert9918);
    }
    EXPECT_EQ(reader.DefaultPixelAspect(), TCvPixelAspect::pa1_138x1);
  }
}

TEST(TI99Readers, ACompanionOfTheWrongSizeRefusesTheSet) {
  const std::vector<std::pair<std::string, TBytes>> sets[] = {
      {{"pic.tiap", TiFile(6144, 0)}, {"pic.tiac", TiFile(6143, 0)}},
      {{"pic.tiap", TiFile(6144, 0)}, {"pic.tiac", TiFile(1536, 0)}},
      {{"pic.tiap", TiFile(6144, 0)}, {"pic.tiac", TiFile(6144, 0)}, {"pic.tiam", TiFile(64, 0)}},
      {{"pic.tiap", TiFile(6144, 0)}, {"pic.tiac", TiFile(6144, 0)}, {"pic.tiam", TiFile(32, 0, false)}},
      {{"pic.tiap", TiFile(1536, 0)}, {"pic.tiac", TiFile(6144, 0)}},
      // The pattern file itself: unpadded, or under another extension.
      {{"pic.tiap", TiFile(6100, 0)}},
      {{"pic.tiac", TiFile(6144, 0)}},
  };
  // The 32-byte palette unpadded is 160 bytes: padded to 256 it must say 32.
  auto& odd = const_cast<TBytes&>(sets[3][2].second);
  odd[12] = 31;
  for (const auto& files : sets) {
    TTempFolder folder;
    EXPECT_EQ(Open(folder, files).Engines->GetCount(), 0) << files.back().first << " " << files.back().second.size();
  }
}

TEST(TI99Readers, TheBitmapAloneIsBlackOnWhite) {
  TTempFolder folder;
  TBytes patterns = TiFile(6144, 0);
  patterns[128 + 256 + 3] = 0x81;  // line 8 + 3, columns 0 and 7
  const TOpened opened = Open(folder, {{"pic.tiap", patterns}});
  TCvSourceEngine& reader = *opened.Engines->GetEngine(0);
  reader.SetPaletteType(TCvPaletteType::ptTI99MSX);
  const auto bitmap = reader.Load();
  EXPECT_EQ(bitmap->GetStdRGB(0, 11), (TCvStdRGBColor{1, 1, 1}));
  EXPECT_EQ(bitmap->GetStdRGB(7, 11), (TCvStdRGBColor{1, 1, 1}));
  EXPECT_EQ(bitmap->GetStdRGB(1, 11), (TCvStdRGBColor{255, 255, 255}));
  EXPECT_EQ(bitmap->GetStdRGB(0, 10), (TCvStdRGBColor{255, 255, 255}));
}

TEST(TI99Readers, DualFramesSkipTheTransparentFirstColour) {
  TTempFolder folder;
  TBytes second = TiFile(1536, 0x23);
  const TOpened opened = Open(folder, {{"pic.tiap", TiFile(1536, 0xF1)}, {"pic.tiac", second}});
  TCvSourceEngine& reader = *opened.Engines->GetEngine(0);
  const auto bitmap = reader.Load();
  EXPECT_EQ(bitmap->GetPixel(0, 0), 15 * 16 + 2);
  EXPECT_EQ(bitmap->GetPixel(1, 5), 1 * 16 + 3);
  ASSERT_NE(bitmap->Frames(), nullptr);
  EXPECT_EQ(bitmap->Frames()->GetBitmap(1)->GetPixel(1, 5), 3);
  ASSERT_EQ(reader.Palette()->Count(), 256);
  for (int32_t i = 0; i < 16; ++i) EXPECT_TRUE(reader.Palette()->PColors(i)->Skip) << i;
  for (const int32_t usable : {17, 31, 255}) EXPECT_FALSE(reader.Palette()->PColors(usable)->Skip) << usable;
}

TEST(TI99Readers, TiFilesChecks) {
  const TBytes file = TiFile(1000, 0);
  EXPECT_EQ(GetTiFilesDataSize(file.data()), 1000);
  EXPECT_EQ(CheckTiFilesHeader(file.data(), int64_t(file.size())), 1000);
  EXPECT_EQ(CheckTiFilesHeader(file.data(), 128 + 999), 0);
  TBytes noSectors = file;
  noSectors[9] = 0;
  EXPECT_EQ(CheckTiFilesHeader(noSectors.data(), int64_t(noSectors.size())), 0);
  TBytes badSignature = file;
  badSignature[1] = 't';
  EXPECT_EQ(CheckTiFilesHeader(badSignature.data(), int64_t(badSignature.size())), 0);
  EXPECT_TRUE(IsTiFilesOfSize(file.data(), int64_t(file.size()), 1000));
  EXPECT_EQ(CheckTiFilesHeader(file.data(), 100), 0);
}

}  // namespace

}  // namespace ti99_readers_test
