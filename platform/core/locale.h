// The user's locale: separators, date order, date and time formats, the names
// of days and months and the AM/PM designators.
//
// One process-wide LocaleInfo answers GetLocaleInfoA, EnumDateFormatsA,
// EnumTimeFormatsA and the [Intl] section of the system profile
// (GetProfileStringA/GetProfileIntA). It starts as the C locale (decimal
// point ".", list separator ",", month-day-year dates, English names); tests
// and the program may replace it (ScopedLocale in tests).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/core/windef.h"

using LCTYPE = DWORD;

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

constexpr LCTYPE LOCALE_SLIST = 0x0000000C;
constexpr LCTYPE LOCALE_IMEASURE = 0x0000000D;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0000000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x0000000F;
constexpr LCTYPE LOCALE_ILZERO = 0x00000012;
constexpr LCTYPE LOCALE_SDATE = 0x0000001D;
constexpr LCTYPE LOCALE_STIME = 0x0000001E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x0000001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x00000020;
constexpr LCTYPE LOCALE_IDATE = 0x00000021;
constexpr LCTYPE LOCALE_ITIME = 0x00000023;
constexpr LCTYPE LOCALE_S1159 = 0x00000028;
constexpr LCTYPE LOCALE_S2359 = 0x00000029;
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x0000002A;  // ... SDAYNAME7 = 0x30, Monday first
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x00000031;  // ... 0x37
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x00000038;      // ... 0x43
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x00000044;  // ... 0x4F
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x00001003;

constexpr DWORD DATE_SHORTDATE = 0x00000001;
constexpr DWORD DATE_LONGDATE = 0x00000002;

using DATEFMT_ENUMPROCA = BOOL (*)(LPSTR format);
using TIMEFMT_ENUMPROCA = BOOL (*)(LPSTR format);

// Returns the number of characters written including the terminator; with a
// size of 0 the size needed; 0 on failure (unknown item, buffer too small, or
// a locale that cannot be asked).
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buffer, int size);
BOOL EnumDateFormatsA(DATEFMT_ENUMPROCA proc, LCID locale, DWORD flags);
BOOL EnumTimeFormatsA(TIMEFMT_ENUMPROCA proc, LCID locale, DWORD flags);

namespace platform {

struct LocaleInfo {
  std::string decimalSeparator = ".";
  std::string listSeparator = ",";
  std::string thousandSeparator = ",";
  int leadingZero = 1;
  std::string dateSeparator = "/";
  std::string timeSeparator = ":";
  int dateOrder = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  int clock24 = 0;    // LOCALE_ITIME
  int measure = 1;    // 0 metric, 1 U.S.
  std::string amDesignator = "AM";
  std::string pmDesignator = "PM";
  std::array<std::string, 7> dayNames{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  std::array<std::string, 7> abbrevDayNames{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  std::array<std::string, 12> monthNames{"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
  std::array<std::string, 12> abbrevMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The first of each list is the default format.
  std::vector<std::string> shortDateFormats{"M/d/yyyy", "M/d/yy", "MM/dd/yy", "MM/dd/yyyy", "yy/MM/dd", "yyyy-MM-dd"};
  std::vector<std::string> longDateFormats{"dddd, MMMM dd, yyyy", "MMMM dd, yyyy", "dddd, dd MMMM, yyyy"};
  std::vector<std::string> timeFormats{"h:mm:ss tt", "hh:mm:ss tt", "H:mm:ss", "HH:mm:ss"};
  // False: GetLocaleInfoA and the enumerations fail, as for a locale that
  // cannot be asked.
  bool available = true;
  // False: the system profile has no [Intl] section, so readers get their
  // defaults.
  bool hasIntlSection = true;
};

// The C locale described above.
LocaleInfo CLocaleInfo();
const LocaleInfo& CurrentLocale();
void SetLocale(const LocaleInfo& info);

class ScopedLocale {
 public:
  explicit ScopedLocale(const LocaleInfo& info) : previous_(CurrentLocale()) { SetLocale(info); }
  ~ScopedLocale() { SetLocale(previous_); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  LocaleInfo previous_;
};

}  // namespace platform
