// The resize and conversion workers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "app/controls/CvDestWorkers.h"
#include "app/dests/CvCommonEngines.h"

namespace {

// Checks the destination workers. TCvDestResizeJob places a source picture in a target size by a
// position rule and pixel aspect, and fills the rest with an opaque fill colour. It can also make
// a second picture at native pixel shape. TCvDestResizeThread runs such a job on its own copy and
// swallows failures. TCvDestWorkJob and TCvDestWorkThread run a conversion engine and keep either
// a bitmap or an error message, dropping partial streams. Two stub engines, one that throws and
// one that spins until cancelled, drive the failure and cancel paths.
constexpr uint64_t Square = CvMakePair(1, 1);
// "2:1": pixels twice as wide as high (b = 1 low, a = 2 high).
constexpr uint64_t Wide = CvMakePair(1, 2);

// One colour throughout, so every pixel shows whether it lies inside or outside the placed
// rectangle.
TBitmap32 SolidWorkerPicture(int32_t AWidth, int32_t AHeight, TColor32 AColor) {
  TBitmap32 result(AWidth, AHeight);
  result.Clear(AColor);
  return result;
}

TEST(CvDestResizeJob, PlacesTheSourceByEachPositionRule) {
  const TBitmap32 source = SolidWorkerPicture(4, 2, 0xFF204060);
  struct TCase {
    TCvPositionMode Position;
    TRect Placed;
  };
  // Worked for a 4 x 2 source in 8 x 8. Fitting scales by 2 to 8 x 4, centred at top 2. Filling
  // scales by 4 to 16 x 8, with left (8 - 16) / 2 = -4. Stretching covers everything. Centring
  // keeps 4 x 2 at (2, 3).
  const TCase cases[] = {
      {TCvPositionMode::poFitSourceInResult, {0, 2, 8, 6}},
      {TCvPositionMode::poFitResultInSource, {-4, 0, 12, 8}},
      {TCvPositionMode::poStretched, {0, 0, 8, 8}},
      {TCvPositionMode::poCentred, {2, 3, 6, 5}},
  };
  for (const TCase& c : cases) {
    TCvDestResizeJob job(&source, 8, 8, Square, c.Position, true);
    // The fill colour has zero alpha, yet the outside reads back as 0xFFFF0000, so the job makes
    // the fill opaque.
    const TBitmap32* result = job.Execute(0x00FF0000);
    ASSERT_EQ(result, job.Result.get());
    EXPECT_EQ(job.PlacedRect, c.Placed) << int(c.Position);
    EXPECT_EQ(job.NativeResult, nullptr) << "square pixels need no second picture";
    ASSERT_EQ(result->Width(), 8);
    ASSERT_EQ(result->Height(), 8);
    // Inside the placed rectangle the (constant) source, outside opaque red.
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        const bool inside = x >= c.Placed.Left && x < c.Placed.Right && y >= c.Placed.Top && y < c.Placed.Bottom;
        ASSERT_EQ(result->GetPixel(x, y), inside ? 0xFF204060u : 0xFFFF0000u) << x << "," << y;
      }
  }
}

TEST(CvDestResizeJob, CorrectsForThePixelAspectAndMakesTheNativePicture) {
  TBitmap32 source = SolidWorkerPicture(320, 200, 0xFF808080);
  source.SetPixel(0, 0, 0xFF000000);
  // With 2:1 pixels the 320 x 200 source needs only 160 target columns and fills the result
  // exactly; the native picture doubles the width back to 320.
  TCvDestResizeJob job(&source, 160, 200, Wide, TCvPositionMode::poFitSourceInResult, true);
  job.Execute(0xFFFFFFFF);
  EXPECT_EQ(job.PlacedRect, (TRect{0, 0, 160, 200}));
  ASSERT_NE(job.NativeResult, nullptr);
  EXPECT_EQ(job.NativeResult->Width(), 320);
  EXPECT_EQ(job.NativeResult->Height(), 200);
  EXPECT_EQ(job.NativePlacedRect, (TRect{0, 0, 320, 200}));
  // Same size and place: the source itself, unresampled.
  EXPECT_EQ(*job.NativeResult, source);

  // With the last argument false, no native picture is made.
  TCvDestResizeJob without(&source, 160, 200, Wide, TCvPositionMode::poFitSourceInResult, false);
  without.Execute(0xFFFFFFFF);
  EXPECT_EQ(without.NativeResult, nullptr);
}

