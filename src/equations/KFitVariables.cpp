/*
 * Turns the columns picked for a regression into the expressions that an equation's variables
 * read, and edits the section text that holds such statements. A data format code ties the first
 * half together: it fixes how many roles there are, what each position is called, which prompt and
 * picture it gets, and finally how the picked column codes become col() and data() strings. The
 * text half splits a section into logical lines, finds or replaces a named statement among them,
 * and keeps tagged notes in a statement's comment. Nothing is stored between calls; results depend
 * on the arguments and, for titles, on the table passed in.
 */
#include "equations/KFitVariables.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "foundation/KDataTable.h"

// The row order is fixed: kDatasetXYPair, kDatasetXYZ, kDatasetFromCode and
// kDatasetXManyIndependent are indexes into this table. The names must stay distinct, because the
// wizard finds the chosen type again by comparing the combo box text with them.
const CurveFitDatasetType kCurveFitDatasetTypes[kDatasetTypeCount] = {
    {3, 1, "XY Pair", kPatternEach},
    {27, 1000, "XYZ", kPatternEach},
    {55, 2000, "From Code", kPatternEach},
    {14, 1, "Y only", kPatternEach},
    {5, 5, "XY col means", kPatternEach},
    {1, 5, "Y col means only", kPatternEach},
    {28, 1000, "XY Many Z", kPatternFirstThreeLast},
    {26, 1000, "Many Z", kPatternFirstLast},
    {32, 2000, "X many Independent", kPatternEach},
    {56, 5, "X Y Replicate", kPatternFirstTwoLast},
    {58, 5, "Y Replicates", kPatternFirstLast},
    {64, 6, "X Y Z Replicates", kPatternFirstThreeLast},
};

namespace {

// The most replicate-group columns a column-means format takes.
constexpr int kManyColumns = 1000;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string Nth(const std::vector<std::string>& v, size_t i) { return i < v.size() ? v[i] : std::string(); }

// Every argument is unsigned, so formats may hold only %u; arguments beyond those a format names
// are ignored. The longest format here has seven numbers of up to ten digits, about 103
// characters, which fits the buffer.
std::string Printf(const char* format, unsigned a, unsigned b = 0, unsigned c = 0, unsigned d = 0, unsigned e = 0,
                   unsigned f = 0, unsigned g = 0) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e, f, g);
  return buffer;
}

// Appends one item of a braced list: "{" before the first, "," before others.
void AppendItem(std::string& list, const std::string& item) {
  list += list.empty() ? "{" : ",";
  list += item;
}

// A list that got no item stays empty rather than becoming "}", and BuildVariableBindings relies
// on that to leave the variable out.
void CloseLists(std::string& x, std::string& y, std::string& z) {
  for (std::string* list : {&x, &y, &z})
    if (!list->empty()) *list += "}";
}

// Every column from a to b, both included, stepping towards b.
std::vector<unsigned> ColumnRun(unsigned a, unsigned b) {
  std::vector<unsigned> run;
  const int step = a < b ? 1 : -1;
  // The end is tested after the push, so equal ends give one column and a reversed pick keeps its
  // direction: 5 to 3 gives 5, 4, 3.
  for (long k = a;; k += step) {
    run.push_back(static_cast<unsigned>(k));
    if (k == static_cast<long>(b)) break;
  }
  return run;
}

}  // namespace

// For the formats picked by first and last column, the count covers only the picked ends. The
// columns between them are no roles; ColumnRun supplies them when the expressions are built.
int DatasetFormatMinColumns(int format, int dimension) {
  switch (format) {
    case 1: case 14: return 1;
    case 3: case 5: case 26: case 58: return 2;
    case 27: case 56: return 3;
    case 28: case 64: return 4;
    case 32: case 55: return dimension;
    default: return 0;
  }
}

int DatasetFormatMaxColumns(int format, int dimension) {
  switch (format) {
    case 1: case 5: return kManyColumns;
    case 14: return 1;
    case 3: case 26: case 58: return 2;
    case 27: case 56: return 3;
    case 28: case 64: return 4;
    case 32: case 55: return dimension;
    default: return 0;
  }
}

