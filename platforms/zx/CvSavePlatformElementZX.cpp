/*
 * Converts pictures into Element ZX screen files of three kinds: single SCR and HRC screens,
 * two-frame gigascreen files whose frames are mixed on display, and two-layer files in which black
 * paper on layer 1 is the transparent key. Each screen class maps a pixel or cell to a byte offset
 * through its layout, and frame N starts at N x FrameSize. Some screens are write-only, so the
 * reduction reads them back as cleared. The Convert methods replace AStreams with a new list
 * holding one stream of the mode's size and wrap a screen around its bytes. Apart from the
 * black/white and gigascreen-gray paths, which dither straight to a small palette, a cell image
 * then picks a candidate per cell, and its overrides build the candidate lists and write each
 * cell's attributes and pixels to the screen and the preview bitmap.
 */
#include "platforms/zx/CvSavePlatformElementZX.h"

#include <algorithm>
#include <array>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformElementZXHGFX.h"
#include "platforms/zx/CvSavePlatformElementZXHAM.h"
#include "platforms/zx/CvSavePlatformElementZXHRXC.h"
#include "platforms/zx/CvSavePlatformElementZXHRXCLayer.h"
#include "platforms/zx/CvSavePlatformElementZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformRadastan.h"

namespace CvSavePlatformElementZX {

using namespace CvPlatformElementZX;

namespace {

constexpr int32_t ScrSize = ElementZXScrLayout.FrameSize;
constexpr int32_t HrcSize = ElementZXHrcLayout.FrameSize;
// Bit 6 of an attribute byte, whose low three bits hold the ink and the next three the paper; it
// brightens both colours of the cell.
constexpr int32_t Bright = 0x40;

void SetBit(uint8_t& AByte, uint8_t AMask, bool AOn) {
  AByte = AOn ? static_cast<uint8_t>(AByte | AMask) : static_cast<uint8_t>(AByte & ~AMask);
}

// The attribute of two colours: bright when either is, or when forced.
int32_t AttrOf(int32_t APaper, int32_t AInk, bool AForceBright) {
  // Colours 8 to 15 are stored as their low three bits plus this one brightness bit for the whole
  // cell; for example, paper 9 and ink 2 give (1 << 3) | 2 | 0x40 = 0x4A.
  return ((APaper & 7) << 3) | (AInk & 7) | ((APaper > 7 || AInk > 7 || AForceBright) ? Bright : 0);
}

// Adds a stream of ASize bytes under AExtension and builds the screen over those bytes, so the
// screen writes straight into the stream.
template <class TScreen>
std::unique_ptr<TCvCellScreen> MakeScreen(TCvStreamList& AStreams, const char* AExtension, int32_t ASize) {
  return std::make_unique<TScreen>(StreamBytes(*AStreams.Add(AExtension, ASize)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Screens

TCvElementZXCellScreen::TCvElementZXCellScreen(const TCvElementZXLayout& ALayout, std::span<uint8_t> ABuffer,
                                               bool AReadable)
    : TCvCellGigaScreen(ALayout.Width, ALayout.Height, ABuffer), FLayout(ALayout), FReadable(AReadable) {}

int32_t TCvElementZXCellScreen::ReadPixel(int32_t AFrame, int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  // Write-only screens answer 0 for every pixel without reading the buffer, but only after
  // CheckXY, so an out-of-range coordinate still raises.
  if (!FReadable) return 0;
  // X is mapped only after the range check, which therefore sees the caller's coordinate; the
  // offset and the mask use the mapped X.
  X = MapX(X);
  // Frame 1 of a gigascreen or layer file starts FrameSize bytes after frame 0; PixelOffset gives
  // the byte within a frame.
  const size_t offset = size_t(AFrame) * size_t(FLayout.FrameSize) + FLayout.PixelOffset(X, Y);
  // The leftmost pixel of a byte is bit 7, so X = 10 tests 0x80 >> 2 = 0x20.
  return (ByteAt(offset) & (0x80 >> (X & 7))) != 0 ? 1 : 0;
}

void TCvElementZXCellScreen::WritePixel(int32_t AFrame, int32_t X, int32_t Y, int32_t AInk) {
  CheckXY(X, Y);
  X = MapX(X);
  const size_t offset = size_t(AFrame) * size_t(FLayout.FrameSize) + FLayout.PixelOffset(X, Y);
  // Writes regardless of FReadable, so write-only screens still receive every pixel.
  SetBit(ByteAt(offset), static_cast<uint8_t>(0x80 >> (X & 7)), AInk != 0);
}

size_t TCvElementZXCellScreen::AttrAt(int32_t AFrame, int32_t ACellX, int32_t ACellY) const {
  // Cell coordinates are checked here against the layout's columns and rows, since no CheckXY
  // covers attributes.
  if (ACellX < 0 || ACellX >= FLayout.Columns || ACellY < 0 || ACellY >= FLayout.Rows) RaiseInternalError();
  // Under mirroring the cell column is flipped; with 32 columns, cell 0 would be stored in column
  // 31.
  if (Mirrored()) ACellX = FLayout.Columns - 1 - ACellX;
  return size_t(AFrame) * size_t(FLayout.FrameSize) + FLayout.AttrOffset(ACellX, ACellY);
}

int32_t TCvElementZXCellScreen::ReadAttr(int32_t AFrame, int32_t ACellX, int32_t ACellY) const {
  // The offset is worked out first, so a bad cell raises even on a write-only screen, which then
  // reports attribute 0.
  const size_t offset = AttrAt(AFrame, ACellX, ACellY);
  return FReadable ? ByteAt(offset) : 0;
}

void TCvElementZXCellScreen::WriteAttr(int32_t AFrame, int32_t ACellX, int32_t ACellY, int32_t AValue) {
  ByteAt(AttrAt(AFrame, ACellX, ACellY)) = static_cast<uint8_t>(AValue);
}

// The SCR, HRC and SCR gigascreen screens can be read back; the HRC gigascreen screen and both
// layer screens pass AReadable false and read as all zero.
TCvElementZXSCRScreen::TCvElementZXSCRScreen(std::span<uint8_t> ABuffer)
    : TCvElementZXCellScreen(ElementZXScrLayout, ABuffer, true) {}
TCvElementZXHRCScreen::TCvElementZXHRCScreen(std::span<uint8_t> ABuffer)
    : TCvElementZXCellScreen(ElementZXHrcLayout, ABuffer, true) {}
TCvElementZXSCRGigaScreen::TCvElementZXSCRGigaScreen(std::span<uint8_t> ABuffer)
    : TCvElementZXCellScreen(ElementZXScrLayout, ABuffer, true) {}
TCvElementZXHRCGigaScreen::TCvElementZXHRCGigaScreen(std::span<uint8_t> ABuffer)
    : TCvElementZXCellScreen(ElementZXHrcLayout, ABuffer, false) {}
TCvElementZXSCRLayerScreen::TCvElementZXSCRLayerScreen(std::span<uint8_t> ABuffer)
    : TCvElementZXCellScreen(ElementZXScrLayout, ABuffer, false) {}
TCvElementZXHRCSCRLayereen::TCvElementZXHRCSCRLayereen(std::span<uint8_t> ABuffer)
    : TCvElementZXCellScreen(ElementZXHrcLayout, ABuffer, false) {}

// Sets every attribute byte of both frames to white ink on black paper, bright unless the usage is
// dark-only, so that only the pixel bits of the two frames decide which gray a pixel shows.
TCvElementZXGigaGrayScreen::TCvElementZXGigaGrayScreen(const TCvElementZXLayout& ALayout,
                                                       std::span<uint8_t> ABuffer, TCvColorUsage AColorUsage)
    : TCvScreen2(ALayout.Width, ALayout.Height, ABuffer), FLayout(ALayout) {
  // Both frames must fit, since the attribute fill and SetPixel write FrameSize bytes past frame-0
  // offsets.
  if (ABuffer.size() < 2 * size_t(ALayout.FrameSize)) RaiseInternalError();
  const uint8_t attr = AColorUsage == TCvColorUsage::cuDarkOnly ? 7 : 7 | Bright;
  // The attribute area is the part of each frame after its bitmap.
  const size_t attrSize = size_t(ALayout.FrameSize - ALayout.BitmapSize);
  for (int32_t frame = 0; frame < 2; ++frame)
    std::fill_n(ABuffer.begin() + frame * ALayout.FrameSize + ALayout.BitmapSize, attrSize, attr);
}

// A gray value 0 to 3 is split over the frames: bit 1 goes to frame 0 and bit 0 to frame 1, so 2
// lights the pixel in frame 0 only and 3 lights it in both.
void TCvElementZXGigaGrayScreen::SetPixel(int32_t X, int32_t Y, int32_t AValue) {
  CheckXY(X, Y);
  X = MapX(X);
  const size_t offset = FLayout.PixelOffset(X, Y);
  const auto mask = static_cast<uint8_t>(0x80 >> (X & 7));
  SetBit(ByteAt(offset), mask, (AValue & 2) != 0);
  SetBit(ByteAt(offset + size_t(FLayout.FrameSize)), mask, (AValue & 1) != 0);
}

TCvElementZXSCRGigaGrayScreen::TCvElementZXSCRGigaGrayScreen(std::span<uint8_t> ABuffer, TCvColorUsage AColorUsage)
    : TCvElementZXGigaGrayScreen(ElementZXScrLayout, ABuffer, AColorUsage) {}
TCvElementZXHRCGigaGrayScreen::TCvElementZXHRCGigaGrayScreen(std::span<uint8_t> ABuffer, TCvColorUsage AColorUsage)
    : TCvElementZXGigaGrayScreen(ElementZXHrcLayout, ABuffer, AColorUsage) {}

// ---------------------------------------------------------------------------
// Options

TCvElementZXSCREngineOptions::TCvElementZXSCREngineOptions() { SetPaletteMode(TCvPaletteMode::pmColor); }

// Does nothing while UpdateCount is positive; otherwise black/white gets its two-colour palette
// and every other mode gets the Element ZX palette.
void TCvElementZXSCREngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  if (PaletteMode() == TCvPaletteMode::pmBlackWhite)
    SetBlackWhitePalette();
  else
    LoadElementZXPalette(*GetPalette());
}

TCvElementZXSCRGigaEngineOptions::TCvElementZXSCRGigaEngineOptions() { SetCellMethod(TCvCellMethod::cmV2); }

TCvElementZXHRCEngineOptions::TCvElementZXHRCEngineOptions() { SetPixelAspectIndex(TCvPixelAspect::pa1x2); }

TCvElementZXHRCGigaEngineOptions::TCvElementZXHRCGigaEngineOptions() { SetCellMethod(TCvCellMethod::cmV2); }

// ---------------------------------------------------------------------------
// Gigascreen cells

TCvElementZXSCRGigaPalette::TCvElementZXSCRGigaPalette(const TCvPalette256* AGigaPalette, int32_t AFrame0Paper,
                                                       int32_t AFrame0Ink, int32_t AFrame1Paper,
                                                       int32_t AFrame1Ink)
    : TCvCellPalette(TSmall{}),
      FFrame0Paper(AFrame0Paper),
      FFrame0Ink(AFrame0Ink),
      FFrame1Paper(AFrame1Paper),
      FFrame1Ink(AFrame1Ink) {
  // A candidate holds one paper and one ink per frame, each 0 to 15, and its four colours are the
  // giga palette entries for each frame-0 choice combined with each frame-1 choice.
  if (!AGigaPalette) RaiseInternalError();
  for (const int32_t c : {AFrame0Paper, AFrame0Ink, AFrame1Paper, AFrame1Ink})
    if (c < 0 || c > 15) RaiseInternalError();
  // Small: the lists hold thousands of candidates.
  std::array<TCvColor, 4> colors{};
  // Small-colour index bit 1 selects frame 0's ink and bit 0 selects frame 1's ink: 0 is both
  // papers, 1 is frame-1 ink only, 2 is frame-0 ink only and 3 is both inks.
  colors[0].InitStdRGB(AGigaPalette->GetStdRGB(AFrame0Paper * 16 + AFrame1Paper));
  colors[1].InitStdRGB(AGigaPalette->GetStdRGB(AFrame0Paper * 16 + AFrame1Ink));
  colors[2].InitStdRGB(AGigaPalette->GetStdRGB(AFrame0Ink * 16 + AFrame1Paper));
  colors[3].InitStdRGB(AGigaPalette->GetStdRGB(AFrame0Ink * 16 + AFrame1Ink));
  SetSmallColors(colors.data(), 4);
}

TCvElementZXSCRGigaPaletteList::TCvElementZXSCRGigaPaletteList() {
  BuildElementZXGigaPalette(FGigaPalette);
  FGigaPalette.FillCaches();
  // FBitOf gives each of the 256 entries the index IndexOfStdRGB finds for its sRGB bytes, so
  // entries that show the same colour share one bit of a TColorSet.
  for (int32_t e = 0; e < 256; ++e) FBitOf[size_t(e)] = static_cast<uint8_t>(FGigaPalette.IndexOfStdRGB(FGigaPalette.GetStdRGB(e)));
}

TCvElementZXSCRGigaPaletteList::~TCvElementZXSCRGigaPaletteList() = default;

// cuBrightOnly keeps only bright-bright quadruples, cuDarkAndBright keeps dark-dark, dark-bright
// and bright-bright ones, and every other usage keeps only dark-dark ones; a bright frame 0 with a
// dark frame 1 is never tried.
void TCvElementZXSCRGigaPaletteList::Build(TCvColorUsage AColorUsage) {
  const bool darkDark = AColorUsage != TCvColorUsage::cuBrightOnly;
  const bool darkBright = AColorUsage == TCvColorUsage::cuDarkAndBright;
  const bool brightBright = darkBright || AColorUsage == TCvColorUsage::cuBrightOnly;
  // Richest candidates first, so that a poorer one already covered drops out.
  for (int32_t count = 4; count >= 2; --count) {
    // Each pass keeps only quadruples showing exactly count distinct colours, so a quadruple
    // showing a single colour is never added.
    if (darkDark) AddCandidates(0, 0, count);
    if (darkBright) AddCandidates(0, 8, count);
    if (brightBright) AddCandidates(8, 8, count);
  }
}

void TCvElementZXSCRGigaPaletteList::TryAddPalette(int32_t AFrame0Paper, int32_t AFrame0Ink, int32_t AFrame1Paper,
                                                   int32_t AFrame1Ink, int32_t ACount) {
  // The distinct colours of the four mixes, as the scratch palette would
  // collect them by exact sRGB bytes.
  TColorSet colours{};
  // Each colour bit is counted once; for example, all four frame colours 0 give entry 0 four times
  // and count 1, which matches no pass of Build.
  int32_t count = 0;
  for (const int32_t entry : {AFrame0Paper * 16 + AFrame1Paper, AFrame0Paper * 16 + AFrame1Ink,
                              AFrame0Ink * 16 + AFrame1Paper, AFrame0Ink * 16 + AFrame1Ink}) {
    // The entry is frame-0 colour x 16 + frame-1 colour, so frame-0 paper 3 and frame-1 ink 5 give
    // 53.
    if (entry < 0 || entry > 255) RaiseInternalError();
    const uint8_t bit = FBitOf[size_t(entry)];
    // The four 64-bit words hold bits 0 to 255; bit 130 is bit 2 of word 2.
    uint64_t& word = colours[bit >> 6];
    const uint64_t mask = uint64_t(1) << (bit & 63);
    if (!(word & mask)) ++count;
    word |= mask;
  }
  // A quadruple passes only on the pass whose count equals its own, so across Build's three passes
  // it is considered for adding once.
  if (count != ACount) return;
  // Held by one candidate already: every colour of ours is one of its.
  for (const TColorSet& held : FSets)
    if ((colours[0] & ~held[0]) == 0 && (colours[1] & ~held[1]) == 0 && (colours[2] & ~held[2]) == 0 &&
        (colours[3] & ~held[3]) == 0)
      return;
  // Reaching here means no kept set contains this one, an equal set included; FSets gains one set
  // per added candidate, in the same order.
  FSets.push_back(colours);
  Add(std::make_unique<TCvElementZXSCRGigaPalette>(&FGigaPalette, AFrame0Paper, AFrame0Ink, AFrame1Paper,
                                                   AFrame1Ink));
}

TCvElementZXSCRGigaColorPaletteList::TCvElementZXSCRGigaColorPaletteList(TCvColorUsage AColorUsage) {
  Build(AColorUsage);
}

// Within each frame the ink is never below the paper, since swapping them gives the same four
// mixes; that leaves 36 pairs per frame and 1296 quadruples per call.
void TCvElementZXSCRGigaColorPaletteList::AddCandidates(int32_t AFrame0Base, int32_t AFrame1Base, int32_t ACount) {
  for (int32_t p0 = AFrame0Base; p0 <= AFrame0Base + 7; ++p0)
    for (int32_t i0 = p0; i0 <= AFrame0Base + 7; ++i0)
      for (int32_t p1 = AFrame1Base; p1 <= AFrame1Base + 7; ++p1)
        for (int32_t i1 = p1; i1 <= AFrame1Base + 7; ++i1) TryAddPalette(p0, i0, p1, i1, ACount);
}

TCvElementZXSCRGigaGrayPaletteList::TCvElementZXSCRGigaGrayPaletteList(TCvColorUsage AColorUsage) {
  Build(AColorUsage);
}

// Visits only the pairs (base, base), (base, base + 7) and (base + 7, base + 7) per frame, nine
// quadruples per call, which TryAddPalette still filters by count and by the sets already kept.
void TCvElementZXSCRGigaGrayPaletteList::AddCandidates(int32_t AFrame0Base, int32_t AFrame1Base, int32_t ACount) {
  // Black and white of the set: steps of 7 from the base.
  for (int32_t p0 = AFrame0Base; p0 <= AFrame0Base + 7; p0 += 7)
    for (int32_t i0 = p0; i0 <= AFrame0Base + 7; i0 += 7)
      for (int32_t p1 = AFrame1Base; p1 <= AFrame1Base + 7; p1 += 7)
        for (int32_t i1 = p1; i1 <= AFrame1Base + 7; i1 += 7) TryAddPalette(p0, i0, p1, i1, ACount);
}

std::unique_ptr<TCvBitmap> TCvElementZXSCRGigaImage::Convert(const std::atomic<bool>* AAbort,
                                                             TCvDestEngineOptions& AOptions,
                                                             TCvDestProgress* AProgress, TCvCellScreen* AScreen) {
  // The usage is stored before the base conversion, since Prepare, CreatePaletteList and
  // WriteCellAttr read FColorUsage.
  FColorUsage = AOptions.ColorUsage();
  return TCvCellImage::Convert(AAbort, AOptions, AProgress, AScreen);
}

std::unique_ptr<TCvBitmap> TCvElementZXSCRGigaImage::ConvertGray(const std::atomic<bool>* AAbort,
                                                                 TCvDestEngineOptions& AOptions,
                                                                 TCvDestProgress* AProgress,
                                                                 TCvCellScreen* AScreen) {
  // Differs from Convert only in setting the options' gray-palette flag first.
  AOptions.SetGrayPalette(true);
  FColorUsage = AOptions.ColorUsage();
  return TCvCellImage::Convert(AAbort, AOptions, AProgress, AScreen);
}

void TCvElementZXSCRGigaImage::Prepare() {
  // Returns without a limit when FOrdered is set or the usage may show bright colours.
  if (FOrdered) return;
  if (FColorUsage != TCvColorUsage::cuDarkOnly && FColorUsage != TCvColorUsage::cuDarkOnlyForceBright) return;
  // Needs at least 8 main colours, since entry 7 gives the limit.
  if (!FMainPalette || FMainPalette->Count() < 8) RaiseInternalError();
  // Two dark frames show nothing brighter than dark white.
  LimitLuminance(FMainPalette->PColors(7)->GetLuminance());
}

std::unique_ptr<TCvCellPaletteList> TCvElementZXSCRGigaImage::CreatePaletteList() {
  // FGray picks the black-and-white quadruples, otherwise the full colour list; both lists follow
  // the stored usage.
  if (FGray) return std::make_unique<TCvElementZXSCRGigaGrayPaletteList>(FColorUsage);
  return std::make_unique<TCvElementZXSCRGigaColorPaletteList>(FColorUsage);
}

std::unique_ptr<TCvBitmap> TCvElementZXSCRGigaImage::CreateBitmap() {
  // The preview is 8-bit, indexing the 256 frame mixes that BuildElementZXGigaPalette fills.
  TCvPalette256 averaged;
  BuildElementZXGigaPalette(averaged);
  return std::make_unique<TCvBitmap8>(Width(), Height(), &averaged);
}

int32_t TCvElementZXSCRGigaImage::WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                                                TCvCellPalette* ACellPalette) {
  // The candidate's class is checked here once per cell; WriteBitmapPixel casts without checking.
  const auto* cell = dynamic_cast<const TCvElementZXSCRGigaPalette*>(ACellPalette);
  if (!cell) RaiseInternalError();
  // Force-bright sets bit 6 even on two dark colours; otherwise brightness follows the colours, so
  // frame-0 paper 1 and ink 6 give 0x0E.
  const bool force = FColorUsage == TCvColorUsage::cuDarkOnlyForceBright;
  const int32_t attr0 = AttrOf(cell->Frame0Paper(), cell->Frame0Ink(), force);
  const int32_t attr1 = AttrOf(cell->Frame1Paper(), cell->Frame1Ink(), force);
  // With no screen, only the frame-0 attribute is worked out and returned.
  if (AScreen) {
    auto* giga = dynamic_cast<TCvCellGigaScreen*>(AScreen);
    if (!giga) RaiseInternalError();
    giga->SetAttr(ACellX, ACellY, attr0);
    giga->SetAttr2(ACellX, ACellY, attr1);
  }
  return attr0;
}

void TCvElementZXSCRGigaImage::WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y,
                                                TCvCellPalette* ACellPalette, int32_t AIndex) {
  // WriteCellAttr has checked the candidate's class for this cell.
  const auto* cell = static_cast<const TCvElementZXSCRGigaPalette*>(ACellPalette);
  // AIndex 2 takes frame 0's ink and frame 1's paper, the same bit split that WriteScreenPixel
  // makes.
  const int32_t c0 = AIndex / 2 == 1 ? cell->Frame0Ink() : cell->Frame0Paper();
  const int32_t c1 = AIndex % 2 == 1 ? cell->Frame1Ink() : cell->Frame1Paper();
  ABitmap->SetPixel(X, Y, c0 + 16 * c1);
}

void TCvElementZXSCRGigaImage::WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette*,
                                                int32_t AIndex) {
  if (!AScreen) return;
  // WriteCellAttr has checked the screen's class.
  auto* giga = static_cast<TCvCellGigaScreen*>(AScreen);
  // AIndex 3 sets the bit in both frames, 0 sets it in neither.
  giga->SetPixel(X, Y, AIndex / 2);
  giga->SetPixel2(X, Y, AIndex % 2);
}

// ---------------------------------------------------------------------------
// KLayer cells

TCvCellPaperIncIncPalette::TCvCellPaperIncIncPalette(const TCvPalette256* APalette, int32_t APaper, int32_t AInk,
                                                     int32_t AThird)
    : TCvCellPaperIncIncPalette(APalette, APaper, AInk, AThird, false, false) {}

// A solid candidate drops the third colour (FThird -1), and a negative third is skipped, so the
// small colours are paper, ink and, if present, the third; the single-colour candidates below pass
// paper equal to ink, so they hold that colour twice.
TCvCellPaperIncIncPalette::TCvCellPaperIncIncPalette(const TCvPalette256* APalette, int32_t APaper, int32_t AInk,
                                                     int32_t AThird, bool ASolid, bool ASolidAsPaper)
    : TCvCellPalette(TSmall{}),
      FPaper(APaper),
      FInk(AInk),
      FThird(ASolid ? -1 : AThird),
      FSolid(ASolid),
      FSolidAsPaper(ASolidAsPaper) {
  if (!APalette) RaiseInternalError();
  // Small: the lists hold hundreds of candidates.
  std::array<TCvColor, 3> colors{};
  int32_t count = 0;
  for (const int32_t index : {FPaper, FInk, FThird}) {
    if (index < 0) {
      if (!ASolid && index != FThird) RaiseInternalError();
      continue;
    }
    // Each index must lie inside APalette.
    if (index >= APalette->Count()) RaiseInternalError();
    colors[size_t(count++)] = *APalette->PColors(index);
  }
  if (count == 0) RaiseInternalError();
  SetSmallColors(colors.data(), count);
}

TCvElementZXLayerGrayPaletteList::TCvElementZXLayerGrayPaletteList(const TCvPalette256* APalette) {
  // One candidate serves every cell: paper 0, ink 7 and third 15, that is black, white and bright
  // white.
  Add(std::make_unique<TCvCellPaperIncIncPalette>(APalette, 0, 7, 15));
}

TCvElementZXLayerColorPaletteList::TCvElementZXLayerColorPaletteList(const TCvPalette256* APalette,
                                                                     bool AMethodV2) {
  const auto add = [&](int32_t APaper, int32_t AInk, int32_t AThird) {
    Add(std::make_unique<TCvCellPaperIncIncPalette>(APalette, APaper, AInk, AThird));
  };
  // Without V2, one single-colour candidate comes first for each colour 0 to 15 except 8, with no
  // third.
  if (!AMethodV2)
    for (int32_t i = 0; i <= 15; ++i)
      if (i != 8) add(i, i, -1);
  // Pairs of one set, a third colour above the pair in the same set, then
  // any third colour of the other set but black.
  for (const int32_t base : {0, 8}) {
    // Per set there are 28 pairs: the 7 whose ink is the set's top colour get no third from the
    // set, and the 56 triples i < k < l do. Each pair also takes the 7 non-black colours of the
    // other set, so base 0, i 0, k 7 gives (0, 7, -1) and then (0, 7, 9) to (0, 7, 15); that is
    // 259 candidates per set, 518 in all, plus the 15 above without V2.
    const int32_t other = 8 - base;
    for (int32_t i = base; i <= base + 6; ++i)
      for (int32_t k = i + 1; k <= base + 7; ++k) {
        if (k == base + 7)
          add(i, k, -1);
        else
          for (int32_t l = k + 1; l <= base + 7; ++l) add(i, k, l);
        for (int32_t l = other + 1; l <= other + 7; ++l) add(i, k, l);
      }
  }
}

std::unique_ptr<TCvBitmap> TCvElementZXSCRLayerImage::ConvertGray(const std::atomic<bool>* AAbort,
                                                                  TCvDestEngineOptions& AOptions,
                                                                  TCvDestProgress* AProgress,
                                                                  TCvCellScreen* AScreen) {
  ConvertToGray();
  AOptions.SetGrayPalette(true);
  return TCvCellImage::Convert(AAbort, AOptions, AProgress, AScreen);
}

std::unique_ptr<TCvCellPaletteList> TCvElementZXSCRLayerImage::CreatePaletteList() {
  if (FGray) return std::make_unique<TCvElementZXLayerGrayPaletteList>(FMainPalette);
  // The V2 cell method leaves out the single-colour candidates.
  return std::make_unique<TCvElementZXLayerColorPaletteList>(FMainPalette, FCellMethod == TCvCellMethod::cmV2);
}

std::unique_ptr<TCvBitmap> TCvElementZXSCRLayerImage::CreateBitmap() {
  // A 4-bit preview whose pixels index FMainPalette directly with the paper, ink or third colour.
  return std::make_unique<TCvBitmap4>(Width(), Height(), FMainPalette);
}

int32_t TCvElementZXSCRLayerImage::WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                                                 TCvCellPalette* ACellPalette) {
  const auto* cell = dynamic_cast<const TCvCellPaperIncIncPalette*>(ACellPalette);
  if (!cell) RaiseInternalError();
  // Layer 0 holds paper and ink as on a plain screen, bright when either is above 7; for layer 1,
  // third colour 10 gives ink 2 with bit 6, 0x42.
  const int32_t attr0 = AttrOf(cell->Paper(), cell->Ink(), false);
  // Layer 1: black paper (the key, so transparent) and the third colour as
  // ink; a cell without one gets white ink that no pixel uses.
  const int32_t attr1 = cell->Third() < 0 ? 7 : (cell->Third() & 7) | (cell->Third() > 7 ? Bright : 0);
  if (AScreen) {
    auto* layers = dynamic_cast<TCvCellGigaScreen*>(AScreen);
    if (!layers) RaiseInternalError();
    layers->SetAttr(ACellX, ACellY, attr0);
    layers->SetAttr2(ACellX, ACellY, attr1);
  }
  return attr0;
}

