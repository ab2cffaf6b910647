// Opening a file that is not a notebook through the open filter File/Open
// chose: an equation file becomes an equation item of a new notebook that
// must be saved under a new name; a filter module cannot be loaded here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "contents_item.h"
#include "notebook_test_util.h"
#include "platform/core/uidriver.h"

namespace {

using namespace notebook_test;

// Whatever the text setter stores in this item is what ContentsItem writes to the KNBContents
// stream, which the test reads back.
class EquationItem : public ContentsItem {
 public:
  explicit EquationItem(KNotebookDoc* doc) : ContentsItem(doc, NBE_CURVE_FIT, 9, 9) {}
};

// Takes over the reference it is given without an AddRef and releases it at scope end, also when a
// failed ASSERT leaves the test early. A null pointer is skipped.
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
  // The entry and the storage must get the same name, "Equation 1KNB" by default, or the entry
  // would not lead to the item's data.
  doc->NewFitEntry(chosen, chosen + "KNB");
  IStorage* stg = doc->CreateItemStorage(chosen + "KNB");
  item->AdoptStorage(stg);
  // Drops the factory's own reference; from here the item depends on the one it keeps itself.
  if (stg) stg->Release();
  return item;
}

class FilterHost : public KNotebookHost {
 public:
  // Hands the filter over once and leaves it empty, so each open that needs one has to set it
  // again.
  std::string TakeOpenFilter() override { return std::exchange(filter, std::string()); }
  std::string filter;
};

TEST(Import, AnEquationFileBecomesAnEquationItemAndModulesAreRefused) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  FilterHost host;
  // The host is a local while its registration, the factory and the setter outlive the test, so
  // all three are reset at the end.
  SetNotebookHost(&host);
  KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, MakeEquation);
  // The cast holds because the factory registered for this kind makes nothing but EquationItem.
  KNotebookDoc::EquationTextSetter() = [](KItem* item, const std::string& text) {
    static_cast<EquationItem*>(item)->text = text;
  };
  const std::string path = TempDir() + "/line.fit";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // notebook opens it.
  std::ofstream(path) << "[Equation]\nf=a*x+b\n";
  {
    host.filter = "FIT";
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    // Save As is required and no file is attached, so a plain save cannot write a notebook over
    // the equation file.
    EXPECT_TRUE(doc.IsSaveAsRequired());
    EXPECT_FALSE(doc.HasFile());
    KNBDirectoryEntry* entry = doc.FindEntry("Equation 1");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->m_nType, NBE_CURVE_FIT);
    EXPECT_TRUE(entry->m_pParent && entry->m_pParent->IsSection());
    EXPECT_FALSE(doc.FindItem("Equation 1"));  // closed with saving
    // No item is left in memory to ask, so the text is checked in the entry's storage.
    StorageRef stg{entry->OpenStorage()};
    EXPECT_EQ(storage_test::ReadStream(stg.p, "KNBContents"), "[Equation]\nf=a*x+b\n");
    EXPECT_TRUE(host.filter.empty());
  }
  {
    // A folder named as the file opens but cannot be read: refused with its
    // message, the program goes on.
    const std::string folder = TempDir() + "/folder.fit";
    std::filesystem::create_directories(folder);
    host.filter = "FIT";
    KNotebookDoc doc;
    const size_t boxes = ui.boxes().size();
    EXPECT_FALSE(doc.OnOpenDocument(folder.c_str()));
    ASSERT_EQ(ui.boxes().size(), boxes + 1);
    EXPECT_NE(ui.boxes().back().text.find("could not be accessed"), std::string::npos) << ui.boxes().back().text;
    EXPECT_FALSE(doc.FindEntry("Equation 1"));
  }
  {
    host.filter = "SomeFilterModule";
    KNotebookDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
    // Counts the whole test: none from the first open, one from the folder, one from this refusal.
    EXPECT_EQ(ui.boxes().size(), 2u);
  }
  KNotebookDoc::EquationTextSetter() = nullptr;
  KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);
  SetNotebookHost(nullptr);
}

}  // namespace

