/*
 * Turns a double into report text in two steps. KNumberInfo takes the magnitude and settles digit
 * counts, choosing fixed or exponent form by whether the number fits the width; KNumberFormat then
 * builds a printf format from those counts and the decimals set for the report. NaN, infinities
 * and huge values become words before any format is built, except in the integer kind, which
 * truncates instead. FormatReportNumber joins the two steps, and FormatReportLine puts the result
 * into a label.
 */
#include "src/equations/KNumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/core/afxprofile.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

int gReportDigits = 0;

namespace {

constexpr int kSignificantDigits = 4;
constexpr int kReportWidth = 15;

// printf into a string.
template <typename... Args>
std::string Print(const char* format, Args... args) {
  // The first call only measures; the string gets one extra byte for the terminator, which the
  // resize drops again.
  int n = std::snprintf(nullptr, 0, format, args...);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, args...);
  out.resize(static_cast<size_t>(n));
  return out;
}

// The report writes exponents with at least three digits ("E+015").
std::string WidenExponent(std::string s) {
  size_t e = s.find_first_of("Ee");
  if (e == std::string::npos || e + 1 >= s.size()) return s;
  size_t digits = e + 1;
  if (s[digits] == '+' || s[digits] == '-') ++digits;
  size_t end = digits;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  // "1.0000E+15" has two exponent digits, so one zero goes in after the sign: "1.0000E+015".
  if (end - digits < 3) s.insert(digits, 3 - (end - digits), '0');
  return s;
}

