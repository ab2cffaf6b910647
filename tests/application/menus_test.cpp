// The menus of the item windows: each window kind puts its own menu on the
// main window while it is active, every command of those menus reaches a
// handler, the update handlers set the items, a command chosen from the
// menu bar runs, macros bound to a popup land in them, the Recording bar
// shows while a macro is recorded, and the notebook's own commands are
// reached from each window that offers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "engines/page/page.h"
#include "graph/KRQVPageClientItemView.h"
#include "macro/KMacroDialogs.h"
#include "mainframe/KMainFrame.h"
#include "notebook/KItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/winuser.h"
#include "recorder/CRecorder.h"
#include "tests/application/app_fixture.h"

namespace {

std::string Text(HMENU menu, int position) {
  char text[128] = "";
  GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

std::vector<std::string> Items(HMENU menu) {
  std::vector<std::string> items;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) items.push_back(Text(menu, i));
  return items;
}

int PositionOf(HMENU bar, const std::string& name) {
  for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i)
    if (Text(bar, i) == name) return i;
  return -1;
}

// Every command of a menu and its popups, without the window list the MDI
// client keeps in the Window popup.
void Commands(HMENU menu, std::vector<UINT>& ids) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      Commands(sub, ids);
      continue;
    }
    if (UINT id = GetMenuItemID(menu, i); id != 0 && id < AFX_IDM_FIRST_MDICHILD) ids.push_back(id);
  }
}

class MenusTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(Start());
    DrainQueue();
    frame_ = FindMainFrame();
    ASSERT_NE(frame_, nullptr);
    notebook_ = app_->m_pActiveNotebook;
    ASSERT_NE(notebook_, nullptr);
    worksheet_ = notebook_->GetCurrentWorksheetView();
    ASSERT_NE(worksheet_, nullptr);
  }
  HMENU Bar() { return GetMenu(frame_->m_hWnd); }
  HMENU TemplateMenu(CDocTemplate* t) { return static_cast<CMultiDocTemplate*>(t)->m_hMenuShared; }
  void Activate(CView* view) {
    static_cast<CMDIChildWnd*>(view->GetParentFrame())->MDIActivate();
    Pump();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!app_->PreTranslateMessage(&msg)) DispatchMessageA(&msg);
  }
  // Opens a popup of the bar as the menu bar does: its update handlers run.
  HMENU Open(const std::string& name) {
    int at = PositionOf(Bar(), name);
    HMENU popup = at < 0 ? nullptr : GetSubMenu(Bar(), at);
    if (popup) frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), at);
    return popup;
  }
  bool Enabled(HMENU popup, UINT id) { return (GetMenuState(popup, id, MF_BYCOMMAND) & (MF_DISABLED | MF_GRAYED)) == 0; }
  CView* NewItem(int type) {
    KItem* item = nullptr;
    if (!notebook_->CreateItem(type, nullptr, TRUE, &item, TRUE) || !item) return nullptr;
    return item->GetView();
  }
  CView* NewPage() { return NewItem(NBE_GRAPH_PAGE); }
  // The keyboard comes to the view, which makes its item the current one.
  void Focus(CView* view) {
    Activate(view);
    SetFocus(frame_->m_hWnd);
    SetFocus(view->m_hWnd);
    Pump();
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
  static PAGEHANDLE PageOf(CView* view) {
    HWND window = static_cast<KRQVPageClientItemView*>(view)->GetPageWindow();
    return static_cast<PAGEHANDLE>(SendMessageA(window, PM_GETPAGE, 0, 0));
  }
  static LONG StateWord(CView* view) { return static_cast<LONG>(PageGetPageAttribute(PageOf(view), 273, 0)); }
  // As the engine leaves a page whose redraw was stopped (Esc): partly drawn.
  static void CancelRedraw(CView* view) { PageSetPageAttribute(PageOf(view), 273, 0x201); }
  static int Entries(KNotebookDoc* doc, int type) {
    int count = 0;
    for (const auto& e : doc->m_directory) count += e->m_nType == type;
    return count;
  }

  KMainFrame* frame_ = nullptr;
  KNotebookDoc* notebook_ = nullptr;
  CView* worksheet_ = nullptr;
};

}  // namespace

