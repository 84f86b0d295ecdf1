// Readers of Atari ST two-screen flicker pictures.
#include "platforms/amiga-atari/CvOpenPlatformAtariSTTwoScreens.h"

#include <cstring>

#include "app/sources/CvDepack.h"
#include "core/CvColor.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPacked.h"

namespace CvOpenPlatformAtariSTTwoScreens {

using CvOpenPlatformAtariST::TCvAtariSTLayout;
using CvOpenPlatformAtariSTPacked::TCvCrackArtReader;

namespace {

// Reads Atari ST pictures made of two screens: DUO in low and medium resolution, D-GRAPH, PL4 and
// the fullscreen slideshow. Most engines just slice the file into two pixel views and one or two
// palette views, and the base engine renders them. D-GRAPH decodes two Crack Art streams on its
// first Load. PL4 may first unpack an LZ4 frame into its block buffer. PL4 and the slideshow build
// their own bitmaps, with one frame per screen beside a combined picture. Each Detect checks exact
// sizes or walks the file, tests the palette words, then returns size or content evidence.
constexpr int64_t DuoSize = 113600;
// DUO: 32 palette bytes, then two screens of 416 x 273 four-bit pixels, 56784 bytes each, the
// second at 32 + 56784 = 56816, ending at 113600.
constexpr int64_t DuoScreen2 = 56816;
constexpr int64_t DuoScreenBytes = 56784;
// DU2 keeps 8 palette bytes, so its second screen starts at 56792 and the short file ends at
// 113576; 832 x 273 two-bit pixels also take 56784 bytes.
constexpr int64_t Du2ShortSize = 113576;
constexpr int64_t Du2Screen2 = 56792;
constexpr int64_t ScreenBytes = 32000;
constexpr int64_t PaletteBytes = 32;

// PL4 block: a zero word, palette 1 at 2, screen 1 at 34, a zero word at 32036, palette 2 at
// 32038, screen 2 at 32070.
constexpr int64_t Pl4Palette1 = 2;
constexpr int64_t Pl4Screen1 = 34;
constexpr int64_t Pl4Separator = 32036;
constexpr int64_t Pl4Palette2 = 32038;
constexpr int64_t Pl4Screen2 = 32070;
const uint8_t Lz4Magic[4] = {0x04, 0x22, 0x4D, 0x18};

// Two 352 x 278 four-bit screens of 48928 bytes each, then one 32-byte palette per line for each
// screen, 278 x 32 = 8896 bytes from 97856 and from 106752, ending at 115648.
constexpr int64_t PciSize = 115648;
constexpr int32_t PciWidth = 352;
constexpr int32_t PciHeight = 278;
constexpr int64_t PciScreenBytes = 48928;
constexpr int64_t PciPalettes1 = 97856;
constexpr int64_t PciPalettes2 = 106752;
constexpr int64_t PciPaletteBytes = PciHeight * PaletteBytes;

// Calls AWord(word) for the palette word of every pixel of both screens, in
// order, until it answers false; false then.
template <class TVisit>
bool ForEachPciWord(const TCvByteView& ABytes, TVisit AWord) {
  // Pixels are read as planes and looked up in their own line's 16-word palette.
  for (int32_t screen = 0; screen < 2; ++screen) {
    const TCvByteView pixels = ABytes.Sub(screen * PciScreenBytes, PciScreenBytes);
    const TCvByteView palettes = ABytes.Sub(screen ? PciPalettes2 : PciPalettes1, PciPaletteBytes);
    for (int32_t y = 0; y < PciHeight; ++y)
      for (int32_t x = 0; x < PciWidth; ++x) {
        const uint32_t value = TCvAtariSTBaseEngine::ReadPlanarPixelAt(pixels, x, y, PciWidth, PciHeight, 4);
        if (!AWord(palettes.WordBE(PaletteBytes * y + 2 * value))) return false;
      }
  }
  return true;
}

// The D-GRAPH walk: palette and the two streams; false where the file is none.
bool WalkDGraph(const TCvByteView& ABytes, TCvByteView& APalette, TCvByteView& AStream1, TCvByteView& AStream2) {
  TCvByteView p = ABytes;
  int32_t n1 = 0, n2 = 0;
  // The first line gives stream 1's length, which must exceed 4, and more than a palette's worth
  // of bytes must follow.
  if (!TCvAtariSTBaseEngine::ReadDecimalLine(p, n1) || n1 <= 4 || p.Size() <= PaletteBytes) return false;
  APalette = p.TakeFront(PaletteBytes);
  // Stream 1 must leave bytes behind it for the second length line.
  if (!TCvAtariSTBaseEngine::IsAtariPalette(APalette, 16) || n1 >= p.Size()) return false;
  AStream1 = p.TakeFront(n1);
  // Stream 2 must fill the rest of the file exactly.
  if (!TCvAtariSTBaseEngine::ReadDecimalLine(p, n2) || n2 <= 4 || p.Size() != n2) return false;
  AStream2 = p;
  return true;
}

bool DecodeCrackArt(const TCvByteView& AStream, uint8_t* AScreen) {
  TCvCrackArtReader reader;
  reader.Init(AStream, 0);
  return reader.Decode(AScreen);
}

}  // namespace

// ---------------------------------------------------------------------------
// DUO

TCvAtariSTDUOEngine::TCvAtariSTDUOEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  FWidth = 416;
  FHeight = 273;
  FBits = 4;
  FFrameCount = 2;
  FLayout = TCvAtariSTLayout::alLowTwoScreens;
  FFormatName = "DUO";
  FDefaultExtension = ".du1";
  FPaletteData = bytes.Sub(0, PaletteBytes);
  FPixelData = bytes.Sub(PaletteBytes, DuoScreenBytes);
  FPixelData2 = bytes.Sub(DuoScreen2, DuoScreenBytes);
  DetectPaletteType(FPaletteData, 16);
  SetLowResAspect();
}

