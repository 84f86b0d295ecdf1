// BMP reading and writing. Every read goes through bounds-checked helpers;
// the file's numbers are never trusted for sizes or offsets.
#include <bit>
#include <cstring>

#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"

namespace {

// Every decoding fault throws this project's Exception with one common prefix, so a caller catches
// a single kind of failure for any malformed file.
[[noreturn]] void BmpFault(const std::string& AWhat) { throw Exception("Invalid BMP picture: " + AWhat); }

// The bound is written as a subtraction so that an offset near the top of size_t cannot wrap
// around; an offset at or past the end faults instead of reading. The value is little-endian.
uint16_t Get16(std::span<const uint8_t> AData, size_t AOffset) {
  if (AOffset > AData.size() || AData.size() - AOffset < 2) BmpFault("the file is cut short");
  return uint16_t(AData[AOffset] | AData[AOffset + 1] << 8);
}

// The same check for four bytes, put together low byte first: bytes 01 02 00 00 give 0x0201, which
// is 513.
uint32_t Get32(std::span<const uint8_t> AData, size_t AOffset) {
  if (AOffset > AData.size() || AData.size() - AOffset < 4) BmpFault("the file is cut short");
  return uint32_t(AData[AOffset]) | uint32_t(AData[AOffset + 1]) << 8 | uint32_t(AData[AOffset + 2]) << 16 |
         uint32_t(AData[AOffset + 3]) << 24;
}

// These are the standard BMP compression codes, as found in the info header's compression field.
constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;
// The 'BM' file header takes 14 bytes, so the info header, and its size field, start at offset 14.
constexpr size_t CFileHeaderSize = 14;

// One channel of a bit-field pixel: where it sits and how to widen it to a byte.
struct TBmpChannel {
  uint32_t Shift = 0;
  uint32_t Max = 0;  // all ones of the channel's width; 0 = no channel

  // Splits a mask into its shift and its run of ones: 0x03E0 gives Shift 5 and Max 0x1F. A mask
  // with a gap, such as 0x0505, leaves LBits & (LBits + 1) nonzero and faults.
  static TBmpChannel FromMask(uint32_t AMask) {
    TBmpChannel C;
    if (AMask == 0) return C;
    C.Shift = uint32_t(std::countr_zero(AMask));
    const uint32_t LBits = AMask >> C.Shift;
    if ((LBits & (LBits + 1)) != 0) BmpFault("a colour mask is not one run of bits");
    C.Max = LBits;
    return C;
  }
  // Scales 0..Max to 0..255 with rounding. For Max 31 and a value of 16, (16 * 255 + 15) / 31
  // gives 132. The 64-bit product cannot overflow even with a full 32-bit Max.
  uint8_t Get(uint32_t APixel) const {
    if (Max == 0) return 0;
    const uint64_t V = (APixel >> Shift) & Max;
    return uint8_t((V * 255 + Max / 2) / Max);
  }
};

// Writes one palette index. With 8 bits it takes a whole byte. Otherwise the even pixel takes the
// high nibble and the odd pixel the low one, and the other nibble of that byte is kept.
void SetIndex(uint8_t* ARow, int32_t ABits, int64_t AX, uint8_t AValue) {
  if (ABits == 8) {
    ARow[AX] = AValue;
  } else if (AX & 1) {
    ARow[AX >> 1] = uint8_t((ARow[AX >> 1] & 0xF0) | (AValue & 0x0F));
  } else {
    ARow[AX >> 1] = uint8_t((ARow[AX >> 1] & 0x0F) | (AValue << 4));
  }
}

// RLE8 / RLE4: runs, literal runs, end of line, end of picture and deltas.
// Pixels that fall outside the picture are dropped, as are untouched ones left at index 0.
void DecodeRle(std::span<const uint8_t> AData, TCvPicture& APicture, int32_t ABits, bool ATopDown) {
  const int64_t W = APicture.Width(), H = APicture.Height();
  int64_t X = 0, Y = 0;  // Y counts rows in file order
  size_t P = 0;
  // Maps the file row Y to a scanline. A bottom-up file stores its last row first, so file row 0
  // lands on scanline H - 1.
  auto Row = [&]() { return APicture.ScanLine(int32_t(ATopDown ? Y : H - 1 - Y)); };
  // P only advances after Need has passed, so P never exceeds AData.size() and the subtraction
  // cannot wrap.
  auto Need = [&](size_t ACount) {
    if (AData.size() - P < ACount) BmpFault("the compressed pixel data is cut short");
  };
  while (Y < H) {
    Need(2);
    const uint8_t N = AData[P], C = AData[P + 1];
    P += 2;
    // An encoded run: N pixels of value C. In RLE4 the nibbles of C alternate, high nibble first,
    // so N=5 and C=0x12 give 1,2,1,2,1. Pixels past W still advance X but are not written.
    if (N > 0) {
      uint8_t* R = Row();
      for (int I = 0; I < N; ++I, ++X) {
        if (X >= W) continue;
        const uint8_t V = ABits == 8 ? C : uint8_t((I & 1) ? C & 0x0F : C >> 4);
        SetIndex(R, ABits, X, V);
      }
    } else if (C == 0) {
      X = 0;
      ++Y;
    } else if (C == 1) {
      return;
    } else if (C == 2) {
      Need(2);
      X += AData[P];
      Y += AData[P + 1];
      P += 2;
    } else {
      const size_t LBytes = ABits == 8 ? C : (size_t(C) + 1) / 2;
      const size_t LPadded = (LBytes + 1) & ~size_t(1);
      Need(LPadded);
      uint8_t* R = Row();
      for (int I = 0; I < C; ++I, ++X) {
        if (X >= W) continue;
        const uint8_t B = AData[P + (ABits == 8 ? I : I / 2)];
        const uint8_t V = ABits == 8 ? B : uint8_t((I & 1) ? B & 0x0F : B >> 4);
        SetIndex(R, ABits, X, V);
      }
      P += LPadded;
    }
  }
}

}  // namespace

