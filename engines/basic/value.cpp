/*
 * Holds the value semantics of the language: conversions between the subtypes, operators, date
 * arithmetic and parsing, Format pictures, and the exchange with VARIANT. Most entry points first
 * follow a reference with Deref, then switch on the subtype; an object is replaced by the value of
 * its default member. Binary is the centre of the operators: it picks the rule by operator and
 * subtype and passes on to Arith, Logical, Compare or Like, which lean on the To... conversions.
 * FormatValue in the same way chooses between named formats and text, date and number pictures.
 * Errors leave as a thrown BasicError carrying the language's error number.
 */
#include "engines/basic/value.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>

#include "platform/core/unicode.h"

namespace basic {

std::string StandardErrorText(int number) {
  switch (number) {
    case 3: return "Return without GoSub";
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 10: return "This array is fixed or temporarily locked";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 18: return "User interrupt occurred";
    case 20: return "Resume without error";
    case 28: return "Out of stack space";
    case 35: return "Sub or Function not defined";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 58: return "File already exists";
    case 62: return "Input past end of file";
    case 67: return "Too many files";
    case 70: return "Permission denied";
    case 74: return "Can't rename with different drive";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 91: return "Object variable or With block variable not set";
    case 92: return "For loop not initialized";
    case 93: return "Invalid pattern string";
    case 94: return "Invalid use of Null";
    case 424: return "Object required";
    case 438: return "Object doesn't support this property or method";
    case 440: return "Automation error";
    case 448: return "Named argument not found";
    case 449: return "Argument not optional";
    case 450: return "Wrong number of arguments or invalid property assignment";
    case 451: return "Property let procedure not defined and property get procedure did not return an object";
    // Numbers without a text of their own share this one, so a caller that needs a particular text
    // has to use the other overload of Fail.
    default: return "Application-defined or object-defined error";
  }
}

// Control does not come back from here. Many switch cases in this code end in a call of Fail
// without a break and rely on that.
void Fail(int number) { throw BasicError{number, StandardErrorText(number)}; }

Value DefaultValue(const Value& in) {
  const Value& v = Deref(in);
  if (v.t != T::Object) return v;
  if (v.o == nullptr) Fail(91);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT r;
  VariantInit(&r);
  EXCEPINFO ex{};
  const HRESULT hr = v.o->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, &ex, nullptr);
  // The strings in the exception record belong to the caller and are freed whether or not the call
  // failed. Their text is dropped: a failure of the default member is reported as 438.
  ClearExcepInfo(&ex);
  if (FAILED(hr)) Fail(438);
  Value out;
  try {
    // FromVariant can throw for a type it does not support, and the VARIANT still has to be
    // cleared then.
    out = FromVariant(r);
  } catch (...) {
    VariantClear(&r);
    throw;
  }
  VariantClear(&r);
  // An object whose value is an object again has no plain value.
  if (out.t == T::Object) Fail(13);
  return out;
}
void Fail(int number, std::string text) { throw BasicError{number, std::move(text)}; }

void Value::Drop() {
  switch (t) {
    case T::String:
      if (--s->refs == 0) delete s;
      break;
    case T::Array:
      if (--a->refs == 0) delete a;
      break;
    case T::Object:
      if (o != nullptr) o->Release();
      break;
    default:
      break;
  }
  // The type is reset after the reference is given up, so a second Drop finds an Empty value and
  // releases nothing.
  t = T::Empty;
}

Value Value::Text(std::u16string text) {
  Value r;
  // The count starts at 1 for the Value being made. The type is set only after the allocation, so
  // if that throws, r is still Empty and has nothing to release.
  r.s = new Str{1, std::move(text)};
  r.t = T::String;
  return r;
}

Value Value::Utf8(std::string_view text) { return Text(platform::Utf8ToUtf16(text)); }

// Takes a reference of its own and leaves the caller's alone, so code holding a fresh reference
// must still release it. A null pointer is accepted and makes an object value that refers to
// nothing.
Value Value::Obj(IDispatch* d) {
  Value r;
  r.o = d;
  r.t = T::Object;
  if (d != nullptr) d->AddRef();
  return r;
}

Value Value::Missing() {
  Value r;
  r.t = T::Error;
  // This code in an error value is how automation marks an omitted optional argument, and
  // ToVariant passes it on as VT_ERROR.
  r.i = static_cast<int64_t>(DISP_E_PARAMNOTFOUND);
  return r;
}

// The first index varies fastest, the order a SAFEARRAY also uses, which lets ToVariant and
// FromVariant walk the elements in one pass. With bounds 0 To 2 and 1 To 4, the element (2, 3)
// lies at 2 + (3 - 1) * 3 = 8.
size_t Arr::Offset(const Value* indices, size_t n) const {
  if (n != dims.size()) Fail(9);
  size_t offset = 0, stride = 1;
  for (size_t k = 0; k < n; ++k) {
    // Indices are rounded half to even like any conversion to Long, so 2.5 selects element 2.
    const int64_t ix = ToLong(indices[k]);
    if (ix < dims[k].first || ix > dims[k].second) Fail(9);
    offset += static_cast<size_t>(ix - dims[k].first) * stride;
    stride *= static_cast<size_t>(dims[k].second - dims[k].first + 1);
  }
  return offset;
}

namespace {

bool IsSpace(char16_t c) { return c == ' ' || c == '\t'; }

char16_t Lower(char16_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char16_t>(c - 'A' + 'a');
  // The capitals of Latin-1 lie 32 below their small letters; 0xD7 is the multiplication sign in
  // the middle of them and has no case. Letters of other scripts come back unchanged, so they
  // compare by exact code even where case is ignored.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::u16string NumberText(double d, int digits) {
  // Catches negative zero too, which printf would show as "-0".
  if (d == 0) return u"0";
  char buf[64];
  // %G turns to exponent form once the exponent reaches the digit count: with 15 digits
  // 123456789012345 stays plain, while 1E+15 is written so. The limit also hides binary noise, so
  // that 0.1 + 0.2 shows as 0.3.
  std::snprintf(buf, sizeof buf, "%.*G", digits, d);
  std::string s = buf;
  // "1.5E-07" stays; a mantissa loses trailing zeros, as does a plain number.
  size_t e = s.find('E');
  std::string mant = e == std::string::npos ? s : s.substr(0, e);
  std::string exp = e == std::string::npos ? "" : s.substr(e);
  if (mant.find('.') != std::string::npos) {
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
  }
  return Ascii(mant + exp);
}

std::u16string CurrencyText(int64_t c) {
  const bool neg = c < 0;
  // Negating in unsigned arithmetic keeps the lowest int64 value defined, whose positive
  // counterpart does not fit the signed type.
  const uint64_t u = neg ? 0 - static_cast<uint64_t>(c) : static_cast<uint64_t>(c);
  std::string s = std::to_string(u / 10000);
  uint64_t frac = u % 10000;
  if (frac != 0) {
    char buf[8];
    // The padding keeps the place of the digits: 10500 units are 1 and 0500, which gives "1.05"
    // once the zeros at the end are cut.
    std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(frac));
    std::string f = buf;
    while (f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return Ascii((neg ? "-" : "") + s);
}

// Rounds half to even under the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The range is
// tested after rounding, so 32767.4 still fits an Integer and 32767.5 overflows.
int64_t RoundEven(double d, int64_t lo, int64_t hi) {
  // A NaN would pass both range comparisons below and reach the cast, so it is refused first.
  if (std::isnan(d)) Fail(6);
  const double r = std::nearbyint(d);
  if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) Fail(6);
  return static_cast<int64_t>(r);
}

}  // namespace

// Reads the whole text or fails: blanks and tabs around it are skipped, but anything left after
// the number makes the result false. out is written only on success.
bool ParseNumber(std::u16string_view text, double& out, bool grouped) {
  size_t b = 0, e = text.size();
  while (b < e && IsSpace(text[b])) ++b;
  while (e > b && IsSpace(text[e - 1])) --e;
  if (b == e) return false;
  std::string s;
  for (size_t k = b; k < e; ++k) {
    if (text[k] > 127) return false;
    s += static_cast<char>(text[k]);
  }
  bool neg = false;
  size_t p = 0;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    p = 1;
  }
  // Needs at least one digit after the prefix. A minus sign in front is applied after the value
  // has been given its width, so "-&HFFFF" is 1.
  if (s.size() > p + 2 && s[p] == '&' && (s[p + 1] == 'H' || s[p + 1] == 'h' || s[p + 1] == 'O' || s[p + 1] == 'o')) {
    const int base = (s[p + 1] == 'H' || s[p + 1] == 'h') ? 16 : 8;
    uint64_t v = 0;
    auto r = std::from_chars(s.data() + p + 2, s.data() + s.size(), v, base);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v > 0xFFFFFFFFull) return false;
    // Hexadecimal texts of up to 4 digits are 16-bit, longer ones 32-bit.
    int64_t sv = static_cast<int64_t>(v);
    // The width comes from the digits written, leading zeros included: "&HFFFF" is -1, while
    // "&H0FFFF" has five digits and is 65535. Octal texts have no 16-bit form here, so "&O177777"
    // is 65535.
    if (s.size() - p - 2 <= 4 && base == 16 && v > 0x7FFF) sv = static_cast<int16_t>(v);
    else if (v > 0x7FFFFFFF) sv = static_cast<int32_t>(v);
    out = neg ? -static_cast<double>(sv) : static_cast<double>(sv);
    return true;
  }
  // A currency sign before the digits, and commas grouping the digits of
  // the whole part ("$1,234.50" as Format writes it).
  if (grouped && p < s.size() && s[p] == '$') ++p;
  // Runs over the whole part only, so a comma in the decimals or the exponent stays and makes
  // from_chars stop short. Group lengths are not checked: "1,2" reads as 12, but "1,,2" fails
  // because a digit is needed on both sides.
  for (size_t k = p; grouped && k < s.size() && s[k] != '.' && s[k] != 'e' && s[k] != 'E'; ++k) {
    if (s[k] != ',') continue;
    if (k == p || !std::isdigit(static_cast<unsigned char>(s[k - 1])) || k + 1 >= s.size() ||
        !std::isdigit(static_cast<unsigned char>(s[k + 1])))
      return false;
    // Stepping back with k-- makes the loop look next at the character that moved into the gap. k
    // is past p here, so it cannot go below zero.
    s.erase(k--, 1);
  }
  const char* first = s.data() + p;
  const char* last = s.data() + s.size();
  // Digits or a point first: "inf" and "nan" are no numbers.
  if (first == last || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.')) return false;
  double v = 0;
  auto r = std::from_chars(first, last, v);
  if (r.ec != std::errc() || r.ptr != last) return false;
  out = neg ? -v : v;
  return true;
}

// The common path to a number. Empty counts as 0, Null raises 94, and a text that ParseNumber does
// not take raises 13, as do arrays and error values.
double ToDouble(const Value& in) {
  const Value& v = Deref(in);
  switch (v.t) {
    case T::Empty: return 0;
    case T::Integer: case T::Long: case T::Byte: case T::Boolean: return static_cast<double>(v.i);
    case T::Currency: return static_cast<double>(v.i) / 10000.0;
    case T::Single: case T::Double: case T::Date: return v.d;
    case T::String: {
      double d;
      if (!ParseNumber(v.S(), d)) Fail(13);
      return d;
    }
    case T::Null: Fail(94);
    case T::Object: return ToDouble(DefaultValue(v));
    default: Fail(13);
  }
}

