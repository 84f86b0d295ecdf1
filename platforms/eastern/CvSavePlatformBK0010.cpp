/*
 * Converts pictures into BK-0010/0011 screen files. The options classes set defaults and rebuild
 * the options palette from the palette number. The screen classes pack pixels into 64-byte lines,
 * and for two frames they put the second frame BKScreenSize bytes after the first. Each engine's
 * Convert creates a fresh ".bks" stream, picks a palette (the user's or one found by the "Auto"
 * search over candidate palettes) and dithers the picture through a screen that writes straight
 * into that stream. A palette-1 colour screen and the plain mono screen also get ".bin" copies,
 * and the colour one a ".pic" copy as well. The per-line mode chooses one palette per line and
 * stores its number after the screen.
 */
#include "platforms/eastern/CvSavePlatformBK0010.h"

#include <algorithm>
#include <numeric>

#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformBK0010.h"

namespace CvSavePlatformBK0010 {

using namespace CvPlatformBK0010;

namespace {

using M = TCvPaletteMode;
using A = TCvPixelAspect;

// 256 pixels of 2 bits or 512 pixels of 1 bit both make 64 bytes a line.
constexpr size_t BKLineBytes = 64;
// The screen followed by the per-line palette bytes; Convert hands out the bytes from offset
// BKScreenSize onward for those.
constexpr int32_t BKPCHGFileSize = 16640;

// The palette numbers 1..16 in order: "Auto" with a method other than ordered.
constexpr std::array<int32_t, BK0011PaletteCount> BKAllCandidates = {1, 2,  3,  4,  5,  6,  7,  8,
                                                                     9, 10, 11, 12, 13, 14, 15, 16};

// Each engine's Convert starts here, so a null options pointer raises an internal error instead of
// being dereferenced.
TCvDestEngineOptions& BKChecked(TCvDestEngineOptions* AOptions) {
  if (!AOptions) RaiseInternalError();
  return *AOptions;
}

// The span covers the stream's whole memory, Size() bytes, so it stays valid only as long as the
// stream does.
std::span<uint8_t> BKStreamBytes(TCvStream* AStream) {
  return {AStream->Memory(), size_t(AStream->Size())};
}

void PutBK2bppPixel(uint8_t& AByte, int32_t X, int32_t AColor) {
  // Four pixels a byte, the leftmost in the low bits: X = 6 gives shift 4, so bits 4..5 are
  // cleared and colour 2 puts 0x20 there. Only the low two bits of AColor are used.
  const int shift = 2 * (X & 3);
  AByte = uint8_t((AByte & ~(3 << shift)) | ((AColor & 3) << shift));
}

void PutBK1bppPixel(uint8_t& AByte, int32_t X, int32_t AColor) {
  // Eight pixels a byte, the leftmost in bit 0: X = 10 gives mask 0x04. Only bit 0 of AColor
  // counts.
  const uint8_t mask = uint8_t(1 << (X & 7));
  AByte = AColor & 1 ? uint8_t(AByte | mask) : uint8_t(AByte & ~mask);
}

// The ".bin" and ".pic" copies of a palette-0 screen.
void AddBKCompanionFiles(TCvStreamList& AStreams, bool AWithPic) {
  // Stream 0 is the ".bks" file, whose first BKScreenSize bytes are the screen copied into the new
  // files.
  const TCvStream* bks = AStreams.GetStream(0);
  const std::span<const uint8_t> screen(bks->Memory(), size_t(BKScreenSize));
  InitBKBinHeader(BKStreamBytes(AStreams.Add("bin", BKScreenSize + BKBinHeaderSize)), 0x4000, 0x4000, screen);
  if (AWithPic) std::copy(screen.begin(), screen.end(), AStreams.Add("pic", BKScreenSize)->Memory());
}

// The palette number (1..16) of a colour conversion: the user's, or the one
// "Auto" finds. A one-hue palette the user picked is matched by luminance.
int32_t ChooseBKColorPalette(const std::atomic<bool>* ACancel, TCvImage& AImage, TCvDestEngineOptions& AOptions,
                             TCvDestProgress* AProgress, bool AMixes) {
  const int32_t k = AOptions.PaletteIndex();
  // Index 0 is "Auto". Colours are precomputed before the search compares candidate palettes.
  if (k == 0) {
    AImage.PrecomputeColors();
    return FindBestBK0011Palette(ACancel, AImage, AOptions, AProgress, AMixes);
  }
  // Numbers outside 1..16 raise OS error 87.
  if (k < 1 || k > BK0011PaletteCount) RaiseOSError(87);
  // Zero-based 5..8, that is palettes 6 to 9, turn on grey matching. "Auto" never does.
  if (k - 1 >= 5 && k - 1 <= 8) AOptions.SetGrayPalette(true);
  return k;
}

// The palette number (1..16) of a grey or black-and-white conversion, with
// "Auto" as palette 5, loaded into APalette and kept as palette index;
// ADark and ABright are its darkest and brightest entries.
int32_t UseBKMonoPalette(TCvDestEngineOptions& AOptions, TCvPalette256& APalette, int32_t& ADark,
                         int32_t& ABright) {
  const int32_t k = AOptions.PaletteIndex() == 0 ? 5 : AOptions.PaletteIndex();
  if (k < 1 || k > BK0011PaletteCount) RaiseOSError(87);
  // The options keep the zero-based number, the same value the screen's palette byte gets.
  AOptions.SetPaletteIndex(k - 1);
  GetBK0011Palette(k, APalette);
  double range = 0.0;
  // Only the dark and bright indices are used; the range is discarded.
  APalette.GetLuminanceRange(ADark, ABright, range);
  return k;
}

// A new list whose only stream is the ".bks" file of ASize bytes; its bytes.
std::span<uint8_t> NewBKSFile(TCvStreamListPtr& AStreams, int32_t ASize) {
  // Replaces any earlier list. The returned span points into the new stream, so it stays valid as
  // long as AStreams keeps that list.
  AStreams = std::make_unique<TCvStreamList>();
  return BKStreamBytes(AStreams->Add("bks", ASize));
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

TCvBKEngineOptions::TCvBKEngineOptions(bool AGigascreen) : FGigascreen(AGigascreen) {
  SetPixelAspectIndex(A::pa4x3);
  // Index 0 is "Auto"; the palette is filled once a number is known.
  SetPaletteIndex(0);
  SetPaletteChoice(-1);
  SetPaletteMode(M::pmColor);
  SetErrorDiffusion(90);
  SetMaxFlickering(100);
}

void TCvBKEngineOptions::UpdatePalette() {
  // Does nothing while UpdateCount is above zero.
  if (UpdateCount() > 0) return;
  TCvPalette256& main = *GetPalette();
  const int32_t k = PaletteIndex();
  // Index 0 or an index out of range empties the palette. Two-frame options load the mixes of two
  // frames limited by MaxFlickering, and single-frame options load the plain palette.
  if (k <= 0 || k > BK0011PaletteCount)
    main.Clear();
  else if (FGigascreen)
    GetBK0011MixPalette(k, MaxFlickering(), main);
  else
    GetBK0011Palette(k, main);
}

TCvBK1PCHGEngineOptions::TCvBK1PCHGEngineOptions() {
  SetPixelAspectIndex(A::pa4x3);
  SetErrorDiffusion(90);
  SetMaxFlickering(100);
}

void TCvBK1PCHGEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  // The per-line mode can use colours of every palette, so all of them are loaded.
  GetBK0011AllPalettes(*GetPalette());
}

TCvBKMonoEngineOptions::TCvBKMonoEngineOptions() { SetPixelAspectIndex(A::pa2x3); }

// ---------------------------------------------------------------------------
// Screens

TCvBK1Screen::TCvBK1Screen(std::span<uint8_t> ABody, uint8_t APaletteNumber) : TCvScreen2(256, 256, ABody) {
  // The last byte of the screen holds the zero-based palette number.
  ByteAt(size_t(GetSize()) - 1) = APaletteNumber;
}

void TCvBK1Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // Worked example: X = 13 and Y = 2 give byte 2 * 64 + 3 = 131, pixel shift 2.
  PutBK2bppPixel(ByteAt(size_t(Y) * BKLineBytes + size_t(X >> 2)), X, AColor);
}

TCvBK2Screen::TCvBK2Screen(std::span<uint8_t> ABody, uint8_t APaletteNumber) : TCvScreen2(256, 256, ABody) {
  // Both frames carry the palette number, in the last two bytes.
  ByteAt(size_t(GetSize()) - 2) = APaletteNumber;
  ByteAt(size_t(GetSize()) - 1) = APaletteNumber;
}

void TCvBK2Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  const size_t offset = size_t(Y) * BKLineBytes + size_t(X >> 2);
  // The 4-bit colour is split between the frames: 9 puts 2 in the first frame and 1 in the second,
  // BKScreenSize bytes later.
  PutBK2bppPixel(ByteAt(offset), X, (AColor >> 2) & 3);
  PutBK2bppPixel(ByteAt(offset + size_t(BKScreenSize)), X, AColor & 3);
}

