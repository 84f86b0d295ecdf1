/*
 * Writes the ZX Spectrum tricolour file. The image is dithered straight to the eight bright ZX
 * colours, and each pixel is split into three one-bit planes, one per channel. The screen class
 * maps a colour number to and from bits at the same ZX address in every plane. The options fix the
 * palette, and Convert ties them to a single "rgb" stream.
 */
#include "platforms/zx/CvSavePlatformZXTricolor.h"

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformZX.h"

namespace CvSavePlatformZxSpectrum {

using namespace CvPlatformZxSpectrum;

namespace {

constexpr int32_t TricolorFileSize = 3 * ZxBitmapSize;

// The planes in file order and the bit of the colour value each shows.
constexpr struct {
  int32_t Offset;
  int32_t Bit;
} TricolorPlanes[] = {{0, 2}, {ZxBitmapSize, 4}, {2 * ZxBitmapSize, 1}};

}  // namespace

TCvZxSpectrumTricolorScreen::TCvZxSpectrumTricolorScreen(std::span<uint8_t> ABuffer)
    : TCvScreen4(ZxScreenWidth, ZxScreenHeight, ABuffer) {
  BytesAt(0, TricolorFileSize);
}

int32_t TCvZxSpectrumTricolorScreen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  // X >> 3 is the byte column 0..31, and the same offset is used inside each plane. For X = 10 the
  // byte is column 1 and the mask is 0x20, because the leftmost pixel sits in bit 7.
  const size_t offset = size_t(ZxLineOffset(Y) | (X >> 3));
  const auto mask = static_cast<uint8_t>(0x80 >> (X & 7));
  // Each plane whose bit is set adds its channel bit, so red and green on gives 2 | 4 = 6.
  int32_t value = 0;
  for (const auto& plane : TricolorPlanes)
    if (ByteAt(size_t(plane.Offset) + offset) & mask) value |= plane.Bit;
  return value;
}

void TCvZxSpectrumTricolorScreen::SetPixel(int32_t X, int32_t Y, int32_t AValue) {
  CheckXY(X, Y);
  X = MapX(X);
  const size_t offset = size_t(ZxLineOffset(Y) | (X >> 3));
  const auto mask = static_cast<uint8_t>(0x80 >> (X & 7));
  // Every plane is rewritten, so the previous colour is fully cleared. Bits of AValue other than
  // 1, 2 and 4 are ignored.
  for (const auto& plane : TricolorPlanes) {
    uint8_t& b = ByteAt(size_t(plane.Offset) + offset);
    b = (AValue & plane.Bit) != 0 ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
  }
}

TCvZxSpectrumTricolorEngineOptions::TCvZxSpectrumTricolorEngineOptions() {
  SetPaletteType(TCvPaletteType::ptColoredLinear);
  SetErrorDiffusion(90);
}

void TCvZxSpectrumTricolorEngineOptions::UpdatePalette() {
  // While an update is batched the palette is left alone; otherwise it is reset to the bright ZX
  // colours.
  if (UpdateCount() > 0) return;
  SetZxBrightPalette();
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumTricolorEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumTricolorEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumTricolorEngine::Convert(const std::atomic<bool>* ACancel,
                                                                const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                                TCvDestProgress*,
                                                                std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  // The bright palette is put on the options before the image is built from them, and it is the
  // palette the dither targets.
  AOptions->SetZxBrightPalette();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvZxSpectrumTricolorScreen screen(StreamBytes(*AStreams->Add("rgb", TricolorFileSize)));
  return image->DitherToPalette(ACancel, *AOptions, &screen, AOptions->GetPalette(), nullptr);
}

}  // namespace CvSavePlatformZxSpectrum
