// Readers of GEM, UIMG, Canvas and the packed monochrome pages.
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "core/CvPictureCodec.h"
#include "platforms/amiga-atari/CvPlatformAtariST.h"

namespace CvOpenPlatformAtariSTPages {

using CvOpenPlatformAtariST::TCvAtariSTLayout;
using namespace CvPlatformAtariSTPages;

namespace {

// Packs three 8-bit channels as 0xRRGGBB: (1, 2, 3) gives 0x010203. The Ventura path passes a
// triple's bytes in reverse order, so the stored third byte becomes red.
int32_t RGBQuad(int32_t R, int32_t G, int32_t B) { return (R << 16) | (G << 8) | B; }

// A one-bit picture, set bits black, from rows of ALineBytes bytes (the
// leftmost pixel in the most significant bit).
std::unique_ptr<TCvBitmap> MonoPicture(int32_t AWidth, int32_t AHeight, const TCvByteView& AData,
                                       int64_t ALineBytes, TCvPalette256* APalette) {
  // Every row is read from a view cut to exactly AHeight lines of ALineBytes. Row y starts at y *
  // ALineBytes, so lines may carry padding bytes beyond the pixels shown.
  const TCvByteView data = AData.Sub(0, ALineBytes * AHeight);
  auto bitmap = std::make_unique<TCvBitmap1>(AWidth, AHeight, APalette);
  // Only the bytes that hold pixels are copied: a width of 13 needs 2 bytes, even when ALineBytes
  // is larger.
  const int64_t shown = (int64_t(AWidth) + 7) / 8;
  // Keeps the bits of the pixels that lie inside the width. For a width of 13, 13 % 8 = 5, and
  // 0xFF00 >> 5 = 0x07F8, which truncates to 0xF8: the top five bits. A width that is a multiple
  // of 8 shifts by 8 and keeps 0xFF.
  const auto lastMask = uint8_t(0xFF00 >> (AWidth % 8 == 0 ? 8 : AWidth % 8));
  for (int32_t y = 0; y < AHeight; ++y) {
    uint8_t* row = bitmap->GetScanline(y);
    std::memcpy(row, data.Ptr(y * ALineBytes, shown), size_t(shown));
    // Clears any stray bits past the right edge in the last shown byte of the row.
    row[shown - 1] &= lastMask;
  }
  return bitmap;
}

// ---------------------------------------------------------------------------
// GEM

// The planes the decoder runs with for a variant whose own rules hold (an
// STTT file of 8 planes is read as 4), or -1. Ventura Publisher has no
// rules of its own and keeps the header's count.
int32_t GemDecodePlanes(const TCvByteView& AFile, const TCvGemImageHeader& AHeader, TCvGemImageVariant AVariant) {
  const int32_t planes = AHeader.Planes;
  // The header length counts bytes; the variant limits below are stated in words.
  const int64_t headerWords = AHeader.HeaderLength / 2;
  switch (AVariant) {
    case TCvGemImageVariant::gvPlain:
      // Plain GEM accepts only these plane counts and runs with them unchanged.
      return planes == 1 || planes == 2 || planes == 4 || planes == 8 || planes == 16 || planes == 24 ? planes : -1;
    case TCvGemImageVariant::gvSTTT: {
      if (planes != 1 && planes != 2 && planes != 4 && planes != 8) return -1;
      // An 8-plane STTT file decodes as 4 planes with 16 entries. Word 20 must give at least that
      // many colours. The palette at 22 must fit inside the header, and the header may be at most
      // 27 words. For 16 entries this leaves only header lengths of 54 or 55 bytes.
      const int32_t bits = planes == 8 ? 4 : planes;
      const int32_t entries = 1 << bits;
      const bool ok = AFile.WordBE(20) >= entries && AHeader.HeaderLength - 22 >= 2 * entries && headerWords <= 27 &&
                      TCvAtariSTBaseEngine::IsAtariPalette(AFile.From(22), entries);
      return ok ? bits : -1;
    }
    case TCvGemImageVariant::gvXIMG: {
      int32_t entries;
      // Planes 1-8 carry 2^planes palette entries; 16, 24 and 32 planes carry none.
      if (planes >= 1 && planes <= 8) entries = 1 << planes;
      else if (planes == 16 || planes == 24 || planes == 32) entries = 0;
      else return -1;
      // Word 20 must be zero, and the header must end exactly after 6 bytes per entry. With 4
      // planes that is 22 + 96 = 118.
      if (AFile.WordBE(20) != 0 || AHeader.HeaderLength != 6 * int64_t(entries) + 22) return -1;
      if (entries > 0 && !TCvAtariSTBaseEngine::IsVdiPalette(AFile.From(22), entries)) return -1;
      return planes;
    }
    case TCvGemImageVariant::gvTIMG:
      return planes == 15 || planes == 16 || planes == 24 ? planes : -1;
    case TCvGemImageVariant::gvHyperPaint: {
      if (planes != 1 && planes != 2 && planes != 4) return -1;
      const int32_t entries = 1 << planes;
      // HyperPaint keeps its palette at 18, within a header of at most 25 words. With 4 planes the
      // header must be 50 or 51 bytes.
      const bool ok = AHeader.HeaderLength - 18 >= 2 * entries && headerWords <= 25 &&
                      TCvAtariSTBaseEngine::IsAtariPalette(AFile.From(18), entries);
      return ok ? planes : -1;
    }
    case TCvGemImageVariant::gvVentura:
      // Ventura's plane count is not checked here; its data is read as RGB triples whatever the
      // count.
      return planes;
    case TCvGemImageVariant::gvNone:
      break;
  }
  // gvNone ends here, as does any value the switch does not list.
  return -1;
}

int64_t GemBufferSize(int64_t AWidth, int64_t AHeight, int64_t APlanes) { return GemStride(AWidth) * AHeight * APlanes; }

// Ventura triples are stored whole. Other variants: a stream byte yields at
// most 204 row bytes (a pattern of 8 bytes repeated 255 times for 10), and
// the rows of one line stand for at most 255 lines.
TCvPictureFill GemFill(const TCvGemImageHeader& AHeader, TCvGemImageVariant AVariant, int32_t APlanes,
                       int64_t ADataBytes) {
  const int64_t width = AHeader.Width, height = AHeader.Height;
  if (AVariant == TCvGemImageVariant::gvVentura) return {width, height, 3 * width * height, ADataBytes};
  // Allows for one packed line repeated over up to 255 lines. Height 400 gives (400 + 254) / 255 =
  // 2 groups, so the bound is row bytes × planes × 2.
  return {width, height, GemRowBytes(width) * APlanes * ((height + 254) / 255), ADataBytes, 204};
}

// ---------------------------------------------------------------------------
// UIMG

constexpr int64_t UimgPaletteOffset = 14;

bool OneOf(int32_t AValue, std::initializer_list<int32_t> AValues) {
  for (int32_t v : AValues)
    if (v == AValue) return true;
  return false;
}

// Kind 3 palette entries take 4 bytes; the other kinds take 2.
int32_t UimgEntryBytes(int32_t AKind) { return AKind == 3 ? 4 : 2; }

// The pixel data is stored raw after the palette.
TCvPictureFill UimgFill(const TCvByteView& AFile) {
  const int32_t kind = AFile.Byte(7) & 3;
  const int32_t bits = AFile.Byte(8);
  const int32_t packing = AFile.Byte(9);
  const int64_t width = AFile.WordBE(10), height = AFile.WordBE(12);
  int64_t offset = UimgPaletteOffset;
  // The palette is skipped only for a paletted kind with 1-8 bits. Kind 1 with 4 bits puts the
  // pixels at 14 + (2 << 4) = 46.
  if (kind != 0 && bits >= 1 && bits <= 8) offset += int64_t(UimgEntryBytes(kind)) << bits;
  // Packing 1 stores a byte per pixel, and packings 2-4 store 2-4 bytes per pixel. Any other
  // packing uses the header's bit count.
  const int32_t pixelBits = packing == 1 ? 8 : packing >= 2 && packing <= 4 ? 8 * packing : bits;
  // A file shorter than the palette counts as 0 data bytes, not a negative count.
  return {width, height, PictureDataSize(width, height, pixelBits), std::max<int64_t>(AFile.Size() - offset, 0)};
}

// The whole acceptance rule of a UIMG file.
bool IsUimgFile(const TCvByteView& AFile) {
  if (!IsUimgHeader(AFile)) return false;
  const int32_t kind = AFile.Byte(7) & 3;
  const int32_t bits = AFile.Byte(8);
  const int32_t packing = AFile.Byte(9);
  const int64_t width = AFile.WordBE(10);
  const int64_t height = AFile.WordBE(12);
  const int64_t pixels = width * height;
  const int64_t size = AFile.Size();
  if (!IsPictureSize(width, height)) return false;
  // Direct-colour files must be exactly 14 bytes plus the pixels. A 320 x 200 file with 16 bits
  // needs 2 x 64000 + 14 = 128014 bytes.
  if (kind == 0) {
    if (packing == 2 && bits == 16) return size == 2 * pixels + 14;
    if (packing == 3 && bits == 24) return size == 3 * pixels + 14;
    if (packing == 4 && bits == 32) return size == 4 * pixels + 14;
    return false;
  }
  bool bitsFit;
  // Kind 1 with packing 0 or 1 allows 1, 2 or 4 bits; the other kinds also allow 6 and 8. Packing
  // 255 allows 1, 2 or 4 bits, never with kind 3.
  if (packing == 0 || packing == 1) bitsFit = kind == 1 ? OneOf(bits, {1, 2, 4}) : OneOf(bits, {1, 2, 4, 6, 8});
  else if (packing == 255) bitsFit = kind != 3 && OneOf(bits, {1, 2, 4});
  else return false;
  if (!bitsFit) return false;
  // Only now is the bit count known to be small enough to shift by.
  const int64_t entries = int64_t(1) << bits;
  // Kind 3 with 8 bits places the pixels at 14 + 4 x 256 = 1038.
  const int64_t pixelOffset = UimgPaletteOffset + UimgEntryBytes(kind) * entries;
  int64_t expected;
  if (packing == 1) {
    expected = pixels + pixelOffset;
  } else {
    // 320 x 200 at 4 bits needs 32000 bytes after the palette.
    expected = pixels * bits / 8 + pixelOffset;
    // Rows must hold whole units of what each row reads: a word of 16
    // pixels for bit-planes and 1-bit packing, a byte otherwise.
    const int32_t unit = packing == 0 || bits == 1 ? 16 : bits == 2 ? 8 : 2;
    if (width % unit != 0) return false;
  }
  if (size != expected) return false;
  const TCvByteView palette = AFile.From(UimgPaletteOffset);
  // Kind 3 palettes are checked as Falcon entries; kinds 1 and 2 are both checked as Atari
  // entries.
  if (kind == 3 ? !TCvAtariSTBaseEngine::IsFalconPalette(palette, int32_t(entries))
                : !TCvAtariSTBaseEngine::IsAtariPalette(palette, int32_t(entries)))
    return false;
  if (packing == 1) {
    // With a byte per pixel, each byte must index an existing entry. At 4 bits, any byte of 16 or
    // more rejects the file.
    const uint8_t* p = AFile.Ptr(pixelOffset, pixels);
    for (int64_t i = 0; i < pixels; ++i)
      if (p[i] >= entries) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// GEM

TCvAtariSTGEMBitImage::TCvAtariSTGEMBitImage(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView file = Source().Bytes();
  // The constructor repeats the header and plane rules of Detect. A file that fails them raises an
  // error here rather than giving an empty result.
  if (!IsGemImageHeader(file)) RaiseInternalError();
  const TCvGemImageHeader header = ReadGemImageHeader(file);
  FVariant = GetGemImageVariant(file);
  // The decoded count can differ from the header's: an 8-plane STTT file yields 4.
  const int32_t bits = GemDecodePlanes(file, header, FVariant);
  if (bits < 0) RaiseInternalError();
  FWidth = header.Width;
  FHeight = header.Height;
  FBits = bits;
  FPatternLength = header.PatternLength;
  FData = file.From(header.HeaderLength);
  // The constructor applies the same fill bound as Detect, so a file that Detect accepted passes
  // here.
  CheckPictureFillable(GemFill(header, FVariant, bits, FData.Size()));
  FFormatName = "GEM";
  FDefaultExtension = ".img";

  // Only 1, 2 and 4 planes set an aspect; other counts keep the default.
  auto presetByBits = [this] {
    if (FBits == 1) SetHighResAspect();
    else if (FBits == 2) SetMediumResAspect();
    else if (FBits == 4) SetLowResAspect();
  };
  // Direct-colour counts above 8 bits have no palette entries.
  const int32_t entries = bits <= 8 ? 1 << bits : 0;
  switch (FVariant) {
    case TCvGemImageVariant::gvPlain:
      // Plain files of up to 4 planes count as STE pictures; 8, 16 and 24 planes count as Falcon
      // pictures.
      if (bits <= 4) {
        FPlatformName = "Atari STE";
        presetByBits();
      } else {
        FPlatformName = "Atari Falcon";
      }
      break;
    case TCvGemImageVariant::gvSTTT:
      // The STTT palette sits at 22 with 2 bytes per decoded entry, so an 8-plane file keeps only
      // 16 entries (32 bytes).
      FPaletteData = file.Sub(22, 2 * int64_t(entries));
      DetectPaletteType(FPaletteData, entries);
      presetByBits();
      break;
    case TCvGemImageVariant::gvXIMG:
      FPlatformName = "Atari Falcon";
      if (entries > 0) FPaletteData = file.Sub(22, 6 * int64_t(entries));
      break;
    case TCvGemImageVariant::gvHyperPaint:
      FPaletteData = file.Sub(18, 2 * int64_t(entries));
      DetectPaletteType(FPaletteData, entries);
      presetByBits();
      break;
    // TIMG and Ventura files come here, with no palette.
    default:
      FPlatformName = "Atari Falcon";
      break;
  }

  // The pixel size in micrometres picks the nearest of the usual aspects.
  if (header.PixelWidth != 0 && header.PixelHeight != 0) {
    FDefaultPixelAspect = TCvPixelAspect::pa1x1;
    if (header.PixelWidth != header.PixelHeight) {
      // Sizes of 100 and 200 give 0.5, which is nearest to pa1x2. Equal sizes have already settled
      // on 1x1.
      const double ratio = double(header.PixelWidth) / header.PixelHeight;
      struct TChoice {
        TCvPixelAspect Aspect;
        double Value;
      };
      static constexpr TChoice choices[] = {{TCvPixelAspect::pa1x2, 1.0 / 2},
                                            {TCvPixelAspect::pa5x6, 5.0 / 6},
                                            {TCvPixelAspect::pa5x12, 5.0 / 12},
                                            {TCvPixelAspect::pa2x1, 2.0}};
      // The search starts from the distance to 1:1, and a choice replaces it only when strictly
      // closer, so ties keep the earlier aspect.
      double best = std::fabs(ratio - 1);
      for (const TChoice& choice : choices)
        if (std::fabs(ratio - choice.Value) < best) {
          best = std::fabs(ratio - choice.Value);
          FDefaultPixelAspect = choice.Aspect;
        }
    }
  }
}

TCvDetectResult TCvAtariSTGEMBitImage::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  if (!IsGemImageHeader(file)) return {};
  const TCvGemImageHeader header = ReadGemImageHeader(file);
  const TCvGemImageVariant variant = GetGemImageVariant(file);
  const int32_t planes = GemDecodePlanes(file, header, variant);
  if (planes < 0) return {};
  const TCvByteView data = file.From(header.HeaderLength);
  // The fill bound is checked first, so the trial decode never starts on data too short to fill
  // the picture.
  if (!IsPictureFillable(GemFill(header, variant, planes, data.Size()))) return {};
  const int64_t pixels = int64_t(header.Width) * header.Height;
  if (variant == TCvGemImageVariant::gvVentura) {
    if (!IsPictureSize(header.Width, header.Height)) return {};
    VenturaRunReader reader;
    reader.Init(data);
    // The runs must yield exactly one triple per pixel, no fewer.
    if (reader.SkipTriples(pixels) != pixels) return {};
  } else {
    if (!IsPageSize(header.Width, header.Height, GemBufferSize(header.Width, header.Height, planes))) return {};
    // This is a trial decode with no output buffer; it only proves the stream fills the page.
    if (!DecodeGemImage(header.Width, header.Height, planes, header.PatternLength, data, nullptr)) return {};
  }
  TCvDetectResult result = ContentEvidence(ASource, ".img");
  // The .ximg extension adds the extension flag to the content evidence given for .img.
  if (ASource.Extension() == ".ximg") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvAtariSTGEMBitImage::Load() {
  // Ventura pictures are decoded straight into a 24-bit bitmap on every Load, with no buffer kept.
  if (FVariant == TCvGemImageVariant::gvVentura) {
    CheckPageSize(FWidth, FHeight, 0);
    auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
    VenturaRunReader reader;
    reader.Init(FData);
    uint8_t triple[3];
    // Runs that end early leave the rest of the picture black.
    for (int32_t y = 0; y < FHeight; ++y)
      for (int32_t x = 0; x < FWidth; ++x) {
        if (!reader.ReadTriple(triple)) return bitmap;
        // Each triple is read in stored order, and its bytes go in as blue, green, red.
        bitmap->SetPixel(x, y, RGBQuad(triple[2], triple[1], triple[0]));
      }
    return bitmap;
  }

  // The planar buffer is decoded only once. FPixelData points into FBuffer, so FBuffer must not be
  // resized while that view is in use.
  if (FBuffer.empty()) {
    const int64_t size = GemBufferSize(FWidth, FHeight, FBits);
    CheckPageSize(FWidth, FHeight, size);
    FBuffer.assign(size_t(size), 0);
    // The decode result is not checked: data that ends early leaves the rest of the buffer zero.
    DecodeGemImage(FWidth, FHeight, FBits, FPatternLength, FData, FBuffer.data());
    FPixelData = TCvByteView(FBuffer.data(), size);
  }
  switch (FVariant) {
    case TCvGemImageVariant::gvPlain:
      if (FBits == 16) return DecodeRGB565(true);
      if (FBits == 24) return DecodeRGB24();
      if (FBits == 8) {
        // Entry i is the gray of byte 255 - i with its bits reversed: 0 white, 255 black.
        FPalette->BeginUpdate();
        FPalette->Clear();
        for (int32_t i = 0; i < 256; ++i) {
          uint8_t level = 0;
          for (int32_t bit = 0; bit < 8; ++bit)
            if ((255 - i) & (1 << bit)) level |= uint8_t(0x80 >> bit);
          FPalette->AddRGB(level, level, level);
        }
        FPalette->EndUpdate();
        return DecodeLineInterleaved(true);
      }
      if (FBits <= 4) {
        // One to four planes use the default GEM colours, as plain files carry no palette.
        SetGemDefaultPalette(*FPalette, FBits);
        return DecodeLineInterleaved(true);
      }
      break;
    case TCvGemImageVariant::gvSTTT:
      LoadAtariPalette(FPaletteData, *FPalette, 1 << FBits);
      return DecodePlanar(true);
    case TCvGemImageVariant::gvXIMG:
      if (FBits == 16) return DecodeRGB565(true);
      if (FBits == 24) return DecodeRGB24();
      if (FBits == 32) return DecodeXRGB32();
      // XIMG plane counts above 8 other than 16, 24 and 32 fall through to the error below.
      if (FBits > 8) break;
      LoadVdiPalette(FPaletteData, *FPalette, 1 << FBits, false);
      return DecodeLineInterleaved(true);
    case TCvGemImageVariant::gvTIMG:
      return DecodeLineInterleaved(false);
    case TCvGemImageVariant::gvHyperPaint:
      LoadAtariPalette(FPaletteData, *FPalette, 1 << FBits);
      return DecodeLineInterleaved(true);
    default:
      break;
  }
  // Reached only by a variant and bit combination that no case above decodes.
  RaiseInternalError();
}

// ---------------------------------------------------------------------------
// UIMG

TCvAtariSTUIMGEngine::TCvAtariSTUIMGEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView file = Source().Bytes();
  if (!IsUimgHeader(file)) RaiseInternalError();
  // The kind sits in the low two bits of byte 7; bytes 8 and 9 hold the bit count and packing, and
  // words 10 and 12 the size.
  FKind = file.Byte(7) & 3;
  FBits = file.Byte(8);
  FPacking = file.Byte(9);
  FWidth = file.WordBE(10);
  FHeight = file.WordBE(12);
  CheckPictureFillable(UimgFill(file));
  FFormatName = "uConvert";
  FDefaultExtension = GetUimgExtension(file);
  // Direct-colour data follows the 14-byte header with no palette.
  if (FKind == 0) {
    FPlatformName = "Atari Falcon";
    FPixelData = file.From(UimgPaletteOffset);
    return;
  }
  // Paletted kinds need 1-8 bits, or the entry count below would make no sense.
  if (FBits < 1 || FBits > 8) RaiseInternalError();
  const int32_t entries = 1 << FBits;
  const int64_t paletteBytes = int64_t(UimgEntryBytes(FKind)) * entries;
  FPaletteData = file.Sub(UimgPaletteOffset, paletteBytes);
  FPixelData = file.From(UimgPaletteOffset + paletteBytes);
  // Kind 1 accepts only 1, 2 or 4 bits, matching the aspects of the three ST resolutions; any
  // other count raises.
  if (FKind == 1) {
    if (FBits == 1) SetHighResAspect();
    else if (FBits == 2) SetMediumResAspect();
    else if (FBits == 4) SetLowResAspect();
    else RaiseInternalError();
    DetectPaletteType(FPaletteData, entries);
  } else if (FKind == 2) {
    FPlatformName = "Atari TT";
  } else {
    FPlatformName = "Atari Falcon";
  }
}

TCvDetectResult TCvAtariSTUIMGEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  if (!IsUimgFile(file) || !IsPictureFillable(UimgFill(file))) return {};
  // An accepted file has already matched its size exactly, so both flags hold.
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == GetUimgExtension(file)) result |= TCvDetectFlag::Extension;
  return result;
}

void TCvAtariSTUIMGEngine::LoadKindPalette(int32_t ACount) {
  // Kind 1 reads Atari entries, kind 2 RGB 4-4-4 entries and kind 3 Falcon entries. Kind 0 has no
  // palette and raises.
  switch (FKind) {
    case 1: LoadAtariPalette(FPaletteData, *FPalette, ACount); break;
    case 2: LoadRGB444Palette(FPaletteData, *FPalette, ACount); break;
    case 3: LoadFalconPalette(FPaletteData, *FPalette, ACount); break;
    default: RaiseInternalError();
  }
}

std::unique_ptr<TCvBitmap> TCvAtariSTUIMGEngine::Load() {
  // Packings 2-4 are direct colour and need no palette, whatever the kind.
  switch (FPacking) {
    case 2: return DecodeRGB565(true);
    case 3: return DecodeRGB24();
    case 4: return DecodeXRGB32();
    default: break;
  }
  if (FKind == 0 || FBits < 1 || FBits > 8) RaiseInternalError();
  const int32_t entries = 1 << FBits;
  if (FPacking == 0) {
    // Kind 1 with bit-planes goes to DecodeInterleaved with false and loads no kind palette first.
    if (FKind == 1) return DecodeInterleaved(false);
    LoadKindPalette(entries);
    return DecodeInterleaved(true);
  }
  // One byte per pixel: 1 bit fills a 1-bit bitmap, 2-4 bits a 4-bit bitmap, and 6 or 8 bits an
  // 8-bit one.
  if (FPacking == 1) {
    LoadKindPalette(entries);
    std::unique_ptr<TCvBitmap> bitmap;
    if (FBits == 1) bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
    else if (FBits <= 4) bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
    else bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
    // Row y starts at y * width bytes; each byte is the palette index of one pixel.
    const TCvByteView pixels = FPixelData.Sub(0, int64_t(FWidth) * FHeight);
    for (int32_t y = 0; y < FHeight; ++y) {
      const uint8_t* row = pixels.Ptr(int64_t(y) * FWidth, FWidth);
      for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, row[x]);
    }
    return bitmap;
  }
  // Any other packing, or packing 255 with kind 3, cannot reach this point from an accepted file.
  if (FPacking != 255 || FKind == 3) RaiseInternalError();
  LoadKindPalette(entries);
  if (FBits == 1) return DecodeInterleaved(true);
  if (FBits == 8) {
    auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
    for (int32_t y = 0; y < FHeight; ++y) {
      const uint8_t* row = FPixelData.Ptr(int64_t(y) * FWidth, FWidth);
      for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, row[x]);
    }
    return bitmap;
  }
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  TCvByteView p = FPixelData;
  if (FBits == 2) {
    // Two-bit rows take width / 4 bytes; width is a multiple of 8 here, so no pixels are lost.
    for (int32_t y = 0; y < FHeight; ++y) PutBytes2bpp(*bitmap, p, 0, y, FWidth / 4);
    return bitmap;
  }
  if (FBits != 4) RaiseInternalError();
  // Two pixels per byte, high nibble first: x = 0 takes byte 0 >> 4, x = 1 takes byte 0 & 15.
  const int32_t rowBytes = (FWidth + 1) / 2;
  for (int32_t y = 0; y < FHeight; ++y) {
    const TCvByteView row = p.TakeFront(rowBytes);
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, (row.Byte(x / 2) >> (x % 2 == 0 ? 4 : 0)) & 15);
  }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Canvas

