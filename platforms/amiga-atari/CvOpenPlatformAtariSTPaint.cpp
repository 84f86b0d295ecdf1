// Readers of the uncompressed Atari ST paint-program screens.
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPaint.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "platforms/amiga-atari/CvPlatformAtariST.h"
#include "platforms/amiga-atari/CvPlatformAtariSTPaint.h"

namespace CvOpenPlatformAtariSTPaint {

using CvOpenPlatformAtariST::AtariSTPaletteWords;
using namespace CvPlatformAtariST;

namespace {

// One ST screen of bit-plane data, 320 x 200 at four bits per pixel (32000 bytes); most readers
// below take exactly this many pixel bytes.
constexpr int64_t ScreenSize = 32000;
constexpr int64_t PaletteSize = 32;  // 16 words

// ---------------------------------------------------------------------------
// Pablo Paint

constexpr char PabloSignature[] = "PABLO PACKED PICTURE: Groupe CDND \r\n";
// sizeof counts the closing NUL, so one is taken off to get the 36 characters the file must begin
// with; the static_assert below holds that count.
constexpr int64_t PabloSignatureSize = sizeof(PabloSignature) - 1;
static_assert(PabloSignatureSize == 36);
// The block is a 36-byte head followed by the 32000-byte screen: the resolution is at byte 0, the
// palette at 4 and the pixels at 36.
constexpr int32_t PabloBlockSize = 32036;

// The picture block of a Pablo Paint file, or an empty view.
TCvByteView FindPabloBlock(const TCvByteView& AFile) {
  // The cheap size test and the signature compare come first, so the decimal length line is only
  // parsed in a file that starts correctly.
  if (AFile.Size() <= 72 || !AFile.Matches(0, PabloSignature, PabloSignatureSize)) return {};
  TCvByteView p = AFile.From(PabloSignatureSize);
  int32_t length = 0;
  // ReadDecimalLine moves p past the length text, so p starts at the block afterwards; any stated
  // length other than 32036 is refused.
  if (!TCvAtariSTBaseEngine::ReadDecimalLine(p, length) || length != PabloBlockSize) return {};
  // The rest of the file must be exactly the block, with no trailing bytes, before IsPabloBlock
  // checks its contents.
  if (p.Size() != PabloBlockSize || !IsPabloBlock(p, PabloBlockSize)) return {};
  // Only a low-resolution block (byte 0 is 0) carries a palette that is checked, at block offset
  // 4; other resolutions are accepted without one.
  if (p.Byte(0) == 0 && !TCvAtariSTBaseEngine::IsAtariPalette(p.From(4), 16)) return {};
  return p;
}

// ---------------------------------------------------------------------------
// ColorSTar object

constexpr int32_t ColorSTarMaxValue = 0x777;

// The 16 decimal palette lines at the front of P (which advances past
// them) as big-endian words; false for a failed line or a value above $777.
bool ParseDecimalPalette(TCvByteView& P, uint8_t (&AWords)[32]) {
  // Each of the 16 lines gives one colour, stored high byte first at 2 * i. For example, 1911
  // ($777) becomes 0x07, 0x77.
  for (int32_t i = 0; i < 16; ++i) {
    int32_t value = 0;
    // A failed line stops the parse at once, so AWords may be only partly written when the result
    // is false.
    if (!TCvAtariSTBaseEngine::ReadDecimalLine(P, value) || value > ColorSTarMaxValue) return false;
    AWords[2 * i] = uint8_t(value >> 8);
    AWords[2 * i + 1] = uint8_t(value);
  }
  return true;
}

// The object behind the palette text, or an empty view.
TCvByteView FindColorSTarObject(const TCvByteView& AFile, uint8_t (&AWords)[32]) {
  TCvByteView p = AFile;
  // P has been moved past the 16 palette lines, so the object header must follow the text
  // directly, and the view returned starts at that header.
  if (!ParseDecimalPalette(p, AWords) || !IsColorSTarObjectHeader(p)) return {};
  return p;
}

// ---------------------------------------------------------------------------
// C.O.L.R. Object Editor

constexpr int64_t ColrPaletteSize = 96;

// The palette lives in a companion file with the same name and the extension ".pal". It must be
// exactly 96 bytes, six per colour for 16 colours, and must pass the VDI palette check. Otherwise
// the result is null, so Detect refuses the file and the constructor raises.
const TCvLoadSourceRec* FindColrPalette(TCvLoadSource& ASource) {
  const TCvLoadSourceRec* palette = ASource.FindCompanion(ChangeFileExtension(ASource.Name(), ".pal"));
  if (!palette || palette->Size != ColrPaletteSize || !TCvAtariSTBaseEngine::IsVdiPalette(palette->View(), 16))
    return nullptr;
  return palette;
}

}  // namespace

// ---------------------------------------------------------------------------
// GFA Artist, Sinbad, Fullscreen Construction Kit, Cyber Paint

TCvAtariSTGFAArtist::TCvAtariSTGFAArtist(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  SetResolution(0);
  FFormatName = "GFA Artist";
  FDefaultExtension = ".art";
  // The 32 palette bytes come first and the screen follows at 32, which gives the 32032 bytes that
  // Detect requires.
  FPaletteData = bytes.Sub(0, PaletteSize);
  FPixelData = bytes.Sub(32, ScreenSize);
  DetectPaletteType(FPaletteData, 16);
}

TCvDetectResult TCvAtariSTGFAArtist::Detect(TCvLoadSource& ASource) {
  // Only the exact size and a valid palette at offset 0 identify the file, so the result is size
  // evidence with the ".art" extension.
  if (ASource.Size() != 32032 || !IsAtariPaletteAt(ASource, 0, 16)) return {};
  return SizeEvidence(ASource, ".art");
}

TCvAtariSTSinbadSlideshowEngine::TCvAtariSTSinbadSlideshowEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  SetResolution(0);
  FFormatName = "Sinbad Slideshow";
  FDefaultExtension = ".ssb";
  // Here the screen comes first and the palette sits right after it at 32000. Detect requires
  // 32768 bytes, so the 736 bytes after 32032 are never read.
  FPixelData = bytes.Sub(0, ScreenSize);
  FPaletteData = bytes.Sub(ScreenSize, PaletteSize);
  DetectPaletteType(FPaletteData, 16);
}

