// The notebook window: the tree of a notebook opened from a file, the
// summary of the selection, opening items, and the editing of the directory
// (rename, delete, copy, paste, undo).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../application/app_fixture.h"
#include "tests/grid/picture_check.h"
#include "tests/storage/forwarding_storage.h"
#include "application/KRQVNotebookView.h"
#include "equations/KFitDocItem.h"
#include "equations/KFitGuru.h"
#include "equations/KFitWizard.h"
#include "equations/KNonLinearFit.h"
#include "graph/KPageClientItem.h"
#include "notebook/KAutoSave.h"
#include "notebook/KItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNBUndoInfo.h"
#include "notebook/KNotebookDialogs.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/mapwindow.h"
#include "platform/gdi/gdi.h"
#include "platform/storage/stgelement.h"
#include "recorder/CRecorder.h"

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
  // with its items closed and opened again from its file.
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
    // Saved with its items closed, so that they stay closed when it opens.
    doc->CloseItems(TRUE, TRUE, TRUE);
    EXPECT_TRUE(doc->SaveAs(path_.c_str()));
    doc->CloseNotebook();
    DrainQueue();
    doc = dynamic_cast<KNotebookDoc*>(app_->OpenDocumentFile(path_.c_str()));
    EXPECT_NE(doc, nullptr);
    return doc;
  }
  // A new notebook of one section holding a new worksheet.
  KNotebookDoc* NewNotebookWithWorksheet() {
    auto* doc = dynamic_cast<KNotebookDoc*>(app_->OpenDocumentFile(nullptr));
    EXPECT_NE(doc, nullptr);
    if (!doc || !BrowserOf(doc)) return nullptr;
    BrowserOf(doc)->SelectEntry(doc->NewSection(nullptr));
    EXPECT_TRUE(doc->NewWorksheet());
    return doc;
  }
  // Closing the notebook asks nothing: it holds no unsaved change.
  void ExpectClosesWithoutQuestion(KNotebookDoc* doc) {
    ui_.Clear();
    doc->CloseNotebook();
    DrainQueue();
    EXPECT_EQ(ui_.boxes().size(), 0u);
  }
  // The entry of the directory at a place (0 the notebook).
  static KNBDirectoryEntry* At(KNotebookDoc* doc, size_t i) { return doc->m_directory.at(i).get(); }
  static bool Listed(KNotebookDoc* doc, const std::string& name) { return doc->FindEntry(name) != nullptr; }
  static bool HasStorage(KNotebookDoc* doc, const std::string& name) {
    std::vector<std::string_view> names{name};
    std::vector<DWORD> types;
    return SUCCEEDED(vennora::storage::ElementTypes(doc->GetRootStorage(), names, types)) &&
           types[0] == STGTY_STORAGE;
  }
  static KNBKBrowser* BrowserOf(KNotebookDoc* doc) { return dynamic_cast<KNBKBrowser*>(doc->GetBrowserView()); }
  static std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Whether the file holds a storage of that name at its root.
  static bool FileHasStorage(const std::string& path, const std::string& name) {
    std::u16string wide(path.begin(), path.end());
    IStorage* root = nullptr;
    if (FAILED(StgOpenStorage(reinterpret_cast<LPCOLESTR>(wide.c_str()), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                              nullptr, 0, &root)))
      return false;
    std::vector<std::string_view> names{name};
    std::vector<DWORD> types;
    const bool has = SUCCEEDED(vennora::storage::ElementTypes(root, names, types)) && types[0] == STGTY_STORAGE;
    root->Release();
    return has;
  }
  std::string path_;
};

// The application with the two-section notebook opened from its file.
class OpenedNotebook : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    ASSERT_TRUE(Start());
    doc = OpenTwoSectionNotebook();
    ASSERT_NE(doc, nullptr);
    browser = BrowserOf(doc);
    ASSERT_NE(browser, nullptr);
  }
  KNotebookDoc* doc = nullptr;
  KNBKBrowser* browser = nullptr;
};

TEST_F(OpenedNotebook, NotebookFromAFileListsItsSectionsAndItems) {
  EXPECT_NE(dynamic_cast<KRQVNotebookView*>(browser), nullptr);
  std::vector<std::string> lines = TreeLines(browser->GetTree());
  std::vector<std::string> expected;
  for (const auto& e : doc->m_directory) expected.push_back(std::string(e->m_nLevel * 2, ' ') + e->m_strName);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(lines.size(), 6u);  // notebook, two sections, two worksheets, a page
  // The root is selected and current.
  EXPECT_EQ(browser->GetSelectedEntry(), doc->GetRootEntry());
  EXPECT_EQ(doc->GetCurrentEntry(), doc->GetRootEntry());
}

TEST_F(OpenedNotebook, SelectionShowsTheSummaryAndOpenOpensTheItem) {
  KNBDirectoryEntry* worksheet = At(doc, 2);
  KNBDirectoryEntry* page = At(doc, 3);
  ASSERT_EQ(worksheet->m_nType, NBE_WORKSHEET);
  ASSERT_EQ(page->m_nType, NBE_GRAPH_PAGE);
  EXPECT_EQ(doc->FindItem(page->m_strName), nullptr);

  // A section has no summary; an item shows its four fields.
  browser->SelectEntry(At(doc, 1));
  EXPECT_STREQ(browser->GetSummaryText().GetString(), " ");
  EXPECT_EQ(doc->GetCurrentEntry(), At(doc, 1));
  browser->SelectEntry(page);
  EXPECT_EQ(doc->GetCurrentEntry(), page);
  std::string summary = browser->GetSummaryText().GetString();
  EXPECT_EQ(summary.rfind("Author:\r\n", 0), 0u) << summary;
  for (const char* field : {"\r\n\r\nCreated:\r\n", "\r\n\r\nModified:\r\n", "\r\n\r\nDescription:\r\n"})
    EXPECT_NE(summary.find(field), std::string::npos) << field;
  CString shown;
  browser->GetDlgItemText(IDC_BROWSER_SUMMARY_TEXT, shown);
  EXPECT_EQ(std::string(shown.GetString()), summary);

  // The Open button opens the page (and the worksheet it plots) and marks it open.
  browser->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSER_OPEN, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(browser->m_hWnd, IDC_BROWSER_OPEN)));
  KItem* item = doc->FindItem(page->m_strName);
  ASSERT_NE(item, nullptr);
  KItem* data = doc->FindItem(worksheet->m_strName);
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->GetView(), nullptr);
  EXPECT_TRUE(data->GetView()->GetSafeHwnd() != nullptr);
  EXPECT_TRUE(page->IsOpen());

  // Enter on a section opens nothing; on an item it opens it.
  KNBDirectoryEntry* second = At(doc, 5);
  browser->SelectEntry(At(doc, 4));
  NMHDR enter{browser->GetTree().m_hWnd, IDC_BROWSER_TREE, NM_RETURN};
  browser->SendMessage(WM_NOTIFY, IDC_BROWSER_TREE, reinterpret_cast<LPARAM>(&enter));
  EXPECT_EQ(doc->FindItem(second->m_strName), nullptr);
  browser->SelectEntry(second);
  browser->SendMessage(WM_NOTIFY, IDC_BROWSER_TREE, reinterpret_cast<LPARAM>(&enter));
  EXPECT_NE(doc->FindItem(second->m_strName), nullptr);

  // Closing the notebook window closes the notebook.
  CFrameWnd* frame = browser->GetParentFrame();
  ASSERT_NE(frame, nullptr);
  frame->SendMessage(WM_COMMAND, ID_FILE_CLOSE);
  DrainQueue();
  EXPECT_EQ(app_->FindOpenNotebook(path_), nullptr);
}

