// The shell tests need a QApplication (offscreen under ctest) and settings
// kept in a temporary folder, away from the user's own.
#include "shell/velShellBaseExtension.h"
#include "shell/velShellLang.h"
#include "shell/velShellStrings.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Also when the tests are only listed, no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  QApplication application(argc, argv);
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  velShellBaseExtensionInitialize();
  velShellLangInitialize();
  velShellStringsInitialize();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  velShellStringsFinalize();
  velShellLangFinalize();
  velShellBaseExtensionFinalize();
  return result;
}
