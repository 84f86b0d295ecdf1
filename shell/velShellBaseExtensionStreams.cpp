// File and COM streams, the stream openers of shell objects, and the COM
// stream servers.
#include "shell/velShellBaseExtension.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------
// TvelFileStream

TvelFileStream::TvelFileStream(const QString& AFileName, int32_t AMode) : THandleStream(-1) {
  // O_CLOEXEC keeps the descriptor out of programs started with exec. The low nibble chooses
  // access, and any other value throws before the file is touched.
  int flags = O_CLOEXEC;
  switch (AMode & 0xF) {
    case STGM_READ: flags |= O_RDONLY; break;
    case STGM_WRITE: flags |= O_WRONLY; break;
    case STGM_READWRITE: flags |= O_RDWR; break;
    default: throw EFileStreamError(QStringLiteral("%1: Invalid access mode").arg(AFileName).toStdString());
  }
  // POSIX has no mandatory sharing modes: the share field is checked but the
  // file stays open to other processes whatever it says.
  switch (AMode & 0xF0) {
    // A share field of 0 is accepted along with the named share flags.
    case 0x00:
    case STGM_SHARE_EXCLUSIVE:
    case STGM_SHARE_DENY_WRITE:
    case STGM_SHARE_DENY_READ:
    case STGM_SHARE_DENY_NONE: break;
    default: throw EFileStreamError(QStringLiteral("%1: Invalid share mode").arg(AFileName).toStdString());
  }
  // Only STGM_CREATE is honoured, and it adds O_CREAT | O_TRUNC, so an existing file is emptied.
  // Without it the file must already exist. Bits outside the three masks are not checked.
  switch (AMode & 0xF000) {
    case 0: break;
    case STGM_CREATE: flags |= O_CREAT | O_TRUNC; break;
    default: throw EFileStreamError(QStringLiteral("%1: Invalid create mode").arg(AFileName).toStdString());
  }
  // QFile::encodeName gives the local file system encoding. Mode 0666 applies only when O_CREAT
  // creates the file, and the umask reduces it.
  const int handle = ::open(QFile::encodeName(AFileName).constData(), flags, 0666);
  if (handle < 0) {
    // The errno is turned into a Win32 error code so that RaiseLastOSError can report it.
    SetLastError(ErrnoToWin32(errno));
    RaiseLastOSError();
  }
  // A folder is no file: opening one for its data is refused, as the system does.
  struct stat info;
  // If fstat itself fails, the handle is kept. A folder's handle is closed here because FHandle
  // does not hold it yet.
  if (::fstat(handle, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(handle);
    SetLastError(ERROR_ACCESS_DENIED);
    RaiseLastOSError();
  }
  // FHandle is set only after both checks pass, so a failed open leaves it at -1.
  FHandle = handle;
}

TvelFileStream::~TvelFileStream() {
  // -1 means no file was opened.
  if (FHandle >= 0) ::close(FHandle);
}

// ---------------------------------------------------------------------------
// TvelOleStream

TvelOleStream::TvelOleStream(IStream* AStream, bool ABuffered, int64_t AKnownSize)
    : FStream(AStream), FKnownSize(AKnownSize) {
  CheckPointer(AStream);
  // Reading starts at offset 0, whatever position the caller left the stream at. The seek result
  // is not checked.
  FStream->Seek(0, STREAM_SEEK_SET, nullptr);
  // An unbuffered object forwards every call straight to FStream.
  if (!ABuffered) return;
  uint64_t end = 0;
  // A stream whose end seek succeeds with a length other than 0 and all ones is used directly. Any
  // other stream is copied into memory.
  const bool sized = FStream->Seek(0, STREAM_SEEK_END, &end) == S_OK && end != 0 && end != ~uint64_t(0);
  FStream->Seek(0, STREAM_SEEK_SET, nullptr);
  if (sized) return;
  // An exception during the copy is swallowed. FMemoryCopy then stays empty and the object uses
  // FStream directly, from wherever the copy stopped.
  try {
    auto copy = std::make_unique<TMemoryStream>();
    // Read still reaches FStream here because FMemoryCopy is set only after the loop. Setting it
    // earlier would make the copy read from itself.
    std::vector<uint8_t> buffer(61440);
    // A known size limits the copy; the copy holds what was really read, so
    // a size claimed larger than the data leaves no invented bytes.
    int64_t left = FKnownSize >= 1 ? FKnownSize : std::numeric_limits<int64_t>::max();
    while (left > 0) {
      const int32_t read = Read(buffer.data(), int32_t(std::min<int64_t>(left, int64_t(buffer.size()))));
      // A read of 0 or fewer bytes ends the copy.
      if (read <= 0) break;
      copy->WriteBuffer(buffer.data(), read);
      left -= read;
    }
    // The copy is rewound so reading starts at its first byte.
    copy->SetPosition(0);
    FMemoryCopy = std::move(copy);
  } catch (const Exception&) {
  } catch (const std::bad_alloc&) {
  }
}

int32_t TvelOleStream::Read(void* ABuffer, int32_t ACount) {
  // Once a memory copy exists, every call is served from it.
  if (FMemoryCopy) return FMemoryCopy->Read(ABuffer, ACount);
  if (ACount <= 0) return 0;
  uint32_t read = 0;
  OleCheck(FStream->Read(ABuffer, uint32_t(ACount), &read));
  return int32_t(read);
}

int32_t TvelOleStream::Write(const void* ABuffer, int32_t ACount) {
  // With a memory copy, writes change only the copy and never reach FStream.
  if (FMemoryCopy) return FMemoryCopy->Write(ABuffer, ACount);
  if (ACount <= 0) return 0;
  uint32_t written = 0;
  OleCheck(FStream->Write(ABuffer, uint32_t(ACount), &written));
  return int32_t(written);
}

int32_t TvelOleStream::Seek32(int32_t AOffset, uint16_t AOrigin) {
  // Origins above 2 are clamped to the end origin for the memory copy.
  if (FMemoryCopy) return int32_t(FMemoryCopy->Seek(AOffset, TSeekOrigin(std::min<uint16_t>(AOrigin, 2))));
  uint64_t position = 0;
  OleCheck(FStream->Seek(int64_t(AOffset), AOrigin, &position));
  // Only the low 32 bits of the position are returned. For example, position 0x100000005 reads
  // back as 5.
  return int32_t(uint32_t(position));
}

int64_t TvelOleStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
  if (FMemoryCopy) return FMemoryCopy->Seek(AOffset, AOrigin);
  // Unbuffered seeks pass through Seek32, so offsets outside int32 throw. An offset of 2147483648
  // throws, while the memory copy accepts it.
  if (AOffset < std::numeric_limits<int32_t>::min() || AOffset > std::numeric_limits<int32_t>::max())
    throw EStreamError("Seek offset out of range");
  return Seek32(int32_t(AOffset), uint16_t(AOrigin));
}

