// Readers of Atari Falcon true-colour and 256-colour pictures.
#include "platforms/amiga-atari/CvOpenPlatformAtariFalcon.h"

#include <algorithm>
#include <array>

#include "core/CvPictureCodec.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPacked.h"
#include "platforms/amiga-atari/CvPlatformAtariFalcon.h"

namespace CvOpenPlatformAtariFalcon {

using CvOpenPlatformAtariST::FindSizeForm;
using CvOpenPlatformAtariST::TCvAtariSTLayout;
using CvOpenPlatformAtariST::TCvSizeForm;
using CvOpenPlatformAtariSTPacked::TCvCrackArtReader;
using namespace CvPlatformAtariFalcon;

namespace {

// The Falcon palette has 256 registers of four bytes each, so a palette takes 1024 bytes. The DC1,
// DG1 and DelmPaint offsets below are built on that size.
constexpr int32_t FalconRegisters = 256;
constexpr int64_t FalconPaletteSize = FalconRegisters * 4;
// Each DelmPaint block unpacks to exactly 32000 bytes, and the blocks are laid end to end. The
// first 1024 bytes of block 0 are the palette.
constexpr int64_t DelmPaintBlockSize = 32000;

// Pictures known only by the file size.
constexpr std::array<TCvSizeForm, 3> XgaForms = {{
    {153600, 320, 240, ".xga"},
    {368640, 384, 480, ".xga"},
    {184320, 384, 240, ".ftc"},
}};

// Each size is a 1024-byte palette plus one byte per pixel. For example, 65024 = 1024 + 320×200.
constexpr std::array<TCvSizeForm, 3> FuckpaintForms = {{
    {65024, 320, 200, ".pi4"},
    {77824, 320, 240, ".pi4"},
    {308224, 640, 480, ".pi7"},
}};

// Unlike FindSizeForm, this lookup refuses a size that is not in the table by raising truncated
// data. A constructor reached for an unknown size therefore fails before any field is set.
template <size_t N>
const TCvSizeForm& SizeFormOf(const std::array<TCvSizeForm, N>& AForms, int64_t ASize) {
  const TCvSizeForm* form = FindSizeForm(AForms, ASize);
  if (!form) RaiseTruncatedData();
  return *form;
}

// The longest run, a count byte 255 and a 16-bit count, repeats a word 65790
// times for three bytes.
TCvPictureFill SpookySpritesFill(const TCvByteView& AFile) {
  // Width and height come from the words at 4 and 6, and the runs start after the 12-byte header.
  // In the last value, 65790 words are 131580 bytes from three input bytes, so (255+65535)*2/3
  // gives 43860 bytes per packed byte.
  const int64_t width = AFile.WordBE(4), height = AFile.WordBE(6);
  return {width, height, PictureDataSize(width, height, 16), AFile.Size() - 12, (255 + 65535) * 2 / 3};
}

// The checks of a DC1 file beyond its header.
bool IsDuneGraphDC1File(const TCvByteView& AFile) {
  if (!IsDuneGraphDC1Header(AFile)) return false;
  // The palette sits at offset 10, so the pixel data starts at 10 + 1024 = 1034.
  if (!TCvAtariSTBaseEngine::IsFalconPalette(AFile.From(10), FalconRegisters)) return false;
  // Byte 3 selects the storage. Type 0 is one raw byte per pixel; other types are packed.
  const int32_t type = AFile.Byte(3);
  const int32_t width = AFile.WordBE(4);
  const int32_t height = AFile.WordBE(6);
  // The eight-plane decoder of type 0 reads whole 16-pixel groups.
  if (type == 0) return width % 16 == 0 && AFile.Size() == int64_t(width) * height + 1034;
  // For packed types, the unpacker is run without a target buffer, and its result alone decides
  // whether the file is accepted.
  return UnpackDuneGraphDC1(type, AFile.From(1034), width, height, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Frame

TCvAtariFalconEngine::TCvAtariFalconEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  FPlatformName = "Atari Falcon";
}

// Only two modes get an aspect here. A 640×200 picture at 2 bits gets 1x2, and a 320×480 picture
// at 8 bits gets 2x1. Any other mode returns and leaves the aspect fields as they were.
void TCvAtariFalconEngine::UpdatePixelAspect() {
  TCvPixelAspect aspect;
  if (FBits == 2 && FWidth == 640 && FHeight == 200) aspect = TCvPixelAspect::pa1x2;
  else if (FBits == 8 && FWidth == 320 && FHeight == 480) aspect = TCvPixelAspect::pa2x1;
  else return;
  FPixelAspects.set(size_t(aspect));
  FDefaultPixelAspect = aspect;
}

// The file starts with ABlocks big-endian 32-bit lengths, followed by those blocks in order. When
// ALastBlock is set, one more block runs to the end of the file without a length entry.
bool TCvAtariFalconEngine::IsDelmPaintFile(const TCvByteView& AFile, int32_t ABlocks, bool ALastBlock) {
  const int64_t size = AFile.Size();
  // The file must be longer than the length table, so at least one data byte follows it.
  if (ABlocks <= 0 || size <= int64_t(ABlocks) * 4) return false;
  // Every length is checked before any block is unpacked: a cut file fails at once.
  int64_t position = int64_t(ABlocks) * 4;
  for (int32_t i = 0; i < ABlocks; ++i) {
    const int64_t length = AFile.LongWordBE(4 * i);
    // Each length is compared with the bytes still left rather than adding it to position first. A
    // length near 2^32 therefore cannot push the sum past the file.
    if (length < 1 || length > size - position) return false;
    position += length;
  }
  position = int64_t(ABlocks) * 4;
  std::vector<uint8_t> scratch;
  TCvCrackArtReader reader;
  for (int32_t i = 0; i < ABlocks; ++i) {
    const int64_t length = AFile.LongWordBE(4 * i);
    reader.Init(AFile.Sub(position, length), 0);
    if (i == 0) {
      // Only block 0 is unpacked into memory, so that its first 1024 bytes can be tested as a
      // palette. Later blocks are decoded without a target, only to prove they decode.
      scratch.assign(DelmPaintBlockSize, 0);
      if (!reader.Decode(scratch.data()) ||
          !IsFalconPalette(TCvByteView(scratch.data(), FalconPaletteSize), FalconRegisters))
        return false;
    } else if (!reader.Decode(nullptr)) {
      return false;
    }
    position += length;
  }
  if (ALastBlock) {
    // The last block gets every byte after the counted blocks.
    reader.Init(AFile.From(position), 0);
    if (!reader.Decode(nullptr)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Spooky Sprites runs

void SpookySpritesReader::Init(const TCvByteView& AData, uint32_t ACounts) {
  *this = SpookySpritesReader();
  // The reset by assignment clears any pending run and Visits, so a reused reader starts as if
  // new.
  Data = AData;
  // CountsLeft caps how many count fields the stream may hold. Callers take it from the long at
  // offset 8.
  CountsLeft = ACounts;
}

// Counts alternate between a literal run (words read from the data) and a repeat run. A repeat run
// returns Word, the last word read, so a repeat that follows a literal run repeats that run's
// final word.
bool SpookySpritesReader::ReadPixel(uint16_t& AWord) {
  for (;;) {
    if (LiteralCount > 0) {
      if (!Data.Has(0, 2)) return false;
      Word = Data.WordBE(0);
      Data.Skip(2);
      --LiteralCount;
      AWord = Word;
      ++Visits;
      return true;
    }
    if (RepeatCount > 0) {
      --RepeatCount;
      AWord = Word;
      ++Visits;
      return true;
    }
    // A count of 0 sets an empty run, and the loop goes on to the next count. The stream ends when
    // either the counts or the bytes run out.
    if (CountsLeft == 0 || Data.Empty()) return false;
    int32_t count = Data.TakeByte();
    if (count == 255) {
      if (!Data.Has(0, 2)) return false;
      // A 255 byte means "255 plus the next big-endian word". For example, bytes FF 00 10 give 255
      // + 16 = 271.
      count = Data.WordBE(0) + 255;
      Data.Skip(2);
    }
    (NextIsLiteral ? LiteralCount : RepeatCount) = count;
    NextIsLiteral = !NextIsLiteral;
    --CountsLeft;
  }
}

// Skips ACount pixels without producing them, for coverage checks. Visits grows once per run
// chunk, not per pixel, so skipping 10000 repeated words costs one visit.
bool SpookySpritesReader::SkipPixels(int64_t ACount) {
  while (ACount > 0) {
    if (LiteralCount > 0) {
      ++Visits;
      const int64_t n = std::min<int64_t>(ACount, LiteralCount);
      if (!Data.Has(0, 2 * n)) return false;
      // Word keeps the last literal skipped, so a following repeat run yields the same word it
      // would after reading the words one by one.
      Word = Data.WordBE(2 * n - 2);
      Data.Skip(2 * n);
      LiteralCount -= int32_t(n);
      ACount -= n;
      continue;
    }
    if (RepeatCount > 0) {
      ++Visits;
      const int64_t n = std::min<int64_t>(ACount, RepeatCount);
      RepeatCount -= int32_t(n);
      ACount -= n;
      continue;
    }
    // A count of its own: ReadPixel reads it and gives the run's first word.
    uint16_t word = 0;
    // With no run pending, ReadPixel fetches counts until a run yields its first word, and that
    // word is the one pixel counted here.
    if (!ReadPixel(word)) return false;
    --ACount;
  }
  return true;
}

// Returns true only when the runs reach all width×height pixels. The number of visits is written
// to AVisits when it is given.
bool SpookySpritesRunsCover(const TCvByteView& AFile, int64_t* AVisits) {
  SpookySpritesReader reader;
  reader.Init(AFile.From(12), AFile.LongWordBE(8));
  const bool covered = reader.SkipPixels(int64_t(AFile.WordBE(4)) * AFile.WordBE(6));
  if (AVisits) *AVisits = reader.Visits;
  return covered;
}

// ---------------------------------------------------------------------------
// True-colour readers

TCvAtariFalconXGAEngine::TCvAtariFalconXGAEngine(TCvLoadSource& ASource) : TCvAtariFalconEngine(ASource) {
  // The file has no header: the size alone chooses the form, and every byte is pixel data. For
  // example, 153600 = 320×240 pixels × 2 bytes of RGB565.
  const TCvSizeForm& form = SizeFormOf(XgaForms, Source().Size());
  FWidth = form.Width;
  FHeight = form.Height;
  FBits = 16;
  FLayout = TCvAtariSTLayout::alFalconRGB565;
  FDefaultExtension = form.Extension;
  FPixelData = Source().Bytes();
  // The 480-line forms are shown with wide pixels (2x1).
  if (FHeight == 480) {
    FPixelAspects.set(size_t(TCvPixelAspect::pa2x1));
    FDefaultPixelAspect = TCvPixelAspect::pa2x1;
  }
}

TCvDetectResult TCvAtariFalconXGAEngine::Detect(TCvLoadSource& ASource) {
  const TCvSizeForm* form = FindSizeForm(XgaForms, ASource.Size());
  return form ? SizeEvidence(ASource, form->Extension) : TCvDetectResult();
}

TCvAtariFalconGodPaintEngine::TCvAtariFalconGodPaintEngine(TCvLoadSource& ASource) : TCvAtariFalconEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsGodPaintHeader(bytes)) RaiseTruncatedData();
  // The header is 6 bytes, with width at 2 and height at 4; the pixels follow directly.
  FWidth = bytes.WordBE(2);
  FHeight = bytes.WordBE(4);
  FBits = 16;
  FLayout = TCvAtariSTLayout::alFalconRGB565;
  FFormatName = "GodPaint";
  FDefaultExtension = ".god";
  FPixelData = bytes.From(6);
}

TCvDetectResult TCvAtariFalconGodPaintEngine::Detect(TCvLoadSource& ASource) {
  return IsGodPaintHeader(ASource.Bytes()) ? SizeEvidence(ASource, ".god") : TCvDetectResult();
}

TCvAtariFalconRembrandtEngine::TCvAtariFalconRembrandtEngine(TCvLoadSource& ASource)
    : TCvAtariFalconEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsRembrandtHeader(bytes)) RaiseTruncatedData();
  // The word at 12 is the offset of an inner block. Within that block, the word at 8 is the pixel
  // offset, 10 is the width and 12 is the height.
  const TCvByteView block = bytes.From(bytes.WordBE(12));
  FWidth = block.WordBE(10);
  FHeight = block.WordBE(12);
  FBits = 16;
  FLayout = TCvAtariSTLayout::alFalconRGB565;
  FFormatName = "Rembrandt";
  FDefaultExtension = ".tcp";
  FPixelData = block.From(block.WordBE(8));
}

TCvDetectResult TCvAtariFalconRembrandtEngine::Detect(TCvLoadSource& ASource) {
  return IsRembrandtHeader(ASource.Bytes()) ? ContentEvidence(ASource, ".tcp") : TCvDetectResult();
}

TCvAtariFalconCOKEEngine::TCvAtariFalconCOKEEngine(TCvLoadSource& ASource) : TCvAtariFalconEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsCokeHeader(bytes)) RaiseTruncatedData();
  // Width is at 12 and height at 14, and the word at 16 is the offset of the pixels.
  FWidth = bytes.WordBE(12);
  FHeight = bytes.WordBE(14);
  FBits = 16;
  FLayout = TCvAtariSTLayout::alFalconRGB565;
  FFormatName = "COKE";
  FDefaultExtension = ".tg1";
  FPixelData = bytes.From(bytes.WordBE(16));
}

