// The destination component. Most tests drive it with a stand-in writer
// that waits at a gate the test opens, and call the timer steps by hand;
// the last ones run the real road with threads and timers.
#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ComponentTestSupport.h"
#include "app/controls/CvDest.h"
#include "app/dests/CvCommonEngines.h"
#include "core/CvColor.h"
#include "core/CvExceptions.h"

namespace {

using namespace std::chrono_literals;

// What the stand-in writer saw, and the gate it waits at.
struct TGate {
  // The writer's thread and the test both touch these fields, so they are changed under Lock;
  // Changed wakes whoever waits on them.
  std::mutex Lock;
  std::condition_variable Changed;
  int Opened = 0;     // conversions up to this number may finish
  int Started = 0;    // conversions begun
  int Cancelled = 0;  // conversions that saw their cancel flag
  bool Fail = false;  // the next finishing conversions raise
  TCvDitherMethod LastDither = TCvDitherMethod::dmNone;
  TBitmap32 LastPicture;

  // LastDither and LastPicture are left as they were; tests read them only after their own
  // conversion has set them.
  void Reset() {
    std::lock_guard lock(Lock);
    Opened = Started = Cancelled = 0;
    Fail = false;
  }
  // Lets every conversion begun so far finish.
  void Open() {
    std::lock_guard lock(Lock);
    // Opened becomes the current Started, so only conversions begun so far may pass: with Started
    // at 2, tickets 1 and 2 finish while ticket 3 waits for the next Open.
    Opened = Started;
    Changed.notify_all();
  }
  void WaitStarted(int ACount) {
    std::unique_lock lock(Lock);
    // The 10-second limit turns a hang into a failure; a failed ASSERT here leaves only this
    // helper, not the calling test.
    ASSERT_TRUE(Changed.wait_for(lock, 10s, [&] { return Started >= ACount; }));
  }
  // Reads one counter through a pointer to member under the lock, e.g. Get(&TGate::Started).
  int Get(int TGate::*AField) {
    std::lock_guard lock(Lock);
    return this->*AField;
  }
};
// One gate serves every test in this file, so the fixture and the tests that use TGateEngine
// without it call Reset first.
TGate GGate;

// Reports progress (10, 3), waits for the gate or its cancel flag, then
// returns the picture as a 24-bit bitmap (or raises when told to fail).
class TGateEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Test"; }
  std::string GetModeName() const override { return "Gate"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256*, const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                     TCvDestProgress* AProgress, std::unique_ptr<TCvStreamList>&) const override {
    // Progress is reported before the gate, so the destination can forward (10, 3) while the
    // conversion is still held.
    AProgress->SetProgress(10, 3);
    std::unique_lock lock(GGate.Lock);
    // Each conversion takes the next ticket and waits until Opened reaches it, so conversions are
    // released in the order they began.
    const int ticket = ++GGate.Started;
    GGate.LastDither = AOptions->DitherMethod();
    GGate.LastPicture = ABitmap32;
    GGate.Changed.notify_all();
    // The loop wakes every millisecond as well as on Changed, because the cancel flag is an atomic
    // set without notifying Changed.
    while (GGate.Opened < ticket) {
      if (ACancel->load()) {
        ++GGate.Cancelled;
        GGate.Changed.notify_all();
        // Cancelled is counted and announced before the throw, so a test can wait for it and then
        // for the thread to end.
        throw EAbort();
      }
      GGate.Changed.wait_for(lock, 1ms);
    }
    // Fail is read only after the gate opens, so a failing conversion still starts and waits like
    // any other.
    if (GGate.Fail) throw Exception("Writer failed");
    // Leaves exactly one colour, which the tests see as ResultPalette().Count() == 1.
    AOptions->GetPalette()->Clear();
    AOptions->GetPalette()->AddRGB(1, 2, 3);
    // The result holds the same pixels as the input, which is why the first test finds the result
    // equal to Region.
    return TCvBitmap24::CreateFromBitmap32(ABitmap32);
  }
};

class TZoomedGateEngine : public TGateEngine {
public:
  // With a preview zoom of 4, the zoom test can check that Zoom is the user zoom times 4.
  int32_t GetPreviewZoom() const override { return 4; }
};

