/*
 * Tests the headers of Atari Falcon picture files by their signature, the width and height they
 * store, and a file length those fields must give exactly or at least, and unpacks DuneGraph DC1
 * run-length blocks. ReadSize is the shared width and height check. The plane-based formats use
 * FunnyPaintPlanesSize for the bytes of their 16-pixel groups. FunnyPaint and RAG-D hand their
 * palettes to the Atari ST engine's palette tests. UnpackDuneGraphDC1 walks a block without
 * writing anything when AOutput is null.
 */
#include "platforms/amiga-atari/CvPlatformAtariFalcon.h"

#include "core/CvPictureCodec.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"
#include "platforms/amiga-atari/CvPlatformAtariST.h"

namespace CvPlatformAtariFalcon {

namespace {

// Twelve characters, compared without the terminating zero.
constexpr char CokeSignature[] = "COKE format.";

// Width and height at AOffset (big-endian words), non-zero and of a picture
// a bitmap can have.
bool ReadSize(const TCvByteView& AFile, int64_t AOffset, int64_t& AWidth, int64_t& AHeight) {
  if (!AFile.Has(AOffset, 4)) return false;
  AWidth = AFile.WordBE(AOffset);
  AHeight = AFile.WordBE(AOffset + 2);
  return IsPictureSize(AWidth, AHeight);
}

// A header of a signature, the size at 4 and the RGB565 words at APixels.
bool IsSignedWordPicture(const TCvByteView& AFile, const char* ASignature, int64_t APixels) {
  int64_t width = 0, height = 0;
  // Two bytes per pixel after APixels header bytes. Example: a 320 x 200 "TRUP" file is 8 + 128000
  // bytes.
  return AFile.Size() > 8 && AFile.Matches(0, ASignature, 4) && ReadSize(AFile, 4, width, height) &&
         AFile.Size() == APixels + width * height * 2;
}

}  // namespace

bool IsGodPaintHeader(const TCvByteView& AFile) {
  int64_t width = 0, height = 0;
  // Six header bytes, then two bytes per pixel. Example: 320 x 200 needs 128006 bytes.
  return AFile.Size() > 6 && ReadSize(AFile, 2, width, height) && AFile.Size() == width * height * 2 + 6;
}

bool IsRembrandtPictBlock(const TCvByteView& ABlock) {
  const int64_t size = ABlock.Size();
  if (size <= 198 || !ABlock.Matches(0, "PICT", 4)) return false;
  // Word 8 is the block's header length, at least 198, and the size is read at 10.
  const int64_t headerSize = ABlock.WordBE(8);
  int64_t width = 0, height = 0;
  if (headerSize < 198 || !ReadSize(ABlock, 10, width, height) || ABlock.Byte(18) != 0) return false;
  const int64_t dataSize = ABlock.LongWordBE(4);
  // The long at 4 must equal both the pixel bytes and the bytes after the block's header.
  return dataSize == width * height * 2 && size - headerSize == dataSize;
}

bool IsRembrandtHeader(const TCvByteView& AFile) {
  const int64_t size = AFile.Size();
  if (size < 19 || !AFile.Matches(0, "TRUECOLR", 8) || AFile.LongWordBE(8) != size) return false;
  const int64_t blockSize = AFile.WordBE(12);
  // Word 12 is the offset of the PICT block, which must lie inside the file; word 16 must be 1.
  return blockSize >= 18 && AFile.WordBE(16) == 1 && blockSize <= size && IsRembrandtPictBlock(AFile.From(blockSize));
}

bool IsCokeHeader(const TCvByteView& AFile) {
  int64_t width = 0, height = 0;
  if (AFile.Size() <= 18 || !AFile.Matches(0, CokeSignature, 12) || !ReadSize(AFile, 12, width, height)) return false;
  // Word 16 is the offset of the pixel data, which cannot start inside the 18-byte header.
  const int64_t offset = AFile.WordBE(16);
  return offset >= 18 && AFile.Size() == offset + width * height * 2;
}

bool IsTrupHeader(const TCvByteView& AFile) {
  return IsSignedWordPicture(AFile, "TRUP", 8) || IsSignedWordPicture(AFile, "tru?", 8);
}

bool IsIndyPaintHeader(const TCvByteView& AFile) {
  return AFile.Size() > 256 && IsSignedWordPicture(AFile, "Indy", 256);
}

bool IsSpookySpritesHeader(const TCvByteView& AFile) {
  int64_t width = 0, height = 0;
  return AFile.Size() > 12 && AFile.Matches(0, "tre1", 4) && ReadSize(AFile, 4, width, height) &&
         AFile.LongWordBE(8) != 0;
}

bool IsDuneGraphDG1Header(const TCvByteView& AFile) {
  static constexpr uint8_t signature[4] = {0x44, 0x47, 0x55, 0x01};
  int64_t width = 0, height = 0;
  // The eight-plane decoder reads whole 16-pixel groups, which only fill
  // width x height bytes when the width is a multiple of 16.
  return AFile.Size() > 1032 && AFile.Matches(0, signature, 4) && ReadSize(AFile, 4, width, height) &&
         width % 16 == 0 && AFile.Size() == width * height + 1032;
}

bool IsDuneGraphDC1Header(const TCvByteView& AFile) {
  int64_t width = 0, height = 0;
  // Byte 3 is the packing type that UnpackDuneGraphDC1 takes, 0..3.
  return AFile.Size() > 1034 && AFile.Matches(0, "DGC", 3) && AFile.Byte(3) < 4 && ReadSize(AFile, 4, width, height);
}

// Eight planes of 2 bytes per 16-pixel group. Example: 320 x 200 gives 20 x 2 x 200 x 8 = 64000.
int64_t DuneGraphDC1UnpackedSize(int64_t AWidth, int64_t AHeight) { return (AWidth + 15) / 16 * 2 * AHeight * 8; }

bool UnpackDuneGraphDC1(int32_t AType, const TCvByteView& ABlock, int32_t AWidth, int32_t AHeight,
                        uint8_t* AOutput) {
  const int64_t size = ABlock.Size();
  // The block opens with a long that holds its own length, counted from the block's start.
  if (size <= 4 || ABlock.LongWordBE(0) != size) return true;
  const int64_t outputSize = DuneGraphDC1UnpackedSize(AWidth, AHeight);
  // Type 1 repeats single bytes, type 2 words and type 3 longs; type 0 has no unit here.
  const int64_t unit = AType == 1 ? 1 : AType == 2 ? 2 : AType == 3 ? 4 : 0;
  if (unit == 0) return true;
  const int64_t countSize = AType == 1 ? 1 : 2;
  int64_t position = 4;
  int64_t written = 0;
  while (written < outputSize) {
    if (position >= size) return true;
    if (!ABlock.Has(position, countSize + unit)) return true;
    // The stored count is one less than the number of copies. Example: type 2 with 00 03 AB CD
    // writes AB CD four times, 8 bytes.
    const int64_t count = (countSize == 1 ? ABlock.Byte(position) : ABlock.WordBE(position)) + 1;
    const uint8_t* value = ABlock.Ptr(position + countSize, unit);
    position += countSize + unit;
    // An item that would write past outputSize stops the loop before any of it is written.
    if (written + count * unit > outputSize) return true;
    if (AOutput)
      for (int64_t i = 0; i < count; ++i, written += unit)
        for (int64_t k = 0; k < unit; ++k) AOutput[written + k] = value[k];
    else
      written += count * unit;
  }
  // Once the output is full, the result says whether the block ended exactly there.
  return position == size;
}

}  // namespace CvPlatformAtariFalcon

