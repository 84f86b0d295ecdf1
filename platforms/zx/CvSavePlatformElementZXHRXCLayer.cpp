/*
 * Writes the two-layer HRXC variant, in which each 8 x 4 cell can show three colours: ink and
 * paper on layer 0, and a third colour on layer 1, whose paper is the key entry. The 64-entry
 * working palette holds inks 0..15, papers 16..31, thirds 32..47 and a copy of the papers at
 * 48..63. BuildElementZXHRXCLayerPalette makes it from two quantisations of the picture. The
 * palette list offers triples of distinct colours, the image overrides turn a chosen candidate
 * into two attribute bytes and two pixel bits, and Convert writes both 32-colour palette blocks
 * and the key byte into the stream.
 */
#include "platforms/zx/CvSavePlatformElementZXHRXCLayer.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvPaletteRGB.h"
#include "core/CvStream.h"

namespace CvSavePlatformElementZX {

namespace {

constexpr int32_t LayerHalfSize = 16;
constexpr int32_t FirstPaper = LayerHalfSize;
constexpr int32_t FirstThird = 2 * LayerHalfSize;
// 64 entries in all: thirds start at 32, and 48..63 repeat the papers, so both 32-entry halves
// hold the same colours.
constexpr int32_t WorkingSize = 4 * LayerHalfSize;
// Layer-1 attribute: paper nibble 15 (index 31, the key), ink nibble the third colour.
constexpr int32_t Layer1Paper = 0xF0;

// Any other cell class is an internal error.
const TCvCellPaperIncIncPalette& CellOf(const TCvCellPalette* ACellPalette) {
  const auto* cell = dynamic_cast<const TCvCellPaperIncIncPalette*>(ACellPalette);
  if (!cell) RaiseInternalError();
  return *cell;
}

}  // namespace

TCvElementZXHRXCLayerScreen::TCvElementZXHRXCLayerScreen(std::span<uint8_t> ABuffer)
    : TCvElementZXCellScreen(ElementZXHRXCLayerLayout, ABuffer, false) {
  // A buffer shorter than the key offset is an internal error.
  if (ABuffer.size() < size_t(ElementZXHRXCLayerKeyOffset)) RaiseInternalError();
}

// ---------------------------------------------------------------------------
// Candidates

TCvElementZXHRXCLayerPaletteList::TCvElementZXHRXCLayerPaletteList(const TCvPalette256* APalette,
                                                                   bool AMethodV2) {
  // Requires the 64-entry working palette that BuildElementZXHRXCLayerPalette produces.
  if (!APalette || APalette->Count() != WorkingSize) RaiseInternalError();
  const auto solidInk = [&](int32_t AInk) {
    Add(TCvCellPaperIncIncPalette::CreateEx(APalette, -1, AInk, -1, true, false));
  };
  const auto solidPaper = [&](int32_t APaper) {
    Add(TCvCellPaperIncIncPalette::CreateEx(APalette, APaper, -1, -1, true, true));
  };
  // V1's up-front one-colour cells cover only inks and papers; the thirds never get one.
  if (!AMethodV2) {
    for (int32_t i = 0; i < LayerHalfSize; ++i)
      if (!ContainsColor(APalette->GetStdRGB(i))) solidInk(i);
    for (int32_t j = FirstPaper; j < FirstPaper + LayerHalfSize; ++j)
      if (!ContainsColor(APalette->GetStdRGB(j))) solidPaper(j);
  }

  // Every entry gets the number of the first entry of its colour. The list
  // so far holds only one-colour cells, which never hold three distinct
  // colours, so "some candidate holds all three" means "this set of three
  // was offered already": a table over sorted number triples answers it
  // without a walk over the thousands of candidates.
  std::array<int32_t, WorkingSize> id{};
  // Example: if entries 3 and 35 hold the same colour, id[35] = 3, so a triple with ink 3 and
  // third 35 counts only two colours and is skipped.
  for (int32_t e = 0; e < WorkingSize; ++e) {
    id[size_t(e)] = e;
    const TCvStdRGBColor c = APalette->GetStdRGB(e);
    for (int32_t f = 0; f < e; ++f)
      if (APalette->GetStdRGB(f) == c) {
        id[size_t(e)] = f;
        break;
      }
  }
  // 64 * 64 * 64 = 262144 flags, one per sorted triple of ids.
  std::vector<bool> offered(size_t(WorkingSize) * WorkingSize * WorkingSize, false);
  bool anyThree = false;
  for (int32_t i = 0; i < LayerHalfSize; ++i)
    for (int32_t j = FirstPaper; j < FirstPaper + LayerHalfSize; ++j)
      for (int32_t k = FirstThird; k < FirstThird + LayerHalfSize; ++k) {
        std::array<int32_t, 3> set{id[size_t(i)], id[size_t(j)], id[size_t(k)]};
        if (set[0] == set[1] || set[0] == set[2] || set[1] == set[2]) continue;
        std::sort(set.begin(), set.end());
        // Example: ids 1, 17 and 5 sort to 1, 5, 17 and give key (1 * 64 + 5) * 64 + 17 = 4113.
        // Ink 5, paper 17 and a third of colour 1 reach the same key, so that triple is not
        // offered again.
        const size_t key = (size_t(set[0]) * WorkingSize + size_t(set[1])) * WorkingSize + size_t(set[2]);
        if (offered[key]) continue;
        offered[key] = true;
        anyThree = true;
        Add(std::make_unique<TCvCellPaperIncIncPalette>(APalette, j, i, k));
      }
  // Once any triple exists, no two-colour pairs are offered at all.
  if (anyThree) return;
  // Fewer than three colours: the pairs without a third colour, then, for a
  // palette of one colour, its one-colour cells.
  for (int32_t i = 0; i < LayerHalfSize; ++i)
    for (int32_t j = FirstPaper; j < FirstPaper + LayerHalfSize; ++j) {
      const TCvStdRGBColor ink = APalette->GetStdRGB(i), paper = APalette->GetStdRGB(j);
      // These pairs leave the third empty (-1).
      if (ink != paper && !ContainsColors2(ink, paper))
        Add(std::make_unique<TCvCellPaperIncIncPalette>(APalette, j, i, -1));
    }
  if (Count() == 0) {
    solidInk(0);
    solidPaper(FirstPaper);
  }
}

// ---------------------------------------------------------------------------
// Cells

std::unique_ptr<TCvCellPaletteList> TCvElementZXHRXCLayerImage::CreatePaletteList() {
  // Built over the main palette Build has filled; V2 drops the up-front one-colour cells.
  return std::make_unique<TCvElementZXHRXCLayerPaletteList>(FMainPalette, CellMethod() == TCvCellMethod::cmV2);
}

int32_t TCvElementZXHRXCLayerImage::WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                                                  TCvCellPalette* ACellPalette) {
  const TCvCellPaperIncIncPalette& cell = CellOf(ACellPalette);
  // Layer 0 has the ink in the low nibble and paper - 16 in the high one, as in the plain HRXC
  // file.
  int32_t attr0 = cell.Ink() < 0 ? 0 : cell.Ink();
  if (cell.Paper() >= 0) attr0 |= (cell.Paper() - FirstPaper) << 4;
  // Layer 1 has third - 32 in the low nibble and paper nibble 15. Third 37 gives 5 | 0xF0 = 0xF5;
  // no third gives 0xF0.
  const int32_t attr1 = cell.Third() < 0 ? Layer1Paper : (cell.Third() - FirstThird) | Layer1Paper;
  if (AScreen) {
    // Both layers need the giga screen class; any other screen is an internal error.
    auto* layers = dynamic_cast<TCvCellGigaScreen*>(AScreen);
    if (!layers) RaiseInternalError();
    layers->SetAttr(ACellX, ACellY, attr0);
    layers->SetAttr2(ACellX, ACellY, attr1);
  }
  // Only the layer-0 byte is returned.
  return attr0;
}