namespace {

// The header holds a 32-byte palette, then the resolution word at 32.
constexpr int64_t CanvasHeaderSize = 34;
// 16000 words make one 32000-byte screen.
constexpr int64_t CanvasScreenWords = 16000;
constexpr int64_t CanvasBandPaletteOffset = 848;
constexpr int64_t CanvasBandPaletteSize = 48;
// 848 plus one 48-byte palette: a band file must hold at least one palette.
constexpr int64_t CanvasBandDataMinimum = 896;
// In a .ful file the header follows 608 bytes after the end of the band palettes.
constexpr int64_t CanvasFulGap = 608;  // from the band palettes to the header

// "pic.cpt" -> "pic.hbl".
std::string BandFileName(const std::string& AName) {
  // Only the text after the last dot is replaced; a name without a dot just gains ".hbl".
  const size_t dot = AName.find_last_of('.');
  return (dot == std::string::npos ? AName : AName.substr(0, dot)) + ".hbl";
}

}  // namespace

int32_t TCvAtariCanvasEngine::CanvasPlanes(uint16_t AResolution) {
  // Resolution 0 gives 4 planes, 1 gives 2 and 2 gives 1. Any other value gives 0, which the
  // Detect methods reject.
  switch (AResolution) {
    case 0: return 4;
    case 1: return 2;
    case 2: return 1;
    default: return 0;
  }
}

