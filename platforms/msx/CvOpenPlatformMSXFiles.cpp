/*
 * Readers for MSX pictures that are not raw video memory dumps: GL files (width and height words,
 * then packed pixels), SR files (a BSAVE header, then a run-coded stream), CMP files (a three-byte
 * header, then grouped masks whose later lines are XOR-coded against the line above), Screen 6
 * black-and-white STP and PCT pages, and SI2 gigascreen pictures. Each reader's static Detect
 * checks the bytes and its extensions. Its constructor reads the size and sets the texts, aspect
 * and palette types, and its Load builds the bitmap. Two small stream readers, TCvMSXRleReader and
 * TCvCMPReader, keep their position between calls, so each needs Init before its first ReadByte.
 * The MSX readers take palette files in the constructor through LoadPaletteVariants and apply them
 * in Load through LoadVariantPalette.
 */
#include "platforms/msx/CvOpenPlatformMSXFiles.h"

#include <algorithm>
#include <vector>

#include "core/CvExceptions.h"
#include "platforms/msx/CvPlatformMSX.h"

using namespace CvPlatformMSX;

namespace CvOpenPlatformMSX {

namespace {

// A GL header is two words, the width and then the height, as the GL constructor reads them.
constexpr int64_t GLHeaderSize = 4;
// A CMP header is three bytes: the width in bytes, the line count and the key-line count.
constexpr int64_t CMPHeaderSize = 3;
// The size of the CMP decoding buffer: 128 bytes by 212 lines, 27136 bytes, which is a 256 x 212
// Screen 5 page at two pixels per byte. Decode raises an internal error for any picture larger
// than its buffer.
constexpr int32_t CMPMaxBytes = 128 * 212;

// An exact, case-sensitive match, so the lists hold lower-case extensions.
bool IsAnyOf(const std::string& AValue, std::initializer_list<const char*> AList) {
  return std::any_of(AList.begin(), AList.end(), [&](const char* AItem) { return AValue == AItem; });
}

}  // namespace

// ---------------------------------------------------------------------------
// Run codes

void TCvMSXRleReader::Init(const TCvByteView& AData) {
  FData = AData;
  // Drops any run left over from an earlier stream.
  FRunCount = 0;
}

// Codes 0x10 and above are literal bytes. A code from 1 to 15 is a count followed by the value to
// repeat, and code 0 is followed by a count byte (where 0 means 256) and then the value. For
// example, 03 41 gives 41 41 41, and 00 00 7F gives 256 copies of 7F. Bytes below 0x10 can
// therefore appear only as runs, such as 01 05. The result is false when the data ends before a
// code is complete.
bool TCvMSXRleReader::ReadByte(uint8_t& AByte) {
  if (FRunCount > 0) {
    --FRunCount;
    AByte = FRunValue;
    return true;
  }
  if (FData.Empty()) return false;
  const uint8_t code = FData.TakeByte();
  if (code >= 0x10) {
    AByte = code;
    return true;
  }
  int32_t count = code;
  if (code == 0) {
    if (FData.Empty()) return false;
    count = FData.TakeByte();
    if (count == 0) count = 256;
  }
  if (FData.Empty()) return false;
  FRunValue = FData.TakeByte();
  // The first copy is returned now, and the remaining count - 1 copies come from later calls.
  FRunCount = count - 1;
  AByte = FRunValue;
  return true;
}

void TCvCMPReader::Init(const TCvByteView& AData) {
  FData = AData;
  // The first ReadByte then starts by reading a group.
  FGroupNeeded = true;
}

// A group is a master byte whose bits, highest first, show which of eight mask bytes follow. An
// absent mask counts as 0, meaning eight zero output bytes, so one group covers 64 output bytes.
// For example, 80 C0 makes the first two bytes literal and the other 62 zero.
bool TCvCMPReader::ReadGroup() {
  if (FData.Empty()) return false;
  const uint8_t master = FData.TakeByte();
  for (int32_t i = 0; i < 8; ++i) {
    FMasks[size_t(i)] = 0;
    if ((master >> (7 - i)) & 1) {
      if (FData.Empty()) return false;
      FMasks[size_t(i)] = FData.TakeByte();
    }
  }
  FMask = FMasks[0];
  FNextMask = 1;
  FBitsLeft = 8;
  FGroupNeeded = false;
  return true;
}

// The mask's top bit chooses a literal byte from the data or a zero. After eight bytes the next
// mask moves up, and after the eighth mask a new group is read, but only on the next call. A
// stream that ends exactly at a group boundary therefore gives no error.
bool TCvCMPReader::ReadByte(uint8_t& AByte) {
  if (FGroupNeeded && !ReadGroup()) return false;
  if (FMask & 0x80) {
    if (FData.Empty()) return false;
    AByte = FData.TakeByte();
  } else {
    AByte = 0;
  }
  FMask = uint8_t(FMask << 1);
  if (--FBitsLeft == 0) {
    if (FNextMask < 8) {
      FMask = FMasks[size_t(FNextMask++)];
      FBitsLeft = 8;
    } else {
      FGroupNeeded = true;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// GL files

TCvGLEngine::TCvGLEngine(TCvLoadSource& ASource) : TCvBaseMSXEngine(ASource) {
  const TCvByteView data = Source().Bytes();
  // The header has already passed detection, so both words are there.
  FWidth = data.Word(0);
  FHeight = data.Word(2);
  FGLPixelData = data.From(GLHeaderSize);
}

// The pixels are packed continuously across rows, with no padding at row ends, and the size must
// match exactly. For example, 256 x 212 at 4 bits is 54272 pixels at two per byte, which is 27136
// bytes plus the 4-byte header, or 27140 bytes. Screens 10/11 and 12 are checked as 8 bits, one
// byte per pixel.
TCvDetectResult TCvGLEngine::DetectGL(TCvLoadSource& ASource, std::initializer_list<const char*> AExtensions,
                                      int32_t ABitsPerPixel) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() <= GLHeaderSize || !IsGLHeader(data)) return {};
  const int64_t pixels = int64_t(data.Word(0)) * data.Word(2);
  const int64_t perByte = 8 / ABitsPerPixel;
  if (data.Size() != (pixels + perByte - 1) / perByte + GLHeaderSize) return {};
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (IsAnyOf(ASource.Extension(), AExtensions)) result |= TCvDetectFlag::Extension;
  return result;
}

void TCvGLEngine::SetTexts(const std::string& APlatform, const std::string& AScreen, int32_t ABits,
                           int32_t AAspect) {
  FPlatformName = APlatform;
  // For example, " screen 5 image".
  FSuffix = " " + AScreen + " image";
  FBits = ABits;
  FDefaultPixelAspect = TCvPixelAspect(AAspect);
  // Only the default aspect is offered.
  FPixelAspects.set(size_t(FDefaultPixelAspect));
}

// Two-bit pixels (Screen 6) use 4 palette entries and other depths use 16. The leftmost pixel sits
// in the highest bits. At 4 bits, even indexes shift by 4 and odd indexes by 0, and at 2 bits the
// shifts run 6, 4, 2, 0.
std::unique_ptr<TCvBitmap> TCvGLEngine::LoadPacked(int32_t ABits) {
  LoadVariantPalette(ABits == 2 ? 4 : 16);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  const int32_t perByte = 8 / ABits, mask = (1 << ABits) - 1;
  int64_t index = 0;  // pixels in reading order
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x, ++index) {
      const uint8_t b = FGLPixelData.Byte(index / perByte);
      bitmap->SetPixel(x, y, (b >> (8 - ABits * (1 + index % perByte))) & mask);
    }
  return bitmap;
}

TCvGL5Engine::TCvGL5Engine(TCvLoadSource& ASource) : TCvGLEngine(ASource) {
  FDefaultExtension = ".gl5";
  LoadPaletteVariants(".pl5", 16);
  SetMSX2PaletteTypes();
  SetTexts("MSX2", "screen 5", 4, 34);
}

TCvDetectResult TCvGL5Engine::Detect(TCvLoadSource& ASource) { return DetectGL(ASource, {".gl5", ".sh5"}, 4); }

TCvGL6Engine::TCvGL6Engine(TCvLoadSource& ASource) : TCvGLEngine(ASource) {
  FDefaultExtension = ".gl6";
  LoadPaletteVariants(".pl6", 4);
  SetMSX2PaletteTypes();
  SetTexts("MSX2", "screen 6", 2, 13);
}

TCvDetectResult TCvGL6Engine::Detect(TCvLoadSource& ASource) { return DetectGL(ASource, {".gl6", ".sh6"}, 2); }

TCvGL7Engine::TCvGL7Engine(TCvLoadSource& ASource) : TCvGLEngine(ASource) {
  FDefaultExtension = ".gl7";
  LoadPaletteVariants(".pl7", 16);
  SetMSX2PaletteTypes();
  SetTexts("MSX2", "screen 7", 4, 13);
}

TCvDetectResult TCvGL7Engine::Detect(TCvLoadSource& ASource) { return DetectGL(ASource, {".gl7", ".sh7"}, 4); }

TCvGL8Engine::TCvGL8Engine(TCvLoadSource& ASource) : TCvGLEngine(ASource) {
  FDefaultExtension = ".gl8";
  // Screen 8 has no palette file: Load builds its fixed palette.
  SetMSX2PaletteTypes();
  SetTexts("MSX2", "screen 8", 8, 34);
}

TCvDetectResult TCvGL8Engine::Detect(TCvLoadSource& ASource) { return DetectGL(ASource, {".gl8", ".sh8"}, 8); }

std::unique_ptr<TCvBitmap> TCvGL8Engine::Load() {
  // The palette is rebuilt on each Load, so it follows the palette type chosen at that moment.
  LoadMSX2Screen8Palette(*FPalette, FPaletteType == TCvPaletteType::ptMSX9958);
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y) {
    const TCvByteView row = FGLPixelData.Sub(int64_t(y) * FWidth, FWidth);
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, row.Byte(x));
  }
  return bitmap;
}

