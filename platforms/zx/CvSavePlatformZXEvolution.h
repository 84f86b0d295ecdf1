#pragma once
// The writers of the platform "ZX Evolution": SXG files (version 3) of 16
// or 256 colours at any size up to 512 x 512. The eight modes differ only
// in their default size and pixel depth.
//
// Colours come from the type's level set: the EGA (77-80) and Pentevo
// (81-84) sets take every 8th, 4th, 2nd or every step of a 25-step scale,
// "Video DAC" (85) has 32 levels. The file's palette words are steps of the
// output scale: the 25-step EGA scale, the 25-step Pentevo scale or the 32
// DAC levels.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPaletteRGB.h"

namespace CvSavePlatformZxEvolution {

// The largest side of a picture, in pixels: the writers refuse larger ones
// (the header would hold up to 65535, but an 8-bit file then soon passes the
// size the readers open).
constexpr int32_t ZxEvolutionMaxSide = 512;

// Type 77, mode "Сolor"; width and height free up to 512 x 512.
class TCvZxEvolution256x192EngineOptions : public TCvDestEngineOptions {
public:
  TCvZxEvolution256x192EngineOptions();
  uint64_t GetMaxSize() const override { return CvMakePair(ZxEvolutionMaxSide, ZxEvolutionMaxSide); }
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
  // Main palette: black and white ("Black/white"), the grays of the level
  // set ("Gray"), the 64 colours of the family's base set (other modes) or
  // nothing ("Video DAC"); the full palette is the type's whole level set.
  void UpdatePalette() override;
};

class TCvZxEvolution320x200EngineOptions : public TCvZxEvolution256x192EngineOptions {
public:
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 200); }
};

class TCvZxEvolution320x240EngineOptions : public TCvZxEvolution256x192EngineOptions {
public:
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 240); }
};

class TCvZxEvolution360x288EngineOptions : public TCvZxEvolution256x192EngineOptions {
public:
  uint64_t GetDefaultSize() const override { return CvMakePair(360, 288); }
};

// The level set in which a type's palette words are written: the type-80
// set for 77-80, the type-84 set for 81-84, the DAC set for 85.
TCvPaletteType SxgOutputScaleType(TCvPaletteType AType);

class TCvZxEvolutionEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ZX Evolution"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;

  // Class operations of the two pixel depths.
  // Bytes of one row of the working screen.
  virtual int32_t GetRowBytes(int32_t AWidth) const = 0;
  // The working screen over ABuffer.
  virtual std::unique_ptr<TCvBitmapData> CreateScreen(int32_t AWidth, int32_t AHeight,
                                                      std::span<uint8_t> ABuffer) const = 0;
  virtual int32_t GetMaxColors() const = 0;
  virtual int32_t GetBitsPerPixel() const = 0;
};

class TCvZxEvolution256x192x4Engine : public TCvZxEvolutionEngine {
public:
  std::string GetModeName() const override { return "256x192x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  int32_t GetRowBytes(int32_t AWidth) const override { return (AWidth + 1) / 2; }
  std::unique_ptr<TCvBitmapData> CreateScreen(int32_t AWidth, int32_t AHeight,
                                              std::span<uint8_t> ABuffer) const override;
  int32_t GetMaxColors() const override { return 16; }
  int32_t GetBitsPerPixel() const override { return 4; }
};

class TCvZxEvolution256x192x8Engine : public TCvZxEvolutionEngine {
public:
  std::string GetModeName() const override { return "256x192x8"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  int32_t GetRowBytes(int32_t AWidth) const override { return AWidth; }
  std::unique_ptr<TCvBitmapData> CreateScreen(int32_t AWidth, int32_t AHeight,
                                              std::span<uint8_t> ABuffer) const override;
  int32_t GetMaxColors() const override { return 256; }
  int32_t GetBitsPerPixel() const override { return 8; }
};

class TCvZxEvolution320x200x4Engine : public TCvZxEvolution256x192x4Engine {
public:
  std::string GetModeName() const override { return "320x200x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvZxEvolution320x200x8Engine : public TCvZxEvolution256x192x8Engine {
public:
  std::string GetModeName() const override { return "320x200x8"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvZxEvolution320x240x4Engine : public TCvZxEvolution256x192x4Engine {
public:
  std::string GetModeName() const override { return "320x240x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvZxEvolution320x240x8Engine : public TCvZxEvolution256x192x8Engine {
public:
  std::string GetModeName() const override { return "320x240x8"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvZxEvolution360x288x4Engine : public TCvZxEvolution256x192x4Engine {
public:
  std::string GetModeName() const override { return "360x288x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvZxEvolution360x288x8Engine : public TCvZxEvolution256x192x8Engine {
public:
  std::string GetModeName() const override { return "360x288x8"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

}  // namespace CvSavePlatformZxEvolution

// Registers the eight modes under "ZX Evolution", "256x192x4" first.
void RegisterZxEvolutionDestEngines();
