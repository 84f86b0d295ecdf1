#pragma once
// The input side of the main window: TCvSource holds the picture being
// converted (the whole picture, the chosen region and its copy, and up to
// two palettes taken from the file), loads ordinary pictures itself and
// hands native files to the reader registry and the Import dialog;
// TCvSourceFiles holds the picture files of an opened folder. Listeners are
// told about every change through the observer interfaces below.
//
// Components live on the GUI thread. A listener registers with AddClient
// and is told the current state at once; a listener or partner that is
// destroyed is unlinked by itself.
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/controls/CvClientList.h"
#include "core/CvPalette.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "platform/CvBitmap32.h"
#include "platform/qt/WinGdi.h"

class IDataObject;
class QMimeData;
class TCvLoadSource;
class TCvSourceEngineList;

// Told about the picture of a TCvSource. Pointers stay valid until the next
// notification; palettes may be null.
class ICvSourceClient {
public:
  virtual ~ICvSourceClient() = default;
  // A new whole picture (null when there is none).
  virtual void OriginalChanged(const TBitmap32* APicture) = 0;
  // A new region picture with the file's palette and the palette of the
  // colours used.
  virtual void RegionChanged(const TBitmap32* ARegion, const TCvPalette256* AFilePalette,
                             const TCvPalette256* AUsedPalette) = 0;
  // The same for an imported file that brought an author or a comment.
  virtual void RegionTextsChanged(const TBitmap32* ARegion, const TCvPalette256* AFilePalette,
                                  const TCvPalette256* AUsedPalette, const std::string& AAuthor,
                                  const std::string& AComment) = 0;
};

// Told when the list of a folder's picture files changes.
class ICvSourceFilesClient {
public:
  virtual ~ICvSourceFilesClient() = default;
  virtual void SourceFilesChanged() = 0;
};

// What the Import dialog gives back for a native file.
struct TCvImportResult {
  std::unique_ptr<TBitmap32> Picture;
  std::unique_ptr<TCvPalette256> FilePalette;
  std::unique_ptr<TCvPalette256> UsedPalette;
  std::string Author;
  std::string Comment;
};

// The Import dialog as the source component reaches it: it lets the user
// pick a reader, a palette and a variant among the candidates and decodes
// the file. False when the user cancelled.
class ICvImportDialog {
public:
  virtual ~ICvImportDialog() = default;
  virtual bool Execute(TCvLoadSource& ASource, TCvSourceEngineList& AEngines, TCvImportResult& AResult) = 0;
};

class TCvSource : public QObject {
public:
  // Called with the load source and the candidates of a native file; the
  // handler may take either (leaving null), what is left is freed after it.
  using TImportHandler =
      std::function<void(std::unique_ptr<TCvLoadSource>& ASource, std::unique_ptr<TCvSourceEngineList>& AEngines)>;

  explicit TCvSource(QObject* AParent = nullptr);
  ~TCvSource() override;

  // The display name: the file name without folder, "Unnamed" for a pasted
  // bitmap, the reader's file name after an import.
  const std::string& Name() const { return FName; }
  const TBitmap32* Picture() const { return FPicture.get(); }
  const TRect& Region() const { return FRegion; }
  const TBitmap32* RegionBitmap() const { return FRegionBitmap.get(); }
  const TCvPalette256* FilePalette() const { return FFilePalette.get(); }
  const TCvPalette256* UsedPalette() const { return FUsedPalette.get(); }

  // A BMP, JPEG, PNG or GIF file is loaded here; any other file goes to the
  // readers (LoadNative).
  void LoadFromFile(const std::filesystem::path& AFileName);
  // A BMP, JPEG, PNG or GIF picture in memory; anything else raises
  // "Unknown image type". A picture that cannot be decoded raises too; in
  // either case nothing changes and no client is told.
  void LoadFromStream(const std::string& AName, std::span<const uint8_t> AData);
  // A bitmap the caller keeps owning; one that cannot be read changes
  // nothing, as above.
  void LoadFromBitmap(const std::string& AName, HBITMAP ABitmap);
  // A native file: its reader candidates go to the import handler when one
  // is set, else to Import. Raises EUnknownImageType when the file is empty
  // or no reader takes it; the current picture then stays.
  void LoadNative(const std::filesystem::path& AFileName);
  // Shows the Import dialog for the candidates; a cancelled dialog changes nothing.
  void Import(TCvLoadSource& ASource, TCvSourceEngineList& AEngines);