// A recording names the notebook by its path once, as a string literal, so
// that the macro finds it again.
TEST_F(OpenedNotebook, OpeningAnItemAndActivatingANotebookAreRecordedWithThePath) {
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  browser->SelectEntry(At(doc, 2));
  browser->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSER_OPEN, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(browser->m_hWnd, IDC_BROWSER_OPEN)));
  auto* other = dynamic_cast<KNotebookDoc*>(app_->OpenDocumentFile(nullptr));
  ASSERT_NE(other, nullptr);
  recorder.m_strText.clear();
  app_->ActivateDocument(doc);
  app_->ActivateDocument(other);
  app_->ActivateDocument(doc);
  SetActiveRecorder(nullptr);
  // A notebook never saved is named by its title, as Notebooks finds it.
  const std::string quoted = "\"" + path_ + "\"";
  const std::string byPath = "Notebooks(" + quoted + ").Activate\r\n";
  EXPECT_EQ(recorder.m_strText, byPath + "Notebooks(\"" + std::string(other->GetTitle()) + "\").Activate\r\n" + byPath);
  browser->SelectEntry(At(doc, 2));
  SetActiveRecorder(&recorder);
  recorder.m_strText.clear();
  browser->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSER_OPEN, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(browser->m_hWnd, IDC_BROWSER_OPEN)));
  SetActiveRecorder(nullptr);
  EXPECT_EQ(recorder.m_strText.rfind("Notebooks(" + quoted + ").NotebookItems(\"" + At(doc, 2)->m_strName + "\").Open\r\n", 0), 0u)
      << recorder.m_strText;
}

// Items open when the notebook was saved open again with it, a window that
// was minimised minimised again, unless the Options say not to keep the
// notebook's appearance.
TEST_F(BrowserTest, ItemsOpenWhenSavedOpenAgainWithTheNotebook) {
  ASSERT_TRUE(Start());
  for (int retain : {1, 0}) {
    SCOPED_TRACE(retain);
    path_ = dir_ + "/open" + std::to_string(retain) + ".KNB";
    auto* doc = dynamic_cast<KNotebookDoc*>(app_->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(BrowserOf(doc), nullptr);
    BrowserOf(doc)->SelectEntry(doc->NewSection(nullptr));
    ASSERT_TRUE(doc->NewWorksheet());
    KItem* page = doc->NewGraphPage();
    ASSERT_NE(page, nullptr);
    const std::string pageName = page->GetName(), worksheetName = doc->GetCurrentWorksheetItem()->GetName();
    doc->GetCurrentWorksheetItem()->ShowFrame(SW_MINIMIZE);
    ASSERT_TRUE(doc->SaveAs(path_.c_str()));
    doc->CloseNotebook();
    DrainQueue();

    app_->WriteProfileInt("Application", "RetainNotebookAppearance", retain);
    doc = dynamic_cast<KNotebookDoc*>(app_->OpenDocumentFile(path_.c_str()));
    ASSERT_NE(doc, nullptr);
    KNBDirectoryEntry* pageEntry = doc->FindEntry(pageName);
    KNBDirectoryEntry* worksheetEntry = doc->FindEntry(worksheetName);
    ASSERT_TRUE(pageEntry && worksheetEntry);
    KItem* reopenedPage = doc->FindItem(pageName);
    KItem* reopenedWorksheet = doc->FindItem(worksheetName);
    EXPECT_EQ(reopenedPage != nullptr, retain == 1);
    EXPECT_EQ(reopenedWorksheet != nullptr, retain == 1);
    EXPECT_EQ(pageEntry->IsOpen(), retain == 1);
    EXPECT_EQ(worksheetEntry->IsOpen(), retain == 1);
    if (reopenedPage) {
      EXPECT_TRUE(reopenedPage->GetView() && reopenedPage->GetView()->GetSafeHwnd());
    }
    if (reopenedPage) {
      EXPECT_FALSE(reopenedPage->IsFrameIconic());
    }
    if (reopenedWorksheet) {
      EXPECT_TRUE(reopenedWorksheet->IsFrameIconic());
      CFrameWnd* frame = reopenedWorksheet->GetView()->GetParentFrame();
      EXPECT_TRUE(frame->IsWindowVisible());
      // Chosen in the Window menu, it comes back to its normal size.
      auto* main = dynamic_cast<CMDIFrameWnd*>(app_->m_pMainWnd);
      ASSERT_NE(main, nullptr);
      for (UINT id = AFX_IDM_FIRST_MDICHILD; id < AFX_IDM_FIRST_MDICHILD + 9 && frame->IsIconic(); ++id)
        main->SendMessage(WM_COMMAND, id, 0);
      EXPECT_FALSE(frame->IsIconic());
    }
    doc->CloseNotebook();
    DrainQueue();
  }
}

// A notebook whose items were open when it was saved opens them again
// without changing anything: it is not modified and closes without asking.
TEST_F(BrowserTest, ANotebookOpenedWithItsItemsIsUnchanged) {
  ASSERT_TRUE(Start());
  path_ = dir_ + "/unchanged.KNB";
  KNotebookDoc* doc = NewNotebookWithWorksheet();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->NewReport());
  ASSERT_TRUE(doc->SaveAs(path_.c_str()));
  doc->CloseNotebook();
  DrainQueue();
  app_->WriteProfileInt("Application", "RetainNotebookAppearance", 1);
  doc = dynamic_cast<KNotebookDoc*>(app_->OpenDocumentFile(path_.c_str()));
  ASSERT_NE(doc, nullptr);
  DrainQueue();
  ASSERT_EQ(doc->GetItems().size(), 2u);  // the worksheet and the report
  EXPECT_FALSE(doc->IsModified());
  for (const auto& entry : doc->m_directory) EXPECT_FALSE(entry->m_wFlags & NBF_MODIFIED) << entry->m_strName;
  CString title;
  app_->m_pMainWnd->GetWindowText(title);
  EXPECT_EQ(title.Find('*'), -1) << title.GetString();
  ExpectClosesWithoutQuestion(doc);
}

