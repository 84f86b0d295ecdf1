// The batch conversion as a user runs it: ten 1920 x 1080 pictures of a
// folder, from "&Convert" to "Close" of the batch dialog, once into ZX
// Spectrum "256x192x4" screens and once into "Common" "Palette" PNGs. The
// dialog's own 500 ms poll would round the time up to its tick, so the
// benchmark polls it itself as soon as events are handled.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/controls/CvDest.h"
#include "app/dests/CvDestEngines.h"
#include "app/forms/CvBatchConvert.h"
#include "bench/BenchModes.h"
#include "bench/BenchPhoto.h"
#include "core/CvPictureCodec.h"
#include "platforms/CvPlatforms.h"
#include "shell/velShellBaseExtension.h"
#include "shell/velShellLang.h"
#include "shell/velShellStrings.h"

namespace {

namespace fs = std::filesystem;

// Ten PNGs of the photo, each a little different, in a folder of their own.
const fs::path& SourceFolder() {
  static QTemporaryDir LFolder;
  static const fs::path LPath = [] {
    const fs::path path(LFolder.path().toStdString());
    const TBitmap32 photo = BenchPhoto(1920, 1080);
    for (int i = 0; i < 10; ++i) {
      TCvPicture picture(photo.Width(), photo.Height(), 24);
      for (int32_t y = 0; y < photo.Height(); ++y)
        for (int32_t x = 0; x < photo.Width(); ++x) {
          const TColor32 c = photo.GetPixel((x + 37 * i) % photo.Width(), y);
          uint8_t* p = picture.ScanLine(y) + 3 * x;
          p[0] = BlueComponent(c);
          p[1] = GreenComponent(c);
          p[2] = RedComponent(c);
        }
      const std::vector<uint8_t> png = EncodePng(picture.View(), 1);
      std::ofstream(path / ("photo" + std::to_string(i) + ".png"), std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    return path;
  }();
  return LPath;
}

void BM_BatchDialog(benchmark::State& AState, const char* APlatform, const char* AMode, TCvBatchFormat AFormat) {
  const TCvDestEngineClass* mode = FindBenchMode(APlatform, AMode);
  if (!mode) {
    AState.SkipWithError("mode not registered");
    return;
  }
  const fs::path& source = SourceFolder();
  TCvDest dest;
  dest.SetEngine(mode);
  for (auto _ : AState) {
    AState.PauseTiming();
    QTemporaryDir out;
    auto form = ShellCreateForm<TCvBatchConvertForm>(nullptr, &dest);
    form->SourceEdit()->setText(QString::fromStdString(source.string()));
    form->DestEdit()->setText(out.path());
    form->FormatList()->setCurrentIndex(int(AFormat));
    AState.ResumeTiming();
    form->ConvertButton()->click();
    while (form->CancelButton()->text() != QLatin1String("Close")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      QApplication::processEvents();
      form->Poll();
    }
    AState.PauseTiming();
    form.reset();
    AState.ResumeTiming();
  }
  AState.SetItemsProcessed(int64_t(AState.iterations()) * 10);
}
BENCHMARK_CAPTURE(BM_BatchDialog, zx_screens, "ZX Spectrum", "256x192x4", TCvBatchFormat::bfNative)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_BatchDialog, palette_pngs, "Common", "Palette", TCvBatchFormat::bfPng)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
// The same as BMP: the difference is the PNG compression.
BENCHMARK_CAPTURE(BM_BatchDialog, palette_bmps, "Common", "Palette", TCvBatchFormat::bfBmp)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The dialog keeps its folders in the settings: a folder of the run's own.
  QStandardPaths::setTestModeEnabled(true);
  QApplication application(argc, argv);
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  velShellBaseExtensionInitialize();
  velShellLangInitialize();
  velShellStringsInitialize();
  InitializeDestEngines();
  RegisterPlatformDestEngines();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  velShellStringsFinalize();
  velShellLangFinalize();
  velShellBaseExtensionFinalize();
  return 0;
}
