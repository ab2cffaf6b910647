/*
 * Scans one line of Basic in a single pass from left to right and returns byte spans for the words
 * to colour. Each branch of the loop takes in a whole comment, string, name, date or number, so
 * letters inside a string or a number are not looked up as words. A name is tried as a reserved
 * word, then as a built-in, then through the host's callback, and the first match wins. No state
 * outlives a call, so lines can be done in any order.
 */
#include "engines/basic/highlight.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engines/basic/program.h"

namespace basic {

namespace {

// Sorted, lower case.
constexpr std::string_view kReserved[] = {
    "and",     "any",      "as",       "base",      "binary",   "boolean",  "byref",   "byte",     "byval",
    "call",    "case",     "class",    "close",     "compare",  "const",    "currency", "date",    "declare",
    "dim",     "do",       "double",   "each",      "else",     "elseif",   "empty",   "end",      "endif",
    "enum",    "eqv",      "erase",    "error",     "exit",     "explicit", "false",   "for",      "friend",
    "function", "get",     "global",   "gosub",     "goto",     "if",       "imp",     "in",       "input",
    "integer", "is",       "let",      "like",      "line",     "lock",     "long",    "loop",     "me",
    "mod",     "new",      "next",     "not",       "nothing",  "null",     "object",  "on",       "open",
    "option",  "optional", "or",       "output",    "paramarray", "preserve", "print", "private",  "property",
    "public",  "put",      "random",   "redim",     "rem",      "resume",   "return",  "seek",     "select",
    "set",     "shared",   "single",   "static",    "step",     "stop",     "string",  "sub",      "then",
    "to",      "true",     "type",     "typeof",   "until",     "variant",  "wend",     "while",   "with",     "write",
    "xor"};

// Statements and objects of the language that are no reserved words.
constexpr std::string_view kBuiltinExtra[] = {"debug", "err", "msgbox", "inputbox", "kill", "freefile", "eof",
                                              "dir", "doevents", "loc", "lof"};

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes of UTF-8 text can be where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Bytes from 0x80 up count as letters, so a name with UTF-8 characters stays one word instead of
// breaking at each such byte.
bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

}  // namespace

bool IsReservedWord(const std::string& name) {
  // The binary search relies on kReserved staying sorted: a word added out of order can make
  // others go unfound.
  return std::binary_search(std::begin(kReserved), std::end(kReserved), std::string_view(Lower(name)));
}

bool IsBuiltinWord(const std::string& name) {
  const std::string lower = Lower(name);
  // The empty test comes first because lower[0] is read next; a name starting with '#' is refused
  // before FindBuiltin is asked.
  if (lower.empty() || lower[0] == '#') return false;
  return FindBuiltin(lower) >= 0 ||
         std::find(std::begin(kBuiltinExtra), std::end(kBuiltinExtra), lower) != std::end(kBuiltinExtra);
}

std::vector<WordSpan> HighlightLine(const std::string& line, const std::function<bool(const std::string&)>& isExtension) {
  std::vector<WordSpan> spans;
  size_t i = 0;
  bool afterDot = false;  // a member name is the object's, not the language's
  while (i < line.size()) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '\'') {
      spans.push_back({i, line.size() - i, WordKind::Comment});
      break;
    }
    if (c == '"') {
      size_t j = i + 1;
      while (j < line.size()) {
        if (line[j] == '"') {
          // A doubled quote is an escaped one and the string goes on: "a""b" is skipped as one
          // string.
          if (j + 1 < line.size() && line[j + 1] == '"') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // With no closing quote j is already line.size(), so min keeps i from passing the end.
      i = std::min(j + 1, line.size());
      afterDot = false;
      continue;
    }
    if (IsNameStart(c)) {
      size_t j = i;
      while (j < line.size() && IsNameChar(static_cast<unsigned char>(line[j]))) ++j;
      const std::string word = line.substr(i, j - i);
      // A type suffix belongs to the name.
      size_t end = j;
      if (end < line.size() && std::string_view("%&!#@$").find(line[end]) != std::string_view::npos) ++end;
      const std::string lower = Lower(word);
      if (!afterDot && lower == "rem") {
        spans.push_back({i, line.size() - i, WordKind::Comment});
        break;
      }
      // The span of a reserved word stops before a type suffix, while that of a built-in takes it
      // in: Left$ would give 5 bytes, not 4. The callback comes last and is tested first, as
      // calling an empty std::function throws.
      if (!afterDot && IsReservedWord(word)) spans.push_back({i, j - i, WordKind::Reserved});
      else if (!afterDot && IsBuiltinWord(word)) spans.push_back({i, end - i, WordKind::Builtin});
      else if (!afterDot && isExtension && isExtension(word)) spans.push_back({i, j - i, WordKind::Extension});
      i = end;
      afterDot = false;
      continue;
    }
    if (c == '#' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
      // A date literal or a file number: skip to its end.
      size_t close = line.find('#', i + 1);
      // The closing '#' counts only if no quote comes before it. In Print #1, "a#b" the next '#'
      // lies inside the string, so the skip is not made and the string is scanned as usual.
      if (close != std::string::npos && line.find_first_of("\"'", i + 1) > close) {
        i = close + 1;
        afterDot = false;
        continue;
      }
    }
    if (std::isdigit(c)) {
      while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '.')) ++i;
      afterDot = false;
      continue;
    }
    // Blanks keep the flag alive, so in "x. Print" the word after the dot is still a member name;
    // other characters clear it.
    afterDot = c == '.' || (afterDot && (c == ' ' || c == '\t'));
    ++i;
  }
  return spans;
}

}  // namespace basic
