#pragma once
// The TI-99/4A writers of the machine's own video chip, the TMS9918A, and
// the file layer every TI file shares: the 128-byte TIFILES header in front
// of the data, the streams that carry it and the rules that put the saved
// name into it.
//
// The writers save TI-Artist style sets: a pattern file (TIAP) and a colour
// file (TIAC) beside it, program images padded to whole 256-byte sectors.
// "9918A 256x192x4" is the bitmap mode (two colours per 8 x 1 cell);
// "9918A 64x192x4" shows a picture in the colour table behind patterns of
// 0xF0; "9918A 64x48x4" is the multicolour mode and "9918A 64x48x4@2 Dual"
// two multicolour frames shown in turn.
//
// The F18A writers keep the bitmap mode but choose the 16 colours from 4096
// and write them as a palette file (TIAM): one palette for the picture, or
// one for every screen line. The V9938 writers (Geneve 9640) write the
// Graphics 6 and 7 modes as run-length paint-program and "yapp" files.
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
#include "reduction/CvCellImage.h"
#include "reduction/CvCellPalette.h"

namespace CvSavePlatformTI99 {

constexpr const char* TI99PlatformName = "TI-99/4A";

// ---------------------------------------------------------------------------
// TIFILES header

constexpr int32_t TiFilesHeaderSize = 128;
constexpr int32_t TiSectorSize = 256;

// The local date and time a header is stamped with.
struct TCvTiDateTime {
  int32_t Year = 0;  // full year, 1900..2127
  int32_t Month = 0;
  int32_t Day = 0;
  int32_t Hour = 0;
  int32_t Minute = 0;
  int32_t Second = 0;
};
using TCvTiClock = TCvTiDateTime (*)();
// Replaces the local clock (tests); null restores it.
void SetTiFilesClock(TCvTiClock AClock);

// AHeader is the 128 bytes in front of the data.
void InitTiFilesHeader(std::span<uint8_t> AHeader);
void InitTiFilesProgramHeader(std::span<uint8_t> AHeader, int32_t ASize);
void InitTiFilesDataHeader(std::span<uint8_t> AHeader, int32_t ASize);
// Sectors, end-of-file offset and, for files of records, the record count.
void SetTiFilesDataSize(std::span<uint8_t> AHeader, int32_t ASize);
// Every byte below 32, from 128 on, and every "." becomes "_" (ANSI bytes).
void MakeTiFileName(std::string& AName);
// The 10 name bytes: the first 10 characters of MakeTiFileName(AName), blank-padded.
void SetTiFilesName(std::span<uint8_t> AHeader, std::string AName);

// ---------------------------------------------------------------------------
// Streams

// The TIFILES header followed by the data; writes append behind the header.
class TCvTiStream : public TCvStream {
public:
  // A display/fixed data file of 128-byte records, ASize bytes of AFill.
  static std::unique_ptr<TCvTiStream> Create(const std::string& AExtension, int32_t ASize, uint8_t AFill);
  // A program image.
  static std::unique_ptr<TCvTiStream> CreateProgram(const std::string& AExtension, int32_t ASize, uint8_t AFill);

  std::span<uint8_t> Header() { return {Memory(), size_t(TiFilesHeaderSize)}; }
  uint8_t* Data() { return Memory() + TiFilesHeaderSize; }
  int32_t DataSize() const { return int32_t(Size()) - TiFilesHeaderSize; }
  std::span<uint8_t> DataBytes() { return {Data(), size_t(DataSize())}; }
  // Zero bytes up to a whole number of sectors; the header keeps its sizes.
  void PadToSector();
  // The whole name, extension included, goes into the header.
  void SetFileName(const std::string& AFileName) override;

protected:
  TCvTiStream(const std::string& AExtension, int32_t ASize, uint8_t AFill, bool AProgram);
};

// One file of a TI-Artist set, a program image: letter 0 "P" (patterns),
// 1 "C" (colours), 2 "M" (F18A palette), extension "TIA" and the letter.
class TCvTiPCMStream : public TCvTiStream {
public:
  TCvTiPCMStream(int32_t ALetterIndex, int32_t ASize, uint8_t AFill);
  int32_t LetterIndex() const { return FLetterIndex; }
  char Letter() const;
  // The name without its extension; a name ending in "_P" takes the letter
  // in place of the P, any other is cut to 8 characters and gets "_" and
  // the letter (PICTURE.TIAP: PICTURE_P, and PICTURE_C beside it).
  void SetFileName(const std::string& AFileName) override;

private:
  int32_t FLetterIndex;
};

// A V9938 picture file: a data file whose first data byte is the border
// colour and the second the mode byte.
class TCvTiGStream : public TCvTiStream {
public:
  TCvTiGStream(const std::string& AExtension, int32_t ASize, uint8_t AFill);
  // The name without its extension.
  void SetFileName(const std::string& AFileName) override;
  void SetModeByte(uint8_t AValue);
};

// ---------------------------------------------------------------------------
// Options

// "9918A 256x192x4": 8 x 1 cells, "1.138:1", "Convert9918", Jarvis-Judice-Ninke.
class TCvTi9918AEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvTi9918AEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
  int32_t GetCellWidth() const override { return 8; }
  void UpdatePalette() override;
};

