/*
 * Writes Apple II pictures: low-res and double low-res blocks, double hi-res colour, hi-res and
 * double hi-res mono screens, and the IIGS super hi-res picture with one palette or with a palette
 * per line. The 8-bit screens turn a palette index into a 4-bit colour and place it in the
 * machine's memory layout inside a fixed-size stream. The IIGS screen instead keeps a pixel
 * buffer, the palette of each line and a table of their colour words. It merges the line palettes
 * into as few shared ones as it can and, from their count, writes either a MAIN block with shared
 * tables or one with a MULTIPAL block. Its engine must finish the pixels, then call
 * GetFileExtension (which merges), then WriteFile.
 */
#include "platforms/western/CvSavePlatformAppleII.h"

#include <array>
#include <bitset>
#include <cstring>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvAnsi.h"
#include "core/CvDither.h"
#include "core/CvExceptions.h"
#include "core/CvPaletteRGB.h"
#include "platforms/western/CvPlatformApple.h"
#include "reduction/CvQuantization.h"

namespace CvSavePlatformAppleII {

using namespace CvPlatformApple;

namespace {

using M = TCvPaletteMode;
using A = TCvPixelAspect;

// One IIGS palette holds 16 colours of one 16-bit word each, so a table takes 32 bytes.
constexpr int32_t IIGSColors = 16;
constexpr size_t IIGSTableBytes = 2 * IIGSColors;

// Low byte first; PutLong likewise puts the low word first.
void PutWord(uint8_t* AAt, uint16_t AValue) {
  AAt[0] = uint8_t(AValue);
  AAt[1] = uint8_t(AValue >> 8);
}

void PutLong(uint8_t* AAt, uint32_t AValue) {
  PutWord(AAt, uint16_t(AValue));
  PutWord(AAt + 2, uint16_t(AValue >> 16));
}

// A block header: length (filled in later where unknown), then the name
// with its length byte in front.
void AppendBlockHeader(std::vector<uint8_t>& AOut, uint32_t ALength, const char* AName) {
  // Four length bytes and the name's length byte are reserved first; the name follows without a
  // terminator.
  const size_t at = AOut.size();
  const size_t nameLength = std::strlen(AName);
  AOut.resize(at + 5);
  PutLong(AOut.data() + at, ALength);
  AOut[at + 4] = uint8_t(nameLength);
  AOut.insert(AOut.end(), AName, AName + nameLength);
}

void AppendWord(std::vector<uint8_t>& AOut, uint16_t AValue) {
  AOut.push_back(uint8_t(AValue));
  AOut.push_back(uint8_t(AValue >> 8));
}

// The byte holding bit ABit (0..27) of the 28-bit group AGroup of a double
// high-resolution row: bits 0-6 in bank 0, 7-13 in bank 1, 14-20 in bank
// 0's next byte, 21-27 in bank 1's next byte; bit ABit mod 7 of it.
size_t DoubleHiresOffset(int32_t Y, int32_t AGroup, int32_t ABit) {
  // The second bank lies 8192 bytes after the first in the same buffer. Example: ABit 17 gives
  // part 2, the byte 2 x AGroup + 1 in bank 0, bit 3; ABit 10 gives part 1, the byte 2 x AGroup in
  // bank 1, bit 3.
  constexpr size_t BankSize = 8192;
  const int32_t part = ABit / 7;
  return AppleIIHiresRowOffset(Y) + size_t(2 * AGroup + part / 2) + ((part & 1) != 0 ? BankSize : 0);
}

void SetBit(uint8_t& AByte, int32_t ABit, bool AValue) {
  const uint8_t mask = uint8_t(1 << ABit);
  AByte = AValue ? uint8_t(AByte | mask) : uint8_t(AByte & ~mask);
}

}  // namespace

// ---------------------------------------------------------------------------
// 8-bit screens

TCvAppleIIScreen::TCvAppleIIScreen(const TCvDestEngineOptions& AOptions, int32_t AWidth, int32_t AHeight,
                                   std::span<uint8_t> AData)
    : TCvScreen4(AWidth, AHeight, AData),
      FPaletteMode(AOptions.PaletteMode()),
      FPaletteCount(AOptions.GetPalette()->Count()) {}

// A palette index becomes one of the 16 machine colours. Black and white sends any nonzero index
// to 15; gray spreads the indexes over 0, 5, 10 and 15, or over 0, 5 and 15 when the palette has 3
// entries; colour uses the index as it is.
void TCvAppleIIScreen::SetPixel(int32_t X, int32_t Y, int32_t AIndex) {
  CheckXY(X, Y);
  X = MapX(X);
  int32_t color = AIndex;
  if (FPaletteMode == M::pmBlackWhite) {
    color = AIndex != 0 ? 15 : 0;
  } else if (FPaletteMode == M::pmGray) {
    // Where both grays are one colour the palette has three entries.
    static constexpr int32_t Three[] = {0, 5, 15};
    static constexpr int32_t Four[] = {0, 5, 10, 15};
    // Gray indexes outside the palette's entry count are refused before the table lookup.
    if (AIndex < 0 || AIndex >= (FPaletteCount == 3 ? 3 : 4)) RaiseInternalError();
    color = FPaletteCount == 3 ? Three[AIndex] : Four[AIndex];
  }
  // Every mode must end in 0..15, since a colour fills exactly one nibble.
  if (color < 0 || color > 15) RaiseInternalError();
  SetColor(X, Y, color);
}

TCvAppleII40x48Screen::TCvAppleII40x48Screen(const TCvDestEngineOptions& AOptions, std::span<uint8_t> AData)
    : TCvAppleIIScreen(AOptions, 40, 48, AData) {}

void TCvAppleII40x48Screen::SetColor(int32_t X, int32_t Y, int32_t AColor) {
  // Two rows share a byte, the even row in the low nibble and the odd one in the high nibble.
  // Example: X 3, Y 5 is the high nibble of byte 2 x 40 + 3 = 83.
  uint8_t& b = ByteAt(size_t(Y / 2) * 40 + size_t(X));
  b = (Y & 1) != 0 ? uint8_t((b & 0x0F) | (AColor << 4)) : uint8_t((b & 0xF0) | AColor);
}

TCvAppleII80x48Screen::TCvAppleII80x48Screen(const TCvDestEngineOptions& AOptions, std::span<uint8_t> AData)
    : TCvAppleIIScreen(AOptions, 80, 48, AData) {}

void TCvAppleII80x48Screen::SetColor(int32_t X, int32_t Y, int32_t AColor) {
  // Odd columns go to the first 960 bytes and even columns to the second 960, each at column X div
  // 2. Example: X 4, Y 0 is byte 960 + 2, and X 5 is byte 2.
  uint8_t& b = ByteAt(((X & 1) != 0 ? 0 : 960) + size_t(Y / 2) * 40 + size_t(X / 2));
  b = (Y & 1) != 0 ? uint8_t((b & 0x0F) | (AColor << 4)) : uint8_t((b & 0xF0) | AColor);
}

TCvAppleII140x192x4Screen::TCvAppleII140x192x4Screen(const TCvDestEngineOptions& AOptions, std::span<uint8_t> AData)
    : TCvAppleIIScreen(AOptions, 140, 192, AData) {}

void TCvAppleII140x192x4Screen::SetColor(int32_t X, int32_t Y, int32_t AColor) {
  // The colour is rotated right by one bit before it is stored: 6 (0110) becomes 3, and 1 becomes
  // 8.
  const int32_t stored = (AColor >> 1) | ((AColor & 1) << 3);
  // Seven pixels fill one 28-bit group, four bits each. Example: X 9 is pixel 2 of group 1, bits
  // 8..11, which fall in bank 1's byte 2 as bits 1..4.
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t bit = 4 * (X % 7) + k;
    SetBit(ByteAt(DoubleHiresOffset(Y, X / 7, bit)), bit % 7, ((stored >> k) & 1) != 0);
  }
}

