// Readers of ZX Spectrum tapes, snapshots and recordings. Each walks the
// container with a byte reader whose reads answer False at the end of the
// data; lengths taken from the file are compared with what remains before
// they are skipped or handed on, so no value in the file can move a read
// outside it.
#include "platforms/zx/CvOpenPlatformZXSnapshot.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <typeindex>
#include <vector>

#include "app/sources/CvZLib.h"
#include "platforms/zx/CvOpenPlatformZXScreens.h"

namespace CvOpenPlatformZxSpectrumSnapshot {

using CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumBWEngine;
using CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumColorEngine;

namespace {

// Name given to each memory source made over a screen found inside a container; no file on disk
// carries it.
const char* const CvInnerScreenName = "screen.scr";

// The screen readers a tape data block is offered to, with the C++ type of
// each so that a matched engine leads back to its class. Filled by the
// unit's registration.
struct TScreenReaders {
  // Classes[i] and Types[i] describe the same reader: AddScreenReader grows both vectors together,
  // so an index found in Types picks its class entry.
  TCvSourceEngineClassList Classes;
  std::vector<std::type_index> Types;
};

// Function-local static, created on first call and filled by
// RegisterZxSpectrumSnapshotSourceEngines; while Types is empty, FindScreenReaderClass can only
// answer nullptr.
TScreenReaders& SnapshotScreenReaders() {
  static TScreenReaders readers;
  return readers;
}

template <class T>
void AddScreenReader(TScreenReaders& AReaders, const char* AName) {
  // Push order is the order of the parallel vectors; both lines must stay together to keep the
  // indices aligned.
  AReaders.Classes.push_back(SourceEngineClass<T>(AName));
  AReaders.Types.emplace_back(typeid(T));
}

// Skips ACount bytes when that many remain; False (and the walk ends) when
// not. Counts are unsigned so that no length in a file can wrap into a
// backward or negative skip.
bool SkipChecked(TCvByteReader& AReader, uint64_t ACount) {
  // A negative Remaining counts as nothing left. Example: 10 bytes remaining and a count of
  // 0xFFFFFFFF from a 32-bit field answer False instead of skipping; the int32_t cast below is
  // reached only for counts no larger than Remaining.
  if (AReader.Remaining < 0 || ACount > uint64_t(AReader.Remaining)) return false;
  AReader.Skip(int32_t(ACount));
  return true;
}

// Little-endian. Example: bytes 02 1B 00 give 0x001B02 = 6914, the length of a screen data block.
uint32_t Read24(const uint8_t* P) { return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16); }
uint16_t Read16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }

// The standard and turbo data blocks that hold a whole screen: flag byte,
// 6912 screen bytes, checksum.
constexpr uint32_t CvTzxScreenBlockLength = ZxSnapshotScreenSize + 2;

// A data block whose length is ALength: the screen when it is one (all of
// its bytes present), else the block is skipped. False ends the walk.
bool TakeTzxDataBlock(TCvByteReader& AReader, uint32_t ALength, const uint8_t*& AScreen) {
  // Every other length, including a flag-and-checksum-only block, is stepped over whole. The
  // checksum after a taken screen is never read, because a found screen ends the walk.
  if (ALength != CvTzxScreenBlockLength) return SkipChecked(AReader, ALength);
  // Steps over the flag byte so AScreen points at the first screen byte.
  if (!SkipChecked(AReader, 1)) return false;
  return AReader.GetPointer(AScreen, ZxSnapshotScreenSize);
}

// Holds exactly one screen; its bytes start undefined until a reader fills them.
std::unique_ptr<uint8_t[]> NewScreenBuffer() { return std::unique_ptr<uint8_t[]>(new uint8_t[ZxSnapshotScreenSize]); }

// 0..255 read as a lower-case ASCII letter where it is one.
char LowerAscii(uint8_t AChar) { return char(AChar >= 'A' && AChar <= 'Z' ? AChar + 32 : AChar); }

// Callers reach this only after a signature check and a successful screen search, which is why
// content and exact size are granted; the extension adds its flag only when it matches.
TCvDetectResult ContentAndSize(const TCvLoadSource& ASource, const char* AExtension) {
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == AExtension) result |= TCvDetectFlag::Extension;
  return result;
}

