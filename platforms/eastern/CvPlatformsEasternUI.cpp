#include "platforms/eastern/CvPlatformsEasternUI.h"
#include "platforms/eastern/CvSavePlatformUKNCUI.h"
#include "platforms/eastern/CvSavePlatformVectorUI.h"

void RegisterEasternDestEngineUIs() {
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
  RegisterVectorDestEngineUIs();

  // PMD 85.

  // Specialist.

  // Lvov.

  // UKNC.
  RegisterUKNCDestEngineUIs();

  // Soyuz-Neon registers last of all writers: its modes are previews only.
}
