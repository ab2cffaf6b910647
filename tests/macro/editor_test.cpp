// The macro editor window: a macro typed into its view (undo, redo, find),
// saved with the notebook and read back; runs from the editor and from
// outside against an application object from the global objects' provider;
// New Procedure; printing to PDF; closing refused while the macro is paused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include <cairo.h>

#include "foundation/Settings.h"
#include "macro/KMacroDialogs.h"
#include "macro/KMacroDocItem.h"
#include "macro/KMacroDocItemView.h"
#include "macro/MacroCommands.h"
#include "notebook/KNBSummaryInfo.h"
#include "macro/MacroRun.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/afx/afxwin.h"
#include "platform/controls/paint.h"
#include "platform/gdi/gdi.h"
#include "platform/core/uidriver.h"
#include "platform/oleaut/dispatch.h"
#include "storage_test_util.h"

namespace {

using namespace storage_test;
namespace fs = std::filesystem;

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp("Vennora") {}
};

// An application object with one property.
class Answering final : public platform::DispatchObject {
 public:
  Answering() {
    Members({{"Answer", 1, platform::MemberKind::Property, {}, 0, [this](platform::DispatchCall& call, VARIANT* r) {
                if (call.value) {
                  VARIANT v;
                  VariantInit(&v);
                  VariantChangeType(&v, call.value, 0, VT_I4);
                  answer = v.lVal;
                  if (onSet) onSet();
                } else {
                  *r = platform::MakeLong(answer);
                }
              }}});
  }
  LONG answer = 0;
  std::function<void()> onSet;  // what setting it does besides
};

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class MacroEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    app_ = std::make_unique<TestApp>();
    AfxWinInit();
    RegisterMacroItems();
    SetMacroTypeLibraryFolder(fs::path(VENNORA_TYPELIB_FILE).parent_path().string());
    WriteIniInt("Macro Preferences", "RequireDefinitions", 1, 1);
    main_ = new CMDIFrameWnd;
    ASSERT_TRUE(main_->LoadFrame(128));
    app_->m_pMainWnd = main_;
    main_->MoveWindow(0, 0, 800, 600);
    main_->ShowWindow(SW_SHOWNORMAL);
    template_ = new CMultiDocTemplate(KMacroDocItemView::kTemplate, RUNTIME_CLASS(CDocument),
                                      RUNTIME_CLASS(KMacroFrame), RUNTIME_CLASS(KMacroDocItemView));
    KMacroDocItem::SetDocTemplate(template_);
    doc_ = new KNotebookDoc;
    doc_->m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc_->OnNewDocument());
    app_object_ = new Answering;
    SetMacroGlobalObjects([this](const std::string& name) -> IDispatch* {
      if (!name.empty() && name != "Application") return nullptr;
      app_object_->AddRef();
      return app_object_;
    });
  }
  void TearDown() override {
    SetMacroGlobalObjects(nullptr);
    SetMacroTypeLibraryFolder("");
    doc_->CloseItems(FALSE, TRUE, TRUE);
    delete doc_;
    app_object_->Release();
    KMacroDocItem::SetDocTemplate(nullptr);
    KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
    if (app_->m_pMainWnd) app_->m_pMainWnd->DestroyWindow();
    delete template_;
    app_.reset();
    AfxDeleteTempMaps();
  }
  // A new macro, saved and closed, holding `body` as Main.
  void AddMacro(const char* name, const std::string& body) {
    KMacroDocItem* item = CreateMacroItem(doc_, name);
    ASSERT_TRUE(item);
    item->SetText(item->GetText() + "Sub Main\r\n" + body + "End Sub\r\n");
    item->SetModified(TRUE);
    ASSERT_EQ(item->Close(TRUE), 6);
  }
  static void Type(HWND edit, const std::string& text) {
    for (char c : text) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
  }
  static void Command(KMacroDocItemView* view, UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
  // A status line in the main window, where the views write; its text.
  bool AddStatusLine() {
    status_ = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 10, 10, main_->m_hWnd,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_STATUS_BAR)), nullptr, nullptr);
    return status_ != nullptr;
  }
  std::string StatusText() const {
    char text[200] = {};
    GetWindowTextA(status_, text, sizeof text);
    return std::string(text);
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  std::unique_ptr<TestApp> app_;
  CMDIFrameWnd* main_ = nullptr;
  CMultiDocTemplate* template_ = nullptr;
  KNotebookDoc* doc_ = nullptr;
  Answering* app_object_ = nullptr;
  HWND status_ = nullptr;
};

// Undo steps: a run of typing or of Backspaces where the caret was left is
// one step; a line break, a move of the caret or another kind of change
// begins the next. Ctrl+Z and Ctrl+Y step back and forth through the same
// steps, leaving the caret where it was.
TEST_F(MacroEditorTest, UndoTakesBackARunOfTypingAtATime) {
  AddMacro("Steps", "");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Steps");
  ASSERT_TRUE(view);
  KBasicIdeCtl& ctl = view->Control();
  HWND edit = ctl.GetSafeHwnd();
  ASSERT_TRUE(edit);
  ctl.PutText("");
  Type(edit, "Dim x");
  Type(edit, "\r");
  Type(edit, "x = 12");
  Type(edit, "\b\b");  // "x = "
  Type(edit, "3");       // "x = 3"
  SendMessageA(edit, EM_SETSEL, 0, 0);
  Type(edit, "' ");
  const std::string all = "' Dim x\r\nx = 3";
  ASSERT_EQ(ctl.GetText(), all);
  const char* const steps[] = {"Dim x\r\nx = 3", "Dim x\r\nx = ", "Dim x\r\nx = 12", "Dim x\r\n", "Dim x", ""};
  for (const char* before : steps) {
    SendMessageA(edit, WM_CHAR, 0x1A, 0);  // Ctrl+Z
    EXPECT_EQ(ctl.GetText(), before);
  }
  EXPECT_FALSE(ctl.CanRunCommand(KBasicIdeCtl::kUndo));
  // Redo goes forward again; the caret is where the step's change ended.
  for (size_t i = std::size(steps) - 1; i-- > 0;) SendMessageA(edit, WM_CHAR, 0x19, 0);  // Ctrl+Y
  EXPECT_EQ(ctl.GetText(), "Dim x\r\nx = 3");
  Command(view, macro_cmd::kRedo);
  EXPECT_EQ(ctl.GetText(), all);
  // A change after an undo ends the redo steps.
  Command(view, macro_cmd::kUndo);
  DWORD a = 0, b = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
  Type(edit, "'");
  EXPECT_FALSE(ctl.CanRunCommand(KBasicIdeCtl::kRedo));
  Command(view, macro_cmd::kClose);
}

