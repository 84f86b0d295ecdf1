/*
 * Writes Agat .fil files. A TCvFilStream holds the picture data between a header and a trailer. A
 * TCvAgatScreen packs dithered pixel values into that data: 1, 2 or 4 bits per pixel, optionally
 * interleaved rows, and for two-frame modes a pair code split across two frames. Each engine's
 * Convert creates its stream or streams through CreateScreen or CreateGigaStreams, dithers the
 * image into the screen, then writes the palette into the trailer. Two-frame conversions finally
 * copy each half of the main data into the "0.fil" and "1.fil" sub-streams.
 */
#include "platforms/eastern/CvSavePlatformAgat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvPaletteSets.h"
#include "core/CvRound.h"
#include "platforms/eastern/CvPlatformAgat.h"
#include "reduction/CvQuantization.h"

namespace CvSavePlatformAgat {

using namespace CvPlatformAgat;

// The header stores the data size in 16 bits, so any size outside 0 to 65535 is rejected. The
// stream ends up as header, ADataSize bytes of data, then trailer, FilFrameSize bytes of frame in
// all.
void TCvFilStream::InitFil(int32_t ADataSize, uint8_t AMode, uint8_t AFlags, std::string_view AComment) {
  if (ADataSize < 0 || ADataSize > 0xFFFF) RaiseInternalError();
  SetSize(0);
  SetSize(int64_t(ADataSize) + FilFrameSize);
  SetPosition(0);
  InitFilHeader({GetHeader(), size_t(FilHeaderSize)}, uint16_t(ADataSize));
  InitFilTrailer({GetTrailer(), size_t(FilTrailerSize)}, AMode, AFlags, AComment);
}

// Raises until InitFil has sized the stream; the header is the first FilHeaderSize bytes.
uint8_t* TCvFilStream::GetHeader() {
  if (Size() < FilFrameSize) RaiseInternalError();
  return Memory();
}

// The trailer is the last FilTrailerSize bytes, so its address moves if the stream is resized.
uint8_t* TCvFilStream::GetTrailer() {
  if (Size() < FilFrameSize) RaiseInternalError();
  return Memory() + Size() - FilTrailerSize;
}

// Only the part after the last dot is dropped, so "a.b.fil" becomes "a.b". The name is converted
// to Agat codes and cut to FilNameSize characters, and header bytes past a shorter name are left
// as InitFil wrote them. Must follow InitFil, because GetHeader raises on a stream that has not
// been sized.
void TCvFilStream::SetFileName(const std::string& AFileName) {
  std::string_view name = AFileName;
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  const std::u16string units = AgatUtf8ToUnits(name);
  uint8_t* header = GetHeader();
  const size_t n = std::min(units.size(), size_t(FilNameSize));
  for (size_t i = 0; i < n; ++i) header[i] = AgatCharToCode(units[i]);
}

}  // namespace CvSavePlatformAgat

// ---------------------------------------------------------------------------
// The Agat writers

namespace CvSavePlatformAgat {

using T = TCvPaletteType;
using M = TCvPaletteMode;

// ---------------------------------------------------------------------------
// Screens

TCvAgatScreen::TCvAgatScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData, int32_t ABits,
                             bool AInterleaved, int32_t APairBase, int32_t AFrameBytes)
    : TCvBitmapData(AWidth, AHeight, AData),
      FBits(ABits),
      FInterleaved(AInterleaved),
      FPairBase(APairBase),
      FFrameBytes(AFrameBytes) {
  // Only 1, 2 and 4 bits per pixel fit whole pixels in a byte. A line takes AWidth * ABits / 8
  // bytes, for example 128 * 4 / 8 = 64.
  if (ABits != 1 && ABits != 2 && ABits != 4) RaiseInternalError();
  SetBytesPerLine(AWidth * ABits / 8);
  // A pair base of 0 marks a single-frame view; SetPixel then writes the colour unsplit.
  if (APairBase < 0 || AFrameBytes < 0) RaiseInternalError();
}

// Only a view with a second frame can split pair codes, and the base must be at least 1 because
// SetPixel divides by it.
void TCvAgatScreen::SetPairBase(int32_t AValue) {
  if (AValue < 1 || FFrameBytes == 0) RaiseInternalError();
  FPairBase = AValue;
}

// With interleaving, even lines fill the first half of the frame and odd lines the second: for
// height 256 and Y = 5, row = 2 + 128 = 130. Pixels are packed high bits first. With 4 bits, X = 2
// lands in the high nibble of byte 1 (shift 4), and X = 3 in its low nibble (shift 0).
void TCvAgatScreen::PutValue(size_t AFrameOffset, int32_t X, int32_t Y, int32_t AValue) {
  const int32_t half = Height() / 2;
  const int32_t row = FInterleaved ? Y / 2 + (Y % 2) * half : Y;
  const int32_t perByte = 8 / FBits;
  uint8_t& b = ByteAt(AFrameOffset + size_t(row) * size_t(BytesPerLine()) + size_t(X / perByte));
  const int32_t shift = 8 - FBits * (X % perByte + 1);
  const int32_t mask = ((1 << FBits) - 1) << shift;
  // A 1-bit pixel is lit by any colour but 0.
  const int32_t value = FBits == 1 ? (AValue != 0 ? 1 : 0) : AValue & ((1 << FBits) - 1);
  b = uint8_t((b & ~mask) | (value << shift));
}

// In a two-frame view AColor is a pair code: frame 0 gets the quotient and frame 1, FFrameBytes
// further on, the remainder. With base 16, code 37 writes 2 and 5.
void TCvAgatScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  if (FPairBase == 0) {
    PutValue(0, X, Y, AColor);
  } else {
    PutValue(0, X, Y, AColor / FPairBase);
    PutValue(size_t(FFrameBytes), X, Y, AColor % FPairBase);
  }
}

// 8192 bytes hold the 128 x 128 x 4-bit pixels, followed by 32 bands of 8 colours x 3 level
// indexes (768 bytes); 8960 in all, the size the PCHG engine passes to InitFil.
TCvAgat7_128x128PCHGScreen::TCvAgat7_128x128PCHGScreen(std::span<uint8_t> AData)
    : TCvAgatScreen(128, 128, AData, 4, false), FData(AData) {
  if (AData.size() < 8192 + 32 * 24) RaiseInternalError();
}

// A band is four lines, so Y & 4 is set on every odd band. Colour k of an odd band's palette is
// stored as code k + 8, alternating the two halves of the sixteen codes between bands.
void TCvAgat7_128x128PCHGScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  TCvAgatScreen::SetPixel(X, Y, (Y & 4) ? AColor + 8 : AColor);
}