TCvDetectResult TCvAtariSTDUOEngine::Detect(TCvLoadSource& ASource) {
  // Only the exact size and a valid first palette are checked; a .duo name adds extension
  // evidence.
  if (ASource.Size() != DuoSize || !IsAtariPaletteAt(ASource, 0, 16)) return {};
  TCvDetectResult result = SizeEvidence(ASource, ".du1");
  if (ASource.Extension() == ".duo") result |= TCvDetectFlag::Extension;
  return result;
}

// ---------------------------------------------------------------------------
// DU2

TCvAtariSTDU2Engine::TCvAtariSTDU2Engine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  FWidth = 832;
  FHeight = 273;
  FBits = 2;
  FFrameCount = 2;
  FLayout = TCvAtariSTLayout::alMediumTwoScreens;
  FFormatName = "DUO";
  FDefaultExtension = ".du2";
  FPaletteData = bytes.Sub(0, 8);
  FPixelData = bytes.Sub(8, DuoScreenBytes);
  FPixelData2 = bytes.Sub(Du2Screen2, DuoScreenBytes);
  DetectPaletteType(FPaletteData, 4);
  SetMediumResAspect();
}

TCvDetectResult TCvAtariSTDU2Engine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  if (!IsAtariPaletteAt(ASource, 0, 4)) return {};
  if (bytes.Size() == DuoSize) {
    // The long form is accepted only when its 24 extra bytes are all zero.
    for (int64_t i = Du2ShortSize; i < DuoSize; ++i)
      if (bytes[i] != 0) return {};
  } else if (bytes.Size() != Du2ShortSize) {
    return {};
  }
  return SizeEvidence(ASource, ".du2");
}

// ---------------------------------------------------------------------------
// D-GRAPH

TCvAtariSTDGRAPHEngine::TCvAtariSTDGRAPHEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  // Only the palette and the two streams are kept; decoding waits for Load.
  if (!WalkDGraph(Source().Bytes(), FPaletteData, FStream1, FStream2)) RaiseTruncatedData();
  FWidth = 320;
  FHeight = 200;
  FBits = 4;
  FFrameCount = 2;
  FLayout = TCvAtariSTLayout::alLowTwoScreens;
  FFormatName = "D-GRAPH";
  FDefaultExtension = ".p3c";
  DetectPaletteType(FPaletteData, 16);
  SetLowResAspect();
}

TCvDetectResult TCvAtariSTDGRAPHEngine::Detect(TCvLoadSource& ASource) {
  TCvByteView palette, stream1, stream2;
  // Both streams must decode successfully for the file to count as D-GRAPH.
  if (!WalkDGraph(ASource.Bytes(), palette, stream1, stream2) || !DecodeCrackArt(stream1, nullptr) ||
      !DecodeCrackArt(stream2, nullptr))
    return {};
  return ContentEvidence(ASource, ".p3c");
}

