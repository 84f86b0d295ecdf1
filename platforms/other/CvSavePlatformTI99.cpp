/*
 * Writes TI-99/4A TMS9918A pictures as TI-Artist program files, each a 128-byte TIFILES header
 * followed by the data. The header helpers stamp a signature, flags, a packed time and date, sizes
 * and a cleaned name. Every engine's Convert adds a pattern stream to the list and, where the mode
 * needs one, a colour stream owned by it. It wraps a screen over their data bytes and dithers
 * through that screen while a TMainPaletteKeeper restores the options' main palette afterwards. It
 * then pads every file to whole sectors. The options classes set each mode's defaults and build
 * the palette the panel shows.
 */
#include "platforms/other/CvSavePlatformTI99.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>

#include "core/CvAnsi.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/other/CvPlatformTI99.h"

namespace CvSavePlatformTI99 {

using namespace CvPlatformTI99;

namespace {

using M = TCvPaletteMode;

// Both 256 x 192 at one bit a pixel and 64 x 192 at one nibble a pixel come to 6144 bytes, so the
// bitmap pattern and colour tables and the 64-wide colour table share this size.
constexpr int32_t BitmapTableSize = 6144;
// 64 x 48 pixels at two a byte is 1536 bytes, the size of each multicolour frame.
constexpr int32_t MulticolorTableSize = 1536;
// Copied over header bytes 0 to 7 by InitTiFilesHeader.
constexpr std::array<uint8_t, 8> Signature{0x07, 'T', 'I', 'F', 'I', 'L', 'E', 'S'};
// Header bytes 16 to 25 hold the blank-padded name.
constexpr int32_t NameOffset = 16;
constexpr int32_t NameLength = 10;

// std::tm counts years from 1900 and months from 0, so both are shifted into the full year and
// 1..12 that TCvTiDateTime expects.
TCvTiDateTime LocalClock() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// Null means LocalClock is read; SetTiFilesClock swaps it.
TCvTiClock GClock = nullptr;

// High byte first; bits above 15 of AValue are dropped.
void PutBigEndian16(std::span<uint8_t> AHeader, size_t AOffset, uint32_t AValue) {
  AHeader[AOffset] = uint8_t(AValue >> 8);
  AHeader[AOffset + 1] = uint8_t(AValue);
}

// Each header writer calls this first, so every fixed offset it writes, up to byte 33, lies inside
// the span.
void CheckHeader(std::span<uint8_t> AHeader) {
  if (AHeader.size() < size_t(TiFilesHeaderSize)) RaiseInternalError();
}

// The file name without its last extension.
std::string WithoutExtension(const std::string& AFileName) {
  // Only the last dot counts: "A.B.TIAP" gives "A.B", and a name with no dot comes back whole.
  const size_t dot = AFileName.rfind('.');
  return dot == std::string::npos ? AFileName : AFileName.substr(0, dot);
}

// The byte of the 8 x 1 cell holding pixel (X, Y) of a 256 x 192 table;
// the 64-wide tables keep two pixels a byte in the same arrangement.
size_t BitmapOffset(int32_t X, int32_t Y) { return size_t((Y % 8) + (Y / 8) * 256 + (X / 8) * 8); }
// Two pixels share a byte, so X / 2 picks the 8-byte column. X = 5, Y = 10 gives 2 + 16 + 256 =
// 274, the same byte BitmapOffset gives for X = 20, Y = 10.
size_t NibbleOffset(int32_t X, int32_t Y) { return size_t((Y % 8) + (X / 2) * 8 + (Y / 8) * 256); }

// Even X goes into the high nibble and odd X into the low one. The other nibble of the byte is
// kept, and an offset past the table raises an internal error.
void PutNibble(std::span<uint8_t> ATable, int32_t X, int32_t Y, int32_t AValue) {
  const size_t offset = NibbleOffset(X, Y);
  if (offset >= ATable.size()) RaiseInternalError();
  uint8_t& b = ATable[offset];
  const uint8_t v = uint8_t(AValue & 15);
  b = (X % 2) == 0 ? uint8_t((b & 0x0F) | (v << 4)) : uint8_t((b & 0xF0) | v);
}

// The 15 colours of the palette type without transparent: index i is code i + 1.
void LoadFifteenColors(TCvPalette256& APalette, TCvPaletteType AType) {
  // Deleting entry 0 shifts every colour down one, which is why the 64-wide screens write AColor +
  // 1.
  LoadTI99Palette(APalette, AType, M::pmColor);
  APalette.Delete(0);
}

// The list is created on the first stream added, so a null AStreams is allowed.
TCvStreamList& EnsureList(TCvStreamListPtr& AStreams) {
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  return *AStreams;
}

// Adds the pattern file to the list and returns it.
TCvTiPCMStream* AddPatterns(TCvStreamListPtr& AStreams, int32_t ASize, uint8_t AFill) {
  // Letter index 0 makes this the "P" file; AFill fills all ASize data bytes.
  auto stream = std::make_unique<TCvTiPCMStream>(0, ASize, AFill);
  TCvTiPCMStream* result = stream.get();
  EnsureList(AStreams).AddStream(std::move(stream));
  return result;
}

// The colour file (letter 1, "C") hangs under the pattern stream rather than in the list, so it
// goes wherever the pattern stream goes.
TCvTiPCMStream* AddColors(TCvTiPCMStream& APatterns, int32_t ASize, uint8_t AFill) {
  auto stream = std::make_unique<TCvTiPCMStream>(1, ASize, AFill);
  TCvTiPCMStream* result = stream.get();
  APatterns.AddSubStream(std::move(stream));
  return result;
}

// Runs after the header sizes were set at construction, so the sector padding does not change the
// recorded sizes. Every substream added here is a TCvTiPCMStream, which makes the cast hold.
void PadAll(TCvTiPCMStream* APatterns) {
  APatterns->PadToSector();
  for (int32_t i = 0; i < APatterns->SubStreamCount(); ++i)
    static_cast<TCvTiStream*>(APatterns->GetSubStream(i))->PadToSector();
}

// The conversion rewrites the palettes of its options clone; the main
// palette the panel shows is given back as the options built it.
class TMainPaletteKeeper {
public:
  // The palette is copied on entry and assigned back in the destructor. This happens on any exit
  // from the scope, exceptions included. Copying is deleted so exactly one restore happens.
  explicit TMainPaletteKeeper(TCvDestEngineOptions& AOptions)
      : FOptions(AOptions), FSaved(*AOptions.GetPalette()) {}
  ~TMainPaletteKeeper() { FOptions.GetPalette()->Assign(&FSaved); }
  TMainPaletteKeeper(const TMainPaletteKeeper&) = delete;
  TMainPaletteKeeper& operator=(const TMainPaletteKeeper&) = delete;

private:
  TCvDestEngineOptions& FOptions;
  TCvPalette256 FSaved;
};

// The steps "9918A 64x192x4" and "9918A 64x48x4" share over their screens.
std::unique_ptr<TCvBitmap> ConvertNibbles(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                          TCvDestEngineOptions& AOptions, TCvBitmapData& AScreen) {
  // Shared by the two nibble modes. The fixed palette always becomes the 15 colours. The main
  // palette is reloaded only in gray mode without the gray flag. The result goes through AScreen,
  // which adds 1 to every index.
  CheckDestNoCustomPalette(AOptions);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &AOptions);
  TCvPalette256* fixed = AOptions.GetFixedPalette();
  LoadFifteenColors(*fixed, AOptions.PaletteType());
  const M mode = AOptions.PaletteMode();
  // Black-white dithers straight to two fixed entries and skips the range fitting.
  if (mode != M::pmBlackWhite) image->FitToPaletteRange(*fixed);
  switch (mode) {
    // Fixed indexes 0 and 14 are colour codes 1 and 15.
    case M::pmBlackWhite: return image->DitherMono(ACancel, AOptions, &AScreen, fixed, 0, 14);
    case M::pmGray:
      // The first gray run dithers to the TI gray palette and sets the flag on the options. Once
      // the flag is set, gray mode takes the colour path below with a grayed fixed palette.
      if (!AOptions.GrayPalette()) {
        TCvPalette256* main = AOptions.GetPalette();
        LoadTI99Palette(*main, AOptions.PaletteType(), M::pmGray);
        AOptions.SetGrayPalette(true);
        image->FitToOptionsPalette(AOptions);
        return image->DitherToPalette(ACancel, AOptions, &AScreen, main, fixed);
      }
      [[fallthrough]];
    case M::pmColor:
      // Grays the 15 fixed colours in place; the fixed palette is reloaded on every call, so this
      // does not build up.
      if (AOptions.GrayPalette()) fixed->MakeGray();
      image->FitToGivenPalette(AOptions, *fixed);
      return image->DitherToPalette(ACancel, AOptions, &AScreen, fixed, nullptr);
    // Only black-white, gray and colour are handled; other modes raise.
    default: RaiseInternalError();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TIFILES header

void SetTiFilesClock(TCvTiClock AClock) { GClock = AClock; }

// Zeroes the 128 bytes, then writes the signature, 0xFF to bytes 28 and 29, the time to 30-31 and
// the date to 32-33. Type, sizes and name are left to the other writers.
void InitTiFilesHeader(std::span<uint8_t> AHeader) {
  CheckHeader(AHeader);
  std::fill_n(AHeader.begin(), TiFilesHeaderSize, uint8_t(0));
  std::copy(Signature.begin(), Signature.end(), AHeader.begin());
  AHeader[28] = 0xFF;
  AHeader[29] = 0xFF;
  const TCvTiDateTime t = GClock ? GClock() : LocalClock();
  // Hours, minutes and seconds in 5, 6 and 5 bits, seconds in two-second steps: 13:45:31 gives (13
  // << 11) | (45 << 5) | 15 = 0x6DAF.
  PutBigEndian16(AHeader, 30, uint32_t(((t.Hour & 31) << 11) | ((t.Minute & 63) << 5) | ((t.Second / 2) & 31)));
  // Years before 2000 count from 1900, later ones from 2000; the result is kept to 7 bits beside 4
  // bits of month and 5 of day.
  const int32_t year = t.Year < 2000 ? t.Year - 1900 : t.Year - 2000;
  PutBigEndian16(AHeader, 32, uint32_t(((year & 127) << 9) | ((t.Month & 15) << 5) | (t.Day & 31)));
}

// Byte 10 = 1 marks a program image. Bytes 11 and 13 stay 0 from InitTiFilesHeader, so
// SetTiFilesDataSize records no record count.
void InitTiFilesProgramHeader(std::span<uint8_t> AHeader, int32_t ASize) {
  InitTiFilesHeader(AHeader);
  AHeader[10] = 0x01;
  SetTiFilesDataSize(AHeader, ASize);
}

// Byte 13 becomes 128, the record length. It is set before SetTiFilesDataSize because that call
// divides by it.
void InitTiFilesDataHeader(std::span<uint8_t> AHeader, int32_t ASize) {
  InitTiFilesHeader(AHeader);
  AHeader[10] = 0x00;
  AHeader[11] = 2;
  AHeader[13] = uint8_t(TiSectorSize / 2);
  SetTiFilesDataSize(AHeader, ASize);
}

// Can be called again to resize, but reads bytes 11 and 13 as left by the header init.
void SetTiFilesDataSize(std::span<uint8_t> AHeader, int32_t ASize) {
  CheckHeader(AHeader);
  if (ASize < 0) RaiseInternalError();
  // Sectors rounded up into bytes 8-9: 6144 bytes give 24 sectors, 300 bytes give 2.
  PutBigEndian16(AHeader, 8, uint32_t((ASize + TiSectorSize - 1) / TiSectorSize));
  // Bytes used in the last sector, 0 when it is full: 300 gives 44.
  AHeader[12] = uint8_t(ASize % TiSectorSize);
  uint32_t records = 0;
  // Counted only when bytes 11 and 13 are set, rounded up: a 300-byte data file has (300 + 127) /
  // 128 = 3 records.
  if (AHeader[11] != 0 && AHeader[13] != 0) records = uint32_t((ASize + AHeader[13] - 1) / AHeader[13]);
  // Unlike the big-endian fields, the record count is stored low byte first.
  AHeader[14] = uint8_t(records);
  AHeader[15] = uint8_t(records >> 8);
}

// Works byte by byte, so it expects ANSI text; a UTF-8 name would have each byte of a multibyte
// character replaced.
void MakeTiFileName(std::string& AName) {
  for (char& c : AName) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b >= 128 || c == '.') c = '_';
  }
}

// Taken by value because MakeTiFileName rewrites it. Longer names are cut to 10 bytes and shorter
// ones are blank-padded.
void SetTiFilesName(std::span<uint8_t> AHeader, std::string AName) {
  CheckHeader(AHeader);
  MakeTiFileName(AName);
  std::fill_n(AHeader.begin() + NameOffset, NameLength, uint8_t(' '));
  std::copy_n(AName.begin(), std::min<size_t>(AName.size(), NameLength), AHeader.begin() + NameOffset);
}

// ---------------------------------------------------------------------------
// Streams

TCvTiStream::TCvTiStream(const std::string& AExtension, int32_t ASize, uint8_t AFill, bool AProgram)
    : TCvStream(AExtension) {
  // The size is set before Header() or Data() is touched, since both point into the stream memory.
  // The position is left after the header so later writes append behind it.
  if (ASize < 0) RaiseInternalError();
  SetSize(int64_t(ASize) + TiFilesHeaderSize);
  std::fill_n(Data(), ASize, AFill);
  if (AProgram)
    InitTiFilesProgramHeader(Header(), ASize);
  else
    InitTiFilesDataHeader(Header(), ASize);
  SetPosition(TiFilesHeaderSize);
}

// Factories stand in for the protected constructor.
std::unique_ptr<TCvTiStream> TCvTiStream::Create(const std::string& AExtension, int32_t ASize, uint8_t AFill) {
  return std::unique_ptr<TCvTiStream>(new TCvTiStream(AExtension, ASize, AFill, false));
}

std::unique_ptr<TCvTiStream> TCvTiStream::CreateProgram(const std::string& AExtension, int32_t ASize,
                                                        uint8_t AFill) {
  return std::unique_ptr<TCvTiStream>(new TCvTiStream(AExtension, ASize, AFill, true));
}

// Uses the data size, not the whole stream: 300 data bytes leave 44, so the stream grows by 212 to
// 512 data bytes.
void TCvTiStream::PadToSector() {
  const int32_t rest = DataSize() % TiSectorSize;
  if (rest != 0) SetSize(Size() + (TiSectorSize - rest));
}

// The dot becomes "_" in MakeTiFileName, so "PIC.TIAP" is stored as "PIC_TIAP".
void TCvTiStream::SetFileName(const std::string& AFileName) { SetTiFilesName(Header(), Utf8ToAnsi(AFileName)); }

namespace {
// Indexes 0, 1 and 2 give "TIAP", "TIAC" and "TIAM"; anything else raises.
std::string TiArtistExtension(int32_t ALetterIndex) {
  if (ALetterIndex < 0 || ALetterIndex > 2) RaiseInternalError();
  return std::string("TIA") + "PCM"[ALetterIndex];
}
}  // namespace

// TiArtistExtension runs in the base initialiser before FLetterIndex is stored, so an index
// outside 0..2 never reaches Letter().
TCvTiPCMStream::TCvTiPCMStream(int32_t ALetterIndex, int32_t ASize, uint8_t AFill)
    : TCvTiStream(TiArtistExtension(ALetterIndex), ASize, AFill, true), FLetterIndex(ALetterIndex) {}

char TCvTiPCMStream::Letter() const { return "PCM"[FLetterIndex]; }

void TCvTiPCMStream::SetFileName(const std::string& AFileName) {
  std::string name = Utf8ToAnsi(WithoutExtension(AFileName));
  MakeTiFileName(name);
  // Tested after cleaning, so "ART_P.TIAP" gives "ART_C" for the colour file. Other names are cut
  // to 8 so the added "_C" still fits the 10 header bytes: "LONGPICTURE" gives "LONGPICT_C".
  if (name.size() >= 2 && name.compare(name.size() - 2, 2, "_P") == 0) {
    name.back() = Letter();
  } else {
    if (name.size() > 8) name.resize(8);
    name += '_';
    name += Letter();
  }
  SetTiFilesName(Header(), name);
}

TCvTiGStream::TCvTiGStream(const std::string& AExtension, int32_t ASize, uint8_t AFill)
    : TCvTiStream(AExtension, ASize, AFill, false) {}

void TCvTiGStream::SetFileName(const std::string& AFileName) {
  SetTiFilesName(Header(), Utf8ToAnsi(WithoutExtension(AFileName)));
}

// Data of fewer than 2 bytes leaves the call without effect.
void TCvTiGStream::SetModeByte(uint8_t AValue) {
  if (DataSize() > 1) Data()[1] = AValue;
}

// ---------------------------------------------------------------------------
// Options

TCvTi9918AEngineOptions::TCvTi9918AEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteType(TCvPaletteType::ptTI99Convert9918);
  SetPaletteMode(M::pmColor);
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
  SetErrorDiffusion(90);
}

