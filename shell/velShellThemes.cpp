/*
 * Binds the visual-style functions of uxtheme.dll at run time and wraps each one so that it gives
 * a fixed answer (E_NOTIMPL, false or null) when its entry is missing. Every wrapper goes through
 * UxProc, which runs LoadUxTheme; the first call loads the module once under the shared TUxTheme
 * lock and caches one pointer per TUxEntry for all later calls. The version helpers turn
 * DllGetVersion into a major<<8|minor number, which TvelShellActivationContext checks on
 * construction to decide whether to activate the library context and undo it on destruction.
 */
#include "shell/velShellThemes.h"

#include <mutex>

namespace {

// Each entry indexes both UxNames and TUxTheme::Procs, so the order here must match the order of
// UxNames; eUxCount sizes both arrays.
enum TUxEntry {
  eCloseThemeData, eDrawThemeBackground, eGetThemeBackgroundContentRect, eDrawThemeParentBackground,
  eDrawThemeTextEx, eGetThemeColor, eGetThemeFont, eGetThemePartSize, eGetWindowTheme, eIsAppThemed,
  eIsThemeActive, eOpenThemeData, eOpenThemeDataForDpi, eOpenThemeDataEx, eSetWindowTheme, eIsThemePartDefined,
  eGetThemeMetric, eShouldAppsUseDarkMode, eAllowDarkModeForWindow, eAllowDarkModeForApp,
  eIsDarkModeAllowedForWindow, eUxCount
};

struct TUxName {
  const char* Name;
  uint16_t Ordinal;  // looked up when the name is not exported
};
// An ordinal of 0 means the entry is looked up by name only.
constexpr TUxName UxNames[eUxCount] = {
    {"CloseThemeData", 0}, {"DrawThemeBackground", 0}, {"GetThemeBackgroundContentRect", 0},
    {"DrawThemeParentBackground", 0}, {"DrawThemeTextEx", 0}, {"GetThemeColor", 0}, {"GetThemeFont", 0},
    {"GetThemePartSize", 0}, {"GetWindowTheme", 0}, {"IsAppThemed", 0}, {"IsThemeActive", 0},
    {"OpenThemeData", 0}, {"OpenThemeDataForDpi", 0}, {"OpenThemeDataEx", 0}, {"SetWindowTheme", 0},
    {"IsThemePartDefined", 0}, {"GetThemeMetric", 0}, {"ShouldAppsUseDarkMode", 132},
    {"AllowDarkModeForWindow", 133}, {"AllowDarkModeForApp", 135}, {"IsDarkModeAllowedForWindow", 137}};

using TCloseThemeData = HRESULT (*)(HTHEME);
using TDrawThemeBackground = HRESULT (*)(HTHEME, HDC, int, int, const TRect*, const TRect*);
using TGetThemeBackgroundContentRect = HRESULT (*)(HTHEME, HDC, int, int, const TRect*, TRect*);
using TGetThemeColor = HRESULT (*)(HTHEME, int, int, int, COLORREF*);
using TGetThemeFont = HRESULT (*)(HTHEME, HDC, int, int, int, LOGFONTW*);
using TGetThemePartSize = HRESULT (*)(HTHEME, HDC, int, int, const TRect*, THEMESIZE, SIZE*);
using TGetThemeMetric = HRESULT (*)(HTHEME, HDC, int, int, int, int*);
using TIsThemePartDefined = int32_t (*)(HTHEME, int, int);
using TGetWindowTheme = HTHEME (*)(HWND);
using TIsAppThemed = int32_t (*)();
using TOpenThemeData = HTHEME (*)(HWND, const char16_t*);
using TOpenThemeDataForDpi = HTHEME (*)(HWND, const char16_t*, UINT);

// Holds the loaded module and the resolved pointers; Done records that loading has been tried,
// whether or not it worked.
struct TUxTheme {
  std::mutex Lock;  // also guards the activation counting
  bool Done = false;
  HMODULE Module = nullptr;
  void* Procs[eUxCount] = {};
  // Runs at static destruction and releases the module loaded by LoadUxTheme.
  ~TUxTheme() {
    if (Module) FreeLibrary(Module);
  }
};

// A function-local static, built on first use, so no caller sees the state before it exists.
TUxTheme& UxTheme() {
  static TUxTheme theme;
  return theme;
}

// Returns null when the module did not load or the entry was not found; every wrapper tests for
// that before calling.
template <class T>
T UxProc(TUxEntry AEntry) {
  LoadUxTheme();
  return reinterpret_cast<T>(UxTheme().Procs[AEntry]);
}

// Activation context of the library's own module; never available in a program.
bool GContextAvailable = false;
thread_local int GActivationCount = 0;
thread_local bool GActivated = false;

}  // namespace

