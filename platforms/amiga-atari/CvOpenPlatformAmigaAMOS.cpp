/*
 * Reads AMOS compacted-screen banks and AMOS sprite and icon banks into bitmaps. Each Detect
 * checks the bank, its headers and whether the file could fill the size it claims, and only then
 * claims the file. Each constructor repeats those checks and raises truncated data where they
 * fail, then sets the size, mode flags, suffix and aspect. For a picture bank, Load unpacks the
 * three streams into whole planes once, builds the palette from the screen header's 12-bit words,
 * and draws through the shared plane fetches as indexed or hold-and-modify. For a sprite bank,
 * Load builds the palette from the trailing 32 words and copies each non-empty object to its place
 * on the sheet.
 */
#include "platforms/amiga-atari/CvOpenPlatformAmigaAMOS.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "core/CvPictureCodec.h"
#include "platforms/amiga-atari/CvPlatformAmiga.h"
#include "platforms/amiga-atari/CvPlatformAtariST.h"

namespace CvOpenPlatformAmiga {

namespace {

// The screen header follows the 20-byte bank header, and the picture header follows the 90-byte
// screen header (20 + 90 = 110).
constexpr int64_t AmosScreenHeaderOffset = 20;
constexpr int64_t AmosPictureHeaderOffset = 110;
constexpr int64_t AmosPictureHeaderSize = 24;
// Palette word i of the screen header is at offset 26 + 2 * i, so colour 3 is at 32.
constexpr int64_t AmosScreenPaletteOffset = 26;
constexpr int64_t AmosSpriteBankHeaderSize = 6;
constexpr int64_t AmosSpriteHeaderSize = 10;
// 32 palette words of two bytes each.
constexpr int64_t AmosSpritePaletteSize = 64;
// A byte of the POINTS stream holds eight bits, each keeping or renewing the
// RLEDATA byte whose eight bits each keep or renew the picture byte.
constexpr int64_t AmosMaxExpansion = 8 * 8;

// Content evidence is always given; extension evidence is added only for ".abk".
TCvDetectResult AbkResult(const TCvLoadSource& ASource) {
  TCvDetectResult result = TCvDetectFlag::Content;
  if (ASource.Extension() == ".abk") result |= TCvDetectFlag::Extension;
  return result;
}

// Uses the low 12 bits as R, G and B nibbles and looks up index R*256 + G*16 + B in the 4-bit
// table: word $0F80 gives 15*256 + 8*16 + 0 = 3968.
TCvStdRGBColor Color12(const TCvPaletteRGB& ARgb444, uint16_t AWord) {
  return ARgb444.GetStdRGB(((AWord >> 8) & 15) * 256 + ((AWord >> 4) & 15) * 16 + (AWord & 15));
}

void AddColor(TCvPalette256& APalette, const TCvStdRGBColor& AColor) { APalette.AddRGB(AColor.R, AColor.G, AColor.B); }

// The bitmap depth class follows the plane count. Counts outside 1 to 6 raise an internal error.
std::unique_ptr<TCvBitmap> IndexedBitmap(int32_t APlanes, int32_t AWidth, int32_t AHeight,
                                         const TCvPalette256* APalette) {
  if (APlanes == 1) return std::make_unique<TCvBitmap1>(AWidth, AHeight, APalette);
  if (APlanes >= 2 && APlanes <= 4) return std::make_unique<TCvBitmap4>(AWidth, AHeight, APalette);
  if (APlanes == 5 || APlanes == 6) return std::make_unique<TCvBitmap8>(AWidth, AHeight, APalette);
  RaiseInternalError();
}

// The size of a sheet of objects of the sizes ASizes; false when the layout's
// 32-bit sums could not hold it.
bool SheetSize(const std::vector<std::pair<int32_t, int32_t>>& ASizes, int64_t& AWidth, int64_t& AHeight) {
  // Each object adds its height plus 8 to the sum, the same sum the sheet layout makes.
  int64_t heights = 0;
  for (const auto& size : ASizes) heights += size.second + 8;
  // An empty list has no sheet either.
  if (ASizes.empty() || heights > INT32_MAX / 2) return false;
  TCvSpritePositions positions;
  for (const auto& size : ASizes) positions.Add(size.first, size.second);
  positions.Arrange();
  AWidth = positions.TotalWidth();
  AHeight = positions.TotalHeight();
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Picture banks

TCvDetectResult TCvAmigaAMOSEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  // The file must hold the whole 24-byte picture header and more, so it must be longer than 134
  // bytes.
  if (file.Size() <= AmosPictureHeaderOffset + AmosPictureHeaderSize) return {};
  if (!CvPlatformAmiga::IsAmosPictureBank(file, file.Size())) return {};
  const TCvByteView screen = file.From(AmosScreenHeaderOffset);
  if (!CvPlatformAmiga::IsValidAmosScreenHeader(screen)) return {};
  const TCvByteView picture = file.From(AmosPictureHeaderOffset);
  // The picture header is checked against the screen header's word at offset 24.
  if (!CvPlatformAmiga::IsValidAmosPictureHeader(picture, picture.Size(), screen.WordBE(24))) return {};
  // A picture that cannot be made is not claimed (the reader would refuse it).
  const int64_t height = int64_t(picture.WordBE(10)) * picture.WordBE(12);
  // Width is 8 pixels per row byte and height is lumps times lines per lump. For 40 row bytes, 20
  // lumps of 10 lines and 5 planes, that is 320 x 200, and the planes need 40 * 200 * 5 = 40000
  // bytes. They are judged against the stream bytes behind the picture header, each of which can
  // expand at most 64 times.
  if (!IsPictureFillable({8 * int64_t(picture.WordBE(8)), height,
                          int64_t(picture.WordBE(8)) * height * picture.WordBE(14),
                          picture.Size() - AmosPictureHeaderSize, AmosMaxExpansion}))
    return {};
  return AbkResult(ASource);
}

TCvAmigaAMOSEngine::TCvAmigaAMOSEngine(TCvLoadSource& ASource) : TCvAmigaIFFEngine(ASource) {
  const TCvByteView file = ASource.Bytes();
  // The same length check as in detection, made before any header is read.
  if (file.Size() <= AmosPictureHeaderOffset + AmosPictureHeaderSize) RaiseTruncatedData();
  const TCvByteView screen = file.From(AmosScreenHeaderOffset);
  // What detection proved of the file; a reader made without it fails clearly.
  if (!CvPlatformAmiga::IsValidAmosScreenHeader(screen)) RaiseTruncatedData();
  FScreenHeader = screen;
  FPictureHeader = file.From(AmosPictureHeaderOffset);
  if (!CvPlatformAmiga::IsValidAmosPictureHeader(FPictureHeader, FPictureHeader.Size(), screen.WordBE(24)))
    RaiseTruncatedData();
  // Everything behind the picture header belongs to the three streams.
  FStreamBytes = FPictureHeader.Size() - AmosPictureHeaderSize;

  FRowBytes = FPictureHeader.WordBE(8);
  FPlanes = FPictureHeader.WordBE(14);
  // 16-bit fields: a few header bytes can ask for gigabytes.
  const int64_t width = 8 * int64_t(FRowBytes);
  const int64_t height = int64_t(FPictureHeader.WordBE(10)) * FPictureHeader.WordBE(12);
  // This raises on an oversized or unfillable picture before anything is allocated.
  CheckPictureFillable({width, height, int64_t(FRowBytes) * height * FPlanes, FStreamBytes, AmosMaxExpansion});
  FWidth = int32_t(width);
  FHeight = int32_t(height);
  FBits = FPlanes;
  // The planes unpack one after another, each FHeight rows tall, so the plane fetches must step
  // whole planes.
  FPlaneContiguous = true;
  FPlaneRows = FHeight;

  FPlatformName = "Amiga";
  FFormatName = "AMOS";
  const uint16_t mode = FScreenHeader.WordBE(20);
  // Keeps only the high-resolution and interlace bits. Hold-and-modify and extra-half-brite are
  // set again below from the plane count.
  FModeFlags = mode & 0x8004;
  std::string suffix;
  // Only a 6-plane screen is hold-and-modify (when mode bit $800 is set) or else extra-half-brite.
  // Other plane counts get neither flag and the bare " image" suffix.
  if (FScreenHeader.WordBE(24) == 6) {
    if (mode & 0x800) {
      FModeFlags |= 0x800;
      suffix = " HAM6";
    } else {
      FModeFlags |= 0x80;
      suffix = " EHB";
    }
  }
  FSuffix = suffix + " image";
  FDefaultExtension = ".abk";
  // No monitor bits: the screen size decides, else the resolution bits.
  ChooseAspect(FModeFlags, FScreenHeader.WordBE(4), FScreenHeader.WordBE(6), 1, 1);
}

void TCvAmigaAMOSEngine::DecodePicture() {
  const int64_t planeSize = int64_t(FRowBytes) * FHeight;
  // The buffer is zero-filled and at least one byte long, so streams that stop early leave zeros
  // and the data pointer is never null. FBodyData is set before any early return, so Load unpacks
  // only once.
  FBodyBuffer.assign(size_t(std::max<int64_t>(planeSize * FPlanes, 1)), 0);
  FBodyData = FBodyBuffer.data();
  uint8_t* out = FBodyBuffer.data();

  // The earlier of RLEDATA and POINTS ends where the later starts, the later
  // runs to the end of the file, and PICDATA ends where the earlier starts.
  const int64_t rleOffset = FPictureHeader.LongWordBE(16);
  const int64_t pointsOffset = FPictureHeader.LongWordBE(20);
  // Example: RLEDATA at 1000 and POINTS at 1500 give PICDATA bytes 24 to 999, RLEDATA 1000 to
  // 1499, and POINTS from 1500 to the end.
  const int64_t first = std::min(rleOffset, pointsOffset);
  const TCvByteView picData = FPictureHeader.Sub(AmosPictureHeaderSize, first - AmosPictureHeaderSize);
  TCvByteView rleData, points;
  if (rleOffset < pointsOffset) {
    rleData = FPictureHeader.Sub(rleOffset, pointsOffset - rleOffset);
    points = FPictureHeader.From(pointsOffset);
  } else {
    points = FPictureHeader.Sub(pointsOffset, rleOffset - pointsOffset);
    rleData = FPictureHeader.From(rleOffset);
  }
  // If any stream is empty, nothing is unpacked and the planes stay zero.
  if (picData.Empty() || rleData.Empty() || points.Empty()) return;

  const uint8_t* pic = picData.Data();
  const uint8_t* rle = rleData.Data();
  const uint8_t* bits = points.Data();
  int64_t picPos = 1, rlePos = 1, pointsPos = 0;
  // The first PICDATA and RLEDATA bytes are loaded up front. The top bit of the first POINTS byte
  // already decides whether the RLEDATA byte is renewed, so the POINTS bits continue from bit 6.
  uint8_t picByte = pic[0];
  uint8_t rleByte = rle[0];
  if (bits[0] & 0x80) {
    if (rleData.Size() < 2) return;
    rleByte = rle[rlePos++];
  }
  int32_t pointsBit = 6;
  int32_t rleBit = 7;

  const int32_t lumps = FPictureHeader.WordBE(10);
  const int32_t lines = FPictureHeader.WordBE(12);
  const int64_t lumpSize = int64_t(FRowBytes) * lines;
  // The loops go plane, lump, byte column, line: each byte column is filled down all the lines of
  // a lump before the next column starts.
  for (int32_t p = 0; p < FPlanes; ++p)
    for (int32_t j = 0; j < lumps; ++j) {
      uint8_t* lump = out + p * planeSize + j * lumpSize;
      for (int32_t k = 0; k < FRowBytes; ++k)
        for (int32_t l = 0; l < lines; ++l) {
          // When the 8 bits of the RLEDATA byte are used up, the next POINTS bit says whether a
          // new RLEDATA byte is fetched. A POINTS byte is left after its 8 bits.
          if (rleBit < 0) {
            if (pointsBit < 0) {
              ++pointsPos;
              pointsBit = 7;
            }
            // A stream that runs out ends the unpacking, and the rest of the planes stay zero.
            if (pointsPos >= points.Size()) return;
            if ((bits[pointsPos] >> pointsBit--) & 1) {
              if (rlePos >= rleData.Size()) return;
              rleByte = rle[rlePos++];
            }
            rleBit = 7;
          }
          // A set RLEDATA bit takes the next PICDATA byte; a clear bit repeats the last picture
          // byte.
          if ((rleByte >> rleBit) & 1) {
            if (picPos >= picData.Size()) return;
            picByte = pic[picPos++];
          }
          lump[int64_t(l) * FRowBytes + k] = picByte;
          --rleBit;
        }
    }
}

TCvStdRGBColor TCvAmigaAMOSEngine::ScreenColor(int32_t AIndex) {
  return Color12(GetRgb444(), FScreenHeader.WordBE(AmosScreenPaletteOffset + 2 * AIndex));
}

std::unique_ptr<TCvBitmap> TCvAmigaAMOSEngine::Load() {
  if (!FBodyData) DecodePicture();
  GetRgb444();
  FPalette->Clear();
  // Hold-and-modify is chosen by the HAM flag; every other screen is drawn indexed.
  if (FScreenHeader.Empty() || (FModeFlags & 0x800)) return LoadHAM6Bank();
  return LoadIndexedBank();
}

std::unique_ptr<TCvBitmap> TCvAmigaAMOSEngine::LoadIndexedBank() {
  const bool halfBrite = (FModeFlags & 0x80) != 0;
  if (FPlanes < 1 || FPlanes > 6) RaiseInternalError();
  // Extra-half-brite reads 32 colours and adds their halved copies. Otherwise 2^planes are read,
  // for example 16 for 4 planes.
  const int32_t count = halfBrite ? 32 : 1 << FPlanes;
  for (int32_t i = 0; i < count; ++i) AddColor(*FPalette, ScreenColor(i));
  if (halfBrite) AddHalfBrite();
  std::unique_ptr<TCvBitmap> bitmap = IndexedBitmap(FPlanes, FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y) {
    // The cursor starts at row y of the first plane and is passed by reference to the fetch, which
    // moves it along the line.
    const uint8_t* cursor = FBodyData + int64_t(y) * FRowBytes;
    for (int32_t x = 0; x < FWidth; ++x)
      bitmap->SetPixel(x, y, int32_t(GetPlanarPixel(x, cursor, FPlanes, FRowBytes)));
  }
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvAmigaAMOSEngine::LoadHAM6Bank() {
  // The 16 base colours come from the screen header, or are black without one.
  for (int32_t i = 0; i < 16; ++i) AddColor(*FPalette, FScreenHeader.Empty() ? TCvStdRGBColor{} : ScreenColor(i));
  // Hold-and-modify needs all six planes.
  if (FPlanes != 6) RaiseInternalError();
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  // Every line starts at row y of the first plane, with planes FRowBytes apart per row.
  for (int32_t y = 0; y < FHeight; ++y) DrawHAM6Line(*bitmap, y, FBodyData + int64_t(y) * FRowBytes, FRowBytes);
  return bitmap;
}

// ---------------------------------------------------------------------------
// Sprite and icon banks

TCvDetectResult TCvAmigaAMOSSpriteBankEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  // The file must go beyond the 6-byte bank header, whose word at offset 4 is the object count.
  if (file.Size() <= AmosSpriteBankHeaderSize || !CvPlatformAmiga::IsAmosSpriteBank(file)) return {};
  const int32_t count = file.WordBE(4);
  int64_t offset = AmosSpriteBankHeaderSize;
  std::vector<std::pair<int32_t, int32_t>> sizes;  // of the non-empty objects
  for (int32_t i = 0; i < count; ++i) {
    // Each object's 10-byte header must be in the file before it is read.
    if (file.Size() - offset < AmosSpriteHeaderSize) return {};
    const TCvByteView header = file.From(offset);
    if (!CvPlatformAmiga::IsValidAmosSpriteHeader(header)) return {};
    // The size includes the header, and the whole object must fit in what is left of the file.
    const int64_t size = CvPlatformAmiga::GetAmosSpriteSize(header);
    if (size > file.Size() - offset) return {};
    // Only non-empty objects take part in the sheet; the width is 16 pixels per word.
    if (!CvPlatformAmiga::IsEmptyAmosSprite(header)) sizes.emplace_back(16 * header.WordBE(0), header.WordBE(2));
    offset += size;
  }
  // At least one object must be non-empty, and exactly the 64 palette bytes must follow the last
  // object.
  if (sizes.empty() || file.Size() - offset != AmosSpritePaletteSize) return {};
  // A picture that cannot be made is not claimed (the reader would refuse it).
  int64_t width = 0, height = 0;
  // A single object is shown alone and needs no sheet layout.
  if (count == 1) {
    width = sizes[0].first;
    height = sizes[0].second;
  } else if (!SheetSize(sizes, width, height)) {
    return {};
  }
  if (!IsPictureSize(width, height)) return {};
  return AbkResult(ASource);
}

TCvAmigaAMOSSpriteBankEngine::TCvAmigaAMOSSpriteBankEngine(TCvLoadSource& ASource) : TCvAmigaIFFEngine(ASource) {
  const TCvByteView file = ASource.Bytes();
  if (!CvPlatformAmiga::IsAmosSpriteBank(file)) RaiseTruncatedData();
  FObjectCount = file.WordBE(4);
  int64_t offset = AmosSpriteBankHeaderSize;
  // Objects lie back to back, so each offset depends on the sizes of all the objects before it.
  for (int32_t i = 0; i < FObjectCount; ++i) {
    // What detection proved of the file; a reader made without it fails clearly.
    const TCvByteView header = file.From(offset);
    if (!CvPlatformAmiga::IsValidAmosSpriteHeader(header)) RaiseTruncatedData();
    const int64_t size = CvPlatformAmiga::GetAmosSpriteSize(header);
    const TCvByteView data = file.Sub(offset + AmosSpriteHeaderSize, size - AmosSpriteHeaderSize);
    TObject object;
    object.Width = 16 * header.WordBE(0);
    object.Height = header.WordBE(2);
    object.Planes = header.WordBE(4);
    object.Data = data;
    FLargestPlanes = std::max(FLargestPlanes, object.Planes);
    // With one object these remain its size. With more, the sheet size replaces them below.
    FWidth = object.Width;
    FHeight = object.Height;
    if (!CvPlatformAmiga::IsEmptyAmosSprite(header)) FObjects.push_back(object);
    offset += size;
  }
  // The palette words follow the last object.
  FPaletteWords = file.Sub(offset, AmosSpritePaletteSize);
  // A bank with no non-empty object has nothing to show.
  if (FObjects.empty()) RaiseTruncatedData();
  // The deepest object decides the bitmap depth and the palette size.
  FBits = FLargestPlanes;
  FPlatformName = "Amiga";
  FFormatName = "AMOS";
  // The first long word tells icon banks ("AmIc") from sprite banks.
  const bool icons = file.LongWordBE(0) == CvPlatformAmiga::IFFId("AmIc");
  if (FObjectCount == 1) {
    FSuffix = icons ? " icon" : " sprite";
  } else {
    ArrangeObjects();
    FWidth = FPositions->TotalWidth();
    FHeight = FPositions->TotalHeight();
    const std::string n = std::to_string(FObjects.size());
    FSuffix = icons ? " icon bank (" + n + " icons)" : " sprite bank (" + n + " sprites)";
  }
  CheckPictureSize(FWidth, FHeight);
  FPlaneContiguous = true;
  FDefaultExtension = ".abk";
}

TCvAmigaAMOSSpriteBankEngine::~TCvAmigaAMOSSpriteBankEngine() = default;

void TCvAmigaAMOSSpriteBankEngine::ArrangeObjects() {
  // The layout adds up heights in 32 bits: a sum that could not fit is no
  // sheet that can be shown.
  int64_t heights = 0;
  for (const TObject& object : FObjects) heights += object.Height + 8;
  if (heights > INT32_MAX / 2) CheckPictureSize(1, heights);
  FPositions = std::make_unique<TCvSpritePositions>();
  // Objects are added in FObjects order, so sprite k of the layout is object k in Load.
  for (const TObject& object : FObjects) FPositions->Add(object.Width, object.Height);
  FPositions->Arrange();
}

uint32_t TCvAmigaAMOSSpriteBankEngine::GetObjectPixel(int32_t AX, const uint8_t*& ACursor, int32_t APlanes,
                                                      int32_t AHeight, int32_t ARowBytes) {
  // Pixel x is bit 7 - (x & 7) of its byte: x = 10 reads bit 5. After pixel 15 the cursor moves to
  // the next byte.
  const int32_t shift = 7 - (AX & 7);
  const int64_t planeStep = int64_t(AHeight) * ARowBytes;
  uint32_t value = 0;
  // Plane p supplies bit p of the colour index. Planes are a whole object plane (height x row
  // bytes) apart.
  for (int32_t p = 0; p < APlanes; ++p) value |= uint32_t((ACursor[p * planeStep] >> shift) & 1) << p;
  if ((AX & 7) == 7) ++ACursor;
  return value;
}

std::unique_ptr<TCvBitmap> TCvAmigaAMOSSpriteBankEngine::Load() {
  const TCvPaletteRGB& rgb444 = GetRgb444();
  FPalette->Clear();
  if (FLargestPlanes < 1 || FLargestPlanes > 6) RaiseInternalError();
  // For 6 planes, 32 colours are read and halved copies added. Otherwise 2^planes are read, which
  // never exceeds the 32 stored words.
  const int32_t count = FLargestPlanes == 6 ? 32 : 1 << FLargestPlanes;
  for (int32_t i = 0; i < count; ++i) AddColor(*FPalette, Color12(rgb444, FPaletteWords.WordBE(2 * i)));
  if (FLargestPlanes == 6) AddHalfBrite();
  // Objects with fewer planes than the deepest give smaller indices into the same palette.
  std::unique_ptr<TCvBitmap> bitmap = IndexedBitmap(FLargestPlanes, FWidth, FHeight, FPalette.get());
  for (size_t k = 0; k < FObjects.size(); ++k) {
    const TObject& object = FObjects[k];
    int32_t left = 0, top = 0;
    // Without a layout, the single object is drawn at the top-left corner.
    if (FPositions) {
      const TCvSprite* place = FPositions->GetSprite(int32_t(k));
      left = place->X;
      top = place->Y;
    }
    // Two bytes per 16-pixel word.
    const int32_t rowBytes = object.Width / 8;
    for (int32_t y = 0; y < object.Height; ++y) {
      const uint8_t* cursor = object.Data.Data() + int64_t(y) * rowBytes;
      for (int32_t x = 0; x < object.Width; ++x)
        bitmap->SetPixel(left + x, top + y,
                         int32_t(GetObjectPixel(x, cursor, object.Planes, object.Height, rowBytes)));
    }
  }
  return bitmap;
}

}  // namespace CvOpenPlatformAmiga
