/*
 * Reads PlayStation TIM pictures. The constructor checks the blocks with CheckTimHeader and takes
 * the depth from the low 4 bits of the word at offset 4. For 4- and 8-bit pictures it also keeps
 * the colour table block at offset 8, whose length word moves the image block past it. When the
 * table has more than one row, each row is offered as a palette variant named "Clut N". Load or
 * SelectPaletteVariant fills the palette from one row, and Load then unpacks the image block, in
 * which every row holds 2W bytes for the W stored in the block.
 */
#include "platforms/other/CvOpenPlatformPlayStation.h"

#include <algorithm>
#include <cstring>

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "platforms/other/CvPlatformPlayStation.h"

namespace CvOpenPlatformPlayStation {

using namespace CvPlatformPlayStation;

namespace {

// Scales 5 bits to 0..255 with rounding: 31 gives (7905 + 15) / 31 = 255, and 16 gives (4080 + 15)
// / 31 = 132.
uint8_t Level5(uint32_t AValue) { return uint8_t(((AValue & 31) * 255 + 15) / 31); }

}  // namespace

TCvPlayStationSourceEngine::TCvPlayStationSourceEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  const TCvByteView data = ASource.Bytes();
  // Made without detection (a chosen reader), blocks that do not fit the
  // file are refused as damaged.
  if (CheckTimHeader(data.Data(), data.Size()) < 0) RaiseTruncatedData();
  FPlatformName = "PlayStation";
  FDefaultExtension = ".tim";
  const uint32_t kind = data.LongWord(4) & 15;
  // Without a table block, the image block starts right after the first 8 bytes.
  int64_t image = 8;
  switch (kind) {
    case TimKind15: FBits = 15; break;
    case TimKind24: FBits = 24; break;
    case TimKind4: FBits = 4; break;
    case TimKind8: FBits = 8; break;
    default: RaiseInternalError();
  }
  if (FBits <= 8) {
    // The length word covers the whole table block, and the entries start 12 bytes into it. Adding
    // the length to image therefore skips the block.
    const int64_t length = data.LongWord(8);
    FClut = data.Sub(8, length);
    // The word at block offset 8 is the number of entries per row, and the word at offset 10 is
    // the number of rows.
    FClutWidth = FClut.Word(8);
    const int32_t rows = FClut.Word(10);
    if (rows > 1) {
      FPaletteVariants = std::make_shared<TCvPaletteVariantList>();
      for (int32_t i = 1; i <= rows; ++i) FPaletteVariants->push_back("Clut " + std::to_string(i));
    }
    image += length;
  }
  const int32_t w = data.Word(image + 8);
  FHeight = data.Word(image + 10);
  // W counts 16-bit units, so a row takes 2W bytes. With W = 64 the width is 256 pixels at 4 bits,
  // 128 at 8 bits, 64 at 15 bits and 2 * 64 / 3 = 42 at 24 bits.
  FRowBytes = 2 * w;
  switch (FBits) {
    case 4: FWidth = 4 * w; break;
    case 8: FWidth = 2 * w; break;
    case 15: FWidth = w; break;
    default: FWidth = 2 * w / 3; break;  // rows keep their 2W bytes; a pixel is 3 of them
  }
  FImage = data.Sub(image + 12, int64_t(FRowBytes) * FHeight);
  // Width, height, the bytes needed and the bytes present all go to CheckPictureFillable before
  // any pixel is read.
  CheckPictureFillable({FWidth, FHeight, int64_t(FRowBytes) * FHeight, FImage.Size(), 1});
}

TCvDetectResult TCvPlayStationSourceEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  // Sources of fewer than 9 bytes are turned away before CheckTimHeader is called.
  if (data.Size() < 9 || CheckTimHeader(data.Data(), data.Size()) < 0) return {};
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".tim") result |= TCvDetectFlag::Extension;
  return result;
}

