/*
 * Drives a top-level form's geometry through its life. AfterConstruction places the form on the
 * work area of its monitor window, sizes the client to the content, fits the form into the work
 * area and centres it, then connects the Qt screen signals that feed DpiChanged and
 * DisplayChanged. Every layout getter and setter goes through a deferral counter. Between
 * BeginDeferBounds and the matching EndDeferBounds they only record offsets from the live frame,
 * and the outermost EndDeferBounds applies them in one PlatformSetBounds and then resets the
 * minimum size. FitToMonitor, HandleDpiChange and DisplayChanged nest such deferrals, so a whole
 * DPI change reaches the window once, and the combo boxes size their rows to one line of their
 * font.
 */
#include "shell/velShellFormEx.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QWindow>

namespace {

// Handle values for the two per-monitor awareness contexts; the constructor tries the second one
// first.
const DPI_AWARENESS_CONTEXT DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE = reinterpret_cast<DPI_AWARENESS_CONTEXT>(intptr_t(-3));
const DPI_AWARENESS_CONTEXT DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 =
    reinterpret_cast<DPI_AWARENESS_CONTEXT>(intptr_t(-4));

// Returns -1, 0 or 1; HandleDpiChange uses it to step one pixel per axis toward the target
// monitor.
int Sign(int32_t AValue) { return AValue < 0 ? -1 : AValue > 0 ? 1 : 0; }

}  // namespace

// ---------------------------------------------------------------------------
// TvelShellUIForm

TvelShellUIForm::TvelShellUIForm(HWND AWnd, HWND AMonitorWnd) : FIsApplication(!ModuleIsLibrary) {
  // A library switches the thread to per-monitor awareness for the
  // construction; a program keeps the process's awareness.
  FSavedDpiContext = SetLibraryDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  FPerMonitorV2 = true;
  // A null result means no context was switched, which is always so in a program and also happens
  // when the function is missing or refuses the context; the older per-monitor context is then
  // tried and FPerMonitorV2 records that V2 was not set.
  if (!FSavedDpiContext) {
    FSavedDpiContext = SetLibraryDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    FPerMonitorV2 = false;
  }
  // Each handle stands in for the other when only one is given; with neither, both stay null,
  // MonitorFromWindow yields the primary screen and centring falls back to the main monitor.
  FOwnerWnd = AWnd ? AWnd : AMonitorWnd;
  FMonitorWnd = AMonitorWnd ? AMonitorWnd : FOwnerWnd;
  setWindowFlag(Qt::Window);
}

// RestoreDpiAwarenessContext nulls the saved handle, so this is a no-op when AfterConstruction
// already restored the context.
TvelShellUIForm::~TvelShellUIForm() { RestoreDpiAwarenessContext(FSavedDpiContext); }

void TvelShellUIForm::AfterConstruction() {
  try {
    // The window starts out covering the work area of its monitor unless
    // AdjustCreateRect chooses otherwise.
    TRect work{0, 0, 640, 480};
    // The 640x480 rectangle is used only when the monitor lookup fails.
    MONITORINFO info;
    if (GetMonitorInfoW(MonitorFromWindow(FMonitorWnd), info)) work = info.rcWork;
    TRect rect = work;
    AdjustCreateRect(rect);
    // Any change AdjustCreateRect makes counts as an explicit placement, which later skips content
    // sizing and automatic centring.
    FPlacementGiven = !(rect == work);
    PlatformSetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());

    TvelShellBaseUIForm::AfterConstruction();
    if (!FPlacementGiven) {
      // Each half is applied separately, and a zero half leaves that dimension at the work-area
      // size; a non-sizeable form reports 0, so it keeps the whole work-area rectangle.
      const TSize size = GetContentSize();
      if (SizeWidth(size) > 0) SetLayoutClientWidth(SizeWidth(size));
      if (SizeHeight(size) > 0) SetLayoutClientHeight(SizeHeight(size));
    }
    // Set before FitToMonitor so IsUIReady reports true and DPI changes from now on are handled
    // instead of dropped.
    FConstructed = true;
    FitToMonitor();
    // Centring prefers the monitor window, then the owner, and centres a parentless form on the
    // main monitor.
    if (!FPlacementGiven && FAutoPosition) {
      if (FMonitorWnd)
        CenterWindowOnWindow(this, FMonitorWnd);
      else if (FOwnerWnd)
        CenterWindowOnWindow(this, FOwnerWnd);
      else if (!parentWidget())
        CenterWindowOnMainMonitor(this);
    }
    // Without a native window no screen signals are connected.
    if (QWindow* window = windowHandle()) {
      // On a move to another screen, a DPI that differs from the UI's vertical DPI goes to
      // DpiChanged with the current frame as the suggested rectangle, so the form keeps its place.
      QObject::connect(window, &QWindow::screenChanged, this, [this](QScreen*) {
        ShellGuardedCall(this, [this] {
          const UINT dpi = UiGetDpiForWindow(this);
          TRect rect;
          if (dpi != GetUI()->DpiY() && GetWindowRect(this, rect)) DpiChanged(dpi, dpi, rect);
        });
      });
      // Only the screen current at this point is watched for work-area changes.
      if (QScreen* screen = window->screen())
        QObject::connect(screen, &QScreen::availableGeometryChanged, this,
                         [this] { ShellGuardedCall(this, [this] { DisplayChanged(); }); });
    }
  } catch (...) {
    // The thread context is restored on both exits of this method; the rethrow keeps the original
    // exception.
    RestoreDpiAwarenessContext(FSavedDpiContext);
    throw;
  }
  RestoreDpiAwarenessContext(FSavedDpiContext);
}

