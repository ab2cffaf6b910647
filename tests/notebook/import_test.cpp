// Opening a file that is not a notebook through the open filter File/Open
// chose: an equation file becomes an equation item of a new notebook that
// must be saved under a new name; a filter module cannot be loaded here.
#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "contents_item.h"
#include "notebook_test_util.h"
#include "platform/core/uidriver.h"

namespace {

using namespace notebook_test;

class EquationItem : public ContentsItem {
 public:
  explicit EquationItem(KNotebookDoc* doc) : ContentsItem(doc, NBE_CURVE_FIT, 9, 9) {}
};

struct StorageRef {
  IStorage* p = nullptr;
  ~StorageRef() {
    if (p) p->Release();
  }
};

KItem* MakeEquation(KNotebookDoc* doc, const char* name, BOOL createNew, BOOL) {
  auto* item = new EquationItem(doc);
  std::string chosen = name ? name : "Equation 1";
  item->SetName(chosen);
  doc->NewFitEntry(chosen, chosen + "KNB");
  IStorage* stg = doc->CreateItemStorage(chosen + "KNB");
  item->AdoptStorage(stg);
  if (stg) stg->Release();
  return item;
}

class FilterHost : public KNotebookHost {
 public:
  std::string TakeOpenFilter() override { return std::exchange(filter, std::string()); }
  std::string filter;
};

TEST(Import, AnEquationFileBecomesAnEquationItemAndModulesAreRefused) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  FilterHost host;
  SetNotebookHost(&host);
  KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, MakeEquation);
  KNotebookDoc::EquationTextSetter() = [](KItem* item, const std::string& text) {
    static_cast<EquationItem*>(item)->text = text;
  };
  const std::string path = TempDir() + "/line.fit";
  std::ofstream(path) << "[Equation]\nf=a*x+b\n";
  {
    host.filter = "FIT";
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    EXPECT_TRUE(doc.IsSaveAsRequired());
    EXPECT_FALSE(doc.HasFile());
    KNBDirectoryEntry* entry = doc.FindEntry("Equation 1");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->m_nType, NBE_CURVE_FIT);
    EXPECT_TRUE(entry->m_pParent && entry->m_pParent->IsSection());
    EXPECT_FALSE(doc.FindItem("Equation 1"));  // closed with saving
    StorageRef stg{entry->OpenStorage()};
    EXPECT_EQ(storage_test::ReadStream(stg.p, "KNBContents"), "[Equation]\nf=a*x+b\n");
    EXPECT_TRUE(host.filter.empty());
  }
  {
    host.filter = "SomeFilterModule";
    KNotebookDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
    EXPECT_EQ(ui.boxes().size(), 1u);
  }
  KNotebookDoc::EquationTextSetter() = nullptr;
  KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);
  SetNotebookHost(nullptr);
}

}  // namespace
