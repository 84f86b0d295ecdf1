#pragma once
// The writers of the platform "MSX" and the files they share: the BSAVE
// video-memory images of the bitmap Screens 5 to 8 (one file, or a second
// file for the odd lines of an interlaced mode), the GL picture files of 2,
// 4 and 8 bits a pixel with the PL palette file, and the Screen 3 writer
// "3 64x48x4". The bitmap-mode writers are in CvSavePlatformMSXBitmap.h, the
// YJK Screens 10 and 12 in CvSavePlatformMSXYJK.h.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"
#include "core/CvStream.h"

namespace CvSavePlatformMSX {

// ---------------------------------------------------------------------------
// BSAVE images of video memory: the BSAVE header (start 0, end = file size
// - 8), 212 lines of the screen from offset 7, then zeros, and for Screens
// 5, 6 and 7 (first field) the 32-byte palette block at its address. A
// screen of another size than the mode's is an internal error.

// The two-byte palette register of a colour: 0RRR0BBB, 00000GGG, the levels
// being its level indexes in APaletteRGB (3-bit MSX levels).
void WriteMSXPaletteEntry(uint8_t* ADest, const TCvStdRGBColor& AColor, const TCvPaletteRGB& APaletteRGB);
// The 32-byte palette block at ADest: one entry for each of the first (at
// most) 16 colours of APalette; the rest stays as it is.
void WriteMSXPaletteBlock(std::span<uint8_t> ADest, const TCvPalette* APalette, const TCvPaletteRGB& APaletteRGB);

// The frame every BSAVE image class fills in its constructor.
class TCvMSXBaseScreenMS : public TCvStream {
protected:
  // AFileSize bytes: header, then 212 lines of ALineBytes bytes taken from
  // AScreen (AWidth x AHeight) starting at line AFirstLine, every ALineStep-th
  // line; with APalette the palette block at file offset APaletteOffset.
  TCvMSXBaseScreenMS(const std::string& AExtension, const TCvBitmapData& AScreen, int32_t AWidth, int32_t AHeight,
                     int32_t ALineBytes, int32_t AFileSize, int32_t AFirstLine, int32_t ALineStep,
                     const TCvPalette* APalette, const TCvPaletteRGB* APaletteRGB, int32_t APaletteOffset);
};

// Screen 5 frame: 128-byte lines, 30375 bytes, palette at 30343 (0x7680 + 7).
class TCvMSXBaseScr5ScreenMS : public TCvMSXBaseScreenMS {
protected:
  using TCvMSXBaseScreenMS::TCvMSXBaseScreenMS;
};
// Screen 6 frame: the same sizes for 512 2-bit pixels a line.
class TCvMSXBaseScr6ScreenMS : public TCvMSXBaseScreenMS {
protected:
  using TCvMSXBaseScreenMS::TCvMSXBaseScreenMS;
};
// Screen 7 frame: 256-byte lines, 64167 bytes, palette at 64135 (0xFA80 + 7).
class TCvMSXBaseScr7ScreenMS : public TCvMSXBaseScreenMS {
protected:
  using TCvMSXBaseScreenMS::TCvMSXBaseScreenMS;
};
// Screen 8 frame: 256-byte lines, 54279 bytes, no palette.
class TCvMSXBaseScr8ScreenMS : public TCvMSXBaseScreenMS {
protected:
  using TCvMSXBaseScreenMS::TCvMSXBaseScreenMS;
};

// "sc5" of a 256 x 212 screen.
class TCvMSXScr5ScreenMS : public TCvMSXBaseScr5ScreenMS {
public:
  TCvMSXScr5ScreenMS(const TCvBitmapData& AScreen, const TCvPalette* APalette, const TCvPaletteRGB& APaletteRGB);
};
// "sc5" with the even lines of a 256 x 424 screen, and "s15" with its odd lines.
class TCvMSXScr5InterlacedScreenMS0 : public TCvMSXBaseScr5ScreenMS {
public:
  TCvMSXScr5InterlacedScreenMS0(const TCvBitmapData& AScreen, const TCvPalette* APalette,
                                const TCvPaletteRGB& APaletteRGB);
};
class TCvMSXScr5InterlacedScreenMS1 : public TCvMSXBaseScr5ScreenMS {
public:
  explicit TCvMSXScr5InterlacedScreenMS1(const TCvBitmapData& AScreen);
};
// "sc6" of a 512 x 212 screen.
class TCvMSXScr6ScreenMS : public TCvMSXBaseScr6ScreenMS {
public:
  TCvMSXScr6ScreenMS(const TCvBitmapData& AScreen, const TCvPalette* APalette, const TCvPaletteRGB& APaletteRGB);
};
// "sc6" and "s16" of a 512 x 424 screen (the Screen 5 frame holds them).
class TCvMSXScr6InterlacedScreenMS0 : public TCvMSXBaseScr5ScreenMS {
public:
  TCvMSXScr6InterlacedScreenMS0(const TCvBitmapData& AScreen, const TCvPalette* APalette,
                                const TCvPaletteRGB& APaletteRGB);
};
class TCvMSXScr6InterlacedScreenMS1 : public TCvMSXBaseScr5ScreenMS {
public:
  explicit TCvMSXScr6InterlacedScreenMS1(const TCvBitmapData& AScreen);
};
// "sc7" of a 512 x 212 screen; "sc7" and "s17" of a 512 x 424 one.
class TCvMSXScr7ScreenMS : public TCvMSXBaseScr7ScreenMS {
public:
  TCvMSXScr7ScreenMS(const TCvBitmapData& AScreen, const TCvPalette* APalette, const TCvPaletteRGB& APaletteRGB);
};
class TCvMSXScr7InterlacedScreenMS0 : public TCvMSXBaseScr7ScreenMS {
public:
  TCvMSXScr7InterlacedScreenMS0(const TCvBitmapData& AScreen, const TCvPalette* APalette,
                                const TCvPaletteRGB& APaletteRGB);
};
class TCvMSXScr7InterlacedScreenMS1 : public TCvMSXBaseScr7ScreenMS {
public:
  explicit TCvMSXScr7InterlacedScreenMS1(const TCvBitmapData& AScreen);
};
// "sc8" of a 256 x 212 screen; "sc8" and "s18" of a 256 x 424 one.
class TCvMSXScr8ScreenMS : public TCvMSXBaseScr8ScreenMS {
public:
  explicit TCvMSXScr8ScreenMS(const TCvBitmapData& AScreen);
};
class TCvMSXScr8InterlacedScreenMS0 : public TCvMSXBaseScr8ScreenMS {
public:
  explicit TCvMSXScr8InterlacedScreenMS0(const TCvBitmapData& AScreen);
};
class TCvMSXScr8InterlacedScreenMS1 : public TCvMSXBaseScr8ScreenMS {
public:
  explicit TCvMSXScr8InterlacedScreenMS1(const TCvBitmapData& AScreen);
};

// ---------------------------------------------------------------------------
// GL files: width and height words, then every pixel of the screen packed
// continuously (rows do not start on a byte), the last byte padded with 0 bits.

class TCvMSXGl5ScreenMS : public TCvStream {
public:
  // 4 bits a pixel ("gl5", "gl7").
  TCvMSXGl5ScreenMS(const std::string& AExtension, const TCvBitmapData& AScreen);
};
class TCvMSXGl6ScreenMS : public TCvStream {
public:
  // 2 bits a pixel ("gl6").
  TCvMSXGl6ScreenMS(const std::string& AExtension, const TCvBitmapData& AScreen);
};
class TCvMSXGl8ScreenMS : public TCvStream {
public:
  // 8 bits a pixel ("gl8", "gla").
  TCvMSXGl8ScreenMS(const std::string& AExtension, const TCvBitmapData& AScreen);
};

// PL file: 256 bytes, eight copies of the 32-byte palette block.
class TCvMSXPlScreenMS : public TCvStream {
public:
  TCvMSXPlScreenMS(const std::string& AExtension, const TCvPalette* APalette, const TCvPaletteRGB& APaletteRGB);
};

// ---------------------------------------------------------------------------
// Sizes of the bitmap and YJK writers' files

// What one mode writes at any size, for the check below.
struct TCvMSXPictureFiles {
  int32_t Bits;      // bits of a screen pixel (8 for the YJK codes)
  int32_t MaxSide;   // the longest side the MAG header's 16-bit ends hold
  int32_t MaxWidth;  // the widest picture they hold (YJK codes count twice)
  bool GL;           // a GL file too
  int32_t MAGColors; // the MAG palette's entries
  const char* MAGMachine;
};

// Refuses, before anything is converted, a picture whose files the readers
// would not open again: a GL file is read up to MSXGLMaxSide a side, the
// MAG file up to the sides of AFiles, and neither file may reach the
// readers' load limit (the MAG file counted at its longest, with the
// options' author and comment). A 2-bit screen of odd width has no MAG file.
void CheckMSXPictureSize(const TCvDestEngineOptions& AOptions, const TBitmap32& ABitmap32,
                         const TCvMSXPictureFiles& AFiles);

// ---------------------------------------------------------------------------
// Screen 3: 64 x 48 blocks of one TMS9918 colour each.

// The 1543-byte "sc3" file over AData: the BSAVE header (end 0x05FF) and the
// 1536-byte pattern table. Block (x, y) is the nibble of pattern byte
// (y mod 8) + (x div 2) x 8 + (y div 8) x 256, high for even x; x is
// mirrored while Mirrored is set. GetPixel answers 0.
class TCvMSXScr3Screen : public TCvScreen4 {
public:
  static constexpr int32_t FileSize = 1543;
  static int32_t GetFileSize() { return FileSize; }
  // Zero-fills AData (FileSize bytes) and writes the header.
  explicit TCvMSXScr3Screen(std::span<uint8_t> AData);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// Native 64 x 48, "1.138:1", palette mode Color, no dithering.
class TCvMSXScr3EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvMSXScr3EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(64, 48); }
};

// "MSX" / "3 64x48x4", preview zoom 4: one stream "sc3". Palette modes
// Black/white (colours 1 and 15), Gray (1, 14, 15) and Color (1..15).
class TCvMSXScr3Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "MSX"; }
  std::string GetModeName() const override { return "3 64x48x4"; }
  int32_t GetPreviewZoom() const override { return 4; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  // The source palettes are not used.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformMSX

// Registers the writers of the platforms "MSX" and "MSX V9990 VDP", each
// in the order of its "&Screen:" list. The program's start-up calls it
// after the Atari ST family's registration.
void RegisterMSXDestEngines();
