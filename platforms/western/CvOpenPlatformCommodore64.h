#pragma once
// The Commodore 64 readers: what every one of them shares (the palette
// choice "Dark"/"Light", the pixel-aspect sets, the family bases with their
// geometry, the decoders that turn the machine's video memory into pixels and
// the assembly of two-frame pictures), the character generator that text
// screens are drawn with, and the readers of PETSCII screens, monochrome
// bitmaps (plain, Printfox, Pagefox, Star Painter) and single-frame
// multicolour pictures (plain dumps of many paint programs, Paint Magic, the
// packed Boogie Down Paint, Amica Paint, compressed Koala and Drazpaint
// files, and two logo editors).
//
// Video memory: a bitmap of 40 x 25 cells of 8 bytes (cell row r, column c,
// line k at r x 320 + c x 8 + k, bit 7 leftmost), a screen and a colour RAM
// of one byte per cell at r x 40 + c. A decoded pixel is a colour number,
// the index into the 16 colours.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformCommodore64 {

// The upper-case and graphics half of the character generator: 8 bytes per
// screen code from the top line down, bit 7 leftmost; codes 128..255 are the
// reversed characters (line 5 of code 128 keeps the machine's $99).
extern const std::array<uint8_t, 2048> Commodore64CharRom;

constexpr int32_t Commodore64BitmapSize = 8000;
constexpr int32_t Commodore64ScreenSize = 1000;

// Eight screens of an FLI picture, one per pixel line of a cell.
using TCvCommodore64Screens = std::array<TCvByteView, 8>;

// The data of one picture (or one frame of a two-frame picture) per family.
struct TCvCommodore64LoResData {
  uint8_t Background = 0;
  TCvByteView Bitmap;
  TCvByteView Screen;
  TCvByteView ColorRam;
};

struct TCvCommodore64LoResFLIData {
  uint8_t Background = 0;
  TCvByteView LineBackgrounds;  // 200 bytes, or empty for one background
  TCvByteView Bitmap;
  TCvCommodore64Screens Screens;
  TCvByteView ColorRam;
};

struct TCvCommodore64HiResData {
  TCvByteView Bitmap;
  TCvByteView Screen;
};

struct TCvCommodore64HiResFLIData {
  TCvByteView Bitmap;
  TCvCommodore64Screens Screens;
};

// ---------------------------------------------------------------------------
// Base of every reader

class TCvCommodore64CommonEngine : public TCvSourceEngine {
public:
  // Platform "Commodore 64", palette types "Dark" (selected) and "Light",
  // the hires pixel aspects.
  explicit TCvCommodore64CommonEngine(TCvLoadSource& ASource);

  // 0.7500 NTSC, 0.7617 NTSC (old), 0.9077 PAL-N, 0.9365 PAL (default), 1:1.
  void SetHiResAspects();
  // 1:1, 1.5000 NTSC, 1.5234 NTSC (old), 1.8154 PAL-N, 1.8730 PAL (default), 2:1.
  void SetLoResAspects();
  // A two-frame picture 320 wide with the hires aspects, or 160 wide with the
  // multicolour ones.
  void SetWideOrNarrow(bool AWide);
  // The main palette := the 16 colours of the selected palette type.
  void LoadSelectedPalette();
  // Packed readers decode their file into FUnpacked and point their views
  // into it; the others have nothing to unpack.
  virtual void Unpack() {}

  // Decoders. Every one reads through the views (a short area raises the
  // truncation error) and writes only inside ABitmap.
  // Set bits index 1, clear bits index 0.
  static void DrawHiResMono(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData);
  // Paper = screen byte and 15, ink = screen byte shr 4.
  static void DrawHiRes(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData, const TCvByteView& AScreen);
  // Line k of a cell takes its colours from screen AScreens[k]; draws
  // ABitmap's height div 8 cell rows.
  static void DrawHiResFLI(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData, const TCvCommodore64Screens& AScreens);
  // Pixel pairs: 0 background, 1 screen shr 4, 2 screen and 15, 3 colour RAM.
  static void DrawLoRes(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData, uint8_t ABackground,
                        const TCvByteView& AScreen, const TCvByteView& AColorRam);
  // Value 3 shows AColor in every cell.
  static void DrawLoResFixedColor(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData, uint8_t ABackground,
                                  const TCvByteView& AScreen, uint8_t AColor);
  // DrawLoRes at double width (320 pixels).
  static void DrawLoResWide(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData, uint8_t ABackground,
                            const TCvByteView& AScreen, const TCvByteView& AColorRam);
  // Line k of a cell takes its screen from AScreens[k]; value 0 of raster
  // line y shows ALineBackgrounds[y] when that table is given. The first
  // three cell columns show what the machine shows there while it fetches
  // the screens: 15 for values 1 and 2, 9 for value 3.
  static void DrawLoResFLI(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData, uint8_t ABackground,
                           const TCvByteView& ALineBackgrounds, const TCvCommodore64Screens& AScreens,
                           const TCvByteView& AColorRam);
  static void DrawLoResFLIWide(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData, uint8_t ABackground,
                               const TCvByteView& ALineBackgrounds, const TCvCommodore64Screens& AScreens,
                               const TCvByteView& AColorRam);

