#pragma once
// The Amstrad CPC writers: the files they produce (every one behind an
// AMSDOS header, except a ".hgb" picture without it), the screens that lay
// pixels out in the machine's video memory, the shared options that turn
// palette kind and mode into the working palettes, and the engines of
// modes 0, 1 and 2 on the standard and the overscan screen, of the
// 512 x 256 FutureOS picture and of the two-frame Perfect Pix modes.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"

namespace CvSavePlatformAmstradCPC {

// ---------------------------------------------------------------------------
// Files

// The 36-byte loader of standard screen files and the 144-byte one of
// overscan screen files (a BASIC stub and the code it calls).
extern const std::array<uint8_t, 36> CPCScreenLoader;
extern const std::array<uint8_t, 144> CPCOverscanLoader;

// A file behind a 128-byte AMSDOS header. Name and checksum are written
// only when the save operation names the file.
class TCvAmstradCPCStream : public TCvStream {
public:
  TCvAmstradCPCStream(std::string AExtension, uint16_t ALoadAddress, uint16_t ALength, uint16_t AEntryAddress,
                      uint8_t AFileType);
  // The name goes through the ANSI code page first.
  void SetFileName(const std::string& AFileName) override;
  std::span<uint8_t> GetHeader();
  std::span<uint8_t> GetBody();
};

// The ink file: mode, pens and border as hardware codes.
class TCvAmstradCPCPalStream : public TCvAmstradCPCStream {
public:
  TCvAmstradCPCPalStream(uint8_t AMode, const TCvPalette256& ACPCPalette, const TCvPalette256& APalette,
                         int32_t ABorder);
};

// The CPC Plus colour file; the overscan screen stream fills its words.
class TCvAmstradCPCKitStream : public TCvAmstradCPCStream {
public:
  TCvAmstradCPCKitStream();
};

// The screen at 0xC000 with its loader, pen inks and border, and its ink
// file as sub-stream. APalette holds the pens, each exactly one of the
// inks of ACPCPalette; ABorder is $RRGGBB.
class TCvAmstradCPCScrStream : public TCvAmstradCPCStream {
public:
  TCvAmstradCPCScrStream(uint8_t AMode, const TCvPalette256& ACPCPalette, const TCvPalette256& APalette,
                         int32_t ABorder);
};

// The overscan screen from 0x0170 with its loader. ACPCPalette is the 27
// inks (pens as hardware codes, ink file as sub-stream) or the 4096 CPC
// Plus colours (pens as colour words, ".kit" file as sub-stream).
class TCvAmstradCPCScrExStream : public TCvAmstradCPCStream {
public:
  TCvAmstradCPCScrExStream(uint8_t AMode, const TCvPalette& ACPCPalette, const TCvPalette256& APalette,
                           int32_t ABorder);
};

// The Perfect Pix header file (mode code 4 or 5).
class TCvAmstradCPCPphStream : public TCvAmstradCPCStream {
public:
  TCvAmstradCPCPphStream(uint8_t AModeCode, uint16_t AWidth, uint16_t AHeight, const TCvPalette256& ACPCPalette,
                         const TCvPalette256& APalette);
};

// ---------------------------------------------------------------------------
// Screens: write-only views over a file body in the machine's layout.

// Where the bytes of a line lie: Base + (y mod 8) x LineBytes + (y div 8)
// x RowBytes, plus SecondBank from line 128 on.
struct TCvAmstradCPCLayout {
  size_t Base;
  size_t RowBytes;
  size_t SecondBank;
  size_t LineBytes = 2048;
  size_t Offset(int32_t AByteX, int32_t Y) const {
    return Base + size_t(Y & 7) * LineBytes + size_t(Y >> 3) * RowBytes + size_t(AByteX) +
           (Y >= 128 ? SecondBank : 0);
  }
};

constexpr TCvAmstradCPCLayout CPCStandardLayout{0, 80, 0};
constexpr TCvAmstradCPCLayout CPCOverscanLayout{144, 96, 14336};
constexpr TCvAmstradCPCLayout CPCHGBLayout{0, 64, 0};
// The Perfect Pix frames: plain top-down rows of 96 bytes.
constexpr TCvAmstradCPCLayout CPCFrameLayout{0, 8 * 96, 0, 96};

// 16 pens, two pixels a byte with their bits interleaved.
class TCvAmstradCPCMode0Screen : public TCvScreen4 {
public:
  TCvAmstradCPCMode0Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABody,
                           const TCvAmstradCPCLayout& ALayout = CPCStandardLayout);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;

private:
  TCvAmstradCPCLayout FLayout;
};
class TCvAmstradCPCMode0ExScreen : public TCvAmstradCPCMode0Screen {
public:
  TCvAmstradCPCMode0ExScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABody)
      : TCvAmstradCPCMode0Screen(AWidth, AHeight, ABody, CPCOverscanLayout) {}
};