std::string GetVariableName(const KFitVariableNames& names, int p, int format, int* ordinal) {
  if (ordinal) *ordinal = -1;
  // With two independents the second one is y and the dependent is z. With fewer, the dependent
  // itself takes the y name and zn stays empty.
  const bool twoIndependents = names.independents.size() >= 2;
  const std::string dependent = Nth(names.dependents, 0);
  const std::string xn = Nth(names.independents, 0) + " ";
  const std::string yn = (twoIndependents ? names.independents[1] : dependent) + " ";
  const std::string zn = twoIndependents ? dependent + " " : std::string();
  const std::string zf = "First " + dependent;
  const std::string zl = "Last " + dependent;
  switch (format) {
    case 1:
      if (ordinal) *ordinal = p;
      return yn;
    case 3: return p % 2 ? xn : yn;
    case 5:
      if (p == 1) return xn;
      // Position 1 is the x column, so the means columns count from position 2: with a dependent
      // "y", position 3 has ordinal 2 and GetVariableLabel gives "y 2: ".
      if (ordinal) *ordinal = p - 1;
      return yn;
    case 14: return yn;
    case 26: return p % 2 ? zf : zl;
    case 27: return p % 3 == 1 ? xn : p % 3 == 2 ? yn : zn;
    case 28:
    case 64: return p % 4 == 1 ? xn : p % 4 == 2 ? yn : p % 4 == 3 ? zf : zl;
    case 32:
    case 55: {
      // For p below 1 this wraps to a huge index, so the test on the next line must come before
      // any use of it.
      const size_t i = static_cast<size_t>(p - 1);
      if (p < 1) return {};
      if (i < names.independents.size()) return names.independents[i];
      return Nth(names.dependents, i - names.independents.size());
    }
    case 56: return p % 3 == 1 ? xn : p % 3 == 2 ? "First " + yn : "Last " + yn;
    case 58: return p % 2 ? "First " + yn : "Last " + yn;
    default: return {};
  }
}

std::string GetVariableLabel(const KFitVariableNames& names, int p, int format) {
  int ordinal = -1;
  std::string label = GetVariableName(names, p, format, &ordinal);
  if (ordinal > 0) label += std::to_string(ordinal);
  return label + ": ";
}

namespace {

// 1 dependent, 2 first independent, 3 second independent, 0 nothing.
int RoleOfPosition(int p, int format, int dimension) {
  if (p <= 0) return 0;
  switch (format) {
    case 3: return p % 2 ? 2 : 1;
    case 5:
    case 56: return p == 1 ? 2 : 1;
    case 1:
    case 14:
    case 58: return 1;
    case 26: return p <= 2 ? 1 : 0;
    case 27: return p == 1 ? 2 : p == 2 ? 3 : p == 3 ? 1 : 0;
    case 28:
    case 64: return p == 1 ? 2 : p == 2 ? 3 : p <= 4 ? 1 : 0;
    case 32:
    case 55:
      if (p == dimension) return 1;
      // Code 4 stands for the third and later independents: they still get the independent prompt
      // but have no diagram of their own.
      if (p < dimension) return p == 1 ? 2 : p == 2 ? 3 : 4;
      return 0;
    default: return 0;
  }
}

}  // namespace

std::string GetVariablePrompt(int p, int format, int dimension) {
  switch (RoleOfPosition(p, format, dimension)) {
    case 1: return "Select your dependent variable";
    case 2: case 3: case 4: return "Select your independent variable";
    default: return {};
  }
}

int GetVariablePictureIndex(int p, int format, int dimension) {
  // These formats bypass RoleOfPosition, whose 4 is no picture number. With dimension 5, position
  // 4 has role 4 but shows picture 1.
  if ((format == 32 || format == 55) && p >= 1) {
    if (p == dimension) return 1;
    return p == 1 ? 2 : p == 2 ? 3 : 1;
  }
  return RoleOfPosition(p, format, dimension);
}

