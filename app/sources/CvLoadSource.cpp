// Load sources: files and memory blocks that readers work on, companion
// files of the same folder, and the unwrapping of +3DOS, Pack-Ice and Hobeta.
#include <algorithm>
#include <fstream>
#include <system_error>

#include "app/sources/CvDepack.h"
#include "app/sources/CvSourceEngines.h"
#include "core/CvAnsi.h"

namespace fs = std::filesystem;

namespace {

// The name every unwrapped file goes by; its extension gives readers no evidence.
const char* const CvInnerFileName = "file.dat";

char32_t LowerCodePoint(char32_t C) {
  if (C >= 'A' && C <= 'Z') return C + 0x20;
  if (C >= 0xC0 && C <= 0xDE && C != 0xD7) return C + 0x20;    // Latin-1
  if (C >= 0x391 && C <= 0x3A9 && C != 0x3A2) return C + 0x20;  // Greek
  if (C >= 0x410 && C <= 0x42F) return C + 0x20;                // Cyrillic
  if (C >= 0x400 && C <= 0x40F) return C + 0x50;                // Cyrillic with marks
  return C;
}

// Names a reader may ask for: a plain name inside the folder, nothing that
// could lead out of it.
bool IsPlainFileName(const std::string& AName) {
  return !AName.empty() && AName.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
         AName.find("..") == std::string::npos;
}

bool IsRegularFile(const fs::path& APath) {
  std::error_code error;
  return fs::is_regular_file(APath, error);
}

// The file of AFolder named AName, matched exactly or else ignoring case
// (files written elsewhere often differ in case); empty when there is none.
// Of several names that differ only in case, the smallest wins, so the
// choice does not depend on the order of the directory.
fs::path ResolveInFolder(const fs::path& AFolder, const std::string& AName) {
  const fs::path exact = AFolder / fs::path(AName);
  if (IsRegularFile(exact)) return exact;
  const std::string wanted = LowerCaseText(AName);
  std::error_code error;
  fs::directory_iterator it(AFolder.empty() ? fs::path(".") : AFolder, error);
  if (error) return {};
  fs::path found;
  std::string foundName;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return {};
    const std::string name = it->path().filename().string();
    if (LowerCaseText(name) != wanted || !IsRegularFile(it->path())) continue;
    if (found.empty() || name < foundName) {
      found = it->path();
      foundName = name;
    }
  }
  return found;
}

}  // namespace

std::string LowerCaseText(std::string_view AText) {
  std::string result;
  result.reserve(AText.size());
  size_t i = 0;
  while (i < AText.size()) {
    const uint8_t lead = uint8_t(AText[i]);
    // Only two-byte sequences hold letters this folds; everything else is copied.
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < AText.size() && (uint8_t(AText[i + 1]) & 0xC0) == 0x80) {
      const char32_t code = (char32_t(lead & 0x1F) << 6) | (uint8_t(AText[i + 1]) & 0x3F);
      AppendUtf8(result, LowerCodePoint(code));
      i += 2;
    } else {
      result.push_back(lead < 0x80 ? char(LowerCodePoint(lead)) : AText[i]);
      ++i;
    }
  }
  return result;
}

std::string LowerExtension(std::string_view AName) {
  const size_t dot = AName.find_last_of(".\\/");
  if (dot == std::string_view::npos || AName[dot] != '.') return {};
  return LowerCaseText(AName.substr(dot));
}

// ---------------------------------------------------------------------------

TCvLoadSource::~TCvLoadSource() = default;

void TCvLoadSource::SetFile(std::string AName, const uint8_t* AData, int32_t ASize) {
  if (ASize < 0 || (!AData && ASize != 0)) RaiseInternalError();
  FExtension = LowerExtension(AName);
  FName = std::move(AName);
  FData = AData;
  FSize = ASize;
}

std::string TCvLoadSource::CompoundExtension() const {
  const std::string extension = LowerExtension(FName);
  if (extension.empty()) return {};
  return LowerExtension(std::string_view(FName).substr(0, FName.size() - extension.size()));
}

const TCvLoadSourceRec* TCvLoadSource::FindCompanion(const std::string&) { return nullptr; }

std::unique_ptr<TCvSourceEngineList> TCvLoadSource::FindEngines() { return FindEngines(SourceEngineRegistry()); }

std::unique_ptr<TCvSourceEngineList> TCvLoadSource::FindEngines(const TCvSourceEngineClassList& AClassList) {
  std::unique_ptr<TCvSourceEngineList> result = MatchEngines(AClassList);
  // Unwrapping happens once: an inner file is never unwrapped again.
  if (result->GetCount() > 0 || FInner) return result;

  const TCvByteView bytes = Bytes();
  std::unique_ptr<TCvMemoryLoadSource> inner;
  if (FSize > 128 && IsPlus3DosFile(FData, FSize)) {
    inner = std::make_unique<TCvMemoryLoadSource>(CvInnerFileName, bytes.Ptr(128, FSize - 128), FSize - 128);
  }
  // An unpacked file is held to the size of files read from disk: a few
  // kilobytes may claim tens of megabytes, and every reader would look at them.
  if (!inner && FSize > 12 && IsIceHeader(FData, FSize) && GetIceUnpackedSize(FData) < CvMaxLoadSourceSize) {
    // A Pack-Ice file that does not unpack counts as no Pack-Ice file.
    try {
      const uint32_t unpackedSize = GetIceUnpackedSize(FData);
      std::unique_ptr<uint8_t[]> buffer(new uint8_t[unpackedSize]);
      TCvBackwardBitReader reader;
      if (DepackIce(reader, FData, FSize, buffer.get(), int32_t(unpackedSize)))
        inner = std::make_unique<TCvMemoryLoadSource>(CvInnerFileName, std::move(buffer), int32_t(unpackedSize));
    } catch (...) {
      inner.reset();
    }
  }
  if (!inner && FSize >= 18 && IsHobetaFile(FData, FSize)) {
    const int32_t length = bytes.Word(11);
    inner = std::make_unique<TCvMemoryLoadSource>(CvInnerFileName, bytes.Ptr(17, length), length);
  }
  if (!inner) return result;

  result.reset();
  FInner = std::move(inner);
  return FInner->MatchEngines(AClassList);
}

