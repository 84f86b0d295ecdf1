/*
 * Writes Commodore 64 bitmap pictures in two layouts: a 320x200 screen with two colours a cell,
 * stored as "art", and a 160x200 screen with four colours a cell, stored as "koa". Both screens
 * are write-only views over one zero-filled byte block. The block holds two leading bytes, an
 * 8000-byte bitmap in 8x8 cell order and 1000 attribute bytes, then colour memory (160 only) and a
 * border or background byte. Each engine's Convert sets the palette and builds the screen over its
 * stream. It then either dithers directly (black/white, 160 gray) or runs a cell image that picks
 * one candidate from the lists built here for each cell. For 160 colour, ConvertMulticolor first
 * dithers a copy cell by cell to gather each cell's colours and choose the shared background,
 * which CreatePaletteList needs.
 */
#include "platforms/western/CvSavePlatformCommodore64.h"

#include <algorithm>

#include "core/CvColor.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/western/CvPlatformCommodore64.h"
#include "reduction/CvQuantization.h"

namespace CvSavePlatformCommodore64 {

using namespace CvPlatformCommodore64;

namespace {

using M = TCvPaletteMode;

// The bitmap spans 2..8001 and the 40x25 screen 8002..9001. Offset 9002 is colour memory in the
// 160 layout but the border byte in the 320 layout, and 10002 follows the 1000 colour-memory
// bytes.
constexpr size_t BitmapOffset = 2;
constexpr size_t ScreenOffset = 8002;
constexpr size_t ColorOffset = 9002;
constexpr size_t ArtBorderOffset = 9002;
constexpr size_t KoaBackgroundOffset = 10002;
constexpr int32_t CellsAcross = 40;
constexpr int32_t CellsDown = 25;
// High nibble 1, low nibble 0. Read as a 320 attribute, this is ink 1 on paper 0, per PairAttr.
constexpr uint8_t InitialScreenByte = 0x10;

// Byte of pixel row Y in the cell holding byte column AByteX.
size_t BitmapByte(int32_t AByteX, int32_t Y) {
  // Each cell takes 8 bytes, one per pixel row, and a row of 40 cells takes 320 bytes. Example:
  // AByteX 3 and Y 10 give 2 + 24 + 320 + 2 = 348.
  return BitmapOffset + size_t(AByteX) * 8 + size_t(Y / 8) * 320 + size_t(Y % 8);
}

// The span must be exactly ASize bytes. The function clears it, puts ALoadHigh in byte 1 (byte 0
// stays 0) and presets every screen byte, so cells never written still have an attribute.
void InitData(std::span<uint8_t> AData, size_t ASize, uint8_t ALoadHigh) {
  if (AData.size() != ASize) RaiseInternalError();
  std::fill(AData.begin(), AData.end(), uint8_t(0));
  AData[1] = ALoadHigh;
  std::fill_n(AData.begin() + ptrdiff_t(ScreenOffset), CellsAcross * CellsDown, InitialScreenByte);
}

void CheckSize(int32_t AWidth, int32_t AHeight, int32_t AMaxWidth) {
  // Width must lie in 1..AMaxWidth and height in 1..200; anything else raises.
  if (AWidth < 1 || AWidth > AMaxWidth || AHeight < 1 || AHeight > 200) RaiseInternalError();
}

}  // namespace

// ---------------------------------------------------------------------------
// Screens

TCvCommandore320x200Screen::TCvCommandore320x200Screen(std::span<uint8_t> AData, uint8_t ABorder, int32_t AWidth,
                                                       int32_t AHeight)
    : TCvCellScreen(AWidth, AHeight, AData) {
  CheckSize(AWidth, AHeight, 320);
  InitData(AData, DataSize, 0x20);
  // The border byte shares offset 9002 with the 160 layout's colour memory. InitData's screen fill
  // ends at 9001, so the border byte keeps its value.
  AData[ArtBorderOffset] = ABorder;
}

void TCvCommandore320x200Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(BitmapByte(X / 8, Y));
  // The leftmost pixel sits in bit 7. Example: a mapped X of 13 falls in byte column 1 with mask
  // 0x80 >> 5 = 0x04.
  const uint8_t mask = uint8_t(0x80 >> (X % 8));
  b = AColor != 0 ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

void TCvCommandore320x200Screen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) {
  // across rounds up, so width 100 gives 13 cells. Rows keep the 40-byte stride, so only their
  // first 13 bytes are written, and mirroring counts back from cell 12, not cell 39.
  const int32_t across = (Width() + 7) / 8;
  if (ACellX < 0 || ACellX >= across || ACellY < 0 || ACellY >= CellsDown) RaiseInternalError();
  const int32_t cx = Mirrored() ? across - 1 - ACellX : ACellX;
  ByteAt(ScreenOffset + size_t(ACellY) * CellsAcross + size_t(cx)) = uint8_t(AAttr);
}