// The full evidence, returned by the readers that demand the extension and then check the content
// (TAP, SNA, Z80).
constexpr TCvDetectResult CvAllEvidence =
    TCvDetectFlag::Content | TCvDetectFlag::Extension | TCvDetectResult(TCvDetectFlag::ExactSize);

}  // namespace

// ---------------------------------------------------------------------------
// Base

void TCvBaseZxSpectrumSnapshotEngine::AfterConstruction() {
  // The base step runs first and the copy after it, so each property below ends up with the inner
  // engine's value, whatever the base left in the field.
  TCvSourceEngine::AfterConstruction();
  CopyFromInner();
}

void TCvBaseZxSpectrumSnapshotEngine::CopyFromInner() {
  // Every constructor must have made FInnerEngine before this runs; a missing engine is an
  // internal error, not an empty picture.
  if (!FInnerEngine) RaiseInternalError();
  const TCvSourceEngine& inner = *FInnerEngine;
  FPlatformName = inner.PlatformName();
  FFormatName = inner.FormatName();
  FSuffix = inner.Suffix();
  FAuthor = inner.Author();
  FComment = inner.Comment();
  FDetails = inner.Details();
  FWidth = inner.Width();
  FHeight = inner.Height();
  FBits = inner.Bits();
  // Assigned into the existing palette object rather than replacing it.
  FPalette->Assign(inner.Palette());
  FPaletteColumns = inner.PaletteColumns();
  FPixelAspects = inner.PixelAspects();
  FDefaultPixelAspect = inner.DefaultPixelAspect();
  FPaletteTypes = inner.PaletteTypes();
  FPaletteType = inner.PaletteType();
  FCalculations = inner.Calculations();
  FCalculation = inner.Calculation();
}

void TCvBaseZxSpectrumSnapshotEngine::OpenColorScreen(const uint8_t* AData) {
  // A null pointer here means the container search found no screen, so the failure surfaces as a
  // constructor error.
  if (!AData) RaiseInternalError();
  FInnerSource = std::make_unique<TCvMemoryLoadSource>(CvInnerScreenName, AData, ZxSnapshotScreenSize);
  // Always the colour reader, whatever container the screen came from.
  FInnerEngine = SourceEngineClass<TCvZxSpectrumColorEngine>("TCvZxSpectrumColorEngine").Create(*FInnerSource);
}

void TCvBaseZxSpectrumSnapshotEngine::OpenColorScreen(std::unique_ptr<uint8_t[]> ABuffer) {
  if (!ABuffer) RaiseInternalError();
  // The source owns the copy, so it is freed after the engine that reads it.
  FInnerSource = std::make_unique<TCvMemoryLoadSource>(CvInnerScreenName, std::move(ABuffer), ZxSnapshotScreenSize);
  FInnerEngine = SourceEngineClass<TCvZxSpectrumColorEngine>("TCvZxSpectrumColorEngine").Create(*FInnerSource);
}

// ---------------------------------------------------------------------------
// Tapes

const TCvSourceEngineClass* FindScreenReaderClass(const uint8_t* AData, int32_t ASize) {
  // Any exception raised while matching is swallowed; the block then counts as holding no screen.
  try {
    const TScreenReaders& readers = SnapshotScreenReaders();
    TCvMemoryLoadSource source(CvInnerScreenName, AData, ASize);
    // Only the registered screen readers are candidates, so the payload must be one that the
    // black-and-white or the colour reader detects.
    std::unique_ptr<TCvSourceEngineList> list = source.MatchEngines(readers.Classes);
    if (list->GetCount() == 0) return nullptr;
    TCvSourceEngine* first = list->GetEngine(0);
    // The dynamic type of the first match is looked up in Types to get back to its entry in
    // Classes.
    const std::type_index type(typeid(*first));
    for (size_t i = 0; i < readers.Types.size(); ++i)
      if (readers.Types[i] == type) return &readers.Classes[i];
  } catch (...) {
  }
  return nullptr;
}

