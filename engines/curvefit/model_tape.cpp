#include "engines/curvefit/model_tape.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engines/eval/ast.h"
#include "engines/eval/elementwise.h"

namespace vennora::curvefit {
namespace {

using eval::detail::AngleToRadians;
using eval::detail::ApplyOne;
using eval::detail::Fn;
using eval::detail::IsArcTrig;
using eval::detail::IsRowFunction;
using eval::detail::IsTrig;
using eval::detail::Node;
using eval::detail::Op;
using eval::detail::RunRows;
using Operand = eval::detail::RowOperand;

// Rows of every register kept between calls at most (4 MB); past that the
// rows are run in pieces and nothing is kept.
constexpr size_t kKeptValues = size_t(1) << 19;
constexpr size_t kPiece = 256;
constexpr size_t kMinPiece = 16;

// Keys of 64 bits to value ids, by open addressing: the builder looks up
// every node it walks, so this is kept cheap.
class IdTable {
 public:
  // The id stored under key, or -1; `slot` is where to store it when absent.
  int Find(uint64_t key, size_t& slot) {
    if (keys_.empty() || 2 * (count_ + 1) > keys_.size()) Grow();
    const size_t mask = keys_.size() - 1;
    slot = Hash(key) & mask;
    while (ids_[slot] >= 0) {
      if (keys_[slot] == key) return ids_[slot];
      slot = (slot + 1) & mask;
    }
    return -1;
  }
  void Put(size_t slot, uint64_t key, int id) {
    keys_[slot] = key;
    ids_[slot] = id;
    ++count_;
  }

 private:
  static size_t Hash(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return static_cast<size_t>(k);
  }
  void Grow() {
    std::vector<uint64_t> keys = std::move(keys_);
    std::vector<int> ids = std::move(ids_);
    const size_t size = std::max<size_t>(64, 2 * keys.size());
    keys_.assign(size, 0);
    ids_.assign(size, -1);
    count_ = 0;
    for (size_t i = 0; i < keys.size(); ++i)
      if (ids[i] >= 0) {
        size_t slot;
        Find(keys[i], slot);
        Put(slot, keys[i], ids[i]);
      }
  }
  std::vector<uint64_t> keys_;
  std::vector<int> ids_;
  size_t count_ = 0;
};

// Value ids stay below this, so that an operation's key holds two of them.
constexpr int kMaxValues = 1 << 26;

}  // namespace

// Walks the expression trees once per shared node, giving every distinct
// number, name and operation one value id.
struct ModelTape::Builder {
  ModelTape& t;
  const std::vector<Binding>& names;
  double angle;
  IdTable seen;     // by node address
  IdTable numbers;  // by the number's bits
  IdTable leaves;   // by kind and slot
  IdTable ops;      // by operation and operands
  bool full = false;

  int NewValue(Kind k, int slot, double v) {
    if (t.kind_.size() >= static_cast<size_t>(kMaxValues)) full = true;
    t.kind_.push_back(k);
    t.slot_.push_back(slot);
    t.scalar_.push_back(v);
    return static_cast<int>(t.kind_.size()) - 1;
  }
  bool IsNumber(int id) const { return t.kind_[id] == Kind::Number; }
  bool IsRows(int id) const { return t.kind_[id] == Kind::Column || t.kind_[id] == Kind::Vector; }