// Skipped while an update is pending. With the gray flag, the 16 colours are grayed and then lose
// entry 0. Plain gray mode loads the TI grays, colour mode the 15 colours, and other modes empty
// the palette.
void TCvTi9918AEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  TCvPalette256* main = GetPalette();
  switch (PaletteMode()) {
    case M::pmBlackWhite: LoadTI99Palette(*main, PaletteType(), M::pmBlackWhite); break;
    case M::pmGray:
    case M::pmColor:
      if (GrayPalette()) {
        LoadTI99Palette(*main, PaletteType(), M::pmColor);
        main->MakeGray();
        main->Delete(0);
      } else if (PaletteMode() == M::pmGray) {
        LoadTI99Palette(*main, PaletteType(), M::pmGray);
      } else {
        LoadFifteenColors(*main, PaletteType());
      }
      break;
    default: main->Clear(); break;
  }
}

// Only aspect and dither differ from the 256 x 192 defaults, which the base constructor has
// already set.
TCvTi9918A64EngineOptions::TCvTi9918A64EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa4_552x1);
  SetDitherMethod(TCvDitherMethod::dmFloydSteinberg);
}

TCvTi9918A6448EngineOptions::TCvTi9918A6448EngineOptions() { SetDitherMethod(TCvDitherMethod::dmNone); }

