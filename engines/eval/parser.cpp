// Lexer and recursive-descent parser of the transform language.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "engines/eval/ast.h"

namespace vennora::eval::detail {

namespace {

// The parser's depth_ counter is held to this limit; signs, exponents and for loops raise it too,
// which bounds the recursion. Level 200 passes and level 201 fails.
constexpr int kMaxDepth = 200;  // nesting of parentheses, calls and lists

enum class Tok { End, Newline, Number, Name, String, Op, Sep };

// The line and column are those of the token's first character. The text stays empty for the kinds
// not named beside it.
struct Token {
  Tok kind = Tok::End;
  std::string text;  // Name, String, Op (one or two characters)
  double number = 0;
  int line = 1;
  int column = 1;
};

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Bytes with the high bit set count as letters, so a UTF-8 name stays in one piece without being
// decoded. Columns therefore count bytes, not characters.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }
bool IsNameChar(char c) { return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

// Cuts the text into tokens that own their strings. The lexer itself only views the text and
// refers to the syntax, so both must outlive it, but the tokens may outlive all three.
class Lexer {
 public:
  Lexer(std::string_view text, const Syntax& syntax) : s_(text), syn_(syntax) {
    if (syn_.listSeparator == syn_.decimalSeparator)
      throw EvalError(0, 0, "The list separator must differ from the decimal separator");
    // A NUL would cut the text wherever it passes as a C string (titles,
    // the text kept by a context): refuse it wherever it stands.
    if (size_t nul = s_.find('\0'); nul != std::string_view::npos) {
      // No token has been read yet, so the place is counted here by the same rule as in Advance().
      int line = 1, column = 1;
      for (size_t i = 0; i < nul; ++i) {
        if (s_[i] == '\n') {
          ++line;
          column = 1;
        } else {
          ++column;
        }
      }
      throw EvalError(line, column, "The text holds a NUL character, which is not allowed");
    }
  }

  // The list ends with exactly one End token, even for an empty text; the parser relies on it to
  // stop.
  std::vector<Token> Run() {
    std::vector<Token> out;
    for (;;) {
      Token t = Next();
      out.push_back(t);
      if (t.kind == Tok::End) break;
    }
    return out;
  }

 private:
  // NUL stands for "past the end". It cannot be mistaken for a character of the text, because the
  // constructor refuses texts that hold one.
  char Peek(size_t k = 0) const { return pos_ + k < s_.size() ? s_[pos_ + k] : '\0'; }
  // The caller must know that pos_ is inside the text; there is no check here.
  void Advance() {
    if (s_[pos_] == '\n') {
      ++line_;
      col_ = 1;
    } else {
      ++col_;
    }
    ++pos_;
  }

  Token Next() {
    // Blanks and comments.
    for (;;) {
      if (pos_ >= s_.size()) break;
      // A newline is not a blank here, since it ends a statement, and a comment stops just before
      // it for the same reason. A comment character that is also the list separator stays a
      // separator.
      char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        Advance();
      } else if (syn_.commentChars.find(c) != std::string::npos && c != syn_.listSeparator) {
        while (pos_ < s_.size() && s_[pos_] != '\n') Advance();
      } else {
        break;
      }
    }
    Token t;
    t.line = line_;
    t.column = col_;
    // A fresh token has the kind End, so the end of the text needs no more than its place.
    if (pos_ >= s_.size()) return t;
    char c = s_[pos_];
    if (c == '\n') {
      Advance();
      t.kind = Tok::Newline;
      return t;
    }
    // A comma separates arguments wherever it cannot be a decimal comma, so
    // texts typed with commas also read under a semicolon list separator.
    if (c == syn_.listSeparator || (c == ',' && syn_.decimalSeparator != ',')) {
      Advance();
      t.kind = Tok::Sep;
      return t;
    }
    // A decimal separator starts a number only when a digit follows: ".5" is 0.5, while a lone "."
    // ends as an unexpected character.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == syn_.decimalSeparator && std::isdigit(static_cast<unsigned char>(Peek(1))))) {
      return LexNumber(t);
    }
    if (IsNameStart(c)) {
      // The spelling is kept as typed; keywords come out as names too, and the parser tells them
      // apart.
      size_t start = pos_;
      while (pos_ < s_.size() && IsNameChar(s_[pos_])) Advance();
      t.kind = Tok::Name;
      t.text.assign(s_.substr(start, pos_ - start));
      return t;
    }
    if (c == '"') {
      Advance();
      // There are no escapes: the text runs to the next quote on the same line. The quotes are
      // left out, and a missing one is reported at the opening quote.
      size_t start = pos_;
      while (pos_ < s_.size() && s_[pos_] != '"' && s_[pos_] != '\n') Advance();
      if (pos_ >= s_.size() || s_[pos_] != '"') throw EvalError(t.line, t.column, "Missing closing quote");
      t.kind = Tok::String;
      t.text.assign(s_.substr(start, pos_ - start));
      Advance();
      return t;
    }
    static const char* const kTwo[] = {"<=", ">=", "<>", "=="};
    // The pairs are tried before the single characters, so that the message shows "<=" whole and
    // "==" is not read as two "=" operators.
    for (const char* two : kTwo) {
      if (c == two[0] && Peek(1) == two[1])
        throw EvalError(t.line, t.column, std::string("Comparisons such as '") + two + "' are not part of the language");
    }
    if (c == '<' || c == '>')
      throw EvalError(t.line, t.column, std::string("Comparisons such as '") + c + "' are not part of the language");
    // strchr would also match the terminating NUL, but no NUL gets this far.
    if (std::strchr("+-*/^()={}", c)) {
      Advance();
      t.kind = Tok::Op;
      t.text.assign(1, c);
      return t;
    }
    char shown[8] = {c, '\0'};
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::snprintf(shown, sizeof shown, "\\x%02X", static_cast<unsigned char>(c));
    throw EvalError(t.line, t.column, std::string("Unexpected character '") + shown + "'");
  }

