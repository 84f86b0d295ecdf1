/*
 * Converts images into BBC Micro screen memory for modes 0, 1, 2, 4, 5 and 8, for a mode 1 variant
 * that changes its palette per line, and for a mode 2 NuLA file. The screen classes place each
 * pixel's bits in the mode's byte and cell layout. The option classes set each mode's default
 * aspect, palette type and mode. ConvertMono, ConvertEight and ConvertFour share stream allocation
 * and dithering across the fixed modes, while TCvBBCMicro1PCHGImage chooses four of the eight
 * colours line by line through trial dithering and look-ahead. RegisterBBCMicroEngines makes every
 * engine known.
 */
#include "platforms/western/CvSavePlatformBBCMicro.h"

#include "core/CvDither.h"
#include "core/CvExceptions.h"
#include "core/CvPaletteSets.h"
#include "platforms/western/CvPlatformBBCMicro.h"

namespace CvSavePlatformBBCMicro {

using namespace CvPlatformBBCMicro;

namespace {

using M = TCvPaletteMode;
using A = TCvPixelAspect;
using T = TCvPaletteType;

// Where the byte of pixel (AByteX x APerByte, Y) lies: cells of 8 bytes
// along a character row, character rows one after the other.
size_t CellOffset(int32_t AWidth, int32_t APerByte, int32_t AByteX, int32_t Y) {
  // rowBytes is the number of bytes in one character row, which is 8 times the bytes across,
  // rounded up. For a width of 640 at 8 per byte that is 80 × 8 = 640. Byte column 3 at Y = 10
  // then gives 24 + 640 + 2 = 666.
  const size_t rowBytes = size_t((AWidth + APerByte - 1) / APerByte) * 8;
  return size_t(AByteX) * 8 + size_t(Y / 8) * rowBytes + size_t(Y % 8);
}

// Only the bits in AMask change. Bits of ABits outside the mask are ignored.
void PutBits(uint8_t& AByte, uint8_t AMask, uint8_t ABits) { AByte = uint8_t((AByte & ~AMask) | (ABits & AMask)); }

}  // namespace

// ---------------------------------------------------------------------------
// Screens

TCvBBCMicro0Screen::TCvBBCMicro0Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData)
    : TCvScreen1(AWidth, AHeight, AData) {}

// Eight pixels per byte, with the leftmost at bit 7. X = 10 gives mask 0x20 in byte column 1. Any
// nonzero colour sets the bit.
void TCvBBCMicro0Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  const uint8_t mask = uint8_t(0x80 >> (X % 8));
  PutBits(ByteAt(CellOffset(Width(), 8, X / 8, Y)), mask, AColor != 0 ? mask : 0);
}

TCvBBCMicro1Screen::TCvBBCMicro1Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData)
    : TCvScreen2(AWidth, AHeight, AData) {}

// Four pixels per byte. Pixel s stores colour bit 1 at bit 7−s and colour bit 0 at bit 3−s. For X
// = 5 and colour 2: s = 1, the mask is 0x44 and the bits are 0x40.
void TCvBBCMicro1Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  const int32_t s = X % 4;
  const uint8_t mask = uint8_t((0x88 >> s));
  const uint8_t bits = uint8_t((((AColor >> 1) & 1) << (7 - s)) | ((AColor & 1) << (3 - s)));
  PutBits(ByteAt(CellOffset(Width(), 4, X / 4, Y)), mask, bits);
}

TCvBBCMicro2Screen::TCvBBCMicro2Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData)
    : TCvScreen4(AWidth, AHeight, AData) {}

// Two pixels per byte, with colour bit k stored at bit 2k+shift. For an even X and colour 5: shift
// = 1, the bits are 0x22 and the mask is 0xAA.
void TCvBBCMicro2Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // The left pixel takes the odd bits, the right one the even bits.
  const int32_t shift = (X & 1) != 0 ? 0 : 1;
  uint8_t bits = 0;
  for (int32_t k = 0; k < 4; ++k)
    if (((AColor >> k) & 1) != 0) bits = uint8_t(bits | (1 << (2 * k + shift)));
  PutBits(ByteAt(CellOffset(Width(), 2, X / 2, Y)), uint8_t(0x55 << shift), bits);
}

