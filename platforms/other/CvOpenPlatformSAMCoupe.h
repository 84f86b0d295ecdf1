#pragma once
// The SAM Coupé readers: for each of the screen modes 1 to 4 the screen
// file with its palette block (".ss1" .. ".ss4"), the raw dump with bare
// colour numbers (".ssx") and the screen file with a line table of colour
// changes; the interlaced mode 4 file (".lce") and a raw 512 x 192 dump of
// one colour number per pixel. Detection goes by exact size and checks
// every colour number and line record it relies on, so Load reads only what
// Detect has seen.
#include <cstdint>
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformSAMCoupe {

// Where the parts of one mode's files lie.
struct TCvSAMCoupeLayout {
  int32_t Mode;           // 1..4
  int32_t Width;          // pixels across
  int32_t Bits;           // bits per pixel of the geometry
  int32_t BlockOffset;    // palette block of the screen file
  int32_t SSXSize;        // the raw dump
  int32_t SSXColors;      // colour numbers at the end of the dump
  int32_t AttrOffset;     // attributes of the screen file (modes 1 and 2)
  int32_t SSXAttrOffset;  // attributes of the dump
  int32_t ClutColors;     // CLUT entries the pixels reach
  int32_t ScreenFileSize() const { return BlockOffset + 41; }
};

class TCvSAMCoupeEngine : public TCvSourceEngine {
public:
  explicit TCvSAMCoupeEngine(TCvLoadSource& ASource);

  // None of ACount bytes at AOffset has bit 7 set (False when they are missing).
  static bool AreSAMCoupeColors(const TCvByteView& AData, int64_t AOffset, int32_t ACount);
  // Both halves' 16 CLUT bytes are colour numbers; ADefaultPens tells whether
  // both pen quadruples are 0, 17, 34, 127. AOffset moves 40 bytes on.
  static bool CheckSAMCoupePaletteBlock(const TCvByteView& AData, int64_t& AOffset, bool& ADefaultPens);
  // ACount (below 128) records from AOffset, each in range, and 0xFF behind them.
  static bool CheckSAMCoupeLineRecords(const TCvByteView& AData, int64_t AOffset, int32_t ACount);
  static void AddSAMCoupeColor(TCvPalette256& APalette, uint8_t AColorNumber, bool AAllowDuplicates);
  // Clears APalette, then adds the colours of ACount bytes at AOffset.
  static void LoadSAMCoupeColors(TCvPalette256& APalette, const TCvByteView& AData, int64_t AOffset,
                                 int32_t ACount, bool AAllowDuplicates);

protected:
  void SetGeometry(int32_t AWidth, int32_t AHeight, int32_t ABits, const char* AExtension, const char* ASuffix,
                   TCvPixelAspect AAspect);

  TCvByteView FData;  // the whole file
  int64_t FAttrOffset = 0;
  int64_t FClutOffset = 0;
  int64_t FRecordOffset = 0;
  int32_t FRecordCount = 0;
};

// A screen file with its palette block, or a raw dump: the pixels show the
// CLUT entries in order, duplicates kept.
class TCvSAMCoupeBaseModeEngine : public TCvSAMCoupeEngine {
public:
  TCvSAMCoupeBaseModeEngine(TCvLoadSource& ASource, const TCvSAMCoupeLayout& ALayout, bool ADump,
                            const char* AExtension);
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  // Screen files and dumps of the mode, by their size and colour numbers.
  static TCvDetectResult DetectScreen(TCvLoadSource& ASource, const TCvSAMCoupeLayout& ALayout,
                                      const char* AExtension, const char* AOtherExtension = nullptr);
  static TCvDetectResult DetectDump(TCvLoadSource& ASource, const TCvSAMCoupeLayout& ALayout);

  const TCvSAMCoupeLayout& FLayout;
  bool FDump;
};

class TCvSAMCoupeBaseMode1Engine : public TCvSAMCoupeBaseModeEngine {
public:
  TCvSAMCoupeBaseMode1Engine(TCvLoadSource& ASource, bool ADump, const char* AExtension);
};
class TCvSAMCoupeBaseMode2Engine : public TCvSAMCoupeBaseModeEngine {
public:
  TCvSAMCoupeBaseMode2Engine(TCvLoadSource& ASource, bool ADump, const char* AExtension);
};
class TCvSAMCoupeBaseMode3Engine : public TCvSAMCoupeBaseModeEngine {
public:
  TCvSAMCoupeBaseMode3Engine(TCvLoadSource& ASource, bool ADump, const char* AExtension);
};
class TCvSAMCoupeBaseMode4Engine : public TCvSAMCoupeBaseModeEngine {
public:
  TCvSAMCoupeBaseMode4Engine(TCvLoadSource& ASource, bool ADump, const char* AExtension);
};

// A screen file whose palette block carries line records: the CLUT changes
// from line to line.
class TCvSAMCoupeLineTableEngine : public TCvSAMCoupeEngine {
public:
  TCvSAMCoupeLineTableEngine(TCvLoadSource& ASource, const TCvSAMCoupeLayout& ALayout, const char* AExtension);
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  static TCvDetectResult DetectLineTable(TCvLoadSource& ASource, const TCvSAMCoupeLayout& ALayout,
                                         const char* AExtension);

  const TCvSAMCoupeLayout& FLayout;
};

#define CV_SAM_READER(NAME, BASE)                      \
  class NAME : public BASE {                           \
  public:                                              \
    explicit NAME(TCvLoadSource& ASource);             \
    static TCvDetectResult Detect(TCvLoadSource& ASource); \
  };

CV_SAM_READER(TCvSAMCoupeMode1SS1Engine, TCvSAMCoupeBaseMode1Engine)
CV_SAM_READER(TCvSAMCoupeMode1SSXEngine, TCvSAMCoupeBaseMode1Engine)
CV_SAM_READER(TCvSAMCoupeMode1SS1PCHGEngine, TCvSAMCoupeLineTableEngine)
CV_SAM_READER(TCvSAMCoupeMode2SS2Engine, TCvSAMCoupeBaseMode2Engine)
CV_SAM_READER(TCvSAMCoupeMode2SSXEngine, TCvSAMCoupeBaseMode2Engine)
CV_SAM_READER(TCvSAMCoupeMode2SS2PCHGEngine, TCvSAMCoupeLineTableEngine)
CV_SAM_READER(TCvSAMCoupeMode3SS3Engine, TCvSAMCoupeBaseMode3Engine)
CV_SAM_READER(TCvSAMCoupeMode3SSXEngine, TCvSAMCoupeBaseMode3Engine)
CV_SAM_READER(TCvSAMCoupeMode3SS3PCHGEngine, TCvSAMCoupeLineTableEngine)
CV_SAM_READER(TCvSAMCoupeMode4SS4Engine, TCvSAMCoupeBaseMode4Engine)
CV_SAM_READER(TCvSAMCoupeMode4SSXEngine, TCvSAMCoupeBaseMode4Engine)
CV_SAM_READER(TCvSAMCoupeModeSS4PCHGEngine, TCvSAMCoupeLineTableEngine)

#undef CV_SAM_READER

// Two mode 4 screen files: even lines, then odd lines.
class TCvSAMCoupeMode4InterlacedEngine : public TCvSAMCoupeEngine {
public:
  explicit TCvSAMCoupeMode4InterlacedEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// 512 x 192 colour numbers, one a byte.
class TCvSAMCoupeModeRAWEngine : public TCvSAMCoupeEngine {
public:
  explicit TCvSAMCoupeModeRAWEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

}  // namespace CvOpenPlatformSAMCoupe

// Files the SAM Coupé readers in their order.
void RegisterSAMCoupeSourceEngines();
