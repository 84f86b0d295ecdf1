/*
 * Writes the planar HGFX files. A screen object spreads each pixel's colour index over up to eight
 * bit planes of a stream's bytes and keeps the palette after them. The 256 x 192 engine chooses
 * that palette and dithers the picture into the screen. Convert clamps the plane count, creates
 * the stream through the virtual CreateScreen, picks colours by palette mode, dithers, and finally
 * copies the options' main palette behind the planes. The 512-wide engines and their options
 * change only the screen size, extension, pixel aspect and plane limit, and reuse the same
 * Convert.
 */
#include "platforms/zx/CvSavePlatformElementZXHGFX.h"

#include <algorithm>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvPaletteRGB.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformElementZX.h"

namespace CvSavePlatformElementZX {

// Rejects plane counts outside 1..8, widths that are not a multiple of 8 and palette counts above
// 2^planes, then checks the buffer. For 256 x 192 with 8 planes each plane is 256 * 192 / 8 = 6144
// bytes, so the buffer needs 8 * 6144 + 3 * 256 = 49920 bytes.
TCvElementZXHGFXScreen::TCvElementZXHGFXScreen(int32_t AWidth, int32_t AHeight, int32_t APlaneCount,
                                               std::span<uint8_t> ABits, int32_t APaletteCount)
    : TCvBitmapData(AWidth, AHeight, ABits),
      FPlaneCount(APlaneCount),
      FPaletteCount(APaletteCount),
      FPlaneSize(size_t(AWidth) * size_t(AHeight) / 8) {
  if (APlaneCount < 1 || APlaneCount > 8 || AWidth % 8 != 0 || APaletteCount < 0 ||
      APaletteCount > (1 << APlaneCount))
    RaiseInternalError();
  // Zero means the full 2^planes entries, for example 16 for four planes.
  if (FPaletteCount == 0) FPaletteCount = 1 << APlaneCount;
  // The sum is taken in 64 bits, so plane count times plane size cannot wrap before the
  // comparison.
  if (int64_t(ABits.size()) < int64_t(APlaneCount) * int64_t(FPlaneSize) + 3 * int64_t(FPaletteCount))
    RaiseInternalError();
  // Each plane row holds one bit per pixel, so 256 pixels give 32 bytes per line, and the same
  // offset addresses a pixel in every plane.
  SetBytesPerLine(AWidth / 8);
}

void TCvElementZXHGFXScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  // The mirror mapping comes after the bounds check, so X is checked in picture coordinates.
  X = MapX(X);
  // Example: X = 10, Y = 1 on a 256-wide screen gives offset 1 * 32 + 1 = 33 and mask 0x80 >> 2 =
  // 0x20.
  const size_t offset = size_t(Y) * size_t(BytesPerLine()) + size_t(X >> 3);
  const auto mask = uint8_t(0x80 >> (X & 7));
  uint8_t* bits = Bits();
  // Each plane takes one bit of AColor. Colour 5 (binary 101) sets the bit in planes 0 and 2 and
  // clears it in the others. Bits at or above the plane count are dropped.
  for (int32_t p = 0; p < FPlaneCount; ++p) {
    uint8_t& b = bits[size_t(p) * FPlaneSize + offset];
    if ((AColor >> p) & 1)
      b = uint8_t(b | mask);
    else
      b = uint8_t(b & ~mask);
  }
}

void TCvElementZXHGFXScreen::WritePalette(const TCvPalette256& APalette) {
  const int32_t count = APalette.Count();
  // The area after the planes holds only FPaletteCount entries, so a longer palette raises before
  // anything is written.
  if (count > FPaletteCount) RaiseInternalError();
  uint8_t* area = BytesAt(size_t(FPlaneCount) * FPlaneSize, size_t(count) * 3);
  for (int32_t i = 0; i < count; ++i) {
    const TCvStdRGBColor c = APalette.GetStdRGB(i);
    // Each entry is stored blue first, then green, then red.
    area[3 * i] = c.B;
    area[3 * i + 1] = c.G;
    area[3 * i + 2] = c.R;
  }
}

