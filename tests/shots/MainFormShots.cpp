// Screenshots of the main window for a person to look at. Part of the
// cv_shots tool.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

#include "app/controls/CvControls.h"
#include "app/controls/CvDestViews.h"
#include "app/controls/CvDialogService.h"
#include "app/dests/CvDestEngines.h"
#include "core/CvStream.h"
#include "app/forms/LoadScrFormUnit.h"
#include "app/forms/MainFormUnit.h"
#include "app/forms/RegionFormUnit.h"
#include "platforms/CvPlatforms.h"
#include "platforms/CvPlatformsUI.h"

namespace {

// Set by the test and polled by TSlowEngine::Convert: false keeps the slow conversion waiting, and
// true lets it finish. Because it is atomic, the flag can be read safely while another thread
// writes it.
std::atomic<bool> GShotRelease{false};

// Holds its conversion until released, so the busy box can be seen.
class TSlowEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Slow"; }
  std::string GetModeName() const override { return "Slow"; }
  // Reports progress, then sleeps in 5 ms steps until GShotRelease or the cancel flag is set. The
  // palettes and options are ignored.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256*, const TCvPalette256*, TCvDestEngineOptions*,
                                     TCvDestProgress* AProgress, std::unique_ptr<TCvStreamList>&) const override {
    if (AProgress) AProgress->SetProgress(10, 6);
    while (!GShotRelease && !(ACancel && *ACancel)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Released or cancelled, it returns a 24-bit copy of the input, so the view always ends up
    // with a result bitmap.
    return TCvBitmap24::CreateFromBitmap32(ABitmap32);
  }
};

// The colour picker always declines. Opening a file always succeeds with FileName, so OpenAction
// loads a picture without showing a dialog.
class TOpenScript : public ICvDialogService {
public:
  bool SelectColor(QWidget*, const QColor&, QColor&) override { return false; }
  bool OpenFileName(QWidget*, const QString&, const QString&, QString& AFileName) override {
    AFileName = FileName;
    return true;
  }
  // The test reassigns this before OpenAction to switch between the standard photo and the full-HD
  // copy.
  QString FileName = QStringLiteral(CV_SHARED_DATA_DIR "/astronaut.png");
};

// Waits 300 ms so painting can settle, then grabs the window from its own screen. A failed save is
// recorded but does not stop the test.
void Save(QWidget* AWindow, const QString& AName) {
  QTest::qWait(300);
  const QPixmap shot = AWindow->screen()->grabWindow(AWindow->winId());
  EXPECT_TRUE(shot.save(qEnvironmentVariable("CV_SHOTS_DIR") + "/" + AName));
}

