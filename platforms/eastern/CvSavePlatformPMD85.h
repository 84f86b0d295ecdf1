#pragma once
// The PMD 85 writers: "288x256x2", six pixels and a two-bit attribute per
// byte over one of seven palettes, and "288x256x2 ColorAce", a four-bit
// colour code per 6 x 2 cell split over the attributes of its two lines.
// Both write a 16384-byte screen file named "85" plus the palette letter.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvCellPalette.h"

namespace CvSavePlatformPMD85 {

constexpr const char* PMD85PlatformName = "PMD 85";
constexpr int32_t PMD85FileSize = 16384;

class TCvPMD85EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvPMD85EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(288, 256); }
  int32_t GetCellWidth() const override { return 6; }
  void UpdatePalette() override;
};

class TCvPMD85CAEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvPMD85CAEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(288, 256); }
  int32_t GetCellWidth() const override { return 6; }
  void UpdatePalette() override;
};

// Lines of 64 bytes; bytes 0..47 hold six pixels each (pixel 6 b + k in
// bit k) and the attribute in bits 6-7.
class TCvPMD85Screen : public TCvCellScreen {
public:
  explicit TCvPMD85Screen(std::span<uint8_t> ABuffer);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  int32_t GetAttr(int32_t, int32_t) const override { return 0; }
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) override;

protected:
  void SetAttrBits(int32_t ACellX, int32_t ALine, int32_t AValue);
};

// Cell rows of two lines: code bits 0-1 in the even line's attribute,
// bits 2-3 in the odd line's.
class TCvPMD85CAScreen : public TCvPMD85Screen {
public:
  using TCvPMD85Screen::TCvPMD85Screen;
  void SetAttr(int32_t ACellX, int32_t ACellRow, int32_t ACode) override;
};

// Solid cells of every entry, then black paper with each other entry as ink.
class TCvPMD85PaletteList : public TCvCellPaletteList {
public:
  explicit TCvPMD85PaletteList(const TCvPalette256* APalette);
};

class TCvPMD85CAPaletteList : public TCvPMD85PaletteList {
public:
  using TCvPMD85PaletteList::TCvPMD85PaletteList;
};

class TCvPMD85Image : public TCvPaperInkCellImage {
public:
  using TCvPaperInkCellImage::TCvPaperInkCellImage;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
  // A solid cell sets every bit; an all-black cell none.
  void WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;
};

class TCvPMD85CAImage : public TCvPMD85Image {
public:
  using TCvPMD85Image::TCvPMD85Image;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;
};

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvPMD85Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return PMD85PlatformName; }
  std::string GetModeName() const override { return "288x256x2"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

class TCvPMD85CAEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return PMD85PlatformName; }
  std::string GetModeName() const override { return "288x256x2 ColorAce"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

}  // namespace CvSavePlatformPMD85

// Files the PMD 85 writers in their mode order.
void RegisterPMD85DestEngines();
