// A small in-memory worksheet for the evaluator tests: columns of doubles
// (the missing value for empty cells), titles, and a switch that makes
// writes fail.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "engines/eval/expression.h"

// Keeps each column as a vector that grows on demand and answers the evaluator's reads, title
// lookups, writes and clears from it. Reads go through At, which gives the missing value for cells
// outside the stored data, and changes go through Put, which fills gaps with it. Columns and rows
// count from 0 here. The size limits are merely reported, not enforced, so the caller must check
// them before writing.
class MemorySheet : public vennora::eval::DataSource {
 public:
  std::vector<std::vector<double>> cols;
  std::map<long, std::string> titles;
  long maxRows = 1000;
  long maxCols = 50;
  bool failWrites = false;
  // Counts successful WriteCells calls, not cells; ClearCells leaves it alone.
  int writes = 0;

  long MaxRows() const override { return maxRows; }
  long MaxColumns() const override { return maxCols; }
  long ColumnCount() override {
    long n = static_cast<long>(cols.size());
    while (n > 0 && ColumnLength(n - 1) == 0) --n;
    return n;
  }
  // The length runs to the last cell that is not missing: {1, missing, 3, missing} has length 3.
  // The column must not be negative.
  long ColumnLength(long c) override {
    if (c >= static_cast<long>(cols.size())) return 0;
    auto& v = cols[static_cast<size_t>(c)];
    long n = static_cast<long>(v.size());
    while (n > 0 && vennora::eval::IsMissing(v[static_cast<size_t>(n - 1)])) --n;
    return n;
  }
  void ReadColumn(long c, long first, long count, double* out) override {
    for (long i = 0; i < count; ++i) out[i] = At(c, first + i);
  }
  // Ignores case. With equal titles the lowest column wins, as the map is walked in key order.
  long FindColumn(std::string_view title) override {
    auto low = [](std::string s) {
      // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
      for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return s;
    };
    for (auto& [c, t] : titles)
      if (low(t) == low(std::string(title))) return c;
    return -1;
  }
  bool WriteCells(long c, long first, const double* v, long count) override {
    // Fails before touching a cell, so a refused write leaves no partial change.
    if (failWrites) return false;
    ++writes;
    for (long i = 0; i < count; ++i) Put(c, first + i, v[i]);
    return true;
  }
  bool ClearCells(long c, long first, long count) override {
    if (failWrites) return false;
    for (long i = 0; i < count; ++i) Put(c, first + i, vennora::eval::MissingValue());
    return true;
  }

  double At(long c, long r) const {
    if (c < 0 || c >= static_cast<long>(cols.size())) return vennora::eval::MissingValue();
    auto& v = cols[static_cast<size_t>(c)];
    return r >= 0 && r < static_cast<long>(v.size()) ? v[static_cast<size_t>(r)] : vennora::eval::MissingValue();
  }
  void Put(long c, long r, double x) {
    if (c >= static_cast<long>(cols.size())) cols.resize(static_cast<size_t>(c + 1));
    auto& v = cols[static_cast<size_t>(c)];
    if (r >= static_cast<long>(v.size())) v.resize(static_cast<size_t>(r + 1), vennora::eval::MissingValue());
    v[static_cast<size_t>(r)] = x;
  }
  // The column as written, without trailing empty cells.
  std::vector<double> Col(long c) {
    std::vector<double> out;
    for (long r = 0; r < ColumnLength(c); ++r) out.push_back(At(c, r));
    return out;
  }
};
