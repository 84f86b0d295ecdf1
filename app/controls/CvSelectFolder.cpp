#include "app/controls/CvSelectFolder.h"

#include <QFileDialog>
#include <QString>

#include "app/controls/CvControls.h"

std::string SelectFolder(QWidget* AOwnerWindow, const std::string& AStartFolder, bool AExistingOnly) {
  const std::filesystem::path start = FindExistingFolder(std::filesystem::path(AStartFolder));
  QFileDialog dialog(AOwnerWindow);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  // Read-only hides the dialog's new-folder command.
  dialog.setOption(QFileDialog::ReadOnly, AExistingOnly);
  if (!start.empty()) dialog.setDirectory(QString::fromStdString(start.string()));
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return chosen.first().toStdString();
}
