// The built-in functions and the statements that run through them (file
// input and output, Err, MsgBox).
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <locale.h>
#include <wctype.h>
#include <limits>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include "engines/basic/collection.h"
#include "engines/basic/record.h"
#include "engines/basic/vm.h"
#include "platform/core/uidriver.h"
#include "platform/core/unicode.h"
#include "platform/core/winuser.h"

namespace basic {

namespace {

// Each value is a position in kTable: FindBuiltin returns it, BuiltinAt indexes with it and
// CallBuiltin switches on it. A new built-in needs its value here and its entry in kTable at the
// same place. kYear to kSecond must also stay next to each other in this order, as their case
// computes with the difference from kYear.
enum Id {
  kLen, kLeft, kRight, kMid, kInStr, kInStrRev, kReplace, kSplit, kJoin, kUCase, kLCase, kTrim, kLTrim, kRTrim,
  kChr, kChrW, kAsc, kAscW, kStr, kVal, kFormat, kString, kSpace, kStrComp, kStrReverse,
  kAbs, kSgn, kInt, kFix, kRound, kSqr, kExp, kLog, kSin, kCos, kTan, kAtn, kRnd, kRandomize,
  kCInt, kCLng, kCDbl, kCSng, kCStr, kCBool, kCDate, kCVar, kCCur, kCByte,
  kIsNumeric, kIsEmpty, kIsNull, kIsObject, kIsArray, kIsMissing, kIsDate, kTypeName, kVarType, kUBound, kLBound,
  kArray, kNow, kDate, kTime, kTimer, kDateSerial, kTimeSerial, kDateAdd, kDateDiff, kDateValue, kTimeValue,
  kYear, kMonth, kDay, kHour, kMinute, kSecond, kWeekday, kMonthName, kIIf, kMsgBox, kInputBox, kHex, kOct,
  kEOF, kFreeFile, kKill, kDir, kLOF, kFileLen, kDoEvents, kCVErr, kChoose, kSwitch, kDatePart, kTypeOf, kMkDir, kRmDir, kCurDir, kFileCopy, kName, kInputChars, kErl, kNewCollection,
  kErrNumber, kErrDescription, kErrSource, kErrRaise, kErrClear,
  kOpen, kClose, kPrintFile, kWriteFile, kInputFile, kLineInput, kAppend, kRecord, kGetFile, kPutFile, kSeekTo, kSeek,
  kMidSet, kErrSet, kCount
};

// An entry is the name in lower case, the least number of arguments and the greatest, -1 where the
// list is open: "mid" takes 2 or 3, "array" none or more. Names beginning with "#" serve
// statements and operators such as Open, Get, the Mid statement and TypeOf, and those beginning
// with "err." the members of Err.
const Builtin kTable[] = {
    {"len", 1, 1}, {"left", 2, 2}, {"right", 2, 2}, {"mid", 2, 3}, {"instr", 2, 4}, {"instrrev", 2, 4},
    {"replace", 3, 6}, {"split", 1, 4}, {"join", 1, 2}, {"ucase", 1, 1}, {"lcase", 1, 1}, {"trim", 1, 1},
    {"ltrim", 1, 1}, {"rtrim", 1, 1}, {"chr", 1, 1}, {"chrw", 1, 1}, {"asc", 1, 1}, {"ascw", 1, 1}, {"str", 1, 1},
    {"val", 1, 1}, {"format", 1, 4}, {"string", 2, 2}, {"space", 1, 1}, {"strcomp", 2, 3}, {"strreverse", 1, 1},
    {"abs", 1, 1}, {"sgn", 1, 1}, {"int", 1, 1}, {"fix", 1, 1}, {"round", 1, 2}, {"sqr", 1, 1}, {"exp", 1, 1},
    {"log", 1, 1}, {"sin", 1, 1}, {"cos", 1, 1}, {"tan", 1, 1}, {"atn", 1, 1}, {"rnd", 0, 1}, {"randomize", 0, 1},
    {"cint", 1, 1}, {"clng", 1, 1}, {"cdbl", 1, 1}, {"csng", 1, 1}, {"cstr", 1, 1}, {"cbool", 1, 1},
    {"cdate", 1, 1}, {"cvar", 1, 1}, {"ccur", 1, 1}, {"cbyte", 1, 1},
    {"isnumeric", 1, 1}, {"isempty", 1, 1}, {"isnull", 1, 1}, {"isobject", 1, 1}, {"isarray", 1, 1},
    {"ismissing", 1, 1}, {"isdate", 1, 1}, {"typename", 1, 1}, {"vartype", 1, 1}, {"ubound", 1, 2},
    {"lbound", 1, 2}, {"array", 0, -1}, {"now", 0, 0}, {"date", 0, 0}, {"time", 0, 0}, {"timer", 0, 0},
    {"dateserial", 3, 3}, {"timeserial", 3, 3}, {"dateadd", 3, 3}, {"datediff", 3, 5}, {"datevalue", 1, 1},
    {"timevalue", 1, 1}, {"year", 1, 1}, {"month", 1, 1}, {"day", 1, 1}, {"hour", 1, 1}, {"minute", 1, 1},
    {"second", 1, 1}, {"weekday", 1, 2}, {"monthname", 1, 2}, {"iif", 3, 3}, {"msgbox", 1, 5},
    {"inputbox", 1, 7}, {"hex", 1, 1}, {"oct", 1, 1}, {"eof", 1, 1}, {"freefile", 0, 1}, {"kill", 1, 1},
    {"dir", 0, 2}, {"lof", 1, 1}, {"filelen", 1, 1}, {"doevents", 0, 0}, {"cverr", 1, 1},
    {"choose", 2, -1}, {"switch", 2, -1}, {"datepart", 2, 4}, {"#typeof", 2, 2},
    {"mkdir", 1, 1}, {"rmdir", 1, 1}, {"curdir", 0, 1}, {"filecopy", 2, 2}, {"#name", 2, 2},
    {"#inputchars", 2, 2}, {"erl", 0, 0}, {"#newcollection", 0, 0},
    {"err.number", 0, 0}, {"err.description", 0, 0}, {"err.source", 0, 0}, {"err.raise", 1, 5}, {"err.clear", 0, 0},
    {"#open", 4, 4}, {"#close", 0, -1}, {"#print", 1, -1}, {"#write", 1, -1}, {"#input", 2, -1},
    {"#lineinput", 2, 2}, {"#append", 1, 1}, {"#record", 1, 1}, {"#get", 3, 3}, {"#put", 3, 3}, {"#seek", 2, 2},
    {"seek", 1, 1}, {"#mid", 4, 4}, {"#errset", 2, 2},
};
// This catches an entry left out, but not two entries in the wrong order: with equal counts a
// swapped pair compiles and each name then runs the other's code.
static_assert(sizeof(kTable) / sizeof(kTable[0]) == kCount, "one entry per built-in");

std::u16string U(std::string_view s) { return platform::Utf8ToUtf16(s); }

// Letters beyond ASCII ("Größe", "ÉTÉ") change case by the Unicode tables of
// the C.UTF-8 locale, whatever locale the program runs in.
locale_t UnicodeCase() {
  // Created at the first use and kept for the life of the process. Where the system has no such
  // locale the result is 0, and CaseC then changes the case of ASCII letters alone.
  static const locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return l;
}
// Maps one UTF-16 unit to exactly one unit, so a text keeps its length when its case changes.
// Find, InStrRev and Replace depend on that: a position found in the lowered copy is used as it is
// in the original text.
char16_t CaseC(char16_t c, bool upper) {
  if (c < 0x80) {
    if (upper) return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 32) : c;
    return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c;
  }
  // Half of a surrogate pair is no character by itself, so letters beyond U+FFFF keep their case.
  if ((c >= 0xD800 && c <= 0xDFFF) || UnicodeCase() == static_cast<locale_t>(0)) return c;
  const wint_t r = upper ? ::towupper_l(c, UnicodeCase()) : ::towlower_l(c, UnicodeCase());
  // A mapping that does not fit one unit, or would land among the surrogates, is dropped and the
  // character stays as it was.
  return r <= 0xFFFF && !(r >= 0xD800 && r <= 0xDFFF) ? static_cast<char16_t>(r) : c;
}
char16_t LowerC(char16_t c) { return CaseC(c, false); }
char16_t UpperC(char16_t c) { return CaseC(c, true); }

std::u16string LowerS(std::u16string s) {
  for (char16_t& c : s) c = LowerC(c);
  return s;
}

// An optional argument can be absent in two ways: the list ends before it, or the macro left a
// gap, as for the start in Replace(s, "a", "b", , 2). The count is tested first, so a[k] is not
// read beyond the arguments.
bool Missing(const Value* a, int argc, int k) { return k >= argc || Deref(a[k]).IsMissing(); }

// For lengths and repeat counts. Failing on a negative number here is what lets Left, Mid, String
// and Space cast the result to size_t without a wrap to a huge value.
int64_t Count(const Value& v) {
  const int64_t n = ToLong(v);
  if (n < 0) Fail(5);
  return n;
}

// Gives a position from 0, or npos, also when from lies beyond the end. In text mode both strings
// are lowered, which leaves the positions valid for the text as written.
size_t Find(const std::u16string& hay, const std::u16string& needle, size_t from, bool text) {
  if (!text) return hay.find(needle, from);
  return LowerS(hay).find(LowerS(needle), from);
}

// The name TypeName shows and TypeOf compares with. An array is named after its element type,
// found by naming a default value of that type: an array of Long gives "Long()". Variant has no
// case of its own in this switch, so it is written out.
std::string TypeNameOf(const Value& in) {
  const Value& v = Deref(in);
  switch (v.t) {
    case T::Empty: return "Empty";
    case T::Null: return "Null";
    case T::Integer: return "Integer";
    case T::Long: return "Long";
    case T::Single: return "Single";
    case T::Double: return "Double";
    case T::Currency: return "Currency";
    case T::Date: return "Date";
    case T::String: return "String";
    case T::Boolean: return "Boolean";
    case T::Byte: return "Byte";
    case T::Error: return "Error";
    case T::Object: {
      if (v.o == nullptr) return "Nothing";
      if (IsCollection(v.o)) return "Collection";
      const std::string cls = ClassNameOf(v.o);
      return cls.empty() ? "Object" : cls;
    }
    case T::Array:
      return (v.a->elem == T::Variant ? std::string("Variant") : TypeNameOf(DefaultOf(v.a->elem))) + "()";
    default: return "Unknown";
  }
}

// Interval codes of DateAdd and DateDiff.
double IntervalDays(const std::u16string& iv) {
  const std::u16string l = LowerS(iv);
  // Day of the year and weekday move by single days just as "d" does: DateAdd("w", 3, d) goes
  // three days on, not three weeks.
  if (l == u"d" || l == u"y" || l == u"w") return 1;
  if (l == u"ww") return 7;
  if (l == u"h") return 1.0 / 24;
  if (l == u"n") return 1.0 / 1440;
  if (l == u"s") return 1.0 / 86400;
  // An unknown code gets the same answer, so 0 does not prove a calendar interval: DateAdd goes on
  // to test for "m", "q" and "yyyy" and fails with 5 for the rest.
  return 0;  // months, quarters, years
}

// The first day of the week argument k of a date function: 1 Sunday ... 7
// Saturday; missing or 0 is the system's, Sunday.
int64_t FirstDayArg(const Value* a, int argc, int k) {
  const int64_t first = Missing(a, argc, k) ? 1 : ToLong(a[k]);
  if (first < 0 || first > 7) Fail(5);
  return first == 0 ? 1 : first;
}

// The day of the week of day number n, 1 for the week's first day ... 7;
// day 1 (31 December 1899) was a Sunday.
int64_t WeekdayOf(int64_t n, int64_t firstDay) { return ((n - firstDay) % 7 + 7) % 7 + 1; }

// The part of a date that DatePart's interval names, for "yyyy", "q", "m",
// "d", "h", "n" and "s"; -1 for other intervals.
int CalendarPart(std::u16string_view iv, int y, int mo, int dd, int h, int mi, int s) {
  if (iv == u"yyyy") return y;
  // January to March give 1: for May (5 - 1) / 3 is 1, so quarter 2.
  if (iv == u"q") return (mo - 1) / 3 + 1;
  if (iv == u"m") return mo;
  if (iv == u"d") return dd;
  if (iv == u"h") return h;
  if (iv == u"n") return mi;
  if (iv == u"s") return s;
  // The marker has to be negative because 0 is a real answer for hours, minutes and seconds.
  // DatePart takes -1 as the sign to go on with "w", "y" and "ww".
  return -1;
}

// Whether the macro's open file is the file st describes.
bool SameFile(const Machine::File& open, const struct stat& st) {
  struct stat mine{};
  // Device and inode name the file itself, so another spelling of the path or a hard link is
  // recognised too. If the open file cannot be examined the answer is false.
  return ::fstat(fileno(open.f), &mine) == 0 && mine.st_dev == st.st_dev && mine.st_ino == st.st_ino;
}

// Turns a file number into its open file, or fails with 52. The reference points into m.files, so
// it must not be used after Close has erased that entry.
Machine::File& OpenFile(Machine& m, const Value& n) {
  auto it = m.files.find(ToLong(n));
  if (it == m.files.end()) Fail(52);
  return it->second;
}

// The form Write # gives a value, made so that InputValue can tell its type again: text in quotes,
// and Booleans, Null and dates between "#" signs. Empty writes nothing, which leaves an empty
// field between the commas.
std::string WriteText(const Value& in) {
  const Value& v = Deref(in);
  switch (v.t) {
    case T::String: return "\"" + ToUtf8(v) + "\"";
    case T::Boolean: return v.i ? "#TRUE#" : "#FALSE#";
    case T::Null: return "#NULL#";
    case T::Empty: return "";
    case T::Date: {
      int y, mo, d, h, mi, s;
      DateParts(v.d, y, mo, d, h, mi, s);
      // The date alone at midnight, the time alone on day 0 (30 December 1899).
      const bool hasTime = h != 0 || mi != 0 || s != 0, hasDate = !(y == 1899 && mo == 12 && d == 30);
      char buf[64];
      // The midnight test comes first, so day 0 at midnight is written as a date, #1899-12-30#,
      // rather than as an empty time. Half past two on 5 March 2024 becomes #2024-03-05 14:30:00#.
      if (!hasTime) std::snprintf(buf, sizeof buf, "#%04d-%02d-%02d#", y, mo, d);
      else if (!hasDate) std::snprintf(buf, sizeof buf, "#%02d:%02d:%02d#", h, mi, s);
      else std::snprintf(buf, sizeof buf, "#%04d-%02d-%02d %02d:%02d:%02d#", y, mo, d, h, mi, s);
      return buf;
    }
    default: return ToUtf8(v);
  }
}

// A field Input # read, as a variable of the declared type takes it. A
// Variant takes the field's own type: a quoted text is a String, what
// Write # marks with '#' a Boolean, Null or date, a plain number (no
// currency sign, no grouping) a Double, an empty field Empty; anything else
// is a String.
Value InputValue(const std::u16string& w, bool quoted, T declared) {
  // A String variable takes the characters as they are, marks included: the field #TRUE# arrives
  // as those six characters and not as a Boolean.
  if (declared == T::String) return Value::Text(w);
  Value own;
  double d;
  if (quoted) {
    own = Value::Text(w);
  } else if (w.size() > 2 && w.front() == u'#' && w.back() == u'#') {
    const std::u16string inner = w.substr(1, w.size() - 2);
    // The words match only in capitals, as WriteText writes them. Other spellings are tried as a
    // date and, failing that, kept as text with their "#" signs.
    if (inner == u"TRUE" || inner == u"FALSE") own = Value::Bool(inner == u"TRUE");
    else if (inner == u"NULL") own = Value::NullValue();
    else if (ParseDate(inner, d)) own = Value::Dbl(d, T::Date);
    else own = Value::Text(w);
  } else if (ParseNumber(w, d, false)) {
    // A Currency takes the digits as written, every one of them.
    own = declared == T::Currency ? Value::Text(w) : Value::Dbl(d);
  } else if (!w.empty()) {
    own = Value::Text(w);
  }
  // Until here the value has the type its field suggests; this step makes it the declared type. An
  // empty field reaches it as Empty, since no branch above has set anything.
  return Coerce(own, declared);
}

// Whether the character read ends a line: LF, CR LF or a lone CR (the LF
// after a CR is read with it).
bool LineBreak(std::FILE* f, int c) {
  if (c == '\n') return true;
  if (c != '\r') return false;
  const int next = std::fgetc(f);
  // After a lone CR the next character belongs to the following line, so it is put back. Only one
  // character is ever pending, which is as many as ungetc promises to hold.
  if (next != '\n' && next != EOF) std::ungetc(next, f);
  return true;
}

// One field of an Input # line: a quoted text (quoted set) or up to the
// next comma.
bool ReadField(std::FILE* f, std::string& out, bool& quoted) {
  out.clear();
  int c;
  do {
    c = std::fgetc(f);
  } while (c == ' ' || c == '\t');
  // False means nothing but blanks was left in the file. An empty line is still a field: its line
  // break ends the loop below at once and the result is true with an empty text.
  if (c == EOF) return false;
  quoted = c == '"';
  if (quoted) {
    while ((c = std::fgetc(f)) != EOF && c != '"') out += static_cast<char>(c);
    // What stands between the closing quote and the next comma or line end is read and dropped, so
    // the next call starts on a new field: from "ab" x,3 come the fields ab and 3. Commas and line
    // breaks inside the quotes belong to the text.
    while ((c = std::fgetc(f)) != EOF && c != ',' && !LineBreak(f, c)) {}
    return true;
  }
  // The comma or line break that ends the field is consumed by this test, LineBreak taking both
  // characters of CR LF. Trailing spaces are then cut, which the quoted branch does not do, so
  // quotes preserve them.
  while (c != EOF && c != ',' && !LineBreak(f, c)) {
    out += static_cast<char>(c);
    c = std::fgetc(f);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return true;
}

// Looks one character ahead and puts it back, because feof turns true only after a read has
// failed. The position in the file is the same afterwards.
bool AtEnd(std::FILE* f) {
  const int c = std::fgetc(f);
  if (c == EOF) return true;
  std::ungetc(c, f);
  return false;
}

// A file or folder name the macro gives, as the system is to take it: a NUL
// inside would cut the name short there, so that is a bad file name.
std::string PathArg(const Value& v) {
  std::string path = ToUtf8(v);
  if (path.find('\0') != std::string::npos) Fail(52);
  return path;
}

// The folder a path names its last part in ("." for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "docs/a.txt" gives "docs", "/a.txt" gives "/" and "a.txt" gives ".", so the result can be
  // opened as a folder in all three cases.
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// The names in a pattern's folder that its last part matches ("*" and "?"),
// sorted; `folder` is set to the folder they are in.
std::vector<std::string> MatchingNames(const std::string& pattern, std::string& folder) {
  const size_t slash = pattern.find_last_of('/');
  folder = FolderOf(pattern);
  const std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  std::vector<std::string> found;
  // A pattern that ends in a slash has no last part and matches nothing. A folder that cannot be
  // opened also gives an empty list, so callers see "no match" and not an error.
  if (name.empty()) return found;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      // With FNM_PERIOD a leading dot must be written out, so "*" leaves out names such as
      // ".profile". fnmatch also knows sets in square brackets, which is why Kill counts "[" among
      // the wildcard signs. Only the last part is a pattern; the folder is taken literally.
      if (::fnmatch(name.c_str(), n.c_str(), FNM_PERIOD) == 0) found.push_back(n);
    }
    ::closedir(d);
  }
  // readdir returns names in no fixed order; sorting makes the sequence that Dir hands out
  // repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

char16_t CaseChar(char16_t c, bool upper) { return CaseC(c, upper); }

// Compares exactly, so the name must come in lower case as in the table. The result is an Id, or
// -1 when no built-in has the name.
int FindBuiltin(const std::string& name) {
  for (int k = 0; k < kCount; ++k) {
    if (name == kTable[k].name) return k;
  }
  return -1;
}

// There is no range check: the id has to be one FindBuiltin found, and its -1 must be dealt with
// before.
const Builtin& BuiltinAt(int id) { return kTable[id]; }

// Case is ignored, so vbCrLf and VBCRLF are the same. When the name is no constant the result is
// false and value keeps what it held.
bool LanguageConstant(const std::string& name, Value& value) {
  struct Text {
    const char* name;
    const char* text;
    size_t length;
  };
  // The length is stored beside the text because vbNullChar is a single NUL: measured as a C
  // string it would come out empty, the same as vbNullString.
  static const Text kTexts[] = {
      {"vbcrlf", "\r\n", 2}, {"vbnewline", "\r\n", 2}, {"vbcr", "\r", 1}, {"vblf", "\n", 1},
      {"vbtab", "\t", 1}, {"vbback", "\b", 1}, {"vbformfeed", "\f", 1}, {"vbverticaltab", "\v", 1},
      {"vbnullchar", "\0", 1}, {"vbnullstring", "", 0},
  };
  struct Number {
    const char* name;
    int64_t value;
  };
  static const Number kNumbers[] = {
      // MsgBox buttons, icons and options, and its answers.
      {"vbokonly", 0}, {"vbokcancel", 1}, {"vbabortretryignore", 2}, {"vbyesnocancel", 3}, {"vbyesno", 4},
      {"vbretrycancel", 5}, {"vbcritical", 16}, {"vbquestion", 32}, {"vbexclamation", 48}, {"vbinformation", 64},
      {"vbdefaultbutton1", 0}, {"vbdefaultbutton2", 256}, {"vbdefaultbutton3", 512}, {"vbdefaultbutton4", 768},
      {"vbapplicationmodal", 0}, {"vbsystemmodal", 4096}, {"vbmsgboxhelpbutton", 16384},
      {"vbmsgboxsetforeground", 65536}, {"vbmsgboxright", 524288}, {"vbmsgboxrtlreading", 1048576},
      {"vbok", 1}, {"vbcancel", 2}, {"vbabort", 3}, {"vbretry", 4}, {"vbignore", 5}, {"vbyes", 6}, {"vbno", 7},
      // Comparisons.
      {"vbusecompareoption", -1}, {"vbbinarycompare", 0}, {"vbtextcompare", 1}, {"vbdatabasecompare", 2},
      // Days of the week and the first week of a year.
      {"vbusesystemdayofweek", 0}, {"vbsunday", 1}, {"vbmonday", 2}, {"vbtuesday", 3}, {"vbwednesday", 4},
      {"vbthursday", 5}, {"vbfriday", 6}, {"vbsaturday", 7}, {"vbusesystem", 0}, {"vbfirstjan1", 1},
      {"vbfirstfourdays", 2}, {"vbfirstfullweek", 3},
      // VarType.
      {"vbempty", 0}, {"vbnull", 1}, {"vbinteger", 2}, {"vblong", 3}, {"vbsingle", 4}, {"vbdouble", 5},
      {"vbcurrency", 6}, {"vbdate", 7}, {"vbstring", 8}, {"vbobject", 9}, {"vberror", 10}, {"vbboolean", 11},
      {"vbvariant", 12}, {"vbdataobject", 13}, {"vbdecimal", 14}, {"vbbyte", 17}, {"vbarray", 8192},
      // Tristate.
      {"vbtrue", -1}, {"vbfalse", 0}, {"vbusedefault", -2},
      // File attributes (Dir).
      {"vbnormal", 0}, {"vbreadonly", 1}, {"vbhidden", 2}, {"vbsystem", 4}, {"vbvolume", 8}, {"vbdirectory", 16},
      {"vbarchive", 32},
      // Colours (red in the low byte).
      {"vbblack", 0}, {"vbred", 0xFF}, {"vbgreen", 0xFF00}, {"vbyellow", 0xFFFF}, {"vbblue", 0xFF0000},
      {"vbmagenta", 0xFF00FF}, {"vbcyan", 0xFFFF00}, {"vbwhite", 0xFFFFFF},
      {"vbobjecterror", -2147221504},
  };
  // Names without the "vb" prefix leave here, before any copy is made or either table is searched.
  if (name.size() < 3 || (name[0] != 'v' && name[0] != 'V') || (name[1] != 'b' && name[1] != 'B')) return false;
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Text& t : kTexts) {
    if (lower == t.name) {
      value = Value::Utf8(std::string_view(t.text, t.length));
      return true;
    }
  }
  for (const Number& n : kNumbers) {
    if (lower == n.name) {
      value = Value::Int(n.value, T::Long);
      return true;
    }
  }
  return false;
}

