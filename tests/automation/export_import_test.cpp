// Export and Import through automation: the report formats Export takes,
// failures raised rather than shown, the report left to be saved, and what
// is recorded (only for the current item, which a recording plays back
// into).
#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>

#include "automation_fixture.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KItem.h"
#include "platform/core/uidriver.h"
#include "recorder/CRecorder.h"
#include "report/KReportClientItem.h"
#include "report/KReportClientItemView.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kExportFailed = "Error exporting item. Check format name, file name and item type and open state.";

class AutomationReportExport : public Automation {
 protected:
  void SetUp() override {
    Automation::SetUp();
    reports_ = std::make_unique<ItemTemplates>(false, true);
  }
  void TearDown() override {
    for (KNotebookDoc* doc : docs_) CloseDoc(doc);
    reports_.reset();
    Automation::TearDown();
  }

  // A new notebook with a worksheet and a report (the result), closed at
  // the end of the test.
  Var NotebookWithReport(KNotebookDoc** doc, KDWDocItem** sheet) {
    *doc = NewNotebook(sheet);
    docs_.push_back(*doc);
    Var items = Items(*doc);
    return Get(items.Disp(), 6, {L(NBE_REPORT)});
  }

  // What exporting the item records while `current` is the current item;
  // the export is expected to write the file, or else to raise its failure.
  static std::string RecordedExport(KNotebookDoc* doc, KItem* current, IDispatch* item, const std::string& path,
                                    const char* format, bool written) {
    doc->SetCurrentItem(current, FALSE);
    CRecorder recorder;
    recorder.m_bRecording = 1;
    SetActiveRecorder(&recorder);
    if (written) Get(item, 508, {T(path), T(format)});
    else ExpectFailure(item, 508, {T(path), T(format)}, kExportFailed);
    SetActiveRecorder(nullptr);
    return recorder.m_strText;
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  std::unique_ptr<ItemTemplates> reports_;
  std::vector<KNotebookDoc*> docs_;
};

TEST_F(AutomationReportExport, ExportTakesReportFormatsRaisesFailuresAndLeavesTheReportToBeSaved) {
  KDWDocItem* sheet = nullptr;
  KNotebookDoc* doc = nullptr;
  Var report = NotebookWithReport(&doc, &sheet);
  ASSERT_NE(report.Disp(), nullptr);
  auto* item = dynamic_cast<KReportClientItem*>(doc->FindOpenItem(Get(report.Disp(), 3).Text()));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->GetReportView(), nullptr);
  item->GetReportView()->InsertText("typed words");
  ASSERT_TRUE(item->IsModified());

