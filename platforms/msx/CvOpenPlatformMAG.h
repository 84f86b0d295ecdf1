#pragma once
// The reader of MAG files of any machine: MSX files with their screen,
// interlacing and YJK coding, and the 8-, 16- and 256-colour pictures of the
// other machines.
#include <cstdint>
#include <memory>

#include "app/sources/CvSourceEngines.h"
#include "platforms/msx/CvPlatformMAG.h"

namespace CvOpenPlatformMAG {

// The stream readers of the decoder: an exhausted region reads as zeros.
class TCvMAGBitReader {
public:
  explicit TCvMAGBitReader(const TCvByteView& AData) : FData(AData) {}
  // The next bit, most significant first.
  bool ReadBit();

private:
  TCvByteView FData;
  int64_t FPosition = 0;
  int32_t FBit = 0;
};

class TCvMAGByteReader {
public:
  explicit TCvMAGByteReader(const TCvByteView& AData) : FData(AData) {}
  uint8_t ReadByte() { return FPosition < FData.Size() ? FData.Byte(FPosition++) : 0; }

private:
  TCvByteView FData;
  int64_t FPosition = 0;
};

class TCvMAGWordReader {
public:
  explicit TCvMAGWordReader(const TCvByteView& AData) : FData(AData) {}
  // The next little-endian word, 0 once fewer than two bytes remain.
  uint16_t ReadWord();

private:
  TCvByteView FData;
  int64_t FPosition = 0;
};

class TCvMAGv2Engine : public TCvSourceEngine {
public:
  // Reads the header and the text fields; a picture larger than any bitmap
  // can be, or than the file can fill, is refused here, before anything is
  // allocated for it.
  explicit TCvMAGv2Engine(TCvLoadSource& ASource);
  // Content when IsMAGImage, and the extension for ".mag".
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  int32_t MachineCode() const { return FMachineCode; }
  bool Interlaced() const { return FInterlaced; }

private:
  void LoadPalette();
  // The B x height bytes of the decoded lines.
  std::vector<uint8_t> DecodeLines(int64_t ALineBytes) const;

  TCvByteView FHeaderData;  // from the header to the end of the file
  CvPlatformMAG::TCvMAGHeader FHeader;
  int32_t FMachineCode = 0;
  bool FInterlaced = false;
};

}  // namespace CvOpenPlatformMAG

// Registers the MAG reader. The program's start-up calls it after the
// Amiga and Atari ST readers and before the MSX readers.
void RegisterMAGSourceEngines();