int64_t ToInt(const Value& in, int64_t lo, int64_t hi) {
  const Value& v = Deref(in);
  switch (v.t) {
    case T::Empty: return 0;
    case T::Integer: case T::Long: case T::Byte: case T::Boolean:
      // Whole subtypes are checked as integers, without a detour through double.
      if (v.i < lo || v.i > hi) Fail(6);
      return v.i;
    // The ten-thousandths are rounded half to even, so the Currency 2.5 becomes 2 and 3.5 becomes
    // 4.
    case T::Currency: return RoundEven(static_cast<double>(v.i) / 10000.0, lo, hi);
    default: return RoundEven(ToDouble(v), lo, hi);
  }
}

int32_t ToLong(const Value& v) { return static_cast<int32_t>(ToInt(v, INT32_MIN, INT32_MAX)); }

bool ToBool(const Value& in) {
  const Value& v = Deref(in);
  switch (v.t) {
    // A Currency is tested by its raw units, so even 0.0001 is True.
    case T::Boolean: case T::Integer: case T::Long: case T::Byte: case T::Currency: return v.i != 0;
    case T::String: {
      std::u16string l;
      for (char16_t c : v.S()) l += Lower(c);
      // The two words are taken in any case before the text is tried as a number; other texts that
      // are no number end in error 13.
      if (l == u"true") return true;
      if (l == u"false") return false;
      return ToDouble(v) != 0;
    }
    default: return ToDouble(v) != 0;
  }
}

std::u16string ToStr(const Value& in) {
  const Value& v = Deref(in);
  switch (v.t) {
    case T::Empty: return {};
    case T::String: return v.S();
    case T::Integer: case T::Long: case T::Byte: return Ascii(std::to_string(v.i));
    case T::Boolean: return v.i != 0 ? u"True" : u"False";
    case T::Currency: return CurrencyText(v.i);
    case T::Single: return NumberText(v.d, 7);
    case T::Double: return NumberText(v.d, 15);
    case T::Date: return DateText(v.d);
    case T::Error: return Ascii("Error " + std::to_string(static_cast<int32_t>(v.i)));
    // Concatenation treats a Null beside another value as empty text, so Binary has to test for it
    // before calling this.
    case T::Null: Fail(94);
    case T::Object: return ToStr(DefaultValue(v));
    default: Fail(13);
  }
}

std::string ToUtf8(const Value& v) { return platform::Utf16ToUtf8(ToStr(v)); }

double ToDate(const Value& in) {
  const Value& v = Deref(in);
  if (v.t == T::String) {
    double d;
    // A date reading goes first, and a text such as "45000" or "1.5" has no date shape, so it
    // falls to the number and is taken as a serial. The range is not checked here; Coerce does
    // that.
    if (ParseDate(v.S(), d)) return d;
    if (ParseNumber(v.S(), d)) return d;
    Fail(13);
  }
  return ToDouble(v);
}

// Expects a positive unit. Division truncates toward zero, so the correction moves away from zero
// when the rest is above half, or exactly half beside an odd quotient: 25000 by 10000 gives 2,
// 35000 gives 4.
__int128 DivideHalfEven(__int128 n, __int128 unit) {
  __int128 q = n / unit;
  const __int128 rest = n % unit, twice = 2 * (rest < 0 ? -rest : rest);
  // The direction comes from n because the quotient may be 0 and has no sign then: -6000 by 10000
  // gives 0 first and then -1.
  if (twice > unit || (twice == unit && (q & 1) != 0)) q += n < 0 ? -1 : 1;
  return q;
}

Value CurrencyOf(__int128 units) {
  // Sums and products are worked out in 128 bits and meet the 64-bit range only here, so they
  // cannot wrap on the way.
  if (units < INT64_MIN || units > INT64_MAX) Fail(6);
  return Value::Int(static_cast<int64_t>(units), T::Currency);
}

int64_t ToCurrency(const Value& in) {
  const Value& v = Deref(in);
  if (v.t == T::Currency) return v.i;
  // These subtypes hold at most 32 bits, so the product stays far inside int64.
  if (v.t == T::Integer || v.t == T::Long || v.t == T::Byte || v.t == T::Boolean) return v.i * 10000;
  if (v.t == T::String) {
    // A plain decimal text is read exactly, to every one of its digits.
    const std::u16string& t = v.S();
    size_t k = t.find_first_not_of(u' ');
    const size_t end = t.find_last_not_of(u' ') + 1;
    bool minus = false;
    if (k < end && (t[k] == '-' || t[k] == '+')) minus = t[k++] == '-';
    __int128 units = 0;
    int decimals = 0, digits = 0, next = -1;
    bool point = false, plain = k < end, beyond = false;
    for (; k < end && plain; ++k) {
      const char16_t c = t[k];
      if (c == '.' && !point) {
        point = true;
      } else if (c >= '0' && c <= '9') {
        ++digits;
        if (!point || decimals < 4) {
          // Stops the exact reading long before 128 bits overflow; so large a number then reaches
          // the double path and raises 6.
          if (units > (__int128{1} << 100)) plain = false;
          units = units * 10 + (c - '0');
          decimals += point ? 1 : 0;
        } else if (next < 0) {
          // The fifth decimal decides the rounding, and beyond remembers whether anything nonzero
          // follows it, which tells a true half from slightly more.
          next = c - '0';
        } else {
          beyond |= c != '0';
        }
      } else {
        plain = false;
      }
    }
    if (plain && digits > 0) {
      // Brings the number to four decimals: "12.5" is collected as 125 with one decimal and
      // becomes 125000 units.
      for (; decimals < 4; ++decimals) units *= 10;
      // Half to even on the exact digits: "1.00005" stays at 10000 units, "1.00015" goes from
      // 10001 to 10002, and "1.000051" rounds up because of its last digit. The sign is applied
      // afterwards, so negative amounts round alike.
      if (next > 5 || (next == 5 && (beyond || (units & 1) != 0))) ++units;
      if (minus) units = -units;
      if (units < INT64_MIN || units > INT64_MAX) Fail(6);
      return static_cast<int64_t>(units);
    }
  }
  // Whole units and ten-thousandths apart, so that a whole number near the
  // end of the range stays exact.
  const double x = ToDouble(v);
  // Written as a negated comparison so that a NaN fails too. The limit is above the largest
  // Currency and keeps the cast to int64 defined; the exact range is tested after scaling.
  if (!(std::fabs(x) < 1e15)) Fail(6);
  const double whole = std::trunc(x);
  const __int128 c = static_cast<__int128>(static_cast<int64_t>(whole)) * 10000 +
                     static_cast<int64_t>(std::nearbyint((x - whole) * 10000.0));
  if (c < INT64_MIN || c > INT64_MAX) Fail(6);
  return static_cast<int64_t>(c);
}

// The pointer is borrowed from the value: no reference is added, so it must not outlive that value
// unless the caller adds one. It can be null, which the caller has to test for itself.
IDispatch* ToObject(const Value& in) {
  const Value& v = Deref(in);
  if (v.t != T::Object) Fail(424);
  return v.o;
}

Value FixedLength(const Value& v, int32_t n) {
  std::u16string s = ToStr(Deref(v));
  // Cuts or pads with blanks on the right: "abc" becomes "ab" for a length of 2 and "abc  " for 5.
  // An Empty value gives n blanks, which is how DefaultOf makes the start value of such a
  // variable.
  s.resize(static_cast<size_t>(n), u' ');
  return Value::Text(std::move(s));
}

void Assign(Value& dest, Value v, T type, int32_t length) {
  const Value& src = Deref(v);
  // A Variant takes the value with its subtype, but an array goes through Coerce so that the
  // variable gets a copy of its own.
  if (type == T::Variant) {
    if (src.t == T::Array) dest = Coerce(src, T::Variant);
    else dest = (&src == &v) ? std::move(v) : src;
    dest.variant = false;
    return;
  }
  if (dest.t == T::Array && src.t != T::Array) Fail(13);
  // The converted value is complete before dest is touched, so a conversion error leaves the old
  // content in place, and a source that refers to dest itself is read before it is replaced.
  dest = length > 0 ? FixedLength(Coerce(src, type), length) : Coerce(src, type);
}

Value DefaultOf(T type, int32_t length) {
  if (length > 0) return FixedLength(Value(), length);
  switch (type) {
    case T::Integer: case T::Long: case T::Byte: case T::Currency: case T::Boolean: return Value::Int(0, type);
    case T::Single: case T::Double: case T::Date: return Value::Dbl(0, type);
    case T::String: return Value::Text({});
    case T::Object: return Value::Obj(nullptr);
    // A Variant starts as Empty.
    default: return Value();
  }
}

Value NewArray(T elem, const std::vector<std::pair<int32_t, int32_t>>& dims, bool fixed) {
  size_t n = 1;
  for (auto [lo, hi] : dims) {
    // An upper bound one below the lower is allowed and gives a dimension without elements. The
    // comparison uses 64 bits because the lower bound less one may not fit 32.
    if (static_cast<int64_t>(hi) < static_cast<int64_t>(lo) - 1) Fail(9);
    const size_t c = static_cast<size_t>(static_cast<int64_t>(hi) - lo + 1);
    // Dividing the limit instead of multiplying the counts keeps the test itself from overflowing.
    // Bounds 0 To 4095 and 0 To 8191 give exactly the limit and pass. Once a dimension is empty n
    // is 0 and remains so.
    if (c != 0 && n > (size_t{1} << 25) / c) Fail(7);  // 32 M elements at most
    n *= c;
  }
  Value r;
  r.a = new Arr;
  r.t = T::Array;
  r.a->elem = elem;
  r.a->fixed = fixed;
  r.a->dims = dims;
  r.a->v.assign(n, DefaultOf(elem));
  return r;
}

namespace {

// Arrays are values: a copy holds copies of the arrays in its elements too,
// so that a change to an element of one (a(1)(2) = v) leaves the other.
Value CopyArray(const Arr& from) {
  Value c;
  c.a = new Arr(from);
  c.t = T::Array;
  // The copied block brings the count of its source along, but only the new Value holds it.
  c.a->refs = 1;
  // The copy can be resized even when it was taken from an array of fixed bounds.
  c.a->fixed = false;
  for (Value& e : c.a->v)
    if (e.t == T::Array) e = CopyArray(*e.a);
  return c;
}

}  // namespace