TCvAppleII280x192x1Screen::TCvAppleII280x192x1Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData)
    : TCvScreen1(AWidth, AHeight, AData) {}

void TCvAppleII280x192x1Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // Seven pixels a byte, in bits 0..6; bit 7 is never set here.
  SetBit(ByteAt(AppleIIHiresRowOffset(Y) + size_t(X / 7)), X % 7, AColor != 0);
}

TCvAppleII560x192x1Screen::TCvAppleII560x192x1Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData)
    : TCvScreen1(AWidth, AHeight, AData) {}

void TCvAppleII560x192x1Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // 28 pixels a group, one bit each. Example: X 30 is bit 2 of group 1, bank 0's byte 2, bit 2.
  SetBit(ByteAt(DoubleHiresOffset(Y, X / 28, X % 28)), X % 28 % 7, AColor != 0);
}

// ---------------------------------------------------------------------------
// The IIGS screen and its files

uint16_t AppleIIGSColorWord(const TCvPaletteRGB& ARGB, const TCvStdRGBColor& AColor) {
  // The three 4-bit level indexes are packed as 0x0RGB, so levels 15, 8 and 0 give 0x0F80.
  uint8_t r = 0, g = 0, b = 0;
  ARGB.GetLevelIndexes(AColor, r, g, b);
  return uint16_t((r << 8) | (g << 4) | b);
}

// The buffer base is built before TCvScreen4, so the screen view can point at FBuffer. It holds
// two pixels a byte, (AWidth + 1) / 2 bytes a row: 320 x 200 gives 32000 bytes. The line table
// reserves 32 bytes for each row, all zero.
TCvAppleIIGS320x200x4Screen::TCvAppleIIGS320x200x4Screen(const TCvDestEngineOptions*, int32_t AWidth,
                                                         int32_t AHeight)
    : TCvAppleIIGSPixelBuffer{std::vector<uint8_t>(size_t(AHeight) * size_t((AWidth + 1) / 2))},
      TCvScreen4(AWidth, AHeight, FBuffer),
      FRGB(TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false)),
      FLineTable(size_t(AHeight) * IIGSTableBytes) {}

void TCvAppleIIGS320x200x4Screen::AddLinePalette(const TCvPaletteRGB& ARGB, const TCvPalette256& APalette) {
  // Called once per line, in line order. A line beyond the height, or a palette over 16 colours,
  // raises an internal error.
  if (FLineTablePos + IIGSTableBytes > FLineTable.size() || APalette.Count() > IIGSColors) RaiseInternalError();
  // The palette goes both to the per-line list, which WriteSharedPalettes needs, and to the shared
  // list, which MergePalettes will shrink.
  FLinePalettes.Add()->Assign(&APalette);
  FSharedPalettes.Add()->Assign(&APalette);
  for (int32_t i = 0; i < APalette.Count(); ++i)
    PutWord(FLineTable.data() + FLineTablePos + 2 * size_t(i), AppleIIGSColorWord(ARGB, APalette.GetStdRGB(i)));
  // The position always moves a full table, so entries past a short palette stay zero.
  FLineTablePos += IIGSTableBytes;
}

