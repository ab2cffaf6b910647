/*
 * Turns program actions into lines of Basic macro source and collects them in one text buffer. The
 * Record methods share a pattern: they leave at once when recording is off, convert each argument
 * to its final text, join the pieces into a call, a member access or an assignment, and pass the
 * statement to AddLine, which appends it with a line end. The Format functions build the same
 * pieces without touching the buffer. Declarations also keep sets of names, so that a variable
 * gets one Dim line and names of different kinds do not collide. A single recorder can be made the
 * active one for the program.
 */
#include "recorder/CRecorder.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "foundation/NumberFormat.h"

namespace {

// Not owned: whoever sets the pointer keeps the recorder alive, and the destructor clears the
// pointer if it still names the recorder being destroyed.
CRecorder* g_activeRecorder = nullptr;

// One argument of a statement, already in its final text.
using Args = std::initializer_list<std::string_view>;

// head(arg, arg, ...)
std::string Indexed(std::string_view head, Args args) {
  // The arguments are views, often into temporary strings made in the caller's braces. Those
  // temporaries last until the end of the caller's full expression, so the list must be used up
  // within the call and never stored. An empty list still gives the pair of parentheses.
  std::string s(head);
  s += kwOpenParen;
  bool first = true;
  for (std::string_view a : args) {
    if (!first) s += kwComma;
    s += a;
    first = false;
  }
  s += kwCloseParen;
  return s;
}

// object.member(arg, arg, ...)
std::string Call(std::string_view object, std::string_view method, Args args) {
  // The object text is used as it is, so it may itself be a longer expression such as an indexed
  // collection.
  return Indexed(CRecorder::FormatMember(object, method), args);
}

// With quote set, the value becomes a Basic string literal. Without it, the text goes into the
// statement unchanged, which is how variables, constants and ready-made expressions are passed.
std::string Q(std::string_view value, bool quote) {
  return quote ? CRecorder::QuoteText(value) : std::string(value);
}

std::string TF(bool flag) { return std::string(flag ? kwTrue : kwFalse); }

std::string Int(long long v) { return CRecorder::IntToText(v); }

std::string Num(double v) { return CRecorder::NumberToText(v); }

// Demands that the whole text is consumed and that the parsed double compares equal. A NaN never
// compares equal to itself, so callers must deal with non-finite values separately.
bool ReadsBack(const char* first, const char* last, double value) {
  double back = 0;
  auto r = std::from_chars(first, last, back);
  return r.ec == std::errc() && r.ptr == last && back == value;
}

// The number in the general form with the fewest significant digits from
// `digits` upward that read back as the same double.
std::string GeneralText(double value, int digits) {
  // Ample room: seventeen significant digits with sign, point and exponent take fewer than thirty
  // characters.
  char buffer[64];
  // Seventeen significant digits are enough for every double to read back exactly, so the loop
  // ends there at the latest. For 1234567 starting at six digits, the first try is "1.23457e+06",
  // which reads back as 1234570 and is refused; seven digits give "1234567". Infinities and NaN
  // leave on the first pass, since more digits would not change them.
  for (int p = digits;; ++p) {
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, p);
    if (p >= 17 || !std::isfinite(value) || ReadsBack(buffer, r.ptr, value)) return std::string(buffer, r.ptr);
  }
}

}  // namespace

// Gives null when no recorder is active, so callers must check before use.
CRecorder* GetActiveRecorder() { return g_activeRecorder; }
// Only changes which recorder is found by GetActiveRecorder; the recording state and text of the
// old and the new one stay as they are.
void SetActiveRecorder(CRecorder* recorder) { g_activeRecorder = recorder; }

// ---------------------------------------------------------------------------
// Lifecycle and control

CRecorder::CRecorder() = default;

// Clears the global pointer so that it does not dangle. If another recorder has become active
// meanwhile, that one is left in place.
CRecorder::~CRecorder() {
  if (g_activeRecorder == this) g_activeRecorder = nullptr;
}

void CRecorder::Begin() {}

// Hands over the collected text and leaves the buffer empty. The sets of declared names stay, so
// text recorded afterwards does not repeat their Dim lines; Reset is the call that forgets them.
void CRecorder::TakeText(std::string& text) {
  text = std::move(m_strText);
  // A moved-from string has a valid but unspecified content, so it is emptied explicitly before
  // the next line is appended.
  m_strText.clear();
}

