/*
 * Gathers shared Windows shell helpers: exception types and their HRESULT mapping, system entry
 * points bound by name or ordinal on first use, shell name and attribute conversion, registry
 * strings, file-dialog filter lists, a COM object base with a site, and the registered clipboard
 * format ids. Late-bound libraries keep their state in file-wide records guarded by GBindLock;
 * each wrapper binds its library, then calls the entry or falls back.
 * velShellBaseExtensionInitialize and velShellBaseExtensionFinalize are counted pairs: only the
 * first call sets up the OS version, binding flags, file-list classes and formats, and only the
 * last frees them.
 */
#include "shell/velShellBaseExtension.h"

#include <QLocale>

#include <cstring>
#include <mutex>

// ---------------------------------------------------------------------------
// Exceptions

namespace {

// A message given by the caller wins; otherwise the system's text for the code, and when that is
// empty too, the code as eight zero-padded hex digits with the whole text upper-cased, e.g. 0x1F
// gives "OLE ERROR 0000001F".
QString OleErrorMessage(const QString& AMessage, HRESULT ACode) {
  if (!AMessage.isEmpty()) return AMessage;
  const QString text = SystemErrorText(uint32_t(ACode));
  return text.isEmpty() ? QStringLiteral("OLE error %1").arg(uint32_t(ACode), 8, 16, QChar(u'0')).toUpper() : text;
}

// ANSI text of the system's records (Windows-1252) as a string.
QString AnsiToString(const char* AText, size_t ALength) {
  // Bytes from 0x80 to 0x9F are looked up here at index c - 0x80; every other byte maps to the
  // code point of the same value.
  static constexpr char16_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  QString result;
  // One character per byte, so the final length is known ahead.
  result.reserve(qsizetype(ALength));
  for (size_t i = 0; i < ALength; ++i) {
    const uint8_t c = uint8_t(AText[i]);
    result += QChar(c >= 0x80 && c < 0xA0 ? high[c - 0x80] : char16_t(c));
  }
  return result;
}

}  // namespace

// The message comes from OleErrorMessage, so an empty AMessage is replaced by text for the code;
// AErrorCode is kept for ExceptionToHResult, which returns it unchanged.
EOleSysError::EOleSysError(const QString& AMessage, HRESULT AErrorCode, int AHelpContext)
    : Exception(OleErrorMessage(AMessage, AErrorCode).toStdString()), FErrorCode(AErrorCode),
      FHelpContext(AHelpContext) {}

void OleCheck(HRESULT AResult) {
  // Only negative results, the failure codes, throw; S_FALSE and other positive values pass.
  if (AResult < 0) throw EOleSysError(QString(), AResult, 0);
}

void RaiseLastOSError() {
  // The error is read first, before building any text can change it.
  const DWORD code = GetLastError();
  QString text = SystemErrorText(code);
  // With no system text, the code is shown in decimal.
  if (text.isEmpty()) text = QStringLiteral("System Error.  Code: %1.").arg(code);
  throw EOSError(code, text.toStdString());
}

// ---------------------------------------------------------------------------
// Late-bound system entry points

