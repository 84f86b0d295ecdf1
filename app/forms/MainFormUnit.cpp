/*
 * Builds the main window: it links the source file list, the source and the destination, puts two
 * destination views and a parameter panel around them, and creates the actions that the menus and
 * context menus share. The platform and screen combos choose the destination engine, and
 * ModeChange rebuilds the engine's parameter panel whenever the choice changes. Import requests
 * from the source are stored and run later through a queued call, and a pending import blocks
 * drops. UpdateSizes, ArrangeControls, ArrangeViews and ArrangeParameters place the controls from
 * the UI metrics.
 */
#include "app/forms/MainFormUnit.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include <algorithm>

#include "app/controls/CvControls.h"
#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvDestViews.h"
#include "app/controls/CvDropTarget.h"
#include "app/controls/CvOptionControls.h"
#include "app/controls/CvPaletteControls.h"
#include "app/controls/CvSourceFileList.h"
#include "app/dests/CvDestEngines.h"
#include "app/forms/AboutFormUnit.h"
#include "app/sources/CvSourceEngines.h"
#include "shell/velShellLabel.h"

namespace {

// The window title when no source is loaded, and the suffix after a source name.
const QString CProductName = QStringLiteral("Chromavert");

TLabel* MakeLabel(QWidget* AParent, const QString& ACaption) {
  auto* label = new TLabel(AParent);
  label->SetCaption(ACaption);
  return label;
}

// The files a drop or the clipboard brings, as local names.
QStringList LocalFiles(const QMimeData* AData) {
  QStringList files;
  // A null or URL-less payload gives an empty list, and URLs that are not local files are skipped.
  if (!AData || !AData->hasUrls()) return files;
  for (const QUrl& url : AData->urls())
    if (url.isLocalFile()) files.append(url.toLocalFile());
  return files;
}

}  // namespace

template <class T, class... TArgs>
T* TMainForm::MakeAction(TArgs... AArgs) {
  // Each action gets this form as its first constructor argument, so findChildren in the
  // constructor finds it. AfterConstruction runs before the caller links sources and destinations.
  T* action = new T(this, AArgs...);
  action->AfterConstruction();
  return action;
}