// The one place where statements enter the buffer. It tests the recording state itself, so callers
// that skip the test still add nothing while recording is off. Each statement, the last included,
// is followed by a line end.
void CRecorder::AddLine(std::string_view statement) {
  if (!IsRecordingActive()) return;
  m_strText += statement;
  m_strText += kwCrLf;
}

void CRecorder::AddStatement(std::string_view statement) { AddLine(statement); }
void CRecorder::RecordStatement(std::string_view statement) { AddLine(statement); }

// Suspends and resumes a recording but cannot start one: true has an effect only after a
// suspension. A caller can thus bracket its work with false and true, and a recorder that was not
// recording stays off. The calls do not nest: after two calls with false, a single true resumes
// recording.
void CRecorder::EnableRecording(bool enable) {
  if (enable) {
    if (m_bSuspended) {
      m_bRecording = 1;
      m_bSuspended = 0;
    }
  } else if (m_bRecording) {
    m_bRecording = 0;
    m_bSuspended = 1;
  }
}

// Forgets text and declared names together, so the next text declares its variables anew. The
// recording and suspended flags and the loaded enumeration maps are kept.
void CRecorder::Reset() {
  m_strText.clear();
  m_declaredScalars.clear();
  m_declaredArrays.clear();
  m_declaredObjects.clear();
}

// ---------------------------------------------------------------------------
// Text operations

std::string CRecorder::IntToText(long long value) { return std::to_string(value); }

// Writes a Basic hexadecimal literal of eight digits, so 255 becomes "&H000000ff&". The closing
// ampersand marks it as a Long; without it Basic can take a small value such as &HFFFF as a 16-bit
// Integer, which is -1. The text takes eleven characters and a terminator, within the buffer.
std::string CRecorder::ColorToText(DWORD color) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "&H%08lx&", static_cast<unsigned long>(color));
  return buffer;
}

std::string CRecorder::NumberToText(double value) {
  // The C library's "%f" (six decimals), written without regard to the C
  // locale. When six decimals lose part of the value, more are written, and
  // values too small or too large for seventeen decimals to hold go to the
  // general form: a replayed macro must give back the very number.
  char buffer[400];
  // Stays empty until a fixed-point form has been accepted, which is how the code after the loop
  // knows that the general form is needed.
  std::string text;
  // Takes the first number of decimals that reads back exactly. 0.5 is accepted at once as
  // "0.500000"; 0.0000001 would be "0.000000" with six decimals and is accepted with seven.
  for (int decimals = 6; decimals <= 17; ++decimals) {
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) break;
    // Infinities and NaN are taken as first written, because they could never pass the comparison
    // in a useful way and more decimals do not alter them.
    if (!std::isfinite(value) || ReadsBack(buffer, r.ptr, value)) {
      text.assign(buffer, r.ptr);
      break;
    }
  }
  // Reached by a value such as 1e-20, which is all zeros even at seventeen decimals. Starting from
  // one digit gives the shortest text that still reads back, here "1e-20".
  if (text.empty()) text = GeneralText(value, 1);
  FixDecimalSeparator(text);
  return text;
}

std::string CRecorder::NumberToTextG(double value) {
  // A negative zero is "-0" in the general form, which Basic reads as the
  // integer 0 negated, a plain zero; "-0.0" negates a double and keeps the sign.
  std::string text = value == 0 && std::signbit(value) ? std::string("-0.0") : GeneralText(value, 6);
  // Unlike NumberToText this form adds no trailing zeros: 0.1 gives "0.1" here and "0.100000"
  // there.
  FixDecimalSeparator(text);
  return text;
}

// Replaces the decimal separator reported by GetDecimalSeparator with the point that Basic source
// needs, in place: with a comma as separator, "1,5" becomes "1.5". Every occurrence is replaced,
// so the text must be a single number, not a list of arguments.
void CRecorder::FixDecimalSeparator(std::string& text) {
  const char separator = GetDecimalSeparator(nullptr, 0);
  // Only a separator that cannot be part of a number text otherwise.
  if (separator == 0 || separator == '.' || separator == '-' || separator == '+' || separator == 'e' ||
      separator == 'E' || (separator >= '0' && separator <= '9'))
    return;
  for (char& c : text)
    if (c == separator) c = '.';
}

