/*
 * Implements the Windows error, time, memory and environment calls on the C library and Qt. Error
 * codes become message text, and errno values become system codes. The last-error value is kept
 * per thread. Unix times become FILETIMEs. Task memory uses malloc. Global memory blocks are
 * heap-owned byte vectors with a lock counter, and %NAME% references expand from the process
 * environment. GlobalLock, GlobalUnlock, GlobalSize and GlobalFree all work on the same
 * TGlobalMemory object, so a handle stays usable from GlobalAlloc until its single GlobalFree.
 */
#include "platform/qt/WinTypes.h"

#include "core/CvExceptions.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <cstring>

QString SystemErrorText(uint32_t ACode) {
  // HRESULTs of the Win32 facility carry a system error code.
  if ((ACode & 0xFFFF0000u) == 0x80070000u) ACode &= 0xFFFFu;
  // Known codes get fixed text and anything else goes to SysErrorMessage. For example, 0x80070002
  // is masked to 2 and gives the file-not-found text. 0x80004005 is outside the Win32 facility, so
  // it keeps its full value and matches its own case. 0x80070005 is masked to 5, which has no case
  // here, so it falls to SysErrorMessage.
  switch (ACode) {
    case ERROR_FILE_NOT_FOUND: return QStringLiteral("The system cannot find the file specified.");
    case ERROR_PATH_NOT_FOUND: return QStringLiteral("The system cannot find the path specified.");
    case ERROR_INVALID_HANDLE: return QStringLiteral("The handle is invalid.");
    case ERROR_NOT_ENOUGH_MEMORY: return QStringLiteral("Not enough memory resources are available to process this command.");
    case 14: return QStringLiteral("Not enough memory resources are available to complete this operation.");
    case ERROR_NO_MORE_FILES: return QStringLiteral("There are no more files.");
    case ERROR_SHARING_VIOLATION: return QStringLiteral("The process cannot access the file because it is being used by another process.");
    case ERROR_FILE_EXISTS: return QStringLiteral("The file exists.");
    case ERROR_DISK_FULL: return QStringLiteral("There is not enough space on the disk.");
    case ERROR_MOD_NOT_FOUND: return QStringLiteral("The specified module could not be found.");
    case ERROR_RESOURCE_DATA_NOT_FOUND: return QStringLiteral("The specified image file did not contain a resource section.");
    case ERROR_RESOURCE_TYPE_NOT_FOUND: return QStringLiteral("The specified resource type cannot be found in the image file.");
    case ERROR_RESOURCE_NAME_NOT_FOUND: return QStringLiteral("The specified resource name cannot be found in the image file.");
    case ERROR_CANCELLED: return QStringLiteral("The operation was canceled by the user.");
    case ERROR_REQUEST_ABORTED: return QStringLiteral("The request was aborted.");
    case 0x80004001u: return QStringLiteral("Not implemented");
    case 0x80004002u: return QStringLiteral("No such interface supported");
    case 0x80004003u: return QStringLiteral("Invalid pointer");
    case 0x80004004u: return QStringLiteral("Operation aborted");
    case 0x80004005u: return QStringLiteral("Unspecified error");
    case 0x8000FFFFu: return QStringLiteral("Catastrophic failure");
    case 0x80040064u: return QStringLiteral("Invalid FORMATETC structure");
    case 0x80040069u: return QStringLiteral("Invalid tymed");
    case 0x800401D3u: return QStringLiteral("Data on clipboard is invalid");
    case 0x80030001u: return QStringLiteral("Unable to perform requested operation.");
    case 0x800300FFu: return QStringLiteral("Invalid flag error.");
    case 0x80030102u: return QStringLiteral("The object has been invalidated by a revert operation above it in the transaction tree.");
    default: return QString::fromStdString(SysErrorMessage(ACode));
  }
}

DWORD ErrnoToWin32(int AErrno) {
  // Several errno values fold into one code: EACCES, EPERM, EISDIR and EROFS all give access
  // denied. Any unlisted errno gives ERROR_INVALID_PARAMETER, so the result cannot be mapped back
  // to one errno.
  switch (AErrno) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC: return ERROR_DISK_FULL;
    default: return ERROR_INVALID_PARAMETER;
  }
}

