/*
 * Builds and processes the working picture of a conversion. Pixel storage comes from
 * AllocatePixels as one aligned block, and the bitmap constructor fills each colour record in
 * place. Whole-image passes use ForEachRowChunk, which either runs a row function once over all
 * rows or splits the rows into disjoint ranges on the job pool, so each job writes only its own
 * rows. The ordered-dither level tables take three steps in a fixed order: ClearLevels, then
 * AddLevels for each palette, then ComputeGaps. Gaps can only be measured once every level is in
 * place.
 */
#include "core/CvImage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <utility>

#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"
#include "core/CvRound.h"
#include "core/CvThreadJob.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

constexpr size_t kPixelAlignment = 64;  // one colour per cache line
// Large blocks go on 2 MiB boundaries so that the system can back them with
// huge pages: a full-HD image is 130 MB, and touching it page by page for
// the first time costs more than filling it.
constexpr size_t kHugePage = size_t(2) << 20;

// Below this many pixels a pass costs less than handing it to the pool.
constexpr size_t kParallelPixels = 32768;

using TRowWork = std::function<void(int32_t AFirst, int32_t ALast)>;

// Holds only a reference to the row function, so that function must stay alive until Execute has
// run. Every job of one pass shares the same function object.
class TRowsJob : public TCvJob {
public:
  TRowsJob(const TRowWork& AWork, int32_t AFirst, int32_t ALast) : FWork(AWork), FFirst(AFirst), FLast(ALast) {}
  void Execute() override { FWork(FFirst, FLast); }

private:
  const TRowWork& FWork;
  int32_t FFirst;
  int32_t FLast;
};

// Runs AWork over rows 0..AHeight-1, cut into chunks on the job pool when the
// picture is large enough to gain from it. Chunks are disjoint rows.
void ForEachRowChunk(int32_t AHeight, size_t APixels, const TRowWork& AWork) {
  // A picture with no rows never calls the work at all.
  if (AHeight <= 0) return;
  TCvJobRange range;
  range.Init(AHeight, 0);
  // Small pictures, or a range that gives only one part, take one direct call. For example, 100 x
  // 100 = 10000 pixels is below 32768, so the work runs once as AWork(0, 99).
  if (APixels < kParallelPixels || range.Parts <= 1) {
    AWork(0, AHeight - 1);
    return;
  }
  TCvJobList jobs;
  int32_t first = 0, last = 0;
  while (range.Next(first, last)) jobs.AddNew<TRowsJob>(AWork, first, last);
  jobs.Run(nullptr);
}

// The lightness and saturation corrections, prepared once for all pixels.
class TColorFix {
public:
  // Percent becomes a factor whose sign picks the direction. Lightness 30 gives p = 0.3 and
  // FLightC = 0.7, so Light(0.5) = 1 - 0.5 * 0.7 = 0.65. Lightness -30 gives FLightC = -0.7, so
  // Light(0.5) = 0.5 * 0.7 = 0.35.
  TColorFix(double ALightness, double ASaturation) {
    if (ALightness != 0) {
      // -66 and -67 both mean exactly one third.
      if (ALightness == -67 || ALightness == -66) ALightness = -200.0 / 3.0;
      const double p = ALightness / 100;
      FLightness = true;
      FLightC = p > 0 ? 1 - p : -1 - p;
    }
    if (ASaturation != 0) {
      // Saturation uses the same mapping. For example, 50 gives FSatC = 0.5, so a saturation of
      // 0.4 becomes 1 - 0.6 * 0.5 = 0.7.
      const double s = ASaturation / 100;
      FSaturation = true;
      FSatC = s > 0 ? 1 - s : -1 - s;
    }
  }

  // False only when both corrections were 0, which lets callers skip the pass entirely.
  bool Active() const { return FLightness || FSaturation; }

  // Lightness acts on the linear channels first, and saturation then acts on the HSL form of the
  // already brightened colour.
  void Apply(TCvColor& AColor) const {
    if (FLightness) {
      const TCvLinRGBColor v = AColor.GetLinRGB();
      AColor.SetLinRGB({Light(v.R), Light(v.G), Light(v.B)});
    }
    if (FSaturation) {
      TCvLinRGBColor hsl = AColor.GetHSL();
      // The result is clamped to 0..1 before it is stored back.
      double s = FSatC > 0 ? 1 - (1 - hsl.G) * FSatC : hsl.G * -FSatC;
      if (s < 0) s = 0;
      if (s > 1) s = 1;
      hsl.G = s;
      AColor.SetHSL(hsl);
    }
  }

private:
  // Brightening pulls toward white, darkening scales toward black.
  double Light(double v) const { return FLightC > 0 ? 1 - (1 - v) * FLightC : v * -FLightC; }

