/*
 * Reads BBC Micro screen dumps for modes 0, 1, 2, 4, 5 and 8, two NuLA variants with 16-colour
 * palettes, and LdPic compressed pictures. The base engine holds the shared screen-memory walk:
 * bytes lie in 8-line character cells, and DrawMode0, DrawMode1 and DrawMode2 differ only in how
 * many pixels a byte packs and which bits form each pixel; modes 4, 5 and 8 reuse them at half the
 * width. Each reader's constructor picks the screen bytes and any palette bytes out of the file
 * and sets width, depth and pixel aspects. Detect mostly matches on exact file size plus
 * extension, and Load fills the palette before drawing. LdPic runs one bit-stream decoder twice:
 * in Detect only to validate, and in Load to fill a cached unpacked screen.
 */
#include "platforms/western/CvOpenPlatformBBCMicro.h"

#include <string>

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "platforms/western/CvPlatformBBCMicro.h"

namespace CvOpenPlatformBBCMicro {

namespace {

using namespace CvPlatformBBCMicro;
using F = TCvDetectFlag;
using P = TCvPixelAspect;

// Both sizes are 32 character rows of 8 lines: 80 bytes per line gives 20480, and 40 bytes per
// line gives 10240.
constexpr int32_t BbcLargeScreen = 20480;
constexpr int32_t BbcSmallScreen = 10240;
// Bytes the Mode 1 constructor skips when a file is exactly 768 + 20480 = 21248 bytes long.
constexpr int32_t BbcPreamble = 768;
constexpr int32_t BbcPaletteBytes = 4;
// 16 two-byte NuLA entries (32 bytes) followed by a large screen, 20512 bytes in all.
constexpr int32_t BbcNulaAttrSize = 32 + BbcLargeScreen;
constexpr int32_t BbcMode1Preambled = BbcPreamble + BbcLargeScreen;

// The set is cleared first, so only the listed aspects remain allowed; every caller here passes a
// default taken from its own list.
void BbcSetAspects(TCvPixelAspects& AAspects, TCvPixelAspect& ADefault, std::initializer_list<P> ASet,
                   P AChosen) {
  AAspects.reset();
  for (P a : ASet) AAspects.set(size_t(a));
  ADefault = AChosen;
}

bool BbcExtension(const TCvLoadSource& ASource, std::initializer_list<const char*> AExtensions) {
  for (const char* e : AExtensions)
    if (ASource.Extension() == e) return true;
  return false;
}

// A 4-byte palette: each byte a colour number 0..7.
bool BbcPaletteBytesValid(const TCvByteView& AFile) {
  // Reads bytes 0..3 without a size check, so it is only called on the 20484- and 10244-byte
  // layouts; the 0..7 limit keeps each byte a valid index into the eight-colour palette.
  for (int32_t i = 0; i < BbcPaletteBytes; ++i)
    if (AFile[i] > 7) return false;
  return true;
}

// {8}, with the extension flag when the name has one of AExtensions.
TCvDetectResult BbcSizeEvidence(const TCvLoadSource& ASource, int32_t ASize,
                                std::initializer_list<const char*> AExtensions) {
  // Any other size gives an empty result with no flags, which rejects the file.
  if (ASource.Size() != ASize) return {};
  TCvDetectResult result = F::ExactSize;
  if (BbcExtension(ASource, AExtensions)) result |= F::Extension;
  return result;
}

// The 16 NuLA entries at AEntries, colour by colour in file order.
void BbcAddNuLAColors(TCvPalette256& APalette, const TCvByteView& AEntries) {
  for (int32_t i = 0; i < NuLAColorCount; ++i) {
    uint8_t r, g, b;
    // Each entry is a 16-bit word at byte 2 x i; its levels are multiplied by 17, so a level of 15
    // becomes 255.
    GetNuLAEntryLevels(AEntries.Word(2 * i), r, g, b);
    APalette.AddRGB(uint8_t(r * 17), uint8_t(g * 17), uint8_t(b * 17));
  }
}

// The entry of the attribute file that first names index AIndex, or -1.
int32_t BbcNuLAAttrEntry(const TCvByteView& AFile, int32_t AIndex) {
  // Only the first 16 words are searched. Detect requires every index 0..15 to appear among them,
  // so an accepted file's 16 entries name 16 distinct indices.
  for (int32_t i = 0; i < NuLAColorCount; ++i)
    if (GetNuLAEntryIndex(AFile.Word(2 * i)) == AIndex) return i;
  return -1;
}

}  // namespace

TCvBBCMicroEngine::TCvBBCMicroEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  FPlatformName = "BBC Micro";
  // Every mode draws 256 lines; NuLA mode 2 replaces this with the height in its header.
  FHeight = 256;
}

