/*
 * Converts text between Windows-1252 bytes and UTF-8. Bytes below 0x80 and from 0xA0 to 0xFF equal
 * their code point, and the bytes 0x80 to 0x9F go through the 32-entry table, in both directions.
 * AnsiToUtf8 encodes each byte with AppendUtf8. Utf8ToAnsi decodes with ReadUtf8Char and maps each
 * code point back with AnsiByteOf, writing '?' wherever either step fails.
 */
#include "core/CvAnsi.h"

#include <array>
#include <cstdint>

namespace {

// Code points of the bytes 0x80..0x9F; the others equal their byte value.
constexpr std::array<char32_t, 32> CvCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// The Windows-1252 byte of a code point, or -1.
int AnsiByteOf(char32_t ACode) {
  // Code points 0x80 to 0x9F are left out of this shortcut, so they are looked up in the table.
  // Code point 0x81 is found at index 1 and gives byte 0x81, so the unassigned bytes survive a
  // round trip.
  if (ACode < 0x80 || (ACode >= 0xA0 && ACode <= 0xFF)) return int(ACode);
  for (size_t i = 0; i < CvCp1252High.size(); ++i)
    if (CvCp1252High[i] == ACode) return int(0x80 + i);
  return -1;
}

}  // namespace

// The length is chosen by range. For example, U+00E9 is below 0x800 and gives 0xC3 (0xC0 | 3) and
// then 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& AOut, char32_t ACode) {
  if (ACode < 0x80) {
    AOut.push_back(char(ACode));
  } else if (ACode < 0x800) {
    AOut.push_back(char(0xC0 | (ACode >> 6)));
    AOut.push_back(char(0x80 | (ACode & 0x3F)));
  } else if (ACode < 0x10000) {
    AOut.push_back(char(0xE0 | (ACode >> 12)));
    AOut.push_back(char(0x80 | ((ACode >> 6) & 0x3F)));
    AOut.push_back(char(0x80 | (ACode & 0x3F)));
  } else {
    AOut.push_back(char(0xF0 | (ACode >> 18)));
    AOut.push_back(char(0x80 | ((ACode >> 12) & 0x3F)));
    AOut.push_back(char(0x80 | ((ACode >> 6) & 0x3F)));
    AOut.push_back(char(0x80 | (ACode & 0x3F)));
  }
}

std::string AnsiToUtf8(std::string_view AText) {
  std::string result;
  // The input size is only a lower bound: each byte at or above 0x80 takes two or three bytes of
  // output.
  result.reserve(AText.size());
  for (const char c : AText) {
    const uint8_t b = uint8_t(c);
    // A byte from 0x80 to 0x9F indexes the table at b - 0x80, so 0x80 reads entry 0.
    AppendUtf8(result, b >= 0x80 && b < 0xA0 ? CvCp1252High[b - 0x80] : char32_t(b));
  }
  return result;
}

bool ReadUtf8Char(std::string_view AText, size_t& AIndex, char32_t& ACode) {
  // No bounds check happens here; the caller keeps AIndex below AText.size().
  const uint8_t lead = uint8_t(AText[AIndex]);
  int length;
  char32_t code;
  if (lead < 0x80) {
    length = 1;
    code = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    ++AIndex;
    return false;
  }
  // A sequence cut off by the end of the text is malformed.
  bool valid = AIndex + size_t(length) <= AText.size();
  for (int k = 1; valid && k < length; ++k) {
    const uint8_t next = uint8_t(AText[AIndex + size_t(k)]);
    if ((next & 0xC0) != 0x80) valid = false;
    else code = (code << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed.
  if (valid && ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
                (length == 4 && (code < 0x10000 || code > 0x10FFFF))))
    valid = false;
  // Only one byte is skipped, so the next byte is examined again as a possible lead. For example,
  // "\xC3A" gives a failure and then 'A'.
  if (!valid) {
    ++AIndex;
    return false;
  }
  ACode = code;
  AIndex += size_t(length);
  return true;
}

std::string Utf8ToAnsi(std::string_view AText) {
  std::string result;
  result.reserve(AText.size());
  size_t i = 0;
  while (i < AText.size()) {
    char32_t code;
    // Each failure gives one '?'. For example, a trailing 0xE2 0x82 gives two: the first fails as
    // truncated, and the second fails as a bare continuation byte.
    if (!ReadUtf8Char(AText, i, code)) {
      result.push_back('?');
      continue;
    }
    // A code point with no Windows-1252 byte, such as U+0100, becomes '?'.
    const int b = AnsiByteOf(code);
    result.push_back(b < 0 ? '?' : char(b));
  }
  return result;
}
