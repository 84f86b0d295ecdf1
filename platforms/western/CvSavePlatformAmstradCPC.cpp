/*
 * Converts images to Amstrad CPC files. Stream classes build files, mostly behind an AMSDOS
 * header, whose bodies hold pixels, loader bytes and colour tables, and screen classes write pen
 * bits straight into those bodies. Each conversion first settles the pens in the options'
 * palettes. It then creates the file streams from those pens, wraps a screen around a stream body,
 * and moves the stream into the output list. Only after that does it dither into the screen, so
 * every body span stays owned by a stream that is still alive. Modes 0 and 1 go through
 * ConvertColorMode, mode 2 goes through ConvertMode2, and the two-frame B0/B1 modes go through
 * ConvertTwoFrames. Each engine's Convert only picks the mode record.
 */
#include "platforms/western/CvSavePlatformAmstradCPC.h"

#include <cstring>
#include <unordered_map>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvAnsi.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvPaletteRGB.h"
#include "platforms/western/CvPlatformAmstradCPC.h"
#include "reduction/CvQuantization.h"

namespace CvSavePlatformAmstradCPC {

using namespace CvPlatformAmstradCPC;

// TCvAmstradCPCScrStream copies these bytes unchanged into the standard screen body at
// ScrLoaderOffset.
const std::array<uint8_t, 36> CPCScreenLoader = {0x3A, 0xD0, 0xD7, 0xCD, 0x1C, 0xBD, 0x21, 0xE1, 0xD7, 0x46, 0x48, 0xCD,
                                                 0x38, 0xBC, 0xAF, 0x21, 0xD1, 0xD7, 0x46, 0x48, 0xF5, 0xE5, 0xCD, 0x32,
                                                 0xBC, 0xE1, 0xF1, 0x23, 0x3C, 0xFE, 0x10, 0x20, 0xF1, 0xC3, 0x18, 0xBB};

// These bytes are copied to the start of the overscan body. The bytes at ScrExModeToken and
// ScrExPlusFlag are then overwritten for each file.
const std::array<uint8_t, 144> CPCOverscanLoader = {
    0x0E, 0x00, 0x0A, 0x00, 0x01, 0xC0, 0x20, 0x69, 0x4D, 0x50, 0x20, 0x76, 0x32, 0x00, 0x0D, 0x00, 0x14, 0x00,
    0xAD, 0x20, 0x0E, 0x01, 0x83, 0x1C, 0xAD, 0x01, 0x00, 0x00, 0x00, 0x01, 0x30, 0x02, 0x32, 0x06, 0x22, 0x07,
    0x23, 0x0C, 0x0D, 0xD0, 0x00, 0x00, 0x3F, 0xFF, 0x00, 0xFF, 0x77, 0xB3, 0x51, 0xA8, 0xD4, 0x62, 0x39, 0x9C,
    0x46, 0x2B, 0x15, 0x8A, 0xCD, 0xEE, 0x00, 0xF3, 0x21, 0x8D, 0x01, 0x3E, 0x06, 0x01, 0xBE, 0xBD, 0xED, 0xA3,
    0x41, 0xED, 0xA3, 0x3D, 0x20, 0xF8, 0x01, 0x00, 0x7F, 0x1E, 0x10, 0x0A, 0xED, 0x49, 0xED, 0x79, 0x0C, 0x1D,
    0x20, 0xF7, 0x3A, 0xAC, 0x01, 0xFE, 0x01, 0x20, 0x22, 0x21, 0x9B, 0x01, 0x01, 0x11, 0xBC, 0x7E, 0xED, 0x79,
    0x2C, 0x0D, 0x20, 0xF9, 0x01, 0xB8, 0x7F, 0xED, 0x49, 0x21, 0x01, 0x08, 0x11, 0x00, 0x64, 0x01, 0x20, 0x00,
    0xED, 0xB0, 0x01, 0xA0, 0x7F, 0xED, 0x49, 0x21, 0xF9, 0xB7, 0xCD, 0xDD, 0xBC, 0xFB, 0xC3, 0x18, 0xBB, 0x00};

namespace {

// Standard screen file: the loader and the colour table lie in the unseen
// tails of screen blocks 0 and 2.
constexpr size_t ScrLoaderOffset = 0x07D0;
// The mode byte comes first, then one ink number per pen starting at ScrPensOffset. The pen table
// has 0x10 = 16 bytes before ScrBorderOffset.
constexpr size_t ScrModeOffset = 0x17D0;
constexpr size_t ScrPensOffset = 0x17D1;
constexpr size_t ScrBorderOffset = 0x17E1;
// Overscan screen file: the patched loader bytes and the colour tables in
// gaps of the overscan layout.
constexpr size_t ScrExModeToken = 0x14;
// Set to 0 when the file uses classic inks, whose hardware codes go at ScrExInkCodes. Set to 1
// when it uses CPC Plus colours, stored as two-byte words at ScrExPlusColors.
constexpr size_t ScrExPlusFlag = 0x3C;
constexpr size_t ScrExPlusColors = 0x0691;
constexpr size_t ScrExInkCodes = 0x7D90;

// These are body sizes, not counting the header. 0x4000 is 16384 bytes, the whole standard screen
// memory.
constexpr uint16_t ScrLength = 0x4000;
constexpr uint16_t ScrExLength = 0x7E10;

// Stores the value little-endian: 0x0ABC puts 0xBC at AOffset and 0x0A after it. Only the span's
// own bounds apply.
void PutWord(std::span<uint8_t> ABytes, size_t AOffset, uint16_t AValue) {
  ABytes[AOffset] = uint8_t(AValue);
  ABytes[AOffset + 1] = uint8_t(AValue >> 8);
}

// The fill colour is read as $RRGGBB, so 0xFF8000 gives R 0xFF, G 0x80 and B 0x00. Bits above 23
// are dropped by the casts.
TCvStdRGBColor BorderRGB(int32_t ABorder) {
  const auto v = uint32_t(ABorder);
  return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

}  // namespace

// ---------------------------------------------------------------------------
// Files

TCvAmstradCPCStream::TCvAmstradCPCStream(std::string AExtension, uint16_t ALoadAddress, uint16_t ALength,
                                         uint16_t AEntryAddress, uint8_t AFileType)
    : TCvStream(std::move(AExtension)) {
  // The buffer is the header followed by ALength body bytes, which is exactly the range GetBody
  // later spans.
  SetSize(int64_t(ALength) + AmsdosHeaderSize);
  InitAmsdosHeader(GetHeader(), AFileType, ALoadAddress, ALength, AEntryAddress);
}

// The name is converted to the ANSI code page before it goes into the header. The checksum is
// recomputed afterwards so that it covers the new name bytes.
void TCvAmstradCPCStream::SetFileName(const std::string& AFileName) {
  SetAmsdosFileName(GetHeader(), Utf8ToAnsi(AFileName));
  UpdateAmsdosChecksum(GetHeader());
}

// Both spans point into the stream's own memory, so writers must keep the stream alive while they
// use them.
std::span<uint8_t> TCvAmstradCPCStream::GetHeader() { return {Memory(), size_t(AmsdosHeaderSize)}; }

std::span<uint8_t> TCvAmstradCPCStream::GetBody() {
  return {Memory() + AmsdosHeaderSize, size_t(Size() - AmsdosHeaderSize)};
}

TCvAmstradCPCPalStream::TCvAmstradCPCPalStream(uint8_t AMode, const TCvPalette256& ACPCPalette,
                                               const TCvPalette256& APalette, int32_t ABorder)
    : TCvAmstradCPCStream("pal", 0x8809, CPCPalFileSize, 0x8809, 2) {
  // The palette file records the same mode, pens and border as the screen file that owns it as a
  // sub-stream.
  InitAmstradCPCPalFile(GetBody(), AMode, ACPCPalette, APalette, ABorder);
}

TCvAmstradCPCKitStream::TCvAmstradCPCKitStream() : TCvAmstradCPCStream("kit", 0x8809, CPCKitFileSize, 0x8809, 2) {}

TCvAmstradCPCScrStream::TCvAmstradCPCScrStream(uint8_t AMode, const TCvPalette256& ACPCPalette,
                                               const TCvPalette256& APalette, int32_t ABorder)
    : TCvAmstradCPCStream("scr", 0xC000, ScrLength, 0xC7D0, 2) {
  // The palette sub-stream is attached first and gets the same mode, palettes and border as the
  // screen body filled below.
  AddSubStream(std::make_unique<TCvAmstradCPCPalStream>(AMode, ACPCPalette, APalette, ABorder));
  const std::span<uint8_t> body = GetBody();
  std::memcpy(body.data() + ScrLoaderOffset, CPCScreenLoader.data(), CPCScreenLoader.size());
  body[ScrModeOffset] = AMode;
  for (int32_t pen = 0; pen < CPCPenCount; ++pen) {
    // Pens beyond the palette repeat pen 0's ink.
    const TCvStdRGBColor color = APalette.GetStdRGB(pen < APalette.Count() ? pen : 0);
    // Each pen's colour is stored as its index in ACPCPalette, so it must match one of the inks
    // exactly.
    body[ScrPensOffset + size_t(pen)] = uint8_t(ACPCPalette.IndexOfStdRGB(color));
  }
  // The border comes from an arbitrary fill colour, so it takes the nearest ink rather than an
  // exact match.
  body[ScrBorderOffset] = uint8_t(ACPCPalette.FindNearestStdRGB(BorderRGB(ABorder)));
}

TCvAmstradCPCScrExStream::TCvAmstradCPCScrExStream(uint8_t AMode, const TCvPalette& ACPCPalette,
                                                   const TCvPalette256& APalette, int32_t ABorder)
    : TCvAmstradCPCStream("scr", 0x0170, ScrExLength, 0, 0) {
  const std::span<uint8_t> body = GetBody();
  std::memcpy(body.data(), CPCOverscanLoader.data(), CPCOverscanLoader.size());
  // The loader's mode token is 0x0E plus the mode, so mode 2 gives 0x10.
  body[ScrExModeToken] = uint8_t(0x0E + AMode);
  // A TCvPalette256 here means the classic inks, which get a palette sub-stream and hardware
  // codes. Any other palette type takes the CPC Plus path below.
  if (const auto* inks = dynamic_cast<const TCvPalette256*>(&ACPCPalette)) {
    body[ScrExPlusFlag] = 0;
    AddSubStream(std::make_unique<TCvAmstradCPCPalStream>(AMode, *inks, APalette, ABorder));
    // Pens past APalette's count get CPCInkHardwareColor[0] rather than pen 0's colour, which
    // differs from the standard screen.
    for (int32_t pen = 0; pen < CPCPenCount; ++pen)
      body[ScrExInkCodes + size_t(pen)] =
          pen < APalette.Count() ? CPCInkHardwareColor[size_t(inks->IndexOfStdRGB(APalette.GetStdRGB(pen)))]
                                 : CPCInkHardwareColor[0];
    return;
  }
  body[ScrExPlusFlag] = 1;
  auto kit = std::make_unique<TCvAmstradCPCKitStream>();
  const std::span<uint8_t> kitBody = kit->GetBody();
  // Pens past APalette's count are left as zero words in both the body and the kit.
  for (int32_t pen = 0; pen < CPCPenCount && pen < APalette.Count(); ++pen) {
    const int32_t n = ACPCPalette.FindNearest(APalette.GetLinRGB(pen));
    // The nearest colour number is split into three nibbles, high to low. For example, n = 0x5A3
    // gives 5, 10 and 3.
    const uint16_t word = PackCPCPlusColor(uint8_t((n >> 8) & 15), uint8_t((n >> 4) & 15), uint8_t(n & 15));
    PutWord(body, ScrExPlusColors + 2 * size_t(pen), word);
    // The kit file holds the same words from its first byte on, two bytes per pen, in the same
    // order as the body table.
    PutWord(kitBody, 2 * size_t(pen), word);
  }
  AddSubStream(std::move(kit));
}

TCvAmstradCPCPphStream::TCvAmstradCPCPphStream(uint8_t AModeCode, uint16_t AWidth, uint16_t AHeight,
                                               const TCvPalette256& ACPCPalette, const TCvPalette256& APalette)
    : TCvAmstradCPCStream("pph", 0x2CE0, uint16_t(6 + GetPphPenCount(AModeCode)), 0, 2) {
  InitPphHeader(GetBody(), AModeCode, AWidth, AHeight, ACPCPalette, APalette);
}

// ---------------------------------------------------------------------------
// Screens

namespace {

// Pen bits 0..3 go to byte bits 7, 3, 5, 1 for the left pixel, one lower for the right.
void PutMode0Pixel(uint8_t& AByte, int32_t X, int32_t APen) {
  // Each byte holds two pixels, and k is 0 for the left pixel and 1 for the right. For example,
  // pen 5 (bits 0 and 2) at an even X writes 0xA0 under mask 0xAA, and at an odd X writes 0x50
  // under mask 0x55. The other pixel's bits are kept.
  const int32_t k = X & 1;
  const uint8_t mask = uint8_t(0xAA >> k);
  const uint8_t bits = uint8_t((((APen & 1) << 7) | ((APen & 2) << 2) | ((APen & 4) << 3) | ((APen & 8) >> 2)) >> k);
  AByte = uint8_t((AByte & ~mask) | bits);
}

// Each byte holds four pixels: pixel k keeps pen bit 0 in byte bit 7-k and pen bit 1 in byte bit
// 3-k. For example, pen 3 at X = 6 (k = 2) writes 0x22 under mask 0x22.
void PutMode1Pixel(uint8_t& AByte, int32_t X, int32_t APen) {
  const int32_t k = X & 3;
  const uint8_t mask = uint8_t(0x88 >> k);
  const uint8_t bits = uint8_t((((APen & 1) << 7) | ((APen & 2) << 2)) >> k);
  AByte = uint8_t((AByte & ~mask) | bits);
}

uint8_t& FrameByte(std::span<uint8_t> ABody, size_t AOffset) {
  // Raises instead of writing outside the frame's body.
  if (AOffset >= ABody.size()) RaiseInternalError();
  return ABody[AOffset];
}

}  // namespace

TCvAmstradCPCMode0Screen::TCvAmstradCPCMode0Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABody,
                                                   const TCvAmstradCPCLayout& ALayout)
    : TCvScreen4(AWidth, AHeight, ABody), FLayout(ALayout) {}

void TCvAmstradCPCMode0Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  // Coordinates are range-checked before MapX. The mapped X then selects both the byte column (X /
  // 2) and the pixel within that byte.
  X = MapX(X);
  PutMode0Pixel(ByteAt(FLayout.Offset(X >> 1, Y)), X, AColor);
}