TCvDetectResult TCvAtariSTSinbadSlideshowEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 32768 || !IsAtariPaletteAt(ASource, ScreenSize, 16)) return {};
  return SizeEvidence(ASource, ".ssb");
}

namespace {

// The picture is 448 x 274 at four planes, and every line is followed by 6 bytes that are skipped.
constexpr int32_t KidWidth = 448;
constexpr int32_t KidHeight = 274;
constexpr int32_t KidPadding = 6;

}  // namespace

TCvAtariSTFullscreenConstructionKitEngine::TCvAtariSTFullscreenConstructionKitEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  FWidth = KidWidth;
  FHeight = KidHeight;
  FBits = 4;
  FLinePadding = KidPadding;
  FFormatName = "Fullscreen Construction Kit";
  FDefaultExtension = ".kid";
  FPaletteData = bytes.Sub(2, PaletteSize);
  // Each line is 224 interleaved bytes plus 6 of padding, so 230 bytes per line. Over 274 lines
  // that makes 63020, and with the 34 bytes of "KD" and palette it gives the 63054 that Detect
  // checks.
  FPixelData = bytes.Sub(34, (InterleavedSize(KidWidth, 1, 4) + KidPadding) * KidHeight);
  DetectPaletteType(FPaletteData, 16);
  SetLowResAspect();
}