// The base loses entry 0 only in colour mode. Gray mode keeps the TI gray palette whole before the
// mixes are built.
void TCvTi9918A6448GigaEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  TCvPalette256 base;
  LoadTI99Palette(base, PaletteType(), PaletteMode());
  if (PaletteMode() == M::pmColor) base.Delete(0);
  GetPalette()->BuildMixes(&base, MaxFlickering(), 15);
}

// ---------------------------------------------------------------------------
// Screens

TCvTiBWScreen::TCvTiBWScreen(std::span<uint8_t> APatterns) : TCvScreen1(256, 192, APatterns) {
  // Every screen checks its table sizes exactly, because the offset helpers assume full 256 x 192
  // or 64 x 48 tables.
  if (APatterns.size() != size_t(BitmapTableSize)) RaiseInternalError();
}

int32_t TCvTiBWScreen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  // Bit 7 is the leftmost pixel of a byte. X is mirrored before the offset, so the whole byte
  // address follows the mirrored column.
  return (ByteAt(BitmapOffset(X, Y)) >> (7 - X % 8)) & 1 ? 0 : 1;
}

void TCvTiBWScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(BitmapOffset(X, Y));
  const uint8_t mask = uint8_t(0x80 >> (X % 8));
  // Colour 0 sets the bit, matching the reading in GetPixel.
  b = AColor != 0 ? uint8_t(b & ~mask) : uint8_t(b | mask);
}

