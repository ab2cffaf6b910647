/*
 * Holds a workbook's cells and works out its formulas. A sheet stores its cells sparsely, by
 * column and then row, beside an ordered set of the places that hold a formula; Put keeps the two
 * in step for one cell, and Move rebuilds the set when a whole block shifts. Typed input goes
 * through PutInput, which sorts it into formula, number, logical value or text and evaluates a
 * formula against what the sheet holds at that moment. Formulas that read a changed cell keep
 * their old values until Book::Changed runs Recalculate, which then tells the listeners. Inserting
 * or deleting cells moves them first and then rewrites the references in the formula texts, so a
 * recalculation has to follow.
 */
#include "engines/workbook/Book.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "platform/oleaut/oleauto.h"

namespace workbook {

namespace {

// Compares without regard to case, one byte at a time. The casts to unsigned char matter because
// toupper is undefined for negative char values.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Letters then digits ("$" allowed before each); either part may be absent
// when the caller allows it. Gives -1 for an absent part.
bool ParseCellRef(std::string_view& s, LONG* row, LONG* column) {
  size_t i = 0;
  if (i < s.size() && s[i] == '$') ++i;
  LONG col = 0;
  size_t letters = 0;
  // At most three letters and eight digits are taken, so neither number can overflow a LONG.
  // Anything beyond that stays in the text and makes the caller refuse it: "ABCD1" stops at "D",
  // which is not the ":" that ParseAddress expects. Letters count in base 26 with A as 1, so "AB"
  // is 1 * 26 + 2 = 28, stored as column 27.
  while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])) && letters < 3) {
    col = col * 26 + (std::toupper(static_cast<unsigned char>(s[i])) - 'A' + 1);
    ++i, ++letters;
  }
  if (letters && i < s.size() && s[i] == '$') ++i;
  LONG r = 0;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && digits < 8) {
    r = r * 10 + (s[i] - '0');
    ++i, ++digits;
  }
  if (!letters && !digits) return false;
  // Rows are written from 1, so a row 0 is no reference. The outputs and the text are left alone
  // on failure.
  if (digits && r == 0) return false;
  *column = letters ? col - 1 : -1;
  *row = digits ? r - 1 : -1;
  // Only what was read is taken off, so the caller can go on with ":" and the second end, or check
  // that nothing is left.
  s.remove_prefix(i);
  return true;
}

}  // namespace

// An unknown code gives an empty text.
std::string ErrorText(uint8_t code) {
  switch (code) {
    case kErrNull: return "#NULL!";
    case kErrDiv0: return "#DIV/0!";
    case kErrValue: return "#VALUE!";
    case kErrRef: return "#REF!";
    case kErrName: return "#NAME?";
    case kErrNum: return "#NUM!";
    case kErrNA: return "#N/A";
  }
  return {};
}

// Fifteen significant digits hide the binary rounding in a double, so 0.1 + 0.2 reads "0.3". Large
// values turn to exponent form by themselves, as 1e20 becomes "1e+20".
std::string GeneralNumber(double v) {
  if (std::isnan(v)) return "#NUM!";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// Gives up digits one at a time until `fits` accepts the text. With room for five characters
// 3.14159265 comes down to four digits, "3.142".
std::string GeneralNumberFitting(double v, const std::function<bool(const std::string&)>& fits) {
  std::string t = GeneralNumber(v);
  for (int digits = 14; digits >= 1 && !fits(t); --digits) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*G", digits, v);
    t = buf;
  }
  // Not even one digit fitted, so the number is replaced by as many "#" as do fit, never by a
  // cut-off number that would read as another value. With room for three characters 123456 gets as
  // far as "1E+05", then "####", then "###". If nothing is accepted the result is empty.
  for (size_t n = t.size(); n > 0 && !fits(t); --n) t.assign(n - 1, '#');
  return t;
}

// Looks for d, y or h outside quoted text. An m or s alone does not make a date format.
bool IsDateFormat(std::string_view f) {
  bool quoted = false;
  for (char ch : f) {
    if (ch == '"') quoted = !quoted;
    if (quoted) continue;
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (c == 'd' || c == 'y' || c == 'h') return true;
  }
  return false;
}

// Accepts a plain decimal number with an optional "%" at its end: "12%" gives 0.12. The value is
// written only on success.
bool ParseNumberInput(std::string_view text, double* value) {
  std::string_view t = Trim(text);
  bool percent = !t.empty() && t.back() == '%';
  if (percent) t.remove_suffix(1);
  if (t.empty()) return false;
  // strtod would also take "inf", "nan" and hexadecimal such as "0x10", which typed into a cell
  // are texts. Letting only these characters through keeps them out.
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return false;
  std::string s(t);
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // strtod has to use up the whole text, which refuses "-" and "1-2". A number too large for a
  // double, as "1e999", comes back infinite and is refused too.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  *value = percent ? v / 100 : v;
  return true;
}

// For an error cell `number` holds the error code, and for a logical value 0 or 1.
std::string Cell::DisplayText() const {
  switch (kind) {
    case CellKind::Empty: return {};
    case CellKind::Text: return text;
    case CellKind::Boolean: return number != 0 ? "TRUE" : "FALSE";
    case CellKind::Error: return ErrorText(static_cast<uint8_t>(number));
    case CellKind::Number:
      // Every date format shows as month/day/year, and a time of day is not shown. A number that
      // DateToParts cannot turn into a date falls through to the plain number.
      if (IsDateFormat(format)) {
        platform::DateParts p;
        if (platform::DateToParts(number, &p)) {
          char buf[40];
          std::snprintf(buf, sizeof buf, "%d/%d/%04d", p.month, p.day, p.year);
          return buf;
        }
      }
      return GeneralNumber(number);
  }
  return {};
}

// What an editor starts from: the formula rather than its result, and a date as its underlying
// number rather than as the displayed date.
std::string Cell::EditText() const {
  if (!formula.empty()) return formula;
  if (kind == CellKind::Number) return GeneralNumber(number);
  return DisplayText();
}

