#pragma once
// DEGAS Elite and GEM resource-tool icons saved as C source text: a comment
// line, #define lines giving ICON_W, ICON_H and ICONSIZE, and an array of
// 16-bit words, shown as a one-bit picture.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"

namespace CvOpenPlatformAtariSTIcon {

using CvOpenPlatformAtariST::TCvAtariSTBaseEngine;

// One token of the icon text.
struct TCvAtariSTDegasEliteIconTag {
  enum TKind : uint8_t {
    ikEnd = 0,        // end of the text
    ikEndOfLine = 1,  // end of the current line (line mode only)
    ikName = 2,       // letters and underscores
    ikNumber = 3,     // decimal digits, or "$" and hexadecimal digits
    ikEquals = 4,
    ikComma = 5,
    ikSemicolon = 6,
    ikOpenBracket = 7,
    ikCloseBracket = 8,
    ikOpenBrace = 9,
    ikCloseBrace = 10,
    ikOther = 11,  // anything else, or a malformed number
  };
  TKind Kind = ikEnd;
  std::string Text;
};

// The value of a number token's text (unsigned 32 bits), or -1.
int64_t ParseIconNumber(const std::string& AText);

// A tokenizer over the text with a current line; every read stays inside
// the text.
struct DegasIconTextReader {
  const uint8_t* Text = nullptr;
  int64_t Position = 0;
  int64_t TextLeft = 0;  // characters left in the text
  int64_t LineLeft = 0;  // characters left in the current line
  int64_t IconW = -1;
  int64_t IconH = -1;
  int64_t IconSize = -1;

  void Init(const uint8_t* AText, int64_t ASize, int64_t AStart);
  // Skips line breaks, then measures the line up to the next break (a line
  // over 1024 characters counts as 1025).
  void SkipLine();
  // Spaces and tabs of the current line.
  void SkipBlanks();
  // Spaces, tabs and line breaks.
  void SkipWhiteSpace();
  void ReadToken(TCvAtariSTDegasEliteIconTag& ATag, bool AFreeMode);
  // The define lines and the array declaration up to its "{".
  bool ParseHeader();
  // ICONSIZE numbers 0 .. 2^31 - 1 separated by commas, then "}" and ";";
  // each number goes to AHandler when there is one.
  bool ReadData(const std::function<void(int64_t)>& AHandler);

private:
  uint8_t Peek() const { return Text[Position]; }
  void Advance();
};

class TCvAtariSTDegasEliteIconEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTDegasEliteIconEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  DegasIconTextReader FReader;  // positioned after the "{" until the first Load
  std::vector<uint8_t> FWords;  // big-endian words; empty until the first Load
};

}  // namespace CvOpenPlatformAtariSTIcon
