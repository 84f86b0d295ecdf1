/*
 * Recognises four Atari ST picture formats by header fields and exact file size: MonoSTar objects,
 * ImageLab and Print-Technik gray blocks, and DeskPic. Each test reads the geometry from
 * big-endian fields, rejects any size IsPictureSize refuses, then compares the file length with
 * the byte count that geometry implies. ImageLab and Print-Technik share one helper and differ
 * only in their signatures and in where the width word sits.
 */
#include "platforms/amiga-atari/CvPlatformAtariST.h"

#include "core/CvPictureCodec.h"

namespace CvPlatformAtariST {

// Width 15 gives 2 bytes a line and width 16 gives 4, because 16 is added rather than 15.
int64_t MonoStarObjectLineSize(int64_t AWidth) { return (AWidth + 16) / 16 * 2; }

bool IsMonoStarObjectHeader(const TCvByteView& AFile) {
  const int64_t size = AFile.Size();
  if (size <= 6 || AFile.Byte(4) != 0x00 || AFile.Byte(5) != 0x01) return false;
  const int64_t width = int64_t(AFile.WordBE(0)) + 1;
  const int64_t height = int64_t(AFile.WordBE(2)) + 1;
  // Words $000F and $0009 give 16 x 10 pixels with 4-byte lines, so the file must be exactly 46
  // bytes.
  return IsPictureSize(width, height) && size == MonoStarObjectLineSize(width) * height + 6;
}

namespace {

// Width at 6 or 4, height two bytes on, gray bytes from 10, exactly.
bool HasGrayBlock(const TCvByteView& AFile, int64_t AWidthOffset) {
  const int64_t width = AFile.WordBE(AWidthOffset);
  const int64_t height = AFile.WordBE(AWidthOffset + 2);
  // The raw words are tested for zero because, unlike MonoSTar, no 1 is added; a 4 x 3 ImageLab
  // file must be exactly 22 bytes.
  return width > 0 && height > 0 && IsPictureSize(width, height) && AFile.Size() == width * height + 10;
}

}  // namespace

bool IsImageLabHeader(const TCvByteView& AFile) {
  return AFile.Size() > 10 && AFile.Matches(0, "B&W256", 6) && HasGrayBlock(AFile, 6);
}

bool IsPrintTechnikHeader(const TCvByteView& AFile) {
  static constexpr uint8_t magic[4] = {0x0F, 0x0F, 0x00, 0x01};
  static constexpr uint8_t marker[2] = {0x00, 0x01};
  return AFile.Size() > 10 && AFile.Matches(0, magic, 4) && AFile.Matches(8, marker, 2) && HasGrayBlock(AFile, 4);
}

int32_t DeskPicPlanes(uint32_t AColors) {
  switch (AColors) {
    case 2: return 1;
    case 4: return 2;
    case 16: return 4;
    case 256: return 8;
    default: return 0;
  }
}

int64_t InterleavedSize(int64_t AWidth, int64_t AHeight, int64_t APlanes) {
  return (AWidth + 15) / 16 * 2 * AHeight * APlanes;
}

bool IsDeskPicHeader(const TCvByteView& AFile) {
  if (AFile.Size() <= 20 || !AFile.Matches(0, "GF25", 4)) return false;
  const uint32_t colors = AFile.LongWordBE(4);
  const int32_t planes = DeskPicPlanes(colors);
  const int64_t width = AFile.LongWordBE(8);
  const int64_t height = AFile.LongWordBE(12);
  if (planes == 0 || width < 1 || width > 9999 || height < 1 || height > 9999 || !IsPictureSize(width, height))
    return false;
  const int64_t pixelSize = InterleavedSize(width, height, planes);
  // 16 colours give 4 planes; at 320 x 200 the field at 16 must be 32000, and the file needs at
  // least 32000 + 96 + 20 bytes.
  return AFile.LongWordBE(16) == pixelSize && AFile.Size() >= pixelSize + 6 * int64_t(colors) + 20;
}

}  // namespace CvPlatformAtariST