namespace {


// One entry point to bind: by Name, then by Ordinal when it is non-zero, then by AlternativeName;
// a null Name is passed as an empty name.
struct TEntry {
  const char* Name;
  int Ordinal;
  const char* AlternativeName;  // tried when Name gives nothing
};

// Each enumerator indexes both the entry table below and the library's bound Procs, so the two
// must stay in the same order; the Count member gives the table length.
enum TUser32Entry {
  eUser32SetThreadDpiAwarenessContext, eUser32GetThreadDpiAwarenessContext, eUser32GetAwarenessFromDpiAwarenessContext,
  eUser32AreDpiAwarenessContextsEqual, eUser32GetDpiForWindow, eUser32GetDpiForSystem, eUser32GetSystemMetricsForDpi, eUser32Count
};
constexpr TEntry User32Entries[eUser32Count] = {
    {"SetThreadDpiAwarenessContext", 0, nullptr}, {"GetThreadDpiAwarenessContext", 0, nullptr},
    {"GetAwarenessFromDpiAwarenessContext", 0, nullptr}, {"AreDpiAwarenessContextsEqual", 0, nullptr},
    {"GetDpiForWindow", 0, nullptr}, {"GetDpiForSystem", 0, nullptr}, {"GetSystemMetricsForDpi", 0, nullptr}};

// Same pairing as for user32: this order must match Shell32Entries exactly.
enum TShell32Entry {
  eILClone, eILCombine, eILFindChild, eILFindLastID, eILFree, eILIsParent, eILRemoveLastID, eAssocCreateForClasses,
  eOrdinal660, eOpenAs_RunDLLW, eShell_GetCachedImageIndex, eSHAssocEnumHandlers, eSHBindToParent,
  eSHCreateAssociationRegistration, eSHCreateItemFromIDList, eSHCreateItemFromParsingName, eSHCreateItemWithParent,
  eSHCreateShellItem, eSHCreateShellFolderView, eSHCreateShellItemArrayFromDataObject, eSHGetAssocKeys,
  eSHGetFolderLocation, eSHGetFolderPathW, eSHGetIDListFromObject, eSHGetImageList, eSHGetKnownFolderIDList,
  eSHGetKnownFolderPath, eSHGetStockIconInfo, eSHLoadInProc, eSHOpenWithDialog, eCDefFolderMenu_Create2,
  eShell32Count
};
// Entries with a non-zero ordinal are looked up by that number when the name lookup fails; one
// entry has no name at all.
constexpr TEntry Shell32Entries[eShell32Count] = {
    {"ILClone", 18, nullptr}, {"ILCombine", 25, nullptr}, {"ILFindChild", 24, nullptr},
    {"ILFindLastID", 16, nullptr}, {"ILFree", 155, nullptr}, {"ILIsParent", 23, nullptr},
    {"ILRemoveLastID", 17, nullptr}, {"AssocCreateForClasses", 0, nullptr}, {nullptr, 660, nullptr},
    {"OpenAs_RunDLLW", 0, nullptr}, {"Shell_GetCachedImageIndexW", 0, "Shell_GetCachedImageIndex"},
    {"SHAssocEnumHandlers", 0, nullptr}, {"SHBindToParent", 0, nullptr},
    {"SHCreateAssociationRegistration", 0, nullptr}, {"SHCreateItemFromIDList", 0, nullptr},
    {"SHCreateItemFromParsingName", 0, nullptr}, {"SHCreateItemWithParent", 0, nullptr},
    {"SHCreateShellItem", 0, nullptr}, {"SHCreateShellFolderView", 256, nullptr},
    {"SHCreateShellItemArrayFromDataObject", 0, nullptr}, {"SHGetAssocKeys", 777, nullptr},
    {"SHGetFolderLocation", 0, nullptr}, {"SHGetFolderPathW", 0, nullptr}, {"SHGetIDListFromObject", 0, nullptr},
    {"SHGetImageList", 727, nullptr}, {"SHGetKnownFolderIDList", 0, nullptr}, {"SHGetKnownFolderPath", 0, nullptr},
    {"SHGetStockIconInfo", 0, nullptr}, {"SHLoadInProc", 0, nullptr}, {"SHOpenWithDialog", 0, nullptr},
    {"CDefFolderMenu_Create2", 701, nullptr}};

constexpr TEntry WindowsCodecsEntries[1] = {{"WICConvertBitmapSource", 0, nullptr}};

// Binding state of one library: Tried is set once binding has run, whether or not the load worked;
// after that Procs holds Count pointers, null for each entry not found.
struct TLateBoundLibrary {
  const char* FileName;
  const TEntry* Entries;
  int Count;
  std::atomic<bool> Tried{false};
  HMODULE Module = nullptr;
  std::vector<void*> Procs;
};

TLateBoundLibrary GUser32{"user32.dll", User32Entries, eUser32Count, {}, nullptr, {}};
TLateBoundLibrary GShell32{"shell32.dll", Shell32Entries, eShell32Count, {}, nullptr, {}};
TLateBoundLibrary GWindowsCodecs{"windowscodecs.dll", WindowsCodecsEntries, 1, {}, nullptr, {}};
// Serialises first binds and the freeing of modules.
std::mutex GBindLock;

// Double-checked binding: the acquire load lets an already bound library return without the lock,
// and the second check under the lock makes two threads racing on the first call bind only once.
void BindLibrary(TLateBoundLibrary& ALibrary) {
  if (ALibrary.Tried.load(std::memory_order_acquire)) return;
  std::lock_guard lock(GBindLock);
  if (ALibrary.Tried.load(std::memory_order_relaxed)) return;
  // Every slot starts null, so even a failed load leaves Count readable null pointers.
  std::vector<void*> procs(size_t(ALibrary.Count), nullptr);
  // The safe loader: the system's file-not-found box is suppressed during
  // the load and the previous error mode restored.
  const UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(QString::fromLatin1(ALibrary.FileName));
  SetErrorMode(oldMode);
  if (module) {
    for (int i = 0; i < ALibrary.Count; ++i) {
      const TEntry& entry = ALibrary.Entries[i];
      // Name first, then the ordinal, then AlternativeName: e.g. Shell_GetCachedImageIndexW falls
      // back to Shell_GetCachedImageIndex.
      void* proc = GetProcAddressOrOrdinal(module, entry.Name ? QString::fromLatin1(entry.Name) : QString(),
                                           entry.Ordinal);
      if (!proc && entry.AlternativeName) proc = GetProcAddress(module, QString::fromLatin1(entry.AlternativeName));
      procs[size_t(i)] = proc;
    }
  }
  // A failed load is recorded too: Module stays null, every slot null, and the library is not
  // tried again while Tried stays set.
  ALibrary.Module = module;
  ALibrary.Procs = std::move(procs);
  // Set last, so that a reader that sees the flag also sees the pointers.
  ALibrary.Tried.store(true, std::memory_order_release);
}

// Reads a slot without checking: the library must have been bound first, since before that Procs
// is empty and any index is out of range.
template <class T>
T Proc(TLateBoundLibrary& ALibrary, int AIndex) {
  return reinterpret_cast<T>(ALibrary.Procs[size_t(AIndex)]);
}

// Only the module is released; the flag and Procs are cleared by velShellBaseExtensionInitialize.
void FreeLibraryState(TLateBoundLibrary& ALibrary) {
  if (ALibrary.Module) FreeLibrary(ALibrary.Module);
  ALibrary.Module = nullptr;
}

}  // namespace

// Lookup by name, then by ordinal only when AOrdinal is non-zero; null when both fail.
void* GetProcAddressOrOrdinal(HMODULE AModule, const QString& AName, int AOrdinal) {
  void* proc = GetProcAddress(AModule, AName);
  if (!proc && AOrdinal != 0) proc = GetProcAddressOrdinal(AModule, uint16_t(AOrdinal));
  return proc;
}

// Each binds on its first call only; later calls return after one atomic load.
void BindUser32Entries() { BindLibrary(GUser32); }
void BindShell32Entries() { BindLibrary(GShell32); }
void BindWindowsCodecsEntries() { BindLibrary(GWindowsCodecs); }

