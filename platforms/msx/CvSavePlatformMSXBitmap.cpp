#include "platforms/msx/CvSavePlatformMSXBitmap.h"

#include <span>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/msx/CvPlatformMAG.h"
#include "platforms/msx/CvPlatformMSX.h"
#include "platforms/msx/CvSavePlatformMSX.h"

namespace CvSavePlatformMSX {

using namespace CvPlatformMSX;

namespace {

constexpr uint8_t MAGMachineMSX = 3;

TCvStreamList& EnsureList(TCvStreamListPtr& AStreams) {
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  return *AStreams;
}

bool IsNativeSize(const TCvDestEngineOptions& AOptions, const TCvBitmapData& AScreen) {
  const uint64_t size = AOptions.GetDefaultSize();
  return AScreen.Width() == CvPairLow(size) && AScreen.Height() == CvPairHigh(size);
}

// A stream made elsewhere with ASub as its companion file.
void AddWithSub(TCvStreamListPtr& AStreams, std::unique_ptr<TCvStream> AMain, std::unique_ptr<TCvStream> ASub) {
  if (ASub) AMain->AddSubStream(std::move(ASub));
  EnsureList(AStreams).AddStream(std::move(AMain));
}

// The MAG file of a raw screen of ABits a pixel. The screen's rows are its
// video-memory lines, padded to four bytes; MAG counts them in words.
void AddMAG(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams, const TCvBitmapData& AScreen, int32_t ABits,
            uint8_t AFlag, uint8_t AScreenMode, const TCvPalette* APalette, int32_t APaletteCount) {
  const int32_t width = AScreen.Width(), height = AScreen.Height();
  const int32_t lineBytes = ((width * ABits + 31) & ~31) / 8;
  const std::span<const uint8_t> pixels(AScreen.ScanLines(0), size_t(lineBytes) * size_t(height));
  const uint64_t native = AOptions->GetDefaultSize();
  TCvStream* stream = EnsureList(AStreams).Add("mag", 0);
  // Screen 6 pixels go into MAG as pairs: the header counts 4-bit units.
  const int32_t imageWidth = ABits == 2 ? width / 2 : width;
  const int32_t nativeWidth = ABits == 2 ? CvPairLow(native) / 2 : CvPairLow(native);
  CvPlatformMAG::WriteMAGImage("MSX2", MAGMachineMSX, AFlag, AScreenMode, nativeWidth, CvPairHigh(native), pixels,
                               imageWidth, lineBytes / 2, height, APalette, APaletteCount, AOptions->Author(),
                               AOptions->Comment(), *stream);
}

// Screens 5, 6 and 7: the palette of at most AMaxColors chip colours by the
// palette mode, then the picture dithered into AScreen; AAddStreams gets the
// level set the palette was taken from.
template <class TAddStreams>
std::unique_ptr<TCvBitmap> ConvertWithRegisters(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                int32_t AMaxColors, TCvBitmapData& AScreen,
                                                TAddStreams AAddStreams) {
  if (!AOptions) RaiseInternalError();
  std::unique_ptr<TCvPaletteRGB> levels;
  std::unique_ptr<TCvBitmap> result = DitherToRegisterPalette(ACancel, ABitmap32, *AOptions, AProgress, AMaxColors,
                                                              AScreen, AOptions->PaletteType(), true, levels);
  AAddStreams(*levels);
  return result;
}

}  // namespace

// Modes 13, 14, 15 and 23 keep the fixed colours in the palette they build;
// more than the mode's registers could hold would silently be lost.
void CheckFixedPalette(const TCvDestEngineOptions& AOptions, int32_t AMaxColors) {
  const int32_t count = AOptions.GetFixedPalette()->Count();
  if (count > AMaxColors)
    throw Exception("The fixed palette has " + std::to_string(count) + " colors, more than the " +
                    std::to_string(AMaxColors) + " this mode can show.");
}

std::unique_ptr<TCvBitmap> DitherToRegisterPalette(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                   TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                                   int32_t AMaxColors, TCvBitmapData& AScreen,
                                                   TCvPaletteType ALevelType, bool ACustom,
                                                   std::unique_ptr<TCvPaletteRGB>& ALevels) {
  TCvDestEngineOptions& options = AOptions;
  TCvDestEngineOptions* const optionsPtr = &AOptions;
  const TCvPaletteMode mode = options.PaletteMode();
  if (mode == TCvPaletteMode::pmCustom && !ACustom) RaiseInternalError();
  const bool bright = mode == TCvPaletteMode::pmColorBright || mode == TCvPaletteMode::pmColorBrightBruteforce;
  if (bright || mode == TCvPaletteMode::pmColor || mode == TCvPaletteMode::pmCustom)
    CheckFixedPalette(options, AMaxColors);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, optionsPtr);
  ALevels = TCvPaletteRGB::Create(ALevelType, mode == TCvPaletteMode::pmGray);
  TCvPaletteRGB* const levelsPtr = ALevels.get();
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();
  std::unique_ptr<TCvBitmap> result;
  switch (mode) {
    case TCvPaletteMode::pmBlackWhite: {
      main->SetBlackWhite();
      int32_t index0 = 0, index1 = 0;
      fixed->AddColorPair(main, AMaxColors, index0, index1);
      result = image->DitherMono(ACancel, options, &AScreen, fixed, index0, index1);
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmGray: {
      levelsPtr->GrayPalette()->FillCaches();
      int32_t index0 = 0, index1 = 0;
      if (TCvDestEngine::SelectPalette(ACancel, *image, levelsPtr->GrayPalette(), AMaxColors, optionsPtr, index0,
                                       index1)) {
        image->FitToOptionsPalette(options);
        result = image->DitherToPalette(ACancel, options, &AScreen, main, fixed);
      } else {
        result = image->DitherMono(ACancel, options, &AScreen, fixed, index0, index1);
      }
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmColorBright:
    case TCvPaletteMode::pmColorBrightBruteforce:
      // The bright modes pick four colours: Screen 6 only.
      if (AMaxColors != 4) RaiseInternalError();
      {
        TCvPalette256 corners;
        corners.FillCorners16(levelsPtr);
        if (mode == TCvPaletteMode::pmColorBright)
          TCvDestEngine::QuantizePalette(ACancel, *image, &corners, AMaxColors, optionsPtr);
        else
          TCvDestEngine::FindBestPalette(ACancel, *image, &corners, AProgress, optionsPtr);
      }
      image->FitToOptionsPalette(options);
      result = image->DitherToPalette(ACancel, options, &AScreen, main, nullptr);
      break;
    case TCvPaletteMode::pmColor:
    case TCvPaletteMode::pmCustom:
      TCvDestEngine::QuantizePalette(ACancel, *image, levelsPtr, AMaxColors, optionsPtr);
      image->FitToOptionsPalette(options);
      result = image->DitherToPalette(ACancel, options, &AScreen, main, nullptr);
      break;
    default: RaiseInternalError();
  }
  return result;
}

// ---------------------------------------------------------------------------
// Options

TCvMSXScr5EngineOptions::TCvMSXScr5EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteType(TCvPaletteType::ptMSX9938);
  SetPaletteMode(TCvPaletteMode::pmColor);
}

void TCvMSXScr5EngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  FFullPalette = TCvPaletteRGB::Create(PaletteType(), false);
}