TCvCommandore160x200Screen::TCvCommandore160x200Screen(std::span<uint8_t> AData, int32_t AWidth, int32_t AHeight)
    : TCvCellScreen(AWidth, AHeight, AData) {
  CheckSize(AWidth, AHeight, 160);
  InitData(AData, DataSize, 0x60);
}

void TCvCommandore160x200Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  if (AColor < 0 || AColor > 3) RaiseInternalError();
  X = MapX(X);
  // Without direct values the index is inverted: cell index 0 becomes pair 3 and index 3 becomes
  // pair 0.
  const int32_t value = FDirectValues ? AColor : 3 - AColor;
  // Two bits a pixel, with the leftmost pixel in bits 7-6. Example: X 5 falls in byte column 1
  // with shift 6 - 2 = 4.
  const int32_t shift = 6 - 2 * (X % 4);
  uint8_t& b = ByteAt(BitmapByte(X / 4, Y));
  b = uint8_t((b & ~(3 << shift)) | (value << shift));
}

size_t TCvCommandore160x200Screen::CellOffset(size_t ABase, int32_t ACellX, int32_t ACellY) const {
  // Holds the shared bounds check and mirroring for the screen and colour-memory grids, both 40
  // bytes a row. across is the width rounded up to 4-pixel cells.
  const int32_t across = (Width() + 3) / 4;
  if (ACellX < 0 || ACellX >= across || ACellY < 0 || ACellY >= CellsDown) RaiseInternalError();
  const int32_t cx = Mirrored() ? across - 1 - ACellX : ACellX;
  return ABase + size_t(ACellY) * CellsAcross + size_t(cx);
}

void TCvCommandore160x200Screen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) {
  ByteAt(CellOffset(ScreenOffset, ACellX, ACellY)) = uint8_t(AAttr);
}

void TCvCommandore160x200Screen::SetColorMemory(int32_t ACellX, int32_t ACellY, int32_t AValue) {
  ByteAt(CellOffset(ColorOffset, ACellX, ACellY)) = uint8_t(AValue);
}

void TCvCommandore160x200Screen::SetBackground(int32_t AColor) { ByteAt(KoaBackgroundOffset) = uint8_t(AColor); }

// Sets fixed attributes for gray with direct values. In every cell, pair 00 shows background 0, 01
// the high nibble 12, 10 the low nibble 15, and 11 colour memory 1.
void TCvCommandore160x200Screen::SetGrayAttributes() {
  uint8_t* screen = BytesAt(ScreenOffset, CellsAcross * CellsDown);
  std::fill_n(screen, CellsAcross * CellsDown, uint8_t(0xCF));
  uint8_t* colors = BytesAt(ColorOffset, CellsAcross * CellsDown);
  std::fill_n(colors, CellsAcross * CellsDown, uint8_t(1));
  ByteAt(KoaBackgroundOffset) = 0;
}

// ---------------------------------------------------------------------------
// Options

