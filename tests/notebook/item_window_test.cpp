// Item windows of a notebook in an MDI frame: a worksheet-like item kind of
// the tests' own opens a frame with a KItemView through its document
// template; the New commands put new items where the current-section rule says, make them
// current and record what they do; File/Close in the item window closes the
// item with saving; hiding and showing the items keeps minimised frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "notebook/KItem.h"
#include "notebook/KItemView.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "notebook/NotebookStrings.h"
#include "contents_item.h"
#include "notebook_test_util.h"
#include "platform/afx/afxbar.h"
#include "platform/controls/commctrl.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "recorder/CRecorder.h"

void RegisterNotebookTestResources(HINSTANCE module);

namespace {

using namespace notebook_test;
namespace fs = std::filesystem;

constexpr UINT kMainFrame = 128;
constexpr UINT kSheetType = 129;

class SheetView : public KItemView {
  DECLARE_DYNCREATE(SheetView)
};
IMPLEMENT_DYNCREATE(SheetView, KItemView)

class SheetFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(SheetFrame)
};
IMPLEMENT_DYNCREATE(SheetFrame, CMDIChildWnd)

CMultiDocTemplate* g_sheetTemplate = nullptr;

// A worksheet kind: its text in KNBContents, its frame from the template.
class SheetItem : public ContentsItem {
 public:
  explicit SheetItem(KNotebookDoc* doc) : ContentsItem(doc, NBE_WORKSHEET, 10, 10) {}
  CDocTemplate* GetDocTemplate() override { return g_sheetTemplate; }
  void RegisterAsCurrent(KItem*& worksheet, KItem*&, KItem*&) override { worksheet = this; }
  void UnregisterAsCurrent(KItem*& worksheet, KItem*&, KItem*&) override {
    if (worksheet == this) worksheet = nullptr;
  }
  void GetDataItem(KItem*& worksheet, KItem*& excel) override {
    worksheet = this;
    excel = nullptr;
  }
  BOOL IsBusyPrinting() override { return printing; }
  void SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) override {
    if (onSave) onSave();
    ContentsItem::SaveToStorage(target, remember, sameStorage);
  }
  bool printing = false;
  std::function<void()> onSave;
};

// Keeps what an update handler set.
struct RecordedCmdUI : CCmdUI {
  void Enable(BOOL on) override { enabled = on; }
  void SetCheck(int check) override { checked = check; }
  void SetText(LPCSTR t) override { text = t; }
  BOOL enabled = -1;
  int checked = -1;
  std::string text;
};

KItem* MakeSheet(KNotebookDoc* doc, const char* name, BOOL createNew, BOOL show) {
  auto* item = new SheetItem(doc);
  if (createNew) {
    std::string chosen;
    item->MakeDefaultName(name, chosen);
    item->SetName(chosen);
    doc->NewWorksheetEntry(chosen, chosen + "KNB");
    IStorage* stg = doc->CreateItemStorage(chosen + "KNB");
    item->AdoptStorage(stg);
    if (stg) stg->Release();
  } else {
    item->SetName(name);
    item->OpenStorage();
  }
  if (show && !item->OpenFrame(TRUE)) {
    item->Close(FALSE);
    return nullptr;
  }
  if (show) doc->SetCurrentItem(item, TRUE);
  return item;
}

class TestHost : public KNotebookHost {
 public:
  KNotebookDoc* GetActiveDocument() override { return active; }
  void SetActiveDocument(KNotebookDoc* doc) override { active = doc; }
  KNotebookDoc* active = nullptr;
};

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp("Vennora") {}
};

class ItemWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) RegisterNotebookTestResources(GetModuleHandleA(nullptr));
    registered = true;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    app_ = std::make_unique<TestApp>();
    AfxWinInit();
    frame_ = new CMDIFrameWnd;
    ASSERT_TRUE(frame_->LoadFrame(kMainFrame));
    app_->m_pMainWnd = frame_;
    frame_->ShowWindow(SW_SHOWNORMAL);
    g_sheetTemplate = new CMultiDocTemplate(kSheetType, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(SheetFrame),
                                            RUNTIME_CLASS(SheetView));
    g_sheetTemplate->LoadTemplate();
    KNotebookDoc::RegisterItemFactory(NBE_WORKSHEET, MakeSheet);
    SetNotebookHost(&host_);
    doc_ = new KNotebookDoc;
    doc_->m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc_->OnNewDocument());
  }
  void TearDown() override {
    doc_->CloseItems(FALSE, TRUE, TRUE);
    delete doc_;
    SetActiveRecorder(nullptr);
    SetNotebookHost(nullptr);
    KNotebookDoc::RegisterItemFactory(NBE_WORKSHEET, nullptr);
    if (app_->m_pMainWnd) app_->m_pMainWnd->DestroyWindow();
    delete g_sheetTemplate;
    g_sheetTemplate = nullptr;
    app_.reset();
    AfxDeleteTempMaps();
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  TestHost host_;
  std::unique_ptr<TestApp> app_;
  CMDIFrameWnd* frame_ = nullptr;
  KNotebookDoc* doc_ = nullptr;
};

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ItemWindowTest, NewWorksheetsOpenInTheirSectionsAndCloseWithSaving) {
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);

  ASSERT_TRUE(doc_->NewWorksheet());
  auto* first = static_cast<SheetItem*>(doc_->FindItem("Data 1"));
  ASSERT_TRUE(first);
  auto* view = dynamic_cast<SheetView*>(first->GetView());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->GetItem(), first);
  EXPECT_EQ(view->GetDocument(), doc_);
  KNBDirectoryEntry* entry = doc_->FindEntry("Data 1");
  ASSERT_TRUE(entry && entry->m_pParent);
  EXPECT_EQ(entry->m_pParent->m_strName, "Section 1");
  EXPECT_EQ(doc_->GetCurrentItem(), first);
  EXPECT_EQ(doc_->GetCurrentWorksheetItem(), first);
  first->text = "cells";
  first->modified = TRUE;

  // A section that has its worksheet: the next one makes a new section.
  ASSERT_TRUE(doc_->NewWorksheet());
  KNBDirectoryEntry* second = doc_->FindEntry("Data 2");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->m_pParent->m_strName, "Section 2");

  // The view that gets the focus makes its notebook active and its item
  // current; the Open statement is recorded once per change.
  view->OnSetFocus(nullptr);
  view->OnSetFocus(nullptr);
  EXPECT_EQ(host_.active, doc_);
  EXPECT_EQ(doc_->GetCurrentItem(), first);
  EXPECT_TRUE(view->IsCurrentItemView());
  const std::string& text = recorder.m_strText;
  EXPECT_EQ(Count(text, "ActiveDocument.NotebookItems.Add(CT_WORKSHEET)"), 2) << text;
  EXPECT_EQ(Count(text, "CT_FOLDER"), 0) << text;  // the sections came with the worksheets
  EXPECT_EQ(Count(text, "NotebookItems(\"Data 1\").Open"), 1) << text;

  // File/Close in the item window: recorded, the item written and closed,
  // its entry marked closed, the frame gone.
  CFrameWnd* child = view->GetParentFrame();
  ASSERT_TRUE(child);
  HWND childWindow = child->GetSafeHwnd();
  child->SendMessage(WM_COMMAND, ID_FILE_CLOSE);
  EXPECT_FALSE(IsWindow(childWindow));
  EXPECT_FALSE(doc_->FindItem("Data 1"));
  EXPECT_FALSE(entry->m_wFlags & NBF_OPEN);
  EXPECT_EQ(Count(text, "ActiveDocument.CurrentItem.Close(True)"), 1) << text;
  EXPECT_TRUE(ui_.boxes().empty());

  const std::string path = TempDir() + "/windows.KNB";
  fs::remove(path);
  ASSERT_TRUE(doc_->SaveAs(path.c_str()));
  EXPECT_EQ(Count(text, "ActiveDocument.SaveAs"), 1) << text;
  KNotebookDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
  KItem* reopened = nullptr;
  ASSERT_EQ(back.OpenEntry(back.FindEntry("Data 1"), &reopened, FALSE), 1);
  EXPECT_EQ(static_cast<SheetItem*>(reopened)->text, "cells");
  reopened->Close(FALSE);
}