namespace {

// A worksheet or page that keeps what the filter read in its contents: the
// worksheet in a new section, the page beside it.
KItem* MakeImportItem(KNotebookDoc* doc, int kind, const char* name) {
  auto* item = new ContentsItem(doc, kind, 10, 10);
  KNBDirectoryEntry* sheet = doc->FindEntry("Data 1");
  // A worksheet gets a new section; a page joins the section of "Data 1", or gets its own when
  // there is no such sheet.
  AddItemEntry(doc, item, kind, name, kind == NBE_WORKSHEET || !sheet ? doc->NewSection(nullptr) : sheet->m_pParent);
  return item;
}

TEST(Import, AForeignFileOpensThroughTheFilterThatRecognisesIt) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  KNotebookDoc::RegisterItemFactory(NBE_WORKSHEET, [](KNotebookDoc* doc, const char*, BOOL, BOOL) {
    return MakeImportItem(doc, NBE_WORKSHEET, "Data 1");
  });
  KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, [](KNotebookDoc* doc, const char*, BOOL, BOOL) {
    return MakeImportItem(doc, NBE_GRAPH_PAGE, "Graph 1");
  });
  // The filter is shared by the whole program, so the previous one is kept and put back at the
  // end.
  KNotebookDoc::DataImportFilter saved = KNotebookDoc::BuiltInDataFilter();
  bool pageFails = false;
  auto readInto = [](KItem* item, const char* path) {
    std::ifstream in(path);
    static_cast<ContentsItem*>(item)->text.assign(std::istreambuf_iterator<char>(in), {});
    return TRUE;
  };
  // The page reader captures pageFails and readInto by reference, so this filter must not outlast
  // the test body. A file is recognised unless it starts with 'Z', and has a page when its file
  // name, without the folder, contains "page".
  KNotebookDoc::BuiltInDataFilter() = {
      "RQ~IJXFF", [](const char* path) { return std::ifstream(path).peek() != 'Z'; }, readInto,
      [](const char* path) { return std::filesystem::path(path).filename().string().find("page") != std::string::npos; },
      [&](KItem* page, const char* path) { return pageFails ? FALSE : readInto(page, path); }};

  const std::string data = TempDir() + "/values.txt", withPage = TempDir() + "/values-page.txt",
                    foreign = TempDir() + "/foreign.bin";
  std::ofstream(data) << "1,2\n3,4\n";
  std::ofstream(withPage) << "5,6\n";
  std::ofstream(foreign) << "Zzz";
  // The path is a reference, so the strings above must outlive the table.
  struct Case {
    const std::string& path;
    bool pageFails, opens, page;
  } cases[] = {
      {data, false, true, false},       // data only: one worksheet
      {withPage, false, true, true},    // and a page on it
      {withPage, true, false, false},   // the page cannot be read: nothing opens
      {foreign, false, false, false},   // no filter recognises it: not a notebook
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.pageFails ? " (page fails)" : ""));
    // The page reader looks at this flag when it is called, so it must be set before the open.
    pageFails = c.pageFails;
    const size_t boxes = ui.boxes().size();
    KNotebookDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(c.path.c_str()), c.opens);
    EXPECT_EQ(ui.boxes().size(), boxes + (c.opens ? 0 : 1));  // one message when it fails
    if (!c.opens) {
      // When only the page fails, the data itself is readable, yet no worksheet entry may remain.
      EXPECT_FALSE(doc.FindEntry("Data 1"));
      continue;
    }
    EXPECT_TRUE(doc.IsSaveAsRequired());
    EXPECT_FALSE(doc.HasFile());
    EXPECT_FALSE(doc.IsModified());
    auto* sheet = static_cast<ContentsItem*>(doc.FindItem("Data 1"));
    ASSERT_TRUE(sheet);
    std::ifstream in(c.path);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(sheet->text, text);
    // The sheet's entry is flagged as modified even though the notebook as a whole reports no
    // changes.
    EXPECT_TRUE(doc.FindEntry("Data 1")->m_wFlags & NBF_MODIFIED);
    auto* page = static_cast<ContentsItem*>(doc.FindItem("Graph 1"));
    // Checks both directions: values.txt must not produce a page, values-page.txt must.
    ASSERT_EQ(page != nullptr, c.page);
    if (page) {
      // Sheet and page each read the same file in full, so both hold "5,6\n".
      EXPECT_EQ(page->text, text);
      EXPECT_EQ(doc.FindEntry("Graph 1")->m_pParent, doc.FindEntry("Data 1")->m_pParent);
    }
  }
  KNotebookDoc::BuiltInDataFilter() = saved;
  KNotebookDoc::RegisterItemFactory(NBE_WORKSHEET, nullptr);
  KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, nullptr);
}

}  // namespace