// 4 pens, four pixels a byte: pen bit 0 in the high nibble, bit 1 in the low.
class TCvAmstradCPCMode1Screen : public TCvScreen2 {
public:
  TCvAmstradCPCMode1Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABody,
                           const TCvAmstradCPCLayout& ALayout = CPCStandardLayout);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;

private:
  TCvAmstradCPCLayout FLayout;
};
class TCvAmstradCPCMode1ExScreen : public TCvAmstradCPCMode1Screen {
public:
  TCvAmstradCPCMode1ExScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABody)
      : TCvAmstradCPCMode1Screen(AWidth, AHeight, ABody, CPCOverscanLayout) {}
};

// 2 pens, eight pixels a byte, the leftmost in the top bit.
class TCvAmstradCPCMode2Screen : public TCvScreen1 {
public:
  TCvAmstradCPCMode2Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABody,
                           const TCvAmstradCPCLayout& ALayout = CPCStandardLayout);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;

private:
  TCvAmstradCPCLayout FLayout;
};
class TCvAmstradCPCMode2ExScreen : public TCvAmstradCPCMode2Screen {
public:
  TCvAmstradCPCMode2ExScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABody)
      : TCvAmstradCPCMode2Screen(AWidth, AHeight, ABody, CPCOverscanLayout) {}
};
class TCvAmstradCPCMode2HGBScreen : public TCvAmstradCPCMode2Screen {
public:
  TCvAmstradCPCMode2HGBScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABody)
      : TCvAmstradCPCMode2Screen(AWidth, AHeight, ABody, CPCHGBLayout) {}
};

// The two frames of a Perfect Pix picture, written together: a pair code
// v puts pen v div P into the ".eve" body and pen v mod P into the ".odd"
// body (P the pen count), both in plain rows of mode 0 or mode 1 bits.
class TCvAmstradCPCModeB0Screen : public TCvScreen4 {
public:
  TCvAmstradCPCModeB0Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits, std::span<uint8_t> ABits2,
                            int32_t APenCount);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  // One pen into one frame body, at the physical column X.
  void SetFramePixel(std::span<uint8_t> ABody, int32_t X, int32_t Y, int32_t APen);

private:
  std::span<uint8_t> FBits2;
  int32_t FPenCount;
};

class TCvAmstradCPCModeB1Screen : public TCvScreen2 {
public:
  TCvAmstradCPCModeB1Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits, std::span<uint8_t> ABits2,
                            int32_t APenCount);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  void SetFramePixel(std::span<uint8_t> ABody, int32_t X, int32_t Y, int32_t APen);

private:
  std::span<uint8_t> FBits2;
  int32_t FPenCount;
};

// ---------------------------------------------------------------------------
// Pen choice of the two-frame modes

// [i][j]: the pixels a trial dithering gave the pair of base colours i <= j.
using TCvPairHistogram = std::array<std::array<int32_t, 27>, 27>;

// Dithers a copy of AImage to the pair mixes of ABase (at most 27 colours)
// and counts the pairs it used.
void BuildPairHistogram(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions, const TCvImage& AImage,
                        const TCvPalette256& ABase, TCvPairHistogram& AHistogram);
