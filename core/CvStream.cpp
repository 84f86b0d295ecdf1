#include "core/CvStream.h"

#include "core/CvExceptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <system_error>

TCvStream::TCvStream(std::string AExtension) : FExtension(std::move(AExtension)) {}

TCvStream::~TCvStream() = default;

void TCvStream::AdjustFileName(std::string&) {}

void TCvStream::SetFileName(const std::string&) {}

void TCvStream::SetSize(int64_t ASize) {
  if (ASize < 0) RaiseInternalError();
  FData.resize(static_cast<size_t>(ASize));
  if (FPosition > ASize) FPosition = ASize;
}

int64_t TCvStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
  switch (AOrigin) {
    case TSeekOrigin::soBeginning: FPosition = AOffset; break;
    case TSeekOrigin::soCurrent: FPosition += AOffset; break;
    case TSeekOrigin::soEnd: FPosition = Size() + AOffset; break;
  }
  return FPosition;
}

int64_t TCvStream::Read(void* ABuffer, int64_t ACount) {
  if (ACount <= 0 || FPosition < 0 || FPosition >= Size()) return 0;
  int64_t count = std::min(ACount, Size() - FPosition);
  std::memcpy(ABuffer, FData.data() + FPosition, static_cast<size_t>(count));
  FPosition += count;
  return count;
}

int64_t TCvStream::Write(const void* ABuffer, int64_t ACount) {
  if (ACount <= 0 || FPosition < 0) return 0;
  if (ACount > std::numeric_limits<int64_t>::max() - FPosition) throw std::bad_alloc();
  int64_t end = FPosition + ACount;
  if (end > Size()) FData.resize(static_cast<size_t>(end));
  std::memcpy(FData.data() + FPosition, ABuffer, static_cast<size_t>(ACount));
  FPosition = end;
  return ACount;
}

void TCvStream::SaveToFile(const std::filesystem::path& AFileName) const {
  SaveFileReplacing(AFileName, FData.data(), FData.size());
}

TCvStreamList& TCvStream::EnsureSubStreams() {
  if (!FSubStreams) FSubStreams = std::make_unique<TCvStreamList>();
  return *FSubStreams;
}

void TCvStream::AddSubStream(std::unique_ptr<TCvStream> AStream) { EnsureSubStreams().AddStream(std::move(AStream)); }

TCvStream* TCvStream::AddNewSubStream(const std::string& AExtension, int32_t ASize) {
  return EnsureSubStreams().Add(AExtension, ASize);
}

int32_t TCvStream::SubStreamCount() const { return FSubStreams ? FSubStreams->Count() : 0; }

TCvStream* TCvStream::GetSubStream(int32_t AIndex) const {
  if (!FSubStreams) RaiseInternalError();
  return FSubStreams->GetStream(AIndex);
}

TCvStreamList::TCvStreamList() = default;

TCvStreamList::~TCvStreamList() {
  for (auto& stream : FStreams) stream.reset();
}

TCvStream* TCvStreamList::Add(const std::string& AExtension, int32_t ASize) {
  return AddFilled(AExtension, ASize, 0);
}

TCvStream* TCvStreamList::AddFilled(const std::string& AExtension, int32_t ASize, uint8_t AFill) {
  auto stream = std::make_unique<TCvStream>(AExtension);
  if (ASize > 0) {
    stream->SetSize(ASize);
    if (AFill != 0) std::memset(stream->Memory(), AFill, static_cast<size_t>(ASize));
  }
  return GetStream(AddStream(std::move(stream)));
}

int32_t TCvStreamList::AddStream(std::unique_ptr<TCvStream> AStream) {
  if (!AStream) RaiseInternalError();
  FStreams.push_back(std::move(AStream));
  return Count() - 1;
}

TCvStream* TCvStreamList::GetStream(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  return FStreams[static_cast<size_t>(AIndex)].get();
}

const std::string& TCvStreamList::GetExtension(int32_t AIndex) const { return GetStream(AIndex)->Extension(); }

namespace {

bool EndsWithIgnoringCase(const std::string& AText, const std::string& AEnd) {
  const size_t start = AText.size() - AEnd.size();
  for (size_t i = 0; i < AEnd.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(AText[start + i])) != std::tolower(static_cast<unsigned char>(AEnd[i])))
      return false;
  return true;
}

