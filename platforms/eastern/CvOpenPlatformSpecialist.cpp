/*
 * Reads Specialist screens of four sizes: 12288 bytes of pixels only, 12292 bytes adding three
 * line codes and a mode byte, 24576 bytes adding a full code plane, and 24577 bytes adding a mode
 * byte after that plane. Pixels are 48 columns of 256 bytes, one byte per line. The constructor
 * picks the palette type from the mode's low nibble, Detect checks that the stored codes fit that
 * mode, and Load draws each byte in an ink and paper taken from the codes.
 */
#include "platforms/eastern/CvOpenPlatformSpecialist.h"

#include <algorithm>
#include <string>

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformSpecialist.h"

namespace CvOpenPlatformSpecialist {

using namespace CvPlatformSpecialist;

namespace {

using PT = TCvPaletteType;

constexpr int64_t SpecialistBWSize = 12288;
constexpr int64_t SpecialistLinesSize = 12292;
constexpr int64_t SpecialistPlanesSize = 24576;
constexpr int64_t SpecialistModeSize = 24577;

bool AllSpecialistCodes(const uint8_t* ACodes, int64_t ACount, bool (*AValid)(uint8_t)) {
  return std::all_of(ACodes, ACodes + ACount, AValid);
}

}  // namespace

TCvSpecialistEngine::TCvSpecialistEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "Specialist";
  FWidth = 384;
  FHeight = 256;
  FDefaultExtension = ".sps";
  FDefaultPixelAspect = TCvPixelAspect::pa0_92x1;
  const int64_t size = FData.Size();
  // Detect admits only exactly 12288 bytes for this branch.
  if (size <= SpecialistBWSize) {
    FBits = 1;
    FSuffix = " B/W image";
    return;
  }
  FColor = true;
  FBits = 4;
  // This default of eight colours applies to a 24576-byte file whose codes are not all five-colour
  // codes.
  int32_t mode = 7;
  if (size == SpecialistLinesSize) {
    FLineMode = true;
    // The three codes sit just after the pixels at 12288..12290, and the mode is in byte 12291.
    for (int32_t i = 0; i < 3; ++i) FLineCodes[i] = FData.Byte(SpecialistBWSize + i);
    mode = FData.Byte(SpecialistLinesSize - 1) & 15;
  } else if (size == SpecialistModeSize) {
    mode = FData.Byte(SpecialistPlanesSize) & 15;
  } else if (size >= SpecialistPlanesSize) {
    const uint8_t* plane = FData.Ptr(SpecialistBWSize, SpecialistBWSize);
    // Checks every one of the 12288 codes, so a single code outside the five-colour set drops the
    // file to eight colours.
    if (AllSpecialistCodes(plane, SpecialistBWSize, &IsSpecialistCode5)) {
      // Both schemes read such a file; five colours comes first.
      AddPaletteType(PT::ptColored5);
      AddPaletteType(PT::ptColored8);
      FPaletteType = PT::ptColored5;
      return;
    }
  }
  // Mode 4 gives " 5 colors image", mode 15 gives 16, and any other value, such as 7 or 9, gives
  // 8.
  const int32_t count = mode == 4 ? 5 : mode == 15 ? 16 : 8;
  FPaletteType = mode == 4 ? PT::ptColored5 : mode == 15 ? PT::ptColored : PT::ptColored8;
  FSuffix = " " + std::to_string(count) + " colors image";
}

