// The compiler: tokens to the instruction array of program.h, in one pass
// per procedure after a first pass that collects every procedure's header
// (so calls may come before the procedure they call).
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engines/basic/lexer.h"
#include "engines/basic/program.h"

namespace basic {

namespace {

// Folds A to Z and leaves other bytes as they are, so UTF-8 text is not damaged, but accented
// letters still differ by case. The name maps are keyed by this form.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// A name without a suffix falls to the default and is a Variant, which is also the type of
// undeclared variables.
T SuffixType(char suffix) {
  switch (suffix) {
    case '%': return T::Integer;
    case '&': return T::Long;
    case '!': return T::Single;
    case '#': return T::Double;
    case '@': return T::Currency;
    case '$': return T::String;
    default: return T::Variant;
  }
}

// Limits depth_, which Block, Expression, Not and unary minus share: an expression inside nested
// blocks starts from the depth those blocks have used. Input nested too deeply then ends in a
// syntax error before the recursion exhausts the stack.
constexpr int kMaxNesting = 200;
// Instruction fields are 16 bits wide: slots and counts stay well below.
constexpr size_t kMaxLocals = 60000;
constexpr size_t kMaxArguments = 1000;

// A slot in either the procedure's own table or the module's. A Static local has global set
// although its name stands in locals_, so the flag tells where the value lives, not where the name
// is visible.
struct Var {
  int32_t slot;
  bool global;
  bool isConst = false;
};

// One argument compiled into a buffer of its own, so that it can be moved to its parameter's
// position, turned into a reference or emitted a second time. This works because expression code
// contains no jumps and so does not depend on its address.
struct ArgCode {
  std::vector<Instr> code;
  std::string name;  // named argument, "" for positional
  bool missing = false;
};

// Works over one token array with a cursor, pos_. CollectProcedures fills the tables of
// procedures, classes and user-defined types; then Run goes over the tokens again and emits
// instructions through code_, which points at the program, at the start-up code or at an
// argument's buffer. Forward jumps are emitted with target 0 and patched once the target address
// is known.
class Compiler {
 public:
  Compiler(const std::string& text, NameResolver& resolver) : toks_(Tokenize(text)), resolver_(resolver) {}

  // The first pass must be finished before any code is emitted, since calls, New and user-defined
  // types look up its tables. The start-up code is collected in init_ while the module is read and
  // is appended behind the last procedure.
  Program Run() {
    CollectProcedures();
    code_ = &P.code;
    // Module level: declarations, then procedures.
    pos_ = 0;
    // Counts procedures in the order the first pass stored them. Both passes have to recognise the
    // same headers, or a body would be compiled into another procedure's entry.
    size_t procIndex = 0;
    while (Peek().kind != Tok::End) {
      if (BlankOrProcedure(procIndex)) continue;
      if (AtKw("class") && Peek(1).kind == Tok::Ident) {
        ClassBlock(procIndex);
        continue;
      }
      ModuleStatement();
    }
    // Start-up code begins behind the last procedure's Ret and ends with a Ret of its own.
    P.initEntry = P.code.size();
    // The declarations' places go after the statements' (which link to one
    // another in order).
    for (Instr& in : init_) {
      // At instructions hold an index into initWhere_, which is about to follow the statements'
      // places. With 40 statement places, index 2 becomes 42. The shift has to come before the
      // insert below, which changes the size it uses.
      if (in.op == Opc::At) in.a += static_cast<int32_t>(P.where.size());
    }
    P.where.insert(P.where.end(), initWhere_.begin(), initWhere_.end());
    // The block can be moved here as it stands, because SkipWhenMade emits its jump only into
    // P.code: init_ holds no jump targets that would need moving.
    P.code.insert(P.code.end(), init_.begin(), init_.end());
    Emit(Opc::Ret);
    // These tables run parallel, with one entry for each module slot.
    P.globalTypes.resize(globalCount_, T::Variant);
    P.globalLengths.resize(globalCount_, 0);
    P.globalNames.resize(globalCount_);
    P.globalArrays.resize(globalCount_);
    P.globalPerObject.resize(globalCount_, 0);
    // P is a member, so it needs the explicit move. The compiler object is used up afterwards.
    return std::move(P);
  }

 private:
  // ---- tokens ----
  const Token& Peek(size_t ahead = 0) const { return toks_[std::min(pos_ + ahead, toks_.size() - 1)]; }
  // Reading beyond the end keeps giving the last token, although pos_ goes on growing. References
  // to tokens stay valid for the whole compilation, as toks_ is not changed after construction;
  // many callers hold one across further reading.
  const Token& Next() { return toks_[std::min(pos_++, toks_.size() - 1)]; }
  // Keywords reach the compiler as ordinary identifiers. One with a type suffix is not a keyword,
  // so a name such as next$ remains usable. The word passed in must be lower case.
  bool IsKw(const Token& t, const char* kw) const { return t.kind == Tok::Ident && t.suffix == 0 && Lower(t.text) == kw; }
  bool AtKw(const char* kw, size_t ahead = 0) const { return IsKw(Peek(ahead), kw); }
  bool AtOp(const char* op, size_t ahead = 0) const { return Peek(ahead).kind == Tok::Op && Peek(ahead).text == op; }
  bool AcceptKw(const char* kw) {
    if (!AtKw(kw)) return false;
    ++pos_;
    return true;
  }
  bool AcceptOp(const char* op) {
    if (!AtOp(op)) return false;
    ++pos_;
    return true;
  }
  // Reports the current token's place. Where the fault lies in a token already read, the callers
  // throw a SyntaxError with that token's place instead.
  [[noreturn]] void Error(const std::string& what) const {
    const Token& t = Peek();
    throw SyntaxError{t.line, t.col, what};
  }
  [[noreturn]] void Expected(const std::string& what) const { Error("Expected: " + what); }
  void ExpectKw(const char* kw) {
    if (!AcceptKw(kw)) Expected(kw);
  }
  void ExpectOp(const char* op) {
    if (!AcceptOp(op)) Expected(op);
  }
  std::string ExpectIdent() {
    if (Peek().kind != Tok::Ident) Expected("identifier");
    return Next().text;
  }
  // Else ends a statement only inside a single-line If; elsewhere it is left to be handled as a
  // word of its own.
  bool AtEos() const { return Peek().kind == Tok::Eol || Peek().kind == Tok::End || (singleLineIf_ > 0 && AtKw("else")); }
  // Takes at most one line end. At the end of the text, or before the Else of a single-line If,
  // nothing is consumed and the caller sees that token next.
  void EndStatement() {
    if (!AtEos()) Expected("end of statement");
    if (Peek().kind == Tok::Eol) ++pos_;
  }

  // ---- emission ----
  size_t Emit(Opc op, int32_t a = 0, uint8_t b = 0, uint16_t c = 0) {
    code_->push_back(Instr{op, b, c, a});
    return code_->size() - 1;
  }
  size_t Here() const { return code_->size(); }
  // A binary operator; a right operand that is one constant or one variable
  // is folded into the operator's instruction.
  void EmitBin(Op op) {
    // Needs a right operand already emitted. For x + 1 the code is a load of x and a constant; the
    // constant's instruction is rewritten to BinK with Add, so two instructions remain instead of
    // three. For a variable, its flags move to another field because the operator takes their
    // place.
    Instr& last = code_->back();
    if (last.op == Opc::PushK) {
      last = Instr{Opc::BinK, static_cast<uint8_t>(op), 0, last.a};
    } else if (last.op == Opc::Ld) {
      last = Instr{Opc::BinL, static_cast<uint8_t>(op), last.b, last.a};
    } else {
      Emit(Opc::Bin, 0, static_cast<uint8_t>(op));
    }
  }
  // Adds an entry even when an equal constant exists, unlike Name, which shares entries spelt
  // alike.
  int32_t Const(Value v) {
    P.consts.push_back(std::move(v));
    return static_cast<int32_t>(P.consts.size() - 1);
  }
  // Shared by exact spelling: "Item" and "item" get separate entries.
  int32_t Name(const std::string& n) {
    auto it = nameIds_.find(n);
    if (it != nameIds_.end()) return it->second;
    P.names.push_back(n);
    return nameIds_[n] = static_cast<int32_t>(P.names.size() - 1);
  }
  // Marks the start-up code of the declaration (or Enum member) at the
  // current token, so that an error in it (a constant's overflow, bounds out
  // of order) names its line.
  void InitAt() {
    // The index counts within initWhere_ alone; Run shifts it when the two tables are joined.
    const Token& t = Peek();
    initWhere_.push_back({t.line, t.col, -1, lineNumber_});
    init_.push_back(Instr{Opc::At, 0, 0, static_cast<int32_t>(initWhere_.size() - 1)});
  }

  // Starts a statement: its place is recorded and a Stmt instruction refers to it. The place
  // before it, if its next is still -1, is given this address first. Statement and Assignment set
  // next themselves where a statement ends, so this link serves the openings of blocks.
  void Stmt() {
    const Token& t = Peek();
    if (!P.where.empty() && P.where.back().next < 0 && code_ == &P.code) P.where.back().next = static_cast<int32_t>(Here());
    P.where.push_back({t.line, t.col, -1, lineNumber_});
    Emit(Opc::Stmt, static_cast<int32_t>(P.where.size() - 1));
  }

  // ---- pass 1: procedure headers ----
  bool AtProcedureHeader() const {
    // Looks ahead without moving pos_. Property counts only with Get, Let or Set behind it, and
    // Static only when Sub, Function or Property follows, so "Static n" is not taken for a header.
    size_t k = 0;
    while (AtKw("public", k) || AtKw("private", k) || AtKw("friend", k) || AtKw("static", k)) ++k;
    return AtKw("sub", k) || AtKw("function", k) || (AtKw("property", k) && (AtKw("get", k + 1) || AtKw("let", k + 1) || AtKw("set", k + 1)));
  }

  // Walks the tokens once and stops at the starts of classes, fields, procedures and Type blocks;
  // procedure bodies are passed over token by token. The indices given out here, in P.procs and
  // P.classes, are the ones the second pass puts into the instructions.
  void CollectProcedures() {
    pos_ = 0;
    bool inProc = false;
    while (Peek().kind != Tok::End) {
      // A colon makes an Eol token as well, so a declaration after a colon is recognised too.
      const bool statementStart = pos_ == 0 || toks_[pos_ - 1].kind == Tok::Eol;
      if (statementStart && !inProc && curClass_ < 0 && AtKw("class") && Peek(1).kind == Tok::Ident) {
        ++pos_;
        const Token& nameTok = Peek();
        const std::string name = ExpectIdent();
        // The name is checked against the classes and the user-defined types read so far.
        if (classesByName_.count(Lower(name)) || RecordIndex(name) >= 0)
          throw SyntaxError{nameTok.line, nameTok.col, "Ambiguous name detected: " + name};
        curClass_ = static_cast<int>(P.classes.size());
        classesByName_[Lower(name)] = curClass_;
        P.classes.push_back(ClassType{name, {}, {}, -1});
        continue;
      }
      if (statementStart && !inProc && curClass_ >= 0) {
        if (AtKw("end") && AtKw("class", 1)) {
          curClass_ = -1;
          pos_ += 2;
          continue;
        }
        // The header test goes first, because Public and Private may open a procedure as well as a
        // field.
        if (!AtProcedureHeader() && ClassFields()) continue;
      }
      if (statementStart && !inProc && AtProcedureHeader()) {
        Proc p;
        p.line = Peek().line;
        p.cls = curClass_;
        // The modifiers may come in any order and may repeat.
        while (AtKw("public") || AtKw("private") || AtKw("friend") || AtKw("static")) {
          if (AtKw("private")) p.isPrivate = true;
          if (AtKw("static")) p.isStatic = true;
          ++pos_;
        }
        if (AcceptKw("sub")) p.kind = ProcKind::Sub;
        else if (AcceptKw("function")) p.kind = ProcKind::Function;
        else {
          ExpectKw("property");
          if (AcceptKw("get")) p.kind = ProcKind::PropertyGet;
          else if (AcceptKw("let")) p.kind = ProcKind::PropertyLet;
          else { ExpectKw("set"); p.kind = ProcKind::PropertySet; }
        }
        const Token& nameTok = Peek();
        p.name = ExpectIdent();
        p.retType = SuffixType(nameTok.suffix);
        if (AcceptOp("(")) {
          if (!AcceptOp(")")) {
            do {
              p.params.push_back(ParseParam());
              // An object type may be a user-defined type declared further on.
              if (p.params.back().type == T::Object && !p.params.back().record) {
                // The index P.procs.size() is the one this procedure gets when it is stored
                // further down. The type name is kept because the Type block may not have been
                // read yet; the end of the pass settles it.
                laterParamTypes_.push_back({P.procs.size(), p.params.size() - 1, lastTypeName_});
              }
            } while (AcceptOp(","));
            ExpectOp(")");
          }
        }
        if (AcceptKw("as")) {
          p.retType = ParseType("A function cannot return a fixed-length string");
          // As T(): the result is an array, kept in a Variant.
          if (AcceptOp("(")) {
            ExpectOp(")");
            p.retType = T::Variant;
          } else if (p.retType == T::Object) {
            // Perhaps a user-defined type, declared before or after.
            retTypeNames_[P.procs.size()] = lastTypeName_;
          }
        }
        for (const Proc& q : P.procs) {
          // An earlier Sub or Function refuses any second procedure of its name in the same class
          // or module. An earlier property procedure refuses only one of its own kind, so Get, Let
          // and Set can share a name.
          if (q.cls == p.cls && Lower(q.name) == Lower(p.name) && (q.kind == p.kind || (q.kind != ProcKind::PropertyGet && q.kind != ProcKind::PropertyLet && q.kind != ProcKind::PropertySet))) {
            throw SyntaxError{nameTok.line, nameTok.col, "Ambiguous name detected: " + p.name};
          }
        }
        const int id = static_cast<int>(P.procs.size());
        if (p.cls >= 0) {
          ClassType& c = P.classes[static_cast<size_t>(p.cls)];
          if (FieldIndex(c, p.name) >= 0) throw SyntaxError{nameTok.line, nameTok.col, "Ambiguous name detected: " + p.name};
          // A list, since the Get, Let and Set of one property are stored under the same name.
          c.methods[Lower(p.name)].push_back(id);
          const std::string lower = Lower(p.name);
          // These two are entered in the class itself, apart from its methods. They take no
          // arguments, so a Function or a parameter list is refused here.
          if (lower == "class_initialize" || lower == "class_terminate") {
            if (p.kind != ProcKind::Sub || !p.params.empty())
              throw SyntaxError{nameTok.line, nameTok.col, p.name + " must be a Sub without arguments"};
            (lower == "class_initialize" ? c.initialize : c.terminate) = id;
          }
        } else {
          procsByName_[Lower(p.name)].push_back(id);
        }
        P.procs.push_back(std::move(p));
        // From here on only the End that closes a procedure is looked for, so nothing inside the
        // body can be mistaken for a declaration.
        inProc = true;
        continue;
      }
      if (statementStart && !inProc) {
        size_t k = 0;
        while (AtKw("public", k) || AtKw("private", k)) ++k;
        // User-defined types are read in this pass so that the second one knows their indices
        // wherever they stand in the module.
        if (AtKw("type", k) && Peek(k + 1).kind == Tok::Ident) {
          pos_ += k + 1;
          TypeBlock();
          continue;
        }
      }
      if (statementStart && inProc && AtKw("end") && (AtKw("sub", 1) || AtKw("function", 1) || AtKw("property", 1))) {
        // The End words are skipped as plain tokens; the next statement start may be a declaration
        // again.
        inProc = false;
      }
      ++pos_;
    }
    if (curClass_ >= 0) Expected("End Class");
    // By now every Type block is known, and names still unknown leave the parameter an ordinary
    // object.
    for (const auto& [proc, param, name] : laterParamTypes_) P.procs[proc].params[param].record = RecordIndex(name) >= 0;
  }

  // ---- classes ----
  static int FieldIndex(const ClassType& c, const std::string& name) {
    for (size_t k = 0; k < c.fields.size(); ++k)
      if (Lower(c.fields[k].name) == Lower(name)) return static_cast<int>(k);
    return -1;
  }

