#pragma once
// Running a writer on a picture drawn pixel by pixel, in the writer tests of
// the TI-99/4A, the Sinclair QL and the PC-8000.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/dests/CvDestEngines.h"
#include "core/CvStream.h"
#include "platform/CvBitmap32.h"

namespace writer_run_test {

// What a writer made; each test file derives its own accessors.
struct TWriterRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvStreamList> Streams;
  std::unique_ptr<TCvBitmap> Result;
};

using TPixelFn = std::function<TColor32(int32_t, int32_t)>;
using TSetUpFn = std::function<void(TCvDestEngineOptions&)>;
using TPictureFn = std::function<TBitmap32(const TCvDestEngineOptions&)>;

inline TBitmap32 DrawPicture(int32_t AWidth, int32_t AHeight, const TPixelFn& APixel) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) picture.SetPixel(x, y, APixel(x, y));
  return picture;
}

// The options ASetUp sets in one update, then the picture APicture draws for
// them, through AEngine; ACancel (none: never cancelled) is the writer's.
template <class TRun>
TRun RunWriterOn(TCvDestEngine& AEngine, const TSetUpFn& ASetUp, const TPictureFn& APicture,
                 const std::atomic<bool>* ACancel = nullptr) {
  TRun run;
  run.Options = AEngine.CreateOptions();
  run.Options->BeginUpdate();
  if (ASetUp) ASetUp(*run.Options);
  run.Options->EndUpdate();
  const TBitmap32 picture = APicture(*run.Options);
  const std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  run.Result = AEngine.Convert(ACancel ? ACancel : &cancel, picture, nullptr, nullptr, run.Options.get(), &progress,
                               run.Streams);
  return run;
}

}  // namespace writer_run_test
