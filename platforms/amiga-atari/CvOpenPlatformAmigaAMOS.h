#pragma once
// Readers of AMOS banks: compacted screens ("AmBk" banks named "Pac.Pic.")
// and sprite and icon banks ("AmSp", "AmIc"). They are no IFF files but use
// the Amiga frame's palettes and plane fetches.
//
// Sizes come from 16-bit header fields whose products can be far larger
// than the file; they are worked out in 64 bits and refused above the
// picture limit, or beyond what the file can fill (CheckPictureFillable),
// before anything is allocated.
#include <cstdint>
#include <memory>
#include <vector>

#include "platforms/amiga-atari/CvOpenPlatformAmiga.h"

namespace CvOpenPlatformAmiga {

// A "Pac.Pic." bank: bank header (20 bytes), screen header (90 bytes, its
// palette words at its offset 26), picture header (24 bytes at file offset
// 110) and the three streams PICDATA, RLEDATA and POINTS behind it, which
// unpack into whole planes.
class TCvAmigaAMOSEngine : public TCvAmigaIFFEngine {
public:
  explicit TCvAmigaAMOSEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  // $8000 high resolution, 4 interlace, $800 hold-and-modify, $80 extra-half-brite.
  int32_t ModeFlags() const { return FModeFlags; }

private:
  void DecodePicture();
  std::unique_ptr<TCvBitmap> LoadIndexedBank();
  std::unique_ptr<TCvBitmap> LoadHAM6Bank();
  // The 12-bit colour of palette word AIndex of the screen header.
  TCvStdRGBColor ScreenColor(int32_t AIndex);

  TCvByteView FScreenHeader;
  TCvByteView FPictureHeader;
  int32_t FModeFlags = -1;
  int64_t FStreamBytes = 0;
  int32_t FRowBytes = 0;  // the picture's width in bytes
  int32_t FPlanes = 0;
};

// A sprite or icon bank: the objects (10-byte header: width in 16-pixel
// words, height, planes, hot spot; then the planes one after another), then
// 32 palette words. A bank of one object shows it; a bank of more shows
// its non-empty objects side by side on a sheet.
class TCvAmigaAMOSSpriteBankEngine : public TCvAmigaIFFEngine {
public:
  explicit TCvAmigaAMOSSpriteBankEngine(TCvLoadSource& ASource);
  ~TCvAmigaAMOSSpriteBankEngine() override;
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  // The bank's object count, empty objects included.
  int32_t ObjectCount() const { return FObjectCount; }
  const TCvSpritePositions* Positions() const { return FPositions.get(); }

private:
  struct TObject {
    int32_t Width = 0;   // pixels
    int32_t Height = 0;
    int32_t Planes = 0;
    TCvByteView Data;    // the planes, as large as the header says
  };
  void ArrangeObjects();
  // The colour index of pixel AX of the line at ACursor, planes AHeight x
  // ARowBytes bytes apart; the cursor moves on after every 8th pixel.
  static uint32_t GetObjectPixel(int32_t AX, const uint8_t*& ACursor, int32_t APlanes, int32_t AHeight,
                                 int32_t ARowBytes);

  int32_t FObjectCount = 0;
  std::vector<TObject> FObjects;  // the non-empty ones, in file order
  TCvByteView FPaletteWords;
  std::unique_ptr<TCvSpritePositions> FPositions;
  int32_t FLargestPlanes = 0;
};

}  // namespace CvOpenPlatformAmiga
