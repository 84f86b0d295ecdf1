/*
 * Converts pictures for the Elektronika KR-04 into one ".krs" stream in six modes: one-bit and
 * two-bit pixels, each with a single-frame and a two-frame Gigascreen variant, the two-bit ones
 * using either the fixed BRGB colours or up to four colours picked from the two-bit-per-channel
 * set and stored in the header. Each engine checks the picture size, builds the dithering image,
 * adds the stream, lays a screen over its bytes that puts each pixel into its frame, and dithers
 * through that screen. The EGA modes then write the fill index and the colour levels into the
 * header once their palette is final. In two-frame modes the palette holds mixes of up to four
 * base colours, and the screen splits a mix index back into two base indices.
 */
#include "platforms/eastern/CvSavePlatformElektronikaKR04.h"

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/eastern/CvPlatformElektronikaKR04.h"
#include "reduction/CvQuantization.h"

namespace CvSavePlatformElektronikaKR04 {

using namespace CvPlatformElektronikaKR04;

// ---------------------------------------------------------------------------
// Palettes

void GetKR04BRGBPalette(TCvPalette256& APalette) {
  // Four base colours in linear RGB: index 0 black, 1 blue, 2 green, 3 red; the BRGB modes and
  // their fill index rely on this order.
  APalette.Clear();
  APalette.AddLinRGB({0, 0, 0});
  APalette.AddLinRGB({0, 0, 1});
  APalette.AddLinRGB({0, 1, 0});
  APalette.AddLinRGB({1, 0, 0});
}

void GetKR04BRGBMixPalette(int32_t AMaxFlickering, TCvPalette256& APalette) {
  TCvPalette256 base;
  GetKR04BRGBPalette(base);
  // The two-frame BRGB palette: mixes of the four base colours within the allowed flickering.
  APalette.BuildMixes(&base, AMaxFlickering, 0);
}

void GetKR04GrayPalette(TCvPalette256& APalette) {
  APalette.Clear();
  // Four evenly spaced gray levels, exactly the channel values KR04LevelCode accepts, so a gray
  // palette can always be written to the header.
  for (const uint8_t level : {0, 85, 170, 255}) APalette.AddRGB(level, level, level);
}

void GetKR04EGACornerPalette(TCvPalette256& APalette) {
  TCvPalette256 ega;
  ega.FillRGB222();
  // The corner set is taken from the two-bit-per-channel set rather than built on its own.
  APalette.Clear();
  APalette.FillCorners16(&ega);
}

uint8_t KR04LevelCode(uint8_t ALevel) {
  // Maps the four levels to header codes 0..3; any other channel value stops the save with an
  // invalid-parameter error.
  switch (ALevel) {
    case 0: return 0;
    case 85: return 1;
    case 170: return 2;
    case 255: return 3;
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

void WriteKR04Levels(std::span<uint8_t> AData, const TCvPalette256& APalette) {
  // At most four colours fit, two bits each, in one channel byte, and the data must cover the
  // header.
  if (APalette.Count() > 4 || AData.size() < size_t(KR04HeaderSize)) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  // Codes are ORed in and never cleared, so each channel byte must hold no codes beforehand.
  // Example: colour 2 with red 170 puts code 2 << 4 = 0x20 into the red byte.
  for (int32_t i = 0; i < APalette.Count(); ++i) {
    const TCvStdRGBColor c = APalette.GetStdRGB(i);
    AData[KR04BlueOffset] |= uint8_t(KR04LevelCode(c.B) << (2 * i));
    AData[KR04GreenOffset] |= uint8_t(KR04LevelCode(c.G) << (2 * i));
    AData[KR04RedOffset] |= uint8_t(KR04LevelCode(c.R) << (2 * i));
  }
}

// ---------------------------------------------------------------------------
// Screens

namespace {

// Pixel X of a 1-bit line: bit X mod 8 of byte X div 8.
void PutKR04Bit(uint8_t& AByte, int32_t X, int32_t AValue) {
  // Bits count from the least significant: X = 10 lands in byte 1, bit 2.
  const uint8_t mask = uint8_t(1 << (X & 7));
  AByte = uint8_t(AValue & 1 ? AByte | mask : AByte & ~mask);
}

// Pixel X of a 2-bit line: bit k and bit k + 4 of byte X div 4, k = X mod 4.
void PutKR04Pair(uint8_t& AByte, int32_t X, int32_t AValue) {
  const int32_t k = X & 3;
  // Example: X = 6 and value 2 give k = 2 and mask 0x44; bit 2 receives the low bit 0 and bit 6
  // the high bit 1, so four pixels share a byte with the low bits in the low nibble.
  const uint8_t mask = uint8_t(0x11 << k);
  AByte = uint8_t((AByte & ~mask) | ((AValue & 1) << k) | (((AValue >> 1) & 1) << (k + 4)));
}

// Offset of the byte holding pixel X (already mirrored) of line Y in AFrame.
size_t KR04ByteOffset(int32_t ALineBytes, int32_t AHeight, int32_t AFrame, int32_t X, int32_t Y, bool ATwoBits) {
  // Frames follow the header one after another, each AHeight lines of ALineBytes; two-bit lines
  // hold four pixels per byte, one-bit lines eight.
  return size_t(KR04HeaderSize) + size_t(AFrame) * size_t(ALineBytes) * size_t(AHeight) +
         size_t(Y) * size_t(ALineBytes) + size_t(ATwoBits ? X >> 2 : X >> 3);
}

}  // namespace

TCvElektronikaKR04BWScreen::TCvElektronikaKR04BWScreen(int32_t AWidth, int32_t AHeight, int32_t AFillIndex,
                                                       std::span<uint8_t> AData)
    : TCvScreen1(AWidth, AHeight, AData) {
  // Lines use the file's byte count, and the header goes into the same bytes the pixels are
  // written to.
  SetBytesPerLine(int32_t(KR04LineBytes(AWidth, false)));
  InitKR04Header(AData, 0, AFillIndex, AWidth, AHeight);
}

int64_t TCvElektronikaKR04BWScreen::GetSize(int32_t AWidth, int32_t AHeight) {
  return KR04FileSize(AWidth, AHeight, false, false);
}

void TCvElektronikaKR04BWScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  const int32_t x = MapX(X);
  // The mirrored x picks both the byte and the bit inside it.
  PutKR04Bit(ByteAt(KR04ByteOffset(BytesPerLine(), Height(), 0, x, Y, false)), x, AColor);
}

TCvElektronikaKR04BWGigaScreen::TCvElektronikaKR04BWGigaScreen(int32_t AWidth, int32_t AHeight, int32_t AFillIndex,
                                                               std::span<uint8_t> AData)
    : TCvScreen2(AWidth, AHeight, AData) {
  SetBytesPerLine(int32_t(KR04LineBytes(AWidth, false)));
  // The frames flag marks a second frame stored after the first.
  InitKR04Header(AData, KR04FlagFrames, AFillIndex, AWidth, AHeight);
}

int64_t TCvElektronikaKR04BWGigaScreen::GetSize(int32_t AWidth, int32_t AHeight) {
  return KR04FileSize(AWidth, AHeight, false, true);
}

void TCvElektronikaKR04BWGigaScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  const int32_t x = MapX(X);
  // A colour 0..3 is split over the frames, high bit to frame 0 and low bit to frame 1, so colour
  // 2 shows in frame 0 only.
  PutKR04Bit(ByteAt(KR04ByteOffset(BytesPerLine(), Height(), 0, x, Y, false)), x, AColor >> 1);
  PutKR04Bit(ByteAt(KR04ByteOffset(BytesPerLine(), Height(), 1, x, Y, false)), x, AColor & 1);
}

TCvElektronikaKR04BRGBScreen::TCvElektronikaKR04BRGBScreen(int32_t AWidth, int32_t AHeight, int32_t AFillIndex,
                                                           std::span<uint8_t> AData)
    : TCvScreen2(AWidth, AHeight, AData) {
  SetBytesPerLine(int32_t(KR04LineBytes(AWidth, true)));
  // The two-bit flag makes each line four pixels per byte.
  InitKR04Header(AData, KR04Flag2bpp, AFillIndex, AWidth, AHeight);
}

int64_t TCvElektronikaKR04BRGBScreen::GetSize(int32_t AWidth, int32_t AHeight) {
  return KR04FileSize(AWidth, AHeight, true, false);
}

void TCvElektronikaKR04BRGBScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  const int32_t x = MapX(X);
  PutKR04Pair(ByteAt(KR04ByteOffset(BytesPerLine(), Height(), 0, x, Y, true)), x, AColor);
}

