/*
 * Implements the stream classes. TStream builds exact-length ReadBuffer and WriteBuffer, and a
 * size found by seeking, on top of the virtual Read, Write and Seek. THandleStream maps these onto
 * POSIX read, write, lseek and ftruncate and records failures as Win32 codes through SetLastError.
 * TCustomMemoryStream reads and seeks over memory given by SetPointer. TMemoryStream keeps its
 * bytes in a vector and points the base class back at that vector after every write or resize.
 */
#include "platform/qt/VclStreams.h"

#include "platform/qt/WinTypes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

// Puts the caller's position back after measuring, so asking for the size does not move the
// stream.
int64_t TStream::GetSize() {
  const int64_t position = Seek(0, TSeekOrigin::soCurrent);
  const int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* ABuffer, int64_t ACount) {
  auto* buffer = static_cast<uint8_t*>(ABuffer);
  while (ACount > 0) {
    // Read takes an int32_t count, so larger requests go in chunks of at most INT32_MAX. A short
    // read just loops again.
    const int32_t chunk = int32_t(std::min<int64_t>(ACount, std::numeric_limits<int32_t>::max()));
    const int32_t read = Read(buffer, chunk);
    // A return of 0 or less, whether end of data or failure, throws, so a caller never gets a
    // partly filled buffer without notice.
    if (read <= 0) throw EReadError();
    buffer += read;
    ACount -= read;
  }
}

void TStream::WriteBuffer(const void* ABuffer, int64_t ACount) {
  auto* buffer = static_cast<const uint8_t*>(ABuffer);
  while (ACount > 0) {
    const int32_t chunk = int32_t(std::min<int64_t>(ACount, std::numeric_limits<int32_t>::max()));
    const int32_t written = Write(buffer, chunk);
    if (written <= 0) throw EWriteError();
    buffer += written;
    ACount -= written;
  }
}

int32_t THandleStream::Read(void* ABuffer, int32_t ACount) {
  if (ACount <= 0) return 0;
  ssize_t result;
  // Retries when a signal interrupts the call. Other errors set the last error and report 0 bytes,
  // which ReadBuffer turns into EReadError.
  do result = ::read(FHandle, ABuffer, size_t(ACount));
  while (result < 0 && errno == EINTR);
  if (result < 0) SetLastError(ErrnoToWin32(errno));
  return result < 0 ? 0 : int32_t(result);
}

int32_t THandleStream::Write(const void* ABuffer, int32_t ACount) {
  if (ACount <= 0) return 0;
  ssize_t result;
  do result = ::write(FHandle, ABuffer, size_t(ACount));
  while (result < 0 && errno == EINTR);
  if (result < 0) SetLastError(ErrnoToWin32(errno));
  return result < 0 ? 0 : int32_t(result);
}

int64_t THandleStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
  const int whence = AOrigin == TSeekOrigin::soBeginning ? SEEK_SET : AOrigin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  const off_t result = ::lseek(FHandle, off_t(AOffset), whence);
  if (result < 0) SetLastError(ErrnoToWin32(errno));
  return int64_t(result);
}

void THandleStream::SetSize(int64_t ASize) {
  const int64_t position = GetPosition();
  // A negative size is refused before ftruncate and reported as EINVAL. ftruncate leaves the file
  // offset alone, so a position beyond the new end is moved to that end.
  if (ASize < 0 || ::ftruncate(FHandle, off_t(ASize)) != 0) {
    RaiseOSError(ErrnoToWin32(ASize < 0 ? EINVAL : errno));
  }
  if (position > ASize) Seek(0, TSeekOrigin::soEnd);
}

void TCustomMemoryStream::SetPointer(const void* AMemory, int64_t ASize) {
  FMemory = static_cast<const uint8_t*>(AMemory);
  FSize = ASize;
}

int32_t TCustomMemoryStream::Read(void* ABuffer, int32_t ACount) {
  // Seek accepts any offset, so a position past the end or below zero must read nothing rather
  // than touch memory outside the block.
  if (ACount <= 0 || FPosition >= FSize || FPosition < 0) return 0;
  const int32_t count = int32_t(std::min<int64_t>(ACount, FSize - FPosition));
  std::memcpy(ABuffer, FMemory + FPosition, size_t(count));
  FPosition += count;
  return count;
}

int64_t TCustomMemoryStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
  switch (AOrigin) {
    case TSeekOrigin::soBeginning: FPosition = AOffset; break;
    case TSeekOrigin::soCurrent: FPosition += AOffset; break;
    case TSeekOrigin::soEnd: FPosition = FSize + AOffset; break;
  }
  return FPosition;
}

int32_t TMemoryStream::Write(const void* ABuffer, int32_t ACount) {
  if (ACount <= 0 || FPosition < 0) return 0;
  // Writing past the end grows the vector and zero-fills any gap. For example, with FSize 10 and
  // position 20, writing 5 bytes gives FSize 25 with bytes 10..19 zero.
  const int64_t end = FPosition + ACount;
  if (end > int64_t(FData.size())) FData.resize(size_t(end));
  std::memcpy(FData.data() + FPosition, ABuffer, size_t(ACount));
  FPosition = end;
  FSize = std::max(FSize, end);
  // Growing may move the vector's storage, so the base pointer is refreshed after each write.
  SetPointer(FData.data(), FSize);
  return ACount;
}

void TMemoryStream::SetSize(int64_t ASize) {
  if (ASize < 0) throw EStreamError("Invalid stream size");
  FData.resize(size_t(ASize));
  SetPointer(FData.data(), ASize);
  // When shrinking below the position, the position is clamped to the new end.
  if (FPosition > ASize) FPosition = ASize;
}