TCvAmstradCPCMode1Screen::TCvAmstradCPCMode1Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABody,
                                                   const TCvAmstradCPCLayout& ALayout)
    : TCvScreen2(AWidth, AHeight, ABody), FLayout(ALayout) {}

void TCvAmstradCPCMode1Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  // Same order as mode 0: check, map, then use byte column X / 4 for mode 1's four pixels per
  // byte.
  X = MapX(X);
  PutMode1Pixel(ByteAt(FLayout.Offset(X >> 2, Y)), X, AColor);
}

TCvAmstradCPCMode2Screen::TCvAmstradCPCMode2Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABody,
                                                   const TCvAmstradCPCLayout& ALayout)
    : TCvScreen1(AWidth, AHeight, ABody), FLayout(ALayout) {}

void TCvAmstradCPCMode2Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(FLayout.Offset(X >> 3, Y));
  // Eight pixels share a byte, with the leftmost in bit 7. Any nonzero colour sets the bit and
  // zero clears it.
  const uint8_t mask = uint8_t(0x80 >> (X & 7));
  b = AColor != 0 ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

TCvAmstradCPCModeB0Screen::TCvAmstradCPCModeB0Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits,
                                                     std::span<uint8_t> ABits2, int32_t APenCount)
    : TCvScreen4(AWidth, AHeight, ABits), FBits2(ABits2), FPenCount(APenCount) {
  // FPenCount is the divisor in SetPixel, so a count below 1 is refused here.
  if (APenCount < 1) RaiseInternalError();
}

