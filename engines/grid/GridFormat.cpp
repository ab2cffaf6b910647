// Display texts of cells, date and time pictures, and what typing makes of
// a text.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "engines/grid/gridwnd.h"
#include "platform/core/unicode.h"

namespace {

int Word(const GridCell& c, int i) {
  int16_t w;
  std::memcpy(&w, c.bytes + 2 * i, sizeof w);
  return w;
}
void SetWord(GridCell& c, int i, int v) {
  int16_t w = static_cast<int16_t>(v);
  std::memcpy(c.bytes + 2 * i, &w, sizeof w);
}

void StripZeros(std::string& s) {
  size_t e = s.find_first_of("eE");
  std::string exp = e == std::string::npos ? "" : s.substr(e);
  std::string m = e == std::string::npos ? s : s.substr(0, e);
  if (m.find('.') != std::string::npos) {
    while (!m.empty() && m.back() == '0') m.pop_back();
    if (!m.empty() && m.back() == '.') m.pop_back();
  }
  s = m + exp;
}

std::string Printf(const char* format, int decimals, double v) {
  char buf[400];
  std::snprintf(buf, sizeof buf, format, decimals, v);
  return buf;
}

// A number with `decimals` places, in fixed form or as d.ddE+xx. It is
// rounded from the digits it reads as (the shortest that read back as it),
// halves away from zero: 2.5 shows as 3 and 2.675 (stored a hair below) as
// 2.68 at two places, as the numbers typed would round. A subnormal number
// reads back from fewer digits than it holds (4.94e-324 from 5e-324): it is
// rounded from all of its own digits.
std::string Rounded(double v, int decimals, bool exponent) {
  // A subnormal is a whole multiple of 2^-1074 below 2^-1022: at most 767
  // significant digits.
  char buf[800];
  const double a = std::fabs(v);
  char* const end = (a != 0 && a < DBL_MIN
                         ? std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific, 767)
                         : std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific))
                        .ptr;
  *end = '\0';
  // buf holds d[.ddd]e±xx: the value is 0.D times 10 to (power + 1).
  const char* e = std::find(buf, end, 'e');
  std::string digits(1, buf[0]);
  if (e - buf > 2) digits.append(static_cast<const char*>(buf + 2), e);
  int power = std::atoi(e + 1);
  if (v == 0) power = 0;
  // The digits kept: those before the point (one in the exponent form) and
  // the decimals.
  const int before = exponent ? 1 : power + 1;
  const int keep = before + decimals;
  std::string kept;
  if (keep > 0) {
    kept = digits.substr(0, static_cast<size_t>(std::min<int>(keep, static_cast<int>(digits.size()))));
    kept.resize(static_cast<size_t>(keep), '0');
    bool up = static_cast<size_t>(keep) < digits.size() && digits[static_cast<size_t>(keep)] >= '5';
    for (size_t i = kept.size(); up && i-- > 0;) {
      up = kept[i] == '9';
      kept[i] = up ? '0' : static_cast<char>(kept[i] + 1);
    }
    if (up) {  // 9.99 became 10.00
      kept.insert(kept.begin(), '1');
      if (exponent) {
        kept.pop_back();
        ++power;
      }
    }
  } else {
    kept = keep == 0 && digits[0] >= '5' ? "1" : "0";
  }
  std::string out = std::signbit(v) ? "-" : "";
  if (exponent) {
    out += kept.substr(0, 1);
    if (decimals > 0) out += "." + kept.substr(1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", power < 0 ? '-' : '+', std::abs(power));
    return out + tail;
  }
  if (kept.size() < static_cast<size_t>(decimals) + 1) kept.insert(0, static_cast<size_t>(decimals) + 1 - kept.size(), '0');
  const size_t point = kept.size() - static_cast<size_t>(decimals);
  out += kept.substr(0, point);
  if (decimals > 0) out += "." + kept.substr(point);
  return out;
}

