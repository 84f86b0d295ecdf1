/*
 * Implements the MSX Screen 10 and 12 writers (YJK pixels) and their interlaced variants: options,
 * screen-file streams and conversion. Convert checks the picture size, converts the bitmap into a
 * TCvMSXScreen8 buffer and returns the preview. It then passes that buffer to three builders: the
 * screen file (only at the native size), a GL file and a MAG file. The interlaced engines override
 * only the screen and MAG builders. They nest a second field stream under the first and pass other
 * MAG flag and mode values. Screen 10 clears and writes the options' palette and the V9958 levels
 * into its screen and GL streams, while Screen 12's screen and GL streams carry no palette.
 */
#include "platforms/msx/CvSavePlatformMSXYJK.h"

#include <span>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/msx/CvMSXEncoders.h"
#include "platforms/msx/CvPlatformMAG.h"

using namespace CvPlatformMSX;
using CvPlatformMAG::WriteMAGImage;

namespace CvSavePlatformMSX {

namespace {

// 32 bytes larger than FramePaletteOffset (64135), so the frame file ends 32 bytes past where the
// palette starts.
constexpr int32_t FrameFileSize = 64167;
constexpr int32_t FramePaletteOffset = 0xFA80 + BSaveHeaderSize;
// From the 54279 shown here, the header is 54279 − 212 × 256 = 7 bytes, so 0xFA80 + 7 = 64135.
constexpr int32_t FieldFileSize = BSaveHeaderSize + 212 * 256;  // 54279

// For example 257 becomes 260 and 256 stays the same; zero and negative values pass through
// unchanged.
int32_t RoundUp4(int32_t AValue) { return AValue > 0 ? (AValue + 3) / 4 * 4 : AValue; }
// For example 423 becomes 424; zero and negative values pass through unchanged.
int32_t RoundUpEven(int32_t AValue) { return AValue > 0 ? (AValue + 1) / 2 * 2 : AValue; }

TCvStreamList& Streams(std::unique_ptr<TCvStreamList>& AStreams) {
  // Creates the list on first use, so every builder can take a still-null AStreams.
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  return *AStreams;
}

bool HasSize(const TCvDestEngineOptions& AOptions, const TCvMSXScreen8& AScreen) {
  const uint64_t size = AOptions.GetDefaultSize();
  // The pair's low half is compared with the width and its high half with the height.
  return AScreen.Width() == CvPairLow(size) && AScreen.Height() == CvPairHigh(size);
}

constexpr const char* MAGMachineNamePlus = "MSX+";

// The MAG header's lines of 65536 pixels hold 32768 YJK codes.
TCvMSXPictureFiles YJKFiles(bool AGL) { return {8, 0xFFFF, 32768, AGL, 16, MAGMachineNamePlus}; }

// Each YJK byte counts as two 4-bit MAG pixels, so the x extent is twice the width.
void AddMAG(const TCvDestEngineOptions& AOptions, std::unique_ptr<TCvStreamList>& AStreams,
            const TCvMSXScreen8& AScreen, uint8_t AFlag, uint8_t AScreenMode) {
  const uint64_t native = AOptions.GetDefaultSize();
  const int32_t lineBytes = AScreen.BytesPerLine();
  auto stream = std::make_unique<TCvStream>("mag");
  // The header gets the native size, while the pixel span covers exactly BytesPerLine × Height
  // bytes of the buffer; for example, 256 bytes a line over 212 lines is 54272 bytes. Sixteen
  // palette entries, the author and the comment also come from the options.
  WriteMAGImage(MAGMachineNamePlus, 3, AFlag, AScreenMode, CvPairLow(native), CvPairHigh(native),
                std::span<const uint8_t>(AScreen.Bits(), size_t(lineBytes) * size_t(AScreen.Height())),
                2 * AScreen.Width(), lineBytes / 2, AScreen.Height(), AOptions.GetPalette(), 16, AOptions.Author(),
                AOptions.Comment(), *stream);
  Streams(AStreams).AddStream(std::move(stream));
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

TCvMSXScr10EngineOptions::TCvMSXScr10EngineOptions() {
  // Non-interlaced frames use the 1.138:1 pixel aspect and start with the plain YJK palette type.
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteType(TCvPaletteType::ptMSXYJK);
}

// Widths are kept a multiple of 4, for example 250 becomes 252, before the base setter stores
// them.
void TCvMSXScr10EngineOptions::SetWidth(int32_t AValue) { TCvDestEngineOptions::SetWidth(RoundUp4(AValue)); }

void TCvMSXScr10EngineOptions::UpdatePalette() {
  // Does nothing while UpdateCount is positive.
  if (UpdateCount() > 0) return;
  FFullPalette.reset();
  // Only ptMSXYJK_YAE gets a full palette (the V9958 colours); plain YJK is left with none after
  // the reset.
  if (PaletteType() == TCvPaletteType::ptMSXYJK_YAE) FFullPalette = TCvPaletteRGB::CreateMSX9958(false);
}

TCvMSXScr10InterlacedEngineOptions::TCvMSXScr10InterlacedEngineOptions() {
  // Twice the frame aspect (2.276 = 2 × 1.138), since the interlaced picture has twice the lines;
  // the palette type is inherited.
  SetPixelAspectIndex(TCvPixelAspect::pa2_276x1);
}

void TCvMSXScr10InterlacedEngineOptions::SetHeight(int32_t AValue) {
  // Heights are made even, for example 423 becomes 424, so that both fields get the same number of
  // lines.
  TCvMSXScr10EngineOptions::SetHeight(RoundUpEven(AValue));
}

TCvMSXScr12EngineOptions::TCvMSXScr12EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteType(TCvPaletteType::ptMSXYJK);
}

void TCvMSXScr12EngineOptions::SetWidth(int32_t AValue) { TCvDestEngineOptions::SetWidth(RoundUp4(AValue)); }

TCvMSXScr12InterlacedEngineOptions::TCvMSXScr12InterlacedEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa2_276x1);
}

