#pragma once
// Running an MSX writer on a crafted picture in a palette mode.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ReaderTestSupport.h"
#include "app/dests/CvDestEngines.h"
#include "core/CvStream.h"

namespace msx_writer_test {

using open_test::TBytes;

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

// AEngine's conversion, in palette mode AMode unless none is given, after
// ASetUp has set the other options, of the picture APicture makes for them.
template <class TRun>
TRun RunWriterOn(TCvDestEngine& AEngine, std::optional<TCvPaletteMode> AMode,
                 const std::function<void(TCvDestEngineOptions&)>& ASetUp,
                 const std::function<TBitmap32(const TCvDestEngineOptions&)>& APicture) {
  TRun run;
  run.Options = AEngine.CreateOptions();
  run.Options->BeginUpdate();
  if (AMode) run.Options->SetPaletteMode(*AMode);
  if (ASetUp) ASetUp(*run.Options);
  run.Options->EndUpdate();
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  const TBitmap32 picture = APicture(*run.Options);
  run.Result = AEngine.Convert(&cancel, picture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  return run;
}

// AEngine's conversion of APicture in palette mode AMode, after ASetUp has
// set the other options.
template <class TRun = TWriterRun>
TRun RunWriter(TCvDestEngine& AEngine, const TBitmap32& APicture, TCvPaletteMode AMode,
               const std::function<void(TCvDestEngineOptions&)>& ASetUp = {}) {
  return RunWriterOn<TRun>(AEngine, AMode, ASetUp, [&](const TCvDestEngineOptions&) { return APicture; });
}

// A picture through hues and brightness.
inline TBitmap32 Gradient(int32_t AWidth, int32_t AHeight) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x)
      picture.ScanLine(y)[x] = CvColor32(uint8_t(x * 255 / AWidth), uint8_t(y * 255 / AHeight),
                                         uint8_t(255 - (x + y) * 127 / (AWidth + AHeight)));
  return picture;
}

// AEngine's conversion of the gradient at AWidth x AHeight, or at the size
// the options make of it.
template <class TRun>
TRun RunWriterOnGradient(TCvDestEngine& AEngine, int32_t AWidth, int32_t AHeight, std::optional<TCvPaletteMode> AMode,
                         const std::function<void(TCvDestEngineOptions&)>& ASetUp) {
  return RunWriterOn<TRun>(
      AEngine, AMode,
      [&](TCvDestEngineOptions& AOptions) {
        AOptions.SetWidth(AWidth);
        AOptions.SetHeight(AHeight);
        if (ASetUp) ASetUp(AOptions);
      },
      [](const TCvDestEngineOptions& AOptions) { return Gradient(AOptions.GetWidth(), AOptions.GetHeight()); });
}

}  // namespace msx_writer_test
