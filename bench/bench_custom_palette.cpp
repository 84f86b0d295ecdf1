// Opening the custom palette dialog on a target of 4096 colours: the marks
// of the colours the resized picture comes close to (one nearest-entry
// lookup per distinct colour, on the job pool), then the dialog made, linked
// to the destination and painted once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

#include "app/controls/CvDest.h"
#include "app/dests/CvCommonEngines.h"
#include "app/forms/CvCustomPaletteDialog.h"
#include "bench/BenchPhoto.h"
#include "core/CvPaletteRGB.h"
#include "shell/velShellBaseExtension.h"
#include "shell/velShellLang.h"
#include "shell/velShellStrings.h"

namespace {

const TCvPaletteRGB& Rgb444() {
  static const std::unique_ptr<TCvPaletteRGB> LPalette = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  return *LPalette;
}

void BM_NearestEntryMask(benchmark::State& AState) {
  const TBitmap32 photo = BenchPhoto(int32_t(AState.range(0)), int32_t(AState.range(1)));
  for (auto _ : AState) benchmark::DoNotOptimize(NearestEntryMask(Rgb444(), photo));
}
BENCHMARK(BM_NearestEntryMask)->Args({320, 256})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

// A destination holding a resized 1920 x 1080 photo and its result, made
// once; its conversion is over, so it does not compete for the job pool.
TCvDest& PhotoDest() {
  static TBitmap32 LRegion = BenchPhoto(1920, 1080);
  static TCvDest* LDest = [] {
    auto* dest = new TCvDest;
    dest->RegionChanged(&LRegion, nullptr, nullptr);
    dest->SetEngine(CvEngineClass<TCvCustomBWEngine>());
    QElapsedTimer waited;
    waited.start();
    while ((!dest->Resized() || !dest->ResultBitmap32()) && waited.elapsed() < 60000)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    return dest;
  }();
  return *LDest;
}

void BM_OpenDialog4096(benchmark::State& AState) {
  TCvDest& dest = PhotoDest();
  if (!dest.Resized() || !dest.ResultBitmap32()) {
    AState.SkipWithError("no resized picture or result");
    return;
  }
  for (auto _ : AState) {
    auto form = ShellCreateForm<TCustomForm>(nullptr, &Rgb444(), 0);
    form->Grid()->SetDest(&dest);
    benchmark::DoNotOptimize(form->Grid()->grab());
  }
}
BENCHMARK(BM_OpenDialog4096)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  velShellBaseExtensionInitialize();
  velShellLangInitialize();
  velShellStringsInitialize();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  velShellStringsFinalize();
  velShellLangFinalize();
  velShellBaseExtensionFinalize();
  return 0;
}
