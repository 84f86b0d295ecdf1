/*
 * Emulates system libraries from an in-memory table of TSystemModule entries, each with a name,
 * localized strings, resources and exported function pointers. LoadLibraryExW matches a base name
 * case-insensitively and returns a new TLoadedModule sharing the module, which FreeLibrary
 * deletes. GetModuleHandleW instead keeps one handle per name for the process. String and resource
 * lookups pick Russian or English by the thread UI language, taken from the Qt locale. The table
 * is built on first use, can be replaced by SetSystemModules and is guarded by GTableLock.
 */
#include "platform/qt/WinLibraries.h"

#include "platform/qt/WinCodecs.h"

#include <QtEndian>

#include <algorithm>
#include <mutex>

struct TLoadedModule {
  // Shared with the table, so a handle keeps working after SetSystemModules replaces the table.
  std::shared_ptr<const TSystemModule> Module;
};


namespace {

std::mutex GTableLock;

// A classic dialog template (the published layout) with a caption and items,
// each a static control with a title.
QByteArray ClassicDialog(const QString& ACaption, const std::vector<std::pair<uint16_t, QString>>& AItems) {
  // Every field is written little-endian as 16-bit words. Text is UTF-16 followed by a zero word.
  QByteArray data;
  auto word = [&data](uint16_t AValue) {
    char bytes[2];
    qToLittleEndian(AValue, bytes);
    data.append(bytes, 2);
  };
  auto dword = [&](uint32_t AValue) {
    word(uint16_t(AValue));
    word(uint16_t(AValue >> 16));
  };
  auto text = [&](const QString& AText) {
    for (QChar c : AText) word(c.unicode());
    word(0);
  };
  dword(0x80C800C0u | 0x40);  // popup, caption, system menu, DS_SETFONT
  // Extended style 0, then the item count, then x, y, cx and cy, all zero.
  dword(0);
  word(uint16_t(AItems.size()));
  for (int i = 0; i < 4; ++i) word(0);
  word(0);  // no menu
  word(0);  // default class
  text(ACaption);
  // Point size 8 followed by the face name, as DS_SETFONT requires.
  word(8);
  text(QStringLiteral("MS Shell Dlg"));
  for (const auto& [id, title] : AItems) {
    while (data.size() % 4) data.append('\0');
    // Item style, extended style 0, zero position and size, then the control ID.
    dword(0x50000000u);
    dword(0);
    for (int i = 0; i < 4; ++i) word(0);
    word(id);
    word(0xFFFF);  // class by ordinal: static
    word(0x0082);
    text(title);
    word(0);  // no creation data
  }
  return data;
}

// Makes new module objects on each call, so DefaultSystemModules returns a table independent of
// the one in use.
TSystemModules BuildDefaultModules() {
  auto user32 = std::make_shared<TSystemModule>();
  user32->Name = QStringLiteral("user32.dll");
  user32->Strings = {
      {2, QStringLiteral("Error"), QStringLiteral("Ошибка")},
      {800, QStringLiteral("OK"), QStringLiteral("ОК")},
      {801, QStringLiteral("Cancel"), QStringLiteral("Отмена")},
      {802, QStringLiteral("&Abort"), QStringLiteral("&Прервать")},
      {803, QStringLiteral("&Retry"), QStringLiteral("Повт&орить")},
      {804, QStringLiteral("&Ignore"), QStringLiteral("Про&пустить")},
      {805, QStringLiteral("&Yes"), QStringLiteral("&Да")},
      {806, QStringLiteral("&No"), QStringLiteral("&Нет")},
      {807, QStringLiteral("&Close"), QStringLiteral("&Закрыть")},
      {808, QStringLiteral("Help"), QStringLiteral("Справка")},
      {809, QStringLiteral("&Try Again"), QStringLiteral("&Повторить попытку")},
      {810, QStringLiteral("&Continue"), QStringLiteral("&Продолжить")},
  };

  auto shell32 = std::make_shared<TSystemModule>();
  shell32->Name = QStringLiteral("shell32.dll");
  shell32->Strings = {
      {13602, QStringLiteral("&Skip"), QStringLiteral("Пропу&стить")},
      {16873, QStringLiteral("Error 0x%08lX: %s"), QStringLiteral("Ошибка 0x%08lX: %s")},
      {16874, QStringLiteral("No error description available"), QStringLiteral("Описание ошибки отсутствует")},
  };
  // The same dialog exists in language 0x09 and 0x19 (English and Russian in LangIDFromLocale's
  // map), so FindResourceW can choose between them.
  shell32->Resources = {
      {RT_DIALOG, TResourceName::FromID(1010), 0x09,
       ClassicDialog(QStringLiteral("File Operation"), {{7, QStringLiteral("&Skip")}, {2, QStringLiteral("Cancel")}})},
      {RT_DIALOG, TResourceName::FromID(1010), 0x19,
       ClassicDialog(QStringLiteral("Операция с файлом"),
                     {{7, QStringLiteral("Пропу&стить")}, {2, QStringLiteral("Отмена")}})},
  };

  auto kernel32 = std::make_shared<TSystemModule>();
  kernel32->Name = QStringLiteral("kernel32.dll");
  // Ordinal 0 means the export has no ordinal, which GetProcAddressOrdinal never matches.
  kernel32->Exports = {{QStringLiteral("GetThreadUILanguage"), 0,
                        reinterpret_cast<void*>(static_cast<TGetThreadUILanguage>(&GetThreadUILanguage))}};

  auto codecs = std::make_shared<TSystemModule>();
  codecs->Name = QStringLiteral("windowscodecs.dll");
  codecs->Exports = {{QStringLiteral("WICConvertBitmapSource"), 0,
                      reinterpret_cast<void*>(static_cast<TWICConvertBitmapSource>(&WICConvertBitmapSource))}};

  return {user32, shell32, kernel32, codecs};
}

TSystemModules& Table() {
  static TSystemModules table = BuildDefaultModules();
  return table;
}

QString BaseName(const QString& AName) {
  // Drops any directory part after either kind of slash. With no slash both searches give -1, and
  // the whole name is kept.
  const qsizetype slash = std::max(AName.lastIndexOf(u'/'), AName.lastIndexOf(u'\\'));
  return AName.mid(slash + 1);
}

struct TVersion {
  // These values are reported by RtlGetVersion until SetSystemVersion replaces them.
  DWORD Major = 10, Minor = 0, Build = 19045;
  bool Fail = false;
};
TVersion GVersion;

}  // namespace

