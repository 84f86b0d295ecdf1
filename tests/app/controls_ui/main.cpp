// The view and control tests need a QApplication (offscreen under ctest),
// the shell units started, and settings kept in a temporary folder.
#include "app/controls/CvOptionControls.h"
#include "shell/velShellBaseExtension.h"
#include "shell/velShellLang.h"
#include "shell/velShellStrings.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  QApplication application(argc, argv);
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  velShellBaseExtensionInitialize();
  velShellLangInitialize();
  velShellStringsInitialize();
  // Deferred edits report after 2 s for a person; the tests need not wait that long.
  TCvEdit::SetDefaultChangeDelay(50);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  velShellStringsFinalize();
  velShellLangFinalize();
  velShellBaseExtensionFinalize();
  return result;
}