bool CheckTapChecksum(const uint8_t* ABlock, int32_t ALength) {
  if (!ABlock || ALength < 1) return false;
  uint8_t sum = 0;
  // The XOR of every byte but the last, flag byte included, must equal the last byte. Example:
  // block 00 03 03 passes because 00 ^ 03 = 03.
  for (int32_t i = 0; i < ALength - 1; ++i) sum ^= ABlock[i];
  return sum == ABlock[ALength - 1];
}

const TCvSourceEngineClass* FindTapScreenBlock(const TCvLoadSource& ASource, const uint8_t*& AData,
                                               int32_t& ASize) {
  AData = nullptr;
  ASize = 0;
  TCvByteReader reader;
  reader.Init(ASource.Data(), ASource.Size());
  for (;;) {
    uint16_t length;
    const uint8_t* block;
    // A length under 2 cannot hold flag and checksum; running out of blocks or a length past the
    // end of the file ends the search with no screen.
    if (!reader.ReadWord(length) || length < 2 || !reader.GetPointer(block, length)) return nullptr;
    if (!CheckTapChecksum(block, length)) return nullptr;
    if (block[0] == 0) continue;  // a header block
    // Any flag other than 0 or 255 stops the walk instead of being skipped.
    if (block[0] != 255) return nullptr;
    // Flag and checksum only: there is no payload to test.
    if (length == 2) continue;
    // The payload leaves out flag and checksum: a 6914-byte block offers 6912 bytes, a 6146-byte
    // one offers 6144.
    if (const TCvSourceEngineClass* found = FindScreenReaderClass(block + 1, length - 2)) {
      AData = block + 1;
      ASize = length - 2;
      return found;
    }
  }
}

bool IsTzxSignature(const uint8_t* AData, int32_t ASize) {
  if (!AData || ASize < 8) return false;
  // Seven signature bytes, then 0x1A or 0x00 as the eighth.
  return std::memcmp(AData, "ZXTape!", 7) == 0 && (AData[7] == 0x1A || AData[7] == 0x00);
}

const uint8_t* FindTzxScreen(const uint8_t* AData, int32_t ASize) {
  // The 10 skipped bytes are the file header that begins with the signature checked by
  // IsTzxSignature.
  if (!AData || ASize < 10) return nullptr;
  TCvByteReader reader;
  reader.Init(AData, ASize);
  reader.Skip(10);
  // Sized for the longest fixed part read into it, the 18 bytes of block 0x11.
  uint8_t head[18];
  for (;;) {
    uint8_t id, count8;
    uint16_t count16;
    uint32_t count32;
    const uint8_t* screen = nullptr;
    if (!reader.ReadByte(id)) return nullptr;
    bool more;
    switch (id) {
      case 0x10:  // standard speed data: pause, length
        // The data length is the second word of the 4 fixed bytes.
        more = reader.ReadBuffer(head, 4) && TakeTzxDataBlock(reader, Read16(head + 2), screen);
        break;
      case 0x11:  // turbo speed data: timings, used bits, pause, 24-bit length
        // The 24-bit length sits in bytes 15..17 of the 18 fixed bytes.
        more = reader.ReadBuffer(head, 18) && TakeTzxDataBlock(reader, Read24(head + 15), screen);
        break;
      case 0x12:  // pure tone
        more = SkipChecked(reader, 4);
        break;
      case 0x13:  // pulse sequence
        // 2u * count8 is at most 510 and is computed unsigned before the bounds check.
        more = reader.ReadByte(count8) && SkipChecked(reader, 2u * count8);
        break;
      case 0x14:  // pure data
        more = reader.ReadBuffer(head, 10) && SkipChecked(reader, Read24(head + 7));
        break;
      case 0x15:  // direct recording
        more = reader.ReadBuffer(head, 8) && SkipChecked(reader, Read24(head + 5));
        break;
      case 0x16:
      case 0x17:
      case 0x18:
      case 0x19:
      case 0x2A:
      case 0x2B:  // blocks that start with their 32-bit length
        // Even a 32-bit length near 4 GiB only makes SkipChecked answer False.
        more = reader.ReadLongWord(count32) && SkipChecked(reader, count32);
        break;
      case 0x20:
      case 0x23:
      case 0x24:  // pause, jump, loop start
        more = SkipChecked(reader, 2);
        break;
      case 0x22:
      case 0x25:
      case 0x27:  // group end, loop end, return
        more = true;
        break;
      case 0x26:  // call sequence
        more = reader.ReadWord(count16) && SkipChecked(reader, 2u * count16);
        break;
      case 0x28:  // select block
      case 0x32:  // archive info
        more = reader.ReadWord(count16) && SkipChecked(reader, count16);
        break;
      case 0x21:
      case 0x30:  // group start, text description
        more = reader.ReadByte(count8) && SkipChecked(reader, count8);
        break;
      case 0x31:  // message: time, then text
        more = SkipChecked(reader, 1) && reader.ReadByte(count8) && SkipChecked(reader, count8);
        break;
      case 0x33:  // hardware type
        more = reader.ReadByte(count8) && SkipChecked(reader, 3u * count8);
        break;
      case 0x35:  // custom info: identification, 32-bit length
        more = SkipChecked(reader, 16) && reader.ReadLongWord(count32) && SkipChecked(reader, count32);
        break;
      case 0x5A:  // glue
        more = SkipChecked(reader, 9);
        break;
      default:  // a block this walk does not know how to step over
        return nullptr;
    }
    // A found screen wins at once; otherwise a False from any read or skip ends the walk with
    // nothing.
    if (screen) return screen;
    if (!more) return nullptr;
  }
}

