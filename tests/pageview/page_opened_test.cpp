// A saved notebook's graph page opened, shown and brought forward in the
// product page view is not changed by it: neither the page nor its notebook
// is marked modified.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "graph/KPageClientItem.h"
#include "graph/KRQVPageClientItemView.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxwin.h"
#include "platform/core/uidriver.h"

namespace {

namespace fs = std::filesystem;

// Page attributes take their data as a PAGEVALUE, so texts and rectangles are passed as their
// address in one.
PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

// Writes a notebook holding one graph page with a text on it, closes it and returns its path, or
// an empty string when the new item is no graph page; the caller asserts on that.
std::string SavedNotebookWithAGraphPage() {
  const char* d = std::getenv("VENNORA_TEST_TMP");
  std::string dir = d ? d : "/tmp";
  fs::create_directories(dir);
  std::string path = dir + "/pageview_opened.KNB";
  fs::remove(path);
  KNotebookDoc doc;
  doc.m_bAutoDelete = FALSE;
  EXPECT_TRUE(doc.OnNewDocument());
  KItem* item = nullptr;
  EXPECT_TRUE(doc.CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &item, FALSE));
  auto* pageItem = dynamic_cast<KPageClientItem*>(item);
  if (!pageItem) return {};
  PAGEHANDLE page = pageItem->GetPage();
  PageSetPageAttribute(page, 277, (1 << 16) | 1);
  PAGEHANDLE text = PageCreateChildObject(page, PAGE_KIND_TEXT);
  PageSetObjectAttribute(text, 1280, P("Results"));
  // Page coordinates grow upward, so top is the larger: this frame is 2000 wide and 200 high.
  RECT r{-1000, 1000, 1000, 800};
  PageSetObjectAttribute(text, 11, P(&r));
  EXPECT_TRUE(doc.SaveAs(path.c_str()));
  doc.OnCloseDocument();
  return path;
}

TEST(OpenedPage, ShowingAndActivatingASavedPageChangesNothing) {
  // Has to come before the notebook is built, so that graph page entries get KPageClientItem
  // objects, which the casts below rely on.
  RegisterGraphPageItems();
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope{ui};
  const std::string path = SavedNotebookWithAGraphPage();
  ASSERT_FALSE(path.empty());

  KNotebookDoc doc;
  doc.m_bAutoDelete = FALSE;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  // CreateItem was given no name, so this is the one the notebook chose itself.
  KNBDirectoryEntry* entry = doc.FindEntry("Graph Page 1");
  ASSERT_NE(entry, nullptr);
  auto* item = dynamic_cast<KPageClientItem*>(doc.OpenEntryItem(entry));
  ASSERT_NE(item, nullptr);
  // Checked before there is a view, so a failure here points to loading and one at the end to
  // showing.
  EXPECT_FALSE(item->IsModified());

  auto* frame = new CFrameWnd;  // deletes itself and its view with its window
  ASSERT_TRUE(frame->Create(nullptr, "Graph Page 1"));
  auto* view = new KRQVPageClientItemView;
  ASSERT_TRUE(
      view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 500}, frame, AFX_IDW_PANE_FIRST, nullptr));
  item->AttachView(view);
  ASSERT_EQ(view->CreatePageWindow("Notebook!Graph Page 1", TRUE, nullptr), 0);
  frame->ShowWindow(SW_SHOW);
  frame->SetActiveView(view);
  view->OnInitialUpdate();
  ::UpdateWindow(view->GetPageWindow());
  // Brought forward again: activated, focused and painted.
  view->SendMessage(WM_SETFOCUS, 0, 0);
  // MFC ignores activating the view that is already active; clearing it first makes the next call
  // a real activation.
  frame->SetActiveView(nullptr);
  frame->SetActiveView(view);
  ::InvalidateRect(view->GetPageWindow(), nullptr, TRUE);
  ::UpdateWindow(view->GetPageWindow());
  // Handles what showing and activating left in the queue, so a late change would still be caught
  // by the checks below.
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);

  // The modified state is kept in three places, the item, its directory entry and the document,
  // and each must stay clear.
  EXPECT_FALSE(item->IsModified());
  EXPECT_FALSE(entry->m_wFlags & NBF_MODIFIED);
  EXPECT_FALSE(doc.IsModified());
  // The window goes first, as its view is attached to an item of this notebook.
  frame->DestroyWindow();
  doc.OnCloseDocument();
  // The factory is registered through a static function and would outlast this test's notebook.
  KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, nullptr);
}

}  // namespace
