// Hold-and-modify conversion. The expensive part is the choice of every
// pixel's code: 64 combinations of operations (set, modify blue, red or
// green) for the pixel and the next two, each summing three distances. What
// does not depend on the combination is worked out once per pixel: the
// nearest base entry of every pixel and its distance, and the snapped channel
// averages a modify run can produce. Rows that do not continue from the row
// above are independent and run on the job pool.
#include "reduction/CvHAM.h"

#include <algorithm>
#include <cmath>

#include "core/CvThreadJob.h"
#include "reduction/CvQuantization.h"

namespace {

// Modify operations 1, 2, 3 replace blue, red and green.
inline double& Channel(TCvLinRGBColor& AColor, int32_t AOp) {
  // Any op other than 1 or 2 selects green, so callers pass only 1..3.
  return AOp == 1 ? AColor.B : (AOp == 2 ? AColor.R : AColor.G);
}
inline double Channel(const TCvLinRGBColor& AColor, int32_t AOp) {
  return AOp == 1 ? AColor.B : (AOp == 2 ? AColor.R : AColor.G);
}

// Errors are summed as true Euclidean distances, not as squares.
inline double Distance(const TCvLinRGBColor& A, const TCvLinRGBColor& B) { return std::sqrt(CvColorDistance2(A, B)); }

}  // namespace

// What the pixel pass reads; built once before it, then shared read-only by the jobs.
struct TCvHAMImage::TPass {
  TForm Form{};
  // At 2, every row's first pixel is a set from the base. At 1, only the first row's is. At 0,
  // none is.
  int32_t ForcedSet = 0;
  // When true, the lookahead runs past the end of a row into the next one.
  bool Continue = false;
  // When true, each row starts from base entry 0 as the held colour.
  bool FromBase0 = false;
  std::vector<TCvLinRGBColor> Base;
  std::vector<TCvLinRGBColor> Source;  // the pixels before the pass, row after row
  std::vector<int32_t> SetIndex;        // each pixel's nearest base entry
  std::vector<double> SetError;         // and its distance
  mutable std::vector<uint8_t> Codes;   // each row writes its own part
};

class TCvHAMImageJob : public TCvJob {
public:
  // Converts the inclusive row range AFirst..ALast with the shared, read-only pass.
  TCvHAMImageJob(TCvHAMImage* AImage, const TCvHAMImage::TPass* APass, int32_t AFirst, int32_t ALast)
      : FImage(AImage), FPass(APass), FFirst(AFirst), FLast(ALast) {}
  void Execute() override { FImage->ConvertRows(*FPass, FFirst, FLast); }

private:
  TCvHAMImage* FImage;
  const TCvHAMImage::TPass* FPass;
  int32_t FFirst, FLast;
};

void TCvHAMImage::Begin(const std::atomic<bool>* AAbort, TCvDestProgress* AProgress, TCvPalette256* APalette,
                        TCvData* AScreen, std::unique_ptr<TCvPaletteRGB> ALevelPalette) {
  // The base palette is required, and the level palette is owned until End releases it. Both
  // Convert methods call End on the success path and the failure path.
  if (!APalette) RaiseInternalError();
  FAbort = AAbort;
  FProgress = AProgress;
  FBasePalette = APalette;
  FScreen = AScreen;
  FLevelPalette = std::move(ALevelPalette);
}

void TCvHAMImage::End() { FLevelPalette.reset(); }

