#include "app/controls/CvSourceFileList.h"

#include <QSignalBlocker>

#include "shell/velShellForm.h"

TCvSourceFileList::TCvSourceFileList(QWidget* AParent) : QListWidget(AParent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Mouse and keyboard selections alike; the programmatic selection of the
  // first file runs with signals blocked and loads by itself.
  connect(this, &QListWidget::currentRowChanged, this, [this](int ARow) {
    if (ARow >= 0) UserSelected();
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
  const int row = currentRow();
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
  const bool imported = APicture && files && source && FImportRow >= 0 && FImportRow == currentRow() &&
                        FImportRow < int(files->Files().size()) &&
                        source->Name() == files->Files()[size_t(FImportRow)].filename().string();
  FShownRow = imported ? FImportRow : -1;
  FImportRow = -1;
  HighlightShown();
}

void TCvSourceFileList::HighlightShown() {
  const QSignalBlocker blocker(this);
  // Set through the view, which then knows that no entry is current on
  // purpose: otherwise the focus coming back makes the first one current,
  // and so loads it.
  setCurrentIndex(FShownRow >= 0 ? model()->index(FShownRow, 0) : QModelIndex());
  if (FShownRow < 0) clearSelection();
}

void TCvSourceFileList::UserSelected() {
  bool loaded = false;
  ShellGuardedCall(window(), [&] {
    Click();
    loaded = true;
  });
  if (loaded) return;
  // The view may still be moving its selection for the click that chose
  // the entry: the highlight goes back now and once more after that.
  HighlightShown();
  QMetaObject::invokeMethod(this, [this] { HighlightShown(); }, Qt::QueuedConnection);
}
