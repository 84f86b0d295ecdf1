#pragma once
// Detect, Create and Load of a family's readers over one file of arbitrary
// bytes, named by the input's first byte.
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

// Every reader of AClasses whose Detect takes ASource is created and loads
// it twice: the second Load reuses what the first unpacked. A clear error is
// an answer; an impossible state is a fault.
template <class TClasses>
void FuzzReaders(TCvMemoryLoadSource& ASource, const TClasses& AClasses) {
  for (const TCvSourceEngineClass& engineClass : AClasses) {
    if (engineClass.Detect(ASource).Empty()) continue;
    try {
      std::unique_ptr<TCvSourceEngine> engine = engineClass.Create(ASource);
      std::unique_ptr<TCvBitmap> bitmap = engine->Load();
      bitmap = engine->Load();
    } catch (const Exception& e) {
      if (e.Message() == "Internal error") std::abort();
    }
  }
}
