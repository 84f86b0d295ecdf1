// The folder's file list in an offscreen window.
#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

#include "ComponentTestSupport.h"
#include "app/controls/CvSourceFileList.h"

namespace {

namespace fs = std::filesystem;

class CvSourceFileList : public ::testing::Test {
protected:
  void SetUp() override {
    Files.SetSource(&Source);
    List.SetSource(&Source);
    List.SetFiles(&Files);
    List.resize(200, 200);
    List.show();
  }
  fs::path Folder() const { return fs::path(FTemp.path().toStdString()); }
  void Picture(const std::string& AName) {
    components::WriteFile(Folder() / AName, EncodeBmp(components::FourColorPicture().View()));
  }
  QStringList Items() const {
    QStringList items;
    for (int i = 0; i < List.count(); ++i) items << List.item(i)->text();
    return items;
  }

  QTemporaryDir FTemp;
  TCvSource Source;
  TCvSourceFiles Files;
  TCvSourceFileList List;
};

TEST_F(CvSourceFileList, ShowsTheFoldersPicturesSortedAndLoadsTheFirst) {
  Picture("b.png");
  Picture("A.bmp");
  Picture("c.GIF");
  std::ofstream(Folder() / "notes.txt") << "text";
  Files.OpenFolder(Folder());
  EXPECT_EQ(Items(), (QStringList{"A.bmp", "b.png", "c.GIF"}));
  EXPECT_EQ(List.currentRow(), 0);
  EXPECT_EQ(Source.Name(), "A.bmp");
  ASSERT_EQ(Files.Files().size(), 3u);
  EXPECT_EQ(Files.Files()[1], Folder() / "b.png");

  Files.Clear();
  EXPECT_EQ(List.count(), 0);
  EXPECT_EQ(Source.Name(), "A.bmp") << "clearing the list keeps the picture";
}

TEST_F(CvSourceFileList, ABrokenFirstPictureMakesOpenFolderRaiseWithTheListEmpty) {
  components::WriteFile(Folder() / "a.png", components::BrokenPng());
  Picture("b.bmp");
  EXPECT_ANY_THROW(Files.OpenFolder(Folder()));
  EXPECT_EQ(List.count(), 0);
  EXPECT_TRUE(Files.Files().empty());
  EXPECT_EQ(Source.Picture(), nullptr);
}

TEST_F(CvSourceFileList, AClickOnABrokenFileShowsOneMessage) {
  Picture("a.bmp");
  components::WriteFile(Folder() / "b.png", components::BrokenPng());
  Files.OpenFolder(Folder());
  ASSERT_EQ(List.count(), 2);

  components::TBoxCloser closer;
  QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, List.visualItemRect(List.item(1)).center());
  QTest::qWait(100);
  EXPECT_EQ(closer.Count(), 1);
  EXPECT_EQ(Source.Name(), "a.bmp") << "the failed load keeps the picture shown";
  EXPECT_NE(Source.Picture(), nullptr);

  QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, List.visualItemRect(List.item(0)).center());
  EXPECT_EQ(Source.Name(), "a.bmp");
  EXPECT_EQ(closer.Count(), 1);
}

// A choice that cannot be loaded leaves the picture shown, and the
// highlight goes back to the entry that picture came from, by mouse or by
// key; none when it came from elsewhere.
TEST_F(CvSourceFileList, AFailedChoiceHighlightsTheEntryShown) {
  Picture("a.bmp");
  components::WriteFile(Folder() / "b.png", components::BrokenPng());
  Picture("c.bmp");
  Files.OpenFolder(Folder());
  ASSERT_EQ(List.count(), 3);
  // The highlighted rows and the current one.
  auto highlight = [this] {
    std::vector<int> rows;
    for (const QListWidgetItem* item : List.selectedItems()) rows.push_back(List.row(item));
    rows.push_back(List.currentRow());
    return rows;
  };
  components::TBoxCloser closer;
  auto choose = [&](int ARow) {
    QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, List.visualItemRect(List.item(ARow)).center());
    QTest::qWait(50);
  };
  choose(2);
  EXPECT_EQ(Source.Name(), "c.bmp");
  choose(1);
  EXPECT_EQ(closer.Count(), 1);
  EXPECT_EQ(Source.Name(), "c.bmp");
  EXPECT_EQ(highlight(), (std::vector<int>{2, 2}));

  QTest::keyClick(&List, Qt::Key_Up);
  QTest::qWait(50);
  EXPECT_EQ(closer.Count(), 2);
  EXPECT_EQ(highlight(), (std::vector<int>{2, 2}));

  Source.LoadFromStream("pasted", EncodeBmp(components::SolidPicture(3, 3, 1, 2, 3).View()));
  choose(1);
  EXPECT_EQ(closer.Count(), 3);
  EXPECT_EQ(Source.Name(), "pasted");
  EXPECT_EQ(highlight(), (std::vector<int>{-1}));
  // The focus coming back (after the message) makes no entry current.
  QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(&List, &focus);
  EXPECT_EQ(Source.Name(), "pasted");
  EXPECT_EQ(highlight(), (std::vector<int>{-1}));
  choose(0);
  EXPECT_EQ(Source.Name(), "a.bmp");
  EXPECT_EQ(highlight(), (std::vector<int>{0, 0}));
}

TEST_F(CvSourceFileList, APartnerThatGoesIsUnlinked) {
  Picture("a.bmp");
  auto files = std::make_unique<TCvSourceFiles>();
  files->SetSource(&Source);
  List.SetFiles(files.get());
  files->OpenFolder(Folder());
  EXPECT_EQ(List.count(), 1);
  files.reset();
  EXPECT_EQ(List.Files(), nullptr);
  List.Click();  // nothing to load from: does nothing
  EXPECT_EQ(Source.Name(), "a.bmp");
}

}  // namespace
