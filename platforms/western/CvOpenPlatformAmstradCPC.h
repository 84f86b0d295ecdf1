#pragma once
// The Amstrad CPC readers: 16 KB and overscan screens of modes 0, 1 and 2
// with their colours from a ".pal" or ".kit" beside them or from the screen,
// the FutureOS screen, Mode 5 (".cm5" + ".gfx") and the two-frame Perfect
// Pix files (".pph" + ".eve" + ".odd"). Detect checks every header and
// companion, so a file Detect accepts loads without an error.
#include <cstdint>
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformAmstradCPC {

// The firmware ink (0..26) of Gate Array hardware colour AHardware; 0
// outside 64..95.
uint8_t HardwareToFirmwareInk(uint8_t AHardware);

class TCvBaseAmstradCPCSourceEngine : public TCvSourceEngine {
public:
  explicit TCvBaseAmstradCPCSourceEngine(TCvLoadSource& ASource);
};

// What a screen file's test found: where its pixels and colours are.
struct TCvAmstradCPCScreenInfo {
  TCvByteView Data;     // after the AMSDOS header
  TCvByteView Pal;      // ".pal" body, or empty
  TCvByteView Words;    // 16 12-bit colour words, or empty
  bool Overscan = false;
};

// The screen-file test for mode AMode; False when the file is not one.
bool TestAmstradCPCScreen(TCvLoadSource& ASource, int32_t AMode, bool AOverscan, TCvAmstradCPCScreenInfo& AInfo);

class TCvAmstradCPCSourceEngine : public TCvBaseAmstradCPCSourceEngine {
public:
  TCvAmstradCPCSourceEngine(TCvLoadSource& ASource, int32_t AMode, bool AOverscan);
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  static TCvDetectResult DetectScreen(TCvLoadSource& ASource, int32_t AMode, bool AOverscan);
  void LoadScreenPalette();

  int32_t FMode;
  TCvAmstradCPCScreenInfo FInfo;
};

#define CV_CPC_SCREEN_READER(NAME)                         \
  class NAME : public TCvAmstradCPCSourceEngine {          \
  public:                                                  \
    explicit NAME(TCvLoadSource& ASource);                 \
    static TCvDetectResult Detect(TCvLoadSource& ASource); \
  };

CV_CPC_SCREEN_READER(TCvAmstradCPCMode0SourceEngine)
CV_CPC_SCREEN_READER(TCvAmstradCPCMode0ExSourceEngine)
CV_CPC_SCREEN_READER(TCvAmstradCPCMode1SourceEngine)
CV_CPC_SCREEN_READER(TCvAmstradCPCMode1ExSourceEngine)
CV_CPC_SCREEN_READER(TCvAmstradCPCMode2SourceEngine)
CV_CPC_SCREEN_READER(TCvAmstradCPCMode2ExSourceEngine)

#undef CV_CPC_SCREEN_READER

class TCvAmstradCPCMode2HGBSourceEngine : public TCvBaseAmstradCPCSourceEngine {
public:
  explicit TCvAmstradCPCMode2HGBSourceEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FScreen;
};

class TCvAmstradCPCMode5SourceEngine : public TCvBaseAmstradCPCSourceEngine {
public:
  explicit TCvAmstradCPCMode5SourceEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FColors;
  TCvByteView FPixels;
};

class TCvBaseAmstradCPCModeBSourceEngine : public TCvBaseAmstradCPCSourceEngine {
public:
  TCvBaseAmstradCPCModeBSourceEngine(TCvLoadSource& ASource, uint8_t AModeCode);

protected:
  static TCvDetectResult DetectModeB(TCvLoadSource& ASource, uint8_t AModeCode);
  // Palette2 := the pens, Palette := their mixes.
  void LoadPerfectPixPalettes();

  int32_t FPens = 0;
  int32_t FFileWidth = 0;  // W of the ".pph" header
  TCvByteView FPph;        // bodies, after their headers
  TCvByteView FOdd;
  TCvByteView FEve;
};

#define CV_CPC_MODEB_READER(NAME)                          \
  class NAME : public TCvBaseAmstradCPCModeBSourceEngine { \
  public:                                                  \
    explicit NAME(TCvLoadSource& ASource);                 \
    static TCvDetectResult Detect(TCvLoadSource& ASource); \
    std::unique_ptr<TCvBitmap> Load() override;            \
  };

CV_CPC_MODEB_READER(TCvAmstradCPCModeRSourceEngine)
CV_CPC_MODEB_READER(TCvAmstradCPCModeB0SourceEngine)
CV_CPC_MODEB_READER(TCvAmstradCPCModeB1SourceEngine)

#undef CV_CPC_MODEB_READER

// Files the eleven readers in their order.
void RegisterAmstradCPCSourceEngines();

}  // namespace CvOpenPlatformAmstradCPC
