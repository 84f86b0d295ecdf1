/*
 * Registers this platform's screen readers, then the Scorpion GMX readers, then the snapshot
 * readers, in that order.
 */
#include "platforms/zx/CvOpenPlatformZxSpectrum.h"

#include "platforms/zx/CvOpenPlatformScorpionGMX.h"
#include "platforms/zx/CvOpenPlatformZxSpectrumScreens.h"
#include "platforms/zx/CvOpenPlatformZxSpectrumSnapshot.h"

void RegisterZXSourceEngines() {
  CvOpenPlatformZxSpectrumScreens::RegisterZxSpectrumSourceEngines();
  CvOpenPlatformScorpionGMX::RegisterScorpionGMXSourceEngines();
  CvOpenPlatformZxSpectrumSnapshot::RegisterZxSpectrumSnapshotSourceEngines();
}
