#include "platforms/eastern/CvPlatformsEasternUI.h"
#include "platforms/eastern/CvSavePlatformBK0010UI.h"
#include "platforms/eastern/CvSavePlatformElectronikaMS0515UI.h"
#include "platforms/eastern/CvSavePlatformLvovUI.h"
#include "platforms/eastern/CvSavePlatformPMD85UI.h"
#include "platforms/eastern/CvSavePlatformSpecialistUI.h"

void RegisterEasternDestEngineUIs() {
  // Corvette.

  // DVK KCGD.

  // Elektronika MS 0515.
  RegisterElectronikaMS0515DestEngineUIs();

  // Agat.

  // PP-01.

  // Irisha.

  // BK-0010/0011.
  RegisterBK0010DestEngineUIs();

  // Elektronika KR-04.

  // Okean-240.

  // Vector-06C.

  // PMD 85.
  RegisterPMD85DestEngineUIs();

  // Specialist.
  RegisterSpecialistDestEngineUIs();

  // Lvov.
  RegisterLvovDestEngineUIs();

  // UKNC.

  // Soyuz-Neon registers last of all writers: its modes are previews only.
}
