// The application object in the test process: command lines, file kinds,
// help ids, the engine version check, templates, idle work and the timer,
// recording, the refused shut-down and auto-saved files.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "application/EngineModules.h"
#include "application/FitGuruHost.h"
#include "application/HelpRouting.h"
#include "application/PropertyDialogs.h"
#include "application/Registration.h"
#include "application/TextOptions.h"
#include "application/KMultiNotebookDocTemplate.h"
#include "application/KRQVNotebookApp.h"
#include "equations/KFitLibrary.h"
#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "graph/KPageClientItem.h"
#include "graph/KRQVPageClientItemView.h"
#include "macro/KMacroDialogs.h"
#include "macro/KMacroDocItem.h"
#include "macro/MacroCommands.h"
#include "mainframe/KAboutDlg.h"
#include "mainframe/KMainFrame.h"
#include "mainframe/KPreferencePages.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookHost.h"
#include "notebook/KRQVNotebookDoc.h"
#include "platform/core/resources.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "recorder/CRecorder.h"
#include "tests/application/app_fixture.h"

TEST(CommandLine, SwitchesFilesAndErrors) {
  struct Case {
    std::vector<std::string> args;
    bool reg, unreg;
    std::string macro, file, error;
  };
  const Case cases[] = {
      {{"/REGSERVER"}, true, false, "", "", ""},
      {{"-rEgSeRvEr"}, true, false, "", "", ""},
      {{"/unregserver"}, false, true, "", "", ""},
      {{"/RunMacro:Fill"}, false, false, "Fill", "", ""},
      {{"RunMacro:Fill"}, false, false, "", "RunMacro:Fill", ""},
      {{"/home/user/data.knb"}, false, false, "", "/home/user/data.knb", ""},
      {{"/RunMacro:"}, false, false, "", "", "RunMacro: needs the name of a macro"},
      {{"--bogus"}, false, false, "", "", "unknown option '-bogus'"},
      {{"a.knb", "b.knb"}, false, false, "", "a.knb", "only one file may be named ('b.knb')"},
  };
  for (const Case& c : cases) {
    RQVCommandLineInfo info;
    info.Parse(c.args);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(info.m_bRegister, c.reg);
    EXPECT_EQ(info.m_bUnregister, c.unreg);
    EXPECT_EQ(std::string(info.m_strMacroName), c.macro);
    EXPECT_EQ(std::string(info.m_strFileName), c.file);
    EXPECT_EQ(info.m_strError, c.error);
  }
  RQVCommandLineInfo automated;
  automated.Parse({"/Automation"});
  EXPECT_TRUE(automated.m_bRunAutomated);
  EXPECT_FALSE(automated.m_bShowSplash);
}

TEST_F(AppFixture, FileKindsAndHelpIds) {
  struct Kind {
    const char* path;
    int kind;
  };
  for (const Kind& k : {Kind{nullptr, 2}, Kind{"noext", 1}, Kind{"a.RQV", 4}, Kind{"a.knb", 2}, Kind{"a.KNT", 5},
                        Kind{"a.rq5", 3}, Kind{"a.RQG", 3}, Kind{"a.xls", 1}, Kind{"my.data.knb", 1}})
    EXPECT_EQ(app_->GetFileKind(k.path), k.kind) << (k.path ? k.path : "(none)");
  EXPECT_EQ(app_->GetHelpContextId(7), 1523);
  EXPECT_EQ(app_->GetHelpContextId(37), 1523);
  EXPECT_EQ(app_->GetHelpContextId(0), 1417);
  EXPECT_EQ(app_->GetHelpContextId(17), 50006);
  EXPECT_EQ(app_->GetHelpContextId(23), 50019);
  EXPECT_EQ(app_->GetHelpContextId(46), 50044);
  EXPECT_EQ(app_->GetHelpContextId(50), 60004);
  EXPECT_EQ(app_->GetHelpContextId(51), -2);
  EXPECT_EQ(app_->GetHelpContextId(-1), -2);
}

namespace {
DWORD Version7_100(LPSTR t, int n) { return (7u << 16) | 100; }
DWORD Version6_999(LPSTR t, int n) { return (6u << 16) | 999; }
DWORD Version7_150(LPSTR t, int n) { return (7u << 16) | 150; }
DWORD Version8_0(LPSTR t, int n) { return 8u << 16; }
}  // namespace

TEST(EngineVersions, OlderModulesFailEachWithItsMessage) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  EXPECT_EQ(VerifyEngineDllVersions(), 1);
  EXPECT_TRUE(ui.boxes().empty());
  // The grid reports 7.100, the page engine 6.999, the statistics sheet is
  // missing, the catalogue 7.150: three messages, every row checked.
  SetEngineModulesForTesting({{"RQ~DW__F", &Version7_100}, {"RQ~PAGWF", &Version6_999}, {"RQ~GOF5F", &Version7_150},
                              {"RQ~XX", &Version8_0}});
  EXPECT_EQ(CountBadDllVersions(), 3);
  ASSERT_EQ(ui.boxes().size(), 3u);
  EXPECT_EQ(ui.boxes()[0].caption, "DLL Version Incorrect");
  EXPECT_NE(ui.boxes()[0].text.find("Expecting RQ~DW__F version 7.101"), std::string::npos);
  EXPECT_EQ(ui.boxes()[1].caption, "Product Development Warning");
  EXPECT_EQ(ui.boxes()[2].text, "Unable to obtain DLL version for RQ~CS__F: LoadLibrary failed, error #0");
  EXPECT_EQ(VerifyDllVersion("RQ~XX", 7, 101), 1);
  EXPECT_EQ(VerifyDllVersion("RQ~GOF5F", 7, 101), 1);
  SetEngineModulesForTesting({});
}

TEST_F(AppFixture, StartUpRegistersTheNineTemplatesAndSpecialNotebooks) {
  ASSERT_TRUE(Start());
  int count = 0;
  for (POSITION p = app_->GetFirstDocTemplatePosition(); p; app_->GetNextDocTemplate(p)) ++count;
  EXPECT_EQ(count, 9);
  EXPECT_EQ(app_->GetDocTemplate(3), nullptr);
  EXPECT_EQ(app_->GetDocTemplate(9), app_->m_pNotebookTemplate);
  EXPECT_EQ(app_->GetDocTemplate(7), app_->m_pMacroTemplate);
  EXPECT_EQ(app_->m_nStartedEngines, 7u);
  // The gallery is made where the settings say, resident and without a window.
  ASSERT_NE(app_->m_pGalleryDoc, nullptr);
  EXPECT_TRUE(fs::exists(dir_ + "/gallery.KGG"));
  EXPECT_TRUE(app_->IsSpecialDocument(app_->m_pGalleryDoc));
  // No page-template file: nothing opened, nothing shown.
  EXPECT_EQ(app_->m_pPageTemplateDoc, nullptr);
  EXPECT_TRUE(ui_.boxes().empty());
  // A new notebook (the shell command) is the active one.
  ASSERT_NE(app_->m_pActiveNotebook, nullptr);
  EXPECT_EQ(std::string(app_->m_pActiveNotebook->GetTitle()), "Notebook1");
  EXPECT_EQ(GetIniInt("Application", "HaveIRunYet", 0), 1);
  // Closing the active notebook with only special notebooks left leaves none.
  app_->CloseNotebook(app_->m_pActiveNotebook);
  EXPECT_EQ(app_->m_pActiveNotebook, nullptr);
  EXPECT_TRUE(app_->m_bNotebookClosed);
  // Letting go of the special notebooks forgets them.
  app_->CloseSpecialDocuments();
  EXPECT_EQ(app_->m_pGalleryDoc, nullptr);
  EXPECT_EQ(app_->GetOpenDocumentCount(), 0);
}

