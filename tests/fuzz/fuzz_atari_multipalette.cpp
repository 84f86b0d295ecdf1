// Detect, Create and Load of the Atari ST readers with many colours per line
// over arbitrary bytes: the packed Spectrum 512 forms, Multi Palette, PhotoChrome,
// QuantumPaint and the packed two-screen readers.
// The first byte picks the file name's extension; the rest is the file.
// Every reader is offered the file directly, as the registry would after its
// Detect accepted it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzReaders.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTMultiPalette.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPhotoChrome.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTQuantumPaint.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTSpectrum512.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTTwoScreens.h"

namespace {

using namespace CvOpenPlatformAtariSTSpectrum512;
using namespace CvOpenPlatformAtariSTTwoScreens;

const TCvSourceEngineClass Classes[] = {
    SourceEngineClass<TCvAtariSTSpectrum512SPSEngine>("TCvAtariSTSpectrum512SPSEngine"),
    SourceEngineClass<TCvAtariSTSpectrum512SPCEngine>("TCvAtariSTSpectrum512SPCEngine"),
    SourceEngineClass<TCvAtariSTSpectrum512SPXEngine>("TCvAtariSTSpectrum512SPXEngine"),
    SourceEngineClass<TCvAtariSTDGRAPHEngine>("TCvAtariSTDGRAPHEngine"),
    SourceEngineClass<TCvAtariSTPL4Engine>("TCvAtariSTPL4Engine"),
    SourceEngineClass<CvOpenPlatformAtariSTPhotoChrome::TCvAtariSTPhotoChromeEngine>("TCvAtariSTPhotoChromeEngine"),
    SourceEngineClass<CvOpenPlatformAtariSTMultiPalette::TCvAtariSTMultiPalettePicture>(
        "TCvAtariSTMultiPalettePicture"),
    SourceEngineClass<CvOpenPlatformAtariSTQuantumPaint::TCvAtariSTQuantumPaintEngine>(
        "TCvAtariSTQuantumPaintEngine"),
};

const char* const Extensions[] = {".sps", ".spc", ".spx", ".p3c", ".pl4", ".pcs", ".mpp", ".pbx", ".dat"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1 || ASize > 200000) return 0;
  const std::string name = FuzzFileName(AData[0], Extensions);
  TCvMemoryLoadSource source(name, AData + 1, int32_t(ASize - 1));
  FuzzReaders(source, Classes);
  return 0;
}
