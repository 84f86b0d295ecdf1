#pragma once
// The kernel resampler with the Lanczos kernel: scales a whole 32-bit picture
// into a rectangle of another.
//
// Lanczos with radius 3, separable: the weights of every output column and
// row are worked out once (stretched by the scale when shrinking), rounded to
// fixed point so that each set sums exactly to one, and source pixels beyond
// an edge repeat the edge pixel. The work is done on the sRGB bytes of red,
// green and blue in integers, so a constant picture stays constant, a picture
// drawn at its own size is an exact copy, and a mirror-symmetric picture
// stays symmetric (the second half of the weight sets is the mirror of the
// first). Each result byte is rounded to nearest, halves to even, and
// clamped to 0..255. The rows run on the job pool.
#include <atomic>

#include "platform/CvBitmap32.h"

// Draws the whole of ASource, resampled, into ADestRect of ADest. The
// rectangle may reach beyond ADest (a centred or covering placement): only
// its part inside ADest is drawn, and nothing outside the rectangle changes.
// Every drawn pixel is opaque: the pictures that reach the resampler are
// opaque, so blending them over the target is a plain copy. An empty source
// or rectangle draws nothing. The cancel flag is checked for every row and
// raises EAbort.
void LanczosResample(const TBitmap32& ASource, TBitmap32& ADest, const TRect& ADestRect,
                     const std::atomic<bool>* AAbort = nullptr);

// ASource resampled to a new picture of AWidth x AHeight.
TBitmap32 LanczosResize(const TBitmap32& ASource, int32_t AWidth, int32_t AHeight,
                        const std::atomic<bool>* AAbort = nullptr);
