// Dithering of the working image to a palette: error diffusion with eight
// kernels or ordered thresholds, in linear light, writing the result bitmap
// and optionally the native screen in the same pass.
#include <cmath>
#include <vector>

#include "core/CvDitherLoop.h"
#include "core/CvImage.h"
#include "core/CvRound.h"

using namespace CvDitherLoop;

void TCvImage::PrepareDitherOptions(TCvDestEngineOptions& AOptions) {
  // Ordered patterns need every row scanned the same way; the options keep
  // it switched off for later users. The setter stores only a change.
  if (AOptions.IsOrderedDither()) AOptions.SetSerpentine(false);
}

// Picks the bitmap depth from the palette size: more than 256 colours is an internal error, 17 to
// 256 gives an 8-bit bitmap, and 2 or fewer with mono allowed gives a 1-bit bitmap with no
// palette. Everything else gets a 4-bit bitmap. For example, 16 colours gives 4-bit and 17 gives
// 8-bit. A null palette counts as 0 colours.
std::unique_ptr<TCvBitmap> TCvImage::CreateBitmapForPalette(int32_t AWidth, int32_t AHeight,
                                                            const TCvPalette* APalette, bool AAllowMono) {
  const int32_t n = APalette ? APalette->GetCount() : 0;
  if (n > 256) RaiseInternalError();
  if (n > 16) return std::make_unique<TCvBitmap8>(AWidth, AHeight, APalette);
  if (n <= 2 && AAllowMono) return std::make_unique<TCvBitmap1>(AWidth, AHeight, nullptr);
  return std::make_unique<TCvBitmap4>(AWidth, AHeight, APalette);
}

// Both diffusion wrappers hand the method over at run time, unlike the loops below, which fix it
// as a template argument.
void TCvImage::DiffuseError(int32_t X, int32_t Y, TCvDitherMethod AMethod, double AError) {
  DiffuseGray(*this, X, Y, AMethod, AError);
}

void TCvImage::DiffuseErrorRGB(int32_t X, int32_t Y, TCvDitherMethod AMethod, const TCvLinRGBColor& AError) {
  DiffuseRGB(*this, X, Y, AMethod, AError);
}

// The matrix entries run from 0 to cells - 1, so the value is scaled to a cell count and lights
// every entry below it. For a 4x4 matrix (k = 2, cells = 16), a value of 0.3 rounds to 5, so
// entries 0 to 4 give 1. A value of 0 never lights a cell and 1 lights all 16. Non-ordered methods
// leave AValue untouched.
void TCvImage::OrderedThreshold(int32_t X, int32_t Y, TCvDitherMethod AMethod, double& AValue) {
  const int32_t k = OrderedMatrixLog2(AMethod);
  if (k == 0) return;
  const int32_t cells = 1 << (2 * k);
  AValue = OrderedMatrixAt(AMethod, X, Y) < CvRound(AValue * cells) ? 1.0 : 0.0;
}

// Without an ordered method this only copies the pixel's linear colour. APixel must not be null in
// either case.
void TCvImage::OrderedOffset(TCvLinRGBColor& AColor, int32_t X, int32_t Y, TCvDitherMethod AMethod,
                             double AStrength, bool AGray, const TCvColor* APixel) const {
  const int32_t k = OrderedMatrixLog2(AMethod);
  if (k == 0) {
    AColor = APixel->GetLinRGB();
    return;
  }
  const int32_t cells = 1 << (2 * k);
  // Maps the matrix entry onto -0.5..+0.5 before scaling by strength. For a 2x2 matrix (cells =
  // 4), entry 0 gives -0.5 and entry 3 gives +0.5.
  const double t = (double(OrderedMatrixAt(AMethod, X, Y)) / double(cells - 1) - 0.5) * AStrength;
  TCvStdRGBColor bytes;
  // In gray mode all three channels take the luminance, and the level tables are looked up with
  // the gray byte.
  if (AGray) {
    const double l = APixel->GetLuminance();
    AColor = {l, l, l};
    const uint8_t g = APixel->GetGray();
    bytes = {g, g, g};
  } else {
    AColor = APixel->GetLinRGB();
    bytes = APixel->GetStdRGB();
  }
  // Channels already on a palette level stay; the others move by the offset
  // spread over the distance between the two levels around them.
  const TCvLevel& r = FLevels[0][bytes.R];
  const TCvLevel& g = FLevels[1][bytes.G];
  const TCvLevel& b = FLevels[2][bytes.B];
  if (!r.Present) AColor.R += t * r.Gap;
  if (!g.Present) AColor.G += t * g.Gap;
  if (!b.Present) AColor.B += t * b.Gap;
}

