/*
 * Converts pictures for the Vector-06C and writes them as ".spr" and ".rmb" files. The options
 * build a main palette from the master palette that LoadVectorPalette gives for the palette kind.
 * Convert dithers into a 4-bit TCvScreen4, and AddVectorPicture copies that screen into a
 * TCvVectorSPRScreen or TCvVectorRMBScreen, whose headers name each main colour by its master
 * index. The per-line engines dither once to the master palette and let TCvPCHGPalette choose line
 * palettes. They record the changes in a TCvVectorPCHGImage and attach them to both files as a
 * "pals" sub-stream.
 */
#include "platforms/eastern/CvSavePlatformVector.h"

#include <algorithm>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/eastern/CvPlatformVector.h"
#include "reduction/CvPCHG.h"

namespace CvSavePlatformVector {

using namespace CvPlatformVector;

namespace {

// The colour code of every palette entry that fits the 16 slots; colours
// outside the master palette are an internal error.
template <size_t N>
void WriteVectorCodes(std::array<uint8_t, N>& AHeader, bool AReversed, const TCvPalette256& APalette,
                      const TCvPalette256& AMaster) {
  // Only the first 16 entries fit, and slots past the palette's count keep their initial zero.
  // Reversed order puts entry i in slot 15 - i, so entry 0 lands in slot 15.
  const int32_t count = std::min(APalette.Count(), 16);
  for (int32_t i = 0; i < count; ++i)
    AHeader[size_t(AReversed ? 15 - i : i)] = uint8_t(AMaster.IndexOfStdRGB(APalette.GetStdRGB(i)));
}

void PadVectorStream(TCvStream& AStream, int64_t ABlock) {
  // Pads the whole stream, header included. Example: size 300 with block 128 leaves rest 44, so 84
  // zeros end it at 384; a size already on a multiple gets nothing.
  const int64_t rest = AStream.Size() % ABlock;
  if (rest == 0) return;
  const std::vector<uint8_t> zeros(size_t(ABlock - rest), 0);
  AStream.Write(zeros.data(), int64_t(zeros.size()));
}

TCvStreamList& VectorStreamList(TCvStreamListPtr& AStreams) {
  // The list is created on first use only, so both pictures of one conversion share it, and a list
  // passed in is appended to.
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  return *AStreams;
}

template <class TScreen>
void AddVectorPicture(TCvStreamListPtr& AStreams, const char* AExtension, const TCvBitmapData& AScreen,
                      const TCvPalette256& APalette, const TCvPalette256& AMaster,
                      const std::vector<uint8_t>* APals) {
  // The screen copies the pixels and header codes when it is built, so the file reflects AScreen
  // and APalette as they are here.
  TScreen picture(AScreen, APalette, AMaster);
  TCvStream* stream = VectorStreamList(AStreams).Add(AExtension, 0);
  picture.SaveToStream(*stream);
  if (APals) {
    // The change bytes go into a sub-stream of this picture's stream, sized to them and filled by
    // a direct copy into its memory.
    TCvStream* pals = stream->AddNewSubStream("pals", int32_t(APals->size()));
    std::copy(APals->begin(), APals->end(), pals->Memory());
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Screens

TCvVectorSPRScreen::TCvVectorSPRScreen(const TCvBitmapData& AScreen, const TCvPalette256& APalette,
                                       const TCvPalette256& AMaster)
    : TCvVectorScreenBytes(VectorScreenSize), TCvScreen4(256, 256, TCvVectorScreenBytes::FBytes) {
  // Only the full 256 x 256 screen fits this layout; Convert calls it only for that size.
  if (AScreen.Width() != 256 || AScreen.Height() != 256) RaiseInternalError();
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) SetPixel(x, y, AScreen.GetPixel(x, y));
  WriteVectorCodes(FHeader, false, APalette, AMaster);
}

int32_t TCvVectorSPRScreen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  const size_t offset = size_t(VectorScreenOffset(X, Y));
  // The leftmost pixel is in the top bit, and plane 0 carries index bit 3. Example: set bits in
  // planes 0 and 3 give 8 + 1 = 9.
  const int32_t bit = 7 - (X & 7);
  int32_t value = 0;
  for (int32_t plane = 0; plane < 4; ++plane)
    value |= ((ByteAt(offset + size_t(plane) * VectorPlaneSize) >> bit) & 1) << (3 - plane);
  return value;
}

void TCvVectorSPRScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  const size_t offset = size_t(VectorScreenOffset(X, Y));
  const uint8_t mask = uint8_t(0x80 >> (X & 7));
  for (int32_t plane = 0; plane < 4; ++plane) {
    uint8_t& b = ByteAt(offset + size_t(plane) * VectorPlaneSize);
    // Mirrors GetPixel, so an index written here reads back unchanged.
    if ((AColor >> (3 - plane)) & 1)
      b |= mask;
    else
      b &= uint8_t(~mask);
  }
}

void TCvVectorSPRScreen::SaveToStream(TCvStream& AStream) const {
  AStream.Write(FHeader.data(), int64_t(FHeader.size()));
  // The header stays unpacked; only the plane bytes are packed.
  PackVectorScreen(FBytes, AStream);
  PadVectorStream(AStream, 128);
}

// Four plane lines of ceil(W / 8) bytes per line: for W = 200 that is 25 bytes a plane and 100 a
// line.
TCvVectorRMBScreen::TCvVectorRMBScreen(const TCvBitmapData& AScreen, const TCvPalette256& APalette,
                                       const TCvPalette256& AMaster)
    : TCvVectorScreenBytes(size_t(4) * size_t((AScreen.Width() + 7) / 8) * size_t(AScreen.Height())),
      TCvScreen4(AScreen.Width(), AScreen.Height(), TCvVectorScreenBytes::FBytes),
      FLineBytes((AScreen.Width() + 7) / 8) {
  if (AScreen.Width() > 256 || AScreen.Height() > 256) RaiseInternalError();
  WriteVectorCodes(FHeader, true, APalette, AMaster);
  // A 256-line picture stores 0 as its height byte.
  FHeader[16] = uint8_t(FLineBytes);
  FHeader[17] = uint8_t(AScreen.Height() & 0xFF);
  FHeader[18] = 15;
  for (int32_t y = 0; y < AScreen.Height(); ++y)
    for (int32_t x = 0; x < AScreen.Width(); ++x) SetPixel(x, y, AScreen.GetPixel(x, y));
}

void TCvVectorRMBScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // Unlike the SPR layout, plane 0 holds index bit 0 here. Example W = 256, X = 9, Y = 1: line =
  // 128 + 1 = 129, mask = 0x40, and the plane 2 byte sits at 129 + 64 = 193.
  const size_t line = size_t(Y) * 4 * size_t(FLineBytes) + size_t(X >> 3);
  const uint8_t mask = uint8_t(0x80 >> (X & 7));
  for (int32_t plane = 0; plane < 4; ++plane) {
    uint8_t& b = ByteAt(line + size_t(plane) * size_t(FLineBytes));
    if ((AColor >> plane) & 1)
      b |= mask;
    else
      b &= uint8_t(~mask);
  }
}

