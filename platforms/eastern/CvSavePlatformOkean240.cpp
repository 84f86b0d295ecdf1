/*
 * Writes Okean-240 ".oks" files. Four screen classes pack pixels column by column into a stream's
 * memory; the colour ones also store a palette byte in the last byte. The two colour writers share
 * ConvertOkeanColor. It checks the palette and background indexes and serves the two-tone mode
 * from one fixed palette. In colour mode it fills any "Auto" part with a TCvOkeanSearch run
 * through CvFindBestPaletteCandidate, then loads the colours, stores the chosen numbers back into
 * the options, builds the palette byte and dithers. The mono writers dither straight into one or
 * two bit planes without a palette.
 */
#include "platforms/eastern/CvSavePlatformOkean240.h"

#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformOkean240.h"

namespace CvSavePlatformOkean240 {

using namespace CvPlatformOkean240;

// Palettes 1, 4, 5 and 6 appear with each background 0..7, and palettes 2, 3 and 7 only with
// background 0, giving 4 * 8 + 3 = 35 pairs.
const std::array<std::pair<int32_t, int32_t>, 35> OkeanPalettePairs{{
    {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 0}, {3, 0}, {4, 0}, {4, 1},
    {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5},
    {5, 6}, {5, 7}, {6, 0}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 6}, {6, 7}, {7, 0},
}};

// ---------------------------------------------------------------------------
// Screens

namespace {

void PutOkeanBit(uint8_t& AByte, int32_t X, int32_t AValue) {
  // Sets or clears bit X mod 8 of the byte, counting from the low bit. Only bit 0 of AValue
  // matters.
  const uint8_t mask = uint8_t(1 << (X & 7));
  AByte = uint8_t(AValue & 1 ? AByte | mask : AByte & ~mask);
}

// The two plane bytes of pixel X (already mirrored) of line Y in the
// colour screen at AScreen.
size_t OkeanPlaneOffset(int32_t AScreen, int32_t X, int32_t Y, int32_t APlane) {
  // Each 8-pixel column takes 512 bytes: plane 0's 256 lines, then plane 1's. For example, x = 20,
  // y = 10 in plane 1 of screen 0 is at 2 * 512 + 256 + 10 = 1290. Each further screen adds
  // OkeanScreenSize.
  return size_t(AScreen) * OkeanScreenSize + size_t(X >> 3) * 512 + size_t(APlane) * 256 + size_t(Y);
}

size_t OkeanMonoOffset(int32_t AScreen, int32_t X, int32_t Y) {
  // Mono columns take 256 bytes, one per line, so x = 20, y = 10 of screen 0 is byte 2 * 256 + 10
  // = 522.
  return size_t(AScreen) * OkeanScreenSize + size_t(X >> 3) * 256 + size_t(Y);
}

}  // namespace

TCvOkean1Screen::TCvOkean1Screen(int32_t AWidth, int32_t AHeight, uint8_t APaletteByte, std::span<uint8_t> AData)
    : TCvScreen2(AWidth, AHeight, AData) {
  // The buffer must be exactly GetSize (16385 bytes: 32 columns of 512 bytes plus the palette
  // byte), and the picture at most 256 x 256. Anything else is an internal error.
  if (AData.size() != size_t(GetSize(0, 0)) || AWidth > 256 || AHeight > 256) RaiseInternalError();
  // The palette byte goes into the final byte, after both planes.
  AData.back() = APaletteByte;
}

void TCvOkean1Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  const int32_t x = MapX(X);
  // Colour bit 0 goes into plane 0 and bit 1 into plane 1 of the same column byte and line.
  PutOkeanBit(ByteAt(OkeanPlaneOffset(0, x, Y, 0)), x, AColor);
  PutOkeanBit(ByteAt(OkeanPlaneOffset(0, x, Y, 1)), x, AColor >> 1);
}

TCvOkean2Screen::TCvOkean2Screen(int32_t AWidth, int32_t AHeight, uint8_t APaletteByte, std::span<uint8_t> AData)
    : TCvScreen2(AWidth, AHeight, AData) {
  // This screen needs 32769 bytes: two colour screens and the palette byte, and at most 256 x 256
  // pixels.
  if (AData.size() != size_t(GetSize(0, 0)) || AWidth > 256 || AHeight > 256) RaiseInternalError();
  AData.back() = APaletteByte;
}

void TCvOkean2Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  // The colour splits into i = colour >> 2 for the first screen and j = colour & 3 for the second;
  // for example, 9 gives i = 2 and j = 1.
  const int32_t x = MapX(X), i = AColor >> 2, j = AColor & 3;
  PutOkeanBit(ByteAt(OkeanPlaneOffset(0, x, Y, 0)), x, i);
  PutOkeanBit(ByteAt(OkeanPlaneOffset(0, x, Y, 1)), x, i >> 1);
  PutOkeanBit(ByteAt(OkeanPlaneOffset(1, x, Y, 0)), x, j);
  PutOkeanBit(ByteAt(OkeanPlaneOffset(1, x, Y, 1)), x, j >> 1);
}

