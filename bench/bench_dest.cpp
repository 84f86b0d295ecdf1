// The road of one picture through the components, as the window runs it: a
// 1920 x 1080 PNG loaded by the source component, resized and converted by
// the "Common" "Palette" writer on the destination component's threads, and
// collected by its 100 ms timers. The time splits into the work (loading,
// resizing, converting) and the waits between a thread's end and the timer
// tick that collects it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <thread>

#include "app/controls/CvDest.h"
#include "app/controls/CvSource.h"
#include "app/dests/CvCommonEngines.h"
#include "bench/BenchPhoto.h"
#include "core/CvPictureCodec.h"

namespace {

using TClock = std::chrono::steady_clock;

const std::vector<uint8_t>& FullHdPng() {
  static const std::vector<uint8_t> LPng = [] {
    const TBitmap32 photo = BenchPhoto(1920, 1080);
    TCvPicture picture(photo.Width(), photo.Height(), 24);
    for (int32_t y = 0; y < photo.Height(); ++y)
      for (int32_t x = 0; x < photo.Width(); ++x) {
        const TColor32 c = photo.GetPixel(x, y);
        uint8_t* p = picture.ScanLine(y) + 3 * x;
        p[0] = BlueComponent(c);
        p[1] = GreenComponent(c);
        p[2] = RedComponent(c);
      }
    return EncodePng(picture.View(), 1);
  }();
  return LPng;
}

double Ms(TClock::duration ADuration) { return std::chrono::duration<double, std::milli>(ADuration).count(); }

// Arg 0: the result at the picture's own size (what "Common" modes do);
// arg 1: a 320 x 200 result.
void BM_PngToCollectedResult(benchmark::State& AState) {
  const std::vector<uint8_t>& png = FullHdPng();
  double load = 0, resize = 0, convert = 0, waits = 0;
  for (auto _ : AState) {
    TCvSource source;
    TCvDest dest;
    dest.SetSource(&source);
    const TClock::time_point start = TClock::now();
    source.LoadFromStream("photo.png", png);
    // The mode choice and the size edit as one change: one resize.
    dest.BeginUpdate();
    dest.SetEngine(CvEngineClass<TCvCustomPaletteEngine>());
    if (AState.range(0) == 1) {
      dest.Options()->SetWidth(320);
      dest.Options()->SetHeight(200);
    }
    dest.EndUpdate();
    const TClock::time_point loaded = TClock::now();
    TClock::time_point resized{}, resizeCollected{}, converted{};
    while (!dest.ResultBitmap32()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      const TClock::time_point now = TClock::now();
      const bool resizeDone = dest.Resized() || (dest.ResizeThread() && dest.ResizeThread()->Finished());
      if (resized == TClock::time_point{} && resizeDone) resized = now;
      if (resizeCollected == TClock::time_point{} && dest.Resized()) resizeCollected = now;
      if (converted == TClock::time_point{} && dest.WorkThread() && dest.WorkThread()->Finished()) converted = now;
      if (!dest.ErrorMessage().empty()) {
        AState.SkipWithError(dest.ErrorMessage().c_str());
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const TClock::time_point collected = TClock::now();
    if (converted == TClock::time_point{}) converted = collected;
    load += Ms(loaded - start);
    resize += Ms(resized - loaded);
    convert += Ms(converted - resizeCollected);
    waits += Ms(resizeCollected - resized) + Ms(collected - converted);
  }
  const double n = double(AState.iterations());
  AState.counters["load_ms"] = load / n;
  AState.counters["resize_ms"] = resize / n;
  AState.counters["convert_ms"] = convert / n;
  AState.counters["timer_wait_ms"] = waits / n;
}
BENCHMARK(BM_PngToCollectedResult)
    ->ArgName("to320x200")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
