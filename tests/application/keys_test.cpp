// The keys the menus show, pressed as the display delivers them (the key,
// then its character) to the program's message loop: each window kind's
// table brings its keys to their commands, the typed cell's edit box keeps
// the keys it uses itself, and a key taken for a command types nothing.
// Edit boxes' own clipboard keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engines/grid/GridCell.h"
#include "engines/grid/grid.h"
#include "engines/grid/gridwnd.h"
#include "engines/richtext/editor.h"
#include "engines/richtext/richtext.h"
#include "notebook/KItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBKBrowser.h"
#include "notebook/KNotebookDoc.h"
#include "platform/controls/controls.h"
#include "platform/core/winuser.h"
#include "tests/application/app_fixture.h"
#include "worksheet/KColStatView.h"
#include "worksheet/KDWItemView.h"

namespace {

struct Key {
  UINT vk;
  bool ctrl = false, shift = false;
  char ch = 0;  // the character the display sends with it, if any
};

Key Ctrl(char letter) { return Key{static_cast<UINT>(letter), true, false, static_cast<char>(letter - 'A' + 1)}; }

// The commands a frame window receives, kept instead of carried out.
class CommandTrap {
 public:
  explicit CommandTrap(HWND frame) : frame_(frame) {
    Traps()[frame] = this;
    old_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
  }
  ~CommandTrap() {
    SetWindowLongPtrA(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_));
    Traps().erase(frame_);
  }
  std::vector<UINT> Take() { return std::exchange(ids_, {}); }

 private:
  static std::map<HWND, CommandTrap*>& Traps() {
    static std::map<HWND, CommandTrap*> traps;
    return traps;
  }
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CommandTrap* trap = Traps()[hwnd];
    if (msg == WM_COMMAND && lParam == 0) {
      trap->ids_.push_back(LOWORD(wParam));
      return 0;
    }
    return CallWindowProcA(trap->old_, hwnd, msg, wParam, lParam);
  }
  HWND frame_;
  WNDPROC old_ = nullptr;
  std::vector<UINT> ids_;
};

class KeysTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(Start());
    DrainQueue();  // the start-up's own messages (headless, the batch run ending) are not keys
    notebook_ = app_->m_pActiveNotebook;
    ASSERT_NE(notebook_, nullptr);
    view_ = dynamic_cast<KDWItemView*>(notebook_->GetCurrentWorksheetView());
    ASSERT_NE(view_, nullptr);
    grid_ = view_->GetGridWindow();
    ASSERT_TRUE(IsWindow(grid_));
  }
  // The key and its character as the display queues them, run through the
  // message loop with the modifiers held.
  void Press(HWND to, Key key) {
    platform::SetKeyState(VK_CONTROL, key.ctrl);
    platform::SetKeyState(VK_SHIFT, key.shift);
    if (key.vk) PostMessageA(to, WM_KEYDOWN, key.vk, 1);
    if (key.ch) PostMessageA(to, WM_CHAR, static_cast<unsigned char>(key.ch), 1);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!app_->PreTranslateMessage(&msg)) DispatchMessageA(&msg);
    platform::SetKeyState(VK_CONTROL, false);
    platform::SetKeyState(VK_SHIFT, false);
  }
  // Typed text goes where the keyboard is, Return as its key.
  void Type(const std::string& text) {
    for (char c : text) Press(GetFocus(), c == '\r' ? Key{VK_RETURN, false, false, c} : Key{0, false, false, c});
  }
  // A cell's number; 0 when it is empty.
  double Cell(LONG col, LONG row) {
    GridCell cell{};
    auto data = static_cast<GRIDDATA>(SendMessageA(grid_, GRID_MESSAGE, GRIDC_GETDATA, 0));
    GridReadCells(data, &cell, col, row, 1, 0);
    double value = GridCellType(cell) == GRIDCELL_DOUBLE ? GridCellDouble(cell) : 0;
    GridCellFreeText(cell);
    return value;
  }
  // From the first cell, the cursor goes right and the selection down.
  void Select(int right, int down) {
    Press(grid_, Key{VK_HOME, true});
    for (int i = 0; i < right; ++i) Press(grid_, Key{VK_RIGHT});
    for (int i = 0; i < down; ++i) Press(grid_, Key{VK_DOWN, false, true});
  }
  HWND Frame(CView* view) { return view->GetParentFrame()->m_hWnd; }

  KNotebookDoc* notebook_ = nullptr;
  KDWItemView* view_ = nullptr;
  HWND grid_ = nullptr;
};

}  // namespace