// Brings a value into a declared type or throws: 6 when it is out of range, 13 when it cannot be
// read as that type, 94 for a Null where a value is needed. The source is left unchanged.
Value Coerce(const Value& in, T type) {
  const Value& v = Deref(in);
  switch (type) {
    case T::Variant:
      // An assignment copies an array.
      return v.t == T::Array ? CopyArray(*v.a) : v;
    case T::Integer: return Value::Int(ToInt(v, -32768, 32767), T::Integer);
    case T::Long: return Value::Int(ToInt(v, INT32_MIN, INT32_MAX), T::Long);
    case T::Byte: return Value::Int(ToInt(v, 0, 255), T::Byte);
    case T::Boolean: return Value::Bool(ToBool(v));
    case T::Currency: return Value::Int(ToCurrency(v), T::Currency);
    case T::Single: {
      const double d = ToDouble(v);
      // Only a finite value can overflow here; an infinity or NaN that is already there passes
      // through.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) Fail(6);
      // The number is kept as a double, and the cast to float takes away the digits a Single
      // cannot hold.
      return Value::Dbl(static_cast<float>(d), T::Single);
    }
    case T::Double: return Value::Dbl(ToDouble(v));
    case T::Date: {
      const double d = ToDate(v);
      // ToDate accepts any number as a serial, so this is where the range is enforced.
      if (!InDateRange(d)) Fail(6);
      return Value::Dbl(d, T::Date);
    }
    case T::String:
      if (v.t == T::String) return v;
      return Value::Text(ToStr(v));
    case T::Object:
      if (v.t == T::Object) return v;
      Fail(13);
    default: return v;
  }
}

// ---- Operators -----------------------------------------------------------

namespace {

// Rank of the numeric subtypes for the result of + - *: the more precise
// operand's type, Currency above Single and Double (a Single and a Long
// give a Double).
int Rank(T t) {
  // Arith uses these numbers as they stand (2 for Long, 3 for Single, 5 for Currency, 6 for Date),
  // so changing one means changing its tests as well.
  switch (t) {
    case T::Empty: case T::Byte: return 0;
    case T::Boolean: case T::Integer: return 1;
    case T::Long: return 2;
    case T::Single: return 3;
    case T::Double: case T::String: return 4;
    case T::Currency: return 5;
    case T::Date: return 6;
    default: Fail(13);
  }
}

// Expects r to be exact in 64 bits, which holds for a sum, difference or product of two 32-bit
// values. For 32767 + 1 in Integer, declared operands raise 6, while a Variant operand gives the
// Long 32768.
Value IntResult(int64_t r, T type, bool variant) {
  int64_t lo = -32768, hi = 32767;
  if (type == T::Byte) lo = 0, hi = 255;
  if (type == T::Long) lo = INT32_MIN, hi = INT32_MAX;
  if (r >= lo && r <= hi) {
    Value v = Value::Int(r, type);
    v.variant = variant;
    return v;
  }
  if (!variant) Fail(6);
  // A Variant widens instead: Integer to Long, Long to Double.
  if (r >= INT32_MIN && r <= INT32_MAX) {
    Value v = Value::Int(r, T::Long);
    v.variant = true;
    return v;
  }
  Value v = Value::Dbl(static_cast<double>(r));
  v.variant = true;
  return v;
}

// Handles + - and * for operands that Binary has already freed of references, objects and texts.
// The higher rank of the two picks the branch, and with it the type of the result.
Value Arith(Op op, const Value& a, const Value& b) {
  const bool variant = a.variant || b.variant;
  if (a.t == T::Null || b.t == T::Null) return Value::NullValue();
  const int ra = Rank(a.t), rb = Rank(b.t);
  const int r = std::max(ra, rb);
  if (r == 6) {
    // Date arithmetic: date +/- number is a date, which overflows past
    // either end of the range; date - date a number.
    const double x = ToDouble(a), y = ToDouble(b);
    // The distance between two dates is a plain number of days, so the date range does not apply
    // to it.
    if (op == Op::Sub && a.t == T::Date && b.t == T::Date) return Value::Dbl(x - y);
    if (op == Op::Add || op == Op::Sub) {
      const double z = op == Op::Add ? x + y : x - y;
      if (!InDateRange(z)) Fail(6);
      return Value::Dbl(z, T::Date);
    }
    const double z = op == Op::Mul ? x * y : x / y;
    if (!std::isfinite(z)) Fail(6);
    return Value::Dbl(z);
  }
  if (r <= 2) {
    // Two Bytes stay a Byte, so 200 + 100 overflows for declared variables; a Byte with an Empty
    // already gives an Integer.
    const T type = r == 0 ? (a.t == T::Byte && b.t == T::Byte ? T::Byte : T::Integer) : (r == 1 ? T::Integer : T::Long);
    const int64_t x = a.t == T::Empty ? 0 : a.i, y = b.t == T::Empty ? 0 : b.i;
    int64_t z = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
    return IntResult(z, (a.t == T::Empty && b.t == T::Empty) ? T::Integer : type, variant);
  }
  if (r == 5) {
    // Exact in ten-thousandths; a product rounds half to even. A product
    // with a Single or Double takes the other factor's every digit.
    if (op == Op::Mul && (ra == 3 || ra == 4 || rb == 3 || rb == 4)) {
      const bool aCur = ra == 5;
      // Multiplies the units by the other factor without first rounding that factor to four
      // decimals: 2.5 times the Double 0.1 is 25000 * 0.1 = 2500 units, which is 0.25.
      const long double z = static_cast<long double>(ToCurrency(aCur ? a : b)) * ToDouble(aCur ? b : a);
      // Keeps NaN and huge products away from the cast to a 128-bit integer; CurrencyOf then
      // applies the real range.
      if (!(std::fabs(z) < 1e19L)) Fail(6);
      return CurrencyOf(static_cast<__int128>(std::nearbyintl(z)));
    }
    const __int128 x = ToCurrency(a), y = ToCurrency(b);
    // Both factors carry a scale of 10000, so one of them is divided out again: 1.5 * 1.5 is
    // 225000000, and then 22500 units or 2.25.
    if (op == Op::Mul) return CurrencyOf(DivideHalfEven(x * y, 10000));
    return CurrencyOf(op == Op::Add ? x + y : x - y);
  }
  const double x = ToDouble(a), y = ToDouble(b);
  double z = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
  if (!std::isfinite(z)) Fail(6);
  // A Long holds more digits than a Single, so a Long beside a Single keeps the result a Double.
  if (r == 3 && ra != 2 && rb != 2) {
    if (std::fabs(z) > std::numeric_limits<float>::max()) Fail(6);
    return Value::Dbl(static_cast<float>(z), T::Single);
  }
  Value v = Value::Dbl(z);
  v.variant = variant;
  return v;
}

T IntegerKind(const Value& a, const Value& b) {
  auto small = [](T t) { return t == T::Integer || t == T::Byte || t == T::Boolean || t == T::Empty; };
  if (a.t == T::Boolean && b.t == T::Boolean) return T::Boolean;
  return small(a.t) && small(b.t) ? T::Integer : T::Long;
}

// The bits of a logical operator's result in the type IntegerKind chose.
namespace {
Value LogicalResult(int64_t z, T kind) {
  if (kind == T::Boolean) return Value::Bool(z != 0);
  // Operands of this kind lie within 16 bits, and bit operations on sign-extended values stay
  // there, so the cast loses nothing.
  if (kind == T::Integer) return Value::Int(static_cast<int16_t>(z), T::Integer);
  return Value::Int(static_cast<int32_t>(z), T::Long);
}
}  // namespace

Value Logical(Op op, const Value& a, const Value& b) {
  if (a.t == T::Null || b.t == T::Null) {
    // Null unless the other side decides every bit alone: Null And False is
    // False, Null Or True is True, False Imp Null and Null Imp True are True.
    // The result has the other side's type.
    if (a.t == T::Null && b.t == T::Null) return Value::NullValue();
    // From here on one side is Null and the other is known. Only a known value that fixes every
    // bit gives a result: Null And 0 is 0, while Null Or 5 stays Null because its clear bits are
    // open.
    const Value& other = a.t == T::Null ? b : a;
    const int64_t x = ToInt(other, INT32_MIN, INT32_MAX);
    const bool decides = (op == Op::And && x == 0) || (op == Op::Or && x == -1) ||
                         (op == Op::Imp && (&other == &a ? x == 0 : x == -1));
    if (!decides) return Value::NullValue();
    const T kind = IntegerKind(other, other);
    return LogicalResult(op == Op::And ? 0 : -1, kind);
  }
  const T kind = IntegerKind(a, b);
  const int64_t x = ToInt(a, INT32_MIN, INT32_MAX), y = ToInt(b, INT32_MIN, INT32_MAX);
  int64_t z = 0;
  switch (op) {
    case Op::And: z = x & y; break;
    case Op::Or: z = x | y; break;
    case Op::Xor: z = x ^ y; break;
    case Op::Eqv: z = ~(x ^ y); break;
    case Op::Imp: z = (~x) | y; break;
    default: break;
  }
  return LogicalResult(z, kind);
}

int CompareText(const std::u16string& x, const std::u16string& y, bool text) {
  // Without text comparison the order is that of the UTF-16 codes, so "B" comes before "a"; with
  // it both are lowered first and "a" comes before "B".
  if (!text) return x < y ? -1 : (x == y ? 0 : 1);
  const size_t n = std::min(x.size(), y.size());
  for (size_t k = 0; k < n; ++k) {
    const char16_t p = Lower(x[k]), q = Lower(y[k]);
    if (p != q) return p < q ? -1 : 1;
  }
  return x.size() < y.size() ? -1 : (x.size() == y.size() ? 0 : 1);
}

}  // namespace

// Gives -1, 0 or 1, and 2 when a Null takes part, which the caller must test before reading the
// sign. The order of the tests matters: two texts first, then text against Empty, then the rule
// for Variants, and only after that readings as date or number.
int Compare(const Value& a, const Value& b, bool textCompare) {
  if (a.t == T::Null || b.t == T::Null) return 2;
  const bool sa = a.t == T::String, sb = b.t == T::String;
  if (sa && sb) return CompareText(a.S(), b.S(), textCompare);
  // Against a text, Empty counts as the empty text and not as 0.
  if ((sa && b.t == T::Empty) || (sb && a.t == T::Empty)) return CompareText(ToStr(a), ToStr(b), textCompare);
  if (sa != sb) {
    // Two Variants: a number sorts before a text. Otherwise the text is read
    // as a number.
    if (a.variant && b.variant) return sa ? 1 : -1;
  }
  if (a.t == T::Object || b.t == T::Object || a.t == T::Array || b.t == T::Array) Fail(13);
  if ((sa && b.t == T::Date) || (sb && a.t == T::Date)) {
    // A date and a text: the text is read as a date.
    const double x = ToDate(a), y = ToDate(b);
    return x < y ? -1 : (x == y ? 0 : 1);
  }
  if ((a.t == T::Currency || a.t == T::Integer || a.t == T::Long || a.t == T::Boolean || a.t == T::Byte || a.t == T::Empty) &&
      (b.t == T::Currency || b.t == T::Integer || b.t == T::Long || b.t == T::Boolean || b.t == T::Byte || b.t == T::Empty)) {
    // Both sides are put on the scale of Currency, so they compare exactly as integers. The other
    // types have at most 32 bits and cannot overflow when multiplied by 10000.
    const int64_t x = a.t == T::Currency ? a.i : (a.t == T::Empty ? 0 : a.i * 10000);
    const int64_t y = b.t == T::Currency ? b.i : (b.t == T::Empty ? 0 : b.i * 10000);
    return x < y ? -1 : (x == y ? 0 : 1);
  }
  const double x = ToDouble(a), y = ToDouble(b);
  return x < y ? -1 : (x == y ? 0 : 1);
}