TEST_F(AppFixture, AutomationStartKeepsTheWindowHiddenAndOpensNothing) {
  ASSERT_TRUE(Start({"/Automation"}));
  EXPECT_FALSE(app_->m_pMainWnd->IsWindowVisible());
  EXPECT_EQ(app_->m_pActiveNotebook, nullptr);
  EXPECT_EQ(GetIniInt("Application", "HaveIRunYet", 0), 0);
  // Unattended, once a notebook was closed and only special notebooks are
  // left, the timer lets go of them.
  EXPECT_FALSE(app_->IsUserControl());
  app_->m_bNotebookClosed = 1;
  app_->OnTimerTick(nullptr, WM_TIMER, 1, 20000);
  EXPECT_EQ(app_->m_pGalleryDoc, nullptr);
}

TEST_F(AppFixture, IdleStartsTheTimerAtTheFiftiethPass) {
  ASSERT_TRUE(Start());
  for (LONG i = 0; i < 50; ++i) app_->OnIdle(i);
  EXPECT_EQ(app_->m_nIdleTimer, 0u);
  app_->OnIdle(50);
  EXPECT_NE(app_->m_nIdleTimer, 0u);
  UINT_PTR timer = app_->m_nIdleTimer;
  app_->OnIdle(50);
  EXPECT_EQ(app_->m_nIdleTimer, timer);
}

TEST_F(AppFixture, SuspendedIdleStartsNoTimer) {
  ASSERT_TRUE(Start());
  app_->m_bSuspendIdle = 1;
  for (LONG i = 0; i <= 60; ++i) app_->OnIdle(i);
  EXPECT_EQ(app_->m_nIdleTimer, 0u);
}

TEST_F(AppFixture, PeriodicWorkRunsAtMostEveryTenSeconds) {
  ASSERT_TRUE(Start({"/Automation"}));
  app_->m_bNotebookClosed = 1;
  app_->OnTimerTick(nullptr, WM_TIMER, 1, 15000);  // runs: lets go of the gallery
  EXPECT_EQ(app_->m_dwLastPeriodicRun, 15000u);
  app_->OnTimerTick(nullptr, WM_TIMER, 1, 15000 + 9999);
  EXPECT_EQ(app_->m_dwLastPeriodicRun, 15000u);
  app_->OnTimerTick(nullptr, WM_TIMER, 1, 25000);
  EXPECT_EQ(app_->m_dwLastPeriodicRun, 25000u);
  // The tick count wrapped: nothing now, the next run ten seconds later.
  app_->OnTimerTick(nullptr, WM_TIMER, 1, 100);
  app_->OnTimerTick(nullptr, WM_TIMER, 1, 5000);
  EXPECT_EQ(app_->m_dwLastPeriodicRun, 100u);
  app_->OnTimerTick(nullptr, WM_TIMER, 1, 10100);
  EXPECT_EQ(app_->m_dwLastPeriodicRun, 10100u);
}

TEST_F(AppFixture, LongAutoSaveIntervalsWaitTheirTime) {
  ASSERT_TRUE(Start());
  struct Case {
    int seconds;
    DWORD savedAt;  // the last auto-save after fifteen minutes
  } cases[] = {
      {900, 901000},
      {71583 * 60, 1000},  // 4,294,980,000 ms does not fit 32 bits
      {0x7FFFFFFF, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    app_->m_nAutoSaveSeconds = c.seconds;
    app_->m_dwLastAutoSave = 0;
    app_->OnTimerTick(nullptr, WM_TIMER, 1, 1000);
    app_->OnTimerTick(nullptr, WM_TIMER, 1, 1000 + 60000);
    EXPECT_EQ(app_->m_dwLastAutoSave, 1000u) << "auto-saved after a minute";
    app_->OnTimerTick(nullptr, WM_TIMER, 1, 1000 + 900000);
    EXPECT_EQ(app_->m_dwLastAutoSave, c.savedAt);
  }
}

class HugeAutoSaveInterval : public AppFixture {
 protected:
  HugeAutoSaveInterval() { extraIni_ = "AutoSaveEnabled=1\nAutoSaveInterval=99999999\n"; }
};

TEST_F(HugeAutoSaveInterval, IsTheLongestPeriodNotAWrappedOne) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(app_->m_nAutoSaveSeconds, 0x7FFFFFFF);
}

// A box the program shows while the user is in a dialog over the main
// window (the Regression Wizard) belongs to that dialog; not to a floating
// bar's frame, nor to a window that has gone.
TEST_F(AppFixture, BoxesBelongToTheDialogTheUserIsIn) {
  ASSERT_TRUE(Start());
  HWND main = app_->m_pMainWnd->m_hWnd;
  HWND dialog = CreateWindowExA(0, "#32770", "Wizard", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 200, 100, main,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  SetActiveWindow(dialog);
  ASSERT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(app_->MessageBoxOwner(), dialog);
  ShowWindow(dialog, SW_HIDE);
  EXPECT_EQ(app_->MessageBoxOwner(), main);
  DestroyWindow(dialog);
  EXPECT_EQ(app_->MessageBoxOwner(), main);
  // The Macro bar floats in a frame of its own.
  KMainFrame* frame = FindMainFrame();
  ASSERT_TRUE(frame && frame->m_pMacroBar);
  frame->FloatControlBar(frame->m_pMacroBar, CPoint(300, 300));
  frame->ShowControlBar(frame->m_pMacroBar, TRUE, FALSE);
  HWND floating = ::GetAncestor(frame->m_pMacroBar->m_hWnd, GA_ROOT);
  ASSERT_NE(floating, main);
  SetActiveWindow(floating);
  ASSERT_EQ(GetActiveWindow(), floating);
  EXPECT_EQ(app_->MessageBoxOwner(), main);
  app_->m_pMainWnd->ShowWindow(SW_HIDE);
  EXPECT_EQ(app_->MessageBoxOwner(), nullptr) << "a hidden main window owns no box";
}

TEST_F(AppFixture, RecordingCommandsAndTheRefusedShutDown) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(GetActiveRecorder(), nullptr);
  app_->OnRecordMacro();
  ASSERT_NE(GetActiveRecorder(), nullptr);
  EXPECT_EQ(GetActiveRecorder(), app_->m_pRecorder);
  // Pausing twice resumes.
  app_->OnPauseRecording();
  EXPECT_TRUE(app_->m_pRecorder->m_bPaused);
  app_->OnPauseRecording();
  EXPECT_FALSE(app_->m_pRecorder->m_bPaused);
  EXPECT_TRUE(app_->m_pRecorder->m_bRecording);
  // While recording the program refuses to close.
  app_->OnAppExit();
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Please stop macro recording before closing the application.");
  EXPECT_TRUE(app_->m_pMainWnd->m_hWnd != nullptr);
  // Stopping a recording that produced no text asks nothing.
  app_->OnStopRecording();
  EXPECT_EQ(GetActiveRecorder(), nullptr);
  EXPECT_EQ(ui_.boxes().size(), 1u);
  // One that did asks, under the program's caption.
  app_->OnRecordMacro();
  ASSERT_NE(app_->m_pRecorder, nullptr);
  app_->m_pRecorder->RecordMethod("ActiveDocument", "Save", "", false);
  ui_.Answer(IDNO);
  app_->OnStopRecording();
  ASSERT_EQ(ui_.boxes().size(), 2u);
  EXPECT_EQ(ui_.boxes()[1].text, "Do you wish to save the macro?");
  EXPECT_EQ(ui_.boxes()[1].caption, app_->m_pszAppName.GetString());
  EXPECT_NE(ui_.boxes()[1].caption, "Error");
  // While a macro runs: refused, with its own message.
  CCmdTarget running;
  app_->m_pRunningMacro = &running;
  app_->OnAppExit();
  ASSERT_EQ(ui_.boxes().size(), 3u);
  EXPECT_EQ(ui_.boxes()[2].text, "Please stop the running macro before closing the application.");
  EXPECT_TRUE(app_->m_pMainWnd->m_hWnd != nullptr);
  app_->m_pRunningMacro = nullptr;
  // Each box belongs to the main window: it stays above it, and the window
  // waits for the answer.
  for (const auto& box : ui_.boxes()) EXPECT_EQ(box.owner, app_->m_pMainWnd->m_hWnd) << box.text;
  // Now File/Exit closes everything.
  app_->OnAppExit();
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
  EXPECT_EQ(app_->GetOpenDocumentCount(), 0);
}

