// Readers of the plain Atari ST picture files.
#include "platforms/amiga-atari/CvOpenPlatformAtariSTSimple.h"

#include <array>
#include <string>

#include "core/CvColor.h"
#include "platforms/amiga-atari/CvPlatformAtariST.h"
#include "platforms/amiga-atari/CvPlatformAtariSTPaint.h"

namespace CvOpenPlatformAtariSTSimple {

using CvOpenPlatformAtariST::Level5;
using CvOpenPlatformAtariST::Level6;
using CvOpenPlatformAtariST::FindSizeForm;
using CvOpenPlatformAtariST::TCvAtariSTLayout;
using CvOpenPlatformAtariST::TCvSizeForm;
using namespace CvPlatformAtariST;

namespace {

// Packs three 0-255 channel levels into one 0xRRGGBB value; for example (255, 0, 17) gives
// 0xFF0011.
int32_t RGBQuad(int32_t R, int32_t G, int32_t B) { return (R << 16) | (G << 8) | B; }

// ---------------------------------------------------------------------------
// DEGAS

constexpr int64_t DegasPixelOffset = 34;
// Used only for the 154114-byte ".pi4" file: the resolution word (2 bytes) plus 256 palette words
// (512 bytes) end at 514, where the pixels begin; every other DEGAS form starts them at 34, after
// 2 + 16 * 2 bytes.
constexpr int64_t DegasTTPixelOffset = 514;
// The Elite colour-cycling table begins right after the 32000-byte screen that starts at 34, and
// its 32 bytes bring the file to exactly 32066.
constexpr int64_t DegasEliteCyclingOffset = 32034;

// One accepted combination of file size and resolution word.
struct TDegasForm {
  int64_t Size;
  int32_t Resolution;
  int32_t Width, Height, Bits;
  // Sixteen for the four-plane forms, 4 for medium resolution and 256 for ".pi4"; a zero skips the
  // palette test in FindDegasForm and leaves the palette area empty.
  int32_t PaletteWords;  // words tested and loaded; 0 for white and black
  const char* Extension;
};

// Each size and resolution pair appears only once, so FindDegasForm can stop at its first match.
// Sizes 32066 and 32128 accept the same three screens as 32034, only with more trailing bytes.
constexpr std::array<TDegasForm, 17> DegasForms = {{
    {32034, 0, 320, 200, 4, 16, ".pi1"},
    {32034, 1, 640, 200, 2, 4, ".pi2"},
    {32034, 2, 640, 400, 1, 0, ".pi3"},
    {32066, 0, 320, 200, 4, 16, ".pi1"},
    {32066, 1, 640, 200, 2, 4, ".pi2"},
    {32066, 2, 640, 400, 1, 0, ".pi3"},
    {32128, 0, 320, 200, 4, 16, ".pi1"},
    {32128, 1, 640, 200, 2, 4, ".pi2"},
    {32128, 2, 640, 400, 1, 0, ".pi3"},
    {38434, 4, 320, 240, 4, 16, ".pi1"},
    {44834, 0, 320, 280, 4, 16, ".pi1"},
    {116514, 0, 416, 560, 4, 16, ".pi1"},
    {64034, 0, 320, 400, 4, 16, ".pic"},
    {64034, 1, 640, 400, 2, 4, ".pic"},
    {64034, 2, 640, 800, 1, 0, ".pic"},
    {153634, 4, 640, 480, 4, 16, ".pi5"},
    {154114, 7, 320, 480, 8, 256, ".pi4"},
}};

// The ".pi5" and ".pi4" sizes; these files get the TT platform name and skip the ST palette-type
// detection in the constructor.
bool IsTTSize(int64_t ASize) { return ASize == 153634 || ASize == 154114; }

// The form of a file whose palette passes its test, or null.
const TDegasForm* FindDegasForm(const TCvLoadSource& ASource) {
  // A file under two bytes has no resolution word to read.
  if (ASource.Size() < 2) return nullptr;
  const int32_t resolution = ASource.Bytes().WordBE(0);
  for (const TDegasForm& form : DegasForms) {
    if (form.Size != ASource.Size() || form.Resolution != resolution) continue;
    // A form whose palette fails the test rejects the file outright rather than trying later
    // forms; since the size and resolution pair is unique, no other form could match anyway.
    if (form.PaletteWords > 0 && !TCvAtariSTBaseEngine::IsAtariPaletteAt(ASource, 2, form.PaletteWords)) return nullptr;
    return &form;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// NEOchrome

constexpr int64_t NeoSize = 32128;
// 128 header bytes plus a 640 x 400 four-plane screen of 128000 bytes.
constexpr int64_t NeoLargeSize = 128128;
constexpr int64_t NeoPixelOffset = 128;
// 200 records of 34 bytes: a line word followed by 16 palette words.
constexpr int64_t NeoRasterSize = 6800;
constexpr int32_t NeoRasterRecords = 200;
constexpr int64_t NeoRasterRecordSize = 34;

// Called only for files of NeoLargeSize, so the width and height words at 58 and 60 always lie
// inside the file. It needs 0xBABE at 0, a zero word at 2 and a valid palette at 4, and takes 0 as
// well as the real dimension for width and height.
bool IsLargeNeoHeader(const TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  const uint16_t width = bytes.WordBE(58);
  const uint16_t height = bytes.WordBE(60);
  return bytes.WordBE(0) == 0xBABE && bytes.WordBE(2) == 0 && TCvAtariSTBaseEngine::IsAtariPaletteAt(ASource, 4, 16) &&
         (width == 0 || width == 640) && (height == 0 || height == 400);
}

// ---------------------------------------------------------------------------
// Sizes of the raw formats

constexpr std::array<TCvSizeForm, 3> ImgScanForms = {{
    {64000, 320, 200, ".rwl"},
    {128000, 640, 200, ".raw"},
    {256000, 640, 400, ".rwh"},
}};

// These sizes are exactly width x height, one byte per pixel with no header.
constexpr std::array<TCvSizeForm, 2> ImageManagerImForms = {{
    {16384, 128, 128, ".im"},
    {65536, 256, 256, ".im"},
}};

// These sizes are four times width x height: four byte planes with no header.
constexpr std::array<TCvSizeForm, 2> ImageManagerColForms = {{
    {65536, 128, 128, ".col"},
    {262144, 256, 256, ".col"},
}};

// A size outside the table gives an empty result. An exact size alone earns ExactSize, and the
// Extension flag is added only when the extension equals the form's own.
template <size_t N>
TCvDetectResult DetectSizeForm(const std::array<TCvSizeForm, N>& AForms, const TCvLoadSource& ASource) {
  const TCvSizeForm* form = FindSizeForm(AForms, ASource.Size());
  if (!form) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == form->Extension) result |= TCvDetectFlag::Extension;
  return result;
}

// The constructor-side lookup. An engine is built only for a size its Detect accepted, so a
// missing form is reported as an internal error.
template <size_t N>
const TCvSizeForm& SizeFormOf(const std::array<TCvSizeForm, N>& AForms, int64_t ASize) {
  const TCvSizeForm* form = FindSizeForm(AForms, ASize);
  if (!form) RaiseInternalError();
  return *form;
}

// Adds the Extension flag when the source's extension equals any of the given strings; otherwise
// AResult is returned unchanged.
TCvDetectResult WithExtension(TCvDetectResult AResult, const TCvLoadSource& ASource,
                              std::initializer_list<const char*> AExtensions) {
  for (const char* extension : AExtensions)
    if (ASource.Extension() == extension) return AResult | TCvDetectFlag::Extension;
  return AResult;
}

// ---------------------------------------------------------------------------
// ComputerEyes

constexpr int64_t EyesDataOffset = 22;
// 22 header bytes plus three 64000-byte planes.
constexpr int64_t EyesColorSize = 192022;
// 22 header bytes plus 256000 data bytes, shared by resolutions 1 and 2, which the resolution word
// and the data values tell apart.
constexpr int64_t EyesLargeSize = 256022;
constexpr int32_t EyesColumnHeight = 200;

// The resolution of an acceptable file, or -1.
int32_t ComputerEyesResolution(const TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  const int64_t size = bytes.Size();
  if ((size != EyesColorSize && size != EyesLargeSize) || !bytes.Matches(0, "EYES", 4)) return -1;
  const int32_t resolution = bytes.WordBE(4);
  const TCvByteView data = bytes.From(EyesDataOffset);
  const uint8_t* p = data.Data();
  const int64_t count = data.Size();
  if (size == EyesColorSize) {
    if (resolution != 0) return -1;
    for (int64_t i = 0; i < count; ++i)
      if (p[i] > 63) return -1;
    return 0;
  }
  if (resolution == 1) {
    for (int64_t i = 0; i < count; i += 2)
      if (p[i] & 0x80) return -1;
    return 1;
  }
  if (resolution == 2) {
    for (int64_t i = 0; i < count; ++i)
      if (p[i] > 191) return -1;
    return 2;
  }
  return -1;
}

// Detect passes only 0 to 2, but the constructor passes the file's own word, so an engine built
// over any other value raises here.
const char* ComputerEyesExtension(int32_t AResolution) {
  switch (AResolution) {
    case 0: return ".ce1";
    case 1: return ".ce2";
    case 2: return ".ce3";
    default: RaiseInternalError();
  }
}

// ---------------------------------------------------------------------------
// RGB Intermediate

constexpr int64_t RgbIntermediateSize = 96102;
constexpr int64_t RgbIntermediateBlock = 32034;
// The file holds three 32034-byte blocks, one per channel; 3 x 32034 = 96102. Each block's first
// 34 bytes are skipped to reach its 32000-byte screen.
constexpr int64_t RgbIntermediateSkip = 34;

}  // namespace

// ---------------------------------------------------------------------------
// DEGAS

TCvAtariSTDEGASEngine::TCvAtariSTDEGASEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  // Repeats Detect's lookup, so a source Detect would reject raises an internal error here.
  const TCvByteView bytes = Source().Bytes();
  const int64_t size = bytes.Size();
  const TDegasForm* form = FindDegasForm(Source());
  if (!form) RaiseInternalError();
  FResolutionWord = form->Resolution;
  FWidth = form->Width;
  FHeight = form->Height;
  FBits = form->Bits;
  // The eight-bit TT ".pi4" uses the same low-resolution interleaved layout as four-plane screens,
  // just with more planes.
  FLayout = form->Bits == 4 || form->Bits == 8 ? TCvAtariSTLayout::alLowInterleaved
            : form->Bits == 2                  ? TCvAtariSTLayout::alMediumInterleaved
                                               : TCvAtariSTLayout::alHighInterleaved;
  const int64_t pixelOffset = size == 154114 ? DegasTTPixelOffset : DegasPixelOffset;
  FPixelData = bytes.Sub(pixelOffset, InterleavedSize(FWidth, FHeight, FBits));
  // The palette sits right after the resolution word, two bytes per word; high-resolution forms
  // leave FPaletteData empty.
  if (form->PaletteWords > 0) FPaletteData = bytes.Sub(2, int64_t(form->PaletteWords) * 2);