bool TCvAtariCanvasEngine::DecodeCanvasRuns(const TCvByteView& AData, int32_t APlanes, uint8_t* AOutput) {
  if (APlanes != 1 && APlanes != 2 && APlanes != 4) RaiseInternalError();
  // A group is one word per plane: 4 planes give 8-byte groups and 16000 / 4 = 4000 groups.
  const int64_t groupBytes = 2 * int64_t(APlanes);
  const int64_t groups = CanvasScreenWords / APlanes;
  // Which groups runs wrote, as the starts and ends of the runs: each
  // record costs the same whatever its length.
  std::vector<int32_t> runEdges(size_t(groups) + 1, 0);
  struct TRun {
    int64_t Start, Last;
    const uint8_t* Group;
  };
  std::vector<TRun> runs;
  TCvByteView p = AData;
  for (;;) {
    if (p.Size() < 2) return false;
    // Each record is a count word; 0xFFFF ends the list, otherwise a start word and one group
    // follow.
    const int64_t count = p.WordBE(0);
    p.Skip(2);
    if (count == 0xFFFF) break;
    if (p.Size() < 2) return false;
    const int64_t start = p.WordBE(0);
    p.Skip(2);
    if (p.Size() < groupBytes) return false;
    const TCvByteView group = p.TakeFront(groupBytes);
    // A run covers start..start + count inclusive: start 10 with count 3 writes groups 10-13, and
    // count 0 writes one group.
    const int64_t last = start + count;
    // Since start is never above last, this one test keeps both ends of the run inside the screen.
    if (last >= groups) return false;  // the screen ends at word 16000
    ++runEdges[size_t(start)];
    --runEdges[size_t(last) + 1];
    // Runs are kept only when writing; a trial just counts coverage.
    if (AOutput) runs.push_back({start, last, group.Data()});
  }
  if (AOutput) {
    // The last run over a group decides it: walking the runs backwards, each
    // group is written once, so a file of many long runs costs no more than
    // its groups and records (nextFree skips groups already written).
    std::vector<int64_t> nextFree(size_t(groups) + 1);
    for (int64_t g = 0; g <= groups; ++g) nextFree[size_t(g)] = g;
    auto findFree = [&](int64_t AGroup) {
      int64_t root = AGroup;
      while (nextFree[size_t(root)] != root) root = nextFree[size_t(root)];
      while (nextFree[size_t(AGroup)] != root) AGroup = std::exchange(nextFree[size_t(AGroup)], root);
      return root;
    };
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
      for (int64_t g = findFree(run->Start); g <= run->Last; g = findFree(g)) {
        std::memcpy(AOutput + g * groupBytes, run->Group, size_t(groupBytes));
        nextFree[size_t(g)] = g + 1;
      }
  }
  // The end record, then every group no run wrote, in screen order.
  if (p.Size() < 2 + groupBytes) return false;
  p.Skip(2 + groupBytes);
  int32_t covering = 0;
  // A running sum of zero means no run covered the group, so it takes the next group from the
  // stream.
  for (int64_t g = 0; g < groups; ++g) {
    covering += runEdges[size_t(g)];
    if (covering > 0) continue;
    if (p.Size() < groupBytes) return false;
    const TCvByteView group = p.TakeFront(groupBytes);
    if (AOutput) std::memcpy(AOutput + g * groupBytes, group.Data(), size_t(groupBytes));
  }
  // Bytes left over after the last uncovered group reject the stream.
  return p.Empty();
}