TCvTiColorScreen::TCvTiColorScreen(std::span<uint8_t> APatterns, std::span<uint8_t> AColors)
    : TCvCellScreen(256, 192, APatterns), FColors(AColors) {
  if (APatterns.size() != size_t(BitmapTableSize) || AColors.size() != size_t(BitmapTableSize))
    RaiseInternalError();
}

int32_t TCvTiColorScreen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  // Unlike the black-white screen, a set bit reads as 1.
  return (ByteAt(BitmapOffset(X, Y)) >> (7 - X % 8)) & 1;
}

void TCvTiColorScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(BitmapOffset(X, Y));
  const uint8_t mask = uint8_t(0x80 >> (X % 8));
  b = AColor != 0 ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

// Cells are 8 x 1, so ACellY is a pixel row bounded by Height, and cell columns run 0..31. The
// colour byte sits at the same offset as the cell's pattern byte, and mirroring flips the cell
// column as MapX flips pixels.
int32_t TCvTiColorScreen::GetAttr(int32_t ACellX, int32_t ACellY) const {
  if (ACellX < 0 || ACellX > 31 || ACellY < 0 || ACellY >= Height()) RaiseInternalError();
  const int32_t cx = Mirrored() ? 31 - ACellX : ACellX;
  return FColors[BitmapOffset(cx * 8, ACellY)];
}

