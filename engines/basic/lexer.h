// Tokens of a module's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace basic {

enum class Tok : uint8_t {
  End,      // end of the text
  Eol,      // line end or ':'
  Ident,    // name (with a type suffix removed: suffix kept in `suffix`)
  Int,      // integer literal (value in num)
  Float,    // floating literal
  Str,      // string literal (text in text, UTF-8)
  DateLit,  // #...# literal
  Op,       // operator or punctuation in text
};

struct Token {
  Tok kind = Tok::End;
  std::string text;   // identifier as written, operator, string contents
  double num = 0;
  char suffix = 0;    // % & ! # @ $ after a name or number
  int line = 1;       // 1-based
  int col = 1;        // 1-based, in characters
  bool lineStart = false;  // first token of a physical line
  bool colon = false;      // Eol made by ':'
};

struct SyntaxError {
  int line;
  int col;
  std::string text;
};

// Splits the text into tokens; comments (' and Rem) are dropped, line
// continuations joined. Throws SyntaxError on NUL bytes, invalid UTF-8 and
// characters that start no token.
std::vector<Token> Tokenize(const std::string& text);

}  // namespace basic