void TCvAmstradCPCModeB0Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // AColor is a pair code. The first frame gets AColor / FPenCount and the second gets AColor %
  // FPenCount, so with 16 pens, 37 writes pen 2 then pen 5.
  SetFramePixel({Bits(), BitsSize()}, X, Y, AColor / FPenCount);
  SetFramePixel(FBits2, X, Y, AColor % FPenCount);
}

void TCvAmstradCPCModeB0Screen::SetFramePixel(std::span<uint8_t> ABody, int32_t X, int32_t Y, int32_t APen) {
  // Both frames use CPCFrameLayout rather than a layout passed in, and FrameByte checks each
  // offset against its own frame.
  PutMode0Pixel(FrameByte(ABody, CPCFrameLayout.Offset(X >> 1, Y)), X, APen);
}

TCvAmstradCPCModeB1Screen::TCvAmstradCPCModeB1Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits,
                                                     std::span<uint8_t> ABits2, int32_t APenCount)
    : TCvScreen2(AWidth, AHeight, ABits), FBits2(ABits2), FPenCount(APenCount) {
  // Same guard as mode B0, because FPenCount divides the colour in SetPixel.
  if (APenCount < 1) RaiseInternalError();
}

void TCvAmstradCPCModeB1Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // Splits the pair code the same way as mode B0, but PutMode1Pixel places four-pen values at four
  // pixels per byte.
  SetFramePixel({Bits(), BitsSize()}, X, Y, AColor / FPenCount);
  SetFramePixel(FBits2, X, Y, AColor % FPenCount);
}

void TCvAmstradCPCModeB1Screen::SetFramePixel(std::span<uint8_t> ABody, int32_t X, int32_t Y, int32_t APen) {
  PutMode1Pixel(FrameByte(ABody, CPCFrameLayout.Offset(X >> 2, Y)), X, APen);
}

// ---------------------------------------------------------------------------
// Options

TCvAmstradCPCEngineOptions::TCvAmstradCPCEngineOptions() { SetPaletteType(TCvPaletteType::ptCPCGateArray); }

// Used by each mode's options constructor to set its palette mode, pixel aspect and error
// diffusion value in one call.
void TCvAmstradCPCEngineOptions::SetModeDefaults(TCvPaletteMode AMode, TCvPixelAspect AAspect,
                                                 int32_t AErrorDiffusion) {
  SetPaletteMode(AMode);
  SetPixelAspectIndex(AAspect);
  SetErrorDiffusion(AErrorDiffusion);
}

void TCvAmstradCPCEngineOptions::UpdatePalette() {
  using M = TCvPaletteMode;
  // Does nothing while updates are batched (UpdateCount above zero).
  if (UpdateCount() > 0) return;
  TCvPalette256* main = ClearedPalette();
  const M mode = PaletteMode();
  // CPC Plus case: main becomes black and white, the RGB444 grey palette, or FillCorners16's set
  // of the full palette, depending on the mode. It stays empty in the colour and custom modes. The
  // full palette is always the whole RGB444 space.
  if (PaletteType() == TCvPaletteType::ptCPCPlus) {
    if (mode == M::pmBlackWhite) main->SetBlackWhite();
    if (mode == M::pmGray) main->Assign(TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, true)->GrayPalette());
    FFullPalette = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
    if (mode == M::pmColorBright || mode == M::pmColorBrightBruteforce) main->FillCorners16(FFullPalette.get());
    return;
  }
  // Classic inks: main gets the subset the mode needs, and colour and custom both get every ink.
  // Any other mode raises. The full palette is then every ink.
  switch (mode) {
    case M::pmBlackWhite: GetAmstradCPCBlackWhitePalette(*main, PaletteType()); break;
    case M::pmGray: GetAmstradCPCGrayPalette(*main, PaletteType()); break;
    case M::pmColorBright:
    case M::pmColorBrightBruteforce: GetAmstradCPCCornerPalette(*main, PaletteType()); break;
    case M::pmColor:
    case M::pmCustom: GetAmstradCPCPalette(*main, PaletteType()); break;
    default: RaiseInternalError();
  }
  auto full = std::make_unique<TCvPalette256>();
  GetAmstradCPCPalette(*full, PaletteType());
  FFullPalette = std::move(full);
}

