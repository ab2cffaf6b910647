// Expression trees: the function table, building, printing, simplifying and
// differentiating.
#include "engines/eval/ast.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vennora::eval::detail {

namespace {

// Turns expression trees into text, simpler trees and derivatives. Nodes are shared by pointer
// between trees, so steps that change a tree build new nodes and hand unchanged parts on as they
// are. Differentiate assembles its result through the helpers Add, Mul and so on, which pass
// through Build, so the algebraic identities are applied while the tree grows. Measure has to run
// whenever a node gets its arguments, because SubstituteNames relies on depth and weight to stop
// growth. The table below links each function's spelling to its enum value, and both lookups and
// the printer read it.
const FnInfo kFunctions[] = {
    {"abs", Fn::Abs, 1, 1, true},          {"exp", Fn::Exp, 1, 1, true},
    {"ln", Fn::Ln, 1, 1, true},            {"log", Fn::Log, 1, 1, true},
    {"sqrt", Fn::Sqrt, 1, 1, true},        {"int", Fn::Int, 1, 1, true},
    {"cos", Fn::Cos, 1, 1, true},          {"sin", Fn::Sin, 1, 1, true},
    {"tan", Fn::Tan, 1, 1, true},          {"arccos", Fn::Arccos, 1, 1, true},
    {"arcsin", Fn::Arcsin, 1, 1, true},    {"arctan", Fn::Arctan, 1, 1, true},
    {"inv", Fn::Inv, 1, 1, true},          {"factorial", Fn::Factorial, 1, 1, true},
    {"sign", Fn::Sign, 1, 1, true},        {"prec", Fn::Prec, 2, 3, false},
    {"round", Fn::Round, 2, 3, false},     {"min", Fn::Min, 1, -1, false},
    {"max", Fn::Max, 1, -1, false},        {"mean", Fn::Mean, 1, -1, false},
    {"stddev", Fn::Stddev, 1, -1, false},  {"stderr", Fn::Stderr, 1, -1, false},
    {"total", Fn::Total, 1, -1, false},    {"sum", Fn::Sum, 1, -1, false},
    {"diff", Fn::Diff, 1, -1, false},      {"size", Fn::Size, 1, 1, false},
    {"data", Fn::Data, 2, 3, false},       {"gaussian", Fn::Gaussian, 1, 4, false},
    {"random", Fn::Random, 1, 4, false},   {"col", Fn::Col, 1, 3, false},
    {"cell", Fn::Cell, 2, 2, false},       {"row", Fn::Row, 1, 3, false},
    {"block", Fn::Block, 4, 4, false},
};

// Compares with ==, so a test for 0 also accepts -0.0, and a NaN never matches.
bool IsNum(const NodePtr& n, double v) { return n->op == Op::Number && n->value == v; }
bool IsNum(const NodePtr& n) { return n->op == Op::Number; }

}  // namespace

// Reads only the direct arguments, so they must be measured first: trees are built from the leaves
// up. For a+b*c the product gets depth 2 and weight 3, the sum depth 3 and weight 5. A subtree
// used twice is counted twice, and weight is a double so that such repeated doubling cannot
// overflow an integer.
void Measure(Node& n) {
  int d = 0;
  double w = 1;
  for (auto& a : n.args) {
    d = std::max(d, a->depth);
    w += a->weight;
  }
  n.depth = d + 1;
  n.weight = w;
}