TCvBKMonoScreen::TCvBKMonoScreen(std::span<uint8_t> ABody) : TCvScreen1(512, 256, ABody) {
  BytesAt(0, size_t(GetSize()));
}

void TCvBKMonoScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  PutBK1bppPixel(ByteAt(size_t(Y) * BKLineBytes + size_t(X >> 3)), X, AColor);
}

TCvBKMono2Screen::TCvBKMono2Screen(std::span<uint8_t> ABody) : TCvScreen2(512, 256, ABody) {
  SetBytesPerLine(int32_t(BKLineBytes));
  BytesAt(0, size_t(GetSize()));
}

void TCvBKMono2Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  const size_t offset = size_t(Y) * BKLineBytes + size_t(X >> 3);
  // Bit 1 of the colour goes to the first frame and bit 0 to the second.
  PutBK1bppPixel(ByteAt(offset), X, (AColor >> 1) & 1);
  PutBK1bppPixel(ByteAt(offset + size_t(BKScreenSize)), X, AColor & 1);
}

// ---------------------------------------------------------------------------
// Per-line palettes

TCvBK1PCHGImage::TCvBK1PCHGImage(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions)
    : TCvPCHGFixedPaletteImage(ABitmap, AOptions), FOrdered(AOptions && AOptions->IsOrderedDither()) {}

