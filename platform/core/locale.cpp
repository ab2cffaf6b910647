// The locale provider and the system profile's [Intl] section.
#include "platform/core/locale.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/winbase.h"

namespace platform {
namespace {
// Answers locale queries, format enumerations and profile reads from one shared LocaleInfo, which
// starts with its default values and is replaced as a whole by SetLocale. Locale queries and
// [Intl] reads both end in the same item lookup, so the two views agree. Enumerations and
// GetLocaleInfoA depend on the available flag, while profile reads depend on hasIntlSection
// instead.
LocaleInfo& Current() {
  static LocaleInfo info;
  return info;
}

// The locale item as text; false for an unknown item.
bool LocaleItem(LCTYPE type, std::string& out) {
  const LocaleInfo& l = Current();
  // The item constants of a name group are consecutive, so the offset from the first is the array
  // index: LOCALE_SDAYNAME1 + 2 reads dayNames[2].
  if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) {
    out = l.dayNames[type - LOCALE_SDAYNAME1];
    return true;
  }
  if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7) {
    out = l.abbrevDayNames[type - LOCALE_SABBREVDAYNAME1];
    return true;
  }
  if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) {
    out = l.monthNames[type - LOCALE_SMONTHNAME1];
    return true;
  }
  if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12) {
    out = l.abbrevMonthNames[type - LOCALE_SABBREVMONTHNAME1];
    return true;
  }
  switch (type) {
    case LOCALE_SLIST: out = l.listSeparator; return true;
    case LOCALE_IMEASURE: out = std::to_string(l.measure); return true;
    case LOCALE_SDECIMAL: out = l.decimalSeparator; return true;
    case LOCALE_STHOUSAND: out = l.thousandSeparator; return true;
    case LOCALE_ILZERO: out = std::to_string(l.leadingZero); return true;
    case LOCALE_SDATE: out = l.dateSeparator; return true;
    case LOCALE_STIME: out = l.timeSeparator; return true;
    // The first format in the list serves as the current one. An empty list still counts as a
    // known item, with empty text.
    case LOCALE_SSHORTDATE: out = l.shortDateFormats.empty() ? "" : l.shortDateFormats[0]; return true;
    case LOCALE_SLONGDATE: out = l.longDateFormats.empty() ? "" : l.longDateFormats[0]; return true;
    case LOCALE_IDATE: out = std::to_string(l.dateOrder); return true;
    case LOCALE_ITIME: out = std::to_string(l.clock24); return true;
    case LOCALE_S1159: out = l.amDesignator; return true;
    case LOCALE_S2359: out = l.pmDesignator; return true;
    case LOCALE_STIMEFORMAT: out = l.timeFormats.empty() ? "" : l.timeFormats[0]; return true;
    default: return false;
  }
}

// [Intl] keys of the system profile and the locale items they show.
struct IntlKey {
  const char* key;
  LCTYPE type;
};
// Each type listed here needs a case in LocaleItem; without one the key would read as absent and
// callers would get their default.
constexpr IntlKey kIntlKeys[] = {
    {"sList", LOCALE_SLIST},       {"iMeasure", LOCALE_IMEASURE},     {"sDecimal", LOCALE_SDECIMAL},
    {"sThousand", LOCALE_STHOUSAND}, {"iLzero", LOCALE_ILZERO},       {"sDate", LOCALE_SDATE},
    {"sTime", LOCALE_STIME},       {"sShortDate", LOCALE_SSHORTDATE}, {"sLongDate", LOCALE_SLONGDATE},
    {"iDate", LOCALE_IDATE},       {"iTime", LOCALE_ITIME},           {"s1159", LOCALE_S1159},
    {"s2359", LOCALE_S2359},
};

bool IntlValue(LPCSTR section, LPCSTR key, std::string& out) {
  // Section and key names compare without regard to case. A false return makes the profile
  // functions fall back to the caller's default.
  if (!section || !key || _stricmp(section, "intl") != 0 || !Current().hasIntlSection) return false;
  for (const auto& k : kIntlKeys)
    if (_stricmp(k.key, key) == 0) return LocaleItem(k.type, out);
  return false;
}

BOOL EnumFormats(const std::vector<std::string>& formats, BOOL (*proc)(LPSTR)) {
  if (!proc || !Current().available) return FALSE;
  for (const auto& f : formats) {
    // The callback takes a writable string, so it gets a copy and can't alter the stored format.
    // The list itself belongs to the current locale, so proc must not call SetLocale while it is
    // being walked.
    std::string copy = f;
    if (!proc(copy.data())) break;
  }
  // Stopping early or having no formats still counts as success; only a null proc or an
  // unavailable locale gives FALSE.
  return TRUE;
}
}  // namespace

LocaleInfo CLocaleInfo() { return LocaleInfo{}; }
const LocaleInfo& CurrentLocale() { return Current(); }
// Assigns in place, so references obtained earlier from CurrentLocale see the new values.
void SetLocale(const LocaleInfo& info) { Current() = info; }

}  // namespace platform

int GetLocaleInfoA(LCID, LCTYPE type, LPSTR buffer, int size) {
  std::string value;
  // The mask drops option bits in the upper half, such as LOCALE_NOUSEROVERRIDE, which would
  // otherwise match no item.
  if (!platform::CurrentLocale().available || !platform::LocaleItem(type & 0xFFFF, value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Counts the terminator, so "1" needs 2. Size 0 asks for this number and needs no buffer; a
  // buffer too small gets nothing written, not a shortened text.
  int needed = static_cast<int>(value.size()) + 1;
  if (size == 0) return needed;
  if (!buffer || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, value.c_str(), needed);
  return needed;
}

BOOL EnumDateFormatsA(DATEFMT_ENUMPROCA proc, LCID, DWORD flags) {
  const auto& l = platform::CurrentLocale();
  return platform::EnumFormats(flags & DATE_LONGDATE ? l.longDateFormats : l.shortDateFormats, proc);
}

BOOL EnumTimeFormatsA(TIMEFMT_ENUMPROCA proc, LCID, DWORD) {
  return platform::EnumFormats(platform::CurrentLocale().timeFormats, proc);
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue) {
  std::string v;
  if (!platform::IntlValue(section, key, v)) return static_cast<UINT>(defaultValue);
  // A value that is present but doesn't start with a number gives 0, not the default: a list
  // separator of "," reads as 0.
  return static_cast<UINT>(std::strtol(v.c_str(), nullptr, 10));
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::string v;
  if (!platform::IntlValue(section, key, v)) v = defaultValue ? defaultValue : "";
  // Long values are cut to leave room for the terminator: "M/d/yyyy" with size 4 stores "M/d" and
  // returns 3. The zero-size check above keeps size - 1 from wrapping. Unlike GetLocaleInfoA, the
  // returned count leaves out the terminator.
  size_t n = v.size() < size ? v.size() : size - 1;
  std::memcpy(buffer, v.data(), n);
  buffer[n] = 0;
  return static_cast<DWORD>(n);
}