// ---------------------------------------------------------------------------
// Options

TCvElementZXHGFX256x192EngineOptions::TCvElementZXHGFX256x192EngineOptions() {
  // Default: full colour over all 8 planes.
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetPlaneCount(8);
}

int32_t TCvElementZXHGFX256x192EngineOptions::GetMaxFixedColors() const {
  // The stored plane count is clamped to the mode's range first. A 512 x 384 options object left
  // at 8 planes therefore reports 1 << 4 = 16 fixed colours, not 256.
  return 1 << std::clamp(PlaneCount(), 1, MaxPlaneCount());
}

void TCvElementZXHGFX256x192EngineOptions::UpdatePalette() {
  // Does nothing while UpdateCount is above zero. Otherwise the working palette becomes every
  // 24-bit colour, and the main palette is not touched.
  if (UpdateCount() > 0) return;
  FFullPalette = TCvPaletteRGB::Create(TCvPaletteType::ptRGB888, false);
}

TCvElementZXHGFX512x192EngineOptions::TCvElementZXHGFX512x192EngineOptions() {
  // The 512-wide pixels are twice as high as wide.
  SetPixelAspectIndex(TCvPixelAspect::pa1x2);
}

// Four planes, which is also this mode's MaxPlaneCount.
TCvElementZXHGFX512x384EngineOptions::TCvElementZXHGFX512x384EngineOptions() { SetPlaneCount(4); }

// ---------------------------------------------------------------------------
// Engines

namespace {

// Sizes the stream from the platform's HGFX file size for these dimensions and plane count, adds
// it under the extension, and wraps its bytes in a screen that has the default 2^planes palette
// entries.
std::unique_ptr<TCvElementZXHGFXScreen> AddHGFXScreen(const char* AExtension, int32_t AWidth, int32_t AHeight,
                                                      int32_t APlaneCount, TCvStreamList& AStreams) {
  const int64_t size = CvPlatformElementZX::GetHGFXFileSize(AWidth, AHeight, APlaneCount);
  TCvStream* stream = AStreams.Add(AExtension, int32_t(size));
  return std::make_unique<TCvElementZXHGFXScreen>(AWidth, AHeight, APlaneCount, StreamBytes(*stream));
}


}  // namespace

std::unique_ptr<TCvDestEngineOptions> TCvElementZXHGFX256x192Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXHGFX256x192EngineOptions>();
}

std::unique_ptr<TCvElementZXHGFXScreen> TCvElementZXHGFX256x192Engine::CreateScreen(int32_t APlaneCount,
                                                                                    TCvStreamList& AStreams) const {
  return AddHGFXScreen("hgl", 256, 192, APlaneCount, AStreams);
}

std::unique_ptr<TCvDestEngineOptions> TCvElementZXHGFX512x192Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXHGFX512x192EngineOptions>();
}

std::unique_ptr<TCvElementZXHGFXScreen> TCvElementZXHGFX512x192Engine::CreateScreen(int32_t APlaneCount,
                                                                                    TCvStreamList& AStreams) const {
  return AddHGFXScreen("hgh", 512, 192, APlaneCount, AStreams);
}

std::unique_ptr<TCvDestEngineOptions> TCvElementZXHGFX512x384Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXHGFX512x384EngineOptions>();
}

std::unique_ptr<TCvElementZXHGFXScreen> TCvElementZXHGFX512x384Engine::CreateScreen(int32_t APlaneCount,
                                                                                    TCvStreamList& AStreams) const {
  return AddHGFXScreen("shr", 512, 384, APlaneCount, AStreams);
}

