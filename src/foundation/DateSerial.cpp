// Date and time serial numbers.
#include "foundation/DateSerial.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Utilities.h"
#include "platform/core/locale.h"
#include "platform/core/winbase.h"

namespace {

// Days of the year before each month, common years in row 0 and leap years in row 1; the
// thirteenth entry is the length of the year.
const int kMonthStart[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

// Julian day of 1 January of the shifted Julian year y (y = year + 4712, + 1
// before 1 AD).
int64_t JulianYearStart(int64_t y) {
  bool leap = y % 4 == 0;
  // In a leap year the product already counts the leap day, hence the 1 taken off. Year 0 starts
  // at 0 - 1 + 1 = 0, year 1 at 365 + 1 = 366, year 4 at 1461 - 1 + 1 = 1461.
  return static_cast<int64_t>(std::floor(static_cast<double>(y) * 365.25)) - (leap ? 1 : 0) + 1;
}

std::string LocaleText(LCTYPE type, const char* fallback, size_t maxLen = 80) {
  char buf[128];
  // A failed query gives the fallback, but an empty locale text comes back empty, so callers that
  // need a separator test for that themselves.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buf, sizeof buf) <= 0) return fallback;
  std::string s = buf;
  if (s.size() > maxLen) s.resize(maxLen);
  return s;
}

std::string Upper(std::string s) {
  // The cast keeps characters above 127 from reaching toupper as negative values, for which it is
  // undefined.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The start of the word holding position at.
size_t WordStart(const char* text, size_t at) {
  while (at > 0 && !IsBlank(text[at - 1])) --at;
  return at;
}

// The day number of a serial: its integer part, from 0 (negative, NaN) to the
// last day of the year 999,999 (larger values and infinity).
constexpr int64_t kLastDay = 366963559;  // 999999-12-31

// A time of day that rounds up to 24:00:00.000 (SerialToTime shows it as
// 00:00:00.000) belongs to the next day.
int64_t DayNumber(double serial) {
  // Written as a negation so that NaN, which fails every comparison, also ends here.
  if (!(serial > 0)) return 0;
  // This test comes before the cast below, because converting a double out of the range of int64_t
  // is undefined.
  if (serial >= static_cast<double>(kLastDay)) return kLastDay;
  int64_t day = static_cast<int64_t>(serial);
  // For 2415021.999999999 the fraction is 86399999.91 ms, which rounds to 86400000, so the day
  // becomes 2415022. Without this step the date would lag behind the time by a day.
  if (std::llround((serial - std::floor(serial)) * 86400000.0) >= 86400000 && day < kLastDay) ++day;
  return day;
}

// Day 0 is a Monday, so 0 is Monday and 6 Sunday, the order of the locale's day name constants.
// For example 2415021 (1 January 1900) leaves 0.
int Weekday(double serial) { return static_cast<int>(DayNumber(serial) % 7); }

std::string Number(long v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*ld", width, v);
  return buf;
}

// Each function that returns a text has its own string, so a date text and a time text can be held
// together. A pointer lasts until the next call of the same function.
std::string g_dateText, g_timeText, g_datePicture, g_timePicture;
char* g_monthNames = nullptr;
char* g_dayNames = nullptr;
// Pointers into the g_monthNames block: the empty piece before the first bar, twelve names and the
// piece after the last bar.
const char* g_monthPieces[14] = {};
const char* g_dayPieces[8] = {};

// Cuts the text in place by writing a terminator over each bar, so the pieces live only as long as
// the text. Entries beyond the last piece stay null, and text beyond count pieces is dropped.
void Split(char* text, const char** pieces, int count) {
  for (int i = 0; i < count; ++i) pieces[i] = nullptr;
  int i = 0;
  char* p = text;
  while (p && i < count) {
    char* bar = std::strchr(p, '|');
    if (bar) *bar = 0;
    pieces[i++] = p;
    p = bar ? bar + 1 : nullptr;
  }
}

}  // namespace

// Limits the month to 1..12 but adds the day as it stands, so 31 April gives the serial of 1 May.
// The result is 1 for any input, and serial may be null.
int DateToSerial(int month, int day, int year, double* serial) {
  if (month < 1) month = 1;
  if (month > 12) month = 12;
  // The calendar is chosen from the date as written. The serials join without a gap: 2 September
  // 1752 gives 2361221 and 14 September 2361222.
  bool julian = year < 1752 || (year == 1752 && (month < 9 || (month == 9 && day < 14)));
  int64_t jdn;
  if (julian) {
    // Years BC move up by one because there is no year 0: -4713 becomes 0, -1 becomes 4712 and 1
    // becomes 4713. This keeps every fourth y a leap year across the change of era.
    int64_t y = static_cast<int64_t>(year) + 4712 + (year < 0 ? 1 : 0);
    bool leap = y % 4 == 0;
    jdn = static_cast<int64_t>(std::floor(static_cast<double>(y) * 365.25)) - (leap ? 1 : 0) +
          (kMonthStart[leap][month - 1] + 1) + day - 1;
  } else {
    // January and February count as the last months of the year before, which puts the leap day at
    // the end of the counted year.
    int64_t y = month < 3 ? year - 1 : year;
    int64_t m = month;
    // The first term is the days from 1 March to the month: 0 for March, 155 / 5 = 31 for April,
    // 1532 / 5 = 306 for January. For 1 January 1900, y is 1899 and the sum is 306 + 1 + 36159 +
    // 657436 + 1721119 = 2415021.
    jdn = ((m * 153 - 457 + (m < 3 ? 1836 : 0)) / 5) + day + (y % 100) * 1461 / 4 + (y / 100) * 146097 / 4 +
          1721119;
  }
  if (serial) *serial = static_cast<double>(jdn);
  return 1;
}

int SerialToDate(double serial, int* month, int* day, int* year) {
  int64_t n = DayNumber(serial);
  int y, m, d;
  if (n < kFirstGregorianSerial) {
    // The division estimates the shifted year; after the two loops n lies between the first day of
    // sy and the day before the start of sy + 1.
    int64_t sy = static_cast<int64_t>(std::floor(static_cast<double>(n) / 365.25));
    while (JulianYearStart(sy + 1) <= n) ++sy;
    while (sy > 0 && JulianYearStart(sy) > n) --sy;
    int doy = static_cast<int>(n - JulianYearStart(sy));  // 0-based
    bool leap = sy % 4 == 0;
    m = 1;
    while (m < 12 && kMonthStart[leap][m] <= doy) ++m;
    d = doy - kMonthStart[leap][m - 1] + 1;
    y = static_cast<int>(sy - 4712);
    // Undoes the shift of DateToSerial: 4712 gives 0, which becomes -1, while 4713 gives 1.
    if (y <= 0) --y;
  } else {
    // Reverses the Gregorian sum of DateToSerial by taking off centuries, years and months in
    // turn. With n = 2415021, j is 693902 and yy becomes 18, leaving 145861 quarter days.
    int64_t j = n - 1721119;
    int64_t yy = (4 * j - 1) / 146097;
    j = 4 * j - 1 - 146097 * yy;
    int64_t dd = j / 4;
    // Here j becomes the year of the century: 145863 / 1461 = 99 in the example, and dd then
    // becomes 307, the day counted from 1 March.
    j = (4 * dd + 3) / 1461;
    dd = 4 * dd + 3 - 1461 * j;
    dd = (dd + 4) / 4;
    // The month counted from March is 1532 / 153 = 10 in the example, and the remainder 2 gives
    // day 1.
    int64_t mm = (5 * dd - 3) / 153;
    dd = 5 * dd - 3 - 153 * mm;
    dd = (dd + 5) / 5;
    yy = 100 * yy + j;
    // Counted months 0 to 9 are March to December. 10 and 11 are January and February of the next
    // calendar year, so 10 in year 1899 becomes January 1900.
    if (mm < 10) {
      mm += 3;
    } else {
      mm -= 9;
      ++yy;
    }
    y = static_cast<int>(yy);
    m = static_cast<int>(mm);
    d = static_cast<int>(dd);
  }
  if (month) *month = m;
  if (day) *day = d;
  if (year) *year = y;
  return 1;
}

int TimeToSerial(WORD hours, WORD minutes, WORD seconds, WORD milliseconds, double* fraction) {
  // Worked out in double, since a large hour count would overflow an int. The parts are not
  // limited: 6 hours give 0.25 and 24 hours give 1, which ReadTime tests for.
  double ms = hours * 3600000.0 + minutes * 60000.0 + seconds * 1000.0 + milliseconds;
  if (fraction) *fraction = ms / 86400000.0;
  return 1;
}

int SerialToTime(double serial, WORD* hours, WORD* minutes, WORD* seconds, WORD* milliseconds) {
  // Infinity and NaN have no fraction to take and show as midnight.
  double a = std::isfinite(serial) ? std::fabs(serial) : 0.0;
  double frac = a - std::floor(a);
  int64_t total = static_cast<int64_t>(std::llround(frac * 86400000.0));
  if (milliseconds) *milliseconds = static_cast<WORD>(total % 1000);
  if (seconds) *seconds = static_cast<WORD>((total / 1000) % 60);
  if (minutes) *minutes = static_cast<WORD>((total / 60000) % 60);
  // Rounding can make total 86400000; the remainder by 24 then gives hour 0, and DayNumber moves
  // the date on to match.
  if (hours) *hours = static_cast<WORD>((total / 3600000) % 24);
  return 1;
}

int GetLocaleDateOrder() {
  char buf[8];
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDATE, buf, sizeof buf) <= 0) return 3;
  int v = std::atoi(buf);
  // Anything but 0, 1 or 2 counts as unknown; the callers here treat 3 like month-day-year.
  return v >= 0 && v <= 2 ? v : 3;
}