TCvOkeanMonoScreen::TCvOkeanMonoScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData)
    : TCvScreen1(AWidth, AHeight, AData) {
  // The mono screen allows up to 512 x 256 pixels in 16384 bytes, 64 columns of 256 lines.
  if (AData.size() != size_t(GetSize(0, 0)) || AWidth > 512 || AHeight > 256) RaiseInternalError();
}

void TCvOkeanMonoScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  const int32_t x = MapX(X);
  // Any non-zero colour sets the bit; zero clears it.
  PutOkeanBit(ByteAt(OkeanMonoOffset(0, x, Y)), x, AColor != 0 ? 1 : 0);
}

TCvOkeanMono2Screen::TCvOkeanMono2Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData)
    : TCvScreen1(AWidth, AHeight, AData) {
  if (AData.size() != size_t(GetSize(0, 0)) || AWidth > 512 || AHeight > 256) RaiseInternalError();
}

void TCvOkeanMono2Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  const int32_t x = MapX(X);
  // Bit 0 of the colour is stored in the first screen and bit 1 in the second, so colour 2 sets
  // only the second screen's bit.
  PutOkeanBit(ByteAt(OkeanMonoOffset(0, x, Y)), x, AColor);
  PutOkeanBit(ByteAt(OkeanMonoOffset(1, x, Y)), x, AColor >> 1);
}

// ---------------------------------------------------------------------------
// Options

TCvOkeanEngineOptions::TCvOkeanEngineOptions(bool AGigascreen) : FGigascreen(AGigascreen) {
  // Defaults are the 4x3 aspect, palette and background both 0 ("Auto"), colour mode and an error
  // diffusion of 90.
  SetPixelAspectIndex(TCvPixelAspect::pa4x3);
  SetPaletteIndex(0);
  SetPaletteChoice(-1);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetErrorDiffusion(90);
  SetBorderColorIndex(0);
}

void TCvOkeanEngineOptions::UpdatePalette() {
  // Nothing is rebuilt while UpdateCount is above zero.
  if (UpdateCount() > 0) return;
  TCvPalette256* main = GetPalette();
  const int32_t index = PaletteIndex();
  // Index 0 or one outside 1..OkeanPaletteCount leaves the palette empty. A valid index loads
  // either the palette itself or, in the gigascreen mode, its mixes limited by MaxFlickering.
  if (index < 1 || index > OkeanPaletteCount) {
    main->Clear();
  } else if (FGigascreen) {
    MakeOkeanMixPalette(index, MaxFlickering(), *main);
  } else {
    LoadOkeanPalette(index, *main);
  }
}

TCvOkeanMonoEngineOptions::TCvOkeanMonoEngineOptions() {
  // The mono defaults are the 2x3 aspect and an error diffusion of 100; the other settings stay at
  // the base class defaults.
  SetPixelAspectIndex(TCvPixelAspect::pa2x3);
  SetErrorDiffusion(100);
}

// ---------------------------------------------------------------------------
// The "Auto" search

void TCvOkeanSearch::Candidate(int32_t ACandidate, int32_t& APalette, int32_t& ABackground) const {
  // Kind 0 maps the candidate to an entry of OkeanPalettePairs, and .at throws outside 0..34. Kind
  // 1 uses the candidate as the palette on the fixed Background. Any other kind uses it as the
  // background of the fixed Palette. For example, kind 0 with candidate 9 gives palette 3 on
  // background 0.
  switch (Kind) {
    case 0:
      APalette = OkeanPalettePairs.at(size_t(ACandidate)).first;
      ABackground = OkeanPalettePairs.at(size_t(ACandidate)).second;
      break;
    case 1:
      APalette = ACandidate;
      ABackground = Background;
      break;
    default:
      APalette = Palette;
      ABackground = ACandidate;
      break;
  }
}

void TCvOkeanSearch::Load(int32_t ACandidate, TCvPalette256& APalette, TCvPalette256&) const {
  int32_t palette = 0, background = 0;
  Candidate(ACandidate, palette, background);
  // Mixes selects the gigascreen mix palette under the flickering limit; otherwise the plain four
  // colours on that background are tried.
  if (Mixes)
    MakeOkeanMixPaletteWithBackground(palette, background, MaxFlickering, APalette);
  else
    LoadOkeanPaletteWithBackground(palette, background, APalette);
}

