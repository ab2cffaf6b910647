/*
 * Builds the text of a fit's report as RTF in one pass and puts it into a new report item.
 * BuildInto appends section after section through a Writer, which holds just a reference to the
 * caller's string, so text already appended survives an exception. Which sections appear depends
 * on whether the fit is perfect and whether it is weighted; DiagnosticCases sets the length of the
 * diagnostic tables. The decimals pass through the global gReportDigits, which BuildInto sets and
 * the two public functions put back to 0, so two reports must not be built at once.
 */
#include "report/KRegressionReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "engines/curvefit/curvefit.h"
#include "engines/richtext/rtf.h"
#include "equations/KNumberFormat.h"
#include "equations/regression/KRegressionStatistics.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/afxexcept.h"
#include "platform/core/afxprofile.h"
#include "platform/core/unicode.h"
#include "report/KReportClientItem.h"

namespace {

// Number kinds handed on to FormatReportNumber. kPValue also formats the K-S statistic and the
// alpha of the power line, so a change to it reaches further than the P columns.
constexpr int kFixed = 2;
constexpr int kPValue = 3;
constexpr int kNameLimit = 99;
constexpr int kDefaultDiagnosticCases = 2000;
// Up to this many points the diagnostic tables list every point, whatever the setting says.
constexpr int kDiagnosticThreshold = 50;
constexpr int kCorrelationDecimals = 8;

// \pard drops the paragraph's tab stops, so a table row has to state its stops again after a
// break. \fs20 is ten points, as RTF counts font sizes in half points.
constexpr const char* kPar = "\n\\par\\pard\\fs20 ";
constexpr const char* kTab = "\\tab ";
constexpr const char* kBlank = " ";
// Stops are in twips, 1440 to the inch, so 1080 is three quarters of an inch. Both lists must keep
// the same positions, or the headings no longer stand over their columns.
constexpr const char* kHeadStops = "\\tx1080\\tx2160\\tx3600\\tx5040\\tx6480\\tx7920 ";
constexpr const char* kRowStops =
    "\\tqdec\\tx1080\\tqdec\\tx2160\\tqdec\\tx3600\\tqdec\\tx5040\\tqdec\\tx6480\\tqdec\\tx7920 ";
constexpr const char* kBold = "\\b ";
constexpr const char* kPlain = "\\b0 ";

// The report under construction.
class Writer {
 public:
  // The string is kept by reference and must outlive the writer.
  explicit Writer(std::string& out) : out_(out) {}

  Writer& operator<<(std::string_view text) {
    out_.append(text);
    return *this;
  }
  Writer& Par() { return *this << kPar; }
  Writer& Par2() { return Par().Par(); }
  Writer& Tab() { return *this << kTab; }
  // The label with the value formatted by kind in place of its "%s".
  Writer& Value(std::string_view label, double value, int kind) {
    std::string number;
    FormatReportNumber(value, number, kind);
    // Just the first "%s" is replaced, so a label can carry one number: "(P = %s)" becomes "(P =
    // ", the number and ")". A label without "%s" gets the number at its end.
    const size_t at = label.find("%s");
    if (at == std::string_view::npos) return *this << label << number;
    return *this << label.substr(0, at) << number << label.substr(at + 2);
  }
  // The tab after the number moves on to the next column, so chained calls fill a row from left to
  // right.
  Writer& Fixed(double value) { return Value("%s", value, kFixed).Tab(); }
  Writer& Integer(long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return *this << text << kTab;
  }
  // A heading row: left stops, bold cells each followed by a tab.
  Writer& Heading(std::initializer_list<std::string_view> cells, bool blankFirst) {
    *this << kHeadStops << kBold;
    // Leaves the column of row names without a heading.
    if (blankFirst) *this << kBlank << kTab;
    for (std::string_view cell : cells) *this << cell << kTab;
    // Bold has to be switched off by hand after the break: \pard resets the paragraph's
    // formatting, not that of the characters.
    return Par() << kPlain;
  }

