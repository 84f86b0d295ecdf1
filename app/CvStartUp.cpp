/*
 * Starts the program's units in a fixed order, each after what it uses, and stops them at exit.
 * The engine list is emptied before the control and shell units go, and the job pool is freed
 * last. ProcessorCount is called only for its effect; its result is dropped.
 */
#include "app/CvStartUp.h"

#include "app/controls/CvPaletteLibrary.h"
#include "app/dests/CvDestEngines.h"
#include "core/CvThreadJob.h"
#include "platforms/CvPlatforms.h"
#include "shell/velShellBaseExtension.h"
#include "shell/velShellLang.h"
#include "shell/velShellStrings.h"

void StartUpProgram() {
  velShellBaseExtensionInitialize();
  velShellLangInitialize();
  velShellStringsInitialize();
  ProcessorCount();
  CvControlsInitialize();
  InitializeDestEngines();
  RegisterPlatformDestEngines();
  RegisterPlatformSourceEngines();
}

void ShutDownProgram() {
  EngineList().Clear();
  CvControlsFinalize();
  velShellStringsFinalize();
  velShellLangFinalize();
  velShellBaseExtensionFinalize();
  FreeThreadPool();
}
