#pragma once
// The reader of G9B files, the V9990 pictures: every mode of the format,
// raw or block-compressed. A damaged compressed stream gives the part of
// the picture that decoded; the rest is index 0 (black).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/sources/CvSourceEngines.h"
#include "platforms/msx/CvPlatformG9B.h"

namespace CvOpenPlatformG9B {

class TCvG9BEngine : public TCvSourceEngine {
public:
  explicit TCvG9BEngine(TCvLoadSource& ASource);
  // Content for a file of more than 16 bytes that passes IsG9BImage, and
  // the extension for ".g9b".
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  // Decodes compressed pixel data (block count, then length and code of
  // each block) into AOutput, which the caller zero-filled. Stops quietly
  // at the first block that fails; what was written stays.
  static void Decompress(const TCvByteView& ASource, std::span<uint8_t> AOutput);
  // Decodes one block's code into AOutput from AWritten on, moving AWritten;
  // true only when the block ends with its end code. It fails when the code
  // runs out, when AOutput is full, or when a match reaches back before the
  // block's first byte.
  static bool DecompressBlock(const TCvByteView& ABlock, std::span<uint8_t> AOutput, size_t& AWritten);

  int32_t ColorType() const { return FHeader[6]; }

private:
  // The palette: min(ACount, the file's entries) colours of 5-bit levels.
  void LoadG9BPalette(int32_t ACount);

  CvPlatformG9B::TCvG9BHeader FHeader{};
  TCvByteView FPaletteData;
  TCvByteView FData;  // the pixel data, as stored or once decompressed
  std::vector<uint8_t> FBuffer;
  bool FDecompressed = false;
};

}  // namespace CvOpenPlatformG9B
