#pragma once
// The writers of the MSX2 bitmap modes: Screen 5 (256 x 212, 16 of 512
// colours), Screen 6 (512 x 212, 4 of 512), Screen 7 (512 x 212, 16 of 512)
// and Screen 8 (256 x 212, the fixed 256 colours), each also interlaced with
// twice the lines. A conversion gives the preview and up to three files:
// the BSAVE video-memory image (native size only), the GL picture with its
// PL palette (not for the interlaced modes) and a MAG file.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"
#include "core/CvStream.h"

namespace CvSavePlatformMSX {

// ---------------------------------------------------------------------------
// The palette modes of the writers with palette registers (Screens 5 to 7
// and the V9990's BP2, BP4 and BP6).

// A fixed palette of more than AMaxColors colours raises an error naming
// the limit: the palette the modes build keeps every fixed colour.
void CheckFixedPalette(const TCvDestEngineOptions& AOptions, int32_t AMaxColors);

// The palette of at most AMaxColors colours of the level set ALevelType
// (made into ALevels, with its grays in the gray mode) by the options'
// palette mode, left in the options' main palette, and the picture dithered
// into AScreen; returns the preview. Modes: black/white, gray, colour, the
// two bright modes (four colours only) and, with ACustom, custom; any other
// raises "Internal error".
std::unique_ptr<TCvBitmap> DitherToRegisterPalette(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                   TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                                   int32_t AMaxColors, TCvBitmapData& AScreen,
                                                   TCvPaletteType ALevelType, bool ACustom,
                                                   std::unique_ptr<TCvPaletteRGB>& ALevels);

// ---------------------------------------------------------------------------
// Options. The palette modes of Screens 5 to 7 choose among the chip's 512
// colours, which the full palette holds (rebuilt with the palette type).

class TCvMSXScr5EngineOptions : public TCvDestEngineOptions {
public:
  TCvMSXScr5EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 212); }
  void UpdatePalette() override;
};
// The interlaced modes store two fields, so the height is kept even.
class TCvMSXScr5InterlacedEngineOptions : public TCvMSXScr5EngineOptions {
public:
  TCvMSXScr5InterlacedEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 424); }
  void SetHeight(int32_t AValue) override { TCvMSXScr5EngineOptions::SetHeight(AValue + (AValue & 1)); }
};
class TCvMSXScr6EngineOptions : public TCvDestEngineOptions {
public:
  TCvMSXScr6EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 212); }
  void UpdatePalette() override;
};
class TCvMSXScr6InterlacedEngineOptions : public TCvMSXScr6EngineOptions {
public:
  TCvMSXScr6InterlacedEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 424); }
  void SetHeight(int32_t AValue) override { TCvMSXScr6EngineOptions::SetHeight(AValue + (AValue & 1)); }
};
class TCvMSXScr7EngineOptions : public TCvDestEngineOptions {
public:
  TCvMSXScr7EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 212); }
  void UpdatePalette() override;
};
class TCvMSXScr7InterlacedEngineOptions : public TCvMSXScr7EngineOptions {
public:
  TCvMSXScr7InterlacedEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 424); }
  void SetHeight(int32_t AValue) override { TCvMSXScr7EngineOptions::SetHeight(AValue + (AValue & 1)); }
};
class TCvMSXScr8EngineOptions : public TCvDestEngineOptions {
public:
  TCvMSXScr8EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 212); }
};
class TCvMSXScr8InterlacedEngineOptions : public TCvMSXScr8EngineOptions {
public:
  TCvMSXScr8InterlacedEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 424); }
  void SetHeight(int32_t AValue) override { TCvMSXScr8EngineOptions::SetHeight(AValue + (AValue & 1)); }
};