namespace {
// A new graph page in the notebook, its window shown; null when none was made.
KItem* NewGraphPage(KNotebookDoc* notebook) {
  KItem* item = nullptr;
  if (!notebook || !notebook->CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &item, TRUE)) return nullptr;
  return item && dynamic_cast<KRQVPageClientItemView*>(item->GetView()) ? item : nullptr;
}
}  // namespace

// Stopping a recording while a text is still being typed on a graph page
// ends the text first: its statement is recorded, so the macro is offered.
TEST_F(AppFixture, StoppingARecordingEndsTheTextBeingTyped) {
  ASSERT_TRUE(Start());
  DrainQueue();
  KItem* item = NewGraphPage(app_->m_pActiveNotebook);
  ASSERT_NE(item, nullptr);
  auto* view = static_cast<KRQVPageClientItemView*>(item->GetView());
  const HWND window = view->GetPageWindow();
  int opened = 0;
  auto& hooks = PageViewHooks();
  const auto kept = hooks.textProperties;
  hooks.textProperties = [&](CView*, HWND, int, const LONG*, CRecorder*) { ++opened; };
  app_->OnRecordMacro();
  ASSERT_NE(app_->m_pRecorder, nullptr);
  view->SendMessage(WM_COMMAND, KRQVPageClientItemView::kCmdText, 0);
  ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
  for (char c : std::string("Note")) ::SendMessageA(window, WM_CHAR, static_cast<unsigned char>(c), 0);
  ASSERT_EQ(::GetFocus(), window);
  ui_.Answer(IDNO);
  app_->OnStopRecording();
  hooks.textProperties = kept;
  EXPECT_EQ(opened, 1);
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_EQ(ui_.boxes().back().text, "Do you wish to save the macro?");
}

// Changes made in Graph Properties on a graph just made are recorded, each
// page's field alike (the graph's title, an axis's range, a plot's symbol),
// so stopping offers the macro even when nothing else was recorded.
TEST_F(AppFixture, GraphPropertiesChangesAreRecorded) {
  ASSERT_TRUE(Start());
  DrainQueue();
  KItem* item = NewGraphPage(app_->m_pActiveNotebook);
  ASSERT_NE(item, nullptr);
  auto* view = static_cast<KRQVPageClientItemView*>(item->GetView());
  ASSERT_EQ(PageSetPageAttribute(view->GetPage(), 277, (1 << 16) | 1), PAGE_OK);  // as the Graph Wizard makes it
  // The page the user works on, its entry chosen: the recording holds only
  // what the dialog records.
  app_->m_pActiveNotebook->SetCurrentItem(item, TRUE);
  DrainQueue();
  struct Case {
    const char* field;
    int tab, page, control;
    const char* value;
    const char* recorded;
  };
  const Case kCases[] = {
      {"title", 0x8000, 2, 4660, "Growth", ".NameObject.SetAttribute(1280, \"Growth\")"},
      {"axis range", 0x8101, 1, 4633, "-3", ".Axes(0).SetAttribute(1030, -3)"},
      {"plot symbol", 0x8005, 0, 4615, "Hexagon", ".Plots(0).SetAttribute(1794, "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.field);
    app_->OnRecordMacro();
    ASSERT_NE(app_->m_pRecorder, nullptr);
    auto& dialog = ui_.Dialog("Graph Properties").Page(c.page);
    if (c.control == 4633) dialog.Check(4632, false);
    dialog.Set(c.control, c.value).Press(IDOK);
    view->OpenGraphProperties(c.tab);
    const std::string text = app_->m_pRecorder->m_strText;
    EXPECT_NE(text.find(c.recorded), std::string::npos) << text;
    const size_t asked = ui_.boxes().size();
    ui_.Answer(IDNO);
    app_->OnStopRecording();
    ASSERT_EQ(ui_.boxes().size(), asked + 1);
    EXPECT_EQ(ui_.boxes().back().text, "Do you wish to save the macro?");
  }
}

// A recording started over a macro from the Macros dialog is saved into the
// macro of that name, found again when the recording stops: the macro's text
// is replaced and its menu command kept; with that macro deleted meanwhile and another made (which may
// take the deleted entry's memory), the other keeps its text and the
// recording becomes a new macro of the deleted one's name.
TEST_F(AppFixture, ARecordingOverAMacroGoesToTheMacroOfItsNameWhenSaved) {
  ASSERT_TRUE(Start());
  KNotebookDoc* notebook = app_->m_pActiveNotebook;
  ASSERT_NE(notebook, nullptr);
  KMacroDocItem* fill = CreateMacroItem(notebook, "Fill");
  ASSERT_NE(fill, nullptr);
  ASSERT_EQ(fill->Close(TRUE), 6);
  std::string otherText;
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted meanwhile" : "still there");
    KNBDirectoryEntry* entry = notebook->FindEntry("Fill");
    ASSERT_NE(entry, nullptr);
    entry->m_strMacroMenuText = "Fill It{{{on}}}&Tools";
    MacroCommandsHooks().startRecording("Fill", true, notebook);
    ASSERT_NE(app_->m_pRecorder, nullptr);
    EXPECT_TRUE(app_->m_pRecorder->m_bOverMacro);
    app_->m_pRecorder->RecordMethod("ActiveDocument", deleted ? "Close" : "Save", "", false);
    const std::string recorded = app_->m_pRecorder->m_strText;
    ASSERT_FALSE(recorded.empty());
    if (deleted) {
      notebook->RemoveEntry(entry, TRUE);
      KMacroDocItem* other = CreateMacroItem(notebook, "Other");
      ASSERT_NE(other, nullptr);
      otherText = other->GetText();
      ASSERT_EQ(other->Close(TRUE), 6);
    }
    ui_.Answer(IDYES);
    std::string offered;
    ui_.Dialog("Macro Options")
        .Call([&](HWND d) {
          char text[256] = {};
          ::GetDlgItemTextA(d, 1328, text, sizeof text);
          offered = text;
        })
        .Press(IDOK);
    app_->OnStopRecording();
    EXPECT_EQ(app_->m_pRecorder, nullptr);
    EXPECT_EQ(offered, "Fill");
    std::vector<std::string> macros;
    for (const auto& e : notebook->m_directory)
      if (e->m_nType == NBE_MACRO) macros.push_back(e->m_strName);
    const std::vector<std::string> expected = deleted ? std::vector<std::string>{"Other", "Fill"}
                                                      : std::vector<std::string>{"Fill"};
    EXPECT_EQ(macros, expected);
    // The macro recorded over keeps its menu command; a new one has none.
    ASSERT_NE(notebook->FindEntry("Fill"), nullptr);
    const std::string binding = notebook->FindEntry("Fill")->m_strMacroMenuText;
    EXPECT_EQ(binding.rfind(deleted ? "{{{off}}}" : "Fill It{{{on}}}", 0), 0u) << binding;
    std::vector<std::pair<std::string, std::string>> texts{{"Fill", KMacroDocItem::RecordedMacroText(recorded)}};
    if (deleted) texts.emplace_back("Other", otherText);
    for (const auto& [name, text] : texts) {
      KMacroDocItem* item = OpenMacroItem(notebook, name);
      ASSERT_NE(item, nullptr) << name;
      EXPECT_EQ(item->GetText(), text) << name;
      item->Close(FALSE);
    }
  }
}

