// The framework as an application uses it: an MDI frame with a menu, a
// document template with its child frames and views, command routing and
// update handlers, menu merging of a maximised child, the recent-file list,
// and a modal dialog with data exchange and a property sheet run by the UI
// driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "platform/afx/afxbar.h"
#include "platform/afx/afxdlgs.h"
#include "platform/gdi/gdi.h"
#include "platform/core/afxprofile.h"
#include "platform/core/nonclient.h"
#include "platform/core/resources.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"

// From demo.vrc, compiled by the build.
void RegisterDemoResources(HINSTANCE module);

namespace {

constexpr UINT kMainFrame = 128;
constexpr UINT kDocType = 129;
constexpr UINT kOptionsDialog = 200;
constexpr UINT kPageOne = 201;
constexpr UINT kPageTwo = 202;
constexpr UINT ID_TOGGLE = 32771;
constexpr UINT ID_DOC_ONLY = 32772;
constexpr UINT ID_GRAYED = 32773;
constexpr UINT ID_COLOR_FIRST = 32780;
constexpr UINT ID_COLOR_LAST = 32783;

void AddResources() {
  static bool done = false;
  if (!done) RegisterDemoResources(GetModuleHandleA(nullptr));
  done = true;
}

// The document, view and frames of the demonstration.

class DemoDoc : public CDocument {
  DECLARE_DYNCREATE(DemoDoc)
  DECLARE_MESSAGE_MAP()
 public:
  int docCommands = 0;
  CString text = "hello";
  // A failing save: leaves the target alone, or leaves behind what it began.
  enum class Fail { kNo, kUntouched, kPartly } failSave = Fail::kNo;
  void OnDocOnly() { ++docCommands; }
  // Another document this one closes as it closes (a window of this one
  // held it).
  CDocument* closesWith = nullptr;
  void OnCloseDocument() override {
    if (CDocument* other = std::exchange(closesWith, nullptr)) other->OnCloseDocument();
    CDocument::OnCloseDocument();
  }
  BOOL OnSaveDocument(LPCSTR path) override {
    if (failSave == Fail::kPartly) std::ofstream(path) << "partial";
    return failSave == Fail::kNo && CDocument::OnSaveDocument(path);
  }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << text; else ar >> text;
  }
};
IMPLEMENT_DYNCREATE(DemoDoc, CDocument)
BEGIN_MESSAGE_MAP(DemoDoc, CDocument)
ON_COMMAND(ID_DOC_ONLY, &DemoDoc::OnDocOnly)
END_MESSAGE_MAP()

class DemoView : public CView {
  DECLARE_DYNCREATE(DemoView)
  DECLARE_MESSAGE_MAP()
 public:
  bool toggled = false;
  int initialUpdates = 0;
  UINT lastColor = 0;
  void OnToggle() { toggled = !toggled; }
  void OnUpdateToggle(CCmdUI* ui) { ui->SetCheck(toggled); }
  void OnColor(UINT id) { lastColor = id; }
  void OnUpdateColor(CCmdUI* ui) { ui->Enable(ui->m_nID != ID_COLOR_LAST); }
  void OnInitialUpdate() override { ++initialUpdates; }
  void OnDraw(CDC* dc) override {
    const CString& text = static_cast<DemoDoc*>(GetDocument())->text;
    dc->SelectStockObject(DEFAULT_GUI_FONT);
    dc->TextOut(10, 10, text);
    dc->Rectangle(10, 40, 110, 90);
  }
};
IMPLEMENT_DYNCREATE(DemoView, CView)
BEGIN_MESSAGE_MAP(DemoView, CView)
ON_COMMAND(ID_TOGGLE, &DemoView::OnToggle)
ON_UPDATE_COMMAND_UI(ID_TOGGLE, &DemoView::OnUpdateToggle)
ON_COMMAND_RANGE(ID_COLOR_FIRST, ID_COLOR_LAST, &DemoView::OnColor)
ON_UPDATE_COMMAND_UI_RANGE(ID_COLOR_FIRST, ID_COLOR_LAST, &DemoView::OnUpdateColor)
END_MESSAGE_MAP()

class DemoChild : public CMDIChildWnd {
  DECLARE_DYNCREATE(DemoChild)
};
IMPLEMENT_DYNCREATE(DemoChild, CMDIChildWnd)

class DemoMainFrame : public CMDIFrameWnd {
  DECLARE_DYNCREATE(DemoMainFrame)
  DECLARE_MESSAGE_MAP()
 public:
  std::vector<UINT> helpRequests;
  int enterIdle = 0;
  void OnEnterIdle(UINT, CWnd*) { ++enterIdle; }
  LRESULT OnCommandHelp(WPARAM, LPARAM lParam) {
    helpRequests.push_back(static_cast<UINT>(lParam));
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(DemoMainFrame, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(DemoMainFrame, CMDIFrameWnd)
ON_MESSAGE(WM_COMMANDHELP, &DemoMainFrame::OnCommandHelp)
ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

class DemoApp : public CWinApp {
  DECLARE_MESSAGE_MAP()
 public:
  DemoApp() : CWinApp("Demo") {}
  int idleCalls = 0;
  bool closeOnIdle = false;
  BOOL InitInstance() override {
    AddResources();
    LoadStdProfileSettings(4);
    AddDocTemplate(new CMultiDocTemplate(kDocType, RUNTIME_CLASS(DemoDoc), RUNTIME_CLASS(DemoChild), RUNTIME_CLASS(DemoView)));
    auto* frame = new DemoMainFrame;
    if (!frame->LoadFrame(kMainFrame)) return FALSE;
    m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOWNORMAL);
    return TRUE;
  }
  BOOL OnIdle(LONG count) override {
    ++idleCalls;
    if (closeOnIdle && count == 1 && m_pMainWnd) m_pMainWnd->PostMessage(WM_CLOSE);
    return CWinApp::OnIdle(count);
  }
};
BEGIN_MESSAGE_MAP(DemoApp, CWinApp)
ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, &CWinApp::OnFileOpen)
ON_COMMAND(ID_APP_EXIT, &CWinApp::OnAppExit)
ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + 15, &CWinApp::OnOpenRecentFile)
ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, &CWinApp::OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

std::string MenuText(HMENU m, int pos) {
  char buf[128] = {};
  GetMenuStringA(m, static_cast<UINT>(pos), buf, sizeof buf, MF_BYPOSITION);
  return buf;
}

std::string TmpPath(const char* name) {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  std::string d = dir ? dir : "/tmp";
  std::system(("mkdir -p '" + d + "'").c_str());
  return d + "/" + name;
}

class Framework : public ::testing::Test {
 protected:
  void SetUp() override {
    scope_ = std::make_unique<platform::ScopedUiDriver>(driver_);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {  // a quit left by an earlier test
    }
    // Each test starts from a settings file of its own: no recent files
    // left by another test or an earlier run.
    savedProfile_ = AfxGetProfileName();
    const std::string profile = ::testing::TempDir() + "/framework_" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".INI";
    std::remove(profile.c_str());
    AfxSetProfileName(profile.c_str());
    app_ = std::make_unique<DemoApp>();
    const char* argv[] = {"demo"};
    app_->SetCommandLine(1, argv);
    AfxWinInit();
    ASSERT_TRUE(app_->InitInstance());
    frame_ = static_cast<DemoMainFrame*>(app_->m_pMainWnd);
  }
  void TearDown() override {
    if (app_->m_pMainWnd) {
      driver_.Answer(IDNO).Answer(IDNO).Answer(IDNO);
      app_->m_pMainWnd->SendMessage(WM_CLOSE);
    }
    EXPECT_EQ(app_->m_pMainWnd, nullptr);
    app_->ExitInstance();
    app_.reset();
    AfxDeleteTempMaps();
    AfxSetProfileName(savedProfile_.c_str());
  }
  CMDIChildWnd* NewChild() {
    frame_->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    return frame_->MDIGetActive();
  }
  platform::ScriptedUiDriver driver_;
  std::unique_ptr<platform::ScopedUiDriver> scope_;
  std::unique_ptr<DemoApp> app_;
  DemoMainFrame* frame_ = nullptr;
  std::string savedProfile_;
};