// Exponent form with the exponent a multiple of three.
std::string Engineering(double v, int decimals) {
  if (v == 0) return Rounded(0.0, decimals, false) + "E+00";
  int e = static_cast<int>(std::floor(std::log10(std::fabs(v))));
  int e3 = static_cast<int>(std::floor(e / 3.0)) * 3;
  // Below 1E-300 the power of ten loses its digits (1E-324 is 0): scale
  // such a number up first.
  auto scaled = [v](int exponent) {
    return exponent < -300 ? v * 1e300 / std::pow(10.0, exponent + 300) : v / std::pow(10.0, exponent);
  };
  std::string mant = Rounded(scaled(e3), decimals, false);
  if (std::fabs(std::strtod(mant.c_str(), nullptr)) >= 1000) {  // rounding reached the next step
    e3 += 3;
    mant = Rounded(scaled(e3), decimals, false);
  }
  char exp[16];
  std::snprintf(exp, sizeof exp, "E%c%02d", e3 < 0 ? '-' : '+', std::abs(e3));
  return mant + exp;
}

std::string Exponent(double v, int decimals, bool engineering) {
  if (engineering) return Engineering(v, decimals);
  return Rounded(v, decimals, true);
}

std::string FormatNumber(double v, LONG notation, LONG decimals) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  int d = decimals < 0 ? 6 : static_cast<int>(std::min<LONG>(decimals, 20));
  bool eng = (notation & GRIDNOTE_ENGINEERING) != 0;
  switch (notation & 7) {
    case GRIDNOTE_EXPONENT:
      return Exponent(v, d, eng);
    case GRIDNOTE_FIXED: {
      if (std::fabs(v) >= 1e21) return Exponent(v, d, eng);
      return Rounded(v, d, false);
    }
    case GRIDNOTE_EXPWHENNEEDED: {
      double a = std::fabs(v);
      if (a != 0 && (a < 1e-4 || a >= 1e7)) return Exponent(v, d, eng);
      return Rounded(v, d, false);
    }
    default: {  // general: at most d decimals, no trailing zeros, compact exponent when long
      double a = std::fabs(v);
      std::string fixed = Rounded(v, d, false), exp = Rounded(v, std::max(d, 1), true);
      StripZeros(fixed);
      StripZeros(exp);
      // A small number whose leading zeros push its digits past the decimals
      // (1.2E-06 as 0.000001) takes the exponent form, which keeps them.
      bool small = a < 1e-3 && std::strtod(fixed.c_str(), nullptr) != std::strtod(exp.c_str(), nullptr);
      if (a != 0 && (a >= 1e11 || small || a < std::pow(10.0, -std::max(d, 1)))) return exp;
      return fixed == "-0" ? "0" : fixed;
    }
  }
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

int WeekDay(int year, int month, int day) {
  GridCell c{};
  SetWord(c, 0, year);
  SetWord(c, 1, month);
  SetWord(c, 2, day);
  c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DATETIME;
  double serial = 0;
  GridDateToSerial(&c, &serial);
  long jd = static_cast<long>(std::floor(serial));
  return static_cast<int>((jd + 1) % 7);  // Julian day 0 was a Monday
}

size_t RunOf(const std::string& p, size_t i) {
  size_t n = 1;
  char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
  while (i + n < p.size() && std::tolower(static_cast<unsigned char>(p[i + n])) == c) ++n;
  return n;
}

// Text in single quotes in a picture stands as itself (two quotes inside
// are one): the literal from p[i], its opening quote, to its closing quote
// or the picture's end is added to out (unless out is null, to skip it);
// the answer is its length.
size_t QuotedLiteral(const std::string& p, size_t i, std::string* out) {
  size_t j = i + 1;
  while (j < p.size()) {
    if (p[j] != '\'') {
      if (out) *out += p[j];
      ++j;
    } else if (j + 1 < p.size() && p[j + 1] == '\'') {
      if (out) *out += '\'';
      j += 2;
    } else {
      ++j;
      break;
    }
  }
  return j - i;
}