void TCvTiColorScreen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) {
  if (ACellX < 0 || ACellX > 31 || ACellY < 0 || ACellY >= Height()) RaiseInternalError();
  const int32_t cx = Mirrored() ? 31 - ACellX : ACellX;
  FColors[BitmapOffset(cx * 8, ACellY)] = uint8_t(AAttr);
}

TCvTi9918A64Screen::TCvTi9918A64Screen(std::span<uint8_t> AColors) : TCvScreen4(64, 192, AColors) {
  if (AColors.size() != size_t(BitmapTableSize)) RaiseInternalError();
}

void TCvTi9918A64Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // GetPixel returns 0, so this screen can only be written, never read back.
  PutNibble({Bits(), BitsSize()}, X, Y, AColor + 1);
}

TCvTi9918A6448Screen::TCvTi9918A6448Screen(std::span<uint8_t> APatterns) : TCvScreen4(64, 48, APatterns) {
  if (APatterns.size() != size_t(MulticolorTableSize)) RaiseInternalError();
}

void TCvTi9918A6448Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  PutNibble({Bits(), BitsSize()}, X, Y, AColor + 1);
}

TCvTi9918A6448GigaScreen::TCvTi9918A6448GigaScreen(std::span<uint8_t> AFrame1, std::span<uint8_t> AFrame2)
    : TCvScreen4(64, 48, AFrame1), FFrame2(AFrame2) {
  if (AFrame1.size() != size_t(MulticolorTableSize) || AFrame2.size() != size_t(MulticolorTableSize))
    RaiseInternalError();
}