int32_t FindBestOkeanCandidate(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                               TCvDestEngineOptions& AOptions, const TCvOkeanSearch& ASearch,
                               TCvDestProgress* AProgress) {
  // Candidates run from First() for Count() numbers: 0..34 for kind 0, 1..7 for kind 1 and 0..7
  // for kind 2, matching what Candidate accepts.
  return CvFindBestPaletteCandidate(ACancel, AImage, AOptions, AProgress, ASearch, ASearch.First(), ASearch.Count(),
                                    -1, false);
}

// ---------------------------------------------------------------------------
// Conversions

namespace {

using M = TCvPaletteMode;

std::span<uint8_t> AddOkeanStream(TCvStreamListPtr& AStreams, int64_t ASize) {
  // The stream list is created only when the caller passed none; otherwise the new stream is
  // appended.
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  TCvStream* stream = AStreams->Add("oks", int32_t(ASize));
  // The returned span covers the new stream's memory, which the screens then write into directly.
  return std::span<uint8_t>(stream->Memory(), size_t(stream->Size()));
}

std::unique_ptr<TCvBitmap> ConvertOkeanColor(bool AGigascreen, const std::atomic<bool>* ACancel,
                                             const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions,
                                             TCvDestProgress* AProgress, TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  // The size comes from the bitmap, since these options ignore SetWidth and SetHeight.
  const int32_t width = ABitmap32.Width(), height = ABitmap32.Height();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  // The trials read the colours from several threads.
  image->PrecomputeColors();
  int32_t p = options.PaletteIndex(), b = options.BorderColorIndex();
  // The palette must be in 0..OkeanPaletteCount and the background in 0..OkeanBackgroundCount,
  // with 0 meaning "Auto"; anything else raises an OS error.
  if (p < 0 || p > OkeanPaletteCount || b < 0 || b > OkeanBackgroundCount) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  // In the one-frame mode, a chosen palette that has no background is given index 1, background 0,
  // so no background search runs for it.
  if (!AGigascreen && p != 0 && !OkeanPaletteHasBackground(p)) b = 1;
  TCvPalette256* main = options.GetPalette();
  const int32_t maxFlickering = options.MaxFlickering();
  const M mode = options.PaletteMode();
  // The two-tone mode is pmGray for the gigascreen writer and pmBlackWhite for the other.
  if (mode == (AGigascreen ? M::pmGray : M::pmBlackWhite)) {
    // Palette 3 (black, red, magenta, white) when "Auto".
    const int32_t k = p != 0 ? p : 4;
    // Stores the 0-based palette number k - 1, the form a finished conversion leaves in the
    // options.
    options.SetPaletteIndex(k - 1);
    LoadOkeanPalette(k, *main);
    int32_t dark = 0, bright = 0;
    double range = 0;
    // The darkest and brightest entries are taken from the plain palette before the gigascreen
    // branch overwrites it with mixes.
    main->GetLuminanceRange(dark, bright, range);
    if (AGigascreen) {
      MakeOkeanMixPalette(k, maxFlickering, *main);
      TCvOkean2Screen screen(width, height, uint8_t(k - 1), AddOkeanStream(AStreams, TCvOkean2Screen::GetSize(0, 0)));
      return image->DitherFlickerTwoColors(ACancel, options, &screen, main, dark, bright);
    }
    TCvOkean1Screen screen(width, height, uint8_t(k - 1), AddOkeanStream(AStreams, TCvOkean1Screen::GetSize(0, 0)));
    return image->DitherMono(ACancel, options, &screen, main, dark, bright);
  }
  // Apart from the two-tone mode, only colour mode is accepted.
  if (mode != M::pmColor) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  // With ordered dithering, an "Auto" background becomes background 0 (index 1), so only the
  // palette can still be searched.
  if (options.IsOrderedDither() && b == 0) b = 1;
  // When both are given, no search runs; the background is only shifted from 1..8 to 0..7.
  if (p != 0 && b != 0) {
    b -= 1;
  } else {
    TCvOkeanSearch search;
    search.Mixes = AGigascreen;
    search.MaxFlickering = maxFlickering;
    // Both "Auto" searches the 35 pairs, an "Auto" palette searches palettes 1..7 on the given
    // background, and an "Auto" background searches backgrounds 0..7 of the given palette.
    if (p == 0 && b == 0) {
      search.Kind = 0;
    } else if (p == 0) {
      search.Kind = 1;
      // The background is shifted to 0..7 before the search, the form Candidate returns.
      b -= 1;
      search.Background = b;
    } else {
      search.Kind = 2;
      search.Palette = p;
    }
    const int32_t best = FindBestOkeanCandidate(ACancel, *image, options, search, AProgress);
    int32_t bestPalette = p, bestBackground = b;
    // Candidate turns the winning number back into a palette and background. Only the searched
    // parts are taken over, so kind 2 keeps the user's p and kind 1 keeps the given background.
    search.Candidate(best, bestPalette, bestBackground);
    if (search.Kind != 2) p = bestPalette;
    if (search.Kind != 1) b = bestBackground;
  }
  // A palette without a background shows none: the file and the readers
  // must not name the one the search was given.
  if (!AGigascreen && !OkeanPaletteHasBackground(p)) b = 0;
  // The gigascreen writer dithers with the pair mixes of the palette on that background, limited
  // by maxFlickering; the other writer uses the four plain colours.
  if (AGigascreen)
    MakeOkeanMixPaletteWithBackground(p, b, maxFlickering, *main);
  else
    LoadOkeanPaletteWithBackground(p, b, *main);
  options.SetPaletteIndex(p - 1);
  options.SetBorderColorIndex(b);
  // The byte holds the background in bits 3..5 and the palette number 0..6 in bits 0..2: palette 5
  // on background 3 gives 3 * 8 + 4 = 28.
  const uint8_t paletteByte = uint8_t(b * 8 + (p - 1));
  image->FitToOptionsPalette(options);
  if (AGigascreen) {
    TCvOkean2Screen screen(width, height, paletteByte, AddOkeanStream(AStreams, TCvOkean2Screen::GetSize(0, 0)));
    // Each dithered value i * 4 + j is split by TCvOkean2Screen over the two screens.
    return image->DitherFlickerPalette(ACancel, options, &screen, main, nullptr);
  }
  TCvOkean1Screen screen(width, height, paletteByte, AddOkeanStream(AStreams, TCvOkean1Screen::GetSize(0, 0)));
  return image->DitherToPalette(ACancel, options, &screen, main, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Engines

std::string TCvOkean1Engine::GetModeName() const { return "256x256x2"; }
std::string TCvOkean2Engine::GetModeName() const { return "256x256x4 Gigascreen"; }
std::string TCvOkeanMonoEngine::GetModeName() const { return "512x256x1"; }
std::string TCvOkeanMono2Engine::GetModeName() const { return "512x256x2 Gigascreen"; }

std::unique_ptr<TCvDestEngineOptions> TCvOkean1Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvOkean1EngineOptions>();
}
std::unique_ptr<TCvDestEngineOptions> TCvOkean2Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvOkean2EngineOptions>();
}
std::unique_ptr<TCvDestEngineOptions> TCvOkeanMonoEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvOkeanMonoEngineOptions>();
}
std::unique_ptr<TCvDestEngineOptions> TCvOkeanMono2Engine::CreateOptions() {
  // The two-frame mono writer uses the same options class as the one-frame mono writer.
  return TCvDestEngineOptions::Create<TCvOkeanMonoEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvOkean1Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                    const TCvPalette256*, const TCvPalette256*,
                                                    TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                    TCvStreamListPtr& AStreams) const {
  // Both colour writers are thin wrappers; only the gigascreen flag passed to ConvertOkeanColor
  // differs.
  return ConvertOkeanColor(false, ACancel, ABitmap32, AOptions, AProgress, AStreams);
}

