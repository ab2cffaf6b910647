// Shared pieces of the curve-fit tests: an engine with columns in memory.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engines/curvefit/curvefit.h"

namespace vennora::curvefit::testing {

class MemoryColumns : public CfColumnSource {
 public:
  std::vector<std::vector<double>> columns;
  std::vector<std::string> titles;
  int ColumnCount() const override { return static_cast<int>(columns.size()); }
  bool GetColumn(int n, std::vector<double>& out) const override {
    if (n < 1 || n > ColumnCount()) return false;
    out = columns[n - 1];
    return true;
  }
  std::string ColumnTitle(int n) const override {
    return n >= 1 && n <= static_cast<int>(titles.size()) ? titles[n - 1] : std::string();
  }
};

// An engine over columns; the equation text is given with \n line ends.
struct EngineFixture {
  CfEngine* e = nullptr;
  CfFitContext* c = nullptr;
  MemoryColumns cols;
  EngineFixture() {
    CfCreateEngine(&e, nullptr, 1);
    CfSetColumnSource(e, &cols);
  }
  ~EngineFixture() {
    if (c) CfCloseFitContext(e, &c);
    CfDestroyEngine(e, 0);
  }
  EngineFixture(const EngineFixture&) = delete;
  EngineFixture& operator=(const EngineFixture&) = delete;

  void SetText(const std::string& t) { CfSetText(e, t.c_str()); }
  // Fits in a fresh context; the return of ordinal 70.
  int Fit() {
    if (c) CfCloseFitContext(e, &c);
    CfOpenFitContext(e, &c);
    return CfFit(e, c, 0xE0000000u);
  }
  std::vector<int> Statuses() const {
    std::vector<int> out;
    int pos = 0, s;
    while ((s = CfNextStatus(c, &pos)) != kStatusEndOfList) out.push_back(s);
    return out;
  }
  double Param(int i) const { return CfGetParameterValue(e, i); }
};

}  // namespace vennora::curvefit::testing