  // Generic names first, then overridden by size and extension. A low-resolution 32034-byte file
  // named ".bil" becomes ColorSTar, and because of the else-if it is never also taken as PaintPro
  // ST.
  FFormatName = "DEGAS";
  FDefaultExtension = form->Extension;
  if (size == 32066) FFormatName = "DEGAS Elite";
  if (size == 32034 && form->Resolution == 0 && Source().Extension() == ".bil") {
    FFormatName = "ColorSTar";
    FDefaultExtension = ".bil";
  } else if ((size == 32034 && Source().Extension() == ".pic") || size == 64034) {
    FFormatName = "PaintPro ST";
    FDefaultExtension = ".pic";
  }

  // Only ".pi4" gets the 2:1 pixel aspect; ".pi5" keeps the default.
  if (IsTTSize(size)) {
    FPlatformName = "Atari TT";
    if (size == 154114) FDefaultPixelAspect = TCvPixelAspect::pa2x1;
  } else if (form->Resolution == 2) {
    SetHighResAspect();
  } else {
    // Palette-type detection runs only for colour ST screens; TT and monochrome forms skip it.
    DetectPaletteType(FPaletteData, form->PaletteWords);
    if (form->Resolution == 1) SetMediumResAspect();
    else SetLowResAspect();
  }
  // The 320 x 240 screen carries resolution word 4 but an ST palette.
  if (size == 38434) FResolutionWord = 0;
  // Only a low-resolution Elite file reads the cycling table.
  if (size == 32066 && form->Resolution == 0) ReadEliteCycling();
}

// Beyond the form's own extension, a 32034-byte file also earns extension evidence for ".pic" and,
// at low resolution, ".bil", the same extensions the constructor uses to rename it.
TCvDetectResult TCvAtariSTDEGASEngine::Detect(TCvLoadSource& ASource) {
  const TDegasForm* form = FindDegasForm(ASource);
  if (!form) return {};
  TCvDetectResult result = SizeEvidence(ASource, form->Extension);
  if (ASource.Size() == 32034) {
    result = WithExtension(result, ASource, {".pic"});
    if (form->Resolution == 0) result = WithExtension(result, ASource, {".bil"});
  }
  return result;
}

// Reads the 16 big-endian words of the table at 32034, and sets the cycling flag only when
// AddDegasEliteCycling accepts them.
void TCvAtariSTDEGASEngine::ReadEliteCycling() {
  const TCvByteView table = Source().Bytes().Sub(DegasEliteCyclingOffset, 32);
  std::array<int32_t, 16> values;
  for (size_t i = 0; i < values.size(); ++i) values[i] = table.WordBE(2 * int64_t(i));
  if (AddDegasEliteCycling(values, FColorCycles)) FHasColorCycling = true;
}

std::unique_ptr<TCvBitmap> TCvAtariSTDEGASEngine::Load() {
  // Words 4 and 7 are left only by the TT sizes, since the constructor resets the 320 x 240
  // screen's 4 to 0. Their palettes are read as RGB444 with 16 or 256 entries; everything else
  // goes through the base Load.
  if (FResolutionWord == 4 || FResolutionWord == 7) {
    LoadRGB444Palette(FPaletteData, *FPalette, FResolutionWord == 4 ? 16 : 256);
    return DecodeInterleaved(true);
  }
  return TCvAtariSTBaseEngine::Load();
}

// ---------------------------------------------------------------------------
// NEOchrome

TCvAtariSTNEOchromeEngine::TCvAtariSTNEOchromeEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  FFormatName = "NEOchrome";
  FDefaultExtension = ".neo";
  // The large form is always decoded as 640 x 400 with four planes, whatever the header's width
  // and height words hold.
  if (bytes.Size() == NeoLargeSize) {
    FWidth = 640;
    FHeight = 400;
    FBits = 4;
    FLayout = TCvAtariSTLayout::alLowInterleaved;
    FPaletteData = bytes.Sub(4, 32);
    DetectPaletteType(FPaletteData, 16);
    SetLowResAspect();
  } else {
    switch (bytes.WordBE(2)) {
      case 0:
        FWidth = 320;
        FHeight = 200;
        FBits = 4;
        SetLowResAspect();
        // A raster file counts only when it is exactly 6800 bytes. It then replaces the header
        // palette with per-line palettes, and colour cycling is not read.
        if (const TCvLoadSourceRec* raster = Source().FindCompanion(ChangeFileExtension(Source().Name(), ".rst"));
            raster && raster->Size == NeoRasterSize) {
          FRasters = raster->View();
          FLayout = TCvAtariSTLayout::alLowLinePalettes;
          DetectRasterPaletteType(FRasters);
        } else {
          FLayout = TCvAtariSTLayout::alLowInterleaved;
          FPaletteData = bytes.Sub(4, 32);
          DetectPaletteType(FPaletteData, 16);
          ReadCycling();
        }
        break;
      case 1:
        // Medium resolution takes only the first 4 palette words.
        SetResolution(1);
        FPaletteData = bytes.Sub(4, 8);
        DetectPaletteType(FPaletteData, 4);
        break;
      default:
        // Only 2 reaches here through Detect; no palette area is set for it.
        SetResolution(bytes.WordBE(2));
    }
  }
  // Pixels always start at byte 128, after the header.
  FPixelData = bytes.Sub(NeoPixelOffset, InterleavedSize(FWidth, FHeight, FBits));
}

