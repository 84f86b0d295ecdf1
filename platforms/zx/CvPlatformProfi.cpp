/*
 * Reads, writes and checks Profi .grf headers, and converts between a Profi colour index and the
 * header's palette byte. Every writer goes through InitHeader, which zeroes the 128 bytes and
 * stores the little-endian fields; the palette writer then adds the flag and the palette bytes.
 * IsProfiGrfHeader parses with ReadProfiGrfHeader and then tests the fields against the file size.
 * A colour index and a palette byte differ only in where the red and green 3-bit fields sit.
 */
#include "platforms/zx/CvPlatformProfi.h"

#include <algorithm>

#include "core/CvExceptions.h"

namespace CvPlatformProfi {

const uint8_t ProfiLevels8[8] = {0, 36, 73, 109, 146, 182, 219, 255};
const uint8_t ProfiLevels4[4] = {0, 85, 170, 255};

namespace {

constexpr uint32_t ErrorInvalidData = ERROR_INVALID_DATA_CODE;

// Little-endian 16-bit value. Callers keep AOffset + 1 inside the span; the public readers check
// the length first.
int32_t Word(std::span<const uint8_t> AData, size_t AOffset) {
  return int32_t(AData[AOffset]) | (int32_t(AData[AOffset + 1]) << 8);
}

void PutWord(std::span<uint8_t> AData, size_t AOffset, int32_t AValue) {
  AData[AOffset] = uint8_t(AValue);
  AData[AOffset + 1] = uint8_t(AValue >> 8);
}

// Rounds up to whole bytes: width 10 gives 2.
int32_t MonoLineBytes(int32_t AWidth) { return (AWidth + 7) / 8; }

void InitHeader(std::span<uint8_t> AHeader, int32_t AWidth, int32_t AHeight, uint8_t APixelsPerByte,
                int32_t ABytesPerLine) {
  if (AHeader.size() < size_t(ProfiGrfHeaderSize)) RaiseInternalError();
  // The zero fill leaves palette bytes 10..25 at 0 unless the palette writer fills them.
  std::fill_n(AHeader.begin(), ProfiGrfHeaderSize, uint8_t(0));
  PutWord(AHeader, 0, AWidth);
  PutWord(AHeader, 2, AHeight);
  AHeader[4] = APixelsPerByte;
  AHeader[5] = 0;
  PutWord(AHeader, 6, ABytesPerLine);
  // Length byte 1 means one 128-byte unit; see GetProfiGrfHeaderSize.
  AHeader[8] = 1;
  AHeader[9] = 0;
}

}  // namespace

TCvProfiGrfHeader ReadProfiGrfHeader(std::span<const uint8_t> AHeader) {
  if (AHeader.size() < size_t(ProfiGrfHeaderSize)) RaiseInternalError();
  TCvProfiGrfHeader result;
  result.Width = Word(AHeader, 0);
  result.Height = Word(AHeader, 2);
  result.PixelsPerByte = AHeader[4];
  result.BytesPerLine = Word(AHeader, 6);
  result.HeaderSize = GetProfiGrfHeaderSize(AHeader);
  result.PaletteFlag = AHeader[9];
  return result;
}

int32_t GetProfiGrfMonoSize(int32_t AWidth, int32_t AHeight) {
  return AHeight * MonoLineBytes(AWidth) + ProfiGrfHeaderSize;
}

int32_t GetProfiGrfColorSize(int32_t AWidth, int32_t AHeight) {
  // A colour line holds a pixel byte and an attribute byte per 8-pixel column. For example, 320 x
  // 200 gives 40 * 2 * 200 + 128 = 16128 bytes.
  return MonoLineBytes(AWidth) * 2 * AHeight + ProfiGrfHeaderSize;
}

int32_t GetProfiGrfPaletteSize(int32_t AWidth, int32_t AHeight) { return GetProfiGrfColorSize(AWidth, AHeight); }

void InitProfiGrfMonoHeader(std::span<uint8_t> AHeader, int32_t AWidth, int32_t AHeight) {
  InitHeader(AHeader, AWidth, AHeight, 8, MonoLineBytes(AWidth));
}

void InitProfiGrfColorHeader(std::span<uint8_t> AHeader, int32_t AWidth, int32_t AHeight) {
  InitHeader(AHeader, AWidth, AHeight, 4, MonoLineBytes(AWidth) * 2);
}

void InitProfiGrfPaletteHeader(std::span<uint8_t> AHeader, int32_t AWidth, int32_t AHeight,
                               const TCvPalette256& AProfiPalette, const TCvPalette256& APalette) {
  // The count is checked before anything is written, so too many colours leave the buffer
  // untouched.
  if (APalette.Count() > ProfiGrfPaletteCount) RaiseOSError(ErrorInvalidData);
  InitProfiGrfColorHeader(AHeader, AWidth, AHeight);
  AHeader[9] = ProfiGrfPaletteFlag;
  for (int32_t n = 0; n < APalette.Count(); ++n) {
    const int32_t index = AProfiPalette.IndexOfStdRGB(APalette.GetStdRGB(n));
    if (index < 0) RaiseInternalError();
    // Palette slots past APalette.Count() stay 0 from the zero fill.
    AHeader[size_t(ProfiGrfPaletteOffset + n)] = ProfiIndexToPaletteByte(index);
  }
}

bool IsProfiGrfHeader(std::span<const uint8_t> AHeader, int64_t AFileSize) {
  if (AHeader.size() < size_t(ProfiGrfHeaderSize)) return false;
  const TCvProfiGrfHeader header = ReadProfiGrfHeader(AHeader);
  // Byte 5 is the high byte of the pixels-per-byte word, which the writers always store as 0.
  if (header.Width == 0 || header.Height == 0 || AHeader[5] != 0) return false;
  int32_t minimum;
  if (header.PixelsPerByte == 8)
    minimum = MonoLineBytes(header.Width);
  else if (header.PixelsPerByte == 4)
    minimum = MonoLineBytes(header.Width) * 2;
  else
    return false;
  if (header.BytesPerLine < minimum) return false;
  if (header.PaletteFlag != 0 && header.PaletteFlag != ProfiGrfPaletteFlag) return false;
  // This uses the header length from byte 8 and the file's own stride. For example, a mono 320 x
  // 200 picture with length byte 1 and stride 40 needs 128 + 8000 = 8128 bytes.
  return AFileSize >= int64_t(header.HeaderSize) + int64_t(header.Height) * int64_t(header.BytesPerLine);
}

int32_t GetProfiGrfHeaderSize(std::span<const uint8_t> AHeader) {
  // Only byte 8 is read, so 9 bytes suffice here.
  if (AHeader.size() < 9) RaiseInternalError();
  const int32_t units = AHeader[8];
  return (units == 0 ? 1 : units) * ProfiGrfHeaderSize;
}

void MakeProfiPalette(TCvPalette256& APalette) {
  APalette.BeginUpdate();
  APalette.Clear();
  for (int32_t i = 0; i < 256; ++i)
    APalette.AddRGB(ProfiLevels8[i >> 5], ProfiLevels8[(i >> 2) & 7], ProfiLevels4[i & 3]);
  APalette.EndUpdate();
}

uint8_t ProfiIndexToPaletteByte(int32_t AIndex) {
  const int32_t r = (AIndex >> 5) & 7;
  const int32_t g = (AIndex >> 2) & 7;
  const int32_t b = AIndex & 3;
  // Swaps the red and green fields: index 0x20 (red 1) becomes byte 4, and index 0x04 (green 1)
  // becomes byte 32.
  return uint8_t(g * 32 + r * 4 + b);
}

TCvStdRGBColor ProfiPaletteByteToStdRGB(uint8_t AByte) {
  // The inverse of the layout above: byte 4 gives red 36 with green and blue 0.
  return StdRGBColor(ProfiLevels8[(AByte >> 2) & 7], ProfiLevels8[AByte >> 5], ProfiLevels4[AByte & 3]);
}

}  // namespace CvPlatformProfi
