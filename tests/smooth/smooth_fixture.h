// A notebook holding one worksheet with its view, for the smoothing tests,
// with helpers that fill and read worksheet columns.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FoundationStrings.h"
#include "foundation/KCellValue.h"
#include "foundation/KDataTable.h"
#include "foundation/Settings.h"
#include "graph/KPageClientItem.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "recorder/CRecorder.h"
#include "worksheet/KDWDocItem.h"
#include "worksheet/KDWItemView.h"

namespace smooth_test {

class SmoothTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char settings[1024] = {};
    GetIniFilePath(settings, sizeof settings);
    if (*settings) std::filesystem::remove(settings);
    AfxWinInit();
    RegisterFoundationStrings(GetModuleHandleA(nullptr));
    GridStart(nullptr);
    worksheets_ = new CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CFrameWnd), viewClass_);
    KDWDocItem::SetWorksheetTemplate(worksheets_);
    KDWDocItem::Register();
    RegisterGraphPageItems();
    doc_ = std::make_unique<KNotebookDoc>();
    doc_->m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc_->OnNewDocument());
    KItem* item = nullptr;
    ASSERT_TRUE(doc_->CreateItem(NBE_WORKSHEET, nullptr, TRUE, &item, TRUE));
    worksheet_ = dynamic_cast<KDWDocItem*>(item);
    ASSERT_NE(worksheet_, nullptr);
    view_ = dynamic_cast<KDataView*>(worksheet_->GetView());
    ASSERT_NE(view_, nullptr);
    table_ = view_->GetDataTable();
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    SetActiveRecorder(nullptr);
    if (doc_) doc_->OnCloseDocument();
    doc_.reset();
    KNotebookDoc::RegisterItemFactory(NBE_WORKSHEET, nullptr);
    KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, nullptr);
    KDWDocItem::SetWorksheetTemplate(nullptr);
    delete worksheets_;
  }

  void PutNumbers(LONG column, const std::vector<double>& values) {
    std::vector<KCellValue> cells(values.size());
    for (size_t i = 0; i < values.size(); ++i) cells[i].SetNumber(values[i]);
    ASSERT_EQ(table_->PutCells(0, column, cells.data(), static_cast<LONG>(cells.size())), S_OK);
  }
  void PutCells(LONG column, LONG row, const std::vector<KCellValue>& cells) {
    ASSERT_EQ(table_->PutCells(row, column, cells.data(), static_cast<LONG>(cells.size())), S_OK);
  }
  // The column's numbers; NaN for a cell that holds none.
  std::vector<double> Numbers(LONG column) {
    const LONG n = table_->GetColumnLength(column);
    std::vector<KCellValue> cells(static_cast<size_t>(std::max<LONG>(n, 0)));
    if (n > 0) table_->GetCells(0, column, cells.data(), n);
    std::vector<double> values;
    for (const KCellValue& c : cells) values.push_back(c.IsNumber() ? c.GetDouble() : std::nan(""));
    return values;
  }
  std::string Title(LONG column) {
    char buffer[256] = {};
    table_->GetColumnTitle(column, buffer, sizeof buffer);
    return buffer;
  }
  void StartRecording() {
    recorder_.m_bRecording = 1;
    SetActiveRecorder(&recorder_);
  }

  // The worksheet windows' view; a derived fixture may name another.
  CRuntimeClass* viewClass_ = RUNTIME_CLASS(KDWItemView);
  platform::ScriptedUiDriver driver_;
  platform::ScopedUiDriver scoped_{driver_};
  std::unique_ptr<KNotebookDoc> doc_;
  CMultiDocTemplate* worksheets_ = nullptr;
  KDWDocItem* worksheet_ = nullptr;
  KDataView* view_ = nullptr;
  KDataTable* table_ = nullptr;
  CRecorder recorder_;
};

}  // namespace smooth_test