// Save As onto the file another open notebook holds is refused and leaves
// that file alone: the two would share it, and the next save of either
// would wipe out what the other wrote.
TEST_F(BrowserTest, SaveAsOntoTheFileOfAnotherOpenNotebookIsRefused) {
  ASSERT_TRUE(Start());
  KNotebookDoc* first = app_->NewNotebook();
  KNotebookDoc* second = app_->NewNotebook();
  ASSERT_TRUE(first && second && first != second);
  path_ = dir_ + "/held.KNB";
  ASSERT_TRUE(second->SaveAs(path_.c_str()));
  const auto size = std::filesystem::file_size(path_);
  const std::string refused =
      "'" + path_ + "' is currently open.  You cannot perform this operation on an open file.  Please choose a new file name.";
  for (bool dialog : {false, true}) {
    SCOPED_TRACE(dialog);
    ui_.Clear();
    // The user takes the name (typed, or the one offered), chooses to
    // replace the file, and cancels the dialog that comes back after the
    // refusal.
    ui_.CommonDialog("save", dialog ? std::map<std::string, std::string>{{"file", path_}}
                                    : std::map<std::string, std::string>{});
    ui_.Answer(IDYES);
    ui_.CommonDialog("save", {}, false);
    EXPECT_FALSE(first->SaveAs(dialog ? nullptr : path_.c_str()));
    ASSERT_FALSE(ui_.boxes().empty());
    EXPECT_EQ(ui_.boxes().back().text, refused);
    EXPECT_TRUE(first->GetPathName().IsEmpty());
    ASSERT_TRUE(std::filesystem::exists(path_));
    EXPECT_EQ(std::filesystem::file_size(path_), size);
  }
  EXPECT_EQ(app_->FindOpenNotebook(path_), second);
}

TEST_F(OpenedNotebook, RenameByLabelEditing) {
  CTreeCtrl& tree = browser->GetTree();
  auto rename = [&](KNBDirectoryEntry* entry, const char* text) {
    browser->SelectEntry(entry);
    CEdit* edit = tree.EditLabel(tree.GetSelectedItem());
    if (!edit) return false;
    edit->SetWindowText(text);
    tree.EndEditLabelNow(FALSE);
    return true;
  };
  KNBDirectoryEntry* page = At(doc, 3);
  KNBDirectoryEntry* section = At(doc, 4);
  ASSERT_TRUE(rename(page, "Results"));
  EXPECT_EQ(page->m_strName, "Results");
  EXPECT_EQ(page->GetSummaryInfo()->m_strName, "Results");
  EXPECT_STREQ(tree.GetItemText(tree.GetSelectedItem()).GetString(), "Results*");
  EXPECT_FALSE(browser->IsEditingLabel());
  // A section takes a new name too.
  ASSERT_TRUE(rename(section, "Second"));
  EXPECT_EQ(section->m_strName, "Second");
  EXPECT_EQ(section->m_pSummary, nullptr);
  // A name in use or an empty one is refused; the old name stays.
  ui_.Clear();
  ASSERT_TRUE(rename(page, "Second"));
  EXPECT_EQ(page->m_strName, "Results");
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "The name you entered is in use. Please pick a unique name.");
  ASSERT_TRUE(rename(page, ""));
  EXPECT_EQ(page->m_strName, "Results");
  EXPECT_STREQ(tree.GetItemText(tree.GetSelectedItem()).GetString(), "Results*");
  // Names are at most 100 characters long, as in the Summary dialog.
  ui_.Clear();
  ASSERT_TRUE(rename(page, std::string(101, 'n').c_str()));
  EXPECT_EQ(page->m_strName, "Results");
  EXPECT_EQ(page->GetSummaryInfo()->m_strName, "Results");
  EXPECT_STREQ(tree.GetItemText(tree.GetSelectedItem()).GetString(), "Results*");
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "The name you entered is too long. The maximum length is 100.");
  ASSERT_TRUE(rename(page, std::string(100, 'n').c_str()));
  EXPECT_EQ(page->m_strName, std::string(100, 'n'));
  // Characters are counted, not the bytes of letters beyond ASCII.
  std::string greek;
  for (int i = 0; i < 100; ++i) greek += "\xCE\xA9";  // Ω
  ASSERT_TRUE(rename(page, greek.c_str()));
  EXPECT_EQ(page->m_strName, greek);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  ASSERT_TRUE(rename(page, "Results"));
  EXPECT_EQ(page->m_strName, "Results");
  // The label edit starts from the plain name, selected, not the tree's
  // text with its modified mark: taken as it is, the name stays.
  CEdit* edit = tree.EditLabel(tree.GetSelectedItem());
  ASSERT_TRUE(edit);
  CString shown;
  edit->GetWindowText(shown);
  EXPECT_STREQ(shown.GetString(), "Results");
  int from = -1, to = -1;
  edit->GetSel(from, to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 7);
  tree.EndEditLabelNow(FALSE);
  EXPECT_EQ(page->m_strName, "Results");
  EXPECT_STREQ(tree.GetItemText(tree.GetSelectedItem()).GetString(), "Results*");
  // The notebook keeps its name in the document too.
  ASSERT_TRUE(rename(doc->GetRootEntry(), "Project"));
  EXPECT_EQ(doc->GetNotebookName(), "Project");
  // Saved: the tree's marks go with the entries' modified flags.
  ASSERT_TRUE(doc->OnFileSave());
  browser->SelectEntry(page);
  EXPECT_STREQ(tree.GetItemText(tree.GetSelectedItem()).GetString(), "Results");
  EXPECT_EQ(tree.GetItemText(tree.GetRootItem()).Find('*'), -1);
}

// A new name that cannot be written into the item's storage (the disk is
// full) is told; the entry keeps the new name and the program goes on.
TEST_F(OpenedNotebook, RenameWhoseSummaryCannotBeWrittenIsTold) {
  KNBDirectoryEntry* page = At(doc, 3);
  ASSERT_TRUE(page->GetSummaryInfo());
  storage_test::ScopedRootStorage full(*doc, new storage_test::FullDiskRoot(doc->GetRootStorage()));
  CTreeCtrl& tree = browser->GetTree();
  browser->SelectEntry(page);
  CEdit* edit = tree.EditLabel(tree.GetSelectedItem());
  ASSERT_TRUE(edit);
  edit->SetWindowText("Results");
  ui_.Clear();
  EXPECT_NO_THROW(tree.EndEditLabelNow(FALSE));
  EXPECT_EQ(page->m_strName, "Results");
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_NE(ui_.boxes()[0].text.find("The disk is full."), std::string::npos) << ui_.boxes()[0].text;
  EXPECT_FALSE(browser->IsEditingLabel());
}