TCvZxSpectrumTAPEngine::TCvZxSpectrumTAPEngine(TCvLoadSource& ASource) : TCvBaseZxSpectrumSnapshotEngine(ASource) {
  const uint8_t* data;
  int32_t size;
  // The inner reader class depends on the block found, so the search runs again here; its failure
  // raises, and the matched class, black-and-white or colour, reads the payload view.
  const TCvSourceEngineClass* found = FindTapScreenBlock(Source(), data, size);
  if (!found) RaiseInternalError();
  FInnerSource = std::make_unique<TCvMemoryLoadSource>(CvInnerScreenName, data, size);
  FInnerEngine = found->Create(*FInnerSource);
}

TCvDetectResult TCvZxSpectrumTAPEngine::Detect(TCvLoadSource& ASource) {
  // Only ".tap" files are walked; the block search is the content check.
  if (ASource.Extension() != ".tap") return {};
  const uint8_t* data;
  int32_t size;
  if (!FindTapScreenBlock(ASource, data, size)) return {};
  return CvAllEvidence;
}

TCvZxSpectrumTZXEngine::TCvZxSpectrumTZXEngine(TCvLoadSource& ASource) : TCvBaseZxSpectrumSnapshotEngine(ASource) {
  // Takes the first 6914-byte standard or turbo data block; a file without one raises in
  // OpenColorScreen.
  OpenColorScreen(FindTzxScreen(Source().Data(), Source().Size()));
}

TCvDetectResult TCvZxSpectrumTZXEngine::Detect(TCvLoadSource& ASource) {
  // 10 bytes or fewer leave no room for a block after the header.
  if (ASource.Size() <= 10 || !IsTzxSignature(ASource.Data(), ASource.Size())) return {};
  if (!FindTzxScreen(ASource.Data(), ASource.Size())) return {};
  return ContentAndSize(ASource, ".tzx");
}

// ---------------------------------------------------------------------------
// SZX

