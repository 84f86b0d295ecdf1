#pragma once
// Hold-and-modify images: every pixel either sets the colour to a base
// palette entry or keeps the previous pixel's colour with one channel
// replaced. The 6-bit form has 16 base colours and 4-bit channel values, the
// 8-bit form 64 base colours and 6-bit values.
//
// The conversion dithers the picture to the machine's colour depth, weights
// every colour by how hard a modify reaches it, builds the base palette from
// those weights and then picks each pixel's code by trying every combination
// of operations for the pixel and the next two, keeping the cheapest.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CvBitmap.h"
#include "core/CvColor.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

// The outcome of one combination of operations: its summed error and the
// colour and code it gives the current pixel.
struct TCvHAMChoice {
  double Error = 0.0;
  TCvLinRGBColor Color{};
  uint8_t Code = 0;
};

class TCvHAMImage : public TCvImage {
public:
  using TCvImage::TCvImage;

  // Moves the base colour from which the picture's rows start best to index 0.
  void ChooseBackground();

  const TCvPaletteRGB* LevelPalette() const { return FLevelPalette.get(); }
  TCvPalette256* BasePalette() const { return FBasePalette; }
  TCvData* Screen() const { return FScreen; }

protected:
  // How the two forms write a modify code.
  struct TForm {
    int32_t ModifyShift;  // the operation's position in the code
    bool CodeFromByte;    // the value is the level's byte / 4 (else its index)
  };

  // Weights[r][g][b] (flat, r slowest) from the cost of reaching each pixel
  // by a modify; the first pixel of a row weighs 500 times more unless
  // AFirstRowOnly and the row is not the first.
  void BuildWeights(double* AWeights, int32_t ASide, bool AFirstRowOnly);

  // Chooses the code of every pixel, writes the shown colours into the
  // pixels and the codes into Screen. AForcedSet: 0 none, 1 the first pixel
  // of the picture, 2 the first pixel of every row. AContinue: rows go on
  // from the end of the row above and the look-ahead crosses rows.
  // AFromBase0: every row starts from base colour 0.
  void ConvertPixels(const TForm& AForm, int32_t AForcedSet, bool AContinue, bool AFromBase0);

  void Begin(const std::atomic<bool>* AAbort, TCvDestProgress* AProgress, TCvPalette256* APalette, TCvData* AScreen,
             std::unique_ptr<TCvPaletteRGB> ALevelPalette);
  void End();
  void CheckAbort() const { ::CheckAbort(FAbort); }

  const std::atomic<bool>* FAbort = nullptr;
  TCvDestProgress* FProgress = nullptr;
  std::unique_ptr<TCvPaletteRGB> FLevelPalette;
  TCvPalette256* FBasePalette = nullptr;
  TCvData* FScreen = nullptr;

private:
  friend class TCvHAMImageJob;
  struct TPass;
  void ConvertRows(const TPass& APass, int32_t AFirstRow, int32_t ALastRow);
};

// The 6-bit form: 16 base colours of 12 bits.
class TCvHAM6Image : public TCvHAMImage {
public:
  TCvHAM6Image(int32_t AWidth, int32_t AHeight);
  TCvHAM6Image(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions);
  static std::unique_ptr<TCvHAM6Image> CreateFromBitmap32(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions);

  // Every row starts from base colour 0; AOptions' palette usage decides the
  // base palette: 0 the fill colour at index 0 plus 15 built colours, 1 16
  // built colours that include the fill colour, 2 16 built colours with the
  // best row-start colour moved to index 0. AOptions' fixed palette is
  // replaced by the required colours. APalette receives the base palette,
  // AScreen every pixel code (set: 0..15; modify: $10 blue, $20 red, $30
  // green plus the 4-bit level).
  std::unique_ptr<TCvBitmap24> Convert(const std::atomic<bool>* AAbort, TCvDestProgress* AProgress,
                                       TCvDestEngineOptions& AOptions, TCvData* AScreen, TCvPalette256* APalette);

  const double* Weights() const { return FWeights.data(); }

private:
  std::array<double, 16 * 16 * 16> FWeights{};
};

// The 8-bit form: 64 base colours of 18 bits.
class TCvHAM8Image : public TCvHAMImage {
public:
  TCvHAM8Image(int32_t AWidth, int32_t AHeight);
  TCvHAM8Image(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions);
  static std::unique_ptr<TCvHAM8Image> CreateFromBitmap32(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions);

  // AMode: 0 every row starts from base colour 0, 1 only the first pixel of
  // the picture must set and rows continue from the row above, 2 the first
  // pixel of every row must set. Codes: set 0..63; modify $40 blue, $80 red,
  // $C0 green plus the level's byte / 4.
  std::unique_ptr<TCvBitmap24> Convert(const std::atomic<bool>* AAbort, TCvDestProgress* AProgress,
                                       TCvDestEngineOptions& AOptions, TCvData* AScreen, TCvPalette256* APalette,
                                       uint8_t AMode);

  const double* Weights() const { return FWeights.data(); }

private:
  // 64 x 64 x 64 Doubles: on the heap with the object, cleared per conversion.
  std::vector<double> FWeights;
};