TEST_F(MacroEditorTest, EditedInTheViewSavedAndReopened) {
  AddMacro("Edited", "");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Edited");
  ASSERT_TRUE(view);
  KMacroDocItem* item = view->GetMacroItem();
  ASSERT_TRUE(item);
  char title[64] = {};
  GetWindowTextA(view->GetParentFrame()->m_hWnd, title, sizeof title);
  EXPECT_STREQ(title, "Edited");
  HWND edit = view->Control().GetSafeHwnd();
  ASSERT_TRUE(edit);
  const std::string original = view->Control().GetText();
  EXPECT_EQ(original, item->GetText());
  item->SetModified(FALSE);

  // Typed at the end: the item is modified; undo takes the typing back in
  // one step and redo puts it in again.
  SendMessageA(edit, EM_SETSEL, original.size(), original.size());
  Type(edit, "' one");
  EXPECT_TRUE(item->IsModified());
  const std::string typed = view->Control().GetText();
  EXPECT_EQ(typed, original + "' one");
  Command(view, macro_cmd::kUndo);
  EXPECT_EQ(view->Control().GetText(), original);
  EXPECT_FALSE(view->Control().CanRunCommand(KBasicIdeCtl::kUndo));
  Command(view, macro_cmd::kRedo);
  EXPECT_EQ(view->Control().GetText(), typed);
  EXPECT_FALSE(view->Control().CanRunCommand(KBasicIdeCtl::kRedo));

  // Find selects the next match and stays open: Find Next, or Return in its
  // field, goes on to the next one (the code keeps its text), and so does
  // F3 in the text; a missing text says so; Close ends it.
  Command(view, macro_cmd::kFind);
  HWND find = view->Control().FindDialog();
  ASSERT_TRUE(find);
  auto selected = [&] {
    DWORD a = 0, b = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return std::make_pair(a, b);
  };
  auto press = [&](int id) {
    SendMessageA(find, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(find, id)));
  };
  SetDlgItemTextA(find, 1152, "SUB MAIN");
  press(IDOK);
  auto [a, b] = selected();
  EXPECT_EQ(typed.substr(a, b - a), "Sub Main");
  EXPECT_EQ(view->Control().FindDialog(), find);
  SetDlgItemTextA(find, 1152, "end function");
  press(IDOK);
  const auto first = selected();
  EXPECT_EQ(typed.substr(first.first, first.second - first.first), "End Function");
  MSG enter{GetDlgItem(find, 1152), WM_KEYDOWN, VK_RETURN, 0};
  EXPECT_TRUE(AfxGetApp()->PreTranslateMessage(&enter));
  const auto second = selected();
  EXPECT_GT(second.first, first.first);
  EXPECT_EQ(typed.substr(second.first, second.second - second.first), "End Function");
  EXPECT_EQ(view->Control().GetText(), typed);
  MSG f3{edit, WM_KEYDOWN, 0x72 /* F3 */, 0};
  EXPECT_TRUE(view->PreTranslateMessage(&f3));
  EXPECT_EQ(selected(), first);  // round to the first again
  CheckDlgButton(find, 1041, BST_CHECKED);
  SetDlgItemTextA(find, 1152, "SUB MAIN");
  press(IDOK);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Cannot find \"SUB MAIN\".");
  EXPECT_TRUE(view->PreTranslateMessage(&f3));
  EXPECT_EQ(ui_.boxes().size(), 2u);
  press(IDCANCEL);
  EXPECT_FALSE(IsWindow(find));
  EXPECT_FALSE(view->Control().FindDialog());

  // Close saves the item with the window's text; the notebook keeps it.
  Command(view, macro_cmd::kClose);
  EXPECT_FALSE(doc_->FindItem("Edited"));
  const std::string path = TempDir() + "/macro_editor.knb";
  fs::remove(path);
  ASSERT_TRUE(doc_->OnSaveDocument(path.c_str()));
  KNotebookDoc again;
  again.m_bAutoDelete = FALSE;
  ASSERT_TRUE(again.OnOpenDocument(path.c_str()));
  KMacroDocItem* reopened = OpenMacroItem(&again, "Edited");
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->GetText(), typed);
  reopened->Close(FALSE);
}