void TCvMSXScr12InterlacedEngineOptions::SetHeight(int32_t AValue) {
  TCvMSXScr12EngineOptions::SetHeight(RoundUpEven(AValue));
}

// ---------------------------------------------------------------------------
// Screen images

TCvMSXScr10ScreenMS::TCvMSXScr10ScreenMS(const TCvBitmapData& AScreen, const TCvPalette* APalette,
                                         const TCvPaletteRGB& ALevels)
    : TCvMSXBaseScr10ScreenMS("sca", AScreen, 256, 212, 256, FrameFileSize, 0, 1, APalette, &ALevels,
                              FramePaletteOffset) {}

// The first field of the interlaced pair: FrameFileSize with the palette at FramePaletteOffset,
// like the plain frame, but 424 lines high.
TCvMSXScr10InterlacedScreenMS0::TCvMSXScr10InterlacedScreenMS0(const TCvBitmapData& AScreen,
                                                               const TCvPalette* APalette,
                                                               const TCvPaletteRGB& ALevels)
    : TCvMSXBaseScr10ScreenMS("sca", AScreen, 256, 424, 256, FrameFileSize, 0, 2, APalette, &ALevels,
                              FramePaletteOffset) {}

// The second field ignores its palette and levels parameters and passes nulls, with FieldFileSize
// and no palette offset.
TCvMSXScr10InterlacedScreenMS1::TCvMSXScr10InterlacedScreenMS1(const TCvBitmapData& AScreen, const TCvPalette*,
                                                               const TCvPaletteRGB&)
    : TCvMSXBaseScr10ScreenMS("s1a", AScreen, 256, 424, 256, FieldFileSize, 1, 2, nullptr, nullptr, 0) {}

TCvMSXScr12ScreenMS::TCvMSXScr12ScreenMS(const TCvBitmapData& AScreen)
    : TCvMSXBaseScr10ScreenMS("scc", AScreen, 256, 212, 256, FrameFileSize, 0, 1, nullptr, nullptr, 0) {}

// Both Screen 12 fields use FieldFileSize and carry no palette, unlike Screen 10, whose first
// field uses the frame size.
TCvMSXScr12InterlacedScreenMS0::TCvMSXScr12InterlacedScreenMS0(const TCvBitmapData& AScreen)
    : TCvMSXBaseScr12ScreenMS("scc", AScreen, 256, 424, 256, FieldFileSize, 0, 2, nullptr, nullptr, 0) {}