TEST_F(Framework, NewDocumentMakesChildFrameViewTitleAndMenu) {
  HMENU frameMenu = GetMenu(frame_->m_hWnd);
  EXPECT_EQ(GetMenuItemCount(frameMenu), 2);
  CMDIChildWnd* child = NewChild();
  ASSERT_TRUE(child);
  auto* view = static_cast<DemoView*>(child->GetActiveView());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->initialUpdates, 1);
  EXPECT_TRUE(view->GetDocument()->IsKindOf(RUNTIME_CLASS(DemoDoc)));
  CString title;
  child->GetWindowText(title);
  EXPECT_EQ(title, "Sheet1");
  frame_->GetWindowText(title);
  EXPECT_EQ(title, "Demo - Sheet1");
  // The document type's menu is on the frame, with the window list.
  HMENU shared = GetMenu(frame_->m_hWnd);
  ASSERT_EQ(GetMenuItemCount(shared), 4);
  HMENU window = GetSubMenu(shared, 2);
  EXPECT_EQ(MenuText(window, GetMenuItemCount(window) - 1), "&1 Sheet1");

  // A second child; both listed; maximising merges the child's system items.
  CMDIChildWnd* second = NewChild();
  ASSERT_NE(second, child);
  EXPECT_EQ(MenuText(window, GetMenuItemCount(window) - 1), "&2 Sheet2");
  second->MDIMaximize();
  BOOL maximized = FALSE;
  EXPECT_EQ(frame_->MDIGetActive(&maximized), second);
  EXPECT_TRUE(maximized);
  ASSERT_EQ(GetMenuItemCount(shared), 8);
  EXPECT_EQ(GetSubMenu(shared, 0), GetSystemMenu(second->m_hWnd, FALSE));
  EXPECT_EQ(GetMenuItemID(shared, 5), SC_MINIMIZE);
  EXPECT_EQ(GetMenuItemID(shared, 7), SC_CLOSE);
  // The maximised child fills the client with its client area, also after
  // the frame is resized: its caption and borders lie outside.
  for (int width : {0, 460}) {
    if (width) frame_->MoveWindow(0, 0, width, 300);
    RECT mdi{}, inner{}, outer{};
    ::GetClientRect(frame_->m_hWndMDIClient, &mdi);
    ::GetClientRect(second->m_hWnd, &inner);
    ::GetWindowRect(second->m_hWnd, &outer);
    POINT origin{0, 0};
    ::ClientToScreen(frame_->m_hWndMDIClient, &origin);
    EXPECT_EQ(inner.right, mdi.right) << width;
    EXPECT_EQ(inner.bottom, mdi.bottom) << width;
    EXPECT_LT(outer.top, origin.y) << width;
  }
  // Activating the other child keeps the maximised state and the merge.
  frame_->MDIActivate(child);
  EXPECT_TRUE(child->IsZoomed());
  EXPECT_EQ(GetSubMenu(shared, 0), GetSystemMenu(child->m_hWnd, FALSE));
  child->MDIRestore();
  EXPECT_EQ(GetMenuItemCount(shared), 4);
  // Closing both children brings back the frame's own menu.
  driver_.Answer(IDNO).Answer(IDNO);
  child->SendMessage(WM_CLOSE);
  EXPECT_EQ(frame_->MDIGetActive(), second);
  second->SendMessage(WM_CLOSE);
  EXPECT_EQ(frame_->MDIGetActive(), nullptr);
  EXPECT_EQ(GetMenu(frame_->m_hWnd), frameMenu);
  frame_->GetWindowText(title);
  EXPECT_EQ(title, "Demo");
}

// The keyboard is in the active child's view: after Ctrl+F6 (the next
// window), after the Window menu's choice, and when the frame is given it
// back (as a dialog that closes does).
TEST_F(Framework, TheKeyboardFollowsTheActiveChildsView) {
  frame_->ShowWindow(SW_SHOW);
  CMDIChildWnd* first = NewChild();
  CMDIChildWnd* second = NewChild();
  ASSERT_EQ(frame_->MDIGetActive(), second);
  HWND firstView = first->GetActiveView()->m_hWnd, secondView = second->GetActiveView()->m_hWnd;
  ::SendMessageA(frame_->m_hWndMDIClient, WM_MDINEXT, 0, 0);
  ASSERT_EQ(frame_->MDIGetActive(), first);
  EXPECT_EQ(::GetFocus(), firstView);
  ::SetFocus(frame_->m_hWnd);
  EXPECT_EQ(::GetFocus(), firstView);
  frame_->MDIActivate(second);
  EXPECT_EQ(::GetFocus(), secondView);
  ::SetFocus(frame_->m_hWndMDIClient);
  EXPECT_EQ(::GetFocus(), secondView);
}

// A child brought to the front without activation (as a window shown for
// another item is) covers the active one; a press into the active child,
// on its view or its caption, brings it back to the front.
TEST_F(Framework, APressBringsTheActiveChildInFrontOfOneRaisedOverIt) {
  frame_->ShowWindow(SW_SHOW);
  CMDIChildWnd* first = NewChild();
  CMDIChildWnd* second = NewChild();
  ASSERT_EQ(frame_->MDIGetActive(), second);
  HWND client = frame_->m_hWndMDIClient;
  for (bool caption : {false, true}) {
    SCOPED_TRACE(caption ? "caption" : "view");
    // The first child lower down, so that the active one shows its caption
    // and its view's top.
    ::SetWindowPos(first->m_hWnd, HWND_TOP, 0, 90, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(::GetWindow(client, GW_CHILD), first->m_hWnd);
    ASSERT_EQ(frame_->MDIGetActive(), second);
    MSG press{};
    if (caption) {
      RECT r;
      ::GetWindowRect(second->m_hWnd, &r);
      press = MSG{second->m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(r.left + 30, r.top + 8), 0, {}};
    } else {
      press = MSG{second->GetActiveView()->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), 0, {}};
    }
    ::DispatchMessageA(&press);
    EXPECT_EQ(::GetWindow(client, GW_CHILD), second->m_hWnd);
    EXPECT_EQ(frame_->MDIGetActive(), second);
    ::ReleaseCapture();
  }
}