void TCvBK1PCHGImage::FillPalettes(TCvPalette256List* AList) {
  // The same list as in SelectLinePalette, so the palette position the base class passes back
  // indexes the same candidates.
  const std::span<const int32_t> candidates =
      FOrdered ? std::span<const int32_t>(BK0011OrderedCandidates) : std::span<const int32_t>(BK0011LineCandidates);
  for (int32_t k : candidates) GetBK0011Palette(k, *AList->Add());
}

void TCvBK1PCHGImage::SelectLinePalette(int32_t, int32_t AIndex, TCvPalette256*) {
  const std::span<const int32_t> candidates =
      FOrdered ? std::span<const int32_t>(BK0011OrderedCandidates) : std::span<const int32_t>(BK0011LineCandidates);
  // More lines than line bytes, or a position outside the list, raises an internal error.
  if (FCursor >= FLineBytes.size() || AIndex < 0 || size_t(AIndex) >= candidates.size()) RaiseInternalError();
  // Line bytes are written in call order and hold the zero-based palette number.
  FLineBytes[FCursor++] = uint8_t(candidates[size_t(AIndex)] - 1);
}

std::unique_ptr<TCvBitmap> TCvBK1PCHGImage::Convert(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions,
                                                    TCvDestProgress* AProgress, TCvBitmapData* AScreen,
                                                    std::span<uint8_t> ALineBytes) {
  if (AOptions.IsOrderedDither()) {
    // The pattern is laid once over the whole picture in the colours of all
    // palettes; each line then keeps the nearest colours of its palette.
    DitherInPlace(ACancel, AOptions, UnionPalette(), false, 0, 0);
    // Stops the base Convert from dithering a second time. This changes the caller's options.
    AOptions.SetDitherMethod(TCvDitherMethod::dmNone);
  }
  // Must be set before the base Convert, which calls SelectLinePalette once per line.
  FLineBytes = ALineBytes;
  FCursor = 0;
  return TCvPCHGFixedPaletteImage::Convert(ACancel, AOptions, AProgress, AScreen);
}