// ---------------------------------------------------------------------------
// Options

TCvBBCMicro0EngineOptions::TCvBBCMicro0EngineOptions() {
  SetPixelAspectIndex(A::pa13x24);
  SetPaletteType(T::ptAuto);
}

TCvBBCMicro4EngineOptions::TCvBBCMicro4EngineOptions() {
  SetPixelAspectIndex(A::pa13x12);
  SetPaletteType(T::ptAuto);
}

TCvBBCMicroFourColorEngineOptions::TCvBBCMicroFourColorEngineOptions() {
  SetPaletteType(T::ptOptimized);
  SetPaletteMode(M::pmColor);
}

// Does nothing while an update count is open. The full palette is the eight colours for every type
// except ptBlackRedYellowWhite, which gets none. The main palette gets the 2-colour set in
// black/white mode and the 4-colour set for colour mode with ptBlackRedYellowWhite. In every other
// case it stays as ClearedPalette returned it.
void TCvBBCMicroFourColorEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  TCvPalette256* main = ClearedPalette();
  FFullPalette.reset();
  if (PaletteType() != T::ptBlackRedYellowWhite) {
    auto colors = std::make_unique<TCvPalette256>();
    GetBBCMicro8ColorPalette(*colors);
    FFullPalette = std::move(colors);
  }
  if (PaletteMode() == M::pmBlackWhite)
    GetBBCMicro2ColorPalette(*main);
  else if (PaletteMode() == M::pmColor && PaletteType() == T::ptBlackRedYellowWhite)
    GetBBCMicro4ColorPalette(*main);
}

TCvBBCMicro1EngineOptions::TCvBBCMicro1EngineOptions() { SetPixelAspectIndex(A::pa13x12); }

TCvBBCMicro5EngineOptions::TCvBBCMicro5EngineOptions() { SetPixelAspectIndex(A::pa13x6); }

TCvBBCMicro2EngineOptions::TCvBBCMicro2EngineOptions() {
  SetPixelAspectIndex(A::pa13x6);
  SetPaletteMode(M::pmColor);
}

TCvBBCMicro8EngineOptions::TCvBBCMicro8EngineOptions() {
  SetPixelAspectIndex(A::pa13x3);
  SetPaletteMode(M::pmColor);
}

TCvBBCMicro2NuLaEngineOptions::TCvBBCMicro2NuLaEngineOptions() {
  SetPixelAspectIndex(A::pa13x6);
  SetPaletteMode(M::pmColor);
}

// ---------------------------------------------------------------------------
// Mode 1 with palette changes per line

TCvBBCMicro1PCHGImage::TCvBBCMicro1PCHGImage(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions)
    : TCvImage(ABitmap, AOptions), FWork(ABitmap.Width(), 1) {
  // FPalette8 holds the eight physical colours that every trial palette is drawn from.
  GetBBCMicro8ColorPalette(FPalette8);
}

// Copies ACount rows starting at ALine into the scratch image FWork and dithers them against
// APalette. It then returns their total error, where lower is better. The image itself is
// untouched.
double TCvBBCMicro1PCHGImage::Trial(int32_t ALine, int32_t ACount, const TCvPalette256& APalette) {
  FWork.SetWidth(Width());
  FWork.SetHeight(ACount);
  FWork.CopyRowsFrom(*this, ALine, ACount);
  FWork.DitherInPlace(FCancel, *FOptions, &APalette, Mirrored(), 0, ALine);
  return FWork.TotalError();
}

// Counts the FWork pixels that landed on each of FBest's first four entries. It must follow the
// Trial that produced FBest, so that FWork still holds those rows.
void TCvBBCMicro1PCHGImage::CountUsage() {
  FUsage.fill(0);
  const TCvColor* p = FWork.PixelData();
  const TCvColor* end = p + FWork.PixelCount();
  for (; p != end; ++p) {
    const int32_t i = FBest.IndexOfStdRGB(p->GetStdRGB());
    if (i < 4) ++FUsage[size_t(i)];
  }
}

