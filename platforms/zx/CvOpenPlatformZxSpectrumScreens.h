#pragma once
// Readers of ZX Spectrum screen files: the standard screen and its
// black-and-white, multicolour, interlaced and two-frame relatives.
//
// Every reader accepts a file only at exactly its size (extension evidence
// on top when the extension is its own) and keeps views into the load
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

// Registers the readers of this unit, in their ranking order.
void RegisterZxSpectrumSourceEngines();

}  // namespace CvOpenPlatformZxSpectrumScreens