void TCvElementZXSCRLayerImage::WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y,
                                                 TCvCellPalette* ACellPalette, int32_t AIndex) {
  const auto* cell = static_cast<const TCvCellPaperIncIncPalette*>(ACellPalette);
  // AIndex 0 to 2 follows the order of the small colours (paper, ink, third), so index 2 on a cell
  // without a third raises.
  int32_t color = -1;
  switch (AIndex) {
    case 0: color = cell->Paper(); break;
    case 1: color = cell->Ink(); break;
    case 2: color = cell->Third(); break;
    default: RaiseInternalError();
  }
  if (color < 0) RaiseInternalError();
  ABitmap->SetPixel(X, Y, color);
}

void TCvElementZXSCRLayerImage::WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette*,
                                                 int32_t AIndex) {
  if (!AScreen) return;
  auto* layers = static_cast<TCvCellGigaScreen*>(AScreen);
  // A third-colour pixel keeps its layer-0 bit clear; the others leave layer 1 clear.
  layers->SetPixel(X, Y, AIndex == 1 ? 1 : 0);
  layers->SetPixel2(X, Y, AIndex == 2 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvElementZXSCREngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXSCREngineOptions>();
}

std::unique_ptr<TCvCellScreen> TCvElementZXSCREngine::CreateScreen(TCvPaletteMode APaletteMode,
                                                                   TCvStreamList& AStreams) const {
  // Black/white writes the frame without its last 768 bytes, gray and colour write the whole
  // frame, and any other mode raises.
  switch (APaletteMode) {
    case TCvPaletteMode::pmBlackWhite: return MakeScreen<TCvElementZXSCRScreen>(AStreams, "scr", ScrSize - 768);
    case TCvPaletteMode::pmGray:
    case TCvPaletteMode::pmColor: return MakeScreen<TCvElementZXSCRScreen>(AStreams, "scr", ScrSize);
    default: RaiseInternalError();
  }
}

std::unique_ptr<TCvBitmap> TCvElementZXSCREngine::Convert(const std::atomic<bool>* ACancel,
                                                          const TBitmap32& ABitmap32, const TCvPalette256*,
                                                          const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                          TCvDestProgress* AProgress,
                                                          std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  CheckDestNoCustomPalette(*AOptions);
  // Any previous stream list is dropped; the new one holds only this screen's stream.
  AStreams = std::make_unique<TCvStreamList>();
  const TCvPaletteMode mode = AOptions->PaletteMode();
  std::unique_ptr<TCvCellScreen> screen = CreateScreen(mode, *AStreams);

  // Black/white dithers straight onto the screen's pixel bits, with no cells or attributes, which
  // matches the shorter stream.
  if (mode == TCvPaletteMode::pmBlackWhite) {
    std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
    TCvPalette256* palette = AOptions->GetPalette();
    palette->SetWhiteBlack();
    // Dark pixels take index 1 (black), which is a set (ink) bit.
    return image->DitherMono(ACancel, *AOptions, screen.get(), palette, 1, 0);
  }
  // Colour and gray use the shared Spectrum cell image with cells 8 pixels wide and the options'
  // cell height.
  CvSavePlatformZxSpectrumCommon::TCvSpectrumZxColorImage image(8, AOptions->GetCellHeight(), ABitmap32, AOptions);
  LoadElementZXPalette(*AOptions->GetPalette());
  if (mode == TCvPaletteMode::pmGray) return image.ConvertGray(ACancel, *AOptions, AProgress, screen.get());
  return image.Convert(ACancel, *AOptions, AProgress, screen.get());
}

std::unique_ptr<TCvDestEngineOptions> TCvElementZXHRCEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXHRCEngineOptions>();
}