namespace {

// Two-level dithering of the luminance, shared by DitherMono and DitherMonoBits.
std::unique_ptr<TCvBitmap> DitherTwoLevels(TCvImage& AImage, const std::atomic<bool>* AAbort,
                                           TCvDestEngineOptions& AOptions, TCvBitmapData* AScreen,
                                           const TCvPalette* APalette, int32_t AIndex0, int32_t AIndex1,
                                           bool AScreenBits) {
  // ConvertToGray rewrites the image itself, so the caller's pixels are gray after this pass.
  const TSettings s = ReadSettings(AOptions);
  AImage.ConvertToGray();
  // With a palette, the depth follows its size and mono is never chosen. Without a palette, the
  // result is a 1-bit bitmap that writes indices 0 and 1 only if the caller passes them.
  std::unique_ptr<TCvBitmap> result =
      APalette ? TCvImage::CreateBitmapForPalette(AImage.Width(), AImage.Height(), APalette, false)
               : std::make_unique<TCvBitmap1>(AImage.Width(), AImage.Height(), nullptr);
  RunRows(AImage, AAbort, s.Serpentine, false, result.get(), AScreen, [&](int32_t x, int32_t y, bool) {
    TCvColor* p = AImage.GetPixels(x, y);
    double v = p->GetLuminance();
    // An ordered threshold turns v into exactly 0 or 1. The error below is then zero, and the
    // ordered methods have no kernel taps anyway.
    if (s.Ordered) TCvImage::OrderedThreshold(x, y, s.Method, v);
    const bool high = v >= 0.5;
    result->SetPixel(x, y, high ? AIndex1 : AIndex0);
    // With screen bits the screen gets a raw 0 or 1, whatever the two indices are. Otherwise it
    // gets the same index as the result.
    if (AScreen) AScreen->SetPixel(x, y, AScreenBits ? (high ? 1 : 0) : (high ? AIndex1 : AIndex0));
    const double h = high ? 1.0 : 0.0;
    // Storing the chosen level in the pixel means later reads of it see the quantised value and
    // not the original.
    p->SetGray(h);
    // For example, v = 0.7 picks the high level, so -0.3 times strength is spread to the
    // neighbours still to be visited.
    DiffuseGray(AImage, x, y, s.Method, (v - h) * s.Strength);
  });
  return result;
}

// Index of the display palette for each colour chosen, found on first use
// (a colour the display palette lacks is an internal error only when chosen).
class TDisplayMap {
public:
  // The cache is only built when a display palette is given and the source palette has at most
  // 65536 colours. An entry of -1 means not looked up yet.
  TDisplayMap(const TCvPalette* APalette, const TCvPalette256* ADisplay) : FPalette(APalette), FDisplay(ADisplay) {
    if (ADisplay && APalette->GetCount() <= 65536) FCache.assign(size_t(APalette->GetCount()), -1);
  }
  int32_t operator()(int32_t AIndex) {
    // Without a display palette, source indices are already the output indices.
    if (!FDisplay) return AIndex;
    if (size_t(AIndex) < FCache.size()) {
      int32_t& c = FCache[size_t(AIndex)];
      if (c < 0) c = FDisplay->IndexOfStdRGB(FPalette->GetStdRGB(AIndex));
      return c;
    }
    // Indices past the cache are looked up again on every call.
    return FDisplay->IndexOfStdRGB(FPalette->GetStdRGB(AIndex));
  }

private:
  const TCvPalette* FPalette;
  const TCvPalette256* FDisplay;
  std::vector<int32_t> FCache;
};

}  // namespace

