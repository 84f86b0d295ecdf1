#pragma once
// Readers of Spectrum 512 pictures: a low-resolution ST screen whose 16
// colour registers are reloaded three times along every line, so that each
// of the 199 visible lines has 48 palette words. Plain ".spu", "smooshed"
// ".sps", compressed ".spc" and extended ".spx" (any number of lines, stored
// or packed with Pack-Ice or the backward LZ format) share one decoder.
#include <cstdint>
#include <memory>
#include <vector>

#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"

namespace CvOpenPlatformAtariSTSpectrum512 {

using CvOpenPlatformAtariST::TCvAtariSTBaseEngine;

class TCvAtariSTSpectrum512Engine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTSpectrum512Engine(TCvLoadSource& ASource);
  // Every pixel through its line's palette, then reduced to an indexed
  // picture when it has at most 256 colours.
  std::unique_ptr<TCvBitmap> Load() override;

  // The palette entry (0..47) colour AColor shows at column X.
  static int32_t GetSpectrumEntry(int32_t AColor, int32_t X);
  // The byte offset inside a line's 96 palette bytes of pixel (X, Y) of
  // AScreen, read word-interleaved or as four whole planes of 199 lines.
  static int32_t GetSpectrumColorOffset(const TCvByteView& AScreen, int32_t X, int32_t Y, bool AInterleaved);

  bool Interleaved() const { return FInterleaved; }

protected:
  // ST unless a palette word some pixel uses has a bit only the STE has.
  void DetectSpectrumPaletteType();

  bool FInterleaved = true;
  // Buffers of unpacked data, where the format packs them (zero-filled first).
  std::vector<uint8_t> FScreen;
  std::vector<uint8_t> FPalettes;
};

// ".spu": 32000 bytes of screen (line 0 unseen) and 199 x 48 palette words.
class TCvAtariSTSpectrum512SPUEngine : public TCvAtariSTSpectrum512Engine {
public:
  explicit TCvAtariSTSpectrum512SPUEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".sps": a byte run code for the screen and a bit stream of 9-bit colours.
class TCvAtariSTSpectrum512SPSEngine : public TCvAtariSTSpectrum512Engine {
public:
  explicit TCvAtariSTSpectrum512SPSEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FScreenStream;
  TCvByteView FPaletteStream;
  bool FUnpacked = false;
};

// ".spc": a byte run code for the screen and masked sets of palette words.
class TCvAtariSTSpectrum512SPCEngine : public TCvAtariSTSpectrum512Engine {
public:
  explicit TCvAtariSTSpectrum512SPCEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".spx": texts, then image and palette blocks, each stored or packed.
class TCvAtariSTSpectrum512SPXEngine : public TCvAtariSTSpectrum512Engine {
public:
  explicit TCvAtariSTSpectrum512SPXEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

}  // namespace CvOpenPlatformAtariSTSpectrum512
