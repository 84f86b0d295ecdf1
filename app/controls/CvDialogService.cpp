/*
 * Supplies Qt's dialogs behind the dialog service and lets another service replace them. Each
 * dialog is parented to the owner's top-level window. Each method reports a cancel as false or an
 * empty string, and leaves the caller's in/out value untouched in that case. DialogService returns
 * the service that was set, if any, and otherwise one static Qt service created on first use.
 */
#include "app/controls/CvDialogService.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QWidget>

namespace {

// Using the top-level window means a child control can be passed as owner and still give the
// dialog a proper parent; a null owner gives an unparented dialog.
QWidget* OwnerWindow(QWidget* AOwner) { return AOwner ? AOwner->window() : nullptr; }

class TCvQtDialogService : public ICvDialogService {
public:
  bool SelectColor(QWidget* AOwner, const QColor& AInitial, QColor& AColor) override {
    const QColor chosen = QColorDialog::getColor(AInitial, OwnerWindow(AOwner));
    // Qt returns an invalid colour when the dialog is cancelled.
    if (!chosen.isValid()) return false;
    AColor = chosen;
    return true;
  }

  std::string SelectFolder(QWidget* AOwner, const std::string& AStartFolder, bool AExistingOnly) override {
    QFileDialog dialog(OwnerWindow(AOwner));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Read-only hides the dialog's new-folder command.
    dialog.setOption(QFileDialog::ReadOnly, AExistingOnly);
    if (!AStartFolder.empty()) dialog.setDirectory(QString::fromStdString(AStartFolder));
    // A rejected dialog, or an accepted one with no selection, both come back as the empty string,
    // which callers read as cancelled.
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return {};
    return chosen.first().toStdString();
  }

  bool OpenFileName(QWidget* AOwner, const QString& ATitle, const QString& AFilter, QString& AFileName) override {
    // AFileName is both the name the dialog starts with and the result, and it is overwritten only
    // when a file was chosen.
    const QString chosen = QFileDialog::getOpenFileName(OwnerWindow(AOwner), ATitle, AFileName, AFilter);
    if (chosen.isEmpty()) return false;
    AFileName = chosen;
    return true;
  }

  bool SaveFileName(QWidget* AOwner, const QString& ATitle, const QString& AFilter, QString& AFileName) override {
    const QString chosen = QFileDialog::getSaveFileName(OwnerWindow(AOwner), ATitle, AFileName, AFilter);
    if (chosen.isEmpty()) return false;
    AFileName = chosen;
    return true;
  }
};

ICvDialogService* GDialogService = nullptr;

}  // namespace

ICvDialogService& DialogService() {
  static TCvQtDialogService LQtService;
  return GDialogService ? *GDialogService : LQtService;
}

void SetDialogService(ICvDialogService* AService) { GDialogService = AService; }