TCvElektronikaKR04BRGBGigaScreen::TCvElektronikaKR04BRGBGigaScreen(int32_t AWidth, int32_t AHeight,
                                                                   int32_t AFillIndex, std::span<uint8_t> AData)
    : TCvScreen4(AWidth, AHeight, AData) {
  SetBytesPerLine(int32_t(KR04LineBytes(AWidth, true)));
  InitKR04Header(AData, KR04Flag2bpp | KR04FlagFrames, AFillIndex, AWidth, AHeight);
}

int64_t TCvElektronikaKR04BRGBGigaScreen::GetSize(int32_t AWidth, int32_t AHeight) {
  return KR04FileSize(AWidth, AHeight, true, true);
}

void TCvElektronikaKR04BRGBGigaScreen::SetBaseCount(int32_t ACount) {
  // A count of zero would divide by zero in SetPixel, and more than four base colours do not fit
  // two bits.
  if (ACount < 1 || ACount > 4) RaiseInternalError();
  FBaseCount = ACount;
}

void TCvElektronikaKR04BRGBGigaScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  const int32_t x = MapX(X);
  // A mix index is split as index / base count for frame 0 and index % base count for frame 1:
  // with 3 base colours, mix 7 writes code 2 then code 1.
  PutKR04Pair(ByteAt(KR04ByteOffset(BytesPerLine(), Height(), 0, x, Y, true)), x, AColor / FBaseCount);
  PutKR04Pair(ByteAt(KR04ByteOffset(BytesPerLine(), Height(), 1, x, Y, true)), x, AColor % FBaseCount);
}

