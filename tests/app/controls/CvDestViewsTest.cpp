/*
 * These tests check how the destination's picture views show what a destination sends them.
 * TCvDestImage and TCvDestOriginalImage enlarge a result or resized picture by zoom and pixel
 * aspect, keep the old picture under a waiting box while busy, draw a progress bar, scroll each
 * other through a shared TCvBaseDestImageScroll and play flickering frames timed by TFakePacers.
 * The tests after the second namespace link controls and views to a real TCvDest and check the
 * error box, wrapping of a long message, unlinking when either side is freed, and when DestChanged
 * runs. Views that paint are shown at a set client size and read back pixel by pixel from a grab
 * of their viewport.
 */
#include "app/controls/CvDestViews.h"

#include "FakePacer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

TBitmap32 SolidView(int32_t AWidth, int32_t AHeight, TColor32 AColor) {
  TBitmap32 picture(AWidth, AHeight);
  picture.Clear(AColor);
  return picture;
}

// The first frame stays as constructed and the second is set to all ones; the player test expects
// them to show black, then white.
std::unique_ptr<TCvBitmapList> TwoFrames(int32_t AWidth, int32_t AHeight) {
  auto frames = std::make_unique<TCvBitmapList>();
  frames->Add(std::make_unique<TCvBitmap1>(AWidth, AHeight, nullptr));
  auto white = std::make_unique<TCvBitmap1>(AWidth, AHeight, nullptr);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) white->SetPixel(x, y, 1);
  frames->Add(std::move(white));
  return frames;
}

template <class TView>
struct TShownDestView {
  // The frame width is added on each side, so the viewport gets exactly the client size asked for.
  explicit TShownDestView(int32_t AClientWidth = 300, int32_t AClientHeight = 200) {
    View.resize(AClientWidth + 2 * View.frameWidth(), AClientHeight + 2 * View.frameWidth());
    View.show();
  }
  // Only the viewport is grabbed, and it is converted to RGB32 so pixels can be compared with qRgb
  // values.
  QImage Client() { return View.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  TView View;
};

TEST(TCvDestImage, ResultAtThePixelAspectAndZoom) {
  struct TCase {
    uint64_t Aspect;
    QSize Shown;
  };
  // 320 by 200 at zoom 2: the pair 1,2 doubles the width again (1280 by 400), 1,1 gives 640 by
  // 400, and 2,1 doubles the height (640 by 800).
  const TBitmap32 result = SolidView(320, 200, 0xFF102030);
  for (const TCase c : {TCase{CvMakePair(1, 2), QSize(1280, 400)}, TCase{CvMakePair(1, 1), QSize(640, 400)},
                        TCase{CvMakePair(2, 1), QSize(640, 800)}}) {
    TCvDestImage view;
    view.ResultChanged(c.Aspect, 2, &result, nullptr, false);
    ASSERT_NE(view.ZoomBuffer(), nullptr);
    EXPECT_EQ(QSize(view.ZoomBuffer()->Width(), view.ZoomBuffer()->Height()), c.Shown);
    EXPECT_EQ(view.Picture(), view.ZoomBuffer());
  }
}

TEST(TCvDestOriginalImage, ResizedEnlargedByTheZoom) {
  TCvDestOriginalImage view;
  TBitmap32 resized = SolidView(2, 1, 0xFF000000);
  resized.SetPixel(1, 0, 0xFFFFFFFF);
  // A 2-by-1 picture at zoom 3 becomes 6 by 3; pixel (2,2) still comes from the black source pixel
  // and (3,0) from the white one.
  view.ResizedChanged(3, &resized, false);
  ASSERT_NE(view.ZoomBuffer(), nullptr);
  EXPECT_EQ(view.ZoomBuffer()->Width(), 6);
  EXPECT_EQ(view.ZoomBuffer()->GetPixel(2, 2), 0xFF000000u);
  EXPECT_EQ(view.ZoomBuffer()->GetPixel(3, 0), 0xFFFFFFFFu);
  // Busy keeps the old picture; nothing while not busy empties the view.
  view.ResizedChanged(3, nullptr, true);
  EXPECT_TRUE(view.Busy());
  EXPECT_NE(view.Picture(), nullptr);
  view.ResizedChanged(3, nullptr, false);
  EXPECT_FALSE(view.Busy());
  EXPECT_EQ(view.Picture(), nullptr);
}

TEST(TCvDestImage, OldPictureStaysUnderTheWaitingBox) {
  TShownDestView<TCvDestImage> v;
  const TBitmap32 result = SolidView(300, 200, CvColor32(0, 0, 0xFF));
  v.View.ResultChanged(CvMakePair(1, 1), 1, &result, nullptr, false);
  v.View.ResultChanged(CvMakePair(1, 1), 1, nullptr, nullptr, true);
  EXPECT_TRUE(v.View.Busy());
  EXPECT_EQ(v.View.BoxText(), QStringLiteral("Please, wait..."));
  QImage image = v.Client();
  // Inside the box is white, while the blue result still shows above it and to its left.
  const QRect box = v.View.BoxRect(image.size());
  EXPECT_EQ(image.pixel(box.left() + 2, box.top() + 2), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0xFF));
  EXPECT_EQ(image.pixel(box.left() - 2, box.center().y()), qRgb(0, 0, 0xFF));

