#pragma once
// The main of the Qt test programs, included by one main.cpp each: settings
// go to a temporary folder, never to the user's own; the components' windows
// and message boxes open on the offscreen platform, and a message box that
// no test expects fails the test. Qt's image readers take pictures as large
// as the program's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/controls/MessageBoxWatch.h"
#include "app/controls/SettingsFolder.h"
#include "platform/qt/WinOle.h"
#include "shell/velShellBaseExtension.h"
#include "shell/velShellLang.h"
#include "shell/velShellStrings.h"

// The platform when QT_QPA_PLATFORM names none; a program that needs a real
// display defines it before the include.
#ifndef CV_QT_MAIN_PLATFORM
#define CV_QT_MAIN_PLATFORM "offscreen"
#endif

namespace {
QTemporaryDir* GSettingsFolder = nullptr;
}

QString TestSettingsFolder() { return GSettingsFolder->path(); }

int main(int argc, char** argv) {
  // Also when the tests are only listed, no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", CV_QT_MAIN_PLATFORM);
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QTemporaryDir folder;
  if (!folder.isValid()) return 2;
  GSettingsFolder = &folder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
  InitializeImageReaders();
  velShellBaseExtensionInitialize();
  velShellLangInitialize();
  velShellStringsInitialize();
  ::testing::InitGoogleTest(&argc, argv);
  components::WatchMessageBoxes();
  const int result = RUN_ALL_TESTS();
  velShellStringsFinalize();
  velShellLangFinalize();
  velShellBaseExtensionFinalize();
  return result;
}
