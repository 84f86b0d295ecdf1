#include "platforms/CvPlatforms.h"

#include "platforms/amiga-atari/CvOpenPlatformAmiga.h"
#include "platforms/eastern/CvPlatformsEastern.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"
#include "platforms/amiga-atari/CvSavePlatformAmiga.h"
#include "platforms/msx/CvOpenPlatformMAG.h"
#include "platforms/msx/CvOpenPlatformMSX.h"
#include "platforms/msx/CvSavePlatformMSX.h"
#include "platforms/other/CvPlatformsOther.h"
#include "platforms/western/CvOpenPlatformCommodore64.h"
#include "platforms/western/CvOpenPlatformAmstradCPC.h"
#include "platforms/western/CvOpenPlatformBBCMicro.h"
#include "platforms/western/CvOpenPlatformAppleII.h"
#include "platforms/western/CvSavePlatformAmstradCPC.h"
#include "platforms/western/CvSavePlatformAppleII.h"
#include "platforms/western/CvSavePlatformBBCMicro.h"
#include "platforms/western/CvSavePlatformCommodore64.h"
#include "platforms/zx/CvOpenPlatformZX.h"
#include "platforms/zx/CvSavePlatformATMTurbo.h"
#include "platforms/zx/CvSavePlatformElementZX.h"
#include "platforms/zx/CvSavePlatformProfi.h"
#include "platforms/zx/CvSavePlatformScorpionGMX.h"
#include "platforms/zx/CvSavePlatformTimex.h"
#include "platforms/zx/CvSavePlatformZX.h"
#include "platforms/zx/CvSavePlatformZXEvolution.h"
#include "platforms/zx/CvSavePlatformZXNext.h"
#include "platforms/zx/CvSavePlatformZXSpectra.h"
#include "platforms/zx/CvSavePlatformZXUlaPlus.h"

void RegisterPlatformDestEngines() {
  // ZX Spectrum family.
  RegisterZxSpectrumDestEngines();
  RegisterScorpionGMXDestEngines();
  RegisterZxEvolutionDestEngines();
  RegisterTimexDestEngines();
  RegisterElementZXDestEngines();
  RegisterZxSpectrumSpectraDestEngines();
  RegisterProfiDestEngines();
  RegisterULAPlusDestEngines();
  RegisterZxSpectrumNextDestEngines();
  RegisterATMTurboDestEngines();
  // Amiga family.
  RegisterAmigaDestEngines();
  // MSX family.
  RegisterMSXDestEngines();
  // Amstrad CPC.
  RegisterAmstradCPCEngines();
  // Apple II and Apple IIGS.
  RegisterAppleIIEngines();
  // BBC Micro.
  RegisterBBCMicroEngines();
  // Commodore 64.
  RegisterCommodore64Engines();
  // The other machines and consoles.
  RegisterOtherDestEngines();
  // The eastern machines.
  RegisterEasternDestEngines();
}

void RegisterPlatformSourceEngines() {
  // ZX Spectrum family.
  CvOpenPlatformZX::RegisterZXSourceEngines();
  // Amiga family.
  CvOpenPlatformAmiga::RegisterAmigaSourceEngines();
  // Atari ST, STE, TT and Falcon family.
  CvOpenPlatformAtariST::RegisterAtariSTSourceEngines();
  // MAG, before the MSX family's readers.
  RegisterMAGSourceEngines();
  // MSX family.
  RegisterMSXSourceEngines();
  // Commodore 64.
  CvOpenPlatformCommodore64::RegisterCommodore64SourceEngines();
  // BBC Micro, then Amstrad CPC.
  CvOpenPlatformBBCMicro::RegisterBBCMicroSourceEngines();
  CvOpenPlatformAmstradCPC::RegisterAmstradCPCSourceEngines();
  // Apple II, Apple IIGS and MacPaint.
  RegisterAppleIISourceEngines();
  // The other machines and consoles.
  RegisterOtherSourceEngines();
  // The eastern machines.
  RegisterEasternSourceEngines();
}