namespace {

// ParseTime's reading: 1 a time, 0 none, -1 a time text whose parts make a
// whole day or more (no time of day).
int ReadTime(const char* text, double* serial) {
  if (!text) return 0;
  std::string sep = LocaleText(LOCALE_STIME, ":", 3);
  if (sep.empty()) sep = ":";
  const char* first = std::strstr(text, sep.c_str());
  if (!first) return 0;
  // Reading starts at the word with the first separator and runs to the end of the text, so "at
  // 9:30 PM" is read from "9:30 PM".
  const char* rest = text + WordStart(text, static_cast<size_t>(first - text));
  if (std::strlen(rest) >= 256) {
    if (serial) *serial = 0;
    return 0;
  }
  // digits, blanks, the separator, blanks, a digit
  const char* p = rest;
  // The form is tested before anything is converted: "Note: 5" fails here, and "12:" fails at the
  // digit test after the separator.
  if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  while (*p == ' ' || *p == '\t') ++p;
  if (std::strncmp(p, sep.c_str(), sep.size()) != 0) return 0;
  p += sep.size();
  while (*p == ' ' || *p == '\t') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;

  std::string upper = Upper(rest);
  std::string pm = Upper(LocaleText(LOCALE_S2359, "PM"));
  std::string am = Upper(LocaleText(LOCALE_S1159, "AM"));
  // The designator may stand anywhere after the start of the time, in any case. An empty one is
  // skipped because find would match it in every text.
  bool isPm = !pm.empty() && upper.find(pm) != std::string::npos;
  bool isAm = !isPm && !am.empty() && upper.find(am) != std::string::npos;

  // -1 marks a part that was not given. The form test above ensures that at least two parts are
  // read.
  long parts[4] = {-1, -1, -1, -1};
  int count = 0;
  p = rest;
  while (count < 4) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) break;
    long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      // Further digits are passed over once v has six, so a long run of digits cannot overflow.
      if (v < 100000) v = v * 10 + (*p - '0');
      ++p;
    }
    parts[count++] = v;
    const char* q = p;
    while (*q == ' ' || *q == '\t') ++q;
    if (std::strncmp(q, sep.c_str(), sep.size()) != 0) break;
    p = q + sep.size();
  }
  long h = -1, m = -1, s = -1, ms = -1;
  if (count == 2) {
    long a = parts[0], b = parts[1];
    // Two numbers are told apart by size: "12:345" is seconds and milliseconds, "30:15" minutes
    // and seconds, "9:30" hours and minutes.
    if (b > 60) {
      s = a;
      ms = b;
    } else if (a >= 25 && a <= 59) {
      m = a;
      s = b;
    } else {
      h = a;
      m = b;
    }
  } else {
    h = parts[0];
    m = parts[1];
    s = parts[2];
    ms = parts[3];
  }
  // "1:30 PM" becomes hour 13 and "12:30 AM" hour 0, while 12 PM stays. A reading without hours
  // has h = -1 and is left alone.
  if (isPm && h >= 0 && h < 12)
    h += 12;
  else if (isAm && h == 12)
    h = 0;
  // Fits a part into a WORD: a missing one counts as 0, and one too large is held at 65535 instead
  // of wrapping round to a small value.
  auto part = [](long v) { return static_cast<WORD>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v)); };
  double frac = 0;
  TimeToSerial(part(h), part(m), part(s), part(ms), &frac);
  // "24:00" and "23:59:60" both come to exactly 1 and are refused here, before the serial is
  // written.
  if (frac >= 1) return -1;
  if (serial) *serial = frac;
  return 1;
}

}  // namespace