TMainForm::TMainForm() {
  setWindowTitle(CProductName);
  setAcceptDrops(true);

  // 1-2: the components.
  FFiles = new TCvSourceFiles(this);
  FSource = new TCvSource(this);
  // The source reports an import through this callback, which takes over both unique_ptrs.
  FSource->SetOnImport([this](std::unique_ptr<TCvLoadSource>& ASource, std::unique_ptr<TCvSourceEngineList>& AEngines) {
    ImportRequested(ASource, AEngines);
  });
  FFiles->SetSource(FSource);
  FDest = new TCvDest(this);
  FDest->SetSource(FSource);

  // 3: the folder list, hidden until a folder is open.
  FFilesLabel = MakeLabel(this, QStringLiteral("Files"));
  FFileList = new TCvSourceFileList(this);
  FFileList->SetFiles(FFiles);
  FFileList->SetSource(FSource);
  FFilesLabel->SetFocusControl(FFileList);
  FFilesLabel->hide();
  FFileList->hide();

  // 4-6: the two views, scrolled together.
  FScroll = new TCvBaseDestImageScroll(this);
  FSourceLabel = MakeLabel(this, QStringLiteral("Source"));
  FSourceView = new TCvDestOriginalImage(this);
  FSourceView->SetDest(FDest);
  FSourceView->SetScrollGroup(FScroll);
  FResultLabel = MakeLabel(this, QStringLiteral("Result"));
  FResultView = new TCvDestImage(this);
  FResultView->SetDest(FDest);
  FResultView->SetScrollGroup(FScroll);
  // A double click on the result view toggles the source view, like the menu item.
  FResultView->OnDoubleClick = [this] { ViewHideSourceMenuItemClick(); };

  // 7: the parameter panel.
  FParameterPanel = new TCvPanel(this);
  FParametersLabel = MakeLabel(FParameterPanel, QStringLiteral("Parameters"));
  FCommonSeparator = new TCvSeparator(FParameterPanel);
  FCommonSeparator->SetCaption(QStringLiteral("Common"));
  FPlatformLabel = MakeLabel(FParameterPanel, QStringLiteral("&Platform:"));
  FPlatformCombo = new TvelShellComboBox(FParameterPanel);
  FPlatformLabel->SetFocusControl(FPlatformCombo);
  FScreenLabel = MakeLabel(FParameterPanel, QStringLiteral("&Screen:"));
  FScreenCombo = new TvelShellComboBox(FParameterPanel);
  FScreenLabel->SetFocusControl(FScreenCombo);

  // 8: the actions and their links.
  FOpenAction = MakeAction<TCvOpenAction>();
  FOpenAction->SetSourceFiles(FFiles);
  FOpenAction->SetSource(FSource);
  FPasteAction = MakeAction<TCvPasteAction>();
  FPasteAction->SetSource(FSource);
  FOpenFolderAction = MakeAction<TCvOpenFolderAction>();
  FOpenFolderAction->SetSourceFiles(FFiles);
  FCloseAction = MakeAction<TCvCloseAction>();
  FCloseAction->SetSourceFiles(FFiles);
  FCloseAction->SetSource(FSource);
  FBatchAction = MakeAction<TCvBatchConvertAction>();
  FBatchAction->SetSourceFiles(FFiles);
  FBatchAction->SetSource(FSource);
  FBatchAction->SetDest(FDest);
  FRegionAction = MakeAction<TCvRegionAction>();
  FRegionAction->SetSource(FSource);
  FRegionAction->SetDest(FDest);
  FOpenPaletteAction = MakeAction<TCvOpenPaletteAction>();
  FSavePaletteAction = MakeAction<TCvSavePaletteAction>();
  FCopyAction = MakeAction<TCvDestCopyAction>();
  FCopyAction->SetDest(FDest);
  FDestPasteAction = MakeAction<TCvDestPasteAction>();
  FDestPasteAction->SetDest(FDest);
  FSampleAction = MakeAction<TCvDestSaveAsSampleAction>();
  FBmpAction = MakeAction<TCvDestSaveAsBmpAction>();
  FPngAction = MakeAction<TCvDestSaveAsPngAction>();
  FGifAction = MakeAction<TCvDestSaveAsGifAction>();
  // The sample, PNG and GIF actions are cast so all four get the same source and destination links
  // in one loop.
  for (TCvDestSaveAsBmpAction* action : {static_cast<TCvDestSaveAsBmpAction*>(FSampleAction), FBmpAction,
                                         static_cast<TCvDestSaveAsBmpAction*>(FPngAction),
                                         static_cast<TCvDestSaveAsBmpAction*>(FGifAction)}) {
    action->SetSource(FSource);
    action->SetDest(FDest);
  }
  // The five screen-file actions get indices 0 to 4; the zoom actions get factors 1 to 5.
  for (int i = 0; i < 5; ++i) {
    FScrActions[i] = MakeAction<TCvDestSaveAsScrAction>(int32_t(i));
    FScrActions[i]->SetSource(FSource);
    FScrActions[i]->SetDest(FDest);
    FZoomActions[i] = MakeAction<TCvDestViewZoomAction>(int32_t(i + 1));
    FZoomActions[i]->SetDest(FDest);
  }
  FPARAction = MakeAction<TCvDestViewNativePARAction>();
  FPARAction->SetDest(FDest);
  FFlickerAction = MakeAction<TCvDestViewNativeImageAction>();
  FFlickerAction->SetDest(FDest);
  // The shortcuts work in the whole window, menus open or not.
  for (QAction* action : findChildren<QAction*>()) addAction(action);

  // 9: clients, menus, the lists and the first mode.
  FFiles->AddClient(this);
  FSource->AddClient(this);
  BuildMenus();

  // The list is sorted before filling, so each item's data, the engine list index, matches the
  // sorted order that later lookups use.
  EngineList().Sort();
  {
    // The blocker keeps the fill quiet, and the handlers connected below use activated, which
    // programmatic index changes do not emit.
    const QSignalBlocker blocker(FPlatformCombo);
    for (int32_t i = 0; i < EngineList().Count(); ++i)
      FPlatformCombo->addItem(QString::fromStdString(EngineList().Platforms(i)), i);
    const int last = FPlatformCombo->findText(QString::fromStdString(ReadLastPlatform()), Qt::MatchExactly);
    // The last used platform is restored when it is still listed, and the first platform is used
    // otherwise.
    FPlatformCombo->setCurrentIndex(last >= 0 ? last : 0);
    FPlatformCombo->setMaxVisibleItems(std::max(1, FPlatformCombo->count()));
  }
  FillScreenCombo(true);
  QObject::connect(FPlatformCombo, &QComboBox::activated, this,
                   [this](int) { ShellGuardedCall(this, [this] { PlatformChange(); }); });
  QObject::connect(FScreenCombo, &QComboBox::activated, this,
                   [this](int) { ShellGuardedCall(this, [this] { ModeChange(); }); });
  // This builds the first engine panel for the restored platform and mode.
  ModeChange();
}