TCvMSXScr5InterlacedEngineOptions::TCvMSXScr5InterlacedEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa2_276x1);
}

TCvMSXScr6EngineOptions::TCvMSXScr6EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x2);
  SetPaletteType(TCvPaletteType::ptMSX9938);
  SetPaletteMode(TCvPaletteMode::pmColorBrightBruteforce);
}

void TCvMSXScr6EngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  FFullPalette = TCvPaletteRGB::Create(PaletteType(), false);
}

TCvMSXScr6InterlacedEngineOptions::TCvMSXScr6InterlacedEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
}

TCvMSXScr7EngineOptions::TCvMSXScr7EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x2);
  SetPaletteType(TCvPaletteType::ptMSX9938);
  SetPaletteMode(TCvPaletteMode::pmColor);
}

void TCvMSXScr7EngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  FFullPalette = TCvPaletteRGB::Create(PaletteType(), false);
}

TCvMSXScr7InterlacedEngineOptions::TCvMSXScr7InterlacedEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
}

TCvMSXScr8EngineOptions::TCvMSXScr8EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteType(TCvPaletteType::ptMSX9938);
  SetPaletteMode(TCvPaletteMode::pmColor);
}

TCvMSXScr8InterlacedEngineOptions::TCvMSXScr8InterlacedEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa2_276x1);
}

