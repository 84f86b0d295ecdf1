/*
 * Reads BK-0010/0011 screen dumps: 2-bit screens of 256 x 256 and 1-bit screens of 512 x 256, both
 * 64 bytes a line, alone or with a palette number, a palette number per line, a second screen, or
 * a load header. Each reader's static Detect accepts a file only at its exact size, also checking
 * trailing palette numbers or header bytes for some, and adds the extension as further evidence.
 * The constructor sets geometry and name suffix, and Load decodes with the base class's Load2bpp
 * or Load1bpp or with its own loop. FPixels is a view that begins at the first pixel byte, so
 * every loader indexes the screen from 0.
 */
#include "platforms/eastern/CvOpenPlatformBK0010.h"

#include <string>

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformBK0010.h"

namespace CvOpenPlatformBK0010 {

using namespace CvPlatformBK0010;

namespace {

// Bytes per screen line in both modes: 256 pixels at 2 bits or 512 pixels at 1 bit each make 64
// bytes.
constexpr int64_t BKOpenLineBytes = 64;
constexpr int64_t BKOpenScreenSize = BKScreenSize;

// Evidence once a size test has passed: ExactSize always, and Extension when the file's extension
// equals AExtension. Every caller returns early on a wrong size first.
TCvDetectResult BKSizeEvidence(TCvLoadSource& ASource, const char* AExtension) {
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == AExtension) result |= TCvDetectFlag::Extension;
  return result;
}

// A .bin file is exactly a header of BKBinHeaderSize bytes plus one screen, and its first four
// bytes must equal these fixed values. The size test comes first, so the header is only read from
// a file that holds it whole.
bool BKBinHeaderOk(TCvLoadSource& ASource) {
  if (ASource.Size() != BKOpenScreenSize + BKBinHeaderSize) return false;
  const uint8_t* header = ASource.Bytes().Ptr(0, BKBinHeaderSize);
  return header[0] == 0x40 && header[1] == 0x00 && header[2] == 0x40 && header[3] == 0x00;
}

// Both .bin readers use this test, so a matching file is offered as colour and as black and white
// with equal evidence; Content is added because the header bytes matched.
TCvDetectResult BKBinDetect(TCvLoadSource& ASource) {
  if (!BKBinHeaderOk(ASource)) return {};
  return BKSizeEvidence(ASource, ".bin") | TCvDetectFlag::Content;
}

// The 2-bit value of pixel X of a line: words of eight pixels, little-endian,
// the leftmost in the lowest bits.
int32_t BK2bppValue(const uint8_t* ALine, int32_t X) {
  // For X = 10 the word is bytes 2 and 3 of the line, and the value is its bits 4 and 5.
  const uint16_t word = uint16_t(ALine[(X / 8) * 2] | (ALine[(X / 8) * 2 + 1] << 8));
  return (word >> (2 * (X % 8))) & 3;
}

}  // namespace

// APixelOffset skips a leading header (BKBinHeaderSize for the .bin readers, 0 by default), so
// offset 0 of FPixels is the first pixel byte.
TCvBaseBK0010SourceEngine::TCvBaseBK0010SourceEngine(TCvLoadSource& ASource, int64_t APixelOffset)
    : TCvSourceEngine(ASource), FPixels(ASource.Bytes().From(APixelOffset)) {
  FPlatformName = "BK-0011";
}

void TCvBaseBK0010SourceEngine::Set2bppGeometry() {
  FWidth = 256;
  FHeight = 256;
  FBits = 2;
  FDefaultPixelAspect = TCvPixelAspect::pa4x3;
}

void TCvBaseBK0010SourceEngine::Set1bppGeometry() {
  FWidth = 512;
  FHeight = 256;
  FBits = 1;
  FDefaultPixelAspect = TCvPixelAspect::pa2x3;
}

