/*
 * Writes and reads MAG pictures. WriteMAGImage codes 16-bit units line by line: each unit gets a
 * flag naming an earlier position holding the same word, or 0 with the word stored; two flags form
 * a pair byte, coded against the same pair in the line above as a flag A bit plus, on change, an
 * XOR byte in flag B. TCvMagv2Header2Stream collects header, palette and regions, and its header
 * is rewritten once the offsets are known. On reading, FindMAGHeader locates the header,
 * IsMAGHeaderValid checks it, and the region getters slice by offsets counted from the header
 * start.
 */
#include "platforms/msx/CvPlatformMAG.h"

#include <vector>

#include "core/CvCp932.h"
#include "core/CvExceptions.h"

namespace CvPlatformMAG {

namespace {

// The empty-name marker: ">謎<" in code page 932.
constexpr std::string_view MAGEmptyName = "\x3E\x93\xE4\x3C";

// Every byte up to 0x20 counts as blank, so control characters are trimmed as well as spaces.
std::string_view TrimBlanks(std::string_view AText) {
  size_t first = 0, last = AText.size();
  while (first < last && static_cast<unsigned char>(AText[first]) <= 0x20) ++first;
  while (last > first && static_cast<unsigned char>(AText[last - 1]) <= 0x20) --last;
  return AText.substr(first, last - first);
}

// Text for the text part: code page 932, where a 0x1A byte would end the
// text part early and is therefore written as '?'.
std::string TextBytes(std::string_view AText) {
  std::string result = Utf8ToCp932(AText);
  for (char& c : result)
    if (static_cast<uint8_t>(c) == MAGTextEnd) c = '?';
  return result;
}

// Little-endian; any bits of AValue above 16 are dropped.
void Put16(std::span<uint8_t> ADest, size_t AOffset, uint32_t AValue) {
  ADest[AOffset] = uint8_t(AValue);
  ADest[AOffset + 1] = uint8_t(AValue >> 8);
}

void Put32(std::span<uint8_t> ADest, size_t AOffset, uint32_t AValue) {
  Put16(ADest, AOffset, AValue);
  Put16(ADest, AOffset + 2, AValue >> 16);
}

// The file up to the header: signature, machine, the user field, the
// comment lines and the end byte.
std::string WrittenTextPart(std::string_view AMachine, const std::string& AUserName, const std::string& AComment) {
  // The machine field follows the signature; WriteMAGImage requires it to be exactly 4 bytes.
  std::string text(MAGSignature);
  text.append(AMachine);
  std::string name = TextBytes(TrimBlanks(AUserName));
  if (name.empty()) name = MAGEmptyName;
  // Cut on a character boundary: a split double-byte character would
  // swallow the space or comment byte after it.
  name = std::string(Cp932Prefix(name, MAGUserNameSize));
  // Pads with spaces to exactly MAGUserNameSize bytes, also after the prefix cut has shortened a
  // name.
  name.resize(MAGUserNameSize, ' ');
  text += ' ';
  text += name;
  const std::string_view comment = TrimBlanks(AComment);
  if (!comment.empty()) {
    text += ' ';
    size_t start = 0;
    while (true) {
      // Each line is converted on its own, and lines are rejoined with CR LF, so "a\nb" and
      // "a\r\nb" both come out as a, CR LF, b.
      size_t end = comment.find_first_of("\r\n", start);
      text += TextBytes(comment.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      text += "\r\n";
      // A CR directly followed by LF is one break; a lone CR or LF is one break too, while "\n\r"
      // makes two.
      if (comment[end] == '\r' && end + 1 < comment.size() && comment[end + 1] == '\n') ++end;
      start = end + 1;
    }
  }
  // TextBytes keeps this byte out of the text, so here is the only place it appears in the text
  // part.
  text += char(MAGTextEnd);
  return text;
}

// Flag A bits, most significant first, eight to a byte.
class TFlagABits {
public:
  void Add(bool ABit) {
    // Shifting left puts the first bit added into the highest position of its byte.
    FByte = uint8_t((FByte << 1) | (ABit ? 1 : 0));
    if (++FCount == 8) Flush();
  }
  // The last, partial byte with its low bits 0.
  std::vector<uint8_t>& Finish() {
    if (FCount > 0) {
      // Example: three pending bits 101 become the byte 10100000.
      FByte = uint8_t(FByte << (8 - FCount));
      Flush();
    }
    return FBytes;
  }

private:
  void Flush() {
    FBytes.push_back(FByte);
    FByte = 0;
    FCount = 0;
  }
  std::vector<uint8_t> FBytes;
  uint8_t FByte = 0;
  int32_t FCount = 0;
};

// The text part from offset 12 up to the first 0x1A (to the end when none).
TCvByteView TextPart(const TCvByteView& AData) {
  // A file no longer than the text offset has no text part and yields an empty view.
  if (AData.Size() <= MAGTextOffset) return {};
  const TCvByteView rest = AData.From(MAGTextOffset);
  int64_t length = 0;
  while (length < rest.Size() && rest.Byte(length) != MAGTextEnd) ++length;
  return rest.Sub(0, length);
}

std::string_view AsText(const TCvByteView& AView) {
  return std::string_view(reinterpret_cast<const char*>(AView.Data()), size_t(AView.Size()));
}

}  // namespace

// ---------------------------------------------------------------------------
// Header

TCvMAGHeader ReadMAGHeader(const TCvByteView& AHeader) {
  AHeader.Ptr(0, MAGHeaderSize);
  TCvMAGHeader h;
  // The fields sit at the same offsets that WriteMAGHeader writes them to.
  h.Top = AHeader.Byte(0);
  h.MachineCode = AHeader.Byte(1);
  h.Flag = AHeader.Byte(2);
  h.ScreenMode = AHeader.Byte(3);
  h.XStart = AHeader.Word(4);
  h.YStart = AHeader.Word(6);
  h.XEnd = AHeader.Word(8);
  h.YEnd = AHeader.Word(10);
  h.FlagAOffset = AHeader.LongWord(12);
  h.FlagBOffset = AHeader.LongWord(16);
  h.FlagBSize = AHeader.LongWord(20);
  h.PixelOffset = AHeader.LongWord(24);
  h.PixelSize = AHeader.LongWord(28);
  return h;
}

void WriteMAGHeader(std::span<uint8_t> ADest, const TCvMAGHeader& AHeader) {
  if (ADest.size() < size_t(MAGHeaderSize)) RaiseInternalError();
  ADest[0] = AHeader.Top;
  ADest[1] = AHeader.MachineCode;
  ADest[2] = AHeader.Flag;
  ADest[3] = AHeader.ScreenMode;
  Put16(ADest, 4, AHeader.XStart);
  Put16(ADest, 6, AHeader.YStart);
  Put16(ADest, 8, AHeader.XEnd);
  Put16(ADest, 10, AHeader.YEnd);
  Put32(ADest, 12, AHeader.FlagAOffset);
  Put32(ADest, 16, AHeader.FlagBOffset);
  Put32(ADest, 20, AHeader.FlagBSize);
  Put32(ADest, 24, AHeader.PixelOffset);
  Put32(ADest, 28, AHeader.PixelSize);
}

TCvMagv2Header2Stream::TCvMagv2Header2Stream(const TCvPalette* APalette, int32_t ACount) : TCvStream("") {
  // The first MAGHeaderSize bytes hold room for the header, set later by SetHeader; the palette
  // entries are appended after them.
  SetSize(MAGHeaderSize);
  Seek(0, TSeekOrigin::soEnd);
  for (int32_t i = 0; i < ACount; ++i) {
    uint8_t entry[3] = {0, 0, 0};
    if (APalette && i < APalette->GetCount()) {
      const TCvStdRGBColor c = APalette->GetStdRGB(i);
      // Entries are stored green, red, blue; with no palette, or past its count, an entry is three
      // zeros.
      entry[0] = c.G;
      entry[1] = c.R;
      entry[2] = c.B;
    }
    Write(entry, 3);
  }
}

TCvMAGHeader TCvMagv2Header2Stream::GetHeader() const { return ReadMAGHeader(TCvByteView(Memory(), Size())); }

void TCvMagv2Header2Stream::SetHeader(const TCvMAGHeader& AHeader) {
  WriteMAGHeader(std::span<uint8_t>(Memory(), size_t(MAGHeaderSize)), AHeader);
}

// ---------------------------------------------------------------------------
// Encoder

void WriteMAGImage(std::string_view AMachine, uint8_t AMachineCode, uint8_t AFlag, uint8_t AScreenMode,
                   int32_t AScreenWidth, int32_t AScreenHeight, std::span<const uint8_t> APixels,
                   int32_t AImageWidth, int32_t AWordsPerLine, int32_t AHeight, const TCvPalette* APalette,
                   int32_t APaletteCount, const std::string& AUserName, const std::string& AComment,
                   TCvStream& AStream) {
  // Units are coded in pairs, so a line must hold an even number of them.
  if (AMachine.size() != 4 || AWordsPerLine <= 0 || AWordsPerLine % 2 != 0 || AHeight <= 0 || AImageWidth <= 0 ||
      AImageWidth > 65536 || AHeight > 65536 || APixels.size() < size_t(AWordsPerLine) * size_t(AHeight) * 2)
    RaiseInternalError();

  // 1. Header and palette; a smaller picture is centred.
  TCvMagv2Header2Stream headerStream(APalette, APaletteCount);
  // Top is not set here; IsMAGHeaderValid accepts only a Top of 0.
  TCvMAGHeader header;
  header.MachineCode = AMachineCode;
  header.Flag = AFlag;
  header.ScreenMode = AScreenMode;
  // X start is rounded down to a multiple of 8: a 200-wide picture on a 256-wide screen gives 28,
  // then 24. Y start is only halved: 200 lines on 212 give 6.
  const int32_t xStart = AImageWidth < AScreenWidth ? ((AScreenWidth - AImageWidth) / 2) & 0xFFF8 : 0;
  const int32_t yStart = AHeight < AScreenHeight ? (AScreenHeight - AHeight) / 2 : 0;
  header.XStart = uint16_t(xStart);
  header.XEnd = uint16_t(xStart + AImageWidth - 1);
  header.YStart = uint16_t(yStart);
  header.YEnd = uint16_t(yStart + AHeight - 1);

  // 2-4. The flags of each unit pair, coded against the line above.
  const auto word = [&](size_t AIndex) { return uint16_t(APixels[2 * AIndex] | (APixels[2 * AIndex + 1] << 8)); };
  const size_t wordsPerLine = size_t(AWordsPerLine);
  // One pair byte per unit pair of the line above; starting at zero, the first line is coded
  // against all-zero flags.
  std::vector<uint8_t> above(wordsPerLine / 2, 0);
  TFlagABits flagA;
  std::vector<uint8_t> flagB;
  std::vector<uint8_t> pixels;
  for (size_t y = 0; y < size_t(AHeight); ++y) {
    for (size_t n = 0; n < wordsPerLine / 2; ++n) {
      uint8_t flags[2];
      for (size_t half = 0; half < 2; ++half) {
        const size_t x = 2 * n + half;
        const size_t current = y * wordsPerLine + x;
        const uint16_t value = word(current);
        // Flag f matches when the unit MAGDeltaX[f] units left and MAGDeltaY[f] lines up exists
        // and holds the same word; positions off the left or top edge never match.
        const auto matches = [&](int32_t AFlag) {
          const size_t dx = size_t(MAGDeltaX[size_t(AFlag)]), dy = size_t(MAGDeltaY[size_t(AFlag)]);
          return x >= dx && y >= dy && word(current - dy * wordsPerLine - dx) == value;
        };
        // The high nibble belongs to the pair's first unit, the low nibble to its second.
        const int32_t previous = half == 0 ? above[n] >> 4 : above[n] & 15;
        int32_t chosen = 0;
        // The flag this unit had in the line above is tried first, so that the pair byte is more
        // likely to repeat and cost only a 0 bit in flag A.
        if (previous != 0 && matches(previous)) {
          chosen = previous;
        } else {
          // Otherwise the lowest matching flag from 1 to 15 is taken; when none matches, the flag
          // stays 0 and the word itself goes to the pixel data.
          for (int32_t f = 1; f < 16 && chosen == 0; ++f)
            if (matches(f)) chosen = f;
          if (chosen == 0) {
            pixels.push_back(uint8_t(value));
            pixels.push_back(uint8_t(value >> 8));
          }
        }
        flags[half] = uint8_t(chosen);
      }
      const uint8_t b = uint8_t((flags[0] << 4) | flags[1]);
      // A changed pair byte becomes the reference for the same pair in the next line.
      if (b == above[n]) {
        flagA.Add(false);
      } else {
        flagA.Add(true);
        flagB.push_back(uint8_t(b ^ above[n]));
        above[n] = b;
      }
    }
  }
  // 5. Flag B is never empty.
  const std::vector<uint8_t>& flagABytes = flagA.Finish();
  if (flagB.empty()) flagB.push_back(0);

  // 6. The regions after the palette.
  headerStream.Seek(0, TSeekOrigin::soEnd);
  // Offsets count from the header start, since headerStream holds header, palette and regions in
  // that order.
  header.FlagAOffset = uint32_t(headerStream.Size());
  headerStream.Write(flagABytes.data(), int64_t(flagABytes.size()));
  header.FlagBOffset = uint32_t(headerStream.Size());
  headerStream.Write(flagB.data(), int64_t(flagB.size()));
  header.FlagBSize = uint32_t(headerStream.Size()) - header.FlagBOffset;
  header.PixelOffset = uint32_t(headerStream.Size());
  // When every unit matched an earlier one, no word is stored and PixelSize is 0.
  if (!pixels.empty()) headerStream.Write(pixels.data(), int64_t(pixels.size()));
  header.PixelSize = uint32_t(headerStream.Size()) - header.PixelOffset;
  headerStream.SetHeader(header);

  // 7. Signature, machine, text part, then header and data.
  const std::string text = WrittenTextPart(AMachine, AUserName, AComment);
  // The text part comes before the header, so the header's offsets are relative to the header, not
  // to the file.
  AStream.Write(text.data(), int64_t(text.size()));
  AStream.Write(headerStream.Memory(), headerStream.Size());
}

int64_t GetMAGMaxFileSize(std::string_view AMachine, int32_t AWordsPerLine, int32_t AHeight, int32_t APaletteCount,
                          const std::string& AUserName, const std::string& AComment) {
  // Example: 160 words per line and 200 lines give 16000 pairs, 2000 flag A bytes and at most
  // 64001 bytes of words and flag B, besides text, header and palette.
  const int64_t pairs = int64_t(AWordsPerLine / 2) * AHeight;
  // A pair that stores both its words adds a flag B byte only under a pair
  // that stored at most one word and a flag B byte, so words and flag B
  // bytes together stay within the raw words; flag B gets one byte when empty.
  return int64_t(WrittenTextPart(AMachine, AUserName, AComment).size()) + MAGHeaderSize + 3 * int64_t(APaletteCount) +
         (pairs + 7) / 8 + 4 * pairs + 1;
}

// ---------------------------------------------------------------------------
// Recognition

int64_t FindMAGHeader(const TCvByteView& AData) {
  // Skips the text part to its end byte, then returns the first 0 byte after it as the header
  // start, the place of the header's Top byte; -1 when either is missing.
  int64_t i = MAGTextOffset;
  while (i < AData.Size() && AData.Byte(i) != MAGTextEnd) ++i;
  if (i >= AData.Size()) return -1;
  ++i;
  while (i < AData.Size() && AData.Byte(i) != 0) ++i;
  return i < AData.Size() ? i : -1;
}

bool IsMAGHeaderValid(const TCvByteView& AHeader) {
  const int64_t size = AHeader.Size();
  // At least one byte must follow the header.
  if (size <= MAGHeaderSize) return false;
  const TCvMAGHeader h = ReadMAGHeader(AHeader);
  if (h.Top != 0 || h.XStart > h.XEnd || h.YStart > h.YEnd) return false;
  for (uint32_t offset : {h.FlagAOffset, h.FlagBOffset, h.PixelOffset})
    if (offset < uint32_t(MAGHeaderSize) || int64_t(offset) > size - 1) return false;
  // Flag A must have at least one byte; flag B may be empty, since its offset may equal the pixel
  // offset.
  if (!(h.FlagAOffset < h.FlagBOffset && h.FlagBOffset <= h.PixelOffset)) return false;
  const uint8_t mode = h.ScreenMode;
  if (!(mode <= 7 || mode == 128 || mode == 129 || mode == 132 || mode == 133)) return false;
  return h.MachineCode != 3 || (h.Flag >> 4) < 7;
}

bool IsMAGImage(const TCvByteView& AData) {
  if (AData.Size() < MAGMinFileSize || !AData.Matches(0, MAGSignature.data(), int64_t(MAGSignature.size())))
    return false;
  const int64_t offset = FindMAGHeader(AData);
  return offset >= 0 && IsMAGHeaderValid(AData.From(offset));
}

std::string ReadMAGUserName(const TCvByteView& AData) {
  const TCvByteView text = TextPart(AData);
  // The user field is the first MAGUserFieldSize bytes of the text part, or fewer when the text is
  // shorter.
  const TCvByteView field = text.Sub(0, text.Size() < MAGUserFieldSize ? text.Size() : MAGUserFieldSize);
  const std::string_view name = TrimBlanks(AsText(field));
  // The marker that the writer puts for a blank name reads back as an empty name.
  if (name == MAGEmptyName) return {};
  return std::string(TrimBlanks(Cp932ToUtf8(name)));
}

std::string ReadMAGComment(const TCvByteView& AData) {
  const TCvByteView text = TextPart(AData);
  // The comment is whatever follows the user field up to the end byte; a text part no longer than
  // the field has none.
  if (text.Size() <= MAGUserFieldSize) return {};
  return std::string(TrimBlanks(Cp932ToUtf8(AsText(text.From(MAGUserFieldSize)))));
}

TCvByteView GetMAGPaletteRegion(const TCvByteView& AHeader) {
  const TCvMAGHeader h = ReadMAGHeader(AHeader);
  // The palette lies between the header and flag A, so its length is FlagAOffset minus
  // MAGHeaderSize.
  return AHeader.Sub(MAGHeaderSize, int64_t(h.FlagAOffset) - MAGHeaderSize);
}

TCvByteView GetMAGFlagARegion(const TCvByteView& AHeader) {
  const TCvMAGHeader h = ReadMAGHeader(AHeader);
  return AHeader.Sub(h.FlagAOffset, int64_t(h.FlagBOffset) - int64_t(h.FlagAOffset));
}

TCvByteView GetMAGFlagBRegion(const TCvByteView& AHeader) {
  const TCvMAGHeader h = ReadMAGHeader(AHeader);
  return AHeader.Sub(h.FlagBOffset, int64_t(h.PixelOffset) - int64_t(h.FlagBOffset));
}

TCvByteView GetMAGPixelRegion(const TCvByteView& AHeader) {
  const TCvMAGHeader h = ReadMAGHeader(AHeader);
  // The region runs to the end of the data, past PixelSize when more bytes follow.
  return AHeader.From(h.PixelOffset);
}

}  // namespace CvPlatformMAG
