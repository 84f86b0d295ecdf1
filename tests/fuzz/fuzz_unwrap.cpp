// Detection with unwrapping of arbitrary bytes: +3DOS, Pack-Ice and Hobeta,
// then one reader that reads the inner file through the checked view.
#include <cstddef>
#include <cstdint>

#include "app/sources/CvSourceEngines.h"

namespace {

class TFuzzReader : public TCvSourceEngine {
public:
  using TCvSourceEngine::TCvSourceEngine;
  // Follows offsets stored in the data, as a reader of a damaged header would.
  static TCvDetectResult Detect(TCvLoadSource& ASource) {
    if (ASource.Extension() != ".dat") return {};  // only unwrapped files
    const TCvByteView bytes = ASource.Bytes();
    const int64_t offset = bytes.Word(0);
    return bytes.Byte(offset + bytes.LongWord(offset % 8)) ? TCvDetectResult(TCvDetectFlag::Content)
                                                           : TCvDetectResult();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  // Pack-Ice headers may announce up to 64 MiB; keep runs quick.
  if (ASize > (1u << 16)) return 0;
  static const bool registered = [] {
    RegisterSourceEngine(SourceEngineClass<TFuzzReader>("TFuzzReader"));
    return true;
  }();
  (void)registered;
  TCvMemoryLoadSource source("fuzz.bin", AData, int32_t(ASize));
  source.FindEngines();
  return 0;
}
