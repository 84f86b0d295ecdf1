#include "platforms/eastern/CvPlatformsEastern.h"
#include "platforms/eastern/CvOpenPlatformBK0010.h"
#include "platforms/eastern/CvOpenPlatformElectronikaMS0515.h"
#include "platforms/eastern/CvOpenPlatformLvov.h"
#include "platforms/eastern/CvOpenPlatformPMD85.h"
#include "platforms/eastern/CvOpenPlatformSpecialist.h"
#include "platforms/eastern/CvSavePlatformBK0010.h"
#include "platforms/eastern/CvSavePlatformElectronikaMS0515.h"
#include "platforms/eastern/CvSavePlatformLvov.h"
#include "platforms/eastern/CvSavePlatformPMD85.h"
#include "platforms/eastern/CvSavePlatformSpecialist.h"

void RegisterEasternDestEngines() {
  // Corvette.

  // DVK KCGD.

  // Elektronika MS 0515.
  RegisterElectronikaMS0515DestEngines();

  // Agat.

  // PP-01.

  // Irisha.

  // BK-0010/0011.
  RegisterBK0010DestEngines();

  // Elektronika KR-04.

  // Okean-240.

  // Vector-06C.

  // PMD 85.
  RegisterPMD85DestEngines();

  // Specialist.
  RegisterSpecialistDestEngines();

  // Lvov.
  RegisterLvovDestEngines();

  // UKNC.

  // Soyuz-Neon registers last of all writers: its modes are previews only.
}

void RegisterEasternSourceEngines() {
  // Corvette.

  // DVK KCGD.

  // Elektronika MS 0515.
  RegisterElectronikaMS0515SourceEngines();

  // Agat.

  // PP-01.

  // Irisha.

  // BK-0010/0011.
  RegisterBK0010SourceEngines();

  // Elektronika KR-04.

  // Okean-240.

  // Vector-06C.

  // PMD 85.
  RegisterPMD85SourceEngines();

  // Specialist.
  RegisterSpecialistSourceEngines();

  // Lvov.
  RegisterLvovSourceEngines();

  // UKNC.
}
