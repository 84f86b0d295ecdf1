#pragma once
// The BBC Micro writers: raw screen memory of modes 0, 1, 2, 4, 5 and 8 in
// the machine's character-cell order, mode 2 with the NuLA palette as a
// ".bbc" file, and a preview of mode 1 whose four colours change from line
// to line.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"
#include "platforms/western/CvSavePlatformAppleII.h"

namespace CvSavePlatformBBCMicro {

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

// ---------------------------------------------------------------------------
// Screens: write-only views over zero-filled screen memory. A pixel row y
// lies in character row y div 8, at byte y mod 8 of each 8-byte cell; a
// character row takes (pixels a row / pixels a byte) x 8 bytes.

// 8 pixels a byte, the leftmost in bit 7; 1 is white.
class TCvBBCMicro0Screen : public TCvScreen1 {
public:
  TCvBBCMicro0Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};
using TCvBBCMicro4Screen = TCvBBCMicro0Screen;

// 4 pixels a byte: pixel s of a byte keeps value bit 1 in bit 7 - s and
// bit 0 in bit 3 - s.
class TCvBBCMicro1Screen : public TCvScreen2 {
public:
  TCvBBCMicro1Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};
using TCvBBCMicro5Screen = TCvBBCMicro1Screen;

// 2 pixels a byte: the left pixel's value bits 3..0 in bits 7, 5, 3, 1, the
// right pixel's in bits 6, 4, 2, 0.
class TCvBBCMicro2Screen : public TCvScreen4 {
public:
  TCvBBCMicro2Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};
using TCvBBCMicro8Screen = TCvBBCMicro2Screen;

// ---------------------------------------------------------------------------
// Options

class TCvBBCMicro0EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvBBCMicro0EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(640, 256); }
};
class TCvBBCMicro4EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvBBCMicro4EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 256); }
};

// Four of the eight colours: the main palette holds black/white, or the
// default four with type "Black/Red/Yellow/White", or stays empty for the
// conversion to choose; the full palette offers the eight to pick from.
class TCvBBCMicroFourColorEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvBBCMicroFourColorEngineOptions();
  void UpdatePalette() override;
};
class TCvBBCMicro1EngineOptions : public TCvBBCMicroFourColorEngineOptions {
public:
  TCvBBCMicro1EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 256); }
};
class TCvBBCMicro5EngineOptions : public TCvBBCMicroFourColorEngineOptions {
public:
  TCvBBCMicro5EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(160, 256); }
};

class TCvBBCMicro2EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvBBCMicro2EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(160, 256); }
};
class TCvBBCMicro8EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvBBCMicro8EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(80, 256); }
};

// The IIGS one-palette options (16 colours of the 4096) at mode 2's size.
class TCvBBCMicro2NuLaEngineOptions : public CvSavePlatformAppleII::TCvAppleIIGS320x200x4EngineOptions {
public:
  TCvBBCMicro2NuLaEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(160, 256); }
};

// ---------------------------------------------------------------------------
// Mode 1 with palette changes per line

// The working image of the per-line mode: every line has four of the eight
// colours, and from one line to the next at most two of them change.
class TCvBBCMicro1PCHGImage : public TCvImage {
public:
  TCvBBCMicro1PCHGImage(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions);
  // The picture in the eight colours; AScreen (may be null) receives the
  // logical colours 0..3 of the line palettes.
  std::unique_ptr<TCvBitmap4> ConvertPCHG(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions,
                                          TCvDestProgress* AProgress, TCvBitmapData* AScreen);

private:
  // At most four colours, as sRGB.
  struct TColorSet {
    int32_t Count = 0;
    std::array<TCvStdRGBColor, 4> Colors{};
    void Add(const TCvStdRGBColor& AColor) {
      if (Count < 4) Colors[size_t(Count++)] = AColor;
    }
  };

  bool ChooseInitialPalette();
  void ChooseFirstLinePalette();
  void NextLinePalette(int32_t ALine);
  void TrySets(int32_t ALine, int32_t ACount, const TCvStdRGBColor& AColor1, const TCvStdRGBColor& AColor2,
               const TCvStdRGBColor& AColor3, int32_t AFixedCount);
  void CountUsage();
  int32_t ClassifyColors();
  void LookAhead1(int32_t ALine, int32_t ACount);
  void LookAhead2(int32_t ALine, int32_t ACount);
  void LookAhead3(int32_t ALine, int32_t ACount);
  // The error of ACount rows from ALine dithered with APalette in the work image.
  double Trial(int32_t ALine, int32_t ACount, const TCvPalette256& APalette);

  const std::atomic<bool>* FCancel = nullptr;
  TCvDestEngineOptions* FOptions = nullptr;
  TCvPalette256 FPalette8;
  TCvPalette256 FCurrent;
  TCvPalette256 FBest;
  TCvPalette256 FTrial;
  TCvImage FWork;
  double FBestError = -1.0;
  std::array<int32_t, 4> FUsage{};
  TColorSet FKept;
  TColorSet FNew;
};

// ---------------------------------------------------------------------------
// Engines

class TCvBBCMicroEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "BBC Micro"; }
};

#define CV_BBC_ENGINE(NAME)                                                                                     \
  class NAME : public TCvBBCMicroEngine {                                                                       \
  public:                                                                                                       \
    std::string GetModeName() const override;                                                                   \
    std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;                                            \
    std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,           \
                                       const TCvPalette256* ASourcePalette1,                                   \
                                       const TCvPalette256* ASourcePalette2, TCvDestEngineOptions* AOptions,   \
                                       TCvDestProgress* AProgress, TCvStreamListPtr& AStreams) const override; \
  };

CV_BBC_ENGINE(TCvBBCMicro0Engine)
CV_BBC_ENGINE(TCvBBCMicro1Engine)
CV_BBC_ENGINE(TCvBBCMicro1PCHGEngine)
CV_BBC_ENGINE(TCvBBCMicro2Engine)
CV_BBC_ENGINE(TCvBBCMicro2NuLaEngine)
CV_BBC_ENGINE(TCvBBCMicro4Engine)
CV_BBC_ENGINE(TCvBBCMicro5Engine)
CV_BBC_ENGINE(TCvBBCMicro8Engine)

#undef CV_BBC_ENGINE

}  // namespace CvSavePlatformBBCMicro

// Files the BBC Micro writers in their mode order.
void RegisterBBCMicroEngines();