// Each colour's RGB444 level indexes go to 8192 + band * 24 + k * 3. A band with fewer than 8
// colours leaves the remaining slots as they were.
void TCvAgat7_128x128PCHGScreen::SetBandPalette(int32_t ABand, const TCvPaletteRGB& AColors,
                                                const TCvPalette256& APalette) {
  if (ABand < 0 || ABand >= 32 || APalette.Count() > 8) RaiseInternalError();
  for (int32_t k = 0; k < APalette.Count(); ++k) {
    uint8_t r = 0, g = 0, b = 0;
    AColors.GetLevelIndexes(APalette.GetStdRGB(k), r, g, b);
    const size_t at = 8192 + size_t(ABand) * 24 + size_t(k) * 3;
    FData[at] = r;
    FData[at + 1] = g;
    FData[at + 2] = b;
  }
}

// ---------------------------------------------------------------------------
// Options

TCvAgat7Engine64x64Options::TCvAgat7Engine64x64Options(bool AGigascreen) : FGigascreen(AGigascreen) {
  // Defaults for the 4-bit modes: the 16-colour palette in colour mode at a 4:3 pixel aspect. The
  // 128x256 options inherit these and change only the aspect.
  SetPaletteType(T::ptColored16);
  SetPaletteMode(M::pmColor);
  SetPixelAspectIndex(TCvPixelAspect::pa4x3);
}

TCvAgat7Engine128x256Options::TCvAgat7Engine128x256Options(bool AGigascreen)
    : TCvAgat7Engine64x64Options(AGigascreen) {
  SetPixelAspectIndex(TCvPixelAspect::pa8x3);
}

// Keeps the inherited defaults apart from the palette mode, which starts as black/white.
TCvAgat7Engine256x256Options::TCvAgat7Engine256x256Options() { SetPaletteMode(M::pmBlackWhite); }

// Defaults for the 2-bit mode: the BRGB palette, brute-force search, 80% error diffusion. FMixSize
// 4 makes UpdatePalette's 4096-colour gray preview use four grays and is passed to BuildMixes for
// two-frame previews.
TCvAgat9Engine256x256Options::TCvAgat9Engine256x256Options(bool AGigascreen)
    : TCvAgat7Engine64x64Options(AGigascreen) {
  SetPaletteType(T::ptColoredBRGB);
  SetPaletteMode(M::pmColorBrightBruteforce);
  SetErrorDiffusion(80);
  FMixSize = 4;
}

TCvAgat9Engine512x256Options::TCvAgat9Engine512x256Options() {
  SetPaletteType(T::ptColored16);
  SetPixelAspectIndex(TCvPixelAspect::pa2x3);
  SetErrorDiffusion(90);
}

namespace {

// The palette types whose colours MakeAgatPalette and its black/white and gray companions build
// directly.
bool IsAgatSaveStandardType(T AType) {
  switch (AType) {
    case T::ptColored15:
    case T::ptColored8:
    case T::ptColored16:
    case T::ptColoredBRGB:
    case T::ptColoredWRGB:
    case T::ptGray8:
    case T::ptGray16:
    case T::ptGrayBRGB:
    case T::ptGrayWRGB: return true;
    default: return false;
  }
}

// Modes whose palette is searched or chosen at conversion time; pmCustom counts here but not in
// IsAgatSaveQuantizing.
bool IsAgatSaveSearchMode(M AMode) {
  return AMode == M::pmColorBright || AMode == M::pmColorBrightBruteforce || AMode == M::pmColor ||
         AMode == M::pmCustom;
}

[[noreturn]] void AgatSaveBadParameter() { RaiseOSError(ERROR_INVALID_PARAMETER_CODE); }

}  // namespace

// Skipped while an update batch is open (UpdateCount above 0). For the standard types, main gets
// the fixed Agat palette for the mode. For 4096 colours, black/white takes the first and last
// RGB444 entries. Gray takes black, the entries nearest linear 1/3 and 2/3, and white when
// FMixSize is 4, otherwise sixteen sRGB grays. The search modes leave main empty. Any other type
// or mode raises.
void TCvAgat7Engine64x64Options::UpdatePalette() {
  if (UpdateCount() > 0) return;
  FFullPalette.reset();
  const T type = PaletteType();
  const M mode = PaletteMode();
  std::unique_ptr<TCvPaletteRGB> working;
  // Only the 4096-colour branch reads working, so it is null for every other type and FFullPalette
  // ends up null for them.
  if (type == T::ptColored4096) working = TCvPaletteRGB::Create(T::ptRGB444, false);
  TCvPalette256* main = ClearedPalette();
  if (IsAgatSaveStandardType(type)) {
    if (mode == M::pmBlackWhite)
      CvPlatformAgat::MakeAgatBlackWhitePalette(*main, type);
    else if (mode == M::pmGray)
      CvPlatformAgat::MakeAgatGrayPalette(*main, type);
    else if (IsAgatSaveSearchMode(mode))
      CvPlatformAgat::MakeAgatPalette(*main, type);
    else
      AgatSaveBadParameter();
  } else if (type == T::ptColored4096) {
    if (mode == M::pmBlackWhite) {
      main->AddStdRGB(working->GetStdRGB(0));
      main->AddStdRGB(working->GetStdRGB(working->GetCount() - 1));
    } else if (mode == M::pmGray) {
      if (FMixSize == 4) {
        main->AddStdRGB(working->GetStdRGB(0));
        for (double level : {1.0 / 3.0, 2.0 / 3.0})
          main->AddStdRGB(working->GetStdRGB(working->FindNearest(TCvLinRGBColor{level, level, level})));
        main->AddStdRGB(working->GetStdRGB(working->GetCount() - 1));
      } else {
        // i * 17 spreads the sixteen grays evenly over 0 to 255.
        for (int32_t i = 0; i < 16; ++i) main->AddStdRGB({uint8_t(i * 17), uint8_t(i * 17), uint8_t(i * 17)});
      }
    } else if (!IsAgatSaveSearchMode(mode)) {
      AgatSaveBadParameter();
    }
  } else {
    AgatSaveBadParameter();
  }
  // For two-frame modes the preview shows the mixes of the chosen colours, built from a copy of
  // main since main itself is refilled. An empty main, as in the 4096-colour search modes, stays
  // empty.
  if (FGigascreen && main->Count() > 0) {
    TCvPalette256 copy;
    copy.Assign(main);
    main->BuildMixes(&copy, MaxFlickering(), FMixSize);
  }
  FFullPalette = std::move(working);
}

// Trailer flags for the 4-bit modes: 0xF0 for 4096 colours, 0x80 for both gray types, 0 otherwise.
// The screen macros pass the result to InitFil.
uint8_t AgatFlags4(T AType) {
  if (AType == T::ptColored4096) return 0xF0;
  if (AType == T::ptGray8 || AType == T::ptGray16) return 0x80;
  return 0;
}