// Splits FBest's used colours into FKept, which FCurrent already holds, and FNew, which it lacks,
// and returns how many are used. For example, FBest {black, red, white, blue} with blue unused,
// against FCurrent {black, red, …}, gives 2 kept and 1 new, so it returns 3.
int32_t TCvBBCMicro1PCHGImage::ClassifyColors() {
  FKept = {};
  FNew = {};
  for (int32_t i = 0; i < FBest.Count() && i < 4; ++i) {
    if (FUsage[size_t(i)] <= 0) continue;
    const TCvStdRGBColor c = FBest.GetStdRGB(i);
    if (FCurrent.FindStdRGB(c) >= 0)
      FKept.Add(c);
    else
      FNew.Add(c);
  }
  return FKept.Count + FNew.Count;
}

// Tries every four-of-eight palette that contains the 2 or 3 fixed colours, where AColor3 is
// ignored when AFixedCount is 2. FBest and FBestError keep the lowest-error palette, and a
// negative FBestError means nothing has been tried yet.
void TCvBBCMicro1PCHGImage::TrySets(int32_t ALine, int32_t ACount, const TCvStdRGBColor& AColor1,
                                    const TCvStdRGBColor& AColor2, const TCvStdRGBColor& AColor3,
                                    int32_t AFixedCount) {
  const int32_t i1 = FPalette8.IndexOfStdRGB(AColor1), i2 = FPalette8.IndexOfStdRGB(AColor2);
  std::unique_ptr<TCvPaletteList4> list =
      AFixedCount == 3 ? TCvPaletteList4::CreateWith3(&FPalette8, i1, i2, FPalette8.IndexOfStdRGB(AColor3))
                       : TCvPaletteList4::CreateWith2(&FPalette8, i1, i2);
  for (int32_t i = 0; i < list->Count(); ++i) {
    list->GetPalette(i, &FTrial);
    const double error = Trial(ALine, ACount, FTrial);
    if (FBestError < 0 || error < FBestError) {
      FBestError = error;
      FBest.AssignColors(&FTrial);
      CountUsage();
    }
  }
  CheckAbort(FCancel);
}

void TCvBBCMicro1PCHGImage::ChooseFirstLinePalette() {
  std::unique_ptr<TCvPaletteList4> list = TCvPaletteList4::Create(&FPalette8);
  double best = -1.0;
  for (int32_t i = 0; i < list->Count(); ++i) {
    list->GetPalette(i, &FTrial);
    const double error = Trial(0, 1, FTrial);
    if (best < 0 || error < best) {
      best = error;
      FCurrent.AssignColors(&FTrial);
    }
  }
  CheckAbort(FCancel);
}

bool TCvBBCMicro1PCHGImage::ChooseInitialPalette() {
  const int32_t width = Width(), height = Height();
  std::unique_ptr<TCvImage> copy = TCvImage::CreateCopy(*this);
  copy->DitherInPlace(FCancel, *FOptions, &FPalette8, false, 0, 0);
  const auto addLine = [&](TCvPalette256& APalette, int32_t Y) {
    for (int32_t x = 0; x < width; ++x)
      APalette.IndexOfOrAddStdRGB(copy->PixelData()[size_t(Y) * size_t(width) + size_t(x)].GetStdRGB());
  };
  FCurrent.Clear();
  for (int32_t y = 0; y < height; ++y) addLine(FCurrent, y);
  if (FCurrent.Count() == 4) return false;

  FCurrent.Clear();
  for (int32_t q = 0; q < height; ++q) {
    addLine(FCurrent, q);
    // Reaching exactly four before the last line means that later lines bring more colours.
    if (FCurrent.Count() == 4) return q < height - 1;
    if (FCurrent.Count() < 4) continue;
    if (q == 0) {
      ChooseFirstLinePalette();
      return true;
    }
    FCurrent.Clear();
    for (int32_t y = 0; y < q; ++y) addLine(FCurrent, y);
    if (FCurrent.Count() > 3) RaiseInternalError();
    FBest.AssignColors(&FCurrent);
    std::array<int32_t, BBCMicroColorCount> counts{};
    for (int32_t x = 0; x < width; ++x)
      ++counts[size_t(FPalette8.IndexOfStdRGB(copy->PixelData()[size_t(q) * size_t(width) + size_t(x)].GetStdRGB()))];
    // Fills the free entries with line q's most frequent colours. For example, with {black, red}
    // from the earlier lines, line q's two commonest colours not already present are added.
    while (FCurrent.Count() < 4) {
      int32_t most = 0;
      for (int32_t i = 1; i < BBCMicroColorCount; ++i)
        if (counts[size_t(i)] > counts[size_t(most)]) most = i;
      // Every physical colour has been used up before four entries were filled.
      if (counts[size_t(most)] == 0) RaiseInternalError();
      counts[size_t(most)] = 0;
      // A colour the earlier lines brought is there already.
      if (FCurrent.FindStdRGB(FPalette8.GetStdRGB(most)) < 0) FCurrent.AddStdRGB(FPalette8.GetStdRGB(most));
    }
    return true;
  }
  while (FCurrent.Count() < 4) FCurrent.AddStdRGB(FPalette8.GetStdRGB(0));
  return false;
}

