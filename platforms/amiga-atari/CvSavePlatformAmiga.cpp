/*
 * Writes Amiga IFF ILBM pictures from a 32-bit bitmap for OCS, ECS and AGA display modes. Each
 * engine's Convert picks a path: HAM6, extra-half-brite, HAM8 or the shared ConvertPalette. That
 * path builds a palette in the options, dithers into a TCvAmigaIFFScreen whose planes are
 * interleaved per line, and passes screen, BMHD, CAMG flags and palette to SaveStreams. SaveILBM
 * then writes FORM, BMHD, CAMG, optional ANNO, CMAP and BODY, and patches the FORM size and
 * compression afterwards. InitHeader runs before ApplyDisplayMode, and the plane count is taken
 * from the final palette.
 */
#include "platforms/amiga-atari/CvSavePlatformAmiga.h"

#include <array>
#include <cstdio>
#include <string>

#include "core/CvAnsi.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "reduction/CvHAM.h"
#include "reduction/CvQuantization.h"

namespace CvSavePlatformAmiga {

using namespace CvPlatformAmiga;

namespace {

// There are 24 entries: 4 NTSC and 4 PAL low/high resolution, 4 super-high resolution, then 6
// DBLNTSC and 6 DBLPAL. Within each group a laced or taller mode doubles the Y term of its aspect,
// as 320x200 with pa6x7 becomes 320x400 with pa12x7.
constexpr std::array<TCvAmigaMode, amAmigaModeCount> AmigaModes = {{
    {"320x200x6 NTSC LowRes", 320, 200, TCvPixelAspect::pa6x7, CAMG_NTSC},
    {"320x400x6 NTSC LowRes Laced", 320, 400, TCvPixelAspect::pa12x7, CAMG_NTSC | CAMG_LACE},
    {"640x200x4 NTSC HiRes", 640, 200, TCvPixelAspect::pa3x7, CAMG_NTSC | CAMG_HIRES},
    {"640x400x4 NTSC HiRes Laced", 640, 400, TCvPixelAspect::pa6x7, CAMG_NTSC | CAMG_HIRES | CAMG_LACE},
    {"320x256x6 PAL LowRes", 320, 256, TCvPixelAspect::pa26x25, CAMG_PAL},
    {"320x512x6 PAL LowRes Laced", 320, 512, TCvPixelAspect::pa52x25, CAMG_PAL | CAMG_LACE},
    {"640x256x4 PAL HiRes", 640, 256, TCvPixelAspect::pa13x25, CAMG_PAL | CAMG_HIRES},
    {"640x512x4 PAL HiRes Laced", 640, 512, TCvPixelAspect::pa26x25, CAMG_PAL | CAMG_HIRES | CAMG_LACE},
    {"1280x200x2 NTSC SuperHiRes", 1280, 200, TCvPixelAspect::pa3x14, CAMG_NTSC | CAMG_HIRES | CAMG_SUPERHIRES},
    {"1280x400x2 NTSC SuperHiRes Laced", 1280, 400, TCvPixelAspect::pa3x7,
     CAMG_NTSC | CAMG_HIRES | CAMG_SUPERHIRES | CAMG_LACE},
    {"1280x256x2 PAL SuperHiRes", 1280, 256, TCvPixelAspect::pa13x50, CAMG_PAL | CAMG_HIRES | CAMG_SUPERHIRES},
    {"1280x512x2 PAL SuperHiRes Laced", 1280, 512, TCvPixelAspect::pa13x25,
     CAMG_PAL | CAMG_HIRES | CAMG_SUPERHIRES | CAMG_LACE},
    {"320x200x8 DBLNTSC LowRes", 320, 200, TCvPixelAspect::pa6x7, CAMG_DBLNTSC},
    {"320x400x8 DBLNTSC LowRes NoFlicker", 320, 400, TCvPixelAspect::pa12x7, CAMG_DBLNTSC | CAMG_LACE},
    {"320x800x8 DBLNTSC LowRes Laced", 320, 800, TCvPixelAspect::pa24x7, CAMG_DBLNTSC | CAMG_LACE | CAMG_DOUBLESCAN},
    {"640x200x8 DBLNTSC HiRes", 640, 200, TCvPixelAspect::pa3x7, CAMG_DBLNTSC | CAMG_HIRES},
    {"640x400x8 DBLNTSC HiRes NoFlicker", 640, 400, TCvPixelAspect::pa6x7, CAMG_DBLNTSC | CAMG_HIRES | CAMG_LACE},
    {"640x800x8 DBLNTSC HiRes Laced", 640, 800, TCvPixelAspect::pa12x7,
     CAMG_DBLNTSC | CAMG_HIRES | CAMG_LACE | CAMG_DOUBLESCAN},
    {"320x256x8 DBLPAL LowRes", 320, 256, TCvPixelAspect::pa26x25, CAMG_DBLPAL},
    {"320x512x8 DBLPAL LowRes NoFlicker", 320, 512, TCvPixelAspect::pa52x25, CAMG_DBLPAL | CAMG_LACE},
    {"320x1024x8 DBLPAL LowRes Laced", 320, 1024, TCvPixelAspect::pa104x25,
     CAMG_DBLPAL | CAMG_LACE | CAMG_DOUBLESCAN},
    {"640x256x8 DBLPAL HiRes", 640, 256, TCvPixelAspect::pa13x25, CAMG_DBLPAL | CAMG_HIRES},
    {"640x512x8 DBLPAL HiRes NoFlicker", 640, 512, TCvPixelAspect::pa26x25, CAMG_DBLPAL | CAMG_HIRES | CAMG_LACE},
    {"640x1024x8 DBLPAL HiRes Laced", 640, 1024, TCvPixelAspect::pa52x25,
     CAMG_DBLPAL | CAMG_HIRES | CAMG_LACE | CAMG_DOUBLESCAN},
}};

// Appends one chunk: header, data and a zero pad byte after odd data.
void WriteChunk(TCvStream& AStream, uint32_t AId, const uint8_t* AData, size_t ASize) {
  // The size recorded in the header is ASize without the pad byte.
  TCvIFFChunkHeader header;
  InitIFFChunkHeader(header, AId, uint32_t(ASize));
  AStream.Write(&header, sizeof(header));
  if (ASize > 0) AStream.Write(AData, int64_t(ASize));
  // IFF chunks start on even offsets. A 5-byte comment is recorded as 5 bytes but takes 6 in the
  // stream.
  if (ASize % 2 != 0) {
    const uint8_t pad = 0;
    AStream.Write(&pad, 1);
  }
}

// Zero or negative plane counts become 1, and 9 with AMax 8 becomes 8.
int32_t ClampPlanes(int32_t APlanes, int32_t AMax) { return APlanes < 1 ? 1 : (APlanes > AMax ? AMax : APlanes); }

// The colour of ATarget nearest to the options' fill colour.
TCvLinRGBColor NearestFillColor(const TCvPalette& ATarget, const TCvDestEngineOptions& AOptions) {
  return ATarget.GetLinRGB(ATarget.FindNearest(AOptions.GetFillLinRGB()));
}

// The HAM flag goes to HAM8 for AGA options and to HAM6 otherwise. Every constructor below passes
// its chipset default through here.
void SetOptionsPlanes(TCvDestEngineOptions& AOptions, int32_t APlanes, bool AHAM, bool AAGA) {
  AOptions.SetPaletteMode(TCvPaletteMode::pmColor);
  AOptions.SetFillAsBorder(true);
  AOptions.SetPlaneCount(APlanes);
  if (AAGA)
    AOptions.SetHAM8(AHAM);
  else
    AOptions.SetHAM6(AHAM);
}

}  // namespace

void CheckILBMSize(int32_t AWidth, int32_t AHeight) {
  // BMHD stores width and height in 16-bit words, so sizes outside this range could not be
  // recorded.
  if (AWidth < 1 || AHeight < 1 || AWidth > BMHDMaxSize || AHeight > BMHDMaxSize)
    throw Exception("An ILBM picture is 1 to " + std::to_string(BMHDMaxSize) + " pixels wide and high; this one is " +
                    std::to_string(AWidth) + " x " + std::to_string(AHeight) + ".");
}

const TCvAmigaMode& AmigaMode(int32_t AIndex) {
  // Out-of-range indices are an internal error and never an empty mode.
  if (AIndex < 0 || AIndex >= amAmigaModeCount) RaiseInternalError();
  return AmigaModes[size_t(AIndex)];
}

void AmigaAspectPair(TCvPixelAspect AAspect, uint8_t& AX, uint8_t& AY) {
  unsigned x = 0, y = 0;
  // The caption must have the form "x:y" with both parts fitting a byte, so "26:25" yields 26 and
  // 25. Any other caption raises an internal error.
  if (std::sscanf(PixelAspectCaption(AAspect), "%u:%u", &x, &y) != 2 || x > 255 || y > 255) RaiseInternalError();
  AX = uint8_t(x);
  AY = uint8_t(y);
}

// ---------------------------------------------------------------------------
// Planar screen

TCvAmigaIFFScreen::TCvAmigaIFFScreen(int32_t AWidth, int32_t AHeight, int32_t APlaneCount)
    : TCvBitmapData(AWidth, AHeight), FPlaneCount(APlaneCount), FRowBytes(((AWidth + 15) / 16) * 2) {
  // More than 8 planes would not fit a pixel index held in one byte per plane bit.
  if (AWidth < 1 || AHeight < 1 || APlaneCount < 1 || APlaneCount > 8) RaiseInternalError();
  // Width 320 gives 40 bytes per plane row, and width 321 gives 42 because rows are whole 16-bit
  // words. At 200 lines and 6 planes the buffer is 48000 bytes, zeroed so unset pixels are index
  // 0.
  FBuffer.assign(size_t(FRowBytes) * size_t(AHeight) * size_t(APlaneCount), 0);
  SetMemory(FBuffer.data(), FBuffer.size());
  // One image line holds all its plane rows one after another, which is the interleaved layout
  // BODY expects.
  SetBytesPerLine(FRowBytes * FPlaneCount);
}

int32_t TCvAmigaIFFScreen::GetPixel(int32_t, int32_t) const { return 0; }

void TCvAmigaIFFScreen::SetPixel(int32_t X, int32_t Y, int32_t AIndex) {
  CheckXY(X, Y);
  X = MapX(X);
  // Plane 0 of line Y starts at Y * BytesPerLine, and each later plane is FRowBytes further on.
  uint8_t* byte = FBuffer.data() + size_t(Y) * size_t(BytesPerLine()) + size_t(X >> 3);
  // The leftmost pixel is bit 7. X = 10 lands in byte 1 with mask 0x20.
  const uint8_t mask = uint8_t(0x80 >> (X & 7));
  for (int32_t p = 0; p < FPlaneCount; ++p, byte += FRowBytes) {
    // Bit p of the index decides plane p, so index 5 sets planes 0 and 2 and clears the rest.
    // Clearing matters because a pixel may be written more than once.
    if ((AIndex >> p) & 1)
      *byte |= mask;
    else
      *byte &= uint8_t(~mask);
  }
}

void TCvAmigaIFFScreen::SaveILBM(TCvStream& AStream, const TCvBMHDChunk& ABMHD, uint32_t ACAMG,
                                 const TCvPalette& APalette, const std::string& AComment) const {
  CheckILBMSize(Width(), Height());
  const int64_t start = AStream.Position();
  TCvIFFFormHeader form;
  InitIFFFormHeader(form);
  // Compression is reset here and set again only once BODY is known to be packed. The copy written
  // now is a placeholder that is rewritten at the end.
  TCvBMHDChunk bmhd = ABMHD;
  bmhd.Compression = 0;
  AStream.Write(&form, sizeof(form));
  AStream.Write(&bmhd, sizeof(bmhd));
  TCvCAMGChunk camg;
  InitCAMGChunk(camg, ACAMG);
  AStream.Write(&camg, sizeof(camg));

  if (!AComment.empty())
    WriteChunk(AStream, IFFId("ANNO"), reinterpret_cast<const uint8_t*>(AComment.data()), AComment.size());

  std::vector<uint8_t> cmap;
  // Each entry takes 3 bytes, so 32 colours make 96 bytes. An odd count such as 3 colours (9
  // bytes) gets the pad byte from WriteChunk.
  cmap.reserve(size_t(APalette.GetCount()) * 3);
  for (int32_t i = 0; i < APalette.GetCount(); ++i) {
    const TCvStdRGBColor c = APalette.GetStdRGB(i);
    cmap.insert(cmap.end(), {c.R, c.G, c.B});
  }
  WriteChunk(AStream, IFFId("CMAP"), cmap.data(), cmap.size());

  // Each plane row is packed on its own, so no run crosses into the next.
  std::vector<uint8_t> packed;
  packed.reserve(FBuffer.size());
  TCvByteRun1Packer packer;
  // The loop steps through Height * PlaneCount plane rows of FRowBytes each, and the condition
  // stops before any partial row.
  for (size_t row = 0; row + size_t(FRowBytes) <= FBuffer.size(); row += size_t(FRowBytes)) {
    // The packer is reset for each row so that no state carries over from the previous one.
    packer.Reset();
    packer.PackRow(FBuffer.data() + row, FRowBytes, packed);
  }
  // If packing gains nothing, including an equal size, the raw planes are stored and compression
  // stays 0.
  if (packed.size() < FBuffer.size()) {
    bmhd.Compression = 1;
    WriteChunk(AStream, IFFId("BODY"), packed.data(), packed.size());
  } else {
    WriteChunk(AStream, IFFId("BODY"), FBuffer.data(), FBuffer.size());
  }

  const int64_t end = AStream.Position();
  // The FORM size excludes its own 8-byte id and size field. The stream must support seeking back
  // to start.
  form.Size = Swap32(uint32_t(end - start - 8));
  AStream.SetPosition(start);
  AStream.Write(&form, sizeof(form));
  // BMHD is rewritten because its compression byte was only decided after BODY.
  AStream.Write(&bmhd, sizeof(bmhd));
  // The position is returned to the end so later writes append after the FORM.
  AStream.SetPosition(end);
}

// ---------------------------------------------------------------------------
// Options

TCvAmigaOCSLowResEngineOptions::TCvAmigaOCSLowResEngineOptions() {
  // Six planes with HAM6 on is the default for low resolution.
  SetOptionsPlanes(*this, 6, true, false);
  SetPaletteUsage(TCvPaletteUsage::puBorderAndColorsLessOne);
}

void TCvAmigaOCSLowResEngineOptions::UpdatePalette() {
  // While UpdateCount is above zero nothing is rebuilt.
  if (UpdateCount() > 0) return;
  FFullPalette.reset();
  // In HAM6 no full palette is kept. Otherwise the full palette is the 12-bit RGB444 set.
  if (!HAM6()) FFullPalette = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
}

TCvAmigaOCSHiResEngineOptions::TCvAmigaOCSHiResEngineOptions() {
  SetOptionsPlanes(*this, 4, false, false);
  SetPaletteUsage(TCvPaletteUsage::puBorderAndColorsLessOne);
}

void TCvAmigaOCSHiResEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  // High resolution has no HAM default here and always gets the RGB444 full palette.
  FFullPalette = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
}