// Doubles each quotation mark, the way Basic writes one inside a literal. The enclosing marks are
// not added here; QuoteText does that.
std::string CRecorder::EscapeQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out;
}

// Builds a Basic expression that yields exactly this text. A literal cannot contain a line break,
// so control characters become Chr calls, joined to the quoted runs with the & operator. The
// letter A, a line feed and the letter B give "A" & Chr(10) & "B".
std::string CRecorder::QuoteText(std::string_view text) {
  const auto isControl = [](char c) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative, count as below
    // 0x20 and be written as Chr calls with the rest of the control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  };
  std::string out;
  out.reserve(text.size() + 2);
  size_t i = 0;
  bool any = false;
  while (i < text.size()) {
    if (any) out += " & ";
    any = true;
    if (isControl(text[i])) {
      out += "Chr(";
      out += std::to_string(static_cast<unsigned char>(text[i]));
      out += ')';
      ++i;
      continue;
    }
    // The character at i is known not to be a control character, so the run holds at least one
    // character and the outer loop always advances.
    size_t end = i;
    while (end < text.size() && !isControl(text[end])) ++end;
    out += kwQuote;
    out += EscapeQuotes(text.substr(i, end - i));
    out += kwQuote;
    i = end;
  }
  // Empty text never enters the loop but must still yield a value, so it becomes an empty literal;
  // otherwise the statement would lack an argument.
  if (!any) {
    out += kwQuote;
    out += kwQuote;
  }
  return out;
}

// Joins the two texts as they are, with no quoting or checking, so either part may already contain
// an index or a call.
std::string CRecorder::FormatMember(std::string_view object, std::string_view member) {
  std::string s;
  s.reserve(object.size() + member.size() + 1);
  s += object;
  s += kwPoint;
  s += member;
  return s;
}

// The key is always quoted, so it selects an element by name; FormatIndexInt is the counterpart
// for a position.
std::string CRecorder::FormatIndexText(std::string_view member, std::string_view key) {
  return Indexed(member, {QuoteText(key)});
}

void CRecorder::FormatIndexText(std::string& text, std::string_view member, std::string_view key) {
  // The result is complete before it is assigned, so member or key may be a view into text itself.
  text = FormatIndexText(member, key);
}

std::string CRecorder::FormatIndexInt(std::string_view member, long long index) {
  return Indexed(member, {IntToText(index)});
}

std::string CRecorder::FormatMethodCall(std::string_view object, std::string_view method, std::string_view argument,
                                        bool quote) {
  // Builds the text whether or not recording is on, unlike the Record methods, so it also serves
  // to compose a part of a larger statement.
  return Call(object, method, {Q(argument, quote)});
}

std::string CRecorder::FormatMethodWithTwoArgs(std::string_view object, std::string_view method, std::string_view a,
                                               bool quoteA, std::string_view b, bool quoteB) {
  return Call(object, method, {Q(a, quoteA), Q(b, quoteB)});
}

// ---------------------------------------------------------------------------
// Statement builders

namespace {

// Target and value must already be in final form; quoting and number conversion happen before this
// point.
std::string Assignment(std::string_view target, std::string_view value) {
  std::string s(target);
  s += kwEquals;
  s += value;
  return s;
}

}  // namespace

void CRecorder::RecordMember(std::string_view object, std::string_view member) {
  // AddLine would refuse the statement anyway. Testing here as well, as the other builders do,
  // saves the formatting work while recording is off.
  if (!IsRecordingActive()) return;
  AddLine(FormatMember(object, member));
}

void CRecorder::RecordSet(std::string_view object, std::string_view member, std::string_view value, bool quote) {
  if (!IsRecordingActive()) return;
  AddLine(Assignment(FormatMember(object, member), Q(value, quote)));
}

void CRecorder::RecordSetInt(std::string_view object, std::string_view member, LONG value) {
  if (!IsRecordingActive()) return;
  AddLine(Assignment(FormatMember(object, member), Int(value)));
}