TCvGLAEngine::TCvGLAEngine(TCvLoadSource& ASource) : TCvGLEngine(ASource) {
  // Opening .glb or .shb selects the .glb naming and the .plb palette files, and any other
  // extension selects .gla and .pla.
  const bool b = IsAnyOf(Source().Extension(), {".glb", ".shb"});
  FDefaultExtension = b ? ".glb" : ".gla";
  LoadPaletteVariants(b ? ".plb" : ".pla", 16);
  // Set directly to V9958, not through SetMSX2PaletteTypes.
  FPaletteType = TCvPaletteType::ptMSX9958;
  SetTexts("MSX2+", "screen 10/11", 12, 34);
}

TCvDetectResult TCvGLAEngine::Detect(TCvLoadSource& ASource) {
  return DetectGL(ASource, {".gla", ".sha", ".glb", ".shb"}, 8);
}

std::unique_ptr<TCvBitmap> TCvGLAEngine::Load() {
  LoadVariantPalette(16);
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  for (int32_t y = 0; y < FHeight; ++y) {
    TCvByteView row = FGLPixelData.Sub(int64_t(y) * FWidth, FWidth);
    // The decoder takes the row view and this count and works through them block by block. There
    // is one block per four pixels, rounded up, so a width of 256 gives 64 blocks.
    int32_t count = FWidth;
    for (int32_t block = 0; block < (FWidth + 3) / 4; ++block)
      DecodeYJKYAEBitmap(*bitmap, block, y, row, count, FPalette.get());
  }
  return bitmap;
}

