/*
 * Allocates length-prefixed wide strings, manages what a VARIANT owns, and converts values from
 * one variant type to another. A conversion runs in two stages: VariantChangeType has ReadScalar
 * reduce the source to a Scalar, with word and date parsing as fallbacks for texts, then builds
 * the target in a local variant that replaces the destination at the very end. Dates travel as a
 * double counting days, and the civil-date helpers translate between that count and year, month
 * and day. Variants that hold arrays are handed to the safe array functions, which come back to
 * VariantCopy and VariantClear for elements that are variants themselves, so copying and clearing
 * nested data is recursive.
 */
#include "platform/oleaut/oleauto.h"

#include "platform/oleaut/dispatch.h"
#include "platform/oleaut/safearray.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <string_view>

namespace {

// The 32-bit byte count stands in front of the characters. The block is
// allocated as a whole and freed from its start.
constexpr size_t kPrefix = sizeof(uint32_t);

// The text must be non-null and end in a zero character; the result is in characters, not bytes.
size_t WideLength(LPCOLESTR text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
  // The byte count is 32 bits; refuse texts whose byte count cannot be stored.
  if (length > (std::numeric_limits<uint32_t>::max() - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR)) return nullptr;
  const size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
  // The block holds prefix, characters and terminator: a text of 3 characters takes 4 + 6 + 2 = 12
  // bytes, and the stored count is 6, without prefix or terminator.
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const uint32_t count = static_cast<uint32_t>(bytes);
  std::memcpy(block, &count, kPrefix);
  auto* chars = reinterpret_cast<OLECHAR*>(block + kPrefix);
  // A null text with a length asks for a zeroed buffer of that size. Length 0 still yields a real
  // block, so an empty text is distinct from the null returned on failure.
  if (text != nullptr && length > 0) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  chars[length] = 0;
  return chars;
}

BSTR SysAllocString(LPCOLESTR text) {
  if (text == nullptr) return nullptr;
  const size_t n = WideLength(text);
  // Checked before the cast, which would otherwise cut the length silently and store a shortened
  // text.
  if (n > std::numeric_limits<UINT>::max()) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(n));
}