// Trailer flags for the 2-bit mode; types not listed, BRGB among them, get 0.
uint8_t AgatFlags2(T AType) {
  switch (AType) {
    case T::ptColoredWRGB: return 0x10;
    case T::ptColored4096: return 0xF0;
    case T::ptGrayBRGB: return 0x80;
    case T::ptGrayWRGB: return 0x90;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// The band image

std::unique_ptr<TCvBitmap24> TCvAgat7_128x128PCHGImage::Convert(const std::atomic<bool>* ACancel,
                                                               TCvDestEngineOptions& AOptions,
                                                               TCvAgat7_128x128PCHGScreen& AScreen) {
  // Converts the 128 x 128 image band by band. Each four-line band is quantized to at most 8
  // RGB444 colours, which are written into the screen's band table, and the band's pixels are then
  // dithered to those colours.
  SetTotalError(0.0);
  const TCvDitherMethod method = AOptions.DitherMethod();
  const bool ordered = AOptions.IsOrderedDither();
  // Ordered dithering turns serpentine off in the caller's options object too, not just for this
  // run.
  if (ordered) AOptions.SetSerpentine(false);
  const bool serpentine = AOptions.Serpentine();
  const double strength = AOptions.ErrorDiffusion() / 100.0;
  FUsedColors = std::make_unique<TCvPalette256>();
  auto result = std::make_unique<TCvBitmap24>(Width(), Height());
  const std::unique_ptr<TCvPaletteRGB> levels = TCvPaletteRGB::Create(T::ptRGB444, false);
  TCvPalette256 band;
  TCvImage window(Width(), 4);
  TCvQuantization quantization;
  const int32_t extra = AOptions.PrevLines();
  SetMirrored(false);
  try {
    for (int32_t b = 0; b < Height() / 4; ++b) {
      CheckAbort(ACancel);
      int32_t first = 4 * b - extra, count = 2 * extra + 4;
      if (first < 0) {
        count += first;
        first = 0;
      }
      if (first + count > Height()) count = Height() - first;
      window.SetHeight(count);
      window.CopyRowsFrom(*this, first, count);
      // The band table must be filled before any pixel of the band is stored, since the pixels
      // hold indexes into it.
      quantization.QuantizeImage(ACancel, &window, 8, false, &band, nullptr, levels.get());
      AScreen.SetBandPalette(b, *levels, band);
      // The band palette's caches are filled before the FindNearest lookups below use it.
      band.FillCaches();
      if (ordered) PrepareOrdered(&band, false);
      for (int32_t y = 4 * b; y < 4 * b + 4; ++y) {
        // Serpentine flips Mirrored after each line; the result and the screen take the same
        // state, so both map X the same way as the source.
        result->SetMirrored(Mirrored());
        AScreen.SetMirrored(Mirrored());
        for (int32_t x = 0; x < Width(); ++x) {
          CheckAbort(ACancel);
          TCvColor* p = GetPixels(x, y);
          TCvLinRGBColor target;
          if (ordered)
            OrderedOffset(target, x, y, method, strength, false, p);
          else
            target = p->GetLinRGB();
          // The qualified call runs TCvPalette256's own FindNearest, even if the palette type
          // overrides it. k ranges over the band's up to 8 colours.
          const int32_t k = band.TCvPalette256::FindNearest(target);
          const TCvStdRGBColor color = band.GetStdRGB(k);
          result->SetPixel(x, y, int32_t((uint32_t(color.R) << 16) | (uint32_t(color.G) << 8) | color.B));
          // Collects the distinct output colours. Once ETooManyColors is thrown the list is
          // dropped and stays null for the rest of the run, so the caller keeps its own palette.
          if (FUsedColors) {
            try {
              FUsedColors->IndexOfOrAddStdRGB(color);
            } catch (const ETooManyColors&) {
              FUsedColors.reset();
            }
          }
          AScreen.SetPixel(x, y, k);
          const TCvLinRGBColor chosen = band.GetLinRGB(k);
          const TCvLinRGBColor before = p->GetLinRGB();
          // The error is measured against the pixel's value before replacement; the scaled
          // difference then spreads to neighbours still to be visited.
          AddError(before, chosen);
          p->SetLinRGB(chosen);
          DiffuseErrorRGB(x, y, method,
                          {(before.R - chosen.R) * strength, (before.G - chosen.G) * strength,
                           (before.B - chosen.B) * strength});
        }
        if (serpentine) SetMirrored(!Mirrored());
      }
    }
    if (FUsedColors) FUsedColors->SortByLuminance(0);
  } catch (...) {
    AScreen.SetMirrored(false);
    throw;
  }
  result->SetMirrored(false);
  AScreen.SetMirrored(false);
  return result;
}

// ---------------------------------------------------------------------------
// Conversions

namespace {

// Creates the stream list on first use, so AStreams may come in null.
TCvStreamList& AgatSaveEnsureList(TCvAgatStreamListPtr& AStreams) {
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  return *AStreams;
}

// The span skips the header and excludes the trailer, so it is valid only after InitFil.
std::span<uint8_t> AgatSaveData(TCvFilStream& AStream) {
  return {AStream.Memory() + FilHeaderSize, size_t(AStream.Size() - FilFrameSize)};
}

std::span<uint8_t> AgatSaveTrailer(TCvFilStream& AStream) { return {AStream.GetTrailer(), size_t(FilTrailerSize)}; }

TCvDestEngineOptions& AgatSaveOptions(TCvDestEngineOptions* AOptions) {
  if (!AOptions) RaiseInternalError();
  return *AOptions;
}

// The stream, added to the list, and its view.
std::unique_ptr<TCvAgatScreen> AgatSaveSingleStream(const TCvAgatEngine& AEngine, const TCvDestEngineOptions& AOptions,
                                                TCvAgatStreamListPtr& AStreams, TCvFilStream*& AStream) {
  // Only single-frame engines may use this: two-frame engines' CreateScreen returns null, which
  // raises here. The list takes ownership, and AStream stays valid for as long as the list holds
  // the stream.
  auto stream = std::make_unique<TCvFilStream>("fil");
  std::unique_ptr<TCvAgatScreen> screen = AEngine.CreateScreen(*stream, AOptions);
  if (!screen) RaiseInternalError();
  AStream = stream.get();
  AgatSaveEnsureList(AStreams).AddStream(std::move(stream));
  return screen;
}

// The first half of the two-frame data into frame 0, the second into
// frame 1, and APalette into all three trailers.
void AgatSaveFinishFrames(TCvFilStream& AMain, TCvFilStream& AFrame0, TCvFilStream& AFrame1,
                      const TCvPalette256& APalette, bool ATwoBit) {
  // The main data must be exactly twice each frame's size; for 128x128 it is 16384 bytes against
  // 8192 per frame. Frame 1's values start at DataSize in the main stream, so the halves line up
  // with the two frames.
  const std::span<uint8_t> data = AgatSaveData(AMain);
  const std::span<uint8_t> d0 = AgatSaveData(AFrame0), d1 = AgatSaveData(AFrame1);
  if (data.size() != d0.size() + d1.size() || d0.size() != d1.size()) RaiseInternalError();
  std::copy_n(data.begin(), d0.size(), d0.begin());
  std::copy_n(data.begin() + std::ptrdiff_t(d0.size()), d1.size(), d1.begin());
  // The main stream and both frame files all carry the same palette, written by the 4-entry writer
  // for 2-bit modes and by the 16-entry writer otherwise.
  for (TCvFilStream* s : {&AMain, &AFrame0, &AFrame1}) {
    if (ATwoBit)
      WriteFilPalette4(AgatSaveTrailer(*s), APalette);
    else
      WriteFilPalette16(AgatSaveTrailer(*s), APalette);
  }
}

// The N a two-frame dithering splits its pair codes by.
int32_t AgatSavePairBase(const TCvPalette256& APairs, const TCvPalette256* AFramePalette) {
  // With a frame palette, N is its colour count. Otherwise the pair palette must hold N x N mixes:
  // 256 pairs give 16 and 16 pairs give 4, while a count such as 20 raises.
  if (AFramePalette) return AFramePalette->Count();
  const int32_t n = CvRound(std::sqrt(double(APairs.Count())));
  if (n < 1 || n * n != APairs.Count()) RaiseInternalError();
  return n;
}

std::unique_ptr<TCvBitmap> AgatSaveFlicker(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions,
                                       TCvImage& AImage, TCvAgatScreen& AScreen, const TCvPalette256* AFramePalette) {
  const TCvPalette256* pairs = AOptions.GetPalette();
  // The base must be set before dithering, because SetPixel splits every code by it.
  AScreen.SetPairBase(AgatSavePairBase(*pairs, AFramePalette));
  return AImage.DitherFlickerPalette(ACancel, AOptions, &AScreen, pairs, AFramePalette);
}

std::unique_ptr<TCvBitmap> AgatSaveFlickerTwo(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions,
                                          TCvImage& AImage, TCvAgatScreen& AScreen, int32_t AColor0,
                                          int32_t AColor1) {
  const TCvPalette256* pairs = AOptions.GetPalette();
  AScreen.SetPairBase(AgatSavePairBase(*pairs, nullptr));
  return AImage.DitherFlickerTwoColors(ACancel, AOptions, &AScreen, pairs, AColor0, AColor1);
}

// The modes whose colours are found at conversion time; pmCustom is not among them.
bool IsAgatSaveQuantizing(M AMode) {
  return AMode == M::pmColorBright || AMode == M::pmColorBrightBruteforce || AMode == M::pmColor;
}

// The 4-bit and 2-bit single-frame conversion; AColors 16 or 4.
std::unique_ptr<TCvBitmap> AgatSaveConvertColor(const TCvAgatEngine& AEngine, int32_t AColors,
                                            const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                            TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                            TCvAgatStreamListPtr& AStreams) {
  const T type = AOptions.PaletteType();
  const M mode = AOptions.PaletteMode();
  const bool twoBit = AColors == 4;
  // The fixed-palette check runs before any stream is added to AStreams.
  if (type == T::ptColored4096 && IsAgatSaveQuantizing(mode)) CheckFixedPalette(AOptions, AColors);
  TCvFilStream* stream = nullptr;
  std::unique_ptr<TCvAgatScreen> screen = AgatSaveSingleStream(AEngine, AOptions, AStreams, stream);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &AOptions);
  TCvPalette256* main = AOptions.GetPalette();
  TCvPalette256* fixed = AOptions.GetFixedPalette();
  std::unique_ptr<TCvBitmap> result;
  const TCvPalette256* trailer = main;
  TCvPalette256 P;
  // Standard types depend on depth: BRGB, WRGB and their gray forms for 2 bits; 15, 8, 16 and the
  // two grays for 4 bits. A type standard only at the other depth falls through to the 4096-colour
  // test and otherwise raises.
  const bool standard = twoBit ? (type == T::ptColoredBRGB || type == T::ptColoredWRGB ||
                                  type == T::ptGrayBRGB || type == T::ptGrayWRGB)
                               : (type == T::ptColored15 || type == T::ptColored8 || type == T::ptColored16 ||
                                  type == T::ptGray8 || type == T::ptGray16);
  if (standard) {
    // The 15-colour palette maps onto the hardware's 16, never using 8.
    MakeAgatPalette(P, type == T::ptColored15 ? T::ptColored16 : type);
    const bool grayType = type == T::ptGray8 || type == T::ptGray16 || type == T::ptGrayBRGB ||
                          type == T::ptGrayWRGB;
    // Gray types, and gray mode on any type, mark the options as gray.
    if (grayType || mode == M::pmGray) AOptions.SetGrayPalette(true);
    // For these colour types gray mode dithers between the darkest and brightest entries of P
    // only: BRGB or WRGB at 2 bits, 8 colours at 4 bits.
    const bool monoGray = twoBit ? (type == T::ptColoredBRGB || type == T::ptColoredWRGB) : type == T::ptColored8;
    if (mode == M::pmBlackWhite || (mode == M::pmGray && monoGray)) {
      int32_t dark = 0, bright = 0;
      double range = 0;
      P.GetLuminanceRange(dark, bright, range);
      result = image->DitherMono(ACancel, AOptions, screen.get(), &P, dark, bright);
    } else {
      // main is passed as the display palette and P as the hardware palette the stored indexes
      // refer to.
      result = image->DitherToPalette(ACancel, AOptions, screen.get(), main, &P);
    }
    // For standard types the trailer gets the hardware palette P, not main.
    trailer = &P;
  } else if (type == T::ptColored4096) {
    const std::unique_ptr<TCvPaletteRGB> W = TCvPaletteRGB::Create(T::ptRGB444, mode == M::pmGray);
    switch (mode) {
      case M::pmBlackWhite: {
        int32_t i0 = 0, i1 = 0;
        // AddColorPair gives the indexes of the two colours in fixed. Main then takes fixed's
        // contents, so the trailer written from main matches the indexes stored.
        fixed->AddColorPair(main, AColors, i0, i1);
        result = image->DitherMono(ACancel, AOptions, screen.get(), fixed, i0, i1);
        main->Assign(fixed);
        break;
      }
      case M::pmGray: {
        int32_t dark = 0, bright = 0;
        // SelectPalette decides between a full dither to fixed and a two-level dither between dark
        // and bright. Either way main then takes fixed's contents, so the trailer holds fixed.
        if (TCvDestEngine::SelectPalette(ACancel, *image, W->GrayPalette(), AColors, &AOptions, dark, bright))
          result = image->DitherToPalette(ACancel, AOptions, screen.get(), main, fixed);
        else
          // The trailer holds the whole fixed palette, so the pixels take the
          // pair's own indexes, as the preview does.
          result = image->DitherMono(ACancel, AOptions, screen.get(), fixed, dark, bright);
        main->Assign(fixed);
        break;
      }
      case M::pmColorBright:
      case M::pmColorBrightBruteforce: {
        // The bright modes exist only for 2-bit output; 4-bit output raises here.
        if (!twoBit) AgatSaveBadParameter();
        TCvPalette256 corners;
        // FillCorners16 builds the corner colours from the RGB444 levels; the bright modes choose
        // among these rather than from the full RGB444 palette.
        corners.FillCorners16(W.get());
        if (mode == M::pmColorBright)
          TCvDestEngine::QuantizePalette(ACancel, *image, &corners, AColors, &AOptions);
        else
          TCvDestEngine::FindBestPalette(ACancel, *image, &corners, AProgress, &AOptions);
        // The image is fitted to the options palette the search just produced, before dithering to
        // it.
        image->FitToOptionsPalette(AOptions);
        result = image->DitherToPalette(ACancel, AOptions, screen.get(), main, nullptr);
        break;
      }
      case M::pmColor:
        TCvDestEngine::QuantizePalette(ACancel, *image, W.get(), AColors, &AOptions);
        image->FitToOptionsPalette(AOptions);
        result = image->DitherToPalette(ACancel, AOptions, screen.get(), main, nullptr);
        break;
      default: AgatSaveBadParameter();
    }
  } else {
    AgatSaveBadParameter();
  }
  // The trailer is written last, after the branches have settled its palette. For the 4096-colour
  // path it stays main, which that path filled or searched.
  if (twoBit)
    WriteFilPalette4(AgatSaveTrailer(*stream), *trailer);
  else
    WriteFilPalette16(AgatSaveTrailer(*stream), *trailer);
  return result;
}

// The 4-bit and 2-bit two-frame conversion; AColors 16 or 4.
std::unique_ptr<TCvBitmap> AgatSaveConvertColorGiga(int32_t AColors, const std::atomic<bool>* ACancel,
                                                    const TBitmap32& ABitmap32, TCvDestEngineOptions& AOptions,
                                                    TCvDestProgress* AProgress, TCvFilStream*& AMain,
                                                TCvFilStream*& AFrame0, TCvFilStream*& AFrame1,
                                                std::unique_ptr<TCvAgatScreen> AScreen) {
  const T type = AOptions.PaletteType();
  const M mode = AOptions.PaletteMode();
  const bool twoBit = AColors == 4;
  // mf, the options' maximum flickering, is passed to every BuildMixes and to the mixed
  // quantization below.
  const int32_t mf = AOptions.MaxFlickering();
  if (type == T::ptColored4096 && IsAgatSaveQuantizing(mode)) CheckFixedPalette(AOptions, AColors);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &AOptions);
  TCvPalette256* main = AOptions.GetPalette();
  TCvPalette256* fixed = AOptions.GetFixedPalette();
  std::unique_ptr<TCvBitmap> result;
  TCvPalette256 P;
  // The trailer defaults to the hardware palette P; the 4096-colour path switches it to fixed.
  const TCvPalette256* trailer = &P;
  // 15 colours is excluded: the 4-bit two-frame Convert rejects it before calling.
  const bool colorTypes = twoBit ? (type == T::ptColoredBRGB || type == T::ptColoredWRGB)
                                 : (type == T::ptColored8 || type == T::ptColored16);
  const bool grayTypes = twoBit ? (type == T::ptGrayBRGB || type == T::ptGrayWRGB)
                                : (type == T::ptGray8 || type == T::ptGray16);
  if (colorTypes || grayTypes) {
    MakeAgatPalette(P, type);
    if (twoBit) {
      // main is made into the mixes of P's colours before dithering. A colour type in gray mode
      // then flickers between P's darkest and brightest entries only.
      main->BuildMixes(&P, mf, 0);
      if (mode == M::pmGray && colorTypes) {
        AOptions.SetGrayPalette(true);
        int32_t dark = 0, bright = 0;
        double range = 0;
        P.GetLuminanceRange(dark, bright, range);
        result = AgatSaveFlickerTwo(ACancel, AOptions, *image, *AScreen, dark, bright);
      } else {
        if (grayTypes || mode == M::pmGray) AOptions.SetGrayPalette(true);
        // With P as the frame palette, the pair base becomes P's count.
        result = AgatSaveFlicker(ACancel, AOptions, *image, *AScreen, &P);
      }
    } else if (colorTypes && mode == M::pmGray) {
      AOptions.SetGrayPalette(true);
      TCvPalette256 grays;
      MakeAgatGrayPalette(grays, type);
      main->BuildMixes(&grays, mf, 0);
      result = AgatSaveFlicker(ACancel, AOptions, *image, *AScreen, &P);
      main->BuildMixes(&grays, mf, 16);
    } else if (grayTypes || mode == M::pmColor) {
      if (grayTypes) AOptions.SetGrayPalette(true);
      main->BuildMixes(&P, mf, 0);
      result = AgatSaveFlicker(ACancel, AOptions, *image, *AScreen, nullptr);
      main->BuildMixes(&P, mf, 16);
    } else {
      AgatSaveBadParameter();
    }
  } else if (type == T::ptColored4096) {
    trailer = fixed;
    if (mode == M::pmGray) {
      AOptions.SetGrayPalette(true);
      const std::unique_ptr<TCvPaletteRGB> W = TCvPaletteRGB::Create(T::ptRGB444, true);
      TCvPalette256 grays;
      grays.Assign(W->GrayPalette());
      int32_t dark = 0, bright = 0;
      // ExtendFromPalette fills fixed from the RGB444 grays and reports dark and bright. A 4-bit
      // result, or a successful 2-bit one, flickers with fixed as the frame palette. A failed
      // 2-bit one flickers between dark and bright over mixes of fixed.
      const bool ok = fixed->ExtendFromPalette(&grays, AColors, dark, bright);
      main->BuildMixes(&grays, mf, AColors);
      if (ok || !twoBit) {
        image->FitToOptionsPalette(AOptions);
        result = AgatSaveFlicker(ACancel, AOptions, *image, *AScreen, fixed);
        if (!twoBit) main->BuildMixes(fixed, mf, 16);
      } else {
        main->BuildMixes(fixed, mf, 4);
        result = AgatSaveFlickerTwo(ACancel, AOptions, *image, *AScreen, dark, bright);
      }
    } else if (mode == M::pmColor || (twoBit && (mode == M::pmColorBright || mode == M::pmColorBrightBruteforce))) {
      const std::unique_ptr<TCvPaletteRGB> W = TCvPaletteRGB::Create(T::ptRGB444, false);
      TCvPalette256 corners;
      // Only the bright modes restrict the search to the corner colours; colour mode quantizes
      // against the whole RGB444 palette.
      if (mode != M::pmColor) corners.FillCorners16(W.get());
      if (mode == M::pmColorBrightBruteforce) {
        // Brute force tries every candidate palette in the list and keeps the best two-frame one;
        // a negative index raises.
        const std::unique_ptr<TCvPaletteList4> list = TCvPaletteList4::CreateFromOptions(&AOptions, &corners);
        const int32_t best =
            TCvDestEngine::FindBestGigascreenPaletteIndex(ACancel, *image, list.get(), AProgress, &AOptions);
        if (best < 0) RaiseInternalError();
        list->GetPalette(best, &P);
      } else {
        TCvQuantization quantization;
        const TCvPalette* target = mode == M::pmColor ? static_cast<const TCvPalette*>(W.get()) : &corners;
        // Otherwise the image is quantized to AColors colours, allowing for their mixes, into P,
        // with fixed passed along and W or the corners as target.
        quantization.QuantizeImageMixed(ACancel, image.get(), AColors, mf, false, &P, fixed, target);
      }
      // The dither uses mixes of the found colours; main is then rebuilt with AColors, and fixed
      // takes P so the trailer holds the found palette.
      main->BuildMixes(&P, mf, 0);
      image->FitToOptionsPalette(AOptions);
      result = AgatSaveFlicker(ACancel, AOptions, *image, *AScreen, nullptr);
      main->BuildMixes(&P, mf, AColors);
      fixed->Assign(&P);
    } else {
      AgatSaveBadParameter();
    }
  } else {
    AgatSaveBadParameter();
  }
  // Splits the main data into the frame files and writes the trailer palette into all three
  // streams.
  AgatSaveFinishFrames(*AMain, *AFrame0, *AFrame1, *trailer, twoBit);
  return result;
}

}  // namespace