// Called when the best palette so far uses one colour. It lengthens the trial run one line at a
// time, up to 5 lines and not past the image's end. A kept colour is paired with each other
// current colour, while a new colour is tried with every pair of current ones. When more colours
// come into use it goes on in LookAhead2 or LookAhead3, each of which has its own copy of ACount.
void TCvBBCMicro1PCHGImage::LookAhead1(int32_t ALine, int32_t ACount) {
  const int32_t height = Height();
  while (ACount <= 5 && ALine + ACount <= height) {
    if (FKept.Count + FNew.Count == 0) return;
    FBestError = -1.0;
    if (FKept.Count > 0) {
      const TCvStdRGBColor used = FKept.Colors[0];
      for (int32_t i = 0; i < FCurrent.Count(); ++i)
        if (FCurrent.GetStdRGB(i) != used) TrySets(ALine, ACount, used, FCurrent.GetStdRGB(i), used, 2);
    } else {
      const TCvStdRGBColor used = FNew.Colors[0];
      for (int32_t a = 0; a < FCurrent.Count(); ++a)
        for (int32_t b = a + 1; b < FCurrent.Count(); ++b)
          TrySets(ALine, ACount, FCurrent.GetStdRGB(a), FCurrent.GetStdRGB(b), used, 3);
    }
    const int32_t n = ClassifyColors();
    ++ACount;
    switch (n) {
      case 1: break;
      case 2: LookAhead2(ALine, ACount); break;
      case 3: LookAhead3(ALine, ACount); break;
      case 4: return;
      default: RaiseInternalError();
    }
  }
}

// The same run-lengthening for two used colours. One kept and one new colour fixes both with each
// other current colour, while two kept colours fixes only those two.
void TCvBBCMicro1PCHGImage::LookAhead2(int32_t ALine, int32_t ACount) {
  const int32_t height = Height();
  while (ACount <= 5 && ALine + ACount <= height) {
    if (FKept.Count == 0 || (FKept.Count == 1 && FNew.Count == 0)) return;
    FBestError = -1.0;
    if (FKept.Count == 1) {
      const TCvStdRGBColor kept = FKept.Colors[0], added = FNew.Colors[0];
      for (int32_t i = 0; i < FCurrent.Count(); ++i)
        if (FCurrent.GetStdRGB(i) != kept) TrySets(ALine, ACount, kept, FCurrent.GetStdRGB(i), added, 3);
    } else {
      TrySets(ALine, ACount, FKept.Colors[0], FKept.Colors[1], FKept.Colors[1], 2);
    }
    const int32_t n = ClassifyColors();
    ++ACount;
    switch (n) {
      case 2: break;
      case 3: LookAhead3(ALine, ACount); break;
      case 4: return;
      default: RaiseInternalError();
    }
  }
}

