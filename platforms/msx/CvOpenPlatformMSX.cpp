#include "platforms/msx/CvOpenPlatformMSX.h"

#include "app/sources/CvSourceEngines.h"
#include "platforms/msx/CvOpenPlatformG9B.h"

void RegisterMSXSourceEngines() {
  RegisterSourceEngine(SourceEngineClass<CvOpenPlatformG9B::TCvG9BEngine>("TCvG9BEngine"));
}