// The pointer must be exactly the one the allocation returned, because the start of the block is
// found by stepping back over the prefix.
void SysFreeString(BSTR text) {
  if (text == nullptr) return;
  std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

// Reads the stored count instead of scanning, so zero characters inside the text are counted too.
// A plain wide string must not be passed, as it has no prefix in front of it.
UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t count;
  std::memcpy(&count, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
  return count;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

void VariantInit(VARIANT* v) {
  if (v == nullptr) return;
  // Clears the whole record so that the pointer members read as null. Whatever the variant held
  // before is not released, so this suits fresh storage only; use VariantClear for a variant in
  // use.
  std::memset(v, 0, sizeof(VARIANT));
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  // A by-reference variant does not own its target, so it is merely reset and nothing is freed.
  if ((v->vt & VT_BYREF) == 0) {
    switch (v->vt) {
      case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        // Both interface types share the same pointer storage in the union, so one Release through
        // punkVal serves them both.
        if (v->punkVal != nullptr) v->punkVal->Release();
        break;
      default:
        if ((v->vt & VT_ARRAY) != 0) {
          const HRESULT hr = SafeArrayDestroy(v->parray);
          // Leaves the variant as it was, so it still refers to the array that could not be
          // destroyed.
          if (FAILED(hr)) return hr;
        }
        break;
    }
  }
  VariantInit(v);
  return S_OK;
}

// The destination must hold a valid variant beforehand, since its old content is released. The
// copy is completed first and the destination cleared afterwards, so a failed allocation leaves
// the destination unchanged.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if (dest == src) return S_OK;
  // Starts as a bitwise copy that shares the source's pointers; the branches below then give it
  // its own string, array or reference.
  VARIANT copy = *src;
  if ((src->vt & VT_BYREF) == 0) {
    if ((src->vt & VT_ARRAY) != 0) {
      const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
      if (FAILED(hr)) return hr;
    } else if (src->vt == VT_BSTR && src->bstrVal != nullptr) {
      copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
      if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
    } else if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal != nullptr) {
      // Taken before the destination is cleared: if both variants hold the same interface, its
      // count cannot drop to zero in between.
      src->punkVal->AddRef();
    }
  }
  const HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    // The destination could not be cleared, so the finished copy has no owner and must be released
    // here.
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

namespace {

// A scalar source value as either an integer or a double.
struct Scalar {
  // When false, the value is in d; when true, it is in i, or in u if isUnsigned is set.
  bool isInteger = true;
  long long i = 0;
  unsigned long long u = 0;
  bool isUnsigned = false;
  double d = 0;
};

// A text without the blanks and tabs around it.
std::string_view TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

// Reduces a plain variant to a Scalar. The Scalar must come in with its default values, because
// the integer cases set only i and rely on isInteger being true already.
HRESULT ReadScalar(const VARIANT& v, Scalar& s) {
  switch (v.vt) {
    case VT_EMPTY: s.i = 0; return S_OK;
    case VT_I1: s.i = v.cVal; return S_OK;
    case VT_UI1: s.i = v.bVal; return S_OK;
    case VT_I2: s.i = v.iVal; return S_OK;
    case VT_UI2: s.i = v.uiVal; return S_OK;
    case VT_I4: s.i = v.lVal; return S_OK;
    case VT_INT: s.i = v.intVal; return S_OK;
    case VT_UI4: s.i = v.ulVal; return S_OK;
    case VT_UINT: s.i = v.uintVal; return S_OK;
    case VT_ERROR: s.i = v.scode; return S_OK;
    case VT_I8: s.i = v.llVal; return S_OK;
    case VT_UI8: s.isUnsigned = true; s.u = v.ullVal; return S_OK;
    // Any nonzero stored value counts as true and becomes -1, the numeric form of VARIANT_TRUE.
    case VT_BOOL: s.i = v.boolVal != 0 ? -1 : 0; return S_OK;
    case VT_R4: s.isInteger = false; s.d = v.fltVal; return S_OK;
    case VT_R8: s.isInteger = false; s.d = v.dblVal; return S_OK;
    case VT_DATE: s.isInteger = false; s.d = v.date; return S_OK;
    case VT_CY: s.isInteger = false; s.d = static_cast<double>(v.cyVal.int64) / 10000.0; return S_OK;
    case VT_BSTR: {
      const std::string text = platform::BstrToUtf8(v.bstrVal);
      // A view into text, so text has to stay alive while the pointers below are in use.
      const std::string_view number = TrimBlanks(text);
      if (number.empty()) return DISP_E_TYPEMISMATCH;
      const char* first = number.data();
      const char* last = number.data() + number.size();
      // std::from_chars accepts a leading minus but no plus sign, so a plus is skipped by hand.
      if (*first == '+') ++first;
      long long iv = 0;
      // Integers are tried first because a double cannot hold every integer beyond 2^53 exactly.
      // For "1.5" this parse stops at the point, short of last, and the double parse takes over.
      auto ir = std::from_chars(first, last, iv);
      if (ir.ec == std::errc() && ir.ptr == last) {
        s.i = iv;
        return S_OK;
      }
      if (ir.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
      double dv = 0;
      auto dr = std::from_chars(first, last, dv);
      if (dr.ec == std::errc() && dr.ptr == last) {
        s.isInteger = false;
        s.d = dv;
        return S_OK;
      }
      if (dr.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
      return DISP_E_TYPEMISMATCH;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
}

// Integers are rounded half to even from doubles, as automation does.
HRESULT ToInteger(const Scalar& s, long long lo, long long hi, long long& out) {
  if (s.isUnsigned) {
    // Only the upper limit matters here: u cannot be negative, and the callers pass a lower limit
    // of zero or less.
    if (s.u > static_cast<unsigned long long>(hi)) return DISP_E_OVERFLOW;
    out = static_cast<long long>(s.u);
    return S_OK;
  }
  if (s.isInteger) {
    if (s.i < lo || s.i > hi) return DISP_E_OVERFLOW;
    out = s.i;
    return S_OK;
  }
  // A NaN compares false with both limits and would slip through the range test below.
  if (!std::isfinite(s.d)) return DISP_E_OVERFLOW;
  // Rounding comes before the range test, so for a 16-bit target 32767.4 becomes 32767 and fits,
  // while 32767.5 becomes 32768 and overflows.
  const double r = std::nearbyint(s.d);
  if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) return DISP_E_OVERFLOW;
  out = static_cast<long long>(r);
  return S_OK;
}

double ToDouble(const Scalar& s) {
  if (s.isUnsigned) return static_cast<double>(s.u);
  return s.isInteger ? static_cast<double>(s.i) : s.d;
}

// "True" or "False" in any case, with blanks around it allowed.
bool BooleanText(const VARIANT& v, bool& value) {
  // The result in value is written only when the text matches, so the caller's default survives a
  // refusal.
  const std::string text = platform::BstrToUtf8(v.bstrVal);
  std::string word;
  for (char c : TrimBlanks(text)) word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (word != "true" && word != "false") return false;
  value = word == "true";
  return true;
}

// The civil date of a count of days from 1 January 1970.
void CivilFromDays(long long z, int& y, int& m, int& d) {
  // Shifts the count to start at 1 March of year 0. With years that begin in March the leap day
  // comes last, so month lengths follow one formula. For day 0: 719468 is era 4, day 135080 of the
  // era, year 369, day 306, month index 10, which gives 1 January and 369 + 1600 + 1 = 1970.
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Day 0 of a date serial, 30 December 1899, counted from 1 January 1970.
constexpr long long kDateEpoch = -25569;

// Days from 1 January 1970 of a civil date.
long long DaysFromCivil(int y, int m, int d) {
  // January and February belong to the previous March-based year, the same scheme as in
  // CivilFromDays. For 30 December 1899: era 4, year 299, day 304, so 584388 + 109511 - 719468 =
  // -25569, which is kDateEpoch.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The month must be 1 to 12, as it indexes the table. 1900 is no leap year here, 2000 is.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

// Reads a date or time text: a date as the program writes it (month/day/year,
// also with "-"), an ISO date (year-month-day), a month name with day and
// year in either order, each optionally followed by a time; or a time alone
// (hours:minutes[:seconds], 24-hour or with AM/PM), which falls on day 0.
// Two-digit years below 30 are 20xx, others 19xx; a month/day without a year
// is in the current year.
class DateTextReader {
 public:
  // Keeps only a view, so the text must outlive the reader. Read moves pos_ forward, so a reader
  // serves one call.
  explicit DateTextReader(std::string_view text) : t_(text) {}

  // Tries a date, then a time, and accepts the text only if at least one was found and nothing but
  // blanks remains. The serial is left alone on failure.
  bool Read(double& serial) {
    Blanks();
    int y = 0, m = 0, d = 0;
    const bool date = ReadDate(y, m, d);
    if (date) {
      Blanks();
      // Steps over the ISO separator in "2026-01-02T10:00", but only when a digit follows, so a
      // stray letter still makes the text fail.
      if (pos_ < t_.size() && (t_[pos_] == 'T' || t_[pos_] == 't') && pos_ + 1 < t_.size() && IsDigit(t_[pos_ + 1]))
        ++pos_;
    }
    long long seconds = 0;
    const size_t beforeTime = pos_;
    const bool time = ReadTime(seconds);
    // ReadTime may have consumed characters before giving up; going back makes the end-of-text
    // test below see them.
    if (!time) pos_ = beforeTime;
    Blanks();
    if (pos_ != t_.size() || (!date && !time)) return false;
    long long days = 0;
    if (date) {
      // The digit count tells "26" from "0026": the first becomes 2026, the second stays 26 and is
      // refused by the next test.
      if (y < 100 && digitsOfYear_ <= 2) y += y < 30 ? 2000 : 1900;
      // The order matters: the month is known to be 1 to 12 before DaysInMonth indexes its table
      // with it.
      if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
      days = DaysFromCivil(y, m, d) - kDateEpoch;
    }
    const double fraction = static_cast<double>(seconds) / 86400.0;
    // Before day 0 the time still counts forward from the day's start.
    serial = days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction;
    return true;
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  void Blanks() {
    while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\t')) ++pos_;
  }
  bool Peek(char c) const { return pos_ < t_.size() && t_[pos_] == c; }
  // An unsigned number of at most five digits; its digit count in digits.
  bool Number(int& value, int* digits = nullptr) {
    size_t start = pos_;
    value = 0;
    while (pos_ < t_.size() && IsDigit(t_[pos_]) && pos_ - start < 5) value = value * 10 + (t_[pos_++] - '0');
    // A sixth digit fails the whole number instead of splitting it, and the limit keeps the value
    // within int. The position is not restored, which is left to the callers.
    if (pos_ < t_.size() && IsDigit(t_[pos_])) return false;
    if (digits) *digits = static_cast<int>(pos_ - start);
    return pos_ > start;
  }
  // A month's English name, whole or its first three letters (and "Sept").
  bool MonthName(int& month) {
    size_t start = pos_;
    std::string word;
    while (pos_ < t_.size() && IsLetter(t_[pos_]))
      word += static_cast<char>(t_[pos_] >= 'A' && t_[pos_] <= 'Z' ? t_[pos_++] - 'A' + 'a' : t_[pos_++]);
    // Accepts an abbreviation with a period, as in "Jan. 2, 2026". If no name matches, the
    // position goes back to before the word and the period.
    if (Peek('.')) ++pos_;
    static const char* const names[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
    for (int i = 0; i < 12; ++i) {
      const std::string_view name = names[i];
      if (word == name || (word.size() == 3 && name.substr(0, 3) == word) || (i == 8 && word == "sept")) {
        month = i + 1;
        return true;
      }
    }
    pos_ = start;
    return false;
  }
  // Tells the forms apart by what comes first and by the separator. On failure it returns the
  // position to the start so that ReadTime can try the same characters; y, m and d may then hold
  // leftovers, which Read ignores.
  bool ReadDate(int& y, int& m, int& d) {
    const size_t start = pos_;
    int a = 0, b = 0, c = 0, digitsA = 0, digitsC = 0;
    if (MonthName(m)) {  // January 2, 2026
      Blanks();
      if (!Number(d)) return Back(start);
      if (Peek(',')) ++pos_;
      Blanks();
      return Number(y, &digitsOfYear_) || Back(start);
    }
    if (!Number(a, &digitsA)) return Back(start);
    if (Peek('/') || Peek('-')) {
      const char separator = t_[pos_++];
      if (!Number(b)) return Back(start);
      // Both separators must be the same, so "1/2-2026" is not taken as a full date.
      if (Peek(separator)) {
        ++pos_;
        if (!Number(c, &digitsC)) return Back(start);
        if (digitsA == 4) {  // 2026-01-02
          y = a, m = b, d = c;
          digitsOfYear_ = 4;
        } else {
          m = a, d = b, y = c;
          digitsOfYear_ = digitsC;
        }
        return true;
      }
      // Only a slash allows the year to be left out; "1-2" is no date.
      if (separator != '/') return Back(start);
      m = a, d = b;  // a month and day of this year
      std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      y = local.tm_year + 1900;
      // The current year is complete, so Read must not apply the two-digit rule to it.
      digitsOfYear_ = 4;
      return true;
    }
    Blanks();
    if (MonthName(m)) {  // 2 Jan 2026
      d = a;
      if (Peek(',')) ++pos_;
      Blanks();
      return Number(y, &digitsOfYear_) || Back(start);
    }
    // A time such as "6:00 PM" ends up here: 6 is read as a number, no separator or month name
    // follows, and the position returns to the 6.
    return Back(start);
  }
  bool Back(size_t start) {
    pos_ = start;
    return false;
  }
  // Reads the time of day as seconds since midnight. The position is not restored on failure, as
  // Read does that.
  bool ReadTime(long long& seconds) {
    Blanks();
    int h = 0, mi = 0, se = 0;
    if (!Number(h)) return false;
    bool minutes = false;
    if (Peek(':')) {
      ++pos_;
      if (!Number(mi)) return false;
      minutes = true;
      if (Peek(':')) {
        ++pos_;
        if (!Number(se)) return false;
      }
    }
    Blanks();
    int half = 0;  // 1 AM, 2 PM
    // The letter after the M is checked too, so that a longer word beginning with "am" or "pm" is
    // not mistaken for the marker.
    if (pos_ + 1 < t_.size() && (t_[pos_ + 1] == 'M' || t_[pos_ + 1] == 'm') &&
        (pos_ + 2 == t_.size() || !IsLetter(t_[pos_ + 2]))) {
      const char c = t_[pos_];
      if (c == 'A' || c == 'a') half = 1;
      if (c == 'P' || c == 'p') half = 2;
      if (half) pos_ += 2;
    }
    // A lone number is no time: "6 PM" and "6:00" are accepted, "6" is not.
    if (!minutes && !half) return false;
    if (mi > 59 || se > 59) return false;
    if (half) {
      if (h < 1 || h > 12) return false;
      // The remainder turns 12 into 0 first, so 12 AM is hour 0, 12 PM is hour 12 and 6 PM is hour
      // 18.
      h = h % 12 + (half == 2 ? 12 : 0);
    } else if (h > 23) {
      return false;
    }
    seconds = h * 3600LL + mi * 60LL + se;
    return true;
  }

  std::string_view t_;
  size_t pos_ = 0;
  // Number of digits the year was written with; Read uses it to decide whether a century has to be
  // added.
  int digitsOfYear_ = 4;
};

// Looks at the source type before the Scalar, since the Scalar no longer shows that -1 was a
// boolean or that a double was a date.
std::string ScalarText(const VARIANT& src, const Scalar& s) {
  if (src.vt == VT_EMPTY) return {};
  if (src.vt == VT_BOOL) return src.boolVal != 0 ? "True" : "False";
  if (src.vt == VT_DATE) return platform::DateToText(src.date);
  if (s.isUnsigned) return std::to_string(s.u);
  if (s.isInteger) return std::to_string(s.i);
  char buffer[64];
  // Shortest text that reads back to the same double, always with a point.
  auto r = std::to_chars(buffer, buffer + sizeof buffer, s.d);
  return std::string(buffer, r.ptr);
}

}  // namespace

// The source is read completely before the destination is cleared, so converting a variant in
// place works. If the conversion fails, the destination keeps its old value.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if ((src->vt & VT_BYREF) != 0) {
    // Read through the reference, then convert the plain value.
    VARIANT plain;
    VariantInit(&plain);
    HRESULT hr = VariantCopyInd(&plain, src);
    if (FAILED(hr)) return hr;
    hr = VariantChangeType(dest, &plain, flags, vt);
    VariantClear(&plain);
    return hr;
  }
  // Past this test both types are plain ones, which the comparisons and the switch below depend
  // on.
  if (((src->vt | vt) & (VT_BYREF | VT_ARRAY)) != 0) return DISP_E_BADVARTYPE;
  // Must come before the next test: VT_NULL and the interface types can be copied to their own
  // type, though they convert to no other.
  if (src->vt == vt) return VariantCopy(dest, src);
  if (src->vt == VT_NULL || src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  Scalar s;
  HRESULT hr = ReadScalar(*src, s);
  bool truth = false;
  // The words are tried only after the numeric reading failed, so "0" and "1" go through as
  // numbers and an overflow stays an overflow.
  if (hr == DISP_E_TYPEMISMATCH && src->vt == VT_BSTR && vt == VT_BOOL && BooleanText(*src, truth)) {
    s.i = truth ? -1 : 0;
    hr = S_OK;
  }
  // A text holding a plain number never gets here; its number is used directly as the date serial.
  if (hr == DISP_E_TYPEMISMATCH && src->vt == VT_BSTR && vt == VT_DATE) {
    double serial = 0;
    const std::string text = platform::BstrToUtf8(src->bstrVal);
    if (DateTextReader(text).Read(serial)) {
      s.isInteger = false;
      s.d = serial;
      hr = S_OK;
    }
  }
  if (FAILED(hr)) return hr;
  VARIANT out;
  VariantInit(&out);
  out.vt = vt;
  long long i = 0;
  switch (vt) {
    case VT_EMPTY: break;
    case VT_I1: hr = ToInteger(s, -128, 127, i); out.cVal = static_cast<CHAR>(i); break;
    case VT_UI1: hr = ToInteger(s, 0, 255, i); out.bVal = static_cast<BYTE>(i); break;
    case VT_I2: hr = ToInteger(s, -32768, 32767, i); out.iVal = static_cast<SHORT>(i); break;
    case VT_UI2: hr = ToInteger(s, 0, 65535, i); out.uiVal = static_cast<USHORT>(i); break;
    case VT_I4:
    case VT_INT:
      hr = ToInteger(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), i);
      out.lVal = static_cast<LONG>(i);
      break;
    case VT_UI4:
    case VT_UINT:
      hr = ToInteger(s, 0, std::numeric_limits<uint32_t>::max(), i);
      out.ulVal = static_cast<ULONG>(i);
      break;
    case VT_I8:
      hr = ToInteger(s, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), i);
      out.llVal = i;
      break;
    case VT_ERROR:
      hr = ToInteger(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), i);
      out.scode = static_cast<SCODE>(i);
      break;
    // Compares without rounding, so 0.5 becomes true.
    case VT_BOOL: out.boolVal = ToDouble(s) != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_R4: {
      const double d = ToDouble(s);
      // An infinite source is passed on as an infinite float; only finite values too large for a
      // float are refused.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) hr = DISP_E_OVERFLOW;
      out.fltVal = static_cast<float>(d);
      break;
    }
    case VT_R8: out.dblVal = ToDouble(s); break;
    case VT_DATE: out.date = ToDouble(s); break;
    case VT_CY: {
      // Four decimal places, rounded half to even.
      const double scaled = s.isInteger && !s.isUnsigned ? static_cast<double>(s.i) * 10000.0 : ToDouble(s) * 10000.0;
      // The limit is 2^63, the first value beyond a signed 64-bit integer; converting such a
      // double would be undefined.
      if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18) {
        hr = DISP_E_OVERFLOW;
      } else {
        // For example, 1.23456 is scaled to 12345.6 and stored as 12346, which stands for 1.2346.
        out.cyVal.int64 = static_cast<LONGLONG>(std::nearbyint(scaled));
      }
      break;
    }
    case VT_BSTR:
      // DateToText returns an empty text for a serial out of range, so the range is tested first
      // to report an overflow instead.
      if (src->vt == VT_DATE && !platform::DateToParts(src->date, nullptr)) {
        hr = DISP_E_OVERFLOW;
        break;
      }
      out.bstrVal = platform::Utf8ToBstr(ScalarText(*src, s));
      if (out.bstrVal == nullptr) hr = E_OUTOFMEMORY;
      break;
    default:
      hr = DISP_E_BADVARTYPE;
      break;
  }
  (void)flags;
  // Nothing needs freeing here: the one owned value, the string, is null when its case has failed.
  if (FAILED(hr)) return hr;
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    // Frees the new string, if there is one, because the destination did not take it over.
    VariantClear(&out);
    return hr;
  }
  *dest = out;
  return S_OK;
}

namespace platform {

std::string BstrToUtf8(const OLECHAR* text) {
  if (text == nullptr) return {};
  // Reads up to the first zero character and not by the stored count, which is why plain wide
  // strings work as well.
  return Utf16ToUtf8(std::u16string_view(text, WideLength(text)));
}

// An empty text yields an allocated empty BSTR, so null means failure.
BSTR Utf8ToBstr(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  if (wide.size() > std::numeric_limits<UINT>::max()) return nullptr;
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

bool DateToParts(double serial, DateParts* parts) {
  if (!std::isfinite(serial) || serial < -657435 || serial > 2958466) return false;
  if (parts == nullptr) return true;
  double whole = std::floor(serial);
  double frac = std::fabs(serial - whole);
  if (serial < 0) {
    // Negative serials keep the time as a positive fraction of the day.
    whole = std::ceil(serial);
    frac = std::fabs(serial - whole);
  }
  // Rounds to the nearest second, so that a fraction that is slightly off in binary does not show
  // one second too few.
  long long secs = static_cast<long long>(std::nearbyint(frac * 86400.0));
  if (secs >= 86400) {  // a time that rounds to midnight starts the next day
    secs -= 86400;
    whole += 1;
  }
  // Moves the day count to the 1970 base: serial 45123 becomes day 19554, which is 16 July 2023.
  CivilFromDays(static_cast<long long>(whole) + kDateEpoch, parts->year, parts->month, parts->day);
  parts->hour = static_cast<int>(secs / 3600);
  parts->minute = static_cast<int>(secs / 60 % 60);
  parts->second = static_cast<int>(secs % 60);
  return true;
}

std::string DateToText(double serial) {
  DateParts p;
  if (!DateToParts(serial, &p)) return {};
  char buf[64];
  // A serial of the day 0 shows only its time (midnight too: 0 is a time
  // with no day); any other whole serial only its date.
  const bool hasTime = serial != std::floor(serial) || serial == 0;
  // 0.75 has a whole part of 0 and shows only its time, 45123 only its date, and 45123.5 both.
  const bool hasDate = std::floor(serial) != 0 || !hasTime;
  std::string out;
  if (hasDate) {
    std::snprintf(buf, sizeof buf, "%d/%d/%d", p.month, p.day, p.year);
    out = buf;
  }
  if (hasTime) {
    // Hours 0 and 12 both appear as 12, told apart by AM and PM; hour 18 appears as 6.
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", p.hour % 12 == 0 ? 12 : p.hour % 12, p.minute, p.second,
                  p.hour < 12 ? "AM" : "PM");
    if (!out.empty()) out += " ";
    out += buf;
  }
  return out;
}

}  // namespace platform