TSize TvelShellUIForm::GetContentSize() {
  // Returns the current client size packed, or 0 for a non-sizeable form, so AfterConstruction
  // sizes only sizeable forms.
  return FSizeable ? MakeSize(GetLayoutClientWidth(), GetLayoutClientHeight()) : 0;
}

// Takes a frame rectangle and turns it into a client size by subtracting the current frame extras:
// a 816x639 frame around an 800x600 client gives extras 16 and 39, so a 1000x700 request resizes
// the client to 984x661, clamped at 0.
void TvelShellUIForm::PlatformSetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  const QRect frame = frameGeometry();
  const int32_t extraX = frame.width() - width();
  const int32_t extraY = frame.height() - height();
  move(ALeft, ATop);
  resize(std::max(0, AWidth - extraX), std::max(0, AHeight - extraY));
}

void TvelShellUIForm::BeginDeferBounds() {
  // Only the outermost call clears the offsets and drops the minimum size, so the bounds applied
  // by the outermost End are not clipped by the old constraint.
  if (++FDeferCount == 1) {
    FDeferLeft = FDeferTop = FDeferWidth = FDeferHeight = 0;
    FNonClientDeltaX = FNonClientDeltaY = 0;
    setMinimumSize(0, 0);
  }
}

void TvelShellUIForm::EndDeferBounds() {
  // The bounds are applied while the counter is still 1, because the getters include the recorded
  // offsets only while it is positive; after the decrement the minimum size is recomputed and
  // converted from frame to client size.
  if (FDeferCount == 1) PlatformSetBounds(GetLayoutLeft(), GetLayoutTop(), GetLayoutWidth(), GetLayoutHeight());
  if (--FDeferCount == 0) {
    // The minimum size becomes the window's size constraint (of the frame).
    const TSize minimum = GetMinimumSize();
    const QRect frame = frameGeometry();
    setMinimumSize(std::max(0, SizeWidth(minimum) - (frame.width() - width())),
                   std::max(0, SizeHeight(minimum) - (frame.height() - height())));
  }
}

// While deferred, each getter adds its recorded offset to the live frame: a frame width of 800
// with FDeferWidth 100 reads as 900.
int32_t TvelShellUIForm::GetLayoutLeft() const { return frameGeometry().x() + (FDeferCount > 0 ? FDeferLeft : 0); }
int32_t TvelShellUIForm::GetLayoutTop() const { return frameGeometry().y() + (FDeferCount > 0 ? FDeferTop : 0); }
int32_t TvelShellUIForm::GetLayoutWidth() const {
  return frameGeometry().width() + (FDeferCount > 0 ? FDeferWidth : 0);
}
int32_t TvelShellUIForm::GetLayoutHeight() const {
  return frameGeometry().height() + (FDeferCount > 0 ? FDeferHeight : 0);
}

void TvelShellUIForm::SetLayoutLeft(int32_t AValue) {
  // Deferred setters store the difference from the live frame; immediate setters rebuild the full
  // frame rectangle from the other three getters.
  if (FDeferCount > 0)
    FDeferLeft = AValue - frameGeometry().x();
  else
    PlatformSetBounds(AValue, GetLayoutTop(), GetLayoutWidth(), GetLayoutHeight());
}

