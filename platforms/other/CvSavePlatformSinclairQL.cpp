/*
 * Writes Sinclair QL pictures as PIC files in modes 4 and 8 and in the GD2 modes 16, 32 and 33.
 * Each Convert first checks the size against the PIC header's limits, then adds a "pic" stream,
 * writes its header and dithers into a screen view over the bytes behind the header. Modes 4 and 8
 * also add a raw screen stream when the picture has the machine's size, and copy the pixel bytes
 * into it once dithering ends. Mode 16 dithers to a palette one byte per index. Modes 32 and 33
 * run their own per-pixel loop that picks the nearest 16-bit colour.
 */
#include "platforms/other/CvSavePlatformSinclairQL.h"

#include <cstring>

#include "core/CvExceptions.h"
#include "core/CvPaletteRGB.h"
#include "platforms/other/CvPlatformSinclairQL.h"
#include "shell/velSwap.h"

namespace CvSavePlatformSinclairQL {

using namespace CvPlatformSinclairQL;

namespace {

using M = TCvPaletteMode;

// Creates the list only on first use; an existing list is kept, and new streams are appended to
// it.
TCvStreamList& EnsureQLStreamList(TCvStreamListPtr& AStreams) {
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  return *AStreams;
}

// Refuses, before anything is converted, a picture whose PIC file in AMode
// the readers would not open again.
void CheckQLPicSize(const TBitmap32& ABitmap32, uint8_t AMode) {
  const int32_t w = ABitmap32.Width(), h = ABitmap32.Height();
  // The header's words hold the height, the width (mode 8: twice the
  // width) and the bytes of a line (16-bit modes: twice the width).
  const bool doubled = AMode == QLPicMode8 || AMode == QLPicGD2Mode32 || AMode == QLPicGD2Mode33;
  // Modes whose header word stores a doubled width cap the width at 0x7FFF so that word still fits
  // in 16 bits; for example, width 0x8000 in mode 8 would need 0x10000.
  CheckDestPictureSize("A Sinclair QL PIC picture", w, h, doubled ? 0x7FFF : 0xFFFF, 0xFFFF);
  // The whole file, header plus lines, must also pass the destination file-size check.
  CheckDestFileSize("A Sinclair QL PIC file", w, h, GetQLPicSize(GetQLPicLineBytes(w, AMode), h));
}

// A new "pic" stream for a picture of AWidth x AHeight in AMode (a size
// CheckQLPicSize took).
TCvStream* AddQLPicStream(TCvStreamList& AList, int32_t AWidth, int32_t AHeight, uint8_t AMode) {
  const int64_t size = GetQLPicSize(GetQLPicLineBytes(AWidth, AMode), AHeight);
  // The size is computed in 64 bits, because the stream length is an int32_t; a larger size is an
  // internal error.
  if (size > INT32_MAX) RaiseInternalError();
  return AList.Add("pic", int32_t(size));
}

// The pixel bytes behind the header of a PIC stream.
std::span<uint8_t> QLPicPixels(std::span<uint8_t> APicFile) {
  // A stream shorter than the header raises an internal error rather than yielding an empty span.
  if (APicFile.size() < size_t(QLPicHeaderSize)) RaiseInternalError();
  return APicFile.subspan(QLPicHeaderSize);
}

// The QL colour value of palette index AIndex in palette mode AMode (mode 4).
int32_t QL4Value(TCvPaletteMode AMode, int32_t AIndex) {
  // Each table is indexed by palette index: black/white 1 gives value 3, gray-green 1 gives 1,
  // gray-red 1 gives 2, and index 2 gives 3 in both gray tables. Colour mode uses the index
  // itself, 0 to 3; any other palette mode or an index out of range is an internal error.
  static constexpr int32_t BlackWhite[] = {0, 3};
  static constexpr int32_t GrayGreen[] = {0, 1, 3};
  static constexpr int32_t GrayRed[] = {0, 2, 3};
  const auto pick = [AIndex](const auto& ATable) {
    if (AIndex < 0 || size_t(AIndex) >= std::size(ATable)) RaiseInternalError();
    return ATable[size_t(AIndex)];
  };
  switch (AMode) {
    case M::pmBlackWhite: return pick(BlackWhite);
    case M::pmGrayGreen: return pick(GrayGreen);
    case M::pmGrayRed: return pick(GrayRed);
    case M::pmColor:
      if (AIndex < 0 || AIndex > 3) RaiseInternalError();
      return AIndex;
    default: RaiseInternalError();
  }
}

void SetQLBit(uint8_t& AByte, uint8_t AMask, bool AValue) {
  // Only the bits in AMask change; the other pixels sharing the byte are kept.
  AByte = AValue ? uint8_t(AByte | AMask) : uint8_t(AByte & ~AMask);
}

// Fills the main palette with AColors.
void SetQLMainPalette(TCvPalette256& APalette, std::initializer_list<TCvStdRGBColor> AColors) {
  // The palette is cleared first, so it ends with exactly AColors in their given order, and the
  // order sets the palette indices.
  APalette.Clear();
  for (const TCvStdRGBColor& c : AColors) APalette.AddStdRGB(c);
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

TCvSinclairQL4EngineOptions::TCvSinclairQL4EngineOptions() {
  SetPaletteMode(M::pmColor);
  SetPixelAspectIndex(TCvPixelAspect::pa2x3);
  SetErrorDiffusion(90);
}

TCvSinclairQL8EngineOptions::TCvSinclairQL8EngineOptions() {
  SetPaletteMode(M::pmColor);
  SetPixelAspectIndex(TCvPixelAspect::pa4x3);
  SetErrorDiffusion(90);
}

TCvSinclairQL16EngineOptions::TCvSinclairQL16EngineOptions() { SetPaletteMode(M::pmColor); }

TCvSinclairQL32EngineOptions::TCvSinclairQL32EngineOptions() { SetPaletteMode(M::pmColor); }

// ---------------------------------------------------------------------------
// Screens

TCvSinclairQL4Screen::TCvSinclairQL4Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> APicFile,
                                           TCvPaletteMode AMode)
    : TCvScreen2(AWidth, AHeight, QLPicPixels(APicFile)), FPaletteMode(AMode) {
  // The header goes into the whole stream, while the base screen sees only the bytes after it.
  // SetBytesPerLine sets the PIC line stride from GetQLPicLineBytes.
  WriteQLPicHeader(APicFile, AWidth, AHeight, QLPicMode4);
  SetBytesPerLine(GetQLPicLineBytes(AWidth, QLPicMode4));
}

void TCvSinclairQL4Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  const int32_t value = QL4Value(FPaletteMode, AColor);
  // Eight pixels share one 2-byte pair, and the leftmost pixel takes the high bit. For X = 10 this
  // gives pair 1 (bytes 2 and 3 of the line) and mask 0x20. A value of 2 then clears that bit in
  // byte 0 and sets it in byte 1.
  uint8_t* word = BytesAt(size_t(BytesPerLine()) * size_t(Y) + size_t(X / 8) * 2, 2);
  const uint8_t mask = uint8_t(0x80 >> (X % 8));
  SetQLBit(word[0], mask, (value & 1) != 0);
  SetQLBit(word[1], mask, (value & 2) != 0);
}

TCvSinclairQL8Screen::TCvSinclairQL8Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> APicFile,
                                           TCvPaletteMode AMode)
    : TCvScreen4(AWidth, AHeight, QLPicPixels(APicFile)), FPaletteMode(AMode) {
  WriteQLPicHeader(APicFile, AWidth, AHeight, QLPicMode8);
  SetBytesPerLine(GetQLPicLineBytes(AWidth, QLPicMode8));
}

