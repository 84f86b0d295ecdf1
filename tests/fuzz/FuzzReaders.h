#pragma once
// Detect, Create and Load of a family's readers over one file of arbitrary
// bytes, named by the input's first byte, and the size of picture the fuzz
// targets load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/sources/CvSourceEngines.h"

// "fuzz" with the extension of AExtensions that AByte picks.
template <size_t N>
std::string FuzzFileName(uint8_t AByte, const char* const (&AExtensions)[N]) {
  return std::string("fuzz") + AExtensions[AByte % N];
}

// A few bytes of a packed file can declare a valid picture of 64
// megapixels, which the program opens; decoding it under the sanitizers and
// the fuzzer's coverage counters can take tens of seconds, and the run stops
// there as a timeout. Every reader is still detected and made over any
// input, but the targets load only pictures up to this size, far above any
// machine's screen. Readers declare their size when they are made.
constexpr int64_t FuzzLoadPixelLimit = int64_t(4) * 1024 * 1024;

inline bool FuzzLoads(const TCvSourceEngine& AEngine) {
  return int64_t(AEngine.Width()) * AEngine.Height() <= FuzzLoadPixelLimit;
}

// Loads every reader of AList whose picture FuzzLoads.
inline void FuzzLoadEngines(const TCvSourceEngineList& AList) {
  for (int32_t i = 0; i < AList.GetCount(); ++i)
    if (FuzzLoads(*AList.GetEngine(i))) AList.GetEngine(i)->Load();
}

// Every reader of AClasses whose Detect takes ASource is made as the program
// makes its candidates (MatchEngines: a reader whose Create refuses the file,
// as some do with an internal error, is no candidate and nothing is shown)
// and, when FuzzLoads, loads it twice: the second Load reuses what the first
// unpacked. A clear error from Load is an answer; Detect raising, or an
// internal error from Load, is a fault.
template <class TClasses>
void FuzzReaders(TCvMemoryLoadSource& ASource, const TClasses& AClasses) {
  for (const TCvSourceEngineClass& engineClass : AClasses) {
    if (engineClass.Detect(ASource).Empty()) continue;
    const std::unique_ptr<TCvSourceEngineList> made = ASource.MatchEngines({engineClass});
    if (made->GetCount() == 0) continue;
    TCvSourceEngine& engine = *made->GetEngine(0);
    if (!FuzzLoads(engine)) continue;
    try {
      std::unique_ptr<TCvBitmap> bitmap = engine.Load();
      bitmap = engine.Load();
    } catch (const Exception& e) {
      if (e.Message() == "Internal error") std::abort();
    }
  }
}
