/*
 * Converts a 32-bit picture into one Profi "grf" stream and returns its preview bitmap. Convert
 * chooses a path by palette type: ConvertZxColors for "15 colors" and ConvertProfiColors for "16
 * from 256 colors". Each path asks AddGrfStream for a stream split into a header and a picture
 * area, writes the header, and lets a dither or a cell image write through a screen laid over the
 * picture area. TCvProfiColorScreen interleaves a pixel byte and an attribute byte per 8-pixel
 * column. ProfiAttr packs the paper and ink of the chosen candidate pair into that attribute byte,
 * and the candidate lists give the cell fitting its paper/ink pairs.
 */
#include "platforms/zx/CvSavePlatformProfi.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformProfi.h"

namespace CvSavePlatformProfi {

using namespace CvPlatformProfi;

namespace {

// Each candidate is created on the heap and handed to the list as a unique_ptr, so the list owns
// it.
void AddPair(TCvCellPaletteList& AList, const TCvPalette256* APalette, int32_t APaper, int32_t AInk) {
  AList.Add(std::make_unique<TCvCellPaperIncPalette>(APalette, APaper, AInk));
}

// The file's two parts: the header and the picture area after it.
struct TGrfFile {
  std::span<uint8_t> Header;
  std::span<uint8_t> Picture;
};

TGrfFile AddGrfStream(TCvStreamList& AStreams, int32_t ASize) {
  // The stream is created at the full file size, header included.
  const std::span<uint8_t> bytes = StreamBytes(*AStreams.Add("grf", ASize));
  // A stream shorter than the header cannot hold a picture, so it is an internal error.
  if (bytes.size() < size_t(ProfiGrfHeaderSize)) RaiseInternalError();
  // The picture area is everything after the header, so its size is ASize minus the header size.
  return {bytes.first(size_t(ProfiGrfHeaderSize)), bytes.subspan(size_t(ProfiGrfHeaderSize))};
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

TCvProfiEngineOptions::TCvProfiEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa3x4);
  SetPaletteMode(TCvPaletteMode::pmColor);
}

TCvProfiColorEngineOptions::TCvProfiColorEngineOptions() {
  SetPaletteType(TCvPaletteType::ptColored16of256);
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
  SetErrorDiffusion(90);
}

// Rebuilds the main and full palettes from the palette type. While an update batch is open,
// UpdateCount is above 0 and the method returns at once, so a batch rebuilds only once.
void TCvProfiColorEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  GetPalette()->Clear();
  const TCvPalette* kept = FFullPalette.get();
  // typeid compares exact dynamic types, so both a null full palette and one of a derived palette
  // class are replaced by a plain TCvPalette256 before the static_cast below.
  if (!kept || typeid(*kept) != typeid(TCvPalette256)) FFullPalette = std::make_unique<TCvPalette256>();
  auto& full = static_cast<TCvPalette256&>(*FFullPalette);
  full.Clear();
  // Any other palette type leaves both palettes empty.
  if (PaletteType() == TCvPaletteType::ptColored15)
    SetZxPalette();
  else if (PaletteType() == TCvPaletteType::ptColored16of256)
    MakeProfiPalette(full);
}

// ---------------------------------------------------------------------------
// Screen

TCvProfiColorScreen::TCvProfiColorScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABuffer)
    : TCvCellScreen(AWidth, AHeight, ABuffer), FCellsAcross((AWidth + 7) / 8) {
  // Each cell column takes two bytes per line. Width 512 gives 64 cells and 128 bytes a line;
  // width 10 gives (10 + 7) / 8 = 2 cells and 4 bytes.
  SetBytesPerLine(2 * FCellsAcross);
}

size_t TCvProfiColorScreen::PixelOffset(int32_t X, int32_t Y) const {
  // X must already be mapped for mirroring. The pixel byte is the even byte of its column pair: X
  // = 13, Y = 2 at width 512 gives 2 * 128 + 1 * 2 = 258.
  return size_t(Y) * size_t(BytesPerLine()) + size_t(X / 8) * 2;
}

