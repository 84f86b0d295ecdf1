/*
 * Both the dithered and the mapped path hand the whole cell to WriteCell, told apart only by
 * whether an error factor is passed. CreateFramedBitmap builds the 8-bit result, whose two added
 * frames share FBasePalette.
 */
#include "reduction/CvTwoFrameCellImage.h"

void TCvTwoFrameCellImage::DitherCell(TCvBitmap* ABitmap, TCvCellScreen*, int32_t ACellX, int32_t ACellY,
                                      const TRect& ARect, TCvCellPalette* ACellPalette,
                                      const TCvLinRGBColor& AFactor) {
  WriteCell(ABitmap, ACellX, ACellY, ARect, ACellPalette, &AFactor);
}

void TCvTwoFrameCellImage::MapCell(TCvBitmap* ABitmap, TCvCellScreen*, int32_t ACellX, int32_t ACellY,
                                   const TRect& ARect, TCvCellPalette* ACellPalette) {
  WriteCell(ABitmap, ACellX, ACellY, ARect, ACellPalette, nullptr);
}

std::unique_ptr<TCvBitmap> TCvTwoFrameCellImage::CreateFramedBitmap(const TCvPalette256* AMixes) {
  auto bitmap = std::make_unique<TCvBitmap8>(Width(), Height(), AMixes);
  // The frames are added in this order, so FFrame1 is the bitmap's first added frame and FFrame2
  // its second; both stay null until this runs.
  FFrame1 = bitmap->AddFrame(&FBasePalette);
  FFrame2 = bitmap->AddFrame(&FBasePalette);
  return bitmap;
}
