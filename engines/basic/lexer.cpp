/*
 * Turns the whole text of a Basic program into a flat list of tokens, each with its line, column
 * and a mark for the first on a line. The text is checked as UTF-8 before scanning, and then one
 * loop tries each kind of token in an order that matters, since several share a first character.
 * Line ends and colons both become Eol tokens, and the list closes with an Eol and an End. The
 * helpers in Tokenize share the line counters, so tokens must be pushed in text order. Bad input
 * throws a SyntaxError with its position.
 */
#include "engines/basic/lexer.h"

#include <cmath>
#include <cstdlib>

namespace basic {

namespace {

bool IdentStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IdentPart(unsigned char c) { return IdentStart(c) || (c >= '0' && c <= '9'); }

// Setting bit 32 folds ASCII case, which is exact only while b is made of letters, as in the calls
// here. Both strings must end together, so "Remark" does not equal "Rem".
bool EqualsNoCase(const std::string& a, const char* b) {
  size_t k = 0;
  for (; k < a.size() && b[k]; ++k) {
    if ((a[k] | 32) != (b[k] | 32)) return false;
  }
  return k == a.size() && b[k] == 0;
}

// Checks the UTF-8 and returns the column of each byte (1-based).
void CheckText(const std::string& t) {
  int line = 1, col = 1;
  for (size_t k = 0; k < t.size();) {
    const unsigned char c = static_cast<unsigned char>(t[k]);
    if (c == 0) throw SyntaxError{line, col, "Invalid character (NUL byte)"};
    size_t n = 1;
    if (c >= 0x80) {
      uint32_t cp = 0;
      if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
      else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
      else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
      else throw SyntaxError{line, col, "Invalid UTF-8 text"};
      // This has to come before the loop below, which reads the n - 1 bytes that follow.
      if (k + n > t.size()) throw SyntaxError{line, col, "Invalid UTF-8 text"};
      for (size_t j = 1; j < n; ++j) {
        const unsigned char d = static_cast<unsigned char>(t[k + j]);
        if ((d & 0xC0) != 0x80) throw SyntaxError{line, col, "Invalid UTF-8 text"};
        cp = (cp << 6) | (d & 0x3F);
      }
      // Refuses code points written in more bytes than they need, those above 0x10FFFF and
      // surrogates. The bytes C0 80, for example, decode to 0 with n = 2 and fail the first test.
      if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
          (cp >= 0xD800 && cp <= 0xDFFF)) {
        throw SyntaxError{line, col, "Invalid UTF-8 text"};
      }
    }
    // One step for each character, not each byte, to agree with the columns that Tokenize
    // computes.
    if (c == '\n') ++line, col = 1;
    else ++col;
    k += n;
  }
}

}  // namespace

