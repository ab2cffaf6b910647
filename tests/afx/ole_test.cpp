// Compound-file documents: save to a new file, save again into the loaded
// storage, a copy that does not move the document, and a file that is not a
// compound file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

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

}  // namespace
