#include "platforms/eastern/CvPlatformsEastern.h"
#include "platforms/eastern/CvOpenPlatformUKNC.h"
#include "platforms/eastern/CvOpenPlatformVector.h"
#include "platforms/eastern/CvSavePlatformUKNC.h"
#include "platforms/eastern/CvSavePlatformVector.h"

void RegisterEasternDestEngines() {
  // Corvette.

  // DVK KCGD.

  // Elektronika MS 0515.

  // Agat.

  // PP-01.

  // Irisha.

  // BK-0010/0011.

  // Elektronika KR-04.

  // Okean-240.

  // Vector-06C.
  RegisterVectorDestEngines();

  // PMD 85.

  // Specialist.

  // Lvov.

  // UKNC.
  RegisterUKNCDestEngines();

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

  // Okean-240.

  // Vector-06C.
  RegisterVectorSourceEngines();

  // PMD 85.

  // Specialist.

  // Lvov.

  // UKNC.
  RegisterUKNCSourceEngines();
}
