/*
 * Turns the region picked in a linked source into the chosen engine's result in two background
 * stages. Any change goes through Update, which clears the results and calls ResizeStep.
 * ResizeStep starts a resize thread for the mode's size, then polls it through a QTimer; once a
 * resized picture exists it calls WorkStep. WorkStep starts a work thread on a cloned options
 * object, polls it, and hands finished work to CollectWork. Generation counters mark threads
 * started before a later change, so their results are dropped. Clients registered through
 * AddClient hear every state change, and a pasted, edited result starts the work stage directly.
 */
#include "app/controls/CvDest.h"
#include "app/controls/CvDestEngineUI.h"

#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include "app/controls/CvPaletteLibrary.h"
#include "app/dests/CvDestEngines.h"
#include "core/CvColor.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvPictureImport.h"
#include "platform/qt/WinOle.h"
#include "shell/velShellBaseExtension.h"
#include "shell/velShellForm.h"

namespace {

// Both timers poll their thread at this period.
constexpr int WorkerPollInterval = 100;  // ms

}  // namespace

TCvDest::TCvDest(QObject* AParent) : QObject(AParent) {}

TCvDest::~TCvDest() {
  // Detaching from the source first keeps it from calling back into a half-destroyed object.
  SetSource(nullptr);
  FEngine.reset();
  FResized.reset();
  FNativeResized.reset();
  FResultBitmap32.reset();
  FResultBitmap.reset();
  FStreams.reset();
  FScreens.reset();
  FOptions.reset();
  // The timers stop before the threads are released, so no tick can run on a released thread.
  StopTimer(FResizeTimer);
  StopTimer(FWorkTimer);
  // A resize runs to its end; a conversion is told to stop first.
  FResizeThread.reset();
  if (FWorkThread) {
    FWorkThread->Cancel();
    FWorkThread.reset();
  }
}

// ---------------------------------------------------------------------------
// Links

void TCvDest::SetSource(TCvSource* ASource) {
  if (ASource == FSource.Get()) return;
  if (TCvSource* old = FSource.Get()) old->RemoveClient(this);
  // The link is cleared before Update runs, so nothing reached from it calls into the old source.
  FSource.Set(nullptr, nullptr);
  FRegionBitmap = nullptr;
  FFilePalette = nullptr;
  FUsedPalette = nullptr;
  FreeResized();
  Update(true);
  if (!ASource) return;
  // The lambda runs after the link already reads null.
  FSource.Set(ASource, [this] {
    // The source is going: its pictures with it. Nothing of it may be called.
    FRegionBitmap = nullptr;
    FFilePalette = nullptr;
    FUsedPalette = nullptr;
    FreeResized();
    Update(true);
  });
  ASource->AddClient(this);
}

// Only region changes matter here; the whole original is ignored.
void TCvDest::OriginalChanged(const TBitmap32*) {}

void TCvDest::RegionChanged(const TBitmap32* ARegion, const TCvPalette256* AFilePalette,
                            const TCvPalette256* AUsedPalette) {
  // Bumping the source generation makes ResizeStep drop any resize started on the previous region.
  ++FSourceGeneration;
  FRegionBitmap = ARegion;
  FFilePalette = AFilePalette;
  FUsedPalette = AUsedPalette;
  FreeResized();
  Update(true);
}

void TCvDest::RegionTextsChanged(const TBitmap32* ARegion, const TCvPalette256* AFilePalette,
                                 const TCvPalette256* AUsedPalette, const std::string&, const std::string&) {
  RegionChanged(ARegion, AFilePalette, AUsedPalette);
}

// ---------------------------------------------------------------------------
// Engine and options

