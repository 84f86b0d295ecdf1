// The error-diffusion kernels of cell dithering. They spread a pixel's error
// like the picture kernels, but a share that reaches a cell which has not
// chosen its colours yet cannot go into a pixel: it waits in the deferred-
// error buffer, unscaled, until that cell's turn. Shares that stay in the
// current cell (or fall back into an earlier, finished cell of the same row
// of cells) go into the pixel at once, scaled by the cell's colour spread
// when "Limit error inside block" is set.
//
// Everything is in scan coordinates: in a row of cells scanned from the
// right, dx = 1 is the pixel to the left on screen and cells are counted
// from the right edge, so "later" always means later in processing.
#include "core/CvDither.h"
#include "reduction/CvCellImage.h"

namespace {

const TCvDitherKernel& CellKernel(TCvDitherMethod AMethod) {
  if (static_cast<uint8_t>(AMethod) >= CvDitherMethodCount) RaiseInternalError();
  return DitherKernel(AMethod);
}

}  // namespace

void TCvCellImage::DiffuseCellErrorRGB(int32_t X, int32_t Y, TCvDitherMethod AMethod, const TCvLinRGBColor& AError,
                                       const TCvLinRGBColor& AFactor) {
  const TCvDitherKernel& k = CellKernel(AMethod);
  const int32_t w = Width(), h = Height();
  const bool mirrored = Mirrored();
  for (int32_t i = 0; i < k.Count; ++i) {
    const TCvKernelTap& tap = k.Taps[size_t(i)];
    const int32_t tx = X + tap.DX, ty = Y + tap.DY;
    if (tx < 0 || tx >= w || ty < 0 || ty >= h) continue;
    const double f = double(tap.Weight) / double(k.Divisor);
    TCvLinRGBColor share{AError.R * f, AError.G * f, AError.B * f};
    const int32_t tcx = mirrored ? FCellsAcross - 1 - (w - 1 - tx) / FCellWidth : tx / FCellWidth;
    const int32_t tcy = FCellRowOfLine.empty() ? ty / FCellHeight : FCellRowOfLine[size_t(ty)];
    if (tcx > FCurrentCellX || tcy > FCurrentCellY) {
      TCvLinRGBColor& d = FDiffusion->Entry(tx, ty);
      d.R += share.R;
      d.G += share.G;
      d.B += share.B;
      continue;
    }
    if (FLimitInside) share = {share.R * AFactor.R, share.G * AFactor.G, share.B * AFactor.B};
    TCvColor* p = GetPixels(tx, ty);
    const TCvLinRGBColor& c = p->GetLinRGB();
    p->SetLinRGB({c.R + share.R, c.G + share.G, c.B + share.B});
  }
}

void TCvCellImage::DiffuseCellErrorGray(int32_t X, int32_t Y, TCvDitherMethod AMethod, double AError,
                                        const TCvLinRGBColor& AFactor) {
  const TCvDitherKernel& k = CellKernel(AMethod);
  const int32_t w = Width(), h = Height();
  const bool mirrored = Mirrored();
  for (int32_t i = 0; i < k.Count; ++i) {
    const TCvKernelTap& tap = k.Taps[size_t(i)];
    const int32_t tx = X + tap.DX, ty = Y + tap.DY;
    if (tx < 0 || tx >= w || ty < 0 || ty >= h) continue;
    double share = AError * (double(tap.Weight) / double(k.Divisor));
    const int32_t tcx = mirrored ? FCellsAcross - 1 - (w - 1 - tx) / FCellWidth : tx / FCellWidth;
    const int32_t tcy = FCellRowOfLine.empty() ? ty / FCellHeight : FCellRowOfLine[size_t(ty)];
    if (tcx > FCurrentCellX || tcy > FCurrentCellY) {
      TCvLinRGBColor& d = FDiffusion->Entry(tx, ty);
      d.R += share;
      d.G += share;
      d.B += share;
      continue;
    }
    if (FLimitInside) share *= AFactor.R;
    TCvColor* p = GetPixels(tx, ty);
    const TCvLinRGBColor& c = p->GetLinRGB();
    p->SetLinRGB({c.R + share, c.G + share, c.B + share});
  }
}