TCvDetectResult TCvAtariSTFullscreenConstructionKitEngine::Detect(TCvLoadSource& ASource) {
  // The "KD" mark, the exact size and the palette at offset 2 must all hold.
  if (ASource.Size() != 63054 || !ASource.Bytes().Matches(0, "KD", 2) || !IsAtariPaletteAt(ASource, 2, 16)) return {};
  return SizeEvidence(ASource, ".kid");
}

TCvAtariSTCyberPaintCellEngine::TCvAtariSTCyberPaintCellEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  FWidth = GetCyberPaintCellWidth(bytes);
  FHeight = GetCyberPaintCellHeight(bytes);
  // The constructor relies on Detect having accepted the header; a size outside 1..320 here raises
  // an internal error rather than a format error.
  if (FWidth < 1 || FWidth > 320 || FHeight < 1 || FHeight > 320) RaiseInternalError();
  FBits = 4;
  FFormatName = "Cyber Paint Cell";
  FDefaultExtension = ".cel";
  FPaletteData = bytes.Sub(4, PaletteSize);
  // The pixels begin after a 128-byte header, and their length follows from the cell's own width
  // and height.
  FPixelData = bytes.Sub(128, InterleavedSize(FWidth, FHeight, 4));
  DetectPaletteType(FPaletteData, 16);
  SetLowResAspect();
}

TCvDetectResult TCvAtariSTCyberPaintCellEngine::Detect(TCvLoadSource& ASource) {
  if (!IsCyberPaintCellHeader(ASource.Bytes()) || !IsAtariPaletteAt(ASource, 4, 16)) return {};
  // The size varies with the cell, so the evidence comes from the header and the palette rather
  // than from the file size.
  return ContentEvidence(ASource, ".cel");
}

// ---------------------------------------------------------------------------
// Dali

TCvAtariSTDaliEngine::TCvAtariSTDaliEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  // The four leading bytes are zero (DetectDali checks this), the palette follows at 4 and the
  // screen at 128, making 32128 bytes.
  FPaletteData = Source().Bytes().Sub(4, PaletteSize);
  FPixelData = Source().Bytes().Sub(128, ScreenSize);
  FFormatName = "Dali";
}

TCvDetectResult TCvAtariSTDaliEngine::DetectDali(TCvLoadSource& ASource, int32_t APaletteWords,
                                                 const char* AExtension) {
  static constexpr uint8_t zeros[4] = {};
  // All three Dali variants share the size and the four zero bytes; only the palette check differs
  // by resolution.
  if (ASource.Size() != 32128 || !ASource.Bytes().Matches(0, zeros, 4)) return {};
  // SD2 passes 0 palette words, so no palette is checked for it.
  if (APaletteWords > 0 && !IsAtariPaletteAt(ASource, 4, APaletteWords)) return {};
  return SizeEvidence(ASource, AExtension);
}

TCvAtariSTDaliSD0Engine::TCvAtariSTDaliSD0Engine(TCvLoadSource& ASource) : TCvAtariSTDaliEngine(ASource) {
  SetResolution(0);
  FDefaultExtension = ".sd0";
  DetectPaletteType(FPaletteData, 16);
}

TCvDetectResult TCvAtariSTDaliSD0Engine::Detect(TCvLoadSource& ASource) { return DetectDali(ASource, 16, ".sd0"); }

TCvAtariSTDaliSD1Engine::TCvAtariSTDaliSD1Engine(TCvLoadSource& ASource) : TCvAtariSTDaliEngine(ASource) {
  SetResolution(1);
  FDefaultExtension = ".sd1";
  // Medium resolution shows four colours, so only the first four palette words are used.
  DetectPaletteType(FPaletteData, 4);
}

TCvDetectResult TCvAtariSTDaliSD1Engine::Detect(TCvLoadSource& ASource) { return DetectDali(ASource, 4, ".sd1"); }