void TCvDest::SetEngine(const TCvDestEngineClass* AClass) {
  // Author and comment survive an engine switch. Position and fill colour come from this object,
  // and every other option starts at the new engine's defaults.
  std::string author, comment;
  if (FOptions) {
    author = FOptions->Author();
    comment = FOptions->Comment();
  }
  FEngine.reset();
  FOptions.reset();
  FEngineClass = AClass;
  FPreviewZoom = 1;
  if (AClass) {
    FEngine = AClass->Create();
    FOptions = FEngine->CreateOptions();
    FOptions->BeginUpdate();
    try {
      FOptions->SetPosition(FPosition);
      FOptions->SetFillColor(FFillColor);
      FOptions->SetAuthor(author);
      FOptions->SetComment(comment);
      // With a region present, the options start at the region's size.
      if (FRegionBitmap) {
        FOptions->SetWidth(FRegionBitmap->Width());
        FOptions->SetHeight(FRegionBitmap->Height());
      }
    } catch (...) {
      // EndUpdate also runs on failure, so the options are never left inside an update bracket.
      FOptions->EndUpdate();
      throw;
    }
    FOptions->EndUpdate();
    // The class's preview zoom is multiplied by the user zoom when a resize is taken in
    // ResizeStep.
    FPreviewZoom = AClass->GetPreviewZoom();
  }
  Update(true);
}

TCvDestEngineUI* TCvDest::CreateEngineUI(QWidget* AParent) {
  if (!FEngine || !FOptions) return nullptr;
  const TCvDestEngineUIFactory factory = FindDestEngineUI(FEngineClass);
  // A factory registered for the class takes precedence over the engine's own panel.
  TCvDestEngineUI* panel = factory ? factory(AParent, FOptions.get()) : FEngine->CreateUI(AParent, FOptions.get());
  // Only extended panels are wired to the source and to this object and then refreshed.
  if (auto* ex = dynamic_cast<TCvDestEngineUIEx*>(panel)) {
    ex->SetSource(Source());
    ex->SetDest(this);
    ex->UpdateEnabling();
    ex->UpdateControls();
  }
  return panel;
}

void TCvDest::DropOutdatedResized() {
  if (!FOptions || !FResized) return;
  // A resized picture made for another position or pixel aspect is dropped.
  if (FPosition != FOptions->Position() || FResizedAspect != FOptions->GetPixelAspect()) FreeResized();
}

std::unique_ptr<TCvDestEngineOptions> TCvDest::CloneOptions() const {
  // Requires an engine and options; both callers check them first.
  std::unique_ptr<TCvDestEngineOptions> clone = FEngine->CreateOptions();
  clone->Assign(FOptions.get());
  return clone;
}

// ---------------------------------------------------------------------------
// Changes

void TCvDest::BeginUpdate() { ++FUpdateCount; }

void TCvDest::EndUpdate() {
  // The count stays at zero on an unmatched EndUpdate, but Update runs anyway.
  if (FUpdateCount > 0) --FUpdateCount;
  Update(false);
}

void TCvDest::Update(bool AResizedToo) {
  // FBusy is set while CollectWork notifies clients, so a change a client makes then does not
  // clear the result being announced.
  if (FBusy) return;
  // The new work generation makes a running work thread stale; WorkStep cancels it on its next
  // call.
  ++FWorkGeneration;
  FreeResults();
  // A change is a new chance for what failed.
  FResizeFailed = false;
  FWorkFailed = false;
  FErrorMessage.clear();
  if (FRegionBitmap) {
    if (AResizedToo) NotifyResized(true);
    NotifyResult(true);
    // Inside a BeginUpdate bracket nothing starts; EndUpdate retries once the count is back at
    // zero.
    if (FUpdateCount == 0) ResizeStep();
  } else {
    NotifyResized(false);
    NotifyResult(false);
  }
}

void TCvDest::FreeResults() {
  FResultBitmap32.reset();
  FResultBitmap.reset();
  FResultPalette.Clear();
  FStreams.reset();
  FScreens.reset();
}

void TCvDest::FreeResized() {
  FResized.reset();
  FNativeResized.reset();
}

// ---------------------------------------------------------------------------
// The workers

QWidget* TCvDest::ErrorWindow() const {
  auto* widget = qobject_cast<QWidget*>(parent());
  return widget ? widget->window() : nullptr;
}

void TCvDest::StartTimer(QTimer*& ATimer, void (TCvDest::*AStep)()) {
  // Each timer slot is created once, bound to its step; later calls only restart it. Exceptions
  // from a step go through ShellGuardedCall with this object's window.
  if (!ATimer) {
    ATimer = new QTimer(this);
    ATimer->setInterval(WorkerPollInterval);
    connect(ATimer, &QTimer::timeout, this,
            [this, AStep] { ShellGuardedCall(ErrorWindow(), [&] { (this->*AStep)(); }); });
  }
  ATimer->start();
}