  // A field declaration of the class being read (Dim, Private or Public
  // a [As T], b ...); false when the statement is none.
  bool ClassFields() {
    // Looks ahead first: until the statement is known to be a field declaration, pos_ stays put
    // and the caller can try something else.
    size_t k = 0;
    // Dim and Private give a private field. One Public before the list makes all names in it
    // public.
    bool isPrivate = true;
    while (AtKw("public", k) || AtKw("private", k) || AtKw("dim", k)) {
      if (AtKw("public", k)) isPrivate = false;
      ++k;
    }
    if (k == 0 || Peek(k).kind != Tok::Ident || AtKw("const", k) || AtKw("type", k) || AtKw("enum", k) ||
        AtKw("declare", k))
      return false;
    pos_ += k;
    ClassType& c = P.classes[static_cast<size_t>(curClass_)];
    do {
      const Token& t = Peek();
      const std::string name = ExpectIdent();
      T type = SuffixType(t.suffix);
      // ParseType sets the length, but a field without As does not call it; without this reset it
      // would take over the length of the field before.
      lastLength_ = 0;
      if (AtOp("(")) Error("A class's field cannot be an array: declare it As Variant and put an array in it");
      if (AcceptKw("as")) {
        if (AtKw("new")) Error("A class's field cannot be As New: Set it in Class_Initialize");
        type = ParseType();
      }
      if (FieldIndex(c, name) >= 0) throw SyntaxError{t.line, t.col, "Duplicate declaration in current scope"};
      c.fields.push_back(ClassField{name, type, isPrivate, lastLength_});
    } while (AcceptOp(","));
    return true;
  }

  // A blank line, or a procedure (compiled): true when it was one.
  bool BlankOrProcedure(size_t& procIndex) {
    // Gives false without having moved, so that the caller can try the token as something else.
    if (Peek().kind == Tok::Eol) {
      ++pos_;
      return true;
    }
    if (!AtProcedureHeader()) return false;
    CompileProcedure(P.procs[procIndex++]);
    return true;
  }

  // Class Name ... End Class in the second pass: its procedures compiled,
  // its fields (read in the first pass) skipped.
  void ClassBlock(size_t& procIndex) {
    // Skips Class and its name. The loop then runs to End Class, compiling procedures with the
    // same running index as the module level does.
    pos_ += 2;
    EndStatement();
    while (!(AtKw("end") && AtKw("class", 1))) {
      if (Peek().kind == Tok::End) Expected("End Class");
      if (BlankOrProcedure(procIndex)) continue;
      // Field lines were checked and stored by ClassFields in the first pass, so they are skipped
      // to the end of the statement here.
      if (!(AtKw("dim") || AtKw("public") || AtKw("private"))) Error("Only declarations may stand outside a procedure");
      while (!AtEos()) ++pos_;
      EndStatement();
    }
    pos_ += 2;
    EndStatement();
  }

  // A name a class procedure reaches through Me: a field or procedure of
  // its class that no local variable (or the function's result) hides.
  bool IsOwnMember(const Token& t) const {
    // Expects t to be the current token, since it looks at the one behind it. Inside a function
    // the bare name means its result variable, but with "(" behind it the name is a member again,
    // so that a method can call itself.
    if (cur_ == nullptr || cur_->cls < 0 || t.kind != Tok::Ident) return false;
    const std::string l = Lower(t.text);
    if (locals_.count(l) || (l == retName_ && !AtOp("(", 1))) return false;
    const ClassType& c = P.classes[static_cast<size_t>(cur_->cls)];
    return FieldIndex(c, t.text) >= 0 || c.methods.count(l) != 0;
  }

  // Reads one parameter in the first pass. ByVal and ByRef overwrite each other, the last one
  // winning; without either the default of Param holds.
  Param ParseParam() {
    Param p;
    for (;;) {
      if (AcceptKw("optional")) p.optional = true;
      else if (AcceptKw("byval")) p.byRef = false;
      else if (AcceptKw("byref")) p.byRef = true;
      else if (AcceptKw("paramarray")) p.paramArray = true;
      else break;
    }
    const Token& t = Peek();
    p.name = ExpectIdent();
    p.type = SuffixType(t.suffix);
    if (AcceptOp("(")) {
      ExpectOp(")");
      p.isArray = true;
    }
    if (AcceptKw("as")) {
      p.type = ParseType("A parameter cannot be a fixed-length string");
      // lastTypeName_ belongs to the ParseType call just made and has to be read before another
      // one replaces it.
      p.record = RecordIndex(lastTypeName_) >= 0;
    }
    if (AcceptOp("=")) {
      p.def = ConstantExpression();
      p.hasDefault = true;
    }
    return p;
  }

  // A constant for a default value: a literal, a named constant, negated.
  Value ConstantExpression() {
    // Each minus toggles the sign, so - - 5 is 5. Of the named constants only those of resolver_
    // are found: a Const of the module gets its value from start-up code, which has not run when
    // the header is read.
    bool negate = false;
    while (AcceptOp("-")) negate = !negate;
    const Token& t = Next();
    Value v;
    switch (t.kind) {
      case Tok::Int: v = Literal(t); break;
      case Tok::Float: v = Value::Dbl(t.num); break;
      case Tok::Str: v = Value::Utf8(t.text); break;
      case Tok::Ident: {
        const std::string l = Lower(t.text);
        if (l == "true") v = Value::Bool(true);
        else if (l == "false") v = Value::Bool(false);
        else if (l == "nothing") v = Value::Obj(nullptr);
        else if (l == "empty") v = Value();
        else if (l == "null") v = Value::NullValue();
        else if (!resolver_.Constant(t.text, v)) throw SyntaxError{t.line, t.col, "Constant expression required"};
        break;
      }
      default: throw SyntaxError{t.line, t.col, "Constant expression required"};
    }
    return negate ? Negate(v) : v;
  }

  // A Currency literal, read from its digits when it has no exponent.
  Value CurrencyLiteral(const Token& t) {
    // Plain digits are converted from the text, because going through a Double could round a long
    // Currency amount. With an exponent the Double is used.
    const bool plain = t.text.find_first_not_of("0123456789.") == std::string::npos;
    try {
      return Value::Int(ToCurrency(plain ? Value::Utf8(t.text) : Value::Dbl(t.num)), T::Currency);
    } catch (const BasicError& e) {
      // An amount outside Currency's range becomes a syntax error at the literal instead of a
      // run-time error.
      throw SyntaxError{t.line, t.col, e.text};
    }
  }

  Value Literal(const Token& t) {
    if (t.kind == Tok::Float) {
      if (t.suffix == '!') return Value::Dbl(static_cast<float>(t.num), T::Single);
      if (t.suffix == '@') return CurrencyLiteral(t);
      return Value::Dbl(t.num);
    }
    // The sign is not part of the literal. For -32768 the literal 32768 is beyond 32767 and
    // becomes a Long, and the minus is applied to that.
    const double n = t.num;
    if (t.suffix == '#') return Value::Dbl(n);
    if (t.suffix == '!') return Value::Dbl(static_cast<float>(n), T::Single);
    if (t.suffix == '@') return CurrencyLiteral(t);
    if (t.suffix == '&') {
      if (n > 2147483647.0) throw SyntaxError{t.line, t.col, "Overflow"};
      return Value::Int(static_cast<int64_t>(n), T::Long);
    }
    if (t.suffix == '%') {
      if (n > 32767) throw SyntaxError{t.line, t.col, "Overflow"};
      return Value::Int(static_cast<int64_t>(n), T::Integer);
    }
    // Without a suffix the narrowest type that holds the number is chosen: 100 is an Integer,
    // 40000 a Long, 3000000000 a Double.
    if (n >= -32768 && n <= 32767) return Value::Int(static_cast<int64_t>(n), T::Integer);
    if (n >= -2147483648.0 && n <= 2147483647.0) return Value::Int(static_cast<int64_t>(n), T::Long);
    return Value::Dbl(n);
  }

  // A type after As. fixedRefused: where a String * n may not stand, the
  // error it gives.
  T ParseType(const char* fixedRefused = nullptr) {
    // Besides the type it leaves the name in lastTypeName_ and the n of String * n in lastLength_.
    // The next call overwrites both, so callers read them at once.
    const Token& t = Peek();
    lastLength_ = 0;
    if (AcceptKw("new")) {
      lastTypeName_ = Peek().text;
      ExpectIdent();
      return T::Object;
    }
    lastTypeName_ = Peek().text;
    const std::string n = Lower(ExpectIdent());
    // A qualified type name (Library.Type) is an object type.
    while (AcceptOp(".")) ExpectIdent();
    if (n == "integer") return T::Integer;
    if (n == "long") return T::Long;
    if (n == "single") return T::Single;
    if (n == "double") return T::Double;
    if (n == "currency") return T::Currency;
    if (n == "string") {
      if (AcceptOp("*")) {
        if (fixedRefused != nullptr) throw SyntaxError{t.line, t.col, fixedRefused};
        if (Peek().kind != Tok::Int) Expected("number");
        const double n = Next().num;
        if (n < 1 || n > 65526) Error("A fixed-length string holds 1 to 65526 characters");
        lastLength_ = static_cast<int32_t>(n);
      }
      return T::String;
    }
    if (n == "boolean") return T::Boolean;
    if (n == "date") return T::Date;
    if (n == "byte") return T::Byte;
    if (n == "variant" || n == "any") return T::Variant;
    // A name that is no basic type, be it a class, a user-defined type or unknown, comes out as
    // Object. Callers that care look lastTypeName_ up themselves.
    return T::Object;
  }

  // ---- scopes ----
  int32_t NewLocal(T type, const std::string& name = {}) {
    // Adds a slot to four tables that run parallel. Slots are not reused within a procedure, so
    // every hidden variable adds to the count. Without a name the slot cannot be reached from the
    // program's text.
    if (cur_->slotTypes.size() >= kMaxLocals) Error("Too many local variables");
    cur_->slotTypes.push_back(type);
    cur_->slotLengths.push_back(0);
    cur_->slotNames.push_back(name);
    cur_->fixedArrays.emplace_back();
    const int32_t slot = static_cast<int32_t>(cur_->slotTypes.size() - 1);
    if (!name.empty()) locals_[Lower(name)] = Var{slot, false};
    return slot;
  }
  // A variable the procedure uses without declaring it; a Static
  // procedure keeps it between calls.
  Var ImplicitVar(T type, const std::string& name) {
    // Gives the variable the scope a Dim would give it at this place.
    if (!cur_->isStatic) return Var{NewLocal(type, name), false};
    const Var v{NewStatic(type, name), true};
    locals_[Lower(name)] = v;
    return v;
  }
  // A static local of the procedure being compiled: one for the run, or one
  // for each object in a class's procedure.
  int32_t NewStatic(T type, const std::string& name) {
    // The value lives in a module slot, while the name is entered in locals_ by the caller, so
    // that other procedures cannot see it.
    const int32_t slot = NewGlobal(type, name);
    if (cur_->cls >= 0) P.globalPerObject[static_cast<size_t>(slot)] = 1;
    return slot;
  }
  int32_t NewGlobal(T type, const std::string& name) {
    // The other tables are extended together with the types, so that a slot number is valid in
    // each of them as soon as it is given out.
    const int32_t slot = globalCount_++;
    P.globalTypes.resize(globalCount_, T::Variant);
    P.globalLengths.resize(globalCount_, 0);
    P.globalNames.resize(globalCount_);
    P.globalArrays.resize(globalCount_);
    P.globalPerObject.resize(globalCount_, 0);
    P.globalTypes[slot] = type;
    P.globalNames[slot] = name;
    return slot;
  }
  T SlotType(const Var& v) const { return v.global ? P.globalTypes[v.slot] : cur_->slotTypes[v.slot]; }
  // n of a String * n variable, else 0.
  int32_t TextLength(const Var& v) const {
    if (v.global) return P.globalLengths[static_cast<size_t>(v.slot)];
    return cur_ != nullptr ? cur_->slotLengths[static_cast<size_t>(v.slot)] : 0;
  }
  // Bit 1 marks a module slot and bit 2 a Variant: a module Variant gives 3, a local Integer 0.
  // Other code tests bit 1 to tell the two slot tables apart.
  uint8_t VarFlags(const Var& v) const { return static_cast<uint8_t>((v.global ? 1 : 0) | (SlotType(v) == T::Variant ? 2 : 0)); }

  const Var* FindVar(const std::string& name) const {
    // Locals come first and so hide module variables. The pointer leads into a std::map and
    // survives later insertions, but locals_ is cleared when the next procedure begins.
    const std::string l = Lower(name);
    if (cur_ != nullptr) {
      auto it = locals_.find(l);
      if (it != locals_.end()) return &it->second;
    }
    auto it = globals_.find(l);
    if (it != globals_.end()) return &it->second;
    return nullptr;
  }

  // Chooses among procedures of one name: a Property Set for forSet, a Let for forPut, otherwise a
  // Sub, Function or Property Get. A plain search that finds only Let or Set gives the first of
  // them, so the name still counts as a procedure; a search for storing gives -1.
  int FindProc(const std::string& name, bool forPut = false, bool forSet = false) const {
    auto it = procsByName_.find(Lower(name));
    if (it == procsByName_.end()) return -1;
    for (int id : it->second) {
      const ProcKind k = P.procs[id].kind;
      if (forSet && k == ProcKind::PropertySet) return id;
      if (forPut && !forSet && k == ProcKind::PropertyLet) return id;
      if (!forPut && !forSet && k != ProcKind::PropertyLet && k != ProcKind::PropertySet) return id;
    }
    return forPut || forSet ? -1 : it->second.front();
  }

  // ---- module level ----
  void ModuleStatement() {
    if (AcceptKw("option")) {
      // Takes effect for the code compiled after it, since explicit_ is consulted when a name is
      // met.
      if (AcceptKw("explicit")) explicit_ = true;
      else if (AcceptKw("compare")) {
        if (AcceptKw("text")) P.compareText = true;
        else if (AcceptKw("binary")) P.compareText = false;
        else Expected("Text or Binary");
      } else if (AcceptKw("base")) {
        if (Peek().kind != Tok::Int || (Peek().num != 0 && Peek().num != 1)) Expected("0 or 1");
        // DimensionBounds puts this value into the code as a constant, so it holds for the arrays
        // declared further down.
        P.optionBase = static_cast<int>(Next().num);
      } else if (AcceptKw("private")) {
        ExpectKw("module");
      } else {
        Expected("Explicit, Compare, Base or Private");
      }
      EndStatement();
      return;
    }
    {
      // Access words are only looked past here, since the declarations below read them again.
      size_t k = 0;
      while (AtKw("public", k) || AtKw("private", k) || AtKw("global", k)) ++k;
      if (AtKw("declare", k)) {
        pos_ += k;
        Error("Declare is not supported: a macro cannot call into native libraries");
      }
      if (AtKw("enum", k)) {
        pos_ += k + 1;
        EnumBlock();
        return;
      }
      if (AtKw("type", k)) {
        // Read in the first pass; skipped here.
        while (!(AtKw("end") && AtKw("type", 1)) && Peek().kind != Tok::End) ++pos_;
        // Steps over End Type.
        pos_ += 2;
        EndStatement();
        return;
      }
    }
    // Const may stand first or behind one access word. It has to be known before the loop below
    // swallows those words.
    const bool isConst = AtKw("const") || ((AtKw("public") || AtKw("private") || AtKw("global")) && AtKw("const", 1));
    if (AtKw("dim") || AtKw("public") || AtKw("private") || AtKw("global") || AtKw("const")) {
      std::vector<Instr>* saved = code_;
      // The place is taken while the first word is current, and the At instruction goes in ahead
      // of the declaration's own code.
      InitAt();
      // Module variables have no statement that is run in passing, so what they need is collected
      // as start-up code. code_ must be put back, or the next procedure would be emitted there.
      code_ = &init_;
      while (AtKw("public") || AtKw("private") || AtKw("global") || AtKw("dim")) ++pos_;
      if (isConst) {
        ExpectKw("const");
        ConstDeclarations();
      } else {
        Declarations(false);
      }
      code_ = saved;
      EndStatement();
      return;
    }
    Error("Only declarations may stand outside a procedure");
  }

