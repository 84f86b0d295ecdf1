#pragma once
// The Vector-06C writers: a 16-colour screen of any size up to 256 x 256,
// and two 256 x 256 modes that reload one or two palette slots before every
// line. Each writes the packed screen file ".spr" (256 x 256 only) and the
// bit-plane file ".rmb" (widths in whole bytes); the per-line modes add the
// change file ".pals" beside both.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"
#include "reduction/CvPCHGImage.h"

namespace CvSavePlatformVector {

constexpr const char* VectorPlatformName = "Vector-06C";

// ---------------------------------------------------------------------------
// Native screens

// Holds a screen's bytes ahead of the TCvScreen4 that addresses them.
struct TCvVectorScreenBytes {
  explicit TCvVectorScreenBytes(size_t ASize) : FBytes(ASize, 0) {}
  std::vector<uint8_t> FBytes;
};

// The machine's 32 KB of video memory: four planes of 8192 bytes, each a
// row of 32 columns of 256 bytes, bottom line first. The header holds the
// colour codes of palette entries 0..15 and two zero bytes.
class TCvVectorSPRScreen : private TCvVectorScreenBytes, public TCvScreen4 {
public:
  // Copies every pixel of the 256 x 256 AScreen; the header codes are the
  // indexes in AMaster of APalette's colours.
  TCvVectorSPRScreen(const TCvBitmapData& AScreen, const TCvPalette256& APalette, const TCvPalette256& AMaster);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  // The header, the packed screen and zero bytes up to a multiple of 128.
  void SaveToStream(TCvStream& AStream) const;

  const std::array<uint8_t, 18>& Header() const { return FHeader; }
  std::span<const uint8_t> Bytes() const { return FBytes; }

private:
  std::array<uint8_t, 18> FHeader{};
};

// The plane file: lines from the top, each four plane lines of W / 8 bytes
// (pixel bits 0, 1, 2, 3), behind a header of the codes of entries 15..0,
// the width in bytes, the height modulo 256 and 15.
class TCvVectorRMBScreen : private TCvVectorScreenBytes, public TCvScreen4 {
public:
  TCvVectorRMBScreen(const TCvBitmapData& AScreen, const TCvPalette256& APalette, const TCvPalette256& AMaster);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  // The header, the planes and zero bytes up to a multiple of 256.
  void SaveToStream(TCvStream& AStream) const;

private:
  std::array<uint8_t, 19> FHeader{};
  int32_t FLineBytes;
};

// Packs screen bytes into groups read back from the end: a literal group is
// its bytes and then their count (1..127), a run group the byte and then
// 128 + its length (3..127). No padding.
void PackVectorScreen(std::span<const uint8_t> ABytes, TCvStream& AStream);

// ---------------------------------------------------------------------------
// Options

class TCvVectorEngineOptions : public TCvDestEngineOptions {
public:
  TCvVectorEngineOptions();
  uint64_t GetMaxSize() const override { return CvMakePair(256, 256); }
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 256); }
  int32_t GetMaxFixedColors() const override { return 16; }
  void UpdatePalette() override;
};

class TCvVectorPCHGEngineOptions : public TCvVectorEngineOptions {
public:
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
};

// ---------------------------------------------------------------------------
// Per-line palettes

// Keeps line 0's palette for the file headers and writes every change as a
// slot and a colour code behind the byte of changes per line: the ".pals" file.
class TCvVectorPCHGImage : public TCvPCHGImage {
public:
  TCvVectorPCHGImage(TCvImage&& AImage, uint8_t AUsage, int32_t AChangesPerLine);
  ~TCvVectorPCHGImage() override;

  void BeginPalette(const TCvPalette* ADisplayPalette, TCvPalette256* ALinePalette) override;
  void AddChange(const TCvPalette* ADisplayPalette, int32_t AIndex, const TCvStdRGBColor& AColor,
                 int32_t ALine) override;

  const TCvPalette256& LinePalette0() const { return *FLinePalette0; }
  const std::vector<uint8_t>& Changes() const { return FChanges; }

private:
  uint8_t FUsage;
  std::unique_ptr<TCvPalette256> FLinePalette0;
  std::vector<uint8_t> FChanges;
};

// ---------------------------------------------------------------------------
// Engines

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvVectorEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return VectorPlatformName; }
  std::string GetModeName() const override { return "256x256x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

class TCvVectorPCHG1Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return VectorPlatformName; }
  std::string GetModeName() const override;
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
  // Palette slots reloaded before every line.
  virtual int32_t GetChangesPerLine() const { return 1; }
};

class TCvVectorPCHG2Engine : public TCvVectorPCHG1Engine {
public:
  int32_t GetChangesPerLine() const override { return 2; }
};

}  // namespace CvSavePlatformVector

// Files the Vector-06C writers in their mode order.
void RegisterVectorDestEngines();
