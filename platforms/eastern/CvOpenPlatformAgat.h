#pragma once
// The Agat readers: one for complete .fil files (header, data, trailer),
// which knows every mode byte, the Apple II screens the Agat stores in its
// Apple II mode included, and eleven for files with the header and data but
// no trailer, one per data size, read as files of the standard palettes.
#include <cstdint>
#include <memory>

#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformAgat {

// The decoders every Agat reader shares. The data area starts behind the
// 44-byte header; only the .fil reader has a trailer.
class TCvAgatBaseSourceEngine : public TCvSourceEngine {
public:
  explicit TCvAgatBaseSourceEngine(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  uint8_t ModeByte() const { return FMode; }
  bool BandPalette() const { return FBandPalette; }

protected:
  // How a mode byte $9A screen is shown.
  enum class THiResKind : uint8_t { ByContent, BlackWhite, Color };

  // The geometry, palette choices and suffix of mode AMode under the flags
  // AFlags; a mode or flags nibble the Agat does not have raises the system
  // error 87. AData must hold the mode's data.
  void SetupMode(uint8_t AMode, uint8_t AFlags, THiResKind AHiRes = THiResKind::ByContent);

  TCvByteView FData;
  TCvByteView FTrailer;
  bool FBandPalette = false;

private:
  void Setup4Bit(int32_t AWidth, int32_t AHeight, int32_t AFrames, uint8_t AFlags);
  void Setup2Bit(int32_t AWidth, int32_t AHeight, int32_t AFrames, uint8_t AFlags);
  void SetAgatGeometry(int32_t AWidth, int32_t AHeight, int32_t ABits, int32_t AFrames, TCvPixelAspect AAspect);
  void LoadAgatPalette16();
  void LoadAgatPalette4();

  std::unique_ptr<TCvBitmap> Load1Bit(bool AInterleaved);
  std::unique_ptr<TCvBitmap> Load1BitPairs(bool AInterleaved);
  std::unique_ptr<TCvBitmap> Load4Bit(bool AInterleaved);
  std::unique_ptr<TCvBitmap> Load4BitPairs(bool AInterleaved);
  std::unique_ptr<TCvBitmap> Load2Bit();
  std::unique_ptr<TCvBitmap> Load2BitPairs();
  std::unique_ptr<TCvBitmap> LoadBands();
  std::unique_ptr<TCvBitmap> LoadLoRes();
  std::unique_ptr<TCvBitmap> LoadDoubleLoRes();
  std::unique_ptr<TCvBitmap> LoadHiResBlackWhite();
  std::unique_ptr<TCvBitmap> LoadHiResColor();
  std::unique_ptr<TCvBitmap> LoadDoubleHiRes(bool ABlackWhite);

  uint8_t FMode = 0;
  bool FHiResBlackWhite = false;
};

// Complete .fil files.
class TCvAgatSourceEngine : public TCvAgatBaseSourceEngine {
public:
  explicit TCvAgatSourceEngine(TCvLoadSource& ASource);
  // Content and exact size for a data size, trailer signature, mode byte
  // and flags that fit together; the extension for ".fil".
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Header and data of one size, no trailer.
class TCvAgatSourceFixedEngine : public TCvAgatBaseSourceEngine {
public:
  explicit TCvAgatSourceFixedEngine(TCvLoadSource& ASource);
  static int32_t GetExpectedSize() { return 0; }
  static TCvDetectResult Detect(TCvLoadSource& ASource) { return DetectFixed(ASource, GetExpectedSize()); }

protected:
  // Content and exact size when the header's data size is ASize and the file
  // holds just the header and the data; the extension for ".fil".
  static TCvDetectResult DetectFixed(TCvLoadSource& ASource, int32_t ASize);
  // The data area of ASize bytes and the geometry of mode AMode, flags 0.
  void SetupFixed(int32_t ASize, uint8_t AMode, THiResKind AHiRes = THiResKind::ByContent);
};

#define CV_AGAT_FIXED_ENGINE(NAME, SIZE)                                                                    \
  class NAME : public TCvAgatSourceFixedEngine {                                                            \
  public:                                                                                                   \
    explicit NAME(TCvLoadSource& ASource);                                                                  \
    static int32_t GetExpectedSize() { return SIZE; }                                                       \
    static TCvDetectResult Detect(TCvLoadSource& ASource) { return DetectFixed(ASource, GetExpectedSize()); } \
  };

CV_AGAT_FIXED_ENGINE(TCvAgatSource64x64x4Engine, 2048)
CV_AGAT_FIXED_ENGINE(TCvAgatSource128x128x4Engine, 8192)
CV_AGAT_FIXED_ENGINE(TCvAgatSource128x256x4Engine, 16384)
CV_AGAT_FIXED_ENGINE(TCvAgatSource256x256x1Engine, 8192)
CV_AGAT_FIXED_ENGINE(TCvAgatSource256x256x2Engine, 16384)
CV_AGAT_FIXED_ENGINE(TCvAgatSource512x256x1Engine, 16384)
CV_AGAT_FIXED_ENGINE(TCvAgatSource40x48x4EngineLR, 1024)
CV_AGAT_FIXED_ENGINE(TCvAgatSource80x48x4EngineDLR, 2048)
CV_AGAT_FIXED_ENGINE(TCvAgatSource280x192x4EngineHRColor, 8192)
CV_AGAT_FIXED_ENGINE(TCvAgatSource140x192x4EngineDHR, 16384)

#undef CV_AGAT_FIXED_ENGINE

// The Apple II high-resolution screen in black and white: only screens
// without a byte with bit 7 set (no colour shift anywhere).
class TCvAgatSource280x192x4EngineHRBW : public TCvAgatSourceFixedEngine {
public:
  explicit TCvAgatSource280x192x4EngineHRBW(TCvLoadSource& ASource);
  static int32_t GetExpectedSize() { return 8192; }
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// The twelve reader classes in their registration order.
TCvSourceEngineClassList AgatSourceEngineClasses();
// Registers them in that order.
void RegisterAgatSourceEngines();

}  // namespace CvOpenPlatformAgat