  // Enum Name / member [= value] ... / End Enum: module constants (Long),
  // each one more than the one before unless given.
  void EnumBlock() {
    ExpectIdent();
    EndStatement();
    std::vector<Instr>* saved = code_;
    code_ = &init_;
    // For A, B = 5, C the values are 0, 5 and 6: C loads the slot of B and adds 1. The sum is made
    // by start-up code rather than now, because a given value may be an expression.
    const Var* previous = nullptr;
    for (;;) {
      while (Peek().kind == Tok::Eol) ++pos_;
      if (Peek().kind == Tok::End) Expected("End Enum");
      if (AcceptKw("end")) {
        ExpectKw("enum");
        break;
      }
      InitAt();
      const Token& t = Peek();
      const std::string name = ExpectIdent();
      // Members share the names of the module's variables, not a scope of the Enum.
      if (globals_.count(Lower(name))) throw SyntaxError{t.line, t.col, "Duplicate declaration in current scope"};
      Var v{NewGlobal(T::Long, name), true, true};
      if (AcceptOp("=")) {
        Expression();
      } else if (previous != nullptr) {
        Emit(Opc::Ld, previous->slot, VarFlags(*previous));
        Emit(Opc::PushK, Const(Value::Int(1)));
        EmitBin(Op::Add);
      } else {
        Emit(Opc::PushK, Const(Value::Int(0)));
      }
      Emit(Opc::St, v.slot, VarFlags(v));
      // Entered after its value has been compiled, so a member that names itself is refused as not
      // defined.
      globals_[Lower(name)] = v;
      // The address stays good while further members are added, since a std::map does not move its
      // elements.
      previous = &globals_[Lower(name)];
      EndStatement();
    }
    code_ = saved;
    EndStatement();
  }

  // Type Name / field [As type] ... / End Type (read in the first pass).
  void TypeBlock() {
    // Called from the first pass. The type is added to P.records only at its end.
    RecordType r;
    const Token& nameTok = Peek();
    r.name = ExpectIdent();
    for (const RecordType& other : P.records)
      if (Lower(other.name) == Lower(r.name)) throw SyntaxError{nameTok.line, nameTok.col, "Ambiguous name detected: " + r.name};
    EndStatement();
    for (;;) {
      while (Peek().kind == Tok::Eol) ++pos_;
      if (Peek().kind == Tok::End) Expected("End Type");
      if (AcceptKw("end")) {
        ExpectKw("type");
        break;
      }
      const Token& t = Peek();
      RecordField f;
      f.name = ExpectIdent();
      f.type = SuffixType(t.suffix);
      if (AtOp("(")) Error("Arrays in user-defined types are not supported");
      if (AcceptKw("as")) {
        f.type = ParseType();
        // Finds the types read before this one. As the type itself is not yet stored, a field of
        // its own type gets -1 and no endless nesting can arise.
        f.record = RecordIndex(lastTypeName_);
        f.length = lastLength_;
      }
      for (const RecordField& g : r.fields)
        if (Lower(g.name) == Lower(f.name)) throw SyntaxError{t.line, t.col, "Duplicate declaration in current scope"};
      r.fields.push_back(f);
      EndStatement();
    }
    if (r.fields.empty()) throw SyntaxError{nameTok.line, nameTok.col, "A type needs at least one member"};
    P.records.push_back(std::move(r));
  }

  // A linear search without regard to case; -1 when there is no such type.
  int RecordIndex(const std::string& name) const {
    for (size_t k = 0; k < P.records.size(); ++k)
      if (Lower(P.records[k].name) == Lower(name)) return static_cast<int>(k);
    return -1;
  }

  // A new value of the user-defined type into the variable.
  void EmitNewRecord(const Var& v, int record) {
    // The entry in recordVars_ makes later plain assignments to this variable copy the value
    // instead of sharing it.
    recordVars_.insert({v.global, v.slot});
    Emit(Opc::PushK, Const(Value::Int(record)));
    Emit(Opc::CallB, FindBuiltin("#record"), 0, 1);
    Emit(Opc::SetObj, v.slot, VarFlags(v));
  }

  // A local's Dim makes its object or record where it stands, once per
  // call: a jump past the making when the variable holds one already (a
  // Dim in a loop's body). Gives the jump to point past the making, or 0
  // for a variable made once at start.
  size_t SkipWhenMade(const Var& v) {
    // Start-up code needs no test because it makes the value once. Otherwise the code asks whether
    // the variable Is Nothing, and Jf leaps over the making when it is not. The address returned
    // cannot be 0, since three instructions stand before the jump, so 0 is free to mean no jump.
    if (MadeAtStart(v) || code_ != &P.code) return 0;
    Emit(Opc::Ld, v.slot, VarFlags(v));
    Emit(Opc::PushK, Const(Value::Obj(nullptr)));
    Emit(Opc::Bin, 0, static_cast<uint8_t>(Op::Is));
    return Emit(Opc::Jf);
  }

  // True for the static locals of class procedures, which NewStatic marks.
  bool PerObject(const Var& v) const { return v.global && P.globalPerObject[static_cast<size_t>(v.slot)] != 0; }
  // A module variable or a static local is made once, at start (in the
  // module's initialisation); a class procedure's static local once for
  // each object.
  bool MadeAtStart(const Var& v) const { return v.global && !PerObject(v); }

  // Dim a, b As T, c(1 To 3) As T. Emits the array set-up where it stands.
  void Declarations(bool isStatic) {
    // For each name the bounds are read first, into buffers, then the type, and only then is the
    // slot made. The code that sets up an object, record or array follows at the end, when all of
    // this is known.
    do {
      const Token& t = Peek();
      const std::string name = ExpectIdent();
      T type = SuffixType(t.suffix);
      bool isArray = false;
      std::vector<ArgCode> bounds;  // lower, upper pairs
      int dims = 0;
      if (AcceptOp("(")) {
        isArray = true;
        if (!AcceptOp(")")) {
          do {
            ArgCode lo, hi;
            DimensionBounds(lo, hi);
            bounds.push_back(std::move(lo));
            bounds.push_back(std::move(hi));
            if (++dims > 60) Error("Too many dimensions");
          } while (AcceptOp(","));
          ExpectOp(")");
        }
      }
      int record = -1, newClass = -1;
      bool newCollection = false;
      // Cleared for each name in the list, as a name without As would otherwise inherit the length
      // of the one before.
      lastLength_ = 0;
      if (AcceptKw("as")) {
        const bool isNew = AtKw("new");
        type = ParseType();
        // A class of the module is looked for before the built-in name, so a class called
        // Collection wins.
        if (!isNew) record = RecordIndex(lastTypeName_);
        else if (auto it = classesByName_.find(Lower(lastTypeName_)); it != classesByName_.end()) newClass = it->second;
        else newCollection = Lower(lastTypeName_) == "collection";
      }
      if (AtOp("=")) Error("Expected: end of statement");
      // Looks in the declaring scope alone: a local may hide a module variable, but two of one
      // name in the same scope are refused.
      const Var* existing = cur_ != nullptr ? (locals_.count(Lower(name)) ? &locals_[Lower(name)] : nullptr)
                                            : (globals_.count(Lower(name)) ? &globals_[Lower(name)] : nullptr);
      if (existing != nullptr) throw SyntaxError{t.line, t.col, "Duplicate declaration in current scope"};
      Var v;
      // The array itself sits in a Variant slot; what its elements are is remembered in
      // arrayElem_.
      const T slotType = isArray ? T::Variant : type;
      if (cur_ == nullptr || isStatic) {
        v = Var{cur_ == nullptr ? NewGlobal(slotType, name) : NewStatic(slotType, name), true};
        if (cur_ == nullptr) globals_[Lower(name)] = v;
        else locals_[Lower(name)] = v;
      } else {
        v = Var{NewLocal(slotType, name), false};
      }
      if (!isArray && lastLength_ > 0) {
        if (v.global) P.globalLengths[static_cast<size_t>(v.slot)] = lastLength_;
        else cur_->slotLengths[static_cast<size_t>(v.slot)] = lastLength_;
      }
      if (newClass >= 0 || newCollection) {
        if (isArray) Error("Arrays of class objects cannot be declared As New");
        std::vector<Instr>* saved = code_;
        // Module variables and a module procedure's statics are made in start-up code. Locals, and
        // statics kept for each object, are made where the Dim stands, behind the jump from
        // SkipWhenMade.
        if (MadeAtStart(v)) code_ = &init_;
        const size_t skip = SkipWhenMade(v);
        if (newCollection) Emit(Opc::CallB, FindBuiltin("#newcollection"), 0, 0);
        else Emit(Opc::NewObj, newClass);
        Emit(Opc::SetObj, v.slot, VarFlags(v));
        // Patched before code_ is put back, while it is still the buffer that holds the jump.
        if (skip != 0) (*code_)[skip].a = static_cast<int32_t>(Here());
        code_ = saved;
      }
      if (record >= 0 && isArray) {
        // No single record is made for an array. Its element type goes along with the ReDim
        // instruction.
        arrayRecord_[{v.global, v.slot}] = record;
      } else if (record >= 0) {
        std::vector<Instr>* saved = code_;
        if (MadeAtStart(v)) code_ = &init_;
        const size_t skip = SkipWhenMade(v);
        EmitNewRecord(v, record);
        if (skip != 0) (*code_)[skip].a = static_cast<int32_t>(Here());
        code_ = saved;
      }
      if (isArray) {
        arrayElem_[{v.global, v.slot}] = type;
        if (lastLength_ > 0) arrayLength_[{v.global, v.slot}] = lastLength_;
        if (dims > 0) {
          // A static local is set up once, in the module's initialisation.
          std::vector<Instr>* saved = code_;
          if (isStatic) code_ = &init_;
          // Pushed dimension by dimension, the lower bound before the upper: c(1 To 3, 5) with
          // Option Base 0 pushes 1, 3, 0, 5.
          for (ArgCode& b : bounds) code_->insert(code_->end(), b.code.begin(), b.code.end());
          // Bit 1 tells a module slot; bit 4 sets this set-up apart from a ReDim statement, which
          // does not use it.
          Emit(Opc::ReDim, v.slot, static_cast<uint8_t>((v.global ? 1 : 0) | 4), static_cast<uint16_t>(dims));
          // The type's index goes in plus one, so that 0 can say the elements are of no
          // user-defined type.
          code_->push_back(Instr{Opc::Data, static_cast<uint8_t>(type), static_cast<uint16_t>(record + 1), lastLength_});
          code_ = saved;
        }
      }
    } while (AcceptOp(","));
  }

  void ConstDeclarations() {
    // A constant is a slot filled by code when its declaration is run. What makes it constant is
    // isConst, which the assignment, loop and by-reference paths check.
    do {
      const Token& t = Peek();
      const std::string name = ExpectIdent();
      T type = SuffixType(t.suffix);
      if (AcceptKw("as")) type = ParseType("A constant cannot be a fixed-length string");
      ExpectOp("=");
      Var v;
      if (cur_ == nullptr) {
        v = Var{NewGlobal(type, name), true, true};
        globals_[Lower(name)] = v;
      } else {
        v = Var{NewLocal(type, name), false, true};
        // NewLocal has entered the name as an ordinary variable, so the mark has to be set on that
        // entry too.
        locals_[Lower(name)].isConst = true;
      }
      Expression();
      Emit(Opc::St, v.slot, VarFlags(v));
    } while (AcceptOp(","));
  }

  // ---- procedures ----
  void CompileProcedure(Proc& p) {
    // Skip the header (already read in the first pass).
    while (!AtEos()) ++pos_;
    EndStatement();
    // From here names are looked up as in this procedure. The reference stays valid because
    // P.procs no longer grows in the second pass.
    cur_ = &p;
    locals_.clear();
    labels_.clear();
    lineNumber_ = 0;
    gotoFixups_.clear();
    exitProc_.clear();
    p.entry = Here();
    // What the last procedure's locals were goes; the module's stays.
    std::erase_if(recordVars_, [](const auto& v) { return !v.first; });
    // Slot numbers start again at 0 in each procedure, so an entry left over for local slot 3
    // would turn an unrelated variable into an array.
    const auto local = [](const auto& e) { return !e.first.first; };
    std::erase_if(arrayRecord_, local);
    std::erase_if(arrayElem_, local);
    std::erase_if(arrayLength_, local);
    for (const Param& prm : p.params) {
      // Parameters take the first slots in their order, so a local slot below params.size() is
      // that parameter. Erase and For Each rely on this; nothing may be allocated before them.
      const int32_t slot = NewLocal(prm.isArray || prm.paramArray ? T::Variant : prm.type, prm.name);
      if (prm.record) recordVars_.insert({false, slot});
    }
    if (p.kind == ProcKind::Function || p.kind == ProcKind::PropertyGet) {
      // The slot has no name in locals_; the function's name is recognised through retName_
      // instead, because with parentheses it must mean a call.
      p.retSlot = NewLocal(p.retType);
      retName_ = Lower(p.name);
      // A result of a user-defined type starts as a value of it, so that
      // its fields can be set one by one.
      if (auto named = retTypeNames_.find(static_cast<size_t>(&p - P.procs.data())); named != retTypeNames_.end()) {
        if (const int record = RecordIndex(named->second); record >= 0) EmitNewRecord(Var{p.retSlot, false}, record);
      }
    } else {
      // An empty name matches no identifier, so the name of a Sub is not taken for a result
      // variable.
      retName_.clear();
    }
    const char* endKw = p.kind == ProcKind::Sub ? "sub" : p.kind == ProcKind::Function ? "function" : "property";
    Block([&] { return AtKw("end") && AtKw(endKw, 1); }, "End " + std::string(endKw));
    // The End line gets a place of its own like a statement.
    Stmt();
    pos_ += 2;
    const size_t exit = Here();
    Emit(Opc::Ret);
    // Exit Sub and its kin were emitted as jumps with target 0 and all lead to the Ret just made.
    for (size_t f : exitProc_) (*code_)[f].a = static_cast<int32_t>(exit);
    // Resolved at the end, as a GoTo may name a label that stands further down. The token kept
    // with the jump gives the error its place.
    for (auto& [at, label] : gotoFixups_) {
      auto it = labels_.find(label.first);
      if (it == labels_.end()) throw SyntaxError{label.second.line, label.second.col, "Label not defined"};
      (*code_)[at].a = static_cast<int32_t>(it->second);
    }
    EndStatement();
    cur_ = nullptr;
    retName_.clear();
  }

  // Statements until stop() holds at a statement start.
  template <class Stop>
  void Block(Stop stop, const std::string& closer) {
    // Expects the opening line to have been read, and leaves the closing words to the caller. The
    // one depth counter is shared with expressions.
    if (++depth_ > kMaxNesting) Error("Nesting too deep");
    for (;;) {
      // Tested before line ends are skipped: after "Next i, j" the cursor is at that line's end,
      // which the outer loop still has to read.
      if (pendingNext_ > 0 && stop()) break;  // "Next i, j" closed this loop too
      while (Peek().kind == Tok::Eol) ++pos_;
      if (Peek().kind == Tok::End) Expected(closer);
      if (stop()) break;
      // A new procedure or its End inside a block means that the closer was forgotten. Stopping
      // here reports it in this procedure instead of at the end of the text.
      if (AtProcedureHeader() || (AtKw("end") && (AtKw("sub", 1) || AtKw("function", 1) || AtKw("property", 1)))) {
        Expected(closer);
      }
      Statement();
    }
    --depth_;
  }

  void Label() {
    const Token& t = Next();
    const std::string name = t.kind == Tok::Int ? t.text : Lower(t.text);
    if (labels_.count(name)) throw SyntaxError{t.line, t.col, "Duplicate label"};
    // Taken before the statement's Stmt instruction is emitted, so a jump here also runs that
    // instruction.
    labels_[name] = Here();
    // Limited to what an int32_t holds, since the number is read as a double. Later places carry
    // it until the next number replaces it.
    if (t.kind == Tok::Int) lineNumber_ = static_cast<int32_t>(std::min(t.num, 2147483647.0));
    if (Peek().kind == Tok::Eol && Peek().colon) ++pos_;
  }