// Turns the -1 of ReadTime into 0, because callers take any nonzero result as a time found.
int ParseTime(const char* text, double* serial) { return ReadTime(text, serial) == 1 ? 1 : 0; }

int ParseDateTime(const char* text, double* serial) {
  if (!text) return 0;
  double timeSerial = 0;
  int timeFound = ReadTime(text, &timeSerial);
  if (timeFound < 0) return 0;  // a date with it would be another day
  // Stored at once, because the later returns of timeFound leave this as the whole result when no
  // date follows.
  if (timeFound && serial) *serial = timeSerial;
  std::string sep = LocaleText(LOCALE_SDATE, "/", 3);
  if (sep.empty()) sep = "/";
  // Only the locale's separator marks a date. A "-" is accepted within such a word but does not
  // start the search.
  const char* first = std::strstr(text, sep.c_str());
  if (!first) return timeFound;
  const char* word = text + WordStart(text, static_cast<size_t>(first - text));
  // The word: digits, separators and "-" up to the next blank.
  const char* end = word;
  while (*end && !IsBlank(*end)) {
    if (std::isdigit(static_cast<unsigned char>(*end)) || *end == '-') {
      ++end;
    } else if (std::strncmp(end, sep.c_str(), sep.size()) == 0) {
      end += sep.size();
    } else {
      // Any other character in the word, as in "and/or", means it is no date, and a time found
      // before still counts.
      return timeFound;
    }
  }
  long nums[3] = {0, 0, 0};
  bool zeroLed[3] = {false, false, false};
  int written[3] = {0, 0, 0};  // digits of each number
  const char* p = word;
  for (int i = 0; i < 3 && p < end; ++i) {
    // Two leading zeros mark a year to be taken literally: "0099" is the year 99, where "99" gets
    // the century added.
    zeroLed[i] = p + 1 < end && p[0] == '0' && p[1] == '0';
    long v = 0;
    while (p < end && std::isdigit(static_cast<unsigned char>(*p))) {
      if (v < 100000) v = v * 10 + (*p - '0');
      ++p;
      // Counting digits tells a written 0 from a number that is not there.
      ++written[i];
    }
    nums[i] = v;
    if (p < end && *p == '-')
      ++p;
    else if (p < end && std::strncmp(p, sep.c_str(), sep.size()) == 0)
      p += sep.size();
    else
      break;
  }
  // The first two numbers must be there (only the third may be left out): a
  // separator standing alone, as in "km / h", is no date.
  if (!written[0] || !written[1]) return timeFound;
  long month, day, year;
  bool yearZeroLed;
  switch (GetLocaleDateOrder()) {
    case 1:
      day = nums[0], month = nums[1], year = nums[2], yearZeroLed = zeroLed[2];
      break;
    case 2:
      year = nums[0], month = nums[1], day = nums[2], yearZeroLed = zeroLed[0];
      break;
    default:
      month = nums[0], day = nums[1], year = nums[2], yearZeroLed = zeroLed[2];
      break;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  int century = now.wYear < 2000 ? 1900 : 2000;
  // A third number left out is 0, so "3/4" takes the current year where the year comes last. A
  // year written "00" gives the first year of the century.
  if (year == 0) year = yearZeroLed ? century : now.wYear;
  if (month == 0) month = now.wMonth;
  if (day == 0) day = now.wDay;
  // Only the outer limits are tested; DateToSerial carries a day past the end of a shorter month
  // into the next one.
  if (day > 31 || month > 12) return 0;
  if (year >= 1 && year <= 99 && !yearZeroLed) year += century;
  double date = 0;
  DateToSerial(static_cast<int>(month), static_cast<int>(day), static_cast<int>(year), &date);
  if (serial) *serial = date + (timeFound ? timeSerial : 0);
  return 1;
}

const char* GetDefaultDatePicture() {
  std::string sep = LocaleText(LOCALE_SDATE, "/", 3);
  switch (GetLocaleDateOrder()) {
    case 1:
      g_datePicture = "d" + sep + "M" + sep + "yyyy";
      break;
    case 2:
      g_datePicture = "yyyy" + sep + "M" + sep + "d";
      break;
    default:
      g_datePicture = "M" + sep + "d" + sep + "yyyy";
      break;
  }
  return g_datePicture.c_str();
}

const char* GetDefaultTimePicture() {
  std::string sep = LocaleText(LOCALE_STIME, ":", 3);
  // The "uu" shows as three digits in FormatTime.
  g_timePicture = "HH" + sep + "mm" + sep + "ss" + sep + "uu";
  return g_timePicture.c_str();
}

const char* FormatDate(double serial, const char* picture) {
  int month = 1, day = 1, year = 1;
  SerialToDate(serial, &month, &day, &year);
  std::string pic = picture ? picture : "";
  // Looked for before the loop, because the era may stand after the year and yet decides whether
  // the year shows a sign.
  bool era = pic.find("gg") != std::string::npos;
  int weekday = Weekday(serial);
  std::string out;
  for (size_t i = 0; i < pic.size();) {
    char c = pic[i];
    // A run of one repeated character is a single field, and its length selects the form: "M"
    // gives 1, "MM" 01, "MMM" the short name and "MMMM" the full one.
    size_t run = 1;
    while (i + run < pic.size() && pic[i + run] == c) ++run;
    switch (c) {
      case 'M':
        if (run <= 2)
          out += Number(month, static_cast<int>(run));
        else
          out += LocaleText((run == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + month - 1, "");
        break;
      case 'd':
        if (run <= 2)
          out += Number(day, static_cast<int>(run));
        else
          out += LocaleText((run == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + weekday, "");
        break;
      case 'y': {
        long shown = era ? std::labs(year) : year;
        // Widths count a sign, as printf's do: the year 5 BC shows as -5 in "yy".
        // Four or more: at least four digits, after the sign of a year BC.
        if (run <= 2)
          out += Number(shown % 100, static_cast<int>(run));
        else if (run == 3)
          out += Number(shown, 1);
        else
          out += (shown < 0 ? "-" : "") + Number(std::labs(shown), 4);
        break;
      }
      case 'g':
        // A single g is plain text; two or more give the era.
        out += run == 1 ? "g" : (year > 0 ? "A.D." : "B.C.");
        break;
      default:
        out.append(run, c);
        break;
    }
    i += run;
  }
  g_dateText = out;
  return g_dateText.c_str();
}

const char* FormatTime(double serial, const char* picture) {
  WORD h = 0, m = 0, s = 0, ms = 0;
  SerialToTime(serial, &h, &m, &s, &ms);
  std::string pic = picture ? picture : "";
  std::string out;
  for (size_t i = 0; i < pic.size();) {
    char c = pic[i];
    size_t run = 1;
    while (i + run < pic.size() && pic[i + run] == c) ++run;
    switch (c) {
      case 'H':
        out += Number(h, run == 1 ? 1 : 2);
        break;
      case 'h':
        // On the 12-hour clock hours 0 and 12 both show as 12, and 13 shows as 1.
        out += Number(h % 12 == 0 ? 12 : h % 12, run == 1 ? 1 : 2);
        break;
      case 'm':
        out += Number(m, run == 1 ? 1 : 2);
        break;
      case 's':
        out += Number(s, run == 1 ? 1 : 2);
        break;
      case 'u':
        out += Number(ms, run == 1 ? 1 : 3);
        break;
      case 't': {
        std::string d = h <= 11 ? LocaleText(LOCALE_S1159, "AM") : LocaleText(LOCALE_S2359, "PM");
        out += run == 1 ? d.substr(0, 1) : d;
        break;
      }
      default:
        out.append(run, c);
        break;
    }
    i += run;
  }
  g_timeText = out;
  return g_timeText.c_str();
}

int FormatDateTime(double serial, const char* datePicture, const char* timePicture, char* buffer, int size) {
  // A null picture leaves its part out.
  std::string date = datePicture ? FormatDate(serial, datePicture) : "";
  std::string time = timePicture ? FormatTime(serial, timePicture) : "";
  int total = static_cast<int>(date.size() + time.size());
  if (!buffer || size <= 0) return total & 0xFFFF;
  // The 2 covers the blank and the terminator and is asked for even when one part is empty, so a
  // date of ten characters alone needs 12 bytes.
  if (total + 2 > size) {
    std::memset(buffer, '#', static_cast<size_t>(size - 1));
    buffer[size - 1] = 0;
    return total & 0xFFFF;
  }
  std::string joined = (!date.empty() && !time.empty()) ? date + " " + time : date + time;
  std::memcpy(buffer, joined.c_str(), joined.size() + 1);
  return total & 0xFFFF;
}

bool LoadMonthAndDayNames(HINSTANCE module, UINT monthNamesId, UINT dayNamesId) {
  // Releases the tables of an earlier call, so loading again does not leak them.
  FreeMonthAndDayNames();
  g_monthNames = LoadStringAlloc(module, monthNamesId, 255);
  g_dayNames = LoadStringAlloc(module, dayNamesId, 255);
  if (!g_monthNames || !g_dayNames) {
    FreeMonthAndDayNames();
    return false;
  }
  Split(g_monthNames, g_monthPieces, 14);
  Split(g_dayNames, g_dayPieces, 8);
  return true;
}

void FreeMonthAndDayNames() {
  FreeMemory(g_monthNames);
  FreeMemory(g_dayNames);
  g_monthNames = g_dayNames = nullptr;
  // The pieces point into the blocks just freed, so they must be cleared with them.
  for (auto& p : g_monthPieces) p = nullptr;
  for (auto& p : g_dayPieces) p = nullptr;
}

// Index 1 is January, because the loaded text begins with a bar; 0 is the empty piece before it.
const char* LoadedMonthName(int index) { return index >= 0 && index < 14 ? g_monthPieces[index] : nullptr; }
const char* LoadedDayName(int index) { return index >= 0 && index < 8 ? g_dayPieces[index] : nullptr; }

void ThrowFloatException(int code) { throw KFloatException(code); }