TCvMSXScr12InterlacedScreenMS1::TCvMSXScr12InterlacedScreenMS1(const TCvBitmapData& AScreen)
    : TCvMSXBaseScr12ScreenMS("s1c", AScreen, 256, 424, 256, FieldFileSize, 1, 2, nullptr, nullptr, 0) {}

// ---------------------------------------------------------------------------
// Screen 10

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr10Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr10EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvMSXScr10Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                      const TCvPalette256*, const TCvPalette256*,
                                                      TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                      std::unique_ptr<TCvStreamList>& AStreams) const {
  // A null options pointer is raised as an internal error before anything is read.
  if (!AOptions) RaiseInternalError();
  // The size check takes the GL flag, so the limits from YJKFiles apply only in the way
  // WritesGLFile selects.
  CheckMSXPictureSize(*AOptions, ABitmap32, YJKFiles(WritesGLFile()));
  TCvYJKYAEImage image(ABitmap32, AOptions);
  // Cleared before the conversion; the screen and GL streams later read AOptions.GetPalette().
  AOptions->GetPalette()->Clear();
  TCvMSXScreen8 screen(ABitmap32.Width(), ABitmap32.Height());
  // Only ptMSXYJK takes the plain YJK path; any other type, such as ptMSXYJK_YAE, takes the YAE
  // path.
  std::unique_ptr<TCvBitmap24> preview = AOptions->PaletteType() == TCvPaletteType::ptMSXYJK
                                             ? image.ConvertYJK(ACancel, AProgress, *AOptions, screen)
                                             : image.ConvertYJKYAE(ACancel, AProgress, *AOptions, screen);
  // The V9958 levels are built once here and given to both the screen stream and the GL palette
  // stream.
  const std::unique_ptr<TCvPaletteRGB> levels = TCvPaletteRGB::CreateMSX9958(false);
  // The three builders always run in this order; the interlaced engines change the first and last
  // through their overrides.
  AddScreenStream(*AOptions, AStreams, screen, *levels);
  AddGLStream(*AOptions, AStreams, screen, *levels);
  AddMAGStream(*AOptions, AStreams, screen);
  return preview;
}

void TCvMSXScr10Engine::AddScreenStream(const TCvDestEngineOptions& AOptions,
                                        std::unique_ptr<TCvStreamList>& AStreams, const TCvMSXScreen8& AScreen,
                                        const TCvPaletteRGB& ALevels) const {
  TCvStreamList& streams = Streams(AStreams);
  // Streams runs before the size test so that AStreams exists even when no screen file is written.
  // For example, a 256 x 200 picture against the native 256 x 212 still gets its GL and MAG
  // streams.
  if (!HasSize(AOptions, AScreen)) return;
  streams.AddStream(std::make_unique<TCvMSXScr10ScreenMS>(AScreen, AOptions.GetPalette(), ALevels));
}

void TCvMSXScr10Engine::AddGLStream(const TCvDestEngineOptions& AOptions, std::unique_ptr<TCvStreamList>& AStreams,
                                    const TCvMSXScreen8& AScreen, const TCvPaletteRGB& ALevels) const {
  auto gl = std::make_unique<TCvMSXGl8ScreenMS>("gla", AScreen);
  // The GL file carries its palette as a "pla" substream built from the options' palette and the
  // levels.
  gl->AddSubStream(std::make_unique<TCvMSXPlScreenMS>("pla", AOptions.GetPalette(), ALevels));
  Streams(AStreams).AddStream(std::move(gl));
}

void TCvMSXScr10Engine::AddMAGStream(const TCvDestEngineOptions& AOptions, std::unique_ptr<TCvStreamList>& AStreams,
                                     const TCvMSXScreen8& AScreen) const {
  // The plain Screen 10 uses flag 0x24 and mode 1; the interlaced Screen 10 uses 0x20 and 0, and
  // Screen 12 uses 0x44/1 and 0x40/0.
  AddMAG(AOptions, AStreams, AScreen, 0x24, 1);
}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr10InterlacedEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr10InterlacedEngineOptions>();
}