  void JumpToLabel(Opc op, uint8_t b = 0) {
    const Token& t = Peek();
    std::string name;
    if (t.kind == Tok::Int) name = t.text;
    else if (t.kind == Tok::Ident) name = Lower(t.text);
    else Expected("label");
    ++pos_;
    // The target is filled in when CompileProcedure reaches the procedure's end and knows all its
    // labels.
    const size_t at = Emit(op, 0, b);
    gotoFixups_.push_back({at, {name, t}});
  }

  void Statement() {
    // Labels: "name:" or a line number at the start of a line.
    if (const Token& l = Peek(); l.lineStart && l.kind == Tok::Int) {
      // A number may share its line with a statement, so reading goes on unless the line ends
      // here.
      Label();
      if (AtEos()) return;
    } else if (l.lineStart && l.kind == Tok::Ident && Peek(1).kind == Tok::Eol && Peek(1).colon && !IsStatementWord(l)) {
      Label();
      return;
    }
    // The statement's first word (after a line number).
    const Token& t = Peek();
    // Precedes all other code of the statement. While depends on this when it jumps back one
    // instruction.
    Stmt();
    // Kept as an index because statements inside a block add places of their own and may move the
    // table.
    const size_t self = P.where.size() - 1;
    if (t.kind != Tok::Ident && !AtOp(".")) Error("Expected: statement");
    const std::string kw = t.kind == Tok::Ident ? Lower(t.text) : ".";
    if (kw == "dim" || (kw == "static" && !AtKw("sub", 1) && !AtKw("function", 1)) || kw == "private" || kw == "public") {
      ++pos_;
      if (AcceptKw("const")) {
        ConstDeclarations();
      } else {
        // In a Static procedure a Dim is Static too.
        const bool isStatic = kw == "static" || (kw == "dim" && cur_ != nullptr && cur_->isStatic);
        // The array bounds or the object of a static are set up by start-up code, so the place is
        // noted there too.
        if (isStatic) InitAt();
        Declarations(isStatic);
      }
    } else if (kw == "const") {
      ++pos_;
      ConstDeclarations();
    } else if (kw == "redim") {
      ++pos_;
      ReDim();
    } else if (kw == "if") {
      ++pos_;
      If();
      // If, the For loops, assignments and calls read their own line end, so they return past the
      // common ending below.
      return;
    } else if (kw == "select") {
      ++pos_;
      Select();
    } else if (kw == "for") {
      ++pos_;
      if (AcceptKw("each")) ForEach();
      else For();
      return;
    } else if (kw == "do") {
      ++pos_;
      Do();
    } else if (kw == "while") {
      ++pos_;
      While();
    } else if (kw == "exit") {
      ++pos_;
      Exit();
    } else if (kw == "goto") {
      ++pos_;
      JumpToLabel(Opc::Jmp);
    } else if (kw == "with") {
      ++pos_;
      With();
    } else if (kw == "set") {
      ++pos_;
      Assignment(true);
      return;
    } else if (kw == "let") {
      ++pos_;
      Assignment(false);
      return;
    } else if (kw == "call") {
      ++pos_;
      CallStatement(true);
      return;
    } else if (kw == "on") {
      ++pos_;
      OnError();
    } else if (kw == "resume") {
      ++pos_;
      // The last number tells the form: 1 is Resume Next, 0 is Resume or Resume 0, and 2 is Resume
      // with a label.
      if (AcceptKw("next")) Emit(Opc::Resume, 0, 1);
      else if (AtEos() || (Peek().kind == Tok::Int && Peek().num == 0)) {
        if (!AtEos()) ++pos_;
        Emit(Opc::Resume, 0, 0);
      } else JumpToLabel(Opc::Resume, 2);
    } else if (kw == "end" && AtEos1()) {
      ++pos_;
      Emit(Opc::End);
    } else if (kw == "stop" && AtEos1()) {
      ++pos_;
      Emit(Opc::StopRun);
    } else if (kw == "erase") {
      ++pos_;
      do {
        const Var* v = FindVar(ExpectIdent());
        if (v == nullptr) Error("Variable not defined");
        // The element type of an array of a user-defined type, so that a
        // fixed array's elements get fresh values of it.
        auto record = arrayRecord_.find({v->global, v->slot});
        // A variable declared as an array (or an array parameter) that holds
        // none yet is erased already; any other value is a type mismatch.
        const bool declared = arrayElem_.count({v->global, v->slot}) != 0 ||
                              (!v->global && cur_ != nullptr && static_cast<size_t>(v->slot) < cur_->params.size() &&
                               cur_->params[static_cast<size_t>(v->slot)].isArray);
        // Bit 1 tells a module slot, bit 4 a declared array. The type's index is passed plus one,
        // with 0 for none.
        Emit(Opc::Erase, v->slot, static_cast<uint8_t>((v->global ? 1 : 0) | (declared ? 4 : 0)),
             static_cast<uint16_t>(record != arrayRecord_.end() ? record->second + 1 : 0));
      } while (AcceptOp(","));
    } else if (kw == "mid" && (t.suffix == 0 || t.suffix == '$') && AtOp("(", 1) && FindProc(t.text) < 0) {
      // Taken as the storing form because it opens a statement. A procedure of the module called
      // Mid is tested for first and would win.
      pos_ += 2;
      MidStatement();
    } else if (kw == "debug" && AtOp(".", 1) && IsKw(Peek(2), "print")) {
      pos_ += 3;
      PrintItems(-1);
    } else if (kw == "print" && AtOp("#", 1)) {
      pos_ += 2;
      PrintItems(0);
    } else if (kw == "write" && AtOp("#", 1)) {
      pos_ += 2;
      PrintItems(1);
    } else if (kw == "name" && t.suffix == 0 && !AtOp("=", 1) && !AtOp(".", 1) && !AtOp("!", 1) && !AtEos1() &&
               FindProc(t.text) < 0 && !(AtOp("(", 1) && (FindVar(t.text) || IsOwnMember(t)))) {
      // Name old As new: renames a file or folder (a variable called Name
      // is only ever assigned or indexed).
      ++pos_;
      Expression();
      ExpectKw("as");
      Expression();
      // The 1 marks a call made as a statement, whose result is not wanted; the 2 is the number of
      // values pushed.
      Emit(Opc::CallB, FindBuiltin("#name"), 1, 2);
    } else if (kw == "open") {
      ++pos_;
      OpenStatement();
    } else if (kw == "close") {
      ++pos_;
      // Close without numbers passes a count of 0.
      int n = 0;
      while (!AtEos()) {
        AcceptOp("#");
        Expression();
        if (++n >= static_cast<int>(kMaxArguments)) Error("Too many arguments");
        if (!AcceptOp(",")) break;
      }
      Emit(Opc::CallB, FindBuiltin("#close"), 1, static_cast<uint16_t>(n));
    } else if (kw == "input" && AtOp("#", 1)) {
      pos_ += 2;
      InputStatement("#input");
    } else if (kw == "line" && IsKw(Peek(1), "input")) {
      pos_ += 2;
      ExpectOp("#");
      InputStatement("#lineinput");
    } else if ((kw == "get" || kw == "put") && AtOp("#", 1)) {
      ++pos_;
      GetPutStatement(kw == "put");
    } else if (kw == "seek" && AtOp("#", 1)) {
      pos_ += 2;
      Expression();
      ExpectOp(",");
      Expression();
      Emit(Opc::CallB, FindBuiltin("#seek"), 1, 2);
    } else if (kw == "gosub") {
      ++pos_;
      JumpToLabel(Opc::GoSub);
    } else if (kw == "return" && AtEos1()) {
      ++pos_;
      Emit(Opc::RetSub);
    } else if (kw == "else" || kw == "elseif" || kw == "wend" || kw == "loop" || kw == "next" || kw == "case" ||
               (kw == "end" && (AtKw("if", 1) || AtKw("select", 1) || AtKw("with", 1) || AtKw("sub", 1) ||
                                AtKw("function", 1) || AtKw("property", 1)))) {
      // A closing word met here belongs to no open block, for an open one would have stopped at it
      // in Block.
      Error(std::string("Unexpected ") + t.text);
    } else {
      Assignment(false);
      return;
    }
    // For a block such as Do or Select this replaces the link the first inner statement made, so
    // next leads past the whole block. If and For have returned earlier and keep the link to what
    // follows their opening.
    P.where[self].next = static_cast<int32_t>(Here());
    EndStatement();
  }

  // The test of AtEos, one token further on; it tells a bare End or Stop from a name that is used
  // otherwise.
  bool AtEos1() const {
    const Token& n = Peek(1);
    return n.kind == Tok::Eol || n.kind == Tok::End || (singleLineIf_ > 0 && IsKw(n, "else"));
  }

  bool IsStatementWord(const Token& t) const {
    // Words that can stand alone before a colon, as in "Else:". Without this list they would be
    // read as labels.
    static const std::set<std::string> words = {"else", "end", "loop", "next", "wend", "resume", "stop", "exit", "do", "return"};
    return words.count(Lower(t.text)) > 0;
  }

  // ---- expressions ----
  void Expression() {
    // Each level reads its operands through the next tighter one: Imp, Eqv, Xor, Or, And, Not,
    // comparisons, &, + and -, Mod, integer division, * and /, the sign, and ^ at the innermost.
    if (++depth_ > kMaxNesting) Error("Expression too complex");
    Imp();
    --depth_;
  }
  // Operators of one level are taken from left to right: 10 - 4 - 3 emits 10, 4, Sub, 3, Sub and
  // gives 3. The operator is emitted once its right operand is complete, as EmitBin looks at the
  // last instruction.
  void BinLevel(void (Compiler::*next)(), std::initializer_list<std::pair<const char*, Op>> ops, bool keywords) {
    (this->*next)();
    for (;;) {
      bool matched = false;
      for (auto& [text, op] : ops) {
        if (keywords ? AtKw(text) : AtOp(text)) {
          ++pos_;
          (this->*next)();
          EmitBin(op);
          matched = true;
          break;
        }
      }
      if (!matched) return;
    }
  }
  void Imp() { BinLevel(&Compiler::Eqv, {{"imp", Op::Imp}}, true); }
  void Eqv() { BinLevel(&Compiler::Xor, {{"eqv", Op::Eqv}}, true); }
  void Xor() { BinLevel(&Compiler::Or, {{"xor", Op::Xor}}, true); }
  void Or() { BinLevel(&Compiler::And, {{"or", Op::Or}}, true); }
  void And() { BinLevel(&Compiler::NotLevel, {{"and", Op::And}}, true); }
  void NotLevel() {
    // Binds more loosely than a comparison, so Not a = b negates the result of a = b.
    if (AcceptKw("not")) {
      if (++depth_ > kMaxNesting) Error("Expression too complex");
      NotLevel();
      --depth_;
      Emit(Opc::Not);
      return;
    }
    Comparison();
  }
  void Comparison() {
    if (AcceptKw("typeof")) {
      // TypeOf object Is Type: the object, then the type's name.
      Concat();
      ExpectKw("is");
      // Of a qualified type name the last part is kept, unlike in ParseType, which keeps the
      // first.
      std::string type = ExpectIdent();
      while (AcceptOp(".")) type = ExpectIdent();
      Emit(Opc::PushK, Const(Value::Utf8(type)));
      Emit(Opc::CallB, FindBuiltin("#typeof"), 0, 2);
    } else {
      Concat();
    }
    // Comparisons of equal rank also run from left to right, so a = b = c compares the result of a
    // = b with c.
    for (;;) {
      Op op;
      if (AtOp("=")) op = Op::Eq;
      else if (AtOp("<>")) op = Op::Ne;
      else if (AtOp("<")) op = Op::Lt;
      else if (AtOp(">")) op = Op::Gt;
      else if (AtOp("<=")) op = Op::Le;
      else if (AtOp(">=")) op = Op::Ge;
      else if (AtKw("like")) op = Op::Like;
      else if (AtKw("is")) op = Op::Is;
      else return;
      ++pos_;
      Concat();
      EmitBin(op);
    }
  }
  void Concat() { BinLevel(&Compiler::Additive, {{"&", Op::Concat}}, false); }
  void Additive() { BinLevel(&Compiler::ModLevel, {{"+", Op::Add}, {"-", Op::Sub}}, false); }
  void ModLevel() { BinLevel(&Compiler::IntDivLevel, {{"mod", Op::Mod}}, true); }
  void IntDivLevel() { BinLevel(&Compiler::Multiplicative, {{"\\", Op::IntDiv}}, false); }
  void Multiplicative() { BinLevel(&Compiler::Unary, {{"*", Op::Mul}, {"/", Op::Div}}, false); }
  void Unary() {
    if (AcceptOp("-")) {
      if (++depth_ > kMaxNesting) Error("Expression too complex");
      // The operand includes any power that follows: -2 ^ 2 is -(2 ^ 2), that is -4.
      Unary();
      --depth_;
      Emit(Opc::Neg);
      return;
    }
    if (AcceptOp("+")) {
      Unary();
      return;
    }
    // Not as an operand ("a" & Not b, 1 + Not 0): it takes what follows as
    // far as it would at the start of the expression.
    if (AtKw("not")) {
      NotLevel();
      return;
    }
    Power();
  }
  void Power() {
    Primary();
    // Powers group from the left: 2 ^ 3 ^ 2 is 8 ^ 2, that is 64.
    while (AtOp("^")) {
      ++pos_;
      // The exponent may carry its own sign: 2 ^ -1.
      if (AcceptOp("-")) {
        Primary();
        Emit(Opc::Neg);
      } else {
        Primary();
      }
      EmitBin(Op::Pow);
    }
  }

  void Primary() {
    const Token& t = Peek();
    switch (t.kind) {
      case Tok::Int:
      case Tok::Float:
        ++pos_;
        Emit(Opc::PushK, Const(Literal(t)));
        return;
      case Tok::Str:
        ++pos_;
        Emit(Opc::PushK, Const(Value::Utf8(t.text)));
        return;
      case Tok::DateLit: {
        ++pos_;
        double d;
        const Value s = Value::Utf8(t.text);
        // The date is worked out at compile time, so a bad one is a syntax error and the code
        // holds a plain constant.
        if (!ParseDate(s.S(), d)) throw SyntaxError{t.line, t.col, "Invalid date literal"};
        Emit(Opc::PushK, Const(Value::Dbl(d, T::Date)));
        return;
      }
      case Tok::Op:
        if (t.text == "(") {
          ++pos_;
          // If the content ends in a load, a Nop is added below. It makes the buffer fail the
          // tests for a plain load and for a trailing element load, which decide on passing by
          // reference.
          Expression();
          ExpectOp(")");
          // (x) is a value, not the variable: it never goes by reference.
          if (!code_->empty() && (code_->back().op == Opc::Ld || code_->back().op == Opc::LdIx)) Emit(Opc::Nop);
          return;
        }
        if (t.text == ".") {
          Chain(false);
          return;
        }
        Expected("expression");
      case Tok::Ident: {
        const std::string l = Lower(t.text);
        // A variable or procedure of that name takes precedence over this form.
        if (l == "input" && (t.suffix == 0 || t.suffix == '$') && AtOp("(", 1) && !FindVar(t.text) &&
            FindProc(t.text) < 0) {
          // Input(count, #file): characters read from a file.
          pos_ += 2;
          Expression();
          ExpectOp(",");
          AcceptOp("#");
          Expression();
          ExpectOp(")");
          Emit(Opc::CallB, FindBuiltin("#inputchars"), 0, 2);
          return;
        }
        if (t.suffix == 0) {
          if (l == "true" || l == "false") {
            ++pos_;
            Emit(Opc::PushK, Const(Value::Bool(l == "true")));
            return;
          }
          if (l == "nothing") {
            ++pos_;
            Emit(Opc::PushK, Const(Value::Obj(nullptr)));
            return;
          }
          if (l == "empty") {
            ++pos_;
            Emit(Opc::PushK, Const(Value()));
            return;
          }
          if (l == "null") {
            ++pos_;
            Emit(Opc::PushK, Const(Value::NullValue()));
            return;
          }
          if (l == "new") {
            ++pos_;
            const Token& nameTok = Peek();
            const std::string name = ExpectIdent();
            // The module's own classes are asked first; the built-in Collection applies only when
            // none has that name.
            auto it = classesByName_.find(Lower(name));
            if (it == classesByName_.end() && Lower(name) == "collection") {
              Emit(Opc::CallB, FindBuiltin("#newcollection"), 0, 0);
              return;
            }
            if (it == classesByName_.end()) throw SyntaxError{nameTok.line, nameTok.col, "User-defined type not defined: " + name};
            Emit(Opc::NewObj, it->second);
            return;
          }
          // These words cannot begin an operand. Without the list "x = Then" would quietly make a
          // new variable called Then instead of reporting the operand that is not there.
          static const std::set<std::string> reserved = {
              "and", "or", "xor", "not", "mod", "eqv", "imp", "is", "like", "then", "else", "end", "to", "step",
              "next", "loop", "wend", "dim", "if", "for", "do", "while", "until", "sub", "function", "as", "new",
              "call", "set", "let", "exit", "select", "case", "with", "goto", "on", "each", "in", "redim", "const"};
          if (reserved.count(l)) Expected("expression");
        }
        Chain(false);
        return;
      }
      default:
        Expected("expression");
    }
  }