TEST_F(AppFixture, MacroByNameThatNoNotebookHasIsReported) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(app_->RunMacroByName("Missing"), nullptr);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Can't run macro 'Missing'.  Not available in current notebooks or templates.");
}

TEST_F(AppFixture, AutoSavedFilesAreRecoveredAndDeleted) {
  ASSERT_TRUE(Start());
  // A notebook left by an auto-save, under the title a new notebook takes.
  std::string copy = dir_ + "/$RQVASF_Notebook2.KNB";
  fs::copy_file(dir_ + "/gallery.KGG", copy);
  WriteIniString("AutoSavedFiles", "Notebook2", copy.c_str());
  WriteIniString("AutoSavedFiles", "Broken", "");
  std::vector<std::string> lines;
  KNotebookApp::ReadAutoSavedFiles(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Notebook2=" + copy}));
  app_->RecoverAutoSavedFiles();
  KNotebookDoc* recovered = app_->m_pActiveNotebook;
  ASSERT_NE(recovered, nullptr);
  EXPECT_EQ(std::string(recovered->GetTitle()), "Notebook2 - (recovered)");
  EXPECT_TRUE(recovered->GetPathName().IsEmpty());
  EXPECT_TRUE(recovered->IsModified());
  // The auto-saved copy, which goes at the next close, is not a recent file.
  ASSERT_NE(app_->m_pRecentFileList, nullptr);
  for (int i = 0; i < app_->m_pRecentFileList->GetSize(); ++i)
    EXPECT_NE((*app_->m_pRecentFileList)[i], copy.c_str());
  // New untitled notebooks skip the title a listed file holds.
  KNotebookDoc* next = app_->NewNotebook();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(std::string(next->GetTitle()), "Notebook3");
  // A normal close deletes the files and their lines (the recovered
  // notebook's changes are not kept: no file of it is written anywhere).
  fs::remove("Notebook2 - (recovered).knb");
  ui_.Answer(IDNO);
  app_->OnAppExit();
  EXPECT_FALSE(fs::exists("Notebook2 - (recovered).knb"));
  EXPECT_FALSE(fs::exists(copy));
  KNotebookApp::ReadAutoSavedFiles(lines);
  EXPECT_TRUE(lines.empty());
}

// A run without a display (a batch job) neither takes the work an auto-save
// kept for the user (it would save it under a made-up name where the job
// runs, or lose it when that name is taken) nor deletes it at its end: the
// next run on a display offers it.
TEST_F(AppFixture, AHeadlessRunLeavesAutoSavedWorkListed) {
  ASSERT_TRUE(Start());
  std::string copy = dir_ + "/$RQVASF_Notebook2.KNB";
  fs::copy_file(dir_ + "/gallery.KGG", copy);
  WriteIniString("AutoSavedFiles", "Notebook2", copy.c_str());
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!app_->PreTranslateMessage(&msg)) DispatchMessageA(&msg);
  for (KNotebookDoc* doc : app_->GetNotebooks())
    EXPECT_EQ(std::string(doc->GetTitle()).find("(recovered)"), std::string::npos) << doc->GetTitle();
  ui_.Answer(IDNO);
  app_->OnAppExit();
  EXPECT_TRUE(fs::exists(copy));
  std::vector<std::string> lines;
  KNotebookApp::ReadAutoSavedFiles(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Notebook2=" + copy}));
}

TEST_F(AppFixture, SplitProfileLine) {
  std::string name, path;
  KNotebookApp::SplitProfileLine("Notebook1=/a/b=c.knb", name, path);
  EXPECT_EQ(name, "Notebook1");
  EXPECT_EQ(path, "/a/b=c.knb");
  KNotebookApp::SplitProfileLine("no equals sign", name, path);
  EXPECT_EQ(name, "");
  EXPECT_EQ(path, "");
}

TEST_F(AppFixture, EquationLibraryOpensOnceAndRefusesWhatItCannotUse) {
  ASSERT_TRUE(Start());
  std::string library = dir_ + "/lib.KFL";
  fs::copy_file(dir_ + "/gallery.KGG", library);
  ASSERT_EQ(app_->OpenEquationLibrary(library.c_str(), FALSE), 1);
  KNotebookDoc* first = app_->m_pEquationLibraryDoc;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(app_->OpenEquationLibrary(library.c_str(), FALSE), 1);
  EXPECT_EQ(app_->m_pEquationLibraryDoc, first);
  EXPECT_EQ(app_->OpenEquationLibrary((dir_ + "/missing.KFL").c_str(), FALSE), 0);
  std::string text = dir_ + "/lib.txt";
  std::ofstream(text) << "x";
  EXPECT_EQ(app_->OpenEquationLibrary(text.c_str(), FALSE), 0);
  std::string readOnly = dir_ + "/ro.KFL";
  fs::copy_file(library, readOnly);
  chmod(readOnly.c_str(), 0444);
  // Refused to the superuser too: no one may write it.
  EXPECT_EQ(app_->OpenEquationLibrary(readOnly.c_str(), FALSE), 0);
  ASSERT_EQ(ui_.boxes().size(), 3u);
  EXPECT_NE(ui_.boxes()[0].text.find("Function Library was not found"), std::string::npos);
  EXPECT_NE(ui_.boxes()[1].text.find("could not be opened successfully as an equation file"), std::string::npos);
  EXPECT_NE(ui_.boxes()[2].text.find("permissions"), std::string::npos) << ui_.boxes()[2].text;
}

TEST_F(AppFixture, SplashGoesBeforeEveryMessageBoxAndAtAClick) {
  ASSERT_TRUE(Start());
  // Without a screen there is nothing to show.
  EXPECT_EQ(app_->GetSplashWnd(), nullptr);
  CWnd* frame = app_->m_pMainWnd;
  app_->ShowSplash(frame);
  KSplashWnd* splash = app_->GetSplashWnd();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->IsWindowVisible());
  RECT r{};
  ::GetWindowRect(splash->m_hWnd, &r);
  EXPECT_EQ(r.right - r.left, 359);
  EXPECT_EQ(r.bottom - r.top, 246);
  // A box asked for through the foundation finds the splash gone already.
  bool goneFirst = false;
  ui_.Answer([&](const platform::MessageBoxRecord&) {
    goneFirst = app_->GetSplashWnd() == nullptr;
    return IDOK;
  });
  ShowMessageBox(nullptr, nullptr, kPromptAlways, MB_OK, kHelpTopicKeep, "%s", "a question");
  EXPECT_TRUE(goneFirst);
  // Through the class library as well.
  app_->ShowSplash(frame);
  ASSERT_NE(app_->GetSplashWnd(), nullptr);
  AfxMessageBox("another question");
  EXPECT_EQ(app_->GetSplashWnd(), nullptr);
  // A left click closes it.
  app_->ShowSplash(frame);
  ASSERT_NE(app_->GetSplashWnd(), nullptr);
  app_->GetSplashWnd()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(app_->GetSplashWnd(), nullptr);
  // Brought above the main window, it is still the one splash; one still up
  // at exit goes with it, and the driver is the test's again.
  app_->ShowSplash(frame);
  app_->RaiseSplash();
  ASSERT_NE(app_->GetSplashWnd(), nullptr);
  EXPECT_TRUE(app_->GetSplashWnd()->IsWindowVisible());
  app_->ReleaseSplash();
  EXPECT_EQ(app_->GetSplashWnd(), nullptr);
  EXPECT_EQ(&platform::CurrentUiDriver(), &ui_);
}

