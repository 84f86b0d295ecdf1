// Detect, Create and Load of the packed Commodore 64 readers (Printfox and
// Pagefox, Boogie Down Paint, Amica Paint, compressed Koala and Drazpaint,
// DrazLace, Flip, Pixel Perfect, FunPaint II, Doodle, UFLI, Loadstar,
// GoDot, Hires Manager and ECI) and of Star Painter, whose picture size
// comes from its header, over arbitrary bytes. The first byte picks the file
// name's extension.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzReaders.h"
#include "platforms/western/CvOpenPlatformCommodore64.h"

namespace {

using namespace CvOpenPlatformCommodore64;

const TCvSourceEngineClass Classes[] = {
    SourceEngineClass<TCvCommodore64HiResBWBSEngine>("TCvCommodore64HiResBWBSEngine"),
    SourceEngineClass<TCvCommodore64HiResBWGREngine>("TCvCommodore64HiResBWGREngine"),
    SourceEngineClass<TCvCommodore64LoResBdpEngine>("TCvCommodore64LoResBdpEngine"),
    SourceEngineClass<TCvCommodore64LoResAmiEngine>("TCvCommodore64LoResAmiEngine"),
    SourceEngineClass<TCvCommodore64LoResGgEngine>("TCvCommodore64LoResGgEngine"),
    SourceEngineClass<TCvCommodore64LoResDrpEngine>("TCvCommodore64LoResDrpEngine"),
    SourceEngineClass<TCvCommodore64LoResGigascreenDrlEngine>("TCvCommodore64LoResGigascreenDrlEngine"),
    SourceEngineClass<TCvCommodore64LoResFLIFbiEngine>("TCvCommodore64LoResFLIFbiEngine"),
    SourceEngineClass<TCvCommodore64LoResFLIGigascreenPppEngine>("TCvCommodore64LoResFLIGigascreenPppEngine"),
    SourceEngineClass<TCvCommodore64LoResFLIGigascreenFp2Engine>("TCvCommodore64LoResFLIGigascreenFp2Engine"),
    SourceEngineClass<TCvCommodore64HiResJJEngine>("TCvCommodore64HiResJJEngine"),
    SourceEngineClass<TCvCommodore64HiResUflEngine>("TCvCommodore64HiResUflEngine"),
    SourceEngineClass<TCvCommodore64LoHiResShpEngine>("TCvCommodore64LoHiResShpEngine"),
    SourceEngineClass<TCvCommodore64LoHiRes4btEngine>("TCvCommodore64LoHiRes4btEngine"),
    SourceEngineClass<TCvCommodore64LoHiResClpEngine>("TCvCommodore64LoHiResClpEngine"),
    SourceEngineClass<TCvCommodore64HiResFLIHimEngine>("TCvCommodore64HiResFLIHimEngine"),
    SourceEngineClass<TCvCommodore64HiResFLIGigascreenEcpEngine>("TCvCommodore64HiResFLIGigascreenEcpEngine"),
};

const char* const Extensions[] = {".bs", ".gb", ".pg", ".gr", ".bdp", ".ami", ".gg", ".drp", ".dlp", ".fbi", ".ppp",
                                  ".fun", ".jj", ".ufl", ".shp", ".4bt", ".clp", ".him", ".ecp", ".dat"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1 || ASize > 70000) return 0;
  const std::string name = FuzzFileName(AData[0], Extensions);
  TCvMemoryLoadSource source(name, AData + 1, int32_t(ASize - 1));
  FuzzReaders(source, Classes);
  return 0;
}
