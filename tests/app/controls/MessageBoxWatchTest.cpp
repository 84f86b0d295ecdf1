// The shared test main's watch over message boxes.
#include "app/controls/ComponentTestSupport.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "core/CvExceptions.h"

namespace {

void ShowBrokenFile() {
  ShowExceptionMessageBox(nullptr, Exception("Broken test file"), QString(), QString(), QString(), 0, 1);
}

// Closes a box that shows anyway, so that a missing watch fails the test
// instead of leaving it waiting.
class TFallbackCloser {
public:
  TFallbackCloser() {
    FTimer.setInterval(50);
    QObject::connect(&FTimer, &QTimer::timeout, [] {
      if (auto* box = dynamic_cast<TvelShellMessageBoxForm*>(QApplication::activeModalWidget())) box->SetModalResult(1);
    });
    FTimer.start();
  }

private:
  QTimer FTimer;
};

TEST(MessageBoxWatch, ABoxNoTestExpectsFailsTheTestWithItsText) {
  TFallbackCloser closer;
  EXPECT_NONFATAL_FAILURE(ShowBrokenFile(), "Broken test file");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(MessageBoxWatch, AnExpectedBoxShowsAndIsAnswered) {
  components::TBoxCloser closer;
  ShowBrokenFile();
  EXPECT_EQ(closer.Count(), 1);
}

}  // namespace