TCvElektronikaKR04EGAScreen::TCvElektronikaKR04EGAScreen(int32_t AWidth, int32_t AHeight, int32_t AFillIndex,
                                                         std::span<uint8_t> AData)
    : TCvElektronikaKR04BRGBScreen(AWidth, AHeight, AFillIndex, AData) {
  // Rewrites the header the BRGB base constructor wrote, now with the palette flag; fill index and
  // levels are set after conversion.
  InitKR04Header(AData, KR04Flag2bpp | KR04FlagPalette, AFillIndex, AWidth, AHeight);
}

TCvElektronikaKR04EGAGigaScreen::TCvElektronikaKR04EGAGigaScreen(int32_t AWidth, int32_t AHeight, int32_t AFillIndex,
                                                                 std::span<uint8_t> AData)
    : TCvElektronikaKR04BRGBGigaScreen(AWidth, AHeight, AFillIndex, AData) {
  // As above, with the frames flag as well.
  InitKR04Header(AData, KR04Flag2bpp | KR04FlagPalette | KR04FlagFrames, AFillIndex, AWidth, AHeight);
}

// ---------------------------------------------------------------------------
// Options

TCvElektronikaKR04BWEngineOptions::TCvElektronikaKR04BWEngineOptions() {
  // The one-bit modes use a pixel aspect of their own; both share these options.
  SetPixelAspectIndex(TCvPixelAspect::pa0_7375x1);
  SetErrorDiffusion(90);
}

TCvElektronikaKR04BRGBEngineOptions::TCvElektronikaKR04BRGBEngineOptions() {
  // The two-bit BRGB modes use a wider pixel aspect and start in colour mode.
  SetPixelAspectIndex(TCvPixelAspect::pa1_475x1);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetErrorDiffusion(80);
}

void TCvElektronikaKR04BRGBGigaEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  // Shows the mixes of the four BRGB colours at the current flickering limit.
  GetKR04BRGBMixPalette(MaxFlickering(), *GetPalette());
}

TCvElektronikaKR04EGAEngineOptions::TCvElektronikaKR04EGAEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_475x1);
  SetPaletteType(TCvPaletteType::ptColored);
  SetPaletteMode(TCvPaletteMode::pmColorBrightBruteforce);
  SetErrorDiffusion(80);
}

void TCvElektronikaKR04EGAEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  // A full palette of another type is dropped and replaced, so the cast below always meets a
  // TCvPalette256.
  if (FFullPalette && !dynamic_cast<TCvPalette256*>(FFullPalette.get())) FFullPalette.reset();
  if (!FFullPalette) FFullPalette = std::make_unique<TCvPalette256>();
  // The full palette is the two-bit-per-channel set the colours are picked from.
  static_cast<TCvPalette256*>(FFullPalette.get())->FillRGB222();
}

