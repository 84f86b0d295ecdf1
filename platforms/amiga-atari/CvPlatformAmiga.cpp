/*
 * Builds the IFF records an ILBM writer fills in, tests chunk and AMOS bank headers read from a
 * file, and packs plane rows with ByteRun1. The chunk tests share ReadChunkHeader and ChunkSizeOf
 * for the 8-byte header. Most tests check with Has before each read, so a short view gives false
 * instead of a read past its end. The packer keeps one open literal or run between Add calls:
 * PackRow feeds a row one byte at a time, and Flush writes what is still open, which leaves the
 * state empty again after each row.
 */
#include "platforms/amiga-atari/CvPlatformAmiga.h"

#include <cstring>

namespace CvPlatformAmiga {

namespace {

// The identifier and length words before a chunk's data, so data offsets in these tests start at
// 8.
constexpr int64_t ChunkHeaderSize = 8;

// The chunk's identifier and length, when the view holds its header.
bool ReadChunkHeader(const TCvByteView& AChunk, uint32_t& AId, uint32_t& ASize) {
  if (!AChunk.Has(0, ChunkHeaderSize)) return false;
  AId = AChunk.LongWordBE(0);
  ASize = AChunk.LongWordBE(4);
  return true;
}

// The chunk's length when its identifier is AId and the view holds the
// header and AFixed bytes of data; -1 otherwise.
int64_t ChunkSizeOf(const TCvByteView& AChunk, uint32_t AId, int64_t AFixed) {
  uint32_t id = 0, size = 0;
  // The length comes back from a uint32_t widened to int64_t, so it is never negative, and -1 can
  // only mean failure.
  if (!ReadChunkHeader(AChunk, id, size) || id != AId || !AChunk.Has(ChunkHeaderSize, AFixed)) return -1;
  return size;
}

bool InRange(int64_t AValue, int64_t AMin, int64_t AMax) { return AValue >= AMin && AValue <= AMax; }

// The size tests every bitmap header shares; APlanes and ACompression
// receive the header's values.
bool IsValidBMHDSize(const TCvByteView& ABMHD, int32_t& APlanes, int32_t& ACompression) {
  if (ChunkSizeOf(ABMHD, IFFId("BMHD"), 20) != 20) return false;
  // Words 8 and 10 are the width and height (TCvBMHDChunk's first data fields), and bytes 16 and
  // 18 are Planes and Compression.
  if (!InRange(ABMHD.WordBE(8), 1, BMHDMaxSize) || !InRange(ABMHD.WordBE(10), 1, BMHDMaxSize)) return false;
  APlanes = ABMHD.Byte(16);
  ACompression = ABMHD.Byte(18);
  return true;
}

// The shared test of "CTBL", "BEAM" and "SHAM": ALength bytes of words,
// a whole number of words per line and at most 2^APlanes of them.
bool IsValidLineWords(int64_t ALength, int32_t AHeight, int32_t APlanes) {
  if (ALength < 0 || AHeight < 1 || APlanes < 0 || ALength % 2 != 0) return false;
  const int64_t words = ALength / 2;
  if (words % AHeight != 0) return false;
  // The 62-plane cut-off keeps the shift inside 64 bits. Example: length 1600, height 200 gives
  // 800 words, 4 per line, and with 4 planes up to 16 are allowed.
  return APlanes >= 62 || words / AHeight <= (int64_t(1) << APlanes);
}

// The fixed part of a PCHG chunk's data, which starts with the compression word.
constexpr int64_t PCHGHeaderSize = 20;
constexpr uint8_t AmosScreenMagic[4] = {0x12, 0x03, 0x19, 0x90};
constexpr uint8_t AmosPictureMagic[4] = {0x06, 0x07, 0x19, 0x63};
// Width, height and planes words plus the rest of the fixed part that GetAmosSpriteSize counts
// before the pixel words.
constexpr int64_t AmosSpriteHeaderSize = 10;

}  // namespace

// ---------------------------------------------------------------------------
// Builders

void InitIFFFormHeader(TCvIFFFormHeader& AHeader) {
  // Zeroing leaves Size at 0 until the writer knows the file length.
  std::memset(&AHeader, 0, sizeof(AHeader));
  // Swap32 turns the host's little-endian value into the big-endian bytes the file needs.
  AHeader.Id = Swap32(IFFId("FORM"));
  AHeader.FormType = Swap32(IFFId("ILBM"));
}

void InitIFFChunkHeader(TCvIFFChunkHeader& AHeader, uint32_t AId, uint32_t ASize) {
  AHeader.Id = Swap32(AId);
  SetIFFChunkSize(AHeader, ASize);
}

void SetIFFChunkSize(TCvIFFChunkHeader& AHeader, uint32_t ASize) { AHeader.Size = Swap32(ASize); }

void InitBMHDChunk(TCvBMHDChunk& ABMHD) {
  std::memset(&ABMHD, 0, sizeof(ABMHD));
  ABMHD.Header.Id = Swap32(IFFId("BMHD"));
  SetBMHDChunkSize(ABMHD);
}

void SetBMHDChunkSize(TCvBMHDChunk& ABMHD) {
  // 28 - 8 = 20, the BMHD data length that IsValidILBMBMHD demands.
  SetIFFChunkSize(ABMHD.Header, uint32_t(sizeof(TCvBMHDChunk) - sizeof(TCvIFFChunkHeader)));
}

void InitCAMGChunk(TCvCAMGChunk& ACAMG, uint32_t AValue) {
  ACAMG.Header.Id = Swap32(IFFId("CAMG"));
  SetCAMGChunkSize(ACAMG);
  SetCAMGValue(ACAMG, AValue);
}

void SetCAMGChunkSize(TCvCAMGChunk& ACAMG) { SetIFFChunkSize(ACAMG.Header, 4); }

void SetCAMGValue(TCvCAMGChunk& ACAMG, uint32_t AValue) { ACAMG.Value = Swap32(AValue); }

// ---------------------------------------------------------------------------
// IFF chunk tests

bool IsIFFForm(const TCvByteView& AHeader, uint32_t AFormType) {
  return AHeader.Has(0, 12) && AHeader.LongWordBE(0) == IFFId("FORM") && AHeader.LongWordBE(8) == AFormType;
}

bool IsValidILBMBMHD(const TCvByteView& ABMHD) {
  int32_t planes = 0, compression = 0;
  // Compression 0..2 are the ILBM kinds, and 3 and 4 belong to RGB8 and RGBN.
  return IsValidBMHDSize(ABMHD, planes, compression) && planes != 0 && compression <= 2;
}

bool IsValidRGB8BMHD(const TCvByteView& ABMHD) {
  int32_t planes = 0, compression = 0;
  return IsValidBMHDSize(ABMHD, planes, compression) && planes == 25 && (compression == 3 || compression == 4);
}

bool IsValidRGBNBMHD(const TCvByteView& ABMHD) {
  int32_t planes = 0, compression = 0;
  return IsValidBMHDSize(ABMHD, planes, compression) && planes == 13 && (compression == 3 || compression == 4);
}

bool IsValidPBMBMHD(const TCvByteView& ABMHD) {
  int32_t planes = 0, compression = 0;
  return IsValidBMHDSize(ABMHD, planes, compression) && planes == 8 && compression <= 1;
}

bool IsValidCAMGChunk(const TCvByteView& AChunk) {
  uint32_t id = 0, size = 0;
  // Only the length is compared here, not the identifier.
  return ReadChunkHeader(AChunk, id, size) && size == 4;
}

bool IsValidCMAPChunk(const TCvByteView& AChunk) {
  uint32_t id = 0, size = 0;
  // The length is only checked as a whole number of RGB triples; zero passes.
  return ReadChunkHeader(AChunk, id, size) && size % 3 == 0;
}

bool HasVDATChunks(const TCvByteView& ABody, int32_t ACount) {
  uint32_t id = 0, size = 0;
  if (!ReadChunkHeader(ABody, id, size)) return false;
  // With no VDAT chunks asked for, only the BODY header has to be there.
  if (ACount <= 0) return true;
  // Only bytes inside both the stated length and the view are read.
  int64_t remaining = size;
  int64_t offset = ChunkHeaderSize;
  for (int32_t i = 0; i < ACount; ++i) {
    // Each VDAT needs its own 8-byte header inside both the BODY's remaining length and the view.
    if (remaining < 8 || !ABody.Has(offset, 8)) return false;
    if (ABody.LongWordBE(offset) != IFFId("VDAT")) return false;
    const int64_t length = ABody.LongWordBE(offset + 4);
    remaining -= 8;
    if (length > remaining) return false;
    remaining -= length;
    // Example: a BODY of length 100 and a first VDAT of length 40 leave remaining 100 - 8 - 40 =
    // 52, and the next VDAT header is looked for at offset 8 + 48 = 56.
    offset += 8 + length;
  }
  return true;
}

bool IsValidCTBLChunk(const TCvByteView& AChunk, int32_t AHeight, int32_t APlanes) {
  uint32_t id = 0, size = 0;
  return ReadChunkHeader(AChunk, id, size) && IsValidLineWords(size, AHeight, APlanes);
}

bool IsValidSHAMChunk(const TCvByteView& AChunk, int32_t AHeight, int32_t APlanes) {
  uint32_t id = 0, size = 0;
  // The check size >= 2 keeps the length minus the version word from going negative before the
  // line test.
  return ReadChunkHeader(AChunk, id, size) && size >= 2 && IsValidLineWords(int64_t(size) - 2, AHeight, APlanes);
}

bool IsValidRASTChunk(const TCvByteView& AChunk, int32_t AHeight) {
  uint32_t id = 0, size = 0;
  // Example: 200 lines need a length of exactly 6800.
  return ReadChunkHeader(AChunk, id, size) && AHeight >= 1 && size % 34 == 0 && size / 34 == uint32_t(AHeight);
}

bool IsValidPCHGChunk(const TCvByteView& AChunk) {
  uint32_t id = 0, size = 0;
  if (!ReadChunkHeader(AChunk, id, size) || !AChunk.Has(ChunkHeaderSize, 2)) return false;
  const uint16_t compression = AChunk.WordBE(ChunkHeaderSize);
  // Plain data needs at least one byte past the 20-byte header.
  if (compression == 0) return size > PCHGHeaderSize;
  // The packed form's header is read like the plain one, so it must be there too.
  return compression == 1 && size >= PCHGHeaderSize;
}

bool IsValidDGBLChunk(const TCvByteView& AChunk) {
  if (ChunkSizeOf(AChunk, IFFId("DGBL"), 8) != 8) return false;
  // Width and height words are at 8 and 10, and the compression word is at 12.
  const uint16_t compression = AChunk.WordBE(12);
  return InRange(AChunk.WordBE(8), 1, 2000) && InRange(AChunk.WordBE(10), 1, 2000) &&
         (compression == 0 || compression == 1 || compression == 5);
}

bool IsValidDPELChunk(const TCvByteView& AChunk) {
  const int64_t size = ChunkSizeOf(AChunk, IFFId("DPEL"), 4);
  // A length of 4 would hold the count and no elements, so it is rejected along with failures
  // (-1).
  if (size <= 4) return false;
  const uint32_t count = AChunk.LongWordBE(8);
  // Example: 3 elements need a length of exactly 16, the count word plus three 4-byte elements.
  if ((count != 3 && count != 4) || size != 4 * int64_t(count) + 4) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // Each 4-byte element from offset 12 holds a type word followed by a depth word.
    const int64_t depth = 12 + 4 * int64_t(i) + 2;
    // The stated length may be larger than the view, so each depth word is checked with Has before
    // it is read.
    if (!AChunk.Has(depth, 2) || AChunk.WordBE(depth) != 8) return false;
  }
  return true;
}