TCvAmigaECSSuperHiResEngineOptions::TCvAmigaECSSuperHiResEngineOptions() {
  SetOptionsPlanes(*this, 2, false, false);
  // This overrides the colour mode that SetOptionsPlanes set, so the brute-force four-colour
  // search is the default.
  SetPaletteMode(TCvPaletteMode::pmColorBrightBruteforce);
  SetPaletteUsage(TCvPaletteUsage::puBorderAndColorsLessOne);
}

void TCvAmigaECSSuperHiResEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  // Super-high resolution colours come from the RGB222 set.
  FFullPalette = TCvPaletteRGB::Create(TCvPaletteType::ptRGB222, false);
}

TCvAmigaAGAEngineOptions::TCvAmigaAGAEngineOptions() { SetOptionsPlanes(*this, 8, true, true); }

void TCvAmigaAGAEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  FFullPalette.reset();
  // With HAM8 off the full palette is 24-bit RGB888.
  if (!HAM8()) FFullPalette = TCvPaletteRGB::Create(TCvPaletteType::ptRGB888, false);
}

// ---------------------------------------------------------------------------
// Shared steps

void TCvAmigaEngine::ApplyDisplayMode(TCvBMHDChunk&, uint32_t&) const {}

void TCvAmigaEngine::InitHeader(const TBitmap32& ABitmap32, const TCvDestEngineOptions& AOptions,
                                TCvBMHDChunk& ABMHD, uint32_t& ACAMG) {
  // Before any colour work: the header's words would wrap larger sizes.
  CheckILBMSize(ABitmap32.Width(), ABitmap32.Height());
  InitBMHDChunk(ABMHD);
  // The BMHD fields are stored big-endian, hence the swaps.
  ABMHD.Width = Swap16(uint16_t(ABitmap32.Width()));
  ABMHD.Height = Swap16(uint16_t(ABitmap32.Height()));
  const uint64_t native = AOptions.GetDefaultSize();
  // The low half of the options' default size pair is the page width and the high half is the page
  // height.
  ABMHD.PageWidth = int16_t(Swap16(uint16_t(CvPairLow(native))));
  ABMHD.PageHeight = int16_t(Swap16(uint16_t(CvPairHigh(native))));
  // The aspect stays 1:1 unless ApplyDisplayMode sets it.
  ABMHD.XAspect = 1;
  ABMHD.YAspect = 1;
  ACAMG = 0;
}

