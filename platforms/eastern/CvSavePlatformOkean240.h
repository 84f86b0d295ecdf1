#pragma once
// The Okean-240 writers: 256 x 256 in four colours of one of seven fixed
// palettes (four of them on one of eight backgrounds) and 512 x 256 in
// black and white, each also with two alternating frames. The screen is
// stored column by column (8 pixels wide, one byte a line); the colour
// files end in a byte with the palette and background numbers. "Auto"
// searches the palette, the background or both by trial dithering on the
// job pool.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "app/dests/CvDestEngines.h"
#include "app/dests/CvDestPaletteSearch.h"
#include "core/CvBitmap.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"
#include "core/CvThreadJob.h"

namespace CvSavePlatformOkean240 {

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

// The (1-based palette, background) pairs tried when both are "Auto".
extern const std::array<std::pair<int32_t, int32_t>, 35> OkeanPalettePairs;

// ---------------------------------------------------------------------------
// Screens: write-only views over a whole ".oks" file.

// Colour index bit 0 in plane 0 (c * 512 + y), bit 1 in plane 1 (+ 256).
// The constructor stores the palette byte in the file's last byte.
class TCvOkean1Screen : public TCvScreen2 {
public:
  TCvOkean1Screen(int32_t AWidth, int32_t AHeight, uint8_t APaletteByte, std::span<uint8_t> AData);
  static int64_t GetSize(int32_t, int32_t) { return 16385; }
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// Receives i * 4 + j: colour i into the first screen, j into the second.
class TCvOkean2Screen : public TCvScreen2 {
public:
  TCvOkean2Screen(int32_t AWidth, int32_t AHeight, uint8_t APaletteByte, std::span<uint8_t> AData);
  static int64_t GetSize(int32_t, int32_t) { return 32769; }
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// Pixel (x, y): bit x mod 8 of byte (x div 8) * 256 + y.
class TCvOkeanMonoScreen : public TCvScreen1 {
public:
  TCvOkeanMonoScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData);
  static int64_t GetSize(int32_t, int32_t) { return 16384; }
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// Receives frame 0 * 2 + frame 1 and stores frame 1 first.
class TCvOkeanMono2Screen : public TCvScreen1 {
public:
  TCvOkeanMono2Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData);
  static int64_t GetSize(int32_t, int32_t) { return 32768; }
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// ---------------------------------------------------------------------------
// Options. The palette index is 0 "Auto" or palette 1..7; the border
// colour index is the background, 0 "Auto" or 1..8 for backgrounds 0..7.
// A conversion leaves the palette number n (0..6) as palette index and,
// after a colour conversion, the background b (0..7) as border colour index.

class TCvOkeanEngineOptions : public TCvDestEngineOptions {
public:
  explicit TCvOkeanEngineOptions(bool AGigascreen = false);
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 256); }
  // The chosen palette (its pair mixes in the gigascreen mode); empty for "Auto".
  void UpdatePalette() override;
  bool Gigascreen() const { return FGigascreen; }

private:
  bool FGigascreen;
};

class TCvOkean1EngineOptions : public TCvOkeanEngineOptions {};

class TCvOkean2EngineOptions : public TCvOkeanEngineOptions {
public:
  TCvOkean2EngineOptions() : TCvOkeanEngineOptions(true) {}
};

class TCvOkeanMonoEngineOptions : public TCvDestEngineOptions {
public:
  TCvOkeanMonoEngineOptions();
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 256); }
};

// ---------------------------------------------------------------------------
// The "Auto" search

// What is searched: kind 0 the 35 pairs, kind 1 the palettes 1..7 on
// background Background, kind 2 the backgrounds 0..7 of palette Palette.
struct TCvOkeanSearch {
  int32_t Kind = 0;
  int32_t Palette = 0;
  int32_t Background = 0;
  bool Mixes = false;  // trials on the pair mixes (the gigascreen mode)
  int32_t MaxFlickering = 100;  // their luminance limit
  // Candidate count and the first candidate's number.
  int32_t Count() const { return Kind == 0 ? 35 : (Kind == 1 ? 7 : 8); }
  int32_t First() const { return Kind == 1 ? 1 : 0; }
  // The palette (1..7) and background (0..7) of candidate ACandidate.
  void Candidate(int32_t ACandidate, int32_t& APalette, int32_t& ABackground) const;
  // APalette := the colours candidate ACandidate is tried with.
  void Load(int32_t ACandidate, TCvPalette256& APalette, TCvPalette256& AScratch) const;
};

using TCvOkean1EngineJob = TCvPaletteSearchJob<TCvOkeanSearch>;

// The search's winner: serially with one processor, else on the job pool.
int32_t FindBestOkeanCandidate(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                               TCvDestEngineOptions& AOptions, const TCvOkeanSearch& ASearch,
                               TCvDestProgress* AProgress);

// ---------------------------------------------------------------------------
// Engines, in registration order

class TCvOkeanEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Okean-240"; }
};

#define CV_OKEAN_ENGINE(NAME)                                                                                   \
  class NAME : public TCvOkeanEngine {                                                                          \
  public:                                                                                                       \
    std::string GetModeName() const override;                                                                   \
    std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;                                            \
    std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,           \
                                       const TCvPalette256* ASourcePalette1,                                   \
                                       const TCvPalette256* ASourcePalette2, TCvDestEngineOptions* AOptions,   \
                                       TCvDestProgress* AProgress, TCvStreamListPtr& AStreams) const override; \
  };

CV_OKEAN_ENGINE(TCvOkean1Engine)
CV_OKEAN_ENGINE(TCvOkean2Engine)
CV_OKEAN_ENGINE(TCvOkeanMonoEngine)
CV_OKEAN_ENGINE(TCvOkeanMono2Engine)

#undef CV_OKEAN_ENGINE

}  // namespace CvSavePlatformOkean240

// Files the four writers in their order.
void RegisterOkean240Engines();
