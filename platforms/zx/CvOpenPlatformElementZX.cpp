/*
 * Decodes the ElementZX screen files into bitmaps. Each class's static Detect accepts a file only
 * at its exact size, and for layered files only when the last byte is a valid key; it then adds
 * the extension flag on a match. The constructor sets size, depth and frame count and keeps a view
 * of exactly the bytes Load will read. Load builds the palette first, then makes the bitmap with
 * it and decodes. The standard and HRC layouts share DecodeGiga, DecodeLayers and AttrOffset, and
 * the HGFX readers find their plane count from the file size.
 */
#include "platforms/zx/CvOpenPlatformElementZX.h"

#include "core/CvExceptions.h"
#include "platforms/zx/CvOpenPlatformElementZXHAM.h"
#include "platforms/zx/CvPlatformElementZX.h"
#include "platforms/zx/CvPlatformZXUlaPlus.h"

namespace CvOpenPlatformElementZX {

namespace {

using CvPlatformElementZX::BuildElementZXGigaPalette;
using CvPlatformElementZX::ElementZXHrcLayout;
using CvPlatformElementZX::ElementZXScrLayout;
using CvPlatformElementZX::LoadElementZXPalette;
using CvPlatformElementZX::TCvElementZXLayout;

// These sizes come from the shared layouts, so each Detect, each Sub and each decode loop below
// agree on where the data ends.
constexpr int32_t ScrSize = ElementZXScrLayout.FrameSize;
constexpr int32_t HrcSize = ElementZXHrcLayout.FrameSize;
constexpr int32_t HrcBitmapSize = ElementZXHrcLayout.BitmapSize;
// Two bitmap-sized areas: the pixels, then one attribute per pixel byte.
// An HRC frame and 32 colours of 3 bytes.
constexpr int32_t HrxcSize = HrcSize + 32 * 3;
// Two HRXC screens and the key index.
constexpr int32_t HrxcLayerSize = 2 * HrxcSize + 1;
// Load finds a byte's attribute at BitmapSize plus that byte's pixel offset, so the attribute area
// keeps the bitmap's own line order.
constexpr int32_t TimexHiColorSize = 2 * ElementZXScrLayout.BitmapSize;

// Callers test the size first; this only builds the flags. ExactSize is always set, and Extension
// only when the source's extension equals AExtension.
TCvDetectResult DetectSize(TCvLoadSource& ASource, const char* AExtension) {
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == AExtension) result |= TCvDetectFlag::Extension;
  return result;
}

// The key byte last in a layered file: 0..15 only.
bool KeyInRange(TCvLoadSource& ASource, int32_t ASize) {
  // The size test comes first, and && stops on a mismatch, so Byte(ASize - 1) is read only when it
  // lies inside the file.
  return ASource.Size() == ASize && ASource.Bytes().Byte(ASize - 1) <= 15;
}

// The cell attribute of byte column AColumn of pixel row Y.
size_t AttrOffset(const TCvElementZXLayout& ALayout, int32_t AColumn, int32_t Y) {
  // Height / Rows is the number of pixel rows per attribute cell and must divide evenly. Example:
  // 192 rows in 48 cell rows gives 4-row cells, so y = 17 falls in cell row 4.
  const int32_t cellRow = Y / (ALayout.Height / ALayout.Rows);
  return ALayout.AttrOffset(AColumn, cellRow);
}

// Frame 0 with frame 1 AFrameSize bytes further on: pixel c0 * 16 + c1.
void DecodeGiga(TCvData& ABitmap, const TCvByteView& AData, const TCvElementZXLayout& ALayout) {
  const size_t second = size_t(ALayout.FrameSize);
  // One Ptr call covers both frames, so every index below, including second + pixel and second +
  // attr, stays inside the checked range.
  const uint8_t* bytes = AData.Ptr(0, 2 * ALayout.FrameSize);
  for (int32_t y = 0; y < ALayout.Height; ++y)
    for (int32_t c = 0; c < ALayout.Width / 8; ++c) {
      // Frame 1 is frame 0's layout moved on by FrameSize, so the same pixel and attribute offsets
      // serve both frames.
      const size_t pixel = ALayout.PixelOffset(c * 8, y), attr = AttrOffset(ALayout, c, y);
      int32_t paper0, ink0, paper1, ink1;
      TCvSourceEngine::DecodeZxAttribute(bytes[attr], paper0, ink0);
      TCvSourceEngine::DecodeZxAttribute(bytes[second + attr], paper1, ink1);
      TCvSourceEngine::PutInkPaperBytePair(ABitmap, nullptr, nullptr, bytes[pixel], bytes[second + pixel], paper0,
                                           ink0, paper1, ink1, c, y, 8);
    }
}

// Layer 1 over layer 0: a layer-1 colour equal to the key (with key 0 also
// bright black) lets layer 0 show.
void DecodeLayers(TCvData& ABitmap, const TCvByteView& AData, const TCvElementZXLayout& ALayout) {
  const size_t second = size_t(ALayout.FrameSize);
  // The + 1 takes in the key byte that follows the two frames.
  const uint8_t* bytes = AData.Ptr(0, 2 * ALayout.FrameSize + 1);
  int32_t key = bytes[2 * second];
  // Key 8 is folded into 0, so a key of either 0 or 8 makes both black codes, 0 and 8,
  // transparent.
  if (key == 8) key = 0;
  for (int32_t y = 0; y < ALayout.Height; ++y)
    for (int32_t c = 0; c < ALayout.Width / 8; ++c) {
      const size_t pixel = ALayout.PixelOffset(c * 8, y), attr = AttrOffset(ALayout, c, y);
      int32_t paper0, ink0, paper1, ink1;
      TCvSourceEngine::DecodeZxAttribute(bytes[attr], paper0, ink0);
      TCvSourceEngine::DecodeZxAttribute(bytes[second + attr], paper1, ink1);
      const uint8_t bits0 = bytes[pixel], bits1 = bytes[second + pixel];
      for (int32_t i = 0; i < 8; ++i) {
        // Bit 7 is the leftmost pixel of the byte: i = 0 tests mask 0x80 and i = 7 tests mask
        // 0x01.
        const auto mask = static_cast<uint8_t>(0x80 >> i);
        const int32_t d = (bits1 & mask) ? ink1 : paper1;
        // Example: with key 3, a layer-1 pixel whose ink is 3 shows layer 0's colour at that
        // point. With key 0 or 8, a layer-1 pixel of colour 0 or 8 does the same.
        const bool through = key == 0 ? (d == 0 || d == 8) : d == key;
        // Either way the index is a plain layer colour, so a 4-bit bitmap over the platform
        // palette can hold it.
        ABitmap.SetPixel(c * 8 + i, y, through ? ((bits0 & mask) ? ink0 : paper0) : d);
      }
    }
}

}  // namespace