TEST_F(AppFixture, RegressionWizardLibrariesAreTheApplicationsEquationLibrary) {
  ASSERT_TRUE(Start());
  std::string path = dir_ + "/lib.KFL";
  fs::copy_file(dir_ + "/gallery.KGG", path);
  ApplicationFitGuruHost host;
  {
    // Opened hidden by the guru: the application's library while it is held,
    // closed when the guru lets go.
    std::unique_ptr<KFitEquationLibrary> library = host.OpenEquationLibrary(path, false);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->GetDocument(), app_->m_pEquationLibraryDoc);
    EXPECT_EQ(app_->FindOpenNotebook(path), app_->m_pEquationLibraryDoc);
  }
  EXPECT_EQ(app_->m_pEquationLibraryDoc, nullptr);
  EXPECT_EQ(app_->FindOpenNotebook(path), nullptr);
  // A notebook the user has open stays open after the guru is done with it.
  ASSERT_NE(app_->OpenDocumentFile(path.c_str()), nullptr);
  host.OpenEquationLibrary(path, false).reset();
  EXPECT_NE(app_->FindOpenNotebook(path), nullptr);
  // A file that cannot serve gives the application's message and nothing.
  EXPECT_EQ(host.OpenEquationLibrary(dir_ + "/missing.KFL", false), nullptr);
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_NE(ui_.boxes().back().text.find("Function Library was not found"), std::string::npos);
}

TEST_F(AppFixture, AddOnMenuOpensReportsAndRefusesExcelSheets) {
  ASSERT_TRUE(Start());
  HMENU bar = ::CreateMenu(), addOn = ::CreatePopupMenu(), other = ::CreatePopupMenu();
  ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(other), "&Tools");
  ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(addOn), "&Brevane");
  EXPECT_FALSE(app_->OnAddOnMenuCommand(bar, other, "&Open Report..."));
  EXPECT_FALSE(app_->OnAddOnMenuCommand(bar, addOn, "Fit Curves"));
  // "&Open Report..." asks for an RTF file with File Open's options.
  std::string report = dir_ + "/report.rtf";
  std::ofstream(report) << "{\\rtf1\\ansi Quarterly\\par}";
  ui_.CommonDialog("open", {{"file", report}});
  EXPECT_TRUE(app_->OnAddOnMenuCommand(bar, addOn, "&Open Report..."));
  ASSERT_EQ(ui_.commonDialogs().size(), 1u);
  EXPECT_NE(ui_.commonDialogs()[0].fields.at("filter").find("Quelmar Report (*.RTF)"), std::string::npos);
  EXPECT_EQ(app_->m_nOpenFilterCount, 1);
  // The add-on's programs need a worksheet of the program's own.
  KNotebookDoc* notebook = app_->m_pActiveNotebook;
  ASSERT_NE(notebook, nullptr);
  notebook->m_directory.push_back(
      std::make_unique<KNBDirectoryEntry>(NBE_EXCEL_WORKSHEET, "Sheet1", notebook, nullptr));
  notebook->SetCurrentEntry(notebook->m_directory.back().get());
  size_t boxes = ui_.boxes().size();
  EXPECT_TRUE(app_->OnAddOnMenuCommand(bar, addOn, "Fit Curves"));
  ASSERT_EQ(ui_.boxes().size(), boxes + 1);
  EXPECT_EQ(ui_.boxes().back().text,
            "Your current worksheet is an Excel sheet.  Quelmar must be run with a Vennora worksheet.");
  notebook->SetCurrentEntry(nullptr);
  ::DestroyMenu(bar);
}

// A notebook that is not there is named as such, once, whether its name
// was given to Open or picked from the recent files, which then let it go.
TEST_F(AppFixture, AMissingNotebookIsNamedAndLeavesTheRecentFiles) {
  ASSERT_TRUE(Start());
  const std::string gone = dir_ + "/gone.knb";
  const std::string said = gone + "\nFile not found.";
  size_t boxes = ui_.boxes().size();
  EXPECT_EQ(app_->OpenFileOrWarn(gone.c_str()), nullptr);
  ASSERT_EQ(ui_.boxes().size(), boxes + 1);
  EXPECT_EQ(ui_.boxes().back().text.rfind(said, 0), 0u) << ui_.boxes().back().text;
  app_->AddToRecentFileList(gone.c_str());
  ASSERT_EQ((*app_->m_pRecentFileList)[0], gone.c_str());
  EXPECT_TRUE(app_->OnOpenRecentFile(ID_FILE_MRU_FILE1));
  ASSERT_EQ(ui_.boxes().size(), boxes + 2);
  EXPECT_EQ(ui_.boxes().back().text.rfind(said, 0), 0u) << ui_.boxes().back().text;
  for (int i = 0; i < app_->m_pRecentFileList->GetSize(); ++i)
    EXPECT_NE((*app_->m_pRecentFileList)[i], gone.c_str());
  // A file that is there but no notebook still gets the general text.
  const std::string folder = dir_ + "/folder.knb";
  fs::create_directories(folder);
  EXPECT_EQ(app_->OpenFileOrWarn(folder.c_str()), nullptr);
  ASSERT_EQ(ui_.boxes().size(), boxes + 3);
  EXPECT_NE(ui_.boxes().back().text.find("Unable to open file."), std::string::npos);
  // A damaged notebook says so, once: the general text would only add
  // "incompatible type or too many files open".
  const std::string damaged = dir_ + "/damaged.knb";
  {
    std::ofstream out(damaged, std::ios::binary);
    out.write("\xD0\xCF\x11\xE0\0\1\2\3", 8);
  }
  EXPECT_EQ(app_->OpenFileOrWarn(damaged.c_str()), nullptr);
  ASSERT_EQ(ui_.boxes().size(), boxes + 4);
  EXPECT_NE(ui_.boxes().back().text.find("The file is not a notebook, or it is damaged."), std::string::npos)
      << ui_.boxes().back().text;
}

// An open notebook is found by its file, however the name reaches it: through
// a link or the link's target. Another file whose name differs only in case
// is another notebook.
TEST_F(AppFixture, ANotebookReachedThroughALinkIsTheOneAlreadyOpen) {
  ASSERT_TRUE(Start());
  fs::create_directories(dir_ + "/real");
  fs::create_directory_symlink(dir_ + "/real", dir_ + "/link");
  const std::string opened = dir_ + "/real/a.knb";
  fs::copy_file(dir_ + "/gallery.KGG", opened);
  fs::copy_file(opened, dir_ + "/real/B.knb");
  auto* doc = dynamic_cast<KNotebookDoc*>(app_->OpenDocumentFile(opened.c_str()));
  ASSERT_NE(doc, nullptr);
  // Saved under a name through the link: the name it keeps has the link.
  ASSERT_TRUE(doc->DoSave((dir_ + "/link/b.knb").c_str()));
  struct Case {
    std::string asked;
    KNotebookDoc* found;
  };
  const Case cases[] = {{dir_ + "/link/b.knb", doc},
                        {dir_ + "/real/b.knb", doc},
                        {dir_ + "/real/./b.knb", doc},
                        {dir_ + "/link/B.knb", nullptr},
                        {dir_ + "/real/a.knb", nullptr}};
  for (const Case& c : cases) EXPECT_EQ(app_->FindOpenNotebook(c.asked), c.found) << c.asked;
  const size_t notebooks = app_->GetNotebooks().size();
  EXPECT_EQ(app_->OpenDocumentFile((dir_ + "/real/b.knb").c_str()), doc);
  EXPECT_EQ(app_->GetNotebooks().size(), notebooks);
  CDocument* other = app_->OpenDocumentFile((dir_ + "/link/B.knb").c_str());
  EXPECT_NE(other, nullptr);
  EXPECT_NE(other, doc);
  // Opened again behind another notebook, the open one comes to the front.
  auto inFront = [&]() -> CDocument* {
    auto* main = dynamic_cast<CMDIFrameWnd*>(app_->m_pMainWnd);
    CMDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
    return child ? child->GetActiveDocument() : nullptr;
  };
  EXPECT_EQ(inFront(), other);
  EXPECT_EQ(app_->OpenDocumentFile((dir_ + "/real/b.knb").c_str()), doc);
  EXPECT_EQ(inFront(), doc);
}