// Takes the bind lock so no thread is binding while modules are released.
void FreeLateBoundLibraries() {
  std::lock_guard lock(GBindLock);
  FreeLibraryState(GUser32);
  FreeLibraryState(GShell32);
  FreeLibraryState(GWindowsCodecs);
}

// Null when windowscodecs.dll or the entry could not be bound, so the caller must check before
// calling.
TWICConvertBitmapSource BoundWICConvertBitmapSource() {
  BindWindowsCodecsEntries();
  return Proc<TWICConvertBitmapSource>(GWindowsCodecs, 0);
}

// Prefers the per-window entry; otherwise the device context's vertical pixels per logical inch,
// or 96 when no DC can be had.
UINT ShellGetDpiForWindow(HWND AWnd) {
  BindUser32Entries();
  if (auto getDpi = Proc<TGetDpiForWindow>(GUser32, eUser32GetDpiForWindow)) return getDpi(AWnd);
  HDC dc = GetDC(AWnd);
  if (!dc) return 96;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(AWnd, dc);
  return UINT(dpi);
}

// Without the per-DPI entry the metric is read unscaled.
int ShellGetSystemMetricsForDpi(int AIndex, UINT ADpi) {
  BindUser32Entries();
  if (auto metrics = Proc<TGetSystemMetricsForDpi>(GUser32, eUser32GetSystemMetricsForDpi)) return metrics(AIndex, ADpi);
  return GetSystemMetrics(AIndex);
}

// Returns the previous context, or null when the entry is missing or the call returns null.
DPI_AWARENESS_CONTEXT ShellSetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT AContext) {
  BindUser32Entries();
  auto set = Proc<TSetThreadDpiAwarenessContext>(GUser32, eUser32SetThreadDpiAwarenessContext);
  return set ? set(AContext) : nullptr;
}

DPI_AWARENESS_CONTEXT ShellGetThreadDpiAwarenessContext() {
  BindUser32Entries();
  auto get = Proc<TGetThreadDpiAwarenessContext>(GUser32, eUser32GetThreadDpiAwarenessContext);
  return get ? get() : nullptr;
}

// Without the entry every pair counts as unequal.
bool ShellAreDpiAwarenessContextsEqual(DPI_AWARENESS_CONTEXT A, DPI_AWARENESS_CONTEXT B) {
  BindUser32Entries();
  auto equal = Proc<TAreDpiAwarenessContextsEqual>(GUser32, eUser32AreDpiAwarenessContextsEqual);
  return equal ? equal(A, B) != 0 : false;
}

// Only a library module switches its thread; an executable, and a thread already in AContext, get
// null. A non-null result is the context to give back to ShellLeaveThreadDpiContext.
DPI_AWARENESS_CONTEXT ShellEnterThreadDpiContext(DPI_AWARENESS_CONTEXT AContext) {
  if (!ModuleIsLibrary) return nullptr;
  if (ShellAreDpiAwarenessContextsEqual(ShellGetThreadDpiAwarenessContext(), AContext)) return nullptr;
  return ShellSetThreadDpiAwarenessContext(AContext);
}

// Restores only a non-null context and then clears it, so a second call does nothing.
void ShellLeaveThreadDpiContext(DPI_AWARENESS_CONTEXT& AContext) {
  if (!AContext) return;
  ShellSetThreadDpiAwarenessContext(AContext);
  AContext = nullptr;
}

// The thread runs system-aware while the folder dialog is open, and its context is restored both
// on return and when an exception passes through.
PIDLIST_ABSOLUTE ShellBrowseForFolder(const BROWSEINFOW& ABrowseInfo) {
  DPI_AWARENESS_CONTEXT context = ShellEnterThreadDpiContext(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
  try {
    PIDLIST_ABSOLUTE result = SHBrowseForFolderW(&ABrowseInfo);
    ShellLeaveThreadDpiContext(context);
    return result;
  } catch (...) {
    ShellLeaveThreadDpiContext(context);
    throw;
  }
}

// Null when the entry is missing, just as for a failed combine.
PIDLIST_ABSOLUTE ShellILCombine(PCIDLIST A, PCIDLIST B) {
  BindShell32Entries();
  auto combine = Proc<TILCombine>(GShell32, eILCombine);
  return combine ? combine(A, B) : nullptr;
}

// Outputs are cleared first, so callers see null pointers when the entry is missing and E_NOTIMPL
// comes back.
HRESULT ShellBindToParent(PCIDLIST AIDList, const TGUID& AIID, void** AObj, PItemID* ALastID) {
  if (AObj) *AObj = nullptr;
  if (ALastID) *ALastID = nullptr;
  BindShell32Entries();
  auto bind = Proc<TSHBindToParent>(GShell32, eSHBindToParent);
  return bind ? bind(AIDList, AIID, AObj, ALastID) : E_NOTIMPL;
}

// As in ShellBindToParent, *AObj is cleared before binding.
HRESULT ShellCreateItemFromParsingName(const char16_t* APath, IBindCtx* ABindCtx, const TGUID& AIID, void** AObj) {
  if (AObj) *AObj = nullptr;
  BindShell32Entries();
  auto create = Proc<TSHCreateItemFromParsingName>(GShell32, eSHCreateItemFromParsingName);
  return create ? create(APath, ABindCtx, AIID, AObj) : E_NOTIMPL;
}

HRESULT ShellCreateShellItemArrayFromDataObject(IDataObject* ADataObject, const TGUID& AIID, void** AObj) {
  if (AObj) *AObj = nullptr;
  BindShell32Entries();
  auto create = Proc<TSHCreateShellItemArrayFromDataObject>(GShell32, eSHCreateShellItemArrayFromDataObject);
  return create ? create(ADataObject, AIID, AObj) : E_NOTIMPL;
}

// E_NOTIMPL when the entry is missing; AInfo is then left as the caller passed it.
HRESULT ShellGetStockIconInfo(UINT AStockIconID, UINT AFlags, SHSTOCKICONINFO* AInfo) {
  BindShell32Entries();
  auto get = Proc<TSHGetStockIconInfo>(GShell32, eSHGetStockIconInfo);
  return get ? get(AStockIconID, AFlags, AInfo) : E_NOTIMPL;
}

// Filled by ReadOSVersion during initialisation; zero before it.
DWORD OSMajorVersion = 0;
DWORD OSMinorVersion = 0;
DWORD OSBuildNumber = 0;

// RtlGetVersion returning 0 means success; otherwise the fixed 5.1.2600 values are stored, whose
// major of 5 makes IsWindowsVistaOrLater report false.
void ReadOSVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (RtlGetVersion(&info) == 0) {
    OSMajorVersion = info.dwMajorVersion;
    OSMinorVersion = info.dwMinorVersion;
    OSBuildNumber = info.dwBuildNumber;
  } else {
    OSMajorVersion = 5;
    OSMinorVersion = 1;
    OSBuildNumber = 2600;
  }
}