std::unique_ptr<uint8_t[]> FindSzxScreen(const uint8_t* AData, int32_t ASize) {
  // Skips the 8-byte file header, which starts with the "ZXST" signature checked by Detect.
  if (!AData || ASize < 8) return nullptr;
  TCvByteReader reader;
  reader.Init(AData, ASize);
  reader.Skip(8);
  // Page 5 is taken unless an SPCR chunk switches the choice to 7. Chunks are read in file order,
  // so a RAMP chunk met before SPCR is judged against page 5.
  uint8_t wanted = 5;
  for (;;) {
    char id[4];
    uint32_t size;
    // Each chunk is a four-letter id, a 32-bit size, then size bytes.
    if (!reader.ReadBuffer(id, 4) || !reader.ReadLongWord(size)) return nullptr;
    if (std::memcmp(id, "SPCR", 4) == 0) {
      uint8_t registers[4];
      // A size under 4 cannot hold the four register bytes read here.
      if (size < 4 || !reader.ReadBuffer(registers, 4)) return nullptr;
      // Bit 3 of the last value written to port 0x7FFD shows the shadow screen.
      if (registers[1] & 0x08) wanted = 7;
      // size - 4 cannot wrap because size >= 4 was checked above.
      if (!SkipChecked(reader, size - 4)) return nullptr;
    } else if (std::memcmp(id, "RAMP", 4) == 0) {
      uint8_t head[3];
      // Three bytes: a flags word whose bit 0 marks compression, then the page number. Rejecting
      // size <= 2 keeps body = size - 3 from wrapping.
      if (size <= 2 || !reader.ReadBuffer(head, 3)) return nullptr;
      const uint32_t body = size - 3;
      if (head[2] != wanted) {
        if (!SkipChecked(reader, body)) return nullptr;
        continue;
      }
      std::unique_ptr<uint8_t[]> screen = NewScreenBuffer();
      if (head[0] & 0x01) {
        // Only the bytes present are inflated, whatever the block claims.
        const int32_t present = int32_t(std::min<uint64_t>(body, uint64_t(std::max(reader.Remaining, 0))));
        // Nothing left in the file means nothing to inflate.
        if (present == 0) return nullptr;
        try {
          // A False result and an exception from inflation both mean no screen.
          if (!ZDecompressBuffer(reader.Position, screen.get(), present, ZxSnapshotScreenSize)) return nullptr;
        } catch (...) {
          return nullptr;
        }
        return screen;
      }
      // An uncompressed page must be at least a screen long; its first 6912 bytes are the screen
      // and the rest is not read.
      if (body < uint32_t(ZxSnapshotScreenSize) || !reader.ReadBuffer(screen.get(), ZxSnapshotScreenSize))
        return nullptr;
      return screen;
    } else if (!SkipChecked(reader, size)) {
      return nullptr;
    }
  }
}

TCvZxSpectrumSZXEngine::TCvZxSpectrumSZXEngine(TCvLoadSource& ASource) : TCvBaseZxSpectrumSnapshotEngine(ASource) {
  // Takes the buffer-owning overload; a nullptr result raises there.
  OpenColorScreen(FindSzxScreen(Source().Data(), Source().Size()));
}

TCvDetectResult TCvZxSpectrumSZXEngine::Detect(TCvLoadSource& ASource) {
  // 8 bytes or fewer are header only.
  if (ASource.Size() <= 8 || !ASource.Bytes().Matches(0, "ZXST", 4)) return {};
  if (!FindSzxScreen(ASource.Data(), ASource.Size())) return {};
  return ContentAndSize(ASource, ".szx");
}

// ---------------------------------------------------------------------------
// RZX