  // Arguments in parentheses (the '(' already read) or, with paren false,
  // up to the end of the statement. Returns the argument codes.
  std::vector<ArgCode> Arguments(bool paren) {
    // Each argument is compiled into its own buffer and nothing reaches code_ yet; the caller
    // decides on order and on references. For f(1, , 3) the list has three entries, the middle one
    // marked as left out.
    std::vector<ArgCode> args;
    if (paren && AcceptOp(")")) return args;
    if (!paren && AtEos()) return args;
    for (;;) {
      ArgCode a;
      std::vector<Instr>* saved = code_;
      code_ = &a.code;
      if ((paren && (AtOp(",") || AtOp(")"))) || (!paren && (AtOp(",") || AtEos()))) {
        a.missing = true;
        Emit(Opc::PushMissing);
      } else {
        if (Peek().kind == Tok::Ident && AtOp(":=", 1)) {
          a.name = Next().text;
          ++pos_;
        }
        // ByVal in a call is read and has no effect.
        if (AcceptKw("byval")) {}
        Expression();
      }
      code_ = saved;
      if (args.size() >= kMaxArguments) Error("Too many arguments");
      // Once a named argument has been given, a positional one is refused, so the names always
      // belong to the last arguments.
      if (!a.name.empty() || args.empty() || args.back().name.empty()) {
        args.push_back(std::move(a));
      } else {
        Error("Named argument expected");
      }
      if (!AcceptOp(",")) break;
    }
    if (paren) ExpectOp(")");
    return args;
  }

  // Exactly one instruction: x qualifies, while (x), with its Nop, and x + 1 do not.
  static bool IsPlainLoad(const std::vector<Instr>& code) { return code.size() == 1 && code[0].op == Opc::Ld; }
  bool IsConstant(const std::vector<Instr>& code) const {
    const Var* v = IsPlainLoad(code) ? FindVarBySlot(code[0]) : nullptr;
    return v != nullptr && v->isConst;
  }
  // A variable that can go by reference; a constant goes as a copy.
  bool IsVariableLoad(const std::vector<Instr>& code) const { return IsPlainLoad(code) && !IsConstant(code); }

  // Emits arguments of a member call (names in order; named last).
  int32_t EmitMemberArgs(std::vector<ArgCode>& args, bool byRef) {
    // The values are pushed in the order written. As named arguments come last, their names alone
    // are enough to match them up. Returns the index of the set of names, or -1 when there are
    // none.
    std::vector<std::string> names;
    for (ArgCode& a : args) {
      if (byRef && IsVariableLoad(a.code)) a.code[0].op = Opc::Ref;
      code_->insert(code_->end(), a.code.begin(), a.code.end());
      if (!a.name.empty()) names.push_back(a.name);
    }
    if (names.empty()) return -1;
    P.namedArgSets.push_back(names);
    return static_cast<int32_t>(P.namedArgSets.size() - 1);
  }

  // Arguments of a procedure call, in parameter order.
  void EmitProcArgs(const Proc& p, std::vector<ArgCode>& args, const Token& at, const ArgCode* extra = nullptr) {
    // First sorts the arguments into parameter positions, then emits them. With params a, b, c the
    // call f 1, c:=3 gives the order 1, null, 3, and the gap becomes PushMissing if b is optional.
    // extra is the value of a property assignment and is emitted last.
    std::vector<const ArgCode*> order;
    for (ArgCode& a : args) {
      if (a.name.empty()) {
        order.push_back(&a);
        continue;
      }
      size_t k = 0;
      while (k < p.params.size() && Lower(p.params[k].name) != Lower(a.name)) ++k;
      if (k == p.params.size()) throw SyntaxError{at.line, at.col, "Named argument not found"};
      if (order.size() <= k) order.resize(k + 1, nullptr);
      // Catches a name given twice as well as a name whose parameter a positional argument has
      // filled.
      if (order[k] != nullptr) throw SyntaxError{at.line, at.col, "Named argument already specified"};
      order[k] = &a;
    }
    const bool paramArray = !p.params.empty() && p.params.back().paramArray;
    const size_t fixed = paramArray ? p.params.size() - 1 : p.params.size();
    // The value of a property assignment takes the last parameter. For a Let with (i, v) and P(3)
    // = 7 the loop handles i alone and the 7 follows it.
    const size_t valueSlots = extra != nullptr ? 1 : 0;
    if (!paramArray && order.size() + valueSlots > p.params.size()) throw SyntaxError{at.line, at.col, "Wrong number of arguments or invalid property assignment"};
    for (size_t k = 0; k < std::max(order.size(), fixed - std::min(fixed, valueSlots)); ++k) {
      if (k >= fixed - (k < fixed ? 0 : 0) && k >= fixed) {
        // Beyond the fixed parameters come the ParamArray's items. They are passed on as compiled,
        // without a reference being made, and none may be left out.
        if (order[k] == nullptr || order[k]->missing) throw SyntaxError{at.line, at.col, "Argument not optional"};
        code_->insert(code_->end(), order[k]->code.begin(), order[k]->code.end());
        continue;
      }
      if (extra != nullptr && k == p.params.size() - 1) break;
      const Param& prm = p.params[k];
      if (k >= order.size() || order[k] == nullptr || order[k]->missing) {
        if (!prm.optional) throw SyntaxError{at.line, at.col, "Argument not optional"};
        // A placeholder is pushed so that the later arguments still meet their own parameters.
        Emit(Opc::PushMissing);
        continue;
      }
      // A copy, because the code is changed below while the argument list may be used again for a
      // Property Let.
      std::vector<Instr> code = order[k]->code;
      if (prm.byRef && IsVariableLoad(code)) {
        // A String * n gets its length back once the procedure returns.
        const Instr load = code[0];
        if (TextLength(Var{load.a, (load.b & 1) != 0}) > 0) {
          // Loading the variable and storing it into itself sends it through the ordinary store,
          // which fits a text to the length.
          writebacks_.push_back(load);
          writebacks_.push_back(Instr{Opc::St, load.b, 0, load.a});
        }
        code[0].op = Opc::Ref;
      } else if (prm.byRef && cur_ != nullptr && !code.empty() && code.back().op == Opc::LdIx) code = ElementByRef(code);
      code_->insert(code_->end(), code.begin(), code.end());
    }
    if (extra != nullptr) code_->insert(code_->end(), extra->code.begin(), extra->code.end());
  }

  // An array element passed by reference: the element is copied into a
  // hidden variable of the array's element type that is passed, and copied
  // back once the procedure returns (EmitWritebacks); the indices are worked
  // out once.
  std::vector<Instr> ElementByRef(const std::vector<Instr>& code) {
    // For f a(i) the code becomes: push i, store it in a hidden t, load t, read the element, store
    // it in a hidden cell, pass a reference to the cell. After the call come t, the cell and the
    // store into a. The call may change i; the element written is still the one that was read.
    const Instr load = code.back();
    const int n = load.c;
    std::vector<Instr> out(code.begin(), code.end() - 1);
    std::vector<int32_t> index(static_cast<size_t>(n));
    // Stored from the last to the first, since the last index was pushed last and lies on top.
    for (int k = n - 1; k >= 0; --k) {
      index[static_cast<size_t>(k)] = NewLocal(T::Variant);
      // The 2 is the flag of a local Variant, as VarFlags would give it.
      out.push_back(Instr{Opc::St, 2, 0, index[static_cast<size_t>(k)]});
    }
    for (int32_t slot : index) out.push_back(Instr{Opc::Ld, 2, 0, slot});
    out.push_back(load);
    // Objects (and records) stay in a Variant, which takes them without Set.
    const std::pair<bool, int32_t> array{(load.b & 1) != 0, load.a};
    const auto elem = arrayElem_.find(array);
    // The element type, where known, gives the cell the type a by-reference parameter meets. An
    // array whose declaration was not seen uses a Variant.
    const T type = elem != arrayElem_.end() && elem->second != T::Object ? elem->second : T::Variant;
    const int32_t cell = NewLocal(type);
    if (auto length = arrayLength_.find(array); length != arrayLength_.end()) cur_->slotLengths[static_cast<size_t>(cell)] = length->second;
    const uint8_t flags = VarFlags(Var{cell, false});
    out.push_back(Instr{Opc::St, flags, 0, cell});
    out.push_back(Instr{Opc::Ref, flags, 0, cell});
    for (int32_t slot : index) writebacks_.push_back(Instr{Opc::Ld, 2, 0, slot});
    writebacks_.push_back(Instr{Opc::Ld, flags, 0, cell});
    writebacks_.push_back(Instr{Opc::StIx, static_cast<uint8_t>(load.b | kWriteback), load.c, load.a});
    return out;
  }
  // After a procedure call: the elements passed by reference go back.
  size_t EmitWritebacks(size_t call) {
    // Must directly follow the call. Gives back the index of the call itself, not of the last
    // instruction, so that a statement can still find and alter it. Arguments are compiled before
    // EmitProcArgs runs, so calls inside them have emptied the list already.
    code_->insert(code_->end(), writebacks_.begin(), writebacks_.end());
    writebacks_.clear();
    return call;
  }

  // Has to agree with the number of values EmitProcArgs pushes, including the placeholders. For a
  // procedure with three optional parameters, f 1 gives 3. The variable named counts the
  // positional arguments; maxNamed is the furthest parameter reached by name.
  size_t ProcArgCount(const Proc& p, const std::vector<ArgCode>& args, bool withValue) const {
    size_t named = 0, maxNamed = 0;
    for (const ArgCode& a : args) {
      if (a.name.empty()) {
        ++named;
      } else {
        for (size_t k = 0; k < p.params.size(); ++k) {
          if (Lower(p.params[k].name) == Lower(a.name)) maxNamed = std::max(maxNamed, k + 1);
        }
      }
    }
    const bool paramArray = !p.params.empty() && p.params.back().paramArray;
    const size_t fixed = paramArray ? p.params.size() - 1 : p.params.size();
    size_t n = std::max({named, maxNamed, fixed - (withValue ? 1 : 0)});
    // The value of a property assignment is counted on top.
    if (withValue) n += 1;
    return n;
  }

  // What the last access of a chain was, so a statement can turn it into a
  // store or a call.
  struct Access {
    size_t at = 0;          // index of the access instruction
    bool hadParens = false; // the last part carried its own argument list
    int proc = -1;          // a procedure call
    // Kept so that an assignment to a property can emit the same arguments again for its Let or
    // Set.
    std::vector<ArgCode> procArgs;
    const Token* tok = nullptr;
  };

  // name[(args)] {.member[(args)]}; statementTarget: a function's own name
  // is its result variable.
  Access Chain(bool statementTarget) {
    // Looks a name up in a fixed order: Me, a member of the own class, Err, variables, the
    // function's result, procedures, built-ins, then the resolver's constants and objects. An
    // earlier kind hides a later one. What is left becomes a new variable, or an error under
    // Option Explicit and at module level.
    Access acc;
    const Token& first = Peek();
    acc.tok = &first;
    if (AcceptOp(".")) {
      if (withSlots_.empty()) Error("Invalid or unqualified reference");
      // The innermost With supplies the object.
      Emit(Opc::WithLd, withSlots_.back());
      MemberPart(acc);
    } else if (AtKw("me")) {
      if (cur_ == nullptr || cur_->cls < 0) Error("Invalid use of Me keyword");
      ++pos_;
      acc.at = Emit(Opc::LdMe);
    } else if (IsOwnMember(first)) {
      // The own object is loaded first, so that a bare member name behaves as if Me. stood before
      // it.
      Emit(Opc::LdMe);
      MemberPart(acc);
    } else {
      const std::string name = ExpectIdent();
      const std::string l = Lower(name);
      if (l == "err" && first.suffix == 0) {
        ErrPart(acc, statementTarget);
      } else if (const Var* v = FindVar(name)) {
        if (AcceptOp("(")) {
          const uint16_t n = IndexList(first);
          // For a variable, parentheses are indices. They are emitted before the load, which takes
          // as many as its count says.
          acc.at = Emit(Opc::LdIx, v->slot, VarFlags(*v), n);
          acc.hadParens = true;
        } else {
          acc.at = Emit(Opc::Ld, v->slot, VarFlags(*v));
        }
      } else if (l == retName_ && !AtOp("(")) {
        // The bare name is the result so far; with parentheses it falls through to the procedure
        // and calls itself.
        Var v{cur_->retSlot, false};
        acc.at = Emit(Opc::Ld, v.slot, VarFlags(v));
      } else if (int pid = FindProc(name); pid >= 0 && (!P.procs[pid].isPrivate || true)) {
        const Proc& p = P.procs[pid];
        std::vector<ArgCode> args;
        if (AcceptOp("(")) {
          args = Arguments(true);
          acc.hadParens = true;
        }
        EmitProcArgs(p, args, first);
        acc.at = EmitWritebacks(Emit(Opc::Call, pid, 0, static_cast<uint16_t>(ProcArgCount(p, args, false))));
        acc.proc = pid;
        acc.procArgs = std::move(args);
      } else if (int bid = FindBuiltin(l); bid >= 0 && l[0] != '#') {
        // Built-ins whose names begin with # serve the statements and are kept out of reach here.
        std::vector<ArgCode> args;
        if (AcceptOp("(")) {
          args = Arguments(true);
          acc.hadParens = true;
        }
        EmitBuiltinArgs(bid, args, first);
        // Named with $: a String. Date$ and Time$ are "mm-dd-yyyy" and
        // "hh:mm:ss"; Null is an invalid use.
        const bool dateOrTime = l == "date" || l == "time";
        const uint8_t text = first.suffix == '$' && !dateOrTime ? kTextResult : 0;
        acc.at = Emit(Opc::CallB, bid, text, static_cast<uint16_t>(args.size()));
        if (first.suffix == '$' && dateOrTime) {
          // Date$ thus becomes three instructions: the call of date, the pattern and a call of
          // format with both. acc.at moves to the last one, as that gives the value of the
          // expression.
          Emit(Opc::PushK, Const(Value::Utf8(l == "date" ? "mm-dd-yyyy" : "hh:nn:ss")));
          acc.at = Emit(Opc::CallB, FindBuiltin("format"), 0, 2);
        }
      } else if (Value c; resolver_.Constant(name, c)) {
        acc.at = Emit(Opc::PushK, Const(c));
      } else if (resolver_.ObjectName(name)) {
        std::vector<ArgCode> args;
        if (AcceptOp("(")) {
          args = Arguments(true);
          acc.hadParens = true;
        }
        const int32_t set = EmitMemberArgs(args, true);
        // The Data instruction behind it carries the set of argument names, or -1. The two belong
        // together and are moved together.
        acc.at = Emit(Opc::LdName, Name(name), kGet, static_cast<uint16_t>(args.size()));
        code_->push_back(Instr{Opc::Data, 0, 0, set});
      } else {
        if (explicit_ || cur_ == nullptr) throw SyntaxError{first.line, first.col, "Variable not defined: " + name};
        // An undeclared name is a new Variant of the procedure.
        Var v = ImplicitVar(SuffixType(first.suffix), name);
        // A new variable cannot hold an array yet, so parentheses after an unknown name can only
        // be a call that has no target.
        if (AcceptOp("(")) Error("Sub or Function not defined: " + name);
        acc.at = Emit(Opc::Ld, v.slot, VarFlags(v));
      }
    }
    // For a statement's target the further "(" is left alone: Assignment reads a(1)(2) = v itself,
    // because storing needs the index lists kept apart.
    if (!statementTarget) IndexResult(acc);
    while (AtOp(".") || AtOp("!")) {
      if (AcceptOp("!")) {
        // obj!name is obj("name")
        const std::string key = ExpectIdent();
        Emit(Opc::PushK, Const(Value::Utf8(key)));
        acc.at = Emit(Opc::Member, Name(""), kGet, 1);
        code_->push_back(Instr{Opc::Data, 0, 0, -1});
        acc.hadParens = true;
        continue;
      }
      ++pos_;
      MemberPart(acc);
      if (!statementTarget) IndexResult(acc);
    }
    return acc;
  }