void CRecorder::RecordSetBool(std::string_view object, std::string_view member, bool flag) {
  if (!IsRecordingActive()) return;
  AddLine(Assignment(FormatMember(object, member), TF(flag)));
}

// Index and value carry separate quote flags, so a variable can index an element that receives a
// literal, and the reverse.
void CRecorder::RecordSetIndexed(std::string_view object, std::string_view member, std::string_view index,
                                 bool quoteIndex, std::string_view value, bool quoteValue) {
  if (!IsRecordingActive()) return;
  AddLine(Assignment(Call(object, member, {Q(index, quoteIndex)}), Q(value, quoteValue)));
}

void CRecorder::RecordSetIndexedPairText(std::string_view object, std::string_view member, LONG i, LONG j,
                                         std::string_view text) {
  if (!IsRecordingActive()) return;
  AddLine(Assignment(Call(object, member, {Int(i), Int(j)}), QuoteText(text)));
}

void CRecorder::RecordSetIndexedPairNumber(std::string_view object, std::string_view member, LONG i, LONG j,
                                           double value) {
  if (!IsRecordingActive()) return;
  // Uses the general number form, so 2.5 is written as "2.5" rather than "2.500000", and a
  // negative zero keeps its sign.
  AddLine(Assignment(Call(object, member, {Int(i), Int(j)}), NumberToTextG(value)));
}

void CRecorder::RecordMethod(std::string_view object, std::string_view method, std::string_view value, bool quote) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method, {Q(value, quote)}));
}

void CRecorder::RecordMethodInt(std::string_view object, std::string_view method, LONG value) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method, {Int(value)}));
}

void CRecorder::RecordMethodBool(std::string_view object, std::string_view method, bool flag) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method, {TF(flag)}));
}

// The first argument goes in verbatim and has no quote flag; a caller that means a string literal
// must pass it already quoted. The Int and Color variants below treat it the same way.
void CRecorder::RecordMethodWithArg(std::string_view object, std::string_view method, std::string_view first,
                                    std::string_view value, bool quote) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method, {first, Q(value, quote)}));
}

void CRecorder::RecordMethodWithArgInt(std::string_view object, std::string_view method, std::string_view first,
                                       LONG value) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method, {first, Int(value)}));
}

void CRecorder::RecordMethodWithArgColor(std::string_view object, std::string_view method, std::string_view first,
                                         DWORD color) {
  if (!IsRecordingActive()) return;
  // The colour is written in hexadecimal as a Long literal, not as a decimal number.
  AddLine(Call(object, method, {first, ColorToText(color)}));
}

void CRecorder::RecordMethodWithInts(std::string_view object, std::string_view method, LONG i, LONG j) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method, {Int(i), Int(j)}));
}

void CRecorder::RecordMethodWithTwoArgs(std::string_view object, std::string_view method, std::string_view a,
                                        bool quoteA, std::string_view b, bool quoteB) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method, {Q(a, quoteA), Q(b, quoteB)}));
}

void CRecorder::RecordMethodThreeInts(std::string_view object, std::string_view method, LONG i, LONG j, LONG k) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method, {Int(i), Int(j), Int(k)}));
}

void CRecorder::RecordMethodWithThreeArgs(std::string_view object, std::string_view method, std::string_view a,
                                          bool quoteA, std::string_view b, bool quoteB, std::string_view c,
                                          bool quoteC) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method, {Q(a, quoteA), Q(b, quoteB), Q(c, quoteC)}));
}

void CRecorder::RecordMethodWithFiveArgs(std::string_view object, std::string_view method, std::string_view a,
                                         bool quoteA, std::string_view b, bool quoteB, std::string_view c,
                                         bool quoteC, std::string_view d, bool quoteD, std::string_view e,
                                         bool quoteE) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method, {Q(a, quoteA), Q(b, quoteB), Q(c, quoteC), Q(d, quoteD), Q(e, quoteE)}));
}