uint32_t GetDPELElementCount(const TCvByteView& AChunk) { return AChunk.LongWordBE(8); }

uint16_t GetDPELElementType(const TCvByteView& AChunk, int32_t AElement) {
  // A negative element would give an offset before the element list, so it raises before anything
  // is read.
  if (AElement < 0) RaiseTruncatedData();
  return AChunk.WordBE(12 + 4 * int64_t(AElement));
}

uint16_t GetDPELElementDepth(const TCvByteView& AChunk, int32_t AElement) {
  if (AElement < 0) RaiseTruncatedData();
  return AChunk.WordBE(12 + 4 * int64_t(AElement) + 2);
}

bool IsValidDLOCChunk(const TCvByteView& AChunk) {
  return ChunkSizeOf(AChunk, IFFId("DLOC"), 8) == 8 && InRange(AChunk.WordBE(8), 1, 2000) &&
         InRange(AChunk.WordBE(10), 1, 2000);
}

bool IsValidTVDCChunk(const TCvByteView& AChunk) { return ChunkSizeOf(AChunk, IFFId("TVDC"), 0) == 32; }

// ---------------------------------------------------------------------------
// AMOS banks

bool IsAmosPictureBank(const TCvByteView& ABank, int64_t AFileSize) {
  if (!ABank.Has(0, 20) || ABank.LongWordBE(0) != IFFId("AmBk")) return false;
  // The top four bits of the length word are masked off before the comparison. Example: a
  // 1000-byte file needs 988 here.
  const int64_t length = ABank.LongWordBE(8) & 0x0FFFFFFFu;
  return length == AFileSize - 12 && ABank.Matches(12, "Pac.Pic.", 8);
}

