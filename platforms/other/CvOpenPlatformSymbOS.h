#pragma once
// The SymbOS reader: ".sgx" graphic files of 4-colour tiles or 16-colour
// tiles, plain or with ZX0-compressed pixel rows. One tile parser serves
// detection (no target) and loading (drawing into the picture).
#include <cstdint>
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"
#include "core/CvBitmap.h"

namespace CvOpenPlatformSymbOS {

// Unpacks a compressed block (S bytes: 4 stored bytes, two zero bytes, the
// ZX0 bit stream) into exactly AOutputSize bytes of AOutput; false when the
// block is damaged, does not fill the output exactly or is not used up.
// Without AOutput the same answer comes from counting the bytes, each copy
// in one step. ASteps, when given, is raised by the bytes written or read
// and the copies counted.
bool DepackSymbOSBlock(const uint8_t* AInput, int64_t AInputSize, uint8_t* AOutput, int64_t AOutputSize,
                       int64_t* ASteps = nullptr);

class TCvSymbOSGraphicParser {
public:
  // Parses AData; with ATarget (a picture of the geometry an earlier parse
  // found) the pixels are drawn. Never raises for damaged data.
  bool Parse(TCvByteView AData, TCvBitmap4* ATarget);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t Bits() const { return FBits; }
  // The work of the compressed blocks so far (DepackSymbOSBlock's steps).
  int64_t Steps() const { return FSteps; }

private:
  bool ParseFourColors();
  bool ParseSixteenColors();
  bool BandEnd();
  bool TileCheck(int64_t AWidth, int64_t AHeight);
  bool ReadByte(uint8_t& AValue);
  bool ReadWord(int64_t& AValue);
  void SetTargetPixel(int64_t X, int64_t Y, int32_t AColor);
  // Draws AHeight rows of ARowBytes 16-colour bytes, AWidth pixels each.
  void DrawSixteenColorRows(const uint8_t* ARows, int64_t ARowBytes, int64_t AWidth, int64_t AHeight);

  int64_t FWidth = 0;
  bool FWidthKnown = false;
  int64_t FHeight = 0;
  int32_t FBits = 0;
  int64_t FX = 0;
  int64_t FBandHeight = 0;
  TCvByteView FData;
  int64_t FPosition = 0;
  TCvBitmap4* FTarget = nullptr;
  int64_t FSteps = 0;
};

class TCvSymbOS4Engine : public TCvSourceEngine {
public:
  explicit TCvSymbOS4Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

}  // namespace CvOpenPlatformSymbOS

// Files the SymbOS reader.
void RegisterSymbOSSourceEngines();
