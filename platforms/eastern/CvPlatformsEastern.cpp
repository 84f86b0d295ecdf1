#include "platforms/eastern/CvPlatformsEastern.h"

#include "platforms/eastern/CvOpenPlatformElektronikaKR04.h"
#include "platforms/eastern/CvSavePlatformElektronikaKR04.h"
#include "platforms/eastern/CvOpenPlatformOkean240.h"
#include "platforms/eastern/CvSavePlatformOkean240.h"

void RegisterEasternDestEngines() {
  // Corvette.

  // DVK KCGD.

  // Elektronika MS 0515.

  // Agat.

  // PP-01.

  // Irisha.

  // BK-0010/0011.

  // Elektronika KR-04.
  RegisterElektronikaKR04Engines();

  // Okean-240.
  RegisterOkean240Engines();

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

  // PP-01.

  // Irisha.

  // BK-0010/0011.

  // Elektronika KR-04.
  RegisterElektronikaKR04SourceEngines();

  // Okean-240.
  RegisterOkean240SourceEngines();

  // Vector-06C.

  // PMD 85.

  // Specialist.

  // Lvov.

  // UKNC.
}
