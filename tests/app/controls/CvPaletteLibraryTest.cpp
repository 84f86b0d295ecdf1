// The palette library, on palette files in a temporary folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include "app/controls/CvPaletteLibrary.h"

namespace {

namespace fs = std::filesystem;

// Counts the library's change notifications.
class TListRecorder : public QObject, public ICvPaletteListClient {
public:
  // Each notification adds one, so a test can compare Changes with how often the library told its
  // clients.
  void PaletteListChanged() override { ++Changes; }
  int Changes = 0;
};

// The colours are saved through TCvPalette256 itself, so the library reads back exactly these
// entries.
void WritePalette(const fs::path& AFileName, std::initializer_list<TCvStdRGBColor> AColors) {
  TCvPalette256 palette;
  for (const TCvStdRGBColor& color : AColors) palette.AddStdRGB(color);
  palette.SaveToFile(AFileName);
}

class CvPaletteLibrary : public ::testing::Test {
protected:
  // Creates the named subfolder under the temporary folder, with any missing parents, and returns
  // it. An existing folder is reused.
  fs::path Folder(const char* AName) {
    const fs::path folder = fs::path(FTemp.path().toStdString()) / AName;
    fs::create_directories(folder);
    return folder;
  }
  QTemporaryDir FTemp;
};

// LoadFolder keeps only the .pal files: readme.txt is skipped, and so is the folder named sub.pal.
// Entries come out in name order (Amiga, cga, zx) with the full path as FileName. A folder that
// does not exist gives an empty list without throwing.
TEST_F(CvPaletteLibrary, LoadsTheFoldersPalettesSortedAndSkipsTheRest) {
  const fs::path folder = Folder("Palettes");
  WritePalette(folder / "zx.pal", {{0, 0, 0}, {255, 255, 255}});
  WritePalette(folder / "Amiga.pal", {{1, 2, 3}});
  WritePalette(folder / "cga.pal", {{0, 0, 0}, {85, 255, 255}, {255, 85, 255}});
  std::ofstream(folder / "readme.txt") << "no palette here\n";
  fs::create_directories(folder / "sub.pal");

  TCvPaletteList library;
  library.LoadFolder(folder);
  ASSERT_EQ(library.Count(), 3);
  EXPECT_EQ(library.GetItem(0)->Name(), "Amiga.pal");
  EXPECT_EQ(library.GetItem(1)->Name(), "cga.pal");
  EXPECT_EQ(library.GetItem(2)->Name(), "zx.pal");
  EXPECT_EQ(library.GetItem(1)->FileName(), (folder / "cga.pal").string());
  EXPECT_EQ(library.GetItem(1)->Count(), 3);

  TCvPaletteList missing;
  missing.LoadFolder(Folder("empty") / "Palettes");
  EXPECT_EQ(missing.Count(), 0);
}

TEST_F(CvPaletteLibrary, AFileNamedAlikeReplacesItsEntryInPlaceAndHoldersKeepTheOld) {
  const fs::path folder = Folder("mixed");
  WritePalette(folder / "b.pal", {{9, 9, 9}});
  WritePalette(folder / "a.pal", {{1, 1, 1}});
  WritePalette(folder / "A.PAL", {{2, 2, 2}, {3, 3, 3}});
  TCvPaletteList library;
  library.LoadFromFile(folder / "b.pal");
  library.LoadFromFile(folder / "a.pal");
  // A palette list showing the entry holds its own reference.
  const std::shared_ptr<TCvPalette256> shown = library.GetItem(1);

  TListRecorder client;
  library.AddClient(&client);
  EXPECT_EQ(client.Changes, 1) << "a new client is told at once";
  // A.PAL replaces the a.pal entry at index 1 instead of being added, so the count stays 2 and the
  // client is told once more.
  library.LoadFromFile(folder / "A.PAL");
  EXPECT_EQ(client.Changes, 2);
  ASSERT_EQ(library.Count(), 2);
  EXPECT_EQ(library.GetItem(1)->Count(), 2);
  EXPECT_EQ(library.GetItem(1)->Name(), "A.PAL");
  EXPECT_EQ(shown->Count(), 1) << "the replaced palette stays alive for its holder";

  // The same name in another folder is another palette.
  const fs::path other = Folder("other");
  WritePalette(other / "a.pal", {{4, 4, 4}});
  // A matching name in a different folder does not replace an entry, so this a.pal becomes a third
  // one.
  library.LoadFromFile(other / "a.pal");
  EXPECT_EQ(library.Count(), 3);
}

// Both a file with too few values per line and a missing file throw. The library stays empty, and
// the client sees only the one notification from AddClient.
TEST_F(CvPaletteLibrary, AFailedLoadChangesNothing) {
  const fs::path folder = Folder("bad");
  std::ofstream(folder / "bad.pal") << "JASC-PAL\n0100\n3\n1 2\n";
  TCvPaletteList library;
  TListRecorder client;
  library.AddClient(&client);
  EXPECT_ANY_THROW(library.LoadFromFile(folder / "bad.pal"));
  EXPECT_ANY_THROW(library.LoadFromFile(folder / "missing.pal"));
  EXPECT_EQ(library.Count(), 0);
  EXPECT_EQ(client.Changes, 1);
}

// PurgeAuto notifies even when nothing is removed: 1 from AddClient plus 1 makes 2. With entries
// present, it drops only those marked auto and keeps the rest in order.
TEST_F(CvPaletteLibrary, PurgeAutoRemovesAutomaticPalettesAndAlwaysNotifies) {
  TCvPaletteList library;
  TListRecorder client;
  library.AddClient(&client);
  library.PurgeAuto();
  EXPECT_EQ(client.Changes, 2) << "told also when nothing was removed";

  for (const char* name : {"one", "auto1", "two", "auto2"}) {
    auto palette = std::make_shared<TCvPalette256>();
    palette->SetName(name);
    // Names beginning with auto get the flag, so auto1 and auto2 are the ones purged.
    palette->SetAuto(std::string(name).starts_with("auto"));
    library.AddOrReplace(palette);
  }
  const std::shared_ptr<TCvPalette256> held = library.GetItem(1);
  library.PurgeAuto();
  ASSERT_EQ(library.Count(), 2);
  EXPECT_EQ(library.GetItem(0)->Name(), "one");
  EXPECT_EQ(library.GetItem(1)->Name(), "two");
  EXPECT_EQ(held->Name(), "auto1") << "a purged palette stays alive for its holder";
}

// A client destroyed after AddClient must not be called again, while the client that remains sees
// 1 + 1 notifications.
TEST_F(CvPaletteLibrary, AClientThatGoesIsNoLongerTold) {
  TCvPaletteList library;
  auto gone = std::make_unique<TListRecorder>();
  TListRecorder stays;
  library.AddClient(gone.get());
  library.AddClient(&stays);
  gone.reset();
  library.PurgeAuto();  // must not reach the freed client (the sanitizer would tell)
  EXPECT_EQ(stays.Changes, 2);
}

// Initialize and Finalize nest: two starts need two shut-downs, and PaletteLibrary() returns null
// only after the last one. ProgramFolder must equal the application's own directory.
TEST(CvControlsStartUp, FindsTheProgramsFolderWithoutQt) {
  EXPECT_EQ(ProgramFolder(), fs::path(QCoreApplication::applicationDirPath().toStdString()));
  CvControlsInitialize();
  ASSERT_NE(PaletteLibrary(), nullptr);
  CvControlsInitialize();
  CvControlsFinalize();
  EXPECT_NE(PaletteLibrary(), nullptr) << "only the last shut-down frees the library";
  CvControlsFinalize();
  EXPECT_EQ(PaletteLibrary(), nullptr);
}

}  // namespace
