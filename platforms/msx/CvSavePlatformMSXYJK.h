#pragma once
// The YJK writers of the platform "MSX" (V9958, MSX2+): Screen 12 codes
// every group of four pixels in YJK, Screen 10 in YJK with even Y only or in
// YJK+YAE, where single pixels may take one of 16 palette colours. Each
// writes the BSAVE screen image (when the picture has the mode's native
// size), the GL file (non-interlaced modes) and a MAG file.
#include <atomic>
#include <memory>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvPaletteRGB.h"
#include "core/CvStream.h"
#include "platforms/msx/CvPlatformMSX.h"
#include "platforms/msx/CvSavePlatformMSX.h"

namespace CvSavePlatformMSX {

// --- Options: native width 256, widths rounded up to a multiple of 4 (a
// YJK group), interlaced heights to an even number ---

class TCvMSXScr10EngineOptions : public TCvDestEngineOptions {
public:
  TCvMSXScr10EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 212); }
  void SetWidth(int32_t AValue) override;
  // With YJK+YAE the full palette is the 512 colours a palette entry can take.
  void UpdatePalette() override;
};

class TCvMSXScr10InterlacedEngineOptions : public TCvMSXScr10EngineOptions {
public:
  TCvMSXScr10InterlacedEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 424); }
  void SetHeight(int32_t AValue) override;
};

class TCvMSXScr12EngineOptions : public TCvDestEngineOptions {
public:
  TCvMSXScr12EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 212); }
  void SetWidth(int32_t AValue) override;
};

class TCvMSXScr12InterlacedEngineOptions : public TCvMSXScr12EngineOptions {
public:
  TCvMSXScr12InterlacedEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 424); }
  void SetHeight(int32_t AValue) override;
};

// --- Screen images: 256-byte lines of a 256 x 212 (or x 424) screen ---

class TCvMSXBaseScr10ScreenMS : public TCvMSXBaseScreenMS {
protected:
  using TCvMSXBaseScreenMS::TCvMSXBaseScreenMS;
};
class TCvMSXBaseScr12ScreenMS : public TCvMSXBaseScreenMS {
protected:
  using TCvMSXBaseScreenMS::TCvMSXBaseScreenMS;
};

// "sca", 64167 bytes, with the palette block at 64135 in V9958 levels.
class TCvMSXScr10ScreenMS : public TCvMSXBaseScr10ScreenMS {
public:
  TCvMSXScr10ScreenMS(const TCvBitmapData& AScreen, const TCvPalette* APalette, const TCvPaletteRGB& ALevels);
};
// "sca" with the even lines and the palette block, "s1a" (54279 bytes) with the odd lines.
class TCvMSXScr10InterlacedScreenMS0 : public TCvMSXBaseScr10ScreenMS {
public:
  TCvMSXScr10InterlacedScreenMS0(const TCvBitmapData& AScreen, const TCvPalette* APalette,
                                 const TCvPaletteRGB& ALevels);
};
class TCvMSXScr10InterlacedScreenMS1 : public TCvMSXBaseScr10ScreenMS {
public:
  TCvMSXScr10InterlacedScreenMS1(const TCvBitmapData& AScreen, const TCvPalette* APalette,
                                 const TCvPaletteRGB& ALevels);
};
// "scc", 64167 bytes, no palette.
class TCvMSXScr12ScreenMS : public TCvMSXBaseScr10ScreenMS {
public:
  explicit TCvMSXScr12ScreenMS(const TCvBitmapData& AScreen);
};
// "scc" and "s1c", 54279 bytes each: the even and the odd lines.
class TCvMSXScr12InterlacedScreenMS0 : public TCvMSXBaseScr12ScreenMS {
public:
  explicit TCvMSXScr12InterlacedScreenMS0(const TCvBitmapData& AScreen);
};
class TCvMSXScr12InterlacedScreenMS1 : public TCvMSXBaseScr12ScreenMS {
public:
  explicit TCvMSXScr12InterlacedScreenMS1(const TCvBitmapData& AScreen);
};

// --- Engines ---