std::unique_ptr<TCvCellScreen> TCvElementZXHRCEngine::CreateScreen(TCvPaletteMode APaletteMode,
                                                                   TCvStreamList& AStreams) const {
  switch (APaletteMode) {
    case TCvPaletteMode::pmBlackWhite:
      return MakeScreen<TCvElementZXHRCScreen>(AStreams, "hrc", ElementZXHrcLayout.BitmapSize);
    case TCvPaletteMode::pmGray:
    case TCvPaletteMode::pmColor: return MakeScreen<TCvElementZXHRCScreen>(AStreams, "hrc", HrcSize);
    default: RaiseInternalError();
  }
}

std::unique_ptr<TCvDestEngineOptions> TCvElementZXSCRGigaEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXSCRGigaEngineOptions>();
}

// Both frames share one "gsc" stream, and the two-bit gray screen writes them.
std::unique_ptr<TCvBitmapData> TCvElementZXSCRGigaEngine::CreateGrayScreen(TCvPaletteMode, TCvColorUsage AColorUsage,
                                                                           TCvStreamList& AStreams) const {
  return std::make_unique<TCvElementZXSCRGigaGrayScreen>(StreamBytes(*AStreams.Add("gsc", 2 * ScrSize)),
                                                         AColorUsage);
}

// Gives the same size as the gray screen; the palette mode is ignored here.
std::unique_ptr<TCvCellScreen> TCvElementZXSCRGigaEngine::CreateScreen(TCvPaletteMode, TCvStreamList& AStreams) const {
  return MakeScreen<TCvElementZXSCRGigaScreen>(AStreams, "gsc", 2 * ScrSize);
}