const FnInfo* FindFunction(std::string_view name) {
  // Bounds the copy into low; raising this limit past the 16 bytes there would overrun the buffer.
  // A name added to the table must fit it too.
  if (name.size() > 12) return nullptr;
  char low[16];
  for (size_t i = 0; i < name.size(); ++i) low[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  std::string_view l(low, name.size());
  for (const FnInfo& f : kFunctions)
    if (l == f.name) return &f;
  return nullptr;
}

const FnInfo& FunctionInfo(Fn fn) {
  for (const FnInfo& f : kFunctions)
    if (f.fn == fn) return f;
  // Reached only for a value absent from the table; a new Fn without a row there would silently
  // pass for abs.
  return kFunctions[0];
}

// Leaves skip Measure, since the defaults of depth 1 and weight 1 already fit them. Numbers made
// while simplifying or differentiating carry position 0, 0.
NodePtr MakeNumber(double v, int line, int column) {
  auto n = std::make_shared<Node>();
  n->op = Op::Number;
  n->value = v;
  n->line = line;
  n->column = column;
  return n;
}

NodePtr MakeName(std::string name, int line, int column) {
  auto n = std::make_shared<Node>();
  n->op = Op::Name;
  n->name = std::move(name);
  n->line = line;
  n->column = column;
  return n;
}

NodePtr MakeUnary(Op op, NodePtr a) {
  auto n = std::make_shared<Node>();
  n->op = op;
  // The position must be read before the operand is moved away below. A built node reports errors
  // at its operand's place.
  n->line = a->line;
  n->column = a->column;
  n->args = {std::move(a)};
  Measure(*n);
  return n;
}

NodePtr MakeBinary(Op op, NodePtr a, NodePtr b) {
  auto n = std::make_shared<Node>();
  n->op = op;
  n->line = a->line;
  n->column = a->column;
  n->args = {std::move(a), std::move(b)};
  Measure(*n);
  return n;
}

NodePtr MakeCall(Fn fn, std::vector<NodePtr> args, int line, int column) {
  auto n = std::make_shared<Node>();
  n->op = Op::Call;
  n->fn = fn;
  n->args = std::move(args);
  n->line = line;
  n->column = column;
  Measure(*n);
  return n;
}

namespace {
// Stands for a factor known only when the expression runs, so one derivative tree serves every
// angle unit.
NodePtr MakeAngle() {
  auto n = std::make_shared<Node>();
  n->op = Op::AngleFactor;
  return n;
}
NodePtr Call1(Fn fn, NodePtr a) { return MakeCall(fn, {std::move(a)}); }
}  // namespace

// Looks at this node's own operation only, not at its arguments. Names, numbers and lists give
// false, as do prec and round, which the table marks as not element-wise.
bool IsElementwise(const Node& n) {
  switch (n.op) {
    case Op::Neg:
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Pow:
      return true;
    case Op::Call:
      return FunctionInfo(n.fn).elementwise;
    default:
      return false;
  }
}

// ---- printing ---------------------------------------------------------------

namespace {

int Precedence(const Node& n) {
  switch (n.op) {
    case Op::Add:
    case Op::Sub: return 1;
    case Op::Mul:
    case Op::Div: return 2;
    case Op::Neg: return 3;
    case Op::Pow: return 4;
    // A negative number prints with a leading minus, so it ranks with negation: as the base of a
    // power, -2 comes out as (-2)^x. signbit catches -0.0, which is not below 0.
    case Op::Number: return (n.value < 0 || std::signbit(n.value)) ? 3 : 5;
    default: return 5;
  }
}

void Print(const Node& n, std::string& out);

void PrintChild(const Node& child, int minPrec, std::string& out) {
  if (Precedence(child) < minPrec) {
    out += '(';
    Print(child, out);
    out += ')';
  } else {
    Print(child, out);
  }
}

void Print(const Node& n, std::string& out) {
  switch (n.op) {
    case Op::Number: {
      if (std::isnan(n.value)) {
        // The text brings its own parentheses because a number can rank as an atom, and PrintChild
        // would then add none: 2*0/0 would group differently from 2*(0/0).
        out += "(0/0)";
      } else if (std::isinf(n.value)) {
        // An overflowing literal reads as infinity: print one that does.
        out += n.value > 0 ? "1e400" : "-1e400";
      } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", n.value);
        // Prefer the shortest text that reads back the same.
        for (int prec = 1; prec <= 17; ++prec) {
          // 0.1 stops at one digit, while a third needs 16. If no shorter text reads back equal,
          // the 17-digit form stays in buf.
          char b2[32];
          std::snprintf(b2, sizeof b2, "%.*g", prec, n.value);
          if (std::strtod(b2, nullptr) == n.value) {
            std::memcpy(buf, b2, sizeof b2);
            break;
          }
        }
        out += buf;
      }
      return;
    }
    case Op::Name: out += n.name; return;
    case Op::String: out += '"' + n.name + '"'; return;
    case Op::AngleFactor: out += "#angle"; return;
    case Op::Neg:
      out += '-';
      PrintChild(*n.args[0], 3, out);
      return;
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div: {
      int p = Precedence(n);
      PrintChild(*n.args[0], p, out);
      out += n.op == Op::Add ? "+" : n.op == Op::Sub ? "-" : n.op == Op::Mul ? "*" : "/";
      // The right operand must bind tighter than the operator, so a-(b-c) keeps its parentheses
      // while (a-b)-c prints as a-b-c. Sums and products follow the same rule, which preserves the
      // order of rounding.
      PrintChild(*n.args[1], p + 1, out);
      return;
    }
    case Op::Pow:
      // Only an atom may stand bare as the base, so (a^b)^c keeps its parentheses. The exponent
      // may be a negation or another power: a^(-b) prints as a^-b and a^(b^c) as a^b^c.
      PrintChild(*n.args[0], 5, out);
      out += '^';
      PrintChild(*n.args[1], 3, out);
      return;
    case Op::List:
    case Op::Call: {
      if (n.op == Op::Call) {
        out += FunctionInfo(n.fn).name;
        out += '(';
      } else {
        out += '{';
      }
      for (size_t i = 0; i < n.args.size(); ++i) {
        if (i) out += ',';
        Print(*n.args[i], out);
      }
      out += n.op == Op::Call ? ')' : '}';
      return;
    }
  }
}

}  // namespace

