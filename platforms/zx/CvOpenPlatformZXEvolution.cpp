/*
 * Reads ZX Evolution SXG pictures, whose header gives the size, bit depth and palette placement.
 * The constructor checks the header against the file size, reads it into FHeader, and picks a
 * palette interpretation from the palette words. Load then scans the pixels for the highest index,
 * builds the palette padded up to it, and copies the rows into a 4-bit or 8-bit bitmap.
 */
#include "platforms/zx/CvOpenPlatformZXEvolution.h"

#include <algorithm>
#include <span>

#include "core/CvBitmap.h"

namespace CvOpenPlatformZxEvolution {

using namespace CvPlatformZxEvolution;

namespace {

std::span<const uint8_t> WholeFile(TCvLoadSource& ASource) {
  // A negative size is clamped to zero, giving an empty span.
  return std::span<const uint8_t>(ASource.Data(), size_t(std::max<int32_t>(ASource.Size(), 0)));
}

}  // namespace

TCvZxSpectrumSxgEngine::TCvZxSpectrumSxgEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  if (!IsSxgHeader(WholeFile(Source()), Source().Size())) RaiseTruncatedData();
  FHeader = ReadSxgHeader(WholeFile(Source()).first<SxgHeaderSize>());
  FPlatformName = "ZX Evolution";
  FDefaultExtension = ".sxg";
  FWidth = FHeader.Width;
  FHeight = FHeader.Height;
  FBits = FHeader.Bits();
  AddPaletteType(TCvPaletteType::ptEvoEGA);
  AddPaletteType(TCvPaletteType::ptPentevo);
  AddPaletteType(TCvPaletteType::ptVideoDAC);
  FPaletteType = TCvPaletteType::ptEvoEGA;
  const TCvByteView palette = Source().Bytes().Sub(FHeader.PaletteStart(), 2 * int64_t(FHeader.PaletteCount()));
  for (uint32_t i = 0; i < FHeader.PaletteCount(); ++i) {
    const int32_t word = palette.Word(2 * int64_t(i));
    // Each word holds three 5-bit levels, in bits 10-14, 5-9 and 0-4. A single level of 25 or more
    // (0x7FFF carries three 31s, for example) switches to the DAC interpretation.
    if (((word >> 10) & 31) > 24 || ((word >> 5) & 31) > 24 || (word & 31) > 24) {
      FPaletteType = TCvPaletteType::ptVideoDAC;
      break;
    }
  }
}

TCvDetectResult TCvZxSpectrumSxgEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() <= SxgHeaderSize) return {};
  if (!IsSxgHeader(WholeFile(ASource), ASource.Size())) return {};
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".sxg") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumSxgEngine::Load() {
  const int64_t stride = FHeader.RowBytes();
  // These are the bytes of a row that hold pixels; the header's stride may be larger. At 4 bits a
  // width of 7 uses 4 bytes, and the last low nibble is padding.
  const int64_t used = FBits == 4 ? (int64_t(FWidth) + 1) / 2 : FWidth;
  const TCvByteView pixels = Source().Bytes().Sub(FHeader.PixelStart(), stride * FHeight);
  // Indexes past the palette show black: the palette grows to the highest
  // index a pixel uses (the padding nibble of an odd 4-bit row is no pixel).
  int32_t highest = 0;
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* row = pixels.Ptr(stride * y, used);
    for (int32_t x = 0; x < FWidth; ++x) {
      // In 4-bit rows the high nibble is the even pixel and the low nibble the odd one.
      const int32_t index = FBits == 4 ? (x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4) : row[x];
      highest = std::max(highest, index);
    }
  }
  const TCvByteView palette = Source().Bytes().Sub(FHeader.PaletteStart(), 2 * int64_t(FHeader.PaletteCount()));
  FPalette->BeginUpdate();
  FPalette->Clear();
  for (uint32_t i = 0; i < FHeader.PaletteCount(); ++i)
    FPalette->AddStdRGB(SxgWordToStdRGB(FPaletteType, palette.Word(2 * int64_t(i))));
  while (FPalette->Count() <= highest) FPalette->AddStdRGB({0, 0, 0});
  FPalette->EndUpdate();
  std::unique_ptr<TCvBitmap> bitmap;
  if (FBits == 4)
    bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  else
    bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y) {
    TCvByteView row = pixels.Sub(stride * y, used);
    // Each row is copied whole, used bytes at a time, with no per-pixel conversion.
    ReadBytes(bitmap->ScanLines(y), row, used);
  }
  return bitmap;
}

const TCvSourceEngineClassList& SxgEngineClasses() {
  static const TCvSourceEngineClassList classes = {
      SourceEngineClass<TCvZxSpectrumSxgEngine>("TCvZxSpectrumSxgEngine")};
  return classes;
}

}  // namespace CvOpenPlatformZxEvolution