TCvElementZXEngine::TCvElementZXEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  // Every ElementZX reader starts with this platform name. The Radastan reader replaces it.
  FPlatformName = CvPlatformElementZX::ElementZXPlatformName;
}

// ---------------------------------------------------------------------------
// Standard layout

TCvElementZXSCRGigaEngine::TCvElementZXSCRGigaEngine(TCvLoadSource& ASource) : TCvElementZXEngine(ASource) {
  FWidth = ElementZXScrLayout.Width;
  FHeight = ElementZXScrLayout.Height;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".gsc";
  FSuffix = " gigascreen image";
  // Detect accepts only files of exactly this length, so the view covers the whole file.
  FData = Source().Bytes().Sub(0, 2 * ScrSize);
}

TCvDetectResult TCvElementZXSCRGigaEngine::Detect(TCvLoadSource& ASource) {
  // Any other size gives an empty result, so this reader is not offered.
  if (ASource.Size() != 2 * ScrSize) return {};
  return DetectSize(ASource, ".gsc");
}

std::unique_ptr<TCvBitmap> TCvElementZXSCRGigaEngine::Load() {
  // The palette must be filled before the bitmap is made, because the bitmap keeps a pointer to
  // it.
  BuildElementZXGigaPalette(*FPalette);
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  // Each output pixel combines one pixel from each frame, so this needs an 8-bit bitmap rather
  // than a 4-bit one.
  DecodeGiga(*bitmap, FData, ElementZXScrLayout);
  return bitmap;
}

TCvElementZXSCRLayerEngine::TCvElementZXSCRLayerEngine(TCvLoadSource& ASource) : TCvElementZXEngine(ASource) {
  FWidth = ElementZXScrLayout.Width;
  FHeight = ElementZXScrLayout.Height;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".skl";
  FSuffix = " Layer image";
  // Two frames plus the trailing key byte.
  FData = Source().Bytes().Sub(0, 2 * ScrSize + 1);
}

