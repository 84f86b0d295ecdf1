#pragma once
// Readers of ZX Spectrum tape images (TAP, TZX), memory snapshots (SZX, SP,
// SNA, Z80) and input recordings (RZX) that find the screen memory inside
// the file and hand it, as a small in-memory file "screen.scr", to the plain
// screen reader that decodes it. The outer reader shows the inner reader's
// description and palette choices and forwards Load to it.
//
// These files come from other programs and are untrusted: every length,
// count and offset is checked against the bytes present before anything is
// skipped, copied or inflated, so a damaged file is declined (or shows a
// screen made of intact bytes inside it), never read outside its buffer.
#include <cstdint>
#include <memory>

#include "app/sources/CvByteReaders.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformZxSpectrumSnapshot {

constexpr int32_t ZxSnapshotScreenSize = 6912;

// The common base: InnerSource is "screen.scr" over the screen bytes (its
// own copy where the screen had to be unpacked), InnerEngine the screen
// reader over it. The reader keeps no default extension of its own.
class TCvBaseZxSpectrumSnapshotEngine : public TCvSourceEngineWithSubEngine {
public:
  using TCvSourceEngineWithSubEngine::TCvSourceEngineWithSubEngine;
  // Takes over the inner reader's description and choices (CopyFromInner).
  void AfterConstruction() override;

protected:
  // Platform, format, suffix, texts, geometry, palette and its layout, pixel
  // aspects, palette types and calculations of InnerEngine.
  void CopyFromInner();
  // InnerSource := "screen.scr" over AData (not owned) or over ABuffer (owned);
  // InnerEngine := a standard colour screen reader over it.
  void OpenColorScreen(const uint8_t* AData);
  void OpenColorScreen(std::unique_ptr<uint8_t[]> ABuffer);
};

// ".tap": the first data block of 6144 or 6912 bytes with a good checksum.
class TCvZxSpectrumTAPEngine : public TCvBaseZxSpectrumSnapshotEngine {
public:
  explicit TCvZxSpectrumTAPEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".tzx": the first standard or turbo data block of 6914 bytes.
class TCvZxSpectrumTZXEngine : public TCvBaseZxSpectrumSnapshotEngine {
public:
  explicit TCvZxSpectrumTZXEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".szx": RAM page 5, or 7 when the 128K paging register shows the shadow screen.
class TCvZxSpectrumSZXEngine : public TCvBaseZxSpectrumSnapshotEngine {
public:
  explicit TCvZxSpectrumSZXEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".rzx": the SNA or Z80 snapshot embedded in the recording, read by that reader.
class TCvZxSpectrumRZXEngine : public TCvBaseZxSpectrumSnapshotEngine {
public:
  explicit TCvZxSpectrumRZXEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".sp": the screen right after the 38-byte header.
class TCvZxSpectrumSPEngine : public TCvBaseZxSpectrumSnapshotEngine {
public:
  explicit TCvZxSpectrumSPEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".sna" of 48K or 128K: always RAM bank 5, right after the 27-byte header.
class TCvZxSpectrumSNAEngine : public TCvBaseZxSpectrumSnapshotEngine {
public:
  explicit TCvZxSpectrumSNAEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".z80", ".slt" of versions 1 to 3: page 8, or 10 for a 128K shadow screen.
class TCvZxSpectrumZ80Engine : public TCvBaseZxSpectrumSnapshotEngine {
public:
  explicit TCvZxSpectrumZ80Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// --- Tape helpers ---

// The reader class (black and white for 6144 bytes, colour for 6912) that
// takes ASize bytes at AData as "screen.scr", or null. Never raises.
const TCvSourceEngineClass* FindScreenReaderClass(const uint8_t* AData, int32_t ASize);
// True when the XOR of the first ALength - 1 bytes equals the last one.
bool CheckTapChecksum(const uint8_t* ABlock, int32_t ALength);
// The screen reader class for the first suitable data block of a TAP file,
// with the block's contents in AData and ASize; null when the walk meets
// damage or the end first.
const TCvSourceEngineClass* FindTapScreenBlock(const TCvLoadSource& ASource, const uint8_t*& AData,
                                               int32_t& ASize);
// "ZXTape!" followed by 0x1A or 0x00.
bool IsTzxSignature(const uint8_t* AData, int32_t ASize);
// The 6912 screen bytes inside a TZX file, or null.
const uint8_t* FindTzxScreen(const uint8_t* AData, int32_t ASize);

// --- Snapshot helpers ---

// A new 6912-byte copy of the screen of an SZX file, or null.
std::unique_ptr<uint8_t[]> FindSzxScreen(const uint8_t* AData, int32_t ASize);
// The first snapshot block of an RZX file as a file "Snapshot.sna" or
// "Snapshot.z80" (owning its bytes when they had to be inflated) and the
// reader of that kind over it; False, with both left empty, when there is
// none the reader takes.
bool FindRzxSnapshot(const uint8_t* AData, int32_t ASize, std::unique_ptr<TCvMemoryLoadSource>& ASource,
                     std::unique_ptr<TCvSourceEngine>& AEngine);
// Embedded snapshots larger than this are refused before anything is
// allocated; the largest SNA file is 147487 bytes.
constexpr uint32_t CvRzxMaxSnapshotSize = 4u * 1024u * 1024u;
// The 38-byte SP header of a file of ASize bytes.
bool IsSpHeader(const uint8_t* AData, int32_t ASize);
// A new 6912-byte copy of the screen of a Z80 file, or null.
std::unique_ptr<uint8_t[]> FindZ80Screen(const uint8_t* AData, int32_t ASize);

// The run-length decoding of Z80 memory: 0xED 0xED n v is n copies of v,
// any other byte stands for itself.
struct TCvZ80RleState {
  uint8_t Value = 0;   // pending value
  int32_t Count = 0;   // pending copies
  bool Ended = false;  // the data ran out
};
bool ReadZ80RleByte(TCvByteReader& AReader, TCvZ80RleState& AState, uint8_t& AByte);
// 6912 bytes expanded from the reader's position, or null when the data end first.
std::unique_ptr<uint8_t[]> ReadZ80PackedScreen(TCvByteReader& AReader);
// The next 6912 bytes copied, or null.
std::unique_ptr<uint8_t[]> ReadZ80RawScreen(TCvByteReader& AReader);

// Fills the list of screen readers the tape reader chooses from, then
// registers the seven readers: TAP, TZX, SZX, RZX, SP, SNA, Z80.
void RegisterZxSpectrumSnapshotSourceEngines();

}  // namespace CvOpenPlatformZxSpectrumSnapshot