// An item changed in its window is marked in the tree as in its caption once
// its window hands the change to the notebook (its view loses activation).
TEST_F(OpenedNotebook, AChangedItemIsMarkedInTheTree) {
  KNBDirectoryEntry* worksheet = At(doc, 2);
  KItem* item = nullptr;
  ASSERT_TRUE(doc->OpenEntry(worksheet, &item, TRUE));
  ASSERT_NE(item, nullptr);
  item->SetModified(TRUE);
  item->UpdateDirectoryModified();
  CTreeCtrl& tree = browser->GetTree();
  browser->SelectEntry(worksheet);
  EXPECT_EQ(std::string(tree.GetItemText(tree.GetSelectedItem()).GetString()), worksheet->m_strName + "*");
  CString caption;
  item->GetView()->GetParentFrame()->GetWindowText(caption);
  EXPECT_EQ(std::string(caption.GetString()), worksheet->m_strName + "*");
}

// A closed item renamed in the tree or in the Summary dialog carries its new
// name in its stored summary, which the Summary dialog shows next time.
TEST_F(OpenedNotebook, RenamedClosedItemsKeepTheNameInTheirStoredSummary) {
  KNBDirectoryEntry* page = At(doc, 3);
  KNBDirectoryEntry* second = At(doc, 5);
  ASSERT_EQ(doc->FindItem(page->m_strName), nullptr);
  ASSERT_EQ(doc->FindItem(second->m_strName), nullptr);
  CTreeCtrl& tree = browser->GetTree();
  browser->SelectEntry(page);
  CEdit* edit = tree.EditLabel(tree.GetSelectedItem());
  ASSERT_TRUE(edit);
  edit->SetWindowText("Results");
  tree.EndEditLabelNow(FALSE);
  ASSERT_EQ(page->m_strName, "Results");
  browser->SelectEntry(second);
  ui_.Dialog("Summary Information").Set(IDC_KR_SUMMARY_TITLE, "Raw data").Press(IDOK);
  doc->OnSummaryInfo();
  ASSERT_EQ(second->m_strName, "Raw data");
  ASSERT_TRUE(doc->OnFileSave());
  doc->CloseNotebook();
  DrainQueue();
  doc = dynamic_cast<KNotebookDoc*>(app_->OpenDocumentFile(path_.c_str()));
  ASSERT_NE(doc, nullptr);
  for (const char* name : {"Results", "Raw data"}) {
    SCOPED_TRACE(name);
    KNBDirectoryEntry* entry = doc->FindEntry(name);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->GetSummaryInfo(), nullptr);
    EXPECT_EQ(entry->GetSummaryInfo()->m_strName, name);
  }
}

TEST_F(OpenedNotebook, DeleteKeepsTheStorageUntilUndoOrSave) {
  const std::vector<std::string> before = TreeLines(browser->GetTree());
  KNBDirectoryEntry* section = At(doc, 1);
  const std::string worksheet = At(doc, 2)->m_strName, page = At(doc, 3)->m_strName;
  const std::string worksheetStorage = At(doc, 2)->m_strStorageName, pageStorage = At(doc, 3)->m_strStorageName;
  doc->OpenEntryItem(At(doc, 3));
  ASSERT_NE(doc->FindItem(page), nullptr);

  // The notebook cannot be deleted.
  browser->SelectEntry(doc->GetRootEntry());
  browser->OnDelete();
  EXPECT_EQ(doc->m_directory.size(), 6u);

  // A section goes with its items (their windows closed); their storages stay for undo.
  browser->SelectEntry(section);
  ui_.Clear();
  ui_.Answer(IDOK);
  browser->OnDelete();
  EXPECT_FALSE(Listed(doc, "Section 1") || Listed(doc, worksheet) || Listed(doc, page));
  EXPECT_EQ(doc->FindItem(page), nullptr);
  EXPECT_EQ(TreeLines(browser->GetTree()).size(), 3u);
  EXPECT_TRUE(HasStorage(doc, worksheetStorage));
  EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kClear);
  // Undo puts them back, the section last in the notebook with its items
  // in their order.
  browser->OnEditUndo();
  std::vector<std::string> after = before;
  std::rotate(after.begin() + 1, after.begin() + 4, after.end());
  EXPECT_EQ(TreeLines(browser->GetTree()), after);
  EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kNothing);

  // Cancel deletes nothing.
  browser->SelectEntry(doc->FindEntry(page));
  ui_.Answer(IDCANCEL);
  browser->OnDelete();
  EXPECT_TRUE(Listed(doc, page));

  // Deleted and saved: the storage is gone and undo is over.
  ui_.Answer(IDOK);
  browser->OnDelete();
  EXPECT_FALSE(Listed(doc, page));
  EXPECT_TRUE(HasStorage(doc, pageStorage));
  EXPECT_TRUE(doc->OnFileSave());
  EXPECT_FALSE(HasStorage(doc, pageStorage));
  EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kNothing);
}

// An item that will not close (a page still printing, which says so) keeps
// its entry: the delete stops there and everything stays, nothing to undo.
TEST_F(OpenedNotebook, DeleteStopsAtAnItemThatWillNotClose) {
  const std::vector<std::string> before = TreeLines(browser->GetTree());
  const size_t entries = doc->m_directory.size();
  const std::string page = At(doc, 3)->m_strName;
  doc->OpenEntryItem(At(doc, 3));
  auto* printing = dynamic_cast<KPageClientItem*>(doc->FindItem(page));
  ASSERT_NE(printing, nullptr);
  printing->m_bPrinting = TRUE;
  ui_.Clear();
  EXPECT_EQ(browser->DeleteEntry(At(doc, 1), FALSE), 0);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes().back().text, "Cannot perform operation until printing is completed.");
  EXPECT_EQ(doc->m_directory.size(), entries);
  EXPECT_EQ(TreeLines(browser->GetTree()), before);
  EXPECT_EQ(doc->FindItem(page), printing);
  EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kNothing);
  printing->m_bPrinting = FALSE;
}

