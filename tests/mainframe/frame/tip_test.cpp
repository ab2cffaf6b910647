// Tip of the day: tips in file order across showings, comment and indented
// lines skipped, a replaced file starting over, the start-up box, and files
// that are missing, empty or hold only comments.
#include <fstream>

#include "fixture.h"
#include "mainframe/CTipDlg.h"

using namespace frametest;

namespace {

class Tips : public ::testing::Test {
 protected:
  void SetUp() override {
    scope_ = std::make_unique<platform::ScopedUiDriver>(driver_);
    dir_ = TmpPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    SetIniFilePath(nullptr);
    SetIniFilePath((dir_ + "/tips.INI").c_str());
    static bool registered = false;
    if (!registered) RegisterMainFrameResources(GetModuleHandleA(nullptr));
    registered = true;
  }
  void Write(const std::string& text) { std::ofstream(dir_ + "/tips.txt") << text; }
  std::string Shown() {
    CTipDlg dlg(nullptr, dir_.c_str());
    return dlg.m_strTip.GetString();
  }
  platform::ScriptedUiDriver driver_;
  std::unique_ptr<platform::ScopedUiDriver> scope_;
  std::string dir_;
};

TEST_F(Tips, ContinueAcrossShowingsSkippingCommentsAndWrapping) {
  Write("; comment\nFirst tip\n  indented\n\tTabbed\n\nSecond tip\n;x\nThird tip\n");
  EXPECT_EQ(Shown(), "First tip\n");
  EXPECT_EQ(Shown(), "Second tip\n");
  EXPECT_EQ(Shown(), "Third tip\n");
  EXPECT_EQ(Shown(), "First tip\n");  // after the last, the first again
  {
    CTipDlg dlg(nullptr, dir_.c_str());
    EXPECT_EQ(std::string(dlg.m_strTip), "Second tip\n");
    dlg.ReadNextTip();
    EXPECT_EQ(std::string(dlg.m_strTip), "Third tip\n");
  }
  EXPECT_EQ(Shown(), "First tip\n");
  char stamp[64] = "";
  GetIniString("Tip", "TimeStamp", "", stamp, sizeof stamp);
  EXPECT_GT(std::strlen(stamp), 20u);
  // Another time stamp: the replaced file starts from its top.
  WriteIniString("Tip", "TimeStamp", "Mon Jan  1 00:00:00 1990");
  EXPECT_EQ(Shown(), "First tip\n");
}

TEST_F(Tips, FilesWithoutTipsEndTheSearch) {
  for (const char* text : {"", "; only\n; comments\n", "  indented\n\n\t\n"}) {
    Write(text);
    EXPECT_EQ(Shown(), "") << text;
  }
  std::filesystem::remove(dir_ + "/tips.txt");
  EXPECT_EQ(Shown(), "Tips file does not exist in the prescribed directory");
  // A position beyond the file is simply read from there: the tip comes
  // round from the top.
  Write("Only tip\n");
  Shown();
  WriteIniInt("Tip", "FilePos", 5000, 1);
  EXPECT_EQ(Shown(), "Only tip\n");
}

TEST_F(Tips, DialogNextTipKeepsTheBoxAndCloseStoresStartUp) {
  Write("One\nTwo\nThree\n");
  std::string seen;
  driver_.Dialog("Tip of the Day")
      .Check(1001, false)
      .Press(1002)
      .Call([&](HWND h) {
        char text[64] = "";
        ::GetDlgItemTextA(h, 1004, text, sizeof text);
        seen = text;
        EXPECT_EQ(::SendMessageA(::GetDlgItem(h, 1001), BM_GETCHECK, 0, 0), BST_UNCHECKED);
      })
      .Press(IDOK);
  {
    CTipDlg dlg(nullptr, dir_.c_str());
    EXPECT_TRUE(dlg.m_bStartup);
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  EXPECT_EQ(seen, "Two\n");
  EXPECT_EQ(GetIniInt("Tip", "StartUp", -1), 1);
  EXPECT_EQ(Shown(), "Three\n");
  // Without a file the Next Tip button is disabled.
  std::filesystem::remove(dir_ + "/tips.txt");
  // Its message shows: the tip's text lies above the frame around it, which
  // is drawn first.
  driver_.Dialog("Tip of the Day")
      .Call([](HWND h) {
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(h, 1002)));
        HWND tip = ::GetDlgItem(h, 1004);
        RECT text{};
        ::GetWindowRect(tip, &text);
        bool tipSeen = false;
        for (HWND c = ::GetWindow(h, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
          RECT r{};
          ::GetWindowRect(c, &r);
          if (c == tip) {
            tipSeen = true;
          } else if (r.left <= text.left && r.top <= text.top && r.right >= text.right && r.bottom >= text.bottom) {
            EXPECT_TRUE(tipSeen) << "a control covers the tip";
          }
        }
      })
      .Press(IDOK);
  CTipDlg dlg(nullptr, dir_.c_str());
  dlg.DoModal();
}

}  // namespace
