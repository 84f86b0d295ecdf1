#pragma once
// The Corvette's palettes, the headers of its "GRIN" picture files and the
// block packing of ".grf" files, used by the writer and the readers alike.
//
// Packed plane buffer: 64-byte blocks packed one after the other into one
// bit stream, most significant bit first, the last byte completed with 0
// bits. Each block starts with a 3-bit kind: 0 the 64 bytes as they are;
// 1 one bit, 64 bytes of 00 or FF; 2 one byte repeated 64 times; 3 a base
// byte, then per byte a 0 bit for the base or a 1 bit and the byte.
#include <cstdint>
#include <span>
#include <vector>

#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace CvPlatformCorvette {

constexpr int32_t CorvetteWidth = 512;
constexpr int32_t CorvetteHeight = 256;
// Three planes of a 512 x 256 screen.
constexpr int32_t CorvettePlanesSize = 3 * CorvetteWidth / 8 * CorvetteHeight;
constexpr int32_t CorvetteBlockSize = 64;
constexpr int32_t CorvetteHeaderSize = 6;
constexpr int32_t CorvetteWinHeaderSize = 9;

// The 16 colours of type 30 "Linear" or 42 "EMU" (index bit 2 green, bit 1
// red, bit 0 blue, 8..15 bright); another type raises the system error 86.
void GetCorvettePalette(TCvPalette256& APalette, TCvPaletteType AType);

void InitCorvetteGrfHeader(std::span<uint8_t> AHeader);
bool IsCorvetteGrfHeader(std::span<const uint8_t> AData);
void InitCorvetteWinHeader(std::span<uint8_t> AHeader, int32_t AWidth, int32_t AHeight);
// "WIN1.0" and a width word of at most 511.
bool IsCorvetteWinHeader(std::span<const uint8_t> AData);

// Packs ABuffer (whole blocks of 64 bytes).
class TCvCorvettePacker {
public:
  static std::vector<uint8_t> Pack(std::span<const uint8_t> ABuffer);

private:
  void PutBits(uint32_t AValue, int32_t ACount);
  void PackBlock(const uint8_t* ABlock);
  std::vector<uint8_t> FOutput;
  uint8_t FMask = 0x80;
  uint8_t FByte = 0;
};

// Unpacks AData into ABuffer (whole blocks; ABuffer is filled block by
// block). Running out of data or a kind above 3 raises the system error 13;
// the blocks unpacked before stay in ABuffer.
class TCvCorvetteUnpacker {
public:
  static void Unpack(std::span<const uint8_t> AData, std::span<uint8_t> ABuffer);

private:
  explicit TCvCorvetteUnpacker(std::span<const uint8_t> AData) : FData(AData) {}
  uint32_t GetBits(int32_t ACount);
  std::span<const uint8_t> FData;
  size_t FBit = 0;  // bits read so far
};

}  // namespace CvPlatformCorvette
