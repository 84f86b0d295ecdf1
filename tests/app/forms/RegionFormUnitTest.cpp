/*
 * Checks the region dialog, which shows a loaded picture and lets the user edit a rectangle.
 * Execute takes the rectangle and the destination-engine options, passes the mode to its view, and
 * writes the edited rectangle back into the caller's variable. Execute blocks in a modal loop, so
 * the test queues its input on a zero-delay timer that fires inside that loop. The other tests
 * check that the window is the picture plus margins, and that a picture larger than the screen
 * gets scroll bars.
 */
#include "app/forms/RegionFormUnit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/controls/ComponentTestSupport.h"
#include "app/controls/CvSource.h"
#include "core/CvDestEngineOptions.h"

namespace {

// A mode of 256 x 192 pixels in 8 x 8 cells.
class TCellOptions : public TCvDestEngineOptions {
 public:
  // The test expects these two values back as the view's DestWidth 256 and DestHeight 192.
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
  int32_t GetCellWidth() const override { return 8; }
  int32_t GetCellHeight() const override { return 8; }
};

// Encodes a solid-colour picture as BMP bytes and loads it through the stream path. The source
// therefore sees it under the name picture.bmp.
void LoadSolid(TCvSource& ASource, int32_t AWidth, int32_t AHeight) {
  ASource.LoadFromStream("picture.bmp", EncodeBmp(components::SolidPicture(AWidth, AHeight, 90, 160, 60).View()));
}

// Takes picture coordinates and maps them to viewport client coordinates with ContentToClient, so
// callers need not account for margins or scrolling. The event goes straight to the viewport and
// is handled before sendEvent returns.
void SendMouse(TCvSourceImage* AView, QEvent::Type AType, const QPoint& AContent, Qt::MouseButton AButton,
               Qt::MouseButtons AButtons) {
  const QPoint at = AView->ContentToClient(AContent.x(), AContent.y());
  QMouseEvent event(AType, QPointF(at), AView->viewport()->mapToGlobal(QPointF(at)), AButton, AButtons, Qt::NoModifier);
  QApplication::sendEvent(AView->viewport(), &event);
}

TEST(TRegionForm, EnterAndEscapeKeepTheDraggedRegion) {
  TCvSource source;
  LoadSolid(source, 320, 240);
  auto options = TCvDestEngineOptions::Create<TCellOptions>();
  options->SetPosition(TCvPositionMode::poFitResultInSource);
  options->SetPixelAspectIndex(TCvPixelAspect(0));
  // Each key gets a fresh form. All three keys, Escape included, are expected to give ModalResult
  // 1 and keep the dragged region.
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    auto form = ShellCreateForm<TRegionForm>(&source);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Region"));
    TCvSourceImage* view = form->View();
    TRect region{10, 10, 300, 200};
    bool ran = false;
    // Runs only once Execute's modal loop is processing events. ran proves that it did, because a
    // lambda that never ran would check nothing.
    QTimer::singleShot(0, [&] {
      ran = true;
      // The dialog handed the mode to the view.
      EXPECT_EQ(view->DestWidth(), 256);
      EXPECT_EQ(view->DestHeight(), 192);
      EXPECT_EQ(view->CellWidth(), 8);
      EXPECT_EQ(view->CellHeight(), 8);
      EXPECT_EQ(view->Position(), TCvPositionMode::poFitResultInSource);
      EXPECT_EQ(view->PixelAspect(), options->GetPixelAspect());
      // The top-left handle dragged to (40, 30), then the key.
      SendMouse(view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
      SendMouse(view, QEvent::MouseMove, {40, 30}, Qt::NoButton, Qt::LeftButton);
      SendMouse(view, QEvent::MouseButtonRelease, {40, 30}, Qt::LeftButton, Qt::NoButton);
      QTest::keyClick(view, key);
    });
    form->Execute(region, *options);
    EXPECT_TRUE(ran);
    EXPECT_EQ(form->ModalResult(), 1) << key;
    // Only the top-left corner moved, so the right and bottom edges stay at 300 and 200.
    EXPECT_EQ(region, (TRect{40, 30, 300, 200})) << key;
    // The caption size follows as 300 − 40 = 260 by 200 − 30 = 170, which shows that TRect holds
    // left, top, right, bottom.
    EXPECT_EQ(view->Text(), QStringLiteral("Region 260x170"));
  }
}

// Closing the form without input must leave the caller's rectangle exactly as it was passed in.
TEST(TRegionForm, ClosedUntouchedGivesTheRegionBack) {
  TCvSource source;
  LoadSolid(source, 64, 48);
  auto options = TCvDestEngineOptions::Create<TCellOptions>();
  auto form = ShellCreateForm<TRegionForm>(&source);
  TRect region{8, 4, 40, 44};
  QTimer::singleShot(0, [&] { form->close(); });
  form->Execute(region, *options);
  EXPECT_EQ(region, (TRect{8, 4, 40, 44}));
}

TEST(TRegionForm, ClientAreaIsThePictureWithMargins) {
  TCvSource source;
  LoadSolid(source, 200, 120);
  auto form = ShellCreateForm<TRegionForm>(&source);
  TvelShellUI* ui = form->GetUI();
  // A positive margin lets the size checks tell "picture only" apart from "picture plus margins".
  // For example, the width must be 200 + 2 × MarginX.
  EXPECT_GT(ui->MarginX(), 0);
  EXPECT_EQ(form->width(), 200 + 2 * ui->MarginX());
  EXPECT_EQ(form->height(), 120 + 2 * ui->MarginY());
  // The view fills the window and shows the picture without bars.
  EXPECT_EQ(form->View()->geometry(), form->rect());
  form->show();
  EXPECT_FALSE(form->View()->HorzBarVisible());
  EXPECT_FALSE(form->View()->VertBarVisible());
}

// The picture exceeds the available screen area by 500 × 400, so the window must clamp to the
// screen and both scroll bars must show.
TEST(TRegionForm, PictureLargerThanTheScreenScrolls) {
  TCvSource source;
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  LoadSolid(source, work.width() + 500, work.height() + 400);
  auto form = ShellCreateForm<TRegionForm>(&source);
  form->show();
  EXPECT_LE(form->frameGeometry().width(), work.width());
  EXPECT_LE(form->frameGeometry().height(), work.height());
  EXPECT_TRUE(form->View()->HorzBarVisible());
  EXPECT_TRUE(form->View()->VertBarVisible());
}

}  // namespace