std::unique_ptr<TCvBitmap> TCvBaseBK0010SourceEngine::Load2bpp(uint8_t APaletteNumber) {
  // The number counts from 0 here but from 1 for GetBK0011Palette; a number out of range is
  // refused before any palette is read, which matters when a reader is chosen without Detect.
  if (APaletteNumber >= BK0011PaletteCount) RaiseOSError(13);
  GetBK0011Palette(APaletteNumber + 1, *FPalette);
  FPaletteColumns = 4;
  const uint8_t* screen = FPixels.Ptr(0, BKOpenScreenSize);
  auto bitmap = std::make_unique<TCvBitmap4>(256, 256, FPalette.get());
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) bitmap->SetPixel(x, y, BK2bppValue(screen + y * BKOpenLineBytes, x));
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvBaseBK0010SourceEngine::Load1bpp() {
  SetBlackWhitePalette(false);
  const uint8_t* screen = FPixels.Ptr(0, BKOpenScreenSize);
  auto bitmap = std::make_unique<TCvBitmap1>(512, 256, FPalette.get());
  // Bits are taken lowest first: pixel x = 10 is bit 2 of byte 1 of its line.
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 512; ++x) bitmap->SetPixel(x, y, (screen[y * BKOpenLineBytes + x / 8] >> (x % 8)) & 1);
  return bitmap;
}

// ---------------------------------------------------------------------------
// Four colours, one palette

TCvBK0010BKSSourceEngine::TCvBK0010BKSSourceEngine(TCvLoadSource& ASource) : TCvBaseBK0010SourceEngine(ASource) {
  Set2bppGeometry();
  FDefaultExtension = ".bks";
  // The byte after the screen is the palette number: a 3 there gives " palette 3 image".
  FSuffix = " palette " + std::to_string(int(ASource.Bytes().Byte(BKOpenScreenSize))) + " image";
}

// One screen plus one byte, and that byte must be a valid palette number, or the file is left to
// other readers.
TCvDetectResult TCvBK0010BKSSourceEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != BKOpenScreenSize + 1 || ASource.Bytes().Byte(BKOpenScreenSize) >= BK0011PaletteCount)
    return {};
  return BKSizeEvidence(ASource, ".bks");
}

std::unique_ptr<TCvBitmap> TCvBK0010BKSSourceEngine::Load() {
  return Load2bpp(Source().Bytes().Byte(BKOpenScreenSize));
}

// ---------------------------------------------------------------------------
// A palette per line

TCvBK0010BKSPCHGSourceEngine::TCvBK0010BKSPCHGSourceEngine(TCvLoadSource& ASource)
    : TCvBaseBK0010SourceEngine(ASource) {
  Set2bppGeometry();
  FDefaultExtension = ".bks";
  FSuffix = " PCHG image";
}

TCvDetectResult TCvBK0010BKSPCHGSourceEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != BKOpenScreenSize + 256) return {};
  const uint8_t* lines = ASource.Bytes().Ptr(BKOpenScreenSize, 256);
  for (int32_t y = 0; y < 256; ++y)
    if (lines[y] >= BK0011PaletteCount) return {};
  return BKSizeEvidence(ASource, ".bks");
}

