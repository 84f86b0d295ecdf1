/*
 * Resizing and conversion each run as a job driven by a thread wrapper that builds the job, starts
 * the thread in its constructor and joins it in WaitFor and in the destructor. The thread stores
 * FFinished with release ordering only after the job's results and error text are set, so a reader
 * that loads it with acquire ordering can read them. A resize places the source by the position
 * rule and renders it onto an opaque filled canvas, and can also render a second canvas at the
 * native pixel aspect. A conversion calls the engine class's Convert and takes over the bitmap
 * handle and frames; a cancelled run leaves no error, a failed one keeps the exception and its
 * message.
 */
#include "app/controls/CvDestWorkers.h"

#include <algorithm>

#include "app/controls/CvControls.h"
#include "app/dests/CvDestEngines.h"
#include "core/CvPalette.h"
#include "core/CvRound.h"
#include "platform/CvResampler.h"

// ---------------------------------------------------------------------------
// Resize

namespace {

// Where a picture of w x h (after any aspect correction) lies in a target of
// AWidth x AHeight under the position rule.
TRect PlaceSource(double w, double h, int32_t AWidth, int32_t AHeight, TCvPositionMode APosition) {
  int32_t width = 0, height = 0;
  switch (APosition) {
    // Stretching fills the whole target and ignores the aspect.
    case TCvPositionMode::poStretched: return {0, 0, AWidth, AHeight};
    case TCvPositionMode::poCentred:
      // Centring keeps the rounded size, which may exceed the target.
      width = CvRound(w);
      height = CvRound(h);
      break;
    case TCvPositionMode::poFitSourceInResult:
    case TCvPositionMode::poFitResultInSource: {
      // The fit helpers return a packed pair: width in the low part, height in the high part.
      const uint64_t size = APosition == TCvPositionMode::poFitSourceInResult ? FitInside(w, h, AWidth, AHeight)
                                                                              : FitCover(w, h, AWidth, AHeight);
      width = CvPairLow(size);
      height = CvPairHigh(size);
      break;
    }
    default: RaiseInternalError();
  }
  // Integer division truncates toward zero: a larger picture is cut evenly.
  const int32_t left = (AWidth - width) / 2;
  const int32_t top = (AHeight - height) / 2;
  // A width of 120 in a target 100 wide gives left -10 and right 110, so the rect may reach
  // outside the target.
  return {left, top, left + width, top + height};
}

// A new opaque picture of AWidth x AHeight in the fill colour with the source drawn into ARect.
std::unique_ptr<TBitmap32> Render(const TBitmap32& ASource, int32_t AWidth, int32_t AHeight, const TRect& ARect,
                                  uint32_t AFillColor, const std::atomic<bool>* AAbort) {
  auto result = std::make_unique<TBitmap32>(AWidth, AHeight);
  // The fill is forced opaque whatever alpha the colour had.
  result->Clear(TColor32(AFillColor) | 0xFF000000u);
  // When the target and rect match the source exactly, the pixels are copied with alpha set to
  // 0xFF instead of resampled.
  if (AWidth == ASource.Width() && AHeight == ASource.Height() &&
      ARect == TRect{0, 0, ASource.Width(), ASource.Height()}) {
    result->Assign(ASource);
    result->ResetAlpha(0xFF);
  } else {
    LanczosResample(ASource, *result, ARect, AAbort);
  }
  return result;
}

}  // namespace

TCvDestResizeJob::TCvDestResizeJob(const TBitmap32* ASource, int32_t AWidth, int32_t AHeight, uint64_t APixelAspect,
                                   TCvPositionMode APosition, bool AWithNativeAspect)
    : Source(ASource),
      Width(AWidth),
      Height(AHeight),
      PixelAspect(APixelAspect),
      Position(APosition),
      WithNativeAspect(AWithNativeAspect) {}

TBitmap32* TCvDestResizeJob::Execute(uint32_t AFillColor, const std::atomic<bool>* AAbort) {
  if (!Source) RaiseInternalError();
  const int32_t p = CvPairLow(PixelAspect);   // b
  const int32_t q = CvPairHigh(PixelAspect);  // a
  if (p <= 0 || q <= 0) RaiseInternalError();
  // Dividing by the larger aspect part means the corrected picture only shrinks along one axis.
  const double big = std::max(p, q), small = std::min(p, q);
  const uint32_t fill = AFillColor & 0xFFFFFFu;
  const double sw = Source->Width(), sh = Source->Height();

  // Results of an earlier run are dropped before a new one begins.
  Result.reset();
  NativeResult.reset();
  // With p = 1, q = 2 a 320 x 200 source is placed as 160 x 200.
  PlacedRect = PlaceSource(sw * p / big, sh * q / big, Width, Height, Position);
  Result = Render(*Source, Width, Height, PlacedRect, fill, AAbort);

  // The native version is made only when asked for and the aspect is not square; its target grows
  // by q / small and p / small, so 320 x 200 with p = 1, q = 2 becomes 640 x 200, and the source
  // is placed without correction.
  if (WithNativeAspect && p != q) {
    const int32_t nativeWidth = CvRound(Width * q / small);
    const int32_t nativeHeight = CvRound(Height * p / small);
    NativePlacedRect = PlaceSource(sw, sh, nativeWidth, nativeHeight, Position);
    NativeResult = Render(*Source, nativeWidth, nativeHeight, NativePlacedRect, fill, AAbort);
  }
  // The returned picture stays owned by the job.
  return Result.get();
}