int64_t TCvAtariCanvasEngine::ReadCanvasBandPalettes(const TCvByteView& AData, TBandPalettes* ABands) {
  // The first band must have its own palette, because later bands marked 0xFFFF copy the band
  // before them.
  if (AData.Size() < CanvasBandDataMinimum || AData.WordBE(0) == 0xFFFF) return 0;
  int64_t count = 0;
  for (int32_t band = 0; band < BandCount; ++band)
    if (AData.WordBE(2 * band) != 0xFFFF) ++count;
  // Three bands with palettes give 848 + 3 x 48 = 992.
  const int64_t end = CanvasBandPaletteOffset + CanvasBandPaletteSize * count;
  if (end > AData.Size()) return 0;
  // Stored backwards: the last palette belongs to the first band that has one.
  TBandPalettes bands;
  int64_t next = end;
  for (int32_t band = 0; band < BandCount; ++band) {
    if (AData.WordBE(2 * band) == 0xFFFF) {
      // Band 0 never gets here, because of the check above, so band - 1 is always a valid index.
      bands[size_t(band)] = bands[size_t(band) - 1];
      continue;
    }
    next -= CanvasBandPaletteSize;
    const TCvByteView palette = AData.Sub(next, CanvasBandPaletteSize);
    for (int64_t i = 0; i < CanvasBandPaletteSize; ++i)
      if (palette[i] > 15) return 0;
    bands[size_t(band)] = palette;
  }
  // A null ABands makes this a trial that only reports the end.
  if (ABands) *ABands = bands;
  // The end offset is also where a .ful file's gap begins; 0 means no band palettes.
  return end;
}

