// Readers of Falcon pictures of stated size and depth.
#include "platforms/amiga-atari/CvOpenPlatformAtariFalconDepths.h"

#include <cmath>

#include "app/sources/CvByteReaders.h"
#include "core/CvColor.h"
#include "core/CvPictureCodec.h"
#include "platforms/amiga-atari/CvPlatformAtariFalcon.h"

namespace CvOpenPlatformAtariFalcon {

using CvOpenPlatformAtariST::TCvAtariSTLayout;
using namespace CvPlatformAtariFalcon;

namespace {

// The palette begins right after this fixed header, so entry i of it sits at byte 128 + 6 * i.
constexpr int64_t TruePaintHeaderSize = 128;
// The palette starts right after this header and the pixels right after the palette, whose length
// the header gives as a long word at byte 18.
constexpr int64_t RagDHeaderSize = 30;

// The whole extension string must match exactly, dot included, as the source reports it.
bool HasExtension(const TCvLoadSource& ASource, const char* AExtension) { return ASource.Extension() == AExtension; }

// A packed TruePaint body can stand for a page of 64 megapixels in a few
// bytes: its planes must come from its data, PackBits repeating a byte at
// most 129 times for two. Plain planes are exactly their size already.
TCvPictureFill TruePaintFill(const TCvByteView& AFile) {
  // Header words: width at 8, height at 10, depth at 12 and the packing flag at 14; the long word
  // at 16 is the stored body length. The last field is the most plane bytes one stored byte may
  // give: 1 for plain planes (flag 0), 65 for packed ones. For example, 1000 packed bytes may
  // stand for at most 65000 plane bytes.
  const int64_t width = AFile.WordBE(8), height = AFile.WordBE(10);
  return {width, height, FunnyPaintPlanesSize(width, height, AFile.WordBE(12)), AFile.LongWordBE(16),
          AFile.WordBE(14) == 0 ? 1 : 65};
}

// One bit per pixel, rows of whole bytes, the leftmost pixel in the most
// significant bit; set bits black.
std::unique_ptr<TCvBitmap> DecodeMonoBytes(TCvSourceEngine& AEngine, TCvPalette256& APalette,
                                           const TCvByteView& APixels) {
  const int32_t width = AEngine.Width();
  const int32_t height = AEngine.Height();
  // Each row is padded to whole bytes: a width of 20 gives 3 bytes per row, with the 4 low bits of
  // the third byte unused.
  const int64_t rowSize = (int64_t(width) + 7) / 8;
  // The view is cut to exactly the rows the picture needs, so bytes after them are never read.
  const TCvByteView pixels = APixels.Sub(0, rowSize * height);
  auto bitmap = std::make_unique<TCvBitmap1>(width, height, &APalette);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      bitmap->SetPixel(x, y, (pixels.Byte(y * rowSize + x / 8) >> (7 - x % 8)) & 1);
  return bitmap;
}

}  // namespace

// ---------------------------------------------------------------------------
// TruePaint / Prism Paint

TCvAtariFalconTruePaintEngine::TCvAtariFalconTruePaintEngine(TCvLoadSource& ASource)
    : TCvAtariFalconEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  // A file that Detect would reject raises ETruncatedData here, so the constructor and Detect both
  // apply the header test and the fill test.
  if (!IsTruePaintHeader(bytes)) RaiseTruncatedData();
  CheckPictureFillable(TruePaintFill(bytes));
  FWidth = bytes.WordBE(8);
  FHeight = bytes.WordBE(10);
  FBits = bytes.WordBE(12);
  // Both extensions share one header, so only ".tpi" selects the first name; any other extension
  // gets the second.
  const bool truePaint = HasExtension(Source(), ".tpi");
  FFormatName = truePaint ? "TruePaint" : "Prism Paint";
  FDefaultExtension = truePaint ? ".tpi" : ".pnt";
  // Word 6 counts the palette entries, six bytes each (three VDI words). With 256 entries the
  // palette takes 1536 bytes and the body starts at 128 + 1536 = 1664.
  const int64_t entries = bytes.WordBE(6);
  FPaletteData = bytes.Sub(TruePaintHeaderSize, entries * 6);
  const int64_t data = TruePaintHeaderSize + entries * 6;
  const int64_t dataSize = bytes.LongWordBE(16);
  // With flag 0 the body is the plane data itself; otherwise it is kept packed and unpacked only
  // when Load first runs.
  if (bytes.WordBE(14) == 0) FPixelData = bytes.Sub(data, dataSize);
  else FPacked = bytes.Sub(data, dataSize);
  // This must follow the size and depth assignments, since the aspect is chosen from them.
  UpdatePixelAspect();
}

