// Detect, Create and Load of the Falcon readers with run codes or trial
// unpacking (Spooky Sprites, DuneGraph DC1, DelmPaint, TruePaint) and of the
// DEGAS Elite icon text reader over arbitrary bytes. The first byte picks
// the file name's extension; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "app/sources/CvSourceEngines.h"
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
  const std::string name = std::string("fuzz") + Extensions[AData[0] % std::size(Extensions)];
  TCvMemoryLoadSource source(name, AData + 1, int32_t(ASize - 1));
  for (const TCvSourceEngineClass& engineClass : Classes) {
    if (engineClass.Detect(source).Empty()) continue;
    try {
      std::unique_ptr<TCvSourceEngine> engine = engineClass.Create(source);
      std::unique_ptr<TCvBitmap> bitmap = engine->Load();
      // A second Load reuses what the first unpacked.
      bitmap = engine->Load();
    } catch (const Exception& e) {
      // A clear error is an answer; an impossible state is a fault.
      if (e.Message() == "Internal error") std::abort();
    }
  }
  return 0;
}
