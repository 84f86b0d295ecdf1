// The code page 932 converter of the Japanese text fields.
#include <gtest/gtest.h>

#include <string>

#include "core/CvCp932.h"

namespace {

TEST(Cp932, BothDirections) {
  struct TCase {
    std::string Utf8;
    std::string Cp932;
  };
  for (const TCase& c : {
           TCase{"Plain ASCII ~\\", "Plain ASCII ~\\"},
           TCase{"\xE8\xAC\x8E", "\x93\xE4"},                        // 謎
           TCase{"\xE6\xBC\xA2\xE5\xAD\x97", "\x8A\xBF\x8E\x9A"},    // 漢字
           TCase{"\xEF\xBD\xB1", "\xB1"},                            // half-width katakana A
           TCase{std::string("a\0b", 3), std::string("a\0b", 3)},
       }) {
    SCOPED_TRACE(c.Utf8);
    EXPECT_EQ(Utf8ToCp932(c.Utf8), c.Cp932);
    EXPECT_EQ(Cp932ToUtf8(c.Cp932), c.Utf8);
  }
}

TEST(Cp932, WhatCannotBeMappedBecomesAQuestionMark) {
  EXPECT_EQ(Utf8ToCp932("a\xE2\x82\xAC" "b"), "a?b");      // the euro sign is not in the code page
  EXPECT_EQ(Utf8ToCp932("a\xC3" "b"), "a?b");             // malformed UTF-8
  EXPECT_EQ(Cp932ToUtf8("a\x93"), "a?");                   // a lead byte without its second byte
  EXPECT_EQ(Cp932ToUtf8("\x85\x40" "z"), "?z");            // an unassigned double-byte code
}

TEST(Cp932, PrefixNeverSplitsACharacter) {
  const std::string text = "AB\x8A\xBF" "C";
  EXPECT_EQ(Cp932Prefix(text, 2), "AB");
  EXPECT_EQ(Cp932Prefix(text, 3), "AB");
  EXPECT_EQ(Cp932Prefix(text, 4), "AB\x8A\xBF");
  EXPECT_EQ(Cp932Prefix(text, 10), text);
}

}  // namespace
