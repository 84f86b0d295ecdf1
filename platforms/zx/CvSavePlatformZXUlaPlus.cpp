/*
 * Converts images into ULAplus screens. Each attribute picks one of four 16-entry CLUTs, and a
 * block at the end of the file gives each entry a code into the chosen kind's 256 colours. The
 * gray, 17-colour and custom modes take ConvertPalette17, which lays out at most 17 colours so
 * that any two share a CLUT; the other modes take ConvertPalette64. Both roads begin in
 * StartConversion, convert through TCvULAPlusImage, whose candidates are solid cells and paper/ink
 * pairs within one CLUT, and end in WritePalette.
 */
#include "platforms/zx/CvSavePlatformZXUlaPlus.h"

#include <algorithm>
#include <vector>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformZXUlaPlus.h"

namespace CvSavePlatformZxSpectrumULAPlus {

using namespace CvPlatformZxSpectrumUlaPlus;

namespace {

// Raised for values that no attribute or palette slot can hold; it never returns.
[[noreturn]] void InvalidParameter() { RaiseOSError(ERROR_INVALID_PARAMETER_CODE); }

// The modes that settle on at most 17 colours.
bool IsPalette17Mode(TCvPaletteMode AMode) {
  return AMode == TCvPaletteMode::pmGray || AMode == TCvPaletteMode::pmColor17 || AMode == TCvPaletteMode::pmCustom;
}

}  // namespace

// ---------------------------------------------------------------------------
// Candidates

template <class TAdmit>
void TCvULAPlusPalette64List::Build(const TCvPalette256* APalette, const TAdmit& AAdmit) {
  if (!APalette) RaiseInternalError();
  const int32_t count = APalette->Count();
  // An index is usable when it exists, is not a skipped placeholder and passes the filter. The
  // range check lets the pair loop run over all 64 slots even when the palette is shorter.
  const auto usable = [&](int32_t AIndex) {
    return AIndex < count && !APalette->PColors(AIndex)->Skip && AAdmit(APalette->GetStdRGB(AIndex));
  };
  std::vector<TCvStdRGBColor> solids;
  for (int32_t i = 0; i < count; ++i) {
    if (!usable(i)) continue;
    const TCvStdRGBColor color = APalette->GetStdRGB(i);
    // Only the first index of each colour gets a solid cell, so a colour repeated across CLUTs
    // adds no extra candidate.
    if (std::find(solids.begin(), solids.end(), color) != solids.end()) continue;
    solids.push_back(color);
    // The last flag marks a solid in the paper half of its CLUT (index % 16 below 8), and PairAttr
    // and WriteScreenPixel read it back. Index 3 is a paper solid; index 25 is an ink solid.
    Add(TCvCellPaperIncPalette::CreateEx(APalette, i, i, true, i % 16 < 8));
  }
  // Paper comes from 16c..16c+7 and ink from 16c+8..16c+15, so both members of every pair share
  // one CLUT. With all entries usable this gives 4 x 8 x 8 = 256 pairs.
  for (int32_t c = 0; c < 4; ++c)
    for (int32_t p = c * 16; p < c * 16 + 8; ++p)
      for (int32_t k = c * 16 + 8; k < c * 16 + 16; ++k)
        if (usable(p) && usable(k)) Add(std::make_unique<TCvCellPaperIncPalette>(APalette, p, k));
}

TCvULAPlusPalette64List::TCvULAPlusPalette64List(const TCvPalette256* APalette, bool AGrayOnly) {
  Build(APalette, [AGrayOnly](const TCvStdRGBColor& AColor) {
    return !AGrayOnly || (AColor.R == AColor.G && AColor.G == AColor.B);
  });
}

TCvULAPlusPalette64List::TCvULAPlusPalette64List(const TCvPalette256* APalette, const TCvPalette256* AAllowed) {
  Build(APalette, [AAllowed](const TCvStdRGBColor& AColor) { return !AAllowed || AAllowed->FindStdRGB(AColor) >= 0; });
}

// ---------------------------------------------------------------------------
// Screens

void TCvULAPlusScreen::SetTwoColorMode(int32_t AColor0, int32_t AColor1, bool ASwapped) {
  FTwoColorMode = true;
  FColor0 = AColor0;
  FColor1 = AColor1;
  FSwapped = ASwapped;
}

void TCvULAPlusScreen::SetPixel(int32_t X, int32_t Y, int32_t AValue) {
  if (!FTwoColorMode) {
    TCvZxSpectrumColorScreen::SetPixel(X, Y, AValue);
    return;
  }
  int32_t bit;
  // FColor0 becomes bit 0 and FColor1 bit 1, or the reverse when swapped. If both are equal the
  // first branch wins, and any other value raises the invalid-parameter error.
  if (AValue == FColor0)
    bit = FSwapped ? 1 : 0;
  else if (AValue == FColor1)
    bit = FSwapped ? 0 : 1;
  else
    InvalidParameter();
  TCvZxSpectrumColorScreen::SetPixel(X, Y, bit);
}

int32_t TCvULAPlusExtendedScreen::GetAttr(int32_t ACellX, int32_t ACellY) const {
  // Columns run 0..31 and rows are checked against Height(). Anything outside raises an internal
  // error before the buffer is touched.
  if (ACellX < 0 || ACellX > 31 || ACellY < 0 || ACellY >= Height()) RaiseInternalError();
  return ByteAt(AttrOffset(MapCellX(ACellX), ACellY));
}

void TCvULAPlusExtendedScreen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) {
  if (ACellX < 0 || ACellX > 31 || ACellY < 0 || ACellY >= Height()) RaiseInternalError();
  ByteAt(AttrOffset(MapCellX(ACellX), ACellY)) = static_cast<uint8_t>(AValue);
}

