// The macro window's menu: the notebook's File commands with Save, the
// editor's Edit commands with Undo and Redo, and the macro commands; each
// command reaches a handler and each key shown is one of the window's keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/basic/basic.h"
#include "macro/KMacroDocItem.h"
#include "macro/KMacroDocItemView.h"
#include "macro/MacroCommands.h"
#include "macro/MacroRun.h"
#include "mainframe/KMainFrame.h"
#include "notebook/KItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/winuser.h"
#include "platform/oleaut/dispatch.h"
#include "tests/application/app_fixture.h"

namespace {

std::string Text(HMENU menu, int position) {
  char text[128] = "";
  GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

HMENU Popup(HMENU bar, const std::string& name) {
  for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i)
    if (Text(bar, i) == name) return GetSubMenu(bar, i);
  return nullptr;
}

// The command ids of a popup with the key text each shows after a tab.
std::vector<std::pair<UINT, std::string>> Items(HMENU popup) {
  std::vector<std::pair<UINT, std::string>> items;
  for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i) {
    const UINT id = GetMenuItemID(popup, i);
    if (id == 0 || id == static_cast<UINT>(-1)) continue;
    const std::string text = Text(popup, i);
    const size_t tab = text.find('\t');
    items.emplace_back(id, tab == std::string::npos ? "" : text.substr(tab + 1));
  }
  return items;
}

class MacroWindowTest : public AppFixture {};

TEST_F(MacroWindowTest, MenuOffersSaveUndoRedoAndTheMacroCommands) {
  ASSERT_TRUE(Start());
  DrainQueue();
  KMainFrame* frame = FindMainFrame();
  KNotebookDoc* notebook = app_->m_pActiveNotebook;
  ASSERT_TRUE(frame && notebook);
  KItem* item = nullptr;
  ASSERT_TRUE(notebook->CreateItem(NBE_MACRO, nullptr, TRUE, &item, TRUE));
  auto* view = dynamic_cast<KMacroDocItemView*>(item ? item->GetView() : nullptr);
  ASSERT_NE(view, nullptr);
  static_cast<CMDIChildWnd*>(view->GetParentFrame())->MDIActivate();
  DrainQueue();
  HMENU bar = GetMenu(frame->m_hWnd);
  auto* macros = static_cast<CMultiDocTemplate*>(app_->m_pMacroTemplate);
  ASSERT_EQ(bar, macros->m_hMenuShared);
  ASSERT_NE(macros->m_hAccelTable, nullptr);
  std::vector<ACCEL> keys(static_cast<size_t>(CopyAcceleratorTableA(macros->m_hAccelTable, nullptr, 0)));
  CopyAcceleratorTableA(macros->m_hAccelTable, keys.data(), static_cast<int>(keys.size()));
  auto keyOf = [&](UINT id) {
    for (const ACCEL& a : keys)
      if (a.cmd == id) {
        std::string text = (a.fVirt & FCONTROL) ? "Ctrl+" : (a.fVirt & FSHIFT) ? "Shift+" : "";
        if (a.key >= VK_F1 && a.key <= VK_F1 + 11) return text + "F" + std::to_string(a.key - VK_F1 + 1);
        return text + static_cast<char>(a.key);
      }
    return std::string();
  };
  const struct {
    const char* popup;
    std::vector<UINT> commands;
  } cases[] = {
      {"&File", {57603, 57604, 57602, 35017}},
      {"&Edit", {57643, 57644, 57635, 57634, 57637, 57642, 32949}},
      {"&Macro", {32943, 32946, 32947, 32948, 32951, 32952, 32953, 32954, 32955, 32956}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.popup);
    HMENU popup = Popup(bar, c.popup);
    ASSERT_NE(popup, nullptr);
    const auto items = Items(popup);
    for (UINT id : c.commands)
      EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const auto& i) { return i.first == id; })) << id;
    for (const auto& [id, key] : items) {
      AFX_CMDHANDLERINFO info{};
      EXPECT_TRUE(frame->OnCmdMsg(id, CN_COMMAND, nullptr, &info)) << "command " << id << " has no handler";
      if (!key.empty()) {
        EXPECT_EQ(key, keyOf(id)) << "command " << id;
      }
    }
  }
  // Undo is offered once the text changed, and takes the typing back.
  HWND edit = view->Control().GetSafeHwnd();
  ASSERT_TRUE(edit);
  const std::string before = view->Control().GetText();
  for (char ch : std::string("' note")) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(ch), 0);
  HMENU editMenu = Popup(bar, "&Edit");
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(editMenu), 1);
  EXPECT_FALSE(GetMenuState(editMenu, 57643, MF_BYCOMMAND) & (MF_DISABLED | MF_GRAYED));
  frame->SendMessage(WM_COMMAND, 57643, 0);
  EXPECT_EQ(view->Control().GetText(), before);
}

