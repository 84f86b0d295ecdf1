#pragma once
// The IBM PC writers: CGA 160x100 (16 colours), 320x200 (one of the four-
// colour palettes) and 640x200 (black and white), EGA 320x200, 640x200 and
// 640x350 (16 of the 64 colours) and VGA 320x200 (256 colours) and 640x480
// (16 colours) of the 6-bit DAC. They convert for the preview and picture
// export only: no mode writes a native file.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "platforms/other/CvSaveModeClasses.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"

namespace CvSavePlatformIBM {

constexpr const char* IBMPlatformName = "IBM";

// ---------------------------------------------------------------------------
// Options

class TCvCGA160x100EngineOptions : public TCvDestEngineOptions {
public:
  TCvCGA160x100EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(160, 100); }
  // The main palette by palette mode: black and white, the four grays or the 16 colours.
  void UpdatePalette() override;
};

class TCvCGA320x200EngineOptions : public TCvDestEngineOptions {
public:
  TCvCGA320x200EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 200); }
  // The four-colour palette of the palette type on the border colour's
  // background; empty while the type is "Auto".
  void UpdatePalette() override;
};

class TCvCGAMonoEngineOptions : public TCvDestEngineOptions {
public:
  TCvCGAMonoEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(640, 200); }
};

// The full palette is the 64 EGA colours.
class TCvEGAEngineOptions : public TCvDestEngineOptions {
public:
  void UpdatePalette() override;
};

class TCvEGA320x200EngineOptions : public TCvEGAEngineOptions {
public:
  TCvEGA320x200EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 200); }
};

class TCvEGA640x200EngineOptions : public TCvEGAEngineOptions {
public:
  TCvEGA640x200EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(640, 200); }
};

class TCvEGA640x350EngineOptions : public TCvEGAEngineOptions {
public:
  TCvEGA640x350EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(640, 350); }
};

// The full palette is every colour of the 6-bit DAC.
class TCvVGAEngineOptions : public TCvDestEngineOptions {
public:
  void UpdatePalette() override;
};

class TCvVGA320x200EngineOptions : public TCvVGAEngineOptions {
public:
  TCvVGA320x200EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 200); }
};

class TCvVGA640x480EngineOptions : public TCvVGAEngineOptions {
public:
  TCvVGA640x480EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(640, 480); }
};

// ---------------------------------------------------------------------------
// Engines

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvIBMEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return IBMPlatformName; }
};

class TCvCGA160x100Engine : public TCvIBMEngine {
public:
  std::string GetModeName() const override;
  int32_t GetPreviewZoom() const override { return 2; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  CV_MODE_CONVERT_DECL
};

CV_MODE_CLASS(TCvCGA320x200Engine, TCvIBMEngine, CV_MODE_CONVERT_DECL)
CV_MODE_CLASS(TCvCGAMonoEngine, TCvIBMEngine, CV_MODE_CONVERT_DECL)

// The conversion of the three EGA modes.
class TCvEGAEngine : public TCvIBMEngine {
public:
  CV_MODE_CONVERT_DECL
};

CV_MODE_CLASS(TCvEGA320x200Engine, TCvEGAEngine)
CV_MODE_CLASS(TCvEGA640x200Engine, TCvEGAEngine)
CV_MODE_CLASS(TCvEGA640x350Engine, TCvEGAEngine)
CV_MODE_CLASS(TCvVGA320x200Engine, TCvIBMEngine, CV_MODE_CONVERT_DECL)
CV_MODE_CLASS(TCvVGA640x480Engine, TCvIBMEngine, CV_MODE_CONVERT_DECL)

}  // namespace CvSavePlatformIBM

// Files the IBM writers in their mode order.
void RegisterIBMDestEngines();