  // The extension the file was opened with is one of AExtensions.
  static bool HasExtension(const TCvLoadSource& ASource, std::initializer_list<const char*> AExtensions);
  // The little-endian word at offset 0 (0 for a file shorter than 2 bytes).
  static uint16_t LoadAddress(const TCvLoadSource& ASource);
  // {content, exact size}, plus the extension flag when AExtension.
  static TCvDetectResult SizeEvidence(bool AExtension);

protected:
  // Unpacks on the first Load only (or not at all where the constructor
  // has, since it needed the data): every family's Load starts with it.
  void UnpackOnce() {
    if (FUnpacked.empty()) Unpack();
  }
  std::vector<uint8_t> FUnpacked;
  // The main palette := the n x n mixes of the loaded palette, a bitmap of
  // the reader's size over it with two frames drawn by ADraw(frame, 0 or 1),
  // frame 2 shifted right by one pixel when AShift, the result combined.
  std::unique_ptr<TCvBitmap> AssembleTwoFrames(bool AShift,
                                               const std::function<void(TCvBitmap&, int32_t)>& ADraw);
  void SetGeometry(int32_t AWidth, int32_t AHeight, int32_t ABits, int32_t AFrames = 1);
  void SetTexts(const std::string& AFormatName, const std::string& ADefaultExtension);
};

// ---------------------------------------------------------------------------
// Family bases

// 40 x 25 screen codes drawn with the character generator.
class TCvCommodore64CommonTextEngine : public TCvCommodore64CommonEngine {
public:
  using TCvCommodore64CommonEngine::TCvCommodore64CommonEngine;
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  TCvByteView FScreenCodes;
  TCvByteView FColorRam;
  uint8_t FBackground = 0;
};

// 320 x 200 x 1; palette types "Black/white" (selected) and "White/black".
class TCvCommodore64CommonHiResBWEngine : public TCvCommodore64CommonEngine {
public:
  explicit TCvCommodore64CommonHiResBWEngine(TCvLoadSource& ASource);
};