TCvGLCEngine::TCvGLCEngine(TCvLoadSource& ASource) : TCvGLEngine(ASource) {
  FDefaultExtension = ".glc";
  FPaletteType = TCvPaletteType::ptMSX9958;
  SetTexts("MSX2+", "screen 12", 15, 34);
}

TCvDetectResult TCvGLCEngine::Detect(TCvLoadSource& ASource) {
  return DetectGL(ASource, {".glc", ".gls", ".shc"}, 8);
}

std::unique_ptr<TCvBitmap> TCvGLCEngine::Load() {
  // Screen 12 pixels are turned straight into RGB, so the result needs no palette.
  FPalette->Clear();
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  for (int32_t y = 0; y < FHeight; ++y) {
    TCvByteView row = FGLPixelData.Sub(int64_t(y) * FWidth, FWidth);
    int32_t count = FWidth;
    for (int32_t block = 0; block < (FWidth + 3) / 4; ++block) DecodeYJKBitmap(*bitmap, block, y, row, count);
  }
  return bitmap;
}

// ---------------------------------------------------------------------------
// SR files

TCvSREngine::TCvSREngine(TCvLoadSource& ASource) : TCvGLEngine(ASource) {
  // The BSAVE header takes the place of the GL header.
  FStream = Source().Bytes().From(BSaveHeaderSize);
  // This overrides the view set by the GL constructor. The SR constructors also overwrite the
  // width and height that it read from the first four bytes.
  FGLPixelData = FStream;
}

