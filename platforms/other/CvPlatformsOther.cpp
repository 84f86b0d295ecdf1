/*
 * Registers the writer and reader engines of the remaining platforms by calling each platform's
 * registration in a fixed sequence. Seven platforms register writers and eleven register readers.
 */
#include "platforms/other/CvPlatformsOther.h"

#include "platforms/other/CvOpenPlatformIBM.h"
#include "platforms/other/CvOpenPlatformOric.h"
#include "platforms/other/CvOpenPlatformPC8000.h"
#include "platforms/other/CvOpenPlatformPlayStation.h"
#include "platforms/other/CvOpenPlatformRiscOS.h"
#include "platforms/other/CvOpenPlatformSAMCoupe.h"
#include "platforms/other/CvOpenPlatformSegaMasterSystem.h"
#include "platforms/other/CvOpenPlatformSinclairQL.h"
#include "platforms/other/CvOpenPlatformSymbOS.h"
#include "platforms/other/CvOpenPlatformTI99.h"
#include "platforms/other/CvOpenPlatformTRSE.h"
#include "platforms/other/CvSavePlatformIBM.h"
#include "platforms/other/CvSavePlatformPC8000.h"
#include "platforms/other/CvSavePlatformPico8.h"
#include "platforms/other/CvSavePlatformSAMCoupe.h"
#include "platforms/other/CvSavePlatformSinclairQL.h"
#include "platforms/other/CvSavePlatformSymbOS.h"
#include "platforms/other/CvSavePlatformTI99.h"

void RegisterOtherDestEngines() {
  // Pico-8 appears only among the writers, while TRSE, RISC OS, Oric, PlayStation and Sega Master
  // System appear only among the readers.
  RegisterPico8DestEngines();
  RegisterTI99DestEngines();
  RegisterSAMCoupeDestEngines();
  // Sinclair QL, then PC8000.
  RegisterSinclairQLDestEngines();
  RegisterPC8000DestEngines();
  RegisterIBMDestEngines();
  RegisterSymbOSDestEngines();
}

// Every platform that has both a writer and a reader keeps the same relative place in both lists.
void RegisterOtherSourceEngines() {
  // TRSE image files first: they hold pictures of many of the machines.
  RegisterTRSESourceEngines();
  RegisterRiscOSSourceEngines();
  RegisterOricSourceEngines();
  RegisterTI99SourceEngines();
  RegisterPlayStationSourceEngines();
  RegisterSAMCoupeSourceEngines();
  // Sinclair QL, then PC8000.
  RegisterSinclairQLSourceEngines();
  RegisterPC8000SourceEngines();
  RegisterSegaMasterSystemSourceEngines();
  RegisterIBMSourceEngines();
  RegisterSymbOSSourceEngines();
}
