#pragma once
// The writers of the platform "MSX V9990 VDP": the bitmap modes of the
// V9990 video chip, BP2, BP4 and BP6 (4, 16 and 64 colours from 32768), BD8
// (the fixed 256 colours), BYJK and BYUV (four-pixel groups in YJK or YUV)
// and BD16 (15-bit direct colour). Each writes one G9B file, raw or
// block-compressed when that is smaller.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"
#include "core/CvStream.h"
#include "platforms/msx/CvPlatformMSX.h"

namespace CvSavePlatformMSX {

// --- Screens: owning raw screens sized exactly as the G9B raw data, rows
// unpadded and zero-filled ---

struct TCvBPScreenMemory {
  TCvBPScreenMemory(int32_t AWidth, int32_t AHeight, int32_t ABits);
  std::vector<uint8_t> Memory;
};

class TCvBP2Screen : private TCvBPScreenMemory, public TCvScreen2 {
public:
  TCvBP2Screen(int32_t AWidth, int32_t AHeight);
};
class TCvBP4Screen : private TCvBPScreenMemory, public TCvScreen4 {
public:
  TCvBP4Screen(int32_t AWidth, int32_t AHeight);
};
// An MSX Screen 8 buffer (which the YJK and YUV encoders fill) read with
// rows of exactly the width.
class TCvBP8Screen : public CvPlatformMSX::TCvMSXScreen8 {
public:
  TCvBP8Screen(int32_t AWidth, int32_t AHeight);
};
class TCvBP16Screen : private TCvBPScreenMemory, public TCvScreen16 {
public:
  TCvBP16Screen(int32_t AWidth, int32_t AHeight);
};
// Stores gray level v in all three 5-bit fields.
class TCvBP16GrayScreen : public TCvBP16Screen {
public:
  using TCvBP16Screen::TCvBP16Screen;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// The picture of BD16's colour mode, dithered to the 32768 colours of a
// 5-bit level set by nearest level per channel.
class TCvBD16Image : public TCvImage {
public:
  using TCvImage::TCvImage;
  // The preview; every screen word is green in bits 10-14, red in 5-9 and
  // blue in 0-4 of the colour chosen from APaletteRGB.
  std::unique_ptr<TCvBitmap24> DitherToRGB555(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions,
                                              TCvBitmapData& AScreen, const TCvPaletteRGB& APaletteRGB);
};

// --- Options: native size 256 x 212, pixel aspect 1.138:1 ---

class TCvBP2EngineOptions : public TCvDestEngineOptions {
public:
  TCvBP2EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 212); }
  int32_t GetMaxFixedColors() const override { return 4; }
  // Four pixels a byte: rounded up to a multiple of 4.
  void SetWidth(int32_t AValue) override;
  // The 32768 colours the palette modes choose from.
  void UpdatePalette() override;
};
class TCvBP4EngineOptions : public TCvDestEngineOptions {
public:
  TCvBP4EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 212); }
  int32_t GetMaxFixedColors() const override { return 16; }
  // Two pixels a byte: rounded up to even.
  void SetWidth(int32_t AValue) override;
  void UpdatePalette() override;
};
class TCvBP6EngineOptions : public TCvDestEngineOptions {
public:
  TCvBP6EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 212); }
  int32_t GetMaxFixedColors() const override { return 64; }
  void UpdatePalette() override;
};
class TCvBD8EngineOptions : public TCvDestEngineOptions {
public:
  TCvBD8EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 212); }
};
// Four-pixel groups: widths rounded up to a multiple of 4.
class TCvBYKJEngineOptions : public TCvDestEngineOptions {
public:
  TCvBYKJEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 212); }
  void SetWidth(int32_t AValue) override;
};
class TCvBYUVEngineOptions : public TCvDestEngineOptions {
public:
  TCvBYUVEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 212); }
  void SetWidth(int32_t AValue) override;
};
class TCvBD16EngineOptions : public TCvDestEngineOptions {
public:
  TCvBD16EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 212); }
};

// --- Engines ---

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvBaseBPEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "MSX V9990 VDP"; }

  // Adds the "g9b" file of AScreen (raw pixel data of the G9B layout for
  // ABits and AColorType) to AStreams, made when empty. With APalette, its
  // colours as 5-bit levels of APaletteRGB fill the palette block (entries
  // past its count are 0). The data is stored compressed when that is
  // smaller and fits in 255 blocks, otherwise raw.
  static void WriteG9B(TCvStreamListPtr& AStreams, int32_t ABits, int32_t AColorType, const TCvBitmapData& AScreen,
                       const TCvPaletteRGB* APaletteRGB, const TCvPalette* APalette);
  // Codes ASize bytes (block count, then length and code of each block of
  // up to 16000 bytes) into AOutput; the bytes written. More than 255
  // blocks, or an output longer than ACapacity, raise "Internal error".
  static int32_t CompressG9BData(const uint8_t* AData, int32_t ASize, uint8_t* AOutput, int32_t ACapacity);
  // Codes one block of ALength (1..16000) bytes from AInput into AOutput
  // and returns the code's length; both pointers move past what was read
  // and written, ARemaining drops by the bytes written. "Internal error"
  // when ARemaining runs out.
  static uint16_t CompressG9BBlock(const uint8_t*& AInput, int32_t ALength, uint8_t*& AOutput,
                                   int32_t& ARemaining);
};

class TCvBP2Engine : public TCvBaseBPEngine {
public:
  std::string GetModeName() const override { return "BP2 256x212x2"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  // The source palettes are not used.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};
class TCvBP4Engine : public TCvBaseBPEngine {
public:
  std::string GetModeName() const override { return "BP4 256x212x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};
class TCvBP6Engine : public TCvBaseBPEngine {
public:
  std::string GetModeName() const override { return "BP6 256x212x6"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};
// The screen byte is the V9990 colour GGGRRRBB; black (byte 0) is left out
// of the colour mode, as the chip shows the backdrop there.
class TCvBD8Engine : public TCvBaseBPEngine {
public:
  std::string GetModeName() const override { return "BD8 256x212x8"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};
class TCvBYKJEngine : public TCvBaseBPEngine {
public:
  std::string GetModeName() const override { return "BYJK 256x212x8"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};
class TCvBYUVEngine : public TCvBaseBPEngine {
public:
  std::string GetModeName() const override { return "BYUV 256x212x8"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};
class TCvBD16Engine : public TCvBaseBPEngine {
public:
  std::string GetModeName() const override { return "BD16 256x212x16"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

}  // namespace CvSavePlatformMSX
