/*
 * Writes the Timex screen modes. The hi-colour engine makes one 12288-byte stream "scr", and
 * TCvTimexExtendedScreen sends attribute access into its second half in the bitmap's line order.
 * The shared ZX colour cell conversion then runs on that screen. The hi-res screens map 512
 * columns onto two 6144-byte halves that alternate every 8 pixels. The one-frame engine dithers to
 * black and white onto one such file, the two-frame engine writes two files back to back through
 * flicker dithering, and the interlaced engine adds only its names.
 */
#include "platforms/zx/CvSavePlatformTimex.h"

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformZX.h"

namespace CvSavePlatformTimex {

using namespace CvPlatformZxSpectrum;

namespace {

// Bitmap and attribute halves, 6144 bytes each.
constexpr int32_t HiColorFileSize = 2 * ZxBitmapSize;
// Both column halves and the video mode byte (0: black ink on white paper).
constexpr int32_t HiResFileSize = 2 * ZxBitmapSize + 1;

// Byte and bit of hi-res pixel X (already mirrored) of line Y.
size_t HiResOffset(int32_t X, int32_t Y) {
  // Columns alternate between halves every 8 pixels. Pixel 24 has (24 >> 3) & 1 = 1, so it lies in
  // the second half at byte column 24 >> 4 = 1, while pixels 16..23 share byte column 1 of the
  // first half.
  return size_t((X >> 3) & 1) * ZxBitmapSize + size_t(ZxLineOffset(Y)) + size_t(X >> 4);
}
// Bit 7 is the leftmost pixel: X = 3 gives 0x10.
uint8_t HiResMask(int32_t X) { return static_cast<uint8_t>(0x80 >> (X & 7)); }

void SetInkBit(uint8_t& AByte, uint8_t AMask, bool AInk) {
  AByte = AInk ? static_cast<uint8_t>(AByte | AMask) : static_cast<uint8_t>(AByte & ~AMask);
}

}  // namespace

// ---------------------------------------------------------------------------
// Hi-colour

int32_t TCvTimexExtendedScreen::GetAttr(int32_t ACellX, int32_t ACellY) const {
  // Y is a pixel line (0..ZxScreenHeight - 1), not a character row, since every line has its own
  // attributes.
  if (ACellX < 0 || ACellX > 31 || ACellY < 0 || ACellY >= ZxScreenHeight) RaiseInternalError();
  // The attribute of line y sits at the same interleaved offset as its bitmap line, shifted by
  // ZxAttrOffset.
  return ByteAt(size_t(ZxAttrOffset) + size_t(ZxLineOffset(ACellY)) + size_t(MapCellX(ACellX)));
}

void TCvTimexExtendedScreen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) {
  if (ACellX < 0 || ACellX > 31 || ACellY < 0 || ACellY >= ZxScreenHeight) RaiseInternalError();
  ByteAt(size_t(ZxAttrOffset) + size_t(ZxLineOffset(ACellY)) + size_t(MapCellX(ACellX))) =
      static_cast<uint8_t>(AValue);
}

std::unique_ptr<TCvBitmap> TCvTimexExtendedEngine::Convert(const std::atomic<bool>* ACancel,
                                                           const TBitmap32& ABitmap32, const TCvPalette256*,
                                                           const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                           TCvDestProgress* AProgress,
                                                           std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  // The screen lives on the stack and writes straight into the stream's bytes, which stay owned by
  // AStreams after it is gone.
  TCvTimexExtendedScreen screen(StreamBytes(*AStreams->Add("scr", HiColorFileSize)));
  return CvSavePlatformZxSpectrum::ConvertZxColorCells(ACancel, ABitmap32, *AOptions, AProgress, &screen);
}

// ---------------------------------------------------------------------------
// Hi-res

TCvTimexMonoEngineOptions::TCvTimexMonoEngineOptions() { SetPixelAspectIndex(TCvPixelAspect::pa1x2); }

void TCvTimexMono2EngineOptions::UpdatePalette() {
  // Skipped while an update is in progress; otherwise the palette is emptied.
  if (UpdateCount() > 0) return;
  GetPalette()->Clear();
}

// 512 columns, twice the standard width.
TCvTimexMonoScreen::TCvTimexMonoScreen(std::span<uint8_t> ABuffer) : TCvScreen1(2 * ZxScreenWidth, ZxScreenHeight, ABuffer) {}

int32_t TCvTimexMonoScreen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  // A set bit reads as 0 (black) and a clear bit as 1 (white).
  return (ByteAt(HiResOffset(X, Y)) & HiResMask(X)) != 0 ? 0 : 1;
}

void TCvTimexMonoScreen::SetPixel(int32_t X, int32_t Y, int32_t AWhite) {
  CheckXY(X, Y);
  X = MapX(X);
  // Only value 0 sets the ink bit; any other value clears it.
  SetInkBit(ByteAt(HiResOffset(X, Y)), HiResMask(X), AWhite == 0);
}

TCvTimexMono2Screen::TCvTimexMono2Screen(std::span<uint8_t> ABuffer)
    : TCvScreen2(2 * ZxScreenWidth, ZxScreenHeight, ABuffer) {}

void TCvTimexMono2Screen::SetPixel(int32_t X, int32_t Y, int32_t AValue) {
  CheckXY(X, Y);
  X = MapX(X);
  const size_t offset = HiResOffset(X, Y);
  const uint8_t mask = HiResMask(X);
  // Frame 1 takes bit 1 and frame 2 takes bit 0; frame 2 starts at 12289, past frame 1's mode
  // byte. Example: 2 leaves frame 1 white and frame 2 black, 3 is white in both frames and 0 is
  // black in both.
  SetInkBit(ByteAt(offset), mask, (AValue >> 1) != 1);
  SetInkBit(ByteAt(size_t(HiResFileSize) + offset), mask, (AValue & 1) != 1);
}

std::unique_ptr<TCvDestEngineOptions> TCvTimexMonoEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvTimexMonoEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvTimexMonoEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                       const TCvPalette256*, const TCvPalette256*,
                                                       TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                       std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  // The stream comes zero-filled, so the mode byte says black ink on white paper.
  TCvTimexMonoScreen screen(StreamBytes(*AStreams->Add("scr", HiResFileSize)));
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  // The picture is dithered straight to black and white onto the screen, with the same call as the
  // Scorpion GMX black and white mode.
  return image->DitherMono(ACancel, *AOptions, &screen, nullptr, 0, 1);
}

std::unique_ptr<TCvDestEngineOptions> TCvTimexMono2Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvTimexMono2EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvTimexMono2Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                        const TCvPalette256*, const TCvPalette256*,
                                                        TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                        std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  // 24578 bytes: two 12289-byte files, each ending in a mode byte left at zero.
  TCvTimexMono2Screen screen(StreamBytes(*AStreams->Add("hgr", 2 * HiResFileSize)));
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  return image->DitherFlickerBW(ACancel, *AOptions, &screen);
}

}  // namespace CvSavePlatformTimex

void RegisterTimexDestEngines() {
  using namespace CvSavePlatformTimex;
  RegisterDestEngine<TCvTimexExtendedEngine>();
  RegisterDestEngine<TCvTimexExtendedInterlacedEngine>();
  RegisterDestEngine<TCvTimexMonoEngine>();
  RegisterDestEngine<TCvTimexMono2Engine>();
}
