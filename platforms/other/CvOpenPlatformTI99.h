#pragma once
// The TI-99/4A readers of TI-Artist style file sets: the bitmap-mode
// pattern file (".tiap", 6144 bytes of data) with its colour file (".tiac")
// and an F18A palette file (".tiam", one palette or one per screen line)
// beside it, and the multicolour pattern file (1536 bytes) with a second
// frame in its ".tiac". Every file carries the 128-byte TIFILES header.
#include <cstdint>
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformTI99 {

// The data size a TIFILES header gives (sectors and end-of-file offset).
int32_t GetTiFilesDataSize(const uint8_t* AHeader);
// The data size when AData starts with a TIFILES header of at least one
// sector whose data the ASize bytes hold; else 0.
int32_t CheckTiFilesHeader(const uint8_t* AData, int64_t ASize);
bool IsTiFilesOfSize(const uint8_t* AData, int64_t ASize, int32_t AExpected);

class TCvTIEngine : public TCvSourceEngine {
public:
  explicit TCvTIEngine(TCvLoadSource& ASource);

  // The TI palette kinds "MSX", "Coleco ADAM", "Convert9918", the last chosen.
  void SetTI99PaletteTypes();
  // 16 colours from the big-endian words 0x0RGB at AWords.
  static void LoadF18APalette(TCvPalette256& APalette, const TCvByteView& AWords);

protected:
  // The name of the file beside this one with AExtension in place of its own.
  static std::string CompanionName(const TCvLoadSource& ASource, const char* AExtension);
};

// 256 x 192 from the pattern table and, when present, the colour table and
// an F18A palette: 32 bytes of colours, or 6144 bytes of 16 colours a line.
class TCvTi9918AEngine : public TCvTIEngine {
public:
  explicit TCvTi9918AEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FPatterns;
  TCvByteView FColors;   // empty without colour file
  TCvByteView FPaletteData;  // empty without palette file
};

// 64 x 48 blocks, one nibble each; with a ".tiac" two frames shown in turn.
class TCvTi9918A6448Engine : public TCvTIEngine {
public:
  explicit TCvTi9918A6448Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FPatterns;
  TCvByteView FFrame2;  // empty for one frame
};

}  // namespace CvOpenPlatformTI99

// Files the TI-99/4A readers in their order.
void RegisterTI99SourceEngines();