 private:
  std::string& out_;
};

// A character outside ASCII that starts at `at` as RTF characters (\uN? for
// each UTF-16 unit); false, with nothing written, when the bytes there are
// not UTF-8 (text of an older notebook is written as it is).
bool AppendUnicode(std::string& out, const std::string& text, size_t* at) {
  const auto lead = static_cast<unsigned char>(text[*at]);
  const size_t length = platform::Utf8SequenceLength(lead);
  const std::string_view bytes = std::string_view(text).substr(*at, length);
  const std::u16string units = platform::Utf8ToUtf16(bytes);
  // A length of 1 means the byte cannot start a longer sequence, and a short view means the text
  // ends inside one. U+FFFD counts as a failed conversion unless the text itself holds that
  // character, as EF BF BD.
  if (length == 1 || bytes.size() < length || units.empty() || (units[0] == 0xFFFD && bytes != "\xEF\xBF\xBD"))
    return false;
  // Two units are accepted when they form a surrogate pair, which is joined again below: D83D DE00
  // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  const bool pair = units.size() == 2 && units[0] >= 0xD800 && units[0] < 0xDC00 && units[1] >= 0xDC00 &&
                    units[1] < 0xE000;
  if (units.size() != 1 && !pair) return false;
  richtext::AppendRtfUnicode(
      out, pair ? 0x10000 + ((char32_t{units[0]} - 0xD800) << 10) + (char32_t{units[1]} - 0xDC00) : char32_t{units[0]});
  *at += length;
  return true;
}

// The equation text with RTF's special characters escaped and the characters
// outside ASCII written as RTF characters, one paragraph per non-empty line
// (lines end with CR LF), then one more paragraph break.
void AppendEquation(Writer& w, const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    // On success AppendUnicode has already moved i past the whole sequence. On failure i is
    // unchanged and the single byte is copied below.
    if (static_cast<unsigned char>(c) >= 0x80 && AppendUnicode(escaped, text, &i)) continue;
    if (c == '\\' || c == '{' || c == '}') escaped += '\\';
    escaped += c;
    ++i;
  }
  size_t from = 0;
  while (from < escaped.size()) {
    size_t end = escaped.find("\r\n", from);
    const size_t stop = end == std::string::npos ? escaped.size() : end;
    // "a\r\n\r\nb" gives the paragraphs a and b: at the empty line stop equals from, so nothing is
    // written. The comma keeps the break under the same condition as the text.
    if (stop > from) w << std::string_view(escaped).substr(from, stop - from), w.Par();
    from = end == std::string::npos ? escaped.size() : end + 2;
  }
  w.Par();
}

// The list has count entries even without an engine, then with empty names, so BuildInto can index
// it by parameter number.
std::vector<std::string> ParameterNames(KRegressionStatistics& s, int count) {
  std::vector<std::string> names(static_cast<size_t>(std::max(count, 0)));
  vennora::curvefit::CfEngine* engine = s.GetEngine();
  for (int j = 0; j < count && engine; ++j) {
    char buffer[256] = {};
    vennora::curvefit::CfGetParameterName(engine, j, buffer, 255);
    // Longer names are cut by bytes: one of 120 bytes keeps its first 99.
    names[static_cast<size_t>(j)] = std::string(buffer).substr(0, kNameLimit);
  }
  return names;
}

// How many observations the diagnostic tables list. 40 points give 40 even with a setting of 10;
// 3000 points with the default setting give 2000; a negative setting gives 0, which leaves the
// tables with headings and no rows.
int DiagnosticCases(int n) {
  if (n <= kDiagnosticThreshold) return n;
  const int setting =
      static_cast<int>(AfxGetProfileInt("Nonlinear Regression", "Number Of Diagnostic Cases", kDefaultDiagnosticCases));
  return std::clamp(setting, 0, n);
}

// Power and constant variance compare as the report always has: a value that
// is not a number passes the power test and fails the variance test.
bool BelowDesiredPower(double power) { return !std::isnan(power) && power < 0.8; }

