/*
 * Implements a scroll area that tracks which bars are visible itself and lays them out from the
 * content size, plus a picture view built on it. UpdateScrollBars chooses the bars, their ranges
 * and their positions. Bar value changes reach scrollContentsBy, which only invalidates during a
 * layout and otherwise calls the virtual ScrollContent. Wheel input is gathered per direction and
 * turned into pixel steps. The picture view paints a checkerboard and the picture into a back
 * buffer the size of the viewport, then copies that buffer to the screen.
 */
#include "app/controls/CvImageViews.h"

#include "core/CvRound.h"
#include "shell/velShellBaseExtension.h"
#include "shell/velShellForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QStyle>
#include <QWheelEvent>

#include <cstdlib>

namespace {
// The timer starts on the first call, so ticks count milliseconds from then; only differences
// between ticks are used.
int64_t ElapsedTicks() {
  static QElapsedTimer timer = [] {
    QElapsedTimer result;
    result.start();
    return result;
  }();
  return timer.elapsed();
}
// Wheel timing reads ticks through this pointer so another source can be put in; passing null to
// SetTickSource restores this one.
int64_t (*GTickSource)() = &ElapsedTicks;
}  // namespace

QImage CvBitmap32Image(const TBitmap32& ABitmap) {
  // The stride is width times 4 bytes, so the bitmap's rows must be packed with no padding.
  return QImage(reinterpret_cast<const uchar*>(ABitmap.Bits()), ABitmap.Width(), ABitmap.Height(),
                qsizetype(ABitmap.Width()) * 4, QImage::Format_RGB32);
}

QImage CvBitmap32ImageCopy(const TBitmap32& ABitmap) { return CvBitmap32Image(ABitmap).copy(); }

// ---------------------------------------------------------------------------
// TCvScrollControl

void TCvScrollControl::SetTickSource(int64_t (*ASource)()) { GTickSource = ASource ? ASource : &ElapsedTicks; }

TCvScrollControl::TCvScrollControl(QWidget* AParent) : QAbstractScrollArea(AParent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  // Both bars start hidden; UpdateScrollBars shows them when the content needs them.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  resize(500, height());
}

int32_t TCvScrollControl::BarExtent(Qt::Orientation ABar) const {
  return ABar == Qt::Vertical ? verticalScrollBar()->sizeHint().width() : horizontalScrollBar()->sizeHint().height();
}

int32_t TCvScrollControl::ClientWidth() const {
  return std::max(0, contentsRect().width() - (FVertVisible ? BarExtent(Qt::Vertical) : 0));
}

int32_t TCvScrollControl::ClientHeight() const {
  return std::max(0, contentsRect().height() - (FHorzVisible ? BarExtent(Qt::Horizontal) : 0));
}

QPoint TCvScrollControl::ContentToClient(int32_t X, int32_t Y) const {
  int32_t x = X;
  // With a bar, the content is offset by the bar's position. Without one it may be centred: a
  // client width of 500 and a content width of 300 gives x = X + 100. Otherwise the content starts
  // at 0.
  if (FHorzVisible)
    x = X - GetHorzPos();
  else if (FCenterHorz)
    x = X + (ClientWidth() - GetContentWidth()) / 2;
  int32_t y = Y;
  if (FVertVisible)
    y = Y - GetVertPos();
  else if (FCenterVert)
    y = Y + (ClientHeight() - GetContentHeight()) / 2;
  return QPoint(x, y);
}

QPoint TCvScrollControl::ClientToContent(int32_t X, int32_t Y) const {
  // Subtracting the origin inverts ContentToClient, because that mapping is a pure shift.
  const QPoint origin = ContentToClient(0, 0);
  return QPoint(X - origin.x(), Y - origin.y());
}

void TCvScrollControl::SetScrollBars(TCvScrollBars AValue) {
  if (AValue == FScrollBars) return;
  FScrollBars = AValue;
  UpdateScrollBars();
}

void TCvScrollControl::SetShowFocus(bool AShow) {
  if (AShow == FShowFocus) return;
  FShowFocus = AShow;
  if (hasFocus()) Invalidate();
}

