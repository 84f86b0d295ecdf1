#include "platforms/eastern/CvPlatformsEastern.h"
#include "platforms/eastern/CvOpenPlatformAgat.h"
#include "platforms/eastern/CvSavePlatformAgat.h"

void RegisterEasternDestEngines() {
  // Corvette.

  // DVK KCGD.

  // Elektronika MS 0515.

  // Agat.
  CvSavePlatformAgat::RegisterAgatDestEngines();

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

void RegisterEasternSourceEngines() {
  // Corvette.

  // DVK KCGD.

  // Elektronika MS 0515.

  // Agat.
  CvOpenPlatformAgat::RegisterAgatSourceEngines();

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
}
