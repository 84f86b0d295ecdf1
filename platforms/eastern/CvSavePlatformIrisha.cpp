/*
 * Defines the two Irisha modes. Their options fix the pixel aspect and error diffusion and ignore
 * size changes, and one Convert serves both. It allocates a single "pic" stream of the mode's file
 * size and dithers the picture into it in one bit per pixel.
 */
#include "platforms/eastern/CvSavePlatformIrisha.h"

#include "core/CvExceptions.h"
#include "core/CvImage.h"

namespace CvSavePlatformIrisha {

// The 320-pixel mode uses a 5x6 aspect and error diffusion set to 100.
TCvIrisha320EngineOptions::TCvIrisha320EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa5x6);
  SetErrorDiffusion(100);
}

TCvIrisha640EngineOptions::TCvIrisha640EngineOptions() {
  // The 640-pixel mode doubles the aspect's second term to 5x12.
  SetPixelAspectIndex(TCvPixelAspect::pa5x12);
  SetErrorDiffusion(100);
}

std::unique_ptr<TCvDestEngineOptions> TCvIrisha320Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvIrisha320EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvIrisha640Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvIrisha640EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvIrishaEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                    const TCvPalette256*, const TCvPalette256*,
                                                    TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                    std::unique_ptr<TCvStreamList>& AStreams) const {
  // A null options pointer stops here, before any stream is allocated.
  if (!AOptions) RaiseInternalError();
  // The size comes from the mode: 320 * 200 / 8 = 8000, and 640 * 200 / 8 = 16000.
  const int32_t size = FileSize();
  AStreams = std::make_unique<TCvStreamList>();
  TCvStream* stream = AStreams->Add("pic", size);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  // The screen writes straight into the stream's memory, covering exactly size bytes.
  TCvIrishaScreen screen(ABitmap32.Width(), ABitmap32.Height(), {stream->Memory(), size_t(size)});
  return image->DitherMono(ACancel, *AOptions, &screen, nullptr, 0, 1);
}

}  // namespace CvSavePlatformIrisha

void RegisterIrishaDestEngines() {
  using namespace CvSavePlatformIrisha;
  // 320 is registered before 640.
  RegisterDestEngine<TCvIrisha320Engine>();
  RegisterDestEngine<TCvIrisha640Engine>();
}
