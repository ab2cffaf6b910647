// The report item: "Contents" byte for byte through a saved notebook, the
// versions written per notebook format, a missing stream, a refused version.
#include <gtest/gtest.h>

#include <filesystem>

#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "platform/storage/afxfile.h"
#include "engines/richtext/rtf.h"
#include "report/KReportClientItem.h"
#include "storage_test_util.h"

namespace {

using namespace storage_test;
namespace fs = std::filesystem;

// Gives each test a new notebook with the report item types registered, and a file path of its own
// to save to and reopen from.
class ReportItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterReportItems();
    // The document is a member of the fixture, so it must not delete itself when it closes. The
    // reopened documents on the stack need the same setting.
    doc_.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc_.OnNewDocument());
    // Named after the running test so that tests do not share a file; a leftover from an earlier
    // run is removed.
    path_ = TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".KNB";
    fs::remove(path_);
  }
  void TearDown() override {
    // Factories are registered on the class and not on a document, so they would stay in place for
    // later tests.
    KNotebookDoc::RegisterItemFactory(NBE_REPORT, nullptr);
    KNotebookDoc::RegisterItemFactory(NBE_OLD_REPORT, nullptr);
  }

  KReportClientItem* NewReport() {
    KItem* item = nullptr;
    EXPECT_TRUE(doc_.CreateItem(NBE_REPORT, nullptr, TRUE, &item, FALSE));
    return dynamic_cast<KReportClientItem*>(item);
  }
  // The caller owns the document and must keep it alive while it uses the returned item. A missing
  // entry or an item of another type gives null.
  KReportClientItem* Reopen(KNotebookDoc& reopened, const std::string& name) {
    EXPECT_TRUE(reopened.OnOpenDocument(path_.c_str()));
    KNBDirectoryEntry* entry = reopened.FindEntry(name);
    EXPECT_TRUE(entry);
    return entry ? dynamic_cast<KReportClientItem*>(reopened.OpenEntryItem(entry)) : nullptr;
  }

  // The driver is declared before the scope that refers to it, so it is built first and destroyed
  // last.
  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  KNotebookDoc doc_;
  std::string path_;
};

// Returns exactly the size asked for: rows are added until there is enough, the text is cut to
// size - 1 and the closing brace fills the last byte. The cut may split a row, which does not
// matter to a comparison of bytes.
std::string LargeReport(size_t size) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}}\\f0\\fs20 ";
  for (int line = 0; rtf.size() < size - 1; ++line)
    rtf += "Row " + std::to_string(line) + "\\tab 1.2345\\tab -0.5\\par\n";
  rtf.resize(size - 1);
  return rtf + "}";
}

TEST_F(ReportItemTest, FortyKilobyteReportRoundTripsByteForByte) {
  KReportClientItem* item = NewReport();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetName(), "Report1");
  const std::string contents = LargeReport(40 * 1024);
  item->SetContents(contents);
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));

  IStorage* root = nullptr;
  // Reads the saved file through the storage interface, so the stream is checked without relying
  // on the report's own loading.
  ASSERT_EQ(StgOpenStorage(W(path_).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root), S_OK);
  IStorage* sub = nullptr;
  // The report's storage is named after the item with KNB added. An inner storage has to be opened
  // with exclusive sharing.
  ASSERT_EQ(root->OpenStorage(W("Report1KNB").c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub),
            S_OK);
  EXPECT_EQ(ReadStream(sub, "Contents"), contents);
  sub->Release();
  root->Release();

  KNotebookDoc reopened;
  reopened.m_bAutoDelete = FALSE;
  KReportClientItem* loaded = Reopen(reopened, "Report1");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetContents(), contents);
  // Loading must not count as a change to the report.
  EXPECT_FALSE(loaded->IsModified());
  EXPECT_EQ(loaded->GetVersion(), KNBVersionInfo(9, 9, 11, 11));
}