// The progress bar a window holds among its children, if any.
HWND ProgressIn(HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof name);
    if (std::string(name) == "msctls_progress32") return child;
  }
  return nullptr;
}

// While its items are written the notebook shows its progress in the main
// frame's status bar, one step per directory entry; the bar and its text go
// afterwards, also when an item's save fails. The main window takes no input
// meanwhile and is enabled again afterwards. Without a main window (run by
// automation) nothing is shown.
TEST_F(ItemWindowTest, SavingShowsItsProgressInTheStatusBar) {
  CStatusBar status;
  static const UINT kPanes[] = {ID_SEPARATOR};
  ASSERT_TRUE(status.Create(frame_));
  status.SetIndicators(kPanes, 1);
  ASSERT_TRUE(doc_->NewWorksheet());
  ASSERT_TRUE(doc_->NewWorksheet());
  auto* first = static_cast<SheetItem*>(doc_->FindItem("Data 1"));
  auto* second = static_cast<SheetItem*>(doc_->FindItem("Data 2"));
  const int entries = static_cast<int>(doc_->m_directory.size());
  auto index = [&](const char* name) {
    for (int i = 0; i < entries; ++i)
      if (doc_->m_directory[i]->m_strName == name) return i;
    return -1;
  };

  struct Seen {
    std::string text;
    bool shown = false;
    bool mainEnabled = true;
    int low = -1, high = -1, pos = -1;
  };
  auto watch = [&](Seen& seen) {
    return [&] {
      seen.text = status.GetPaneText(0).GetString();
      seen.mainEnabled = frame_->IsWindowEnabled();
      HWND progress = ProgressIn(status.m_hWnd);
      seen.shown = progress || ProgressIn(frame_->m_hWnd);
      if (!progress) return;
      seen.low = static_cast<int>(SendMessageA(progress, PBM_GETRANGE, TRUE, 0));
      seen.high = static_cast<int>(SendMessageA(progress, PBM_GETRANGE, FALSE, 0));
      seen.pos = static_cast<int>(SendMessageA(progress, PBM_GETPOS, 0, 0));
    };
  };
  struct Case {
    const char* what;
    bool mainWindow;
    bool fails;
  } cases[] = {{"saved", true, false}, {"an item's save fails", true, true}, {"no main window", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seen atFirst, atSecond;
    first->onSave = watch(atFirst);
    second->onSave = [&, fails = c.fails] {
      watch(atSecond)();
      if (fails) AfxThrowOleException(STG_E_MEDIUMFULL);
    };
    first->modified = second->modified = TRUE;
    status.SetPaneText(0, "Ready");
    if (!c.mainWindow) app_->m_pMainWnd = nullptr;
    const std::string path = TempDir() + "/progress.KNB";
    fs::remove(path);
    BOOL saved = FALSE;
    try {
      saved = doc_->SaveAs(path.c_str());
    } catch (const CException&) {
    }
    app_->m_pMainWnd = frame_;
    EXPECT_EQ(saved, !c.fails);
    EXPECT_EQ(atFirst.mainEnabled, !c.mainWindow);
    EXPECT_EQ(atSecond.mainEnabled, !c.mainWindow);
    EXPECT_TRUE(frame_->IsWindowEnabled());
    if (c.mainWindow) {
      EXPECT_EQ(atFirst.text, NotebookString(IDS_SAVING_NOTEBOOK));
      EXPECT_TRUE(atFirst.shown);
      EXPECT_EQ(atFirst.low, 0);
      EXPECT_EQ(atFirst.high, entries);
      EXPECT_EQ(atFirst.pos, index("Data 1") + 1);
      EXPECT_EQ(atSecond.pos, index("Data 2") + 1);
      EXPECT_EQ(std::string(status.GetPaneText(0).GetString()), "");
    } else {
      EXPECT_FALSE(atFirst.shown);
      EXPECT_EQ(atFirst.text, "Ready");
      EXPECT_EQ(std::string(status.GetPaneText(0).GetString()), "Ready");
    }
    EXPECT_FALSE(ProgressIn(status.m_hWnd));
    EXPECT_FALSE(ProgressIn(frame_->m_hWnd));
  }
  first->onSave = second->onSave = nullptr;
}

TEST_F(ItemWindowTest, HidingAndShowingTheItemsKeepsMinimisedFrames) {
  ASSERT_TRUE(doc_->NewWorksheet());
  ASSERT_TRUE(doc_->NewWorksheet());
  KItem* first = doc_->FindItem("Data 1");
  KItem* second = doc_->FindItem("Data 2");
  first->ShowFrame(SW_MINIMIZE);
  CView browser;  // the notebook window's view stands in for the browser
  doc_->SetBrowserView(&browser);
  doc_->CloseItems(FALSE, FALSE, FALSE);
  EXPECT_FALSE(doc_->IsShown());
  EXPECT_FALSE(first->GetView()->GetParentFrame()->IsWindowVisible());
  EXPECT_TRUE(doc_->FindEntry("Data 1")->m_wFlags & NBF_MINIMIZED);
  EXPECT_FALSE(doc_->FindEntry("Data 2")->m_wFlags & NBF_MINIMIZED);
  doc_->ShowItemWindows();
  EXPECT_TRUE(first->IsFrameIconic());
  EXPECT_FALSE(second->IsFrameIconic());
  EXPECT_TRUE(second->GetView()->GetParentFrame()->IsWindowVisible());
  doc_->SetBrowserView(nullptr);
}

TEST_F(ItemWindowTest, PrintingAsksForThePrinterOnlyWhenTheViewSaysSo) {
  ASSERT_TRUE(doc_->NewWorksheet());
  auto* view = static_cast<KItemView*>(doc_->FindItem("Data 1")->GetView());
  view->SetShowPrintDialog(TRUE);
  ui_.CommonDialog("print", {}, false);
  {
    CPrintInfo info;
    EXPECT_FALSE(view->OnPreparePrinting(&info));
  }
  EXPECT_EQ(ui_.commonDialogs().size(), 1u);
  view->SetShowPrintDialog(FALSE);
  {
    CPrintInfo info;
    view->OnPreparePrinting(&info);
    EXPECT_TRUE(info.m_bDirect);
  }
  EXPECT_EQ(ui_.commonDialogs().size(), 1u);  // no dialog without the flag
}

TEST_F(ItemWindowTest, ViewCommandTextsAndTheCloseChecks) {
  RecordedCmdUI none;
  doc_->OnUpdateViewData(&none);
  EXPECT_EQ(none.text, "Data");
  EXPECT_FALSE(none.enabled);
  ASSERT_TRUE(doc_->NewWorksheet());
  auto* sheet = static_cast<SheetItem*>(doc_->FindItem("Data 1"));
  RecordedCmdUI data, statistics, page;
  doc_->OnUpdateViewData(&data);
  doc_->OnUpdateViewColumnStatistics(&statistics);
  doc_->OnUpdateViewPage(&page);
  EXPECT_EQ(data.text, "Data 1\tF4");
  EXPECT_TRUE(data.enabled);
  EXPECT_EQ(data.checked, 1);
  EXPECT_EQ(statistics.text, "Statistics - Data 1 \tF6");
  EXPECT_EQ(page.text, "Page");
  EXPECT_FALSE(page.enabled);

  // Closing is refused while an item prints; the notebook stays whole.
  sheet->printing = true;
  EXPECT_FALSE(doc_->CloseNotebook());
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, NotebookString(IDS_PRINTING_BUSY));
  EXPECT_EQ(doc_->FindItem("Data 1"), sheet);
  sheet->printing = false;

  // The save prompt answered No: the close is recorded without saving.
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  ui_.Answer(IDNO);
  EXPECT_TRUE(doc_->SaveModified());
  EXPECT_EQ(recorder.m_strText, "ActiveDocument.Close(False)\r\n");
}

