/*
 * Converts pictures for the IBM PC writers. Each mode's Convert checks the options and preview
 * size, builds a TCvImage from the bitmap and dithers it to a palette. Each options class sets its
 * defaults and rebuilds the palette that Convert then reads. UpdatePalette does nothing while an
 * update is open, so CGA 320x200 switches palette types inside BeginUpdate/EndUpdate pairs. The
 * EGA and VGA modes share three dither branches: black and white, gray, and colour.
 */
#include "platforms/other/CvSavePlatformIBM.h"

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvPaletteRGB.h"
#include "platforms/other/CvPlatformIBM.h"

// These checks stop compilation if the palette type enum is renumbered. The six CGA four-colour
// palette types are expected to run from 46 to 51 as a single block.
static_assert(int(TCvPaletteType::ptAuto) == 16);
static_assert(int(TCvPaletteType::ptBackGreenRedYellowLow) == 46 &&
              int(TCvPaletteType::ptBackCyanRedWhiteHigh) == 51);

namespace CvSavePlatformIBM {

using namespace CvPlatformIBM;

namespace {

using M = TCvPaletteMode;
using T = TCvPaletteType;
using A = TCvPixelAspect;

// The number of colours on screen at once in every EGA mode, which is also the count the EGA fixed
// palette is checked against.
constexpr int32_t EGAColors = 16;

// The options of a conversion whose picture has a size the mode offers.
TCvDestEngineOptions& Checked(TCvDestEngineOptions* AOptions, const TBitmap32& ABitmap32) {
  // A null options pointer is an internal error, raised before the size check dereferences it.
  if (!AOptions) RaiseInternalError();
  CheckDestPreviewSize("An IBM picture", ABitmap32, *AOptions);
  return *AOptions;
}

std::unique_ptr<TCvImage> NewImage(const TBitmap32& ABitmap32, TCvDestEngineOptions& AOptions) {
  return TCvImage::CreateFromBitmap32(ABitmap32, &AOptions);
}

// Inside one update: the background black and the palette type AType, so
// the main palette is rebuilt once.
void SetCGAPaletteType(TCvDestEngineOptions& AOptions, TCvPaletteType AType) {
  AOptions.BeginUpdate();
  AOptions.SetBorderColorIndex(0);
  AOptions.SetPaletteType(AType);
  AOptions.EndUpdate();
}

// The black-and-white branch of the EGA and VGA modes: black and white join
// the fixed colours (or fall onto the nearest of them when there are
// already AMaxColors), and the fixed colours become the main palette.
std::unique_ptr<TCvBitmap> DitherBlackWhite(const std::atomic<bool>* ACancel, TCvImage& AImage,
                                            TCvDestEngineOptions& AOptions, int32_t AMaxColors) {
  TCvPalette256* main = AOptions.GetPalette();
  TCvPalette256* fixed = AOptions.GetFixedPalette();
  main->SetBlackWhite();
  int32_t dark = 0, light = 0;
  // AddColorPair returns dark and light as indices into fixed, which DitherMono then uses as the
  // two ends of the dither.
  fixed->AddColorPair(main, AMaxColors, dark, light);
  std::unique_ptr<TCvBitmap> result = AImage.DitherMono(ACancel, AOptions, nullptr, fixed, dark, light);
  // The result indexes fixed, so main is made a copy of it afterwards and the main palette matches
  // the indices in the bitmap.
  main->Assign(fixed);
  return result;
}

// The gray branch: the grays a trial uses, or two of them when they are
// too many; AFit squeezes the picture into the chosen grays' range first.
std::unique_ptr<TCvBitmap> DitherGrays(const std::atomic<bool>* ACancel, TCvImage& AImage,
                                       TCvDestEngineOptions& AOptions, const TCvPalette256& AGrays,
                                       int32_t AMaxColors, bool AFit) {
  TCvPalette256* main = AOptions.GetPalette();
  TCvPalette256* fixed = AOptions.GetFixedPalette();
  AGrays.FillCaches();
  int32_t dark = 0, light = 0;
  std::unique_ptr<TCvBitmap> result;
  // When SelectPalette returns true, the image is dithered to the options' main palette with fixed
  // as the fixed colours. When it returns false, the dark and light indices it set drive a
  // two-level dither over fixed.
  if (TCvDestEngine::SelectPalette(ACancel, AImage, &AGrays, AMaxColors, &AOptions, dark, light)) {
    if (AFit) AImage.FitToOptionsPalette(AOptions);
    result = AImage.DitherToPalette(ACancel, AOptions, nullptr, main, fixed);
  } else {
    result = AImage.DitherMono(ACancel, AOptions, nullptr, fixed, dark, light);
  }
  main->Assign(fixed);
  return result;
}

// The colour branch: at most AMaxColors of ACandidates, fixed colours first.
std::unique_ptr<TCvBitmap> DitherQuantized(const std::atomic<bool>* ACancel, TCvImage& AImage,
                                           TCvDestEngineOptions& AOptions, const TCvPalette& ACandidates,
                                           int32_t AMaxColors) {
  // QuantizePalette writes the chosen colours into the options' main palette, which the fit and
  // the dither then read. No fixed palette is passed to the dither.
  TCvDestEngine::QuantizePalette(ACancel, AImage, &ACandidates, AMaxColors, &AOptions);
  AImage.FitToOptionsPalette(AOptions);
  return AImage.DitherToPalette(ACancel, AOptions, nullptr, AOptions.GetPalette(), nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

TCvCGA160x100EngineOptions::TCvCGA160x100EngineOptions() {
  SetPixelAspectIndex(A::pa5x6);
  SetPaletteMode(M::pmColor);
}

void TCvCGA160x100EngineOptions::UpdatePalette() {
  // While an update is open the rebuild is skipped, so several setters called between BeginUpdate
  // and EndUpdate do not each rebuild the palette.
  if (UpdateCount() > 0) return;
  TCvPalette256& main = *GetPalette();
  main.Clear();
  switch (PaletteMode()) {
    case M::pmBlackWhite: LoadCGAMonoPalette(main); break;
    case M::pmGray: LoadCGAGrayPalette4(main); break;
    case M::pmColor: LoadCGAPalette16(main); break;
    // Only the three modes have a palette here; any other mode is an internal error.
    default: RaiseInternalError();
  }
}

TCvCGA320x200EngineOptions::TCvCGA320x200EngineOptions() {
  SetPixelAspectIndex(A::pa5x6);
  SetPaletteType(T::ptAuto);
  SetPaletteMode(M::pmColor);
  SetErrorDiffusion(80);
}

void TCvCGA320x200EngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  TCvPalette256& main = *GetPalette();
  main.Clear();
  // With the type set to Auto the main palette stays empty, and Convert picks a type itself before
  // dithering.
  if (PaletteType() == T::ptAuto) return;
  const int32_t border = BorderColorIndex();
  // The border index selects the background from CGAColors, so it must lie in the range 0 to
  // CGAColorCount - 1.
  if (border < 0 || border >= CGAColorCount) RaiseInternalError();
  BuildCGAPalette4(main, CGAColors[size_t(border)], PaletteType());
}

TCvCGAMonoEngineOptions::TCvCGAMonoEngineOptions() {
  SetPixelAspectIndex(A::pa5x12);
  SetPaletteType(T::ptAuto);
  SetErrorDiffusion(90);
}

void TCvEGAEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  // The full palette is reused when it is already a TCvPalette256 and replaced otherwise. It is
  // then refilled with the 64 colours of two bits per channel.
  auto* full = dynamic_cast<TCvPalette256*>(FFullPalette.get());
  if (!full) {
    FFullPalette = std::make_unique<TCvPalette256>();
    full = static_cast<TCvPalette256*>(FFullPalette.get());
  }
  full->FillRGB222();
}

namespace {

// Shared defaults of the EGA and VGA options: colour mode, error diffusion of 90, and the pixel
// aspect and colour count of the mode.
void SetPaletteDefaults(TCvDestEngineOptions& AOptions, TCvPixelAspect AAspect, int32_t AMaxColors) {
  AOptions.SetPixelAspectIndex(AAspect);
  AOptions.SetPaletteMode(M::pmColor);
  AOptions.SetMaxColorCount(AMaxColors);
  AOptions.SetErrorDiffusion(90);
}

}  // namespace

TCvEGA320x200EngineOptions::TCvEGA320x200EngineOptions() { SetPaletteDefaults(*this, A::pa5x6, EGAColors); }
TCvEGA640x200EngineOptions::TCvEGA640x200EngineOptions() { SetPaletteDefaults(*this, A::pa5x12, EGAColors); }
TCvEGA640x350EngineOptions::TCvEGA640x350EngineOptions() { SetPaletteDefaults(*this, A::pa1x1_37, EGAColors); }

void TCvVGAEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  // A new palette of six bits per channel replaces the full palette on each rebuild.
  FFullPalette = TCvPaletteRGB::CreateBits(6, 6, 6, false);
}

// The 320x200 mode allows 256 colours at once and the 640x480 mode only 16, each picked from the
// DAC colours.
TCvVGA320x200EngineOptions::TCvVGA320x200EngineOptions() { SetPaletteDefaults(*this, A::pa5x6, 256); }
TCvVGA640x480EngineOptions::TCvVGA640x480EngineOptions() { SetPaletteDefaults(*this, A::pa1x1, 16); }

// ---------------------------------------------------------------------------
// CGA

std::string TCvCGA160x100Engine::GetModeName() const { return "CGA 160x100x4"; }
std::unique_ptr<TCvDestEngineOptions> TCvCGA160x100Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvCGA160x100EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvCGA160x100Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                        const TCvPalette256*, const TCvPalette256*,
                                                        TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                        TCvStreamListPtr&) const {
  TCvDestEngineOptions& o = Checked(AOptions, ABitmap32);
  TCvPalette256 colors;
  // The 16 colours serve as the fixed colours in gray mode and as the palette of the two-level
  // dither.
  LoadCGAPalette16(colors);
  std::unique_ptr<TCvImage> image = NewImage(ABitmap32, o);
  switch (o.PaletteMode()) {
    // Indices 0 and 15 of the 16-colour table are the dark and light ends of the dither.
    case M::pmBlackWhite: return image->DitherMono(ACancel, o, nullptr, &colors, 0, 15);
    case M::pmGray:
      // The gray flag is set before dithering to the gray palette that UpdatePalette loaded for
      // this mode.
      o.SetGrayPalette(true);
      return image->DitherToPalette(ACancel, o, nullptr, o.GetPalette(), &colors);
    case M::pmColor: return image->DitherToPalette(ACancel, o, nullptr, o.GetPalette(), nullptr);
    default: RaiseInternalError();
  }
}

