// Screenshots of the batch dialog for a person to look at: while it runs and
// when it has finished. Part of the cv_shots tool.
#include "app/forms/CvBatchConvert.h"

#include <QDir>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/controls/ComponentTestSupport.h"
#include "app/controls/CvControls.h"
#include "app/controls/CvDest.h"
#include "app/dests/CvCommonEngines.h"
#include "core/CvExceptions.h"
#include "shell/velShellLabel.h"

namespace {

// GShotGate is how many conversions may proceed; GShotStarted counts the conversions begun and
// gives each one its index.
std::atomic<int32_t> GShotGate{0};
std::atomic<int32_t> GShotStarted{0};

// "Common" "B/W" that lets only as many pictures through as the gate says.
class TGatedEngine : public TCvCustomBWEngine {
public:
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* A1, const TCvPalette256* A2, TCvDestEngineOptions* AOptions,
                                     TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override {
    // Takes the next index; any conversion whose index is at or above the gate waits, checking for
    // cancel every millisecond, until the gate is raised.
    const int32_t index = GShotStarted++;
    while (index >= GShotGate) {
      CheckAbort(ACancel);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return TCvCustomBWEngine::Convert(ACancel, ABitmap32, A1, A2, AOptions, AProgress, AStreams);
  }
};

TEST(CvBatchConvertShots, RunningAndFinished) {
  const QString folder = qEnvironmentVariable("CV_SHOTS_DIR");
  QDir().mkpath(folder);
  QTemporaryDir source, dest;
  // Ten valid pictures and one broken PNG, so the finished batch includes a failure.
  for (int i = 0; i < 10; ++i)
    components::WriteFile(source.path().toStdString() + "/photo" + std::to_string(i) + ".bmp",
                          EncodeBmp(components::SolidPicture(64, 48, uint8_t(20 * i), 90, 160).View()));
  components::WriteFile(source.path().toStdString() + "/broken.png", components::BrokenPng());
  WriteBatchPath("");
  WritePath(source.path().toStdString());
  TCvDest dest0;
  dest0.SetEngine(CvEngineClass<TGatedEngine>());
  auto form = ShellCreateForm<TCvBatchConvertForm>(nullptr, &dest0);
  form->DestEdit()->setText(dest.path());
  // With a gate of 4, indices 0 to 3 convert and index 4 waits, which holds the dialog mid-run
  // until the running shot is taken.
  GShotGate = 4;
  auto shot = [&](const char* AName) {
    const QPixmap pixmap = form->screen()->grabWindow(form->winId());
    EXPECT_TRUE(pixmap.save(folder + QStringLiteral("/") + QLatin1String(AName) + QStringLiteral(".png")));
  };
  bool running = false, finished = false;
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // Once the fifth conversion has started, waits for the dialog to show progress, takes the shot
    // and raises the gate to 100 so the rest can finish.
    if (!running && GShotStarted >= 5) {
      running = true;
      QTest::qWait(700);  // a poll of the dialog shows the progress
      shot("batch-running");
      GShotGate = 100;
    }
    // The button caption changing to Close marks the end; clicking it after the shot closes the
    // dialog and lets ShowModal return.
    if (!finished && form->CancelButton()->text() == "Close") {
      finished = true;
      QTest::qWait(100);
      shot("batch-finished");
      form->CancelButton()->click();
    }
  });
  // Starts 300 ms after the dialog opens, so the window is shown before the first shot and before
  // Convert is clicked.
  QTimer::singleShot(300, [&] {
    shot("batch-start");
    form->ConvertButton()->click();
    watch.start();
  });
  form->ShowModal();
  EXPECT_TRUE(running);
  EXPECT_TRUE(finished);
}

}  // namespace