TMainForm::~TMainForm() {
  // The panel and the views leave the destination before it goes.
  delete FEnginePanel;
  FEnginePanel = nullptr;
  FFiles->RemoveClient(this);
  FSource->RemoveClient(this);
}

void TMainForm::AfterConstruction() {
  TvelShellUIForm::AfterConstruction();
  // Action states are computed once the base construction has finished.
  FUpdater->UpdateActions();
}

void TMainForm::BuildMenus() {
  FMainMenu = new QMenuBar(this);
  // The bar is kept as an ordinary child widget, so ArrangeControls can place it and ClientTop can
  // read its height.
  FMainMenu->setNativeMenuBar(false);
  FUpdater = new TvelShellActionUpdater(this);

  QMenu* file = FMainMenu->addMenu(QStringLiteral("File"));
  file->addAction(FOpenAction);
  file->addAction(FPasteAction);
  file->addSeparator();
  file->addAction(FOpenFolderAction);
  file->addSeparator();
  file->addAction(FCloseAction);
  file->addSeparator();
  file->addAction(FBatchAction);

  QMenu* dest = FMainMenu->addMenu(QStringLiteral("Result"));
  dest->addAction(FRegionAction);
  dest->addSeparator();
  dest->addAction(FOpenPaletteAction);
  dest->addAction(FSavePaletteAction);
  dest->addSeparator();
  dest->addAction(FCopyAction);
  dest->addAction(FDestPasteAction);
  dest->addSeparator();
  dest->addAction(FSampleAction);
  dest->addAction(FBmpAction);
  dest->addAction(FPngAction);
  dest->addAction(FGifAction);
  for (TCvDestSaveAsScrAction* action : FScrActions) dest->addAction(action);

  QMenu* view = FMainMenu->addMenu(QStringLiteral("View"));
  FHideSourceItem = view->addAction(QStringLiteral("&Hide source"));
  FHideSourceItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  FHideSourceItem->setCheckable(true);
  addAction(FHideSourceItem);
  QObject::connect(FHideSourceItem, &QAction::triggered, this,
                   [this] { ShellGuardedCall(this, [this] { ViewHideSourceMenuItemClick(); }); });
  view->addAction(FPARAction);
  view->addAction(FFlickerAction);
  view->addSeparator();
  for (TCvDestViewZoomAction* action : FZoomActions) view->addAction(action);

  QMenu* help = FMainMenu->addMenu(QStringLiteral("Help"));
  QAction* about = help->addAction(QStringLiteral("About"));
  QObject::connect(about, &QAction::triggered, this,
                   [this] { ShellGuardedCall(this, [this] { AboutMenuItemClick(); }); });

  // Context menus reuse the same action objects, so an action's state is shared by the menu bar
  // and the popups.
  FSourcePopup = new QMenu(this);
  FSourcePopup->addAction(FOpenAction);
  FSourcePopup->addAction(FPasteAction);
  FSourcePopup->addAction(FRegionAction);
  FSourcePopup->addSeparator();
  FSourcePopup->addAction(FCloseAction);

  FDestPopup = new QMenu(this);
  FDestPopup->addAction(FCopyAction);
  FDestPopup->addAction(FDestPasteAction);
  FDestPopup->addSeparator();
  FDestPopup->addAction(FSampleAction);
  FDestPopup->addAction(FBmpAction);
  FDestPopup->addAction(FPngAction);
  FDestPopup->addAction(FGifAction);
  for (TCvDestSaveAsScrAction* action : FScrActions) FDestPopup->addAction(action);

  FPalettePopup1 = new QMenu(this);
  FPalettePopup1->addAction(FOpenPaletteAction);
  FPalettePopup1->addAction(FSavePaletteAction);
  // The second palette popup lacks the open action; ModeChange gives it to strips that refuse
  // drops.
  FPalettePopup2 = new QMenu(this);
  FPalettePopup2->addAction(FSavePaletteAction);

  // The updater watches every menu, including the popups, so action states are fresh when any of
  // them opens.
  for (QMenu* menu : {file, dest, view, help, FSourcePopup, FDestPopup, FPalettePopup1, FPalettePopup2})
    FUpdater->WatchMenu(menu);

  auto attach = [this](QWidget* AView, QMenu* AMenu) {
    AView->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(AView, &QWidget::customContextMenuRequested, this,
                     [AView, AMenu](const QPoint& APoint) { AMenu->popup(AView->mapToGlobal(APoint)); });
  };
  attach(FSourceView, FSourcePopup);
  attach(FResultView, FDestPopup);
}