// Depends on ReadOSVersion having run; before that the major is 0 and this gives false.
bool IsWindowsVistaOrLater() { return OSMajorVersion >= 6; }

// Allocates two bytes per UTF-16 unit plus the terminator: "ab" takes 6 bytes with the NUL at
// index 2. The caller owns the block and frees it with CoTaskMemFree; a failed allocation throws
// EOutOfMemory.
char16_t* CoTaskMemAllocString(const QString& S) {
  auto* result = static_cast<char16_t*>(CoTaskMemAlloc(size_t(S.size() + 1) * 2));
  if (!result) throw EOutOfMemory("Out of memory");
  std::memcpy(result, S.utf16(), size_t(S.size()) * 2);
  result[S.size()] = 0;
  return result;
}

// Only the wide-string form holds allocated memory; the offset and inline forms hold none.
void StrRetFree(STRRET& AStrRet) {
  if (AStrRet.uType != STRRET_WSTR) return;
  CoTaskMemFree(AStrRet.pOleStr);
  AStrRet.pOleStr = nullptr;
}

// Turns any of the three STRRET forms into text; an unknown type gives an empty string, and with
// AFree a wide string is released after it is copied.
QString StrRetToString(PItemID AIDList, STRRET& AStrRet, bool AFree) {
  QString result;
  switch (AStrRet.uType) {
    case STRRET_WSTR:
      if (AStrRet.pOleStr) result = QString::fromUtf16(AStrRet.pOleStr);
      break;
    case STRRET_OFFSET:
      if (AIDList) {
        // The text is read only within the ID list.
        const size_t size = ILGetSize(AIDList);
        // Offsets at or past the list's size give an empty string; strnlen stops at the list's
        // end, so an unterminated text is cut there, e.g. size 40 and offset 30 read at most 10
        // bytes.
        if (AStrRet.uOffset < size) {
          const char* text = reinterpret_cast<const char*>(AIDList) + AStrRet.uOffset;
          result = AnsiToString(text, strnlen(text, size - AStrRet.uOffset));
        }
      }
      break;
    // The inline buffer may fill without a NUL, so strnlen caps the length at the buffer's size.
    case STRRET_CSTR: result = AnsiToString(AStrRet.cStr, strnlen(AStrRet.cStr, sizeof(AStrRet.cStr))); break;
    default: break;
  }
  if (AFree) StrRetFree(AStrRet);
  return result;
}

// Asks only for the file-system flag: file-system items are named by their path, others by their
// normal display name. Only Exception failures are caught; with ARaise false the exception's
// message is returned in place of a name.
QString ShellItemGetName(IShellItem* AItem, bool ARaise) {
  try {
    CheckPointer(AItem);
    DWORD attributes = 0;
    OleCheck(AItem->GetAttributes(SFGAO_FILESYSTEM, &attributes));
    char16_t* name = nullptr;
    OleCheck(AItem->GetDisplayName((attributes & SFGAO_FILESYSTEM) ? SIGDN_FILESYSPATH : SIGDN_NORMALDISPLAY, &name));
    QString result = name ? QString::fromUtf16(name) : QString();
    // The shell's string is freed after it is copied; a null name yields an empty string.
    CoTaskMemFree(name);
    return result;
  } catch (const Exception& E) {
    if (ARaise) throw;
    return QString::fromStdString(E.Message());
  }
}

QString ShellFolderGetChildName(IShellFolder* AFolder, PItemID AChild, bool ARaise) {
  try {
    CheckPointer(AFolder);
    // The value passed in is the mask of attributes asked for and is overwritten with the answer.
    DWORD attributes = SFGAO_FILESYSTEM;
    OleCheck(AFolder->GetAttributesOf(1, &AChild, &attributes));
    STRRET name{};
    // Parsing names for file-system children, plain display names otherwise; StrRetToString then
    // frees a wide result.
    OleCheck(AFolder->GetDisplayNameOf(AChild, (attributes & SFGAO_FILESYSTEM) ? SHGDN_FORPARSING : SHGDN_NORMAL, &name));
    return StrRetToString(AChild, name, true);
  } catch (const Exception& E) {
    if (ARaise) throw;
    return QString::fromStdString(E.Message());
  }
}

