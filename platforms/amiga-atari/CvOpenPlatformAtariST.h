#pragma once
// The frame every reader of Atari ST, STE, TT and Falcon pictures rests on:
// the palette word forms of the machines, the three ways bit-planes are
// stored, the decoders that turn planes, chunky bytes or direct-colour words
// into bitmaps, pictures with a palette per line, two-screen flicker
// pictures, the pixel-aspect presets of the ST resolutions, and the tests
// the readers' detection shares. Also the start-up registration of every
// Atari reader.
//
// A concrete reader only recognises its file and, in its constructor, sets
// the geometry, the texts, a layout code and views of the palette and pixel
// bytes; Load then runs the decoder the layout names. Every view is checked:
// a reader made over a file too short for what it reads raises
// ETruncatedData, never reads past the bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformAtariST {

// Which decoder Load runs: an ST resolution (which only documents the reader
// family) combined with a storage method (which the decoders use).
enum class TCvAtariSTLayout : uint8_t {
  alLowInterleaved,          // word-interleaved planes
  alLowLineInterleaved,      // each line holds its plane rows one after another
  alLowPlanar,               // whole planes one after another
  alLowLinePalettes,         // word-interleaved, one palette per line
  alLowTwoScreens,           // two word-interleaved screens shown in turn
  alMediumInterleaved,
  alMediumLineInterleaved,
  alMediumPlanar,
  alMediumLinePalettes,
  alMediumTwoScreens,
  alHighInterleaved,
  alFalcon8,                 // 8 word-interleaved planes, 256 Falcon palette entries
  alFalconRGB565,            // big-endian 16-bit RGB565 words
};

// Entry AIndex of a palette stored in GEM VDI pen order goes to this hardware
// register of a picture of ABits planes.
int32_t VdiPenRegister(int32_t AIndex, int32_t ABits);

// 8-bit values of the machines' colour levels.
uint8_t AtariSTLevel(int32_t ALevel3);        // 3-bit ST level
uint8_t AtariSTELevel(int32_t ANibble);       // STE nibble, bit 3 the least significant level bit
uint8_t Level5(int32_t ALevel);               // v x 255 / 31, rounded
uint8_t Level6(int32_t ALevel);               // v x 255 / 63, rounded

// Palette words a screen of ST resolution 0, 1 or 2 uses: 16, 4, none.
int32_t AtariSTPaletteWords(int32_t AResolution);

// A raw picture known only by the file's size, and its usual extension.
struct TCvSizeForm {
  int64_t Size;
  int32_t Width, Height;
  const char* Extension;
};

// The form of AForms whose size is ASize; null when none has it.
template <size_t N>
const TCvSizeForm* FindSizeForm(const std::array<TCvSizeForm, N>& AForms, int64_t ASize) {
  for (const TCvSizeForm& form : AForms)
    if (form.Size == ASize) return &form;
  return nullptr;
}

class TCvAtariSTBaseEngine : public TCvSourceEngine {
public:
  explicit TCvAtariSTBaseEngine(TCvLoadSource& ASource);

  // Runs the decoder of Layout; an unknown layout is an internal error.
  std::unique_ptr<TCvBitmap> Load() override;
  // The 16 colours of line ALine, for the per-line palette layouts; the base
  // leaves APalette as it is.
  virtual void GetLinePalette(int32_t ALine, TCvPalette256& APalette);

  // --- Tests for detection (no engine state) ---
  // ACount big-endian words all below $1000, not all zero.
  static bool IsAtariPalette(const TCvByteView& AWords, int32_t ACount);
  static bool IsAtariPaletteAt(const TCvLoadSource& ASource, int64_t AOffset, int32_t ACount);
  // 3 x ATripleCount words all below 1024, at least one of 256 or more.
  static bool IsVdiPalette(const TCvByteView& AWords, int32_t ATripleCount);
  // Any of ACount words uses a bit only the STE has ($0888).
  static bool HasSteBits(const TCvByteView& AWords, int32_t ACount);
  // ACount 4-byte entries with a zero third byte, not all zero.
  static bool IsFalconPalette(const TCvByteView& AEntries, int32_t ACount);

