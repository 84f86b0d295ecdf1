// The Geneve 9640 (V9938) writers of the TI-99/4A platform: Graphics 6
// (512 wide, 16 of 512 colours) and Graphics 7 (256 wide, the fixed 256
// colours), saved as run-length paint-program and "yapp" files.
#include <algorithm>
#include <cstring>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/msx/CvPlatformMSX.h"
#include "platforms/other/CvSavePlatformTI99.h"

namespace CvSavePlatformTI99 {

namespace {

// The number of palette words TiWriteG6Data always writes, and the limit passed to the palette
// check, the selection and the quantizer.
constexpr int32_t G6PaletteEntries = 16;
// Graphics 6 gives the paint file and its yapp twin this same byte, while Graphics 7 gives its
// yapp copy a byte of its own.
constexpr uint8_t G6ModeByte = 0xFA;
// Used only by the 424-line writer, which emits a single yapp file.
constexpr uint8_t G6InterlacedModeByte = 0x7A;
constexpr uint8_t G7ModeByte = 0x00;
constexpr uint8_t G7YappModeByte = 0xFE;
constexpr uint8_t G7InterlacedModeByte = 0x7E;

// High byte first: 0x1234 is written as 0x12 then 0x34. Bits above 16 are dropped.
void TiGPutWordBE(TCvStream& AStream, uint32_t AWord) {
  const uint8_t bytes[2] = {uint8_t(AWord >> 8), uint8_t(AWord)};
  AStream.Write(bytes, 2);
}

void TiGPutByte(TCvStream& AStream, uint8_t AValue) { AStream.Write(&AValue, 1); }

// Creates the list on first use and appends a new stream. The returned pointer stays valid while
// the list owns that stream.
TCvTiGStream* TiAddGStream(TCvStreamListPtr& AStreams, const std::string& AExtension, int32_t ASize) {
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  auto stream = std::make_unique<TCvTiGStream>(AExtension, ASize, 0);
  TCvTiGStream* result = stream.get();
  AStreams->AddStream(std::move(stream));
  return result;
}

// The border byte: the palette's colour nearest to the fill colour.
uint8_t V9938BorderIndex(const TCvDestEngineOptions& AOptions, const TCvPalette& APalette) {
  // The nearest index is cut to a byte. That covers the 16-entry G6 palette and the 0..255 range
  // of the screen palette.
  return uint8_t(APalette.FindNearestStdRGB(AOptions.GetFillStdRGB()));
}

// Border, mode byte, the 16 palette words 0RRR0BBB 00000GGG and the runs of
// every row of ABitmap.
void TiWriteG6Data(TCvStream& AStream, TCvDestEngineOptions& AOptions, const TCvPaletteRGB& ALevels,
                 const TCvBitmap& ABitmap, uint8_t AModeByte) {
  const TCvPalette256& main = *AOptions.GetPalette();
  // More than 16 colours cannot be stored. Fewer are padded with zero words by the loop below.
  if (main.Count() > G6PaletteEntries) RaiseInternalError();
  TiGPutByte(AStream, V9938BorderIndex(AOptions, main));
  TiGPutByte(AStream, AModeByte);
  for (int32_t i = 0; i < G6PaletteEntries; ++i) {
    uint8_t r = 0, g = 0, b = 0;
    // Maps each colour to its 3-bit RGB333 level indexes. Entries past Count() stay 0,0,0.
    if (i < main.Count()) ALevels.GetLevelIndexes(main.GetStdRGB(i), r, g, b);
    // Red goes to bits 12-14, blue to 8-10 and green to 0-2. For example r=7, b=2, g=5 gives
    // 0x7205.
    TiGPutWordBE(AStream, uint32_t((r << 12) | (b << 8) | g));
  }
  TCvTiG6RunWriter runs;
  // Runs are capped at the row width and flushed at each row's end, so no run spans two rows.
  runs.Init(&AStream, ABitmap.Width());
  for (int32_t y = 0; y < ABitmap.Height(); ++y) {
    for (int32_t x = 0; x < ABitmap.Width(); ++x) runs.Put(ABitmap.GetPixel(x, y));
    runs.Flush();
  }
}

// Writes no palette words, because the screen palette is fixed. Only the border and mode bytes
// come before the runs.
void TiWriteG7Data(TCvStream& AStream, TCvDestEngineOptions& AOptions, const TCvPalette& AScreen8,
                 const TCvBitmap& ABitmap, uint8_t AModeByte) {
  TiGPutByte(AStream, V9938BorderIndex(AOptions, AScreen8));
  TiGPutByte(AStream, AModeByte);
  TCvTiG7RunWriter runs;
  runs.Init(&AStream, ABitmap.Width());
  for (int32_t y = 0; y < ABitmap.Height(); ++y) {
    for (int32_t x = 0; x < ABitmap.Width(); ++x) runs.Put(ABitmap.GetPixel(x, y));
    runs.Flush();
  }
}

// The "yapp" twin of a paint-program file: the same data, its own mode byte.
void TiAddYappCopy(TCvStreamListPtr& AStreams, TCvTiGStream& AFirst, uint8_t AModeByte) {
  // Copies the paint data byte for byte, so AFirst must be complete, with its header size set,
  // before this call. Both streams are padded only after the copy, once the size has been taken.
  TCvTiGStream* yapp = TiAddGStream(AStreams, "yapp", AFirst.DataSize());
  std::memcpy(yapp->Data(), AFirst.Data(), size_t(AFirst.DataSize()));
  SetTiFilesDataSize(yapp->Header(), yapp->DataSize());
  yapp->SetModeByte(AModeByte);
  AFirst.PadToSector();
  yapp->PadToSector();
}

const TCvPaletteRGB& TiG6LevelsOf(const TCvPalette* APalette) {
  // WriteFiles receives a plain TCvPalette, but the G6 palette words need the level lookup of
  // TCvPaletteRGB. Any other palette is an internal error.
  const auto* levels = dynamic_cast<const TCvPaletteRGB*>(APalette);
  if (!levels) RaiseInternalError();
  return *levels;
}

}  // namespace

// ---------------------------------------------------------------------------
// Run writers

template <class TWords>
void TCvTiWordRunWriter<TWords>::Init(TCvStream* AStream, int32_t AMaxRun) {
  // Must be called before Put. AMaxRun caps the length of a single run.
  Stream = AStream;
  MaxRun = AMaxRun;
  Length = 0;
  Value = 0;
}

template <class TWords>
void TCvTiWordRunWriter<TWords>::Put(int32_t AValue) {
  // A repeated value extends the current run, and reaching MaxRun writes it at once. A new value
  // writes the old run and starts one of length 1. With MaxRun 3, the values 5,5,5,5 write (5,3)
  // and leave (5,1) pending.
  if (Length > 0) {
    if (AValue == Value) {
      if (++Length >= MaxRun) Flush();
      return;
    }
    Flush();
  }
  Length = 1;
  Value = AValue;
}

template <class TWords>
void TCvTiWordRunWriter<TWords>::Flush() {
  // With no run pending nothing is written, so the per-row Flush adds nothing after a run that
  // MaxRun already flushed.
  if (Length == 0) return;
  if (!Stream) RaiseInternalError();
  TiGPutWordBE(*Stream, TWords::Word(Value, Length));
  Length = 0;
}

// The low 4 bits of the index go in the top nibble and the length in the low 12 bits: index 3,
// length 10 gives 0x300A.
uint32_t TCvTiG6RunWords::Word(int32_t AValue, int32_t ALength) {
  return uint32_t(((AValue & 0xFF) << 12) | ALength) & 0xFFFF;
}

// The index goes in the high byte and the length in the low byte: index 0x41, length 7 gives
// 0x4107.
uint32_t TCvTiG7RunWords::Word(int32_t AValue, int32_t ALength) {
  return uint32_t(((AValue & 0xFF) << 8) | (ALength & 0xFF));
}

// The template's members are defined in this file, so the two word formats are instantiated here.
template struct TCvTiWordRunWriter<TCvTiG6RunWords>;
template struct TCvTiWordRunWriter<TCvTiG7RunWords>;

// ---------------------------------------------------------------------------
// Options

TCvTiV9938G6_512x212EngineOptions::TCvTiV9938G6_512x212EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x2);
  SetErrorDiffusion(90);
  SetPaletteMode(TCvPaletteMode::pmColor);
}