std::string ToText(const Node& n) {
  std::string s;
  Print(n, s);
  return s;
}

// ---- simplifying ------------------------------------------------------------

namespace {

// Both operands must be Number nodes, with b null for Neg. Division by zero folds to an infinity
// or NaN under floating-point rules; an operation not listed gives null.
NodePtr Fold(Op op, const NodePtr& a, const NodePtr& b) {
  double x = a->value, y = b ? b->value : 0;
  switch (op) {
    case Op::Neg: return MakeNumber(-x);
    case Op::Add: return MakeNumber(x + y);
    case Op::Sub: return MakeNumber(x - y);
    case Op::Mul: return MakeNumber(x * y);
    case Op::Div: return MakeNumber(x / y);
    case Op::Pow: return MakeNumber(std::pow(x, y));
    default: return nullptr;
  }
}

// Builds a node from simplified children, applying the algebraic identities
// that derivatives produce in numbers.
NodePtr Build(Op op, NodePtr a, NodePtr b) {
  if (op == Op::Neg) {
    if (IsNum(a)) return Fold(op, a, nullptr);
    if (a->op == Op::Neg) return a->args[0];
    return MakeUnary(op, a);
  }
  // Has to come before the identities: 0/0 folds to NaN here, whereas the rule for a zero
  // numerator further down would make it 0.
  if (IsNum(a) && IsNum(b)) return Fold(op, a, b);
  switch (op) {
    case Op::Add:
      if (IsNum(a, 0)) return b;
      if (IsNum(b, 0)) return a;
      // Each rewrite of this kind strips one negation before calling Build again, so the recursion
      // ends.
      if (b->op == Op::Neg) return Build(Op::Sub, a, b->args[0]);
      break;
    case Op::Sub:
      if (IsNum(b, 0)) return a;
      if (IsNum(a, 0)) return Build(Op::Neg, b, nullptr);
      if (b->op == Op::Neg) return Build(Op::Add, a, b->args[0]);
      break;
    case Op::Mul:
      if (IsNum(a, 0) || IsNum(b, 0)) return MakeNumber(0);
      if (IsNum(a, 1)) return b;
      if (IsNum(b, 1)) return a;
      if (IsNum(a, -1)) return Build(Op::Neg, b, nullptr);
      if (IsNum(b, -1)) return Build(Op::Neg, a, nullptr);
      // Signs move outward so that they can cancel: (-a)*(-b) becomes -((a)*(-b)), then -(-(a*b)),
      // and the Neg rule at the top reduces that to a*b.
      if (a->op == Op::Neg) return Build(Op::Neg, Build(Op::Mul, a->args[0], b), nullptr);
      if (b->op == Op::Neg) return Build(Op::Neg, Build(Op::Mul, a, b->args[0]), nullptr);
      break;
    case Op::Div:
      if (IsNum(a, 0)) return MakeNumber(0);
      if (IsNum(b, 1)) return a;
      if (a->op == Op::Neg) return Build(Op::Neg, Build(Op::Div, a->args[0], b), nullptr);
      break;
    case Op::Pow:
      if (IsNum(b, 0)) return MakeNumber(1);
      if (IsNum(b, 1)) return a;
      break;
    default:
      break;
  }
  return MakeBinary(op, std::move(a), std::move(b));
}

// These wrappers let the derivative rules read like formulas while each step is simplified as it
// is built.
NodePtr Add(NodePtr a, NodePtr b) { return Build(Op::Add, std::move(a), std::move(b)); }
NodePtr Sub(NodePtr a, NodePtr b) { return Build(Op::Sub, std::move(a), std::move(b)); }
NodePtr Mul(NodePtr a, NodePtr b) { return Build(Op::Mul, std::move(a), std::move(b)); }
NodePtr Div(NodePtr a, NodePtr b) { return Build(Op::Div, std::move(a), std::move(b)); }
NodePtr Pow(NodePtr a, NodePtr b) { return Build(Op::Pow, std::move(a), std::move(b)); }
NodePtr Neg(NodePtr a) { return Build(Op::Neg, std::move(a), nullptr); }
NodePtr Num(double v) { return MakeNumber(v); }

}  // namespace