// Walks text and pattern together and, on a mismatch, goes back to the latest star and lets it
// take one character more. Earlier stars need no second try, since a longer match there cannot
// help the rest. For "abcbd" Like "a*bd" the star first takes nothing, fails at c, then grows to
// "bc" and the rest fits.
bool Like(std::u16string_view text, std::u16string_view pat, bool tc) {
  auto eq = [tc](char16_t a, char16_t b) { return tc ? Lower(a) == Lower(b) : a == b; };
  // Iterative matcher with backtracking on the last '*'.
  size_t t = 0, p = 0, starP = std::u16string_view::npos, starT = 0;
  auto matchOne = [&](size_t& pp, char16_t c) -> int {  // 1 match, 0 no, -1 bad pattern
    const char16_t pc = pat[pp];
    if (pc == '?') { ++pp; return 1; }
    if (pc == '#') { ++pp; return (c >= '0' && c <= '9') ? 1 : 0; }
    if (pc == '[') {
      size_t q = pp + 1;
      bool negate = false;
      if (q < pat.size() && pat[q] == '!') { negate = true; ++q; }
      bool hit = false;
      while (q < pat.size() && pat[q] != ']') {
        char16_t lo = pat[q];
        char16_t hi = lo;
        // A hyphen makes a range only with a character after it inside the brackets, so "[a-]"
        // accepts a or the hyphen itself.
        if (q + 2 < pat.size() && pat[q + 1] == '-' && pat[q + 2] != ']') {
          hi = pat[q + 2];
          q += 3;
        } else {
          ++q;
        }
        // A range written backwards, such as "[z-a]", is a bad pattern and raises 93, as does a
        // bracket that is not closed.
        if (hi < lo) return -1;
        if (tc ? (Lower(c) >= Lower(lo) && Lower(c) <= Lower(hi)) : (c >= lo && c <= hi)) hit = true;
      }
      if (q >= pat.size()) return -1;
      pp = q + 1;
      return hit != negate ? 1 : 0;
    }
    ++pp;
    return eq(pc, c) ? 1 : 0;
  };
  while (t < text.size()) {
    if (p < pat.size() && pat[p] == '*') {
      // Remembers the pattern position after the star and the text position it began at, starting
      // with an empty match.
      starP = ++p;
      starT = t;
      continue;
    }
    if (p < pat.size()) {
      // matchOne moves its position even when the character does not fit, so it works on a copy
      // that is taken over only after a match.
      size_t pp = p;
      const int m = matchOne(pp, text[t]);
      if (m < 0) Fail(93);
      if (m == 1) {
        p = pp;
        ++t;
        continue;
      }
    }
    if (starP == std::u16string_view::npos) return false;
    p = starP;
    t = ++starT;
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  // The text is used up, so the pattern matches only when nothing but stars was left of it.
  return p == pat.size();
}

Value Binary(Op op, const Value& ain, const Value& bin, bool tc) {
  // Is compares the objects themselves, so it must not replace them by their default values.
  if (op != Op::Is && (Deref(ain).t == T::Object || Deref(bin).t == T::Object)) {
    // Objects take part through their default value.
    return Binary(op, DefaultValue(ain), DefaultValue(bin), tc);
  }
  const Value& a = Deref(ain);
  const Value& b = Deref(bin);
  switch (op) {
    case Op::Add:
      // Only two texts are joined by +. With one text the operator adds: "1" + "2" is "12", but
      // "2" + 3 is the Double 5.
      if (a.t == T::String && b.t == T::String) return Value::Text(a.S() + b.S());
      [[fallthrough]];
    case Op::Sub:
    case Op::Mul: {
      // Null wins over a text that is no number too.
      if (a.t == T::Null || b.t == T::Null) return Value::NullValue();
      // A direct route for the two commonest whole types, with the same result as Arith.
      if (a.t == T::Integer && b.t == T::Integer) {
        const int64_t z = op == Op::Add ? a.i + b.i : op == Op::Sub ? a.i - b.i : a.i * b.i;
        return IntResult(z, T::Integer, a.variant || b.variant);
      }
      if ((a.t == T::Long || a.t == T::Integer) && (b.t == T::Long || b.t == T::Integer)) {
        const int64_t z = op == Op::Add ? a.i + b.i : op == Op::Sub ? a.i - b.i : a.i * b.i;
        return IntResult(z, T::Long, a.variant || b.variant);
      }
      if (a.t == T::String || b.t == T::String) {
        // A text in arithmetic is read as a Double.
        Value x = a.t == T::String ? Value::Dbl(ToDouble(a)) : a;
        Value y = b.t == T::String ? Value::Dbl(ToDouble(b)) : b;
        // The new Double lacks the flag of the operand it stands for, and Arith reads that flag to
        // decide about widening.
        x.variant = a.variant;
        y.variant = b.variant;
        return Arith(op, x, y);
      }
      return Arith(op, a, b);
    }
    case Op::Div: {
      if (a.t == T::Null || b.t == T::Null) return Value::NullValue();
      const double y = ToDouble(b), x = ToDouble(a);
      // Zero by zero is an overflow, while any other number by zero is a division by zero.
      if (y == 0) Fail(x == 0 ? 6 : 11);
      const double z = x / y;
      if (!std::isfinite(z)) Fail(6);
      Value v = Value::Dbl(z);
      v.variant = a.variant || b.variant;
      return v;
    }
    case Op::IntDiv:
    case Op::Mod: {
      if (a.t == T::Null || b.t == T::Null) return Value::NullValue();
      // Two Booleans divide as Integers.
      const T kind = IntegerKind(a, b) == T::Long ? T::Long : T::Integer;
      const int64_t x = ToInt(a, INT32_MIN, INT32_MAX), y = ToInt(b, INT32_MIN, INT32_MAX);
      if (y == 0) Fail(11);
      const int64_t z = op == Op::IntDiv ? x / y : x % y;
      return IntResult(z, kind, a.variant || b.variant);
    }
    case Op::Pow: {
      if (a.t == T::Null || b.t == T::Null) return Value::NullValue();
      const double x = ToDouble(a), y = ToDouble(b);
      // A negative base has a real power only for a whole exponent, and zero has none for a
      // negative one.
      if (x < 0 && y != std::floor(y)) Fail(5);
      if (x == 0 && y < 0) Fail(5);
      const double z = std::pow(x, y);
      if (!std::isfinite(z)) Fail(6);
      return Value::Dbl(z);
    }
    case Op::Concat: {
      // One Null counts as an empty text; only two of them give Null.
      if (a.t == T::Null && b.t == T::Null) return Value::NullValue();
      std::u16string s = a.t == T::Null ? std::u16string() : ToStr(a);
      s += b.t == T::Null ? std::u16string() : ToStr(b);
      return Value::Text(std::move(s));
    }
    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Gt: case Op::Le: case Op::Ge: {
      const int c = Compare(a, b, tc);
      if (c == 2) return Value::NullValue();
      bool r = false;
      switch (op) {
        case Op::Eq: r = c == 0; break;
        case Op::Ne: r = c != 0; break;
        case Op::Lt: r = c < 0; break;
        case Op::Gt: r = c > 0; break;
        case Op::Le: r = c <= 0; break;
        default: r = c >= 0; break;
      }
      return Value::Bool(r);
    }
    case Op::Like:
      if (a.t == T::Null || b.t == T::Null) return Value::NullValue();
      return Value::Bool(Like(ToStr(a), ToStr(b), tc));
    case Op::Is:
      // A null object pointer is still an object here, so comparing with Nothing works; any value
      // that is no object raises 424.
      if (a.t != T::Object || b.t != T::Object) Fail(424);
      if (a.o == b.o) return Value::Bool(true);
      if (a.o == nullptr || b.o == nullptr) return Value::Bool(false);
      {
        // Identity is the IUnknown of each side.
        IUnknown* x = nullptr;
        IUnknown* y = nullptr;
        // One COM object may hand out different IDispatch pointers, but it has to answer a request
        // for IUnknown with the same pointer each time. The two references gained here are
        // released below.
        a.o->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&x));
        b.o->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&y));
        const bool same = x == y;
        if (x) x->Release();
        if (y) y->Release();
        return Value::Bool(same);
      }
    default:
      return Logical(op, a, b);
  }
}

Value Negate(const Value& in) {
  const Value& a = Deref(in);
  switch (a.t) {
    case T::Null: return a;
    case T::Empty: return Value::Int(0, T::Integer);
    case T::Integer: case T::Long: case T::Boolean: case T::Byte:
      // The result of a Boolean or Byte is an Integer, since neither can hold the negative.
      // Negating the Integer -32768 leaves the range, which raises 6 or widens to Long for a
      // Variant.
      return IntResult(-a.i, a.t == T::Long ? T::Long : T::Integer, a.variant);
    case T::Currency: return Value::Int(-a.i, T::Currency);
    case T::Single: case T::Double: case T::Date: {
      if (a.t == T::Date && !InDateRange(-a.d)) Fail(6);
      Value v = Value::Dbl(-a.d, a.t);
      v.variant = a.variant;
      return v;
    }
    default: return Value::Dbl(-ToDouble(a));
  }
}

Value Not(const Value& in) {
  const Value& a = Deref(in);
  if (a.t == T::Null) return a;
  if (a.t == T::Boolean) return Value::Bool(a.i == 0);
  // The bits are inverted in 16-bit form, so 5 becomes -6 and Empty becomes -1. A Byte becomes an
  // Integer for the same reason as in Negate.
  if (a.t == T::Integer || a.t == T::Byte || a.t == T::Empty) return Value::Int(static_cast<int16_t>(~(a.t == T::Empty ? 0 : a.i)), T::Integer);
  // Other numbers are rounded to a Long first: 2.5 becomes 2 and then -3.
  return Value::Int(static_cast<int32_t>(~static_cast<int64_t>(ToLong(a))), T::Long);
}

// ---- Dates -----------------------------------------------------------------