// Maps file bits to shell bits one by one; a directory also gains has-subfolder and browsable, and
// anything else is a stream, e.g. a read-only hidden file gives SFGAO_READONLY | SFGAO_HIDDEN |
// SFGAO_STREAM.
DWORD FileAttributesToShellAttributes(DWORD AAttributes) {
  DWORD result = 0;
  if (AAttributes & FILE_ATTRIBUTE_READONLY) result |= SFGAO_READONLY;
  if (AAttributes & FILE_ATTRIBUTE_HIDDEN) result |= SFGAO_HIDDEN;
  if (AAttributes & FILE_ATTRIBUTE_SYSTEM) result |= SFGAO_SYSTEM;
  if (AAttributes & FILE_ATTRIBUTE_DIRECTORY)
    result |= SFGAO_HASSUBFOLDER | SFGAO_FOLDER | SFGAO_BROWSABLE;
  else
    result |= SFGAO_STREAM;
  if (AAttributes & FILE_ATTRIBUTE_COMPRESSED) result |= SFGAO_COMPRESSED;
  if (AAttributes & FILE_ATTRIBUTE_ENCRYPTED) result |= SFGAO_ENCRYPTED;
  return result;
}

// The reverse mapping: a folder counts as a directory only when it is not also a stream, and when
// no bit maps, FILE_ATTRIBUTE_NORMAL is returned, so the result is never zero.
DWORD ShellAttributesToFileAttributes(DWORD AShellAttributes) {
  DWORD result = 0;
  if (AShellAttributes & SFGAO_READONLY) result |= FILE_ATTRIBUTE_READONLY;
  if (AShellAttributes & SFGAO_HIDDEN) result |= FILE_ATTRIBUTE_HIDDEN;
  if (AShellAttributes & SFGAO_SYSTEM) result |= FILE_ATTRIBUTE_SYSTEM;
  if ((AShellAttributes & SFGAO_FOLDER) && !(AShellAttributes & SFGAO_STREAM)) result |= FILE_ATTRIBUTE_DIRECTORY;
  if (AShellAttributes & SFGAO_COMPRESSED) result |= FILE_ATTRIBUTE_COMPRESSED;
  if (AShellAttributes & SFGAO_ENCRYPTED) result |= FILE_ATTRIBUTE_ENCRYPTED;
  return result ? result : FILE_ATTRIBUTE_NORMAL;
}

// ---------------------------------------------------------------------------
// COM error bridging and registry strings

void CheckPointer(const void* APointer) {
  // Throws EInvalidPointer, which ExceptionToHResult turns into E_POINTER.
  if (!APointer) throw EInvalidPointer();
}

void CheckArgument(bool ACondition) {
  // Throws EArgumentException, which ExceptionToHResult turns into E_INVALIDARG.
  if (!ACondition) throw EArgumentException();
}

// Tests run in this order and the first match wins: a code carried by EOleSysError is returned
// unchanged, an OS code is wrapped as a Win32 HRESULT, std::bad_alloc joins EOutOfMemory, and
// anything unknown gives E_UNEXPECTED.
HRESULT ExceptionToHResult(const std::exception& E) {
  if (dynamic_cast<const EAbort*>(&E)) return HResultFromWin32(ERROR_CANCELLED);
  if (auto* ole = dynamic_cast<const EOleSysError*>(&E)) return ole->ErrorCode();
  if (dynamic_cast<const EOutOfMemory*>(&E) || dynamic_cast<const std::bad_alloc*>(&E)) return E_OUTOFMEMORY;
  if (auto* os = dynamic_cast<const EOSError*>(&E)) return HResultFromWin32(os->ErrorCode());
  if (dynamic_cast<const EArgumentException*>(&E)) return E_INVALIDARG;
  if (dynamic_cast<const EInvalidPointer*>(&E)) return E_POINTER;
  if (dynamic_cast<const EUninitializedObject*>(&E)) return OLE_E_BLANK;
  return E_UNEXPECTED;
}

// Cancellation is recognised in three shapes: EAbort, an OLE error with a cancelled,
// aborted-request or E_ABORT code, and an OS error with a cancelled or aborted-request code.
bool IsCancelException(const std::exception& E) {
  if (dynamic_cast<const EAbort*>(&E)) return true;
  if (auto* ole = dynamic_cast<const EOleSysError*>(&E)) {
    const HRESULT code = ole->ErrorCode();
    return code == HResultFromWin32(ERROR_CANCELLED) || code == HResultFromWin32(ERROR_REQUEST_ABORTED) ||
           code == E_ABORT;
  }
  if (auto* os = dynamic_cast<const EOSError*>(&E))
    return os->ErrorCode() == ERROR_CANCELLED || os->ErrorCode() == ERROR_REQUEST_ABORTED;
  return false;
}

// Zero passes; any other code is set as the thread's last error so that RaiseLastOSError reports
// it with its system text.
void CheckErrorCode(DWORD ACode) {
  if (ACode == 0) return;
  SetLastError(ACode);
  RaiseLastOSError();
}

void RegSetStringValue(HKEY AKey, const QString& AName, const QString& AValue) {
  // The terminating NUL is stored too.
  std::u16string data(reinterpret_cast<const char16_t*>(AValue.utf16()), size_t(AValue.size()));
  data.push_back(0);
  // The byte size counts the NUL: "abc" is stored as 8 bytes.
  CheckErrorCode(RegSetValueExW(AKey, AName, REG_SZ, data.data(), DWORD(data.size() * 2)));
}

