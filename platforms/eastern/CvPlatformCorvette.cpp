/*
 * Provides the Corvette palettes, the fixed-magic headers of picture and window files, and a
 * packer and unpacker that share one bit-stream layout. Pack and Unpack are the only entry points,
 * and each builds a private instance, so the cursor state (FMask and FByte when writing, FBit when
 * reading) lives for one call only. Both walk the buffer in 64-byte blocks and need its size to be
 * a multiple of 64. A stream therefore unpacks into a buffer of the size it was packed from.
 */
#include "platforms/eastern/CvPlatformCorvette.h"

#include <array>
#include <cstring>

#include "core/CvExceptions.h"

namespace CvPlatformCorvette {

namespace {

// Only the six characters are copied or compared, never the terminating zero.
constexpr char CorvetteGrfMagic[] = "GRF1.0";
constexpr char CorvetteWinMagic[] = "WIN1.0";

}  // namespace

void GetCorvettePalette(TCvPalette256& APalette, TCvPaletteType AType) {
  APalette.Clear();
  switch (AType) {
    case TCvPaletteType::ptColoredLinear: APalette.FillGRBBrightNearest(nullptr); break;
    case TCvPaletteType::ptColoredEMU: APalette.FillGRBBrightLevels(0, 180, 75, 255); break;
    default: RaiseOSError(ERROR_INVALID_PASSWORD_CODE);
  }
}

void InitCorvetteGrfHeader(std::span<uint8_t> AHeader) {
  if (AHeader.size() < size_t(CorvetteHeaderSize)) RaiseInternalError();
  std::memcpy(AHeader.data(), CorvetteGrfMagic, CorvetteHeaderSize);
}

bool IsCorvetteGrfHeader(std::span<const uint8_t> AData) {
  return AData.size() >= size_t(CorvetteHeaderSize) &&
         std::memcmp(AData.data(), CorvetteGrfMagic, CorvetteHeaderSize) == 0;
}

// Width and height are stored minus one: width as a low-first word in bytes 6 and 7, height as one
// byte, so a 512 x 256 window gives 0xFF, 0x01, 0xFF.
void InitCorvetteWinHeader(std::span<uint8_t> AHeader, int32_t AWidth, int32_t AHeight) {
  if (AHeader.size() < size_t(CorvetteWinHeaderSize)) RaiseInternalError();
  std::memcpy(AHeader.data(), CorvetteWinMagic, CorvetteHeaderSize);
  AHeader[6] = uint8_t(AWidth - 1);
  AHeader[7] = uint8_t((AWidth - 1) >> 8);
  AHeader[8] = uint8_t(AHeight - 1);
}

// Reads only bytes 0..7, so the height byte takes no part in the check; the width word must not
// exceed 511.
bool IsCorvetteWinHeader(std::span<const uint8_t> AData) {
  return AData.size() >= 8 && std::memcmp(AData.data(), CorvetteWinMagic, CorvetteHeaderSize) == 0 &&
         (AData[6] | (AData[7] << 8)) <= CorvetteWidth - 1;
}

// ---------------------------------------------------------------------------

std::vector<uint8_t> TCvCorvettePacker::Pack(std::span<const uint8_t> ABuffer) {
  // A buffer that is not whole blocks raises before anything is packed.
  if (ABuffer.size() % CorvetteBlockSize != 0) RaiseInternalError();
  TCvCorvettePacker packer;
  for (size_t offset = 0; offset < ABuffer.size(); offset += CorvetteBlockSize)
    packer.PackBlock(ABuffer.data() + offset);
  // FMask other than 0x80 means bits are still waiting in FByte; that last byte goes out with its
  // unused low bits left zero.
  if (packer.FMask != 0x80) packer.FOutput.push_back(packer.FByte);
  return std::move(packer.FOutput);
}

// Writes the low ACount bits of AValue, highest first, into FByte from bit 7 down; when FMask
// shifts out to 0 the byte is complete and the next one starts empty.
void TCvCorvettePacker::PutBits(uint32_t AValue, int32_t ACount) {
  for (int32_t i = ACount - 1; i >= 0; --i) {
    if ((AValue >> i) & 1) FByte |= FMask;
    FMask >>= 1;
    if (FMask == 0) {
      FOutput.push_back(FByte);
      FByte = 0;
      FMask = 0x80;
    }
  }
}

void TCvCorvettePacker::PackBlock(const uint8_t* ABlock) {
  std::array<int32_t, 256> counts{};
  for (int32_t i = 0; i < CorvetteBlockSize; ++i) ++counts[ABlock[i]];
  // Finds the most frequent byte value; the strict comparison keeps the lowest value on a tie.
  int32_t base = 0;
  for (int32_t v = 1; v < 256; ++v)
    if (counts[size_t(v)] > counts[size_t(base)]) base = v;
  const int32_t count = counts[size_t(base)];
  // A uniform block of 00 or FF costs 4 bits, any other uniform byte 11.
  if (count == CorvetteBlockSize) {
    if (base == 0x00 || base == 0xFF) {
      PutBits(1, 3);
      PutBits(base ? 1 : 0, 1);
    } else {
      PutBits(2, 3);
      PutBits(uint32_t(base), 8);
    }
  } else if (count >= 10) {
    PutBits(3, 3);
    PutBits(uint32_t(base), 8);
    for (int32_t i = 0; i < CorvetteBlockSize; ++i) {
      if (ABlock[i] == base) {
        PutBits(0, 1);
      } else {
        PutBits(1, 1);
        PutBits(ABlock[i], 8);
      }
    }
  } else {
    PutBits(0, 3);
    for (int32_t i = 0; i < CorvetteBlockSize; ++i) PutBits(ABlock[i], 8);
  }
}

void TCvCorvetteUnpacker::Unpack(std::span<const uint8_t> AData, std::span<uint8_t> ABuffer) {
  if (ABuffer.size() % CorvetteBlockSize != 0) RaiseInternalError();
  TCvCorvetteUnpacker unpacker(AData);
  for (size_t offset = 0; offset < ABuffer.size(); offset += CorvetteBlockSize) {
    // Each block is decoded into a local array and copied into ABuffer only once complete, so a
    // block that fails writes nothing.
    std::array<uint8_t, CorvetteBlockSize> block{};
    const uint32_t kind = unpacker.GetBits(3);
    switch (kind) {
      case 0:
        for (uint8_t& b : block) b = uint8_t(unpacker.GetBits(8));
        break;
      case 1: block.fill(unpacker.GetBits(1) ? 0xFF : 0x00); break;
      case 2: block.fill(uint8_t(unpacker.GetBits(8))); break;
      case 3: {
        const uint8_t base = uint8_t(unpacker.GetBits(8));
        // One flag bit per byte, then 8 more bits only when the flag is set, the same order
        // PackBlock writes them in.
        for (uint8_t& b : block) b = unpacker.GetBits(1) ? uint8_t(unpacker.GetBits(8)) : base;
        break;
      }
      default: RaiseOSError(ERROR_INVALID_DATA_CODE);
    }
    std::memcpy(ABuffer.data() + offset, block.data(), block.size());
  }
}

uint32_t TCvCorvetteUnpacker::GetBits(int32_t ACount) {
  // At most 8 bits: they lie within the two bytes from the current one.
  if (ACount < 1 || ACount > 8) RaiseInternalError();
  // Refuses a read past the last bit of the data before FData is touched.
  if (FBit + size_t(ACount) > FData.size() * 8) RaiseOSError(ERROR_INVALID_DATA_CODE);
  const size_t at = FBit >> 3;
  uint32_t window = uint32_t(FData[at]) << 8;
  // The second byte is missing only at the last byte, where the check above already keeps the
  // requested bits inside that byte.
  if (at + 1 < FData.size()) window |= FData[at + 1];
  // Example: FBit 13 and ACount 8 put bytes 1 and 2 in the window at bit offset 5, so the shift is
  // 16 - 5 - 8 = 3 and the low 8 bits are kept.
  const uint32_t value = (window >> (16 - int32_t(FBit & 7) - ACount)) & ((1u << ACount) - 1);
  FBit += size_t(ACount);
  return value;
}

}  // namespace CvPlatformCorvette
