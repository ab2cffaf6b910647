/*
 * Connects the application to the main frame, menus, options pages, item windows and diagnostics
 * by filling their hook tables, and keeps the state of the macro menus. Each registered menu has a
 * manager; a refresh clones it, adds the open notebooks' macros and makes the clone the current
 * working copy. An opening popup is remembered with that copy, and a later macro command is
 * resolved by its text in that popup. InstallFrameHooks first clears what an earlier application
 * left, and RemoveFrameHooks must run before the application goes, since the lambdas hold its
 * pointer.
 */
#include "application/KFrameHooks.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "application/EngineModules.h"
#include "application/KRQVNotebookApp.h"
#include "engines/grid/gridwnd.h"
#include "engines/page/page.h"
#include "equations/ploteq/KFunctionEntry.h"
#include "macro/KMacroDialogs.h"
#include "mainframe/CTipDlg.h"
#include "mainframe/KAboutDlg.h"
#include "mainframe/KDynamicMenuManager.h"
#include "mainframe/KMDIFrames.h"
#include "mainframe/KMainFrame.h"
#include "mainframe/KPreferencePages.h"
#include "mainframe/KToolbarDlg.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KItemView.h"
#include "notebook/KNotebookDoc.h"
#include "foundation/Utilities.h"
#include "platform/core/winbase.h"
#include "recorder/CRecorder.h"
#include "worksheet/KDWDocItem.h"
#include "worksheet/KDataView.h"

