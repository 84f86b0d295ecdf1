#pragma once
// The Apple II and Apple IIGS writers: raw video-memory dumps of the 8-bit
// machines' low-, double-low-, high- and double-high-resolution screens, and
// Apple Preferred Format files of the IIGS 320 x 200 super-high-resolution
// screen with one palette, up to 16 shared line palettes or a palette per
// line.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvImage.h"
#include "core/CvPaletteSets.h"
#include "core/CvStream.h"

class TCvPaletteRGB;

namespace CvSavePlatformAppleII {

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

// ---------------------------------------------------------------------------
// 8-bit screens: views over a zero-filled file body. Pixels arrive as
// dithered palette indexes and are stored as Apple II colour numbers.

// The colour modes' screen: maps an index of the options' main palette to a
// colour number (by the palette mode the options had) and stores it.
class TCvAppleIIScreen : public TCvScreen4 {
public:
  TCvAppleIIScreen(const TCvDestEngineOptions& AOptions, int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AIndex) override;
  // Stores colour number AColor (0..15) at physical column X.
  virtual void SetColor(int32_t X, int32_t Y, int32_t AColor) = 0;

private:
  TCvPaletteMode FPaletteMode;
  int32_t FPaletteCount;
};

// 40 x 48: two pixels of a column a byte, the upper row in the low nibble.
class TCvAppleII40x48Screen : public TCvAppleIIScreen {
public:
  TCvAppleII40x48Screen(const TCvDestEngineOptions& AOptions, std::span<uint8_t> AData);
  void SetColor(int32_t X, int32_t Y, int32_t AColor) override;
};

// 80 x 48: odd columns in the first 960 bytes, even ones in the second.
class TCvAppleII80x48Screen : public TCvAppleIIScreen {
public:
  TCvAppleII80x48Screen(const TCvDestEngineOptions& AOptions, std::span<uint8_t> AData);
  void SetColor(int32_t X, int32_t Y, int32_t AColor) override;
};

// 140 x 192: four bits of a 28-bit group across both banks, the colour
// number rotated right by one bit.
class TCvAppleII140x192x4Screen : public TCvAppleIIScreen {
public:
  TCvAppleII140x192x4Screen(const TCvDestEngineOptions& AOptions, std::span<uint8_t> AData);
  void SetColor(int32_t X, int32_t Y, int32_t AColor) override;
};

// 280 x 192: seven pixels a byte, the leftmost in bit 0; 1 is white.
class TCvAppleII280x192x1Screen : public TCvScreen1 {
public:
  TCvAppleII280x192x1Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// 560 x 192: 28 pixels a group of four bytes, two from each bank.
class TCvAppleII560x192x1Screen : public TCvScreen1 {
public:
  TCvAppleII560x192x1Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// Where row AY of a high-resolution page starts: the machine's interleave.
constexpr size_t AppleIIHiresRowOffset(int32_t AY) {
  return size_t(AY % 8) * 1024 + size_t((AY / 8) % 8) * 128 + size_t(AY / 64) * 40;
}

// ---------------------------------------------------------------------------
// The IIGS super-high-resolution screen and its Apple Preferred Format file.

// The IIGS palette entry of an RGB444 colour: green and blue levels in the
// low byte, red in the high byte. A colour off the grid is an internal error.
uint16_t AppleIIGSColorWord(const TCvPaletteRGB& ARGB, const TCvStdRGBColor& AColor);

// The pixel memory is the screen's own, so the file is written after the
// conversion from it.
struct TCvAppleIIGSPixelBuffer {
  std::vector<uint8_t> FBuffer;
};

// 4 bits a pixel, the left pixel in the high nibble, with the line palettes
// a conversion hands it and their reduction to shared palettes.
class TCvAppleIIGS320x200x4Screen : private TCvAppleIIGSPixelBuffer, public TCvScreen4 {
public:
  TCvAppleIIGS320x200x4Screen(const TCvDestEngineOptions* AOptions, int32_t AWidth, int32_t AHeight);

  // Keeps a copy of APalette as the next line's palette and as a shared
  // palette; its colours (RGB444) go to the line-palette table.
  void AddLinePalette(const TCvPaletteRGB& ARGB, const TCvPalette256& APalette);
  // Reduces the shared palettes: subsets go, pairs whose union has at most
  // 16 colours are merged, until no pair is left to merge.
  void MergePalettes();
  // Merges, then "32k" when more than 16 shared palettes remain, else "shr".
  std::string GetFileExtension();
  // The one-palette file: the first 16 colours of APalette, the pixels as they are.
  void WriteSinglePalette(TCvStream& AStream, const TCvPalette256& APalette, const std::string& AComment);
  // The file of the line palettes; GetFileExtension must have merged them.
  void WriteFile(TCvStream& AStream, const std::string& AComment);
  // Appends the "NOTE" block of a non-empty comment.
  void WriteNote(TCvStream& AStream, const std::string& AComment);

  const TCvPalette256List& SharedPalettes() const { return FSharedPalettes; }
  const TCvPalette256List& LinePalettes() const { return FLinePalettes; }

private:
  // The "MAIN" block at the stream's start: ATables colour tables of 16
  // words, a mode word per line, and every line packed.
  void WriteMain(TCvStream& AStream, const std::vector<uint8_t>& ATables, const std::vector<uint16_t>& AModes);
  void WriteSharedPalettes(TCvStream& AStream);
  void WriteMultipal(TCvStream& AStream);