  // Nothing came and nothing is coming: the view is empty.
  v.View.ResultChanged(CvMakePair(1, 1), 1, nullptr, nullptr, false);
  EXPECT_FALSE(v.View.Busy());
  EXPECT_EQ(v.View.Picture(), nullptr);
  image = v.Client();
  // With no picture the view paints its own background instead, and no box remains.
  EXPECT_EQ(image.pixel(0, 0), qRgb(0xEE, 0xEE, 0xEE));
  EXPECT_EQ(image.pixel(8, 0), qRgb(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(image.pixel(box.center()), qRgb(0xEE, 0xEE, 0xEE)) << "no box";
}

TEST(TCvDestImage, ProgressBarOnlyAfterAPositionAboveZero) {
  TShownDestView<TCvDestImage> v;
  v.View.ResultChanged(CvMakePair(1, 1), 1, nullptr, nullptr, true);
  // At position 0 the bar is drawn all white.
  v.View.ProgressChanged(100, 0);
  QImage image = v.Client();
  const QRect bar = v.View.ProgressRect(image.size());
  auto whiteInBar = [&](const QImage& AImage) {
    int white = 0;
    for (int x = bar.left(); x <= bar.right(); ++x)
      if (AImage.pixel(x, bar.center().y()) == qRgb(255, 255, 255)) ++white;
    return white;
  };
  EXPECT_EQ(whiteInBar(image), bar.width());
  v.View.ProgressChanged(100, 50);
  image = v.Client();
  // At 50 of 100, less than half the bar stays white.
  EXPECT_LT(whiteInBar(image), bar.width() / 2);
  // The text moves up to make room for the bar; the box stays.
  EXPECT_EQ(v.View.BoxRect(image.size()).contains(bar), true);
}

TEST(TCvDestImage, OneViewScrollsTheOtherAndIsNotScrolledBack) {
  TCvBaseDestImageScroll group;
  TShownDestView<TCvDestImage> a(100, 100);
  TShownDestView<TCvDestOriginalImage> b(100, 100);
  a.View.SetScrollGroup(&group);
  b.View.SetScrollGroup(&group);
  const TBitmap32 wide = SolidView(1000, 50, 0xFF000000);
  const TBitmap32 narrower = SolidView(400, 50, 0xFF000000);
  a.View.ResultChanged(CvMakePair(1, 1), 1, &wide, nullptr, false);
  b.View.ResizedChanged(1, &narrower, false);
  // Both clients are 100 wide, so the 400-wide picture can scroll to at most 300, while the
  // 1000-wide one goes to 900.
  a.View.SetHorzPos(250);
  EXPECT_EQ(b.View.GetHorzPos(), 250);
  // The other view stops at its own end; the first keeps its place.
  a.View.SetHorzPos(600);
  // The narrower view stops at its limit of 300, and its move does not pull the first view back
  // from 600.
  EXPECT_EQ(b.View.GetHorzPos(), 300);
  EXPECT_EQ(a.View.GetHorzPos(), 600);
  // And back the other way.
  b.View.SetHorzPos(10);
  EXPECT_EQ(a.View.GetHorzPos(), 10);
}

TEST(TCvDestImage, FlickeringResultPlaysItsFrames) {
  TFakePacers pacers;
  TShownDestView<TCvDestImage> v(100, 100);
  TBitmap32 result = SolidView(40, 20, 0xFF808080);
  auto frames = TwoFrames(40, 20);
  // A 40-by-20 result at zoom 2 gives an 80-by-40 box, centred in the 100-by-100 client at (10,
  // 30).
  v.View.ResultChanged(CvMakePair(1, 1), 2, &result, frames.get(), false);
  TCvFlickBox* box = v.View.FlickBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->size(), QSize(80, 40));
  EXPECT_EQ(box->pos(), QPoint(10, 30));
  std::vector<QRgb> colours;
  for (int i = 0; i < 4; ++i) {
    // Each tick shows the next frame, so the pixel at (50, 50) in the box alternates.
    pacers.Tick();
    colours.push_back(v.Client().pixel(50, 50));
  }
  const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
  EXPECT_EQ(colours, (std::vector<QRgb>{black, white, black, white}));

  // A new result: the old player stops before the new box exists.
  v.View.ResultChanged(CvMakePair(1, 1), 2, &result, frames.get(), false);
  // The log shows the first player stopped before the second started.
  EXPECT_EQ(pacers.Log, (std::vector<std::string>{"start 1", "stop 1", "start 2"}));
  // Without frames no box.
  v.View.ResultChanged(CvMakePair(1, 1), 2, &result, nullptr, false);
  EXPECT_EQ(v.View.FlickBox(), nullptr);
  EXPECT_EQ(pacers.Log.back(), "stop 2");
}

TEST(TCvDestImage, FlickerBoxFollowsScrolling) {
  TFakePacers pacers;
  TShownDestView<TCvDestImage> v(100, 100);
  // A 300-wide result in a 100-wide client needs a horizontal scroll bar, and the box moves left
  // by the scroll position.
  TBitmap32 result = SolidView(300, 20, 0xFF808080);
  auto frames = TwoFrames(300, 20);
  v.View.ResultChanged(CvMakePair(1, 1), 1, &result, frames.get(), false);
  ASSERT_TRUE(v.View.HorzBarVisible());
  EXPECT_EQ(v.View.FlickBox()->x(), -v.View.GetHorzPos());
  v.View.SetHorzPos(7);
  EXPECT_EQ(v.View.FlickBox()->x(), -7);
}

TEST(TCvDestImage, NoFlickerBoxWithoutAPacer) {
  // This view is never shown and no TFakePacers exist, so no player box is made.
  TCvDestImage view;
  TBitmap32 result = SolidView(4, 2, 0xFF808080);
  auto frames = TwoFrames(4, 2);
  view.ResultChanged(CvMakePair(1, 1), 1, &result, frames.get(), false);
  EXPECT_EQ(view.FlickBox(), nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Links to the destination component

#include "app/controls/CvPaletteControls.h"
#include "app/dests/CvDestEngines.h"
#include "shell/velShellForm.h"

namespace {

// A writer that always fails with Message.
class TFailingViewEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Test"; }
  std::string GetModeName() const override { return "Failing"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>*, const TBitmap32&, const TCvPalette256*,
                                     const TCvPalette256*, TCvDestEngineOptions*, TCvDestProgress*,
                                     std::unique_ptr<TCvStreamList>&) const override {
    throw Exception(Message);
  }
  // Kept static and inline, so a test can change the message for one run; the narrow-view test
  // sets it back.
  static inline std::string Message = "Writer failed";
};

TEST(TCvDestLinks, ResultViewShowsTheWritersError) {
  TShownDestView<TCvDestImage> v;
  TCvDest dest;
  const TBitmap32 region = SolidView(8, 4, 0xFF336699);
  v.View.SetDest(&dest);
  dest.RegionChanged(&region, nullptr, nullptr);
  dest.SetEngine(CvEngineClass<TFailingViewEngine>());
  ASSERT_NE(dest.ResizeThread(), nullptr);
  dest.ResizeThread()->WaitFor();
  dest.ResizeStep();
  // After the resize is collected the conversion runs, and the result view shows the waiting box.
  EXPECT_TRUE(v.View.Busy());
  EXPECT_EQ(v.View.BoxText(), QStringLiteral("Please, wait..."));
  ASSERT_NE(dest.WorkThread(), nullptr);
  dest.WorkThread()->WaitFor();
  dest.WorkStep();
  // The failed conversion leaves no picture and the box shows the writer's message instead of the
  // waiting text.
  EXPECT_FALSE(v.View.Busy());
  EXPECT_EQ(v.View.Picture(), nullptr);
  EXPECT_EQ(v.View.BoxText(), QStringLiteral("Writer failed"));
  const QImage image = v.Client();
  EXPECT_EQ(image.pixel(v.View.BoxRect(image.size()).topLeft() + QPoint(1, 1)), qRgb(255, 255, 255));
  // The next change starts over and the error goes.
  dest.Update(false);
  EXPECT_EQ(v.View.BoxText(), QStringLiteral("Please, wait..."));
}

TEST(TCvDestLinks, ANarrowResultViewWrapsTheWholeError) {
  const std::string message = "The fixed palette has 16 colors, more than the 4 this mode can show.";
  TFailingViewEngine::Message = message;
  // A 160-wide client is too narrow for the message on one line, so it has to wrap inside the box.
  TShownDestView<TCvDestImage> v(160, 200);
  TCvDest dest;
  const TBitmap32 region = SolidView(8, 4, 0xFF336699);
  v.View.SetDest(&dest);
  dest.RegionChanged(&region, nullptr, nullptr);
  dest.SetEngine(CvEngineClass<TFailingViewEngine>());
  dest.ResizeThread()->WaitFor();
  dest.ResizeStep();
  dest.WorkThread()->WaitFor();
  dest.WorkStep();
  // The default message is restored right after collecting, before any assertion can end the test
  // early.
  TFailingViewEngine::Message = "Writer failed";
  ASSERT_EQ(v.View.BoxText().toStdString(), message);

  const QImage image = v.Client();
  const QRect client = image.rect();
  const QRect box = v.View.BoxRect(client.size());
  const QRect text = v.View.ErrorTextRect(client.size());
  EXPECT_TRUE(client.contains(box)) << box.width() << " wide in " << client.width();
  EXPECT_TRUE(box.contains(text));
  // Every line of the message fits the text's rectangle.
  TRect needed = TRect::Bounds(0, 0, text.width(), 0);
  ShellDrawText(nullptr, v.View.font(), v.View.BoxText(), needed, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
  EXPECT_LE(needed.Width(), text.width());
  EXPECT_LE(needed.Height(), text.height());
  // A needed height greater than the height of one line shows the message really wrapped.
  EXPECT_GT(needed.Height(), ShellTextExtent(v.View.font(), v.View.BoxText()).cy);
  // The box is painted where the layout puts it.
  EXPECT_EQ(image.pixel(box.topLeft() + QPoint(1, 1)), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(box.bottomRight() - QPoint(1, 1)), qRgb(255, 255, 255));
}

TEST(TCvDestLinks, FreeingTheDestinationUnlinksEveryControl) {
  auto dest = std::make_unique<TCvDest>();
  TCvEdit edit;
  TCvIntEdit number(nullptr, 0, 10);
  TCvComboBox combo;
  TCvCheckBox check;
  TCvButton button;
  TCvTrackBar bar(nullptr, 0);
  TCvLabel label;
  TCvSeparator separator;
  TCvPaletteIndexLabel index;
  TCvDestPalette strip;
  TCvDestImage result;
  TCvDestOriginalImage original;
  // These ten controls are linked through ICvWantDest; the two picture views are linked by their
  // own SetDest.
  std::vector<ICvWantDest*> wanting{&edit, &number, &combo, &check, &button, &bar, &label, &separator, &index, &strip};
  for (ICvWantDest* control : wanting) control->SetDest(dest.get());
  result.SetDest(dest.get());
  original.SetDest(dest.get());
  EXPECT_EQ(edit.Dest(), dest.get());
  EXPECT_EQ(result.Dest(), dest.get());
  {
    // A control freed first leaves the destination's clients by itself.
    TCvDestPalette gone;
    gone.SetDest(dest.get());
  }
  // The update reaches the remaining clients after gone has been freed.
  dest->Update(false);
  // Freeing the destination sets the link of every control and view still attached back to
  // nullptr.
  dest.reset();
  EXPECT_EQ(edit.Dest(), nullptr);
  EXPECT_EQ(strip.Dest(), nullptr);
  EXPECT_EQ(bar.Dest(), nullptr);
  EXPECT_EQ(result.Dest(), nullptr);
  EXPECT_EQ(original.Dest(), nullptr);
}

// DestChanged runs after every change of the link, not for the same one.
class TCountingEdit : public TCvEdit {
public:
  void DestChanged() override { ++Changes; }
  int Changes = 0;
};

TEST(TCvDestLinks, DestChangedOnlyOnAChange) {
  TCvDest first, second;
  TCountingEdit edit;
  // Setting the same destination a second time does not count, so the three changes are to first,
  // to second and to nullptr.
  edit.SetDest(&first);
  edit.SetDest(&first);
  edit.SetDest(&second);
  edit.SetDest(nullptr);
  EXPECT_EQ(edit.Changes, 3);
}

}  // namespace