namespace {

// Counts days from 1970-01-01 in the proleptic Gregorian calendar. The year is taken to begin in
// March, which puts the leap day at its end, and eras of 400 years (146097 days) keep the
// divisions free of negative operands.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Serial 0 of an automation date is 30 December 1899, so 1 January 1900 is 2 and 1 January 1970 is
// 25569.
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

const char* const kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                               "August", "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace

// Accepts months and days outside their usual range and carries them over: month 14 is February of
// the next year, month 0 December of the year before, and day 0 the last day of the month before.
// So (2024, 3, 0) is 29 February 2024.
double DateSerial(int64_t year, int64_t month, int64_t day) {
  if (year >= 0 && year < 30) year += 2000;
  else if (year >= 30 && year < 100) year += 1900;
  const int64_t m0 = month - 1;
  // Subtracting 11 first makes the division round down for negative values: month 0 gives m0 = -1
  // and a carry of -1, where plain truncation would give 0.
  year += m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;
  const int64_t m = ((m0 % 12) + 12) % 12 + 1;
  // Checked after the months are carried over, since these can push the year past either end.
  if (year < 100 || year > 9999) Fail(5);
  const double serial = static_cast<double>(DaysFromCivil(year, m, 1) - kEpoch + (day - 1));
  if (!InDateRange(serial)) Fail(5);
  return serial;
}

namespace {

// A date's day and time of day in seconds, rounded to the second.
std::pair<int64_t, int64_t> SplitDate(double serial) {
  // The range check comes first because the cast to int64 below is defined only for a serial of
  // moderate size.
  if (!platform::DateToParts(serial, nullptr)) Fail(6);
  int64_t day = static_cast<int64_t>(std::trunc(serial));
  // The fraction counts forward in the day on both sides of zero: -1.25 is day -1 at 6:00, not an
  // earlier day at 18:00. Hence the absolute value.
  int64_t seconds = static_cast<int64_t>(std::nearbyint(std::fabs(serial - static_cast<double>(day)) * 86400.0));
  if (seconds >= 86400) {
    // Midnight of the day after, which for a negative date is nearer zero.
    seconds -= 86400;
    ++day;
  }
  return {day, seconds};
}

}  // namespace

int64_t DateDay(double serial) { return SplitDate(serial).first; }

int64_t DateSeconds(double serial) { return SplitDate(serial).second; }

double DateFromDay(int64_t day, double time) {
  const auto d = static_cast<double>(day);
  // The reverse of SplitDate: day -1 with a time of 0.25 is -1.25. time is a fraction of a day and
  // not negative.
  return day < 0 ? d - time : d + time;
}

double NowSerial() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Adding the time is right without regard to sign, since the present lies after serial 0.
  return DateSerial(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
}

void DateParts(double serial, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  // The platform's parts follow the same day and rounding as SplitDate.
  platform::DateParts p;
  if (!platform::DateToParts(serial, &p)) Fail(6);
  year = p.year;
  month = p.month;
  day = p.day;
  hour = p.hour;
  minute = p.minute;
  second = p.second;
}

std::u16string DateText(double serial) {
  if (!platform::DateToParts(serial, nullptr)) Fail(6);
  return Ascii(platform::DateToText(serial));
}

// Cuts the text into numbers and words, splits the numbers into a date part and a time part at the
// first colon, and then reads each part by the count and size of its numbers. It reports failure
// by its result and writes serial only on success, so ToDate can go on to try a plain number.
bool ParseDate(std::u16string_view in, double& serial) {
  std::string s;
  for (char16_t c : in) {
    if (c > 127) return false;
    s += static_cast<char>(c);
  }
  // Tokens: numbers, month names, separators, AM/PM.
  std::vector<int64_t> nums;
  std::vector<char> seps;
  int monthName = 0;
  int ampm = 0;
  int timeStart = -1;
  bool dateSeparator = false;  // a / or - after the first number
  size_t k = 0;
  while (k < s.size()) {
    const char c = s[k];
    if (c >= '0' && c <= '9') {
      // At most nine digits are taken, which keeps the value small; a tenth makes the text no
      // date.
      int64_t v = 0;
      size_t digits = 0;
      while (k < s.size() && s[k] >= '0' && s[k] <= '9' && digits < 9) v = v * 10 + (s[k++] - '0'), ++digits;
      if (k < s.size() && s[k] >= '0' && s[k] <= '9') return false;
      nums.push_back(v);
    } else if ((c | 32) >= 'a' && (c | 32) <= 'z') {
      std::string w;
      while (k < s.size() && ((s[k] | 32) >= 'a' && (s[k] | 32) <= 'z')) w += static_cast<char>(s[k++] | 32);
      if (w == "am" || w == "pm") {
        ampm = w == "am" ? 1 : 2;
        continue;
      }
      bool found = false;
      for (int m = 0; m < 12; ++m) {
        std::string name = kMonths[m];
        for (char& ch : name) ch = static_cast<char>(ch | 32);
        // Any beginning of at least three letters counts, so "Mar", "Sept" and "March" are all
        // months. A weekday name is accepted the same way but is neither kept nor compared with
        // the date.
        if (w.size() >= 3 && name.compare(0, w.size(), w) == 0) {
          monthName = m + 1;
          found = true;
        }
      }
      bool day = false;
      for (const char* dn : kDays) {
        std::string name = dn;
        for (char& ch : name) ch = static_cast<char>(ch | 32);
        if (w.size() >= 3 && name.compare(0, w.size(), w) == 0) day = true;
      }
      if (!found && !day) return false;
    } else if (c == ':') {
      // The number before the first colon is the hour: in "3/5/2024 14:30" four numbers have been
      // read by then, so the time starts at index 3 and the three before it are the date.
      if (timeStart < 0) timeStart = static_cast<int>(nums.size()) - 1;
      seps.push_back(c);
      ++k;
    } else if (c == '/' || c == '-' || c == ' ' || c == ',' || c == '.') {
      // Two bare numbers are a date only with one of these signs after the first, which leaves
      // "1.5" and "3 5" to other readings.
      if (nums.size() == 1 && (c == '/' || c == '-')) dateSeparator = true;
      seps.push_back(c);
      ++k;
    } else {
      return false;
    }
  }
  if (timeStart < 0 && ampm != 0 && nums.size() == 1) {
    // "3 PM"
    timeStart = 0;
  }
  double date = 0;
  const size_t dc = timeStart < 0 ? nums.size() : static_cast<size_t>(timeStart);
  // A date without its year ("3/1", "March 5") falls in the current one; a
  // month with a year ("3/2024", "June 1999", "2024-11") is its first day.
  const auto thisYear = [] {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    DateParts(NowSerial(), year, month, day, hour, minute, second);
    return static_cast<int64_t>(year);
  };
  int64_t m = 0, d = 0;
  // A year out of the range makes no date.
  const auto dateOf = [&date](int64_t year, int64_t month, int64_t day) {
    try {
      date = DateSerial(year, month, day);
      return true;
    } catch (const BasicError&) {
      return false;
    }
  };
  if (monthName != 0) {
    // "March 5, 2024", "5 March 2024" or "05-Mar-24": the day and then the
    // year; "2024 March 5": the year first.
    m = monthName;
    if (dc == 2) {
      // A number above 31 cannot be a day, so it is taken as the year wherever it stands.
      const bool yearFirst = nums[0] > 31;
      d = yearFirst ? nums[1] : nums[0];
      if (d < 1 || d > 31) return false;
      if (!dateOf(yearFirst ? nums[0] : nums[1], m, d)) return false;
    } else if (dc == 1) {
      d = nums[0] > 31 ? 1 : nums[0];
      if (d < 1) return false;
      if (!dateOf(nums[0] > 31 ? nums[0] : thisYear(), m, d)) return false;
    } else {
      return false;
    }
  } else if (dc == 3) {
    const bool made = nums[0] > 31 ? dateOf(nums[0], nums[1], nums[2])   // y-m-d
                                   : dateOf(nums[2], nums[0], nums[1]);  // m/d/y
    if (!made) return false;
    // DateSerial has carried an excess month over without complaint, so the parts are checked as
    // they were written: "13/5/2024" was made into a January date and is refused here.
    m = nums[0] > 31 ? nums[1] : nums[0];
    d = nums[0] > 31 ? nums[2] : nums[1];
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  } else if (dc == 2 && dateSeparator) {
    int64_t y = thisYear();
    m = nums[0], d = nums[1];
    if (nums[0] > 31) y = nums[0], m = nums[1], d = 1;  // 2024-11
    else if (nums[1] > 31) y = nums[1], d = 1;          // 3/2024
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    if (!dateOf(y, m, d)) return false;
  } else if (dc != 0) {
    return false;
  }
  if (dc != 0) {
    // A day the month does not have ("2/30/2024") is no date.
    int y2, m2, d2, h2, mi2, s2;
    // DateSerial turned 2/30/2024 into 1 March, so splitting the result again and comparing month
    // and day shows that the day did not exist.
    DateParts(date, y2, m2, d2, h2, mi2, s2);
    if (m2 != m || d2 != d) return false;
  }
  double time = 0;
  if (timeStart >= 0) {
    // Everything from the hour to the end belongs to the time, so a date written after it makes
    // too many numbers and fails.
    const size_t tc = nums.size() - timeStart;
    if (tc < 1 || tc > 3) return false;
    int64_t h = nums[timeStart];
    const int64_t mi = tc > 1 ? nums[timeStart + 1] : 0;
    const int64_t se = tc > 2 ? nums[timeStart + 2] : 0;
    if (ampm != 0) {
      if (h < 1 || h > 12) return false;
      // Twelve is the zero of each half: 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13.
      h = h % 12 + (ampm == 2 ? 12 : 0);
    }
    if (h > 23 || mi > 59 || se > 59) return false;
    time = (h * 3600 + mi * 60 + se) / 86400.0;
  } else if (dc == 0) {
    return false;
  }
  // Before serial 0 the time is subtracted, as in DateFromDay; a text with only a time leaves date
  // at 0 and gives a plain fraction, 0.25 for "6:00".
  serial = date + (date < 0 ? -time : time);
  return true;
}

// ---- Format ----------------------------------------------------------------

namespace {

// Goes through the picture in runs of one letter, taken without regard to case, where the length
// of the run selects the form. Quoted and escaped text is copied, and a character with no meaning
// stands for itself.
std::string FormatDatePicture(double serial, std::string_view pic) {
  int y, mo, d, h, mi, s;
  DateParts(serial, y, mo, d, h, mi, s);
  const int64_t days = DaysFromCivil(y, mo, d);
  // The remainder of a negative day count is negative, so 7 is added before the second remainder;
  // the result is 0 for Sunday.
  const int weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  // The 12-hour designators: AM/PM and am/pm in the case written, A/P and
  // a/p as one letter, AMPM as "AM" or "PM".
  auto designator = [&](size_t k) -> size_t {
    auto at = [&](std::string_view w) {
      if (pic.size() - k < w.size()) return false;
      for (size_t j = 0; j < w.size(); ++j) {
        if ((pic[k + j] | 32) != w[j]) return false;
      }
      return true;
    };
    if (at("am/pm")) return 5;
    if (at("ampm")) return 4;
    if (at("a/p")) return 3;
    return 0;
  };
  // Looked up in advance, because the hour usually stands before the designator and must already
  // know whether to count to 12.
  const bool ampm = [&] {
    for (size_t k = 0; k < pic.size(); ++k) {
      if (pic[k] == '"') {
        k = pic.find('"', k + 1);
        if (k == std::string_view::npos) break;
      } else if (pic[k] == '\\') {
        ++k;
      } else if (designator(k) != 0) {
        return true;
      }
    }
    return false;
  }();
  std::string out;
  char buf[32];
  bool lastWasHour = false;
  for (size_t k = 0; k < pic.size();) {
    const char c = pic[k];
    size_t n = 1;
    while (k + n < pic.size() && (pic[k + n] | 32) == (c | 32)) ++n;
    const char lc = static_cast<char>(c | 32);
    if (c == '"') {
      size_t e = pic.find('"', k + 1);
      if (e == std::string_view::npos) e = pic.size();
      out.append(pic.substr(k + 1, e - k - 1));
      k = e + 1;
      continue;
    }
    if (c == '\\' && k + 1 < pic.size()) {
      out += pic[k + 1];
      k += 2;
      continue;
    }
    if (const size_t len = designator(k); len != 0) {
      // Takes the two letters from the picture itself, before the slash in the morning and after
      // it from noon, so the written case survives.
      if (len == 5) out.append(pic.substr(h < 12 ? k : k + 3, 2));
      else if (len == 4) out += h < 12 ? "AM" : "PM";
      else out += pic[h < 12 ? k : k + 2];
      k += len;
      continue;
    }
    if (lc == 'y') {
      // Four letters give the full year, two or three its last two digits, and one the day of the
      // year: 1 February is 32.
      if (n >= 4) std::snprintf(buf, sizeof buf, "%04d", y);
      else if (n >= 2) std::snprintf(buf, sizeof buf, "%02d", y % 100);
      else std::snprintf(buf, sizeof buf, "%d", static_cast<int>(days - DaysFromCivil(y, 1, 1) + 1));
      out += buf;
    } else if (lc == 'd' && n >= 5) {
      // ddddd: the short date; dddddd: the long date.
      out += FormatDatePicture(serial, n == 5 ? "m/d/yyyy" : "dddd, mmmm d, yyyy");
    } else if (lc == 't' && n == 5) {
      // ttttt: the long time.
      out += FormatDatePicture(serial, "h:nn:ss AM/PM");
    } else if (lc == 'd') {
      if (n >= 4) out += kDays[weekday];
      else if (n == 3) out += std::string(kDays[weekday], 3);
      else {
        std::snprintf(buf, sizeof buf, n == 2 ? "%02d" : "%d", d);
        out += buf;
      }
    } else if (lc == 'm') {
      // Minutes after an hour or before seconds, else the month.
      size_t after = k + n;
      while (after < pic.size() && (pic[after] == ':' || pic[after] == ' ')) ++after;
      // In "h:mm" the hour came just before, and in "mm:ss" the seconds follow, so both mean
      // minutes; in "m/d" neither holds and it is the month. Three or more letters are a month
      // name in any place.
      const bool minute = n <= 2 && (lastWasHour || (after < pic.size() && (pic[after] | 32) == 's'));
      if (minute) {
        std::snprintf(buf, sizeof buf, n == 2 ? "%02d" : "%d", mi);
        out += buf;
      } else if (n >= 4) {
        out += kMonths[mo - 1];
      } else if (n == 3) {
        out += std::string(kMonths[mo - 1], 3);
      } else {
        std::snprintf(buf, sizeof buf, n == 2 ? "%02d" : "%d", mo);
        out += buf;
      }
    } else if (lc == 'h') {
      // Hours 0 and 12 both show as 12 on the 12-hour clock, and 13 shows as 1.
      const int hh = ampm ? (h % 12 == 0 ? 12 : h % 12) : h;
      std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", hh);
      out += buf;
    } else if (lc == 'n') {
      std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", mi);
      out += buf;
    } else if (lc == 'q') {
      out += std::to_string((mo - 1) / 3 + 1);
    } else if (lc == 'w') {
      // w: the day of the week (Sunday 1); ww: the week of the year, the
      // first holding 1 January, each starting on a Sunday.
      const int64_t jan1 = DaysFromCivil(y, 1, 1);
      const int64_t jan1Weekday = ((jan1 + 4) % 7 + 7) % 7;
      // Adding the weekday of 1 January lines the count up with Sundays: in 2024 that day was a
      // Monday (1), so Sunday the 7th gives (6 + 1) / 7 + 1 = 2.
      out += std::to_string(n >= 2 ? (days - jan1 + jan1Weekday) / 7 + 1 : weekday + 1);
    } else if (lc == 'c') {
      out += platform::DateToText(serial);
    } else if (lc == 's') {
      std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", s);
      out += buf;
    } else {
      out.append(pic.substr(k, n));
    }
    // Colons and blanks do not end the neighbourhood of an hour, so the m in "h : m" is still a
    // minute; any other run replaces the flag.
    if (lc != ':' && lc != ' ') lastWasHour = lc == 'h';
    k += n;
  }
  return out;
}

// Expects digits only, without a sign or point. A comma goes wherever a multiple of three digits
// remains: "1234567" becomes "1,234,567".
std::string GroupThousands(const std::string& digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t k = 0; k < n; ++k) {
    out += digits[k];
    if ((n - k - 1) % 3 == 0 && k + 1 < n) out += ',';
  }
  return out;
}

// |x| with `decimals` digits after the point, as Format shows numbers: the
// value's 15 significant digits rounded half away from zero (printf would
// round the binary value half to even: 2.5 to 2, 1.005 to 1.00).
std::string FixedDecimals(double x, int decimals) {
  char buf[512];
  const double ax = std::fabs(x);
  if (ax == 0 || !std::isfinite(ax)) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, ax);
    return buf;
  }
  // Fifteen significant digits turn the binary value back into the decimal one that was meant:
  // 1.005 becomes 100500000000000 with exponent 0. For two decimals three digits are kept, the
  // next is 5, and the result is "1.01".
  std::snprintf(buf, sizeof buf, "%.14e", ax);
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  const int exponent = std::atoi(p + 1);
  // The digits stand for 0.digits x 10^(exponent + 1); keep `keep` of them.
  const int keep = exponent + 1 + decimals;
  int point = exponent + 1;  // digits before the point
  // The first digit lies more than one place beyond the last decimal shown, so even rounding up
  // gives 0: 0.001 with one decimal has keep = -1.
  if (keep < 0) {
    digits = "0";
    point = 1;
  } else if (keep < static_cast<int>(digits.size())) {
    const bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
      // Carries through a run of nines: 9.99 with one decimal keeps "99", which turns to "00",
      // gets a 1 in front and moves the point, giving "10.0". With keep at 0 the same path makes
      // 0.06 into "0.1".
      int k = keep - 1;
      for (; k >= 0 && digits[static_cast<size_t>(k)] == '9'; --k) digits[static_cast<size_t>(k)] = '0';
      if (k >= 0) {
        ++digits[static_cast<size_t>(k)];
      } else {
        digits.insert(digits.begin(), '1');
        ++point;
      }
    }
  }
  // Place the point, padding with zeros on either side.
  if (point <= 0) {
    // For 0.05 with two decimals the digits are "5" and point is -1, so two zeros go in front and
    // "005" is cut into "0" and "05".
    digits.insert(0, static_cast<size_t>(-point) + 1, '0');
    point = 1;
  }
  if (static_cast<int>(digits.size()) < point + decimals) digits.append(static_cast<size_t>(point + decimals) - digits.size(), '0');
  std::string out = digits.substr(0, static_cast<size_t>(point));
  const size_t first = out.find_first_not_of('0');
  out = first == std::string::npos ? "0" : out.substr(first);
  if (decimals > 0) out += "." + digits.substr(static_cast<size_t>(point), static_cast<size_t>(decimals));
  return out;
}

