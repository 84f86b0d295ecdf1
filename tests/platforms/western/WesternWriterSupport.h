#pragma once
// Conversions of small pictures through the western machines' writers, as
// the writer tests run them: the options set up between BeginUpdate and
// EndUpdate, the picture straight to the engine, every file kept; and the
// little-endian words and saved files those tests read back.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvStream.h"

namespace western_writer_test {

using TBytes = std::vector<uint8_t>;

struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;
  // Every file, sub-streams after their main file.
  std::vector<TBytes> Files() const {
    std::vector<TBytes> files;
    for (int32_t i = 0; i < Streams->Count(); ++i) {
      const TCvStream* s = Streams->GetStream(i);
      files.emplace_back(s->Memory(), s->Memory() + s->Size());
      for (int32_t j = 0; j < s->SubStreamCount(); ++j) {
        const TCvStream* sub = s->GetSubStream(j);
        files.emplace_back(sub->Memory(), sub->Memory() + sub->Size());
      }
    }
    return files;
  }
  TBytes File() const {
    const TCvStream* s = Streams->GetStream(0);
    return TBytes(s->Memory(), s->Memory() + s->Size());
  }
  // A file past its 128-byte header.
  TBytes Body(int32_t AIndex = 0) const {
    const TCvStream* s = Streams->GetStream(AIndex);
    return TBytes(s->Memory() + 128, s->Memory() + s->Size());
  }
};

// A colour given as $RRGGBB.
inline TColor32 Rgb(uint32_t ARGB) { return CvColor32(uint8_t(ARGB >> 16), uint8_t(ARGB >> 8), uint8_t(ARGB)); }

// A picture through hues and brightness.
inline TBitmap32 Gradient(int32_t AWidth, int32_t AHeight) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x)
      picture.ScanLine(y)[x] = CvColor32(uint8_t(x * 255 / AWidth), uint8_t(y * 255 / AHeight),
                                         uint8_t(255 - (x + y) * 127 / (AWidth + AHeight)));
  return picture;
}

// The small picture goes straight to the engine: the screen takes its size.
inline TRun Convert(TCvDestEngine& AEngine, const TBitmap32& APicture,
                    const std::function<void(TCvDestEngineOptions&)>& ASetUp = {}) {
  TRun run;
  run.Options = AEngine.CreateOptions();
  run.Options->BeginUpdate();
  if (ASetUp) ASetUp(*run.Options);
  run.Options->EndUpdate();
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  run.Result = AEngine.Convert(&cancel, APicture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  return run;
}

inline std::function<void(TCvDestEngineOptions&)> Set(TCvPaletteType AKind, TCvPaletteMode AMode) {
  return [=](TCvDestEngineOptions& O) {
    O.SetPaletteType(AKind);
    O.SetPaletteMode(AMode);
  };
}

inline uint16_t Word(const TBytes& ABytes, size_t AOffset) {
  return uint16_t(ABytes.at(AOffset) | (ABytes.at(AOffset + 1) << 8));
}

inline TBytes ReadFile(const std::filesystem::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace western_writer_test