std::unique_ptr<TCvBitmap> TCvAtariSTDGRAPHEngine::Load() {
  // The empty first buffer marks the first call, so decoding happens only once.
  if (FScreen1.empty()) {
    // A stream that ends early leaves the rest of its screen black.
    FScreen1.assign(ScreenBytes, 0);
    FScreen2.assign(ScreenBytes, 0);
    DecodeCrackArt(FStream1, FScreen1.data());
    DecodeCrackArt(FStream2, FScreen2.data());
    FPixelData = TCvByteView(FScreen1.data(), ScreenBytes);
    FPixelData2 = TCvByteView(FScreen2.data(), ScreenBytes);
  }
  return TCvAtariSTBaseEngine::Load();
}

// ---------------------------------------------------------------------------
// PL4

bool TCvAtariSTPL4CheckBuffer::Append(const uint8_t* AData, int32_t ACount) {
  // Refuses a negative count or one that would go past Size, so an LZ4 frame that outgrows the
  // block stops with false.
  if (ACount < 0 || ACount > Size - FFilled) return false;
  if (ACount > 0) std::memcpy(FData.data() + FFilled, AData, size_t(ACount));
  FFilled += ACount;
  return true;
}

bool TCvAtariSTPL4Engine::IsPL4Block(const TCvByteView& ABlock) {
  return ABlock.Size() == TCvAtariSTPL4CheckBuffer::Size && ABlock.WordBE(0) == 0 &&
         IsAtariPalette(ABlock.From(Pl4Palette1), 16) && ABlock.WordBE(Pl4Separator) == 0 &&
         IsAtariPalette(ABlock.From(Pl4Palette2), 16);
}

bool TCvAtariSTPL4Engine::UnpackLz4(const TCvByteView& AFile, TCvAtariSTPL4CheckBuffer& ABuffer) {
  if (AFile.Size() <= 4 || !AFile.Matches(0, Lz4Magic, 4)) return false;
  TCvLz4History history;
  const bool decoded = DecodeLz4Frame(history, AFile.Data(), int32_t(AFile.Size()),
                                      [&](const uint8_t* AData, int32_t ACount) { return ABuffer.Append(AData, ACount); });
  // The frame must decode and fill the block exactly; a shorter output fails.
  return decoded && ABuffer.Filled() == TCvAtariSTPL4CheckBuffer::Size;
}

TCvAtariSTPL4Engine::TCvAtariSTPL4Engine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  TCvByteView block = Source().Bytes();
  // Any file that is not exactly one block is taken as an LZ4 frame; FBlock holds the unpacked
  // bytes that the views below point into.
  if (block.Size() != TCvAtariSTPL4CheckBuffer::Size) {
    FBlock = std::make_unique<TCvAtariSTPL4CheckBuffer>();
    if (!UnpackLz4(block, *FBlock)) RaiseTruncatedData();
    block = TCvByteView(FBlock->Data().data(), TCvAtariSTPL4CheckBuffer::Size);
  }
  FWidth = 320;
  FHeight = 200;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".pl4";
  FPaletteData = block.Sub(Pl4Palette1, PaletteBytes);
  FPixelData = block.Sub(Pl4Screen1, ScreenBytes);
  FPaletteData2 = block.Sub(Pl4Palette2, PaletteBytes);
  FPixelData2 = block.Sub(Pl4Screen2, ScreenBytes);
  FPaletteTypes = {TCvPaletteType::ptAtariST, TCvPaletteType::ptAtariSTE};
  // STE when either palette uses STE bits.
  const bool ste = HasSteBits(FPaletteData, 16) || HasSteBits(FPaletteData2, 16);
  FPaletteType = ste ? TCvPaletteType::ptAtariSTE : TCvPaletteType::ptAtariST;
  FPlatformName = ste ? "Atari STE" : "Atari ST";
  SetLowResAspect();
}

TCvDetectResult TCvAtariSTPL4Engine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  if (bytes.Size() == TCvAtariSTPL4CheckBuffer::Size) {
    if (!IsPL4Block(bytes)) return {};
  } else {
    // Only an LZ4 frame is worth the 64 KB block: detection runs on every file.
    if (bytes.Size() <= 4 || !bytes.Matches(0, Lz4Magic, 4)) return {};
    TCvAtariSTPL4CheckBuffer buffer;
    if (!UnpackLz4(bytes, buffer) ||
        !IsPL4Block(TCvByteView(buffer.Data().data(), TCvAtariSTPL4CheckBuffer::Size)))
      return {};
  }
  return SizeEvidence(ASource, ".pl4");
}