TEST_F(KeysTest, EachWindowKindBringsItsKeysToTheirCommands) {
  KItem* report = nullptr;
  ASSERT_TRUE(notebook_->CreateItem(NBE_REPORT, nullptr, TRUE, &report, TRUE));
  struct Case {
    const char* window;
    Key key;
    UINT command;  // 0: the key is not taken
  };
  const Case cases[] = {
      {"worksheet", Ctrl('C'), 57634},
      {"worksheet", Ctrl('V'), 57637},
      {"worksheet", Ctrl('Y'), 57644},
      {"worksheet", Ctrl('S'), 57603},
      {"worksheet", Ctrl('O'), 57601},
      {"worksheet", Key{VK_DELETE}, 57632},
      {"worksheet", Key{VK_INSERT}, 32781},
      {"worksheet", Key{VK_F1 + 3}, 32791},
      {"worksheet", Key{VK_F10}, 32820},
      {"worksheet", Key{VK_F10, false, true}, 34028},
      {"worksheet", Key{'C', true, true}, 0},  // Ctrl+Shift+C is nothing
      {"worksheet", Key{'C', false, false, 'c'}, 0},
      {"report", Ctrl('A'), 57642},
      {"report", Ctrl('P'), 35017},
      {"report", Ctrl('N'), 57600},
      {"report", Ctrl('B'), 35089},  // Bold
      {"report", Ctrl('U'), 35101},  // Underline
      {"report", Ctrl('I'), 32773},  // Import, as its menu entry shows
      {"report", Key{VK_DELETE}, 0},  // the editor deletes forward itself
      {"statistics", Key{VK_F1 + 3}, 32791},  // View/Data from any window
      {"statistics", Key{VK_F1 + 6}, 32790},  // View/Page
      {"statistics", Ctrl('C'), 57634},
  };
  view_->ShowColumnStatistics();
  CView* statistics = view_->m_pColStatView;
  ASSERT_NE(statistics, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " key " + std::to_string(c.key.vk));
    const std::string window = c.window;
    CView* view = window == "report" ? report->GetView() : window == "statistics" ? statistics : view_;
    CommandTrap trap(Frame(view));
    HWND sheet = ::GetWindow(view->m_hWnd, GW_CHILD);
    Press(view == view_ ? grid_ : view == statistics && sheet ? sheet : view->m_hWnd, c.key);
    std::vector<UINT> expected;
    if (c.command) expected.push_back(c.command);
    EXPECT_EQ(trap.Take(), expected);
  }
  // With no item window active, the main window's own table answers.
  CommandTrap main(app_->m_pMainWnd->m_hWnd);
  Press(app_->m_pMainWnd->m_hWnd, Ctrl('O'));
  EXPECT_EQ(main.Take(), std::vector<UINT>{57601});
}

TEST_F(KeysTest, WorksheetKeysCopyClearAndSaveWhileTheTypedCellKeepsItsOwn) {
  // Two typed values, copied as tab-separated text.
  SetFocus(grid_);
  Type("1.5\r2.5\r");
  Select(0, 1);
  Press(grid_, Ctrl('C'));
  EXPECT_STREQ(platform::GetClipboardText(), "1.5\r\n2.5\r\n");

  // Typing into a cell: Delete, Ctrl+V and Ctrl+Z work in the typed text and
  // leave the cells alone.
  Select(1, 0);
  platform::SetClipboardText("9");
  Type("34");
  HWND editor = GetFocus();
  ASSERT_NE(editor, grid_);
  Press(editor, Key{VK_LEFT});
  Press(editor, Key{VK_DELETE});
  Press(editor, Ctrl('V'));
  char typed[16] = "";
  GetWindowTextA(editor, typed, sizeof typed);
  EXPECT_STREQ(typed, "39");
  Press(editor, Key{VK_RETURN});
  EXPECT_EQ(Cell(0, 0), 1.5);
  EXPECT_EQ(Cell(1, 0), 39);

  // Delete on the cells clears them; Ctrl+Z brings them back.
  Select(0, 1);
  Press(grid_, Key{VK_DELETE});
  EXPECT_EQ(Cell(0, 0), 0);
  Press(grid_, Ctrl('Z'));
  EXPECT_EQ(Cell(0, 1), 2.5);

  // Ctrl+S saves the notebook (untitled: under the name asked for).
  const std::string path = dir_ + "/keys.knb";
  ui_.CommonDialog("save", {{"file", path}});
  Press(grid_, Ctrl('S'));
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(notebook_->IsModified());
}

