#include "platforms/zx/CvOpenPlatformZX.h"

#include "platforms/zx/CvOpenPlatformScorpionGMX.h"
#include "platforms/zx/CvOpenPlatformZXScreens.h"

void RegisterZXSourceEngines() {
  CvOpenPlatformZXScreens::RegisterZxSpectrumSourceEngines();
  CvOpenPlatformScorpionGMX::RegisterScorpionGMXSourceEngines();
}