TCvDetectResult TCvAtariFalconTruePaintEngine::Detect(TCvLoadSource& ASource) {
  if (!IsTruePaintHeader(ASource.Bytes()) || !IsPictureFillable(TruePaintFill(ASource.Bytes()))) return {};
  // A matching header gives content evidence with ".pnt" as the extension to check; a ".tpi" name
  // adds the extension flag as well, so either extension counts.
  TCvDetectResult result = ContentEvidence(ASource, ".pnt");
  if (HasExtension(ASource, ".tpi")) result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvAtariFalconTruePaintEngine::Load() {
  // The entry count comes from the palette's real length, and VDI pen order moves file entry 1 to
  // the last register of the depth.
  LoadVdiPalette(FPaletteData, *FPalette, int32_t(FPaletteData.Size() / 6), true);
  if (FPacked.Empty()) return DecodeInterleaved(true);
  // FUnpacked is kept between calls, so the packed stream is read only once; later calls reuse
  // FPixelData.
  if (FUnpacked.empty()) {
    // The size is checked before the buffer of all the planes is allocated.
    CheckPictureSize(FWidth, FHeight);
    FUnpacked.assign(size_t(FunnyPaintPlanesSize(FWidth, FHeight, FBits)), 0);
    TCvPackBitsReader reader;
    reader.Init(FPacked.Data(), int32_t(FPacked.Size()), 0);
    // A stream that ends early leaves the rest of the picture 0.
    for (uint8_t& byte : FUnpacked)
      if (!reader.ReadByte(byte)) break;
    // FPixelData points into FUnpacked, so FUnpacked must not be resized or reallocated while the
    // engine is alive.
    FPixelData = TCvByteView(FUnpacked.data(), int64_t(FUnpacked.size()));
  }
  return DecodeLineInterleaved(true);
}

// ---------------------------------------------------------------------------
// Funny Paint

TCvAtariFalconFunnyPaintEngine::TCvAtariFalconFunnyPaintEngine(TCvLoadSource& ASource)
    : TCvAtariFalconEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  // A header this test rejects raises ETruncatedData, keeping the constructor in step with Detect.
  if (!IsFunnyPaintHeader(bytes)) RaiseTruncatedData();
  FWidth = bytes.WordBE(4);
  FHeight = bytes.WordBE(6);
  FBits = bytes.WordBE(8);
  FFormatName = "Funny Paint";
  FDefaultExtension = ".fun";
  // The planes start at byte 13, right after the header fields read above.
  FPixelData = bytes.From(13);
  // Only depths of 2 to 8 planes have a palette: 6 bytes per colour after the planes, starting at
  // 25 + planesSize; 8 planes give 6 << 8 = 1536 bytes.
  if (FBits >= 2 && FBits <= 8) {
    const int64_t planesSize = FunnyPaintPlanesSize(FWidth, FHeight, FBits);
    FPaletteData = bytes.Sub(25 + planesSize, int64_t(6) << FBits);
  }
  UpdatePixelAspect();
}