void TCvHAMImage::BuildWeights(double* AWeights, int32_t ASide, bool AFirstRowOnly) {
  // The histogram has ASide^3 cells and is zeroed first.
  std::fill(AWeights, AWeights + size_t(ASide) * size_t(ASide) * size_t(ASide), 0.0);
  const bool fromByte = ASide == 64;
  TCvLinRGBColor P{0.0, 0.0, 0.0};
  for (int32_t y = 0; y < Height(); ++y)
    for (int32_t x = 0; x < Width(); ++x) {
      CheckAbort();
      const TCvColor* pixel = GetPixels(x, y);
      const TCvLinRGBColor& C = pixel->GetLinRGB();
      const double dG = Distance({P.R, C.G, P.B}, C);
      const double dR = Distance({C.R, P.G, P.B}, C);
      const double dB = Distance({P.R, P.G, C.B}, C);
      // The weight is the smallest error of reaching the pixel with one modify from the previous
      // pixel. For example, a pixel that differs from its predecessor only in green gets dG = 0
      // and adds nothing. P is not reset at row starts, so it carries the previous row's last
      // pixel.
      double M = std::min({dG, dR, dB});
      // Row-start pixels weigh 500 times more: all of them, or only the image's first when
      // AFirstRowOnly is set.
      if (x == 0 && (!AFirstRowOnly || y == 0)) M *= 500;
      const TCvStdRGBColor& bytes = pixel->GetStdRGB();
      uint8_t r, g, b;
      if (fromByte) {
        // A side of 64 indexes by byte / 4, which gives 0..63.
        r = uint8_t(bytes.R / 4);
        g = uint8_t(bytes.G / 4);
        b = uint8_t(bytes.B / 4);
      } else {
        FLevelPalette->GetLevelIndexes(bytes, r, g, b);
      }
      if (r >= ASide || g >= ASide || b >= ASide) RaiseInternalError();
      AWeights[(size_t(r) * size_t(ASide) + g) * size_t(ASide) + b] += M * 1000;
      P = C;
    }
}

void TCvHAMImage::ChooseBackground() {
  TCvPalette256& base = *FBasePalette;
  if (base.Count() == 0) return;
  base.FillCaches();
  // A row may start from the background with one modify, or with a set of
  // the nearest base colour; the latter does not depend on the candidate.
  std::vector<TCvLinRGBColor> first;
  std::vector<double> setCost;
  for (int32_t y = 0; y < Height(); ++y) {
    CheckAbort();
    const TCvLinRGBColor F = GetPixels(0, y)->GetLinRGB();
    first.push_back(F);
    // The base-class FindNearest is called directly, bypassing any override.
    setCost.push_back(Distance(base.GetLinRGB(base.TCvPalette256::FindNearest(F)), F));
  }
  const double* lin = CvSRGBToLinearTable;
  int32_t best = 0;
  double bestSum = 0.0;
  for (int32_t e = 0; e < base.Count(); ++e) {
    const TCvStdRGBColor E = base.GetStdRGB(e);
    double sum = 0.0;
    for (int32_t y = 0; y < Height(); ++y) {
      CheckAbort();
      const TCvLinRGBColor& F = first[size_t(y)];
      const TCvStdRGBColor Fb = GetPixels(0, y)->GetStdRGB();
      // Each trial keeps two channels of candidate E and takes the third from the first pixel,
      // mixing bytes through the linear table.
      const double d1 = Distance({lin[Fb.R], lin[E.G], lin[E.B]}, F);
      const double d2 = Distance({lin[E.R], lin[Fb.G], lin[E.B]}, F);
      const double d3 = Distance({lin[E.R], lin[E.G], lin[Fb.B]}, F);
      sum += std::min({d1, d2, d3, setCost[size_t(y)]});
    }
    // The lowest sum wins, and ties go to the lower index.
    if (e == 0 || sum < bestSum) {
      best = e;
      bestSum = sum;
    }
  }
  if (best == 0) return;
  // The winner is copied, removed, and written over a placeholder inserted at index 0. That puts
  // it in base entry 0, the colour a row starts from when FromBase0 is set.
  const TCvColor moved = *base.PColors(best);
  base.Delete(best);
  base.InsertRGB(0, 0, 0, 0);
  *base.PColors(0) = moved;
}

