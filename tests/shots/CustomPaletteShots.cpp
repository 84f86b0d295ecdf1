// Screenshots of the custom palette dialog for a person to look at: 16 and
// 4096 target colours over a photo, some colours selected. Part of the cv_shots
// tool.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/controls/CvDest.h"
#include "app/dests/CvDestEngines.h"
#include "app/forms/CvCustomPaletteDialog.h"
#include "core/CvPaletteRGB.h"

namespace {

// Returns its input; the result's palette is blue and white.
class TShotEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Test"; }
  std::string GetModeName() const override { return "Shots"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>*, const TBitmap32& ABitmap32, const TCvPalette256*,
                                     const TCvPalette256*, TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                     std::unique_ptr<TCvStreamList>&) const override {
    // Replaces the options' palette with two entries, blue and white, and returns the picture
    // unchanged as 24-bit.
    AOptions->GetPalette()->Clear();
    AOptions->GetPalette()->AddRGB(0, 0, 204);
    AOptions->GetPalette()->AddRGB(255, 255, 255);
    return TCvBitmap24::CreateFromBitmap32(ABitmap32);
  }
};

TBitmap32 LoadPhoto(int32_t AWidth, int32_t AHeight) {
  // Scales the shared astronaut picture to exactly the requested size, ignoring aspect, and
  // converts it to 32-bit RGB so each row can be copied as TColor32 values.
  const QImage image = QImage(QStringLiteral(CV_SHARED_DATA_DIR "/astronaut.png"))
                           .scaled(AWidth, AHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_RGB32);
  TBitmap32 picture(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    std::copy_n(reinterpret_cast<const TColor32*>(image.constScanLine(y)), image.width(), picture.ScanLine(y));
  return picture;
}

class TCustomPaletteShots : public ::testing::Test {
protected:
  void SetUp() override {
    Folder = qEnvironmentVariable("CV_SHOTS_DIR");
    QDir().mkpath(Folder);
    Region = LoadPhoto(160, 120);
    // An empty region means the photo did not load.
    ASSERT_FALSE(Region.Empty());
    Dest.RegionChanged(&Region, nullptr, nullptr);
    Dest.SetEngine(CvEngineClass<TShotEngine>());
    // The conversion result arrives later, so the fixture waits up to 20 seconds for it before any
    // dialog is opened.
    QTRY_VERIFY_WITH_TIMEOUT(Dest.ResultBitmap32() != nullptr, 20000);
  }

  // Opens the dialog on APalette with the entries ASelected chosen, points
  // the mouse at entry AHot and saves a shot of the window.
  void Shot(const TCvPalette& APalette, std::initializer_list<int> ASelected, int AHot, const QString& AName) {
    TCvColorMask mask;
    // Each listed index sets its bit in the colour mask stored in the options, which the dialog
    // reads through Dest.
    for (int i : ASelected) mask.set(size_t(i));
    Dest.Options()->SetColorMask(mask);
    auto form = ShellCreateForm<TCustomForm>(nullptr, &APalette, 0);
    bool saved = false;
    QTimer::singleShot(0, [&] {
      if (QTest::qWaitForWindowExposed(form.get())) {
        TCvCustomPalette& grid = *form->Grid();
        // The hot entry sits at column AHot % Columns and row AHot / Columns, and the pointer is
        // placed at the centre of that cell, half a cell size in from its corner.
        const int d = grid.CellSize();
        const QPointF local(grid.contentsRect().topLeft() +
                            QPoint((AHot % grid.Columns()) * d + d / 2, (AHot / grid.Columns()) * d + d / 2));
        QMouseEvent move(QEvent::MouseMove, local, grid.mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // The move event is sent straight to the grid, so the hot cell is highlighted without a
        // real pointer.
        QApplication::sendEvent(&grid, &move);
        QTest::qWait(150);
        const QPixmap shot = form->screen()->grabWindow(form->winId());
        saved = shot.save(Folder + QStringLiteral("/") + AName + QStringLiteral(".png"));
      }
      // The dialog is closed with result 1 even when the window never appeared, so Execute returns
      // and the test can report the failed save.
      form->SetModalResult(1);
    });
    form->Execute(&Dest);
    EXPECT_TRUE(saved);
  }

  QString Folder;
  TBitmap32 Region;
  TCvDest Dest;
};

TEST_F(TCustomPaletteShots, SixteenAndFourThousandColours) {
  TCvPalette256 sixteen;
  // Sixteen colours: eight at level 204, then eight at 255, with bit 2 of i for red, bit 4 for
  // green and bit 1 for blue; entry 9, for example, is i 1 at level 255, pure blue.
  for (uint8_t level : {204, 255})
    for (int i = 0; i < 8; ++i)
      sixteen.AddRGB(i & 2 ? level : 0, i & 4 ? level : 0, i & 1 ? level : 0);
  Shot(sixteen, {0, 1, 7, 9}, 2, QStringLiteral("custom-palette-16"));
  const std::unique_ptr<TCvPaletteRGB> rgb444 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  // The 4096 colours of RGB444 with six entries selected and the pointer on entry 3000.
  Shot(*rgb444, {0, 273, 546, 819, 1365, 4095}, 3000, QStringLiteral("custom-palette-4096"));
}

}  // namespace
