#include "tools/tlbgen/source.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <set>
#include <vector>

namespace tlbgen {

namespace {

using platform::typelib::Constant;
using platform::typelib::Library;
using platform::typelib::Type;

// One line split into words; a double-quoted text is one word (kept with its
// quotes so that it can be told from a name), a '#' outside quotes ends the
// line.
bool SplitLine(std::string_view line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) {
        error = "unterminated text";
        return false;
      }
      words.emplace_back(line.substr(i, end - i + 1));
      i = end + 1;
    } else if (c == '=') {
      words.emplace_back("=");
      ++i;
    } else {
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '=' &&
             line[end] != '#' && line[end] != '"')
        ++end;
      words.emplace_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

bool IsText(const std::string& w) { return w.size() >= 2 && w.front() == '"' && w.back() == '"'; }
std::string TextOf(const std::string& w) { return w.substr(1, w.size() - 2); }

bool IsIdentifier(const std::string& w) {
  if (w.empty() || !(std::isalpha(static_cast<unsigned char>(w[0])) || w[0] == '_')) return false;
  for (char c : w)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::optional<int32_t> ParseValue(const std::string& w) {
  std::string_view s = w;
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  if (negative) {
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
    return static_cast<int32_t>(-static_cast<int64_t>(v));
  }
  // Hexadecimal values may use all 32 bits (flag words); decimal ones must fit.
  if (base == 16 ? v > std::numeric_limits<uint32_t>::max() : v > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
std::optional<GUID> ParseGuid(const std::string& w) {
  if (w.size() != 38 || w.front() != '{' || w.back() != '}') return std::nullopt;
  const std::string hex = w.substr(1, 36);
  if (hex[8] != '-' || hex[13] != '-' || hex[18] != '-' || hex[23] != '-') return std::nullopt;
  std::string digits;
  for (char c : hex)
    if (c != '-') digits.push_back(c);
  if (digits.size() != 32) return std::nullopt;
  uint8_t b[16];
  for (int i = 0; i < 16; ++i) {
    const int hi = HexDigit(digits[2 * i]), lo = HexDigit(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    b[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  GUID g{};
  g.Data1 = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  g.Data2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
  g.Data3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
  return g;
}

}  // namespace

bool ParseSource(std::string_view text, Library& library, std::string& error) {
  library = Library{};
  bool haveLibrary = false;
  Type* open = nullptr;
  std::set<std::string> typeNames;   // lower case: the library finds names without regard to case
  std::set<std::string> constNames;  // the same, across the whole library
  std::vector<std::string> w;
  size_t lineNo = 0;
  size_t pos = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    std::string splitError;
    if (!SplitLine(line, w, splitError)) return fail(splitError);
    if (w.empty()) continue;

    if (w[0] == "library") {
      if (haveLibrary) return fail("a second library line");
      if (w.size() < 4 || w.size() > 5 || !IsIdentifier(w[1])) return fail("expected: library NAME {GUID} MAJOR.MINOR [\"text\"]");
      const auto guid = ParseGuid(w[2]);
      if (!guid) return fail("bad GUID " + w[2]);
      const size_t dot = w[3].find('.');
      unsigned major = 0, minor = 0;
      if (dot == std::string::npos ||
          std::from_chars(w[3].data(), w[3].data() + dot, major).ptr != w[3].data() + dot ||
          std::from_chars(w[3].data() + dot + 1, w[3].data() + w[3].size(), minor).ptr != w[3].data() + w[3].size() ||
          major > 0xFFFF || minor > 0xFFFF)
        return fail("bad version " + w[3]);
      if (w.size() == 5 && !IsText(w[4])) return fail("expected a quoted text after the version");
      library.name = w[1];
      library.guid = *guid;
      library.majorVersion = static_cast<WORD>(major);
      library.minorVersion = static_cast<WORD>(minor);
      if (w.size() == 5) library.doc = TextOf(w[4]);
      haveLibrary = true;
    } else if (w[0] == "enum") {
      if (!haveLibrary) return fail("enum before the library line");
      if (open != nullptr) return fail("enum inside enum " + open->name + " (missing end)");
      if (w.size() < 2 || w.size() > 3 || !IsIdentifier(w[1]) || (w.size() == 3 && !IsText(w[2])))
        return fail("expected: enum NAME [\"text\"]");
      if (!typeNames.insert(Lower(w[1])).second) return fail("type " + w[1] + " is defined twice");
      Type t;
      t.kind = TKIND_ENUM;
      t.name = w[1];
      if (w.size() == 3) t.doc = TextOf(w[2]);
      library.types.push_back(std::move(t));
      open = &library.types.back();
    } else if (w[0] == "end") {
      if (open == nullptr || w.size() != 1) return fail("end without enum");
      if (open->constants.empty()) return fail("enum " + open->name + " has no constants");
      open = nullptr;
    } else {
      if (open == nullptr) return fail("unexpected '" + w[0] + "'");
      if (w.size() < 3 || w.size() > 4 || w[1] != "=" || !IsIdentifier(w[0]) || (w.size() == 4 && !IsText(w[3])))
        return fail("expected: NAME = VALUE [\"text\"]");
      const auto value = ParseValue(w[2]);
      if (!value) return fail("bad value " + w[2]);
      if (!constNames.insert(Lower(w[0])).second) return fail("constant " + w[0] + " is defined twice");
      if (open->constants.size() >= 0xFFFF) return fail("too many constants in " + open->name);
      Constant c;
      c.name = w[0];
      c.value = *value;
      c.memid = platform::typelib::kFirstConstantId + static_cast<MEMBERID>(open->constants.size());
      if (w.size() == 4) c.doc = TextOf(w[3]);
      open->constants.push_back(std::move(c));
    }
    if (end == text.size()) break;
  }
  if (open != nullptr) {
    error = "end of file: enum " + open->name + " is not closed with end";
    return false;
  }
  if (!haveLibrary) {
    error = "no library line";
    return false;
  }
  return true;
}

}  // namespace tlbgen