TEST(CvDestResizeJob, NativePictureStartsFromTheUncorrectedSource) {
  // 2:1 into 100 x 100: the native picture is 200 x 100; a 100 x 100
  // source fits inside it at its own shape.
  const TBitmap32 source = SolidWorkerPicture(100, 100, 0xFF000000);
  // Each target pixel covers two source pixels across, so the 100-wide source takes 50 columns,
  // centred at (100 - 50) / 2 = 25.
  TCvDestResizeJob job(&source, 100, 100, Wide, TCvPositionMode::poFitSourceInResult, true);
  job.Execute(0);
  EXPECT_EQ(job.PlacedRect, (TRect{25, 0, 75, 100}));
  EXPECT_EQ(job.NativePlacedRect, (TRect{50, 0, 150, 100}));

  // Stretching ignores the source shape and covers the whole 200 x 100 native picture.
  TCvDestResizeJob stretched(&source, 100, 100, Wide, TCvPositionMode::poStretched, true);
  stretched.Execute(0);
  EXPECT_EQ(stretched.NativePlacedRect, (TRect{0, 0, 200, 100}));
}

TEST(CvDestResizeJob, CentringCutsALargerPictureTowardZero) {
  const TBitmap32 source = SolidWorkerPicture(101, 3, 0xFF000000);
  // Centring halves are truncated toward zero: (100 - 101) / 2 gives 0 and (8 - 3) / 2 gives 2, so
  // the picture overhangs on the right.
  TCvDestResizeJob job(&source, 100, 8, Square, TCvPositionMode::poCentred, false);
  job.Execute(0);
  EXPECT_EQ(job.PlacedRect, (TRect{0, 2, 101, 5}));
}