void CRecorder::RecordMethodWithSixArgs(std::string_view object, std::string_view method, std::string_view a,
                                        bool quoteA, std::string_view b, bool quoteB, std::string_view c, bool quoteC,
                                        std::string_view d, bool quoteD, std::string_view e, bool quoteE,
                                        std::string_view f, bool quoteF) {
  if (!IsRecordingActive()) return;
  AddLine(
      Call(object, method, {Q(a, quoteA), Q(b, quoteB), Q(c, quoteC), Q(d, quoteD), Q(e, quoteE), Q(f, quoteF)}));
}

void CRecorder::RecordMethodBoolFourInts(std::string_view object, std::string_view method, bool flag, LONG i1,
                                         LONG i2, LONG i3, LONG i4) {
  if (!IsRecordingActive()) return;
  // The order in the braces is the order in the recorded call, here and in the fixed-shape
  // builders below; it must match the parameters of the macro method that is replayed.
  AddLine(Call(object, method, {TF(flag), Int(i1), Int(i2), Int(i3), Int(i4)}));
}

void CRecorder::RecordMethodFourIntsText(std::string_view object, std::string_view method, LONG i1, LONG i2, LONG i3,
                                         LONG i4, std::string_view text, bool quote) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method, {Int(i1), Int(i2), Int(i3), Int(i4), Q(text, quote)}));
}

void CRecorder::RecordMethodFiveIntsBool(std::string_view object, std::string_view method, LONG i1, LONG i2, LONG i3,
                                         LONG i4, LONG i5, bool flag) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method, {Int(i1), Int(i2), Int(i3), Int(i4), Int(i5), TF(flag)}));
}

void CRecorder::RecordMethodTextFourIntsText(std::string_view object, std::string_view method, std::string_view t,
                                             bool quoteT, LONG i1, LONG i2, LONG i3, LONG i4, std::string_view u,
                                             bool quoteU) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method, {Q(t, quoteT), Int(i1), Int(i2), Int(i3), Int(i4), Q(u, quoteU)}));
}

void CRecorder::RecordMethodTextSixIntsText(std::string_view object, std::string_view method, std::string_view t,
                                            bool quoteT, LONG i1, LONG i2, LONG i3, LONG i4, LONG i5, LONG i6,
                                            std::string_view u) {
  if (!IsRecordingActive()) return;
  // The closing text is always quoted, while the first one follows its flag.
  AddLine(
      Call(object, method, {Q(t, quoteT), Int(i1), Int(i2), Int(i3), Int(i4), Int(i5), Int(i6), QuoteText(u)}));
}

void CRecorder::RecordMethodSixIntsNumber(std::string_view object, std::string_view method, LONG i1, LONG i2,
                                          LONG i3, LONG i4, LONG i5, LONG i6, double x) {
  if (!IsRecordingActive()) return;
  // The last argument uses the fixed form with at least six decimals where that form can hold the
  // value, so 2 is written as "2.000000".
  AddLine(Call(object, method, {Int(i1), Int(i2), Int(i3), Int(i4), Int(i5), Int(i6), Num(x)}));
}

void CRecorder::RecordMethodIntsAndNumbers(std::string_view object, std::string_view method, LONG i1, LONG i2,
                                           LONG i3, LONG i4, LONG i5, LONG i6, double x1, double x2, double x3,
                                           double x4, LONG i7, LONG i8, double x5) {
  if (!IsRecordingActive()) return;
  // The last two integers stand between the fourth and the fifth number, so the arguments cannot
  // be regrouped by type.
  AddLine(Call(object, method,
                       {Int(i1), Int(i2), Int(i3), Int(i4), Int(i5), Int(i6), Num(x1), Num(x2), Num(x3), Num(x4),
                        Int(i7), Int(i8), Num(x5)}));
}

// Here r1 and r2 are inserted verbatim while the t arguments are always quoted, so r1 and r2 must
// arrive as complete Basic expressions, such as the name of an array variable. Only value has a
// choice, through quote.
void CRecorder::RecordGraphWizardCall(std::string_view object, std::string_view method, std::string_view t1,
                                      std::string_view t2, std::string_view t3, std::string_view r1,
                                      std::string_view r2, std::string_view t4, std::string_view t5,
                                      std::string_view t6, double x1, double x2, std::string_view value, bool quote,
                                      std::string_view t7, bool flag) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method,
                       {QuoteText(t1), QuoteText(t2), QuoteText(t3), r1, r2, QuoteText(t4), QuoteText(t5),
                        QuoteText(t6), Num(x1), Num(x2), Q(value, quote), QuoteText(t7), TF(flag)}));
}