int64_t TvelOleStream::GetSize() {
  if (FMemoryCopy) return FMemoryCopy->GetSize();
  // A known size of 0 or more is reported as given. The memory copy instead reports the bytes
  // actually copied, which can be fewer.
  if (FKnownSize >= 0) return FKnownSize;
  return TStream::GetSize();
}

// ---------------------------------------------------------------------------
// Stream openers

std::unique_ptr<TStream> OpenFileStream(const QString& AFileName, int32_t AMode) {
  // AMode reaches TvelFileStream unchanged, so it is checked there.
  return std::make_unique<TvelFileStream>(AFileName, AMode);
}

TComPtr<IStream> OpenFileIStream(const QString& AFileName, int32_t AMode) {
  // If the file cannot be opened, the constructor throws before any COM pointer exists.
  auto* adapter = new TvelFileStreamAdapter(AFileName, DWORD(AMode));
  return TComPtr<IStream>(static_cast<IStreamAsync*>(adapter));
}

TComPtr<IStream> ShellItemOpenIStream(IShellItem* AItem) {
  CheckPointer(AItem);
  TComPtr<IStream> result;
  // The item's BHID_Stream handler supplies the stream, and a failure is raised by OleCheck.
  OleCheck(AItem->BindToHandler(nullptr, BHID_Stream, IID_IStream, result.PutVoid()));
  return result;
}

