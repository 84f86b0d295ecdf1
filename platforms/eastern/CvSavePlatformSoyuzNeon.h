#pragma once
// The Soyuz-Neon writers: pictures of up to 832 x 300 pixels at 1, 2, 4 or
// 8 bits per pixel with colours of the machine's RGB565 space, for the
// preview and the picture export only (no native file).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvStream.h"

namespace CvSavePlatformSoyuzNeon {

class TCvSoyuzNeonEngineOptions : public TCvDestEngineOptions {
public:
  TCvSoyuzNeonEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(832, 300); }
  uint64_t GetMaxSize() const override { return CvMakePair(832, 300); }
  // The working palette: every RGB565 colour (red and blue the even levels of 64).
  void UpdatePalette() override;
};

class TCvSoyuzNeon1EngineOptions : public TCvSoyuzNeonEngineOptions {
public:
  TCvSoyuzNeon1EngineOptions();
};
class TCvSoyuzNeon2EngineOptions : public TCvSoyuzNeonEngineOptions {
public:
  TCvSoyuzNeon2EngineOptions();
};
class TCvSoyuzNeon4EngineOptions : public TCvSoyuzNeonEngineOptions {
public:
  TCvSoyuzNeon4EngineOptions();
};
class TCvSoyuzNeon8EngineOptions : public TCvSoyuzNeonEngineOptions {
public:
  TCvSoyuzNeon8EngineOptions();
};

// The conversion of every mode; the colour count follows the options'
// plane count.
class TCvSoyuzNeonEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Soyuz Neon"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

class TCvSoyuzNeon8Engine : public TCvSoyuzNeonEngine {
public:
  std::string GetModeName() const override { return "832x300x8"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};
class TCvSoyuzNeon4Engine : public TCvSoyuzNeonEngine {
public:
  std::string GetModeName() const override { return "832x300x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};
class TCvSoyuzNeon2Engine : public TCvSoyuzNeonEngine {
public:
  std::string GetModeName() const override { return "832x300x2"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};
class TCvSoyuzNeon1Engine : public TCvSoyuzNeonEngine {
public:
  std::string GetModeName() const override { return "832x300x1"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

}  // namespace CvSavePlatformSoyuzNeon

// Files the Soyuz-Neon writers, 8 bits first; the last writers of the program.
void RegisterSoyuzNeonDestEngines();