void TvelShellUIForm::SetLayoutTop(int32_t AValue) {
  if (FDeferCount > 0)
    FDeferTop = AValue - frameGeometry().y();
  else
    PlatformSetBounds(GetLayoutLeft(), AValue, GetLayoutWidth(), GetLayoutHeight());
}

void TvelShellUIForm::SetLayoutWidth(int32_t AValue) {
  if (FDeferCount > 0)
    FDeferWidth = AValue - frameGeometry().width();
  else
    PlatformSetBounds(GetLayoutLeft(), GetLayoutTop(), AValue, GetLayoutHeight());
}

void TvelShellUIForm::SetLayoutHeight(int32_t AValue) {
  if (FDeferCount > 0)
    FDeferHeight = AValue - frameGeometry().height();
  else
    PlatformSetBounds(GetLayoutLeft(), GetLayoutTop(), GetLayoutWidth(), AValue);
}

int32_t TvelShellUIForm::GetLayoutClientWidth() const {
  // While deferred, the client size is the deferred frame size minus the non-client size expected
  // at the new DPI: client 700 in a 720 frame, FNonClientDeltaX 10 and a deferred frame of 1000
  // (FDeferWidth 280) give 700 + 280 - 10 = 970.
  return FDeferCount > 0 ? width() + FDeferWidth - FNonClientDeltaX : width();
}

int32_t TvelShellUIForm::GetLayoutClientHeight() const {
  return FDeferCount > 0 ? height() + FDeferHeight - FNonClientDeltaY : height();
}

void TvelShellUIForm::SetLayoutClientWidth(int32_t AValue) {
  // Inverse of the getter: the client value plus the non-client delta becomes a frame offset;
  // outside deferral the client is resized directly and the position stays.
  if (FDeferCount > 0)
    FDeferWidth = AValue + FNonClientDeltaX - width();
  else
    resize(AValue, height());
}

void TvelShellUIForm::SetLayoutClientHeight(int32_t AValue) {
  if (FDeferCount > 0)
    FDeferHeight = AValue + FNonClientDeltaY - height();
  else
    resize(width(), AValue);
}

void TvelShellUIForm::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // Deferred calls go through the four setters so each records its own offset.
  if (FDeferCount > 0) {
    SetLayoutLeft(ALeft);
    SetLayoutTop(ATop);
    SetLayoutWidth(AWidth);
    SetLayoutHeight(AHeight);
  } else {
    PlatformSetBounds(ALeft, ATop, AWidth, AHeight);
  }
}

