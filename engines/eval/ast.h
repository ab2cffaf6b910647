// The compiled form of the transform language: expression trees and
// statements. Internal to engines/eval.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engines/eval/expression.h"

namespace vennora::eval::detail {

enum class Op : unsigned char {
  Number,  // value
  Name,    // name
  Neg,     // -a
  Add,
  Sub,
  Mul,
  Div,
  Pow,
  Call,    // fn(args)
  List,    // {a, b, ...}: the items' rows one after another
  String,  // "text", only as an argument of col()
  AngleFactor,  // radians per angle unit of the run (for derivatives)
};

// Functions of the language. Element-wise functions take and give one value
// per row; the others work on whole lists.
enum class Fn : unsigned char {
  // element-wise, one argument
  Abs, Exp, Ln, Log, Sqrt, Int, Cos, Sin, Tan, Arccos, Arcsin, Arctan, Inv, Factorial,
  Sign,  // internal: appears in derivatives of abs()
  // element-wise, more arguments
  Prec, Round,
  // whole lists
  Min, Max, Mean, Stddev, Stderr, Total, Sum, Diff, Size, Data, Gaussian, Random,
  // worksheet references
  Col, Cell, Row, Block,
};

struct FnInfo {
  const char* name;
  Fn fn;
  int minArgs;
  int maxArgs;  // -1: any number
  bool elementwise;
};
const FnInfo* FindFunction(std::string_view name);  // case-insensitive
const FnInfo& FunctionInfo(Fn fn);

struct Node {
  Op op;
  Fn fn = Fn::Abs;
  double value = 0;
  std::string name;  // Name, String
  std::vector<NodePtr> args;
  int line = 0;
  int column = 0;
  int depth = 1;      // height of the subtree; the parser bounds it
  double weight = 1;  // nodes of the subtree counted as a tree (shared parts each time)
};

inline constexpr int kMaxTreeDepth = 1000;
inline constexpr double kMaxTreeWeight = 1e6;

// Sets depth and weight from the arguments.
void Measure(Node& n);

NodePtr MakeNumber(double v, int line = 0, int column = 0);
NodePtr MakeName(std::string name, int line = 0, int column = 0);
NodePtr MakeUnary(Op op, NodePtr a);
NodePtr MakeBinary(Op op, NodePtr a, NodePtr b);
NodePtr MakeCall(Fn fn, std::vector<NodePtr> args, int line = 0, int column = 0);

// True when the subtree computes row by row from its leaves.
bool IsElementwise(const Node& n);
std::string ToText(const Node& n);
NodePtr Simplify(const NodePtr& n);
NodePtr Differentiate(const NodePtr& n, std::string_view name);
NodePtr SubstituteNames(const NodePtr& n, const std::map<std::string, Expression, std::less<>>& defs);
void CollectNames(const Node& n, std::vector<std::string>& out);

enum class StmtKind : unsigned char { AssignName, AssignCol, AssignCell, For };

struct Stmt {
  StmtKind kind;
  std::string name;            // AssignName, For (loop variable)
  std::vector<NodePtr> target; // AssignCol: column[, first, last]; AssignCell: column, row
  NodePtr value;               // the right side; For: the first bound
  NodePtr bound;               // For: the last bound
  std::vector<std::unique_ptr<Stmt>> body;  // For
  int line = 0;
  int column = 0;
};

// Parsing.
NodePtr ParseExpression(std::string_view text, const Syntax& syntax);
std::vector<std::unique_ptr<Stmt>> ParseProgram(std::string_view text, const Syntax& syntax);

}  // namespace vennora::eval::detail