size_t TCvProfiColorScreen::AttrOffset(int32_t ACellX, int32_t ACellY) const {
  // A cell is one line high, so the cell row is checked against the pixel height.
  if (ACellX < 0 || ACellX >= FCellsAcross || ACellY < 0 || ACellY >= Height()) RaiseInternalError();
  // Callers pass unmirrored cell columns, so the mirroring that MapX does for pixels is applied
  // here for attributes.
  if (Mirrored()) ACellX = FCellsAcross - 1 - ACellX;
  // The +1 selects the odd byte of the pair, just after the cell's pixel byte.
  return size_t(ACellY) * size_t(BytesPerLine()) + size_t(ACellX) * 2 + 1;
}

int32_t TCvProfiColorScreen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  // Bit 7 is the leftmost pixel: X & 7 = 0 reads bit 7 and X & 7 = 7 reads bit 0.
  return (ByteAt(PixelOffset(X, Y)) >> (7 - (X & 7))) & 1;
}

void TCvProfiColorScreen::SetPixel(int32_t X, int32_t Y, int32_t AValue) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(PixelOffset(X, Y));
  const auto mask = uint8_t(0x80 >> (X & 7));
  // Only AValue 1 sets the bit and any other value clears it. X = 13 gives the mask 0x80 >> 5 =
  // 0x04.
  b = AValue == 1 ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

int32_t TCvProfiColorScreen::GetAttr(int32_t ACellX, int32_t ACellY) const {
  return ByteAt(AttrOffset(ACellX, ACellY));
}

void TCvProfiColorScreen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) {
  ByteAt(AttrOffset(ACellX, ACellY)) = uint8_t(AValue);
}

uint8_t ProfiAttr(int32_t APaper, int32_t AInk) {
  // Bits above 15 in either number are dropped. Paper 9 and ink 12 give (1 << 3) | 4 | (8 << 3) |
  // (1 << 7) = 0x08 | 0x04 | 0x40 | 0x80 = 0xCC.
  return uint8_t(((APaper & 7) << 3) | (AInk & 7) | ((AInk & 8) << 3) | (((APaper >> 3) & 1) << 7));
}

// ---------------------------------------------------------------------------
// Candidate lists

TCvProfi16ColorPaletteList::TCvProfi16ColorPaletteList(const TCvPalette256* APalette, bool ANoSolid) {
  // Indexes up to 15 are read below, so a shorter or missing palette is an internal error.
  if (!APalette || APalette->Count() < 16) RaiseInternalError();
  if (ANoSolid) {
    // With ANoSolid this single pair is the first candidate, ahead of all the two-colour pairs
    // below.
    AddPair(*this, APalette, 0, 8);
  } else {
    // Index 8 gets no solid of its own.
    for (int32_t i = 0; i < 16; ++i)
      if (i != 8) AddPair(*this, APalette, i, i);
  }
  // A pair of one colour is a solid (listed above, or left out); a pair
  // whose colours an earlier one holds would only repeat it.
  for (int32_t i = 0; i < 15; ++i) {
    // Index 8 never opens a pair, but it can still be the second colour j of one.
    if (i == 8) continue;
    for (int32_t j = i + 1; j < 16; ++j) {
      const TCvStdRGBColor a = APalette->GetStdRGB(i), b = APalette->GetStdRGB(j);
      // The check looks at candidates already in the list, so order decides which of two equal
      // pairs survives: the one with the smaller i, then the smaller j.
      if (a == b || ContainsColors2(a, b)) continue;
      AddPair(*this, APalette, i, j);
    }
  }
}