  // What a call or an element gave, indexed in turn (Split(s, ",")(1),
  // a(1)(2)): the value goes into a hidden variable, whose element is read.
  void IndexResult(Access& acc) {
    // Only a part that already had its parentheses can be indexed again; otherwise the "(" would
    // have been read as its own list. For Split(s, ",")(1) the result is stored in a hidden slot,
    // 1 is pushed and the element of that slot is read.
    while (acc.hadParens && cur_ != nullptr && AtOp("(")) {
      const Token& at = Peek();
      ++pos_;
      const int32_t cell = NewLocal(T::Variant);
      Emit(Opc::St, cell, 2 | kHold);
      const uint16_t n = IndexList(at);
      if (n == 0) throw SyntaxError{at.line, at.col, "Subscript expected"};
      acc.at = Emit(Opc::LdIx, cell, 2, n);
      // What is now on top is an element, no longer a call.
      acc.proc = -1;
    }
  }

  // The indices of an element, after its "(": their code emitted in order,
  // their number given back. A named or left-out index is refused at `at`.
  uint16_t IndexList(const Token& at) {
    // Goes through Arguments because the syntax is the same, then refuses what an index cannot be.
    std::vector<ArgCode> args = Arguments(true);
    for (ArgCode& a : args) {
      if (!a.name.empty() || a.missing) throw SyntaxError{at.line, at.col, "Subscript expected"};
      code_->insert(code_->end(), a.code.begin(), a.code.end());
    }
    return static_cast<uint16_t>(args.size());
  }

  void MemberPart(Access& acc) {
    const Token& t = Peek();
    if (t.kind != Tok::Ident) Expected("identifier");
    ++pos_;
    std::vector<ArgCode> args;
    acc.hadParens = false;
    if (AcceptOp("(")) {
      args = Arguments(true);
      acc.hadParens = true;
    }
    const int32_t set = EmitMemberArgs(args, true);
    // acc.at is the member's instruction rather than the Data behind it, so a statement can turn
    // it into a store or let the result go.
    acc.at = Emit(Opc::Member, Name(t.text), kGet, static_cast<uint16_t>(args.size()));
    code_->push_back(Instr{Opc::Data, 0, 0, set});
    acc.proc = -1;
    acc.tok = &t;
  }

  void ErrPart(Access& acc, bool statement) {
    // Err alone stands for Err.Number.
    std::string member = "number";
    if (AcceptOp(".")) member = Lower(ExpectIdent());
    const int bid = FindBuiltin("err." + member);
    if (bid < 0) Error("Method or data member not found");
    std::vector<ArgCode> args;
    if (AcceptOp("(")) {
      args = Arguments(true);
      acc.hadParens = true;
    } else if (statement && member == "raise") {
      // Err.Raise as a statement may take its arguments without parentheses.
      args = Arguments(false);
      acc.hadParens = true;
    }
    EmitBuiltinArgs(bid, args, Peek());
    acc.at = Emit(Opc::CallB, bid, 0, static_cast<uint16_t>(args.size()));
  }

  void EmitBuiltinArgs(int bid, std::vector<ArgCode>& args, const Token& at) {
    const Builtin& b = BuiltinAt(bid);
    // Named arguments: put them at their position when the name is known.
    std::vector<ArgCode> ordered;
    for (ArgCode& a : args) {
      if (a.name.empty()) {
        ordered.push_back(std::move(a));
        continue;
      }
      // One table for all built-ins: a name has the same position whichever function it is given
      // to. Names not in it are refused.
      static const std::map<std::string, int> positions = {
          {"prompt", 0}, {"buttons", 1}, {"title", 2}, {"default", 2}, {"number", 0}, {"source", 1},
          {"description", 2}, {"expression", 0}, {"format", 1}};
      auto it = positions.find(Lower(a.name));
      if (it == positions.end()) throw SyntaxError{at.line, at.col, "Named argument not found"};
      // Skipped positions are filled with empty entries, which become PushMissing below. With one
      // positional argument and title:= at position 2, the list has three entries and the middle
      // one is left out.
      if (ordered.size() <= static_cast<size_t>(it->second)) ordered.resize(it->second + 1);
      ordered[it->second] = std::move(a);
      ordered[it->second].name.clear();
    }
    for (ArgCode& a : ordered) {
      if (a.code.empty()) {
        a.code.push_back(Instr{Opc::PushMissing, 0, 0, 0});
        a.missing = true;
      }
    }
    // The caller's list is replaced, because the caller then takes its size as the call's argument
    // count, gaps included.
    args = std::move(ordered);
    const int n = static_cast<int>(args.size());
    // A negative maximum means that there is no upper limit.
    if (n < b.minArgs || (b.maxArgs >= 0 && n > b.maxArgs)) {
      throw SyntaxError{at.line, at.col, "Wrong number of arguments or invalid property assignment"};
    }
    const bool refs = std::string(b.name) == "#input" || std::string(b.name) == "#lineinput";
    for (ArgCode& a : args) {
      if (refs && IsPlainLoad(a.code)) a.code[0].op = Opc::Ref;
      code_->insert(code_->end(), a.code.begin(), a.code.end());
    }
  }

  // ---- statements ----

  // target = value, Set target = value, or a call statement.
  void Assignment(bool isSet) {
    // Tells three forms apart: a call by name, a target with =, and a member or object call. The
    // target is first compiled as if it were read; once = is seen, that last access is taken out
    // and emitted again as a store behind the value.
    const size_t start = Here();
    const size_t self = P.where.size() - 1;
    // Sets the statement's next on every way out, as the method returns from several places. It
    // does nothing while code goes into another buffer than the program.
    struct Mark {
      Compiler* c;
      size_t self;
      ~Mark() {
        if (self < c->P.where.size() && c->code_ == &c->P.code) c->P.where[self].next = static_cast<int32_t>(c->Here());
      }
    } mark{this, self};
    const Token& first = Peek();
    // A Sub called by name.
    if (!isSet && first.kind == Tok::Ident && !FindVar(first.text) && !IsOwnMember(first) && !AtOp("=", 1) &&
        !AtOp(".", 1)) {
      const int pid = FindProc(first.text);
      const int bid = FindBuiltin(Lower(first.text));
      const bool isRet = Lower(first.text) == retName_;
      if ((pid >= 0 && !(isRet && AtOp("=", 1))) || (bid >= 0 && Lower(first.text) != "err")) {
        // A procedure name with parentheses is left to Chain when something like "=", "." or "("
        // follows them, as in P(1) = 5 or F(1).x = 3. The other forms are calls.
        if (!(pid >= 0 && AtOp("(", 1) && !ParenCallStatement() && !ParenFirstArgument()) || bid >= 0) {
          CallStatement(false);
          return;
        }
      } else if (pid < 0 && bid < 0 && !isRet && Lower(first.text) != "err" && !AtOp("(", 1) && !AtOp("!", 1)) {
        // A name nothing declares, standing alone or followed by arguments,
        // can only be a call of a Sub the module does not have.
        Value c;
        // The constants and objects of resolver_ are known names and go on to Chain; anything else
        // is reported now, before it could turn into a new variable.
        if (!resolver_.Constant(first.text, c) && !resolver_.ObjectName(first.text)) {
          throw SyntaxError{first.line, first.col, "Sub or Function not defined: " + first.text};
        }
      }
    }
    Access acc = Chain(true);
    // a(1)(2) = v: the index lists after the element's.
    std::vector<uint16_t> nested;
    if ((*code_)[acc.at].op == Opc::LdIx && acc.hadParens && cur_ != nullptr) {
      while (AtOp("(")) {
        const Token& at = Peek();
        ++pos_;
        const uint16_t n = IndexList(at);
        if (n == 0) throw SyntaxError{at.line, at.col, "Subscript expected"};
        // For each further list its number of indices is kept; the indices themselves are already
        // in the code, one list after the other.
        nested.push_back(n);
      }
      if (!nested.empty() && !AtOp("=")) Expected("=");
    }
    if (!nested.empty()) {
      // The element's load stands before the further indices: it goes.
      const Instr last = (*code_)[acc.at];
      (*code_)[acc.at] = Instr{Opc::Nop, 0, 0, 0};
      AcceptOp("=");
      Expression();
      // For a(1)(2) = v the code is 1, a Nop, 2, v and this store. The Data behind it say that
      // there is one further list and that it has one index.
      Emit(Opc::StIx, last.a, static_cast<uint8_t>(last.b | kNested), last.c);
      code_->push_back(Instr{Opc::Data, 0, 0, static_cast<int32_t>(nested.size())});
      for (uint16_t n : nested) code_->push_back(Instr{Opc::Data, 0, n, 0});
      EndStatement();
      return;
    }
    if (AcceptOp("=")) {
      Instr last = (*code_)[acc.at];
      // What stands behind the access, such as a member's Data, is saved before the code is cut
      // back.
      std::vector<Instr> tail(code_->begin() + static_cast<long>(acc.at) + 1, code_->end());
      switch (last.op) {
        case Opc::Ld: {
          // The load goes, since a store does not need the old value.
          code_->resize(acc.at);
          if (const Var* v = FindVarBySlot(last)) {
            if (v->isConst) throw SyntaxError{first.line, first.col, "Assignment to constant not permitted"};
          }
          if (TryAppend(last)) return;
          Expression();
          if (!isSet && recordVars_.count({(last.b & 1) != 0, last.a})) {
            // A value of a user-defined type is copied: its default member
            // gives the copy.
            Emit(Opc::Member, -1, kGet, 0);
            code_->push_back(Instr{Opc::Data, 0, 0, -1});
            Emit(Opc::SetObj, last.a, last.b);
            break;
          }
          Emit(isSet ? Opc::SetObj : Opc::St, last.a, last.b);
          break;
        }
        case Opc::LdIx:
          // Only the load is cut off. Its indices stay in the code and are pushed before the
          // value, as the store expects.
          code_->resize(acc.at);
          Expression();
          if (!isSet && arrayRecord_.count({(last.b & 1) != 0, last.a})) {
            // An element of a user-defined type takes a copy.
            Emit(Opc::Member, -1, kGet, 0);
            code_->push_back(Instr{Opc::Data, 0, 0, -1});
          }
          Emit(Opc::StIx, last.a, last.b, last.c);
          break;
        case Opc::Member:
        case Opc::LdName:
          code_->resize(acc.at);
          Expression();
          // The same instruction comes back behind the value with its kind changed from get to
          // put, followed by the Data it needs.
          last.b = isSet ? kPutRef : kPut;
          code_->push_back(last);
          code_->insert(code_->end(), tail.begin(), tail.end());
          break;
        case Opc::Call: {
          // A property assignment: Property Let (or Set) with the value last.
          const int pid = FindProc(P.procs[last.a].name, true, isSet);
          if (pid < 0) throw SyntaxError{first.line, first.col, "Function call on left-hand side of assignment"};
          // Throws the reading call away together with its arguments. They are emitted afresh from
          // acc.procArgs, as the new procedure may take them differently.
          code_->resize(start);
          Stmt();
          code_->pop_back();
          P.where.pop_back();
          ArgCode value;
          std::vector<Instr>* saved = code_;
          code_ = &value.code;
          Expression();
          code_ = saved;
          EmitProcArgs(P.procs[pid], acc.procArgs, first, &value);
          EmitWritebacks(Emit(Opc::Call, pid, 1, static_cast<uint16_t>(ProcArgCount(P.procs[pid], acc.procArgs, true))));
          break;
        }
        case Opc::CallB: {
          // Err.Number, Err.Description and Err.Source take a value.
          static const char* const kErrMembers[] = {"err.number", "err.description", "err.source"};
          int member = -1;
          for (int k = 0; k < 3; ++k)
            if (last.a == FindBuiltin(kErrMembers[k])) member = k;
          if (member < 0 || isSet || last.c != 0) throw SyntaxError{first.line, first.col, "Invalid assignment target"};
          code_->resize(acc.at);
          // The position in the list above tells #errset which member is meant: 0 number, 1
          // description, 2 source. Plain Err = 5 arrives here as number.
          Emit(Opc::PushK, Const(Value::Int(member)));
          Expression();
          Emit(Opc::CallB, FindBuiltin("#errset"), 1, 2);
          break;
        }
        default:
          throw SyntaxError{first.line, first.col, "Invalid assignment target"};
      }
      EndStatement();
      return;
    }
    if (isSet) Expected("=");
    // A call statement: the chain's last member, with arguments without
    // parentheses when any follow.
    Instr& last = (*code_)[acc.at];
    if (last.op == Opc::Member || last.op == Opc::LdName) {
      if (!AtEos()) {
        if (acc.hadParens) Expected("end of statement");
        // Copied before the code is cut, which would leave the reference without its instruction.
        // For obj.Add 1, 2 the member access without arguments is removed, the two values are
        // emitted, and the access returns with a count of 2.
        Instr m = last;
        code_->resize(acc.at);
        std::vector<ArgCode> args = Arguments(false);
        const int32_t set = EmitMemberArgs(args, true);
        m.c = static_cast<uint16_t>(args.size());
        m.b = kGet | kDrop;
        code_->push_back(m);
        code_->push_back(Instr{Opc::Data, 0, 0, set});
      } else {
        last.b = kGet | kDrop;
      }
    } else if (last.op == Opc::Call || last.op == Opc::CallB) {
      if (!AtEos()) Expected("end of statement");
      // A built-in keeps its other flag bits, such as the one for a text result.
      last.b = last.op == Opc::CallB ? (last.b | 1) : 1;
    } else if (last.op == Opc::LdIx && !AtEos()) {
      Expected("=");
    } else {
      Expected("=");
    }
    EndStatement();
  }

  // s = s & a & b ... on a Variant or String variable appends in place:
  // a & b ... is made first, so that every operand sees s unchanged and an
  // operand that fails leaves s unchanged.
  bool TryAppend(const Instr& target) {
    // Tried on every plain assignment to a variable. The cursor and the code size are noted so
    // that the ordinary path can start over when the expression turns out to be something else.
    const size_t save = pos_;
    const size_t codeSave = Here();
    if (!(Peek().kind == Tok::Ident && AtOp("&", 1))) return false;
    const Var* v = FindVar(Peek().text);
    // The first operand must be the very slot assigned to; comparing slots instead of names also
    // respects hiding.
    if (v == nullptr || v->slot != target.a || (v->global ? 1 : 0) != (target.b & 1)) return false;
    const T type = SlotType(*v);
    if (type != T::Variant && type != T::String) return false;
    // A String * n keeps its length: the plain assignment cuts the result.
    if (TextLength(*v) > 0) return false;
    pos_ += 1;
    int operands = 0;
    while (AcceptOp("&")) {
      // Additive is the level below &, so s & 1 + 2 takes 1 + 2 as one operand.
      Additive();
      // From the second operand on, joins it to the text made so far. For s = s & a & b, a and b
      // are joined and the result is appended once.
      if (operands++ > 0) EmitBin(Op::Concat);
    }
    if (operands > 0) {
      Emit(Opc::CallB, FindBuiltin("#append"), static_cast<uint8_t>(target.b & 1), 1);
      (*code_).back().c = 1;
      code_->push_back(Instr{Opc::Data, 0, 0, target.a});
    }
    // Something looser than & follows, for example a comparison, so it was no pure append.
    // Everything emitted since the start is taken back.
    if (!AtEos() || operands == 0) {
      pos_ = save;
      code_->resize(codeSave);
      return false;
    }
    EndStatement();
    return true;
  }

