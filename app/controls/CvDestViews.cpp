/*
 * These views stay registered with a destination and a scroll group through partner links, and
 * always leave the old one before joining a new one. When a view scrolls, it passes its positions
 * to its group, which hands them to each member; FInScroll keeps the originating view from taking
 * its own positions back. Destination notifications turn the delivered bitmap into a zoomed buffer
 * the view displays, and set the busy and error state. PaintImage draws that state as a centred
 * white box with text and, once progress is reported, a bar. The result view also lays a flicker
 * box over its picture and moves it on scroll and resize.
 */
#include "app/controls/CvDestViews.h"

#include "app/controls/CvControls.h"
#include "core/CvRound.h"
#include "shell/velShellForm.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace {
const QString& WaitText() {
  static const QString text = QStringLiteral("Please, wait...");
  return text;
}
}  // namespace

// ---------------------------------------------------------------------------
// TCvBaseDestImageScroll

TCvBaseDestImageScroll::~TCvBaseDestImageScroll() = default;

void TCvBaseDestImageScroll::AddView(TCvBaseDestImage* AView) {
  // The list is made on first use, so a group that never had a view holds none and ScrollViews
  // returns at once.
  if (!FViews) FViews = std::make_unique<TCvClientList>();
  FViews->Add(AView);
}

void TCvBaseDestImageScroll::RemoveView(TCvBaseDestImage* AView) {
  if (FViews) FViews->Remove(AView);
}

void TCvBaseDestImageScroll::ScrollViews(int32_t AHorzPos, int32_t AVertPos) {
  if (!FViews) return;
  // The view that started the scroll is notified too; its FInScroll flag turns that call into a
  // no-op.
  FViews->Notify<TCvBaseDestImage>([&](TCvBaseDestImage& AView) { AView.SyncScroll(AHorzPos, AVertPos); });
}

// ---------------------------------------------------------------------------
// TCvBaseDestImage

TCvBaseDestImage::TCvBaseDestImage(QWidget* AParent) : TCvSourceDestImage(AParent) {}

TCvBaseDestImage::~TCvBaseDestImage() {
  // Leaving both partners here takes this view out of the destination's clients and the group's
  // views before the widget goes.
  SetDest(nullptr);
  SetScrollGroup(nullptr);
}

void TCvBaseDestImage::SetDest(TCvDest* ADest) {
  TCvDest* old = FDest.Get();
  if (ADest == old) return;
  // The displayed picture is detached before the old destination is left; the zoom buffer itself
  // stays until the next SetZoomBuffer.
  SetPicture(nullptr);
  if (old) old->RemoveClient(this);
  FDest.Set(ADest, nullptr);
  // Registration tells the current pictures at once.
  if (ADest) ADest->AddClient(this);
}

void TCvBaseDestImage::SetScrollGroup(TCvBaseDestImageScroll* AGroup) {
  TCvBaseDestImageScroll* old = FScrollGroup.Get();
  if (AGroup == old) return;
  if (old) old->RemoveView(this);
  FScrollGroup.Set(AGroup, nullptr);
  if (AGroup) AGroup->AddView(this);
}

void TCvBaseDestImage::SyncScroll(int32_t AHorzPos, int32_t AVertPos) {
  // While this view is broadcasting its own scroll, the positions coming back through the group
  // are ignored.
  if (FInScroll) return;
  SetHorzPos(AHorzPos);
  SetVertPos(AVertPos);
}

void TCvBaseDestImage::ScrollContent(int32_t ADX, int32_t ADY) {
  TCvSourceDestImage::ScrollContent(ADX, ADY);
  TCvBaseDestImageScroll* group = FScrollGroup.Get();
  // Only a view in a group that is not already broadcasting passes its positions on.
  if (!group || FInScroll) return;
  FInScroll = true;
  // The guard clears FInScroll however the function leaves, including when ScrollViews throws.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FInScroll};
  group->ScrollViews(GetHorzPos(), GetVertPos());
}

void TCvBaseDestImage::SetZoomBuffer(std::unique_ptr<TBitmap32> ABuffer) {
  // The view forgets the old picture before it is freed.
  SetPicture(ABuffer.get());
  FZoomBuffer = std::move(ABuffer);
}

QString TCvBaseDestImage::BoxText() const { return FError.isEmpty() ? WaitText() : FError; }