  // Pasted or dropped data: a bitmap wins (named "Unnamed"), else the first
  // file of a file list; otherwise nothing happens.
  static bool CanPaste(IDataObject* ADataObject);
  static bool CanPaste(const QMimeData* AData);
  void LoadFromDataObject(IDataObject* ADataObject);
  void LoadFromDataObject(const QMimeData* AData);

  void Clear();
  // A region differing in any side is stored and announced (only the region
  // notification). Right must not lie left of Left, nor Bottom above Top.
  void SetRegion(const TRect& ARegion);

  void SetOnImport(TImportHandler AHandler) { FOnImport = std::move(AHandler); }
  // The dialog Import shows (not owned); without one, ImportDialogHook runs.
  void SetImportDialog(ICvImportDialog* ADialog) { FImportDialog = ADialog; }
  // The program's Import dialog, installed at start-up by the window's
  // library (the components cannot reach the dialogs themselves). Answers as
  // ICvImportDialog::Execute does.
  static std::function<bool(TCvLoadSource& ASource, TCvSourceEngineList& AEngines, TCvImportResult& AResult)>
      ImportDialogHook;

  // A client offering ICvSourceClient is sent OriginalChanged and
  // RegionChanged with the current state at once.
  void AddClient(QObject* AClient);
  void RemoveClient(QObject* AClient);

private:
  // A decoded picture with its palettes, not yet taken over.
  struct TLoaded {
    std::unique_ptr<TBitmap32> Picture;
    std::unique_ptr<TCvPalette256> FilePalette;
    std::unique_ptr<TCvPalette256> UsedPalette;
  };

  void FreeAll();
  // Runs ALoad to decode the picture and palettes; when it raises, nothing
  // has changed. Otherwise they replace the current ones and are announced;
  // when announcing fails, everything is cleared and announced again before
  // the error goes on.
  void Reload(const std::string& AName, const std::function<void(TLoaded&)>& ALoad);
  void Changed(bool AKeepRegion, const std::string& AAuthor, const std::string& AComment);
  void NotifyCleared();

  std::string FName;
  std::unique_ptr<TBitmap32> FPicture;
  TRect FRegion;
  std::unique_ptr<TBitmap32> FRegionBitmap;
  std::unique_ptr<TCvPalette256> FFilePalette;
  std::unique_ptr<TCvPalette256> FUsedPalette;
  TCvClientList FClients;
  TImportHandler FOnImport;
  ICvImportDialog* FImportDialog = nullptr;
};

class TCvSourceFiles : public QObject {
public:
  explicit TCvSourceFiles(QObject* AParent = nullptr);
  ~TCvSourceFiles() override;

  // Full file names, sorted by name with letter case ignored.
  const std::vector<std::filesystem::path>& Files() const { return FFiles; }

  // Lists the folder's picture files after clearing the linked source and
  // tells the clients (the file list then loads the first file). When
  // anything fails, also that first load, the list is emptied, the source
  // cleared, the clients told again and the error passed on.
  void OpenFolder(const std::filesystem::path& AFolder);
  void Clear();

  TCvSource* Source() const { return FSource.Get(); }
  void SetSource(TCvSource* ASource);

  // A client offering ICvSourceFilesClient is not told anything at once.
  void AddClient(QObject* AClient);
  void RemoveClient(QObject* AClient);

private:
  void Notify();

  std::vector<std::filesystem::path> FFiles;
  TCvClientList FClients;
  TCvPartnerLink<TCvSource> FSource;
};

// A bitmap of the clipboard or of a drop as a decoded picture (1, 4, 8, 16,
// 24 or 32 bits); raises for a handle that holds no valid bitmap.
TCvPicture GdiBitmapToPicture(HBITMAP ABitmap);
// A 32-bit DIB section holding the picture, the bitmap another program's
// paste or drop brings; raises EOutOfMemory when it cannot be made.
HBITMAP Bitmap32ToGdiBitmap(const TBitmap32& ABitmap);

// Picture bytes of a kind LoadFromStream decodes: BMP, JPEG, PNG or GIF by
// their first bytes.
bool IsPictureData(std::span<const uint8_t> AData);
// Decodes such bytes as LoadFromStream does, making the parts asked (JPEG
// brings no palettes). Raises "Unknown image type" for any other kind, and
// the decoder's words for damaged bytes or a picture over the size limit,
// refused before its pixels are allocated.
void DecodePictureData(std::span<const uint8_t> AData, std::unique_ptr<TBitmap32>& ABitmap32,
                       std::unique_ptr<TCvPalette256>& AFilePalette, std::unique_ptr<TCvPalette256>& AUsedPalette,
                       TCvImportParts AParts);