std::unique_ptr<TCvBitmap> TCvElementZXSCRGigaEngine::Convert(const std::atomic<bool>* ACancel,
                                                              const TBitmap32& ABitmap32, const TCvPalette256*,
                                                              const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                              TCvDestProgress* AProgress,
                                                              std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  TCvPalette256* base = AOptions->GetPalette();
  LoadElementZXPalette(*base);
  const TCvPaletteMode mode = AOptions->PaletteMode();
  const TCvColorUsage usage = AOptions->ColorUsage();

  // Gray limited to one brightness set skips the cell path: each pixel's index 0 to 3 is written
  // as its two frame bits, and the fixed attributes make lit bits white.
  if (mode == TCvPaletteMode::pmGray && usage != TCvColorUsage::cuDarkAndBright) {
    // Black, the white of the usage's set and half of it (shown by one frame).
    const TCvStdRGBColor white = base->GetStdRGB(usage == TCvColorUsage::cuDarkOnly ? 7 : 15);
    // Halving each channel gives the look of a pixel lit in one frame only; white (200, 200, 200)
    // would give (100, 100, 100). Indices 1 and 2 both get it, so either frame may carry the lit
    // bit.
    const TCvStdRGBColor half{uint8_t(white.R / 2), uint8_t(white.G / 2), uint8_t(white.B / 2)};
    TCvPalette256 grays;
    grays.AddStdRGB(base->GetStdRGB(0));
    grays.AddStdRGB(half);
    grays.AddStdRGB(half);
    grays.AddStdRGB(white);
    grays.FillCaches();
    std::unique_ptr<TCvBitmapData> screen = CreateGrayScreen(mode, usage, *AStreams);
    std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
    image->FitToGivenPalette(*AOptions, grays);
    return image->DitherToPalette(ACancel, *AOptions, screen.get(), &grays, nullptr);
  }

  std::unique_ptr<TCvCellScreen> screen = CreateScreen(mode, *AStreams);
  TCvElementZXSCRGigaImage image(8, AOptions->GetCellHeight(), ABitmap32, AOptions);
  if (mode == TCvPaletteMode::pmGray) return image.ConvertGray(ACancel, *AOptions, AProgress, screen.get());
  return image.Convert(ACancel, *AOptions, AProgress, screen.get());
}