std::string TCvCGA320x200Engine::GetModeName() const { return "CGA 320x200x2"; }
std::unique_ptr<TCvDestEngineOptions> TCvCGA320x200Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvCGA320x200EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvCGA320x200Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                        const TCvPalette256*, const TCvPalette256*,
                                                        TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                        TCvStreamListPtr&) const {
  TCvDestEngineOptions& o = Checked(AOptions, ABitmap32);
  TCvPalette256* palette = o.GetPalette();
  // autoType is read before any branch changes the type. After either Auto branch the chosen type
  // stays in the options, so a later call no longer sees Auto.
  const bool autoType = o.PaletteType() == T::ptAuto;
  if (o.PaletteMode() == M::pmBlackWhite) {
    // The one palette holding both black and white.
    if (autoType) SetCGAPaletteType(o, T::ptBackCyanRedWhiteHigh);
    // Dark and light are the palette entries nearest to black and white, looked up after the type
    // has been set.
    const int32_t dark = palette->FindNearest({0.0, 0.0, 0.0});
    const int32_t light = palette->FindNearest({1.0, 1.0, 1.0});
    return NewImage(ABitmap32, o)->DitherMono(ACancel, o, nullptr, palette, dark, light);
  }
  // Gray mode with the type set to Auto also runs this search, since only black and white returns
  // earlier.
  if (autoType) {
    // The low-intensity palettes are darker copies of these three.
    TCvPaletteType best = T::ptBackGreenRedYellowHigh;
    double bestError = 0.0;
    bool first = true;
    // Each high-intensity type is tried on a fresh image that is fitted, dithered in place and
    // scored by TotalError. The first trial always becomes the best, and a later one wins only
    // with a strictly smaller error, so ties keep the earlier type; errors of 10, 8 and 8 choose
    // ptBackCyanMagentaWhiteHigh.
    for (TCvPaletteType type : {T::ptBackGreenRedYellowHigh, T::ptBackCyanMagentaWhiteHigh, T::ptBackCyanRedWhiteHigh}) {
      SetCGAPaletteType(o, type);
      std::unique_ptr<TCvImage> trial = NewImage(ABitmap32, o);
      trial->FitToOptionsPalette(o);
      trial->DitherInPlace(ACancel, o, palette, false, 0, 0);
      if (first || trial->TotalError() < bestError) {
        best = type;
        bestError = trial->TotalError();
        first = false;
      }
    }
    SetCGAPaletteType(o, best);
    // The winner is set again because the loop left the last trial type in the options, and a new
    // image is then dithered with it.
    std::unique_ptr<TCvImage> image = NewImage(ABitmap32, o);
    image->FitToOptionsPalette(o);
    return image->DitherToPalette(ACancel, o, nullptr, palette, nullptr);
  }
  // With a type already chosen, the palette is used as UpdatePalette built it, without fitting.
  return NewImage(ABitmap32, o)->DitherToPalette(ACancel, o, nullptr, palette, nullptr);
}

