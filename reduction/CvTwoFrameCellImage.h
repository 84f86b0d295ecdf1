#pragma once
// Cells shown in two frames that flicker into one picture: each cell is
// written whole, both frames at once, through WriteCell, so the single-frame
// steps that write an attribute and a pixel at a time are never used.
#include <cstdint>
#include <memory>

#include "core/CvBitmap.h"
#include "core/CvColor.h"
#include "core/CvPalette.h"
#include "reduction/CvCellImage.h"

class TCvTwoFrameCellImage : public TCvCellImage {
public:
  using TCvCellImage::TCvCellImage;

  void DitherCell(TCvBitmap* ABitmap, TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY, const TRect& ARect,
                  TCvCellPalette* ACellPalette, const TCvLinRGBColor& AFactor) final;
  void MapCell(TCvBitmap* ABitmap, TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY, const TRect& ARect,
               TCvCellPalette* ACellPalette) final;
  int32_t WriteCellAttr(TCvCellScreen*, int32_t, int32_t, TCvCellPalette*) final { return 0; }
  void WriteBitmapPixel(TCvBitmap*, int32_t, int32_t, TCvCellPalette*, int32_t) final {}
  void WriteScreenPixel(TCvCellScreen*, int32_t, int32_t, TCvCellPalette*, int32_t) final {}

protected:
  // Writes both frames of cell (ACellX, ACellY) with ACellPalette and its
  // pixels into ABitmap: dithered with the error factor AFactor, or mapped
  // to the nearest colours when AFactor is null.
  virtual void WriteCell(TCvBitmap* ABitmap, int32_t ACellX, int32_t ACellY, const TRect& ARect,
                         TCvCellPalette* ACellPalette, const TCvLinRGBColor* AFactor) = 0;
  // The result over AMixes, the colours the two frames mix into, with the
  // frames attached as pictures over FBasePalette; FFrame1 and FFrame2 then
  // point at them.
  std::unique_ptr<TCvBitmap> CreateFramedBitmap(const TCvPalette256* AMixes);

  // The single colours each frame shows.
  TCvPalette256 FBasePalette;
  TCvBitmap* FFrame1 = nullptr;
  TCvBitmap* FFrame2 = nullptr;
};