TEST_F(MacroEditorTest, RunsFromTheEditorAndFromOutside) {
  ASSERT_TRUE(AddStatusLine());
  AddMacro("Run", "  Answer = 6 * 7\r\n");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Run");
  ASSERT_TRUE(view);
  // F5 in the editor runs it; the window stays, and the status bar is back
  // at rest once the run is over.
  MSG key{view->Control().GetSafeHwnd(), WM_KEYDOWN, 0x74, 0, 0, {}};
  EXPECT_TRUE(view->PreTranslateMessage(&key));
  EXPECT_EQ(app_object_->answer, 42);
  EXPECT_EQ(StatusText(), "Ready");
  EXPECT_TRUE(doc_->FindItem("Run"));
  EXPECT_FALSE(GetRunningMacro());
  // Esc while nothing runs does nothing.
  MSG esc{view->Control().GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(view->PreTranslateMessage(&esc));
  EXPECT_TRUE(ui_.boxes().empty());

  // A run from outside that ends without error closes the window again. The
  // Macro bar, whose Stop reaches the hidden window, shows while it runs.
  app_object_->answer = 0;
  std::vector<bool> bar;
  MacroUiHooks().showMacroBar = [&bar](bool show) { bar.push_back(show); };
  view->RunMacro(FALSE);
  MacroUiHooks().showMacroBar = nullptr;
  EXPECT_EQ(app_object_->answer, 42);
  EXPECT_FALSE(doc_->FindItem("Run"));
  EXPECT_EQ(bar, (std::vector<bool>{true, false}));

  // With an error the user is asked; OK shows the window, and the status
  // bar says what the error was.
  AddMacro("Fails", "  Answer = 1 / 0\r\n");
  KMacroDocItem* item = OpenMacroItem(doc_, "Fails");
  ASSERT_TRUE(item);
  ASSERT_TRUE(item->OpenFrame(FALSE));
  auto* failing = dynamic_cast<KMacroDocItemView*>(item->m_pView);
  ASSERT_TRUE(failing);
  ui_.Answer(IDOK);
  failing->RunMacro(FALSE);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text.rfind("Error running macro.", 0), 0u) << ui_.boxes()[0].text;
  EXPECT_EQ(StatusText().rfind("Runtime error 11 at line", 0), 0u) << StatusText();
  EXPECT_TRUE(failing->GetParentFrame()->IsWindowVisible());
  // The window itself shows where: the caret is on the failing line.
  {
    HWND edit = failing->Control().GetSafeHwnd();
    DWORD from = 0, to = 0;
    ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    const int line = failing->Control().LastError().line;
    ASSERT_GT(line, 1);
    EXPECT_EQ(::SendMessageA(edit, EM_LINEFROMCHAR, from, 0), line - 1);
  }
  EXPECT_TRUE(doc_->FindItem("Fails"));
  EXPECT_FALSE(GetRunningMacro());
  EXPECT_FALSE(item->m_bRunning);

  // A run from outside whose window shows again while it runs (made its
  // notebook's current item) ends by the error in that window, without the
  // Macro bar.
  AddMacro("ShownFails", "  Answer = 1\r\n  Answer = 1 / 0\r\n");
  KMacroDocItem* shown = OpenMacroItem(doc_, "ShownFails");
  ASSERT_TRUE(shown);
  ASSERT_TRUE(shown->OpenFrame(FALSE));
  auto* shownView = dynamic_cast<KMacroDocItemView*>(shown->m_pView);
  ASSERT_TRUE(shownView);
  ui_.Clear();
  bar.clear();
  MacroUiHooks().showMacroBar = [&bar](bool show) { bar.push_back(show); };
  app_object_->onSet = [shownView] { shownView->GetParentFrame()->ShowWindow(SW_SHOW); };
  shownView->RunMacro(FALSE);
  app_object_->onSet = nullptr;
  MacroUiHooks().showMacroBar = nullptr;
  EXPECT_TRUE(shownView->GetParentFrame()->IsWindowVisible());
  EXPECT_TRUE(ui_.boxes().empty());
  ASSERT_FALSE(bar.empty());
  EXPECT_FALSE(bar.back());
  EXPECT_EQ(StatusText().rfind("Runtime error 11 at line", 0), 0u) << StatusText();
  EXPECT_FALSE(GetRunningMacro());

  // A syntax error likewise, with its line.
  AddMacro("Garbled", "  Answer = (1 +\r\n");
  KMacroDocItem* garbled = OpenMacroItem(doc_, "Garbled");
  ASSERT_TRUE(garbled);
  ASSERT_TRUE(garbled->OpenFrame(FALSE));
  ui_.Clear();
  ui_.Answer(IDOK);
  dynamic_cast<KMacroDocItemView*>(garbled->m_pView)->RunMacro(FALSE);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text.rfind("Macro syntax error.", 0), 0u) << ui_.boxes()[0].text;
  EXPECT_EQ(StatusText().rfind("Syntax error at line", 0), 0u) << StatusText();
  // The error leaves the status line when another window is made active,
  // and when the next command runs.
  auto* garbledView = dynamic_cast<KMacroDocItemView*>(garbled->m_pView);
  ASSERT_TRUE(garbledView);
  main_->MDIActivate(failing->GetParentFrame());
  EXPECT_EQ(StatusText(), "Ready");
  ui_.Clear();
  ui_.Answer(IDOK);
  garbledView->RunMacro(FALSE);
  ASSERT_EQ(StatusText().rfind("Syntax error at line", 0), 0u) << StatusText();
  garbledView->GetParentFrame()->SendMessage(WM_COMMAND, macro_cmd::kToggleBreakpoint, 0);
  EXPECT_EQ(StatusText(), "Ready");

  // Without an application object nothing runs.
  SetMacroGlobalObjects(nullptr);
  ui_.Clear();
  failing->RunMacro(TRUE);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "An error occurred trying to get the auto application.");
}

TEST_F(MacroEditorTest, NewProcedurePrintAndClosingWhilePaused) {
  AddMacro("Tools", "  Answer = 1\r\n  Answer = 2\r\n");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Tools");
  ASSERT_TRUE(view);
  const std::string before = view->Control().GetText();
  ui_.Dialog("Add Procedure").Set(2208, "Area").Set(2209, "Property").Set(2210, "Private").Press(IDOK);
  Command(view, macro_cmd::kNewProcedure);
  EXPECT_EQ(view->Control().GetText(), before + NewProcedureText("Property", "Private", "Area"));
  EXPECT_TRUE(view->GetMacroItem()->IsModified());

  const std::string pdf = TempDir() + "/macro_print.pdf";
  fs::remove(pdf);
  ui_.CommonDialog("print", {{"file", pdf}});
  Command(view, macro_cmd::kPrint);
  const std::string text = Output("pdftotext '" + pdf + "' - 2>&1");
  EXPECT_NE(text.find("Answer = 2"), std::string::npos) << text;
  EXPECT_NE(text.find("Private Property Let Area"), std::string::npos) << text;

  // Paused after a step: the window refuses to close; Stop ends the run.
  Command(view, macro_cmd::kStepInto);
  ASSERT_TRUE(view->Control().GetPaused());
  EXPECT_EQ(GetRunningMacro(), view->GetMacroItem());
  ui_.Clear();
  view->GetParentFrame()->SendMessage(WM_CLOSE, 0, 0);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "The macro is running or paused.  Please stop it before closing");
  ASSERT_TRUE(doc_->FindItem("Tools"));
  Command(view, macro_cmd::kStop);
  EXPECT_FALSE(view->Control().GetPaused());
  EXPECT_FALSE(GetRunningMacro());
  view->GetParentFrame()->SendMessage(WM_CLOSE, 0, 0);
  EXPECT_FALSE(doc_->FindItem("Tools"));
}