TEST_F(Framework, CommandsRouteThroughViewDocumentFrameAndApplication) {
  CMDIChildWnd* child = NewChild();
  auto* view = static_cast<DemoView*>(child->GetActiveView());
  auto* doc = static_cast<DemoDoc*>(view->GetDocument());
  frame_->SendMessage(WM_COMMAND, ID_TOGGLE, 0);
  EXPECT_TRUE(view->toggled);
  frame_->SendMessage(WM_COMMAND, ID_DOC_ONLY, 0);
  EXPECT_EQ(doc->docCommands, 1);
  frame_->SendMessage(WM_COMMAND, ID_COLOR_FIRST + 2, 0);
  EXPECT_EQ(view->lastColor, ID_COLOR_FIRST + 2);
  // Disabled by its update handler: not run.
  frame_->SendMessage(WM_COMMAND, ID_COLOR_LAST, 0);
  EXPECT_EQ(view->lastColor, ID_COLOR_FIRST + 2);
  // An accelerator of the document type.
  platform::SetKeyState(VK_CONTROL, true);
  MSG key{view->m_hWnd, WM_KEYDOWN, 'T', 0, 0, {}};
  EXPECT_TRUE(app_->PreTranslateMessage(&key));
  platform::SetKeyState(VK_CONTROL, false);
  EXPECT_FALSE(view->toggled);

  // Keys an edit box uses itself stay with it; in the view they are the
  // frame's accelerators.
  HWND box = CreateWindowExA(0, "Edit", "text", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, view->m_hWnd, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(box);
  struct Key {
    const char* name;
    WPARAM vk;
    bool ctrl;
  } keys[] = {{"Ctrl+A", 'A', true}, {"Delete", VK_DELETE, false}};
  for (const Key& k : keys) {
    platform::SetKeyState(VK_CONTROL, k.ctrl);
    MSG inBox{box, WM_KEYDOWN, k.vk, 0, 0, {}}, inView{view->m_hWnd, WM_KEYDOWN, k.vk, 0, 0, {}};
    EXPECT_FALSE(app_->PreTranslateMessage(&inBox)) << k.name;
    EXPECT_EQ(doc->docCommands, 1) << k.name;
    EXPECT_TRUE(app_->PreTranslateMessage(&inView)) << k.name;
    EXPECT_EQ(doc->docCommands, 2) << k.name;
    doc->docCommands = 1;
  }
  platform::SetKeyState(VK_CONTROL, false);
  ::DestroyWindow(box);

  // Menu popups: checks and enables come from the update handlers; a command
  // nobody handles is grayed.
  HMENU edit = GetSubMenu(GetMenu(frame_->m_hWnd), 1);
  view->toggled = true;
  frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), 1);
  EXPECT_EQ(GetMenuState(edit, ID_TOGGLE, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_EQ(GetMenuState(edit, ID_DOC_ONLY, MF_BYCOMMAND), 0u);
  EXPECT_EQ(GetMenuState(edit, ID_GRAYED, MF_BYCOMMAND), MF_GRAYED);

  // Pop-up menus answered by the driver send their command.
  driver_.ChooseMenuCommand(ID_DOC_ONLY);
  CMenu::FromHandle(edit)->TrackPopupMenu(TPM_LEFTALIGN, 0, 0, frame_);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(doc->docCommands, 2);

  // Help requests reach the frame.
  frame_->SendMessage(WM_COMMANDHELP, 0, 77);
  EXPECT_EQ(frame_->helpRequests, std::vector<UINT>{77});
}

// Arranging windows needs a window: the Window menu's Cascade, Tile and
// Arrange Icons are grayed while no child is open.
TEST_F(Framework, WindowArrangingCommandsNeedAChild) {
  const UINT ids[] = {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT, ID_WINDOW_ARRANGE};
  HMENU window = CreatePopupMenu();
  for (UINT id : ids) AppendMenuA(window, MF_STRING, id, "Arrange");
  auto grayed = [&](UINT id) {
    frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(window), 2);
    return (GetMenuState(window, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
  };
  ASSERT_EQ(frame_->MDIGetActive(), nullptr);
  for (UINT id : ids) EXPECT_TRUE(grayed(id)) << id;
  ASSERT_NE(NewChild(), nullptr);
  for (UINT id : ids) EXPECT_FALSE(grayed(id)) << id;
  DestroyMenu(window);
}

TEST_F(Framework, SaveOpenRecentFilesAndSaveModified) {
  std::string path = TmpPath("demo.dmo");
  std::remove(path.c_str());  // left by an earlier run: a new file is saved
  CMDIChildWnd* child = NewChild();
  auto* doc = static_cast<DemoDoc*>(child->GetActiveDocument());
  doc->text = "stored text";
  doc->SetModifiedFlag();
  // Save through the Save As dialog.
  driver_.CommonDialog("save", {{"file", path}});
  frame_->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->GetTitle(), "demo.dmo");
  ASSERT_EQ(app_->m_pRecentFileList->GetSize(), 1);
  // Closing a modified document asks; Cancel keeps it.
  doc->SetModifiedFlag();
  driver_.Answer(IDCANCEL);
  child->SendMessage(WM_CLOSE);
  EXPECT_EQ(frame_->MDIGetActive(), child);
  EXPECT_EQ(driver_.boxes().back().text, "Save changes to demo.dmo?");
  driver_.Answer(IDNO);
  child->SendMessage(WM_CLOSE);
  EXPECT_EQ(frame_->MDIGetActive(), nullptr);

  // The recent-file menu lists the file; choosing it opens the document.
  HMENU file = GetSubMenu(GetMenu(frame_->m_hWnd), 0);
  frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  // Long paths keep their start and the file name within 30 characters.
  EXPECT_EQ(MenuText(file, 3), "&1 " + (path.size() > 30 ? path.substr(0, 18) + ".../demo.dmo" : path));
  frame_->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1, 0);
  ASSERT_TRUE(frame_->MDIGetActive());
  EXPECT_EQ(static_cast<DemoDoc*>(frame_->MDIGetActive()->GetActiveDocument())->text, "stored text");
  // A damaged file: a clear message and no document.
  std::ofstream(TmpPath("bad.dmo")) << "\xFF";
  size_t boxes = driver_.boxes().size();
  EXPECT_EQ(app_->OpenDocumentFile(TmpPath("bad.dmo").c_str()), nullptr);
  EXPECT_EQ(driver_.boxes().size(), boxes + 1);
}

TEST_F(Framework, CloseAllDocumentsFollowsDocumentsThatCloseOthers) {
  NewChild();
  NewChild();
  NewChild();
  POSITION t = app_->GetFirstDocTemplatePosition();
  CDocTemplate* docs = app_->GetNextDocTemplate(t);
  POSITION p = docs->GetFirstDocPosition();
  auto* first = static_cast<DemoDoc*>(docs->GetNextDoc(p));
  docs->GetNextDoc(p);
  first->closesWith = docs->GetNextDoc(p);  // the last one
  app_->CloseAllDocuments(FALSE);
  EXPECT_EQ(docs->GetFirstDocPosition(), nullptr);
}

// A document keeps its file by its full path: a relative name counts from
// the folder current when it is given, so a later Save writes the same file
// wherever the current folder is then. A ".." after a link is the link
// target's parent: it stays as written, or Save would go to another file.
TEST_F(Framework, RelativeNamesBecomeFullPathsAndSaveToTheSameFile) {
  const std::filesystem::path dir = std::filesystem::path(TmpPath("relative")).lexically_normal();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "sub/deep");
  std::filesystem::create_directory_symlink(dir / "sub", dir / "link");
  std::filesystem::create_directory_symlink(dir / "sub/deep", dir / "deeplink");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir / "sub");
  CMDIChildWnd* child = NewChild();
  auto* doc = static_cast<DemoDoc*>(child->GetActiveDocument());
  struct Case {
    std::string given;
    std::string full;
  };
  const Case cases[] = {{"a.dmo", dir / "sub/a.dmo"},
                        {".//./../link/./b.dmo", dir / "link/b.dmo"},
                        {"../sub/deep/../../c.dmo", dir / "c.dmo"},
                        {(dir / "x/../d.dmo").string(), dir / "x/../d.dmo"},
                        {"../deeplink/../f.dmo", dir / "deeplink/../f.dmo"},
                        {"../deeplink/../../g.dmo", dir / "deeplink/../../g.dmo"},
                        {"../link/deep/../h.dmo", dir / "link/h.dmo"}};
  for (const Case& c : cases) {
    doc->SetPathName(c.given.c_str(), FALSE);
    EXPECT_EQ(std::string(doc->GetPathName()), c.full) << c.given;
  }
  doc->SetPathName("", FALSE);
  EXPECT_EQ(std::string(doc->GetPathName()), "");
  // Written in sub (deeplink's parent is sub), and kept there.
  ASSERT_TRUE(doc->DoSave("../deeplink/../e.dmo"));
  EXPECT_EQ(doc->GetTitle(), "e.dmo");
  std::filesystem::current_path(dir);
  doc->text = "changed";
  EXPECT_TRUE(doc->DoFileSave());
  std::filesystem::current_path(before);
  EXPECT_TRUE(std::filesystem::exists(dir / "sub/e.dmo"));
  EXPECT_FALSE(std::filesystem::exists(dir / "e.dmo"));
  std::ifstream saved(dir / "sub/e.dmo");
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(saved), {}).find("changed"), std::string::npos);
}