TCvProfi16GrayPaletteList::TCvProfi16GrayPaletteList(const TCvPalette256* APalette, bool ANoSolid) {
  // Only indexes 0, 7 and 15 are used, but the same 16-entry minimum applies as for the colour
  // list.
  if (!APalette || APalette->Count() < 16) RaiseInternalError();
  if (!ANoSolid)
    for (const int32_t i : {0, 7, 15}) AddPair(*this, APalette, i, i);
  // These three pairs are added whatever ANoSolid says.
  AddPair(*this, APalette, 0, 7);
  AddPair(*this, APalette, 0, 15);
  AddPair(*this, APalette, 7, 15);
}

TCvProfi256ColorPaletteList::TCvProfi256ColorPaletteList(const TCvPalette256* APalette,
                                                         const TCvPalette256* AIndexPalette, bool ANoSolid) {
  if (!APalette) RaiseInternalError();
  const int32_t count = APalette->Count();
  // Each entry starts as its own position and is remapped only when an index palette is given.
  std::vector<int32_t> indexes(size_t(count), 0);
  for (int32_t i = 0; i < count; ++i) {
    indexes[size_t(i)] = i;
    if (!AIndexPalette) continue;
    // The match is an exact sRGB lookup, so a colour with no identical entry in AIndexPalette
    // fails.
    const int32_t index = AIndexPalette->IndexOfStdRGB(APalette->GetStdRGB(i));
    if (index < 0) RaiseInternalError();
    indexes[size_t(i)] = index;
  }
  // Candidate indexes and candidate colours must refer to the same palette, hence the index
  // palette when one is given.
  const TCvPalette256* colors = AIndexPalette ? AIndexPalette : APalette;
  // With 4 colours this gives 4 solids and 6 pairs, or 6 pairs alone under ANoSolid. An empty
  // palette gives no candidates at all.
  if (!ANoSolid || count == 1)
    for (const int32_t i : indexes) AddPair(*this, colors, i, i);
  for (int32_t i = 0; i < count; ++i)
    for (int32_t j = i + 1; j < count; ++j) AddPair(*this, colors, indexes[size_t(i)], indexes[size_t(j)]);
}

// ---------------------------------------------------------------------------
// Cell images

std::unique_ptr<TCvCellPaletteList> TCvProfi16ColorImage::CreatePaletteList() {
  // Cell method V2 drops the solids.
  const bool noSolid = FCellMethod == TCvCellMethod::cmV2;
  // The gray list uses only indexes 0, 7 and 15 of the main palette.
  if (FGray) return std::make_unique<TCvProfi16GrayPaletteList>(FMainPalette, noSolid);
  return std::make_unique<TCvProfi16ColorPaletteList>(FMainPalette, noSolid);
}

std::unique_ptr<TCvBitmap> TCvProfi16ColorImage::CreateBitmap() {
  // Preview pixels are colour numbers of the main palette, the same numbers the candidates use.
  return std::make_unique<TCvBitmap4>(Width(), Height(), FMainPalette);
}

int32_t TCvProfi16ColorImage::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // The pair's paper and ink are already palette numbers 0..15, so they pack straight into the
  // attribute.
  return ProfiAttr(APair.Paper(), APair.Ink());
}

std::unique_ptr<TCvCellPaletteList> TCvProfi256ColorImage::CreatePaletteList() {
  // In gray the fixed palette supplies the index numbers, and the candidates take their colours
  // from it.
  return std::make_unique<TCvProfi256ColorPaletteList>(FMainPalette, FGray ? FFixedPalette : nullptr,
                                                       FCellMethod == TCvCellMethod::cmV2);
}

std::unique_ptr<TCvBitmap> TCvProfi256ColorImage::CreateBitmap() {
  // The preview palette matches the one the candidates were numbered against, so preview numbers
  // and attribute numbers agree.
  return std::make_unique<TCvBitmap4>(Width(), Height(), FGray ? FFixedPalette : FMainPalette);
}

// ---------------------------------------------------------------------------
// Engine