// The digits of |units| x 10^-scale with `decimals` of them after the point,
// rounded half away from zero: a Currency's every digit (FixedDecimals
// keeps a Double's 15).
std::string ExactDecimals(__int128 units, int scale, int decimals) {
  // The sign is dropped here; FormatNumberPicture puts it back from its own value.
  if (units < 0) units = -units;
  if (scale > decimals) {
    // Every Currency has fewer than 20 digits: dropping more rounds to 0.
    __int128 unit = 1;
    for (int n = std::min(scale - decimals, 20); n > 0; --n) unit *= 10;
    const __int128 rest = units % unit;
    // For 1.2350, which is 12350 units, two decimals drop a rest of 50 from a unit of 100, so 123
    // becomes 124 and shows as "1.24".
    units = units / unit + (rest * 2 >= unit ? 1 : 0);
  }
  std::string digits;
  for (; units > 0; units /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(units % 10)));
  if (decimals > scale && !digits.empty()) digits.append(static_cast<size_t>(decimals - scale), '0');
  // Guarantees one digit before the point. A zero leaves no digits at all, so with two decimals it
  // is built here as "000" and shows as "0.00".
  if (static_cast<int>(digits.size()) <= decimals) digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
  const size_t point = digits.size() - static_cast<size_t>(decimals);
  return decimals > 0 ? digits.substr(0, point) + "." + digits.substr(point) : digits;
}