void TCvVectorRMBScreen::SaveToStream(TCvStream& AStream) const {
  AStream.Write(FHeader.data(), int64_t(FHeader.size()));
  // The planes are stored raw.
  AStream.Write(FBytes.data(), int64_t(FBytes.size()));
  PadVectorStream(AStream, 256);
}

void PackVectorScreen(std::span<const uint8_t> ABytes, TCvStream& AStream) {
  // At most one group is open, and while a run is open the literal buffer stays empty.
  std::vector<uint8_t> literal;
  literal.reserve(128);
  int32_t run = 0;
  uint8_t value = 0;
  auto flush = [&] {
    if (!literal.empty()) {
      // The count follows the bytes; the checks below cap it at 127.
      literal.push_back(uint8_t(literal.size()));
      AStream.Write(literal.data(), int64_t(literal.size()));
      literal.clear();
    }
    if (run > 0) {
      // Runs start at 3, so the second byte lies in 131..255.
      const uint8_t group[2] = {value, uint8_t(run + 128)};
      AStream.Write(group, 2);
      run = 0;
    }
  };
  for (const uint8_t c : ABytes) {
    const size_t lit = literal.size();
    // A byte unlike the last pending one extends the literal group.
    if (lit > 0 && literal.back() != c) {
      literal.push_back(c);
      if (literal.size() == 127) flush();
    } else if (lit > 1 && literal[lit - 2] == c) {
      literal.resize(lit - 2);
      flush();
      run = 3;
      value = c;
    } else if (run > 0 && value == c) {
      // 127 is the longest run; the next equal byte opens a literal group.
      if (++run == 127) flush();
    } else {
      // A different byte closes the run before starting a literal.
      if (run > 0) flush();
      literal.push_back(c);
      if (literal.size() == 127) flush();
    }
  }
  // Writes whatever group is still open; empty input writes nothing.
  flush();
}