std::string TCvCGAMonoEngine::GetModeName() const { return "CGA 640x200x1"; }
std::unique_ptr<TCvDestEngineOptions> TCvCGAMonoEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvCGAMonoEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvCGAMonoEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                     TCvStreamListPtr&) const {
  TCvDestEngineOptions& o = Checked(AOptions, ABitmap32);
  return NewImage(ABitmap32, o)->DitherMono(ACancel, o, nullptr, nullptr, 0, 1);
}

// ---------------------------------------------------------------------------
// EGA

std::unique_ptr<TCvBitmap> TCvEGAEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                 const TCvPalette256*, const TCvPalette256*,
                                                 TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                 TCvStreamListPtr&) const {
  TCvDestEngineOptions& o = Checked(AOptions, ABitmap32);
  const M mode = o.PaletteMode();
  // Custom mode is accepted here but not in the VGA modes; any mode outside these four is an
  // internal error.
  if (mode != M::pmBlackWhite && mode != M::pmGray && mode != M::pmColor && mode != M::pmCustom)
    RaiseInternalError();
  // Colour and custom modes check that the fixed palette fits within the 16 colours.
  if (mode == M::pmColor || mode == M::pmCustom) CheckFixedPalette(o, EGAColors);
  std::unique_ptr<TCvImage> image = NewImage(ABitmap32, o);
  switch (mode) {
    case M::pmBlackWhite: return DitherBlackWhite(ACancel, *image, o, EGAColors);
    case M::pmGray: {
      TCvPalette256 grays;
      // Gray mode offers four grays, copies them into the main palette, and fits the picture into
      // their range first.
      grays.FillGray4();
      o.GetPalette()->Assign(&grays);
      return DitherGrays(ACancel, *image, o, grays, EGAColors, true);
    }
    default: {
      TCvPalette256 colors;
      // Colour and custom modes quantize down to 16 of the 64 colours, with the candidates' caches
      // filled first.
      colors.FillRGB222();
      colors.FillCaches();
      return DitherQuantized(ACancel, *image, o, colors, EGAColors);
    }
  }
}

