// Screenshots of the result views for a person to look at: busy, zoomed and
// flickering. Part of the cv_shots tool.
#include "app/controls/CvDestViews.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Scales without keeping the aspect ratio, converts to RGB32, and copies each row as TColor32
// values. This relies on both types using the same 32-bit pixel layout.
TBitmap32 LoadPhoto(const char* AName, int32_t AWidth, int32_t AHeight) {
  const QImage image = QImage(QStringLiteral(CV_SHARED_DATA_DIR "/") + QString::fromLatin1(AName))
                           .scaled(AWidth, AHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_RGB32);
  TBitmap32 picture(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    std::copy_n(reinterpret_cast<const TColor32*>(image.constScanLine(y)), image.width(), picture.ScanLine(y));
  return picture;
}

class TViewShots : public ::testing::Test {
protected:
  void SetUp() override {
    Folder = qEnvironmentVariable("CV_SHOTS_DIR");
    QDir().mkpath(Folder);
    Window.resize(820, 380);
    auto* layout = new QHBoxLayout(&Window);
    Original = new TCvDestOriginalImage(&Window);
    Result = new TCvDestImage(&Window);
    layout->addWidget(Original);
    layout->addWidget(Result);
    // Sharing one scroll group means that scrolling either view moves the other.
    Original->SetScrollGroup(&Group);
    Result->SetScrollGroup(&Group);
    Window.show();
    // Waits until the window is exposed, so grabWindow captures painted content.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  }

  void Shot(const QString& AName) {
    QTest::qWait(100);
    const QPixmap shot = Window.screen()->grabWindow(Window.winId());
    ASSERT_TRUE(shot.save(Folder + QStringLiteral("/") + AName + QStringLiteral(".png")));
  }

  QString Folder;
  QWidget Window;
  TCvBaseDestImageScroll Group;
  TCvDestOriginalImage* Original = nullptr;
  TCvDestImage* Result = nullptr;
};

TEST_F(TViewShots, BusyZoomedAndFlickering) {
  const TBitmap32 photo = LoadPhoto("astronaut.png", 320, 200);
  TBitmap32 inverted = photo;
  for (int32_t y = 0; y < inverted.Height(); ++y)
    for (int32_t x = 0; x < inverted.Width(); ++x) inverted.SetPixel(x, y, ~inverted.GetPixel(x, y) | 0xFF000000);

  // Busy: the old result under the waiting box, a conversion at 40 %.
  Original->ResizedChanged(1, &photo, false);
  // The finished result must be set first. The second call, with no bitmap and busy set, switches
  // the view to the waiting state.
  Result->ResultChanged(CvMakePair(1, 1), 1, &inverted, nullptr, false);
  Result->ResultChanged(CvMakePair(1, 1), 1, nullptr, nullptr, true);
  Result->ProgressChanged(100, 40);
  Shot(QStringLiteral("busy"));

  // Zoomed: zoom 2, the result at a 2:1 pixel aspect, scrolled together.
  Original->ResizedChanged(2, &photo, false);
  Result->ResultChanged(CvMakePair(1, 2), 2, &photo, nullptr, false);
  Result->SetHorzPos(Result->GetHorzPos() / 2);
  Shot(QStringLiteral("zoomed"));

  // Flickering: the photo and its negative in turn at the display's rate.
  ASSERT_TRUE(HasDwmFlush());
  TCvBitmapList frames;
  frames.Add(TCvBitmap24::CreateFromBitmap32(photo));
  frames.Add(TCvBitmap24::CreateFromBitmap32(inverted));
  Original->ResizedChanged(1, &photo, false);
  Result->ResultChanged(CvMakePair(1, 1), 1, &photo, &frames, false);
  ASSERT_NE(Result->FlickBox(), nullptr);
  // Shot waits 100 ms, and each loop adds 7 to 10 ms more, so the four grabs land at differing
  // moments of the flicker.
  for (int i = 0; i < 4; ++i) {
    Shot(QStringLiteral("flickering-%1").arg(i));
    QTest::qWait(7 + i);
  }
}

}  // namespace