// Works from the leaves up, because Build looks only at the top of its operands and expects them
// simplified. Calls are not evaluated, so ln(2) stays a call.
NodePtr Simplify(const NodePtr& n) {
  switch (n->op) {
    case Op::Neg: return Neg(Simplify(n->args[0]));
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Pow: return Build(n->op, Simplify(n->args[0]), Simplify(n->args[1]));
    case Op::Call:
    case Op::List: {
      std::vector<NodePtr> args;
      bool changed = false;
      for (auto& a : n->args) {
        args.push_back(Simplify(a));
        changed |= args.back() != a;
      }
      // Compares pointers, not contents. Arithmetic that Build reassembles is a new node even when
      // it reads the same, so a call over it is copied too.
      if (!changed) return n;
      // The original may belong to other trees, so the arguments are replaced in a copy, which
      // keeps the position.
      auto c = std::make_shared<Node>(*n);
      c->args = std::move(args);
      Measure(*c);
      return c;
    }
    default: return n;
  }
}

// ---- names and substitution -------------------------------------------------

void CollectNames(const Node& n, std::vector<std::string>& out) {
  // Names are appended in reading order and repeats are kept; a caller wanting a set must remove
  // duplicates.
  if (n.op == Op::Name) out.push_back(n.name);
  for (auto& a : n.args) CollectNames(*a, out);
}

namespace {
bool Depends(const Node& n, std::string_view name) {
  if (n.op == Op::Name) return n.name == name;
  for (auto& a : n.args)
    if (Depends(*a, name)) return true;
  return false;
}
}  // namespace

NodePtr SubstituteNames(const NodePtr& n, const std::map<std::string, Expression, std::less<>>& defs) {
  if (n->op == Op::Name) {
    auto it = defs.find(n->name);
    // A name without a definition, or whose definition has no tree, stays. The inserted tree is
    // not searched again, so defining a as a+1 gives a+1 and does not loop.
    return it != defs.end() && it->second.Root() ? it->second.Root() : n;
  }
  if (n->args.empty()) return n;
  std::vector<NodePtr> args;
  bool changed = false;
  for (auto& a : n->args) {
    args.push_back(SubstituteNames(a, defs));
    changed |= args.back() != a;
  }
  if (!changed) return n;
  auto c = std::make_shared<Node>(*n);
  c->args = std::move(args);
  Measure(*c);
  // Inserted definitions are shared, so memory stays small while the recursive walks still visit
  // each use. A definition of weight w used on both sides of a sum already weighs 2w+1. Checking
  // at each rebuilt node stops the growth on the way up.
  if (c->depth > kMaxTreeDepth || c->weight > kMaxTreeWeight)
    throw EvalError(n->line, n->column, "The expression becomes too long once its names are replaced");
  return c;
}

// ---- derivatives ------------------------------------------------------------

