// The DEGAS Elite icon text reader.
#include "platforms/amiga-atari/CvOpenPlatformAtariSTIcon.h"

#include <algorithm>
#include <cstring>

#include "core/CvPictureCodec.h"
#include "platforms/amiga-atari/CvPlatformAtariST.h"

namespace CvOpenPlatformAtariSTIcon {

using CvOpenPlatformAtariST::TCvAtariSTLayout;
using TTag = TCvAtariSTDegasEliteIconTag;

namespace {

// Reads icon pictures stored as C source text. FirstLineLength checks the opening comment line and
// gives the offset where parsing starts. DegasIconTextReader splits the text into tokens:
// ParseHeader reads the #define lines and the array declaration up to its "{", and ReadData reads
// the words that follow. Detect runs both on its own reader to check the whole text, while the
// engine's constructor runs only the header on FReader and the first Load carries that same reader
// on into the data. The words become a big-endian, one-bit interleaved picture for the base
// engine.
constexpr char DegasFirstLine[] = "/* DEGAS Elite Icon Definition */";
constexpr char GemFirstLine[] = "/* GEM Icon Definition: */";
// Longest line SkipLine measures; a longer line is counted as LongestLine + 1.
constexpr int64_t LongestLine = 1024;

bool IsBreak(uint8_t C) { return C == '\r' || C == '\n'; }
bool IsBlank(uint8_t C) { return C == ' ' || C == '\t'; }
bool IsLetter(uint8_t C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsDigit(uint8_t C) { return C >= '0' && C <= '9'; }
bool IsHexDigit(uint8_t C) { return IsDigit(C) || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f'); }

// The length of the first line for the text's first four bytes, or 0.
int64_t FirstLineLength(const TCvByteView& AFile) {
  // The text must run past the 33-character DEGAS line, and the 26-character GEM line needs the
  // same size; the result is the offset where tokens start.
  if (AFile.Size() <= 33) return 0;
  // The four-byte prefix picks which full line is compared; a mismatch in the rest gives 0.
  if (AFile.Matches(0, "/* D", 4))
    return AFile.Matches(0, DegasFirstLine, sizeof(DegasFirstLine) - 1) ? sizeof(DegasFirstLine) - 1 : 0;
  if (AFile.Matches(0, "/* G", 4))
    return AFile.Matches(0, GemFirstLine, sizeof(GemFirstLine) - 1) ? sizeof(GemFirstLine) - 1 : 0;
  return 0;
}

// Leading zeros dropped, one digit kept.
std::string WithoutLeadingZeros(const std::string& ADigits) {
  // Example: "0007" gives "7", "000" gives "0", and an empty string stays empty.
  size_t first = 0;
  while (first + 1 < ADigits.size() && ADigits[first] == '0') ++first;
  return ADigits.substr(first);
}

// True for a name token whose text equals one of ANames exactly, case included.
bool IsName(const TTag& ATag, std::initializer_list<const char*> ANames) {
  if (ATag.Kind != TTag::ikName) return false;
  return std::any_of(ANames.begin(), ANames.end(), [&](const char* AName) { return ATag.Text == AName; });
}

}  // namespace

int64_t ParseIconNumber(const std::string& AText) {
  // A lone "$" has no digits. Any other non-digit, or a hex letter without "$", gives -1 in the
  // loop.
  if (AText.empty() || AText == "$") return -1;
  const bool hex = AText[0] == '$';
  uint64_t value = 0;
  for (size_t i = hex ? 1 : 0; i < AText.size(); ++i) {
    const auto c = uint8_t(AText[i]);
    uint32_t digit = 0;
    if (IsDigit(c)) digit = c - '0';
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return -1;
    // Masked to 32 bits at each step, so longer numbers wrap modulo 2^32; the digit limits in
    // ReadToken keep its tokens within 32 bits. Example: "$1F" gives 1 * 16 + 15 = 31.
    value = (value * (hex ? 16 : 10) + digit) & 0xFFFFFFFFu;
  }
  return int64_t(value);
}

void DegasIconTextReader::Init(const uint8_t* AText, int64_t ASize, int64_t AStart) {
  *this = DegasIconTextReader();
  Text = AText;
  // AStart is clamped into the text so TextLeft is never negative; the line count spans the whole
  // rest until SkipLine measures a line.
  Position = std::clamp<int64_t>(AStart, 0, ASize);
  TextLeft = ASize - Position;
  LineLeft = TextLeft;
}

void DegasIconTextReader::Advance() {
  // No bounds check: every caller tests TextLeft > 0 first. LineLeft stops at 0, which line mode
  // reads as end of line.
  ++Position;
  --TextLeft;
  if (LineLeft > 0) --LineLeft;
}

void DegasIconTextReader::SkipLine() {
  while (TextLeft > 0 && IsBreak(Peek())) Advance();
  int64_t length = 0;
  while (length < TextLeft && length <= LongestLine && !IsBreak(Text[Position + length])) ++length;
  LineLeft = length;
}

void DegasIconTextReader::SkipBlanks() {
  while (TextLeft > 0 && LineLeft > 0 && IsBlank(Peek())) Advance();
}

void DegasIconTextReader::SkipWhiteSpace() {
  while (TextLeft > 0 && (IsBlank(Peek()) || IsBreak(Peek()))) Advance();
}

void DegasIconTextReader::ReadToken(TTag& ATag, bool AFreeMode) {
  ATag.Text.clear();
  // Free mode crosses line breaks; line mode stays inside the measured line and reports its end as
  // ikEndOfLine.
  if (AFreeMode) SkipWhiteSpace();
  else SkipBlanks();
  if (TextLeft <= 0) {
    ATag.Kind = TTag::ikEnd;
    return;
  }
  if (!AFreeMode && LineLeft <= 0) {
    ATag.Kind = TTag::ikEndOfLine;
    return;
  }
  // Characters of this token may not run past the current line in line mode.
  auto more = [&]() { return TextLeft > 0 && (AFreeMode || LineLeft > 0); };
  const uint8_t c = Peek();
  if (IsLetter(c)) {
    while (more() && IsLetter(Peek())) {
      ATag.Text += char(Peek());
      Advance();
    }
    ATag.Kind = TTag::ikName;
    return;
  }
  // A number starts with a digit; "x" or "X" right after it selects hex, and that first digit is
  // not kept.
  if (IsDigit(c)) {
    Advance();
    std::string digits;
    bool hex = false;
    if (more() && (Peek() == 'x' || Peek() == 'X')) {
      hex = true;
      Advance();
      while (more() && IsHexDigit(Peek())) {
        digits += char(Peek());
        Advance();
      }
    } else {
      digits += char(c);
      while (more() && IsDigit(Peek())) {
        digits += char(Peek());
        Advance();
      }
    }
    // After leading zeros are dropped, at most 8 hex or 9 decimal digits are kept, both within 32
    // bits. Example: "0x00FF" keeps "FF" and gives Text "$FF"; "0x" with no hex digit leaves
    // digits empty and gives ikOther.
    digits = WithoutLeadingZeros(digits);
    if (digits.empty() || digits.size() > (hex ? 8u : 9u)) {
      ATag.Kind = TTag::ikOther;
      return;
    }
    ATag.Kind = TTag::ikNumber;
    ATag.Text = hex ? "$" + digits : digits;
    return;
  }
  // Any other character is consumed as a one-character token, so every call moves forward.
  Advance();
  switch (c) {
    case '=': ATag.Kind = TTag::ikEquals; break;
    case ',': ATag.Kind = TTag::ikComma; break;
    case ';': ATag.Kind = TTag::ikSemicolon; break;
    case '[': ATag.Kind = TTag::ikOpenBracket; break;
    case ']': ATag.Kind = TTag::ikCloseBracket; break;
    case '{': ATag.Kind = TTag::ikOpenBrace; break;
    case '}': ATag.Kind = TTag::ikCloseBrace; break;
    default: ATag.Kind = TTag::ikOther; break;
  }
}

bool DegasIconTextReader::ParseHeader() {
  SkipWhiteSpace();
  TTag tag;
  for (;;) {
    SkipLine();
    // Each pass measures one line. The first line that is not longer than 7 characters with
    // "#define" at its start ends the define block, and its characters are left for the
    // declaration tokens.
    if (LineLeft <= 7 || std::memcmp(Text + Position, "#define", 7) != 0) break;
    for (int i = 0; i < 7; ++i) Advance();
    ReadToken(tag, false);
    // Only these three names are accepted; a repeated define overwrites the earlier value.
    int64_t* target = tag.Kind != TTag::ikName ? nullptr
                      : tag.Text == "ICON_W"   ? &IconW
                      : tag.Text == "ICON_H"   ? &IconH
                      : tag.Text == "ICONSIZE" ? &IconSize
                                               : nullptr;
    if (!target) return false;
    ReadToken(tag, false);
    if (tag.Kind != TTag::ikNumber) return false;
    // Stored as a signed 32-bit value: 2^31 or more is not above 0.
    const int64_t value = ParseIconNumber(tag.Text);
    *target = value > 0x7FFFFFFF ? -1 : value;
    ReadToken(tag, false);
    // Nothing may follow the number on a define line.
    if (tag.Kind != TTag::ikEndOfLine) return false;
  }
  if (IconW <= 0 || IconH <= 0 || IconSize <= 0) return false;
  // ICONSIZE must be the word count of the picture, with rows padded to 16 pixels. Example: ICON_W
  // 17 and ICON_H 10 give (17 + 15) / 16 = 2 words per row, so ICONSIZE must be 20.
  if ((IconW + 15) / 16 * IconH != IconSize || !IsPictureSize(IconW, IconH)) return false;
  // Free mode is used from here on; the line count is reset to the whole rest of the text.
  LineLeft = TextLeft;
  ReadToken(tag, true);
  // The expected declaration is int or short, then image or img, then [ICONSIZE] = {, with any
  // white space between the tokens.
  if (!IsName(tag, {"int", "short"})) return false;
  ReadToken(tag, true);
  if (!IsName(tag, {"image", "img"})) return false;
  ReadToken(tag, true);
  if (tag.Kind != TTag::ikOpenBracket) return false;
  ReadToken(tag, true);
  if (!IsName(tag, {"ICONSIZE"})) return false;
  for (const TTag::TKind kind : {TTag::ikCloseBracket, TTag::ikEquals, TTag::ikOpenBrace}) {
    ReadToken(tag, true);
    if (tag.Kind != kind) return false;
  }
  return true;
}

bool DegasIconTextReader::ReadData(const std::function<void(int64_t)>& AHandler) {
  TTag tag;
  // Commas go only between numbers, so a trailing comma before "}" fails.
  for (int64_t i = 1; i <= IconSize; ++i) {
    ReadToken(tag, true);
    if (tag.Kind != TTag::ikNumber) return false;
    const int64_t value = ParseIconNumber(tag.Text);
    // A value that reads as negative in 32 bits is no word.
    if (value < 0 || value > 0x7FFFFFFF) return false;
    // Values are not limited to 16 bits here; Load keeps the low 16.
    if (AHandler) AHandler(value);
    if (i < IconSize) {
      ReadToken(tag, true);
      if (tag.Kind != TTag::ikComma) return false;
    }
  }
  ReadToken(tag, true);
  if (tag.Kind != TTag::ikCloseBrace) return false;
  ReadToken(tag, true);
  return tag.Kind == TTag::ikSemicolon;
}

// ---------------------------------------------------------------------------
// Engine

TCvAtariSTDegasEliteIconEngine::TCvAtariSTDegasEliteIconEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  // 0 means neither known first line was found.
  const int64_t start = FirstLineLength(bytes);
  if (start == 0) RaiseTruncatedData();
  FReader.Init(bytes.Data(), bytes.Size(), start);
  // A failed header is reported as truncated data; on success FReader is left just after the "{"
  // for Load.
  if (!FReader.ParseHeader()) RaiseTruncatedData();
  FWidth = int32_t(FReader.IconW);
  FHeight = int32_t(FReader.IconH);
  // One plane of 16-bit words, read by the base engine in the high-resolution interleaved layout.
  FBits = 1;
  FLayout = TCvAtariSTLayout::alHighInterleaved;
  FFormatName = "DEGAS Elite";
  FSuffix = " icon";
  FDefaultExtension = ".icn";
}

TCvDetectResult TCvAtariSTDegasEliteIconEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  const int64_t start = FirstLineLength(bytes);
  if (start == 0) return {};
  // A separate reader, so detection reads all of the data without an engine.
  DegasIconTextReader reader;
  reader.Init(bytes.Data(), bytes.Size(), start);
  // Detection needs the whole array through "};", unlike the constructor, which stops at "{".
  if (!reader.ParseHeader() || !reader.ReadData(nullptr)) return {};
  return ContentEvidence(ASource, ".icn");
}

std::unique_ptr<TCvBitmap> TCvAtariSTDegasEliteIconEngine::Load() {
  // The first ReadData consumes FReader, so the words are built only once; afterwards FWords is
  // never empty, because of the resize below and IconSize > 0.
  if (FWords.empty()) {
    // The size is checked before memory for the words is reserved.
    CheckPictureSize(FWidth, FHeight);
    FWords.reserve(size_t(FReader.IconSize * 2));
    FReader.ReadData([this](int64_t AValue) {
      // High byte first. Example: 0x12345 keeps 0x2345 and stores 0x23, then 0x45.
      FWords.push_back(uint8_t(AValue >> 8));
      FWords.push_back(uint8_t(AValue));
    });
    // Detect has proved the numbers; a text changed since leaves the rest 0.
    FWords.resize(size_t(FReader.IconSize * 2), 0);
    // FPixelData points into FWords, so FWords must not be resized after this.
    FPixelData = TCvByteView(FWords.data(), int64_t(FWords.size()));
  }
  return TCvAtariSTBaseEngine::Load();
}

}  // namespace CvOpenPlatformAtariSTIcon
