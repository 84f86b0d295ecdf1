// The twelve Agat readers over arbitrary bytes named as a .fil file or not:
// the .fil trailer checks and every mode byte, and the trailer-less files by
// size. Files a reader takes are loaded under each palette type it offers.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzReaders.h"
#include "platforms/eastern/CvOpenPlatformAgat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1 || ASize > (1u << 16)) return 0;
  static const char* const Extensions[] = {".fil", ".bin"};
  TCvMemoryLoadSource source(FuzzFileName(AData[0], Extensions), AData + 1, int32_t(ASize - 1));
  static const TCvSourceEngineClassList classes = CvOpenPlatformAgat::AgatSourceEngineClasses();
  FuzzReaders(source, classes);
  for (const TCvSourceEngineClass& engineClass : classes) {
    if (engineClass.Detect(source).Empty()) continue;
    try {
      std::unique_ptr<TCvSourceEngine> engine = engineClass.Create(source);
      for (int32_t i = 0; i < engine->GetPaletteTypeCount(); ++i) {
        engine->SetPaletteType(engine->GetPaletteType(i));
        if (FuzzLoads(*engine)) engine->Load();
      }
    } catch (const Exception& e) {
      if (e.Message() == "Internal error") std::abort();
    }
  }
  return 0;
}