  bool FLightness = false;
  bool FSaturation = false;
  double FLightC = 0;
  double FSatC = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void TCvImage::TPixelBlockDeleter::operator()(TCvColor* APixels) const noexcept { std::free(APixels); }

// Negative sizes are internal errors. A zero-area image gets a null block, and a byte count that
// would overflow size_t throws bad_alloc before any allocation is made.
TCvImage::TPixelBlock TCvImage::AllocatePixels(int32_t AWidth, int32_t AHeight, bool AZero) {
  if (AWidth < 0 || AHeight < 0) RaiseInternalError();
  const size_t count = size_t(AWidth) * size_t(AHeight);
  if (count == 0) return TPixelBlock();
  if (count > std::numeric_limits<size_t>::max() / sizeof(TCvColor)) throw std::bad_alloc();
  const size_t bytes = count * sizeof(TCvColor);
  // aligned_alloc needs a size that is a multiple of the alignment, so the block is rounded up.
  // For example, 3,000,000 bytes reaches 2 MiB, so it gets alignment 2,097,152 and is padded to
  // 4,194,304 bytes.
  const size_t alignment = bytes >= kHugePage ? kHugePage : kPixelAlignment;
  const size_t padded = (bytes + alignment - 1) / alignment * alignment;
  void* memory = std::aligned_alloc(alignment, padded);
  if (!memory) throw std::bad_alloc();
#ifdef __linux__
  // This is only a hint to the kernel, and its result is ignored.
  if (alignment == kHugePage) madvise(memory, padded, MADV_HUGEPAGE);
#endif
  // The colour record is trivially copyable and all-zero is its empty state,
  // so the raw block holds valid colours once it is filled or zeroed.
  TPixelBlock block(static_cast<TCvColor*>(memory));
  // The bitmap constructor asks for no zeroing because it constructs every pixel itself, and
  // CreateCopy asks for none because it overwrites the whole block.
  if (AZero) std::memset(static_cast<void*>(block.get()), 0, bytes);
  return block;
}

TCvImage::TCvImage(int32_t AWidth, int32_t AHeight)
    : FWidth(AWidth), FHeight(AHeight), FPixels(AllocatePixels(AWidth, AHeight, true)) {}

TCvImage::TCvImage(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions)
    : FWidth(ABitmap.Width()), FHeight(ABitmap.Height()), FPixels(AllocatePixels(FWidth, FHeight, false)) {
  // The correction object is built once and only read by the jobs, so the jobs can share it
  // without locking.
  const TColorFix fix(AOptions ? AOptions->LightnessFix() : 0, AOptions ? AOptions->SaturationFix() : 0);
  const TRowWork work = [&](int32_t AFirst, int32_t ALast) {
    for (int32_t Y = AFirst; Y <= ALast; ++Y) {
      const TColor32* src = ABitmap.ScanLine(Y);
      TCvColor* dst = FPixels.get() + size_t(Y) * size_t(FWidth);
      for (int32_t X = 0; X < FWidth; ++X) {
        // Each record is constructed in the raw block before its first use. Rows are disjoint per
        // job, so no two jobs touch the same pixel.
        TCvColor* c = ::new (static_cast<void*>(dst + X)) TCvColor();
        c->SetStdRGB({RedComponent(src[X]), GreenComponent(src[X]), BlueComponent(src[X])});
        if (fix.Active()) fix.Apply(*c);
      }
    }
  };
  ForEachRowChunk(FHeight, PixelCount(), work);
  // The fix is cleared only after every pixel has received it.
  if (AOptions) {
    AOptions->SetLightnessFix(0);
    AOptions->SetSaturationFix(0);
  }
}

// The source is left as a 0 x 0 image with no pixel block. Mirrored, TotalError and the level
// tables are copied.
TCvImage::TCvImage(TCvImage&& AOther) noexcept
    : FWidth(std::exchange(AOther.FWidth, 0)),
      FHeight(std::exchange(AOther.FHeight, 0)),
      FMirrored(AOther.FMirrored),
      FTotalError(AOther.FTotalError),
      FLevels(AOther.FLevels),
      FPixels(std::move(AOther.FPixels)) {}

TCvImage& TCvImage::operator=(TCvImage&& AOther) noexcept {
  if (this != &AOther) {
    FWidth = std::exchange(AOther.FWidth, 0);
    FHeight = std::exchange(AOther.FHeight, 0);
    FMirrored = AOther.FMirrored;
    FTotalError = AOther.FTotalError;
    FLevels = AOther.FLevels;
    FPixels = std::move(AOther.FPixels);
  }
  return *this;
}

TCvImage::~TCvImage() = default;

std::unique_ptr<TCvImage> TCvImage::CreateFromBitmap32(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions) {
  return std::make_unique<TCvImage>(ABitmap, AOptions);
}

std::unique_ptr<TCvImage> TCvImage::CreateCopy(const TCvImage& ASource) {
  // Starting at 0 x 0 allocates nothing. Only size and pixels are set afterwards, so Mirrored,
  // TotalError and the level tables keep their defaults.
  auto result = std::make_unique<TCvImage>(0, 0);
  result->FPixels = AllocatePixels(ASource.FWidth, ASource.FHeight, false);
  result->FWidth = ASource.FWidth;
  result->FHeight = ASource.FHeight;
  // An empty source has a null block, so the copy is skipped.
  if (ASource.PixelCount() > 0)
    std::memcpy(static_cast<void*>(result->FPixels.get()), ASource.FPixels.get(), ASource.PixelBytes());
  return result;
}

// The new block is allocated before any member changes. If allocation throws, the image keeps its
// old size and pixels.
void TCvImage::ResizeCleared(int32_t AWidth, int32_t AHeight) {
  TPixelBlock block = AllocatePixels(AWidth, AHeight, true);
  FPixels = std::move(block);
  FWidth = AWidth;
  FHeight = AHeight;
}

void TCvImage::SetWidth(int32_t AWidth) {
  if (AWidth != FWidth) ResizeCleared(AWidth, FHeight);
}

void TCvImage::SetHeight(int32_t AHeight) {
  if (AHeight != FHeight) ResizeCleared(FWidth, AHeight);
}

// ---------------------------------------------------------------------------
// Whole-image passes

void TCvImage::PrecomputeColors() {
  // The getters are called only for their side effect of filling each pixel's cache. Each job
  // walks its own rows as one contiguous span.
  const TRowWork work = [this](int32_t AFirst, int32_t ALast) {
    TCvColor* p = FPixels.get() + size_t(AFirst) * size_t(FWidth);
    TCvColor* end = FPixels.get() + size_t(ALast + 1) * size_t(FWidth);
    for (; p != end; ++p) {
      p->GetLinRGB();
      p->GetLuminance();
    }
  };
  ForEachRowChunk(FHeight, PixelCount(), work);
}

TBitmap32 TCvImage::ToBitmap32() const {
  TBitmap32 result(FWidth, FHeight);
  const size_t n = PixelCount();
  TColor32* dst = result.Bits();
  // This goes in plain memory order and ignores Mirrored. The top byte is forced to 0xFF so every
  // output pixel is opaque.
  for (size_t i = 0; i < n; ++i) dst[i] = 0xFF000000u | static_cast<TColor32>(FPixels[i].ToRGBQuad());
  return result;
}

std::unique_ptr<TCvBitmap24> TCvImage::ToBitmap24() const {
  auto result = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  for (int32_t Y = 0; Y < FHeight; ++Y)
    for (int32_t X = 0; X < FWidth; ++X) result->SetPixel(X, Y, GetPixels(X, Y)->ToRGBQuad());
  return result;
}

double TCvImage::GetMaxLuminance() const {
  const size_t n = PixelCount();
  // The search starts from the first pixel, so it needs at least one pixel.
  if (n == 0) RaiseInternalError();
  double result = FPixels[0].GetLuminance();
  for (size_t i = 1; i < n; ++i) {
    const double l = FPixels[i].GetLuminance();
    if (l > result) result = l;
  }
  return result;
}

void TCvImage::ConvertToGray() {
  const size_t n = PixelCount();
  for (size_t i = 0; i < n; ++i) FPixels[i].MakeGray();
}

void TCvImage::ApplyLightnessSaturation(double ALightness, double ASaturation) {
  const TColorFix fix(ALightness, ASaturation);
  if (!fix.Active()) return;
  const TRowWork work = [&](int32_t AFirst, int32_t ALast) {
    TCvColor* p = FPixels.get() + size_t(AFirst) * size_t(FWidth);
    TCvColor* end = FPixels.get() + size_t(ALast + 1) * size_t(FWidth);
    for (; p != end; ++p) fix.Apply(*p);
  };
  ForEachRowChunk(FHeight, PixelCount(), work);
}

void TCvImage::LimitLuminance(double AMax) {
  for (int32_t Y = 0; Y < FHeight; ++Y)
    for (int32_t X = 0; X < FWidth; ++X) {
      TCvColor* c = GetPixels(X, Y);
      const double l = c->GetLuminance();
      if (l > AMax) {
        // The linear channels are scaled by AMax / l. For example, l = 0.8 with AMax = 0.5 gives k
        // = 0.625.
        const double k = AMax / l;
        const TCvLinRGBColor v = c->GetLinRGB();
        c->SetLinRGB({v.R * k, v.G * k, v.B * k});
      }
    }
}

void TCvImage::FitToPaletteRange(const TCvPalette256& APalette) {
  // Entries marked Skip do not count toward the range.
  double lmax = 0, lmin = 1;
  for (int32_t i = 0; i < APalette.Count(); ++i) {
    const TCvColor* e = APalette.PColors(i);
    if (e->Skip) continue;
    const double l = e->GetLuminance();
    if (l > lmax) lmax = l;
    if (l < lmin) lmin = l;
  }
  ForEachRowChunk(FHeight, PixelCount(), [&](int32_t AFirst, int32_t ALast) {
    for (int32_t Y = AFirst; Y <= ALast; ++Y)
      for (int32_t X = 0; X < FWidth; ++X) {
        TCvColor* c = GetPixels(X, Y);
        const double l = c->GetLuminance();
        const TCvLinRGBColor v = c->GetLinRGB();
        if (l > lmax) {
          const double k = lmax / l;
          c->SetLinRGB({v.R * k, v.G * k, v.B * k});
        } else if (l < lmin) {
          // Lift toward white by the share that brings the luminance to lmin.
          const double k = (1 - lmin) / (1 - l);
          c->SetLinRGB({1 - (1 - v.R) * k, 1 - (1 - v.G) * k, 1 - (1 - v.B) * k});
        }
      }
  });
}

void TCvImage::FitToOptionsPalette(TCvDestEngineOptions& AOptions) {
  // Ordered dithering leaves the pixels unchanged.
  if (!AOptions.IsOrderedDither()) FitToPaletteRange(*AOptions.GetPalette());
}

void TCvImage::FitToGivenPalette(const TCvDestEngineOptions& AOptions, const TCvPalette256& APalette) {
  if (!AOptions.IsOrderedDither()) FitToPaletteRange(APalette);
}

// ---------------------------------------------------------------------------
// Rows and palettes

void TCvImage::CopyRowsFrom(const TCvImage& ASource, int32_t AFirstRow, int32_t ACount) {
  if (ASource.FWidth != FWidth) RaiseInternalError();
  // A count of 0 means the full height of this image.
  if (ACount == 0) ACount = FHeight;
  if (ACount < 0 || ACount > FHeight) RaiseInternalError();
  if (AFirstRow < 0 || int64_t(AFirstRow) + ACount > ASource.FHeight) RaiseInternalError();
  const size_t width = size_t(FWidth);
  // memmove also handles a source that is this very image.
  if (ACount > 0 && width > 0)
    std::memmove(static_cast<void*>(FPixels.get()), ASource.FPixels.get() + size_t(AFirstRow) * width,
                 size_t(ACount) * width * sizeof(TCvColor));
  const size_t n = PixelCount();
  // Rows after the copied ones become linear black. For example, copying 4 rows into a height of
  // 10 blackens rows 4 to 9.
  for (size_t i = size_t(ACount) * width; i < n; ++i) FPixels[i].InitLinRGBValues(0, 0, 0);
}

void TCvImage::AddColorsToPalette(TCvPalette256& APalette, int32_t AFirstRow, int32_t ACount) const {
  // A count of 0 means up to the last row. For example, AFirstRow 3 in a height of 10 covers 7
  // rows.
  if (ACount == 0) ACount = FHeight - AFirstRow;
  if (AFirstRow < 0 || ACount < 0 || int64_t(AFirstRow) + ACount > FHeight) RaiseInternalError();
  APalette.IndexOfOrAddColors(FPixels.get() + size_t(AFirstRow) * size_t(FWidth), size_t(ACount) * size_t(FWidth));
}

double TCvImage::AddError(const TCvLinRGBColor& AColor, const TCvLinRGBColor& AChosen) {
  // The square root of the squared distance is added to the running total, and that total is
  // returned.
  FTotalError += std::sqrt(CvColorDistance2(AColor, AChosen));
  return FTotalError;
}

// ---------------------------------------------------------------------------
// Level tables for ordered dithering

void TCvImage::ClearLevels() {
  // All three channel tables are reset, including Present, Value and Gap.
  for (auto& table : FLevels) table.fill(TCvLevel{});
}

void TCvImage::AddLevels(const TCvPalette* APalette, bool AGray) {
  // An RGB palette supplies its own per-channel level lists, and gray levels are not allowed for
  // it.
  if (const auto* rgb = dynamic_cast<const TCvPaletteRGB*>(APalette)) {
    if (AGray) RaiseInternalError();
    const TCvChannelLevels* channels[3] = {&rgb->RLevels(), &rgb->GLevels(), &rgb->BLevels()};
    for (size_t ch = 0; ch < 3; ++ch)
      for (int32_t i = 0; i < channels[ch]->Count; ++i) {
        // Each channel's byte indexes the table and receives that level's linear value.
        TCvLevel& level = FLevels[ch][channels[ch]->Bytes[size_t(i)]];
        level.Present = true;
        level.Value = channels[ch]->Linear[size_t(i)];
      }
    return;
  }
  const auto* palette = dynamic_cast<const TCvPalette256*>(APalette);
  // Any palette that is neither RGB nor 256-entry is an internal error.
  if (!palette) RaiseInternalError();
  for (int32_t i = 0; i < palette->Count(); ++i) {
    if (palette->PColors(i)->Skip) continue;
    TCvLinRGBColor lin;
    TCvStdRGBColor std;
    if (AGray) {
      const double g = palette->GetLinGray(i);
      // The byte is the sRGB encoding of the linear gray, rounded. All three channels receive the
      // same level.
      const uint8_t b = CvRoundByte(LinearToSRGB(g));
      lin = {g, g, g};
      std = {b, b, b};
    } else {
      lin = palette->GetLinRGB(i);
      std = palette->GetStdRGB(i);
    }
    // A later entry with the same byte overwrites the earlier one. Gap stays 0 until ComputeGaps
    // runs.
    FLevels[0][std.R] = {true, lin.R, 0.0};
    FLevels[1][std.G] = {true, lin.G, 0.0};
    FLevels[2][std.B] = {true, lin.B, 0.0};
  }
}

// A byte between two levels gets the linear distance between them; bytes
// outside the outermost levels, and the levels themselves, keep gap 0.
void TCvImage::ComputeGaps() {
  for (auto& table : FLevels) {
    int32_t prev = -1;
    for (int32_t b = 0; b < 256; ++b) {
      if (!table[size_t(b)].Present) continue;
      if (prev >= 0) {
        // For example, levels at byte 10 (0.1) and byte 50 (0.3) give bytes 11 to 49 a gap of 0.2.
        const double gap = table[size_t(b)].Value - table[size_t(prev)].Value;
        for (int32_t k = prev + 1; k < b; ++k) table[size_t(k)].Gap = gap;
      }
      prev = b;
    }
    // Any channel with no level at all is an internal error.
    if (prev < 0) RaiseInternalError();
  }
}

void TCvImage::PrepareOrdered(const TCvPalette* APalette, bool AGray) {
  ClearLevels();
  AddLevels(APalette, AGray);
  ComputeGaps();
}

void TCvImage::PrepareOrdered2(const TCvPalette* APalette1, const TCvPalette* APalette2, bool AGray) {
  ClearLevels();
  AddLevels(APalette1, AGray);
  // The second palette's levels are merged into the first's, and on a shared byte the second
  // palette's value wins.
  AddLevels(APalette2, AGray);
  ComputeGaps();
}