void TCvElektronikaKR04EGAGigaEngineOptions::UpdatePalette() {
  using M = TCvPaletteMode;
  if (UpdateCount() > 0) return;
  // Refreshes the full palette first, then rebuilds the main palette from empty.
  TCvElektronikaKR04EGAEngineOptions::UpdatePalette();
  TCvPalette256* main = ClearedPalette();
  // Gray fills the four levels, the colour modes leave the main palette empty here, and any other
  // mode is refused.
  switch (PaletteMode()) {
    case M::pmGray: GetKR04GrayPalette(*main); break;
    case M::pmColorBright:
    case M::pmColorBrightBruteforce:
    case M::pmColor:
    case M::pmCustom: break;
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
  if (main->Count() > 0) {
    // The mixes are built from a copy, because BuildMixes rewrites main while reading the base
    // colours.
    const TCvPalette256 base(*main);
    main->BuildMixes(&base, MaxFlickering(), 0);
  }
}

// ---------------------------------------------------------------------------
// Conversions

namespace {

using M = TCvPaletteMode;

TCvStreamList& KR04EnsureList(TCvStreamListPtr& AStreams) {
  // The list is created only when the caller passed none; otherwise the stream is appended to the
  // list given.
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  return *AStreams;
}

// The ".krs" file of ASize bytes, added to the list; its bytes.
std::span<uint8_t> AddKR04Stream(TCvStreamListPtr& AStreams, int64_t ASize) {
  // The 64-bit size is narrowed to the 32 bits Add takes.
  TCvStream* stream = KR04EnsureList(AStreams).Add("krs", int32_t(ASize));
  return std::span<uint8_t>(stream->Memory(), size_t(stream->Size()));
}

// Fill index of the black-and-white modes: white from half the luminance on.
int32_t KR04MonoFillIndex(const TCvDestEngineOptions& AOptions) {
  const TCvLinRGBColor c = AOptions.GetFillLinRGB();
  return CvLumR * c.R + CvLumG * c.G + CvLumB * c.B >= 0.5 ? 1 : 0;
}

int32_t KR04NearestFillIndex(const TCvDestEngineOptions& AOptions, const TCvPalette256& APalette) {
  return APalette.FindNearest(AOptions.GetFillLinRGB());
}

std::unique_ptr<TCvBitmap> ConvertKR04EGA(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                          TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                          TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  const int32_t width = ABitmap32.Width(), height = ABitmap32.Height();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvPalette256 colors;
  // Candidate colours for the colour modes; the bright modes replace them with the corner set.
  colors.FillRGB222();
  const std::span<uint8_t> data = AddKR04Stream(AStreams, TCvElektronikaKR04BRGBScreen::GetSize(width, height));
  // The header starts with fill index 0; the index nearest the fill colour is written once the
  // palette is final.
  TCvElektronikaKR04EGAScreen screen(width, height, 0, data);
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();
  std::unique_ptr<TCvBitmap> result;
  switch (options.PaletteMode()) {
    case M::pmBlackWhite: {
      // The chosen pair is added to the fixed palette, which then becomes the main palette so
      // those colours reach the header.
      main->SetBlackWhite();
      int32_t a = 0, b = 0;
      fixed->AddColorPair(main, 4, a, b);
      result = image->DitherMono(ACancel, options, &screen, fixed, a, b);
      main->Assign(fixed);
      break;
    }
    case M::pmGray: {
      GetKR04GrayPalette(*main);
      int32_t a = 0, b = 0;
      // SelectPalette decides between dithering over the gray palette and a two-colour dithering
      // with a and b; either way fixed ends as the main palette.
      if (TCvDestEngine::SelectPalette(ACancel, *image, main, 4, AOptions, a, b)) {
        image->FitToOptionsPalette(options);
        result = image->DitherToPalette(ACancel, options, &screen, main, fixed);
      } else {
        result = image->DitherMono(ACancel, options, &screen, fixed, a, b);
      }
      main->Assign(fixed);
      break;
    }
    case M::pmColorBright:
    case M::pmColorBrightBruteforce:
    case M::pmColor:
    case M::pmCustom: {
      const M mode = options.PaletteMode();
      if (mode == M::pmColorBright || mode == M::pmColorBrightBruteforce) GetKR04EGACornerPalette(colors);
      // Brute force searches over the candidates, the other modes quantize them down to four
      // colours.
      if (mode == M::pmColorBrightBruteforce)
        TCvDestEngine::FindBestPalette(ACancel, *image, &colors, AProgress, AOptions);
      else
        TCvDestEngine::QuantizePalette(ACancel, *image, &colors, 4, AOptions);
      image->FitToOptionsPalette(options);
      result = image->DitherToPalette(ACancel, options, &screen, main, nullptr);
      break;
    }
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
  // The header holds four colours, so a larger palette stops the save.
  if (main->Count() > 4) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  // Fill index and levels come from the main palette as every branch leaves it.
  SetKR04HeaderMode(data, KR04NearestFillIndex(options, *main));
  WriteKR04Levels(data, *main);
  return result;
}

std::unique_ptr<TCvBitmap> ConvertKR04EGAGiga(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                              TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                              TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  const int32_t width = ABitmap32.Width(), height = ABitmap32.Height();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  const std::span<uint8_t> data =
      AddKR04Stream(AStreams, TCvElektronikaKR04BRGBGigaScreen::GetSize(width, height));
  TCvElektronikaKR04EGAGigaScreen screen(width, height, 0, data);
  TCvPalette256 colors;
  TCvPalette256 header;  // the base colours, which end in the header
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();
  const int32_t maxFlickering = options.MaxFlickering();
  std::unique_ptr<TCvBitmap> result;
  const M mode = options.PaletteMode();
  switch (mode) {
    case M::pmGray: {
      // ExtendFromPalette reports in ok whether to dither over the mixes or fall back to two
      // colours a and b.
      options.SetGrayPalette(true);
      GetKR04GrayPalette(*main);
      int32_t a = 0, b = 0;
      const bool ok = fixed->ExtendFromPalette(main, 4, a, b);
      // While dithering, header holds the mixes of the gray levels, not base colours.
      header.BuildMixes(main, maxFlickering, 0);
      if (fixed->Count() > 4) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
      if (ok) {
        // The dithering hands the screen positions in the fixed palette.
        screen.SetBaseCount(fixed->Count());
        image->FitToGivenPalette(options, header);
        result = image->DitherFlickerPalette(ACancel, options, &screen, &header, fixed);
        // main is rebuilt as mixes of the gray levels; copying them into header first avoids
        // reading main while it is rebuilt.
        header.Assign(main);
        main->BuildMixes(&header, maxFlickering, 4);
      } else {
        main->BuildMixes(fixed, maxFlickering, 4);
        result = image->DitherFlickerTwoColors(ACancel, options, &screen, main, a, b);
        header.Clear();
        header.AddColor(*fixed->PColors(a));
        header.AddColor(*fixed->PColors(b));
        main->BuildMixes(&header, maxFlickering, 4);
      }
      // In both branches the header written to the file is the fixed palette; the earlier header
      // contents only fed the mixes built into main.
      header.Assign(fixed);
      break;
    }
    case M::pmColorBright:
    case M::pmColorBrightBruteforce:
    case M::pmColor:
    case M::pmCustom: {
      // Colour and custom pick from the full two-bit-per-channel set, the two bright modes from
      // the corner set.
      if (mode == M::pmColor || mode == M::pmCustom)
        colors.FillRGB222();
      else
        GetKR04EGACornerPalette(colors);
      if (mode == M::pmColorBrightBruteforce) {
        TCvDestEngine::FindBestGigascreenPalette(ACancel, *image, &colors, AProgress, AOptions);
        // After the brute-force search, the header takes over main's colours.
        header.Assign(main);
      } else {
        TCvQuantization quantization;
        // Quantization writes up to four base colours into header, in custom mode limited by the
        // options' colour mask.
        if (mode == M::pmCustom)
          quantization.QuantizeImageMixedWithMask(ACancel, image.get(), 4, maxFlickering, false, &header, fixed,
                                                  &colors, options.ColorMask());
        else
          quantization.QuantizeImageMixed(ACancel, image.get(), 4, maxFlickering, false, &header, fixed, &colors);
      }
      if (header.Count() > 4) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
      // main becomes the mix palette the dithering works over.
      main->BuildMixes(&header, maxFlickering, 0);
      // The pair codes count the base colours the mixes were built from.
      screen.SetBaseCount(header.Count());
      image->FitToGivenPalette(options, header);
      result = image->DitherFlickerPalette(ACancel, options, &screen, main, nullptr);
      main->BuildMixes(&header, maxFlickering, 4);
      break;
    }
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
  // Both branches must leave at most four base colours for the header.
  if (header.Count() > 4) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  SetKR04HeaderMode(data, KR04NearestFillIndex(options, header));
  WriteKR04Levels(data, header);
  return result;
}

std::unique_ptr<TCvBitmap> ConvertKR04BRGB(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                           TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  const int32_t width = ABitmap32.Width(), height = ABitmap32.Height();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvPalette256* main = options.GetPalette();
  // The palette is the fixed four BRGB colours, whatever the options held.
  GetKR04BRGBPalette(*main);
  const std::span<uint8_t> data = AddKR04Stream(AStreams, TCvElektronikaKR04BRGBScreen::GetSize(width, height));
  TCvElektronikaKR04BRGBScreen screen(width, height, KR04NearestFillIndex(options, *main), data);
  switch (options.PaletteMode()) {
    // Black and white dithers between entries 0 and 2 of the four, black and green.
    case M::pmBlackWhite: return image->DitherMono(ACancel, options, &screen, main, 0, 2);
    case M::pmColor:
      image->FitToOptionsPalette(options);
      return image->DitherToPalette(ACancel, options, &screen, main, nullptr);
    // Gray and every other mode are refused by the single-frame BRGB writer.
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

std::unique_ptr<TCvBitmap> ConvertKR04BRGBGiga(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                               TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  const int32_t width = ABitmap32.Width(), height = ABitmap32.Height();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvPalette256* main = options.GetPalette();
  GetKR04BRGBPalette(*main);
  // The fill index is found among the four base colours, before main is replaced by their mixes.
  const int32_t fill = KR04NearestFillIndex(options, *main);
  GetKR04BRGBMixPalette(options.MaxFlickering(), *main);
  const std::span<uint8_t> data =
      AddKR04Stream(AStreams, TCvElektronikaKR04BRGBGigaScreen::GetSize(width, height));
  TCvElektronikaKR04BRGBGigaScreen screen(width, height, fill, data);
  switch (options.PaletteMode()) {
    // Gray flickers between mix entries 0 and 2.
    case M::pmGray: return image->DitherFlickerTwoColors(ACancel, options, &screen, main, 0, 2);
    case M::pmColor:
      image->FitToOptionsPalette(options);
      return image->DitherFlickerPalette(ACancel, options, &screen, main, nullptr);
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Engines

#define CV_KR04_ENGINE_CLASS_OPS(NAME, MODE_NAME, OPTIONS)                                                  \
  std::string NAME::GetModeName() const { return MODE_NAME; }                                              \
  std::unique_ptr<TCvDestEngineOptions> NAME::CreateOptions() { return TCvDestEngineOptions::Create<OPTIONS>(); }

// Each line defines GetModeName and CreateOptions for one engine; the two black-and-white engines
// share one options class.
CV_KR04_ENGINE_CLASS_OPS(TCvElektronikaKR04EGAEngine, "240x224x2 EGA", TCvElektronikaKR04EGAEngineOptions)
CV_KR04_ENGINE_CLASS_OPS(TCvElektronikaKR04EGAGigaEngine, "240x224x2@2 EGA Gigascreen",
                         TCvElektronikaKR04EGAGigaEngineOptions)
CV_KR04_ENGINE_CLASS_OPS(TCvElektronikaKR04BRGBEngine, "240x224x2 BRGB", TCvElektronikaKR04BRGBEngineOptions)
CV_KR04_ENGINE_CLASS_OPS(TCvElektronikaKR04BRGBGigaEngine, "240x224x2@2 BRGB Gigascreen",
                         TCvElektronikaKR04BRGBGigaEngineOptions)
CV_KR04_ENGINE_CLASS_OPS(TCvElektronikaKR04BWEngine, "480x224x1", TCvElektronikaKR04BWEngineOptions)
CV_KR04_ENGINE_CLASS_OPS(TCvElektronikaKR04BWGigaEngine, "480x224x1@2 Gigascreen", TCvElektronikaKR04BWEngineOptions)

#undef CV_KR04_ENGINE_CLASS_OPS

namespace {

// The header keeps each side in a 16-bit word, and a side of 0 is no picture.
void CheckKR04Size(const TBitmap32& ABitmap32) {
  CheckDestPictureSize("An Elektronika KR-04 picture", ABitmap32.Width(), ABitmap32.Height(), 0xFFFF, 0xFFFF);
}

}  // namespace

std::unique_ptr<TCvBitmap> TCvElektronikaKR04EGAEngine::Convert(const std::atomic<bool>* ACancel,
                                                                const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                                TCvDestProgress* AProgress,
                                                                TCvStreamListPtr& AStreams) const {
  // The size is checked before any image or stream is created; the other engines do the same.
  CheckKR04Size(ABitmap32);
  return ConvertKR04EGA(ACancel, ABitmap32, AOptions, AProgress, AStreams);
}

std::unique_ptr<TCvBitmap> TCvElektronikaKR04EGAGigaEngine::Convert(const std::atomic<bool>* ACancel,
                                                                    const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                    const TCvPalette256*,
                                                                    TCvDestEngineOptions* AOptions,
                                                                    TCvDestProgress* AProgress,
                                                                    TCvStreamListPtr& AStreams) const {
  CheckKR04Size(ABitmap32);
  return ConvertKR04EGAGiga(ACancel, ABitmap32, AOptions, AProgress, AStreams);
}

std::unique_ptr<TCvBitmap> TCvElektronikaKR04BRGBEngine::Convert(const std::atomic<bool>* ACancel,
                                                                 const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                 const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                                 TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  CheckKR04Size(ABitmap32);
  return ConvertKR04BRGB(ACancel, ABitmap32, AOptions, AStreams);
}

std::unique_ptr<TCvBitmap> TCvElektronikaKR04BRGBGigaEngine::Convert(const std::atomic<bool>* ACancel,
                                                                     const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                     const TCvPalette256*,
                                                                     TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                                     TCvStreamListPtr& AStreams) const {
  CheckKR04Size(ABitmap32);
  return ConvertKR04BRGBGiga(ACancel, ABitmap32, AOptions, AStreams);
}

std::unique_ptr<TCvBitmap> TCvElektronikaKR04BWEngine::Convert(const std::atomic<bool>* ACancel,
                                                               const TBitmap32& ABitmap32, const TCvPalette256*,
                                                               const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                               TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  CheckKR04Size(ABitmap32);
  if (!AOptions) RaiseInternalError();
  const int32_t width = ABitmap32.Width(), height = ABitmap32.Height();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  const std::span<uint8_t> data = AddKR04Stream(AStreams, TCvElektronikaKR04BWScreen::GetSize(width, height));
  // The header's fill index is white or black by the fill colour's luminance.
  TCvElektronikaKR04BWScreen screen(width, height, KR04MonoFillIndex(*AOptions), data);
  return image->DitherMono(ACancel, *AOptions, &screen, nullptr, 0, 1);
}

std::unique_ptr<TCvBitmap> TCvElektronikaKR04BWGigaEngine::Convert(const std::atomic<bool>* ACancel,
                                                                   const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                   const TCvPalette256*,
                                                                   TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                                   TCvStreamListPtr& AStreams) const {
  CheckKR04Size(ABitmap32);
  if (!AOptions) RaiseInternalError();
  const int32_t width = ABitmap32.Width(), height = ABitmap32.Height();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  const std::span<uint8_t> data = AddKR04Stream(AStreams, TCvElektronikaKR04BWGigaScreen::GetSize(width, height));
  TCvElektronikaKR04BWGigaScreen screen(width, height, KR04MonoFillIndex(*AOptions), data);
  // The screen takes two-bit values and splits them into one bit per frame.
  return image->DitherFlickerBW(ACancel, *AOptions, &screen);
}

}  // namespace CvSavePlatformElektronikaKR04

void RegisterElektronikaKR04Engines() {
  using namespace CvSavePlatformElektronikaKR04;
  // Registration order: EGA, EGA Gigascreen, BRGB, BRGB Gigascreen, then the two black-and-white
  // engines.
  RegisterDestEngine<TCvElektronikaKR04EGAEngine>();
  RegisterDestEngine<TCvElektronikaKR04EGAGigaEngine>();
  RegisterDestEngine<TCvElektronikaKR04BRGBEngine>();
  RegisterDestEngine<TCvElektronikaKR04BRGBGigaEngine>();
  RegisterDestEngine<TCvElektronikaKR04BWEngine>();
  RegisterDestEngine<TCvElektronikaKR04BWGigaEngine>();
}