// ---------------------------------------------------------------------------
// "Auto" search

std::span<const int32_t> BK0011AutoCandidates(const TCvDestEngineOptions& AOptions) {
  // Ordered dithering restricts "Auto" to the ordered candidates; every other method tries all 16.
  if (AOptions.IsOrderedDither()) return BK0011OrderedCandidates;
  return BKAllCandidates;
}

void TCvBKCandidates::Load(int32_t ACandidate, TCvPalette256& APalette, TCvPalette256&) const {
  // ACandidate is a position in Palettes, not a palette number.
  if (ACandidate < 0 || size_t(ACandidate) >= Palettes.size()) RaiseInternalError();
  const int32_t k = Palettes[size_t(ACandidate)];
  if (Mixes)
    GetBK0011MixPalette(k, MaxFlickering, APalette);
  else
    GetBK0011Palette(k, APalette);
  APalette.FillCaches();
}

int32_t FindBestBK0011Palette(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                              TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress, bool AMixes) {
  const TCvBKCandidates candidates{BK0011AutoCandidates(AOptions), AMixes, AOptions.MaxFlickering()};
  // The search returns a position in the list, which is mapped back to a palette number 1..16.
  const int32_t position = CvFindBestPaletteCandidate(ACancel, AImage, AOptions, AProgress, candidates, 0,
                                                      int32_t(candidates.Palettes.size()), -1, true);
  return candidates.Palettes[size_t(position)];
}

// ---------------------------------------------------------------------------
// Engines

std::string TCvBK1Engine::GetModeName() const { return "256x256x2"; }
std::unique_ptr<TCvDestEngineOptions> TCvBK1Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvBK1EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvBK1Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                 const TCvPalette256*, const TCvPalette256*,
                                                 TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                 TCvStreamListPtr& AStreams) const {
  TCvDestEngineOptions& o = BKChecked(AOptions);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &o);
  TCvPalette256& main = *o.GetPalette();
  std::unique_ptr<TCvBitmap> result;
  int32_t k = 0;
  switch (o.PaletteMode()) {
    // Black and white dithers between the darkest and brightest entries of the chosen palette,
    // with "Auto" meaning palette 5.
    case M::pmBlackWhite: {
      int32_t dark = 0, bright = 0;
      k = UseBKMonoPalette(o, main, dark, bright);
      // The screen writes through the span into the stream, so the stream keeps the pixels after
      // the screen goes out of scope.
      TCvBK1Screen screen(NewBKSFile(AStreams, TCvBK1Screen::GetSize()), uint8_t(k - 1));
      result = image->DitherMono(ACancel, o, &screen, &main, dark, bright);
      break;
    }
    case M::pmColor: {
      k = ChooseBKColorPalette(ACancel, *image, o, AProgress, false);
      o.SetPaletteIndex(k - 1);
      GetBK0011Palette(k, main);
      TCvBK1Screen screen(NewBKSFile(AStreams, TCvBK1Screen::GetSize()), uint8_t(k - 1));
      image->FitToOptionsPalette(o);
      // Any mode other than black and white or colour raises OS error 87.
      result = image->DitherToPalette(ACancel, o, &screen, &main, nullptr);
      break;
    }
    default: RaiseOSError(87);
  }
  // Only palette 1, stored as 0, gets the ".bin" and ".pic" copies.
  if (k == 1) AddBKCompanionFiles(*AStreams, true);
  return result;
}

std::string TCvBK1PCHGEngine::GetModeName() const { return "256x256x2 PCHG"; }
std::unique_ptr<TCvDestEngineOptions> TCvBK1PCHGEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvBK1PCHGEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvBK1PCHGEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                     TCvStreamListPtr& AStreams) const {
  TCvDestEngineOptions& o = BKChecked(AOptions);
  // The stream is created before the screen so the screen and the line bytes share the one file.
  const std::span<uint8_t> file = NewBKSFile(AStreams, BKPCHGFileSize);
  std::unique_ptr<TCvBK1PCHGImage> image = TCvPCHGFixedPaletteImage::Create<TCvBK1PCHGImage>(ABitmap32, &o);
  TCvBK1Screen screen(file, 0);
  std::unique_ptr<TCvBitmap> result =
      image->Convert(ACancel, o, AProgress, &screen, file.subspan(size_t(BKScreenSize)));
  // After conversion the options palette holds the colours actually used.
  o.GetPalette()->Assign(image->UsedColors());
  return result;
}