NodePtr Differentiate(const NodePtr& n, std::string_view x) {
  // Settles subtrees free of x before their kind is considered, so a function without a derivative
  // rule is accepted when x does not occur in it. Below this point a Name can only be x itself.
  if (!Depends(*n, x)) return Num(0);
  const auto& A = n->args;
  switch (n->op) {
    case Op::Name: return Num(1);
    case Op::Neg: return Neg(Differentiate(A[0], x));
    case Op::Add: return Add(Differentiate(A[0], x), Differentiate(A[1], x));
    case Op::Sub: return Sub(Differentiate(A[0], x), Differentiate(A[1], x));
    case Op::Mul: {
      NodePtr da = Differentiate(A[0], x), db = Differentiate(A[1], x);
      // Unneeded terms vanish in Build: for a*x by a, the parts are 1*x and a*0, leaving just x.
      return Add(Mul(da, A[1]), Mul(A[0], db));
    }
    case Op::Div: {
      NodePtr da = Differentiate(A[0], x), db = Differentiate(A[1], x);
      // A denominator with zero derivative needs no quotient rule, which would square it for
      // nothing: x/4 gives 1/4, folded to 0.25.
      if (IsNum(db, 0)) return Div(da, A[1]);
      return Div(Sub(Mul(da, A[1]), Mul(A[0], db)), Pow(A[1], Num(2)));
    }
    case Op::Pow: {
      NodePtr da = Differentiate(A[0], x);
      // A separate rule for exponents free of x avoids the logarithm, which has no real value for
      // a negative base. x^3 gives 3*x^2.
      if (!Depends(*A[1], x)) {
        // d(u^c) = c u^(c-1) u'
        NodePtr e = IsNum(A[1]) ? Num(A[1]->value - 1) : Sub(A[1], Num(1));
        return Mul(Mul(A[1], Pow(A[0], e)), da);
      }
      // d(u^v) = u^v (v' ln u + v u'/u)
      NodePtr db = Differentiate(A[1], x);
      // Reuses n, so the power itself is shared with the original expression. For a^x the second
      // term drops out and a^x*ln(a) remains.
      return Mul(n, Add(Mul(db, Call1(Fn::Ln, A[0])), Div(Mul(A[1], da), A[0])));
    }
    case Op::List: {
      std::vector<NodePtr> items;
      for (auto& a : A) items.push_back(Differentiate(a, x));
      auto l = std::make_shared<Node>(*n);
      l->args = std::move(items);
      Measure(*l);
      return l;
    }
    case Op::Call: break;
    default: return Num(0);
  }
  // The call has an argument here, since x was found inside it. The rules below differentiate the
  // first one only.
  const NodePtr& u = A[0];
  auto chain = [&](NodePtr outer) { return Mul(outer, Differentiate(u, x)); };
  switch (n->fn) {
    case Fn::Abs: return chain(Call1(Fn::Sign, u));
    case Fn::Exp: return chain(n);
    case Fn::Ln: return Div(Differentiate(u, x), u);
    // log is base 10, hence the factor ln 10.
    case Fn::Log: return Div(Differentiate(u, x), Mul(u, Num(std::log(10.0))));
    case Fn::Sqrt: return Div(Differentiate(u, x), Mul(Num(2), n));
    case Fn::Inv: return Neg(Div(Differentiate(u, x), Pow(u, Num(2))));
    // With u in degrees the slope of sin(u) per unit is cos(u) times pi/180, which the angle
    // factor supplies at run time.
    case Fn::Sin: return chain(Mul(MakeAngle(), Call1(Fn::Cos, u)));
    case Fn::Cos: return chain(Neg(Mul(MakeAngle(), Call1(Fn::Sin, u))));
    case Fn::Tan: return chain(Div(MakeAngle(), Pow(Call1(Fn::Cos, u), Num(2))));
    case Fn::Arcsin:
      // The inverse functions return an angle in the run's units, so here the factor divides
      // instead of multiplying.
      return Div(Differentiate(u, x), Mul(MakeAngle(), Call1(Fn::Sqrt, Sub(Num(1), Pow(u, Num(2))))));
    case Fn::Arccos:
      return Neg(Div(Differentiate(u, x), Mul(MakeAngle(), Call1(Fn::Sqrt, Sub(Num(1), Pow(u, Num(2)))))));
    case Fn::Arctan: return Div(Differentiate(u, x), Mul(MakeAngle(), Add(Num(1), Pow(u, Num(2)))));
    case Fn::Mean: {
      // The mean is linear, so with one argument it can be taken of the derivative: mean(a*x) by a
      // is mean(x). With several arguments the call ends in the error below.
      if (A.size() != 1) break;
      return Call1(Fn::Mean, Differentiate(u, x));
    }
    // Piecewise constant in their arguments.
    case Fn::Int:
    case Fn::Sign:
    case Fn::Prec:
    case Fn::Round:
    case Fn::Size:
    case Fn::Data:
    case Fn::Gaussian:
    case Fn::Random:
    case Fn::Col:
    case Fn::Cell:
    case Fn::Row:
    case Fn::Block:
      return Num(0);
    default:
      break;
  }
  // Functions such as min, stddev, sum and factorial end here, but only when x occurs in their
  // arguments.
  throw EvalError(n->line, n->column,
                  std::string("'") + FunctionInfo(n->fn).name + "' has no derivative by '" + std::string(x) + "'");
}

}  // namespace vennora::eval::detail
