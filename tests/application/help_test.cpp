// Help routing: which requests reach the browser (and with which file),
// which go to WinHelp, and the product's notice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "application/HelpRouting.h"
#include "foundation/FoundationStrings.h"
#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "platform/afx/afxwin.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::vector<std::string>> g_launched;
std::vector<platform::HelpRequest> g_winHelp;

bool RecordLaunch(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> call = {program};
  call.insert(call.end(), arguments.begin(), arguments.end());
  g_launched.push_back(call);
  return true;
}

BOOL RecordWinHelp(const platform::HelpRequest& r) {
  g_winHelp.push_back(r);
  return TRUE;
}

class HelpFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("VENNORA_TEST_TMP");
    dir_ = (fs::path(base ? base : "/tmp/application_tests") / "help").string();
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/help/guide");
    std::ofstream(dir_ + "/help/guide/index.html") << "<p>start</p>";
    std::ofstream(dir_ + "/help/guide/5000.html") << "<p>topic</p>";
    ResetIniFilePathForTesting();
    SetIniFilePath((dir_ + "/help.INI").c_str());
    SetIniFilePath((dir_ + "/help.INI").c_str());
    RegisterFoundationStrings(GetModuleHandleA(nullptr));
    SetDefaultResources(GetModuleHandleA(nullptr));
    ResetHelpStateForTesting();
    SetLaunchHookForTesting(&RecordLaunch);
    previousHook_ = platform::SetHelpHook(&RecordWinHelp);
    g_launched.clear();
    g_winHelp.clear();
  }
  void TearDown() override {
    SetLaunchHookForTesting(nullptr);
    platform::SetHelpHook(previousHook_);
    ResetHelpStateForTesting();
    ResetIniFilePathForTesting();
  }
  std::string dir_;
  platform::HelpHook previousHook_ = nullptr;
  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
};

}  // namespace

TEST_F(HelpFixture, DisabledHtmlHelpSendsHlpFilesToWinHelpAndShowsTheNotice) {
  WriteIniInt("Application", "HtmlHelpEnable", 0, 1);
  EXPECT_EQ(RouteHelp(nullptr, "/prog/other.hlp", HELP_CONTEXT, 7), TRUE);
  ASSERT_EQ(g_winHelp.size(), 1u);
  EXPECT_EQ(g_winHelp[0].file, "/prog/other.hlp");
  EXPECT_EQ(RouteHelp(nullptr, "C:\\Prog\\RQV.HLP", HELP_CONTEXT, 7), 1);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].caption, "RQV Help");
  EXPECT_EQ(g_winHelp.size(), 1u);
  EXPECT_TRUE(g_launched.empty());
  // A file the viewer cannot open is reported, not passed over in silence.
  platform::SetHelpHook([](const platform::HelpRequest&) -> BOOL { return FALSE; });
  EXPECT_EQ(RouteHelp(nullptr, "/prog/missing.hlp", HELP_CONTENTS, 0), 1);
  ASSERT_EQ(ui_.boxes().size(), 2u);
  EXPECT_NE(ui_.boxes()[1].text.find("Cannot find /prog/missing.hlp."), std::string::npos);
  EXPECT_EQ(ui_.boxes()[1].caption, AfxGetAppName());
  // Asked from a window that shows, the notice belongs to it (stays above it).
  HWND window = CreateWindowExA(0, "Edit", "", WS_VISIBLE, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  RouteHelp(window, "/prog/missing.hlp", HELP_CONTENTS, 0);
  ASSERT_EQ(ui_.boxes().size(), 3u);
  EXPECT_EQ(ui_.boxes()[2].owner, window);
  DestroyWindow(window);
}

TEST_F(HelpFixture, EnabledHtmlHelpOpensTheTopicThroughTheBrowser) {
  WriteIniInt("Application", "HtmlHelpEnable", 3, 1);  // enabled without the browser check
  WriteIniString("Application", "HtmlHelpFilePath", (dir_ + "/guide.chm").c_str());
  // The product's own .hlp file still gets the notice.
  RouteHelp(nullptr, "/prog/rqv.hlp", HELP_CONTEXT, 1);
  EXPECT_EQ(ui_.boxes().size(), 1u);
  // A context id through the setting's file.
  RouteHelp(nullptr, "/prog/none", HELP_CONTEXT, 5000);
  // A missing topic opens the file at its start.
  RouteHelp(nullptr, "/prog/none", HELP_CONTEXT, 4711);
  // A command other than context or contents shows the default topic.
  RouteHelp(nullptr, (dir_ + "/guide.chm").c_str(), HELP_FINDER, 0);
  // 161796 does nothing, whatever the file.
  RouteHelp(nullptr, "/prog/rqv.hlp", HELP_CONTEXT, 161796);
  ASSERT_EQ(g_launched.size(), 3u);
  EXPECT_EQ(g_launched[0], (std::vector<std::string>{"xdg-open", dir_ + "/help/guide/5000.html"}));
  EXPECT_EQ(g_launched[1], (std::vector<std::string>{"xdg-open", dir_ + "/help/guide/index.html"}));
  EXPECT_EQ(g_launched[2], g_launched[1]);
  EXPECT_EQ(ui_.boxes().size(), 1u);
  // "HtmlHelpEnable" 3 leaves the path setting as it was.
  char path[300] = "";
  GetIniString("Application", "HtmlHelpFilePath", "", path, sizeof path);
  EXPECT_EQ(std::string(path), dir_ + "/guide.chm");
}

TEST_F(HelpFixture, MissingHelpGivesItsMessage) {
  WriteIniInt("Application", "HtmlHelpEnable", 3, 1);
  RouteHelp(nullptr, (dir_ + "/absent.chm").c_str(), HELP_CONTEXT, 5000);
  EXPECT_TRUE(g_launched.empty());
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_NE(ui_.boxes()[0].text.find("Please reinstall help file."), std::string::npos);
  EXPECT_EQ(ui_.boxes()[0].caption, AfxGetAppName());  // the program's, not "Error"
}

TEST_F(HelpFixture, TheBrowserCheckRewritesThePathUnlessOverridden) {
  // Enabled (2) with a browser: the path becomes the program's own .chm.
  EXPECT_EQ(IsHtmlHelpEnabled(), 1);
  char path[300] = "";
  GetIniString("Application", "HtmlHelpFilePath", "", path, sizeof path);
  EXPECT_NE(std::string(path).find(platform::ProgramBaseName() + ".chm"), std::string::npos);
  ResetHelpStateForTesting();
  WriteIniString("Application", "HtmlHelpFilePath", "/mine.chm");
  WriteIniInt("Application", "HtmlHelpFilePathOverride", 1, 1);
  EXPECT_EQ(IsHtmlHelpEnabled(), 1);
  GetIniString("Application", "HtmlHelpFilePath", "", path, sizeof path);
  EXPECT_EQ(std::string(path), "/mine.chm");
}

TEST(Launch, ProgramsStartWithoutAShell) {
  const char* base = std::getenv("VENNORA_TEST_TMP");
  std::string marker = (fs::path(base ? base : "/tmp/application_tests") / "launch; touch injected").string();
  fs::remove(marker);
  // The argument reaches the program as one argument, never a command line.
  EXPECT_TRUE(LaunchProgram("touch", {marker}, true));
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_FALSE(fs::exists(fs::current_path() / "injected"));
  EXPECT_FALSE(LaunchProgram("no-such-program-anywhere", {}, true));
}