namespace CvPlatformAtariFalcon {

using CvOpenPlatformAtariST::TCvAtariSTBaseEngine;

namespace {

bool IsPlaneCount(int64_t APlanes) { return APlanes == 1 || APlanes == 2 || APlanes == 4 || APlanes == 8; }

}  // namespace

bool IsTruePaintHeader(const TCvByteView& AFile) {
  const int64_t size = AFile.Size();
  static constexpr uint8_t signature[6] = {'P', 'N', 'T', 0, 1, 0};
  if (size <= 128 || !AFile.Matches(0, signature, 6)) return false;
  int64_t width = 0, height = 0;
  const int64_t entries = AFile.WordBE(6);
  const int64_t planes = AFile.WordBE(12);
  if (!ReadSize(AFile, 8, width, height) || !IsPlaneCount(planes) || entries != (int64_t(1) << planes)) return false;
  const int64_t compression = AFile.WordBE(14);
  const int64_t dataSize = AFile.LongWordBE(16);
  if (size < 6 * entries + dataSize + 128) return false;
  // Example: 4 planes of 320 x 200 need 16 entries and a dataSize of 20 x 2 x 200 x 4 = 32000, in
  // a file of at least 96 + 32000 + 128 bytes.
  if (compression == 0) return dataSize == FunnyPaintPlanesSize(width, height, planes);
  return compression == 1 && dataSize > 0;
}

int64_t FunnyPaintPlanesSize(int64_t AWidth, int64_t AHeight, int64_t APlanes) {
  return (AWidth + 15) / 16 * 2 * AHeight * APlanes;
}

bool IsFunnyPaintHeader(const TCvByteView& AFile) {
  static constexpr uint8_t signature[4] = {0x00, 0x0A, 0xCF, 0xE2};
  const int64_t size = AFile.Size();
  int64_t width = 0, height = 0;
  if (size <= 13 || !AFile.Matches(0, signature, 4) || !ReadSize(AFile, 4, width, height) || !AFile.Has(8, 4) ||
      AFile.WordBE(10) != 1)
    return false;
  const int64_t planes = AFile.WordBE(8);
  // One plane is tested only against a lower bound of twelve plane sizes plus 13.
  if (planes == 1) return size >= 12 * FunnyPaintPlanesSize(width, height, 1) + 13;
  if (planes == 16) return size >= width * height * 2 + 25;
  if (planes != 2 && planes != 4 && planes != 8) return false;
  const int64_t pixelsSize = FunnyPaintPlanesSize(width, height, planes);
  const int32_t colors = 1 << planes;
  // The VDI palette follows the 25-byte header and the plane data, 6 bytes per colour.
  return size >= pixelsSize + 6 * colors + 25 && TCvAtariSTBaseEngine::IsVdiPalette(AFile.From(25 + pixelsSize), colors);
}

// Byte 5 of 2 gives a 16-byte header; byte 5 of 1 gives 14.
int64_t PixArtHeaderSize(const TCvByteView& AFile) { return AFile.Byte(5) == 2 ? 16 : 14; }

bool IsPixArtHeader(const TCvByteView& AFile) {
  const int64_t size = AFile.Size();
  if (size < 17 || !AFile.Matches(0, "PIXT", 4) || AFile.Byte(4) != 0 || (AFile.Byte(5) != 1 && AFile.Byte(5) != 2))
    return false;
  int64_t width = 0, height = 0;
  if (!ReadSize(AFile, 8, width, height) || width % 16 != 0) return false;
  const int64_t header = PixArtHeaderSize(AFile);
  const int32_t mode = AFile.Byte(6);
  // Byte 7 is the bits per pixel, and byte 6 the mode each case limits.
  switch (AFile.Byte(7)) {
    case 1:
      return size == header + height * width / 8;
    case 2:
    case 4: {
      const int64_t bits = AFile.Byte(7);
      // A 3-byte-per-colour palette comes before the planes. Example: 4 bits at 320 x 200 gives 14
      // + 48 + 200 x 40 x 4 = 32062.
      return mode == 1 && size == header + 3 * (int64_t(1) << bits) + height * (width / 8) * bits;
    }
    case 8:
      return mode <= 1 && size == header + width * height + 768;
    case 16:
      return mode <= 2 && size == header + width * height * 2;
    case 24:
      return mode <= 1 && size == header + width * height * 3;
    case 32:
      return size == header + width * height * 4;
    default:
      return false;
  }
}

bool IsTmsCranachHeader(const TCvByteView& AFile) {
  static constexpr uint8_t signature[4] = {'T', 'M', 'S', 0};
  const int64_t size = AFile.Size();
  int64_t width = 0, height = 0;
  if (size <= 812 || !AFile.Matches(0, signature, 4) || !ReadSize(AFile, 6, width, height)) return false;
  const int64_t header = AFile.WordBE(4);
  const int32_t components = AFile.WordBE(12);
  if (header <= 811) return false;
  // Word 10 is the bits per pixel, word 12 the component count, and word 4 the header length,
  // which must be over 811.
  switch (AFile.WordBE(10)) {
    case 1:
      // One bit per pixel with each line rounded up to whole bytes.
      return components == 1 && size == header + height * ((width + 7) / 8);
    case 8:
      // The component count is not looked at for 8 bits.
      return size == header + width * height;
    case 24:
      return components == 3 && size == header + width * height * 3;
    default:
      return false;
  }
}

bool IsInShapeHeader(const TCvByteView& AFile) {
  const int64_t size = AFile.Size();
  int64_t width = 0, height = 0;
  if (size <= 16 || !AFile.Matches(0, "IS_IMAGE", 8) || !ReadSize(AFile, 12, width, height)) return false;
  // Word 8 selects the pixel layout after the 16-byte header.
  switch (AFile.WordBE(8)) {
    case 0:
      return size == height * ((width + 7) / 8) + 16;
    case 1:
      return size == width * height + 16;
    case 4:
      return size == width * height * 3 + 16;
    case 5:
      return size == width * height * 4 + 16;
    default:
      return false;
  }
}

bool IsMusicCompile2(const TCvByteView& AFile) {
  // Reads bytes 22..29 without Has; IsRagDHeader calls this only after requiring 31 bytes.
  for (int64_t i = 0; i < 4; ++i)
    if (AFile.WordBE(22 + 2 * i) != 0xFFFF) return false;
  return true;
}

bool IsRagDHeader(const TCvByteView& AFile) {
  const int64_t size = AFile.Size();
  if (size < 31 || !AFile.Matches(0, "RAG-D!", 6) || AFile.WordBE(6) != 0) return false;
  const int64_t width = AFile.WordBE(12);
  // The height is stored as one less than the line count.
  const int64_t height = int64_t(AFile.WordBE(14)) + 1;
  const int64_t planes = AFile.WordBE(16);
  if (width == 0 || width % 16 != 0 || !IsPictureSize(width, height)) return false;
  if (!IsPlaneCount(planes) && planes != 16) return false;
  // The long at 8 equals width / 8 x the stored height word x planes. Example: 320 wide, stored
  // 199 and 4 planes give 40 x 199 x 4 = 31840.
  if (AFile.LongWordBE(8) != width / 8 * (height - 1) * planes) return false;
  const int64_t paletteSize = AFile.LongWordBE(18);
  if (paletteSize != 32 && paletteSize != 1024) return false;
  int64_t extra = 0;
  if (!IsMusicCompile2(AFile)) {
    const uint16_t flags = AFile.WordBE(22);
    // Unless words 22..28 are all 0xFFFF, word 22 is a set of flags whose bits 0 and 1 add 370 and
    // 8 bytes to the expected length.
    if (flags & 1) extra += 370;
    if (flags & 2) extra += 8;
  }
  // 30 header bytes, the palette, then width / 8 bytes per plane per line. Example: the 320 x 200
  // x 4 case with a 32-byte palette and no extra needs 32062 bytes.
  if (size != paletteSize + width / 8 * height * planes + extra + 30) return false;
  const TCvByteView palette = AFile.From(30);
  // Sixteen planes skip the palette test.
  if (planes == 16) return true;
  if (planes == 8) return paletteSize == 1024 && TCvAtariSTBaseEngine::IsFalconPalette(palette, 256);
  const int32_t colors = 1 << planes;
  // A 32-byte palette is tested as an Atari ST palette, and a 1024-byte one as a Falcon palette.
  return paletteSize == 32 ? TCvAtariSTBaseEngine::IsAtariPalette(palette, colors)
                           : TCvAtariSTBaseEngine::IsFalconPalette(palette, colors);
}

}  // namespace CvPlatformAtariFalcon