TCvDetectResult TCvSREngine::DetectSR(TCvLoadSource& ASource, const char* AExtension) {
  const TCvByteView data = ASource.Bytes();
  // A BSAVE header is required. Its size is checked against the file's, so ExactSize is set.
  if (data.Size() < BSaveHeaderSize || !IsBSaveHeaderFD(data, data.Size(), 0, 0)) return {};
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == AExtension) result |= TCvDetectFlag::Extension;
  return result;
}

// Each byte holds two pixels, the left one in the high nibble, so the widths used (256 and 512)
// are even. A stream that ends early still returns the bitmap, with the pixels reached so far.
std::unique_ptr<TCvBitmap> TCvSREngine::Load4bpp() {
  LoadVariantPalette(16);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  TCvMSXRleReader reader;
  reader.Init(FStream);
  uint8_t b = 0;
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; x += 2) {
      if (!reader.ReadByte(b)) return bitmap;
      bitmap->SetPixel(x, y, b >> 4);
      bitmap->SetPixel(x + 1, y, b & 15);
    }
  return bitmap;
}

// One byte per pixel, and a short stream ends the picture the same way as in Load4bpp.
std::unique_ptr<TCvBitmap> TCvSREngine::Load8bpp() {
  LoadMSX2Screen8Palette(*FPalette, FPaletteType == TCvPaletteType::ptMSX9958);
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvMSXRleReader reader;
  reader.Init(FStream);
  uint8_t b = 0;
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      if (!reader.ReadByte(b)) return bitmap;
      bitmap->SetPixel(x, y, b);
    }
  return bitmap;
}

TCvSR5Engine::TCvSR5Engine(TCvLoadSource& ASource) : TCvSREngine(ASource) {
  FWidth = 256;
  FHeight = 212;
  FDefaultExtension = ".sr5";
  LoadPaletteVariants(".pl5", 16);
  SetMSX2PaletteTypes();
  SetTexts("MSX2", "screen 5", 4, 34);
}

TCvDetectResult TCvSR5Engine::Detect(TCvLoadSource& ASource) { return DetectSR(ASource, ".sr5"); }

TCvSR7Engine::TCvSR7Engine(TCvLoadSource& ASource) : TCvSREngine(ASource) {
  FWidth = 512;
  // Screen 7 is twice as wide as Screen 5 with the same height, so its aspect is 13 instead of 34.
  FHeight = 212;
  FDefaultExtension = ".sr7";
  LoadPaletteVariants(".pl7", 16);
  SetMSX2PaletteTypes();
  SetTexts("MSX2", "screen 7", 4, 13);
}

TCvDetectResult TCvSR7Engine::Detect(TCvLoadSource& ASource) { return DetectSR(ASource, ".sr7"); }

TCvSR8Engine::TCvSR8Engine(TCvLoadSource& ASource) : TCvSREngine(ASource) {
  FWidth = 256;
  FHeight = 212;
  FDefaultExtension = ".sr8";
  SetMSX2PaletteTypes();
  SetTexts("MSX2", "screen 8", 8, 34);
}

TCvDetectResult TCvSR8Engine::Detect(TCvLoadSource& ASource) { return DetectSR(ASource, ".sr8"); }

// ---------------------------------------------------------------------------
// CMP files

bool TCvCMPEngine::Decode(const TCvByteView& AData, std::span<uint8_t> ABuffer) {
  if (!IsCMPHeader(AData)) return false;
  const int32_t width = AData.Byte(0), lines = AData.Byte(1), keyLines = AData.Byte(2);
  if (int64_t(width) * lines > int64_t(ABuffer.size())) RaiseInternalError();
  TCvCMPReader reader;
  reader.Init(AData.From(CMPHeaderSize));
  std::array<uint8_t, 128> line{};
  uint8_t b = 0;
  for (int32_t y = 0; y < lines; ++y)
    for (int32_t x = 0; x < width; ++x) {
      if (!reader.ReadByte(b)) return false;
      line[size_t(x)] = y < keyLines ? b : uint8_t(line[size_t(x)] ^ b);
      ABuffer[size_t(y) * size_t(width) + size_t(x)] = line[size_t(x)];
    }
  return reader.UsedUp();
}

// Detection decodes the whole stream into a scratch buffer, so a CMP file is accepted only when it
// decodes completely.
bool TCvCMPEngine::IsValidStream(const TCvByteView& AData) {
  std::vector<uint8_t> buffer(CMPMaxBytes);
  return Decode(AData, buffer);
}