void AppendUnweightedTests(Writer& w, KRegressionStatistics& s) {
  w.Value("PRESS = %s ", s.PRESS(), kFixed).Par2();
  w.Value("Durbin-Watson Statistic = %s ", s.DurbVats(), kFixed).Par2();
  double statistic = 0;
  // The call returns the significance and fills in the statistic, so it must come before both are
  // written.
  const double significance = s.KolmogSmirnov(&statistic);
  w << "Normality Test: ";
  w.Tab().Value("K-S Statistic = %s", statistic, kPValue);
  w.Tab().Value("Significance Level = %s", significance, kPValue).Par2();
  const double p = s.SpermanR();
  w << "Constant Variance Test: ";
  if (!std::isfinite(p)) {
    // No test could be made (too few points, a constant variable): saying
    // "Failed" with a P of "(NAN)" would claim a result there is none of.
    w.Tab() << "not computed";
    w.Par2();
  } else {
    // The limit itself passes: 0.03 prints "Failed", 0.05 prints "Passed".
    w.Tab() << (p < 0.05 ? "Failed" : "Passed");
    w.Tab().Value("(P = %s)", p, kPValue).Par2();
  }
  const double power = s.GetPower(0.05);
  w.Value("Power of performed test with alpha = %s: ", 0.05, kPValue).Value("%s", power, kFixed).Par2();
  // A power of exactly 0.8 adds no warning. The text below is split over two Value calls because
  // each one fills in a single number.
  if (BelowDesiredPower(power)) {
    w.Value("The power of the performed test (%s) is below the desired power of ", power, kFixed);
    w.Value("%s.\n\\par\\pard\\fs20 You should interpret the negative findings cautiously.", 0.8, kFixed).Par2();
  }
}

void AppendRowNumber(Writer& w, KRegressionStatistics& s, int i) {
  char text[32];
  // The index counts from zero and the report from one, so index 4 is shown as 5. It is the
  // observation's original index, which need not equal its place in the table.
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(s.GetOriginalObservationIndex(i) + 1));
  w << kRowStops << text << kTab;
}

