/*
 * Checks the Windows-1252 to Unicode mapping and the UTF-8 functions, which must refuse malformed
 * sequences as well as measure good ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/unicode.h"

// Bytes 0x80-0x9F as the standard Windows-1252 table reads them; the five
// unused ones stand for themselves.
TEST(Unicode, Windows1252HighBytes) {
  // Entry i is for byte 0x80 + i: the first, for 0x80, is U+20AC, the euro sign.
  constexpr char32_t kExpected[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  for (int b = 0x80; b < 0xA0; ++b)
    EXPECT_EQ(platform::Windows1252ToUnicode(static_cast<unsigned char>(b)), kExpected[b - 0x80]) << std::hex << b;
  EXPECT_EQ(platform::Windows1252ToUnicode('A'), U'A');
  EXPECT_EQ(platform::Windows1252ToUnicode(0xE9), U'\u00E9');
}

TEST(Unicode, Utf8Sequences) {
  const struct {
    std::string text;
    size_t length;
  } kCases[] = {
      {"", 0},          {"a", 1},
      {"\xC3\xA9", 2},  {"\xE2\x82\xAC", 3},
      {"\xF0\x9F\x98\x80", 4},
      {"\xC3", 0},      // cut short
      {"\xC1\xBF", 0},  // overlong
      {"\xE0\x9F\xBF", 0},
      {"\xED\xA0\x80", 0},  // surrogate
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
      {"\x80", 0},      {"\xF8\x80\x80\x80", 0},
      {"\xC3(", 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(platform::Utf8CharLength(c.text), c.length) << c.text;
    // The added x keeps the empty case valid; after a cut-short sequence such as C3 it stands
    // where a continuation byte must, so the text is still refused.
    EXPECT_EQ(platform::IsUtf8(c.text + "x"), c.length > 0 || c.text.empty()) << c.text;
  }
  EXPECT_TRUE(platform::IsUtf8(std::string("a\0b", 3)));
  // The length goes by the first byte alone; bytes that cannot lead, such as 0x80 and 0xF8, give
  // 1, not 0.
  EXPECT_EQ(platform::Utf8SequenceLength('a'), 1u);
  EXPECT_EQ(platform::Utf8SequenceLength(0x80), 1u);
  EXPECT_EQ(platform::Utf8SequenceLength(0xC3), 2u);
  EXPECT_EQ(platform::Utf8SequenceLength(0xE2), 3u);
  EXPECT_EQ(platform::Utf8SequenceLength(0xF0), 4u);
  EXPECT_EQ(platform::Utf8SequenceLength(0xF8), 1u);
}
