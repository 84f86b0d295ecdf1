/*
 * Converts between code page 932 text and UTF-8 one character at a time. Each converter walks its
 * input, copies ASCII bytes straight through, and hands each other character's bytes to one TIconv
 * handle made for that call, writing '?' when iconv rejects the character. Cp932CharLength decides
 * where each code page 932 character ends, both for the conversion and for Cp932Prefix's
 * byte-limited cut.
 */
#include "core/CvCp932.h"

#include <iconv.h>

#include <cerrno>

#include "core/CvAnsi.h"

namespace {

// One conversion direction of iconv, closed on destruction. A handle keeps
// shift state, so every call of the converters makes its own.
class TIconv {
public:
  TIconv(const char* ATo, const char* AFrom) : FHandle(iconv_open(ATo, AFrom)) {}
  ~TIconv() {
    if (Valid()) iconv_close(FHandle);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;

  bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

  // The whole of AChar converted and appended to AOut; false (AOut
  // unchanged) when any of it has no mapping.
  bool Append(std::string_view AChar, std::string& AOut) {
    if (!Valid()) return false;
    // Resets the handle's shift state so that the previous character, even a failed one, cannot
    // affect this one.
    iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* in = const_cast<char*>(AChar.data());
    size_t inLeft = AChar.size();
    char* out = buffer;
    size_t outLeft = sizeof(buffer);
    // A conversion error or unread input rejects the character; output went only to the local
    // buffer, so AOut is untouched.
    if (iconv(FHandle, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
    // Flushes any final shift sequence into the buffer before the bytes are appended.
    if (iconv(FHandle, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) return false;
    AOut.append(buffer, size_t(out - buffer));
    return true;
  }

private:
  iconv_t FHandle;
};

}  // namespace

size_t Cp932CharLength(unsigned char ALead) {
  return (ALead >= 0x81 && ALead <= 0x9F) || (ALead >= 0xE0 && ALead <= 0xFC) ? 2 : 1;
}

std::string Cp932ToUtf8(std::string_view AText) {
  // If iconv_open fails, Append returns false for every character, so every non-ASCII character
  // becomes '?'.
  TIconv converter("UTF-8", "CP932");
  std::string result;
  result.reserve(AText.size());
  size_t i = 0;
  while (i < AText.size()) {
    const auto lead = static_cast<unsigned char>(AText[i]);
    if (lead < 0x80) {
      result.push_back(char(lead));
      ++i;
      continue;
    }
    const size_t length = Cp932CharLength(lead);
    // A lead byte in the last position has no second byte: one '?' is written and the loop ends.
    if (i + length > AText.size()) {
      result.push_back('?');
      break;
    }
    if (!converter.Append(AText.substr(i, length), result)) result.push_back('?');
    i += length;
  }
  return result;
}

std::string Utf8ToCp932(std::string_view AText) {
  TIconv converter("CP932", "UTF-8");
  std::string result;
  result.reserve(AText.size());
  size_t i = 0;
  while (i < AText.size()) {
    const size_t start = i;
    char32_t code;
    if (!ReadUtf8Char(AText, i, code)) {
      result.push_back('?');
      continue;
    }
    if (code < 0x80) {
      result.push_back(char(code));
      continue;
    }
    // The whole UTF-8 sequence, from start to where ReadUtf8Char left i, goes to iconv as one
    // character.
    if (!converter.Append(AText.substr(start, i - start), result)) result.push_back('?');
  }
  return result;
}

std::string_view Cp932Prefix(std::string_view AText, size_t AMaxBytes) {
  size_t end = 0;
  while (end < AText.size()) {
    const size_t length = Cp932CharLength(static_cast<unsigned char>(AText[end]));
    // Stops at the first character that would pass AMaxBytes or the text's end: 'A' then a
    // two-byte character with AMaxBytes 2 gives "A", and a lone trailing lead byte is dropped.
    if (end + length > AMaxBytes || end + length > AText.size()) break;
    end += length;
  }
  return AText.substr(0, end);
}