TCvCommandore320x200EngineOptions::TCvCommandore320x200EngineOptions() {
  SetPaletteType(TCvPaletteType::ptCommandore64Dark);
  SetPaletteMode(M::pmColor);
  SetLimitErrorInsideBlock(true);
  SetLimitErrorAtBlockBoundary(true);
  SetPixelAspectIndex(TCvPixelAspect::pa0_9365PAL);
}

void TCvCommandore320x200EngineOptions::UpdatePalette() {
  // Does nothing while an update batch is open (UpdateCount above 0). Otherwise it rebuilds the
  // main palette from mode and type, and any other mode raises.
  if (UpdateCount() > 0) return;
  TCvPalette256* main = ClearedPalette();
  switch (PaletteMode()) {
    case M::pmBlackWhite: main->SetBlackWhite(); break;
    case M::pmGray: GetCommodore64Gray5Palette(*main, PaletteType()); break;
    case M::pmColor: GetCommodore64Palette(*main, PaletteType()); break;
    case M::pmColorWithoutGray: GetCommodore64NoGrayPalette(*main, PaletteType()); break;
    default: RaiseOSError(87);
  }
}

TCvCommandore160x200EngineOptions::TCvCommandore160x200EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_8730PAL);
  SetPaletteType(TCvPaletteType::ptCommandore64Dark);
  SetPaletteMode(M::pmColor);
  SetLimitErrorInsideBlock(true);
  SetLimitErrorAtBlockBoundary(true);
  // With cmV2, the default, the 160 candidate list has no solid cells.
  SetCellMethod(TCvCellMethod::cmV2);
}

void TCvCommandore160x200EngineOptions::UpdatePalette() {
  // Unlike the 320 options there is no colour-without-gray mode, and gray takes four shades
  // instead of five.
  if (UpdateCount() > 0) return;
  TCvPalette256* main = ClearedPalette();
  switch (PaletteMode()) {
    case M::pmBlackWhite: main->SetBlackWhite(); break;
    case M::pmGray: GetCommodore64Gray4Palette(*main, PaletteType()); break;
    case M::pmColor: GetCommodore64Palette(*main, PaletteType()); break;
    default: RaiseOSError(87);
  }
}

// ---------------------------------------------------------------------------
// Candidates

namespace {

void AddPair(TCvCellPaletteList& AList, const TCvPalette256* APalette, int32_t APaper, int32_t AInk) {
  AList.Add(std::make_unique<TCvCellPaperIncPalette>(APalette, APaper, AInk));
}

}  // namespace

TCvCommandore320x200GrayPaletteList::TCvCommandore320x200GrayPaletteList(const TCvPalette256* APalette) {
  // Five solid cells plus the 10 unordered pairs give 15 candidates. Each pair appears once, with
  // the earlier-listed shade as paper.
  constexpr std::array<int32_t, 5> grays = {0, 11, 12, 15, 1};
  for (const int32_t g : grays) AddPair(*this, APalette, g, g);
  for (size_t i = 0; i < grays.size(); ++i)
    for (size_t j = i + 1; j < grays.size(); ++j) AddPair(*this, APalette, grays[i], grays[j]);
}

TCvCommandore320x200ColorPaletteList::TCvCommandore320x200ColorPaletteList(const TCvPalette256* APalette,
                                                                           bool AWithGrays) {
  // With AWithGrays false, every colour IsCommodore64Gray reports is dropped, both as a solid cell
  // and from pairs.
  const auto allowed = [AWithGrays](int32_t AColor) { return AWithGrays || !IsCommodore64Gray(AColor); };
  for (int32_t i = 0; i < Commodore64ColorCount; ++i)
    if (allowed(i)) AddPair(*this, APalette, i, i);
  for (int32_t i = 0; i < Commodore64ColorCount; ++i)
    for (int32_t j = i + 1; j < Commodore64ColorCount; ++j)
      if (allowed(i) && allowed(j)) AddPair(*this, APalette, i, j);
}

