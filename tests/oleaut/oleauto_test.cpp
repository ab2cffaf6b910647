/*
 * Exercises the string, UTF conversion and variant functions through their public calls, mostly
 * against tables of inputs. Expected texts are kept as UTF-8, turned into BSTRs for the call and
 * turned back for comparison. Conversions often reuse one output variant, so a new result has to
 * replace what the last one left. Strings and variants that a test receives belong to it, and it
 * frees them with SysFreeString or VariantClear.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/oleaut/oleauto.h"

namespace {

TEST(Bstr, KeepsLengthAndEmbeddedZeros) {
  const OLECHAR text[] = {u'a', 0, u'b'};
  // The count is given explicitly, so the zero in the middle does not end the string: 3
  // characters, 6 bytes, and a terminator at b[3] that the length leaves out.
  BSTR b = SysAllocStringLen(text, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 6u);
  EXPECT_EQ(b[2], u'b');
  EXPECT_EQ(b[3], 0);
  SysFreeString(b);

  // A null text yields a null BSTR, and the length and free calls take null as an empty string.
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);

  BSTR blank = SysAllocStringLen(nullptr, 2);  // room for two characters, zeroed
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(SysStringLen(blank), 2u);
  EXPECT_EQ(blank[0], 0);
  SysFreeString(blank);
}

TEST(Utf, ConvertsBothWays) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"Vennora", u"Vennora"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},          // two-byte sequences
      {"\xE2\x82\xAC", u"\u20AC"},                      // three bytes
      {"\xF0\x9F\x93\x88", u"\xD83D\xDCC8"},            // four bytes: a surrogate pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(platform::Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
  // Broken input becomes U+FFFD and never reads past the end.
  EXPECT_EQ(platform::Utf8ToUtf16("a\xC3"), u"a\uFFFD");
  // These three bytes would decode to U+D800, which UTF-8 may not carry, so each byte is replaced
  // on its own.
  EXPECT_EQ(platform::Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  // A high surrogate with no low one after it becomes one U+FFFD (EF BF BD), and the x behind it
  // survives.
  EXPECT_EQ(platform::Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");

  BSTR b = platform::Utf8ToBstr("Graph \xE2\x82\xAC");
  EXPECT_EQ(platform::BstrToUtf8(b), "Graph \xE2\x82\xAC");
  SysFreeString(b);
  EXPECT_EQ(platform::BstrToUtf8(nullptr), "");
}

// Counts references without deleting itself, because the test keeps it on the stack; refs starts
// at 1 for the test's own hold.
struct CountedUnknown : IUnknown {
  ULONG refs = 1;
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
};

TEST(Variant, CopyAndClearOwnWhatTheyHold) {
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  a.vt = VT_BSTR;
  a.bstrVal = platform::Utf8ToBstr("text");
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_EQ(b.vt, VT_BSTR);
  // The pointers must differ: a shared BSTR would be freed with a, and the later read of b would
  // touch freed memory.
  EXPECT_NE(b.bstrVal, a.bstrVal);
  EXPECT_EQ(platform::BstrToUtf8(b.bstrVal), "text");
  EXPECT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(a.vt, VT_EMPTY);
  EXPECT_EQ(platform::BstrToUtf8(b.bstrVal), "text");

  CountedUnknown unknown;
  VARIANT u;
  VariantInit(&u);
  u.vt = VT_UNKNOWN;
  u.punkVal = &unknown;
  ASSERT_EQ(VariantCopy(&b, &u), S_OK);  // also frees b's text
  // Copying an interface pointer shares the object and adds a reference, 1 to 2; clearing b gives
  // it back.
  EXPECT_EQ(unknown.refs, 2u);
  VariantClear(&b);
  EXPECT_EQ(unknown.refs, 1u);
}

TEST(Variant, ChangeTypeConvertsScalarsAndTexts) {
  auto i4 = [](LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
  };
  auto r8 = [](double v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
  };
  VARIANT out;
  VariantInit(&out);

  VARIANT half = r8(2.5);  // rounded half to even
  ASSERT_EQ(VariantChangeType(&out, &half, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 2);
  VARIANT big = i4(40000);
  EXPECT_EQ(VariantChangeType(&out, &big, 0, VT_I2), DISP_E_OVERFLOW);
  VARIANT quarter = r8(0.25);
  ASSERT_EQ(VariantChangeType(&out, &quarter, 0, VT_BSTR), S_OK);
  EXPECT_EQ(platform::BstrToUtf8(out.bstrVal), "0.25");

  struct TextCase {
    const char* text;
    HRESULT hr;
    LONG value;
  };
  // Spaces around a number are ignored and 3.5 goes to the even 4. A number too large for 32 bits
  // is an overflow, whereas text that is no number is a type mismatch.
  const TextCase texts[] = {{" 12 ", S_OK, 12}, {"-7", S_OK, -7}, {"3.5", S_OK, 4},
                            {"x", DISP_E_TYPEMISMATCH, 0}, {"", DISP_E_TYPEMISMATCH, 0},
                            {"99999999999", DISP_E_OVERFLOW, 0}};
  for (const TextCase& c : texts) {
    VARIANT s;
    VariantInit(&s);
    s.vt = VT_BSTR;
    s.bstrVal = platform::Utf8ToBstr(c.text);
    EXPECT_EQ(VariantChangeType(&out, &s, 0, VT_I4), c.hr) << c.text;
    if (c.hr == S_OK) {
      EXPECT_EQ(out.lVal, c.value) << c.text;
    }
    VariantClear(&s);
  }
  VariantClear(&out);
}

// Dates read as a macro shows them; "True" and "False" read as Booleans.
TEST(Variant, ChangeTypeWritesDatesAndReadsBooleanTexts) {
  VARIANT out;
  VariantInit(&out);
  struct DateCase {
    double serial;
    const char* text;
  };
  // The whole part counts days from 12/30/1899 and the fraction is the time of day, added forwards
  // even for negative serials: -1.25 is 12/29/1899 plus 6 hours. A time of exactly zero is left
  // out, and so is the date on day 0. -1.9999999 is a hundredth of a second short of midnight and
  // rounds up, carrying the day to 12/30/1899.
  const DateCase dates[] = {{45123, "7/16/2023"},          {45123.5, "7/16/2023 12:00:00 PM"},
                            {0.75, "6:00:00 PM"},          {0, "12:00:00 AM"},
                            {-1.25, "12/29/1899 6:00:00 AM"}, {45123 + 1.0 / 86400, "7/16/2023 12:00:01 AM"},
                            {-1.9999999, "12/30/1899 12:00:00 AM"}, {45123.9999999, "7/17/2023 12:00:00 AM"}};
  for (const DateCase& c : dates) {
    VARIANT d;
    VariantInit(&d);
    d.vt = VT_DATE;
    d.date = c.serial;
    ASSERT_EQ(VariantChangeType(&out, &d, 0, VT_BSTR), S_OK) << c.text;
    EXPECT_EQ(platform::BstrToUtf8(out.bstrVal), c.text);
  }
  VARIANT far;
  VariantInit(&far);
  far.vt = VT_DATE;
  far.date = 1e10;
  EXPECT_EQ(VariantChangeType(&out, &far, 0, VT_BSTR), DISP_E_OVERFLOW);

  struct BoolCase {
    const char* text;
    HRESULT hr;
    bool value;
  };
  const BoolCase bools[] = {{"True", S_OK, true},   {" false\t", S_OK, false},         {"TRUE", S_OK, true},
                            {"-1", S_OK, true},     {"0", S_OK, false},                {"Truth", DISP_E_TYPEMISMATCH, false},
                            {"", DISP_E_TYPEMISMATCH, false}};
  for (const BoolCase& c : bools) {
    VARIANT s;
    VariantInit(&s);
    s.vt = VT_BSTR;
    s.bstrVal = platform::Utf8ToBstr(c.text);
    EXPECT_EQ(VariantChangeType(&out, &s, 0, VT_BOOL), c.hr) << c.text;
    if (c.hr == S_OK) {
      EXPECT_EQ(out.vt, VT_BOOL) << c.text;
      // VARIANT_TRUE is -1, not 1, so boolVal is compared with the constants.
      EXPECT_EQ(out.boolVal, c.value ? VARIANT_TRUE : VARIANT_FALSE) << c.text;
    }
    VariantClear(&s);
  }
  VariantClear(&out);
}

// Texts of dates and times become date serials: the forms the program
// writes, ISO dates and month names; anything else is a type mismatch.
TEST(Variant, ChangeTypeReadsDateTexts) {
  struct Case {
    const char* text;
    HRESULT hr;
    double serial;
  };
  // Numeric dates are month first, and 13/1/2026 is refused instead of being read the other way
  // round. A bare number is taken as the serial itself. A time alone falls on day 0: 18:30 is 18.5
  // / 24 = 0.7708.
  const Case cases[] = {
      {"1/2/2026", S_OK, 46024},
      {" 7/16/2023 12:00:00 PM ", S_OK, 45123.5},
      {"6:00:00 PM", S_OK, 0.75},
      {"18:30", S_OK, 0.770833333333333},
      {"12:00 AM", S_OK, 0},
      {"12/30/1899", S_OK, 0},
      {"12/29/1899 6:00:00 AM", S_OK, -1.25},
      {"2026-01-02", S_OK, 46024},
      {"2026-01-02 06:00", S_OK, 46024.25},
      {"January 2, 2026", S_OK, 46024},
      {"2 Jan 2026", S_OK, 46024},
      {"1/2/26", S_OK, 46024},
      {"2/29/2024", S_OK, 45351},
      {"45123", S_OK, 45123},
      {"2/30/2026", DISP_E_TYPEMISMATCH, 0},
      {"13/1/2026", DISP_E_TYPEMISMATCH, 0},
      {"25:00", DISP_E_TYPEMISMATCH, 0},
      {"1/2/2026 x", DISP_E_TYPEMISMATCH, 0},
      {"tomorrow", DISP_E_TYPEMISMATCH, 0},
      {"", DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    VARIANT s, out;
    VariantInit(&s);
    VariantInit(&out);
    s.vt = VT_BSTR;
    s.bstrVal = platform::Utf8ToBstr(c.text);
    EXPECT_EQ(VariantChangeType(&out, &s, 0, VT_DATE), c.hr) << c.text;
    if (c.hr == S_OK) {
      EXPECT_EQ(out.vt, VT_DATE) << c.text;
      EXPECT_NEAR(out.date, c.serial, 1e-9) << c.text;
    }
    VariantClear(&s);
    VariantClear(&out);
  }
  // What the program writes reads back to the same serial.
  for (double serial : {45123.0, 45123.5, 0.75, -1.25, 45123 + 1.0 / 86400}) {
    VARIANT d, text, back;
    VariantInit(&d);
    VariantInit(&text);
    VariantInit(&back);
    d.vt = VT_DATE;
    d.date = serial;
    ASSERT_EQ(VariantChangeType(&text, &d, 0, VT_BSTR), S_OK);
    ASSERT_EQ(VariantChangeType(&back, &text, 0, VT_DATE), S_OK) << platform::BstrToUtf8(text.bstrVal);
    // The tolerance of 1e-9 day is under a tenth of a millisecond, far finer than the one-second
    // step of the text.
    EXPECT_NEAR(back.date, serial, 1e-9);
    VariantClear(&text);
  }
}

}  // namespace
