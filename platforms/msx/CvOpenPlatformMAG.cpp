/*
 * Reads MAG pictures of any machine. The constructor finds the header and takes the size, machine,
 * screen mode and text fields from it. It then chooses the bit depth, pixel aspect and palette
 * types, and refuses a picture that the file's streams cannot fill. Load builds the palette and
 * runs DecodeLines over three streams: the flag-A bits, the flag-B bytes and the pixel words. That
 * gives whole lines of packed bytes, which Load unpacks into a 4-, 8- or 24-bit bitmap, dropping
 * the pixels left of x start. The stream readers return zeros once their region ends, so a short
 * file decodes to black instead of failing.
 */
#include "platforms/msx/CvOpenPlatformMAG.h"

#include <string_view>

#include "core/CvAnsi.h"
#include "core/CvExceptions.h"
#include "platforms/msx/CvPlatformMSX.h"

using namespace CvPlatformMAG;
using namespace CvPlatformMSX;

namespace CvOpenPlatformMAG {

namespace {

using T = TCvPaletteType;
using A = TCvPixelAspect;

// The machine code of MSX files. For other machines, FMachineCode may be set to 0x68, 0x99 or 0x88
// from the machine text, and those codes only choose the palette type.
constexpr uint8_t MachineMSX = 3;

// What the flag's high nibble tells of an MSX picture.
struct TMSXScreen {
  // The screen number shown in the suffix text.
  int32_t Screen;
  // Bits per pixel: 12 and 15 are YJK codings, which Load decodes four bytes at a time.
  int32_t Bits;
  A Aspect;            // not interlaced
  A InterlacedAspect;  // interlaced
  bool YJK;            // stored as 16-colour data of twice the width
  bool Doubled;        // 2-bit pixels counted as 4-bit ones
};

// Indexed by the flag's high nibble, 0 to 6, and the constructor refuses 7 and above; entry 2, for
// example, is screen 10, YJK with 12 bits.
constexpr TMSXScreen MSXScreens[7] = {
    {7, 4, A::pa1_138x2, A::pa1_138x1, false, false},  {8, 8, A::pa1_138x1, A::pa2_276x1, false, false},
    {10, 12, A::pa1_138x1, A::pa2_276x1, true, false}, {11, 12, A::pa1_138x1, A::pa2_276x1, true, false},
    {12, 15, A::pa1_138x1, A::pa2_276x1, true, false}, {5, 4, A::pa1_138x1, A::pa2_276x1, false, false},
    {6, 2, A::pa1_138x2, A::pa1_138x1, false, true},
};

// Drops bytes of value 0x20 and below from both ends; a text made only of them gives an empty
// view.
std::string_view TrimBlanks(std::string_view AText) {
  size_t first = 0, last = AText.size();
  while (first < last && static_cast<unsigned char>(AText[first]) <= 0x20) ++first;
  while (last > first && static_cast<unsigned char>(AText[last - 1]) <= 0x20) --last;
  return AText.substr(first, last - first);
}

// A palette byte of the file as the palette type shows it.
uint8_t ReduceLevel(uint8_t AByte, TCvPaletteType AType) {
  // ptRGB888 keeps the byte, and the other RGB types keep its top bits: 0xF8 as ptRGB555 gives
  // 0xF8 >> 3 = 31 of 5 bits. ptMSX9958 looks the top three bits up in V9958Levels as a 5-bit
  // level, and any other type is an internal error.
  int32_t bits;
  switch (AType) {
    case T::ptRGB888: return AByte;
    case T::ptRGB777: bits = 7; break;
    case T::ptRGB666: bits = 6; break;
    case T::ptRGB555: bits = 5; break;
    case T::ptRGB444: bits = 4; break;
    case T::ptRGB333:
    case T::ptMSX9938: bits = 3; break;
    case T::ptRGB222: bits = 2; break;
    case T::ptRGB111: bits = 1; break;
    case T::ptMSX9958: return LevelByte(5, V9958Levels[AByte >> 5]);
    default: RaiseInternalError();
  }
  return LevelByte(bits, AByte >> (8 - bits));
}

// Bit 7 of the screen mode marks 256-colour data, one pixel a byte; otherwise a byte holds two
// pixels.
int64_t PixelsPerByte(const TCvMAGHeader& AHeader) { return (AHeader.ScreenMode & 0x80) != 0 ? 1 : 2; }

// The bytes of one decoded line: whole units from the unit holding x start.
int64_t LineBytes(const TCvMAGHeader& AHeader) {
  // A line runs from the 4-byte unit holding x start to the end of the unit holding x end. With
  // two pixels a byte, x start 10 and x end 300 give first = 5 & 0xFFFC = 4 and end = (150 + 4) &
  // ~3 = 152, so 148 bytes. The result is a multiple of 4.
  const int64_t first = (AHeader.XStart / PixelsPerByte(AHeader)) & 0xFFFC;
  // Masked in 32 bits: at x end 65535 the sum passes 16 bits.
  return ((AHeader.XEnd / PixelsPerByte(AHeader) + 4) & ~int64_t(3)) - first;
}

// Every flag-A bit stands for one flag byte, four bytes of a line, however
// the other streams go on.
TCvPictureFill PictureFill(const TCvByteView& AHeaderData, int64_t AWidth, int64_t AHeight) {
  const TCvMAGHeader header = ReadMAGHeader(AHeaderData);
  return {AWidth, AHeight, LineBytes(header) * AHeight, GetMAGFlagARegion(AHeaderData).Size(), 4 * 8};
}

}  // namespace

// ---------------------------------------------------------------------------
// Stream readers

bool TCvMAGBitReader::ReadBit() {
  // Past the end every bit reads 0, so DecodeLines stops XORing flag-B bytes in and keeps
  // repeating the flags it has.
  if (FPosition >= FData.Size()) return false;
  // FBit counts the bits already taken from the current byte; shifting left by it brings the next
  // bit to bit 7.
  const bool bit = ((FData.Byte(FPosition) << FBit) & 0x80) != 0;
  if (++FBit == 8) {
    FBit = 0;
    ++FPosition;
  }
  return bit;
}

uint16_t TCvMAGWordReader::ReadWord() {
  if (!FData.Has(FPosition, 2)) return 0;
  const uint16_t word = FData.Word(FPosition);
  FPosition += 2;
  return word;
}

// ---------------------------------------------------------------------------
// TCvMAGv2Engine

TCvMAGv2Engine::TCvMAGv2Engine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  const TCvByteView data = Source().Bytes();
  if (!IsMAGImage(data)) RaiseTruncatedData();
  // The header, palette and stream regions are all read from this view, which runs from the header
  // found by FindMAGHeader to the end of the file.
  FHeaderData = data.From(FindMAGHeader(data));
  FHeader = ReadMAGHeader(FHeaderData);

