// Opening a 1920 x 1080 PNG in the main window until the result is shown,
// in process and offscreen, for the Common "Palette" mode and the ZX
// Spectrum standard screen. "Polled" waits for the destination's own two
// 100 ms timers, as the window does; "Direct" collects the resize and the
// conversion as soon as their threads end. The difference is the share of
// the polls.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fstream>
#include <memory>

#include "app/controls/CvControls.h"
#include "app/controls/CvDestViews.h"
#include "app/dests/CvDestEngines.h"
#include "app/forms/MainFormUnit.h"
#include "bench/BenchPhoto.h"
#include "platforms/CvPlatforms.h"
#include "platforms/CvPlatformsUI.h"
#include "shell/velShellBaseExtension.h"
#include "shell/velShellLang.h"
#include "shell/velShellStrings.h"

namespace {

// Writes the PNG once per process into a static temporary folder. By QTemporaryDir's default, the
// folder is removed when it is destroyed at program exit.
const std::filesystem::path& PhotoFile() {
  static QTemporaryDir LFolder;
  static const std::filesystem::path LFile = [] {
    const TBitmap32 photo = BenchPhoto(1920, 1080);
    TCvPicture picture(photo.Width(), photo.Height(), 24);
    for (int32_t y = 0; y < photo.Height(); ++y)
      for (int32_t x = 0; x < photo.Width(); ++x) {
        // Splits each 32-bit pixel into three bytes: bits 0-7 to p[0], bits 8-15 to p[1] and bits
        // 16-23 to p[2]. The top byte is dropped.
        const TColor32 c = photo.ScanLine(y)[x];
        uint8_t* p = picture.ScanLine(y) + 3 * x;
        p[0] = uint8_t(c);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c >> 16);
      }
    const std::vector<uint8_t> bytes = EncodePng(picture.View(), 6);
    const std::filesystem::path file = LFolder.filePath("photo.png").toStdString();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
  }();
  return LFile;
}

// Creates and shows the form once, and every benchmark reuses it. The platform is switched before
// the mode, so the screen combo is searched after PlatformChange has run. If findText fails it
// returns -1, and the combo is left with no current item.
TMainForm& Window(const char* APlatform, const char* AMode) {
  static std::unique_ptr<TMainForm> LForm = [] {
    auto form = ShellCreateForm<TMainForm>();
    form->show();
    return form;
  }();
  TMainForm& form = *LForm;
  if (form.PlatformCombo()->currentText() != QLatin1String(APlatform)) {
    form.PlatformCombo()->setCurrentIndex(form.PlatformCombo()->findText(QLatin1String(APlatform)));
    form.PlatformChange();
  }
  if (form.ScreenCombo()->currentText() != QLatin1String(AMode)) {
    form.ScreenCombo()->setCurrentIndex(form.ScreenCombo()->findText(QLatin1String(AMode)));
    form.ModeChange();
  }
  return form;
}

// Counts as shown only when a result bitmap exists, neither the destination nor the result view is
// busy, and the view holds a picture.
bool Shown(TMainForm& AForm) {
  return AForm.Dest()->ResultBitmap() && !AForm.Dest()->Busy() && !AForm.ResultView()->Busy() &&
         AForm.ResultView()->Picture();
}

void OpenToResult(benchmark::State& AState, const char* APlatform, const char* AMode, bool ADirect) {
  TMainForm& form = Window(APlatform, AMode);
  TCvDest* dest = form.Dest();
  for (auto _ : AState) {
    // Clears the source before every load, so each iteration opens the file anew.
    form.Source()->Clear();
    form.Source()->LoadFromFile(PhotoFile());
    QElapsedTimer waited;
    waited.start();
    // Gives up after 120000 ms (two minutes); the check after the loop then marks the benchmark as
    // failed.
    while (!Shown(form) && waited.elapsed() < 120000) {
      if (ADirect) {
        // In direct mode, waits for each thread if one exists and then runs its step at once,
        // resize before work, instead of waiting for the timers.
        if (dest->ResizeThread()) dest->ResizeThread()->WaitFor();
        dest->ResizeStep();
        if (dest->WorkThread()) dest->WorkThread()->WaitFor();
        dest->WorkStep();
      }
      // Lets queued events and timers run for at most 1 ms. In polled mode this is the only way
      // the steps move forward.
      QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    if (!Shown(form)) AState.SkipWithError("no result");
  }
}

void BM_OpenPalettePolled(benchmark::State& AState) { OpenToResult(AState, "Common", "Palette", false); }
void BM_OpenPaletteDirect(benchmark::State& AState) { OpenToResult(AState, "Common", "Palette", true); }
void BM_OpenZxPolled(benchmark::State& AState) { OpenToResult(AState, "ZX Spectrum", "256x192x4", false); }
void BM_OpenZxDirect(benchmark::State& AState) { OpenToResult(AState, "ZX Spectrum", "256x192x4", true); }
BENCHMARK(BM_OpenPalettePolled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenPaletteDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenZxPolled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenZxDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Falls back to the offscreen platform only when none is set, so an explicit QT_QPA_PLATFORM is
  // kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // The shell, controls and engine registries are initialised before benchmark::Initialize parses
  // the arguments.
  velShellBaseExtensionInitialize();
  velShellLangInitialize();
  velShellStringsInitialize();
  CvControlsInitialize();
  InitializeDestEngines();
  RegisterPlatformDestEngines();
  RegisterPlatformDestEngineUIs();
  benchmark::Initialize(&argc, argv);
  // Any unrecognised argument ends the program with exit code 1 before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Finalises the three shell units in the reverse order of their initialisation.
  velShellStringsFinalize();
  velShellLangFinalize();
  velShellBaseExtensionFinalize();
  return 0;
}