// Binary and random files: a record number (random, with a record length)
// or a byte position, counted from 1.
void SeekRecord(Machine::File& f, int64_t at) {
  if (at < 1) Fail(63);
  // In a random file with records of 128 bytes, record 3 starts at (3 - 1) * 128 = 256. Without a
  // record length, or in a binary file, position 3 is simply offset 2.
  const int64_t offset = f.mode == 4 && f.recordLength > 0 ? (at - 1) * f.recordLength : at - 1;
  if (offset > std::numeric_limits<long>::max() || std::fseek(f.f, static_cast<long>(offset), SEEK_SET) != 0) Fail(63);
}

template <class N>
std::string LittleEndian(N value) {
  // The bytes are copied as the processor holds them, so the form is little-endian because the
  // machine is. ReadNumber reads them back on the same assumption.
  std::string out(sizeof(N), '\0');
  std::memcpy(out.data(), &value, sizeof(N));
  return out;
}

// The bytes Put writes: numbers little-endian in their own size, a date as
// its serial, a string's text as UTF-8.
std::string BinaryForm(const Value& v);

// A String * n: its UTF-8 cut at a character or padded with spaces to n
// bytes.
std::string FixedBytes(const Value& v, int32_t length) {
  std::string bytes = ToUtf8(v);
  // Two steps, because the cut may fall short of n: for n = 4 the text "abc€" has 6 bytes, the
  // euro sign taking 3, so it is cut to "abc" and the next line adds one space. The result has
  // exactly n bytes.
  bytes.resize(platform::Utf8CutLength(bytes, static_cast<size_t>(length)));
  bytes.resize(static_cast<size_t>(length), ' ');
  return bytes;
}