TSystemModules DefaultSystemModules() { return BuildDefaultModules(); }

void SetSystemModules(TSystemModules AModules) {
  std::lock_guard lock(GTableLock);
  // Handles already out keep their old modules through the shared pointer.
  Table() = std::move(AModules);
}

HMODULE LoadLibraryW(const QString& AName) { return LoadLibraryExW(AName, 0); }

HMODULE LoadLibraryExW(const QString& AName, DWORD) {
  const QString name = BaseName(AName);
  std::lock_guard lock(GTableLock);
  // The first name match wins. Each call returns a new handle that FreeLibrary must delete.
  for (const auto& module : Table())
    if (module->Name.compare(name, Qt::CaseInsensitive) == 0) return new TLoadedModule{module};
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

bool FreeLibrary(HMODULE AModule) {
  delete AModule;
  return AModule != nullptr;
}

HMODULE GetModuleHandleW(const QString& AName) {
  // Loaded once per name and kept for the process, like a module the process
  // was linked against.
  static std::mutex lock;
  static std::vector<std::pair<QString, std::unique_ptr<TLoadedModule>>> handles;
  std::lock_guard guard(lock);
  // Names are compared as given, path included, so the same library named through another path
  // gets a second handle. A failed load is not cached and is tried again on the next call.
  for (const auto& [name, handle] : handles)
    if (name.compare(AName, Qt::CaseInsensitive) == 0) return handle.get();
  HMODULE handle = LoadLibraryW(AName);
  if (handle) handles.emplace_back(AName, std::unique_ptr<TLoadedModule>(handle));
  return handle;
}

void* GetProcAddress(HMODULE AModule, const QString& AName) {
  if (!AModule || AName.isEmpty()) return nullptr;
  // The name must match exactly, case included.
  for (const auto& entry : AModule->Module->Exports)
    if (entry.Name == AName) return entry.Proc;
  return nullptr;
}

void* GetProcAddressOrdinal(HMODULE AModule, uint16_t AOrdinal) {
  if (!AModule || AOrdinal == 0) return nullptr;
  for (const auto& entry : AModule->Module->Exports)
    if (entry.Ordinal == AOrdinal) return entry.Proc;
  return nullptr;
}

UINT SetErrorMode(UINT AMode) {
  static UINT mode = 0;
  // Stores the new mode and returns the previous one. Nothing else reads the mode.
  return std::exchange(mode, AMode);
}

HRSRC FindResourceW(HMODULE AModule, const TResourceName& AName, uint32_t AType) {
  if (!AModule) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Prefers the UI language: Russian for Russian, Ukrainian or Belarusian, English otherwise.
  // Failing that, it takes the last entry with language 0, or else the first entry with this type
  // and name.
  const LANGID wanted = IsRussianUILanguage(GetThreadUILanguage()) ? 0x19 : 0x09;
  const TSystemResource* any = nullptr;
  for (const auto& resource : AModule->Module->Resources) {
    if (resource.Type != AType || !(resource.Name == AName)) continue;
    if (resource.Language == wanted) {
      any = &resource;
      break;
    }
    if (!any || resource.Language == 0) any = &resource;
  }
  if (!any) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return any;
}

HGLOBAL_RES LoadResource(HMODULE AModule, HRSRC AResource) {
  if (!AModule || !AResource) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The handle is the resource's own byte array, so LockResource returns memory owned by the
  // module table.
  return &AResource->Data;
}

const void* LockResource(HGLOBAL_RES AData) { return AData ? AData->constData() : nullptr; }

DWORD SizeofResource(HMODULE, HRSRC AResource) { return AResource ? DWORD(AResource->Data.size()) : 0; }

bool FreeResource(HGLOBAL_RES) { return false; }

bool EnumResourceNamesW(HMODULE AModule, uint32_t AType,
                        bool (*AProc)(HMODULE, uint32_t, const TResourceName&, void*), void* AParam) {
  if (!AModule) return false;
  bool found = false;
  std::vector<TResourceName> seen;
  for (const auto& resource : AModule->Module->Resources) {
    if (resource.Type != AType) continue;
    // A name is reported once even when several languages share it. A false return from the
    // callback stops the walk, but the call still reports success.
    if (std::find(seen.begin(), seen.end(), resource.Name) != seen.end()) continue;
    seen.push_back(resource.Name);
    found = true;
    if (!AProc(AModule, AType, resource.Name, AParam)) break;
  }
  if (!found) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return found;
}

int LoadStringW(HMODULE AModule, UINT AID, char16_t* ABuffer, int ABufferSize) {
  if (!AModule || !ABuffer || ABufferSize < 1) return 0;
  ABuffer[0] = 0;
  const bool russian = IsRussianUILanguage(GetThreadUILanguage());
  for (const auto& entry : AModule->Module->Strings) {
    if (entry.ID != AID) continue;
    // Falls back to English when the Russian text is empty. The text is cut to fit with its
    // terminator: a buffer of 4 with "Cancel" gives "Can" and returns 3.
    const QString& text = russian && !entry.Russian.isEmpty() ? entry.Russian : entry.English;
    const int count = int(std::min<qsizetype>(text.size(), ABufferSize - 1));
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), count, ABuffer);
    ABuffer[count] = 0;
    return count;
  }
  return 0;
}