  std::unique_ptr<TCvPaletteRGB> FRGB;
  TCvPalette256List FSharedPalettes;
  TCvPalette256List FLinePalettes;
  std::vector<uint8_t> FLineTable;
  size_t FLineTablePos = 0;
};

// ---------------------------------------------------------------------------
// Options

// The colour modes: main palette from palette kind and mode.
class TCvAppleIIEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvAppleIIEngineOptions();
  void UpdatePalette() override;
};
class TCvAppleII40x48EngineOptions : public TCvAppleIIEngineOptions {
public:
  TCvAppleII40x48EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(40, 48); }
};
class TCvAppleII80x48EngineOptions : public TCvAppleIIEngineOptions {
public:
  TCvAppleII80x48EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(80, 48); }
};
class TCvAppleII140x192x4EngineOptions : public TCvAppleIIEngineOptions {
public:
  TCvAppleII140x192x4EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(140, 192); }
};
class TCvAppleII280x192x1EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvAppleII280x192x1EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(280, 192); }
};
class TCvAppleII560x192x1EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvAppleII560x192x1EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(560, 192); }
};

// One palette: black/white, grays or colours of the 4096.
class TCvAppleIIGS320x200x4EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvAppleIIGS320x200x4EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 200); }
  void UpdatePalette() override;
};
class TCvAppleIIGS320x200x4x3200EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvAppleIIGS320x200x4x3200EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 200); }
};

// ---------------------------------------------------------------------------
// The palette choice of a one-palette picture of 16 colours of the 4096
// (the IIGS and the BBC Micro NuLA): by the options' palette mode, black
// and white or grays joined to the fixed colours, or colours quantised for
// the picture; then AImage is dithered onto AScreen with indexes into the
// options' main palette, which ends up holding the picture's colours.
// Palette mode 15 refuses a fixed palette of more than 16 colours; a mode
// other than 0, 1 and 15 raises the system error 87.
std::unique_ptr<TCvBitmap> DitherToRGB444Palette(const std::atomic<bool>* ACancel, TCvImage& AImage,
                                                  TCvDestEngineOptions& AOptions, TCvBitmapData* AScreen);

// The working image of the 3200-colour mode: dithers line by line, each
// line with its own palette, collecting the colours it uses.
class TCvAppleIIGS320x200x4x3200Image : public TCvImage {
public:
  using TCvImage::TCvImage;
  // The colours the result uses, sorted by luminance; null when there were
  // more than 256.
  const TCvPalette256* UsedColors() const { return FUsedColors.get(); }
  // Each line's palette comes from the lines E (the options' previous-lines
  // value) above and below it; AScreen (may be null) receives the pixels
  // and the line palettes.
  std::unique_ptr<TCvBitmap24> ConvertLines(const std::atomic<bool>* ACancel, TCvDestProgress* AProgress,
                                            TCvDestEngineOptions& AOptions, TCvAppleIIGS320x200x4Screen* AScreen);

private:
  std::unique_ptr<TCvPalette256> FUsedColors;
};

// ---------------------------------------------------------------------------
// Engines

// The three colour modes: one conversion, differing in the file and screen.
class TCvAppleIIEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Apple II"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
  // The mode's zero-filled file, added to AStreams.
  virtual TCvStream* AddStream(TCvStreamList& AStreams) const = 0;
  virtual std::unique_ptr<TCvAppleIIScreen> CreateScreen(const TCvDestEngineOptions& AOptions,
                                                         std::span<uint8_t> AData) const = 0;
};

#define CV_APPLE_COLOR_ENGINE(NAME)                                                                              \
  class NAME : public TCvAppleIIEngine {                                                                         \
  public:                                                                                                        \
    std::string GetModeName() const override;                                                                    \
    int32_t GetPreviewZoom() const override;                                                                     \
    std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;                                             \
    TCvStream* AddStream(TCvStreamList& AStreams) const override;                                                \
    std::unique_ptr<TCvAppleIIScreen> CreateScreen(const TCvDestEngineOptions& AOptions,                        \
                                                   std::span<uint8_t> AData) const override;                    \
  };

CV_APPLE_COLOR_ENGINE(TCvAppleII40x48Engine)
CV_APPLE_COLOR_ENGINE(TCvAppleII80x48Engine)
CV_APPLE_COLOR_ENGINE(TCvAppleII140x192x4Engine)

#undef CV_APPLE_COLOR_ENGINE

#define CV_APPLE_ENGINE(NAME)                                                                                   \
  class NAME : public TCvDestEngine {                                                                           \
  public:                                                                                                       \
    std::string GetPlatformName() const override { return "Apple II"; }                                         \
    std::string GetModeName() const override;                                                                   \
    std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;                                            \
    std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,           \
                                       const TCvPalette256* ASourcePalette1,                                   \
                                       const TCvPalette256* ASourcePalette2, TCvDestEngineOptions* AOptions,   \
                                       TCvDestProgress* AProgress, TCvStreamListPtr& AStreams) const override; \
  };

CV_APPLE_ENGINE(TCvAppleII280x192x1Engine)
CV_APPLE_ENGINE(TCvAppleII560x192x1Engine)
CV_APPLE_ENGINE(TCvAppleIIGS320x200x4Engine)
CV_APPLE_ENGINE(TCvAppleIIGS320x200x4x3200Engine)

#undef CV_APPLE_ENGINE

}  // namespace CvSavePlatformAppleII

// Files the Apple II writers in their mode order.
void RegisterAppleIIEngines();