void TCvHAMImage::ConvertRows(const TPass& APass, int32_t AFirstRow, int32_t ALastRow) {
  const int32_t w = Width();
  const size_t total = APass.Source.size();
  const TForm& form = APass.Form;
  // Without FromBase0, held starts black and otherwise carries from pixel to pixel, across rows
  // too within one call.
  TCvLinRGBColor held{0.0, 0.0, 0.0};
  for (int32_t y = AFirstRow; y <= ALastRow; ++y) {
    if (APass.FromBase0) held = APass.Base[0];
    for (int32_t x = 0; x < w; ++x) {
      CheckAbort();
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      uint8_t code;
      if (x == 0 && (APass.ForcedSet == 2 || (APass.ForcedSet == 1 && y == 0))) {
        code = uint8_t(APass.SetIndex[i]);
        held = APass.Base[size_t(code)];
      } else {
        // The lookahead stops at the row end, or at the image end when Continue is set. For
        // example, w = 10 and x = 8 without Continue gives n = 2.
        const size_t limit = APass.Continue ? total : (size_t(y) + 1) * size_t(w);
        const int32_t n = int32_t(std::min<size_t>(3, limit - i));
        const TCvLinRGBColor* C = &APass.Source[i];
        // Snapped average of channel op over steps k..k+len-1 and its code.
        struct TLevel {
          double Linear;
          uint8_t Code;
        };
        // The array is indexed [k][op][len], and entries with op 0 or len 0 stay unused. The code
        // packs op above ModifyShift over the level index, or over byte / 4 when CodeFromByte is
        // set.
        TLevel levels[3][4][4];
        for (int32_t k = 0; k < n; ++k)
          for (int32_t op = 1; op <= 3; ++op) {
            double sum = 0.0;
            for (int32_t len = 1; k + len <= n; ++len) {
              sum += Channel(C[k + len - 1], op);
              double linear;
              uint8_t byte;
              const double average = sum / len;
              const int32_t index = op == 1   ? FLevelPalette->NearestBLevel(average, linear, byte)
                                    : op == 2 ? FLevelPalette->NearestRLevel(average, linear, byte)
                                              : FLevelPalette->NearestGLevel(average, linear, byte);
              const int32_t value = form.CodeFromByte ? byte / 4 : index;
              levels[k][op][len] = {linear, uint8_t((op << form.ModifyShift) | value)};
            }
          }
        // Combinations from 63 down, a later one only when strictly better:
        // equal errors go to the larger number.
        TCvHAMChoice best;
        for (int32_t s = 63; s >= 0; --s) {
          // The six bits hold the ops of pixels k = 0, 1, 2. For example, 39 = 0b100111 gives ops
          // 2, 1, 3. When n < 3 the unused ops produce equal errors, and the tie rule settles
          // them.
          const int32_t ops[3] = {s >> 4, (s >> 2) & 3, s & 3};
          double error = 0.0;
          TCvLinRGBColor prev = held, firstColor{};
          uint8_t firstCode = 0;
          for (int32_t k = 0; k < n; ++k) {
            const int32_t op = ops[k];
            TCvLinRGBColor now;
            uint8_t c;
            if (op == 0) {
              // A set uses the precomputed nearest base entry and its distance, and its code is
              // the entry index.
              const int32_t index = APass.SetIndex[i + size_t(k)];
              now = APass.Base[size_t(index)];
              error += APass.SetError[i + size_t(k)];
              c = uint8_t(index);
            } else {
              int32_t len = 1;
              while (k + len < n && ops[k + len] != 0 && ops[k + len] != op) ++len;
              const TLevel& level = levels[k][op][len];
              // A modify keeps the other two channels of the previous step's colour.
              now = prev;
              Channel(now, op) = level.Linear;
              error += Distance(now, C[k]);
              c = level.Code;
            }
            if (k == 0) {
              firstColor = now;
              firstCode = c;
            }
            prev = now;
          }
          // Only the first pixel's colour and code are kept, and later pixels are decided again at
          // their own step.
          if (s == 63 || error < best.Error) best = {error, firstColor, firstCode};
        }
        code = best.Code;
        held = best.Color;
      }
      // The chosen colour is written back to the image, while the lookahead reads the untouched
      // copy in Source.
      GetPixels(x, y)->SetLinRGB(held);
      APass.Codes[i] = code;
      if (FProgress) FProgress->Step();
    }
  }
}

