#pragma once
// The writers of the platforms "Amiga OCS" (8 modes), "Amiga ECS" (12) and
// "Amiga AGA" (12). Each conversion writes one IFF ILBM file "iff": BMHD,
// CAMG, ANNO (only with a comment), CMAP and BODY, the body packed with
// ByteRun1 only when that is strictly smaller.
//
// Four ways from a picture to palette indexes:
//   palette: a palette of up to 2^planes colours (12-bit colours on OCS and
//     ECS low and high resolution, 6-bit on ECS super-high resolution,
//     24-bit on AGA), dithered into 1..8 planes;
//   extra-half-brite (OCS/ECS low resolution): 32 chosen colours and their
//     half-bright copies, 6 planes, display-mode bit $80;
//   hold-and-modify with 6 planes (OCS/ECS low resolution, the default)
//     and with 8 planes (AGA, the default), display-mode bit $800.
//
// The option panels of these modes come with the option-panel framework;
// until then CreateUI makes none.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPaletteRGB.h"
#include "platforms/amiga-atari/CvPlatformAmiga.h"

class TCvImage;
class TCvStream;

namespace CvSavePlatformAmiga {

using CvPlatformAmiga::TCvBMHDChunk;

// --- The planar screen ---

// The picture exactly as the BODY stores it: each line is one row per
// plane, plane 0 first, of ((width + 15) div 16) x 2 bytes; bit 7 of a byte
// is its leftmost pixel and bit p of a pixel's index sits in plane p. The
// screen owns its zero-filled buffer. Scan line Y is line Y with all its
// plane rows.
class TCvAmigaIFFScreen : public TCvBitmapData {
public:
  // APlaneCount 1..8; anything else is an internal error.
  TCvAmigaIFFScreen(int32_t AWidth, int32_t AHeight, int32_t APlaneCount);

  int32_t PlaneCount() const { return FPlaneCount; }
  int32_t RowBytes() const { return FRowBytes; }
  size_t GetPlaneBufferSize() const { return FBuffer.size(); }
  const uint8_t* PlaneBuffer() const { return FBuffer.data(); }

  // The conversions only write to the screen: always 0.
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  // Column X (Width - 1 - X while Mirrored) of line Y takes AIndex; index
  // bits above the plane count are dropped.
  void SetPixel(int32_t X, int32_t Y, int32_t AIndex) override;