TCvAtariSTDaliSD2Engine::TCvAtariSTDaliSD2Engine(TCvLoadSource& ASource) : TCvAtariSTDaliEngine(ASource) {
  SetResolution(2);
  FDefaultExtension = ".sd2";
  // The view set by the shared constructor is dropped, so this high-resolution variant loads no
  // colours from the file.
  FPaletteData = {};
}

TCvDetectResult TCvAtariSTDaliSD2Engine::Detect(TCvLoadSource& ASource) { return DetectDali(ASource, 0, ".sd2"); }

// ---------------------------------------------------------------------------
// Graphics Processor, Synthetic Arts

namespace {

constexpr int64_t GraphicsProcessorSize = 32331;
// The screen starts at byte 331 and runs to the end: 331 + 32000 = 32331.
constexpr int64_t GraphicsProcessorPixels = 331;

const char* GraphicsProcessorExtension(int32_t AResolution) {
  static const char* const extensions[3] = {".pg1", ".pg2", ".pg3"};
  AtariSTPaletteWords(AResolution);  // checks the resolution
  // Detect refuses a resolution word above 2 before calling this, and the word is unsigned, so the
  // index stays within 0..2.
  return extensions[AResolution];
}

}  // namespace

TCvAtariSTGraphicsProcessorEngine::TCvAtariSTGraphicsProcessorEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  // The first big-endian word selects the resolution, and with it the default extension and the
  // palette size.
  const int32_t resolution = bytes.WordBE(0);
  SetResolution(resolution);
  FFormatName = "Graphics Processor";
  FDefaultExtension = GraphicsProcessorExtension(resolution);
  FPixelData = bytes.Sub(GraphicsProcessorPixels, ScreenSize);
  // When the resolution has no palette words, FPaletteData stays unset and no palette type is
  // detected.
  if (const int32_t words = AtariSTPaletteWords(resolution); words > 0) {
    FPaletteData = bytes.Sub(2, PaletteSize);
    DetectPaletteType(FPaletteData, words);
  }
}

TCvDetectResult TCvAtariSTGraphicsProcessorEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != GraphicsProcessorSize) return {};
  const int32_t resolution = ASource.Bytes().WordBE(0);
  if (resolution > 2) return {};
  const int32_t words = AtariSTPaletteWords(resolution);
  if (words > 0 && !IsAtariPaletteAt(ASource, 2, words)) return {};
  return SizeEvidence(ASource, GraphicsProcessorExtension(resolution));
}

TCvAtariSTSyntheticArtsEngine::TCvAtariSTSyntheticArtsEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  SetResolution(1);
  FFormatName = "Synthetic Arts";
  FDefaultExtension = ".srt";
  FPixelData = bytes.Sub(0, ScreenSize);
  // Four palette words (8 bytes) at 32006 serve the four colours of medium resolution.
  FPaletteData = bytes.Sub(32006, 8);
  DetectPaletteType(FPaletteData, 4);
}

TCvDetectResult TCvAtariSTSyntheticArtsEngine::Detect(TCvLoadSource& ASource) {
  if (!IsSyntheticArtsFile(ASource.Bytes()) || !IsAtariPaletteAt(ASource, 32006, 4)) return {};
  return ContentEvidence(ASource, ".srt");
}

// ---------------------------------------------------------------------------
// Art Director

namespace {

constexpr int64_t ArtDirectorSize = 32512;
// The byte at 32287 selects which of the eight stored palettes is current; values of 8 or more are
// refused.
constexpr int64_t ArtDirectorSelection = 32287;
constexpr int32_t ArtDirectorVariants = 8;

// Palette numbers are shown counting from one, so palette 0 becomes "Variant 1".
std::string ArtDirectorVariantName(int32_t APalette) { return "Variant " + std::to_string(APalette + 1); }

}  // namespace