// ---------------------------------------------------------------------------
// Screen 5

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr5Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr5EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvMSXScr5Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                     TCvStreamListPtr& AStreams) const {
  TCvMSXScreen4 screen(ABitmap32.Width(), ABitmap32.Height());
  return ConvertWithRegisters(ACancel, ABitmap32, AOptions, AProgress, 16, screen, [&](const TCvPaletteRGB& ALevels) {
    AddScreenStream(AOptions, AStreams, screen, ALevels);
    AddGLStream(AOptions, AStreams, screen, ALevels);
    AddMAGStream(AOptions, AStreams, screen);
  });
}

void TCvMSXScr5Engine::AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                       const TCvBitmapData& AScreen, const TCvPaletteRGB& APaletteRGB) const {
  if (!IsNativeSize(*AOptions, AScreen)) return;
  EnsureList(AStreams).AddStream(std::make_unique<TCvMSXScr5ScreenMS>(AScreen, AOptions->GetPalette(), APaletteRGB));
}

void TCvMSXScr5Engine::AddGLStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                   const TCvBitmapData& AScreen, const TCvPaletteRGB& APaletteRGB) const {
  AddWithSub(AStreams, std::make_unique<TCvMSXGl5ScreenMS>("gl5", AScreen),
             std::make_unique<TCvMSXPlScreenMS>("pl5", AOptions->GetPalette(), APaletteRGB));
}

void TCvMSXScr5Engine::AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                    const TCvBitmapData& AScreen) const {
  AddMAG(AOptions, AStreams, AScreen, 4, 0x54, 0x00, AOptions->GetPalette(), 16);
}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr5InterlacedEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr5InterlacedEngineOptions>();
}

void TCvMSXScr5InterlacedEngine::AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                                 const TCvBitmapData& AScreen,
                                                 const TCvPaletteRGB& APaletteRGB) const {
  if (!IsNativeSize(*AOptions, AScreen)) return;
  AddWithSub(AStreams, std::make_unique<TCvMSXScr5InterlacedScreenMS0>(AScreen, AOptions->GetPalette(), APaletteRGB),
             std::make_unique<TCvMSXScr5InterlacedScreenMS1>(AScreen));
}

void TCvMSXScr5InterlacedEngine::AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                              const TCvBitmapData& AScreen) const {
  AddMAG(AOptions, AStreams, AScreen, 4, 0x50, 0x00, AOptions->GetPalette(), 16);
}

// ---------------------------------------------------------------------------
// Screen 6

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr6Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr6EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvMSXScr6Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                     TCvStreamListPtr& AStreams) const {
  TCvMSXScreen2 screen(ABitmap32.Width(), ABitmap32.Height());
  return ConvertWithRegisters(ACancel, ABitmap32, AOptions, AProgress, 4, screen, [&](const TCvPaletteRGB& ALevels) {
    AddScreenStream(AOptions, AStreams, screen, ALevels);
    AddGLStream(AOptions, AStreams, screen, ALevels);
    AddMAGStream(AOptions, AStreams, screen);
  });
}