// Mode 0, its overscan form and B0 share these defaults. Modes 1 and B1 default to brute-force
// bright colour instead.
TCvAmstradCPCMode0EngineOptions::TCvAmstradCPCMode0EngineOptions() {
  SetModeDefaults(TCvPaletteMode::pmColor, TCvPixelAspect::pa5x3, 90);
}
TCvAmstradCPCMode0ExEngineOptions::TCvAmstradCPCMode0ExEngineOptions() {
  SetModeDefaults(TCvPaletteMode::pmColor, TCvPixelAspect::pa5x3, 90);
}
TCvAmstradCPCMode1EngineOptions::TCvAmstradCPCMode1EngineOptions() {
  SetModeDefaults(TCvPaletteMode::pmColorBrightBruteforce, TCvPixelAspect::pa5x6, 80);
}
TCvAmstradCPCMode1ExEngineOptions::TCvAmstradCPCMode1ExEngineOptions() {
  SetModeDefaults(TCvPaletteMode::pmColorBrightBruteforce, TCvPixelAspect::pa5x6, 90);
}
TCvAmstradCPCMode2EngineOptions::TCvAmstradCPCMode2EngineOptions() {
  SetModeDefaults(TCvPaletteMode::pmColor, TCvPixelAspect::pa5x12, 90);
}
TCvAmstradCPCMode2ExEngineOptions::TCvAmstradCPCMode2ExEngineOptions() {
  SetModeDefaults(TCvPaletteMode::pmColor, TCvPixelAspect::pa5x12, 90);
}
TCvAmstradCPCMode2HGBEngineOptions::TCvAmstradCPCMode2HGBEngineOptions() {
  SetModeDefaults(TCvPaletteMode::pmColor, TCvPixelAspect::pa5x12, 90);
  // Without the header, ConvertMode2 writes a bare 16384-byte "hgb" stream.
  SetAmsdosHeader(false);
}
TCvAmstradCPCModeB0EngineOptions::TCvAmstradCPCModeB0EngineOptions() {
  SetModeDefaults(TCvPaletteMode::pmColor, TCvPixelAspect::pa5x3, 90);
}
TCvAmstradCPCModeB1EngineOptions::TCvAmstradCPCModeB1EngineOptions() {
  SetModeDefaults(TCvPaletteMode::pmColorBrightBruteforce, TCvPixelAspect::pa5x6, 80);
}

// ---------------------------------------------------------------------------
// Pen choice of the two-frame modes

void BuildPairHistogram(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions, const TCvImage& AImage,
                        const TCvPalette256& ABase, TCvPairHistogram& AHistogram) {
  // Cleared first, because the counts below only ever increase.
  for (auto& row : AHistogram) row.fill(0);
  const int32_t n = ABase.Count();
  // Raises ETooManyColors when the base has more colours than the CPC has inks.
  if (n > CPCInkCount) throw ETooManyColors();
  TCvPalette256 mixes;
  // The mixes are the pairs of base colours that MaxFlickering allows. Dithering a copy to them
  // leaves every pixel holding one mix colour.
  mixes.BuildMixes(&ABase, AOptions.MaxFlickering(), 0);
  mixes.FillCaches();
  std::unique_ptr<TCvImage> trial = TCvImage::CreateCopy(AImage);
  trial->DitherInPlace(ACancel, AOptions, &mixes, false, 0, 0);
  // Entry [i][j] with j < i repeats the colour of [j][i], which comes
  // first: counting each colour at its first entry keeps every count at i <= j.
  const auto key = [](const TCvStdRGBColor& C) { return (uint32_t(C.R) << 16) | (uint32_t(C.G) << 8) | C.B; };
  std::unordered_map<uint32_t, int32_t> first;
  // emplace keeps the first index when two mixes share a colour, which is what the comment above
  // relies on.
  for (int32_t k = 0; k < mixes.Count(); ++k) first.emplace(key(mixes.GetStdRGB(k)), k);
  const size_t width = size_t(trial->Width());
  for (int32_t y = 0; y < trial->Height(); ++y) {
    CheckAbort(ACancel);
    const TCvColor* row = trial->PixelData() + size_t(y) * width;
    for (size_t x = 0; x < width; ++x) {
      const auto found = first.find(key(row[x].GetStdRGB()));
      // A pixel colour that no mix has is raised as an internal error rather than being skipped.
      if (found == first.end()) RaiseInternalError();
      // Mix index k counts as pair (k / n, k % n). With n = 5, k = 7 counts towards row 1, column
      // 2.
      ++AHistogram[size_t(found->second / n)][size_t(found->second % n)];
    }
  }
}

void ChoosePairPalette(TCvPairHistogram& AHistogram, int32_t AMaxCount, const TCvPalette256& ABase,
                       TCvPalette256& ATarget) {
  // Entries already in ATarget, such as fixed colours, stay where they are and are left out of the
  // final sort.
  const int32_t formerCount = ATarget.Count();
  // Pairs past the base score only their diagonal, which an earlier pair
  // with ink 0 matches: scanning the base's pairs chooses the same.
  const int32_t n = std::min(ABase.Count(), CPCInkCount);
  while (ATarget.Count() < AMaxCount) {
    int32_t bestI = -1, bestJ = -1;
    int64_t bestScore = 0;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = i + 1; j < n; ++j) {
        // A pair scores its two solid colours plus their mix. For example, [0][0]=5, [0][1]=2,
        // [1][1]=1, [0][2]=0, [2][2]=7 and [1][2]=4 give 8, 12 and 12 for (0,1), (0,2) and (1,2).
        // The strict > keeps (0,2).
        const int64_t score = int64_t(AHistogram[size_t(i)][size_t(i)]) + AHistogram[size_t(i)][size_t(j)] +
                              AHistogram[size_t(j)][size_t(j)];
        if (bestI < 0 || score > bestScore) {
          bestI = i;
          bestJ = j;
          bestScore = score;
        }
      }
    // Stops once every remaining pair scores zero, even if ATarget is still short of AMaxCount.
    if (bestI < 0 || bestScore == 0) break;
    // The more used solid colour goes in first. In the example above [2][2]=7 beats [0][0]=5, so
    // ink 2 is added, then ink 0. Colours already present are not added again.
    const bool jFirst = AHistogram[size_t(bestJ)][size_t(bestJ)] > AHistogram[size_t(bestI)][size_t(bestI)];
    ATarget.IndexOfOrAddStdRGB(ABase.GetStdRGB(jFirst ? bestJ : bestI));
    if (ATarget.Count() < AMaxCount) ATarget.IndexOfOrAddStdRGB(ABase.GetStdRGB(jFirst ? bestI : bestJ));
    // Consumed even when it added nothing, so the loop always ends.
    AHistogram[size_t(bestI)][size_t(bestI)] = 0;
    AHistogram[size_t(bestI)][size_t(bestJ)] = 0;
    AHistogram[size_t(bestJ)][size_t(bestJ)] = 0;
  }
  // Only the entries added by this call are sorted by luminance.
  ATarget.SortByLuminance(formerCount);
}

