/*
 * Attaches the eastern writers' option panels, one registration call per platform, in the platform
 * order that RegisterEasternDestEngines uses.
 */
#include "platforms/eastern/CvPlatformsEasternUI.h"
#include "platforms/eastern/CvSavePlatformBK0010UI.h"
#include "platforms/eastern/CvSavePlatformElectronikaMS0515UI.h"
#include "platforms/eastern/CvSavePlatformLvovUI.h"
#include "platforms/eastern/CvSavePlatformPMD85UI.h"
#include "platforms/eastern/CvSavePlatformSpecialistUI.h"

#include "platforms/eastern/CvSavePlatformCorvetteUI.h"
#include "platforms/eastern/CvSavePlatformDVKUI.h"
#include "platforms/eastern/CvSavePlatformIrishaUI.h"
#include "platforms/eastern/CvSavePlatformPP01UI.h"
#include "platforms/eastern/CvSavePlatformSoyuzNeonUI.h"

#include "platforms/eastern/CvSavePlatformElektronikaKR04UI.h"
#include "platforms/eastern/CvSavePlatformOkean240UI.h"
#include "platforms/eastern/CvSavePlatformUKNCUI.h"
#include "platforms/eastern/CvSavePlatformVectorUI.h"
#include "platforms/eastern/CvSavePlatformAgatWritersUI.h"

// Matches RegisterEasternDestEngines call for call, with Soyuz-Neon last. A platform added to or
// moved in the writer list needs the same change here. Agat's panel function is called without a
// namespace qualifier, unlike its writer registration.
void RegisterEasternDestEngineUIs() {
  // Corvette.
  RegisterCorvetteDestEngineUIs();

  // DVK KCGD.
  RegisterDvkDestEngineUIs();

  // Elektronika MS 0515.
  RegisterElectronikaMS0515DestEngineUIs();

  // Agat.
  RegisterAgatDestEngineUIs();

  // PP-01.
  RegisterPP01DestEngineUIs();

  // Irisha.
  RegisterIrishaDestEngineUIs();

  // BK-0010/0011.
  RegisterBK0010DestEngineUIs();

  // Elektronika KR-04.
  RegisterElektronikaKR04DestEngineUIs();

  // Okean-240.
  RegisterOkean240DestEngineUIs();

  // Vector-06C.
  RegisterVectorDestEngineUIs();

  // PMD 85.
  RegisterPMD85DestEngineUIs();

  // Specialist.
  RegisterSpecialistDestEngineUIs();

  // Lvov.
  RegisterLvovDestEngineUIs();

  // UKNC.
  RegisterUKNCDestEngineUIs();

  // Soyuz-Neon registers last of all writers: its modes are previews only.
  RegisterSoyuzNeonDestEngineUIs();
}
