/*
 * Converts a 32-bit picture into a "rad" stream of 4-bit pixels followed by 16 palette bytes. The
 * options fill their full palette with the "v1.1" ULAplus colours. ConvertRadastan dithers
 * according to palette mode into a TCvScreen4 over the pixel bytes, then writes each main-palette
 * colour as its ULAplus code. The ElementZX engine is a thin shell that creates the stream list
 * and calls ConvertRadastan.
 */
#include "platforms/zx/CvSavePlatformRadastan.h"

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformElementZX.h"
#include "platforms/zx/CvPlatformZXUlaPlus.h"

namespace CvSavePlatformRadastan {

using CvPlatformZxSpectrumUlaPlus::GetULAplusPalette;
using CvPlatformZxSpectrumUlaPlus::GetULAplusSubPalette;

TCvRadastanEngineOptions::TCvRadastanEngineOptions() {
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetDitherMethod(TCvDitherMethod::dmNone);
}

void TCvRadastanEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  ClearedPalette();
  // Unlike an exact type match, dynamic_cast keeps an existing palette of any class derived from
  // TCvPalette256.
  if (!dynamic_cast<TCvPalette256*>(FFullPalette.get())) FFullPalette = std::make_unique<TCvPalette256>();
  GetULAplusPalette(*static_cast<TCvPalette256*>(FFullPalette.get()), TCvPaletteType::ptV11);
}

std::unique_ptr<TCvBitmap> ConvertRadastan(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                           TCvDestEngineOptions* AOptions, TCvStreamList& AStreams) {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  // The pixels take the first 6144 bytes, and the palette codes sit at 6144..6159.
  const std::span<uint8_t> file = StreamBytes(*AStreams.Add("rad", RadastanFileSize));
  TCvPalette256 ulaPlus;
  GetULAplusPalette(ulaPlus, TCvPaletteType::ptV11);
  // The caches are filled before the lookups below.
  ulaPlus.FillCaches();
  // The file names its colours by their ULAplus codes.
  CheckFixedColors(options, ulaPlus);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  // The screen sees only the pixel bytes, so dithering cannot overwrite the palette bytes.
  TCvScreen4 screen(ABitmap32.Width(), ABitmap32.Height(), file.first(RadastanPixelBytes));
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();
  std::unique_ptr<TCvBitmap> preview;

  switch (options.PaletteMode()) {
    case TCvPaletteMode::pmBlackWhite: {
      main->SetBlackWhite();
      int32_t index0 = 0, index1 = 1;
      // With no fixed colours the output is plain black and white at indexes 0 and 1; otherwise
      // the pair is added to the fixed palette and index0 and index1 receive its indexes.
      if (fixed->Count() == 0)
        fixed->SetBlackWhite();
      else
        fixed->AddColorPair(main, 16, index0, index1);
      preview = image->DitherMono(ACancel, options, &screen, fixed, index0, index1);
      // The fixed palette becomes the main palette, so the palette bytes written below follow it.
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmGray: {
      // Sub-palette 0 of "v1.1" becomes the gray main palette.
      GetULAplusSubPalette(*main, TCvPaletteType::ptV11, 0);
      options.SetGrayPalette(true);
      if (fixed->Count() == 0) {
        preview = image->DitherToPalette(ACancel, options, &screen, main, nullptr);
        break;
      }
      int32_t dark = 0, bright = 0;
      // When the fixed palette can be extended from the grays within 16 entries, the picture
      // dithers over both palettes; otherwise dark and bright name the two indexes a mono dither
      // uses.
      if (fixed->ExtendFromPalette(main, 16, dark, bright)) {
        image->FitToOptionsPalette(options);
        preview = image->DitherToPalette(ACancel, options, &screen, main, fixed);
      } else {
        // The palette written is the whole fixed palette, so the screen takes
        // the pair's own indexes, as the preview does.
        preview = image->DitherMono(ACancel, options, &screen, fixed, dark, bright);
      }
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmColor:
    case TCvPaletteMode::pmCustom:
      // Picks 16 colours from the ULAplus set into the main palette.
      TCvDestEngine::QuantizePalette(ACancel, *image, &ulaPlus, 16, AOptions);
      image->FitToOptionsPalette(options);
      preview = image->DitherToPalette(ACancel, options, &screen, main, nullptr);
      break;
    default: RaiseInternalError();
  }

  // A palette of more than 16 entries would write past the palette bytes.
  if (main->Count() > 16) RaiseInternalError();
  for (int32_t i = 0; i < main->Count(); ++i) {
    // The code is the colour's position in the ULAplus palette. For example, entry i = 3 of the
    // main palette is written to byte 6147.
    const int32_t code = ulaPlus.IndexOfStdRGB(main->GetStdRGB(i));
    if (code < 0) RaiseInternalError();
    file[size_t(RadastanPixelBytes + i)] = uint8_t(code);
  }
  return preview;
}

}  // namespace CvSavePlatformRadastan

namespace CvSavePlatformElementZX {

std::string TCvElementZXRadastanEngine::GetPlatformName() const {
  return CvPlatformElementZX::ElementZXPlatformName;
}

std::unique_ptr<TCvDestEngineOptions> TCvElementZXRadastanEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXRadastanEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvElementZXRadastanEngine::Convert(const std::atomic<bool>* ACancel,
                                                               const TBitmap32& ABitmap32, const TCvPalette256*,
                                                               const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                               TCvDestProgress*,
                                                               std::unique_ptr<TCvStreamList>& AStreams) const {
  // AStreams is replaced before converting, and ConvertRadastan adds the one "rad" stream to it.
  AStreams = std::make_unique<TCvStreamList>();
  return CvSavePlatformRadastan::ConvertRadastan(ACancel, ABitmap32, AOptions, *AStreams);
}

}  // namespace CvSavePlatformElementZX