QString RegQueryStringValue(HKEY AKey, const QString& AName) {
  DWORD size = 0;
  // The first query only learns the size in bytes; a missing value, or one shorter than one
  // character, gives an empty string.
  if (RegQueryValueExW(AKey, AName, nullptr, nullptr, &size) != ERROR_SUCCESS || size < 2) return QString();
  QString result(qsizetype(size / 2), QChar(0));
  // An odd byte count is rounded down so the read fits the size / 2 characters allocated.
  size &= ~DWORD(1);
  if (RegQueryValueExW(AKey, AName, nullptr, result.data(), &size) != ERROR_SUCCESS) return QString();
  // The text is cut to what was read, then at its first NUL: a stored "abc" with its terminator
  // reads 8 bytes, 4 characters, and ends as "abc".
  result.truncate(qsizetype(size / 2));
  if (const qsizetype nul = result.indexOf(QChar(0)); nul >= 0) result.truncate(nul);
  return result;
}

// Creates the key when missing; the key is closed on both the success and the failure path, and
// any error throws.
void RegWriteString(HKEY ARoot, const QString& ASubKey, const QString& AName, const QString& AValue) {
  HKEY key = nullptr;
  CheckErrorCode(RegCreateKeyExW(ARoot, ASubKey, REG_OPTION_NON_VOLATILE, KEY_WRITE_ACCESS, &key));
  try {
    RegSetStringValue(key, AName, AValue);
  } catch (...) {
    RegCloseKey(key);
    throw;
  }
  RegCloseKey(key);
}

// Reading never throws for a missing key or value; both give an empty string.
QString RegReadString(HKEY ARoot, const QString& ASubKey, const QString& AName) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(ARoot, ASubKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return QString();
  QString result = RegQueryStringValue(key, AName);
  RegCloseKey(key);
  return result;
}

// Only S_OK counts as available; a null data object gives false without a query.
bool CanGetData(IDataObject* ADataObject, WORD AFormat, DWORD ATymed, DWORD AAspect, int32_t AIndex) {
  if (!ADataObject) return false;
  const FORMATETC format{AFormat, nullptr, AAspect, AIndex, ATymed};
  return ADataObject->QueryGetData(format) == S_OK;
}

// EOleSysError carries E_INVALIDARG, so ExceptionToHResult reports that code.
void RaiseInvalidMedium() { throw EOleSysError(QStringLiteral("Invalid medium"), E_INVALIDARG, 0); }

// ---------------------------------------------------------------------------
// File-dialog filters

namespace {

// The type name the shell gives the first pattern's extension, then the
// patterns in brackets.
QString DescribeExtensions(const QString& AExtensions) {
  // Only the first pattern names the type, and its dot must come after any backslash or colon, so
  // a dot in a folder name is not taken. E.g. "*.bmp;*.dib" gives extension "bmp", the shell's
  // type name for "1.bmp" or else "BMP File", then " (*.bmp;*.dib)".
  const QString pattern = AExtensions.section(u';', 0, 0);
  const qsizetype separator = std::max(pattern.lastIndexOf(u'\\'), pattern.lastIndexOf(u':'));
  const qsizetype dot = pattern.lastIndexOf(u'.');
  QString extension = dot > separator ? pattern.mid(dot) : QString();
  if (extension.startsWith(u'.')) extension.remove(0, 1);
  QString typeName;
  if (!SHGetFileTypeName(QStringLiteral("1.") + extension, typeName))
    typeName = QLocale().toUpper(extension) + QStringLiteral(" File");
  return typeName + QStringLiteral(" (") + AExtensions + u')';
}

}  // namespace

// Every indexed accessor checks here first; the message shows the bad index.
void TvelShellFilterArray::CheckIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(AIndex).toStdString());
}

// A placeholder description is appended first so both lists hold the new index before SetExtension
// fills in the shell's description.
int TvelShellFilterArray::Add(const QString& AExtensions) {
  FExtensions << AExtensions;
  FDescriptions << QString();
  const int index = Count() - 1;
  SetExtension(index, AExtensions);
  return index;
}

// The description is kept as given, with no shell lookup.
int TvelShellFilterArray::AddDescribed(const QString& AExtensions, const QString& ADescription) {
  FExtensions << AExtensions;
  FDescriptions << ADescription;
  return Count() - 1;
}

QString TvelShellFilterArray::GetExtension(int AIndex) const {
  CheckIndex(AIndex);
  return FExtensions[AIndex];
}

QString TvelShellFilterArray::GetDescription(int AIndex) const {
  CheckIndex(AIndex);
  return FDescriptions[AIndex];
}

// The description is built before either list changes, so a throw from the lookup leaves the entry
// as it was.
void TvelShellFilterArray::SetExtension(int AIndex, const QString& AExtension) {
  CheckIndex(AIndex);
  const QString description = DescribeExtensions(AExtension);
  FExtensions[AIndex] = AExtension;
  FDescriptions[AIndex] = description;
}

// Descriptions and patterns alternate, joined by bars: "desc1|ext1|desc2|ext2".
QString TvelShellFilterArray::GetFilter() const {
  QStringList parts;
  for (int i = 0; i < Count(); ++i) parts << FDescriptions[i] << FExtensions[i];
  return parts.join(u'|');
}