namespace {

// A menu registered under this id gets no working copy: both the refresh and the popup handler
// pass it over.
constexpr UINT kExcelInPlaceMenu = 177;
constexpr const char* kMacroOnMarker = "{{{on}}}";

struct FrameMenus {
  KNotebookApp* app = nullptr;
  // Owns the managers. Holding them by pointer keeps the addresses that RegisteredMenuManager
  // returns valid while the vector grows.
  std::vector<std::unique_ptr<KDynamicMenuManager>> managers;
  // The working copy of the menu on the main window, and the one that was
  // current when the last popup opened (often the same object).
  std::shared_ptr<KDynamicMenuManager> current;
  // Shared ownership keeps this copy alive when a refresh replaces current between the opening of
  // a popup and its command.
  std::shared_ptr<KDynamicMenuManager> previous;
  HMENU lastPopup = nullptr;
};

FrameMenus& Menus() {
  static FrameMenus menus;
  return menus;
}

// Compares addresses without touching the document, so a pointer to a notebook closed since is
// harmless here.
bool IsOpenNotebook(KNotebookApp* app, const void* document) {
  for (KNotebookDoc* doc : app->GetNotebooks())
    if (doc == document) return true;
  return false;
}

HWND WindowOf(CView* view) { return view ? view->m_hWnd : nullptr; }

// Text beyond 255 characters is cut, and an item that is not found gives an empty string.
std::string MenuText(HMENU menu, UINT item, UINT flags) {
  char text[256] = "";
  ::GetMenuStringA(menu, item, text, sizeof text, flags);
  return text;
}

// A fresh working copy of the menu's registered manager with the open
// notebooks' macro commands; null when the menu has no manager.
std::shared_ptr<KDynamicMenuManager> CloneMenuManager(HMENU menu) {
  KDynamicMenuManager* registered = RegisteredMenuManager(menu);
  if (!registered) return nullptr;
  // The macros go into a copy, so the registered manager remains the starting point for the next
  // refresh.
  auto copy = std::make_shared<KDynamicMenuManager>(*registered);
  copy->AddMacroCommands();
  return copy;
}

void RefreshMenuManager(HMENU menu) {
  KDynamicMenuManager* registered = RegisteredMenuManager(menu);
  // A menu without a manager leaves the current working copy as it was.
  if (!registered || registered->m_menuId == kExcelInPlaceMenu) return;
  FrameMenus& m = Menus();
  m.current = CloneMenuManager(menu);
  if (m.current) m.current->RebuildMenus();
}

void OnInitMenuPopup(CMenu* popup, UINT, HMENU menu) {
  FrameMenus& m = Menus();
  if (!popup || !menu || !m.app) return;
  if (KDynamicMenuManager* registered = RegisteredMenuManager(menu);
      registered && registered->m_menuId != kExcelInPlaceMenu) {
    // The copy is rebuilt only when it belongs to another menu; otherwise it is reused as it
    // stands.
    if (!m.current || m.current->m_menu != menu) RefreshMenuManager(menu);
    m.previous = m.current;
  }
  int position = -1;
  // Looks for the popup directly on the bar. A nested submenu is not found there, and the last
  // popup then stays as it was.
  for (int i = 0, n = ::GetMenuItemCount(menu); i < n && position < 0; ++i)
    if (::GetSubMenu(menu, i) == popup->m_hMenu) position = i;
  if (position < 0) return;
  m.lastPopup = popup->m_hMenu;
  std::string caption = MenuText(menu, static_cast<UINT>(position), MF_BYPOSITION);
  if (m.previous) m.previous->AppendMacroItems(popup->m_hMenu, -1, caption);
  if (m.app->m_pMainWnd && m.app->m_pMainWnd->m_hWnd) ::DrawMenuBar(m.app->m_pMainWnd->m_hWnd);
}

void OnMacroMenuCommand(UINT id) {
  FrameMenus& m = Menus();
  // The popup may have been destroyed since it opened, so its handle is checked before the item's
  // text is read.
  if (!m.app || !m.lastPopup || !::IsMenu(m.lastPopup)) return;
  std::string text = MenuText(m.lastPopup, id, MF_BYCOMMAND);
  if (text.empty()) return;
  if (m.previous) {
    HMENU bar = m.app->m_pMainWnd ? ::GetMenu(m.app->m_pMainWnd->m_hWnd) : nullptr;
    // The application gets the command first; the manager runs the macro only when the application
    // did not take it.
    if (!m.app->OnAddOnMenuCommand(bar, m.lastPopup, text)) m.previous->RunMacroCommand(bar, m.lastPopup, text);
  }
  // Ends the state RunMenuMacro sets, which it does not clear itself. Left at 1,
  // UpdateDynamicMenus would go on doing nothing.
  m.app->m_bMenuMacroRunning = 0;
}

// Runs the first macro of the notebook whose menu text (cut before the
// "on" marker) is the name.
bool RunMenuMacro(void* document, const std::string& name) {
  KNotebookApp* app = Menus().app;
  // The working copy may be older than the notebook: only open notebooks run.
  if (!app || !IsOpenNotebook(app, document)) return false;
  // The cast is sound only after the check above has found the pointer among the open notebooks.
  auto* notebook = static_cast<KNotebookDoc*>(document);
  for (const auto& entry : notebook->m_directory) {
    if (entry->m_nType != NBE_MACRO) continue;
    std::string text = entry->m_strMacroMenuText;
    // "Fit{{{on}}}Tools" is compared as "Fit"; text without the marker is compared whole.
    if (size_t on = text.find(kMacroOnMarker); on != std::string::npos) text.resize(on);
    if (text != name) continue;
    // Set before the macro runs, so that UpdateDynamicMenus leaves the menus alone meanwhile.
    app->m_bMenuMacroRunning = 1;
    app->RunMacroItem(entry.get(), notebook);
    return true;
  }
  return false;
}

// Each entry carries the full menu text, marker included, and a plain pointer to its notebook,
// which may close later; RunMenuMacro checks it again.
std::vector<MacroMenuEntry> OpenNotebookMacros() {
  std::vector<MacroMenuEntry> macros;
  if (KNotebookApp* app = Menus().app)
    for (KNotebookDoc* doc : app->GetNotebooks())
      for (const auto& entry : doc->m_directory)
        if (entry->m_nType == NBE_MACRO && !entry->m_strMacroMenuText.empty())
          macros.push_back({entry->m_strMacroMenuText, doc});
  return macros;
}

// A maximized child counts only when its active view has a visible window.
bool ChildMaximized() {
  KNotebookApp* app = Menus().app;
  auto* frame = app ? dynamic_cast<CMDIFrameWnd*>(app->m_pMainWnd) : nullptr;
  if (!frame || !frame->m_hWnd) return false;
  BOOL maximized = FALSE;
  CMDIChildWnd* child = frame->MDIGetActive(&maximized);
  if (!child || !maximized) return false;
  CView* view = child->GetActiveView();
  return view && view->m_hWnd && ::IsWindowVisible(view->m_hWnd);
}

// A deleted macro leaves the menus: its popup goes when it held only this
// command, else the one command goes.
void RemoveMacroFromMenus(KNBDirectoryEntry* entry) {
  // Works on the current working copy; without one there is nothing to take out.
  KDynamicMenuManager* manager = CurrentMenuManager();
  if (!entry || !manager) return;
  std::string command, popup;
  bool skip = false;
  KDynamicMenuManager::ParseMenuText(entry->m_strMacroMenuText, command, popup, skip);
  if (skip) return;
  // A macro that names no popup is looked up under Tools. The pair returned holds the popup's
  // number of children and its index, which is negative when it is not found.
  auto [children, index] = manager->FindEntryByName(popup.empty() ? "&Tools" : popup);
  if (index < 0) return;
  if (children != 1) {
    manager->RemoveMacroItem(index, command);
    return;
  }
  KNotebookApp* app = Menus().app;
  if (HMENU bar = app && app->m_pMainWnd ? ::GetMenu(app->m_pMainWnd->m_hWnd) : nullptr) {
    for (int i = 0, n = ::GetMenuItemCount(bar); i < n; ++i)
      if (MenuText(bar, static_cast<UINT>(i), MF_BYPOSITION) == popup) {
        ::DeleteMenu(bar, static_cast<UINT>(i), MF_BYPOSITION);
        // Deleting shifts the positions after it and makes the count stale, so the loop stops at
        // the first match.
        break;
      }
    ::DrawMenuBar(app->m_pMainWnd->m_hWnd);
  }
  // The index is the manager's own, not the position on the bar, and the entry goes even when
  // there is no bar.
  manager->RemoveEntry(index);
}

// Whether the working copy of the menu's manager holds the open notebooks'
// macro commands already.
bool MenuIsCurrent(HMENU menu) {
  KDynamicMenuManager* current = CurrentMenuManager();
  return current && current->m_menu == menu;
}

KItem* ItemOf(CView* view) {
  // A null view, or one that is not an item view, gives null.
  auto* itemView = dynamic_cast<KItemView*>(view);
  return itemView ? itemView->GetItem() : nullptr;
}

// A worksheet frame's caption is its item's name; the grid takes the full
// name (notebook and item) as its title.
bool WorksheetNames(CView* view, CString& name, CString& qualified) {
  // Without an item both names stay untouched. For an item that is not a worksheet only the name
  // is set, and qualified keeps what the caller put in it.
  KItem* item = ItemOf(view);
  if (!item) return false;
  name = item->GetName().c_str();
  if (auto* worksheet = dynamic_cast<KDWDocItem*>(item)) {
    qualified = worksheet->GetQualifiedName().c_str();
    auto* data = dynamic_cast<KDataView*>(view);
    HWND grid = data ? data->GetGridWindow() : nullptr;
    if (grid && ::IsWindow(grid))
      if (auto handle = static_cast<GRIDDATA>(::SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDATA, 0)))
        GridSetDataTitle(handle, qualified.GetString());
  }
  return true;
}

}  // namespace

