// The Vector-06C and UKNC readers over arbitrary bytes: the first byte
// names the file, the next two split the rest into the file and a ".pals"
// found beside it (none when the split lies past the end); the Karandash
// and Draw unpacking from the end, the REMBRANDT planes, the per-line
// palettes and the UKNC run-length lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzReaders.h"
#include "platforms/eastern/CvOpenPlatformUKNC.h"
#include "platforms/eastern/CvOpenPlatformVector.h"

using namespace CvOpenPlatformVector;
using namespace CvOpenPlatformUKNC;

namespace {

// A file in memory with one companion, the ".pals" of its name.
class TFuzzVectorSource : public TCvMemoryLoadSource {
public:
  TFuzzVectorSource(const std::string& AName, const uint8_t* AData, int32_t ASize, const uint8_t* APals,
                    int32_t APalsSize)
      : TCvMemoryLoadSource(AName, AData, ASize) {
    FPals.Name = "fuzz.pals";
    FPals.Extension = ".pals";
    FPals.Data = APals;
    FPals.Size = APalsSize;
  }
  const TCvLoadSourceRec* FindCompanion(const std::string& AName) override {
    return FPals.Data && AName == FPals.Name ? &FPals : nullptr;
  }

private:
  TCvLoadSourceRec FPals;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 3 || ASize > (1u << 17)) return 0;
  static const char* const extensions[] = {".scr", ".spr", ".rmb", ".rbr", ".pcx", ".bin"};
  const std::string name = FuzzFileName(AData[0], extensions);
  const size_t split = size_t(AData[1]) | (size_t(AData[2]) << 8);
  AData += 3;
  ASize -= 3;
  const size_t fileSize = split < ASize ? ASize - split : ASize;
  const uint8_t* pals = split < ASize ? AData + fileSize : nullptr;

  TFuzzVectorSource source(name, AData, int32_t(fileSize), pals, int32_t(ASize - fileSize));
  FuzzReaders(source, TCvSourceEngineClassList{
                          SourceEngineClass<TCvVectorSCREngine>("TCvVectorSCREngine"),
                          SourceEngineClass<TCvVectorSPREngine>("TCvVectorSPREngine"),
                          SourceEngineClass<TCvVectorRMBEngine>("TCvVectorRMBEngine"),
                          SourceEngineClass<TCvUKNCEngine>("TCvUKNCEngine"),
                      });
  return 0;
}
