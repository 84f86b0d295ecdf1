/*
 * Provides the platform DPI functions and the window geometry helpers on top of Qt. The optional
 * system functions are bound by name, lazily and once under a mutex, into one table indexed by
 * TDpiEntry. Each Ui wrapper fetches its entry through DpiProc and falls back to a device-context,
 * Qt or default value when the function is missing; UnloadDpiApi clears the table so the next call
 * binds again. The window helpers treat a window handle as a Qt widget and a monitor handle as a
 * QScreen, take rectangles from frame geometry, and position windows through a local SetWindowPos
 * that converts frame sizes to client sizes.
 */
#include "shell/velShellFormUtils.h"

#include "core/CvRound.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <mutex>

// Multiplies in 64 bits and divides with halves rounded away from zero: MulDiv(5, 3, 2) is 15 / 2
// = 7.5 and gives 8, and MulDiv(-5, 3, 2) gives -8. A zero denominator or a result outside 32 bits
// gives -1.
int32_t MulDiv(int32_t ANumber, int32_t ANumerator, int32_t ADenominator) {
  if (ADenominator == 0) return -1;
  const int64_t product = int64_t(ANumber) * ANumerator;
  const int64_t p = std::llabs(product);
  const int64_t d = std::llabs(int64_t(ADenominator));
  int64_t quotient = (2 * p + d) / (2 * d);  // halves away from zero
  if ((product < 0) != (ADenominator < 0)) quotient = -quotient;
  if (quotient > INT32_MAX || quotient < INT32_MIN) return -1;
  return int32_t(quotient);
}

// ---------------------------------------------------------------------------
// Binding