TComPtr<IStream> ShellFolderOpenIStream(IShellFolder* AFolder, PItemID AChild, int32_t AMode) {
  CheckPointer(AFolder);
  // SFGAO_FILESYSTEM is both the query mask and the result. File-system children open as local
  // files that honour AMode. Other children are bound as IStream, and AMode plays no part.
  DWORD attributes = SFGAO_FILESYSTEM;
  OleCheck(AFolder->GetAttributesOf(1, &AChild, &attributes));
  if (attributes & SFGAO_FILESYSTEM) return OpenFileIStream(ShellFolderGetChildName(AFolder, AChild, false), AMode);
  TComPtr<IStream> result;
  OleCheck(AFolder->BindToObject(AChild, nullptr, IID_IStream, result.PutVoid()));
  return result;
}

TComPtr<IStream> IDListOpenIStream(PCIDLIST AParent, PCIDLIST AChild, int32_t AMode) {
  TComPtr<IShellFolder> desktop;
  OleCheck(SHGetDesktopFolder(desktop.Put()));
  TComPtr<IShellFolder> folder;
  // AParent is bound from the desktop folder, so it has to be a full ID list.
  OleCheck(desktop->BindToObject(AParent, nullptr, IID_IShellFolder, folder.PutVoid()));
  return ShellFolderOpenIStream(folder.Get(), AChild, AMode);
}

std::unique_ptr<TStream> IStreamToStream(IStream* AStream) {
  // The stream is buffered with an unknown size, so a stream without a usable end is copied into
  // memory in full.
  return std::make_unique<TvelOleStream>(AStream, true, -1);
}

std::unique_ptr<TStream> ShellItemOpenStream(IShellItem* AItem, int32_t) {
  return IStreamToStream(ShellItemOpenIStream(AItem).Get());
}

std::unique_ptr<TStream> ShellFolderOpenStream(IShellFolder* AFolder, PItemID AChild, int32_t AMode) {
  return IStreamToStream(ShellFolderOpenIStream(AFolder, AChild, AMode).Get());
}

std::unique_ptr<TStream> IDListOpenStream(PCIDLIST AParent, PCIDLIST AChild, int32_t AMode) {
  return IStreamToStream(IDListOpenIStream(AParent, AChild, AMode).Get());
}

// ---------------------------------------------------------------------------
// TvelShellStream

const TGUID IID_IStreamAsync{0xFE0B6665, 0xE0CA, 0x49B9, {0xA1, 0x78, 0x2B, 0x5C, 0xB4, 0x8D, 0x92, 0xA5}};
const TGUID IID_IFileHandle{0x6E8B4C2D, 0x3C5A, 0x4D3E, {0x9B, 0x61, 0x2F, 0x10, 0x7A, 0x44, 0xC1, 0x05}};

namespace {

// The result of ABody, or the HRESULT of the exception it raised.
template <class TBody>
HRESULT Guarded(TBody&& ABody) {
  HRESULT result = S_OK;
  // For example, a body that returns S_FALSE without raising gives S_FALSE, while a raised error
  // replaces whatever the body would have returned.
  const HRESULT bridged = ComCall([&] { result = ABody(); });
  return bridged != S_OK ? bridged : result;
}

// MaxChunk is the largest int32_t, so every chunk handed to DoRead or DoWrite is a nonnegative
// int32_t.
constexpr uint32_t MaxChunk = 0x7FFFFFFF;

}  // namespace

HRESULT TvelShellStream::QueryInterface(const TGUID& AIID, void** AObj) {
  if (!AObj) return E_POINTER;
  // IStreamAsync is handed out only when the subclass supports async, and otherwise *AObj is
  // nulled. The base class handles reference counting for every interface it returns.
  if (AIID == IID_IStreamAsync) {
    if (!IsAsyncSupported()) {
      *AObj = nullptr;
      return E_NOINTERFACE;
    }
    *AObj = static_cast<IStreamAsync*>(this);
  } else if (AIID == IID_IStream) {
    *AObj = static_cast<IStream*>(this);
  } else if (AIID == IID_ISequentialStream) {
    *AObj = static_cast<ISequentialStream*>(this);
  } else {
    return TvelShellInterfacedObject::QueryInterface(AIID, AObj);
  }
  _AddRef();
  return S_OK;
}

