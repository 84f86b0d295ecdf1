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
  // a.bmp, a b.png that cannot be decoded, and c.bmp, opened.
  void OpenGoodBrokenGood() {
    Picture("a.bmp");
    components::WriteFile(Folder() / "b.png", components::BrokenPng());
    Picture("c.bmp");
    Files.OpenFolder(Folder());
  }
  void ClickRow(int ARow) {
    QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, List.visualItemRect(List.item(ARow)).center());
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
  ClickRow(1);
  QTest::qWait(100);
  EXPECT_EQ(closer.Count(), 1);
  EXPECT_EQ(Source.Name(), "a.bmp") << "the failed load keeps the picture shown";
  EXPECT_NE(Source.Picture(), nullptr);

  ClickRow(0);
  EXPECT_EQ(Source.Name(), "a.bmp");
  EXPECT_EQ(closer.Count(), 1);
}

// A choice that cannot be loaded leaves the picture shown, and the
// highlight goes back to the entry that picture came from, by mouse or by
// key; none when it came from elsewhere. The keyboard position stays on the
// failed entry.
TEST_F(CvSourceFileList, AFailedChoiceHighlightsTheEntryShown) {
  OpenGoodBrokenGood();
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
    ClickRow(ARow);
    QTest::qWait(50);
  };
  choose(2);
  EXPECT_EQ(Source.Name(), "c.bmp");
  choose(1);
  EXPECT_EQ(closer.Count(), 1);
  EXPECT_EQ(Source.Name(), "c.bmp");
  EXPECT_EQ(highlight(), (std::vector<int>{2, 1}));

  QTest::keyClick(&List, Qt::Key_Up);
  QTest::qWait(50);
  EXPECT_EQ(closer.Count(), 1);
  EXPECT_EQ(Source.Name(), "a.bmp");
  EXPECT_EQ(highlight(), (std::vector<int>{0, 0}));

  Source.LoadFromStream("pasted", EncodeBmp(components::SolidPicture(3, 3, 1, 2, 3).View()));
  EXPECT_EQ(highlight(), (std::vector<int>{-1}));
  // The focus coming back makes no entry current, nor loads one.
  QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(&List, &focus);
  EXPECT_EQ(Source.Name(), "pasted");
  EXPECT_EQ(highlight(), (std::vector<int>{-1}));
  choose(1);
  EXPECT_EQ(closer.Count(), 2);
  EXPECT_EQ(Source.Name(), "pasted");
  EXPECT_EQ(highlight(), (std::vector<int>{1}));
  QApplication::sendEvent(&List, &focus);
  EXPECT_EQ(Source.Name(), "pasted");
  EXPECT_EQ(highlight(), (std::vector<int>{1}));
  choose(0);
  EXPECT_EQ(Source.Name(), "a.bmp");
  EXPECT_EQ(highlight(), (std::vector<int>{0, 0}));
}

// The arrow keys go on past entries that cannot be loaded: the highlight
// stays on the entry shown while the keyboard position moves on, so the
// next press reaches the entry beyond.
TEST_F(CvSourceFileList, TheArrowKeysGoOnPastDamagedEntries) {
  const struct {
    const char* Name;
    std::string Rows;  // one per entry: '+' a picture, 'x' a damaged one
    int Start;
    Qt::Key Key;
    int Presses;
    int Shown;
    int Errors;
  } cases[] = {
      {"down", "+x+", 0, Qt::Key_Down, 2, 2, 1},
      {"up", "+x+", 2, Qt::Key_Up, 2, 0, 1},
      {"down over two", "+xx+", 0, Qt::Key_Down, 3, 3, 2},
      {"up over two", "+xx+", 3, Qt::Key_Up, 3, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path folder = Folder() / c.Name;
    fs::create_directory(folder);
    auto name = [&c](int ARow) { return std::to_string(ARow) + (c.Rows[size_t(ARow)] == '+' ? ".bmp" : ".png"); };
    for (int row = 0; row < int(c.Rows.size()); ++row)
      components::WriteFile(folder / name(row), c.Rows[size_t(row)] == '+'
                                                    ? EncodeBmp(components::FourColorPicture().View())
                                                    : components::BrokenPng());
    Files.OpenFolder(folder);
    ASSERT_EQ(List.count(), int(c.Rows.size()));
    ClickRow(c.Start);
    ASSERT_EQ(Source.Name(), name(c.Start));

    components::TBoxCloser closer;
    for (int i = 0; i < c.Presses; ++i) {
      QTest::keyClick(&List, c.Key);
      QTest::qWait(20);
    }
    EXPECT_EQ(closer.Count(), c.Errors);
    EXPECT_EQ(Source.Name(), name(c.Shown));
    EXPECT_EQ(List.selectedItems(), QList<QListWidgetItem*>{List.item(c.Shown)});
    EXPECT_EQ(List.currentRow(), c.Shown);
  }
}

// The entry that just failed, still under the keyboard position but not
// highlighted, is tried again by a click on it.
TEST_F(CvSourceFileList, AClickOnTheFailedEntryTriesItAgain) {
  OpenGoodBrokenGood();
  ASSERT_EQ(List.count(), 3);
  auto click = [this](int ARow) {
    ClickRow(ARow);
    QTest::qWait(20);
  };
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "reached by key" : "reached by mouse");
    click(0);
    ASSERT_EQ(List.currentRow(), 0);
    components::TBoxCloser closer;
    if (byKey) {
      QTest::keyClick(&List, Qt::Key_Down);
      QTest::qWait(20);
    } else {
      click(1);
    }
    EXPECT_EQ(closer.Count(), 1);
    click(1);
    EXPECT_EQ(closer.Count(), 2);
    EXPECT_EQ(Source.Name(), "a.bmp");
    EXPECT_EQ(List.selectedItems(), QList<QListWidgetItem*>{List.item(0)});
  }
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
