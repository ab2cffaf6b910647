// A settings file of the test's own, a worksheet in memory and the standard
// equation library, for walking the Regression Wizard without a window.
#pragma once

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "equations/KFitGuru.h"
#include "foundation/KCellValue.h"
#include "foundation/KMemoryDataTable.h"
#include "foundation/Settings.h"

namespace guru_test {

class SettingsFile {
 public:
  SettingsFile() {
    const char* tmp = std::getenv("VENNORA_TEST_TMP");
    std::filesystem::path dir = tmp ? tmp : std::filesystem::temp_directory_path() / "equations_guru";
    std::filesystem::create_directories(dir);
    path_ = (dir / ("guru" + std::to_string(getpid()) + ".INI")).string();
    std::filesystem::remove(path_);
    SetIniFilePath(nullptr);
    SetIniFilePath(path_.c_str());
  }
  ~SettingsFile() {
    std::filesystem::remove(path_);
    ResetIniFilePathForTesting();
  }

 private:
  std::string path_;
};

// An XY pair and its fit y = a*exp(b*x), computed once with R:
//   x <- c(0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0)
//   y <- c(2.78, 3.62, 4.41, 5.55, 6.72, 8.28, 10.12, 12.31, 15.14, 18.43)
//   m <- nls(y ~ a*exp(b*x), start=list(a=2, b=0.4))
//   print(coef(m), digits=12); print(summary(m)$coefficients, digits=12)
//   print(fitted(m), digits=12)
//   print(1 - sum(residuals(m)^2)/sum((y-mean(y))^2), digits=12)
//   print(sqrt(sum(residuals(m)^2)), digits=12)
inline const std::vector<double> kX = {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0};
inline const std::vector<double> kY = {2.78, 3.62, 4.41, 5.55, 6.72, 8.28, 10.12, 12.31, 15.14, 18.43};
constexpr double kA = 2.427820493046, kB = 0.406142679105;
constexpr double kStdErrA = 0.02799476306471, kStdErrB = 0.00273503260957;
constexpr double kRSquare = 0.999741237824, kNorm = 0.251508541088;
inline const std::vector<double> kFitted = {2.97446823354, 3.64419910685, 4.46472649484, 5.47000372078,
                                            6.70162903370, 8.21056693888, 10.05925710282, 12.32419809911,
                                            15.09911290998, 18.49882717195};

// Columns of numbers; NaN leaves a cell empty. The table is a
// KMemoryDataTable, or a type built like one from rows and columns.
template <class Table = KMemoryDataTable>
std::unique_ptr<Table> MakeSheet(const std::vector<std::vector<double>>& columns) {
  size_t rows = 0;
  for (const auto& c : columns) rows = std::max(rows, c.size());
  auto t = std::make_unique<Table>(static_cast<LONG>(rows), static_cast<LONG>(columns.size()));
  for (size_t c = 0; c < columns.size(); ++c)
    for (size_t r = 0; r < columns[c].size(); ++r) {
      if (std::isnan(columns[c][r])) continue;
      KCellValue cell;
      cell.SetNumber(columns[c][r]);
      t->PutCells(static_cast<LONG>(r), static_cast<LONG>(c), &cell, 1);
    }
  return t;
}

inline std::string ReadStandardLibrary() {
  std::ifstream in(std::string(VENNORA_SOURCE_DIR) + "/engines/curvefit/standard_library.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The engine and a guru on it, started on the standard library.
struct GuruRig {
  vennora::curvefit::CfEngine* engine = nullptr;
  KTextEquationLibrary library;
  std::unique_ptr<KFitGuru> guru;

  GuruRig() {
    vennora::curvefit::CfCreateEngine(&engine, nullptr, 1);
    library.LoadText("/libraries/STANDARD.KFL", ReadStandardLibrary());
    guru = std::make_unique<KFitGuru>(engine);
    guru->Init(&library);
  }
  ~GuruRig() {
    guru.reset();
    vennora::curvefit::CfDestroyEngine(engine, 0);
  }
  // The growth equation on columns 1 and 2 of the table, on the fit page.
  KFitGuru& FitGrowth(KDataTable* table) {
    KFitGuru& g = *guru;
    g.SwitchDataView(table);
    EXPECT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
    EXPECT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
    EXPECT_TRUE(g.TakeSheetSelection(0, 0, 1));
    EXPECT_TRUE(g.GoToPage(KFitGuru::kPageFit));
    return g;
  }
};

}  // namespace guru_test