TCvDetectResult TCvElementZXSCRLayerEngine::Detect(TCvLoadSource& ASource) {
  // KeyInRange checks both the exact size and that the key is 0..15.
  if (!KeyInRange(ASource, 2 * ScrSize + 1)) return {};
  return DetectSize(ASource, ".skl");
}

std::unique_ptr<TCvBitmap> TCvElementZXSCRLayerEngine::Load() {
  LoadElementZXPalette(*FPalette);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // The two layers share the platform's 16 colours, unlike the two-frame screens, so 4 bits are
  // enough here.
  DecodeLayers(*bitmap, FData, ElementZXScrLayout);
  return bitmap;
}

TCvElementZXTimexHiColorEngine::TCvElementZXTimexHiColorEngine(TCvLoadSource& ASource)
    : TCvElementZXEngine(ASource) {
  FWidth = ElementZXScrLayout.Width;
  FHeight = ElementZXScrLayout.Height;
  FBits = 4;
  FDefaultExtension = ".thc";
  FSuffix = " Timex HiColor image";
  // Pixels first, then an attribute area of the same size.
  FData = Source().Bytes().Sub(0, TimexHiColorSize);
}

TCvDetectResult TCvElementZXTimexHiColorEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != TimexHiColorSize) return {};
  return DetectSize(ASource, ".thc");
}

std::unique_ptr<TCvBitmap> TCvElementZXTimexHiColorEngine::Load() {
  LoadElementZXPalette(*FPalette);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // Each pixel byte has its own attribute at the same offset in the second half, so AttrOffset is
  // not used and every 8 x 1 cell gets its own ink and paper.
  const uint8_t* bytes = FData.Ptr(0, TimexHiColorSize);
  const size_t attrs = size_t(ElementZXScrLayout.BitmapSize);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c < FWidth / 8; ++c) {
      const size_t pixel = ElementZXScrLayout.PixelOffset(c * 8, y);
      int32_t paper, ink;
      DecodeZxAttribute(bytes[attrs + pixel], paper, ink);
      PutInkPaperByte(*bitmap, bytes[pixel], paper, ink, c, y, 8);
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Radastan

namespace {

// 128 x 96 pixels at two per byte gives 64 bytes per row times 96 rows, which is 6144 bytes.
constexpr int32_t RadastanPixelBytes = 6144;
// That is 6144 pixel bytes plus 16 colour bytes.
constexpr int32_t RadastanSize = 6160;

}  // namespace

TCvElementZXRadastanEngine::TCvElementZXRadastanEngine(TCvLoadSource& ASource) : TCvElementZXEngine(ASource) {
  // This replaces the name set by the base constructor.
  FPlatformName = "ZX Spectrum";
  FWidth = 128;
  FHeight = 96;
  FBits = 4;
  FDefaultExtension = ".rad";
  FSuffix = " Radastan image";
  FData = Source().Bytes().Sub(0, RadastanSize);
}

TCvDetectResult TCvElementZXRadastanEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != RadastanSize) return {};
  return DetectSize(ASource, ".rad");
}

std::unique_ptr<TCvBitmap> TCvElementZXRadastanEngine::Load() {
  const uint8_t* bytes = FData.Ptr(0, RadastanSize);
  // The palette is rebuilt from the file itself: byte i after the pixels becomes entry i through
  // the ULAplus conversion.
  FPalette->Clear();
  for (int32_t i = 0; i < 16; ++i)
    FPalette->AddStdRGB(
        CvPlatformZxSpectrumUlaPlus::GetULAplusColor(bytes[RadastanPixelBytes + i], TCvPaletteType::ptV11));
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c < FWidth / 2; ++c) {
      // Rows are linear, 64 bytes each, and the high nibble is the left pixel. Example: byte 0x3A
      // at c = 5 sets pixel 10 to index 3 and pixel 11 to index 10.
      const uint8_t b = bytes[y * (FWidth / 2) + c];
      bitmap->SetPixel(2 * c, y, b >> 4);
      bitmap->SetPixel(2 * c + 1, y, b & 0x0F);
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// HRC layout

TCvElementZXHRCEngine::TCvElementZXHRCEngine(TCvLoadSource& ASource) : TCvElementZXEngine(ASource) {
  FWidth = ElementZXHrcLayout.Width;
  FHeight = ElementZXHrcLayout.Height;
  // The size alone picks the variant. Detect admits only the bitmap size or the full frame size,
  // and any size other than the bitmap size is read as colour.
  const bool mono = ASource.Size() == HrcBitmapSize;
  FBits = mono ? 1 : 4;
  FDefaultExtension = ".hrc";
  FSuffix = " HRC image";
  FDefaultPixelAspect = TCvPixelAspect::pa1x2;
  if (mono) FPaletteColumns = 2;
  // Only the bytes that the chosen variant reads are kept.
  FData = Source().Bytes().Sub(0, mono ? HrcBitmapSize : HrcSize);
}

TCvDetectResult TCvElementZXHRCEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != HrcBitmapSize && ASource.Size() != HrcSize) return {};
  return DetectSize(ASource, ".hrc");
}