TCvPicture DecodeBmp(std::span<const uint8_t> AData) {
  if (AData.size() < CFileHeaderSize + 4 || AData[0] != 'B' || AData[1] != 'M') BmpFault("no BMP signature");
  const uint32_t LOffBits = Get32(AData, 10);
  const uint32_t LHeaderSize = Get32(AData, 14);
  const bool LCore = LHeaderSize == 12;  // the old OS/2 header with 16-bit sizes and 3-byte colours
  // Accepts the 12-byte OS/2 core header, the range 16 to 64 (OS/2 2.x and the 40, 52 and 56 byte
  // info headers), and the 108 and 124 byte headers.
  if (!LCore && !(LHeaderSize >= 16 && LHeaderSize <= 64) && LHeaderSize != 108 && LHeaderSize != 124)
    BmpFault("unknown header size " + std::to_string(LHeaderSize));
  // The file was checked above to hold at least 18 bytes, so this subtraction cannot wrap. After
  // it passes, the whole declared header is present.
  if (AData.size() - CFileHeaderSize < LHeaderSize) BmpFault("the file is cut short");
  // Fields beyond a short OS/2 2.x header read as zero.
  auto Field32 = [&](size_t AOffset) -> uint32_t { return AOffset + 4 <= LHeaderSize ? Get32(AData, 14 + AOffset) : 0; };

  int64_t LWidth, LHeight;
  uint32_t LBits, LCompression = BI_RGB, LClrUsed = 0;
  if (LCore) {
    LWidth = Get16(AData, 18);
    LHeight = Get16(AData, 20);
    LBits = Get16(AData, 24);
  } else {
    // These sizes are signed 32-bit values, where a negative height marks top-down rows. The core
    // header's sizes are unsigned 16-bit values and are never negative.
    LWidth = int32_t(Get32(AData, 18));
    LHeight = int32_t(Get32(AData, 22));
    LBits = Get16(AData, 28);
    LCompression = Field32(16);
    LClrUsed = Field32(32);
  }
  const bool LTopDown = LHeight < 0;
  if (LTopDown) LHeight = -LHeight;
  if (LBits != 1 && LBits != 4 && LBits != 8 && LBits != 16 && LBits != 24 && LBits != 32)
    BmpFault("unsupported depth of " + std::to_string(LBits) + " bits per pixel");
  // These headers carry the 40-byte info layout. The other sizes from 16 to 64 are OS/2 headers,
  // which have their own meaning for compression 3.
  const bool LInfo40 = LHeaderSize == 40 || LHeaderSize == 52 || LHeaderSize == 56 || LHeaderSize == 108 ||
                       LHeaderSize == 124;
  switch (LCompression) {
    case BI_RGB: break;
    case BI_RLE8: if (LBits != 8) BmpFault("RLE8 needs 8 bits per pixel"); break;
    case BI_RLE4: if (LBits != 4) BmpFault("RLE4 needs 4 bits per pixel"); break;
    case BI_BITFIELDS:
      if (!LInfo40) BmpFault("unsupported OS/2 compression");
      if (LBits != 16 && LBits != 32) BmpFault("bit fields need 16 or 32 bits per pixel");
      break;
    default: BmpFault("unsupported compression " + std::to_string(LCompression));
  }
  if (LTopDown && (LCompression == BI_RLE8 || LCompression == BI_RLE4))
    BmpFault("a compressed picture cannot be top-down");
  CheckPictureSize(LWidth, LHeight);

  // Colour masks sit after a 40-byte header, inside the longer ones.
  size_t LTableOffset = CFileHeaderSize + LHeaderSize;
  TBmpChannel LRed, LGreen, LBlue;
  // The three masks are always read at offset 54. With a 40-byte header they sit after it, so any
  // colour table starts 12 bytes later. In the 52, 56, 108 and 124 byte headers they lie inside
  // the header.
  if (LCompression == BI_BITFIELDS) {
    size_t LMasks = CFileHeaderSize + 40;
    if (LHeaderSize == 40) LTableOffset += 12;
    LRed = TBmpChannel::FromMask(Get32(AData, LMasks));
    LGreen = TBmpChannel::FromMask(Get32(AData, LMasks + 4));
    LBlue = TBmpChannel::FromMask(Get32(AData, LMasks + 8));
  } else if (LBits == 16) {
    LRed = TBmpChannel::FromMask(0x7C00);
    LGreen = TBmpChannel::FromMask(0x03E0);
    LBlue = TBmpChannel::FromMask(0x001F);
  }

  std::vector<TCvPictureRGB> LPalette;
  // The count starts at 2^bits and is cut by the header's colours-used field and by the room
  // before the pixel offset. With 8 bits, a 40-byte header and LOffBits 118, (118 - 54) / 4 gives
  // 16 entries.
  if (LBits <= 8) {
    const size_t LEntrySize = LCore ? 3 : 4;
    size_t LCount = size_t(1) << LBits;
    if (!LCore && LClrUsed != 0 && LClrUsed < LCount) LCount = LClrUsed;
    // Some writers leave the count at its maximum but store fewer entries
    // before the pixels; the pixel offset tells.
    if (LOffBits > LTableOffset && (LOffBits - LTableOffset) / LEntrySize < LCount)
      LCount = (LOffBits - LTableOffset) / LEntrySize;
    if (LCount == 0) BmpFault("the colour table is empty");
    if (LTableOffset > AData.size() || (AData.size() - LTableOffset) / LEntrySize < LCount)
      BmpFault("the colour table is cut short");
    LPalette.resize(LCount);
    for (size_t I = 0; I < LCount; ++I) {
      const uint8_t* E = AData.data() + LTableOffset + I * LEntrySize;
      // Entries are stored blue, green, red; the fourth byte of an info-header entry is skipped.
      LPalette[I] = {E[2], E[1], E[0]};
    }
    LTableOffset += LCount * LEntrySize;
  }
  // A zero offset means the pixels follow the header and colour table.
  const size_t LPixels = LOffBits != 0 ? LOffBits : LTableOffset;
  if (LPixels >= AData.size()) BmpFault("the pixel data is missing");
  const std::span<const uint8_t> LData = AData.subspan(LPixels);

  // The compressed data's length is checked by DecodeRle as it goes, not up front.
  if (LCompression == BI_RLE8 || LCompression == BI_RLE4) {
    TCvPicture LPicture{int32_t(LWidth), int32_t(LHeight), uint8_t(LBits)};
    LPicture.Palette() = std::move(LPalette);
    DecodeRle(LData, LPicture, int32_t(LBits), LTopDown);
    return LPicture;
  }

  // Uncompressed rows are all checked to be present before the picture is made.
  const size_t LStride = ((size_t(LWidth) * LBits + 31) / 32) * 4;
  const size_t LRowBytes = (size_t(LWidth) * LBits + 7) / 8;
  // The last row may lack its padding.
  if (LData.size() < LRowBytes || (LData.size() - LRowBytes) / LStride < size_t(LHeight - 1))
    BmpFault("the pixel data is cut short");
  TCvPicture LPicture{int32_t(LWidth), int32_t(LHeight), uint8_t(LBits)};
  LPicture.Palette() = std::move(LPalette);
  // A 32-bit picture counts as standard when it has no masks or when its masks are exactly blue,
  // green, red in the low three bytes.
  const bool LStandard32 = LBits == 32 && (LCompression == BI_RGB || (LRed.Shift == 16 && LRed.Max == 0xFF &&
                                                                        LGreen.Shift == 8 && LGreen.Max == 0xFF &&
                                                                        LBlue.Shift == 0 && LBlue.Max == 0xFF));
  for (int64_t Y = 0; Y < LHeight; ++Y) {
    const uint8_t* S = LData.data() + size_t(Y) * LStride;
    uint8_t* D = LPicture.ScanLine(int32_t(LTopDown ? Y : LHeight - 1 - Y));
    // The 1, 4, 8 and 24 bit rows and the standard 32-bit rows are copied byte for byte.
    if (LBits != 16 && (LBits != 32 || LStandard32)) {
      std::memcpy(D, S, LRowBytes);
      continue;
    }
    // Each pixel is read little-endian, split through the three channels, and written as blue,
    // green, red and alpha.
    for (int64_t X = 0; X < LWidth; ++X, D += 4) {
      const uint32_t V = LBits == 16 ? uint32_t(S[X * 2] | S[X * 2 + 1] << 8)
                                     : uint32_t(S[X * 4]) | uint32_t(S[X * 4 + 1]) << 8 |
                                           uint32_t(S[X * 4 + 2]) << 16 | uint32_t(S[X * 4 + 3]) << 24;
      D[0] = LBlue.Get(V);
      D[1] = LGreen.Get(V);
      D[2] = LRed.Get(V);
      // Alpha is always 255, and no alpha mask is read.
      D[3] = 255;
    }
  }
  return LPicture;
}

