// The program's application filling the frame's hooks: the main menu's
// placeholders and marker gone at start-up, macro popups and commands from
// the open notebooks, the chosen macro run, a deleted macro taken off the
// menus, and a close refused while a macro runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "application/KFrameHooks.h"
#include "application/KRQVNotebookApp.h"
#include "engines/page/page.h"
#include "foundation/Settings.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KItem.h"
#include "macro/KMacroDialogs.h"
#include "mainframe/KDynamicMenuManager.h"
#include "mainframe/KMainFrame.h"
#include "mainframe/KPreferencePages.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Items(HMENU menu) {
  std::vector<std::string> items;
  for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
    char text[128] = "";
    ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    items.emplace_back(text);
  }
  return items;
}

HMENU Popup(HMENU bar, const std::string& name) {
  for (int i = 0, n = ::GetMenuItemCount(bar); i < n; ++i) {
    char text[128] = "";
    ::GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    if (name == text) return ::GetSubMenu(bar, i);
  }
  return nullptr;
}

class AppHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("VENNORA_TEST_TMP");
    dir_ = (fs::path(base ? base : "/tmp/mainframe_tests") / "apphooks").string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("VENNORA_CONFIG_DIR", dir_.c_str(), 1);
    ResetIniFilePathForTesting();
    std::ofstream(dir_ + "/" + platform::ProgramBaseName() + ".INI")
        << "[Application]\nGraph Gallery File=" << dir_ << "/gallery.KGG\n";
    app_ = std::make_unique<KRQVNotebookApp>();
    const char* argv[] = {"vennora"};
    app_->SetCommandLine(1, argv);
    app_->m_macroRunner = [this](KNBDirectoryEntry* e, KNotebookDoc*) {
      ran_.push_back(e->m_strName);
      return TRUE;
    };
    ASSERT_TRUE(app_->InitInstance());
    frame_ = FindMainFrame();
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    if (app_->m_pMainWnd && app_->m_pMainWnd->m_hWnd) {
      app_->CloseAllDocuments(TRUE);
      app_->m_pMainWnd->DestroyWindow();
    }
    app_->ExitInstance();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    app_.reset();
    ResetIniFilePathForTesting();
  }
  KNBDirectoryEntry* Macro(KNotebookDoc* doc, const char* name, const char* binding) {
    KNBDirectoryEntry* entry = doc->NewMacroEntry(name, name);
    if (entry) entry->m_strMacroMenuText = binding;
    return entry;
  }
  void Open(HMENU bar, const std::string& name) {
    frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Popup(bar, name)), 0);
  }
  // A new graph page of the active notebook, current as activating its
  // window makes it, with a scatter graph; 0 when any step fails.
  PAGEHANDLE NewPageWithGraph(PAGEHANDLE* graph) {
    *graph = 0;
    KNotebookDoc* doc = app_->m_pActiveNotebook;
    KItem* item = doc ? doc->NewGraphPage() : nullptr;
    if (!item) return 0;
    doc->SetCurrentItem(item, FALSE);
    auto* view = dynamic_cast<KPageClientItemView*>(item->GetView());
    if (!view) return 0;
    PAGEHANDLE page = view->GetPage();
    PageSetPageAttribute(page, 277, (1 << 16) | 1);
    *graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 283, 0));
    return page;
  }

  std::string dir_;
  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  std::unique_ptr<KRQVNotebookApp> app_;
  KMainFrame* frame_ = nullptr;
  std::vector<std::string> ran_;
};

}  // namespace