int32_t RtlGetVersion(OSVERSIONINFOW* AInfo) {
  // A missing record, a size field smaller than the structure, or a forced failure returns a
  // nonzero status and leaves AInfo untouched.
  if (!AInfo || AInfo->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW) || GVersion.Fail) return int32_t(0xC000000Du);
  AInfo->dwMajorVersion = GVersion.Major;
  AInfo->dwMinorVersion = GVersion.Minor;
  AInfo->dwBuildNumber = GVersion.Build;
  AInfo->dwPlatformId = 2;
  AInfo->szCSDVersion[0] = 0;
  return 0;
}

void SetSystemVersion(DWORD AMajor, DWORD AMinor, DWORD ABuild, bool AFail) {
  GVersion = TVersion{AMajor, AMinor, ABuild, AFail};
}

LANGID LangIDFromLocale(const QLocale& ALocale) {
  struct TMap {
    QLocale::Language Language;
    LANGID Primary;
  };
  static constexpr TMap map[] = {
      {QLocale::English, 0x09},    {QLocale::Russian, 0x19}, {QLocale::Ukrainian, 0x22},
      {QLocale::Belarusian, 0x23}, {QLocale::German, 0x07},  {QLocale::French, 0x0C},
      {QLocale::Spanish, 0x0A},    {QLocale::Italian, 0x10}, {QLocale::Polish, 0x15},
      {QLocale::Czech, 0x05},
  };
  for (const auto& entry : map)
    if (entry.Language == ALocale.language()) return LANGID((1 << 10) | entry.Primary);
  return 0x0409;
}

// The thread UI language follows QLocale's default locale, while the user default follows the
// system locale.
LANGID GetThreadUILanguage() { return LangIDFromLocale(QLocale()); }
LANGID GetUserDefaultLangID() { return LangIDFromLocale(QLocale::system()); }

bool IsRussianUILanguage(LANGID ALangID) {
  // Only the low 10 bits, the primary language, are compared, so any sublanguage counts. In the
  // map above, 0x19, 0x22 and 0x23 are Russian, Ukrainian and Belarusian.
  const LANGID primary = ALangID & 0x3FF;
  return primary == 0x19 || primary == 0x22 || primary == 0x23;
}