// ---------------------------------------------------------------------------

TCvFileLoadSource::TCvFileLoadSource(const fs::path& AFileName) : FFolder(AFileName.parent_path()) {
  // The file the user chose is read under its own name, whatever it holds.
  if (const TCvLoadSourceRec* rec = LoadCompanion(AFileName.filename().string()))
    SetFile(rec->Name, rec->Data, rec->Size);
}

TCvFileLoadSource::~TCvFileLoadSource() {
  FInner.reset();  // engines of the inner file go first, then the buffers
  while (!FCompanions.empty()) FCompanions.pop_back();
}

const TCvLoadSourceRec* TCvFileLoadSource::FindCompanion(const std::string& AName) {
  if (!IsPlainFileName(AName)) return nullptr;
  return LoadCompanion(AName);
}

const TCvLoadSourceRec* TCvFileLoadSource::LoadCompanion(const std::string& AName) {
  if (AName.empty()) return nullptr;
  const std::string wanted = LowerCaseText(AName);
  for (const auto& companion : FCompanions)
    if (LowerCaseText(companion->Rec.Name) == wanted) return &companion->Rec;

  // Missing, unreadable and too large files give nothing and are not
  // remembered, so a later request looks again.
  try {
    const fs::path path = ResolveInFolder(FFolder, AName);
    if (path.empty()) return nullptr;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return nullptr;
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    if (size < 0 || size >= CvMaxLoadSourceSize) return nullptr;
    stream.seekg(0, std::ios::beg);
    auto companion = std::make_unique<TCompanion>();
    companion->Buffer.reset(new uint8_t[size_t(size)]);
    if (size > 0) {
      stream.read(reinterpret_cast<char*>(companion->Buffer.get()), size);
      if (!stream || stream.gcount() != size) return nullptr;
    }
    companion->Rec.Name = AName;
    companion->Rec.Extension = LowerExtension(AName);
    companion->Rec.Data = companion->Buffer.get();
    companion->Rec.Size = int32_t(size);
    FCompanions.push_back(std::move(companion));
    return &FCompanions.back()->Rec;
  } catch (...) {
    return nullptr;
  }
}

// ---------------------------------------------------------------------------

TCvMemoryLoadSource::TCvMemoryLoadSource(std::string AName, const uint8_t* AData, int32_t ASize) {
  SetFile(std::move(AName), AData, ASize);
}

TCvMemoryLoadSource::TCvMemoryLoadSource(std::string AName, std::unique_ptr<uint8_t[]> AData, int32_t ASize)
    : FOwned(std::move(AData)) {
  SetFile(std::move(AName), FOwned.get(), ASize);
}

TCvMemoryLoadSource::~TCvMemoryLoadSource() { FInner.reset(); }

// ---------------------------------------------------------------------------

bool IsPlus3DosFile(const uint8_t* AData, int32_t ASize) {
  if (!AData || ASize < 128) return false;
  const TCvByteView header(AData, 128);
  if (!header.Matches(0, "PLUS3DOS\x1A", 9)) return false;
  if (header.LongWord(11) != uint32_t(ASize)) return false;
  uint32_t sum = 0;
  for (int i = 0; i < 127; ++i) sum += header[i];
  return uint8_t(sum) == header[127];
}

bool IsHobetaFile(const uint8_t* AData, int32_t ASize) {
  if (!AData || ASize < 17) return false;
  const TCvByteView header(AData, 17);
  const uint32_t length = header.Word(11);
  const uint32_t occupied = header.Word(13);
  if (length == 0) return false;
  if (occupied < 256 || occupied % 256 != 0 || occupied != (length + 255) / 256 * 256) return false;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < 15; ++i) sum += 257 * header[i] + i;
  if (uint16_t(sum) != header.Word(15)) return false;
  return int64_t(ASize) == int64_t(occupied) + 17;
}

std::unique_ptr<TCvSourceEngineList> FindNativeEngines(const fs::path& AFileName,
                                                       std::unique_ptr<TCvFileLoadSource>& ASource) {
  ASource = std::make_unique<TCvFileLoadSource>(AFileName);
  if (ASource->Size() == 0) throw EUnknownImageType();
  std::unique_ptr<TCvSourceEngineList> result = ASource->FindEngines();
  if (result->GetCount() == 0) throw EUnknownImageType();
  return result;
}