void TCvAmigaEngine::SaveStreams(std::unique_ptr<TCvStreamList>& AStreams, const TCvAmigaIFFScreen& AScreen,
                                 const TCvBMHDChunk& ABMHD, uint32_t ACAMG, const TCvPalette& APalette,
                                 const std::string& AComment) {
  // The list is built locally and moved into AStreams only after SaveILBM returns, so a throw
  // during writing leaves the caller's list as it was.
  auto streams = std::make_unique<TCvStreamList>();
  TCvStream* stream = streams->Add("iff", 0);
  // The comment is converted from UTF-8 to the ANSI code page before it goes into ANNO.
  AScreen.SaveILBM(*stream, ABMHD, ACAMG, APalette, Utf8ToAnsi(AComment));
  AStreams = std::move(streams);
}

void TCvAmigaEngine::CheckPaletteSize(int32_t ACount, int32_t AMaxPlanes, const char* AWhat) {
  // MaxPlanes 2 allows 4 colours, and 8 allows 256.
  const int32_t limit = 1 << AMaxPlanes;
  if (ACount > limit)
    throw Exception(std::string("The ") + AWhat + " has " + std::to_string(ACount) + " colors, more than the " +
                    std::to_string(limit) + " this mode can show.");
}

std::unique_ptr<TCvBitmap> TCvAmigaEngine::ConvertPalette(const std::atomic<bool>* ACancel,
                                                          const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions,
                                                          TCvDestProgress* AProgress,
                                                          std::unique_ptr<TCvStreamList>& AStreams,
                                                          const TPaletteRules& ARules) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  // A single plane can only show two colours, so it forces black and white.
  int32_t planes = ClampPlanes(options.PlaneCount(), ARules.MaxPlanes);
  if (planes == 1) options.SetPaletteMode(TCvPaletteMode::pmBlackWhite);
  if (!ARules.AcceptsCustom) CheckDestNoCustomPalette(options);
  TCvPaletteMode mode = options.PaletteMode();
  // An engine that accepts custom palettes treats them as plain colour mode. Other engines were
  // checked for a custom palette just above.
  if (mode == TCvPaletteMode::pmCustom && ARules.AcceptsCustom) mode = TCvPaletteMode::pmColor;
  const bool usage0 = options.PaletteUsage() == TCvPaletteUsage::puColorsLessOne;
  int32_t count = 1 << planes;
  // When slot 0 is held for the fill colour, one colour fewer is chosen. With 4 planes that gives
  // 15, and the fill colour inserted later brings it back to 16.
  if (mode != TCvPaletteMode::pmBlackWhite && usage0 && ARules.UsageLowersCount) --count;

  const std::unique_ptr<TCvPaletteRGB> target =
      TCvPaletteRGB::Create(ARules.Target, mode == TCvPaletteMode::pmGray);
  TCvPalette256* fixed = options.GetFixedPalette();
  // Some engines decide whether to seed the fill colour from the palette usage, and the others
  // from the FillAsBorder option.
  const bool fillIntoFixed = ARules.FixedFillByUsage
                                 ? options.PaletteUsage() == TCvPaletteUsage::puBorderAndColorsLessOne
                                 : options.FillAsBorder();
  // The fill colour is added only to an empty fixed palette, so it becomes fixed entry 0.
  if (fillIntoFixed && fixed->Count() == 0) fixed->IndexOfOrAddLinRGB(NearestFillColor(*target, options));
  // Colours the user fixed are to be kept; more than the mode can show would
  // otherwise be dropped without a word.
  CheckPaletteSize(fixed->Count(), ARules.MaxPlanes, "fixed palette");

  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvBMHDChunk bmhd;
  uint32_t camg = 0;
  InitHeader(ABitmap32, options, bmhd, camg);
  if (ARules.PadByte128) bmhd.Pad = 128;
  ApplyDisplayMode(bmhd, camg);

  TCvPalette256* palette = options.GetPalette();
  const bool insertFill = usage0 && ARules.InsertsFillColor;
  std::unique_ptr<TCvAmigaIFFScreen> screen;
  std::unique_ptr<TCvBitmap> preview;
  // The screen gets the planes the final palette needs, within the mode's.
  auto makeScreen = [&](int32_t AColors) {
    // The check runs against the mode's limit before planes are narrowed by BitsForColorCount, so
    // a palette smaller than the limit gets fewer planes.
    CheckPaletteSize(AColors, ARules.MaxPlanes, "palette");
    planes = BitsForColorCount(AColors);
    screen = std::make_unique<TCvAmigaIFFScreen>(ABitmap32.Width(), ABitmap32.Height(), planes);
  };

  switch (mode) {
    case TCvPaletteMode::pmBlackWhite: {
      palette->SetBlackWhite();
      int32_t index0 = 0, index1 = 0;
      // AddColorPair merges the black and white pair into the fixed palette and reports the
      // indices used for dark and light.
      fixed->AddColorPair(palette, count, index0, index1);
      makeScreen(fixed->Count());
      preview = image->DitherMono(ACancel, options, screen.get(), fixed, index0, index1);
      // CMAP is written from the palette, so it must match the fixed entries whose indices the
      // dither wrote.
      palette->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmGray: {
      options.SetGrayPalette(true);
      target->GrayPalette()->FillCaches();
      int32_t index0 = 0, index1 = 0;
      // If SelectPalette fails, the image is dithered to the two colours whose indices it returned
      // instead.
      const bool ok = SelectPalette(ACancel, *image, target->GrayPalette(), count, AOptions, index0, index1);
      if (insertFill) {
        const TCvLinRGBColor fill = NearestFillColor(*target, options);
        TCvColor fillColor;
        fillColor.InitLinRGB(fill);
        // The fill colour is inserted at 0 unless fixed entry 0 already has the same 8-bit colour.
        if (fixed->Count() == 0 || fixed->GetStdRGB(0) != fillColor.GetStdRGB()) {
          fixed->InsertLinRGB(0, fill);
          // Insertion moves every entry up one place, so both mono indices follow it.
          ++index0;
          ++index1;
        }
      }
      makeScreen(fixed->Count());
      if (ok) {
        image->FitToOptionsPalette(options);
        preview = image->DitherToPalette(ACancel, options, screen.get(), palette, fixed);
      } else {
        preview = image->DitherMono(ACancel, options, screen.get(), fixed, index0, index1);
      }
      palette->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmColorBright:
    case TCvPaletteMode::pmColorBrightBruteforce:
    case TCvPaletteMode::pmColor: {
      const bool bright = mode != TCvPaletteMode::pmColor;
      if (bright) {
        TCvPalette256 corners;
        corners.FillCorners16(target.get());
        // The exhaustive four-colour search runs only with 2 planes, and only when all four
        // entries are free or the engine allows it with slot 0 held.
        if (mode == TCvPaletteMode::pmColorBrightBruteforce && planes == 2 && (ARules.BestFourAnyUsage || !usage0))
          FindBestPalette(ACancel, *image, &corners, AProgress, AOptions);
        else
          QuantizePalette(ACancel, *image, &corners, count, AOptions);
      } else {
        QuantizePalette(ACancel, *image, target.get(), count, AOptions);
      }
      // Quantization chose count colours, one fewer when slot 0 is held, so inserting the fill
      // colour at 0 keeps the total within 2^planes.
      if (insertFill) palette->InsertLinRGB(0, NearestFillColor(*target, options));
      makeScreen(palette->Count());
      // For bright modes the image is fitted to the options' palette only when the engine's rules
      // ask for it.
      if (!bright || ARules.FitsBrightModes) image->FitToOptionsPalette(options);
      preview = image->DitherToPalette(ACancel, options, screen.get(), palette, nullptr);
      break;
    }
    default:
      // Custom mode was mapped to colour mode above, so any other mode reaching here is an
      // internal error.
      RaiseInternalError();
  }

  // The plane count actually used is written back to the options, so a 5-colour result is reported
  // with its narrower plane count.
  options.SetPlaneCount(planes);
  bmhd.Planes = uint8_t(planes);
  SaveStreams(AStreams, *screen, bmhd, camg, *palette, options.Comment());
  return preview;
}

// ---------------------------------------------------------------------------
// OCS and ECS low and high resolution

std::unique_ptr<TCvBitmap> TCvAmigaOCSEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                      const TCvPalette256*, const TCvPalette256*,
                                                      TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                      std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  // HAM6 takes precedence over extra-half-brite when both are set.
  if (AOptions->HAM6()) return ConvertHAM6(ACancel, ABitmap32, AOptions, AProgress, AStreams);
  if (AOptions->EHB()) return ConvertEHB(ACancel, ABitmap32, AOptions, AStreams);
  return ConvertNormal(ACancel, ABitmap32, AOptions, AProgress, AStreams);
}

