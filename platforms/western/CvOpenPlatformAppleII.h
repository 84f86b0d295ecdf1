#pragma once
// The Apple II, Apple IIGS and MacPaint readers: the 8-bit machines' LR,
// DLR, HR and DHR screen dumps in colour and black and white; the IIGS
// super-high-resolution screen dumps (plain or packed, and the two
// 200-palette files), Paintworks pictures and Apple Preferred Format files;
// and MacPaint files, bare or behind a MacBinary header. Packed data is
// decoded through bounded cursors; Detect unpacks on trial and counts, so a
// file Detect accepts loads without an error.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformAppleII {

// Apple PackBytes: a flag byte holds the kind in bits 6-7 and the count
// minus 1 in bits 0-5: 00 literal bytes follow, 01 one byte repeated, 10
// four bytes repeated, 11 one byte repeated four times the count. Reads
// answer False once the data end.
struct TCvPackBytesReader {
  const uint8_t* Position = nullptr;
  int64_t Remaining = 0;
  int32_t RunCount = 1;
  int32_t PatternLength = 0;

  void Init(const uint8_t* AData, int64_t ASize);
  bool ReadByte(uint8_t& AByte);
};

// The bytes the PackBytes data unpack to before a read fails, counted up to
// just past ALimit (a larger result means "more than ALimit").
int64_t PackBytesLength(const uint8_t* AData, int64_t ASize, int64_t ALimit);
// True when the PackBytes data unpack to exactly ACount bytes: ACount reads
// succeed and the next one fails.
bool UnpacksToExactly(const uint8_t* AData, int64_t ASize, int64_t ACount);

// The four colour readers: the 16 colours of the selected Apple II palette.
class TCvAppleIIColorEngine : public TCvSourceEngine {
public:
  explicit TCvAppleIIColorEngine(TCvLoadSource& ASource);

protected:
  void LoadAppleIIPalette();
  TCvByteView FData;
};

#define CV_APPLE_READER(NAME, BASE)                          \
  class NAME : public BASE {                                 \
  public:                                                    \
    explicit NAME(TCvLoadSource& ASource);                   \
    static TCvDetectResult Detect(TCvLoadSource& ASource);   \
    std::unique_ptr<TCvBitmap> Load() override;              \
  };

CV_APPLE_READER(TCvAppleIILREngine, TCvAppleIIColorEngine)
CV_APPLE_READER(TCvAppleIIDLREngine, TCvAppleIIColorEngine)

class TCvAppleIIHRBWEngine : public TCvSourceEngine {
public:
  explicit TCvAppleIIHRBWEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

CV_APPLE_READER(TCvAppleIIHRColorEngine, TCvAppleIIColorEngine)
CV_APPLE_READER(TCvAppleIIeDHRColorEngine, TCvAppleIIColorEngine)

class TCvAppleIIeDHRBWEngine : public TCvSourceEngine {
public:
  explicit TCvAppleIIeDHRBWEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

#undef CV_APPLE_READER

// ---------------------------------------------------------------------------
// Apple IIGS

// The IIGS readers: pictures whose rows each have a table of 16 colours.
class TCvAppleIIGSEngine : public TCvSourceEngine {
public:
  explicit TCvAppleIIGSEngine(TCvLoadSource& ASource);

protected:
  // Where row Y's 16 colour words lie, or null for a row that takes no
  // part in the main palette; the words run backwards when Reversed.
  struct TRowTables {
    std::vector<const uint8_t*> Tables;
    bool Reversed = false;
  };
  // The picture over the rows' tables: indexed over the distinct colours
  // sorted by luminance when there are at most 256, else 24 bits.
  // ADecodeRow(y, pixels) fills the 4-bit (or 2-bit) table entries of row
  // y into pixels and answers False to end the picture there.
  template <class TDecodeRow>
  std::unique_ptr<TCvBitmap> LoadRows(const TRowTables& ATables, TDecodeRow ADecodeRow);

  TCvByteView FData;
};

// A 32768-byte screen dump, plain or packed.
class TCvAppleIIGS3200Engine : public TCvAppleIIGSEngine {
public:
  explicit TCvAppleIIGS3200Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  std::vector<uint8_t> FUnpacked;
};

// 200 reversed colour tables, then packed pixels.
class TCvAppleIIGS3201Engine : public TCvAppleIIGSEngine {
public:
  explicit TCvAppleIIGS3201Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// Pixels, then 200 reversed colour tables.
class TCvAppleIIGSSh3Engine : public TCvAppleIIGSEngine {
public:
  explicit TCvAppleIIGSSh3Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvAppleIIGSPntEngine : public TCvAppleIIGSEngine {
public:
  explicit TCvAppleIIGSPntEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  std::vector<uint8_t> FUnpacked;
};

// An Apple Preferred Format file as parsed; the pointers point into the file.
struct TCvAppleIIGSAPFInfo {
  uint16_t MasterMode = 0;
  uint16_t PixelsPerLine = 0;
  uint16_t LineCount = 0;
  uint16_t TableCount = 0;
  const uint8_t* Tables = nullptr;
  const uint8_t* Directory = nullptr;
  const uint8_t* PackedData = nullptr;
  uint32_t PackedSize = 0;
  const uint8_t* Multipalette = nullptr;
  uint32_t MultipaletteSize = 0;
  std::string Text;       // 8-bit, as in the file
  std::string BlockList;  // "MAIN" and every further block's name
};

// Parses the whole of AData into AInfo; False for anything but a
// well-formed file whose last block ends at its end.
bool ParseAppleIIGSAPF(const TCvByteView& AData, TCvAppleIIGSAPFInfo& AInfo);

class TCvAppleIIGSAPFEngine : public TCvAppleIIGSEngine {
public:
  explicit TCvAppleIIGSAPFEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvAppleIIGSAPFInfo FInfo;
};

// ---------------------------------------------------------------------------
// MacPaint

// CRC-16, polynomial 0x1021, initial value 0, most significant bit first.
uint16_t MacBinaryCRC(const uint8_t* AData, int64_t ASize);

// Where a MacPaint file's pixels start and which MacBinary header (3, 2, 1;
// 0 for a bare "PNTG" type; -1 for none) it has; False when it is none.
bool FindMacPaintData(const TCvByteView& AData, int32_t& AVersion, int64_t& AOffset);

class TCvAppleIIMacEngine : public TCvSourceEngine {
public:
  explicit TCvAppleIIMacEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
  int64_t FOffset = 0;
};

}  // namespace CvOpenPlatformAppleII

// Files the Apple II, IIGS and MacPaint readers in their order.
void RegisterAppleIISourceEngines();
