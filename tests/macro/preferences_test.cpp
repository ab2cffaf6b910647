// The Macro page of the Options sheet: the values it stores, a size out of
// range, a library that cannot be opened, a read-only notebook refused.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/Settings.h"
#include "macro/KPreferenceMacroDlg.h"
#include "platform/core/uidriver.h"
#include "storage_test_util.h"

namespace {

// The sheet's current page (the sheet answers WM_USER + 118 with it).
HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, WM_USER + 118, 0, 0)); }

// The text of a control of the sheet's current page.
std::string PageText(HWND sheet, int id) {
  char text[64] = {};
  GetDlgItemTextA(CurrentPage(sheet), id, text, sizeof text);
  return text;
}

class MacroPreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MacroPreferences defaults;
    defaults.Write();
    MacroPreferencePageHooks() = MacroPreferenceHooks{};
  }
  void TearDown() override {
    MacroPreferences().Write();
    MacroPreferencePageHooks() = MacroPreferenceHooks{};
  }
  INT_PTR RunSheet(KPreferenceMacroDlg& page) {
    CPropertySheet sheet("Options");
    sheet.AddPage(&page);
    return sheet.DoModal();
  }
  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
};

TEST_F(MacroPreferencesTest, StoresTheChosenValues) {
  std::string preview;
  ui_.Dialog("Options")
      .Set(2198, "14")
      .Check(2227, false)
      .Set(2205, "HighlightComment")
      .Set(2199, "#3")
      .Call([&](HWND d) { preview = PageText(d, 2206); })
      .Press(IDOK);
  KPreferenceMacroDlg page;
  ASSERT_EQ(RunSheet(page), IDOK);
  EXPECT_TRUE(page.m_bStored);
  EXPECT_EQ(preview, "AaBbYyZz");
  EXPECT_EQ(page.m_previewHalfPoints, 28);
  const MacroPreferences stored = MacroPreferences::Read();
  EXPECT_EQ(stored.fontSize, 14);
  EXPECT_EQ(stored.requireDefinitions, 0);
  EXPECT_NE(stored.colors[2], MacroPreferences::kDefaultColors[2]);
  EXPECT_EQ(stored.colors[2], page.m_colors[2]);
  EXPECT_EQ(stored.colors[0], MacroPreferences::kDefaultColors[0]);
  EXPECT_EQ(stored.fontName, "Courier New");  // the editor's own font when none was set
}

// The font box shows the editor's font: with none set, the one the editor
// uses without a setting; a name the system does not list is kept as it is.
TEST_F(MacroPreferencesTest, FontBoxShowsTheEditorsFont) {
  for (const char* stored : {"", "No Such Face Mono"}) {
    SCOPED_TRACE(stored);
    MacroPreferences before;
    before.fontName = stored;
    before.Write();
    std::string shown;
    ui_.Dialog("Options")
        .Call([&](HWND d) { shown = PageText(d, 2197); })
        .Press(IDOK);
    KPreferenceMacroDlg page;
    ASSERT_EQ(RunSheet(page), IDOK);
    const std::string expected = *stored ? stored : "Courier New";
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(MacroPreferences::Read().fontName, expected);
  }
}

// The library box shows the library as stored, not the first open notebook
// listed, and OK on an unchanged page opens no library.
TEST_F(MacroPreferencesTest, OKKeepsTheLibraryShown) {
  int opened = 0;
  MacroPreferencePageHooks().openNotebookPaths = [] {
    return std::vector<std::string>{"/work/a.knb", "/work/b.knb"};
  };
  MacroPreferencePageHooks().openLibrary = [&](const std::string&) { return ++opened, true; };
  for (const char* stored : {"", "/work/b.knb"}) {
    SCOPED_TRACE(stored);
    MacroPreferences before;
    before.library = stored;
    before.Write();
    std::string shown = "?";
    ui_.Dialog("Options").Call([&](HWND d) { shown = PageText(d, 2201); }).Press(IDOK);
    KPreferenceMacroDlg page;
    ASSERT_EQ(RunSheet(page), IDOK);
    EXPECT_EQ(shown, stored);
    EXPECT_EQ(MacroPreferences::Read().library, stored);
  }
  EXPECT_EQ(opened, 0);
}

TEST_F(MacroPreferencesTest, BadInputIsRefused) {
  // A typed size of 25 previews the stored size; leaving the page refuses it.
  ui_.Dialog("Options").Set(2198, "25").Press(IDOK).Press(IDCANCEL);
  KPreferenceMacroDlg sized;
  EXPECT_EQ(RunSheet(sized), IDCANCEL);
  EXPECT_EQ(sized.m_previewHalfPoints, 20);
  EXPECT_FALSE(ui_.boxes().empty());
  EXPECT_EQ(MacroPreferences::Read().fontSize, 10);

  // A library that does not open: its message, and nothing of the page is kept.
  ui_.Clear();
  MacroPreferencePageHooks().openLibrary = [](const std::string&) { return false; };
  ui_.Dialog("Options").Set(2201, "/nowhere/lib.knb").Check(2227, false).Press(IDOK).Press(IDCANCEL);
  KPreferenceMacroDlg library;
  EXPECT_EQ(RunSheet(library), IDCANCEL);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "The notebook you entered is invalid.  Please select another notebook.");
  EXPECT_EQ(MacroPreferences::Read().library, "");
  EXPECT_EQ(MacroPreferences::Read().requireDefinitions, 1);

  // Browsing to a hidden notebook file is refused (as a read-only one is).
  const std::string file = storage_test::TempDir() + "/.hidden.knb";
  std::ofstream(file) << "x";
  ui_.Clear();
  ui_.CommonDialog("open", {{"file", file}});
  // Browse is a button of the page: clicked there.
  ui_.Dialog("Options")
      .Call([](HWND d) {
        HWND page = CurrentPage(d);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(2204, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 2204)));
      })
      .Press(IDCANCEL);
  KPreferenceMacroDlg browse;
  RunSheet(browse);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "The notebook you entered is invalid.  Please select another notebook.");
  EXPECT_NE(std::string(browse.m_strLibrary.GetString()), file);
}

}  // namespace