  int Number(double v) {
    const uint64_t key = std::bit_cast<uint64_t>(v);
    size_t slot;
    int id = numbers.Find(key, slot);
    if (id < 0) numbers.Put(slot, key, id = NewValue(Kind::Number, -1, v));
    return id;
  }
  int Leaf(Kind k, int index) {
    const uint64_t key = (uint64_t(k) << 32) | uint32_t(index);
    size_t slot;
    int id = leaves.Find(key, slot);
    if (id < 0) leaves.Put(slot, key, id = NewValue(k, index, 0));
    return id;
  }
  int Emit(Op op, Fn fn, int a, int b) {
    const bool unary = op == Op::Neg || op == Op::Call;
    if (IsNumber(a) && (unary || IsNumber(b)))
      return Number(ApplyOne(op, fn, t.scalar_[a], unary ? 0 : t.scalar_[b]));
    if (unary) b = -1;
    if (op != Op::Call) fn = Fn::Abs;
    // op: 4 bits, fn: 6 bits, then a and b + 1 in 27 bits each.
    const uint64_t key = uint64_t(op) | (uint64_t(fn) << 4) | (uint64_t(a) << 10) | (uint64_t(b + 1) << 37);
    size_t slot;
    int id = ops.Find(key, slot);
    if (id >= 0) return id;
    const bool rows = IsRows(a) || (b >= 0 && IsRows(b));
    id = NewValue(rows ? Kind::Vector : Kind::Scalar, rows ? t.registers_++ : -1, 0);
    t.code_.push_back({static_cast<uint8_t>(op), static_cast<uint8_t>(fn), a, b, id});
    ops.Put(slot, key, id);
    return id;
  }

