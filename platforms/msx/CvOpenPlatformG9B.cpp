/*
 * Reads G9B pictures for the V9990: a header, a palette of three-byte entries and pixel data that
 * may be block-compressed. Detect and the constructor both check the header with IsG9BImage and
 * check, through PictureFill, that the data can fill part of the picture. A cut, uncompressed file
 * has its height reduced to the rows present. Load decompresses once into a zeroed buffer when
 * header byte 12 is 1, then decodes by bit depth: packed 2- or 4-bit indices, 8-bit indices, 8-bit
 * YJK or YUV groups of four, or otherwise 16-bit words. Decoding stops at the end of the data and
 * returns the picture so far.
 */
#include "platforms/msx/CvOpenPlatformG9B.h"

#include <algorithm>
#include <cstring>

#include "core/CvExceptions.h"
#include "platforms/msx/CvPlatformMSX.h"

using namespace CvPlatformG9B;
using namespace CvPlatformMSX;

namespace CvOpenPlatformG9B {

namespace {

// Flags from bit 7 down, fetched from the code whenever the last one is used.
class TFlagReader {
public:
  // The reader advances the caller's position, so flag bytes and literal bytes share one stream.
  TFlagReader(const TCvByteView& ACode, int64_t& APosition) : FCode(ACode), FPosition(APosition) {}
  // False when the code has run out.
  bool Next(bool& AFlag) {
    // FMask starts at 0, so the first call always fetches a byte. After eight flags the next call
    // fetches again.
    if (FMask == 0) {
      if (FPosition >= FCode.Size()) return false;
      FByte = FCode.Byte(FPosition++);
      FMask = 0x80;
    }
    AFlag = (FByte & FMask) != 0;
    FMask >>= 1;
    return true;
  }

private:
  const TCvByteView& FCode;
  int64_t& FPosition;
  uint8_t FByte = 0;
  uint8_t FMask = 0;
};

// The picture of a file that IsG9BImage accepts and what its data can fill.
TCvPictureFill PictureFill(const TCvByteView& AFile) {
  TCvPictureFill fill;
  // Width and height are the words at 8 and 10, and the bit depth is byte 5. The pixel data
  // follows Byte(7) three-byte palette entries.
  fill.Width = AFile.Word(8);
  fill.Height = AFile.Word(10);
  const int32_t bits = AFile.Byte(5);
  const TCvByteView data = AFile.From(AFile.Word(3) + 5 + 3 * int64_t(AFile.Byte(7)));
  if (AFile.Byte(12) == 1) {
    // A block takes at least its two length bytes and a code byte and codes at
    // most 16000 bytes; a file has at most 255 blocks (the first may be missing).
    fill.BytesNeeded = G9BRawDataSize(bits, int32_t(fill.Width), int32_t(fill.Height));
    // When compressed, presence is counted in blocks, (size − 1) / 3 clamped to 1..255. For
    // example, 301 data bytes give 100 blocks.
    fill.BytesPresent = std::clamp<int64_t>((data.Size() - 1) / 3, 1, 255);
    fill.MaxExpansion = G9BBlockSize;
  } else {
    // A cut file shows the rows present, the last of them perhaps short.
    const int64_t rowBytes = std::max<int64_t>(G9BRowBytes(bits, int32_t(fill.Width)), 1);
    // rowBytes is at least 1, so the division is defined. For example, 128-byte rows and 1000 data
    // bytes give (1000 + 127) / 128 = 8 rows, which need 7 · 128 + 1 = 897 bytes.
    fill.Height = std::clamp<int64_t>((data.Size() + rowBytes - 1) / rowBytes, 1, fill.Height);
    fill.BytesNeeded = rowBytes * (fill.Height - 1) + 1;
    fill.BytesPresent = data.Size();
  }
  return fill;
}

}  // namespace

TCvG9BEngine::TCvG9BEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  const TCvByteView data = Source().Bytes();
  // A file that fails the header check is reported as truncated. The height is later replaced by
  // the fill height, so loading never goes past the rows present.
  if (!IsG9BImage(data)) RaiseTruncatedData();
  std::memcpy(FHeader.data(), data.Ptr(0, G9BHeaderSize), G9BHeaderSize);
  FWidth = data.Word(8);
  FHeight = data.Word(10);
  FBits = FHeader[5];
  FPlatformName = "MSX V9990 VDP";
  // 8-bit files are named by colour type. Any bit count other than 2, 4 or 8 is named BD16.
  switch (FBits) {
    case 2: FSuffix = " BP2"; break;
    case 4: FSuffix = " BP4"; break;
    case 8:
      switch (ColorType()) {
        case G9BColorBD8: FSuffix = " BD8"; break;
        case G9BColorYJK: FSuffix = " BYJK"; break;
        case G9BColorYUV: FSuffix = " BYUV"; break;
        default: FSuffix = " BP6"; break;
      }
      break;
    default: FSuffix = " BD16"; break;
  }
  FSuffix += " image";
  FDefaultExtension = ".g9b";
  const int64_t paletteOffset = GetG9BPaletteOffset(FHeader);
  const int64_t dataOffset = GetG9BDataOffset(FHeader);
  FPaletteData = data.Sub(paletteOffset, dataOffset - paletteOffset);
  FData = data.From(dataOffset);
  const TCvPictureFill fill = PictureFill(data);
  CheckPictureFillable(fill);
  FHeight = int32_t(fill.Height);
}