  Token LexNumber(Token t) {
    // Collects the number with "." and "e" whatever the syntax uses, as strtod reads it in the C
    // locale. With a decimal comma, "1,5E+3" becomes "1.5e+3", which is 1500.
    std::string buf;
    auto digits = [&] {
      while (std::isdigit(static_cast<unsigned char>(Peek()))) {
        buf += Peek();
        Advance();
      }
    };
    digits();
    // No digit has to follow the separator, so "2." reads as 2.
    if (Peek() == syn_.decimalSeparator) {
      buf += '.';
      Advance();
      digits();
    }
    // The "e" is taken only when digits follow it, with or without a sign. In "2e" or "2e+x" it is
    // left standing, and the test below reports it.
    if ((Peek() == 'e' || Peek() == 'E') &&
        (std::isdigit(static_cast<unsigned char>(Peek(1))) ||
         ((Peek(1) == '+' || Peek(1) == '-') && std::isdigit(static_cast<unsigned char>(Peek(2)))))) {
      buf += 'e';
      Advance();
      if (Peek() == '+' || Peek() == '-') {
        buf += Peek();
        Advance();
      }
      digits();
    }
    // There is no implied multiplication: "2x" is an error placed at the "x".
    if (IsNameStart(Peek())) throw EvalError(line_, col_, "Unexpected '" + std::string(1, Peek()) + "' after a number");
    errno = 0;
    t.kind = Tok::Number;
    t.number = std::strtod(buf.c_str(), nullptr);  // overflow gives infinity, as 1/0 does
    return t;
  }

