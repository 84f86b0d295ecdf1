#pragma once
// Helpers of the window tests: fixed text measurements (every character 6
// pixels wide, lines 16 high, so the 52 letters measure 312 by 16), a fixed
// work area, and closing the message box that a call under test shows.
#include "shell/velShellDialogs.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <functional>

inline SIZE FixedTextMeasure(const QFont&, const QString& AText) { return SIZE{int32_t(AText.size()) * 6, 16}; }

struct TFixedMeasure {
  TFixedMeasure() { SetShellTextMeasure(&FixedTextMeasure); }
  ~TFixedMeasure() { SetShellTextMeasure(nullptr); }
};

inline bool WorkArea1000(HMONITOR, MONITORINFO& AInfo) {
  AInfo.rcMonitor = TRect{0, 0, 1000, 800};
  AInfo.rcWork = TRect{0, 0, 1000, 760};
  AInfo.dwFlags = MONITORINFOF_PRIMARY;
  return true;
}

struct TFixedWorkArea {
  TFixedWorkArea() { SetMonitorInfoHook(&WorkArea1000); }
  ~TFixedWorkArea() { SetMonitorInfoHook(nullptr); }
};

// Runs AInspect on the next modal box once it shows, then closes it with
// AResult (a box must show: the test's loop waits for it).
inline void WhenBoxShows(std::function<void(TvelShellMessageBoxForm*)> AInspect, int AResult) {
  QTimer::singleShot(0, [AInspect, AResult] {
    auto* box = dynamic_cast<TvelShellMessageBoxForm*>(QApplication::activeModalWidget());
    AInspect(box);
    if (box) box->SetModalResult(AResult);
  });
}

// Where the tests leave pictures for a person to look at.
inline QString ShotFolder() {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/shell-ui-shots");
  QDir().mkpath(folder);
  return folder;
}