TCvDetectResult TCvG9BEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  // Any file too short for the header, or failing either check, gets an empty result. Content
  // alone is enough to match, and the .g9b extension adds a second flag.
  if (data.Size() <= G9BHeaderSize || !IsG9BImage(data) || !IsPictureFillable(PictureFill(data))) return {};
  TCvDetectResult result = TCvDetectFlag::Content;
  if (ASource.Extension() == ".g9b") result |= TCvDetectFlag::Extension;
  return result;
}

// A 0 flag copies one literal byte. A 1 flag starts a length code, then an offset byte. An offset
// byte of 128 or more takes four more flags as bits 10..7, so offsets reach 2047. The copy writes
// v + 1 bytes from offset + 1 back, one byte at a time, so a distance of 1 repeats the last byte.
// Flags 1, 0 give v = 1, which copies 2 bytes. Distance is checked only against bytes written in
// this block.
bool TCvG9BEngine::DecompressBlock(const TCvByteView& ABlock, std::span<uint8_t> AOutput, size_t& AWritten) {
  int64_t position = 0;
  TFlagReader flags(ABlock, position);
  const size_t start = AWritten;
  bool flag = false;
  for (;;) {
    if (!flags.Next(flag)) return false;
    if (!flag) {
      if (position >= ABlock.Size() || AWritten >= AOutput.size()) return false;
      AOutput[AWritten++] = ABlock.Byte(position++);
      continue;
    }
    // Length code: v grows by one bit for every continuation flag; one more
    // bit past 16 is the end of the block.
    uint32_t v = 1;
    for (;;) {
      if (!flags.Next(flag)) return false;
      if (!flag) break;
      bool bit = false;
      if (!flags.Next(bit)) return false;
      // After 15 doublings v has bit 15 set. One more continuation is the end marker, and it is
      // the only way this method returns true.
      if (v & 0x8000) return true;
      v = 2 * v + (bit ? 1 : 0);
    }
    if (position >= ABlock.Size()) return false;
    uint32_t offset = ABlock.Byte(position++);
    if (offset >= 128) {
      offset &= 0x7F;
      for (int32_t bitIndex = 10; bitIndex >= 7; --bitIndex) {
        if (!flags.Next(flag)) return false;
        if (flag) offset |= 1u << bitIndex;
      }
    }
    const size_t distance = size_t(offset) + 1;
    if (distance > AWritten - start) return false;
    for (uint32_t i = 0; i < v + 1; ++i) {
      if (AWritten >= AOutput.size()) return false;
      AOutput[AWritten] = AOutput[AWritten - distance];
      ++AWritten;
    }
  }
}

void TCvG9BEngine::Decompress(const TCvByteView& ASource, std::span<uint8_t> AOutput) {
  // The first byte is the block count. Each block is a 2-byte length and its code. Decoding stops
  // at the count, the end of data, a missing or zero length, or a failed block, and the output
  // keeps whatever was written. position advances by the stated length even when the block was cut
  // short.
  if (ASource.Empty()) return;
  int32_t blocks = ASource.Byte(0);
  int64_t position = 1;
  size_t written = 0;
  while (blocks-- > 0 && position < ASource.Size()) {
    if (!ASource.Has(position, 2)) return;
    const int64_t length = ASource.Word(position);
    position += 2;
    if (length == 0) return;
    const int64_t usable = std::min(length, ASource.Size() - position);
    const TCvByteView block = ASource.Sub(position, usable);
    position += length;
    if (!DecompressBlock(block, AOutput, written)) return;
  }
}