// Records what a destination tells.
class TDestRecorder : public QObject, public ICvDestClient, public ICvDestProgressClient {
public:
  // Picture is compared by address with the destination's own bitmaps, never by content.
  struct TEvent {
    char Kind;  // 'z' resized, 'r' result, 'p' palette, 'g' progress
    const TBitmap32* Picture = nullptr;
    bool Busy = false;
    uint64_t Aspect = 0;
    int32_t Zoom = 0;
    // A holds the palette count on 'p' events; A and B hold the progress maximum and position on
    // 'g' events.
    int32_t A = 0, B = 0;
  };
  void ResizedChanged(int32_t AZoom, const TBitmap32* AResized, bool ABusy) override {
    Events.push_back({'z', AResized, ABusy, 0, AZoom});
  }
  void ResultChanged(uint64_t APixelAspect, int32_t AZoom, const TBitmap32* AResult, const TCvBitmapList*,
                     bool ABusy) override {
    Events.push_back({'r', AResult, ABusy, APixelAspect, AZoom});
  }
  void ResultPaletteChanged(const TCvPalette256* APalette, int32_t, int32_t) override {
    Events.push_back({'p', nullptr, false, 0, 0, APalette->Count()});
  }
  void ProgressChanged(int32_t AMaximum, int32_t APosition) override {
    Events.push_back({'g', nullptr, false, 0, 0, AMaximum, APosition});
  }
  std::string Kinds() const {
    std::string kinds;
    // Busy events are upper-cased, so "zrZRZR" reads as an idle resized and result pair followed
    // by two busy pairs.
    for (const TEvent& e : Events) kinds += e.Busy ? char(toupper(e.Kind)) : e.Kind;
    return kinds;
  }
  // Searches from the end, so it gives the newest event of that kind, or nullptr if there is none.
  const TEvent* Last(char AKind) const {
    for (auto it = Events.rbegin(); it != Events.rend(); ++it)
      if (it->Kind == AKind) return &*it;
    return nullptr;
  }
  void Clear() { Events.clear(); }
  std::vector<TEvent> Events;
};

TBitmap32 Solid(int32_t AWidth, int32_t AHeight, TColor32 AColor) {
  TBitmap32 result(AWidth, AHeight);
  result.Clear(AColor);
  return result;
}

class CvDest : public ::testing::Test {
protected:
  // The client is added first so it hears the starting state; RegionChanged and SetEngine then
  // each announce new work, which gives the "zrZRZR" of the first test.
  void SetUp() override {
    GGate.Reset();
    Dest.AddClient(&Recorder);
    Dest.RegionChanged(&Region, nullptr, nullptr);
    Dest.SetEngine(CvEngineClass<TGateEngine>());
  }
  void TearDown() override {
    // Let any conversion still waiting end.
    GGate.Open();
  }
  // Waits for the outstanding resize and collects it (which starts the conversion).
  void CollectResize() {
    ASSERT_NE(Dest.ResizeThread(), nullptr);
    // WaitFor only lets the thread end; nothing reaches the clients until ResizeStep, the timer
    // step called by hand, takes the picture.
    Dest.ResizeThread()->WaitFor();
    Dest.ResizeStep();
  }
  // Lets the running conversion finish and collects it.
  void FinishWork() {
    ASSERT_NE(Dest.WorkThread(), nullptr);
    // The gate must open before WaitFor, or the work thread would stay in its wait loop and
    // WaitFor would never return.
    GGate.Open();
    Dest.WorkThread()->WaitFor();
    Dest.WorkStep();
  }
  // Up to a collected result.
  void Convert() {
    // Counting from the current Started makes WaitStarted wait for this conversion rather than one
    // that began earlier.
    const int before = GGate.Get(&TGate::Started);
    CollectResize();
    GGate.WaitStarted(before + 1);
    FinishWork();
  }

  // SetUp hands this 8-by-4 region to Dest before choosing the engine, and the resize the tests
  // collect is 8 wide.
  TBitmap32 Region = Solid(8, 4, 0xFF336699);
  TDestRecorder Recorder;
  // Declared last, so it is destroyed first, while Recorder and Region are still alive.
  TCvDest Dest;
};

