// A notebook with a worksheet in a view, the active notebook of a notebook
// host, a copy of the standard equation library, and a graph builder over
// the regression graph builder, for the plotting model's tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "equations/KFitDocItem.h"
#include "equations/ploteq/KFunctionEntry.h"
#include "equations/ploteq/KFunctionPlotObj.h"
#include "foundation/KDataTable.h"
#include "foundation/KWorksheetDataTable.h"
#include "notebook/KNotebookHost.h"
#include "storage_test_util.h"
#include "tests/worksheet/item_fixture.h"
#include "worksheet/KRWzdFitGraphFinish.h"

namespace ploteq_test {

class Host : public KNotebookHost {
 public:
  KNotebookDoc* GetActiveDocument() override { return doc; }
  KNotebookDoc* doc = nullptr;
};

// Notes each request before passing it on to a real build, so a test can check what the model
// asked for in last and still get a graph on the page. The caller owns the graph returned.
class Builder : public KFunctionGraphBuilder {
 public:
  KGraphGraph* Build(KDataTable* table, KGraphPage& page, const KFunctionGraphRequest& request) override {
    ++builds;
    last = request;
    KRWzdFitGraphFinish builder(table);
    builder.SetTargetGraph(request.targetGraph);
    builder.SetPlotColumns(request.columns, {}, {});
    builder.SetDataFormat(request.dataFormat);
    builder.SetGraphStyle(request.style);
    return builder.BuildGraph(page);
  }
  int builds = 0;
  KFunctionGraphRequest last;
};

// Stands in for the main window's Functions bar and the program's help:
// what the function dialogs asked of them. Installed for its lifetime.
class BarAndHelp {
 public:
  BarAndHelp() {
    function_entry::Hooks& h = function_entry::GetHooks();
    // The hooks hold this object's address, so it must stay in place until the destructor empties
    // them. A repeated show adds to shows even when the bar is already visible, and hiding leaves
    // the count alone.
    h.showFunctionBar = [this](POINT at) { shown = true, where = at, ++shows; };
    h.hideFunctionBar = [this] { shown = false; };
    h.isFunctionBarVisible = [this] { return shown; };
    h.setFunctionBarMode = [this](int m) { mode = m; };
    h.showHelp = [this](int topic) { topics.push_back(topic); };
  }
  // Clears the whole hook set, including any hook installed before this object was made.
  ~BarAndHelp() { function_entry::GetHooks() = {}; }
  bool shown = false;
  int shows = 0;
  int mode = -1;
  POINT where{};
  std::vector<int> topics;
};

class PlotTest : public worksheet_test::WorksheetItemTest {
 protected:
  void SetUp() override {
    WorksheetItemTest::SetUp();
    namespace fs = std::filesystem;
    // The folder is named after the test alone, so what an earlier run left there is removed
    // first.
    dir_ = storage_test::TempDir() + "/ploteq_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    standard_ = dir_ + "/STANDARD.KFL";
    // Tests save equations into the library, so each works on its own copy.
    fs::copy_file(VENNORA_STANDARD_KFL, standard_);
    WriteIniString("Application", "EquationLibraryTemplateFile", standard_.c_str());
    RegisterEquationItems();
    host_.doc = doc_.get();
    SetNotebookHost(&host_);
    SetFunctionGraphBuilder(&builder_);
    table_ = worksheet_->GetDataTable();
  }
  void TearDown() override {
    // The model goes first, while the notebook, host and builder it works with are still in place.
    model_.reset();
    SetFunctionGraphBuilder(nullptr);
    SetNotebookHost(nullptr);
    WorksheetItemTest::TearDown();
  }
  KFunctionPlotObj& Model() {
    // Made on first use, so a test can prepare the worksheet beforehand; after model_.reset() the
    // next call gives a fresh model with default settings.
    if (!model_) {
      model_ = std::make_unique<KFunctionPlotObj>(worksheet_->GetView());
      model_->Init();
    }
    return *model_;
  }
  double Cell(LONG row, LONG column) {
    KCellValue cell;
    table_->GetCells(row, column, &cell, 1);
    // NaN equals nothing, itself included, so a cell without a number has to be tested with isnan.
    // Rows and columns count from 0: after a plot of 100 intervals into the first two columns,
    // Cell(100, 1) is the last function value.
    return cell.IsNumber() ? cell.GetDouble() : std::nan("");
  }
  void Put(LONG row, LONG column, double value) {
    KCellValue cell;
    cell.SetNumber(value);
    table_->PutCells(row, column, &cell, 1);
  }
  std::string Title(LONG column) {
    char buffer[256] = {};
    table_->GetColumnTitle(column, buffer, sizeof buffer);
    return buffer;
  }
  int Pages() {
    int n = 0;
    for (const auto& e : doc_->m_directory)
      if (e->m_nType == NBE_GRAPH_PAGE) ++n;
    return n;
  }

  // Registered by address in SetUp, so TearDown must unregister both before they are destroyed.
  Host host_;
  Builder builder_;
  KDataTable* table_ = nullptr;
  std::unique_ptr<KFunctionPlotObj> model_;
  std::string dir_, standard_;
};

}  // namespace ploteq_test
