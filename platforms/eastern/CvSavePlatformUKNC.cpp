/*
 * Converts pictures for the UKNC in its eight fixed colours, or for the sixteen-colour kind as a
 * preview only. The options build the full and main palettes with BuildUKNCPalette, and Convert
 * dithers with them. For the eight-colour kind, Convert hands a TCvUKNC640PCXScreen to the dither
 * so the chosen indexes land in three bit planes. That screen then writes its header, and each
 * plane line through PackUKNCPlaneLine, into one "pcx" stream. The sixteen-colour kind quantizes
 * to eight of the sixteen colours and returns the bitmap without any stream.
 */
#include "platforms/eastern/CvSavePlatformUKNC.h"

#include "core/CvExceptions.h"
#include "core/CvImage.h"

namespace CvSavePlatformUKNC {

using namespace CvPlatformUKNC;

TCvUKNC640EngineOptions::TCvUKNC640EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa2x3);
  SetPaletteType(TCvPaletteType::ptColored8);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetErrorDiffusion(90);
}

void TCvUKNC640EngineOptions::UpdatePalette() {
  // Nothing is rebuilt while UpdateCount is above zero; the palettes keep their previous contents
  // until a later call.
  if (UpdateCount() > 0) return;
  TCvPalette256* main = ClearedPalette();
  // FFullPalette is replaced by a fresh TCvPalette256 when it holds another class or nothing, so
  // both builds below work on the same type.
  auto* full = dynamic_cast<TCvPalette256*>(FFullPalette.get());
  if (!full) {
    FFullPalette = std::make_unique<TCvPalette256>();
    full = static_cast<TCvPalette256*>(FFullPalette.get());
  }
  // The full palette always gets the kind's colours in colour mode, while main follows the current
  // mode; both builds use the same kind flag.
  const bool sixteen = PaletteType() == TCvPaletteType::ptColored16;
  BuildUKNCPalette(*full, sixteen, TCvPaletteMode::pmColor);
  BuildUKNCPalette(*main, sixteen, PaletteMode());
}

// One byte holds eight pixels, so a line is three plane lines of ceil(W / 8) bytes: for W = 640
// that is 80 bytes a plane, 240 a line and 69120 for 288 lines. TCvUKNCScreenBytes is the first
// base, so FBytes exists before TCvScreen4 is given it.
TCvUKNC640PCXScreen::TCvUKNC640PCXScreen(int32_t AWidth, int32_t AHeight, bool AMono)
    : TCvUKNCScreenBytes(size_t(3) * size_t((AWidth + 7) / 8) * size_t(AHeight)),
      TCvScreen4(AWidth, AHeight, TCvUKNCScreenBytes::FBytes),
      FLineBytes((AWidth + 7) / 8),
      FMono(AMono) {
  InitUKNCPcxHeader(FHeader, AWidth, AHeight);
}

void TCvUKNC640PCXScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // Mono output stores any non-zero index as 7, so a lit pixel sets all three planes.
  if (FMono && AColor != 0) AColor = 7;
  // Example W = 640, X = 10, Y = 2: line = 2 * 240 + 1 = 481 and mask = 1 << 2 = 4. Colour 5 sets
  // that bit in bytes 481 and 641 (planes 0 and 2) and clears it in byte 561.
  const size_t line = size_t(Y) * 3 * size_t(FLineBytes) + size_t(X >> 3);
  const uint8_t mask = uint8_t(1 << (X & 7));
  for (int32_t plane = 0; plane < 3; ++plane) {
    uint8_t& b = ByteAt(line + size_t(plane) * size_t(FLineBytes));
    if ((AColor >> plane) & 1)
      b |= mask;
    else
      b &= uint8_t(~mask);
  }
}

void TCvUKNC640PCXScreen::SaveToStream(TCvStream& AStream) const {
  AStream.Write(FHeader.data(), int64_t(FHeader.size()));
  const std::span<const uint8_t> all(FBytes);
  // The buffer is a whole number of plane lines, so the loop ends exactly at its end; packing each
  // plane line alone keeps runs from crossing plane or line boundaries.
  for (size_t offset = 0; offset + size_t(FLineBytes) <= all.size(); offset += size_t(FLineBytes))
    PackUKNCPlaneLine(all.subspan(offset, size_t(FLineBytes)), AStream);
}