TEST_F(CvDest, ResizesConvertsAndTellsItsClients) {
  EXPECT_NE(Dest.ResizeThread(), nullptr) << "a resize starts at once";
  // A new client learns the state; then the region and the engine each announce work.
  EXPECT_EQ(Recorder.Kinds(), "zrZRZR");
  Recorder.Clear();
  CollectResize();
  EXPECT_EQ(Recorder.Kinds(), "z");
  ASSERT_NE(Dest.Resized(), nullptr);
  EXPECT_EQ(Dest.Resized()->Width(), 8);
  EXPECT_EQ(Recorder.Events[0].Picture, Dest.Resized());

  GGate.WaitStarted(1);
  // Two steps with the same progress give a single 'g' event.
  Dest.WorkStep();
  Dest.WorkStep();
  EXPECT_EQ(Recorder.Kinds(), "zg") << "progress is forwarded only when it changes";
  EXPECT_EQ(Recorder.Events[1].A, 10);
  EXPECT_EQ(Recorder.Events[1].B, 3);

  FinishWork();
  // Collecting the finished conversion gives a result event, then a palette event.
  EXPECT_EQ(Recorder.Kinds(), "zgrp");
  ASSERT_NE(Dest.ResultBitmap32(), nullptr);
  EXPECT_EQ(Recorder.Last('r')->Picture, Dest.ResultBitmap32());
  EXPECT_EQ(*Dest.ResultBitmap32(), Region);
  EXPECT_EQ(Dest.ResultPalette().Count(), 1);
  EXPECT_EQ(Dest.WorkThread(), nullptr);
  Dest.WorkStep();
  EXPECT_EQ(Dest.WorkThread(), nullptr) << "an existing result is not converted again";

  // A client added while idle gets only the current resized picture and result, both not busy.
  TDestRecorder late;
  Dest.AddClient(&late);
  EXPECT_EQ(late.Kinds(), "zr");
  EXPECT_EQ(late.Events[0].Picture, Dest.Resized());
  EXPECT_EQ(late.Events[1].Picture, Dest.ResultBitmap32());
}

TEST_F(CvDest, AStaleConversionSeesItsCancelFlagAndEndsBeforeTheNextStarts) {
  CollectResize();
  GGate.WaitStarted(1);
  Recorder.Clear();
  // Each Update marks the running conversion stale; the views get busy result events with no new
  // picture yet.
  Dest.Update(false);
  Dest.Update(false);  // two changes within one tick
  EXPECT_EQ(Recorder.Kinds(), "RR") << "the views keep the old pictures meanwhile";
  {
    std::unique_lock lock(GGate.Lock);
    // One cancellation, although two updates came, because only one conversion was running.
    ASSERT_TRUE(GGate.Changed.wait_for(lock, 10s, [] { return GGate.Cancelled == 1; }));
  }
  // The cancelled conversion has thrown EAbort, so its thread ends without the gate opening.
  Dest.WorkThread()->WaitFor();
  EXPECT_EQ(GGate.Get(&TGate::Started), 1) << "the next conversion waits for the stale one";
  Dest.WorkStep();  // frees the stale one, starts the next
  GGate.WaitStarted(2);
  FinishWork();
  EXPECT_EQ(GGate.Get(&TGate::Started), 2);
  int results = 0;
  // Counts result events that carry a picture; busy events from the updates carry none.
  for (const auto& e : Recorder.Events) results += e.Kind == 'r' && e.Picture;
  EXPECT_EQ(results, 1) << "only the last conversion reaches the views";
}

TEST_F(CvDest, AConversionOfAnOldFillColourIsNotTaken) {
  CollectResize();
  GGate.WaitStarted(1);
  // The fill colour changes while the conversion waits at the gate, so its result is dropped when
  // collected.
  Dest.SetFillColor(0x123456);
  FinishWork();
  EXPECT_EQ(Dest.ResultBitmap32(), nullptr);
  GGate.WaitStarted(2);
  EXPECT_NE(Dest.WorkThread(), nullptr) << "the next conversion replaces it";
}