void TCvSinclairQL8Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  if (AColor < 0 || AColor > 7) RaiseInternalError();
  // In black and white, any nonzero index becomes 7, which sets all three colour bits.
  if (FPaletteMode == M::pmBlackWhite && AColor > 0) AColor = 7;
  // Four pixels share a pair, and each pixel owns two adjacent bits. Byte 0 takes bit 1 of the
  // colour at the mask; byte 1 takes bit 2 at the mask and bit 0 at the mask shifted right by one.
  // For X = 5 and colour 5: pair 1, mask 0x20, byte 0's 0x20 cleared, and byte 1's 0x20 and 0x10
  // set.
  uint8_t* word = BytesAt(size_t(BytesPerLine()) * size_t(Y) + size_t(X / 4) * 2, 2);
  const uint8_t mask = uint8_t(0x80 >> (2 * (X % 4)));
  SetQLBit(word[0], mask, (AColor & 2) != 0);
  SetQLBit(word[1], mask, (AColor & 4) != 0);
  SetQLBit(word[1], uint8_t(mask >> 1), (AColor & 1) != 0);
}

// ---------------------------------------------------------------------------
// 16-bit dithering

namespace {

// What the two 16-bit loops share: the settings read once, and the row walk
// with serpentine mirroring of the image, the preview and the screen.
struct TQLDirectSettings {
  bool Gray;
  bool Ordered;
  bool Serpentine;
  TCvDitherMethod Method;
  double Strength;
};

TQLDirectSettings ReadQLDirectSettings(TCvImage& AImage, TCvDestEngineOptions& AOptions) {
  TQLDirectSettings s{};
  // Gray means the gray palette mode; the image is converted to gray once, here, before any pixel
  // is picked.
  s.Gray = AOptions.PaletteMode() == M::pmGray;
  if (s.Gray) AImage.ConvertToGray();
  s.Method = AOptions.DitherMethod();
  s.Ordered = AOptions.IsOrderedDither();
  // Ordered dithering forces serpentine off in the options themselves, so the value read back is
  // false.
  if (s.Ordered) AOptions.SetSerpentine(false);
  s.Serpentine = AOptions.Serpentine();
  // ErrorDiffusion is a percentage; for example, 90 gives a strength of 0.9.
  s.Strength = AOptions.ErrorDiffusion() / 100.0;
  return s;
}

// APixel(x, y, pixel, target) picks the colour of one pixel, writes the
// preview and the screen and returns the colour chosen (linear).
template <class TPixel>
std::unique_ptr<TCvBitmap24> RunQLDirectRows(TCvImage& AImage, const std::atomic<bool>* AAbort,
                                             const TQLDirectSettings& ASettings, TCvBitmapData& AScreen,
                                             TPixel&& APixel) {
  // The total error is reset, and the walk starts with an unmirrored row.
  AImage.SetTotalError(0.0);
  auto result = std::make_unique<TCvBitmap24>(AImage.Width(), AImage.Height());
  AImage.SetMirrored(false);
  try {
    for (int32_t y = 0; y < AImage.Height(); ++y) {
      // The preview and the screen take the image's mirroring for each row, so x maps to the same
      // column in all three.
      result->SetMirrored(AImage.Mirrored());
      AScreen.SetMirrored(AImage.Mirrored());
      for (int32_t x = 0; x < AImage.Width(); ++x) {
        CheckAbort(AAbort);
        TCvColor* pixel = AImage.GetPixels(x, y);
        TCvLinRGBColor target;
        // With ordered dithering, the target is the pixel offset by the ordered pattern; otherwise
        // it is the pixel's current colour, which already includes the diffused error.
        if (ASettings.Ordered)
          AImage.OrderedOffset(target, x, y, ASettings.Method, ASettings.Strength, ASettings.Gray, pixel);
        else
          target = pixel->GetLinRGB();
        // The error is measured from the pixel's value before the pick, not from the ordered
        // target.
        const TCvLinRGBColor before = pixel->GetLinRGB();
        const TCvLinRGBColor chosen = APixel(*result, x, y, target);
        AImage.AddError(before, chosen);
        pixel->SetLinRGB(chosen);
        const double k = ASettings.Strength;
        // Each channel's error is scaled by the strength; for example, before R = 0.5 and chosen R
        // = 0.4 at 0.9 diffuse 0.09.
        AImage.DiffuseErrorRGB(x, y, ASettings.Method,
                               {(before.R - chosen.R) * k, (before.G - chosen.G) * k, (before.B - chosen.B) * k});
      }
      // With serpentine on, every next row runs in the other direction.
      if (ASettings.Serpentine) AImage.SetMirrored(!AImage.Mirrored());
    }
  } catch (...) {
    // On cancel or error, the mirroring of the image and the screen is reset before the exception
    // goes on; the preview is dropped.
    AImage.SetMirrored(false);
    AScreen.SetMirrored(false);
    throw;
  }
  AImage.SetMirrored(false);
  AScreen.SetMirrored(false);
  result->SetMirrored(false);
  return result;
}

int32_t QLRGBQuad(const TCvStdRGBColor& AColor) {
  // Packs the colour as 0xRRGGBB; for example, (255, 128, 0) gives 0xFF8000.
  return (int32_t(AColor.R) << 16) | (int32_t(AColor.G) << 8) | int32_t(AColor.B);
}

// The entry of APalette nearest to ATarget (a gray of its gray palette when
// AGray), as sRGB and linear colour. The linear colour is that of the bytes
// stored: a picture already made of the palette's colours then leaves no
// error behind and is stored unchanged.
void NearestQLDirectColor(const TCvPaletteRGB& APalette, bool AGray, const TCvLinRGBColor& ATarget,
                          TCvStdRGBColor& AStd, TCvLinRGBColor& ALin) {
  if (AGray)
    AStd = APalette.GrayPalette()->GetStdRGB(APalette.FindNearestGrayLin(ATarget));
  else
    AStd = APalette.GetStdRGB(APalette.FindNearest(ATarget));
  // The linear colour comes from the stored sRGB bytes through the table, not from the palette's
  // own linear entries.
  ALin = {CvSRGBToLinearTable[AStd.R], CvSRGBToLinearTable[AStd.G], CvSRGBToLinearTable[AStd.B]};
}

}  // namespace