TCvDetectResult TCvAtariFalconCOKEEngine::Detect(TCvLoadSource& ASource) {
  return IsCokeHeader(ASource.Bytes()) ? ContentEvidence(ASource, ".tg1") : TCvDetectResult();
}

TCvAtariFalconEggPaintEngine::TCvAtariFalconEggPaintEngine(TCvLoadSource& ASource) : TCvAtariFalconEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsTrupHeader(bytes)) RaiseTruncatedData();
  FWidth = bytes.WordBE(4);
  FHeight = bytes.WordBE(6);
  FBits = 16;
  FLayout = TCvAtariSTLayout::alFalconRGB565;
  // IsTrupHeader accepts two headers, and only the "TRUP" one is named EggPaint. Both keep raw
  // pixels from offset 8.
  FFormatName = bytes.Matches(0, "TRUP", 4) ? "EggPaint" : "Spooky Sprites";
  FDefaultExtension = ".trp";
  FPixelData = bytes.From(8);
}

TCvDetectResult TCvAtariFalconEggPaintEngine::Detect(TCvLoadSource& ASource) {
  return IsTrupHeader(ASource.Bytes()) ? ContentEvidence(ASource, ".trp") : TCvDetectResult();
}

TCvAtariFalconIndyPaintEngine::TCvAtariFalconIndyPaintEngine(TCvLoadSource& ASource)
    : TCvAtariFalconEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsIndyPaintHeader(bytes)) RaiseTruncatedData();
  FWidth = bytes.WordBE(4);
  FHeight = bytes.WordBE(6);
  FBits = 16;
  FLayout = TCvAtariSTLayout::alFalconRGB565;
  FFormatName = "IndyPaint";
  FDefaultExtension = ".tru";
  // The pixels start after a fixed 256-byte header.
  FPixelData = bytes.From(256);
}