// A special notebook is known by its file: the macro library asked for
// through another spelling of its path is the one open, hidden, and is shown;
// closing everything or closing it hides it again and does not make it the
// active notebook; a gallery file whose name differs only in case is another
// file and opens.
TEST_F(AppFixture, SpecialNotebooksAreKnownByTheirFile) {
  ASSERT_TRUE(Start());
  fs::create_directories(dir_ + "/real");
  fs::create_directory_symlink(dir_ + "/real", dir_ + "/link");
  fs::copy_file(dir_ + "/gallery.KGG", dir_ + "/real/Lib.knb");
  fs::copy_file(dir_ + "/gallery.KGG", dir_ + "/Gallery.KGG");
  app_->m_strMacroLibPath = dir_ + "/link/./Lib.knb";
  ASSERT_EQ(app_->OpenMacroLibrary(FALSE), 1);
  KNotebookDoc* library = app_->m_pMacroLibraryDoc;
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(library->m_bHidden);
  const size_t notebooks = app_->GetNotebooks().size();
  EXPECT_EQ(app_->OpenDocumentFile((dir_ + "/real/./Lib.knb").c_str()), library);
  EXPECT_EQ(app_->GetNotebooks().size(), notebooks);
  EXPECT_FALSE(library->m_bHidden);
  EXPECT_EQ(app_->m_pActiveNotebook, library);
  EXPECT_TRUE(app_->IsMacroLibrary(library));

  auto isOpen = [this](KNotebookDoc* doc) {
    const std::vector<KNotebookDoc*> open = app_->GetNotebooks();
    return std::find(open.begin(), open.end(), doc) != open.end();
  };
  app_->OnCloseAll();
  ASSERT_TRUE(isOpen(library));
  EXPECT_TRUE(library->m_bHidden);
  EXPECT_NE(app_->m_pActiveNotebook, library);
  ASSERT_EQ(app_->OpenDocumentFile((dir_ + "/real/Lib.knb").c_str()), library);
  ASSERT_NE(library->GetBrowserView(), nullptr);
  EXPECT_TRUE(library->CloseNotebook());
  ASSERT_TRUE(isOpen(library));
  EXPECT_TRUE(library->m_bHidden);
  EXPECT_NE(app_->m_pActiveNotebook, library);

  KNotebookDoc* gallery = app_->m_pGalleryDoc;
  ASSERT_NE(gallery, nullptr);
  WriteIniString("Application", "Graph Gallery File", (dir_ + "/Gallery.KGG").c_str());
  app_->OpenGalleryNotebook();
  ASSERT_NE(app_->m_pGalleryDoc, nullptr);
  EXPECT_NE(app_->m_pGalleryDoc, gallery);
  EXPECT_TRUE(KNotebookDoc::IsSameFile(app_->m_pGalleryDoc->GetPathName(), (dir_ + "/Gallery.KGG").c_str()))
      << app_->m_pGalleryDoc->GetPathName().GetString();
  char setting[MAX_PATH] = "";
  GetIniString("Application", "Graph Gallery File", "", setting, sizeof setting);
  EXPECT_STREQ(setting, (dir_ + "/Gallery.KGG").c_str());
}

// The File menu's "Recent File" item becomes the recent-file list when the
// menu opens.
TEST_F(AppFixture, TheFileMenuListsTheRecentFiles) {
  ASSERT_TRUE(Start());
  app_->AddToRecentFileList((dir_ + "/first.knb").c_str());
  HMENU file = ::CreatePopupMenu();
  ::AppendMenuA(file, MF_STRING, ID_FILE_OPEN, "&Open...");
  ::AppendMenuA(file, MF_STRING, ID_FILE_MRU_FILE1, "Recent File");
  ::AppendMenuA(file, MF_STRING, ID_APP_EXIT, "E&xit");
  app_->m_pMainWnd->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 1);
  char text[300] = "";
  ::GetMenuStringA(file, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_EQ(::GetMenuItemID(file, 1), static_cast<UINT>(ID_FILE_MRU_FILE1));
  EXPECT_NE(std::string(text).find("first.knb"), std::string::npos) << text;
  EXPECT_EQ(std::string(text).rfind("&1 ", 0), 0u) << text;
  ::DestroyMenu(file);
}

TEST_F(AppFixture, TextOptionsGoIntoTheDefaultTextAndBackToTheSettings) {
  extraIni_ = "[Text Options]\nName=Courier New\nSize=20\nWeight=700\nColor=255l\nAlignment=1\nRotation=450\n"
              "LineSpacing=150\n";
  SetUp();
  ASSERT_TRUE(Start());
  EXPECT_EQ(app_->m_nStartedModules, kPropertyModuleStarted | kTextOptionsRead);
  PAGEHANDLE text = FindDefaultTextObject(app_->m_hInstance);
  ASSERT_NE(text, 0u);
  char face[PAGE_TEXT_CHARS] = "";
  PageGetObjectAttribute(text, 1282, reinterpret_cast<PAGEVALUE>(face));
  EXPECT_STREQ(face, "Courier New");
  EXPECT_EQ(PageGetObjectAttribute(text, 1283, 0), 278);  // 20 points in thousandths of an inch
  EXPECT_EQ(PageGetObjectAttribute(text, 1298, 0) & 7, 1);
  EXPECT_EQ(PageGetObjectAttribute(text, 1286, 0), 255);
  EXPECT_EQ(PageGetObjectAttribute(text, 1284, 0), 1);
  EXPECT_EQ(PageGetObjectAttribute(text, 1293, 0), 450);
  // The Options sheet ends with the module's Text page, which edits it.
  std::vector<std::unique_ptr<CPropertyPage>> pages = OptionsHooks().extraPages();
  ASSERT_EQ(pages.size(), 2u);
  auto* page = dynamic_cast<KTextOptionsPage*>(pages[1].get());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_nSize, 20);
  page->m_bItalic = 1;
  page->m_nSize = 9;
  EXPECT_TRUE(page->OnApply());
  // At exit the section holds what the default text has.
  pages.clear();
  app_->CloseAllDocuments(TRUE);
  app_->m_pMainWnd->DestroyWindow();
  app_->ExitInstance();
  started_ = false;
  std::ifstream in(ini_);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* line : {"Name=Courier New", "Italic=1", "Weight=700", "Size=9", "Color=255l", "Alignment=1",
                           "Rotation=450", "LineSpacing=150"})
    EXPECT_NE(all.find(line), std::string::npos) << line;
}

