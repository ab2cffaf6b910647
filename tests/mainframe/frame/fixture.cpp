/*
 * Runs a small MDI application around the main frame for each test, with its settings in an INI
 * file named after the test. SetUp points the settings code and the framework's profile at that
 * file, then calls Start, which builds a FrameApp whose InitInstance adds the document template,
 * loads the frame, creates its bars and restores its placement. Close sends WM_CLOSE as a user
 * would and takes the application down, so Restart, a Close followed by a Start, shows what the
 * settings file carries over. A test that plants settings has to do so between Close and Start.
 */
#include "fixture.h"

#include <fstream>
#include <sstream>

#include "foundation/SharedControlStrings.h"

namespace frametest {

std::string TmpPath(const std::string& name) {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  std::string folder = dir ? dir : "/tmp/mainframe_tests";
  std::filesystem::create_directories(folder);
  return folder + "/" + name;
}

std::string IniText() {
  char path[600] = "";
  GetIniFilePath(path, sizeof path);
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

IMPLEMENT_DYNCREATE(SheetDoc, CDocument)
IMPLEMENT_DYNCREATE(SheetView, CView)
IMPLEMENT_DYNCREATE(SheetChild, CMDIChildWnd)

void SheetView::OnDraw(CDC* dc) {
  dc->SelectStockObject(DEFAULT_GUI_FONT);
  for (int row = 0; row < 8; ++row) {
    dc->MoveTo(0, 18 * (row + 1));
    dc->LineTo(400, 18 * (row + 1));
  }
  dc->MoveTo(60, 0);
  dc->LineTo(60, 200);
  dc->TextOut(70, 2, CString("1-x"));
}

BEGIN_MESSAGE_MAP(FrameApp, CWinApp)
ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
END_MESSAGE_MAP()

BOOL FrameApp::InitInstance() {
  // Static because a test may start several applications in one process, while the module's
  // resources need registering once.
  static bool registered = false;
  if (!registered) {
    RegisterMainFrameResources(GetModuleHandleA(nullptr));
    RegisterFrameTestResources(GetModuleHandleA(nullptr));
    RegisterSharedControlStrings(GetModuleHandleA(nullptr));  // the colour and thickness combos' names
    registered = true;
  }
  AddDocTemplate(new CMultiDocTemplate(130, RUNTIME_CLASS(SheetDoc), RUNTIME_CLASS(SheetChild), RUNTIME_CLASS(SheetView)));
  auto* frame = new KMainFrame;
  if (!frame->LoadFrame(IDR_MAINFRAME_MENU, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) return FALSE;
  m_pMainWnd = frame;
  if (frame->CreateBars() != 0) return FALSE;
  frame->RestoreWindowPlacement();
  return TRUE;
}

void FrameTest::SetUp() {
  scope_ = std::make_unique<platform::ScopedUiDriver>(driver_);
  ini_ = TmpPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".INI");
  std::filesystem::remove(ini_);
  // The first call only settles the default location.
  SetIniFilePath(nullptr);
  SetIniFilePath(ini_.c_str());
  AfxSetProfileName(ini_.c_str());
  Start();
}

void FrameTest::Start() {
  MSG m;
  // Empties the queue, so that messages left by an earlier application do not reach the new one.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  app_ = std::make_unique<FrameApp>();
  const char* argv[] = {"vennora"};
  app_->SetCommandLine(1, argv);
  AfxWinInit();
  ASSERT_TRUE(app_->InitInstance());
}

void FrameTest::Close() {
  if (app_ && app_->m_pMainWnd) {
    // Queues No for up to three questions, so that closing does not wait for a person.
    driver_.Answer(IDNO).Answer(IDNO).Answer(IDNO);
    app_->m_pMainWnd->SendMessage(WM_CLOSE);
  }
  if (app_) {
    // The framework clears this pointer when the main window is destroyed, so a refused close
    // shows up here.
    EXPECT_EQ(app_->m_pMainWnd, nullptr);
    app_->ExitInstance();
    app_.reset();
  }
  AfxDeleteTempMaps();
}

void FrameTest::Restart() {
  Close();
  Start();
}

void FrameTest::TearDown() { Close(); }

CMDIChildWnd* FrameTest::NewChild() {
  frame()->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
  return frame()->MDIGetActive();
}

}  // namespace frametest