// Each line defines a mode's name and its options class; the three EGA modes share
// TCvEGAEngine::Convert.
CV_MODE_CLASS_OPS(TCvEGA320x200Engine, "EGA 320x200x4", TCvEGA320x200EngineOptions)
CV_MODE_CLASS_OPS(TCvEGA640x200Engine, "EGA 640x200x4", TCvEGA640x200EngineOptions)
CV_MODE_CLASS_OPS(TCvEGA640x350Engine, "EGA 640x350x4", TCvEGA640x350EngineOptions)
CV_MODE_CLASS_OPS(TCvVGA320x200Engine, "VGA 320x200x8", TCvVGA320x200EngineOptions)
CV_MODE_CLASS_OPS(TCvVGA640x480Engine, "VGA 640x480x4", TCvVGA640x480EngineOptions)

// ---------------------------------------------------------------------------
// VGA

namespace {

std::unique_ptr<TCvBitmap> ConvertVGA(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                      TCvDestEngineOptions* AOptions) {
  TCvDestEngineOptions& o = Checked(AOptions, ABitmap32);
  // The VGA modes reject a custom palette, so only three modes get past this point.
  CheckDestNoCustomPalette(o);
  const M mode = o.PaletteMode();
  if (mode != M::pmBlackWhite && mode != M::pmGray && mode != M::pmColor) RaiseInternalError();
  const int32_t colors = o.MaxColorCount();
  if (mode == M::pmColor) CheckFixedPalette(o, colors);
  // The DAC palette gets a gray palette only when it is built for gray mode, which the gray branch
  // requires.
  const std::unique_ptr<TCvPaletteRGB> dac = TCvPaletteRGB::CreateBits(6, 6, 6, mode == M::pmGray);
  std::unique_ptr<TCvImage> image = NewImage(ABitmap32, o);
  switch (mode) {
    case M::pmBlackWhite: return DitherBlackWhite(ACancel, *image, o, colors);
    case M::pmGray: {
      if (!dac->GrayPalette()) RaiseInternalError();
      // Unlike the EGA modes, the VGA gray branch does not fit the picture into the grays first.
      return DitherGrays(ACancel, *image, o, *dac->GrayPalette(), colors, false);
    }
    default: return DitherQuantized(ACancel, *image, o, *dac, colors);
  }
}

}  // namespace

