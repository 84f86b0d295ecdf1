#include "app/controls/CvSourceFileList.h"

#include <QSignalBlocker>

#include "shell/velShellForm.h"

TCvSourceFileList::TCvSourceFileList(QWidget* AParent) : QListWidget(AParent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  // A new selection loads, not a new current entry: after a failed choice
  // the two differ (the highlight goes back to the entry shown while the
  // arrow keys go on from the failed one), and the view making an entry
  // current on its own (focus coming back) loads nothing. Mouse and
  // keyboard alike; the list's own changes run with signals blocked.
  connect(this, &QListWidget::itemSelectionChanged, this, [this] {
    const int row = SelectedRow();
    // No entry: a Ctrl+click took the highlight off the entry shown.
    if (row < 0 || row == FFailedRow)
      HighlightShown();
    else
      UserSelected();
  });
}

TCvSourceFileList::~TCvSourceFileList() {
  if (TCvSourceFiles* files = FFiles.Get()) files->RemoveClient(this);
  if (TCvSource* source = FSource.Get()) source->RemoveClient(this);
}

void TCvSourceFileList::SetFiles(TCvSourceFiles* AFiles) {
  if (AFiles == FFiles.Get()) return;
  if (TCvSourceFiles* old = FFiles.Get()) old->RemoveClient(this);
  FFiles.Set(AFiles, nullptr);
  if (AFiles) AFiles->AddClient(this);
}

void TCvSourceFileList::SetSource(TCvSource* ASource) {
  if (ASource == FSource.Get()) return;
  if (TCvSource* old = FSource.Get()) old->RemoveClient(this);
  FSource.Set(ASource, nullptr);
  if (ASource) ASource->AddClient(this);
}

void TCvSourceFileList::SourceFilesChanged() {
  {
    const QSignalBlocker blocker(this);
    FShownRow = -1;
    FImportRow = -1;
    FFailedRow = -1;
    setUpdatesEnabled(false);
    clear();
    if (TCvSourceFiles* files = FFiles.Get())
      for (const std::filesystem::path& file : files->Files())
        addItem(QString::fromStdU16String(file.filename().u16string()));
    setUpdatesEnabled(true);
    if (count() == 0) return;
    setCurrentRow(0);
  }
  Click();
}

void TCvSourceFileList::Click() {
  TCvSourceFiles* files = FFiles.Get();
  TCvSource* source = FSource.Get();
  const int row = SelectedRow();
  if (!files || !source || row < 0 || row >= int(files->Files().size())) return;
  FLoadingRow = row;
  FImportRow = -1;
  try {
    source->LoadFromFile(files->Files()[size_t(row)]);
  } catch (...) {
    FLoadingRow = -1;
    throw;
  }
  FLoadingRow = -1;
  // Loaded without a new picture: a native file went to the Import dialog,
  // which brings its picture later.
  if (FShownRow != row) FImportRow = row;
}

void TCvSourceFileList::OriginalChanged(const TBitmap32* APicture) {
  if (FLoadingRow >= 0) {
    FShownRow = APicture ? FLoadingRow : -1;
    return;
  }
  const TCvSourceFiles* files = FFiles.Get();
  const TCvSource* source = FSource.Get();
  const bool imported = APicture && files && source && FImportRow >= 0 && FImportRow == SelectedRow() &&
                        FImportRow < int(files->Files().size()) &&
                        source->Name() == files->Files()[size_t(FImportRow)].filename().string();
  FShownRow = imported ? FImportRow : -1;
  FImportRow = -1;
  if (FShownRow < 0) {
    const QSignalBlocker blocker(this);
    // Set through the view, which then knows that no entry is current on
    // purpose: otherwise the focus coming back makes the first one current,
    // which looks highlighted.
    setCurrentIndex(QModelIndex());
  }
  HighlightShown();
}

void TCvSourceFileList::ImportClosed() {
  // The picture came (OriginalChanged has taken the entry over), or none was
  // waiting for it.
  if (FImportRow < 0) return;
  FImportRow = -1;
  HighlightShown();
}

int TCvSourceFileList::SelectedRow() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

void TCvSourceFileList::HighlightShown() {
  const QSignalBlocker blocker(this);
  // The keyboard position stays where it is.
  if (FShownRow >= 0)
    selectionModel()->select(model()->index(FShownRow, 0), QItemSelectionModel::ClearAndSelect);
  else
    clearSelection();
}

void TCvSourceFileList::UserSelected() {
  const int row = SelectedRow();
  bool loaded = false;
  ShellGuardedCall(window(), [&] {
    Click();
    loaded = true;
  });
  if (loaded) return;
  // The failed entry stays current, so the next arrow key goes on past it
  // and a later click on it (a new selection) tries it again. The view may
  // still be moving its selection for the key or click that chose the entry
  // (a key selects the new current entry twice): the highlight goes back
  // now, at each such move, and once more after that.
  FFailedRow = row;
  HighlightShown();
  QMetaObject::invokeMethod(
      this,
      [this] {
        FFailedRow = -1;
        HighlightShown();
      },
      Qt::QueuedConnection);
}
