#pragma once
// The working picture of a conversion: Width x Height colour records, each
// carrying its sRGB bytes, linear value and luminance (computed on demand and
// cached). Writers make it from the resized 32-bit picture, fit it to the
// palette and dither it; dithering overwrites the pixels, so an image serves
// one conversion.
//
// At 64 bytes a pixel a 2048 x 2048 image takes 256 MiB: the image is
// move-only, and a copy is made only on request (CreateCopy).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/CvColor.h"
#include "platform/CvBitmap32.h"

class TCvPalette;
class TCvPalette256;
class TCvBitmap24;
class TCvDestEngineOptions;
// --- used by the dithering entry points ---
class TCvBitmap;
class TCvBitmapData;
enum class TCvDitherMethod : uint8_t;
// --- end ---

// One entry of a per-channel level table, indexed by the sRGB byte: whether
// the byte is a palette level, its linear value, and for a byte between two
// levels the linear distance between them.
struct TCvLevel {
  bool Present = false;
  double Value = 0.0;
  double Gap = 0.0;
};
using TCvLevelTable = std::array<TCvLevel, 256>;

class TCvImage {
public:
  // Zero-filled pixels: every one an empty colour with no valid form.
  TCvImage(int32_t AWidth, int32_t AHeight);
  // The size and colours of ABitmap (alpha ignored). With options, their
  // lightness and saturation fix is applied and then set to 0 in the
  // options, so that the correction is not applied twice.
  TCvImage(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions);
  TCvImage(TCvImage&& AOther) noexcept;
  TCvImage& operator=(TCvImage&& AOther) noexcept;
  TCvImage(const TCvImage&) = delete;
  TCvImage& operator=(const TCvImage&) = delete;
  virtual ~TCvImage();

  static std::unique_ptr<TCvImage> CreateFromBitmap32(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions);
  // Same size and pixels, byte for byte (caches and flags included); the
  // level tables, TotalError and Mirrored are not copied.
  static std::unique_ptr<TCvImage> CreateCopy(const TCvImage& ASource);

  // Platform images adjust their pixels here before conversion.
  virtual void Prepare() {}
  // Fills the level tables with the levels of APalette (gray levels when AGray).
  virtual void PrepareOrdered(const TCvPalette* APalette, bool AGray);
  // The same with the levels of two palettes together.
  void PrepareOrdered2(const TCvPalette* APalette1, const TCvPalette* APalette2, bool AGray);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // A new size clears every pixel; the same size changes nothing.
  void SetWidth(int32_t AWidth);
  void SetHeight(int32_t AHeight);

  bool Mirrored() const { return FMirrored; }
  void SetMirrored(bool AValue) { FMirrored = AValue; }
  double TotalError() const { return FTotalError; }
  void SetTotalError(double AValue) { FTotalError = AValue; }

  // The pixels, row after row from the top.
  TCvColor* PixelData() { return FPixels.get(); }
  const TCvColor* PixelData() const { return FPixels.get(); }
  size_t PixelBytes() const { return PixelCount() * sizeof(TCvColor); }
  size_t PixelCount() const { return size_t(FWidth) * size_t(FHeight); }

  // Pixel (X, Y), column Width - 1 - X while Mirrored. No range check: the
  // dithering loops run it for every pixel.
  TCvColor* GetPixels(int32_t X, int32_t Y) {
    return FPixels.get() + (size_t(Y) * size_t(FWidth) + size_t(FMirrored ? FWidth - 1 - X : X));
  }
  const TCvColor* GetPixels(int32_t X, int32_t Y) const {
    return FPixels.get() + (size_t(Y) * size_t(FWidth) + size_t(FMirrored ? FWidth - 1 - X : X));
  }
  TCvColor* Pixels(int32_t X, int32_t Y) { return GetPixels(X, Y); }

  // Level tables of red (0), green (1) and blue (2), filled by PrepareOrdered.
  const TCvLevelTable& Levels(int32_t AChannel) const { return FLevels[CheckChannel(AChannel)]; }

  // Fills the linear and luminance caches of every pixel, so that later
  // reads write nothing and pool jobs may read the image concurrently.
  void PrecomputeColors();

  // Every pixel in memory order, opaque.
  TBitmap32 ToBitmap32() const;
  // Pixel (X, Y) through GetPixels (Mirrored applies).
  std::unique_ptr<TCvBitmap24> ToBitmap24() const;

  // The largest luminance; an empty image is an internal error.
  double GetMaxLuminance() const;
  // Each pixel becomes the gray of its own luminance.
  void ConvertToGray();
  // Lightness and saturation corrections in percent (-90..90; 0 = none).
  void ApplyLightnessSaturation(double ALightness, double ASaturation);
  // Pixels brighter than AMax are scaled down to it.
  void LimitLuminance(double AMax);
  // Squeezes the pixels' luminance into the range of APalette's usable entries.
  void FitToPaletteRange(const TCvPalette256& APalette);
  void FitToOptionsPalette(TCvDestEngineOptions& AOptions);
  void FitToGivenPalette(const TCvDestEngineOptions& AOptions, const TCvPalette256& APalette);

