// The BBC Micro and Amstrad CPC single-file readers over arbitrary bytes,
// named by the first byte: the LdPic header and its trial decoding, the BBC
// mode dumps and NuLA files, the CPC screens without companions and
// FutureOS; every reader that takes the file loads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzReaders.h"
#include "platforms/western/CvOpenPlatformAmstradCPC.h"
#include "platforms/western/CvOpenPlatformBBCMicro.h"

using namespace CvOpenPlatformAmstradCPC;
using namespace CvOpenPlatformBBCMicro;

// libFuzzer calls this once per input; each call builds its own name and source, so nothing
// carries over between runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  // An empty input has no naming byte and is skipped; the 64 KiB cap keeps runs short and keeps
  // the remaining size well inside int32_t.
  if (ASize < 1 || ASize > (1u << 16)) return 0;
  // These names are offered so that readers that check the extension, or count it as evidence, get
  // a chance to accept the file; the list is passed to FuzzFileName with the naming byte.
  static const char* const extensions[] = {".bbg", ".bb1", ".bb5", ".bbc", ".nu1", ".scr", ".hgb", ".bin"};
  const std::string name = FuzzFileName(AData[0], extensions);
  // The naming byte is dropped before the source is built, so the readers see only the remaining
  // bytes as the file; a one-byte input gives them an empty file.
  ++AData;
  --ASize;

  // The cast cannot overflow: after the decrement ASize is at most 65535.
  TCvMemoryLoadSource source(name, AData, int32_t(ASize));
  // The list is built as a temporary on every call, and each reader in it is offered the same
  // source, as in the other single-file targets.
  FuzzReaders(source, TCvSourceEngineClassList{
                          SourceEngineClass<TCvBBCMicro0Engine>("TCvBBCMicro0Engine"),
                          SourceEngineClass<TCvBBCMicro1Engine>("TCvBBCMicro1Engine"),
                          SourceEngineClass<TCvBBCMicro1NulaAttrEngine>("TCvBBCMicro1NulaAttrEngine"),
                          SourceEngineClass<TCvBBCMicro2Engine>("TCvBBCMicro2Engine"),
                          SourceEngineClass<TCvBBCMicro2NulaEngine>("TCvBBCMicro2NulaEngine"),
                          SourceEngineClass<TCvBBCMicro4Engine>("TCvBBCMicro4Engine"),
                          SourceEngineClass<TCvBBCMicro5Engine>("TCvBBCMicro5Engine"),
                          SourceEngineClass<TCvBBCMicro8Engine>("TCvBBCMicro8Engine"),
                          SourceEngineClass<TCvBBCMicroLdPicEngine>("TCvBBCMicroLdPicEngine"),
                          SourceEngineClass<TCvAmstradCPCMode0SourceEngine>("TCvAmstradCPCMode0SourceEngine"),
                          SourceEngineClass<TCvAmstradCPCMode0ExSourceEngine>("TCvAmstradCPCMode0ExSourceEngine"),
                          SourceEngineClass<TCvAmstradCPCMode1SourceEngine>("TCvAmstradCPCMode1SourceEngine"),
                          SourceEngineClass<TCvAmstradCPCMode1ExSourceEngine>("TCvAmstradCPCMode1ExSourceEngine"),
                          SourceEngineClass<TCvAmstradCPCMode2SourceEngine>("TCvAmstradCPCMode2SourceEngine"),
                          SourceEngineClass<TCvAmstradCPCMode2ExSourceEngine>("TCvAmstradCPCMode2ExSourceEngine"),
                          SourceEngineClass<TCvAmstradCPCMode2HGBSourceEngine>("TCvAmstradCPCMode2HGBSourceEngine"),
                      });
  return 0;
}