void TMainForm::FillScreenCombo(bool ARestore) {
  // Signals are blocked so refilling does not emit change notifications.
  const QSignalBlocker blocker(FScreenCombo);
  FScreenCombo->clear();
  // The platform item's data is its engine list index, so an out-of-range value gives no modes.
  const int platform = FPlatformCombo->currentData().toInt();
  const TCvDestSubTypes* modes =
      platform >= 0 && platform < EngineList().Count() ? EngineList().GetSubTypes(platform) : nullptr;
  if (modes)
    for (int32_t i = 0; i < modes->Count(); ++i) FScreenCombo->addItem(QString::fromStdString(modes->Strings(i)), i);
  int index = 0;
  if (ARestore) {
    const int last = FScreenCombo->findText(QString::fromStdString(ReadLastMode()), Qt::MatchExactly);
    // With ARestore, the last used mode name is selected when it is still listed; otherwise the
    // first mode is.
    if (last >= 0) index = last;
  }
  // An empty list keeps no current item, and ModeChange then finds no valid mode and returns.
  if (FScreenCombo->count() > 0) FScreenCombo->setCurrentIndex(index);
  FScreenCombo->setMaxVisibleItems(std::max(1, FScreenCombo->count()));
}

void TMainForm::PlatformChange() {
  FillScreenCombo(false);
  // The screen combo can be used only when the platform has more than one mode.
  FScreenCombo->setEnabled(FScreenCombo->count() > 1);
  WriteLastPlatform(FPlatformCombo->currentText().toStdString());
  ModeChange();
}

