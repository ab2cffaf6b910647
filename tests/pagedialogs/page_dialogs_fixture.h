// Pages with graphs where the tests want them, page windows over them, and
// notebooks holding such pages, for the page dialog tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/page/page.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "graph/KPageTemplateHooks.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"

namespace pagedialogs {

inline PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

// A graph on the page over the rectangle (thousandths of an inch, y up).
inline PAGEHANDLE AddGraph(PAGEHANDLE page, RECT r, const char* name = nullptr) {
  int before = 0;
  while (PageGetPageAttribute(page, 283, before)) ++before;
  PageSetPageAttribute(page, 277, (1 << 16) | 1);
  auto g = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 283, before));
  PageSetObjectAttribute(g, 11, P(&r));
  if (name) PageSetObjectAttribute(g, 512, P(name));
  return g;
}

inline RECT GraphRect(PAGEHANDLE page, int index) {
  RECT r{0, 0, 0, 0};
  PageGetObjectAttribute(static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 283, index)), 11, P(&r));
  return r;
}

inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A page view over a page window of its own (the view destroys the window).
struct PageWindowView {
  PageWindowView() {
    view.m_hPageWindow = PageCreateWindow(nullptr, "Graph Page 1", 0, 0, 400, 300, nullptr, 0);
  }
  HWND window() const { return view.m_hPageWindow; }
  PAGEHANDLE page() const { return view.GetPage(); }
  KPageClientItemView view;
};

// Notebooks with graph pages, and the hooks the dialogs reach the
// application's notebooks by.
class NotebookFixture : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGraphPageItems(); }
  void TearDown() override {
    GetPageDialogHooks() = PageDialogHooks{};
    KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, nullptr);
  }

  static std::unique_ptr<KNotebookDoc> NewNotebook() {
    auto doc = std::make_unique<KNotebookDoc>();
    doc->m_bAutoDelete = FALSE;
    EXPECT_TRUE(doc->OnNewDocument());
    return doc;
  }
  // A graph page entry with graphs over the rectangles, closed again.
  static void AddPageEntry(KNotebookDoc& doc, const char* name, const std::vector<RECT>& graphs) {
    KItem* item = nullptr;
    ASSERT_TRUE(doc.CreateItem(NBE_GRAPH_PAGE, name, TRUE, &item, FALSE));
    auto* page = dynamic_cast<KPageClientItem*>(item);
    ASSERT_NE(page, nullptr);
    for (const RECT& r : graphs) AddGraph(page->GetPage(), r);
    item->Close(TRUE);
    ASSERT_NE(doc.FindEntry(name), nullptr);
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
};

}  // namespace pagedialogs