namespace {

// Entries are grouped by module in the order BindModule binds them, each module taking one
// contiguous range, with eUser32Last closing the first range; DpiEntryNames must list the names in
// the same order.
enum TDpiEntry {
  eSetProcessDPIAware, eIsProcessDPIAware, eSetThreadDpiAwarenessContext, eGetThreadDpiAwarenessContext,
  eGetWindowDpiAwarenessContext, eGetAwarenessFromDpiAwarenessContext, eAreDpiAwarenessContextsEqual,
  eIsValidDpiAwarenessContext, eGetDpiForWindow, eGetDpiForSystem, eEnableNonClientDpiScaling,
  eSystemParametersInfoForDpi, eGetSystemMetricsForDpi, eAdjustWindowRectExForDpi, eLogicalToPhysicalPoint,
  ePhysicalToLogicalPoint, ePhysicalToLogicalPointForPerMonitorDPI, eLogicalToPhysicalPointForPerMonitorDPI,
  eUser32Last = eLogicalToPhysicalPointForPerMonitorDPI,
  eGetScaleFactorForMonitor, eSetProcessDpiAwareness, eGetProcessDpiAwareness, eGetDpiForMonitor,
  eDwmIsCompositionEnabled, eDwmGetWindowAttribute, eDpiEntryCount
};

constexpr const char* DpiEntryNames[eDpiEntryCount] = {
    "SetProcessDPIAware", "IsProcessDPIAware", "SetThreadDpiAwarenessContext", "GetThreadDpiAwarenessContext",
    "GetWindowDpiAwarenessContext", "GetAwarenessFromDpiAwarenessContext", "AreDpiAwarenessContextsEqual",
    "IsValidDpiAwarenessContext", "GetDpiForWindow", "GetDpiForSystem", "EnableNonClientDpiScaling",
    "SystemParametersInfoForDpi", "GetSystemMetricsForDpi", "AdjustWindowRectExForDpi", "LogicalToPhysicalPoint",
    "PhysicalToLogicalPoint", "PhysicalToLogicalPointForPerMonitorDPI", "LogicalToPhysicalPointForPerMonitorDPI",
    "GetScaleFactorForMonitor", "SetProcessDpiAwareness", "GetProcessDpiAwareness", "GetDpiForMonitor",
    "DwmIsCompositionEnabled", "DwmGetWindowAttribute"};

using TEnableNonClientDpiScaling = int32_t (*)(HWND);
using TSystemParametersInfoForDpi = int32_t (*)(UINT, UINT, void*, UINT, UINT);
using TAdjustWindowRectExForDpi = int32_t (*)(TRect*, DWORD, int32_t, DWORD, UINT);
using TGetDpiForSystem = UINT (*)();
using TDwmIsCompositionEnabled = HRESULT (*)(int32_t*);
using TDwmGetWindowAttribute = HRESULT (*)(HWND, DWORD, void*, DWORD);

// Procs holds one function address per entry, null when the module or name is missing; Bound marks
// that binding has run even if nothing was found.
struct TDpiApi {
  std::mutex Lock;
  bool Bound = false;
  HMODULE User32 = nullptr;
  HMODULE Shcore = nullptr;
  HMODULE Dwmapi = nullptr;
  void* Procs[eDpiEntryCount] = {};
  // The unit's end frees what was loaded.
  ~TDpiApi() {
    if (User32) FreeLibrary(User32);
    if (Shcore) FreeLibrary(Shcore);
    if (Dwmapi) FreeLibrary(Dwmapi);
  }
};

TDpiApi& DpiApi() {
  // A function-local static, so the table is created on first use.
  static TDpiApi api;
  return api;
}

// Loads the module and fills the entries from AFirst to ALast inclusive; a module that fails to
// load leaves its whole range null.
HMODULE BindModule(const char* AName, int AFirst, int ALast) {
  TDpiApi& api = DpiApi();
  HMODULE module = LoadLibraryW(QString::fromLatin1(AName));
  for (int i = AFirst; i <= ALast; ++i)
    api.Procs[i] = module ? GetProcAddress(module, QString::fromLatin1(DpiEntryNames[i])) : nullptr;
  return module;
}

template <class T>
T DpiProc(TDpiEntry AEntry) {
  // Each lookup first makes sure the table is bound, so no wrapper needs a setup call of its own.
  LoadDpiApi();
  return reinterpret_cast<T>(DpiApi().Procs[AEntry]);
}

// When set, this replaces every monitor lookup in GetMonitorInfoW.
TMonitorInfoHook GMonitorInfoHook = nullptr;


// This is the only flag bit the local SetWindowPos reads; other bits in the callers' flags have no
// effect here.
constexpr UINT SWP_NOSIZE = 0x1;

// Sizes are frame sizes: the current frame extras are subtracted before the client is resized, and
// the resize comes before the move. With SWP_NOSIZE only the position changes; a null window is
// ignored.
void SetWindowPos(HWND AWnd, int32_t AX, int32_t AY, int32_t ACX, int32_t ACY, UINT AFlags) {
  if (!AWnd) return;
  if (!(AFlags & SWP_NOSIZE)) {
    const QRect frame = AWnd->frameGeometry();
    AWnd->resize(ACX - (frame.width() - AWnd->width()), ACY - (frame.height() - AWnd->height()));
  }
  AWnd->move(AX, AY);
}

}  // namespace

void LoadDpiApi() {
  TDpiApi& api = DpiApi();
  std::lock_guard lock(api.Lock);
  // Binding runs once under the lock; later calls return at once until UnloadDpiApi clears Bound.
  if (api.Bound) return;
  api.User32 = BindModule("User32.dll", eSetProcessDPIAware, eUser32Last);
  api.Shcore = BindModule("Shcore.dll", eGetScaleFactorForMonitor, eGetDpiForMonitor);
  api.Dwmapi = BindModule("Dwmapi.dll", eDwmIsCompositionEnabled, eDwmGetWindowAttribute);
  api.Bound = true;
}

void UnloadDpiApi() {
  TDpiApi& api = DpiApi();
  std::lock_guard lock(api.Lock);
  for (HMODULE* module : {&api.User32, &api.Shcore, &api.Dwmapi}) {
    // Each handle is nulled after it is freed, so the destructor does not free it again.
    if (*module) FreeLibrary(*module);
    *module = nullptr;
  }
  for (void*& proc : api.Procs) proc = nullptr;
  api.Bound = false;
}

DPI_AWARENESS_CONTEXT UiSetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT AContext) {
  auto set = DpiProc<TSetThreadDpiAwarenessContext>(eSetThreadDpiAwarenessContext);
  // Returns the previous context, or null when the function is missing.
  return set ? set(AContext) : nullptr;
}