// A random file's record: filled up to its length with zero bytes (a longer
// value does not fit: error 59).
void FitRecord(std::string& bytes, int recordLength) {
  if (recordLength <= 0) return;
  if (bytes.size() > static_cast<size_t>(recordLength)) Fail(59);
  // With every record written at its full length, record starts stay at multiples of it, which is
  // what SeekRecord and Seek compute with. A length of 0 means none was given, and the value goes
  // out unpadded.
  bytes.resize(static_cast<size_t>(recordLength), '\0');
}

// A member of a user-defined type: a String * n as n bytes (its UTF-8 cut
// at a character or padded with spaces), a String with its 2-byte byte
// count first, a Variant with its 2-byte type first, a nested type member
// by member.
std::string MemberForm(const Value& v, T type, int32_t length) {
  // A length above 0 marks a String * n, whose size is fixed by the declaration, so no byte count
  // is stored with it.
  if (type == T::String && length > 0) return FixedBytes(v, length);
  std::string out;
  if (type == T::Variant) {
    if (v.t == T::Object || v.t == T::Array) Fail(13);
    // The type is stored as the number of the enum value and ReadMember casts it straight back, so
    // renumbering T would make files written earlier unreadable. Empty and Null consist of this
    // tag alone.
    out = LittleEndian(static_cast<int16_t>(v.t));
    if (v.t == T::Empty || v.t == T::Null) return out;
  }
  if (v.t == T::String) {
    const std::string bytes = ToUtf8(v);
    // The count that goes before the text is an unsigned 16-bit number, so 65535 bytes are the
    // most it can describe; a longer text fails with 59.
    if (bytes.size() > 0xFFFF) Fail(59);
    // "ab" in a String member takes 4 bytes, the count 2 and the two letters. In a Variant member
    // the type tag stands in front, which makes 6.
    return out + LittleEndian(static_cast<uint16_t>(bytes.size())) + bytes;
  }
  return out + BinaryForm(v);
}

// A record is its members in order, with no header and no gaps: an Integer and a String * 5 take 2
// + 5 = 7 bytes. Len relies on this for its answer. A string that is not a member is written
// without a count, so its length has to be known when it is read. Objects other than records fail
// with 13.
std::string BinaryForm(const Value& v) {
  std::string out;
  switch (v.t) {
    case T::Object: {
      const RecordType* type = nullptr;
      std::vector<Value>* values = v.o != nullptr ? RecordValues(v.o, &type) : nullptr;
      if (values == nullptr) Fail(13);
      for (size_t k = 0; k < values->size(); ++k) {
        out += MemberForm((*values)[k], type->fields[k].type, type->fields[k].length);
      }
      break;
    }
    case T::Integer:
    case T::Boolean: out = LittleEndian(static_cast<int16_t>(v.i)); break;
    case T::Long: out = LittleEndian(static_cast<int32_t>(v.i)); break;
    case T::Byte: out = std::string(1, static_cast<char>(v.i)); break;
    // A Currency is held as a whole number of ten-thousandths: 1.5 is written as 15000 in 8 bytes.
    case T::Currency: out = LittleEndian(static_cast<int64_t>(v.i)); break;
    case T::Single: out = LittleEndian(static_cast<float>(v.d)); break;
    case T::Double:
    case T::Date: out = LittleEndian(v.d); break;
    case T::String: out = ToUtf8(v); break;
    case T::Empty: break;
    default: Fail(13);
  }
  return out;
}

template <class N>
N ReadNumber(std::FILE* f) {
  // Any N that is read must have the width LittleEndian wrote. A file that ends within the number
  // fails with 62 and no partial value gets out.
  N value{};
  if (std::fread(&value, sizeof(N), 1, f) != 1) Fail(62);
  return value;
}

// Get: the variable's own type says how many bytes are read; a string
// variable takes as many bytes as its text has (its whole length when
// empty: up to the end of the file). A String * n, which Get reads as its
// n bytes, does not come here.
void ReadBinary(Machine::File& f, Value& target);

std::string ReadBytes(std::FILE* f, size_t n) {
  std::string bytes(n, '\0');
  // All n bytes or error 62, unlike the free-standing string in ReadBinary, which takes what is
  // there.
  if (n > 0 && std::fread(bytes.data(), 1, n, f) != n) Fail(62);
  return bytes;
}

// A member of a user-defined type, in the form MemberForm writes.
void ReadMember(Machine::File& f, Value& target, T type, int32_t length) {
  if (type == T::String && length > 0) {
    target = FixedLength(Value::Utf8(ReadBytes(f.f, static_cast<size_t>(length))), length);
    return;
  }
  if (type == T::Variant) {
    // The stored tag, not the variable's present content, decides what follows. A tag that is none
    // of the listed types fails with 13 before more bytes are read.
    const T stored = static_cast<T>(ReadNumber<int16_t>(f.f));
    switch (stored) {
      case T::Empty: target = Value(); return;
      case T::Null: target = Value::NullValue(); return;
      // Only the type changes here; the counted text itself is read by the String branch below, as
      // for a member declared String.
      case T::String: type = T::String; break;
      case T::Integer: case T::Long: case T::Single: case T::Double: case T::Currency: case T::Date:
      // ReadBinary goes by the type its target has now, so the target first gets a default value
      // of the stored type. Without it the old content would decide how many bytes are read.
      case T::Boolean: case T::Byte: target = DefaultOf(stored); break;
      default: Fail(13);
    }
  }
  if (type == T::String) {
    target = Value::Utf8(ReadBytes(f.f, ReadNumber<uint16_t>(f.f)));
    return;
  }
  ReadBinary(f, target);
}

// The counterpart of BinaryForm. A record is filled in place member by member, so when the file
// ends halfway the members before that point already have their new values.
void ReadBinary(Machine::File& f, Value& target) {
  switch (target.t) {
    case T::Object: {
      const RecordType* type = nullptr;
      std::vector<Value>* values = target.o != nullptr ? RecordValues(target.o, &type) : nullptr;
      if (values == nullptr) Fail(13);
      for (size_t k = 0; k < values->size(); ++k) {
        ReadMember(f, (*values)[k], type->fields[k].type, type->fields[k].length);
      }
      return;
    }
    case T::Integer: target = Value::Int(ReadNumber<int16_t>(f.f), T::Integer); return;
    case T::Boolean: target = Value::Bool(ReadNumber<int16_t>(f.f) != 0); return;
    case T::Long: target = Value::Int(ReadNumber<int32_t>(f.f), T::Long); return;
    case T::Byte: target = Value::Int(ReadNumber<uint8_t>(f.f), T::Byte); return;
    case T::Currency: target = Value::Int(ReadNumber<int64_t>(f.f), T::Currency); return;
    case T::Single: target = Value::Dbl(ReadNumber<float>(f.f), T::Single); return;
    case T::Double: target = Value::Dbl(ReadNumber<double>(f.f), T::Double); return;
    case T::Date: target = Value::Dbl(ReadNumber<double>(f.f), T::Date); return;
    case T::String: {
      // The length is counted in UTF-8 bytes, not characters. A macro chooses how much to read by
      // filling the variable first: one that holds Space(10) takes 10 bytes.
      size_t want = ToUtf8(target).size();
      if (want == 0) {
        // For an empty variable the rest of the file is measured by going to its end, and the
        // position is put back before the read.
        const long at = std::ftell(f.f);
        std::fseek(f.f, 0, SEEK_END);
        want = static_cast<size_t>(std::max(0L, std::ftell(f.f) - at));
        std::fseek(f.f, at, SEEK_SET);
      }
      std::string bytes(want, '\0');
      // Near the end of the file fread may give fewer bytes than asked; the text is then shorter
      // and no error is raised.
      bytes.resize(std::fread(bytes.data(), 1, want, f.f));
      target = Value::Utf8(bytes);
      return;
    }
    default: Fail(13);
  }
}

