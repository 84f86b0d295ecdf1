#include "platforms/eastern/CvPlatformsEasternUI.h"

#include "platforms/eastern/CvSavePlatformElektronikaKR04UI.h"
#include "platforms/eastern/CvSavePlatformOkean240UI.h"

void RegisterEasternDestEngineUIs() {
  // Corvette.

  // DVK KCGD.

  // Elektronika MS 0515.

  // Agat.

  // PP-01.

  // Irisha.

  // BK-0010/0011.

  // Elektronika KR-04.
  RegisterElektronikaKR04DestEngineUIs();

  // Okean-240.
  RegisterOkean240DestEngineUIs();

  // Vector-06C.

  // PMD 85.

  // Specialist.

  // Lvov.

  // UKNC.

  // Soyuz-Neon registers last of all writers: its modes are previews only.
}
