/*
 * Chooses how the flicker preview is paced and implements the box that shows it. An installed
 * pacer factory takes precedence over everything else. Otherwise platforms without a display get
 * no pacer, and platforms whose update requests follow the refresh are paced by the top-level
 * window's update requests. All other platforms use a precise timer at the screen's refresh rate.
 * The box enlarges every frame once when it is built and starts a pacer only if it has at least
 * one frame; each tick advances the shown index and schedules a repaint.
 */
#include "app/controls/CvFlickPreview.h"

#include "app/controls/CvControls.h"
#include "app/controls/CvImageViews.h"
#include "shell/velShellForm.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

TCvFramePacerFactory& PacerFactory() {
  static TCvFramePacerFactory factory;
  return factory;
}

bool PlatformHasDisplay() {
  const QString platform = QGuiApplication::platformName();
  // An empty platform name is treated as having no display, just like the offscreen and minimal
  // platforms.
  return !platform.isEmpty() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Platforms whose update requests follow the display's refresh.
bool PlatformPacesUpdates() {
  const QString platform = QGuiApplication::platformName();
  return platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("cocoa") ||
         platform == QLatin1String("ios");
}

// Ticks on the window's own update requests, which the platform sends in
// step with the display.
class TCvUpdateRequestPacer : public QObject, public TCvFramePacer {
public:
  TCvUpdateRequestPacer(QWindow* AWindow, std::function<void()> ATick) : FWindow(AWindow), FTick(std::move(ATick)) {
    // The first requestUpdate starts a chain: each UpdateRequest seen by the filter ticks and asks
    // for the next one, so ticks continue until the pacer is destroyed.
    FWindow->installEventFilter(this);
    FWindow->requestUpdate();
  }
  ~TCvUpdateRequestPacer() override {
    // The QPointer becomes null if the window was destroyed first, so the filter is only removed
    // from a window that still exists.
    if (FWindow) FWindow->removeEventFilter(this);
  }

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (AObject == FWindow && AEvent->type() == QEvent::UpdateRequest) {
      FTick();
      FWindow->requestUpdate();
    }
    // The window still handles its update itself.
    return false;
  }

private:
  QPointer<QWindow> FWindow;
  std::function<void()> FTick;
};

// Ticks at the refresh rate of the widget's screen.
class TCvTimerPacer : public TCvFramePacer {
public:
  TCvTimerPacer(QWidget* AWidget, std::function<void()> ATick) {
    const QScreen* screen = AWidget->screen();
    // With no screen, or a refresh rate of 1 Hz or less, the rate falls back to 60. At 60 Hz the
    // interval is int(16.67 + 0.5) = 17 ms, and max keeps it at least 1 ms.
    const double rate = screen && screen->refreshRate() > 1.0 ? screen->refreshRate() : 60.0;
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(std::max(1, int(1000.0 / rate + 0.5)));
    QObject::connect(&FTimer, &QTimer::timeout, std::move(ATick));
    FTimer.start();
  }

private:
  QTimer FTimer;
};

}  // namespace

void SetFramePacerFactory(TCvFramePacerFactory AFactory) { PacerFactory() = std::move(AFactory); }

bool HasDwmFlush() { return bool(PacerFactory()) || PlatformHasDisplay(); }

std::unique_ptr<TCvFramePacer> CreateFramePacer(QWidget* AWidget, std::function<void()> ATick) {
  if (PacerFactory()) return PacerFactory()(AWidget, std::move(ATick));
  if (!PlatformHasDisplay()) return nullptr;
  if (PlatformPacesUpdates()) {
    QWidget* top = AWidget->window();
    // winId forces a native window so that windowHandle can return one; if there is still no
    // handle, the timer pacer is used instead.
    top->winId();
    if (QWindow* window = top->windowHandle()) return std::make_unique<TCvUpdateRequestPacer>(window, std::move(ATick));
  }
  return std::make_unique<TCvTimerPacer>(AWidget, std::move(ATick));
}

// ---------------------------------------------------------------------------
// TCvFlickBox

TCvFlickBox::TCvFlickBox(QWidget* AParent, int32_t AWidth, int32_t AHeight, const TCvBitmapList& AFrames,
                         int32_t AZoom)
    : QWidget(AParent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(AWidth * AZoom, AHeight * AZoom);
  for (int32_t i = 0; i < AFrames.Count(); ++i) {
    const TCvBitmap& frame = *AFrames.GetBitmap(i);
    auto picture = std::make_unique<TBitmap32>();
    if (frame.Width() == AWidth && frame.Height() == AHeight)
      ZoomNearestFromBitmap(*picture, frame, AZoom);
    else
      StretchNearestFromBitmap(AWidth, AHeight, *picture, frame, AZoom);
    FFrames.Add(std::move(picture));
  }
  if (FFrames.Count() > 0) FPacer = CreateFramePacer(this, [this] { Tick(); });
}

TCvFlickBox::~TCvFlickBox() { StopThread(); }

void TCvFlickBox::StopThread() { FPacer.reset(); }

void TCvFlickBox::Tick() {
  // FNext is the frame for the next tick. Starting from 0 and 0, two frames are shown as 0, 1, 0,
  // 1 on successive ticks.
  FShown = FNext;
  FNext = FNext + 1 >= FFrames.Count() ? 0 : FNext + 1;
  update();
}

void TCvFlickBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // With no frames nothing ticks, so the window colour is painted. Source composition copies a
  // frame's pixels without blending.
  if (FShown < FFrames.Count()) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, CvBitmap32Image(*FFrames.GetBitmap(FShown)));
  } else {
    painter.fillRect(rect(), palette().color(QPalette::Window));
  }
}

void TCvFlickBox::mouseDoubleClickEvent(QMouseEvent* AEvent) {
  // Without a handler the double click gets QWidget's default handling.
  if (OnDoubleClick)
    ShellGuardedCall(this, [this] { OnDoubleClick(); });
  else
    QWidget::mouseDoubleClickEvent(AEvent);
}
