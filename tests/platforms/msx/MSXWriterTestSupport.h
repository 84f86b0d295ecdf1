#pragma once
// Running an MSX writer with one file on a crafted picture in a palette mode.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvStream.h"

namespace msx_writer_test {

using TBytes = std::vector<uint8_t>;

// A conversion's options, preview and files.
struct TWriterRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;
  // The one file written.
  TBytes File() const {
    EXPECT_EQ(Streams->Count(), 1);
    const TCvStream* s = Streams->GetStream(0);
    return TBytes(s->Memory(), s->Memory() + s->Size());
  }
};

// AEngine's conversion of APicture in palette mode AMode, after ASetUp has
// set the other options.
template <class TRun = TWriterRun>
TRun RunWriter(TCvDestEngine& AEngine, const TBitmap32& APicture, TCvPaletteMode AMode,
               const std::function<void(TCvDestEngineOptions&)>& ASetUp = {}) {
  TRun run;
  run.Options = AEngine.CreateOptions();
  run.Options->BeginUpdate();
  run.Options->SetPaletteMode(AMode);
  if (ASetUp) ASetUp(*run.Options);
  run.Options->EndUpdate();
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  run.Result = AEngine.Convert(&cancel, APicture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  return run;
}

}  // namespace msx_writer_test
