#include "core/CvStream.h"

#include "core/CvExceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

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
  auto fail = [&AFileName](int AError) {
    throw Exception("Cannot create file \"" + AFileName.string() + "\". " + std::strerror(AError));
  };
  std::FILE* file = std::fopen(AFileName.c_str(), "wb");
  if (!file) fail(errno);
  bool written = FData.empty() || std::fwrite(FData.data(), 1, FData.size(), file) == FData.size();
  int error = written ? 0 : errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) fail(error);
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

void SaveStreamTree(TCvStream& AStream, const std::filesystem::path& AFileName) {
  std::string name = AFileName.filename().string();
  AStream.AdjustFileName(name);
  AStream.SetFileName(name);
  std::filesystem::path saved = AFileName.parent_path() / name;
  AStream.SaveToFile(saved);
  for (int32_t i = 0; i < AStream.SubStreamCount(); ++i) {
    TCvStream& sub = *AStream.GetSubStream(i);
    std::filesystem::path subName = saved;
    subName.replace_extension("." + sub.Extension());
    SaveStreamTree(sub, subName);
  }
}