UINT UiGetDpiForWindow(HWND AWnd) {
  // Without the per-window function, the vertical DPI of the window's device context is used, or
  // 96 when no context is available.
  if (auto get = DpiProc<TGetDpiForWindow>(eGetDpiForWindow)) return get(AWnd);
  HDC dc = GetDC(AWnd);
  if (!dc) return 96;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(AWnd, dc);
  return UINT(dpi);
}

UINT UiGetDpiForSystem() {
  // The same fallback, using the screen's device context.
  if (auto get = DpiProc<TGetDpiForSystem>(eGetDpiForSystem)) return get();
  HDC dc = GetDC(nullptr);
  if (!dc) return 96;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return UINT(dpi);
}

bool UiEnableNonClientDpiScaling(HWND AWnd) {
  auto enable = DpiProc<TEnableNonClientDpiScaling>(eEnableNonClientDpiScaling);
  return enable ? enable(AWnd) != 0 : false;
}

bool SystemParametersInfoW(UINT AAction, UINT, void* AData, UINT) {
  // Only the non-client metrics query is answered, and only its message font, taken from the Qt
  // application font; it needs a QApplication instance and ignores the other arguments.
  if (AAction != SPI_GETNONCLIENTMETRICS || !AData) return false;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  auto* metrics = static_cast<NONCLIENTMETRICSW*>(AData);
  const QFont font = QApplication::font();
  LOGFONTW& log = metrics->lfMessageFont;
  // A pixel-size font gives its negated pixel size, and a point font is converted with the system
  // DPI: 9 pt at 96 DPI gives -CvRound(9 * 96 / 72) = -12.
  log.lfHeight = font.pixelSize() > 0 ? -font.pixelSize()
                                      : -CvRound(font.pointSizeF() * double(UiGetDpiForSystem()) / 72.0);
  log.lfWidth = 0;
  // These are the LOGFONT weights for bold and normal.
  log.lfWeight = font.bold() ? 700 : 400;
  log.lfItalic = font.italic() ? 1 : 0;
  log.lfFaceName = font.family();
  return true;
}

bool UiSystemParametersInfoForDpi(UINT AAction, UINT AParam, void* AData, UINT AWinIni, UINT ADpi, bool AFallback) {
  // The DPI-aware query is tried first, and its failure falls back to the DPI-unaware query only
  // when AFallback is set.
  if (auto get = DpiProc<TSystemParametersInfoForDpi>(eSystemParametersInfoForDpi))
    if (get(AAction, AParam, AData, AWinIni, ADpi)) return true;
  return AFallback ? SystemParametersInfoW(AAction, AParam, AData, AWinIni) : false;
}

int UiGetSystemMetricsForDpi(int AIndex, UINT ADpi, bool AFallback) {
  // A result of 0 counts as failure and falls back to the DPI-unaware metric when AFallback is
  // set.
  if (auto get = DpiProc<TGetSystemMetricsForDpi>(eGetSystemMetricsForDpi))
    if (const int value = get(AIndex, ADpi)) return value;
  return AFallback ? GetSystemMetrics(AIndex) : 0;
}

bool UiAdjustWindowRectExForDpi(TRect& ARect, DWORD AStyle, bool AMenu, DWORD AExStyle, UINT ADpi, bool AFallback) {
  // When the adjustment fails or is missing, the rectangle stays unchanged and the result is
  // AFallback.
  if (auto adjust = DpiProc<TAdjustWindowRectExForDpi>(eAdjustWindowRectExForDpi))
    if (adjust(&ARect, AStyle, AMenu, AExStyle, ADpi)) return true;
  // The older function: the frame is drawn by the window system outside the
  // widget here, so the widget's rectangle is its window rectangle.
  return AFallback;
}

HRESULT UiDwmIsCompositionEnabled(int32_t& AEnabled) {
  auto get = DpiProc<TDwmIsCompositionEnabled>(eDwmIsCompositionEnabled);
  // Returns E_NOTIMPL when the function is missing, so callers testing for a non-negative result
  // take their own fallback.
  return get ? get(&AEnabled) : E_NOTIMPL;
}

HRESULT UiDwmGetWindowAttribute(HWND AWnd, DWORD AAttribute, void* AData, DWORD ASize) {
  auto get = DpiProc<TDwmGetWindowAttribute>(eDwmGetWindowAttribute);
  return get ? get(AWnd, AAttribute, AData, ASize) : E_NOTIMPL;
}

