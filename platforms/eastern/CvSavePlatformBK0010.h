#pragma once
// The BK-0010/0011 writers: the 256 x 256 four-colour screen with one of
// the 16 fixed palettes (chosen by the user or by trying them all), with a
// palette per line, and as two alternating frames; the 512 x 256 black-and-
// white screen, also as two frames. A ".bks" file is the screen bytes
// followed by the palette number(s); palette 0 and the black-and-white
// screen are also written as BK-0010 ".bin" (with a load header) and ".pic".
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "app/dests/CvDestPaletteSearch.h"
#include "core/CvBitmap.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"
#include "core/CvThreadJob.h"
#include "reduction/CvPCHGImage.h"

namespace CvSavePlatformBK0010 {

constexpr const char* BKPlatformName = "BK-0011";

// ---------------------------------------------------------------------------
// Options: every BK picture has its native size.

class TCvBKEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  explicit TCvBKEngineOptions(bool AGigascreen = false);
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 256); }
  // Empty for "Auto" (until a conversion reports its palette), else the
  // chosen palette, or its 16 two-frame mixes.
  void UpdatePalette() override;
  bool Gigascreen() const { return FGigascreen; }

private:
  bool FGigascreen;
};

class TCvBK1EngineOptions : public TCvBKEngineOptions {
public:
  TCvBK1EngineOptions() : TCvBKEngineOptions(false) {}
};

class TCvBK2EngineOptions : public TCvBKEngineOptions {
public:
  TCvBK2EngineOptions() : TCvBKEngineOptions(true) {}
};

class TCvBK1PCHGEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvBK1PCHGEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 256); }
  // Every colour a line may show.
  void UpdatePalette() override;
};

class TCvBKMonoEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvBKMonoEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 256); }
};

// ---------------------------------------------------------------------------
// Screens: views over a ".bks" body, 64 bytes a line, the leftmost pixel in
// the lowest bits of a byte.

// Four colours; the palette number stands behind the pixels.
class TCvBK1Screen : public TCvScreen2 {
public:
  TCvBK1Screen(std::span<uint8_t> ABody, uint8_t APaletteNumber);
  static int32_t GetSize(int32_t = 0, int32_t = 0) { return 16385; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// Two four-colour frames; a value i * 4 + j puts i into the first and j
// into the second. The palette number follows twice.
class TCvBK2Screen : public TCvScreen2 {
public:
  TCvBK2Screen(std::span<uint8_t> ABody, uint8_t APaletteNumber);
  static int32_t GetSize(int32_t = 0, int32_t = 0) { return 32770; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

class TCvBKMonoScreen : public TCvScreen1 {
public:
  explicit TCvBKMonoScreen(std::span<uint8_t> ABody);
  static int32_t GetSize(int32_t = 0, int32_t = 0) { return 16384; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// Two black-and-white frames; a value a * 2 + b puts a into the first and
// b into the second.
class TCvBKMono2Screen : public TCvScreen2 {
public:
  explicit TCvBKMono2Screen(std::span<uint8_t> ABody);
  static int32_t GetSize(int32_t = 0, int32_t = 0) { return 32768; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// ---------------------------------------------------------------------------
// The per-line palette image: every line takes the candidate palette with
// the least trial error, and its number goes to the next byte at the cursor.

class TCvBK1PCHGImage : public TCvPCHGFixedPaletteImage {
public:
  TCvBK1PCHGImage(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions);
  void FillPalettes(TCvPalette256List* AList) override;
  void SelectLinePalette(int32_t ALine, int32_t AIndex, TCvPalette256* APalette) override;
  // ALineBytes receives the 256 line palette numbers.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions,
                                     TCvDestProgress* AProgress, TCvBitmapData* AScreen,
                                     std::span<uint8_t> ALineBytes);

private:
  bool FOrdered;
  std::span<uint8_t> FLineBytes;
  size_t FCursor = 0;
};

// ---------------------------------------------------------------------------
// The "Auto" palette search: one job per chunk of candidate positions.

// The candidate palette numbers (1..16) "Auto" tries with the options' method.
std::span<const int32_t> BK0011AutoCandidates(const TCvDestEngineOptions& AOptions);

// The candidates of the search: positions in Palettes, each palette tried as
// it is or, in the two-frame mode, through its mixes.
struct TCvBKCandidates {
  std::span<const int32_t> Palettes;
  bool Mixes;
  int32_t MaxFlickering;
  void Load(int32_t ACandidate, TCvPalette256& APalette, TCvPalette256& AScratch) const;
};

using TCvBK1EngineJob = TCvPaletteSearchJob<TCvBKCandidates>;
using TCvBK2EngineJob = TCvPaletteSearchJob<TCvBKCandidates>;

// ---------------------------------------------------------------------------
// Engines

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvBKEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return BKPlatformName; }
};

#define CV_BK_ENGINE(NAME)                                                                                      \
  class NAME : public TCvBKEngine {                                                                             \
  public:                                                                                                       \
    std::string GetModeName() const override;                                                                   \
    std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;                                            \
    std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,           \
                                       const TCvPalette256* ASourcePalette1,                                   \
                                       const TCvPalette256* ASourcePalette2, TCvDestEngineOptions* AOptions,   \
                                       TCvDestProgress* AProgress, TCvStreamListPtr& AStreams) const override; \
  };

CV_BK_ENGINE(TCvBK1Engine)
CV_BK_ENGINE(TCvBK1PCHGEngine)
CV_BK_ENGINE(TCvBK2Engine)
CV_BK_ENGINE(TCvBKMonoEngine)
CV_BK_ENGINE(TCvBKMono2Engine)

#undef CV_BK_ENGINE

// The palette number (1..16) with the least error on AImage among the
// "Auto" candidates: serially with one processor, else on the job pool.
// AMixes judges each through its two-frame mixes.
int32_t FindBestBK0011Palette(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                              TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress, bool AMixes);

}  // namespace CvSavePlatformBK0010

// Files the BK-0011 writers in their mode order.
void RegisterBK0010DestEngines();
