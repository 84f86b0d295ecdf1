/*
 * Format tests and small helpers for Atari ST picture files. Each Is… function checks fixed
 * offsets, magic bytes and size arithmetic on a byte view, and returns false when the data is too
 * short rather than reading past it. The Get… helpers read the header words that these tests and
 * their readers share, and add no size check of their own. Nothing here keeps state, so the
 * functions can be called in any order, although a Get… helper is only meaningful once the
 * matching Is… test has passed.
 */
#include "platforms/amiga-atari/CvPlatformAtariSTPaint.h"

#include "core/CvPictureCodec.h"
#include "platforms/amiga-atari/CvPlatformAtariST.h"

namespace CvPlatformAtariST {

std::string ChangeFileExtension(const std::string& AName, const char* AExtension) {
  // With no dot the whole name is kept, so "pic" with ".rst" gives "pic.rst".
  const size_t dot = AName.find_last_of('.');
  return (dot == std::string::npos ? AName : AName.substr(0, dot)) + AExtension;
}

bool AddDegasEliteCycling(const std::array<int32_t, 16>& AValues, TCvColorCycleTable& ATable) {
  bool added = false;
  // Range i takes its left limit, right limit, direction and delay from column i of the four
  // groups of four.
  for (size_t i = 0; i < 4; ++i) {
    const int32_t left = AValues[i];
    const int32_t right = AValues[4 + i];
    const int32_t direction = AValues[8 + i];
    const int32_t delay = AValues[12 + i];
    // The skip happens before the limit checks, so the limits of a non-cycling range are never
    // validated.
    if (direction == 1) continue;  // this range does not cycle
    // Any direction other than 0, 1 or 2 stops the scan, and ranges already added stay in the
    // table.
    if (direction != 0 && direction != 2) break;
    if (left < 0 || left >= 16 || right >= 16 || left >= right || delay > 128) break;
    // A delay of 128 gives rate 1 and a delay of 0 gives rate 129. The third argument is true only
    // for direction 0.
    ATable.Add(left, right, direction == 0, 129 - delay);
    added = true;
  }
  return added;
}

// ---------------------------------------------------------------------------
// Uncompressed screens

int32_t GetCyberPaintCellWidth(const TCvByteView& AFile) { return AFile.WordBE(58); }

int32_t GetCyberPaintCellHeight(const TCvByteView& AFile) { return AFile.WordBE(60); }

bool IsCyberPaintCellHeader(const TCvByteView& AFile) {
  // Requiring more than 128 bytes keeps the reads at 58..63 inside the file.
  if (AFile.Size() <= 128 || AFile.WordBE(0) != 0xFFFF || AFile.WordBE(2) != 0) return false;
  const int64_t width = GetCyberPaintCellWidth(AFile);
  const int64_t height = GetCyberPaintCellHeight(AFile);
  if (width < 1 || width > 320 || height < 1 || height > 320 || AFile.Byte(62) != 0 || AFile.Byte(63) != 0)
    return false;
  // The file must be exactly the 128-byte header plus the 4-plane pixel data, so a padded or
  // truncated file fails.
  return AFile.Size() == InterleavedSize(width, height, 4) + 128;
}

bool IsSyntheticArtsFile(const TCvByteView& AFile) {
  static constexpr uint8_t marker[4] = {0x00, 0x01, 0x00, 0x00};
  return AFile.Size() == 32038 && AFile.Matches(32000, "JHSy", 4) && AFile.Matches(32004, marker, 4);
}

TCvByteView GetArtDirectorPalette(const TCvByteView& AFile, int32_t AIndex) {
  if (AIndex < 0 || AIndex > 15) RaiseInternalError();
  // Index 15 gives the 32 bytes at 32480..32511, which is the last of the 16 palettes.
  return AFile.Sub(32000 + 32 * int64_t(AIndex), 32);
}

int32_t GetPabloBlockLength(const TCvByteView& ABlock) { return ABlock.WordBE(2); }

bool IsPabloBlock(const TCvByteView& ABlock, int32_t AExpected) {
  return ABlock.Size() >= 37 && (ABlock.Byte(0) == 0 || ABlock.Byte(0) == 2) && ABlock.Byte(1) == 0 &&
         GetPabloBlockLength(ABlock) == AExpected;
}

// Each column of 16 pixels takes a 2-byte word in each of 4 planes. Width 320 gives 336 / 16 * 8 =
// 168 bytes, one word column more than 320 pixels need.
int64_t ColorSTarObjectLineSize(int64_t AWidth) { return (AWidth + 16) / 16 * 8; }

bool IsColorSTarObjectHeader(const TCvByteView& AObject) {
  if (AObject.Size() <= 6 || AObject.WordBE(4) != 4) return false;
  // The sizes are stored minus one, so a word of 319 means 320 pixels.
  const int64_t width = int64_t(AObject.WordBE(0)) + 1;
  const int64_t height = int64_t(AObject.WordBE(2)) + 1;
  // For 320 x 200 the object must be exactly 168 * 200 + 6 = 33606 bytes.
  return IsPictureSize(width, height) && AObject.Size() == ColorSTarObjectLineSize(width) * height + 6;
}

// ---------------------------------------------------------------------------
// Packed screens

bool IsPaintworksHeader(const TCvByteView& AFile) {
  if (AFile.Size() < 129 || AFile.Byte(0) != 0 || !AFile.Matches(54, "ANvision", 8) || !AFile.Matches(62, "A", 1))
    return false;
  const uint8_t flags = AFile.Byte(63);
  // A resolution field of 3 and a kind above 2 are rejected.
  return ((flags >> 4) & 3) != 3 && (flags & 15) <= 2;
}

std::string GetPaintworksExtension(const TCvByteView& AFile) {
  const uint8_t flags = AFile.Byte(63);
  static const char* const kinds[3] = {".pg", ".sc", ".cl"};
  const int32_t kind = flags & 15;
  // Flags 0x21 give kind 1 and resolution 2, so the result is ".sc2".
  return std::string(kind <= 2 ? kinds[kind] : ".") + char('0' + ((flags >> 4) & 3));
}

bool IsCrackArtHeader(const TCvByteView& AFile) {
  // Requiring more than 4 bytes keeps bytes 2 and 3 readable.
  return AFile.Size() > 4 && AFile.Matches(0, "CA", 2) && AFile.Byte(2) < 2 && AFile.Byte(3) < 3;
}

int32_t GetImagicResolution(const TCvByteView& AFile) { return AFile.WordBE(4); }

bool IsImagicHeader(const TCvByteView& AFile) {
  return AFile.Size() > 67 && AFile.Matches(0, "IMDC", 4) && GetImagicResolution(AFile) < 3 &&
         AFile.Byte(64) == 0xC8 && AFile.Byte(65) == 2;
}

int32_t GetTinyControlLength(const TCvByteView& AFile, int64_t AOffset) { return AFile.WordBE(AOffset); }

int32_t GetTinyDataWords(const TCvByteView& AFile, int64_t AOffset) { return AFile.WordBE(AOffset + 2); }

namespace {

// Room for the controls and data words announced at AOffset.
bool HasTinyStream(const TCvByteView& AFile, int64_t AOffset) {
  // With AOffset 33, a control length of 100 and 500 data words, the file needs 33 + 4 + 100 +
  // 1000 = 1137 bytes.
  return AFile.Size() >=
         int64_t(GetTinyControlLength(AFile, AOffset)) + 2 * int64_t(GetTinyDataWords(AFile, AOffset)) + AOffset + 4;
}

}  // namespace

bool IsTinyHeader(const TCvByteView& AFile) {
  // Requiring more than 36 bytes makes both header words at 33..36 readable before HasTinyStream
  // sums them.
  return AFile.Size() > 36 && AFile.Byte(0) <= 2 && HasTinyStream(AFile, 33);
}

bool IsTinyAnimHeader(const TCvByteView& AFile) {
  return AFile.Size() > 40 && AFile.Byte(0) >= 3 && AFile.Byte(0) <= 5 && HasTinyStream(AFile, 37);
}

}  // namespace CvPlatformAtariST
