/*
 * Attaches the option panels to the writers' registry entries: the "Common" panels first, then
 * each platform family. Because the panels attach to existing entries, this runs after
 * RegisterPlatformDestEngines. The families' panel groups follow the order in which their writers
 * were registered.
 */
#include "platforms/CvPlatformsUI.h"

#include "app/dests/CvCommonEnginesUI.h"
#include "platforms/amiga-atari/CvSavePlatformAmigaUI.h"
#include "platforms/eastern/CvPlatformsEasternUI.h"
#include "platforms/msx/CvSavePlatformMSXScreensUI.h"
#include "platforms/msx/CvSavePlatformMSXUI.h"
#include "platforms/msx/CvSavePlatformMSXYJKUI.h"
#include "platforms/msx/CvSavePlatformV9990UI.h"
#include "platforms/other/CvPlatformsOtherUI.h"
#include "platforms/western/CvSavePlatformAmstradCPCUI.h"
#include "platforms/western/CvSavePlatformAppleIIUI.h"
#include "platforms/western/CvSavePlatformBBCMicroUI.h"
#include "platforms/western/CvSavePlatformCommodore64UI.h"
#include "platforms/zx/CvSavePlatformATMTurboUI.h"
#include "platforms/zx/CvSavePlatformProfiUI.h"
#include "platforms/zx/CvSavePlatformZXEvolutionUI.h"
#include "platforms/zx/CvSavePlatformZXNextUI.h"
#include "platforms/zx/CvSavePlatformZXSpectraUI.h"
#include "platforms/zx/CvSavePlatformZXUI.h"
#include "platforms/zx/CvSavePlatformZXUlaPlusUI.h"

void RegisterPlatformDestEngineUIs() {
  // The "Common" panels first, then the families in the writers' order.
  RegisterCommonDestEngineUIs();
  // The ZX Spectrum family's panel groups come in the same relative order as the family's writers.
  RegisterZXDestEngineUIs();
  RegisterZxEvolutionDestEngineUIs();
  RegisterZxSpectrumSpectraDestEngineUIs();
  RegisterProfiDestEngineUIs();
  RegisterULAPlusDestEngineUIs();
  RegisterZxSpectrumNextDestEngineUIs();
  RegisterATMTurboDestEngineUIs();
  RegisterAmigaDestEngineUIs();
  // The MSX family has four panel groups here: general, screens, YJK and V9990, one after another.
  RegisterMSXDestEngineUIs();
  RegisterMSXScreensDestEngineUIs();
  RegisterMSXYJKDestEngineUIs();
  RegisterV9990DestEngineUIs();
  RegisterAmstradCPCDestEngineUIs();
  RegisterAppleIIDestEngineUIs();
  RegisterBBCMicroDestEngineUIs();
  RegisterCommodore64DestEngineUIs();
  RegisterOtherDestEngineUIs();
  RegisterEasternDestEngineUIs();
}