// With at least two kept colours, it fixes those two plus a third, which is the third kept colour
// or else the first new one. It stops when all four are used.
void TCvBBCMicro1PCHGImage::LookAhead3(int32_t ALine, int32_t ACount) {
  const int32_t height = Height();
  while (ACount <= 5 && ALine + ACount <= height) {
    if (FKept.Count < 2 || FKept.Count + FNew.Count < 3) return;
    FBestError = -1.0;
    const TCvStdRGBColor third = FKept.Count == 3 ? FKept.Colors[2] : FNew.Colors[0];
    TrySets(ALine, ACount, FKept.Colors[0], FKept.Colors[1], third, 3);
    const int32_t n = ClassifyColors();
    ++ACount;
    if (n == 4) return;
  }
}

// Starts from the unchanged palette as the baseline, then tries keeping each pair of current
// colours. If the winner leaves colours unused, the look-ahead weighs those choices over runs of
// the following lines, starting with two lines.
void TCvBBCMicro1PCHGImage::NextLinePalette(int32_t ALine) {
  FBest.AssignColors(&FCurrent);
  FBestError = Trial(ALine, 1, FBest);
  CountUsage();
  // The six ways of choosing 2 of the 4 entries.
  static constexpr int32_t Pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (const auto& pair : Pairs) {
    const TCvStdRGBColor c1 = FCurrent.GetStdRGB(pair[0]), c2 = FCurrent.GetStdRGB(pair[1]);
    TrySets(ALine, 1, c1, c2, c2, 2);
  }
  switch (ClassifyColors()) {
    case 1: LookAhead1(ALine, 2); break;
    case 2: LookAhead2(ALine, 2); break;
    case 3: LookAhead3(ALine, 2); break;
    default: break;
  }
  if (FBest.Count() != 4) RaiseInternalError();
  std::array<TCvStdRGBColor, 4> next{};
  for (int32_t i = 0; i < 4; ++i) next[size_t(i)] = FCurrent.GetStdRGB(i);
  // Kept colours stay at their logical colour numbers.
  for (int32_t i = 0; i < 4; ++i) {
    const TCvStdRGBColor c = FBest.GetStdRGB(i);
    if (FCurrent.FindStdRGB(c) >= 0) continue;
    for (int32_t j = 0; j < 4; ++j)
      if (FBest.FindStdRGB(next[size_t(j)]) < 0) {
        next[size_t(j)] = c;
        break;
      }
  }
  FCurrent.Clear();
  for (const TCvStdRGBColor& c : next) FCurrent.AddStdRGB(c);
}

std::unique_ptr<TCvBitmap4> TCvBBCMicro1PCHGImage::ConvertPCHG(const std::atomic<bool>* ACancel,
                                                               TCvDestEngineOptions& AOptions,
                                                               TCvDestProgress* AProgress, TCvBitmapData* AScreen) {
  FCancel = ACancel;
  FOptions = &AOptions;
  FPalette8.FillCaches();
  // Ordered methods are applied once over the whole image onto the eight colours. The caller's
  // options are then switched to no dithering, so the line pass below only maps colours.
  if (IsOrderedMethod(AOptions.DitherMethod())) {
    DitherInPlace(ACancel, AOptions, &FPalette8, false, 0, 0);
    AOptions.SetDitherMethod(TCvDitherMethod::dmNone);
  }
  SetTotalError(0.0);
  PrecomputeColors();
  const TCvDitherMethod method = AOptions.DitherMethod();
  const bool serpentine = AOptions.Serpentine();
  const double strength = AOptions.ErrorDiffusion() / 100.0;
  const int32_t width = Width(), height = Height();
  auto result = std::make_unique<TCvBitmap4>(width, height, &FPalette8);
  if (AProgress) AProgress->SetProgress(height, 0);

  SetMirrored(false);
  const bool changes = ChooseInitialPalette();
  for (int32_t y = 0; y < height; ++y) {
    result->SetMirrored(Mirrored());
    if (AScreen) AScreen->SetMirrored(Mirrored());
    // Runs before row y is mapped, so the trials read rows that already carry error diffused from
    // above.
    if (changes && y > 0) NextLinePalette(y);
    FCurrent.FillCaches();
    for (int32_t x = 0; x < width; ++x) {
      CheckAbort(ACancel);
      TCvColor* pixel = GetPixels(x, y);
      // m is the logical colour 0–3 written to the screen. k is its physical number among the
      // eight, which the result bitmap stores.
      const int32_t m = FCurrent.FindNearestColor(*pixel);
      if (AScreen) AScreen->SetPixel(x, y, m);
      const int32_t k = FPalette8.IndexOfStdRGB(FCurrent.GetStdRGB(m));
      result->SetPixel(x, y, k);
      const TCvLinRGBColor w = pixel->GetLinRGB();
      const TCvLinRGBColor c = FPalette8.GetLinRGB(k);
      AddError(w, c);
      pixel->SetLinRGB(c);
      // The error is scaled by ErrorDiffusion as a percentage, so 75 spreads 0.75 of it.
      DiffuseErrorRGB(x, y, method, {(w.R - c.R) * strength, (w.G - c.G) * strength, (w.B - c.B) * strength});
    }
    if (serpentine) SetMirrored(!Mirrored());
    if (AProgress) AProgress->Step();
  }
  // Restores the unmirrored state, because serpentine scanning may leave it flipped.
  SetMirrored(false);
  result->SetMirrored(false);
  if (AScreen) AScreen->SetMirrored(false);
  return result;
}