TCvDetectResult TCvAtariSTNEOchromeEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  bool accepted = false;
  // The standard size needs a zero first word and a resolution of 0 to 2; any size other than the
  // two known ones is rejected.
  if (bytes.Size() == NeoSize) accepted = bytes.WordBE(0) == 0 && bytes.WordBE(2) <= 2;
  else if (bytes.Size() == NeoLargeSize) accepted = IsLargeNeoHeader(ASource);
  return accepted ? SizeEvidence(ASource, ".neo") : TCvDetectResult();
}

// Cycling is read only when both the limits word at 48 and the speed word at 50 have their top bit
// set, and the range is non-empty.
void TCvAtariSTNEOchromeEngine::ReadCycling() {
  const TCvByteView bytes = Source().Bytes();
  const uint16_t limits = bytes.WordBE(48);
  const uint16_t speed = bytes.WordBE(50);
  if (!(limits & 0x8000) || !(speed & 0x8000)) return;
  // The left colour is bits 4-7 and the right colour bits 0-3; for example limits 0x8027 give 2 to
  // 7.
  const int32_t left = (limits >> 4) & 15;
  const int32_t right = limits & 15;
  if (left >= right) return;
  // The low byte of the speed word picks direction and step. Below 128 it is passed as rate + 1,
  // so 5 gives 6; otherwise the reversed direction gets 256 - rate + 1, so 0xFE gives 3.
  const int32_t rate = speed & 0xFF;
  if (rate < 128) FColorCycles.Add(left, right, false, rate + 1);
  else FColorCycles.Add(left, right, true, 256 - rate + 1);
  FHasColorCycling = true;
}

