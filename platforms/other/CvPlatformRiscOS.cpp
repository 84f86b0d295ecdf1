/*
 * Reads a RISC OS sprite file that holds one sprite: the file header at offset 0, then the sprite
 * header at offset 12, and from it the sprite's name, size, pixel format, mask kind, palette and
 * rows. IsSingleSpriteFile and IsSpriteInside are the checks a caller runs first. The size getters
 * use the header fields as they stand, and GetSpriteImageSize is only meant for a sprite that
 * passed IsSpriteInside. GetSpriteModeInfo decodes the mode word, either through the table of
 * classic modes 0..53 or from its packed fields. GetSpriteWidth and IsSpriteInside depend on its
 * bit depth, where 0 means unsupported.
 */
#include "platforms/other/CvPlatformRiscOS.h"

#include <algorithm>

namespace CvPlatformRiscOS {

namespace {

constexpr TCvPixelAspect RiscOSSquare = TCvPixelAspect::pa1x1;
constexpr TCvPixelAspect RiscOSTall = TCvPixelAspect::pa1x2;

}  // namespace

// Indexed by mode number 0..53. The rows with a size of 0 x 0 still give a depth through their
// colour count.
const std::array<TCvRiscOSScreenMode, 54> RiscOSScreenModes{{
    {640, 256, 2, RiscOSTall},      {320, 256, 4, RiscOSSquare},   {160, 256, 16, RiscOSSquare},
    {0, 0, 2, RiscOSSquare},        {320, 256, 2, RiscOSSquare},   {160, 256, 4, RiscOSSquare},
    {0, 0, 2, RiscOSSquare},        {0, 0, 16, RiscOSSquare},      {640, 256, 4, RiscOSTall},
    {320, 256, 16, RiscOSSquare},   {160, 256, 256, RiscOSSquare}, {640, 250, 4, RiscOSSquare},
    {640, 256, 16, RiscOSTall},     {320, 256, 256, RiscOSSquare}, {640, 250, 16, RiscOSSquare},
    {640, 256, 256, RiscOSTall},    {1056, 256, 16, RiscOSSquare}, {1056, 250, 16, RiscOSSquare},
    {640, 512, 2, RiscOSSquare},    {640, 512, 4, RiscOSSquare},   {640, 512, 16, RiscOSSquare},
    {640, 512, 256, RiscOSSquare},  {768, 288, 16, RiscOSSquare},  {1152, 896, 2, RiscOSSquare},
    {1056, 256, 256, RiscOSSquare}, {640, 480, 2, RiscOSSquare},   {640, 480, 4, RiscOSSquare},
    {640, 480, 16, RiscOSSquare},   {640, 480, 256, RiscOSSquare}, {800, 600, 2, RiscOSSquare},
    {800, 600, 4, RiscOSSquare},    {800, 600, 16, RiscOSSquare},  {800, 600, 256, RiscOSSquare},
    {768, 288, 2, RiscOSSquare},    {768, 288, 4, RiscOSSquare},   {768, 288, 16, RiscOSSquare},
    {768, 288, 256, RiscOSSquare},  {896, 352, 2, RiscOSSquare},   {896, 352, 4, RiscOSSquare},
    {896, 352, 16, RiscOSSquare},   {896, 352, 256, RiscOSSquare}, {640, 352, 2, RiscOSSquare},
    {640, 352, 4, RiscOSSquare},    {640, 352, 16, RiscOSSquare},  {640, 200, 2, RiscOSSquare},
    {640, 200, 4, RiscOSSquare},    {640, 200, 16, RiscOSSquare},  {360, 480, 256, RiscOSSquare},
    {320, 480, 16, RiscOSSquare},   {320, 480, 256, RiscOSSquare}, {320, 240, 2, RiscOSSquare},
    {320, 240, 4, RiscOSSquare},    {320, 240, 16, RiscOSSquare},  {320, 240, 256, RiscOSSquare},
}};

const std::array<int32_t, 16> RiscOSDefaultPalette16{
    0xFFFFFF, 0xDDDDDD, 0xBBBBBB, 0x999999, 0x777777, 0x555555, 0x333333, 0x000000,
    0x004499, 0xEEEE00, 0x00CC00, 0xDD0000, 0xEEEEBB, 0x558800, 0xFFBB00, 0x00BBFF,
};

// Bits 0-1 give a level t of 0, 0x11, 0x22 or 0x33 that all three channels share. Bits 2 and 4 add
// 0x44 and 0x88 to red, bits 5 and 6 to green, and bits 3 and 7 to blue. Example: index 0xFF gives
// t = 0x33, so each channel is 0x33 + 0x44 + 0x88 = 0xFF, which is white.
int32_t RiscOSDefaultPalette256(int32_t AIndex) {
  const int32_t t = (AIndex & 3) * 0x11;
  const auto bit = [AIndex](int32_t ABit, int32_t AValue) { return (AIndex >> ABit & 1) != 0 ? AValue : 0; };
  const int32_t r = t + bit(2, 0x44) + bit(4, 0x88);
  const int32_t g = t + bit(5, 0x44) + bit(6, 0x88);
  const int32_t b = t + bit(3, 0x44) + bit(7, 0x88);
  return r << 16 | g << 8 | b;
}

bool TCvAcornSpriteFile::IsSingleSpriteFile(int64_t AFileSize) const {
  if (!FData.Has(0, 12)) return false;
  // The free-space word is widened to 64 bits before 4 is subtracted, so a value below 4 goes
  // negative instead of wrapping.
  return FData.LongWord(0) == 1 && FData.LongWord(4) == 16 && int64_t(FData.LongWord(8)) - 4 <= AFileSize;
}

std::string TCvAcornSpriteFile::GetSpriteName() const {
  // The name is the 12 bytes that follow the sprite's first word, cut at the first zero. A name
  // that fills all 12 bytes has no zero and is kept whole.
  const uint8_t* p = FData.Ptr(SpriteStart + 4, 12);
  std::string name(reinterpret_cast<const char*>(p), 12);
  const size_t zero = name.find('\0');
  if (zero != std::string::npos) name.resize(zero);
  return name;
}

int32_t TCvAcornSpriteFile::GetSpriteModeNumber() const {
  // Header word 40 is the mode: either a number up to 53 or a packed mode word.
  const uint32_t mode = Field(40);
  return mode <= 53 ? int32_t(mode) : -1;
}

TCvSpriteModeInfo TCvAcornSpriteFile::GetSpriteModeInfo() const {
  TCvSpriteModeInfo info;
  const uint32_t mode = Field(40);
  // A sprite has a mask when the mask offset (word 36) differs from the image offset (word 32).
  const bool masked = Field(36) != Field(32);
  static constexpr int32_t depths[4] = {1, 2, 4, 8};
  const auto setDepth = [&info](int32_t AStep) {  // 1..4: 1, 2, 4 or 8 bits, formats 1..4
    info.Bits = depths[AStep - 1];
    info.Format = AStep;
  };
  if (mode <= 53) {
    const TCvRiscOSScreenMode& m = RiscOSScreenModes[mode];
    // Example: mode 12 has 16 colours, so step 3 gives 4 bits and format 3. Aspects then holds
    // only the square aspect, while DefaultAspect may still be tall.
    setDepth(m.Colors == 2 ? 1 : m.Colors == 4 ? 2 : m.Colors == 16 ? 3 : 4);
    info.DefaultAspect = m.DefaultAspect;
    info.Aspects.set(size_t(RiscOSSquare));
    info.MaskKind = masked ? 1 : 0;
    return info;
  }
  // Numbers 54..255 and even mode words return info unchanged, with Bits 0 meaning unsupported.
  if (mode <= 255 || (mode & 1) == 0) return info;
  // Bits 27-30 give the type. Type 15 keeps its format in bits 20-26 and is accepted only with
  // bits 0-3 equal to 1 and bits 16-19 zero.
  const uint32_t type = (mode >> 27) & 15;
  if (type == 15) {
    if ((mode & 15) != 1 || ((mode >> 16) & 15) != 0) return info;
    const uint32_t kind = (mode >> 20) & 127;
    // Bit 14 picks the swapped variant, whose format number is always one above the plain one: for
    // example 8 instead of 7.
    const bool swapped = (mode >> 14 & 1) != 0;
    switch (kind) {
      case 1: case 2: case 3: case 4: setDepth(int32_t(kind)); break;
      case 5: info.Bits = 16; info.Format = swapped ? 8 : 7; break;
      case 6: info.Bits = 32; info.Format = swapped ? 12 : 11; break;
      case 10: info.Bits = 16; info.Format = swapped ? 10 : 9; break;
      case 16: info.Bits = 16; info.Format = swapped ? 6 : 5; break;
      default: return info;
    }
  } else {
    switch (type) {
      case 1: case 2: case 3: case 4: setDepth(int32_t(type)); break;
      case 5: info.Bits = 16; info.Format = 7; break;
      case 6: info.Bits = 32; info.Format = 11; break;
      case 10: info.Bits = 16; info.Format = 9; break;
      default: return info;
    }
    // Bits 1-13 and 14-26 are the x and y fields. When one is twice the other, the default aspect
    // becomes tall or wide; otherwise it stays square. Example: x = 90 and y = 45 give pa1x2.
    const uint32_t x = (mode >> 1) & 0x1FFF, y = (mode >> 14) & 0x1FFF;
    if (x == 2 * y)
      info.DefaultAspect = RiscOSTall;
    else if (y == 2 * x)
      info.DefaultAspect = TCvPixelAspect::pa2x1;
  }
  // In these mode words, bit 31 picks the alpha mask (3) over the one-bit mask (2).
  if (masked) info.MaskKind = (mode >> 31) != 0 ? 3 : 2;
  return info;
}

int64_t TCvAcornSpriteFile::GetSpriteWidth() const {
  const int32_t bits = GetSpriteModeInfo().Bits;
  if (bits == 0) return 0;
  // Counts (word 16 x 32 + word 28 + 1) bits and divides by the depth. Example: word 16 = 1 and
  // word 28 = 15 at 4 bits give (32 + 15 + 1) / 4 = 12 pixels. The early return keeps an
  // unsupported depth from dividing by zero.
  return (int64_t(Field(16)) * 32 + int64_t(Field(28)) + 1) / bits;
}

// Word 20 holds the row count less one, so 0 means one row.
int64_t TCvAcornSpriteFile::GetSpriteHeight() const { return int64_t(Field(20)) + 1; }

// Each row is word 16 + 1 whole 32-bit words.
int64_t TCvAcornSpriteFile::GetSpriteRowBytes() const { return 4 * (int64_t(Field(16)) + 1); }

int64_t TCvAcornSpriteFile::GetSpriteImageSize() const { return GetSpriteRowBytes() * GetSpriteHeight(); }

bool TCvAcornSpriteFile::IsSpriteInside(int64_t AAvailable) const {
  if (!FData.Has(SpriteStart, 44)) return false;
  // Word 24 below 32 and word 28 at most 31 keep both bit positions inside one 32-bit word.
  if (GetSpriteModeInfo().Bits == 0 || Field(24) >= 32 || Field(28) > 31) return false;
  const int64_t image = Field(32), mask = Field(36);
  // Offsets count from the sprite's start and must lie past its 44-byte header.
  if (image <= 43 || mask <= 43) return false;
  // Row bytes (to 2^34) times rows (to 2^32) overflow even 64 bits: the rows
  // are weighed against the room after the offset instead.
  const int64_t room = AAvailable - std::max(image, mask);
  // Example: with 8 row bytes and 100 bytes of room, heights up to 100 / 8 = 12 pass.
  return room >= 0 && GetSpriteHeight() <= room / GetSpriteRowBytes();
}

void TCvAcornSpriteFile::LoadSpritePalette(TCvPalette256& APalette, int32_t ABits) const {
  APalette.Clear();
  // The palette lies between the 44-byte header and the nearer of image and mask, at 8 bytes an
  // entry. Example: image at 172 and mask at 300 give (172 - 44) / 8 = 16 entries, which is enough
  // for 4 bits.
  const int64_t entries = (std::min<int64_t>(Field(32), Field(36)) - 44) / 8;
  const int64_t needed = int64_t(1) << ABits;
  if (entries > 0 && entries >= needed) {
    for (int64_t i = 0; i < needed; ++i) {
      // Only the first word of each 8-byte pair is read; its bytes 1, 2 and 3 are red, green and
      // blue.
      const uint32_t c = Field(44 + 8 * i);
      APalette.AddRGB(uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24));
    }
    return;
  }
  // A palette that is too short is ignored and the defaults are used instead; any ABits other than
  // 1, 2 or 4 gets the 256-colour default.
  switch (ABits) {
    case 1:
      APalette.AddRGB(0, 0, 0);
      APalette.AddRGB(255, 255, 255);
      break;
    case 2:
      // Four grays, from white down to black.
      for (uint8_t v : {0xFF, 0xBB, 0x55, 0x00}) APalette.AddRGB(v, v, v);
      break;
    case 4:
      for (int32_t c : RiscOSDefaultPalette16) APalette.AddRGBQuad(c);
      break;
    default:
      for (int32_t i = 0; i < 256; ++i) APalette.AddRGBQuad(RiscOSDefaultPalette256(i));
      break;
  }
}

TCvByteView TCvAcornSpriteFile::ImageRow(int64_t AY) const {
  // Row AY begins AY whole rows past the image offset (word 32), counted from the sprite's start.
  return FData.Sub(SpriteStart + int64_t(Field(32)) + AY * GetSpriteRowBytes(), GetSpriteRowBytes());
}

TCvByteView TCvAcornSpriteFile::MaskRow(int64_t AY) const {
  // Same layout and row width as ImageRow, but starting from the mask offset (word 36).
  return FData.Sub(SpriteStart + int64_t(Field(36)) + AY * GetSpriteRowBytes(), GetSpriteRowBytes());
}

}  // namespace CvPlatformRiscOS
