/*
 * Registers every ZX Spectrum-family reader at start-up by calling each platform unit's
 * registration function in turn. The call order is the registration order, so moving a line
 * changes which reader wins when equally ranked readers accept the same file.
 */
#include "platforms/zx/CvOpenPlatformZX.h"

#include "platforms/zx/CvOpenPlatformATMTurbo.h"
#include "platforms/zx/CvOpenPlatformElementZX.h"
#include "platforms/zx/CvOpenPlatformProfi.h"
#include "platforms/zx/CvOpenPlatformScorpionGMX.h"
#include "platforms/zx/CvOpenPlatformTimex.h"
#include "platforms/zx/CvOpenPlatformZXScreens.h"
#include "platforms/zx/CvOpenPlatformZXSnapshot.h"
#include "platforms/zx/CvOpenPlatformZXSpectra.h"
#include "platforms/zx/CvOpenPlatformZXUlaPlus.h"

namespace CvOpenPlatformZX {

void RegisterZXSourceEngines() {
  CvOpenPlatformZxSpectrumScreens::RegisterZxSpectrumSourceEngines();
  // The Scorpion GMX readers follow the Spectrum screens and precede the snapshot readers.
  CvOpenPlatformScorpionGMX::RegisterScorpionGMXSourceEngines();
  CvOpenPlatformZxSpectrumSnapshot::RegisterZxSpectrumSnapshotSourceEngines();
  // After the ZX Spectrum readers, which win ties at 12288 and 24576 bytes.
  CvOpenPlatformTimex::RegisterTimexSourceEngines();
  CvOpenPlatformElementZX::RegisterElementZXSourceEngines();
  CvOpenPlatformZXSpectra::RegisterSpectraSourceEngines();
  CvOpenPlatformProfi::RegisterProfiSourceEngines();
  CvOpenPlatformZxSpectrumUlaPlus::RegisterZxSpectrumUlaPlusSourceEngines();
  CvOpenPlatformATMTurbo::RegisterATMTurboSourceEngines();
}

}  // namespace CvOpenPlatformZX