void TMainForm::ModeChange() {
  const int platform = FPlatformCombo->currentData().toInt();
  const TCvDestSubTypes* modes =
      platform >= 0 && platform < EngineList().Count() ? EngineList().GetSubTypes(platform) : nullptr;
  const int mode = FScreenCombo->currentData().toInt();
  // An invalid platform or mode index changes nothing and stores no last mode.
  if (!modes || mode < 0 || mode >= modes->Count()) return;

  // Repaints are off while the panel is replaced. Each try block restores its state and rethrows,
  // so EndUpdate and setUpdatesEnabled(true) run on failure as well.
  setUpdatesEnabled(false);
  try {
    FDest->BeginUpdate();
    try {
      // The old panel, and with it its palette strip, goes before the engine changes; the
      // save-palette action lets go of the strip first.
      delete FEnginePanel;
      FEnginePanel = nullptr;
      FSavePaletteAction->SetPaletteStrip(nullptr);
      FDest->SetEngine(modes->GetEngineClass(mode));
      FEnginePanel = FDest->CreateEngineUI(FParameterPanel);
      if (auto* panel = dynamic_cast<TCvDestEngineUIEx*>(FEnginePanel)) {
        if (TCvDestPalette* strip = panel->PaletteStrip) {
          FSavePaletteAction->SetPaletteStrip(strip);
          // Strips that refuse drops get the popup without the open action.
          QMenu* menu = strip->RefuseDrops() ? FPalettePopup2 : FPalettePopup1;
          strip->setContextMenuPolicy(Qt::CustomContextMenu);
          QObject::connect(strip, &QWidget::customContextMenuRequested, this,
                           [strip, menu](const QPoint& APoint) { menu->popup(strip->mapToGlobal(APoint)); });
        }
      }
      if (FEnginePanel) FEnginePanel->show();
    } catch (...) {
      FDest->EndUpdate();
      throw;
    }
    FDest->EndUpdate();
    // The UI is refreshed only after EndUpdate has ended the destination's update.
    RefreshUI();
  } catch (...) {
    setUpdatesEnabled(true);
    throw;
  }
  setUpdatesEnabled(true);
  // The mode is remembered only after the panel was built without a throw.
  WriteLastMode(FScreenCombo->currentText().toStdString());
}

void TMainForm::UpdateCaption() {
  const std::string& name = FSource->Name();
  // Example: the source name "pic.scr" gives "pic.scr - " followed by the product name.
  setWindowTitle(name.empty() ? CProductName : QString::fromStdString(name) + QStringLiteral(" - ") + CProductName);
}

void TMainForm::SourceFilesChanged() {
  // The file list appears only while the folder has files, and the views are rearranged for the
  // new width.
  const bool visible = !FFiles->Files().empty();
  FFilesLabel->setVisible(visible);
  FFileList->setVisible(visible);
  ArrangeViews();
}

void TMainForm::ViewHideSourceMenuItemClick() {
  // Toggles the state and keeps the labels, the view and the menu check mark in step.
  FSourceHidden = !FSourceHidden;
  FSourceLabel->setVisible(!FSourceHidden);
  FSourceView->setVisible(!FSourceHidden);
  FHideSourceItem->setChecked(FSourceHidden);
  ArrangeViews();
}

void TMainForm::AboutMenuItemClick() {
  auto form = ShellCreateForm<TAboutForm>(this);
  form->ShowModal();
}

// ---------------------------------------------------------------------------
// Import

void TMainForm::ImportRequested(std::unique_ptr<TCvLoadSource>& ASource,
                                std::unique_ptr<TCvSourceEngineList>& AEngines) {
  // Both objects move into the form, leaving the caller's pointers null. The dialog runs from the
  // event loop after the current handler returns.
  FImportSource = std::move(ASource);
  FImportEngines = std::move(AEngines);
  QMetaObject::invokeMethod(this, [this] { WMImport(); }, Qt::QueuedConnection);
}

void TMainForm::WMImport() {
  // The pointers are moved out, so a second queued call for the same request finds null and
  // returns.
  std::unique_ptr<TCvLoadSource> source = std::move(FImportSource);
  std::unique_ptr<TCvSourceEngineList> engines = std::move(FImportEngines);
  if (!source || !engines) return;
  // While the modal import runs, CanDrop refuses every drop.
  FImportPending = true;
  ShellGuardedCall(this, [&] { FSource->Import(*source, *engines); });
  FImportPending = false;
  // The file list is told the import is over, after the pending flag is cleared.
  FFileList->ImportClosed();
}

// ---------------------------------------------------------------------------
// Layout

void TMainForm::UpdateSizes() {
  TvelShellUI* ui = GetUI();
  FFileListWidth = ui->CharsToWidth(20);
  // The panel is 70 characters wide, but never narrower than 360 pixels plus both margins.
  FPanelWidth = std::max(ui->CharsToWidth(70), 2 * ui->MarginX() + 360);
  for (TLabel* label : {FFilesLabel, FSourceLabel, FResultLabel, FParametersLabel, FPlatformLabel, FScreenLabel})
    label->AutoSizeToText();
  FCommonSeparator->AutoSizeToText();
  FPlatformCombo->adjustSize();
  FScreenCombo->adjustSize();
  if (FEnginePanel) FEnginePanel->UpdateMetrics(*ui);
}