TEST_F(AppHooksTest, MacroPopupsCommandsAndRuns) {
  // The start-up notebook's windows show their own menus; without them the
  // frame's own menu is on the bar.
  app_->CloseAllDocuments(FALSE);
  HMENU bar = ::GetMenu(frame_->m_hWnd);
  ASSERT_EQ(bar, frame_->m_hMenuDefault);
  // The marker and the other edition's Help popup are gone.
  EXPECT_EQ(Items(bar), (std::vector<std::string>{"&File", "&View", "&Tools", "&Window", "&Help"}));

  auto* doc = dynamic_cast<KNotebookDoc*>(app_->m_pNotebookTemplate->CreateNewDocument());
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->OnNewDocument());
  Macro(doc, "Report", "Report{{{on}}}&File");
  Macro(doc, "beta", "beta{{{on}}}My Macros");
  KNBDirectoryEntry* alpha = Macro(doc, "Alpha", "Alpha{{{on}}}My Macros");
  Macro(doc, "Hidden", "Hidden{{{off}}}M&acros");
  Macro(doc, "Plain", "Plain");
  MacroUiHooks().updateDynamicMenus();
  EXPECT_EQ(Items(bar), (std::vector<std::string>{"&File", "&View", "&Tools", "My Macros", "&Window", "&Help"}));

  Open(bar, "My Macros");
  EXPECT_EQ(Items(Popup(bar, "My Macros")), (std::vector<std::string>{"Alpha", "beta"}));
  Open(bar, "&File");
  std::vector<std::string> file = Items(Popup(bar, "&File"));
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(file.back(), "Report");
  EXPECT_EQ(file[file.size() - 2], "");  // a separator before it
  Open(bar, "&Tools");
  EXPECT_EQ(Items(Popup(bar, "&Tools")).back(), "Plain");

  // Choosing beta runs beta.
  Open(bar, "My Macros");
  HMENU mine = Popup(bar, "My Macros");
  frame_->SendMessage(WM_COMMAND, ::GetMenuItemID(mine, 1), 0);
  EXPECT_EQ(ran_, (std::vector<std::string>{"beta"}));
  EXPECT_EQ(app_->m_bMenuMacroRunning, 0);

  // A deleted macro leaves its popup's list; the last one takes the popup.
  MacroUiHooks().removeFromMenus(alpha);
  Open(bar, "My Macros");
  EXPECT_EQ(Items(Popup(bar, "My Macros")), (std::vector<std::string>{"beta"}));
}

TEST_F(AppHooksTest, CloseRefusedWhileAMacroRuns) {
  CCmdTarget running;
  app_->m_pRunningMacro = &running;
  frame_->SendMessage(WM_CLOSE);
  app_->m_pRunningMacro = nullptr;
  EXPECT_TRUE(::IsWindow(frame_->m_hWnd));
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Please stop the running macro before closing the application.");
}

// A window the frame owns (the stand-alone report editor) whose user keeps
// its work when asked keeps the program open; the others let it go.
TEST_F(AppHooksTest, CloseRefusedWhileAnOwnedWindowKeepsItsWork) {
  static int asked;
  asked = 0;
  WNDCLASSA keeperClass{};
  keeperClass.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_QUERYENDSESSION) return ::DefWindowProcA(h, m, w, l);
    ++asked;
    return FALSE;
  };
  keeperClass.lpszClassName = "AppHooksTestKeeper";
  ::RegisterClassA(&keeperClass);
  HWND plain = ::CreateWindowExA(0, "Static", "Plain", WS_POPUP, 0, 0, 50, 50, frame_->m_hWnd, nullptr, nullptr, nullptr);
  HWND keeper = ::CreateWindowExA(0, "AppHooksTestKeeper", "Keeper", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  frame_->m_hWnd, nullptr, nullptr, nullptr);
  ASSERT_EQ(::GetWindow(keeper, GW_OWNER), frame_->m_hWnd);
  frame_->SendMessage(WM_CLOSE);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(::IsWindow(frame_->m_hWnd));
  EXPECT_TRUE(::IsWindow(keeper));
  EXPECT_TRUE(ui_.boxes().empty());
  // File/Exit asks them too, once the notebooks agreed, before any closes.
  auto* doc = dynamic_cast<KNotebookDoc*>(app_->m_pNotebookTemplate->CreateNewDocument());
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->OnNewDocument());
  app_->OnAppExit();
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(::IsWindow(frame_->m_hWnd));
  EXPECT_TRUE(app_->m_pNotebookTemplate->GetFirstDocPosition() != nullptr) << "no notebook was closed";
  ::DestroyWindow(keeper);
  ::DestroyWindow(plain);
}

TEST_F(AppHooksTest, OptionsSheetEndsWithTheMacroPage) {
  // Without a worksheet the sheet holds Page, System and Macro; what the
  // Macro page stores reaches the application when the sheet closes.
  app_->CloseAllDocuments(FALSE);
  ui_.Dialog("Options").Page(2).Set(2198, "14").Press(IDOK);
  EXPECT_EQ(DoOptionsSheet(frame_), IDOK);
  EXPECT_EQ(app_->m_nMacroFontSize, 14);
}