TCvCMPEngine::TCvCMPEngine(TCvLoadSource& ASource) : TCvBaseMSXEngine(ASource) {
  const TCvByteView data = Source().Bytes();
  if (!IsCMPHeader(data)) RaiseTruncatedData();
  // Two pixels per byte, so a width of 128 bytes gives 256 pixels.
  FWidth = 2 * data.Byte(0);
  FHeight = data.Byte(1);
  FDefaultExtension = ".cmp";
  SetMSX2PaletteTypes();
  FPlatformName = "MSX2";
  FSuffix = " screen 5 image";
  FBits = 4;
  FDefaultPixelAspect = TCvPixelAspect(34);
  FPixelAspects.set(size_t(FDefaultPixelAspect));
}

TCvDetectResult TCvCMPEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() <= CMPHeaderSize || !IsCMPHeader(data) || !IsValidStream(data)) return {};
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".cmp") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvCMPEngine::Load() {
  // No palette travels with these files: always the start-up palette.
  LoadVariantPalette(16);
  // The buffer starts zeroed, so bytes that Decode does not reach stay as palette index 0.
  std::vector<uint8_t> buffer(CMPMaxBytes, 0);
  Decode(Source().Bytes(), buffer);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  const int32_t width = FWidth / 2;
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // Buffer rows are the header's byte width long.
      const uint8_t b = buffer[size_t(y) * size_t(width) + size_t(x)];
      bitmap->SetPixel(2 * x, y, b >> 4);
      bitmap->SetPixel(2 * x + 1, y, b & 15);
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// STP and PCT pages

TCvSTPEngine::TCvSTPEngine(TCvLoadSource& ASource) : TCvBaseMSXEngine(ASource) {
  const TCvByteView data = Source().Bytes();
  FWidth = data.Word(0);
  FHeight = data.Word(2);
  // The width and height are read before this check, and a failed check ends construction.
  if (!IsSTPHeader(data, data.Size())) RaiseTruncatedData();
  FPlatformName = "MSX2";
  FSuffix = " screen 6 B/W image";
  FBits = 1;
  FDefaultExtension = ".stp";
  FDefaultPixelAspect = TCvPixelAspect(13);
  FPixelAspects.set(size_t(FDefaultPixelAspect));
}

TCvDetectResult TCvSTPEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() < 5 || !IsSTPHeader(data, data.Size())) return {};
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".stp") result |= TCvDetectFlag::Extension;
  return result;
}

// The pixels start after a 4-byte header. Each byte holds four 2-bit pairs, leftmost in bits 7 and
// 6, and only the low bit of each pair is kept. For example, B4 (pairs 10 11 01 00) gives 0, 1, 1,
// 0.
std::unique_ptr<TCvBitmap> TCvSTPEngine::Load() {
  SetBlackWhitePalette(true);
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  const TCvByteView pixels = Source().Bytes().From(GLHeaderSize);
  int64_t index = 0;
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x, ++index)
      bitmap->SetPixel(x, y, (pixels.Byte(index / 4) >> (6 - 2 * (index % 4))) & 1);
  return bitmap;
}

TCvPCTEngine::TCvPCTEngine(TCvLoadSource& ASource) : TCvBaseMSXEngine(ASource) {
  // The page size is fixed at 512 x 704, so nothing beyond the header length is checked here.
  if (Source().Size() <= HeaderSize) RaiseTruncatedData();
  FPlatformName = "MSX2";
  FSuffix = " screen 6 B/W image";
  FWidth = 512;
  FHeight = 704;
  FBits = 1;
  FDefaultExtension = ".pct";
  FDefaultPixelAspect = TCvPixelAspect(13);
  FPixelAspects.set(size_t(FDefaultPixelAspect));
}

TCvDetectResult TCvPCTEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() <= HeaderSize || !IsDynamicPublisherScreen(data)) return {};
  // The compressed size varies, so ExactSize is never set.
  TCvDetectResult result = TCvDetectFlag::Content;
  if (ASource.Extension() == ".pct") result |= TCvDetectFlag::Extension;
  return result;
}

// Fills the page row by row. FX and FY keep the position between calls, and the result is false
// once every row is full.
bool TCvPCTEngine::PutPixel(TCvBitmap& ABitmap, int32_t AValue) {
  if (FY >= FHeight) return false;
  ABitmap.SetPixel(FX, FY, AValue);
  if (++FX == FWidth) {
    FX = 0;
    ++FY;
  }
  return true;
}