namespace {

// The colours of a palette as RGB444 colours, for the many subset and
// union tests of the merge: a set to look colours up in and the list of them.
struct TCvRGB444Set {
  // Bits answers membership in constant time; Keys lists each distinct colour once, for counting.
  std::bitset<4096> Bits;
  std::vector<uint16_t> Keys;

  explicit TCvRGB444Set(const TCvPalette256& APalette) {
    for (int32_t i = 0; i < APalette.Count(); ++i) {
      const TCvStdRGBColor c = APalette.GetStdRGB(i);
      // Only colours on the 16-level grid are allowed. The key is R/17 x 256 + G/17 x 16 + B/17,
      // so (255, 136, 0) gives 15 x 256 + 8 x 16 = 3968.
      if (c.R % 17 != 0 || c.G % 17 != 0 || c.B % 17 != 0) RaiseInternalError();
      const size_t key = size_t(c.R / 17) * 256 + size_t(c.G / 17) * 16 + size_t(c.B / 17);
      if (Bits[key]) continue;
      Bits.set(key);
      Keys.push_back(uint16_t(key));
    }
  }
  // How many of this set's colours AOther lacks.
  int32_t MissingIn(const TCvRGB444Set& AOther) const {
    // Zero means this set is a subset of AOther.
    int32_t missing = 0;
    for (uint16_t key : Keys)
      if (!AOther.Bits[key]) ++missing;
    return missing;
  }
};

}  // namespace

void TCvAppleIIGS320x200x4Screen::MergePalettes() {
  // The shared list starts with one copy of every line palette; sets holds their colour sets at
  // the same indexes, which is why moveItem and deleteItem change both.
  TCvPalette256List& list = FSharedPalettes;
  std::vector<std::unique_ptr<TCvRGB444Set>> sets;
  for (int32_t i = 0; i < list.Count(); ++i) sets.push_back(std::make_unique<TCvRGB444Set>(*list.GetPalette(i)));
  const auto moveItem = [&](int32_t AFrom, int32_t ATo) {
    list.Move(AFrom, ATo);
    std::unique_ptr<TCvRGB444Set> set = std::move(sets[size_t(AFrom)]);
    sets.erase(sets.begin() + AFrom);
    sets.insert(sets.begin() + ATo, std::move(set));
  };
  const auto deleteItem = [&](int32_t AIndex) {
    list.Delete(AIndex);
    sets.erase(sets.begin() + AIndex);
  };
  // Each pass sorts, prunes and makes at most one merge; the loop ends on the first pass that
  // finds no pair to merge.
  for (;;) {
    // Most colours first.
    for (int32_t last = list.Count() - 1; last > 0; --last) {
      bool swapped = false;
      for (int32_t j = 0; j < last; ++j)
        if (list.GetPalette(j)->Count() < list.GetPalette(j + 1)->Count()) {
          // An adjacent swap of a bubble sort. The strict comparison leaves palettes of equal size
          // in their order.
          moveItem(j + 1, j);
          swapped = true;
        }
      // A sweep without swaps means the list is sorted.
      if (!swapped) break;
    }
    // Palettes that another one contains go.
    for (bool removed = true; removed;) {
      // After the sort a palette can only be contained in one before it. After a deletion the
      // inner loop stops and a moves down, since the indexes below a are unchanged. Sweeps repeat
      // until one deletes nothing, so duplicates go as well.
      removed = false;
      for (int32_t a = list.Count() - 1; a >= 1; --a)
        for (int32_t b = a - 1; b >= 0; --b)
          if (sets[size_t(a)]->MissingIn(*sets[size_t(b)]) == 0) {
            deleteItem(a);
            removed = true;
            break;
          }
    }
    // The first pair whose colours fit one palette becomes one.
    bool merged = false;
    for (int32_t i = 0; i + 1 < list.Count() && !merged; ++i)
      for (int32_t j = i + 1; j < list.Count(); ++j) {
        // The union's size is the colours of i plus those of j missing in i. Example: 12 in i and
        // 7 in j, 3 of them new, gives 15, which fits.
        if (list.GetPalette(i)->Count() + sets[size_t(j)]->MissingIn(*sets[size_t(i)]) > IIGSColors) continue;
        // The merge starts as a copy of i, takes j's new colours, is sorted by luminance and goes
        // to the front. i and j are not deleted here: the next pass sorts the larger merge ahead
        // of them and prunes both as its subsets.
        auto merge = std::make_unique<TCvPalette256>(*list.GetPalette(i));
        merge->AddUniqueColors(list.GetPalette(j));
        merge->SortByLuminance(0);
        list.AddFirst()->Assign(merge.get());
        sets.insert(sets.begin(), std::make_unique<TCvRGB444Set>(*merge));
        merged = true;
        break;
      }
    // The list may still hold more than 16 palettes here; WriteFile then writes the per-line form.
    if (!merged) return;
  }
}

std::string TCvAppleIIGS320x200x4Screen::GetFileExtension() {
  MergePalettes();
  // The merge happens here, so this call must come before WriteFile. More than 16 shared palettes
  // gives the ".32k" name, otherwise ".shr".
  return FSharedPalettes.Count() > IIGSColors ? "32k" : "shr";
}

