// The interpreter's values: the Variant of the language, with its subtypes,
// the conversions between them and the operators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/oleaut/dispatch.h"

namespace basic {

// Subtypes, numbered as VarType reports them.
enum class T : uint8_t {
  Empty = 0,
  Null = 1,
  Integer = 2,
  Long = 3,
  Single = 4,
  Double = 5,
  Currency = 6,
  Date = 7,
  String = 8,
  Object = 9,
  Error = 10,
  Boolean = 11,
  Variant = 12,  // only as a declared type
  Byte = 17,
  Array = 0x20,  // VarType gives 8192 + the element type
  Ref = 0x40,    // a by-reference argument: points at the caller's variable
};

// A runtime error: number and text the user sees.
struct BasicError {
  int number;
  std::string text;
  std::string source = {};  // Err.Raise's source; empty: the program's name
};
std::string StandardErrorText(int number);
[[noreturn]] void Fail(int number);
[[noreturn]] void Fail(int number, std::string text);

struct Value;

struct Str {
  int refs = 1;
  std::u16string v;
};

struct Arr {
  int refs = 1;
  T elem = T::Variant;
  bool fixed = false;  // declared with bounds: ReDim refused
  int32_t textLength = 0;  // elements are String * textLength (0: not)
  std::vector<std::pair<int32_t, int32_t>> dims;  // lower, upper per dimension
  std::vector<Value> v;                           // first index fastest
  size_t Offset(const Value* indices, size_t n) const;
};

struct Value {
  T t = T::Empty;
  bool variant = false;  // came from a Variant: arithmetic widens on overflow
  // A reference's variable: its declared type and n of String * n (else 0),
  // so what is stored through the reference is converted as an assignment
  // to that variable would be.
  T refType = T::Variant;
  int32_t refLength = 0;
  union {
    int64_t i;  // Integer, Long, Byte, Boolean (-1/0), Currency (x 10000), Error
    double d;   // Single, Double, Date
    Str* s;
    Arr* a;
    IDispatch* o;
    Value* r;
  };

  Value() : i(0) {}
  ~Value() {
    if (Owns()) Drop();
  }
  Value(const Value& x) : t(x.t), variant(x.variant), refType(x.refType), refLength(x.refLength), i(x.i) { Keep(); }
  Value(Value&& x) noexcept : t(x.t), variant(x.variant), refType(x.refType), refLength(x.refLength), i(x.i) {
    x.t = T::Empty;
  }
  Value& operator=(const Value& x) {
    if (this != &x) {
      x.Keep();
      if (Owns()) Drop();
      t = x.t;
      variant = x.variant;
      refType = x.refType;
      refLength = x.refLength;
      i = x.i;
    }
    return *this;
  }
  Value& operator=(Value&& x) noexcept {
    if (this != &x) {
      if (Owns()) Drop();
      t = x.t;
      variant = x.variant;
      refType = x.refType;
      refLength = x.refLength;
      i = x.i;
      x.t = T::Empty;
    }
    return *this;
  }

  static Value Int(int64_t v, T type = T::Long) {
    Value r;
    r.t = type;
    r.i = v;
    return r;
  }
  static Value Dbl(double v, T type = T::Double) {
    Value r;
    r.t = type;
    r.d = v;
    return r;
  }
  static Value Bool(bool b) { return Int(b ? -1 : 0, T::Boolean); }
  static Value Text(std::u16string s);
  static Value Utf8(std::string_view s);
  static Value Obj(IDispatch* d);  // takes a new reference
  static Value Missing();          // an optional argument left out
  static Value NullValue() {
    Value r;
    r.t = T::Null;
    return r;
  }

  bool IsNumeric() const {
    return t == T::Integer || t == T::Long || t == T::Single || t == T::Double || t == T::Currency ||
           t == T::Byte || t == T::Boolean || t == T::Date;
  }
  bool IsMissing() const { return t == T::Error && i == static_cast<int64_t>(DISP_E_PARAMNOTFOUND); }
  const std::u16string& S() const { return s->v; }