std::unique_ptr<TCvBitmap> TCvElementZXHRCEngine::Load() {
  // FBits was fixed by the constructor from the file size, so it picks the branch here.
  if (FBits == 1) {
    // White for a clear bit: the rows go over as they are.
    SetBlackWhitePalette(true);
    auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
    const uint8_t* bytes = FData.Ptr(0, HrcBitmapSize);
    // The bare bitmap is read as linear rows, not through the layout's PixelOffset.
    const int32_t stride = FWidth / 8;
    for (int32_t y = 0; y < FHeight; ++y)
      for (int32_t c = 0; c < stride; ++c) {
        const uint8_t bits = bytes[y * stride + c];
        // Bit 7 - i makes the most significant bit the leftmost pixel.
        for (int32_t i = 0; i < 8; ++i) bitmap->SetPixel(c * 8 + i, y, (bits >> (7 - i)) & 1);
      }
    return bitmap;
  }
  LoadElementZXPalette(*FPalette);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  const uint8_t* bytes = FData.Ptr(0, HrcSize);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c < FWidth / 8; ++c) {
      int32_t paper, ink;
      // Each byte column of row y takes the attribute of its cell, so all rows of one cell share
      // ink and paper.
      DecodeZxAttribute(bytes[AttrOffset(ElementZXHrcLayout, c, y)], paper, ink);
      PutInkPaperByte(*bitmap, bytes[ElementZXHrcLayout.PixelOffset(c * 8, y)], paper, ink, c, y, 8);
    }
  return bitmap;
}

TCvElementZXHRCGigaEngine::TCvElementZXHRCGigaEngine(TCvLoadSource& ASource) : TCvElementZXEngine(ASource) {
  FWidth = ElementZXHrcLayout.Width;
  FHeight = ElementZXHrcLayout.Height;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".hgs";
  FSuffix = " HRC gigascreen image";
  FDefaultPixelAspect = TCvPixelAspect::pa1x2;
  FData = Source().Bytes().Sub(0, 2 * HrcSize);
}

TCvDetectResult TCvElementZXHRCGigaEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 2 * HrcSize) return {};
  return DetectSize(ASource, ".hgs");
}

std::unique_ptr<TCvBitmap> TCvElementZXHRCGigaEngine::Load() {
  // This is built before the bitmap for the same reason as the standard two-frame screen, and it
  // feeds the same 8-bit decoding.
  BuildElementZXGigaPalette(*FPalette);
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  DecodeGiga(*bitmap, FData, ElementZXHrcLayout);
  return bitmap;
}

TCvElementZXHRCLayerEngine::TCvElementZXHRCLayerEngine(TCvLoadSource& ASource) : TCvElementZXEngine(ASource) {
  FWidth = ElementZXHrcLayout.Width;
  FHeight = ElementZXHrcLayout.Height;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".hkl";
  FSuffix = " HRC KLayer image";
  FDefaultPixelAspect = TCvPixelAspect::pa1x2;
  // Two HRC frames plus the key byte.
  FData = Source().Bytes().Sub(0, 2 * HrcSize + 1);
}

TCvDetectResult TCvElementZXHRCLayerEngine::Detect(TCvLoadSource& ASource) {
  // The key must be 0..15, just as for the standard layers.
  if (!KeyInRange(ASource, 2 * HrcSize + 1)) return {};
  return DetectSize(ASource, ".hkl");
}

