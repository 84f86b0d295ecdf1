// Detect, Create and Load of the packed Atari ST readers over arbitrary
// bytes. The first byte picks the file name's extension (which also selects
// evidence and naming); the rest is the file. Every reader is offered the
// file directly, as the registry would after its Detect accepted it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzReaders.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTLinePalettes.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPacked.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPaint.h"

namespace {

using namespace CvOpenPlatformAtariSTPacked;

const TCvSourceEngineClass Classes[] = {
    SourceEngineClass<TCvAtariSTDEGASCompressedEngine>("TCvAtariSTDEGASCompressedEngine"),
    SourceEngineClass<TCvAtariSTCrackArtEngine>("TCvAtariSTCrackArtEngine"),
    SourceEngineClass<TCvAtariSTEZArtProfessionalEngine>("TCvAtariSTEZArtProfessionalEngine"),
    SourceEngineClass<TCvAtariSTDaliLPKEngine>("TCvAtariSTDaliLPKEngine"),
    SourceEngineClass<TCvAtariSTDaliMPKEngine>("TCvAtariSTDaliMPKEngine"),
    SourceEngineClass<TCvAtariSTDaliHPKEngine>("TCvAtariSTDaliHPKEngine"),
    SourceEngineClass<TCvAtariSTZZROUGHEngine>("TCvAtariSTZZROUGHEngine"),
    SourceEngineClass<TCvAtariSTImagicEngine>("TCvAtariSTImagicEngine"),
    SourceEngineClass<TCvAtariSTPaintworksEngine>("TCvAtariSTPaintworksEngine"),
    SourceEngineClass<TCvAtariSTTinyEngine>("TCvAtariSTTinyEngine"),
    SourceEngineClass<CvOpenPlatformAtariSTPaint::TCvAtariSTPabloPaintEngine>("TCvAtariSTPabloPaintEngine"),
    SourceEngineClass<CvOpenPlatformAtariSTPaint::TCvAtariSTColorSTarObjectEngine>(
        "TCvAtariSTColorSTarObjectEngine"),
    SourceEngineClass<CvOpenPlatformAtariSTPaint::TCvAtariSTArtDirectorEngine>("TCvAtariSTArtDirectorEngine"),
    SourceEngineClass<CvOpenPlatformAtariSTLinePalettes::TCvAtariSTGFAArtistEngine>("TCvAtariSTGFAArtistEngine"),
    SourceEngineClass<CvOpenPlatformAtariSTLinePalettes::TCvAtariSTHighresMediumEngine>(
        "TCvAtariSTHighresMediumEngine"),
};

const char* const Extensions[] = {".pc1", ".pc2", ".pc3", ".ca1", ".ca2", ".ca3", ".eza", ".lpk", ".mpk", ".hpk",
                                  ".rgh", ".ic1", ".ic2", ".ic3", ".pg0", ".sc1", ".cl2", ".tny", ".tn4", ".pa3",
                                  ".ppp", ".obj", ".art", ".hrm", ".dat"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1 || ASize > 200000) return 0;
  const std::string name = FuzzFileName(AData[0], Extensions);
  TCvMemoryLoadSource source(name, AData + 1, int32_t(ASize - 1));
  FuzzReaders(source, Classes);
  return 0;
}
