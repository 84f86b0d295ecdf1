#pragma once
// The Vector-06C readers: the packed screens of Karandash (".scr") and Draw
// (".spr") and the plane files of REMBRANDT (".rmb", ".rbr"); ".spr" and a
// 256 x 256 ".rmb" take a ".pals" file of per-line palette changes from
// beside them. The colours come from the master palette of the kind chosen
// on import.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformVector {

// The colour codes of the Karandash screens' pixel values 0..15.
extern const uint8_t VectorKarandashCodes[16];

// The tests of the header of a whole file AData (its size is the file's).
bool IsVectorScrHeader(const TCvByteView& AData);
bool IsVectorRmbHeader(const TCvByteView& AData);
// N (at most 16) changes per line for lines 1..255, slots 0..15.
bool IsVectorPalsFile(const TCvByteView& AData);

// Unpack a ".scr" or ".spr" file into the 32768 bytes of ADest, from its
// last byte down. Data that end too early or give too few bytes raise the
// operating system's error 87; Karandash data left over raise error 13.
void UnpackVectorKarandash(std::span<uint8_t> ADest, const TCvByteView& AData);
void UnpackVectorSpr(std::span<uint8_t> ADest, const TCvByteView& AData);

// The common part: the screen buffer, the file, the ".pals" data and the
// two ways of drawing (16 colours, or the colours of every line).
class TCvVectorEngine : public TCvSourceEngine {
public:
  explicit TCvVectorEngine(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  // The pixels of line ALine: the value v (0..15), or with both palettes
  // the index in AIndexPalette of ALinePalette's colour v.
  virtual void DrawLine(TCvBitmap& ABitmap, int32_t ALine, const TCvPalette256* ALinePalette,
                        const TCvPalette256* AIndexPalette);
  // The code of palette entry AIndex (0..15).
  virtual uint8_t ColorCode(int32_t AIndex) const = 0;
  std::unique_ptr<TCvBitmap> LoadPlain();
  std::unique_ptr<TCvBitmap> LoadPchg(const TCvPalette256& AMaster);
  // Keeps a ".pals" beside the file when it passes its test.
  void TakePals();
  static TCvDetectResult AskForPals(TCvLoadSource& ASource);

  TCvByteView FData;
  std::vector<uint8_t> FScreen;
  TCvByteView FPals;  // empty without ".pals"
};

class TCvVectorSCREngine : public TCvVectorEngine {
public:
  explicit TCvVectorSCREngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

protected:
  uint8_t ColorCode(int32_t AIndex) const override;
};

class TCvVectorSPREngine : public TCvVectorEngine {
public:
  explicit TCvVectorSPREngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

protected:
  uint8_t ColorCode(int32_t AIndex) const override;
};

class TCvVectorRMBEngine : public TCvVectorEngine {
public:
  explicit TCvVectorRMBEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

protected:
  void DrawLine(TCvBitmap& ABitmap, int32_t ALine, const TCvPalette256* ALinePalette,
                const TCvPalette256* AIndexPalette) override;
  uint8_t ColorCode(int32_t AIndex) const override;

private:
  int32_t FLineBytes;
  TCvByteView FPlanes;  // may end early: the missing bytes read as 0
};

}  // namespace CvOpenPlatformVector

// Files the Vector-06C readers in their order.
void RegisterVectorSourceEngines();