TEST_F(MenusTest, EachWindowKindPutsItsMenuOnTheBarAndEveryCommandReachesAHandler) {
  CView* page = NewPage();
  CView* report = NewItem(NBE_REPORT);
  ASSERT_TRUE(page && report);
  // View/Column Statistics from the worksheet opens the statistics window.
  Activate(worksheet_);
  frame_->SendMessage(WM_COMMAND, 32789, 0);
  Pump();
  CMDIChildWnd* active = frame_->MDIGetActive();
  CView* statistics = active ? active->GetActiveView() : nullptr;
  ASSERT_TRUE(statistics && statistics != worksheet_);
  struct Case {
    const char* window;
    CView* view;
    CDocTemplate* owner;
    std::vector<std::string> popups;
  };
  const std::vector<std::string> tail = {"&Tools", "&Window", "&Help"};
  auto with = [&](std::vector<std::string> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const Case cases[] = {
      {"notebook", notebook_->GetBrowserView(), app_->m_pNotebookTemplate,
       with({"&File", "&Edit", "&View", "&Graph", "&Statistics"})},
      {"worksheet", worksheet_, app_->m_pWorksheetTemplate,
       with({"&File", "&Edit", "&View", "F&ormat", "&Graph", "Transfor&ms", "&Statistics"})},
      {"page", page, app_->m_pPageTemplate, with({"&File", "&Edit", "&View", "F&ormat", "&Graph", "&Statistics"})},
      {"report", report, app_->m_pReportTemplate, with({"&File", "&Edit", "&View", "&Insert", "F&ormat"})},
      {"column statistics", statistics, app_->m_pColStatsTemplate, with({"&File", "&Edit", "&View"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    ASSERT_NE(c.view, nullptr);
    Activate(c.view);
    ASSERT_EQ(Bar(), TemplateMenu(c.owner));
    // The marker and the other edition's Help are gone.
    EXPECT_EQ(Items(Bar()), c.popups);
    std::vector<UINT> ids;
    Commands(Bar(), ids);
    for (UINT id : ids) {
      AFX_CMDHANDLERINFO info{};
      EXPECT_TRUE(frame_->OnCmdMsg(id, CN_COMMAND, nullptr, &info)) << "command " << id << " has no handler";
    }
  }
  // The last item window going puts the main window's own menu back.
  app_->CloseAllDocuments(FALSE);
  Pump();
  EXPECT_EQ(Bar(), frame_->m_hMenuDefault);
}

TEST_F(MenusTest, UpdateHandlersSetTheWorksheetAndPageItems) {
  Activate(worksheet_);
  HMENU edit = Open("&Edit");
  ASSERT_NE(edit, nullptr);
  // A fresh worksheet has nothing to undo or redo.
  EXPECT_FALSE(Enabled(edit, 57643));
  EXPECT_FALSE(Enabled(edit, 57644));
  EXPECT_TRUE(Enabled(edit, 57634));
  HMENU tools = Open("&Tools");
  EXPECT_TRUE(Enabled(tools, 32944));
  // Nothing to pause without a recording.
  EXPECT_FALSE(Enabled(tools, 32996));

  CView* page = NewPage();
  ASSERT_NE(page, nullptr);
  Activate(page);
  HMENU file = Open("&File");
  ASSERT_NE(file, nullptr);
  std::vector<std::string> items = Items(file);
  EXPECT_NE(std::find(items.begin(), items.end(), "&Export Graph..."), items.end());
  EXPECT_EQ(GetMenuItemID(file, static_cast<int>(std::find(items.begin(), items.end(), "&Export Graph...") -
                                                  items.begin())),
            32774u);
  edit = Open("&Edit");
  EXPECT_FALSE(Enabled(edit, 57643));
  EXPECT_EQ(Text(edit, 0), "Cannot &Undo") << "the item keeps its mnemonic";
  // Plot Equation is a Graph command on the page, not a tool.
  items = Items(Open("&Graph"));
  EXPECT_NE(std::find(items.begin(), items.end(), "Plot &Equation..."), items.end());
  items = Items(Open("&Tools"));
  EXPECT_EQ(std::find(items.begin(), items.end(), "Plot &Equation..."), items.end());
}

TEST_F(MenusTest, CommandsChosenFromTheMenuBarRun) {
  // Format Cells from the worksheet's Format menu opens its sheet.
  Activate(worksheet_);
  ui_.Dialog("Format Cells").Press(IDCANCEL);
  ui_.ChooseMenuCommand(32992);
  HWND grid = GetFocus();
  SendMessageA(grid ? grid : worksheet_->m_hWnd, WM_SYSCHAR, 'o', 0);
  Pump();
  ASSERT_FALSE(ui_.popupMenus().empty());
  EXPECT_EQ(ui_.popupMenus().back().menu, GetSubMenu(Bar(), PositionOf(Bar(), "F&ormat")));
  ASSERT_FALSE(ui_.dialogs().empty());
  EXPECT_EQ(ui_.dialogs().back().caption, "Format Cells");

  // Export Graph from a page's File menu asks for the file, then writes the
  // page at the Export Graph dialog's settings.
  CView* page = NewPage();
  ASSERT_NE(page, nullptr);
  Activate(page);
  const std::string picture = dir_ + "/page.png";
  ui_.CommonDialog("save", {{"file", picture}});
  ui_.Dialog().Press(IDOK);
  ui_.ChooseMenuCommand(32774);
  SendMessageA(page->m_hWnd, WM_SYSCHAR, 'f', 0);
  Pump();
  ASSERT_FALSE(ui_.popupMenus().empty());
  EXPECT_EQ(ui_.popupMenus().back().menu, GetSubMenu(Bar(), 0));
  EXPECT_EQ(ui_.popupMenus().back().chosen, 32774u);
  ASSERT_FALSE(ui_.commonDialogs().empty());
  EXPECT_EQ(ui_.commonDialogs().back().title, "Export Graph");
  EXPECT_GT(fs::file_size(picture), 0u);
}

TEST_F(MenusTest, RecordShowsTheRecordingBarAndItsButtonsPauseAndStop) {
  CControlBar* bar = frame_->GetControlBar(IDB_RECORDING_BAR);
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->IsWindowVisible());
  Activate(worksheet_);
  frame_->SendMessage(WM_COMMAND, 32944, 0);
  ASSERT_NE(GetActiveRecorder(), nullptr);
  EXPECT_TRUE(bar->IsWindowVisible());
  // Stop Recording is offered once in every window's menu while recording:
  // the Record item turns into it.
  for (CView* view : {worksheet_, notebook_->GetBrowserView(), NewPage(), NewItem(NBE_REPORT)}) {
    ASSERT_NE(view, nullptr);
    Activate(view);
    HMENU tools = Open("&Tools");
    ASSERT_NE(tools, nullptr);
    std::vector<std::string> items = Items(tools);
    for (std::string& item : items) std::erase(item, '&');
    EXPECT_EQ(std::count(items.begin(), items.end(), "Stop Recording"), 1);
    EXPECT_TRUE(Enabled(tools, 32944));
    EXPECT_TRUE(Enabled(tools, 32996));
  }
  // A click on the bar's Pause, then on its Stop.
  auto click = [&](int button) {
    RECT r{};
    ASSERT_TRUE(bar->SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(button), reinterpret_cast<LPARAM>(&r)));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    bar->SendMessage(WM_LBUTTONUP, 0, at);
    Pump();
  };
  click(1);
  EXPECT_TRUE(app_->m_pRecorder && app_->m_pRecorder->m_bPaused);
  click(0);
  EXPECT_EQ(GetActiveRecorder(), nullptr);
  EXPECT_FALSE(bar->IsWindowVisible());
}

TEST_F(MenusTest, MacrosBoundToAPopupLandInTheItemWindowsMenus) {
  KNBDirectoryEntry* report = notebook_->NewMacroEntry("Report", "Report");
  KNBDirectoryEntry* mine = notebook_->NewMacroEntry("Tidy", "Tidy");
  ASSERT_TRUE(report && mine);
  report->m_strMacroMenuText = "Report{{{on}}}&Edit";
  mine->m_strMacroMenuText = "Tidy{{{on}}}My Macros";
  // As the macro options do when a binding changes.
  MacroUiHooks().updateDynamicMenus();
  for (CView* view : {worksheet_, notebook_->GetBrowserView()}) {
    Activate(view);
    // A popup the menu lacks comes in where the marker was, before Window.
    std::vector<std::string> items = Items(Bar());
    auto at = std::find(items.begin(), items.end(), "My Macros");
    ASSERT_NE(at, items.end());
    EXPECT_EQ(*(at - 1), "&Tools");
    EXPECT_EQ(*(at + 1), "&Window");
    HMENU edit = Open("&Edit");
    EXPECT_EQ(Items(edit).back(), "Report");
    HMENU popup = Open("My Macros");
    EXPECT_EQ(Items(popup), std::vector<std::string>{"Tidy"});
  }
}

// A worksheet reads and writes text files from its own File menu.
TEST_F(MenusTest, WorksheetFileMenuImportsAndExports) {
  Activate(worksheet_);
  HMENU file = Open("&File");
  ASSERT_TRUE(file);
  std::vector<std::string> items = Items(file);
  auto import = std::find(items.begin(), items.end(), "&Import...");
  ASSERT_NE(import, items.end());
  EXPECT_EQ(*(import + 1), "&Export...");
  EXPECT_TRUE(Enabled(file, 32773));
}

// The mnemonics of a popup are unique, and the key shown after a tab is the
// one the window's key table gives the command.
TEST_F(MenusTest, MnemonicsAreUniqueInEachPopupAndKeyTextsMatchTheKeyTables) {
  struct Table {
    HMENU bar;
    HACCEL keys;
  };
  // A window without a key table of its own goes by the main window's.
  auto shared = [&](CDocTemplate* t) {
    auto* m = static_cast<CMultiDocTemplate*>(t);
    return Table{m->m_hMenuShared, m->m_hAccelTable ? m->m_hAccelTable : frame_->m_hAccelTable};
  };
  std::vector<std::pair<const char*, Table>> tables = {
      {"main", {frame_->m_hMenuDefault, frame_->m_hAccelTable}},
      {"notebook", shared(app_->m_pNotebookTemplate)},
      {"worksheet", shared(app_->m_pWorksheetTemplate)},
      {"page", shared(app_->m_pPageTemplate)},
      {"report", shared(app_->m_pReportTemplate)},
      {"column statistics", shared(app_->m_pColStatsTemplate)},
  };
  // "Ctrl+Shift+X", "F5", "Del", "Ins" as an accelerator's flags and key.
  auto parse = [](std::string text, BYTE& flags, WORD& key) {
    flags = FVIRTKEY;
    for (auto [prefix, flag] : {std::pair{"Ctrl+", FCONTROL}, {"Shift+", FSHIFT}, {"Alt+", FALT}})
      if (text.rfind(prefix, 0) == 0) {
        flags |= flag;
        text.erase(0, std::string(prefix).size());
      }
    if (text == "Del") key = VK_DELETE;
    else if (text == "Ins") key = VK_INSERT;
    else if (text.size() > 1 && text[0] == 'F') key = static_cast<WORD>(VK_F1 + std::stoi(text.substr(1)) - 1);
    else if (text.size() == 1) key = static_cast<WORD>(text[0]);
    else return false;
    return true;
  };
  for (auto& [name, table] : tables) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(table.bar && table.keys);
    std::vector<ACCEL> keys(static_cast<size_t>(CopyAcceleratorTableA(table.keys, nullptr, 0)));
    CopyAcceleratorTableA(table.keys, keys.data(), static_cast<int>(keys.size()));
    std::vector<HMENU> popups = {table.bar};
    for (int i = 0, n = GetMenuItemCount(table.bar); i < n; ++i)
      if (HMENU sub = GetSubMenu(table.bar, i)) popups.push_back(sub);
    for (HMENU popup : popups) {
      std::string seen;
      for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i) {
        std::string text = Text(popup, i);
        SCOPED_TRACE(text);
        size_t tab = text.find('\t');
        std::string label = text.substr(0, tab);
        if (size_t amp = label.find('&'); amp != std::string::npos && amp + 1 < label.size()) {
          char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(label[amp + 1])));
          EXPECT_EQ(seen.find(letter), std::string::npos) << "mnemonic " << letter << " twice";
          seen += letter;
        }
        if (tab == std::string::npos || GetSubMenu(popup, i)) continue;
        BYTE flags = 0;
        WORD key = 0;
        ASSERT_TRUE(parse(text.substr(tab + 1), flags, key));
        UINT id = GetMenuItemID(popup, i);
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [&](const ACCEL& a) {
          return a.cmd == id && a.key == key && (a.fVirt & ~FNOINVERT) == flags;
        })) << "no such key for command " << id;
      }
    }
  }
}

