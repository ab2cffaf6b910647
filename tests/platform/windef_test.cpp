/*
 * Checks that words and colours pack low part first, with red in the lowest byte.
 */
#include <gtest/gtest.h>

#include "platform/core/windef.h"

TEST(WinDef, WordAndColourPacking) {
  EXPECT_EQ(LOWORD(0x12345678u), 0x5678);
  EXPECT_EQ(HIWORD(0x12345678u), 0x1234);
  EXPECT_EQ(MAKELONG(0x5678, 0x1234), 0x12345678u);
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}