TEST_F(CvDest, ARegionChangeDuringAResizeDiscardsItAndStartsAnotherAtOnce) {
  Dest.ResizeThread()->WaitFor();  // finished, not yet collected
  const TBitmap32 red = Solid(8, 4, 0xFFFF0000);
  Dest.RegionChanged(&red, nullptr, nullptr);
  ASSERT_NE(Dest.ResizeThread(), nullptr);
  // The new resize carries the current source generation, so the finished but uncollected one is
  // not taken.
  EXPECT_EQ(Dest.ResizeThread()->Generation(), Dest.SourceGeneration());
  CollectResize();
  EXPECT_EQ(Dest.Resized()->GetPixel(0, 0), 0xFFFF0000u);
}

TEST_F(CvDest, ChangingTheSizeResizesAgainBeforeConverting) {
  Convert();
  // Changing the width drops the resized picture and restarts at the resize stage; no conversion
  // runs until the new resize is collected.
  Dest.Options()->SetWidth(4);
  Dest.Update(false);
  EXPECT_EQ(Dest.Resized(), nullptr);
  ASSERT_NE(Dest.ResizeThread(), nullptr);
  EXPECT_EQ(Dest.WorkThread(), nullptr);
  CollectResize();
  EXPECT_EQ(Dest.Resized()->Width(), 4);
}

TEST_F(CvDest, AWritersErrorIsKeptUntilTheNextChangeAndNotRetried) {
  {
    // Fail is set under the lock because the writer's thread reads it.
    std::lock_guard lock(GGate.Lock);
    GGate.Fail = true;
  }
  Convert();
  EXPECT_EQ(Dest.ResultBitmap32(), nullptr);
  EXPECT_EQ(Dest.ErrorMessage(), "Writer failed");
  // The views get a final result event with no picture and not busy, so they stop waiting.
  EXPECT_EQ(Recorder.Last('r')->Picture, nullptr);
  EXPECT_FALSE(Recorder.Last('r')->Busy);
  Dest.WorkStep();
  EXPECT_EQ(Dest.WorkThread(), nullptr) << "a failed conversion is not started again by itself";

  {
    std::lock_guard lock(GGate.Lock);
    GGate.Fail = false;
  }
  // Update clears the error and starts another conversion from the kept resized picture.
  Dest.Update(false);
  EXPECT_EQ(Dest.ErrorMessage(), "");
  GGate.WaitStarted(2);
  FinishWork();
  EXPECT_NE(Dest.ResultBitmap32(), nullptr);
}

TEST_F(CvDest, AFailedResizeWaitsForTheNextChange) {
  Dest.ResizeThread()->WaitFor();
  Dest.ResizeStep();
  Dest.Options()->SetWidth(-1);  // no picture can have that size
  Dest.Update(false);
  CollectResize();
  // A failed resize reports "Internal error" rather than the text of what it raised.
  EXPECT_EQ(Dest.ErrorMessage(), "Internal error");
  EXPECT_EQ(Dest.ResizeThread(), nullptr);
  Dest.ResizeStep();
  EXPECT_EQ(Dest.ResizeThread(), nullptr) << "not started again at every tick";
  EXPECT_EQ(Recorder.Last('z')->Picture, nullptr);

  // A valid width plus Update is what starts a resize again.
  Dest.Options()->SetWidth(8);
  Dest.Update(false);
  EXPECT_NE(Dest.ResizeThread(), nullptr);
  EXPECT_EQ(Dest.ErrorMessage(), "");
}