HRESULT TvelShellStream::Read(void* pv, uint32_t cb, uint32_t* pcbRead) {
  // The count is zeroed before any check, so a caller sees 0 even when CheckPointer throws.
  if (pcbRead) *pcbRead = 0;
  return Guarded([&] {
    CheckPointer(pv);
    uint32_t read = 0;
    const HRESULT result = DoReadSplit(pv, cb, read);
    if (pcbRead) *pcbRead = read;
    return result;
  });
}

HRESULT TvelShellStream::Write(const void* pv, uint32_t cb, uint32_t* pcbWritten) {
  if (pcbWritten) *pcbWritten = 0;
  return Guarded([&] {
    CheckPointer(pv);
    uint32_t written = 0;
    const HRESULT result = DoWriteSplit(pv, cb, written);
    if (pcbWritten) *pcbWritten = written;
    return result;
  });
}

HRESULT TvelShellStream::Seek(int64_t dlibMove, DWORD dwOrigin, uint64_t* plibNewPosition) {
  return Guarded([&] {
    // Unknown origins are rejected before DoSeek runs. *plibNewPosition is written even when
    // DoSeek fails, with 0 from the default.
    if (dwOrigin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    int64_t position = 0;
    const HRESULT result = DoSeek(dlibMove, dwOrigin, position);
    if (plibNewPosition) *plibNewPosition = uint64_t(position);
    return result;
  });
}

HRESULT TvelShellStream::SetSize(uint64_t libNewSize) {
  // Sizes above INT64_MAX turn negative in the cast.
  return Guarded([&] { return DoSetSize(int64_t(libNewSize)); });
}

HRESULT TvelShellStream::CopyTo(IStream* pstm, uint64_t cb, uint64_t* pcbRead, uint64_t* pcbWritten) {
  if (pcbRead) *pcbRead = 0;
  if (pcbWritten) *pcbWritten = 0;
  return Guarded([&] {
    CheckPointer(pstm);
    int64_t read = 0, written = 0;
    // Counts above the signed range ("everything") are taken as the largest one.
    const HRESULT result = DoCopyTo(pstm, int64_t(std::min<uint64_t>(cb, uint64_t(INT64_MAX))), read, written);
    if (pcbRead) *pcbRead = uint64_t(read);
    if (pcbWritten) *pcbWritten = uint64_t(written);
    return result;
  });
}

HRESULT TvelShellStream::Commit(DWORD grfCommitFlags) {
  return Guarded([&] { return DoCommit(grfCommitFlags); });
}

HRESULT TvelShellStream::Revert() {
  return Guarded([&] { return DoRevert(); });
}

HRESULT TvelShellStream::LockRegion(uint64_t libOffset, uint64_t cb, DWORD dwLockType) {
  return Guarded([&] { return DoLockRegion(int64_t(libOffset), int64_t(cb), dwLockType); });
}

HRESULT TvelShellStream::UnlockRegion(uint64_t libOffset, uint64_t cb, DWORD dwLockType) {
  return Guarded([&] { return DoUnlockRegion(int64_t(libOffset), int64_t(cb), dwLockType); });
}

HRESULT TvelShellStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
  return Guarded([&] {
    CheckPointer(pstatstg);
    // The structure is cleared before the flag check, so even a rejected call leaves it zeroed
    // with a null name.
    std::memset(static_cast<void*>(pstatstg), 0, sizeof(STATSTG));
    if (grfStatFlag != STATFLAG_DEFAULT && grfStatFlag != STATFLAG_NONAME) return STG_E_INVALIDFLAG;
    return DoStat(*pstatstg, grfStatFlag);
  });
}

HRESULT TvelShellStream::Clone(IStream** ppstm) {
  // Without a place for the result there is nothing to do.
  if (!ppstm) return E_POINTER;
  *ppstm = nullptr;
  return Guarded([&] { return DoClone(*ppstm); });
}