std::unique_ptr<TCvDestEngineOptions> TCvElementZXHRCGigaEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXHRCGigaEngineOptions>();
}

std::unique_ptr<TCvBitmapData> TCvElementZXHRCGigaEngine::CreateGrayScreen(TCvPaletteMode, TCvColorUsage AColorUsage,
                                                                           TCvStreamList& AStreams) const {
  return std::make_unique<TCvElementZXHRCGigaGrayScreen>(StreamBytes(*AStreams.Add("hgs", 2 * HrcSize)),
                                                         AColorUsage);
}

std::unique_ptr<TCvCellScreen> TCvElementZXHRCGigaEngine::CreateScreen(TCvPaletteMode, TCvStreamList& AStreams) const {
  return MakeScreen<TCvElementZXHRCGigaScreen>(AStreams, "hgs", 2 * HrcSize);
}

std::unique_ptr<TCvDestEngineOptions> TCvElementZXSCRLayerEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXSCRLayerEngineOptions>();
}

std::unique_ptr<TCvCellGigaScreen> TCvElementZXSCRLayerEngine::CreateLayerScreen(TCvStreamList& AStreams) const {
  // Two layers and the key byte, left 0 (black is transparent).
  return std::make_unique<TCvElementZXSCRLayerScreen>(StreamBytes(*AStreams.Add("skl", 2 * ScrSize + 1)));
}