// The byte of row r, column c, line k is at (r x N + c) x 8 + k.
std::unique_ptr<TCvBitmap> TCvBBCMicroEngine::DrawMode0(const TCvByteView& AData) {
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  const int32_t columns = FWidth / 8;
  // Requests the whole 32-row screen, columns x 256 bytes: 80 x 256 = 20480 for Mode 0.
  const uint8_t* data = AData.Ptr(0, int64_t(columns) * 8 * 32);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c < columns; ++c) {
      const uint8_t b = data[((y / 8) * columns + c) * 8 + y % 8];
      for (int32_t l = 0; l < 8; ++l) bitmap->SetPixel(8 * c + l, y, (b >> (7 - l)) & 1);
    }
  return bitmap;
}

// Mode 4 uses the same layout at width 320, which gives 40 columns and 10240 bytes.
std::unique_ptr<TCvBitmap> TCvBBCMicroEngine::DrawMode4(const TCvByteView& AData) { return DrawMode0(AData); }

std::unique_ptr<TCvBitmap> TCvBBCMicroEngine::DrawMode1(const TCvByteView& AData) {
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  const int32_t columns = FWidth / 4;
  const uint8_t* data = AData.Ptr(0, int64_t(columns) * 8 * 32);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c < columns; ++c) {
      const uint8_t b = data[((y / 8) * columns + c) * 8 + y % 8];
      for (int32_t l = 0; l < 4; ++l)
        bitmap->SetPixel(4 * c + l, y, ((b >> (7 - l)) & 1) * 2 + ((b >> (3 - l)) & 1));
    }
  return bitmap;
}

// Mode 5 has width 160, so 40 columns and 10240 bytes.
std::unique_ptr<TCvBitmap> TCvBBCMicroEngine::DrawMode5(const TCvByteView& AData) { return DrawMode1(AData); }

std::unique_ptr<TCvBitmap> TCvBBCMicroEngine::DrawMode2(const TCvByteView& AData, uint8_t AMask) {
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  const int32_t columns = FWidth / 2;
  const uint8_t* data = AData.Ptr(0, int64_t(columns) * 8 * 32);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c < columns; ++c) {
      const uint8_t b = data[((y / 8) * columns + c) * 8 + y % 8];
      for (int32_t l = 0; l < 2; ++l) {
        // The left pixel uses bits 7, 5, 3, 1 and the right pixel uses bits 6, 4, 2, 0, weighted
        // 8, 4, 2, 1. Example: 0xC0 gives 8 for both pixels.
        const int32_t v = ((b >> (7 - l)) & 1) * 8 + ((b >> (5 - l)) & 1) * 4 + ((b >> (3 - l)) & 1) * 2 +
                          ((b >> (1 - l)) & 1);
        // A mask of 7 drops the weight-8 bit for the eight-colour palettes, so 0xC0 draws colour
        // 0; a mask of 15 keeps all 16 NuLA colours.
        bitmap->SetPixel(2 * c + l, y, v & AMask);
      }
    }
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvBBCMicroEngine::DrawMode8(const TCvByteView& AData, uint8_t AMask) {
  // Mode 8 has width 80, so 40 columns and 10240 bytes.
  return DrawMode2(AData, AMask);
}

