// The F18A writers of the TI-99/4A platform: the TMS9918A bitmap mode with
// 16 colours of 4096, one palette for the picture or one per screen line,
// written beside the pattern and colour files as a TIAM palette file.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/other/CvSavePlatformTI99.h"
#include "reduction/CvQuantization.h"

namespace CvSavePlatformTI99 {

namespace {


// One size serves three files: the pattern and colour tables, and the scanline palette file, since
// 192 lines of 32 palette bytes also make 6144 bytes.
constexpr int32_t F18ATableSize = 6144;
// Sixteen entries of two bytes each, the layout WriteF18APalette writes.
constexpr int32_t F18APaletteSize = 32;
constexpr int32_t F18ALines = 192;

// Only "15 colors" drops to fifteen; both other usages get all sixteen entries.
int32_t F18AColorCount(TCvPaletteUsage AUsage) { return AUsage == TCvPaletteUsage::puColorsLessOne ? 15 : 16; }

// Usage "15 colors" keeps F18A entry 0 for the transparent code.
std::span<uint8_t> F18APaletteWords(std::span<uint8_t> ABlock, TCvPaletteUsage AUsage) {
  // Skipping the first two-byte word shifts every colour up one entry, so main colour 0 lands in
  // bytes 2 and 3; PairAttr adds the matching one to each nibble.
  return AUsage == TCvPaletteUsage::puColorsLessOne ? ABlock.subspan(2) : ABlock;
}

// The working picture the palette trials dither.
std::unique_ptr<TCvImage> F18AWorkingImage(const TBitmap32& ABitmap32, TCvDestEngineOptions& AOptions, bool AGray) {
  // Each trial builds a fresh image from the source bitmap, so dithering one never changes the
  // input that a later trial or the cell conversion reads.
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &AOptions);
  if (AGray) image->ConvertToGray();
  return image;
}

// The cheap route first: the colours a dithering to ATarget uses, after the
// fixed ones; emptied when the trial fails.
void F18ATrialPalette(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32, TCvDestEngineOptions& AOptions,
                      const TCvPalette* ATarget, bool AGray) {
  // The main palette is the options' own, so whatever is left here is what F18AQuantizeIfNeeded
  // and the cell conversion see next.
  TCvPalette256* main = AOptions.GetPalette();
  const TCvPalette256* fixed = AOptions.GetFixedPalette();
  main->Clear();
  try {
    std::unique_ptr<TCvImage> image = F18AWorkingImage(ABitmap32, AOptions, AGray);
    // The dither only serves to find which target colours the picture lands on; the dithered image
    // is thrown away.
    image->DitherInPlace(ACancel, AOptions, ATarget, false, 0, 0);
    main->AppendColors(fixed);
    image->AddColorsToPalette(*main, 0, 0);
    // Sorting starts after the fixed entries, so those keep their indexes at the front.
    main->SortByLuminance(fixed->Count());
  } catch (const Exception&) {
    // Only Exception is caught; an empty palette makes F18AQuantizeIfNeeded fall through to the
    // quantiser.
    main->Clear();
  }
}

// More colours than N (or none): the quantiser chooses N.
void F18AQuantizeIfNeeded(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                          TCvDestEngineOptions& AOptions, int32_t ACount, const TCvPalette* ATarget, bool AGray) {
  TCvPalette256* main = AOptions.GetPalette();
  // A trial palette of 1 to ACount colours is kept; for example 12 colours against 15 stay, while
  // 20 (or 0) are cleared and quantised afresh.
  if (main->Count() > 0 && main->Count() <= ACount) return;
  main->Clear();
  std::unique_ptr<TCvImage> image = F18AWorkingImage(ABitmap32, AOptions, AGray);
  TCvQuantization quantization;
  // The quantiser writes into the main palette, keeping the fixed colours and choosing only
  // colours of ATarget.
  quantization.QuantizeImage(ACancel, image.get(), ACount, AGray, main, AOptions.GetFixedPalette(), ATarget);
}

// The pattern file with the colour and palette files behind it, added to
// AStreams.
struct TF18AFiles {
  // The streams are owned by the list AStreams points to; these pointers stay valid only while
  // that list keeps them.
  TCvTiPCMStream* Patterns = nullptr;
  TCvTiPCMStream* Colors = nullptr;
  TCvTiPCMStream* Palette = nullptr;

