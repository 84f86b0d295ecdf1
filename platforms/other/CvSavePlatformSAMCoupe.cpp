/*
 * Implements the SAM Coupé writers for mode 3, mode 4, interlaced mode 4 and mode 4 with per-line
 * palette changes. The first three share DitherToSAMPalette, which picks the main palette by
 * palette mode and dithers into a screen view over a stream; the chosen palette is then written
 * after the screen bytes. ConvertScreen writes a raw "ssx" dump and an "ss3"/"ss4" file with a
 * palette block. ConvertInterlaced writes two screen files back to back in "lce" and copies them
 * out as "odd.ss4" with "eve.ss4" beneath. ConvertPCHG dithers to the whole SAM palette, builds
 * line palettes and appends the change records to the file.
 */
#include "platforms/other/CvSavePlatformSAMCoupe.h"

#include <cstring>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/other/CvPlatformSAMCoupe.h"
#include "reduction/CvPCHG.h"

namespace CvSavePlatformSAMCoupe {

using namespace CvPlatformSAMCoupe;

namespace {

constexpr int32_t SAMScreenFileSize = SAMScreenSize + SAMPaletteBlockSize;  // 24617
// The dump is the screen followed by the raw colour numbers: 4 for mode 3, 16 for mode 4.
constexpr int32_t Mode3DumpSize = SAMScreenSize + 4;
constexpr int32_t Mode4DumpSize = SAMScreenSize + 16;
// Two complete screen files; SetPixel sends even Y to the first one and odd Y to the second.
constexpr int32_t InterlacedSize = 2 * SAMScreenFileSize;

std::span<uint8_t> Bytes(TCvStream& AStream, size_t AOffset, size_t ACount) {
  // The count is compared with Size - AOffset so that AOffset + ACount cannot overflow; with a
  // size of 100, offset 90 and count 20, 20 > 10 raises.
  if (AOffset > size_t(AStream.Size()) || ACount > size_t(AStream.Size()) - AOffset) RaiseInternalError();
  return {AStream.Memory() + AOffset, ACount};
}

TCvStreamList& EnsureList(TCvStreamListPtr& AStreams) {
  // The list is created when the caller passes none.
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  return *AStreams;
}

// The palette branches of modes 3 and 4: the main palette of at most
// AColors SAM colours, and the picture dithered into AScreen.
std::unique_ptr<TCvBitmap> DitherToSAMPalette(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                              TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                              int32_t AColors, TCvBitmapData& AScreen) {
  using M = TCvPaletteMode;
  const M mode = AOptions.PaletteMode();
  const bool bright = mode == M::pmColorBright || mode == M::pmColorBrightBruteforce;
  // The bright modes work from the corner colours and are allowed only for a 4-colour screen.
  if (bright && AColors != 4) RaiseInternalError();
  if (bright || mode == M::pmColor || mode == M::pmCustom) CheckFixedPalette(AOptions, AColors);
  {
    // The CLUT names its colours by SAM colour number; say so before the
    // search rather than after it.
    TCvPalette256 colors;
    LoadSAMCoupePalette(colors);
    CheckFixedColors(AOptions, colors);
  }
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &AOptions);
  TCvPalette256* main = AOptions.GetPalette();
  TCvPalette256* fixed = AOptions.GetFixedPalette();
  std::unique_ptr<TCvBitmap> result;
  switch (mode) {
    case M::pmBlackWhite: {
      // The picture is drawn in a dark and a light colour that AddColorPair chooses in the fixed
      // palette; afterwards the main palette copies the fixed one, so it holds the colours
      // written.
      main->SetBlackWhite();
      int32_t dark = 0, light = 0;
      fixed->AddColorPair(main, AColors, dark, light);
      result = image->DitherMono(ACancel, AOptions, &AScreen, fixed, dark, light);
      main->Assign(fixed);
      break;
    }
    case M::pmGray: {
      TCvPalette256 grays;
      LoadSAMCoupeGrayPalette(grays);
      grays.FillCaches();
      main->Assign(&grays);
      int32_t dark = 0, light = 0;
      // SelectPalette decides between a dither over the chosen grays and a mono dither with its
      // dark and light picks; either way the main palette ends as a copy of the fixed palette.
      if (TCvDestEngine::SelectPalette(ACancel, *image, &grays, AColors, &AOptions, dark, light)) {
        image->FitToOptionsPalette(AOptions);
        result = image->DitherToPalette(ACancel, AOptions, &AScreen, main, fixed);
      } else {
        result = image->DitherMono(ACancel, AOptions, &AScreen, fixed, dark, light);
      }
      main->Assign(fixed);
      break;
    }
    case M::pmColorBright:
    case M::pmColorBrightBruteforce:
    case M::pmColor:
    case M::pmCustom: {
      TCvPalette256 candidates;
      // The bright modes search only the corner palette, the others the full SAM palette; the
      // caches are filled before the search.
      if (bright)
        LoadSAMCoupeCornerPalette(candidates);
      else
        LoadSAMCoupePalette(candidates);
      candidates.FillCaches();
      // Bruteforce tries palettes over the candidates; the other modes quantize to at most
      // AColors.
      if (mode == M::pmColorBrightBruteforce)
        TCvDestEngine::FindBestPalette(ACancel, *image, &candidates, AProgress, &AOptions);
      else
        TCvDestEngine::QuantizePalette(ACancel, *image, &candidates, AColors, &AOptions);
      image->FitToOptionsPalette(AOptions);
      result = image->DitherToPalette(ACancel, AOptions, &AScreen, main, nullptr);
      break;
    }
    // Any other mode raises an error.
    default: RaiseInternalError();
  }
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

void TCvSAMCoupeEngineOptions::UpdatePalette() {
  // Skipped inside a batched update. The full palette is always the SAM palette; an existing
  // TCvPalette256 is reused, and anything else is replaced.
  if (UpdateCount() > 0) return;
  auto* full = dynamic_cast<TCvPalette256*>(FFullPalette.get());
  if (!full) {
    FFullPalette = std::make_unique<TCvPalette256>();
    full = static_cast<TCvPalette256*>(FFullPalette.get());
  }
  LoadSAMCoupePalette(*full);
}

TCvSAMCoupeMode3EngineOptions::TCvSAMCoupeMode3EngineOptions() {
  // Mode 3 defaults to 1x2 pixels and the bruteforce bright search.
  SetPixelAspectIndex(TCvPixelAspect::pa1x2);
  SetPaletteMode(TCvPaletteMode::pmColorBrightBruteforce);
}

TCvSAMCoupeMode4EngineOptions::TCvSAMCoupeMode4EngineOptions() { SetPaletteMode(TCvPaletteMode::pmColor); }

TCvSAMCoupeMode4InterlacedEngineOptions::TCvSAMCoupeMode4InterlacedEngineOptions() {
  // The interlaced mode defaults to 2x1 pixels.
  SetPixelAspectIndex(TCvPixelAspect::pa2x1);
  SetPaletteMode(TCvPaletteMode::pmColor);
}

// ---------------------------------------------------------------------------
// Screens and images

TCvSAMCoupeMode4InterlacedScreen::TCvSAMCoupeMode4InterlacedScreen(int32_t AWidth, int32_t AHeight,
                                                                   std::span<uint8_t> ABits)
    : TCvScreen4(AWidth, AHeight, ABits) {}

void TCvSAMCoupeMode4InterlacedScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // 128 bytes per row, two pixels per byte. For X = 5 and Y = 3: 24617 (odd line) + 1 * 128 + 2 =
  // byte 24747, and X is odd, so the low nibble is used.
  uint8_t& b = ByteAt(size_t((Y & 1) != 0 ? SAMScreenFileSize : 0) + size_t(Y >> 1) * 128 + size_t(X >> 1));
  if ((X & 1) == 0)
    b = uint8_t((b & 0x0F) | ((AColor & 15) << 4));
  else
    b = uint8_t((b & 0xF0) | (AColor & 15));
}

TCvSAMCoupeHAMImage::TCvSAMCoupeHAMImage(TCvImage&& AImage, std::span<uint8_t> ABlock)
    : TCvPCHGImage(0, 0), FBlock(ABlock), FClut(std::make_unique<TCvPalette256>()) {
  // The block must hold a whole palette block; the moved-in image supplies the pixels, and the
  // record list starts as its 0xFF terminator alone.
  if (FBlock.size() < size_t(SAMPaletteBlockSize)) RaiseInternalError();
  TCvImage::operator=(std::move(AImage));
  FRecords[0] = 0xFF;
}

TCvSAMCoupeHAMImage::~TCvSAMCoupeHAMImage() { FClut.reset(); }

void TCvSAMCoupeHAMImage::BeginPalette(const TCvPalette*, TCvPalette256* ALinePalette) {
  FClut->Assign(ALinePalette);
  // Entries the line palette lacks are colour 0 in the file: black.
  while (FClut->Count() < 16) FClut->AddRGB(0, 0, 0);
  // The file's block gets the starting line palette, while FClut tracks the current 16 entries for
  // later changes.
  WriteSAMCoupeMode4PaletteBlock(*ALinePalette, FBlock);
}

void TCvSAMCoupeHAMImage::AddChange(const TCvPalette* ADisplayPalette, int32_t AIndex, const TCvStdRGBColor& AColor,
                                    int32_t ALine) {
  if (!ADisplayPalette || AIndex < 0 || AIndex >= FClut->Count() || ALine < 1) RaiseInternalError();
  // An unchanged colour adds no record.
  if (FClut->GetStdRGB(AIndex) == AColor) return;
  if (FRecordCount >= SAMMaxLineRecords) RaiseInternalError();
  FClut->PColors(AIndex)->SetStdRGB(AColor);
  const int32_t n = ADisplayPalette->FindNearestStdRGB(AColor);
  // The new colour must be an exact SAM colour; its number is stored.
  if (n < 0 || n >= SAMColorCount || !(ADisplayPalette->GetStdRGB(n) == AColor)) RaiseInternalError();
  uint8_t* record = FRecords.data() + size_t(FRecordCount) * 4;
  record[0] = uint8_t(ALine - 1);
  record[1] = uint8_t(AIndex);
  record[2] = uint8_t(n);
  record[3] = uint8_t(n);
  ++FRecordCount;
  record[4] = 0xFF;
}

// ---------------------------------------------------------------------------
// Conversions

namespace {

std::unique_ptr<TCvBitmap> ConvertScreen(bool AMode3, const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                         TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                         TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  // Mode 3 has 4 colours on a 2-bit 512 x 192 screen, and mode 4 has 16 on a 4-bit 256 x 192
  // screen, both over the first SAMScreenSize bytes of "ssx".
  const int32_t colors = AMode3 ? 4 : 16;
  TCvStreamList& list = EnsureList(AStreams);
  TCvStream* ssx = list.Add("ssx", AMode3 ? Mode3DumpSize : Mode4DumpSize);
  std::unique_ptr<TCvBitmapData> screen;
  if (AMode3)
    screen = std::make_unique<TCvScreen2>(512, 192, Bytes(*ssx, 0, SAMScreenSize));
  else
    screen = std::make_unique<TCvScreen4>(256, 192, Bytes(*ssx, 0, SAMScreenSize));
  std::unique_ptr<TCvBitmap> result =
      DitherToSAMPalette(ACancel, ABitmap32, *AOptions, AProgress, colors, *screen);
  const TCvPalette256& main = *AOptions->GetPalette();
  // The raw colour numbers fill the dump's last 4 or 16 bytes.
  WriteSAMCoupeColors(main, Bytes(*ssx, SAMScreenSize, size_t(colors)), colors);

  // The file repeats the screen bytes and adds the mode's own palette block.
  TCvStream* file = list.Add(AMode3 ? "ss3" : "ss4", SAMScreenFileSize);
  std::memcpy(file->Memory(), ssx->Memory(), SAMScreenSize);
  const std::span<uint8_t> block = Bytes(*file, SAMScreenSize, SAMPaletteBlockSize);
  if (AMode3)
    WriteSAMCoupeMode3PaletteBlock(main, block, true);
  else
    WriteSAMCoupeMode4PaletteBlock(main, block);
  return result;
}

std::unique_ptr<TCvBitmap> ConvertInterlaced(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                             TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                             TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  TCvStreamList& list = EnsureList(AStreams);
  TCvStream* lce = list.Add("lce", InterlacedSize);
  // One 256 x 384 view over both halves; SetPixel splits the lines between them.
  TCvSAMCoupeMode4InterlacedScreen screen(256, 384, Bytes(*lce, 0, InterlacedSize));
  std::unique_ptr<TCvBitmap> result = DitherToSAMPalette(ACancel, ABitmap32, *AOptions, AProgress, 16, screen);
  const TCvPalette256& main = *AOptions->GetPalette();
  WriteSAMCoupeMode4PaletteBlock(main, Bytes(*lce, SAMScreenSize, SAMPaletteBlockSize));
  // Each half gets the same palette block after its screen.
  WriteSAMCoupeMode4PaletteBlock(main, Bytes(*lce, SAMScreenFileSize + SAMScreenSize, SAMPaletteBlockSize));

  // "odd.ss4" is the first half (even Y) and "eve.ss4", its substream, the second half.
  TCvStream* odd = list.Add("odd.ss4", SAMScreenFileSize);
  std::memcpy(odd->Memory(), lce->Memory(), SAMScreenFileSize);
  TCvStream* even = odd->AddNewSubStream("eve.ss4", SAMScreenFileSize);
  std::memcpy(even->Memory(), lce->Memory() + SAMScreenFileSize, SAMScreenFileSize);
  return result;
}

std::unique_ptr<TCvBitmap> ConvertPCHG(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                       TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  TCvStream* file = EnsureList(AStreams).Add("ss4", SAMScreenFileSize);
  TCvPalette256 sam;
  LoadSAMCoupePalette(sam);
  sam.FillCaches();
  TCvScreen4 screen(256, 192, Bytes(*file, 0, SAMScreenSize));
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  // Dithers once to the whole SAM palette; the line palettes are built from the result.
  image->DitherInPlace(ACancel, options, &sam, false, 0, 0);
  // The line palettes take the pixels as they are now: no second dithering.
  options.SetDitherMethod(TCvDitherMethod::dmNone);
  TCvPCHGPalette pchg(ACancel, *image, &sam, 16, 1, 0, SAMMaxLineRecords, 2);
  // The HAM image works on a copy of the dithered image and writes its starting palette into the
  // file's block.
  TCvSAMCoupeHAMImage ham(std::move(*TCvImage::CreateCopy(*image)),
                          Bytes(*file, SAMScreenSize, SAMPaletteBlockSize));
  std::unique_ptr<TCvBitmap> result = ham.Convert(ACancel, options, &screen, pchg, &sam);
  TCvPalette256* main = options.GetPalette();
  // The main palette is left empty when the HAM image reports no used colours.
  main->Clear();
  if (ham.UsedColors()) main->Assign(ham.UsedColors());
  // The records replace the block's 0xFF, and a new 0xFF follows them.
  const std::span<const uint8_t> records = ham.Records();
  file->SetSize(SAMScreenFileSize - 1 + int64_t(records.size()));
  // The first record byte lands on the block's last byte, at offset SAMScreenFileSize - 1.
  std::memcpy(file->Memory() + SAMScreenFileSize - 1, records.data(), records.size());
  return result;
}

}  // namespace

CV_MODE_CLASS_OPS(TCvSAMCoupeMode3Engine, "3 512x192x2", TCvSAMCoupeMode3EngineOptions)
CV_MODE_CLASS_OPS(TCvSAMCoupeMode4Engine, "4 256x192x4", TCvSAMCoupeMode4EngineOptions)
CV_MODE_CLASS_OPS(TCvSAMCoupeMode4InterlacedEngine, "4 256x384x4 Interlaced",
                  TCvSAMCoupeMode4InterlacedEngineOptions)
CV_MODE_CLASS_OPS(TCvSAMCoupeMode4PCHGEngine, "4 256x192x4 PCHG 1/127", TCvSAMCoupeMode4EngineOptions)

std::unique_ptr<TCvBitmap> TCvSAMCoupeMode3Engine::Convert(const std::atomic<bool>* ACancel,
                                                           const TBitmap32& ABitmap32, const TCvPalette256*,
                                                           const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                           TCvDestProgress* AProgress,
                                                           TCvStreamListPtr& AStreams) const {
  // Mode 3 and mode 4 differ only in the flag passed to ConvertScreen.
  return ConvertScreen(true, ACancel, ABitmap32, AOptions, AProgress, AStreams);
}

std::unique_ptr<TCvBitmap> TCvSAMCoupeMode4Engine::Convert(const std::atomic<bool>* ACancel,
                                                           const TBitmap32& ABitmap32, const TCvPalette256*,
                                                           const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                           TCvDestProgress* AProgress,
                                                           TCvStreamListPtr& AStreams) const {
  return ConvertScreen(false, ACancel, ABitmap32, AOptions, AProgress, AStreams);
}

std::unique_ptr<TCvBitmap> TCvSAMCoupeMode4InterlacedEngine::Convert(
    const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32, const TCvPalette256*, const TCvPalette256*,
    TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress, TCvStreamListPtr& AStreams) const {
  return ConvertInterlaced(ACancel, ABitmap32, AOptions, AProgress, AStreams);
}

std::unique_ptr<TCvBitmap> TCvSAMCoupeMode4PCHGEngine::Convert(const std::atomic<bool>* ACancel,
                                                               const TBitmap32& ABitmap32, const TCvPalette256*,
                                                               const TCvPalette256*,
                                                               TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                               TCvStreamListPtr& AStreams) const {
  return ConvertPCHG(ACancel, ABitmap32, AOptions, AStreams);
}

}  // namespace CvSavePlatformSAMCoupe

void RegisterSAMCoupeDestEngines() {
  using namespace CvSavePlatformSAMCoupe;
  // Four engines are added, one per mode above.
  RegisterDestEngine<TCvSAMCoupeMode3Engine>();
  RegisterDestEngine<TCvSAMCoupeMode4Engine>();
  RegisterDestEngine<TCvSAMCoupeMode4InterlacedEngine>();
  RegisterDestEngine<TCvSAMCoupeMode4PCHGEngine>();
}
