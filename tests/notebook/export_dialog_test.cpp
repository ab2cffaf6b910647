// The import and export file dialog: its caption and button, the default
// extension following the chosen type, and a web page's name accepted only
// when its companion files would overwrite nothing the user wants kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "notebook/KImportExportDialog.h"
#include "notebook_test_util.h"
#include "platform/core/uidriver.h"

namespace {

const char* const kFilter = "Notebook|*.KNB|Web page|*.htm;*.html|Text|*.txt||";

TEST(ImportExportDialog, ExtensionsOfTypesAndReplacedExtensions) {
  CFileDialog parsed(FALSE, nullptr, nullptr, 0, kFilter);
  EXPECT_EQ(FilterTypeExtension(parsed.m_ofn.lpstrFilter, 0), "KNB");
  EXPECT_EQ(FilterTypeExtension(parsed.m_ofn.lpstrFilter, 1), "htm");
  EXPECT_EQ(FilterTypeExtension(parsed.m_ofn.lpstrFilter, 3), "");
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/page.html", "/a/b/page.JPG"},
      {"/a/b.d/page", "/a/b.d/page.JPG"},  // a point in a folder name is no extension
      {"/a/.hidden", "/a/.hidden.JPG"},    // nor one at the start of the name
      {"page.x.htm", "page.x.JPG"},
  };
  for (const auto& [path, replaced] : cases) EXPECT_EQ(ReplaceFileExtension(path, "JPG"), replaced) << path;
}

TEST(ImportExportDialog, CaptionButtonAndTheChosenTypesExtension) {
  KImportExportDialog exporting(FALSE, OFN_OVERWRITEPROMPT, kFilter, nullptr);
  EXPECT_STREQ(exporting.m_ofn.lpstrTitle, "Export File");
  EXPECT_STREQ(exporting.m_ofn.lpstrDefExt, "KNB");
  exporting.OnInitDialog();
  ASSERT_FALSE(exporting.m_controlTexts.empty());
  EXPECT_STREQ(exporting.m_controlTexts.back().second.GetString(), "&Export");
  exporting.OnLBSelChangedNotify(kFileTypeList, 2, CD_LBSELCHANGE);
  EXPECT_STREQ(exporting.m_ofn.lpstrDefExt, "txt");
  EXPECT_EQ(exporting.m_controlTexts.back().first, kFileNameEdit);
  EXPECT_STREQ(exporting.m_controlTexts.back().second.GetString(), "*.txt");
  KImportExportDialog importing(TRUE, OFN_FILEMUSTEXIST, kFilter, nullptr);
  EXPECT_STREQ(importing.m_ofn.lpstrTitle, "Import File");
  importing.OnInitDialog();
  EXPECT_STREQ(importing.m_controlTexts.back().second.GetString(), "I&mport");
}

TEST(ImportExportDialog, AWebPageNameAsksBeforeItsCompanionsAreOverwritten) {
  const std::string dir = storage_test::TempDir() + "/web_companions";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  KImportExportDialog dialog(FALSE, OFN_OVERWRITEPROMPT, kFilter, nullptr);
  dialog.m_strPath = (dir + "/page.html").c_str();
  // Nothing there yet: the name is taken without a question.
  EXPECT_FALSE(dialog.OnFileNameOK());
  EXPECT_TRUE(ui.boxes().empty());
  // A notebook of the same name: listed, and No keeps the dialog open.
  std::ofstream(dir + "/page.KNB") << "x";
  ui.Answer(IDNO).Answer(IDYES);
  EXPECT_TRUE(dialog.OnFileNameOK());
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_NE(ui.boxes().back().text.find(dir + "/page.KNB\n"), std::string::npos) << ui.boxes().back().text;
  EXPECT_EQ(ui.boxes().back().text.find("page.JPG"), std::string::npos);
  EXPECT_FALSE(dialog.OnFileNameOK());
  // Other names are not asked about.
  dialog.m_strPath = (dir + "/page.txt").c_str();
  EXPECT_FALSE(dialog.OnFileNameOK());
  EXPECT_EQ(ui.boxes().size(), 2u);
}

// A run that answers every question with its default button (as one without
// a display does) never replaces a file: the save dialog gives no name back.
TEST(ImportExportDialog, ReplacingAFileIsNotTheDefaultAnswer) {
  const std::string dir = storage_test::TempDir() + "/replace_default";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/data.KNB") << "1,2\n";
  std::ofstream(dir + "/page.KNB") << "x";
  struct Case {
    const char* name;
    bool web;  // through the import/export dialog, whose web page names its companions
  } const cases[] = {{"data.KNB", false}, {"page.html", true}};
  for (const auto& c : cases) {
    platform::ScriptedUiDriver ui;
    platform::ScopedUiDriver scope(ui);
    const std::string path = dir + "/" + c.name;
    std::unique_ptr<CFileDialog> dialog;
    if (c.web)
      dialog = std::make_unique<KImportExportDialog>(FALSE, OFN_OVERWRITEPROMPT, kFilter, nullptr);
    else
      dialog = std::make_unique<CFileDialog>(FALSE, "KNB", nullptr, OFN_OVERWRITEPROMPT, kFilter);
    std::snprintf(dialog->m_szFileName, sizeof dialog->m_szFileName, "%s", path.c_str());
    EXPECT_EQ(dialog->DoModal(), IDCANCEL) << c.name;
    ASSERT_FALSE(ui.boxes().empty()) << c.name;
    for (const auto& box : ui.boxes()) EXPECT_EQ(box.answer, IDNO) << c.name << ": " << box.text;
  }
}

}  // namespace