// The steps depend on order: the controls are initialised, then the engines are registered
// (including the slow one) before their UIs. The dialog script is installed before the form exists
// and removed only after the form's scope ends.
TEST(TMainFormShots, MainFlows) {
  const QString folder = qEnvironmentVariable("CV_SHOTS_DIR");
  QDir().mkpath(folder);
  CvControlsInitialize();
  InitializeDestEngines();
  RegisterPlatformDestEngines();
  RegisterPlatformSourceEngines();
  RegisterDestEngine<TSlowEngine>();
  RegisterPlatformDestEngineUIs();
  WriteLastPlatform("");
  WriteLastMode("");
  TOpenScript script;
  SetDialogService(&script);
  {
    // The inner block destroys the form before the dialog service is cleared and the controls are
    // finalised.
    auto form = ShellCreateForm<TMainForm>();
    form->show();
    Save(form.get(), "main-empty.png");

    form->OpenAction()->Execute();
    // Selects entries by their visible text and calls the change handlers directly after each
    // index change. An empty AMode leaves the mode as the platform change set it.
    auto choose = [&](const QString& APlatform, const QString& AMode) {
      form->PlatformCombo()->setCurrentIndex(form->PlatformCombo()->findText(APlatform));
      form->PlatformChange();
      if (AMode.isEmpty()) return;
      form->ScreenCombo()->setCurrentIndex(form->ScreenCombo()->findText(AMode));
      form->ModeChange();
    };
    choose("ZX Spectrum", "256x192x4");
    TCvDest* dest = form->Dest();
    // Both conditions are needed, because an earlier result can still be present while a new
    // conversion runs. The timeout is 60 000 ms.
    ASSERT_TRUE(QTest::qWaitFor([dest] { return dest->ResultBitmap() && !dest->Busy(); }, 60000));
    Save(form.get(), "main-zx.png");
    // Two of the eastern machines, each with its panel.
    choose("Agat", "128x256x4");
    ASSERT_TRUE(QTest::qWaitFor([dest] { return dest->ResultBitmap() && !dest->Busy(); }, 60000));
    Save(form.get(), "main-agat.png");
    choose("Vector-06C", "256x256x4");
    ASSERT_TRUE(QTest::qWaitFor([dest] { return dest->ResultBitmap() && !dest->Busy(); }, 60000));
    Save(form.get(), "main-vector.png");

    // The result's screen file opened again: the Import dialog.
    QTemporaryDir temporary;
    const std::filesystem::path scr = temporary.filePath("astronaut.scr").toStdString();
    // Saves the first stream of the current result, from the Vector-06C conversion, as the file to
    // re-import.
    dest->Streams()->GetStream(0)->SaveToFile(scr);
    InstallImportDialog();
    QTimer accept;
    // Polls every 200 ms from inside the modal loop that LoadFromFile enters. Once the active
    // modal widget is a TLoadScrForm, the handler stops polling, takes the shot and accepts.
    QObject::connect(&accept, &QTimer::timeout, [&] {
      if (auto* dialog = dynamic_cast<TLoadScrForm*>(QApplication::activeModalWidget())) {
        accept.stop();
        Save(dialog, "main-import.png");
        dialog->SetModalResult(1);
      }
    });
    accept.start(200);
    form->Source()->LoadFromFile(scr);
    // The source's name moves off the photo only once the import has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Source()->Name() != "astronaut.png"; }, 20000));
    // Clearing the hook means the reload that follows opens the photo without the Import dialog.
    TCvSource::ImportDialogHook = nullptr;
    form->OpenAction()->Execute();

    // A full-HD photo in 256 optimised colours, the "Palette" mode's default.
    QTemporaryDir large;
    const QString fullHd = large.filePath("astronaut-1920x1080.png");
    ASSERT_TRUE(QImage(QStringLiteral(CV_SHARED_DATA_DIR "/astronaut.png"))
                    .scaled(1920, 1080, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(fullHd));
    // The scaled file lives in `large`, which stays alive until the form's scope ends.
    script.FileName = fullHd;
    form->OpenAction()->Execute();
    choose("Common", "Palette");
    ASSERT_TRUE(QTest::qWaitFor([dest] { return dest->ResultBitmap() && !dest->Busy(); }, 60000));
    Save(form.get(), "main-palette-fullhd.png");
    script.FileName = QStringLiteral(CV_SHARED_DATA_DIR "/astronaut.png");
    form->OpenAction()->Execute();

    GShotRelease = false;
    choose("Slow", "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ResultView()->Busy(); }, 10000));
    Save(form.get(), "main-busy.png");
    GShotRelease = true;
    ASSERT_TRUE(QTest::qWaitFor([dest] { return dest->ResultBitmap() && !dest->Busy(); }, 60000));

    choose("ZX Spectrum", "256x192x4");
    // This fires inside the modal loop of RegionAction's Execute. It assumes the active modal
    // widget is the Region form.
    QTimer::singleShot(500, [] {
      if (QWidget* region = QApplication::activeModalWidget()) {
        Save(region, "main-region.png");
        static_cast<TRegionForm*>(region)->SetModalResult(1);
      }
    });
    // Refreshes the action states for the new result before the Region action is run.
    form->ActionUpdater()->UpdateActions();
    form->RegionAction()->Execute();
  }
  SetDialogService(nullptr);
  // The engine list is cleared before the controls are finalised.
  EngineList().Clear();
  CvControlsFinalize();
}

}  // namespace