// The status line follows the run: "Running" while it goes, "Paused" at a
// step or a breakpoint, at rest once it ends.
TEST_F(MacroEditorTest, TheStatusLineTellsAPausedRun) {
  ASSERT_TRUE(AddStatusLine());
  AddMacro("Steps", "  Answer = 1\r\n  Answer = 2\r\n");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Steps");
  ASSERT_TRUE(view);
  std::vector<std::string> shown;
  app_object_->onSet = [&] { shown.push_back(StatusText()); };
  Command(view, macro_cmd::kStepInto);
  ASSERT_TRUE(view->Control().GetPaused());
  EXPECT_EQ(StatusText(), "Paused");
  const std::string text = view->Control().GetText();
  const int last = static_cast<int>(std::count(text.begin(), text.end(), '\n')) - 1;  // Answer = 2
  view->Control().Engine().SetBreakpoints({last});
  Command(view, macro_cmd::kStart);
  ASSERT_TRUE(view->Control().GetPaused());
  EXPECT_EQ(StatusText(), "Paused");
  Command(view, macro_cmd::kStart);
  app_object_->onSet = nullptr;
  EXPECT_FALSE(view->Control().GetPaused());
  EXPECT_EQ(shown, (std::vector<std::string>{"Running", "Running"}));
  EXPECT_EQ(StatusText(), "Ready");
  Command(view, macro_cmd::kClose);
}

}  // namespace

namespace {

// The Macros dialog's Run, carried out: the macro runs in its window, which
// closes again; Create makes the macro with its description and binding.
TEST_F(MacroEditorTest, MacrosDialogRunsAndCreates) {
  AddMacro("Chosen", "  Answer = Answer + 5\r\n");
  MacroUiHooks().notebooks = [this] { return std::vector<KNotebookDoc*>{doc_}; };
  ui_.Dialog().Set(1316, "Chosen").Press(1313);
  EXPECT_TRUE(DoMacrosDialog(nullptr));
  EXPECT_EQ(app_object_->answer, 5);
  EXPECT_FALSE(doc_->FindItem("Chosen"));
  EXPECT_TRUE(RunMacroInWindow(doc_->FindEntry("Chosen"), doc_));
  EXPECT_EQ(app_object_->answer, 10);

  // Edit, from the notebook window's Open of that macro: its window opens.
  ui_.Dialog().Set(1316, "Chosen").Press(1314);
  EXPECT_FALSE(DoMacrosDialog(doc_->FindEntry("Chosen")));
  KItem* edited = doc_->FindItem("Chosen");
  ASSERT_TRUE(edited);
  ASSERT_TRUE(edited->GetView());
  EXPECT_TRUE(edited->GetView()->GetParentFrame()->IsWindowVisible());
  edited->GetView()->GetParentFrame()->SendMessage(WM_CLOSE, 0, 0);

  doc_->SetTitle("Book");
  ui_.Dialog().Set(1316, "Fresh").Press(1314);
  ui_.Dialog("Create Macro").Set(1332, "Book").Set(1323, "new one").Press(IDOK);
  EXPECT_TRUE(DoMacrosDialog(nullptr));
  KNBDirectoryEntry* fresh = doc_->FindEntry("Fresh");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->m_strMacroMenuText, "Fresh{{{off}}}M&acros");
  EXPECT_EQ(fresh->GetSummaryInfo()->m_strDescription, "new one");
  // Create opens the new macro's window with the keyboard in its text.
  KItem* created = doc_->FindItem("Fresh");
  ASSERT_TRUE(created);
  auto* createdView = dynamic_cast<KMacroDocItemView*>(created->GetView());
  ASSERT_TRUE(createdView);
  EXPECT_TRUE(createdView->GetParentFrame()->IsWindowVisible());
  EXPECT_EQ(GetFocus(), createdView->Control().GetSafeHwnd());
  MacroUiHooks() = MacroUi{};
}

// File/New's Macro (the notebook's NewMacro) opens the new macro in its
// window, holding the opening text, with the keyboard in the text.
TEST_F(MacroEditorTest, NewMacroOpensItsWindow) {
  ASSERT_TRUE(doc_->NewMacro(nullptr));
  KItem* created = doc_->FindItem("Macro1");
  ASSERT_TRUE(created);
  auto* view = dynamic_cast<KMacroDocItemView*>(created->GetView());
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->GetParentFrame()->IsWindowVisible());
  EXPECT_EQ(view->Control().GetText(), static_cast<KMacroDocItem*>(created)->GetText());
  EXPECT_NE(view->Control().GetText().find("Option Explicit"), std::string::npos);
  EXPECT_EQ(GetFocus(), view->Control().GetSafeHwnd());
  Command(view, macro_cmd::kClose);
}

// A run from the Macros dialog makes the macro's notebook active (which
// hides the other notebook's windows); the notebook the user worked in is
// brought back the full way, its windows with it, not only named active.
TEST_F(MacroEditorTest, RunFromAnotherNotebookBringsThatNotebookBack) {
  struct Host : KNotebookHost {
    KNotebookDoc* GetActiveDocument() override { return active; }
    void SetActiveDocument(KNotebookDoc* doc) override { active = doc; }
    KNotebookDoc* active = nullptr;
  } host;
  KNotebookDoc working;
  working.m_bAutoDelete = FALSE;
  ASSERT_TRUE(working.OnNewDocument());
  AddMacro("Elsewhere", "  Answer = 3\r\n");
  std::vector<KNotebookDoc*> activated;
  MacroCommandsHooks().activate = [&](KNotebookDoc* doc) {
    activated.push_back(doc);
    host.active = doc;
  };
  SetNotebookHost(&host);
  host.active = &working;
  EXPECT_TRUE(RunMacroInWindow(doc_->FindEntry("Elsewhere"), doc_));
  SetNotebookHost(nullptr);
  MacroCommandsHooks() = MacroCommandHooks{};
  EXPECT_EQ(app_object_->answer, 3);
  EXPECT_EQ(activated, (std::vector<KNotebookDoc*>{doc_, &working}));
  EXPECT_EQ(host.active, &working);
  working.CloseItems(FALSE, TRUE, TRUE);
}

}  // namespace