TEST_F(MenusTest, TheToolbarsDialogIsOnTheViewMenuOfEveryMenuBar) {
  auto shared = [](CDocTemplate* t) { return static_cast<CMultiDocTemplate*>(t)->m_hMenuShared; };
  const std::pair<const char*, HMENU> bars[] = {
      {"main", frame_->m_hMenuDefault},
      {"notebook", shared(app_->m_pNotebookTemplate)},
      {"worksheet", shared(app_->m_pWorksheetTemplate)},
      {"page", shared(app_->m_pPageTemplate)},
      {"report", shared(app_->m_pReportTemplate)},
      {"column statistics", shared(app_->m_pColStatsTemplate)},
  };
  for (const auto& [name, bar] : bars) {
    SCOPED_TRACE(name);
    int at = PositionOf(bar, "&View");
    ASSERT_GE(at, 0);
    EXPECT_NE(GetMenuState(GetSubMenu(bar, at), ID_VIEW_TOOLBARS, MF_BYCOMMAND), static_cast<UINT>(-1));
  }
  // With no window open, View/Toolbars on the main window's own menu opens the dialog.
  app_->CloseAllDocuments(FALSE);
  Pump();
  ASSERT_EQ(Bar(), frame_->m_hMenuDefault);
  ui_.Dialog("Toolbars").Press(IDCANCEL);
  ui_.ChooseMenuCommand(ID_VIEW_TOOLBARS);
  frame_->SendMessage(WM_SYSCHAR, 'v', 0);
  Pump();
  ASSERT_FALSE(ui_.dialogs().empty());
  EXPECT_EQ(ui_.dialogs().back().caption, "Toolbars");
}

