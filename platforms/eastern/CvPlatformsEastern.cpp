/*
 * Starts the eastern family by calling each platform's own registration in a fixed order, once for
 * writers and once for readers. Both lists follow the same platform order. Soyuz-Neon appears only
 * among the writers, and Agat's functions are reached through their namespaces.
 * RegisterEasternDestEngineUIs repeats the writer order for the option panels.
 */
#include "platforms/eastern/CvPlatformsEastern.h"
#include "platforms/eastern/CvOpenPlatformAgat.h"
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

#include "platforms/eastern/CvOpenPlatformCorvette.h"
#include "platforms/eastern/CvOpenPlatformDVK.h"
#include "platforms/eastern/CvOpenPlatformIrisha.h"
#include "platforms/eastern/CvOpenPlatformPP01.h"
#include "platforms/eastern/CvSavePlatformCorvette.h"
#include "platforms/eastern/CvSavePlatformDVK.h"
#include "platforms/eastern/CvSavePlatformIrisha.h"
#include "platforms/eastern/CvSavePlatformPP01.h"
#include "platforms/eastern/CvSavePlatformSoyuzNeon.h"

#include "platforms/eastern/CvOpenPlatformElektronikaKR04.h"
#include "platforms/eastern/CvSavePlatformElektronikaKR04.h"
#include "platforms/eastern/CvOpenPlatformOkean240.h"
#include "platforms/eastern/CvSavePlatformOkean240.h"
#include "platforms/eastern/CvOpenPlatformUKNC.h"
#include "platforms/eastern/CvOpenPlatformVector.h"
#include "platforms/eastern/CvSavePlatformUKNC.h"
#include "platforms/eastern/CvSavePlatformVector.h"
#include "platforms/eastern/CvSavePlatformAgat.h"

// Each call adds that platform's writers, and this sequence sets the order of modes. The panel
// registration walks the same platforms in the same order, so moving a call here means moving it
// there too.
void RegisterEasternDestEngines() {
  // Corvette.
  RegisterCorvetteDestEngines();

  // DVK KCGD.
  RegisterDvkDestEngines();

  // Elektronika MS 0515.
  RegisterElectronikaMS0515DestEngines();

  // Agat.
  CvSavePlatformAgat::RegisterAgatDestEngines();

  // PP-01.
  RegisterPP01DestEngines();

  // Irisha.
  RegisterIrishaDestEngines();

  // BK-0010/0011.
  RegisterBK0010DestEngines();

  // Elektronika KR-04.
  RegisterElektronikaKR04Engines();

  // Okean-240.
  RegisterOkean240Engines();

  // Vector-06C.
  RegisterVectorDestEngines();

  // PMD 85.
  RegisterPMD85DestEngines();

  // Specialist.
  RegisterSpecialistDestEngines();

  // Lvov.
  RegisterLvovDestEngines();

  // UKNC.
  RegisterUKNCDestEngines();

  // Soyuz-Neon registers last of all writers: its modes are previews only.
  RegisterSoyuzNeonDestEngines();
}

// A reader registered earlier wins a tie between readers with equal evidence, so reordering these
// calls can change which platform opens a file. Soyuz-Neon adds no reader here, only writers.
void RegisterEasternSourceEngines() {
  // Corvette.
  RegisterCorvetteSourceEngines();

  // DVK KCGD.
  RegisterDvkSourceEngines();

  // Elektronika MS 0515.
  RegisterElectronikaMS0515SourceEngines();

  // Agat.
  CvOpenPlatformAgat::RegisterAgatSourceEngines();

  // PP-01.
  RegisterPP01SourceEngines();

  // Irisha.
  RegisterIrishaSourceEngines();

  // BK-0010/0011.
  RegisterBK0010SourceEngines();

  // Elektronika KR-04.
  RegisterElektronikaKR04SourceEngines();

  // Okean-240.
  RegisterOkean240SourceEngines();

  // Vector-06C.
  RegisterVectorSourceEngines();

  // PMD 85.
  RegisterPMD85SourceEngines();

  // Specialist.
  RegisterSpecialistSourceEngines();

  // Lvov.
  RegisterLvovSourceEngines();

  // UKNC.
  RegisterUKNCSourceEngines();
}