void TCvTi9918A6448GigaScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // Pair index 47 puts code 47 / 15 + 1 = 4 into frame 1 and 47 % 15 + 1 = 3 into frame 2.
  PutNibble({Bits(), BitsSize()}, X, Y, AColor / 15 + 1);
  PutNibble(FFrame2, X, Y, AColor % 15 + 1);
}

// ---------------------------------------------------------------------------
// Cells

TCvTiColorPaletteList::TCvTiColorPaletteList(const TCvPalette256* APalette, bool ACellMethodV2) {
  // With the V1 method the list also offers one-colour cells; V2 offers only pairs.
  AddNibblePaperInkCandidates(*this, APalette, false, !ACellMethodV2);
}

TCvTiGrayPaletteList::TCvTiGrayPaletteList(const TCvPalette256* APalette, bool ACellMethodV2) {
  AddNibblePaperInkCandidates(*this, APalette, true, !ACellMethodV2);
}

std::unique_ptr<TCvBitmap> TCvTi9918AImage::CreateBitmap() {
  return std::make_unique<TCvBitmap4>(Width(), Height(), FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvTi9918AImage::CreatePaletteList() {
  // Ordered dithering has already turned the method to V2 here.
  const bool v2 = CellMethod() == TCvCellMethod::cmV2;
  // The gray list is chosen only after SetGrayList(true), which Convert calls on a first gray run.
  if (FGrayList) return std::make_unique<TCvTiGrayPaletteList>(FMainPalette, v2);
  return std::make_unique<TCvTiColorPaletteList>(FMainPalette, v2);
}

int32_t TCvTi9918AImage::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // Ink takes the high nibble and paper the low one: ink 15 on paper 1 gives 0xF1.
  return ((APair.Ink() & 15) << 4) | (APair.Paper() & 15);
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvTi9918AEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvTi9918AEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvTi9918AEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                     TCvStreamListPtr& AStreams) const {
  // The source palettes are ignored; the options carry the palette type and mode.
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  CheckDestNoCustomPalette(options);
  // Added before the mode is checked, so even black-white mode saves a pattern file.
  TCvTiPCMStream* patterns = AddPatterns(AStreams, BitmapTableSize, 0);
  std::unique_ptr<TCvBitmap> result;
  {
    // Scoped to the conversion so the main palette is restored before padding and return, even
    // when dithering raises.
    const TMainPaletteKeeper keeper(options);
    TCvPalette256* main = options.GetPalette();
    switch (options.PaletteMode()) {
      case M::pmBlackWhite: {
        LoadTI99Palette(*main, options.PaletteType(), M::pmBlackWhite);
        // Black-white writes only the pattern table; no colour file is added.
        TCvTiBWScreen screen(patterns->DataBytes());
        std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
        result = image->DitherMono(ACancel, options, &screen, main, 0, 1);
        break;
      }
      case M::pmGray:
      case M::pmColor: {
        // Only gray and colour modes add the "C" file.
        TCvTiPCMStream* colors = AddColors(*patterns, BitmapTableSize, 0);
        LoadTI99Palette(*main, options.PaletteType(), M::pmColor);
        if (options.GrayPalette()) main->MakeGray();
        TCvTiColorScreen screen(patterns->DataBytes(), colors->DataBytes());
        TCvTi9918AImage image(8, 1, ABitmap32, AOptions);
        // Once set, the gray flag stays on the options; only the main palette is restored by the
        // keeper.
        if (options.PaletteMode() == M::pmGray && !options.GrayPalette()) {
          options.SetGrayPalette(true);
          image.SetGrayList(true);
        }
        image.FitToOptionsPalette(options);
        result = image.Convert(ACancel, options, AProgress, &screen);
        break;
      }
      default: RaiseInternalError();
    }
  }
  PadAll(patterns);
  return result;
}

std::unique_ptr<TCvDestEngineOptions> TCvTi9918A64Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvTi9918A64EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvTi9918A64Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                       const TCvPalette256*, const TCvPalette256*,
                                                       TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                       TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  // Every pattern byte stays 0xF0, since the screen writes only the colour table.
  TCvTiPCMStream* patterns = AddPatterns(AStreams, BitmapTableSize, 0xF0);
  TCvTiPCMStream* colors = AddColors(*patterns, BitmapTableSize, 0);
  std::unique_ptr<TCvBitmap> result;
  {
    const TMainPaletteKeeper keeper(*AOptions);
    TCvTi9918A64Screen screen(colors->DataBytes());
    result = ConvertNibbles(ACancel, ABitmap32, *AOptions, screen);
  }
  PadAll(patterns);
  return result;
}