// A save to a name chosen in the dialog that fails takes no file away: a
// file that was there before stays as it was, as does one written under the
// name while the save ran, and a save that made nothing fails as it is.
TEST_F(Framework, FailedSaveAsKeepsTheFileThatWasThere) {
  auto* doc = static_cast<DemoDoc*>(NewChild()->GetActiveDocument());
  const struct {
    const char* what;
    const char* before;  // null: no file of that name
    DemoDoc::Fail fail;
    const char* after;  // null: no file of that name
  } cases[] = {
      {"a file that was there", "kept", DemoDoc::Fail::kUntouched, "kept"},
      {"a file written meanwhile", nullptr, DemoDoc::Fail::kPartly, "partial"},
      {"a new name, nothing written", nullptr, DemoDoc::Fail::kUntouched, nullptr},
  };
  const std::string name = TmpPath("failed_save.dmo");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(name);
    if (c.before) std::ofstream(name) << c.before;
    doc->failSave = c.fail;
    driver_.CommonDialog("save", {{"file", name}});
    EXPECT_FALSE(doc->DoSave(nullptr));
    ASSERT_EQ(std::filesystem::exists(name), c.after != nullptr);
    if (c.after) {
      std::ifstream kept(name);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.after);
    }
  }
  std::filesystem::remove(name);
}

TEST_F(Framework, RunLoopIdlesAndQuitsWhenTheMainFrameCloses) {
  app_->closeOnIdle = true;
  EXPECT_EQ(app_->Run(), 0);
  EXPECT_EQ(app_->idleCalls, 2);
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
}

// An automation client's call comes on a timer tick, which starts no idle
// pass: a notebook it closes still gives its memory back once the queue is
// empty, not at the next key press or mouse move.
bool g_releaseStillWaiting = true;
TEST_F(Framework, RunLoopGivesBackMemoryFreedByATimersWork) {
  platform::ReleaseFreedMemory();
  static HWND frame = nullptr;
  static DemoApp* app = nullptr;
  frame = frame_->m_hWnd;
  app = app_.get();
  // The second tick is set by the first, so it cannot come before the
  // queue has been found empty.
  static TIMERPROC look = [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    g_releaseStillWaiting = platform::ReleaseFreedMemory();
    PostMessageA(frame, WM_CLOSE, 0, 0);
  };
  // The first tick waits for the idle pass the loop starts with to end.
  auto close = [](HWND, UINT, UINT_PTR id, DWORD) {
    if (app->idleCalls < 3) return;
    KillTimer(nullptr, id);
    platform::ReleaseFreedMemoryWhenIdle();
    SetTimer(nullptr, 0, 30, look);
  };
  ASSERT_NE(SetTimer(nullptr, 0, 1, close), 0u);
  EXPECT_EQ(app_->Run(), 0);
  EXPECT_FALSE(g_releaseStillWaiting);
}

TEST(RecentFileList, TwoCopiesKeepEachOthersFiles) {
  // Two copies read the list, open files and end one after the other.
  std::string saved = AfxGetProfileName();
  std::string ini = ::testing::TempDir() + "/recent_two_copies.INI";
  std::remove(ini.c_str());
  AfxSetProfileName(ini.c_str());
  AfxWriteProfileString("Recent File List", "File1", "/old/a.knb");
  AfxWriteProfileString("Recent File List", "File2", "/old/b.knb");
  CRecentFileList first(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4);
  CRecentFileList second(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4);
  first.ReadList();
  second.ReadList();
  first.Add("/one.knb");
  first.WriteList();
  second.Add("/two.knb");
  second.Remove(2);  // /old/b.knb went missing for the second copy
  second.WriteList();
  std::vector<std::string> got;
  for (int i = 1; i <= 4; ++i)
    got.push_back(AfxGetProfileString("Recent File List", ("File" + std::to_string(i)).c_str(), ""));
  EXPECT_EQ(got, (std::vector<std::string>{"/two.knb", "/old/a.knb", "/one.knb", ""}));
  std::remove(ini.c_str());
  AfxSetProfileName(saved.c_str());
}

TEST(RecentFileList, LongPathsShowTheirNameAndWholeCharacters) {
  const struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"/tmp/short.knb", "/tmp/short.knb"},
      {"/home/user/projects/data2/a.knb", "/home/user/projects/d.../a.knb"},
      // The cut would fall inside "ä": the folder stops before it.
      {"/tmp/xE/äöüäöüäöü/a.KNB", "/tmp/xE/äöüäöü.../a.KNB"},
      {"/tmp/a name of thirty or more characters.knb", "a name of thirty or more characters.knb"},
  };
  for (const auto& c : cases) {
    CRecentFileList list(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4);
    list.Add(c.path);
    CString shown;
    ASSERT_TRUE(list.GetDisplayName(shown, 0, nullptr, 0));
    EXPECT_EQ(shown, c.shown) << c.path;
  }
}

TEST(CommandLine, FlagsAndFiles) {
  struct Case {
    std::vector<const char*> argv;
    int command;
    const char* file;
  };
  const Case cases[] = {{{"p"}, CCommandLineInfo::FileNew, ""},
                        {{"p", "a.knb"}, CCommandLineInfo::FileOpen, "a.knb"},
                        {{"p", "/p", "a.knb"}, CCommandLineInfo::FilePrint, "a.knb"},
                        {{"p", "-Embedding"}, CCommandLineInfo::FileNothing, ""},
                        {{"p", "/Unregserver"}, CCommandLineInfo::AppUnregister, ""}};
  for (const auto& c : cases) {
    CWinApp app("x");
    app.SetCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_EQ(info.m_nShellCommand, c.command);
    EXPECT_EQ(info.m_strFileName, c.file);
  }
}

