#pragma once
// The system libraries as a table: each module has named or numbered entry
// points, resources and a string table in English and Russian. The default
// table holds what this platform really offers (the UI-language query, the
// imaging component over Qt, the system texts); the entry points that exist
// only on Windows are missing from it, so callers take their fallbacks. A test
// can put a table of its own in place.
#include "platform/qt/WinTypes.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <memory>
#include <vector>

using LANGID = uint16_t;

// A resource name: an integer identifier, or a text when Name is not empty.
struct TResourceName {
  QString Name;
  uint32_t ID = 0;
  bool IsInteger() const { return Name.isEmpty(); }
  static TResourceName FromID(uint32_t AID) { return TResourceName{QString(), AID}; }
  static TResourceName FromName(const QString& AName) { return TResourceName{AName, 0}; }
  friend bool operator==(const TResourceName& A, const TResourceName& B) {
    return A.IsInteger() ? B.IsInteger() && A.ID == B.ID : A.Name.compare(B.Name, Qt::CaseInsensitive) == 0;
  }
};

constexpr uint32_t RT_ICON = 3;
constexpr uint32_t RT_DIALOG = 5;
constexpr uint32_t RT_GROUP_ICON = 14;

struct TSystemExport {
  QString Name;  // empty: exported by ordinal only
  uint16_t Ordinal = 0;
  void* Proc = nullptr;
};

struct TSystemResource {
  uint32_t Type = 0;
  TResourceName Name;
  LANGID Language = 0;  // primary language 0x09 or 0x19; 0 for any language
  QByteArray Data;
};

struct TSystemString {
  uint32_t ID = 0;
  QString English;
  QString Russian;
};

struct TSystemModule {
  QString Name;  // file name, compared ignoring case
  std::vector<TSystemExport> Exports;
  std::vector<TSystemResource> Resources;
  std::vector<TSystemString> Strings;
};

using TSystemModules = std::vector<std::shared_ptr<const TSystemModule>>;

// The modules this platform offers.
TSystemModules DefaultSystemModules();
// Replaces the table (tests); modules loaded before stay valid until freed.
void SetSystemModules(TSystemModules AModules);

struct TLoadedModule;
using HMODULE = TLoadedModule*;

constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x2;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

// Loads a module of the table by file name (any folder part is ignored); null
// and last error 126 when the table has none of that name.
HMODULE LoadLibraryW(const QString& AName);
HMODULE LoadLibraryExW(const QString& AName, DWORD AFlags);
bool FreeLibrary(HMODULE AModule);
// A handle to a module that stays loaded for the process (never freed).
HMODULE GetModuleHandleW(const QString& AName);
void* GetProcAddress(HMODULE AModule, const QString& AName);
void* GetProcAddressOrdinal(HMODULE AModule, uint16_t AOrdinal);
// There is no system error box to suppress here; the previous mode is kept
// only so that callers can restore it.
UINT SetErrorMode(UINT AMode);

// Resources of a loaded module, in the current UI language when the module
// has them in several.
using HRSRC = const TSystemResource*;
using HGLOBAL_RES = const QByteArray*;
HRSRC FindResourceW(HMODULE AModule, const TResourceName& AName, uint32_t AType);
HGLOBAL_RES LoadResource(HMODULE AModule, HRSRC AResource);
const void* LockResource(HGLOBAL_RES AData);
DWORD SizeofResource(HMODULE AModule, HRSRC AResource);
bool FreeResource(HGLOBAL_RES AData);
// Calls AProc for every resource name of the type until it returns false.
bool EnumResourceNamesW(HMODULE AModule, uint32_t AType,
                        bool (*AProc)(HMODULE, uint32_t, const TResourceName&, void*), void* AParam);

// Copies string AID of the module in the current UI language into ABuffer of
// ABufferSize characters (at most ABufferSize - 1 and a NUL); returns the
// number of characters copied, 0 when the module has no such string.
int LoadStringW(HMODULE AModule, UINT AID, char16_t* ABuffer, int ABufferSize);

// Operating-system version.
struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char16_t szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOW) == 276);
// 0 on success. The default answer is a current system (10.0.19045).
int32_t RtlGetVersion(OSVERSIONINFOW* AInfo);
// Tests: the version to report, or a failing call when AFail.
void SetSystemVersion(DWORD AMajor, DWORD AMinor, DWORD ABuild, bool AFail = false);

// The UI language: Qt's default locale as a LANGID (process-wide here, as Qt
// has no per-thread locale). The user's default language is the system locale.
using TGetThreadUILanguage = LANGID (*)();
LANGID GetThreadUILanguage();
LANGID GetUserDefaultLangID();
LANGID LangIDFromLocale(const QLocale& ALocale);
// True for the languages whose system texts are Russian here (primary
// languages Russian, Ukrainian, Belarusian).
bool IsRussianUILanguage(LANGID ALangID);