void TCvAtariSTNEOchromeEngine::GetLinePalette(int32_t ALine, TCvPalette256& APalette) {
  // Scans all 200 records and takes the first whose line word equals ALine, loading the 16 palette
  // words after that word.
  for (int32_t i = 0; i < NeoRasterRecords; ++i) {
    const TCvByteView record = FRasters.Sub(i * NeoRasterRecordSize, NeoRasterRecordSize);
    if (record.WordBE(0) == ALine) {
      LoadAtariPalette(record.From(2), APalette, 16);
      return;
    }
  }
  // A line without a record keeps the previous line's colours.
  while (APalette.Count() < 16) APalette.AddRGB(0, 0, 0);
}

// ---------------------------------------------------------------------------
// Monochrome

TCvAtariSTDoodleEngine::TCvAtariSTDoodleEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  // 32000 bytes is exactly 640 x 400 pixels at one bit each, with no header.
  FWidth = 640;
  FHeight = 400;
  FBits = 1;
  FLayout = TCvAtariSTLayout::alHighInterleaved;
  FFormatName = "Doodle";
  FDefaultExtension = ".art";
  FPixelData = Source().Bytes().Sub(0, 32000);
  SetHighResAspect();
}

// Size alone decides; ".art" or ".doo" only adds extension evidence.
TCvDetectResult TCvAtariSTDoodleEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 32000) return {};
  return WithExtension(TCvDetectFlag::ExactSize, ASource, {".art", ".doo"});
}