  // Writes the ILBM file into AStream: ABMHD as given but for its
  // compression byte, the display-mode word ACAMG, ANNO with AComment's
  // bytes (none when empty), CMAP with every colour of APalette, then BODY.
  // A screen larger than a bitmap header holds is refused (CheckILBMSize).
  void SaveILBM(TCvStream& AStream, const TCvBMHDChunk& ABMHD, uint32_t ACAMG, const TCvPalette& APalette,
                const std::string& AComment) const;

private:
  int32_t FPlaneCount;
  int32_t FRowBytes;
  std::vector<uint8_t> FBuffer;
};

// Raises a clear error for a picture size that a bitmap header cannot hold
// or our ILBM reader would refuse (each side 1..BMHDMaxSize).
void CheckILBMSize(int32_t AWidth, int32_t AHeight);

// --- Modes ---

// One display mode: its text, native (and BMHD page) size, pixel aspect
// (whose caption's numbers are the BMHD aspect) and display-mode word before
// the EHB and HAM bits.
struct TCvAmigaMode {
  const char* Name;
  int32_t Width;
  int32_t Height;
  TCvPixelAspect Aspect;
  uint32_t CAMG;
  // An ILBM reader drops the last line of a laced picture of odd height, so
  // every laced mode rounds its heights up to even: a file we write reopens whole.
  bool EvenHeight() const { return (CAMG & CvPlatformAmiga::CAMG_LACE) != 0; }
};

enum TCvAmigaModeIndex : int32_t {
  amOCSNTSC320x200,
  amOCSNTSC320x400,
  amOCSNTSC640x200,
  amOCSNTSC640x400,
  amOCSPAL320x256,
  amOCSPAL320x512,
  amOCSPAL640x256,
  amOCSPAL640x512,
  amECSNTSC1280x200,
  amECSNTSC1280x400,
  amECSPAL1280x256,
  amECSPAL1280x512,
  amAGANTSC320x200,
  amAGANTSC320x400,
  amAGANTSC320x800,
  amAGANTSC640x200,
  amAGANTSC640x400,
  amAGANTSC640x800,
  amAGAPAL320x256,
  amAGAPAL320x512,
  amAGAPAL320x1024,
  amAGAPAL640x256,
  amAGAPAL640x512,
  amAGAPAL640x1024,
  amAmigaModeCount
};

const TCvAmigaMode& AmigaMode(int32_t AIndex);

// --- Options ---

// OCS/ECS low resolution: colour mode, a border colour plus N - 1 colours,
// 6 planes, HAM6 on, the fill colour as border colour. The working palette
// is the 4096 12-bit colours, none while HAM6 is on.
class TCvAmigaOCSLowResEngineOptions : public TCvDestEngineOptions {
public:
  TCvAmigaOCSLowResEngineOptions();
  void UpdatePalette() override;
};

// OCS/ECS high resolution: as low resolution with 4 planes and HAM6 off.
class TCvAmigaOCSHiResEngineOptions : public TCvDestEngineOptions {
public:
  TCvAmigaOCSHiResEngineOptions();
  void UpdatePalette() override;
};

// ECS super-high resolution: bright colours chosen by trial, a border
// colour plus N - 1 colours, 2 planes; the 64 6-bit colours.
class TCvAmigaECSSuperHiResEngineOptions : public TCvDestEngineOptions {
public:
  TCvAmigaECSSuperHiResEngineOptions();
  void UpdatePalette() override;
};

// AGA: colour mode, 8 planes, HAM8 on; the 24-bit colours, none while HAM8 is on.
class TCvAmigaAGAEngineOptions : public TCvDestEngineOptions {
public:
  TCvAmigaAGAEngineOptions();
  void UpdatePalette() override;
};

// The options of one size: the family's defaults, the mode's pixel aspect
// and native size; laced heights round up to even.
template <class TFamily, int32_t AMode>
class TCvAmigaSizeEngineOptions : public TFamily {
public:
  TCvAmigaSizeEngineOptions() { this->SetPixelAspectIndex(AmigaMode(AMode).Aspect); }
  uint64_t GetDefaultSize() const override { return CvMakePair(AmigaMode(AMode).Width, AmigaMode(AMode).Height); }
  void SetHeight(int32_t AValue) override {
    if (AmigaMode(AMode).EvenHeight() && AValue % 2 != 0) ++AValue;
    TFamily::SetHeight(AValue);
  }
};

using TCvAmigaOCSNTSC320x200EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaOCSLowResEngineOptions, amOCSNTSC320x200>;
using TCvAmigaOCSNTSC320x400EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaOCSLowResEngineOptions, amOCSNTSC320x400>;
using TCvAmigaOCSNTSC640x200EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaOCSHiResEngineOptions, amOCSNTSC640x200>;
using TCvAmigaOCSNTSC640x400EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaOCSHiResEngineOptions, amOCSNTSC640x400>;
using TCvAmigaOCSPAL320x256EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaOCSLowResEngineOptions, amOCSPAL320x256>;
using TCvAmigaOCSPAL320x512EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaOCSLowResEngineOptions, amOCSPAL320x512>;
using TCvAmigaOCSPAL640x256EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaOCSHiResEngineOptions, amOCSPAL640x256>;
using TCvAmigaOCSPAL640x512EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaOCSHiResEngineOptions, amOCSPAL640x512>;
using TCvAmigaECSNTSC1280x200EngineOptions =
    TCvAmigaSizeEngineOptions<TCvAmigaECSSuperHiResEngineOptions, amECSNTSC1280x200>;
using TCvAmigaECSNTSC1280x400EngineOptions =
    TCvAmigaSizeEngineOptions<TCvAmigaECSSuperHiResEngineOptions, amECSNTSC1280x400>;
using TCvAmigaECSPAL1280x256EngineOptions =
    TCvAmigaSizeEngineOptions<TCvAmigaECSSuperHiResEngineOptions, amECSPAL1280x256>;
using TCvAmigaECSPAL1280x512EngineOptions =
    TCvAmigaSizeEngineOptions<TCvAmigaECSSuperHiResEngineOptions, amECSPAL1280x512>;
using TCvAmigaAGANTSC320x200EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaAGAEngineOptions, amAGANTSC320x200>;
using TCvAmigaAGANTSC320x400EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaAGAEngineOptions, amAGANTSC320x400>;
using TCvAmigaAGANTSC320x800EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaAGAEngineOptions, amAGANTSC320x800>;
using TCvAmigaAGANTSC640x200EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaAGAEngineOptions, amAGANTSC640x200>;
using TCvAmigaAGANTSC640x400EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaAGAEngineOptions, amAGANTSC640x400>;
using TCvAmigaAGANTSC640x800EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaAGAEngineOptions, amAGANTSC640x800>;
using TCvAmigaAGAPAL320x256EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaAGAEngineOptions, amAGAPAL320x256>;
using TCvAmigaAGAPAL320x512EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaAGAEngineOptions, amAGAPAL320x512>;
using TCvAmigaAGAPAL320x1024EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaAGAEngineOptions, amAGAPAL320x1024>;
using TCvAmigaAGAPAL640x256EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaAGAEngineOptions, amAGAPAL640x256>;
using TCvAmigaAGAPAL640x512EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaAGAEngineOptions, amAGAPAL640x512>;
using TCvAmigaAGAPAL640x1024EngineOptions = TCvAmigaSizeEngineOptions<TCvAmigaAGAEngineOptions, amAGAPAL640x1024>;

// --- Engines ---

// What every Amiga writer shares: the header start and the saving step.
class TCvAmigaEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Amiga"; }
  // The mode's BMHD aspect pair and display-mode bits.
  virtual void ApplyDisplayMode(TCvBMHDChunk& ABMHD, uint32_t& ACAMG) const;