std::unique_ptr<TCvAgatScreen> TCvAgatEngine::CreateGigaStreams(const TCvDestEngineOptions& AOptions,
                                                                TCvAgatStreamListPtr& AStreams, TCvFilStream*& AMain,
                                                                TCvFilStream*& AFrame0,
                                                                TCvFilStream*& AFrame1) const {
  // The main stream "fil" gets the double-size two-frame view. "0.fil" and "1.fil" are only sized
  // by CreateScreen, whose returned view is null for two-frame engines and is discarded. The
  // frames become sub-streams of main, and main joins the list. The three raw pointers stay valid
  // while the list holds main.
  auto main = std::make_unique<TCvFilStream>("fil");
  std::unique_ptr<TCvAgatScreen> screen = CreateGigaScreen(*main, AOptions);
  if (!screen) RaiseInternalError();
  auto frame0 = std::make_unique<TCvFilStream>("0.fil");
  auto frame1 = std::make_unique<TCvFilStream>("1.fil");
  CreateScreen(*frame0, AOptions);
  CreateScreen(*frame1, AOptions);
  AMain = main.get();
  AFrame0 = frame0.get();
  AFrame1 = frame1.get();
  main->AddSubStream(std::move(frame0));
  main->AddSubStream(std::move(frame1));
  AgatSaveEnsureList(AStreams).AddStream(std::move(main));
  return screen;
}