bool IsValidAmosScreenHeader(const TCvByteView& AHeader) {
  // The planes word sits at offset 24, and the whole 90-byte header must be in the view.
  return AHeader.Has(0, 90) && AHeader.Matches(0, AmosScreenMagic, 4) && InRange(AHeader.WordBE(24), 1, 6);
}

bool IsValidAmosPictureHeader(const TCvByteView& AHeader, int64_t AAvailable, int32_t APlanes) {
  if (!AHeader.Has(0, 24) || !AHeader.Matches(0, AmosPictureMagic, 4)) return false;
  // Words 8, 10 and 12 must all be non-zero, and word 14 must equal the screen's plane count.
  if (AHeader.WordBE(8) == 0 || AHeader.WordBE(10) == 0 || AHeader.WordBE(12) == 0) return false;
  if (AHeader.WordBE(14) != APlanes) return false;
  const int64_t first = AHeader.LongWordBE(16);
  const int64_t second = AHeader.LongWordBE(20);
  // Both stream offsets must point past the 24-byte header and inside the AAvailable bytes, and
  // they must not share a start.
  return first > 24 && second > 24 && first < AAvailable && second < AAvailable && first != second;
}

bool IsAmosSpriteBank(const TCvByteView& AHeader) {
  if (!AHeader.Has(0, 6)) return false;
  const uint32_t id = AHeader.LongWordBE(0);
  // Word 4 is the object count.
  return (id == IFFId("AmIc") || id == IFFId("AmSp")) && AHeader.WordBE(4) > 0;
}