// The Graph Style Gallery bar with the program's gallery notebook: shown
// docked at the left the first time, toggled from the View menu with the
// item windows' area following it, filled from the page's selected graph
// and making a graph on the worksheet's page from a style.
TEST_F(AppHooksTest, GalleryBarShowsTheGalleryAndMakesGraphsFromItsStyles) {
  KGalleryBar& gallery = frame_->m_wndGalleryBar;
  ASSERT_NE(gallery.m_hWnd, nullptr);
  ASSERT_NE(app_->m_pGalleryDoc, nullptr);
  EXPECT_EQ(gallery.GetGallery(), app_->m_pGalleryDoc);
  EXPECT_TRUE(frame_->IsGalleryBarVisible());
  EXPECT_FALSE(gallery.IsFloating());
  EXPECT_NE(gallery.GetBarStyle() & CBRS_ALIGN_LEFT, 0u);

  // The item windows' area lies right of the bar, and takes its place when
  // View/Graph Style Gallery hides it.
  auto clientLeft = [&] {
    RECT r{0, 0, 0, 0};
    ::GetWindowRect(frame_->m_hWndMDIClient, &r);
    return r.left;
  };
  RECT bar{0, 0, 0, 0};
  gallery.GetWindowRect(&bar);
  EXPECT_GE(clientLeft(), bar.right);
  frame_->SendMessage(WM_COMMAND, ID_VIEW_GALLERY, 0);
  EXPECT_FALSE(frame_->IsGalleryBarVisible());
  EXPECT_LT(clientLeft(), bar.left + 12);
  frame_->SendMessage(WM_COMMAND, ID_VIEW_GALLERY, 0);
  EXPECT_TRUE(frame_->IsGalleryBarVisible());
  EXPECT_GE(clientLeft(), bar.right);

  // A graph selected on a page becomes a style of the list.
  PAGEHANDLE graph = 0;
  const PAGEHANDLE page = NewPageWithGraph(&graph);
  ASSERT_NE(page, 0u);
  ASSERT_NE(graph, 0u);
  PageSetObjectAttribute(graph, 512, reinterpret_cast<PAGEVALUE>("Bars"));
  PageSetPageAttribute(page, 282, graph);
  EXPECT_TRUE(gallery.IsCommandEnabled(KGalleryBar::kAddGraph));
  frame_->SendMessage(WM_COMMAND, KGalleryBar::kAddGraph, 0);
  ASSERT_EQ(gallery.GetStyleCount(), 1);
  EXPECT_EQ(gallery.m_list.GetItemText(0, 0), "Bars");
  EXPECT_EQ(gallery.m_images.GetImageCount(), 1);

  // Create Graph from the frame's command puts the style's graph on the page.
  frame_->SendMessage(WM_COMMAND, KGalleryBar::kCreateGraph, 0);
  EXPECT_NE(PageGetPageAttribute(page, 283, 1), 0);

  // The Delete key in the list deletes the selected style.
  ASSERT_EQ(gallery.GetStyleCount(), 1);
  gallery.m_list.SetFocus();
  MSG key{gallery.m_list.m_hWnd, WM_KEYDOWN, VK_DELETE, 0, 0, {0, 0}};
  EXPECT_TRUE(app_->PreTranslateMessage(&key));  // not left to the accelerators
  EXPECT_EQ(gallery.GetStyleCount(), 0);

  // Hide from the bar's context menu gives the item windows the bar's place
  // and takes the View command's check mark; the View command brings it back.
  struct CheckUI : CCmdUI {
    void SetCheck(int check) override { checked = check; }
    int checked = -1;
  };
  auto viewChecked = [&] {
    CheckUI ui;
    ui.m_nID = ID_VIEW_GALLERY;
    ui.DoUpdate(frame_, FALSE);
    return ui.checked;
  };
  EXPECT_EQ(viewChecked(), 1);
  ui_.ChooseMenuCommand(KGalleryBar::kHide);
  gallery.ShowContextMenu(bar.left + 20, bar.top + 20);
  EXPECT_FALSE(frame_->IsGalleryBarVisible());
  EXPECT_LT(clientLeft(), bar.left + 12);
  EXPECT_EQ(viewChecked(), 0);
  frame_->SendMessage(WM_COMMAND, ID_VIEW_GALLERY, 0);
  EXPECT_TRUE(frame_->IsGalleryBarVisible());
  EXPECT_GE(clientLeft(), bar.right);
}