std::vector<Token> Tokenize(const std::string& t) {
  // Runs first, so bad text anywhere is reported before any token error, and the column count
  // below can rely on well-formed sequences.
  CheckText(t);
  std::vector<Token> out;
  out.reserve(t.size() / 4 + 16);
  int line = 1;
  size_t lineStartPos = 0;
  bool atLineStart = true;
  size_t k = 0;
  // Tokens come in order, so the count goes on from the last one asked
  // (counting from the line's start each time made a long line quadratic).
  size_t countedTo = 0;
  int countedColumn = 1;
  auto column = [&](size_t pos) {
    // Starts afresh when the last count belongs to an earlier line. Continuation bytes are not
    // counted below: in "é=1" the '=' is at byte 2 but in column 2, not 3.
    if (countedTo < lineStartPos || countedTo > pos) countedTo = lineStartPos, countedColumn = 1;
    for (; countedTo < pos; ++countedTo) {
      if ((static_cast<unsigned char>(t[countedTo]) & 0xC0) != 0x80) ++countedColumn;
    }
    return countedColumn;
  };
  // Stamps the position and uses up the line-start mark, which only newline() sets again. A
  // statement after a colon or on a continued line is therefore not marked.
  auto push = [&](Token tok, size_t pos) {
    tok.line = line;
    tok.col = column(pos);
    tok.lineStart = atLineStart;
    atLineStart = false;
    out.push_back(std::move(tok));
  };
  auto newline = [&](size_t pos) {
    Token e;
    e.kind = Tok::Eol;
    // A colon's Eol does not count as a line end, so "a:" before a line end gives two Eol tokens.
    // The line counters below move on even when no token is pushed.
    if (!out.empty() && out.back().kind == Tok::Eol && !out.back().colon) {
      // collapse blank lines
    } else {
      push(e, pos);
    }
    ++line;
    lineStartPos = pos + 1;
    atLineStart = true;
  };
  while (k < t.size()) {
    const unsigned char c = static_cast<unsigned char>(t[k]);
    if (c == ' ' || c == '\t' || c == '\r' || c == 0x0C) {
      ++k;
      continue;
    }
    if (c == '\n') {
      newline(k);
      ++k;
      continue;
    }
    // Must be tested before names, since '_' can also start one. If something other than the line
    // end follows the blanks, it falls through and is read as a name.
    if (c == '_' && (k + 1 >= t.size() || t[k + 1] == '\r' || t[k + 1] == '\n' || t[k + 1] == ' ' || t[k + 1] == '\t')) {
      // A continuation: " _" then the line end.
      size_t j = k + 1;
      while (j < t.size() && (t[j] == ' ' || t[j] == '\t' || t[j] == '\r')) ++j;
      if (j >= t.size() || t[j] == '\n') {
        if (j < t.size()) {
          // The line number moves on but no Eol is pushed, so the statement carries on into the
          // next line.
          ++line;
          lineStartPos = j + 1;
        }
        k = j + 1;
        continue;
      }
    }
    if (c == '\'') {
      while (k < t.size() && t[k] != '\n') ++k;
      continue;
    }
    const size_t start = k;
    Token tok;
    if (IdentStart(c)) {
      size_t j = k;
      while (j < t.size() && IdentPart(static_cast<unsigned char>(t[j]))) ++j;
      tok.kind = Tok::Ident;
      tok.text = t.substr(k, j - k);
      if (j < t.size() && (t[j] == '%' || t[j] == '&' || t[j] == '!' || t[j] == '#' || t[j] == '@' || t[j] == '$')) {
        // A type suffix, unless it is the start of something else ("a & b", "x!y").
        const char n = j + 1 < t.size() ? t[j + 1] : ' ';
        // A suffix is taken only when no name character follows: "n% = 1" gives n with suffix '%',
        // but "x!y" gives x, the operator '!' and y.
        if (!IdentPart(static_cast<unsigned char>(n)) && !(t[j] == '&' && (n == 'H' || n == 'h' || n == 'O' || n == 'o'))) {
          tok.suffix = t[j];
          ++j;
        }
      }
      k = j;
      if (EqualsNoCase(tok.text, "Rem") && tok.suffix == 0) {
        while (k < t.size() && t[k] != '\n') ++k;
        continue;
      }
      push(std::move(tok), start);
      continue;
    }
    if ((c >= '0' && c <= '9') || (c == '.' && k + 1 < t.size() && t[k + 1] >= '0' && t[k + 1] <= '9')) {
      size_t j = k;
      bool isFloat = false;
      while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
      if (j < t.size() && t[j] == '.') {
        isFloat = true;
        ++j;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
      }
      if (j < t.size() && (t[j] == 'E' || t[j] == 'e' || t[j] == 'D' || t[j] == 'd')) {
        size_t e = j + 1;
        if (e < t.size() && (t[e] == '+' || t[e] == '-')) ++e;
        // An exponent needs a digit; in "1E" the number ends at 1 and E is read as a name.
        if (e < t.size() && t[e] >= '0' && t[e] <= '9') {
          isFloat = true;
          j = e;
          while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
        }
      }
      std::string s = t.substr(k, j - k);
      // strtod does not know D as an exponent mark, so 1D3 is read as 1E3, which is 1000.
      for (char& ch : s) {
        if (ch == 'D' || ch == 'd') ch = 'E';
      }
      tok.num = std::strtod(s.c_str(), nullptr);
      // A literal past the range of a Double (1E999) is no number.
      if (!std::isfinite(tok.num)) throw SyntaxError{line, column(start), "Overflow"};
      // Without a point or an exponent the kind stays Int however large the value is, so Int does
      // not promise that num fits an integer type.
      tok.kind = isFloat ? Tok::Float : Tok::Int;
      if (j < t.size() && (t[j] == '%' || t[j] == '&' || t[j] == '!' || t[j] == '#' || t[j] == '@')) {
        tok.suffix = t[j];
        ++j;
      }
      tok.text = s;
      k = j;
      push(std::move(tok), start);
      continue;
    }
    if (c == '&' && k + 1 < t.size() && (t[k + 1] == 'H' || t[k + 1] == 'h' || t[k + 1] == 'O' || t[k + 1] == 'o')) {
      const int base = (t[k + 1] == 'H' || t[k + 1] == 'h') ? 16 : 8;
      size_t j = k + 2;
      uint64_t v = 0;
      size_t digits = 0;
      while (j < t.size()) {
        const char d = t[j];
        int dv = -1;
        if (d >= '0' && d <= '9') dv = d - '0';
        else if (base == 16 && (d | 32) >= 'a' && (d | 32) <= 'f') dv = (d | 32) - 'a' + 10;
        if (dv < 0 || dv >= base) break;
        v = v * base + dv;
        // Checked after every digit, so v is at most 32 bits wide before the next multiplication
        // and the 64-bit sum cannot wrap.
        if (v > 0xFFFFFFFFull) throw SyntaxError{line, column(start), "Overflow"};
        ++j;
        ++digits;
      }
      if (digits == 0) throw SyntaxError{line, column(start), "Expected: number"};
      char suffix = 0;
      if (j < t.size() && (t[j] == '&' || t[j] == '%')) suffix = t[j++];
      int64_t sv = static_cast<int64_t>(v);
      // Without '&' a value with bit 15 set is read as a signed 16-bit one: &HFFFF is -1, while
      // &HFFFF& is 65535. Above 0x7FFFFFFF it wraps as 32 bits, so &HFFFFFFFF is -1 too.
      if (suffix != '&' && v <= 0xFFFF && v > 0x7FFF) sv = static_cast<int16_t>(v);
      else if (v > 0x7FFFFFFF) sv = static_cast<int32_t>(v);
      tok.kind = Tok::Int;
      tok.num = static_cast<double>(sv);
      // A value too wide for 16 bits gets '&' when none was written, so &H10000 is marked as if it
      // were &H10000&.
      tok.suffix = suffix == 0 && (v > 0xFFFF) ? '&' : suffix;
      tok.text = t.substr(k, j - k);
      k = j;
      push(std::move(tok), start);
      continue;
    }
    if (c == '"') {
      std::string s;
      size_t j = k + 1;
      for (;;) {
        // A string must close on its own line; the error points at the opening quote.
        if (j >= t.size() || t[j] == '\n' || t[j] == '\r') throw SyntaxError{line, column(start), "Expected: end of string"};
        if (t[j] == '"') {
          if (j + 1 < t.size() && t[j + 1] == '"') {
            s += '"';
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        s += t[j++];
      }
      tok.kind = Tok::Str;
      tok.text = std::move(s);
      k = j;
      push(std::move(tok), start);
      continue;
    }
    if (c == '#') {
      // A date literal #...#, or a file number sign.
      size_t j = k + 1;
      while (j < t.size() && t[j] != '#' && t[j] != '\n' && j - k < 40) ++j;
      // After "As" or a file statement's keyword it is the file number's
      // sign: "Open f For Input As #1: Close #1" holds no date.
      const auto fileSign = [&] {
        if (out.empty() || out.back().kind != Tok::Ident || out.back().suffix != 0) return false;
        // A name after a dot is a member, so obj.Print does not turn the '#' after it into a file
        // sign.
        if (out.size() >= 2 && out[out.size() - 2].kind == Tok::Op && out[out.size() - 2].text == ".") return false;
        for (const char* kw : {"As", "Close", "Print", "Write", "Input", "Get", "Put", "Seek", "Lock", "Unlock", "Width"}) {
          if (EqualsNoCase(out.back().text, kw)) return true;
        }
        return false;
      };
      if (j < t.size() && t[j] == '#' && j > k + 1 && !fileSign()) {
        std::string inner = t.substr(k + 1, j - k - 1);
        // The text must hold a '/', ':' or '-' to be taken as a date, and it is not checked
        // further here. Otherwise k has not moved, and the '#' ends up as an operator below.
        bool dateLike = inner.find('/') != std::string::npos || inner.find(':') != std::string::npos ||
                        inner.find('-') != std::string::npos;
        if (dateLike) {
          tok.kind = Tok::DateLit;
          tok.text = inner;
          k = j + 1;
          push(std::move(tok), start);
          continue;
        }
      }
    }
    if (c == ':') {
      // Tried before the plain colon, or ":=" would end the statement.
      if (k + 1 < t.size() && t[k + 1] == '=') {
        tok.kind = Tok::Op;
        tok.text = ":=";
        k += 2;
        push(std::move(tok), start);
        continue;
      }
      tok.kind = Tok::Eol;
      tok.colon = true;
      tok.text = ":";
      ++k;
      push(std::move(tok), start);
      continue;
    }
    // Pairs go before single characters, or "<=" would split in two. The spellings "=<" and "=>"
    // are stored as "<=" and ">=", so later code meets one form of each.
    static const char* const two[] = {"<>", "<=", ">=", "=<", "=>"};
    bool matched = false;
    for (const char* op : two) {
      if (t.compare(k, 2, op) == 0) {
        tok.kind = Tok::Op;
        tok.text = op;
        if (tok.text == "=<") tok.text = "<=";
        if (tok.text == "=>") tok.text = ">=";
        k += 2;
        matched = true;
        break;
      }
    }
    if (!matched) {
      if (std::string("+-*/\\^&=<>(),.;#!").find(static_cast<char>(c)) == std::string::npos) {
        throw SyntaxError{line, column(start), std::string("Invalid character")};
      }
      tok.kind = Tok::Op;
      tok.text = std::string(1, static_cast<char>(c));
      ++k;
    }
    push(std::move(tok), start);
  }
  // Pushed even when the text already ended in a line end, so the last statement is closed either
  // way; empty text gives just Eol and End.
  Token e;
  e.kind = Tok::Eol;
  push(e, t.size());
  Token end;
  end.kind = Tok::End;
  push(end, t.size());
  return out;
}

}  // namespace basic