// No character is dropped, line ends included, so joining the pieces gives back the exact text.
// ReplaceNameValue depends on this to leave the other lines untouched.
std::vector<std::string> SplitLogicalLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view physical = text.substr(pos, end - pos);
    // A blank-led first line has nothing to continue and starts an entry of its own. An empty line
    // begins with its line end, not a blank, so it also starts a new entry.
    if (!lines.empty() && !physical.empty() && IsBlank(physical.front()))
      lines.back() += physical;
    else
      lines.emplace_back(physical);
    pos = end;
  }
  return lines;
}

bool LineDefinesName(std::string_view line, std::string_view name) {
  // The name must begin the line, with no indent, and the case must match. This prefix test alone
  // would let "a" match "ab = 1"; comparing the whole text before '=' rules that out.
  if (name.empty() || line.substr(0, name.size()) != name) return false;
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view head = line.substr(0, eq);
  while (!head.empty() && IsSpace(head.back())) head.remove_suffix(1);
  return head == name;
}

bool FindNameValue(std::string_view text, std::string_view name, std::string* value) {
  for (const std::string& line : SplitLogicalLines(text)) {
    if (!LineDefinesName(line, name)) continue;
    // The first definition wins. Only the ends are trimmed, so the value still holds any comment
    // and the line breaks of continuation lines.
    if (value) *value = std::string(Trim(std::string_view(line).substr(line.find('=') + 1)));
    return true;
  }
  return false;
}

bool ReplaceNameValue(std::string& text, std::string_view name, std::string_view value) {
  std::vector<std::string> lines = SplitLogicalLines(text);
  for (std::string& line : lines) {
    if (!LineDefinesName(line, name)) continue;
    // The whole logical line is replaced, so its continuation lines and comment go too unless the
    // caller put them in the value. The new line ends in CR LF even where the last line of the
    // text had no line end.
    line = std::string(name) + " = " + std::string(value) + "\r\n";
    std::string joined;
    for (const std::string& l : lines) joined += l;
    text = std::move(joined);
    return true;
  }
  return false;
}

std::string StripComment(std::string_view line, std::string_view commentChars) {
  const size_t at = commentChars.empty() ? std::string_view::npos : line.find_first_of(commentChars);
  return std::string(line.substr(0, at));
}

// Example with comment character ': text "1", tag "t" and value "x" give "1 ' {{t: x}}".
// Annotating that again with "y" changes only the braces' content, since a blank is added only
// where none stands, so repeated calls do not grow the text.
std::string AnnotateValue(std::string_view text, std::string_view tag, std::string_view value,
                          std::string_view commentChars) {
  const size_t at = commentChars.empty() ? std::string_view::npos : text.find_first_of(commentChars);
  std::string valuePart(text.substr(0, at));
  const char mark = at != std::string_view::npos ? text[at] : (commentChars.empty() ? '\'' : commentChars.front());
  std::string comment = at != std::string_view::npos ? std::string(text.substr(at + 1)) : std::string();
  std::string before = comment, after;
  const std::string open = "{{" + std::string(tag) + ":";
  if (const size_t start = comment.find(open); start != std::string::npos) {
    const size_t close = comment.find("}}", start);
    before = comment.substr(0, start);
    // Without a closing "}}" the annotation is taken to run to the end of the text, and what
    // followed its opening is replaced.
    after = close == std::string::npos ? std::string() : comment.substr(close + 2);
  }
  auto blank = [](const std::string& s) { return !s.empty() && (s.back() == ' ' || s.back() == '\t') ? "" : " "; };
  return valuePart + blank(valuePart) + mark + before + blank(before) + "{{" + std::string(tag) + ": " +
         std::string(value) + "}}" + after;
}

bool FindAnnotation(std::string_view line, std::string_view tag, std::string_view commentChars, std::string* value) {
  const size_t at = commentChars.empty() ? std::string_view::npos : line.find_first_of(commentChars);
  if (at == std::string_view::npos) return false;
  const std::string_view comment = line.substr(at + 1);
  const std::string open = "{{" + std::string(tag) + ":";
  const size_t start = comment.find(open);
  if (start == std::string_view::npos) return false;
  const size_t close = comment.find("}}", start);
  // An unclosed annotation counts as absent, and the value is left as it was.
  if (close == std::string_view::npos) return false;
  if (value) *value = std::string(Trim(comment.substr(start + open.size(), close - start - open.size())));
  return true;
}