std::unique_ptr<TCvBitmap> TCvBK0010BKSPCHGSourceEngine::Load() {
  // FPalette gets the colours of all BK-0011 palettes; each line's four colours are then found in
  // it by standard RGB.
  GetBK0011AllPalettes(*FPalette);
  CreatePalette2();
  const uint8_t* screen = FPixels.Ptr(0, BKOpenScreenSize + 256);
  std::unique_ptr<TCvBitmap> bitmap;
  // Once the combined palette has more than 16 colours, a 4-bit index cannot reach them all, so an
  // 8-bit picture is used.
  if (FPalette->Count() > 16)
    bitmap = std::make_unique<TCvBitmap8>(256, 256, FPalette.get());
  else
    bitmap = std::make_unique<TCvBitmap4>(256, 256, FPalette.get());
  for (int32_t y = 0; y < 256; ++y) {
    const uint8_t number = screen[BKOpenScreenSize + y];
    if (number >= BK0011PaletteCount) RaiseOSError(13);
    GetBK0011Palette(number + 1, *FPalette2);
    int32_t slots[4];
    for (int32_t v = 0; v < 4; ++v) {
      // Palette entry v of this line maps to its slot in the combined palette; a colour missing
      // from it is an internal error, not bad data.
      slots[v] = FPalette->IndexOfStdRGB(FPalette2->GetStdRGB(v));
      if (slots[v] < 0) RaiseInternalError();
    }
    // The same 2-bit value can show different colours on different lines, since each line uses its
    // own four slots.
    for (int32_t x = 0; x < 256; ++x) bitmap->SetPixel(x, y, slots[BK2bppValue(screen + y * BKOpenLineBytes, x)]);
  }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Two four-colour frames

TCvBK0010BKSExSourceEngine::TCvBK0010BKSExSourceEngine(TCvLoadSource& ASource)
    : TCvBaseBK0010SourceEngine(ASource) {
  Set2bppGeometry();
  FFrameCount = 2;
  FDefaultExtension = ".bks";
  const int a = ASource.Bytes().Byte(2 * BKOpenScreenSize), b = ASource.Bytes().Byte(2 * BKOpenScreenSize + 1);
  // Equal numbers print once: 3 and 3 give " palette 3 image", 3 and 5 give " palette 3/5 image".
  FSuffix = " palette " + std::to_string(a) + (a == b ? std::string() : "/" + std::to_string(b)) + " image";
}

TCvDetectResult TCvBK0010BKSExSourceEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 2 * BKOpenScreenSize + 2) return {};
  const uint8_t* numbers = ASource.Bytes().Ptr(2 * BKOpenScreenSize, 2);
  if (numbers[0] >= BK0011PaletteCount || numbers[1] >= BK0011PaletteCount) return {};
  return BKSizeEvidence(ASource, ".bks");
}

std::unique_ptr<TCvBitmap> TCvBK0010BKSExSourceEngine::Load() {
  const uint8_t* data = FPixels.Ptr(0, 2 * BKOpenScreenSize + 2);
  const uint8_t a = data[2 * BKOpenScreenSize], b = data[2 * BKOpenScreenSize + 1];
  if (a >= BK0011PaletteCount || b >= BK0011PaletteCount) RaiseOSError(13);
  TCvPalette256 paletteA, paletteB;
  GetBK0011Palette(a + 1, paletteA);
  GetBK0011Palette(b + 1, paletteB);
  // Sixteen blended colours: entry i * 4 + j averages colour i of the first palette and colour j
  // of the second in linear RGB, and entries with j < i are flagged Skip.
  FPalette->Clear();
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t j = 0; j < 4; ++j) {
      FPalette->AddLinRGB(LinRGBAverage(paletteA.GetLinRGB(i), paletteB.GetLinRGB(j)));
      FPalette->PColors(i * 4 + j)->Skip = j < i;
    }
  FPaletteColumns = 4;
  auto bitmap = std::make_unique<TCvBitmap4>(256, 256, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(&paletteA);
  TCvBitmap* frame2 = bitmap->AddFrame(&paletteB);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      const int32_t p = BK2bppValue(data + y * BKOpenLineBytes, x);
      const int32_t q = BK2bppValue(data + BKOpenScreenSize + y * BKOpenLineBytes, x);
      // The composite pairs both values: 2 in the first screen and 1 in the second give entry 9,
      // the blend of colour 2 of palette a with colour 1 of palette b.
      bitmap->SetPixel(x, y, p * 4 + q);
      frame1->SetPixel(x, y, p);
      frame2->SetPixel(x, y, q);
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Black and white

TCvBK0010BKSBWSourceEngine::TCvBK0010BKSBWSourceEngine(TCvLoadSource& ASource)
    : TCvBaseBK0010SourceEngine(ASource) {
  Set1bppGeometry();
  FDefaultExtension = ".bks";
  FSuffix = " B/W image";
}

// Same test as the .pic reader for a one-screen file; only the extension evidence tells the two
// apart.
TCvDetectResult TCvBK0010BKSBWSourceEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != BKOpenScreenSize) return {};
  return BKSizeEvidence(ASource, ".bks");
}