HRESULT TvelShellStream::ReadAsync(void* pv, uint32_t cb, uint32_t* pcbRead, OVERLAPPED* lpOverlapped) {
  if (pcbRead) *pcbRead = 0;
  return Guarded([&] {
    CheckPointer(pv);
    // Async calls require an OVERLAPPED. A missing one throws, and Guarded turns that into an
    // HRESULT.
    CheckArgument(lpOverlapped != nullptr);
    uint32_t read = 0;
    const HRESULT result = DoReadAsync(pv, cb, read, lpOverlapped);
    if (pcbRead) *pcbRead = read;
    return result;
  });
}

HRESULT TvelShellStream::WriteAsync(const void* pv, uint32_t cb, uint32_t* pcbWritten, OVERLAPPED* lpOverlapped) {
  if (pcbWritten) *pcbWritten = 0;
  return Guarded([&] {
    CheckPointer(pv);
    CheckArgument(lpOverlapped != nullptr);
    uint32_t written = 0;
    const HRESULT result = DoWriteAsync(pv, cb, written, lpOverlapped);
    if (pcbWritten) *pcbWritten = written;
    return result;
  });
}

HRESULT TvelShellStream::OverlappedResult(OVERLAPPED* lpOverlapped, uint32_t* pcbTransferred, bool bWait) {
  return Guarded([&] {
    CheckArgument(lpOverlapped != nullptr);
    uint32_t transferred = 0;
    const HRESULT result = DoOverlappedResult(lpOverlapped, transferred, bWait);
    // The count is written even when DoOverlappedResult fails.
    if (pcbTransferred) *pcbTransferred = transferred;
    return result;
  });
}

HRESULT TvelShellStream::CancelIo() {
  return Guarded([&] { return DoCancelIo(); });
}

namespace {

// Moves ACount bytes in chunks of at most MaxChunk through ATransfer (buffer,
// size, done), stopping at the first chunk that fails or comes up short.
template <class TByte, class TTransfer>
HRESULT SplitTransfer(TByte* ABuffer, uint32_t ACount, uint32_t& ADone, TTransfer ATransfer) {
  constexpr uint32_t chunk = MaxChunk;
  ADone = 0;
  for (;;) {
    // For example, ACount 0xFFFFFFFF runs as chunks of 0x7FFFFFFF, 0x7FFFFFFF and then 1. ACount 0
    // makes a single call of size 0.
    const uint32_t size = ACount > chunk ? chunk : ACount;
    int32_t done = 0;
    const HRESULT result = ATransfer(ABuffer, int32_t(size), done);
    // Bytes done are added before the stop check, so a failed or short chunk still counts its
    // partial work.
    ADone += uint32_t(done);
    if (size == ACount || result != S_OK || uint32_t(done) < size) return result;
    ABuffer += size;
    ACount -= size;
  }
}

}  // namespace

HRESULT TvelShellStream::DoRead(void*, int32_t, int32_t& ABytesRead) {
  ABytesRead = 0;
  // Without an override, Read reports E_NOTIMPL.
  return E_NOTIMPL;
}

HRESULT TvelShellStream::DoReadSplit(void* ABuffer, uint32_t ACount, uint32_t& ABytesRead) {
  // The lambda feeds each chunk to the virtual DoRead, so subclasses deal only with int32_t sizes.
  return SplitTransfer(static_cast<uint8_t*>(ABuffer), ACount, ABytesRead,
                       [this](uint8_t* AChunk, int32_t ASize, int32_t& ADone) { return DoRead(AChunk, ASize, ADone); });
}

HRESULT TvelShellStream::DoWrite(const void*, int32_t, int32_t& ABytesWritten) {
  ABytesWritten = 0;
  return E_NOTIMPL;
}

HRESULT TvelShellStream::DoWriteSplit(const void* ABuffer, uint32_t ACount, uint32_t& ABytesWritten) {
  return SplitTransfer(static_cast<const uint8_t*>(ABuffer), ACount, ABytesWritten,
                       [this](const uint8_t* AChunk, int32_t ASize, int32_t& ADone) {
                         return DoWrite(AChunk, ASize, ADone);
                       });
}

HRESULT TvelShellStream::DoSeek(int64_t, DWORD, int64_t& ANewPosition) {
  // Without an override, Seek reports position 0 and E_NOTIMPL.
  ANewPosition = 0;
  return E_NOTIMPL;
}