std::unique_ptr<TCvBitmap24> TCvSinclairQL32Image::DitherToScreen(const std::atomic<bool>* AAbort,
                                                                  TCvDestEngineOptions& AOptions,
                                                                  TCvBitmapData& AScreen) {
  const TQLDirectSettings s = ReadQLDirectSettings(*this, AOptions);
  // A single RGB565 palette serves the whole image; in gray mode, its gray palette drives both the
  // ordered preparation and the search.
  const std::unique_ptr<TCvPaletteRGB> palette = TCvPaletteRGB::CreateRGB565Replicated(s.Gray);
  if (s.Ordered) {
    if (s.Gray)
      PrepareOrdered(palette->GrayPalette(), true);
    else
      PrepareOrdered(palette.get(), false);
  }
  return RunQLDirectRows(*this, AAbort, s, AScreen,
                         [&](TCvBitmap24& AResult, int32_t x, int32_t y, const TCvLinRGBColor& ATarget) {
                           TCvStdRGBColor std;
                           TCvLinRGBColor lin;
                           NearestQLDirectColor(*palette, s.Gray, ATarget, std, lin);
                           AResult.SetPixel(x, y, QLRGBQuad(std));
                           uint8_t r, g, b;
                           palette->GetLevelIndexes(std, r, g, b);
                           // The level indexes are packed 5-6-5 with red on top; for example, r =
                           // 1, g = 2, b = 3 gives 2048 + 64 + 3 = 0x0843.
                           AScreen.SetPixel(x, y, (r << 11) | (g << 5) | b);
                           return lin;
                         });
}