TCvDetectResult TCvAtariFalconFunnyPaintEngine::Detect(TCvLoadSource& ASource) {
  return IsFunnyPaintHeader(ASource.Bytes()) ? ContentEvidence(ASource, ".fun") : TCvDetectResult();
}

std::unique_ptr<TCvBitmap> TCvAtariFalconFunnyPaintEngine::Load() {
  switch (FBits) {
    case 1:
      // At 1 bit FPaletteData is never set, so CreateBitmap gives this picture a black-and-white
      // palette.
      return DecodeInterleaved(false);
    case 2:
    case 4:
    case 8:
      LoadVdiPalette(FPaletteData, *FPalette, 1 << FBits, true);
      return DecodeInterleaved(true);
    case 16:
      // Sixteen bits are big-endian RGB565 words. Any other depth reaches RaiseInternalError
      // below.
      return DecodeRGB565(true);
  }
  RaiseInternalError();
}

// ---------------------------------------------------------------------------
// PixArt

TCvAtariFalconPixArtEngine::TCvAtariFalconPixArtEngine(TCvLoadSource& ASource) : TCvAtariFalconEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsPixArtHeader(bytes)) RaiseTruncatedData();
  // Byte 6 is a mode that Load uses to pick the pixel layout for each depth.
  FMode = bytes.Byte(6);
  FBits = bytes.Byte(7);
  FWidth = bytes.WordBE(8);
  FHeight = bytes.WordBE(10);
  FFormatName = "PixArt";
  FDefaultExtension = ".pix";
  int64_t position = PixArtHeaderSize(bytes);
  if (FBits >= 2 && FBits <= 8) {
    // Palettes hold 3 bytes per colour, red, green then blue: 4 planes give 48 bytes. The pixels
    // begin after however many bytes the view actually holds.
    FPaletteData = bytes.Sub(position, int64_t(3) << FBits);
    position += FPaletteData.Size();
  }
  FPixelData = bytes.From(position);
  UpdatePixelAspect();
}

TCvDetectResult TCvAtariFalconPixArtEngine::Detect(TCvLoadSource& ASource) {
  return IsPixArtHeader(ASource.Bytes()) ? ContentEvidence(ASource, ".pix") : TCvDetectResult();
}

std::unique_ptr<TCvBitmap> TCvAtariFalconPixArtEngine::Load() {
  if (FBits >= 2 && FBits <= 8) {
    FPalette->Clear();
    // The loop adds only whole triples, so a short palette yields fewer entries and never reads
    // past its end.
    for (int64_t i = 0; i + 3 <= FPaletteData.Size(); i += 3)
      FPalette->AddRGB(FPaletteData.Byte(i), FPaletteData.Byte(i + 1), FPaletteData.Byte(i + 2));
  }
  switch (FBits) {
    case 1:
      return DecodeInterleaved(false);
    case 2:
    case 4:
      // Mode 0 is not decoded at 2 or 4 planes.
      if (FMode == 0) RaiseInternalError();
      return DecodeInterleaved(true);
    case 8:
      // At 8 bits, mode 1 means whole planes one after another and any other mode a byte per
      // pixel.
      return FMode == 1 ? DecodePlanar(true) : DecodeChunky8(true);
    case 16:
      // Mode 0 is big-endian RGB555, mode 1 big-endian RGB565, and any other mode RGB555 read
      // without swapping.
      return FMode == 0 ? DecodeRGB555(true) : FMode == 1 ? DecodeRGB565(true) : DecodeRGB555(false);
    case 24:
      // Mode 0 stores blue, green, red; other modes store red, green, blue.
      return FMode == 0 ? DecodeBGR24() : DecodeRGB24();
    case 32:
      return DecodeXRGB32();
  }
  RaiseInternalError();
}

// ---------------------------------------------------------------------------
// TmS Cranach

