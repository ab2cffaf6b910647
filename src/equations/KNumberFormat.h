// Numbers of the nonlinear regression report as text: the magnitude analysis
// (KNumberInfo), the formatter by kind (KNumberFormat) and the helpers the
// report writer calls.
//
// Kinds: 0 general, 1 integer, 2 fixed, 3 P value (any other kind is general).
// Decimals come from the "Application" section of the settings file:
// DigitsRightOfPoint (default 4) for kinds 0 and 2, ExactP (default 4,
// clamped to 4..15) for kind 3; gReportDigits, while not 0, stands in for
// DigitsRightOfPoint. Exponents are written with at least three digits
// (1.0000E+015), as the report has always shown them.
#pragma once

#include <string>

#include "platform/core/windef.h"

// While not 0, the decimals of kinds 0 and 2 instead of DigitsRightOfPoint;
// the report writer sets it for one report and puts 0 back.
extern int gReportDigits;

class KNumberInfo {
 public:
  // Analyses |value| unless it is NaN or plus infinity; every caller passes
  // width 15.
  KNumberInfo(double value, int width);
  virtual ~KNumberInfo() = default;

  int GetIntegerDigits() const { return integerDigits_; }
  int GetDecimals() const { return decimals_; }
  int GetExponentDigits() const { return exponentDigits_; }
  bool IsExponentForm() const { return exponentForm_; }
  // Fixed form: integer digits + decimals + 2; exponent form: exponent
  // digits + integer digits + decimals + 4.
  int GetWidth() const;

 private:
  void Analyse(double magnitude);
  void Layout(int integerDigits, int decimals);

  int integerDigits_ = 0;
  int decimals_ = 0;
  int exponentDigits_ = 0;
  int width_ = 0;
  int significantDigits_ = 4;
  bool exponentForm_ = false;
};

class KNumberFormat {
 public:
  KNumberFormat(double value, const KNumberInfo* info, int kind);
  virtual ~KNumberFormat() = default;

  // Formats the value by the stored kind.
  const std::string& GetText();

 private:
  void Format(int kind);
  void FormatReportGeneral();
  void FormatReportInteger();
  void FormatReportFixed();
  void FormatReportPValue();

  const KNumberInfo* info_;
  double value_;
  int kind_;
  std::string text_;
};

// The value formatted by kind, with an analysis of width 15.
void FormatReportNumber(double value, std::string& out, int kind);
// The label of string `labelId` (one "%s") with the formatted value in place
// of "%s". A label that cannot be loaded gives the number alone.
void FormatReportLine(double value, UINT labelId, std::string& out, int kind);
// TRUE with the word for a value not printed as a number: "(NAN)", "(+inf)",
// "(-inf)", ">1e20" (a finite value above 1e20 in magnitude).
BOOL FormatSpecialValue(double value, std::string& out);
// TRUE when a is greater than b, FALSE when either is a NaN; the infinities
// compare as the ends of the line.
BOOL CompareDoubles(double a, double b);
