// Compound-file documents: save to a new file, save again into the loaded
// storage, a copy that does not move the document, and a file that is not a
// compound file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>

#include "platform/afx/afxole.h"
#include "platform/core/uidriver.h"

namespace {

class StoreDoc : public COleServerDoc {
  DECLARE_DYNCREATE(StoreDoc)
 public:
  StoreDoc() {
    EnableCompoundFile();
    m_bAutoDelete = FALSE;
  }
  CString text;
  int commits = 0, failures = 0;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << text; else ar >> text;
  }
  void CommitItems(BOOL success) override { success ? ++commits : ++failures; }
};
IMPLEMENT_DYNCREATE(StoreDoc, COleServerDoc)

// Runs out of memory once everything is written.
class OutOfMemoryDoc : public StoreDoc {
 public:
  bool fail = false;
  void SaveToStorage(CObject* object) override {
    StoreDoc::SaveToStorage(object);
    if (fail) throw std::bad_alloc();
  }
};

// Fails once its text is written, as a full disk or a storage in error
// would; `meanwhile` runs first (another program writing the file).
class FailingDoc : public StoreDoc {
 public:
  bool fail = false;
  std::function<void()> meanwhile;
  void SaveToStorage(CObject* object) override {
    StoreDoc::SaveToStorage(object);
    if (!fail) return;
    if (meanwhile) meanwhile();
    AfxThrowFileException(CFileException::diskFull);
  }
};

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Tmp(const char* name) {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  std::string d = dir ? dir : "/tmp";
  std::system(("mkdir -p '" + d + "'").c_str());
  return d + "/" + name;
}

TEST(OleDocument, SavesAndOpensCompoundFiles) {
  platform::ScriptedUiDriver driver;
  platform::ScopedUiDriver scope(driver);
  std::string a = Tmp("a.knb"), b = Tmp("b.knb");
  std::remove(a.c_str());
  StoreDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  doc.text = "first";
  ASSERT_TRUE(doc.OnSaveDocument(a.c_str()));
  doc.SetPathName(a.c_str(), FALSE);
  EXPECT_FALSE(doc.m_bSameAsLoad);
  doc.text = "second";
  ASSERT_TRUE(doc.OnSaveDocument(a.c_str()));  // into the loaded storage
  EXPECT_TRUE(doc.m_bSameAsLoad);
  doc.m_bRemember = FALSE;
  doc.text = "copy";
  ASSERT_TRUE(doc.OnSaveDocument(b.c_str()));  // a copy: the document keeps its storage
  EXPECT_EQ(doc.commits, 3);

  StoreDoc back, copy;
  ASSERT_TRUE(back.OnOpenDocument(a.c_str()));
  EXPECT_EQ(back.text, "second");
  ASSERT_TRUE(copy.OnOpenDocument(b.c_str()));
  EXPECT_EQ(copy.text, "copy");

  std::string plain = Tmp("plain.knb");
  std::ofstream(plain) << "not a compound file";
  StoreDoc bad;
  EXPECT_FALSE(bad.OnOpenDocument(plain.c_str()));
  EXPECT_EQ(driver.boxes().size(), 1u);
  EXPECT_EQ(bad.m_lpRootStg, nullptr);
}

// An exception the document does not report passes on to the caller; the
// items are told the save failed all the same, as after a reported failure,
// so that none keeps a storage in the file given up.
TEST(OleDocument, ASaveBrokenOffByAnUnreportedExceptionTellsTheItems) {
  platform::ScriptedUiDriver driver;
  platform::ScopedUiDriver scope(driver);
  std::string own = Tmp("own.knb"), other = Tmp("other.knb");
  std::remove(own.c_str());
  std::remove(other.c_str());
  OutOfMemoryDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  doc.text = "kept";
  ASSERT_TRUE(doc.OnSaveDocument(own.c_str()));
  doc.SetPathName(own.c_str(), FALSE);
  doc.fail = true;
  for (const std::string& path : {own, other}) {
    const int failures = doc.failures;
    EXPECT_THROW(doc.OnSaveDocument(path.c_str()), std::bad_alloc) << path;
    EXPECT_EQ(doc.failures, failures + 1) << path;
  }
  EXPECT_TRUE(driver.boxes().empty());
}

// A save that fails part-way leaves the file under its name as it was: the
// notebook's own file, another file chosen in Save As, or one another
// program wrote there while the save ran; a new file's failed save leaves
// nothing, no half file and nothing beside it.
TEST(OleDocument, AFailedSaveLeavesTheFileUnderItsNameAsItWas) {
  platform::ScriptedUiDriver driver;
  platform::ScopedUiDriver scope(driver);
  namespace fs = std::filesystem;
  const fs::path dir = Tmp("failed-saves");
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto saved = [&](const std::string& name, const char* text) {
    StoreDoc doc;
    doc.OnNewDocument();
    doc.text = text;
    EXPECT_TRUE(doc.OnSaveDocument((dir / name).c_str()));
    return Bytes(dir / name);
  };
  const std::string own = saved("own.knb", "own"), other = saved("other.knb", "other");
  struct Case {
    const char* name;
    const char* target;
    bool meanwhile;
  } cases[] = {{"its own file", "own.knb", false},
               {"another file", "other.knb", false},
               {"a new file", "new.knb", false},
               {"a file written meanwhile", "theirs.knb", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = (dir / c.target).string();
    FailingDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument((dir / "own.knb").c_str()));
    doc.SetPathName((dir / "own.knb").c_str(), FALSE);
    doc.text = "changed";
    doc.fail = true;
    if (c.meanwhile) doc.meanwhile = [&] { std::ofstream(target) << "theirs"; };
    const size_t boxes = driver.boxes().size();
    EXPECT_FALSE(doc.OnSaveDocument(target.c_str()));
    EXPECT_EQ(driver.boxes().size(), boxes + 1);
    EXPECT_EQ(doc.failures, 1);
    EXPECT_EQ(Bytes(dir / "own.knb"), own);
    EXPECT_EQ(Bytes(dir / "other.knb"), other);
    EXPECT_EQ(fs::exists(dir / "new.knb"), false);
    if (c.meanwhile) {
      EXPECT_EQ(Bytes(target), "theirs");
    }
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = {"other.knb", "own.knb"};
    if (c.meanwhile) expected.push_back(c.target);
    EXPECT_EQ(files, expected);
    // The document is still on its own storage: a copy of it goes through.
    doc.fail = false;
    doc.m_bRemember = FALSE;
    EXPECT_TRUE(doc.OnSaveDocument((dir / "copy.knb").c_str()));
    StoreDoc copy;
    ASSERT_TRUE(copy.OnOpenDocument((dir / "copy.knb").c_str()));
    EXPECT_EQ(copy.text, "changed");
    fs::remove(dir / "copy.knb");
    fs::remove(dir / "theirs.knb");
  }
}

}  // namespace