TCvAtariSTMonoSTarObjectEngine::TCvAtariSTMonoSTarObjectEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  // Both dimensions are stored minus one, so a word of 0x027F gives 640.
  FWidth = bytes.WordBE(0) + 1;
  FHeight = bytes.WordBE(2) + 1;
  FBits = 1;
  FFormatName = "MonoSTar object";
  FDefaultExtension = ".obj";
  // Lines start after the 6-byte header, each MonoStarObjectLineSize(FWidth) bytes long.
  FLines = bytes.Sub(6, MonoStarObjectLineSize(FWidth) * FHeight);
  SetHighResAspect();
}

TCvDetectResult TCvAtariSTMonoSTarObjectEngine::Detect(TCvLoadSource& ASource) {
  if (!IsMonoStarObjectHeader(ASource.Bytes())) return {};
  return ContentEvidence(ASource, ".obj");
}

std::unique_ptr<TCvBitmap> TCvAtariSTMonoSTarObjectEngine::Load() {
  SetBlackWhitePalette(true);
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  const int64_t lineSize = MonoStarObjectLineSize(FWidth);
  for (int32_t y = 0; y < FHeight; ++y) {
    // Only the first (FWidth + 7) / 8 bytes of each line are read; any further bytes up to
    // lineSize are skipped. The leftmost pixel is the top bit, so x = 10 reads bit 5 of byte 1.
    const uint8_t* line = FLines.Ptr(y * lineSize, (FWidth + 7) / 8);
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, (line[x / 8] >> (7 - x % 8)) & 1);
  }
  return bitmap;
}

TCvAtariSTDegasEliteBrushEngine::TCvAtariSTDegasEliteBrushEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  FWidth = 8;
  FHeight = 8;
  FBits = 1;
  FFormatName = "DEGAS Elite";
  FSuffix = " brush";
  FDefaultExtension = ".bru";
  // One byte per pixel, eight rows of eight.
  FPixelData = Source().Bytes().Sub(0, 64);
}

TCvDetectResult TCvAtariSTDegasEliteBrushEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  // The file must be exactly 64 bytes, every byte 0 or 1, with at least one 1; an all-zero file is
  // rejected.
  if (bytes.Size() != 64) return {};
  bool any = false;
  for (int64_t i = 0; i < 64; ++i) {
    if (bytes[i] > 1) return {};
    any = any || bytes[i] == 1;
  }
  return any ? ContentEvidence(ASource, ".bru") : TCvDetectResult();
}