std::string TCvBK2Engine::GetModeName() const { return "256x256x2@2 Gigascreen"; }
std::unique_ptr<TCvDestEngineOptions> TCvBK2Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvBK2EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvBK2Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                 const TCvPalette256*, const TCvPalette256*,
                                                 TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                 TCvStreamListPtr& AStreams) const {
  TCvDestEngineOptions& o = BKChecked(AOptions);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &o);
  TCvPalette256& main = *o.GetPalette();
  switch (o.PaletteMode()) {
    case M::pmGray: {
      int32_t dark = 0, bright = 0;
      // Dark and bright are found on the single-frame palette, before main is replaced by the
      // two-frame mixes.
      const int32_t k = UseBKMonoPalette(o, main, dark, bright);
      GetBK0011MixPalette(k, o.MaxFlickering(), main);
      TCvBK2Screen screen(NewBKSFile(AStreams, TCvBK2Screen::GetSize()), uint8_t(k - 1));
      return image->DitherFlickerTwoColors(ACancel, o, &screen, &main, dark, bright);
    }
    case M::pmColor: {
      // With mixes on, "Auto" compares candidate palettes by their two-frame mixes.
      const int32_t k = ChooseBKColorPalette(ACancel, *image, o, AProgress, true);
      o.SetPaletteIndex(k - 1);
      GetBK0011MixPalette(k, o.MaxFlickering(), main);
      TCvBK2Screen screen(NewBKSFile(AStreams, TCvBK2Screen::GetSize()), uint8_t(k - 1));
      image->FitToOptionsPalette(o);
      return image->DitherFlickerPalette(ACancel, o, &screen, &main, nullptr);
    }
    default: RaiseOSError(87);
  }
}

std::string TCvBKMonoEngine::GetModeName() const { return "512x256x1"; }
std::unique_ptr<TCvDestEngineOptions> TCvBKMonoEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvBKMonoEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvBKMonoEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                    const TCvPalette256*, const TCvPalette256*,
                                                    TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                    TCvStreamListPtr& AStreams) const {
  TCvDestEngineOptions& o = BKChecked(AOptions);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &o);
  TCvBKMonoScreen screen(NewBKSFile(AStreams, TCvBKMonoScreen::GetSize()));
  // No palette is given; the dither uses colours 0 and 1 directly.
  std::unique_ptr<TCvBitmap> result = image->DitherMono(ACancel, o, &screen, nullptr, 0, 1);
  // The mono screen gets a ".bin" copy but no ".pic".
  AddBKCompanionFiles(*AStreams, false);
  return result;
}

std::string TCvBKMono2Engine::GetModeName() const { return "512x256x1@2 Gigascreen"; }
std::unique_ptr<TCvDestEngineOptions> TCvBKMono2Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvBKMonoEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvBKMono2Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                     TCvStreamListPtr& AStreams) const {
  TCvDestEngineOptions& o = BKChecked(AOptions);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &o);
  TCvBKMono2Screen screen(NewBKSFile(AStreams, TCvBKMono2Screen::GetSize()));
  // Two frames of black and white make three levels per pixel; no companion files are added.
  return image->DitherFlickerBW(ACancel, o, &screen);
}

}  // namespace CvSavePlatformBK0010

// Registers the five BK writers: colour, per-line palette, two-frame colour, mono and two-frame
// mono.
void RegisterBK0010DestEngines() {
  using namespace CvSavePlatformBK0010;
  RegisterDestEngine<TCvBK1Engine>();
  RegisterDestEngine<TCvBK1PCHGEngine>();
  RegisterDestEngine<TCvBK2Engine>();
  RegisterDestEngine<TCvBKMonoEngine>();
  RegisterDestEngine<TCvBKMono2Engine>();
}