void CollectStreamTree(TCvStream& AStream, const std::filesystem::path& AFileName, bool AAdjustFileName,
                       std::vector<TCvFileToSave>& AFiles) {
  std::string name = AFileName.filename().string();
  if (AAdjustFileName) AStream.AdjustFileName(name);
  AStream.SetFileName(name);
  const std::filesystem::path saved = AFileName.parent_path() / name;
  AFiles.push_back({saved, AStream.Memory(), size_t(AStream.Size())});
  // A stream saved under a two-part extension ("odd.ss4") passes its whole
  // extension on to be replaced, not only the part after the last dot.
  std::string stem = saved.filename().string();
  const std::string whole = "." + AStream.Extension();
  if (AStream.Extension().find('.') != std::string::npos && stem.size() > whole.size() &&
      EndsWithIgnoringCase(stem, whole))
    stem.resize(stem.size() - whole.size());
  else
    stem = saved.stem().string();
  for (int32_t i = 0; i < AStream.SubStreamCount(); ++i) {
    TCvStream& sub = *AStream.GetSubStream(i);
    CollectStreamTree(sub, saved.parent_path() / (stem + "." + sub.Extension()), AAdjustFileName, AFiles);
  }
}

}  // namespace

void SaveStreamTree(TCvStream& AStream, const std::filesystem::path& AFileName, bool AAdjustFileName) {
  std::vector<TCvFileToSave> files;
  CollectStreamTree(AStream, AFileName, AAdjustFileName, files);
  SaveFilesReplacing(files);
}

namespace {

[[noreturn]] void RaiseFileError(const char* AWhat, const std::filesystem::path& AFileName, int AError) {
  throw Exception(std::string(AWhat) + " \"" + AFileName.string() + "\". " +
                  std::generic_category().message(AError));
}

// A hidden name beside ATarget, made of the target's name and a random tail.
std::filesystem::path HiddenNameBeside(const std::filesystem::path& ATarget, std::mt19937& ARandom) {
  static constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Cut so that the name stays within the file system's limit (255 bytes)
  // whatever the target's length.
  std::string name(1, '.');
  name += ATarget.filename().string().substr(0, 200);
  name += '.';
  for (int i = 0; i < 8; ++i) name += Digits[ARandom() % (sizeof(Digits) - 1)];
  return ATarget.parent_path() / name;
}

// Opens a new file of its own beside ATarget, created exclusively so that
// nothing already there (a file, a link planted in advance) is ever opened.
// -1 with AError set when the folder takes none.
int CreateTemporaryBeside(const std::filesystem::path& ATarget, std::mt19937& ARandom,
                          std::filesystem::path& ATemporary, int& AError) {
  AError = EEXIST;
  for (int attempt = 0; attempt < 100 && AError == EEXIST; ++attempt) {
    ATemporary = HiddenNameBeside(ATarget, ARandom);
    const int fd = ::open(ATemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    AError = errno;
  }
  ATemporary.clear();
  return -1;
}

// A second name for the file at ATarget (a link is linked, not followed);
// empty when the file system gives none.
std::filesystem::path LinkBeside(const std::filesystem::path& ATarget, std::mt19937& ARandom) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path name = HiddenNameBeside(ATarget, ARandom);
    if (::linkat(AT_FDCWD, ATarget.c_str(), AT_FDCWD, name.c_str(), 0) == 0) return name;
    if (errno != EEXIST) break;
  }
  return {};
}

// Writes everything, resuming after short writes and interruptions; 0 or the error.
int WriteAll(int AFile, const uint8_t* AData, size_t ASize) {
  while (ASize > 0) {
    const ssize_t written = ::write(AFile, AData, ASize);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    AData += written;
    ASize -= size_t(written);
  }
  return 0;
}

// Ends a write: flushed, so that a crash before the rename leaves the old
// file or the whole new one, never an empty file under the target's name.
int FinishFile(int AFile, int AError) {
  if (AError == 0 && ::fsync(AFile) != 0) AError = errno;
  if (::close(AFile) != 0 && AError == 0) AError = errno;
  return AError;
}