// ---------------------------------------------------------------------------
// Conversions

namespace {

using M = TCvPaletteMode;

TCvStreamList& EnsureList(TCvStreamListPtr& AStreams) {
  // Created on first use, so callers may pass an empty pointer.
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  return *AStreams;
}


template <class TScreen>
std::unique_ptr<TCvBitmapData> ScreenOver(TCvAmstradCPCStream& AStream, const TBitmap32& ABitmap32) {
  // The screen spans the stream's body and therefore must not outlive the stream.
  return std::make_unique<TScreen>(ABitmap32.Width(), ABitmap32.Height(), AStream.GetBody());
}

// What a mode 0 or 1 conversion needs to know of its screen.
struct TCvCPCColorMode {
  // Written into the file as the mode byte or the loader's mode token.
  uint8_t Mode;  // 0 or 1
  // 16 for mode 0 and 4 for mode 1. This is the pen count that quantisation and the palette checks
  // use.
  int32_t Pens;
  // Chooses the overscan stream with its CPC Plus option instead of the standard 16384-byte
  // screen.
  bool Overscan;
  // Builds the matching screen class over a stream's body.
  std::unique_ptr<TCvBitmapData> (*Screen)(TCvAmstradCPCStream&, const TBitmap32&);
};

// The four records that the colour-mode engines' Convert methods pass to ConvertColorMode.
const TCvCPCColorMode Mode0{0, 16, false, &ScreenOver<TCvAmstradCPCMode0Screen>};
const TCvCPCColorMode Mode0Ex{0, 16, true, &ScreenOver<TCvAmstradCPCMode0ExScreen>};
const TCvCPCColorMode Mode1{1, 4, false, &ScreenOver<TCvAmstradCPCMode1Screen>};
const TCvCPCColorMode Mode1Ex{1, 4, true, &ScreenOver<TCvAmstradCPCMode1ExScreen>};

// The screen file over the pens of APalette, added to the list, and the
// screen over its body.
std::unique_ptr<TCvBitmapData> AddScreenStream(const TCvCPCColorMode& AMode, const TCvPalette& ABase,
                                               const TCvPalette256& APalette, const TCvDestEngineOptions& AOptions,
                                               const TBitmap32& ABitmap32, TCvStreamListPtr& AStreams) {
  std::unique_ptr<TCvAmstradCPCStream> stream;
  // Only overscan files take a CPC Plus palette. plus requires Overscan, so on the standard path
  // ABase is always the ink palette and the reference cast holds.
  if (AMode.Overscan)
    stream = std::make_unique<TCvAmstradCPCScrExStream>(AMode.Mode, ABase, APalette, AOptions.FillColor());
  else
    stream = std::make_unique<TCvAmstradCPCScrStream>(AMode.Mode, dynamic_cast<const TCvPalette256&>(ABase),
                                                      APalette, AOptions.FillColor());
  // The screen is built before the stream moves into the list. Moving the unique_ptr keeps the
  // same object, so the body span stays valid.
  std::unique_ptr<TCvBitmapData> screen = AMode.Screen(*stream, ABitmap32);
  EnsureList(AStreams).AddStream(std::move(stream));
  return screen;
}

std::unique_ptr<TCvBitmap> ConvertColorMode(const TCvCPCColorMode& AMode, const std::atomic<bool>* ACancel,
                                            const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions,
                                            TCvDestProgress* AProgress, TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  // CPC Plus colours apply only when both the file is overscan and the palette type is CPC Plus.
  const bool plus = AMode.Overscan && options.PaletteType() == TCvPaletteType::ptCPCPlus;
  // The CPC Plus colours cannot be picked by hand.
  if (plus && options.PaletteMode() == M::pmCustom) options.SetPaletteMode(M::pmColor);
  const M mode = options.PaletteMode();
  const int32_t pens = AMode.Pens;
  // Bright modes apply only to four-pen mode 1. With mode 0 they fall through to the internal
  // error in the colour case.
  const bool bright = AMode.Pens == 4 && (mode == M::pmColorBright || mode == M::pmColorBrightBruteforce);
  // These are the modes that take the pens from the fixed palette, so that palette is checked
  // against the pen count first.
  if (mode == M::pmColorBright || mode == M::pmColor || mode == M::pmCustom) CheckFixedPalette(options, pens);

  // The colours the pens come from: the 27 inks, or the 4096 CPC Plus colours.
  TCvPalette256 inks;
  std::unique_ptr<TCvPaletteRGB> plusColors;
  const TCvPalette* base = &inks;
  if (plus) {
    // In grey mode, plusColors also provides the grey palette that the pmGray case selects from.
    plusColors = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, mode == M::pmGray);
    base = plusColors.get();
  } else {
    GetAmstradCPCPalette(inks, options.PaletteType());
  }
  // The file names its pens' colours by ink (or CPC Plus colour) number.
  if (plus)
    CheckFixedColors(options, *TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false));
  else
    CheckFixedColors(options, inks);

  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();
  std::unique_ptr<TCvBitmap> result;
  switch (mode) {
    case M::pmBlackWhite: {
      // The overscan form resets main to the first and last entries of the base. The standard
      // screen keeps what UpdatePalette put in main.
      if (AMode.Overscan) {
        main->Clear();
        if (plus) {
          main->AddStdRGB(base->GetStdRGB(0));
          main->AddStdRGB(base->GetStdRGB(base->GetCount() - 1));
        } else {
          main->AddColor(*inks.PColors(0));
          main->AddColor(*inks.PColors(CPCInkCount - 1));
        }
      }
      int32_t index0 = 0, index1 = 0;
      // AddColorPair merges main's two colours into the fixed palette, and index0 and index1 come
      // back as the pens that DitherMono uses.
      fixed->AddColorPair(main, pens, index0, index1);
      std::unique_ptr<TCvBitmapData> screen = AddScreenStream(AMode, *base, *fixed, options, ABitmap32, AStreams);
      result = image->DitherMono(ACancel, options, screen.get(), fixed, index0, index1);
      // Afterwards main holds the file's pens, so the result palette matches what was written.
      main->Assign(fixed);
      break;
    }
    case M::pmGray: {
      int32_t index0 = 0, index1 = 0;
      bool ok;
      if (plus) {
        // The caches are filled before SelectPalette searches the grey colours.
        plusColors->GrayPalette()->FillCaches();
        ok = TCvDestEngine::SelectPalette(ACancel, *image, plusColors->GrayPalette(), pens, AOptions, index0, index1);
      } else {
        if (AMode.Overscan) GetAmstradCPCGrayPalette(*main, options.PaletteType());
        ok = TCvDestEngine::SelectPalette(ACancel, *image, main, pens, AOptions, index0, index1);
      }
      // The stream takes its pens from fixed after the selection. If no palette was selected, the
      // picture falls back to the two pens index0 and index1.
      std::unique_ptr<TCvBitmapData> screen = AddScreenStream(AMode, *base, *fixed, options, ABitmap32, AStreams);
      if (ok) {
        // Mode 0 overscan fits the inks' grey range even for ordered dithering.
        if (AMode.Overscan && AMode.Pens == 16 && !plus)
          image->FitToPaletteRange(*main);
        else
          image->FitToOptionsPalette(options);
        result = image->DitherToPalette(ACancel, options, screen.get(), main, fixed);
      } else {
        result = image->DitherMono(ACancel, options, screen.get(), fixed, index0, index1);
      }
      main->Assign(fixed);
      break;
    }
    case M::pmColorBright:
    case M::pmColorBrightBruteforce:
    case M::pmColor:
    case M::pmCustom: {
      if (mode != M::pmColor && mode != M::pmCustom && !bright) RaiseInternalError();
      // Bright candidates are the corner inks, or FillCorners16's set of the CPC Plus colours.
      // Quantising picks pens from them, and the brute-force mode tries sets through
      // FindBestPalette.
      if (bright) {
        TCvPalette256 candidates;
        if (plus)
          candidates.FillCorners16(base);
        else
          GetAmstradCPCCornerPalette(candidates, options.PaletteType());
        if (mode == M::pmColorBright)
          TCvDestEngine::QuantizePalette(ACancel, *image, &candidates, pens, AOptions);
        else
          TCvDestEngine::FindBestPalette(ACancel, *image, &candidates, AProgress, AOptions);
      } else {
        // Otherwise the pens are quantised from every ink, or from every CPC Plus colour.
        TCvDestEngine::QuantizePalette(ACancel, *image, base, pens, AOptions);
      }
      // The stream is built only now, once main holds the chosen pens. Dithering then uses main
      // alone, with no fixed palette.
      std::unique_ptr<TCvBitmapData> screen = AddScreenStream(AMode, *base, *main, options, ABitmap32, AStreams);
      image->FitToOptionsPalette(options);
      result = image->DitherToPalette(ACancel, options, screen.get(), main, nullptr);
      break;
    }
    default: RaiseInternalError();
  }
  return result;
}