// Records the same first ten arguments as RecordGraphWizardCall and leaves out the last three.
void CRecorder::RecordGraphWizardCallShort(std::string_view object, std::string_view method, std::string_view t1,
                                           std::string_view t2, std::string_view t3, std::string_view r1,
                                           std::string_view r2, std::string_view t4, std::string_view t5,
                                           std::string_view t6, double x1, double x2) {
  if (!IsRecordingActive()) return;
  AddLine(Call(object, method,
                       {QuoteText(t1), QuoteText(t2), QuoteText(t3), r1, r2, QuoteText(t4), QuoteText(t5),
                        QuoteText(t6), Num(x1), Num(x2)}));
}

// Applies the second member to the result of the call, giving
// object.method(argument).secondMember. The argument is verbatim, so a string has to be quoted by
// the caller.
void CRecorder::RecordMethodMember(std::string_view object, std::string_view method, std::string_view secondMember,
                                   std::string_view argument) {
  if (!IsRecordingActive()) return;
  AddLine(FormatMember(Call(object, method, {argument}), secondMember));
}

void CRecorder::RecordTextInt(std::string_view text, LONG value) {
  if (!IsRecordingActive()) return;
  // Nothing is put between text and number, so any space, equals sign or opening of an expression
  // must already end the text.
  AddLine(std::string(text) + Int(value));
}

// The return value tells the caller whether recording was active, not whether the key names an
// existing element.
int CRecorder::RecordIndexedMember(std::string_view collection, std::string_view member, std::string_view key) {
  if (IsRecordingActive()) AddLine(FormatMember(FormatIndexText(collection, key), member));
  return IsRecordingActive() ? 1 : 0;
}

void CRecorder::RecordIndexedMemberInt(std::string_view collection, std::string_view member, LONG index) {
  if (!IsRecordingActive()) return;
  AddLine(FormatMember(FormatIndexInt(collection, index), member));
}

// Builds collection1(key1).collection2(key2).member, with both keys quoted. The result is the
// recording flag itself, whether or not a line was added.
int CRecorder::RecordNestedIndexedMember(std::string_view collection1, std::string_view collection2,
                                         std::string_view member, std::string_view key1, std::string_view key2) {
  if (IsRecordingActive()) {
    AddLine(
        FormatMember(FormatMember(FormatIndexText(collection1, key1), FormatIndexText(collection2, key2)), member));
  }
  return m_bRecording;
}

void CRecorder::RecordIndexedSetBool(std::string_view collection, std::string_view member, std::string_view key,
                                     bool flag) {
  if (!IsRecordingActive()) return;
  AddLine(Assignment(FormatMember(FormatIndexText(collection, key), member), TF(flag)));
}

void CRecorder::RecordAssign(std::string_view variable, std::string_view value, bool quote) {
  if (!IsRecordingActive()) return;
  AddLine(Assignment(variable, Q(value, quote)));
}

void CRecorder::RecordAssignInt(std::string_view variable, LONG value) {
  if (!IsRecordingActive()) return;
  AddLine(Assignment(variable, Int(value)));
}

// Basic needs the Set keyword to assign an object reference; a plain assignment would go through
// the default property. The expression is therefore taken verbatim and never quoted.
void CRecorder::RecordSetObject(std::string_view variable, std::string_view expression) {
  if (!IsRecordingActive()) return;
  AddLine("Set " + Assignment(variable, expression));
}

void CRecorder::RecordArrayElement(std::string_view array, LONG index, std::string_view value, bool quote) {
  if (!IsRecordingActive()) return;
  AddLine(Assignment(FormatIndexInt(array, index), Q(value, quote)));
}

void CRecorder::RecordArrayElementInt(std::string_view array, LONG index, LONG value) {
  // Passes the number on as unquoted text and relies on RecordArrayElement for the recording test.
  RecordArrayElement(array, index, Int(value), false);
}

void CRecorder::RecordArrayElement2(std::string_view array, LONG i, LONG j, std::string_view value, bool quote) {
  if (!IsRecordingActive()) return;
  AddLine(Assignment(Indexed(array, {Int(i), Int(j)}), Q(value, quote)));
}