void TCvAppleIIGS320x200x4Screen::WriteMain(TCvStream& AStream, const std::vector<uint8_t>& ATables,
                                            const std::vector<uint16_t>& AModes) {
  // The MAIN block: a header whose length is patched last, a zero word, the width, the table
  // count, the tables, the height, a 4-byte directory entry per line (packed length, then palette
  // number), and finally the packed rows.
  const int32_t width = Width(), height = Height();
  const size_t lineBytes = size_t(BytesPerLine());
  std::vector<uint8_t> header;
  AppendBlockHeader(header, 0, "MAIN");
  AppendWord(header, 0);
  AppendWord(header, uint16_t(width));
  AppendWord(header, uint16_t(ATables.size() / IIGSTableBytes));
  header.insert(header.end(), ATables.begin(), ATables.end());
  AppendWord(header, uint16_t(height));
  // The directory's offset is kept because each entry learns its byte count only after its row is
  // packed.
  const size_t directory = header.size();
  for (int32_t y = 0; y < height; ++y) {
    AppendWord(header, 0);
    AppendWord(header, AModes[size_t(y)]);
  }
  std::vector<uint8_t> lines;
  for (int32_t y = 0; y < height; ++y) {
    const size_t before = lines.size();
    PackBytes(lines, FBuffer.data() + size_t(y) * lineBytes, lineBytes);
    // The first word of the line's 4-byte entry gets the packed size of that row.
    PutWord(header.data() + directory + 4 * size_t(y), uint16_t(lines.size() - before));
  }
  // The block length covers the header, tables, directory and all packed rows.
  PutLong(header.data(), uint32_t(header.size() + lines.size()));
  // MAIN is written from the start of the stream; the NOTE and MULTIPAL blocks are appended at the
  // end afterwards.
  AStream.SetPosition(0);
  AStream.Write(header.data(), int64_t(header.size()));
  AStream.Write(lines.data(), int64_t(lines.size()));
}

void TCvAppleIIGS320x200x4Screen::WriteSinglePalette(TCvStream& AStream, const TCvPalette256& APalette,
                                                     const std::string& AComment) {
  // One table from at most the first 16 colours, the rest zero. Every line selects table 0, and a
  // NOTE follows when there is a comment.
  std::vector<uint8_t> table(IIGSTableBytes, 0);
  for (int32_t i = 0; i < APalette.Count() && i < IIGSColors; ++i)
    PutWord(table.data() + 2 * size_t(i), AppleIIGSColorWord(*FRGB, APalette.GetStdRGB(i)));
  WriteMain(AStream, table, std::vector<uint16_t>(size_t(Height()), 0));
  WriteNote(AStream, AComment);
}

void TCvAppleIIGS320x200x4Screen::WriteSharedPalettes(TCvStream& AStream) {
  // One 32-byte table for each shared palette, in list order.
  std::vector<uint8_t> tables(size_t(FSharedPalettes.Count()) * IIGSTableBytes, 0);
  for (int32_t j = 0; j < FSharedPalettes.Count(); ++j) {
    const TCvPalette256& shared = *FSharedPalettes.GetPalette(j);
    for (int32_t i = 0; i < shared.Count() && i < IIGSColors; ++i)
      PutWord(tables.data() + size_t(j) * IIGSTableBytes + 2 * size_t(i),
              AppleIIGSColorWord(*FRGB, shared.GetStdRGB(i)));
  }
  std::vector<uint16_t> modes(size_t(Height()), 0);
  for (int32_t y = 0; y < Height() && y < FLinePalettes.Count(); ++y) {
    const TCvPalette256& line = *FLinePalettes.GetPalette(y);
    int32_t j = 0;
    while (j < FSharedPalettes.Count() && !line.IsSubsetOf(FSharedPalettes.GetPalette(j))) ++j;
    if (j == FSharedPalettes.Count()) RaiseInternalError();
    const TCvPalette256& shared = *FSharedPalettes.GetPalette(j);
    // The line's directory entry selects this shared table, and each pixel's line-palette index is
    // rewritten as the index of the same colour in the shared palette.
    modes[size_t(y)] = uint16_t(j);
    // The line's pixels become indexes into the shared palette.
    for (int32_t x = 0; x < Width(); ++x)
      TCvScreen4::SetPixel(x, y, shared.IndexOfStdRGB(line.GetStdRGB(TCvScreen4::GetPixel(x, y))));
  }
  WriteMain(AStream, tables, modes);
}

void TCvAppleIIGS320x200x4Screen::WriteMultipal(TCvStream& AStream) {
  // MAIN gets one gray ramp table, words i x 0x0111 from 0x0000 to 0x0FFF, and every line selects
  // it. The real colours follow in a MULTIPAL block.
  std::vector<uint8_t> grays(IIGSTableBytes);
  for (int32_t i = 0; i < IIGSColors; ++i) PutWord(grays.data() + 2 * size_t(i), uint16_t(i * 0x0111));
  WriteMain(AStream, grays, std::vector<uint16_t>(size_t(Height()), 0));
  std::vector<uint8_t> block;
  // The length is 32 bytes per line plus 15: the 4-byte length, the name's length byte, the 8 name
  // bytes and the line count word. 200 lines give 6415.
  AppendBlockHeader(block, uint32_t(IIGSTableBytes * size_t(Height()) + 15), "MULTIPAL");
  AppendWord(block, uint16_t(Height()));
  block.insert(block.end(), FLineTable.begin(), FLineTable.end());
  AStream.Seek(0, TSeekOrigin::soEnd);
  AStream.Write(block.data(), int64_t(block.size()));
}