  // Padding happens after all data is written, once per file.
  void PadToSector() const {
    Patterns->PadToSector();
    Colors->PadToSector();
    Palette->PadToSector();
  }
};

// The defaults of both F18A modes.
void SetF18ADefaults(TCvDestEngineOptions& AOptions) {
  // Both the plain and the scanline options constructors call this, so the two modes start from
  // the same settings.
  AOptions.SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  AOptions.SetPaletteUsage(TCvPaletteUsage::puBorderAndColorsLessOne);
  AOptions.SetPaletteMode(TCvPaletteMode::pmColor);
  AOptions.SetLimitErrorInsideBlock(false);
  AOptions.SetLimitErrorAtBlockBoundary(false);
  AOptions.SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
  AOptions.SetErrorDiffusion(90);
}

TF18AFiles AddF18AFiles(TCvStreamListPtr& AStreams, int32_t APaletteSize) {
  // A null list is created here, so callers may pass an empty pointer and get the files back
  // through AStreams.
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  TF18AFiles files;
  auto patternStream = std::make_unique<TCvTiPCMStream>(0, F18ATableSize, 0);
  // The raw pointer is taken before the move, since the unique_ptr is empty afterwards.
  files.Patterns = patternStream.get();
  AStreams->AddStream(std::move(patternStream));
  auto colorStream = std::make_unique<TCvTiPCMStream>(1, F18ATableSize, 0);
  files.Colors = colorStream.get();
  // Colour and palette files are sub-streams of the pattern file, not entries of the list itself.
  files.Patterns->AddSubStream(std::move(colorStream));
  auto paletteStream = std::make_unique<TCvTiPCMStream>(2, APaletteSize, 0);
  files.Palette = paletteStream.get();
  files.Patterns->AddSubStream(std::move(paletteStream));
  return files;
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

TCvTiF18AEngineOptions::TCvTiF18AEngineOptions() {
  SetF18ADefaults(*this);
}

// The fixed-colour limit follows the usage: 15 under "15 colors", 16 otherwise.
int32_t TCvTiF18AEngineOptions::GetMaxFixedColors() const { return F18AColorCount(PaletteUsage()); }

void TCvTiF18AEngineOptions::UpdatePalette() {
  // While an update batch is open the rebuild is skipped.
  if (UpdateCount() > 0) return;
  // The full palette is every RGB444 colour, 16 levels a channel.
  FFullPalette = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
}

TCvTiF18AScanlineEngineOptions::TCvTiF18AScanlineEngineOptions() {
  SetF18ADefaults(*this);
}

// ---------------------------------------------------------------------------
// Cells

TCvTiColorPaletteListEx::TCvTiColorPaletteListEx(const TCvPalette256* APalette, const TCvPalette256* ATarget,
                                                 bool ACellMethodV2) {
  if (!APalette) RaiseInternalError();
  std::vector<int32_t> codes;
  for (int32_t i = 0; i < APalette->Count(); ++i) {
    // Each palette colour must match a target colour exactly in standard RGB; a colour not in the
    // target raises an internal error. Without a target the code is the palette index.
    const int32_t code = ATarget ? ATarget->IndexOfStdRGB(APalette->GetStdRGB(i)) : i;
    if (code < 0) RaiseInternalError();
    codes.push_back(code);
  }
  AddPaperInkCandidates(*this, ATarget ? ATarget : APalette, codes, !ACellMethodV2);
}

std::unique_ptr<TCvBitmap> TCvTiF18AImage::CreateBitmap() {
  // Four bits a pixel are enough because the whole picture shares one palette of at most sixteen
  // entries.
  return std::make_unique<TCvBitmap4>(Width(), Height(), FUseFixed ? FFixedPalette : FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvTiF18AImage::CreatePaletteList() {
  // Ordered dithering has already turned the method to V2 here.
  return std::make_unique<TCvTiColorPaletteListEx>(FMainPalette, FUseFixed ? FFixedPalette : nullptr,
                                                   CellMethod() == TCvCellMethod::cmV2);
}

int32_t TCvTiF18AImage::PairAttr(const TCvCellPaperIncPalette& APair) const {
  const int32_t add = FAddOne ? 1 : 0;
  // Ink goes in the high nibble and paper in the low; with the add of one, ink 3 and paper 14 give
  // (4 << 4) | 15 = 0x4F.
  return (((APair.Ink() + add) & 15) << 4) | ((APair.Paper() + add) & 15);
}

TCvTiF18AScanlineImage::~TCvTiF18AScanlineImage() = default;

std::unique_ptr<TCvBitmap> TCvTiF18AScanlineImage::CreateBitmap() {
  // Each line has its own palette, so the preview bitmap stores true RGB rather than palette
  // indexes.
  return std::make_unique<TCvBitmap24>(Width(), Height());
}

void TCvTiF18AScanlineImage::WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y,
                                              TCvCellPalette* ACellPalette, int32_t AIndex) {
  const TCvStdRGBColor c = ACellPalette->Color(AIndex).GetStdRGB();
  // Packs the colour as 0xRRGGBB, with red in bits 16 to 23.
  ABitmap->SetPixel(X, Y, (int32_t(c.R) << 16) | (int32_t(c.G) << 8) | int32_t(c.B));
}

int32_t TCvTiF18AScanlineImage::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // FUsage is set in ConvertScanlines before any cell is converted, so this reads that run's
  // usage.
  const int32_t add = FUsage == TCvPaletteUsage::puColorsLessOne ? 1 : 0;
  return (((APair.Ink() + add) & 15) << 4) | ((APair.Paper() + add) & 15);
}

std::unique_ptr<TCvBitmap> TCvTiF18AScanlineImage::ConvertScanlines(const std::atomic<bool>* ACancel,
                                                                    TCvDestEngineOptions& AOptions,
                                                                    TCvDestProgress* AProgress,
                                                                    TCvCellScreen* AScreen,
                                                                    std::span<uint8_t> APalettes) {
  // The palettes must be exactly 192 × 32 bytes, one palette for each of 192 lines.
  if (APalettes.size() != size_t(F18ALines * F18APaletteSize) || Height() != F18ALines) RaiseInternalError();
  FGrayOption = AOptions.GrayPalette();
  FRGB = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, FGrayOption);
  // Ordered dithering runs once over the whole picture with the RGB444 target; setting the method
  // to none afterwards stops the cells dithering again. This changes the caller's options.
  if (AOptions.IsOrderedDither()) {
    // The cells copy the ordered picture: they only pick each pixel's
    // nearer colour of their pair.
    const TCvPalette* target = FRGB.get();
    if (FGrayOption) {
      ConvertToGray();
      target = FRGB->GrayPalette();
    }
    DitherInPlace(ACancel, AOptions, target, false, 0, 0);
    AOptions.SetDitherMethod(TCvDitherMethod::dmNone);
  }
  FUsage = AOptions.PaletteUsage();
  TCvPalette256* fixed = AOptions.GetFixedPalette();
  AOptions.GetPalette()->Clear();
  // Both palettes start empty because BuildLinePalette refills the main one for each line.
  fixed->Clear();
  switch (FUsage) {
    case TCvPaletteUsage::puColorsLessOne: FColorCount = 15; break;
    case TCvPaletteUsage::puBorderAndColorsLessOne:
      FColorCount = 16;
      // The border usage reserves black as a fixed colour, so each line quantises only the other
      // fifteen.
      fixed->IndexOfOrAddLinRGB({0.0, 0.0, 0.0});
      break;
    case TCvPaletteUsage::puAllColors: FColorCount = 16; break;
    default: RaiseInternalError();
  }
  FCandidates = std::make_unique<TCvCellPaletteList>();
  // A two-row scratch image that holds the line above and the current line for each quantisation.
  FLines = std::make_unique<TCvImage>(Width(), 2);
  std::unique_ptr<TCvBitmap> result;
  try {
    BeginConvert(ACancel, AOptions, AProgress, false);
    // The cells pick pairs from FCandidates, which BuildLinePalette refills at the start of every
    // line.
    FPaletteList = FCandidates.get();
    std::span<uint8_t> palettes = APalettes;
    FScreen = AScreen;
    FBitmap = CreateBitmap();
    RunV1(AScreen, FBitmap.get(), [&](int32_t ACellX, int32_t ACellY, const TRect&) {
      if (ACellX == 0) BuildLinePalette(ACellY, palettes);
    });
    result = std::move(FBitmap);
  } catch (...) {
    EndConvert();
    FLines.reset();
    FCandidates.reset();
    throw;
  }
  EndConvert();
  FLines.reset();
  FCandidates.reset();
  return result;
}

void TCvTiF18AScanlineImage::BuildLinePalette(int32_t ALine, std::span<uint8_t>& APalettes) {
  // Each call needs the scratch state from ConvertScanlines and at least one palette's bytes left.
  if (!FLines || !FCandidates || ALine < 0 || ALine >= Height() || APalettes.size() < size_t(F18APaletteSize))
    RaiseInternalError();
  // The line above as dithered so far (line 0 twice), then the line itself.
  const size_t width = size_t(Width());
  const TCvColor* pixels = PixelData();
  TCvColor* lines = FLines->PixelData();
  std::copy_n(pixels + size_t(ALine > 0 ? ALine - 1 : ALine) * width, width, lines);
  std::copy_n(pixels + size_t(ALine) * width, width, lines + width);
  FLines->PrecomputeColors();
  TCvPalette256* main = FMainPalette;
  TCvPalette256* fixed = FFixedPalette;
  if (fixed->Count() > 0) fixed->PColors(0)->Skip = false;
  TCvQuantization quantization;
  // The line's palette is quantised from both rows, so it also suits colour error carried down
  // from the line above.
  quantization.QuantizeImage(FAbort, FLines.get(), FColorCount, FGrayOption, main, fixed, FRGB.get());
  main->FillCaches();
  ForgetHelperLists();
  FCandidates->Clear();
  std::vector<int32_t> codes(size_t(main->Count()));
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = int32_t(i);
  // Codes are plain indexes here because the candidates draw on this line's palette directly.
  AddPaperInkCandidates(*FCandidates, main, codes, true);
  TCvTiF18AEngine::WriteF18APalette(F18APaletteWords(APalettes.first(F18APaletteSize), FUsage), *main, *FRGB);
  APalettes = APalettes.subspan(F18APaletteSize);
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvTiF18AEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvTiF18AEngineOptions>();
}

void TCvTiF18AEngine::WriteF18APalette(std::span<uint8_t> ADest, const TCvPalette256& APalette,
                                       const TCvPaletteRGB& ARGB) {
  // At most sixteen colours, and two bytes per colour must fit; the 15-colour span holds 30 bytes.
  if (APalette.Count() > 16 || size_t(APalette.Count()) * 2 > ADest.size()) RaiseInternalError();
  for (int32_t i = 0; i < APalette.Count(); ++i) {
    uint8_t r = 0, g = 0, b = 0;
    ARGB.GetLevelIndexes(APalette.GetStdRGB(i), r, g, b);
    ADest[size_t(2 * i)] = uint8_t(r & 15);
    // Red level goes alone in the first byte; green and blue share the second. Levels r 15, g 8, b
    // 3 give 0x0F, 0x83.
    ADest[size_t(2 * i) + 1] = uint8_t(((g & 15) << 4) | (b & 15));
  }
}

std::unique_ptr<TCvBitmap> TCvTiF18AEngine::ConvertCells(const std::atomic<bool>* ACancel,
                                                         const TBitmap32& ABitmap32, TCvDestEngineOptions& AOptions,
                                                         bool AUseFixed, TCvDestProgress* AProgress,
                                                         std::span<uint8_t> APatterns, std::span<uint8_t> AColors) {
  TCvTiColorScreen screen(APatterns, AColors);
  TCvTiF18AImage image(8, 1, ABitmap32, &AOptions);
  image.SetUseFixed(AUseFixed);
  // The add of one keeps the colour nibbles pointing past entry 0 under "15 colors".
  image.SetAddOne(AOptions.PaletteUsage() == TCvPaletteUsage::puColorsLessOne);
  image.FitToOptionsPalette(AOptions);
  return image.Convert(ACancel, AOptions, AProgress, &screen);
}

std::unique_ptr<TCvBitmap> TCvTiF18AEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                    const TCvPalette256*, const TCvPalette256*,
                                                    TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                    TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  const TCvPaletteUsage usage = options.PaletteUsage();
  const int32_t count = F18AColorCount(usage);
  CheckDestNoCustomPalette(options);
  const TCvPaletteMode mode = options.PaletteMode();
  // Only gray and colour modes are handled; any other mode raises an internal error.
  if (mode != TCvPaletteMode::pmGray && mode != TCvPaletteMode::pmColor) RaiseInternalError();
  CheckFixedPalette(options, count);
  // The palette words hold 4 bits a channel.
  CheckFixedColors(options, *TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false));

  const TF18AFiles files = AddF18AFiles(AStreams, F18APaletteSize);
  TCvTiPCMStream* patterns = files.Patterns;
  TCvTiPCMStream* colors = files.Colors;
  TCvTiPCMStream* palette = files.Palette;
  // The palette words are taken once; under "15 colors" they skip entry 0 in every branch below.
  const std::span<uint8_t> words = F18APaletteWords(palette->DataBytes(), usage);

  const std::unique_ptr<TCvPaletteRGB> rgb =
      TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, mode == TCvPaletteMode::pmGray);
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();
  std::unique_ptr<TCvBitmap> result;
  if (mode == TCvPaletteMode::pmGray) {
    options.SetGrayPalette(true);
    const TCvPalette256* grays = rgb->GrayPalette();
    grays->FillCaches();
    if (fixed->Count() == 0) {
      if (usage == TCvPaletteUsage::puColorsLessOne) {
        // Fifteen of the sixteen grays: those the picture uses, when they fit.
        F18ATrialPalette(ACancel, ABitmap32, options, grays, true);
        F18AQuantizeIfNeeded(ACancel, ABitmap32, options, count, grays, true);
      } else {
        // With fifteen or more entries available, all sixteen grays are used without a trial.
        main->Assign(grays);
      }
      result = ConvertCells(ACancel, ABitmap32, options, false, AProgress, patterns->DataBytes(), colors->DataBytes());
      WriteF18APalette(words, *main, *rgb);
    } else {
      main->Assign(grays);
      int32_t dark = 0, bright = 0;
      // ExtendFromPalette adds grays to the fixed colours up to count and sets dark and bright;
      // when it fails, the mono path below uses those two.
      if (fixed->ExtendFromPalette(main, count, dark, bright)) {
        result = ConvertCells(ACancel, ABitmap32, options, true, AProgress, patterns->DataBytes(), colors->DataBytes());
      } else {
        // Two colours for the whole picture: one colour byte throughout.
        const int32_t add = usage == TCvPaletteUsage::puColorsLessOne ? 1 : 0;
        const std::span<uint8_t> table = colors->DataBytes();
        // Every colour byte holds bright as ink and dark as paper; for example dark 0 and bright 1
        // with the add give 0x21.
        std::fill(table.begin(), table.end(), uint8_t((((bright + add) & 15) << 4) | ((dark + add) & 15)));
        TCvTiColorScreen screen(patterns->DataBytes(), colors->DataBytes());
        TCvTiF18AImage image(8, 1, ABitmap32, &options);
        image.ConvertToGray();
        result = image.DitherMonoBits(ACancel, options, &screen, fixed, dark, bright);
      }
      // The written palette is the fixed one in both cases.
      main->Assign(fixed);
      WriteF18APalette(words, *main, *rgb);
    }
  } else {
    if (usage == TCvPaletteUsage::puBorderAndColorsLessOne && fixed->Count() == 0)
      fixed->IndexOfOrAddLinRGB({0.0, 0.0, 0.0});
    const bool gray = options.GrayPalette();
    F18ATrialPalette(ACancel, ABitmap32, options, rgb.get(), gray);
    F18AQuantizeIfNeeded(ACancel, ABitmap32, options, count, rgb.get(), gray);
    // The trial and the quantiser left at most count colours in the main palette, which the cells
    // now use.
    result = ConvertCells(ACancel, ABitmap32, options, false, AProgress, patterns->DataBytes(), colors->DataBytes());
    WriteF18APalette(words, *main, *rgb);
  }
  files.PadToSector();
  return result;
}

std::unique_ptr<TCvDestEngineOptions> TCvTiF18AScanlineEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvTiF18AScanlineEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvTiF18AScanlineEngine::Convert(const std::atomic<bool>* ACancel,
                                                            const TBitmap32& ABitmap32, const TCvPalette256*,
                                                            const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                            TCvDestProgress* AProgress,
                                                            TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  // The palette file is F18ATableSize long, which is 192 line palettes of 32 bytes.
  const TF18AFiles files = AddF18AFiles(AStreams, F18ATableSize);
  TCvTiPCMStream* patterns = files.Patterns;
  TCvTiPCMStream* colors = files.Colors;
  TCvTiPCMStream* palette = files.Palette;
  TCvTiColorScreen screen(patterns->DataBytes(), colors->DataBytes());
  // Cells are 8 pixels wide and 1 high, so each cell row is a single line.
  TCvTiF18AScanlineImage image(8, 1, ABitmap32, AOptions);
  std::unique_ptr<TCvBitmap> result =
      image.ConvertScanlines(ACancel, *AOptions, AProgress, &screen, palette->DataBytes());
  files.PadToSector();
  return result;
}

}  // namespace CvSavePlatformTI99
