#pragma once
// "ANSI" text of native files is Windows-1252. Every reader turns such text
// into UTF-8 with AnsiToUtf8, and every writer turns UTF-8 back with
// Utf8ToAnsi, so that the two directions agree byte for byte.
#include <cstddef>
#include <string>
#include <string_view>

// Each byte becomes its Windows-1252 character in UTF-8. The five bytes the
// code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1
// control characters of the same number, as the system's conversion does.
// Zero bytes are kept; callers cut strings at their terminator first.
std::string AnsiToUtf8(std::string_view AText);

// Each character becomes its Windows-1252 byte; a character the code page
// lacks, and every malformed UTF-8 sequence, becomes '?'.
std::string Utf8ToAnsi(std::string_view AText);

// The character of well-formed UTF-8 at AIndex (which must lie inside
// AText) into ACode, AIndex moved past it. A malformed sequence answers
// false and moves AIndex by one byte.
bool ReadUtf8Char(std::string_view AText, size_t& AIndex, char32_t& ACode);

// Appends the UTF-8 form of one code point (below 0x110000).
void AppendUtf8(std::string& AOut, char32_t ACode);
