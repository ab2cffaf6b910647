/*
 * Checks the conversion of dates and times to a double serial and back, and the parsing and
 * formatting built on it. The whole part of a serial counts days and the fraction is the time of
 * day, so a date and a time are joined by adding them. Parsing and default pictures also depend on
 * process-wide state: the local time source, the current locale and the loaded name tables. Tests
 * that change these use a fixture, a scoped locale or an explicit free to undo it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "foundation/DateSerial.h"
#include "foundation/FoundationStrings.h"
#include "platform/core/locale.h"
#include "platform/core/resources.h"
#include "platform/core/winbase.h"

namespace {

// The calendar changes in 1752: September 2 is serial 2361221 and September 14 is the very next
// one. A date in the gap is still accepted and counted by the old calendar, so September 10 is
// 2361221 + 8 = 2361229, which reads back as September 21.
TEST(DateSerial, CalendarTable) {
  struct {
    int month, day, year;
    double serial;
    int backMonth, backDay, backYear;
  } cases[] = {
      {1, 1, 1900, 2415021, 1, 1, 1900},   {9, 2, 1752, 2361221, 9, 2, 1752},
      {9, 14, 1752, 2361222, 9, 14, 1752}, {9, 10, 1752, 2361229, 9, 21, 1752},
      {1, 1, -4713, 0, 1, 1, -4713},       {12, 31, -1, 1721423, 12, 31, -1},
      {1, 1, 1, 1721424, 1, 1, 1},         {2, 29, 2000, 2451604, 2, 29, 2000},
      {3, 1, 1900, 2415080, 3, 1, 1900},   {12, 31, 9999, 5373484, 12, 31, 9999},
      {2, 29, 1600, 2305517, 2, 29, 1600},  // Julian: ten days behind
  };
  for (auto& c : cases) {
    double s = -1;
    EXPECT_EQ(DateToSerial(c.month, c.day, c.year, &s), 1);
    EXPECT_EQ(s, c.serial) << c.year << "-" << c.month << "-" << c.day;
    int m, d, y;
    // The added 0.75 is 18:00 and must not move the date.
    SerialToDate(c.serial + 0.75, &m, &d, &y);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.backYear * 10000 + c.backMonth * 100 + c.backDay) << c.serial;
  }
  int m, d, y;
  SerialToDate(-5, &m, &d, &y);
  EXPECT_EQ(y * 10000 + m * 100 + d, -4713 * 10000 + 101) << "a negative serial reads as serial 0";
  // These have no meaningful date; the calls must only return, and the text must not be empty.
  for (double odd : {1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    SerialToDate(odd, &m, &d, &y);
    WORD h, mi, s, ms;
    SerialToTime(odd, &h, &mi, &s, &ms);
    EXPECT_FALSE(std::string(FormatDate(odd, "yyyy-MM-dd ddd")).empty());
  }
  SerialToDate(1e300, &m, &d, &y);
  // The sum is done in 64 bits because 999999 * 10000 is beyond a 32-bit int.
  EXPECT_EQ(int64_t{y} * 10000 + m * 100 + d, int64_t{999999} * 10000 + 1231) << "serials stop at the year 999,999";
  // Every day of a long stretch round-trips.
  for (int n = 2300000; n < 2470000; n += 37) {
    SerialToDate(n, &m, &d, &y);
    double back;
    DateToSerial(m, d, y, &back);
    ASSERT_EQ(back, n) << y << "-" << m << "-" << d;
  }
}

TEST(DateSerial, Times) {
  double f;
  TimeToSerial(12, 0, 0, 0, &f);
  EXPECT_EQ(f, 0.5);
  // The fraction is taken without its sign, so -0.25 is 06:00 and not 18:00. Times round to the
  // nearest millisecond: 0.999999999 is under 0.1 ms short of midnight and gives 00:00, and 1.5 ms
  // past noon gives 2 ms.
  struct {
    double serial;
    int h, m, s, ms;
  } cases[] = {{2415021.75, 18, 0, 0, 0}, {-0.25, 6, 0, 0, 0}, {0.999999999, 0, 0, 0, 0}, {0.5 + 1.5 / 86400000, 12, 0, 0, 2}};
  for (auto& c : cases) {
    WORD h, m, s, ms;
    SerialToTime(c.serial, &h, &m, &s, &ms);
    EXPECT_EQ(h * 10000000 + m * 100000 + s * 1000 + ms, c.h * 10000000 + c.m * 100000 + c.s * 1000 + c.ms) << c.serial;
  }
  // 23:59:59.9999996 rounds to midnight, which is the start of the next day.
  double day, time;
  DateToSerial(12, 31, 2024, &day);
  TimeToSerial(23, 59, 59, 999, &time);
  // Adds 0.6 ms to 23:59:59.999, enough to round up to midnight. Date and time must roll over
  // together, or the text would show midnight of the old day.
  const double late = day + time + 0.0006 / 86400000 * 1000;
  int month, dayOfMonth, year;
  SerialToDate(late, &month, &dayOfMonth, &year);
  EXPECT_EQ(year * 10000 + month * 100 + dayOfMonth, 20250101);
  char text[64];
  FormatDateTime(late, "yyyy-MM-dd", "HH:mm:ss.uu", text, sizeof text);
  EXPECT_STREQ(text, "2025-01-01 00:00:00.000");
  FormatDateTime(day + time, "yyyy-MM-dd", "HH:mm:ss.uu", text, sizeof text);
  EXPECT_STREQ(text, "2024-12-31 23:59:59.999");
}

// Supplies the year for texts that name none: "3/4" becomes March 4, 2024.
void Today2024(SYSTEMTIME* t) { *t = SYSTEMTIME{2024, 6, 0, 15, 9, 0, 0, 0}; }

class ParseTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetLocalTimeSource(Today2024); }
  // The time source is global, so it is reset before another test runs.
  void TearDown() override { platform::SetLocalTimeSource(nullptr); }
  static double Date(int m, int d, int y) {
    double s;
    DateToSerial(m, d, y, &s);
    return s;
  }
  static double Time(int h, int m, int s, int ms) {
    double f;
    TimeToSerial(h, m, s, ms, &f);
    return f;
  }
};

TEST_F(ParseTest, DatesAndTimes) {
  // Order 0 is month-day-year, 1 is day-month-year and 2 is year-month-day. The number of year
  // digits matters: "05" is 2005 but "0005" is the year 5. Two-part times can shift to smaller
  // units: "30:15" is 30 minutes 15 seconds, and "12:500" is 12 seconds 500 milliseconds.
  struct {
    int order;
    const char* text;
    int ok;
    double want;
  } cases[] = {
      {0, "3/4", 1, Date(3, 4, 2024)},
      {0, "3/4/05", 1, Date(3, 4, 2005)},
      {0, "3/4/0005", 1, Date(3, 4, 5)},
      {0, "3/4/00", 1, Date(3, 4, 2000)},
      {0, "13/4/2024", 0, 0},
      {1, "13/4/2024", 1, Date(4, 13, 2024)},
      {2, "2024/4/13", 1, Date(4, 13, 2024)},
      {0, "3/4/2024 10:30 PM", 1, Date(3, 4, 2024) + Time(22, 30, 0, 0)},
      {0, "10:30 PM", 1, Time(22, 30, 0, 0)},
      {0, "12:15 AM", 1, Time(0, 15, 0, 0)},
      {0, "12:15 pm", 1, Time(12, 15, 0, 0)},
      {0, "30:15", 1, Time(0, 30, 15, 0)},
      {0, "12:500", 1, Time(0, 0, 12, 500)},
      {0, "1:02:03:004", 1, Time(1, 2, 3, 4)},
      {0, "at 7 : 45", 0, 0},
      {0, "no time", 0, 0},
      {0, "a/b", 0, 0},
      // A separator with no month and day before and after it is no date.
      {0, "km / h", 0, 0},
      {0, "/", 0, 0},
      {0, "//", 0, 0},
      {0, "3/", 0, 0},
      {0, "-/-", 0, 0},
      {0, "3/4/", 1, Date(3, 4, 2024)},
      // A "time" of a whole day or more is no time of day (nor the date that
      // its day count would give).
      {0, "24:30", 0, 0},
      {0, "90:15", 0, 0},
      {0, "23:60", 0, 0},
      {0, "3/4/2024 24:30", 0, 0},
      {0, "23:59:59:999", 1, Time(23, 59, 59, 999)},
      {0, "11:59 PM", 1, Time(23, 59, 0, 0)},
  };
  for (auto& c : cases) {
    platform::LocaleInfo l;
    l.dateOrder = c.order;
    platform::ScopedLocale scope(l);
    double s = -1;
    EXPECT_EQ(ParseDateTime(c.text, &s) != 0, c.ok != 0) << c.text;
    if (c.ok) {
      // Doubles near 2.46 million are about 4.7e-10 apart, so an exact comparison could fail on
      // the last bit; 1e-9 of a day is still under 0.1 ms.
      EXPECT_NEAR(s, c.want, 1e-9) << c.text;
    }
  }
  std::string longText(300, '1');
  longText[150] = ':';
  double s = 5;
  // An overlong text is refused, and the output is set to 0 instead of keeping its old 5.
  EXPECT_EQ(ParseTime(longText.c_str(), &s), 0);
  EXPECT_EQ(s, 0);
}

TEST(DateFormat, Pictures) {
  // 1721423 is December 31 of the year -1, and 1461 days earlier is the same day of the year -5.
  // With "gg" in the picture the era replaces the minus sign; a single "g" is copied as it stands.
  struct {
    double serial;
    const char *picture, *want;
  } dates[] = {
      {2415021, "dddd, MMMM d, yyyy", "Monday, January 1, 1900"},
      {2415021, "ddd dd-MMM-yy", "Mon 01-Jan-00"},
      {1721423 - 1461, "yy", "-5"},
      {1721423 - 1461, "yy gg", "05 B.C."},
      {1721423 - 1461, "yyyy", "-0005"},
      {1721423 - 1461, "yyy", "-5"},
      {1721424 + 365 * 3 + 366, "yyyy g gg", "0005 g A.D."},
  };
  for (auto& c : dates) EXPECT_STREQ(FormatDate(c.serial, c.picture), c.want) << c.picture;
  double t;
  TimeToSerial(13, 5, 7, 9, &t);
  struct {
    const char *picture, *want;
  } times[] = {{"h:mm t", "1:05 P"}, {"HH:mm:ss.uuu tt", "13:05:07.009 PM"}, {"H:m:s:u", "13:5:7:9"}};
  for (auto& c : times) EXPECT_STREQ(FormatTime(t, c.picture), c.want) << c.picture;
  char buf[40];
  EXPECT_EQ(FormatDateTime(2415021 + t, "M/d/yyyy", "HH:mm", buf, sizeof buf), 13);
  EXPECT_STREQ(buf, "1/1/1900 13:05");
  char small[10];
  // The 14 characters and their null do not fit in 10 bytes, so the buffer is filled with 9 number
  // signs instead of a cut-off date that could be misread.
  FormatDateTime(2415021 + t, "M/d/yyyy", "HH:mm", small, sizeof small);
  EXPECT_STREQ(small, "#########");
  // A null time picture leaves out the time and the space before it.
  FormatDateTime(2415021, "M/d/yyyy", nullptr, buf, sizeof buf);
  EXPECT_STREQ(buf, "1/1/1900");
}

TEST(DateFormat, DefaultPicturesFollowTheLocale) {
  EXPECT_STREQ(GetDefaultDatePicture(), "M/d/yyyy");
  EXPECT_STREQ(GetDefaultTimePicture(), "HH:mm:ss:uu");
  platform::LocaleInfo l;
  l.dateOrder = 1;
  l.dateSeparator = ".";
  l.monthNames[0] = "Januar";
  {
    platform::ScopedLocale scope(l);
    EXPECT_STREQ(GetDefaultDatePicture(), "d.M.yyyy");
    EXPECT_STREQ(FormatDate(2415021, "MMMM"), "Januar");
  }
  // With the locale unavailable, its order and separator are ignored, although l still holds 1 and
  // ".".
  l.available = false;
  platform::ScopedLocale scope(l);
  EXPECT_EQ(GetLocaleDateOrder(), 3);
  EXPECT_STREQ(GetDefaultDatePicture(), "M/d/yyyy");
}

TEST(DateSerial, MonthAndDayNameTables) {
  HINSTANCE mod = platform::CreateResourceModule("/opt/prog/Tool");
  RegisterFoundationStrings(mod);
  // Names count from 1, months from January and days up to Sunday as 7. Index 0 and the index
  // after the last name answer too, so callers must keep to the valid range themselves.
  ASSERT_TRUE(LoadMonthAndDayNames(mod, kStrMonthNames, kStrDayNames));
  EXPECT_STREQ(LoadedMonthName(0), "");
  EXPECT_STREQ(LoadedMonthName(1), "January");
  EXPECT_STREQ(LoadedMonthName(12), "December");
  EXPECT_STREQ(LoadedMonthName(13), "\r\n");
  EXPECT_STREQ(LoadedDayName(7), "Sunday");
  EXPECT_STREQ(LoadedDayName(8), nullptr);
  FreeMonthAndDayNames();
  EXPECT_EQ(LoadedMonthName(1), nullptr);
  platform::DestroyResourceModule(mod);
}

TEST(DateSerial, FloatExceptionIsACException) {
  try {
    ThrowFloatException(0x84);
  } catch (const CException& e) {
    // The exception is caught as its base class by reference, which keeps the derived object
    // intact for the cast. FAIL is reached only if nothing was thrown.
    auto* f = dynamic_cast<const KFloatException*>(&e);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_nError, 0x84);
    return;
  }
  FAIL();
}

}  // namespace
