#include "platforms/eastern/CvPlatformsEasternUI.h"
#include "platforms/eastern/CvSavePlatformAgatWritersUI.h"

void RegisterEasternDestEngineUIs() {
  // Corvette.

  // DVK KCGD.

  // Elektronika MS 0515.

  // Agat.
  RegisterAgatDestEngineUIs();

  // PP-01.

  // Irisha.

  // BK-0010/0011.

  // Elektronika KR-04.

  // Okean-240.

  // Vector-06C.

  // PMD 85.

  // Specialist.

  // Lvov.

  // UKNC.

  // Soyuz-Neon registers last of all writers: its modes are previews only.
}