void TCvMSXScr6Engine::AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                       const TCvBitmapData& AScreen, const TCvPaletteRGB& APaletteRGB) const {
  if (!IsNativeSize(*AOptions, AScreen)) return;
  EnsureList(AStreams).AddStream(std::make_unique<TCvMSXScr6ScreenMS>(AScreen, AOptions->GetPalette(), APaletteRGB));
}

void TCvMSXScr6Engine::AddGLStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                   const TCvBitmapData& AScreen, const TCvPaletteRGB& APaletteRGB) const {
  AddWithSub(AStreams, std::make_unique<TCvMSXGl6ScreenMS>("gl6", AScreen),
             std::make_unique<TCvMSXPlScreenMS>("pl6", AOptions->GetPalette(), APaletteRGB));
}

void TCvMSXScr6Engine::AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                    const TCvBitmapData& AScreen) const {
  if (AScreen.Width() % 2 != 0) return;
  AddMAG(AOptions, AStreams, AScreen, 2, 0x64, 0x00, AOptions->GetPalette(), 4);
}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr6InterlacedEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr6InterlacedEngineOptions>();
}

void TCvMSXScr6InterlacedEngine::AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                                 const TCvBitmapData& AScreen,
                                                 const TCvPaletteRGB& APaletteRGB) const {
  if (!IsNativeSize(*AOptions, AScreen)) return;
  AddWithSub(AStreams, std::make_unique<TCvMSXScr6InterlacedScreenMS0>(AScreen, AOptions->GetPalette(), APaletteRGB),
             std::make_unique<TCvMSXScr6InterlacedScreenMS1>(AScreen));
}

void TCvMSXScr6InterlacedEngine::AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                              const TCvBitmapData& AScreen) const {
  if (AScreen.Width() % 2 != 0) return;
  AddMAG(AOptions, AStreams, AScreen, 2, 0x60, 0x00, AOptions->GetPalette(), 4);
}

// ---------------------------------------------------------------------------
// Screen 7

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr7Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr7EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvMSXScr7Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                     TCvStreamListPtr& AStreams) const {
  TCvMSXScreen4 screen(ABitmap32.Width(), ABitmap32.Height());
  return ConvertWithRegisters(ACancel, ABitmap32, AOptions, AProgress, 16, screen, [&](const TCvPaletteRGB& ALevels) {
    AddScreenStream(AOptions, AStreams, screen, ALevels);
    AddGLStream(AOptions, AStreams, screen, ALevels);
    AddMAGStream(AOptions, AStreams, screen);
  });
}

void TCvMSXScr7Engine::AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                       const TCvBitmapData& AScreen, const TCvPaletteRGB& APaletteRGB) const {
  if (!IsNativeSize(*AOptions, AScreen)) return;
  EnsureList(AStreams).AddStream(std::make_unique<TCvMSXScr7ScreenMS>(AScreen, AOptions->GetPalette(), APaletteRGB));
}

void TCvMSXScr7Engine::AddGLStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                   const TCvBitmapData& AScreen, const TCvPaletteRGB& APaletteRGB) const {
  AddWithSub(AStreams, std::make_unique<TCvMSXGl5ScreenMS>("gl7", AScreen),
             std::make_unique<TCvMSXPlScreenMS>("pl7", AOptions->GetPalette(), APaletteRGB));
}

void TCvMSXScr7Engine::AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                    const TCvBitmapData& AScreen) const {
  AddMAG(AOptions, AStreams, AScreen, 4, 0x04, 0x01, AOptions->GetPalette(), 16);
}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr7InterlacedEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr7InterlacedEngineOptions>();
}