// --- Mode 0 ---

TCvBBCMicro0Engine::TCvBBCMicro0Engine(TCvLoadSource& ASource) : TCvBBCMicroEngine(ASource) {
  FScreen = ASource.Bytes();
  FWidth = 640;
  FBits = 1;
  FSuffix = " Mode 0 image";
  FDefaultExtension = ".bb0";
  BbcSetAspects(FPixelAspects, FDefaultPixelAspect, {P::pa1x2, P::pa8x15, P::pa13x24}, P::pa13x24);
}

TCvDetectResult TCvBBCMicro0Engine::Detect(TCvLoadSource& ASource) {
  // The same 20480-byte size as the plain Mode 1 and Mode 2 dumps; only the extension flag tells
  // them apart.
  return BbcSizeEvidence(ASource, BbcLargeScreen, {".bb0", ".as0"});
}

std::unique_ptr<TCvBitmap> TCvBBCMicro0Engine::Load() {
  SetBlackWhitePalette(false);
  return DrawMode0(FScreen);
}

// --- Mode 1 ---

TCvBBCMicro1Engine::TCvBBCMicro1Engine(TCvLoadSource& ASource) : TCvBBCMicroEngine(ASource) {
  const TCvByteView file = ASource.Bytes();
  // Three layouts: a 768-byte preamble to skip, four palette bytes in front, or a bare screen.
  if (file.Size() == BbcMode1Preambled) FScreen = file.From(BbcPreamble);
  else if (file.Size() == BbcLargeScreen + BbcPaletteBytes) {
    FPaletteBytes = file.Sub(0, BbcPaletteBytes);
    FScreen = file.From(BbcPaletteBytes);
  } else FScreen = file;
  FWidth = 320;
  FBits = 2;
  FSuffix = " Mode 1 image";
  FDefaultExtension = ".bb1";
  BbcSetAspects(FPixelAspects, FDefaultPixelAspect, {P::pa16x15, P::pa13x12}, P::pa13x12);
}

TCvDetectResult TCvBBCMicro1Engine::Detect(TCvLoadSource& ASource) {
  const int32_t size = ASource.Size();
  // The .as1 extension counts only for the bare 20480-byte screen.
  if (size == BbcLargeScreen) return BbcSizeEvidence(ASource, size, {".bb1", ".as1"});
  if (size == BbcMode1Preambled) return BbcSizeEvidence(ASource, size, {".bb1"});
  // A palette-prefixed file is accepted only when its first four bytes are valid colour numbers.
  if (size == BbcLargeScreen + BbcPaletteBytes && BbcPaletteBytesValid(ASource.Bytes()))
    return BbcSizeEvidence(ASource, size, {".bb1"});
  return {};
}

namespace {

// The four colours of a 4-byte palette, or the fixed four without one.
void BbcLoadFourColors(TCvSourceEngine& AEngine, TCvPalette256& AMain, const TCvByteView& APaletteBytes) {
  // The bare and preambled layouts leave the palette bytes empty and get the fixed four colours.
  if (APaletteBytes.Empty()) {
    GetBBCMicro4ColorPalette(AMain);
    return;
  }
  // Palette2 serves as an eight-colour lookup table. Each palette byte picks its entry; bytes 0,
  // 1, 3, 7 make the four colours entries 0, 1, 3 and 7.
  AEngine.CreatePalette2();
  TCvPalette256& eight = *AEngine.Palette2();
  GetBBCMicro8ColorPalette(eight);
  AMain.Clear();
  for (int32_t i = 0; i < BbcPaletteBytes; ++i) AMain.AddStdRGB(eight.GetStdRGB(APaletteBytes[i]));
}

}  // namespace