// Each entry becomes its description plus space-separated patterns in brackets, entries joined by
// ";;"; "*.*" becomes "*" and empty patterns are dropped, e.g. "All (*.*)" with "*.*" gives "All
// (*)".
QString TvelShellFilterArray::GetQtFilter() const {
  QStringList entries;
  for (int i = 0; i < Count(); ++i) {
    QStringList patterns = FExtensions[i].split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      if (pattern == u"*.*") pattern = QStringLiteral("*");
    }
    // Qt reads the patterns from the last brackets of an entry, so a
    // description that already ends with the patterns in brackets loses them.
    QString description = FDescriptions[i];
    const QString suffix = QStringLiteral(" (") + FExtensions[i] + u')';
    if (description.endsWith(suffix)) description.chop(suffix.size());
    entries << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return entries.join(QStringLiteral(";;"));
}

// ---------------------------------------------------------------------------
// Interfaced objects

TvelShellInterfacedObject::TvelShellInterfacedObject() {
  // Objects are counted only inside a library module.
  if (ModuleIsLibrary) ObjectCreated();
}

// The site is released before the object is uncounted.
TvelShellInterfacedObject::~TvelShellInterfacedObject() {
  FSite.Clear();
  if (ModuleIsLibrary) ObjectDestroyed();
}

// Tells the derived class the site goes away, ignoring any exception it throws, then drops the
// site; without a site nothing happens.
void TvelShellInterfacedObject::BeforeDestruction() {
  if (!FSite) return;
  try {
    SiteChanged(nullptr);
  } catch (...) {
  }
  FSite.Clear();
}

// A COM server inside a dynamic library counts its objects for the library's
// unloading; an executable has nothing to count.
void TvelShellInterfacedObject::ObjectCreated() {}
void TvelShellInterfacedObject::ObjectDestroyed() {}

// IUnknown and IObjectWithSite both yield the same IObjectWithSite pointer with one reference
// added; every other IID clears *AObj.
HRESULT TvelShellInterfacedObject::QueryInterface(const TGUID& AIID, void** AObj) {
  if (!AObj) return E_POINTER;
  if (AIID == IID_IUnknown || AIID == IID_IObjectWithSite) {
    *AObj = static_cast<IObjectWithSite*>(this);
    _AddRef();
    return S_OK;
  }
  *AObj = nullptr;
  return E_NOINTERFACE;
}

int32_t TvelShellInterfacedObject::_AddRef() { return ++FRefCount; }

int32_t TvelShellInterfacedObject::_Release() {
  // The count is kept in a local so nothing is read from the object after delete; at zero
  // BeforeDestruction runs first, while the object is still whole.
  const int32_t count = --FRefCount;
  if (count == 0) {
    BeforeDestruction();
    delete this;
  }
  return count;
}

void TvelShellInterfacedObject::SiteChanged(IUnknown*) {}

// Setting the same site does nothing. The old site is announced as null and dropped; the new one
// is passed to SiteChanged before it is stored, and exceptions from either notice are swallowed so
// the change still completes.
HRESULT TvelShellInterfacedObject::SetSite(IUnknown* ASite) {
  return ComCall([&] {
    if (ASite == FSite.Get()) return;
    if (FSite) {
      try {
        SiteChanged(nullptr);
      } catch (...) {
      }
      FSite.Clear();
    }
    if (ASite) {
      try {
        SiteChanged(ASite);
      } catch (...) {
      }
      FSite = TComPtr<IUnknown>(ASite);
    }
  });
}

// An error raised inside the lambda, such as a null IID or output, takes precedence; otherwise the
// site's own QueryInterface result is returned, or E_FAIL with no site.
HRESULT TvelShellInterfacedObject::GetSite(const TGUID* AIID, void** ASite) {
  HRESULT result = S_OK;
  const HRESULT bridged = ComCall([&] {
    CheckArgument(AIID != nullptr);
    CheckPointer(ASite);
    *ASite = nullptr;
    result = FSite ? FSite->QueryInterface(*AIID, ASite) : E_FAIL;
  });
  return bridged != S_OK ? bridged : result;
}

// ---------------------------------------------------------------------------
// Clipboard formats, file-list classes, unit start and end

UINT CF_AUTOPLAY_SHELLIDLISTS, CF_DRAGWINDOW, CF_DROPDESCRIPTION, CF_FILE_ATTRIBUTES_ARRAY, CF_FILECONTENTS,
    CF_FILEDESCRIPTOR, CF_FILEDESCRIPTORW, CF_FILENAME, CF_FILENAMEMAP, CF_FILENAMEMAPW, CF_FILENAMEW, CF_FILEOPFLAGS,
    CF_IDLIST, CF_INDRAGLOOP, CF_INETURL, CF_INETURLW, CF_INVOKECOMMAND_DROPPARAM, CF_LOGICALPERFORMEDDROPEFFECT,
    CF_MOUNTEDVOLUME, CF_NETRESOURCES, CF_SHELLIDLISTOFFSET, CF_PASTESUCCEEDED, CF_PERFORMEDDROPEFFECT,
    CF_PERSISTEDDATAOBJECT, CF_PREFERREDDROPEFFECT, CF_PRINTERGROUP, CF_SHELLDROPHANDLER, CF_SHELLURL,
    CF_TARGETCLSID, CF_UIDISPLAYED, CF_UNTRUSTEDDRAGDROP, CF_ZONEIDENTIFIER;