  // Coordinates are inclusive, so width is x end - x start + 1, kept in 64 bits: 0 to 65535 gives
  // 65536, which a 16-bit field cannot hold.
  int64_t width = int64_t(FHeader.XEnd) - FHeader.XStart + 1;
  const int64_t height = int64_t(FHeader.YEnd) - FHeader.YStart + 1;
  FMachineCode = FHeader.MachineCode;
  FAuthor = ReadMAGUserName(data);
  FComment = ReadMAGComment(data);
  // Bytes 8 to 11 of the file name the machine; trimmed of blanks they become the platform name
  // unless a branch below replaces it.
  const TCvByteView machine = data.Sub(8, 4);
  FPlatformName = AnsiToUtf8(TrimBlanks(
      std::string_view(reinterpret_cast<const char*>(machine.Data()), size_t(machine.Size()))));
  FDefaultExtension = ".mag";
  FPaletteTypes = {T::ptRGB888, T::ptRGB555, T::ptRGB444, T::ptRGB333};
  A aspect = A::pa1x1;

  if (FMachineCode == MachineMSX) {
    const int32_t nibble = FHeader.Flag >> 4;
    if (nibble >= 7) RaiseInternalError();
    const TMSXScreen& screen = MSXScreens[nibble];
    // Interlaced when bits 2 and 3 of the flag are both clear.
    FInterlaced = ((FHeader.Flag >> 2) & 3) == 0;
    FBits = screen.Bits;
    aspect = FInterlaced ? screen.InterlacedAspect : screen.Aspect;
    if (screen.YJK) {
      // YJK data is stored as 16-colour data of twice the width, so with two pixels a byte the
      // width is halved; with one pixel a byte (bit 7 of the screen mode set) it is kept.
      if ((FHeader.ScreenMode & 0x80) == 0) width /= 2;
      FPlatformName = "MSX2+";
      FPaletteType = T::ptMSX9958;
      FPaletteTypes = {T::ptRGB888};
    } else {
      // Screen 6 counts its 2-bit pixels as 4-bit ones, so the header's width is half the real
      // one.
      if (screen.Doubled) width *= 2;
      FPlatformName = "MSX2";
      FPaletteType = T::ptMSX9938;
      AddPaletteType(T::ptMSX9938);
      AddPaletteType(T::ptMSX9958);
    }
    FSuffix = " screen " + std::to_string(screen.Screen) + (FInterlaced ? " interlaced" : "") + " image";
  } else {
    // Modes 0 to 7 give 16 or 8 colours, the odd ones with pixels twice as tall; modes 128, 129,
    // 132 and 133 give 256 colours; any other mode is refused.
    switch (FHeader.ScreenMode) {
      case 0: case 4: FBits = 4; break;
      case 1: case 5: FBits = 4; aspect = A::pa1x2; break;
      case 2: case 6: FBits = 3; break;
      case 3: case 7: FBits = 3; aspect = A::pa1x2; break;
      case 128: case 129: case 132: case 133: FBits = 8; break;
      default: RaiseInternalError();
    }
    // A zero machine code is taken from the four machine bytes instead; only these exact texts
    // count, compared without trimming.
    if (FMachineCode == 0) {
      const std::string_view text(reinterpret_cast<const char*>(machine.Data()), 4);
      if (text == "XGE " || text == "X68K" || text == "XPST") FMachineCode = 0x68;
      else if (text == "BMP " || text == "TIF2" || text == "TIFF") FMachineCode = 0x99;
      else if (text == "88VA") FMachineCode = 0x88;
      else if (text == "MSX2") {
        FMachineCode = MachineMSX;
        // A picture with this MSX text keeps its mode's aspect, except that a square aspect
        // becomes the MSX one.
        if (aspect == A::pa1x1) aspect = A::pa1_138x1;
      }
    }
    FPaletteType = T::ptRGB444;
    if (FMachineCode == MachineMSX) {
      FPaletteType = T::ptMSX9938;
      AddPaletteType(T::ptMSX9938);
      AddPaletteType(T::ptMSX9958);
    } else if (FMachineCode == 0x68) {
      FPaletteType = T::ptRGB555;
    } else if (FMachineCode == 0x99) {
      FPaletteType = T::ptRGB888;
    }
    // 256-colour pictures get a full 24-bit palette, except MSX ones, which LoadPalette gives the
    // screen 8 palette, and machine 0x88.
    if (FBits == 8 && FMachineCode != MachineMSX && FMachineCode != 0x88) FPaletteType = T::ptRGB888;
  }

