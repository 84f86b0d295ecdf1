#pragma once
// The BBC Micro readers: screen-memory dumps of modes 0, 1, 2, 4, 5 and 8
// (modes 1 and 5 also with a 4-byte palette in front, mode 1 also behind a
// 768-byte preamble), and the two NuLA files with their own colours.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformBBCMicro {

class TCvBBCMicroEngine : public TCvSourceEngine {
public:
  explicit TCvBBCMicroEngine(TCvLoadSource& ASource);

protected:
  // Character rows of AColumns columns, 8 bytes per character; each returns
  // a picture of the reader's size over the main palette.
  std::unique_ptr<TCvBitmap> DrawMode0(const TCvByteView& AData);
  std::unique_ptr<TCvBitmap> DrawMode4(const TCvByteView& AData);
  std::unique_ptr<TCvBitmap> DrawMode1(const TCvByteView& AData);
  std::unique_ptr<TCvBitmap> DrawMode5(const TCvByteView& AData);
  std::unique_ptr<TCvBitmap> DrawMode2(const TCvByteView& AData, uint8_t AMask);
  std::unique_ptr<TCvBitmap> DrawMode8(const TCvByteView& AData, uint8_t AMask);

  TCvByteView FScreen;
  TCvByteView FPaletteBytes;  // the 4-byte palette, or empty
};

#define CV_BBC_READER(NAME)                                \
  class NAME : public TCvBBCMicroEngine {                  \
  public:                                                  \
    explicit NAME(TCvLoadSource& ASource);                 \
    static TCvDetectResult Detect(TCvLoadSource& ASource); \
    std::unique_ptr<TCvBitmap> Load() override;            \
  };

CV_BBC_READER(TCvBBCMicro0Engine)
CV_BBC_READER(TCvBBCMicro1Engine)
CV_BBC_READER(TCvBBCMicro1NulaAttrEngine)
CV_BBC_READER(TCvBBCMicro2Engine)
CV_BBC_READER(TCvBBCMicro2NulaEngine)
CV_BBC_READER(TCvBBCMicro4Engine)
CV_BBC_READER(TCvBBCMicro5Engine)
CV_BBC_READER(TCvBBCMicro8Engine)

#undef CV_BBC_READER

// LdPic bit streams: bits from bit 7 of each byte down; a field's first bit
// is its least significant one.
class TCvLdPicBitReader {
public:
  void Init(const uint8_t* AData, int64_t ASize, int64_t ASkip);
  bool ReadBit(uint32_t& ABit);
  bool ReadBits(int32_t ACount, uint32_t& AValue);
  // Bytes not yet touched.
  int64_t WholeBytesLeft() const { return FSize - FByte - (FBit != 0 ? 1 : 0); }

private:
  const uint8_t* FData = nullptr;
  int64_t FSize = 0;
  int64_t FByte = 0;
  int32_t FBit = 0;  // bits of the current byte already taken
};

// The 12 header bytes of an LdPic file with their bit order restored.
struct TCvLdPicHeader {
  int32_t ValueBits = 0;
  int32_t Mode = 0;
  uint8_t Colors[16] = {};
  int32_t Step = 0;
  int32_t RunBits = 0;
};

// False for fewer than 13 bytes or a header out of range.
bool ReadLdPicHeader(const TCvByteView& AFile, TCvLdPicHeader& AHeader);
// The trial decoding of Detect.
bool LdPicStreamMatches(const TCvByteView& AFile, const TCvLdPicHeader& AHeader, bool ABbgExtension);

class TCvBBCMicroLdPicEngine : public TCvBBCMicroEngine {
public:
  explicit TCvBBCMicroLdPicEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvLdPicHeader FHeader;
  std::vector<uint8_t> FUnpacked;
};

// Files the readers in their order.
void RegisterBBCMicroSourceEngines();

}  // namespace CvOpenPlatformBBCMicro
