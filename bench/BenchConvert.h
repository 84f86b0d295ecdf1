#pragma once
// One writer's whole Convert call on the benchmark photo resized to the
// mode's native size, with a fresh copy of the options each time as the
// conversion workers make; ASetup sets the options a case measures.
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvStream.h"

template <class TEngine>
void RunWriterConvert(benchmark::State& AState,
                      const std::function<void(TCvDestEngineOptions&)>& ASetup = {}) {
  TEngine engine;
  const std::unique_ptr<TCvDestEngineOptions> sizes = engine.CreateOptions();
  const TBitmap32 photo = BenchPhoto(sizes->GetWidth(), sizes->GetHeight());
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    if (ASetup) {
      options->BeginUpdate();
      ASetup(*options);
      options->EndUpdate();
    }
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, photo, nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}