TCvDetectResult TCvAtariFalconIndyPaintEngine::Detect(TCvLoadSource& ASource) {
  return IsIndyPaintHeader(ASource.Bytes()) ? ContentEvidence(ASource, ".tru") : TCvDetectResult();
}

TCvAtariFalconSpookySpritesEngine::TCvAtariFalconSpookySpritesEngine(TCvLoadSource& ASource)
    : TCvAtariFalconEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsSpookySpritesHeader(bytes)) RaiseTruncatedData();
  FWidth = bytes.WordBE(4);
  FHeight = bytes.WordBE(6);
  // A file whose packed runs could not fill the picture is refused here, before Load. FPixelData
  // is left for Load to build.
  CheckPictureFillable(SpookySpritesFill(bytes));
  FBits = 16;
  FLayout = TCvAtariSTLayout::alFalconRGB565;
  FFormatName = "Spooky Sprites";
  FDefaultExtension = ".tre";
}

TCvDetectResult TCvAtariFalconSpookySpritesEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  // The header's size is checked before the runs are tried.
  if (!IsSpookySpritesHeader(bytes) || !IsPictureFillable(SpookySpritesFill(bytes)) ||
      !SpookySpritesRunsCover(bytes))
    return {};
  // The runs were walked to the end of the picture above, so a file reaching this line is known to
  // fill every pixel.
  return ContentEvidence(ASource, ".tre");
}