// A modal dialog with data exchange and range checks.
class OptionsDialog : public CDialog {
 public:
  OptionsDialog() : CDialog(kOptionsDialog) {}
  int iterations = 100;
  double tolerance = 1e-10;
  int weighted = 0;
  int method = 1;
  BOOL OnInitDialog() override {
    SendDlgItemMessage(1004, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Marquardt"));
    SendDlgItemMessage(1004, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Simplex"));
    return CDialog::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 1001, iterations);
    DDV_MinMaxInt(dx, iterations, 1, 1000);
    DDX_Text(dx, 1002, tolerance);
    DDV_MinMaxDouble(dx, tolerance, 0.0, 1.0);
    DDX_Check(dx, 1003, weighted);
    DDX_CBIndex(dx, 1004, method);
  }
};

TEST_F(Framework, ModalDialogExchangesAndChecksRanges) {
  OptionsDialog dlg;
  HWND shown = nullptr;
  driver_.Dialog("Options")
      .Call([&](HWND d) {
        shown = d;
        char buf[32];
        GetDlgItemTextA(d, 1001, buf, sizeof buf);
        EXPECT_STREQ(buf, "100");  // loaded from the member
      })
      .Set(1001, "5000")
      .Press(IDOK)  // refused: out of range
      .Set(1001, " 250 ")
      .Set(1002, "0.001")
      .Check(1003, true)
      .Set(1004, "Marquardt")
      .Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(frame_->enterIdle, 1);  // the owner heard the dialog wait
  EXPECT_EQ(dlg.iterations, 250);
  EXPECT_DOUBLE_EQ(dlg.tolerance, 0.001);
  EXPECT_EQ(dlg.weighted, 1);
  EXPECT_EQ(dlg.method, 0);
  ASSERT_FALSE(driver_.boxes().empty());
  EXPECT_EQ(driver_.boxes().back().text, "Please enter an integer between 1 and 1000.");
  // The dialog's message is its own: the keyboard comes back to it, not to
  // the main window that waits under it.
  EXPECT_EQ(driver_.boxes().back().owner, shown);

  // Not a number; Cancel leaves the members alone.
  OptionsDialog again;
  driver_.Dialog().Set(1002, "abc").Press(IDOK).Press(IDCANCEL);
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_EQ(driver_.boxes().back().text, "Please enter a number.");
  EXPECT_DOUBLE_EQ(again.tolerance, 1e-10);

  // A dialog whose resource does not exist.
  CDialog missing(9999);
  EXPECT_EQ(missing.DoModal(), -1);
}

// A dialog that its initialisation leaves in place is centred over its owner,
// kept whole on the screen; one that places itself stays where it went.
class PlacedDialog : public OptionsDialog {
 public:
  bool place = false;
  BOOL OnInitDialog() override {
    if (place) SetWindowPos(nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return OptionsDialog::OnInitDialog();
  }
};

TEST_F(Framework, DialogIsCentredOverItsOwnerOnTheScreen) {
  struct Case {
    RECT owner;
    bool place;
    const char* what;
  } cases[] = {{{200, 150, 800, 650}, false, "centred"},
               {{-500, -400, 100, 100}, false, "kept on the screen"},
               {{200, 150, 800, 650}, true, "placed by itself"}};
  for (const auto& c : cases) {
    frame_->MoveWindow(c.owner.left, c.owner.top, c.owner.right - c.owner.left, c.owner.bottom - c.owner.top);
    PlacedDialog dlg;
    dlg.place = c.place;
    RECT got{};
    driver_.Dialog("Options").Call([&](HWND d) { GetWindowRect(d, &got); }).Press(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.what;
    int w = got.right - got.left, h = got.bottom - got.top;
    POINT want{(c.owner.left + c.owner.right - w) / 2, (c.owner.top + c.owner.bottom - h) / 2};
    if (c.place) want = POINT{7, 9};
    want.x = std::max(LONG{0}, want.x);
    want.y = std::max(LONG{0}, want.y);
    EXPECT_EQ(got.left, want.x) << c.what;
    EXPECT_EQ(got.top, want.y) << c.what;
  }
}

class PageOne : public CPropertyPage {
 public:
  PageOne() : CPropertyPage(kPageOne) {}
  CString name = "first";
  int applied = 0, killed = 0;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 2001, name);
    DDV_MaxChars(dx, name, 8);
  }
  BOOL OnApply() override {
    ++applied;
    return CPropertyPage::OnApply();
  }
  BOOL OnKillActive() override {
    ++killed;
    return CPropertyPage::OnKillActive();
  }
};

class PageTwo : public CPropertyPage {
 public:
  PageTwo() : CPropertyPage(kPageTwo) {}
  int scale = 0;
  void DoDataExchange(CDataExchange* dx) override { DDX_Radio(dx, 2101, scale); }
};

TEST_F(Framework, PropertySheetPagesApplyAndKillActive) {
  PageOne one;
  PageTwo two;
  CPropertySheet sheet("Plot Options");
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  driver_.Dialog("Plot Options")
      .Set(2001, "far too long a name")
      .Page(1)  // refused: the first page's check fails
      .Set(2001, "curve")
      .Page(1)
      .Set(2102, "1")
      .Call([&](HWND d) {
        one.SetModified();
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, ID_APPLY_NOW)));
      })
      .Press(ID_APPLY_NOW)
      .Call([&](HWND d) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, ID_APPLY_NOW))); })
      .Press(IDOK);
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(one.name, "curve");
  EXPECT_EQ(two.scale, 1);
  EXPECT_EQ(one.applied, 2);  // Apply, then OK
  EXPECT_GE(one.killed, 2);
  EXPECT_EQ(driver_.boxes().back().text, "Enter no more than 8 characters.");

  // Close instead of Cancel after CancelToClose.
  PageOne again;
  CPropertySheet sheet2("Plot Options");
  sheet2.AddPage(&again);
  driver_.Dialog().Call([&](HWND d) {
    again.CancelToClose();
    char text[16];
    GetDlgItemTextA(d, IDOK, text, sizeof text);
    EXPECT_STREQ(text, "Close");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDCANCEL)));
  });
  EXPECT_EQ(sheet2.DoModal(), IDOK);
}

TEST(CommonDialogs, ScriptedAndDefaultAnswers) {
  platform::ScriptedUiDriver driver;
  platform::ScopedUiDriver scope(driver);
  struct Hooked : CFileDialog {
    Hooked() : CFileDialog(TRUE, "txt", nullptr, OFN_HIDEREADONLY, "Text (*.txt)|*.txt|Data (*.dat)|*.dat||") {}
    int refusals = 0;
    UINT typeSeen = 99;
    BOOL OnFileNameOK() override { return GetFileTitle() == "no" ? (++refusals, TRUE) : FALSE; }
    void OnLBSelChangedNotify(UINT id, UINT current, UINT) override {
      if (id == kFileTypeList) typeSeen = current;
    }
  } open;
  driver.CommonDialog("open", {{"file", "/tmp/no"}}).CommonDialog("open", {{"file", "/tmp/yes"}, {"type", "2"}});
  EXPECT_EQ(open.DoModal(), IDOK);
  EXPECT_EQ(open.refusals, 1);
  EXPECT_EQ(open.GetPathName(), "/tmp/yes.dat") << "the chosen type's extension";
  EXPECT_EQ(open.typeSeen, 1u);
  EXPECT_EQ(driver.commonDialogs()[0].fields.at("filter"), "Text (*.txt)|*.txt|Data (*.dat)|*.dat|");
  CFileDialog unnamed(FALSE);
  EXPECT_EQ(unnamed.DoModal(), IDCANCEL);  // nothing to save to

  CColorDialog color(RGB(1, 2, 3));
  driver.CommonDialog("color", {{"color", std::to_string(RGB(10, 20, 30))}, {"custom3", "255"}});
  EXPECT_EQ(color.DoModal(), IDOK);
  EXPECT_EQ(color.GetColor(), RGB(10, 20, 30));
  EXPECT_EQ(CColorDialog::GetSavedCustomColors()[3], 255u);
  CPrintDialog print(FALSE, PD_ALLPAGES);
  print.m_nMaxPage = 5;
  driver.CommonDialog("print", {{"from", "2"}, {"to", "9"}});
  EXPECT_EQ(print.DoModal(), IDCANCEL);  // past the last page
  driver.CommonDialog("print", {{"from", "2"}, {"to", "65535"}});
  EXPECT_EQ(print.DoModal(), IDOK) << "no last page given: to the end";
  EXPECT_EQ(print.GetToPage(), 5);
}