void TCvPlayStationSourceEngine::LoadClutRow(TCvPalette256& APalette, int32_t ARow) const {
  APalette.Clear();
  // Row ARow starts 12 + ARow * width * 2 bytes into the block. With 16 entries per row, row 2
  // starts at byte 76.
  const uint8_t* p = FClut.Ptr(12 + int64_t(ARow) * FClutWidth * 2, int64_t(FClutWidth) * 2);
  for (int32_t i = 0; i < FClutWidth; ++i) {
    // Each entry is a little-endian 15-bit colour: red in the low 5 bits, then green, then blue.
    const uint32_t v = uint32_t(p[2 * i]) | uint32_t(p[2 * i + 1]) << 8;
    APalette.AddRGB(Level5(v), Level5(v >> 5), Level5(v >> 10));
  }
}

void TCvPlayStationSourceEngine::SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette) {
  // Valid indexes run from 0 to rows - 1, and pictures without a table have an empty FClut.
  if (!APalette || FClut.Empty() || AIndex < 0 || AIndex >= FClut.Word(10)) RaiseInternalError();
  LoadClutRow(*APalette, AIndex);
}

std::unique_ptr<TCvBitmap> TCvPlayStationSourceEngine::Load() {
  std::unique_ptr<TCvBitmap> bitmap;
  if (FBits <= 8) {
    int32_t row = 0;
    // With no variant chosen, row 0 is used. A chosen name maps back to its row through its place
    // in the list, because the names were added in row order.
    if (!FPaletteVariant.empty()) {
      const auto found = FPaletteVariants ? std::find(FPaletteVariants->begin(), FPaletteVariants->end(), FPaletteVariant)
                                          : TCvPaletteVariantList::iterator();
      if (!FPaletteVariants || found == FPaletteVariants->end()) RaiseInternalError();
      row = int32_t(found - FPaletteVariants->begin());
    }
    LoadClutRow(*FPalette, row);
  }
  return MakeOpenedPicture(FWidth, FHeight, [&]() -> std::unique_ptr<TCvBitmap> {
    const uint8_t* pixels = FImage.Ptr(0, int64_t(FRowBytes) * FHeight);
    if (FBits == 4) {
      auto b = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
      for (int32_t y = 0; y < FHeight; ++y)
        for (int32_t x = 0; x < FWidth; ++x) {
          // Each byte holds two 4-bit pixels, with the even x in the low nibble.
          const uint8_t v = pixels[int64_t(y) * FRowBytes + x / 2];
          b->SetPixel(x, y, (x & 1) == 0 ? v & 15 : v >> 4);
        }
      return b;
    }
    if (FBits == 8) {
      auto b = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
      // 8-bit rows are copied straight: FWidth bytes from each 2W-byte row.
      for (int32_t y = 0; y < FHeight; ++y) std::memcpy(b->GetScanline(y), pixels + int64_t(y) * FRowBytes, size_t(FWidth));
      return b;
    }
    auto b = std::make_unique<TCvBitmap24>(FWidth, FHeight);
    for (int32_t y = 0; y < FHeight; ++y) {
      const uint8_t* p = pixels + int64_t(y) * FRowBytes;
      for (int32_t x = 0; x < FWidth; ++x) {
        int32_t rgb;
        if (FBits == 15) {
          const uint32_t v = uint32_t(p[2 * x]) | uint32_t(p[2 * x + 1]) << 8;
          rgb = Level5(v) << 16 | Level5(v >> 5) << 8 | Level5(v >> 10);
        } else {
          // A 24-bit pixel is three bytes in the order red, green, blue. Any bytes left over at
          // the end of a row beyond FWidth * 3 are not read.
          rgb = p[3 * x] << 16 | p[3 * x + 1] << 8 | p[3 * x + 2];
        }
        b->SetPixel(x, y, rgb);
      }
    }
    return b;
  });
}

}  // namespace CvOpenPlatformPlayStation

void RegisterPlayStationSourceEngines() {
  using namespace CvOpenPlatformPlayStation;
  RegisterSourceEngine(SourceEngineClass<TCvPlayStationSourceEngine>("TCvPlayStationSourceEngine"));
}