std::unique_ptr<TCvBitmap> TCvAtariFalconSpookySpritesEngine::Load() {
  // The unpacked words are kept in FWords, so later Load calls skip the unpacking.
  if (FWords.empty()) {
    CheckPictureSize(FWidth, FHeight);
    const TCvByteView bytes = Source().Bytes();
    const int64_t count = int64_t(FWidth) * FHeight;
    // Words the runs do not reach stay 0 (black).
    FWords.assign(size_t(count * 2), 0);
    SpookySpritesReader reader;
    reader.Init(bytes.From(12), bytes.LongWordBE(8));
    uint16_t word = 0;
    for (int64_t i = 0; i < count && reader.ReadPixel(word); ++i) {
      // Words are stored high byte first, matching the big-endian raw data the other RGB565
      // readers pass to DecodeRGB565.
      FWords[size_t(2 * i)] = uint8_t(word >> 8);
      FWords[size_t(2 * i + 1)] = uint8_t(word);
    }
    FPixelData = TCvByteView(FWords.data(), int64_t(FWords.size()));
  }
  return DecodeRGB565(true);
}

// ---------------------------------------------------------------------------
// 256-colour readers

TCvAtariFalconFuckpaintEngine::TCvAtariFalconFuckpaintEngine(TCvLoadSource& ASource)
    : TCvAtariFalconEngine(ASource) {
  const TCvSizeForm& form = SizeFormOf(FuckpaintForms, Source().Size());
  FWidth = form.Width;
  FHeight = form.Height;
  FBits = 8;
  FLayout = TCvAtariSTLayout::alFalcon8;
  FFormatName = "Fuckpaint";
  FDefaultExtension = form.Extension;
  // The first 1024 bytes are the palette, and everything after them is pixels.
  FPaletteData = Source().Bytes().Sub(0, FalconPaletteSize);
  FPixelData = Source().Bytes().From(FalconPaletteSize);
}

