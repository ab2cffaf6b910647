// "RunMacro:" on the command line: the program, run headless on a notebook,
// runs the named macro and ends; the macro's result is checked.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>

#include "macro/KMacroDocItem.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "storage_test_util.h"

namespace {

namespace fs = std::filesystem;
using storage_test::ReadFile;
using storage_test::TempDir;

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the program with the arguments; its exit code, or -1.
int RunProgram(const std::string& args, const std::string& folder) {
  const std::string command = "cd " + Quote(folder) + " && XDG_RUNTIME_DIR=" + Quote(folder) +
                              " ASAN_OPTIONS=detect_leaks=0 " + Quote(VENNORA_PROGRAM) + " " + args +
                              " >/dev/null 2>" + Quote(folder + "/stderr.txt");
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MacroBatch, RunMacroOnTheCommandLineRunsTheNotebooksMacro) {
  RegisterMacroItems();
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  const std::string folder = TempDir() + "/batch";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string notebook = folder + "/macros.KNB";
  const std::string result = folder + "/result.txt";
  {
    KNotebookDoc doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnNewDocument());
    KMacroDocItem* item = CreateMacroItem(&doc, "Fill");
    ASSERT_TRUE(item);
    item->SetText(item->GetText() +
                  "Sub Main\r\n"
                  "  Dim i As Long, s As Double\r\n"
                  "  For i = 1 To 100\r\n"
                  "    s = s + i * (i Mod 7)\r\n"
                  "  Next\r\n"
                  "  Open \"" + result + "\" For Output As #1\r\n"
                  "  Print #1, s; FlagOff(0) - FLAG_CLEAR_BIT\r\n"
                  "  Close #1\r\n"
                  "End Sub\r\n");
    item->SetModified(TRUE);
    ASSERT_EQ(item->Close(TRUE), 6);
    ASSERT_TRUE(doc.SaveAs(notebook.c_str()));
    doc.OnCloseDocument();
  }
  double expected = 0;
  for (int i = 1; i <= 100; ++i) expected += i * (i % 7);

  EXPECT_EQ(RunProgram("/RunMacro:Fill " + Quote(notebook), folder), 0) << ReadFile(folder + "/stderr.txt");
  EXPECT_EQ(ReadFile(result), " " + std::to_string(static_cast<long>(expected)) + "  0 \r\n");

  // A macro the notebook does not hold fails the run.
  fs::remove(result);
  EXPECT_EQ(RunProgram("/RunMacro:Missing " + Quote(notebook), folder), 1);
  EXPECT_FALSE(fs::exists(result));
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

}  // namespace