std::unique_ptr<TCvBitmap> TCvBBCMicro1Engine::Load() {
  BbcLoadFourColors(*this, *FPalette, FPaletteBytes);
  return DrawMode1(FScreen);
}

// --- NuLA attribute mode 1 ---

TCvBBCMicro1NulaAttrEngine::TCvBBCMicro1NulaAttrEngine(TCvLoadSource& ASource) : TCvBBCMicroEngine(ASource) {
  // The 16 NuLA entries; the screen follows them at offset 32.
  FPaletteBytes = ASource.Bytes().Sub(0, 32);
  FScreen = ASource.Bytes().Sub(32, BbcLargeScreen);
  // 80 columns of 3 pixels each.
  FWidth = 240;
  FBits = 4;
  FSuffix = " NuLA Attr Mode 1 image";
  FDefaultExtension = ".nu1";
  BbcSetAspects(FPixelAspects, FDefaultPixelAspect, {P::pa64x45, P::pa13x9}, P::pa13x9);
}

TCvDetectResult TCvBBCMicro1NulaAttrEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != BbcNulaAttrSize) return {};
  const TCvByteView file = ASource.Bytes();
  for (int32_t i = 0; i < NuLAColorCount; ++i)
    if (BbcNuLAAttrEntry(file, i) < 0) return {};
  // Content is flagged because all 16 indices were found in the entries.
  TCvDetectResult result = F::Content | F::ExactSize;
  if (ASource.Extension() == ".nu1") result |= F::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvBBCMicro1NulaAttrEngine::Load() {
  FPalette->Clear();
  // Palette slot i takes the levels of the entry naming index i. A missing index leaves black,
  // which Detect's rule rules out.
  for (int32_t i = 0; i < NuLAColorCount; ++i) {
    const int32_t entry = BbcNuLAAttrEntry(FPaletteBytes, i);
    uint8_t r = 0, g = 0, b = 0;
    if (entry >= 0) GetNuLAEntryLevels(FPaletteBytes.Word(2 * entry), r, g, b);
    FPalette->AddRGB(uint8_t(r * 17), uint8_t(g * 17), uint8_t(b * 17));
  }
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  constexpr int32_t columns = 80;
  const uint8_t* data = FScreen.Ptr(0, BbcLargeScreen);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c < columns; ++c) {
      const uint8_t b = data[((y / 8) * columns + c) * 8 + y % 8];
      // Bits 4 and 0 pick a group of four palette slots, and the other three bit pairs give 2-bit
      // pixels. Example: 0xA5 has attribute 1 and pixels 2, 1, 2, so it draws slots 6, 5, 6.
      const int32_t attribute = ((b >> 4) & 1) * 2 + (b & 1);
      for (int32_t l = 0; l < 3; ++l)
        bitmap->SetPixel(3 * c + l, y, ((b >> (7 - l)) & 1) * 2 + ((b >> (3 - l)) & 1) + attribute * 4);
    }
  return bitmap;
}

// --- Mode 2 ---

TCvBBCMicro2Engine::TCvBBCMicro2Engine(TCvLoadSource& ASource) : TCvBBCMicroEngine(ASource) {
  FScreen = ASource.Bytes();
  FWidth = 160;
  FBits = 3;
  FSuffix = " Mode 2 image";
  FDefaultExtension = ".bb2";
  BbcSetAspects(FPixelAspects, FDefaultPixelAspect, {P::pa2x1, P::pa32x15, P::pa13x6}, P::pa13x6);
}

TCvDetectResult TCvBBCMicro2Engine::Detect(TCvLoadSource& ASource) {
  return BbcSizeEvidence(ASource, BbcLargeScreen, {".bb2", ".as2"});
}

std::unique_ptr<TCvBitmap> TCvBBCMicro2Engine::Load() {
  GetBBCMicro8ColorPalette(*FPalette);
  return DrawMode2(FScreen, 7);
}

// --- NuLA mode 2 ---