// F4 (View/Data) in the notebook window and the worksheet's line in the
// Window menu bring the worksheet's window back and make it the active one,
// minimised or not.
TEST_F(KeysTest, DataKeyAndWindowMenuActivateTheWorksheetMinimisedOrNot) {
  CFrameWnd* worksheet = view_->GetParentFrame();
  CView* notebookView = nullptr;
  for (POSITION p = notebook_->GetFirstViewPosition(); p;)
    if (CView* v = notebook_->GetNextView(p); v->GetParentFrame() != worksheet) notebookView = v;
  ASSERT_NE(notebookView, nullptr);
  auto* main = dynamic_cast<CMDIFrameWnd*>(app_->m_pMainWnd);
  ASSERT_NE(main, nullptr);
  // The worksheet's command in the Window menu.
  auto windowMenuCommand = [&]() -> UINT {
    CString title;
    worksheet->GetWindowText(title);
    HMENU bar = ::GetMenu(main->m_hWnd);
    for (int i = 0; i < ::GetMenuItemCount(bar); ++i) {
      HMENU popup = ::GetSubMenu(bar, i);
      for (int k = 0; popup && k < ::GetMenuItemCount(popup); ++k) {
        const UINT id = ::GetMenuItemID(popup, k);
        char text[256] = {};
        ::GetMenuStringA(popup, k, text, sizeof text, MF_BYPOSITION);
        if (id >= AFX_IDM_FIRST_MDICHILD && id != 0xFFFFFFFF && std::string(text).find(title.GetString()) != std::string::npos)
          return id;
      }
    }
    return 0;
  };
  for (const bool minimised : {true, false})
    for (const bool menu : {false, true}) {
      SCOPED_TRACE(std::string(minimised ? "minimised, " : "shown, ") + (menu ? "Window menu" : "F4"));
      if (minimised) worksheet->ShowWindow(SW_MINIMIZE);
      main->MDIActivate(notebookView->GetParentFrame());
      ASSERT_EQ(main->MDIGetActive(), notebookView->GetParentFrame());
      ASSERT_EQ(worksheet->IsIconic() != FALSE, minimised);
      if (menu) {
        const UINT id = windowMenuCommand();
        ASSERT_NE(id, 0u);
        main->SendMessage(WM_COMMAND, id, 0);
      } else {
        Press(notebookView->m_hWnd, Key{VK_F1 + 3});  // F4, View/Data
      }
      EXPECT_FALSE(worksheet->IsIconic());
      EXPECT_EQ(main->MDIGetActive(), worksheet);
    }
}

// F4 in a notebook's window shows that notebook's worksheet, also after
// another notebook was the one worked in.
TEST_F(KeysTest, DataKeyInANotebookWindowShowsThatNotebooksWorksheet) {
  CFrameWnd* worksheet = view_->GetParentFrame();
  CView* notebookView = notebook_->GetBrowserView();
  ASSERT_NE(notebookView, nullptr);
  auto* main = dynamic_cast<CMDIFrameWnd*>(app_->m_pMainWnd);
  ASSERT_NE(main, nullptr);
  KNotebookDoc* other = app_->NewNotebook();
  ASSERT_TRUE(other && other != notebook_);
  CView* otherSheet = other->GetCurrentWorksheetView();
  ASSERT_NE(otherSheet, nullptr);
  main->MDIActivate(otherSheet->GetParentFrame());
  otherSheet->SetFocus();
  ASSERT_EQ(app_->m_pActiveNotebook, other);

  main->MDIActivate(notebookView->GetParentFrame());
  ASSERT_EQ(main->MDIGetActive(), notebookView->GetParentFrame());
  Press(notebookView->m_hWnd, Key{VK_F1 + 3});  // F4, View/Data
  EXPECT_EQ(main->MDIGetActive(), worksheet);
  EXPECT_TRUE(worksheet->IsWindowVisible());
  EXPECT_EQ(app_->m_pActiveNotebook, notebook_);
}