void TCvDest::StopTimer(QTimer* ATimer) {
  if (ATimer) ATimer->stop();
}

void TCvDest::ResizeStep() {
  if (FResizeThread) {
    if (!FResizeThread->Finished()) return;
    // The thread is moved out so it is freed on every way out of this call.
    std::unique_ptr<TCvDestResizeThread> thread = std::move(FResizeThread);
    StopTimer(FResizeTimer);
    // If the region is gone or has changed since the thread started, its result is dropped and a
    // fresh resize may start below.
    if (FRegionBitmap && thread->Generation() == FSourceGeneration) {
      TCvDestResizeJob& job = thread->Job();
      if (job.Result) {
        FResized = std::move(job.Result);
        FNativeResized = std::move(job.NativeResult);
        FPlacedRect = job.PlacedRect;
        FNativePlacedRect = job.NativePlacedRect;
        FPosition = job.Position;
        FResizedAspect = job.PixelAspect;
        // The view zoom is the user zoom times the preview zoom.
        FZoom = FUserZoom * FPreviewZoom;
        // Fills the area outside the placed picture and tells the clients.
        SetFillColor(FOptions ? FOptions->FillColor() : FFillColor);
      } else {
        // Starting it again would fail again at every tick: wait for a change.
        FResizeFailed = true;
        // An empty thread message becomes "Internal error".
        FErrorMessage = thread->ErrorMessage().empty() ? "Internal error" : thread->ErrorMessage();
        NotifyResized(false);
        NotifyResult(false);
        return;
      }
    }
  }
  if (!FRegionBitmap) {
    FreeResized();
    return;
  }
  if (!FOptions || FResizeFailed) return;
  // A mode switch changes the size: a picture resized 160 wide is dropped once the options ask for
  // 640.
  if (FResized && (FResized->Width() != FOptions->GetWidth() || FResized->Height() != FOptions->GetHeight() ||
                   FResizedAspect != FOptions->GetPixelAspect()))
    FreeResized();
  // A fitting resized picture exists, so the conversion stage can start right away.
  if (FResized) {
    StopTimer(FResizeTimer);
    WorkStep();
    return;
  }
  // Automatic palettes are cleared before a new resize, so the conversion that follows rebuilds
  // them.
  if (TCvPaletteList* library = PaletteLibrary()) library->PurgeAuto();
  if (FOptions->GetPalette()->Auto()) FOptions->GetPalette()->Clear();
  FResizeThread = std::make_unique<TCvDestResizeThread>(FSourceGeneration, *FRegionBitmap, FOptions->GetWidth(),
                                                        FOptions->GetHeight(), FOptions->GetPixelAspect(),
                                                        FOptions->Position(), true);
  StartTimer(FResizeTimer, &TCvDest::ResizeStep);
}

void TCvDest::WorkStep() {
  if (FWorkThread) {
    TCvDestWorkThread& thread = *FWorkThread;
    // A stale thread is told to stop but is kept until it finishes, so nothing it still uses is
    // freed under it.
    if (thread.Generation() != FWorkGeneration) thread.Cancel();
    // A fill-colour change does not bump the work generation, so the colour the job started with
    // is compared as well.
    const bool current = FRegionBitmap && FResized && thread.Generation() == FWorkGeneration &&
                         thread.Job().FillColor() == FFillColor;
    if (!thread.Finished()) {
      if (!current) return;
      int32_t maximum = 0, position = 0;
      FProgress.GetProgress(maximum, position);
      // Clients hear progress only when the maximum or the position has moved.
      if (maximum != FLastMaximum || position != FLastPosition) {
        FLastMaximum = maximum;
        FLastPosition = position;
        FClients.Notify<ICvDestProgressClient>(
            [&](ICvDestProgressClient& AClient) { AClient.ProgressChanged(maximum, position); });
      }
      return;
    }
    if (current) {
      CollectWork();
    } else {
      // A stale thread that has finished is discarded; the code below may then start a current
      // one.
      FWorkThread.reset();
      StopTimer(FWorkTimer);
    }
  }
  if (FRegionBitmap && FResized) {
    // A result or a failure stops polling; a failure waits for the next Update.
    if (FResultBitmap || FWorkFailed) {
      StopTimer(FWorkTimer);
      return;
    }
    if (!FEngine || !FOptions) return;
    // The thread gets its own copy of the options, so later edits by the user cannot reach it.
    StartWork(*FResized, CloneOptions());
  } else {
    FreeResults();
  }
}