uint8_t ULAPlusAttr(int32_t APaper, int32_t AInk) {
  // Both indices must lie in the same CLUT, 0..3. The byte holds the CLUT in bits 6-7, paper % 8
  // in bits 3-5 and ink % 8 in bits 0-2. Paper 18 with ink 26 gives 0x40 | 0x10 | 0x02 = 0x52;
  // paper 3 with ink 20 raises the error.
  const int32_t clut = APaper / 16;
  if (clut != AInk / 16 || clut < 0 || clut > 3) InvalidParameter();
  return static_cast<uint8_t>((clut << 6) | ((APaper % 8) << 3) | (AInk % 8));
}

// ---------------------------------------------------------------------------
// TCvULAPlusImage

std::unique_ptr<TCvBitmap> TCvULAPlusImage::ConvertGray(const std::atomic<bool>* AAbort,
                                                        TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                                        TCvCellScreen* AScreen) {
  AOptions.SetGrayPalette(true);
  return Convert(AAbort, AOptions, AProgress, AScreen);
}

std::unique_ptr<TCvBitmap> TCvULAPlusImage::ConvertTwoColors(const std::atomic<bool>* AAbort,
                                                             TCvDestEngineOptions& AOptions,
                                                             TCvULAPlusScreen* AScreen, const TCvPalette256* APalette,
                                                             int32_t AIndex0, int32_t AIndex1, bool ASwapped) {
  if (!AScreen) RaiseInternalError();
  // The screen must be in two-colour mode before dithering, so that AIndex0 and AIndex1 are turned
  // into bits.
  AScreen->SetTwoColorMode(AIndex0, AIndex1, ASwapped);
  return DitherMono(AAbort, AOptions, AScreen, APalette, AIndex0, AIndex1);
}

void TCvULAPlusImage::Prepare() {
  if (FOrdered) return;
  if (!FMainPalette) RaiseInternalError();
  FitToPaletteRange(*FMainPalette);
}