namespace {

// Created by the first initialisation and deleted by the last finalisation; null outside that
// span.
std::vector<TvelShellDataObjectFileListClass>* GFileListClasses = nullptr;
// Counts initialisations not yet matched by a finalisation, guarded by GUnitLock.
int GUnitCount = 0;
std::mutex GUnitLock;

// Pairs a name with TList's static CanRead test and a factory that builds a TList over the data
// object.
template <class TList>
TvelShellDataObjectFileListClass FileListClass(const char* AName) {
  return {AName, &TList::CanRead, [](IDataObject* ADataObject) -> std::unique_ptr<TvelShellDataObjectFileList> {
            return std::make_unique<TList>(ADataObject);
          }};
}

// Each id is looked up by format name; CF_INETURL and CF_SHELLURL use the same name and so receive
// the same id.
void RegisterClipboardFormats() {
  const std::pair<UINT*, const char16_t*> formats[] = {
      {&CF_AUTOPLAY_SHELLIDLISTS, u"Autoplay Enumerated IDList Array"},
      {&CF_DRAGWINDOW, u"DragWindow"},
      {&CF_DROPDESCRIPTION, u"DropDescription"},
      {&CF_FILE_ATTRIBUTES_ARRAY, u"File Attributes Array"},
      {&CF_FILECONTENTS, u"FileContents"},
      {&CF_FILEDESCRIPTOR, u"FileGroupDescriptor"},
      {&CF_FILEDESCRIPTORW, u"FileGroupDescriptorW"},
      {&CF_FILENAME, u"FileName"},
      {&CF_FILENAMEMAP, u"FileNameMap"},
      {&CF_FILENAMEMAPW, u"FileNameMapW"},
      {&CF_FILENAMEW, u"FileNameW"},
      {&CF_FILEOPFLAGS, u"FileOpFlags"},
      {&CF_IDLIST, u"Shell IDList Array"},
      {&CF_INDRAGLOOP, u"InShellDragLoop"},
      {&CF_INETURL, u"UniformResourceLocator"},
      {&CF_INETURLW, u"UniformResourceLocatorW"},
      {&CF_INVOKECOMMAND_DROPPARAM, u"InvokeCommand DropParam"},
      {&CF_LOGICALPERFORMEDDROPEFFECT, u"Logical Performed DropEffect"},
      {&CF_MOUNTEDVOLUME, u"MountedVolume"},
      {&CF_NETRESOURCES, u"Net Resource"},
      {&CF_SHELLIDLISTOFFSET, u"Shell Object Offsets"},
      {&CF_PASTESUCCEEDED, u"Paste Succeeded"},
      {&CF_PERFORMEDDROPEFFECT, u"Performed DropEffect"},
      {&CF_PERSISTEDDATAOBJECT, u"PersistedDataObject"},
      {&CF_PREFERREDDROPEFFECT, u"Preferred DropEffect"},
      {&CF_PRINTERGROUP, u"PrinterFriendlyName"},
      {&CF_SHELLDROPHANDLER, u"DropHandlerCLSID"},
      {&CF_SHELLURL, u"UniformResourceLocator"},
      {&CF_TARGETCLSID, u"TargetCLSID"},
      {&CF_UIDISPLAYED, u"UIDisplayed"},
      {&CF_UNTRUSTEDDRAGDROP, u"UntrustedDragDrop"},
      {&CF_ZONEIDENTIFIER, u"ZoneIdentifier"},
  };
  for (const auto& [identifier, name] : formats) *identifier = RegisterClipboardFormatW(QString::fromUtf16(name));
}

}  // namespace

// Before initialisation and after the last finalisation an empty static list is returned, so
// callers can iterate at any time.
const std::vector<TvelShellDataObjectFileListClass>& DataObjectFileListClasses() {
  static const std::vector<TvelShellDataObjectFileListClass> empty;
  return GFileListClasses ? *GFileListClasses : empty;
}

void RegisterDataObjectFileListClass(const TvelShellDataObjectFileListClass& AClass) {
  // Ignored while the list does not exist.
  if (GFileListClasses) GFileListClasses->push_back(AClass);
}

void velShellBaseExtensionInitialize() {
  std::lock_guard lock(GUnitLock);
  // Only the first of nested calls does the set-up; later ones just count.
  if (GUnitCount++ > 0) return;
  ReadOSVersion();
  // The run time's allocator is thread-safe already; the binding flags start
  // cleared and their lock needs no set-up.
  for (TLateBoundLibrary* library : {&GUser32, &GShell32, &GWindowsCodecs}) {
    // Bindings are cleared so that libraries freed by an earlier final finalisation are loaded and
    // bound again on next use.
    library->Tried.store(false);
    library->Procs.clear();
  }
  // The list is created before the built-in classes are registered into it, in this order, which
  // is the order DataObjectFileListClasses returns.
  GFileListClasses = new std::vector<TvelShellDataObjectFileListClass>;
  RegisterDataObjectFileListClass(FileListClass<TvelDataObjectCF_FILENAMEFileList>("TvelDataObjectCF_FILENAMEFileList"));
  RegisterDataObjectFileListClass(
      FileListClass<TvelDataObjectCF_FILEDESCRIPTORFileList>("TvelDataObjectCF_FILEDESCRIPTORFileList"));
  RegisterDataObjectFileListClass(FileListClass<TvelDataObjectCF_HDROPFileList>("TvelDataObjectCF_HDROPFileList"));
  RegisterDataObjectFileListClass(FileListClass<TvelDataObjectCF_IDLISTFileList>("TvelDataObjectCF_IDLISTFileList"));
  RegisterDataObjectFileListClass(
      FileListClass<TvelDataObjectShellItemArrayFileList>("TvelDataObjectShellItemArrayFileList"));
  RegisterClipboardFormats();
}

void velShellBaseExtensionFinalize() {
  std::lock_guard lock(GUnitLock);
  // A call at zero is ignored; only the call that brings the count to zero frees the libraries and
  // the class list.
  if (GUnitCount == 0 || --GUnitCount > 0) return;
  FreeLateBoundLibraries();
  delete GFileListClasses;
  GFileListClasses = nullptr;
}