TEST(CvDestResizeThread, DropsFailuresAndFillsWhite) {
  const TBitmap32 source = SolidWorkerPicture(2, 2, 0xFF000000);
  {
    // A 2 x 2 source fitted into 4 x 2 keeps scale 1 and sits at left (4 - 2) / 2 = 1; the
    // thread's fill is white, as the first column shows.
    TCvDestResizeThread thread(7, source, 4, 2, Square, TCvPositionMode::poFitSourceInResult, false);
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_EQ(thread.Generation(), 7);
    ASSERT_NE(thread.Job().Result, nullptr);
    EXPECT_EQ(thread.Job().PlacedRect, (TRect{1, 0, 3, 2}));
    EXPECT_EQ(thread.Job().Result->GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(thread.Job().Result->GetPixel(1, 0), 0xFF000000u);
  }
  {
    // A negative size cannot be made: no picture, no exception.
    TCvDestResizeThread thread(1, source, -4, 2, Square, TCvPositionMode::poStretched, false);
    // A failed resize leaves Result empty, and the exception does not escape the thread.
    thread.WaitFor();
    EXPECT_EQ(thread.Job().Result, nullptr);
  }
}

// A writer that fills a stream and then fails, or waits for its cancellation.
std::atomic<bool> GSawNullPalettes{false};

class TFailingEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Test"; }
  std::string GetModeName() const override { return "Failing"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>*, const TBitmap32&, const TCvPalette256* A1,
                                     const TCvPalette256* A2, TCvDestEngineOptions*, TCvDestProgress*,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override {
    // Records whether both palettes arrived as null, for the empty-palette check in
    // ConvertsOnItsOwnCopies.
    GSawNullPalettes = !A1 && !A2;
    // Hands back a stream list before failing, so the tests can see that a failed job drops
    // partial streams.
    AStreams = std::make_unique<TCvStreamList>();
    AStreams->Add("scr", 16);
    throw Exception("Broken screen");
  }
};

class TWaitingEngine : public TFailingEngine {
public:
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32&, const TCvPalette256*,
                                     const TCvPalette256*, TCvDestEngineOptions*, TCvDestProgress*,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override {
    AStreams = std::make_unique<TCvStreamList>();
    // The loop's only way out is CheckAbort, once the cancel flag is set.
    for (;;) {
      CheckAbort(ACancel);
      std::this_thread::yield();
    }
  }
};

TEST(CvDestWorkJob, AFailedWriterLeavesNoResultButItsMessage) {
  const TBitmap32 picture = SolidWorkerPicture(2, 2, 0xFF000000);
  auto options = TCvDestEngineOptions::Create();
  TCvDestWorkJob job(&picture, nullptr, nullptr, CvEngineClass<TFailingEngine>(), options.get(), nullptr, nullptr);
  // Execute runs the engine on the calling thread and keeps its exception as Error and
  // ErrorMessage.
  job.Execute();
  EXPECT_EQ(job.BitmapHandle, nullptr);
  EXPECT_EQ(job.Streams, nullptr);
  EXPECT_EQ(job.Screens, nullptr);
  EXPECT_EQ(job.ErrorMessage(), "Broken screen");
  EXPECT_NE(job.Error(), nullptr);
}

TEST(CvDestWorkThread, CancelStopsTheWriterSilently) {
  const TBitmap32 picture = SolidWorkerPicture(2, 2, 0xFF000000);
  TCvDestWorkThread thread(3, picture, nullptr, nullptr, CvEngineClass<TWaitingEngine>(),
                           TCvDestEngineOptions::Create(), nullptr);
  // Cancelling is the only thing that ends TWaitingEngine, and the abort leaves no error message.
  thread.Cancel();
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(thread.Job().BitmapHandle, nullptr);
  EXPECT_EQ(thread.Job().Streams, nullptr);
  EXPECT_EQ(thread.Job().ErrorMessage(), "");
  EXPECT_EQ(thread.Job().Error(), nullptr);
}

TEST(CvDestWorkThread, ConvertsOnItsOwnCopies) {
  TBitmap32 picture = SolidWorkerPicture(4, 1, 0xFFFFFFFF);
  picture.SetPixel(0, 0, 0xFF000000);
  TCvPalette256 empty;
  {
    // Empty palettes reach the writer as none at all.
    TCvDestWorkThread thread(1, picture, &empty, &empty, CvEngineClass<TFailingEngine>(),
                             TCvDestEngineOptions::Create(), nullptr);
    // The empty palettes count as none, which the failing engine records before it throws.
    thread.WaitFor();
    EXPECT_TRUE(GSawNullPalettes);
  }
  TCvCustomBWEngine engine;
  auto options = engine.CreateOptions();
  options->SetFillColor(0x123456);
  TCvDestProgress progress;
  TCvDestWorkThread thread(2, picture, nullptr, nullptr, CvEngineClass<TCvCustomBWEngine>(), std::move(options),
                           &progress);
  // The picture is cleared after the thread is built, yet the result keeps the black first pixel,
  // so the thread converted its own copy.
  picture.Clear(0);  // the thread works on its own copy
  thread.WaitFor();
  TCvDestWorkJob& job = thread.Job();
  EXPECT_EQ(job.FillColor(), 0x123456);
  ASSERT_NE(job.BitmapHandle, nullptr);
  EXPECT_EQ(job.BitmapHandle->Width, 4);
  EXPECT_EQ(job.BitmapHandle->BitsPerPixel, 1);
  // One bottom-up row, leftmost pixel in the high bit: black, then white.
  EXPECT_EQ(job.BitmapHandle->Bits[0] & 0xF0, 0x70);
  // The black-and-white conversion yields only the bitmap, with no screens or streams.
  EXPECT_EQ(job.Screens, nullptr);
  EXPECT_EQ(job.Streams, nullptr);
  EXPECT_NE(thread.Options(), nullptr);
}

}  // namespace
