/*
 * Builds the candidate paper/ink pairs a ZX cell may take, and the cell image that turns a chosen
 * pair into ZX attributes and 16-colour preview pixels. The colour usage decides which halves of
 * the 16 colours the lists draw from and whether BRIGHT is forced. TCvSpectrumZxColorImage stores
 * the usage in FColorUsage at the start of Convert or ConvertGray. Prepare, CreatePaletteList,
 * PairAttr and WriteBitmapPixel all read it, so it has to be set before the base conversion runs.
 */
#include "platforms/zx/CvSavePlatformZXCommon.h"

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/zx/CvPlatformZX.h"

namespace CvSavePlatformZxSpectrumCommon {

using CvPlatformZxSpectrum::ZxAttrFromPair;

namespace {

void AddPair(TCvCellPaletteList& AList, const TCvPalette256* APalette, int32_t APaper, int32_t AInk) {
  AList.Add(std::make_unique<TCvCellPaperIncPalette>(APalette, APaper, AInk));
}

// Every pair p < q of AFirst..ALast, p ascending, then q ascending.
void AddPairs(TCvCellPaletteList& AList, const TCvPalette256* APalette, int32_t AFirst, int32_t ALast) {
  // Over 0..7 this gives 28 pairs and over 0..15 it gives 120; AFirst == ALast gives none.
  for (int32_t p = AFirst; p <= ALast; ++p)
    for (int32_t q = p + 1; q <= ALast; ++q) AddPair(AList, APalette, p, q);
}

void AddSolids(TCvCellPaletteList& AList, const TCvPalette256* APalette, int32_t AFirst, int32_t ALast) {
  // Paper equals ink, so the cell is one colour.
  for (int32_t i = AFirst; i <= ALast; ++i) AddPair(AList, APalette, i, i);
}

void AddGraySolids(TCvCellPaletteList& AList, const TCvPalette256* APalette) {
  // Only black, dark white and bright white; bright black (8) is left out.
  for (const int32_t i : {0, 7, 15}) AddPair(AList, APalette, i, i);
}

bool ForcesBright(TCvColorUsage AUsage) { return AUsage == TCvColorUsage::cuDarkOnlyForceBright; }

}  // namespace

// Every usage but "Bright only" allows the dark half. That includes the forcing usage, whose dark
// pairs are shown bright when they are written.
bool ZxUsageAllowsDark(TCvColorUsage AUsage) { return AUsage != TCvColorUsage::cuBrightOnly; }

// Neither dark-only usage allows bright pairs.
bool ZxUsageAllowsBright(TCvColorUsage AUsage) {
  return AUsage == TCvColorUsage::cuDarkAndBright || AUsage == TCvColorUsage::cuBrightOnly;
}

// ---------------------------------------------------------------------------
// Candidate lists

TCvZxSpectrumColorPaletteList::TCvZxSpectrumColorPaletteList(TCvColorUsage AColorUsage,
                                                             const TCvPalette256* APalette, bool ANoSolid) {
  // Example: "Dark and bright" without ANoSolid gives 8 + 8 solids and 28 + 28 pairs, 72 in all.
  // "Dark only" gives 8 + 28 = 36. With ANoSolid the solids drop out.
  const bool dark = ZxUsageAllowsDark(AColorUsage), bright = ZxUsageAllowsBright(AColorUsage);
  if (!ANoSolid) {
    if (dark) AddSolids(*this, APalette, 0, 7);
    if (bright) AddSolids(*this, APalette, 8, 15);
  }
  if (dark) AddPairs(*this, APalette, 0, 7);
  if (bright) AddPairs(*this, APalette, 8, 15);
}

TCvZxSpectrumColorNoFlashPaletteList::TCvZxSpectrumColorNoFlashPaletteList(const TCvPalette256* APalette,
                                                                           bool ANoSolid) {
  // 16 solids and 120 pairs, 136 candidates in all; a pair may mix a dark and a bright colour.
  if (!ANoSolid) AddSolids(*this, APalette, 0, 15);
  AddPairs(*this, APalette, 0, 15);
}

TCvZxSpectrumGrayPaletteList::TCvZxSpectrumGrayPaletteList(TCvColorUsage, const TCvPalette256* APalette,
                                                           bool ANoSolid) {
  if (!ANoSolid) AddGraySolids(*this, APalette);
  // At most five candidates: the three solids, then the dark and the bright black/white pairs.
  AddPair(*this, APalette, 0, 7);
  AddPair(*this, APalette, 8, 15);
}

TCvZxSpectrumGrayNoFlashPaletteList::TCvZxSpectrumGrayNoFlashPaletteList(const TCvPalette256* APalette,
                                                                         bool ANoSolid) {
  if (!ANoSolid) AddGraySolids(*this, APalette);
  AddPair(*this, APalette, 0, 7);
  // (7, 15) and (0, 15) mix the two halves, which the other gray list never does.
  AddPair(*this, APalette, 7, 15);
  AddPair(*this, APalette, 0, 15);
}

// ---------------------------------------------------------------------------
// TCvSpectrumZxColorImage

std::unique_ptr<TCvBitmap> TCvSpectrumZxColorImage::Convert(const std::atomic<bool>* AAbort,
                                                            TCvDestEngineOptions& AOptions,
                                                            TCvDestProgress* AProgress, TCvCellScreen* AScreen) {
  FColorUsage = AOptions.ColorUsage();
  return TCvCellImage::Convert(AAbort, AOptions, AProgress, AScreen);
}

std::unique_ptr<TCvBitmap> TCvSpectrumZxColorImage::ConvertGray(const std::atomic<bool>* AAbort,
                                                                TCvDestEngineOptions& AOptions,
                                                                TCvDestProgress* AProgress, TCvCellScreen* AScreen) {
  AOptions.SetGrayPalette(true);
  FColorUsage = TCvColorUsage::cuDarkAndBright;
  // The plain cell conversion: this image's Convert would take the usage
  // from the options again, and a forcing usage would brighten gray cells.
  return TCvCellImage::Convert(AAbort, AOptions, AProgress, AScreen);
}

void TCvSpectrumZxColorImage::Prepare() {
  // Ordered dithering and gray pictures are left alone, and so is any usage that allows bright
  // colours.
  if (FOrdered || FGray) return;
  if (FColorUsage != TCvColorUsage::cuDarkOnly && FColorUsage != TCvColorUsage::cuDarkOnlyForceBright) return;
  // Colour 7's luminance is the cap, so the main palette must exist here.
  if (!FMainPalette) RaiseInternalError();
  // Dark cells can show nothing brighter than dark white.
  LimitLuminance(FMainPalette->PColors(7)->GetLuminance());
}

std::unique_ptr<TCvBitmap> TCvSpectrumZxColorImage::CreateBitmap() {
  // The preview pixels are the colour numbers 0..15 that WriteBitmapPixel writes.
  return std::make_unique<TCvBitmap4>(Width(), Height(), FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvSpectrumZxColorImage::CreatePaletteList() {
  // Method V2 (also forced by ordered dithering) maps pixels to the nearest
  // colour, where a solid pair could never win over its two-colour cousins.
  const bool noSolid = FCellMethod == TCvCellMethod::cmV2;
  // Gray images take the gray list whatever the usage.
  if (FGray) return std::make_unique<TCvZxSpectrumGrayPaletteList>(FColorUsage, FMainPalette, noSolid);
  return std::make_unique<TCvZxSpectrumColorPaletteList>(FColorUsage, FMainPalette, noSolid);
}

int32_t TCvSpectrumZxColorImage::PairAttr(const TCvCellPaperIncPalette& APair) const {
  return ZxAttrFromPair(APair.Paper(), APair.Ink(), ForcesBright(FColorUsage));
}

void TCvSpectrumZxColorImage::WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y,
                                               TCvCellPalette* ACellPalette, int32_t AIndex) {
  // WriteCellAttr has checked the candidate's class for this cell.
  const auto* pair = static_cast<const TCvCellPaperIncPalette*>(ACellPalette);
  // Index 1 is ink; any other index is paper.
  int32_t color = AIndex == 1 ? pair->Ink() : pair->Paper();
  // Under the forcing usage a dark number moves to its bright twin, matching the BRIGHT bit
  // PairAttr sets: paper 2 is shown as 10.
  if (ForcesBright(FColorUsage) && color < 8) color += 8;
  ABitmap->SetPixel(X, Y, color);
}

}  // namespace CvSavePlatformZxSpectrumCommon
