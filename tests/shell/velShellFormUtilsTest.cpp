/*
 * Checks layout helpers: the rounding of MulDiv, the placement rules of FitRectToWorkArea, the
 * centring and fitting of real widgets against the work area held by TFixedWorkArea, and the
 * values the DPI and theme wrappers fall back to. The expected rectangles imply a work area from
 * (0,0) to (1000,760).
 */
#include "ShellUiTestSupport.h"

#include <gtest/gtest.h>

#include <QWidget>

// Halves round away from zero: 7*6/4 = 10.5 gives 11, and -7*6/4 gives -11. A zero divisor and a
// quotient beyond int32 (INT32_MAX*4) both give -1.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct TCase {
    int32_t A, B, C, Expected;
  } cases[] = {{7, 6, 4, 11}, {3, 6, 4, 5},  {5, 6, 4, 8},          {-7, 6, 4, -11}, {7, -6, 4, -11},
               {1, 1, 2, 1},  {1023, 1, 2, 512}, {10, 16, 8, 20}, {1, 1, 0, -1},    {INT32_MAX, 4, 1, -1}};
  for (const TCase& c : cases) EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Expected) << c.A << "*" << c.B << "/" << c.C;
}

// Right and bottom edges are pulled in first, then left and top. {850,600,1050,700}, which is 200
// by 100, ends at right 900 and bottom 650, so at left 700 and top 550. A window larger than the
// area keeps its size from (100,50) unless CanShrink clips it.
TEST(FitRectToWorkArea, RightAndBottomFirstLeftAndTopWin) {
  const TRect work{100, 50, 900, 650};
  struct TCase {
    TRect Window;
    bool CanShrink;
    TRect Expected;
  } cases[] = {
      {{850, 600, 1050, 700}, false, {700, 550, 900, 650}},  // pulled back left and up
      {{0, 0, 200, 100}, false, {100, 50, 300, 150}},        // pushed right and down
      {{0, 0, 1000, 700}, false, {100, 50, 1100, 750}},      // too large: left and top edges win
      {{0, 0, 1000, 700}, true, {100, 50, 900, 650}},        // and shrunk when it can be maximised
      {{200, 100, 400, 300}, true, {200, 100, 400, 300}},    // inside: unchanged
  };
  for (const TCase& c : cases) EXPECT_EQ(FitRectToWorkArea(c.Window, work, c.CanShrink), c.Expected);
}

TEST(MonitorHelpers, CentreAndFitAWindowIntoTheWorkArea) {
  TFixedWorkArea area;
  QWidget window;
  window.setWindowFlags(Qt::Window);
  window.setGeometry(0, 0, 300, 200);
  // Centred at (1000-300)/2 = 350 and (760-200)/2 = 280.
  CenterWindowOnMainMonitor(&window);
  TRect rect;
  ASSERT_TRUE(GetWindowRect(&window, rect));
  EXPECT_EQ(rect, (TRect{350, 280, 650, 480}));

  // setGeometry takes x, y, width and height, so this window is 1200 by 900.
  window.setGeometry(900, 700, 1200, 900);
  FitWindowToItsMonitor(&window);
  ASSERT_TRUE(GetWindowRect(&window, rect));
  EXPECT_EQ(rect, (TRect{0, 0, 1000, 760}));  // a sizeable window is made smaller too

  QWidget dialog;
  dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  dialog.setGeometry(900, 700, 1200, 900);
  FitWindowToItsMonitor(&dialog);
  ASSERT_TRUE(GetWindowRect(&dialog, rect));
  EXPECT_EQ(rect, (TRect{0, 0, 1200, 900}));  // only moved, the left and top edges win

  QWidget reference;
  reference.setWindowFlags(Qt::Window);
  reference.setGeometry(500, 400, 400, 300);
  dialog.setGeometry(0, 0, 200, 100);
  // The reference's centre is (700,550), so the 200 by 100 dialog spans 600 to 800 across and 500
  // to 600 down.
  CenterWindowOnWindow(&dialog, &reference);
  ASSERT_TRUE(GetWindowRect(&dialog, rect));
  EXPECT_EQ(rect, (TRect{600, 500, 800, 600}));
}

// Each wrapper returns its fallback here: a null context, a metric of 0 unless the last argument
// asks for GetSystemMetrics, E_NOTIMPL, and 96 DPI.
TEST(DpiWrappers, MissingEntryPointsTakeTheirFallbacks) {
  EXPECT_EQ(UiSetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE), nullptr);
  EXPECT_EQ(UiGetSystemMetricsForDpi(SM_CXICON, 96, false), 0);
  EXPECT_EQ(UiGetSystemMetricsForDpi(SM_CXICON, 96, true), GetSystemMetrics(SM_CXICON));
  int32_t enabled = 0;
  EXPECT_EQ(UiDwmIsCompositionEnabled(enabled), E_NOTIMPL);
  EXPECT_EQ(UiGetDpiForSystem(), 96u);
  DPI_AWARENESS_CONTEXT context = SetLibraryDpiAwarenessContext(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
  EXPECT_EQ(context, nullptr);  // a program leaves the thread's awareness alone
  EXPECT_FALSE(UxUseThemes());
  LOGFONTW font;
  EXPECT_EQ(UxGetThemeFont(nullptr, nullptr, 1, 1, 210, font), E_NOTIMPL);
  EXPECT_EQ(UxOpenThemeDataForDpi(nullptr, u"BUTTON", 96, true), nullptr);
}
