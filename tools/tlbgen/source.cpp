/*
 * Turns the line-based source text into a Library model, or stops at the first fault with a
 * message. ParseSource walks the text line by line, lets SplitLine cut each one into words, and
 * picks a branch by the first word and by which type block is open. The small parsers for values,
 * GUIDs, types and parameters report failure by an empty optional or false, and their callers word
 * the message. Order in the source matters: the library line comes before any type, a base before
 * what derives from it, and interfaces before the coclass that lists them.
 */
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
using platform::typelib::Function;
using platform::typelib::Implemented;
using platform::typelib::Library;
using platform::typelib::Parameter;
using platform::typelib::Type;

// One line split into words; a double-quoted text is one word (kept with its
// quotes so that it can be told from a name), a '#' outside quotes ends the
// line.
bool SplitLine(std::string_view line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // Counting '\r' as a blank lets files with CRLF line ends parse like those with LF, since the
    // caller cuts only at '\n'.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      // There is no escape for a quote: the text runs to the next '"', and a '#' or '=' on the way
      // is plain text.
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
      // Stopping at '=', '#' and '"' as well as at blanks means no spaces are needed around them:
      // A=0x10#note gives the words A, = and 0x10.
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

// The size test keeps a lone quote from passing as both ends of a text; "" does pass, and TextOf
// then returns an empty string.
bool IsText(const std::string& w) { return w.size() >= 2 && w.front() == '"' && w.back() == '"'; }
std::string TextOf(const std::string& w) { return w.substr(1, w.size() - 2); }

// The casts to unsigned char here and in Lower are needed because the ctype functions are
// undefined for negative char values, which bytes above 127 can be.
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

// Reads an optional minus sign, then decimal or 0x digits. The magnitude is parsed in 64 bits so
// that the range checks below can see values that don't fit 32.
std::optional<int32_t> ParseValue(const std::string& w) {
  std::string_view s = w;
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" is too short to match, so it is read as decimal and fails at the 'x'.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // The whole word has to be digits, so 12abc is refused. Parsing into an unsigned type also
  // refuses a second minus sign, as in --5.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  if (negative) {
    // The negative side reaches one further than the positive, to -2147483648. Negating as int64_t
    // keeps that last value from overflowing.
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
    return static_cast<int32_t>(-static_cast<int64_t>(v));
  }
  // Hexadecimal values may use all 32 bits (flag words); decimal ones must fit.
  if (base == 16 ? v > std::numeric_limits<uint32_t>::max() : v > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  // Keeps the bit pattern: 0xFFFFFFFF comes out as -1 and 0x80000000 as the lowest int32_t.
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
  // 38 is 32 digits, 4 hyphens and 2 braces; the fixed length also makes the indexing of hex below
  // valid.
  if (w.size() != 38 || w.front() != '{' || w.back() != '}') return std::nullopt;
  const std::string hex = w.substr(1, 36);
  if (hex[8] != '-' || hex[13] != '-' || hex[18] != '-' || hex[23] != '-') return std::nullopt;
  std::string digits;
  for (char c : hex)
    if (c != '-') digits.push_back(c);
  // Fails when there is a hyphen beyond the four expected ones, which would leave too few digits
  // for the loop below.
  if (digits.size() != 32) return std::nullopt;
  uint8_t b[16];
  for (int i = 0; i < 16; ++i) {
    const int hi = HexDigit(digits[2 * i]), lo = HexDigit(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    b[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  GUID g{};
  // The first three fields are numbers written with the high digits first, so they are put
  // together by shifts and don't depend on the byte order of the host: 12345678 gives Data1 =
  // 0x12345678. Data4 is plain bytes and is copied in written order.
  g.Data1 = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  g.Data2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
  g.Data3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
  return g;
}

// The type words of members and parameters.
std::optional<VARTYPE> ParseType(const std::string& w) {
  // The match is case-sensitive. "void" yields VT_EMPTY, which callers accept only as the result
  // of a method.
  static const std::pair<const char*, VARTYPE> kTypes[] = {
      {"VARIANT", VT_VARIANT}, {"BSTR", VT_BSTR},       {"long", VT_I4},   {"short", VT_I2},
      {"BOOL", VT_BOOL},       {"double", VT_R8},       {"float", VT_R4},  {"DATE", VT_DATE},
      {"IDispatch", VT_DISPATCH}, {"IUnknown", VT_UNKNOWN}, {"void", VT_EMPTY},
  };
  for (const auto& [name, vt] : kTypes)
    if (w == name) return vt;
  return std::nullopt;
}

// NAME:TYPE, [NAME:TYPE] when it may be left out; TYPE* when the member
// writes the caller's variable.
bool ParseParameter(std::string w, Parameter& p, bool& optional) {
  optional = w.size() > 2 && w.front() == '[' && w.back() == ']';
  if (optional) w = w.substr(1, w.size() - 2);
  const size_t colon = w.find(':');
  if (colon == std::string::npos) return false;
  p.name = w.substr(0, colon);
  std::string type = w.substr(colon + 1);
  // Only one star is taken off, so long** leaves long*, which ParseType doesn't know.
  const bool byRef = !type.empty() && type.back() == '*';
  if (byRef) type.pop_back();
  const auto vt = ParseType(type);
  if (!IsIdentifier(p.name) || !vt || *vt == VT_EMPTY) return false;
  p.vt = byRef ? static_cast<VARTYPE>(*vt | VT_BYREF) : *vt;
  // A by-reference parameter is marked both in and out: [Count:long*] gets FIN, FOUT and FOPT,
  // with VT_I4 | VT_BYREF as its type.
  p.flags = static_cast<WORD>(PARAMFLAG_FIN | (byRef ? PARAMFLAG_FOUT : 0) | (optional ? PARAMFLAG_FOPT : 0));
  return true;
}

// The member lines of a dispatch interface:
//   method NAME ID RESULT PARAM... ["text"]
//   get NAME ID TYPE PARAM... ["text"]        (read-only property)
//   property NAME ID TYPE PARAM... ["text"]   (read and written)
// A member with the name and id of an inherited one replaces it.
bool ParseMember(const std::vector<std::string>& w, Type& type, std::set<std::string>& inherited, std::string& error) {
  // Works on a copy so that the trailing text can be dropped before the words are counted. The
  // caller has already checked that w[0] is method, get or property.
  std::vector<std::string> words = w;
  std::string doc;
  if (!words.empty() && IsText(words.back())) {
    doc = TextOf(words.back());
    words.pop_back();
  }
  if (words.size() < 4 || !IsIdentifier(words[1])) {
    error = "expected: " + w[0] + " NAME ID TYPE [PARAMETER...] [\"text\"]";
    return false;
  }
  const auto id = ParseValue(words[2]);
  // MEMBERID_NIL is -1, so both -1 and 0xFFFFFFFF are refused as ids.
  if (!id || *id == MEMBERID_NIL) {
    error = "bad member id " + words[2];
    return false;
  }
  const auto vt = ParseType(words[3]);
  if (!vt || (*vt == VT_EMPTY && words[0] != "method")) {
    error = "bad type " + words[3];
    return false;
  }
  Function f;
  f.name = words[1];
  f.memid = *id;
  f.result = *vt;
  f.doc = doc;
  for (size_t i = 4; i < words.size(); ++i) {
    Parameter p;
    bool optional = false;
    if (!ParseParameter(words[i], p, optional)) {
      error = "bad parameter " + words[i];
      return false;
    }
    // Optional parameters may stand only at the end, which is what lets f.optional be a plain
    // count: with A:long [B:long] [C:long] it is 2, meaning the last two.
    if (!optional && f.optional > 0) {
      error = "parameter " + p.name + " follows an optional one";
      return false;
    }
    for (const Parameter& q : f.params) {
      if (Lower(q.name) == Lower(p.name)) {
        error = "parameter " + p.name + " is named twice";
        return false;
      }
    }
    if (optional) ++f.optional;
    f.params.push_back(std::move(p));
  }
  std::vector<Function> made;
  if (words[0] == "method") {
    f.invkind = INVOKE_FUNC;
    made.push_back(f);
  } else {
    f.invkind = INVOKE_PROPERTYGET;
    made.push_back(f);
    if (words[0] == "property") {
      // The put takes the get's parameters and then the new value.
      Function put = f;
      put.invkind = INVOKE_PROPERTYPUT;
      put.result = VT_EMPTY;
      // The new value comes last and is required, so nothing before it may stay optional; the
      // count and the FOPT flags are cleared together to stay in agreement.
      put.optional = 0;
      for (Parameter& p : put.params) p.flags = static_cast<WORD>(p.flags & ~PARAMFLAG_FOPT);
      put.params.push_back(Parameter{"Value", f.result, PARAMFLAG_FIN});
      made.push_back(std::move(put));
    }
  }
  // An inherited member of that name and id gives way; any other clash is
  // a fault.
  auto& fs = type.functions;
  const std::string lower = Lower(f.name);
  // An inherited property can be present twice, as a get and a put of the same name and id. The
  // name stays in inherited until the loop ends so that both go: if the base has "property Title 1
  // BSTR", then "get Title 1 BSTR" removes the pair and leaves a read-only member. The same name
  // with another id, or the same id with another name, is a clash even when inherited.
  for (auto it = fs.begin(); it != fs.end();) {
    const bool sameName = Lower(it->name) == lower;
    if (sameName && it->memid == f.memid && inherited.count(lower) != 0) {
      it = fs.erase(it);
      continue;
    }
    if (sameName || it->memid == f.memid) {
      error = "member " + f.name + " clashes with " + it->name;
      return false;
    }
    ++it;
  }
  // From here on the name belongs to this interface, so a second line defining it is a clash and
  // not another replacement.
  inherited.erase(lower);
  // A replacing member goes to the end of the list and doesn't take the place of the one it
  // replaces.
  for (Function& m : made) fs.push_back(std::move(m));
  return true;
}

}  // namespace

bool ParseSource(std::string_view text, Library& library, std::string& error) {
  library = Library{};
  bool haveLibrary = false;
  // Points into library.types, which may reallocate when it grows. That holds because each branch
  // that adds a type first requires open to be null, and sets it anew after the push.
  Type* open = nullptr;
  std::set<std::string> typeNames;   // lower case: the library finds names without regard to case
  std::set<std::string> constNames;  // the same, across the whole library
  std::set<std::string> inherited;   // members the open dispinterface took from its base
  std::vector<std::string> w;
  size_t lineNo = 0;
  size_t pos = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  // The bound is <= because a text ending in '\n' leaves pos equal to the size, and substr at that
  // position is still valid and gives a last empty line.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    std::string splitError;
    if (!SplitLine(line, w, splitError)) return fail(splitError);
    if (w.empty()) continue;

    // The keywords are tested before the contents of an open block, so an enum constant can't be
    // called library, enum, dispinterface, coclass or end in exactly that spelling.
    if (w[0] == "library") {
      if (haveLibrary) return fail("a second library line");
      if (w.size() < 4 || w.size() > 5 || !IsIdentifier(w[1])) return fail("expected: library NAME {GUID} MAJOR.MINOR [\"text\"]");
      const auto guid = ParseGuid(w[2]);
      if (!guid) return fail("bad GUID " + w[2]);
      // The parts are two whole numbers and not a decimal fraction: 1.10 is major 1, minor 10. A
      // second dot, as in 1.2.3, stops the second parse short and fails.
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
      // Enums, dispinterfaces and coclasses share this one set of names, so an enum Foo and a
      // coclass foo can't both exist.
      if (!typeNames.insert(Lower(w[1])).second) return fail("type " + w[1] + " is defined twice");
      Type t;
      t.kind = TKIND_ENUM;
      t.name = w[1];
      if (w.size() == 3) t.doc = TextOf(w[2]);
      library.types.push_back(std::move(t));
      open = &library.types.back();
    } else if (w[0] == "dispinterface" || w[0] == "coclass") {
      if (!haveLibrary) return fail(w[0] + " before the library line");
      if (open != nullptr) return fail(w[0] + " inside " + open->name + " (missing end)");
      // dispinterface NAME {GUID} [from BASE] ["text"]; coclass NAME {GUID} ["text"]
      std::vector<std::string> words = w;
      std::string doc;
      if (!words.empty() && IsText(words.back())) {
        doc = TextOf(words.back());
        words.pop_back();
      }
      const bool dispatch = w[0] == "dispinterface";
      const bool derived = dispatch && words.size() == 5 && words[3] == "from";
      if (!(words.size() == 3 || derived) || !IsIdentifier(words[1]))
        return fail(dispatch ? "expected: dispinterface NAME {GUID} [from BASE] [\"text\"]"
                             : "expected: coclass NAME {GUID} [\"text\"]");
      const auto guid = ParseGuid(words[2]);
      if (!guid) return fail("bad GUID " + words[2]);
      if (!typeNames.insert(Lower(words[1])).second) return fail("type " + words[1] + " is defined twice");
      Type t;
      t.kind = dispatch ? TKIND_DISPATCH : TKIND_COCLASS;
      t.name = words[1];
      t.guid = *guid;
      t.doc = doc;
      if (derived) {
        const Type* base = nullptr;
        // The base name has to match in case too. The new type isn't in the list yet, so an
        // interface can't name itself as its base.
        for (const Type& u : library.types)
          if (u.kind == TKIND_DISPATCH && u.name == words[4]) base = &u;
        if (base == nullptr) return fail("no dispinterface " + words[4] + " before this one");
        // Members are copied, including those the base itself took over, so each interface holds
        // its full list. This has to come before the push_back below, which may move the types and
        // leave base dangling.
        t.functions = base->functions;
        for (const Function& f : t.functions) inherited.insert(Lower(f.name));
      }
      library.types.push_back(std::move(t));
      open = &library.types.back();
    } else if (w[0] == "end") {
      if (open == nullptr || w.size() != 1) return fail("end without enum");
      if (open->kind == TKIND_ENUM && open->constants.empty()) return fail("enum " + open->name + " has no constants");
      if (open->kind == TKIND_COCLASS && open->implemented.empty())
        return fail("coclass " + open->name + " has no interface");
      // Inherited members count, so a derived interface with no lines of its own is accepted.
      if (open->kind == TKIND_DISPATCH && open->functions.empty())
        return fail("dispinterface " + open->name + " has no members");
      // Left in place, these names would let the next interface silently replace its own members
      // when it repeats one, where it should report a clash.
      inherited.clear();
      open = nullptr;
    } else if (open != nullptr && open->kind == TKIND_DISPATCH) {
      if (w[0] != "method" && w[0] != "get" && w[0] != "property") return fail("unexpected '" + w[0] + "'");
      std::string memberError;
      if (!ParseMember(w, *open, inherited, memberError)) return fail(memberError);
      // Checked after the add because one line can add two functions or replace some; inherited
      // copies count as well, and a property counts as two.
      if (open->functions.size() > 0xFFFF) return fail("too many members in " + open->name);
    } else if (open != nullptr && open->kind == TKIND_COCLASS) {
      // default INTERFACE | interface INTERFACE
      if (w.size() != 2 || (w[0] != "default" && w[0] != "interface")) return fail("expected: default|interface NAME");
      bool known = false;
      // Only dispinterfaces qualify; naming an enum or another coclass fails.
      for (const Type& u : library.types) known = known || (u.kind == TKIND_DISPATCH && u.name == w[1]);
      if (!known) return fail("no dispinterface " + w[1] + " before this coclass");
      open->implemented.push_back(Implemented{w[0] == "default" ? static_cast<WORD>(IMPLTYPEFLAG_FDEFAULT) : WORD{0}, w[1]});
    } else {
      // What is left here is either an open enum, whose lines are constants, or an unknown word
      // outside any block.
      if (open == nullptr) return fail("unexpected '" + w[0] + "'");
      if (w.size() < 3 || w.size() > 4 || w[1] != "=" || !IsIdentifier(w[0]) || (w.size() == 4 && !IsText(w[3])))
        return fail("expected: NAME = VALUE [\"text\"]");
      const auto value = ParseValue(w[2]);
      if (!value) return fail("bad value " + w[2]);
      // The set is never cleared between enums, so two enums can't each have a constant of the
      // same name, even in different case.
      if (!constNames.insert(Lower(w[0])).second) return fail("constant " + w[0] + " is defined twice");
      if (open->constants.size() >= 0xFFFF) return fail("too many constants in " + open->name);
      Constant c;
      c.name = w[0];
      c.value = *value;
      // Ids run on from kFirstConstantId in source order and start over in each enum, so inserting
      // a constant in the middle shifts the ids of those after it.
      c.memid = platform::typelib::kFirstConstantId + static_cast<MEMBERID>(open->constants.size());
      if (w.size() == 4) c.doc = TextOf(w[3]);
      open->constants.push_back(std::move(c));
    }
    if (end == text.size()) break;
  }
  // Only the end of the text can show that an end line is missing, so the message names the open
  // type and gives no line number.
  if (open != nullptr) {
    const char* kind = open->kind == TKIND_ENUM ? "enum " : open->kind == TKIND_COCLASS ? "coclass " : "dispinterface ";
    error = "end of file: " + std::string(kind) + open->name + " is not closed with end";
    return false;
  }
  // Reached by a source that is empty or holds only comments; anything else before the library
  // line has already failed above.
  if (!haveLibrary) {
    error = "no library line";
    return false;
  }
  return true;
}

}  // namespace tlbgen