  // Rows 0..ACount-1 := ASource's rows AFirstRow.. (ACount 0: Height), the
  // other rows linear black. A width mismatch, too many rows or rows outside
  // ASource are internal errors.
  void CopyRowsFrom(const TCvImage& ASource, int32_t AFirstRow, int32_t ACount);
  // Merges the linear colour of every pixel of ACount rows from AFirstRow
  // (ACount 0: to the last row) into APalette; ETooManyColors passes on.
  void AddColorsToPalette(TCvPalette256& APalette, int32_t AFirstRow, int32_t ACount) const;
  // TotalError += the weighted distance of the two colours; the new total.
  double AddError(const TCvLinRGBColor& AColor, const TCvLinRGBColor& AChosen);

  // --- Dithering entry points (CvDither.cpp, two-frame ones in CvFlicker.cpp) ---
  // Each reads the cancel flag before every pixel (EAbort) and frees its
  // result on any exception. An ordered method switches Serpentine off in
  // AOptions; callers that share one options object between pool jobs run
  // PrepareDitherOptions before the jobs start, so the jobs only read it.
  static void PrepareDitherOptions(TCvDestEngineOptions& AOptions);
  std::unique_ptr<TCvBitmap> DitherMono(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                        TCvBitmapData* AScreen, const TCvPalette* APalette, int32_t AIndex0,
                                        int32_t AIndex1);
  std::unique_ptr<TCvBitmap> DitherMonoBits(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                            TCvBitmapData* AScreen, const TCvPalette* APalette, int32_t AIndex0,
                                            int32_t AIndex1);
  static std::unique_ptr<TCvBitmap> CreateBitmapForPalette(int32_t AWidth, int32_t AHeight,
                                                           const TCvPalette* APalette, bool AAllowMono);
  std::unique_ptr<TCvBitmap> DitherToPalette(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                             TCvBitmapData* AScreen, const TCvPalette* APalette,
                                             const TCvPalette256* ADisplayPalette);
  std::unique_ptr<TCvBitmap24> DitherToRGB(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                           const TCvPalette* APalette);
  std::unique_ptr<TCvBitmap> DitherToPaletteAuto(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                 const TCvPalette* APalette, const TCvPalette256* ADisplayPalette);
  void DitherInPlace(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions, const TCvPalette* APalette,
                     bool AStartMirrored, int32_t AOffsetX, int32_t AOffsetY);
  void DiffuseError(int32_t X, int32_t Y, TCvDitherMethod AMethod, double AError);
  void DiffuseErrorRGB(int32_t X, int32_t Y, TCvDitherMethod AMethod, const TCvLinRGBColor& AError);
  static void OrderedThreshold(int32_t X, int32_t Y, TCvDitherMethod AMethod, double& AValue);
  void OrderedOffset(TCvLinRGBColor& AColor, int32_t X, int32_t Y, TCvDitherMethod AMethod, double AStrength,
                     bool AGray, const TCvColor* APixel) const;
  std::unique_ptr<TCvBitmap> DitherFlickerBW(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                             TCvBitmapData* AScreen);
  std::unique_ptr<TCvBitmap> DitherFlickerTwoColors(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                    TCvBitmapData* AScreen, const TCvPalette256* APairPalette,
                                                    int32_t AColor0, int32_t AColor1);
  std::unique_ptr<TCvBitmap> DitherFlickerPalette(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                  TCvBitmapData* AScreen, const TCvPalette256* APairPalette,
                                                  const TCvPalette256* AFramePalette);
  // --- end of dithering entry points ---

private:
  struct TPixelBlockDeleter {
    void operator()(TCvColor* APixels) const noexcept;
  };
  using TPixelBlock = std::unique_ptr<TCvColor[], TPixelBlockDeleter>;

  // Uninitialised storage for Width x Height colours (zero-filled when AZero).
  static TPixelBlock AllocatePixels(int32_t AWidth, int32_t AHeight, bool AZero);
  static size_t CheckChannel(int32_t AChannel) {
    if (AChannel < 0 || AChannel > 2) RaiseInternalError();
    return static_cast<size_t>(AChannel);
  }
  void ResizeCleared(int32_t AWidth, int32_t AHeight);
  void ClearLevels();
  void AddLevels(const TCvPalette* APalette, bool AGray);
  void ComputeGaps();

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  bool FMirrored = false;
  double FTotalError = 0.0;
  std::array<TCvLevelTable, 3> FLevels{};
  TPixelBlock FPixels;
};