void TCvAtariCanvasEngine::InitCanvasHeader(const TCvByteView& AHeader) {
  SetResolution(AHeader.WordBE(32));
  // FBits is set by SetResolution just above; the palette is 2 bytes per colour, 32 bytes for 4
  // planes.
  FPaletteData = AHeader.Sub(0, int64_t(2) << FBits);
  DetectPaletteType(FPaletteData, 1 << FBits);
  FFormatName = "Canvas";
}

void TCvAtariCanvasEngine::AddCanvasVariants() {
  // Two variants: entry 0 is the header's palette and entry 1 is the band palettes. The band
  // palettes are selected first.
  FPaletteVariants = std::make_shared<TCvPaletteVariantList>(
      TCvPaletteVariantList{FBits == 2 ? "4 colors" : "16 colors", "Multipalette"});
  FPaletteVariant = "Multipalette";
}

std::unique_ptr<TCvBitmap> TCvAtariCanvasEngine::Load() {
  if (FScreen.empty()) {
    // The screen is decoded once into zeros; the result is not checked, so runs that fail leave
    // the rest of the screen blank.
    FScreen.assign(size_t(CanvasScreenWords * 2), 0);
    DecodeCanvasRuns(FRunData, FBits, FScreen.data());
    FPixelData = TCvByteView(FScreen.data(), int64_t(FScreen.size()));
  }
  // Band palettes are in use only when the two-entry list exists and its second entry is selected.
  const bool bands = FPaletteVariants && FPaletteVariants->size() == 2 && FPaletteVariant == (*FPaletteVariants)[1];
  switch (FBits) {
    case 1: FLayout = TCvAtariSTLayout::alHighInterleaved; break;
    case 2: FLayout = bands ? TCvAtariSTLayout::alMediumLinePalettes : TCvAtariSTLayout::alMediumInterleaved; break;
    case 4: FLayout = bands ? TCvAtariSTLayout::alLowLinePalettes : TCvAtariSTLayout::alLowInterleaved; break;
    default: RaiseInternalError();
  }
  return TCvAtariSTBaseEngine::Load();
}