std::unique_ptr<TCvBitmap> TCvAmigaOCSEngine::ConvertNormal(const std::atomic<bool>* ACancel,
                                                            const TBitmap32& ABitmap32,
                                                            TCvDestEngineOptions* AOptions,
                                                            TCvDestProgress* AProgress,
                                                            std::unique_ptr<TCvStreamList>& AStreams) const {
  TPaletteRules rules{};
  rules.Target = TCvPaletteType::ptRGB444;
  rules.MaxPlanes = MaxPlaneCount();
  rules.UsageLowersCount = true;
  rules.FixedFillByUsage = true;
  rules.FitsBrightModes = true;
  rules.InsertsFillColor = true;
  return ConvertPalette(ACancel, ABitmap32, AOptions, AProgress, AStreams, rules);
}

void TCvAmigaOCSEngine::BuildEHBPalette(const std::atomic<bool>* ACancel, TCvImage& AImage,
                                        const TCvPaletteRGB& ATarget, TCvDestEngineOptions* AOptions) {
  TCvDestEngineOptions& options = *AOptions;
  const bool usage0 = options.PaletteUsage() == TCvPaletteUsage::puColorsLessOne;
  // With slot 0 held for the fill colour only 31 base colours are chosen. The base half always
  // ends at 32 entries.
  const int32_t count = usage0 ? 31 : 32;
  TCvPalette256* fixed = options.GetFixedPalette();
  // As in ConvertPalette, an empty fixed palette is seeded with the fill colour when usage is
  // border-and-colours-less-one.
  if (options.PaletteUsage() == TCvPaletteUsage::puBorderAndColorsLessOne && fixed->Count() == 0)
    fixed->IndexOfOrAddLinRGB(NearestFillColor(ATarget, options));
  // Fixed colours past the first half would overwrite the half-bright copies.
  if (fixed->Count() > count)
    throw Exception("The fixed palette has " + std::to_string(fixed->Count()) + " colors, more than the " +
                    std::to_string(count) + " extra-half-brite can keep.");

  TCvEHBQuantization quantization(&ATarget);
  QuantizePalette(ACancel, AImage, &ATarget, count, AOptions, &quantization);
  TCvPalette256* palette = options.GetPalette();
  if (usage0) palette->InsertLinRGB(0, NearestFillColor(ATarget, options));
  if (palette->Count() > 32) RaiseInternalError();
  // Unused base slots are filled with black marked Skip, so the copies always start at index 32.
  while (palette->Count() < 32) {
    palette->AddStdRGB(TCvStdRGBColor{0, 0, 0});
    palette->PColors(palette->Count() - 1)->Skip = true;
  }
  // The machine halves each 4-bit channel of the colour register, so the
  // copy is taken from the entry's 12-bit colour.
  for (int32_t i = 0; i < 32; ++i) {
    // Each base entry is first snapped to the nearest 4096-colour target entry before its
    // half-bright copy is made.
    const TCvStdRGBColor full = ATarget.GetStdRGB(ATarget.FindNearest(palette->GetLinRGB(i)));
    TCvLinRGBColor half{};
    quantization.GetHalfBriteColor(half, full);
    palette->AddLinRGB(half);
    // A skipped base entry makes its copy skipped too. The palette ends with 64 entries.
    palette->PColors(32 + i)->Skip = palette->PColors(i)->Skip;
  }
}