std::unique_ptr<TCvBitmap> TCvAgatEngine::ConvertMono(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                      TCvDestEngineOptions& AOptions,
                                                      TCvAgatStreamListPtr& AStreams) const {
  TCvFilStream* stream = nullptr;
  std::unique_ptr<TCvAgatScreen> screen = AgatSaveSingleStream(*this, AOptions, AStreams, stream);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &AOptions);
  // A null palette with indexes 0 and 1; the 1-bit view lights a pixel for any value other than 0.
  std::unique_ptr<TCvBitmap> result = image->DitherMono(ACancel, AOptions, screen.get(), nullptr, 0, 1);
  TCvPalette256 bw;
  bw.SetBlackWhite();
  // Single-frame 1-bit files always carry black and white, through the 16-entry writer.
  WriteFilPalette16(AgatSaveTrailer(*stream), bw);
  return result;
}

std::unique_ptr<TCvBitmap> TCvAgatEngine::ConvertMonoGigascreen(const std::atomic<bool>* ACancel,
                                                                const TBitmap32& ABitmap32,
                                                                TCvDestEngineOptions& AOptions,
                                                                TCvAgatStreamListPtr& AStreams) const {
  TCvFilStream *main = nullptr, *frame0 = nullptr, *frame1 = nullptr;
  std::unique_ptr<TCvAgatScreen> screen = CreateGigaStreams(AOptions, AStreams, main, frame0, frame1);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &AOptions);
  // Base 2 splits the codes 0 to 3 into one bit per frame: code 3 writes 1 and 1, code 2 writes 1
  // and 0.
  screen->SetPairBase(2);
  std::unique_ptr<TCvBitmap> result = image->DitherFlickerBW(ACancel, AOptions, screen.get());
  TCvPalette256 bw;
  bw.SetBlackWhite();
  // The two-frame 1-bit files carry black and white in all three trailers.
  AgatSaveFinishFrames(*main, *frame0, *frame1, bw, false);
  return result;
}

