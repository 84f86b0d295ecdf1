#pragma once
// The ElementZX modes the machine shares with the ULAplus and Timex
// extensions of the ZX Spectrum. They keep those writers' files and change
// only the platform, the mode caption, the extension and the palette: the
// hi-colour screen starts from the platform's own 16 colours, and the ULA+
// modes start from an empty main palette.
#include <atomic>
#include <memory>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "platforms/zx/CvPlatformElementZX.h"
#include "platforms/zx/CvSavePlatformTimex.h"
#include "platforms/zx/CvSavePlatformZXMulticolor.h"
#include "platforms/zx/CvSavePlatformZXUlaPlus.h"

namespace CvSavePlatformElementZX {

// The ULAplus options ("v1.1", "Color (17 colors)") with an empty main
// palette; in "Gray", "Color (17 colors)" and "Custom" the working palette
// holds the 256 colours of the palette type.
class TCvElementZXSCRUlaPlusEngineOptions : public CvSavePlatformZxSpectrumULAPlus::TCvULAPlusEngineOptions {
public:
  TCvElementZXSCRUlaPlusEngineOptions();
  void UpdatePalette() override;
};

// "256x192x4 ULA+": the ULAplus 8 x 8 file ("scr", 6976 bytes).
class TCvElementZXSCRUlaPlusEngine : public CvSavePlatformZxSpectrumULAPlus::TCvULAPlusEngine {
public:
  std::string GetPlatformName() const override { return CvPlatformElementZX::ElementZXPlatformName; }
  std::string GetModeName() const override { return "256x192x4 ULA+"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

// "256x192x4 Timex HiColor": the Timex hi-colour file under "thc" (12288
// bytes), converted over the platform's colours; the options are those of
// the 8 x 1 multicolour writer.
class TCvElementZXTimexHiColorEngine : public CvSavePlatformZxSpectrum::TCvZxSpectrumMultiColor1Engine {
public:
  std::string GetPlatformName() const override { return CvPlatformElementZX::ElementZXPlatformName; }
  std::string GetModeName() const override { return "256x192x4 Timex HiColor"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

// "256x192x4 Timex HiColor ULA+": the ULAplus 8 x 1 file under "tcu"
// (12352 bytes).
class TCvElementZXTimexHiColorUlaPlusEngine : public CvSavePlatformZxSpectrumULAPlus::TCvULAPlusTimexEngine {
public:
  std::string GetPlatformName() const override { return CvPlatformElementZX::ElementZXPlatformName; }
  std::string GetModeName() const override { return "256x192x4 Timex HiColor ULA+"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::string GetFileExtension() const override { return "tcu"; }
};

// "512x192x1 Timex HiRes": the Timex hi-res file under "thr" (12289 bytes).
class TCvElementZXTimexHiResEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return CvPlatformElementZX::ElementZXPlatformName; }
  std::string GetModeName() const override { return "512x192x1 Timex HiRes"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformElementZX
