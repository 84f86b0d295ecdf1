// The Apple IIGS and MacPaint readers over arbitrary bytes, named by the
// first byte: PackBytes counted and read (the two must agree), Apple
// Preferred Format parsing and the packed IIGS files, MacPaint headers and
// PackBits; every reader that takes the file loads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzReaders.h"
#include "platforms/western/CvOpenPlatformAppleII.h"

using namespace CvOpenPlatformAppleII;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1 || ASize > (1u << 17)) return 0;
  static const char* const extensions[] = {".shr", ".32k", ".3201", ".pnt", ".mac", ".pic", ".bin"};
  const std::string name = FuzzFileName(AData[0], extensions);
  ++AData;
  --ASize;

  TCvPackBytesReader reader;
  reader.Init(AData, int64_t(ASize));
  int64_t read = 0;
  uint8_t b;
  while (read <= 70000 && reader.ReadByte(b)) ++read;
  if (read <= 70000 && PackBytesLength(AData, int64_t(ASize), 70000) != read) std::abort();

  TCvMemoryLoadSource source(name, AData, int32_t(ASize));
  FuzzReaders(source, TCvSourceEngineClassList{
                          SourceEngineClass<TCvAppleIIGS3200Engine>("TCvAppleIIGS3200Engine"),
                          SourceEngineClass<TCvAppleIIGS3201Engine>("TCvAppleIIGS3201Engine"),
                          SourceEngineClass<TCvAppleIIGSPntEngine>("TCvAppleIIGSPntEngine"),
                          SourceEngineClass<TCvAppleIIGSAPFEngine>("TCvAppleIIGSAPFEngine"),
                          SourceEngineClass<TCvAppleIIMacEngine>("TCvAppleIIMacEngine"),
                      });
  return 0;
}
