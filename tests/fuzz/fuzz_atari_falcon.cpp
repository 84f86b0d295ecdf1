// Detect, Create and Load of the Falcon readers with run codes or trial
// unpacking (Spooky Sprites, DuneGraph DC1, DelmPaint, TruePaint) and of the
// DEGAS Elite icon text reader over arbitrary bytes. The first byte picks
// the file name's extension; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzReaders.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariFalcon.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariFalconDepths.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTIcon.h"

namespace {

using namespace CvOpenPlatformAtariFalcon;

const TCvSourceEngineClass Classes[] = {
    SourceEngineClass<TCvAtariFalconSpookySpritesEngine>("TCvAtariFalconSpookySpritesEngine"),
    SourceEngineClass<TCvAtariFalconDuneDC1GraphEngine>("TCvAtariFalconDuneDC1GraphEngine"),
    SourceEngineClass<TCvAtariFalconDelmPaintDelEngine>("TCvAtariFalconDelmPaintDelEngine"),
    SourceEngineClass<TCvAtariFalconDelmPaintDphEngine>("TCvAtariFalconDelmPaintDphEngine"),
    SourceEngineClass<TCvAtariFalconTruePaintEngine>("TCvAtariFalconTruePaintEngine"),
    SourceEngineClass<CvOpenPlatformAtariSTIcon::TCvAtariSTDegasEliteIconEngine>("TCvAtariSTDegasEliteIconEngine"),
};

const char* const Extensions[] = {".tre", ".dc1", ".del", ".dph", ".pnt", ".tpi", ".icn", ".dat"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1 || ASize > 400000) return 0;
  const std::string name = FuzzFileName(AData[0], Extensions);
  TCvMemoryLoadSource source(name, AData + 1, int32_t(ASize - 1));
  FuzzReaders(source, Classes);
  return 0;
}