TCvDetectResult TCvSpecialistEngine::Detect(TCvLoadSource& ASource) {
  TCvByteView data = ASource.Bytes();
  const int64_t size = data.Size();
  bool valid = false;
  if (size == SpecialistBWSize) {
    valid = true;
  } else if (size == SpecialistLinesSize) {
    const uint8_t mode = data.Byte(SpecialistLinesSize - 1) & 15;
    const uint8_t* codes = data.Ptr(SpecialistBWSize, 3);
    // For any mode other than 4 or 7, valid stays false and a line-code file is refused, mode 15
    // included.
    if (mode == 4) valid = AllSpecialistCodes(codes, 3, &IsSpecialistCode5);
    if (mode == 7) valid = AllSpecialistCodes(codes, 3, &IsSpecialistCode8);
  } else if (size == SpecialistPlanesSize) {
    // The five-colour codes are eight-colour codes too.
    valid = AllSpecialistCodes(data.Ptr(SpecialistBWSize, SpecialistBWSize), SpecialistBWSize, &IsSpecialistCode8);
  } else if (size == SpecialistModeSize) {
    const uint8_t mode = data.Byte(SpecialistPlanesSize) & 15;
    const uint8_t* plane = data.Ptr(SpecialistBWSize, SpecialistBWSize);
    if (mode == 4) valid = AllSpecialistCodes(plane, SpecialistBWSize, &IsSpecialistCode5);
    if (mode == 7) valid = AllSpecialistCodes(plane, SpecialistBWSize, &IsSpecialistCode8);
    // In mode 15 each code holds an ink and paper nibble, so any byte passes.
    if (mode == 15) valid = true;
  }
  if (!valid) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".sps") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvSpecialistEngine::Load() {
  const uint8_t* pixels = FData.Ptr(0, SpecialistBWSize);
  if (!FColor) {
    SetBlackWhitePalette(false);
    auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
    for (int32_t y = 0; y < FHeight; ++y) {
      uint8_t* line = bitmap->GetScanline(y);
      // The source is stored column by column: byte c of line y is at c*256+y, and 48 * 8 = 384
      // pixels.
      for (int32_t c = 0; c < 48; ++c) line[c] = pixels[c * 256 + y];
    }
    return bitmap;
  }
  TCvPaletteMode mode = TCvPaletteMode::pmColor;
  switch (FPaletteType) {
    case PT::ptColored5: mode = TCvPaletteMode::pmColors5; break;
    case PT::ptColored8: mode = TCvPaletteMode::pmColors8; break;
    case PT::ptColored: mode = TCvPaletteMode::pmColor; break;
    // Only the three colour types can be drawn, and any other type raises.
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
  LoadSpecialistPalette(mode, *FPalette);
  // The default paper is the palette index named black, which is 4 in the five-colour palette and
  // 7 otherwise.
  const int32_t black = mode == TCvPaletteMode::pmColors5 ? 4 : 7;
  const auto inkOf = [&](uint8_t ACode) {
    return mode == TCvPaletteMode::pmColors5 ? SpecialistInk5(ACode) : SpecialistInk8(ACode);
  };
  // In line mode codes stays null and is never read, because that branch uses FLineCodes instead.
  const uint8_t* codes = FLineMode ? nullptr : FData.Ptr(SpecialistBWSize, SpecialistBWSize);
  if (FLineMode && mode == TCvPaletteMode::pmColor) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t c = 0; c < 48; ++c)
    for (int32_t y = 0; y < FHeight; ++y) {
      int32_t ink = 0, paper = black;
      if (FLineMode) {
        ink = inkOf(FLineCodes[y % 3]);
      } else {
        const uint8_t q = codes[c * 256 + y];
        if (mode == TCvPaletteMode::pmColor) {
          // q = 0x3A gives ink 3 and paper 10.
          ink = q >> 4;
          paper = q & 15;
        } else {
          ink = inkOf(q);
        }
      }
      // Draws the 8 pixels of column c on line y in the paper and ink chosen above.
      PutInkPaperByte(*bitmap, pixels[c * 256 + y], paper, ink, c, y, 8);
    }
  return bitmap;
}

}  // namespace CvOpenPlatformSpecialist

void RegisterSpecialistSourceEngines() {
  using namespace CvOpenPlatformSpecialist;
  RegisterSourceEngine(SourceEngineClass<TCvSpecialistEngine>("TCvSpecialistEngine"));
}