std::unique_ptr<TCvDestEngineOptions> TCvProfiEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvProfiColorEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvProfiEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                   const TCvPalette256*, const TCvPalette256*,
                                                   TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                   std::unique_ptr<TCvStreamList>& AStreams) const {
  // A null AOptions is an internal error.
  if (!AOptions) RaiseInternalError();
  // The header keeps each side in a 16-bit word, and a side of 0 is no picture.
  CheckDestPictureSize("A Profi .grf picture", ABitmap32.Width(), ABitmap32.Height(), 0xFFFF, 0xFFFF);
  // The streams are built locally and moved into AStreams only after the conversion returns, so a
  // raise before then leaves AStreams as it was.
  auto streams = std::make_unique<TCvStreamList>();
  std::unique_ptr<TCvBitmap> result;
  // Any palette type other than these two is an internal error.
  switch (AOptions->PaletteType()) {
    case TCvPaletteType::ptColored15:
      result = ConvertZxColors(ACancel, ABitmap32, *AOptions, AProgress, *streams);
      break;
    case TCvPaletteType::ptColored16of256:
      result = ConvertProfiColors(ACancel, ABitmap32, *AOptions, AProgress, *streams);
      break;
    default: RaiseInternalError();
  }
  AStreams = std::move(streams);
  return result;
}

std::unique_ptr<TCvBitmap> TCvProfiEngine::ConvertZxColors(const std::atomic<bool>* ACancel,
                                                           const TBitmap32& ABitmap32, TCvDestEngineOptions& AOptions,
                                                           TCvDestProgress* AProgress,
                                                           TCvStreamList& AStreams) const {
  const int32_t w = ABitmap32.Width(), h = ABitmap32.Height();
  const TCvPaletteMode mode = AOptions.PaletteMode();
  // Black and white uses the mono file layout: one bit per pixel through TCvScreen1, with no
  // attribute bytes.
  if (mode == TCvPaletteMode::pmBlackWhite) {
    std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &AOptions);
    // Both the stream size and the header take the mono form here.
    const TGrfFile file = AddGrfStream(AStreams, GetProfiGrfMonoSize(w, h));
    InitProfiGrfMonoHeader(file.Header, w, h);
    TCvScreen1 screen(w, h, file.Picture);
    // Light pixels become set bits, which the machine shows white.
    return image->DitherMono(ACancel, AOptions, &screen, nullptr, 0, 1);
  }
  // Any mode other than these three is an internal error.
  if (mode != TCvPaletteMode::pmGray && mode != TCvPaletteMode::pmColor && mode != TCvPaletteMode::pmCustom)
    RaiseInternalError();
  // The gray flag and the ZX palette are set on the options before the cell image is constructed
  // with them at the next step.
  AOptions.SetGrayPalette(mode == TCvPaletteMode::pmGray);
  // The candidates number the 16 ZX colours of the main palette.
  AOptions.SetZxPalette();
  // The cells are 8 pixels wide and 1 line high, matching one attribute byte per screen byte pair.
  TCvProfi16ColorImage image(8, 1, ABitmap32, &AOptions);
  const TGrfFile file = AddGrfStream(AStreams, GetProfiGrfColorSize(w, h));
  InitProfiGrfColorHeader(file.Header, w, h);
  TCvProfiColorScreen screen(w, h, file.Picture);
  // Convert fits a candidate per cell and writes the pixel bits and attribute bytes through the
  // screen into the picture area.
  return image.Convert(ACancel, AOptions, AProgress, &screen);
}