std::unique_ptr<TCvBitmap> TCvBK0010BKSBWSourceEngine::Load() { return Load1bpp(); }

TCvBK0010BKSBWExSourceEngine::TCvBK0010BKSBWExSourceEngine(TCvLoadSource& ASource)
    : TCvBaseBK0010SourceEngine(ASource) {
  Set1bppGeometry();
  FFrameCount = 2;
  FDefaultExtension = ".bks";
  FSuffix = " B/W image";
}

TCvDetectResult TCvBK0010BKSBWExSourceEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 2 * BKOpenScreenSize) return {};
  return BKSizeEvidence(ASource, ".bks");
}

std::unique_ptr<TCvBitmap> TCvBK0010BKSBWExSourceEngine::Load() {
  SetBlackWhiteGigascreenPalette();
  const uint8_t* data = FPixels.Ptr(0, 2 * BKOpenScreenSize);
  auto bitmap = std::make_unique<TCvBitmap4>(512, 256, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  // Byte c of a line in the first screen and the same byte in the second are put together as eight
  // pixels at column c; 64 columns make the 512 pixels.
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t c = 0; c < 64; ++c) {
      const int64_t at = y * BKOpenLineBytes + c;
      PutBytePair1bppLsbFirst(*bitmap, frame1, frame2, data[at], data[BKOpenScreenSize + at], c, y, 8);
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// ".pic" and ".bin"

TCvBK0010PICSourceEngine::TCvBK0010PICSourceEngine(TCvLoadSource& ASource) : TCvBaseBK0010SourceEngine(ASource) {
  Set2bppGeometry();
  FDefaultExtension = ".pic";
  FSuffix = " palette 0 image";
}

TCvDetectResult TCvBK0010PICSourceEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != BKOpenScreenSize) return {};
  return BKSizeEvidence(ASource, ".pic");
}

// The .pic file carries no palette number, so palette 0 is always used.
std::unique_ptr<TCvBitmap> TCvBK0010PICSourceEngine::Load() { return Load2bpp(0); }

TCvBK0010BINSourceEngine::TCvBK0010BINSourceEngine(TCvLoadSource& ASource)
    : TCvBaseBK0010SourceEngine(ASource, BKBinHeaderSize) {
  Set2bppGeometry();
  FDefaultExtension = ".bin";
  FSuffix = " palette 0 image";
}

TCvDetectResult TCvBK0010BINSourceEngine::Detect(TCvLoadSource& ASource) { return BKBinDetect(ASource); }

std::unique_ptr<TCvBitmap> TCvBK0010BINSourceEngine::Load() { return Load2bpp(0); }

TCvBK0010BINBWSourceEngine::TCvBK0010BINBWSourceEngine(TCvLoadSource& ASource)
    : TCvBaseBK0010SourceEngine(ASource, BKBinHeaderSize) {
  Set1bppGeometry();
  FDefaultExtension = ".bin";
  FSuffix = " B/W image";
}

TCvDetectResult TCvBK0010BINBWSourceEngine::Detect(TCvLoadSource& ASource) { return BKBinDetect(ASource); }

std::unique_ptr<TCvBitmap> TCvBK0010BINBWSourceEngine::Load() { return Load1bpp(); }

}  // namespace CvOpenPlatformBK0010

void RegisterBK0010SourceEngines() {
  using namespace CvOpenPlatformBK0010;
  RegisterSourceEngine(SourceEngineClass<TCvBK0010BKSSourceEngine>("TCvBK0010BKSSourceEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvBK0010BKSPCHGSourceEngine>("TCvBK0010BKSPCHGSourceEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvBK0010BKSExSourceEngine>("TCvBK0010BKSExSourceEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvBK0010BKSBWSourceEngine>("TCvBK0010BKSBWSourceEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvBK0010BKSBWExSourceEngine>("TCvBK0010BKSBWExSourceEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvBK0010PICSourceEngine>("TCvBK0010PICSourceEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvBK0010BINSourceEngine>("TCvBK0010BINSourceEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvBK0010BINBWSourceEngine>("TCvBK0010BINBWSourceEngine"));
}