// The macro window's caption carries "*" once the macro is typed into, as
// the notebook's other windows do while they hold unsaved changes.
TEST_F(MacroWindowTest, CaptionIsMarkedWhileTheMacroIsChanged) {
  ASSERT_TRUE(Start());
  DrainQueue();
  KNotebookDoc* notebook = app_->m_pActiveNotebook;
  ASSERT_TRUE(notebook);
  KItem* item = nullptr;
  ASSERT_TRUE(notebook->CreateItem(NBE_MACRO, nullptr, TRUE, &item, TRUE));
  auto* view = dynamic_cast<KMacroDocItemView*>(item ? item->GetView() : nullptr);
  ASSERT_NE(view, nullptr);
  DrainQueue();
  const std::string name = item->GetName();
  auto caption = [&] {
    char text[128] = "";
    GetWindowTextA(view->GetParentFrame()->m_hWnd, text, sizeof text);
    return std::string(text);
  };
  const std::string path = dir_ + "/caption.KNB";
  ASSERT_TRUE(notebook->DoSave(path.c_str(), TRUE));
  DrainQueue();
  EXPECT_EQ(caption(), name) << "saved";
  HWND edit = view->Control().GetSafeHwnd();
  ASSERT_TRUE(edit);
  SendMessageA(edit, WM_CHAR, '\'', 0);
  DrainQueue();
  EXPECT_EQ(caption(), name + "*") << "typed into";
}

// The program's Application as the macros see it; the loop below asks
// nothing of it.
class Application final : public platform::DispatchObject {
 public:
  Application() { Members({}); }
};

// A macro busy in a loop offers Pause and Stop, not Start, on the bar that
// stands for it, and a click on that bar's Stop ends the run: the Macro bar
// for a run from Tools > Macros (its window hidden), the window's own toolbar
// for a run from the editor. A running macro keeps the program from its idle
// time, where the bars are otherwise brought up to date.
TEST_F(MacroWindowTest, TheBarsStopEndsABusyMacro) {
  ASSERT_TRUE(Start());
  DrainQueue();
  KMainFrame* frame = FindMainFrame();
  KNotebookDoc* notebook = app_->m_pActiveNotebook;
  ASSERT_TRUE(frame && notebook && frame->m_pMacroBar);
  auto* application = new Application;
  SetMacroGlobalObjects([application](const std::string&) -> IDispatch* {
    application->AddRef();
    return application;
  });
  enum Way { kFromMacros, kFromEditor };
  for (const Way way : {kFromMacros, kFromEditor}) {
    SCOPED_TRACE(way == kFromMacros ? "Tools > Macros" : "the editor");
    KItem* item = nullptr;
    ASSERT_TRUE(notebook->CreateItem(NBE_MACRO, nullptr, TRUE, &item, TRUE));
    auto* view = dynamic_cast<KMacroDocItemView*>(item ? item->GetView() : nullptr);
    ASSERT_NE(view, nullptr);
    const std::string name = item->m_strName;
    auto* macroFrame = dynamic_cast<KMacroFrame*>(view->GetParentFrame());
    ASSERT_NE(macroFrame, nullptr);
    view->Control().PutText(
        KMacroDocItem::RecordedMacroText("  Dim n As Long\r\n  Do\r\n    n = n + 1\r\n  Loop\r\n"));
    view->Control().Engine().SetYieldInterval(5);
    CToolBar& bar = way == kFromMacros ? *frame->m_pMacroBar : macroFrame->m_toolBar;
    auto enabled = [&bar](UINT id) {
      const int at = bar.CommandToIndex(id);
      return at >= 0 && !(bar.GetButtonStyle(at) & TBBS_DISABLED);
    };
    // At rest the bar offers no Stop (the program's idle time with the bar
    // shown: the Macro bar stays up once shown, the window's own shows with it).
    frame->ShowControlBar(frame->m_pMacroBar, TRUE, FALSE);
    if (way == kFromEditor) static_cast<CMDIChildWnd*>(macroFrame)->MDIActivate();
    app_->OnIdle(0);
    ASSERT_TRUE(bar.IsWindowVisible());
    ASSERT_FALSE(enabled(macro_cmd::kStop));
    int yields = 0;
    bool offered = false;
    auto original = view->Control().onEvent;
    view->Control().onEvent = [&](basic::BasicEvent& e) {
      original(e);
      if (e.id != basic::event::kYield) return;
      if (++yields == 40) {
        offered = bar.IsWindowVisible() && !enabled(macro_cmd::kStart) && enabled(macro_cmd::kPause) &&
                  enabled(macro_cmd::kStop);
        RECT r{};
        bar.GetItemRect(bar.CommandToIndex(macro_cmd::kStop), &r);
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PostMessageA(bar.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(bar.m_hWnd, WM_LBUTTONUP, 0, at);
      }
      // The test's own way out when the click is not heard.
      if (yields == 400) view->Control().RunCommand(basic::command::kStop);
    };
    if (way == kFromMacros) {
      KNBDirectoryEntry* entry = notebook->FindEntry(name);
      ASSERT_NE(entry, nullptr);
      RunMacroInWindow(entry, notebook);
    } else {
      view->SendMessage(WM_COMMAND, macro_cmd::kStart, 0);
    }
    EXPECT_TRUE(ui_.boxes().empty()) << ui_.boxes()[0].text;
    EXPECT_GE(yields, 40);
    EXPECT_TRUE(offered);
    EXPECT_LT(yields, 400) << "the click on Stop was not heard";
    EXPECT_EQ(GetRunningMacro(), nullptr);
    // A run from Tools > Macros that ends closes the window and its item.
    if (KItem* still = notebook->FindItem(name)) {
      view->Control().onEvent = original;
      still->Close(FALSE);
    }
  }
  SetMacroGlobalObjects(nullptr);
  application->Release();
}

}  // namespace