// "4.552:1", Floyd-Steinberg, no cells.
class TCvTi9918A64EngineOptions : public TCvTi9918AEngineOptions {
public:
  TCvTi9918A64EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(64, 192); }
  int32_t GetCellWidth() const override { return 1; }
};

// No dithering, no cells.
class TCvTi9918A6448EngineOptions : public TCvTi9918AEngineOptions {
public:
  TCvTi9918A6448EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(64, 48); }
  int32_t GetCellWidth() const override { return 1; }
};

// The main palette is the 15 x 15 table of two-frame mixes.
class TCvTi9918A6448GigaEngineOptions : public TCvTi9918A6448EngineOptions {
public:
  void UpdatePalette() override;
};

// "F18A 256x192x4": usage "Border + 15 colors", "Сolor", Jarvis-Judice-Ninke
// at 90, block limits off; the full palette is the 4096 RGB444 colours.
class TCvTiF18AEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvTiF18AEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
  int32_t GetCellWidth() const override { return 8; }
  // Usage "15 colors" leaves palette entry 0 unwritten.
  int32_t GetMaxFixedColors() const override;
  void UpdatePalette() override;
};

// The same defaults; each line chooses its own colours, so there is no
// full palette to pick a fixed one from.
class TCvTiF18AScanlineEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvTiF18AScanlineEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
  int32_t GetCellWidth() const override { return 8; }
};

// Graphics 6: "1.138:2", Floyd-Steinberg at 90, "Сolor"; the full palette
// is the V9938's 512 colours.
class TCvTiV9938G6_512x212EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvTiV9938G6_512x212EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 212); }
  int32_t GetMaxFixedColors() const override { return 16; }
  void UpdatePalette() override;
};

class TCvTiV9938G6_512x192EngineOptions : public TCvTiV9938G6_512x212EngineOptions {
public:
  TCvTiV9938G6_512x192EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 192); }
};

class TCvTiV9938G6_512x424EngineOptions : public TCvTiV9938G6_512x212EngineOptions {
public:
  TCvTiV9938G6_512x424EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 424); }
};

// Graphics 7: "1.138:1", Floyd-Steinberg at 90, "Сolor" of the fixed 256.
class TCvTiV9938G7_256x212EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvTiV9938G7_256x212EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 212); }
};

class TCvTiV9938G7_256x424EngineOptions : public TCvTiV9938G7_256x212EngineOptions {
public:
  TCvTiV9938G7_256x424EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 424); }
};

// Built on the Graphics 6 options, so it keeps their 512-colour full palette.
class TCvTiV9938G7_256x192EngineOptions : public TCvTiV9938G6_512x212EngineOptions {
public:
  TCvTiV9938G7_256x192EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
};

// ---------------------------------------------------------------------------
// Screens

// The 256 x 192 pattern table alone: a set bit is black (0), a clear one white.
class TCvTiBWScreen : public TCvScreen1 {
public:
  explicit TCvTiBWScreen(std::span<uint8_t> APatterns);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// The pattern table and the colour table (ink shl 4 or paper per 8 x 1 cell).
class TCvTiColorScreen : public TCvCellScreen {
public:
  TCvTiColorScreen(std::span<uint8_t> APatterns, std::span<uint8_t> AColors);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override;
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) override;

private:
  std::span<uint8_t> FColors;
};

