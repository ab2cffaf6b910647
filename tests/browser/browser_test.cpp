// The notebook window: the tree of a notebook opened from a file, the
// summary of the selection, opening items, and the editing of the directory
// (rename, delete, copy, paste, undo).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../application/app_fixture.h"
#include "application/KRQVNotebookView.h"
#include "notebook/KItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNBUndoInfo.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"

namespace {

// One line per tree item: its depth in two-blank steps and its text.
std::vector<std::string> TreeLines(CTreeCtrl& tree) {
  std::vector<std::string> out;
  struct Walk {
    CTreeCtrl& tree;
    std::vector<std::string>& out;
    void operator()(HTREEITEM item, int depth) {
      for (; item; item = tree.GetNextSiblingItem(item)) {
        out.push_back(std::string(depth * 2, ' ') + tree.GetItemText(item).GetString());
        (*this)(tree.GetChildItem(item), depth + 1);
      }
    }
  } walk{tree, out};
  walk(tree.GetRootItem(), 0);
  return out;
}

class BrowserTest : public AppFixture {
 protected:
  // A notebook of two sections (a worksheet and a page, a worksheet), saved
  // and opened again from its file.
  KNotebookDoc* OpenTwoSectionNotebook() {
    path_ = dir_ + "/two.KNB";
    auto* doc = dynamic_cast<KNotebookDoc*>(app_->OpenDocumentFile(nullptr));
    EXPECT_NE(doc, nullptr);
    if (!doc || !BrowserOf(doc)) return nullptr;
    // New items go where the browser's selection is.
    KNBKBrowser* browser = BrowserOf(doc);
    browser->SelectEntry(doc->NewSection(nullptr));
    EXPECT_TRUE(doc->NewWorksheet());
    doc->NewGraphPage();
    browser->SelectEntry(doc->NewSection(nullptr));
    EXPECT_TRUE(doc->NewWorksheet());
    EXPECT_TRUE(doc->SaveAs(path_.c_str()));
    doc->CloseNotebook();
    DrainQueue();
    doc = dynamic_cast<KNotebookDoc*>(app_->OpenDocumentFile(path_.c_str()));
    EXPECT_NE(doc, nullptr);
    return doc;
  }
  static KNBKBrowser* BrowserOf(KNotebookDoc* doc) { return dynamic_cast<KNBKBrowser*>(doc->GetBrowserView()); }
  std::string path_;
};

TEST_F(BrowserTest, NotebookFromAFileListsItsSectionsAndItems) {
  ASSERT_TRUE(Start());
  KNotebookDoc* doc = OpenTwoSectionNotebook();
  ASSERT_NE(doc, nullptr);
  KNBKBrowser* browser = BrowserOf(doc);
  ASSERT_NE(browser, nullptr);
  EXPECT_NE(dynamic_cast<KRQVNotebookView*>(browser), nullptr);
  std::vector<std::string> lines = TreeLines(browser->GetTree());
  std::vector<std::string> expected;
  for (const auto& e : doc->m_directory) expected.push_back(std::string(e->m_nLevel * 2, ' ') + e->m_strName);
  EXPECT_EQ(lines, expected);
  for (auto& l : lines) std::printf("[%s]\n", l.c_str());
  EXPECT_EQ(lines.size(), 6u);  // notebook, two sections, two worksheets, a page
  // The root is selected and current.
  EXPECT_EQ(browser->GetSelectedEntry(), doc->GetRootEntry());
  EXPECT_EQ(doc->GetCurrentEntry(), doc->GetRootEntry());
}
}  // namespace
