#pragma once
// The Specialist writers: "384x256" (black and white, or five or eight
// colours with a colour code per 8 x 1 cell), "384x256 MX" (sixteen
// colours or gray) and "384x256 Lines" (every picture row three screen
// lines of fixed colours). All write a ".sps" file: the bitmap plane of 48
// columns of 256 bytes, then the colour plane and a mode byte, or the three
// line codes and a mode byte.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvCellPalette.h"

namespace CvSavePlatformSpecialist {

constexpr const char* SpecialistPlatformName = "Specialist";

class TCvSpecialistEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvSpecialistEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(384, 256); }
  int32_t GetCellWidth() const override { return 8; }
  void UpdatePalette() override;
};

class TCvSpecialistMXEngineOptions : public TCvSpecialistEngineOptions {
public:
  TCvSpecialistMXEngineOptions();
};

// A picture of a third of the height: each row is shown three lines high.
class TCvSpecialistLinesEngineOptions : public TCvSpecialistEngineOptions {
public:
  TCvSpecialistLinesEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(384, 86); }
  uint64_t GetPixelAspectFactor() const override { return CvMakePair(1, 3); }
};

// The bitmap plane: pixel (x, y) in bit 7 - x mod 8 of byte (x div 8) 256 + y.
class TCvSpecialistBWScreen : public TCvScreen1 {
public:
  explicit TCvSpecialistBWScreen(std::span<uint8_t> ABuffer);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// The bitmap plane, the colour plane (a code per 8 x 1 cell, laid out as
// the bitmap) and the mode byte last. Zero-fills the buffer.
class TCvSpecialistColorScreen : public TCvCellScreen {
public:
  TCvSpecialistColorScreen(std::span<uint8_t> ABuffer, uint8_t AModeByte);
  static int32_t GetBufferSize() { return 24577; }
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  int32_t GetAttr(int32_t, int32_t) const override { return 0; }
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t ACode) override;
};

// The bitmap plane, the codes of the three lines of every triplet and the
// mode byte.
class TCvSpecialistLinesColorScreen : public TCvSpecialistColorScreen {
public:
  TCvSpecialistLinesColorScreen(std::span<uint8_t> ABuffer, uint8_t ACode0, uint8_t ACode1, uint8_t ACode2,
                                uint8_t AModeByte);
  static int32_t GetBufferSize() { return 12292; }
};

// The candidates of palette mode AMode (gray, five, eight or sixteen colours).
class TCvSpecialistColorPaletteList : public TCvCellPaletteList {
public:
  TCvSpecialistColorPaletteList(const TCvPalette256* APalette, TCvPaletteMode AMode, bool ASingles);
};

class TCvSpecialistColorImage : public TCvPaperInkCellImage {
public:
  using TCvPaperInkCellImage::TCvPaperInkCellImage;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;
};

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvSpecialistEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return SpecialistPlatformName; }
  std::string GetModeName() const override { return "384x256"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

class TCvSpecialistMXEngine : public TCvSpecialistEngine {
public:
  std::string GetModeName() const override { return "384x256 MX"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvSpecialistLinesEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return SpecialistPlatformName; }
  std::string GetModeName() const override { return "384x256 Lines"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

}  // namespace CvSavePlatformSpecialist

// Files the Specialist writers in their mode order.
void RegisterSpecialistDestEngines();
