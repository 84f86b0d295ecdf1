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

// Screens 5 to 7 differ only in their pixel aspect and first palette mode.
class TCvMSXRegisterEngineOptions : public TCvDestEngineOptions {
public:
  void UpdatePalette() override;

protected:
  TCvMSXRegisterEngineOptions(TCvPixelAspect AAspect, TCvPaletteMode AMode);
};

class TCvMSXScr5EngineOptions : public TCvMSXRegisterEngineOptions {
public:
  TCvMSXScr5EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 212); }
  int32_t GetMaxFixedColors() const override { return 16; }
};
// The interlaced modes store two fields, so the height is kept even.
class TCvMSXScr5InterlacedEngineOptions : public TCvMSXScr5EngineOptions {
public:
  TCvMSXScr5InterlacedEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 424); }
  void SetHeight(int32_t AValue) override { TCvMSXScr5EngineOptions::SetHeight(AValue + (AValue & 1)); }
};
class TCvMSXScr6EngineOptions : public TCvMSXRegisterEngineOptions {
public:
  TCvMSXScr6EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 212); }
  int32_t GetMaxFixedColors() const override { return 4; }
};
class TCvMSXScr6InterlacedEngineOptions : public TCvMSXScr6EngineOptions {
public:
  TCvMSXScr6InterlacedEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 424); }
  void SetHeight(int32_t AValue) override { TCvMSXScr6EngineOptions::SetHeight(AValue + (AValue & 1)); }
};
class TCvMSXScr7EngineOptions : public TCvMSXRegisterEngineOptions {
public:
  TCvMSXScr7EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 212); }
  int32_t GetMaxFixedColors() const override { return 16; }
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
// Engines. The four modes and their interlaced twins write the same three
// files and differ only in the pixel depth, the file classes and names and
// the MAG header's bytes, which a table of each mode holds; every engine
// creates the stream list when AStreams is still empty.

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

// A mode's files (defined with the engines).
struct TCvMSXBitmapFiles;

class TCvMSXBitmapEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "MSX"; }

protected:
  TCvMSXBitmapEngine(const TCvMSXBitmapFiles& AFiles, bool AInterlaced) : FFiles(AFiles), FInterlaced(AInterlaced) {}
  int32_t Bits() const;
  // Refuses a picture whose files would not open again (CheckMSXPictureSize).
  void CheckSize(const TCvDestEngineOptions& AOptions, const TBitmap32& ABitmap32) const;
  // The BSAVE image (native size only; the interlaced modes' even and odd
  // lines as two files), the GL file with its PL file (not interlaced) and
  // the MAG file with the AMAGColors colours of AMAGPalette. The registers'
  // files take the main palette and ALevels, the level set it was taken from.
  void AddStreams(TCvDestEngineOptions& AOptions, TCvStreamListPtr& AStreams, const TCvBitmapData& AScreen,
                  const TCvPaletteRGB* ALevels, const TCvPalette* AMAGPalette) const;

private:
  const TCvMSXBitmapFiles& FFiles;
  const bool FInterlaced;
};

// Screens 5 to 7: the palette registers take the mode's colours out of the
// chip's 512.
class TCvMSXRegisterBitmapEngine : public TCvMSXBitmapEngine {
public:
  // The source palettes are not used.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;

protected:
  using TCvMSXBitmapEngine::TCvMSXBitmapEngine;
};

class TCvMSXScr5Engine : public TCvMSXRegisterBitmapEngine {
public:
  TCvMSXScr5Engine() : TCvMSXScr5Engine(false) {}
  std::string GetModeName() const override { return "5 256x212x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;

protected:
  explicit TCvMSXScr5Engine(bool AInterlaced);
};
class TCvMSXScr5InterlacedEngine : public TCvMSXScr5Engine {
public:
  TCvMSXScr5InterlacedEngine() : TCvMSXScr5Engine(true) {}
  std::string GetModeName() const override { return "5 256x424x4 Interlaced"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

// The MAG file of Screen 6 needs an even width: it stores pairs of pixels.
class TCvMSXScr6Engine : public TCvMSXRegisterBitmapEngine {
public:
  TCvMSXScr6Engine() : TCvMSXScr6Engine(false) {}
  std::string GetModeName() const override { return "6 512x212x2"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;

protected:
  explicit TCvMSXScr6Engine(bool AInterlaced);
};
class TCvMSXScr6InterlacedEngine : public TCvMSXScr6Engine {
public:
  TCvMSXScr6InterlacedEngine() : TCvMSXScr6Engine(true) {}
  std::string GetModeName() const override { return "6 512x424x2 Interlaced"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvMSXScr7Engine : public TCvMSXRegisterBitmapEngine {
public:
  TCvMSXScr7Engine() : TCvMSXScr7Engine(false) {}
  std::string GetModeName() const override { return "7 512x212x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;

protected:
  explicit TCvMSXScr7Engine(bool AInterlaced);
};
class TCvMSXScr7InterlacedEngine : public TCvMSXScr7Engine {
public:
  TCvMSXScr7InterlacedEngine() : TCvMSXScr7Engine(true) {}
  std::string GetModeName() const override { return "7 512x424x4 Interlaced"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

// Screen 8 has no palette registers: its colour byte is GGGRRRBB of the
// fixed palette F (LoadMSX2Screen8Palette), which the MAG file carries.
class TCvMSXScr8Engine : public TCvMSXBitmapEngine {
public:
  TCvMSXScr8Engine() : TCvMSXScr8Engine(false) {}
  std::string GetModeName() const override { return "8 256x212x8"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;

protected:
  explicit TCvMSXScr8Engine(bool AInterlaced);
};
class TCvMSXScr8InterlacedEngine : public TCvMSXScr8Engine {
public:
  TCvMSXScr8InterlacedEngine() : TCvMSXScr8Engine(true) {}
  std::string GetModeName() const override { return "8 256x424x8 Interlaced"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

}  // namespace CvSavePlatformMSX