HRESULT TvelShellStream::DoSetSize(int64_t) { return E_NOTIMPL; }

HRESULT TvelShellStream::DoCopyTo(IStream* ADest, int64_t ACount, int64_t& ABytesRead, int64_t& ABytesWritten) {
  // The TComPtr holds a reference to the destination for the whole copy.
  TComPtr<IStream> dest(ADest);
  ABytesRead = 0;
  ABytesWritten = 0;
  if (ACount <= 0) return S_OK;
  // The buffer holds at most 1 MiB and is smaller for smaller counts. A 3 MiB copy therefore takes
  // three rounds.
  std::vector<uint8_t> buffer(size_t(std::min<int64_t>(ACount, 1048576)));
  while (ACount > 0) {
    const uint32_t chunk = uint32_t(std::min<int64_t>(int64_t(buffer.size()), ACount));
    uint32_t read = 0;
    // The public Read is used, so the subclass's DoRead and the chunking both apply.
    const HRESULT result = Read(buffer.data(), chunk, &read);
    // S_FALSE only marks a short read, and copying goes on. A read of 0 ends the copy
    // successfully.
    if (result != S_OK && result != S_FALSE) return result;
    if (read == 0) return S_OK;
    if (read > chunk) return E_FAIL;
    ABytesRead += read;
    ACount -= read;
    uint32_t written = 0;
    const HRESULT writeResult = dest->Write(buffer.data(), read, &written);
    // Short or S_FALSE writes end with E_FAIL. The bytes written are counted first.
    if (writeResult == S_FALSE) return E_FAIL;
    if (writeResult != S_OK) return writeResult;
    ABytesWritten += written;
    if (written != read) return E_FAIL;
  }
  return S_OK;
}

// By default, Commit succeeds and Revert reports the stream as reverted.
HRESULT TvelShellStream::DoCommit(DWORD) { return S_OK; }
HRESULT TvelShellStream::DoRevert() { return STG_E_REVERTED; }
HRESULT TvelShellStream::DoLockRegion(int64_t, int64_t, DWORD) { return E_NOTIMPL; }
HRESULT TvelShellStream::DoUnlockRegion(int64_t, int64_t, DWORD) { return E_NOTIMPL; }
HRESULT TvelShellStream::DoStat(STATSTG&, DWORD) { return E_NOTIMPL; }

HRESULT TvelShellStream::DoClone(IStream*& AStream) {
  AStream = nullptr;
  return E_NOTIMPL;
}

// Async support follows OverridesAsync.
bool TvelShellStream::IsAsyncSupported() { return OverridesAsync(); }

HRESULT TvelShellStream::DoReadAsync(void*, uint32_t, uint32_t& ABytesRead, OVERLAPPED*) {
  ABytesRead = 0;
  return E_NOTIMPL;
}

HRESULT TvelShellStream::DoWriteAsync(const void*, uint32_t, uint32_t& ABytesWritten, OVERLAPPED*) {
  ABytesWritten = 0;
  return E_NOTIMPL;
}

HRESULT TvelShellStream::DoOverlappedResult(OVERLAPPED*, uint32_t& ATransferred, bool) {
  ATransferred = 0;
  return E_NOTIMPL;
}

HRESULT TvelShellStream::DoCancelIo() { return E_NOTIMPL; }

// ---------------------------------------------------------------------------
// TvelStreamAdapter

namespace {
// Both helpers test only the low access nibble of the mode.
bool CanReadMode(DWORD AMode) { return (AMode & 0xF) == STGM_READ || (AMode & 0xF) == STGM_READWRITE; }
bool CanWriteMode(DWORD AMode) { return (AMode & 0xF) == STGM_WRITE || (AMode & 0xF) == STGM_READWRITE; }
}  // namespace

TvelStreamAdapter::TvelStreamAdapter(TStream* AStream, DWORD AMode, TStreamOwnership AOwnership)
    : FStream(AStream), FOwnership(AOwnership), FMode(AMode) {}

TvelStreamAdapter::~TvelStreamAdapter() {
  // The wrapped stream is deleted only when the adapter owns it.
  if (FOwnership == TStreamOwnership::soOwned) delete FStream;
}