  // BMHD of the picture's size with the options' native size as page size,
  // aspect 1:1; display-mode word 0.
  static void InitHeader(const TBitmap32& ABitmap32, const TCvDestEngineOptions& AOptions, TCvBMHDChunk& ABMHD,
                         uint32_t& ACAMG);
  // AStreams := one stream "iff" holding the ILBM file of AScreen; AComment
  // is UTF-8 and is stored as Windows-1252.
  static void SaveStreams(std::unique_ptr<TCvStreamList>& AStreams, const TCvAmigaIFFScreen& AScreen,
                          const TCvBMHDChunk& ABMHD, uint32_t ACAMG, const TCvPalette& APalette,
                          const std::string& AComment);

protected:
  // How one family's palette conversion differs from the others.
  struct TPaletteRules {
    TCvPaletteType Target;        // the colours the machine can show
    int32_t MaxPlanes;            // the most planes the mode has
    bool UsageLowersCount;        // usage 0 leaves room for the fill colour
    bool FixedFillByUsage;        // usage 1 (else the border flag) puts the fill colour into an empty fixed palette
    bool AcceptsCustom;           // palette mode "Custom" converts as "Сolor"
    bool FitsBrightModes;         // modes 13 and 14 fit the image to the palette
    bool InsertsFillColor;        // usage 0 puts the fill colour at index 0
    bool BestFourAnyUsage;        // mode 14 with 2 planes tries every four-colour set whatever the usage
    bool PadByte128;              // the AGA mark in the BMHD pad byte
  };
  // The palette conversion all three families share.
  std::unique_ptr<TCvBitmap> ConvertPalette(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                            TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                            std::unique_ptr<TCvStreamList>& AStreams,
                                            const TPaletteRules& ARules) const;
  // A palette too large for the mode's planes would lose index bits in the
  // file, or colours the user fixed: a clear error naming AWhat instead.
  static void CheckPaletteSize(int32_t ACount, int32_t AMaxPlanes, const char* AWhat);
};

// OCS and ECS low and high resolution.
class TCvAmigaOCSEngine : public TCvAmigaEngine {
public:
  // HAM6, else extra-half-brite, else the palette conversion.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
  std::unique_ptr<TCvBitmap> ConvertNormal(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                           TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                           std::unique_ptr<TCvStreamList>& AStreams) const;
  std::unique_ptr<TCvBitmap> ConvertEHB(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                        TCvDestEngineOptions* AOptions, std::unique_ptr<TCvStreamList>& AStreams) const;
  std::unique_ptr<TCvBitmap> ConvertHAM6(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                         TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                         std::unique_ptr<TCvStreamList>& AStreams) const;
  // The options palette := 32 chosen 12-bit colours (black entries that are
  // never chosen fill it up) followed by their 32 half-bright copies.
  static void BuildEHBPalette(const std::atomic<bool>* ACancel, TCvImage& AImage, const TCvPaletteRGB& ATarget,
                              TCvDestEngineOptions* AOptions);

protected:
  // The most planes of the resolution: 6 low, 4 high.
  virtual int32_t MaxPlaneCount() const = 0;
};

class TCvAmigaOCSLowResEngine : public TCvAmigaOCSEngine {
protected:
  int32_t MaxPlaneCount() const override { return 6; }
};

class TCvAmigaOCSHiResEngine : public TCvAmigaOCSEngine {
protected:
  int32_t MaxPlaneCount() const override { return 4; }
};