TCvAtariFalconTmSCranachEngine::TCvAtariFalconTmSCranachEngine(TCvLoadSource& ASource)
    : TCvAtariFalconEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsTmsCranachHeader(bytes)) RaiseTruncatedData();
  FWidth = bytes.WordBE(6);
  FHeight = bytes.WordBE(8);
  FBits = bytes.WordBE(10);
  FFormatName = "TmS Cranach";
  FDefaultExtension = ".esm";
  // The 768 bytes are three runs of 256: all the reds, then all the greens, then all the blues, as
  // Load reads them.
  FPaletteData = bytes.Sub(36, 768);
  // Word 4 gives the byte offset of the pixels.
  FPixelData = bytes.From(bytes.WordBE(4));
}

TCvDetectResult TCvAtariFalconTmSCranachEngine::Detect(TCvLoadSource& ASource) {
  return IsTmsCranachHeader(ASource.Bytes()) ? ContentEvidence(ASource, ".esm") : TCvDetectResult();
}

std::unique_ptr<TCvBitmap> TCvAtariFalconTmSCranachEngine::Load() {
  switch (FBits) {
    case 1:
      // Single-plane pixels are whole bytes per row with set bits black, not the interleaved ST
      // words.
      SetBlackWhitePalette(true);
      return DecodeMonoBytes(*this, *FPalette, FPixelData);
    case 8:
      FPalette->Clear();
      for (int32_t i = 0; i < 256; ++i)
        FPalette->AddRGB(FPaletteData.Byte(i), FPaletteData.Byte(256 + i), FPaletteData.Byte(512 + i));
      return DecodeChunky8(true);
    case 24:
      return DecodeRGB24();
  }
  RaiseInternalError();
}

// ---------------------------------------------------------------------------
// InShape

TCvAtariFalconInShapeEngine::TCvAtariFalconInShapeEngine(TCvLoadSource& ASource) : TCvAtariFalconEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsInShapeHeader(bytes)) RaiseTruncatedData();
  FWidth = bytes.WordBE(12);
  FHeight = bytes.WordBE(14);
  const int32_t type = bytes.WordBE(8);
  // Type word: 0 gives 1 bit, 1 gives 8 bits, 4 gives 24 bits, and any other value 32 bits.
  FBits = type == 0 ? 1 : type == 1 ? 8 : type == 4 ? 24 : 32;
  FFormatName = "InShape";
  FDefaultExtension = ".iim";
  FPixelData = bytes.From(16);
}

TCvDetectResult TCvAtariFalconInShapeEngine::Detect(TCvLoadSource& ASource) {
  return IsInShapeHeader(ASource.Bytes()) ? ContentEvidence(ASource, ".iim") : TCvDetectResult();
}

std::unique_ptr<TCvBitmap> TCvAtariFalconInShapeEngine::Load() {
  switch (FBits) {
    case 1:
      SetBlackWhitePalette(true);
      return DecodeMonoBytes(*this, *FPalette, FPixelData);
    case 8:
      FPalette->Clear();
      // Eight-bit pictures carry no palette and are shown as a grey ramp, value i as grey level i.
      for (int32_t i = 0; i < 256; ++i) FPalette->AddRGB(uint8_t(i), uint8_t(i), uint8_t(i));
      return DecodeChunky8(true);
    case 24:
      return DecodeRGB24();
    case 32:
      return DecodeXRGB32();
  }
  RaiseInternalError();
}

// ---------------------------------------------------------------------------
// Rag-D / Music Compile 2

TCvAtariFalconRagDEngine::TCvAtariFalconRagDEngine(TCvLoadSource& ASource) : TCvAtariFalconEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsRagDHeader(bytes)) RaiseTruncatedData();
  FWidth = bytes.WordBE(12);
  // The header stores the last line's number, so 199 gives 200 lines.
  FHeight = bytes.WordBE(14) + 1;
  FBits = bytes.WordBE(16);
  const int64_t paletteSize = bytes.LongWordBE(18);
  // A 1024-byte palette is read as 256 four-byte Falcon registers; any other size is read as ST
  // colour words.
  FFalconPalette = paletteSize == 1024;
  FMusicCompile2 = IsMusicCompile2(bytes);
  FFormatName = FMusicCompile2 ? "Music Compile 2" : "Rag-D";
  FDefaultExtension = ".rag";
  FPaletteData = bytes.Sub(RagDHeaderSize, paletteSize);
  FPixelData = bytes.From(RagDHeaderSize + paletteSize);
}