void TCvAtariCanvasEngine::SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette) {
  if (!APalette || !FPaletteVariants || AIndex < 0 || size_t(AIndex) >= FPaletteVariants->size())
    RaiseInternalError();
  if (AIndex == 0) LoadAtariPalette(FPaletteData, *APalette, 1 << FBits);
  else CollectLinePaletteColors(*APalette);
}

void TCvAtariCanvasEngine::GetLinePalette(int32_t ALine, TCvPalette256& APalette) {
  if (ALine < 0 || ALine / 4 >= BandCount) RaiseInternalError();
  LoadVdiBytePalette(FBands[size_t(ALine / 4)], APalette, 1 << FBits);
}

TCvAtariSTCanvasCPTEngine::TCvAtariSTCanvasCPTEngine(TCvLoadSource& ASource) : TCvAtariCanvasEngine(ASource) {
  const TCvByteView file = Source().Bytes();
  FRunData = file.From(CanvasHeaderSize);
  InitCanvasHeader(file.Sub(0, CanvasHeaderSize));
  FDefaultExtension = ".cpt";
  // Only 2- and 4-plane pictures look for a companion band file, whose name is this file's name
  // with ".hbl" in place of its extension. The variants appear only when that file parses.
  if (FBits > 1)
    if (const TCvLoadSourceRec* bands = Source().FindCompanion(BandFileName(Source().Name()));
        bands && ReadCanvasBandPalettes(bands->View(), &FBands) > 0)
      AddCanvasVariants();
}

TCvDetectResult TCvAtariSTCanvasCPTEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  // The file needs the header and at least one byte of runs.
  if (file.Size() <= CanvasHeaderSize) return {};
  const int32_t planes = CanvasPlanes(file.WordBE(32));
  if (planes == 0 || !IsAtariPalette(file, 1 << planes)) return {};
  if (!DecodeCanvasRuns(file.From(CanvasHeaderSize), planes, nullptr)) return {};
  return ContentEvidence(ASource, ".cpt");
}

TCvAtariSTCanvasFulEngine::TCvAtariSTCanvasFulEngine(TCvLoadSource& ASource) : TCvAtariCanvasEngine(ASource) {
  const TCvByteView file = Source().Bytes();
  const int64_t bands = ReadCanvasBandPalettes(file, &FBands);
  if (bands == 0) RaiseInternalError();
  // Band palettes ending at 992 put the header at 1600 and the runs at 1634.
  FRunData = file.From(bands + CanvasFulGap + CanvasHeaderSize);
  InitCanvasHeader(file.Sub(bands + CanvasFulGap, CanvasHeaderSize));
  FDefaultExtension = ".ful";
  if (FBits > 1) AddCanvasVariants();
}

TCvDetectResult TCvAtariSTCanvasFulEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  const int64_t bands = ReadCanvasBandPalettes(file, nullptr);
  // Both tests need bytes beyond the bands and the header, so the runs are never empty.
  if (bands == 0 || bands >= file.Size()) return {};
  const int64_t header = bands + CanvasFulGap;
  if (header + CanvasHeaderSize >= file.Size()) return {};
  const int32_t planes = CanvasPlanes(file.WordBE(header + 32));
  if (planes == 0 || !IsAtariPalette(file.From(header), 1 << planes)) return {};
  if (!DecodeCanvasRuns(file.From(header + CanvasHeaderSize), planes, nullptr)) return {};
  return ContentEvidence(ASource, ".ful");
}

// ---------------------------------------------------------------------------
// MegaPaint

namespace {
// The pixel data starts at byte 4.
constexpr int64_t MegaPaintDataOffset = 4;

// A packed run of 0x00 or 0xFF gives at most 256 bytes for two.
TCvPictureFill MegaPaintFill(const TCvByteView& AFile) {
  const TCvMegaPaintGeometry geometry = ReadMegaPaintGeometry(AFile);
  // Packed data may expand up to 128 times; unpacked data maps one to one.
  return {geometry.Width, geometry.Height, geometry.Bytes(), AFile.Size() - MegaPaintDataOffset,
          geometry.Packed ? 128 : 1};
}
}  // namespace

TCvAtariSTMegaPaintEngine::TCvAtariSTMegaPaintEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView file = Source().Bytes();
  const TCvMegaPaintGeometry geometry = ReadMegaPaintGeometry(file);
  FWidth = int32_t(geometry.Width);
  FHeight = int32_t(geometry.Height);
  FBits = 1;
  FPacked = geometry.Packed;
  FFormatName = "MegaPaint";
  FDefaultExtension = ".bld";
  CheckPictureFillable(MegaPaintFill(file));
  // Unpacked pixels are read in place from the file; only packed ones get a buffer.
  if (!FPacked) FPixelData = file.Sub(MegaPaintDataOffset, geometry.Bytes());
}

