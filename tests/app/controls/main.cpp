// Test main: settings go to a temporary folder, never to the user's own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "SettingsFolder.h"

namespace {
// Set by main only after the folder proves valid, and it points at a local of main, so
// TestSettingsFolder answers only while the tests run.
QTemporaryDir* GSettingsFolder = nullptr;
}

QString TestSettingsFolder() { return GSettingsFolder->path(); }

int main(int argc, char** argv) {
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication app(argc, argv);
  QTemporaryDir folder;
  // Without a temporary folder no test runs, so no settings can reach the user's own folder.
  if (!folder.isValid()) return 2;
  GSettingsFolder = &folder;
  // Both formats at user scope go to the folder, so a QSettings of either kind writes there.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
