/*
 * Builds the Agat character conversion, the palettes of the Agat modes and the fields of the .fil
 * header and trailer. A character goes from UTF-8 to UTF-16 units and then to an Agat code by
 * searching three code strings, and comes back from a code by indexing them. The palette builders
 * fill from one of the three tables according to the palette kind. The gray and black-and-white
 * variants then reduce the result of MakeAgatPalette. The writers of the header and trailer first
 * take a span checked to its fixed length and then set fields at the offsets the header names.
 */
#include "platforms/eastern/CvPlatformAgat.h"

#include <algorithm>
#include <memory>

#include "core/CvAnsi.h"
#include "core/CvExceptions.h"

namespace CvPlatformAgat {

const std::array<TCvStdRGBColor, 16> AgatColors = {{
    {0x00, 0x00, 0x00}, {0xD9, 0x00, 0x00}, {0x00, 0xD9, 0x00}, {0xD9, 0xD9, 0x00},
    {0x00, 0x00, 0xD9}, {0xD9, 0x00, 0xD9}, {0x00, 0xD9, 0xD9}, {0xD9, 0xD9, 0xD9},
    {0x26, 0x26, 0x26}, {0xFF, 0x26, 0x26}, {0x26, 0xFF, 0x26}, {0xFF, 0xFF, 0x26},
    {0x26, 0x26, 0xFF}, {0xFF, 0x26, 0xFF}, {0x26, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
}};

const std::array<TCvStdRGBColor, 16> AgatGrays = {{
    {0x00, 0x00, 0x00}, {0x82, 0x82, 0x82}, {0x59, 0x59, 0x59}, {0xDD, 0xDD, 0xDD},
    {0x41, 0x41, 0x41}, {0xC2, 0xC2, 0xC2}, {0x97, 0x97, 0x97}, {0xF1, 0xF1, 0xF1},
    {0x27, 0x27, 0x27}, {0xB9, 0xB9, 0xB9}, {0x94, 0x94, 0x94}, {0xF4, 0xF4, 0xF4},
    {0x6C, 0x6C, 0x6C}, {0xE5, 0xE5, 0xE5}, {0xC5, 0xC5, 0xC5}, {0xFF, 0xFF, 0xFF},
}};

const std::array<TCvStdRGBColor, 16> AgatLoResColors = {{
    {0x00, 0x00, 0x00}, {0x93, 0x31, 0x64}, {0x43, 0x48, 0xC1}, {0xC0, 0x63, 0xFF},
    {0x15, 0x77, 0x44}, {0x92, 0x92, 0x92}, {0x43, 0xA9, 0xEF}, {0xB9, 0xBE, 0xFF},
    {0x65, 0x60, 0x00}, {0xE2, 0x7C, 0x36}, {0x92, 0x92, 0x92}, {0xFF, 0xA7, 0xDB},
    {0x65, 0xC2, 0x16}, {0xDC, 0xD7, 0x5E}, {0x8C, 0xEE, 0xBA}, {0xFF, 0xFF, 0xFF},
}};

namespace {

// Codes $40..$5E, $60..$7F and $A0..$FF; the grave accent stands at both
// ends of the first, and the first occurrence is the one encoded.
constexpr std::u16string_view AgatCodeChars40 = u"`abcdefghijklmnopqrstuvwxyz{|}`";
constexpr std::u16string_view AgatCodeChars60 = u"юабцдефгхийклмнопярстужвьызшэщчъ";
constexpr std::u16string_view AgatCodeCharsA0 =
    u" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ";
static_assert(AgatCodeChars40.size() == 31 && AgatCodeChars60.size() == 32 && AgatCodeCharsA0.size() == 96);

constexpr char16_t AgatReplacementUnit = 0xFFFD;

// This cuts the span to ASize, and a shorter span is an internal error.
std::span<uint8_t> AgatCheckedSpan(std::span<uint8_t> ABytes, int32_t ASize) {
  if (ABytes.size() < size_t(ASize)) RaiseInternalError();
  return ABytes.first(size_t(ASize));
}

void AddAgatColors(TCvPalette256& APalette, const std::array<TCvStdRGBColor, 16>& ATable,
                   std::initializer_list<int32_t> AIndexes) {
  for (int32_t i : AIndexes) APalette.AddStdRGB(ATable[size_t(i)]);
}

void AddAgatTable(TCvPalette256& APalette, const std::array<TCvStdRGBColor, 16>& ATable, int32_t ACount) {
  for (int32_t i = 0; i < ACount; ++i) APalette.AddStdRGB(ATable[size_t(i)]);
}

}  // namespace

uint8_t AgatCharToCode(char16_t AChar) {
  // The strings are searched in order and the first hit wins. So the grave accent, at both ends of
  // the first string, always encodes as $40.
  if (size_t i = AgatCodeChars40.find(AChar); i != std::u16string_view::npos) return uint8_t(0x40 + i);
  if (size_t i = AgatCodeChars60.find(AChar); i != std::u16string_view::npos) return uint8_t(0x60 + i);
  if (size_t i = AgatCodeCharsA0.find(AChar); i != std::u16string_view::npos) return uint8_t(0xA0 + i);
  return AgatUnknownCode;
}

char16_t AgatCodeToChar(uint8_t ACode) {
  // Code $5E reads as the grave accent. Codes below $40, $5F and $80 to $9F show as "_".
  if (ACode >= 0x40 && ACode <= 0x5E) return AgatCodeChars40[ACode - 0x40];
  if (ACode >= 0x60 && ACode <= 0x7F) return AgatCodeChars60[ACode - 0x60];
  if (ACode >= 0xA0) return AgatCodeCharsA0[ACode - 0xA0];
  return u'_';
}

std::u16string AgatUtf8ToUnits(std::string_view AText) {
  std::u16string result;
  size_t i = 0;
  while (i < AText.size()) {
    char32_t code = 0;
    if (!ReadUtf8Char(AText, i, code)) {
      result += AgatReplacementUnit;
    } else if (code >= 0x10000) {
      // A code above the 16-bit range becomes a surrogate pair: U+1F600 gives D83D then DE00.
      code -= 0x10000;
      result += char16_t(0xD800 + (code >> 10));
      result += char16_t(0xDC00 + (code & 0x3FF));
    } else {
      result += char16_t(code);
    }
  }
  return result;
}

std::string AgatUnitsToUtf8(std::u16string_view AUnits) {
  std::string result;
  for (size_t i = 0; i < AUnits.size(); ++i) {
    char32_t code = AUnits[i];
    // Only a high surrogate followed by a low one is joined. Any other surrogate becomes U+FFFD.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < AUnits.size() && AUnits[i + 1] >= 0xDC00 &&
        AUnits[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (AUnits[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = AgatReplacementUnit;
    }
    AppendUtf8(result, code);
  }
  return result;
}

void MakeAgatPalette(TCvPalette256& APalette, TCvPaletteType AType) {
  using T = TCvPaletteType;
  APalette.Clear();
  switch (AType) {
    case T::ptColored15:
      // The 15-colour kind leaves out table entry 8.
      AddAgatColors(APalette, AgatColors, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15});
      break;
    case T::ptColored16: AddAgatTable(APalette, AgatColors, 16); break;
    case T::ptColored8: APalette.FillBGR111(); break;
    case T::ptColoredBRGB:
      AddAgatColors(APalette, AgatColors, {0, 1, 2, 4});
      APalette.ScaleToWhite(0, 0);
      break;
    case T::ptColoredWRGB:
      AddAgatColors(APalette, AgatColors, {7, 1, 2, 4});
      APalette.ScaleToWhite(0, 0);
      break;
    case T::ptGray8:
      AddAgatTable(APalette, AgatGrays, 8);
      APalette.ScaleToWhite(0, 0);
      break;
    case T::ptGray16: AddAgatTable(APalette, AgatGrays, 16); break;
    case T::ptGrayBRGB:
      AddAgatColors(APalette, AgatGrays, {0, 1, 2, 4});
      APalette.ScaleToWhite(0, 0);
      break;
    case T::ptGrayWRGB:
      AddAgatColors(APalette, AgatGrays, {7, 1, 2, 4});
      APalette.ScaleToWhite(0, 0);
      APalette.ScaleToBlack(0, 0);
      break;
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

void MakeAgatBlackWhitePalette(TCvPalette256& APalette, TCvPaletteType AType) {
  TCvPalette256 full;
  MakeAgatPalette(full, AType);
  APalette.Clear();
  // GetLuminanceRange gives the indexes of the darkest and the brightest entry. Adding through
  // IndexOfOrAdd keeps a single entry when both are the same colour.
  int32_t dark = 0, bright = 0;
  double range = 0.0;
  full.GetLuminanceRange(dark, bright, range);
  APalette.IndexOfOrAddStdRGB(full.GetStdRGB(dark));
  APalette.IndexOfOrAddStdRGB(full.GetStdRGB(bright));
}

void MakeAgatGrayPalette(TCvPalette256& APalette, TCvPaletteType AType) {
  TCvPalette256 full;
  MakeAgatPalette(full, AType);
  APalette.Clear();
  for (int32_t i = 0; i < full.Count(); ++i) {
    const TCvStdRGBColor c = full.GetStdRGB(i);
    // Only entries whose three channels are equal are kept. Entries that are equal in linear RGB
    // merge into one.
    if (c.R == c.G && c.G == c.B) APalette.IndexOfOrAddLinRGB(full.GetLinRGB(i));
  }
  if (APalette.Count() < 2) {
    APalette.Clear();
    int32_t dark = 0, bright = 0;
    double range = 0.0;
    full.GetLuminanceRange(dark, bright, range);
    APalette.IndexOfOrAddStdRGB(full.GetStdRGB(dark));
    APalette.IndexOfOrAddStdRGB(full.GetStdRGB(bright));
  }
  APalette.SortByLuminance(0);
}

void MakeAgatLoResPalette(TCvPalette256& APalette) {
  APalette.Clear();
  AddAgatTable(APalette, AgatLoResColors, 16);
}

void InitFilHeader(std::span<uint8_t> AHeader, uint16_t ADataSize) {
  std::span<uint8_t> h = AgatCheckedSpan(AHeader, FilHeaderSize);
  std::fill(h.begin(), h.end(), uint8_t(0));
  // The name area is 30 Agat blanks. The rest of the header stays 0 apart from the bytes set
  // below.
  std::fill_n(h.begin(), FilNameSize, AgatBlankCode);
  h[39] = 4;
  h[41] = 32;
  // The size is little-endian: 7680 gives $00 then $1E.
  h[FilSizeOffset] = uint8_t(ADataSize & 0xFF);
  h[FilSizeOffset + 1] = uint8_t(ADataSize >> 8);
}

void InitFilTrailer(std::span<uint8_t> ATrailer, uint8_t AMode, uint8_t AFlags, std::string_view AComment) {
  std::span<uint8_t> t = AgatCheckedSpan(ATrailer, FilTrailerSize);
  std::fill(t.begin(), t.end(), uint8_t(0));
  t[0] = FilSignature0;
  t[1] = FilSignature1;
  t[2] = AMode;
  t[3] = AFlags;
  // The whole comment area is filled with $AA before the comment is written over its front. So a
  // fresh trailer is never empty in the sense of IsFilCommentEmpty.
  std::fill_n(t.begin() + FilCommentOffset, FilCommentSize, FilCommentFill);
  SetFilComment(t, AComment);
}

void SetFilComment(std::span<uint8_t> ATrailer, std::string_view AComment) {
  std::span<uint8_t> t = AgatCheckedSpan(ATrailer, FilTrailerSize);
  const std::u16string units = AgatUtf8ToUnits(AComment);
  // The cut counts UTF-16 units, and a character without an Agat code still takes a byte, as $DF.
  const size_t n = std::min(units.size(), size_t(FilCommentSize));
  for (size_t i = 0; i < n; ++i) t[FilCommentOffset + i] = AgatCharToCode(units[i]);
}

bool IsFilCommentEmpty(std::span<const uint8_t> ATrailer) {
  if (ATrailer.size() < size_t(FilTrailerSize)) RaiseInternalError();
  const auto comment = ATrailer.subspan(FilCommentOffset, FilCommentSize);
  return std::all_of(comment.begin(), comment.end(), [](uint8_t b) { return b == 0; });
}

void WriteFilPalette16(std::span<uint8_t> ATrailer, const TCvPalette256& APalette) {
  std::span<uint8_t> t = AgatCheckedSpan(ATrailer, FilTrailerSize);
  if (APalette.Count() > 16) RaiseInternalError();
  // There are 16 levels per channel. Each colour is moved to its nearest grid colour, whose level
  // indexes are then stored.
  const std::unique_ptr<TCvPaletteRGB> levels = TCvPaletteRGB::CreateBits(4, 4, 4, false);
  for (int32_t i = 0; i < APalette.Count(); ++i) {
    const int32_t nearest = levels->FindNearest(APalette.GetLinRGB(i));
    uint8_t r = 0, g = 0, b = 0;
    levels->GetLevelIndexes(levels->GetStdRGB(nearest), r, g, b);
    // Entries 2k and 2k+1 share byte k of each channel area: the even entry sets the high nibble
    // and clears the byte, then the odd entry adds the low nibble. Bytes past the palette's
    // entries keep what they held.
    const size_t k = size_t(i / 2);
    if (i % 2 == 0) {
      t[FilRedLevels + k] = uint8_t(r << 4);
      t[FilGreenLevels + k] = uint8_t(g << 4);
      t[FilBlueLevels + k] = uint8_t(b << 4);
    } else {
      t[FilRedLevels + k] |= r;
      t[FilGreenLevels + k] |= g;
      t[FilBlueLevels + k] |= b;
    }
  }
}

void WriteFilPalette4(std::span<uint8_t> ATrailer, const TCvPalette256& APalette) {
  TCvPalette256 positions;
  // Positions 0 to 4 take entries 0, 1, 2, 3 and 3 again. A palette of two entries thus fills only
  // positions 0 and 1.
  for (int32_t i : {0, 1, 2, 3, 3})
    if (i < APalette.Count()) positions.AddLinRGB(APalette.GetLinRGB(i));
  WriteFilPalette16(ATrailer, positions);
}

}  // namespace CvPlatformAgat