void TCvScrollControl::Invalidate() {
  FPictureValid = false;
  viewport()->update();
}

void TCvScrollControl::ScrollContent(int32_t ADX, int32_t ADY) {
  viewport()->scroll(ADX, ADY);
  FPictureValid = false;
}

void TCvScrollControl::MoveBar(QScrollBar* ABar, int32_t APos) {
  // The bar's own value change reaches scrollContentsBy, which scrolls.
  ABar->setValue(APos);
}

void TCvScrollControl::SetHorzPos(int32_t APos) {
  if (!FHorzVisible) return;
  QScrollBar* bar = horizontalScrollBar();
  // A position is clamped to 0..maximum, and it is ignored while the bar is hidden.
  MoveBar(bar, std::clamp(APos, 0, std::max(bar->maximum(), 0)));
}

void TCvScrollControl::SetVertPos(int32_t APos) {
  if (!FVertVisible) return;
  QScrollBar* bar = verticalScrollBar();
  MoveBar(bar, std::clamp(APos, 0, std::max(bar->maximum(), 0)));
}

void TCvScrollControl::scrollContentsBy(int ADX, int ADY) {
  if (FSettingBars) {
    // Bars set up anew: the content is redrawn, nothing scrolls.
    Invalidate();
    return;
  }
  // An ordinary scroll moves the viewport pixels through ScrollContent and marks the picture
  // stale.
  ShellGuardedCall(this, [&] { ScrollContent(ADX, ADY); });
}