  const fs::path dir = ScratchDir();
  const fs::path deep = dir / std::string(150, 'd') / std::string(120, 'e');
  fs::create_directories(deep);
  struct Case {
    std::string path;
    const char* format;
    bool written;
    bool rtf;
  };
  const Case cases[] = {
      {(dir / "lower.txt").string(), "text", true, false},
      {(dir / "mixed.rtf").string(), "Rtf", true, true},
      {(dir / "html.rtf").string(), "html", true, true},
      // The name a recorded export of the default format plays back with.
      {(dir / "default.rtf").string(), "DEFAULT", true, true},
      {(dir / "unknown.xyz").string(), "XYZ", false, false},
      {(dir / "no-such-folder" / "x.rtf").string(), "RTF", false, false},
      // Longer than 260 bytes: written where named, not cut to another name.
      {(deep / "long.txt").string(), "TEXT", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    fs::remove(c.path);
    if (c.written) {
      Get(report.Disp(), 508, {T(c.path), T(c.format)});
      const std::string bytes = FileText(c.path);
      EXPECT_EQ(bytes.rfind("{\\rtf", 0) == 0, c.rtf) << bytes;
      EXPECT_NE(bytes.find("typed words"), std::string::npos);
    } else {
      ExpectFailure(report.Disp(), 508, {T(c.path), T(c.format)}, kExportFailed);
      EXPECT_FALSE(fs::exists(c.path));
    }
    // The report still has to be saved with the notebook.
    EXPECT_TRUE(item->IsModified());
  }
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.boxes().front().text;

  // Recorded only when written, and only for the current item: the
  // statement plays back into whichever item is current.
  const std::string out = (dir / "recorded.rtf").string();
  const std::string missing = (dir / "no-such-folder" / "x.rtf").string();
  for (const auto& [current, path, recorded] : {std::tuple<KItem*, std::string, bool>{sheet, out, false},
                                                std::tuple<KItem*, std::string, bool>{item, missing, false},
                                                std::tuple<KItem*, std::string, bool>{item, out, true}}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(RecordedExport(doc, current, report.Disp(), path, "rtf", path == out),
              recorded ? "ActiveDocument.CurrentItem.Export(\"" + out + "\", \"RTF\")\r\n" : "");
  }
}

TEST_F(AutomationReportExport, WorksheetImportIsRecordedOnlyForTheCurrentItem) {
  KDWDocItem* sheet = nullptr;
  KNotebookDoc* doc = nullptr;
  Var report = NotebookWithReport(&doc, &sheet);
  ASSERT_NE(report.Disp(), nullptr);
  Var sheetItem = Get(Items(doc).Disp(), 5, {T(sheet->GetName())});
  const std::string source = (ScratchDir() / "in.csv").string();
  std::ofstream(source) << "1,2\n";
  const std::string missing = (ScratchDir() / "missing.csv").string();
  fs::remove(missing);
  for (const auto& [current, path, recorded] : {std::tuple<KItem*, std::string, bool>{nullptr, source, false},
                                                std::tuple<KItem*, std::string, bool>{sheet, missing, false},
                                                std::tuple<KItem*, std::string, bool>{sheet, source, true}}) {
    SCOPED_TRACE(path);
    if (current) doc->SetCurrentItem(current, FALSE);
    else doc->SetCurrentItem(doc->FindOpenItem(Get(report.Disp(), 3).Text()), FALSE);
    CRecorder recorder;
    recorder.m_bRecording = 1;
    SetActiveRecorder(&recorder);
    const bool imported = Get(sheetItem.Disp(), 3501, {T(path), L(0), L(0)}).boolVal != 0;
    SetActiveRecorder(nullptr);
    EXPECT_EQ(imported, path == source);
    EXPECT_EQ(recorder.m_strText.find("Import") != std::string::npos, recorded) << recorder.m_strText;
  }
}

// A worksheet export raises its failures without a message box and is
// recorded once written, only for the current item.
TEST_F(AutomationReportExport, WorksheetExportIsRecordedOnlyWhenWrittenForTheCurrentItem) {
  KDWDocItem* sheet = nullptr;
  KNotebookDoc* doc = nullptr;
  Var report = NotebookWithReport(&doc, &sheet);
  ASSERT_NE(report.Disp(), nullptr);
  Var sheetItem = Get(Items(doc).Disp(), 5, {T(sheet->GetName())});
  const std::string source = (ScratchDir() / "values.csv").string();
  std::ofstream(source) << "1,2\n";
  ASSERT_NE(Get(sheetItem.Disp(), 3501, {T(source), L(0), L(0)}).boolVal, 0);
  const std::string out = (ScratchDir() / "sheet-out.csv").string();
  const std::string missing = (ScratchDir() / "no-such-folder" / "sheet.csv").string();
  KItem* other = doc->FindOpenItem(Get(report.Disp(), 3).Text());
  for (const auto& [current, path, recorded] : {std::tuple<KItem*, std::string, bool>{other, out, false},
                                                std::tuple<KItem*, std::string, bool>{sheet, missing, false},
                                                std::tuple<KItem*, std::string, bool>{sheet, out, true}}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(RecordedExport(doc, current, sheetItem.Disp(), path, "csv", path == out),
              recorded ? "ActiveDocument.CurrentItem.Export(\"" + out + "\", \"CSV\")\r\n" : "");
  }
  EXPECT_EQ(FileText(out), "1,2\r\n");
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.boxes().front().text;
}

// A page export is recorded once the picture is written (the export brings
// the page forward, which records its Open first).
TEST_F(AutomationReportExport, GraphPageExportIsRecordedOnlyWhenWritten) {
  ItemTemplates pages(true, false);
  KNotebookDoc* doc = NewNotebook();
  Var items = Items(doc);
  Var page = Get(items.Disp(), 6, {L(NBE_GRAPH_PAGE)});
  ASSERT_NE(page.Disp(), nullptr);
  const std::string png = (ScratchDir() / "page.png").string();
  const std::string missing = (ScratchDir() / "no-such-folder" / "page.png").string();
  for (const auto& [path, recorded] : {std::pair<std::string, bool>{missing, false}, std::pair<std::string, bool>{png, true}}) {
    CRecorder recorder;
    recorder.m_bRecording = 1;
    SetActiveRecorder(&recorder);
    if (recorded) Get(page.Disp(), 508, {T(path), T("PNG")});
    else ExpectFailure(page.Disp(), 508, {T(path), T("PNG")}, kExportFailed);
    SetActiveRecorder(nullptr);
    EXPECT_EQ(recorder.m_strText.find("Export") != std::string::npos, recorded) << recorder.m_strText;
  }
  CloseDoc(doc);
}

}  // namespace

// The notebook's own item exports the whole notebook into an older format,
// named by its format ("KNB6" in any case), without asking; the notebook
// stays as it was.
TEST_F(AutomationReportExport, NotebookItemExportsACopyInAnOlderFormat) {
  KNotebookDoc* doc = NewNotebook();
  docs_.push_back(doc);
  Var items = Items(doc);
  Var root = Get(items.Disp(), 5, {L(0)});
  ASSERT_NE(root.Disp(), nullptr);
  ASSERT_EQ(Get(root.Disp(), 16).iVal, NBE_NOTEBOOK);
  const fs::path dir = ScratchDir();
  const std::string copy = (dir / "older.KNB").string();
  Get(root.Disp(), 508, {T(copy), T("knb6")});
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_EQ(doc->m_version, KNBVersionInfo::Current());
  ExpectFailure(root.Disp(), 508, {T((dir / "older.png").string()), T("PNG")}, kExportFailed);
  EXPECT_FALSE(fs::exists(dir / "older.png"));
  EXPECT_TRUE(ui_.boxes().empty());
}