std::unique_ptr<TCvBitmap> TCvULAPlusImage::CreateBitmap() {
  return std::make_unique<TCvBitmap8>(Width(), Height(), FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvULAPlusImage::CreatePaletteList() {
  // For gray output with a colour kind, candidates are limited to the kind's gray sub-palette. The
  // local grays only need to live through construction, because Build reads the filter only while
  // it fills the list. In every other case each colour of the main palette is admitted.
  if (FGray && FUlaPaletteType != TCvPaletteType::ptV11Gray) {
    TCvPalette256 grays;
    GetULAplusSubPalette(grays, FUlaPaletteType, FUlaPaletteStrength);
    return std::make_unique<TCvULAPlusPalette64List>(FMainPalette, &grays);
  }
  return std::make_unique<TCvULAPlusPalette64List>(FMainPalette, false);
}

int32_t TCvULAPlusImage::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // A solid cell puts its index in its own half and 0 in the other. Solid 3 as paper gives 3 << 3
  // = 24; solid 25 as ink gives (1 << 6) | 1 = 65.
  if (!APair.Solid()) return ULAPlusAttr(APair.Paper(), APair.Ink());
  const int32_t i = APair.Paper();
  return APair.SolidAsPaper() ? ((i / 16) << 6) | ((i % 8) << 3) : ((i / 16) << 6) | (i % 8);
}

void TCvULAPlusImage::WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                                       int32_t AIndex) {
  if (!AScreen) return;
  // The cell palette must be a TCvCellPaperIncPalette, as every entry CreatePaletteList builds is.
  const auto* pair = static_cast<const TCvCellPaperIncPalette*>(ACellPalette);
  // A solid cell shows its colour through the half its entry lives in.
  if (pair->Solid()) AIndex = pair->SolidAsPaper() ? 0 : 1;
  AScreen->SetPixel(X, Y, AIndex);
}

// In the 17-colour mode the cell conversion owns the whole bar. Otherwise, with a total of 100 and
// 50 done, the bar shows 250 of 300.
void TCvULAPlusImage::UpdateProgress(TCvDestProgress* AProgress, int32_t ATotal, int32_t ADone) {
  // After the 64-colour search, the cell conversion fills the last third.
  if (FUlaPaletteMode == TCvPaletteMode::pmColor17)
    AProgress->SetProgress(ATotal, ADone);
  else
    AProgress->SetProgress(3 * ATotal, 2 * ATotal + ADone);
}

// ---------------------------------------------------------------------------
// Options

TCvULAPlusEngineOptions::TCvULAPlusEngineOptions() {
  SetPaletteType(TCvPaletteType::ptV11);
  SetPaletteMode(TCvPaletteMode::pmColor17);
  SetErrorDiffusion(80);
}

void TCvULAPlusEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  TCvPalette256* main = GetPalette();
  // Gray mode with a colour kind works from the kind's gray sub-palette at the chosen strength.
  // Every other case loads the kind's full palette.
  if (PaletteType() != TCvPaletteType::ptV11Gray && PaletteMode() == TCvPaletteMode::pmGray)
    GetULAplusSubPalette(*main, PaletteType(), PaletteStrength());
  else
    GetULAplusPalette(*main, PaletteType());
  // FFullPalette is refilled only for the 17-colour modes, so in the 64-colour modes it stays
  // null.
  FFullPalette.reset();
  if (IsPalette17Mode(PaletteMode())) {
    auto full = std::make_unique<TCvPalette256>();
    GetULAplusPalette(*full, PaletteType());
    FFullPalette = std::move(full);
  }
}

TCvULAPlusTimexEngineOptions::TCvULAPlusTimexEngineOptions() {
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvULAPlusEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvULAPlusEngineOptions>();
}

std::unique_ptr<TCvULAPlusScreen> TCvULAPlusEngine::CreateScreen(std::span<uint8_t> ABuffer) const {
  return std::make_unique<TCvULAPlusScreen>(ABuffer);
}

