#pragma once
// Attribute cells constrained in horizontal pairs: the colours of both cells
// of a pair come from one of several candidate lists (layers), and each cell
// then picks its own candidate from that layer's list. Cells are paired in
// scan order (0 and 1, 2 and 3, ...); with an odd number of cells across,
// the last cell of a row forms a pair of its own.
#include <cstdint>
#include <memory>
#include <vector>

#include "reduction/CvCellImage.h"

class TCvDoubleCellImage : public TCvCellImage {
public:
  using TCvCellImage::TCvCellImage;
  ~TCvDoubleCellImage() override;

  // As the single-cell conversion, except that the cell method is V1 unless
  // the dithering method is ordered (then V2), the palette mode stays 0, and
  // the candidates come from one list per layer.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                     TCvDestProgress* AProgress, TCvCellScreen* AScreen) override;

  // Points PaletteList at the layer whose best candidates suit the two cells
  // best (V1 trials); ARect2 may be empty. A layer none of whose candidates
  // is enabled is taken only when no layer has one.
  void ChoosePaletteList(const TRect& ARect1, const TRect& ARect2);
  // Method V2's dither of the whole picture to the union of every layer's colours.
  void PrepareV2(TCvDestEngineOptions& AOptions);
  // The list of layer AIndex; an index outside the layers is an internal error.
  TCvCellPaletteList* GetPaletteList(int32_t AIndex) const;
  int32_t PaletteListCount() const { return static_cast<int32_t>(FPaletteLists.size()); }
  // Pairs per row of cells (a lone last cell counts as one).
  int32_t PairsAcross() const { return (FCellsAcross + 1) / 2; }

  // The candidate list of layer AIndex, made at the start of each conversion.
  virtual std::unique_ptr<TCvCellPaletteList> CreateLayerPaletteList(int32_t AIndex) = 0;
  virtual int32_t GetPaletteListCount() { return 1; }

  // Never called: the layers replace the single list.
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
  void ConvertV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap) override;
  void ConvertV2(TCvDestEngineOptions& AOptions, TCvCellScreen* AScreen, TCvBitmap* ABitmap) override;
  // The pair whose first cell is ACellX (even).
  void ConvertCellV2(int32_t ACellX, int32_t ACellY) override;

protected:
  // Points PaletteList at the pair's layer: the only one, or by trial.
  void ChooseLayer(const TRect& ARect1, const TRect& ARect2);
  // Method V2 of the pair of cells ACellX and ACellX + 1 on the rectangles
  // ARect1 and ARect2 (empty: the first cell is alone).
  void ConvertPairV2(int32_t ACellX, int32_t ACellY, const TRect& ARect1, const TRect& ARect2);

private:
  void FreePaletteLists();

  std::vector<std::unique_ptr<TCvCellPaletteList>> FPaletteLists;
};