std::unique_ptr<TCvBitmap24> TCvSinclairQL33Image::DitherToScreen(const std::atomic<bool>* AAbort,
                                                                  TCvDestEngineOptions& AOptions,
                                                                  TCvBitmapData& AScreen) {
  const TQLDirectSettings s = ReadQLDirectSettings(*this, AOptions);
  // Two RGB555 palettes, for the even and odd levels, are searched for each pixel, and the nearer
  // result wins.
  const std::unique_ptr<TCvPaletteRGB> even = TCvPaletteRGB::CreateRGB555Of666(false, s.Gray);
  const std::unique_ptr<TCvPaletteRGB> odd = TCvPaletteRGB::CreateRGB555Of666(true, s.Gray);
  if (s.Ordered) {
    if (s.Gray)
      PrepareOrdered2(even->GrayPalette(), odd->GrayPalette(), true);
    else
      PrepareOrdered2(even.get(), odd.get(), false);
  }
  return RunQLDirectRows(*this, AAbort, s, AScreen,
                         [&](TCvBitmap24& AResult, int32_t x, int32_t y, const TCvLinRGBColor& ATarget) {
                           TCvStdRGBColor std0, std1;
                           TCvLinRGBColor lin0, lin1;
                           NearestQLDirectColor(*even, s.Gray, ATarget, std0, lin0);
                           NearestQLDirectColor(*odd, s.Gray, ATarget, std1, lin1);
                           // The odd levels win a tie.
                           const bool w = CvColorDistance2(lin1, ATarget) <= CvColorDistance2(lin0, ATarget);
                           const TCvPaletteRGB& palette = w ? *odd : *even;
                           const TCvStdRGBColor& std = w ? std1 : std0;
                           AResult.SetPixel(x, y, QLRGBQuad(std));
                           uint8_t r, g, b;
                           palette.GetLevelIndexes(std, r, g, b);
                           // Green sits in bits 11 to 15, red in 6 to 10 and blue in 1 to 5, and
                           // bit 0 marks the odd palette. For example, g = 2, r = 1, b = 3 from
                           // the odd palette gives 4096 + 64 + 6 + 1 = 0x1047, and it is stored
                           // byte-swapped.
                           const int32_t word = (g << 11) | (r << 6) | (b << 1) | (w ? 1 : 0);
                           AScreen.SetPixel(x, y, Swap16(uint16_t(word)));
                           return w ? lin1 : lin0;
                         });
}