bool FindRzxSnapshot(const uint8_t* AData, int32_t ASize, std::unique_ptr<TCvMemoryLoadSource>& ASource,
                     std::unique_ptr<TCvSourceEngine>& AEngine) {
  // Both outputs are cleared first, so every False return leaves them empty.
  ASource.reset();
  AEngine.reset();
  if (!AData || ASize < 10) return false;
  TCvByteReader reader;
  reader.Init(AData, ASize);
  reader.Skip(10);
  for (;;) {
    uint8_t id;
    uint32_t length;
    // The length counts the 5 bytes of id and length themselves, so a value under 5 is rejected
    // and body = length - 5.
    if (!reader.ReadByte(id) || !reader.ReadLongWord(length) || length < 5) return false;
    const uint32_t body = length - 5;
    if (id == 0x10) {  // creator information
      // A creator block shorter than 24 bytes is rejected rather than skipped.
      if (body < 24 || !SkipChecked(reader, body)) return false;
      continue;
    }
    if (id != 0x30) {
      if (!SkipChecked(reader, body)) return false;
      continue;
    }

    // The first snapshot block decides: flags, extension, uncompressed length.
    uint8_t head[12];
    // The body must exceed the 12-byte snapshot head, so at least one byte of snapshot data
    // follows.
    if (body <= 12 || !reader.ReadBuffer(head, 12)) return false;
    const uint32_t flags = TCvByteView(head, 12).LongWord(0);
    const uint32_t unpackedSize = TCvByteView(head, 12).LongWord(8);
    if ((flags & 0x01) || unpackedSize == 0) return false;  // an external file, or nothing
    std::string extension;
    // Up to four extension bytes, stopping at a zero and lower-cased: 'Z','8','0',0 gives "z80".
    for (int i = 4; i < 8 && head[i] != 0; ++i) extension.push_back(LowerAscii(head[i]));
    TCvSourceEngineClass engineClass;
    if (extension == "z80") engineClass = SourceEngineClass<TCvZxSpectrumZ80Engine>("TCvZxSpectrumZ80Engine");
    else if (extension == "sna") engineClass = SourceEngineClass<TCvZxSpectrumSNAEngine>("TCvZxSpectrumSNAEngine");
    else return false;
    const std::string name = "Snapshot." + extension;
    // Clamped to what the file holds. Example: a body claiming 50000 bytes with 30000 left gives
    // 30000.
    const int32_t present = int32_t(std::min<uint64_t>(body - 12, uint64_t(std::max(reader.Remaining, 0))));

    std::unique_ptr<TCvMemoryLoadSource> source;
    if (flags & 0x02) {
      // Caps the allocation before any inflation runs.
      if (unpackedSize > CvRzxMaxSnapshotSize) return false;
      std::unique_ptr<uint8_t[]> buffer(new uint8_t[unpackedSize]);
      try {
        if (!ZDecompressBuffer(reader.Position, buffer.get(), present, int32_t(unpackedSize))) return false;
      } catch (...) {
        return false;
      }
      source = std::make_unique<TCvMemoryLoadSource>(name, std::move(buffer), int32_t(unpackedSize));
    } else {
      // Uncompressed: the snapshot source spans the bytes present, which may be fewer than
      // unpackedSize.
      source = std::make_unique<TCvMemoryLoadSource>(name, reader.Position, present);
    }
    // The inner class's own Detect must also accept the snapshot (the SNA sizes, the Z80 screen
    // search); otherwise the RZX file is not taken.
    if (engineClass.Detect(*source).Empty()) return false;
    // The engine is made before the source moves into ASource; moving the unique_ptr leaves the
    // object at the same address, so the engine's reference stays valid while ASource owns it.
    AEngine = engineClass.Create(*source);
    ASource = std::move(source);
    return true;
  }
}

TCvZxSpectrumRZXEngine::TCvZxSpectrumRZXEngine(TCvLoadSource& ASource) : TCvBaseZxSpectrumSnapshotEngine(ASource) {
  // Fills FInnerSource and FInnerEngine directly; AfterConstruction then copies from that engine.
  if (!FindRzxSnapshot(Source().Data(), Source().Size(), FInnerSource, FInnerEngine)) RaiseInternalError();
}

TCvDetectResult TCvZxSpectrumRZXEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() <= 10 || !ASource.Bytes().Matches(0, "RZX!", 4)) return {};
  std::unique_ptr<TCvMemoryLoadSource> source;
  std::unique_ptr<TCvSourceEngine> engine;
  // The engine reads the source: it goes first.
  const bool found = FindRzxSnapshot(ASource.Data(), ASource.Size(), source, engine);
  engine.reset();
  if (!found) return {};
  return ContentAndSize(ASource, ".rzx");
}

// ---------------------------------------------------------------------------
// SP, SNA

namespace {
constexpr int32_t CvSpHeaderSize = 38;
constexpr int32_t CvSnaHeaderSize = 27;
}  // namespace

bool IsSpHeader(const uint8_t* AData, int32_t ASize) {
  if (!AData || ASize < CvSpHeaderSize) return false;
  const TCvByteView header(AData, CvSpHeaderSize);
  const uint32_t length = header.Word(2);
  // Example: a 49152-byte image starting at 16384 needs a file of 49152 + 38 = 49190 bytes; the
  // word at 32 and the byte at 35 must be zero.
  return header.Matches(0, "SP", 2) && (length == 16384 || length == 49152) && header.Word(4) == 16384 &&
         header.Word(32) == 0 && header[35] == 0 && int64_t(ASize) == int64_t(length) + CvSpHeaderSize;
}

