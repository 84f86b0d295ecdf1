// The program: every unit's start-up in a fixed order, then the command
// line. The command-line mode needs no display, so nothing of the window
// toolkit's GUI side starts before the mode word has been looked at;
// without a mode word the main window opens.
#include <QApplication>

#include <csignal>
#include <string>
#include <vector>

#include "app/CvStartUp.h"
#include "app/cli/CvCommandLine.h"
#include "app/forms/CvCustomPaletteDialog.h"
#include "app/forms/LoadScrFormUnit.h"
#include "app/forms/MainFormUnit.h"
#include "platform/qt/WinOle.h"
#include "platforms/CvPlatformsUI.h"
#include "shell/velShellBaseExtension.h"

namespace {

// The window's run: Qt's image readers, which decode the pasted and dropped
// pictures of the types the program's own decoders do not read, told to take
// the largest picture the program takes (the start-up the Qt test programs
// share); the option panels, the dialogs they open and the Import dialog;
// then the main window until it is closed.
void RunWindow(int& AArgc, char** AArgv) {
  QApplication application(AArgc, AArgv);
  InitializeImageReaders();
  RegisterPlatformDestEngineUIs();
  RegisterCustomPaletteDialog();
  InstallImportDialog();
  std::unique_ptr<TMainForm> form = ShellCreateForm<TMainForm>();
  form->show();
  QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit the kernel would end the program at the first
  // write, leaving a half-written temporary file; ignored, the write fails
  // and the save says "File too large" and cleans up.
  std::signal(SIGXFSZ, SIG_IGN);
  StartUpProgram();
  const std::vector<std::string> args(argv, argv + argc);
  int exitCode = 0;
  if (!RunCommandLineMode(args, exitCode)) {
    RunWindow(argc, argv);
    exitCode = 0;
  }
  ShutDownProgram();
  return exitCode;
}
