#pragma once
// The visual-style functions, bound at run time from "uxtheme.dll" with a
// defined answer when they are missing (here they always are, so callers
// take their classic paths), and the activation context of library builds.
#include "shell/velShellFormUtils.h"

#include <cstdint>

struct TThemeData;
using HTHEME = TThemeData*;

struct SIZE {
  int32_t cx = 0;
  int32_t cy = 0;
};
enum THEMESIZE : int32_t { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };
using COLORREF = uint32_t;

void LoadUxTheme();
bool UxUseThemes();
HRESULT UxCloseThemeData(HTHEME ATheme);
HRESULT UxDrawThemeBackground(HTHEME ATheme, HDC ADC, int APart, int AState, const TRect& ARect, const TRect* AClip);
HRESULT UxGetThemeBackgroundContentRect(HTHEME ATheme, HDC ADC, int APart, int AState, const TRect& ABounds,
                                        TRect& AContent);
HRESULT UxGetThemeColor(HTHEME ATheme, int APart, int AState, int AProp, COLORREF& AColor);
HRESULT UxGetThemeFont(HTHEME ATheme, HDC ADC, int APart, int AState, int AProp, LOGFONTW& AFont);
HRESULT UxGetThemePartSize(HTHEME ATheme, HDC ADC, int APart, int AState, const TRect* ARect, THEMESIZE ASize,
                           SIZE& ASizeOut);
HRESULT UxGetThemeMetric(HTHEME ATheme, HDC ADC, int APart, int AState, int AProp, int& AValue);
bool UxIsThemePartDefined(HTHEME ATheme, int APart, int AState);
HTHEME UxGetWindowTheme(HWND AWnd);
bool UxIsAppThemed();
bool UxIsThemeActive();
HTHEME UxOpenThemeData(HWND AWnd, const char16_t* AClassList);
HTHEME UxOpenThemeDataForDpi(HWND AWnd, const char16_t* AClassList, UINT ADpi, bool AFallback);

uint32_t MakeDllVersion(uint32_t AMajor, uint32_t AMinor);
uint32_t GetDllVersion(HMODULE AModule);
uint32_t GetModuleDllVersion(const QString& AFileName);
bool IsWindowsXPOrLater();
void ActivateLibraryContext();
void DeactivateLibraryContext();

// Holds the library's activation context while a form is being built; does
// nothing unless the common controls in use are older than 6.0.
class TvelShellActivationContext {
public:
  TvelShellActivationContext();
  ~TvelShellActivationContext();
  TvelShellActivationContext(const TvelShellActivationContext&) = delete;
  TvelShellActivationContext& operator=(const TvelShellActivationContext&) = delete;

private:
  bool FOwnActivation = false;
};