std::unique_ptr<TCvBitmap> TCvOkean2Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                    const TCvPalette256*, const TCvPalette256*,
                                                    TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                    TCvStreamListPtr& AStreams) const {
  return ConvertOkeanColor(true, ACancel, ABitmap32, AOptions, AProgress, AStreams);
}

std::unique_ptr<TCvBitmap> TCvOkeanMonoEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                       const TCvPalette256*, const TCvPalette256*,
                                                       TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                       TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvOkeanMonoScreen screen(ABitmap32.Width(), ABitmap32.Height(),
                            AddOkeanStream(AStreams, TCvOkeanMonoScreen::GetSize(0, 0)));
  // With no palette, 0 and 1 take the place of the dark and bright indexes that the colour
  // writer's two-tone path passes.
  return image->DitherMono(ACancel, *AOptions, &screen, nullptr, 0, 1);
}

std::unique_ptr<TCvBitmap> TCvOkeanMono2Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                        const TCvPalette256*, const TCvPalette256*,
                                                        TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                        TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvOkeanMono2Screen screen(ABitmap32.Width(), ABitmap32.Height(),
                             AddOkeanStream(AStreams, TCvOkeanMono2Screen::GetSize(0, 0)));
  // The two-frame values go to TCvOkeanMono2Screen, which splits their two bits over the two
  // screens.
  return image->DitherFlickerBW(ACancel, *AOptions, &screen);
}

}  // namespace CvSavePlatformOkean240

void RegisterOkean240Engines() {
  using namespace CvSavePlatformOkean240;
  // The colour writers are registered before the mono ones, each one-frame mode before its
  // two-frame form.
  RegisterDestEngine<TCvOkean1Engine>();
  RegisterDestEngine<TCvOkean2Engine>();
  RegisterDestEngine<TCvOkeanMonoEngine>();
  RegisterDestEngine<TCvOkeanMono2Engine>();
}