void TvelShellUIForm::FitToMonitor() {
  // Runs in its own deferral, so when it is called from HandleDpiChange or DisplayChanged its
  // changes join the caller's; finish restores the update state and ends the deferral on both
  // exits.
  BeginDeferBounds();
  const bool updates = updatesEnabled();
  auto finish = [&] {
    setUpdatesEnabled(updates);
    EndDeferBounds();
  };
  try {
    TvelShellUI* ui = GetUI();
    // Without auto fit the form only takes the UI's DPI.
    if (!FAutoFit) {
      ChangeDpi(ui->DpiX(), ui->DpiY());
    } else {
      TSize minimum = GetMinimumSize();
      // The form first grows to its minimum size; a zero half sets no minimum.
      if (SizeWidth(minimum) > 0 && GetLayoutWidth() < SizeWidth(minimum)) SetLayoutWidth(SizeWidth(minimum));
      if (SizeHeight(minimum) > 0 && GetLayoutHeight() < SizeHeight(minimum)) SetLayoutHeight(SizeHeight(minimum));
      // Painting stays off while the metrics change; finish restores the earlier state.
      setUpdatesEnabled(false);
      ChangeDpi(ui->DpiX(), ui->DpiY());
      MONITORINFO info;
      if (GetMonitorInfoW(MonitorFromWindow(this), info)) {
        const int32_t workWidth = info.rcWork.Width();
        const int32_t workHeight = info.rcWork.Height();
        // shrink caps each too-large side at the minimum size, or at the work area when that half
        // is 0, and reports whether nothing needed capping.
        auto shrink = [&] {
          bool fits = true;
          if (GetLayoutWidth() > workWidth) {
            SetLayoutWidth(SizeWidth(minimum) != 0 ? SizeWidth(minimum) : workWidth);
            fits = false;
          }
          if (GetLayoutHeight() > workHeight) {
            SetLayoutHeight(SizeHeight(minimum) != 0 ? SizeHeight(minimum) : workHeight);
            fits = false;
          }
          return fits;
        };
        // apply re-applies the DPI, which can change the layout size, and then checks the fit.
        auto apply = [&] {
          ChangeDpi(ui->DpiX(), ui->DpiY());
          return GetLayoutWidth() <= workWidth && GetLayoutHeight() <= workHeight;
        };
        if (!shrink()) {
          bool fits = apply();
          // Give up the minimum size, then compact the metrics and the font
          // step by step.
          while (!fits && ui->Compact()) {
            // Compacting can lower the minimum size, so it is read again before the next shrink;
            // the loop ends when the form fits or Compact returns false.
            minimum = GetMinimumSize();
            shrink();
            fits = apply();
          }
        }
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TvelShellUIForm::DpiChanged(UINT ADpiX, UINT ADpiY, const TRect& ASuggested) {
  FDpiChangedInMove = true;
  // Changes arriving before IsUIReady are dropped. A zero DPI is not queued but still drains the
  // queue. A call made while the queue drains, for example from inside HandleDpiChange, only
  // appends, and the outer loop handles it in arrival order. The flag is cleared on both exits so
  // a throwing change does not block later ones.
  if (!IsUIReady()) return;
  if (ADpiX != 0 && ADpiY != 0) FDpiChanges.push_back(TvelShellDPIChangeRec{ADpiX, ADpiY, ASuggested});
  if (FProcessingDpiChanges) return;
  FProcessingDpiChanges = true;
  try {
    while (!FDpiChanges.empty()) {
      const TvelShellDPIChangeRec change = FDpiChanges.front();
      FDpiChanges.erase(FDpiChanges.begin());
      HandleDpiChange(change);
    }
  } catch (...) {
    FProcessingDpiChanges = false;
    throw;
  }
  FProcessingDpiChanges = false;
}

void TvelShellUIForm::HandleDpiChange(const TvelShellDPIChangeRec& AChange) {
  CloseThemes();
  OpenThemes();
  // The current client size becomes the frame size it needs at the new DPI, and its difference
  // from the current frame is the non-client delta the client accessors use while deferred; if the
  // adjustment fails, the current frame is used, giving a delta of 0.
  TRect rect{0, 0, GetLayoutClientWidth(), GetLayoutClientHeight()};
  if (!UiAdjustWindowRectExForDpi(rect, 0, false, 0, AChange.DpiY, true))
    rect = TRect{0, 0, GetLayoutWidth(), GetLayoutHeight()};
  // Everything below is deferred and reaches the window in the final EndDeferBounds.
  BeginDeferBounds();
  try {
    FNonClientDeltaX = rect.Width() - GetLayoutWidth();
    FNonClientDeltaY = rect.Height() - GetLayoutHeight();
    SetBounds(AChange.Rect.Left, AChange.Rect.Top, AChange.Rect.Width(), AChange.Rect.Height());
    GetUI()->SetDpiXY(this, AChange.DpiX, AChange.DpiY);
    FitToMonitor();
    // Keep the suggested horizontal centre at the new width.
    SetLayoutLeft(AChange.Rect.Left + AChange.Rect.Width() / 2 - GetLayoutWidth() / 2);
    // Keep the window on the target monitor.
    HMONITOR target = MonitorFromRect(AChange.Rect);
    // Nudges the rectangle one pixel per axis per step toward the target monitor's origin,
    // refitting each time, until MonitorFromRect picks the target; for a target left of 1920 and a
    // current left of 0 the form moves right by 1 each step. The step cap or a failing monitor
    // lookup also ends the loop.
    for (int step = 0; step < 100000; ++step) {
      HMONITOR current =
          MonitorFromRect(TRect::Bounds(GetLayoutLeft(), GetLayoutTop(), GetLayoutWidth(), GetLayoutHeight()));
      if (current == target) break;
      MONITORINFO targetInfo, currentInfo;
      if (!GetMonitorInfoW(target, targetInfo) || !GetMonitorInfoW(current, currentInfo)) break;
      SetLayoutLeft(GetLayoutLeft() + Sign(targetInfo.rcMonitor.Left - currentInfo.rcMonitor.Left));
      SetLayoutTop(GetLayoutTop() + Sign(targetInfo.rcMonitor.Top - currentInfo.rcMonitor.Top));
      FitToMonitor();
    }
  } catch (...) {
    EndDeferBounds();
    throw;
  }
  EndDeferBounds();
}

void TvelShellUIForm::DisplayChanged() {
  // Font and fit share one deferral; FitWindowToItsMonitor runs afterwards because it reads the
  // real window rectangle, which only then holds the new bounds.
  BeginDeferBounds();
  try {
    GetUI()->UpdateFont();
    FitToMonitor();
  } catch (...) {
    EndDeferBounds();
    throw;
  }
  EndDeferBounds();
  FitWindowToItsMonitor(this);
}

void TvelShellUIForm::showEvent(QShowEvent* AEvent) {
  // On every show the form's native window is made transient for the native window of the owner's
  // top-level widget.
  TvelShellBaseUIForm::showEvent(AEvent);
  // The form stays above the window it belongs to.
  if (FOwnerWnd && windowHandle())
    if (QWindow* owner = FOwnerWnd->window()->windowHandle()) windowHandle()->setTransientParent(owner);
}

// ---------------------------------------------------------------------------
// Combo boxes

namespace {

// One line's height is the pixel height of "qW" in the control's font.
int LineItemHeight(const QWidget* AControl) { return ShellTextExtent(AControl->font(), QStringLiteral("qW")).cy; }

class TComboItemDelegate : public QStyledItemDelegate {
public:
  explicit TComboItemDelegate(TvelShellComboBox* ACombo) : QStyledItemDelegate(ACombo), FCombo(ACombo) {}
  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override {
    // Default painting is used unless the box is owner drawn; then DrawItem paints the row with
    // its selection state.
    if (!FCombo->IsOwnerDrawn()) return QStyledItemDelegate::paint(APainter, AOption, AIndex);
    FCombo->DrawItem(APainter, AIndex.row(), AOption.rect, AOption.state & QStyle::State_Selected);
  }
  QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override {
    const QSize size = QStyledItemDelegate::sizeHint(AOption, AIndex);
    // Owner-drawn rows keep the default width but take the one-line height.
    return FCombo->IsOwnerDrawn() ? QSize(size.width(), FCombo->ItemHeight()) : size;
  }

private:
  TvelShellComboBox* FCombo;
};

}  // namespace

TvelShellComboBox::TvelShellComboBox(QWidget* AParent) : QComboBox(AParent) {
  setItemDelegate(new TComboItemDelegate(this));
}

// Editable boxes and descendants that declare their own item texts are drawn by DrawItem.
bool TvelShellComboBox::IsOwnerDrawn() const { return isEditable() || OverridesGetItemText(); }

int TvelShellComboBox::ItemHeight() const { return LineItemHeight(this); }

void TvelShellComboBox::DrawItem(QPainter* APainter, int AIndex, const QRect& ARect, bool ASelected) const {
  // Rows outside the item range are ignored.
  if (AIndex < 0 || AIndex >= count()) return;
  const QPalette& colors = palette();
  APainter->fillRect(ARect, ASelected ? colors.highlight() : colors.base());
  APainter->setPen(ASelected ? colors.highlightedText().color() : colors.text().color());
  TRect rect = RectFromQRect(ARect);
  // The text starts two pixels in from the row's left edge.
  rect.Left += 2;
  ShellDrawText(APainter, font(), GetItemText(AIndex), rect, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

void TvelShellComboBox::UpdateItemDrawing() {
  // Relayout makes the view ask the delegate again, so a changed owner-drawn state reaches the row
  // heights.
  if (view()) view()->doItemsLayout();
}

void TvelShellComboBox::changeEvent(QEvent* AEvent) {
  QComboBox::changeEvent(AEvent);
  // Row height follows the font, so a font change relayouts the popup.
  if (AEvent->type() == QEvent::FontChange) UpdateItemDrawing();
}

TvelShellComboBoxEx::TvelShellComboBoxEx(QWidget* AParent) : QComboBox(AParent) {}

int TvelShellComboBoxEx::ItemHeight() const { return LineItemHeight(this); }

void TvelShellComboBoxEx::changeEvent(QEvent* AEvent) {
  QComboBox::changeEvent(AEvent);
  // As for the plain combo box, a font change relayouts the popup so rows take the new line
  // height.
  if (AEvent->type() == QEvent::FontChange && view()) view()->doItemsLayout();
}