TSize TMainForm::GetMinimumSize() {
  TvelShellUI* ui = GetUI();
  int32_t width = ui->CharsToWidth(122);
  // Both sizes are in character widths: 122 wide and 132 high, capped by the screen's available
  // area.
  int32_t height = ui->CharsToWidth(132);
  // The rule asks for more height than the designed window has; never more
  // than the screen offers.
  if (const QScreen* display = screen()) {
    const QRect area = display->availableGeometry();
    width = std::min(width, area.width());
    height = std::min(height, area.height());
  }
  return MakeSize(width, height);
}

// The designed client area of 711x512 plus the menu bar's height.
TSize TMainForm::GetContentSize() { return MakeSize(711, 512 + ClientTop()); }

// This is 0 until BuildMenus has made the menu bar.
int32_t TMainForm::ClientTop() const { return FMainMenu ? FMainMenu->sizeHint().height() : 0; }

void TMainForm::ArrangeControls() {
  // Layout requests before BuildMenus are ignored.
  if (!FMainMenu) return;
  FMainMenu->setGeometry(0, 0, width(), ClientTop());
  const int32_t top = ClientTop();
  // The parameter panel fills the right side below the menu bar, from the top to the bottom of the
  // window.
  FParameterPanel->setGeometry(width() - FPanelWidth, top, FPanelWidth, std::max(0, height() - top));
  ArrangeParameters();
  ArrangeViews();
}

void TMainForm::ArrangeViews() {
  TvelShellUI* ui = GetUI();
  const int32_t top = ClientTop() + ui->MarginY();
  const int32_t clientWidth = width();
  const int32_t clientHeight = height() - ClientTop();
  const int32_t bottom = height() - ui->MarginY();
  int32_t left, viewWidth;
  // With the file list, the views start after the list and two margins. Example: width 1000, panel
  // 400, margin 10 and list 150 give views 430 wide; without the list they are 590 wide.
  if (FFileList->isVisibleTo(this)) {
    FFilesLabel->move(ui->MarginX() + (FFileListWidth - FFilesLabel->width()) / 2, top);
    const int32_t listTop = top + FFilesLabel->height() + ui->LabelGapY();
    FFileList->setGeometry(ui->MarginX(), listTop, FFileListWidth, std::max(0, bottom - listTop));
    left = FFileListWidth + 2 * ui->MarginX();
    viewWidth = clientWidth - FPanelWidth - 2 * ui->MarginX() - FFileListWidth;
  } else {
    left = ui->MarginX();
    viewWidth = clientWidth - FPanelWidth - ui->MarginX();
  }
  viewWidth = std::max(0, viewWidth);
  int32_t viewHeight;
  if (FSourceHidden) {
    viewHeight = clientHeight - 2 * ui->MarginY() - ui->LabelGapY() - FResultLabel->height();
  } else {
    // The two views share the height equally. Example: height 600, margins 10, gap 12, label gaps
    // 4 and labels 16 give (600-20-12-8-32)/2 = 264.
    viewHeight = (clientHeight - 2 * ui->MarginY() - ui->UnrelatedGapY() - 2 * ui->LabelGapY() -
                  FSourceLabel->height() - FResultLabel->height()) /
                 2;
    FSourceLabel->move(left + (viewWidth - FSourceLabel->width()) / 2, top);
    FSourceView->setGeometry(left, top + FSourceLabel->height() + ui->LabelGapY(), viewWidth, std::max(0, viewHeight));
  }
  viewHeight = std::max(0, viewHeight);
  // The result view is anchored to the bottom, with its label above it; with the source hidden it
  // takes the whole height.
  FResultView->setGeometry(left, bottom - viewHeight, viewWidth, viewHeight);
  FResultLabel->move(left + (viewWidth - FResultLabel->width()) / 2,
                     bottom - viewHeight - ui->LabelGapY() - FResultLabel->height());
}

