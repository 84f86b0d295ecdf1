#pragma once
// The output files of one conversion, held in memory until they are saved.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TCvStreamList;

enum class TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

// An in-memory byte stream tagged with the extension (without the dot) its
// file is saved under. Sub-streams are companion files saved beside it under
// the same name with their own extensions.
class TCvStream {
public:
  explicit TCvStream(std::string AExtension);
  TCvStream(const TCvStream&) = delete;
  TCvStream& operator=(const TCvStream&) = delete;
  virtual ~TCvStream();

  // Called before saving with the file name (without folder); a stream may
  // change the name it is saved under.
  virtual void AdjustFileName(std::string& AFileName);
  // Called with the final file name (without folder) before the bytes are
  // written; formats that store their own name put it into their header here.
  virtual void SetFileName(const std::string& AFileName);

  const std::string& Extension() const { return FExtension; }

  // Memory stream. The position may lie past the end: reading there gives
  // nothing and writing there first fills the gap with zero bytes.
  int64_t Size() const { return static_cast<int64_t>(FData.size()); }
  // Growing adds zero bytes; a position past the new end moves to the end.
  void SetSize(int64_t ASize);
  int64_t Position() const { return FPosition; }
  void SetPosition(int64_t APosition) { FPosition = APosition; }
  // Returns the new position.
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin);
  // Return the number of bytes moved; the position advances by it.
  int64_t Read(void* ABuffer, int64_t ACount);
  int64_t Write(const void* ABuffer, int64_t ACount);
  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }
  // Writes the bytes to a file, replacing an existing one (SaveFileReplacing).
  void SaveToFile(const std::filesystem::path& AFileName) const;

  // Companion files; nullptr until the first is added.
  TCvStreamList* SubStreams() const { return FSubStreams.get(); }
  // Takes ownership and appends.
  void AddSubStream(std::unique_ptr<TCvStream> AStream);
  // Appends a new stream of ASize zero bytes and returns it.
  TCvStream* AddNewSubStream(const std::string& AExtension, int32_t ASize);
  int32_t SubStreamCount() const;
  // An index outside the sub-streams is an internal error.
  TCvStream* GetSubStream(int32_t AIndex) const;

private:
  TCvStreamList& EnsureSubStreams();

  std::string FExtension;
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
  std::unique_ptr<TCvStreamList> FSubStreams;
};

// An ordered list that owns its streams; the first is the main file.
class TCvStreamList {
public:
  TCvStreamList();
  TCvStreamList(const TCvStreamList&) = delete;
  TCvStreamList& operator=(const TCvStreamList&) = delete;
  // Frees the streams from the first to the last.
  ~TCvStreamList();

  // Appends a new stream; ASize > 0 gives that many zero bytes, the position
  // staying at 0.
  TCvStream* Add(const std::string& AExtension, int32_t ASize);
  // The same with every byte set to AFill.
  TCvStream* AddFilled(const std::string& AExtension, int32_t ASize, uint8_t AFill);
  // Takes ownership of a stream made elsewhere and returns its index.
  int32_t AddStream(std::unique_ptr<TCvStream> AStream);

  int32_t Count() const { return static_cast<int32_t>(FStreams.size()); }
  // An index outside the list is an internal error.
  TCvStream* GetStream(int32_t AIndex) const;
  const std::string& GetExtension(int32_t AIndex) const;

private:
  std::vector<std::unique_ptr<TCvStream>> FStreams;
};

// One file of a save: where it goes and its bytes, which must stay valid
// until the save returns.
struct TCvFileToSave {
  std::filesystem::path FileName;
  const void* Data = nullptr;
  size_t Size = 0;
};

// Writes files as one save, all of them or none: each goes to a new file in
// its folder, and only when every one is complete do they take their
// targets' names. On any failure every old file is as it was, no new file
// is left behind, and the message names the target and the cause ("Cannot
// create file", "Cannot write file", "Cannot replace file").
// An existing file keeps its permissions and owner; one the user may not
// write is refused, as a direct write would be. Where the folder refuses new
// files (or the owner cannot be kept) an existing writable file is written in
// place, and put back should a later file of the save fail.
// A symbolic link at a target is replaced, not followed.
void SaveFilesReplacing(const std::vector<TCvFileToSave>& AFiles);
// The same for one file.
void SaveFileReplacing(const std::filesystem::path& AFileName, const void* AData, size_t ASize);
inline void SaveFileReplacing(const std::filesystem::path& AFileName, const std::vector<uint8_t>& ABytes) {
  SaveFileReplacing(AFileName, ABytes.data(), ABytes.size());
}

// Saves a stream as AFileName: the name (without folder) goes through
// AdjustFileName (unless AAdjustFileName is false: the batch conversion keeps
// its names as they are) and SetFileName, the bytes are written to the folder
// plus that name, then every sub-stream is saved the same way under the saved
// name with its extension replaced by the sub-stream's. The files are saved
// as one (SaveFilesReplacing).
void SaveStreamTree(TCvStream& AStream, const std::filesystem::path& AFileName, bool AAdjustFileName = true);