TCvDestResizeThread::TCvDestResizeThread(int32_t AGeneration, const TBitmap32& ASource, int32_t AWidth,
                                         int32_t AHeight, uint64_t APixelAspect, TCvPositionMode APosition,
                                         bool AWithNativeAspect)
    : FGeneration(AGeneration), FSource(ASource) {
  FJob = std::make_unique<TCvDestResizeJob>(&FSource, AWidth, AHeight, APixelAspect, APosition, AWithNativeAspect);
  // The thread starts last, after the job exists, so Execute always finds it.
  FThread = std::thread([this] { Execute(); });
}

// Destroying the wrapper blocks until the thread is done.
TCvDestResizeThread::~TCvDestResizeThread() { WaitFor(); }

void TCvDestResizeThread::WaitFor() {
  if (FThread.joinable()) FThread.join();
}

void TCvDestResizeThread::Execute() {
  try {
    // White until the destination component paints its fill colour outside
    // PlacedRect: the fill may change without a new resize.
    FJob->Execute(0xFFFFFFFFu);
  } catch (const std::exception& E) {
    FJob->Result.reset();
    FJob->NativeResult.reset();
    // A failed resize keeps only its message; both results are cleared.
    FErrorMessage = E.what();
  } catch (...) {
    FJob->Result.reset();
    FJob->NativeResult.reset();
    FErrorMessage = "Internal error";
  }
  // Set after every result and message is written, for readers that check it with acquire
  // ordering.
  FFinished.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Conversion

TCvDestWorkJob::TCvDestWorkJob(const TBitmap32* ABitmap32, const TCvPalette256* APalette1,
                               const TCvPalette256* APalette2, const TCvDestEngineClass* AEngineClass,
                               TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                               const std::atomic<bool>* ACancel)
    : Bitmap32(ABitmap32),
      Palette1(APalette1),
      Palette2(APalette2),
      EngineClass(AEngineClass),
      Options(AOptions),
      Progress(AProgress),
      Cancel(ACancel),
      FFillColor(AOptions ? AOptions->FillColor() : 0) {}

void TCvDestWorkJob::Execute() {
  // Every output is cleared first, so a rerun never leaves an earlier result behind.
  BitmapHandle.reset();
  Screens.reset();
  Streams.reset();
  FError = nullptr;
  FErrorMessage.clear();
  try {
    if (!Bitmap32 || !EngineClass || !Options) RaiseInternalError();
    std::unique_ptr<TCvBitmap> result =
        EngineClass->Convert(Cancel, *Bitmap32, Palette1, Palette2, Options, Progress, Streams);
    if (!result) RaiseInternalError();
    result->SetMirrored(false);
    // Ownership of the handle and frames moves out of the bitmap before it is destroyed at the end
    // of the scope.
    BitmapHandle = result->ReleaseHandle();
    Screens = result->ReleaseFrames();
  } catch (const EAbort&) {
    // A cancelled conversion is silent.
    Streams.reset();
  } catch (...) {
    // Half-made output of a failed writer is no result.
    BitmapHandle.reset();
    Screens.reset();
    Streams.reset();
    // The exception is kept, then rethrown once only to read its message.
    FError = std::current_exception();
    try {
      throw;
    } catch (const std::exception& E) {
      FErrorMessage = E.what();
    } catch (...) {
      FErrorMessage = "Internal error";
    }
  }
}

namespace {

std::unique_ptr<TCvPalette256> CopyIfColors(const TCvPalette256* APalette) {
  // A missing or empty palette becomes null, so the engine gets nullptr for "no colours".
  if (!APalette || APalette->Count() == 0) return nullptr;
  auto copy = std::make_unique<TCvPalette256>(*APalette);
  // The caches are filled on the copy here, on the constructing thread, before the worker starts.
  copy->FillCaches();
  return copy;
}

}  // namespace

TCvDestWorkThread::TCvDestWorkThread(int32_t AGeneration, const TBitmap32& ABitmap32, const TCvPalette256* APalette1,
                                     const TCvPalette256* APalette2, const TCvDestEngineClass* AEngineClass,
                                     std::unique_ptr<TCvDestEngineOptions> AOptions, TCvDestProgress* AProgress)
    : FGeneration(AGeneration),
      FBitmap32(ABitmap32),
      FPalette1(CopyIfColors(APalette1)),
      FPalette2(CopyIfColors(APalette2)),
      FOptions(std::move(AOptions)) {
  // The job points at palettes and options owned by this wrapper, and at FCancel for cancelling.
  FJob = std::make_unique<TCvDestWorkJob>(&FBitmap32, FPalette1.get(), FPalette2.get(), AEngineClass, FOptions.get(),
                                          AProgress, &FCancel);
  FThread = std::thread([this] { Execute(); });
}

TCvDestWorkThread::~TCvDestWorkThread() { WaitFor(); }

void TCvDestWorkThread::WaitFor() {
  if (FThread.joinable()) FThread.join();
}

void TCvDestWorkThread::Execute() {
  FJob->Execute();
  // Finished is published only after the job has set its outputs or its error.
  FFinished.store(true, std::memory_order_release);
}