TEST_F(OpenedNotebook, CopyPasteAndUndoOfThePaste) {
  KNBDirectoryEntry* page = At(doc, 3);
  KNBDirectoryEntry* second = At(doc, 4);
  const WORD counter = doc->m_nameCounters[0];

  browser->SelectEntry(page);
  browser->OnEditCopy();
  EXPECT_EQ(gCopiedEntry, page);
  // Twice onto the second section: two copies with consecutive storage names.
  browser->SelectEntry(second);
  browser->OnEditPaste();
  browser->SelectEntry(second);
  browser->OnEditPaste();
  KNBDirectoryEntry* first = doc->FindEntry("Copy of " + page->m_strName);
  KNBDirectoryEntry* again = doc->FindEntry("Copy (2) of " + page->m_strName);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(first->m_pParent, second);
  EXPECT_EQ(first->m_strStorageName, "PasteKNB" + std::to_string(counter));
  EXPECT_EQ(again->m_strStorageName, "PasteKNB" + std::to_string(counter + 1));
  EXPECT_TRUE(HasStorage(doc, again->m_strStorageName));
  EXPECT_EQ(again->GetSummaryInfo()->m_strName, again->m_strName);
  EXPECT_EQ(TreeLines(browser->GetTree()).size(), 8u);
  // The copy opens as a page of its own.
  EXPECT_NE(doc->OpenEntryItem(again), nullptr);

  // Undo removes the last paste with its storage, and it stays gone after a save.
  const std::string storage = again->m_strStorageName;
  browser->OnEditUndo();
  EXPECT_FALSE(Listed(doc, "Copy (2) of " + page->m_strName));
  EXPECT_FALSE(HasStorage(doc, storage));
  EXPECT_TRUE(Listed(doc, "Copy of " + page->m_strName));
  EXPECT_TRUE(doc->OnFileSave());
  EXPECT_FALSE(HasStorage(doc, storage));
  EXPECT_TRUE(HasStorage(doc, "PasteKNB" + std::to_string(counter)));

  // A worksheet pasted onto a section that has one gets a new section.
  browser->SelectEntry(At(doc, 2));
  browser->CopyEntry();
  browser->SelectEntry(second);
  browser->OnEditPaste();
  KNBDirectoryEntry* copy = doc->FindEntry("Copy of " + At(doc, 2)->m_strName);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->m_pParent, nullptr);
  EXPECT_TRUE(copy->m_pParent->IsSection());
  EXPECT_NE(copy->m_pParent, second);

  // A deleted source is reported by name.
  browser->SelectEntry(first);
  browser->CopyEntry();
  const std::string name = first->m_strName;
  ui_.Clear();
  ui_.Answer(IDOK);
  browser->OnDelete();
  EXPECT_EQ(gCopiedEntry, first);  // held for undo, not destroyed
  browser->SelectEntry(second);
  browser->OnEditPaste();
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_EQ(ui_.boxes().back().text, "Requested item for paste is no longer available: " + name);
}

// A paste counter behind the storages already there (a notebook whose older
// layout keeps no paste counter starts it at 1 again) does not give a new
// copy the storage of an earlier one: undoing the new paste leaves the
// earlier copy whole.
TEST_F(OpenedNotebook, PasteCounterBehindTheStoragesTakesAFreeName) {
  KNBDirectoryEntry* page = At(doc, 3);
  KNBDirectoryEntry* second = At(doc, 4);
  const WORD counter = doc->m_nameCounters[0];
  browser->SelectEntry(page);
  browser->CopyEntry();
  browser->SelectEntry(second);
  browser->OnEditPaste();
  KNBDirectoryEntry* first = doc->FindEntry("Copy of " + page->m_strName);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->m_strStorageName, "PasteKNB" + std::to_string(counter));

  doc->m_nameCounters[0] = counter;
  browser->SelectEntry(second);
  browser->OnEditPaste();
  KNBDirectoryEntry* again = doc->FindEntry("Copy (2) of " + page->m_strName);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->m_strStorageName, first->m_strStorageName);
  browser->OnEditUndo();
  EXPECT_TRUE(HasStorage(doc, first->m_strStorageName));
  EXPECT_NE(doc->OpenEntryItem(first), nullptr);
}

// Selecting the notebook itself in the tree leaves the current page and
// worksheet as they were: the page's window stays the one its commands
// (Templates, Save as Web Page) work on.
TEST_F(OpenedNotebook, SelectingTheNotebookKeepsTheCurrentItems) {
  KItem* page = doc->OpenEntryItem(At(doc, 3));
  ASSERT_NE(page, nullptr);
  doc->SetCurrentItem(page, FALSE);
  ASSERT_EQ(doc->GetCurrentPageItem(), page);
  KItem* worksheet = doc->GetCurrentWorksheetItem();
  browser->SelectEntry(At(doc, 0));
  EXPECT_EQ(doc->GetCurrentEntry(), At(doc, 0));
  EXPECT_EQ(doc->GetCurrentPageItem(), page);
  EXPECT_EQ(doc->GetCurrentWorksheetItem(), worksheet);
}

// Ctrl+click and Shift+click keep a selection of several entries; a section
// and its items are never selected together.
TEST_F(OpenedNotebook, CtrlAndShiftClicksSelectSeveralEntries) {
  KNBBrowserTree& tree = browser->GetTree();
  browser->ExpandSections({At(doc, 1), At(doc, 4)}, TRUE);
  auto click = [&](size_t i, WPARAM keys) {
    RECT r{};
    ASSERT_TRUE(tree.GetItemRect(browser->FindTreeItem(At(doc, i)), &r, TRUE));
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  };
  auto selected = [&] {
    std::vector<std::string> names;
    for (HTREEITEM item : tree.SelectedItems()) names.push_back(tree.GetItemText(item).GetString());
    return names;
  };
  const std::string ws = At(doc, 2)->m_strName, page = At(doc, 3)->m_strName, ws2 = At(doc, 5)->m_strName;
  browser->SelectEntry(At(doc, 2));
  click(3, MK_CONTROL);
  EXPECT_EQ(selected(), (std::vector<std::string>{ws, page}));
  click(1, MK_CONTROL);
  EXPECT_EQ(selected(), (std::vector<std::string>{"Section 1"}));
  click(3, MK_CONTROL);
  EXPECT_EQ(selected(), (std::vector<std::string>{page}));
  click(3, MK_CONTROL);
  EXPECT_TRUE(selected().empty());
  // Shift+click: the run between the caret and the clicked item.
  click(5, MK_SHIFT);
  EXPECT_EQ(selected(), (std::vector<std::string>{ws, page, "Section 2", ws2}));
  // A plain click selects one again.
  click(4, 0);
  EXPECT_EQ(selected(), (std::vector<std::string>{"Section 2"}));
  EXPECT_EQ(browser->GetSelectedEntry(), At(doc, 4));
}

// What a command's update handler says.
struct CommandState : CCmdUI {
  void Enable(BOOL on) override { enabled = on; }
  void SetText(LPCSTR t) override { text = t; }
  BOOL enabled = -1;
  std::string text;
};
CommandState Update(CCmdTarget* target, UINT id) {
  CommandState state;
  state.m_nID = id;
  state.DoUpdate(target, FALSE);
  return state;
}