namespace {

// A runaway macro in the editor: Esc, waiting in the message queue, reaches
// the run through the messages the run lets through, and stops it.
// Quick Watch, while the macro is paused, shows the name at the caret (or
// the selection on one line) with its value, and the value of any
// expression typed there; with no paused macro it has nothing to show.
TEST_F(MacroEditorTest, QuickWatchShowsAnExpressionAndItsValue) {
  AddMacro("Watched", "  Dim total As Long\r\n  total = 6 * 7\r\n  total = total + 1\r\n");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Watched");
  ASSERT_TRUE(view);
  KBasicIdeCtl& ctl = view->Control();
  HWND edit = ctl.GetSafeHwnd();
  const std::string text = ctl.GetText();
  auto caretAt = [&](const std::string& what, size_t from, size_t length) {
    const size_t at = text.find(what) + from;
    SendMessageA(edit, EM_SETSEL, at, at + length);
  };
  Command(view, macro_cmd::kQuickWatch);
  EXPECT_TRUE(ui_.dialogs().empty());
  EXPECT_EQ(ui_.beeps().size(), 1u);

  caretAt("total = total + 1", 0, 0);
  Command(view, macro_cmd::kToggleBreakpoint);
  Command(view, macro_cmd::kStart);
  ASSERT_TRUE(ctl.GetPaused());
  auto field = [](HWND d, int id) {
    char t[256] = {};
    GetDlgItemTextA(d, id, t, sizeof t);
    return std::string(t);
  };
  struct Case {
    const char* line;
    size_t from, length;  // the caret or selection in that line
    const char* typed;    // an expression typed and evaluated (null: none)
    const char* expression;
    const char* value;
  } cases[] = {
      {"total = total + 1", 10, 0, nullptr, "total", "42"},
      {"total = 6 * 7", 8, 5, nullptr, "6 * 7", "42"},
      {"total = total + 1", 0, 0, "total * 2 + Len(\"ab\")", "total * 2 + Len(\"ab\")", "86"},
      {"Dim total", 0, 3, "total +", "total +", "<Expected: expression>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    ui_.Clear();
    caretAt(c.line, c.from, c.length);
    std::string expression, value;
    auto& script = ui_.Dialog("Quick Watch");
    if (c.typed) script.Set(1153, c.typed).Press(IDOK);
    script.Call([&](HWND d) {
      expression = field(d, 1153);
      value = field(d, 1154);
    }).Press(IDCANCEL);
    Command(view, macro_cmd::kQuickWatch);
    ASSERT_EQ(ui_.dialogs().size(), 1u);
    EXPECT_EQ(expression, c.expression);
    EXPECT_EQ(value, c.value);
  }
  EXPECT_TRUE(ctl.GetPaused());
  Command(view, macro_cmd::kStop);
  EXPECT_FALSE(ctl.GetPaused());
  Command(view, macro_cmd::kClose);
}

// Breakpoints stay on the lines they were set on while lines come and go
// above them, and go with the lines that are taken out.
TEST_F(MacroEditorTest, BreakpointsMoveWithTheirLines) {
  AddMacro("Marked", "");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Marked");
  ASSERT_TRUE(view);
  KBasicIdeCtl& ctl = view->Control();
  HWND edit = ctl.GetSafeHwnd();
  const std::string lines = "L1\r\nL2\r\nL3\r\nL4\r\nL5";
  struct Case {
    const char* change;
    size_t from, to;  // the text replaced
    const char* by;
    std::set<int> after;  // from breakpoints on lines 2 and 4
  } cases[] = {
      {"a line above", 0, 0, "L0\r\n", {3, 5}},
      {"a line break ending line 2", 6, 6, "\r\n", {2, 5}},
      {"typed at the start of line 2", 4, 4, "x", {2, 4}},
      {"the first character of line 2 deleted", 4, 5, "", {2, 4}},
      {"line 2 deleted", 4, 8, "", {3}},
      {"lines 2 and 3 replaced by one", 4, 10, "X", {3}},
      {"lines 1 and 2 joined", 2, 4, "", {1, 3}},
      {"lines 3 and 4 replaced by three", 8, 14, "A\r\nB\r\nC", {2}},
      {"everything replaced", 0, 18, "Sub Main\r\nEnd Sub", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    ctl.Engine().SetBreakpoints({});
    ctl.PutText(lines);
    for (size_t at : {4u, 12u}) {
      SendMessageA(edit, EM_SETSEL, at, at);
      Command(view, macro_cmd::kToggleBreakpoint);
    }
    ASSERT_EQ(ctl.Engine().Breakpoints(), (std::set<int>{2, 4}));
    SendMessageA(edit, EM_SETSEL, c.from, c.to);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.by));
    EXPECT_EQ(ctl.Engine().Breakpoints(), c.after);
  }
  Command(view, macro_cmd::kClose);
}

// Stepping into a procedure out of sight scrolls it into the window; a line
// typed above while paused keeps the execution point on its statement.
TEST_F(MacroEditorTest, ThePausedLineIsShownAndFollowsEdits) {
  AddMacro("Far", "  Answer = 1\r\n  Helper\r\n");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Far");
  ASSERT_TRUE(view);
  KBasicIdeCtl& ctl = view->Control();
  HWND edit = ctl.GetSafeHwnd();
  std::string text = ctl.GetText();
  for (int i = 0; i < 120; ++i) text += "' filler\r\n";
  text += "Sub Helper()\r\n  Answer = 2\r\nEnd Sub\r\n";
  ctl.PutText(text);
  const int helperLine = static_cast<int>(std::count(text.begin(), text.end(), '\n')) - 1;  // Answer = 2
  for (int i = 0; i < 10 && ctl.Engine().ExecutionLine() != helperLine; ++i) Command(view, macro_cmd::kStepInto);
  ASSERT_EQ(ctl.Engine().ExecutionLine(), helperLine);
  RECT client{};
  GetClientRect(edit, &client);
  const platform::controls::EditLayout layout = platform::controls::LayoutEdit(edit, std::string());
  const LRESULT rows = (client.bottom - layout.inner.top) / layout.lineHeight;
  const LRESULT first = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_LE(first, helperLine - 1);
  EXPECT_LT(helperLine - 1, first + rows);

  SendMessageA(edit, EM_SETSEL, 0, 0);
  Type(edit, "' typed while paused\r");
  EXPECT_EQ(ctl.Engine().ExecutionLine(), helperLine + 1);
  Command(view, macro_cmd::kStop);
  Command(view, macro_cmd::kClose);
}

TEST_F(MacroEditorTest, EscStopsARunawayMacro) {
  AddMacro("Forever", "  Dim n As Long\r\n  Do\r\n    n = n + 1\r\n  Loop\r\n");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Forever");
  ASSERT_TRUE(view);
  view->Control().Engine().SetYieldInterval(5);
  HWND edit = view->Control().GetSafeHwnd();
  PostMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
  std::vector<int> events;
  auto original = view->Control().onEvent;
  view->Control().onEvent = [&](basic::BasicEvent& e) {
    events.push_back(e.id);
    original(e);
  };
  Command(view, macro_cmd::kStart);
  EXPECT_NE(std::find(events.begin(), events.end(), basic::event::kStopped), events.end());
  EXPECT_FALSE(view->Control().GetRunning());
  EXPECT_FALSE(GetRunningMacro());
  EXPECT_FALSE(view->GetMacroItem()->m_bRunning);
  EXPECT_TRUE(doc_->FindItem("Forever"));  // run from the editor: the window stays
}

}  // namespace

