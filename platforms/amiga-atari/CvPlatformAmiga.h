#pragma once
// The IFF container and the Amiga chunk records that the ILBM writers build
// and the Amiga readers test, and the ByteRun1 packer of the writers.
//
// Every number of an IFF or AMOS file is big-endian. The writer's records
// hold the file's byte order in memory, so that they can be written as they
// are; their multi-byte fields go through Swap16 and Swap32.
//
// The tests take a view that starts at the record (a chunk's view starts at
// its 8-byte header) and answer false when the view is too short for what
// they read, so a reader may hand them whatever is left of a damaged file.
// Chunk lengths are read as unsigned 32-bit numbers, and sizes derived from
// header fields are worked out in 64 bits.
#include <bit>
#include <cstdint>
#include <vector>

#include "app/sources/CvByteView.h"
#include "shell/velSwap.h"

// The records are laid out in the file's byte order on a little-endian host.
static_assert(std::endian::native == std::endian::little);

namespace CvPlatformAmiga {

// A four-character identifier as a 32-bit number, its first character in
// the top byte (the value a big-endian read of its four bytes gives).
constexpr uint32_t IFFId(const char (&AId)[5]) {
  return (uint32_t(uint8_t(AId[0])) << 24) | (uint32_t(uint8_t(AId[1])) << 16) | (uint32_t(uint8_t(AId[2])) << 8) |
         uint32_t(uint8_t(AId[3]));
}

// --- Records the writer builds ---

// The 12 bytes that start every IFF file.
struct TCvIFFFormHeader {
  uint32_t Id;        // "FORM"
  uint32_t Size;      // bytes after this field: file length - 8
  uint32_t FormType;  // "ILBM"
};
static_assert(sizeof(TCvIFFFormHeader) == 12);

// The 8 bytes before every chunk's data; the length counts neither the
// header nor the pad byte that follows odd-length data.
struct TCvIFFChunkHeader {
  uint32_t Id;
  uint32_t Size;
};
static_assert(sizeof(TCvIFFChunkHeader) == 8);

// "BMHD" with length 20 and the bitmap header.
struct TCvBMHDChunk {
  TCvIFFChunkHeader Header;
  uint16_t Width;             // pixels
  uint16_t Height;            // lines
  int16_t X;
  int16_t Y;
  uint8_t Planes;
  uint8_t Masking;            // 0 none, 1 a mask plane per row
  uint8_t Compression;        // 0 none, 1 ByteRun1, 2 VDAT, 3 and 4 RGB8/RGBN runs
  uint8_t Pad;
  uint16_t TransparentColor;
  uint8_t XAspect;
  uint8_t YAspect;
  int16_t PageWidth;
  int16_t PageHeight;
};
static_assert(sizeof(TCvBMHDChunk) == 28);

// "CAMG" with length 4 and the display-mode word.
struct TCvCAMGChunk {
  TCvIFFChunkHeader Header;
  uint32_t Value;
};
static_assert(sizeof(TCvCAMGChunk) == 12);

// Display-mode word bits.
constexpr uint32_t CAMG_NTSC = 0x00011000;
constexpr uint32_t CAMG_PAL = 0x00021000;
constexpr uint32_t CAMG_DBLNTSC = 0x00091000;
constexpr uint32_t CAMG_DBLPAL = 0x000A1000;
constexpr uint32_t CAMG_HIRES = 0x8000;
constexpr uint32_t CAMG_SUPERHIRES = 0x0020;  // always with CAMG_HIRES
constexpr uint32_t CAMG_LACE = 0x0004;
constexpr uint32_t CAMG_DOUBLESCAN = 0x0001;
constexpr uint32_t CAMG_EHB = 0x0080;
constexpr uint32_t CAMG_HAM = 0x0800;

// --- Builders ---

// "FORM" of type "ILBM", length 0 until the file is complete.
void InitIFFFormHeader(TCvIFFFormHeader& AHeader);
void InitIFFChunkHeader(TCvIFFChunkHeader& AHeader, uint32_t AId, uint32_t ASize);
void SetIFFChunkSize(TCvIFFChunkHeader& AHeader, uint32_t ASize);
// All 28 bytes zero but the identifier and the length 20.
void InitBMHDChunk(TCvBMHDChunk& ABMHD);
void SetBMHDChunkSize(TCvBMHDChunk& ABMHD);
void InitCAMGChunk(TCvCAMGChunk& ACAMG, uint32_t AValue);
void SetCAMGChunkSize(TCvCAMGChunk& ACAMG);
void SetCAMGValue(TCvCAMGChunk& ACAMG, uint32_t AValue);

// --- Tests of IFF chunks (each view starts at the chunk's header) ---

// The largest width and height of a bitmap header: what the writers make
// and the readers accept.
constexpr int32_t BMHDMaxSize = 2048;

// "FORM" and the form type; the length is not looked at.
bool IsIFFForm(const TCvByteView& AHeader, uint32_t AFormType);
// Length 20, width and height 1..BMHDMaxSize, planes not 0, compression 0..2.
bool IsValidILBMBMHD(const TCvByteView& ABMHD);
// The same sizes, 25 planes, compression 3 or 4.
bool IsValidRGB8BMHD(const TCvByteView& ABMHD);
// The same sizes, 13 planes, compression 3 or 4.
bool IsValidRGBNBMHD(const TCvByteView& ABMHD);
// The same sizes, 8 planes, compression 0 or 1.
bool IsValidPBMBMHD(const TCvByteView& ABMHD);
// Length 4.
bool IsValidCAMGChunk(const TCvByteView& AChunk);
// Length a multiple of 3.
bool IsValidCMAPChunk(const TCvByteView& AChunk);
// ACount "VDAT" chunks one after another from the start of the BODY's data,
// each inside what the BODY's length leaves (no pad bytes between them).
bool HasVDATChunks(const TCvByteView& ABody, int32_t ACount);
// "CTBL" and "BEAM": length even, length / 2 words a whole number per line
// of AHeight lines, at most 2^APlanes words per line.
bool IsValidCTBLChunk(const TCvByteView& AChunk, int32_t AHeight, int32_t APlanes);
// The same after a leading version word.
bool IsValidSHAMChunk(const TCvByteView& AChunk, int32_t AHeight, int32_t APlanes);
// 34 bytes per line, exactly AHeight lines.
bool IsValidRASTChunk(const TCvByteView& AChunk, int32_t AHeight);
// Compression 0 with more than the 20-byte header, or compression 1 with at
// least the header.
bool IsValidPCHGChunk(const TCvByteView& AChunk);
// "DGBL", length 8, display size 1..2000, compression 0, 1 or 5.
bool IsValidDGBLChunk(const TCvByteView& AChunk);
// "DPEL", 3 or 4 elements of 8 bits, length 4 + 4 x count.
bool IsValidDPELChunk(const TCvByteView& AChunk);
// The element count and one element's type and bit depth of a DPEL chunk;
// ETruncatedData when the view does not hold them.
uint32_t GetDPELElementCount(const TCvByteView& AChunk);
uint16_t GetDPELElementType(const TCvByteView& AChunk, int32_t AElement);
uint16_t GetDPELElementDepth(const TCvByteView& AChunk, int32_t AElement);
// "DLOC", length 8, width and height 1..2000.
bool IsValidDLOCChunk(const TCvByteView& AChunk);
// "TVDC" and length 32.
bool IsValidTVDCChunk(const TCvByteView& AChunk);

// --- Tests of AMOS banks ---

// "AmBk", the bank length's low 28 bits equal to AFileSize - 12, and the
// name "Pac.Pic.".
bool IsAmosPictureBank(const TCvByteView& ABank, int64_t AFileSize);
// The screen header's magic bytes and 1..6 planes.
bool IsValidAmosScreenHeader(const TCvByteView& AHeader);
// The picture header's magic bytes, a non-empty geometry, APlanes planes,
// and two different stream offsets past the header and below AAvailable.
bool IsValidAmosPictureHeader(const TCvByteView& AHeader, int64_t AAvailable, int32_t APlanes);
// "AmSp" or "AmIc" with at least one object.
bool IsAmosSpriteBank(const TCvByteView& AHeader);
// Width, height and planes all 0.
bool IsEmptyAmosSprite(const TCvByteView& AHeader);
// Empty, or a positive size and 1..6 planes.
bool IsValidAmosSpriteHeader(const TCvByteView& AHeader);
// The bytes from this sprite header to the next: 10 + width x 2 x height x
// planes; ETruncatedData when the view does not hold the header.
int64_t GetAmosSpriteSize(const TCvByteView& AHeader);

// --- ByteRun1 as the writers pack ---

// Packs one plane row at a time: a control byte 0..127 followed by that
// many plus one literal bytes, or a control byte 255..129 (-1..-127)
// followed by one byte repeated 1 - control times. Control byte 128 is
// never written. Runs of three equal bytes end a literal; a pair stays in it.
class TCvByteRun1Packer {
public:
  // Forgets what is open; the next byte starts a new item.
  void Reset();
  // Packs the bytes of one plane row, appending to AOutput, and flushes.
  void PackRow(const uint8_t* ARow, int32_t ACount, std::vector<uint8_t>& AOutput);

private:
  void Add(const uint8_t* ARow, int32_t AIndex, std::vector<uint8_t>& AOutput);
  void Flush(const uint8_t* ARow, std::vector<uint8_t>& AOutput);
  void EmitLiteral(const uint8_t* ARow, std::vector<uint8_t>& AOutput);
  void EmitRun(std::vector<uint8_t>& AOutput);

  int32_t FLiteralStart = 0;
  int32_t FLiteralCount = 0;
  uint8_t FRunByte = 0;
  int32_t FRunCount = 0;
};

}  // namespace CvPlatformAmiga
