#pragma once
// Working images converted with a palette that differs from line to line:
// either the computed line palettes of a TCvPCHGPalette, reported to the
// writer as register changes, or one of a few fixed palettes chosen per line
// by trial. Both dither like the single-palette passes (error diffusion or
// ordered, serpentine rows, cancel flag before every pixel).
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvPaletteSets.h"
#include "reduction/CvPCHG.h"

class TCvPCHGImage : public TCvImage {
public:
  using TCvImage::TCvImage;
  ~TCvPCHGImage() override;

  // Dithers every row with its line palette. The result is paletted over
  // ADisplayPalette when that holds at most 256 colours (every line colour
  // must be one of its colours exactly), otherwise 24-bit. AScreen receives
  // each pixel's slot in its line palette. The pixels become the chosen colours.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                     TCvScreen4* AScreen, TCvPCHGPalette& APCHGPalette,
                                     const TCvPalette* ADisplayPalette);

  // Called once before line 0 with line 0's palette in slot order.
  virtual void BeginPalette(const TCvPalette* ADisplayPalette, TCvPalette256* ALinePalette);
  // Called before line ALine (>= 1) once per change record of the boundary,
  // fillers included.
  virtual void AddChange(const TCvPalette* ADisplayPalette, int32_t ASlot, const TCvStdRGBColor& AColor,
                         int32_t ALine);

  // The distinct colours the last Convert wrote, by luminance; null when
  // there were more than a palette holds.
  TCvPalette256* UsedColors() const { return FUsedColors.get(); }

private:
  std::unique_ptr<TCvPalette256> FUsedColors;
};

class TCvPCHGFixedPaletteImage : public TCvImage {
public:
  // Create<T> instead: the candidates come from the subclass.
  TCvPCHGFixedPaletteImage(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions);
  ~TCvPCHGFixedPaletteImage() override;

  template <class T, class... TArgs>
  static std::unique_ptr<T> Create(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions, TArgs&&... AArgs) {
    auto image = std::make_unique<T>(ABitmap, AOptions, std::forward<TArgs>(AArgs)...);
    image->AfterConstruction();
    return image;
  }
  // Fills the candidates and the union of their colours.
  void AfterConstruction();

  // The subclass appends its candidate line palettes.
  virtual void FillPalettes(TCvPalette256List* AList) = 0;
  // Called once per line, before it is converted, with the chosen candidate.
  virtual void SelectLinePalette(int32_t ALine, int32_t AIndex, TCvPalette256* APalette) = 0;

  // The result's pixels are indexes into UnionPalette; AScreen receives
  // indexes into the chosen candidate.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                     TCvDestProgress* AProgress, TCvBitmapData* AScreen);
  // The candidate with the least error on row ALine as it stands (the
  // earlier one on ties); -1 without candidates.
  int32_t ChooseLinePalette(int32_t ALine);

  TCvPalette256List* PaletteList() const { return FPaletteList.get(); }
  TCvPalette256* UnionPalette() const { return FUnionPalette.get(); }
  TCvPalette256* UsedColors() const { return FUsedColors.get(); }

private:
  std::unique_ptr<TCvPalette256List> FPaletteList;
  std::unique_ptr<TCvPalette256> FUnionPalette;
  std::unique_ptr<TCvPalette256> FUsedColors;
  const std::atomic<bool>* FAbort = nullptr;
  TCvDestEngineOptions* FOptions = nullptr;
  std::unique_ptr<TCvImage> FWorkImage;
};
