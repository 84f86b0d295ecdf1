// The Elektronika MS 0515, PMD 85 and Specialist readers over arbitrary
// bytes, named by the first byte: the mode bytes and colour codes the
// Specialist reader checks, the attribute bits of the others; every reader
// that takes the file loads it.
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/eastern/CvOpenPlatformElectronikaMS0515.h"
#include "platforms/eastern/CvOpenPlatformPMD85.h"
#include "platforms/eastern/CvOpenPlatformSpecialist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1 || ASize > (1u << 16)) return 0;
  static const char* const extensions[] = {".scr", ".85a", ".85c", ".85h", ".sps"};
  const std::string name = FuzzFileName(AData[0], extensions);
  ++AData;
  --ASize;
  TCvMemoryLoadSource source(name, AData, int32_t(ASize));
  using namespace CvOpenPlatformPMD85;
  FuzzReaders(source,
              TCvSourceEngineClassList{
                  SourceEngineClass<CvOpenPlatformElectronikaMS0515::TCvMS0515Engine>("TCvMS0515Engine"),
                  SourceEngineClass<CvOpenPlatformElectronikaMS0515::TCvMS0515BWEngine>("TCvMS0515BWEngine"),
                  SourceEngineClass<TCvPMD85AEngine>("TCvPMD85AEngine"),
                  SourceEngineClass<TCvPMD85CEngine>("TCvPMD85CEngine"),
                  SourceEngineClass<TCvPMD85HEngine>("TCvPMD85HEngine"),
                  SourceEngineClass<CvOpenPlatformSpecialist::TCvSpecialistEngine>("TCvSpecialistEngine"),
              });
  return 0;
}