// The notebook window is a form: Tab goes from the tree to its buttons and
// back, Alt and a button's letter presses it (Alt+S is "Summary...", not the
// Statistics menu), and Enter on a section leaves it to the tree.
TEST_F(KeysTest, NotebookWindowTabsToItsButtonsAndTakesTheirLetters) {
  auto* main = dynamic_cast<CMDIFrameWnd*>(app_->m_pMainWnd);
  ASSERT_NE(main, nullptr);
  auto* browser = dynamic_cast<KNBKBrowser*>(notebook_->GetBrowserView());
  ASSERT_NE(browser, nullptr);
  main->MDIActivate(browser->GetParentFrame());
  HWND tree = ::GetDlgItem(browser->m_hWnd, IDC_BROWSER_TREE);
  // The worksheet's section: opening it would bring the worksheet forward.
  KNBDirectoryEntry* section = notebook_->GetCurrentSection();
  ASSERT_NE(section, nullptr);
  browser->SelectEntry(section);
  ::SetFocus(tree);

  Press(tree, Key{VK_TAB, false, false, '\t'});
  EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), static_cast<int>(IDC_BROWSER_OPEN));
  Press(::GetFocus(), Key{VK_TAB, false, false, '\t'});
  EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), static_cast<int>(IDC_BROWSER_SUMMARY));
  Press(::GetFocus(), Key{VK_TAB, false, true, '\t'});
  Press(::GetFocus(), Key{VK_TAB, false, true, '\t'});
  EXPECT_EQ(::GetFocus(), tree);

  // Enter on a section opens none of its items.
  Press(tree, Key{VK_RETURN, false, false, '\r'});
  EXPECT_EQ(main->MDIGetActive(), browser->GetParentFrame());

  ui_.Clear();
  PostMessageA(tree, WM_SYSCHAR, 's', 1 | (LPARAM{1} << 29));
  Press(tree, Key{});
  ASSERT_EQ(ui_.dialogs().size(), 1u);
  EXPECT_EQ(ui_.dialogs()[0].templateId, 262u);  // the Summary dialog
}

// F6 opens the worksheet's statistics, F4 there brings the worksheet back
// and F6 again brings the open statistics window to the front.
TEST_F(KeysTest, StatisticsAndDataKeysGoBackAndForth) {
  auto* main = dynamic_cast<CMDIFrameWnd*>(app_->m_pMainWnd);
  ASSERT_NE(main, nullptr);
  CFrameWnd* worksheet = view_->GetParentFrame();
  main->MDIActivate(worksheet);
  Press(grid_, Key{VK_F1 + 5});  // F6
  ASSERT_NE(view_->m_pColStatView, nullptr);
  CFrameWnd* statistics = view_->m_pColStatView->GetParentFrame();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(main->MDIGetActive(), statistics);
    HWND sheet = ::GetWindow(view_->m_pColStatView->m_hWnd, GW_CHILD);
    Press(sheet ? sheet : view_->m_pColStatView->m_hWnd, Key{VK_F1 + 3});  // F4
    EXPECT_EQ(main->MDIGetActive(), worksheet);
    Press(grid_, Key{VK_F1 + 5});  // F6
  }
}

TEST_F(KeysTest, ReportPasteRunsOnceForItsKeyAndCharacter) {
  KItem* report = nullptr;
  ASSERT_TRUE(notebook_->CreateItem(NBE_REPORT, nullptr, TRUE, &report, TRUE));
  HWND editor = report->GetView()->m_hWnd;
  platform::SetClipboardText("ab");
  Press(editor, Ctrl('V'));
  EXPECT_EQ(RtEditorOf(editor)->doc.PlainText(), "ab\n");  // once, not twice
}

TEST(EditBoxKeys, ClipboardKeysCopyFromReadOnlyBoxesAndNeverFromPasswords) {
  platform::RegisterControlClasses();
  struct Case {
    DWORD style;
    char key;
    const char* clipboard;  // afterwards
    const char* text;       // of the box afterwards
  };
  const Case cases[] = {
      {0, 0x18, "secret", ""},                      // Ctrl+X cuts
      {ES_READONLY, 0x03, "secret", "secret"},      // Ctrl+C copies from a read-only box
      {ES_READONLY, 0x18, "secret", "secret"},      // and cutting there only copies
      {ES_PASSWORD, 0x03, "before", "secret"},      // a password is not copied
      {ES_PASSWORD, 0x18, "before", "secret"},      // nor cut
      {0, 0x16, "before", "before"},                // Ctrl+V pastes over the selection
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " key " + std::to_string(c.key));
    HWND box = CreateWindowExA(0, "Edit", "secret", WS_VISIBLE | c.style, 0, 0, 100, 20, nullptr, nullptr, nullptr,
                               nullptr);
    ASSERT_NE(box, nullptr);
    platform::SetClipboardText("before");
    SendMessageA(box, EM_SETSEL, 0, -1);
    SendMessageA(box, WM_CHAR, static_cast<unsigned char>(c.key), 0);
    char text[16] = "";
    GetWindowTextA(box, text, sizeof text);
    EXPECT_STREQ(platform::GetClipboardText(), c.clipboard);
    EXPECT_STREQ(text, c.text);
    DestroyWindow(box);
  }
}