std::unique_ptr<TCvBitmap> TCvULAPlusEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                     std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  if (IsPalette17Mode(AOptions->PaletteMode()))
    return ConvertPalette17(ACancel, ABitmap32, AOptions, AProgress, AStreams);
  return ConvertPalette64(ACancel, ABitmap32, AOptions, AProgress, AStreams);
}

namespace {

// What both roads start with: the file, the screen over it, the kind's 256
// colours and the working image.
struct TULAPlusStart {
  std::unique_ptr<TCvULAPlusScreen> Screen;
  std::span<uint8_t> Buffer;
  TCvPalette256 FullPalette;
  std::unique_ptr<TCvULAPlusImage> Image;
  bool GrayKind = false;
};

void StartConversion(const TCvULAPlusEngine& AEngine, const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions,
                     std::unique_ptr<TCvStreamList>& AStreams, TULAPlusStart& AStart) {
  // The list is built locally and moved into AStreams only at the end, so an exception part way
  // through leaves AStreams as it was.
  auto streams = std::make_unique<TCvStreamList>();
  TCvStream* stream = streams->Add(AEngine.GetFileExtension(), AEngine.GetFileSize());
  AStart.Buffer = StreamBytes(*stream);
  AStart.Screen = AEngine.CreateScreen(AStart.Buffer);
  GetULAplusPalette(AStart.FullPalette, AOptions->PaletteType());
  // The file's palette holds codes of the kind's 256 colours.
  CheckFixedColors(*AOptions, AStart.FullPalette);
  AStart.Image = std::make_unique<TCvULAPlusImage>(8, AEngine.GetCellHeight(), ABitmap32, AOptions);
  AStart.Image->SetUlaPaletteType(AOptions->PaletteType());
  AStart.Image->SetUlaPaletteMode(AOptions->PaletteMode());
  AStart.Image->SetUlaPaletteStrength(AOptions->PaletteStrength());
  AStart.GrayKind = AOptions->PaletteType() == TCvPaletteType::ptV11Gray;
  if (AStart.GrayKind || AOptions->PaletteMode() == TCvPaletteMode::pmGray) AStart.Image->ConvertToGray();
  AStreams = std::move(streams);
}

}  // namespace

std::unique_ptr<TCvBitmap> TCvULAPlusEngine::ConvertPalette17(const std::atomic<bool>* ACancel,
                                                              const TBitmap32& ABitmap32,
                                                              TCvDestEngineOptions* AOptions,
                                                              TCvDestProgress* AProgress,
                                                              std::unique_ptr<TCvStreamList>& AStreams) const {
  TULAPlusStart start;
  StartConversion(*this, ABitmap32, AOptions, AStreams, start);
  TCvULAPlusImage& image = *start.Image;
  TCvPalette256* main = AOptions->GetPalette();
  // Gray mode with a colour kind: the main palette becomes the kind's gray sub-palette, and
  // SelectPalette picks up to 17 entries from it. The two indices it returns are used only when it
  // returns false.
  if (AOptions->PaletteMode() == TCvPaletteMode::pmGray && !start.GrayKind) {
    GetULAplusSubPalette(*main, AOptions->PaletteType(), AOptions->PaletteStrength());
    int32_t index0 = 0, index1 = 0;
    const bool selected = SelectPalette(ACancel, image, main, 17, AOptions, index0, index1);
    // The main palette takes the options' fixed palette, then it is laid out and written to the
    // file before any pixel is converted.
    main->Assign(AOptions->GetFixedPalette());
    LayoutPalette17(AOptions);
    WritePalette(AOptions, &start.FullPalette, start.Buffer);
    if (selected) return image.ConvertGray(ACancel, *AOptions, AProgress, start.Screen.get());
    bool swapped = false;
    // With no selection, the image is drawn in two colours. FindClutAttribute maps the two indices
    // into one CLUT, fills every attribute with it, and reports whether paper and ink traded
    // places.
    FindClutAttribute(start.Screen.get(), GetCellHeight(), index0, index1, swapped);
    return image.ConvertTwoColors(ACancel, *AOptions, start.Screen.get(), main, index0, index1, swapped);
  }
  // The other 17-colour cases quantise to the kind's full palette. Here the palette is written
  // only after the pixels.
  QuantizePalette(ACancel, image, &start.FullPalette, 17, AOptions);
  LayoutPalette17(AOptions);
  std::unique_ptr<TCvBitmap> result;
  if (start.GrayKind || AOptions->PaletteMode() == TCvPaletteMode::pmGray)
    result = image.ConvertGray(ACancel, *AOptions, AProgress, start.Screen.get());
  else
    result = image.Convert(ACancel, *AOptions, AProgress, start.Screen.get());
  WritePalette(AOptions, &start.FullPalette, start.Buffer);
  return result;
}