// ---------------------------------------------------------------------------
// Engines

namespace {

// The columns of one row of the mode table.
struct TCvAgatSaveModeRow {
  int32_t Width;
  int32_t Height;
  int32_t Bits;
  bool Interleaved;
  // Bytes in one frame. Every row keeps Width * Height * Bits / 8 = DataSize: 512 * 256 / 8 =
  // 16384 and 64 * 64 * 4 / 8 = 2048.
  int32_t DataSize;
  // Written by InitFil into the trailer of single-frame files; GigaMode goes into the two-frame
  // main file instead.
  uint8_t Mode;
  uint8_t GigaMode;
};

// A single-frame view over the whole data, with the row's mode byte and the given flags.
std::unique_ptr<TCvAgatScreen> AgatSaveCreateScreen(const TCvAgatSaveModeRow& ARow, uint8_t AFlags, TCvFilStream& AStream,
                                                const TCvDestEngineOptions& AOptions) {
  AStream.InitFil(ARow.DataSize, ARow.Mode, AFlags, AOptions.Comment());
  return std::make_unique<TCvAgatScreen>(ARow.Width, ARow.Height, AgatSaveData(AStream), ARow.Bits, ARow.Interleaved);
}

std::unique_ptr<TCvAgatScreen> AgatSaveCreateGigaScreen(const TCvAgatSaveModeRow& ARow, uint8_t AFlags, int32_t APairBase,
                                                    TCvFilStream& AStream, const TCvDestEngineOptions& AOptions) {
  // Two frames of DataSize each, with frame 1 at offset DataSize. APairBase is only a first value:
  // the conversions set their own before dithering.
  AStream.InitFil(2 * ARow.DataSize, ARow.GigaMode, AFlags, AOptions.Comment());
  return std::make_unique<TCvAgatScreen>(ARow.Width, ARow.Height, AgatSaveData(AStream), ARow.Bits, ARow.Interleaved,
                                         APairBase, ARow.DataSize);
}

// In every row GigaMode is Mode + 13, for example 112 and 125.
constexpr TCvAgatSaveModeRow AgatSave512x256{512, 256, 1, true, 16384, 112, 125};
constexpr TCvAgatSaveModeRow AgatSave256x256x2{256, 256, 2, true, 16384, 96, 109};
constexpr TCvAgatSaveModeRow AgatSave256x256x1{256, 256, 1, false, 8192, 16, 29};
constexpr TCvAgatSaveModeRow AgatSave128x256{128, 256, 4, true, 16384, 128, 141};
constexpr TCvAgatSaveModeRow AgatSave128x128{128, 128, 4, false, 8192, 80, 93};
constexpr TCvAgatSaveModeRow AgatSave64x64{64, 64, 4, false, 2048, 64, 77};

// The N of the 4-bit two-frame views before the dithering sets its own.
int32_t AgatSaveGigaBase4(const TCvDestEngineOptions& AOptions) {
  // The 8-colour types start at 8 and the others at 16. AgatSaveFlicker and AgatSaveFlickerTwo
  // replace this before any pixel is written.
  const T type = AOptions.PaletteType();
  return type == T::ptColored8 || type == T::ptGray8 ? 8 : 16;
}

}  // namespace

