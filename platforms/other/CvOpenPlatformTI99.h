#pragma once
// The TI-99/4A readers of TI-Artist style file sets: the bitmap-mode
// pattern file (".tiap", 6144 bytes of data) with its colour file (".tiac")
// and an F18A palette file (".tiam", one palette or one per screen line)
// beside it, and the multicolour pattern file (1536 bytes) with a second
// frame in its ".tiac". Every file carries the 128-byte TIFILES header.
//
// Two readers of Geneve 9640 (V9938) pictures open files under any name:
// the Graphics 6 and 7 run-length files (paint-program and "yapp" files)
// and the "FRACTALS!" pictures, whose records are joined first.
#include <cstdint>
#include <memory>
#include <vector>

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

// ---------------------------------------------------------------------------
// Geneve 9640 pictures

// Runs in big-endian words, each split by TWords::Split into a length and a
// colour (false ends the picture).
template <class TWords>
struct TCvTiWordRunReader {
  const uint8_t* Data = nullptr;
  int64_t Left = 0;
  int32_t RunLeft = 0;
  int32_t Value = 0;
  void Init(const uint8_t* AData, int64_t ASize);
  bool Next(int32_t& AValue);
  // Passes over up to ACount pixels as Next would, a run at a time; the
  // number passed.
  int64_t Advance(int64_t ACount);
};

// Graphics 6 runs: colour in bits 15-12, length in the low 10 bits (0 ends
// the picture).
struct TCvTiG6Words {
  static bool Split(uint32_t AWord, int32_t& ARun, int32_t& AValue);
};

// Graphics 7 runs: colour in the high byte, length in the low (0 is 256).
struct TCvTiG7Words {
  static bool Split(uint32_t AWord, int32_t& ARun, int32_t& AValue);
};

using TCvTiG6RunReader = TCvTiWordRunReader<TCvTiG6Words>;
using TCvTiG7RunReader = TCvTiWordRunReader<TCvTiG7Words>;

// "FRACTALS!" codes: a word with bit 11 set starts a literal group (its top
// nibble, then w and 0x1FF nibbles of the following bytes, high first, an
// odd group leaving the last low nibble unused); any other word is a run of
// w and 0xFFF pixels of its top nibble (0 ends the picture).
struct TCvTiFractalRunReader {
  const uint8_t* Data = nullptr;
  int64_t Left = 0;
  int32_t RunLeft = 0;
  int32_t Value = 0;
  int32_t LiteralLeft = 0;
  bool LowNibble = false;
  bool Odd = false;
  void Init(const uint8_t* AData, int64_t ASize);
  // Moves past ACount bytes (no further than the end).
  void Skip(int64_t ACount);
  bool Next(int32_t& AValue);
  int64_t Advance(int64_t ACount);
  bool Open() const { return RunLeft > 0 || LiteralLeft > 0; }
};

// What ClassifyTiG67 finds in a picture file's data: Kind 1 Graphics 6,
// 2 Graphics 7, 0 neither; Rows 192, 212, 384 or 424.
struct TCvTiG67Kind {
  int32_t Kind = 0;
  int32_t Rows = 0;
};
// AData: the data behind the TIFILES header (border and mode byte first).
TCvTiG67Kind ClassifyTiG67(const uint8_t* AData, int64_t ASize);
// AData: the joined records from offset 2; whether 212 rows of 512 pixels
// decode from offset 255 of the records, row by row, with under 255 bytes left.
bool CheckFractalData(const uint8_t* AData, int64_t ASize);
// The first 255 bytes of each of ASectors sectors of 256 bytes at AData;
// empty when the ASize bytes do not hold them.
std::vector<uint8_t> GatherTiRecords(const uint8_t* AData, int64_t ASize, int32_t ASectors);

class TCvTiG67Engine : public TCvSourceEngine {
public:
  explicit TCvTiG67Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;  // behind the header
  int32_t FKind = 0;
  int32_t FRows = 0;
};

class TCvTiG6FractalEngine : public TCvSourceEngine {
public:
  explicit TCvTiG6FractalEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  std::vector<uint8_t> FRecords;
};

}  // namespace CvOpenPlatformTI99

// Files the TI-99/4A readers in their order.
void RegisterTI99SourceEngines();
