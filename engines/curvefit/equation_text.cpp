/*
 * Holds an equation as a preamble and five section texts, and turns offsets within a section back
 * into places in the whole text. NormalizeLineEnds brings incoming text to CR LF form, which the
 * line splitting, counting and place arithmetic rely on. SetWhole hands each line to the latest
 * section opened and records the first structural fault; Whole joins the parts again. Statements
 * joins continuation lines and blanks out comments without moving a character, so an offset in a
 * statement's code can be handed to PlaceOf.
 */
#include "engines/curvefit/equation_text.h"

#include <algorithm>
#include <cctype>

namespace vennora::curvefit {
namespace {

constexpr const char* kHeaders[kSectionCount] = {"[Variables]", "[Initial Parameters]", "[Equation]",
                                                 "[Constraints]", "[Options]"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Header line: "[" name "]" with blanks allowed around; the section index, -1
// for a bracketed name that is no section, -2 for no header at all.
int HeaderIndex(std::string_view line) {
  // Most lines are no header: tell them by their first and last non-blank
  // characters before building any string.
  auto blank = [](char c) { return IsBlank(c) || c == '\r' || c == '\n'; };
  size_t b = 0, e = line.size();
  while (b < e && blank(line[b])) ++b;
  while (e > b && blank(line[e - 1])) --e;
  if (e - b < 2 || line[b] != '[' || line[e - 1] != ']') return -2;
  // The name in lower case, trimmed, each run of blanks one space.
  ++b;
  --e;
  while (b < e && blank(line[b])) ++b;
  while (e > b && blank(line[e - 1])) --e;
  std::string name;
  for (size_t i = b; i < e; ++i) {
    const char c = line[i];
    if (IsBlank(c)) {
      // The trims above leave a non-blank first character, so name holds something by the time a
      // blank is met. "[ Initial   PARAMETERS ]" ends up as "initial parameters".
      if (name.back() != ' ') name += ' ';
    } else {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  for (int i = 0; i < kSectionCount; ++i) {
    std::string_view h = kHeaders[i];
    h = h.substr(1, h.size() - 2);
    if (name.size() == h.size() &&
        std::equal(name.begin(), name.end(), h.begin(), [](char a, char c) {
          return a == static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }))
      return i;
  }
  return -1;
}

// The views point into text, so the caller has to keep that text alive and unchanged while using
// them. A closing CR LF starts no further line: "a\r\nb\r\n" gives two views, an empty text none.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Agrees with SplitLines on the number of lines: a last line without CR LF counts as one, an empty
// text as none.
int CountLines(std::string_view text) {
  int n = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\r' && text[i + 1] == '\n') ++n;
  if (!text.empty() && !(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n")) ++n;
  return n;
}

}  // namespace

const char* SectionHeader(Section s) { return kHeaders[static_cast<int>(s)]; }

std::string NormalizeLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  // Runs of ordinary characters are copied whole.
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != '\0') ++end;
    out.append(text.data() + i, end - i);
    // A NUL character ends the text; whatever follows it is dropped.
    if (end == text.size() || text[end] == '\0') break;
    out += "\r\n";
    i = end + 1;
    // CR and LF as a pair make one line end, while a lone CR or a lone LF makes one by itself.
    if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
  if (!out.empty() && !(out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0)) out += "\r\n";
  return out;
}

bool Statement::Blank() const {
  for (char c : code)
    if (!IsBlank(c)) return false;
  return true;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (IsBlank(s[b]) || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (IsBlank(s[e - 1]) || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}

// The quote state starts afresh with each call. Statements calls this per physical line, so an
// unclosed double quote protects a comment character no further than the end of its own line.
std::string_view StripComment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    else if (!quoted && line[i] == kCommentChar) return line.substr(0, i);
  }
  return line;
}

bool IsIdentifier(std::string_view s) {
  if (s.empty()) return false;
  if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// valueOffset points just behind the "=" and value keeps its leading blanks, so a column found
// within value can be added to valueOffset. For "a = 1" the name is "a", the value " 1" and the
// offset 3. name may be overwritten even when the result is false.
bool SplitAssignment(std::string_view code, std::string& name, std::string& value, size_t& valueOffset) {
  size_t eq = code.find('=');
  if (eq == std::string_view::npos) return false;
  // "<=", ">=", "==" are no assignments.
  if (eq > 0 && (code[eq - 1] == '<' || code[eq - 1] == '>' || code[eq - 1] == '!')) return false;
  if (eq + 1 < code.size() && code[eq + 1] == '=') return false;
  name = Trim(code.substr(0, eq));
  if (name.empty()) return false;
  valueOffset = eq + 1;
  value = std::string(code.substr(eq + 1));
  return true;
}

void EquationText::Clear() {
  preamble_.clear();
  for (auto& s : sections_) s.clear();
  structureError_.clear();
  structureErrorLine_ = 0;
}

void EquationText::SetWhole(std::string_view text) {
  Clear();
  std::string norm = NormalizeLineEnds(text);
  auto lines = SplitLines(norm);
  int current = -1;
  bool seen[kSectionCount] = {};
  int lineNo = 0;
  for (std::string_view line : lines) {
    ++lineNo;
    int h = HeaderIndex(line);
    if (h >= 0) {
      // Just the first fault is kept. The lines of a repeated section are still appended to those
      // of its first appearance.
      if (seen[h] && structureError_.empty()) {
        structureError_ = "line " + std::to_string(lineNo) + ", column 1: the section " + kHeaders[h] +
                          " appears twice";
        structureErrorLine_ = lineNo;
      }
      seen[h] = true;
      current = h;
      continue;
    }
    if (h == -1 && structureError_.empty()) {
      structureError_ = "line " + std::to_string(lineNo) + ", column 1: \"" + Trim(line) +
                        "\" is no section; the sections are [Variables], [Initial Parameters], "
                        "[Equation], [Constraints] and [Options]";
      structureErrorLine_ = lineNo;
    }
    std::string& target = current < 0 ? preamble_ : sections_[current];
    target.append(line);
    target += "\r\n";
  }
  if (structureError_.empty()) {
    // Text before the first header may only be comments and blank lines.
    int ln = 0;
    for (std::string_view line : SplitLines(preamble_)) {
      ++ln;
      std::string code = Trim(StripComment(line));
      if (!code.empty()) {
        structureError_ = "line " + std::to_string(ln) +
                          ", column 1: text before the first section header such as [Equation]";
        structureErrorLine_ = ln;
        break;
      }
    }
  }
}

std::string EquationText::Whole() const {
  std::string out = preamble_;
  // All five headers are written, in the order of the enum, even over empty sections. FirstLine
  // counts by this same layout.
  for (int i = 0; i < kSectionCount; ++i) {
    out += kHeaders[i];
    out += "\r\n";
    out += sections_[i];
  }
  return out;
}

void EquationText::Set(Section s, std::string_view text) {
  std::string norm = NormalizeLineEnds(text);
  // A header line inside a section text would split it on the next load:
  // keep it out by indenting nothing and refusing nothing; such lines are
  // reported by the check instead.
  sections_[static_cast<int>(s)] = std::move(norm);
}

int EquationText::FirstLine(Section s) const {
  int line = CountLines(preamble_) + 1;
  for (int i = 0; i < static_cast<int>(s); ++i) line += 1 + CountLines(sections_[i]);
  return line + 1;
}

// An offset beyond the text stops at its end, and CR takes no column. In "x = 1\r\ny = 2\r\n"
// offset 7 is the y: the LF before it moves the place to the next line, column 1.
TextPlace EquationText::PlaceOf(Section s, size_t offset) const {
  const std::string& text = Get(s);
  TextPlace p{FirstLine(s), 1};
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++p.line;
      p.column = 1;
    } else if (text[i] != '\r') {
      ++p.column;
    }
  }
  return p;
}

std::vector<Statement> EquationText::Statements(Section s) const {
  const std::string& text = Get(s);
  std::vector<Statement> out;
  int line = FirstLine(s);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string_view phys(text.data() + pos, end - pos);
    bool continues = !phys.empty() && IsBlank(phys[0]) && !out.empty();
    // A blank-led line continues only a statement that holds code.
    if (continues && Trim(StripComment(phys)).empty()) continues = false;
    // A continuation needs code on both sides: a line indented below a comment or an empty line
    // starts a statement of its own.
    if (continues && out.back().Blank()) continues = false;
    std::string code(phys);
    std::string_view kept = StripComment(phys);
    // A line that begins with ';' is a comment line too (older texts and
    // history lines written with that character).
    {
      std::string lead = Trim(phys);
      if (!lead.empty() && lead[0] == ';') kept = phys.substr(0, 0);
    }
    // Comments are overwritten with blanks instead of being cut off, which keeps the later
    // characters of a joined statement at their offsets in raw.
    for (size_t i = kept.size(); i < code.size(); ++i) code[i] = ' ';
    if (continues) {
      Statement& st = out.back();
      // Two blanks stand for the CR LF that raw receives below.
      st.code += "  ";
      st.code += code;
      st.raw += "\r\n";
      st.raw += phys;
    } else {
      Statement st;
      st.line = line;
      st.offset = pos;
      st.code = code;
      st.raw = std::string(phys);
      out.push_back(std::move(st));
    }
    ++line;
    pos = end + 2;
  }
  return out;
}

}  // namespace vennora::curvefit
