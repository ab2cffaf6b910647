/*
 * Runs four number formatters over one table and compares the text and, where there is one, the
 * result code. Format() picks the formatter from a row's kind and hands it the row's value, size,
 * digits and flags. The later tests install a scoped locale and check that the decimal separator,
 * leading zero and list separator follow it, through the formatters and through the separator
 * calls.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "foundation/NumberFormat.h"
#include "platform/core/locale.h"

namespace {

enum Kind { Fixed, Sci, Compact, General };

struct Case {
  Kind kind;
  double value;
  int digits;
  uint32_t flags;
  const char* text;
  int code;  // -1: no code (compact scientific)
  int size = 23;
};

std::string Format(const Case& c, int* code) {
  // Larger than the sizes in the table (23, 10 and 12): the formatter is told c.size, and the text
  // has to fit that, terminator included.
  char buf[64];
  switch (c.kind) {
    case Fixed: *code = FormatFixed(c.value, buf, c.size, c.digits, c.flags); break;
    case Sci: *code = FormatScientific(c.value, buf, c.size, c.digits, c.flags); break;
    case Compact:
      FormatCompactScientific(c.value, buf, c.size, c.digits, c.flags);
      *code = -1;
      break;
    case General: *code = FormatGeneral(c.value, buf, c.size, c.digits, c.flags); break;
  }
  return buf;
}

TEST(NumberFormat, Texts) {
  const double inf = std::numeric_limits<double>::infinity();
  // Both values are NaNs, which no ordinary comparison can tell apart, so they are built from
  // exact bit patterns; the rows expect a different text for each.
  const double missing = std::bit_cast<double>(~uint64_t{0});
  const double indefinite = std::bit_cast<double>(uint64_t{0xFFF8000000000000});
  // A text that does not fit becomes '#' over the whole size less the terminator. With size 10,
  // 123456789 fits and 1234567890 gives nine marks and code 2. With the default 23, the 22
  // characters of 1.234567890123457e+100 fit, but a sign makes them 23 and the text fails.
  // Rounding can carry: 9.6 with no digits becomes 1e+1, and 9.9999e-5 in engineering form
  // 100.0e-6. In fixed form, 0.004 at two digits rounds to zero and gives marks and code 1;
  // kFormatZeroWhenTooSmall puts 0.00 in place of such marks.
  const Case cases[] = {
      {Fixed, 3.14159, 2, 0, "3.14", 0},
      {Fixed, 3.14159, 2, kFormatShowPlus, "+3.14", 0},
      {Fixed, -0.5, 1, 0, "-0.5", 0},
      {Fixed, 0.0001, 2, 0, "######################", 1},
      {Fixed, 0.0001, 2, kFormatZeroWhenTooSmall, "0.00", 1},
      {Fixed, 0.004, 2, 0, "######################", 1},
      {Fixed, 0.005, 2, 0, "0.01", 0},
      {Fixed, 9.996, 2, 0, "10.00", 0},
      {Fixed, 0.001234, 6, 0, "0.001234", 4},
      {Fixed, 1e20, 2, 0, "#########", 2, 10},
      {Fixed, 0, 3, 0, "0.000", 0},
      {Fixed, 12345, 0, 0, "12345", 0},
      {Fixed, 2.5, 0, 0, "3", 0},
      {Fixed, -1234.5678, 2, 0, "-1234.57", 0},
      {Sci, 123456, 2, 0, "1.23e+5", 0},
      {Sci, 123456, 2, kFormatUpperExponent, "1.23E+5", 0},
      {Sci, 123456, 2, kFormatEngineering, "123.5e+3", 0},
      {Sci, 9.6, 0, 0, "1e+1", 0},
      {Sci, 0, 2, 0, "0.000", 0},
      {Sci, 1000, 2, 0, "1.00e+3", 0},
      {Sci, 0.00123, 1, 0, "1.2e-3", 0},
      {Sci, 9.9999e-5, 1, kFormatEngineering, "100.0e-6", 0},
      {Sci, 1e300, 3, 0, "1.000e+300", 0},
      {Sci, 4.9e-324, 1, 0, "4.9e-324", 0},
      {Sci, -2.5, 1, 0, "-2.5e+0", 0},
      {Sci, 123456, 15, 0, "###########", 2, 12},
      {Compact, 1.5, 4, 0, "1.5e+0", -1},
      {Compact, 2e-7, 4, 0, "2e-7", -1},
      {General, 2.5, 4, 0, "2.5", 0},
      {General, 3, 4, 0, "3", 0},
      {General, 1e-7, 4, 0, "1e-7", 1},
      {General, 1e-7, 4, kFormatZeroWhenTooSmall, "1e-7", 1},
      {General, 1234567890123.0, 2, 0, "1234567890123", 0},
      {General, 1234567890123.0, 10, 0, "1.2345678901e+12", 2},
      {General, 12345.678, 12, 0, "12345.678", 0},
      {General, 1e17, 4, 0, "1e+17", 2},
      {General, 0.001234, 6, 0, "1.234e-3", 4},
      // More decimals than a double has digits: 17 significant digits at most.
      {General, 314.15926535897933, 30, 0, "314.15926535897933", 0},
      {General, 1234.5, 40, 0, "1234.5", 0},
      // Halves round up from the binary value scaled by powers of ten: 1.005
      // lies just below its half there, 2.675 scales to the half itself.
      {Fixed, 1.005, 2, 0, "1.00", 0},
      {Fixed, -1.005, 2, 0, "-1.00", 0},
      {Fixed, 2.675, 2, 0, "2.68", 0},
      {Fixed, 2.5, 0, 0, "3", 0},
      {Fixed, 0.125, 2, 0, "0.13", 0},
      {General, 0.1, 20, 0, "0.1", 0},
      {Fixed, inf, 2, 0, "+Inf", 3},
      {Sci, -inf, 2, 0, "-Inf", 3},
      {General, missing, 2, 0, "N.a.N.", 3},
      {General, indefinite, 2, 0, "Indefinite", 3},
      {Compact, inf, 2, 0, "+Inf", -1},
      // A number is never cut to the buffer: a cut would show another value.
      {Fixed, 1234567890, 0, 0, "#########", 2, 10},
      {Fixed, -12345678.9, 1, 0, "#########", 2, 10},
      {Fixed, 123456789, 0, 0, "123456789", 0, 10},
      {Sci, -1.2345678901234567e100, 15, 0, "######################", 2},
      {Sci, 1.2345678901234567e100, 15, kFormatShowPlus, "######################", 2},
      {Sci, 1.2345678901234567e100, 15, 0, "1.234567890123457e+100", 0},
      {Compact, -1.5e100, 15, 0, "-1.5e+100", -1},
      {General, -1.5e-100, 15, kFormatZeroWhenTooSmall, "-1.5e-100", 1},
      {General, -2.5e200, 15, 0, "-2.5e+200", 2},
  };
  for (const Case& c : cases) {
    int code = 0;
    std::string text = Format(c, &code);
    EXPECT_EQ(text, c.text) << "kind " << c.kind << " value " << c.value << " digits " << c.digits;
    if (c.code >= 0) {
      EXPECT_EQ(code, c.code) << c.text;
    }
  }
  EXPECT_EQ(FormatGeneral(2.5, nullptr, 23, 4, 0), kFormatDone) << "no buffer: nothing written or read back";
}

TEST(NumberFormat, FollowsTheIntlSettings) {
  platform::LocaleInfo l;
  l.decimalSeparator = ",";
  l.leadingZero = 0;
  l.listSeparator = ";";
  platform::ScopedLocale scope(l);
  char buf[32];
  FormatFixed(1.5, buf, sizeof buf, 1, 0);
  EXPECT_STREQ(buf, "1,5");
  // With leadingZero at 0 the zero before the separator is dropped, but the sign stays.
  FormatFixed(-0.5, buf, sizeof buf, 1, 0);
  EXPECT_STREQ(buf, "-,5");
  FormatGeneralDefault(2.25, buf, sizeof buf, 4);
  EXPECT_STREQ(buf, "2,25");
  EXPECT_EQ(GetDecimalSeparator(buf, sizeof buf), ',');
  EXPECT_EQ(GetListSeparator(nullptr, 0), ';');
}

TEST(NumberFormat, Separators) {
  platform::LocaleInfo l;
  l.decimalSeparator = "<->";
  platform::ScopedLocale scope(l);
  char buf[8];
  // A separator of three characters has no single character to return, so the result is 0, yet the
  // buffer still receives the whole text.
  EXPECT_EQ(GetDecimalSeparator(buf, sizeof buf), 0) << "not one character";
  EXPECT_STREQ(buf, "<->");
  l.hasIntlSection = false;
  // Goes on top of the first scope and ends before it. l still holds "<->", but the expected point
  // shows that it is ignored once hasIntlSection is false.
  platform::ScopedLocale none(l);
  EXPECT_EQ(GetListSeparator(buf, sizeof buf), '.') << "without [Intl] both default to a point";
  EXPECT_EQ(GetDecimalSeparator(nullptr, 0), '.');
}

}  // namespace