namespace {

// Little-endian writers, matching Get16 and Get32.
void Put16(std::vector<uint8_t>& AOut, uint32_t AValue) {
  AOut.push_back(uint8_t(AValue));
  AOut.push_back(uint8_t(AValue >> 8));
}
void Put32(std::vector<uint8_t>& AOut, uint32_t AValue) {
  Put16(AOut, AValue & 0xFFFF);
  Put16(AOut, AValue >> 16);
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const TCvPictureView& APicture) {
  const uint32_t LBits = APicture.BitsPerPixel;
  if (LBits != 1 && LBits != 4 && LBits != 8 && LBits != 24)
    throw Exception("BMP pictures are written with 1, 4, 8 or 24 bits per pixel");
  CheckPictureSize(APicture.Width, APicture.Height);
  // Only the indexed depths carry a palette, and it needs from 1 to 2^bits entries.
  const size_t LColors = LBits <= 8 ? APicture.Palette.size() : 0;
  if (LBits <= 8 && (LColors == 0 || LColors > (size_t(1) << LBits)))
    throw Exception("The palette does not fit a " + std::to_string(LBits) + "-bit BMP picture");
  const size_t LStride = ((size_t(APicture.Width) * LBits + 31) / 32) * 4;
  const size_t LRowBytes = (size_t(APicture.Width) * LBits + 7) / 8;
  // The pixels follow the 14-byte file header, the 40-byte info header and 4 bytes for each
  // colour, so 16 colours give 118.
  const size_t LOffBits = CFileHeaderSize + 40 + LColors * 4;
  const size_t LImageSize = LStride * size_t(APicture.Height);
  // The file size and the pixel offset are stored as 32-bit fields.
  if (LOffBits + LImageSize > 0xFFFFFFFFu) throw Exception("The picture is too large for a BMP file");

  std::vector<uint8_t> LOut;
  LOut.reserve(LOffBits + LImageSize);
  LOut.push_back('B');
  LOut.push_back('M');
  // The file size comes first, then two zero reserved 16-bit fields (the single Put32 of 0), then
  // the pixel offset.
  Put32(LOut, uint32_t(LOffBits + LImageSize));
  Put32(LOut, 0);
  Put32(LOut, uint32_t(LOffBits));
  Put32(LOut, 40);
  Put32(LOut, uint32_t(APicture.Width));
  Put32(LOut, uint32_t(APicture.Height));  // positive: bottom-up rows
  Put16(LOut, 1);
  Put16(LOut, LBits);
  Put32(LOut, BI_RGB);
  // Next come the image size, zero horizontal and vertical resolutions, the number of colours
  // used, and zero important colours.
  Put32(LOut, uint32_t(LImageSize));
  Put32(LOut, 0);
  Put32(LOut, 0);
  Put32(LOut, uint32_t(LColors));
  Put32(LOut, 0);
  for (size_t I = 0; I < LColors; ++I) {
    const TCvPictureRGB& C = APicture.Palette[I];
    LOut.insert(LOut.end(), {C.B, C.G, C.R, 0});
  }
  // Rows are written last to first, to match the positive height.
  for (int32_t Y = APicture.Height - 1; Y >= 0; --Y) {
    const uint8_t* S = APicture.ScanLine(Y);
    LOut.insert(LOut.end(), S, S + LRowBytes);
    // Bits past the last pixel of a packed row are cleared, and the row padded.
    if (const uint32_t LTail = uint32_t(size_t(APicture.Width) * LBits % 8); LTail != 0)
      LOut.back() &= uint8_t(0xFF << (8 - LTail));
    // The padding bytes bring each row up to its stride.
    LOut.insert(LOut.end(), LStride - LRowBytes, 0);
  }
  return LOut;
}
