#pragma once
// Readers of ZX Spectrum screen files: the standard screen and its
// black-and-white, multicolour, interlaced and two-frame relatives, and the
// formats of paint programs and viewers that are only read (attribute
// pictures, character sets, screens with border).
//
// Every reader accepts a file only at exactly its size (extension evidence
// on top when the extension is its own), or, for the formats with a
// signature, when the signature is there and the file covers what its header
// promises; readers keep views into the load
// source's bytes. The views are taken in the constructor, so a reader made
// directly over a file that is too short raises ETruncatedData there, and
// Load never reads outside the file.
#include <cstdint>
#include <memory>

#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformZxSpectrumScreens {

// The base of every ZX Spectrum reader: platform "ZX Spectrum".
class TCvZxSpectrumEngine : public TCvSourceEngine {
public:
  explicit TCvZxSpectrumEngine(TCvLoadSource& ASource);

protected:
  // Exact size, plus the extension when it is ADefaultExtension; empty at any other size.
  static TCvDetectResult DetectSize(TCvLoadSource& ASource, int32_t ASize, const char* ADefaultExtension);
  // Main palette := the 16 ZX colours of the selected palette type.
  void MakeColorPalette();
};

// The base of the two-frame readers: the ZX palette types and the choice
// between the "Standard" and the "Linear" mix of the two frames' colours.
// Their picture is an 8-bit bitmap over the 256 pair colours (frame-1
// colour * 16 + frame-2 colour) with the two frames attached, each over the
// 16 plain colours.
class TCvBaseZxSpectrumGigaEngine : public TCvZxSpectrumEngine {
public:
  explicit TCvBaseZxSpectrumGigaEngine(TCvLoadSource& ASource);

protected:
  // Palette2 := the 16 ZX colours; Palette := their pair colours by the
  // selected calculation.
  void MakePairPalettes();
};

