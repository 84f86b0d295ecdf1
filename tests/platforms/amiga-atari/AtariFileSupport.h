#pragma once
// What the Atari reader tests share: big-endian words poked into crafted
// files, and the registered readers matched against a file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ReaderTestSupport.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"

namespace atari_test {

using open_test::TBytes;

inline void PutWord(TBytes& AFile, size_t AOffset, uint16_t AWord) {
  AFile.at(AOffset) = uint8_t(AWord >> 8);
  AFile.at(AOffset + 1) = uint8_t(AWord);
}

inline void RegisterReaders() {
  open_test::RegisterOnce("TCvAtariSTDEGASEngine", CvOpenPlatformAtariST::RegisterAtariSTSourceEngines);
}

// The registered readers' candidates for a file, best first, kept with its source.
struct TOpened {
  open_test::TExactSource Source;
  std::unique_ptr<TCvSourceEngineList> Engines;
  TOpened(const TBytes& AFile, const std::string& AName) : Source(AFile, AName) {
    RegisterReaders();
    Engines = Source->MatchEngines(SourceEngineRegistry());
  }
  TCvSourceEngine* Top() const { return Engines->GetCount() ? Engines->GetEngine(0) : nullptr; }
};

}  // namespace atari_test