// A style page opened for editing from the bar is the only window of the
// hidden gallery notebook: closing it ends the edit and leaves the gallery
// open on the bar, so that the style can be edited again.
TEST_F(AppHooksTest, ClosingAnEditedStylePageKeepsTheGalleryOpen) {
  KGalleryBar& gallery = frame_->m_wndGalleryBar;
  KNotebookDoc* galleryDoc = app_->m_pGalleryDoc;
  ASSERT_NE(galleryDoc, nullptr);
  PAGEHANDLE graph = 0;
  const PAGEHANDLE page = NewPageWithGraph(&graph);
  ASSERT_NE(page, 0u);
  ASSERT_NE(graph, 0u);
  PageSetPageAttribute(page, 282, graph);
  frame_->SendMessage(WM_COMMAND, KGalleryBar::kAddGraph, 0);
  ASSERT_EQ(gallery.GetStyleCount(), 1);

  auto styleWindow = [&]() -> KItem* {
    for (KItem* open : galleryDoc->GetItems())
      if (open->GetView() && open->GetView()->m_hWnd) return open;
    return nullptr;
  };
  for (int round = 0; round < 2; ++round) {
    frame_->SendMessage(WM_COMMAND, KGalleryBar::kEdit, 0);
    EXPECT_EQ(gallery.m_nEditedIndex, 0);
    KItem* style = styleWindow();
    ASSERT_NE(style, nullptr) << round;
    style->GetView()->SendMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
    const std::vector<KNotebookDoc*> open = app_->GetNotebooks();
    ASSERT_NE(std::find(open.begin(), open.end(), galleryDoc), open.end()) << round;
    EXPECT_EQ(gallery.GetGallery(), galleryDoc);
    EXPECT_EQ(gallery.m_nEditedIndex, -1);
    EXPECT_EQ(styleWindow(), nullptr);
    EXPECT_EQ(gallery.GetStyleCount(), 1);
  }
}

// A gallery file that may not be written (no write permission for anyone,
// so also for the superuser) opens all the same: its styles list and make
// graphs, while the commands that would change it say so and leave the
// bar and the file as they were.
TEST_F(AppHooksTest, GalleryThatMayNotBeWrittenListsItsStylesAndRefusesChanges) {
  KGalleryBar& gallery = frame_->m_wndGalleryBar;
  PAGEHANDLE graph = 0;
  const PAGEHANDLE page = NewPageWithGraph(&graph);
  ASSERT_NE(page, 0u);
  PageSetObjectAttribute(graph, 512, reinterpret_cast<PAGEVALUE>("Bars"));
  PageSetPageAttribute(page, 282, graph);
  frame_->SendMessage(WM_COMMAND, KGalleryBar::kAddGraph, 0);
  ASSERT_EQ(gallery.GetStyleCount(), 1);
  const std::string readOnly = dir_ + "/GALLERY.KGG";
  fs::copy_file(dir_ + "/gallery.KGG", readOnly);
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  auto bytes = [&] {
    std::ifstream in(readOnly, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();

  WriteIniString("Application", "Graph Gallery File", readOnly.c_str());
  app_->OpenGalleryNotebook();
  ASSERT_NE(app_->m_pGalleryDoc, nullptr);
  EXPECT_TRUE(KNotebookDoc::IsSameFile(app_->m_pGalleryDoc->GetPathName(), readOnly.c_str()));
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.boxes().front().text;
  ASSERT_EQ(gallery.GetStyleCount(), 1);
  EXPECT_EQ(gallery.m_list.GetItemText(0, 0), "Bars");

  // Add Graph, Delete, Edit and Summary each say why and change nothing.
  for (UINT command : {KGalleryBar::kAddGraph, KGalleryBar::kDelete, KGalleryBar::kEdit, KGalleryBar::kSummary}) {
    ui_.Clear();
    frame_->SendMessage(WM_COMMAND, command, 0);
    ASSERT_EQ(ui_.boxes().size(), 1u) << command;
    EXPECT_NE(ui_.boxes()[0].text.find(readOnly + " cannot be changed"), std::string::npos) << ui_.boxes()[0].text;
    EXPECT_EQ(gallery.GetStyleCount(), 1) << command;
    EXPECT_EQ(gallery.m_nEditedIndex, -1) << command;
  }
  // A style still makes a graph.
  ui_.Clear();
  frame_->SendMessage(WM_COMMAND, KGalleryBar::kCreateGraph, 0);
  EXPECT_NE(PageGetPageAttribute(page, 283, 1), 0);
  // Letting go of it asks nothing and leaves the file as it was.
  WriteIniString("Application", "Graph Gallery File", (dir_ + "/gallery.KGG").c_str());
  app_->OpenGalleryNotebook();
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.boxes().front().text;
  EXPECT_TRUE(bytes() == before);
}