bool ParseColumnReference(std::string_view text, KDataTable* table, std::string_view commentChars, int32_t* index) {
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && IsBlank(text[i])) ++i;
  };
  skip();
  // The keyword is matched in lower case only, while titles are compared without regard to case.
  if (text.substr(i, 3) != "col") return false;
  i += 3;
  skip();
  if (i >= text.size() || text[i] != '(') return false;
  ++i;
  skip();
  int32_t found = -1;
  if (i < text.size() && text[i] == '"') {
    const size_t close = text.find('"', i + 1);
    if (close == std::string_view::npos || close == i + 1) return false;
    const std::string title(text.substr(i + 1, close - i - 1));
    i = close + 1;
    if (!table) return false;
    const LONG columns = table->GetColumnCount();
    // When several columns share a title, the leftmost one is taken.
    for (LONG c = 0; c < columns && found < 0; ++c) {
      char buffer[256] = {};
      if (table->GetColumnTitle(c, buffer, sizeof buffer) > 0 && strcasecmp(buffer, title.c_str()) == 0)
        found = static_cast<int32_t>(c);
    }
    if (found < 0) return false;
  } else {
    long long n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      n = n * 10 + (text[i] - '0');
      // Testing after each digit keeps n far from overflow however long the number is. The number
      // is not compared with the table's column count, and this form needs no table.
      if (n > 0x7FFFFFFF) return false;
      ++i;
    }
    // An empty argument reads as 0: no column.
    if (n < 1) return false;
    found = static_cast<int32_t>(n - 1);
  }
  skip();
  if (i >= text.size() || text[i] != ')') return false;
  ++i;
  skip();
  while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
  // After the closing parenthesis and blanks, line ends are skipped; then the text must end or a
  // comment must begin. The index is written only past this point, so a failure leaves it
  // unchanged.
  if (i < text.size() && commentChars.find(text[i]) == std::string_view::npos) return false;
  if (index) *index = found;
  return true;
}