void TCvAppleIIGS320x200x4Screen::WriteFile(TCvStream& AStream, const std::string& AComment) {
  // The choice rests on the merged count, so GetFileExtension must have run.
  if (FSharedPalettes.Count() > IIGSColors)
    WriteMultipal(AStream);
  else
    WriteSharedPalettes(AStream);
  WriteNote(AStream, AComment);
}

void TCvAppleIIGS320x200x4Screen::WriteNote(TCvStream& AStream, const std::string& AComment) {
  // The comment is converted to the ANSI code page; an empty one writes no block.
  std::string text = Utf8ToAnsi(AComment);
  // The text length is a 16-bit field.
  if (text.size() > 0xFFFF) text.resize(0xFFFF);
  if (text.empty()) return;
  std::vector<uint8_t> block;
  // 11 bytes precede the text: the 4-byte length, the name's length byte, the 4 name bytes and the
  // text length word.
  AppendBlockHeader(block, uint32_t(text.size() + 11), "NOTE");
  AppendWord(block, uint16_t(text.size()));
  block.insert(block.end(), text.begin(), text.end());
  AStream.Seek(0, TSeekOrigin::soEnd);
  AStream.Write(block.data(), int64_t(block.size()));
}

// ---------------------------------------------------------------------------
// Options

TCvAppleIIEngineOptions::TCvAppleIIEngineOptions() {
  SetPaletteMode(M::pmColor);
  SetPaletteType(TCvPaletteType::ptAppleIIWikipedia);
}