std::unique_ptr<TCvBitmap> TCvImage::DitherMono(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                TCvBitmapData* AScreen, const TCvPalette* APalette, int32_t AIndex0,
                                                int32_t AIndex1) {
  return DitherTwoLevels(*this, AAbort, AOptions, AScreen, APalette, AIndex0, AIndex1, false);
}

std::unique_ptr<TCvBitmap> TCvImage::DitherMonoBits(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                    TCvBitmapData* AScreen, const TCvPalette* APalette,
                                                    int32_t AIndex0, int32_t AIndex1) {
  return DitherTwoLevels(*this, AAbort, AOptions, AScreen, APalette, AIndex0, AIndex1, true);
}

std::unique_ptr<TCvBitmap> TCvImage::DitherToPalette(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                     TCvBitmapData* AScreen, const TCvPalette* APalette,
                                                     const TCvPalette256* ADisplayPalette) {
  if (!APalette) RaiseInternalError();
  const TSettings s = ReadSettings(AOptions);
  const bool gray = AOptions.GrayPalette();
  // The ordered preparation runs on the palette before the image is turned gray.
  if (s.Ordered) PrepareOrdered(APalette, gray);
  if (gray) ConvertToGray();
  // Resetting the total makes it cover this pass alone.
  FTotalError = 0.0;
  const TCvPalette* shown = ADisplayPalette ? ADisplayPalette : APalette;
  std::unique_ptr<TCvBitmap> result = CreateBitmapForPalette(FWidth, FHeight, shown, false);
  // The search runs over the source palette. Its index is then translated into the shown palette
  // by the display map.
  TPaletteSearch search(APalette, true);
  TDisplayMap display(APalette, ADisplayPalette);
  // The shown palette's colours, read once (it has at most 256); an index
  // past them is still asked of the palette, which refuses it.
  std::vector<TCvLinRGBColor> shownLin(size_t(shown->GetCount()));
  std::vector<double> shownGray(gray ? shownLin.size() : 0);
  for (int32_t i = 0; i < shown->GetCount(); ++i) {
    shownLin[size_t(i)] = shown->GetLinRGB(i);
    if (gray) shownGray[size_t(i)] = shown->GetLinGray(i);
  }
  // Each diffusion method gets its own copy of the loop. Ordered and no-dither passes run with
  // dmNone, so DiffuseRGB<M> spreads nothing for them.
  WithKernel(s.Method, [&]<TCvDitherMethod M>() {
    RunRows(*this, AAbort, s.Serpentine, false, result.get(), AScreen, [&](int32_t x, int32_t y, bool) {
      TCvColor* p = GetPixels(x, y);
      TCvLinRGBColor target = DitherTarget(*this, s, x, y, gray, p);
      const int32_t index = display(gray ? search.NearestGray(target) : search.Nearest(target));
      result->SetPixel(x, y, index);
      if (AScreen) AScreen->SetPixel(x, y, index);
      // An index outside the cached range is still passed to the shown palette rather than read
      // from the vectors.
      const bool listed = size_t(index) < shownLin.size();
      TCvLinRGBColor chosen = listed ? shownLin[size_t(index)] : shown->GetLinRGB(index);
      const TCvLinRGBColor before = p->GetLinRGB();
      // AddError's sum, inline.
      FTotalError += std::sqrt(CvColorDistance2(before, chosen));
      p->SetLinRGB(chosen);
      // In gray mode the pixel keeps the full chosen colour, but the diffused error is measured
      // against its gray. This keeps the spread error on the gray axis.
      if (gray) {
        const double g = listed ? shownGray[size_t(index)] : shown->GetLinGray(index);
        chosen = {g, g, g};
      }
      DiffuseRGB<M>(*this, x, y, ScaledError(before, chosen, s.Strength));
    });
  });
  return result;
}