void AddMenuManager(UINT menuId, HMENU menu) {
  // Duplicates are not looked for: a menu added twice keeps using its first manager, because the
  // lookup returns the first match.
  if (!menu) return;
  Menus().managers.push_back(std::make_unique<KDynamicMenuManager>(menuId, menu));
}

// The pointer stays owned by the shared state and is good until RemoveFrameHooks clears the
// managers.
KDynamicMenuManager* RegisteredMenuManager(HMENU menu) {
  if (!menu) return nullptr;
  for (const auto& manager : Menus().managers)
    if (manager->m_menu == menu) return manager.get();
  return nullptr;
}

// Null until a refresh has made a working copy. The next refresh may free the object, so the
// pointer should not be kept.
KDynamicMenuManager* CurrentMenuManager() { return Menus().current.get(); }

void UpdateDynamicMenus(HMENU menu) {
  KNotebookApp* app = Menus().app;
  if (!app || app->m_bMenuMacroRunning == 1) return;
  // No menu given means the one now on the main window.
  if (!menu) {
    if (!app->m_pMainWnd || !app->m_pMainWnd->m_hWnd) return;
    menu = ::GetMenu(app->m_pMainWnd->m_hWnd);
  }
  // The merged menu of a workbook in place is the workbook's to keep.
  if (menu && menu == app->m_hInPlaceMenu) return;
  RefreshMenuManager(menu);
}

