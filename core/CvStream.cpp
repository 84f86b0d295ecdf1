#include "core/CvStream.h"

#include "core/CvExceptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

void SaveStreamTree(TCvStream& AStream, const std::filesystem::path& AFileName, bool AAdjustFileName) {
  std::string name = AFileName.filename().string();
  if (AAdjustFileName) AStream.AdjustFileName(name);
  AStream.SetFileName(name);
  std::filesystem::path saved = AFileName.parent_path() / name;
  AStream.SaveToFile(saved);
  for (int32_t i = 0; i < AStream.SubStreamCount(); ++i) {
    TCvStream& sub = *AStream.GetSubStream(i);
    std::filesystem::path subName = saved;
    subName.replace_extension("." + sub.Extension());
    SaveStreamTree(sub, subName, AAdjustFileName);
  }
}

namespace {

[[noreturn]] void RaiseFileError(const char* AWhat, const std::filesystem::path& AFileName, int AError) {
  throw Exception(std::string(AWhat) + " \"" + AFileName.string() + "\". " +
                  std::generic_category().message(AError));
}

// Opens a new file of its own beside ATarget: a hidden name made of the
// target's name and a random tail, created exclusively so that nothing
// already there (a file, a link planted in advance) is ever opened.
int CreateTemporaryBeside(const std::filesystem::path& ATarget, std::filesystem::path& ATemporary) {
  static constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device device;
  std::mt19937 random(device());
  const std::filesystem::path folder = ATarget.parent_path();
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    // Cut so that the name stays within the file system's limit (255 bytes)
    // whatever the target's length.
    std::string name(1, '.');
    name += ATarget.filename().string().substr(0, 200);
    name += '.';
    for (int i = 0; i < 8; ++i) name += Digits[random() % (sizeof(Digits) - 1)];
    ATemporary = folder / name;
    const int fd = ::open(ATemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    error = errno;
  }
  RaiseFileError("Cannot create file", ATarget, error);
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

}  // namespace

void SaveFileReplacing(const std::filesystem::path& AFileName, const void* AData, size_t ASize) {
  std::filesystem::path temporary;
  const int file = CreateTemporaryBeside(AFileName, temporary);
  // A file being replaced keeps its permissions; a link is replaced by a
  // plain file, and what it pointed to stays as it was.
  struct stat old;
  if (::lstat(AFileName.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(file, old.st_mode & 07777);
  int error = WriteAll(file, static_cast<const uint8_t*>(AData), ASize);
  // Flushed before the rename, so that a crash leaves the old file or the
  // whole new one, never an empty file under the target's name.
  if (error == 0 && ::fsync(file) != 0) error = errno;
  if (::close(file) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), AFileName.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
    RaiseFileError("Cannot replace file", AFileName, error);
  }
  if (error != 0) {
    ::unlink(temporary.c_str());
    RaiseFileError("Cannot write file", AFileName, error);
  }
}