TCvAtariSTArtDirectorEngine::TCvAtariSTArtDirectorEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  FFileData = Source().Bytes().Sub(0, ArtDirectorSize);
  FSelection = FFileData.Byte(ArtDirectorSelection);
  if (FSelection >= ArtDirectorVariants) RaiseInternalError();
  SetResolution(0);
  FFormatName = "Art Director";
  FDefaultExtension = ".art";
  FPixelData = FFileData.Sub(0, ScreenSize);
  FPaletteData = GetArtDirectorPalette(FFileData, FSelection);
  DetectPaletteType(FPaletteData, 16);

  // The selected palette and every other valid palette not seen before.
  auto variants = std::make_shared<TCvPaletteVariantList>();
  // The selected palette is always listed. Another palette is listed only when it is valid,
  // differs from the selected one and matches no earlier palette. For example, with selection 2,
  // where palette 1 equals palette 0 and palette 3 equals palette 2, the list holds palettes 0 and
  // 2. FVariantPalettes keeps the palette number for each name, in the same order.
  for (int32_t i = 0; i < ArtDirectorVariants; ++i) {
    const TCvByteView palette = GetArtDirectorPalette(FFileData, i);
    if (i != FSelection) {
      if (!IsAtariPalette(palette, 16) || std::memcmp(palette.Data(), FPaletteData.Data(), PaletteSize) == 0)
        continue;
      bool seen = false;
      for (int32_t j = 0; j < i && !seen; ++j)
        seen = std::memcmp(palette.Data(), GetArtDirectorPalette(FFileData, j).Data(), PaletteSize) == 0;
      if (seen) continue;
    }
    variants->push_back(ArtDirectorVariantName(i));
    FVariantPalettes.push_back(i);
    if (i == FSelection) FPaletteVariant = variants->back();
  }
  // A single entry offers no choice, so both lists are cleared and no variant list is published.
  if (variants->size() > 1) {
    FPaletteVariants = std::move(variants);
  } else {
    FVariantPalettes.clear();
    FPaletteVariant.clear();
  }
}

TCvDetectResult TCvAtariSTArtDirectorEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != ArtDirectorSize) return {};
  const uint8_t selection = ASource.Bytes().Byte(ArtDirectorSelection);
  if (selection >= ArtDirectorVariants || !IsAtariPalette(GetArtDirectorPalette(ASource.Bytes(), selection), 16))
    return {};
  return SizeEvidence(ASource, ".art");
}

std::unique_ptr<TCvBitmap> TCvAtariSTArtDirectorEngine::Load() {
  if (FPaletteVariants) {
    int32_t palette = FSelection;
    // The chosen variant name is mapped back to its palette number; if no name matches, the
    // selection byte from the file is kept.
    for (size_t i = 0; i < FPaletteVariants->size(); ++i)
      if ((*FPaletteVariants)[i] == FPaletteVariant) palette = FVariantPalettes[i];
    FPaletteData = GetArtDirectorPalette(FFileData, palette);
  }
  return DecodeInterleaved(false);
}

void TCvAtariSTArtDirectorEngine::SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette) {
  // AIndex indexes FVariantPalettes, which is empty when no variants were published, so any index
  // is then refused.
  if (!APalette || AIndex < 0 || size_t(AIndex) >= FVariantPalettes.size()) RaiseInternalError();
  LoadAtariPalette(GetArtDirectorPalette(FFileData, FVariantPalettes[size_t(AIndex)]), *APalette, 16);
}

// ---------------------------------------------------------------------------
// Pablo Paint

TCvAtariSTPabloPaintEngine::TCvAtariSTPabloPaintEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView block = FindPabloBlock(Source().Bytes());
  // Detect has already found the block, so failing here means the data changed or was cut short.
  if (block.Empty()) RaiseTruncatedData();
  // Block byte 0 is the resolution; only resolution 0 reads a palette from the block.
  SetResolution(block.Byte(0));
  if (block.Byte(0) == 0) {
    FPaletteData = block.Sub(4, PaletteSize);
    DetectPaletteType(FPaletteData, 16);
  }
  FPixelData = block.Sub(36, ScreenSize);
  const std::string& extension = Source().Extension();
  FFormatName = "Pablo Paint";
  // ".pa3" names version 2.5, ".ppp" version 1.1, and any other extension keeps the plain name
  // with the default ".ppp".
  if (extension == ".pa3") {
    FFormatName += " 2.5";
    FDefaultExtension = ".pa3";
  } else {
    if (extension == ".ppp") FFormatName += " 1.1";
    FDefaultExtension = ".ppp";
  }
}

