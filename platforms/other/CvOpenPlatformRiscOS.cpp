/*
 * Reads RISC OS sprite files that hold a single sprite. The constructor validates the file and
 * sprite through TCvAcornSpriteFile and takes their mode info: format, bits, mask kind and
 * aspects. It builds the suffix and the comment from the mask, the mode number and the trimmed
 * sprite name. Load fills the palette for formats 1 to 4 and decodes each row by format. Formats 5
 * and above go through RiscOSDirectColor.
 */
#include "platforms/other/CvOpenPlatformRiscOS.h"

#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"

namespace CvOpenPlatformRiscOS {

using namespace CvPlatformRiscOS;

namespace {

// The bits shown in the geometry of each pixel format 1..12.
constexpr int32_t RiscOSGeometryBits[13] = {0, 1, 2, 4, 8, 12, 12, 15, 15, 16, 16, 24, 24};

// Rounds 5 or 6 bits up to 8: Level5 maps 31 to 255 and 1 to 8, while Level6 maps 63 to 255 and 32
// to (8160 + 31) / 63 = 130.
uint8_t RiscOSLevel5(uint32_t AValue) { return uint8_t(((AValue & 31) * 255 + 15) / 31); }
uint8_t RiscOSLevel6(uint32_t AValue) { return uint8_t(((AValue & 63) * 255 + 31) / 63); }

// $RRGGBB of a 16- or 32-bit pixel of format 5..12.
int32_t RiscOSDirectColor(int32_t AFormat, uint32_t V) {
  uint8_t r = 0, g = 0, b = 0;
  switch (AFormat) {
    // Formats 5 and 6 use 4-bit channels times 17, so 15 becomes 255 and 8 becomes 136. Format 5
    // keeps red in the low nibble and format 6 keeps blue there.
    case 5: r = uint8_t((V & 15) * 17); g = uint8_t((V >> 4 & 15) * 17); b = uint8_t((V >> 8 & 15) * 17); break;
    case 6: b = uint8_t((V & 15) * 17); g = uint8_t((V >> 4 & 15) * 17); r = uint8_t((V >> 8 & 15) * 17); break;
    case 7: r = RiscOSLevel5(V); g = RiscOSLevel5(V >> 5); b = RiscOSLevel5(V >> 10); break;
    case 8: b = RiscOSLevel5(V); g = RiscOSLevel5(V >> 5); r = RiscOSLevel5(V >> 10); break;
    // Formats 9 and 10 are 5-6-5, with 6 bits of green at bits 5 to 10.
    case 9: r = RiscOSLevel5(V); g = RiscOSLevel6(V >> 5); b = RiscOSLevel5(V >> 11); break;
    case 10: b = RiscOSLevel5(V); g = RiscOSLevel6(V >> 5); r = RiscOSLevel5(V >> 11); break;
    case 11: r = uint8_t(V); g = uint8_t(V >> 8); b = uint8_t(V >> 16); break;
    // Every format other than 5 to 11 is read with blue in the low byte, then green, then red.
    default: b = uint8_t(V); g = uint8_t(V >> 8); r = uint8_t(V >> 16); break;
  }
  return r << 16 | g << 8 | b;
}

}  // namespace

TCvAcornSpriteEngine::TCvAcornSpriteEngine(TCvLoadSource& ASource)
    : TCvSourceEngine(ASource), FSprite(ASource.Bytes()) {
  const int64_t size = ASource.Bytes().Size();
  // IsSpriteInside is given the bytes left after SpriteStart.
  if (!FSprite.IsSingleSpriteFile(size) || !FSprite.IsSpriteInside(size - TCvAcornSpriteFile::SpriteStart))
    throw Exception("The RISC OS sprite file is damaged");
  FInfo = FSprite.GetSpriteModeInfo();
  // Refuses a width of 0 too.
  CheckPictureSize(FSprite.GetSpriteWidth(), FSprite.GetSpriteHeight());
  FPlatformName = "RiscOS";
  FWidth = int32_t(FSprite.GetSpriteWidth());
  FHeight = int32_t(FSprite.GetSpriteHeight());
  // The format from the mode info indexes the table, so format 5 gives 12 bits.
  FBits = RiscOSGeometryBits[FInfo.Format];
  FPixelAspects = FInfo.Aspects;
  FDefaultPixelAspect = FInfo.DefaultAspect;
  // The default is always one of the choices.
  FPixelAspects.set(size_t(FDefaultPixelAspect));
  FSuffix.clear();
  // A mask adds " Alpha", and a negative mode number leaves the mode out. Mode 28 with a mask
  // gives " Alpha mode 28 image".
  if (FInfo.MaskKind != 0) FSuffix += " Alpha";
  const int32_t mode = FSprite.GetSpriteModeNumber();
  if (mode >= 0) FSuffix += " mode " + std::to_string(mode);
  FSuffix += " image";
  std::string name = FSprite.GetSpriteName();
  const size_t first = name.find_first_not_of(' ');
  // Leading and trailing spaces are cut off, and a name made only of spaces gives an empty
  // comment.
  name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
  FComment = name;
  FDefaultExtension = ".acorn";
}

TCvDetectResult TCvAcornSpriteEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  // Files of 56 bytes or fewer are refused before the sprite is read.
  if (data.Size() <= 56) return {};
  const TCvAcornSpriteFile sprite(data);
  // These are the constructor's checks, but a failure returns no match instead of throwing, and
  // IsPictureSize takes the place of CheckPictureSize.
  if (!sprite.IsSingleSpriteFile(data.Size()) || !sprite.IsSpriteInside(data.Size() - TCvAcornSpriteFile::SpriteStart) ||
      !IsPictureSize(sprite.GetSpriteWidth(), sprite.GetSpriteHeight()))
    return {};
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".acorn") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvAcornSpriteEngine::Load() {
  const int32_t format = FInfo.Format;
  // Only formats up to 4 index a palette, which is loaded for FInfo.Bits.
  if (format <= 4) FSprite.LoadSpritePalette(*FPalette, FInfo.Bits);
  return MakeOpenedPicture(FWidth, FHeight, [&]() -> std::unique_ptr<TCvBitmap> {
    switch (format) {
      case 1: {
        auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
        for (int32_t y = 0; y < FHeight; ++y) {
          TCvByteView row = FSprite.ImageRow(y);
          // A row takes (FWidth + 7) / 8 bytes, so a 10-pixel row reads 2.
          ReadBytesReversed(bitmap->GetScanline(y), row, (int64_t(FWidth) + 7) / 8);
        }
        return bitmap;
      }
      case 2:
      case 3: {
        auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
        // Format 2 has 2-bit pixels, 4 per byte; format 3 has 4-bit pixels, 2 per byte. Pixel x
        // sits in byte x / perByte at shift (x % perByte) * bits, so at 2 bits x = 5 is in byte 1
        // at shift 2.
        const int32_t bits = format == 2 ? 2 : 4, perByte = 8 / bits, mask = (1 << bits) - 1;
        const bool masked = format == 3 && FInfo.MaskKind == 1;
        for (int32_t y = 0; y < FHeight; ++y) {
          const uint8_t* row = FSprite.ImageRow(y).Data();
          const uint8_t* maskRow = masked ? FSprite.MaskRow(y).Data() : nullptr;
          for (int32_t x = 0; x < FWidth; ++x) {
            const int32_t shift = (x % perByte) * bits;
            int32_t v = row[x / perByte] >> shift & mask;
            // Only format 3 with mask kind 1 reads a mask. A pixel whose mask value is 0 becomes
            // entry 0.
            if (maskRow && (maskRow[x / perByte] >> shift & mask) == 0) v = 0;
            bitmap->SetPixel(x, y, v);
          }
        }
        return bitmap;
      }
      case 4: {
        auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
        for (int32_t y = 0; y < FHeight; ++y) {
          TCvByteView row = FSprite.ImageRow(y);
          ReadBytes(bitmap->GetScanline(y), row, FWidth);
        }
        return bitmap;
      }
      default: {
        auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
        // Bits / 8 gives 2 or 4 bytes per pixel, read little-endian.
        const int32_t bytes = FInfo.Bits / 8;
        for (int32_t y = 0; y < FHeight; ++y) {
          const uint8_t* row = FSprite.ImageRow(y).Data();
          for (int32_t x = 0; x < FWidth; ++x) {
            const uint8_t* p = row + int64_t(x) * bytes;
            const uint32_t v = bytes == 2 ? uint32_t(p[0] | p[1] << 8)
                                          : uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
            bitmap->SetPixel(x, y, RiscOSDirectColor(format, v));
          }
        }
        return bitmap;
      }
    }
  });
}

}  // namespace CvOpenPlatformRiscOS

void RegisterRiscOSSourceEngines() {
  using namespace CvOpenPlatformRiscOS;
  RegisterSourceEngine(SourceEngineClass<TCvAcornSpriteEngine>("TCvAcornSpriteEngine"));
}
