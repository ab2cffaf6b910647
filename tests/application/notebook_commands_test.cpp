// The notebook's commands as the menus, keys and the standard toolbar reach
// them from each window: the page's redraw commands and F7 after a
// cancelled redraw, Templates, Import and Size and Position on the page,
// Save Copy As and Send, New Worksheet / New Excel Worksheet / New Page, and
// File/Export of the notebook into an older format.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engines/page/page.h"
#include "graph/KRQVPageClientItemView.h"
#include "mainframe/KMainFrame.h"
#include "notebook/KItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/winuser.h"
#include "recorder/CRecorder.h"
#include "tests/application/app_fixture.h"

namespace {

class NotebookCommandsTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(Start());
    DrainQueue();
    frame_ = FindMainFrame();
    ASSERT_NE(frame_, nullptr);
    notebook_ = app_->m_pActiveNotebook;
    ASSERT_NE(notebook_, nullptr);
  }
  HMENU Bar() { return GetMenu(frame_->m_hWnd); }
  void Activate(CView* view) {
    static_cast<CMDIChildWnd*>(view->GetParentFrame())->MDIActivate();
    // The keyboard comes to the view, which makes its item the current one.
    SetFocus(frame_->m_hWnd);
    SetFocus(view->m_hWnd);
    Pump();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!app_->PreTranslateMessage(&msg)) DispatchMessageA(&msg);
  }
  // The popup of the menu bar holding the command, opened as the bar opens
  // it (its update handlers run); null when no popup has it.
  HMENU PopupWith(UINT id) {
    for (int i = 0, n = GetMenuItemCount(Bar()); i < n; ++i) {
      HMENU popup = GetSubMenu(Bar(), i);
      if (popup && GetMenuState(popup, id, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
        frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), i);
        return popup;
      }
    }
    return nullptr;
  }
  UINT State(UINT id) {
    HMENU popup = PopupWith(id);
    return popup ? GetMenuState(popup, id, MF_BYCOMMAND) : static_cast<UINT>(-1);
  }
  bool Enabled(UINT id) {
    UINT state = State(id);
    return state != static_cast<UINT>(-1) && (state & (MF_DISABLED | MF_GRAYED)) == 0;
  }
  // A command of the active window's menu, as a click on its item sends it.
  void Choose(UINT id) {
    ASSERT_TRUE(Enabled(id)) << "command " << id;
    frame_->SendMessage(WM_COMMAND, id, 0);
    Pump();
  }
  KRQVPageClientItemView* NewPage() {
    KItem* item = nullptr;
    if (!notebook_->CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &item, TRUE) || !item) return nullptr;
    return dynamic_cast<KRQVPageClientItemView*>(item->GetView());
  }
  static LONG StateWord(KRQVPageClientItemView* view) {
    auto page = static_cast<PAGEHANDLE>(SendMessageA(view->GetPageWindow(), PM_GETPAGE, 0, 0));
    return static_cast<LONG>(PageGetPageAttribute(page, 273, 0));
  }
  // As the engine leaves a page whose redraw was stopped (Esc): partly drawn.
  static void CancelRedraw(KRQVPageClientItemView* view) {
    auto page = static_cast<PAGEHANDLE>(SendMessageA(view->GetPageWindow(), PM_GETPAGE, 0, 0));
    PageSetPageAttribute(page, 273, 0x201);
  }
  static int Entries(KNotebookDoc* doc, int type) {
    int count = 0;
    for (const auto& e : doc->m_directory) count += e->m_nType == type;
    return count;
  }
  int Entries(int type) { return Entries(notebook_, type); }

  KMainFrame* frame_ = nullptr;
  KNotebookDoc* notebook_ = nullptr;
};

}  // namespace

TEST_F(NotebookCommandsTest, PageViewMenuRedrawsASuspendedPageAndF7RedrawsACancelledOne) {
  KRQVPageClientItemView* page = NewPage();
  ASSERT_NE(page, nullptr);
  Activate(page);
  // Suspend Redraw from the View menu, with its check mark.
  EXPECT_FALSE(State(59531) & MF_CHECKED);
  Choose(59531);
  EXPECT_TRUE(page->IsManualRedraw());
  EXPECT_TRUE(State(59531) & MF_CHECKED);
  // A suspended page does not draw when painted; Refresh draws it once and
  // leaves it suspended.
  CancelRedraw(page);
  InvalidateRect(page->GetPageWindow(), nullptr, TRUE);
  UpdateWindow(page->GetPageWindow());
  EXPECT_EQ(StateWord(page) & 0x200, 0x200);
  Choose(59526);
  EXPECT_EQ(StateWord(page) & 0x200, 0);
  EXPECT_TRUE(page->IsManualRedraw());
  Choose(59531);
  EXPECT_FALSE(page->IsManualRedraw());
  // Stop has an item too; with nothing drawing it changes nothing.
  Choose(59528);
  EXPECT_FALSE(page->IsRedrawing());

  // "Press F7 to redraw.": the key draws the page again, and stays View Page.
  CancelRedraw(page);
  frame_->SendMessage(WM_COMMAND, 32944, 0);
  CRecorder* recorder = GetActiveRecorder();
  ASSERT_NE(recorder, nullptr);
  HWND focus = GetFocus() ? GetFocus() : page->m_hWnd;
  PostMessageA(focus, WM_KEYDOWN, VK_F1 + 6, 0);
  Pump();
  EXPECT_EQ(StateWord(page) & 0x200, 0);
  EXPECT_NE(recorder->m_strText.find("ActiveDocument.CurrentPageItem.Open"), std::string::npos) << recorder->m_strText;
  frame_->SendMessage(WM_COMMAND, 32993, 0);
}