// ---------------------------------------------------------------------------
// Engines

namespace {

// Creates the list on first use. Each call appends one more stream.
TCvStream* AddStream(TCvStreamListPtr& AStreams, const char* AExtension, int32_t ASize) {
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  return AStreams->Add(AExtension, ASize);
}

template <class TScreen>
std::unique_ptr<TCvBitmap> ConvertMono(const char* AExtension, int32_t AWidth, int32_t AHeight,
                                       const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                       TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  // One bit per pixel, so 640×256 takes 20480 bytes.
  TCvStream* stream = AddStream(AStreams, AExtension, AWidth * AHeight / 8);
  TScreen screen(AWidth, AHeight, StreamBytes(*stream));
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  return image->DitherMono(ACancel, *AOptions, &screen, nullptr, 0, 1);
}

// Modes 2 and 8: the eight colours, screen values their numbers.
template <class TScreen>
std::unique_ptr<TCvBitmap> ConvertEight(const char* AExtension, int32_t AWidth, int32_t AHeight,
                                        const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                        TCvDestEngineOptions* AOptions, TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  // Four bits per pixel, so 160×256 takes 20480 bytes.
  TCvStream* stream = AddStream(AStreams, AExtension, AWidth * AHeight / 2);
  TScreen screen(AWidth, AHeight, StreamBytes(*stream));
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvPalette256* main = AOptions->GetPalette();
  GetBBCMicro8ColorPalette(*main);
  if (AOptions->PaletteMode() == M::pmBlackWhite)
    return image->DitherMono(ACancel, *AOptions, &screen, main, 0, 7);
  return image->DitherToPalette(ACancel, *AOptions, &screen, main, nullptr);
}

// Modes 1 and 5: four of the eight colours, named in front of the screen
// memory when the conversion chose them.
template <class TScreen>
std::unique_ptr<TCvBitmap> ConvertFour(const char* AExtension, int32_t AWidth, int32_t AHeight,
                                       const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                       TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                       TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  // With a fixed colour set the file is bare screen memory. Otherwise a 4-byte head stores the
  // physical colour number of each logical colour, so 320×256 takes 20480 + 4 bytes.
  const bool fixed = options.PaletteMode() == M::pmBlackWhite || options.PaletteType() == T::ptBlackRedYellowWhite;
  const int32_t bodySize = AWidth * AHeight / 4;
  const int32_t headSize = fixed ? 0 : 4;
  TCvStream* stream = AddStream(AStreams, AExtension, bodySize + headSize);
  const std::span<uint8_t> bytes = StreamBytes(*stream);
  TScreen screen(AWidth, AHeight, bytes.subspan(size_t(headSize)));
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvPalette256* main = options.GetPalette();
  if (options.PaletteMode() == M::pmBlackWhite) {
    GetBBCMicro4ColorPalette(*main);
    return image->DitherMono(ACancel, options, &screen, main, 0, 3);
  }
  if (fixed) {
    GetBBCMicro4ColorPalette(*main);
    return image->DitherToPalette(ACancel, options, &screen, main, nullptr);
  }
  image->PrecomputeColors();
  TCvPalette256 eight;
  GetBBCMicro8ColorPalette(eight);
  eight.FillCaches();
  std::unique_ptr<TCvPaletteList4> list = TCvPaletteList4::CreateFromOptions(AOptions, &eight);
  // Chooses, among the candidate four-colour sets built from the options, the one that
  // FindBestPaletteIndex scores best for the image.
  const int32_t best = TCvDestEngine::FindBestPaletteIndex(ACancel, *image, list.get(), AProgress, AOptions);
  if (best < 0) RaiseInternalError();
  TCvPalette256 chosen;
  list->GetPalette(best, &chosen);
  main->Clear();
  for (int32_t i = 0; i < 4; ++i) {
    // A fixed colour off the eight is taken as its nearest physical colour.
    int32_t number = eight.FindStdRGB(chosen.GetStdRGB(i));
    if (number < 0) number = eight.FindNearest(chosen.GetLinRGB(i));
    bytes[size_t(i)] = uint8_t(number);
    main->AddLinRGB(eight.GetLinRGB(number));
  }
  image->FitToOptionsPalette(options);
  return image->DitherToPalette(ACancel, options, &screen, main, nullptr);
}

}  // namespace