  std::string_view s_;
  const Syntax& syn_;
  size_t pos_ = 0;
  int line_ = 1;
  int col_ = 1;
};

// Recursive descent over the token list, from the loosest binding to the tightest: Expr, Term,
// Unary, Power, Primary. Each of these starts on its first token and leaves i_ on the first token
// it does not use. The list must end with an End token. An error leaves depth_ raised, so a parser
// is good for one text only.
class Parser {
 public:
  Parser(std::vector<Token> toks) : t_(std::move(toks)) {}

  // Line breaks are skipped before and after the expression, but not within it, not even inside
  // parentheses.
  NodePtr ParseWholeExpression() {
    SkipNewlines();
    if (Cur().kind == Tok::End) throw EvalError(Cur().line, Cur().column, "The expression is empty");
    NodePtr e = Expr();
    SkipNewlines();
    if (Cur().kind != Tok::End) Fail("Unexpected " + Describe(Cur()) + " after the expression");
    return e;
  }

  std::vector<std::unique_ptr<Stmt>> ParseStatements() {
    std::vector<std::unique_ptr<Stmt>> out;
    StatementsUntil(out, false);
    return out;
  }

 private:
  const Token& Cur() const { return t_[i_]; }
  // Looking past the end gives the End token again.
  const Token& Ahead(size_t k) const { return t_[std::min(i_ + k, t_.size() - 1)]; }
  // Stays on the last token, so Cur() is valid however often this is called.
  void Next() {
    if (i_ + 1 < t_.size()) ++i_;
  }
  bool IsOp(const char* op) const { return Cur().kind == Tok::Op && Cur().text == op; }
  // Keywords are plain names compared without regard to case, so "FOR" and "for" are the same.
  bool IsKeyword(const Token& t, const char* kw) const { return t.kind == Tok::Name && Lower(t.text) == kw; }
  [[noreturn]] void Fail(const std::string& msg) const { throw EvalError(Cur().line, Cur().column, msg); }

  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case Tok::End: return "end of text";
      case Tok::Newline: return "end of line";
      case Tok::Number: return "number";
      case Tok::Name: return "'" + t.text + "'";
      case Tok::String: return "text \"" + t.text + "\"";
      case Tok::Op: return "'" + t.text + "'";
      case Tok::Sep: return "separator";
    }
    return "token";
  }

  void Expect(const char* op, const char* what) {
    if (!IsOp(op)) Fail(std::string("Expected ") + what + " but found " + Describe(Cur()));
    Next();
  }
  void SkipNewlines() {
    while (Cur().kind == Tok::Newline) Next();
  }
  // The end of the text serves as well as a newline, so the last line needs none.
  void EndOfStatement() {
    if (Cur().kind == Tok::Newline) {
      Next();
    } else if (Cur().kind != Tok::End) {
      Fail("Unexpected " + Describe(Cur()) + " after the statement");
    }
  }

  // Statements up to the end of the text, or up to "end for" when inLoop.
  void StatementsUntil(std::vector<std::unique_ptr<Stmt>>& out, bool inLoop) {
    for (;;) {
      SkipNewlines();
      if (Cur().kind == Tok::End) {
        if (inLoop) Fail("'end for' is missing");
        return;
      }
      // "end" is tested before Statement() can see it. Both words must stand on one line, because
      // a newline token between them is not "for".
      if (IsKeyword(Cur(), "end")) {
        if (!inLoop) Fail("'end' without a 'for'");
        Next();
        if (!IsKeyword(Cur(), "for")) Fail("Expected 'for' after 'end'");
        Next();
        EndOfStatement();
        return;
      }
      out.push_back(Statement());
    }
  }

  std::unique_ptr<Stmt> Statement() {
    auto s = std::make_unique<Stmt>();
    s->line = Cur().line;
    s->column = Cur().column;
    // Without a name after it, "for" falls through to the assignment below, where "for = 1" is
    // refused as a reserved word.
    if (IsKeyword(Cur(), "for") && Ahead(1).kind == Tok::Name) {
      // Loops and expressions share the counter: inside 10 loops an expression has 190 levels
      // left.
      if (++depth_ > kMaxDepth) Fail("Loops are nested too deeply");
      Next();
      s->kind = StmtKind::For;
      s->name = Cur().text;
      if (IsReserved(s->name)) Fail("'" + s->name + "' cannot be a loop variable");
      Next();
      Expect("=", "'='");
      s->value = Expr();
      if (!IsKeyword(Cur(), "to")) Fail("Expected 'to' but found " + Describe(Cur()));
      Next();
      s->bound = Expr();
      if (!IsKeyword(Cur(), "do")) Fail("Expected 'do' but found " + Describe(Cur()));
      Next();
      // The body starts on a new line. The end of the text passes here so that StatementsUntil()
      // can report the missing "end for".
      if (Cur().kind != Tok::Newline && Cur().kind != Tok::End) Fail("Expected the end of the line after 'do'");
      // This call also reads "end for" and the end of its line, so the loop returns without
      // calling EndOfStatement().
      StatementsUntil(s->body, true);
      --depth_;
      return s;
    }
    if (Cur().kind != Tok::Name) Fail("Expected an assignment but found " + Describe(Cur()));
    Token nameTok = Cur();
    Next();
    if (IsOp("(")) {
      // A parenthesis after the first name makes it a target, and only col and cell are accepted;
      // their arguments are kept as expressions.
      const FnInfo* f = FindFunction(nameTok.text);
      if (!f || (f->fn != Fn::Col && f->fn != Fn::Cell))
        throw EvalError(nameTok.line, nameTok.column, "Only a name, col() or cell() can be assigned to");
      Next();
      s->target = Arguments(nameTok);
      if (f->fn == Fn::Col) {
        s->kind = StmtKind::AssignCol;
        if (s->target.size() != 1 && s->target.size() != 3)
          throw EvalError(nameTok.line, nameTok.column, "col() as a target takes 1 or 3 arguments");
      } else {
        s->kind = StmtKind::AssignCell;
        if (s->target.size() != 2) throw EvalError(nameTok.line, nameTok.column, "cell() takes 2 arguments");
      }
    } else {
      if (IsReserved(nameTok.text)) throw EvalError(nameTok.line, nameTok.column, "'" + nameTok.text + "' cannot be assigned to");
      s->kind = StmtKind::AssignName;
      s->name = nameTok.text;
    }
    Expect("=", "'='");
    s->value = Expr();
    EndOfStatement();
    return s;
  }

  // Limits the height of the tree, which depth_ does not see: "1+1+1+..." is read by a loop, yet
  // each "+" puts the tree one level deeper. Functions that walk the tree recursively, such as
  // CheckStrings(), depend on this limit. The node's depth must be set before the call.
  NodePtr Checked(NodePtr n) const {
    if (n->depth > kMaxTreeDepth) throw EvalError(n->line, n->column, "The expression is too long or nested too deeply");
    return n;
  }

  static bool IsReserved(const std::string& name) {
    std::string l = Lower(name);
    return l == "for" || l == "to" || l == "do" || l == "end";
  }

  // The loop makes the operators left-associative: 10-4-3 is (10-4)-3, which is 3.
  NodePtr Expr() {
    NodePtr a = Term();
    while (IsOp("+") || IsOp("-")) {
      Op op = IsOp("+") ? Op::Add : Op::Sub;
      Next();
      a = Checked(MakeBinary(op, a, Term()));
    }
    return a;
  }

  // Left-associative as well: 8/4/2 is 1. Operands come from Unary(), so "2*-3" needs no
  // parentheses.
  NodePtr Term() {
    NodePtr a = Unary();
    while (IsOp("*") || IsOp("/")) {
      Op op = IsOp("*") ? Op::Mul : Op::Div;
      Next();
      a = Checked(MakeBinary(op, a, Unary()));
    }
    return a;
  }

  // A sign binds looser than "^", because its operand is read by Unary() and then Power(): -2^2 is
  // -(2^2), which is -4. A plus sign is checked for depth but leaves no node.
  NodePtr Unary() {
    if (IsOp("-") || IsOp("+")) {
      bool neg = IsOp("-");
      int line = Cur().line, col = Cur().column;
      if (++depth_ > kMaxDepth) Fail("The expression is nested too deeply");
      Next();
      NodePtr a = Unary();
      --depth_;
      if (!neg) return a;
      auto n = std::make_shared<Node>();
      n->op = Op::Neg;
      n->args = {a};
      // Must come after the arguments are set and before Checked(), which reads the depth.
      Measure(*n);
      n->line = line;
      n->column = col;
      return Checked(n);
    }
    return Power();
  }

  NodePtr Power() {
    NodePtr base = Primary();
    if (IsOp("^")) {
      if (++depth_ > kMaxDepth) Fail("The expression is nested too deeply");
      Next();
      // Going back through Unary() reaches Power() again, so 2^3^2 is 2^(3^2), which is 512.
      NodePtr e = Unary();  // right-associative; 2^-1 allowed
      --depth_;
      return Checked(MakeBinary(Op::Pow, base, e));
    }
    return base;
  }

  std::vector<NodePtr> Arguments(const Token& fnTok) {
    // The opening parenthesis has been read.
    std::vector<NodePtr> args;
    if (IsOp(")")) {
      Next();
      return args;
    }
    for (;;) {
      // Tested before every argument, so "(,1)", "(1,,2)" and "(1,)" are all refused; only "()"
      // gives an empty list.
      if (Cur().kind == Tok::Sep || IsOp(")")) Fail("An argument is missing");
      args.push_back(Expr());
      if (Cur().kind == Tok::Sep) {
        Next();
        continue;
      }
      if (IsOp(")")) {
        Next();
        return args;
      }
      Fail("Expected a separator or ')' in the arguments of '" + fnTok.text + "' but found " + Describe(Cur()));
    }
  }

  NodePtr Primary() {
    const Token tok = Cur();
    if (tok.kind == Tok::Number) {
      Next();
      return MakeNumber(tok.number, tok.line, tok.column);
    }
    if (tok.kind == Tok::String) {
      Next();
      auto n = std::make_shared<Node>();
      n->op = Op::String;
      n->name = tok.text;
      n->line = tok.line;
      n->column = tok.column;
      return n;
    }
    if (IsOp("(")) {
      if (++depth_ > kMaxDepth) Fail("The expression is nested too deeply");
      Next();
      NodePtr e = Expr();
      Expect(")", "')'");
      --depth_;
      return e;
    }
    if (IsOp("{")) {
      if (++depth_ > kMaxDepth) Fail("The expression is nested too deeply");
      Next();
      auto n = std::make_shared<Node>();
      n->op = Op::List;
      n->line = tok.line;
      n->column = tok.column;
      // "{}" is a valid empty list, but a separator must have an item on both sides.
      if (!IsOp("}")) {
        for (;;) {
          if (Cur().kind == Tok::Sep || IsOp("}")) Fail("A list item is missing");
          n->args.push_back(Expr());
          if (Cur().kind == Tok::Sep) {
            Next();
            continue;
          }
          if (IsOp("}")) break;
          Fail("Expected a separator or '}' in the list but found " + Describe(Cur()));
        }
      }
      // Takes the closing brace, for the empty list and the filled one alike.
      Next();
      --depth_;
      Measure(*n);
      return Checked(n);
    }
    if (tok.kind == Tok::Name) {
      // Reserved words cannot be operands. That is what lets the bounds in "for i = 1 to n do" end
      // at "to" and "do".
      if (IsReserved(tok.text)) Fail("Unexpected '" + tok.text + "'");
      Next();
      // Only a parenthesis makes a name a function; without one, the same word is read as a
      // variable.
      if (IsOp("(")) {
        const FnInfo* f = FindFunction(tok.text);
        // An entry found as Fn::Sign gets the same answer as a name that is not found, so a text
        // cannot call it.
        if (!f || f->fn == Fn::Sign) throw EvalError(tok.line, tok.column, "Unknown function '" + tok.text + "'");
        if (++depth_ > kMaxDepth) Fail("The expression is nested too deeply");
        Next();
        std::vector<NodePtr> args = Arguments(tok);
        --depth_;
        int n = static_cast<int>(args.size());
        // A negative maxArgs means there is no upper limit.
        if (n < f->minArgs || (f->maxArgs >= 0 && n > f->maxArgs)) {
          std::string want;
          if (f->minArgs == f->maxArgs)
            want = std::to_string(f->minArgs) + (f->minArgs == 1 ? " argument" : " arguments");
          else if (f->maxArgs < 0)
            want = "at least " + std::to_string(f->minArgs) + (f->minArgs == 1 ? " argument" : " arguments");
          else
            want = std::to_string(f->minArgs) + " to " + std::to_string(f->maxArgs) + " arguments";
          throw EvalError(tok.line, tok.column,
                          "'" + std::string(f->name) + "' takes " + want + ", not " + std::to_string(n));
        }
        // Looks only at the arguments themselves; a text deeper down, as in sin("a"+1), is left to
        // CheckStrings().
        for (size_t k = 0; k < args.size(); ++k) {
          if (args[k]->op == Op::String && !(f->fn == Fn::Col && k == 0 && args.size() == 1))
            throw EvalError(args[k]->line, args[k]->column, "A text is allowed only as col(\"title\")");
        }
        return Checked(MakeCall(f->fn, std::move(args), tok.line, tok.column));
      }
      return MakeName(tok.text, tok.line, tok.column);
    }
    if (tok.kind == Tok::End || tok.kind == Tok::Newline) Fail("The expression is incomplete");
    Fail("Unexpected " + Describe(tok));
  }

  std::vector<Token> t_;
  size_t i_ = 0;
  int depth_ = 0;
};