void TCvG9BEngine::LoadG9BPalette(int32_t ACount) {
  FPalette->Clear();
  // No more entries are read than header byte 7 declares. Each component keeps its low 5 bits.
  const int32_t count = std::min<int32_t>(ACount, FHeader[7]);
  FPalette->BeginUpdate();
  for (int32_t i = 0; i < count; ++i) {
    const int64_t at = 3 * int64_t(i);
    FPalette->AddRGB(LevelByte(5, FPaletteData.Byte(at) & 31), LevelByte(5, FPaletteData.Byte(at + 1) & 31),
                     LevelByte(5, FPaletteData.Byte(at + 2) & 31));
  }
  FPalette->EndUpdate();
}

std::unique_ptr<TCvBitmap> TCvG9BEngine::Load() {
  // Decompression happens once. FData then views FBuffer, which starts zeroed, so output the
  // blocks never reach reads as zero.
  if (FHeader[12] == 1 && !FDecompressed) {
    const int64_t expected = G9BRawDataSize(FBits, FWidth, FHeight);
    FBuffer.assign(size_t(expected), 0);
    Decompress(FData, FBuffer);
    FData = TCvByteView(FBuffer.data(), int64_t(FBuffer.size()));
    FDecompressed = true;
  }
  const TCvByteView& data = FData;
  const int64_t rowBytes = G9BRowBytes(FBits, FWidth);
  std::unique_ptr<TCvBitmap> bitmap;
  const int32_t colorType = ColorType();
  // Pixels are packed from the high bits down. With 4 bits, byte 0xAB gives 10 then 11. Bytes past
  // the width in a row are skipped.
  if (FBits == 2 || FBits == 4) {
    LoadG9BPalette(FBits == 2 ? 4 : 16);
    bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
    const int32_t perByte = 8 / FBits;
    const int32_t mask = (1 << FBits) - 1;
    for (int32_t y = 0; y < FHeight; ++y)
      for (int64_t i = 0; i < rowBytes; ++i) {
        const int64_t at = y * rowBytes + i;
        if (at >= data.Size()) return bitmap;
        const uint8_t b = data.Byte(at);
        for (int32_t k = 0; k < perByte; ++k) {
          const int64_t x = i * perByte + k;
          if (x < FWidth) bitmap->SetPixel(int32_t(x), y, (b >> (8 - FBits * (k + 1))) & mask);
        }
      }
  } else if (FBits == 8 && (colorType == G9BColorPalette || colorType == G9BColorBD8)) {
    // The palette type loads up to 64 colours from the file, while BD8 uses the V9990 256-colour
    // palette.
    if (colorType == G9BColorPalette)
      LoadG9BPalette(64);
    else
      LoadV9990Palette256(*FPalette);
    bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
    for (int32_t y = 0; y < FHeight; ++y) {
      const int64_t at = int64_t(y) * FWidth;
      if (at >= data.Size()) break;
      const int64_t count = std::min<int64_t>(FWidth, data.Size() - at);
      for (int64_t x = 0; x < count; ++x) bitmap->SetPixel(int32_t(x), y, data.Byte(at + x));
    }
  } else if (FBits == 8) {
    // Each group of four pixels is four bytes, with no row padding. The last group of the data may
    // be shorter, and DecodeGroup gets its real length n.
    const TCvMSXColorCoding coding = colorType == G9BColorYJK ? TCvMSXColorCoding::YJK : TCvMSXColorCoding::YUV;
    FPalette->Clear();
    bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
    const int32_t groups = (FWidth + 3) / 4;
    int64_t at = 0;
    for (int32_t y = 0; y < FHeight; ++y)
      for (int32_t g = 0; g < groups; ++g) {
        const int64_t left = data.Size() - at;
        if (left <= 0) return bitmap;
        const int32_t n = int32_t(std::min<int64_t>(4, left));
        const std::array<int32_t, 4> colors = DecodeGroup(coding, data.Ptr(at, n), n, nullptr);
        for (int32_t k = 0; k < n; ++k)
          if (g * 4 + k < FWidth) bitmap->SetPixel(g * 4 + k, y, colors[size_t(k)]);
        at += 4;
      }
  } else {
    FPalette->Clear();
    bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
    for (int32_t y = 0; y < FHeight; ++y)
      for (int32_t x = 0; x < FWidth; ++x) {
        const int64_t at = (int64_t(y) * FWidth + x) * 2;
        if (!data.Has(at, 2)) return bitmap;
        const int32_t w = data.Word(at);
        // Blue is bits 0..4, red bits 5..9 and green bits 10..14, so 0x7FFF gives 31 on every
        // channel.
        const int32_t blue = LevelByte(5, w & 31), red = LevelByte(5, (w >> 5) & 31),
                      green = LevelByte(5, (w >> 10) & 31);
        bitmap->SetPixel(x, y, (red << 16) | (green << 8) | blue);
      }
  }
  return bitmap;
}

}  // namespace CvOpenPlatformG9B