// Writes RGB quads into a 24-bit bitmap, with no screen and no gray handling. It serves palettes
// too large for an indexed bitmap.
std::unique_ptr<TCvBitmap24> TCvImage::DitherToRGB(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                   const TCvPalette* APalette) {
  if (!APalette) RaiseInternalError();
  const TSettings s = ReadSettings(AOptions);
  if (s.Ordered) PrepareOrdered(APalette, false);
  FTotalError = 0.0;
  auto result = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  TPaletteSearch search(APalette, true);
  WithKernel(s.Method, [&]<TCvDitherMethod M>() {
    RunRows(*this, AAbort, s.Serpentine, false, result.get(), nullptr, [&](int32_t x, int32_t y, bool) {
      TCvColor* p = GetPixels(x, y);
      TCvLinRGBColor target = DitherTarget(*this, s, x, y, false, p);
      const int32_t index = search.Nearest(target);
      result->SetPixel(x, y, APalette->GetRGBQuad(index));
      const TCvLinRGBColor chosen = APalette->GetLinRGB(index);
      const TCvLinRGBColor before = p->GetLinRGB();
      AddError(before, chosen);
      p->SetLinRGB(chosen);
      DiffuseRGB<M>(*this, x, y, ScaledError(before, chosen, s.Strength));
    });
  });
  return result;
}

// The depth test uses the shown palette. For example, a 300-colour palette with no display palette
// goes to the 24-bit path. When a display palette is given, that path searches the display palette
// itself.
std::unique_ptr<TCvBitmap> TCvImage::DitherToPaletteAuto(const std::atomic<bool>* AAbort,
                                                         TCvDestEngineOptions& AOptions, const TCvPalette* APalette,
                                                         const TCvPalette256* ADisplayPalette) {
  const TCvPalette* shown = ADisplayPalette ? ADisplayPalette : APalette;
  if (!shown) RaiseInternalError();
  if (shown->GetCount() <= 256) return DitherToPalette(AAbort, AOptions, nullptr, APalette, ADisplayPalette);
  return DitherToRGB(AAbort, AOptions, shown);
}

// Writes no bitmap; only the image pixels change. The offsets shift the coordinates used for the
// ordered target, while diffusion uses the local x and y.
void TCvImage::DitherInPlace(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                             const TCvPalette* APalette, bool AStartMirrored, int32_t AOffsetX, int32_t AOffsetY) {
  if (!APalette) RaiseInternalError();
  const TSettings s = ReadSettings(AOptions);
  const bool gray = AOptions.GrayPalette();
  if (s.Ordered) {
    PrepareOrdered(APalette, gray);
    // Ordered patterns drop the mirrored start, in line with serpentine being switched off for
    // them.
    AStartMirrored = false;
  }
  if (gray) ConvertToGray();
  FTotalError = 0.0;
  TPaletteSearch search(APalette, true);
  WithKernel(s.Method, [&]<TCvDitherMethod M>() {
    RunRows(*this, AAbort, s.Serpentine, AStartMirrored, nullptr, nullptr, [&](int32_t x, int32_t y, bool) {
      TCvColor* p = GetPixels(x, y);
      TCvLinRGBColor target = DitherTarget(*this, s, AOffsetX + x, AOffsetY + y, gray, p);
      const int32_t index = gray ? search.NearestGray(target) : search.Nearest(target);
      TCvLinRGBColor chosen = APalette->GetLinRGB(index);
      const TCvLinRGBColor before = p->GetLinRGB();
      // Unlike DitherToPalette, the error total is taken from the source palette's colour, since
      // nothing is mapped to a display palette here.
      AddError(before, chosen);
      p->SetLinRGB(chosen);
      if (gray) {
        const double g = APalette->GetLinGray(index);
        chosen = {g, g, g};
      }
      DiffuseRGB<M>(*this, x, y, ScaledError(before, chosen, s.Strength));
    });
  });
}