// 6144 bytes: the bitmap alone, a set bit black.
class TCvZxSpectrumBWEngine : public TCvZxSpectrumEngine {
public:
  explicit TCvZxSpectrumBWEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// The colour screens of one layout: the standard bitmap followed by one
// attribute per 8 x ACellHeight cell, ASize bytes in all.
class TCvZxAttributeScreenEngine : public TCvZxSpectrumEngine {
public:
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  TCvZxAttributeScreenEngine(TCvLoadSource& ASource, int32_t ASize, const char* AExtension, const char* ASuffix,
                             int32_t ACellHeight);

private:
  TCvByteView FData;
  int32_t FCellHeight;
};

// 6912 bytes: the standard screen, one attribute per 8 x 8 cell.
class TCvZxSpectrumColorEngine : public TCvZxAttributeScreenEngine {
public:
  explicit TCvZxSpectrumColorEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".mlt", 12288 bytes: the standard bitmap with one attribute per 8 x 1 cell.
class TCvZxSpectrumMulticolorMLTEngine : public TCvZxAttributeScreenEngine {
public:
  explicit TCvZxSpectrumMulticolorMLTEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".mc", 12288 bytes: the bitmap in plain line order (line y at y * 32),
// then one attribute per 8 x 1 cell.
class TCvZxSpectrumMulticolorMCEngine : public TCvZxSpectrumEngine {
public:
  explicit TCvZxSpectrumMulticolorMCEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// ".mcx", 24576 bytes: two ".mc" screens shown in turn, the first in bytes
// 0..12287, the second after it.
class TCvZxSpectrumMultiGigascreenMCEngine : public TCvBaseZxSpectrumGigaEngine {
public:
  explicit TCvZxSpectrumMultiGigascreenMCEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// ".ifl", 9216 bytes: the standard bitmap with one attribute per 8 x 2 cell.
class TCvZxSpectrumMulticolor2Engine : public TCvZxAttributeScreenEngine {
public:
  explicit TCvZxSpectrumMulticolor2Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".lcm", 12288 bytes: two black-and-white bitmaps shown in turn; the
// picture mixes them over white, gray, gray, black.
class TCvZxSpectrumBWGigaEngine : public TCvBaseZxSpectrumGigaEngine {
public:
  explicit TCvZxSpectrumBWGigaEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// ".img", 13824 bytes: two standard screens shown in turn.
class TCvZxSpectrumGigaEngine : public TCvBaseZxSpectrumGigaEngine {
public:
  explicit TCvZxSpectrumGigaEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// ".lce", 13824 bytes: two standard screens holding the even and the odd
// lines of a 256 x 384 picture.
class TCvZxSpectrumColorInterlacedEngine : public TCvZxSpectrumEngine {
public:
  explicit TCvZxSpectrumColorInterlacedEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// MultiArtist ".mg8", ".mg4" and ".mg2" (14080, 15616 or 18688 bytes): a
// 256-byte header naming the cell height, both bitmaps, then each screen's
// attributes, one row of 32 per cell row.
class TCvZxSpectrumGigaMGEngine : public TCvBaseZxSpectrumGigaEngine {
public:
  explicit TCvZxSpectrumGigaMGEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
  int32_t CellHeight() const { return FCellHeight; }

private:
  TCvByteView FData;
  int32_t FCellHeight = 8;
};

// MultiArtist ".mg1", 19456 bytes: header with cell height 1, both bitmaps,
// then per-line attributes of byte columns 8..23 for each screen and 8 x 8
// attributes of the 16 side columns for each screen.
class TCvZxSpectrumGigaMG1Engine : public TCvBaseZxSpectrumGigaEngine {
public:
  explicit TCvZxSpectrumGigaMG1Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// ".flash.scr", 6912 bytes: a standard screen whose FLASH cells show the
// mixture of INK and PAPER on their ink pixels and black on their paper
// pixels. The picture is 8-bit over the 256 linear pair colours.
class TCvZxSpectrumFlashColorEngine : public TCvZxSpectrumEngine {
public:
  explicit TCvZxSpectrumFlashColorEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// Attribute bytes as pixels: each byte is two pixels side by side, PAPER on
// the left and INK on the right, 32 bytes to a line from the top line down.
class TCvZxAttributePixelsEngine : public TCvZxSpectrumEngine {
public:
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  TCvZxAttributePixelsEngine(TCvLoadSource& ASource, int32_t AHeight, const char* AExtension,
                             TCvPixelAspect AAspect);

private:
  TCvByteView FData;
};

// ".mtl", 6144 bytes: 64 x 192 attribute pixels.
class TCvZxSpectrumMulticolorMTLEngine : public TCvZxAttributePixelsEngine {
public:
  explicit TCvZxSpectrumMulticolorMTLEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".afl", 3072 bytes: 64 x 96 attribute pixels.
class TCvZxSpectrumMulticolor2AFLEngine : public TCvZxAttributePixelsEngine {
public:
  explicit TCvZxSpectrumMulticolor2AFLEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".atr", 768 bytes: the attributes alone, shown over a checkerboard of INK
// and PAPER in every cell.
class TCvZxSpectrumAtrEngine : public TCvZxSpectrumEngine {
public:
  explicit TCvZxSpectrumAtrEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// ".hlr", 1628 bytes: a viewer program, 8 pattern bytes shared by every
// cell of both frames, and two attribute areas shown in turn.
class TCvZxSpectrumHlrEngine : public TCvBaseZxSpectrumGigaEngine {
public:
  explicit TCvZxSpectrumHlrEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// ".stl", 3072 bytes: 64 x 48 attribute pixels in two frames; each group of
// 4 bytes holds 4 pixels, 2 attributes per frame.
class TCvZxSpectrumStlEngine : public TCvBaseZxSpectrumGigaEngine {
public:
  explicit TCvZxSpectrumStlEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// ".rgb" or ".3", 18432 bytes: three interleaved bitmaps, one per colour
// channel, shown in turn. A ".3" file holds the blue, red and green
// planes, any other the red, green and blue ones. The picture is a 4-bit
// bitmap over the 8 pure colours; the three planes count as frames in the
// description only.
class TCvZxSpectrumTricolorEngine : public TCvZxSpectrumEngine {
public:
  explicit TCvZxSpectrumTricolorEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
  bool FBlueRedGreen;
};

// ".ch$": a character set of width x height characters after a 7-byte
// header ("chr$", width, height, kind). The kind is the number of bytes per
// character: 8 (pixels only, black and white), 9 (pixels and an attribute)
// or 18 (two such characters shown in turn). A header with another kind or
// a zero width or height raises the invalid-parameter error.
class TCvZxSpectrumChrEngine : public TCvBaseZxSpectrumGigaEngine {
public:
  explicit TCvZxSpectrumChrEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FCells;
  int32_t FColumns;
  int32_t FRows;
  int32_t FKind;
};

// 384 x 304 screens with border: the standard bitmap at (64, 64), then
// attributes, then 4224 bytes of border colours, two 8-pixel blocks a byte.
// The picture is 8-bit over the 16 ZX colours.
class TCvZxBorderScreenEngine : public TCvZxSpectrumEngine {
public:
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  // ASecondAttrs: the offset of the attribute table of pixel lines 4-7 of
  // every character row, or 0 when one table serves all 8 lines.
  TCvZxBorderScreenEngine(TCvLoadSource& ASource, int32_t ASize, const char* AExtension, int32_t ASecondAttrs,
                          int32_t ABorder);

private:
  TCvByteView FData;
  int32_t FSecondAttrs;
  int32_t FBorder;
};

// ".bsc", 11136 bytes: a standard screen and its border.
class TCvZxSpectrumBscEngine : public TCvZxBorderScreenEngine {
public:
  explicit TCvZxSpectrumBscEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".bmc4", 11904 bytes: a screen with one attribute per 8 x 4 cell, in two
// tables (upper and lower half of every character row), and its border.
class TCvZxSpectrumBmc4Engine : public TCvZxBorderScreenEngine {
public:
  explicit TCvZxSpectrumBmc4Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".bsp": a header with a comment and an author, then two standard screens
// shown in turn, placed at (64, 64) of a 384 x 304 picture whose border
// stays black. Bytes past the second screen are not read.
class TCvZxSpectrumBspEngine : public TCvBaseZxSpectrumGigaEngine {
public:
  explicit TCvZxSpectrumBspEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FScreen1;
  TCvByteView FScreen2;
};

// The reader classes of this unit in their ranking order.
const TCvSourceEngineClassList& ZxSpectrumScreenEngineClasses();

// Registers the readers of this unit, in their ranking order.
void RegisterZxSpectrumSourceEngines();

}  // namespace CvOpenPlatformZxSpectrumScreens