void TCvElementZXHRXCLayerImage::WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y,
                                                  TCvCellPalette* ACellPalette, int32_t AIndex) {
  const auto* cell = static_cast<const TCvCellPaperIncIncPalette*>(ACellPalette);
  int32_t color = -1;
  if (cell->Solid()) {
    color = cell->SolidAsPaper() ? cell->Paper() : cell->Ink();
  } else {
    // Pixel index 0 is paper, 1 is ink and 2 is the third; a higher index is an internal error.
    switch (AIndex) {
      case 0: color = cell->Paper(); break;
      case 1: color = cell->Ink(); break;
      case 2: color = cell->Third(); break;
      default: RaiseInternalError();
    }
  }
  // An index whose entry is empty, such as 2 in a pair cell, is an internal error.
  if (color < 0) RaiseInternalError();
  // Preview pixels are working entries 0..63.
  ABitmap->SetPixel(X, Y, color);
}

void TCvElementZXHRXCLayerImage::WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y,
                                                  TCvCellPalette* ACellPalette, int32_t AIndex) {
  if (!AScreen) return;
  // WriteCellAttr has checked the screen's class.
  auto* layers = static_cast<TCvCellGigaScreen*>(AScreen);
  const auto* cell = static_cast<const TCvCellPaperIncIncPalette*>(ACellPalette);
  int32_t layer0;
  if (cell->Solid())
    layer0 = cell->SolidAsPaper() ? 0 : 1;
  else
    layer0 = AIndex == 1 ? 1 : 0;
  // A third-colour pixel keeps its layer-0 bit clear; the others leave
  // layer 1 clear, its paper being the key.
  layers->SetPixel(X, Y, AIndex == 2 ? 0 : layer0);
  // So a paper pixel writes 0 on both layers, an ink pixel writes 1 on layer 0 only, and a
  // third-colour pixel writes 1 on layer 1 only.
  layers->SetPixel2(X, Y, AIndex == 2 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Palette

void BuildElementZXHRXCLayerPalette(TCvPalette256& AMain, const TCvPalette256& AInks, TCvPalette256& AFixed) {
  // Entries that get no colour stay black.
  std::vector<TCvStdRGBColor> entries(WorkingSize, TCvStdRGBColor{0, 0, 0});
  // papers starts as a copy of the inks; its entry 0 is dropped below.
  TCvPalette256 papers(AInks);
  for (int32_t i = 0; i < AInks.Count(); ++i) {
    const TCvStdRGBColor c = AInks.GetStdRGB(i);
    // Each of the first 16 inks is also placed as the third colour at the same offset, 32 + i.
    if (i < LayerHalfSize) entries[size_t(i)] = entries[size_t(FirstThird + i)] = c;
    // Removes the first fixed entry matching each ink, so what remains of the 17 quantised colours
    // is whatever is not among the inks.
    const int32_t k = AFixed.FindStdRGB(c);
    if (k >= 0) AFixed.Delete(k);
  }
  // papers becomes inks 1..n-1 plus the remaining fixed colours it lacks, sorted by luminance.
  // With 16 inks and one extra colour, that makes 16 papers.
  if (papers.Count() > 0) papers.Delete(0);
  papers.AddUniqueColors(&AFixed);
  papers.SortByLuminance(0);
  // Only the first 16 are used; each paper is written at 16 + i and again at 48 + i.
  for (int32_t i = 0; i < std::min(papers.Count(), LayerHalfSize); ++i)
    entries[size_t(FirstPaper + i)] = entries[size_t(FirstThird + FirstPaper + i)] = papers.GetStdRGB(i);
  // main ends with exactly 64 entries, as the palette list requires.
  AMain.Clear();
  for (const TCvStdRGBColor& c : entries) AMain.AddStdRGB(c);
}

// ---------------------------------------------------------------------------
// Engine

std::unique_ptr<TCvDestEngineOptions> TCvElementZXHRXCLayerEngine::CreateOptions() {
  // Uses the HRXC options class: same size, cells, pixel aspect and defaults.
  return TCvDestEngineOptions::Create<TCvElementZXHRXCEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvElementZXHRXCLayerEngine::Convert(const std::atomic<bool>* ACancel,
                                                                const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                const TCvPalette256*,
                                                                TCvDestEngineOptions* AOptions,
                                                                TCvDestProgress* AProgress,
                                                                std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  CheckDestNoCustomPalette(*AOptions);
  AStreams = std::make_unique<TCvStreamList>();
  // The single output stream is "xkl" with the fixed layered file size.
  TCvStream* stream = AStreams->Add("xkl", ElementZXHRXCLayerFileSize);
  TCvElementZXHRXCLayerScreen screen(StreamBytes(*stream));
  TCvElementZXHRXCLayerImage image(AOptions->GetCellWidth(), AOptions->GetCellHeight(), ABitmap32, AOptions);
  const TCvPaletteMode mode = AOptions->PaletteMode();
  const bool gray = mode == TCvPaletteMode::pmGray;
  // Only gray and full colour are accepted; the 17-colour mode is rejected here.
  if (!gray && mode != TCvPaletteMode::pmColor) RaiseInternalError();
  const std::unique_ptr<TCvPaletteRGB> rgb = TCvPaletteRGB::Create(TCvPaletteType::ptRGB888, gray);
  const TCvPalette* source = rgb.get();
  if (gray) {
    image.ConvertToGray();
    source = rgb->GrayPalette();
  }
  // The 17 colours, then the 16 inks among them. The fixed colours a
  // previous conversion left are cleared first: the same picture and
  // options always give the same file.
  TCvPalette256* main = AOptions->GetPalette();
  TCvPalette256* fixed = AOptions->GetFixedPalette();
  fixed->Clear();
  QuantizePalette(ACancel, image, source, LayerHalfSize + 1, AOptions);
  // fixed now holds the 17 colours. It is the range the picture is fitted to and the pool the
  // extra paper comes from, and Build deletes the inks from it.
  fixed->Assign(main);
  // The second pass overwrites main with 16 colours; inks copies them before Build rebuilds main.
  QuantizePalette(ACancel, image, source, LayerHalfSize, AOptions);
  const TCvPalette256 inks(*main);
  // The picture is fitted to the 17 colours, not to the 16 inks.
  image.FitToPaletteRange(*fixed);
  BuildElementZXHRXCLayerPalette(*main, inks, *fixed);

  // Both paths write both layers' attributes and pixels into the screen and return the preview
  // over the 64 entries.
  std::unique_ptr<TCvBitmap> result = gray ? image.ConvertGray(ACancel, *AOptions, AProgress, &screen)
                                           : image.Convert(ACancel, *AOptions, AProgress, &screen);
  uint8_t* bytes = stream->Memory();
  // Both layers carry the same 32 colours: layer 0's block from the second
  // half of the working palette, layer 1's from the first.
  for (int32_t i = 0; i < 2 * LayerHalfSize; ++i) {
    // Layer 1's block takes entries 0..31 and layer 0's block takes 32..63, each stored as B, G,
    // R.
    const TCvStdRGBColor layer1 = main->GetStdRGB(i), layer0 = main->GetStdRGB(FirstThird + i);
    uint8_t* out1 = bytes + ElementZXHRXCLayerSecondPaletteOffset + 3 * i;
    uint8_t* out0 = bytes + ElementZXHRXCPaletteOffset + 3 * i;
    out1[0] = layer1.B;
    out1[1] = layer1.G;
    out1[2] = layer1.R;
    out0[0] = layer0.B;
    out0[1] = layer0.G;
    out0[2] = layer0.R;
  }
  // The key byte goes at its fixed offset, after the palette blocks are written.
  bytes[ElementZXHRXCLayerKeyOffset] = ElementZXHRXCLayerKey;
  return result;
}

}  // namespace CvSavePlatformElementZX
