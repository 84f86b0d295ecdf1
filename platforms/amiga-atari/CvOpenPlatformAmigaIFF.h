#pragma once
// Readers of the IFF forms beside ILBM and ACBM: the run-coded true-colour
// forms RGB8 (24 bits) and RGBN (12 bits), the chunky PBM form, the first
// frame of an ANIM, and the chunky true-colour forms DEEP and TVPP.
//
// They share the frame of CvOpenPlatformAmiga (chunk walk, texts, display
// mode and pixel aspect, ByteRun1); every run or delta stream that ends
// early leaves the rest of the picture black.
#include <cstdint>
#include <memory>
#include <vector>

#include "platforms/amiga-atari/CvOpenPlatformAmiga.h"

namespace CvOpenPlatformAmiga {

// What RGB8 and RGBN share: the chunks taken, the size, texts and aspect.
class TCvAmigaRunCodedEngine : public TCvAmigaIFFEngine {
protected:
  // ABits is the depth the form stands for; the BMHD must pass ABMHDTest.
  // Both refuse a BMHD whose picture the BODY cannot cover (CheckPictureFillable).
  TCvAmigaRunCodedEngine(TCvLoadSource& ASource, int32_t ABits, bool (*ABMHDTest)(const TCvByteView&));
  static TCvDetectResult DetectForm(TCvLoadSource& ASource, uint32_t AFormType, int32_t ABits,
                                    bool (*ABMHDTest)(const TCvByteView&));
};

// "RGB8": 4-byte units red, green, blue and a repeat count in bits 6-0 (0
// ends the picture).
class TCvAmigaRGB8Engine : public TCvAmigaRunCodedEngine {
public:
  explicit TCvAmigaRGB8Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// "RGBN": big-endian 16-bit units of 4-bit red, green, blue and a 3-bit
// repeat count; a count of 0 is followed by a count byte, and a count byte
// of 0 by a count word (0 meaning 65536).
class TCvAmigaRGBNEngine : public TCvAmigaRunCodedEngine {
public:
  explicit TCvAmigaRGBNEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// "PBM ": one colour index per pixel, rows padded to even lengths, raw or
// ByteRun1. Without a "CMAP" the picture is shown in 256 levels of gray.
class TCvAmigaPBMEngine : public TCvAmigaIFFEngine {
public:
  explicit TCvAmigaPBMEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// "ANIM": the first chunk is the FORM of the first frame, read by the ILBM
// reader over a memory file of that chunk (the bytes stay the file's). The
// deltas of later frames are not read.
class TCvAmigaANIMEngine : public TCvSourceEngineWithSubEngine {
public:
  explicit TCvAmigaANIMEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// "DEEP" and "TVPP": every pixel is a run of 8-bit elements (type 1 red, 2
// green, 3 blue, 4 alpha) as the "DPEL" chunk lists them, stored raw,
// ByteRun1-packed or as nibble deltas through the 16 words of "TVDC".
class TCvAmigaDEEPEngine : public TCvAmigaIFFEngine {
public:
  explicit TCvAmigaDEEPEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  // DGBL compression.
  int32_t Compression() const { return FDgbl.WordBE(12); }

private:
  void DecodeDeepBody();
  void DecodeTVDC();
  // DPEL element count (3 or 4, as detection proved).
  int32_t ElementCount() const;

  TCvByteView FDbod, FDgbl, FDloc, FDpel, FTvdc;
  int64_t FBodySize = 0;
};

}  // namespace CvOpenPlatformAmiga