void TCvTiV9938G6_512x212EngineOptions::UpdatePalette() {
  // Skipped while an update is in progress. Otherwise it rebuilds the 512-colour RGB333 palette
  // that the panel's EditPalette shows.
  if (UpdateCount() > 0) return;
  FFullPalette = TCvPaletteRGB::Create(TCvPaletteType::ptRGB333, false);
}

TCvTiV9938G6_512x192EngineOptions::TCvTiV9938G6_512x192EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x2);
}

TCvTiV9938G6_512x424EngineOptions::TCvTiV9938G6_512x424EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
}

TCvTiV9938G7_256x212EngineOptions::TCvTiV9938G7_256x212EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetDitherMethod(TCvDitherMethod::dmFloydSteinberg);
  SetErrorDiffusion(90);
  SetPaletteMode(TCvPaletteMode::pmColor);
}

TCvTiV9938G7_256x424EngineOptions::TCvTiV9938G7_256x424EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa2_276x1);
}

TCvTiV9938G7_256x192EngineOptions::TCvTiV9938G7_256x192EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
}

// ---------------------------------------------------------------------------
// Graphics 6

std::unique_ptr<TCvDestEngineOptions> TCvTiV9938G6_512x212Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvTiV9938G6_512x212EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvTiV9938G6_512x192Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvTiV9938G6_512x192EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvTiV9938G6_512x424Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvTiV9938G6_512x424EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvTiV9938G6_512x212Engine::Convert(const std::atomic<bool>* ACancel,
                                                               const TBitmap32& ABitmap32, const TCvPalette256*,
                                                               const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                               TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  const TCvPaletteMode mode = options.PaletteMode();
  // Only colour and custom modes check the fixed palette against the 16 entries.
  if (mode == TCvPaletteMode::pmColor || mode == TCvPaletteMode::pmCustom)
    CheckFixedPalette(options, G6PaletteEntries);
  // The palette registers hold 3 bits a channel.
  CheckFixedColors(options, *TCvPaletteRGB::Create(TCvPaletteType::ptRGB333, false));
  // The RGB333 levels for quantizing and for the palette words; gray mode creates them with the
  // gray flag set.
  const std::unique_ptr<TCvPaletteRGB> levels =
      TCvPaletteRGB::Create(TCvPaletteType::ptRGB333, mode == TCvPaletteMode::pmGray);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();
  std::unique_ptr<TCvBitmap> result;
  switch (mode) {
    case TCvPaletteMode::pmBlackWhite: {
      main->SetBlackWhite();
      int32_t index0 = 0, index1 = 0;
      // AddColorPair picks the two indexes the mono dither uses. Main then takes the fixed
      // palette, so the written palette words match those indexes.
      fixed->AddColorPair(main, G6PaletteEntries, index0, index1);
      main->Assign(fixed);
      result = image->DitherMono(ACancel, options, nullptr, main, index0, index1);
      break;
    }
    case TCvPaletteMode::pmGray: {
      levels->GrayPalette()->FillCaches();
      int32_t index0 = 0, index1 = 0;
      // On true the image is fitted and dithered to the palette; on false it is dithered between
      // the two returned indexes of the fixed palette. In both cases main then becomes the fixed
      // palette, which is what the file stores.
      if (SelectPalette(ACancel, *image, levels->GrayPalette(), G6PaletteEntries, AOptions, index0, index1)) {
        image->FitToOptionsPalette(options);
        result = image->DitherToPalette(ACancel, options, nullptr, main, fixed);
      } else {
        result = image->DitherMono(ACancel, options, nullptr, fixed, index0, index1);
      }
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmColor:
    case TCvPaletteMode::pmCustom:
      // Quantizes to at most 16 colours on the RGB333 levels, then fits the image and dithers it
      // with no fixed palette.
      QuantizePalette(ACancel, *image, levels.get(), G6PaletteEntries, AOptions);
      image->FitToOptionsPalette(options);
      result = image->DitherToPalette(ACancel, options, nullptr, main, nullptr);
      break;
    default: RaiseInternalError();
  }
  result->SetMirrored(false);
  // The levels are passed on to WriteFiles, which requires them to be a TCvPaletteRGB.
  WriteFiles(options, levels.get(), AStreams, *result);
  return result;
}

void TCvTiV9938G6_512x212Engine::WriteFiles(TCvDestEngineOptions& AOptions, const TCvPalette* APalette,
                                            TCvStreamListPtr& AStreams, const TCvBitmap& ABitmap) const {
  // The paint file is written in full and its size set before TiAddYappCopy duplicates it.
  TCvTiGStream* paint = TiAddGStream(AStreams, "MyArtG6FA", 0);
  TiWriteG6Data(*paint, AOptions, TiG6LevelsOf(APalette), ABitmap, G6ModeByte);
  SetTiFilesDataSize(paint->Header(), paint->DataSize());
  TiAddYappCopy(AStreams, *paint, G6ModeByte);
}

void TCvTiV9938G6_512x424Engine::WriteFiles(TCvDestEngineOptions& AOptions, const TCvPalette* APalette,
                                            TCvStreamListPtr& AStreams, const TCvBitmap& ABitmap) const {
  // The 424-line writer emits only a yapp file, with the interlaced mode byte, and pads it itself.
  TCvTiGStream* yapp = TiAddGStream(AStreams, "yapp", 0);
  TiWriteG6Data(*yapp, AOptions, TiG6LevelsOf(APalette), ABitmap, G6InterlacedModeByte);
  SetTiFilesDataSize(yapp->Header(), yapp->DataSize());
  yapp->PadToSector();
}

// ---------------------------------------------------------------------------
// Graphics 7

std::unique_ptr<TCvDestEngineOptions> TCvTiV9938G7_256x212Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvTiV9938G7_256x212EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvTiV9938G7_256x192Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvTiV9938G7_256x192EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvTiV9938G7_256x424Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvTiV9938G7_256x424EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvTiV9938G7_256x212Engine::Convert(const std::atomic<bool>* ACancel,
                                                               const TBitmap32& ABitmap32, const TCvPalette256*,
                                                               const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                               TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  // Checked before any image work.
  CheckDestNoCustomPalette(options);
  TCvPalette256 screen8;
  // The MSX2 screen 8 palette gives the 256 fixed colours. The border byte and all three modes use
  // it.
  CvPlatformMSX::LoadMSX2Screen8Palette(screen8, false);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvPalette256* main = options.GetPalette();
  std::unique_ptr<TCvBitmap> result;
  switch (options.PaletteMode()) {
    // Black/white dithers straight between entries 0 and 255 of that palette.
    case TCvPaletteMode::pmBlackWhite: result = image->DitherMono(ACancel, options, nullptr, &screen8, 0, 255); break;
    case TCvPaletteMode::pmGray:
      // Entries 0..3 are the blue levels alone; their blue byte as a gray,
      // moved to the nearest colour, gives black, two grays and white.
      main->Clear();
      for (int32_t i = 0; i < 4; ++i) {
        TCvStdRGBColor gray = screen8.GetStdRGB(i);
        gray.R = gray.B;
        gray.G = gray.B;
        main->AddStdRGB(screen8.GetStdRGB(screen8.FindNearestStdRGB(gray)));
      }
      // The four grays are then dithered with screen8 as the fixed palette.
      options.SetGrayPalette(true);
      result = image->DitherToPalette(ACancel, options, nullptr, main, &screen8);
      break;
    case TCvPaletteMode::pmColor:
      // Colour mode dithers to the whole 256-entry palette.
      main->Assign(&screen8);
      result = image->DitherToPalette(ACancel, options, nullptr, main, nullptr);
      break;
    default: RaiseInternalError();
  }
  result->SetMirrored(false);
  WriteFiles(options, &screen8, AStreams, *result);
  return result;
}

void TCvTiV9938G7_256x212Engine::WriteFiles(TCvDestEngineOptions& AOptions, const TCvPalette* APalette,
                                            TCvStreamListPtr& AStreams, const TCvBitmap& ABitmap) const {
  // The screen palette is needed for the border byte.
  if (!APalette) RaiseInternalError();
  TCvTiGStream* paint = TiAddGStream(AStreams, "MyArtG700", 0);
  TiWriteG7Data(*paint, AOptions, *APalette, ABitmap, G7ModeByte);
  SetTiFilesDataSize(paint->Header(), paint->DataSize());
  // The yapp copy gets a mode byte that differs from the paint file's.
  TiAddYappCopy(AStreams, *paint, G7YappModeByte);
}

void TCvTiV9938G7_256x424Engine::WriteFiles(TCvDestEngineOptions& AOptions, const TCvPalette* APalette,
                                            TCvStreamListPtr& AStreams, const TCvBitmap& ABitmap) const {
  if (!APalette) RaiseInternalError();
  TCvTiGStream* yapp = TiAddGStream(AStreams, "yapp", 0);
  TiWriteG7Data(*yapp, AOptions, *APalette, ABitmap, G7InterlacedModeByte);
  SetTiFilesDataSize(yapp->Header(), yapp->DataSize());
  yapp->PadToSector();
}

}  // namespace CvSavePlatformTI99