namespace {

// How many pixels of a picture of the window have each colour.
std::map<COLORREF, int> ColourCounts(HWND hwnd, const std::string& png) {
  std::map<COLORREF, int> counts;
  if (!platform::CaptureWindowPng(hwnd, png)) return counts;
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = 0; data && y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      ++counts[RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)];
    }
  }
  cairo_surface_destroy(s);
  return counts;
}

// How many pixels are of a colour or close to it (the thin strokes of the
// editor's fixed-pitch font are smoothed: few of their pixels are the exact
// colour).
int NearCount(const std::map<COLORREF, int>& counts, COLORREF colour) {
  int n = 0;
  for (const auto& [c, k] : counts)
    if (std::abs(GetRValue(c) - GetRValue(colour)) + std::abs(GetGValue(c) - GetGValue(colour)) +
            std::abs(GetBValue(c) - GetBValue(colour)) <= 48)
      n += k;
  return n;
}

// The editor draws reserved words, built-in words and comments in the
// preference colours, the breakpoint line on its colour, and follows a
// changed colour.
TEST_F(MacroEditorTest, TextIsDrawnInTheSyntaxColours) {
  AddMacro("Colours", "  Dim n As Long ' the count of it all\r\n  n = Len(\"xyz\") + Len(\"ab\")\r\n");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Colours");
  ASSERT_TRUE(view);
  KBasicIdeCtl& ctl = view->Control();
  HWND edit = ctl.GetSafeHwnd();
  const std::string png = TempDir() + "/macro_colours.png";
  const COLORREF reserved = RGB(0, 0, 255), comment = RGB(0, 128, 0), builtin = RGB(0, 128, 128),
                 brk = RGB(128, 0, 0), magenta = RGB(255, 0, 255);
  auto counts = ColourCounts(edit, png);
  EXPECT_GT(counts[reserved], 20);
  EXPECT_GT(counts[comment], 20);
  EXPECT_GT(NearCount(counts, builtin), 10);
  EXPECT_EQ(counts[brk], 0);
  EXPECT_EQ(counts[magenta], 0);
  // A breakpoint on the Dim line; reserved words in magenta.
  const std::string text = ctl.GetText();
  const size_t dim = text.find("  Dim n");
  SendMessageA(edit, EM_SETSEL, dim, dim);
  ASSERT_TRUE(ctl.RunCommand(basic::command::kToggleBreakpoint));
  ctl.PutColor(2, magenta);
  counts = ColourCounts(edit, png);
  EXPECT_GT(counts[brk], 500);
  EXPECT_GT(counts[magenta], 20);
  EXPECT_EQ(counts[reserved], 0);
  // The selection shows under the text.
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const int before = counts[highlight];
  SendMessageA(edit, EM_SETSEL, 0, -1);
  counts = ColourCounts(edit, png);
  EXPECT_GT(counts[highlight], before + 2000);
  Command(view, macro_cmd::kClose);
}

// A word after a tab is drawn where the edit puts the caret before it, as a
// word at a line's start is.
TEST_F(MacroEditorTest, ATabbedWordIsDrawnAtTheCaret) {
  AddMacro("Tabbed", "Dim m As Long\r\n\tDim n As Long\r\n");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Tabbed");
  ASSERT_TRUE(view);
  HWND edit = view->Control().GetSafeHwnd();
  const std::string text = view->Control().GetText();
  const int lineHeight = static_cast<int>(platform::controls::LayoutEdit(edit, "").lineHeight);
  // How far right of the caret before it a word's reserved-word ink starts.
  auto inkAfterCaret = [&](size_t at) {
    SendMessageA(edit, EM_SETSEL, at, at);
    POINT caret{};
    GetCaretPos(&caret);
    HideCaret(edit);
    const std::string png = TempDir() + "/macro_tabbed.png";
    EXPECT_TRUE(platform::CaptureWindowPng(edit, png));
    ShowCaret(edit);
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int left = w;
    for (int y = std::max(0, static_cast<int>(caret.y)); data && y < std::min(h, caret.y + lineHeight); ++y)
      for (int x = 0; x < left; ++x)
        if ((*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF) == 0x0000FF) left = x;
    cairo_surface_destroy(s);
    return std::pair<int, int>{caret.x, left - caret.x};
  };
  const auto plain = inkAfterCaret(text.find("Dim m"));
  const auto tabbed = inkAfterCaret(text.find("\tDim n") + 1);
  EXPECT_GT(tabbed.first, plain.first + 20) << "the tab reaches its stop";
  EXPECT_EQ(tabbed.second, plain.second);
  Command(view, macro_cmd::kClose);
}

}  // namespace

