/*
 * Converts a picture to the Lvov ".lvs" layout of two-bit pixels followed by one palette port
 * byte. Convert builds the image and takes the port from the options' 1-based palette index. When
 * that index is 0 it first runs a candidate search over indexes 1..LvovPortCount and writes the
 * winner back. It loads that port's four colours unsorted into the options' palette and dithers
 * into a TCvLvovScreen that writes straight into the output stream. It then reloads the colours
 * sorted, which is also the form UpdatePalette builds for the panel.
 */
#include "platforms/eastern/CvSavePlatformLvov.h"

#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformLvov.h"

namespace CvSavePlatformLvov {

using namespace CvPlatformLvov;

namespace {

uint8_t LvovPortOfIndex(int32_t AIndex) {
  // Indexes are 1-based into LvovPorts, so 0 ("Auto") or anything above LvovPortCount raises an OS
  // error instead of reading outside the table.
  if (AIndex < 1 || AIndex > LvovPortCount) RaiseOSError(87);
  return LvovPorts[size_t(AIndex - 1)];
}

void LoadLvovPort(uint8_t APort, bool ASort, TCvPalette256& APalette) {
  TCvLvovColors colors;
  DecodeLvovPalettePort(colors, APort, ASort);
  LoadLvovPalette(colors, APalette);
}

}  // namespace

TCvLvovEngineOptions::TCvLvovEngineOptions() {
  // Defaults are the 7x5 aspect, palette index 0 ("Auto") and an error diffusion of 90.
  SetPixelAspectIndex(TCvPixelAspect::pa7x5);
  SetPaletteIndex(0);
  SetErrorDiffusion(90);
}

void TCvLvovEngineOptions::UpdatePalette() {
  // Nothing is rebuilt while UpdateCount is above zero.
  if (UpdateCount() > 0) return;
  TCvPalette256& main = *GetPalette();
  // Clearing first means index 0 or an out-of-range index leaves an empty palette, and only a
  // valid index loads its port, sorted.
  main.Clear();
  const int32_t i = PaletteIndex();
  if (i >= 1 && i <= LvovPortCount) LoadLvovPort(LvovPorts[size_t(i - 1)], true, main);
}

TCvLvovScreen::TCvLvovScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABuffer, uint8_t APort)
    : TCvScreen2(AWidth, AHeight, ABuffer) {
  // Four two-bit pixels per byte, rounded up: width 200 gives (200 + 3) / 4 = 50 bytes a line, and
  // width 256 gives 64.
  SetBytesPerLine((AWidth + 3) / 4);
  // The port byte is the last byte, right after the pixel lines: for 256 x 256, GetSize is 256 *
  // 64 + 1 = 16385, so the port lands at offset 16384.
  ByteAt(size_t(GetSize(AWidth, AHeight)) - 1) = APort;
}

void TCvLvovScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // X >> 2 picks the byte of the pixel within its line.
  uint8_t& b = ByteAt(size_t(Y) * size_t(BytesPerLine()) + size_t(X >> 2));
  const int k = X & 3;
  // Pixel k = X & 3 of the byte uses bit 3 - k for colour bit 0 and bit 7 - k for colour bit 1.
  // For example, X = 5 gives k = 1 and a mask of 0x04 | 0x40 = 0x44.
  const uint8_t mask = uint8_t((0x08 >> k) | (0x80 >> k));
  // Only this pixel's two bits change, and any colour bits above bit 1 are ignored.
  b = uint8_t((b & ~mask) | ((AColor & 1) ? 0x08 >> k : 0) | ((AColor & 2) ? 0x80 >> k : 0));
}

void TCvLvovCandidates::Load(int32_t ACandidate, TCvPalette256& APalette, TCvPalette256&) const {
  // Trials load the port unsorted, as Convert does before dithering, so a trial's pixel values
  // mean the same colours as the final ones.
  LoadLvovPort(LvovPortOfIndex(ACandidate), false, APalette);
  APalette.FillCaches();
}

std::string TCvLvovEngine::GetModeName() const { return "256x256x2"; }
std::unique_ptr<TCvDestEngineOptions> TCvLvovEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvLvovEngineOptions>();
}

std::string TCvLvov2Engine::GetModeName() const { return "200x225x2"; }
std::unique_ptr<TCvDestEngineOptions> TCvLvov2Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvLvov2EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvLvovEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                  const TCvPalette256*, const TCvPalette256*,
                                                  TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                  TCvStreamListPtr& AStreams) const {
  // A null options pointer raises an internal error.
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& o = *AOptions;
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &o);
  image->PrecomputeColors();
  o.SetPaletteChoice(-1);
  TCvPalette256& main = *o.GetPalette();
  // Index 0 means "Auto". The search tries indexes 1..LvovPortCount and stores the winner as the
  // palette index, so the next line always sees a concrete index.
  if (o.PaletteIndex() == 0)
    o.SetPaletteIndex(
        CvFindBestPaletteCandidate(ACancel, *image, o, nullptr, TCvLvovCandidates{}, 1, LvovPortCount, 0, true));
  const uint8_t port = LvovPortOfIndex(o.PaletteIndex());
  // Unsorted, so that a pixel value is the colour number of the hardware.
  LoadLvovPort(port, false, main);
  const int32_t width = o.GetWidth(), height = o.GetHeight();
  AStreams = std::make_unique<TCvStreamList>();
  // The stream is sized by GetSize, which includes the port byte that the screen's constructor
  // fills in.
  TCvStream* stream = AStreams->Add("lvs", TCvLvovScreen::GetSize(width, height));
  // The screen writes into the stream's own memory, so dithering fills the file contents directly.
  TCvLvovScreen screen(width, height, {stream->Memory(), size_t(stream->Size())}, port);
  image->FitToOptionsPalette(o);
  std::unique_ptr<TCvBitmap> result = image->DitherToPalette(ACancel, o, &screen, &main, nullptr);
  // Reloading sorted after dithering leaves the options holding the same colour order that
  // UpdatePalette builds for this index.
  LoadLvovPort(port, true, main);
  return result;
}

}  // namespace CvSavePlatformLvov

void RegisterLvovDestEngines() {
  using namespace CvSavePlatformLvov;
  // The 200 x 225 writer is registered before the 256 x 256 one.
  RegisterDestEngine<TCvLvov2Engine>();
  RegisterDestEngine<TCvLvovEngine>();
}