// ECS super-high resolution: the palette conversion of 6-bit colours.
class TCvAmigaECSSuperHiResEngine : public TCvAmigaEngine {
public:
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

// AGA: HAM8, else the palette conversion of 24-bit colours.
class TCvAmigaAGAEngine : public TCvAmigaEngine {
public:
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
  std::unique_ptr<TCvBitmap> ConvertNormal(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                           TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                           std::unique_ptr<TCvStreamList>& AStreams) const;
  std::unique_ptr<TCvBitmap> ConvertHAM8(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                         TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                         std::unique_ptr<TCvStreamList>& AStreams) const;
};

// One mode of a family: its platform, text, options and display mode.
template <class TFamily, class TOptions, int32_t AMode>
class TCvAmigaModeEngine : public TFamily {
public:
  static constexpr int32_t ModeIndex = AMode;
  std::string GetPlatformName() const override {
    return std::is_base_of_v<TCvAmigaAGAEngine, TFamily> ? "Amiga AGA"
           : std::is_base_of_v<TCvAmigaOCSEngine, TFamily> ? "Amiga OCS"
                                                            : "Amiga ECS";
  }
  std::string GetModeName() const override { return AmigaMode(AMode).Name; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override { return TCvDestEngineOptions::Create<TOptions>(); }
  void ApplyDisplayMode(TCvBMHDChunk& ABMHD, uint32_t& ACAMG) const override;
};

// The ECS mode of an OCS size: the OCS mode under the platform "Amiga ECS".
template <class TOCSMode>
class TCvAmigaECSModeEngine : public TOCSMode {
public:
  std::string GetPlatformName() const override { return "Amiga ECS"; }
};

using TCvAmigaOCSNTSC320x200Engine =
    TCvAmigaModeEngine<TCvAmigaOCSLowResEngine, TCvAmigaOCSNTSC320x200EngineOptions, amOCSNTSC320x200>;
using TCvAmigaOCSNTSC320x400Engine =
    TCvAmigaModeEngine<TCvAmigaOCSLowResEngine, TCvAmigaOCSNTSC320x400EngineOptions, amOCSNTSC320x400>;
using TCvAmigaOCSNTSC640x200Engine =
    TCvAmigaModeEngine<TCvAmigaOCSHiResEngine, TCvAmigaOCSNTSC640x200EngineOptions, amOCSNTSC640x200>;
using TCvAmigaOCSNTSC640x400Engine =
    TCvAmigaModeEngine<TCvAmigaOCSHiResEngine, TCvAmigaOCSNTSC640x400EngineOptions, amOCSNTSC640x400>;
using TCvAmigaOCSPAL320x256Engine =
    TCvAmigaModeEngine<TCvAmigaOCSLowResEngine, TCvAmigaOCSPAL320x256EngineOptions, amOCSPAL320x256>;
using TCvAmigaOCSPAL320x512Engine =
    TCvAmigaModeEngine<TCvAmigaOCSLowResEngine, TCvAmigaOCSPAL320x512EngineOptions, amOCSPAL320x512>;
using TCvAmigaOCSPAL640x256Engine =
    TCvAmigaModeEngine<TCvAmigaOCSHiResEngine, TCvAmigaOCSPAL640x256EngineOptions, amOCSPAL640x256>;
using TCvAmigaOCSPAL640x512Engine =
    TCvAmigaModeEngine<TCvAmigaOCSHiResEngine, TCvAmigaOCSPAL640x512EngineOptions, amOCSPAL640x512>;

using TCvAmigaECSNTSC320x200Engine = TCvAmigaECSModeEngine<TCvAmigaOCSNTSC320x200Engine>;
using TCvAmigaECSNTSC320x400Engine = TCvAmigaECSModeEngine<TCvAmigaOCSNTSC320x400Engine>;
using TCvAmigaECSNTSC640x200Engine = TCvAmigaECSModeEngine<TCvAmigaOCSNTSC640x200Engine>;
using TCvAmigaECSNTSC640x400Engine = TCvAmigaECSModeEngine<TCvAmigaOCSNTSC640x400Engine>;
using TCvAmigaECSPAL320x256Engine = TCvAmigaECSModeEngine<TCvAmigaOCSPAL320x256Engine>;
using TCvAmigaECSPAL320x512Engine = TCvAmigaECSModeEngine<TCvAmigaOCSPAL320x512Engine>;
using TCvAmigaECSPAL640x256Engine = TCvAmigaECSModeEngine<TCvAmigaOCSPAL640x256Engine>;
using TCvAmigaECSPAL640x512Engine = TCvAmigaECSModeEngine<TCvAmigaOCSPAL640x512Engine>;
using TCvAmigaECSNTSC1280x200Engine =
    TCvAmigaModeEngine<TCvAmigaECSSuperHiResEngine, TCvAmigaECSNTSC1280x200EngineOptions, amECSNTSC1280x200>;
using TCvAmigaECSNTSC1280x400Engine =
    TCvAmigaModeEngine<TCvAmigaECSSuperHiResEngine, TCvAmigaECSNTSC1280x400EngineOptions, amECSNTSC1280x400>;
using TCvAmigaECSPAL1280x256Engine =
    TCvAmigaModeEngine<TCvAmigaECSSuperHiResEngine, TCvAmigaECSPAL1280x256EngineOptions, amECSPAL1280x256>;
using TCvAmigaECSPAL1280x512Engine =
    TCvAmigaModeEngine<TCvAmigaECSSuperHiResEngine, TCvAmigaECSPAL1280x512EngineOptions, amECSPAL1280x512>;

using TCvAmigaAGANTSC320x200Engine =
    TCvAmigaModeEngine<TCvAmigaAGAEngine, TCvAmigaAGANTSC320x200EngineOptions, amAGANTSC320x200>;
using TCvAmigaAGANTSC320x400Engine =
    TCvAmigaModeEngine<TCvAmigaAGAEngine, TCvAmigaAGANTSC320x400EngineOptions, amAGANTSC320x400>;
using TCvAmigaAGANTSC320x800Engine =
    TCvAmigaModeEngine<TCvAmigaAGAEngine, TCvAmigaAGANTSC320x800EngineOptions, amAGANTSC320x800>;
using TCvAmigaAGANTSC640x200Engine =
    TCvAmigaModeEngine<TCvAmigaAGAEngine, TCvAmigaAGANTSC640x200EngineOptions, amAGANTSC640x200>;
using TCvAmigaAGANTSC640x400Engine =
    TCvAmigaModeEngine<TCvAmigaAGAEngine, TCvAmigaAGANTSC640x400EngineOptions, amAGANTSC640x400>;
using TCvAmigaAGANTSC640x800Engine =
    TCvAmigaModeEngine<TCvAmigaAGAEngine, TCvAmigaAGANTSC640x800EngineOptions, amAGANTSC640x800>;
using TCvAmigaAGAPAL320x256Engine =
    TCvAmigaModeEngine<TCvAmigaAGAEngine, TCvAmigaAGAPAL320x256EngineOptions, amAGAPAL320x256>;
using TCvAmigaAGAPAL320x512Engine =
    TCvAmigaModeEngine<TCvAmigaAGAEngine, TCvAmigaAGAPAL320x512EngineOptions, amAGAPAL320x512>;
using TCvAmigaAGAPAL320x1024Engine =
    TCvAmigaModeEngine<TCvAmigaAGAEngine, TCvAmigaAGAPAL320x1024EngineOptions, amAGAPAL320x1024>;
using TCvAmigaAGAPAL640x256Engine =
    TCvAmigaModeEngine<TCvAmigaAGAEngine, TCvAmigaAGAPAL640x256EngineOptions, amAGAPAL640x256>;
using TCvAmigaAGAPAL640x512Engine =
    TCvAmigaModeEngine<TCvAmigaAGAEngine, TCvAmigaAGAPAL640x512EngineOptions, amAGAPAL640x512>;
using TCvAmigaAGAPAL640x1024Engine =
    TCvAmigaModeEngine<TCvAmigaAGAEngine, TCvAmigaAGAPAL640x1024EngineOptions, amAGAPAL640x1024>;

// The BMHD aspect pair of a pixel aspect: its caption's two numbers.
void AmigaAspectPair(TCvPixelAspect AAspect, uint8_t& AX, uint8_t& AY);

template <class TFamily, class TOptions, int32_t AMode>
void TCvAmigaModeEngine<TFamily, TOptions, AMode>::ApplyDisplayMode(TCvBMHDChunk& ABMHD, uint32_t& ACAMG) const {
  AmigaAspectPair(AmigaMode(AMode).Aspect, ABMHD.XAspect, ABMHD.YAspect);
  ACAMG |= AmigaMode(AMode).CAMG;
}

}  // namespace CvSavePlatformAmiga

// Registers the 32 Amiga writers: the eight OCS modes, the twelve ECS modes
// and the twelve AGA modes, each platform's modes in the order of its
// "&Screen:" list. The program's start-up calls it after the ZX family.
void RegisterAmigaDestEngines();