enum class TCvCPCMode2Form : uint8_t { Standard, Overscan, HGB };

std::unique_ptr<TCvBitmap> ConvertMode2(TCvCPCMode2Form AForm, const std::atomic<bool>* ACancel,
                                        const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions,
                                        TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  TCvPalette256 inks;
  GetAmstradCPCPalette(inks, options.PaletteType());
  TCvPalette256* main = options.GetPalette();
  // Mode 2 always uses the black-and-white inks of the palette type, whatever the palette mode.
  GetAmstradCPCBlackWhitePalette(*main, options.PaletteType());
  std::unique_ptr<TCvBitmapData> screen;
  const int32_t width = ABitmap32.Width(), height = ABitmap32.Height();
  switch (AForm) {
    case TCvCPCMode2Form::Standard: {
      auto stream = std::make_unique<TCvAmstradCPCScrStream>(2, inks, *main, options.FillColor());
      screen = std::make_unique<TCvAmstradCPCMode2Screen>(width, height, stream->GetBody());
      EnsureList(AStreams).AddStream(std::move(stream));
      break;
    }
    case TCvCPCMode2Form::Overscan: {
      auto stream = std::make_unique<TCvAmstradCPCScrExStream>(2, inks, *main, options.FillColor());
      screen = std::make_unique<TCvAmstradCPCMode2ExScreen>(width, height, stream->GetBody());
      EnsureList(AStreams).AddStream(std::move(stream));
      break;
    }
    case TCvCPCMode2Form::HGB:
      // An HGB body is 16384 bytes. It goes either behind an AMSDOS header or into a bare stream
      // taken from the list.
      if (options.AmsdosHeader()) {
        auto stream = std::make_unique<TCvAmstradCPCStream>("hgb", 0, 16384, 0, 2);
        screen = std::make_unique<TCvAmstradCPCMode2HGBScreen>(width, height, stream->GetBody());
        EnsureList(AStreams).AddStream(std::move(stream));
      } else {
        TCvStream* stream = EnsureList(AStreams).Add("hgb", 16384);
        screen = std::make_unique<TCvAmstradCPCMode2HGBScreen>(width, height,
                                                               std::span<uint8_t>(stream->Memory(), 16384));
      }
      break;
  }
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  // Pen 1 where the dithered luminance is at least one half.
  return image->DitherMono(ACancel, options, screen.get(), nullptr, 0, 1);
}

// What a two-frame conversion needs to know of its frames.
struct TCvCPCTwoFrameMode {
  uint8_t ModeCode;  // of the ".pph" header
  // Pens per frame. The pair codes then range up to Pens * Pens.
  int32_t Pens;
  // The width written into the ".pph" header, taken from this record rather than from the bitmap.
  uint16_t HeaderWidth;
};

const TCvCPCTwoFrameMode ModeB0{4, 16, 384};
const TCvCPCTwoFrameMode ModeB1{5, 4, 384};

// Each of the "eve" and "odd" frames is 0x6600 = 26112 bytes.
constexpr uint16_t FrameLength = 0x6600;