TCvDetectResult TCvAtariSTPabloPaintEngine::Detect(TCvLoadSource& ASource) {
  if (FindPabloBlock(ASource.Bytes()).Empty()) return {};
  TCvDetectResult result = ContentEvidence(ASource, ".ppp");
  // ContentEvidence was given ".ppp", so a ".pa3" file gets its extension match added here.
  if (ASource.Extension() == ".pa3") result |= TCvDetectFlag::Extension;
  return result;
}

// ---------------------------------------------------------------------------
// C.O.L.R. Object Editor

TCvAtariSTCOLRObjectEditorEngine::TCvAtariSTCOLRObjectEditorEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  SetResolution(0);
  FPlatformName = "Atari STE";
  FFormatName = "C.O.L.R. Object Editor";
  FDefaultExtension = ".mur";
  FPixelData = Source().Bytes().Sub(0, ScreenSize);
  // Without its palette file the reader has no colours to show.
  const TCvLoadSourceRec* palette = FindColrPalette(Source());
  if (!palette) RaiseTruncatedData();
  FPaletteData = palette->View();
}

TCvDetectResult TCvAtariSTCOLRObjectEditorEngine::Detect(TCvLoadSource& ASource) {
  // The picture must be exactly one screen with the extension ".mur", and its companion palette
  // must exist.
  if (ASource.Size() != ScreenSize || ASource.Extension() != ".mur" || !FindColrPalette(ASource)) return {};
  return SizeEvidence(ASource, ".mur");
}

std::unique_ptr<TCvBitmap> TCvAtariSTCOLRObjectEditorEngine::Load() {
  // The colours come from the companion VDI palette, which is loaded here and not in the
  // constructor.
  LoadVdiPalette(FPaletteData, *FPalette, 16, true);
  return DecodeInterleaved(true);
}

// ---------------------------------------------------------------------------
// ColorSTar object

TCvAtariSTColorSTarObjectEngine::TCvAtariSTColorSTarObjectEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView object = FindColorSTarObject(Source().Bytes(), FObjectPalette);
  if (object.Empty()) RaiseTruncatedData();
  // Width and height are stored minus one, so a word of $013F gives 320.
  FWidth = object.WordBE(0) + 1;
  FHeight = object.WordBE(2) + 1;
  FBits = 4;
  FFormatName = "ColorSTar object";
  FDefaultExtension = ".obj";
  FPaletteData = TCvByteView(FObjectPalette, PaletteSize);
  // Every plane row has (W + 16) div 16 words, one more than the pixels
  // need when the width is a multiple of 16: the extra group is skipped.
  const int64_t lineSize = ColorSTarObjectLineSize(FWidth);
  FLinePadding = int32_t(lineSize - InterleavedSize(FWidth, 1, 4));
  // The plane rows begin at offset 6, after the two size words and a further word that is not
  // read.
  FPixelData = object.Sub(6, lineSize * FHeight);
  SetLowResAspect();
}

TCvDetectResult TCvAtariSTColorSTarObjectEngine::Detect(TCvLoadSource& ASource) {
  uint8_t words[32];
  // The palette words are thrown away; Detect only needs to know that the palette text and the
  // object header are found.
  if (FindColorSTarObject(ASource.Bytes(), words).Empty()) return {};
  return ContentEvidence(ASource, ".obj");
}

}  // namespace CvOpenPlatformAtariSTPaint