std::unique_ptr<TCvBitmap> TCvAtariSTDegasEliteBrushEngine::Load() {
  SetBlackWhitePalette(false);
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, FPixelData[y * 8 + x] & 1);
  return bitmap;
}

// ---------------------------------------------------------------------------
// Gray

void TCvAtariSTGrayEngine::SetPixels(int64_t AOffset) {
  // Reads FWidth and FHeight, so each constructor sets both before calling this.
  FPixelData = Source().Bytes().Sub(AOffset, int64_t(FWidth) * FHeight);
}

std::unique_ptr<TCvBitmap> TCvAtariSTGrayEngine::Load() {
  // The subclass builds its own ramp, and each byte is then used directly as an index into it.
  MakeGrayPalette();
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* line = FPixelData.Ptr(int64_t(y) * FWidth, FWidth);
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, line[x]);
  }
  return bitmap;
}

TCvAtariSTImgScanLabEngine::TCvAtariSTImgScanLabEngine(TCvLoadSource& ASource) : TCvAtariSTGrayEngine(ASource) {
  const TCvSizeForm& form = SizeFormOf(ImgScanForms, Source().Size());
  FWidth = form.Width;
  FHeight = form.Height;
  FBits = 8;
  FPlatformName = "Atari Falcon";
  FFormatName = "IMG Scan";
  FDefaultExtension = form.Extension;
  // These files have no header: pixels start at byte 0.
  SetPixels(0);
}

TCvDetectResult TCvAtariSTImgScanLabEngine::Detect(TCvLoadSource& ASource) {
  return DetectSizeForm(ImgScanForms, ASource);
}

// Passes true, unlike the ImageLab and Image Manager readers, which pass false.
void TCvAtariSTImgScanLabEngine::MakeGrayPalette() { SetGrayPalette(true); }

TCvAtariSTImageLabEngine::TCvAtariSTImageLabEngine(TCvLoadSource& ASource) : TCvAtariSTGrayEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  // Width and height are big-endian words at 6 and 8, and the pixels follow at byte 10.
  FWidth = bytes.WordBE(6);
  FHeight = bytes.WordBE(8);
  FBits = 8;
  FPlatformName = "Atari Falcon";
  const std::string& extension = Source().Extension();
  // Only ".dit" selects GEM-View; every other extension is named ImageLab, defaulting to ".b&w"
  // only when that is the file's exact extension.
  if (extension == ".dit") {
    FFormatName = "GEM-View Dither";
    FDefaultExtension = ".dit";
  } else {
    FFormatName = "ImageLab";
    FDefaultExtension = extension == ".b&w" ? ".b&w" : ".b_w";
  }
  SetPixels(10);
}

TCvDetectResult TCvAtariSTImageLabEngine::Detect(TCvLoadSource& ASource) {
  if (!IsImageLabHeader(ASource.Bytes())) return {};
  // The header alone earns content evidence with no extension of its own, and any of the three
  // extensions adds the Extension flag.
  return WithExtension(ContentEvidence(ASource, nullptr), ASource, {".b_w", ".b&w", ".dit"});
}

void TCvAtariSTImageLabEngine::MakeGrayPalette() { SetGrayPalette(false); }

TCvAtariSTPrintTechnikEngine::TCvAtariSTPrintTechnikEngine(TCvLoadSource& ASource)
    : TCvAtariSTGrayEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  // Width and height are words at 4 and 6, with pixels from byte 10.
  FWidth = bytes.WordBE(4);
  FHeight = bytes.WordBE(6);
  FBits = 7;
  FPlatformName = "Atari Falcon";
  FFormatName = "Print-Technik";
  FDefaultExtension = ".hir";
  SetPixels(10);
}

TCvDetectResult TCvAtariSTPrintTechnikEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  if (!IsPrintTechnikHeader(bytes)) return {};
  const uint8_t* p = bytes.Data();
  // Every byte after the 10-byte header must be below 128 so that each one indexes into the
  // 128-entry ramp from MakeGrayPalette.
  for (int64_t i = 10; i < bytes.Size(); ++i)
    if (p[i] >= 128) return {};
  return ContentEvidence(ASource, ".hir");
}

void TCvAtariSTPrintTechnikEngine::MakeGrayPalette() {
  FPalette->BeginUpdate();
  FPalette->Clear();
  // Levels step by two, from 0 to 254 at index 127.
  for (int32_t i = 0; i < 128; ++i) FPalette->AddRGB(uint8_t(2 * i), uint8_t(2 * i), uint8_t(2 * i));
  FPalette->EndUpdate();
}