DPI_AWARENESS_CONTEXT SetLibraryDpiAwarenessContext(DPI_AWARENESS_CONTEXT AContext) {
  return ModuleIsLibrary ? UiSetThreadDpiAwarenessContext(AContext) : nullptr;
}

void RestoreDpiAwarenessContext(DPI_AWARENESS_CONTEXT& AContext) {
  if (!AContext) return;
  UiSetThreadDpiAwarenessContext(AContext);
  AContext = nullptr;
}

// ---------------------------------------------------------------------------
// Windows and monitors

bool GetWindowRect(HWND AWnd, TRect& ARect) {
  if (!AWnd) return false;
  // A top-level window reports its frame geometry; a child reports its size at the global position
  // of its origin; a null window fails.
  if (AWnd->isWindow()) {
    ARect = RectFromQRect(AWnd->frameGeometry());
  } else {
    ARect = RectFromQRect(QRect(AWnd->mapToGlobal(QPoint(0, 0)), AWnd->size()));
  }
  return true;
}

bool GetWindowVisibleRect(HWND AWnd, TRect& ARect) {
  constexpr DWORD DWMWA_EXTENDED_FRAME_BOUNDS = 9;
  int32_t enabled = 0;
  // The extended frame bounds are used only with composition on and a successful query; otherwise
  // the plain window rectangle is returned.
  if (UiDwmIsCompositionEnabled(enabled) >= 0 && enabled)
    if (UiDwmGetWindowAttribute(AWnd, DWMWA_EXTENDED_FRAME_BOUNDS, &ARect, 16) >= 0) return true;
  return GetWindowRect(AWnd, ARect);
}

void SetMonitorInfoHook(TMonitorInfoHook AHook) { GMonitorInfoHook = AHook; }

bool GetMonitorInfoW(HMONITOR AMonitor, MONITORINFO& AInfo) {
  // A hook answers every query, null monitors included; without one, a null monitor fails and the
  // primary flag is set only for Qt's primary screen.
  if (GMonitorInfoHook) return GMonitorInfoHook(AMonitor, AInfo);
  if (!AMonitor) return false;
  AInfo.rcMonitor = RectFromQRect(AMonitor->geometry());
  AInfo.rcWork = RectFromQRect(AMonitor->availableGeometry());
  AInfo.dwFlags = AMonitor == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
  return true;
}

HMONITOR MonitorFromWindow(HWND AWnd) {
  // A null window, or one without a screen, maps to the primary screen.
  if (AWnd)
    if (QScreen* screen = AWnd->screen()) return screen;
  return QGuiApplication::primaryScreen();
}

// Picks the screen with the largest overlap, keeping the first on ties; with no overlap it picks
// the screen whose centre is nearest by squared distance, and it returns null only when there are
// no screens.
HMONITOR MonitorFromRect(const TRect& ARect) {
  const QRect rect = ToQRect(ARect);
  HMONITOR best = nullptr;
  int64_t bestArea = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->geometry().intersected(rect);
    const int64_t area = int64_t(common.width()) * common.height();
    if (area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  if (best) return best;
  // Nearest: the screen whose centre is closest.
  int64_t bestDistance = INT64_MAX;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QPoint d = screen->geometry().center() - rect.center();
    const int64_t distance = int64_t(d.x()) * d.x() + int64_t(d.y()) * d.y();
    if (distance < bestDistance) {
      best = screen;
      bestDistance = distance;
    }
  }
  return best;
}

HMONITOR GetPrimaryMonitor() {
  // Returns the first screen reporting the primary flag, else the first screen; with a hook set,
  // the flag comes from the hook.
  HMONITOR result = nullptr;
  for (QScreen* screen : QGuiApplication::screens()) {
    if (!result) result = screen;
    MONITORINFO info;
    if (GetMonitorInfoW(screen, info) && (info.dwFlags & MONITORINFOF_PRIMARY)) return screen;
  }
  return result;
}

QString GetWindowClassName(HWND AWnd) {
  return AWnd ? QString::fromLatin1(AWnd->metaObject()->className()) : QString();
}