// Gives each engine its caption, its preview zoom and the options class it creates.
#define CV_AGAT_CLASS_OPS(NAME, CAPTION, ZOOM, OPTIONS)                                                     \
  std::string NAME::GetModeName() const { return CAPTION; }                                                 \
  int32_t NAME::GetPreviewZoom() const { return ZOOM; }                                                     \
  std::unique_ptr<TCvDestEngineOptions> NAME::CreateOptions() { return TCvDestEngineOptions::Create<OPTIONS>(); }

// The 512x256 and 256x256x1 two-frame engines reuse their single-frame options classes. The
// 128x128 engines zoom the preview 2x and the 64x64 engines 4x.
CV_AGAT_CLASS_OPS(TCvAgat9Engine512x256, "512x256x1", 1, TCvAgat9Engine512x256Options)
CV_AGAT_CLASS_OPS(TCvAgat9Engine512x256Ex, "512x256x1@2 Gigascreen", 1, TCvAgat9Engine512x256Options)
CV_AGAT_CLASS_OPS(TCvAgat9Engine256x256, "256x256x2", 1, TCvAgat9Engine256x256Options)
CV_AGAT_CLASS_OPS(TCvAgat9Engine256x256Ex, "256x256x2@2 Gigascreen", 1, TCvAgat9Engine256x256ExOptions)
CV_AGAT_CLASS_OPS(TCvAgat7Engine256x256, "256x256x1", 1, TCvAgat7Engine256x256Options)
CV_AGAT_CLASS_OPS(TCvAgat7Engine256x256Ex, "256x256x1@2 Gigascreen", 1, TCvAgat7Engine256x256Options)
CV_AGAT_CLASS_OPS(TCvAgat7Engine128x256, "128x256x4", 1, TCvAgat7Engine128x256Options)
CV_AGAT_CLASS_OPS(TCvAgat7Engine128x256Ex, "128x256x4@2 Gigascreen", 1, TCvAgat7Engine128x256ExOptions)
CV_AGAT_CLASS_OPS(TCvAgat7Engine128x128, "128x128x4", 2, TCvAgat7Engine128x128Options)
CV_AGAT_CLASS_OPS(TCvAgat7Engine128x128Ex, "128x128x4@2 Gigascreen", 2, TCvAgat7Engine128x128ExOptions)
CV_AGAT_CLASS_OPS(TCvAgat7Engine128x128PCHG, "128x128x4 PCHG", 2, TCvAgat7_128x128PCHGOptions)
CV_AGAT_CLASS_OPS(TCvAgat7Engine64x64, "64x64x4", 4, TCvAgat7Engine64x64Options)
CV_AGAT_CLASS_OPS(TCvAgat7Engine64x64Ex, "64x64x4@2 Gigascreen", 4, TCvAgat7Engine64x64ExOptions)

#undef CV_AGAT_CLASS_OPS

// Single-frame engines make no two-frame view; two-frame engines' frame
// files need none.
#define CV_AGAT_SCREENS(NAME, ROW, FLAGS, GIGA, BASE)                                                            \
  std::unique_ptr<TCvAgatScreen> NAME::CreateScreen(TCvFilStream& AStream, const TCvDestEngineOptions& AOptions) \
      const {                                                                                                    \
    std::unique_ptr<TCvAgatScreen> screen = AgatSaveCreateScreen(ROW, FLAGS, AStream, AOptions);                     \
    return GIGA ? nullptr : std::move(screen);                                                                   \
  }                                                                                                              \
  std::unique_ptr<TCvAgatScreen> NAME::CreateGigaScreen(TCvFilStream& AStream,                                   \
                                                        const TCvDestEngineOptions& AOptions) const {            \
    if (!GIGA) return nullptr;                                                                                   \
    return AgatSaveCreateGigaScreen(ROW, FLAGS, BASE, AStream, AOptions);                                            \
  }

CV_AGAT_SCREENS(TCvAgat9Engine512x256, AgatSave512x256, 0, false, 2)
CV_AGAT_SCREENS(TCvAgat9Engine512x256Ex, AgatSave512x256, 0, true, 2)
CV_AGAT_SCREENS(TCvAgat9Engine256x256, AgatSave256x256x2, AgatFlags2(AOptions.PaletteType()), false, 4)
CV_AGAT_SCREENS(TCvAgat9Engine256x256Ex, AgatSave256x256x2, AgatFlags2(AOptions.PaletteType()), true, 4)
CV_AGAT_SCREENS(TCvAgat7Engine256x256, AgatSave256x256x1, 0, false, 2)
CV_AGAT_SCREENS(TCvAgat7Engine256x256Ex, AgatSave256x256x1, 0, true, 2)
CV_AGAT_SCREENS(TCvAgat7Engine128x256, AgatSave128x256, AgatFlags4(AOptions.PaletteType()), false, 16)
CV_AGAT_SCREENS(TCvAgat7Engine128x256Ex, AgatSave128x256, AgatFlags4(AOptions.PaletteType()), true,
                AgatSaveGigaBase4(AOptions))
CV_AGAT_SCREENS(TCvAgat7Engine128x128, AgatSave128x128, AgatFlags4(AOptions.PaletteType()), false, 16)
CV_AGAT_SCREENS(TCvAgat7Engine128x128Ex, AgatSave128x128, AgatFlags4(AOptions.PaletteType()), true,
                AgatSaveGigaBase4(AOptions))
CV_AGAT_SCREENS(TCvAgat7Engine64x64, AgatSave64x64, AgatFlags4(AOptions.PaletteType()), false, 16)
CV_AGAT_SCREENS(TCvAgat7Engine64x64Ex, AgatSave64x64, AgatFlags4(AOptions.PaletteType()), true, AgatSaveGigaBase4(AOptions))

#undef CV_AGAT_SCREENS