std::unique_ptr<TCvBitmap> TCvElementZXHRCLayerEngine::Load() {
  LoadElementZXPalette(*FPalette);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  DecodeLayers(*bitmap, FData, ElementZXHrcLayout);
  return bitmap;
}

// ---------------------------------------------------------------------------
// HRXC

TCvElementZXHRXCEngine::TCvElementZXHRXCEngine(TCvLoadSource& ASource) : TCvElementZXEngine(ASource) {
  FWidth = ElementZXHrcLayout.Width;
  FHeight = ElementZXHrcLayout.Height;
  FBits = 4;
  FDefaultExtension = ".hrx";
  FSuffix = " HRXC image";
  FDefaultPixelAspect = TCvPixelAspect::pa1x2;
  FData = Source().Bytes().Sub(0, HrxcSize);
}

TCvDetectResult TCvElementZXHRXCEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != HrxcSize) return {};
  return DetectSize(ASource, ".hrx");
}

std::unique_ptr<TCvBitmap> TCvElementZXHRXCEngine::Load() {
  const uint8_t* bytes = FData.Ptr(0, HrxcSize);
  FPalette->Clear();
  for (int32_t i = 0; i < 32; ++i) {
    // Colour i starts at HrcSize + 3 * i and is stored as B, G, R, so the bytes are passed to
    // AddRGB reversed.
    const uint8_t* entry = bytes + HrcSize + 3 * i;
    FPalette->AddRGB(entry[2], entry[1], entry[0]);
  }
  // Indices go up to 31, so a 4-bit bitmap would not hold them.
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c < FWidth / 8; ++c) {
      const uint8_t attr = bytes[AttrOffset(ElementZXHrcLayout, c, y)];
      // Paper is the high nibble plus 16, ink the low nibble. Example: attribute 0x5A gives paper
      // index 21 and ink index 10.
      PutInkPaperByte(*bitmap, bytes[ElementZXHrcLayout.PixelOffset(c * 8, y)], 16 + (attr >> 4), attr & 15, c, y,
                      8);
    }
  return bitmap;
}

TCvElementZXHRXCLayerEngine::TCvElementZXHRXCLayerEngine(TCvLoadSource& ASource) : TCvElementZXEngine(ASource) {
  FWidth = ElementZXHrcLayout.Width;
  FHeight = ElementZXHrcLayout.Height;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".xkl";
  FSuffix = " HRXC KLayer image";
  FDefaultPixelAspect = TCvPixelAspect::pa1x2;
  FData = Source().Bytes().Sub(0, HrxcLayerSize);
}

TCvDetectResult TCvElementZXHRXCLayerEngine::Detect(TCvLoadSource& ASource) {
  // || stops on a wrong size before the last byte is read. A key of 32 or more is refused because
  // layer indices only run 0..31.
  if (ASource.Size() != HrxcLayerSize || ASource.Bytes().Byte(HrxcLayerSize - 1) >= 32) return {};
  return DetectSize(ASource, ".xkl");
}