TEST_F(AppFixture, OtherProgramsAskForAPageFromATemplateNotebook) {
  ASSERT_TRUE(Start());
  KNotebookDoc* active = app_->m_pActiveNotebook;
  ASSERT_NE(active, nullptr);
  // Asked wrongly, or for a notebook that is not there: nothing more than
  // the open's own message.
  EXPECT_FALSE(app_->NewPageForOtherProgram("no page mark"));
  EXPECT_TRUE(ui_.boxes().empty());
  EXPECT_FALSE(app_->NewPageForOtherProgram(dir_ + "/missing.knb -N Graph Page 1"));
  EXPECT_LE(ui_.boxes().size(), 1u);
  EXPECT_EQ(app_->m_pPageTemplateDoc, nullptr);
  // A notebook with a page, saved and closed, in a folder whose name holds
  // the page mark too.
  ASSERT_EQ(::mkdir((dir_ + "/run-NMR").c_str(), 0700), 0);
  std::string source = dir_ + "/run-NMR/styles.knb";
  KNotebookDoc* made = app_->NewNotebook();
  ASSERT_NE(made, nullptr);
  KItem* page = made->NewGraphPage();
  ASSERT_NE(page, nullptr);
  // The template's page holds a graph, which pages made from it copy.
  auto* templatePage = dynamic_cast<KPageClientItem*>(page);
  ASSERT_NE(templatePage, nullptr);
  ASSERT_NE(PageCreateChildObject(templatePage->GetPage(), PAGE_KIND_GRAPH), 0u);
  const std::string pageName = page->m_strName;
  ASSERT_TRUE(made->OnSaveDocument(source.c_str()));
  app_->CloseNotebook(made);
  ASSERT_TRUE(app_->ActivateDocument(active));
  auto pages = [](KNotebookDoc* doc) {
    int n = 0;
    for (const auto& e : doc->m_directory) n += e->m_nType == NBE_GRAPH_PAGE;
    return n;
  };
  int before = pages(active);
  EXPECT_TRUE(app_->NewPageForOtherProgram(source + "   -N   " + pageName));
  EXPECT_EQ(pages(active), before + 1);
  // The template notebook stays open without a window, as the page template.
  ASSERT_NE(app_->m_pPageTemplateDoc, nullptr);
  EXPECT_EQ(std::string(app_->m_pPageTemplateDoc->GetPathName()), source);
  EXPECT_TRUE(app_->IsSpecialDocument(app_->m_pPageTemplateDoc));
  auto* copy = dynamic_cast<KPageClientItem*>(active->NewGraphPage(pageName.c_str(), app_->m_pPageTemplateDoc));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(PageGetPageAttribute(copy->GetPage(), 283, 0), 0) << "the template's graph";
}

TEST_F(AppFixture, OtherProgramsNotebookNamedOnlyInAnotherCaseIsAnotherFile) {
  ASSERT_TRUE(Start());
  KNotebookDoc* active = app_->m_pActiveNotebook;
  ASSERT_NE(active, nullptr);
  // "Styles.knb" on disk, and an open "styles.knb" beside it: two files.
  const std::string asked = dir_ + "/Styles.knb", open = dir_ + "/styles.knb";
  std::string pageName;
  for (const std::string& path : {asked, open}) {
    KNotebookDoc* made = app_->NewNotebook();
    ASSERT_NE(made, nullptr);
    KItem* page = made->NewGraphPage();
    ASSERT_NE(page, nullptr);
    pageName = page->m_strName;
    ASSERT_TRUE(made->OnSaveDocument(path.c_str()));
    if (path == asked) app_->CloseNotebook(made);
    else made->SetPathName(path.c_str(), FALSE);
  }
  ASSERT_TRUE(app_->ActivateDocument(active));
  EXPECT_TRUE(app_->NewPageForOtherProgram(asked + " -N " + pageName));
  // The file asked for is opened as the page template, not the open one.
  ASSERT_NE(app_->m_pPageTemplateDoc, nullptr);
  EXPECT_EQ(std::string(app_->m_pPageTemplateDoc->GetPathName()), asked);
}

TEST_F(AppFixture, RegressionWizardOpensOnceThroughTheNotebookHost) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(GetNotebookHost()->RunCurveFitEngine(nullptr, nullptr));
  ASSERT_NE(gColumnWizard, nullptr);
  ASSERT_NE(app_->m_pNonLinearFit, nullptr);
  // A second request keeps the one wizard.
  KBaseWizard* first = gColumnWizard;
  EXPECT_TRUE(GetNotebookHost()->RunCurveFitEngine(nullptr));
  EXPECT_EQ(gColumnWizard, first);
}

TEST_F(AppFixture, TheRunningMacroItemIsForgottenWhenItGoes) {
  ASSERT_TRUE(Start());
  KNotebookDoc* notebook = app_->m_pActiveNotebook;
  ASSERT_NE(notebook, nullptr);
  KItem* item = nullptr;
  ASSERT_TRUE(notebook->CreateItem(NBE_MACRO, "Macro1", TRUE, &item, FALSE));
  auto* macro = dynamic_cast<KMacroDocItem*>(item);
  ASSERT_NE(macro, nullptr);
  MacroUiHooks().runningMacroChanged(macro);
  EXPECT_EQ(app_->m_pRunningMacroItem, item);
  // Another item going leaves the running macro alone.
  KItem* other = nullptr;
  ASSERT_TRUE(notebook->CreateItem(NBE_MACRO, "Macro2", TRUE, &other, FALSE));
  other->Close(FALSE);
  EXPECT_EQ(app_->m_pRunningMacroItem, item);
  // The running macro going leaves no pointer to it behind.
  item->Close(FALSE);
  EXPECT_EQ(app_->m_pRunningMacro, nullptr);
  EXPECT_EQ(app_->m_pRunningMacroItem, nullptr);
}

TEST_F(AppFixture, NewItemsTakeTheirKindsDefaultNames) {
  ASSERT_TRUE(Start());
  KNotebookDoc* doc = app_->NewNotebook();
  ASSERT_NE(doc, nullptr);
  std::vector<std::string> worksheets;
  for (const auto& e : doc->m_directory)
    if (e->m_nType == NBE_WORKSHEET) worksheets.push_back(e->m_strName);
  ASSERT_TRUE(doc->NewWorksheet());
  for (const auto& e : doc->m_directory)
    if (e->m_nType == NBE_WORKSHEET && std::find(worksheets.begin(), worksheets.end(), e->m_strName) == worksheets.end())
      worksheets.push_back(e->m_strName);
  EXPECT_EQ(worksheets, (std::vector<std::string>{"Data 1", "Data 2"}));
  KItem* page = doc->NewGraphPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_strName, "Graph Page 1");
  // The page opens in a window of the graph page template, as a worksheet does.
  ASSERT_NE(page->GetView(), nullptr);
  CFrameWnd* frame = page->GetView()->GetParentFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(::IsWindowVisible(frame->m_hWnd));
  EXPECT_EQ(page->GetDocTemplate(), app_->m_pPageTemplate);
  CString caption;
  frame->GetWindowText(caption);
  EXPECT_EQ(std::string(caption.GetString()).rfind("Graph Page 1 - Data 2", 0), 0u) << caption.GetString();
}

// File/New Graph Page asks whether to make a graph: Yes opens the Graph
// Wizard on the page's worksheet, No leaves the new page as it is.
TEST_F(AppFixture, ANewPageAnsweredYesOpensTheGraphWizard) {
  ASSERT_TRUE(Start());
  DrainQueue();
  KNotebookDoc* doc = app_->m_pActiveNotebook;
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->GetCurrentWorksheetItem(), nullptr);
  for (int answer : {IDNO, IDYES}) {
    ui_.Answer(answer);
    const size_t asked = ui_.boxes().size();
    doc->OnNewPage();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!app_->PreTranslateMessage(&msg)) DispatchMessageA(&msg);
    ASSERT_EQ(ui_.boxes().size(), asked + 1);
    EXPECT_EQ(ui_.boxes().back().text, "Do you want to create a graph?");
    EXPECT_EQ(ui_.boxes().back().caption, "Graph Page");
    EXPECT_EQ(gGraphWizardSheet != nullptr, answer == IDYES) << "answer " << answer;
  }
  if (gGraphWizardSheet && gGraphWizardSheet->GetSafeHwnd()) gGraphWizardSheet->DestroyWindow();
}