int DecimalDigitsOf(int v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// A negative count (a settings file edited by hand) shows no decimals.
int GeneralDecimals() {
  const int digits =
      gReportDigits != 0 ? gReportDigits : static_cast<int>(AfxGetProfileInt("Application", "DigitsRightOfPoint", 4));
  return std::max(digits, 0);
}

// Truncation toward zero to 32 bits; a value without a 32-bit integer part
// gives the integer indefinite value, as the processor's conversion does.
int32_t Truncate32(double v) {
  // Written as a negated range test so that NaN, which fails every comparison, takes this branch
  // too. The bounds are open because -2147483648.9 still truncates to a valid integer.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

// --- KNumberInfo ---------------------------------------------------------------

KNumberInfo::KNumberInfo(double value, int width) : width_(width), significantDigits_(kSignificantDigits) {
  // The absolute value folds minus infinity into plus infinity; for both, and for NaN, all digit
  // counts stay 0.
  double m = std::fabs(value);
  if (!std::isnan(m) && m != std::numeric_limits<double>::infinity()) Analyse(m);
}

void KNumberInfo::Analyse(double m) {
  if (m == 0) {
    Layout(1, significantDigits_ - 1);
    return;
  }
  // Decimals are chosen to keep about four significant digits: 0.00123 has a logarithm near -2.91,
  // giving 6 decimals and 1 integer digit, while 1234.5 gives 1 decimal and 4 integer digits. Zero
  // is handled earlier because it has no logarithm.
  double l = std::log10(m);
  int decimals = std::max(1, static_cast<int>(std::floor(4 - l)));
  int integer = std::max(1, static_cast<int>(std::floor(l + 1)));
  Layout(integer, decimals);
}

void KNumberInfo::Layout(int integerDigits, int decimals) {
  if (exponentForm_) return;
  if (integerDigits + decimals + 2 <= width_) {
    integerDigits_ = integerDigits;
    decimals_ = decimals;
    exponentDigits_ = 0;
    return;
  }
  // With width 15, 1e15 needs 16 + 1 + 2 = 19 places and lands here: 2 exponent digits, 1 integer
  // digit and min(8, 3) = 3 decimals. For small values the exponent's size is estimated from the
  // decimals beyond the significant ones.
  exponentForm_ = true;
  int digits = DecimalDigitsOf(std::max(integerDigits, 0));
  int small = decimals - significantDigits_ + 1;
  if (small > 0) digits = std::max(digits, DecimalDigitsOf(small));
  exponentDigits_ = digits;
  integerDigits_ = 1;
  decimals_ = std::min(width_ - 1 - exponentDigits_ - 4, significantDigits_ - 1);
}

int KNumberInfo::GetWidth() const {
  if (exponentForm_) return exponentDigits_ + integerDigits_ + decimals_ + 4;
  return integerDigits_ + decimals_ + 2;
}

// --- KNumberFormat -------------------------------------------------------------

KNumberFormat::KNumberFormat(double value, const KNumberInfo* info, int kind)
    : info_(info), value_(value), kind_(kind) {}

const std::string& KNumberFormat::GetText() {
  Format(kind_);
  return text_;
}

void KNumberFormat::Format(int kind) {
  switch (kind) {
    case 1:
      FormatReportInteger();
      break;
    case 2:
      FormatReportFixed();
      break;
    case 3:
      FormatReportPValue();
      break;
    default:
      FormatReportGeneral();
      break;
  }
}

void KNumberFormat::FormatReportGeneral() {
  int d = GeneralDecimals();
  if (FormatSpecialValue(value_, text_)) return;
  if (!info_) {
    text_ = Print("%.4lf", value_);
    return;
  }
  // The analysis can raise the decimals but not lower them: with 4 set, 0.00123 still prints 6, as
  // 0.001230.
  d = std::max(d, info_->GetDecimals());
  if (info_->IsExponentForm()) {
    std::string format = Print("%%-.%dE", d);
    text_ = WidenExponent(Print(format.c_str(), value_));
  } else {
    std::string format = Print("%%%d.%df", info_->GetWidth(), d);
    text_ = Print(format.c_str(), value_);
  }
}

void KNumberFormat::FormatReportInteger() {
  long v = Truncate32(value_);
  if (!info_) {
    text_ = Print("%ld", v);
    return;
  }
  // Removes the decimals and the point from the width: 42 has width 6 with 2 decimals, leaving a
  // field of 3.
  std::string format = Print("%%%dld", info_->GetWidth() - info_->GetDecimals() - 1);
  text_ = Print(format.c_str(), v);
}

void KNumberFormat::FormatReportFixed() {
  int d = GeneralDecimals();
  if (FormatSpecialValue(value_, text_)) return;
  std::string format = Print("%%.%df", d);
  text_ = Print(format.c_str(), value_);
}

void KNumberFormat::FormatReportPValue() {
  int e = static_cast<int>(AfxGetProfileInt("Application", "ExactP", 4));
  e = std::clamp(e, 4, 15);
  if (FormatSpecialValue(value_, text_)) return;
  const double bound = std::pow(10.0, -e);
  std::string format = Print("%%.%df", e);
  // With 4 decimals, 0.00003 prints as "<0.0001" rather than as 0.0000.
  if (CompareDoubles(bound, value_)) text_ = "<" + Print(format.c_str(), bound);
  else text_ = Print(format.c_str(), value_);
}

// --- helpers ------------------------------------------------------------------

void FormatReportNumber(double value, std::string& out, int kind) {
  // The formatter keeps only a pointer to the analysis, so info must outlive it.
  KNumberInfo info(value, kReportWidth);
  KNumberFormat format(value, &info, kind);
  out = format.GetText();
}

void FormatReportLine(double value, UINT labelId, std::string& out, int kind) {
  char label[1024];
  int n = LoadStringA(GetModuleHandleA(nullptr), labelId, label, sizeof label);
  std::string number;
  FormatReportNumber(value, number, kind);
  // The number takes the place of the label's "%s"; the label is not used
  // as a format, so no other '%' in it can read what is not there.
  std::string text(label, static_cast<size_t>(std::max(n, 0)));
  size_t at = text.find("%s");
  out = at == std::string::npos ? text + number : text.substr(0, at) + number + text.substr(at + 2);
}

BOOL FormatSpecialValue(double value, std::string& out) {
  if (std::isnan(value)) out = "(NAN)";
  else if (value == std::numeric_limits<double>::infinity()) out = "(+inf)";
  else if (value == -std::numeric_limits<double>::infinity()) out = "(-inf)";
  else if (std::fabs(value) > 1e20) out = ">1e20";
  else return FALSE;
  return TRUE;
}

BOOL CompareDoubles(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return FALSE;
  return a > b ? TRUE : FALSE;
}
