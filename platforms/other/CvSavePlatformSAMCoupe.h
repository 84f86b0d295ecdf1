#pragma once
// The SAM Coupé writers: screen mode 3 (512 x 192, 4 colours), mode 4
// (256 x 192, 16 colours), mode 4 interlaced (256 x 384 as two mode 4
// screens) and mode 4 with one colour change per line by line interrupts,
// each over the machine's 128 colours. They write the raw screen dump
// ("ssx": screen bytes and bare colour numbers) and the screen file (".ss3"
// or ".ss4": screen bytes, the palette block and its line table).
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "platforms/other/CvSaveModeClasses.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"
#include "reduction/CvPCHGImage.h"

namespace CvSavePlatformSAMCoupe {

constexpr const char* SAMCoupePlatformName = "SAM Coupé";

// ---------------------------------------------------------------------------
// Options: the size stays the native one, the full palette is the 128 colours.

class TCvSAMCoupeEngineOptions : public TCvDestEngineOptions {
public:
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  void UpdatePalette() override;
};

class TCvSAMCoupeMode3EngineOptions : public TCvSAMCoupeEngineOptions {
public:
  TCvSAMCoupeMode3EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 192); }
  int32_t GetMaxFixedColors() const override { return 4; }
};

class TCvSAMCoupeMode4EngineOptions : public TCvSAMCoupeEngineOptions {
public:
  TCvSAMCoupeMode4EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
  int32_t GetMaxFixedColors() const override { return 16; }
};

class TCvSAMCoupeMode4InterlacedEngineOptions : public TCvSAMCoupeEngineOptions {
public:
  TCvSAMCoupeMode4InterlacedEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 384); }
  int32_t GetMaxFixedColors() const override { return 16; }
};

// ---------------------------------------------------------------------------
// Screens and images

// 256 x 384 over the two 24617-byte halves of the ".lce" file: even lines
// in the first half, odd lines in the second.
class TCvSAMCoupeMode4InterlacedScreen : public TCvScreen4 {
public:
  TCvSAMCoupeMode4InterlacedScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// The per-line palette image of the line-interrupt mode: line 0's palette
// goes into the palette block, every later change into a line record.
class TCvSAMCoupeHAMImage : public TCvPCHGImage {
public:
  static constexpr int32_t RecordCapacity = 128;

  // Takes the pixels of AImage; ABlock is the 41-byte palette block.
  TCvSAMCoupeHAMImage(TCvImage&& AImage, std::span<uint8_t> ABlock);
  ~TCvSAMCoupeHAMImage() override;

  void BeginPalette(const TCvPalette* ADisplayPalette, TCvPalette256* ALinePalette) override;
  void AddChange(const TCvPalette* ADisplayPalette, int32_t AIndex, const TCvStdRGBColor& AColor,
                 int32_t ALine) override;

  int32_t RecordCount() const { return FRecordCount; }
  // The records and the 0xFF behind them.
  std::span<const uint8_t> Records() const { return {FRecords.data(), size_t(FRecordCount) * 4 + 1}; }

private:
  std::span<uint8_t> FBlock;
  std::unique_ptr<TCvPalette256> FClut;
  std::array<uint8_t, RecordCapacity * 4> FRecords{};
  int32_t FRecordCount = 0;
};

// ---------------------------------------------------------------------------
// Engines

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvSAMCoupeEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return SAMCoupePlatformName; }
};

CV_MODE_CLASS(TCvSAMCoupeMode3Engine, TCvSAMCoupeEngine, CV_MODE_CONVERT_DECL)
CV_MODE_CLASS(TCvSAMCoupeMode4Engine, TCvSAMCoupeEngine, CV_MODE_CONVERT_DECL)
CV_MODE_CLASS(TCvSAMCoupeMode4InterlacedEngine, TCvSAMCoupeEngine, CV_MODE_CONVERT_DECL)
CV_MODE_CLASS(TCvSAMCoupeMode4PCHGEngine, TCvSAMCoupeEngine, CV_MODE_CONVERT_DECL)

}  // namespace CvSavePlatformSAMCoupe

// Files the SAM Coupé writers in their mode order.
void RegisterSAMCoupeDestEngines();
