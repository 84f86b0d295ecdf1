#pragma once
// Running a writer on a crafted picture in the writer tests of the ZX family.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformZX.h"

namespace writer_test {

struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;

  // The bytes of the stream with extension AExtension; empty when none.
  std::vector<uint8_t> File(const std::string& AExtension) const {
    EXPECT_TRUE(Streams);
    if (!Streams) return {};
    for (int32_t i = 0; i < Streams->Count(); ++i)
      if (Streams->GetExtension(i) == AExtension) {
        const TCvStream* s = Streams->GetStream(i);
        return std::vector<uint8_t>(s->Memory(), s->Memory() + s->Size());
      }
    ADD_FAILURE() << "no stream " << AExtension;
    return {};
  }
};

inline TRun RunWriter(TCvDestEngine& AEngine, const TBitmap32& APicture,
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

// ZX colour AColor (0..15) of the "Linear" type, whose bright levels are 0 and 255.
inline TColor32 Colour32(int32_t AColor) {
  const TCvStdRGBColor c = CvPlatformZxSpectrum::ZxSpectrumColor(TCvPaletteType::ptColoredLinear, AColor);
  return CvColor32(c.R, c.G, c.B);
}

// Fills the AWidth x AHeight block at (AX, AY) with AColor.
inline void Fill(TBitmap32& APicture, int32_t AX, int32_t AY, int32_t AWidth, int32_t AHeight, TColor32 AColor) {
  for (int32_t y = AY; y < AY + AHeight; ++y)
    for (int32_t x = AX; x < AX + AWidth; ++x) APicture.ScanLine(y)[x] = AColor;
}

struct TByte {
  size_t Offset;
  uint8_t Value;
};

inline void ExpectBytes(const std::vector<uint8_t>& AFile, std::initializer_list<TByte> ABytes) {
  for (const TByte& b : ABytes) {
    ASSERT_LT(b.Offset, AFile.size());
    EXPECT_EQ(int(AFile[b.Offset]), int(b.Value)) << "byte " << b.Offset;
  }
}

}  // namespace writer_test