HRESULT TvelStreamAdapter::DoRead(void* ABuffer, int32_t ACount, int32_t& ABytesRead) {
  ABytesRead = 0;
  // EAccessDenied is raised inside Guarded, which turns it into an HRESULT. A short read gives
  // S_FALSE, and SplitTransfer stops there.
  if (!CanReadMode(FMode)) throw EAccessDenied();
  ABytesRead = FStream->Read(ABuffer, ACount);
  return ABytesRead == ACount ? S_OK : S_FALSE;
}

HRESULT TvelStreamAdapter::DoWrite(const void* ABuffer, int32_t ACount, int32_t& ABytesWritten) {
  ABytesWritten = 0;
  if (!CanWriteMode(FMode)) throw EAccessDenied();
  ABytesWritten = FStream->Write(ABuffer, ACount);
  return ABytesWritten == ACount ? S_OK : S_FALSE;
}

HRESULT TvelStreamAdapter::DoSeek(int64_t AMove, DWORD AOrigin, int64_t& ANewPosition) {
  // The origin value maps directly onto TSeekOrigin. Origins above STREAM_SEEK_END never get here
  // because Seek rejects them.
  ANewPosition = FStream->Seek(AMove, TSeekOrigin(AOrigin));
  return S_OK;
}

HRESULT TvelStreamAdapter::DoSetSize(int64_t ANewSize) {
  if (!CanWriteMode(FMode)) throw EAccessDenied();
  const int64_t position = FStream->GetPosition();
  // The old position is restored but clamped to the new size. For example, position 500 after
  // truncating to 200 becomes 200.
  auto restore = [&] { FStream->SetPosition(std::min(position, FStream->GetSize())); };
  try {
    FStream->SetSize(ANewSize);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  // A stream that ends at a size other than the one asked for gives E_FAIL.
  return FStream->GetSize() == ANewSize ? S_OK : E_FAIL;
}

HRESULT TvelStreamAdapter::DoStat(STATSTG& AStatStg, DWORD AStatFlag) {
  AStatStg.type = STGTY_STREAM;
  AStatStg.cbSize = uint64_t(FStream->GetSize());
  AStatStg.grfLocksSupported = LOCK_WRITE;
  AStatStg.grfMode = FMode & 0xF;
  if (!FFileName.isEmpty()) {
    if (AStatFlag == STATFLAG_DEFAULT) {
      // Both kinds of separator are searched. With no separator the result is -1, so mid(0) keeps
      // the whole name: "/tmp/a.txt" gives "a.txt".
      const qsizetype separator = std::max(FFileName.lastIndexOf(u'\\'), FFileName.lastIndexOf(u'/'));
      AStatStg.pwcsName = CoTaskMemAllocString(FFileName.mid(separator + 1));
    }
    WIN32_FIND_DATAW found;
    // The times are filled only when the file can be found.
    if (HFIND find = FindFirstFileW(FFileName, found)) {
      FindClose(find);
      AStatStg.mtime = found.ftLastWriteTime;
      AStatStg.ctime = found.ftCreationTime;
      AStatStg.atime = found.ftLastAccessTime;
    }
  }
  return S_OK;
}

TvelFileStreamAdapter::TvelFileStreamAdapter(const QString& AFileName, DWORD AMode)
    : TvelStreamAdapter(new TvelFileStream(AFileName, int32_t(AMode)), AMode, TStreamOwnership::soOwned) {
  // Only file adapters set FFileName, so only they report a name and times.
  FFileName = AFileName;
}

HRESULT TvelFileStreamAdapter::QueryInterface(const TGUID& AIID, void** AObj) {
  // IFileHandle is offered only by file adapters, whose stream is always a TvelFileStream.
  if (AObj && AIID == IID_IFileHandle) {
    *AObj = static_cast<IFileHandle*>(this);
    _AddRef();
    return S_OK;
  }
  return TvelStreamAdapter::QueryInterface(AIID, AObj);
}

intptr_t TvelFileStreamAdapter::GetFileHandle() { return static_cast<TvelFileStream*>(FStream)->GetHandle(); }