TEST_F(ReportItemTest, VersionWrittenFollowsTheNotebookFormat) {
  // The report version moves in steps: notebook format 10 still gives 9,9,9,9, formats 11 and 13
  // give 9,9,9,11, and 14 and 20 give 9,9,11,11.
  const struct {
    KNBVersionInfo notebook, report;
  } cases[] = {
      {{2, 8, 2, 8}, {2, 8, 2, 8}},     {{9, 9, 9, 9}, {9, 9, 9, 9}},     {{9, 9, 10, 10}, {9, 9, 9, 9}},
      {{9, 9, 11, 11}, {9, 9, 9, 11}}, {{9, 9, 13, 13}, {9, 9, 9, 11}}, {{9, 9, 14, 14}, {9, 9, 11, 11}},
      {{9, 9, 20, 20}, {9, 9, 11, 11}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KReportClientItem::ReportVersionFor(c.notebook), c.report) << c.notebook.minor2;
}

TEST_F(ReportItemTest, EmptyReportOpensEmptyAndInsertionAppends) {
  KReportClientItem* item = NewReport();
  ASSERT_TRUE(item);
  item->SetModified(TRUE);
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));  // an empty buffer: an empty stream
  KNotebookDoc reopened;
  reopened.m_bAutoDelete = FALSE;
  KReportClientItem* loaded = Reopen(reopened, "Report1");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetContents(), "");

  // The first insertion becomes the buffer as it is; a second goes after it.
  const std::string first = "{\\rtf1\\ansi\\fs20 First\\par}";
  EXPECT_EQ(loaded->InsertTextAt(first, -2, -1), 1);
  EXPECT_EQ(loaded->GetContents(), first);
  EXPECT_TRUE(loaded->IsModified());
  // Braces delimit groups in RTF, so plain text has to be escaped on insertion for "{line}" to
  // read back literally.
  EXPECT_EQ(loaded->InsertTextAt("Second {line}", -2, -1), 1);
  richtext::Document doc;
  ASSERT_TRUE(richtext::ReadRtf(loaded->GetContents(), doc));
  EXPECT_NE(doc.PlainText().find("First"), std::string::npos);
  EXPECT_NE(doc.PlainText().find("Second {line}"), std::string::npos);
  EXPECT_LT(doc.PlainText().find("First"), doc.PlainText().find("Second"));
}

TEST_F(ReportItemTest, MissingContentsStreamOpensAsAnEmptyReport) {
  KReportClientItem* item = NewReport();
  ASSERT_TRUE(item);
  item->SetContents("{\\rtf1 gone\\par}");
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));
  IStorage* root = nullptr;
  ASSERT_EQ(StgOpenStorage(W(path_).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root), S_OK);
  IStorage* sub = nullptr;
  ASSERT_EQ(root->OpenStorage(W("Report1KNB").c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub),
            S_OK);
  // Only the stream goes; the report's storage and its entry in the notebook stay, so the item can
  // still be found and opened.
  EXPECT_EQ(sub->DestroyElement(W("Contents").c_str()), S_OK);
  // The inner storage is committed and released before the root that holds it, and both are let go
  // before the notebook is opened again.
  sub->Commit(STGC_DEFAULT);
  sub->Release();
  root->Commit(STGC_DEFAULT);
  root->Release();

  KNotebookDoc reopened;
  reopened.m_bAutoDelete = FALSE;
  KReportClientItem* loaded = Reopen(reopened, "Report1");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetContents(), "");
  EXPECT_FALSE(loaded->IsModified());
}


TEST_F(ReportItemTest, ImportAndExportTextAndRtfFiles) {
  KReportClientItem* item = NewReport();
  ASSERT_TRUE(item);
  const std::string dir = TempDir();
  WriteFile(dir + "/notes.txt", "plain {line}\n");
  // Imports add to the report: the text file comes first and the RTF file after it, as the
  // exported text shows. The failed import adds nothing.
  ASSERT_TRUE(item->ImportReport(dir + "/notes.txt"));
  WriteFile(dir + "/more.rtf", "{\\rtf1\\ansi {\\b Bold} text\\par}");
  ASSERT_TRUE(item->ImportReport(dir + "/more.rtf"));
  EXPECT_FALSE(item->ImportReport(dir + "/no-such-file.rtf"));

  // Type 1 writes the plain text without formatting, and type 3 writes the contents byte for byte.
  ASSERT_TRUE(item->ExportReport(dir + "/out.txt", 1));
  EXPECT_EQ(ReadFile(dir + "/out.txt"), "plain {line}\nBold text\n");
  ASSERT_TRUE(item->ExportReport(dir + "/out.rtf", 3));
  EXPECT_EQ(ReadFile(dir + "/out.rtf"), item->GetContents());
  EXPECT_FALSE(item->ExportReport("/nonexistent-dir/out.rtf", 3));
}

}  // namespace