 private:
  bool Owns() const { return t == T::String || t == T::Array || t == T::Object; }
  void Keep() const {
    if (t == T::String) ++s->refs;
    else if (t == T::Array) ++a->refs;
    else if (t == T::Object && o != nullptr) o->AddRef();
  }
  void Drop();
};

// The value of a String * n: n characters, padded with spaces or cut.
Value FixedLength(const Value& v, int32_t n);
// Reads through a by-reference value.
inline const Value& Deref(const Value& v) { return v.t == T::Ref ? *v.r : v; }
inline Value& Deref(Value& v) { return v.t == T::Ref ? *v.r : v; }
// An assignment to a variable declared as type (length: n of String * n,
// else 0): a typed variable takes the value converted to its type ("Type
// mismatch" or "Overflow" leave it unchanged), a Variant the value as it is
// (an array copied).
void Assign(Value& dest, Value v, T type, int32_t length);
// The same through a reference, to the variable it points at.
inline void StoreThrough(const Value& ref, Value v) { Assign(*ref.r, std::move(v), ref.refType, ref.refLength); }

// Conversions with the language's rules (banker's rounding to integers,
// "Overflow" and "Type mismatch" errors).
double ToDouble(const Value& v);
int64_t ToInt(const Value& v, int64_t lo, int64_t hi);  // rounds half to even
int32_t ToLong(const Value& v);
bool ToBool(const Value& v);
std::u16string ToStr(const Value& v);
std::string ToUtf8(const Value& v);
double ToDate(const Value& v);
int64_t ToCurrency(const Value& v);
// n / unit rounded half to even (Currency products and rounding).
__int128 DivideHalfEven(__int128 n, __int128 unit);
// A Currency of so many ten-thousandths; "Overflow" out of its range.
Value CurrencyOf(__int128 units);
IDispatch* ToObject(const Value& v);  // borrowed; Nothing gives null
// An object's default value (its DISPID_VALUE property); other values as
// they are. Nothing gives error 91, an object without one error 438.
Value DefaultValue(const Value& v);
// Converts to a declared type (T::Variant keeps the value as it is).
Value Coerce(const Value& v, T type);
// A fresh array value of the type's default elements.
Value NewArray(T elem, const std::vector<std::pair<int32_t, int32_t>>& dims, bool fixed);
// A variable's starting value: for String * length, length spaces.
Value DefaultOf(T type, int32_t length = 0);
// Parses a whole text as a number ("&H" forms too); false when it is not one.
// Conversions take a currency sign and digit grouping ("$1,234.50"); a
// field read from a file (`grouped` false) is a number only when it is
// written plainly.
bool ParseNumber(std::u16string_view text, double& out, bool grouped = true);

enum class Op : uint8_t {
  Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat,
  Eq, Ne, Lt, Gt, Le, Ge, Like, Is,
  And, Or, Xor, Eqv, Imp,
};
// textCompare: Option Compare Text.
Value Binary(Op op, const Value& a, const Value& b, bool textCompare);
Value Negate(const Value& a);
Value Not(const Value& a);
// -1, 0, 1, or 2 when one side is Null.
int Compare(const Value& a, const Value& b, bool textCompare);
bool Like(std::u16string_view text, std::u16string_view pattern, bool textCompare);

// Dates: serial days from 30 December 1899, the time as the fraction. A date
// before then that has a time is negative: its whole part toward zero is the
// day and its fraction, taken as positive, the time (-1.5 is noon of
// 29 December 1899). DateDay and DateSeconds read a date's day and its time
// of day (0 to 86399) so, to the nearest second as Year..Second read it (a
// time that rounds to midnight is the next day's); DateFromDay makes the date
// of a day and a time of day (0 <= time < 1). Errors 6 for no valid date.
int64_t DateDay(double serial);
int64_t DateSeconds(double serial);
double DateFromDay(int64_t day, double time);
double DateSerial(int64_t year, int64_t month, int64_t day);
// Dates run from 1 January 100 to 31 December 9999; InDateRange: whether a
// date (a time of day included) falls on one of those days.
constexpr double kFirstDay = -657434;  // 1 January 100
constexpr double kLastDay = 2958465;   // 31 December 9999
inline bool InDateRange(double serial) { return serial > kFirstDay - 1 && serial < kLastDay + 1; }
// The local date and time now, to the second.
double NowSerial();
void DateParts(double serial, int& year, int& month, int& day, int& hour, int& minute, int& second);
bool ParseDate(std::u16string_view text, double& serial);
std::u16string DateText(double serial);
// A letter in upper or lower case, also beyond ASCII.
char16_t CaseChar(char16_t c, bool upper);
// Format(value, picture).
std::u16string FormatValue(const Value& v, std::u16string_view picture);

// Values to and from VARIANTs for automation calls.
void ToVariant(const Value& v, VARIANT& out);  // out must be clear
Value FromVariant(const VARIANT& v);

}  // namespace basic
