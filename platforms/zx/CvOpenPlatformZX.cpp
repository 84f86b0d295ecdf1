#include "platforms/zx/CvOpenPlatformZX.h"

#include "platforms/zx/CvOpenPlatformScorpionGMX.h"
#include "platforms/zx/CvOpenPlatformZxSpectrum.h"

void RegisterZXSourceEngines() {
  CvOpenPlatformZxSpectrum::RegisterZxSpectrumSourceEngines();
  CvOpenPlatformScorpionGMX::RegisterScorpionGMXSourceEngines();
}
