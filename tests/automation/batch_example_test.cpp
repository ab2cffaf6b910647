// The example batch job (examples/batch): the notebook there holds the
// macro of fill_worksheet.bas; the program, run headless with RunMacro:,
// fills a worksheet through the Application object and saves squares.KNB,
// which is opened here and read back by dispatch id.
//
// With VENNORA_WRITE_EXAMPLE=1 the test first writes the example notebook
// again from the .bas file.
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "automation_fixture.h"
#include "macro/KMacroDocItem.h"

namespace {

namespace fs = std::filesystem;

const std::string kExampleFolder = VENNORA_EXAMPLES "/batch";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The .bas text with the line ends a macro item keeps.
std::string MacroSource() {
  std::string text = ReadText(kExampleFolder + "/fill_worksheet.bas"), out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    if (c != '\r') out += c;
  }
  return out;
}

class BatchExample : public Automation {
 protected:
  void SetUp() override {
    Automation::SetUp();
    RegisterMacroItems();
  }
  void TearDown() override {
    KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
    Automation::TearDown();
  }

  // Opens a saved notebook as the program's notebooks open.
  KNotebookDoc* OpenNotebook(const std::string& path) {
    auto* doc = new KNotebookDoc();
    doc->m_bAutoDelete = FALSE;
    notebooks_->AddDocument(doc);
    EXPECT_TRUE(doc->OnOpenDocument(path.c_str()));
    return doc;
  }
};

TEST_F(BatchExample, TheProgramRunsTheExampleMacroHeadless) {
  const std::string notebook = kExampleFolder + "/batch.KNB";
  if (getenv("VENNORA_WRITE_EXAMPLE")) {
    KNotebookDoc doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnNewDocument());
    KMacroDocItem* item = CreateMacroItem(&doc, "FillWorksheet");
    ASSERT_TRUE(item);
    // The type library is found beside the program, wherever it is.
    std::string text;
    KMacroDocItem::AddReferenceLine(text, "vennora");
    item->SetText(text + MacroSource());
    item->SetModified(TRUE);
    ASSERT_EQ(item->Close(TRUE), 6);
    ASSERT_TRUE(doc.SaveAs(notebook.c_str()));
    doc.OnCloseDocument();
  }

  // The notebook's macro is the .bas file.
  {
    KNotebookDoc* doc = OpenNotebook(notebook);
    KMacroDocItem* item = OpenMacroItem(doc, "FillWorksheet");
    ASSERT_NE(item, nullptr);
    std::string text = item->GetText(), source = MacroSource();
    ASSERT_GE(text.size(), source.size());
    EXPECT_EQ(text.substr(text.size() - source.size()), source) << "examples/batch/batch.KNB is older than fill_worksheet.bas";
    CloseDoc(doc);
  }

  // The run, in a scratch folder, as the README shows it.
  const char* scratch = getenv("VENNORA_TEST_TMP");
  const std::string folder = std::string(scratch ? scratch : "/tmp") + "/batch_example";
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(notebook, folder + "/batch.KNB");
  const std::string command = "cd " + Quote(folder) + " && XDG_RUNTIME_DIR=" + Quote(folder) +
                              " ASAN_OPTIONS=detect_leaks=0 " + Quote(VENNORA_PROGRAM) +
                              " /RunMacro:FillWorksheet batch.KNB >/dev/null 2>stderr.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << ReadText(folder + "/stderr.txt");
  ASSERT_TRUE(fs::exists(folder + "/squares.KNB")) << ReadText(folder + "/stderr.txt");

  // What it saved, read through the automation objects.
  KNotebookDoc* saved = OpenNotebook(folder + "/squares.KNB");
  Var items = Items(saved);
  Var sheet = Get(items.Disp(), 5, {T("Squares")});
  ASSERT_NE(sheet.Disp(), nullptr);
  Get(sheet.Disp(), 501);
  Var table = Get(sheet.Disp(), 1001);
  ASSERT_NE(table.Disp(), nullptr);
  Var data = Get(table.Disp(), 501, {L(0), L(0), L(3), L(19)});
  ASSERT_EQ(data.vt, VT_ARRAY | VT_VARIANT);
  double running = 0;
  for (LONG row = 0; row < 20; ++row) {
    double n = row + 1;
    running += n;
    Var cell[4];
    for (LONG column = 0; column < 4; ++column) VariantChangeType(&cell[column], &At(data, column, row), 0, VT_R8);
    EXPECT_EQ(cell[0].dblVal, n);
    EXPECT_EQ(cell[1].dblVal, n * n);
    EXPECT_DOUBLE_EQ(cell[2].dblVal, n);
    EXPECT_EQ(cell[3].dblVal, running);
  }
  EXPECT_EQ(Get(table.Disp(), 506, {L(1)}).Text(), "n squared");
}

// Macros whose run lets the program's messages through (DoEvents, the wait
// for the Regression Wizard of a fit item) and then go on working: the
// program ends only after the macro has, with its notebooks still open to it
// and its last line run.
TEST_F(BatchExample, TheProgramEndsAfterAMacroThatLetsMessagesThrough) {
  struct Case {
    const char* name;
    const char* work;
    const char* items;  // the notebook's entries at the end
  };
  const Case cases[] = {
      {"Yield", "DoEvents\r\n", "5"},
      {"FitWait", "Set fit = book.NotebookItems.Add(6)\r\nfit.Open\r\nfit.Close False\r\n", "6"},
  };
  const char* scratch = getenv("VENNORA_TEST_TMP");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = std::string(scratch ? scratch : "/tmp") + "/batch_yield_" + c.name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
      KNotebookDoc doc;
      doc.m_bAutoDelete = FALSE;
      ASSERT_TRUE(doc.OnNewDocument());
      KMacroDocItem* item = CreateMacroItem(&doc, "Work");
      ASSERT_TRUE(item);
      item->SetText(std::string("Sub Main\r\nDim book As Object, fit As Object\r\nSet book = Notebooks.Add\r\n") + c.work +
                    "book.NotebookItems.Add 1\r\nOpen \"done.txt\" For Output As #1\r\n"
                    "Print #1, CStr(book.NotebookItems.Count)\r\nClose #1\r\nbook.Close False\r\nEnd Sub\r\n");
      item->SetModified(TRUE);
      ASSERT_EQ(item->Close(TRUE), 6);
      ASSERT_TRUE(doc.SaveAs((folder + "/work.KNB").c_str()));
      doc.OnCloseDocument();
    }
    const std::string command = "cd " + Quote(folder) + " && XDG_RUNTIME_DIR=" + Quote(folder) +
                                " ASAN_OPTIONS=detect_leaks=0 timeout 120 " + Quote(VENNORA_PROGRAM) +
                                " /RunMacro:Work work.KNB >/dev/null 2>stderr.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadText(folder + "/stderr.txt");
    EXPECT_EQ(ReadText(folder + "/done.txt"), std::string(c.items) + "\r\n") << ReadText(folder + "/stderr.txt");
  }
}

}  // namespace