// The text options record holds what a text is drawn with: a title the Graph
// Wizard made draws with its title face and size while the text has none of
// its own, and a size chosen for it reads back as chosen.
TEST(TextAttributes, ATitleShowsTheFontItIsDrawnWith) {
  PAGEHANDLE page = PageCreatePage();
  ASSERT_NE(page, 0u);
  PAGEHANDLE title = PageCreateChildObject(page, PAGE_KIND_TEXT);
  ASSERT_NE(title, 0u);
  char courier[] = "Courier New";
  PageSetObjectAttribute(title, 1296, reinterpret_cast<PAGEVALUE>(courier));
  PageSetObjectAttribute(title, 1297, 194);  // 14 points
  KTextAttributes r;
  ASSERT_TRUE(GetTextAttributes(title, &r));
  EXPECT_EQ(r.pointSize, 14);
  EXPECT_STREQ(r.faceName, "Courier New");
  // Unchanged, nothing becomes the text's own.
  ASSERT_TRUE(SetTextAttributes(title, r));
  char face[PAGE_TEXT_CHARS] = "";
  PageGetObjectAttribute(title, 1282, reinterpret_cast<PAGEVALUE>(face));
  EXPECT_STREQ(face, "");
  // 12 points chosen: drawn and shown at 12.
  r.pointSize = 12;
  ASSERT_TRUE(SetTextAttributes(title, r));
  KTextAttributes again;
  ASSERT_TRUE(GetTextAttributes(title, &again));
  EXPECT_EQ(again.pointSize, 12);
  PageDestroyPage(page);
}

// The New dialog's controls lie side by side: none paints over another.
TEST_F(AppFixture, TheNewDialogsControlsDoNotOverlap) {
  ASSERT_TRUE(Start());
  const platform::DialogTemplate* dialog = platform::FindDialog(app_->m_hInstance, MAKEINTRESOURCEA(106));
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->caption, "New");
  // A closed drop-down list is one line high; its height counts its list.
  auto bottom = [](const platform::DialogTemplate::Item& c) {
    return c.y + (c.className == "ComboBox" ? std::min<int>(c.cy, 14) : c.cy);
  };
  const auto& items = dialog->items;
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = i + 1; j < items.size(); ++j) {
      const auto& a = items[i];
      const auto& b = items[j];
      const bool apart = a.x + a.cx <= b.x || b.x + b.cx <= a.x || bottom(a) <= b.y || bottom(b) <= a.y;
      EXPECT_TRUE(apart) << '"' << a.text << "\" and \"" << b.text << '"';
    }
}

// A text with no face of its own draws in the default face: the record
// names it, so that the Options page shows it and the settings keep it, and
// applying it unchanged leaves the text without a face of its own.
TEST(TextAttributes, ATextWithoutAFaceShowsTheDefaultFace) {
  PAGEHANDLE page = PageCreatePage();
  ASSERT_NE(page, 0u);
  PAGEHANDLE text = PageCreateChildObject(page, PAGE_KIND_TEXT);
  KTextAttributes r;
  ASSERT_TRUE(GetTextAttributes(text, &r));
  EXPECT_STREQ(r.faceName, "Arial");
  EXPECT_EQ(r.pointSize, 12);
  ASSERT_TRUE(SetTextAttributes(text, r));
  char face[PAGE_TEXT_CHARS] = "x";
  PageGetObjectAttribute(text, 1282, reinterpret_cast<PAGEVALUE>(face));
  EXPECT_STREQ(face, "");
  PageDestroyPage(page);
}

// F4 on a graph page shows the page's own worksheet, also when the page's
// window was brought up while another notebook was the one worked in.
TEST_F(AppFixture, ViewDataOnAPageShowsItsOwnNotebooksWorksheet) {
  ASSERT_TRUE(Start());
  DrainQueue();
  KNotebookDoc* first = app_->NewNotebook();
  ASSERT_NE(first, nullptr);
  KItem* page = first->NewGraphPage();
  ASSERT_NE(page, nullptr);
  KItem* own = first->GetCurrentWorksheetItem();
  ASSERT_NE(own, nullptr);
  KNotebookDoc* second = app_->NewNotebook();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(app_->m_pActiveNotebook, second);
  KItem* other = second->GetCurrentWorksheetItem();
  ASSERT_NE(other, nullptr);
  // The page's window comes to the front as the Window menu brings it.
  if (!page->GetView()) first->OpenEntryItem(first->FindEntry(page->GetName()));
  ASSERT_NE(page->GetView(), nullptr);
  auto* main = dynamic_cast<KMainFrame*>(app_->m_pMainWnd);
  ASSERT_NE(main, nullptr);
  CFrameWnd* pageFrame = page->GetView()->GetParentFrame();
  pageFrame->ShowWindow(SW_SHOW);
  main->MDIActivate(pageFrame);
  ASSERT_EQ(main->ActiveChildView(), page->GetView());

  EXPECT_EQ(app_->NotebookForViewCommands(), first);
  app_->OnNotebookViewCommand(32791);
  DrainQueue();
  ASSERT_NE(own->GetView(), nullptr);
  EXPECT_EQ(main->ActiveChildView(), own->GetView());
  EXPECT_EQ(app_->m_pActiveNotebook, first);
}

// The desktop files are rewritten keeping their permissions; one the user
// links from elsewhere stays a link, its target rewritten.
TEST(DesktopFiles, RewritesKeepPermissionsAndLinks) {
  const std::string dir = Scratch("DesktopFiles");
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string before = saved ? saved : "";
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  fs::create_directories(dir + "/applications");
  fs::create_directories(dir + "/mime/packages");
  fs::create_directories(dir + "/kept");
  const std::string desktop = dir + "/applications/vennora.desktop", target = dir + "/kept/vennora.xml";
  std::ofstream(desktop) << "old";
  ASSERT_EQ(chmod(desktop.c_str(), 0640), 0);
  std::ofstream(target) << "old";
  fs::create_symlink(target, dir + "/mime/packages/vennora.xml");
  EXPECT_EQ(InstallDesktopFiles("/opt/vennora/vennora"), 1);
  EXPECT_EQ(fs::status(desktop).permissions(), fs::perms(0640));
  EXPECT_TRUE(fs::is_symlink(dir + "/mime/packages/vennora.xml"));
  std::ifstream in(target);
  const std::string mime((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(mime.find("application/x-vennora-notebook"), std::string::npos);
  if (saved)
    setenv("XDG_DATA_HOME", before.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

// Without $XDG_DATA_HOME and $HOME (a script's bare environment) the
// desktop files go to the user's own home, never to a shared folder.
TEST(DesktopFiles, WithoutHomeGoToTheUsersOwn) {
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"XDG_DATA_HOME", "HOME"})
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(XdgDataHome(), std::string(pw->pw_dir) + "/.local/share");
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

static std::vector<std::vector<std::string>> g_desktopLaunches;

// Installing and removing the desktop files brings the desktop's caches up
// to date: the file types by name, and the programs by file type (without
// which a notebook double-clicked in a file manager finds no program).
TEST(DesktopFiles, RefreshTheDesktopDatabases) {
  const std::string dir = Scratch("DesktopDatabases");
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string before = saved ? saved : "";
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  SetLaunchHookForTesting([](const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> call{program};
    call.insert(call.end(), arguments.begin(), arguments.end());
    g_desktopLaunches.push_back(call);
    return true;
  });
  const std::vector<std::vector<std::string>> expected{{"update-mime-database", dir + "/mime"},
                                                       {"update-desktop-database", dir + "/applications"}};
  g_desktopLaunches.clear();
  EXPECT_EQ(InstallDesktopFiles("/opt/vennora/vennora"), 1);
  EXPECT_EQ(g_desktopLaunches, expected);
  g_desktopLaunches.clear();
  EXPECT_EQ(RemoveDesktopFiles(), 1);
  EXPECT_EQ(g_desktopLaunches, expected);
  SetLaunchHookForTesting(nullptr);
  if (saved)
    setenv("XDG_DATA_HOME", before.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}