std::string Num(int v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

// The year a two-digit year (0 to 99) is read as: 1930 to 2029.
int TwoDigitYear(int yy) { return yy < 30 ? 2000 + yy : 1900 + yy; }

std::string FormatDatePart(const std::string& p, int year, int month, int day) {
  std::string out;
  for (size_t i = 0; i < p.size();) {
    if (p[i] == '\'') {
      i += QuotedLiteral(p, i, &out);
      continue;
    }
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
    size_t n = (c == 'y' || c == 'm' || c == 'd') ? RunOf(p, i) : 1;
    if (c == 'y') {
      // Four letters or more: the whole year with at least four digits, so
      // that the year 5 reads back as itself and not as 2005.
      // Years before 1 AD keep their sign in every width (-44 for 44 BC).
      // Two letters show the whole year when its last two digits would read
      // back as another year (7/4/1776 is not 7/4/76): a year before 1 AD is
      // read with no century, so it shows all its digits (-4713, not -13).
      if (n <= 2 && year < 0) out += "-" + Num(-year, 2);
      else if (n <= 2 && TwoDigitYear(year % 100) != year) out += Num(year, 4);
      else if (n <= 2) out += Num(year % 100, 2);
      else if (n == 3) out += std::to_string(year);
      else out += (year < 0 ? "-" : "") + Num(std::abs(year), 4);
    } else if (c == 'm') {
      out += n == 1 ? std::to_string(month) : n == 2 ? Num(month, 2) : n == 3 ? std::string(kMonths[month - 1], 3)
                                                                             : kMonths[month - 1];
    } else if (c == 'd') {
      int wd = WeekDay(year, month, day);
      out += n == 1 ? std::to_string(day) : n == 2 ? Num(day, 2) : n == 3 ? std::string(kDays[wd], 3) : kDays[wd];
    } else {
      out += p[i];
    }
    i += n;
  }
  return out;
}

std::string FormatTimePart(const std::string& p, int minuteOfDay, int msOfMinute) {
  int hour = minuteOfDay / 60, minute = minuteOfDay % 60, second = msOfMinute / 1000, ms = msOfMinute % 1000;
  // An AM/PM mark outside quoted text shows the hours of a twelve-hour clock.
  bool twelve = false;
  for (size_t i = 0; i + 1 < p.size();) {
    if (p[i] == '\'') {
      i += QuotedLiteral(p, i, nullptr);
      continue;
    }
    if ((p.compare(i, 2, "AM") == 0 || p.compare(i, 2, "am") == 0 || p.compare(i, 2, "tt") == 0)) twelve = true;
    ++i;
  }
  std::string out;
  for (size_t i = 0; i < p.size();) {
    if (p[i] == '\'') {
      i += QuotedLiteral(p, i, &out);
      continue;
    }
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
    if (c == 'm' && i + 1 < p.size() && std::tolower(static_cast<unsigned char>(p[i + 1])) == 's') {
      out += Num(ms, 3);
      i += 2;
      continue;
    }
    if ((p.compare(i, 5, "AM/PM") == 0 || p.compare(i, 5, "am/pm") == 0)) {
      out += hour < 12 ? "AM" : "PM";
      i += 5;
      continue;
    }
    if (p.compare(i, 2, "tt") == 0) {
      out += hour < 12 ? "AM" : "PM";
      i += 2;
      continue;
    }
    size_t n = (c == 'h' || c == 'm' || c == 's') ? RunOf(p, i) : 1;
    if (c == 'h') {
      int h = twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
      out += n >= 2 ? Num(h, 2) : std::to_string(h);
    } else if (c == 'm') {
      out += n >= 2 ? Num(minute, 2) : std::to_string(minute);
    } else if (c == 's') {
      out += n >= 2 ? Num(second, 2) : std::to_string(second);
    } else {
      out += p[i];
    }
    i += n;
  }
  return out;
}

std::string TextOf(const GridCell& cell) {
  BYTE t = GridCellType(cell);
  if (t >= 1 && t <= GRIDCELL_MAXINLINE) return std::string(reinterpret_cast<const char*>(cell.bytes), t);
  if (t != GRIDCELL_HEAPTEXT) return "";
  const void* data = GridCellTextData(cell);
  if (!data) return "";
  DWORD size = GridCellTextSize(cell);
  if (GridCellFlags(cell) & GRIDTEXT_WIDE) {
    const char16_t* w = static_cast<const char16_t*>(data);
    size_t n = size / 2;
    while (n > 0 && w[n - 1] == 0) --n;
    return platform::Utf16ToUtf8(std::u16string_view(w, n));
  }
  const char* s = static_cast<const char*>(data);
  size_t n = size;
  while (n > 0 && s[n - 1] == 0) --n;
  return std::string(s, n);
}

void SkipBlanks(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
}

bool ReadInt(const char*& p, int& v, int maxDigits) {
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  v = 0;
  int n = 0;
  while (std::isdigit(static_cast<unsigned char>(*p)) && n < maxDigits) v = v * 10 + (*p++ - '0'), ++n;
  return !std::isdigit(static_cast<unsigned char>(*p));
}

bool ValidDate(int year, int month, int day);

// "yyyy-mm-dd" (ISO 8601: four digits of year first, so it reads one way only).
bool ParseIsoDate(const char*& p, int& year, int& month, int& day) {
  const char* s = p;
  int y, m, d;
  if (!ReadInt(s, y, 4) || s - p != 4 || *s++ != '-') return false;
  if (!ReadInt(s, m, 2) || *s++ != '-' || !ReadInt(s, d, 2) || !ValidDate(y, m, d)) return false;
  year = y, month = m, day = d;
  p = s;
  return true;
}

// "m/d/yy" or "m/d/yyyy" (also with "-"), or "yyyy-mm-dd"; a year takes up
// to five digits (at most 32767).
bool ParseDate(const char*& p, int& year, int& month, int& day) {
  if (ParseIsoDate(p, year, month, day)) return true;
  const char* s = p;
  int a, b, c;
  if (!ReadInt(s, a, 2) || (*s != '/' && *s != '-')) return false;
  char sep = *s++;
  if (!ReadInt(s, b, 2) || *s != sep) return false;
  ++s;
  // A year before 1 AD is written with its minus sign (-0044), as dates
  // show it with four digits; it takes no century.
  const bool beforeChrist = sep == '/' && *s == '-';
  if (beforeChrist) ++s;
  const char* y0 = s;
  if (!ReadInt(s, c, 5)) return false;
  if (beforeChrist) c = -c;
  else if (s - y0 <= 2) c = TwoDigitYear(c);
  if (!ValidDate(c, a, b)) return false;
  year = c, month = a, day = b;
  p = s;
  return true;
}

bool ValidDate(int year, int month, int day) {
  if (year == 0 || year < -4713 || year > 32767 || month < 1 || month > 12 || day < 1 || day > 31)
    return false;  // there is no year 0
  static const int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Julian leap years before 1 AD: 1 BC, 5 BC, ... (no year 0 between).
  bool leap = year < 0 ? (year + 1) % 4 == 0
                       : (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 || (year <= 1752 && year % 4 == 0);
  return day <= kDaysIn[month - 1] && !(month == 2 && day == 29 && !leap);
}

// "h:mm", "h:mm:ss", "h:mm:ss.ms" or "h:mm:ss:ms", with "AM"/"PM".
bool ParseTime(const char*& p, int& minuteOfDay, int& msOfMinute) {
  const char* s = p;
  int h, m, sec = 0, ms = 0;
  if (!ReadInt(s, h, 2) || *s != ':') return false;
  ++s;
  if (!ReadInt(s, m, 2)) return false;
  if (*s == ':') {
    ++s;
    if (!ReadInt(s, sec, 2)) return false;
    if (*s == '.' || *s == ':') {
      ++s;
      const char* m0 = s;
      if (!ReadInt(s, ms, 3)) return false;
      for (auto k = s - m0; k < 3; ++k) ms *= 10;
    }
  }
  SkipBlanks(s);
  if ((s[0] == 'A' || s[0] == 'a' || s[0] == 'P' || s[0] == 'p') && (s[1] == 'M' || s[1] == 'm')) {
    if (h < 1 || h > 12) return false;
    bool pm = s[0] == 'P' || s[0] == 'p';
    h = h % 12 + (pm ? 12 : 0);
    s += 2;
  }
  if (h > 23 || m > 59 || sec > 59) return false;
  minuteOfDay = h * 60 + m;
  msOfMinute = sec * 1000 + ms;
  p = s;
  return true;
}

// The day a time typed without a date is kept on.
constexpr int kTimeAloneYear = 1900, kTimeAloneMonth = 1, kTimeAloneDay = 1;

bool IsTimeAloneDay(const GridCell& c) {
  return Word(c, 0) == kTimeAloneYear && Word(c, 1) == kTimeAloneMonth && Word(c, 2) == kTimeAloneDay;
}

// A time typed alone, as its mark says. Texts written for reading back
// (the editor, the clipboard, text files, macros) go by the mark only, so
// that they read back as the same bytes.
bool MarkedTimeAlone(const GridCell& c) {
  return GridCellType(c) == GRIDCELL_DATETIME && IsTimeAloneDay(c) && c.bytes[GRIDCELL_OFS_MARK] == GRIDMARK_TIMEALONE;
}

}  // namespace

bool GridIsTimeAlone(const GridCell& c) {
  if (GridCellType(c) != GRIDCELL_DATETIME || !IsTimeAloneDay(c)) return false;
  // A cell without the mark (as files written without it hold them) shows
  // as a time alone when its time is other than midnight.
  return c.bytes[GRIDCELL_OFS_MARK] == GRIDMARK_TIMEALONE || Word(c, 3) != 0 || Word(c, 4) != 0;
}

namespace {

GridCell DateCell(int year, int month, int day, int minute, int ms) {
  GridCell c{};
  SetWord(c, 0, year);
  SetWord(c, 1, month);
  SetWord(c, 2, day);
  SetWord(c, 3, minute);
  SetWord(c, 4, ms);
  c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DATETIME;
  return c;
}

bool ParseNumber(const std::string& text, double& v) {
  const char* s = text.c_str();
  while (*s == ' ') ++s;
  if (!*s) return false;
  char* end = nullptr;
  // Only decimal forms: no hexadecimal, no "inf" or "nan" words.
  for (const char* q = s; *q; ++q)
    if (!std::strchr("0123456789+-.eE ", *q)) return false;
  v = std::strtod(s, &end);
  if (end == s) return false;
  while (*end == ' ') ++end;
  return *end == 0;
}

}  // namespace

DWORD GridStyleMask(const GridStyle& s) {
  DWORD m;
  std::memcpy(&m, s.head + 2, sizeof m);
  return m;
}
DWORD GridStyleVaryMask(const GridStyle& s) {
  DWORD m;
  std::memcpy(&m, s.head + 6, sizeof m);
  return m;
}
void GridStyleSetMasks(GridStyle& s, DWORD mask, DWORD vary) {
  std::memcpy(s.head + 2, &mask, sizeof mask);
  std::memcpy(s.head + 6, &vary, sizeof vary);
}

std::string GridFormatDate(const GridCell& cell, const std::string& datePicture, const std::string& timePicture) {
  int year = Word(cell, 0), month = Word(cell, 1), day = Word(cell, 2);
  int minute = static_cast<uint16_t>(Word(cell, 3)), ms = static_cast<uint16_t>(Word(cell, 4));
  if (month < 1 || month > 12 || day < 1 || day > 31 || minute > 1439 || ms > 59999) return "#";
  std::string d = datePicture.empty() ? "" : FormatDatePart(datePicture, year, month, day);
  std::string t = timePicture.empty() ? "" : FormatTimePart(timePicture, minute, ms);
  if (!d.empty() && !t.empty()) return d + " " + t;
  return d.empty() ? t : d;
}

namespace {

// The value of a number cell that is neither infinite nor NaN.
bool FiniteNumberOf(const GridCell& cell, double& v) {
  if (GridCellType(cell) == GRIDCELL_LONG) {
    LONG l;
    std::memcpy(&l, cell.bytes, sizeof l);
    v = l;
    return true;
  }
  BYTE mark = cell.bytes[GRIDCELL_OFS_MARK];
  if (GridCellType(cell) != GRIDCELL_DOUBLE || mark == GRIDMARK_PLUSINF || mark == GRIDMARK_MINUSINF) return false;
  v = GridCellDouble(cell);
  return std::isfinite(v);
}

void NumberFormatOf(const GridStyle* style, const GridDisplayDefaults& defaults, LONG& notation, LONG& decimals) {
  DWORD mask = style ? GridStyleMask(*style) : 0;
  notation = (mask & GRIDSTYLE_NOTATION) ? style->notation : defaults.notation;
  decimals = (mask & GRIDSTYLE_DECIMALS) ? style->decimals : defaults.decimals;
}

}  // namespace

std::string GridNarrowNumberText(const GridCell& cell, const GridStyle* style, const GridDisplayDefaults& defaults,
                                 const std::function<bool(const std::string&)>& fits) {
  LONG notation, decimals;
  NumberFormatOf(style, defaults, notation, decimals);
  if ((notation & 7) != GRIDNOTE_GENERAL) return "";
  double v;
  if (!FiniteNumberOf(cell, v)) return "";
  const int most = decimals < 0 ? 6 : static_cast<int>(std::min<LONG>(decimals, 20));
  // The digits a text shows of the number: those of its mantissa from the
  // first that is not zero (0.0012 shows two, 1.2E-03 two).
  auto shownDigits = [](const std::string& s) {
    int n = 0;
    for (char c : s.substr(0, s.find('E')))
      if (std::isdigit(static_cast<unsigned char>(c)) && (n > 0 || c != '0')) ++n;
    return n;
  };
  std::string best;
  int bestDigits = 0;  // a text that shows no digit (0 for 0.0004) is no choice
  auto consider = [&](std::string s) {
    StripZeros(s);
    const int n = shownDigits(s);
    if (n > bestDigits && fits(s)) best = s, bestDigits = n;
  };
  // A number shown in the fixed form rounds to fewer decimals; the exponent
  // form is taken only when it shows more digits.
  if (GridDisplayText(cell, style, defaults).find('E') == std::string::npos)
    for (int d = most - 1; d >= 0; --d) consider(Rounded(v, d, false));
  for (int d = most; d >= 0; --d) consider(Exponent(v, d, (notation & GRIDNOTE_ENGINEERING) != 0));
  return best;
}

std::string GridDisplayText(const GridCell& cell, const GridStyle* style, const GridDisplayDefaults& defaults) {
  DWORD mask = style ? GridStyleMask(*style) : 0;
  LONG notation, decimals;
  NumberFormatOf(style, defaults, notation, decimals);
  switch (GridCellType(cell)) {
    case GRIDCELL_EMPTY:
    case GRIDCELL_EMPTYTEXT:
      return "";
    case GRIDCELL_MISSING:
      return "--";
    case GRIDCELL_NOMEMORY:
      return "#MEM";
    case GRIDCELL_LONG: {
      LONG v;
      std::memcpy(&v, cell.bytes, sizeof v);
      return (notation & 7) == GRIDNOTE_GENERAL ? std::to_string(v) : FormatNumber(v, notation, decimals);
    }
    case GRIDCELL_DOUBLE: {
      BYTE mark = cell.bytes[GRIDCELL_OFS_MARK];
      if (mark == GRIDMARK_PLUSINF) return "+Inf";
      if (mark == GRIDMARK_MINUSINF) return "-Inf";
      return FormatNumber(GridCellDouble(cell), notation, decimals);
    }
    case GRIDCELL_DATETIME: {
      LONG kind = (mask & GRIDSTYLE_KIND) ? style->kind : -1;
      std::string dp = (mask & GRIDSTYLE_DATEPICTURE) ? style->datePicture : defaults.datePicture;
      std::string tp = (mask & GRIDSTYLE_TIMEPICTURE) ? style->timePicture : defaults.timePicture;
      int minute = static_cast<uint16_t>(Word(cell, 3)), ms = static_cast<uint16_t>(Word(cell, 4));
      if (kind == GRIDKIND_DATE) tp.clear();
      else if (kind == GRIDKIND_TIME) dp.clear();
      else if (kind != GRIDKIND_DATETIME && GridIsTimeAlone(cell)) dp.clear();
      else if (kind != GRIDKIND_DATETIME && minute == 0 && ms == 0) tp.clear();
      return GridFormatDate(cell, dp, tp);
    }
    default:
      return TextOf(cell);
  }
}

std::string GridDateText(const GridCell& cell) {
  // Milliseconds only when there are some, so that whole seconds keep their
  // short form; a time marked as typed alone without its day, a date at
  // midnight without its time.
  bool timeAlone = MarkedTimeAlone(cell), midnight = Word(cell, 3) == 0 && Word(cell, 4) == 0;
  std::string text = GridFormatDate(cell, timeAlone ? "" : "M/d/yyyy", midnight && !timeAlone ? "" : "hh:mm:ss.ms");
  if (text.size() > 4 && text.compare(text.size() - 4, 4, ".000") == 0) text.resize(text.size() - 4);
  return text;
}

std::string GridEditText(const GridCell& cell, const GridStyle* style, const GridDisplayDefaults& defaults) {
  double v;
  BYTE type = GridCellType(cell);
  if (type == GRIDCELL_DATETIME) {
    // The display may leave out what its pictures do not show (the century
    // of a two-digit year, the seconds, the date of a time): it serves only
    // when it reads back as the same date and time.
    // A time marked as typed alone must read back as one, a date as a date.
    std::string shown = GridDisplayText(cell, style, defaults);
    GridCell back{};
    if (GridParseEntry(shown, -1, &back, nullptr) && GridCellType(back) == GRIDCELL_DATETIME &&
        std::memcmp(back.bytes, cell.bytes, 10) == 0 && MarkedTimeAlone(back) == MarkedTimeAlone(cell))
      return shown;
    return GridDateText(cell);
  }
  if ((type != GRIDCELL_DOUBLE && type != GRIDCELL_LONG) || !FiniteNumberOf(cell, v))
    return GridDisplayText(cell, style, defaults);
  if (type == GRIDCELL_LONG) return std::to_string(static_cast<LONG>(v));
  // The fewest digits that read back as the value itself.
  std::string s;
  for (int digits = 15; digits <= 17; ++digits)
    if (std::strtod((s = Printf("%.*G", digits, v)).c_str(), nullptr) == v) break;
  return s;
}

bool GridNumberWord(const std::string& text, double* value) {
  double v;
  if (text == "+Inf") v = HUGE_VAL;
  else if (text == "-Inf") v = -HUGE_VAL;
  else if (text == "NaN") v = std::numeric_limits<double>::quiet_NaN();
  else return false;
  if (value) *value = v;
  return true;
}

bool GridParseEntry(const std::string& text, LONG kind, GridCell* cell, std::string* message) {
  GridCell out{};
  std::string t = text;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\r' || t.back() == '\n')) t.pop_back();
  size_t lead = t.find_first_not_of(' ');
  std::string trimmed = lead == std::string::npos ? "" : t.substr(lead);
  auto fail = [&](const char* what) {
    if (message) *message = "\"" + text + "\" " + what;
    return false;
  };
  if (trimmed.empty()) {
    out.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
    *cell = out;
    return true;
  }
  if (kind == GRIDKIND_TEXT) goto text;
  if (trimmed == "--") {
    out.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_MISSING;
    std::memset(out.bytes, 0xFF, 8);
    *cell = out;
    return true;
  }
  if (kind == GRIDKIND_DATE || kind == GRIDKIND_TIME || kind == GRIDKIND_DATETIME || kind < 0) {
    const char* p = trimmed.c_str();
    int year = 0, month = 0, day = 0, minute = 0, ms = 0;
    bool date = ParseDate(p, year, month, day);
    bool time = false;
    if (date) {
      SkipBlanks(p);
      if (*p) time = ParseTime(p, minute, ms);
    } else {
      time = ParseTime(p, minute, ms);
      if (time) year = kTimeAloneYear, month = kTimeAloneMonth, day = kTimeAloneDay;
    }
    SkipBlanks(p);
    if ((date || time) && *p == 0) {
      *cell = DateCell(year, month, day, minute, ms);
      if (!date) cell->bytes[GRIDCELL_OFS_MARK] = GRIDMARK_TIMEALONE;
      return true;
    }
    if (kind >= 0) return fail("is not a date or time.");
  }
  {
    double v;
    if (ParseNumber(trimmed, v)) {
      if (std::isinf(v)) return fail("is too large a number.");
      // Below the smallest double a number would be kept as 0.
      if (v == 0 && trimmed.find_first_of("123456789") < trimmed.find_first_of("eE"))
        return fail("is too small a number.");
      *cell = GridCellOfNumber(v);
      return true;
    }
    if (kind == GRIDKIND_NUMBER) return fail("is not a number.");
  }
text:
  if (!GridCellOfText(t, cell)) return fail("cannot be kept: out of memory.");
  return true;
}
