#pragma once
// The Elektronika KR-04 writers: a black-and-white mode up to 480 x 224 and
// two four-colour modes up to 240 x 224 (the fixed colours black, blue,
// green and red, or four of the 64 EGA colours stored in the header), each
// also with two alternating frames. Every mode writes one ".krs" file: the
// header, then one or two frames of top-down lines, each padded to a whole
// byte, the leftmost pixel in the lowest bits.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"

namespace CvSavePlatformElektronikaKR04 {

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

// ---------------------------------------------------------------------------
// Palettes (each clears APalette first)

// Black, blue, green, red.
void GetKR04BRGBPalette(TCvPalette256& APalette);
// The 16 pair mixes of the BRGB colours, entry i * 4 + j.
void GetKR04BRGBMixPalette(int32_t AMaxFlickering, TCvPalette256& APalette);
// The grays 0, 85, 170, 255.
void GetKR04GrayPalette(TCvPalette256& APalette);
// The EGA colours nearest to the corners of the colour cube, sorted by luminance.
void GetKR04EGACornerPalette(TCvPalette256& APalette);
// The 2-bit level code of a channel value 0, 85, 170 or 255; another value
// raises the system error 87.
uint8_t KR04LevelCode(uint8_t ALevel);
// ORs the level codes of APalette's entries into the header's three level
// bytes of AData (a whole file); more than four entries, or a channel off
// the four levels, raise the system error 87.
void WriteKR04Levels(std::span<uint8_t> AData, const TCvPalette256& APalette);

// ---------------------------------------------------------------------------
// Screens: write-only views over a whole ".krs" file (header included),
// which the constructor writes.

class TCvElektronikaKR04BWScreen : public TCvScreen1 {
public:
  TCvElektronikaKR04BWScreen(int32_t AWidth, int32_t AHeight, int32_t AFillIndex, std::span<uint8_t> AData);
  static int64_t GetSize(int32_t AWidth, int32_t AHeight);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// Receives frame 0 * 2 + frame 1.
class TCvElektronikaKR04BWGigaScreen : public TCvScreen2 {
public:
  TCvElektronikaKR04BWGigaScreen(int32_t AWidth, int32_t AHeight, int32_t AFillIndex, std::span<uint8_t> AData);
  static int64_t GetSize(int32_t AWidth, int32_t AHeight);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

class TCvElektronikaKR04BRGBScreen : public TCvScreen2 {
public:
  TCvElektronikaKR04BRGBScreen(int32_t AWidth, int32_t AHeight, int32_t AFillIndex, std::span<uint8_t> AData);
  static int64_t GetSize(int32_t AWidth, int32_t AHeight);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// Receives i * N + j of the two-frame dithering: colour i goes to frame 0,
// j to frame 1. N is the count of base colours the dithering pairs (4
// unless set).
class TCvElektronikaKR04BRGBGigaScreen : public TCvScreen4 {
public:
  TCvElektronikaKR04BRGBGigaScreen(int32_t AWidth, int32_t AHeight, int32_t AFillIndex, std::span<uint8_t> AData);
  static int64_t GetSize(int32_t AWidth, int32_t AHeight);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  // A count outside 1..4 is an internal error.
  void SetBaseCount(int32_t ACount);

private:
  int32_t FBaseCount = 4;
};

class TCvElektronikaKR04EGAScreen : public TCvElektronikaKR04BRGBScreen {
public:
  TCvElektronikaKR04EGAScreen(int32_t AWidth, int32_t AHeight, int32_t AFillIndex, std::span<uint8_t> AData);
};

class TCvElektronikaKR04EGAGigaScreen : public TCvElektronikaKR04BRGBGigaScreen {
public:
  TCvElektronikaKR04EGAGigaScreen(int32_t AWidth, int32_t AHeight, int32_t AFillIndex, std::span<uint8_t> AData);
};

// ---------------------------------------------------------------------------
// Options

class TCvElektronikaKR04BWEngineOptions : public TCvDestEngineOptions {
public:
  TCvElektronikaKR04BWEngineOptions();
  uint64_t GetMaxSize() const override { return CvMakePair(480, 224); }
  uint64_t GetDefaultSize() const override { return CvMakePair(480, 224); }
};

class TCvElektronikaKR04BRGBEngineOptions : public TCvDestEngineOptions {
public:
  TCvElektronikaKR04BRGBEngineOptions();
  uint64_t GetMaxSize() const override { return CvMakePair(240, 224); }
  uint64_t GetDefaultSize() const override { return CvMakePair(240, 224); }
};

// The main palette: the 16 BRGB pair mixes.
class TCvElektronikaKR04BRGBGigaEngineOptions : public TCvElektronikaKR04BRGBEngineOptions {
public:
  void UpdatePalette() override;
};

// The full palette: the 64 EGA colours.
class TCvElektronikaKR04EGAEngineOptions : public TCvDestEngineOptions {
public:
  TCvElektronikaKR04EGAEngineOptions();
  uint64_t GetMaxSize() const override { return CvMakePair(240, 224); }
  uint64_t GetDefaultSize() const override { return CvMakePair(240, 224); }
  void UpdatePalette() override;
};

// The main palette: the 16 gray mixes in "Gray", else empty; a mode the
// panel does not offer raises the system error 87.
class TCvElektronikaKR04EGAGigaEngineOptions : public TCvElektronikaKR04EGAEngineOptions {
public:
  void UpdatePalette() override;
};

// ---------------------------------------------------------------------------
// Engines, in registration order

class TCvElektronikaKR04Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Elektronika KR-04"; }
};

#define CV_KR04_ENGINE(NAME)                                                                                    \
  class NAME : public TCvElektronikaKR04Engine {                                                                \
  public:                                                                                                       \
    std::string GetModeName() const override;                                                                   \
    std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;                                            \
    std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,           \
                                       const TCvPalette256* ASourcePalette1,                                   \
                                       const TCvPalette256* ASourcePalette2, TCvDestEngineOptions* AOptions,   \
                                       TCvDestProgress* AProgress, TCvStreamListPtr& AStreams) const override; \
  };

CV_KR04_ENGINE(TCvElektronikaKR04EGAEngine)
CV_KR04_ENGINE(TCvElektronikaKR04EGAGigaEngine)
CV_KR04_ENGINE(TCvElektronikaKR04BRGBEngine)
CV_KR04_ENGINE(TCvElektronikaKR04BRGBGigaEngine)
CV_KR04_ENGINE(TCvElektronikaKR04BWEngine)
CV_KR04_ENGINE(TCvElektronikaKR04BWGigaEngine)

#undef CV_KR04_ENGINE

}  // namespace CvSavePlatformElektronikaKR04

// Files the six writers in their order.
void RegisterElektronikaKR04Engines();