std::unique_ptr<TCvBitmap> TCvElementZXSCRLayerEngine::Convert(const std::atomic<bool>* ACancel,
                                                               const TBitmap32& ABitmap32, const TCvPalette256*,
                                                               const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                               TCvDestProgress* AProgress,
                                                               std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  CheckDestNoCustomPalette(*AOptions);
  AStreams = std::make_unique<TCvStreamList>();
  std::unique_ptr<TCvCellGigaScreen> screen = CreateLayerScreen(*AStreams);
  TCvElementZXSCRLayerImage image(8, AOptions->GetCellHeight(), ABitmap32, AOptions);
  LoadElementZXPalette(*AOptions->GetPalette());
  // Any mode but gray and colour raises, after the "skl" stream has already been added.
  switch (AOptions->PaletteMode()) {
    case TCvPaletteMode::pmGray: return image.ConvertGray(ACancel, *AOptions, AProgress, screen.get());
    case TCvPaletteMode::pmColor: return image.Convert(ACancel, *AOptions, AProgress, screen.get());
    default: RaiseInternalError();
  }
}

std::unique_ptr<TCvDestEngineOptions> TCvElementZXHRCLayerEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXHRCLayerEngineOptions>();
}

std::unique_ptr<TCvCellGigaScreen> TCvElementZXHRCLayerEngine::CreateLayerScreen(TCvStreamList& AStreams) const {
  // Two HRC frames and the key byte, under "hkl".
  return std::make_unique<TCvElementZXHRCSCRLayereen>(StreamBytes(*AStreams.Add("hkl", 2 * HrcSize + 1)));
}

}  // namespace CvSavePlatformElementZX