// Defines each engine's mode name and options factory. The PCHG engine reuses mode 1's options.
#define CV_BBC_ENGINE_OPS(NAME, MODE_NAME, OPTIONS)                            \
  std::string NAME::GetModeName() const { return MODE_NAME; }                 \
  std::unique_ptr<TCvDestEngineOptions> NAME::CreateOptions() {               \
    return TCvDestEngineOptions::Create<OPTIONS>();                           \
  }

CV_BBC_ENGINE_OPS(TCvBBCMicro0Engine, "0 640x256x1", TCvBBCMicro0EngineOptions)
CV_BBC_ENGINE_OPS(TCvBBCMicro1Engine, "1 320x256x2", TCvBBCMicro1EngineOptions)
CV_BBC_ENGINE_OPS(TCvBBCMicro1PCHGEngine, "1 320x256x2 PCHG2", TCvBBCMicro1EngineOptions)
CV_BBC_ENGINE_OPS(TCvBBCMicro2Engine, "2 160x256x4", TCvBBCMicro2EngineOptions)
CV_BBC_ENGINE_OPS(TCvBBCMicro2NuLaEngine, "2 160x256x4 NuLA", TCvBBCMicro2NuLaEngineOptions)
CV_BBC_ENGINE_OPS(TCvBBCMicro4Engine, "4 320x256x1", TCvBBCMicro4EngineOptions)
CV_BBC_ENGINE_OPS(TCvBBCMicro5Engine, "5 160x256x2", TCvBBCMicro5EngineOptions)
CV_BBC_ENGINE_OPS(TCvBBCMicro8Engine, "8 80x256x4", TCvBBCMicro8EngineOptions)

#undef CV_BBC_ENGINE_OPS

std::unique_ptr<TCvBitmap> TCvBBCMicro0Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                       const TCvPalette256*, const TCvPalette256*,
                                                       TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                       TCvStreamListPtr& AStreams) const {
  return ConvertMono<TCvBBCMicro0Screen>("bb0", 640, 256, ACancel, ABitmap32, AOptions, AStreams);
}

std::unique_ptr<TCvBitmap> TCvBBCMicro4Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                       const TCvPalette256*, const TCvPalette256*,
                                                       TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                       TCvStreamListPtr& AStreams) const {
  return ConvertMono<TCvBBCMicro4Screen>("bb4", 320, 256, ACancel, ABitmap32, AOptions, AStreams);
}