QRect TCvBaseDestImage::BoxRect(const QSize& ASize) const {
  const SIZE text = ShellTextExtent(font(), BoxText());
  // The box is the text width plus 100 and twice the line height plus 8, leaving room for the bar
  // under the text; text of 90 x 14 gives a 190 x 36 box.
  int width = text.cx + 100;
  int height = 2 * text.cy + 8;
  if (!FError.isEmpty()) {
    // An error is wrapped to the view's width, so that none of it is cut off.
    width = std::min(width, std::max(ASize.width() - 2 * ErrorMargin, 2 * ErrorMargin + 1));
    // The wrapped lines plus one more line height plus 8 give the height.
    height = WrappedErrorHeight(width - 2 * ErrorMargin) + text.cy + 8;
  }
  // The box is centred; one larger than the client gets a negative left or top.
  return QRect((ASize.width() - width) / 2, (ASize.height() - height) / 2, width, height);
}

int32_t TCvBaseDestImage::WrappedErrorHeight(int32_t AWidth) const {
  TRect rect = TRect::Bounds(0, 0, AWidth, 0);
  // With DT_CALCRECT the call only measures: the rect keeps width AWidth and its height grows to
  // the wrapped text.
  ShellDrawText(nullptr, font(), FError, rect, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
  return rect.Height();
}

QRect TCvBaseDestImage::ErrorTextRect(const QSize& ASize) const {
  if (FError.isEmpty()) return QRect();
  const QRect box = BoxRect(ASize);
  const int32_t width = box.width() - 2 * ErrorMargin;
  const int32_t height = WrappedErrorHeight(width);
  // The wrap width is the one BoxRect used, so the lines fill the box less its margins and are
  // centred vertically.
  return QRect(box.left() + ErrorMargin, box.top() + (box.height() - height) / 2, width, height);
}

QRect TCvBaseDestImage::ProgressRect(const QSize& ASize) const {
  const QRect box = BoxRect(ASize);
  const int textHeight = ShellTextExtent(font(), BoxText()).cy;
  // The bar is one text line high, inset 4 on each side and 4 above the box's bottom.
  const int bottom = box.top() + box.height() - 4;
  return QRect(box.left() + 4, bottom - textHeight, box.width() - 8, textHeight);
}

void TCvBaseDestImage::PaintImage(QPainter& APainter) {
  TCvSourceDestImage::PaintImage(APainter);
  // With neither busy nor error, only the picture is painted.
  if (!FBusy && FError.isEmpty()) return;
  // The box is placed in the paint device's size, or in an empty size without a device.
  const QSize size = APainter.device() ? QSize(APainter.device()->width(), APainter.device()->height()) : QSize();
  const QRect box = BoxRect(size);
  APainter.fillRect(box, Qt::white);
  APainter.setFont(font());
  APainter.setPen(palette().color(QPalette::WindowText));
  if (!FError.isEmpty()) {
    TRect textRect = RectFromQRect(ErrorTextRect(size));
    // An error is drawn wrapped and centred, and the return keeps the bar from being drawn over
    // it.
    ShellDrawText(&APainter, font(), FError, textRect, DT_NOPREFIX | DT_WORDBREAK | DT_CENTER);
    return;
  }
  const QString text = BoxText();
  const SIZE extent = ShellTextExtent(font(), text);
  // The bar appears only once a nonzero position is reported; until then the text is centred
  // vertically instead of sitting 4 pixels from the top.
  const bool showBar = FBusy && FProgressPos != 0;
  TRect textRect = TRect::Bounds(box.left() + (box.width() - extent.cx) / 2,
                                 showBar ? box.top() + 4 : box.top() + (box.height() - extent.cy) / 2, extent.cx,
                                 extent.cy);
  ShellDrawText(&APainter, font(), text, textRect, DT_NOPREFIX | DT_SINGLELINE);
  if (showBar) {
    // The bar drawer is made on the first paint that needs it and themed for this widget.
    if (!FProgressBar) {
      FProgressBar = std::make_unique<TvelShellDrawProgressBar>();
      FProgressBar->OpenTheme(this);
    }
    FProgressBar->Draw(&APainter, RectFromQRect(ProgressRect(size)), 0, FProgressMax, FProgressPos);
  }
}

void TCvBaseDestImage::changeEvent(QEvent* AEvent) {
  TCvSourceDestImage::changeEvent(AEvent);
  // The theme is reopened on a style or palette change only if the drawer already exists.
  if ((AEvent->type() == QEvent::StyleChange || AEvent->type() == QEvent::PaletteChange) && FProgressBar)
    FProgressBar->OpenTheme(this);
}

void TCvBaseDestImage::mouseDoubleClickEvent(QMouseEvent* AEvent) {
  // A set handler replaces the base behaviour and runs through ShellGuardedCall.
  if (OnDoubleClick)
    ShellGuardedCall(this, [this] { OnDoubleClick(); });
  else
    TCvSourceDestImage::mouseDoubleClickEvent(AEvent);
}

// ---------------------------------------------------------------------------
// TCvDestOriginalImage

void TCvDestOriginalImage::ResizedChanged(int32_t AZoom, const TBitmap32* AResized, bool ABusy) {
  // A new bitmap becomes a zoomed buffer; no bitmap while not busy empties the view; no bitmap
  // while busy keeps the old buffer under the waiting box. Each case clears the error.
  if (AResized) {
    auto buffer = std::make_unique<TBitmap32>();
    ZoomNearest(*buffer, *AResized, AZoom);
    SetZoomBuffer(std::move(buffer));
    FBusy = false;
  } else if (!ABusy) {
    SetZoomBuffer(nullptr);
    FBusy = false;
  } else {
    FBusy = true;
  }
  FError.clear();
  SetPictureValid(false);
  // The scroll bars follow the new buffer's size before the repaint.
  UpdateScrollBars();
  Invalidate();
}

// ---------------------------------------------------------------------------
// TCvDestImage

TCvDestImage::~TCvDestImage() { FFlickBox.reset(); }

void TCvDestImage::ResultChanged(uint64_t APixelAspect, int32_t AZoom, const TBitmap32* AResult,
                                 const TCvBitmapList* AScreens, bool ABusy) {
  // The old player stops before anything else changes.
  FFlickBox.reset();
  FError.clear();
  if (AResult) {
    int32_t W = AResult->Width();
    int32_t H = AResult->Height();
    const int32_t X = CvPairLow(APixelAspect);
    const int32_t Y = CvPairHigh(APixelAspect);
    // With pixel aspect parts X (low) and Y (high), width is scaled by Y / min and height by X /
    // min; X = 1, Y = 2 on 320 x 200 gives 640 x 200. Equal or non-positive parts leave the size
    // as is.
    if (X != Y && X > 0 && Y > 0) {
      const int32_t M = std::min(X, Y);
      W = CvRound(double(W) * Y / M);
      H = CvRound(double(H) * X / M);
    }
    auto buffer = std::make_unique<TBitmap32>();
    StretchNearest(W, H, *buffer, *AResult, AZoom);
    SetZoomBuffer(std::move(buffer));
    // The flicker box is made only for a non-empty list of screens and when HasDwmFlush holds; it
    // lies on the viewport at the corrected size.
    if (AScreens && AScreens->Count() > 0 && HasDwmFlush()) {
      FFlickBox = std::make_unique<TCvFlickBox>(viewport(), W, H, *AScreens, AZoom);
      // OnDoubleClick is read at click time, so a handler set later still applies.
      FFlickBox->OnDoubleClick = [this] {
        if (OnDoubleClick) OnDoubleClick();
      };
      FFlickBox->show();
    }
    FBusy = false;
  } else {
    if (!ABusy) {
      SetZoomBuffer(nullptr);
      // Why no picture came, when the destination knows.
      if (Dest()) FError = QString::fromStdString(Dest()->ErrorMessage());
    }
    // Without a result the progress is reset, so the bar stays hidden until ProgressChanged
    // reports a position.
    FBusy = ABusy;
    FProgressMax = 0;
    FProgressPos = 0;
  }
  SetPictureValid(false);
  UpdateScrollBars();
  Invalidate();
  // Placement comes after UpdateScrollBars, since it depends on which bars are visible.
  PlaceFlickBox();
}

void TCvDestImage::ProgressChanged(int32_t AMaximum, int32_t APosition) {
  FProgressMax = AMaximum;
  FProgressPos = APosition;
  // The values are only stored; PaintImage reads them on the repaint.
  Invalidate();
}

void TCvDestImage::PlaceFlickBox() {
  if (!FFlickBox) return;
  // With a scroll bar the box follows the negated scroll position; without one it is centred, so a
  // client 500 wide with content 300 wide gives left 100.
  const int32_t left = HorzBarVisible() ? -GetHorzPos() : (ClientWidth() - GetContentWidth()) / 2;
  const int32_t top = VertBarVisible() ? -GetVertPos() : (ClientHeight() - GetContentHeight()) / 2;
  FFlickBox->move(left, top);
}

void TCvDestImage::ScrollContent(int32_t ADX, int32_t ADY) {
  TCvBaseDestImage::ScrollContent(ADX, ADY);
  // After every scroll the flicker box is realigned with the picture beneath it.
  PlaceFlickBox();
}

void TCvDestImage::resizeEvent(QResizeEvent* AEvent) {
  TCvBaseDestImage::resizeEvent(AEvent);
  // A resize can show or hide scroll bars or change the centring, so the box is placed again.
  PlaceFlickBox();
}