std::unique_ptr<TCvBitmap> TCvAmigaOCSEngine::ConvertEHB(const std::atomic<bool>* ACancel,
                                                         const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions,
                                                         std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  const std::unique_ptr<TCvPaletteRGB> target = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvBMHDChunk bmhd;
  uint32_t camg = 0;
  InitHeader(ABitmap32, *AOptions, bmhd, camg);
  ApplyDisplayMode(bmhd, camg);
  // Six planes: planes 0..4 select one of 32 registers, and plane 5 set (index 32..63) selects the
  // half-bright copy.
  bmhd.Planes = 6;
  camg |= CAMG_EHB;

  BuildEHBPalette(ACancel, *image, *target, AOptions);
  TCvAmigaIFFScreen screen(ABitmap32.Width(), ABitmap32.Height(), 6);
  image->FitToOptionsPalette(*AOptions);
  // Dithering uses all 64 entries, so any pixel may land on a half-bright copy.
  std::unique_ptr<TCvBitmap> preview =
      image->DitherToPalette(ACancel, *AOptions, &screen, AOptions->GetPalette(), nullptr);

  // The file holds the 32 chosen colours; the machine makes the copies.
  TCvPalette256 chosen;
  // Only entries 0..31 go into CMAP, which makes it 96 bytes.
  for (int32_t i = 0; i < 32; ++i) chosen.AddColor(*AOptions->GetPalette()->PColors(i));
  SaveStreams(AStreams, screen, bmhd, camg, chosen, AOptions->Comment());
  return preview;
}