TCvDetectResult TCvAtariFalconRagDEngine::Detect(TCvLoadSource& ASource) {
  return IsRagDHeader(ASource.Bytes()) ? ContentEvidence(ASource, ".rag") : TCvDetectResult();
}

bool TCvAtariFalconRagDEngine::IsRagDChunky() const {
  if (FHeight < 2 || FBits != 8) return false;
  TCvPalette256 palette;
  LoadFalconPalette(FPaletteData, palette, 256);
  // Distances between all pairs of registers, looked up per pixel pair.
  std::vector<TCvLinRGBColor> colors(256);
  // Linear colours are used so that the distances follow light, not the stored levels.
  for (int32_t i = 0; i < 256; ++i) colors[size_t(i)] = palette.GetLinRGB(i);
  // 256 x 256 distances are computed once, so each pixel pair costs a lookup instead of a square
  // root.
  std::vector<double> distance(256 * 256);
  for (int32_t a = 0; a < 256; ++a)
    for (int32_t b = 0; b < 256; ++b)
      distance[size_t(a * 256 + b)] = std::sqrt(CvColorDistance2(colors[size_t(a)], colors[size_t(b)]));
  // Both readings are compared over the same width x height pixels.
  const int64_t count = int64_t(FWidth) * FHeight;
  const TCvByteView bytes = FPixelData.Sub(0, count);
  std::vector<uint8_t> planes(static_cast<size_t>(count));
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x)
      planes[size_t(int64_t(y) * FWidth + x)] = uint8_t(ReadInterleavedPixel(FPixelData, x, y, 8));
  const uint8_t* chunky = bytes.Data();
  double planeSum = 0, byteSum = 0;
  // Each pixel is compared with its right and lower neighbours; the last column and last row have
  // none and are skipped. A width of 1 adds nothing, so both sums stay 0 and the result is false.
  for (int32_t y = 0; y + 1 < FHeight; ++y)
    for (int32_t x = 0; x + 1 < FWidth; ++x) {
      const int64_t i = int64_t(y) * FWidth + x;
      const size_t p = size_t(planes[size_t(i)]) * 256;
      planeSum += distance[p + planes[size_t(i + 1)]] + distance[p + planes[size_t(i + FWidth)]];
      const size_t c = size_t(chunky[i]) * 256;
      byteSum += distance[c + chunky[i + 1]] + distance[c + chunky[i + FWidth]];
    }
  // The reading with the smaller total is the smoother one; a larger plane total means the bytes
  // reading is taken as the real layout.
  return planeSum > byteSum;
}

std::unique_ptr<TCvBitmap> TCvAtariFalconRagDEngine::Load() {
  switch (FBits) {
    case 1:
    case 2:
    case 4:
      // ST words are read as ST colours: this reader does not tell ST from STE.
      if (FFalconPalette) LoadFalconPalette(FPaletteData, *FPalette, 1 << FBits);
      else LoadAtariPalette(FPaletteData, *FPalette, 1 << FBits);
      return DecodeInterleaved(true);
    case 8:
      LoadFalconPalette(FPaletteData, *FPalette, 256);
      // Only pictures under the second name are tested for byte-per-pixel storage, and the test
      // runs again on each Load.
      if (FMusicCompile2 && IsRagDChunky()) return DecodeChunky8(true);
      return DecodeInterleaved(true);
    case 16:
      return DecodeRGB565(true);
  }
  RaiseInternalError();
}

}  // namespace CvOpenPlatformAtariFalcon
