// A fitted model, its first and second derivatives compiled together into one
// list of element-wise instructions over the fitted rows. A subexpression the
// model and its derivatives share (a denominator, a power, an exponential) is
// computed once. Parts that read no column are computed once per call, not
// per row. The arithmetic is the expression evaluator's, operation for
// operation, so the values are the same to the last bit.
//
// When every instruction's rows fit in a few megabytes the values of the last
// parameters are kept: the derivatives at the point whose model values were
// just computed cost only what the model did not already compute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engines/eval/expression.h"

namespace vennora::curvefit {

class ModelTape {
 public:
  // How a name the expressions read is bound.
  struct Binding {
    std::string name;
    int param = -1;   // index into theta
    int column = -1;  // index into the columns passed to Run, each of `rows` values
    double value = 0; // otherwise this number
  };

  // Compiles groups of expressions (an empty expression is an output left
  // out). False, and the tape stays empty, when an expression needs more
  // than element-wise arithmetic on the bound names (a list function, a
  // worksheet reference): those are left to the expression evaluator.
  bool Build(const std::vector<std::vector<const eval::Expression*>>& groups, const std::vector<Binding>& names,
             eval::AngleUnits units, size_t rows);

  bool Empty() const { return groups_.empty(); }
  size_t Rows() const { return rows_; }

  // The outputs of one group at theta, output k into out[k * rows ..]; a
  // left-out output's rows are not touched.
  void Run(int group, const double* theta, const std::vector<std::vector<double>>& columns, double* out);

 private:
  enum class Kind : uint8_t { Number, Param, Column, Scalar, Vector };
  struct Instr {
    uint8_t op;  // eval::detail::Op
    uint8_t fn;  // eval::detail::Fn
    int a, b;    // value ids; b = -1 for one operand
    int id;      // the value it computes
  };
  struct Group {
    std::vector<int> outputs;       // value id per output, -1 left out
    std::vector<int> scalarCode;    // instructions, in order
    std::vector<int> vectorCode;
  };

  struct Builder;
  friend struct Builder;
  void Reset(const double* theta);

  std::vector<Kind> kind_;          // per value
  std::vector<int> slot_;           // param index, column index or register
  std::vector<double> scalar_;      // per value: numbers, parameters, scalar results
  std::vector<Instr> code_;
  int params_ = 0;
  std::vector<int> paramIds_;       // the value of each parameter that is read
  std::vector<Group> groups_;
  size_t rows_ = 0;
  size_t chunk_ = 0;                // rows per pass
  int registers_ = 0;
  std::vector<double> regs_;        // registers x chunk_
  std::vector<char> done_;          // per value: computed for cachedTheta_
  std::vector<double> cachedTheta_;
  bool cacheValid_ = false;
};

}  // namespace vennora::curvefit
