// A picture of the Region dialog over a photo while a region is dragged,
// for a person to look at. Part of the cv_shots tool.
#include "app/forms/RegionFormUnit.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/controls/CvSource.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPictureCodec.h"

namespace {

// A mode of 256 x 192 pixels in 8 x 8 cells.
class TCellOptions : public TCvDestEngineOptions {
 public:
  // CvMakePair packs the width and height into one 64-bit value.
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
  int32_t GetCellWidth() const override { return 8; }
  int32_t GetCellHeight() const override { return 8; }
};

// Maps content coordinates into the viewport's client space and builds the event with local and
// global positions. sendEvent delivers it at once, before returning.
void SendMouse(TCvSourceImage* AView, QEvent::Type AType, const QPoint& AContent, Qt::MouseButton AButton,
               Qt::MouseButtons AButtons) {
  const QPoint at = AView->ContentToClient(AContent.x(), AContent.y());
  QMouseEvent event(AType, QPointF(at), AView->viewport()->mapToGlobal(QPointF(at)), AButton, AButtons, Qt::NoModifier);
  QApplication::sendEvent(AView->viewport(), &event);
}

TEST(RegionFormShots, DraggingARegionOverAPhoto) {
  const QString folder = qEnvironmentVariable("CV_SHOTS_DIR");
  QDir().mkpath(folder);
  const QImage photo = QImage(QStringLiteral(CV_SHARED_DATA_DIR "/astronaut.png"))
                           .scaled(400, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_RGB888);
  ASSERT_FALSE(photo.isNull());
  // Each 24-bit scanline stores blue, green and red in that order, so the channels are written
  // swapped from the QRgb value.
  TCvPicture picture(photo.width(), photo.height(), 24);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) {
      const QRgb c = photo.pixel(x, y);
      picture.ScanLine(y)[3 * x] = uint8_t(qBlue(c));
      picture.ScanLine(y)[3 * x + 1] = uint8_t(qGreen(c));
      picture.ScanLine(y)[3 * x + 2] = uint8_t(qRed(c));
    }
  TCvSource source;
  source.LoadFromStream("astronaut.bmp", EncodeBmp(picture.View()));
  auto options = TCvDestEngineOptions::Create<TCellOptions>();
  options->SetPosition(TCvPositionMode::poFitResultInSource);
  auto form = ShellCreateForm<TRegionForm>(&source);
  // The press lands on the bottom-right corner (380, 290) and releases at (360, 280). This drags
  // that corner while the left and top stay at 30 and 20.
  TRect region{30, 20, 380, 290};
  // Fires inside the modal loop that Execute starts below. It waits 200 ms after the release so
  // the dragged region is painted, then closes the form with result 1.
  QTimer::singleShot(300, [&] {
    SendMouse(form->View(), QEvent::MouseButtonPress, {380, 290}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(form->View(), QEvent::MouseMove, {360, 280}, Qt::NoButton, Qt::LeftButton);
    SendMouse(form->View(), QEvent::MouseButtonRelease, {360, 280}, Qt::LeftButton, Qt::NoButton);
    QTest::qWait(200);
    const QPixmap shot = form->screen()->grabWindow(form->winId());
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/region.png")));
    form->SetModalResult(1);
  });
  // Execute writes the dragged region back into `region`.
  form->Execute(region, *options);
  EXPECT_EQ(region, (TRect{30, 20, 360, 280}));
}

}  // namespace