void CRecorder::RecordArrayElement2Int(std::string_view array, LONG i, LONG j, LONG value) {
  RecordArrayElement2(array, i, j, Int(value), false);
}

// ---------------------------------------------------------------------------
// Declarations

void CRecorder::Declare(std::string& name, std::unordered_set<std::string>& own,
                        const std::unordered_set<std::string>& other1, const std::unordered_set<std::string>& other2,
                        std::string_view suffix, std::string_view declarationTail) {
  // Only the other two kinds of name count as clashes. A name already declared with the same kind
  // is simply reused, which is what keeps it to one Dim line.
  const auto clashes = [&](const std::string& n) { return other1.count(n) != 0 || other2.count(n) != 0; };
  if (clashes(name)) {
    const std::string base = name;
    // Tries numbered names until one is free of the other kinds. If x is already an array, a
    // scalar x becomes xScalar1, or xScalar2 if the first is taken by another kind. Asking again
    // for the scalar x leads to the same xScalar1, since its own set is not tested.
    for (long long n = 1;; ++n) {
      std::string candidate = base;
      candidate += suffix;
      candidate += std::to_string(n);
      if (!clashes(candidate)) {
        // The new name goes back through the reference, and the caller must use it in the
        // statements that follow.
        name = std::move(candidate);
        break;
      }
    }
  }
  // The insertion reports whether the name is new to its set, so the Dim line is written only the
  // first time.
  if (own.insert(name).second) AddLine("Dim " + name + std::string(declarationTail));
}

// While recording is off, neither the name nor the sets change, so no name is marked as declared
// without its Dim line in the text.
void CRecorder::DeclareScalar(std::string& name) {
  if (!IsRecordingActive()) return;
  Declare(name, m_declaredScalars, m_declaredArrays, m_declaredObjects, "Scalar", "");
}

// The Dim line with empty parentheses is written once per name, but the Redim line on each call,
// so a macro can use one array again with another size.
void CRecorder::DeclareArray(std::string& name, LONG extent1, LONG extent2) {
  if (!IsRecordingActive()) return;
  Declare(name, m_declaredArrays, m_declaredScalars, m_declaredObjects, "Array", "()");
  // Bounds count from zero, so the upper bound is the extent less one: extents 10 and 3 give (9,
  // 2), while a second extent of 1 or less gives just (9). Subtracting 1LL widens the value first,
  // so even the smallest LONG does not overflow.
  const std::string upper1 = Int(extent1 - 1LL);
  AddLine("Redim " + (extent2 > 1 ? Indexed(name, {upper1, Int(extent2 - 1LL)}) : Indexed(name, {upper1})));
}

void CRecorder::DeclareObject(std::string& name) {
  if (!IsRecordingActive()) return;
  Declare(name, m_declaredObjects, m_declaredScalars, m_declaredArrays, "Object", " As Object");
}

// ---------------------------------------------------------------------------
// Enumeration constants

bool CRecorder::GetEnumConstantName(std::string_view enumName, LONG value, std::string& name) {
  // Cleared first, so a name left from an earlier lookup does not survive the early return.
  name.clear();
  // Without a type library path there is nothing to look up, and no map is stored, so a path set
  // later can still be used for this enumeration.
  if (m_strTypeLibPath.empty()) return false;
  auto it = m_enumMaps.find(enumName);
  if (it == m_enumMaps.end()) {
    // Kept before it is loaded: a map whose loading fails stays, and later
    // lookups try to load it again.
    it = m_enumMaps
             .emplace(std::string(enumName),
                      std::make_unique<CRecorderMapEnumValsToStrs>(m_strTypeLibPath, std::string(enumName)))
             .first;
  }
  // The map decides whether the value has a name; false is an ordinary result that callers must
  // expect.
  return it->second->Lookup(value, name);
}

// Prefers the readable constant but falls back to the plain number, so the statement gets a usable
// value even when the type library or the constant is not available.
std::string CRecorder::EnumConstantOrNumber(std::string_view enumName, LONG value) {
  std::string name;
  if (GetEnumConstantName(enumName, value, name)) return name;
  return IntToText(value);
}
