// Windows-1252 text of native files to UTF-8 and back.
#include "core/CvAnsi.h"

#include <gtest/gtest.h>

TEST(CvAnsi, AnsiToUtf8) {
  struct TCase {
    std::string Ansi;
    std::string Utf8;
  };
  const TCase cases[] = {
      {"Plain ASCII", "Plain ASCII"},
      {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},                  // été
      {"\x80", "\xE2\x82\xAC"},                            // euro sign
      {"\x9F", "\xC5\xB8"},                                // Y with diaeresis
      {"\x93q\x94", "\xE2\x80\x9Cq\xE2\x80\x9D"},          // curly quotes
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // unassigned: C1 controls
      {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const TCase& c : cases) EXPECT_EQ(AnsiToUtf8(c.Ansi), c.Utf8);
}

TEST(CvAnsi, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(char(i));
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
}

TEST(CvAnsi, Utf8ToAnsiReplacesWhatTheCodePageLacks) {
  struct TCase {
    std::string Utf8;
    std::string Ansi;
  };
  const TCase cases[] = {
      {"\xD0\x96", "?"},              // Cyrillic Zhe
      {"\xF0\x9F\x98\x80x", "?x"},    // outside the Basic Multilingual Plane
      {"\xC3", "?"},                  // cut short
      {"\xC3\x28", "?("},             // bad continuation
      {"\xC0\xAF", "??"},             // overlong
      {"\xED\xA0\x80", "???"},        // surrogate
      {"\xE2\x82\xAC", "\x80"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Utf8ToAnsi(c.Utf8), c.Ansi) << c.Utf8;
}
