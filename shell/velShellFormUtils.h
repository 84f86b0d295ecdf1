#pragma once
// Per-monitor DPI: the newer system functions are bound once at run time and
// reached through wrappers with a defined answer when they are missing; the
// monitor helpers centre windows and pull them back into a work area.
// A window is a Qt widget, a monitor a Qt screen.
#include "shell/velShellBaseExtension.h"

#include <QRect>

#include "platform/CvBitmap32.h"

#include <cstdint>

class QScreen;

using HMONITOR = QScreen*;

// Rectangles are the platform's TRect (edges, Right and Bottom exclusive),
// the same type the pictures use; these convert them to and from Qt's.
inline QRect ToQRect(const TRect& ARect) { return QRect(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()); }
inline TRect RectFromQRect(const QRect& ARect) {
  return TRect{ARect.left(), ARect.top(), ARect.left() + ARect.width(), ARect.top() + ARect.height()};
}

// The system multiply-divide: ANumber * ANumerator / ADenominator in 64 bits,
// rounded to the nearest integer with halves away from zero (MulDiv(7, 6, 4)
// = 11); -1 when the denominator is 0 or the result leaves 32 bits. Layout
// metrics use this rule, unlike the colour core's halves-to-even rounding.
int32_t MulDiv(int32_t ANumber, int32_t ANumerator, int32_t ADenominator);

void LoadDpiApi();
void UnloadDpiApi();

DPI_AWARENESS_CONTEXT UiSetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT AContext);
UINT UiGetDpiForWindow(HWND AWnd);
UINT UiGetDpiForSystem();
bool UiEnableNonClientDpiScaling(HWND AWnd);

// The message font of the system, the part of the non-client metrics that
// the library reads. lfHeight is negative (a character height in pixels).
struct LOGFONTW {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfWeight = 400;
  uint8_t lfItalic = 0;
  QString lfFaceName;
};
struct NONCLIENTMETRICSW {
  UINT cbSize = 0;
  LOGFONTW lfMessageFont;
};
constexpr UINT SPI_GETNONCLIENTMETRICS = 0x29;
// The system-wide query (no DPI): the application's font at the system DPI.
bool SystemParametersInfoW(UINT AAction, UINT AParam, void* AData, UINT AWinIni);
bool UiSystemParametersInfoForDpi(UINT AAction, UINT AParam, void* AData, UINT AWinIni, UINT ADpi, bool AFallback);
int UiGetSystemMetricsForDpi(int AIndex, UINT ADpi, bool AFallback);
// The frame a window of that style adds around a client rectangle. Qt draws
// no frame of its own, so the platform function leaves the rectangle as is.
bool UiAdjustWindowRectExForDpi(TRect& ARect, DWORD AStyle, bool AMenu, DWORD AExStyle, UINT ADpi, bool AFallback);
HRESULT UiDwmIsCompositionEnabled(int32_t& AEnabled);
HRESULT UiDwmGetWindowAttribute(HWND AWnd, DWORD AAttribute, void* AData, DWORD ASize);

DPI_AWARENESS_CONTEXT SetLibraryDpiAwarenessContext(DPI_AWARENESS_CONTEXT AContext);
void RestoreDpiAwarenessContext(DPI_AWARENESS_CONTEXT& AContext);

// Window and monitor rectangles.
bool GetWindowRect(HWND AWnd, TRect& ARect);
bool GetWindowVisibleRect(HWND AWnd, TRect& ARect);
struct MONITORINFO {
  DWORD cbSize = 40;
  TRect rcMonitor;
  TRect rcWork;
  DWORD dwFlags = 0;
};
constexpr DWORD MONITORINFOF_PRIMARY = 1;
// Work area: the screen's available geometry. A test may put its own answer
// in place (a null hook restores the screens').
using TMonitorInfoHook = bool (*)(HMONITOR AMonitor, MONITORINFO& AInfo);
void SetMonitorInfoHook(TMonitorInfoHook AHook);
bool GetMonitorInfoW(HMONITOR AMonitor, MONITORINFO& AInfo);
HMONITOR MonitorFromWindow(HWND AWnd);
HMONITOR MonitorFromRect(const TRect& ARect);
HMONITOR GetPrimaryMonitor();

QString GetWindowClassName(HWND AWnd);
void CenterWindowOnRect(HWND AWnd, const TRect& ARect);
void CenterWindowOnWindow(HWND AWnd, HWND ARefWnd);
void CenterWindowOnMainMonitor(HWND AWnd);
void FitWindowToMonitor(HWND AWnd, HMONITOR AMonitor);
void FitWindowToItsMonitor(HWND AWnd);
// The rectangle FitWindowToMonitor gives a window W in the work area R:
// right and bottom edges pulled in first, left and top last (they win).
TRect FitRectToWorkArea(const TRect& AWindow, const TRect& AWork, bool ACanShrink);