TEST_F(CvDest, APasteOfTwiceTheSizeIsHalvedAndConvertedWithoutDithering) {
  Convert();
  // A 5-by-5 image is accepted as paste data but, being neither the result's size nor twice it, is
  // ignored by PasteResult.
  QImage wrong(5, 5, QImage::Format_RGB32);
  wrong.fill(Qt::black);
  QMimeData wrongData;
  wrongData.setImageData(wrong);
  EXPECT_TRUE(TCvDest::CanPasteResult(&wrongData));
  Dest.PasteResult(&wrongData);
  EXPECT_EQ(Dest.WorkThread(), nullptr) << "a paste of another size does nothing";
  EXPECT_NE(Dest.ResultBitmap32(), nullptr);

  QImage twice(16, 8, QImage::Format_RGB32);
  twice.fill(Qt::white);
  // Every 2-by-2 block gets one black pixel at its top left and three white ones.
  for (int y = 0; y < 8; y += 2)
    for (int x = 0; x < 16; x += 2) twice.setPixel(x, y, qRgb(0, 0, 0));
  QMimeData data;
  data.setImageData(twice);
  const int before = GGate.Get(&TGate::Started);
  Dest.PasteResult(&data);
  // The paste drops the shown result at once; the halved picture is then converted.
  EXPECT_EQ(Dest.ResultBitmap32(), nullptr);
  GGate.WaitStarted(before + 1);
  FinishWork();
  // The conversion of a paste ran with no dithering, while the dest's own options keep theirs.
  EXPECT_EQ(GGate.LastDither, TCvDitherMethod::dmNone);
  ASSERT_EQ(GGate.LastPicture.Width(), 8);
  // One black pixel in four, averaged in linear light: sRGB 225.
  EXPECT_EQ(GGate.LastPicture.GetPixel(3, 1), 0xFFE1E1E1u);
  ASSERT_NE(Dest.ResultBitmap32(), nullptr);
  EXPECT_EQ(Dest.Options()->DitherMethod(), TCvDitherMethod::dmFloydSteinberg) << "only the clone changes";
}

TEST_F(CvDest, NativePixelAspectShowsThePlainResizedPictureAtOneToOne) {
  Dest.ResizeThread()->WaitFor();
  Dest.Options()->SetPixelAspectIndex(TCvPixelAspect::pa2x1);
  Dest.Update(true);  // the square resize no longer fits: another starts
  Convert();
  ASSERT_NE(Dest.NativeResized(), nullptr);
  // With a 2x1 pixel aspect the native resized picture is twice as wide: 8 gives 16.
  EXPECT_EQ(Dest.NativeResized()->Width(), 16);
  EXPECT_EQ(Recorder.Last('z')->Picture, Dest.NativeResized());
  // The result is reported with the pair 1,2 while the view is not at native aspect.
  EXPECT_EQ(Recorder.Last('r')->Aspect, CvMakePair(1, 2));

  // Turning native aspect on switches the resized view to the plain 8-wide picture and the result
  // to 1,1.
  Dest.SetNativePixelAspect(true);
  EXPECT_EQ(Recorder.Last('z')->Picture, Dest.Resized());
  EXPECT_EQ(Recorder.Last('r')->Aspect, CvMakePair(1, 1));
}

TEST(CvDestZoom, UserZoomBelowOneIsOneAndThePreviewZoomMultiplies) {
  TCvDest dest;
  TDestRecorder recorder;
  dest.AddClient(&recorder);
  dest.SetEngine(CvEngineClass<TZoomedGateEngine>());
  // A user zoom of 0 is raised to 1.
  dest.SetUserZoom(0);
  EXPECT_EQ(dest.UserZoom(), 1);
  dest.SetUserZoom(2);
  // The user zoom 2 times the preview zoom 4 gives 8.
  EXPECT_EQ(dest.Zoom(), 8);
  dest.SetUserZoom(1);
  EXPECT_EQ(dest.Zoom(), 4);
}

TEST(CvDestSource, ASourceDestroyedFirstIsUnlinked) {
  GGate.Reset();
  TCvDest dest;
  TDestRecorder recorder;
  dest.AddClient(&recorder);
  {
    // The source lives only in this block, so it is destroyed while the dest still points to it
    // and its resize is running.
    TCvSource source;
    source.LoadFromStream("four.png", EncodePng(components::FourColorPicture().View()));
    dest.SetSource(&source);
    dest.SetEngine(CvEngineClass<TGateEngine>());
    EXPECT_EQ(dest.Options()->GetWidth(), 4) << "a new engine takes the region's size";
    ASSERT_NE(dest.ResizeThread(), nullptr);
  }
  EXPECT_EQ(dest.Source(), nullptr);
  // Losing the source clears the resized view and ends the busy state of the result view.
  EXPECT_EQ(recorder.Last('z')->Picture, nullptr);
  EXPECT_FALSE(recorder.Last('r')->Busy);
  dest.ResizeThread()->WaitFor();
  dest.ResizeStep();
  EXPECT_EQ(dest.Resized(), nullptr) << "a resize of the gone source is discarded";
}