void TCvMSXScr7InterlacedEngine::AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                                 const TCvBitmapData& AScreen,
                                                 const TCvPaletteRGB& APaletteRGB) const {
  if (!IsNativeSize(*AOptions, AScreen)) return;
  AddWithSub(AStreams, std::make_unique<TCvMSXScr7InterlacedScreenMS0>(AScreen, AOptions->GetPalette(), APaletteRGB),
             std::make_unique<TCvMSXScr7InterlacedScreenMS1>(AScreen));
}

void TCvMSXScr7InterlacedEngine::AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                              const TCvBitmapData& AScreen) const {
  AddMAG(AOptions, AStreams, AScreen, 4, 0x00, 0x00, AOptions->GetPalette(), 16);
}

// ---------------------------------------------------------------------------
// Screen 8

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr8Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr8EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvMSXScr8Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                     TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvPalette256 fixed;
  LoadMSX2Screen8Palette(fixed, options.PaletteType() == TCvPaletteType::ptMSX9958);
  TCvMSXScreen8 screen(ABitmap32.Width(), ABitmap32.Height());
  TCvPalette256* main = options.GetPalette();
  std::unique_ptr<TCvBitmap> result;
  switch (options.PaletteMode()) {
    case TCvPaletteMode::pmBlackWhite:
      result = image->DitherMono(ACancel, options, &screen, &fixed, 0, 255);
      break;
    case TCvPaletteMode::pmGray:
      // Entries 0..3 are the blue levels alone; their blue byte as a gray,
      // moved to the nearest colour byte, gives black, two grays and white.
      main->Clear();
      for (int32_t i = 0; i < 4; ++i) {
        TCvStdRGBColor gray = fixed.GetStdRGB(i);
        gray.R = gray.B;
        gray.G = gray.B;
        main->AddColor(*fixed.PColors(fixed.FindNearestStdRGB(gray)));
      }
      options.SetGrayPalette(true);
      result = image->DitherToPalette(ACancel, options, &screen, main, &fixed);
      break;
    case TCvPaletteMode::pmColor:
      main->Assign(&fixed);
      result = image->DitherToPalette(ACancel, options, &screen, main, nullptr);
      break;
    default: RaiseInternalError();
  }
  AddScreenStream(AOptions, AStreams, screen);
  AddGLStream(AOptions, AStreams, screen);
  AddMAGStream(AOptions, AStreams, screen, fixed);
  return result;
}

void TCvMSXScr8Engine::AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                       const TCvBitmapData& AScreen) const {
  if (!IsNativeSize(*AOptions, AScreen)) return;
  EnsureList(AStreams).AddStream(std::make_unique<TCvMSXScr8ScreenMS>(AScreen));
}

void TCvMSXScr8Engine::AddGLStream(TCvDestEngineOptions*, TCvStreamListPtr& AStreams,
                                   const TCvBitmapData& AScreen) const {
  EnsureList(AStreams).AddStream(std::make_unique<TCvMSXGl8ScreenMS>("gl8", AScreen));
}

void TCvMSXScr8Engine::AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                    const TCvBitmapData& AScreen, const TCvPalette256& APalette) const {
  AddMAG(AOptions, AStreams, AScreen, 8, 0x14, 0x80, &APalette, 256);
}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr8InterlacedEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr8InterlacedEngineOptions>();
}

void TCvMSXScr8InterlacedEngine::AddScreenStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                                 const TCvBitmapData& AScreen) const {
  if (!IsNativeSize(*AOptions, AScreen)) return;
  AddWithSub(AStreams, std::make_unique<TCvMSXScr8InterlacedScreenMS0>(AScreen),
             std::make_unique<TCvMSXScr8InterlacedScreenMS1>(AScreen));
}

void TCvMSXScr8InterlacedEngine::AddMAGStream(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams,
                                              const TCvBitmapData& AScreen, const TCvPalette256& APalette) const {
  AddMAG(AOptions, AStreams, AScreen, 8, 0x10, 0x80, &APalette, 256);
}

}  // namespace CvSavePlatformMSX
