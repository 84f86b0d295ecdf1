// File-dialog filter arrays.
#include "shell/velShellBaseExtension.h"

#include <gtest/gtest.h>

// AddDescribed returns the index of the new entry, and GetFilter joins each description and its
// pattern with '|', so an empty array gives an empty string.
TEST(FilterArray, DescribedEntriesAndTheirFilterTexts) {
  TvelShellFilterArray filters;
  EXPECT_EQ(filters.GetFilter(), QString());
  EXPECT_EQ(filters.AddDescribed(QStringLiteral("*.bmp;*.png;*.jpg;*.gif"), QStringLiteral("Images")), 0);
  EXPECT_EQ(filters.GetDescription(0), QStringLiteral("Images"));
  EXPECT_EQ(filters.GetFilter(), QStringLiteral("Images|*.bmp;*.png;*.jpg;*.gif"));
  EXPECT_EQ(filters.AddDescribed(QStringLiteral("*.*"), QStringLiteral("Any file")), 1);
  EXPECT_EQ(filters.Count(), 2);
  EXPECT_EQ(filters.GetFilter(), QStringLiteral("Images|*.bmp;*.png;*.jpg;*.gif|Any file|*.*"));
  // GetQtFilter writes each entry as "description (patterns)" and joins entries with ";;"; the ';'
  // between patterns becomes a space and "*.*" becomes "*".
  EXPECT_EQ(filters.GetQtFilter(), QStringLiteral("Images (*.bmp *.png *.jpg *.gif);;Any file (*)"));
}

// Add without a description takes the file-type name. That name comes from the system, so the test
// checks only the appended " (patterns)" and that some name stands before it.
TEST(FilterArray, EntriesByPatternAreDescribedByTheirFileType) {
  TvelShellFilterArray filters;
  filters.Add(QStringLiteral("*.bmp;*.dib"));
  const QString bmp = filters.GetDescription(0);
  EXPECT_TRUE(bmp.endsWith(QStringLiteral(" (*.bmp;*.dib)"))) << bmp.toStdString();
  EXPECT_GT(bmp.size(), QStringLiteral(" (*.bmp;*.dib)").size());
  // No file type is known for these: the upper-case extension stands in.
  filters.Add(QStringLiteral("*.zqxw"));
  EXPECT_EQ(filters.GetDescription(1), QStringLiteral("ZQXW File (*.zqxw)"));
  filters.Add(QStringLiteral("*"));
  // With no extension the upper-case part is empty, which leaves the leading space.
  EXPECT_EQ(filters.GetDescription(2), QStringLiteral(" File (*)"));
  filters.Add(QStringLiteral("*.*"));
  EXPECT_TRUE(filters.GetDescription(3).endsWith(QStringLiteral(" (*.*)")));
  filters.Add(QStringLiteral("*.tar.gz"));
  // In the check below, the Qt form drops the " (...)" already in each description and adds the
  // patterns back space-separated, so they appear only once.
  EXPECT_TRUE(filters.GetDescription(4).endsWith(QStringLiteral(" (*.tar.gz)")));
  // Qt shows each entry with its patterns once.
  EXPECT_TRUE(filters.GetQtFilter().startsWith(bmp.chopped(QStringLiteral(" (*.bmp;*.dib)").size()) +
                                               QStringLiteral(" (*.bmp *.dib);;ZQXW File (*.zqxw);; File (*);;")));
}

// SetExtension replaces the pattern and rebuilds the description from the file type, so "Palettes"
// is lost.
TEST(FilterArray, SetExtensionRedescribesEvenDescribedEntries) {
  TvelShellFilterArray filters;
  filters.AddDescribed(QStringLiteral("*.pal"), QStringLiteral("Palettes"));
  filters.SetExtension(0, QStringLiteral("*.zqxw"));
  EXPECT_EQ(filters.GetExtension(0), QStringLiteral("*.zqxw"));
  EXPECT_EQ(filters.GetDescription(0), QStringLiteral("ZQXW File (*.zqxw)"));
}

// Both -1 and Count() are outside the list and throw Exception. The failed SetExtension leaves the
// single entry as it was, as GetFilter shows.
TEST(FilterArray, IndexOutsideTheListRaisesAndChangesNothing) {
  TvelShellFilterArray filters;
  filters.AddDescribed(QStringLiteral("*.pal"), QStringLiteral("Palettes"));
  EXPECT_THROW(filters.GetExtension(1), Exception);
  EXPECT_THROW(filters.GetDescription(-1), Exception);
  EXPECT_THROW(filters.SetExtension(1, QStringLiteral("*.x")), Exception);
  EXPECT_EQ(filters.GetFilter(), QStringLiteral("Palettes|*.pal"));
}