std::unique_ptr<TCvDestEngineOptions> TCvTi9918A6448Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvTi9918A6448EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvTi9918A6448Engine::Convert(const std::atomic<bool>* ACancel,
                                                         const TBitmap32& ABitmap32, const TCvPalette256*,
                                                         const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                         TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  // Multicolour keeps both pixel nibbles in the pattern stream, so no colour file is added.
  TCvTiPCMStream* patterns = AddPatterns(AStreams, MulticolorTableSize, 0);
  std::unique_ptr<TCvBitmap> result;
  {
    const TMainPaletteKeeper keeper(*AOptions);
    TCvTi9918A6448Screen screen(patterns->DataBytes());
    result = ConvertNibbles(ACancel, ABitmap32, *AOptions, screen);
  }
  PadAll(patterns);
  return result;
}

std::unique_ptr<TCvDestEngineOptions> TCvTi9918A6448GigaEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvTi9918A6448GigaEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvTi9918A6448GigaEngine::Convert(const std::atomic<bool>* ACancel,
                                                             const TBitmap32& ABitmap32, const TCvPalette256*,
                                                             const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                             TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  TCvTiPCMStream* frame1 = AddPatterns(AStreams, MulticolorTableSize, 0);
  // The second frame is filed as the "C" stream beside the first.
  TCvTiPCMStream* frame2 = AddColors(*frame1, MulticolorTableSize, 0);
  std::unique_ptr<TCvBitmap> result;
  {
    const TMainPaletteKeeper keeper(options);
    TCvTi9918A6448GigaScreen screen(frame1->DataBytes(), frame2->DataBytes());
    std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
    TCvPalette256* fixed = options.GetFixedPalette();
    LoadFifteenColors(*fixed, options.PaletteType());
    // Here the range is fitted for both modes, since black-white is not accepted.
    image->FitToPaletteRange(*fixed);
    TCvPalette256* main = options.GetPalette();
    switch (options.PaletteMode()) {
      case M::pmGray: {
        // Gray mode builds the mixes from the TI grays and passes the fixed colours as well;
        // colour mode mixes the fixed colours alone.
        options.SetGrayPalette(true);
        TCvPalette256 grays;
        LoadTI99Palette(grays, options.PaletteType(), M::pmGray);
        main->BuildMixes(&grays, options.MaxFlickering(), 0);
        image->FitToOptionsPalette(options);
        result = image->DitherFlickerPalette(ACancel, options, &screen, main, fixed);
        break;
      }
      case M::pmColor:
        main->BuildMixes(fixed, options.MaxFlickering(), 0);
        image->FitToOptionsPalette(options);
        result = image->DitherFlickerPalette(ACancel, options, &screen, main, nullptr);
        break;
      default: RaiseInternalError();
    }
  }
  // Pads the first frame and its second-frame substream.
  PadAll(frame1);
  return result;
}

}  // namespace CvSavePlatformTI99

void RegisterTI99DestEngines() {
  using namespace CvSavePlatformTI99;
  // The call order gives the order the writers are filed in.
  RegisterDestEngine<TCvTi9918AEngine>();
  RegisterDestEngine<TCvTi9918A64Engine>();
  RegisterDestEngine<TCvTi9918A6448Engine>();
  RegisterDestEngine<TCvTi9918A6448GigaEngine>();
  RegisterDestEngine<TCvTiF18AEngine>();
  RegisterDestEngine<TCvTiF18AScanlineEngine>();
  RegisterDestEngine<TCvTiV9938G6_512x192Engine>();
  RegisterDestEngine<TCvTiV9938G6_512x212Engine>();
  RegisterDestEngine<TCvTiV9938G6_512x424Engine>();
  RegisterDestEngine<TCvTiV9938G7_256x192Engine>();
  RegisterDestEngine<TCvTiV9938G7_256x212Engine>();
  RegisterDestEngine<TCvTiV9938G7_256x424Engine>();
}