// A name the chosen folder cannot take is refused with a message and the
// dialog comes back for another choice; the caller sees only the good name.
TEST(CommonDialogs, ANameInAFolderThatCannotTakeItKeepsTheDialog) {
  platform::ScriptedUiDriver driver;
  platform::ScopedUiDriver scope(driver);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("afx-folders-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "locked");
  std::ofstream(dir / "plain") << "x";
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const std::string good = (dir / "good.KNB").string();
  const char* missing = "Path does not exist.\nPlease verify the correct path was given.";
  const char* locked = "Access denied: no file can be made in this folder.\nPlease choose another folder.";
  struct Case {
    const char* what;
    std::string file;
    DWORD flags;
    const char* says;  // empty: the name is taken at once
  } cases[] = {
      {"missing folder", (dir / "nosuchdir/x.KNB").string(), OFN_PATHMUSTEXIST, missing},
      {"a file as the folder", (dir / "plain/x.KNB").string(), OFN_PATHMUSTEXIST, missing},
      {"missing folder, no check asked", (dir / "nosuchdir/x.KNB").string(), 0, ""},
      {"bare name: the current folder", "x.KNB", OFN_PATHMUSTEXIST, ""},
      {"folder that takes no file", (dir / "locked/x.KNB").string(), 0,
       geteuid() == 0 ? "" : locked},  // the superuser writes anywhere
      {"no write test asked", (dir / "locked/x.KNB").string(), OFN_NOTESTFILECREATE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    driver.Clear();
    CFileDialog dialog(FALSE, "KNB", nullptr, OFN_HIDEREADONLY | c.flags, "Notebook (*.KNB)|*.KNB||");
    driver.CommonDialog("save", {{"file", c.file}}).CommonDialog("save", {{"file", good}});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    if (*c.says) {
      ASSERT_EQ(driver.boxes().size(), 1u);
      EXPECT_EQ(driver.boxes()[0].text, c.file + "\n" + c.says);
      EXPECT_EQ(driver.commonDialogs().size(), 2u);
      EXPECT_EQ(dialog.GetPathName(), good);
    } else {
      EXPECT_TRUE(driver.boxes().empty());
      EXPECT_EQ(dialog.GetPathName(), c.file);
    }
  }
  // A refused name comes back as typed, for the user to correct; Cancel
  // then saves nothing. Opening, a name that is not there is refused too.
  for (const Case& c : cases) {
    if (!*c.says) continue;
    SCOPED_TRACE(c.what);
    driver.Clear();
    CFileDialog dialog(FALSE, "KNB", "first.KNB", OFN_HIDEREADONLY | c.flags, "Notebook (*.KNB)|*.KNB||");
    driver.CommonDialog("save", {{"file", c.file}}).CommonDialog("save", {}, false);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(driver.boxes().size(), 1u);
    ASSERT_EQ(driver.commonDialogs().size(), 2u);
    EXPECT_EQ(driver.commonDialogs()[1].fields.at("file"), c.file);
  }
  driver.Clear();
  const std::string absent = (dir / "absent").string();
  CFileDialog open(TRUE, "KNB", "first.KNB", OFN_FILEMUSTEXIST, "Notebook (*.KNB)|*.KNB||");
  driver.CommonDialog("open", {{"file", absent}}).CommonDialog("open", {}, false);
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  ASSERT_EQ(driver.boxes().size(), 1u);
  EXPECT_EQ(driver.boxes()[0].text, absent + ".KNB\nFile not found.\nPlease verify the correct file name was given.");
  ASSERT_EQ(driver.commonDialogs().size(), 2u);
  EXPECT_EQ(driver.commonDialogs()[1].fields.at("file"), absent);
  fs::permissions(dir / "locked", fs::perms::owner_all);
  fs::remove_all(dir);
}

// A name longer than the dialog's buffer holds (with the extension the
// dialog adds) is refused, not cut short, and comes back as typed.
TEST(CommonDialogs, ANameTooLongIsRefusedAndOfferedAgainAsTyped) {
  platform::ScriptedUiDriver driver;
  platform::ScopedUiDriver scope(driver);
  const std::string folder = "/tmp/";
  const struct {
    size_t length;  // of the whole name, with ".KNB"
    bool taken;
  } cases[] = {{MAX_PATH - 1, true}, {MAX_PATH, false}, {MAX_PATH + 40, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    driver.Clear();
    const std::string typed = folder + std::string(c.length - folder.size() - 4, 'n');
    CFileDialog dialog(FALSE, "KNB", nullptr, OFN_HIDEREADONLY, "Notebook (*.KNB)|*.KNB||");
    driver.CommonDialog("save", {{"file", typed}}).CommonDialog("save", {}, false);
    if (c.taken) {
      EXPECT_EQ(dialog.DoModal(), IDOK);
      EXPECT_EQ(dialog.GetPathName(), typed + ".KNB");
      EXPECT_TRUE(driver.boxes().empty());
      continue;
    }
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].text, typed + ".KNB\nThe file name is too long.\n"
                                              "Please choose a name of at most 259 characters.");
    ASSERT_EQ(driver.commonDialogs().size(), 2u);
    EXPECT_EQ(driver.commonDialogs()[1].fields.at("file"), typed);
  }
}

TEST(CommonDialogs, StructureFormsRunThroughTheSameDialogs) {
  platform::ScriptedUiDriver driver;
  platform::ScopedUiDriver scope(driver);
  char file[32] = "start";
  OPENFILENAMEA ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = "txt";
  ofn.lpstrFilter = "Text\0*.txt\0";
  driver.CommonDialog("save", {{"file", "/tmp/chosen"}});
  ASSERT_TRUE(GetSaveFileNameA(&ofn));
  EXPECT_STREQ(file, "/tmp/chosen.txt");
  EXPECT_EQ(ofn.nFileOffset, 5);
  EXPECT_EQ(ofn.nFileExtension, 12);
  driver.CommonDialog("open", {{"file", "/tmp/a-name-longer-than-the-room-given"}});
  EXPECT_FALSE(GetOpenFileNameA(&ofn)) << "no room for the name";
  EXPECT_STREQ(file, "/tmp/chosen.txt");

  COLORREF custom[16] = {};
  custom[2] = RGB(1, 2, 3);
  CHOOSECOLORA cc{sizeof cc, nullptr, nullptr, RGB(9, 9, 9), custom, CC_RGBINIT, 0, nullptr, nullptr};
  driver.CommonDialog("color", {{"color", std::to_string(RGB(40, 50, 60))}, {"custom5", "77"}});
  ASSERT_TRUE(ChooseColorA(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(40, 50, 60));
  EXPECT_EQ(custom[5], 77u);
  EXPECT_EQ(driver.commonDialogs().back().fields.at("custom2"), std::to_string(RGB(1, 2, 3)));
  EXPECT_NE(CColorDialog::GetSavedCustomColors()[5], 77u) << "the process's list is not the caller's";

  LOGFONTA lf{};
  lf.lfHeight = -16;  // 12 points
  lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_INITTOLOGFONTSTRUCT;
  driver.CommonDialog("font", {{"size", "9"}, {"weight", "700"}});
  ASSERT_TRUE(ChooseFontA(&cf));
  EXPECT_EQ(driver.commonDialogs().back().fields.count("face"), 1u);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  EXPECT_EQ(lf.lfHeight, -12);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(cf.iPointSize, 90);

  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDC | PD_NOSELECTION;
  pd.nMinPage = 1;
  pd.nMaxPage = 4;
  driver.CommonDialog("print", {{"from", "2"}, {"to", "3"}});
  ASSERT_TRUE(PrintDlgA(&pd));
  EXPECT_EQ(pd.nFromPage, 2);
  EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
  ASSERT_NE(pd.hDC, nullptr);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 600);
  DeleteDC(pd.hDC);
  ASSERT_NE(pd.hDevMode, nullptr);
  GlobalFree(pd.hDevMode);

  PAGESETUPDLGA psd{};
  psd.lStructSize = sizeof psd;
  psd.Flags = PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS;
  psd.rtMargin = RECT{2540, 2540, 2540, 2540};
  driver.CommonDialog("pagesetup", {{"paper", "A4"}});
  ASSERT_TRUE(PageSetupDlgA(&psd));
  EXPECT_EQ(driver.commonDialogs().back().fields.at("margins"), "1000,1000,1000,1000");
  EXPECT_EQ(psd.ptPaperSize.x, 21000);
  EXPECT_EQ(psd.rtMargin.left, 2540);
}

}  // namespace

