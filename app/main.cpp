// The program: every unit's start-up in a fixed order, then the command
// line. The command-line mode needs no display, so nothing of the window
// toolkit's GUI side starts before the mode word has been looked at.
#include <string>
#include <vector>

#include "app/cli/CvCommandLine.h"
#include "app/controls/CvPaletteLibrary.h"
#include "app/dests/CvDestEngines.h"
#include "core/CvThreadJob.h"
#include "platforms/amiga-atari/CvOpenPlatformAmiga.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"
#include "platforms/amiga-atari/CvSavePlatformAmiga.h"
#include "platforms/zx/CvOpenPlatformZxSpectrum.h"
#include "platforms/zx/CvSavePlatformScorpionGMX.h"
#include "platforms/zx/CvSavePlatformZxSpectrum.h"
#include "shell/velShellBaseExtension.h"
#include "shell/velShellLang.h"
#include "shell/velShellStrings.h"

namespace {

// The shell library, the job pool, the reader framework, the application
// components (the palette library), the writer framework, then the platform
// families. The reader registry starts empty by itself; the "Common" writers
// register first, as platform 0.
void StartUp() {
  velShellBaseExtensionInitialize();
  velShellLangInitialize();
  velShellStringsInitialize();
  ProcessorCount();
  CvControlsInitialize();
  InitializeDestEngines();
  // ZX Spectrum family.
  RegisterZxSpectrumDestEngines();
  RegisterScorpionGMXDestEngines();
  RegisterZXSourceEngines();
  // Amiga family.
  RegisterAmigaDestEngines();
  CvOpenPlatformAmiga::RegisterAmigaSourceEngines();
  // Atari ST, STE, TT and Falcon family (the Amiga family's readers come before it).
  CvOpenPlatformAtariST::RegisterAtariSTSourceEngines();
}

void ShutDown() {
  EngineList().Clear();
  CvControlsFinalize();
  velShellStringsFinalize();
  velShellLangFinalize();
  velShellBaseExtensionFinalize();
  FreeThreadPool();
}

}  // namespace

int main(int argc, char** argv) {
  StartUp();
  const std::vector<std::string> args(argv, argv + argc);
  int exitCode = 0;
  if (!RunCommandLineMode(args, exitCode)) {
    WriteStdErr("The main window is not available yet; use GMX160 or GMX640 <folder>.\n");
    exitCode = 2;
  }
  ShutDown();
  return exitCode;
}