// ---------------------------------------------------------------------------
// Conversions

namespace {

// Modes 4 and 8: the raw screen first when the picture has the machine's
// size, then the PIC file; the raw screen gets the PIC file's pixel bytes.
template <class TScreen, class TConvert>
std::unique_ptr<TCvBitmap> ConvertQLScreen(const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions,
                                           TCvStreamListPtr& AStreams, uint8_t AMode, int32_t ANativeWidth,
                                           const char* ARawExtension, TConvert&& AConvert) {
  // Null options are an internal error, checked before the size check and before any stream is
  // added.
  if (!AOptions) RaiseInternalError();
  CheckQLPicSize(ABitmap32, AMode);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  const int32_t w = image->Width(), h = image->Height();
  TCvStreamList& list = EnsureQLStreamList(AStreams);
  // The raw screen exists only when the width is ANativeWidth and the height is 256. It is added
  // before the PIC stream, so it comes first in the list.
  TCvStream* raw = w == ANativeWidth && h == 256 ? list.Add(ARawExtension, QLScreenSize) : nullptr;
  TCvStream* pic = AddQLPicStream(list, w, h, AMode);
  // The screen's constructor writes the PIC header and views only the pixel bytes.
  TScreen screen(w, h, StreamBytes(*pic), AOptions->PaletteMode());
  std::unique_ptr<TCvBitmap> result = AConvert(*image, screen);
  // The copy runs only after dithering has filled the PIC stream, so the raw screen gets the final
  // pixels.
  if (raw) std::memcpy(raw->Memory(), pic->Memory() + QLPicHeaderSize, QLScreenSize);
  return result;
}

}  // namespace

