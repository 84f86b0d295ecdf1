#include "platforms/zx/CvOpenPlatformZxSpectrum.h"

#include "platforms/zx/CvOpenPlatformScorpionGMX.h"
#include "platforms/zx/CvOpenPlatformZxSpectrumScreens.h"

void RegisterZXSourceEngines() {
  CvOpenPlatformZxSpectrumScreens::RegisterZxSpectrumSourceEngines();
  CvOpenPlatformScorpionGMX::RegisterScorpionGMXSourceEngines();
}
