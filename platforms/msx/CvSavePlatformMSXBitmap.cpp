/*
 * Converts a picture into the MSX bitmap Screens 5 to 8 and writes their files. For Screens 5, 6
 * and 7, Convert checks the size, dithers with DitherToRegisterPalette into a raw screen of 2 or 4
 * bits, and hands the screen and the level table to AddStreams. Screen 8 dithers against the fixed
 * 256-colour table from LoadMSX2Screen8Palette and passes null levels. AddStreams writes the BSAVE
 * image or images only at the native size, a GL file (with a PL file where the mode has one) only
 * when not interlaced, and a MAG file. Each engine's constructor binds one TCvMSXBitmapFiles
 * table, which names the stream classes and MAG bytes of its mode.
 */
#include "platforms/msx/CvSavePlatformMSXBitmap.h"

#include <span>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/msx/CvPlatformMAG.h"
#include "platforms/msx/CvPlatformMSX.h"
#include "platforms/msx/CvSavePlatformMSX.h"

namespace CvSavePlatformMSX {

using namespace CvPlatformMSX;

namespace {

// The MAG header's machine code and machine name. The name also goes to CheckMSXPictureSize, so
// the size check and the written file name the same machine.
constexpr uint8_t MAGMachineMSX = 3;
constexpr const char* MAGMachineName = "MSX2";

// Builds the list on first use, so callers may pass an empty pointer. Every helper below adds its
// streams through this function.
TCvStreamList& EnsureList(TCvStreamListPtr& AStreams) {
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  return *AStreams;
}

// The options pack their default size with the width in the low half and the height in the high
// half. BSAVE images are written only when this is true, because their frames treat any other size
// as an internal error.
bool IsNativeSize(const TCvDestEngineOptions& AOptions, const TCvBitmapData& AScreen) {
  const uint64_t size = AOptions.GetDefaultSize();
  return AScreen.Width() == CvPairLow(size) && AScreen.Height() == CvPairHigh(size);
}

// A stream made elsewhere with ASub as its companion file.
void AddWithSub(TCvStreamListPtr& AStreams, std::unique_ptr<TCvStream> AMain, std::unique_ptr<TCvStream> ASub) {
  // The companion is attached before the main stream is moved into the list. A null ASub, as when
  // a mode has no PL file, adds the main stream alone.
  if (ASub) AMain->AddSubStream(std::move(ASub));
  EnsureList(AStreams).AddStream(std::move(AMain));
}

// The MAG file of a raw screen of ABits a pixel. The screen's rows are its
// video-memory lines, padded to four bytes; MAG counts them in words.
void AddMAG(TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams, const TCvBitmapData& AScreen, int32_t ABits,
            uint8_t AFlag, uint8_t AScreenMode, const TCvPalette* APalette, int32_t APaletteCount) {
  // The span covers height lines of lineBytes each, and WriteMAGImage receives their length in
  // words as lineBytes / 2. For example, a 256-wide Screen 5 screen has 4-bit lines of 128 bytes,
  // passed as 64 words.
  const int32_t width = AScreen.Width(), height = AScreen.Height();
  const int32_t lineBytes = MSXScreenLineBytes(width, ABits);
  const std::span<const uint8_t> pixels(AScreen.ScanLines(0), size_t(lineBytes) * size_t(height));
  const uint64_t native = AOptions->GetDefaultSize();
  // The "mag" stream is added to the list first, and WriteMAGImage then fills it in place.
  TCvStream* stream = EnsureList(AStreams).Add("mag", 0);
  // Screen 6 pixels go into MAG as pairs: the header counts 4-bit units.
  const int32_t imageWidth = ABits == 2 ? width / 2 : width;
  // The native width is halved the same way as the image width, so a 512-wide Screen 6 native size
  // reaches the header as 256 units.
  const int32_t nativeWidth = ABits == 2 ? CvPairLow(native) / 2 : CvPairLow(native);
  CvPlatformMAG::WriteMAGImage(MAGMachineName, MAGMachineMSX, AFlag, AScreenMode, nativeWidth, CvPairHigh(native),
                               pixels, imageWidth, lineBytes / 2, height, APalette, APaletteCount, AOptions->Author(),
                               AOptions->Comment(), *stream);
}

}  // namespace

// Checks the options, builds the hardware level table into ALevels, and dithers ABitmap32 into
// AScreen with at most AMaxColors colours. The caller then uses ALevels to encode the palette
// registers. All checks run before the image is created, so a refused option fails before any
// conversion work. With ACustom false, a custom palette is refused.
std::unique_ptr<TCvBitmap> DitherToRegisterPalette(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                   TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                                   int32_t AMaxColors, TCvBitmapData& AScreen,
                                                   TCvPaletteType ALevelType, bool ACustom,
                                                   std::unique_ptr<TCvPaletteRGB>& ALevels) {
  TCvDestEngineOptions& options = AOptions;
  TCvDestEngineOptions* const optionsPtr = &AOptions;
  const TCvPaletteMode mode = options.PaletteMode();
  // Only the modes that choose their own colours, bright, colour and custom, are held to
  // AMaxColors here.
  if (!ACustom) CheckDestNoCustomPalette(options);
  const bool bright = mode == TCvPaletteMode::pmColorBright || mode == TCvPaletteMode::pmColorBrightBruteforce;
  if (bright || mode == TCvPaletteMode::pmColor || mode == TCvPaletteMode::pmCustom)
    CheckFixedPalette(options, AMaxColors);
  // The palette registers hold the levels of the kind.
  CheckFixedColors(options, *TCvPaletteRGB::Create(ALevelType, false));
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, optionsPtr);
  // In gray mode the table is created in its gray form, which the pmGray branch reads through
  // GrayPalette.
  ALevels = TCvPaletteRGB::Create(ALevelType, mode == TCvPaletteMode::pmGray);
  TCvPaletteRGB* const levelsPtr = ALevels.get();
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();
  std::unique_ptr<TCvBitmap> result;
  switch (mode) {
    // The fixed palette receives a pair of colours and their indexes. After dithering, main takes
    // the fixed palette, so the palette written out matches the screen's indexes.
    case TCvPaletteMode::pmBlackWhite: {
      main->SetBlackWhite();
      int32_t index0 = 0, index1 = 0;
      fixed->AddColorPair(main, AMaxColors, index0, index1);
      result = image->DitherMono(ACancel, options, &AScreen, fixed, index0, index1);
      main->Assign(fixed);
      break;
    }
    // If SelectPalette succeeds, the image is dithered to the chosen gray palette. Otherwise it
    // falls back to two colours at index0 and index1. In both cases main then takes the fixed
    // palette.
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
    // The candidate colours are the corners of the level table. The plain bright mode quantizes
    // from them, and the brute-force mode searches them with progress reports. Screen 6 defaults
    // to the brute-force mode, and only it passes AMaxColors 4.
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
    // The palette is quantized from the whole level table down to AMaxColors: 16 for Screens 5 and
    // 7, 4 for Screen 6.
    case TCvPaletteMode::pmColor:
    case TCvPaletteMode::pmCustom:
      TCvDestEngine::QuantizePalette(ACancel, *image, levelsPtr, AMaxColors, optionsPtr);
      image->FitToOptionsPalette(options);
      result = image->DitherToPalette(ACancel, options, &AScreen, main, nullptr);
      break;
    // Any other palette mode is an internal error.
    default: RaiseInternalError();
  }
  return result;
}