TCvDetectResult TCvAtariSTMegaPaintEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  if (file.Size() <= MegaPaintDataOffset || !IsPictureFillable(MegaPaintFill(file))) return {};
  // The fill bound is checked before the header test.
  return IsMegaPaintHeader(file) ? ContentEvidence(ASource, ".bld") : TCvDetectResult();
}

std::unique_ptr<TCvBitmap> TCvAtariSTMegaPaintEngine::Load() {
  // Rows round up to whole bytes: a width of 1000 gives 125.
  const int64_t lineBytes = (int64_t(FWidth) + 7) / 8;
  CheckPageSize(FWidth, FHeight, lineBytes * FHeight);
  if (FPacked && FBuffer.empty()) {
    FBuffer.assign(size_t(lineBytes * FHeight), 0);
    MegaPaintReader reader;
    reader.Init(Source().Bytes().From(MegaPaintDataOffset));
    // Reading stops at the first failed byte; the rest stays zero.
    for (uint8_t& b : FBuffer)
      if (!reader.ReadByte(b)) break;
    FPixelData = TCvByteView(FBuffer.data(), int64_t(FBuffer.size()));
  }
  SetBlackWhitePalette(true);
  return MonoPicture(FWidth, FHeight, FPixelData, lineBytes, FPalette.get());
}

// ---------------------------------------------------------------------------
// Public Painter

namespace {
constexpr int64_t PublicPainterDataOffset = 2;
constexpr int64_t StadDataOffset = 7;
constexpr int32_t StadScreenSize = 32000;
}  // namespace

TCvAtariSTPublicPainterEngine::TCvAtariSTPublicPainterEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  FLayout = TCvAtariSTLayout::alHighInterleaved;
  FWidth = 640;
  // Any non-zero byte 1 makes an 800-line page here, although Detect accepts only 0x00 and 0xC8.
  FHeight = Source().Bytes().Byte(1) != 0 ? 800 : 400;
  FBits = 1;
  FFormatName = "Public Painter";
  FDefaultExtension = ".cmp";
  SetHighResAspect();
}

TCvDetectResult TCvAtariSTPublicPainterEngine::Detect(TCvLoadSource& ASource) {
  // Nothing in the file marks it: only its name tells.
  const TCvByteView file = ASource.Bytes();
  if (ASource.Extension() != ".cmp" || file.Size() <= PublicPainterDataOffset) return {};
  const uint8_t heightCode = file.Byte(1);
  if (heightCode != 0x00 && heightCode != 0xC8) return {};
  PublicPainterReader reader;
  reader.Init(file.From(PublicPainterDataOffset), file.Byte(0));
  // 640 x 400 / 8 = 32000 bytes, or 64000 for 800 lines.
  const int32_t bytes = heightCode == 0x00 ? 32000 : 64000;
  uint8_t b;
  for (int32_t i = 0; i < bytes; ++i)
    if (!reader.ReadByte(b)) return {};
  // A full stream gives exact-size evidence as well as the extension, but no content flag.
  return TCvDetectFlag::Extension | TCvDetectFlag::ExactSize;
}

std::unique_ptr<TCvBitmap> TCvAtariSTPublicPainterEngine::Load() {
  if (FBuffer.empty()) {
    // 640 / 8 = 80 bytes per line, 32000 or 64000 bytes in total.
    FBuffer.assign(size_t(FWidth / 8 * FHeight), 0);
    PublicPainterReader reader;
    const TCvByteView file = Source().Bytes();
    reader.Init(file.From(PublicPainterDataOffset), file.Byte(0));
    for (uint8_t& b : FBuffer)
      if (!reader.ReadByte(b)) break;
    FPixelData = TCvByteView(FBuffer.data(), int64_t(FBuffer.size()));
  }
  return TCvAtariSTBaseEngine::Load();
}

// ---------------------------------------------------------------------------
// Calamus

namespace {

// A repeat code gives at most 128 bytes for two.
TCvPictureFill CalamusFill(const TCvByteView& AFile) {
  const int64_t width = AFile.LongWordBE(20), height = AFile.LongWordBE(24);
  // The packed length at 38 is trusted only as far as the file reaches.
  const int64_t packed = std::min<int64_t>(AFile.LongWordBE(38), AFile.Size() - CalamusDataOffset);
  // A repeat code yields up to 64 bytes for each packed byte.
  return {width, height, PictureDataSize(width, height, 1), packed, 64};
}

}  // namespace

TCvAtariSTCalamusRasterGraphicEngine::TCvAtariSTCalamusRasterGraphicEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView file = Source().Bytes();
  const uint32_t width = file.LongWordBE(20);
  const uint32_t height = file.LongWordBE(24);
  // The stored width and height must be 1 to INT32_MAX before they narrow to int32_t.
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) RaiseInternalError();
  CheckPictureFillable(CalamusFill(file));
  FWidth = int32_t(width);
  FHeight = int32_t(height);
  FBits = 1;
  FFormatName = "Calamus Raster Graphic";
  FDefaultExtension = ".crg";
}

TCvDetectResult TCvAtariSTCalamusRasterGraphicEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  if (file.Size() <= CalamusDataOffset || !IsPictureFillable(CalamusFill(file))) return {};
  return IsCalamusHeader(file) ? ContentEvidence(ASource, ".crg") : TCvDetectResult();
}

std::unique_ptr<TCvBitmap> TCvAtariSTCalamusRasterGraphicEngine::Load() {
  const int64_t lineBytes = (int64_t(FWidth) + 7) / 8;
  if (FBuffer.empty()) {
    CheckPageSize(FWidth, FHeight, lineBytes * FHeight);
    FBuffer.assign(size_t(lineBytes * FHeight), 0);
    const TCvByteView file = Source().Bytes();
    CalamusReader reader;
    // The reader sees only the packed length stored at 38.
    reader.Init(file.Sub(CalamusDataOffset, file.LongWordBE(38)));
    for (uint8_t& b : FBuffer)
      if (!reader.ReadByte(b)) break;
    FPixelData = TCvByteView(FBuffer.data(), int64_t(FBuffer.size()));
  }
  SetBlackWhitePalette(true);
  return MonoPicture(FWidth, FHeight, FPixelData, lineBytes, FPalette.get());
}

// ---------------------------------------------------------------------------
// PaintShop

