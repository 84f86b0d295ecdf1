#pragma once
// The "Common" platform: pictures converted for no particular machine, to
// black and white, to a chosen palette, or to the source file's own palette.
// They make only a preview; no native file exists for them.
#include "app/dests/CvDestEngines.h"

class TCvCustomBWEngineOptions : public TCvDestEngineOptions {};

class TCvCustomPaletteEngineOptions : public TCvDestEngineOptions {
public:
  // The full palette: a copy of the main palette for a library palette
  // (type 17), else the level palette of the palette type.
  void UpdatePalette() override;
};

class TCvCustomOriginalPaletteEngineOptions : public TCvDestEngineOptions {};

class TCvCustomBWEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Common"; }
  std::string GetModeName() const override { return "B/W"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

class TCvCustomPaletteEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Common"; }
  std::string GetModeName() const override { return "Palette"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

class TCvCustomOriginalPaletteEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Common"; }
  std::string GetModeName() const override { return "Original palette"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

// Registers the three classes in their fixed order: "B/W", "Palette",
// "Original palette".
void RegisterCommonEngines();