TCvZxSpectrumSPEngine::TCvZxSpectrumSPEngine(TCvLoadSource& ASource) : TCvBaseZxSpectrumSnapshotEngine(ASource) {
  // The image starts at address 16384, so the screen is its first 6912 bytes, right after the
  // 38-byte header.
  OpenColorScreen(Source().Bytes().Ptr(CvSpHeaderSize, ZxSnapshotScreenSize));
}

TCvDetectResult TCvZxSpectrumSPEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() <= CvSpHeaderSize || !IsSpHeader(ASource.Data(), ASource.Size())) return {};
  return ContentAndSize(ASource, ".sp");
}

TCvZxSpectrumSNAEngine::TCvZxSpectrumSNAEngine(TCvLoadSource& ASource) : TCvBaseZxSpectrumSnapshotEngine(ASource) {
  // The screen is taken right after the 27-byte header, whichever of the accepted sizes the file
  // has.
  OpenColorScreen(Source().Bytes().Ptr(CvSnaHeaderSize, ZxSnapshotScreenSize));
}

TCvDetectResult TCvZxSpectrumSNAEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Extension() != ".sna") return {};
  const int32_t size = ASource.Size();
  // 49179 = 27 + 49152; the two larger sizes add 4 bytes plus five or six 16384-byte pages (81924
  // or 98308 bytes).
  if (size != 49179 && size != 131103 && size != 147487) return {};
  return CvAllEvidence;
}

// ---------------------------------------------------------------------------
// Z80

bool ReadZ80RleByte(TCvByteReader& AReader, TCvZ80RleState& AState, uint8_t& AByte) {
  for (;;) {
    // Once the input has run out, every later call answers False.
    if (AState.Ended) return false;
    // A pending run, or the byte held back after a lone 0xED, is served before any new input.
    if (AState.Count > 0) {
      AByte = AState.Value;
      --AState.Count;
      return true;
    }
    uint8_t b;
    if (!AReader.ReadByte(b)) {
      AState.Ended = true;
      return false;
    }
    if (b != 0xED) {
      AByte = b;
      return true;
    }
    uint8_t c;
    if (!AReader.ReadByte(c)) {
      AState.Ended = true;
      return false;
    }
    if (c != 0xED) {
      // A lone 0xED stands for itself; the byte after it is the next one out.
      AByte = 0xED;
      AState.Value = c;
      AState.Count = 1;
      return true;
    }
    uint8_t n, v;
    if (!AReader.ReadByte(n) || !AReader.ReadByte(v)) {
      AState.Ended = true;
      AState.Count = 0;
      return false;
    }
    // Example: ED ED 05 00 sets Value 0 and Count 5, and the next pass of the loop starts serving
    // the five zeros.
    AState.Value = v;
    AState.Count = n;  // a run of 0 gives nothing: read on
  }
}

std::unique_ptr<uint8_t[]> ReadZ80PackedScreen(TCvByteReader& AReader) {
  std::unique_ptr<uint8_t[]> screen = NewScreenBuffer();
  // A fresh state per screen; exactly 6912 output bytes are produced, and packed data after them
  // is left unread.
  TCvZ80RleState state;
  for (int32_t i = 0; i < ZxSnapshotScreenSize; ++i)
    if (!ReadZ80RleByte(AReader, state, screen[size_t(i)])) return nullptr;
  return screen;
}

std::unique_ptr<uint8_t[]> ReadZ80RawScreen(TCvByteReader& AReader) {
  std::unique_ptr<uint8_t[]> screen = NewScreenBuffer();
  if (!AReader.ReadBuffer(screen.get(), ZxSnapshotScreenSize)) return nullptr;
  return screen;
}

std::unique_ptr<uint8_t[]> FindZ80Screen(const uint8_t* AData, int32_t ASize) {
  if (!AData) return nullptr;
  TCvByteReader reader;
  reader.Init(AData, ASize);
  uint8_t header[30];
  if (!reader.ReadBuffer(header, 30)) return nullptr;
  // A 255 in byte 12 is read as 1; bit 5 of the result marks a packed version-1 image.
  const uint8_t flags = header[12] == 255 ? 1 : header[12];
  // A nonzero word at offset 6 marks version 1.
  if (Read16(header + 6) != 0) {
    // Version 1: the memory image from address 16384 follows the header.
    return (flags & 0x20) ? ReadZ80PackedScreen(reader) : ReadZ80RawScreen(reader);
  }

  // Versions 2 and 3: an extra header, then memory blocks by page.
  uint16_t extraLength;
  if (!reader.ReadWord(extraLength)) return nullptr;
  // Page 8 is taken unless a 128K machine shows the shadow screen, which selects page 10.
  uint8_t wanted = 8;
  // Extra headers shorter than 23 bytes are skipped and page 8 is kept.
  if (extraLength < 23) {
    if (!SkipChecked(reader, extraLength)) return nullptr;
  } else {
    const uint8_t* extra;
    if (!reader.GetPointer(extra, extraLength)) return nullptr;
    const uint8_t hardware = extra[2];      // file offset 34
    const uint8_t port7FFD = extra[3];      // file offset 35
    const bool modified = extra[5] & 0x80;  // file offset 37
    // Hardware 3 counts as 128K in a 23-byte extra header, or in a longer one when bit 7 of offset
    // 37 is set; values 4..16 always count.
    const bool is128K = (hardware == 3 && (extraLength == 23 || modified)) || (hardware >= 4 && hardware <= 16);
    if (is128K && (port7FFD & 0x08)) wanted = 10;
  }
  for (;;) {
    uint16_t length;
    uint8_t page;
    if (!reader.ReadWord(length) || !reader.ReadByte(page)) return nullptr;
    // 0xFFFF marks an uncompressed 16384-byte page; any other value is the packed length. Example:
    // length 0x0A00 gives a 2560-byte packed block.
    const uint32_t stored = length == 0xFFFF ? 16384 : length;
    if (page != wanted) {
      if (!SkipChecked(reader, stored)) return nullptr;
      continue;
    }
    // An uncompressed page: its first 6912 bytes are the screen.
    if (stored == 16384) return ReadZ80RawScreen(reader);
    // A packed page expands from its own bytes only, never from the blocks after it.
    TCvByteReader block;
    block.Init(reader.Position, int32_t(std::min<uint64_t>(stored, uint64_t(std::max(reader.Remaining, 0)))));
    return ReadZ80PackedScreen(block);
  }
}

TCvZxSpectrumZ80Engine::TCvZxSpectrumZ80Engine(TCvLoadSource& ASource) : TCvBaseZxSpectrumSnapshotEngine(ASource) {
  OpenColorScreen(FindZ80Screen(Source().Data(), Source().Size()));
}

TCvDetectResult TCvZxSpectrumZ80Engine::Detect(TCvLoadSource& ASource) {
  if (ASource.Extension() != ".z80" && ASource.Extension() != ".slt") return {};
  // 30 bytes or fewer hold no more than the fixed header.
  if (ASource.Size() <= 30 || !FindZ80Screen(ASource.Data(), ASource.Size())) return {};
  return CvAllEvidence;
}

// ---------------------------------------------------------------------------

void RegisterZxSpectrumSnapshotSourceEngines() {
  TScreenReaders& readers = SnapshotScreenReaders();
  // Reset before filling, so registering twice still leaves one entry per screen reader.
  readers = TScreenReaders();
  // These two are the only screen readers a TAP data block is offered to.
  AddScreenReader<TCvZxSpectrumBWEngine>(readers, "TCvZxSpectrumBWEngine");
  AddScreenReader<TCvZxSpectrumColorEngine>(readers, "TCvZxSpectrumColorEngine");

  // The snapshot readers are registered after the screen-reader table is filled.
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumTAPEngine>("TCvZxSpectrumTAPEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumTZXEngine>("TCvZxSpectrumTZXEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumSZXEngine>("TCvZxSpectrumSZXEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumRZXEngine>("TCvZxSpectrumRZXEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumSPEngine>("TCvZxSpectrumSPEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumSNAEngine>("TCvZxSpectrumSNAEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumZ80Engine>("TCvZxSpectrumZ80Engine"));
}

}  // namespace CvOpenPlatformZxSpectrumSnapshot
