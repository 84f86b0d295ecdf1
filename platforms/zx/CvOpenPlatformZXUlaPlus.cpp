/*
 * Reads ULAplus screen files into 8-bit pictures over a 64-colour palette. The base engine holds
 * what both formats share: the palette types with v1.1 selected, the 256 x 192 size, an exact-size
 * test and the decoder. The decoder turns the 64-byte colour table into the palette, then paints
 * each bitmap byte with its attribute's colours. The two derived engines differ only in file size,
 * where the table sits and how a bitmap byte's attribute is located; that lookup is passed in as a
 * lambda. Each constructor keeps a view of the file's bytes, and Load hands that view to Decode.
 */
#include "platforms/zx/CvOpenPlatformZXUlaPlus.h"

#include "core/CvBitmap.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvPlatformZXUlaPlus.h"

namespace CvOpenPlatformZxSpectrumUlaPlus {

using CvPlatformZxSpectrum::ZxAttrOffset;
using CvPlatformZxSpectrum::ZxLineOffset;

TCvBaseZxSpectrumUlaPlusEngine::TCvBaseZxSpectrumUlaPlusEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  AddPaletteType(TCvPaletteType::ptV10);
  AddPaletteType(TCvPaletteType::ptV11);
  AddPaletteType(TCvPaletteType::ptV11Gray);
  FPaletteType = TCvPaletteType::ptV11;
  FWidth = 256;
  FHeight = 192;
  FBits = 4;
}

TCvDetectResult TCvBaseZxSpectrumUlaPlusEngine::DetectSize(TCvLoadSource& ASource, int32_t ASize, bool AWithTcu) {
  // Any other size gives an empty result, so the extension alone never claims a file.
  if (ASource.Size() != ASize) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  // ".tcu" counts as extension evidence only for the Timex reader, which passes AWithTcu as true.
  if (ASource.Extension() == ".scr" || (AWithTcu && ASource.Extension() == ".tcu"))
    result |= TCvDetectFlag::Extension;
  return result;
}

void TCvBaseZxSpectrumUlaPlusEngine::LoadPalette(const TCvByteView& AData) {
  // The palette is cleared first so that entry n is table byte n; Decode's index arithmetic
  // depends on exactly these 64 entries.
  FPalette->Clear();
  for (int32_t n = 0; n < 64; ++n)
    FPalette->AddStdRGB(CvPlatformZxSpectrumUlaPlus::GetULAplusColor(AData[n], FPaletteType));
}

template <class TAttrOffset>
std::unique_ptr<TCvBitmap> TCvBaseZxSpectrumUlaPlusEngine::Decode(const TCvByteView& AData, int32_t APaletteOffset,
                                                                 const TAttrOffset& AAttrOf) {
  // The palette is filled before the bitmap is created over it.
  LoadPalette(AData.Sub(APaletteOffset, 64));
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c < 32; ++c) {
      // The column fills the low five bits of the line's start. On the ZX screen every line starts
      // at a multiple of 32, so OR acts as addition here.
      const int32_t offset = ZxLineOffset(y) | c;
      const uint8_t attr = AData[AAttrOf(offset, y, c)];
      // Bits 6-7 of the attribute pick one of four 16-entry CLUTs. For example, attr 0xC5 gives
      // clut 48, paper (0xC5 >> 3) & 7 = 0 at index 56 and ink 5 at index 53.
      const int32_t clut = (attr >> 6) * 16;
      // PutInkPaperByte takes the paper index before the ink index. Each of the 8 pixels at x = c
      // * 8 takes one of the two by its bit.
      PutInkPaperByte(*bitmap, AData[offset], clut + 8 + ((attr >> 3) & 7), clut + (attr & 7), c, y, 8);
    }
  return bitmap;
}

TCvZxSpectrumUlaPlusEngine::TCvZxSpectrumUlaPlusEngine(TCvLoadSource& ASource)
    : TCvBaseZxSpectrumUlaPlusEngine(ASource) {
  FPlatformName = "ZX Spectrum";
  FSuffix = " ULAPlus image";
  FDefaultExtension = ".scr";
  FData = Source().Bytes().Sub(0, ZxUlaPlusFileSize);
}

TCvDetectResult TCvZxSpectrumUlaPlusEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, ZxUlaPlusFileSize, false);
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumUlaPlusEngine::Load() {
  // The table follows the 6912-byte standard screen.
  return Decode(FData, 6912, [](int32_t, int32_t AY, int32_t AColumn) {
    // Eight lines share an attribute row; for example y = 13, c = 5 reads ZxAttrOffset + 37.
    return ZxAttrOffset + (AY / 8) * 32 + AColumn;
  });
}

TCvTimexUlaPlusEngine::TCvTimexUlaPlusEngine(TCvLoadSource& ASource) : TCvBaseZxSpectrumUlaPlusEngine(ASource) {
  // The extension changes only the naming. The decoding is the same either way.
  if (Source().Extension() == ".tcu") {
    FPlatformName = "EleMeNt ZX/MB03+";
    FSuffix = " Timex HiColor ULAPlus image";
    FDefaultExtension = ".tcu";
  } else {
    FPlatformName = "Timex";
    FSuffix = " HiColor ULAPlus image";
    FDefaultExtension = ".scr";
  }
  FData = Source().Bytes().Sub(0, TimexUlaPlusFileSize);
}

TCvDetectResult TCvTimexUlaPlusEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, TimexUlaPlusFileSize, true);
}

std::unique_ptr<TCvBitmap> TCvTimexUlaPlusEngine::Load() {
  // Each attribute sits at its bitmap byte's own offset in the second 6144-byte block. The
  // attributes therefore follow the interleaved line order, one per 8 x 1 cell.
  return Decode(FData, 12288, [](int32_t AOffset, int32_t, int32_t) { return ZxAttrOffset + AOffset; });
}

void RegisterZxSpectrumUlaPlusSourceEngines() {
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumUlaPlusEngine>("TCvZxSpectrumUlaPlusEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvTimexUlaPlusEngine>("TCvTimexUlaPlusEngine"));
}

}  // namespace CvOpenPlatformZxSpectrumUlaPlus