namespace {
// 640 x 800 one-bit pixels stored raw, 80 bytes per line.
constexpr int64_t PaintShopDA4Size = 64000;
constexpr int64_t PaintShopDA4LineBytes = 80;

// The longest line repeat gives 512 lines for two bytes.
TCvPictureFill PaintShopPscFill(const TCvByteView& AFile) {
  // The stored words are one less than the size: 0 gives 1 pixel and 65535 gives 65536.
  const int64_t width = AFile.WordBE(10) + 1, height = AFile.WordBE(12) + 1;
  const int64_t lineBytes = (width + 7) / 8;
  return {width, height, lineBytes * height, AFile.Size() - PaintShopPscDataOffset, 256 * lineBytes};
}
}  // namespace

TCvAtariSTPaintShopDA4Engine::TCvAtariSTPaintShopDA4Engine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  FWidth = 640;
  FHeight = 800;
  FBits = 1;
  FFormatName = "PaintShop";
  FDefaultExtension = ".da4";
  FPixelData = Source().Bytes().Sub(0, PaintShopDA4Size);
  SetHighResAspect();
}

TCvDetectResult TCvAtariSTPaintShopDA4Engine::Detect(TCvLoadSource& ASource) {
  // Only the exact size identifies the file; there is nothing else to check.
  return ASource.Size() == PaintShopDA4Size ? SizeEvidence(ASource, ".da4") : TCvDetectResult();
}

std::unique_ptr<TCvBitmap> TCvAtariSTPaintShopDA4Engine::Load() {
  SetBlackWhitePalette(true);
  return MonoPicture(FWidth, FHeight, FPixelData, PaintShopDA4LineBytes, FPalette.get());
}

TCvAtariSTPaintShopPSCEngine::TCvAtariSTPaintShopPSCEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView file = Source().Bytes();
  CheckPictureFillable(PaintShopPscFill(file));
  FWidth = file.WordBE(10) + 1;
  FHeight = file.WordBE(12) + 1;
  FBits = 1;
  FFormatName = "PaintShop";
  FDefaultExtension = ".psc";
  SetHighResAspect();
}

TCvDetectResult TCvAtariSTPaintShopPSCEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  if (!IsPaintShopPscHeader(file) || !IsPictureFillable(PaintShopPscFill(file))) return {};
  const int32_t width = file.WordBE(10) + 1;
  const int32_t height = file.WordBE(12) + 1;
  const int64_t bytes = (int64_t(width) + 7) / 8 * height;
  if (!IsPageSize(width, height, bytes)) return {};
  // A trial decode with no output proves the data fills every line.
  if (!DecodePaintShopPsc(width, height, file.From(PaintShopPscDataOffset), nullptr, bytes)) return {};
  return ContentEvidence(ASource, ".psc");
}

std::unique_ptr<TCvBitmap> TCvAtariSTPaintShopPSCEngine::Load() {
  const int64_t lineBytes = (int64_t(FWidth) + 7) / 8;
  if (FBuffer.empty()) {
    CheckPageSize(FWidth, FHeight, lineBytes * FHeight);
    FBuffer.assign(size_t(lineBytes * FHeight), 0);
    DecodePaintShopPsc(FWidth, FHeight, Source().Bytes().From(PaintShopPscDataOffset), FBuffer.data(),
                       int64_t(FBuffer.size()));
    FPixelData = TCvByteView(FBuffer.data(), int64_t(FBuffer.size()));
  }
  SetBlackWhitePalette(true);
  return MonoPicture(FWidth, FHeight, FPixelData, lineBytes, FPalette.get());
}

// ---------------------------------------------------------------------------
// STAD

TCvAtariSTSTADEngine::TCvAtariSTSTADEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  FLayout = TCvAtariSTLayout::alHighInterleaved;
  FWidth = 640;
  FHeight = 400;
  FBits = 1;
  FFormatName = "STAD";
  FDefaultExtension = ".pac";
  SetHighResAspect();
}

namespace {

StadReader MakeStadReader(const TCvByteView& AFile) {
  StadReader reader;
  // Header bytes 4, 5 and 6 set up the reader; the packed bytes start at 7.
  reader.Init(AFile.From(StadDataOffset), AFile.Byte(4), AFile.Byte(5), AFile.Byte(6));
  return reader;
}

}  // namespace

TCvDetectResult TCvAtariSTSTADEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  if (!IsStadHeader(file)) return {};
  StadReader reader = MakeStadReader(file);
  uint8_t b;
  // The stream must yield a whole 32000-byte screen.
  for (int32_t i = 0; i < StadScreenSize; ++i)
    if (!reader.ReadByte(b)) return {};
  return ContentEvidence(ASource, ".pac");
}

std::unique_ptr<TCvBitmap> TCvAtariSTSTADEngine::Load() {
  if (FBuffer.empty()) {
    const TCvByteView file = Source().Bytes();
    FBuffer.assign(StadScreenSize, 0);
    StadReader reader = MakeStadReader(file);
    if (IsStadRowOrder(file)) {
      for (uint8_t& b : FBuffer)
        if (!reader.ReadByte(b)) break;
    } else {
      // Byte columns of the 80-byte lines, each from top to bottom.
      bool more = true;
      // Column order: 80 byte columns of 400 rows each, at offsets column, column + 80, and so on.
      // The first failed read stops both loops.
      for (int32_t column = 0; column < 80 && more; ++column)
        for (int32_t offset = column; offset < StadScreenSize && more; offset += 80)
          more = reader.ReadByte(FBuffer[size_t(offset)]);
    }
    FPixelData = TCvByteView(FBuffer.data(), int64_t(FBuffer.size()));
  }
  return TCvAtariSTBaseEngine::Load();
}

// ---------------------------------------------------------------------------
// Picworks

TCvAtariSTPicworks::TCvAtariSTPicworks(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  FLayout = TCvAtariSTLayout::alHighInterleaved;
  FWidth = 640;
  FHeight = 400;
  FBits = 1;
  FFormatName = "Picworks";
  FDefaultExtension = ".cp3";
  SetHighResAspect();
}

TCvDetectResult TCvAtariSTPicworks::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  // Anything of 4 bytes or less is rejected before the trial decode.
  if (file.Size() <= 4 || !DecodePicworks(file, nullptr)) return {};
  return ContentEvidence(ASource, ".cp3");
}

std::unique_ptr<TCvBitmap> TCvAtariSTPicworks::Load() {
  if (FBuffer.empty()) {
    // The buffer starts at 0xFF, so anything the decode does not write stays set.
    FBuffer.assign(size_t(PicworksScreenSize), 0xFF);
    DecodePicworks(Source().Bytes(), FBuffer.data());
    FPixelData = TCvByteView(FBuffer.data(), int64_t(FBuffer.size()));
  }
  return TCvAtariSTBaseEngine::Load();
}

}  // namespace CvOpenPlatformAtariSTPages