void TCvAppleIIEngineOptions::UpdatePalette() {
  // While an update is pending, the palette is rebuilt later instead.
  if (UpdateCount() > 0) return;
  TCvPalette256* main = ClearedPalette();
  switch (PaletteMode()) {
    // Two, four or all colours of the chosen Apple II kind; any other mode is refused.
    case M::pmBlackWhite: GetAppleII2ColorPalette(*main, PaletteType()); break;
    case M::pmGray: GetAppleII4ColorPalette(*main, PaletteType()); break;
    case M::pmColor: GetAppleIIPalette(*main, PaletteType()); break;
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

TCvAppleII40x48EngineOptions::TCvAppleII40x48EngineOptions() {
  // The low-resolution modes start without dithering.
  SetPixelAspectIndex(A::pa8x5);
  SetDitherMethod(TCvDitherMethod::dmNone);
}

TCvAppleII80x48EngineOptions::TCvAppleII80x48EngineOptions() {
  SetPixelAspectIndex(A::pa4x5);
  SetDitherMethod(TCvDitherMethod::dmNone);
}

TCvAppleII140x192x4EngineOptions::TCvAppleII140x192x4EngineOptions() { SetPixelAspectIndex(A::pa64x35); }

TCvAppleII280x192x1EngineOptions::TCvAppleII280x192x1EngineOptions() { SetPixelAspectIndex(A::pa32x35); }

TCvAppleII560x192x1EngineOptions::TCvAppleII560x192x1EngineOptions() { SetPixelAspectIndex(A::pa16x35); }

TCvAppleIIGS320x200x4EngineOptions::TCvAppleIIGS320x200x4EngineOptions() {
  SetPaletteMode(M::pmColor);
  SetPixelAspectIndex(A::pa5x6);
}

// The full palette is the 4096 RGB444 colours. Black and white takes level 0 and the last level;
// gray takes every 273rd entry, equal steps on all three channels (i = 5 gives 1365, that is level
// 5 in each). Colour leaves the main palette empty for the quantiser.
void TCvAppleIIGS320x200x4EngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  TCvPalette256* main = ClearedPalette();
  auto rgb = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  const TCvPaletteRGB& levels = *rgb;
  // levels still refers to the palette object itself, which moving the owning pointer does not
  // move.
  FFullPalette = std::move(rgb);
  switch (PaletteMode()) {
    case M::pmBlackWhite:
      main->AddStdRGB(levels.GetStdRGB(0));
      main->AddStdRGB(levels.GetStdRGB(levels.GetCount() - 1));
      break;
    case M::pmGray:
      for (int32_t i = 0; i < IIGSColors; ++i) main->AddStdRGB(levels.GetStdRGB(i * 273));
      break;
    default: break;
  }
}

TCvAppleIIGS320x200x4x3200EngineOptions::TCvAppleIIGS320x200x4x3200EngineOptions() {
  SetPaletteMode(M::pmColor32000);
  SetPixelAspectIndex(A::pa5x6);
}

// ---------------------------------------------------------------------------
// The one-palette choice

std::unique_ptr<TCvBitmap> DitherToRGB444Palette(const std::atomic<bool>* ACancel, TCvImage& AImage,
                                                  TCvDestEngineOptions& AOptions, TCvBitmapData* AScreen) {
  TCvPalette256* main = AOptions.GetPalette();
  TCvPalette256* fixed = AOptions.GetFixedPalette();
  // The quantiser keeps every fixed colour, but the file holds 16; and its
  // palette words hold 4 bits a channel.
  if (AOptions.PaletteMode() == M::pmColor) CheckFixedPalette(AOptions, IIGSColors);
  CheckFixedColors(AOptions, *TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false));
  switch (AOptions.PaletteMode()) {
    case M::pmBlackWhite: {
      int32_t index0 = 0, index1 = 0;
      // The pair of main colours goes into the fixed palette, within 16 entries, and their indexes
      // come back. Afterwards main takes the fixed palette, so it holds the colours the mono
      // dither used.
      fixed->AddColorPair(main, IIGSColors, index0, index1);
      std::unique_ptr<TCvBitmap> result = AImage.DitherMono(ACancel, AOptions, AScreen, fixed, index0, index1);
      main->Assign(fixed);
      return result;
    }
    case M::pmGray: {
      AOptions.SetGrayPalette(true);
      int32_t index0 = 0, index1 = 0;
      bool selected;
      {
        auto grays = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, true);
        grays->GrayPalette()->FillCaches();
        // The 16 grays of the RGB444 grid are offered; their object is freed at the end of the
        // block, once the selection is made.
        selected =
            TCvDestEngine::SelectPalette(ACancel, AImage, grays->GrayPalette(), IIGSColors, &AOptions, index0, index1);
      }
      std::unique_ptr<TCvBitmap> result;
      // When a gray palette was selected, the image is fitted to it and dithered; otherwise the
      // mono dither uses the two indexes SelectPalette returned.
      if (selected) {
        AImage.FitToOptionsPalette(AOptions);
        result = AImage.DitherToPalette(ACancel, AOptions, AScreen, main, fixed);
      } else {
        result = AImage.DitherMono(ACancel, AOptions, AScreen, fixed, index0, index1);
      }
      main->Assign(fixed);
      return result;
    }
    case M::pmColor: {
      auto colors = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
      // The quantiser picks 16 RGB444 colours into the options' palette, which the dither then
      // uses with no fixed palette.
      TCvDestEngine::QuantizePalette(ACancel, AImage, colors.get(), IIGSColors, &AOptions);
      AImage.FitToOptionsPalette(AOptions);
      return AImage.DitherToPalette(ACancel, AOptions, AScreen, main, nullptr);
    }
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

// ---------------------------------------------------------------------------
// The 3200-colour conversion

namespace {

// APalette := the colours of AWindow when all are RGB444 colours and at most
// 16, sorted by luminance; else empty.
void ExactLinePalette(const TCvImage& AWindow, const TCvPaletteRGB& ARGB, TCvPalette256& APalette) {
  // An exact palette spares a quantisation. Black and white pixels give a 2-colour palette; a
  // single channel of 128 (128 mod 17 = 9) leaves it empty, and the caller then quantises.
  APalette.Clear();
  // Colours already taken, so that each is looked up in the palette once.
  std::bitset<4096> seen;
  const TCvColor* p = AWindow.PixelData();
  const TCvColor* end = p + AWindow.PixelCount();
  for (; p != end; ++p) {
    const TCvStdRGBColor c = p->GetStdRGB();
    // On the 16-level grid exactly when every byte is a multiple of 17.
    if (c.R % 17 != 0 || c.G % 17 != 0 || c.B % 17 != 0) {
      APalette.Clear();
      return;
    }
    // The same RGB444 key as the merge sets, and the index of that colour in the grid palette.
    const int32_t index = (c.R / 17) * 256 + (c.G / 17) * 16 + c.B / 17;
    if (seen[size_t(index)]) continue;
    seen.set(size_t(index));
    APalette.IndexOfOrAddLinRGB(ARGB.GetLinRGB(index));
    // More than 16 will be refused anyway.
    if (APalette.Count() > IIGSColors) {
      APalette.Clear();
      return;
    }
  }
  APalette.SortByLuminance(0);
}

}  // namespace

// Every line gets its own palette, taken from a window of up to 2 x PrevLines + 1 rows around it,
// and its pixels are dithered to that palette. Each line's palette reaches the screen before its
// pixels do. The colours used over the whole picture are collected for the palette strip.
std::unique_ptr<TCvBitmap24> TCvAppleIIGS320x200x4x3200Image::ConvertLines(const std::atomic<bool>* ACancel,
                                                                           TCvDestProgress*,
                                                                           TCvDestEngineOptions& AOptions,
                                                                           TCvAppleIIGS320x200x4Screen* AScreen) {
  SetTotalError(0.0);
  const TCvDitherMethod method = AOptions.DitherMethod();
  const bool ordered = IsOrderedMethod(method);
  // Ordered dithering runs with serpentine turned off.
  if (ordered) AOptions.SetSerpentine(false);
  const bool serpentine = AOptions.Serpentine();
  const double strength = AOptions.ErrorDiffusion() / 100.0;
  const int32_t extra = AOptions.PrevLines();
  const int32_t width = Width(), height = Height();

  FUsedColors = std::make_unique<TCvPalette256>();
  auto result = std::make_unique<TCvBitmap24>(width, height);
  auto rgb = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  TCvPalette256 linePalette;
  TCvImage window(width, 1);
  TCvQuantization quantization;
  bool mirrored = false;
  // Which line-palette entries this line has used: the used colours are
  // offered once per line, in the order of first use.
  std::array<bool, TCvPalette256::Capacity> usedOnLine{};

  for (int32_t y = 0; y < height; ++y) {
    CheckAbort(ACancel);
    int32_t first = y - extra, count = 2 * extra + 1;
    if (first < 0) {
      count += first;
      first = 0;
    }
    if (first + count > height) count = height - first;
    window.SetHeight(count);
    window.CopyRowsFrom(*this, first, count);

    ExactLinePalette(window, *rgb, linePalette);
    // The window is quantised to 16 RGB444 colours only when it has no exact palette.
    if (linePalette.Count() == 0)
      quantization.QuantizeImage(ACancel, &window, IIGSColors, false, &linePalette, nullptr, rgb.get());
    // The table row is written in the line palette's order, so the pixel indexes stored below
    // match the MULTIPAL table directly.
    if (AScreen) AScreen->AddLinePalette(*rgb, linePalette);
    if (ordered) PrepareOrdered(&linePalette, false);

    // Image, result and screen share one direction, so mirrored X positions agree across all
    // three.
    SetMirrored(mirrored);
    result->SetMirrored(mirrored);
    if (AScreen) AScreen->SetMirrored(mirrored);
    usedOnLine.fill(false);
    for (int32_t x = 0; x < width; ++x) {
      CheckAbort(ACancel);
      TCvColor* pixel = GetPixels(x, y);
      TCvLinRGBColor target;
      if (ordered)
        OrderedOffset(target, x, y, method, strength, false, pixel);
      else
        target = pixel->GetLinRGB();
      const int32_t m = linePalette.FindNearest(target);
      result->SetPixel(x, y, linePalette.GetRGBQuad(m));
      // Each line offers a palette entry once. When the collected colours overflow, ETooManyColors
      // drops the collection and it stays null from then on.
      if (FUsedColors && !usedOnLine[size_t(m)]) {
        usedOnLine[size_t(m)] = true;
        try {
          FUsedColors->IndexOfOrAddStdRGB(linePalette.GetStdRGB(m));
        } catch (const ETooManyColors&) {
          FUsedColors.reset();
        }
      }
      // The screen stores the index into this line's palette; WriteSharedPalettes remaps it later.
      if (AScreen) AScreen->SetPixel(x, y, m);
      // w is the pixel after the errors already diffused into it. The error against the chosen
      // colour is added to the total, the pixel takes that colour, and the error, scaled by the
      // strength, spreads to neighbours.
      const TCvLinRGBColor w = pixel->GetLinRGB();
      const TCvLinRGBColor c = linePalette.GetLinRGB(m);
      AddError(w, c);
      pixel->SetLinRGB(c);
      DiffuseErrorRGB(x, y, method,
                      {(w.R - c.R) * strength, (w.G - c.G) * strength, (w.B - c.B) * strength});
    }
    // Serpentine flips the direction on every line.
    if (serpentine) mirrored = !mirrored;
  }
  if (FUsedColors) {
    // More than 256 used colours are too many for the palette strip, so none are shown.
    if (FUsedColors->Count() > 256)
      FUsedColors.reset();
    else
      FUsedColors->SortByLuminance(0);
  }
  // The direction is reset so that callers see every row in its normal direction.
  SetMirrored(false);
  result->SetMirrored(false);
  if (AScreen) AScreen->SetMirrored(false);
  return result;
}

// ---------------------------------------------------------------------------
// Engines

namespace {

// Any earlier list is replaced by a new empty one.
TCvStreamList& NewList(TCvStreamListPtr& AStreams) {
  AStreams = std::make_unique<TCvStreamList>();
  return *AStreams;
}

}  // namespace

std::unique_ptr<TCvBitmap> TCvAppleIIEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                     TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  TCvStream* stream = AddStream(NewList(AStreams));
  // The screen writes straight into the bytes of the engine's stream, whose extension and size
  // AddStream gives.
  std::unique_ptr<TCvAppleIIScreen> screen = CreateScreen(options, StreamBytes(*stream));
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  switch (options.PaletteMode()) {
    // Black and white dithers to indexes 0 and 1 with no fixed palette.
    case M::pmBlackWhite: return image->DitherMono(ACancel, options, screen.get(), nullptr, 0, 1);
    case M::pmGray:
      options.SetGrayPalette(true);
      return image->DitherToPalette(ACancel, options, screen.get(), options.GetPalette(), nullptr);
    case M::pmColor: return image->DitherToPalette(ACancel, options, screen.get(), options.GetPalette(), nullptr);
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

// Defines for each 8-bit colour engine its mode name, preview zoom, options, stream (extension and
// byte size) and screen. 960 bytes hold 40 x 48 nibbles, 1920 twice that, and 16384 two 8192-byte
// banks.
#define CV_APPLE_COLOR_ENGINE_OPS(NAME, MODE_NAME, ZOOM, OPTIONS, EXTENSION, SIZE, SCREEN)                 \
  std::string NAME::GetModeName() const { return MODE_NAME; }                                            \
  int32_t NAME::GetPreviewZoom() const { return ZOOM; }                                                  \
  std::unique_ptr<TCvDestEngineOptions> NAME::CreateOptions() {                                          \
    return TCvDestEngineOptions::Create<OPTIONS>();                                                      \
  }                                                                                                      \
  TCvStream* NAME::AddStream(TCvStreamList& AStreams) const { return AStreams.Add(EXTENSION, SIZE); }    \
  std::unique_ptr<TCvAppleIIScreen> NAME::CreateScreen(const TCvDestEngineOptions& AOptions,             \
                                                       std::span<uint8_t> AData) const {                 \
    return std::make_unique<SCREEN>(AOptions, AData);                                                    \
  }

CV_APPLE_COLOR_ENGINE_OPS(TCvAppleII40x48Engine, "II 40x48x4 LR", 4, TCvAppleII40x48EngineOptions, "slo", 960,
                          TCvAppleII40x48Screen)
CV_APPLE_COLOR_ENGINE_OPS(TCvAppleII80x48Engine, "II 80x48x4 DLR", 4, TCvAppleII80x48EngineOptions, "dlo", 1920,
                          TCvAppleII80x48Screen)
CV_APPLE_COLOR_ENGINE_OPS(TCvAppleII140x192x4Engine, "IIe 140x192x4 DHR", 1, TCvAppleII140x192x4EngineOptions,
                          "dhgr", 16384, TCvAppleII140x192x4Screen)

#undef CV_APPLE_COLOR_ENGINE_OPS

#define CV_APPLE_ENGINE_OPS(NAME, MODE_NAME, OPTIONS)                          \
  std::string NAME::GetModeName() const { return MODE_NAME; }                 \
  std::unique_ptr<TCvDestEngineOptions> NAME::CreateOptions() {               \
    return TCvDestEngineOptions::Create<OPTIONS>();                           \
  }

CV_APPLE_ENGINE_OPS(TCvAppleII280x192x1Engine, "II 280x192x1 HR", TCvAppleII280x192x1EngineOptions)
CV_APPLE_ENGINE_OPS(TCvAppleII560x192x1Engine, "IIe 560x192x1 DHR", TCvAppleII560x192x1EngineOptions)
CV_APPLE_ENGINE_OPS(TCvAppleIIGS320x200x4Engine, "IIGS 320x200x4", TCvAppleIIGS320x200x4EngineOptions)
CV_APPLE_ENGINE_OPS(TCvAppleIIGS320x200x4x3200Engine, "IIGS 320x200x4 (3200 colors)",
                    TCvAppleIIGS320x200x4x3200EngineOptions)

#undef CV_APPLE_ENGINE_OPS

namespace {

template <class TScreen>
std::unique_ptr<TCvBitmap> ConvertMono(const char* AExtension, int32_t ASize, const std::atomic<bool>* ACancel,
                                       const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions,
                                       TCvStreamListPtr& AStreams) {
  if (!AOptions) RaiseInternalError();
  // A stream of the given size, with the screen over its bytes and sized from the bitmap.
  TCvStream* stream = NewList(AStreams).Add(AExtension, ASize);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TScreen screen(ABitmap32.Width(), ABitmap32.Height(), StreamBytes(*stream));
  return image->DitherMono(ACancel, *AOptions, &screen, nullptr, 0, 1);
}

}  // namespace

std::unique_ptr<TCvBitmap> TCvAppleII280x192x1Engine::Convert(const std::atomic<bool>* ACancel,
                                                              const TBitmap32& ABitmap32, const TCvPalette256*,
                                                              const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                              TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  // One 8192-byte hi-res page.
  return ConvertMono<TCvAppleII280x192x1Screen>("hgr", 8192, ACancel, ABitmap32, AOptions, AStreams);
}

std::unique_ptr<TCvBitmap> TCvAppleII560x192x1Engine::Convert(const std::atomic<bool>* ACancel,
                                                              const TBitmap32& ABitmap32, const TCvPalette256*,
                                                              const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                              TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  return ConvertMono<TCvAppleII560x192x1Screen>("dhgr", 16384, ACancel, ABitmap32, AOptions, AStreams);
}

std::unique_ptr<TCvBitmap> TCvAppleIIGS320x200x4Engine::Convert(const std::atomic<bool>* ACancel,
                                                                const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                                TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvStreamList& list = NewList(AStreams);
  TCvAppleIIGS320x200x4Screen screen(AOptions, ABitmap32.Width(), ABitmap32.Height());
  std::unique_ptr<TCvBitmap> result;
  {
    std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
    result = DitherToRGB444Palette(ACancel, *image, *AOptions, &screen);
  }
  // The single-palette picture always gets the ".shr" name, with the palette the dither left in
  // the options.
  screen.WriteSinglePalette(*list.Add("shr", 0), *AOptions->GetPalette(), AOptions->Comment());
  return result;
}

std::unique_ptr<TCvBitmap> TCvAppleIIGS320x200x4x3200Engine::Convert(
    const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32, const TCvPalette256*, const TCvPalette256*,
    TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress, TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvAppleIIGS320x200x4Screen screen(AOptions, ABitmap32.Width(), ABitmap32.Height());
  TCvAppleIIGS320x200x4x3200Image image(ABitmap32, AOptions);
  // The conversion fills the screen's pixels and line palettes, which the merge and the writing
  // below depend on.
  std::unique_ptr<TCvBitmap24> result = image.ConvertLines(ACancel, AProgress, *AOptions, &screen);
  // The palette strip shows the picture's colours.
  if (image.UsedColors()) AOptions->GetPalette()->Assign(image.UsedColors());
  TCvStreamList& list = NewList(AStreams);
  // This merges the line palettes, so it must come before WriteFile.
  const std::string extension = screen.GetFileExtension();
  screen.WriteFile(*list.Add(extension, 0), AOptions->Comment());
  return result;
}

}  // namespace CvSavePlatformAppleII

void RegisterAppleIIEngines() {
  using namespace CvSavePlatformAppleII;
  // Each writer is registered, from the IIGS modes down to the 40 x 48 low-res one.
  RegisterDestEngine<TCvAppleIIGS320x200x4Engine>();
  RegisterDestEngine<TCvAppleIIGS320x200x4x3200Engine>();
  RegisterDestEngine<TCvAppleII140x192x4Engine>();
  RegisterDestEngine<TCvAppleII560x192x1Engine>();
  RegisterDestEngine<TCvAppleII280x192x1Engine>();
  RegisterDestEngine<TCvAppleII80x48Engine>();
  RegisterDestEngine<TCvAppleII40x48Engine>();
}
