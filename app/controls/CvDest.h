#pragma once
// The result side of the main window: TCvDest owns the chosen writer's
// engine and options, the resized picture, the conversion result with its
// native streams and frames, and the resize and conversion threads. It
// listens to the source component and is listened to by the views, the
// option panel and the palette strips.
//
// It runs on the GUI thread only and collects its workers with two 100 ms
// timers. Every change of source or settings raises a generation number, so
// late results of outdated requests are thrown away; a stale conversion is
// told to stop and collected by a later tick before the next one starts.
// The previous pictures stay until new ones are collected.
#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

#include "app/controls/CvClientList.h"
#include "app/controls/CvDestWorkers.h"
#include "app/controls/CvSource.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"
#include "platform/CvBitmap32.h"

class IDataObject;
class QMimeData;
class QTimer;
class QWidget;
class TCvDest;
class TCvDestEngine;
class TCvDestEngineClass;
class TCvDestEngineUI;

// Told about the pictures of a TCvDest. Pointers stay valid until the next
// notification. ABusy tells that a new picture is on its way, so a view may
// keep showing the old one meanwhile.
class ICvDestClient {
public:
  virtual ~ICvDestClient() = default;
  // The resized source picture (null when there is none).
  virtual void ResizedChanged(int32_t AZoom, const TBitmap32* AResized, bool ABusy) = 0;
  // The result (null when there is none; then TCvDest::ErrorMessage tells
  // why, when a conversion or resize failed). APixelAspect: the aspect pair
  // (b in the low half, a in the high half) to show it at; AScreens: the
  // frames for the flicker preview, when it is on.
  virtual void ResultChanged(uint64_t APixelAspect, int32_t AZoom, const TBitmap32* AResult,
                             const TCvBitmapList* AScreens, bool ABusy) = 0;
  // The palette the last conversion used, with the options' palette index
  // and palette choice of that conversion.
  virtual void ResultPaletteChanged(const TCvPalette256* APalette, int32_t APaletteIndex, int32_t APaletteChoice) = 0;
};

// Told the progress of the running conversion, whenever it changes.
class ICvDestProgressClient {
public:
  virtual ~ICvDestProgressClient() = default;
  virtual void ProgressChanged(int32_t AMaximum, int32_t APosition) = 0;
};

// Option controls and palette strips that are handed the destination
// component their option panel is linked to.
class ICvWantDest {
public:
  virtual ~ICvWantDest() = default;
  virtual void SetDest(TCvDest* ADest) = 0;
};

class TCvDest : public QObject, public ICvSourceClient {
public:
  explicit TCvDest(QObject* AParent = nullptr);
  ~TCvDest() override;

  // --- Links ---
  TCvSource* Source() const { return FSource.Get(); }
  void SetSource(TCvSource* ASource);

  // --- Engine and options ---
  // A new instance of AClass with new options; the author and comment
  // texts, the position and the fill colour carry over.
  void SetEngine(const TCvDestEngineClass* AClass);
  TCvDestEngine* Engine() const { return FEngine.get(); }
  const TCvDestEngineClass* EngineClass() const { return FEngineClass; }
  TCvDestEngineOptions* Options() const { return FOptions.get(); }
  // The mode's option panel under AParent, editing Options; the caller owns it.
  TCvDestEngineUI* CreateEngineUI(QWidget* AParent);

  // --- Changes ---
  void BeginUpdate();
  // Always ends in Update(False).
  void EndUpdate();
  // Drops the result and starts over: a new resize when the resized
  // pictures no longer fit the options (or AResizedToo announces them as
  // coming), then a new conversion.
  void Update(bool AResizedToo);
  // Frees the resized pictures when they were made for another position or
  // pixel aspect than the options now ask for, so the next update resizes.
  void DropOutdatedResized();

  // --- View switches ---
  int32_t FillColor() const { return FFillColor; }
  // $RRGGBB painted outside the placed source in the resized pictures.
  void SetFillColor(int32_t AColor);
  int32_t UserZoom() const { return FUserZoom; }
  int32_t PreviewZoom() const { return FPreviewZoom; }
  int32_t Zoom() const { return FZoom; }
  void SetUserZoom(int32_t AZoom);
  void SetZoom(int32_t AZoom);
  bool NativePixelAspect() const { return FNativePixelAspect; }
  void SetNativePixelAspect(bool AValue);
  bool GetShowFlicker() const { return FShowFlicker; }
  void SetShowFlicker(bool AValue);
  TCvPositionMode Position() const { return FPosition; }
  // The last result brought a frame list.
  bool HasScreens() const { return bool(FScreens); }

  // --- Results (read by the save, copy and view actions) ---
  const TBitmap32* Resized() const { return FResized.get(); }
  const TBitmap32* NativeResized() const { return FNativeResized.get(); }
  const TRect& PlacedRect() const { return FPlacedRect; }
  const TBitmap32* ResultBitmap32() const { return FResultBitmap32.get(); }
  // The result in its own depth and palette.
  const TCvDIB* ResultBitmap() const { return FResultBitmap.get(); }
  const TCvPalette256& ResultPalette() const { return FResultPalette; }
  TCvStreamList* Streams() const { return FStreams.get(); }
  TCvBitmapList* Screens() const { return FScreens.get(); }
  bool Busy() const { return FBusy; }
  // Why the current resize or conversion failed; empty while nothing failed.
  // Kept until the next change.
  const std::string& ErrorMessage() const { return FErrorMessage; }