std::unique_ptr<TCvBitmap> TCvAmigaOCSEngine::ConvertHAM6(const std::atomic<bool>* ACancel,
                                                          const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions,
                                                          TCvDestProgress* AProgress,
                                                          std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  std::unique_ptr<TCvHAM6Image> image = TCvHAM6Image::CreateFromBitmap32(ABitmap32, AOptions);
  TCvBMHDChunk bmhd;
  uint32_t camg = 0;
  InitHeader(ABitmap32, *AOptions, bmhd, camg);
  ApplyDisplayMode(bmhd, camg);
  bmhd.Planes = 6;
  camg |= CAMG_HAM;
  TCvAmigaIFFScreen screen(ABitmap32.Width(), ABitmap32.Height(), 6);
  // The options' palette passed to Convert is the one written to CMAP afterwards.
  std::unique_ptr<TCvBitmap> preview = image->Convert(ACancel, AProgress, *AOptions, &screen, AOptions->GetPalette());
  SaveStreams(AStreams, screen, bmhd, camg, *AOptions->GetPalette(), AOptions->Comment());
  return preview;
}

// ---------------------------------------------------------------------------
// ECS super-high resolution

std::unique_ptr<TCvBitmap> TCvAmigaECSSuperHiResEngine::Convert(const std::atomic<bool>* ACancel,
                                                                const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                                TCvDestProgress* AProgress,
                                                                std::unique_ptr<TCvStreamList>& AStreams) const {
  TPaletteRules rules{};
  rules.Target = TCvPaletteType::ptRGB222;
  // Two planes means at most 4 colours. The null-options check happens in ConvertPalette.
  rules.MaxPlanes = 2;
  rules.UsageLowersCount = true;
  rules.AcceptsCustom = true;
  rules.InsertsFillColor = true;
  return ConvertPalette(ACancel, ABitmap32, AOptions, AProgress, AStreams, rules);
}

