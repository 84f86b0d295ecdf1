/*
 * Decodes Spectra screen files into 256x192 bitmaps, using ZX Spectrum line-ordered pixel bytes
 * plus one or two attribute sets whose cell width, cell height and colour count come from a mode
 * byte. The trailer reader takes that byte from the file's end; each fixed-layout reader takes it
 * from its template argument. Both pass it to SetMode in their constructor, which fixes the byte
 * view, geometry and suffix that Load later reads. Detection checks the file size against the
 * layout the mode names, and the class list gives the registration order.
 */
#include "platforms/zx/CvOpenPlatformZXSpectra.h"

#include <string>

#include "core/CvExceptions.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvPlatformZXSpectra.h"

namespace CvOpenPlatformZXSpectra {

using namespace CvPlatformZXSpectra;
using CvPlatformZxSpectrum::ZxLineOffset;

namespace {

// Palette index used as the paper (eight-wide) or left ink (four-wide) when bit 6 of a single
// 64-colour attribute is set; 0 otherwise.
constexpr int32_t Gray185 = 42;

// Adds the extension flag only for ".bin"; any other extension leaves AResult as the content and
// size checks made it.
TCvDetectResult WithExtension(TCvLoadSource& ASource, TCvDetectResult AResult) {
  if (ASource.Extension() == ".bin") AResult |= TCvDetectFlag::Extension;
  return AResult;
}

// Colour number of a 15-colour kind's 3 bits and brightness bit 6.
int32_t Colour15(int32_t ABits, uint8_t AByte) { return (ABits & 7) + ((AByte & 0x40) ? 8 : 0); }

}  // namespace

// Must run in every constructor before Load. The view ends where a trailer would start, so the
// same length serves both a trailer file and a trailer-less dump of exactly that size.
void TCvBaseSpectraSourceEngine::SetMode(uint8_t AMode) {
  FMode = AMode;
  // The layout's bytes, the trailer left out.
  FData = Source().Bytes().Sub(
      0, SpectraFileSize(SpectraCellHeight(AMode), (AMode & SpectraModeDouble) != 0) - SpectraTrailerSize);
  FWidth = 256;
  FHeight = 192;
  // FBits records 6 for the 64-colour kinds and 4 for the 15-colour ones, while Load builds 8-bit
  // and 4-bit bitmaps for them.
  FBits = (AMode & SpectraMode64) ? 6 : 4;
  FPlatformName = SpectraPlatformName;
  // Example: a four-wide, double-set mode with cell height 2 gives " 4x2 DB image".
  FSuffix = std::string(" ") + ((AMode & SpectraModeFourWide) ? "4" : "8") + "x" +
            std::to_string(SpectraCellHeight(AMode)) + ((AMode & SpectraModeDouble) ? " DB" : " SB") + " image";
  FDefaultExtension = ".bin";
}

std::unique_ptr<TCvBitmap> TCvBaseSpectraSourceEngine::Load() {
  const bool four = (FMode & SpectraModeFourWide) != 0, colors64 = (FMode & SpectraMode64) != 0,
             twoSets = (FMode & SpectraModeDouble) != 0;
  const int32_t height = SpectraCellHeight(FMode);
  // Asks for the same length SetMode cut from the source.
  const uint8_t* bytes = FData.Ptr(0, SpectraFileSize(height, twoSets) - SpectraTrailerSize);
  std::unique_ptr<TCvBitmap> bitmap;
  // The palette is rebuilt on every Load; 64 colours need 8-bit pixels, while 15 fit in 4 bits.
  if (colors64) {
    MakeSpectra64Palette(*FPalette);
    bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  } else {
    MakeSpectra15Palette(*FPalette);
    bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  }
  for (int32_t y = 0; y < 192; ++y) {
    // The attribute cell row that line y falls in, which depends on the cell height and on whether
    // there are one or two sets.
    const int32_t row = SpectraCellRowOfLine(height, twoSets, y);
    for (int32_t c = 0; c < 32; ++c) {
      // Pixel bytes keep the Spectrum's interleaved line order, so ZxLineOffset maps screen line y
      // to the start of its 32 bytes.
      const uint8_t pixels = bytes[ZxLineOffset(y) + c];
      const uint8_t first = bytes[SpectraAttrOffset(height, twoSets, row, c, 0)];
      // A single-set layout has no second attribute; 0 keeps the variable defined, and no
      // single-set branch reads it.
      const uint8_t second = twoSets ? bytes[SpectraAttrOffset(height, twoSets, row, c, 1)] : 0;
      if (!four) {
        int32_t paper = 0, ink = 0;
        // Eight-wide cells: two 64-colour sets give ink from the first set and paper from the
        // second; one 64-colour set gives ink from bits 0-5 and paper from bit 6; two 15-colour
        // sets take bits 0-2 plus bit 6 of each; one 15-colour set is a standard Spectrum
        // attribute.
        if (colors64 && twoSets) {
          ink = first & 63;
          paper = second & 63;
        } else if (colors64) {
          ink = first & 63;
          paper = (first & 0x40) ? Gray185 : 0;
        } else if (twoSets) {
          ink = Colour15(first, first);
          paper = Colour15(second, second);
        } else {
          DecodeZxAttribute(first, paper, ink);
        }
        PutInkPaperByte(*bitmap, pixels, paper, ink, c, y, 8);
        continue;
      }
      // Two 4-pixel cells share the byte: the left one is bits 7-4.
      int32_t leftPaper = 0, leftInk = 0, rightPaper = 0, rightInk = 0;
      // Four-wide cells set only inks, except with two 15-colour sets, where the second set gives
      // the papers; every other paper stays 0. Example: first = 0x53 gives left ink 2 + 8 = 10
      // (bits 5-3 are 2, bit 6 is set) and right ink 3 + 8 = 11.
      if (colors64 && twoSets) {
        leftInk = second & 63;
        rightInk = first & 63;
      } else if (colors64) {
        leftInk = (first & 0x40) ? Gray185 : 0;
        rightInk = first & 63;
      } else {
        leftInk = Colour15(first >> 3, first);
        rightInk = Colour15(first, first);
        if (twoSets) {
          leftPaper = Colour15(second >> 3, second);
          rightPaper = Colour15(second, second);
        }
      }
      PutInkPaperNibble(*bitmap, pixels, leftPaper, leftInk, 2 * c, y, 4);
      // Shifting left by 4 moves bits 3-0 into the top nibble, which is where the left-cell call
      // takes its pixels from.
      PutInkPaperNibble(*bitmap, static_cast<uint8_t>(pixels << 4), rightPaper, rightInk, 2 * c + 1, y, 4);
    }
  }
  return bitmap;
}

TCvSpectraSourceEngine::TCvSpectraSourceEngine(TCvLoadSource& ASource) : TCvBaseSpectraSourceEngine(ASource) {
  // The mode is the file's last byte.
  SetMode(ASource.Bytes().Byte(ASource.Size() - 1));
}

TCvDetectResult TCvSpectraSourceEngine::Detect(TCvLoadSource& ASource) {
  const int32_t size = ASource.Size();
  // A file no longer than the trailer is declined with an empty result.
  if (size <= SpectraTrailerSize) return {};
  const uint8_t* tail = ASource.Bytes().Ptr(size - SpectraTrailerSize, SpectraTrailerSize);
  TCvSpectraTrailer trailer;
  // The trailer is built for the file's mode byte, then given the file's own two signature bytes,
  // so IsSpectraTrailer judges both the signature and whether the size fits that mode.
  InitSpectraTrailer(trailer, tail[2]);
  trailer.Signature[0] = tail[0];
  trailer.Signature[1] = tail[1];
  if (!IsSpectraTrailer(trailer, size)) return {};
  // Both content and exact size back this match, whereas the fixed-layout readers rest on size
  // alone.
  return WithExtension(ASource, TCvDetectFlag::Content | TCvDetectFlag::ExactSize);
}

TCvSpectraSourceBinEngine::TCvSpectraSourceBinEngine(TCvLoadSource& ASource, uint8_t AMode)
    : TCvBaseSpectraSourceEngine(ASource) {
  SetMode(AMode);
}

TCvDetectResult TCvSpectraSourceBinEngine::DetectMode(TCvLoadSource& ASource, uint8_t AMode) {
  TCvSpectraTrailer trailer;
  InitSpectraTrailer(trailer, AMode);
  // The file must be the layout without its trailer; its bytes say nothing.
  if (!IsSpectraTrailer(trailer, ASource.Size() + SpectraTrailerSize)) return {};
  // Only ExactSize is set, so every layout of the same length matches equally.
  return WithExtension(ASource, TCvDetectFlag::ExactSize);
}

const TCvSourceEngineClassList& SpectraEngineClasses() {
  // Built once, on the first call; the entries follow the ranking order, with the trailer reader
  // first.
  static const TCvSourceEngineClassList classes = {
      SourceEngineClass<TCvSpectraSourceEngine>("TCvSpectraSourceEngine"),
      SourceEngineClass<TCvSpectraSource8x1x64x2Engine>("TCvSpectraSource8x1x64x2Engine"),
      SourceEngineClass<TCvSpectraSource8x1x64x1Engine>("TCvSpectraSource8x1x64x1Engine"),
      SourceEngineClass<TCvSpectraSource8x1x16x2Engine>("TCvSpectraSource8x1x16x2Engine"),
      SourceEngineClass<TCvSpectraSource8x1x16x1Engine>("TCvSpectraSource8x1x16x1Engine"),
      SourceEngineClass<TCvSpectraSource8x2x64x2Engine>("TCvSpectraSource8x2x64x2Engine"),
      SourceEngineClass<TCvSpectraSource8x2x64x1Engine>("TCvSpectraSource8x2x64x1Engine"),
      SourceEngineClass<TCvSpectraSource8x2x16x2Engine>("TCvSpectraSource8x2x16x2Engine"),
      SourceEngineClass<TCvSpectraSource8x2x16x1Engine>("TCvSpectraSource8x2x16x1Engine"),
      SourceEngineClass<TCvSpectraSource8x4x64x2Engine>("TCvSpectraSource8x4x64x2Engine"),
      SourceEngineClass<TCvSpectraSource8x4x64x1Engine>("TCvSpectraSource8x4x64x1Engine"),
      SourceEngineClass<TCvSpectraSource8x4x16x2Engine>("TCvSpectraSource8x4x16x2Engine"),
      SourceEngineClass<TCvSpectraSource8x4x16x1Engine>("TCvSpectraSource8x4x16x1Engine"),
      SourceEngineClass<TCvSpectraSource8x8x64x2Engine>("TCvSpectraSource8x8x64x2Engine"),
      SourceEngineClass<TCvSpectraSource8x8x64x1Engine>("TCvSpectraSource8x8x64x1Engine"),
      SourceEngineClass<TCvSpectraSource8x8x16x2Engine>("TCvSpectraSource8x8x16x2Engine"),
      SourceEngineClass<TCvSpectraSource8x8x16x1Engine>("TCvSpectraSource8x8x16x1Engine"),
      SourceEngineClass<TCvSpectraSource4x1x64x2Engine>("TCvSpectraSource4x1x64x2Engine"),
      SourceEngineClass<TCvSpectraSource4x1x64x1Engine>("TCvSpectraSource4x1x64x1Engine"),
      SourceEngineClass<TCvSpectraSource4x1x16x2Engine>("TCvSpectraSource4x1x16x2Engine"),
      SourceEngineClass<TCvSpectraSource4x1x16x1Engine>("TCvSpectraSource4x1x16x1Engine"),
      SourceEngineClass<TCvSpectraSource4x2x64x2Engine>("TCvSpectraSource4x2x64x2Engine"),
      SourceEngineClass<TCvSpectraSource4x2x64x1Engine>("TCvSpectraSource4x2x64x1Engine"),
      SourceEngineClass<TCvSpectraSource4x2x16x2Engine>("TCvSpectraSource4x2x16x2Engine"),
      SourceEngineClass<TCvSpectraSource4x2x16x1Engine>("TCvSpectraSource4x2x16x1Engine"),
      SourceEngineClass<TCvSpectraSource4x4x64x2Engine>("TCvSpectraSource4x4x64x2Engine"),
      SourceEngineClass<TCvSpectraSource4x4x64x1Engine>("TCvSpectraSource4x4x64x1Engine"),
      SourceEngineClass<TCvSpectraSource4x4x16x2Engine>("TCvSpectraSource4x4x16x2Engine"),
      SourceEngineClass<TCvSpectraSource4x4x16x1Engine>("TCvSpectraSource4x4x16x1Engine"),
      SourceEngineClass<TCvSpectraSource4x8x64x2Engine>("TCvSpectraSource4x8x64x2Engine"),
      SourceEngineClass<TCvSpectraSource4x8x64x1Engine>("TCvSpectraSource4x8x64x1Engine"),
      SourceEngineClass<TCvSpectraSource4x8x16x2Engine>("TCvSpectraSource4x8x16x2Engine"),
      SourceEngineClass<TCvSpectraSource4x8x16x1Engine>("TCvSpectraSource4x8x16x1Engine"),
  };
  return classes;
}

void RegisterSpectraSourceEngines() {
  // Registers in list order, so the ranking follows SpectraEngineClasses.
  for (const TCvSourceEngineClass& engineClass : SpectraEngineClasses()) RegisterSourceEngine(engineClass);
}

}  // namespace CvOpenPlatformZXSpectra
