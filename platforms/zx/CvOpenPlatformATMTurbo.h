#pragma once
// Reader of the ATM Turbo multicolour ".grf" pictures (layout in
// CvPlatformATMTurbo.h): 16 palette colours, a paper and an ink per 8 x 1
// cell, attributes packed as (count, value) runs.
#include <cstdint>
#include <memory>

#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformATMTurbo {

// A walk over the packed attribute bytes.
struct TCvATMGrfPairReader {
  const uint8_t* Position = nullptr;
  int64_t Left = 0;     // bytes not yet taken
  int32_t RunLeft = 0;  // uses left of the current run
  uint8_t RunValue = 0;

  void Init(const uint8_t* AData, int64_t ASize);
  // Covers ACellsAcross x AHeight attributes with runs: False when a pair is
  // cut short or has a count of 0 before every attribute is covered. What
  // is left of the last run stays in RunLeft.
  bool Verify(int32_t ACellsAcross, int32_t AHeight);
  // The next attribute byte; once the pairs run out, 0.
  uint8_t ReadByte();

private:
  bool NextPair();
};

class TCvATMTurboMultiColorEngine : public TCvSourceEngine {
public:
  // A file that is not a GRF picture its size holds raises the truncation error.
  explicit TCvATMTurboMultiColorEngine(TCvLoadSource& ASource);
  // Content for a header the file holds whose pairs cover every cell; plus
  // ".grf", plus exact size when the last run ends at the last cell.
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FHeader;
  TCvByteView FPacked;  // from the pixel bytes to the end of the file
  int32_t FCellsAcross = 0;
};

// Registers the reader.
void RegisterATMTurboSourceEngines();
// The reader's class, for sweeps over it.
const TCvSourceEngineClassList& ATMTurboEngineClasses();

}  // namespace CvOpenPlatformATMTurbo