int WriteInPlace(const std::filesystem::path& AFileName, const uint8_t* AData, size_t ASize) {
  const int file = ::open(AFileName.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return errno;
  return FinishFile(file, WriteAll(file, AData, ASize));
}

bool ReadWhole(const std::filesystem::path& AFileName, std::vector<uint8_t>& ABytes) {
  const int file = ::open(AFileName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return false;
  ABytes.clear();
  uint8_t buffer[65536];
  ssize_t count;
  while ((count = ::read(file, buffer, sizeof(buffer))) != 0) {
    if (count < 0) {
      if (errno == EINTR) continue;
      break;
    }
    ABytes.insert(ABytes.end(), buffer, buffer + count);
  }
  ::close(file);
  return count == 0;
}

// One file of a save on its way: written to Temporary, or to be written
// over the target itself.
struct TPendingFile {
  std::filesystem::path Target;
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  bool InPlace = false;
  // Until it takes the target's name.
  std::filesystem::path Temporary;
  // A second name of the old file while the files after it are committed.
  std::filesystem::path Backup;
  bool Existed = false;
  // The target holds the new bytes.
  bool Committed = false;
  // In place: the old bytes, to be put back should a later file fail.
  bool Restorable = false;
  std::vector<uint8_t> OldBytes;
};

// Puts back every old file a save has changed and removes what it wrote.
void RollBack(std::vector<TPendingFile>& APending) {
  for (size_t i = APending.size(); i-- > 0;) {
    TPendingFile& p = APending[i];
    if (p.Committed) {
      if (p.InPlace) {
        if (p.Restorable) WriteInPlace(p.Target, p.OldBytes.data(), p.OldBytes.size());
      } else if (!p.Backup.empty()) {
        if (::rename(p.Backup.c_str(), p.Target.c_str()) == 0) p.Backup.clear();
      } else if (!p.Existed) {
        ::unlink(p.Target.c_str());
      }
    }
    if (!p.Temporary.empty()) ::unlink(p.Temporary.c_str());
    if (!p.Backup.empty()) ::unlink(p.Backup.c_str());
  }
}

// Where the folder takes no new file but the old one may be written.
bool FolderRefuses(int AError) { return AError == EACCES || AError == EPERM || AError == EROFS; }

// Writes APending's bytes to a file beside its target, or marks it to be
// written in place; 0 or the error, with AWhat the failed step.
int Prepare(TPendingFile& APending, std::mt19937& ARandom, const char*& AWhat) {
  AWhat = "Cannot create file";
  const char* target = APending.Target.c_str();
  struct stat old;
  APending.Existed = ::lstat(target, &old) == 0;
  const bool regular = APending.Existed && S_ISREG(old.st_mode);
  // The folder would let a read-only file be replaced; its owner said no.
  if (regular && ::faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0) return errno;
  int error = 0;
  const int file = CreateTemporaryBeside(APending.Target, ARandom, APending.Temporary, error);
  APending.InPlace = file < 0;
  if (APending.InPlace && !(regular && FolderRefuses(error))) return error;
  if (!APending.InPlace && regular) {
    // A new file is the user's own: it takes the old one's owner where the
    // user may give it away, else the old file is written in place.
    struct stat made;
    if (::fstat(file, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(file, old.st_uid, old.st_gid) != 0) {
      ::close(file);
      ::unlink(APending.Temporary.c_str());
      APending.Temporary.clear();
      APending.InPlace = true;
    } else {
      ::fchmod(file, old.st_mode & 07777);
    }
  }
  if (APending.InPlace) {
    APending.Restorable = ReadWhole(APending.Target, APending.OldBytes);
    return 0;
  }
  AWhat = "Cannot write file";
  return FinishFile(file, WriteAll(file, APending.Data, APending.Size));
}

}  // namespace

void SaveFilesReplacing(const std::vector<TCvFileToSave>& AFiles) {
  std::random_device device;
  std::mt19937 random(device());
  std::vector<TPendingFile> pending(AFiles.size());
  for (size_t i = 0; i < AFiles.size(); ++i) {
    pending[i].Target = AFiles[i].FileName;
    pending[i].Data = static_cast<const uint8_t*>(AFiles[i].Data);
    pending[i].Size = AFiles[i].Size;
  }
  // Every file is written aside before any target changes.
  for (size_t i = 0; i < pending.size(); ++i) {
    const char* what = nullptr;
    if (const int error = Prepare(pending[i], random, what); error != 0) {
      RollBack(pending);
      RaiseFileError(what, pending[i].Target, error);
    }
  }
  for (size_t i = 0; i < pending.size(); ++i) {
    TPendingFile& p = pending[i];
    if (p.InPlace) {
      if (const int error = WriteInPlace(p.Target, p.Data, p.Size); error != 0) {
        p.Committed = true;
        RollBack(pending);
        RaiseFileError("Cannot write file", p.Target, error);
      }
      p.Committed = true;
      continue;
    }
    // The last rename needs no way back: nothing after it can fail.
    if (p.Existed && i + 1 < pending.size()) p.Backup = LinkBeside(p.Target, random);
    if (::rename(p.Temporary.c_str(), p.Target.c_str()) != 0) {
      const int error = errno;
      RollBack(pending);
      RaiseFileError("Cannot replace file", p.Target, error);
    }
    p.Temporary.clear();
    p.Committed = true;
  }
  for (const TPendingFile& p : pending)
    if (!p.Backup.empty()) ::unlink(p.Backup.c_str());
}

void SaveFileReplacing(const std::filesystem::path& AFileName, const void* AData, size_t ASize) {
  SaveFilesReplacing({{AFileName, AData, ASize}});
}