void TCvScrollControl::SetBarVisible(Qt::Orientation ABar, bool AVisible) {
  if (ABar == Qt::Horizontal) {
    FHorzVisible = AVisible;
    setHorizontalScrollBarPolicy(AVisible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  } else {
    FVertVisible = AVisible;
    setVerticalScrollBarPolicy(AVisible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  }
}

void TCvScrollControl::UpdateScrollBars() {
  // FUpdating stops re-entry from events raised while the bars are being changed.
  if (FUpdating) return;
  FUpdating = true;
  FSettingBars = true;
  // The guard clears both flags on every way out, including the early returns below.
  struct TReset {
    TCvScrollControl* Self;
    ~TReset() {
      Self->FUpdating = false;
      Self->FSettingBars = false;
    }
  } reset{this};
  QScrollBar* hbar = horizontalScrollBar();
  QScrollBar* vbar = verticalScrollBar();
  const int32_t W = GetContentWidth();
  const int32_t H = GetContentHeight();
  // If no bars are wanted or there is no content, both ranges are reset and both bars hidden.
  if (FScrollBars == TCvScrollBars::ssNone || (W == 0 && H == 0)) {
    hbar->setRange(0, 0);
    vbar->setRange(0, 0);
    SetBarVisible(Qt::Horizontal, false);
    SetBarVisible(Qt::Vertical, false);
    return;
  }
  // The client area as it would be without bars, and where the bars stood.
  int32_t CW = contentsRect().width();
  int32_t CH = contentsRect().height();
  // A bar counts as having stood only if its total is nonzero. Its value is kept as a fraction of
  // that total so the same relative place can be restored: a value of 200 with a maximum of 600
  // and a page of 400 gives 0.2.
  const bool hadHorz = FHorzVisible && hbar->maximum() + hbar->pageStep() > 0;
  const bool hadVert = FVertVisible && vbar->maximum() + vbar->pageStep() > 0;
  const double horzRelative = hadHorz ? double(hbar->value()) / double(hbar->maximum() + hbar->pageStep()) : 0.0;
  const double vertRelative = hadVert ? double(vbar->value()) / double(vbar->maximum() + vbar->pageStep()) : 0.0;
  // A client with no size returns here before any bar changes, so the bars stay as they were.
  if (CW <= 0 || CH <= 0) return;

  const bool allowHorz = FScrollBars == TCvScrollBars::ssHorizontal || FScrollBars == TCvScrollBars::ssBoth;
  const bool allowVert = FScrollBars == TCvScrollBars::ssVertical || FScrollBars == TCvScrollBars::ssBoth;
  // Taking the vertical bar's width can make a horizontal bar needed, and that bar's height can in
  // turn make the vertical one needed. Example: client 500x400, content 600x390, bar 17: no
  // vertical bar at first, a horizontal one is needed, CH becomes 383, and 383 < 390 then adds the
  // vertical bar.
  bool needVert = allowVert && CH < H;
  if (needVert) CW -= BarExtent(Qt::Vertical);
  const bool needHorz = allowHorz && CW < W;
  if (needHorz) CH -= BarExtent(Qt::Horizontal);
  if (!needVert && allowVert && CH < H) {
    needVert = true;
    CW -= BarExtent(Qt::Vertical);
  }

  // A scroll line is 10 pixels at 96 DPI and scales with the window's DPI, for example 20 at 192.
  const int32_t line = int32_t(ShellGetDpiForWindow(this)) * 10 / 96;
  auto setBar = [&](QScrollBar* ABar, Qt::Orientation AOrientation, bool ANeeded, bool AHad, double ARelative,
                    int32_t ASize, int32_t APage) {
    if (ANeeded) {
      // A bar that stood before keeps its relative position scaled to the new size. A new bar
      // starts centred: content 1000 with a page of 400 starts at 300.
      const int32_t position = AHad ? CvRound(ASize * ARelative) : (ASize - APage) / 2;
      ABar->setRange(0, ASize - APage);
      ABar->setPageStep(APage);
      ABar->setSingleStep(std::max(line, 1));
      SetBarVisible(AOrientation, true);
      ABar->setValue(std::clamp(position, 0, ASize - APage));
    } else {
      SetBarVisible(AOrientation, false);
      ABar->setRange(0, 0);
    }
  };
  setBar(vbar, Qt::Vertical, needVert, hadVert, vertRelative, H, CH);
  setBar(hbar, Qt::Horizontal, needHorz, hadHorz, horzRelative, W, CW);
  Invalidate();
}

void TCvScrollControl::HandleScroll(QAbstractSlider::SliderAction AAction, Qt::Orientation ABar) {
  // Commands for a hidden bar are dropped.
  if (ABar == Qt::Horizontal ? !FHorzVisible : !FVertVisible) return;
  (ABar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar())->triggerAction(AAction);
}

void TCvScrollControl::MouseWheelScroll(int32_t ADelta, bool AVertical) {
  if (AVertical ? !FVertVisible : !FHorzVisible) return;
  QScrollBar* bar = AVertical ? verticalScrollBar() : horizontalScrollBar();
  const int32_t page = bar->pageStep();
  const int lines = QApplication::wheelScrollLines();
  // A negative lines setting means one page per notch. Otherwise the amount is lines times the
  // line size, never more than a page.
  int32_t amount = lines < 0 ? page : lines * GetLineSize();
  amount = std::min(amount, page);

  const int d = AVertical ? 0 : 1;
  const int64_t now = GTickSource();
  int32_t& accumulator = FWheelAccumulator[d];
  // The accumulator restarts after a pause longer than twice the double-click interval, or when
  // the direction changes, so leftovers from an earlier gesture do not add to a new one.
  if (now - FLastWheelTime[d] > 2 * int64_t(QApplication::doubleClickInterval()) ||
      (accumulator < 0) != (ADelta < 0))
    accumulator = 0;
  FLastWheelTime[d] = now;

  // A zero amount, such as an empty page, scrolls nothing and discards what was gathered.
  if (amount == 0) {
    accumulator = 0;
    return;
  }
  accumulator += ADelta;
  // Partial notches carry over. With an amount of 50, a delta of 30 gives 12 steps and removes
  // 12*120/50 = 28, leaving 2. A positive delta scrolls up, so the steps are subtracted from the
  // position.
  const int32_t steps = accumulator * amount / 120;
  accumulator -= steps * 120 / amount;
  if (AVertical)
    SetVertPos(GetVertPos() - steps);
  else
    SetHorzPos(GetHorzPos() - steps);
}

void TCvScrollControl::wheelEvent(QWheelEvent* AEvent) {
  const QPoint delta = AEvent->angleDelta();
  ShellGuardedCall(this, [&] {
    if (delta.y() != 0) MouseWheelScroll(delta.y(), true);
    if (delta.x() != 0) MouseWheelScroll(delta.x(), false);
  });
  // The event is always accepted, so it does not pass on to the parent.
  AEvent->accept();
}

void TCvScrollControl::resizeEvent(QResizeEvent* AEvent) {
  QAbstractScrollArea::resizeEvent(AEvent);
  FPictureValid = false;
  ShellGuardedCall(this, [this] { UpdateScrollBars(); });
}

void TCvScrollControl::showEvent(QShowEvent* AEvent) {
  QAbstractScrollArea::showEvent(AEvent);
  // Font setup and the first bar layout happen only once, on the first show.
  if (FCreated) return;
  FCreated = true;
  ShellGuardedCall(this, [this] {
    FontChanged();
    UpdateScrollBars();
  });
}

void TCvScrollControl::changeEvent(QEvent* AEvent) {
  QAbstractScrollArea::changeEvent(AEvent);
  if (AEvent->type() == QEvent::FontChange) {
    ShellGuardedCall(this, [this] { FontChanged(); });
    Invalidate();
  }
}

void TCvScrollControl::focusInEvent(QFocusEvent* AEvent) {
  QAbstractScrollArea::focusInEvent(AEvent);
  if (FShowFocus) Invalidate();
}

void TCvScrollControl::focusOutEvent(QFocusEvent* AEvent) {
  QAbstractScrollArea::focusOutEvent(AEvent);
  if (FShowFocus) Invalidate();
}

// ---------------------------------------------------------------------------
// TCvSourceDestImage

TCvSourceDestImage::TCvSourceDestImage(QWidget* AParent) : TCvScrollControl(AParent) {
  // The picture view centres a picture smaller than the client area in both directions.
  SetCenterHorz(true);
  SetCenterVert(true);
}

void TCvSourceDestImage::SetPicture(const TBitmap32* APicture) {
  if (APicture == FPicture) return;
  FPicture = APicture;
  SetPictureValid(false);
  UpdateScrollBars();
  Invalidate();
}

// Instead of shifting viewport pixels, the view repaints everything from its back buffer.
void TCvSourceDestImage::ScrollContent(int32_t, int32_t) { Invalidate(); }

QPoint TCvSourceDestImage::PicturePosition() const {
  if (!FPicture) return QPoint();
  // This follows ContentToClient: with a bar the picture is shifted by the bar position, and
  // without one it is centred.
  const int32_t x = HorzBarVisible() ? -GetHorzPos() : (ClientWidth() - FPicture->Width()) / 2;
  const int32_t y = VertBarVisible() ? -GetVertPos() : (ClientHeight() - FPicture->Height()) / 2;
  return QPoint(x, y);
}

void TCvSourceDestImage::PaintImage(QPainter& APainter) {
  const QSize size = FBackBuffer.size();
  APainter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  const QColor light(0xEE, 0xEE, 0xEE);
  // Light 8-pixel squares fill every other cell, shifted by one cell on each row, which makes the
  // checkerboard over white.
  for (int by = 0; by * 8 < size.height(); ++by)
    for (int bx = by % 2; bx * 8 < size.width(); bx += 2) APainter.fillRect(bx * 8, by * 8, 8, 8, light);
  if (FPicture && !FPicture->Empty()) {
    // Source composition copies the picture's pixels without blending; the default mode is
    // restored afterwards.
    APainter.setCompositionMode(QPainter::CompositionMode_Source);
    APainter.drawImage(PicturePosition(), CvBitmap32Image(*FPicture));
    APainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  SetPictureValid(true);
}

void TCvSourceDestImage::paintEvent(QPaintEvent*) {
  QWidget* view = viewport();
  if (FBackBuffer.size() != view->size()) {
    // The buffer is remade whenever the viewport size changes, at least 1x1 so a collapsed
    // viewport still has a valid image.
    FBackBuffer = QImage(view->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    SetPictureValid(false);
  }
  {
    QPainter painter(&FBackBuffer);
    ShellGuardedCall(nullptr, [&] { PaintImage(painter); });
  }
  QPainter painter(view);
  painter.drawImage(0, 0, FBackBuffer);
}
