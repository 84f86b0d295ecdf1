#pragma once
// The program's main window: the source (a picture, or a folder's pictures
// in a list at the left), the resized source and the result one above the
// other, and at the right the platform and screen lists with the option
// panel of the chosen mode. Menus and pop-up menus run the commands of
// CvActions and CvDestActions. Pictures, folders and native files can be
// dropped on the window; a native file goes to the Import dialog once the
// open, paste or drop that found it has returned.
#include <memory>

#include "app/controls/CvDest.h"
#include "app/controls/CvSource.h"
#include "app/forms/CvActions.h"
#include "app/forms/CvDestActions.h"
#include "shell/velShellActions.h"
#include "shell/velShellFormEx.h"

class QMenu;
class QMenuBar;
class TCvBaseDestImageScroll;
class TCvDestEngineUI;
class TCvDestImage;
class TCvDestOriginalImage;
class TCvPanel;
class TCvSeparator;
class TCvSourceFileList;
class TLabel;

class TMainForm : public TvelShellUIForm, public ICvSourceClient, public ICvSourceFilesClient {
public:
  // Made through ShellCreateForm<TMainForm>().
  TMainForm();
  ~TMainForm() override;

  void AfterConstruction() override;

  // --- Components ---
  TCvSourceFiles* Files() const { return FFiles; }
  TCvSource* Source() const { return FSource; }
  TCvDest* Dest() const { return FDest; }
  TCvSourceFileList* FileList() const { return FFileList; }
  TCvDestOriginalImage* SourceView() const { return FSourceView; }
  TCvDestImage* ResultView() const { return FResultView; }
  TLabel* FilesLabel() const { return FFilesLabel; }
  TLabel* SourceLabel() const { return FSourceLabel; }
  TLabel* ResultLabel() const { return FResultLabel; }
  TCvPanel* ParameterPanel() const { return FParameterPanel; }
  TvelShellComboBox* PlatformCombo() const { return FPlatformCombo; }
  TvelShellComboBox* ScreenCombo() const { return FScreenCombo; }
  TCvDestEngineUI* EnginePanel() const { return FEnginePanel; }
  QMenuBar* MainMenu() const { return FMainMenu; }
  QMenu* SourcePopupMenu() const { return FSourcePopup; }
  QMenu* DestPopupMenu() const { return FDestPopup; }
  QMenu* PalettePopupMenu1() const { return FPalettePopup1; }
  QMenu* PalettePopupMenu2() const { return FPalettePopup2; }
  QAction* HideSourceItem() const { return FHideSourceItem; }
  TvelShellActionUpdater* ActionUpdater() const { return FUpdater; }
  bool SourceHidden() const { return FSourceHidden; }
  bool ImportPending() const { return FImportPending; }

  // --- Actions ---
  TCvOpenAction* OpenAction() const { return FOpenAction; }
  TCvPasteAction* PasteAction() const { return FPasteAction; }
  TCvOpenFolderAction* OpenFolderAction() const { return FOpenFolderAction; }
  TCvCloseAction* CloseAction() const { return FCloseAction; }
  TCvBatchConvertAction* BatchConvertAction() const { return FBatchAction; }
  TCvRegionAction* RegionAction() const { return FRegionAction; }
  TCvOpenPaletteAction* OpenPaletteAction() const { return FOpenPaletteAction; }
  TCvSavePaletteAction* SavePaletteAction() const { return FSavePaletteAction; }
  TCvDestCopyAction* CopyAction() const { return FCopyAction; }
  TCvDestPasteAction* DestPasteAction() const { return FDestPasteAction; }
  TCvDestSaveAsSampleAction* SaveAsSampleAction() const { return FSampleAction; }
  TCvDestSaveAsBmpAction* SaveAsBmpAction() const { return FBmpAction; }
  TCvDestSaveAsPngAction* SaveAsPngAction() const { return FPngAction; }
  TCvDestSaveAsGifAction* SaveAsGifAction() const { return FGifAction; }
  TCvDestSaveAsScrAction* SaveAsScrAction(int AIndex) const { return FScrActions[AIndex]; }
  TCvDestViewZoomAction* ZoomAction(int AFactor) const { return FZoomActions[AFactor - 1]; }
  TCvDestViewNativePARAction* NativePARAction() const { return FPARAction; }
  TCvDestViewNativeImageAction* NativeImageAction() const { return FFlickerAction; }