std::unique_ptr<TCvBitmap> TCvVGA320x200Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                        const TCvPalette256*, const TCvPalette256*,
                                                        TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                        TCvStreamListPtr&) const {
  // Both VGA modes share ConvertVGA and differ only in the options they create.
  return ConvertVGA(ACancel, ABitmap32, AOptions);
}

std::unique_ptr<TCvBitmap> TCvVGA640x480Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                        const TCvPalette256*, const TCvPalette256*,
                                                        TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                        TCvStreamListPtr&) const {
  return ConvertVGA(ACancel, ABitmap32, AOptions);
}

}  // namespace CvSavePlatformIBM

void RegisterIBMDestEngines() {
  using namespace CvSavePlatformIBM;
  // The CGA modes come first, then EGA, then VGA, each group from the lowest resolution to the
  // highest.
  RegisterDestEngine<TCvCGA160x100Engine>();
  RegisterDestEngine<TCvCGA320x200Engine>();
  RegisterDestEngine<TCvCGAMonoEngine>();
  RegisterDestEngine<TCvEGA320x200Engine>();
  RegisterDestEngine<TCvEGA640x200Engine>();
  RegisterDestEngine<TCvEGA640x350Engine>();
  RegisterDestEngine<TCvVGA320x200Engine>();
  RegisterDestEngine<TCvVGA640x480Engine>();
}
