// The Corvette GRIN and DVK KCGD readers over arbitrary bytes, named by the
// first byte: the ".grf" unpacking with its early end, ".win" planes of the
// header's size from a file of any length, and the DVK header, size and
// palette checks; every reader that takes the file loads it.
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/eastern/CvOpenPlatformCorvette.h"
#include "platforms/eastern/CvOpenPlatformDVK.h"

using namespace CvOpenPlatformCorvette;
using namespace CvOpenPlatformDVK;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1 || ASize > (1u << 16)) return 0;
  static const char* const extensions[] = {".grf", ".pic", ".win", ".bin"};
  const std::string name = FuzzFileName(AData[0], extensions);
  ++AData;
  --ASize;

  TCvMemoryLoadSource source(name, AData, int32_t(ASize));
  FuzzReaders(source, TCvSourceEngineClassList{
                          SourceEngineClass<TCvCorvetteGrfEngine>("TCvCorvetteGrfEngine"),
                          SourceEngineClass<TCvCorvettePicEngine>("TCvCorvettePicEngine"),
                          SourceEngineClass<TCvCorvetteWinEngine>("TCvCorvetteWinEngine"),
                          SourceEngineClass<TCvDVKEngine>("TCvDVKEngine"),
                      });
  return 0;
}
