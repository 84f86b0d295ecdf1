/*
 * Converts pictures to the DVK KCGD ".pic" file: four bytes of width and height, then the pixels
 * as nibbles of 16-bit words with the lines stored from the bottom up, then a palette table of
 * indexes into the 64 colours. The options round the width up to a multiple of four and derive the
 * main palette from the type's full palette according to the mode. Convert checks the fixed
 * colours, sizes the stream with DvkPicFileSize and dithers straight into it through TCvDvkScreen.
 * Afterwards it writes the header and fills the table from the main palette as the mode left it.
 */
#include "platforms/eastern/CvSavePlatformDVK.h"

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/eastern/CvPlatformDVK.h"

namespace CvSavePlatformDVK {

using namespace CvPlatformDVK;

TCvDvkEngineOptions::TCvDvkEngineOptions() {
  SetPaletteType(TCvPaletteType::ptColoredEMUStudio);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetErrorDiffusion(90);
  SetMaxColorCount(15);
  SetPixelAspectIndex(TCvPixelAspect::pa1x1);
}

// Rounds up to a multiple of four: 13 becomes 16, and 16 stays 16.
void TCvDvkEngineOptions::SetWidth(int32_t AValue) { TCvDestEngineOptions::SetWidth((AValue + 3) / 4 * 4); }

void TCvDvkEngineOptions::UpdatePalette() {
  using M = TCvPaletteMode;
  // Does nothing while UpdateCount is above zero.
  if (UpdateCount() > 0) return;
  TCvPalette256* main = ClearedPalette();
  auto full = std::make_unique<TCvPalette256>();
  GetDvkPalette(PaletteType(), *full);
  switch (PaletteMode()) {
    case M::pmBlackWhite:
      main->AddColor(*full->PColors(0));
      // Black-and-white uses full colours 0 and 63.
      main->AddColor(*full->PColors(63));
      break;
    case M::pmGray:
      for (int32_t i = 0; i < 4; ++i) {
        // Reads colours 0, 21, 42 and 63, copies each one's blue into red and green, and adds the
        // nearest full colour to that gray.
        TCvStdRGBColor c = full->GetStdRGB(21 * i);
        c.R = c.G = c.B;
        main->AddStdRGB(full->GetStdRGB(full->FindNearestStdRGB(c)));
      }
      break;
    case M::pmColor:
    case M::pmCustom: main->AssignColors(full.get()); break;
    // Other modes leave the main palette empty.
    default: break;
  }
  FFullPalette = std::move(full);
}

TCvDvkScreen::TCvDvkScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AFile)
    : TCvScreen4(AWidth, AHeight, AFile) {}

void TCvDvkScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // Each 16-bit word holds four pixels, so a width of 13 takes 4 words a line.
  const size_t words = size_t(Width() + 3) / 4;
  // Lines are counted from the bottom after the 4-byte header. At height 256, Y = 0 and X = 5 give
  // row 255 and byte offset 4 + 2 * (255 * words + 1).
  const size_t word = 4 + 2 * ((size_t(Height() - 1 - Y)) * words + size_t(X) / 4);
  // Pixels 0 and 1 lie in the word's high byte, which comes second.
  const int32_t k = X & 3;
  uint8_t& b = ByteAt(word + (k < 2 ? 1 : 0));
  const uint8_t value = uint8_t(AColor & 15);
  // Even pixels take the high nibble and odd pixels the low one; X = 5 gives k = 1, so it writes
  // the low nibble of byte word + 1.
  b = (k & 1) ? uint8_t((b & 0xF0) | value) : uint8_t((b & 0x0F) | (value << 4));
}

std::unique_ptr<TCvDestEngineOptions> TCvDvkEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvDvkEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvDvkEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                 const TCvPalette256*, const TCvPalette256*,
                                                 TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                 std::unique_ptr<TCvStreamList>& AStreams) const {
  using M = TCvPaletteMode;
  if (!AOptions) RaiseInternalError();
  CheckDestPictureSize("A DVK KCGD picture", ABitmap32.Width(), ABitmap32.Height(), DvkMaxWidth, DvkMaxHeight);
  TCvDestEngineOptions& o = *AOptions;
  const M mode = o.PaletteMode();
  const int32_t n = o.MaxColorCount();
  // The quantiser keeps every fixed colour: more than the file holds would
  // overflow its palette and its nibbles.
  if (mode == M::pmColor || mode == M::pmCustom) CheckFixedPalette(o, n);
  TCvPalette256 colors;
  GetDvkPalette(o.PaletteType(), colors);
  // The file's palette table holds indexes into the 64 colours.
  CheckFixedColors(o, colors);
  const int32_t width = ABitmap32.Width(), height = ABitmap32.Height();
  const int64_t size = DvkPicFileSize(width, height);
  AStreams = std::make_unique<TCvStreamList>();
  // The stream is sized for the whole file, and file views its memory, so the screen's writes land
  // in the stream.
  TCvStream* stream = AStreams->Add("pic", int32_t(size));
  const std::span<uint8_t> file(stream->Memory(), size_t(size));
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &o);
  TCvDvkScreen screen(width, height, file);
  TCvPalette256* main = o.GetPalette();
  TCvPalette256* fixed = o.GetFixedPalette();
  std::unique_ptr<TCvBitmap> result;
  int32_t index0 = 0, index1 = 0;
  switch (mode) {
    case M::pmBlackWhite:
      // The pair is added to the fixed palette and the pixels take the pair's indexes; main then
      // becomes the fixed palette, which the table records.
      fixed->AddColorPair(main, n, index0, index1);
      result = image->DitherMono(ACancel, o, &screen, fixed, index0, index1);
      main->Assign(fixed);
      break;
    case M::pmGray:
      if (TCvDestEngine::SelectPalette(ACancel, *image, main, n, &o, index0, index1)) {
        image->FitToOptionsPalette(o);
        result = image->DitherToPalette(ACancel, o, &screen, main, fixed);
      } else {
        // The palette table holds the whole fixed palette, so the pixels
        // take the pair's own indexes, as the preview does.
        result = image->DitherMono(ACancel, o, &screen, fixed, index0, index1);
      }
      main->Assign(fixed);
      break;
    case M::pmColor:
    case M::pmCustom:
      // Quantises to at most n colours drawn from the type's 64, then dithers into the screen with
      // main's indexes.
      TCvDestEngine::QuantizePalette(ACancel, *image, &colors, n, &o);
      image->FitToOptionsPalette(o);
      result = image->DitherToPalette(ACancel, o, &screen, main, nullptr);
      break;
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
  // Width and height are stored low byte first: a width of 320 gives 0x40, then 0x01.
  file[0] = uint8_t(image->Width());
  file[1] = uint8_t(image->Width() >> 8);
  file[2] = uint8_t(image->Height());
  file[3] = uint8_t(image->Height() >> 8);
  // The table fills the file's last DvkPaletteSize bytes; the loop stops at main's count or the
  // table's size, whichever comes first.
  const size_t table = size_t(size) - DvkPaletteSize;
  for (int32_t i = 0; i < main->Count() && i < DvkPaletteSize; ++i) {
    // Each main colour must match one of the 64 exactly, or an internal error is raised.
    const int32_t index = colors.IndexOfStdRGB(main->GetStdRGB(i));
    if (index < 0) RaiseInternalError();
    file[table + size_t(i)] = uint8_t(index);
  }
  return result;
}

}  // namespace CvSavePlatformDVK

// Files the DVK writer.
void RegisterDvkDestEngines() { RegisterDestEngine<CvSavePlatformDVK::TCvDvkEngine>(); }
