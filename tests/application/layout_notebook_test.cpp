// The graph arrangement notebook: on a fresh configuration the application
// opens the Layout.KNT that lies beside the program.
#include <gtest/gtest.h>

#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "tests/application/app_fixture.h"

namespace {

TEST_F(AppFixture, AFreshConfigurationOpensTheLayoutNotebookBesideTheProgram) {
  ASSERT_TRUE(Start());
  // The build writes it beside the program; here the program is this test.
  const fs::path beside = fs::path(app_->ProgramDirectory()) / "Layout.KNT";
  fs::copy_file(VENNORA_LAYOUT_KNT, beside, fs::copy_options::overwrite_existing);
  struct Remove {
    fs::path p;
    ~Remove() { fs::remove(p); }
  } remove{beside};
  char setting[MAX_PATH] = "";
  GetIniString("pagew", "ArrangeGraph File", "", setting, sizeof setting);
  EXPECT_STREQ(setting, "");
  app_->OpenArrangeLayoutNotebook();
  KNotebookDoc* layouts = app_->m_pLayoutDoc;
  ASSERT_NE(layouts, nullptr);
  EXPECT_TRUE(KNotebookDoc::IsSameFile(layouts->GetPathName(), beside.c_str()));
  for (const char* name : {"One Graph", "Two Graphs Side by Side", "Two Graphs Stacked", "Four Graphs in a Grid"}) {
    const KNBDirectoryEntry* entry = layouts->FindEntry(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->m_nType, NBE_GRAPH_PAGE) << name;
  }
}

}  // namespace