TCvDetectResult TCvAtariFalconFuckpaintEngine::Detect(TCvLoadSource& ASource) {
  const TCvSizeForm* form = FindSizeForm(FuckpaintForms, ASource.Size());
  // Besides a known size, the first 1024 bytes must form a valid Falcon palette.
  if (!form || !IsFalconPalette(ASource.Bytes(), FalconRegisters)) return {};
  return SizeEvidence(ASource, form->Extension);
}

TCvAtariFalconDuneDG1GraphEngine::TCvAtariFalconDuneDG1GraphEngine(TCvLoadSource& ASource)
    : TCvAtariFalconEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsDuneGraphDG1Header(bytes)) RaiseTruncatedData();
  FWidth = bytes.WordBE(4);
  FHeight = bytes.WordBE(6);
  FBits = 8;
  FLayout = TCvAtariSTLayout::alFalcon8;
  FFormatName = "DuneGraph";
  FDefaultExtension = ".dg1";
  // The palette is at 8, so the pixels start at 8 + 1024 = 1032.
  FPaletteData = bytes.Sub(8, FalconPaletteSize);
  FPixelData = bytes.From(1032);
}

TCvDetectResult TCvAtariFalconDuneDG1GraphEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  if (!IsDuneGraphDG1Header(bytes) || !IsFalconPalette(bytes.From(8), FalconRegisters)) return {};
  return ContentEvidence(ASource, ".dg1");
}

TCvAtariFalconDuneDC1GraphEngine::TCvAtariFalconDuneDC1GraphEngine(TCvLoadSource& ASource)
    : TCvAtariFalconEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsDuneGraphDC1Header(bytes)) RaiseTruncatedData();
  FType = bytes.Byte(3);
  FWidth = bytes.WordBE(4);
  FHeight = bytes.WordBE(6);
  FBits = 8;
  FLayout = TCvAtariSTLayout::alFalcon8;
  FFormatName = "DuneGraph";
  FDefaultExtension = ".dc1";
  FPaletteData = bytes.Sub(10, FalconPaletteSize);
  // Type 0 keeps raw interleaved bytes; every other type keeps the packed stream for Load to
  // unpack.
  if (FType == 0) {
    // Width must be a multiple of 16 because the type-0 decoder reads whole 16-pixel groups.
    if (FWidth % 16 != 0) RaiseTruncatedData();
    FPixelData = bytes.Sub(1034, int64_t(FWidth) * FHeight);
  } else {
    FPacked = bytes.From(1034);
  }
}

TCvDetectResult TCvAtariFalconDuneDC1GraphEngine::Detect(TCvLoadSource& ASource) {
  return IsDuneGraphDC1File(ASource.Bytes()) ? ContentEvidence(ASource, ".dc1") : TCvDetectResult();
}

