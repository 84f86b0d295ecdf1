#pragma once
// The UI framework's stream classes that the shell library builds on: the
// abstract stream, the stream over an open file handle, and memory streams
// (one over memory it does not own, one that owns and grows its memory).
#include "core/CvExceptions.h"
#include "core/CvStream.h"

#include <cstdint>
#include <vector>

class TStream {
public:
  virtual ~TStream() = default;
  // The number of bytes moved; fewer than asked at the end of the data.
  virtual int32_t Read(void* ABuffer, int32_t ACount) = 0;
  virtual int32_t Write(const void* ABuffer, int32_t ACount) = 0;
  // The new position.
  virtual int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) = 0;
  // By default: seek to the end and back.
  virtual int64_t GetSize();
  // Does nothing unless the stream supports it.
  virtual void SetSize(int64_t ASize);

  int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t APosition) { Seek(APosition, TSeekOrigin::soBeginning); }
  // Exactly ACount bytes or EReadError / EWriteError.
  void ReadBuffer(void* ABuffer, int64_t ACount);
  void WriteBuffer(const void* ABuffer, int64_t ACount);
};

// A stream over an open file descriptor (-1: none).
class THandleStream : public TStream {
public:
  explicit THandleStream(int AHandle = -1) : FHandle(AHandle) {}
  int32_t Read(void* ABuffer, int32_t ACount) override;
  int32_t Write(const void* ABuffer, int32_t ACount) override;
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  void SetSize(int64_t ASize) override;
  int GetHandle() const { return FHandle; }

protected:
  int FHandle;
};

// Reads and positions over memory set with SetPointer; writes nothing.
class TCustomMemoryStream : public TStream {
public:
  int32_t Read(void* ABuffer, int32_t ACount) override;
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  int64_t GetSize() override { return FSize; }
  const uint8_t* GetMemory() const { return FMemory; }

protected:
  void SetPointer(const void* AMemory, int64_t ASize);
  const uint8_t* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

// Owns its memory, grows on writes and SetSize.
class TMemoryStream : public TCustomMemoryStream {
public:
  int32_t Write(const void* ABuffer, int32_t ACount) override;
  void SetSize(int64_t ASize) override;
  uint8_t* GetMemory() { return FData.data(); }

private:
  std::vector<uint8_t> FData;
};