// ---------------------------------------------------------------------------
// AGA

std::unique_ptr<TCvBitmap> TCvAmigaAGAEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                      const TCvPalette256*, const TCvPalette256*,
                                                      TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                      std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  // HAM8 is checked first, and everything else goes through the shared palette path.
  if (AOptions->HAM8()) return ConvertHAM8(ACancel, ABitmap32, AOptions, AProgress, AStreams);
  return ConvertNormal(ACancel, ABitmap32, AOptions, AProgress, AStreams);
}

std::unique_ptr<TCvBitmap> TCvAmigaAGAEngine::ConvertNormal(const std::atomic<bool>* ACancel,
                                                            const TBitmap32& ABitmap32,
                                                            TCvDestEngineOptions* AOptions,
                                                            TCvDestProgress* AProgress,
                                                            std::unique_ptr<TCvStreamList>& AStreams) const {
  TPaletteRules rules{};
  rules.Target = TCvPaletteType::ptRGB888;
  rules.MaxPlanes = 8;
  rules.FitsBrightModes = true;
  // The exhaustive four-colour search may run here even with slot 0 held for the fill colour.
  rules.BestFourAnyUsage = true;
  rules.PadByte128 = true;
  return ConvertPalette(ACancel, ABitmap32, AOptions, AProgress, AStreams, rules);
}