// The main window shows the notebook's change mark once, after the
// notebook's name: a title that shows it already (the frame's own title
// follows changed items too) gets no second one, and the program's name
// alone (no item window active) none ("Vennora*").
TEST_F(ItemWindowTest, TheMainWindowShowsOneChangeMark) {
  ASSERT_TRUE(doc_->NewWorksheet());
  ASSERT_TRUE(doc_->GetFirstViewPosition());
  frame_->SetTitle("Vennora");
  const struct {
    const char* shown;
    const char* marked;
  } cases[] = {{"Vennora - Book", "Vennora - Book*"}, {"Vennora - Book*", "Vennora - Book*"}, {"Vennora", "Vennora"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    doc_->SetModifiedFlag(FALSE);
    frame_->SetWindowText(c.shown);
    doc_->MarkTitleModified();
    CString title;
    frame_->GetWindowText(title);
    EXPECT_STREQ(title.GetString(), c.marked);
    EXPECT_TRUE(doc_->IsModified());
  }
}

// A recording plays back into the active notebook's current item: what is
// done to the current item of a notebook that is not the active one is not
// recorded (with no active notebook known, the item's own notebook decides).
TEST_F(ItemWindowTest, RecordsOnlyForTheActiveNotebooksCurrentItem) {
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  ASSERT_TRUE(doc_->NewWorksheet());
  KItem* sheet = doc_->FindItem("Data 1");
  ASSERT_TRUE(sheet);
  ASSERT_EQ(doc_->GetCurrentItem(), sheet);
  KNotebookDoc other;
  struct Case {
    KNotebookDoc* active;
    bool recorded;
  } cases[] = {{nullptr, true}, {doc_, true}, {&other, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recorded);
    host_.active = c.active;
    EXPECT_EQ(RecorderIfCurrent(sheet), c.recorded ? &recorder : nullptr);
  }
  host_.active = nullptr;
}

TEST_F(ItemWindowTest, ItemEntriesByTypeAndTheWorksheetQuestion) {
  struct Case {
    int type;
    bool made;
  } cases[] = {{0, false}, {7, false}, {9, false}, {11, false}, {3, true}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    KNBDirectoryEntry* entry = doc_->CreateItemEntry(c.type, c.type == 3 ? "Folder" : nullptr);
    EXPECT_EQ(entry != nullptr, c.made);
    if (entry) {
      EXPECT_EQ(entry->m_nType, c.type);
    }
  }
  // A section holding pages but no worksheet: the worksheet would take the
  // pages, so the user is asked; Cancel makes nothing.
  KNBDirectoryEntry* section = doc_->NewSection("Pages");
  for (const char* name : {"Page A", "Page B"}) {
    KNBDirectoryEntry* page = doc_->NewEntry(NBE_GRAPH_PAGE, name, doc_, section);
    page->m_strStorageName = std::string(name) + "KNB";
    page->InsertIntoDirectory(FALSE);
  }
  doc_->SetCurrentEntry(section);
  const size_t entries = doc_->m_directory.size();
  ui_.Answer(IDCANCEL);
  EXPECT_FALSE(doc_->NewWorksheet());
  EXPECT_EQ(doc_->m_directory.size(), entries);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, NotebookString(IDS_PAGES_JOIN_WORKSHEET));
  // OK: the worksheet goes first in that section.
  ui_.Answer(IDOK);
  ASSERT_TRUE(doc_->NewWorksheet());
  KNBDirectoryEntry* worksheet = doc_->FindSectionChild(section, NBE_ANY_WORKSHEET);
  ASSERT_TRUE(worksheet);
  EXPECT_EQ(doc_->GetCurrentSectionWorksheet(), worksheet);
}

}  // namespace