CV_MODE_CLASS_OPS(TCvSinclairQL4Engine, "QL 4 512x256x2", TCvSinclairQL4EngineOptions)
CV_MODE_CLASS_OPS(TCvSinclairQL8Engine, "QL 8 256x256x3", TCvSinclairQL8EngineOptions)
CV_MODE_CLASS_OPS(TCvSinclairQL16Engine, "GD2 16", TCvSinclairQL16EngineOptions)
CV_MODE_CLASS_OPS(TCvSinclairQL32Engine, "GD2 32", TCvSinclairQL32EngineOptions)
CV_MODE_CLASS_OPS(TCvSinclairQL33Engine, "GD2 33", TCvSinclairQL32EngineOptions)

std::unique_ptr<TCvBitmap> TCvSinclairQL4Engine::Convert(const std::atomic<bool>* ACancel,
                                                         const TBitmap32& ABitmap32, const TCvPalette256*,
                                                         const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                         TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  const M mode = AOptions->PaletteMode();
  // Any other palette mode fails with OS error 87 before any stream is added.
  if (mode != M::pmBlackWhite && mode != M::pmGrayGreen && mode != M::pmGrayRed && mode != M::pmColor)
    RaiseOSError(87);
  return ConvertQLScreen<TCvSinclairQL4Screen>(
      ABitmap32, AOptions, AStreams, QLPicMode4, 512, "scr4", [&](TCvImage& AImage, TCvBitmapData& AScreen) {
        TCvDestEngineOptions& options = *AOptions;
        TCvPalette256* main = options.GetPalette();
        switch (mode) {
          // Black and white go through DitherMono rather than the main palette; QL4Value then
          // turns index 1 into value 3.
          case M::pmBlackWhite: return AImage.DitherMono(ACancel, options, &AScreen, nullptr, 0, 1);
          case M::pmGrayGreen:
            // The order black, green, white gives indices 0, 1 and 2, which the gray-green table
            // maps to values 0, 1 and 3. Red below likewise maps to value 2.
            SetQLMainPalette(*main, {{0, 0, 0}, {0, 255, 0}, {255, 255, 255}});
            options.SetGrayPalette(true);
            break;
          case M::pmGrayRed:
            SetQLMainPalette(*main, {{0, 0, 0}, {255, 0, 0}, {255, 255, 255}});
            options.SetGrayPalette(true);
            break;
          // Colour mode loads the four QL colours, and QL4Value uses their indices directly as
          // values.
          default: LoadQL4Palette(*main); break;
        }
        return AImage.DitherToPalette(ACancel, options, &AScreen, main, nullptr);
      });
}

std::unique_ptr<TCvBitmap> TCvSinclairQL8Engine::Convert(const std::atomic<bool>* ACancel,
                                                         const TBitmap32& ABitmap32, const TCvPalette256*,
                                                         const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                         TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  const M mode = AOptions->PaletteMode();
  // Mode 8 accepts only black/white and colour; anything else fails with OS error 87.
  if (mode != M::pmBlackWhite && mode != M::pmColor) RaiseOSError(87);
  return ConvertQLScreen<TCvSinclairQL8Screen>(
      ABitmap32, AOptions, AStreams, QLPicMode8, 256, "scr8", [&](TCvImage& AImage, TCvBitmapData& AScreen) {
        TCvDestEngineOptions& options = *AOptions;
        if (mode == M::pmBlackWhite) return AImage.DitherMono(ACancel, options, &AScreen, nullptr, 0, 1);
        TCvPalette256* main = options.GetPalette();
        // Colour mode fills the main palette with FillRGB111, and the screen accepts indices 0 to
        // 7.
        main->FillRGB111();
        return AImage.DitherToPalette(ACancel, options, &AScreen, main, nullptr);
      });
}