void TCvHAMImage::ConvertPixels(const TForm& AForm, int32_t AForcedSet, bool AContinue, bool AFromBase0) {
  const TCvPalette256& base = *FBasePalette;
  if (base.Count() == 0) RaiseInternalError();
  TPass pass;
  pass.Form = AForm;
  pass.ForcedSet = AForcedSet;
  pass.Continue = AContinue;
  pass.FromBase0 = AFromBase0;
  // The pass copies the base colours, the source pixels and each pixel's nearest base entry with
  // its distance before any row runs.
  for (int32_t i = 0; i < base.Count(); ++i) pass.Base.push_back(base.GetLinRGB(i));
  const size_t count = PixelCount();
  pass.Source.resize(count);
  pass.SetIndex.resize(count);
  pass.SetError.resize(count);
  pass.Codes.assign(count, 0);
  for (int32_t y = 0; y < Height(); ++y)
    for (int32_t x = 0; x < Width(); ++x) {
      CheckAbort();
      const size_t i = size_t(y) * size_t(Width()) + size_t(x);
      const TCvLinRGBColor C = GetPixels(x, y)->GetLinRGB();
      const int32_t index = base.TCvPalette256::FindNearest(C);
      pass.Source[i] = C;
      pass.SetIndex[i] = index;
      pass.SetError[i] = Distance(pass.Base[size_t(index)], C);
    }

  // Rows that continue from the row above must run in order; the others
  // give the same result whichever thread runs them.
  if (!AContinue && ProcessorCount() >= 2 && Height() > 1) {
    TCvJobList jobs;
    TCvJobRange range;
    range.Init(Height(), 0);
    int32_t first, last;
    while (range.Next(first, last)) jobs.AddNew<TCvHAMImageJob>(this, &pass, first, last);
    jobs.Run(FAbort);
  } else if (Height() > 0) {
    ConvertRows(pass, 0, Height() - 1);
  }

  // Codes go to the screen only after all rows are done.
  if (FScreen)
    for (int32_t y = 0; y < Height(); ++y)
      for (int32_t x = 0; x < Width(); ++x) {
        CheckAbort();
        FScreen->SetPixel(x, y, pass.Codes[size_t(y) * size_t(Width()) + size_t(x)]);
      }
}

// ---------------------------------------------------------------- HAM6

TCvHAM6Image::TCvHAM6Image(int32_t AWidth, int32_t AHeight) : TCvHAMImage(AWidth, AHeight) {}

TCvHAM6Image::TCvHAM6Image(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions)
    : TCvHAMImage(ABitmap, AOptions) {}

std::unique_ptr<TCvHAM6Image> TCvHAM6Image::CreateFromBitmap32(const TBitmap32& ABitmap,
                                                               TCvDestEngineOptions* AOptions) {
  return std::make_unique<TCvHAM6Image>(ABitmap, AOptions);
}

std::unique_ptr<TCvBitmap24> TCvHAM6Image::Convert(const std::atomic<bool>* AAbort, TCvDestProgress* AProgress,
                                                   TCvDestEngineOptions& AOptions, TCvData* AScreen,
                                                   TCvPalette256* APalette) {
  // The levels are 12-bit RGB444, 16 per channel.
  Begin(AAbort, AProgress, APalette, AScreen, TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false));
  std::unique_ptr<TCvBitmap24> result;
  try {
    const TCvPaletteRGB& levels = *FLevelPalette;
    PrecomputeColors();
    DitherInPlace(AAbort, AOptions, &levels, false, 0, 0);
    SetMirrored(false);
    CheckAbort();

    BuildWeights(FWeights.data(), 16, false);

    const TCvPaletteUsage usage = AOptions.PaletteUsage();
    // ColorsLessOne builds 15 colours and leaves room for the fill colour inserted at index 0
    // later.
    const int32_t count = usage != TCvPaletteUsage::puColorsLessOne ? 16 : 15;
    const TCvLinRGBColor fill = levels.GetLinRGB(levels.FindNearest(AOptions.GetFillLinRGB()));
    TCvPalette256* fixed = AOptions.GetFixedPalette();
    fixed->Clear();
    // In border mode, the fill colour snapped to the nearest level becomes the one required
    // colour.
    if (usage == TCvPaletteUsage::puBorderAndColorsLessOne && fixed->Count() == 0) fixed->IndexOfOrAddLinRGB(fill);

    {
      TCvQuantization quantization;
      quantization.QuantizeHistogram12Bit(AAbort, FWeights.data(), count, false, APalette, fixed, &levels);
    }

    // With all colours free, the best row-start colour is moved to entry 0.
    if (usage == TCvPaletteUsage::puAllColors)
      ChooseBackground();
    else if (usage == TCvPaletteUsage::puColorsLessOne)
      // The fill colour goes into the palette being built (which the writers
      // pass as the options' main palette), so that it is the colour every
      // row starts from and the user's palette is not touched otherwise.
      APalette->InsertLinRGB(0, fill);

    APalette->FillCaches();
    CheckAbort();
    if (AProgress) AProgress->SetProgress(Width() * Height(), 0);
    // The modify op goes above bit 4, codes come from level indexes, no set is forced, lookahead
    // stays within each row, and rows start from entry 0.
    ConvertPixels({4, false}, 0, false, true);
    result = ToBitmap24();
  } catch (...) {
    End();
    throw;
  }
  End();
  return result;
}