TEST_F(NotebookCommandsTest, PageFileAndFormatMenusReachTemplatesImportAndSizeAndPosition) {
  KRQVPageClientItemView* page = NewPage();
  ASSERT_NE(page, nullptr);
  Activate(page);
  // Templates on the page's File menu runs the Templates dialog.
  ui_.Dialog("Templates").Press(IDCANCEL);
  Choose(32775);
  ASSERT_FALSE(ui_.dialogs().empty());
  EXPECT_EQ(ui_.dialogs().back().caption, "Templates");
  // Import asks for the file to read into the page's worksheet.
  ui_.CommonDialog("open", {}, false);
  Choose(32773);
  ASSERT_FALSE(ui_.commonDialogs().empty());
  EXPECT_EQ(ui_.commonDialogs().back().kind, "open");
  // Size and Position needs a selected object.
  EXPECT_NE(State(32796), static_cast<UINT>(-1));
  EXPECT_FALSE(Enabled(32796));
}

TEST_F(NotebookCommandsTest, NewItemCommandsWorkFromItemWindowsWhileTheNotebookWindowIsOpen) {
  KRQVPageClientItemView* page = NewPage();
  ASSERT_NE(page, nullptr);
  Activate(page);
  const int worksheets = Entries(NBE_WORKSHEET), pages = Entries(NBE_GRAPH_PAGE);
  struct Case {
    UINT id;
    int type;
    int before;
  };
  // New Page asks whether to make a graph: No.
  ui_.Answer(IDNO);
  for (const Case& c : {Case{32833, NBE_WORKSHEET, worksheets}, Case{32834, NBE_GRAPH_PAGE, pages}}) {
    SCOPED_TRACE(c.id);
    AFX_CMDHANDLERINFO info{};
    ASSERT_TRUE(frame_->OnCmdMsg(c.id, CN_COMMAND, nullptr, &info));
    frame_->SendMessage(WM_COMMAND, c.id, 0);
    Pump();
    EXPECT_EQ(Entries(c.type), c.before + 1);
  }
  // New Excel Worksheet needs a workbook server as well.
  struct Probe : CCmdUI {
    void Enable(BOOL on) override { enabled = on; }
    BOOL enabled = -1;
  } probe;
  probe.m_nID = 32847;
  ASSERT_TRUE(notebook_->OnCmdMsg(32847, CN_UPDATE_COMMAND_UI, &probe, nullptr));
  EXPECT_EQ(probe.enabled, GetNotebookHost()->IsExcelAvailable());
}

TEST_F(NotebookCommandsTest, SaveCopyAsAndSendAreOnTheFileMenuOfEveryNotebookWindow) {
  KRQVPageClientItemView* page = NewPage();
  ASSERT_NE(page, nullptr);
  for (CView* view : {notebook_->GetBrowserView(), notebook_->GetCurrentWorksheetView(), static_cast<CView*>(page)}) {
    Activate(view);
    for (UINT id : {57611u, 57612u}) EXPECT_NE(State(id), static_cast<UINT>(-1)) << "command " << id;
  }
  // Save Copy As writes the copy and leaves the notebook on its own file.
  Activate(notebook_->GetBrowserView());
  const std::string copy = dir_ + "/copy.KNB";
  ui_.CommonDialog("save", {{"file", copy}});
  Choose(57611);
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_NE(std::string(notebook_->GetPathName().GetString()), copy);
}

TEST_F(NotebookCommandsTest, ExportWritesAnOlderFormatThatOpensAgain) {
  CView* browser = notebook_->GetBrowserView();
  ASSERT_NE(browser, nullptr);
  Activate(browser);
  const std::string path = dir_ + "/old.KNB";
  // The second file type: "Vennora 6.0, 6.1 Notebook".
  ui_.CommonDialog("save", {{"file", path}, {"type", "2"}});
  Choose(32774);
  ASSERT_FALSE(ui_.commonDialogs().empty());
  const platform::CommonDialogRecord& dialog = ui_.commonDialogs().back();
  EXPECT_EQ(dialog.title, "Export File");
  EXPECT_EQ(dialog.fields.at("filter").rfind("Vennora 7.0 Notebook|*.KNB|Vennora 6.0, 6.1 Notebook|*.KNB|", 0), 0u);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(GetIniInt("Application", "Last Export Filter", 0), 2);
  // The notebook itself stays in the current format.
  EXPECT_EQ(notebook_->m_version, KNBVersionInfo::Current());
  const int worksheets = Entries(NBE_WORKSHEET);
  app_->CloseAllDocuments(TRUE);
  Pump();
  auto* reopened = dynamic_cast<KNotebookDoc*>(app_->OpenDocumentFile(path.c_str()));
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->m_version.minor1, 10u);
  EXPECT_EQ(reopened->m_version.minor2, 11u);
  EXPECT_EQ(Entries(reopened, NBE_WORKSHEET), worksheets);

  // A settings line naming a filter module cannot export here, and says so.
  std::ofstream(ini_, std::ios::app) << "[Export Notebook]\nOther=otherflt,OTHER,*.oth\n";
  EXPECT_FALSE(reopened->ExportFile(nullptr, (dir_ + "/x.oth").c_str(), "other"));
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_FALSE(fs::exists(dir_ + "/x.oth"));
  // A format no line has exports nothing, quietly.
  const size_t boxes = ui_.boxes().size();
  EXPECT_FALSE(reopened->ExportFile(nullptr, (dir_ + "/y.KNB").c_str(), "KNB6"));
  EXPECT_EQ(ui_.boxes().size(), boxes);
}