// B0: the 16 pens that the pairs of a trial flicker dithering use most,
// after the fixed colours (and, in the custom mode, the chosen inks).
void ChooseB0Pens(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions, const TCvImage& AImage,
                  const TCvPalette256& AInks) {
  constexpr int32_t pens = 16;
  TCvPalette256* main = AOptions.GetPalette();
  const TCvPalette256* fixed = AOptions.GetFixedPalette();
  const int32_t fixedCount = fixed->Count();
  const bool custom = AOptions.PaletteMode() == M::pmCustom;
  TCvPairHistogram histogram;
  // Custom mode with room left: candidates are the fixed colours plus the masked inks, sorted
  // after the fixed ones. Exactly 16 candidates are used as they are. More than 16 are cut down by
  // pair usage, starting from fixed. Fewer than 16 are topped up from all inks.
  if (custom && fixedCount < pens) {
    TCvPalette256 candidates(*fixed);
    for (int32_t k = 0; k < CPCInkCount; ++k)
      if (AOptions.ColorMask().test(size_t(k))) candidates.IndexOfOrAddStdRGB(AInks.GetStdRGB(k));
    candidates.SortByLuminance(fixedCount);
    if (candidates.Count() == pens) {
      main->Assign(&candidates);
    } else if (candidates.Count() > pens) {
      BuildPairHistogram(ACancel, AOptions, AImage, candidates, histogram);
      main->Assign(fixed);
      ChoosePairPalette(histogram, pens, candidates, *main);
    } else {
      BuildPairHistogram(ACancel, AOptions, AImage, AInks, histogram);
      main->Assign(&candidates);
      ChoosePairPalette(histogram, pens, AInks, *main);
    }
  } else if (fixedCount == pens) {
    main->Assign(fixed);
  } else if (fixedCount > pens) {
    BuildPairHistogram(ACancel, AOptions, AImage, *fixed, histogram);
    main->Clear();
    ChoosePairPalette(histogram, pens, *fixed, *main);
  } else {
    BuildPairHistogram(ACancel, AOptions, AImage, AInks, histogram);
    main->Assign(fixed);
    ChoosePairPalette(histogram, pens, AInks, *main);
  }
  // In custom mode the pens after the fixed ones are re-sorted by luminance across all added
  // sources.
  if (custom) main->SortByLuminance(fixedCount);
}

// B1: four pens by quantisation or by trying every set of corner inks.
void ChooseB1Pens(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions, TCvImage& AImage,
                  const TCvPalette256& AInks, TCvDestProgress* AProgress) {
  constexpr int32_t pens = 4;
  const M mode = AOptions.PaletteMode();
  TCvPalette256* main = AOptions.GetPalette();
  const TCvPalette256* fixed = AOptions.GetFixedPalette();
  // The same pen-count check as in ConvertColorMode, for the modes that take pens from the fixed
  // palette.
  if (mode == M::pmColorBright || mode == M::pmColor || mode == M::pmCustom) CheckFixedPalette(AOptions, pens);
  TCvPalette256 corners;
  GetAmstradCPCCornerPalette(corners, AOptions.PaletteType());
  TCvQuantization quantization;
  switch (mode) {
    case M::pmColorBright:
      // The fixed colours join the corner inks, so quantising may keep them.
      corners.AddUniqueColors(fixed);
      quantization.QuantizeImage(ACancel, &AImage, pens, false, main, fixed, &corners);
      break;
    case M::pmColorBrightBruteforce:
      // Tries sets of corner inks as frame pairs instead of quantising a single set.
      TCvDestEngine::FindBestGigascreenPalette(ACancel, AImage, &corners, AProgress, &AOptions);
      break;
    case M::pmColor: quantization.QuantizeImage(ACancel, &AImage, pens, false, main, fixed, &AInks); break;
    case M::pmCustom:
      quantization.QuantizeImageWithMask(ACancel, &AImage, pens, false, main, fixed, &AInks, AOptions.ColorMask());
      break;
    default: RaiseInternalError();
  }
}