  // Finds the declared variable behind a load, mainly to see whether it is a constant. Hidden
  // slots have no name and give null.
  const Var* FindVarBySlot(const Instr& ld) const {
    for (auto& [n, v] : locals_) {
      if (!v.global && !(ld.b & 1) && v.slot == ld.a) return &v;
    }
    for (auto& [n, v] : globals_) {
      if ((ld.b & 1) && v.slot == ld.a) return &v;
    }
    return nullptr;
  }

  // The token after the parentheses that open behind the name at pos_ (null
  // when the line ends first).
  const Token* AfterParentheses() const {
    // Starts at the token behind the name and counts levels, so that in F((a), b) the inner pair
    // does not end the search.
    size_t k = pos_ + 1;
    int level = 0;
    for (; k < toks_.size(); ++k) {
      if (toks_[k].kind == Tok::Op && toks_[k].text == "(") ++level;
      else if (toks_[k].kind == Tok::Op && toks_[k].text == ")") {
        if (--level == 0) break;
      } else if (toks_[k].kind == Tok::Eol || toks_[k].kind == Tok::End) return nullptr;
    }
    return k + 1 < toks_.size() ? &toks_[k + 1] : nullptr;
  }

  // Name(args) as a whole statement: the parentheses hold the argument list.
  bool ParenCallStatement() const {
    // Foo(1, 2) with nothing behind it holds a list of two; in Foo (1), 2 the parentheses belong
    // to the first argument.
    const Token* n = AfterParentheses();
    return n != nullptr && (n->kind == Tok::Eol || n->kind == Tok::End || (singleLineIf_ > 0 && IsKw(*n, "else")));
  }

  // Name (a) + 1, b as a whole statement: the parentheses only hold the
  // first argument (an operator or a comma follows them, not a member, an
  // index or an assignment).
  bool ParenFirstArgument() const {
    const Token* n = AfterParentheses();
    return n != nullptr && n->kind == Tok::Op && n->text != "." && n->text != "(" && n->text != "=" &&
           n->text != "!" && n->text != ")";
  }

  void CallStatement(bool explicitCall) {
    const Token& first = Peek();
    if (first.kind != Tok::Ident && !AtOp(".")) Expected("procedure name");
    // Variables and own members are left to Chain, as is anything followed by a dot.
    if (first.kind == Tok::Ident && !FindVar(first.text) && !IsOwnMember(first) && !AtOp(".", 1)) {
      const int pid = FindProc(first.text);
      const int bid = FindBuiltin(Lower(first.text));
      if (pid >= 0 || (bid >= 0 && Lower(first.text) != "err")) {
        ++pos_;
        std::vector<ArgCode> args;
        // With Call, parentheses always hold the list. Without it they do so only when the
        // statement ends behind them.
        if (AtOp("(") && (explicitCall || ParenCallStatement())) {
          ++pos_;
          args = Arguments(true);
        } else {
          if (explicitCall && !AtEos()) Expected("(");
          args = Arguments(false);
        }
        if (pid >= 0) {
          EmitProcArgs(P.procs[pid], args, first);
          EmitWritebacks(Emit(Opc::Call, pid, 1, static_cast<uint16_t>(ProcArgCount(P.procs[pid], args, false))));
        } else {
          EmitBuiltinArgs(bid, args, first);
          Emit(Opc::CallB, bid, 1, static_cast<uint16_t>(args.size()));
        }
        EndStatement();
        return;
      }
    }
    // What is left is a member or an object of the resolver. It was compiled as a read and is now
    // marked so that its result is dropped.
    Access acc = Chain(false);
    Instr& last = (*code_)[acc.at];
    if (last.op == Opc::Member || last.op == Opc::LdName) last.b = kGet | kDrop;
    else if (last.op == Opc::Call || last.op == Opc::CallB) last.b = last.op == Opc::CallB ? (last.b | 1) : 1;
    else Expected("procedure");
    EndStatement();
  }

  void ReDim() {
    const bool preserve = AcceptKw("preserve");
    do {
      const Token& t = Peek();
      const std::string name = ExpectIdent();
      const Var* v = FindVar(name);
      T elem = SuffixType(t.suffix);
      if (v == nullptr) {
        if (cur_ == nullptr) Error("Only declarations may stand outside a procedure");
        // ReDim of an unknown name declares it, even under Option Explicit.
        ImplicitVar(T::Variant, name);
        v = &locals_[Lower(name)];
      } else if (arrayElem_.count({v->global, v->slot})) {
        // Keeps the element type of the declaration unless an As follows below.
        elem = arrayElem_[{v->global, v->slot}];
      }
      ExpectOp("(");
      int dims = 0;
      do {
        ArgCode lo, hi;
        DimensionBounds(lo, hi);
        code_->insert(code_->end(), lo.code.begin(), lo.code.end());
        code_->insert(code_->end(), hi.code.begin(), hi.code.end());
        if (++dims > 60) Error("Too many dimensions");
      } while (AcceptOp(","));
      ExpectOp(")");
      // Asked with count first, because the index operator alone would add an entry and make the
      // array look like one of a user-defined type.
      int record = arrayRecord_.count({v->global, v->slot}) ? arrayRecord_[{v->global, v->slot}] : -1;
      int32_t length = arrayLength_.count({v->global, v->slot}) ? arrayLength_[{v->global, v->slot}] : 0;
      if (AcceptKw("as")) {
        elem = ParseType();
        length = lastLength_;
        record = RecordIndex(lastTypeName_);
        if (record >= 0) arrayRecord_[{v->global, v->slot}] = record;
        else arrayRecord_.erase({v->global, v->slot});
      }
      arrayElem_[{v->global, v->slot}] = elem;
      // Bit 2 asks for the old elements to be kept.
      Emit(Opc::ReDim, v->slot, static_cast<uint8_t>((v->global ? 1 : 0) | (preserve ? 2 : 0)), static_cast<uint16_t>(dims));
      code_->push_back(Instr{Opc::Data, static_cast<uint8_t>(elem), static_cast<uint16_t>(record + 1), length});
    } while (AcceptOp(","));
  }

  // One dimension of Dim or ReDim: "upper" or "lower To upper"; without a
  // lower bound the module's Option Base stands for it.
  void DimensionBounds(ArgCode& lo, ArgCode& hi) {
    std::vector<Instr>* saved = code_;
    // The first expression is taken for the upper bound and moved to the lower one if To follows:
    // for 5 only hi holds it, for 1 To 5 the 1 moves over and 5 is read into hi.
    code_ = &hi.code;
    Expression();
    if (AcceptKw("to")) {
      lo.code = std::move(hi.code);
      hi.code.clear();
      Expression();
    } else {
      lo.code.push_back(Instr{Opc::PushK, 0, 0, Const(Value::Int(P.optionBase, T::Integer))});
    }
    code_ = saved;
  }

  void If() {
    Expression();
    ExpectKw("then");
    // More text behind Then, or a colon right after it, makes this the single-line form, which has
    // no End If.
    if (!AtEos() || (Peek().kind == Tok::Eol && Peek().colon)) {
      if (Peek().kind == Tok::Eol && Peek().colon) ++pos_;
      SingleLineIf();
      return;
    }
    EndStatement();
    std::vector<size_t> ends;
    // Holds the jump of the latest condition, taken when it is false. It is pointed at the next
    // branch as soon as that begins.
    size_t jf = Emit(Opc::Jf);
    auto closer = [&] { return AtKw("elseif") || AtKw("else") || (AtKw("end") && AtKw("if", 1)) || AtKw("endif"); };
    Block(closer, "End If");
    for (;;) {
      if (AcceptKw("elseif")) {
        // The branch just finished must leap over the remaining ones.
        ends.push_back(Emit(Opc::Jmp));
        (*code_)[jf].a = static_cast<int32_t>(Here());
        // A place of its own, so that an error in this condition is not put down to the If line.
        Stmt();
        Expression();
        ExpectKw("then");
        EndStatement();
        jf = Emit(Opc::Jf);
        Block(closer, "End If");
        continue;
      }
      if (AcceptKw("else")) {
        ends.push_back(Emit(Opc::Jmp));
        (*code_)[jf].a = static_cast<int32_t>(Here());
        // After Else no condition is open, so there is nothing left to patch at the end.
        jf = SIZE_MAX;
        EndStatement();
        Block([&] { return (AtKw("end") && AtKw("if", 1)) || AtKw("endif"); }, "End If");
      }
      break;
    }
    if (AcceptKw("endif")) {
    } else {
      ExpectKw("end");
      ExpectKw("if");
    }
    if (jf != SIZE_MAX) (*code_)[jf].a = static_cast<int32_t>(Here());
    for (size_t e : ends) (*code_)[e].a = static_cast<int32_t>(Here());
    EndStatement();
  }

  void SingleLineIf() {
    // While this is above zero Else ends a statement. It is a count because a single-line If may
    // stand inside another.
    ++singleLineIf_;
    const size_t jf = Emit(Opc::Jf);
    bool lineDone = StatementsInLine();
    if (!lineDone && AcceptKw("else")) {
      const size_t jmp = Emit(Opc::Jmp);
      (*code_)[jf].a = static_cast<int32_t>(Here());
      if (Peek().kind == Tok::Eol && Peek().colon) ++pos_;
      lineDone = StatementsInLine();
      (*code_)[jmp].a = static_cast<int32_t>(Here());
    } else {
      (*code_)[jf].a = static_cast<int32_t>(Here());
    }
    --singleLineIf_;
    // If the branch stopped short of the line end, that end is still to be read here.
    if (!lineDone) {
      if (!(Peek().kind == Tok::Eol || Peek().kind == Tok::End)) Expected("end of statement");
      if (Peek().kind == Tok::Eol) ++pos_;
    }
  }

  // The statements of one branch of a single-line If; true when the line
  // end has been read.
  bool StatementsInLine() {
    for (;;) {
      if (Peek().kind == Tok::Int && (Peek(1).kind == Tok::Eol || IsKw(Peek(1), "else"))) {
        // "If x Then 100": GoTo a line number.
        JumpToLabel(Opc::Jmp);
        if (AtKw("else")) return false;
        if (Peek().kind == Tok::Eol) {
          const bool colon = Peek().colon;
          ++pos_;
          if (!colon) return true;
        }
      } else {
        const size_t before = pos_;
        Statement();
        // Guards against looping for ever on a token that no statement consumes.
        if (pos_ == before) Expected("statement");
        if (toks_[pos_ - 1].kind != Tok::Eol) return false;  // stopped at Else
        if (!toks_[pos_ - 1].colon) return true;
      }
      if (AtKw("else")) return false;
      // A block inside the branch may already have read its own line end, which shows in the token
      // that now starts a line.
      if (Peek().kind == Tok::End || Peek().lineStart) return true;
    }
  }

  void Select() {
    ExpectKw("case");
    // The value is worked out once and kept here; each test loads it anew.
    const int32_t hidden = NewLocal(T::Variant);
    Expression();
    Emit(Opc::St, hidden, 2);
    EndStatement();
    std::vector<size_t> ends;
    // The jump taken when none of a Case's tests matched; it is pointed at the next Case, or at
    // the end.
    size_t nextCase = SIZE_MAX;
    bool sawElse = false;
    for (;;) {
      while (Peek().kind == Tok::Eol) ++pos_;
      if (AtKw("end") && AtKw("select", 1)) break;
      if (!AtKw("case")) Expected("Case");
      if (sawElse) Error("Case after Case Else");
      ++pos_;
      if (nextCase != SIZE_MAX) {
        // Closes the body before, so that it does not run on into this Case's tests.
        ends.push_back(Emit(Opc::Jmp));
        (*code_)[nextCase].a = static_cast<int32_t>(Here());
      }
      Stmt();
      if (AcceptKw("else")) {
        sawElse = true;
        nextCase = SIZE_MAX;
      } else {
        std::vector<size_t> toBody;
        do {
          if (AcceptKw("is")) {
            Op op;
            if (AcceptOp("=")) op = Op::Eq;
            else if (AcceptOp("<>")) op = Op::Ne;
            else if (AcceptOp("<")) op = Op::Lt;
            else if (AcceptOp(">")) op = Op::Gt;
            else if (AcceptOp("<=")) op = Op::Le;
            else if (AcceptOp(">=")) op = Op::Ge;
            else Expected("comparison operator");
            Emit(Opc::Ld, hidden, 2);
            Expression();
            EmitBin(op);
            toBody.push_back(Emit(Opc::Jt));
            // Goes on to the comma test of the loop, which may bring another item of the same
            // Case.
            continue;
          }
          Emit(Opc::Ld, hidden, 2);
          Expression();
          if (AcceptKw("to")) {
            EmitBin(Op::Ge);
            // For Case 1 To 5, 9 a value below 1 jumps from here to the test for 9. Otherwise it
            // is compared with 5 and goes to the body if it is not greater.
            const size_t skip = Emit(Opc::Jf);
            Emit(Opc::Ld, hidden, 2);
            Expression();
            EmitBin(Op::Le);
            toBody.push_back(Emit(Opc::Jt));
            (*code_)[skip].a = static_cast<int32_t>(Here());
          } else {
            EmitBin(Op::Eq);
            toBody.push_back(Emit(Opc::Jt));
          }
        } while (AcceptOp(","));
        // Reached when no test has jumped. The tests that matched land behind it, on the body.
        nextCase = Emit(Opc::Jmp);
        for (size_t j : toBody) (*code_)[j].a = static_cast<int32_t>(Here());
      }
      if (Peek().kind == Tok::Eol) ++pos_;
      else Expected("end of statement");
      Block([&] { return AtKw("case") || (AtKw("end") && AtKw("select", 1)); }, "End Select");
    }
    pos_ += 2;
    if (nextCase != SIZE_MAX) (*code_)[nextCase].a = static_cast<int32_t>(Here());
    for (size_t e : ends) (*code_)[e].a = static_cast<int32_t>(Here());
  }

  Var LoopVariable() {
    const Token& t = Peek();
    const std::string name = ExpectIdent();
    const Var* v = FindVar(name);
    // The loop would store into the variable on each round, so a constant is refused.
    if (v != nullptr && v->isConst) throw SyntaxError{t.line, t.col, "Assignment to constant not permitted"};
    if (v != nullptr) return *v;
    if (explicit_) throw SyntaxError{t.line, t.col, "Variable not defined: " + name};
    return ImplicitVar(SuffixType(t.suffix), name);
  }

  // "Next" closing this loop; "Next i, j" also closes the enclosing one.
  void CloseNext(const Var& v) {
    // An inner "Next i, j" has already named this loop, so there is no Next to read: the inner
    // loop left the count at 1, and it falls back to 0 here.
    if (pendingNext_ > 0) {
      --pendingNext_;
      return;
    }
    while (Peek().kind == Tok::Eol) ++pos_;
    ExpectKw("next");
    if (Peek().kind == Tok::Ident) {
      const Var* named = FindVar(Next().text);
      // Compared by slot and scope, so a different variable of the same spelling does not pass.
      if (named == nullptr || named->slot != v.slot || named->global != v.global) Error("Invalid Next control variable reference");
      while (AcceptOp(",")) {
        ExpectIdent();
        ++pendingNext_;
      }
    }
  }

  void For() {
    const Var v = LoopVariable();
    // Two hidden slots in a row are reserved for the loop's state. The instructions are given the
    // number of the first, so nothing may be allocated in between.
    const int32_t hidden = NewLocal(T::Variant);
    NewLocal(T::Variant);
    ExpectOp("=");
    // Start, limit and step are pushed in this order, with an Integer 1 when no Step is given; all
    // three are worked out once, before the loop.
    Expression();
    ExpectKw("to");
    Expression();
    if (AcceptKw("step")) Expression();
    else Emit(Opc::PushK, Const(Value::Int(1, T::Integer)));
    LoopBody(v, hidden, Opc::ForPrep, Opc::ForNext);
  }

  void ForEach() {
    const Var v = LoopVariable();
    const int32_t hidden = NewLocal(T::Variant);
    NewLocal(T::Variant);
    ExpectKw("in");
    const Token& at = Peek();
    const size_t start = Here();
    Expression();
    // A single load means that a whole variable is gone through, which can be checked against the
    // known arrays now. Other expressions are not checked here.
    if (Here() == start + 1 && (*code_)[start].op == Opc::Ld) {
      const Instr load = (*code_)[start];
      const bool global = (load.b & 1) != 0;
      const bool recordParam = !global && cur_ != nullptr && static_cast<size_t>(load.a) < cur_->params.size() &&
                               cur_->params[static_cast<size_t>(load.a)].record && cur_->params[static_cast<size_t>(load.a)].isArray;
      if (recordParam || arrayRecord_.count({global, load.a})) {
        throw SyntaxError{at.line, at.col, "For Each may not be used on array of user-defined type"};
      }
    }
    LoopBody(v, hidden, Opc::EachPrep, Opc::EachNext);
  }

