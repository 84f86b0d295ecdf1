#pragma once
// Text of Japanese formats (the MAG user name and comment) is code page 932,
// Shift JIS as Windows extends it. Readers turn it into UTF-8 with
// Cp932ToUtf8, writers turn UTF-8 back with Utf8ToCp932; the system's iconv
// does the mapping, one character at a time, so that a character it cannot
// map spoils nothing around it.
#include <cstddef>
#include <string>
#include <string_view>

// Bytes of the code-page-932 character that starts with ALead: 2 for the
// lead bytes 0x81..0x9F and 0xE0..0xFC, else 1.
size_t Cp932CharLength(unsigned char ALead);

// Each character becomes UTF-8; a character without a mapping, and a lead
// byte without its second byte, becomes '?'. Zero bytes are kept.
std::string Cp932ToUtf8(std::string_view AText);

// Each character becomes its code-page-932 bytes; a character the code page
// lacks, and every malformed UTF-8 sequence, becomes '?'.
std::string Utf8ToCp932(std::string_view AText);

// The longest prefix of code-page-932 text AText of at most AMaxBytes bytes
// that ends on a character boundary: a double-byte character is never split.
std::string_view Cp932Prefix(std::string_view AText, size_t AMaxBytes);