bool IsEmptyAmosSprite(const TCvByteView& AHeader) {
  return AHeader.Has(0, AmosSpriteHeaderSize) && AHeader.WordBE(0) == 0 && AHeader.WordBE(2) == 0 &&
         AHeader.WordBE(4) == 0;
}

bool IsValidAmosSpriteHeader(const TCvByteView& AHeader) {
  if (!AHeader.Has(0, AmosSpriteHeaderSize)) return false;
  // An empty sprite has no planes, so it passes without the 1..6 plane test.
  if (IsEmptyAmosSprite(AHeader)) return true;
  return AHeader.WordBE(0) > 0 && AHeader.WordBE(2) > 0 && InRange(AHeader.WordBE(4), 1, 6);
}

int64_t GetAmosSpriteSize(const TCvByteView& AHeader) {
  // Ptr is called only for its check of the 10 header bytes; its result is not used.
  AHeader.Ptr(0, AmosSpriteHeaderSize);
  // The first word is multiplied by 2 as a count of 16-bit words. Example: 2, 16 and 4 give 10 + 2
  // x 2 x 16 x 4 = 266 bytes.
  return AmosSpriteHeaderSize +
         int64_t(AHeader.WordBE(0)) * 2 * int64_t(AHeader.WordBE(2)) * int64_t(AHeader.WordBE(4));
}

