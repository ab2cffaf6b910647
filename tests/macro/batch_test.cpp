// "RunMacro:" on the command line: the program, run headless on a notebook,
// runs the named macro and ends; the macro's result is checked.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "macro/KMacroDocItem.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "storage_test_util.h"

namespace {

namespace fs = std::filesystem;
using storage_test::ReadFile;
using storage_test::TempDir;

// Runs the built program as a separate process on a notebook made here, and judges it by its exit
// code and by the text file its macro writes. A test first has WriteMacroNotebook empty the folder
// and save macros.KNB, then RunProgram start the program with /RunMacro:, and then reads
// result.txt from that folder. Paths go into a shell command line, so they are wrapped in single
// quotes, with an inner quote closed, escaped and reopened: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the program with the arguments; its exit code, or -1.
int RunProgram(const std::string& args, const std::string& folder) {
  // The folder must exist, as it becomes the working and runtime directory and takes stderr.txt,
  // which the tests print on a wrong exit code. Leak detection is off so that a leak report from a
  // sanitizer build cannot change the exit code. args goes in as it is, so callers quote paths
  // themselves.
  const std::string command = "cd " + Quote(folder) + " && XDG_RUNTIME_DIR=" + Quote(folder) +
                              " ASAN_OPTIONS=detect_leaks=0 " + Quote(VENNORA_PROGRAM) + " " + args +
                              " >/dev/null 2>" + Quote(folder + "/stderr.txt");
  const int status = std::system(command.c_str());
  // A shell ended by a signal, or one that could not be started, gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fresh folder holding macros.KNB with a macro of each name, each with
// the prologue followed by its text.
void WriteMacroNotebook(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& macros) {
  // Clears out result.txt from an earlier run too, so a macro that writes nothing cannot pass on
  // old output.
  fs::remove_all(folder);
  fs::create_directories(folder);
  KNotebookDoc doc;
  // The document lives on the stack, so OnCloseDocument below must not delete it.
  doc.m_bAutoDelete = FALSE;
  EXPECT_TRUE(doc.OnNewDocument());
  for (const auto& [macro, text] : macros) {
    KMacroDocItem* item = CreateMacroItem(&doc, macro.c_str());
    EXPECT_TRUE(item);
    if (!item) continue;
    item->SetText(item->GetText() + text);
    item->SetModified(TRUE);
    EXPECT_EQ(item->Close(TRUE), 6);
  }
  EXPECT_TRUE(doc.SaveAs((folder + "/macros.KNB").c_str()));
  doc.OnCloseDocument();
}

// The macro items registered and the message boxes answered for a test.
class MacroBatch : public ::testing::Test {
 protected:
  void SetUp() override { RegisterMacroItems(); }
  void TearDown() override { KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr); }

  platform::ScriptedUiDriver ui_;
  // Must follow ui_: members are built in this order and destroyed in reverse, so the driver
  // outlives the scope that refers to it.
  platform::ScopedUiDriver scope_{ui_};
};

TEST_F(MacroBatch, RunMacroOnTheCommandLineRunsTheNotebooksMacro) {
  const std::string folder = TempDir() + "/batch";
  const std::string notebook = folder + "/macros.KNB";
  const std::string result = folder + "/result.txt";
  WriteMacroNotebook(folder, {{"Fill",
                  "Sub Main\r\n"
                  "  Dim i As Long, s As Double\r\n"
                  "  For i = 1 To 100\r\n"
                  "    s = s + i * (i Mod 7)\r\n"
                  "  Next\r\n"
                  "  Open \"" + result + "\" For Output As #1\r\n"
                  "  Print #1, s; FlagOff(0) - FLAG_CLEAR_BIT\r\n"
                  "  Close #1\r\n"
                  "End Sub\r\n"}});
  // The same sum worked out in C++: the terms i * (i Mod 7) give 14651 for 1 to 97 and 0 + 99 +
  // 200 for the last three, 14950 in total.
  double expected = 0;
  for (int i = 1; i <= 100; ++i) expected += i * (i % 7);

  EXPECT_EQ(RunProgram("/RunMacro:Fill " + Quote(notebook), folder), 0) << ReadFile(folder + "/stderr.txt");
  // Print gives a number that is not negative a leading space in place of the sign, and a trailing
  // one, so the line reads " 14950  0 "; the cast to long keeps to_string from adding decimals.
  EXPECT_EQ(ReadFile(result), " " + std::to_string(static_cast<long>(expected)) + "  0 \r\n");

  // A macro the notebook does not hold fails the run.
  fs::remove(result);
  EXPECT_EQ(RunProgram("/RunMacro:Missing " + Quote(notebook), folder), 1);
  // The old result was removed first, so its absence shows that Fill was not run in place of the
  // missing macro.
  EXPECT_FALSE(fs::exists(result));
}

// A macro written by a user drives the objects end to end: a new notebook,
// a worksheet filled through its data table, a transform, a report and a
// macro; saved, closed, opened again and read back. A step that gives the
// wrong answer raises an error naming it, which the macro writes out.
TEST_F(MacroBatch, AMacroBuildsSavesAndReadsBackANotebook) {
  const std::string folder = TempDir() + "/walk";
  const std::string notebook = folder + "/macros.KNB";
  const std::string result = folder + "/result.txt";
  const std::string made = folder + "/made.KNB";
  // Table indexes count from 0 and the first is the column, while col() in the transform counts
  // from 1. Row 4 holds 5 and 10, so col(3) puts 15 in Cell(2, 4). With the note in column 3 the
  // used size is 4 columns by 5 rows.
  WriteMacroNotebook(folder, {{"Walk",
                  "Sub Check(ok As Boolean, what As String)\r\n"
                  "  If Not ok Then Err.Raise 1000, , what\r\n"
                  "End Sub\r\n"
                  "Sub Main()\r\n"
                  "  Dim book As Object, sheet As Object, t As Object, tr As Object, rep As Object, m As Object\r\n"
                  "  Dim a(0 To 1, 0 To 4), v, i As Long, n As Long, it As Object\r\n"
                  "  On Error GoTo Failed\r\n"
                  "  Set book = Notebooks.Add\r\n"
                  "  Set sheet = book.NotebookItems.Add(1)\r\n"
                  "  sheet.Name = \"Data\"\r\n"
                  "  Set t = sheet.DataTable\r\n"
                  "  For i = 0 To 4: a(0, i) = i + 1: a(1, i) = (i + 1) * 2: Next\r\n"
                  "  t.PutData a, 0, 0\r\n"
                  "  t.ColumnTitle(0) = \"x\"\r\n"
                  "  t.Cell(3, 0) = \"note\"\r\n"
                  "  Set tr = book.NotebookItems.Add(9)\r\n"
                  "  tr.Open\r\n"
                  "  tr.Text = \"col(3) = col(1) + col(2)\"\r\n"
                  "  tr.Execute\r\n"
                  "  tr.Close False\r\n"
                  "  Check t.Cell(2, 4) = 15, \"transform result\"\r\n"
                  "  Set rep = book.NotebookItems.Add(5)\r\n"
                  "  rep.Name = \"Notes\"\r\n"
                  "  rep.Open\r\n"
                  "  rep.Text = \"Walk report\"\r\n"
                  "  rep.Close True\r\n"
                  "  Set m = book.NotebookItems.Add(10)\r\n"
                  "  m.Name = \"Kept\"\r\n"
                  "  m.Text = \"Sub Main()\" & vbCrLf & \"End Sub\"\r\n"
                  "  m.Close True\r\n"
                  "  book.SaveAs \"" + made + "\"\r\n"
                  "  Check book.Saved, \"saved\"\r\n"
                  "  book.Close False\r\n"
                  "  Set book = Notebooks.Open(\"" + made + "\")\r\n"
                  "  Check Not book Is Nothing, \"reopened\"\r\n"
                  "  Set t = book.NotebookItems(\"Data\").DataTable\r\n"
                  "  v = t.GetData(0, 0, 2, 4)\r\n"
                  "  Check v(0, 4) = 5 And v(1, 4) = 10 And v(2, 4) = 15, \"data read back\"\r\n"
                  "  Check t.ColumnTitle(0) = \"x\", \"title read back: \" & t.ColumnTitle(0)\r\n"
                  "  Check t.Cell(3, 0) = \"note\", \"text read back\"\r\n"
                  "  t.GetMaxUsedSize n, i\r\n"
                  "  Check n = 4 And i = 5, \"used size \" & n & \" x \" & i\r\n"
                  "  Set rep = book.NotebookItems(\"Notes\")\r\n"
                  "  rep.Open\r\n"
                  "  Check rep.Text Like \"Walk report*\", \"report read back: \" & rep.Text\r\n"
                  "  Set m = book.NotebookItems(\"Kept\")\r\n"
                  "  Check InStr(m.Text, \"Sub Main()\") > 0, \"macro read back: \" & m.Text\r\n"
                  "  n = 0\r\n"
                  "  For Each it In book.NotebookItems\r\n    n = n + 1\r\n  Next\r\n"
                  "  book.Close False\r\n"
                  "  Open \"" + result + "\" For Output As #1\r\n"
                  "  Print #1, \"ok\"; n\r\n"
                  "  Close #1\r\n"
                  "  Exit Sub\r\n"
                  "Failed:\r\n"
                  "  Open \"" + result + "\" For Output As #1\r\n"
                  "  Print #1, Err.Number; Err.Description; \" at \"; Erl\r\n"
                  "  Close #1\r\n"
                  "End Sub\r\n"}});
  // A failed Check jumps to Failed, which writes the error and lets the macro end normally, so
  // exit code 0 alone does not prove the walk; the text below does.
  EXPECT_EQ(RunProgram("/RunMacro:Walk " + Quote(notebook), folder), 0) << ReadFile(folder + "/stderr.txt");
  // Four items were added, but the count is 7: the loop also meets entries the notebook has of its
  // own, as the names listed in the next test show.
  EXPECT_EQ(ReadFile(result), "ok 7 \r\n");
}

// A macro that deletes its own entry (or the section holding it) gets an
// error it can handle; the macro and its section stay, and a notebook from
// which nothing went is not marked changed. Another section with its macro
// goes as asked.
TEST_F(MacroBatch, AMacroCannotDeleteItself) {
  const std::string folder = TempDir() + "/self";
  const std::string notebook = folder + "/macros.KNB";
  const std::string result = folder + "/result.txt";
  // Other comes first and lands in Section 1, Self in Section 2, which the deletes below rely on.
  // Saved is read after the refused delete and before Section 1 goes, since that one does take
  // something out. Err.Clear between the steps keeps an earlier error number from showing up
  // against a delete that worked.
  WriteMacroNotebook(folder, {{"Other", ""}, {"Self",
                  "Sub Main()\r\n"
                  "  Dim out As String, it As Object\r\n"
                  "  On Error Resume Next\r\n"
                  "  ActiveDocument.NotebookItems.Delete \"Self\"\r\n"
                  "  out = Err.Number & \" \" & Err.Description & \" \" & ActiveDocument.Saved\r\n"
                  "  Err.Clear\r\n"
                  "  ActiveDocument.NotebookItems.Delete \"Section 1\"\r\n"
                  "  out = out & \"/\" & Err.Number\r\n"
                  "  Err.Clear\r\n"
                  "  ActiveDocument.NotebookItems.Delete \"Section 2\"\r\n"
                  "  out = out & \"/\" & Err.Number & \":\"\r\n"
                  "  For Each it In ActiveDocument.NotebookItems\r\n"
                  "    out = out & \" \" & it.Name\r\n"
                  "  Next\r\n"
                  "  Open \"" + result + "\" For Output As #1\r\n"
                  "  Print #1, out\r\n"
                  "  Close #1\r\n"
                  "End Sub\r\n"}});
  EXPECT_EQ(RunProgram("/RunMacro:Self " + Quote(notebook), folder), 0) << ReadFile(folder + "/stderr.txt");
  // Deleting Self fails and Saved is still True, Section 1 goes with error 0, and Section 2 is
  // refused; the names left are Notebook, Section 2 and Self.
  EXPECT_EQ(ReadFile(result), "65535 Unable to delete the running macro. True/0/65535: Notebook Section 2 Self\r\n");
}

// Deleting the section that holds the running macro goes all or nothing:
// the macro added beside it in that section stays too.
TEST_F(MacroBatch, ASectionHoldingTheRunningMacroStaysWhole) {
  const std::string folder = TempDir() + "/selfsection";
  const std::string notebook = folder + "/macros.KNB";
  const std::string result = folder + "/result.txt";
  // Making Self the current entry steers the new macro into the section of Self. The test does not
  // know its name beforehand, so the macro writes it first, ended by a bar, for the test to pick
  // up.
  WriteMacroNotebook(folder, {{"Self",
                  "Sub Main()\r\n"
                  "  Dim out As String, it As Object, added As Object\r\n"
                  "  On Error Resume Next\r\n"
                  "  ActiveDocument.NotebookItems(\"Self\").IsCurrentBrowserEntry = True\r\n"
                  "  Set added = ActiveDocument.NotebookItems.Add(10)\r\n"
                  "  out = added.Name & \"|\"\r\n"
                  "  ActiveDocument.NotebookItems.Delete \"Section 1\"\r\n"
                  "  out = out & Err.Number & \" \" & Err.Description & \":\"\r\n"
                  "  For Each it In ActiveDocument.NotebookItems\r\n"
                  "    out = out & \" \" & it.Name\r\n"
                  "  Next\r\n"
                  "  Open \"" + result + "\" For Output As #1\r\n"
                  "  Print #1, out\r\n"
                  "  Close #1\r\n"
                  "End Sub\r\n"}});
  EXPECT_EQ(RunProgram("/RunMacro:Self " + Quote(notebook), folder), 0) << ReadFile(folder + "/stderr.txt");
  const std::string text = ReadFile(result);
  const std::string added = text.substr(0, text.find('|'));
  EXPECT_FALSE(added.empty()) << text;
  // The name shows up twice: before the bar, and last in the list made after the refused delete,
  // which proves the added macro is still there.
  EXPECT_EQ(text, added + "|65535 Unable to delete the running macro.: Notebook Section 1 Self " + added + "\r\n");
}

}  // namespace
