#include "platforms/eastern/CvPlatformsEasternUI.h"

#include "platforms/eastern/CvSavePlatformCorvetteUI.h"
#include "platforms/eastern/CvSavePlatformDVKUI.h"
#include "platforms/eastern/CvSavePlatformIrishaUI.h"
#include "platforms/eastern/CvSavePlatformPP01UI.h"
#include "platforms/eastern/CvSavePlatformSoyuzNeonUI.h"

void RegisterEasternDestEngineUIs() {
  // Corvette.
  RegisterCorvetteDestEngineUIs();

  // DVK KCGD.
  RegisterDvkDestEngineUIs();

  // Elektronika MS 0515.

  // Agat.

  // PP-01.
  RegisterPP01DestEngineUIs();

  // Irisha.
  RegisterIrishaDestEngineUIs();

  // BK-0010/0011.

  // Elektronika KR-04.

  // Okean-240.

  // Vector-06C.

  // PMD 85.

  // Specialist.

  // Lvov.

  // UKNC.

  // Soyuz-Neon registers last of all writers: its modes are previews only.
  RegisterSoyuzNeonDestEngineUIs();
}
