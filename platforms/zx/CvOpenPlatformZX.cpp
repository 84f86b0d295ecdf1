#include "platforms/zx/CvOpenPlatformZX.h"

#include "platforms/zx/CvOpenPlatformScorpionGMX.h"
#include "platforms/zx/CvOpenPlatformZXScreens.h"
#include "platforms/zx/CvOpenPlatformZXSnapshot.h"
#include "platforms/zx/CvOpenPlatformZXUlaPlus.h"

void RegisterZXSourceEngines() {
  CvOpenPlatformZxSpectrumScreens::RegisterZxSpectrumSourceEngines();
  CvOpenPlatformScorpionGMX::RegisterScorpionGMXSourceEngines();
  CvOpenPlatformZxSpectrumSnapshot::RegisterZxSpectrumSnapshotSourceEngines();
  CvOpenPlatformZxSpectrumUlaPlus::RegisterZxSpectrumUlaPlusSourceEngines();
}
