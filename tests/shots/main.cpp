// cv_shots: pictures of the windows, dialogs and option panels for a person
// to look at. A tool beside the tests, not run by ctest: it needs a real
// display (the xcb platform, for example under Xvfb) and writes PNG files
// into the folder that CV_SHOTS_DIR names ("shots" when it names none).
// --gtest_filter picks pictures by name.
#include <QDir>
#include <QtGlobal>

namespace {
const bool GShotsFolder = [] {
  if (qEnvironmentVariableIsEmpty("CV_SHOTS_DIR")) qputenv("CV_SHOTS_DIR", "shots");
  return QDir().mkpath(qEnvironmentVariable("CV_SHOTS_DIR"));
}();
}  // namespace

#define CV_QT_MAIN_PLATFORM "xcb"
#include "app/controls/QtTestMain.h"