  // Reads a decimal number followed by CR LF from the front of P (which
  // advances): false at the end of the data, for a first byte that is no
  // digit, a number reaching 415030, or a missing CR or LF.
  static bool ReadDecimalLine(TCvByteView& P, int32_t& AValue);

  // --- Palettes ---
  // $RRGGBB of an ST or STE word, by PaletteType.
  int32_t AtariWordToRGB(uint16_t AWord) const;
  TCvLinRGBColor AtariWordToLinRGB(uint16_t AWord) const;
  void LoadAtariPalette(const TCvByteView& AWords, TCvPalette256& APalette, int32_t ACount) const;
  void LoadAtariPaletteLinear(const TCvByteView& AWords, TCvPalette256& APalette, int32_t ACount) const;
  // Plain 4-bit nibbles (TT).
  static void LoadRGB444Palette(const TCvByteView& AWords, TCvPalette256& APalette, int32_t ACount);
  // Entries R, G, (unused), B.
  static void LoadFalconPalette(const TCvByteView& AEntries, TCvPalette256& APalette, int32_t ACount);
  // ACount VDI triples (words 0..1000), to their pen registers when AMapVdi.
  void LoadVdiPalette(TCvByteView AData, TCvPalette256& APalette, int32_t ACount, bool AMapVdi) const;
  // At most 16 byte triples in pen order, each byte an ST or STE level by PaletteType.
  void LoadVdiBytePalette(TCvByteView AData, TCvPalette256& APalette, int32_t ACount) const;
  // One VDI word from the front of P scaled to 0..255 (halves to even).
  static uint8_t ReadVdiLevel(TCvByteView& P);
  // White, the GEM colours of APlanes planes, black last.
  static void SetGemDefaultPalette(TCvPalette256& APalette, int32_t APlanes);

  // --- Pixel access over the engine's Width (and Height) ---
  uint32_t ReadInterleavedPixel(const TCvByteView& AData, int32_t X, int32_t Y, int32_t ABits) const;
  static uint32_t ReadInterleavedPixelAt(const TCvByteView& AData, int32_t X, int32_t Y, int32_t AWidth,
                                         int32_t ABits);
  uint32_t ReadLineInterleavedPixel(const TCvByteView& AData, int32_t X, int32_t Y, int32_t ABits) const;
  static uint32_t ReadLineInterleavedPixelAt(const TCvByteView& AData, int32_t X, int32_t Y, int32_t AWidth,
                                             int32_t ABits);
  uint32_t ReadPlanarPixel(const TCvByteView& AData, int32_t X, int32_t Y, int32_t ABits) const;
  static uint32_t ReadPlanarPixelAt(const TCvByteView& AData, int32_t X, int32_t Y, int32_t AWidth,
                                    int32_t AHeight, int32_t ABits);

  // --- Decoders (each returns a new bitmap) ---
  std::unique_ptr<TCvBitmap> DecodeInterleaved(bool AKeepPalette);
  std::unique_ptr<TCvBitmap> DecodeLineInterleaved(bool AKeepPalette);
  std::unique_ptr<TCvBitmap> DecodePlanar(bool AKeepPalette);
  std::unique_ptr<TCvBitmap> DecodeLinePalettes();
  // The colours of every line's palette (GetLinePalette), the first 256
  // distinct ones met line by line, sorted by luminance: the palette of a
  // variant shown with line palettes, as a palette library can keep it.
  void CollectLinePaletteColors(TCvPalette256& APalette);
  std::unique_ptr<TCvBitmap> DecodeTwoScreens();
  std::unique_ptr<TCvBitmap> DecodeFalcon8(bool AKeepPalette);
  std::unique_ptr<TCvBitmap> DecodeChunky8(bool AKeepPalette);
  std::unique_ptr<TCvBitmap> DecodeRGB555(bool ASwap);
  std::unique_ptr<TCvBitmap> DecodeRGB565(bool ASwap);
  std::unique_ptr<TCvBitmap> DecodeRGB24();
  std::unique_ptr<TCvBitmap> DecodeBGR24();
  std::unique_ptr<TCvBitmap> DecodeXRGB32();