void PackUKNCPlaneLine(std::span<const uint8_t> ALine, TCvStream& AStream) {
  // At most one group is open: literal marks one pending byte below $C0, and run counts repeats of
  // value.
  bool literal = false;
  int32_t run = 0;
  uint8_t value = 0;
  auto flush = [&] {
    if (literal) {
      AStream.Write(&value, 1);
    } else if (run > 0) {
      // Count byte first, then the value; run never passes 63, so the count stays within $C1..$FF.
      const uint8_t group[2] = {uint8_t(0xC0 + run), value};
      AStream.Write(group, 2);
    }
    literal = false;
    run = 0;
  };
  for (const uint8_t c : ALine) {
    // A second equal byte turns the pending literal into a run of two.
    if (literal && c == value) {
      literal = false;
      run = 2;
    } else if (run > 0 && c == value) {
      // 63 is the longest count; the next equal byte starts a new group.
      if (++run == 63) flush();
    } else {
      flush();
      value = c;
      // Bytes of $C0 and above would read as counts, so even a single one is written as a run of
      // one. Example: 05 05 05 C3 07 packs to C3 05 C1 C3 07.
      if (c < 0xC0)
        literal = true;
      else
        run = 1;
    }
  }
  // Writes the last open group; an empty line writes nothing.
  flush();
}

std::unique_ptr<TCvDestEngineOptions> TCvUKNC640Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvUKNC640EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvUKNC640Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                     std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  CheckDestPictureSize("A UKNC picture", ABitmap32.Width(), ABitmap32.Height(), UKNCMaxWidth, UKNCMaxHeight);
  using M = TCvPaletteMode;
  TCvDestEngineOptions& options = *AOptions;
  const M mode = options.PaletteMode();
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();
  std::unique_ptr<TCvBitmap> result;
  if (options.PaletteType() != TCvPaletteType::ptColored16) {
    // Black-white and gray both use the mono screen.
    const bool mono = mode == M::pmBlackWhite || mode == M::pmGray;
    std::unique_ptr<TCvUKNC640PCXScreen> screen;
    // The screen exists only when WritesPcx is true, and it gets its pixels only through the
    // dither calls below.
    if (WritesPcx()) screen = std::make_unique<TCvUKNC640PCXScreen>(ABitmap32.Width(), ABitmap32.Height(), mono);
    std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
    switch (mode) {
      case M::pmBlackWhite:
      // Black and white are entries 0 and 1 of the main palette in both
      // modes, so the preview shows them; the screen stores white as 7.
      case M::pmGray: result = image->DitherMono(ACancel, options, screen.get(), main, 0, 1); break;
      case M::pmColor:
      case M::pmCustom: result = image->DitherToPalette(ACancel, options, screen.get(), main, nullptr); break;
      default: RaiseInternalError();
    }
    if (screen) {
      // AStreams is replaced by a new list holding one "pcx" stream; without a screen it is left
      // as it was.
      AStreams = std::make_unique<TCvStreamList>();
      screen->SaveToStream(*AStreams->Add("pcx", 0));
    }
    return result;
  }

  // Sixteen-colour kind: the sixteen candidates are built and cached for quantizing, and no screen
  // or stream is produced.
  TCvPalette256 sixteen;
  BuildUKNCPalette(sixteen, true, M::pmColor);
  sixteen.FillCaches();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  int32_t dark = 0, bright = 0;
  switch (mode) {
    case M::pmBlackWhite:
      // AddColorPair fills fixed and reports the dark and bright indexes used by the mono dither.
      // Main then takes fixed so the preview shows the same colours.
      fixed->AddColorPair(main, 8, dark, bright);
      result = image->DitherMono(ACancel, options, nullptr, fixed, dark, bright);
      main->Assign(fixed);
      break;
    case M::pmGray:
      options.SetGrayPalette(true);
      // When SelectPalette returns true, the image is dithered to main with fixed; otherwise its
      // dark and bright drive a two-level dither. Either way main takes fixed.
      if (TCvDestEngine::SelectPalette(ACancel, *image, main, 8, AOptions, dark, bright)) {
        image->FitToOptionsPalette(options);
        result = image->DitherToPalette(ACancel, options, nullptr, main, fixed);
      } else {
        result = image->DitherMono(ACancel, options, nullptr, fixed, dark, bright);
      }
      main->Assign(fixed);
      break;
    case M::pmColor:
    case M::pmCustom:
      // Eight colours are picked from the sixteen candidates, and the image is fitted to the
      // options palette before dithering to main.
      TCvDestEngine::QuantizePalette(ACancel, *image, &sixteen, 8, AOptions);
      image->FitToOptionsPalette(options);
      result = image->DitherToPalette(ACancel, options, nullptr, main, nullptr);
      break;
    default: RaiseOSError(87);
  }
  return result;
}

}  // namespace CvSavePlatformUKNC

void RegisterUKNCDestEngines() { RegisterDestEngine<CvSavePlatformUKNC::TCvUKNC640Engine>(); }
