// Settings, fit rules, nearest-neighbour zoom and picture-file helpers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "SettingsFolder.h"
#include "app/controls/CvControls.h"
#include "core/CvDestEngineOptions.h"

namespace {

// Nothing has been written yet in this run, so the last platform must read back as the empty
// string.
TEST(CvSettings, RoundTripInTheTestFolder) {
  EXPECT_EQ(ReadLastPlatform(), "");
  struct TSetting {
    void (*Write)(const std::string&);
    std::string (*Read)();
    const char* Name;
  };
  const TSetting settings[] = {{WritePath, ReadPath, "Path"},
                               {WritePalettePath, ReadPalettePath, "PalettePath"},
                               {WriteBatchPath, ReadBatchPath, "BatchPath"},
                               {WriteLastPlatform, ReadLastPlatform, "LastPlatform"},
                               {WriteLastMode, ReadLastMode, "LastMode"}};
  for (const TSetting& s : settings) {
    // The value mixes non-ASCII UTF-8 bytes, slashes and a space with the setting's own name, so
    // each setting gets a distinct value and any loss of bytes or separators in storage shows up.
    const std::string value = std::string("/home/\xD0\x9F\xD1\x80/") + s.Name + " x";
    s.Write(value);
    EXPECT_EQ(s.Read(), value) << s.Name;
    // ReadSetting under the same name must return the same value, which ties each typed accessor
    // to the key in Name.
    EXPECT_EQ(ReadSetting(s.Name), value) << s.Name;
  }
  // Each value is stored under its own name, in the program's settings file.
  QSettings file(QSettings::NativeFormat, QSettings::UserScope, "Velmont Software", "Chromavert");
  // QSettings opened for the program's organisation and application must land under the test
  // folder, so these tests never touch a real user's settings.
  EXPECT_TRUE(file.fileName().startsWith(TestSettingsFolder())) << file.fileName().toStdString();
  EXPECT_EQ(file.value("LastMode").toString().toStdString(), ReadLastMode());
  // An empty write must read back as empty, so a setting can be cleared.
  WriteLastMode("");
  EXPECT_EQ(ReadLastMode(), "");
}

TEST(CvSettings, AFailedWriteRaises) {
  QTemporaryDir blocked;
  ASSERT_TRUE(blocked.isValid());
  // A file where the organisation's folder should be.
  QFile blocker(blocked.filePath("Velmont Software"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The user-scope path now points at a folder whose organisation entry is a file, so the settings
  // folder cannot be created and WritePath must throw EOSError rather than drop the value.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked.path());
  EXPECT_THROW(WritePath("x"), EOSError);
  // Restored after EXPECT_THROW, which does not abort the test, so later tests write to the test
  // folder again.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, TestSettingsFolder());
}

TEST(CvControls, FitRules) {
  struct TCase {
    double A, B;
    int32_t W, H;
    int32_t InsideW, InsideH, CoverW, CoverH;
  };
  const TCase cases[] = {
      {320, 200, 256, 192, 256, 160, 307, 192},
      {1, 1000, 100, 100, 1, 100, 100, 100000},
      {0, 10, 100, 100, 0, 0, 0, 0},
      {10, 0, 100, 100, 0, 0, 0, 0},
      {1000, 1, 100, 100, 100, 1, 100000, 100},
      // 2.5 rounds to the even 2.
      {4, 5, 2, 10, 2, 2, 8, 10},
  };
  // FitInside scales A x B to lie within W x H, FitCover to cover it. Low half of the pair is the
  // width, high the height. For 320 x 200 in 256 x 192: inside takes min(0.8, 0.96) to give 256 x
  // 160, cover takes 0.96 to give 307.2, so 307 x 192. A zero side gives 0 x 0.
  for (const TCase& c : cases) {
    const uint64_t inside = FitInside(c.A, c.B, c.W, c.H);
    const uint64_t cover = FitCover(c.A, c.B, c.W, c.H);
    EXPECT_EQ(CvPairLow(inside), c.InsideW) << c.A << "x" << c.B;
    EXPECT_EQ(CvPairHigh(inside), c.InsideH) << c.A << "x" << c.B;
    EXPECT_EQ(CvPairLow(cover), c.CoverW) << c.A << "x" << c.B;
    EXPECT_EQ(CvPairHigh(cover), c.CoverH) << c.A << "x" << c.B;
  }
}

TEST(CvControls, NearestNeighbourZoom) {
  TBitmap32 source(2, 1);
  source.SetPixel(0, 0, 0xFF112233);
  source.SetPixel(1, 0, 0xFF445566);
  TBitmap32 zoomed;
  // Zoom 2 repeats each pixel twice across and twice down, so 2 x 1 becomes 4 x 2.
  ZoomNearest(zoomed, source, 2);
  ASSERT_EQ(zoomed.Width(), 4);
  ASSERT_EQ(zoomed.Height(), 2);
  for (int32_t y = 0; y < 2; ++y)
    EXPECT_EQ(std::vector<TColor32>(zoomed.ScanLine(y), zoomed.ScanLine(y) + 4),
              (std::vector<TColor32>{0xFF112233, 0xFF112233, 0xFF445566, 0xFF445566}));
  // Zoom 1 must give an exact copy of the source.
  ZoomNearest(zoomed, source, 1);
  EXPECT_EQ(zoomed, source);

  // The whole source is spread over AWidth x AHeight times the zoom.
  TBitmap32 stretched;
  // Two source pixels spread over 3 x 2 = 6 columns, so each covers three.
  StretchNearest(3, 1, stretched, source, 2);
  ASSERT_EQ(stretched.Width(), 6);
  EXPECT_EQ(std::vector<TColor32>(stretched.ScanLine(1), stretched.ScanLine(1) + 6),
            (std::vector<TColor32>{0xFF112233, 0xFF112233, 0xFF112233, 0xFF445566, 0xFF445566, 0xFF445566}));
}

TEST(CvControls, PngImageNamesTheProgram) {
  TCvPngImage png;
  PreparePngImage(png);
  EXPECT_EQ(png.TextKeyword, "Software");
  EXPECT_EQ(png.Text, "Chromavert");
  EXPECT_EQ(png.CompressionLevel, 9);
}

TEST(CvControls, IsPictureFile) {
  const std::pair<const char*, bool> cases[] = {
      {"a.JpEg", true}, {"b.jpg", true}, {"c.BMP", true}, {"d.png", true}, {"e.Gif", true},
      {"f.tif", false}, {"noextension", false}, {"g.png.txt", false}, {"h.", false},
      // A name that is all extension is a picture, as for the command line.
      {".png", true}, {"dir.d/.gif", true}, {"x.png/", false},
  };
  // The extension test ignores case and reads only the last extension: "g.png.txt" is text, "h."
  // has none, and "x.png/" names no file.
  for (const auto& [name, expected] : cases) EXPECT_EQ(IsPictureFile(name), expected) << name;
}

TEST(CvControls, ListFolderFilesTakesPicturesOnly) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::filesystem::path root = folder.path().toStdString();
  for (const char* name : {"one.png", "two.JPG", "notes.txt"}) std::ofstream(root / name) << "x";
  std::filesystem::create_directory(root / "dir.bmp");
  // Neither a pipe nor a link to nowhere is a picture, whatever its name.
  ASSERT_EQ(mkfifo((root / "pipe.gif").c_str(), 0600), 0);
  std::filesystem::create_symlink(root / "missing.png", root / "dangling.png");
  // The list starts with "kept" so the call must append, not replace; the rest is sorted because
  // listing order is not fixed.
  std::vector<std::filesystem::path> names{"kept"};
  // With true, names come back bare; the folder named dir.bmp, the pipe and the dangling link are
  // left out, as is notes.txt.
  ListFolderFiles(root, names, true);
  std::sort(names.begin() + 1, names.end());
  EXPECT_EQ(names, (std::vector<std::filesystem::path>{"kept", "one.png", "two.JPG"}));
  std::vector<std::filesystem::path> paths;
  // With false the same files come back as full paths under root.
  ListFolderFiles(root, paths, false);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::filesystem::path>{root / "one.png", root / "two.JPG"}));
  std::vector<std::filesystem::path> none;
  // A missing folder adds nothing and throws nothing.
  ListFolderFiles(root / "missing", none, true);
  EXPECT_TRUE(none.empty());
}

TEST(CvControls, FindExistingFolderWalksUp) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::filesystem::path root = folder.path().toStdString();
  std::filesystem::create_directory(root / "sub");
  std::ofstream(root / "file.txt") << "x";
  // The trailing slash in the second call is dropped, giving the same folder.
  EXPECT_EQ(FindExistingFolder(root / "sub"), root / "sub");
  EXPECT_EQ(FindExistingFolder(root.string() + "/sub/"), root / "sub");
  // Missing parts are walked up until an existing folder; a file counts as missing, giving its
  // folder.
  EXPECT_EQ(FindExistingFolder(root / "missing1" / "missing2"), root);
  EXPECT_EQ(FindExistingFolder(root / "file.txt"), root);
  EXPECT_EQ(FindExistingFolder("/cv-missing-1/cv-missing-2"), std::filesystem::path("/"));
  // A relative path that never reaches an existing folder, and an empty path, both give an empty
  // path, while an absolute one ends at the root.
  EXPECT_EQ(FindExistingFolder("cv-missing-relative/x"), std::filesystem::path());
  EXPECT_EQ(FindExistingFolder(""), std::filesystem::path());
}

}  // namespace