// 160 x 200 x 4, multicolour aspects; Load draws the data with DrawLoRes.
class TCvCommodore64CommonLoResEngine : public TCvCommodore64CommonEngine {
public:
  explicit TCvCommodore64CommonLoResEngine(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  TCvCommodore64LoResData FData;
};

// Two multicolour frames; 320 wide with the hires aspects when FWide (set
// by the reader's constructor), else 160 wide with the multicolour ones.
class TCvCommodore64CommonLoResGigascreenEngine : public TCvCommodore64CommonEngine {
public:
  explicit TCvCommodore64CommonLoResGigascreenEngine(TCvLoadSource& ASource);
  void AfterConstruction() override;
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  bool FWide = false;
  std::array<TCvCommodore64LoResData, 2> FFrames;
};

// 160 x 200 x 4 FLI, multicolour aspects.
class TCvCommodore64CommonLoResFLIEngine : public TCvCommodore64CommonEngine {
public:
  explicit TCvCommodore64CommonLoResFLIEngine(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  TCvCommodore64LoResFLIData FData;
};

// 160 x 400 x 4: two halves of FLI data, one above the other.
class TCvCommodore64CommonLoResBFLIGigascreenEngine : public TCvCommodore64CommonEngine {
public:
  explicit TCvCommodore64CommonLoResBFLIGigascreenEngine(TCvLoadSource& ASource);

protected:
  std::array<TCvCommodore64LoResFLIData, 2> FHalves;
};

// Two FLI frames, wide as the multicolour two-frame base.
class TCvCommodore64CommonLoResFLIGigascreenEngine : public TCvCommodore64CommonEngine {
public:
  explicit TCvCommodore64CommonLoResFLIGigascreenEngine(TCvLoadSource& ASource);
  void AfterConstruction() override;
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  bool FWide = false;
  std::array<TCvCommodore64LoResFLIData, 2> FFrames;
  // The line backgrounds that some formats keep in two parts, joined here.
  std::vector<uint8_t> FLineTable;
};

// 320 x 200 x 4 hires bitmap with a screen.
class TCvCommodore64CommonHiResEngine : public TCvCommodore64CommonEngine {
public:
  explicit TCvCommodore64CommonHiResEngine(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  TCvCommodore64HiResData FData;
};

// GoDot pictures, unpacked into the reader's own buffer first.
class TCvCommodore64Common4btEngine : public TCvCommodore64CommonEngine {
public:
  explicit TCvCommodore64Common4btEngine(TCvLoadSource& ASource);
  void Unpack() override = 0;
  // The cells fill FWidth x FHeight.
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvCommodore64CommonHiResGigascreenEngine : public TCvCommodore64CommonEngine {
public:
  explicit TCvCommodore64CommonHiResGigascreenEngine(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  std::array<TCvCommodore64HiResData, 2> FFrames;
};

class TCvCommodore64CommonHiResFLIEngine : public TCvCommodore64CommonEngine {
public:
  explicit TCvCommodore64CommonHiResFLIEngine(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  TCvCommodore64HiResFLIData FData;
};

class TCvCommodore64CommonHiResFLIGigascreenEngine : public TCvCommodore64CommonEngine {
public:
  explicit TCvCommodore64CommonHiResFLIGigascreenEngine(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  std::array<TCvCommodore64HiResFLIData, 2> FFrames;
};

// ---------------------------------------------------------------------------
// Run-length cursors of the packed formats. ReadByte answers False at the
// end of the data or at the format's end mark; runs come one byte a call.

// Printfox "B"/"G" and Pagefox "P": $9B, count (16 bits for "B"/"G", a
// count of 0 ending the data; 8 bits for "P", 0 meaning 256), value.
struct TCvPrintfoxRleReader {
  const uint8_t* Position = nullptr;
  int32_t Remaining = 0;
  uint8_t Kind = 0;
  uint8_t RunValue = 0;
  int32_t RunCount = 0;
  bool Ended = false;

  // A Pagefox header without a zero byte leaves nothing to read.
  void Init(const uint8_t* AData, int32_t ASize);
  bool ReadByte(uint8_t& AByte);
};

// Boogie Down Paint: escape A, count byte (0 meaning 256), value; escape B,
// 16-bit count (0 ends the data), value; B's rule wins when A equals B.
struct TCvBdpRleReader {
  const uint8_t* Position = nullptr;
  int32_t Remaining = 0;
  uint8_t EscapeA = 0;
  uint8_t EscapeB = 0;
  uint8_t RunValue = 0;
  int32_t RunCount = 0;
  bool Ended = false;

  void Init(const uint8_t* AData, int32_t ASize);
  bool ReadByte(uint8_t& AByte);
};

// ---------------------------------------------------------------------------
// Text readers

class TCvCommodore64ScrColEngine : public TCvCommodore64CommonTextEngine {
public:
  explicit TCvCommodore64ScrColEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvCommodore64PetEngine : public TCvCommodore64CommonTextEngine {
public:
  explicit TCvCommodore64PetEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvCommodore64PdrEngine : public TCvCommodore64CommonTextEngine {
public:
  explicit TCvCommodore64PdrEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ---------------------------------------------------------------------------
// Monochrome readers

class TCvCommodore64HiResBWEngine : public TCvCommodore64CommonHiResBWEngine {
public:
  explicit TCvCommodore64HiResBWEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// Printfox screens ("B", ".bs") and pages ("G", ".gb"), Pagefox pages ("P", ".pg").
class TCvCommodore64HiResBWBSEngine : public TCvCommodore64CommonHiResBWEngine {
public:
  explicit TCvCommodore64HiResBWBSEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// Star Painter: width and height in cells, then the cells.
class TCvCommodore64HiResBWGREngine : public TCvCommodore64CommonHiResBWEngine {
public:
  explicit TCvCommodore64HiResBWGREngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// ---------------------------------------------------------------------------
// Multicolour readers

// The plain dumps of nineteen paint programs, told apart by size and load address.
class TCvCommodore64LoResEngine : public TCvCommodore64CommonLoResEngine {
public:
  explicit TCvCommodore64LoResEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvCommodore64LoResPmgEngine : public TCvCommodore64CommonLoResEngine {
public:
  explicit TCvCommodore64LoResPmgEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  uint8_t FColor = 0;
};

// The packed multicolour readers unpack on the first Load into a
// zero-filled buffer; data ending early leave zeros.
class TCvCommodore64LoResBdpEngine : public TCvCommodore64CommonLoResEngine {
public:
  explicit TCvCommodore64LoResBdpEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void Unpack() override;
};

class TCvCommodore64LoResAmiEngine : public TCvCommodore64CommonLoResEngine {
public:
  explicit TCvCommodore64LoResAmiEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void Unpack() override;
};

class TCvCommodore64LoResGgEngine : public TCvCommodore64CommonLoResEngine {
public:
  explicit TCvCommodore64LoResGgEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void Unpack() override;
};

class TCvCommodore64LoResDrpEngine : public TCvCommodore64CommonLoResEngine {
public:
  explicit TCvCommodore64LoResDrpEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void Unpack() override;
};

// Centauri Logo-Editor: four colours for the whole picture, 160 x 200 x 2.
class TCvCommodore64LoResCleEngine : public TCvCommodore64CommonLoResEngine {
public:
  explicit TCvCommodore64LoResCleEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// Logo-Painter: 40 x 50 character codes over its own multicolour character set.
class TCvCommodore64LoResLp3Engine : public TCvCommodore64CommonLoResEngine {
public:
  explicit TCvCommodore64LoResLp3Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// ---------------------------------------------------------------------------
// Interlaced multicolour readers

// DrazLace and TruePaint dumps.
class TCvCommodore64LoResGigascreenEngine : public TCvCommodore64CommonLoResGigascreenEngine {
public:
  explicit TCvCommodore64LoResGigascreenEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Packed DrazLace; unpacked already by the constructor, since the width
// depends on a byte inside the packed data.
class TCvCommodore64LoResGigascreenDrlEngine : public TCvCommodore64CommonLoResGigascreenEngine {
public:
  explicit TCvCommodore64LoResGigascreenDrlEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void Unpack() override;
};

// Multi-Lace Editor: 320 x 56 in four fixed colours per frame.
class TCvCommodore64LoResGigascreenMleEngine : public TCvCommodore64CommonLoResGigascreenEngine {
public:
  explicit TCvCommodore64LoResGigascreenMleEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void AfterConstruction() override;
  std::unique_ptr<TCvBitmap> Load() override;
};

// ---------------------------------------------------------------------------
// FLI readers

// FLI Designer, Flimatic and FLI Graph dumps.
class TCvCommodore64LoResFLIEngine : public TCvCommodore64CommonLoResFLIEngine {
public:
  explicit TCvCommodore64LoResFLIEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// CFLI: colour only, two pixels per byte of the bank of the pixel line.
class TCvCommodore64LoResFLICfliEngine : public TCvCommodore64CommonEngine {
public:
  explicit TCvCommodore64LoResFLICfliEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// Flip: packed, read from the end of the file backwards.
class TCvCommodore64LoResFLIFbiEngine : public TCvCommodore64CommonLoResFLIEngine {
public:
  explicit TCvCommodore64LoResFLIFbiEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void Unpack() override;
};

// FLI Profi: FLI with a sprite layer over the first twelve pixels.
class TCvCommodore64LoResFLIFprEngine : public TCvCommodore64CommonLoResFLIEngine {
public:
  explicit TCvCommodore64LoResFLIFprEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// Big FLI: two FLI pictures one above the other, 160 x 400.
class TCvCommodore64LoResBFLIGigascreenEngine : public TCvCommodore64CommonLoResBFLIGigascreenEngine {
public:
  explicit TCvCommodore64LoResBFLIGigascreenEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// ---------------------------------------------------------------------------
// Interlaced FLI readers

// Flash FLI, Pixel Perfect and FunPaint II dumps.
class TCvCommodore64LoResFLIGigascreenEngine : public TCvCommodore64CommonLoResFLIGigascreenEngine {
public:
  explicit TCvCommodore64LoResFLIGigascreenEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Packed Pixel Perfect.
class TCvCommodore64LoResFLIGigascreenPppEngine : public TCvCommodore64CommonLoResFLIGigascreenEngine {
public:
  explicit TCvCommodore64LoResFLIGigascreenPppEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void Unpack() override;
};

class TCvCommodore64LoResFLIGigascreenGunEngine : public TCvCommodore64CommonLoResFLIGigascreenEngine {
public:
  explicit TCvCommodore64LoResFLIGigascreenGunEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Packed FunPaint II.
class TCvCommodore64LoResFLIGigascreenFp2Engine : public TCvCommodore64CommonLoResFLIGigascreenEngine {
public:
  explicit TCvCommodore64LoResFLIGigascreenFp2Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void Unpack() override;
};

// ---------------------------------------------------------------------------
// Hires readers

// Plain hires dumps of seven paint programs, told apart by size and load address.
class TCvCommodore64HiResEngine : public TCvCommodore64CommonHiResEngine {
public:
  explicit TCvCommodore64HiResEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Packed Doodle: unpacked on the first Load into a zero-filled dump image.
class TCvCommodore64HiResJJEngine : public TCvCommodore64CommonHiResEngine {
public:
  explicit TCvCommodore64HiResJJEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void Unpack() override;
};

// UFLI: two-line screen banks and a sprite layer under the bitmap; packed
// files are unpacked on the first Load.
class TCvCommodore64HiResUflEngine : public TCvCommodore64CommonHiResEngine {
public:
  explicit TCvCommodore64HiResUflEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
  void Unpack() override;
  // The areas of the 16194-byte image AImage.
  void SetUflLayout(const TCvByteView& AImage);

private:
  TCvByteView FBanks;
  TCvByteView FSprites;
  TCvByteView FSpriteColors;  // from byte 4081 of the image on
};

// Loadstar: five packed types, hires or multicolour, some of variable height.
class TCvCommodore64LoHiResShpEngine : public TCvCommodore64CommonEngine {
public:
  explicit TCvCommodore64LoHiResShpEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
  // The bitmap from 0, the screen from 8000, the colour RAM from 9000.
  void Unpack() override;

private:
  uint8_t FType = 0;
  uint8_t FBackground = 0;
};

class TCvCommodore64LoHiRes4btEngine : public TCvCommodore64Common4btEngine {
public:
  explicit TCvCommodore64LoHiRes4btEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void Unpack() override;
};

class TCvCommodore64LoHiResClpEngine : public TCvCommodore64Common4btEngine {
public:
  explicit TCvCommodore64LoHiResClpEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void Unpack() override;
};

// ---------------------------------------------------------------------------
// Hires interlace and hires FLI readers

// Packed Hires Manager data, read from the last byte backwards: a control
// byte c > 0 comes before c - 1 literal bytes, 0 before a count n and a
// value (n = 0 ends the data).
struct TCvHimRleReader {
  const uint8_t* Data = nullptr;
  int32_t Position = 0;  // the index of the next byte to read
  int32_t Offset = 0;    // the lowest index that may be read
  int32_t LiteralCount = 0;
  int32_t RunCount = 0;
  uint8_t RunValue = 0;
  bool Ended = false;

  void Init(const uint8_t* AData, int32_t ASize, int32_t AOffset);
  bool ReadByte(uint8_t& AByte);

private:
  bool Take(uint8_t& AByte);
};

class TCvCommodore64HiResGigascreenEngine : public TCvCommodore64CommonHiResGigascreenEngine {
public:
  explicit TCvCommodore64HiResGigascreenEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Monochrome: a set bit is black; both frames set show black, one the mix.
class TCvCommodore64HiResGigascreenIheEngine : public TCvCommodore64CommonHiResGigascreenEngine {
public:
  explicit TCvCommodore64HiResGigascreenIheEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// Two frames, each a bitmap under two sprite layers in the 96 leftmost columns.
class TCvCommodore64HiResGigascreenIshEngine : public TCvCommodore64CommonHiResGigascreenEngine {
public:
  explicit TCvCommodore64HiResGigascreenIshEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
  // The colour number of pixel (AX, AY) of the frame at AFrameOffset.
  int32_t GetIshPixel(int32_t AFrameOffset, int32_t AX, int32_t AY) const;
};

// AFLI-editor, Hires Manager (192 lines) and Hires FLI Designer.
class TCvCommodore64HiResFLIEngine : public TCvCommodore64CommonHiResFLIEngine {
public:
  explicit TCvCommodore64HiResFLIEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvCommodore64HiResFLIHimEngine : public TCvCommodore64CommonHiResFLIEngine {
public:
  explicit TCvCommodore64HiResFLIHimEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void Unpack() override;
};

class TCvCommodore64HiResFLIGigascreenEngine : public TCvCommodore64CommonHiResFLIGigascreenEngine {
public:
  explicit TCvCommodore64HiResFLIGigascreenEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvCommodore64HiResFLIGigascreenEcpEngine : public TCvCommodore64CommonHiResFLIGigascreenEngine {
public:
  explicit TCvCommodore64HiResFLIGigascreenEcpEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void Unpack() override;
};

// Registers the Commodore 64 readers in their fixed order. The program's
// start-up calls it after the MSX family's readers.
void RegisterCommodore64SourceEngines();

}  // namespace CvOpenPlatformCommodore64
