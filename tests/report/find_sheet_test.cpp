// The Find, Replace and Go To sheet's actions on a report editor window and
// its recent-text lists in the settings.
#include <gtest/gtest.h>

#include <string>

#include "engines/richtext/editor.h"
#include "engines/richtext/richtext.h"
#include "platform/core/afxprofile.h"
#include "platform/core/winuser.h"
#include "report/KFindSheet.h"

namespace {

// Runs the sheet's actions against a real editor window. The recent-text lists live in the
// settings, which outlast a test, so they are cleared on both sides of it.
class FindSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearSettings();
    // The window class has to be registered before CreateWindowExA can use it.
    ASSERT_TRUE(RtRegisterClass());
    w_ = CreateWindowExA(0, kRtWindowClass, "", WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w_);
  }
  void TearDown() override {
    DestroyWindow(w_);
    ClearSettings();
  }
  static void ClearSettings() {
    // Goes to 11 although a list keeps ten, because a test checks that no eleventh entry is
    // written. A null value deletes the entry.
    for (int n = 1; n <= 11; ++n) {
      AfxWriteProfileString("Report Find MRU", ("Find_" + std::to_string(n)).c_str(), nullptr);
      AfxWriteProfileString("Report Replace MRU", ("ReplaceWith_" + std::to_string(n)).c_str(), nullptr);
    }
  }
  void Load(const std::string& text) { RtSetBuffer(w_, text, static_cast<long>(text.size()), "", 1); }
  std::string Text() { return RtEditorOf(w_)->doc.PlainText(); }
  std::string Selected() {
    long size = 0;
    const char* t = RtGetSelectedText(w_, &size);
    return size > 0 ? std::string(t, static_cast<size_t>(size - 1)) : std::string();
  }
  HWND w_ = nullptr;
};

TEST_F(FindSheetTest, FindNextWalksTheMatchesAndAllBecomesDown) {
  Load("alpha beta\nAlpha gamma\nalpha");
  KFindActions sheet(w_);
  // FindNext changes the direction it is given: the first search turns kFindAll into kFindDown, so
  // the same variable must be passed on for the next call to continue.
  int direction = kFindAll;
  ASSERT_TRUE(sheet.FindNext("alpha", TRUE, direction));
  EXPECT_EQ(direction, kFindDown);
  EXPECT_EQ(RtEditorOf(w_)->SelStart(), 0);
  ASSERT_TRUE(sheet.FindNext("alpha", TRUE, direction));
  // The first line takes 11 characters with its line break and the second 12, so the third line
  // starts at 23.
  EXPECT_EQ(RtEditorOf(w_)->SelStart(), 23);  // case matters: the second line's is skipped
  EXPECT_FALSE(sheet.FindNext("", TRUE, direction));
  EXPECT_EQ(AfxGetProfileString("Report Find MRU", "Find_1", ""), "alpha");
  // Searching for "alpha" twice leaves one entry, and the empty search adds none.
  EXPECT_EQ(AfxGetProfileString("Report Find MRU", "Find_2", ""), "");
}

TEST_F(FindSheetTest, ReplaceAllOverScopes) {
  const struct {
    int scope;
    BOOL matchCase;
    const char* expected;
  } cases[] = {
      {kScopeAll, TRUE, "three two\nOne two\nthree two\n"},
      {kScopeAll, FALSE, "three two\nthree two\nthree two\n"},
      {kScopeSelected, FALSE, "three two\nOne two\none two\n"},  // the first line is selected
  };
  for (const auto& c : cases) {
    // Reloaded for each case because Replace changes the text. The expected texts end in a line
    // break the loaded one lacks, since PlainText closes the last line too.
    Load("one two\nOne two\none two");
    RtSelectRange(w_, 0, 0, 0, 7, TRUE);
    KFindActions sheet(w_);
    EXPECT_TRUE(sheet.Replace("one", "three", c.matchCase, c.scope));
    EXPECT_EQ(Text(), c.expected) << c.scope << " " << c.matchCase;
  }
  EXPECT_EQ(AfxGetProfileString("Report Replace MRU", "ReplaceWith_1", ""), "three");
  KFindActions sheet(w_);
  // The last case left "One" and "one" in the text, so this fails because of the empty replacement
  // and not for want of a match.
  EXPECT_FALSE(sheet.Replace("one", "", FALSE, kScopeAll));
  EXPECT_FALSE(sheet.Replace("missing", "x", FALSE, kScopeAll));
}

TEST_F(FindSheetTest, RecentListsKeepTenMostRecentFirst) {
  KFindRecentList list = KFindRecentList::FindList();
  // Adding 11 texts drops "text 1" and leaves 11 down to 2. Moving "text 5" to the top then keeps
  // the count at ten, with "text 2" still last.
  for (int n = 1; n <= 11; ++n) list.Add("text " + std::to_string(n));
  list.Add("text 5");  // moves to the top, no duplicate
  list.Save();
  ASSERT_EQ(list.Items().size(), 10u);
  EXPECT_EQ(list.Items().front(), "text 5");
  EXPECT_EQ(list.Items().back(), "text 2");
  KFindRecentList loaded = KFindRecentList::FindList();
  loaded.Load();
  EXPECT_EQ(loaded.Items(), list.Items());
  EXPECT_EQ(AfxGetProfileString("Report Find MRU", "Find_11", ""), "");
}

TEST_F(FindSheetTest, GoToChecksTheLineNumber) {
  Load("a\nb\nc");
  KFindActions sheet(w_);
  std::string message;
  for (const char* bad : {"0", "4", "x", "", "1.5"}) {
    // Cleared each time so that a message from the previous bad input cannot satisfy the check.
    message.clear();
    EXPECT_FALSE(sheet.GoToLine(bad, &message)) << bad;
    EXPECT_EQ(message, "The line  has to be between 1 and 3") << bad;
  }
  ASSERT_TRUE(sheet.GoToLine("3", &message));
  EXPECT_EQ(RtEditorOf(w_)->caret, 4);
}

}  // namespace