// currency: the value's exact units (ten-thousandths) when it is a Currency.
std::string FormatNumberPicture(double x, std::string_view pic, std::optional<__int128> currency = std::nullopt) {
  // Literal prefix/suffix, digit placeholders 0 and #, '.', ',', '%', E+/E-.
  std::string prefix, suffix;
  size_t intZeros = 0, fracZeros = 0, fracHashes = 0;
  bool seenPoint = false, seenDigit = false, thousands = false, percent = false;
  // Commas after the last digit of the whole part divide by 1000 each
  // ("#,##0," shows thousands); commas between digits group them.
  int pendingCommas = 0, scaleCommas = 0;
  int expDigits = -1;
  bool expPlus = false;
  // The whole part's placeholders, each with the text the picture puts
  // before it ("(###) ###-####"); text after the last one waits in `between`
  // until a placeholder or the end shows where it belongs.
  std::vector<char> places;
  std::vector<std::string> before;
  std::string between;
  for (size_t k = 0; k < pic.size(); ++k) {
    const char c = pic[k];
    if (!between.empty() && (seenPoint || expDigits >= 0)) {
      suffix += between;
      between.clear();
    }
    // Text before the first placeholder is prefix. Within the whole part it waits, since only a
    // further placeholder shows that it stands between digits, and after the point or exponent it
    // is suffix.
    std::string& lit = !seenDigit ? prefix : (!seenPoint && expDigits < 0 ? between : suffix);
    if (c == '"') {
      size_t e = pic.find('"', k + 1);
      if (e == std::string_view::npos) e = pic.size();
      lit.append(pic.substr(k + 1, e - k - 1));
      k = e;
    } else if (c == '\\' && k + 1 < pic.size()) {
      lit += pic[++k];
    } else if ((c == '0' || c == '#') && expDigits < 0) {
      seenDigit = true;
      if (!seenPoint) {
        places.push_back(c);
        before.push_back(std::move(between));
        between.clear();
      }
      if (seenPoint) ++(c == '0' ? fracZeros : fracHashes);
      else if (c == '0') ++intZeros;
      // A comma counts as grouping only once another placeholder follows it. In "#,##0," the first
      // comma groups, while the last is still pending at the end and becomes a division by 1000.
      if (!seenPoint && pendingCommas > 0) thousands = true;
      if (!seenPoint) pendingCommas = 0;
    } else if (c == '.' && expDigits < 0 && !seenPoint) {
      seenPoint = true;
      seenDigit = true;
      scaleCommas = pendingCommas;
      pendingCommas = 0;
    } else if (c == ',' && seenDigit && !seenPoint) {
      ++pendingCommas;
    } else if (c == '%') {
      percent = true;
      lit += '%';
    } else if ((c == 'E' || c == 'e') && seenDigit && k + 1 < pic.size() && (pic[k + 1] == '+' || pic[k + 1] == '-')) {
      expPlus = pic[k + 1] == '+';
      expDigits = 0;
      k += 1;
      while (k + 1 < pic.size() && (pic[k + 1] == '0' || pic[k + 1] == '#')) ++expDigits, ++k;
    } else {
      lit += c;
    }
  }
  // What was still waiting followed the last placeholder, so it comes before the rest of the
  // suffix.
  suffix.insert(0, between);
  if (!seenPoint) scaleCommas = pendingCommas;
  // With "#,##0," 1234567 becomes 1234.567 and shows as "1,235".
  for (int k = 0; k < scaleCommas; ++k) x /= 1000;
  if (percent) x *= 100;
  const size_t decimals = fracZeros + fracHashes;
  std::string body;
  if (expDigits >= 0) {
    int e = 0;
    double m = std::fabs(x);
    if (m != 0) {
      e = static_cast<int>(std::floor(std::log10(m)));
      m /= std::pow(10.0, e);
      // Rounding can lift the mantissa to 10: 9.996 with two decimals would show "10.00", so the
      // exponent goes up by one and the mantissa becomes 0.9996, shown as "1.00".
      if (std::atof(FixedDecimals(m, static_cast<int>(decimals)).c_str()) >= 10) {
        ++e;
        m /= 10;
      }
    }
    body = FixedDecimals(m, static_cast<int>(decimals));
    // Optional decimals (#) drop their trailing zeros here too.
    if (fracHashes > 0) {
      while (body.size() - body.find('.') - 1 > fracZeros && body.back() == '0') body.pop_back();
      if (body.back() == '.') body.pop_back();
    }
    char eb[32];
    std::snprintf(eb, sizeof eb, "%0*d", std::max(expDigits, 1), std::abs(e));
    // E+ shows the sign of every exponent, E- only that of a negative one.
    body += std::string("E") + (e < 0 ? "-" : (expPlus ? "+" : "")) + eb;
  } else {
    if (!std::isfinite(x) || std::fabs(x) > 1e300) Fail(6);
    // A Currency skips the scaled double. A percent sign lowers the scale by 2 and each scaling
    // comma raises it by 3, which moves the point without losing a digit; 0.5 as a percentage is
    // 5000 units at scale 2, or 50.00.
    std::string s = currency ? ExactDecimals(*currency, 4 - (percent ? 2 : 0) + 3 * scaleCommas, static_cast<int>(decimals))
                             : FixedDecimals(x, static_cast<int>(decimals));
    std::string ip = s.substr(0, s.find('.'));
    std::string fp = s.find('.') == std::string::npos ? "" : s.substr(s.find('.') + 1);
    // Optional decimals (#) drop their trailing zeros.
    while (fp.size() > fracZeros && !fp.empty() && fp.back() == '0') fp.pop_back();
    // Without a 0 before the point the single zero is not shown: "#.00" turns 0.5 into ".50".
    if (ip == "0" && intZeros == 0) ip.clear();
    bool spread = false;
    for (const std::string& t : before) spread |= !t.empty();
    if (spread) {
      // Digits fill the placeholders from the right, the text between them
      // stays; digits left over go before the first placeholder.
      std::vector<std::string> at(places.size());
      size_t left = ip.size();
      for (size_t k = places.size(); k-- > 0;) {
        // For "(###) ###-####" the digits of 2125551234 are dealt out from the right, and the kept
        // texts ") " and "-" fall between them: "(212) 555-1234". A place left without a digit
        // shows a zero only if it is written as 0.
        if (left > 0) at[k] = ip[--left];
        else if (places[k] == '0') at[k] = "0";
      }
      at[0].insert(0, ip.substr(0, left));
      ip.clear();
      for (size_t k = 0; k < places.size(); ++k) ip += before[k] + at[k];
    }
    while (!spread && ip.size() < intZeros) ip = "0" + ip;
    // Grouping follows the padding, so the added zeros are grouped too: "0,000" shows 5 as
    // "0,005".
    if (thousands && !spread) ip = GroupThousands(ip);
    body = ip;
    if (seenPoint && (pic.find('.') != std::string_view::npos)) body += "." + fp;
    if (!fp.empty() && body.back() == '.') body.pop_back();
    // When all optional decimals were dropped the point goes as well, so "0.##" shows 5 as "5".
    if (!body.empty() && body.back() == '.') body.pop_back();
  }
  bool negative = x < 0;
  if (negative) {
    // "-0.00" shows as "0.00"? It keeps the sign only when a digit shows.
    bool anyDigit = false;
    // A value that rounds to nothing but zeros loses its sign: -0.001 with "0.00" shows as "0.00".
    for (char c : body) anyDigit |= (c >= '1' && c <= '9');
    negative = anyDigit;
  }
  return (negative ? "-" : "") + prefix + body + suffix;
}

// Splits at semicolons that are neither quoted nor escaped. There is always at least one section,
// so index 0 is valid, and the views point into pic, which must outlive them.
std::vector<std::string_view> Sections(std::string_view pic) {
  std::vector<std::string_view> out;
  size_t start = 0;
  bool quoted = false;
  for (size_t k = 0; k < pic.size(); ++k) {
    if (pic[k] == '"') quoted = !quoted;
    else if (pic[k] == '\\') ++k;
    else if (pic[k] == ';' && !quoted) {
      out.push_back(pic.substr(start, k - start));
      start = k + 1;
    }
  }
  out.push_back(pic.substr(start));
  return out;
}

// A picture of text placeholders: @ (a character or a blank), & (a
// character or nothing), < (lower case), > (upper case), ! (fill from the
// left); no digit placeholders.
bool IsTextPicture(std::string_view pic) {
  bool text = false, quoted = false;
  for (size_t k = 0; k < pic.size(); ++k) {
    const char c = pic[k];
    if (c == '"') quoted = !quoted;
    else if (quoted) continue;
    else if (c == '\\') ++k;
    else if (c == '0' || c == '#') return false;
    else if (c == '@' || c == '&' || c == '<' || c == '>' || c == '!') text = true;
  }
  return text;
}

std::u16string FormatTextPicture(std::u16string s, std::string_view pic) {
  // The picture as tokens: placeholders and literal characters.
  struct Token {
    char placeholder;  // '@', '&' or 0 for a literal
    std::u16string literal;
  };
  std::vector<Token> tokens;
  bool fromLeft = false;
  for (size_t k = 0; k < pic.size(); ++k) {
    const char c = pic[k];
    if (c == '<') {
      // Changes the whole text at once, wherever in the picture the sign stands.
      for (char16_t& ch : s) ch = CaseChar(ch, false);
    } else if (c == '>') {
      for (char16_t& ch : s) ch = CaseChar(ch, true);
    } else if (c == '!') {
      fromLeft = true;
    } else if (c == '@' || c == '&') {
      tokens.push_back({c, {}});
    } else if (c == '"') {
      size_t e = pic.find('"', k + 1);
      if (e == std::string_view::npos) e = pic.size();
      tokens.push_back({0, platform::Utf8ToUtf16(std::string(pic.substr(k + 1, e - k - 1)))});
      k = e;
    } else if (c == '\\' && k + 1 < pic.size()) {
      tokens.push_back({0, std::u16string(1, static_cast<char16_t>(static_cast<unsigned char>(pic[++k])))});
    } else {
      tokens.push_back({0, std::u16string(1, static_cast<char16_t>(static_cast<unsigned char>(c)))});
    }
  }
  size_t slots = 0;
  for (const Token& p : tokens) slots += p.placeholder != 0;
  // With only case signs or literals in the picture the text is shown whole, followed by the
  // literals.
  if (slots == 0) {
    std::u16string out;
    for (const Token& p : tokens) out += p.literal;
    return s + out;
  }
  // Characters beyond the placeholders stay, on the side filled last.
  const size_t extra = s.size() > slots ? s.size() - slots : 0;
  std::u16string out;
  if (fromLeft) {
    size_t at = 0;
    for (const Token& p : tokens) {
      if (!p.placeholder) out += p.literal;
      else if (at < s.size()) out += s[at++];
      else if (p.placeholder == '@') out += u' ';
    }
    return out + s.substr(std::min(at, s.size()));
  }
  // By default the text fills the places from the right: "12345" in "@@@-@@@@" gives "  1-2345",
  // and with an exclamation mark "123-45  ". Characters beyond the number of places are put in
  // front, or at the end when filling from the left.
  size_t left = s.size() - extra;  // characters still to place, from the right
  for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
    if (!it->placeholder) out.insert(0, it->literal);
    else if (left > 0) out.insert(out.begin(), s[extra + --left]);
    else if (it->placeholder == '@') out.insert(out.begin(), u' ');
  }
  return s.substr(0, extra) + out;
}

bool IsDatePicture(std::string_view pic) {
  bool quoted = false, date = false;
  const auto fiveTs = [pic](size_t k) {
    size_t n = 0;
    while (k + n < pic.size() && (pic[k + n] | 32) == 't') ++n;
    return n == 5;
  };
  for (size_t k = 0; k < pic.size(); ++k) {
    const char c = static_cast<char>(pic[k] | 32);
    if (pic[k] == '"') quoted = !quoted;
    else if (pic[k] == '\\') ++k;
    else if (quoted) continue;
    // A digit placeholder makes a number picture, whose letters ("0 cm")
    // are its own text.
    else if (pic[k] == '0' || pic[k] == '#') return false;
    else if (c == 'y' || c == 'd' || c == 'h' || c == 'n' || c == 's' || c == 'm' || c == 'q' || c == 'w' || c == 'c') date = true;
    else if (c == 't' && fiveTs(k)) date = true;  // ttttt: the long time
  }
  return date;
}

}  // namespace