std::unique_ptr<TCvBitmap> TCvProfiEngine::ConvertProfiColors(const std::atomic<bool>* ACancel,
                                                              const TBitmap32& ABitmap32,
                                                              TCvDestEngineOptions& AOptions,
                                                              TCvDestProgress* AProgress,
                                                              TCvStreamList& AStreams) const {
  const int32_t w = ABitmap32.Width(), h = ABitmap32.Height();
  TCvPalette256 profi;
  // This local palette holds all 256 Profi colours. The header and the colour checks are built
  // against it.
  MakeProfiPalette(profi);
  // The cells name their colours by Profi palette indexes.
  CheckFixedColors(AOptions, profi);
  TCvProfi256ColorImage image(8, 1, ABitmap32, &AOptions);
  // The header is written later by each mode, once the palette it stores is known.
  const TGrfFile file = AddGrfStream(AStreams, GetProfiGrfColorSize(w, h));
  TCvProfiColorScreen screen(w, h, file.Picture);
  TCvPalette256* main = AOptions.GetPalette();
  TCvPalette256* fixed = AOptions.GetFixedPalette();
  switch (AOptions.PaletteMode()) {
    case TCvPaletteMode::pmBlackWhite: {
      main->Clear();
      // The pair starts from Profi colours 0 and 255.
      main->AddStdRGB(profi.GetStdRGB(0));
      main->AddStdRGB(profi.GetStdRGB(255));
      int32_t paper = 0, ink = 0;
      // AddColorPair puts the pair into the fixed palette within ProfiGrfPaletteCount entries and
      // returns their indexes there through paper and ink.
      fixed->AddColorPair(main, ProfiGrfPaletteCount, paper, ink);
      // Every cell shows the pair; the dithering then sets the pixel bits.
      std::fill(file.Picture.begin(), file.Picture.end(), ProfiAttr(paper, ink));
      // The header is written after AddColorPair, so it stores the fixed palette with the pair in
      // it.
      InitProfiGrfPaletteHeader(file.Header, w, h, profi, *fixed);
      std::unique_ptr<TCvBitmap> result = image.DitherMonoBits(ACancel, AOptions, &screen, fixed, paper, ink);
      // The main palette then takes the fixed palette's colours, so it matches the palette the
      // header stores.
      main->AssignColors(fixed);
      return result;
    }
    case TCvPaletteMode::pmGray: {
      AOptions.SetGrayPalette(true);
      // The Profi colours nearest to the four grays of the blue levels.
      main->Clear();
      // Each entry of ProfiLevels4 becomes a gray of equal R, G and B, replaced by its nearest
      // Profi colour. Two levels can land on the same Profi colour.
      for (const uint8_t level : ProfiLevels4)
        main->AddStdRGB(profi.GetStdRGB(profi.FindNearestStdRGB(StdRGBColor(level, level, level))));
      int32_t dark = 0, bright = 0;
      // dark and bright are filled by SelectPalette but are not read afterwards.
      SelectPalette(ACancel, image, main, ProfiGrfPaletteCount, &AOptions, dark, bright);
      // In gray the header stores the fixed palette, which the candidate numbering also uses.
      InitProfiGrfPaletteHeader(file.Header, w, h, profi, *fixed);
      image.FitToOptionsPalette(AOptions);
      std::unique_ptr<TCvBitmap> result = image.Convert(ACancel, AOptions, AProgress, &screen);
      // As in black and white, the main palette ends up equal to the stored fixed palette.
      main->AssignColors(fixed);
      return result;
    }
    case TCvPaletteMode::pmColor:
    case TCvPaletteMode::pmCustom: {
      // Chooses up to ProfiGrfPaletteCount colours from the 256 Profi colours into the options'
      // main palette, which the header then stores.
      QuantizePalette(ACancel, image, &profi, ProfiGrfPaletteCount, &AOptions);
      InitProfiGrfPaletteHeader(file.Header, w, h, profi, *main);
      image.FitToOptionsPalette(AOptions);
      return image.Convert(ACancel, AOptions, AProgress, &screen);
    }
    // Any mode other than these four is an internal error.
    default: RaiseInternalError();
  }
}

}  // namespace CvSavePlatformProfi

// Makes the Profi engine available to the engine registry.
void RegisterProfiDestEngines() { RegisterDestEngine<CvSavePlatformProfi::TCvProfiEngine>(); }