// The notebook's commands as the menus and keys reach them: the page's
// redraw commands and F7 after a cancelled redraw, Templates, Import and
// Size and Position on the page, Save Copy As and Send, New Worksheet and
// New Page, and File/Export of the notebook into an older format.
TEST_F(MenusTest, PageViewMenuRedrawsASuspendedPageAndF7RedrawsACancelledOne) {
  auto* page = dynamic_cast<KRQVPageClientItemView*>(NewPage());
  ASSERT_NE(page, nullptr);
  Focus(page);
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

TEST_F(MenusTest, PageFileAndFormatMenusReachTemplatesImportAndSizeAndPosition) {
  auto* page = dynamic_cast<KRQVPageClientItemView*>(NewPage());
  ASSERT_NE(page, nullptr);
  Focus(page);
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

TEST_F(MenusTest, NewItemCommandsWorkFromItemWindowsWhileTheNotebookWindowIsOpen) {
  auto* page = dynamic_cast<KRQVPageClientItemView*>(NewPage());
  ASSERT_NE(page, nullptr);
  Focus(page);
  const int worksheets = Entries(notebook_, NBE_WORKSHEET), pages = Entries(notebook_, NBE_GRAPH_PAGE);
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
    EXPECT_EQ(Entries(notebook_, c.type), c.before + 1);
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

TEST_F(MenusTest, SaveCopyAsAndSendAreOnTheFileMenuOfEveryNotebookWindow) {
  auto* page = dynamic_cast<KRQVPageClientItemView*>(NewPage());
  ASSERT_NE(page, nullptr);
  for (CView* view : {notebook_->GetBrowserView(), notebook_->GetCurrentWorksheetView(), static_cast<CView*>(page)}) {
    Focus(view);
    for (UINT id : {57611u, 57612u}) EXPECT_NE(State(id), static_cast<UINT>(-1)) << "command " << id;
  }
  // Save Copy As writes the copy and leaves the notebook on its own file.
  Focus(notebook_->GetBrowserView());
  const std::string copy = dir_ + "/copy.KNB";
  ui_.CommonDialog("save", {{"file", copy}});
  Choose(57611);
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_NE(std::string(notebook_->GetPathName().GetString()), copy);
}

TEST_F(MenusTest, ExportWritesAnOlderFormatThatOpensAgain) {
  CView* browser = notebook_->GetBrowserView();
  ASSERT_NE(browser, nullptr);
  Focus(browser);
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
  const int worksheets = Entries(notebook_, NBE_WORKSHEET);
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