// The nibble's highest bit comes first.
bool TCvPCTEngine::PutNibble(TCvBitmap& ABitmap, uint8_t ANibble) {
  for (int32_t bit = 3; bit >= 0; --bit)
    if (!PutPixel(ABitmap, (ANibble >> bit) & 1)) return false;
  return true;
}

// A code with bit 7 set repeats the next byte (code & 0x7F) + 1 times, and any other code is
// followed by code + 1 literal bytes. For example, 82 FF gives three FF bytes, and 01 AA BB gives
// AA BB. Each byte gives eight pixels, the low nibble before the high one, so 1E gives 1,1,1,0 and
// then 0,0,0,1.
std::unique_ptr<TCvBitmap> TCvPCTEngine::Load() {
  SetBlackWhitePalette(true);
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  // The position must start at the top left on every Load.
  FX = 0;
  FY = 0;
  TCvByteView stream = Source().Bytes().From(HeaderSize);
  const auto putByte = [&](uint8_t AByte) {
    return PutNibble(*bitmap, AByte & 15) && PutNibble(*bitmap, AByte >> 4);
  };
  while (!stream.Empty()) {
    const uint8_t code = stream.TakeByte();
    if (code & 0x80) {
      if (stream.Empty()) break;
      const uint8_t value = stream.TakeByte();
      // The break leaves only this run, and the check below ends the whole stream.
      for (int32_t i = 0; i <= (code & 0x7F); ++i)
        if (!putByte(value)) break;
    } else {
      for (int32_t i = 0; i <= code && !stream.Empty(); ++i)
        if (!putByte(stream.TakeByte())) break;
    }
    if (FY >= FHeight) break;  // the page is full: the rest cannot show
  }
  return bitmap;
}

// ---------------------------------------------------------------------------
// SI2 gigascreen

TCvSi2Engine::TCvSi2Engine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  const TCvByteView data = Source().Bytes();
  if (!IsSi2Image(data)) RaiseTruncatedData();
  FPlatformName = "MSX2";
  FSuffix = " screen 2 gigascreen image";
  // The two header bytes count 8 x 8 cells.
  FWidth = 8 * data.Byte(0);
  FHeight = 8 * data.Byte(1);
  FBits = 4;
  FPaletteType = TCvPaletteType::ptMSX9938;
  FDefaultPixelAspect = TCvPixelAspect(34);
  FPixelAspects.set(size_t(FDefaultPixelAspect));
}

TCvDetectResult TCvSi2Engine::Detect(TCvLoadSource& ASource) {
  if (!IsSi2Image(ASource.Bytes())) return {};
  // Only the size and extension flags are set, not Content.
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".si2") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvSi2Engine::Load() {
  LoadTMS9918Palette(*FPalette);
  MakeGigascreenPalette();
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  const TCvByteView data = Source().Bytes();
  // After the two header bytes come four blocks of columns x height bytes each: patterns 1,
  // colours 1, patterns 2, colours 2. For example, 256 x 192 gives 32 x 192 = 6144 bytes per
  // block, or 24578 bytes in all.
  const int32_t columns = FWidth / 8, rows = FHeight / 8;
  const int64_t block = int64_t(columns) * FHeight;
  const TCvByteView patterns1 = data.Sub(2, block), colors1 = data.Sub(2 + block, block),
                    patterns2 = data.Sub(2 + 2 * block, block), colors2 = data.Sub(2 + 3 * block, block);
  // The blocks are in cell order: eight consecutive bytes give the eight rows of one cell, and the
  // cells run left to right and then down.
  int64_t at = 0;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c)
      for (int32_t k = 0; k < 8; ++k, ++at) {
        const uint8_t color1 = colors1.Byte(at), color2 = colors2.Byte(at);
        // The low and high nibbles of each colour byte are passed separately for both pictures.
        // The two frames use FPalette2, and the main bitmap uses FPalette.
        PutInkPaperBytePair(*bitmap, frame1, frame2, patterns1.Byte(at), patterns2.Byte(at), color1 & 15,
                            color1 >> 4, color2 & 15, color2 >> 4, c, 8 * r + k, 8);
      }
  return bitmap;
}

}  // namespace CvOpenPlatformMSX