namespace {
// thread_local, so a SetLastError on one thread is never seen by GetLastError on another.
thread_local DWORD GLastError = 0;
}

DWORD GetLastError() { return GLastError; }
void SetLastError(DWORD ACode) { GLastError = ACode; }

FILETIME UnixTimeToFileTime(int64_t ASeconds, int64_t ANanoseconds) {
  // 1601-01-01 to 1970-01-01 is 11,644,473,600 seconds.
  const int64_t intervals = (ASeconds + 11644473600LL) * 10000000LL + ANanoseconds / 100;
  // The sum is in 100 ns intervals from the FILETIME epoch, and nanoseconds below 100 are dropped.
  // For example, (0, 150) gives 116444736000000000 + 1. A time before the epoch gives a negative
  // sum, which is clamped to 0.
  return UInt64ToFileTime(intervals < 0 ? 0 : uint64_t(intervals));
}

// A zero-size request still asks malloc for one byte, so a successful call returns a pointer that
// CoTaskMemFree can release.
void* CoTaskMemAlloc(size_t ASize) { return std::malloc(ASize ? ASize : 1); }
void CoTaskMemFree(void* APointer) { std::free(APointer); }

HGLOBAL GlobalAlloc(size_t ASize) {
  auto* memory = new TGlobalMemory;
  // The block starts zero-filled, and the handle owns its bytes until GlobalFree.
  memory->Data.assign(ASize, 0);
  return memory;
}

HGLOBAL GlobalAllocCopy(const void* AData, size_t ASize) {
  HGLOBAL memory = GlobalAlloc(ASize);
  // AData may be null when ASize is 0, because the copy is skipped then.
  if (ASize) std::memcpy(memory->Data.data(), AData, ASize);
  return memory;
}

void* GlobalLock(HGLOBAL AMemory) {
  if (!AMemory) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Locks only count; nothing limits how many are taken, and each should be matched by one
  // GlobalUnlock.
  ++AMemory->LockCount;
  // A block of size 0 still gives a valid, if empty, address.
  return AMemory->Data.empty() ? static_cast<void*>(AMemory) : AMemory->Data.data();
}

bool GlobalUnlock(HGLOBAL AMemory) {
  // Returns true while locks remain after this one. Two locks then one unlock give true, and the
  // second unlock gives false. Unlocking a block with no locks leaves the count at 0 and returns
  // false.
  if (AMemory && AMemory->LockCount > 0) --AMemory->LockCount;
  return AMemory && AMemory->LockCount > 0;
}

size_t GlobalSize(HGLOBAL AMemory) { return AMemory ? AMemory->Data.size() : 0; }

// Deletes the block whatever its lock count, so every pointer obtained from GlobalLock is invalid
// afterwards.
void GlobalFree(HGLOBAL AMemory) { delete AMemory; }

DWORD ExpandEnvironmentStringsW(const QString& ASource, QString* AResult) {
  // A reference needs at least one character between the percent signs, so "%%" and a lone "%" are
  // copied as text.
  static const QRegularExpression reference(QStringLiteral("%([^%]+)%"));
  QString result;
  qsizetype last = 0;
  auto it = reference.globalMatch(ASource);
  while (it.hasNext()) {
    const auto match = it.next();
    result += ASource.mid(last, match.capturedStart() - last);
    // The name is converted to the local 8-bit encoding for getenv, and the value is converted
    // back the same way.
    const QByteArray name = match.captured(1).toLocal8Bit();
    if (const char* value = std::getenv(name.constData()))
      result += QString::fromLocal8Bit(value);
    else
      result += match.captured(0);
    // The next literal segment starts after the whole %NAME%, whether or not it was replaced.
    last = match.capturedEnd();
  }
  result += ASource.mid(last);
  if (AResult) *AResult = result;
  // The count is in UTF-16 units plus one for the NUL. With VAR set to abc, "a%VAR%b" becomes
  // "aabcb" and returns 6.
  return DWORD(result.size() + 1);
}