std::unique_ptr<TCvBitmap> TCvAtariSTPL4Engine::Load() {
  CreatePalette2();
  CreatePalette3();
  LoadAtariPaletteLinear(FPaletteData, *FPalette2, 16);
  LoadAtariPaletteLinear(FPaletteData2, *FPalette3, 16);
  // The main bitmap's index a * 16 + b names a pair of colours, one from each screen, and is
  // looked up in the cross mixes built here. Example: a = 3 and b = 5 give 53. The two frames show
  // each screen alone in its own palette.
  FPalette->BuildCrossMixes(FPalette2.get(), FPalette3.get());
  FPaletteColumns = 16;
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette3.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      const auto a = int32_t(ReadInterleavedPixel(FPixelData, x, y, 4));
      const auto b = int32_t(ReadInterleavedPixel(FPixelData2, x, y, 4));
      bitmap->SetPixel(x, y, a * 16 + b);
      frame1->SetPixel(x, y, a);
      frame2->SetPixel(x, y, b);
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Fullscreen slideshow

TCvAtariSTTobiasRichterFullscreenSlideshowEngine::TCvAtariSTTobiasRichterFullscreenSlideshowEngine(
    TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (bytes.Size() != PciSize) RaiseTruncatedData();
  FWidth = PciWidth;
  FHeight = PciHeight;
  FBits = 4;
  FFrameCount = 2;
  FFormatName = "Tobias Richter Fullscreen Slideshow";
  FDefaultExtension = ".pci";
  FPixelData = bytes.Sub(0, PciScreenBytes);
  FPixelData2 = bytes.Sub(PciScreenBytes, PciScreenBytes);
  FPaletteData = bytes.Sub(PciPalettes1, PciPaletteBytes);
  FPaletteData2 = bytes.Sub(PciPalettes2, PciPaletteBytes);
  // STE when any word a pixel reaches has a bit of 0x0888; the visitor stops at the first one
  // found.
  const bool ste = !ForEachPciWord(bytes, [](uint16_t AWord) { return (AWord & 0x0888) == 0; });
  FPaletteTypes = {TCvPaletteType::ptAtariST, TCvPaletteType::ptAtariSTE};
  FPaletteType = ste ? TCvPaletteType::ptAtariSTE : TCvPaletteType::ptAtariST;
  FPlatformName = ste ? "Atari STE" : "Atari ST";
  SetLowResAspect();
}

TCvDetectResult TCvAtariSTTobiasRichterFullscreenSlideshowEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  if (bytes.Size() != PciSize) return {};
  bool used = false;
  // Every used word must be below 0x1000 and at least one must be non-zero, which turns away an
  // all-zero file.
  if (!ForEachPciWord(bytes, [&](uint16_t AWord) {
        used = used || AWord != 0;
        return AWord < 0x1000;
      }) ||
      !used)
    return {};
  return SizeEvidence(ASource, ".pci");
}

std::unique_ptr<TCvBitmap> TCvAtariSTTobiasRichterFullscreenSlideshowEngine::Load() {
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  TCvBitmap* frame1 = bitmap->AddFrame(nullptr);
  TCvBitmap* frame2 = bitmap->AddFrame(nullptr);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      const uint32_t p = ReadPlanarPixel(FPixelData, x, y, 4);
      const uint32_t q = ReadPlanarPixel(FPixelData2, x, y, 4);
      const uint16_t a = FPaletteData.WordBE(PaletteBytes * y + 2 * p);
      const uint16_t b = FPaletteData2.WordBE(PaletteBytes * y + 2 * q);
      frame1->SetPixel(x, y, AtariWordToRGB(a));
      frame2->SetPixel(x, y, AtariWordToRGB(b));
      TCvColor mix;
      // The main picture averages the two screens' colours in linear light; the frames keep each
      // screen's colours unchanged.
      mix.InitLinRGB(LinRGBAverage(AtariWordToLinRGB(a), AtariWordToLinRGB(b)));
      bitmap->SetPixel(x, y, mix.ToRGBQuad());
    }
  return bitmap;
}

}  // namespace CvOpenPlatformAtariSTTwoScreens