std::unique_ptr<TCvBitmap> TCvAmigaAGAEngine::ConvertHAM8(const std::atomic<bool>* ACancel,
                                                          const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions,
                                                          TCvDestProgress* AProgress,
                                                          std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  std::unique_ptr<TCvHAM8Image> image = TCvHAM8Image::CreateFromBitmap32(ABitmap32, AOptions);
  TCvBMHDChunk bmhd;
  uint32_t camg = 0;
  InitHeader(ABitmap32, *AOptions, bmhd, camg);
  // Pad is set before ApplyDisplayMode, in the same order as ConvertPalette.
  bmhd.Pad = 128;
  ApplyDisplayMode(bmhd, camg);
  bmhd.Planes = 8;
  camg |= CAMG_HAM;
  TCvAmigaIFFScreen screen(ABitmap32.Width(), ABitmap32.Height(), 8);
  std::unique_ptr<TCvBitmap> preview =
      image->Convert(ACancel, AProgress, *AOptions, &screen, AOptions->GetPalette(), 0);
  SaveStreams(AStreams, screen, bmhd, camg, *AOptions->GetPalette(), AOptions->Comment());
  return preview;
}

}  // namespace CvSavePlatformAmiga

void RegisterAmigaDestEngines() {
  using namespace CvSavePlatformAmiga;
  // OCS registers the eight 320- and 640-pixel modes, ECS adds the four 1280-pixel modes, and AGA
  // adds the 800- and 1024-line modes.
  RegisterDestEngine<TCvAmigaOCSNTSC320x200Engine>();
  RegisterDestEngine<TCvAmigaOCSNTSC320x400Engine>();
  RegisterDestEngine<TCvAmigaOCSNTSC640x200Engine>();
  RegisterDestEngine<TCvAmigaOCSNTSC640x400Engine>();
  RegisterDestEngine<TCvAmigaOCSPAL320x256Engine>();
  RegisterDestEngine<TCvAmigaOCSPAL320x512Engine>();
  RegisterDestEngine<TCvAmigaOCSPAL640x256Engine>();
  RegisterDestEngine<TCvAmigaOCSPAL640x512Engine>();

  RegisterDestEngine<TCvAmigaECSNTSC320x200Engine>();
  RegisterDestEngine<TCvAmigaECSNTSC320x400Engine>();
  RegisterDestEngine<TCvAmigaECSNTSC640x200Engine>();
  RegisterDestEngine<TCvAmigaECSNTSC640x400Engine>();
  RegisterDestEngine<TCvAmigaECSNTSC1280x200Engine>();
  RegisterDestEngine<TCvAmigaECSNTSC1280x400Engine>();
  RegisterDestEngine<TCvAmigaECSPAL320x256Engine>();
  RegisterDestEngine<TCvAmigaECSPAL320x512Engine>();
  RegisterDestEngine<TCvAmigaECSPAL640x256Engine>();
  RegisterDestEngine<TCvAmigaECSPAL640x512Engine>();
  RegisterDestEngine<TCvAmigaECSPAL1280x256Engine>();
  RegisterDestEngine<TCvAmigaECSPAL1280x512Engine>();

  RegisterDestEngine<TCvAmigaAGANTSC320x200Engine>();
  RegisterDestEngine<TCvAmigaAGANTSC320x400Engine>();
  RegisterDestEngine<TCvAmigaAGANTSC320x800Engine>();
  RegisterDestEngine<TCvAmigaAGANTSC640x200Engine>();
  RegisterDestEngine<TCvAmigaAGANTSC640x400Engine>();
  RegisterDestEngine<TCvAmigaAGANTSC640x800Engine>();
  RegisterDestEngine<TCvAmigaAGAPAL320x256Engine>();
  RegisterDestEngine<TCvAmigaAGAPAL320x512Engine>();
  RegisterDestEngine<TCvAmigaAGAPAL320x1024Engine>();
  RegisterDestEngine<TCvAmigaAGAPAL640x256Engine>();
  RegisterDestEngine<TCvAmigaAGAPAL640x512Engine>();
  RegisterDestEngine<TCvAmigaAGAPAL640x1024Engine>();
}