TEST_F(OpenedNotebook, NotebookWindowCommands) {
  // Always disabled in the notebook window.
  EXPECT_FALSE(Update(browser, ID_NOTEBOOK_PLOT_EQUATION).enabled);
  EXPECT_FALSE(Update(browser, ID_NOTEBOOK_NEW_WINDOW).enabled);
  // The notebook selected: no delete, no graph; a section: its worksheet's graph.
  browser->SelectEntry(doc->GetRootEntry());
  EXPECT_FALSE(Update(browser, ID_EDIT_CLEAR).enabled);
  EXPECT_FALSE(Update(browser, ID_NOTEBOOK_CREATE_GRAPH).enabled);
  EXPECT_FALSE(Update(browser, ID_NOTEBOOK_TEMPLATES).enabled);
  EXPECT_EQ(Update(browser, ID_EDIT_UNDO).text, "Cannot Undo\tCtrl+Z");
  EXPECT_FALSE(Update(browser, ID_EDIT_PASTE).enabled);
  browser->SelectEntry(At(doc, 4));
  EXPECT_TRUE(Update(browser, ID_EDIT_CLEAR).enabled);
  EXPECT_TRUE(Update(browser, ID_NOTEBOOK_GRAPH_WIZARD).enabled);
  browser->SelectEntry(At(doc, 3));
  EXPECT_TRUE(Update(browser, ID_NOTEBOOK_TEMPLATES).enabled);
  // A copied page pastes onto anything but the notebook.
  browser->CopyEntry();
  EXPECT_TRUE(Update(browser, ID_EDIT_PASTE).enabled);
  browser->SelectEntry(doc->GetRootEntry());
  EXPECT_FALSE(Update(browser, ID_EDIT_PASTE).enabled);
  browser->SelectEntry(At(doc, 4));
  browser->SendMessage(WM_COMMAND, ID_EDIT_PASTE);
  EXPECT_EQ(Update(browser, ID_EDIT_UNDO).text, "Undo Paste\tCtrl+Z");
  EXPECT_TRUE(Update(browser, ID_EDIT_UNDO).enabled);

  // Create Graph on a section opens its worksheet and asks the worksheet's
  // view for the Graph Wizard with any style.
  DrainQueue();
  browser->SelectEntry(At(doc, 4));
  browser->SendMessage(WM_COMMAND, ID_NOTEBOOK_CREATE_GRAPH);
  KItem* worksheet = doc->FindItem(At(doc, 5)->m_strName);
  ASSERT_NE(worksheet, nullptr);
  ASSERT_NE(worksheet->GetView(), nullptr);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, worksheet->GetView()->m_hWnd, kPageGraphWizardMessage, kPageGraphWizardMessage,
                           PM_REMOVE));
  EXPECT_EQ(msg.lParam, kAnyGraphStyle);
  // The palettes' graph-style message does the same with its style.
  browser->SendMessage(kGraphStyleMessage, 5, 201);
  ASSERT_TRUE(PeekMessageA(&msg, worksheet->GetView()->m_hWnd, kPageGraphWizardMessage, kPageGraphWizardMessage,
                           PM_REMOVE));
  EXPECT_EQ(msg.lParam, 201);
  // With the worksheet current the Regression Wizard is offered.
  EXPECT_TRUE(Update(browser, ID_NOTEBOOK_REGRESSION_WIZARD).enabled);
}

// A child's rectangle in its parent's client area.
RECT ChildRect(HWND parent, UINT id) {
  RECT r{};
  ::GetWindowRect(::GetDlgItem(parent, static_cast<int>(id)), &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&r), 2);
  return r;
}

TEST_F(OpenedNotebook, LayoutAndPictureOfASmallWindow) {
  HWND view = browser->m_hWnd;
  // A client area of 400 by 300: the tree 264 wide, the buttons centred in
  // the column from 264 to 400, the summary below them.
  RECT window, client;
  ::GetWindowRect(view, &window);
  ::GetClientRect(view, &client);
  const int edgeX = (window.right - window.left) - client.right, edgeY = (window.bottom - window.top) - client.bottom;
  browser->SetWindowPos(nullptr, 0, 0, 400 + edgeX, 300 + edgeY, SWP_NOZORDER | SWP_NOMOVE);
  RECT tree = ChildRect(view, IDC_BROWSER_TREE);
  EXPECT_EQ(tree.left, 0);
  EXPECT_EQ(tree.top, 0);
  EXPECT_EQ(tree.right, 264);
  EXPECT_EQ(tree.bottom, 300);
  int lastBottom = 0;
  int k = 0;
  for (UINT id : {IDC_BROWSER_OPEN, IDC_BROWSER_SUMMARY, IDC_BROWSER_DELETE, IDC_BROWSER_HELP}) {
    RECT b = ChildRect(view, id);
    const int w = b.right - b.left, h = b.bottom - b.top;
    EXPECT_EQ(b.left, 264 + (136 - w) / 2) << id;
    EXPECT_EQ(b.top, h / 2 + ((12 * h + 5) * k++) / 10) << id;
    lastBottom = b.bottom;
  }
  RECT edit = ChildRect(view, IDC_BROWSER_SUMMARY_TEXT);
  const int d = (300 - lastBottom + 5) / 10;
  EXPECT_EQ(edit.left, 400 - 127);
  EXPECT_EQ(edit.top, lastBottom + d);
  EXPECT_EQ(edit.right - edit.left, 118);
  EXPECT_EQ(edit.bottom, 300 - d);

  // The picture: both sections open, the page selected with its summary.
  browser->SetEntryOpen(At(doc, 1), TRUE);
  browser->SetEntryOpen(At(doc, 4), TRUE);
  KNBSummaryInfo* summary = At(doc, 3)->GetSummaryInfo();
  ASSERT_NE(summary, nullptr);
  summary->m_strAuthor = "A. Author";
  summary->m_strCreated = summary->m_strModified = "Mon Jan 05 10:00:00 2026";
  summary->m_strDescription = "Fit results";
  browser->SelectEntry(At(doc, 3));
  grid_test::CheckPicture(view, "tests/browser/pictures/browser_small.png");
}

}  // namespace

// Entries removed by others (automation, the Macros dialog) leave the tree
// with them, so nothing in the window points at a deleted entry.
TEST_F(OpenedNotebook, AnEntryRemovedElsewhereLeavesTheTree) {
  KNBDirectoryEntry* page = At(doc, 3);
  const std::string name = page->m_strName;
  browser->SelectEntry(page);
  ASSERT_EQ(browser->GetSelectedEntry(), page);
  std::unique_ptr<KNBDirectoryEntry> gone = doc->RemoveEntry(page, TRUE);
  ASSERT_NE(gone, nullptr);
  gone.reset();
  std::vector<std::string> lines = TreeLines(browser->GetTree());
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(name) != std::string::npos; }), 0);
  EXPECT_NE(browser->GetSelectedEntry(), page);
  EXPECT_NE(doc->GetCurrentEntry(), page);
}

// A deletion stays undoable until the notebook is really saved: a Save As
// left in its dialog keeps it; the save of Close's question ends it and
// leaves no trace of the item in the file.
TEST_F(OpenedNotebook, DeletionIsFinalOnlyWhenTheNotebookIsSaved) {
  KNBDirectoryEntry* page = At(doc, 3);
  const std::string name = page->m_strName, storage = page->m_strStorageName;
  browser->SelectEntry(page);
  ui_.Answer(IDOK);
  browser->OnDelete();
  ui_.CommonDialog("save", {}, false);
  EXPECT_FALSE(doc->SaveAs(nullptr));
  EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kClear);
  EXPECT_TRUE(HasStorage(doc, storage));
  // Close's "Save changes?" saves through the class library's own save.
  ASSERT_TRUE(doc->DoFileSave());
  EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kNothing);
  EXPECT_FALSE(HasStorage(doc, storage));
  browser->OnEditUndo();
  EXPECT_FALSE(Listed(doc, name));
}