// Callers can call this any number of times: after the first call it only takes the lock and
// returns.
void LoadUxTheme() {
  TUxTheme& theme = UxTheme();
  std::lock_guard lock(theme.Lock);
  if (theme.Done) return;
  // Set before loading, so that a failed load is never retried.
  theme.Done = true;
  theme.Module = LoadLibraryW(QStringLiteral("uxtheme.dll"));
  if (!theme.Module) return;
  for (int i = 0; i < eUxCount; ++i) {
    void* proc = GetProcAddress(theme.Module, QString::fromLatin1(UxNames[i].Name));
    // A non-zero ordinal is tried only after the name lookup fails.
    if (!proc && UxNames[i].Ordinal) proc = GetProcAddressOrdinal(theme.Module, UxNames[i].Ordinal);
    theme.Procs[i] = proc;
  }
}

// Themes count as usable only when the module loaded and both the theme-active and app-themed
// checks report true.
bool UxUseThemes() {
  LoadUxTheme();
  return UxTheme().Module && UxIsThemeActive() && UxIsAppThemed();
}

HRESULT UxCloseThemeData(HTHEME ATheme) {
  auto f = UxProc<TCloseThemeData>(eCloseThemeData);
  return f ? f(ATheme) : E_NOTIMPL;
}

HRESULT UxDrawThemeBackground(HTHEME ATheme, HDC ADC, int APart, int AState, const TRect& ARect, const TRect* AClip) {
  auto f = UxProc<TDrawThemeBackground>(eDrawThemeBackground);
  return f ? f(ATheme, ADC, APart, AState, &ARect, AClip) : E_NOTIMPL;
}

HRESULT UxGetThemeBackgroundContentRect(HTHEME ATheme, HDC ADC, int APart, int AState, const TRect& ABounds,
                                        TRect& AContent) {
  auto f = UxProc<TGetThemeBackgroundContentRect>(eGetThemeBackgroundContentRect);
  return f ? f(ATheme, ADC, APart, AState, &ABounds, &AContent) : E_NOTIMPL;
}

HRESULT UxGetThemeColor(HTHEME ATheme, int APart, int AState, int AProp, COLORREF& AColor) {
  auto f = UxProc<TGetThemeColor>(eGetThemeColor);
  return f ? f(ATheme, APart, AState, AProp, &AColor) : E_NOTIMPL;
}

HRESULT UxGetThemeFont(HTHEME ATheme, HDC ADC, int APart, int AState, int AProp, LOGFONTW& AFont) {
  auto f = UxProc<TGetThemeFont>(eGetThemeFont);
  return f ? f(ATheme, ADC, APart, AState, AProp, &AFont) : E_NOTIMPL;
}

HRESULT UxGetThemePartSize(HTHEME ATheme, HDC ADC, int APart, int AState, const TRect* ARect, THEMESIZE ASize,
                           SIZE& ASizeOut) {
  auto f = UxProc<TGetThemePartSize>(eGetThemePartSize);
  return f ? f(ATheme, ADC, APart, AState, ARect, ASize, &ASizeOut) : E_NOTIMPL;
}

HRESULT UxGetThemeMetric(HTHEME ATheme, HDC ADC, int APart, int AState, int AProp, int& AValue) {
  auto f = UxProc<TGetThemeMetric>(eGetThemeMetric);
  return f ? f(ATheme, ADC, APart, AState, AProp, &AValue) : E_NOTIMPL;
}