// "10 256x212x12": palette type YJK codes even Y only; YJK+YAE adds an
// optimised 16-colour palette, left in the options' main palette.
class TCvMSXScr10Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "MSX"; }
  std::string GetModeName() const override { return "10 256x212x12"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
  // Each creates the list when it is still empty. The screen image needs the
  // mode's native size; GL and MAG files take any size.
  virtual void AddScreenStream(const TCvDestEngineOptions& AOptions, std::unique_ptr<TCvStreamList>& AStreams,
                               const CvPlatformMSX::TCvMSXScreen8& AScreen, const TCvPaletteRGB& ALevels) const;
  virtual void AddGLStream(const TCvDestEngineOptions& AOptions, std::unique_ptr<TCvStreamList>& AStreams,
                           const CvPlatformMSX::TCvMSXScreen8& AScreen, const TCvPaletteRGB& ALevels) const;
  virtual void AddMAGStream(const TCvDestEngineOptions& AOptions, std::unique_ptr<TCvStreamList>& AStreams,
                            const CvPlatformMSX::TCvMSXScreen8& AScreen) const;
  // Whether AddGLStream writes a file: its reader limits the size.
  virtual bool WritesGLFile() const { return true; }
};

// "10 256x424x12 Interlaced": two fields, no GL file.
class TCvMSXScr10InterlacedEngine : public TCvMSXScr10Engine {
public:
  std::string GetModeName() const override { return "10 256x424x12 Interlaced"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  void AddScreenStream(const TCvDestEngineOptions& AOptions, std::unique_ptr<TCvStreamList>& AStreams,
                       const CvPlatformMSX::TCvMSXScreen8& AScreen, const TCvPaletteRGB& ALevels) const override;
  void AddGLStream(const TCvDestEngineOptions&, std::unique_ptr<TCvStreamList>&,
                   const CvPlatformMSX::TCvMSXScreen8&, const TCvPaletteRGB&) const override {}
  void AddMAGStream(const TCvDestEngineOptions& AOptions, std::unique_ptr<TCvStreamList>& AStreams,
                    const CvPlatformMSX::TCvMSXScreen8& AScreen) const override;
  bool WritesGLFile() const override { return false; }
};

// "12 256x212x15": YJK codes, Y 0..31.
class TCvMSXScr12Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "MSX"; }
  std::string GetModeName() const override { return "12 256x212x15"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
  virtual void AddScreenStream(const TCvDestEngineOptions& AOptions, std::unique_ptr<TCvStreamList>& AStreams,
                               const CvPlatformMSX::TCvMSXScreen8& AScreen) const;
  virtual void AddGLStream(const TCvDestEngineOptions& AOptions, std::unique_ptr<TCvStreamList>& AStreams,
                           const CvPlatformMSX::TCvMSXScreen8& AScreen) const;
  virtual void AddMAGStream(const TCvDestEngineOptions& AOptions, std::unique_ptr<TCvStreamList>& AStreams,
                            const CvPlatformMSX::TCvMSXScreen8& AScreen) const;
  // Whether AddGLStream writes a file: its reader limits the size.
  virtual bool WritesGLFile() const { return true; }
};

// "12 256x424x15 Interlaced": two fields, no GL file.
class TCvMSXScr12InterlacedEngine : public TCvMSXScr12Engine {
public:
  std::string GetModeName() const override { return "12 256x424x15 Interlaced"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  void AddScreenStream(const TCvDestEngineOptions& AOptions, std::unique_ptr<TCvStreamList>& AStreams,
                       const CvPlatformMSX::TCvMSXScreen8& AScreen) const override;
  void AddGLStream(const TCvDestEngineOptions&, std::unique_ptr<TCvStreamList>&,
                   const CvPlatformMSX::TCvMSXScreen8&) const override {}
  void AddMAGStream(const TCvDestEngineOptions& AOptions, std::unique_ptr<TCvStreamList>& AStreams,
                    const CvPlatformMSX::TCvMSXScreen8& AScreen) const override;
  bool WritesGLFile() const override { return false; }
};

}  // namespace CvSavePlatformMSX