// A save that fails keeps a deletion undoable, with the item's storage; the
// save that then succeeds leaves no trace of the item in the file.
TEST_F(OpenedNotebook, FailedSaveKeepsTheDeletionUndoable) {
  const std::string folder = dir_ + "/kept", away = dir_ + "/kept-away", path = folder + "/kept.KNB";
  fs::create_directories(folder);
  ASSERT_TRUE(doc->SaveAs(path.c_str()));
  const std::string name = At(doc, 3)->m_strName, storage = At(doc, 3)->m_strStorageName;
  const std::string worksheetStorage = At(doc, 2)->m_strStorageName;
  const std::string before = FileBytes(path);
  // The storages set aside during a save live in a temporary file, which
  // goes with the save whatever its outcome.
  const std::string temp = dir_ + "/temp";
  fs::create_directories(temp);
  const char* tmpdir = getenv("TMPDIR");
  const std::string savedTmpdir = tmpdir ? tmpdir : "";
  setenv("TMPDIR", temp.c_str(), 1);
  auto deletePage = [&] {
    browser->SelectEntry(doc->FindEntry(name));
    ui_.Answer(IDOK);
    browser->OnDelete();
    EXPECT_FALSE(Listed(doc, name));
  };
  // The notebook's folder gone for the moment: its own file cannot be written.
  auto withoutFolder = [&](auto save) {
    fs::rename(folder, away);
    const BOOL ok = save();
    fs::rename(away, folder);
    return ok;
  };
  const struct {
    const char* how;
    std::function<BOOL()> save;
  } failures[] = {
      {"Save", [&] { return withoutFolder([&] { return doc->OnFileSave(); }); }},
      {"Close's question", [&] { return withoutFolder([&] { return doc->DoFileSave(); }); }},
      {"Save As", [&] { return doc->SaveAs((dir_ + "/no-such-folder/x.KNB").c_str()); }},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.how);
    deletePage();
    EXPECT_FALSE(failure.save());
    EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kClear);
    EXPECT_TRUE(HasStorage(doc, storage));
    EXPECT_EQ(FileBytes(path), before);
    browser->OnEditUndo();
    EXPECT_TRUE(Listed(doc, name));
    EXPECT_TRUE(HasStorage(doc, storage));
  }
  deletePage();
  EXPECT_FALSE(failures[0].save());
  ASSERT_TRUE(doc->OnFileSave());
  EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kNothing);
  EXPECT_FALSE(HasStorage(doc, storage));
  EXPECT_FALSE(FileHasStorage(path, storage));
  EXPECT_TRUE(FileHasStorage(path, worksheetStorage));
  browser->OnEditUndo();
  EXPECT_FALSE(Listed(doc, name));
  if (tmpdir)
    setenv("TMPDIR", savedTmpdir.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_TRUE(fs::is_empty(temp));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A notebook whose file could be opened for reading only cannot be saved
// into it; its Save As writes a file without the item deleted in the window.
TEST_F(OpenedNotebook, SaveAsOfANotebookOpenedReadOnlyLeavesTheDeletedItemOut) {
  IStorage* readOnly = nullptr;
  std::u16string wide(path_.begin(), path_.end());
  ASSERT_EQ(StgOpenStorage(reinterpret_cast<LPCOLESTR>(wide.c_str()), nullptr,
                           STGM_READ | STGM_TRANSACTED | STGM_SHARE_DENY_WRITE, nullptr, 0, &readOnly),
            S_OK);
  storage_test::ScopedRootStorage opened(*doc, readOnly);
  const std::string name = At(doc, 3)->m_strName, storage = At(doc, 3)->m_strStorageName;
  const std::string worksheetStorage = At(doc, 2)->m_strStorageName;
  browser->SelectEntry(At(doc, 3));
  ui_.Answer(IDOK);
  browser->OnDelete();
  EXPECT_FALSE(doc->OnFileSave());
  EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kClear);
  // The auto-save file is a copy: without the item, and the deletion stays undoable.
  ASSERT_TRUE(doc->OnAutoSave());
  const std::string autoSaved = notebook_autosave::PathFor(path_, "");
  EXPECT_FALSE(FileHasStorage(autoSaved, storage));
  EXPECT_TRUE(FileHasStorage(autoSaved, worksheetStorage));
  EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kClear);
  const std::string copy = dir_ + "/copy.KNB";
  ASSERT_TRUE(doc->SaveAs(copy.c_str()));
  EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kNothing);
  EXPECT_FALSE(FileHasStorage(copy, storage));
  EXPECT_TRUE(FileHasStorage(copy, worksheetStorage));
  EXPECT_TRUE(FileHasStorage(path_, storage));
}

// An OLE container's storage holds no trace of an item deleted in the
// window. The deletion stays undoable while the notebook keeps its own
// storage, and is final once the notebook goes on in the container's.
TEST_F(OpenedNotebook, EmbeddingLeavesTheDeletedItemOut) {
  auto holds = [](IStorage* root, const std::string& name) {
    std::vector<std::string_view> names{name};
    std::vector<DWORD> types;
    return SUCCEEDED(vennora::storage::ElementTypes(root, names, types)) && types[0] == STGTY_STORAGE;
  };
  auto deleteEntry = [&](KNBDirectoryEntry* entry) {
    const std::string storage = entry->m_strStorageName;
    browser->SelectEntry(entry);
    ui_.Answer(IDOK);
    browser->OnDelete();
    EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kClear);
    return storage;
  };
  const std::string name = At(doc, 3)->m_strName, worksheetStorage = At(doc, 2)->m_strStorageName;
  KNBDirectoryEntry* secondWorksheet = At(doc, 5);
  const std::string storage = deleteEntry(At(doc, 3));
  IPersistStorage* persist = doc->GetPersistStorage();
  IStorage* container = nullptr;
  ASSERT_EQ(vennora::storage::CreateStorageInMemory(STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &container), S_OK);
  ASSERT_EQ(persist->Save(container, FALSE), S_OK);
  ASSERT_EQ(persist->SaveCompleted(nullptr), S_OK);
  EXPECT_FALSE(holds(container, storage));
  EXPECT_TRUE(holds(container, worksheetStorage));
  EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kClear);
  EXPECT_TRUE(HasStorage(doc, storage));
  // Saved into it again, the notebook goes on in the container's storage.
  ASSERT_EQ(persist->Save(container, FALSE), S_OK);
  ASSERT_EQ(persist->SaveCompleted(container), S_OK);
  EXPECT_EQ(doc->GetRootStorage(), container);
  EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kNothing);
  browser->OnEditUndo();
  EXPECT_FALSE(Listed(doc, name));
  // A save into the storage the notebook is in ends the deletion too.
  const std::string second = deleteEntry(secondWorksheet);
  ASSERT_EQ(persist->Save(container, TRUE), S_OK);
  ASSERT_EQ(persist->SaveCompleted(nullptr), S_OK);
  EXPECT_FALSE(holds(container, second));
  EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kNothing);
  container->Release();
}