std::unique_ptr<TCvBitmap> TCvULAPlusEngine::ConvertPalette64(const std::atomic<bool>* ACancel,
                                                              const TBitmap32& ABitmap32,
                                                              TCvDestEngineOptions* AOptions,
                                                              TCvDestProgress* AProgress,
                                                              std::unique_ptr<TCvStreamList>& AStreams) const {
  TULAPlusStart start;
  StartConversion(*this, ABitmap32, AOptions, AStreams, start);
  // The search works against the kind's full palette. Only a gray kind converts gray here, because
  // gray mode always takes the 17-colour road.
  SearchPalette64(ACancel, AProgress, ABitmap32, AOptions, &start.FullPalette, *start.Image);
  std::unique_ptr<TCvBitmap> result =
      start.GrayKind ? start.Image->ConvertGray(ACancel, *AOptions, AProgress, start.Screen.get())
                     : start.Image->Convert(ACancel, *AOptions, AProgress, start.Screen.get());
  WritePalette(AOptions, &start.FullPalette, start.Buffer);
  return result;
}

void TCvULAPlusEngine::LayoutPalette17(TCvDestEngineOptions* AOptions) {
  if (!AOptions) RaiseInternalError();
  TCvPalette256* main = AOptions->GetPalette();
  const TCvPalette256 copy(*main);
  if (copy.Count() > 17) InvalidParameter();
  main->Clear();
  // Runs of 8 entries from these starts fill the CLUT halves in order. With up to 9 colours, CLUT
  // 0 gets paper 0-7 and ink 1-8, giving 16 entries. With more colours, CLUT 1 adds paper 0-7 with
  // ink 9-16 and CLUT 2 adds paper 8-15 with ink 9-16, giving 48 entries. Any two different
  // colours then share a CLUT, with the smaller one as paper.
  std::vector<int32_t> starts{0, 1};
  if (copy.Count() > 9) starts.insert(starts.end(), {0, 9, 8, 9});
  for (const int32_t first : starts)
    for (int32_t i = first; i < first + 8; ++i) {
      if (i < copy.Count()) {
        main->AddStdRGB(copy.GetStdRGB(i));
      } else {
        // Slots past the last colour become skipped black entries, so every run stays 8 long. With
        // 5 colours, the first run holds colours 0-4 and three placeholders.
        main->PColors(main->AddRGB(0, 0, 0))->Skip = true;
      }
    }
}