// ---------------------------------------------------------------------------
// Options

TCvMSXRegisterEngineOptions::TCvMSXRegisterEngineOptions(TCvPixelAspect AAspect, TCvPaletteMode AMode) {
  // All register-palette modes start with the MSX9938 level table. The pixel aspect and the
  // default palette mode vary by screen.
  SetPixelAspectIndex(AAspect);
  SetPaletteType(TCvPaletteType::ptMSX9938);
  SetPaletteMode(AMode);
}

// Skipped while an update is in progress (UpdateCount above zero). Otherwise it rebuilds the full,
// non-gray level table of the current palette type.
void TCvMSXRegisterEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  FFullPalette = TCvPaletteRGB::Create(PaletteType(), false);
}

TCvMSXScr5EngineOptions::TCvMSXScr5EngineOptions()
    : TCvMSXRegisterEngineOptions(TCvPixelAspect::pa1_138x1, TCvPaletteMode::pmColor) {}

TCvMSXScr5InterlacedEngineOptions::TCvMSXScr5InterlacedEngineOptions() {
  // Only the pixel aspect is set here. Everything else comes from the base class's constructor.
  SetPixelAspectIndex(TCvPixelAspect::pa2_276x1);
}

// Screen 6 defaults to the brute-force bright mode, the only kind of mode that accepts its 4
// colours.
TCvMSXScr6EngineOptions::TCvMSXScr6EngineOptions()
    : TCvMSXRegisterEngineOptions(TCvPixelAspect::pa1_138x2, TCvPaletteMode::pmColorBrightBruteforce) {}