void TMainForm::ArrangeParameters() {
  TvelShellUI* ui = GetUI();
  const int32_t width = FParameterPanel->width();
  int32_t top = ui->MarginY();
  FParametersLabel->move((width - FParametersLabel->width()) / 2, top);
  top += FParametersLabel->height() + ui->UnrelatedGapY();
  FCommonSeparator->setGeometry(ui->MarginX(), top, std::max(0, width - 2 * ui->MarginX()),
                                FCommonSeparator->height());
  top += FCommonSeparator->height() + ui->UnrelatedGapY();
  const int32_t comboHeight = FPlatformCombo->sizeHint().height();
  FPlatformLabel->move(ui->MarginX(), top + (comboHeight - FPlatformLabel->height()) / 2);
  const int32_t platformLeft = ui->MarginX() + FPlatformLabel->width() + ui->LabelGapX();
  // The platform combo is 20 characters wide; the screen combo fills the rest of the row up to the
  // right margin.
  FPlatformCombo->setGeometry(platformLeft, top, ui->CharsToWidth(20), comboHeight);
  const int32_t screenLabelLeft = platformLeft + ui->CharsToWidth(20) + ui->UnrelatedGapX();
  FScreenLabel->move(screenLabelLeft, top + (comboHeight - FScreenLabel->height()) / 2);
  const int32_t screenLeft = screenLabelLeft + FScreenLabel->width() + ui->LabelGapX();
  FScreenCombo->setGeometry(screenLeft, top, std::max(0, width - ui->MarginX() - screenLeft), comboHeight);
  top += comboHeight + ui->UnrelatedGapY();
  if (FEnginePanel) {
    FEnginePanel->setGeometry(0, top, width, std::max(0, FParameterPanel->height() - top - ui->MarginX()));
    int32_t panelTop = 0;
    // panelTop starts at 0, the engine panel's own top, and is passed by reference to the panel's
    // arrangement.
    FEnginePanel->ArrangeControls(*ui, panelTop);
  }
}

// ---------------------------------------------------------------------------
// Dropping

bool TMainForm::CanDrop(const QMimeData* AData, Qt::DropActions AActions) const {
  // A drop must offer copying and data the source can paste, and no import may be pending.
  return !FImportPending && (AActions & Qt::CopyAction) && AData && TCvSource::CanPaste(AData);
}

bool TMainForm::DropData(const QMimeData* AData, Qt::DropActions AActions) {
  if (!CanDrop(AData, AActions)) return false;
  ShellGuardedCall(this, [&] {
    const QStringList files = LocalFiles(AData);
    // A single local folder with no image data opens that folder. Anything else clears an open
    // file list and loads the data as a source.
    if (files.size() == 1 && !AData->hasImage() && QFileInfo(files.first()).isDir()) {
      FFiles->OpenFolder(CvQtToPath(files.first()));
    } else {
      if (!FFiles->Files().empty()) FFiles->Clear();
      CvReadOfferedData(AData, "Invalid dropped picture: its data cannot be read",
                        [this](IDataObject* ADropped) { FSource->LoadFromDataObject(ADropped); });
    }
  });
  return true;
}

void TMainForm::dragEnterEvent(QDragEnterEvent* AEvent) {
  // Enter and move events use the same check, so the answer follows the current data and the
  // pending import.
  CvAnswerDrag(AEvent, this, [this](const QMimeData* AData, Qt::DropActions AActions) { return CanDrop(AData, AActions); });
}

void TMainForm::dragMoveEvent(QDragMoveEvent* AEvent) {
  CvAnswerDrag(AEvent, this, [this](const QMimeData* AData, Qt::DropActions AActions) { return CanDrop(AData, AActions); });
}

void TMainForm::dropEvent(QDropEvent* AEvent) {
  // DropData checks again, because the state may change between the drag and the drop.
  CvAnswerDrop(AEvent, this, [this](const QMimeData* AData, Qt::DropActions AActions) { return DropData(AData, AActions); });
}
