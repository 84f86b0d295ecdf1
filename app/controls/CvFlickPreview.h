#pragma once
// The flicker preview: a two-frame result shown the way the machine shows
// it, its frames in turn, one per display refresh. A box over the shown
// result keeps the frames enlarged beforehand; a pacer on the GUI thread
// tells it when the display is refreshed, and the box shows the next frame.
// Without a pacer for the display there is no flicker preview.
#include "core/CvBitmap.h"
#include "platform/CvBitmap32.h"

#include <QWidget>

#include <functional>
#include <memory>

// Calls its tick once per display refresh from creation to destruction, on
// the GUI thread.
class TCvFramePacer {
public:
  virtual ~TCvFramePacer() = default;
};

using TCvFramePacerFactory =
    std::function<std::unique_ptr<TCvFramePacer>(QWidget* AWidget, std::function<void()> ATick)>;

// True when the display can pace the preview. The offscreen and minimal
// platforms have no display and so no pacer, unless one is put in place.
bool HasDwmFlush();
// A pacer ticking for the display AWidget is shown on; null without one.
std::unique_ptr<TCvFramePacer> CreateFramePacer(QWidget* AWidget, std::function<void()> ATick);
// Puts a pacer maker in place of the display's (null restores it).
void SetFramePacerFactory(TCvFramePacerFactory AFactory);

class TCvFlickBox : public QWidget {
public:
  // A box of AWidth x AHeight pixels times AZoom over AParent; a frame of
  // exactly AWidth x AHeight is enlarged AZoom times, any other (a result
  // shown at the machine's pixel aspect) stretched to the box.
  TCvFlickBox(QWidget* AParent, int32_t AWidth, int32_t AHeight, const TCvBitmapList& AFrames, int32_t AZoom);
  ~TCvFlickBox() override;

  const TCvBitmap32List& Frames() const { return FFrames; }
  // The frame shown now.
  int32_t ShownFrame() const { return FShown; }
  bool Playing() const { return bool(FPacer); }
  void StopThread();

  std::function<void()> OnDoubleClick;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
  void Tick();

  TCvBitmap32List FFrames;
  std::unique_ptr<TCvFramePacer> FPacer;
  int32_t FShown = 0;
  int32_t FNext = 0;
};
