/*
 * Supplies the ElementZX ULA+ options and the conversions of the Timex hi-colour and hi-res modes.
 * The ULA+ options keep the main palette empty and load the full ULAplus colour set only for the
 * modes that choose among it; both ULA+ engines create these options. Each Convert first requires
 * options, then creates the stream list and adds one stream of the file's size under its
 * extension. It wraps that stream's bytes in a Timex screen writer and returns the preview bitmap
 * produced while the picture is dithered into it.
 */
#include "platforms/zx/CvSavePlatformElementZXUlaPlus.h"

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformZXCommon.h"

namespace CvSavePlatformElementZX {

namespace {

// Unlike the hi-res file below, this one has no trailing mode byte.
constexpr int32_t HiColorFileSize = 12288;
// Both hi-res column halves and the video mode byte.
constexpr int32_t HiResFileSize = 12289;

}  // namespace

// ---------------------------------------------------------------------------
// ULA+

TCvElementZXSCRUlaPlusEngineOptions::TCvElementZXSCRUlaPlusEngineOptions() {
  SetPaletteMode(TCvPaletteMode::pmColor17);
}

void TCvElementZXSCRUlaPlusEngineOptions::UpdatePalette() {
  // Inside an update batch (UpdateCount above zero) nothing is rebuilt, and both palettes stay as
  // they were.
  if (UpdateCount() > 0) return;
  // The conversion builds the main palette from the picture; until then it
  // stays empty rather than showing the 256 colours of the type.
  GetPalette()->Clear();
  // The full palette is dropped before the mode test, so in any mode other than the three below,
  // such as pmColor64, it stays null.
  FFullPalette.reset();
  const TCvPaletteMode mode = PaletteMode();
  if (mode == TCvPaletteMode::pmGray || mode == TCvPaletteMode::pmColor17 || mode == TCvPaletteMode::pmCustom) {
    auto full = std::make_unique<TCvPalette256>();
    // The set is filled in a local and moved in only at the end, so FFullPalette is either null or
    // complete.
    CvPlatformZxSpectrumUlaPlus::GetULAplusPalette(*full, PaletteType());
    FFullPalette = std::move(full);
  }
}

std::unique_ptr<TCvDestEngineOptions> TCvElementZXSCRUlaPlusEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXSCRUlaPlusEngineOptions>();
}

// The 8 x 1 ULA+ writer uses the same options class as the 8 x 8 one, so it also starts with an
// empty palette in the 17-colour mode.
std::unique_ptr<TCvDestEngineOptions> TCvElementZXTimexHiColorUlaPlusEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXSCRUlaPlusEngineOptions>();
}

// ---------------------------------------------------------------------------
// Timex hi-colour

std::unique_ptr<TCvBitmap> TCvElementZXTimexHiColorEngine::Convert(const std::atomic<bool>* ACancel,
                                                                   const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                   const TCvPalette256*,
                                                                   TCvDestEngineOptions* AOptions,
                                                                   TCvDestProgress* AProgress,
                                                                   std::unique_ptr<TCvStreamList>& AStreams) const {
  // A null options pointer raises an internal error rather than falling back to defaults.
  if (!AOptions) RaiseInternalError();
  // Cells are 8 pixels wide and as tall as the options' cell height.
  CvSavePlatformZxSpectrumCommon::TCvSpectrumZxColorImage image(8, AOptions->GetCellHeight(), ABitmap32, AOptions);
  AStreams = std::make_unique<TCvStreamList>();
  // The screen wraps the bytes of the 12288-byte "thc" stream, so the conversion fills the file in
  // place.
  CvSavePlatformTimex::TCvTimexExtendedScreen screen(StreamBytes(*AStreams->Add("thc", HiColorFileSize)));
  // The platform's 16 colours are loaded into the options palette before either path, so both the
  // gray and the colour conversion work over them.
  CvPlatformElementZX::LoadElementZXPalette(*AOptions->GetPalette());
  // Gray converts first and only then lets SetZxPaletteForMode replace the options palette; the
  // colour path leaves the loaded platform palette in place.
  if (AOptions->PaletteMode() == TCvPaletteMode::pmGray) {
    std::unique_ptr<TCvBitmap> result = image.ConvertGray(ACancel, *AOptions, AProgress, &screen);
    AOptions->SetZxPaletteForMode();
    return result;
  }
  return image.Convert(ACancel, *AOptions, AProgress, &screen);
}

// ---------------------------------------------------------------------------
// Timex hi-res

std::unique_ptr<TCvDestEngineOptions> TCvElementZXTimexHiResEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<CvSavePlatformTimex::TCvTimexMonoEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvElementZXTimexHiResEngine::Convert(const std::atomic<bool>* ACancel,
                                                                 const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                 const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                                 TCvDestProgress*,
                                                                 std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  // Zero-filled, so the mode byte last says black ink on white paper.
  CvSavePlatformTimex::TCvTimexMonoScreen screen(StreamBytes(*AStreams->Add("thr", HiResFileSize)));
  // This mode uses no cell image: the picture becomes a plain image that is dithered straight to
  // one bit per pixel.
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  return image->DitherMono(ACancel, *AOptions, &screen, nullptr, 0, 1);
}

}  // namespace CvSavePlatformElementZX
