// A worksheet with titled columns in a notebook that is the active one, for
// the column wizards' tests.
#pragma once

#include <string>
#include <vector>

#include "notebook/KNotebookHost.h"
#include "tests/worksheet/item_fixture.h"
#include "worksheet/KDataView.h"
#include "worksheet/KRQVDWClientItemView.h"

// The product view, whose selection a test may give with its anchor column
// first (as a view that keeps where the selection began reports it).
class PickView : public KRQVDWClientItemView {
  DECLARE_DYNCREATE(PickView)
 public:
  int GetSelection(RECT* rect) override {
    if (!anchored) return KRQVDWClientItemView::GetSelection(rect);
    *rect = anchoredRect;
    return 1;
  }
  bool anchored = false;
  RECT anchoredRect{};
};

namespace wizards_test {

struct ActiveHost : KNotebookHost {
  KNotebookDoc* GetActiveDocument() override { return doc; }
  KNotebookDoc* doc = nullptr;
};

class WizardTest : public worksheet_test::WorksheetItemTest {
 protected:
  WizardTest() { viewClass_ = RUNTIME_CLASS(PickView); }
  void SetUp() override {
    SetNotebookHost(&host_);
    WorksheetItemTest::SetUp();
    host_.doc = doc_.get();
    view_ = dynamic_cast<PickView*>(worksheet_->GetWorksheetView());
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    if (gColumnWizard && gColumnWizard->GetWindow()) gColumnWizard->GetWindow()->DestroyWindow();
    Pump();
    delete gColumnGuru;
    gColumnGuru = nullptr;
    WorksheetItemTest::TearDown();
    SetNotebookHost(nullptr);
  }
  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // Values down the first rows of columns 0 to count - 1, titled "C1"...
  void FillColumns(int count, int rows = 3) {
    for (int c = 0; c < count; ++c) {
      GridSetColumnTitle(worksheet_->GetDataHandle(), c, ("C" + std::to_string(c + 1)).c_str());
      for (int r = 0; r < rows; ++r) {
        view_->SetActiveCell(r, c);
        const std::string v = std::to_string(c * 10 + r);
        for (char ch : v) view_->SendMessage(WM_CHAR, static_cast<unsigned char>(ch), 0);
        view_->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
      }
    }
  }
  // A selection from (first column, first row) to (last column, last row).
  void Select(LONG firstColumn, LONG firstRow, LONG lastColumn, LONG lastRow) {
    RECT r{firstColumn, firstRow, lastColumn, lastRow};
    view_->SetSelection(&r);
    view_->anchored = lastColumn < firstColumn;
    view_->anchoredRect = r;
  }

  ActiveHost host_;
  PickView* view_ = nullptr;
};

}  // namespace wizards_test