// Appends the report to `text`; a class-library exception ends the building
// with what was appended so far kept.
void BuildInto(std::string& text, KRegressionStatistics& s, const std::string& equationText) {
  const int n = s.GetDataPointCount();
  const int parameters = s.GetParameterCount();
  const int cases = DiagnosticCases(n);
  const bool perfect = s.IsPerfectFit();
  const bool weighted = s.HasWeights();
  const std::vector<std::string> names = ParameterNames(s, parameters);

  // A size estimate that saves repeated growth: 20 cases and 3 parameters reserve 11000 + 3250
  // bytes plus the equation. A longer report still fits, as the string grows.
  text.reserve(550 * static_cast<size_t>(cases) + 250 * static_cast<size_t>(parameters + 10) + equationText.size());
  Writer w(text);

  w << "{\\rtf1\\ansi{\\fonttbl{\\f0" << "\\froman Times New Roman"
    << ";}{\\f1\\fnil Symbol;}{\\f2\\fnil Arial;}{\\f3\\fnil Courier;}}" << "{\\stylesheet{\\s0\\f0\\fs20 Normal;}}"
    << "\\paperw12240\\paperh15840" << "\\margl1440\\margt1440\\margr720\\margb1440 " << "\\fs20 "
    << "Nonlinear Regression";
  w.Par2();
  AppendEquation(w, equationText);
  if (perfect) w << "The regression produces a perfect fit", w.Par2();

  // R, Rsqr and Adj Rsqr always show at least eight decimals.
  const int digits = static_cast<int>(AfxGetProfileInt("Application", "DigitsRightOfPoint", 4));
  // The decimals are raised through the setting itself and written back after the three values.
  // With 4 set, 8 is written and then 4 again; with 10 set, nothing is written.
  if (digits < kCorrelationDecimals) AfxWriteProfileInt("Application", "DigitsRightOfPoint", kCorrelationDecimals);
  w.Value("R = %s", s.GetRValue(), kFixed).Tab();
  w.Value("Rsqr = %s", s.GetRSquare(), kFixed).Tab();
  w.Value("Adj Rsqr = %s", s.GetAdjustedRSquare(), kFixed);
  if (digits < kCorrelationDecimals) AfxWriteProfileInt("Application", "DigitsRightOfPoint", digits);
  w.Par2();

  // Read once the setting is back at the user's value; read any earlier, it would pick up the
  // raised eight decimals.
  gReportDigits = static_cast<int>(AfxGetProfileInt("Application", "DigitsRightOfPoint", 4));
  w.Value("Standard Error of Estimate = %s ", s.GetStandardErrorOfEstimate(), kFixed).Par2();

  if (perfect) w.Heading({"Coefficient"}, true);
  else w.Heading({"Coefficient", "Std. Error", "t", "P"}, true);
  for (int j = 0; j < parameters; ++j) {
    w << kRowStops << names[static_cast<size_t>(j)] << kTab;
    w.Fixed(s.CoeffReg(j));
    // These cells must match the heading chosen above, which for a perfect fit has the coefficient
    // column alone. Value adds no tab of its own, unlike Fixed, hence the Tab() at the end.
    if (!perfect) w.Fixed(s.StdErr(j)).Fixed(s.TvalCalc(j)).Value("%s", s.PvalCalc(j), kPValue).Tab();
    w.Par();
  }
  w.Par();

  w << "Analysis of Variance: ";
  w.Par().Heading({"DF", "SS", "MS", "F", "P"}, true);
  w << kRowStops << "Regression" << kTab;
  w.Integer(s.GetRegressionDF()).Fixed(s.GetRegressionSS()).Fixed(s.RegrMS()).Fixed(s.GetFValue());
  w.Value("%s", s.GetPValue(), kPValue).Tab().Par();
  w << kRowStops << "Residual" << kTab;
  w.Integer(s.GetResidualDF()).Fixed(s.GetResidualSS()).Fixed(s.ResMS()).Par();
  w << kRowStops << "Total" << kTab;
  w.Integer(s.GetTotalDF()).Fixed(s.GetTotalSS()).Fixed(s.TotMS()).Par();
  w.Par();

  // A weighted fit leaves out these tests and, further down, the influence and confidence tables.
  if (!weighted) AppendUnweightedTests(w, s);

  if (cases < n && !perfect) {
    char note[96];
    std::snprintf(note, sizeof note, "Regression Diagnostics are reported for the first %ld observations.  ",
                  static_cast<long>(cases));
    w << note;
    w.Par();
  }
  if (!perfect) {
    w << "Regression Diagnostics:";
    w.Par();
    if (weighted) w.Heading({"Row", "Predicted", "Wtd Resid", "Wtd Std Resid"}, false);
    else w.Heading({"Row", "Predicted", "Residual", "Std. Res.", "Stud. Res.", "Stud. Del. Res."}, false);
    for (int i = 0; i < cases; ++i) {
      AppendRowNumber(w, s, i);
      w.Fixed(s.Predict(i)).Fixed(s.Resid(i)).Fixed(s.StdResid(i));
      // The weighted heading has four cells, so its rows stop after the standardized residual.
      if (!weighted) w.Fixed(s.StudResid(i)).Fixed(s.StudDelResid(i));
      w.Par();
    }
    w.Par();
  }
  if (!perfect && !weighted) {
    w << "Influence Diagnostics: ";
    w.Par().Heading({"Row", "Cook'sDist", "Leverage", "DFFITS"}, false);
    for (int i = 0; i < cases; ++i) {
      AppendRowNumber(w, s, i);
      w.Fixed(s.CookDist(i)).Fixed(s.Lever(i)).Fixed(s.DFFITS(i)).Par();
    }
    w.Par();

    w << "95% Confidence:";
    w.Par().Heading({"Row", "Predicted", "Regr. 5%", "Regr. 95%", "Pop.  5%", "Pop.  95%"}, false);
    for (int i = 0; i < cases; ++i) {
      AppendRowNumber(w, s, i);
      w.Fixed(s.Predict(i)).Fixed(s.ConfIRegL(i)).Fixed(s.ConfIRegU(i)).Fixed(s.ConfIPopL(i)).Fixed(s.ConfIPopU(i));
      w.Par();
    }
    w.Par();
  }
  w << "}";
}

}  // namespace

std::string BuildRegressionReport(KRegressionStatistics& statistics, const std::string& equationText) {
  std::string text;
  try {
    BuildInto(text, statistics, equationText);
  } catch (...) {
    // The global would otherwise keep this report's decimals after the exception has left.
    gReportDigits = 0;
    throw;
  }
  gReportDigits = 0;
  return text;
}

int WriteRegressionReport(KNotebookDoc* document, KRegressionStatistics& statistics, const std::string& equationText) {
  if (!document) return 0;
  std::string text;
  try {
    BuildInto(text, statistics, equationText);
  } catch (const CException&) {
    // The text built so far still goes into the report.
  }
  gReportDigits = 0;
  KItem* made = nullptr;
  if (!document->CreateItem(NBE_REPORT, nullptr, TRUE, &made, TRUE)) {
    // A failed creation can still hand back an item, which is closed without saving.
    if (made) made->Close(FALSE);
    return 0;
  }
  auto* report = dynamic_cast<KReportClientItem*>(made);
  // Line -2 is outside any report's range, which InsertTextAt takes as the end.
  return report ? report->InsertTextAt(text, -2, -1) : 0;
}