void InstallFrameHooks(KNotebookApp* app) {
  // On the first call both sides are null, so this also runs then and puts the hook tables at
  // their defaults. It must come before the new application is stored, because it clears that
  // field.
  RemoveFrameHooks(Menus().app);
  Menus().app = app;

  DynamicMenuHooks& menus = MenuManagerHooks();
  // The edition flag is copied here, so a later change is not seen; the lambdas below read the
  // application at each call.
  menus.combinedEdition = app->m_bCombinedEdition != FALSE;
  menus.macros = OpenNotebookMacros;
  menus.runMacro = RunMenuMacro;
  menus.childMaximized = ChildMaximized;
  CTipDlg::CombinedEdition() = app->m_bCombinedEdition != FALSE;
  KToolbarDlg::HasOpenMacroHook() = [app] {
    CDocTemplate* macros = app->m_pMacroTemplate;
    return macros && macros->GetFirstDocPosition() != nullptr;
  };

  KMainFrameHooks& frame = MainFrameHooks();
  // The answer is turned round: the hook is true when CheckMacroBeforeClose returns zero.
  frame.checkMacroBeforeClose = [app] { return !app->CheckMacroBeforeClose(); };
  frame.isPrintingActive = [app] { return app->IsPrintingActive() != FALSE; };
  frame.liveAutomationObjects = [app] { return app->m_nAutomationClients; };
  frame.closeVetoMessage = [app] { return app->GetCloseVetoMessage(); };
  // Recovery runs from the application's own start-up message.
  frame.deleteAutoSavedFiles = [app] { app->DeleteAutoSavedFiles(); };
  frame.isMacroRunning = [app] { return app->m_pRunningMacro != nullptr; };
  frame.isRecording = [app] { return app->m_pRecorder && app->m_pRecorder->m_bRecording; };
  // The Functions bar types into the edit the open function dialog (Quick
  // Transform, Plot Equation) last had the focus in.
  frame.insertFunction = [](const char* caption) { return function_entry::InsertPaletteFunction(caption); };
  frame.pageEngineIdle = [app] {
    // Idle work is done only once the page engine's bit is set among the running engines.
    if (app->m_nRunningEngines & kPageEngineStarted) PageIdleWork();
  };
  frame.hasActiveNotebook = [app] { return app->GetActiveDocument() != nullptr; };
  frame.currentWorksheetView = [app]() -> HWND {
    KNotebookDoc* doc = app->GetActiveDocument();
    return doc ? WindowOf(doc->GetCurrentWorksheetView()) : nullptr;
  };
  frame.browserView = [app]() -> HWND {
    KNotebookDoc* doc = app->GetActiveDocument();
    return doc ? WindowOf(doc->GetBrowserView()) : nullptr;
  };
  // An application of another class leaves these two hooks at their defaults.
  if (auto* product = dynamic_cast<KRQVNotebookApp*>(app)) {
    frame.activateRunning = [product](WPARAM w, LPARAM l) { return product->OnActivateRunningInstance(w, l); };
    frame.simulateNewSession = [product](WPARAM w, LPARAM l) { return product->OnSimulateNewSession(w, l); };
  }
  frame.frameLoaded = [](CFrameWnd* loaded) {
    // The menu is registered before the update, which passes over a menu that has no manager.
    AddMenuManager(IDR_MAINFRAME_MENU, ::GetMenu(loaded->m_hWnd));
    UpdateDynamicMenus(::GetMenu(loaded->m_hWnd));
  };
  // The macro commands go into a menu as it comes on the bar, unless they
  // are there already.
  frame.menuBarShown = [](HMENU bar) {
    if (bar && !MenuIsCurrent(bar)) UpdateDynamicMenus(bar);
  };
  frame.initMenuPopup = OnInitMenuPopup;
  frame.macroMenuCommand = OnMacroMenuCommand;

  MacroUi& macros = MacroUiHooks();
  macros.updateDynamicMenus = [] { UpdateDynamicMenus(); };
  macros.removeFromMenus = RemoveMacroFromMenus;
  macros.showMacroBar = [](bool show) {
    if (KMainFrame* main = FindMainFrame()) main->ShowBarByID(show, IDB_MACRO_BAR);
  };

  // The item windows' frames, found by their class names.
  static CRuntimeClass* const kItemFrames[] = {RUNTIME_CLASS(KMDIFrameBrat), RUNTIME_CLASS(KMDIFrameBrowser),
                                              RUNTIME_CLASS(KMDIFrameDWView)};
  (void)kItemFrames;
  KItemFrameHooks& frames = ItemFrameHooks();
  frames.applicationMenu = [app] { return app->m_hAppMenu; };
  frames.menusCurrent = MenuIsCurrent;
  frames.updateDynamicMenus = [](HMENU menu) { UpdateDynamicMenus(menu); };
  frames.worksheetNames = WorksheetNames;
  frames.refreshCaptionMark = [](CView* view) {
    if (KItem* item = ItemOf(view)) item->RefreshCaptionMark(nullptr);
  };

  KOptionsHooks& options = OptionsHooks();
  options.runningCtl3d = [app] { return app->m_bCtl3d; };
  options.openPageTemplate = [app] { app->OpenPageTemplateNotebook(); };
  options.openArrangeLayout = [app] { app->OpenArrangeLayoutNotebook(); };
  options.openGallery = [app] { app->OpenGalleryNotebook(); };
  options.setAutoSaveSeconds = [app](int seconds) { app->m_nAutoSaveSeconds = seconds; };
  options.helpContext = [app](int topic) { return app->GetHelpContextId(topic); };
  // Null when no notebook is active or its current worksheet view is not a KDataView.
  options.currentGrid = [app]() -> HWND {
    KNotebookDoc* doc = app->GetActiveDocument();
    auto* view = doc ? dynamic_cast<KDataView*>(doc->GetCurrentWorksheetView()) : nullptr;
    return view ? view->GetGridWindow() : nullptr;
  };

  // The diagnostics report reads the linked modules' version records.
  DiagnosticsModuleHook() = [app](const std::string& name, KModuleInfo& info) {
    std::string module = name;
    // "Page.dll" is looked up as "Page", in whatever case the ending is written. A name that is
    // nothing but the ending stays whole.
    if (module.size() > 4 && _stricmp(module.c_str() + module.size() - 4, ".DLL") == 0) module.resize(module.size() - 4);
    const EngineModule* found = FindEngineModule(module.c_str());
    if (!found) return false;
    char text[144] = "";
    DWORD version = found->identify ? found->identify(text, sizeof text) : 0;
    char line[64];
    std::snprintf(line, sizeof line, "%d.%02d.%d.%d", HIWORD(version), LOWORD(version), 0, 0);
    info.version = version ? line : std::string(text);
    char directory[MAX_PATH] = "";
    // The modules are linked in, so the application's own directory is reported for whichever was
    // asked.
    GetModuleDirectory(app->m_hInstance, directory, sizeof directory, 0);
    info.location = directory;
    return true;
  };

  // Comes after the clearing at the top, which would have dropped this manager.
  AddMenuManager(app->m_nAppMenuId, app->m_hAppMenu);
}

void RemoveFrameHooks(KNotebookApp* app) {
  FrameMenus& m = Menus();
  // A call for an application that is not the installed one changes nothing, so a late removal
  // cannot undo a newer installation.
  if (m.app != app) return;
  m.previous.reset();
  m.current.reset();
  m.managers.clear();
  m.lastPopup = nullptr;
  m.app = nullptr;
  // Assigning fresh tables drops the lambdas that captured the application.
  MainFrameHooks() = KMainFrameHooks();
  MenuManagerHooks() = DynamicMenuHooks();
  OptionsHooks() = KOptionsHooks();
  ItemFrameHooks() = KItemFrameHooks();
  DiagnosticsModuleHook() = nullptr;
  // This table is cleared member by member, so anything else it holds stays in place.
  MacroUiHooks().updateDynamicMenus = nullptr;
  MacroUiHooks().removeFromMenus = nullptr;
  MacroUiHooks().showMacroBar = nullptr;
  KToolbarDlg::HasOpenMacroHook() = nullptr;
  CTipDlg::CombinedEdition() = false;
}