std::unique_ptr<TCvBitmap> TCvElementZXHRXCLayerEngine::Load() {
  const uint8_t* bytes = FData.Ptr(0, HrxcLayerSize);
  // Layer 1 is a whole second HRXC screen, with its own pixels, attributes and colours at the same
  // offsets.
  const uint8_t* layer1 = bytes + HrxcSize;
  // Entries 0-31: layer 0's colours; 32-63: layer 1's.
  FPalette->Clear();
  // This gives 64 entries: layer 0's colours keep indices 0..31, and layer 1's are moved up to
  // 32..63.
  for (const uint8_t* block : {bytes + HrcSize, layer1 + HrcSize})
    for (int32_t i = 0; i < 32; ++i) {
      const uint8_t* entry = block + 3 * i;
      FPalette->AddRGB(entry[2], entry[1], entry[0]);
    }
  // Detect refuses a key of 32 or more; were one read here, no layer-1
  // index would match it and layer 1 would show everywhere.
  const int32_t key = bytes[HrxcLayerSize - 1];
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c < FWidth / 8; ++c) {
      const size_t pixel = ElementZXHrcLayout.PixelOffset(c * 8, y), attr = AttrOffset(ElementZXHrcLayout, c, y);
      const uint8_t bits0 = bytes[pixel], attr0 = bytes[attr];
      const uint8_t bits1 = layer1[pixel], attr1 = layer1[attr];
      for (int32_t i = 0; i < 8; ++i) {
        const int32_t mask = 0x80 >> i;
        // over uses layer 1's own numbering 0..31, the same numbering as the key, so it is
        // compared before the + 32 shift.
        const int32_t over = (bits1 & mask) != 0 ? attr1 & 15 : 16 + (attr1 >> 4);
        int32_t index = over + 32;
        // Example: with key 20, a clear layer-1 bit under an attribute whose high nibble is 4
        // gives over = 20. The pixel then takes layer 0's index, in 0..31, instead of 52.
        if (over == key) index = (bits0 & mask) != 0 ? attr0 & 15 : 16 + (attr0 >> 4);
        bitmap->SetPixel(c * 8 + i, y, index);
      }
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// HGFX

namespace {

int32_t HGFXPlaneCount(int64_t ASize, int32_t AWidth, int32_t AHeight, int32_t AMaxPlanes) {
  // Plane counts are tried from 1 upward, and the first whose file size matches wins. The result
  // is 0 when none matches.
  for (int32_t planes = 1; planes <= AMaxPlanes; ++planes)
    if (CvPlatformElementZX::GetHGFXFileSize(AWidth, AHeight, planes) == ASize) return planes;
  return 0;
}

}  // namespace

int32_t GetHGFXPlaneCount256x192(int64_t ASize) { return HGFXPlaneCount(ASize, 256, 192, 8); }
int32_t GetHGFXPlaneCount512x192(int64_t ASize) { return HGFXPlaneCount(ASize, 512, 192, 8); }
// Only up to 4 planes are tried at this larger size.
int32_t GetHGFXPlaneCount512x384(int64_t ASize) { return HGFXPlaneCount(ASize, 512, 384, 4); }

TCvElementZXHGFXEngine::TCvElementZXHGFXEngine(TCvLoadSource& ASource, int32_t AWidth, int32_t AHeight,
                                               int32_t APlaneCount)
    : TCvElementZXEngine(ASource) {
  // A size of no plane count (a reader made over an unclaimed file).
  if (APlaneCount < 1 || APlaneCount > 8) throw EUnknownImageType();
  FWidth = AWidth;
  FHeight = AHeight;
  // Load reads the plane count back from FBits.
  FBits = APlaneCount;
  FSuffix = " HGFX image";
  FData = Source().Bytes().Sub(0, CvPlatformElementZX::GetHGFXFileSize(AWidth, AHeight, APlaneCount));
}

std::unique_ptr<TCvBitmap> TCvElementZXHGFXEngine::Load() {
  const int32_t planes = FBits;
  // Each plane holds one bit per pixel. Example: 256 x 192 / 8 gives 6144 bytes per plane.
  const size_t planeSize = size_t(FWidth) * size_t(FHeight) / 8;
  const int32_t colours = 1 << planes;
  const uint8_t* bytes = FData.Ptr(0, CvPlatformElementZX::GetHGFXFileSize(FWidth, FHeight, planes));
  FPalette->Clear();
  for (int32_t i = 0; i < colours; ++i) {
    // The 2^planes colours follow the last plane, each stored as B, G, R.
    const uint8_t* entry = bytes + size_t(planes) * planeSize + 3 * size_t(i);
    FPalette->AddRGB(entry[2], entry[1], entry[0]);
  }
  std::unique_ptr<TCvBitmap> bitmap;
  // Bitmap depth follows the plane count: 1 plane gives 1 bit, 2 or 4 planes give 4 bits, and 3 or
  // 5..8 planes give 8 bits.
  if (planes == 1)
    bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  else if (planes == 2 || planes == 4)
    bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  else
    bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  const int32_t stride = FWidth / 8;
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c < stride; ++c) {
      const size_t offset = size_t(y) * size_t(stride) + size_t(c);
      // Eight slots are enough because the constructor rejects more than 8 planes.
      uint8_t planeBytes[8];
      for (int32_t p = 0; p < planes; ++p) planeBytes[p] = bytes[size_t(p) * planeSize + offset];
      for (int32_t i = 0; i < 8; ++i) {
        int32_t index = 0;
        // Plane p supplies bit p of the index. Example: with 3 planes and bits 1, 0, 1 in planes
        // 0, 1, 2, the index is 5.
        for (int32_t p = 0; p < planes; ++p) index |= ((planeBytes[p] >> (7 - i)) & 1) << p;
        bitmap->SetPixel(c * 8 + i, y, index);
      }
    }
  return bitmap;
}