// Pictures of the demonstration, compared with the kept references. With
// VENNORA_UPDATE_PICTURES set the references are written instead.
namespace {

long DifferentPixels(const std::string& a, const std::string& b) {
  std::string out = TmpPath("compare.txt");
  std::string cmd = "compare -metric AE -fuzz 10% '" + a + "' '" + b + "' null: 2> '" + out + "'";
  int rc = std::system(cmd.c_str());
  if (rc == -1) return -1;
  std::ifstream in(out);
  long n = -1;
  return in >> n ? n : -1;  // not a count: compare could not read a picture
}

void CheckPicture(HWND hwnd, const char* name) {
  std::string shot = TmpPath((std::string(name) + ".png").c_str());
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(hwnd, shot, &error)) << error;
  std::string reference = std::string(VENNORA_SOURCE_DIR) + "/tests/afx/pictures/" + name + ".png";
  if (std::getenv("VENNORA_UPDATE_PICTURES")) {
    std::system(("cp '" + shot + "' '" + reference + "'").c_str());
    return;
  }
  ASSERT_TRUE(std::ifstream(reference).good()) << "no reference picture " << reference;
  RECT r;
  GetWindowRect(hwnd, &r);
  long allowed = (r.right - r.left) * (r.bottom - r.top) / 100;  // text may shift a little between font builds
  long differing = DifferentPixels(shot, reference);
  EXPECT_GE(differing, 0) << "cannot compare " << shot << " with " << reference;
  EXPECT_LE(differing, allowed) << shot << " differs from " << reference;
}

TEST_F(Framework, PicturesOfFrameDialogAndSheet) {
  frame_->MoveWindow(0, 0, 480, 320);
  CMDIChildWnd* child = NewChild();
  ASSERT_TRUE(child);
  child->MoveWindow(20, 20, 300, 180);
  CheckPicture(frame_->m_hWnd, "mdi_frame");

  OptionsDialog dlg;
  driver_.Dialog().Set(1001, "250").Check(1003, true).Set(1004, "Simplex").Call([](HWND d) {
    CheckPicture(d, "options_dialog");
  }).Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);

  PageOne one;
  PageTwo two;
  CPropertySheet sheet("Plot Options");
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  driver_.Dialog()
      .Page(1)
      .Set(2102, "1")
      .Call([](HWND d) { CheckPicture(d, "property_sheet"); })
      .Call([&sheet](HWND d) {
        // Another page: the tab row is drawn again, not only the page.
        HWND tabs = sheet.GetTabControl();
        ASSERT_TRUE(tabs);
        ::ValidateRect(tabs, nullptr);
        ::SendMessageA(d, PSM_SETCURSEL, 0, 0);
        RECT dirty{};
        ASSERT_TRUE(::GetUpdateRect(tabs, &dirty, FALSE));
        RECT tabTop{0, 0, 0, 8};
        ::MapDialogRect(d, &tabTop);
        EXPECT_LE(dirty.top, tabTop.bottom);
      })
      .Press(IDCANCEL);
  sheet.DoModal();
}

}  // namespace

namespace {

TEST(ControlWrappers, ListComboAndEdit) {
  AfxWinInit();
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_OVERLAPPED, 0, 0, 200, 200, nullptr, nullptr));
  CListBox list;
  ASSERT_TRUE(list.Create(LBS_SORT, RECT{0, 0, 100, 100}, &parent, 5));
  list.AddString("pear");
  list.AddString("apple");
  CString text;
  EXPECT_EQ(list.GetText(0, text), 5);
  EXPECT_EQ(text, "apple");
  EXPECT_EQ(list.GetText(7, text), LB_ERR);
  CComboBox combo;
  ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST, RECT{0, 0, 100, 100}, &parent, 6));
  combo.AddString("one");
  combo.SetItemData(0, 42);
  EXPECT_EQ(combo.SelectString(-1, "o"), 0);
  EXPECT_EQ(combo.GetItemData(0), 42u);
  combo.GetWindowText(text);
  EXPECT_EQ(text, "one");
  CEdit edit;
  ASSERT_TRUE(edit.Create(ES_MULTILINE, RECT{0, 0, 100, 100}, &parent, 7));
  edit.SetWindowText("first\r\nsecond");
  char line[16] = {};
  EXPECT_EQ(edit.GetLine(1, line, sizeof line), 6);
  EXPECT_EQ(std::string(line, 6), "second");
  parent.DestroyWindow();  // the controls go with it
  EXPECT_EQ(list.m_hWnd, nullptr);
}

}  // namespace

namespace {

class DemoForm : public CFormView {
  DECLARE_DYNCREATE(DemoForm)
 public:
  DemoForm() : CFormView(kPageOne) {}
  CString name = "form text";
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 2001, name); }
};
IMPLEMENT_DYNCREATE(DemoForm, CFormView)

TEST_F(Framework, FormViewShowsItsDialogControls) {
  auto* forms = new CMultiDocTemplate(kDocType, RUNTIME_CLASS(DemoDoc), RUNTIME_CLASS(DemoChild), RUNTIME_CLASS(DemoForm));
  app_->AddDocTemplate(forms);
  CDocument* doc = forms->OpenDocumentFile(nullptr);
  ASSERT_TRUE(doc);
  CMDIChildWnd* child = frame_->MDIGetActive();
  ASSERT_TRUE(child);
  auto* form = static_cast<DemoForm*>(child->GetActiveView());
  ASSERT_TRUE(form && form->IsKindOf(RUNTIME_CLASS(DemoForm)));
  EXPECT_EQ(form->GetParent()->m_hWnd, child->m_hWnd);
  EXPECT_TRUE(form->GetStyle() & WS_CHILD);
  CString text;
  form->GetDlgItemText(2001, text);
  EXPECT_EQ(text, "form text");  // the initial update loaded the member
  EXPECT_EQ(doc->GetFirstViewPosition() != nullptr, true);
}

}  // namespace

namespace {

// A driver that looks at the window while a drop-down is open.
class WatchingDriver : public platform::ScriptedUiDriver {
 public:
  std::function<void(const platform::PopupMenuRecord&)> during;
  UINT TrackPopupMenu(platform::PopupMenuRecord& menu) override {
    if (during) during(menu);
    return ScriptedUiDriver::TrackPopupMenu(menu);
  }
};

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

LPARAM ScreenPointOf(HWND hwnd, const RECT& r) {
  platform::NonClientLayout l;
  platform::GetNonClientLayout(hwnd, &l);
  POINT p{(r.left + r.right) / 2 - l.client.left, (r.top + r.bottom) / 2 - l.client.top};
  ClientToScreen(hwnd, &p);
  return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

RECT BarItem(HWND hwnd, int position) {
  platform::NonClientLayout l;
  platform::GetNonClientLayout(hwnd, &l);
  for (const auto& item : l.menuItems)
    if (item.position == position) return item.rect;
  return RECT{};
}

TEST_F(Framework, MenuBarOpensItsDropDownsByMouseAndKeyboard) {
  WatchingDriver driver;
  platform::ScopedUiDriver scope(driver);
  frame_->MoveWindow(0, 0, 480, 320);
  CMDIChildWnd* child = NewChild();
  ASSERT_TRUE(child);
  auto* view = static_cast<DemoView*>(child->GetActiveView());
  child->MDIMaximize();
  HWND f = frame_->m_hWnd;
  HMENU bar = GetMenu(f);
  // The maximised child's system menu comes first, its buttons last.
  ASSERT_EQ(GetMenuItemCount(bar), 8);
  ASSERT_EQ(MenuText(bar, 2), "&Edit");

  // A click on "Edit" opens it highlighted; the command chosen comes back
  // through the message queue and the frame's routing.
  bool highlighted = false;
  driver.during = [&](const platform::PopupMenuRecord& menu) {
    highlighted = GetMenuState(bar, 2, MF_BYPOSITION) & MF_HILITE;
    EXPECT_EQ(menu.menu, GetSubMenu(bar, 2));
    CheckPicture(f, "menu_open");
  };
  driver.ChooseMenuCommand(ID_TOGGLE);
  LPARAM at = ScreenPointOf(f, BarItem(f, 2));
  EXPECT_EQ(SendMessageA(f, WM_NCHITTEST, 0, at), HTMENU);
  SendMessageA(f, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTMENU), at);
  EXPECT_TRUE(highlighted);
  EXPECT_FALSE(GetMenuState(bar, 2, MF_BYPOSITION) & MF_HILITE);
  Pump();
  EXPECT_TRUE(view->toggled);
  // The update handlers ran as the drop-down opened.
  EXPECT_EQ(GetMenuState(bar, ID_TOGGLE, MF_BYCOMMAND) & MF_CHECKED, 0u);
  driver.during = nullptr;

  // Alt+E from the view, F10 for the first drop-down, an unknown letter beeps.
  driver.ChooseMenuCommand(ID_TOGGLE);
  SendMessageA(view->m_hWnd, WM_SYSCHAR, 'e', 0);
  Pump();
  EXPECT_FALSE(view->toggled);
  EXPECT_EQ(driver.popupMenus().back().menu, GetSubMenu(bar, 2));
  SendMessageA(view->m_hWnd, WM_SYSKEYDOWN, VK_F10, 0);
  EXPECT_EQ(driver.popupMenus().back().menu, GetSubMenu(bar, 1));
  size_t beeps = driver.beeps().size();
  SendMessageA(view->m_hWnd, WM_SYSCHAR, 'q', 0);
  EXPECT_EQ(driver.beeps().size(), beeps + 1);

  // The merged close button closes the child.
  int last = GetMenuItemCount(bar) - 1;
  ASSERT_EQ(GetMenuItemID(bar, last), SC_CLOSE);
  SendMessageA(f, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTMENU), ScreenPointOf(f, BarItem(f, last)));
  Pump();
  EXPECT_EQ(frame_->MDIGetActive(), nullptr);
}

}  // namespace