// Save All asks a notebook made from a data file for a notebook name, as
// File/Save does; it never offers to write the notebook over the data file.
TEST_F(BrowserTest, SaveAllOfANotebookFromADataFileAsksForANotebookName) {
  ASSERT_TRUE(Start());
  const std::string csv = dir_ + "/data.csv";
  std::ofstream(csv) << "1,2\n3,4\n";
  auto* doc = dynamic_cast<KNotebookDoc*>(app_->OpenDocumentFile(csv.c_str()));
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->IsSaveAsRequired());
  for (size_t i = 0; i < app_->GetNotebooks().size(); ++i) ui_.CommonDialog("save", {}, false);
  app_->OnSaveAll();
  ASSERT_FALSE(ui_.commonDialogs().empty());
  EXPECT_EQ(ui_.commonDialogs().back().fields.at("file"), "data.knb");
  EXPECT_EQ(FileBytes(csv), "1,2\n3,4\n");
}

// An item deleted in the window whose section then goes some other way (a
// macro's Delete) has nowhere to come back to: Undo has nothing left to do.
TEST_F(OpenedNotebook, UndoAfterTheDeletedItemsSectionWentElsewhere) {
  KNBDirectoryEntry* section = At(doc, 1);
  KNBDirectoryEntry* page = At(doc, 3);
  const std::string name = page->m_strName;
  browser->SelectEntry(page);
  ui_.Answer(IDOK);
  browser->OnDelete();
  ASSERT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kClear);
  const std::vector<KNBDirectoryEntry*> below{At(doc, 2), section};
  for (KNBDirectoryEntry* e : below) doc->RemoveEntry(e, TRUE);
  EXPECT_EQ(browser->GetUndoInfo()->GetAction(), KNBUndoInfo::kNothing);
  browser->OnEditUndo();
  EXPECT_FALSE(Listed(doc, name));
  EXPECT_EQ(doc->m_directory.size(), 3u);
  EXPECT_EQ(TreeLines(browser->GetTree()).size(), 3u);
}

// Saving a notebook with an open graph page, into its own file or as a
// copy, leaves the page and the notebook unchanged: no mark, no question.
TEST_F(BrowserTest, SavingWithAnOpenPageLeavesItUnchanged) {
  ASSERT_TRUE(Start());
  path_ = dir_ + "/pagesave.KNB";
  KNotebookDoc* doc = NewNotebookWithWorksheet();
  ASSERT_NE(doc, nullptr);
  KItem* page = doc->NewGraphPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(doc->SaveAs(path_.c_str()));
  page->SetModified(TRUE);
  ASSERT_TRUE(doc->OnFileSave());
  EXPECT_FALSE(page->IsModified());
  EXPECT_FALSE(doc->IsModified());
  ASSERT_TRUE(doc->SaveCopyAs((dir_ + "/pagecopy.KNB").c_str()));
  EXPECT_FALSE(page->IsModified());
  EXPECT_FALSE(doc->IsModified());
  // Leaving the page's window marks nothing.
  page->UpdateDirectoryModified();
  EXPECT_FALSE(doc->FindEntry(page->GetName())->m_wFlags & NBF_MODIFIED);
  ExpectClosesWithoutQuestion(doc);
}

// An equation opened from the tree starts the Regression Wizard on it, also
// while a graph page is current (the wizard then starts from the page's
// view); opened again the wizard stays on it, and an equation left open
// without a wizard starts one on it.
TEST_F(BrowserTest, AnEquationOpenedFromTheTreeStartsTheWizardOnIt) {
  ASSERT_TRUE(Start());
  KNotebookDoc* doc = NewNotebookWithWorksheet();
  ASSERT_NE(doc, nullptr);
  KItem* page = doc->NewGraphPage();
  ASSERT_NE(page, nullptr);
  doc->SetCurrentItem(page, FALSE);
  ASSERT_EQ(doc->GetCurrentPageItem(), page);
  KFitDocItem* made = nullptr;
  ASSERT_NE(CreateFitItem(doc, "Equation1", nullptr, TRUE, &made), nullptr);
  made->SetText("[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Parameters]\r\na = 1\r\n"
                "[Equation]\r\nf = a*x\r\nfit f to y\r\n");
  made->SetModified(TRUE);
  made->Close(TRUE);
  KNBDirectoryEntry* entry = doc->FindEntry("Equation1");
  ASSERT_NE(entry, nullptr);
  KNBKBrowser* browser = BrowserOf(doc);
  ASSERT_NE(browser, nullptr);
  const auto dispatch = [] {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  };
  const auto open = [&](bool doubleClick) {
    browser->SelectEntry(entry);
    if (doubleClick) {
      NMHDR dbl{browser->GetTree().m_hWnd, IDC_BROWSER_TREE, NM_DBLCLK};
      browser->SendMessage(WM_NOTIFY, IDC_BROWSER_TREE, reinterpret_cast<LPARAM>(&dbl));
    } else {
      browser->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSER_OPEN, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(browser->m_hWnd, IDC_BROWSER_OPEN)));
    }
    dispatch();
  };
  const auto expectWizardOnEquation = [&](const char* step) {
    SCOPED_TRACE(step);
    KFitGuru* guru = GetCurrentColumnGuru();
    ASSERT_NE(guru, nullptr);
    KItem* item = doc->FindItem("Equation1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(guru->GetEquationItem(), item);
    EXPECT_EQ(guru->GetEquationName(), "Equation1");
  };
  const auto cancelWizard = [&] {
    auto* wizard = gColumnWizard ? dynamic_cast<KFitWizard*>(gColumnWizard) : nullptr;
    ASSERT_NE(wizard, nullptr);
    wizard->SendMessage(WM_COMMAND, IDCANCEL, 0);
    dispatch();
    EXPECT_EQ(gColumnWizard, nullptr);
    EXPECT_EQ(doc->FindItem("Equation1"), nullptr);
  };

  open(true);
  expectWizardOnEquation("double click");
  KFitGuru* first = GetCurrentColumnGuru();
  open(false);
  expectWizardOnEquation("Open again");
  EXPECT_EQ(GetCurrentColumnGuru(), first);
  cancelWizard();

  KItem* bare = nullptr;
  ASSERT_TRUE(doc->CreateItem(NBE_CURVE_FIT, "Equation1", FALSE, &bare, TRUE));
  ASSERT_TRUE(doc->LoadOpenedItem(bare));
  ASSERT_EQ(gColumnWizard, nullptr);
  open(false);
  expectWizardOnEquation("open without a wizard");
  cancelWizard();
}