namespace {

// A macro text written by another program with LF (or CR) line ends shows
// one line a row and keeps its lines as CR LF.
TEST_F(MacroEditorTest, LineFeedTextShowsItsLines) {
  AddMacro("Lf", "");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Lf");
  ASSERT_TRUE(view);
  KBasicIdeCtl& ctl = view->Control();
  ctl.PutText("Sub Main\n  x = 1\rEnd Sub\n");
  EXPECT_EQ(SendMessageA(ctl.GetSafeHwnd(), EM_GETLINECOUNT, 0, 0), 4);
  EXPECT_EQ(ctl.GetText(), "Sub Main\r\n  x = 1\r\nEnd Sub\r\n");
  Command(view, macro_cmd::kClose);
}

// The keyboard reaches the text (also when the view itself is given the
// focus); Return breaks the line once; the text scrolls with the caret, and
// the only caret is the edit's own.
TEST_F(MacroEditorTest, KeysReachTheTextWhichScrollsUnderOneCaret) {
  std::string body;
  for (int i = 0; i < 80; ++i) body += "  n = 1\r\n";
  AddMacro("Keys", body);
  KMacroDocItemView* view = EditMacroEntry(doc_, "Keys");
  ASSERT_TRUE(view);
  KBasicIdeCtl& ctl = view->Control();
  HWND edit = ctl.GetSafeHwnd();
  EXPECT_EQ(GetFocus(), edit);
  // The text scrolls itself: the view around it shows no scroll bars, also
  // in a window smaller than the view's form.
  view->GetParentFrame()->MoveWindow(0, 0, 200, 150);
  EXPECT_EQ(view->GetStyle() & (WS_VSCROLL | WS_HSCROLL), 0u);
  SetFocus(main_->m_hWnd);
  view->SetFocus();
  EXPECT_EQ(GetFocus(), edit);

  // Return, with its character queued as the display queues it: one break.
  const std::string before = ctl.GetText();
  SendMessageA(edit, EM_SETSEL, 0, 0);
  const LPARAM scan = 0x1C0001;
  PostMessageA(edit, WM_CHAR, '\r', scan);
  MSG key{edit, WM_KEYDOWN, VK_RETURN, scan, 0, {}};
  EXPECT_TRUE(view->PreTranslateMessage(&key));
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    if (!view->PreTranslateMessage(&m)) DispatchMessageA(&m);
  EXPECT_EQ(ctl.GetText(), "\r\n" + before);

  // A comment typed at the end shows: the text drawn scrolls with the edit.
  const std::string png = TempDir() + "/macro_keys.png";
  const COLORREF comment = RGB(0, 128, 0);
  ctl.PutText(body);
  EXPECT_EQ(ColourCounts(edit, png)[comment], 0);
  SendMessageA(edit, EM_SETSEL, body.size(), body.size());
  Type(edit, "' the last words of the macro");
  EXPECT_GT(ColourCounts(edit, png)[comment], 20);

  // Nothing is drawn as a caret besides the edit's: with it hidden, an empty
  // text shows no ink.
  ctl.PutText("");
  HideCaret(edit);
  EXPECT_EQ(ColourCounts(edit, png)[GetSysColor(COLOR_WINDOWTEXT)], 0);
  ShowCaret(edit);
  Command(view, macro_cmd::kClose);
}

// What a key, the mouse, an edit or a scroll changes is drawn before the
// next message: nothing of the text waits for the queue to empty (typing
// faster than the keys are taken left the caret ahead of the text drawn).
TEST_F(MacroEditorTest, ChangesAreDrawnAtOnce) {
  std::string body;
  for (int i = 0; i < 80; ++i) body += "  n = " + std::to_string(i) + "\r\n";
  AddMacro("Drawn", body);
  KMacroDocItemView* view = EditMacroEntry(doc_, "Drawn");
  ASSERT_TRUE(view);
  KBasicIdeCtl& ctl = view->Control();
  HWND edit = ctl.GetSafeHwnd();
  ASSERT_TRUE(IsWindowVisible(edit));
  auto state = [&] {
    DWORD a = 0, b = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return ctl.GetText() + "|" + std::to_string(a) + "," + std::to_string(b) + "|" +
           std::to_string(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
  };
  auto key = [&](WPARAM vk) { SendMessageA(edit, WM_KEYDOWN, vk, 0); };
  auto chr = [&](WPARAM c) { SendMessageA(edit, WM_CHAR, c, 0); };
  const struct {
    const char* what;
    std::function<void()> act;
  } kCases[] = {
      {"a character", [&] { chr('x'); }},
      {"Backspace", [&] { chr(VK_BACK); }},
      {"Delete", [&] { key(VK_DELETE); }},
      {"Enter", [&] { chr('\r'); }},
      {"Shift+Right", [&] {
         platform::SetKeyState(VK_SHIFT, true);
         key(VK_RIGHT);
         platform::SetKeyState(VK_SHIFT, false);
       }},
      {"copy and paste", [&] {
         SendMessageA(edit, WM_COPY, 0, 0);
         SendMessageA(edit, EM_SETSEL, 0, 0);
         SendMessageA(edit, WM_PASTE, 0, 0);
       }},
      {"undo", [&] { ctl.RunCommand(KBasicIdeCtl::kUndo); }},
      {"a mouse drag", [&] {
         SendMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
         SendMessageA(edit, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 40));
         SendMessageA(edit, WM_LBUTTONUP, 0, MAKELPARAM(60, 40));
       }},
      {"a page down", [&] { SendMessageA(edit, WM_VSCROLL, SB_PAGEDOWN, 0); }},
      {"Ctrl+End", [&] {
         platform::SetKeyState(VK_CONTROL, true);
         key(VK_END);
         platform::SetKeyState(VK_CONTROL, false);
       }},
  };
  SendMessageA(edit, EM_SETSEL, 2, 2);
  for (const auto& c : kCases) {
    UpdateWindow(edit);
    const std::string before = state();
    c.act();
    EXPECT_NE(state(), before) << c.what << " changed nothing";
    EXPECT_FALSE(GetUpdateRect(edit, nullptr, FALSE)) << c.what << " left the text to be drawn later";
  }
  Command(view, macro_cmd::kClose);
}

// The view sets the File and Edit commands it answers itself (Close,
// Print, Undo ...) and leaves the notebook's (Save, Save As) and the
// application's (the recent files, Record New Macro) to them, which offer
// them.
TEST_F(MacroEditorTest, TheViewLeavesTheNotebooksFileCommandsAlone) {
  AddMacro("Commands", "");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Commands");
  ASSERT_TRUE(view);
  struct State : CCmdUI {
    int enabled = -1;
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetCheck(int) override {}
    void SetText(LPCSTR) override {}
  };
  const struct {
    UINT id;
    int enabled;  // -1: the view does not set it
  } cases[] = {{57602, 1}, {57603, -1}, {57604, -1}, {57611, -1}, {57616, -1}, {57607, 1},
               {57609, 0}, {57612, 0},  {57643, 0},  {57642, 1},
               {32944, -1}};  // Record New Macro: the application's
  for (const auto& c : cases) {
    State state;
    state.m_nID = c.id;
    view->OnCmdMsg(c.id, CN_UPDATE_COMMAND_UI, &state, nullptr);
    EXPECT_EQ(state.enabled, c.enabled) << c.id;
  }
  Command(view, macro_cmd::kClose);
}

// The macro window's toolbar shows its buttons' pictures (the breakpoint's
// dark red among them) and tells what each is for.
TEST_F(MacroEditorTest, ToolbarShowsItsButtons) {
  AddMacro("Bar", "");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Bar");
  ASSERT_TRUE(view);
  auto* frame = dynamic_cast<KMacroFrame*>(view->GetParentFrame());
  ASSERT_TRUE(frame && frame->m_toolBar.m_hWnd);
  EXPECT_EQ(frame->m_toolBar.SendMessage(TB_BUTTONCOUNT), 19);
  const auto counts = ColourCounts(frame->m_toolBar.m_hWnd, TempDir() + "/macro_bar.png");
  EXPECT_GT(NearCount(counts, RGB(128, 0, 0)), 20);
  CString tip;
  ASSERT_TRUE(tip.LoadString(macro_cmd::kToggleBreakpoint));
  EXPECT_NE(tip.Find("\nToggle Breakpoint"), -1);
  Command(view, macro_cmd::kClose);
}

}  // namespace

