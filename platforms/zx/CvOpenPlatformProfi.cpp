// Reader of the Profi ".grf" pictures.
#include "platforms/zx/CvOpenPlatformProfi.h"

#include <algorithm>
#include <span>

namespace CvOpenPlatformProfi {

using namespace CvPlatformProfi;

namespace {

// Views the whole file as a span, clamping a negative size to zero so the header test sees an
// empty span rather than a huge length.
std::span<const uint8_t> WholeFile(TCvLoadSource& ASource) {
  return std::span<const uint8_t>(ASource.Data(), size_t(std::max<int32_t>(ASource.Size(), 0)));
}

}  // namespace

TCvProfiEngine::TCvProfiEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  // The header bytes are kept in FHeaderData because LoadColorPalette reads the palette entries
  // from it later.
  FHeaderData = Source().Bytes().Sub(0, ProfiGrfHeaderSize);
  const std::span<const uint8_t> header(FHeaderData.Data(), size_t(ProfiGrfHeaderSize));
  if (!IsProfiGrfHeader(header, Source().Size())) RaiseTruncatedData();
  FHeader = ReadProfiGrfHeader(header);
  // The picture is Height lines of BytesPerLine bytes, starting at the header size the header
  // itself gives. The product is taken in 64 bits so a large height times stride cannot overflow
  // 32 bits.
  FPicture = Source().Bytes().Sub(FHeader.HeaderSize, int64_t(FHeader.Height) * FHeader.BytesPerLine);
  FPlatformName = "Profi";
  FDefaultExtension = ".grf";
  FWidth = FHeader.Width;
  FHeight = FHeader.Height;
  // Four pixels per byte marks the colour form; any other value is read as one-bit monochrome.
  if (FHeader.PixelsPerByte == 4) {
    FBits = 4;
    FSuffix = FHeader.PaletteFlag != 0 ? " palette" : " color";
  } else {
    FBits = 1;
    FSuffix = " B/W";
  }
  FSuffix += " image";
  FDefaultPixelAspect = TCvPixelAspect::pa3x4;
}

TCvDetectResult TCvProfiEngine::Detect(TCvLoadSource& ASource) {
  // The file must be strictly longer than the header, so a header with no picture bytes after it
  // is not offered.
  if (ASource.Size() <= ProfiGrfHeaderSize) return {};
  if (!IsProfiGrfHeader(WholeFile(ASource), ASource.Size())) return {};
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".grf") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvProfiEngine::Load() {
  std::unique_ptr<TCvBitmap> bitmap;
  if (FHeader.PixelsPerByte == 4) {
    LoadColorPalette();
    bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
    LoadColor(*bitmap);
  } else {
    SetBlackWhitePalette(false);
    bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
    LoadMono(*bitmap);
  }
  return bitmap;
}

void TCvProfiEngine::LoadMono(TCvBitmap& ABitmap) const {
  // Width is rounded up to whole bytes: width 100 gives 13 cells, and the last cell draws min(8,
  // 100 - 96) = 4 pixels.
  const int32_t cells = (FWidth + 7) / 8;
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* line = FPicture.Ptr(int64_t(y) * FHeader.BytesPerLine, cells);
    for (int32_t c = 0; c < cells; ++c) PutInkPaperByte(ABitmap, line[c], 0, 1, c, y, std::min(8, FWidth - 8 * c));
  }
}

// The bitmap takes its own copy of the palette, so it is made first.
void TCvProfiEngine::LoadColorPalette() {
  // A nonzero flag takes the palette from the header bytes; zero falls back to the ZX Spectrum
  // palette.
  if (FHeader.PaletteFlag != 0) {
    const uint8_t* entries = FHeaderData.Ptr(ProfiGrfPaletteOffset, ProfiGrfPaletteCount);
    FPalette->BeginUpdate();
    FPalette->Clear();
    for (int32_t n = 0; n < ProfiGrfPaletteCount; ++n) FPalette->AddStdRGB(ProfiPaletteByteToStdRGB(entries[n]));
    FPalette->EndUpdate();
  } else {
    SetZxSpectrumPalette(205);
  }
}

void TCvProfiEngine::LoadColor(TCvBitmap& ABitmap) const {
  const int32_t cells = (FWidth + 7) / 8;
  for (int32_t y = 0; y < FHeight; ++y) {
    // A colour line holds two bytes per cell, the pixel byte followed by its attribute, so cells *
    // 2 bytes are read.
    const uint8_t* line = FPicture.Ptr(int64_t(y) * FHeader.BytesPerLine, int64_t(cells) * 2);
    for (int32_t c = 0; c < cells; ++c) {
      const uint8_t attr = line[2 * c + 1];
      // Bit 6 adds 8 to the ink and bit 7 adds 8 to the paper, giving 16 indexes. For example,
      // attribute 0xC5 gives ink 5 + 8 = 13 and paper 0 + 8 = 8.
      const int32_t ink = (attr & 7) + ((attr & 0x40) ? 8 : 0);
      const int32_t paper = ((attr >> 3) & 7) + ((attr & 0x80) ? 8 : 0);
      PutInkPaperByte(ABitmap, line[2 * c], paper, ink, c, y, std::min(8, FWidth - 8 * c));
    }
  }
}

const TCvSourceEngineClassList& ProfiEngineClasses() {
  // The list is built once, on the first call, and reused by registration.
  static const TCvSourceEngineClassList classes = {SourceEngineClass<TCvProfiEngine>("TCvProfiEngine")};
  return classes;
}

void RegisterProfiSourceEngines() {
  for (const TCvSourceEngineClass& engineClass : ProfiEngineClasses()) RegisterSourceEngine(engineClass);
}

}  // namespace CvOpenPlatformProfi