// A text may stand only as the one argument of col().
void CheckStrings(const Node& n) {
  if (n.op == Op::String) throw EvalError(n.line, n.column, "A text is allowed only as col(\"title\")");
  if (n.op == Op::Call && n.fn == Fn::Col && n.args.size() == 1 && n.args[0]->op == Op::String) return;
  for (auto& a : n.args) CheckStrings(*a);
}

}  // namespace

NodePtr ParseExpression(std::string_view text, const Syntax& syntax) {
  Parser p(Lexer(text, syntax).Run());
  NodePtr n = p.ParseWholeExpression();
  CheckStrings(*n);
  return n;
}

std::vector<std::unique_ptr<Stmt>> ParseProgram(std::string_view text, const Syntax& syntax) {
  Parser p(Lexer(text, syntax).Run());
  auto stmts = p.ParseStatements();
  // Nested loop bodies go onto this stack instead of through recursion. Statements come off last
  // first, which affects only which of several misplaced texts is reported.
  std::vector<const Stmt*> stack;
  for (auto& s : stmts) stack.push_back(s.get());
  while (!stack.empty()) {
    const Stmt* s = stack.back();
    stack.pop_back();
    if (s->value) CheckStrings(*s->value);
    if (s->bound) CheckStrings(*s->bound);
    // The title of col("title") = ... is a bare text node in the target, with no call node around
    // it, so CheckStrings() would refuse it. With three arguments no text is allowed.
    bool titled = s->kind == StmtKind::AssignCol && s->target.size() == 1 && s->target[0]->op == Op::String;
    if (!titled)
      for (auto& t : s->target) CheckStrings(*t);
    for (auto& b : s->body) stack.push_back(b.get());
  }
  return stmts;
}

}  // namespace vennora::eval::detail