  // --- Fields ---
  TCvAtariSTLayout Layout() const { return FLayout; }
  int32_t LinePadding() const { return FLinePadding; }

protected:
  // Set-ups for the readers' constructors.
  // PaletteTypes := ST, STE; STE (and platform "Atari STE") when a word has STE bits.
  void DetectPaletteType(const TCvByteView& AWords, int32_t ACount);
  // The same over 200 raster records of a line word and 16 palette words.
  void DetectRasterPaletteType(const TCvByteView& ARecords);
  void SetLowResAspect();
  void SetMediumResAspect();
  void SetHighResAspect();
  // Geometry, word-interleaved layout and pixel aspect of ST resolution 0
  // (320 x 200 x 4), 1 (640 x 200 x 2) or 2 (640 x 400 x 1); any other
  // resolution is an internal error.
  void SetResolution(int32_t AResolution);
  // The size evidence, plus the extension when it is AExtension.
  static TCvDetectResult SizeEvidence(const TCvLoadSource& ASource, const char* AExtension);
  static TCvDetectResult ContentEvidence(const TCvLoadSource& ASource, const char* AExtension);

  // AWork(first, last) over chunks of the lines 0..AHeight-1: on the job pool
  // when APixels are enough to gain from it, else at once in this thread.
  // Chunks are disjoint, so each may set the pixels of its own lines.
  static void ForEachLineChunk(int32_t AHeight, int64_t APixels, const std::function<void(int32_t, int32_t)>& AWork);

  // Palette (unless kept; 1 bit without palette data: white 0, black 1) and
  // a bitmap of Width x Height of the depth ABits asks for.
  std::unique_ptr<TCvBitmap> CreateBitmap(int32_t ABits, bool AKeepPalette);
  // A Width x Height bitmap for the colours collected in the palette, sorted
  // by luminance, at the fewest bits that index them; 24-bit, the palette
  // emptied, when they overflowed it (AOverflow) or are more than 256.
  std::unique_ptr<TCvBitmap> CreateCollectedBitmap(bool AOverflow);

  TCvAtariSTLayout FLayout = TCvAtariSTLayout::alLowInterleaved;
  TCvByteView FPaletteData;   // palette words in file order; empty when none
  TCvByteView FPaletteData2;  // a second palette or table
  TCvByteView FPixelData;     // the first screen's pixels
  TCvByteView FPixelData2;    // the second screen's pixels
  int32_t FLinePadding = 0;   // bytes after every word-interleaved line

private:
  // CreateBitmap(ABits, AKeepPalette) filled from FPixelData's plane words,
  // 16 pixels at a time: plane k's word of 16-pixel group g on line y at
  // y * ALineSize + g * AGroupStep + k * APlaneStride.
  std::unique_ptr<TCvBitmap> DecodePlaneWords(int32_t ABits, bool AKeepPalette, int64_t ALineSize, int64_t AGroupStep,
                                              int64_t APlaneStride);
  // A 24-bit bitmap of Width x Height with every pixel set to AValue(x, y) ($RRGGBB).
  template <class TValue>
  std::unique_ptr<TCvBitmap> DecodeDirect(TValue AValue);
};

// Registers every Atari ST, STE, TT and Falcon reader in the fixed ranking
// order. Called once by the program's start-up, after the Amiga readers.
void RegisterAtariSTSourceEngines();

}  // namespace CvOpenPlatformAtariST