TCvMSXScr6InterlacedEngineOptions::TCvMSXScr6InterlacedEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
}

TCvMSXScr7EngineOptions::TCvMSXScr7EngineOptions()
    : TCvMSXRegisterEngineOptions(TCvPixelAspect::pa1_138x2, TCvPaletteMode::pmColor) {}

TCvMSXScr7InterlacedEngineOptions::TCvMSXScr7InterlacedEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
}

// Screen 8 does not use the register options, so it sets all three values itself.
TCvMSXScr8EngineOptions::TCvMSXScr8EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteType(TCvPaletteType::ptMSX9938);
  SetPaletteMode(TCvPaletteMode::pmColor);
}

TCvMSXScr8InterlacedEngineOptions::TCvMSXScr8InterlacedEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa2_276x1);
}

// ---------------------------------------------------------------------------
// The modes' files

struct TCvMSXBitmapFiles {
  // Bits gives the pixel size: 4, 2, 4 or 8 in the tables below. It also sets the MAG palette's
  // entry count as 1 << Bits.
  int32_t Bits;  // a pixel
  // The BSAVE image of a native screen, and of an interlaced one its even
  // and its odd lines; the palette and the levels are null for Screen 8.
  std::unique_ptr<TCvStream> (*Screen)(const TCvBitmapData&, const TCvPalette*, const TCvPaletteRGB*);
  // Used for an interlaced mode, which also receives the OddLines stream as its companion file.
  std::unique_ptr<TCvStream> (*EvenLines)(const TCvBitmapData&, const TCvPalette*, const TCvPaletteRGB*);
  std::unique_ptr<TCvStream> (*OddLines)(const TCvBitmapData&);
  // Built with GLExtension, which lets one GL class serve two modes.
  std::unique_ptr<TCvStream> (*GL)(const std::string&, const TCvBitmapData&);
  const char* GLExtension;
  const char* PLExtension;  // null: no PL file
  // The MAG header's flag and screen-mode bytes, for the native mode and
  // for the interlaced one.
  uint8_t MAGFlag[2], MAGScreenMode[2];
};

namespace {

// Dereferences ALevels, so it is used only in the Screen 5, 6 and 7 tables, whose engines always
// pass a level table.
template <class T>
std::unique_ptr<TCvStream> RegisterScreen(const TCvBitmapData& AScreen, const TCvPalette* APalette,
                                          const TCvPaletteRGB* ALevels) {
  return std::make_unique<T>(AScreen, APalette, *ALevels);
}

// The Screen 8 image classes take no palette, so the palette and level arguments are ignored.
template <class T>
std::unique_ptr<TCvStream> FixedScreen(const TCvBitmapData& AScreen, const TCvPalette*, const TCvPaletteRGB*) {
  return std::make_unique<T>(AScreen);
}

template <class T>
std::unique_ptr<TCvStream> Lines(const TCvBitmapData& AScreen) {
  return std::make_unique<T>(AScreen);
}

template <class T>
std::unique_ptr<TCvStream> GLFile(const std::string& AExtension, const TCvBitmapData& AScreen) {
  return std::make_unique<T>(AExtension, AScreen);
}

const TCvMSXBitmapFiles Scr5Files{4,
                                  RegisterScreen<TCvMSXScr5ScreenMS>,
                                  RegisterScreen<TCvMSXScr5InterlacedScreenMS0>,
                                  Lines<TCvMSXScr5InterlacedScreenMS1>,
                                  GLFile<TCvMSXGl5ScreenMS>,
                                  "gl5",
                                  "pl5",
                                  {0x54, 0x50},
                                  {0x00, 0x00}};
const TCvMSXBitmapFiles Scr6Files{2,
                                  RegisterScreen<TCvMSXScr6ScreenMS>,
                                  RegisterScreen<TCvMSXScr6InterlacedScreenMS0>,
                                  Lines<TCvMSXScr6InterlacedScreenMS1>,
                                  GLFile<TCvMSXGl6ScreenMS>,
                                  "gl6",
                                  "pl6",
                                  {0x64, 0x60},
                                  {0x00, 0x00}};
// Screen 7 pixels are 4 bits, like Screen 5, so it reuses the Gl5 class and changes only the
// extension.
const TCvMSXBitmapFiles Scr7Files{4,
                                  RegisterScreen<TCvMSXScr7ScreenMS>,
                                  RegisterScreen<TCvMSXScr7InterlacedScreenMS0>,
                                  Lines<TCvMSXScr7InterlacedScreenMS1>,
                                  GLFile<TCvMSXGl5ScreenMS>,
                                  "gl7",
                                  "pl7",
                                  {0x04, 0x00},
                                  {0x01, 0x00}};
// Screen 8 has a null PL extension, so AddStreams never makes a PL file for it and never
// dereferences its null levels.
const TCvMSXBitmapFiles Scr8Files{8,
                                  FixedScreen<TCvMSXScr8ScreenMS>,
                                  FixedScreen<TCvMSXScr8InterlacedScreenMS0>,
                                  Lines<TCvMSXScr8InterlacedScreenMS1>,
                                  GLFile<TCvMSXGl8ScreenMS>,
                                  "gl8",
                                  nullptr,
                                  {0x14, 0x10},
                                  {0x80, 0x80}};

}  // namespace

