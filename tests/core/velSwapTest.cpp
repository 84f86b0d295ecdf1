// The byte swaps are header-only and Qt-free, so their test runs with the core tests.
#include "shell/velSwap.h"

#include <gtest/gtest.h>

TEST(velSwap, Swap16ExchangesTheBytes) {
  static_assert(Swap16(0x1234) == 0x3412);
  EXPECT_EQ(Swap16(0x00FF), 0xFF00);
  EXPECT_EQ(Swap16(Swap16(0xBEEF)), 0xBEEF);
}

TEST(velSwap, Swap32ReversesTheBytes) {
  static_assert(Swap32(0x12345678u) == 0x78563412u);
  EXPECT_EQ(Swap32(0x000000FFu), 0xFF000000u);
  EXPECT_EQ(Swap32(Swap32(0xDEADBEEFu)), 0xDEADBEEFu);
}