namespace {


TEST_F(Framework, TheStatusLineShowsTheHighlightedMenuItemsPrompt) {
  WatchingDriver driver;
  platform::ScopedUiDriver scope(driver);
  CStatusBar status;
  ASSERT_TRUE(status.Create(frame_));
  const UINT panes[] = {ID_SEPARATOR};
  status.SetIndicators(panes, 1);
  // A new status line starts with the idle message, before any menu opened.
  EXPECT_EQ(status.GetPaneText(0), "Ready");
  ASSERT_TRUE(NewChild());
  HWND f = frame_->m_hWnd;
  HMENU bar = GetMenu(f);
  ASSERT_EQ(MenuText(bar, 1), "&Edit");
  // Each highlight as the user moves through "Edit": a command's prompt is
  // its string up to the newline; a command without a string and a
  // sub-menu leave the line empty.
  std::vector<std::string> shown;
  driver.during = [&](const platform::PopupMenuRecord& menu) {
    EXPECT_EQ(menu.owner, f);
    for (auto [m, position] : {std::pair{menu.menu, 0}, {menu.menu, 1}, {bar, 0}, {menu.menu, 0}}) {
      platform::MenuItemHighlighted(menu.owner, m, position);
      shown.emplace_back(status.GetPaneText(0));
    }
  };
  SendMessageA(f, WM_SYSCHAR, 'e', 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"Turns the toggle on or off", "", "", "Turns the toggle on or off"}));
  // The menu closed: the idle message again.
  EXPECT_EQ(status.GetPaneText(0), "Ready");
}

TEST_F(Framework, SystemMenusOfferWhatTheWindowCanDoAndPromptInTheStatusLine) {
  WatchingDriver driver;
  platform::ScopedUiDriver scope(driver);
  frame_->MoveWindow(0, 0, 480, 320);
  CStatusBar status;
  ASSERT_TRUE(status.Create(frame_));
  const UINT panes[] = {ID_SEPARATOR};
  status.SetIndicators(panes, 1);
  CMDIChildWnd* child = NewChild();
  ASSERT_TRUE(child);
  HWND f = frame_->m_hWnd;
  // As a system menu opens: its enabled commands, and the main window's
  // status line as each item is highlighted.
  std::vector<UINT> enabled;
  std::vector<std::string> prompts;
  driver.during = [&](const platform::PopupMenuRecord& menu) {
    enabled.clear();
    prompts.clear();
    for (int i = 0; i < GetMenuItemCount(menu.menu); ++i) {
      UINT id = GetMenuItemID(menu.menu, i);
      if (id == 0) continue;
      if (!(GetMenuState(menu.menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)))
        enabled.push_back(id);
      platform::MenuItemHighlighted(menu.owner, menu.menu, i);
      prompts.emplace_back(status.GetPaneText(0));
    }
  };
  const std::vector<std::string> expectedPrompts{
      "Restores the window to its normal size", "Changes the position of the window",
      "Changes the size of the window",         "Reduces the window to an icon",
      "Enlarges the window to full size",       "Closes the window"};
  // The main window, neither maximised nor minimised (Alt+Space).
  SendMessageA(f, WM_SYSCHAR, ' ', 0);
  EXPECT_EQ(enabled, (std::vector<UINT>{SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}));
  EXPECT_EQ(prompts, expectedPrompts);
  // The document window's own system menu: its prompts reach the main
  // window's status line too.
  enabled.clear();
  child->SendMessage(WM_NCLBUTTONDOWN, HTSYSMENU, 0);
  EXPECT_EQ(enabled, (std::vector<UINT>{SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}));
  EXPECT_EQ(prompts, expectedPrompts);
  // Maximised, its system menu leads the menu bar: Restore, Minimize and
  // Close only.
  child->MDIMaximize();
  enabled.clear();
  SendMessageA(f, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTMENU), ScreenPointOf(f, BarItem(f, 0)));
  EXPECT_EQ(enabled, (std::vector<UINT>{SC_RESTORE, SC_MINIMIZE, SC_CLOSE}));
  EXPECT_EQ(prompts, expectedPrompts);
  // Restored again, the same menu offers Move, Size and Maximize again.
  child->MDIRestore();
  enabled.clear();
  child->SendMessage(WM_NCLBUTTONDOWN, HTSYSMENU, 0);
  EXPECT_EQ(enabled, (std::vector<UINT>{SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}));
  EXPECT_EQ(status.GetPaneText(0), "Ready");
}
TEST_F(Framework, FileNewAsksWhichTypeWhenThereAreSeveral) {
  constexpr UINT kGraphType = 130;
  app_->AddDocTemplate(new CMultiDocTemplate(kGraphType, RUNTIME_CLASS(DemoDoc), RUNTIME_CLASS(DemoChild), RUNTIME_CLASS(DemoView)));
  auto newTitle = [&]() -> std::string {
    CMDIChildWnd* before = frame_->MDIGetActive();
    frame_->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    CMDIChildWnd* child = frame_->MDIGetActive();
    if (!child || child == before) return "";
    CString title;
    child->GetWindowText(title);
    return title.str();
  };
  driver_.CommonDialog("newtype", {{"type", "Graph"}});
  EXPECT_EQ(newTitle(), "Graph1");
  EXPECT_EQ(driver_.commonDialogs().back().fields.at("types"), "Sheet\nGraph\n");
  driver_.CommonDialog("newtype", {{"type", "#0"}});
  EXPECT_EQ(newTitle(), "Sheet1");
  driver_.CommonDialog("newtype", {}, false);
  EXPECT_EQ(newTitle(), "");
  driver_.CommonDialog("newtype", {{"type", "Chart"}});
  EXPECT_EQ(newTitle(), "");
  EXPECT_EQ(newTitle(), "Sheet2") << "unscripted: the first type";
}

}  // namespace