TCvAtariSTImageManagerImEngine::TCvAtariSTImageManagerImEngine(TCvLoadSource& ASource)
    : TCvAtariSTGrayEngine(ASource) {
  const TCvSizeForm& form = SizeFormOf(ImageManagerImForms, Source().Size());
  FWidth = form.Width;
  FHeight = form.Height;
  FBits = 8;
  FFormatName = "Atari Image Manager";
  FDefaultExtension = ".im";
  SetPixels(0);
}

TCvDetectResult TCvAtariSTImageManagerImEngine::Detect(TCvLoadSource& ASource) {
  return DetectSizeForm(ImageManagerImForms, ASource);
}

void TCvAtariSTImageManagerImEngine::MakeGrayPalette() { SetGrayPalette(false); }

// ---------------------------------------------------------------------------
// Colour channels

TCvAtariSTComputerEyesEngine::TCvAtariSTComputerEyesEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  // The constructor takes the file's resolution word unchecked; ComputerEyesExtension raises for
  // any value outside 0 to 2.
  FResolution = bytes.WordBE(4);
  FFormatName = "ComputerEyes";
  FDefaultExtension = ComputerEyesExtension(FResolution);
  switch (FResolution) {
    case 0:
      FWidth = 320;
      FHeight = 200;
      // Three planes of 6-bit levels, 18 bits per pixel, each plane 320 x 200 = 64000 bytes.
      FBits = 18;
      FData = bytes.Sub(EyesDataOffset, 3 * 64000);
      break;
    case 1:
      FWidth = 640;
      FHeight = 200;
      // One 15-bit big-endian word per pixel, two bytes each.
      FBits = 15;
      FDefaultPixelAspect = TCvPixelAspect::pa1x2;
      FData = bytes.Sub(EyesDataOffset, 2 * 128000);
      break;
    default:
      FWidth = 640;
      FHeight = 400;
      // One gray byte per pixel: 640 x 400 = 256000 bytes.
      FBits = 8;
      FData = bytes.Sub(EyesDataOffset, 256000);
      break;
  }
}

TCvDetectResult TCvAtariSTComputerEyesEngine::Detect(TCvLoadSource& ASource) {
  const int32_t resolution = ComputerEyesResolution(ASource);
  if (resolution < 0) return {};
  return ContentEvidence(ASource, ComputerEyesExtension(resolution));
}

std::unique_ptr<TCvBitmap> TCvAtariSTComputerEyesEngine::Load() {
  const uint8_t* data = FData.Data();
  if (FResolution == 2) {
    FPalette->BeginUpdate();
    FPalette->Clear();
    for (int32_t i = 0; i < 192; ++i) {
      // Entry i is i/191 as an sRGB fraction, made linear, so entry 191 is full white.
      const double level = SRGBFractionToLinear(i / 191.0);
      FPalette->AddLinRGB({level, level, level});
    }
    FPalette->EndUpdate();
    auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
    // Each column holds its even lines, then its odd lines.
    for (int32_t x = 0; x < FWidth; ++x)
      for (int32_t y = 0; y < FHeight; ++y)
        bitmap->SetPixel(x, y, data[int64_t(x) * 400 + (y & 1) * EyesColumnHeight + y / 2]);
    return bitmap;
  }
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  for (int32_t x = 0; x < FWidth; ++x)
    for (int32_t y = 0; y < FHeight; ++y) {
      // Both colour resolutions are stored column by column, 200 values per column.
      const int64_t i = int64_t(x) * EyesColumnHeight + y;
      if (FResolution == 0) {
        // The red, green and blue planes start at 0, 64000 and 128000.
        bitmap->SetPixel(x, y, RGBQuad(Level6(data[i]), Level6(data[64000 + i]), Level6(data[128000 + i])));
      } else {
        const int32_t word = (data[2 * i] << 8) | data[2 * i + 1];
        // Red is bits 10-14, green 5-9 and blue 0-4; each shift brings its channel down to the low
        // five bits for Level5.
        bitmap->SetPixel(x, y, RGBQuad(Level5(word >> 10), Level5(word >> 5), Level5(word)));
      }
    }
  return bitmap;
}

TCvAtariSTRGBIntermediateEngine::TCvAtariSTRGBIntermediateEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  FWidth = 320;
  FHeight = 200;
  FBits = 12;
  FPlatformName = "Atari STE";
  FSuffix = " RGB Intermediate";
  FDefaultExtension = ".rgb";
  FData = Source().Bytes().Sub(0, RgbIntermediateSize);
}