bool BuildVariableBindings(int format, const std::vector<uint32_t>& codes, int assigned, int minColumns,
                           int independentCount, int dependentCount, std::vector<KVariableBinding>* out) {
  out->clear();
  const int roles = static_cast<int>(codes.size());
  // Codes count columns from 0, the expressions from 1.
  auto c = [&](int i) { return static_cast<unsigned>(codes[static_cast<size_t>(i)] + 1); };
  std::string x, y, z;
  switch (format) {
    case 3:
      if (assigned < 2 || roles < 2) return false;
      x = Printf("col(%u)", c(0));
      // The dependent goes in z even for two-variable types, because z is what becomes
      // kBindDependent; y is kept for a second independent.
      z = Printf("col(%u)", c(1));
      break;
    case 27:
      if (assigned < 3 || roles < 3) return false;
      x = Printf("col(%u)", c(0));
      y = Printf("col(%u)", c(1));
      z = Printf("col(%u)", c(2));
      break;
    case 14:
      if (assigned < 1 || roles < 1) return false;
      // No x column is picked for this type, so x is a series made to the length of the data
      // column.
      x = Printf("data(1,size(col(%u)))", c(0));
      z = Printf("col(%u)", c(0));
      break;
    case 1:
      if (assigned < 1 || roles < 1) return false;
      for (int i = 0; i < roles; ++i) {
        // Each column gets its own position as x, repeated over its length. Codes 4 and 6 give x
        // {data(1,1,size(col(5))),data(2,2,size(col(7)))} and z {col(5),col(7)}.
        AppendItem(x, Printf("data(%u,%u,size(col(%u)))", i + 1, i + 1, c(i)));
        AppendItem(z, Printf("col(%u)", c(i)));
      }
      CloseLists(x, y, z);
      break;
    case 5:
      if (assigned < 2 || roles < 2) return false;
      for (int i = 1; i < roles; ++i) {
        const unsigned u = static_cast<unsigned>(i);
        // The i-th means column takes its x from row i of the x column, repeated to that column's
        // length. With codes 0, 3, 4, column 4 uses col(1,1,1) and column 5 uses col(1,2,2).
        AppendItem(x, Printf("data(col(%u,%u,%u),col(%u,%u,%u),size(col(%u)))", c(0), u, u, c(0), u, u, c(i)));
        AppendItem(z, Printf("col(%u)", c(i)));
      }
      CloseLists(x, y, z);
      break;
    case 26: {
      if (assigned < 2 || roles < 2) return false;
      unsigned m = 1;
      // m numbers the columns in run order from 1, whatever their worksheet position, and serves
      // as their y value; a reversed pick therefore reverses the numbering.
      for (unsigned k : ColumnRun(c(0), c(1))) {
        AppendItem(x, Printf("data(1,size(col(%u)))", k));
        AppendItem(y, Printf("data(%u,%u,size(col(%u)))", m, m, k));
        AppendItem(z, Printf("col(%u)", k));
        ++m;
      }
      CloseLists(x, y, z);
      break;
    }
    case 28: {
      if (assigned < 4 || roles < 4) return false;
      unsigned m = 1;
      for (unsigned k : ColumnRun(c(2), c(3))) {
        AppendItem(x, Printf("col(%u,1,size(col(%u)))", c(0), k));
        // Row m of the y column belongs to the m-th z column of the run, while x is cut to that z
        // column's length.
        AppendItem(y, Printf("data(col(%u,%u,%u),col(%u,%u,%u),size(col(%u)))", c(1), m, m, c(1), m, m, k));
        AppendItem(z, Printf("col(%u)", k));
        ++m;
      }
      CloseLists(x, y, z);
      break;
    }
    case 56:
      if (roles < 3) return false;
      for (unsigned k : ColumnRun(c(1), c(2))) {
        // The x column is repeated once for each replicate column so that both lists pair up, and
        // each replicate is cut to the x column's length. Codes 0, 1, 3 give x three times,
        // against columns 2, 3 and 4.
        AppendItem(x, Printf("col(%u)", c(0)));
        AppendItem(z, Printf("col(%u,1,size(col(%u)))", k, c(0)));
      }
      CloseLists(x, y, z);
      break;
    case 58:
      if (roles < 2) return false;
      for (unsigned k : ColumnRun(c(0), c(1))) {
        AppendItem(x, Printf("data(1,size(col(%u)))", k));
        AppendItem(z, Printf("col(%u)", k));
      }
      CloseLists(x, y, z);
      break;
    case 64: {
      if (roles < 4) return false;
      // The first number is the column read, the other two are the x and y columns. Their shorter
      // length limits all three variables, so the lists stay equally long.
      const char* item = "col(%u,1,min({size(col(%u)),size(col(%u))}))";
      for (unsigned k : ColumnRun(c(2), c(3))) {
        AppendItem(x, Printf(item, c(0), c(0), c(1)));
        AppendItem(y, Printf(item, c(1), c(0), c(1)));
        AppendItem(z, Printf(item, k, c(0), c(1)));
      }
      CloseLists(x, y, z);
      break;
    }
    case 32: {
      if (assigned < minColumns) return false;
      int role = 0;
      // role runs on through both loops: the codes list the independents first, then the
      // dependents. Two independents and one dependent give kinds 10, 11 and 1000. The return
      // skips the x, y, z step below, which this format does not fill.
      for (int i = 0; i < independentCount && role < roles; ++i, ++role)
        out->push_back({kBindIndependentBase + i, Printf("col(%u)", c(role))});
      for (int j = 0; j < dependentCount && role < roles; ++j, ++role)
        out->push_back({kBindDependentBase + j, Printf("col(%u)", c(role))});
      return true;
    }
    case 55: return true;
    default: return false;
  }
  // An empty string marks a variable the format does not use, so it gets no binding.
  if (!x.empty()) out->push_back({kBindFirstIndependent, x});
  if (!y.empty()) out->push_back({kBindSecondIndependent, y});
  if (!z.empty()) out->push_back({kBindDependent, z});
  return true;
}
