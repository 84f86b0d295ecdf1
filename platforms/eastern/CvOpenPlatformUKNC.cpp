/*
 * Reads the PCX pictures of the UKNC paint program into a 4-bit bitmap. The constructor tests the
 * header and takes the size and the plane-line length from it. Load then builds eight colours from
 * the header and pulls each row's three plane lines from one run-length decoder. The decoder keeps
 * its pending run between calls, so a run carries across plane lines and rows. A construction that
 * passes is needed before Load, since the header test raises error 13 otherwise.
 */
#include "platforms/eastern/CvOpenPlatformUKNC.h"

#include <vector>

#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformUKNC.h"

namespace CvOpenPlatformUKNC {

using namespace CvPlatformUKNC;

namespace {

// PCX run-length data read as one stream: a run may reach into the next
// plane line, as the usual PCX readers take it.
class TUKNCDecoder {
public:
  explicit TUKNCDecoder(TCvByteView AData) : FData(AData) {}
  // A byte below $C0 is a pixel byte. A byte of $C0 or more holds a count in its low six bits, and
  // the byte after it is the value. So $C3 $05 returns 5 on this call and on the next two. A count
  // of 0 or a stream ending before the value raises error 13.
  uint8_t Next() {
    if (FRun > 0) {
      --FRun;
      return FValue;
    }
    if (FData.Empty()) RaiseOSError(13);
    const uint8_t c = FData.TakeByte();
    if (c < 0xC0) return c;
    const int32_t count = c - 0xC0;
    if (count == 0 || FData.Empty()) RaiseOSError(13);
    FValue = FData.TakeByte();
    // One copy is returned now, and FRun counts down the rest on later calls.
    FRun = count - 1;
    return FValue;
  }

private:
  TCvByteView FData;
  uint8_t FValue = 0;
  int32_t FRun = 0;
};

}  // namespace

TCvUKNCEngine::TCvUKNCEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  if (!IsUKNCPcxHeader(FData)) RaiseOSError(13);
  FPlatformName = "UKNC";
  FFormatName = "Picture Composer I";
  FDefaultExtension = ".pcx";
  // The header words are inclusive bounds: 0 and 639 give 640 pixels.
  FWidth = FData.Word(8) - FData.Word(4) + 1;
  FHeight = FData.Word(10) - FData.Word(6) + 1;
  FBits = 3;
  // This is the length of each plane line. A row is three of them in a row, and bytes past the
  // width's last pixel are read but not drawn.
  FLineBytes = FData.Word(66);
  for (TCvPixelAspect a : {TCvPixelAspect::pa3x5, TCvPixelAspect::pa2x3, TCvPixelAspect::pa1x1})
    FPixelAspects.set(size_t(a));
  FDefaultPixelAspect = TCvPixelAspect::pa2x3;
}

TCvDetectResult TCvUKNCEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() <= UKNCPcxHeaderSize || !IsUKNCPcxHeader(data)) return {};
  TCvDetectResult result = TCvDetectFlag::Content;
  if (ASource.Extension() == ".pcx") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvUKNCEngine::Load() {
  FPalette = std::make_unique<TCvPalette256>();
  for (int32_t i = 0; i < 8; ++i) {
    const int64_t entry = 16 + 3 * i;
    // Eight three-byte entries start at offset 16. Each entry's first two bytes are passed to
    // AddRGB in swapped order.
    FPalette->AddRGB(FData[entry + 1], FData[entry], FData[entry + 2]);
  }
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  TUKNCDecoder decoder(FData.From(UKNCPcxHeaderSize));
  std::vector<uint8_t> planes(size_t(3) * size_t(FLineBytes));
  try {
    for (int32_t y = 0; y < FHeight; ++y) {
      for (uint8_t& b : planes) b = decoder.Next();
      for (int32_t x = 0; x < FWidth; ++x) {
        // Bit x & 7 counts from the low bit, and plane p gives bit p of the value. For example, x
        // 10 reads bit 2 of byte 1 in each plane.
        const size_t byte = size_t(x >> 3);
        const int32_t bit = x & 7;
        int32_t v = 0;
        for (int32_t plane = 0; plane < 3; ++plane)
          v |= ((planes[size_t(plane) * size_t(FLineBytes) + byte] >> bit) & 1) << plane;
        bitmap->SetPixel(x, y, v);
      }
    }
  } catch (const EOSError& E) {
    // Only invalid data is swallowed, keeping the rows already set. Other errors pass on.
    if (E.ErrorCode() != ERROR_INVALID_DATA_CODE) throw;
  }
  return bitmap;
}

}  // namespace CvOpenPlatformUKNC

void RegisterUKNCSourceEngines() {
  RegisterSourceEngine(SourceEngineClass<CvOpenPlatformUKNC::TCvUKNCEngine>("TCvUKNCEngine"));
}
