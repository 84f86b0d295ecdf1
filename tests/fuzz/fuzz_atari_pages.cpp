// Detection, construction and Load of the Atari page readers (GEM, UIMG,
// Canvas, STAD, Public Painter, MegaPaint, Calamus, PaintShop, Picworks)
// over arbitrary bytes. The first byte picks the file's extension, which
// some readers require and others count as evidence. A reader that accepts
// a file must load it or raise a clear error; "Internal error" is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzReaders.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPages.h"

namespace {

using namespace CvOpenPlatformAtariSTPages;

const std::vector<TCvSourceEngineClass>& Readers() {
  static const std::vector<TCvSourceEngineClass> readers = {
      SourceEngineClass<TCvAtariSTCanvasCPTEngine>("TCvAtariSTCanvasCPTEngine"),
      SourceEngineClass<TCvAtariSTCanvasFulEngine>("TCvAtariSTCanvasFulEngine"),
      SourceEngineClass<TCvAtariSTUIMGEngine>("TCvAtariSTUIMGEngine"),
      SourceEngineClass<TCvAtariSTGEMBitImage>("TCvAtariSTGEMBitImage"),
      SourceEngineClass<TCvAtariSTMegaPaintEngine>("TCvAtariSTMegaPaintEngine"),
      SourceEngineClass<TCvAtariSTPublicPainterEngine>("TCvAtariSTPublicPainterEngine"),
      SourceEngineClass<TCvAtariSTCalamusRasterGraphicEngine>("TCvAtariSTCalamusRasterGraphicEngine"),
      SourceEngineClass<TCvAtariSTPaintShopDA4Engine>("TCvAtariSTPaintShopDA4Engine"),
      SourceEngineClass<TCvAtariSTPaintShopPSCEngine>("TCvAtariSTPaintShopPSCEngine"),
      SourceEngineClass<TCvAtariSTSTADEngine>("TCvAtariSTSTADEngine"),
      SourceEngineClass<TCvAtariSTPicworks>("TCvAtariSTPicworks"),
  };
  return readers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1 || ASize > (1u << 20)) return 0;
  static const char* const extensions[] = {".img", ".ximg", ".bp4", ".c08", ".c24", ".cpt", ".ful", ".bld",
                                           ".cmp", ".crg",  ".da4", ".psc", ".pac", ".cp3", ".bin"};
  constexpr size_t count = sizeof(extensions) / sizeof(extensions[0]);
  TCvMemoryLoadSource source(std::string("fuzz") + extensions[AData[0] % count], AData + 1, int32_t(ASize - 1));
  for (const TCvSourceEngineClass& reader : Readers()) {
    if (reader.Detect(source).Empty()) continue;
    try {
      std::unique_ptr<TCvSourceEngine> engine = reader.Create(source);
      if (!FuzzLoads(*engine)) continue;
      std::unique_ptr<TCvBitmap> bitmap = engine->Load();
      if (!bitmap || bitmap->Width() != engine->Width() || bitmap->Height() != engine->Height()) std::abort();
    } catch (const Exception& e) {
      if (e.Message() == "Internal error") std::abort();
    }
  }
  return 0;
}
