#pragma once
// The SymbOS writers: ".sgx" graphic files of 4-colour tiles (black and
// white or four grays, in the Amstrad CPC mode 1 byte layout) or 16-colour
// tiles, for any size ("Common") or a machine's screen size.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "platforms/other/CvSaveModeClasses.h"
#include "core/CvBitmap.h"
#include "core/CvStream.h"

namespace CvSavePlatformSymbOS {

constexpr const char* SymbOSPlatformName = "SymbOS";

// ---------------------------------------------------------------------------
// Options

// Any size; in colour an odd width grows by one, since a 16-colour tile
// holds whole bytes of two pixels.
class TCvSymbOSEngineOptions : public TCvDestEngineOptions {
public:
  TCvSymbOSEngineOptions();
  void SetWidth(int32_t AValue) override;
  void SetPaletteType(TCvPaletteType AValue) override;
  void SetPaletteMode(TCvPaletteMode AValue) override;
  void UpdatePalette() override;
};

class TCvSymbOSFixedSizeEngineOptions : public TCvSymbOSEngineOptions {
public:
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
};

#define CV_SYMBOS_OPTIONS(NAME)                      \
  class NAME : public TCvSymbOSFixedSizeEngineOptions { \
  public:                                            \
    NAME();                                          \
    uint64_t GetDefaultSize() const override;        \
  };

CV_SYMBOS_OPTIONS(TCvSymbOSAmstradCPC320x200x2EngineOptions)
CV_SYMBOS_OPTIONS(TCvSymbOSAmstradCPC640x200x1EngineOptions)
CV_SYMBOS_OPTIONS(TCvSymbOSAmstradPCW720x256x1EngineOptions)
CV_SYMBOS_OPTIONS(TCvSymbOSAmstradNC480x128x1EngineOptions)
CV_SYMBOS_OPTIONS(TCvSymbOSMSX256x212x4EngineOptions)
CV_SYMBOS_OPTIONS(TCvSymbOSMSX512x212x2EngineOptions)
CV_SYMBOS_OPTIONS(TCvSymbOSMSX512x212x4EngineOptions)

#undef CV_SYMBOS_OPTIONS

// ---------------------------------------------------------------------------
// Screens: pixel indices in a buffer of their own, written out as tiles.

struct TCvSymbOSScreenBuffer {
  explicit TCvSymbOSScreenBuffer(size_t ASize) : FBuffer(ASize, 0) {}
  std::vector<uint8_t> FBuffer;
};

class TCvSymbOSScreen2 : private TCvSymbOSScreenBuffer, public TCvScreen2 {
public:
  TCvSymbOSScreen2(int32_t AWidth, int32_t AHeight, bool AMono);
  // With the mono flag every colour but 0 is stored as 3 (white).
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  void WriteToStream(TCvStream& AStream) const;

private:
  bool FMono;
};

class TCvSymbOSScreen4 : private TCvSymbOSScreenBuffer, public TCvScreen4 {
public:
  TCvSymbOSScreen4(int32_t AWidth, int32_t AHeight);
  void WriteToStream(TCvStream& AStream) const;
};

// ---------------------------------------------------------------------------
// Engines

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvSymbOSEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return SymbOSPlatformName; }
  std::string GetModeName() const override { return "Common"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

CV_MODE_CLASS(TCvSymbOSAmstradCPC320x200x2Engine, TCvSymbOSEngine)
CV_MODE_CLASS(TCvSymbOSAmstradCPC640x200x1Engine, TCvSymbOSEngine)
CV_MODE_CLASS(TCvSymbOSAmstradPCW720x256x1Engine, TCvSymbOSEngine)
CV_MODE_CLASS(TCvSymbOSAmstradNC480x128x1Engine, TCvSymbOSEngine)
CV_MODE_CLASS(TCvSymbOSMSX256x212x4Engine, TCvSymbOSEngine)
CV_MODE_CLASS(TCvSymbOSMSX512x212x2Engine, TCvSymbOSEngine)
CV_MODE_CLASS(TCvSymbOSMSX512x212x4Engine, TCvSymbOSEngine)

}  // namespace CvSavePlatformSymbOS

// Files the SymbOS writers in their mode order.
void RegisterSymbOSDestEngines();