void TCvMSXScr10InterlacedEngine::AddScreenStream(const TCvDestEngineOptions& AOptions,
                                                  std::unique_ptr<TCvStreamList>& AStreams,
                                                  const TCvMSXScreen8& AScreen, const TCvPaletteRGB& ALevels) const {
  TCvStreamList& streams = Streams(AStreams);
  if (!HasSize(AOptions, AScreen)) return;
  auto even = std::make_unique<TCvMSXScr10InterlacedScreenMS0>(AScreen, AOptions.GetPalette(), ALevels);
  // The second field rides as a substream of the first, so the pair enters the list as one stream.
  even->AddSubStream(std::make_unique<TCvMSXScr10InterlacedScreenMS1>(AScreen, AOptions.GetPalette(), ALevels));
  streams.AddStream(std::move(even));
}

void TCvMSXScr10InterlacedEngine::AddMAGStream(const TCvDestEngineOptions& AOptions,
                                               std::unique_ptr<TCvStreamList>& AStreams,
                                               const TCvMSXScreen8& AScreen) const {
  AddMAG(AOptions, AStreams, AScreen, 0x20, 0);
}

// ---------------------------------------------------------------------------
// Screen 12

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr12Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr12EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvMSXScr12Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                      const TCvPalette256*, const TCvPalette256*,
                                                      TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                      std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  CheckMSXPictureSize(*AOptions, ABitmap32, YJKFiles(WritesGLFile()));
  TCvYJKImage image(ABitmap32, AOptions);
  TCvMSXScreen8 screen(ABitmap32.Width(), ABitmap32.Height());
  // Screen 12 has a single conversion path, leaves the options' palette untouched and uses no
  // levels.
  std::unique_ptr<TCvBitmap24> preview = image.Convert(ACancel, AProgress, *AOptions, screen);
  AddScreenStream(*AOptions, AStreams, screen);
  AddGLStream(*AOptions, AStreams, screen);
  AddMAGStream(*AOptions, AStreams, screen);
  return preview;
}

void TCvMSXScr12Engine::AddScreenStream(const TCvDestEngineOptions& AOptions,
                                        std::unique_ptr<TCvStreamList>& AStreams,
                                        const TCvMSXScreen8& AScreen) const {
  TCvStreamList& streams = Streams(AStreams);
  if (!HasSize(AOptions, AScreen)) return;
  streams.AddStream(std::make_unique<TCvMSXScr12ScreenMS>(AScreen));
}

void TCvMSXScr12Engine::AddGLStream(const TCvDestEngineOptions&, std::unique_ptr<TCvStreamList>& AStreams,
                                    const TCvMSXScreen8& AScreen) const {
  // Unlike Screen 10, the GL file has no palette substream, and the options go unused.
  Streams(AStreams).AddStream(std::make_unique<TCvMSXGl8ScreenMS>("glc", AScreen));
}

void TCvMSXScr12Engine::AddMAGStream(const TCvDestEngineOptions& AOptions, std::unique_ptr<TCvStreamList>& AStreams,
                                     const TCvMSXScreen8& AScreen) const {
  AddMAG(AOptions, AStreams, AScreen, 0x44, 1);
}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr12InterlacedEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr12InterlacedEngineOptions>();
}

void TCvMSXScr12InterlacedEngine::AddScreenStream(const TCvDestEngineOptions& AOptions,
                                                  std::unique_ptr<TCvStreamList>& AStreams,
                                                  const TCvMSXScreen8& AScreen) const {
  TCvStreamList& streams = Streams(AStreams);
  if (!HasSize(AOptions, AScreen)) return;
  auto even = std::make_unique<TCvMSXScr12InterlacedScreenMS0>(AScreen);
  // The second field is nested under the first, as with Screen 10.
  even->AddSubStream(std::make_unique<TCvMSXScr12InterlacedScreenMS1>(AScreen));
  streams.AddStream(std::move(even));
}

void TCvMSXScr12InterlacedEngine::AddMAGStream(const TCvDestEngineOptions& AOptions,
                                               std::unique_ptr<TCvStreamList>& AStreams,
                                               const TCvMSXScreen8& AScreen) const {
  AddMAG(AOptions, AStreams, AScreen, 0x40, 0);
}

}  // namespace CvSavePlatformMSX
