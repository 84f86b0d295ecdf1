#pragma once
// The two kinds of work that turn a source region into a result: resizing
// it to the mode's size, and converting the resized picture with the
// writer. Each is a job that can run on the calling thread, and each has a
// thread class that runs one job on private copies of its inputs. The
// destination component starts the threads and polls them; the batch and
// command-line conversions run the resize job directly.
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvStream.h"
#include "platform/CvBitmap32.h"

class TCvDestEngineClass;
class TCvPalette256;

class TCvDestResizeJob {
public:
  // ASource is not owned. APixelAspect: for the aspect a:b (pixel width a to
  // height b) the pair with b in the low half and a in the high half.
  TCvDestResizeJob(const TBitmap32* ASource, int32_t AWidth, int32_t AHeight, uint64_t APixelAspect,
                   TCvPositionMode APosition, bool AWithNativeAspect);

  // Makes Result (and NativeResult when asked and the aspect is not square)
  // and returns Result. The low 24 bits of AFillColor are the fill $RRGGBB;
  // every pixel comes out opaque. AAbort stops the resampling (EAbort).
  TBitmap32* Execute(uint32_t AFillColor, const std::atomic<bool>* AAbort = nullptr);

  const TBitmap32* Source;
  int32_t Width;
  int32_t Height;
  uint64_t PixelAspect;
  TCvPositionMode Position;
  bool WithNativeAspect;
  // Where the source lies in Result and in NativeResult.
  TRect PlacedRect;
  TRect NativePlacedRect;
  // Owned until a caller takes them (std::move).
  std::unique_ptr<TBitmap32> Result;
  std::unique_ptr<TBitmap32> NativeResult;
};

// Runs one resize on its own copy of the source, started at once. The
// pictures it makes are white outside PlacedRect. Freeing it waits for it.
class TCvDestResizeThread {
public:
  TCvDestResizeThread(int32_t AGeneration, const TBitmap32& ASource, int32_t AWidth, int32_t AHeight,
                      uint64_t APixelAspect, TCvPositionMode APosition, bool AWithNativeAspect);
  ~TCvDestResizeThread();
  TCvDestResizeThread(const TCvDestResizeThread&) = delete;
  TCvDestResizeThread& operator=(const TCvDestResizeThread&) = delete;

  // The source generation it was started for.
  int32_t Generation() const { return FGeneration; }
  bool Finished() const { return FFinished.load(std::memory_order_acquire); }
  void WaitFor();
  // Read only once Finished; Result is null when the resize failed.
  TCvDestResizeJob& Job() { return *FJob; }
  // Why the resize failed; read only once Finished, empty after success.
  const std::string& ErrorMessage() const { return FErrorMessage; }

private:
  void Execute();

  int32_t FGeneration;
  std::string FErrorMessage;
  TBitmap32 FSource;
  std::unique_ptr<TCvDestResizeJob> FJob;
  std::atomic<bool> FFinished{false};
  std::thread FThread;
};

// One call of a writer's conversion and what it produced.
class TCvDestWorkJob {
public:
  // Nothing is owned; AOptions is the conversion's private copy.
  TCvDestWorkJob(const TBitmap32* ABitmap32, const TCvPalette256* APalette1, const TCvPalette256* APalette2,
                 const TCvDestEngineClass* AEngineClass, TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                 const std::atomic<bool>* ACancel);

  // Converts. On success the result's pixels, frames and the native streams
  // are kept; on any failure none of them is, and the writer's error (not a
  // cancellation) is kept for showing later.
  void Execute();

  // The options' fill colour when the job was made.
  int32_t FillColor() const { return FFillColor; }
  // The writer's error, null when it succeeded or was cancelled.
  std::exception_ptr Error() const { return FError; }
  const std::string& ErrorMessage() const { return FErrorMessage; }

  const TBitmap32* Bitmap32;
  const TCvPalette256* Palette1;
  const TCvPalette256* Palette2;
  const TCvDestEngineClass* EngineClass;
  TCvDestEngineOptions* Options;
  TCvDestProgress* Progress;
  const std::atomic<bool>* Cancel;
  // The results, owned until taken (std::move).
  std::unique_ptr<TCvDIB> BitmapHandle;
  std::unique_ptr<TCvBitmapList> Screens;
  std::unique_ptr<TCvStreamList> Streams;

private:
  int32_t FFillColor;
  std::exception_ptr FError;
  std::string FErrorMessage;
};

// Runs one conversion on its own copies of the picture and the non-empty
// source palettes, owning the options clone; started at once. Freeing it
// waits for the writer to return (cancel it first to make that quick).
class TCvDestWorkThread {
public:
  TCvDestWorkThread(int32_t AGeneration, const TBitmap32& ABitmap32, const TCvPalette256* APalette1,
                    const TCvPalette256* APalette2, const TCvDestEngineClass* AEngineClass,
                    std::unique_ptr<TCvDestEngineOptions> AOptions, TCvDestProgress* AProgress);
  ~TCvDestWorkThread();
  TCvDestWorkThread(const TCvDestWorkThread&) = delete;
  TCvDestWorkThread& operator=(const TCvDestWorkThread&) = delete;

  // Asks the writer to stop; it ends with a cancellation and no result.
  void Cancel() { FCancel.store(true, std::memory_order_relaxed); }
  // The work generation it was started for.
  int32_t Generation() const { return FGeneration; }
  bool Finished() const { return FFinished.load(std::memory_order_acquire); }
  void WaitFor();
  // Read only once Finished.
  TCvDestWorkJob& Job() { return *FJob; }
  TCvDestEngineOptions* Options() const { return FOptions.get(); }

private:
  void Execute();

  std::atomic<bool> FCancel{false};
  int32_t FGeneration;
  TBitmap32 FBitmap32;
  std::unique_ptr<TCvPalette256> FPalette1;
  std::unique_ptr<TCvPalette256> FPalette2;
  std::unique_ptr<TCvDestEngineOptions> FOptions;
  std::unique_ptr<TCvDestWorkJob> FJob;
  std::atomic<bool> FFinished{false};
  std::thread FThread;
};
