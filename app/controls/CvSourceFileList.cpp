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
}

void TCvSourceFileList::SetFiles(TCvSourceFiles* AFiles) {
  if (AFiles == FFiles.Get()) return;
  if (TCvSourceFiles* old = FFiles.Get()) old->RemoveClient(this);
  FFiles.Set(AFiles, nullptr);
  if (AFiles) AFiles->AddClient(this);
}

void TCvSourceFileList::SetSource(TCvSource* ASource) { FSource.Set(ASource, nullptr); }

void TCvSourceFileList::SourceFilesChanged() {
  {
    const QSignalBlocker blocker(this);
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
  source->LoadFromFile(files->Files()[size_t(row)]);
}

void TCvSourceFileList::UserSelected() {
  ShellGuardedCall(window(), [this] { Click(); });
}