TCvCommandore160x200ColorPaletteList::TCvCommandore160x200ColorPaletteList(const TCvPalette256* APalette,
                                                                           int32_t ABackground,
                                                                           TCvCellMethod ACellMethod) {
  // Solid candidates are added only for cmV1. Then each triple i<j<k of non-background colours
  // forms a candidate with the background last, so every candidate shares the single background
  // the screen holds.
  if (ACellMethod == TCvCellMethod::cmV1)
    for (int32_t c = 0; c < Commodore64ColorCount; ++c) Add(TCvCellPalette4::CreateSolid(APalette, c));
  for (int32_t i = 0; i < Commodore64ColorCount; ++i) {
    if (i == ABackground) continue;
    for (int32_t j = i + 1; j < Commodore64ColorCount; ++j) {
      if (j == ABackground) continue;
      for (int32_t k = j + 1; k < Commodore64ColorCount; ++k)
        if (k != ABackground) Add(std::make_unique<TCvCellPalette4>(APalette, i, j, k, ABackground));
    }
  }
}

// ---------------------------------------------------------------------------
// Cell images

std::unique_ptr<TCvBitmap> TCvCommandore320x200ColorImage::CreateBitmap() {
  return std::make_unique<TCvBitmap4>(Width(), Height(), FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvCommandore320x200ColorImage::CreatePaletteList() {
  // Black/white is not listed because the engine dithers it directly; any mode other than these
  // three raises.
  switch (PaletteMode()) {
    case M::pmGray: return std::make_unique<TCvCommandore320x200GrayPaletteList>(FMainPalette);
    case M::pmColor: return std::make_unique<TCvCommandore320x200ColorPaletteList>(FMainPalette, true);
    case M::pmColorWithoutGray: return std::make_unique<TCvCommandore320x200ColorPaletteList>(FMainPalette, false);
    default: RaiseInternalError();
  }
}

int32_t TCvCommandore320x200ColorImage::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // Ink goes in the high nibble and paper in the low: ink 1 on paper 0 gives 0x10.
  return ((APair.Ink() & 15) << 4) | (APair.Paper() & 15);
}

namespace {

const TCvCellPalette4& QuadOf(const TCvCellPalette* ACellPalette) {
  // Every 160 candidate is expected to be a TCvCellPalette4; anything else raises.
  const auto* quad = dynamic_cast<const TCvCellPalette4*>(ACellPalette);
  if (!quad) RaiseInternalError();
  return *quad;
}

}  // namespace

std::unique_ptr<TCvBitmap> TCvCommandore160x200ColorImage::ConvertMulticolor(const std::atomic<bool>* ACancel,
                                                                            TCvDestEngineOptions& AOptions,
                                                                            TCvDestProgress* AProgress,
                                                                            TCvCellScreen* AScreen) {
  // The order matters. FBackground must be set before Convert's CreatePaletteList reads it. The
  // main palette is loaded with the full colour set again afterwards, because each per-cell
  // quantization rewrote it.
  TCvPalette256 colors;
  GetCommodore64Palette(colors, AOptions.PaletteType());
  colors.FillCaches();
  PrecomputeColors();
  {
    // The collecting pass diffuses error into the copy, which leaves this image unchanged for the
    // final conversion.
    const std::unique_ptr<TCvImage> copy = TCvImage::CreateCopy(*this);
    FBackground = CollectCellColors(ACancel, AOptions, colors, *copy);
  }
  AOptions.GetPalette()->Assign(&colors);
  return Convert(ACancel, AOptions, AProgress, AScreen);
}

int32_t TCvCommandore160x200ColorImage::CollectCellColors(const std::atomic<bool>* ACancel,
                                                          TCvDestEngineOptions& AOptions,
                                                          const TCvPalette256& AColors, TCvImage& ACopy) const {
  // The picture was made with the fixes applied and reset: a fix left here
  // would be applied again by the trial reductions.
  if (AOptions.LightnessFix() != 0 || AOptions.SaturationFix() != 0) RaiseInternalError();
  AOptions.GetFixedPalette()->Clear();
  const int32_t across = CellsAcross(), down = CellsDown();
  std::vector<TCvCommandore64CellColors> cells(size_t(across) * size_t(down));
  const TCvDitherMethod method = AOptions.DitherMethod();
  const bool serpentine = AOptions.Serpentine();
  const double strength = AOptions.ErrorDiffusion() / 100.0;
  const int32_t width = ACopy.Width(), height = ACopy.Height();
  TCvPalette256* main = AOptions.GetPalette();
  ACopy.SetMirrored(false);
  for (int32_t cy = 0; cy < down; ++cy) {
    for (int32_t cx = 0; cx < across; ++cx) {
      if (ACancel && ACancel->load()) throw EAbort();
      const int32_t left = cx * CellWidth(), top = cy * CellHeight();
      // Edge cells are clipped. Example: in a 158-pixel-wide picture, a cell at left 156 is 2
      // pixels wide.
      const int32_t w = std::min(CellWidth(), width - left), h = std::min(CellHeight(), height - top);
      TCvImage cell(w, h);
      for (int32_t row = 0; row < h; ++row)
        for (int32_t l = 0; l < w; ++l) *cell.GetPixels(l, row) = *ACopy.GetPixels(left + l, top + row);
      // Handing the clustering of 32 pixels to the pool costs far more than
      // the clustering itself; the pass runs on the converting thread.
      TCvQuantization quantization;
      quantization.SetSingleThreaded(true);
      // Reduces this cell to at most four of AColors and leaves them in the options' main palette,
      // which is read back next.
      TCvDestEngine::QuantizePalette(ACancel, cell, &AColors, 4, &AOptions, &quantization);
      main->FillCaches();
      TCvCommandore64CellColors& record = cells[size_t(cy) * size_t(across) + size_t(cx)];
      record.Count = main->Count();
      // There must be 1 to 4 colours, each matching an AColors entry by exact sRGB; otherwise the
      // pass raises.
      if (record.Count < 1 || record.Count > 4) RaiseInternalError();
      for (int32_t i = 0; i < record.Count; ++i) {
        record.Colors[size_t(i)] = AColors.IndexOfStdRGB(main->GetStdRGB(i));
        if (record.Colors[size_t(i)] < 0) RaiseInternalError();
      }
      for (int32_t row = 0; row < h; ++row) {
        for (int32_t l = 0; l < w; ++l) {
          TCvColor* pixel = ACopy.GetPixels(left + l, top + row);
          const TCvLinRGBColor before = pixel->GetLinRGB();
          // Each pixel of the copy takes the nearest of the cell's colours and adds to that
          // colour's usage. Its linear error, scaled by ErrorDiffusion/100 (75 gives 0.75),
          // spreads into neighbouring pixels of the copy, including cells not yet visited.
          const int32_t t = main->FindNearestColor(*pixel);
          ++record.Usage[size_t(t)];
          const TCvLinRGBColor chosen = AColors.GetLinRGB(record.Colors[size_t(t)]);
          pixel->SetLinRGB(chosen);
          ACopy.DiffuseErrorRGB(left + l, top + row, method,
                                {(before.R - chosen.R) * strength, (before.G - chosen.G) * strength,
                                 (before.B - chosen.B) * strength});
        }
      }
    }
    // When serpentine is set, mirroring flips after each row of cells, not each pixel row. It is
    // cleared again before returning.
    if (serpentine) ACopy.SetMirrored(!ACopy.Mirrored());
  }
  ACopy.SetMirrored(false);
  return ChooseBackground(AColors, cells);
}

int32_t TCvCommandore160x200ColorImage::ChooseBackground(const TCvPalette256& AColors,
                                                         const std::vector<TCvCommandore64CellColors>& ACells) {
  // Only cells using all four colours constrain the background, so candidates come only from them,
  // without duplicates.
  std::vector<int32_t> candidates;
  for (const TCvCommandore64CellColors& cell : ACells) {
    if (cell.Count != 4) continue;
    for (const int32_t c : cell.Colors)
      if (std::find(candidates.begin(), candidates.end(), c) == candidates.end()) candidates.push_back(c);
  }
  int32_t result = 0;
  int64_t bestTotal = 0;
  for (const int32_t candidate : candidates) {
    const TCvLinRGBColor target = AColors.GetLinRGB(candidate);
    int64_t total = 0;
    TCvLinRGBColor sum{0.0, 0.0, 0.0};
    for (const TCvCommandore64CellColors& cell : ACells) {
      if (cell.Count != 4) continue;
      // In each full cell, the cell colour nearest the candidate (the first one on ties) is taken.
      // Its pixel count and usage-weighted linear colour are summed.
      size_t nearest = 0;
      double nearestDistance = CvColorDistance2(AColors.GetLinRGB(cell.Colors[0]), target);
      for (size_t i = 1; i < 4; ++i) {
        const double d = CvColorDistance2(AColors.GetLinRGB(cell.Colors[i]), target);
        if (d < nearestDistance) {
          nearestDistance = d;
          nearest = i;
        }
      }
      const int32_t usage = cell.Usage[nearest];
      const TCvLinRGBColor c = AColors.GetLinRGB(cell.Colors[nearest]);
      total += usage;
      sum = {sum.R + c.R * usage, sum.G + c.G * usage, sum.B + c.B * usage};
    }
    // The candidate with the most covered pixels wins, the earlier one on ties. The result is the
    // palette colour nearest the weighted mean, which need not be the candidate. Example: usage 20
    // of colour a and 5 of colour b gives (20a + 5b) / 25. With no full cell, or no usage, the
    // result stays 0.
    if (total > bestTotal) {
      bestTotal = total;
      const double n = double(total);
      result = AColors.FindNearest({sum.R / n, sum.G / n, sum.B / n});
    }
  }
  return result;
}

std::unique_ptr<TCvBitmap> TCvCommandore160x200ColorImage::CreateBitmap() {
  return std::make_unique<TCvBitmap4>(Width(), Height(), FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvCommandore160x200ColorImage::CreatePaletteList() {
  return std::make_unique<TCvCommandore160x200ColorPaletteList>(FMainPalette, FBackground, CellMethod());
}

int32_t TCvCommandore160x200ColorImage::WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                                                      TCvCellPalette* ACellPalette) {
  const TCvCellPalette4& quad = QuadOf(ACellPalette);
  // Slot 2 goes to the high nibble, slot 1 to the low nibble, slot 0 to colour memory, and slot 3
  // is the background. Since the screen writes cell index i as pair 3 - i, pairs 11, 10, 01 and 00
  // show slots 0 to 3.
  const int32_t attr = ((quad.GetIndex(2) & 15) << 4) | (quad.GetIndex(1) & 15);
  // AScreen may be null; the attribute is still returned.
  if (AScreen) {
    auto* screen = dynamic_cast<TCvCommandore160x200Screen*>(AScreen);
    if (!screen) RaiseInternalError();
    screen->SetAttr(ACellX, ACellY, attr);
    screen->SetColorMemory(ACellX, ACellY, quad.GetIndex(0));
  }
  return attr;
}

void TCvCommandore160x200ColorImage::WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y,
                                                      TCvCellPalette* ACellPalette, int32_t AIndex) {
  // WriteCellAttr has checked the candidate's class for this cell.
  ABitmap->SetPixel(X, Y, static_cast<const TCvCellPalette4*>(ACellPalette)->GetIndex(AIndex));
}

void TCvCommandore160x200ColorImage::WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette*,
                                                      int32_t AIndex) {
  // The screen receives the cell index, not the palette index, and inverts it itself.
  if (AScreen) AScreen->SetPixel(X, Y, AIndex);
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvCommandore320x200Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvCommandore320x200EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvCommandore320x200Engine::Convert(const std::atomic<bool>* ACancel,
                                                               const TBitmap32& ABitmap32, const TCvPalette256*,
                                                               const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                               TCvDestProgress* AProgress,
                                                               std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  // Creates a stream list if the caller passed none. The stream is sized to DataSize, which
  // InitData checks.
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  TCvStream* stream = AStreams->Add("art", TCvCommandore320x200Screen::DataSize);
  TCvPalette256* main = options.GetPalette();
  // The full colour set for the type is loaded whatever the mode. The border is the entry nearest
  // the fill colour.
  GetCommodore64Palette(*main, options.PaletteType());
  const int32_t border = main->FindNearestStdRGB(options.GetFillStdRGB());
  TCvCommandore320x200Screen screen(StreamBytes(*stream), uint8_t(border), ABitmap32.Width(), ABitmap32.Height());
  switch (options.PaletteMode()) {
    case M::pmBlackWhite: {
      std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
      // Bit 1 shows the initial attribute's ink, white.
      return image->DitherMono(ACancel, options, &screen, nullptr, 0, 1);
    }
    case M::pmGray:
    case M::pmColor:
    case M::pmColorWithoutGray: {
      if (options.PaletteMode() == M::pmGray) options.SetGrayPalette(true);
      std::unique_ptr<TCvBitmap> result;
      {
        // All three modes run on 8x8 cells. Afterwards UpdatePalette rebuilds the main palette for
        // the chosen mode, replacing the full set loaded above.
        TCvCommandore320x200ColorImage image(8, 8, ABitmap32, AOptions);
        result = image.Convert(ACancel, options, AProgress, &screen);
      }
      options.UpdatePalette();
      return result;
    }
    default: RaiseInternalError();
  }
}

std::unique_ptr<TCvDestEngineOptions> TCvCommandore160x200Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvCommandore160x200EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvCommandore160x200Engine::Convert(const std::atomic<bool>* ACancel,
                                                               const TBitmap32& ABitmap32, const TCvPalette256*,
                                                               const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                               TCvDestProgress* AProgress,
                                                               std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  TCvStream* stream = AStreams->Add("koa", TCvCommandore160x200Screen::DataSize);
  TCvCommandore160x200Screen screen(StreamBytes(*stream), ABitmap32.Width(), ABitmap32.Height());
  switch (options.PaletteMode()) {
    case M::pmBlackWhite: {
      screen.SetDirectValues(true);
      std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
      // Pair 00 shows the background, black; 01 the screen's high nibble, white.
      return image->DitherMono(ACancel, options, &screen, nullptr, 0, 1);
    }
    case M::pmGray: {
      TCvPalette256* main = options.GetPalette();
      // The gray main palette must hold exactly four colours, one for each bit pair.
      if (main->Count() != 4) RaiseInternalError();
      screen.SetDirectValues(true);
      screen.SetGrayAttributes();
      options.SetGrayPalette(true);
      std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
      // The palette index is the bit pair.
      return image->DitherToPalette(ACancel, options, &screen, main, nullptr);
    }
    case M::pmColor: {
      TCvCommandore160x200ColorImage image(4, 8, ABitmap32, AOptions);
      std::unique_ptr<TCvBitmap> result = image.ConvertMulticolor(ACancel, options, AProgress, &screen);
      // The background byte is written only after conversion, once ConvertMulticolor has chosen
      // it.
      screen.SetBackground(image.Background());
      return result;
    }
    default: RaiseInternalError();
  }
}

}  // namespace CvSavePlatformCommodore64

void RegisterCommodore64Engines() {
  using namespace CvSavePlatformCommodore64;
  // Registers the 320 engine before the 160 one.
  RegisterDestEngine<TCvCommandore320x200Engine>();
  RegisterDestEngine<TCvCommandore160x200Engine>();
}