void TCvDest::CollectWork() {
  // Freed on every way out, a failing client included.
  std::unique_ptr<TCvDestWorkThread> thread = std::move(FWorkThread);
  StopTimer(FWorkTimer);
  TCvDestWorkJob& job = thread->Job();
  // A job without a bitmap handle has failed.
  if (!job.BitmapHandle) {
    FWorkFailed = true;
    FErrorMessage = job.ErrorMessage().empty() ? "Internal error" : job.ErrorMessage();
    NotifyResult(false);
    return;
  }
  FResultBitmap = std::move(job.BitmapHandle);
  // A 32-bit copy of the result for the views.
  FResultBitmap32 = std::make_unique<TBitmap32>(DibToBitmap32(*FResultBitmap));
  FStreams = std::move(job.Streams);
  FScreens = std::move(job.Screens);
  const TCvDestEngineOptions* clone = thread->Options();
  // The palette is taken from the thread's own options, the ones the conversion used.
  FResultPalette.Assign(clone->GetPalette());
  NotifyResult(false);
  // Cleared on both paths, so a failing client cannot leave Update blocked for good.
  FBusy = true;
  try {
    FClients.Notify<ICvDestClient>([&](ICvDestClient& AClient) {
      AClient.ResultPaletteChanged(&FResultPalette, clone->PaletteIndex(), clone->PaletteChoice());
    });
  } catch (...) {
    FBusy = false;
    throw;
  }
  FBusy = false;
}

void TCvDest::StartWork(const TBitmap32& ABitmap32, std::unique_ptr<TCvDestEngineOptions> AClone) {
  // Progress restarts from zero, so the first poll reports the new job.
  FProgress.SetProgress(0, 0);
  FLastMaximum = 0;
  FLastPosition = 0;
  FWorkThread = std::make_unique<TCvDestWorkThread>(FWorkGeneration, ABitmap32, FFilePalette, FUsedPalette,
                                                    FEngineClass, std::move(AClone), &FProgress);
  StartTimer(FWorkTimer, &TCvDest::WorkStep);
}

// ---------------------------------------------------------------------------
// Notifications

void TCvDest::SendResized(ICvDestClient& AClient, bool ABusy) const {
  // With native aspect on, the views get FResized; otherwise they get the native-size picture when
  // one exists.
  const TBitmap32* picture = FNativePixelAspect || !FNativeResized ? FResized.get() : FNativeResized.get();
  AClient.ResizedChanged(FZoom, picture, ABusy);
}

void TCvDest::SendResult(ICvDestClient& AClient, bool ABusy) const {
  uint64_t aspect = CvMakePair(1, 1);
  if (!FNativePixelAspect && FOptions) {
    const uint64_t pair = FOptions->GetPixelAspect();
    const uint64_t factor = FOptions->GetPixelAspectFactor();
    // The displayed aspect is the pixel aspect times the factor, side by side: a pair (2,1) with
    // factor (1,2) gives (2,2). Native aspect shows 1:1.
    aspect = CvMakePair(CvPairLow(pair) * CvPairLow(factor), CvPairHigh(pair) * CvPairHigh(factor));
  }
  // Screens are passed only while flicker is shown.
  AClient.ResultChanged(aspect, FZoom, FResultBitmap32.get(), FShowFlicker ? FScreens.get() : nullptr, ABusy);
}

void TCvDest::NotifyResized(bool ABusy) {
  FClients.Notify<ICvDestClient>([&](ICvDestClient& AClient) { SendResized(AClient, ABusy); });
}

void TCvDest::NotifyResult(bool ABusy) {
  FClients.Notify<ICvDestClient>([&](ICvDestClient& AClient) { SendResult(AClient, ABusy); });
}

void TCvDest::AddClient(QObject* AClient) {
  FClients.Add(AClient);
  // A new client hears the current state at once, marked not busy.
  if (auto* client = dynamic_cast<ICvDestClient*>(AClient)) {
    SendResized(*client, false);
    SendResult(*client, false);
  }
}