  // --- Handlers ---
  void PlatformChange();
  void ModeChange();
  void ViewHideSourceMenuItemClick();
  void AboutMenuItemClick();
  void UpdateCaption();
  // The source's import request: the objects are kept and the Import
  // dialog opens from the event loop.
  void ImportRequested(std::unique_ptr<TCvLoadSource>& ASource, std::unique_ptr<TCvSourceEngineList>& AEngines);
  void WMImport();

  // --- ICvSourceClient ---
  void OriginalChanged(const TBitmap32*) override {}
  void RegionChanged(const TBitmap32*, const TCvPalette256*, const TCvPalette256*) override { UpdateCaption(); }
  void RegionTextsChanged(const TBitmap32*, const TCvPalette256*, const TCvPalette256*, const std::string&,
                          const std::string&) override {
    UpdateCaption();
  }
  // --- ICvSourceFilesClient ---
  void SourceFilesChanged() override;

  // --- Layout ---
  void UpdateSizes() override;
  void ArrangeControls() override;
  TSize GetMinimumSize() override;
  TSize GetContentSize() override;
  void ArrangeViews();
  void ArrangeParameters();

  // --- Dropping (also called by tests with their own data) ---
  bool CanDrop(const QMimeData* AData, Qt::DropActions AActions) const;
  // Loads or opens the dropped data; false when it was refused.
  bool DropData(const QMimeData* AData, Qt::DropActions AActions);

protected:
  void dragEnterEvent(QDragEnterEvent* AEvent) override;
  void dragMoveEvent(QDragMoveEvent* AEvent) override;
  void dropEvent(QDropEvent* AEvent) override;

private:
  template <class T, class... TArgs>
  T* MakeAction(TArgs... AArgs);
  void BuildMenus();
  void FillScreenCombo(bool ARestore);
  int32_t ClientTop() const;

  TCvSourceFiles* FFiles;
  TCvSource* FSource;
  TCvDest* FDest;
  TLabel* FFilesLabel;
  TCvSourceFileList* FFileList;
  TCvBaseDestImageScroll* FScroll;
  TLabel* FSourceLabel;
  TCvDestOriginalImage* FSourceView;
  TLabel* FResultLabel;
  TCvDestImage* FResultView;
  TCvPanel* FParameterPanel;
  TLabel* FParametersLabel;
  TCvSeparator* FCommonSeparator;
  TLabel* FPlatformLabel;
  TvelShellComboBox* FPlatformCombo;
  TLabel* FScreenLabel;
  TvelShellComboBox* FScreenCombo;
  TCvDestEngineUI* FEnginePanel = nullptr;
  QMenuBar* FMainMenu = nullptr;
  QMenu* FSourcePopup = nullptr;
  QMenu* FDestPopup = nullptr;
  QMenu* FPalettePopup1 = nullptr;
  QMenu* FPalettePopup2 = nullptr;
  QAction* FHideSourceItem = nullptr;
  TvelShellActionUpdater* FUpdater = nullptr;

  TCvOpenAction* FOpenAction;
  TCvPasteAction* FPasteAction;
  TCvOpenFolderAction* FOpenFolderAction;
  TCvCloseAction* FCloseAction;
  TCvBatchConvertAction* FBatchAction;
  TCvRegionAction* FRegionAction;
  TCvOpenPaletteAction* FOpenPaletteAction;
  TCvSavePaletteAction* FSavePaletteAction;
  TCvDestCopyAction* FCopyAction;
  TCvDestPasteAction* FDestPasteAction;
  TCvDestSaveAsSampleAction* FSampleAction;
  TCvDestSaveAsBmpAction* FBmpAction;
  TCvDestSaveAsPngAction* FPngAction;
  TCvDestSaveAsGifAction* FGifAction;
  TCvDestSaveAsScrAction* FScrActions[5];
  TCvDestViewZoomAction* FZoomActions[5];
  TCvDestViewNativePARAction* FPARAction;
  TCvDestViewNativeImageAction* FFlickerAction;

  int32_t FFileListWidth = 0;
  int32_t FPanelWidth = 0;
  bool FSourceHidden = false;
  bool FImportPending = false;
  std::unique_ptr<TCvLoadSource> FImportSource;
  std::unique_ptr<TCvSourceEngineList> FImportEngines;
};