// ---------------------------------------------------------------------------
// Engines

int32_t TCvMSXBitmapEngine::Bits() const { return FFiles.Bits; }

// Both MAG limits are 0xFFFF, and a GL file is checked only when not interlaced, exactly as
// AddStreams writes it. The MAG palette has 1 << Bits entries: 16, 4, 16 or 256.
void TCvMSXBitmapEngine::CheckSize(const TCvDestEngineOptions& AOptions, const TBitmap32& ABitmap32) const {
  CheckMSXPictureSize(AOptions, ABitmap32,
                      {FFiles.Bits, 0xFFFF, 0xFFFF, !FInterlaced, 1 << FFiles.Bits, MAGMachineName});
}

void TCvMSXBitmapEngine::AddStreams(TCvDestEngineOptions& AOptions, TCvStreamListPtr& AStreams,
                                    const TCvBitmapData& AScreen, const TCvPaletteRGB* ALevels,
                                    const TCvPalette* AMAGPalette) const {
  // Screen 8 passes null levels, so its BSAVE image gets a null palette as well.
  const TCvPalette* const palette = ALevels ? AOptions.GetPalette() : nullptr;
  // At any size other than the native one, only the GL, PL and MAG files are written.
  if (IsNativeSize(AOptions, AScreen)) {
    if (FInterlaced)
      AddWithSub(AStreams, FFiles.EvenLines(AScreen, palette, ALevels), FFiles.OddLines(AScreen));
    else
      EnsureList(AStreams).AddStream(FFiles.Screen(AScreen, palette, ALevels));
  }
  // The PL file becomes the GL file's companion. A mode with no PL extension adds the GL file
  // alone.
  if (!FInterlaced) {
    std::unique_ptr<TCvStream> pl;
    if (FFiles.PLExtension) pl = std::make_unique<TCvMSXPlScreenMS>(FFiles.PLExtension, palette, *ALevels);
    AddWithSub(AStreams, FFiles.GL(FFiles.GLExtension, AScreen), std::move(pl));
  }
  // Screen 6 pixels go into MAG in pairs, so a screen of odd width gets no MAG file.
  // CheckMSXPictureSize applies the same rule.
  if (FFiles.Bits == 2 && AScreen.Width() % 2 != 0) return;
  // The bool FInterlaced indexes the two MAG bytes: 0 for the native mode, 1 for the interlaced
  // one.
  AddMAG(&AOptions, AStreams, AScreen, FFiles.Bits, FFiles.MAGFlag[FInterlaced], FFiles.MAGScreenMode[FInterlaced],
         AMAGPalette, 1 << FFiles.Bits);
}