void TCvDest::RemoveClient(QObject* AClient) { FClients.Remove(AClient); }

// ---------------------------------------------------------------------------
// View switches

void TCvDest::SetFillColor(int32_t AColor) {
  FFillColor = AColor;
  if (FResized) FillOutside(*FResized, FPlacedRect, AColor);
  if (FNativeResized) FillOutside(*FNativeResized, FNativePlacedRect, AColor);
  NotifyResized(false);
}

void TCvDest::SetUserZoom(int32_t AZoom) {
  // Zooms below 1 are raised to 1. The preview zoom is applied on top in SetZoom.
  if (AZoom < 1) AZoom = 1;
  if (AZoom == FUserZoom) return;
  FUserZoom = AZoom;
  SetZoom(AZoom * FPreviewZoom);
}

void TCvDest::SetZoom(int32_t AZoom) {
  if (AZoom < 1) AZoom = 1;
  if (AZoom == FZoom) return;
  FZoom = AZoom;
  if (FResized) NotifyResized(false);
  if (FResultBitmap32) NotifyResult(false);
}

void TCvDest::SetNativePixelAspect(bool AValue) {
  if (AValue == FNativePixelAspect) return;
  FNativePixelAspect = AValue;
  if (FResized) NotifyResized(false);
  if (FResultBitmap32) NotifyResult(false);
}

void TCvDest::SetShowFlicker(bool AValue) {
  if (AValue == FShowFlicker) return;
  FShowFlicker = AValue;
  if (FResized) NotifyResized(false);
  if (FResultBitmap32) NotifyResult(false);
}

// ---------------------------------------------------------------------------
// Pasting an edited result

bool TCvDest::CanPasteResult(IDataObject* ADataObject) {
  return ADataObject && TvelShellDataObjectBitmapFormatHelper::CanRead(ADataObject);
}

bool TCvDest::CanPasteResult(const QMimeData* AData) {
  return AData && CanPasteResult(CreateMimeDataObject(AData).Get());
}

void TCvDest::PasteResult(const QMimeData* AData) {
  if (AData) PasteResult(CreateMimeDataObject(AData).Get());
}

void TCvDest::PasteResult(IDataObject* ADataObject) {
  // No paste is taken while either thread runs.
  if (FResizeThread || FWorkThread || !CanPasteResult(ADataObject)) return;
  if (!FEngine || !FOptions) return;
  TvelShellDataObjectBitmapFormatHelper helper;
  helper.Read(ADataObject);
  const TGdiBitmap* bitmap = helper.Bitmap();
  if (!bitmap) return;
  // Accepted only at twice the resized size, which is then halved, or at the result's size. A
  // 160x200 resized picture accepts a 320x400 paste.
  const bool twice = FResized && bitmap->Width == 2 * FResized->Width() && bitmap->Height == 2 * FResized->Height();
  const bool same = FResultBitmap && bitmap->Width == FResultBitmap->Width && bitmap->Height == FResultBitmap->Height;
  if (!twice && !same) return;

  std::unique_ptr<TBitmap32> pasted;
  std::unique_ptr<TCvPalette256> filePalette, usedPalette;
  BitmapToBitmap32(GdiBitmapToPicture(helper.Bitmap()), pasted, filePalette, usedPalette, ipBitmap);
  if (twice) *pasted = HalveBitmap32(*pasted);

  // The paste replaces the current result as a new work generation.
  ++FWorkGeneration;
  FreeResults();
  FWorkFailed = false;
  FErrorMessage.clear();
  NotifyResult(true);
  // The pasted pixels are what the user wants: no corrections, no dithering.
  std::unique_ptr<TCvDestEngineOptions> clone = CloneOptions();
  clone->SetLightnessFix(0);
  clone->SetSaturationFix(0);
  clone->SetDitherMethod(TCvDitherMethod::dmNone);
  clone->SetPrevLines(0);
  StartWork(*pasted, std::move(clone));
}

// ---------------------------------------------------------------------------
// Picture helpers