TCvDetectResult TCvAtariSTRGBIntermediateEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != RgbIntermediateSize) return {};
  return SizeEvidence(ASource, ".rgb");
}

std::unique_ptr<TCvBitmap> TCvAtariSTRGBIntermediateEngine::Load() {
  std::array<TCvByteView, 3> screens;
  // Each channel's screen is read as a four-plane low-resolution screen, skipping that block's
  // 34-byte header.
  for (int32_t c = 0; c < 3; ++c) screens[size_t(c)] = FData.Sub(c * RgbIntermediateBlock + RgbIntermediateSkip, 32000);
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      int32_t levels[3];
      // Scales 0-15 to 0-255 by 17, so 15 gives 255 and 8 gives 136.
      for (int32_t c = 0; c < 3; ++c) levels[c] = int32_t(ReadInterleavedPixel(screens[size_t(c)], x, y, 4)) * 17;
      bitmap->SetPixel(x, y, RGBQuad(levels[0], levels[1], levels[2]));
    }
  return bitmap;
}

TCvAtariSTImageManagerColEngine::TCvAtariSTImageManagerColEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvSizeForm& form = SizeFormOf(ImageManagerColForms, Source().Size());
  FWidth = form.Width;
  FHeight = form.Height;
  FBits = 24;
  FFormatName = "Atari Image Manager";
  FDefaultExtension = ".col";
  FData = Source().Bytes().Sub(0, form.Size);
}

TCvDetectResult TCvAtariSTImageManagerColEngine::Detect(TCvLoadSource& ASource) {
  return DetectSizeForm(ImageManagerColForms, ASource);
}

std::unique_ptr<TCvBitmap> TCvAtariSTImageManagerColEngine::Load() {
  const int64_t plane = int64_t(FWidth) * FHeight;
  // The first plane is skipped. For 128 x 128 the plane is 16384 bytes and blue ends exactly at
  // 65536, the file size.
  const uint8_t* red = FData.Ptr(plane, plane);
  const uint8_t* green = FData.Ptr(2 * plane, plane);
  const uint8_t* blue = FData.Ptr(3 * plane, plane);
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      const int64_t i = int64_t(y) * FWidth + x;
      bitmap->SetPixel(x, y, RGBQuad(red[i], green[i], blue[i]));
    }
  return bitmap;
}

TCvAtariSTDeskPicEngine::TCvAtariSTDeskPicEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  // A plane count of zero from DeskPicPlanes is an internal error here, since Detect has checked
  // the header first.
  const int32_t planes = DeskPicPlanes(bytes.LongWordBE(4));
  if (planes == 0) RaiseInternalError();
  FWidth = int32_t(bytes.LongWordBE(8));
  FHeight = int32_t(bytes.LongWordBE(12));
  // Width and height are longs at 8 and 12, and each must lie from 1 to 9999.
  if (FWidth < 1 || FWidth > 9999 || FHeight < 1 || FHeight > 9999) RaiseInternalError();
  FBits = planes;
  FFormatName = "DeskPic";
  FDefaultExtension = ".gfb";
  const int64_t pixelSize = InterleavedSize(FWidth, FHeight, planes);
  FPixelData = bytes.Sub(20, pixelSize);
  // The palette follows the pixels at 6 bytes per colour, for 2^planes colours; four planes give
  // 96 bytes.
  FPaletteData = bytes.Sub(20 + pixelSize, int64_t(6) << planes);
}

TCvDetectResult TCvAtariSTDeskPicEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  if (!IsDeskPicHeader(bytes)) return {};
  // Detect takes the colour count from the long at 4 and the pixel-data size from the long at 16.
  // It checks the palette where that stored size puts it, while the constructor uses the size it
  // computes itself.
  const int32_t colors = int32_t(bytes.LongWordBE(4));
  const int64_t pixelSize = bytes.LongWordBE(16);
  if (!IsVdiPalette(bytes.From(20 + pixelSize), colors)) return {};
  return ContentEvidence(ASource, ".gfb");
}

std::unique_ptr<TCvBitmap> TCvAtariSTDeskPicEngine::Load() {
  // Loads 2^FBits palette entries before the shared interleaved decoder runs.
  LoadVdiPalette(FPaletteData, *FPalette, 1 << FBits, true);
  return DecodeInterleaved(true);
}

}  // namespace CvOpenPlatformAtariSTSimple