// Adds to ATarget, up to AMaxCount colours, the colours of ABase's most
// used pairs (consuming the histogram), then sorts the added ones by
// luminance.
void ChoosePairPalette(TCvPairHistogram& AHistogram, int32_t AMaxCount, const TCvPalette256& ABase,
                       TCvPalette256& ATarget);

// ---------------------------------------------------------------------------
// Options: a CPC picture always has its native size.

class TCvAmstradCPCEngineOptions : public TCvDestEngineOptions {
public:
  TCvAmstradCPCEngineOptions();
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  // The main palette from kind and mode, and the full palette: the 27 inks
  // of the kind, or the 4096 CPC Plus colours.
  void UpdatePalette() override;

protected:
  void SetModeDefaults(TCvPaletteMode AMode, TCvPixelAspect AAspect, int32_t AErrorDiffusion);
};

class TCvAmstradCPCMode0EngineOptions : public TCvAmstradCPCEngineOptions {
public:
  TCvAmstradCPCMode0EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(160, 200); }
};
class TCvAmstradCPCMode0ExEngineOptions : public TCvAmstradCPCEngineOptions {
public:
  TCvAmstradCPCMode0ExEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(192, 272); }
};
class TCvAmstradCPCMode1EngineOptions : public TCvAmstradCPCEngineOptions {
public:
  TCvAmstradCPCMode1EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 200); }
};
class TCvAmstradCPCMode1ExEngineOptions : public TCvAmstradCPCEngineOptions {
public:
  TCvAmstradCPCMode1ExEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(384, 272); }
};
class TCvAmstradCPCMode2EngineOptions : public TCvAmstradCPCEngineOptions {
public:
  TCvAmstradCPCMode2EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(640, 200); }
};
class TCvAmstradCPCMode2ExEngineOptions : public TCvAmstradCPCEngineOptions {
public:
  TCvAmstradCPCMode2ExEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(768, 272); }
};
class TCvAmstradCPCMode2HGBEngineOptions : public TCvAmstradCPCEngineOptions {
public:
  TCvAmstradCPCMode2HGBEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 256); }
};

class TCvAmstradCPCModeB0EngineOptions : public TCvAmstradCPCEngineOptions {
public:
  TCvAmstradCPCModeB0EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(192, 272); }
};
class TCvAmstradCPCModeB1EngineOptions : public TCvAmstradCPCEngineOptions {
public:
  TCvAmstradCPCModeB1EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(384, 272); }
};

// ---------------------------------------------------------------------------
// Engines

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvAmstradCPCEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Amstrad CPC"; }
};

#define CV_CPC_ENGINE(NAME)                                                                                     \
  class NAME : public TCvAmstradCPCEngine {                                                                     \
  public:                                                                                                       \
    std::string GetModeName() const override;                                                                   \
    std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;                                            \
    std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,           \
                                       const TCvPalette256* ASourcePalette1,                                   \
                                       const TCvPalette256* ASourcePalette2, TCvDestEngineOptions* AOptions,   \
                                       TCvDestProgress* AProgress, TCvStreamListPtr& AStreams) const override; \
  };

CV_CPC_ENGINE(TCvAmstradCPCMode0Engine)
CV_CPC_ENGINE(TCvAmstradCPCMode0ExEngine)
CV_CPC_ENGINE(TCvAmstradCPCMode1Engine)
CV_CPC_ENGINE(TCvAmstradCPCMode1ExEngine)
CV_CPC_ENGINE(TCvAmstradCPCMode2Engine)
CV_CPC_ENGINE(TCvAmstradCPCMode2ExEngine)
CV_CPC_ENGINE(TCvAmstradCPCMode2HGBEngine)
CV_CPC_ENGINE(TCvAmstradCPCModeB0Engine)
CV_CPC_ENGINE(TCvAmstradCPCModeB1Engine)

#undef CV_CPC_ENGINE

}  // namespace CvSavePlatformAmstradCPC

// Files the Amstrad CPC writers in their mode order.
void RegisterAmstradCPCEngines();
