// Number texts by their decimal digits, and the [Intl] separators.
#include "foundation/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/winbase.h"

namespace {

constexpr uint64_t kMissingBits = 0xFFFFFFFFFFFFFFFFull;
constexpr uint64_t kPlusInfBits = 0x7FF0000000000000ull;
constexpr uint64_t kMinusInfBits = 0xFFF0000000000000ull;
constexpr uint64_t kIndefiniteBits = 0xFFF8000000000000ull;

// NaNs compare unequal to everything, themselves included, so telling one NaN from another takes
// the raw bits.
uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

const char* SpecialText(double v) {
  uint64_t b = Bits(v);
  if (b == kPlusInfBits) return "+Inf";
  if (b == kMinusInfBits) return "-Inf";
  if (b == kIndefiniteBits) return "Indefinite";
  if (std::isnan(v) || b == kMissingBits) return "N.a.N.";
  return nullptr;
}

// The size counts the terminator: 23 stands for 22 characters and a zero. ScientificText also
// takes 23 as the sign of full room.
int ClampSize(int size) { return size > 22 ? 23 : size; }

void CopyOut(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

void HashFill(char* buffer, int size) {
  if (!buffer || size <= 0) return;
  std::memset(buffer, '#', static_cast<size_t>(size - 1));
  buffer[size - 1] = 0;
}

// A number text goes out whole or not at all: cut to the buffer it would show
// another value (a lost digit or exponent place).
bool FitsIn(const std::string& text, int size) { return size > 0 && text.size() < static_cast<size_t>(size); }

std::string Separator(const char* key, size_t keep) {
  char buf[8];
  GetProfileStringA("intl", key, ".", buf, sizeof buf);
  std::string s = buf;
  if (s.size() > keep) s.resize(keep);
  return s;
}

std::string DecimalText() { return Separator("sDecimal", 3); }

// Drops the zeros that end the fraction, and the decimal separator when
// nothing is left after it.
void TrimFraction(std::string& text) {
  // With "." as separator "12.500" becomes "12.5" and "3.000" becomes "3". An empty separator
  // leaves the text alone, as the zeros of 100 could not be told from those of a fraction.
  std::string sep = DecimalText();
  size_t at = sep.empty() ? std::string::npos : text.find(sep);
  if (at == std::string::npos) return;
  while (text.size() > at + sep.size() && text.back() == '0') text.pop_back();
  if (text.size() == at + sep.size()) text.resize(at);
}

bool LeadingZero() { return GetProfileIntA("intl", "iLzero", 1) != 0; }

// v times 10^n, in steps of at most 10^300 so that no step overflows.
double Scale(double v, int n) {
  while (n > 300) {
    v *= 1e300;
    n -= 300;
  }
  while (n < -300) {
    v /= 1e300;
    n += 300;
  }
  // Powers of ten are exact in a double up to 10^22 and negative ones are not, so dividing by 10^2
  // rounds once where multiplying by 10^-2 would round twice.
  return n >= 0 ? v * std::pow(10.0, n) : v / std::pow(10.0, -n);
}

// The decimal digits of the integer part of a non-negative value.
std::string IntegerDigits(double scaled) {
  // Cuts instead of rounding: callers scale one digit further than they need and leave the
  // rounding to RoundOffLast. 400 characters hold the 309 digits of the largest double.
  double whole = std::floor(scaled);
  if (whole < 1) return "0";
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", whole);
  return buf;
}

// Drops the last digit and rounds half up; true when the carry made a new
// leading digit.
bool RoundOffLast(std::string& digits) {
  // "1996" becomes "200" and gives false; "9995" becomes "1000" and gives true, one digit longer
  // than expected. A lone "7" becomes "1", also a carry, which lets FormatFixed round 0.006 to
  // 0.01.
  if (digits.empty()) return false;
  char last = digits.back();
  digits.pop_back();
  if (last < '5') return false;
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

// floor(log10 v) and whether the digits may carry into a new place.
int DecimalExponent(double v, bool* near) {
  double l = std::log10(v);
  double e = std::floor(l);
  if (near) *near = (l - e) > 0.99;
  return static_cast<int>(e);
}

std::string SignPrefix(double value, uint32_t flags) {
  if (value < 0) return "-";
  if (flags & kFormatShowPlus) return "+";
  return "";
}

int ExponentRoom(int e) {
  int a = std::abs(e);
  if (a <= 9) return 2;
  if (a <= 99) return 3;
  if (a <= 999) return 4;
  if (a <= 9999) return 5;
  return 6;
}

}  // namespace

int FormatSpecialDouble(double value, char* buffer, int size) {
  const char* s = SpecialText(value);
  if (!s) return 0;
  CopyOut(s, buffer, size);
  return 1;
}

// Scales by one decimal more than asked, cuts to an integer and rounds the extra digit off as
// text. 3.14159 with 2 decimals gives "3141", then "314"; k, the number of digits before the
// separator, is 3 - 2 = 1, hence "3.14".
int FormatFixed(double value, char* buffer, int size, int decimals, uint32_t flags) {
  size = ClampSize(size);
  if (FormatSpecialDouble(value, buffer, size)) return kFormatSpecial;
  int d = std::clamp(decimals, 0, 16);
  double v = std::fabs(value);
  int code = kFormatDone;
  int e = v != 0 ? DecimalExponent(v, nullptr) : 0;
  // A first bound from the digit count alone, which also spares building hundreds of digits for
  // 1e300; FitsIn settles sign, separator and terminator at the end.
  if (e + d + 1 > size) {
    HashFill(buffer, size);
    return kFormatNoRoom;
  }
  // With 2 decimals 0.0004 (e = -4, below -3) ends here. 0.004 goes on and is caught after
  // rounding, when no digit is left, while 0.006 rounds up to 0.01.
  if (v != 0 && e < -1 - d) {
    if (!(flags & kFormatZeroWhenTooSmall)) {
      HashFill(buffer, size);
      return kFormatTooSmall;
    }
    v = 0;
    code = kFormatTooSmall;
  }
  std::string digits = v == 0 ? std::string(static_cast<size_t>(d + 2), '0') : IntegerDigits(Scale(v, d + 1));
  RoundOffLast(digits);
  int k = static_cast<int>(digits.size()) - d;
  if (k + d > size) {
    HashFill(buffer, size);
    return kFormatNoRoom;
  }
  if (k - 1 < -d) {
    if (!(flags & kFormatZeroWhenTooSmall)) {
      HashFill(buffer, size);
      return kFormatTooSmall;
    }
    code = kFormatTooSmall;
    digits.assign(static_cast<size_t>(d + 1), '0');
    k = 1;
  }
  // Kept before the zeros go in: 0.0012 with 4 decimals has k = 2 - 4 = -2, which gives
  // kFormatFarDecimals below, while 0.012 has -1 and does not.
  int stepK = k;
  if (k < 0) {
    digits.insert(0, static_cast<size_t>(-k), '0');
    k = 0;
  }
  std::string text = digits;
  if (d > 0) text.insert(static_cast<size_t>(k), DecimalText());
  if (k == 0 && LeadingZero()) text.insert(0, "0");
  text.insert(0, SignPrefix(value, flags));
  if (!FitsIn(text, size)) {
    HashFill(buffer, size);
    return kFormatNoRoom;
  }
  CopyOut(text, buffer, size);
  if (code != kFormatTooSmall && stepK < -1) code = kFormatFarDecimals;
  return code;
}

namespace {

// The scientific text of a value that is not special, whole; kFormatNoRoom
// when the digits asked for exceed the room of the size.
int ScientificText(double value, int size, int digits, uint32_t flags, std::string& text) {
  // p counts significant digits, the one before the separator included. Engineering form puts up
  // to three digits before the separator, so its minimum of 4 leaves one after it.
  int p = std::clamp(digits + 1, 0, 16);
  p = std::max(p, (flags & kFormatEngineering) ? 4 : 1);
  double v = std::fabs(value);
  int e = 0;
  std::string ds;
  if (v != 0) {
    e = DecimalExponent(v, nullptr);
    // Asks for p + 1 digits, the last for rounding: 1234.5 with p = 3 gives "1234", then "123" and
    // "1.23e+3".
    ds = IntegerDigits(Scale(v, p - e));
    // The estimate of the exponent can be one off near a power of ten: the
    // digits tell.
    if (static_cast<int>(ds.size()) > p + 1) {
      ++e;
      ds = IntegerDigits(Scale(v, p - e));
    } else if (static_cast<int>(ds.size()) < p + 1) {
      --e;
      ds = IntegerDigits(Scale(v, p - e));
    }
  }
  // The 4 are sign, separator, "e" and terminator. Size 12 with exponent 5 leaves 12 - 4 - 2 = 6
  // digits, as in "-1.23456e+5".
  int room = size == 23 ? 16 : size - 4 - ExponentRoom(e);
  if (p > room) return kFormatNoRoom;
  // How many extra digits stand before the separator. Adding 3 keeps the remainder non-negative: e
  // = -4 gives 2, and 1.234e-4 becomes "123.4e-6".
  int r = (flags & kFormatEngineering) ? ((e % 3) + 3) % 3 : 0;
  if (v == 0) ds.assign(static_cast<size_t>(p + 2), '0');
  // A carry as from "9996" to "1000" leaves one digit too many: it is cut to "100" and the
  // exponent raised, so 9.996 with p = 3 shows as "1.00e+1".
  if (RoundOffLast(ds)) {
    ds.resize(static_cast<size_t>(p));
    ++e;
    if (flags & kFormatEngineering) r = (r + 1) % 3;
  }
  text = ds;
  if (p > 1 && r + 1 < static_cast<int>(text.size())) text.insert(static_cast<size_t>(r + 1), DecimalText());
  // Zero gets no exponent, so FormatCompactScientific may find no "e" to split at.
  if (v != 0) {
    text += (flags & kFormatUpperExponent) ? 'E' : 'e';
    if (e >= 0) text += '+';
    text += std::to_string(e - r);
  }
  text.insert(0, SignPrefix(value, flags));
  return kFormatDone;
}

}  // namespace

int FormatScientific(double value, char* buffer, int size, int digits, uint32_t flags) {
  size = ClampSize(size);
  if (FormatSpecialDouble(value, buffer, size)) return kFormatSpecial;
  std::string text;
  if (ScientificText(value, size, digits, flags, text) != kFormatDone || !FitsIn(text, size)) {
    HashFill(buffer, size);
    return kFormatNoRoom;
  }
  CopyOut(text, buffer, size);
  return kFormatDone;
}

void FormatCompactScientific(double value, char* buffer, int size, int digits, uint32_t flags) {
  size = ClampSize(size);
  if (FormatSpecialDouble(value, buffer, size)) return;
  std::string text;
  if (ScientificText(value, size, digits, flags, text) == kFormatDone) {
    // The zeros trimmed first: the shorter text may fit where the full one would not.
    size_t expAt = text.find_first_of("eE");
    std::string mantissa = text.substr(0, expAt);
    std::string exponent = expAt == std::string::npos ? "" : text.substr(expAt);
    TrimFraction(mantissa);
    if (mantissa.find_first_not_of("+-") == std::string::npos) mantissa += '0';
    text = mantissa + exponent;
    if (FitsIn(text, size)) {
      CopyOut(text, buffer, size);
      return;
    }
  }
  HashFill(buffer, size);
}

int FormatGeneral(double value, char* buffer, int size, int decimals, uint32_t flags) {
  if (FormatSpecialDouble(value, buffer, ClampSize(size))) return kFormatSpecial;
  double v = std::fabs(value);
  int d = decimals;
  if (v != 0) {
    // Limits integer digits and decimals together: 123456.789 with 12 decimals has 6 + 12 = 18, so
    // d drops to 12 - 6 = 6.
    int g = static_cast<int>(std::trunc(std::log10(v)));
    if (g >= 1 && g + 1 + d >= 16) {
      d -= g + 1;
      if (d < 0) {
        // 123456789 with 7 decimals leaves d = 7 - 9 = -2 and is written as "1.2345679e+8". The
        // code returned says that the fixed form had no room, not that the buffer holds "#".
        FormatCompactScientific(value, buffer, size, decimals, flags);
        return kFormatNoRoom;
      }
    }
    // A double holds 17 significant digits: decimals beyond them would show
    // the binary value's noise.
    int e = DecimalExponent(v, nullptr);
    if (e >= 0 && e + 1 + d > 17) d = 16 - e;
  }
  int code = FormatFixed(value, buffer, size, d, flags);
  if (code == kFormatDone) {
    if (!buffer || size <= 0) return kFormatDone;
    std::string text = buffer;
    TrimFraction(text);
    CopyOut(text, buffer, ClampSize(size));
    return kFormatDone;
  }
  // Reached for each code but kFormatDone, so the scientific text also replaces the zero of
  // kFormatZeroWhenTooSmall and far decimals: 0.0012 with 4 decimals ends as "1.2e-3", while the
  // code returned is still FormatFixed's.
  FormatCompactScientific(value, buffer, size, decimals, flags);
  return code;
}

int FormatFixedDefault(double value, char* buffer, int size, int decimals) {
  return FormatFixed(value, buffer, size, decimals, kFormatZeroWhenTooSmall);
}

int FormatScientificDefault(double value, char* buffer, int size, int digits) {
  return FormatScientific(value, buffer, size, digits, kFormatZeroWhenTooSmall);
}

int FormatGeneralDefault(double value, char* buffer, int size, int decimals) {
  return FormatGeneral(value, buffer, size, decimals, kFormatZeroWhenTooSmall);
}

char GetListSeparator(char* buffer, int size) {
  std::string s = Separator("sList", 7);
  CopyOut(s, buffer, size);
  return s.size() == 1 ? s[0] : 0;
}

char GetDecimalSeparator(char* buffer, int size) {
  std::string s = Separator("sDecimal", 7);
  CopyOut(s, buffer, size);
  return s.size() == 1 ? s[0] : 0;
}

std::string WithDecimalPoint(const char* text) {
  std::string s = text ? text : "";
  const char decimal = GetDecimalSeparator(nullptr, 0);
  // Every occurrence is changed, so with a comma "1,2,3" becomes "1.2.3", which ReadsAsNumber then
  // refuses. A separator of several characters gives 0 and leaves the text as typed.
  if (decimal && decimal != '.') std::replace(s.begin(), s.end(), decimal, '.');
  return s;
}

bool ReadsAsNumber(const char* text, std::initializer_list<const char*> units) {
  const std::string s = WithDecimalPoint(text);
  const char* start = s.c_str();
  while (*start == ' ' || *start == '\t') ++start;
  if (!*start) return true;
  char* end = nullptr;
  std::strtod(start, &end);
  if (end == start) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // The first unit that matches wins, so a longer one must come before its own beginning: with "m"
  // ahead of "mm", "5mm" leaves an "m" over and is refused.
  for (const char* unit : units)
    if (const size_t n = std::strlen(unit); std::strncmp(end, unit, n) == 0) {
      end += n;
      break;
    }
  while (*end == ' ' || *end == '\t') ++end;
  return !*end;
}
