// Save as Web Page: the page templates' tokens, the written page, a missing
// template, and the Export Web Graph dialog's sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "notebook/KExportToWeb.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"

namespace {

namespace fs = std::filesystem;

// Checks token replacement, the web page written from its template, the message for a missing
// template and the size rules of the export dialog. The token tests work on strings alone. The
// others use a fixture whose scripted driver answers dialogs and records message boxes, so a test
// can also prove that no message appeared.
std::string TempDir() {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  // The slash binds tighter than the conditional: the subfolder is added only to the system's
  // temporary folder, while a folder from the environment is used as it is.
  fs::path path = dir ? dir : fs::temp_directory_path() / "webexport_tests";
  fs::create_directories(path);
  return path.string();
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(WebTokens, ReplaceEveryTokenUnlessTheValueHoldsIt) {
  struct Case {
    const char* text;
    const char* value;
    const char* expected;
    BOOL replaced;
  } cases[] = {
      {"<title>$$TITLE$$</title><h1>$$TITLE$$</h1>", "Graph Page 1", "<title>Graph Page 1</title><h1>Graph Page 1</h1>",
       TRUE},
      {"<h1>$$TITLE$$</h1>", "my $$TITLE$$ page", "<h1>$$TITLE$$</h1>", FALSE},
      {"no token here", "x", "no token here", FALSE},
      {"$$TITLE$$$$TITLE$$", "", "", TRUE},
  };
  // FALSE covers both a text without the token and a value that contains it; in either case the
  // text must come back unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(ReplaceAllTokens(text, "$$TITLE$$", c.value), c.replaced);
    EXPECT_EQ(text, c.expected);
  }
  std::string once = "$$A$$ $$A$$";
  EXPECT_TRUE(ReplaceFirstToken(once, "$$A$$", "b"));
  EXPECT_EQ(once, "b $$A$$");
}

class WebExport : public ::testing::Test {
 protected:
  void SetUp() override { AfxWinInit(); }
  platform::ScriptedUiDriver ui_;
  // Must stay below ui_: members are built in order and destroyed in reverse, so the driver exists
  // for as long as the scope refers to it.
  platform::ScopedUiDriver scope_{ui_};
};

TEST_F(WebExport, WritesThePageFromItsTemplateWithNamesAsText) {
  const std::string dir = TempDir();
  const std::string html = dir + "/my page.htm";
  for (BOOL pictureOnly : {FALSE, TRUE}) {
    SCOPED_TRACE(pictureOnly);
    // Removes the page of the pass before, so that the checks cannot read an old file.
    fs::remove(html);
    ASSERT_TRUE(KNotebookDoc::WriteWebPage(html.c_str(), (dir + "/my page.KNB").c_str(), (dir + "/my page.JPG").c_str(),
                                           816, 1056, "Sales <2024> & \"more\"", pictureOnly));
    const std::string page = Read(html);
    EXPECT_EQ(page.find("$$"), std::string::npos);
    EXPECT_NE(page.find("<title>Sales &lt;2024&gt; &amp; &quot;more&quot;</title>"), std::string::npos);
    EXPECT_NE(page.find("src=\"my%20page.JPG\" width=\"816\" height=\"1056\""), std::string::npos);
    // The notebook's name must appear exactly when the page is not picture only.
    EXPECT_EQ(page.find("my%20page.KNB") != std::string::npos, !pictureOnly);
    // "</html>" and its newline are 8 characters, so the last match must start 8 before the end,
    // with nothing after it.
    EXPECT_EQ(page.rfind("</html>\n"), page.size() - 8);
  }
  EXPECT_TRUE(ui_.boxes().empty());
  // A folder that is not there: no page, no message.
  EXPECT_FALSE(KNotebookDoc::WriteWebPage((dir + "/missing/x.htm").c_str(), "x.KNB", "x.JPG", 1, 1, "t", FALSE));
  EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(WebExport, MissingTemplateSaysWhichFile) {
  std::string text = "kept";
  EXPECT_FALSE(KNotebookDoc::LoadHtmlTemplate(text, "NOSUCHTMPL.DAT"));
  EXPECT_EQ(text, "kept");
  ASSERT_EQ(ui_.boxes().size(), 1u);
  const std::string& box = ui_.boxes()[0].text;
  EXPECT_EQ(box.rfind("Unable to open HTML template file \"", 0), 0u) << box;
  EXPECT_NE(box.find("/NOSUCHTMPL.DAT\"."), std::string::npos) << box;
}

// Without a page: a letter page in inches. Typed heights keep the width in
// proportion; the limits 500 and 24,000 thousandths of an inch are accepted.
TEST_F(WebExport, DialogKeepsProportionsAndRefusesSizesOutOfRange) {
  // The width is the height times 8.5 / 11, cut to whole thousandths: 5500 gives 4250 and 650
  // gives 502. Both sides must be in range, so 0.5in is refused although the height itself fits:
  // its width would be only 386.
  struct Case {
    const char* height;
    bool accepted;
    LONG width;
  } cases[] = {{"5.5in", true, 4250}, {"24in", true, 18545}, {"24.001in", false, 0},
               {"0.499in", false, 0}, {"0.65in", true, 502}, {"0.5in", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    // Without this, messages from an earlier case would spoil the box counts below.
    ui_.Clear();
    auto& script = ui_.Dialog("Export Web Graph").Set(IDC_KR_WEB_HEIGHT, c.height).Press(IDOK);
    // A refused size leaves the dialog open, so the script needs a second step to end DoModal.
    if (!c.accepted) script.Press(IDCANCEL);
    KExportToWeb dialog(nullptr, nullptr);
    EXPECT_EQ(dialog.DoModal(), c.accepted ? IDOK : IDCANCEL);
    if (c.accepted) {
      EXPECT_EQ(dialog.m_resultSize.cx, c.width);
      EXPECT_TRUE(ui_.boxes().empty());
      continue;
    }
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.boxes()[0].text,
              "Both the height and the width must be less than 24 in and greater than 0.5 in.  Please enter a value "
              "that is less than 24 in and greater than 0.5 in.");
  }
}

}  // namespace