  // The fields allow 65536 x 65536: refuse what the file cannot fill before
  // Load allocates lines for it.
  CheckPictureFillable(PictureFill(FHeaderData, width, height));
  FWidth = int32_t(width);
  FHeight = int32_t(height);
  // Only the one aspect chosen above is offered.
  FPixelAspects.reset();
  FPixelAspects.set(size_t(aspect));
  FDefaultPixelAspect = aspect;
}

// Runs the constructor's fill check, but answers no match instead of raising.
TCvDetectResult TCvMAGv2Engine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (!IsMAGImage(data)) return {};
  const TCvByteView header = data.From(FindMAGHeader(data));
  const TCvMAGHeader h = ReadMAGHeader(header);
  if (!IsPictureFillable(PictureFill(header, int64_t(h.XEnd) - h.XStart + 1, int64_t(h.YEnd) - h.YStart + 1)))
    return {};
  TCvDetectResult result = TCvDetectFlag::Content;
  if (ASource.Extension() == ".mag") result |= TCvDetectFlag::Extension;
  return result;
}

void TCvMAGv2Engine::LoadPalette() {
  FPalette->Clear();
  // MSX 15-bit pictures are plain YJK and use no palette; MSX screen 8 pictures use the fixed
  // screen 8 palette in either MSX palette type.
  if (FMachineCode == MachineMSX && FBits == 15) return;
  if (FMachineCode == MachineMSX && FBits == 8 &&
      (FPaletteType == T::ptMSX9938 || FPaletteType == T::ptMSX9958)) {
    LoadMSX2Screen8Palette(*FPalette, FPaletteType == T::ptMSX9958);
    return;
  }
  // 12-bit MSX pictures are YJK with YAE and use 16 palette entries; otherwise the count is 2 to
  // the power of the bits, 256 for 8 bits.
  const int32_t count = FMachineCode == MachineMSX && FBits == 12 ? 16 : 1 << FBits;
  const TCvByteView region = GetMAGPaletteRegion(FHeaderData);
  FPalette->BeginUpdate();
  for (int32_t i = 0; i < count; ++i) {
    // Entries past the stored ones are black.
    uint8_t g = 0, r = 0, b = 0;
    // Entries are stored three bytes each, in green, red, blue order.
    if (region.Has(int64_t(i) * 3, 3)) {
      g = region.Byte(int64_t(i) * 3);
      r = region.Byte(int64_t(i) * 3 + 1);
      b = region.Byte(int64_t(i) * 3 + 2);
    }
    FPalette->AddRGB(ReduceLevel(r, FPaletteType), ReduceLevel(g, FPaletteType), ReduceLevel(b, FPaletteType));
  }
  FPalette->EndUpdate();
}