bool FillOutside(TBitmap32& ABitmap32, const TRect& ARect, int32_t AColor) {
  const int32_t width = ABitmap32.Width(), height = ABitmap32.Height();
  // A placed rectangle covering the whole bitmap leaves nothing to fill, and the call returns
  // false.
  if (ARect.Left <= 0 && ARect.Top <= 0 && ARect.Right >= width && ARect.Bottom >= height) return false;
  // Only the low 24 bits of the colour are kept, and alpha is forced opaque.
  const TColor32 fill = 0xFF000000u | (TColor32(AColor) & 0x00FFFFFFu);
  // After clamping, the bands are the full-width rows above and below, then the left and right
  // strips between them.
  const int32_t top = std::clamp(ARect.Top, 0, height), bottom = std::clamp(ARect.Bottom, top, height);
  const int32_t left = std::clamp(ARect.Left, 0, width), right = std::clamp(ARect.Right, left, width);
  ABitmap32.FillRect(0, 0, width, top, fill);
  ABitmap32.FillRect(0, bottom, width, height, fill);
  ABitmap32.FillRect(0, top, left, bottom, fill);
  ABitmap32.FillRect(right, top, width, bottom, fill);
  ABitmap32.ResetAlpha(0xFF);
  return true;
}

TBitmap32 HalveBitmap32(const TBitmap32& ABitmap32) {
  const std::unique_ptr<TCvImage> source = TCvImage::CreateFromBitmap32(ABitmap32, nullptr);
  // An odd side drops its last row or column: a width of 321 halves to 160.
  TCvImage half(ABitmap32.Width() / 2, ABitmap32.Height() / 2);
  for (int32_t y = 0; y < half.Height(); ++y)
    for (int32_t x = 0; x < half.Width(); ++x) {
      // Each output pixel averages four source pixels in linear RGB rather than in stored values.
      TCvLinRGBColor sum{0.0, 0.0, 0.0};
      for (int32_t dy = 0; dy < 2; ++dy)
        for (int32_t dx = 0; dx < 2; ++dx) {
          const TCvLinRGBColor& c = source->GetPixels(2 * x + dx, 2 * y + dy)->GetLinRGB();
          sum.R += c.R;
          sum.G += c.G;
          sum.B += c.B;
        }
      half.GetPixels(x, y)->SetLinRGB(TCvLinRGBColor{sum.R / 4, sum.G / 4, sum.B / 4});
    }
  return half.ToBitmap32();
}

TBitmap32 DibToBitmap32(const TCvDIB& ADib) {
  const int32_t bits = ADib.BitsPerPixel;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) RaiseInternalError();
  if (ADib.Width < 0 || ADib.Height < 0) RaiseInternalError();
  // Row bytes round the bits up: a width of 10 at 4 bits is 40 bits, which is 5 bytes. The stride
  // must hold that, and the buffer must hold every row.
  const int64_t rowBytes = (int64_t(ADib.Width) * bits + 7) / 8;
  if (ADib.BytesPerLine < rowBytes || int64_t(ADib.Bits.size()) < int64_t(ADib.BytesPerLine) * ADib.Height)
    RaiseInternalError();
  TBitmap32 result(ADib.Width, ADib.Height);
  auto tableColor = [&](uint32_t AIndex) -> TColor32 {
    // An index past the colour table gives opaque black.
    return 0xFF000000u | (AIndex < ADib.ColorTable.size() ? ADib.ColorTable[AIndex] & 0x00FFFFFFu : 0u);
  };
  for (int32_t y = 0; y < ADib.Height; ++y) {
    // Bottom-up rows: the top row is the last in memory.
    const uint8_t* row = ADib.Bits.data() + size_t(ADib.Height - 1 - y) * size_t(ADib.BytesPerLine);
    TColor32* target = result.ScanLine(y);
    for (int32_t x = 0; x < ADib.Width; ++x) {
      switch (bits) {
        // Most significant bit first: x=9 reads byte 1, shifted right by 6.
        case 1: target[x] = tableColor((row[x >> 3] >> (7 - (x & 7))) & 1u); break;
        // The high nibble holds the even pixel.
        case 4: target[x] = tableColor((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u); break;
        case 8: target[x] = tableColor(row[x]); break;
        // Pixels are stored as blue, green, red. The 32-bit case reads the same three bytes and
        // ignores the fourth.
        case 24: target[x] = CvColor32(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
        default: target[x] = CvColor32(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
      }
    }
  }
  return result;
}