// Letters count from A = 1 with no zero digit, hence the "c - 1" before both the remainder and the
// division. Column 27 starts as c = 28: 27 % 26 = 1 gives "B", 27 / 26 = 1 gives "A", and the
// result is "AB".
std::string ColumnLetters(LONG column) {
  std::string s;
  for (LONG c = column + 1; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  return s;
}

std::string AddressText(const Area& a) {
  std::string first = ColumnLetters(a.left) + std::to_string(a.top + 1);
  if (a.top == a.bottom && a.left == a.right) return first;
  return first + ":" + ColumnLetters(a.right) + std::to_string(a.bottom + 1);
}

// Reads "B2", "A1:B5", "C", "C:D" or "3:5" into an area counted from 0 with both ends included.
// `area` is written only on success.
bool ParseAddress(std::string_view text, LONG maxRows, Area* area) {
  std::string_view s = Trim(text);
  LONG r1, c1, r2, c2;
  if (!ParseCellRef(s, &r1, &c1)) return false;
  if (s.empty()) {
    r2 = r1, c2 = c1;
  } else {
    if (s.front() != ':') return false;
    s.remove_prefix(1);
    if (!ParseCellRef(s, &r2, &c2) || !s.empty()) return false;
  }
  // Both parts whole columns, both whole rows, or both cells.
  if ((r1 < 0) != (r2 < 0) || (c1 < 0) != (c2 < 0)) return false;
  if (r1 < 0) r1 = 0, r2 = maxRows - 1;
  if (c1 < 0) c1 = 0, c2 = kMaxColumns - 1;
  // The corners may come in either order: "B5:A1" gives the same area as "A1:B5".
  Area a{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
  if (a.bottom >= maxRows || a.right >= kMaxColumns) return false;
  *area = a;
  return true;
}

bool ParseR1C1(std::string_view text, LONG maxRows, Area* area) {
  std::string s(Trim(text));
  int r = 0, c = 0, n = 0;
  // The suppressed letter sets do not count towards sscanf's result, so 2 means that both numbers
  // were read. `n` then shows whether the text ended there, which refuses "R1C1x".
  if (std::sscanf(s.c_str(), "%*[Rr]%d%*[Cc]%d%n", &r, &c, &n) != 2 || n != static_cast<int>(s.size())) return false;
  if (r < 1 || c < 1 || r > maxRows || c > kMaxColumns) return false;
  *area = Area{r - 1, c - 1, r - 1, c - 1};
  return true;
}

// --- Sheet --------------------------------------------------------------------

const Cell* Sheet::Find(LONG row, LONG column) const {
  auto c = columns_.find(column);
  if (c == columns_.end()) return nullptr;
  auto r = c->second.find(row);
  return r == c->second.end() ? nullptr : &r->second;
}

// Gives one shared empty cell for a place that is not stored, so callers need no null check. The
// reference to a stored cell lasts only until that cell is erased.
const Cell& Sheet::At(LONG row, LONG column) const {
  static const Cell empty;
  const Cell* c = Find(row, column);
  return c ? *c : empty;
}

// Stores a cell or, when it carries nothing worth keeping, erases the stored one. Places off the
// sheet are ignored without a report. Nothing is recalculated here.
void Sheet::Put(LONG row, LONG column, Cell cell) {
  if (row < 0 || column < 0 || column >= kMaxColumns || row >= book_->MaxRows()) return;
  auto columnFormat = columnFormats_.find(column);
  // An empty cell is stored only for a format that differs from its column's. A format equal to
  // the column's would add nothing, since FormatAt falls back to the column's anyway.
  if (cell.IsEmpty() && (cell.format.empty() || (columnFormat != columnFormats_.end() && cell.format == columnFormat->second))) {
    // The place must leave formulas_ before any return. Recalculate takes substr(1) of the formula
    // at each listed place, which throws on an empty text.
    formulas_.erase({column, row});
    auto c = columns_.find(column);
    if (c == columns_.end()) return;
    c->second.erase(row);
    // A column without cells is dropped, so the map lists only columns in use.
    if (c->second.empty()) columns_.erase(c);
    return;
  }
  if (cell.formula.empty()) formulas_.erase({column, row});
  else formulas_.insert({column, row});
  columns_[column][row] = std::move(cell);
}

void Sheet::PutInput(LONG row, LONG column, std::string_view input) {
  Cell cell;
  cell.format = FormatAt(row, column);
  double v;
  // The order of these tests decides what an input means. A lone "=" is no formula and ends up as
  // text. The apostrophe comes before the number test, so "'007" stays the text "007" while "007"
  // becomes the number 7.
  if (!input.empty() && input.front() == '=' && input.size() > 1) {
    Cell value = EvaluateFormula(*this, input.substr(1));
    value.formula = std::string(input);
    // The result of the evaluation is a fresh cell, so the formula text and the format the place
    // had before are put back onto it.
    value.format = cell.format;
    cell = std::move(value);
  } else if (!input.empty() && input.front() == '\'') {
    cell.kind = CellKind::Text;
    cell.text = std::string(input.substr(1));
  } else if (ParseNumberInput(input, &v)) {
    cell.kind = CellKind::Number;
    cell.number = v;
  } else if (EqualNoCase(Trim(input), "TRUE") || EqualNoCase(Trim(input), "FALSE")) {
    cell.kind = CellKind::Boolean;
    cell.number = EqualNoCase(Trim(input), "TRUE") ? 1 : 0;
  } else if (!input.empty()) {
    cell.kind = CellKind::Text;
    cell.text = std::string(input);
  }
  Put(row, column, std::move(cell));
}

void Sheet::SetFormat(LONG row, LONG column, std::string format) {
  // Works on a copy, because Put may replace or erase the stored cell that At refers to.
  Cell cell = At(row, column);
  cell.format = format == "General" ? std::string() : std::move(format);
  Put(row, column, std::move(cell));
}

void Sheet::Clear(LONG row, LONG column) {
  // The content goes but the format stays. Put then decides whether the blank cell is still worth
  // storing.
  Cell cell;
  cell.format = FormatAt(row, column);
  Put(row, column, std::move(cell));
}

std::string Sheet::FormatAt(LONG row, LONG column) const {
  if (const Cell* c = Find(row, column)) return c->format;
  auto it = columnFormats_.find(column);
  return it == columnFormats_.end() ? std::string() : it->second;
}

void Sheet::SetColumnFormat(LONG column, std::string format) {
  if (column < 0 || column >= kMaxColumns) return;
  if (format == "General") format.clear();
  // The column's entry is changed before the cells, because Put compares each blank cell with it
  // and drops those that now match.
  if (format.empty()) columnFormats_.erase(column);
  else columnFormats_[column] = format;
  // The rows are collected first because Put can erase cells from the map that ForEachIn is
  // walking.
  std::vector<LONG> rows;
  ForEachIn(Area{0, column, book_->MaxRows() - 1, column}, [&](LONG r, LONG, const Cell&) { rows.push_back(r); });
  for (LONG r : rows) {
    Cell cell = At(r, column);
    cell.format = format;
    Put(r, column, std::move(cell));
  }
}

// Counts every stored cell, so a blank cell with its own format widens the area too. `area` is
// left alone when nothing is stored.
bool Sheet::UsedArea(Area* area) const {
  bool any = false;
  Area a{};
  for (auto& [c, col] : columns_) {
    if (col.empty()) continue;
    LONG first = col.begin()->first, last = col.rbegin()->first;
    if (!any) {
      a = Area{first, c, last, c};
      any = true;
    } else {
      a.top = std::min(a.top, first), a.bottom = std::max(a.bottom, last);
      a.left = std::min(a.left, c), a.right = std::max(a.right, c);
    }
  }
  if (any) *area = a;
  return any;
}

LONG Sheet::LastRow(LONG column) const {
  auto c = columns_.find(column);
  if (c == columns_.end()) return -1;
  // Blank cells that are stored only for their format are passed over, unlike in UsedArea.
  for (auto it = c->second.rbegin(); it != c->second.rend(); ++it)
    if (!it->second.IsEmpty()) return it->first;
  return -1;
}

// Moves from a cell in one direction to the end of its block of values, or across a gap to the
// next value. With A1:A3 and A7 filled, going down from A1 stops at A3, from there at A7, and from
// there at the sheet's last row. At the sheet's edge the position stays as it is.
void Sheet::End(LONG* row, LONG* column, int dr, int dc) const {
  const LONG maxR = book_->MaxRows() - 1, maxC = kMaxColumns - 1;
  auto inside = [&](LONG r, LONG c) { return r >= 0 && c >= 0 && r <= maxR && c <= maxC; };
  auto filled = [&](LONG r, LONG c) { return !At(r, c).IsEmpty(); };
  LONG r = *row, c = *column;
  if (!inside(r + dr, c + dc)) return;
  if (filled(r, c) && filled(r + dr, c + dc)) {
    while (inside(r + dr, c + dc) && filled(r + dr, c + dc)) r += dr, c += dc;
  } else {
    // To the next value; the sheet's edge when there is none. Up and down a
    // column only its stored cells are looked at.
    r += dr, c += dc;
    // If the first step already lands on a value, that cell is the answer and the search is
    // skipped.
    if (dc == 0 && !filled(r, c)) {
      auto col = columns_.find(c);
      LONG next = dr > 0 ? maxR : 0;
      if (col != columns_.end()) {
        if (dr > 0) {
          for (auto it = col->second.upper_bound(r); it != col->second.end(); ++it)
            if (!it->second.IsEmpty()) {
              next = it->first;
              break;
            }
        } else {
          // A reverse iterator made from lower_bound(r) starts at the last stored row above r, so
          // the search runs upwards from there.
          for (auto it = std::make_reverse_iterator(col->second.lower_bound(r)); it != col->second.rend(); ++it)
            if (!it->second.IsEmpty()) {
              next = it->first;
              break;
            }
        }
      }
      r = next;
    } else {
      while (inside(r + dr, c + dc) && !filled(r, c)) r += dr, c += dc;
    }
  }
  *row = r, *column = c;
}

// --- references in formulas after cells move -------------------------------------

namespace {

// One end of a reference as written: its row and column (-1 when the text
// leaves that part out, as "A" or "3" do) and the "$" before each.
struct RefEnd {
  LONG row = -1, column = -1;
  bool absRow = false, absColumn = false;
};

// ParseCellRef's reading of one end, keeping where the "$" signs stood.
bool ReadRefEnd(std::string_view s, RefEnd* end) {
  // ParseCellRef consumes the text it is given, so it works on a copy and `s` stays whole for
  // finding the "$" signs.
  std::string_view rest = s;
  if (!ParseCellRef(rest, &end->row, &end->column) || !rest.empty()) return false;
  size_t i = 0;
  const bool leading = i < s.size() && s[i] == '$';
  if (leading) ++i;
  // A leading "$" belongs to the column when there is one, else to the row: in "$A3" it fixes the
  // column, in "$3" the row.
  if (end->column >= 0) {
    end->absColumn = leading;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    end->absRow = i < s.size() && s[i] == '$';
  } else {
    end->absRow = leading;
  }
  return true;
}

// Letters come out in capitals, so a reference typed as "a1" is rewritten as "A1" even when it did
// not move.
std::string WriteRefEnd(const RefEnd& e) {
  std::string t;
  if (e.column >= 0) t += (e.absColumn ? "$" : "") + ColumnLetters(e.column);
  if (e.row >= 0) t += (e.absRow ? "$" : "") + std::to_string(e.row + 1);
  return t;
}

// Cells inserted or deleted in a band of rows (or columns), across a span of
// the other direction: what happens to the places a formula names.
struct CellShift {
  bool rows;             // rows move (up or down), else columns (left or right)
  LONG first, last;      // the band inserted or deleted, in the moving direction
  LONG crossFirst, crossLast;
  // True when the band is inserted, false when it is deleted.
  bool insert;
  LONG limit;            // rows or columns the sheet has in the moving direction
  LONG crossLimit;       // and in the other
};

// A reference (one cell or two ends) after the shift; false when what it
// named was deleted.
bool ShiftReference(RefEnd& a, RefEnd& b, const CellShift& s) {
  // These two give the row or the column by the direction of the move, so the rules below are
  // written once for both. They return references, so writing to p and q changes the ends
  // themselves.
  auto along = [&](RefEnd& e) -> LONG& { return s.rows ? e.row : e.column; };
  auto cross = [&](RefEnd& e) -> LONG& { return s.rows ? e.column : e.row; };
  // Whole columns do not move with rows, nor whole rows with columns.
  if (along(a) < 0) return true;
  // Only what lies wholly in the moving span moves; a part across the span's
  // edge keeps its place, as the cells beside it do.
  const bool whole = cross(a) < 0;
  const LONG crossLo = whole ? 0 : std::min(cross(a), cross(b));
  const LONG crossHi = whole ? s.crossLimit - 1 : std::max(cross(a), cross(b));
  if (crossLo < s.crossFirst || crossHi > s.crossLast) return true;
  LONG& p = along(a);
  LONG& q = along(b);
  // Remembers which end was written first, so that "A5:A1" stays in that order after the shift.
  const bool ordered = p <= q;
  LONG lo = std::min(p, q), hi = std::max(p, q);
  const LONG count = s.last - s.first + 1;
  if (s.insert) {
    // A range that spans the insertion point grows, since only its far end moves: with rows 3 and
    // 4 inserted, "A1:A5" has lo 0 and hi 4 and becomes 0 to 6, "A1:A7".
    if (lo >= s.first) lo += count;
    if (hi >= s.first) hi += count;
    // A reference pushed wholly off the sheet counts as deleted. One that is pushed off in part is
    // cut at the last row or column.
    if (lo >= s.limit) return false;
    hi = std::min(hi, s.limit - 1);
  } else {
    // An end inside the deleted band moves to the nearest place that is left, the lower end to the
    // band's start and the upper one to just before it. With rows 3 and 4 deleted, "A1:A5" becomes
    // "A1:A3" and "A2:A3" becomes "A2:A2". For "A3:A4" lo stays 2 while hi becomes 1, so nothing
    // is left and the reference is lost.
    lo = lo < s.first ? lo : lo > s.last ? lo - count : s.first;
    hi = hi < s.first ? hi : hi > s.last ? hi - count : s.first - 1;
    if (hi < lo) return false;
  }
  p = ordered ? lo : hi;
  q = ordered ? hi : lo;
  return true;
}

// Reads past an error value ("#REF!" and the others); 0 when none starts
// at `at`.
size_t ErrorLiteralLength(std::string_view s, size_t at) {
  for (uint8_t code : {kErrNull, kErrDiv0, kErrValue, kErrRef, kErrName, kErrNum, kErrNA}) {
    const std::string t = ErrorText(code);
    if (s.size() - at >= t.size() && EqualNoCase(s.substr(at, t.size()), t)) return t.size();
  }
  return 0;
}

// The same characters that Parser::Primary takes for a name. The two must agree, or a reference
// would be evaluated in one way and moved in another.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '$'; }

// The formula ("=..." included) with its references moved as the cells they
// name were; references to deleted cells become "#REF!". The references
// are found as the evaluator finds them.
std::string ShiftFormula(std::string_view f, const CellShift& shift, LONG maxRows) {
  std::string out;
  size_t i = 0;
  while (i < f.size()) {
    const char c = f[i];
    // A quoted text is copied untouched, so an "A1" inside it does not move. A doubled quote
    // stands for one quote and does not end the text.
    if (c == '"') {
      size_t j = i + 1;
      for (; j < f.size(); ++j) {
        if (f[j] != '"') continue;
        if (j + 1 < f.size() && f[j + 1] == '"') ++j;
        else break;
      }
      // Steps past the closing quote, and stops at the formula's end when there is none.
      j = std::min(j + 1, f.size());
      out.append(f.substr(i, j - i));
      i = j;
    } else if (size_t n = c == '#' ? ErrorLiteralLength(f, i) : 0) {
      // Copied as a whole, else the "N" of "#N/A" could be read as a column and moved.
      out.append(f.substr(i, n));
      i += n;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      // Numbers are taken before names so that the "E5" in "1E5" is not read as a cell. The copy
      // gives strtod the terminating null that a string_view lacks.
      const std::string rest(f.substr(i));
      char* end = nullptr;
      std::strtod(rest.c_str(), &end);
      // strtod reads nothing from a lone ".". Taking at least one character keeps the loop moving.
      const size_t n = std::max<size_t>(1, static_cast<size_t>(end - rest.c_str()));
      out.append(f.substr(i, n));
      i += n;
    } else if (IsNameChar(c)) {
      size_t j = i;
      while (j < f.size() && IsNameChar(f[j])) ++j;
      const std::string_view first = f.substr(i, j - i);
      size_t k = j;
      while (k < f.size() && f[k] == ' ') ++k;
      // Function names can look like columns, as "IF" does, so a name followed by "(" is never
      // treated as a reference. Spaces are allowed before the bracket, as the evaluator allows
      // them.
      const bool function = k < f.size() && f[k] == '(';
      std::string_view second;
      if (!function && j < f.size() && f[j] == ':') {
        size_t m = j + 1;
        while (m < f.size() && IsNameChar(f[m])) ++m;
        second = f.substr(j + 1, m - j - 1);
        j = m;
      }
      const std::string_view token = f.substr(i, j - i);
      // A token is rewritten only when it is a valid address on this sheet. TRUE and FALSE and
      // anything else are copied as written.
      RefEnd a, b;
      Area area;
      const bool reference = !function && !EqualNoCase(token, "TRUE") && !EqualNoCase(token, "FALSE") &&
                             ParseAddress(token, maxRows, &area) && ReadRefEnd(first, &a) &&
                             (second.empty() ? (b = a, true) : ReadRefEnd(second, &b));
      if (!reference) {
        out.append(token);
      } else if (!ShiftReference(a, b, shift)) {
        out += ErrorText(kErrRef);
      } else {
        out += WriteRefEnd(a);
        if (!second.empty()) out += ":" + WriteRefEnd(b);
      }
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace

// Call this after Move, because formulas_ must already list the formulas at their new places. It
// changes only the texts; the values wait for Recalculate.
void Sheet::ShiftFormulas(bool rows, const Area& a, bool insert) {
  CellShift shift{rows,
                  rows ? a.top : a.left,
                  rows ? a.bottom : a.right,
                  rows ? a.left : a.top,
                  rows ? a.right : a.bottom,
                  insert,
                  rows ? book_->MaxRows() : kMaxColumns,
                  rows ? kMaxColumns : book_->MaxRows()};
  for (const auto& [column, row] : formulas_) {
    // Each listed place has a stored cell with a formula, so the lookups add nothing and substr(1)
    // drops its "=".
    Cell& cell = columns_[column][row];
    cell.formula = "=" + ShiftFormula(std::string_view(cell.formula).substr(1), shift, book_->MaxRows());
  }
}

// Replaces the sheet's cells and rebuilds formulas_ from them, since the old places no longer
// hold. Column formats are left as they are.
void Sheet::Move(std::map<LONG, std::map<LONG, Cell>> moved) {
  columns_ = std::move(moved);
  formulas_.clear();
  for (auto& [c, col] : columns_)
    for (auto& [r, cell] : col)
      if (!cell.formula.empty()) formulas_.insert({c, r});
}

// Cells inside the area are not copied to the new map and so disappear; those below it in the same
// columns move up by its height. Deleting rows 3 and 4 puts row 5 in row 3.
void Sheet::DeleteShiftUp(const Area& a) {
  std::map<LONG, std::map<LONG, Cell>> out;
  const LONG h = a.Rows();
  for (auto& [c, col] : columns_)
    for (auto& [r, cell] : col) {
      if (c < a.left || c > a.right || r < a.top) out[c][r] = std::move(cell);
      else if (r > a.bottom) out[c][r - h] = std::move(cell);
    }
  Move(std::move(out));
  ShiftFormulas(true, a, false);
}

// Whole columns moved left (a negative `by`, from `from` on) or right take
// their formats along; those moved off the sheet or deleted go.
static void ShiftColumnFormats(std::map<LONG, std::string>& formats, LONG from, LONG by, LONG deletedTo) {
  std::map<LONG, std::string> out;
  for (auto& [c, f] : formats) {
    if (c < from) out[c] = std::move(f);
    else if (c > deletedTo && c + by < kMaxColumns) out[c + by] = std::move(f);
  }
  formats = std::move(out);
}

void Sheet::DeleteShiftLeft(const Area& a) {
  std::map<LONG, std::map<LONG, Cell>> out;
  const LONG w = a.Columns();
  // A column's format moves only when the area covers every row, which makes this a deletion of
  // whole columns.
  if (a.top == 0 && a.bottom == book_->MaxRows() - 1) ShiftColumnFormats(columnFormats_, a.left, -w, a.right);
  for (auto& [c, col] : columns_)
    for (auto& [r, cell] : col) {
      if (r < a.top || r > a.bottom || c < a.left) out[c][r] = std::move(cell);
      else if (c > a.right) out[c - w][r] = std::move(cell);
    }
  Move(std::move(out));
  ShiftFormulas(false, a, false);
}

bool Sheet::InsertShiftDown(const Area& a) {
  const LONG h = a.Rows();
  // Stored cells in the last h rows would be pushed off the sheet, unless they lie above the
  // insertion and do not move. The check comes before any change, so a refused insertion leaves
  // the sheet as it was.
  bool fits = true;
  ForEachIn(Area{book_->MaxRows() - h, a.left, book_->MaxRows() - 1, a.right},
            [&](LONG r, LONG, const Cell&) { fits = fits && r < a.top; });
  if (!fits) return false;
  std::map<LONG, std::map<LONG, Cell>> out;
  for (auto& [c, col] : columns_)
    for (auto& [r, cell] : col) {
      if (c < a.left || c > a.right || r < a.top) out[c][r] = std::move(cell);
      else if (r + h < book_->MaxRows()) out[c][r + h] = std::move(cell);
    }
  Move(std::move(out));
  ShiftFormulas(true, a, true);
  return true;
}

bool Sheet::InsertShiftRight(const Area& a) {
  const LONG w = a.Columns();
  bool fits = true;
  ForEachIn(Area{a.top, kMaxColumns - w, a.bottom, kMaxColumns - 1},
            [&](LONG, LONG c, const Cell&) { fits = fits && c < a.left; });
  if (!fits) return false;
  // Nothing is deleted by an insertion, so the deleted range is given as empty, ending just before
  // its start.
  if (a.top == 0 && a.bottom == book_->MaxRows() - 1) ShiftColumnFormats(columnFormats_, a.left, w, a.left - 1);
  std::map<LONG, std::map<LONG, Cell>> out;
  for (auto& [c, col] : columns_)
    for (auto& [r, cell] : col) {
      if (r < a.top || r > a.bottom || c < a.left) out[c][r] = std::move(cell);
      else if (c + w < kMaxColumns) out[c + w][r] = std::move(cell);
    }
  Move(std::move(out));
  ShiftFormulas(false, a, true);
  return true;
}

// --- Book ----------------------------------------------------------------------

Book::Book(LONG maxRows) : maxRows_(maxRows) {}

// The first sheet of that name, without regard to case, or null.
Sheet* Book::FindSheet(std::string_view name) const {
  for (auto& s : sheets_)
    if (EqualNoCase(s->Name(), name)) return s.get();
  return nullptr;
}

// The pointer stays good while other sheets are added, since only the unique_ptr moves when the
// list grows. The name is not compared with those already there.
Sheet* Book::AddSheet(std::string name) {
  sheets_.push_back(std::make_unique<Sheet>(this, std::move(name)));
  return sheets_.back().get();
}

size_t Book::IndexOf(const Sheet* sheet) const {
  for (size_t i = 0; i < sheets_.size(); ++i)
    if (sheets_[i].get() == sheet) return i;
  // A sheet that is not in this book gives 0 as well, the same as the first sheet.
  return 0;
}

void Book::MakeDefaultSheets() {
  for (int i = 1; i <= 3; ++i) AddSheet("Sheet" + std::to_string(i));
}

// To be called after an edit. It recalculates only the sheet given, or none for null, and does so
// before the listeners are told, so they see the new values.
void Book::Changed(Sheet* sheet) {
  if (sheet) sheet->Recalculate();
  dirty_ = true;
  // A listener may remove itself while being told.
  auto copy = listeners_;
  for (auto& [id, fn] : copy) fn(true);
}

// For changes that leave the content alone: nothing is recalculated or marked as changed, and the
// listeners get false.
void Book::ViewChanged() {
  auto copy = listeners_;
  for (auto& [id, fn] : copy) fn(false);
}

// The id returned is what Unlisten needs. Ids count up and are not given out again.
int Book::Listen(std::function<void(bool)> fn) {
  listeners_[nextListener_] = std::move(fn);
  return nextListener_++;
}

void Book::Unlisten(int id) { listeners_.erase(id); }

// --- formulas --------------------------------------------------------------------

namespace {

// The result of a part of a formula: either one cell, or an area with its stored cells. The area
// form is kept for the functions, and Scalar turns it into one cell where an operator needs that.
struct Value {
  Value() = default;
  Value(Cell c) : cell(std::move(c)) {}  // NOLINT: a scalar is a value
  Cell cell;               // scalar
  std::vector<Cell> list;  // an area's stored cells (functions read them)
  size_t cells = 0;        // how many cells the area has, empty ones too
  bool isList = false;
};

// An overflow or an undefined result becomes #NUM! here, so the arithmetic does not have to check
// for it.
Cell Num(double v) {
  Cell c;
  c.kind = std::isfinite(v) ? CellKind::Number : CellKind::Error;
  c.number = std::isfinite(v) ? v : static_cast<double>(kErrNum);
  return c;
}
Cell Err(uint8_t code) {
  Cell c;
  c.kind = CellKind::Error;
  c.number = code;
  return c;
}
Cell Bool(bool b) {
  Cell c;
  c.kind = CellKind::Boolean;
  c.number = b;
  return c;
}

// Reads and evaluates a formula in one pass, without building a tree. Each level calls the one
// that binds tighter: Compare, Concat, Sum, Product, Power, Unary, Primary; a bracket or a
// function argument starts again at Compare. pos_ only moves forward, so one Parser serves one
// Run, and the formula's text must outlive it.
class Parser {
 public:
  // `reads`, when given, collects the areas the formula reads.
  Parser(const Sheet& sheet, std::string_view s, std::vector<Area>* reads = nullptr)
      : sheet_(sheet), s_(s), reads_(reads) {}

  Cell Run() {
    Value v = Compare();
    Skip();
    // Text left over means that the formula was not understood as a whole, which gives #NAME?
    // rather than the value of its first part.
    if (pos_ != s_.size()) return Err(kErrName);
    return Scalar(v);
  }

 private:
  void Skip() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  bool Eat(char c) {
    Skip();
    if (pos_ < s_.size() && s_[pos_] == c) return ++pos_, true;
    return false;
  }
  // An area of one cell stands for that cell, even when it is empty. A larger one has no single
  // value, so "A1:A2+1" gives #VALUE!.
  Cell Scalar(const Value& v) {
    if (!v.isList) return v.cell;
    if (v.cells != 1) return Err(kErrValue);
    return v.list.empty() ? Cell() : v.list[0];
  }
  // A cell as a number: empty is 0, TRUE 1, a text that reads as a number
  // that number; an error passes through (kind Error).
  static Cell AsNumber(const Cell& c) {
    if (c.kind == CellKind::Number || c.kind == CellKind::Error) return c;
    if (c.kind == CellKind::Empty) return Num(0);
    if (c.kind == CellKind::Boolean) return Num(c.number);
    double v;
    return ParseNumberInput(c.text, &v) ? Num(v) : Err(kErrValue);
  }

  Value Compare() {
    Value a = Concat();
    Skip();
    // The two-character operators come first, else "<=" would be read as "<" followed by a stray
    // "=".
    static const char* ops[] = {"<=", ">=", "<>", "<", ">", "="};
    for (const char* op : ops) {
      std::string_view o(op);
      if (s_.substr(pos_, o.size()) == o) {
        pos_ += o.size();
        Cell x = Scalar(a), y = Scalar(Concat());
        if (x.kind == CellKind::Error) return {x};
        if (y.kind == CellKind::Error) return {y};
        const int cmp = CompareValues(x, y);
        bool r = o == "<=" ? cmp <= 0 : o == ">=" ? cmp >= 0 : o == "<>" ? cmp != 0 : o == "<" ? cmp < 0
               : o == ">" ? cmp > 0 : cmp == 0;
        return {Bool(r)};
      }
    }
    return a;
  }
  // The worksheet's order: numbers before texts before logical values,
  // texts without regard to case; an empty cell is 0, "" or FALSE as the
  // other side needs.
  static int CompareValues(Cell x, Cell y) {
    auto blank = [](Cell& c, const Cell& other) {
      if (c.kind != CellKind::Empty) return;
      c.kind = other.kind == CellKind::Empty ? CellKind::Number : other.kind;
      c.number = 0, c.text.clear();
    };
    // The order settles the case of two blanks: x becomes the number 0 and y then follows it, so
    // they are equal. A blank beside a text becomes "", which makes =A1="" true for an empty A1.
    blank(x, y), blank(y, x);
    auto rank = [](const Cell& c) { return c.kind == CellKind::Text ? 1 : c.kind == CellKind::Boolean ? 2 : 0; };
    if (rank(x) != rank(y)) return rank(x) < rank(y) ? -1 : 1;
    if (x.kind == CellKind::Text) {
      std::string p = x.text, q = y.text;
      for (char& ch : p) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      for (char& ch : q) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return p < q ? -1 : p > q ? 1 : 0;
    }
    return x.number < y.number ? -1 : x.number > y.number ? 1 : 0;
  }
  Value Concat() {
    Value a = Sum();
    while (Eat('&')) {
      Cell x = Scalar(a), y = Scalar(Sum());
      if (x.kind == CellKind::Error) return {x};
      if (y.kind == CellKind::Error) return {y};
      Cell t;
      t.kind = CellKind::Text;
      // A value taken from a cell still has that cell's format here, so a date joins as the date
      // it shows.
      t.text = x.DisplayText() + y.DisplayText();
      a = {t};
    }
    return a;
  }
  Value Arith(Value a, char op, Value b) {
    Cell x = AsNumber(Scalar(a)), y = AsNumber(Scalar(b));
    // When both sides are errors the left one is the result.
    if (x.kind == CellKind::Error) return {x};
    if (y.kind == CellKind::Error) return {y};
    switch (op) {
      case '+': return {Num(x.number + y.number)};
      case '-': return {Num(x.number - y.number)};
      case '*': return {Num(x.number * y.number)};
      // Checked before dividing, because the infinite quotient would otherwise come out of Num as
      // #NUM!.
      case '/': return {y.number == 0 ? Err(kErrDiv0) : Num(x.number / y.number)};
      default: return {Num(std::pow(x.number, y.number))};
    }
  }
  // Works from left to right, so 10-3-2 is (10-3)-2 = 5. Product and Power do the same.
  Value Sum() {
    Value a = Product();
    for (;;) {
      if (Eat('+')) a = Arith(a, '+', Product());
      else if (Eat('-')) a = Arith(a, '-', Product());
      else return a;
    }
  }
  Value Product() {
    Value a = Power();
    for (;;) {
      if (Eat('*')) a = Arith(a, '*', Power());
      else if (Eat('/')) a = Arith(a, '/', Power());
      else return a;
    }
  }
  // The sign is read by Unary and binds tighter than "^": -2^2 is (-2)^2 = 4. Repeated powers go
  // from the left, so 2^3^2 is 8^2 = 64.
  Value Power() {
    Value a = Unary();
    while (Eat('^')) a = Arith(a, '^', Unary());
    return a;
  }
  Value Unary() {
    // Nesting deeper than any formula needs is refused, not followed.
    if (++depth_ > 100) return Err(kErrValue);
    Value v;
    // Subtracting from 0 sends the operand through Arith, so errors pass and a text that reads as
    // a number is accepted.
    if (Eat('-')) v = Arith({Num(0)}, '-', Unary());
    else if (Eat('+')) v = Unary();
    else v = Primary();
    --depth_;
    return v;
  }
  Value Primary() {
    Skip();
    if (pos_ >= s_.size()) return {Err(kErrName)};
    char c = s_[pos_];
    if (c == '(') {
      ++pos_;
      Value v = Compare();
      if (!Eat(')')) return {Err(kErrName)};
      return v;
    }
    if (c == '#') {
      // An error value written into the formula, as "#REF!" is for a
      // reference whose cells were deleted.
      if (size_t n = ErrorLiteralLength(s_, pos_)) {
        // Several error texts have the same length, as "#REF!" and "#NUM!" do, so the text is
        // compared again to find the code.
        for (uint8_t code : {kErrNull, kErrDiv0, kErrValue, kErrRef, kErrName, kErrNum, kErrNA})
          if (EqualNoCase(s_.substr(pos_, n), ErrorText(code))) {
            pos_ += n;
            return {Err(code)};
          }
      }
      return {Err(kErrName)};
    }
    if (c == '"') {
      std::string t;
      for (++pos_; pos_ < s_.size(); ++pos_) {
        if (s_[pos_] == '"') {
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '"') t += '"', ++pos_;
          else break;
        } else {
          t += s_[pos_];
        }
      }
      if (pos_ >= s_.size()) return {Err(kErrName)};
      ++pos_;
      Cell cell;
      cell.kind = CellKind::Text;
      cell.text = t;
      return {cell};
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      std::string rest(s_.substr(pos_));
      char* end = nullptr;
      double v = std::strtod(rest.c_str(), &end);
      pos_ += static_cast<size_t>(end - rest.c_str());
      return {Num(v)};
    }
    // A name: a function, TRUE/FALSE, or a reference.
    size_t begin = pos_;
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '$')) ++pos_;
    std::string_view name = s_.substr(begin, pos_ - begin);
    if (name.empty()) return {Err(kErrName)};
    // The bracket is looked for first, so that a function whose name also reads as column letters
    // is called and not taken for a column.
    if (Eat('(')) return Function(name);
    if (EqualNoCase(name, "TRUE")) return {Bool(true)};
    if (EqualNoCase(name, "FALSE")) return {Bool(false)};
    std::string ref(name);
    if (pos_ < s_.size() && s_[pos_] == ':') {
      size_t b2 = ++pos_;
      while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '$')) ++pos_;
      ref += ":" + std::string(s_.substr(b2, pos_ - b2));
    }
    Area a;
    if (!ParseAddress(ref, sheet_.GetBook()->MaxRows(), &a)) return {Err(kErrName)};
    Value v;
    v.isList = true;
    // Whole columns and rows read only what is stored.
    Area used;
    if (sheet_.UsedArea(&used)) {
      // Trims the area to the used rows and columns, but never to less than its first row and
      // column: A20 on a sheet used down to row 10 stays one cell. No formula is lost from `reads`
      // by this, as each one lies inside the used area.
      a.bottom = std::min(a.bottom, std::max(a.top, used.bottom));
      a.right = std::min(a.right, std::max(a.left, used.right));
    }
    v.cells = static_cast<size_t>(a.Rows()) * static_cast<size_t>(a.Columns());
    sheet_.ForEachIn(a, [&](LONG, LONG, const Cell& cell) {
      // Blank cells stored only for their format are left out of the list, though `cells` still
      // counts their places.
      if (!cell.IsEmpty()) v.list.push_back(cell);
    });
    if (reads_) reads_->push_back(a);
    return v;
  }
  // Called with the opening bracket already read. The arguments are evaluated before the name is
  // looked at.
  Value Function(std::string_view name) {
    std::vector<Value> args;
    if (!Eat(')')) {
      do args.push_back(Compare());
      while (Eat(','));
      if (!Eat(')')) return {Err(kErrName)};
    }
    std::string f(name);
    for (char& ch : f) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (f == "IF") {
      if (args.size() < 2 || args.size() > 3) return {Err(kErrValue)};
      Cell test = AsNumber(Scalar(args[0]));
      if (test.kind == CellKind::Error) return {test};
      // Both branches have been evaluated by now, so both count as read by the formula. An error
      // in the branch not chosen is dropped.
      if (test.number != 0) return {Scalar(args[1])};
      return {args.size() == 3 ? Scalar(args[2]) : Bool(false)};
    }
    if (f == "ABS" || f == "SQRT" || f == "ROUND") {
      if (args.empty() || args.size() > 2) return {Err(kErrValue)};
      Cell x = AsNumber(Scalar(args[0]));
      if (x.kind == CellKind::Error) return {x};
      if (f == "ABS") return {Num(std::fabs(x.number))};
      if (f == "SQRT") return {x.number < 0 ? Err(kErrNum) : Num(std::sqrt(x.number))};
      Cell d = args.size() == 2 ? AsNumber(Scalar(args[1])) : Num(0);
      if (d.kind == CellKind::Error) return {d};
      // Scales, rounds and scales back, with halves going away from zero. A negative digit count
      // rounds to the left of the point: ROUND(1234,-2) has m = 0.01, 12.34 rounds to 12, and the
      // result is 1200.
      double m = std::pow(10.0, std::trunc(d.number));
      return {Num(std::round(x.number * m) / m)};
    }
    // Aggregates: numbers of areas count, their texts and empty cells not;
    // a scalar argument counts as a number.
    std::vector<double> nums;
    // A logical value inside an area is skipped too, while TRUE written as an argument counts as
    // 1. The first error found becomes the result, for COUNT as well.
    for (const Value& v : args) {
      if (v.isList) {
        for (const Cell& c : v.list) {
          if (c.kind == CellKind::Error) return {c};
          if (c.kind == CellKind::Number) nums.push_back(c.number);
        }
      } else {
        Cell x = AsNumber(v.cell);
        if (x.kind == CellKind::Error) return {x};
        nums.push_back(x.number);
      }
    }
    double sum = 0;
    for (double d : nums) sum += d;
    if (f == "SUM") return {Num(sum)};
    if (f == "COUNT") return {Num(static_cast<double>(nums.size()))};
    // With no numbers an average would divide by zero, hence the error; MIN and MAX give 0
    // instead.
    if (f == "AVERAGE") return {nums.empty() ? Err(kErrDiv0) : Num(sum / nums.size())};
    if (f == "MIN") return {Num(nums.empty() ? 0 : *std::min_element(nums.begin(), nums.end()))};
    if (f == "MAX") return {Num(nums.empty() ? 0 : *std::max_element(nums.begin(), nums.end()))};
    return {Err(kErrName)};
  }

  const Sheet& sheet_;
  std::string_view s_;
  std::vector<Area>* reads_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

// Takes the formula without its leading "=". The sheet is only read, and storing the result is
// left to the caller.
Cell EvaluateFormula(const Sheet& sheet, std::string_view formula) {
  Cell c = Parser(sheet, formula).Run();
  if (c.kind == CellKind::Empty) return Num(0);  // a reference to an empty cell
  return c;
}

void Sheet::Recalculate() {
  // Depth first through what each formula reads, so a formula is worked
  // out after the formulas it reads, however long the chain; a formula
  // met again while its own reads are being followed closes a circle.
  using Place = std::pair<LONG, LONG>;  // (column, row), as formulas_ holds them
  enum : uint8_t { kPending, kWorking, kDone };
  std::map<Place, uint8_t> state;
  std::set<Place> circular;
  auto reads = [&](const Place& p) {
    std::vector<Area> areas;
    // Runs the formula only to learn which areas it touches. The value is thrown away, since the
    // cells it read may not be up to date yet.
    Parser(*this, std::string_view(columns_[p.first][p.second].formula).substr(1), &areas).Run();
    std::vector<Place> out;
    for (const Area& a : areas)
      for (LONG c = a.left; c <= a.right; ++c)
        for (auto it = formulas_.lower_bound({c, a.top}); it != formulas_.end() && it->first == c && it->second <= a.bottom;
             ++it)
          out.push_back(*it);
    return out;
  };
  // One formula being followed and the formulas it reads; `i` is the next one to visit. An
  // explicit stack takes the place of recursion, so a long chain does not use up the call stack.
  struct Frame {
    Place place;
    std::vector<Place> next;
    size_t i = 0;
  };
  std::vector<Frame> stack;
  for (const Place& start : formulas_) {
    // A place not met before gets kPending from the map, because that is the value 0.
    if (state[start] != kPending) continue;
    state[start] = kWorking;
    stack.push_back({start, reads(start)});
    while (!stack.empty()) {
      if (stack.back().i < stack.back().next.size()) {
        // Copied out, because push_back below may move the frames in memory.
        const Place n = stack.back().next[stack.back().i++];
        uint8_t& s = state[n];
        if (s == kWorking) {
          // The frames from the top down to `n` are the circle. With A1 "=B1" and B1 "=A1", A1 is
          // followed first, B1 finds it still being worked on, and both are marked.
          for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            circular.insert(it->place);
            if (it->place == n) break;
          }
        } else if (s == kPending) {
          s = kWorking;
          stack.push_back({n, reads(n)});
        }
        continue;
      }
      const Place p = stack.back().place;
      stack.pop_back();
      state[p] = kDone;
      Cell& cell = columns_[p.first][p.second];
      // A formula marked as circular gets 0. One that merely reads it is evaluated as usual, so
      // with A1 in a circle "=A1+1" gives 1.
      Cell v = circular.count(p) ? Num(0) : EvaluateFormula(*this, std::string_view(cell.formula).substr(1));
      // Only the result is replaced; the cell keeps its formula and its format.
      cell.kind = v.kind, cell.number = v.number, cell.text = std::move(v.text);
    }
  }
}

}  // namespace workbook