// ---------------------------------------------------------------- HAM8

TCvHAM8Image::TCvHAM8Image(int32_t AWidth, int32_t AHeight)
    : TCvHAMImage(AWidth, AHeight), FWeights(size_t(64) * 64 * 64, 0.0) {}

TCvHAM8Image::TCvHAM8Image(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions)
    : TCvHAMImage(ABitmap, AOptions), FWeights(size_t(64) * 64 * 64, 0.0) {}

std::unique_ptr<TCvHAM8Image> TCvHAM8Image::CreateFromBitmap32(const TBitmap32& ABitmap,
                                                               TCvDestEngineOptions* AOptions) {
  return std::make_unique<TCvHAM8Image>(ABitmap, AOptions);
}

std::unique_ptr<TCvBitmap24> TCvHAM8Image::Convert(const std::atomic<bool>* AAbort, TCvDestProgress* AProgress,
                                                   TCvDestEngineOptions& AOptions, TCvData* AScreen,
                                                   TCvPalette256* APalette, uint8_t AMode) {
  // Mode 0 chooses a background and starts rows from entry 0. Mode 1 forces a set only at the
  // image's first pixel and looks ahead across rows, which runs serially. Mode 2 forces a set at
  // every row start.
  if (AMode > 2) RaiseInternalError();
  Begin(AAbort, AProgress, APalette, AScreen, TCvPaletteRGB::CreateRGB666Step4(false));
  std::unique_ptr<TCvBitmap24> result;
  try {
    const TCvPaletteRGB& levels = *FLevelPalette;
    // Luminance is capped at the level palette's brightest grey.
    LimitLuminance(levels.GetLinGray(levels.GetCount() - 1));
    PrecomputeColors();
    DitherInPlace(AAbort, AOptions, &levels, false, 0, 0);
    SetMirrored(false);
    CheckAbort();

    BuildWeights(FWeights.data(), 64, AMode == 1);

    TCvPalette256* fixed = AOptions.GetFixedPalette();
    fixed->Clear();
    if (AOptions.FillAsBorder() && fixed->Count() == 0)
      fixed->IndexOfOrAddLinRGB(levels.GetLinRGB(levels.FindNearest(AOptions.GetFillLinRGB())));

    {
      TCvQuantization quantization;
      // The 64-level grid serves both for the histogram and for snapping the built colours.
      quantization.QuantizeHistogram18Bit(AAbort, FWeights.data(), 64, false, APalette, fixed, &levels, &levels);
    }

    // Mode 0 picks a background unless the fill colour is the border.
    if (AMode == 0 && !AOptions.FillAsBorder()) ChooseBackground();

    APalette->FillCaches();
    CheckAbort();
    if (AProgress) AProgress->SetProgress(Width() * Height(), 0);
    // ForcedSet equals the mode, Continue holds only in mode 1, and FromBase0 only in mode 0.
    ConvertPixels({6, true}, AMode, AMode == 1, AMode == 0);
    result = ToBitmap24();
  } catch (...) {
    End();
    throw;
  }
  End();
  return result;
}
