// Compound-file documents: save to a new file, save again into the loaded
// storage, a copy that does not move the document, and a file that is not a
// compound file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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

}  // namespace