std::unique_ptr<TCvBitmap> TCvMSXRegisterBitmapEngine::Convert(const std::atomic<bool>* ACancel,
                                                               const TBitmap32& ABitmap32, const TCvPalette256*,
                                                               const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                               TCvDestProgress* AProgress,
                                                               TCvStreamListPtr& AStreams) const {
  // CheckSize runs first, so an oversized picture is refused before the screen is allocated or any
  // dithering starts.
  if (!AOptions) RaiseInternalError();
  CheckSize(*AOptions, ABitmap32);
  std::unique_ptr<TCvBitmapData> screen;
  // The raw screen's pixel size follows the table: 2 bits for Screen 6, 4 bits otherwise.
  if (Bits() == 2)
    screen = std::make_unique<TCvMSXScreen2>(ABitmap32.Width(), ABitmap32.Height());
  else
    screen = std::make_unique<TCvMSXScreen4>(ABitmap32.Width(), ABitmap32.Height());
  std::unique_ptr<TCvPaletteRGB> levels;
  // ACustom is true, so custom palettes are allowed here. The levels come from the options'
  // palette type.
  std::unique_ptr<TCvBitmap> result = DitherToRegisterPalette(ACancel, ABitmap32, *AOptions, AProgress, 1 << Bits(),
                                                              *screen, AOptions->PaletteType(), true, levels);
  // The options' main palette, as filled by the dithering, becomes the MAG palette.
  AddStreams(*AOptions, AStreams, *screen, levels.get(), AOptions->GetPalette());
  return result;
}

// The table passed here fixes every file the engine writes. AInterlaced selects the even/odd pair
// instead of the single image, and drops the GL and PL files.
TCvMSXScr5Engine::TCvMSXScr5Engine(bool AInterlaced) : TCvMSXRegisterBitmapEngine(Scr5Files, AInterlaced) {}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr5Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr5EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr5InterlacedEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr5InterlacedEngineOptions>();
}

TCvMSXScr6Engine::TCvMSXScr6Engine(bool AInterlaced) : TCvMSXRegisterBitmapEngine(Scr6Files, AInterlaced) {}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr6Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr6EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr6InterlacedEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr6InterlacedEngineOptions>();
}

TCvMSXScr7Engine::TCvMSXScr7Engine(bool AInterlaced) : TCvMSXRegisterBitmapEngine(Scr7Files, AInterlaced) {}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr7Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr7EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr7InterlacedEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr7InterlacedEngineOptions>();
}

TCvMSXScr8Engine::TCvMSXScr8Engine(bool AInterlaced) : TCvMSXBitmapEngine(Scr8Files, AInterlaced) {}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr8Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr8EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr8InterlacedEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr8InterlacedEngineOptions>();
}

// Dithers against the fixed Screen 8 colour table, loaded in its MSX9958 form when that palette
// type is chosen. Custom palettes are refused.
std::unique_ptr<TCvBitmap> TCvMSXScr8Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                     TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  CheckSize(*AOptions, ABitmap32);
  CheckDestNoCustomPalette(*AOptions);
  TCvDestEngineOptions& options = *AOptions;
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvPalette256 fixed;
  LoadMSX2Screen8Palette(fixed, options.PaletteType() == TCvPaletteType::ptMSX9958);
  TCvMSXScreen8 screen(ABitmap32.Width(), ABitmap32.Height());
  TCvPalette256* main = options.GetPalette();
  std::unique_ptr<TCvBitmap> result;
  switch (options.PaletteMode()) {
    case TCvPaletteMode::pmBlackWhite:
      // Entries 0 and 255 of the fixed table are the two colours.
      result = image->DitherMono(ACancel, options, &screen, &fixed, 0, 255);
      break;
    case TCvPaletteMode::pmGray:
      // Entries 0..3 are the blue levels alone; their blue byte as a gray,
      // moved to the nearest colour byte, gives black, two grays and white.
      main->Clear();
      // Each of the four entries is turned into a gray, and main receives the colour of the fixed
      // entry nearest to it. SetGrayPalette then marks the options as gray before dithering with
      // fixed as the second palette.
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
      // In colour mode the whole fixed table is the palette.
      main->Assign(&fixed);
      result = image->DitherToPalette(ACancel, options, &screen, main, nullptr);
      break;
    default: RaiseInternalError();
  }
  // Passing null levels selects the Screen 8 BSAVE image with no palette block, and the fixed
  // table is written as the MAG palette.
  AddStreams(options, AStreams, screen, nullptr, &fixed);
  return result;
}

}  // namespace CvSavePlatformMSX