void RegisterElementZXDestEngines() {
  using namespace CvSavePlatformElementZX;
  // Registers 18 writers, this file's six among them.
  RegisterDestEngine<TCvElementZXSCREngine>();
  RegisterDestEngine<TCvElementZXSCRGigaEngine>();
  RegisterDestEngine<TCvElementZXSCRLayerEngine>();
  RegisterDestEngine<TCvElementZXSCRUlaPlusEngine>();
  RegisterDestEngine<TCvElementZXTimexHiColorEngine>();
  RegisterDestEngine<TCvElementZXTimexHiColorUlaPlusEngine>();
  RegisterDestEngine<TCvElementZXTimexHiResEngine>();
  RegisterDestEngine<TCvElementZXRadastanEngine>();
  RegisterDestEngine<TCvElementZXHRCEngine>();
  RegisterDestEngine<TCvElementZXHRCGigaEngine>();
  RegisterDestEngine<TCvElementZXHRCLayerEngine>();
  RegisterDestEngine<TCvElementZXHRXCEngine>();
  RegisterDestEngine<TCvElementZXHRXCLayerEngine>();
  RegisterDestEngine<TCvElementZXHGFX256x192Engine>();
  RegisterDestEngine<TCvElementZXHGFX512x192Engine>();
  RegisterDestEngine<TCvElementZXHGFX512x384Engine>();
  RegisterDestEngine<TCvElementZXHGFXHAM256x192Engine>();
  RegisterDestEngine<TCvElementZXHGFXHAM512x192Engine>();
}