// 64-wide screens take indexes of the 15 colours without transparent
// (index i is colour code i + 1), one nibble a pixel.
class TCvTi9918A64Screen : public TCvScreen4 {
public:
  explicit TCvTi9918A64Screen(std::span<uint8_t> AColors);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

class TCvTi9918A6448Screen : public TCvScreen4 {
public:
  explicit TCvTi9918A6448Screen(std::span<uint8_t> APatterns);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// Pair index i x 15 + j: colour i into the first frame, j into the second.
class TCvTi9918A6448GigaScreen : public TCvScreen4 {
public:
  TCvTi9918A6448GigaScreen(std::span<uint8_t> AFrame1, std::span<uint8_t> AFrame2);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;

private:
  std::span<uint8_t> FFrame2;
};

// ---------------------------------------------------------------------------
// Cells

// Over a palette whose index is the colour code: one-colour cells (V1
// only), then the pairs of codes 1..15 (transparent 0 is never used).
class TCvTiColorPaletteList : public TCvCellPaletteList {
public:
  TCvTiColorPaletteList(const TCvPalette256* APalette, bool ACellMethodV2);
};
// The same over black, gray and white (codes 1, 14, 15).
class TCvTiGrayPaletteList : public TCvCellPaletteList {
public:
  TCvTiGrayPaletteList(const TCvPalette256* APalette, bool ACellMethodV2);
};

class TCvTi9918AImage : public TCvPaperInkCellImage {
public:
  using TCvPaperInkCellImage::TCvPaperInkCellImage;
  bool GrayList() const { return FGrayList; }
  void SetGrayList(bool AValue) { FGrayList = AValue; }
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;

private:
  bool FGrayList = false;
};

// Paper/ink candidates over the colours of APalette: with ACellMethodV2
// False first every one-colour cell, then every pair (i < j). With ATarget
// the candidates index ATarget, each colour of APalette standing for the
// ATarget entry of exactly its colour ("Internal error" when it has none).
class TCvTiColorPaletteListEx : public TCvCellPaletteList {
public:
  TCvTiColorPaletteListEx(const TCvPalette256* APalette, const TCvPalette256* ATarget, bool ACellMethodV2);
};

// The bitmap mode over an F18A palette. UseFixed: the cells and the preview
// use the fixed palette; AddOne: colour codes are indexes + 1 (entry 0 of
// the F18A palette unused).
class TCvTiF18AImage : public TCvTi9918AImage {
public:
  using TCvTi9918AImage::TCvTi9918AImage;
  bool UseFixed() const { return FUseFixed; }
  void SetUseFixed(bool AValue) { FUseFixed = AValue; }
  bool AddOne() const { return FAddOne; }
  void SetAddOne(bool AValue) { FAddOne = AValue; }
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;

private:
  bool FUseFixed = false;
  bool FAddOne = false;
};

// The bitmap mode with 16 colours chosen anew for every screen line, each
// line's palette from the line and the one above it as dithered so far.
class TCvTiF18AScanlineImage : public TCvTi9918AImage {
public:
  using TCvTi9918AImage::TCvTi9918AImage;
  ~TCvTiF18AScanlineImage() override;
  // Converts into AScreen and writes 192 palettes of 32 bytes to APalettes;
  // returns the preview.
  std::unique_ptr<TCvBitmap> ConvertScanlines(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions,
                                              TCvDestProgress* AProgress, TCvCellScreen* AScreen,
                                              std::span<uint8_t> APalettes);
  // The palette and candidates of line ALine; its 32 bytes go to the front
  // of APalettes, which then moves on by 32.
  void BuildLinePalette(int32_t ALine, std::span<uint8_t>& APalettes);

  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;

private:
  TCvPaletteUsage FUsage = TCvPaletteUsage::puColorsLessOne;
  int32_t FColorCount = 15;
  bool FGrayOption = false;
  std::unique_ptr<TCvCellPaletteList> FCandidates;
  std::unique_ptr<TCvImage> FLines;
  std::unique_ptr<TCvPaletteRGB> FRGB;
};

// ---------------------------------------------------------------------------
// Run writers of the V9938 picture files

// Runs of one value up to MaxRun long, each written as the big-endian word
// TWords::Word makes of its value and length.
template <class TWords>
struct TCvTiWordRunWriter {
  TCvStream* Stream = nullptr;
  int32_t MaxRun = 0;
  int32_t Length = 0;
  int32_t Value = 0;
  void Init(TCvStream* AStream, int32_t AMaxRun);
  void Put(int32_t AValue);
  void Flush();
};

// Graphics 6 words: colour index in bits 15-12, length in bits 11-0.
struct TCvTiG6RunWords {
  static uint32_t Word(int32_t AValue, int32_t ALength);
};

// Graphics 7 words: colour in the high byte, length in the low (256 as 0).
struct TCvTiG7RunWords {
  static uint32_t Word(int32_t AValue, int32_t ALength);
};

using TCvTiG6RunWriter = TCvTiWordRunWriter<TCvTiG6RunWords>;
using TCvTiG7RunWriter = TCvTiWordRunWriter<TCvTiG7RunWords>;

// ---------------------------------------------------------------------------
// Engines

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvBaseTiEngine : public TCvDestEngine {};

class TCvTi9918AEngine : public TCvBaseTiEngine {
public:
  std::string GetPlatformName() const override { return TI99PlatformName; }
  std::string GetModeName() const override { return "9918A 256x192x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  // The source palettes are not used.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

class TCvTi9918A64Engine : public TCvTi9918AEngine {
public:
  std::string GetModeName() const override { return "9918A 64x192x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

class TCvTi9918A6448Engine : public TCvTi9918AEngine {
public:
  std::string GetModeName() const override { return "9918A 64x48x4"; }
  int32_t GetPreviewZoom() const override { return 4; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

class TCvTi9918A6448GigaEngine : public TCvTi9918AEngine {
public:
  std::string GetModeName() const override { return "9918A 64x48x4@2 Dual"; }
  int32_t GetPreviewZoom() const override { return 4; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

class TCvTiF18AEngine : public TCvBaseTiEngine {
public:
  std::string GetPlatformName() const override { return TI99PlatformName; }
  std::string GetModeName() const override { return "F18A 256x192x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
  // The cells over the two tables; AUseFixed: over the options' fixed palette.
  static std::unique_ptr<TCvBitmap> ConvertCells(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                 TCvDestEngineOptions& AOptions, bool AUseFixed,
                                                 TCvDestProgress* AProgress, std::span<uint8_t> APatterns,
                                                 std::span<uint8_t> AColors);
  // APalette's colours as big-endian words 0x0RGB of ARGB's level indexes,
  // from the front of ADest; "Internal error" when they do not fit in it or
  // a colour is off the levels.
  static void WriteF18APalette(std::span<uint8_t> ADest, const TCvPalette256& APalette, const TCvPaletteRGB& ARGB);
};

class TCvTiF18AScanlineEngine : public TCvBaseTiEngine {
public:
  std::string GetPlatformName() const override { return TI99PlatformName; }
  std::string GetModeName() const override { return "F18A 256x192x4 Scanline"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

// The V9938 modes: Convert dithers the picture, WriteFiles turns the result
// into the run-length files.
class TCvTiV9938Engine : public TCvBaseTiEngine {
public:
  std::string GetPlatformName() const override { return TI99PlatformName; }
  virtual void WriteFiles(TCvDestEngineOptions& AOptions, const TCvPalette* APalette,
                          TCvStreamListPtr& AStreams, const TCvBitmap& ABitmap) const = 0;
};

class TCvTiV9938G6_512x212Engine : public TCvTiV9938Engine {
public:
  std::string GetModeName() const override { return "V9938 512x212x4 G6"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
  void WriteFiles(TCvDestEngineOptions& AOptions, const TCvPalette* APalette, TCvStreamListPtr& AStreams,
                  const TCvBitmap& ABitmap) const override;
};

class TCvTiV9938G6_512x192Engine : public TCvTiV9938G6_512x212Engine {
public:
  std::string GetModeName() const override { return "V9938 512x192x4 G6"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvTiV9938G6_512x424Engine : public TCvTiV9938G6_512x212Engine {
public:
  std::string GetModeName() const override { return "V9938 512x424x4 G6 Interlaced"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  void WriteFiles(TCvDestEngineOptions& AOptions, const TCvPalette* APalette, TCvStreamListPtr& AStreams,
                  const TCvBitmap& ABitmap) const override;
};

class TCvTiV9938G7_256x212Engine : public TCvTiV9938Engine {
public:
  std::string GetModeName() const override { return "V9938 256x212x8 G7"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
  void WriteFiles(TCvDestEngineOptions& AOptions, const TCvPalette* APalette, TCvStreamListPtr& AStreams,
                  const TCvBitmap& ABitmap) const override;
};

class TCvTiV9938G7_256x192Engine : public TCvTiV9938G7_256x212Engine {
public:
  std::string GetModeName() const override { return "V9938 256x192x8 G7"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvTiV9938G7_256x424Engine : public TCvTiV9938G7_256x212Engine {
public:
  std::string GetModeName() const override { return "V9938 256x424x8 G7 Interlaced"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  void WriteFiles(TCvDestEngineOptions& AOptions, const TCvPalette* APalette, TCvStreamListPtr& AStreams,
                  const TCvBitmap& ABitmap) const override;
};

}  // namespace CvSavePlatformTI99

// Files the TI-99/4A writers in their mode order.
void RegisterTI99DestEngines();