std::unique_ptr<TCvBitmap> ConvertTwoFrames(const TCvCPCTwoFrameMode& AMode, const std::atomic<bool>* ACancel,
                                            const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions,
                                            TCvDestProgress* AProgress, TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  const M mode = options.PaletteMode();
  const bool b0 = AMode.Pens == 16;
  // B0 accepts only grey, colour and custom. B1's modes are checked in ChooseB1Pens, which raises
  // on any others.
  if (b0 && mode != M::pmGray && mode != M::pmColor && mode != M::pmCustom) RaiseInternalError();
  TCvPalette256 inks;
  GetAmstradCPCPalette(inks, options.PaletteType());
  CheckFixedColors(options, inks);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();

  // The pens the frame files hold, and in grey the palette that the pair
  // codes refer to.
  const TCvPalette256* pens = main;
  const TCvPalette256* framePalette = nullptr;
  if (mode == M::pmGray) {
    // Grey mode extends the fixed palette from main up to the frame's pen count. Both the file and
    // the pair codes then use that palette.
    options.SetGrayPalette(true);
    int32_t dark = 0, bright = 0;
    fixed->ExtendFromPalette(main, AMode.Pens, dark, bright);
    pens = fixed;
    framePalette = fixed;
  } else if (b0) {
    ChooseB0Pens(ACancel, options, *image, inks);
  } else {
    ChooseB1Pens(ACancel, options, *image, inks, AProgress);
  }
  TCvPalette256 mixes;
  // The mixes are built from the pens just chosen, so the dithering below codes pixels as pairs of
  // them.
  mixes.BuildMixes(main, options.MaxFlickering(), 0);

  // The ".pph" header gets the record's width, the options' height, the inks and the final pens.
  auto pph = std::make_unique<TCvAmstradCPCPphStream>(AMode.ModeCode, AMode.HeaderWidth,
                                                      uint16_t(options.GetHeight()), inks, *pens);
  // Both frames load at 0x4000 and are written as sub-streams of the ".pph" file.
  auto eve = std::make_unique<TCvAmstradCPCStream>("eve", 0x4000, FrameLength, 0, 2);
  auto odd = std::make_unique<TCvAmstradCPCStream>("odd", 0x4000, FrameLength, 0, 2);
  const int32_t width = ABitmap32.Width(), height = ABitmap32.Height();
  std::unique_ptr<TCvBitmapData> screen;
  // pens->Count() becomes the divisor that splits pair codes between the two frames.
  if (b0)
    screen = std::make_unique<TCvAmstradCPCModeB0Screen>(width, height, eve->GetBody(), odd->GetBody(), pens->Count());
  else
    screen = std::make_unique<TCvAmstradCPCModeB1Screen>(width, height, eve->GetBody(), odd->GetBody(), pens->Count());
  // The frames are moved only after the screen spans their bodies. Moving the unique_ptrs keeps
  // the same objects, so those spans stay valid.
  pph->AddSubStream(std::move(eve));
  pph->AddSubStream(std::move(odd));
  EnsureList(AStreams).AddStream(std::move(pph));

  image->FitToGivenPalette(options, mixes);
  // The dithering writes pair codes into both frames through the screen.
  std::unique_ptr<TCvBitmap> result = image->DitherFlickerPalette(ACancel, options, screen.get(), &mixes, framePalette);
  if (mode == M::pmGray) main->Assign(fixed);

  // The result palette: the pen pairs as a grid of 16 columns and a row
  // per pen, each pair above the diagonal.
  mixes.BuildMixes(main, options.MaxFlickering(), 0);
  // The pen count is taken before Clear empties main.
  const int32_t n = main->Count();
  main->Clear();
  for (int32_t i = 0; i < AMode.Pens; ++i)
    for (int32_t j = 0; j < 16; ++j) {
      // For B1 with n = 4 there are 4 rows of 16 entries. Row 1 holds pairs (1,1) to (1,3) in
      // columns 1 to 3, and every other entry is black and marked Skip.
      if (i < n && j < n && j >= i) {
        main->AddColor(*mixes.PColors(i * n + j));
      } else {
        main->AddRGB(0, 0, 0);
        main->PColors(main->Count() - 1)->Skip = true;
      }
    }
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Engines

#define CV_CPC_ENGINE_CLASS_OPS(NAME, MODE_NAME, OPTIONS)                                        \
  std::string NAME::GetModeName() const { return MODE_NAME; }                                   \
  std::unique_ptr<TCvDestEngineOptions> NAME::CreateOptions() {                                 \
    return TCvDestEngineOptions::Create<OPTIONS>();                                             \
  }

// Mode names and option classes for all nine engines. The option classes set the defaults listed
// above.
CV_CPC_ENGINE_CLASS_OPS(TCvAmstradCPCMode0Engine, "0 160x200x4", TCvAmstradCPCMode0EngineOptions)
CV_CPC_ENGINE_CLASS_OPS(TCvAmstradCPCMode0ExEngine, "0 192x272x4 overscan", TCvAmstradCPCMode0ExEngineOptions)
CV_CPC_ENGINE_CLASS_OPS(TCvAmstradCPCMode1Engine, "1 320x200x2", TCvAmstradCPCMode1EngineOptions)
CV_CPC_ENGINE_CLASS_OPS(TCvAmstradCPCMode1ExEngine, "1 384x272x2 overscan", TCvAmstradCPCMode1ExEngineOptions)
CV_CPC_ENGINE_CLASS_OPS(TCvAmstradCPCMode2Engine, "2 640x200x1", TCvAmstradCPCMode2EngineOptions)
CV_CPC_ENGINE_CLASS_OPS(TCvAmstradCPCMode2ExEngine, "2 768x272x1 overscan", TCvAmstradCPCMode2ExEngineOptions)
CV_CPC_ENGINE_CLASS_OPS(TCvAmstradCPCMode2HGBEngine, "2 512x256x1", TCvAmstradCPCMode2HGBEngineOptions)
CV_CPC_ENGINE_CLASS_OPS(TCvAmstradCPCModeB0Engine, "B0 192x272x8", TCvAmstradCPCModeB0EngineOptions)
CV_CPC_ENGINE_CLASS_OPS(TCvAmstradCPCModeB1Engine, "B1 384x272x4", TCvAmstradCPCModeB1EngineOptions)

#undef CV_CPC_ENGINE_CLASS_OPS

#define CV_CPC_COLOR_CONVERT(NAME, MODE)                                                                          \
  std::unique_ptr<TCvBitmap> NAME::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,         \
                                           const TCvPalette256*, const TCvPalette256*,                           \
                                           TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,           \
                                           TCvStreamListPtr& AStreams) const {                                   \
    return ConvertColorMode(MODE, ACancel, ABitmap32, AOptions, AProgress, AStreams);                            \
  }

CV_CPC_COLOR_CONVERT(TCvAmstradCPCMode0Engine, Mode0)
CV_CPC_COLOR_CONVERT(TCvAmstradCPCMode0ExEngine, Mode0Ex)
CV_CPC_COLOR_CONVERT(TCvAmstradCPCMode1Engine, Mode1)
CV_CPC_COLOR_CONVERT(TCvAmstradCPCMode1ExEngine, Mode1Ex)


#undef CV_CPC_COLOR_CONVERT

#define CV_CPC_TWO_FRAME_CONVERT(NAME, MODE)                                                                      \
  std::unique_ptr<TCvBitmap> NAME::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,         \
                                           const TCvPalette256*, const TCvPalette256*,                           \
                                           TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,           \
                                           TCvStreamListPtr& AStreams) const {                                   \
    return ConvertTwoFrames(MODE, ACancel, ABitmap32, AOptions, AProgress, AStreams);                            \
  }

CV_CPC_TWO_FRAME_CONVERT(TCvAmstradCPCModeB0Engine, ModeB0)
CV_CPC_TWO_FRAME_CONVERT(TCvAmstradCPCModeB1Engine, ModeB1)

#undef CV_CPC_TWO_FRAME_CONVERT

#define CV_CPC_MODE2_CONVERT(NAME, FORM)                                                                          \
  std::unique_ptr<TCvBitmap> NAME::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,         \
                                           const TCvPalette256*, const TCvPalette256*,                           \
                                           TCvDestEngineOptions* AOptions, TCvDestProgress*,                     \
                                           TCvStreamListPtr& AStreams) const {                                   \
    return ConvertMode2(TCvCPCMode2Form::FORM, ACancel, ABitmap32, AOptions, AStreams);                          \
  }

CV_CPC_MODE2_CONVERT(TCvAmstradCPCMode2Engine, Standard)
CV_CPC_MODE2_CONVERT(TCvAmstradCPCMode2ExEngine, Overscan)
CV_CPC_MODE2_CONVERT(TCvAmstradCPCMode2HGBEngine, HGB)

#undef CV_CPC_MODE2_CONVERT

}  // namespace CvSavePlatformAmstradCPC

// Registers the nine engines, in the same order as their names above.
void RegisterAmstradCPCEngines() {
  using namespace CvSavePlatformAmstradCPC;
  RegisterDestEngine<TCvAmstradCPCMode0Engine>();
  RegisterDestEngine<TCvAmstradCPCMode0ExEngine>();
  RegisterDestEngine<TCvAmstradCPCMode1Engine>();
  RegisterDestEngine<TCvAmstradCPCMode1ExEngine>();
  RegisterDestEngine<TCvAmstradCPCMode2Engine>();
  RegisterDestEngine<TCvAmstradCPCMode2ExEngine>();
  RegisterDestEngine<TCvAmstradCPCMode2HGBEngine>();
  RegisterDestEngine<TCvAmstradCPCModeB0Engine>();
  RegisterDestEngine<TCvAmstradCPCModeB1Engine>();
}