void TCvULAPlusEngine::FindClutAttribute(TCvCellScreen* AScreen, int32_t ACellHeight, int32_t& AIndex0,
                                         int32_t& AIndex1, bool& ASwapped) {
  if (!AScreen || ACellHeight <= 0) RaiseInternalError();
  struct TTry {
    int32_t Clut, PaperFirst, InkFirst;
  };
  // Each try mirrors one CLUT of LayoutPalette17: its number, and the first colour of its paper
  // run and of its ink run.
  static constexpr TTry Tries[3] = {{0, 0, 1}, {1, 0, 9}, {2, 8, 9}};
  const auto fits = [](const TTry& ATry, int32_t APaper, int32_t AInk) {
    return APaper >= ATry.PaperFirst && APaper < ATry.PaperFirst + 8 && AInk >= ATry.InkFirst &&
           AInk < ATry.InkFirst + 8;
  };
  // Paper and ink are tried as given first, then exchanged; the first try that fits wins.
  for (int32_t exchange = 0; exchange < 2; ++exchange) {
    const int32_t paper = exchange ? AIndex1 : AIndex0, ink = exchange ? AIndex0 : AIndex1;
    for (const TTry& t : Tries) {
      if (!fits(t, paper, ink)) continue;
      // Colours 3 and 12 fail CLUT 0, whose ink stops at 8, and fit CLUT 1. This gives attr (1 <<
      // 6) | (3 << 3) | 3 = 91, paper entry 16 + 3 = 19 and ink entry 16 + 8 + 3 = 27.
      const auto attr = uint8_t((t.Clut << 6) | ((paper - t.PaperFirst) << 3) | (ink - t.InkFirst));
      const int32_t paperIndex = t.Clut * 16 + (paper - t.PaperFirst);
      const int32_t inkIndex = t.Clut * 16 + 8 + (ink - t.InkFirst);
      ASwapped = exchange != 0;
      // The returned indices address the laid-out palette. When swapped, AIndex0 is the ink entry,
      // and the screen writes it as bit 1.
      AIndex0 = ASwapped ? inkIndex : paperIndex;
      AIndex1 = ASwapped ? paperIndex : inkIndex;
      for (int32_t y = 0; y < 192 / ACellHeight; ++y)
        for (int32_t x = 0; x < 32; ++x) AScreen->SetAttr(x, y, attr);
      return;
    }
  }
  // Reached when neither order fits any CLUT, as with indices 0 and 0.
  InvalidParameter();
}

void TCvULAPlusEngine::WritePalette(const TCvDestEngineOptions* AOptions, const TCvPalette256* AFullPalette,
                                    std::span<uint8_t> ABuffer) const {
  if (!AOptions || !AFullPalette) RaiseInternalError();
  // The palette block sits at the end of the file; offset and size are checked against the buffer
  // first.
  const int32_t offset = GetFileSize() - ULAPlusPaletteBlockSize;
  if (offset < 0 || size_t(GetFileSize()) > ABuffer.size()) RaiseInternalError();
  const TCvPalette256* main = AOptions->GetPalette();
  uint8_t* out = ABuffer.data() + offset;
  // For each CLUT, the ink half (16c+8..16c+15) is written before the paper half, one byte per
  // slot. A missing or skipped entry still takes up its byte but leaves it untouched.
  for (int32_t c = 0; c < 4; ++c)
    for (const int32_t first : {16 * c + 8, 16 * c})
      for (int32_t i = first; i < first + 8; ++i, ++out) {
        if (i >= main->Count() || main->PColors(i)->Skip) continue;
        // Each byte is the colour's index in the kind's full 256-colour palette; a colour missing
        // from it raises an internal error.
        const int32_t code = AFullPalette->IndexOfStdRGB(main->GetStdRGB(i));
        if (code < 0 || code > 255) RaiseInternalError();
        *out = uint8_t(code);
      }
}

std::unique_ptr<TCvDestEngineOptions> TCvULAPlusTimexEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvULAPlusTimexEngineOptions>();
}

std::unique_ptr<TCvULAPlusScreen> TCvULAPlusTimexEngine::CreateScreen(std::span<uint8_t> ABuffer) const {
  return std::make_unique<TCvULAPlusExtendedScreen>(ABuffer);
}

}  // namespace CvSavePlatformZxSpectrumULAPlus

void RegisterULAPlusDestEngines() {
  RegisterDestEngine<CvSavePlatformZxSpectrumULAPlus::TCvULAPlusEngine>();
  RegisterDestEngine<CvSavePlatformZxSpectrumULAPlus::TCvULAPlusTimexEngine>();
}
