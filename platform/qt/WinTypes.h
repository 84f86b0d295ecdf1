#pragma once
// The base types and error codes of the Windows calls that the shell library
// makes, as plain C++ on this platform: 32-bit HRESULT and system error codes,
// GUIDs, file times, the thread's last-error value, task memory, global memory
// blocks and environment expansion.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

using HRESULT = int32_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using WORD = uint16_t;

constexpr HRESULT HResult(uint32_t AValue) { return static_cast<HRESULT>(AValue); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HResult(0x80004001);
constexpr HRESULT E_NOINTERFACE = HResult(0x80004002);
constexpr HRESULT E_POINTER = HResult(0x80004003);
constexpr HRESULT E_ABORT = HResult(0x80004004);
constexpr HRESULT E_FAIL = HResult(0x80004005);
constexpr HRESULT E_UNEXPECTED = HResult(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = HResult(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = HResult(0x8007000E);
constexpr HRESULT E_INVALIDARG = HResult(0x80070057);
constexpr HRESULT OLE_E_BLANK = HResult(0x80040007);
constexpr HRESULT DV_E_FORMATETC = HResult(0x80040064);
constexpr HRESULT DV_E_TYMED = HResult(0x80040069);
constexpr HRESULT CLIPBRD_E_BAD_DATA = HResult(0x800401D3);
constexpr HRESULT STG_E_INVALIDFUNCTION = HResult(0x80030001);
constexpr HRESULT STG_E_INVALIDFLAG = HResult(0x800300FF);
constexpr HRESULT STG_E_REVERTED = HResult(0x80030102);

// System error codes used here.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_REQUEST_ABORTED = 1235;

// A system error code as an HRESULT: 0 stays 0, any other code gets the
// Win32 facility.
constexpr HRESULT HResultFromWin32(DWORD ACode) {
  return ACode == 0 ? 0 : HResult(0x80070000u | (ACode & 0xFFFFu));
}

// The system's message text for an error code or an HRESULT ("" when unknown).
QString SystemErrorText(uint32_t ACode);
// The system error code for a POSIX errno value.
DWORD ErrnoToWin32(int AErrno);

// The calling thread's last-error value.
DWORD GetLastError();
void SetLastError(DWORD ACode);

struct TGUID {
  uint32_t D1;
  uint16_t D2;
  uint16_t D3;
  uint8_t D4[8];
  friend bool operator==(const TGUID&, const TGUID&) = default;
};
constexpr TGUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// 100-nanosecond intervals since 1601-01-01 UTC, in two 32-bit halves.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
inline uint64_t FileTimeToUInt64(const FILETIME& AValue) {
  return (uint64_t(AValue.dwHighDateTime) << 32) | AValue.dwLowDateTime;
}
inline FILETIME UInt64ToFileTime(uint64_t AValue) {
  return FILETIME{DWORD(AValue), DWORD(AValue >> 32)};
}
// A POSIX time (seconds and nanoseconds since 1970) as a FILETIME.
FILETIME UnixTimeToFileTime(int64_t ASeconds, int64_t ANanoseconds);

// Task memory: the allocator whose blocks are handed between components.
void* CoTaskMemAlloc(size_t ASize);
void CoTaskMemFree(void* APointer);

// Global memory blocks (the handles of clipboard and drop data).
struct TGlobalMemory {
  std::vector<uint8_t> Data;
  int LockCount = 0;
};
using HGLOBAL = TGlobalMemory*;
HGLOBAL GlobalAlloc(size_t ASize);
HGLOBAL GlobalAllocCopy(const void* AData, size_t ASize);
void* GlobalLock(HGLOBAL AMemory);  // nullptr and last error 6 for a null handle
bool GlobalUnlock(HGLOBAL AMemory);
size_t GlobalSize(HGLOBAL AMemory);
void GlobalFree(HGLOBAL AMemory);

// Expands %NAME% references from the process environment; unknown names stay
// as written. Returns the needed length including the terminating NUL, and
// fills AResult when given.
DWORD ExpandEnvironmentStringsW(const QString& ASource, QString* AResult);