void CenterWindowOnRect(HWND AWnd, const TRect& ARect) {
  // Centres with integer halves: a rectangle from 0 to 1920 gives centre 960, and an 800-wide
  // window gets left 560. The flags include the SWP_NOSIZE bit, so only the position changes.
  const int32_t cx = ARect.Left + ARect.Width() / 2;
  const int32_t cy = ARect.Top + ARect.Height() / 2;
  TRect w;
  if (!GetWindowRect(AWnd, w)) return;
  SetWindowPos(AWnd, cx - w.Width() / 2, cy - w.Height() / 2, 0, 0, 0x15);
}

void CenterWindowOnWindow(HWND AWnd, HWND ARefWnd) {
  MONITORINFO info;
  // A reference window whose class name is "Progman" is replaced by its monitor's work area as the
  // rectangle to centre on; either way the result is then fitted to the reference's monitor.
  if (GetWindowClassName(ARefWnd) == QLatin1String("Progman") && GetMonitorInfoW(MonitorFromWindow(ARefWnd), info)) {
    CenterWindowOnRect(AWnd, info.rcWork);
    FitWindowToMonitor(AWnd, MonitorFromWindow(ARefWnd));
    return;
  }
  TRect ref;
  if (GetWindowRect(ARefWnd, ref)) {
    CenterWindowOnRect(AWnd, ref);
    FitWindowToMonitor(AWnd, MonitorFromWindow(ARefWnd));
    return;
  }
  CenterWindowOnMainMonitor(AWnd);
}

void CenterWindowOnMainMonitor(HWND AWnd) {
  if (!AWnd) return;
  TRect w;
  if (!GetWindowRect(AWnd, w)) return;
  // The application's main window is the active one, when there is one.
  QWidget* active = QApplication::activeWindow();
  // The window itself is excluded, so centring the active window uses the primary monitor.
  HMONITOR monitor = active && active != AWnd ? MonitorFromWindow(active) : GetPrimaryMonitor();
  MONITORINFO info;
  if (!GetMonitorInfoW(monitor, info)) return;
  const TRect& r = info.rcWork;
  SetWindowPos(AWnd, r.Left + (r.Width() - w.Width()) / 2, r.Top + (r.Height() - w.Height()) / 2, 0, 0, 0x15);
}

// Moves back from the right and bottom first, then from the left and top, so the top-left edge
// wins for an oversized window: with work 0..1000, a window at -100..1100 moves to -200..1000 and
// then to 0..1200, and shrinking gives 0..1000. Without ACanShrink the size stays.
TRect FitRectToWorkArea(const TRect& AWindow, const TRect& AWork, bool ACanShrink) {
  TRect w = AWindow;
  if (w.Right > AWork.Right) w.Offset(AWork.Right - w.Right, 0);
  if (w.Bottom > AWork.Bottom) w.Offset(0, AWork.Bottom - w.Bottom);
  if (w.Left < AWork.Left) w.Offset(AWork.Left - w.Left, 0);
  if (w.Top < AWork.Top) w.Offset(0, AWork.Top - w.Top);
  if (ACanShrink) {
    w.Right = w.Left + std::min(w.Width(), AWork.Width());
    w.Bottom = w.Top + std::min(w.Height(), AWork.Height());
  }
  return w;
}

void FitWindowToMonitor(HWND AWnd, HMONITOR AMonitor) {
  TRect w;
  if (!GetWindowRect(AWnd, w)) return;
  MONITORINFO info;
  if (!GetMonitorInfoW(AMonitor, info)) return;
  // Only a window that can be maximised is also made smaller.
  // (a plain window without hints of its own gets the default frame, which has one).
  const Qt::WindowFlags flags = AWnd->windowFlags();
  const bool canShrink = flags.testFlag(Qt::WindowMaximizeButtonHint) ||
                         ((flags & Qt::WindowType_Mask) == Qt::Window && !(flags & ~Qt::WindowType_Mask));
  const TRect fitted = FitRectToWorkArea(w, info.rcWork, canShrink);
  // 0x14 lacks the SWP_NOSIZE bit, so the fitted size is applied; 0x15 has it, so only the
  // position moves.
  if (canShrink)
    SetWindowPos(AWnd, fitted.Left, fitted.Top, fitted.Width(), fitted.Height(), 0x14);
  else
    SetWindowPos(AWnd, fitted.Left, fitted.Top, 0, 0, 0x15);
}

void FitWindowToItsMonitor(HWND AWnd) { FitWindowToMonitor(AWnd, MonitorFromWindow(AWnd)); }