namespace {

// The rectangles the edit was asked to paint, in order.
std::vector<RECT> g_painted;
WNDPROC g_editProc = nullptr;
LRESULT RecordPaint(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    RECT r{};
    if (GetUpdateRect(hwnd, &r, FALSE)) g_painted.push_back(r);
  }
  return CallWindowProcA(g_editProc, hwnd, msg, wParam, lParam);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A key draws again only the lines it changed (all below it when lines come
// or go), and what is shown then is what drawing the whole text shows.
TEST_F(MacroEditorTest, AKeyRedrawsOnlyTheLinesItChanged) {
  std::string body;
  for (int i = 0; i < 40; ++i) body += "  n = " + std::to_string(i) + " ' line\r\n";
  AddMacro("Narrow", body);
  KMacroDocItemView* view = EditMacroEntry(doc_, "Narrow");
  ASSERT_TRUE(view);
  KBasicIdeCtl& ctl = view->Control();
  HWND edit = ctl.GetSafeHwnd();
  RECT client{};
  GetClientRect(edit, &client);
  const int lineHeight = static_cast<int>(platform::controls::LayoutEdit(edit, "").lineHeight);
  g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordPaint)));
  HideCaret(edit);  // the pictures compared hold no caret
  const LRESULT third = SendMessageA(edit, EM_LINEINDEX, 2, 0);
  SendMessageA(edit, EM_SETSEL, third + 4, third + 4);
  UpdateWindow(edit);
  const struct {
    const char* what;
    WPARAM character;
    bool toBottom;
  } kCases[] = {{"a character", 'x', false}, {"Backspace in the line", VK_BACK, false}, {"Enter", '\r', true},
                {"Backspace joining lines", VK_BACK, true}};
  for (const auto& c : kCases) {
    g_painted.clear();
    SendMessageA(edit, WM_CHAR, c.character, 0);
    ASSERT_EQ(g_painted.size(), 1u) << c.what;
    const RECT& r = g_painted[0];
    if (c.toBottom) {
      EXPECT_EQ(r.bottom, client.bottom) << c.what;
      EXPECT_LT(r.top, client.bottom / 2) << c.what;
    } else {
      EXPECT_EQ(r.bottom - r.top, lineHeight) << c.what;
    }
  }
  // A selection made with the keyboard draws its line.
  g_painted.clear();
  platform::SetKeyState(VK_SHIFT, true);
  SendMessageA(edit, WM_KEYDOWN, VK_RIGHT, 0);
  platform::SetKeyState(VK_SHIFT, false);
  ASSERT_EQ(g_painted.size(), 1u);
  EXPECT_EQ(g_painted[0].bottom - g_painted[0].top, lineHeight);
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editProc));

  const std::string narrow = TempDir() + "/macro_narrow.png", whole = TempDir() + "/macro_whole.png";
  ASSERT_TRUE(platform::CaptureWindowPng(edit, narrow));
  InvalidateRect(edit, nullptr, TRUE);
  ASSERT_TRUE(platform::CaptureWindowPng(edit, whole));
  EXPECT_EQ(FileBytes(narrow), FileBytes(whole)) << "the lines drawn alone match the whole text drawn";
  ShowCaret(edit);
  Command(view, macro_cmd::kClose);
}

// The red mark of an error's line goes when that line is edited (not when
// another one is), and the next run that fails there shows it again.
TEST_F(MacroEditorTest, AnErrorLinesMarkGoesWhenTheLineIsEdited) {
  AddMacro("Marked", "  n = 1\r\n  Answer = (1 +\r\n");
  KMacroDocItemView* view = EditMacroEntry(doc_, "Marked");
  ASSERT_TRUE(view);
  KBasicIdeCtl& ctl = view->Control();
  HWND edit = ctl.GetSafeHwnd();
  const std::string png = TempDir() + "/macro_marked.png";
  const COLORREF red = RGB(255, 0, 0);
  auto reds = [&] { return NearCount(ColourCounts(edit, png), red); };
  ui_.Answer(IDOK);
  view->RunMacro(FALSE);
  const int line = ctl.LastError().line;
  ASSERT_GT(line, 1);
  SendMessageA(edit, EM_SETSEL, 0, 0);  // the error's line was selected
  EXPECT_GT(reds(), 10);
  auto typeAtLine = [&](int at) {
    const LRESULT start = SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(at - 1), 0);
    SendMessageA(edit, EM_SETSEL, start, start);
    Type(edit, " ");
  };
  typeAtLine(line - 1);
  EXPECT_GT(reds(), 10) << "another line edited";
  typeAtLine(line);
  EXPECT_EQ(reds(), 0) << "its line edited";
  ui_.Answer(IDOK);
  view->RunMacro(FALSE);
  EXPECT_EQ(ctl.LastError().line, line);
  SendMessageA(edit, EM_SETSEL, 0, 0);
  EXPECT_GT(reds(), 10) << "found again";
  Command(view, macro_cmd::kClose);
}

}  // namespace