std::unique_ptr<TCvBitmap> TCvAtariFalconDuneDC1GraphEngine::Load() {
  // The palette is reloaded on every call, while the unpacked pixels are built only once and
  // cached in FUnpacked.
  LoadFalconPalette(FPaletteData, *FPalette, FalconRegisters);
  if (FType == 0) return DecodeInterleaved(true);
  if (FUnpacked.empty()) {
    CheckPictureSize(FWidth, FHeight);
    FUnpacked.assign(size_t(DuneGraphDC1UnpackedSize(FWidth, FHeight)), 0);
    UnpackDuneGraphDC1(FType, FPacked, FWidth, FHeight, FUnpacked.data());
    FPixelData = TCvByteView(FUnpacked.data(), int64_t(FUnpacked.size()));
  }
  // Unpacked data is decoded as planar, unlike the interleaved raw type 0.
  return DecodePlanar(true);
}

// The whole file is validated first, then each block is decoded into its 32000-byte slot. The
// first 1024 bytes of the joined result are the palette. For example, a .del file has 3 blocks,
// 96000 bytes, which leaves 94976 for 320×240 = 76800 pixels.
void TCvAtariFalconDelmPaintEngine::UnpackDelmPaintBlocks(int32_t ABlocks, bool ALastBlock) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsDelmPaintFile(bytes, ABlocks, ALastBlock)) RaiseTruncatedData();
  FUnpacked.assign(size_t((ABlocks + (ALastBlock ? 1 : 0)) * DelmPaintBlockSize), 0);
  int64_t position = int64_t(ABlocks) * 4;
  TCvCrackArtReader reader;
  for (int32_t i = 0; i < ABlocks; ++i) {
    const int64_t length = bytes.LongWordBE(4 * i);
    reader.Init(bytes.Sub(position, length), 0);
    // The result is not checked because IsDelmPaintFile above already decoded these same bytes
    // successfully.
    reader.Decode(FUnpacked.data() + i * DelmPaintBlockSize);
    position += length;
  }
  if (ALastBlock) {
    reader.Init(bytes.From(position), 0);
    reader.Decode(FUnpacked.data() + ABlocks * DelmPaintBlockSize);
  }
  const TCvByteView unpacked(FUnpacked.data(), int64_t(FUnpacked.size()));
  FPaletteData = unpacked.Sub(0, FalconPaletteSize);
  FPixelData = unpacked.From(FalconPaletteSize);
}

TCvAtariFalconDelmPaintDelEngine::TCvAtariFalconDelmPaintDelEngine(TCvLoadSource& ASource)
    : TCvAtariFalconDelmPaintEngine(ASource) {
  UnpackDelmPaintBlocks(2, true);
  FWidth = 320;
  FHeight = 240;
  FBits = 8;
  FLayout = TCvAtariSTLayout::alFalcon8;
  FFormatName = "DelmPaint";
  FDefaultExtension = ".del";
  bool empty = true;
  for (int32_t y = 200; y < 240 && empty; ++y)
    for (int32_t x = 0; x < 320 && empty; ++x) empty = ReadInterleavedPixelAt(FPixelData, x, y, 320, 8) == 0;
  if (empty) FHeight = 200;
}

TCvDetectResult TCvAtariFalconDelmPaintDelEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  // Size must exceed the 8-byte table of two lengths; for .dph it is 40 bytes for ten.
  if (bytes.Size() <= 8 || !IsDelmPaintFile(bytes, 2, true)) return {};
  return SizeEvidence(ASource, ".del");
}

TCvAtariFalconDelmPaintDphEngine::TCvAtariFalconDelmPaintDphEngine(TCvLoadSource& ASource)
    : TCvAtariFalconDelmPaintEngine(ASource) {
  UnpackDelmPaintBlocks(10, false);
  FWidth = 640;
  FHeight = 480;
  FBits = 8;
  FLayout = TCvAtariSTLayout::alFalcon8;
  FFormatName = "DelmPaint";
  FDefaultExtension = ".dph";
}

TCvDetectResult TCvAtariFalconDelmPaintDphEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  if (bytes.Size() <= 40 || !IsDelmPaintFile(bytes, 10, false)) return {};
  return SizeEvidence(ASource, ".dph");
}

std::unique_ptr<TCvBitmap> TCvAtariFalconDelmPaintDphEngine::Load() {
  LoadFalconPalette(FPaletteData, *FPalette, FalconRegisters);
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  // The quarters lie one below the other: top left, top right, bottom left, bottom right.
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      const int32_t line = y % 240 + y / 240 * 480 + x / 320 * 240;
      bitmap->SetPixel(x, y, int32_t(ReadInterleavedPixelAt(FPixelData, x % 320, line, 320, 8)));
    }
  return bitmap;
}

}  // namespace CvOpenPlatformAtariFalcon
