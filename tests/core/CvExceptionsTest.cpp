/*
 * Checks the error helpers, the abort check and rounding: raised errors carry their message or OS
 * code and system text, CheckAbort throws EAbort only for a flag that is set (a null pointer never
 * throws), and CvRound sends exact halves to the even neighbour.
 */
#include "core/CvExceptions.h"
#include "core/CvRound.h"

#include <gtest/gtest.h>

TEST(CvExceptions, InternalErrorCarriesItsMessage) {
  try {
    RaiseInternalError();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Internal error");
  }
}

TEST(CvExceptions, OSErrorsCarryCodeAndSystemText) {
  struct Case { uint32_t code; const char* text; } cases[] = {
    {87, "The parameter is incorrect."},
    {13, "The data is invalid."},
    {86, "The specified network password is not correct."},
  };
  for (const auto& c : cases) {
    try {
      RaiseOSError(c.code);
      FAIL();
    } catch (const EOSError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      EXPECT_EQ(e.Message(), c.text);
    }
  }
}

TEST(CvExceptions, CheckAbortOnlyWhenSet) {
  std::atomic<bool> flag{false};
  EXPECT_NO_THROW(CheckAbort(nullptr));
  EXPECT_NO_THROW(CheckAbort(&flag));
  flag = true;
  EXPECT_THROW(CheckAbort(&flag), EAbort);
}

TEST(CvRound, HalvesGoToTheEvenNeighbour) {
  struct Case { double in; int32_t out; } cases[] = {
    {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {187.516, 188}, {2.4999, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(CvRound(c.in), c.out) << c.in;
  // CvRoundByte clamps to 0..255 and rounds halves the same way, so 254.5 gives the even 254
  // rather than 255.
  EXPECT_EQ(CvRoundByte(-3.0), 0);
  EXPECT_EQ(CvRoundByte(300.0), 255);
  EXPECT_EQ(CvRoundByte(254.5), 254);
}