TCvElementZXHGFX256x192Engine::TCvElementZXHGFX256x192Engine(TCvLoadSource& ASource)
    : TCvElementZXHGFXEngine(ASource, 256, 192, GetHGFXPlaneCount256x192(ASource.Size())) {
  FDefaultExtension = ".hgl";
}

TCvDetectResult TCvElementZXHGFX256x192Engine::Detect(TCvLoadSource& ASource) {
  if (GetHGFXPlaneCount256x192(ASource.Size()) == 0) return {};
  return DetectSize(ASource, ".hgl");
}

TCvElementZXHGFX512x192Engine::TCvElementZXHGFX512x192Engine(TCvLoadSource& ASource)
    : TCvElementZXHGFXEngine(ASource, 512, 192, GetHGFXPlaneCount512x192(ASource.Size())) {
  FDefaultExtension = ".hgh";
  // This reader shows pixels twice as high as wide.
  FDefaultPixelAspect = TCvPixelAspect::pa1x2;
}

TCvDetectResult TCvElementZXHGFX512x192Engine::Detect(TCvLoadSource& ASource) {
  if (GetHGFXPlaneCount512x192(ASource.Size()) == 0) return {};
  return DetectSize(ASource, ".hgh");
}

TCvElementZXHGFX512x384Engine::TCvElementZXHGFX512x384Engine(TCvLoadSource& ASource)
    : TCvElementZXHGFXEngine(ASource, 512, 384, GetHGFXPlaneCount512x384(ASource.Size())) {
  FDefaultExtension = ".shr";
}

TCvDetectResult TCvElementZXHGFX512x384Engine::Detect(TCvLoadSource& ASource) {
  if (GetHGFXPlaneCount512x384(ASource.Size()) == 0) return {};
  return DetectSize(ASource, ".shr");
}

// ---------------------------------------------------------------------------

const TCvSourceEngineClassList& ElementZXEngineClasses() {
  // The list is built once on the first call, and callers get the same object each time.
  static const TCvSourceEngineClassList classes = {
      SourceEngineClass<TCvElementZXSCRGigaEngine>("TCvElementZXSCRGigaEngine"),
      SourceEngineClass<TCvElementZXSCRLayerEngine>("TCvElementZXSCRLayerEngine"),
      SourceEngineClass<TCvElementZXTimexHiColorEngine>("TCvElementZXTimexHiColorEngine"),
      SourceEngineClass<TCvElementZXRadastanEngine>("TCvElementZXRadastanEngine"),
      SourceEngineClass<TCvElementZXHRCEngine>("TCvElementZXHRCEngine"),
      SourceEngineClass<TCvElementZXHRCGigaEngine>("TCvElementZXHRCGigaEngine"),
      SourceEngineClass<TCvElementZXHRCLayerEngine>("TCvElementZXHRCLayerEngine"),
      SourceEngineClass<TCvElementZXHRXCEngine>("TCvElementZXHRXCEngine"),
      SourceEngineClass<TCvElementZXHRXCLayerEngine>("TCvElementZXHRXCLayerEngine"),
      SourceEngineClass<TCvElementZXHGFX256x192Engine>("TCvElementZXHGFX256x192Engine"),
      SourceEngineClass<TCvElementZXHGFX512x192Engine>("TCvElementZXHGFX512x192Engine"),
      SourceEngineClass<TCvElementZXHGFX512x384Engine>("TCvElementZXHGFX512x384Engine"),
      SourceEngineClass<TCvElementZXHGFXHAM256x192Engine>("TCvElementZXHGFXHAM256x192Engine"),
      SourceEngineClass<TCvElementZXHGFXHAM512x192Engine>("TCvElementZXHGFXHAM512x192Engine"),
  };
  return classes;
}

void RegisterElementZXSourceEngines() {
  // Classes are registered in the list's order.
  for (const TCvSourceEngineClass& engineClass : ElementZXEngineClasses()) RegisterSourceEngine(engineClass);
}

}  // namespace CvOpenPlatformElementZX
