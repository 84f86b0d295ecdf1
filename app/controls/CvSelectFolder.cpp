/*
 * Opens the dialog service's folder dialog, starting in the nearest existing folder of the given
 * start folder.
 */
#include "app/controls/CvSelectFolder.h"

#include "app/controls/CvControls.h"
#include "app/controls/CvDialogService.h"

std::string SelectFolder(QWidget* AOwnerWindow, const std::string& AStartFolder, bool AExistingOnly) {
  const std::filesystem::path start = FindExistingFolder(std::filesystem::path(AStartFolder));
  return DialogService().SelectFolder(AOwnerWindow, start.string(), AExistingOnly);
}