std::unique_ptr<TCvBitmap> TCvSinclairQL16Engine::Convert(const std::atomic<bool>* ACancel,
                                                          const TBitmap32& ABitmap32, const TCvPalette256*,
                                                          const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                          TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  // The size is checked before any palette or stream is touched.
  CheckQLPicSize(ABitmap32, QLPicGD2Mode16);
  TCvDestEngineOptions& options = *AOptions;
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = nullptr;
  const bool gray = options.PaletteMode() == M::pmGray;
  // In gray, the main palette becomes the GD2 gray palette and the fixed palette holds the GD2
  // colours.
  if (gray) {
    options.SetGrayPalette(true);
    fixed = options.GetFixedPalette();
    LoadQLGD2Palette(*fixed);
    LoadQLGD2GrayPalette(*main);
  } else {
    // In every other palette mode, the GD2 colours go straight into the main palette, and no fixed
    // palette is passed on.
    LoadQLGD2Palette(*main);
  }
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  const int32_t w = image->Width(), h = image->Height();
  TCvStream* pic = AddQLPicStream(EnsureQLStreamList(AStreams), w, h, QLPicGD2Mode16);
  const std::span<uint8_t> file = StreamBytes(*pic);
  WriteQLPicHeader(file, w, h, QLPicGD2Mode16);
  TCvScreen8 screen(w, h, QLPicPixels(file));
  // In gray the display palette turns each gray into its GD2 code.
  return image->DitherToPalette(ACancel, options, &screen, main, fixed);
}

namespace {

// Shared by GD2 32 and 33: TImage is built from the bitmap, and its DitherToScreen writes one
// 16-bit word per pixel through a TCvScreen16 over the pixel bytes.
template <class TImage>
std::unique_ptr<TCvBitmap> ConvertQLDirect(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                           TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                           uint8_t AMode) {
  if (!AOptions) RaiseInternalError();
  CheckQLPicSize(ABitmap32, AMode);
  TImage image(ABitmap32, AOptions);
  const int32_t w = image.Width(), h = image.Height();
  TCvStream* pic = AddQLPicStream(EnsureQLStreamList(AStreams), w, h, AMode);
  const std::span<uint8_t> file = StreamBytes(*pic);
  // Unlike modes 4 and 8, the header is written here, because TCvScreen16 only sees the bytes
  // behind it.
  WriteQLPicHeader(file, w, h, AMode);
  TCvScreen16 screen(w, h, QLPicPixels(file));
  return image.DitherToScreen(ACancel, *AOptions, screen);
}

}  // namespace

std::unique_ptr<TCvBitmap> TCvSinclairQL32Engine::Convert(const std::atomic<bool>* ACancel,
                                                          const TBitmap32& ABitmap32, const TCvPalette256*,
                                                          const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                          TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  return ConvertQLDirect<TCvSinclairQL32Image>(ACancel, ABitmap32, AOptions, AStreams, QLPicGD2Mode32);
}

std::unique_ptr<TCvBitmap> TCvSinclairQL33Engine::Convert(const std::atomic<bool>* ACancel,
                                                          const TBitmap32& ABitmap32, const TCvPalette256*,
                                                          const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                          TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  return ConvertQLDirect<TCvSinclairQL33Image>(ACancel, ABitmap32, AOptions, AStreams, QLPicGD2Mode33);
}

}  // namespace CvSavePlatformSinclairQL

void RegisterSinclairQLDestEngines() {
  using namespace CvSavePlatformSinclairQL;
  // The writers are registered in mode order: 4, 8, 16, 32, 33.
  RegisterDestEngine<TCvSinclairQL4Engine>();
  RegisterDestEngine<TCvSinclairQL8Engine>();
  RegisterDestEngine<TCvSinclairQL16Engine>();
  RegisterDestEngine<TCvSinclairQL32Engine>();
  RegisterDestEngine<TCvSinclairQL33Engine>();
}