TEST(CvDestPictures, HalvingAveragesInLinearLight) {
  TBitmap32 block(2, 2);
  block.Clear(0xFF000000);
  block.SetPixel(1, 0, 0xFFFFFFFF);
  block.SetPixel(0, 1, 0xFFFFFFFF);
  const TBitmap32 half = HalveBitmap32(block);
  ASSERT_EQ(half.Width(), 1);
  ASSERT_EQ(half.Height(), 1);
  // Half the light: sRGB 188, where the plain average of the bytes gives 128.
  EXPECT_EQ(half.GetPixel(0, 0), 0xFFBCBCBCu);

  // Halving a 5-by-3 picture gives 2 by 1: the odd last column and row are dropped, and a solid
  // colour stays as it was.
  const TBitmap32 odd = HalveBitmap32(Solid(5, 3, 0xFF204060));
  EXPECT_EQ(odd.Width(), 2);
  EXPECT_EQ(odd.Height(), 1);
  EXPECT_EQ(odd.GetPixel(1, 0), 0xFF204060u);
}

TEST(CvDestPictures, FillOutsidePaintsAroundThePlacedRectangle) {
  // The picture starts with zero alpha, so painted pixels show up by their full alpha.
  TBitmap32 picture = Solid(4, 3, 0x00FFFFFF);
  // A rectangle covering the whole picture leaves nothing to paint, and FillOutside returns false.
  EXPECT_FALSE(FillOutside(picture, TRect{0, 0, 4, 3}, 0x112233));
  EXPECT_EQ(picture.GetPixel(0, 0), 0x00FFFFFFu) << "nothing outside: nothing painted";
  EXPECT_TRUE(FillOutside(picture, TRect{1, 1, 3, 2}, 0x112233));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(picture.GetPixel(x, y), (x >= 1 && x < 3 && y == 1) ? 0xFFFFFFFFu : 0xFF112233u) << x << "," << y;
}

// The real road: a PNG through the source and the "Common" B/W writer,
// collected by the timers.
TEST(CvDestRoad, APictureThroughBlackAndWhiteIsCollectedByTheTimers) {
  TCvSource source;
  TCvDest dest;
  TDestRecorder recorder;
  dest.AddClient(&recorder);
  dest.SetSource(&source);
  TCvPicture picture(16, 8, 24);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      // The left half is dark (20) and the right half light (240), so black and white land on
      // known sides.
      const uint8_t v = x < 8 ? 20 : 240;
      std::fill_n(picture.ScanLine(y) + 3 * x, 3, v);
    }
  source.LoadFromStream("halves.png", EncodePng(picture.View()));
  // The mode chosen with a picture present takes the picture's size.
  dest.SetEngine(CvEngineClass<TCvCustomBWEngine>());
  // QTRY keeps the Qt event loop running, so the destination's timers collect the resize and the
  // conversion by themselves.
  QTRY_VERIFY_WITH_TIMEOUT(dest.ResultBitmap32() != nullptr, 10000);
  EXPECT_EQ(dest.ResultBitmap32()->Width(), 16);
  // A pixel in the dark half becomes black and one in the light half white.
  EXPECT_EQ(dest.ResultBitmap32()->GetPixel(2, 2), 0xFF000000u);
  EXPECT_EQ(dest.ResultBitmap32()->GetPixel(13, 5), 0xFFFFFFFFu);
  EXPECT_EQ(recorder.Last('r')->Picture, dest.ResultBitmap32());
  EXPECT_FALSE(recorder.Last('r')->Busy);
  EXPECT_NE(recorder.Last('p'), nullptr);

  // A change while the old result shows: the new one replaces it.
  dest.Options()->SetDitherMethod(TCvDitherMethod::dmNone);
  // Update drops the old result at once; the loop then waits for the new result and for the work
  // thread to be freed.
  dest.Update(false);
  EXPECT_EQ(dest.ResultBitmap32(), nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(dest.ResultBitmap32() != nullptr, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(dest.WorkThread() == nullptr, 10000);
}

}  // namespace