std::unique_ptr<TCvBitmap> TCvElementZXHGFX256x192Engine::Convert(const std::atomic<bool>* ACancel,
                                                                  const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                  const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                                  TCvDestProgress* AProgress,
                                                                  std::unique_ptr<TCvStreamList>& AStreams) const {
  // Convert needs the HGFX options class for MaxPlaneCount; any other options object is an
  // internal error.
  const auto* hgfx = dynamic_cast<const TCvElementZXHGFX256x192EngineOptions*>(AOptions);
  if (!hgfx) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  // A plane count the mode cannot store would make a file no reader takes.
  const int32_t planes = std::clamp(options.PlaneCount(), 1, hgfx->MaxPlaneCount());
  // One plane holds only two colours, so the mode is forced to black and white. The change stays
  // in the options after this call.
  if (planes == 1) options.SetPaletteMode(TCvPaletteMode::pmBlackWhite);
  // count = 2^planes: 2 for one plane, 16 for four, 256 for eight.
  const int32_t count = 1 << planes;
  const TCvPaletteMode mode = options.PaletteMode();

  // The gray flag gives the RGB888 palette the gray subset that the gray mode selects from.
  const std::unique_ptr<TCvPaletteRGB> rgb =
      TCvPaletteRGB::Create(TCvPaletteType::ptRGB888, mode == TCvPaletteMode::pmGray);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  // A new stream list replaces whatever AStreams held, before the screen's stream is added to it.
  AStreams = std::make_unique<TCvStreamList>();
  std::unique_ptr<TCvElementZXHGFXScreen> screen = CreateScreen(planes, *AStreams);
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();
  std::unique_ptr<TCvBitmap> preview;

  switch (mode) {
    case TCvPaletteMode::pmBlackWhite: {
      // main is reset to black and white. The two indices handed to AddColorPair are the ones the
      // mono dither writes. Afterwards main takes the fixed palette, so the file gets those
      // colours.
      main->SetBlackWhite();
      int32_t index0 = 0, index1 = 1;
      fixed->AddColorPair(main, count, index0, index1);
      preview = image->DitherMono(ACancel, options, screen.get(), fixed, index0, index1);
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmGray: {
      // The fixed palette is checked against the 2^planes colours before any selection.
      CheckFixedPalette(options, count);
      rgb->GrayPalette()->FillCaches();
      int32_t index0 = 0, index1 = 0;
      // When SelectPalette returns false, the picture is dithered in two colours using the indices
      // left in index0 and index1. In either case main ends as a copy of the fixed palette.
      if (SelectPalette(ACancel, *image, rgb->GrayPalette(), count, AOptions, index0, index1)) {
        image->FitToOptionsPalette(options);
        preview = image->DitherToPalette(ACancel, options, screen.get(), main, fixed);
      } else {
        preview = image->DitherMono(ACancel, options, screen.get(), fixed, index0, index1);
      }
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmColorBright:
    case TCvPaletteMode::pmColorBrightBruteforce: {
      TCvPalette256 corners;
      // The candidates are the 16 corner colours FillCorners16 takes from rgb, not every 24-bit
      // colour.
      corners.FillCorners16(rgb.get());
      // The trial search ignores the fixed colours.
      if (mode == TCvPaletteMode::pmColorBrightBruteforce && planes == 2) {
        // Only the brute-force mode with two planes tries palettes by trial. Other plane counts
        // fall back to quantising over the same corner colours.
        FindBestPalette(ACancel, *image, &corners, AProgress, AOptions);
      } else {
        CheckFixedPalette(options, count);
        QuantizePalette(ACancel, *image, &corners, count, AOptions);
      }
      image->FitToOptionsPalette(options);
      // The colour modes pass nullptr, so they dither to main alone, without the fixed palette.
      preview = image->DitherToPalette(ACancel, options, screen.get(), main, nullptr);
      break;
    }
    case TCvPaletteMode::pmColor:
    case TCvPaletteMode::pmCustom:
      CheckFixedPalette(options, count);
      // Full colour and custom both quantise to at most count colours over every RGB888 colour.
      QuantizePalette(ACancel, *image, rgb.get(), count, AOptions);
      image->FitToOptionsPalette(options);
      preview = image->DitherToPalette(ACancel, options, screen.get(), main, nullptr);
      break;
    default:
      RaiseInternalError();
  }

  // main must have at most 2^planes entries here, or WritePalette raises an internal error.
  screen->WritePalette(*main);
  return preview;
}

}  // namespace CvSavePlatformElementZX