bool UxIsThemePartDefined(HTHEME ATheme, int APart, int AState) {
  auto f = UxProc<TIsThemePartDefined>(eIsThemePartDefined);
  return f ? f(ATheme, APart, AState) != 0 : false;
}

HTHEME UxGetWindowTheme(HWND AWnd) {
  auto f = UxProc<TGetWindowTheme>(eGetWindowTheme);
  return f ? f(AWnd) : nullptr;
}

bool UxIsAppThemed() {
  auto f = UxProc<TIsAppThemed>(eIsAppThemed);
  return f ? f() != 0 : false;
}

bool UxIsThemeActive() {
  // Uses the IsAppThemed pointer type, because both entries take no arguments and return an int.
  auto f = UxProc<TIsAppThemed>(eIsThemeActive);
  return f ? f() != 0 : false;
}

HTHEME UxOpenThemeData(HWND AWnd, const char16_t* AClassList) {
  auto f = UxProc<TOpenThemeData>(eOpenThemeData);
  return f ? f(AWnd, AClassList) : nullptr;
}

// Without the DPI entry, AFallback chooses between the plain OpenThemeData call, which takes no
// DPI, and null.
HTHEME UxOpenThemeDataForDpi(HWND AWnd, const char16_t* AClassList, UINT ADpi, bool AFallback) {
  if (auto f = UxProc<TOpenThemeDataForDpi>(eOpenThemeDataForDpi)) return f(AWnd, AClassList, ADpi);
  return AFallback ? UxOpenThemeData(AWnd, AClassList) : nullptr;
}

// Example: 6.0 gives (6 << 8) | 0 = 0x600. The 0x400 returned below on failure is the value for
// 4.0.
uint32_t MakeDllVersion(uint32_t AMajor, uint32_t AMinor) { return (AMajor << 8) | AMinor; }

uint32_t GetDllVersion(HMODULE AModule) {
  struct DLLVERSIONINFO {
    DWORD cbSize, dwMajorVersion, dwMinorVersion, dwBuildNumber, dwPlatformID;
  };
  using TDllGetVersion = HRESULT (*)(DLLVERSIONINFO*);
  auto get = reinterpret_cast<TDllGetVersion>(GetProcAddress(AModule, QStringLiteral("DllGetVersion")));
  if (!get) return 0x400;
  // cbSize is 20, the size of five 4-byte DWORDs.
  DLLVERSIONINFO info{20, 0, 0, 0, 0};
  // A non-negative HRESULT means success; any failure gives 0x400.
  return get(&info) >= 0 ? MakeDllVersion(info.dwMajorVersion, info.dwMinorVersion) : 0x400;
}

uint32_t GetModuleDllVersion(const QString& AFileName) {
  // The module is loaded only to read its version and is freed again straight away.
  HMODULE module = LoadLibraryW(AFileName);
  if (!module) return 0x400;
  const uint32_t version = GetDllVersion(module);
  FreeLibrary(module);
  return version;
}

// Example: 5.0 gives false; 5.1 and 6.0 give true.
bool IsWindowsXPOrLater() {
  return OSMajorVersion > 5 || (OSMajorVersion == 5 && OSMinorVersion >= 1);
}

// Returns at once unless a library context exists, so the counting below is skipped.
void ActivateLibraryContext() {
  if (!GContextAvailable) return;
  std::lock_guard lock(UxTheme().Lock);
  // The system call would go here; a program never has a library context.
  if (++GActivationCount == 1) GActivated = false;
}

void DeactivateLibraryContext() {
  if (!GContextAvailable) return;
  std::lock_guard lock(UxTheme().Lock);
  // The counts are thread_local, so each thread has to pair its own activate and deactivate calls.
  if (--GActivationCount == 0) GActivated = false;
}

TvelShellActivationContext::TvelShellActivationContext()
    : FOwnActivation(GetModuleDllVersion(QStringLiteral("comctl32.dll")) < 0x600) {
  if (FOwnActivation) ActivateLibraryContext();
}

TvelShellActivationContext::~TvelShellActivationContext() {
  // Deactivates only when the constructor activated, so the count stays balanced.
  if (FOwnActivation) DeactivateLibraryContext();
}