// ---------------------------------------------------------------------------
// Options

TCvVectorEngineOptions::TCvVectorEngineOptions() {
  // The default usage makes Convert fix black in colour mode when nothing else is fixed.
  SetPixelAspectIndex(TCvPixelAspect::pa4x3);
  SetPaletteType(TCvPaletteType::ptColoredVirtualVector);
  SetPaletteUsage(TCvPaletteUsage::puBorderAndColorsLessOne);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetMaxColorCount(16);
}

void TCvVectorEngineOptions::UpdatePalette() {
  // Nothing is rebuilt while UpdateCount is above zero.
  if (UpdateCount() > 0) return;
  TCvPalette256* main = ClearedPalette();
  // FFullPalette is replaced by a TCvPalette256 when it holds another class or nothing.
  auto* full = dynamic_cast<TCvPalette256*>(FFullPalette.get());
  if (!full) {
    FFullPalette = std::make_unique<TCvPalette256>();
    full = static_cast<TCvPalette256*>(FFullPalette.get());
  }
  LoadVectorPalette(PaletteType(), *full);
  switch (PaletteMode()) {
    case TCvPaletteMode::pmBlackWhite:
      // Black-white uses master entries 0 and 255.
      main->AddStdRGB(full->GetStdRGB(0));
      main->AddStdRGB(full->GetStdRGB(255));
      break;
    case TCvPaletteMode::pmGray:
      // Gray takes four levels from the blue component of entries 0, 64, 128 and 192, each
      // replaced by the nearest master colour to that gray.
      for (int32_t b = 0; b < 4; ++b) {
        const uint8_t level = full->GetStdRGB(64 * b).B;
        main->AddStdRGB(full->GetStdRGB(full->FindNearestStdRGB({level, level, level})));
      }
      break;
    case TCvPaletteMode::pmColor:
    case TCvPaletteMode::pmCustom: main->Assign(full); break;
    // Other modes leave main empty.
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Per-line palettes

TCvVectorPCHGImage::TCvVectorPCHGImage(TCvImage&& AImage, uint8_t AUsage, int32_t AChangesPerLine)
    : TCvPCHGImage(0, 0), FUsage(AUsage), FLinePalette0(std::make_unique<TCvPalette256>()) {
  // The base starts as an empty image and then takes over AImage's contents.
  TCvImage::operator=(std::move(AImage));
  // Capacity only: the count byte plus two bytes a change over 255 lines, e.g. 511 bytes for one
  // change a line.
  FChanges.reserve(size_t(1 + 510 * AChangesPerLine));
  // The change data opens with the number of changes per line.
  FChanges.push_back(uint8_t(AChangesPerLine));
}

TCvVectorPCHGImage::~TCvVectorPCHGImage() = default;

void TCvVectorPCHGImage::BeginPalette(const TCvPalette*, TCvPalette256* ALinePalette) {
  if (!ALinePalette) RaiseInternalError();
  // Unless the usage value is 2, slot 0 must hold black; an empty palette fails as well.
  if (FUsage != 2 && (ALinePalette->Count() == 0 || ALinePalette->GetStdRGB(0) != TCvStdRGBColor{0, 0, 0}))
    RaiseInternalError();
  // Keeps a copy for LinePalette0, which supplies both file headers.
  FLinePalette0->Assign(ALinePalette);
}

void TCvVectorPCHGImage::AddChange(const TCvPalette* ADisplayPalette, int32_t AIndex, const TCvStdRGBColor& AColor,
                                   int32_t) {
  // Only the 16 slots can change.
  if (!ADisplayPalette || AIndex < 0 || AIndex > 15) RaiseInternalError();
  if (FUsage != 2 && AIndex == 0 && AColor != TCvStdRGBColor{0, 0, 0}) RaiseInternalError();
  // The file stores a code, so the colour must be an exact display-palette entry whose index fits
  // a byte.
  const int32_t code = ADisplayPalette->FindNearestStdRGB(AColor);
  if (code < 0 || code > 255 || ADisplayPalette->GetStdRGB(code) != AColor) RaiseInternalError();
  // Each change is a slot byte then a code byte, appended in call order; the line is not stored.
  FChanges.push_back(uint8_t(AIndex));
  FChanges.push_back(uint8_t(code));
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvVectorEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvVectorEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvVectorEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                    const TCvPalette256*, const TCvPalette256*,
                                                    TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                    TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  // The files are parts of the 256 x 256 screen.
  CheckDestPictureSize("A Vector-06C picture", ABitmap32.Width(), ABitmap32.Height(), 256, 256);
  using M = TCvPaletteMode;
  TCvDestEngineOptions& options = *AOptions;
  const bool usage0 = options.PaletteUsage() == TCvPaletteUsage::puColorsLessOne;
  // The screen holds 4 bits a pixel and the headers 16 colour codes; usage 0
  // keeps slot 0 for black. A larger count (stored options, the programming
  // interface) would lose the colours past the slots without a word.
  const int32_t count = std::min(options.MaxColorCount(), usage0 ? 15 : 16);

  TCvPalette256 master;
  LoadVectorPalette(options.PaletteType(), master);
  // The caches are filled before quantizing and nearest-colour lookups against the master.
  master.FillCaches();
  // The headers name every colour by its code.
  CheckFixedColors(options, master);
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();
  const M mode = options.PaletteMode();
  // The fixed colours all stay in the palette; more than the 16 slots (15
  // beside the black of usage 0) could not be written.
  if (mode == M::pmColor || mode == M::pmCustom) CheckFixedPalette(options, count);

  const int32_t width = ABitmap32.Width();
  const int32_t height = ABitmap32.Height();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  // Two 4-bit pixels fit in a byte, rounded up per line, so a width of 255 takes 128 bytes a line.
  std::vector<uint8_t> bits(size_t((width + 1) / 2) * size_t(height), 0);
  TCvScreen4 screen(width, height, bits);
  std::unique_ptr<TCvBitmap> result;
  switch (mode) {
    case M::pmBlackWhite: {
      // With no fixed colours, the pair is entries 0 and 1 of the black-white palette.
      int32_t dark = 0, bright = 1;
      if (fixed->Count() == 0) {
        fixed->SetBlackWhite();
      } else {
        fixed->AddColorPair(main, count, dark, bright);
        // Usage 0 inserts black at slot 0 and shifts the pair: dark 2 and bright 5 become dark 0
        // (the black) and bright 6.
        if (usage0) {
          fixed->InsertRGB(0, 0, 0, 0);
          dark = 0;
          ++bright;
        }
      }
      result = image->DitherMono(ACancel, options, &screen, fixed, dark, bright);
      // Main takes fixed so the headers and the preview use the same palette.
      main->Assign(fixed);
      break;
    }
    case M::pmGray: {
      options.SetGrayPalette(true);
      if (fixed->Count() == 0) {
        result = image->DitherToPalette(ACancel, options, &screen, main, nullptr);
      } else {
        int32_t dark = 0, bright = 0;
        // The result chooses between a palette dither and a two-level dither with dark and bright;
        // in usage 0, black is inserted first either way.
        const bool ok = fixed->ExtendFromPalette(main, count, dark, bright);
        if (usage0) {
          fixed->InsertRGB(0, 0, 0, 0);
          dark = 0;
          ++bright;
        }
        if (ok) {
          image->FitToOptionsPalette(options);
          result = image->DitherToPalette(ACancel, options, &screen, main, fixed);
        } else {
          // The headers hold the whole fixed palette, so the screen takes the
          // pair's own indexes, as the preview does.
          result = image->DitherMono(ACancel, options, &screen, fixed, dark, bright);
        }
        main->Assign(fixed);
      }
      break;
    }
    case M::pmColor:
    case M::pmCustom: {
      // With this usage and nothing fixed, black is fixed so quantizing keeps it.
      if (options.PaletteUsage() == TCvPaletteUsage::puBorderAndColorsLessOne && fixed->Count() == 0)
        fixed->AddLinRGB({0.0, 0.0, 0.0});
      TCvDestEngine::QuantizePalette(ACancel, *image, &master, count, AOptions);
      // Usage 0 quantizes at most 15 colours and then puts black in slot 0, so the dither's
      // indexes include it.
      if (usage0) main->InsertRGB(0, 0, 0, 0);
      image->FitToOptionsPalette(options);
      result = image->DitherToPalette(ACancel, options, &screen, main, nullptr);
      break;
    }
    default: RaiseInternalError();
  }
  // A full screen gives ".spr" and whole-byte widths give ".rmb": 256 x 256 gives both, 200 x 100
  // gives only ".rmb", and 100 x 50 gives neither, leaving AStreams as it was.
  if (width == 256 && height == 256)
    AddVectorPicture<TCvVectorSPRScreen>(AStreams, "spr", screen, *main, master, nullptr);
  if (width % 8 == 0) AddVectorPicture<TCvVectorRMBScreen>(AStreams, "rmb", screen, *main, master, nullptr);
  return result;
}

std::string TCvVectorPCHG1Engine::GetModeName() const {
  // Gives "256x256x4 PCHG1" or "256x256x4 PCHG2" by the engine's change count.
  return std::to_string(256) + "x256x4 PCHG" + std::to_string(GetChangesPerLine());
}

std::unique_ptr<TCvDestEngineOptions> TCvVectorPCHG1Engine::CreateOptions() {
  std::unique_ptr<TCvDestEngineOptions> options = TCvDestEngineOptions::Create<TCvVectorPCHGEngineOptions>();
  // The change count follows the engine; these options ignore width and height changes and keep
  // the 256 x 256 default.
  options->SetMaxChangeCount(GetChangesPerLine());
  return options;
}

std::unique_ptr<TCvBitmap> TCvVectorPCHG1Engine::Convert(const std::atomic<bool>* ACancel,
                                                         const TBitmap32& ABitmap32, const TCvPalette256*,
                                                         const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                         TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  // Any other size is an internal error, not a user message.
  if (ABitmap32.Width() != 256 || ABitmap32.Height() != 256) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  const int32_t changes = options.MaxChangeCount();
  const uint8_t usage = uint8_t(options.PaletteUsage());
  TCvPalette256 master;
  LoadVectorPalette(options.PaletteType(), master);
  master.FillCaches();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  // Dithered once to the master colours; the line palettes are then chosen from these pixels.
  image->DitherInPlace(ACancel, options, &master, false, 0, 0);
  TCvPCHGPalette lines(ACancel, *image, &master, 16, changes, options.PrevLines(), 0, usage);
  // The change recorder works on its own copy of the dithered image.
  TCvVectorPCHGImage pchg(std::move(*TCvImage::CreateCopy(*image)), usage, changes);
  // The line palettes take the pixels as they are now: no second dithering.
  options.SetDitherMethod(TCvDitherMethod::dmNone);
  std::vector<uint8_t> bits(VectorScreenSize, 0);
  TCvScreen4 screen(256, 256, bits);
  // After this call, the screen, LinePalette0 and Changes are read for both files; the dither
  // method stays set to none in the options.
  std::unique_ptr<TCvBitmap> result = pchg.Convert(ACancel, options, &screen, lines, &master);
  AddVectorPicture<TCvVectorSPRScreen>(AStreams, "spr", screen, pchg.LinePalette0(), master, &pchg.Changes());
  AddVectorPicture<TCvVectorRMBScreen>(AStreams, "rmb", screen, pchg.LinePalette0(), master, &pchg.Changes());
  TCvPalette256* main = options.GetPalette();
  // Main shows the used colours, or stays empty when there are none.
  main->Clear();
  if (pchg.UsedColors()) main->Assign(pchg.UsedColors());
  return result;
}

}  // namespace CvSavePlatformVector

void RegisterVectorDestEngines() {
  using namespace CvSavePlatformVector;
  // Registered in mode order: the plain screen, then one change a line, then two.
  RegisterDestEngine<TCvVectorEngine>();
  RegisterDestEngine<TCvVectorPCHG1Engine>();
  RegisterDestEngine<TCvVectorPCHG2Engine>();
}