// ---------------------------------------------------------------------------
// ByteRun1

void TCvByteRun1Packer::Reset() {
  FLiteralCount = 0;
  FRunCount = 0;
}

void TCvByteRun1Packer::PackRow(const uint8_t* ARow, int32_t ACount, std::vector<uint8_t>& AOutput) {
  // Add is called for each byte in order, because it looks back at the two bytes before AIndex.
  for (int32_t i = 0; i < ACount; ++i) Add(ARow, i, AOutput);
  Flush(ARow, AOutput);
}

void TCvByteRun1Packer::Add(const uint8_t* ARow, int32_t AIndex, std::vector<uint8_t>& AOutput) {
  const uint8_t d = ARow[AIndex];
  // Nothing open: the byte starts a one-byte literal.
  if (FLiteralCount == 0 && FRunCount == 0) {
    FLiteralStart = AIndex;
    FLiteralCount = 1;
  } else if (FRunCount > 0) {
    if (d == FRunByte) {
      // A run is capped at 128 bytes, the largest a control byte can repeat.
      if (++FRunCount == 128) EmitRun(AOutput);
    } else {
      EmitRun(AOutput);
      FLiteralStart = AIndex;
      FLiteralCount = 1;
    }
  } else if (FLiteralCount == 1 && d == ARow[AIndex - 1]) {
    FLiteralCount = 0;
    FRunByte = d;
    FRunCount = 2;
  } else if (FLiteralCount > 2 && d == ARow[AIndex - 1] && d == ARow[AIndex - 2]) {
    // Dropping the two equal bytes from the literal before it is written lets them start the run
    // of three. Example: A B C C C becomes 01 A B, then FE C.
    FLiteralCount -= 2;
    EmitLiteral(ARow, AOutput);
    FRunByte = d;
    FRunCount = 3;
  } else if (++FLiteralCount == 128) {
    EmitLiteral(ARow, AOutput);
  }
}

void TCvByteRun1Packer::Flush(const uint8_t* ARow, std::vector<uint8_t>& AOutput) {
  // At most one of the literal and the run is open after Add, so the order of these two writes
  // does not matter.
  if (FLiteralCount > 0) EmitLiteral(ARow, AOutput);
  if (FRunCount > 0) EmitRun(AOutput);
}

void TCvByteRun1Packer::EmitLiteral(const uint8_t* ARow, std::vector<uint8_t>& AOutput) {
  AOutput.push_back(uint8_t(FLiteralCount - 1));
  // FLiteralStart indexes the row passed to Add, so ARow must be that same row.
  AOutput.insert(AOutput.end(), ARow + FLiteralStart, ARow + FLiteralStart + FLiteralCount);
  FLiteralCount = 0;
}

void TCvByteRun1Packer::EmitRun(std::vector<uint8_t>& AOutput) {
  // 1 - count as a byte: a run of 3 gives 0xFE and a run of 128 gives 0x81.
  AOutput.push_back(uint8_t(1 - FRunCount));
  AOutput.push_back(FRunByte);
  FRunCount = 0;
}

}  // namespace CvPlatformAmiga