  // --- Clients ---
  // A new client is sent ResizedChanged and then ResultChanged with the
  // current pictures, not busy.
  void AddClient(QObject* AClient);
  void RemoveClient(QObject* AClient);

  // --- Pasting an edited result ---
  static bool CanPasteResult(IDataObject* ADataObject);
  static bool CanPasteResult(const QMimeData* AData);
  // Converts a pasted bitmap again, without dithering: accepted when it has
  // exactly the result's size, or twice the resized picture's size (then
  // halved in linear light first); anything else does nothing. Nothing
  // happens either while a resize or conversion is outstanding.
  void PasteResult(IDataObject* ADataObject);
  void PasteResult(const QMimeData* AData);

  // --- The two steps the timers run (also callable directly) ---
  // Collects a finished resize, or starts one when the resized pictures are
  // missing, then goes on to WorkStep.
  void ResizeStep();
  // Collects a finished conversion (forwarding progress while one runs),
  // cancels a stale one, or starts a conversion when no result exists.
  void WorkStep();
  // The outstanding threads (null when none).
  TCvDestResizeThread* ResizeThread() const { return FResizeThread.get(); }
  TCvDestWorkThread* WorkThread() const { return FWorkThread.get(); }
  int32_t SourceGeneration() const { return FSourceGeneration; }
  int32_t WorkGeneration() const { return FWorkGeneration; }

  // --- ICvSourceClient ---
  void OriginalChanged(const TBitmap32* APicture) override;
  void RegionChanged(const TBitmap32* ARegion, const TCvPalette256* AFilePalette,
                     const TCvPalette256* AUsedPalette) override;
  // The texts are for the option panel, which reads them from the source.
  void RegionTextsChanged(const TBitmap32* ARegion, const TCvPalette256* AFilePalette,
                          const TCvPalette256* AUsedPalette, const std::string& AAuthor,
                          const std::string& AComment) override;

private:
  void NotifyResized(bool ABusy);
  void NotifyResult(bool ABusy);
  void SendResized(ICvDestClient& AClient, bool ABusy) const;
  void SendResult(ICvDestClient& AClient, bool ABusy) const;
  void FreeResults();
  void FreeResized();
  void StartWork(const TBitmap32& ABitmap32, std::unique_ptr<TCvDestEngineOptions> AClone);
  std::unique_ptr<TCvDestEngineOptions> CloneOptions() const;
  void CollectWork();
  void StartTimer(QTimer*& ATimer, void (TCvDest::*AStep)());
  static void StopTimer(QTimer* ATimer);
  QWidget* ErrorWindow() const;

  TCvPartnerLink<TCvSource> FSource;
  const TBitmap32* FRegionBitmap = nullptr;
  const TCvPalette256* FFilePalette = nullptr;
  const TCvPalette256* FUsedPalette = nullptr;
  int32_t FSourceGeneration = 0;
  int32_t FWorkGeneration = 0;
  const TCvDestEngineClass* FEngineClass = nullptr;
  std::unique_ptr<TCvDestEngine> FEngine;
  std::unique_ptr<TCvDestEngineOptions> FOptions;
  int32_t FPreviewZoom = 1;
  int32_t FUserZoom = 1;
  int32_t FZoom = 1;
  bool FNativePixelAspect = false;
  bool FShowFlicker = false;
  TCvPositionMode FPosition = TCvPositionMode::poFitResultInSource;
  int32_t FFillColor = 0;
  uint64_t FResizedAspect = 0;
  std::unique_ptr<TBitmap32> FResized;
  std::unique_ptr<TBitmap32> FNativeResized;
  TRect FPlacedRect;
  TRect FNativePlacedRect;
  std::unique_ptr<TBitmap32> FResultBitmap32;
  std::unique_ptr<TCvDIB> FResultBitmap;
  TCvPalette256 FResultPalette;
  std::unique_ptr<TCvStreamList> FStreams;
  std::unique_ptr<TCvBitmapList> FScreens;
  int32_t FUpdateCount = 0;
  bool FBusy = false;
  // A failed resize or conversion is not started again until the next change.
  bool FResizeFailed = false;
  bool FWorkFailed = false;
  std::string FErrorMessage;
  std::unique_ptr<TCvDestResizeThread> FResizeThread;
  QTimer* FResizeTimer = nullptr;
  std::unique_ptr<TCvDestWorkThread> FWorkThread;
  QTimer* FWorkTimer = nullptr;
  TCvDestProgress FProgress;
  int32_t FLastMaximum = 0;
  int32_t FLastPosition = 0;
  TCvClientList FClients;
};

// The area of ABitmap32 outside ARect painted in AColor ($RRGGBB), then every
// pixel made opaque; False (nothing painted) when no area lies outside.
bool FillOutside(TBitmap32& ABitmap32, const TRect& ARect, int32_t AColor);
// A picture of half the width and height (truncated) whose every pixel is
// the mean, in linear light, of the 2 x 2 block it covers.
TBitmap32 HalveBitmap32(const TBitmap32& ABitmap32);
// A result's pixels as an opaque 32-bit picture (1, 4, 8, 24 or 32 bits).
TBitmap32 DibToBitmap32(const TCvDIB& ADib);
