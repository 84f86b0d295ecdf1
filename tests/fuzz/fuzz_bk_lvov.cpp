// The BK-0011 and Lvov readers over arbitrary bytes, named by the first
// byte: the palette bytes behind the screens of every size they take;
// every reader that takes the file loads it.
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/eastern/CvOpenPlatformBK0010.h"
#include "platforms/eastern/CvOpenPlatformLvov.h"

using namespace CvOpenPlatformBK0010;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1 || ASize > (1u << 16)) return 0;
  static const char* const extensions[] = {".bks", ".pic", ".bin", ".lvs"};
  const std::string name = FuzzFileName(AData[0], extensions);
  ++AData;
  --ASize;
  TCvMemoryLoadSource source(name, AData, int32_t(ASize));
  FuzzReaders(source, TCvSourceEngineClassList{
                          SourceEngineClass<TCvBK0010BKSSourceEngine>("TCvBK0010BKSSourceEngine"),
                          SourceEngineClass<TCvBK0010BKSPCHGSourceEngine>("TCvBK0010BKSPCHGSourceEngine"),
                          SourceEngineClass<TCvBK0010BKSExSourceEngine>("TCvBK0010BKSExSourceEngine"),
                          SourceEngineClass<TCvBK0010BKSBWSourceEngine>("TCvBK0010BKSBWSourceEngine"),
                          SourceEngineClass<TCvBK0010BKSBWExSourceEngine>("TCvBK0010BKSBWExSourceEngine"),
                          SourceEngineClass<TCvBK0010PICSourceEngine>("TCvBK0010PICSourceEngine"),
                          SourceEngineClass<TCvBK0010BINSourceEngine>("TCvBK0010BINSourceEngine"),
                          SourceEngineClass<TCvBK0010BINBWSourceEngine>("TCvBK0010BINBWSourceEngine"),
                          SourceEngineClass<CvOpenPlatformLvov::TCvLvovEngine>("TCvLvovEngine"),
                      });
  return 0;
}