std::unique_ptr<TCvBitmap> TCvBBCMicro1Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                       const TCvPalette256*, const TCvPalette256*,
                                                       TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                       TCvStreamListPtr& AStreams) const {
  return ConvertFour<TCvBBCMicro1Screen>("bb1", 320, 256, ACancel, ABitmap32, AOptions, AProgress, AStreams);
}

std::unique_ptr<TCvBitmap> TCvBBCMicro5Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                       const TCvPalette256*, const TCvPalette256*,
                                                       TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                       TCvStreamListPtr& AStreams) const {
  return ConvertFour<TCvBBCMicro5Screen>("bb5", 160, 256, ACancel, ABitmap32, AOptions, AProgress, AStreams);
}

std::unique_ptr<TCvBitmap> TCvBBCMicro2Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                       const TCvPalette256*, const TCvPalette256*,
                                                       TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                       TCvStreamListPtr& AStreams) const {
  return ConvertEight<TCvBBCMicro2Screen>("bb2", 160, 256, ACancel, ABitmap32, AOptions, AStreams);
}

std::unique_ptr<TCvBitmap> TCvBBCMicro8Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                       const TCvPalette256*, const TCvPalette256*,
                                                       TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                       TCvStreamListPtr& AStreams) const {
  return ConvertEight<TCvBBCMicro8Screen>("bb8", 80, 256, ACancel, ABitmap32, AOptions, AStreams);
}

std::unique_ptr<TCvBitmap> TCvBBCMicro1PCHGEngine::Convert(const std::atomic<bool>* ACancel,
                                                           const TBitmap32& ABitmap32, const TCvPalette256*,
                                                           const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                           TCvDestProgress* AProgress, TCvStreamListPtr&) const {
  if (!AOptions) RaiseInternalError();
  TCvBBCMicro1PCHGImage image(ABitmap32, AOptions);
  // Writes no stream and passes no screen, so only the returned bitmap carries the result.
  return image.ConvertPCHG(ACancel, *AOptions, AProgress, nullptr);
}

std::unique_ptr<TCvBitmap> TCvBBCMicro2NuLaEngine::Convert(const std::atomic<bool>* ACancel,
                                                           const TBitmap32& ABitmap32, const TCvPalette256*,
                                                           const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                           TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  const int32_t width = ABitmap32.Width(), height = ABitmap32.Height();
  // Replaces AStreams outright instead of appending the way AddStream does.
  AStreams = std::make_unique<TCvStreamList>();
  TCvStream* stream = AStreams->Add("bbc", GetNuLAFileSize(width, height));
  const std::span<uint8_t> bytes = StreamBytes(*stream);
  const std::span<uint8_t, NuLAHeaderSize> header = bytes.first<NuLAHeaderSize>();
  InitNuLAHeader(header, 2, width, height);
  TCvBBCMicro2Screen screen(width, height, bytes.subspan(NuLAHeaderSize));
  std::unique_ptr<TCvBitmap> result;
  {
    std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
    result = CvSavePlatformAppleII::DitherToRGB444Palette(ACancel, *image, *AOptions, &screen);
  }
  // Written after dithering, so the header takes the options palette as it stands after
  // DitherToRGB444Palette returns.
  SetNuLAPalette(header, *AOptions->GetPalette());
  return result;
}

}  // namespace CvSavePlatformBBCMicro

// Makes each of the eight BBC Micro engines available.
void RegisterBBCMicroEngines() {
  using namespace CvSavePlatformBBCMicro;
  RegisterDestEngine<TCvBBCMicro0Engine>();
  RegisterDestEngine<TCvBBCMicro1Engine>();
  RegisterDestEngine<TCvBBCMicro1PCHGEngine>();
  RegisterDestEngine<TCvBBCMicro2Engine>();
  RegisterDestEngine<TCvBBCMicro2NuLaEngine>();
  RegisterDestEngine<TCvBBCMicro4Engine>();
  RegisterDestEngine<TCvBBCMicro5Engine>();
  RegisterDestEngine<TCvBBCMicro8Engine>();
}