  // The value id of a subtree; -1 when it is not element-wise arithmetic.
  int Walk(const Node& n) {
    const uint64_t key = reinterpret_cast<uintptr_t>(&n);
    size_t at;
    int id = seen.Find(key, at);
    if (id >= 0) return id;
    switch (n.op) {
      case Op::Number: id = Number(n.value); break;
      case Op::AngleFactor: id = Number(angle); break;
      case Op::Name: {
        auto b = std::find_if(names.begin(), names.end(), [&](const Binding& x) { return x.name == n.name; });
        if (b == names.end()) break;
        if (b->param >= 0) id = Leaf(Kind::Param, b->param);
        else if (b->column >= 0) id = Leaf(Kind::Column, b->column);
        else id = Number(b->value);
        break;
      }
      case Op::Neg: {
        int a = Walk(*n.args[0]);
        if (a >= 0) id = Emit(Op::Neg, Fn::Abs, a, -1);
        break;
      }
      case Op::Add:
      case Op::Sub:
      case Op::Mul:
      case Op::Div:
      case Op::Pow: {
        int a = Walk(*n.args[0]);
        int b = a >= 0 ? Walk(*n.args[1]) : -1;
        if (a >= 0 && b >= 0) id = Emit(n.op, Fn::Abs, a, b);
        break;
      }
      case Op::Call: {
        if (!IsElementwise(n) || !IsRowFunction(n.fn) || n.args.size() != 1) break;
        int a = Walk(*n.args[0]);
        if (a < 0) break;
        // Trigonometric functions take the run's angle units.
        if (IsTrig(n.fn) && angle != 1.0) a = Emit(Op::Mul, n.fn, a, Number(angle));
        id = Emit(Op::Call, n.fn, a, -1);
        if (IsArcTrig(n.fn) && angle != 1.0) id = Emit(Op::Mul, n.fn, id, Number(1.0 / angle));
        break;
      }
      default: break;
    }
    if (id >= 0 && !full) {
      // The walk below may have grown the table: look the slot up again.
      seen.Find(key, at);
      seen.Put(at, key, id);
    }
    return full ? -1 : id;
  }
};

bool ModelTape::Build(const std::vector<std::vector<const eval::Expression*>>& groups,
                      const std::vector<Binding>& names, eval::AngleUnits units, size_t rows) {
  *this = ModelTape();
  Builder b{*this, names, AngleToRadians(units), {}, {}, {}, {}, false};
  for (const Binding& n : names) params_ = std::max(params_, n.param + 1);
  std::vector<Group> built;
  for (const auto& exprs : groups) {
    Group g;
    for (const eval::Expression* e : exprs) {
      int id = -1;
      if (e && !e->Empty()) {
        id = b.Walk(*e->Root());
        if (id < 0) {
          *this = ModelTape();
          return false;
        }
      }
      g.outputs.push_back(id);
    }
    built.push_back(std::move(g));
  }
  // Each group runs the instructions its outputs need, in the order they
  // were made (operands before their users).
  std::vector<int> instrOf(kind_.size(), -1);
  for (size_t k = 0; k < code_.size(); ++k) instrOf[code_[k].id] = static_cast<int>(k);
  for (Group& g : built) {
    std::vector<char> need(kind_.size(), 0);
    std::vector<int> stack;
    for (int id : g.outputs)
      if (id >= 0) stack.push_back(id);
    while (!stack.empty()) {
      int id = stack.back();
      stack.pop_back();
      if (need[id]) continue;
      need[id] = 1;
      if (instrOf[id] < 0) continue;
      const Instr& in = code_[instrOf[id]];
      stack.push_back(in.a);
      if (in.b >= 0) stack.push_back(in.b);
    }
    for (size_t k = 0; k < code_.size(); ++k)
      if (need[code_[k].id]) (kind_[code_[k].id] == Kind::Vector ? g.vectorCode : g.scalarCode).push_back(static_cast<int>(k));
  }
  groups_ = std::move(built);
  for (size_t id = 0; id < kind_.size(); ++id)
    if (kind_[id] == Kind::Param) paramIds_.push_back(static_cast<int>(id));
  rows_ = rows;
  const size_t regs = static_cast<size_t>(std::max(registers_, 1));
  // Pieces of fewer rows for a long list of instructions, so that the
  // registers stay within a few megabytes.
  chunk_ = rows_ * regs <= kKeptValues ? rows_ : std::min(rows_, std::clamp(kKeptValues / regs, kMinPiece, kPiece));
  regs_.resize(regs * std::max<size_t>(chunk_, 1));
  done_.assign(kind_.size(), 0);
  return true;
}

void ModelTape::Reset(const double* theta) {
  cachedTheta_.assign(theta, theta + params_);
  std::fill(done_.begin(), done_.end(), 0);
  for (int id : paramIds_) scalar_[id] = theta[slot_[id]];
  cacheValid_ = true;
}

void ModelTape::Run(int group, const double* theta, const std::vector<std::vector<double>>& columns, double* out) {
  const bool keep = chunk_ == rows_;
  if (!keep || !cacheValid_ ||
      (params_ > 0 && std::memcmp(cachedTheta_.data(), theta, sizeof(double) * size_t(params_)) != 0))
    Reset(theta);
  const Group& g = groups_[static_cast<size_t>(group)];
  for (int k : g.scalarCode) {
    const Instr& in = code_[k];
    if (done_[in.id]) continue;
    scalar_[in.id] = ApplyOne(static_cast<Op>(in.op), static_cast<Fn>(in.fn), scalar_[in.a],
                                 in.b >= 0 ? scalar_[in.b] : 0);
    done_[in.id] = 1;
  }
  auto operand = [&](int id, size_t first) -> Operand {
    switch (kind_[id]) {
      case Kind::Column: return {false, 0, columns[slot_[id]].data() + first};
      case Kind::Vector: return {false, 0, regs_.data() + size_t(slot_[id]) * chunk_};
      default: return {true, scalar_[id], nullptr};
    }
  };
  for (size_t first = 0; first < rows_; first += chunk_) {
    const size_t m = std::min(chunk_, rows_ - first);
    for (int k : g.vectorCode) {
      const Instr& in = code_[k];
      if (keep && done_[in.id]) continue;
      RunRows(static_cast<Op>(in.op), static_cast<Fn>(in.fn), operand(in.a, first),
              in.b >= 0 ? operand(in.b, first) : Operand{true, 0, nullptr},
              regs_.data() + size_t(slot_[in.id]) * chunk_, m);
    }
    for (size_t k = 0; k < g.outputs.size(); ++k) {
      const int id = g.outputs[k];
      if (id < 0) continue;
      double* dst = out + k * rows_ + first;
      Operand o = operand(id, first);
      if (o.scalar) std::fill(dst, dst + m, o.s);
      else std::copy(o.p, o.p + m, dst);
    }
  }
  if (keep)
    for (int k : g.vectorCode) done_[code_[k].id] = 1;
}

}  // namespace vennora::curvefit
