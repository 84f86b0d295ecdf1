/*
 * Attaches the option panels of the seven writer platforms, calling each platform's UI
 * registration in the same sequence that RegisterOtherDestEngines uses for their writers.
 */
#include "platforms/other/CvPlatformsOtherUI.h"

#include "platforms/other/CvSavePlatformIBMUI.h"
#include "platforms/other/CvSavePlatformPC8000UI.h"
#include "platforms/other/CvSavePlatformPico8UI.h"
#include "platforms/other/CvSavePlatformSAMCoupeUI.h"
#include "platforms/other/CvSavePlatformSinclairQLUI.h"
#include "platforms/other/CvSavePlatformSymbOSUI.h"
#include "platforms/other/CvSavePlatformTI99UI.h"

void RegisterOtherDestEngineUIs() {
  RegisterPico8DestEngineUIs();
  RegisterTI99DestEngineUIs();
  RegisterSAMCoupeDestEngineUIs();
  RegisterSinclairQLDestEngineUIs();
  RegisterPC8000DestEngineUIs();
  RegisterIBMDestEngineUIs();
  RegisterSymbOSDestEngineUIs();
}