  // The rest of a For or For Each loop: the set-up instruction (its Data
  // holds the exit), the body, Next and the instruction that goes round.
  void LoopBody(const Var& v, int32_t hidden, Opc prep, Opc next) {
    // The layout is the set-up with its exit address, the body, then the stepping instruction with
    // the body's address. Exit For and the normal end both lead behind that last Data.
    Emit(prep, v.slot, VarFlags(v), static_cast<uint16_t>(hidden));
    const size_t exitData = Emit(Opc::Data);
    EndStatement();
    exitFor_.emplace_back();
    const size_t body = Here();
    Block([&] { return AtKw("next") || pendingNext_ > 0; }, "Next");
    // The Next line gets a place of its own, unless an inner Next closed this loop and there is no
    // such line.
    if (pendingNext_ == 0) Stmt();
    CloseNext(v);
    Emit(next, v.slot, VarFlags(v), static_cast<uint16_t>(hidden));
    Emit(Opc::Data, static_cast<int32_t>(body));
    (*code_)[exitData].a = static_cast<int32_t>(Here());
    for (size_t e : exitFor_.back()) (*code_)[e].a = static_cast<int32_t>(Here());
    exitFor_.pop_back();
    // While loops named by the same Next are still open, its line end is left for the outermost of
    // them.
    if (pendingNext_ == 0) EndStatement();
  }

  void Do() {
    // Lies before the condition, so a test at the top is repeated on each round.
    const size_t top = Here();
    size_t exitJump = SIZE_MAX;
    if (AtKw("while") || AtKw("until")) {
      const bool until = AcceptKw("until");
      if (!until) ++pos_;
      Expression();
      exitJump = Emit(until ? Opc::Jt : Opc::Jf);
    }
    EndStatement();
    exitDo_.emplace_back();
    Block([&] { return AtKw("loop"); }, "Loop");
    Stmt();
    ++pos_;
    if (AtKw("while") || AtKw("until")) {
      if (exitJump != SIZE_MAX) Error("Loop condition at both ends");
      const bool until = AcceptKw("until");
      if (!until) ++pos_;
      Expression();
      // Jumps back to go on: Until repeats while the condition is false, While as long as it is
      // true.
      Emit(until ? Opc::Jf : Opc::Jt, static_cast<int32_t>(top));
    } else {
      Emit(Opc::Jmp, static_cast<int32_t>(top));
    }
    if (exitJump != SIZE_MAX) (*code_)[exitJump].a = static_cast<int32_t>(Here());
    for (size_t e : exitDo_.back()) (*code_)[e].a = static_cast<int32_t>(Here());
    exitDo_.pop_back();
  }

  void While() {
    const size_t top = Here() - 1;  // the Stmt of the While line re-checks the condition
    Expression();
    const size_t exitJump = Emit(Opc::Jf);
    EndStatement();
    Block([&] { return AtKw("wend"); }, "Wend");
    Stmt();
    ++pos_;
    Emit(Opc::Jmp, static_cast<int32_t>(top));
    (*code_)[exitJump].a = static_cast<int32_t>(Here());
  }

  void Exit() {
    if (AcceptKw("for")) {
      // The lists are stacked by loop, so the jump joins the innermost For, even from inside a Do.
      if (exitFor_.empty()) Error("Exit For not within For...Next");
      exitFor_.back().push_back(Emit(Opc::Jmp));
    } else if (AcceptKw("do")) {
      if (exitDo_.empty()) Error("Exit Do not within Do...Loop");
      exitDo_.back().push_back(Emit(Opc::Jmp));
    } else if (AcceptKw("sub") || AcceptKw("function") || AcceptKw("property")) {
      // The three words are treated alike and lead to the Ret of the procedure.
      exitProc_.push_back(Emit(Opc::Jmp));
    } else {
      Expected("Do, For, Sub, Function or Property");
    }
  }

  void With() {
    const int32_t hidden = NewLocal(T::Variant);
    // Compiled before the new slot is entered, so a leading dot in this expression still means the
    // enclosing With.
    Expression();
    Emit(Opc::St, hidden, 2);
    EndStatement();
    withSlots_.push_back(hidden);
    Block([&] { return AtKw("end") && AtKw("with", 1); }, "End With");
    withSlots_.pop_back();
    pos_ += 2;
    // Let the object go at the end of the block.
    Emit(Opc::PushK, Const(Value()));
    Emit(Opc::St, hidden, 2);
  }

  // The last number tells the form: 0 for GoTo 0, 1 for a label, 2 for Resume Next and 3 for GoTo
  // -1.
  void OnError() {
    ExpectKw("error");
    if (AcceptKw("resume")) {
      ExpectKw("next");
      Emit(Opc::OnErr, 0, 2);
      return;
    }
    ExpectKw("goto");
    if (Peek().kind == Tok::Int && Peek().num == 0) {
      ++pos_;
      Emit(Opc::OnErr, 0, 0);
      return;
    }
    if (AtOp("-") && Peek(1).kind == Tok::Int && Peek(1).num == 1) {
      pos_ += 2;
      Emit(Opc::OnErr, 0, 3);
      return;
    }
    JumpToLabel(Opc::OnErr, 1);
  }

  // Debug.Print (-1), Print # (0), Write # (1). The last value pushed tells
  // each item's kind and the separator after it, two characters an item:
  // 'v' a value, 't' Tab(n), 'T' Tab, 's' Spc(n); then ';', ',' or ' '.
  void PrintItems(int kind) {
    // For Print #1, a; b the values are 1, a, b and the text "v;v ", so the count is 4.
    int n = 0;
    if (kind >= 0) {
      Expression();
      ++n;
      if (!AtEos()) ExpectOp(",");
    }
    std::string seps;
    while (!AtEos()) {
      if (AtOp(";") || AtOp(",")) {
        // A separator without an item before it still needs its two characters, so an Empty value
        // stands in for the item.
        Emit(Opc::PushK, Const(Value()));
        ++n;
        seps += 'v';
        seps += Next().text;
        continue;
      }
      // Write # takes no Tab or Spc; there the words are ordinary names.
      seps += PrintItem(kind <= 0);
      ++n;
      if (AtOp(";") || AtOp(",")) seps += Next().text;
      else seps += ' ';
      if (n >= static_cast<int>(kMaxArguments)) Error("Too many items");
    }
    Emit(Opc::PushK, Const(Value::Utf8(seps)));
    ++n;
    if (kind < 0) Emit(Opc::Print, 0, 0, static_cast<uint16_t>(n));
    else Emit(Opc::CallB, FindBuiltin(kind == 0 ? "#print" : "#write"), 1, static_cast<uint16_t>(n));
  }

  // One item of a print list: Tab(n), Tab and Spc(n) (when the macro has no
  // name of its own so spelt) only where printing takes them.
  char PrintItem(bool spacing) {
    const Token& t = Peek();
    const std::string l = Lower(t.text);
    if (spacing && t.kind == Tok::Ident && t.suffix == 0 && (l == "tab" || l == "spc") && !FindVar(t.text) &&
        FindProc(t.text) < 0) {
      ++pos_;
      if (l == "tab" && !AtOp("(")) {
        // Tab without a column pushes an Empty value, which keeps one value for each pair of
        // characters.
        Emit(Opc::PushK, Const(Value()));
        return 'T';
      }
      ExpectOp("(");
      Expression();
      ExpectOp(")");
      return l == "tab" ? 't' : 's';
    }
    Expression();
    return 'v';
  }

  void OpenStatement() {
    Expression();
    ExpectKw("for");
    int mode = 0;
    if (AcceptKw("input")) mode = 1;
    else if (AcceptKw("output")) mode = 2;
    else if (AcceptKw("append")) mode = 8;
    else if (AcceptKw("binary")) mode = 32;
    else if (AcceptKw("random")) mode = 4;
    else Expected("Input, Output, Append, Binary or Random");
    if (AcceptKw("access")) {
      // The access and lock words are accepted and have no effect on the code.
      while (AcceptKw("read") || AcceptKw("write")) {}
    }
    while (AcceptKw("shared") || AcceptKw("lock") || AcceptKw("read") || AcceptKw("write")) {}
    ExpectKw("as");
    AcceptOp("#");
    // The built-in gets four values in this order: the name, the mode, the file number and the
    // record length, with 0 when no Len is given.
    Emit(Opc::PushK, Const(Value::Int(mode, T::Integer)));
    Expression();
    if (AcceptKw("len")) {
      ExpectOp("=");
      Expression();
    } else {
      Emit(Opc::PushK, Const(Value::Int(0)));
    }
    Emit(Opc::CallB, FindBuiltin("#open"), 1, 4);
  }

  // Get #n, [position], variable / Put #n, [position], value.
  void GetPutStatement(bool put) {
    AcceptOp("#");
    Expression();
    ExpectOp(",");
    // Two commas in a row leave the position out; a placeholder keeps the variable in third place.
    if (AtOp(",")) Emit(Opc::PushMissing);
    else Expression();
    ExpectOp(",");
    if (put) {
      // A variable goes by reference, so that a String * n is put as its n
      // bytes.
      std::vector<Instr> value;
      std::vector<Instr>* saved = code_;
      code_ = &value;
      Expression();
      code_ = saved;
      if (IsPlainLoad(value)) value[0].op = Opc::Ref;
      code_->insert(code_->end(), value.begin(), value.end());
    } else {
      ReferenceOperand();
    }
    EmitWritebacks(Emit(Opc::CallB, FindBuiltin(put ? "#put" : "#get"), 1, 3));
  }

  // A statement's operand that it stores into, by reference: a variable, or
  // an array element (Input #1, a(i)), which goes back into its array after
  // the statement (EmitWritebacks).
  void ReferenceOperand() {
    // Compiled apart first, because only the finished code shows whether the operand is a
    // variable, an element or something that cannot be stored into.
    std::vector<Instr> code;
    std::vector<Instr>* saved = code_;
    code_ = &code;
    const Token& at = Peek();
    Chain(true);
    code_ = saved;
    // Checked before the load becomes a reference, through which the statement would overwrite the
    // constant.
    if (IsConstant(code)) throw SyntaxError{at.line, at.col, "Assignment to constant not permitted"};
    if (IsPlainLoad(code)) {
      code[0].op = Opc::Ref;
    } else if (cur_ != nullptr && !code.empty() && code.back().op == Opc::LdIx) {
      code = ElementByRef(code);
    } else {
      Error("Expected: variable");
    }
    code_->insert(code_->end(), code.begin(), code.end());
  }

  // Mid(variable, start[, length]) = text: the built-in stores the new text
  // into the variable (or element) passed by reference.
  void MidStatement() {
    // Pushes the target, start, length and text. A length left out is replaced by a placeholder,
    // so the count is always 4.
    ReferenceOperand();
    ExpectOp(",");
    Expression();
    if (AcceptOp(",")) Expression();
    else Emit(Opc::PushMissing);
    ExpectOp(")");
    ExpectOp("=");
    Expression();
    EmitWritebacks(Emit(Opc::CallB, FindBuiltin("#mid"), 1, 4));
  }

  // Input # / Line Input #: every variable goes by reference, which carries
  // its declared type, so that a field is read as that type (or, into a
  // Variant, as the field's own).
  void InputStatement(const char* which) {
    Expression();
    // Counts the file number too, so fewer than 2 means that no variable was given.
    int n = 1;
    while (AcceptOp(",")) {
      ReferenceOperand();
      if (++n >= static_cast<int>(kMaxArguments)) Error("Too many arguments");
    }
    if (n < 2) Expected("variable");
    EmitWritebacks(Emit(Opc::CallB, FindBuiltin(which), 1, static_cast<uint16_t>(n)));
  }

  std::vector<Token> toks_;
  NameResolver& resolver_;
  Program P;
  // Where Emit writes. Whoever points it elsewhere saves the old value and puts it back.
  std::vector<Instr>* code_ = nullptr;
  std::vector<Instr> init_;
  std::vector<Where> initWhere_;  // the places of the declarations in init_
  size_t pos_ = 0;
  int depth_ = 0;
  int singleLineIf_ = 0;
  // Enclosing loops that a "Next i, j" has already closed but that have not finished yet.
  int pendingNext_ = 0;
  bool explicit_ = false;
  // Null at module level, where names can only be module variables and declarations go into
  // start-up code.
  Proc* cur_ = nullptr;
  std::string retName_;
  // Names visible in the current procedure, including its statics, whose slots are in the module.
  std::map<std::string, Var> locals_;
  std::map<std::string, Var> globals_;
  // Keyed by scope and slot, like the other array tables, since a local and a module slot may have
  // the same number.
  std::map<std::pair<bool, int32_t>, T> arrayElem_;
  std::map<std::pair<bool, int32_t>, int32_t> arrayLength_;  // arrays of String * n: n
  std::map<std::string, std::vector<int>> procsByName_;
  std::map<std::string, int32_t> nameIds_;
  std::vector<Instr> writebacks_;  // of the call being emitted
  std::string lastTypeName_;  // the last type name ParseType read
  int32_t lastLength_ = 0;    // n of the last String * n ParseType read
  std::set<std::pair<bool, int32_t>> recordVars_;
  std::map<size_t, std::string> retTypeNames_;  // procedures returning a named type: the name
  struct LaterParamType {
    size_t proc, param;
    std::string name;
  };
  std::vector<LaterParamType> laterParamTypes_;  // parameters of a type not yet declared
  std::map<std::pair<bool, int32_t>, int> arrayRecord_;  // arrays of a user-defined type: the type  // (global, slot) of user-defined-type variables
  std::map<std::string, size_t> labels_;
  int32_t lineNumber_ = 0;  // the last line number label of the procedure so far
  // Each entry holds the jump's index, the label's name and the token to report if the label does
  // not exist.
  std::vector<std::pair<size_t, std::pair<std::string, Token>>> gotoFixups_;
  std::vector<size_t> exitProc_;
  // One list of jumps for each open loop, the innermost last.
  std::vector<std::vector<size_t>> exitFor_, exitDo_;
  std::vector<int32_t> withSlots_;
  int32_t globalCount_ = 0;
  int curClass_ = -1;  // the class being read (first pass)
  std::map<std::string, int> classesByName_;
};

}  // namespace

// A program that cannot be compiled ends in a thrown SyntaxError with its line and column; no
// partial result is returned.
Program Compile(const std::string& text, NameResolver& resolver) {
  Compiler c(text, resolver);
  return c.Run();
}

// Reads the text by lines and gives the path of the first reference that has one, with forward
// slashes, or an empty text. From '#Reference {g}#1.0#0#C:\\\\lib\\\\a.tlb#Name the fourth part
// becomes C:/lib/a.tlb.
std::string ReferencedTypeLibrary(const std::string& text) {
  // '#Reference {guid}#version#lcid#path#description
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // A text with CR LF line ends would otherwise carry the CR into the last part.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("'#Reference ", 0) == 0) {
      std::vector<std::string> parts;
      // The length of the prefix just matched, so the first part begins right behind the space.
      size_t s = 12;
      for (;;) {
        const size_t h = line.find('#', s);
        parts.push_back(line.substr(s, h == std::string::npos ? std::string::npos : h - s));
        if (h == std::string::npos) break;
        s = h + 1;
      }
      // A line with fewer than four parts has no path; the search goes on with the next line.
      if (parts.size() >= 4) {
        std::string path;
        for (size_t k = 0; k < parts[3].size(); ++k) {
          // Doubled backslashes are one separator.
          if (parts[3][k] == '\\') {
            if (k + 1 < parts[3].size() && parts[3][k + 1] == '\\') ++k;
            path += '/';
          } else {
            path += parts[3][k];
          }
        }
        return path;
      }
    }
    // Steps over the line feed. After a last line without one this lies beyond the end and stops
    // the loop.
    at = end + 1;
  }
  return {};
}

}  // namespace basic