std::vector<uint8_t> TCvMAGv2Engine::DecodeLines(int64_t ALineBytes) const {
  const size_t lineBytes = size_t(ALineBytes);
  const size_t total = lineBytes * size_t(FHeight);
  // Zero-filled, so a unit whose copy source lies before the first line stays black.
  std::vector<uint8_t> lines(total, 0);
  // One flag byte covers two units, four bytes of a line.
  std::vector<uint8_t> flags(lineBytes / 4, 0);
  TCvMAGBitReader flagA(GetMAGFlagARegion(FHeaderData));
  TCvMAGByteReader flagB(GetMAGFlagBRegion(FHeaderData));
  TCvMAGWordReader pixels(GetMAGPixelRegion(FHeaderData));
  size_t written = 0;
  // Flag nibble 0 takes the next pixel word, low byte first. Any other nibble copies two bytes
  // from MAGDeltaY[f] lines up and MAGDeltaX[f] units left, and the copy is skipped when that
  // reaches before the first line.
  const auto unit = [&](int32_t AFlag) {
    if (AFlag == 0) {
      const uint16_t word = pixels.ReadWord();
      lines[written] = uint8_t(word);
      lines[written + 1] = uint8_t(word >> 8);
    } else {
      const size_t back = size_t(MAGDeltaY[size_t(AFlag)]) * lineBytes + size_t(MAGDeltaX[size_t(AFlag)]) * 2;
      if (written >= back) {
        lines[written] = lines[written - back];
        lines[written + 1] = lines[written + 1 - back];
      }
    }
    written += 2;
  };
  size_t index = 0;
  while (written < total) {
    // A set flag-A bit XORs the next flag-B byte into this column's flag; a clear bit keeps the
    // flag.
    if (flagA.ReadBit()) flags[index] ^= flagB.ReadByte();
    unit(flags[index] >> 4);
    if (written < total) unit(flags[index] & 15);
    if (++index == flags.size()) index = 0;
  }
  return lines;
}

std::unique_ptr<TCvBitmap> TCvMAGv2Engine::Load() {
  LoadPalette();
  const int64_t perByte = PixelsPerByte(FHeader);
  // skip is the number of pixels between the unit start and x start: with x start 10 at two pixels
  // a byte, first = 4 and skip = 10 - 8 = 2.
  const int64_t first = (FHeader.XStart / perByte) & 0xFFFC;
  const int64_t lineBytes = LineBytes(FHeader);
  const int64_t skip = FHeader.XStart - first * perByte;
  const std::vector<uint8_t> lines = DecodeLines(lineBytes);

  std::unique_ptr<TCvBitmap> bitmap;
  switch (FBits) {
    // 2-, 3- and 4-bit pixels go into a 4-bit bitmap, and the YJK codings into 24-bit colour.
    case 2: case 3: case 4: bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get()); break;
    case 8: bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get()); break;
    case 12: case 15: bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight); break;
    default: RaiseInternalError();
  }
  // Pixels before x start or past the width are dropped, which trims the unit padding at both
  // ends.
  const auto put = [&](int64_t APosition, int32_t Y, int32_t AValue) {
    const int64_t x = APosition - skip;
    if (x >= 0 && x < FWidth) bitmap->SetPixel(int32_t(x), Y, AValue);
  };
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* line = lines.data() + size_t(y) * size_t(lineBytes);
    for (int64_t i = 0; i < lineBytes; ++i) {
      const uint8_t b = line[i];
      switch (FBits) {
        case 2:
          // Four 2-bit pixels a byte, most significant first.
          for (int32_t k = 0; k < 4; ++k) put(i * 4 + k, y, (b >> (6 - 2 * k)) & 3);
          break;
        case 3:
          put(i * 2, y, (b >> 4) & 7);
          put(i * 2 + 1, y, b & 7);
          break;
        case 4:
          put(i * 2, y, b >> 4);
          put(i * 2 + 1, y, b & 15);
          break;
        case 8: put(i, y, b); break;
        default:
          // YJK bytes are decoded four at a time; lines start on a 4-byte unit, so i % 4 == 0
          // marks the start of each group.
          if (i % 4 == 0) {
            const std::array<int32_t, 4> colors =
                DecodeGroup(FBits == 12 ? TCvMSXColorCoding::YJKYAE : TCvMSXColorCoding::YJK, line + i, 4,
                            FPalette.get());
            for (int32_t k = 0; k < 4; ++k) put(i + k, y, colors[size_t(k)]);
          }
          break;
      }
    }
  }
  return bitmap;
}

}  // namespace CvOpenPlatformMAG

void RegisterMAGSourceEngines() {
  RegisterSourceEngine(SourceEngineClass<CvOpenPlatformMAG::TCvMAGv2Engine>("TCvMAGv2Engine"));
}
