#pragma once
// The folder picker of the batch dialog and the Open folder action.
#include <string>

class QWidget;

// The folder the user chose, or empty when cancelled. The dialog starts in
// the nearest existing folder of AStartFolder; with AExistingOnly no new
// folder can be made in it.
std::string SelectFolder(QWidget* AOwnerWindow, const std::string& AStartFolder, bool AExistingOnly);