// ---------------------------------------------------------------------------
// Engines. Each mode's engine adds three stream operations that its
// interlaced twin overrides; Convert reaches them virtually. Every operation
// creates the stream list when AStreams is still empty.

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvMSXScr5Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "MSX"; }
  std::string GetModeName() const override { return "5 256x212x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  // The source palettes are not used.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
  // The BSAVE image, only when AScreen has the native size.
  virtual void AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                               const TCvBitmapData& AScreen, const TCvPaletteRGB& APaletteRGB) const;
  // The GL file with its PL file.
  virtual void AddGLStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams, const TCvBitmapData& AScreen,
                           const TCvPaletteRGB& APaletteRGB) const;
  virtual void AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                            const TCvBitmapData& AScreen) const;
};
class TCvMSXScr5InterlacedEngine : public TCvMSXScr5Engine {
public:
  std::string GetModeName() const override { return "5 256x424x4 Interlaced"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  void AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams, const TCvBitmapData& AScreen,
                       const TCvPaletteRGB& APaletteRGB) const override;
  void AddGLStream(TCvDestEngineOptions*, TCvStreamListPtr&, const TCvBitmapData&,
                   const TCvPaletteRGB&) const override {}
  void AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                    const TCvBitmapData& AScreen) const override;
};

class TCvMSXScr6Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "MSX"; }
  std::string GetModeName() const override { return "6 512x212x2"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
  virtual void AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                               const TCvBitmapData& AScreen, const TCvPaletteRGB& APaletteRGB) const;
  virtual void AddGLStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams, const TCvBitmapData& AScreen,
                           const TCvPaletteRGB& APaletteRGB) const;
  // Only for an even width: MAG stores Screen 6 as pairs of pixels.
  virtual void AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                            const TCvBitmapData& AScreen) const;
};
class TCvMSXScr6InterlacedEngine : public TCvMSXScr6Engine {
public:
  std::string GetModeName() const override { return "6 512x424x2 Interlaced"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  void AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams, const TCvBitmapData& AScreen,
                       const TCvPaletteRGB& APaletteRGB) const override;
  void AddGLStream(TCvDestEngineOptions*, TCvStreamListPtr&, const TCvBitmapData&,
                   const TCvPaletteRGB&) const override {}
  void AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                    const TCvBitmapData& AScreen) const override;
};

class TCvMSXScr7Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "MSX"; }
  std::string GetModeName() const override { return "7 512x212x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
  virtual void AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                               const TCvBitmapData& AScreen, const TCvPaletteRGB& APaletteRGB) const;
  virtual void AddGLStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams, const TCvBitmapData& AScreen,
                           const TCvPaletteRGB& APaletteRGB) const;
  virtual void AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                            const TCvBitmapData& AScreen) const;
};
class TCvMSXScr7InterlacedEngine : public TCvMSXScr7Engine {
public:
  std::string GetModeName() const override { return "7 512x424x4 Interlaced"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  void AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams, const TCvBitmapData& AScreen,
                       const TCvPaletteRGB& APaletteRGB) const override;
  void AddGLStream(TCvDestEngineOptions*, TCvStreamListPtr&, const TCvBitmapData&,
                   const TCvPaletteRGB&) const override {}
  void AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                    const TCvBitmapData& AScreen) const override;
};

// Screen 8 has no palette registers: its colour byte is GGGRRRBB of the
// fixed palette F (LoadMSX2Screen8Palette), which the MAG file carries.
class TCvMSXScr8Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "MSX"; }
  std::string GetModeName() const override { return "8 256x212x8"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
  virtual void AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                               const TCvBitmapData& AScreen) const;
  virtual void AddGLStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                           const TCvBitmapData& AScreen) const;
  virtual void AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams, const TCvBitmapData& AScreen,
                            const TCvPalette256& APalette) const;
};
class TCvMSXScr8InterlacedEngine : public TCvMSXScr8Engine {
public:
  std::string GetModeName() const override { return "8 256x424x8 Interlaced"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  void AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                       const TCvBitmapData& AScreen) const override;
  void AddGLStream(TCvDestEngineOptions*, TCvStreamListPtr&, const TCvBitmapData&) const override {}
  void AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams, const TCvBitmapData& AScreen,
                    const TCvPalette256& APalette) const override;
};

}  // namespace CvSavePlatformMSX