std::unique_ptr<TCvAgatScreen> TCvAgat7Engine128x128PCHG::CreateScreen(TCvFilStream& AStream,
                                                                       const TCvDestEngineOptions& AOptions) const {
  // 8960 bytes of data hold the pixels and band tables; mode 80 matches the 128x128 row, with the
  // flags set to 0xE0.
  AStream.InitFil(8960, 80, 0xE0, AOptions.Comment());
  return std::make_unique<TCvAgat7_128x128PCHGScreen>(AgatSaveData(AStream));
}

// PCHG has no two-frame form.
std::unique_ptr<TCvAgatScreen> TCvAgat7Engine128x128PCHG::CreateGigaScreen(TCvFilStream&,
                                                                           const TCvDestEngineOptions&) const {
  return nullptr;
}

// The two palette pointer parameters are ignored by every Convert below.
#define CV_AGAT_CONVERT(NAME)                                                                                   \
  std::unique_ptr<TCvBitmap> NAME::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,       \
                                           const TCvPalette256*, const TCvPalette256*,                         \
                                           TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,         \
                                           TCvAgatStreamListPtr& AStreams) const

// 1-bit modes pass no progress; ConvertMono takes none.
CV_AGAT_CONVERT(TCvAgat9Engine512x256) {
  (void)AProgress;
  return ConvertMono(ACancel, ABitmap32, AgatSaveOptions(AOptions), AStreams);
}
CV_AGAT_CONVERT(TCvAgat7Engine256x256) {
  (void)AProgress;
  return ConvertMono(ACancel, ABitmap32, AgatSaveOptions(AOptions), AStreams);
}
CV_AGAT_CONVERT(TCvAgat9Engine512x256Ex) {
  (void)AProgress;
  return ConvertMonoGigascreen(ACancel, ABitmap32, AgatSaveOptions(AOptions), AStreams);
}
CV_AGAT_CONVERT(TCvAgat7Engine256x256Ex) {
  (void)AProgress;
  return ConvertMonoGigascreen(ACancel, ABitmap32, AgatSaveOptions(AOptions), AStreams);
}
// 2-bit single-frame output with four colours.
CV_AGAT_CONVERT(TCvAgat9Engine256x256) {
  return AgatSaveConvertColor(*this, 4, ACancel, ABitmap32, AgatSaveOptions(AOptions), AProgress, AStreams);
}
// 4-bit single-frame output with sixteen colours. The shared code reaches each engine's own mode
// row through its CreateScreen.
CV_AGAT_CONVERT(TCvAgat7Engine64x64) {
  return AgatSaveConvertColor(*this, 16, ACancel, ABitmap32, AgatSaveOptions(AOptions), AProgress, AStreams);
}
// 128x256 and 128x128 reuse the 64x64 conversion; only their screens differ.
CV_AGAT_CONVERT(TCvAgat7Engine128x256) { return TCvAgat7Engine64x64::Convert(ACancel, ABitmap32, nullptr, nullptr, AOptions, AProgress, AStreams); }
CV_AGAT_CONVERT(TCvAgat7Engine128x128) { return TCvAgat7Engine64x64::Convert(ACancel, ABitmap32, nullptr, nullptr, AOptions, AProgress, AStreams); }
// 2-bit two-frame output: the streams and view are made first, then handed to the shared
// conversion.
CV_AGAT_CONVERT(TCvAgat9Engine256x256Ex) {
  TCvDestEngineOptions& options = AgatSaveOptions(AOptions);
  TCvFilStream *main = nullptr, *frame0 = nullptr, *frame1 = nullptr;
  std::unique_ptr<TCvAgatScreen> screen = CreateGigaStreams(options, AStreams, main, frame0, frame1);
  return AgatSaveConvertColorGiga(4, ACancel, ABitmap32, options, AProgress, main, frame0, frame1,
                              std::move(screen));
}
CV_AGAT_CONVERT(TCvAgat7Engine64x64Ex) {
  TCvDestEngineOptions& options = AgatSaveOptions(AOptions);
  // "15 colors" has no two-frame form.
  if (options.PaletteType() == T::ptColored15) AgatSaveBadParameter();
  TCvFilStream *main = nullptr, *frame0 = nullptr, *frame1 = nullptr;
  std::unique_ptr<TCvAgatScreen> screen = CreateGigaStreams(options, AStreams, main, frame0, frame1);
  return AgatSaveConvertColorGiga(16, ACancel, ABitmap32, options, AProgress, main, frame0, frame1,
                              std::move(screen));
}
// These reuse the 64x64 two-frame conversion, including its rejection of 15 colours.
CV_AGAT_CONVERT(TCvAgat7Engine128x256Ex) { return TCvAgat7Engine64x64Ex::Convert(ACancel, ABitmap32, nullptr, nullptr, AOptions, AProgress, AStreams); }
CV_AGAT_CONVERT(TCvAgat7Engine128x128Ex) { return TCvAgat7Engine64x64Ex::Convert(ACancel, ABitmap32, nullptr, nullptr, AOptions, AProgress, AStreams); }
CV_AGAT_CONVERT(TCvAgat7Engine128x128PCHG) {
  (void)AProgress;
  TCvDestEngineOptions& options = AgatSaveOptions(AOptions);
  auto stream = std::make_unique<TCvFilStream>("fil");
  std::unique_ptr<TCvAgatScreen> screen = CreateScreen(*stream, options);
  // The stream joins the list before conversion, so it is in the list even if the conversion
  // throws.
  AgatSaveEnsureList(AStreams).AddStream(std::move(stream));
  TCvAgat7_128x128PCHGImage image(ABitmap32, &options);
  std::unique_ptr<TCvBitmap24> result =
      image.Convert(ACancel, options, static_cast<TCvAgat7_128x128PCHGScreen&>(*screen));
  // The options palette takes the colours actually used, sorted by luminance. It is left as it was
  // when more colours were used than the list could hold.
  if (image.UsedColors()) options.GetPalette()->Assign(image.UsedColors());
  return result;
}

#undef CV_AGAT_CONVERT

// Registers the thirteen Agat writers; this order is the order their modes are listed in.
void RegisterAgatDestEngines() {
  RegisterDestEngine<TCvAgat9Engine512x256>();
  RegisterDestEngine<TCvAgat9Engine512x256Ex>();
  RegisterDestEngine<TCvAgat9Engine256x256>();
  RegisterDestEngine<TCvAgat9Engine256x256Ex>();
  RegisterDestEngine<TCvAgat7Engine256x256>();
  RegisterDestEngine<TCvAgat7Engine256x256Ex>();
  RegisterDestEngine<TCvAgat7Engine128x256>();
  RegisterDestEngine<TCvAgat7Engine128x256Ex>();
  RegisterDestEngine<TCvAgat7Engine128x128>();
  RegisterDestEngine<TCvAgat7Engine128x128Ex>();
  RegisterDestEngine<TCvAgat7Engine128x128PCHG>();
  RegisterDestEngine<TCvAgat7Engine64x64>();
  RegisterDestEngine<TCvAgat7Engine64x64Ex>();
}

}  // namespace CvSavePlatformAgat