TCvBBCMicro2NulaEngine::TCvBBCMicro2NulaEngine(TCvLoadSource& ASource) : TCvBBCMicroEngine(ASource) {
  const TCvByteView file = ASource.Bytes();
  // 16 two-byte palette entries starting at offset 32.
  FPaletteBytes = file.Sub(32, 2 * NuLAColorCount);
  FScreen = file.From(int64_t(NuLAHeaderSize));
  // A zero width or height byte stands for 256.
  FWidth = file[2] == 0 ? 256 : file[2];
  FHeight = file[3] == 0 ? 256 : file[3];
  FBits = 4;
  FSuffix = " NuLA Mode 2 image";
  FDefaultExtension = ".bbc";
  BbcSetAspects(FPixelAspects, FDefaultPixelAspect, {P::pa2x1, P::pa32x15, P::pa13x6}, P::pa13x6);
}

TCvDetectResult TCvBBCMicro2NulaEngine::Detect(TCvLoadSource& ASource) {
  // The file must be longer than the header so the screen is not empty; IsNuLAFile judges the
  // content.
  if (ASource.Size() <= int32_t(NuLAHeaderSize) || !IsNuLAFile(ASource.Data(), size_t(ASource.Size()))) return {};
  TCvDetectResult result = F::Content | F::ExactSize;
  if (ASource.Extension() == ".bbc") result |= F::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvBBCMicro2NulaEngine::Load() {
  FPalette->Clear();
  BbcAddNuLAColors(*FPalette, FPaletteBytes);
  // Mask 15 keeps all four bits, so each pixel indexes the full 16-entry palette.
  return DrawMode2(FScreen, 15);
}

// --- Mode 4 ---

TCvBBCMicro4Engine::TCvBBCMicro4Engine(TCvLoadSource& ASource) : TCvBBCMicroEngine(ASource) {
  FScreen = ASource.Bytes();
  FWidth = 320;
  FBits = 1;
  FSuffix = " Mode 4 image";
  FDefaultExtension = ".bb4";
  BbcSetAspects(FPixelAspects, FDefaultPixelAspect, {P::pa16x15, P::pa13x12}, P::pa13x12);
}

TCvDetectResult TCvBBCMicro4Engine::Detect(TCvLoadSource& ASource) {
  return BbcSizeEvidence(ASource, BbcSmallScreen, {".bb4", ".as4"});
}

std::unique_ptr<TCvBitmap> TCvBBCMicro4Engine::Load() {
  SetBlackWhitePalette(false);
  return DrawMode4(FScreen);
}

// --- Mode 5 ---

TCvBBCMicro5Engine::TCvBBCMicro5Engine(TCvLoadSource& ASource) : TCvBBCMicroEngine(ASource) {
  const TCvByteView file = ASource.Bytes();
  // Mode 5 has only the palette-prefixed layout and the bare one; there is no preamble variant.
  if (file.Size() == BbcSmallScreen + BbcPaletteBytes) {
    FPaletteBytes = file.Sub(0, BbcPaletteBytes);
    FScreen = file.From(BbcPaletteBytes);
  } else FScreen = file;
  FWidth = 160;
  FBits = 2;
  FSuffix = " Mode 5 image";
  FDefaultExtension = ".bb5";
  BbcSetAspects(FPixelAspects, FDefaultPixelAspect, {P::pa2x1, P::pa32x15, P::pa13x6}, P::pa13x6);
}

TCvDetectResult TCvBBCMicro5Engine::Detect(TCvLoadSource& ASource) {
  const int32_t size = ASource.Size();
  if (size == BbcSmallScreen) return BbcSizeEvidence(ASource, size, {".bb5", ".as5"});
  if (size == BbcSmallScreen + BbcPaletteBytes && BbcPaletteBytesValid(ASource.Bytes()))
    return BbcSizeEvidence(ASource, size, {".bb5"});
  return {};
}

std::unique_ptr<TCvBitmap> TCvBBCMicro5Engine::Load() {
  BbcLoadFourColors(*this, *FPalette, FPaletteBytes);
  return DrawMode5(FScreen);
}

// --- Mode 8 ---

TCvBBCMicro8Engine::TCvBBCMicro8Engine(TCvLoadSource& ASource) : TCvBBCMicroEngine(ASource) {
  FScreen = ASource.Bytes();
  FWidth = 80;
  FBits = 3;
  FSuffix = " Mode 8 image";
  FDefaultExtension = ".bb8";
  BbcSetAspects(FPixelAspects, FDefaultPixelAspect, {P::pa4x1, P::pa64x15, P::pa13x3}, P::pa13x3);
}

TCvDetectResult TCvBBCMicro8Engine::Detect(TCvLoadSource& ASource) {
  return BbcSizeEvidence(ASource, BbcSmallScreen, {".bb8"});
}

std::unique_ptr<TCvBitmap> TCvBBCMicro8Engine::Load() {
  GetBBCMicro8ColorPalette(*FPalette);
  return DrawMode8(FScreen, 7);
}

// --- LdPic ---

void TCvLdPicBitReader::Init(const uint8_t* AData, int64_t ASize, int64_t ASkip) {
  // FByte starts at ASkip, so reading begins after the header.
  FData = AData;
  FSize = ASize;
  FByte = ASkip;
  FBit = 0;
}

bool TCvLdPicBitReader::ReadBit(uint32_t& ABit) {
  if (FByte >= FSize) return false;
  // Bits are taken from the most significant end of each byte first.
  ABit = (FData[FByte] >> (7 - FBit)) & 1;
  if (++FBit == 8) {
    FBit = 0;
    ++FByte;
  }
  return true;
}

bool TCvLdPicBitReader::ReadBits(int32_t ACount, uint32_t& AValue) {
  AValue = 0;
  for (int32_t i = 0; i < ACount; ++i) {
    uint32_t bit;
    if (!ReadBit(bit)) return false;
    // The first bit read lands in bit 0: bits 1, 0, 1 give 5. On failure it answers false and
    // AValue holds only the bits read so far.
    AValue |= bit << i;
  }
  return true;
}

namespace {

constexpr int32_t LdPicHeaderSize = 12;

// Reverses the bit order of the byte: 0x01 becomes 0x80, and 0x06 becomes 0x60.
uint8_t LdPicReversed(uint8_t AByte) {
  uint8_t result = 0;
  for (int32_t i = 0; i < 8; ++i)
    if (AByte & (1 << i)) result |= uint8_t(0x80 >> i);
  return result;
}

// Modes 0 to 2 fill 20480 bytes and modes 4 and 5 fill 10240; ReadLdPicHeader allows no other
// modes.
int32_t LdPicScreenSize(int32_t AMode) { return AMode <= 2 ? BbcLargeScreen : BbcSmallScreen; }

// Where the values go: column-wise with step S, each pass one offset lower.
struct TLdPicFill {
  // Example with Size 10 and Step 4: the order is 3, 7, 2, 6, 1, 5, 9, 0, 4, 8, after which it is
  // complete. Every position below Size is visited exactly once.
  int32_t Size, Step, Start, Position;
  bool Complete = false;
  TLdPicFill(int32_t ASize, int32_t AStep) : Size(ASize), Step(AStep), Start(AStep - 1), Position(AStep - 1) {
    Settle();
  }
  void Settle() {
    while (Position >= Size) {
      // The pass at offset 0 has run past Size, so no positions are left.
      if (Start == 0) {
        Complete = true;
        return;
      }
      Position = --Start;
    }
  }
  void Advance() {
    Position += Step;
    Settle();
  }
};

// Decodes the stream; AWrite(position, value) for each value. Answers
// whether Detect's rules accept it.
template <class TWrite>
bool LdPicDecode(const TCvByteView& AFile, const TCvLdPicHeader& AHeader, bool ABbgExtension, TWrite AWrite) {
  TCvLdPicBitReader bits;
  bits.Init(AFile.Data(), AFile.Size(), LdPicHeaderSize);
  TLdPicFill fill(LdPicScreenSize(AHeader.Mode), AHeader.Step);
  // The line length used to judge an early end: 80 for modes 0 and 1, 40 otherwise.
  const int32_t l = AHeader.Mode <= 1 ? 80 : 40;
  while (true) {
    uint32_t flag, count = 1, value;
    if (!bits.ReadBit(flag)) return false;
    // A set flag means a run of count copies, and a zero count is rejected; a clear flag means one
    // value.
    if (flag && (!bits.ReadBits(AHeader.RunBits, count) || count == 0)) return false;
    // A stream that ends before its value is accepted only when the fill position is a multiple of
    // l.
    if (!bits.ReadBits(AHeader.ValueBits, value)) return fill.Position % l == 0;
    for (uint32_t i = 0; i < count; ++i) {
      AWrite(fill.Position, uint8_t(value));
      fill.Advance();
      if (fill.Complete) {
        // A run that goes past the last screen position rejects the stream.
        if (i + 1 < count) return false;
        // Without the .bbg extension, no whole byte may follow the final bits; .bbg files may
        // carry trailing bytes.
        return ABbgExtension || bits.WholeBytesLeft() == 0;
      }
    }
  }
}

}  // namespace

bool ReadLdPicHeader(const TCvByteView& AFile, TCvLdPicHeader& AHeader) {
  // The 12-byte header must be followed by at least one byte of stream.
  if (AFile.Size() <= LdPicHeaderSize) return false;
  uint8_t h[LdPicHeaderSize];
  // Each header byte is stored bit-reversed.
  for (int32_t i = 0; i < LdPicHeaderSize; ++i) h[i] = LdPicReversed(AFile[i]);
  AHeader.ValueBits = h[0];
  AHeader.Mode = h[1];
  // Colours come from h[9] down to h[2], high nibble first, keeping 3 bits each: Colours[0] =
  // (h[9] >> 4) & 7, and Colours[15] = h[2] & 7.
  for (int32_t i = 0; i < 8; ++i) {
    AHeader.Colors[2 * i] = uint8_t((h[9 - i] >> 4) & 7);
    AHeader.Colors[2 * i + 1] = uint8_t(h[9 - i] & 7);
  }
  AHeader.Step = h[10];
  AHeader.RunBits = h[11];
  const int32_t m = AHeader.Mode;
  // Both bit widths must be 1..8, so a value fits a byte and a run count fits 8 bits.
  return AHeader.ValueBits >= 1 && AHeader.ValueBits <= 8 && AHeader.RunBits >= 1 && AHeader.RunBits <= 8 &&
         AHeader.Step != 0 && (m == 0 || m == 1 || m == 2 || m == 4 || m == 5);
}

bool LdPicStreamMatches(const TCvByteView& AFile, const TCvLdPicHeader& AHeader, bool ABbgExtension) {
  // The writer does nothing, so only the acceptance rules are checked.
  return LdPicDecode(AFile, AHeader, ABbgExtension, [](int32_t, uint8_t) {});
}

TCvDetectResult TCvBBCMicroLdPicEngine::Detect(TCvLoadSource& ASource) {
  TCvLdPicHeader header;
  // The .bbg extension both adds its flag and relaxes the trailing-bytes rule in LdPicDecode.
  const bool bbg = ASource.Extension() == ".bbg";
  if (!ReadLdPicHeader(ASource.Bytes(), header) || !LdPicStreamMatches(ASource.Bytes(), header, bbg)) return {};
  TCvDetectResult result = F::Content | F::ExactSize;
  if (bbg) result |= F::Extension;
  return result;
}

TCvBBCMicroLdPicEngine::TCvBBCMicroLdPicEngine(TCvLoadSource& ASource) : TCvBBCMicroEngine(ASource) {
  // A header ReadLdPicHeader rejects raises an internal error, as does an unknown mode below.
  if (!ReadLdPicHeader(ASource.Bytes(), FHeader)) RaiseInternalError();
  FFormatName = "LdPic";
  FSuffix = " Mode " + std::to_string(FHeader.Mode) + " image";
  FDefaultExtension = ".bbg";
  switch (FHeader.Mode) {
    case 0:
      FWidth = 640;
      FBits = 1;
      BbcSetAspects(FPixelAspects, FDefaultPixelAspect, {P::pa1x2, P::pa8x15, P::pa13x24}, P::pa13x24);
      break;
    case 1:
    case 4:
      FWidth = 320;
      FBits = FHeader.Mode == 1 ? 2 : 1;
      BbcSetAspects(FPixelAspects, FDefaultPixelAspect, {P::pa16x15, P::pa13x12}, P::pa13x12);
      break;
    case 2:
    case 5:
      FWidth = 160;
      FBits = FHeader.Mode == 2 ? 3 : 2;
      BbcSetAspects(FPixelAspects, FDefaultPixelAspect, {P::pa2x1, P::pa32x15, P::pa13x6}, P::pa13x6);
      break;
    default:
      RaiseInternalError();
  }
}

std::unique_ptr<TCvBitmap> TCvBBCMicroLdPicEngine::Load() {
  const int32_t size = LdPicScreenSize(FHeader.Mode);
  // Decoding happens once; later calls reuse FUnpacked.
  if (FUnpacked.empty()) {
    FUnpacked.assign(size_t(size), 0);
    // Passing true ignores trailing bytes. The result is not checked, and positions that are never
    // written stay 0.
    LdPicDecode(Source().Bytes(), FHeader, true, [&](int32_t APosition, uint8_t AValue) {
      FUnpacked[size_t(APosition)] = AValue;
    });
  }
  // Palette2 is the eight-colour lookup table; each header colour (0..7 after the & 7) picks an
  // entry.
  CreatePalette2();
  GetBBCMicro8ColorPalette(*FPalette2);
  FPalette->Clear();
  // Two colours for modes 0 and 4, eight for mode 2, and four for modes 1 and 5.
  const int32_t colors = FHeader.Mode == 0 || FHeader.Mode == 4 ? 2 : FHeader.Mode == 2 ? 8 : 4;
  for (int32_t i = 0; i < colors; ++i) FPalette->AddStdRGB(FPalette2->GetStdRGB(FHeader.Colors[i]));
  const TCvByteView data(FUnpacked.data(), int64_t(FUnpacked.size()));
  switch (FHeader.Mode) {
    case 0: return DrawMode0(data);
    case 1: return DrawMode1(data);
    case 2: return DrawMode2(data, 7);
    case 4: return DrawMode4(data);
    case 5: return DrawMode5(data);
    default: RaiseInternalError();
  }
}

void RegisterBBCMicroSourceEngines() {
// Registers each class under its own name, made into a string by the macro.
#define CV_REGISTER(NAME) RegisterSourceEngine(SourceEngineClass<NAME>(#NAME))
  CV_REGISTER(TCvBBCMicro0Engine);
  CV_REGISTER(TCvBBCMicro1Engine);
  CV_REGISTER(TCvBBCMicro1NulaAttrEngine);
  CV_REGISTER(TCvBBCMicro2Engine);
  CV_REGISTER(TCvBBCMicro2NulaEngine);
  CV_REGISTER(TCvBBCMicro4Engine);
  CV_REGISTER(TCvBBCMicro5Engine);
  CV_REGISTER(TCvBBCMicro8Engine);
  CV_REGISTER(TCvBBCMicroLdPicEngine);
#undef CV_REGISTER
}

}  // namespace CvOpenPlatformBBCMicro