// Tries the kinds of picture in a fixed order: Null and Empty, named formats, text pictures, date
// pictures, and last number pictures. The order matters because the tests for a picture only look
// at its characters.
std::u16string FormatValue(const Value& in, std::u16string_view picture16) {
  const Value& v = Deref(in);
  const std::string pic = platform::Utf16ToUtf8(picture16);
  if (v.t == T::Null) {
    // A number picture's fourth section is what Null shows.
    const auto sections = Sections(pic);
    // The fourth section is printed as the picture of 0; with fewer sections a Null shows as
    // nothing.
    return sections.size() >= 4 ? Ascii(FormatNumberPicture(0, sections[3])) : std::u16string();
  }
  if (v.t == T::Empty) return {};
  std::string lower;
  for (char c : pic) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (pic.empty()) return ToStr(v);
  auto num = [&] { return ToDouble(v); };
  // A Currency shows every one of its digits.
  const bool exact = v.t == T::Currency;
  auto picture = [&](std::string_view p, bool negate = false) {
    const std::optional<__int128> units = exact ? std::optional<__int128>(negate ? -__int128{v.i} : __int128{v.i}) : std::nullopt;
    // The sign is turned for a section of its own, which then expresses the negative itself:
    // "0;(0)" shows -5 as "(5)". The exact units are turned along with the number so the two
    // agree.
    return FormatNumberPicture(negate ? -num() : num(), p, units);
  };
  if (lower == "general number") return exact ? ToStr(v) : NumberText(num(), 15);
  if (lower == "currency") {
    const std::string s = picture("#,##0.00");
    // Negative amounts go in brackets instead of carrying a sign: -1234.5 gives "($1,234.50)".
    return Ascii(s[0] == '-' ? "($" + s.substr(1) + ")" : "$" + s);
  }
  if (lower == "fixed") return Ascii(picture("0.00"));
  if (lower == "standard") return Ascii(picture("#,##0.00"));
  if (lower == "percent") return Ascii(picture("0.00%"));
  if (lower == "scientific") return Ascii(picture("0.00E+00"));
  if (lower == "yes/no") return num() != 0 ? u"Yes" : u"No";
  if (lower == "true/false") return num() != 0 ? u"True" : u"False";
  if (lower == "on/off") return num() != 0 ? u"On" : u"Off";
  if (lower == "general date") return DateText(ToDate(v));
  if (lower == "long date") return Ascii(FormatDatePicture(ToDate(v), "dddd, mmmm d, yyyy"));
  if (lower == "medium date") return Ascii(FormatDatePicture(ToDate(v), "dd-mmm-yy"));
  if (lower == "short date") return Ascii(FormatDatePicture(ToDate(v), "m/d/yyyy"));
  if (lower == "long time") return Ascii(FormatDatePicture(ToDate(v), "h:nn:ss AM/PM"));
  if (lower == "medium time") return Ascii(FormatDatePicture(ToDate(v), "hh:nn AM/PM"));
  if (lower == "short time") return Ascii(FormatDatePicture(ToDate(v), "hh:nn"));
  if (IsTextPicture(pic)) return FormatTextPicture(ToStr(v), Sections(pic)[0]);
  // Told by the first section: the letters of a later one ("zero;none")
  // are no date parts.
  if (IsDatePicture(Sections(pic)[0])) return Ascii(FormatDatePicture(ToDate(v), pic));
  if (v.t == T::String) {
    double d;
    // A text that is no number passes through a number picture unchanged instead of raising an
    // error.
    if (!ParseNumber(v.S(), d)) return v.S();
  }
  const double x = num();
  const auto sections = Sections(pic);
  // An empty section falls back to the first one, so "0;;none" shows -5 as "-5" with the ordinary
  // sign.
  if (x < 0 && sections.size() >= 2 && !sections[1].empty()) return Ascii(picture(sections[1], true));
  if (x == 0 && sections.size() >= 3 && !sections[2].empty()) return Ascii(picture(sections[2]));
  return Ascii(picture(sections[0]));
}

// ---- VARIANT ----------------------------------------------------------------

namespace {

VARTYPE ElementVt(T t) {
  switch (t) {
    case T::Integer: return VT_I2;
    case T::Long: return VT_I4;
    case T::Single: return VT_R4;
    case T::Double: return VT_R8;
    case T::Currency: return VT_CY;
    case T::Date: return VT_DATE;
    case T::String: return VT_BSTR;
    case T::Boolean: return VT_BOOL;
    case T::Byte: return VT_UI1;
    case T::Object: return VT_DISPATCH;
    default: return VT_VARIANT;
  }
}

T ElementT(VARTYPE vt) {
  switch (vt) {
    case VT_I2: return T::Integer;
    case VT_I4: case VT_INT: return T::Long;
    case VT_R4: return T::Single;
    case VT_R8: return T::Double;
    case VT_CY: return T::Currency;
    case VT_DATE: return T::Date;
    case VT_BSTR: return T::String;
    case VT_BOOL: return T::Boolean;
    case VT_UI1: return T::Byte;
    case VT_DISPATCH: return T::Object;
    // Element types without a counterpart become Variants, and each element is then converted on
    // its own by FromVariant.
    default: return T::Variant;
  }
}

}  // namespace

// out is initialised without being cleared, so it must hold nothing that needs freeing. On return
// the caller owns the string, reference or array in it.
void ToVariant(const Value& in, VARIANT& out) {
  const Value& v = Deref(in);
  VariantInit(&out);
  switch (v.t) {
    case T::Empty: break;
    case T::Null: out.vt = VT_NULL; break;
    case T::Integer: out.vt = VT_I2; out.iVal = static_cast<SHORT>(v.i); break;
    case T::Long: out.vt = VT_I4; out.lVal = static_cast<LONG>(v.i); break;
    case T::Byte: out.vt = VT_UI1; out.bVal = static_cast<BYTE>(v.i); break;
    case T::Boolean: out.vt = VT_BOOL; out.boolVal = v.i != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    case T::Error: out.vt = VT_ERROR; out.scode = static_cast<SCODE>(v.i); break;
    case T::Currency: out.vt = VT_CY; out.cyVal.int64 = v.i; break;
    case T::Single: out.vt = VT_R4; out.fltVal = static_cast<float>(v.d); break;
    case T::Double: out.vt = VT_R8; out.dblVal = v.d; break;
    case T::Date: out.vt = VT_DATE; out.date = v.d; break;
    case T::String:
      out.vt = VT_BSTR;
      // The length is passed along, so a text with NUL characters inside survives.
      out.bstrVal = SysAllocStringLen(v.S().data(), static_cast<UINT>(v.S().size()));
      if (out.bstrVal == nullptr) Fail(7);
      break;
    case T::Object:
      out.vt = VT_DISPATCH;
      out.pdispVal = v.o;
      if (v.o != nullptr) v.o->AddRef();
      break;
    case T::Array: {
      const Arr& a = *v.a;
      std::vector<SAFEARRAYBOUND> bounds;
      // Dimensions keep their order, and both sides store the first index fastest, so element k
      // here is element k there.
      for (auto [lo, hi] : a.dims) bounds.push_back({static_cast<ULONG>(hi - lo + 1), lo});
      const VARTYPE evt = ElementVt(a.elem);
      SAFEARRAY* psa = SafeArrayCreate(evt, static_cast<UINT>(bounds.size()), bounds.data());
      if (psa == nullptr) Fail(7);
      auto* base = static_cast<unsigned char*>(psa->pvData);
      for (size_t k = 0; k < a.v.size(); ++k) {
        VARIANT e;
        ToVariant(a.v[k], e);
        void* slot = base + k * psa->cbElements;
        if (evt == VT_VARIANT) {
          *static_cast<VARIANT*>(slot) = e;
        } else {
          VARIANT conv;
          VariantInit(&conv);
          // An element can hold a subtype other than the declared one and is then converted; if
          // that fails, the element and the array built so far are freed before the error.
          if (e.vt != evt && FAILED(VariantChangeType(&conv, &e, 0, evt))) {
            VariantClear(&e);
            SafeArrayDestroy(psa);
            Fail(13);
          }
          VARIANT& src = e.vt == evt ? e : conv;
          // The members of the VARIANT's union share one address, so copying cbElements bytes
          // takes whichever is in use. The array now owns a copied string or pointer, so the
          // VARIANT it came from is not cleared; only the unconverted original is.
          std::memcpy(slot, &src.llVal, psa->cbElements);
          if (&src == &conv) VariantClear(&e);
        }
      }
      out.vt = static_cast<VARTYPE>(VT_ARRAY | evt);
      out.parray = psa;
      break;
    }
    default: Fail(13);
  }
}

Value FromVariant(const VARIANT& in) {
  if ((in.vt & VT_BYREF) != 0) {
    VARIANT plain;
    VariantInit(&plain);
    // Follows the reference and makes a copy of its own, which is why plain is cleared after the
    // conversion.
    if (FAILED(VariantCopyInd(&plain, &in))) Fail(13);
    Value r = FromVariant(plain);
    VariantClear(&plain);
    return r;
  }
  if ((in.vt & VT_ARRAY) != 0) {
    SAFEARRAY* psa = in.parray;
    // An array type without an array behind it reads as Empty.
    if (psa == nullptr) return Value();
    std::vector<std::pair<int32_t, int32_t>> dims;
    for (UINT d = 1; d <= psa->cDims; ++d) {
      LONG lo = 0, hi = 0;
      // Dimensions are numbered from 1 in these calls.
      SafeArrayGetLBound(psa, d, &lo);
      SafeArrayGetUBound(psa, d, &hi);
      dims.push_back({lo, hi});
    }
    const VARTYPE evt = static_cast<VARTYPE>(in.vt & VT_TYPEMASK);
    // The new array can be resized, and the element limit of NewArray applies to arrays from
    // outside as well.
    Value r = NewArray(ElementT(evt), dims, false);
    auto* base = static_cast<unsigned char*>(psa->pvData);
    for (size_t k = 0; k < r.a->v.size(); ++k) {
      void* slot = base + k * psa->cbElements;
      if (evt == VT_VARIANT) {
        r.a->v[k] = FromVariant(*static_cast<VARIANT*>(slot));
      } else {
        VARIANT e;
        VariantInit(&e);
        e.vt = evt;
        std::memcpy(&e.llVal, slot, psa->cbElements);
        r.a->v[k] = FromVariant(e);  // borrows: nothing is freed here
      }
    }
    return r;
  }
  switch (in.vt) {
    case VT_EMPTY: return Value();
    case VT_NULL: return Value::NullValue();
    case VT_I1: return Value::Int(in.cVal, T::Integer);
    case VT_UI1: return Value::Int(in.bVal, T::Byte);
    case VT_I2: return Value::Int(in.iVal, T::Integer);
    // Goes up to 65535, which an Integer cannot hold; the signed byte above becomes an Integer
    // because Byte has no negatives.
    case VT_UI2: return Value::Int(in.uiVal, T::Long);
    case VT_I4: case VT_INT: return Value::Int(in.lVal, T::Long);
    case VT_UI4: case VT_UINT: case VT_I8: case VT_UI8:
      // No whole subtype here covers these ranges, so they become Doubles; 64-bit values beyond
      // 2^53 may lose their last digits.
      return Value::Dbl(in.vt == VT_I8 ? static_cast<double>(in.llVal) : in.vt == VT_UI8 ? static_cast<double>(in.ullVal) : static_cast<double>(in.ulVal));
    case VT_R4: return Value::Dbl(in.fltVal, T::Single);
    case VT_R8: return Value::Dbl(in.dblVal);
    case VT_DATE: return Value::Dbl(in.date, T::Date);
    case VT_CY: return Value::Int(in.cyVal.int64, T::Currency);
    case VT_BOOL: return Value::Bool(in.boolVal != 0);
    case VT_ERROR: return Value::Int(in.scode, T::Error);
    // A null BSTR is a valid empty string, and SysStringLen gives 0 for it. The counted length
    // keeps NUL characters inside the text.
    case VT_BSTR: return Value::Text(std::u16string(in.bstrVal == nullptr ? u"" : in.bstrVal, SysStringLen(in.bstrVal)));
    case VT_DISPATCH: return Value::Obj(in.pdispVal);
    case VT_UNKNOWN: {
      if (in.punkVal == nullptr) return Value::Obj(nullptr);
      IDispatch* d = nullptr;
      // Only objects that offer IDispatch can be used as values. The reference gained here is
      // released once the Value has taken its own.
      if (FAILED(in.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) || d == nullptr) Fail(13);
      Value r = Value::Obj(d);
      d->Release();
      return r;
    }
    default: Fail(458, "Variable uses an automation type that is not supported");
  }
}

}  // namespace basic