// Runs built-in id on the arguments a[0] to a[argc - 1]. The cases read their required arguments
// without looking at argc, so the count must have been checked against kTable before the call.
// Arguments may be references to variables: Deref looks through them, and cases that write to a
// variable insist on one. Fail does not return, which is why some cases end in it.
Value CallBuiltin(Machine& m, int id, Value* a, int argc) {
  // The module's own way of comparing texts, used where the macro gives no compare argument; a
  // compare argument of 1 asks for text comparison.
  const bool tc = m.compareText();
  auto str = [&](int k) { return ToStr(a[k]); };
  auto nullArg = [&](int k) { return Deref(a[k]).t == T::Null; };
  switch (id) {
    case kLen: {
      const Value& v = Deref(a[0]);
      if (v.t == T::Null) return Value::NullValue();
      // A value of a user-defined type: the bytes Put writes for it.
      if (const RecordType* type = nullptr; v.t == T::Object && v.o != nullptr && RecordValues(v.o, &type) != nullptr)
        return Value::Int(static_cast<int64_t>(BinaryForm(v).size()), T::Long);
      // Counts UTF-16 units of the value's text, so a number has the length of its written form
      // and a character beyond U+FFFF counts as two.
      return Value::Int(static_cast<int64_t>(ToStr(v).size()), T::Long);
    }
    case kLeft: case kRight: {
      if (nullArg(0)) return Value::NullValue();
      const std::u16string s = str(0);
      // A count longer than the text is cut to its length, which keeps the subtraction for Right
      // from wrapping: Right("hello", 2) starts at 5 - 2 = 3 and gives "lo".
      const size_t n = std::min<size_t>(static_cast<size_t>(Count(a[1])), s.size());
      return Value::Text(id == kLeft ? s.substr(0, n) : s.substr(s.size() - n));
    }
    case kMid: {
      if (nullArg(0)) return Value::NullValue();
      const std::u16string s = str(0);
      const int64_t start = ToLong(a[1]);
      if (start < 1) Fail(5);
      // A start beyond the end is not an error but gives an empty text. It is tested before
      // substr, which would throw for a position past the end.
      if (static_cast<size_t>(start) > s.size()) return Value::Text({});
      const size_t n = Missing(a, argc, 2) ? std::u16string::npos : static_cast<size_t>(Count(a[2]));
      return Value::Text(s.substr(static_cast<size_t>(start - 1), n));
    }
    case kMidSet: {
      // Mid statement: overwrites at most the given length, never past the
      // end, of the variable passed by reference.
      std::u16string s = ToStr(Deref(a[0]));
      const std::u16string text = ToStr(Deref(a[3]));
      const int64_t start = ToLong(a[1]);
      if (start < 1 || static_cast<size_t>(start) > s.size()) Fail(5);
      size_t n = Missing(a, argc, 2) ? text.size() : std::min(text.size(), static_cast<size_t>(Count(a[2])));
      // The variable never changes length: for "abcdef", start 5 and the text "XYZ", n is 3, is
      // cut to 6 - 4 = 2, and the result is "abcdXY".
      n = std::min(n, s.size() - static_cast<size_t>(start - 1));
      s.replace(static_cast<size_t>(start - 1), n, text, 0, n);
      if (a[0].t != T::Ref) Fail(13);
      StoreThrough(a[0], Value::Text(std::move(s)));
      return Value();
    }
    case kInStr: {
      // InStr([start,] hay, needle[, compare])
      int k = 0;
      int64_t start = 1;
      if (argc >= 3 || (argc == 2 && false)) {
        const Value& first = Deref(a[0]);
        // With three or more arguments a numeric first one is the start, and k moves the others
        // along by one. Otherwise the third is the compare argument: InStr("aXb", "x", 1) searches
        // from 1 ignoring case and gives 2.
        if (first.IsNumeric() && argc >= 3) {
          start = ToLong(first);
          k = 1;
        }
      }
      if (start < 1) Fail(5);
      if (nullArg(k) || nullArg(k + 1)) return Value::NullValue();
      const std::u16string hay = str(k), needle = str(k + 1);
      const bool text = argc > k + 2 && !Missing(a, argc, k + 2) ? ToLong(a[k + 2]) == 1 : tc;
      // A start one past the end is still allowed, and an empty text is found there: InStr(4,
      // "abc", "") gives 4.
      if (static_cast<size_t>(start) > hay.size() + 1) return Value::Int(0, T::Long);
      const size_t p = Find(hay, needle, static_cast<size_t>(start - 1), text);
      return Value::Int(p == std::u16string::npos ? 0 : static_cast<int64_t>(p + 1), T::Long);
    }
    case kInStrRev: {
      const std::u16string hay = str(0), needle = str(1);
      int64_t start = Missing(a, argc, 2) ? -1 : ToLong(a[2]);
      if (start == 0 || start < -1) Fail(5);
      const bool text = !Missing(a, argc, 3) ? ToLong(a[3]) == 1 : tc;
      const std::u16string h = text ? LowerS(hay) : hay;
      const std::u16string n = text ? LowerS(needle) : needle;
      if (start == -1) start = static_cast<int64_t>(h.size());
      if (static_cast<size_t>(start) > h.size()) return Value::Int(0, T::Long);
      if (n.empty()) return Value::Int(start, T::Long);  // an empty text is found where the search starts
      // The needle must fit into the part before start; this test also keeps the subtraction in
      // the next step from wrapping below 0.
      if (n.size() > static_cast<size_t>(start)) return Value::Int(0, T::Long);
      // The whole match has to end at or before start, so the search begins needle-length earlier.
      // For "abcabc", "bc" and start 5 it begins at 5 - 2 = 3, finds offset 1 and gives 2; the
      // match at 5 would reach beyond the start.
      const size_t p = h.rfind(n, static_cast<size_t>(start) - n.size());
      return Value::Int(p == std::u16string::npos ? 0 : static_cast<int64_t>(p + 1), T::Long);
    }
    case kReplace: {
      std::u16string s = str(0);
      const std::u16string find = str(1), with = str(2);
      const int64_t start = Missing(a, argc, 3) ? 1 : ToLong(a[3]);
      int64_t count = Missing(a, argc, 4) ? -1 : ToLong(a[4]);
      const bool text = !Missing(a, argc, 5) ? ToLong(a[5]) == 1 : tc;
      if (start < 1 || count < -1) Fail(5);
      if (static_cast<size_t>(start) > s.size()) return Value::Text({});
      // What lies before start is left out of the result, not only of the search:
      // Replace("abcabc", "b", "X", 3) gives "caXc".
      s = s.substr(static_cast<size_t>(start - 1));
      // An empty search text would match at the same place for ever, so it has to leave before the
      // loop.
      if (find.empty() || count == 0) return Value::Text(s);
      std::u16string out;
      size_t at = 0;
      while (count != 0) {
        const size_t p = Find(s, find, at, text);
        if (p == std::u16string::npos) break;
        out += s.substr(at, p - at) + with;
        // The search goes on behind the match in the source text, so inserted text is not searched
        // again. A count of -1 is never lowered and replaces every match.
        at = p + find.size();
        if (count > 0) --count;
      }
      out += s.substr(at);
      return Value::Text(out);
    }
    case kSplit: {
      const std::u16string s = str(0);
      const std::u16string sep = Missing(a, argc, 1) ? u" " : str(1);
      int64_t limit = Missing(a, argc, 2) ? -1 : ToLong(a[2]);
      const bool text = !Missing(a, argc, 3) ? ToLong(a[3]) == 1 : tc;
      std::vector<std::u16string> parts;
      if (!s.empty()) {
        if (sep.empty()) {
          parts.push_back(s);
        } else {
          size_t at = 0;
          for (;;) {
            // The last part allowed takes the whole rest, separators included: "a,b,c" with limit
            // 2 gives "a" and "b,c". A limit of 0 or below sets no limit.
            if (limit > 0 && static_cast<int64_t>(parts.size()) == limit - 1) {
              parts.push_back(s.substr(at));
              break;
            }
            const size_t p = Find(s, sep, at, text);
            if (p == std::u16string::npos) {
              parts.push_back(s.substr(at));
              break;
            }
            parts.push_back(s.substr(at, p - at));
            at = p + sep.size();
          }
        }
      }
      // An empty text leaves no parts and gives an array from 0 to -1, so a loop from LBound to
      // UBound does not run. An empty separator gives the whole text as the only element.
      Value r = NewArray(T::String, {{0, static_cast<int32_t>(parts.size()) - 1}}, false);
      for (size_t k = 0; k < parts.size(); ++k) r.a->v[k] = Value::Text(parts[k]);
      return r;
    }
    case kJoin: {
      const Value& arr = Deref(a[0]);
      if (arr.t != T::Array || arr.a->dims.size() != 1) Fail(5);
      const std::u16string sep = Missing(a, argc, 1) ? u" " : str(1);
      std::u16string out;
      for (size_t k = 0; k < arr.a->v.size(); ++k) {
        if (k) out += sep;
        out += ToStr(arr.a->v[k]);
      }
      return Value::Text(out);
    }
    case kUCase: case kLCase: {
      if (nullArg(0)) return Value::NullValue();
      std::u16string s = str(0);
      for (char16_t& c : s) c = id == kUCase ? UpperC(c) : LowerC(c);
      return Value::Text(s);
    }
    case kTrim: case kLTrim: case kRTrim: {
      if (nullArg(0)) return Value::NullValue();
      std::u16string s = str(0);
      // For a text of blanks alone find_first_not_of gives npos, which min turns into the full
      // length, so everything is erased. Only spaces are trimmed; tabs and line breaks stay.
      if (id != kRTrim) s.erase(0, std::min(s.find_first_not_of(u' '), s.size()));
      if (id != kLTrim) {
        const size_t e = s.find_last_not_of(u' ');
        s.erase(e == std::u16string::npos ? 0 : e + 1);
      }
      return Value::Text(s);
    }
    case kChr: case kChrW: {
      const int64_t c = ToLong(a[0]);
      // ChrW also takes the negative form of codes above 32767: the cast wraps it, so ChrW(-1) and
      // ChrW(65535) are the same character.
      if (c < (id == kChr ? 0 : -32768) || c > (id == kChr ? 255 : 65535)) Fail(5);
      return Value::Text(std::u16string(1, static_cast<char16_t>(c)));
    }
    case kAsc: case kAscW: {
      const std::u16string s = str(0);
      if (s.empty()) Fail(5);
      return Value::Int(s[0], id == kAsc ? T::Integer : T::Long);
    }
    case kStr: {
      const Value& v = Deref(a[0]);
      if (v.t == T::Null) return Value::NullValue();
      // A date stays a date; a Single keeps its own precision.
      if (v.t == T::Date) return Value::Text(ToStr(v));
      std::u16string t = ToStr(Value::Dbl(ToDouble(v)));
      if (v.t == T::Integer || v.t == T::Long || v.t == T::Byte || v.t == T::Currency || v.t == T::Single) t = ToStr(v);
      // A number that is not negative gets a blank in the place of its sign: Str(5) is " 5" and
      // Str(-5) is "-5".
      return Value::Text((t[0] == '-' ? u"" : u" ") + t);
    }
    case kVal: {
      // The longest number at the start, blanks ignored.
      std::string s;
      for (char16_t c : str(0)) {
        // Blanks vanish wherever they stand, so "1 234" reads as 1234. A character beyond ASCII
        // becomes "?", which no number contains and which therefore ends the scan.
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c < 128 ? static_cast<char>(c) : '?';
      }
      if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        size_t e = 2;
        while (e < s.size() && std::isxdigit(static_cast<unsigned char>(s[e]))) ++e;
        double d = 0;
        if (ParseNumber(U(s.substr(0, e)), d)) return Value::Dbl(d);
        return Value::Dbl(0);
      }
      size_t e = 0;
      if (e < s.size() && (s[e] == '-' || s[e] == '+')) ++e;
      while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) ++e;
      if (e < s.size() && s[e] == '.') {
        ++e;
        while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) ++e;
      }
      if (e < s.size() && (s[e] == 'E' || s[e] == 'e' || s[e] == 'D' || s[e] == 'd')) {
        size_t x = e + 1;
        if (x < s.size() && (s[x] == '-' || s[x] == '+')) ++x;
        // The exponent counts only when a digit follows it: "2e" gives 2 with the letter left
        // over, while "1E+5" is taken whole.
        if (x < s.size() && std::isdigit(static_cast<unsigned char>(s[x]))) {
          while (x < s.size() && std::isdigit(static_cast<unsigned char>(s[x]))) ++x;
          e = x;
        }
      }
      std::string num = s.substr(0, e);
      // strtod does not know the exponent letter D, so it is rewritten as E.
      for (char& c : num) {
        if (c == 'D' || c == 'd') c = 'E';
      }
      // Text that does not begin with a number is 0 and not an error; one too large for a Double,
      // such as "1E999", becomes infinite and fails with 6 below.
      const double v = num.empty() || num == "-" || num == "+" ? 0 : std::strtod(num.c_str(), nullptr);
      if (!std::isfinite(v)) Fail(6);
      return Value::Dbl(v);
    }
    case kFormat:
      return Value::Text(FormatValue(a[0], Missing(a, argc, 1) ? u"" : str(1)));
    case kString: {
      const int64_t n = Count(a[0]);
      // At most 2^26 = 67108864 characters, here and in Space; above that error 7 is raised
      // without trying the allocation.
      if (n > (1 << 26)) Fail(7);
      const Value& c = Deref(a[1]);
      char16_t ch;
      if (c.t == T::String) {
        if (c.S().empty()) Fail(5);
        ch = c.S()[0];
      } else {
        // Only the low byte of a number counts: String(3, 321) has 321 - 256 = 65 and gives "AAA".
        ch = static_cast<char16_t>(ToLong(c) & 0xFF);
      }
      return Value::Text(std::u16string(static_cast<size_t>(n), ch));
    }
    case kSpace: {
      const int64_t n = Count(a[0]);
      if (n > (1 << 26)) Fail(7);
      return Value::Text(std::u16string(static_cast<size_t>(n), u' '));
    }
    case kStrComp: {
      if (nullArg(0) || nullArg(1)) return Value::NullValue();
      const bool text = !Missing(a, argc, 2) ? ToLong(a[2]) == 1 : tc;
      // Both sides become texts first, so numbers are compared by their digits: StrComp(10, 9)
      // compares "10" with "9".
      return Value::Int(Compare(Value::Text(str(0)), Value::Text(str(1)), text), T::Integer);
    }
    case kStrReverse: {
      std::u16string s = str(0);
      std::reverse(s.begin(), s.end());
      return Value::Text(s);
    }
    case kAbs: {
      const Value& v = Deref(a[0]);
      if (v.t == T::Null) return v;
      if (v.t == T::Integer || v.t == T::Long) return v.i < 0 ? Negate(v) : v;
      if (v.t == T::Currency) return Value::Int(std::llabs(v.i), T::Currency);
      return Value::Dbl(std::fabs(ToDouble(v)), v.t == T::Single ? T::Single : T::Double);
    }
    case kSgn: {
      const double d = ToDouble(a[0]);
      return Value::Int(d > 0 ? 1 : d < 0 ? -1 : 0, T::Integer);
    }
    case kInt: case kFix: {
      const Value& v = Deref(a[0]);
      if (v.t == T::Null) return v;
      if (v.t == T::Integer || v.t == T::Long || v.t == T::Byte) return v;
      if (v.t == T::Currency) {
        // Whole units of the Currency itself, which a Double would round.
        __int128 whole = v.i / 10000;
        // Division drops the fraction towards zero, which is what Fix wants; Int goes down
        // instead. -1.5 is held as -15000: whole is -1 and the rest -5000, so Int gives -2 and Fix
        // -1.
        if (id == kInt && v.i % 10000 < 0) whole -= 1;
        return CurrencyOf(whole * 10000);
      }
      const double d = ToDouble(v);
      const double r = id == kInt ? std::floor(d) : std::trunc(d);
      return Value::Dbl(r, v.t == T::Single ? T::Single : (v.t == T::Date ? T::Date : T::Double));
    }
    case kRound: {
      const Value& v = Deref(a[0]);
      auto placesArg = [&] {
        const int64_t places = Missing(a, argc, 1) ? 0 : ToLong(a[1]);
        if (places < 0 || places > 22) Fail(5);
        return places;
      };
      if (v.t == T::Currency) {
        // A Currency rounds in its own units, half to even.
        const int64_t places = placesArg();
        if (places >= 4) return Value::Int(v.i, T::Currency);
        int64_t unit = 1;
        for (int64_t k = places; k < 4; ++k) unit *= 10;
        // For 2 places the loop makes unit 100. 2.345 is 23450 units, 234.5 hundreds, which rounds
        // to the even 234 and so gives 2.34. With 4 places or more nothing is left to round.
        return CurrencyOf(DivideHalfEven(v.i, unit) * unit);
      }
      const double d = ToDouble(v);
      const int64_t places = placesArg();
      const double scale = std::pow(10.0, static_cast<double>(places));
      // nearbyint rounds halves to the even neighbour in the default rounding mode: Round(2.5) is
      // 2 and Round(3.5) is 4.
      const double r = std::nearbyint(d * scale) / scale;
      // Whole numbers keep their type. The number of places has been read by now, so a bad one
      // fails for them as well.
      if (places == 0 && (v.t == T::Integer || v.t == T::Long)) return v;
      return Value::Dbl(r);
    }
    case kSqr: {
      const double d = ToDouble(a[0]);
      if (d < 0) Fail(5);
      return Value::Dbl(std::sqrt(d));
    }
    case kExp: {
      const double r = std::exp(ToDouble(a[0]));
      if (!std::isfinite(r)) Fail(6);
      return Value::Dbl(r);
    }
    case kLog: {
      const double d = ToDouble(a[0]);
      if (d <= 0) Fail(5);
      return Value::Dbl(std::log(d));
    }
    case kSin: return Value::Dbl(std::sin(ToDouble(a[0])));
    case kCos: return Value::Dbl(std::cos(ToDouble(a[0])));
    case kTan: return Value::Dbl(std::tan(ToDouble(a[0])));
    case kAtn: return Value::Dbl(std::atan(ToDouble(a[0])));
    case kRnd: {
      // A 24-bit linear congruential generator, as the language's Rnd.
      const double arg = Missing(a, argc, 0) ? 1 : ToDouble(a[0]);
      // Rnd(0) repeats the last number and does not advance the generator.
      if (arg == 0) return Value::Dbl(m.rndLast, T::Single);
      // A negative argument sets the seed from its own bits, so the same argument gives the same
      // number again whatever came before.
      if (arg < 0) {
        float f = static_cast<float>(arg);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        m.rndSeed = (bits + (bits >> 24)) & 0xFFFFFF;
      }
      m.rndSeed = (m.rndSeed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFF;
      // The seed is below 2^24, so the quotient lies from 0 up to but not including 1, and a
      // Single holds it exactly.
      m.rndLast = static_cast<float>(m.rndSeed) / 16777216.0f;
      return Value::Dbl(m.rndLast, T::Single);
    }
    case kRandomize: {
      const double seed = Missing(a, argc, 0) ? static_cast<double>(std::chrono::steady_clock::now().time_since_epoch().count() % 1000003) : ToDouble(a[0]);
      uint64_t bits;
      std::memcpy(&bits, &seed, 8);
      const uint32_t hi = static_cast<uint32_t>(bits >> 32);
      // The upper 16 bits of the seed come from the number, the low byte stays from before.
      // Randomize with the same number therefore need not repeat a sequence; calling Rnd with a
      // negative argument just before it fixes that byte too.
      m.rndSeed = (m.rndSeed & 0xFF) | (((hi & 0xFFFF) ^ (hi >> 16)) << 8);
      m.rndSeed &= 0xFFFFFF;
      return Value();
    }
    case kCInt: return Coerce(a[0], T::Integer);
    case kCLng: return Coerce(a[0], T::Long);
    case kCDbl: return Coerce(a[0], T::Double);
    case kCSng: return Coerce(a[0], T::Single);
    case kCStr: return Coerce(a[0], T::String);
    case kCBool: return Coerce(a[0], T::Boolean);
    case kCDate: return Coerce(a[0], T::Date);
    case kCVar: {
      Value v = Deref(a[0]);
      v.variant = true;
      return v;
    }
    case kCCur: return Coerce(a[0], T::Currency);
    case kCByte: return Coerce(a[0], T::Byte);
    case kIsNumeric: {
      const Value& v = Deref(a[0]);
      if (v.t == T::String) {
        double d;
        return Value::Bool(ParseNumber(v.S(), d));
      }
      return Value::Bool((v.IsNumeric() && v.t != T::Date) || v.t == T::Empty);
    }
    case kIsEmpty: return Value::Bool(Deref(a[0]).t == T::Empty);
    case kIsNull: return Value::Bool(Deref(a[0]).t == T::Null);
    case kIsObject: return Value::Bool(Deref(a[0]).t == T::Object);
    case kIsArray: return Value::Bool(Deref(a[0]).t == T::Array);
    case kIsMissing: return Value::Bool(Deref(a[0]).IsMissing());
    case kIsDate: {
      const Value& v = Deref(a[0]);
      if (v.t == T::Date) return Value::Bool(true);
      double d;
      return Value::Bool(v.t == T::String && ParseDate(v.S(), d));
    }
    case kTypeName: return Value::Utf8(TypeNameOf(a[0]));
    case kVarType: {
      const Value& v = Deref(a[0]);
      // The numbers of T are themselves the answers of VarType, so they have to agree with
      // vbInteger, vbLong and the others in LanguageConstant. For an array the element type is
      // added to vbArray: Long elements give 8192 + 3 = 8195.
      if (v.t == T::Array) return Value::Int(0x2000 + static_cast<int>(v.a->elem), T::Integer);
      return Value::Int(static_cast<int>(v.t), T::Integer);
    }
    case kUBound: case kLBound: {
      const Value& v = Deref(a[0]);
      // An Empty value fails with 9, like a dimension the array does not have; anything else that
      // is no array fails with 13. Dimensions are counted from 1.
      if (v.t != T::Array) Fail(v.t == T::Empty ? 9 : 13);
      const int64_t dim = Missing(a, argc, 1) ? 1 : ToLong(a[1]);
      if (dim < 1 || dim > static_cast<int64_t>(v.a->dims.size())) Fail(9);
      const auto& b = v.a->dims[dim - 1];
      return Value::Int(id == kUBound ? b.second : b.first, T::Long);
    }
    case kArray: {
      // Counted from the module's Option Base.
      const int32_t base = m.program().optionBase;
      // With Option Base 1 and three values the bounds are 1 to 3. With no values the upper bound
      // is one below the lower, an array without elements.
      Value r = NewArray(T::Variant, {{base, base + argc - 1}}, false);
      for (int k = 0; k < argc; ++k) r.a->v[k] = Coerce(a[k], T::Variant);
      return r;
    }
    case kNow: return Value::Dbl(NowSerial(), T::Date);
    case kDate: return Value::Dbl(static_cast<double>(DateDay(NowSerial())), T::Date);
    case kTime: return Value::Dbl(DateSeconds(NowSerial()) / 86400.0, T::Date);
    case kTimer: {
      const std::time_t t = std::time(nullptr);
      std::tm tm{};
      localtime_r(&t, &tm);
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      const double frac = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000) / 1000.0;
      return Value::Dbl(static_cast<float>(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + frac), T::Single);
    }
    case kDateSerial: return Value::Dbl(DateSerial(ToLong(a[0]), ToLong(a[1]), ToLong(a[2])), T::Date);
    case kTimeSerial: {
      // Parts beyond their usual range carry over: TimeSerial(1, 90, 0) is (3600 + 5400) / 86400,
      // half past two. The sum is made in Double, so large arguments do not overflow an integer.
      const double s = (static_cast<double>(ToLong(a[0])) * 3600 + ToLong(a[1]) * 60.0 + ToLong(a[2])) / 86400.0;
      return Coerce(Value::Dbl(s, T::Date), T::Date);
    }
    case kDateAdd: {
      const std::u16string iv = LowerS(str(0));
      const double n = std::trunc(ToDouble(a[1]));
      const double d = ToDate(a[2]);
      const double days = IntervalDays(iv);
      if (days > 0) {
        // Counted along the calendar, which negative dates with a time are not.
        const double r = static_cast<double>(DateDay(d)) + DateSeconds(d) / 86400.0 + n * days;
        const double day = std::floor(r);
        if (!InDateRange(day)) Fail(5);
        return Value::Dbl(DateFromDay(static_cast<int64_t>(day), r - day), T::Date);
      }
      int64_t months = 0;
      if (iv == u"m") months = static_cast<int64_t>(n);
      else if (iv == u"q") months = static_cast<int64_t>(n) * 3;
      else if (iv == u"yyyy") months = static_cast<int64_t>(n) * 12;
      else Fail(5);
      int y, mo, dd, h, mi, s;
      DateParts(d, y, mo, dd, h, mi, s);
      // The day is kept, or the month's last day when it has fewer.
      const double first = DateSerial(y, mo + months, 1);
      const double next = DateSerial(y, mo + months + 1, 1);
      // first and next are the starts of the target month and the one after. For 31 January 2024
      // plus one month they are 29 days apart, so min(30, 28) = 28 days after 1 February gives the
      // 29th. DateSerial carries month numbers outside 1 to 12 into other years.
      const double day = std::min<double>(dd - 1, next - first - 1);
      return Value::Dbl(DateFromDay(static_cast<int64_t>(first + day), (h * 3600 + mi * 60 + s) / 86400.0), T::Date);
    }
    case kDateDiff: {
      const std::u16string iv = LowerS(str(0));
      // A count past the range of a Long (seconds over 68 years) overflows.
      auto asLong = [](int64_t n) { return Coerce(Value::Int(n, T::Long), T::Long); };
      const double d1 = ToDate(a[1]), d2 = ToDate(a[2]);
      int y1, m1, dd1, h1, mi1, s1, y2, m2, dd2, h2, mi2, s2;
      DateParts(d1, y1, m1, dd1, h1, mi1, s1);
      DateParts(d2, y2, m2, dd2, h2, mi2, s2);
      const int64_t day1 = DateDay(d1), day2 = DateDay(d2);
      // Differences count the boundaries crossed, not the time elapsed: from 31 December to 1
      // January is one year, one quarter and one month.
      if (iv == u"yyyy") return asLong(y2 - y1);
      if (iv == u"q") return asLong((y2 * 4 + (m2 - 1) / 3) - (y1 * 4 + (m1 - 1) / 3));
      if (iv == u"m") return asLong((y2 * 12 + m2) - (y1 * 12 + m1));
      if (iv == u"d" || iv == u"y") return asLong(day2 - day1);
      // "w" counts full spans of seven days, while "ww" below counts how many week beginnings lie
      // between the two dates.
      if (iv == u"w") return asLong((day2 - day1) / 7);
      if (iv == u"ww") {
        // Weeks begin on the day asked; day 1 (31 December 1899) was a Sunday.
        const int64_t first = FirstDayArg(a, argc, 3);
        auto week = [first](int64_t day) {
          const int64_t n = day - first;
          // Rounds down for days before the first week as well, where plain division would round
          // towards zero and merge two weeks: -1 and -7 give -1, -8 gives -2. With weeks from
          // Sunday, days 7 and 8 fall in weeks 0 and 1, so they are one week apart.
          return n >= 0 ? n / 7 : -((-n + 6) / 7);
        };
        return asLong(week(day2) - week(day1));
      }
      const double secs1 = static_cast<double>(day1) * 86400 + h1 * 3600 + mi1 * 60 + s1;
      const double secs2 = static_cast<double>(day2) * 86400 + h2 * 3600 + mi2 * 60 + s2;
      // Each side is rounded down to its hour before subtracting, so 10:59 to 11:00 counts as one
      // hour. Minutes work the same way.
      if (iv == u"h") return asLong(static_cast<int64_t>(std::floor(secs2 / 3600) - std::floor(secs1 / 3600)));
      if (iv == u"n") return asLong(static_cast<int64_t>(std::floor(secs2 / 60) - std::floor(secs1 / 60)));
      if (iv == u"s") return asLong(static_cast<int64_t>(secs2 - secs1));
      Fail(5);
    }
    case kTypeOf: {
      // Any object is an Object; otherwise the type is the object's class
      // (automation objects tell no class of their own).
      const Value& v = Deref(a[0]);
      if (v.t != T::Object) Fail(424);
      // Nothing is of no type, not even Object, so this comes before the comparison of names.
      if (v.o == nullptr) return Value::Bool(false);
      const std::u16string type = LowerS(str(1));
      return Value::Bool(type == u"object" || type == LowerS(U(TypeNameOf(v))));
    }
    case kDatePart: {
      if (nullArg(1)) return Value::NullValue();
      const std::u16string iv = LowerS(str(0));
      int y, mo, dd, h, mi, s;
      DateParts(ToDate(a[1]), y, mo, dd, h, mi, s);
      const int64_t firstDay = FirstDayArg(a, argc, 2);
      // The first week of the year: 1 (or 0, the system's) the week of 1
      // January, 2 the first with four days, 3 the first whole one.
      int64_t firstWeek = Missing(a, argc, 3) ? 1 : ToLong(a[3]);
      if (firstWeek < 0 || firstWeek > 3) Fail(5);
      if (firstWeek == 0) firstWeek = 1;
      const auto day = static_cast<int64_t>(DateSerial(y, mo, dd));
      auto weekday = [firstDay](int64_t n) { return WeekdayOf(n, firstDay); };
      // The plain parts are answered here; only "w", "y" and "ww", which depend on the day number,
      // go further.
      if (const int part = CalendarPart(iv, y, mo, dd, h, mi, s); part >= 0) return Value::Int(part, T::Integer);
      if (iv == u"w") return Value::Int(weekday(day), T::Integer);
      if (iv == u"y") return Value::Int(day - static_cast<int64_t>(DateSerial(y, 1, 1)) + 1, T::Integer);
      if (iv == u"ww") {
        // The first day of week 1 of a year: the week of 1 January, the
        // first with four days of the year, or the first whole one.
        auto weekOne = [&](int year) {
          const auto jan1 = static_cast<int64_t>(DateSerial(year, 1, 1));
          const int64_t wd = weekday(jan1);
          int64_t start = jan1 - (wd - 1);
          // start is the first day of the week that holds 1 January, and 8 - wd is how many of its
          // days lie in the new year. If 1 January is the fifth day of its week there are 3, too
          // few for rule 2, so week 1 begins seven days later; rule 3 moves on unless the week
          // begins exactly on 1 January.
          if ((firstWeek == 2 && 8 - wd < 4) || (firstWeek == 3 && wd != 1)) start += 7;
          return start;
        };
        int64_t start = weekOne(y);
        // Days before week 1 belong to the last week of the year before. 1 January 2021 was a
        // Friday: with weeks from Monday and rule 2, week 1 starts on 4 January, so the count runs
        // from 30 December 2019, 368 days earlier, and 368 / 7 + 1 gives 53.
        if (day < start) start = weekOne(y - 1);
        return Value::Int((day - start) / 7 + 1, T::Integer);
      }
      Fail(5);
    }
    case kDateValue: return Value::Dbl(static_cast<double>(DateDay(ToDate(a[0]))), T::Date);
    case kTimeValue: return Value::Dbl(DateSeconds(ToDate(a[0])) / 86400.0, T::Date);
    case kYear: case kMonth: case kDay: case kHour: case kMinute: case kSecond: case kWeekday: {
      if (nullArg(0)) return Value::NullValue();
      const double d = ToDate(a[0]);
      int y, mo, dd, h, mi, s;
      DateParts(d, y, mo, dd, h, mi, s);
      if (id == kWeekday) {
        const int64_t first = FirstDayArg(a, argc, 1);
        // Day 2, 1 January 1900, with weeks from Sunday gives (2 - 1) % 7 + 1 = 2, a Monday.
        // WeekdayOf adds 7 before its second remainder so that days before 1900 also fall into 1
        // to 7.
        return Value::Int(WeekdayOf(DateDay(d), first), T::Integer);
      }
      // Weekday has returned above, so id - kYear runs from 0 to 5. The table must list the
      // intervals in the order of the ids, which the assertion below holds in place.
      static constexpr std::u16string_view kIntervals[] = {u"yyyy", u"m", u"d", u"h", u"n", u"s"};
      static_assert(kMonth == kYear + 1 && kDay == kYear + 2 && kHour == kYear + 3 && kMinute == kYear + 4 &&
                    kSecond == kYear + 5);
      return Value::Int(CalendarPart(kIntervals[id - kYear], y, mo, dd, h, mi, s), T::Integer);
    }
    case kMonthName: {
      static const char* const names[] = {"January", "February", "March", "April", "May", "June", "July",
                                          "August", "September", "October", "November", "December"};
      const int64_t mo = ToLong(a[0]);
      if (mo < 1 || mo > 12) Fail(5);
      const bool abbreviate = !Missing(a, argc, 1) && ToBool(a[1]);
      std::string n = names[mo - 1];
      return Value::Utf8(abbreviate ? n.substr(0, 3) : n);
    }
    // Both values were computed before the call, so whatever the one not chosen does has happened
    // already.
    case kIIf: return !nullArg(0) && ToBool(a[0]) ? Deref(a[1]) : Deref(a[2]);  // Null is not true, as in If
    case kChoose: {
      // The index is rounded; one outside the choices gives Null.
      if (nullArg(0)) return Value::NullValue();
      const double k = std::nearbyint(ToDouble(a[0]));
      // The choices start at a[1], so the rounded index is also the position in a, and argc - 1 is
      // the last valid one. Halves go to the even number: 2.5 picks the second choice.
      if (k < 1 || k > argc - 1) return Value::NullValue();
      return Deref(a[static_cast<int>(k)]);
    }
    case kSwitch: {
      // Condition, value pairs: the value of the first true condition, Null
      // when none is.
      if (argc % 2 != 0) Fail(5);
      for (int k = 0; k < argc; k += 2) {
        const Value& c = Deref(a[k]);
        if (c.t != T::Null && ToBool(c)) return Deref(a[k + 1]);
      }
      return Value::NullValue();
    }
    case kMsgBox: {
      const std::string text = ToUtf8(a[0]);
      const UINT style = Missing(a, argc, 1) ? 0 : static_cast<UINT>(ToLong(a[1]));
      const std::string title = Missing(a, argc, 2) ? "Vennora" : ToUtf8(a[2]);
      // The box belongs to the program's window the user works in: it stays
      // above it, and that window hears while the box waits (its bars show
      // the run as running).
      HWND owner = GetActiveWindow();
      // Climbs from a dialog or popup to the window that nobody owns. With no active window owner
      // stays null and the box is shown without one.
      for (HWND up; owner && (up = GetWindow(owner, GW_OWNER)) != nullptr;) owner = up;
      return Value::Int(MessageBoxA(owner, text.c_str(), title.c_str(), style), T::Integer);
    }
    case kInputBox: {
      platform::CommonDialogRecord box;
      box.kind = "input";
      box.title = Missing(a, argc, 1) ? "Vennora" : ToUtf8(a[1]);
      box.fields["prompt"] = ToUtf8(a[0]);
      box.fields["text"] = Missing(a, argc, 2) ? "" : ToUtf8(a[2]);
      platform::RunCommonDialog(box);
      // Cancel gives an empty text, which the macro cannot tell from OK on an empty field.
      return Value::Utf8(box.ok ? box.fields["text"] : "");
    }
    case kHex: case kOct: {
      const Value& v = Deref(a[0]);
      if (v.t == T::Null) return v;
      const int64_t n = ToLong(v);
      // Negative numbers show their two's complement in the width of their type: Hex(-1) is FFFF
      // for an Integer and FFFFFFFF for a Long.
      const uint64_t u = n < 0 ? (v.t == T::Integer && n >= -32768 ? static_cast<uint16_t>(n) : static_cast<uint32_t>(n)) : static_cast<uint64_t>(n);
      char buf[32];
      std::snprintf(buf, sizeof buf, id == kHex ? "%llX" : "%llo", static_cast<unsigned long long>(u));
      return Value::Utf8(buf);
    }
    case kEOF: {
      Machine::File& f = OpenFile(m, a[0]);
      return Value::Bool(AtEnd(f.f));
    }
    case kFreeFile: {
      // Gives the lowest number not in use and does not reserve it: two calls without an Open in
      // between return the same one. The range is the one Open accepts.
      for (int n = 1; n <= 511; ++n) {
        if (!m.files.count(n)) return Value::Int(n, T::Integer);
      }
      Fail(67);
    }
    case kKill: {
      // Deletes the files the last part of the name matches ("*" and "?" as
      // in Dir); folders are never deleted.
      const std::string path = PathArg(a[0]);
      std::string folder;
      std::vector<std::string> files;
      // The work is done in three passes, collecting, checking and deleting, so a folder named
      // outright or a file in use stops the statement before anything is gone.
      for (const std::string& n : MatchingNames(path, folder)) {
        std::string file = folder == "/" ? "/" + n : folder + "/" + n;
        struct stat st{};
        // lstat looks at a link itself, so a link to a folder counts as a file and is removed as a
        // link. The check for open files below uses stat, because the macro's handle belongs to
        // the file the link leads to.
        if (::lstat(file.c_str(), &st) != 0) continue;
        if (!S_ISDIR(st.st_mode)) {
          files.push_back(std::move(file));
        } else if (path.find_first_of("*?[") == std::string::npos) {
          Fail(75);  // a folder named outright
        }
      }
      if (files.empty()) Fail(53);
      // Nothing goes while the macro has one of the files open.
      for (const std::string& file : files) {
        struct stat st{};
        if (::stat(file.c_str(), &st) != 0) continue;
        for (auto& [k, open] : m.files) {
          if (SameFile(open, st)) Fail(75);
        }
      }
      for (const std::string& file : files) {
        // A failure here ends the statement at once; files earlier in the list are already
        // deleted.
        if (::unlink(file.c_str()) != 0) Fail(75);
      }
      return Value();
    }
    case kInputChars: {
      // count characters (UTF-8 sequences) of a file open for Input or
      // Binary, line ends and all.
      const int64_t count = ToLong(a[0]);
      Machine::File& f = OpenFile(m, a[1]);
      if (f.mode != 1 && f.mode != 32) Fail(54);
      if (count < 0) Fail(5);
      std::string text;
      for (int64_t k = 0; k < count; ++k) {
        int c = std::fgetc(f.f);
        if (c == EOF) Fail(62);
        text += static_cast<char>(c);
        // The continuation bytes of the character.
        const size_t more = platform::Utf8SequenceLength(static_cast<unsigned char>(c)) - 1;
        // The first byte tells how many should follow, one for "é". A byte that is no continuation
        // is put back and starts the next character, so a broken sequence counts as one character
        // and swallows nothing after it.
        for (size_t j = 0; j < more && (c = std::fgetc(f.f)) != EOF; ++j) {
          if ((c & 0xC0) != 0x80) {
            std::ungetc(c, f.f);
            break;
          }
          text += static_cast<char>(c);
        }
      }
      return Value::Utf8(text);
    }
    case kMkDir: case kRmDir: {
      // Only the folder the macro names; a missing parent or folder is "Path
      // not found", one that exists (MkDir) or is not empty (RmDir) "Path/File
      // access error".
      const std::string path = PathArg(a[0]);
      if (path.empty()) Fail(76);
      if ((id == kMkDir ? ::mkdir(path.c_str(), 0777) : ::rmdir(path.c_str())) == 0) return Value();
      Fail(errno == ENOENT || errno == ENOTDIR ? 76 : 75);
    }
    case kCurDir: {
      std::string here(4096, '\0');
      // A path that does not fit the 4096 bytes fails with 76. The optional argument is accepted
      // but has no effect on the answer.
      if (::getcwd(here.data(), here.size()) == nullptr) Fail(76);
      here.resize(std::strlen(here.c_str()));
      return Value::Utf8(here);
    }
    case kFileCopy: {
      // A file onto another (replacing it), never onto itself or a folder.
      namespace fs = std::filesystem;
      const fs::path from(PathArg(a[0])), to(PathArg(a[1]));
      std::error_code ec;
      if (!fs::is_regular_file(from, ec)) Fail(fs::is_directory(from, ec) ? 75 : 53);
      // For a target that does not exist yet both tests are false, so copying to a new name gets
      // through. The test for the same file must come before the copy, which would open the target
      // for overwriting.
      if (fs::is_directory(to, ec) || fs::equivalent(from, to, ec)) Fail(75);
      // Tested apart from the copy so that a missing folder is told as 76 and not as the general
      // 75 below.
      if (!fs::exists(to.has_parent_path() ? to.parent_path() : fs::path("."), ec)) Fail(76);
      if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) Fail(75);
      return Value();
    }
    case kName: {
      // Renames (or moves) a file or folder; the new name must be free.
      const std::string from = PathArg(a[0]), to = PathArg(a[1]);
      struct stat st{};
      // lstat examines a link itself, so Name can move one whose target is gone; for the new name,
      // such a link counts as taken.
      if (from.empty() || ::lstat(from.c_str(), &st) != 0) Fail(53);
      if (to.empty() || ::lstat(to.c_str(), &st) == 0) Fail(58);
      // The system refuses to replace a file made under the new name since
      // the look above; a file system that cannot promise that renames
      // after the look alone.
      if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Value();
      int why = errno;
      if (why == EEXIST) Fail(58);
      if (why == EINVAL || why == ENOSYS || why == ENOTSUP) {
        if (::lstat(to.c_str(), &st) == 0) Fail(58);
        if (::rename(from.c_str(), to.c_str()) == 0) return Value();
        why = errno;
      }
      // A rename cannot cross file systems; that is reported as 74, and no copy is made instead.
      Fail(why == EXDEV ? 74 : why == ENOENT || why == ENOTDIR ? 76 : 75);
    }
    case kDir: {
      // Dir(pattern) finds the first match in the pattern's folder; Dir()
      // the next one.
      // Folders only with the directory attribute (16).
      static std::vector<std::string> pending;
      // The list is static, so it outlives the call and is shared by every run in the process. A
      // call with a pattern replaces it, which means a second Dir(pattern) inside a loop ends the
      // first search.
      if (!Missing(a, argc, 0)) {
        std::string folder;
        const bool folders = !Missing(a, argc, 1) && (ToLong(a[1]) & 16) != 0;
        std::vector<std::string> found = MatchingNames(PathArg(a[0]), folder);
        if (!folders) {
          std::erase_if(found, [&folder](const std::string& n) {
            struct stat st{};
            const std::string file = folder == "/" ? "/" + n : folder + "/" + n;
            // Without the attribute folders are dropped; with it files and folders both stay. A
            // name that cannot be examined, such as a link without a target, is kept.
            return ::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
          });
        }
        // Stored backwards so that taking from the end hands the names out in sorted order. They
        // come without their folder, and an empty text tells the macro that none is left.
        pending.assign(found.rbegin(), found.rend());
      }
      if (pending.empty()) return Value::Text({});
      std::string n = pending.back();
      pending.pop_back();
      return Value::Utf8(n);
    }
    case kLOF: {
      Machine::File& f = OpenFile(m, a[0]);
      const long at = std::ftell(f.f);
      std::fseek(f.f, 0, SEEK_END);
      // The size is read from the position at the end, and the next step restores the position, so
      // LOF between two reads does not disturb them.
      const long size = std::ftell(f.f);
      std::fseek(f.f, at, SEEK_SET);
      return Value::Int(size, T::Long);
    }
    case kFileLen: {
      struct stat st{};
      if (::stat(PathArg(a[0]).c_str(), &st) != 0) Fail(53);
      return Value::Int(static_cast<int64_t>(st.st_size), T::Long);
    }
    case kDoEvents:
      m.host.Yield();
      return Value::Int(0, T::Integer);
    case kCVErr: return Value::Int(ToLong(a[0]), T::Error);
    case kErrNumber: return Value::Int(m.err.number, T::Long);
    case kErrDescription: return Value::Utf8(m.err.description);
    case kErrSource: return Value::Utf8(m.err.source);
    case kErrRaise: {
      // Any Long but 0: the macro's own errors count from vbObjectError.
      const int number = ToLong(a[0]);
      // 0 stands for no error in Err.Number, so it cannot be raised.
      if (number == 0) Fail(5);
      std::string text = Missing(a, argc, 2) ? StandardErrorText(number) : ToUtf8(a[2]);
      // The order is number, source, description, so the text is a[2] and the source a[1]. A
      // further two arguments are accepted and not used.
      throw BasicError{number, text, Missing(a, argc, 1) ? std::string() : ToUtf8(a[1])};
    }
    case kNewCollection: {
      IDispatch* c = NewCollection();
      Value v = Value::Obj(c);
      // The Value holds a reference of its own; the one from the creation is given back here, or
      // the collection would outlive its last use.
      c->Release();
      return v;
    }
    case kErl: return Value::Int(m.err.line, T::Long);
    case kErrClear:
      m.err = ErrState{};
      return Value();
    case kErrSet: {
      // Err.Number = n (0), Err.Description = s (1), Err.Source = s (2). A
      // new number brings its own text unless the macro gave one.
      const int32_t member = ToLong(a[0]);
      if (member == 0) {
        const int32_t number = ToLong(a[1]);
        if (m.err.description.empty() || m.err.description == StandardErrorText(m.err.number))
          m.err.description = number == 0 ? std::string() : StandardErrorText(number);
        // The number changes last, because the test above recognises an unchanged standard text by
        // the old number.
        m.err.number = number;
      } else {
        (member == 1 ? m.err.description : m.err.source) = ToUtf8(a[1]);
      }
      return Value();
    }
    case kOpen: {
      const std::string path = PathArg(a[0]);
      const int mode = ToLong(a[1]);
      const int n = ToLong(a[2]);
      const int64_t recordLength = ToLong(a[3]);
      if (n < 1 || n > 511) Fail(52);
      if (m.files.count(n)) Fail(55);
      if (recordLength < 0 || recordLength > 32767) Fail(5);
      // A file the macro has open opens again only for reading where it is
      // open only for reading (checked before Output empties it).
      if (struct stat st{}; ::stat(path.c_str(), &st) == 0) {
        for (auto& [k, other] : m.files) {
          if (SameFile(other, st) && (mode != 1 || other.mode != 1)) Fail(55);
        }
      }
      const char* how = mode == 1 ? "rb" : mode == 2 ? "wb" : mode == 8 ? "ab" : "r+b";
      std::FILE* f = std::fopen(path.c_str(), how);
      // "r+b" needs an existing file and keeps its content. Random and Binary create a missing one
      // with this second attempt.
      if (f == nullptr && mode >= 4) f = std::fopen(path.c_str(), "w+b");
      if (f == nullptr) {
        // A missing folder on the way is "Path not found" in every mode; a
        // missing file in a folder that is there "File not found".
        const int why = errno;
        const std::string folder = FolderOf(path);
        struct stat st{};
        const bool folderThere = ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (why == ENOTDIR || (why == ENOENT && !folderThere)) Fail(76);
        Fail(mode == 1 ? 53 : 75);
      }
      struct stat st{};
      if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        // A folder opens for reading but is no file.
        std::fclose(f);
        Fail(75);
      }
      // From here the entry owns the handle. Text output starts in column 0, and a record length
      // of 0 means none was given.
      m.files[n] = Machine::File{f, mode, 0, static_cast<int>(recordLength)};
      return Value();
    }
    case kClose: {
      if (argc == 0) {
        for (auto& [n, f] : m.files) std::fclose(f.f);
        m.files.clear();
        return Value();
      }
      for (int k = 0; k < argc; ++k) {
        auto it = m.files.find(ToLong(a[k]));
        // Closing a number that is not open is no error. Close without numbers closes every file.
        if (it == m.files.end()) continue;
        std::fclose(it->second.f);
        m.files.erase(it);
      }
      return Value();
    }
    case kPrintFile: case kWriteFile: {
      Machine::File& f = OpenFile(m, a[0]);
      if (f.mode == 1) Fail(54);
      // The last argument is not an item but the string of separators, so the items are a[1] to
      // a[argc - 2].
      const std::u16string seps = ToStr(a[argc - 1]);
      std::string line;
      if (id == kWriteFile) {
        bool newline = true;
        for (int k = 1; k + 1 < argc; ++k) {
          const Value& v = Deref(a[k]);
          // The string has two characters for each item, the second being the separator after it:
          // item 1 looks at index 1, item 2 at index 3. A blank, or a string that ends earlier,
          // means no separator.
          const size_t at = 2 * static_cast<size_t>(k - 1) + 1;
          const char sep = at < seps.size() ? static_cast<char>(seps[at]) : ' ';
          if (v.t != T::Empty || sep == ' ') line += WriteText(v);
          if (k + 2 < argc) line += ",";
          newline = sep == ' ';
        }
        // A separator after the last item leaves the line open, and the next output goes on in it.
        // With no items at all a line break is still written.
        const bool ends = seps.empty() || newline;
        f.column = ends ? 0 : f.column + static_cast<int>(line.size());
        if (ends) line += "\r\n";
      } else {
        size_t column = static_cast<size_t>(f.column);
        // LayOutPrint starts at the column the last output ended in and moves it on, so a line
        // built by several Print statements keeps its tab positions. Storing column afterwards is
        // what carries it over.
        const PrintLines text = LayOutPrint(a + 1, argc - 2, seps, column);
        for (size_t k = 0; k < text.lines.size(); ++k) {
          line += platform::Utf16ToUtf8(text.lines[k]);
          if (k + 1 < text.lines.size() || text.endLine) line += "\r\n";
        }
        f.column = static_cast<int>(column);
      }
      if (std::fwrite(line.data(), 1, line.size(), f.f) != line.size()) Fail(57);
      return Value();
    }
    case kInputFile: case kLineInput: {
      // The variables come by reference, with their declared types.
      Machine::File& f = OpenFile(m, a[0]);
      if (f.mode != 1 && f.mode != 4 && f.mode != 32) Fail(54);
      for (int k = 1; k < argc; ++k) {
        if (a[k].t != T::Ref) Fail(13);
        if (a[k].r->t == T::Array) Fail(13);
        std::string field;
        if (id == kLineInput) {
          // Tested before reading because an empty line also gives an empty text: only a file with
          // nothing left fails with 62.
          if (AtEnd(f.f)) Fail(62);
          int c;
          while ((c = std::fgetc(f.f)) != EOF && !LineBreak(f.f, c)) field += static_cast<char>(c);
          StoreThrough(a[k], Value::Utf8(field));
        } else {
          bool quoted = false;
          if (!ReadField(f.f, field, quoted)) Fail(62);
          // The declared type decides, not what the variable holds now. Variables are filled one
          // after another, so when the file runs out the earlier ones have already changed.
          StoreThrough(a[k], InputValue(U(field), quoted, a[k].refType));
        }
      }
      return Value();
    }
    case kAppend:
      return Deref(a[0]);
    case kGetFile:
    case kPutFile: {
      Machine::File& f = OpenFile(m, a[0]);
      if (f.mode != 4 && f.mode != 32) Fail(54);
      // Without a position the statement goes on where the last one left off.
      if (!Missing(a, argc, 1)) SeekRecord(f, ToLong(a[1]));
      // Above 0 only for a variable declared String * n and passed by reference. Such a string has
      // a fixed size in the file, so Put and Get treat it like a record member instead of going by
      // its present text.
      const int32_t textLength = a[2].t == T::Ref && a[2].refType == T::String ? a[2].refLength : 0;
      if (id == kPutFile) {
        std::string bytes = textLength > 0 ? FixedBytes(Deref(a[2]), textLength) : BinaryForm(Deref(a[2]));
        if (f.mode == 4) FitRecord(bytes, f.recordLength);
        if (std::fwrite(bytes.data(), 1, bytes.size(), f.f) != bytes.size()) Fail(61);
        return Value();
      }
      if (a[2].t != T::Ref) Fail(13);
      // The start is kept because a value may be shorter than its record. With records of 100
      // bytes, a Get at 200 that reads 8 bytes must leave the position at 300, not 208.
      const long start = std::ftell(f.f);
      if (textLength > 0) ReadMember(f, *a[2].r, T::String, textLength);
      else ReadBinary(f, *a[2].r);
      // A random file's next Get without a position reads the next record.
      if (f.mode == 4 && f.recordLength > 0) std::fseek(f.f, start + f.recordLength, SEEK_SET);
      return Value();
    }
    case kSeekTo: {
      Machine::File& f = OpenFile(m, a[0]);
      const int64_t at = ToLong(a[1]);
      if (at < 1) Fail(63);
      if (f.mode == 4 && f.recordLength > 0) SeekRecord(f, at);
      else std::fseek(f.f, static_cast<long>(at - 1), SEEK_SET);
      return Value();
    }
    case kSeek: {
      Machine::File& f = OpenFile(m, a[0]);
      const long at = std::ftell(f.f);
      // The reverse of SeekRecord: offset 256 with records of 128 bytes is record 256 / 128 + 1 =
      // 3.
      if (f.mode == 4 && f.recordLength > 0) return Value::Int(at / f.recordLength + 1, T::Long);
      return Value::Int(at + 1, T::Long);
    }
    case kRecord: {
      const int64_t index = ToLong(a[0]);
      const auto& records = m.program().records;
      // The argument is an index into the program's user-defined types, not something the macro
      // counts itself. As for a new collection, the creation reference is released once the Value
      // holds the record.
      if (index < 0 || index >= static_cast<int64_t>(records.size())) Fail(5);
      IDispatch* record = NewRecord(records, static_cast<int>(index));
      Value r = Value::Obj(record);
      record->Release();
      return r;
    }
    default:
      Fail(5);
  }
}

}  // namespace basic
