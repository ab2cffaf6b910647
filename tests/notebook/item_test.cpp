// The item interface and the plain item base through a small item kind of
// the tests' own: the item-version check, saving with a version, the save
// cycle into the same and into new files, and an item whose load fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "notebook/KItem.h"
#include "notebook/KItemView.h"
#include "notebook/KNBKBrowser.h"
#include "notebook/KNotebookDialogs.h"
#include "notebook/KNotebookHost.h"
#include "notebook/NotebookStrings.h"
#include "contents_item.h"
#include "notebook_test_util.h"
#include "platform/core/afxexcept.h"
#include "platform/core/mapwindow.h"
#include "platform/core/uidriver.h"

namespace {

using namespace notebook_test;
namespace fs = std::filesystem;

constexpr int kTestType = NBE_REPORT;

// Holds a text in its KNBContents stream; its saves can fail, and its save
// version can be chosen.
class TextItem : public ContentsItem {
 public:
  explicit TextItem(KNotebookDoc* doc) : ContentsItem(doc, kTestType, 11, 11) {}
  void SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) override {
    if (failSave) AfxThrowOleException(E_FAIL);
    ContentsItem::SaveToStorage(target, remember, sameStorage);
  }
  KNBVersionInfo* GetSaveVersion(KNBVersionInfo* out) override {
    if (useTable) return ContentsItem::GetSaveVersion(out);
    *out = saveVersion;
    return out;
  }

  bool failSave = false;
  bool useTable = false;
  KNBVersionInfo saveVersion{9, 9, 11, 11};
};

// The factory of an item kind of the tests: a new item gets an entry of
// `kind` in a section of its own.
template <class Item, int kind>
KItem* MakeItemOf(KNotebookDoc* doc, const char* name, BOOL createNew, BOOL) {
  auto* item = new Item(doc);
  if (!createNew) {
    item->SetName(name);
    item->OpenStorage();
    return item;
  }
  std::string chosen;
  item->MakeDefaultName(name, chosen);
  AddItemEntry(doc, item, kind, chosen, doc->NewSection());
  return item;
}

KItem* MakeTextItem(KNotebookDoc* doc, const char* name, BOOL createNew, BOOL visible) {
  return MakeItemOf<TextItem, kTestType>(doc, name, createNew, visible);
}

class ItemTest : public ::testing::Test {
 protected:
  void SetUp() override { KNotebookDoc::RegisterItemFactory(kTestType, MakeTextItem); }
  void TearDown() override { KNotebookDoc::RegisterItemFactory(kTestType, nullptr); }

  TextItem* NewItem(KNotebookDoc& doc, const char* name) {
    KItem* item = nullptr;
    EXPECT_TRUE(doc.CreateItem(kTestType, name, TRUE, &item, FALSE));
    return static_cast<TextItem*>(item);
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
};

// An item whose window takes the notebook's last view with it: the class
// library closes the notebook from inside the notebook's own close.
class LastViewItem : public TextItem {
 public:
  using TextItem::TextItem;
  void CloseView() override {
    TextItem::CloseView();
    GetDocument()->OnCloseDocument();
  }
};

// A notebook that deletes itself when closed is closed, and deleted, once.
TEST_F(ItemTest, ANotebookClosedFromWithinItsOwnCloseGoesOnce) {
  KNotebookDoc::RegisterItemFactory(kTestType, MakeItemOf<LastViewItem, kTestType>);
  auto* doc = new KNotebookDoc;
  doc->m_bAutoDelete = TRUE;
  ASSERT_TRUE(doc->OnNewDocument());
  KItem* item = nullptr;
  ASSERT_TRUE(doc->CreateItem(kTestType, "Notes", TRUE, &item, FALSE));
  const int locks = KNotebookDoc::GetAppLockCount();
  doc->OnCloseDocument();
  EXPECT_EQ(KNotebookDoc::GetAppLockCount(), locks - 1);
}

TEST_F(ItemTest, KindsWithoutItemClassAreNotCreated) {
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  KItem* item = reinterpret_cast<KItem*>(1);
  EXPECT_FALSE(doc.CreateItem(NBE_WORKSHEET, "Data 1", TRUE, &item, FALSE));
  EXPECT_EQ(item, nullptr);
}

TEST_F(ItemTest, SavedItemsReopenWithTheirContentsThroughEverySavePath) {
  const std::string path = TempDir() + "/items.KNB", moved = TempDir() + "/items-moved.KNB",
                    copy = TempDir() + "/items-copy.KNB";
  for (const auto& p : {path, moved, copy}) fs::remove(p);
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  TextItem* item = NewItem(doc, nullptr);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetName(), "1");  // no template: the kind name is empty
  item->text = "first";
  ASSERT_TRUE(doc.SaveAs(path.c_str()));
  EXPECT_TRUE(doc.FindEntry("1")->m_wFlags & NBF_OPEN);

  // Save As: the item writes into the new file and keeps that storage.
  item->text = "second";
  item->modified = TRUE;
  ASSERT_TRUE(doc.SaveAs(moved.c_str()));
  item->text = "third";
  item->modified = TRUE;
  ASSERT_TRUE(doc.SaveCopyAs(copy.c_str()));
  // The copy leaves the document's own changes unsaved.
  EXPECT_TRUE(item->IsModified());
  ASSERT_TRUE(doc.OnFileSave());

  struct Expect {
    std::string path, text;
  } expects[] = {{path, "first"}, {moved, "third"}, {copy, "third"}};
  for (const Expect& e : expects) {
    KNotebookDoc back;
    ASSERT_TRUE(back.OnOpenDocument(e.path.c_str())) << e.path;
    auto* opened = static_cast<TextItem*>(back.OpenEntryItem(back.FindEntry("1")));
    ASSERT_TRUE(opened) << e.path;
    EXPECT_EQ(opened->text, e.text) << e.path;
    EXPECT_EQ(opened->m_storedVersion.minor1, 11u);
    EXPECT_EQ(opened->m_storedVersion.minor2, 11u);
  }
}

TEST_F(ItemTest, VersionCheckAndSaveVersion) {
  const std::string path = TempDir() + "/versions.KNB";
  fs::remove(path);
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  TextItem* item = NewItem(doc, "Notes");
  // The version stream carries the save version; the item keeps its own.
  item->saveVersion = KNBVersionInfo(9, 9, 12, 10);
  ASSERT_TRUE(doc.SaveAs(path.c_str()));
  EXPECT_EQ(item->GetVersion(), KNBVersionInfo(9, 9, 11, 11));
  // A failing save passes the exception on and restores the version.
  item->failSave = true;
  item->modified = TRUE;
  EXPECT_FALSE(doc.OnFileSave());
  EXPECT_EQ(item->GetVersion(), KNBVersionInfo(9, 9, 11, 11));
  EXPECT_FALSE(item->m_bSavingWithVersion);

  ui_.Clear();
  KNotebookDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
  // minor1 12 is newer than the item's 11, even with a smaller minor2: the
  // item is refused, closed again, and the notebook stays open.
  EXPECT_EQ(back.OpenEntryItem(back.FindEntry("Notes")), nullptr);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, NotebookString(IDS_NEWER_ITEM));
  EXPECT_TRUE(back.GetItems().empty());
  EXPECT_FALSE(back.FindEntry("Notes")->m_wFlags & NBF_OPEN);
}

TEST_F(ItemTest, LoadWithoutStorageFailsSilentlyAndNamesAreNumbered) {
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  TextItem loose(nullptr);
  EXPECT_FALSE(loose.LoadFromStorage());
  EXPECT_TRUE(ui_.boxes().empty());

  // With "1" and "2" in use (one as a storage name) the next default is 3.
  NewItem(doc, "1");
  auto* entry = new KNBDirectoryEntry(kTestType, "Other", &doc, doc.GetRootEntry());
  entry->m_strStorageName = "2KNB";
  entry->InsertIntoDirectory(FALSE);
  TextItem* third = NewItem(doc, nullptr);
  EXPECT_EQ(third->GetName(), "3");
}

// Makes the sibling tree of the children of the storage `name` in a
// compound file loop: its top child becomes its own left sibling.
void LoopChildrenOf(const std::string& path, const std::string& name) {
  std::string bytes = ReadFile(path);
  const size_t dirAt = 512 * (1 + static_cast<size_t>(Le32(bytes, 48)));
  const std::u16string wide = W(name);
  for (size_t at = dirAt; at + 128 <= bytes.size(); at += 128) {
    if (bytes[at + 66] != 1 || Le32(bytes, at + 64) % 65536 != 2 * (wide.size() + 1)) continue;
    bool same = true;
    for (size_t i = 0; i < wide.size(); ++i)
      same = same && static_cast<unsigned char>(bytes[at + 2 * i]) == wide[i] && bytes[at + 2 * i + 1] == 0;
    if (!same) continue;
    const uint32_t child = Le32(bytes, at + 76);
    for (int i = 0; i < 4; ++i) bytes[dirAt + 128 * size_t{child} + 68 + i] = static_cast<char>(child >> (8 * i));
    WriteFile(path, bytes);
    return;
  }
  FAIL() << "no storage " << name;
}

// An item's sub-storage has its entries checked when it is first opened: a
// damaged one fails then, with a message, while the rest of the notebook
// works; no save goes through while it is in the notebook.
TEST_F(ItemTest, ADamagedItemStorageFailsWhenOpenedAndIsNeverSavedOver) {
  const std::string path = TempDir() + "/damaged-item.KNB";
  fs::remove(path);
  std::string badStorage;
  {
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    NewItem(doc, "Good")->text = "good";
    NewItem(doc, "Bad")->text = "bad";
    badStorage = doc.FindEntry("Bad")->m_strStorageName;
    ASSERT_TRUE(doc.SaveAs(path.c_str()));
  }
  LoopChildrenOf(path, badStorage);
  const std::string before = ReadFile(path);
  ui_.Clear();
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  doc.SetPathName(path.c_str(), FALSE);
  EXPECT_TRUE(ui_.boxes().empty());
  auto* good = static_cast<TextItem*>(doc.OpenEntryItem(doc.FindEntry("Good")));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->text, "good");
  EXPECT_EQ(doc.OpenEntryItem(doc.FindEntry("Bad")), nullptr);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, doc.m_strNotebookName + " - Bad\n" + NotebookString(IDS_NO_ITEM_SUBSTORAGE));
  EXPECT_EQ(doc.GetItems().size(), 1u);

  good->text = "changed";
  good->modified = TRUE;
  EXPECT_FALSE(doc.OnFileSave());
  EXPECT_EQ(ReadFile(path), before);
  // Without the damaged item the notebook saves.
  doc.RemoveEntry(doc.FindEntry("Bad"), TRUE);
  ASSERT_TRUE(doc.OnFileSave());
  KNotebookDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
  EXPECT_EQ(back.FindEntry("Bad"), nullptr);
  auto* reopened = static_cast<TextItem*>(back.OpenEntryItem(back.FindEntry("Good")));
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->text, "changed");
}

TEST_F(ItemTest, CanInsertFileRefusesNotebooks) {
  KNotebookDoc doc;
  TextItem item(&doc);
  const std::string notebook = TempDir() + "/insert.KNB";
  fs::remove(notebook);
  {
    KNotebookDoc writer;
    ASSERT_TRUE(writer.OnNewDocument());
    ASSERT_TRUE(writer.SaveAs(notebook.c_str()));
  }
  struct Case {
    std::string path;
    bool allowed;
  } cases[] = {{"page.rqv", false}, {notebook, false}, {"notes.txt", true}, {"README", true}};
  for (const Case& c : cases) EXPECT_EQ(item.CanInsertFile(c.path.c_str()) != FALSE, c.allowed) << c.path;
  EXPECT_EQ(ui_.boxes().size(), 2u);
}

}  // namespace

namespace {

TEST(ItemVersions, ByKindAndNotebookRevision) {
  struct Case {
    int type;
    DWORD notebookMinor2;
    DWORD minor1, minor2;
  } cases[] = {
      {NBE_WORKSHEET, 9, 9, 9},     {NBE_WORKSHEET, 10, 9, 10},   {NBE_WORKSHEET, 14, 10, 10},
      {NBE_GRAPH_PAGE, 10, 10, 10}, {NBE_GRAPH_PAGE, 11, 11, 11}, {NBE_GRAPH_PAGE, 13, 12, 12},
      {NBE_GRAPH_PAGE, 14, 14, 14}, {NBE_REPORT, 10, 9, 9},       {NBE_REPORT, 12, 9, 11},
      {NBE_REPORT, 14, 11, 11},     {NBE_CURVE_FIT, 11, 9, 9},    {NBE_EXCEL_WORKSHEET, 14, 9, 9},
      {NBE_MACRO, 8, 10, 10},       {NBE_MACRO, 14, 10, 10},
  };
  for (const Case& c : cases) {
    KNBVersionInfo v = KNotebookDoc::ItemSaveVersion(c.type, KNBVersionInfo(9, 9, c.notebookMinor2, c.notebookMinor2));
    EXPECT_EQ(v.minor1, c.minor1) << c.type << " " << c.notebookMinor2;
    EXPECT_EQ(v.minor2, c.minor2) << c.type << " " << c.notebookMinor2;
  }
  // Up to revision 9 an item keeps the notebook's own numbers.
  EXPECT_EQ(KNotebookDoc::ItemSaveVersion(NBE_WORKSHEET, KNBVersionInfo(2, 8, 2, 8)), KNBVersionInfo(2, 8, 2, 8));
}

TEST_F(ItemTest, OlderFormatCopyWritesTheKindsVersions) {
  const std::string path = TempDir() + "/older.KNB", copy = TempDir() + "/older-6.KNB";
  for (const auto& p : {path, copy}) fs::remove(p);
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  TextItem* item = NewItem(doc, "Notes");
  item->useTable = true;
  item->text = "kept";
  doc.SetPassword("pw");
  ASSERT_TRUE(doc.SaveAs(path.c_str()));
  EXPECT_FALSE(doc.SaveCopyInFormat(copy.c_str(), "Vennora 9.0 Notebook"));
  ASSERT_TRUE(doc.SaveCopyInFormat(copy.c_str(), "Vennora 6.0, 6.1 Notebook"));
  EXPECT_EQ(doc.m_version, KNBVersionInfo::Current());
  EXPECT_FALSE(doc.GetNotebookPassword().empty());
  EXPECT_EQ(item->GetVersion(), KNBVersionInfo(9, 9, 11, 11));

  KNotebookDoc back;
  ASSERT_TRUE(back.OnOpenDocument(copy.c_str()));
  EXPECT_EQ(back.m_version.minor2, 11u);
  EXPECT_TRUE(back.GetNotebookPassword().empty());
  auto* opened = static_cast<TextItem*>(back.OpenEntryItem(back.FindEntry("Notes")));
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->m_storedVersion.minor1, 9u);
  EXPECT_EQ(opened->m_storedVersion.minor2, 11u);
  EXPECT_EQ(opened->text, "kept");
}

// A page of the tests: like a real one, saving into a copy leaves it as
// changed as it was.
class CopyKeepsChangesItem : public TextItem {
 public:
  using TextItem::TextItem;
  void SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) override {
    const BOOL was = modified;
    TextItem::SaveToStorage(target, remember, sameStorage);
    if (!remember) modified = was;
  }
};

// An older-format copy rewrites every open page, and leaves the notebook as
// changed as it was: a saved notebook stays saved, a changed page changed.
TEST_F(ItemTest, OlderFormatCopyLeavesTheNotebookAsChangedAsItWas) {
  const std::string path = TempDir() + "/unchanged.KNB", copy = TempDir() + "/unchanged-5.KNB";
  for (const auto& p : {path, copy}) fs::remove(p);
  KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, MakeItemOf<CopyKeepsChangesItem, NBE_GRAPH_PAGE>);
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  KItem* page = nullptr;
  ASSERT_TRUE(doc.CreateItem(NBE_GRAPH_PAGE, "Graph Page", TRUE, &page, FALSE));
  ASSERT_TRUE(doc.SaveAs(path.c_str()));
  KNBDirectoryEntry* entry = doc.FindEntry(page->GetName());
  ASSERT_TRUE(entry);
  for (BOOL changed : {FALSE, TRUE}) {
    SCOPED_TRACE(changed);
    page->SetModified(changed);
    doc.SetEntryModified(entry, changed, FALSE);
    ASSERT_TRUE(doc.SaveCopyInFormat(copy.c_str(), "Vennora 5.0 Notebook"));
    EXPECT_EQ(page->IsModified(), changed);
    EXPECT_EQ(doc.IsModified(), changed);
    EXPECT_EQ((entry->m_wFlags & NBF_MODIFIED) != 0, changed != FALSE);
  }
  KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, nullptr);
}


// A page holding what older formats cannot store asks before it is written.
class NewerFeaturesItem : public TextItem {
 public:
  using TextItem::TextItem;
  void SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) override {
    GetDocument()->QuerySaveFormat(this);
    TextItem::SaveToStorage(target, remember, sameStorage);
  }
};

// The warning of an older-format copy comes while the items are written: no
// file stands under the name asked for until the copy is whole, and a copy
// that fails leaves nothing in the folder.
TEST_F(ItemTest, OlderFormatCopyTakesItsNameOnlyWhenWhole) {
  const std::string dir = TempDir() + "/copy-beside";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string copy = dir + "/old.KNB";
  KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, MakeItemOf<NewerFeaturesItem, NBE_GRAPH_PAGE>);
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  KItem* page = nullptr;
  ASSERT_TRUE(doc.CreateItem(NBE_GRAPH_PAGE, "Graph Page", TRUE, &page, FALSE));
  std::vector<std::string> seenWhileAsked;
  auto folder = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  };
  ui_.Answer([&](const platform::MessageBoxRecord&) {
    if (fs::exists(copy)) seenWhileAsked.push_back(copy);
    return IDOK;
  });
  ASSERT_TRUE(doc.SaveCopyInFormat(copy.c_str(), "Ludrick 2.0 Notebook"));
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_TRUE(seenWhileAsked.empty());
  EXPECT_EQ(folder(), std::vector<std::string>{"old.KNB"});
  KNotebookDoc back;
  ASSERT_TRUE(back.OnOpenDocument(copy.c_str()));
  EXPECT_EQ(back.m_version, KNotebookDoc::GetFormatTable()[0].version);
  EXPECT_TRUE(back.FindEntry(page->GetName()));

  // A save that fails names the file asked for and leaves no trace.
  const std::string failed = dir + "/failed.KNB";
  static_cast<TextItem*>(page)->failSave = true;
  ui_.Clear();
  EXPECT_FALSE(doc.SaveCopyInFormat(failed.c_str(), "Ludrick 2.0 Notebook"));
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_EQ(ui_.boxes().back().text.rfind(failed + "\n", 0), 0u) << ui_.boxes().back().text;
  EXPECT_EQ(folder(), std::vector<std::string>{"old.KNB"});
  static_cast<TextItem*>(page)->failSave = false;
  KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, nullptr);
}


// A plain Save As under a new name of an older-format notebook asks about
// the format while its items are written: nothing stands under the name
// while the question shows, and a cancelled question leaves nothing there
// and the notebook on its own name, unchanged.
TEST_F(ItemTest, SaveAsMakesNoFileBeforeTheFormatQuestionIsAnswered) {
  const std::string dir = TempDir() + "/save-as-question";
  fs::remove_all(dir);
  fs::create_directories(dir);
  KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, MakeItemOf<NewerFeaturesItem, NBE_GRAPH_PAGE>);
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  doc.SetTitle("Older");
  doc.m_version = KNotebookDoc::GetFormatTable()[3].version;
  doc.ApplyFormatVersion(doc.m_version);
  KItem* page = nullptr;
  ASSERT_TRUE(doc.CreateItem(NBE_GRAPH_PAGE, "Graph Page", TRUE, &page, FALSE));
  doc.SetModifiedFlag(TRUE);
  const struct {
    int answer;
    bool saved;
  } cases[] = {{IDCANCEL, false}, {IDC_KR_OLD_FORMAT, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string path = dir + "/answer-" + std::to_string(c.answer) + ".KNB";
    bool seenWhileAsked = true;
    ui_.Clear();
    ui_.Dialog("Save as New Format").Call([&](HWND) { seenWhileAsked = fs::exists(path); }).Press(c.answer);
    EXPECT_EQ(doc.SaveAs(path.c_str()), c.saved);
    EXPECT_EQ(ui_.dialogs().size(), 1u);
    EXPECT_FALSE(seenWhileAsked);
    EXPECT_EQ(fs::exists(path), c.saved);
    EXPECT_EQ(std::string(doc.GetPathName()), c.saved ? path : std::string());
    EXPECT_EQ(doc.IsModified(), !c.saved);
    if (!c.saved) {
      EXPECT_EQ(std::string(doc.GetTitle()), "Older");
    }
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"answer-" + std::to_string(IDC_KR_OLD_FORMAT) + ".KNB"});
  KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, nullptr);
}

// A summary its storage did not take (a full disk) waits for the notebook's
// save; an open item that has not changed is not rewritten, and the save
// writes the summary into the notebook's own file in every format.
TEST_F(ItemTest, ThePendingSummaryOfAnOpenUnchangedItemIsSaved) {
  for (const KNBVersionInfo& version : {KNBVersionInfo::Current(), KNotebookDoc::GetFormatTable()[3].version}) {
    SCOPED_TRACE(version.minor2);
    const std::string path = TempDir() + "/pending-summary-" + std::to_string(version.minor2) + ".KNB";
    fs::remove(path);
    {
      KNotebookDoc doc;
      ASSERT_TRUE(doc.OnNewDocument());
      doc.m_version = version;
      doc.ApplyFormatVersion(doc.m_version);
      TextItem* item = NewItem(doc, "Notes");
      ASSERT_TRUE(doc.SaveAs(path.c_str()));
      ASSERT_FALSE(item->IsModified());
      KNBDirectoryEntry* entry = doc.FindEntry("Notes");
      ASSERT_TRUE(entry && entry->GetSummaryInfo());
      entry->GetSummaryInfo()->m_strAuthor = "Ada";
      entry->m_bSummaryChanged = TRUE;
      doc.SetModifiedFlag(TRUE);
      ASSERT_TRUE(doc.OnFileSave());
      EXPECT_FALSE(entry->m_bSummaryChanged);
    }
    KNotebookDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
    KNBDirectoryEntry* stored = back.FindEntry("Notes");
    ASSERT_TRUE(stored && stored->GetSummaryInfo());
    EXPECT_EQ(stored->GetSummaryInfo()->m_strAuthor, "Ada");
  }
}

}  // namespace

namespace {

// A worksheet or page of the tests: registers itself as current of its kind.
class KindItem : public TextItem {
 public:
  KindItem(KNotebookDoc* doc, int type) : TextItem(doc), type_(type) {}
  void RegisterAsCurrent(KItem*& worksheet, KItem*&, KItem*& page) override {
    (type_ == NBE_WORKSHEET ? worksheet : page) = this;
  }
  int type_;
};

KItem* OpenKindItem(int type, KNotebookDoc* doc, const char* name) {
  auto* item = new KindItem(doc, type);
  item->SetName(name);
  item->OpenStorage();
  return item;
}

KNBDirectoryEntry* AddEntry(KNotebookDoc& doc, int type, const std::string& name, KNBDirectoryEntry* section,
                            DWORD minor1) {
  auto* entry = new KNBDirectoryEntry(type, name, &doc, section);
  entry->m_strStorageName = name + "KNB";
  entry->InsertIntoDirectory(FALSE);
  IStorage* stg = doc.CreateItemStorage(entry->m_strStorageName);
  KNBVersionInfo version(9, 9, minor1, minor1);
  doc.WriteStream(stg, KNotebookDoc::kVersionStream, nullptr, &version);
  storage_test::WriteStream(stg, "KNBContents", name);
  stg->Commit(STGC_DEFAULT);
  stg->Release();
  return entry;
}

TEST_F(ItemTest, PagesOpenAfterTheirWorksheetAndCurrentItemsFollowEntries) {
  for (int type : {NBE_WORKSHEET, NBE_GRAPH_PAGE})
    KNotebookDoc::RegisterItemFactory(type, [type](KNotebookDoc* doc, const char* name, BOOL, BOOL) {
      return OpenKindItem(type, doc, name);
    });
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  KNBDirectoryEntry* s1 = doc.NewSection();
  KNBDirectoryEntry* data = AddEntry(doc, NBE_WORKSHEET, "Data 1", s1, 10);
  KNBDirectoryEntry* page = AddEntry(doc, NBE_GRAPH_PAGE, "Graph Page 1", s1, 10);
  KNBDirectoryEntry* s2 = doc.NewSection();
  AddEntry(doc, NBE_WORKSHEET, "Data 2", s2, 13);  // newer than the item kind
  KNBDirectoryEntry* page2 = AddEntry(doc, NBE_GRAPH_PAGE, "Graph Page 2", s2, 10);

  // The page opens its section's worksheet first.
  KItem* opened = nullptr;
  ASSERT_EQ(doc.OpenEntry(page, &opened, FALSE), 1);
  ASSERT_TRUE(doc.FindItem("Data 1"));
  EXPECT_TRUE(data->m_wFlags & NBF_OPEN);
  // A worksheet that cannot be loaded keeps its page closed.
  EXPECT_EQ(doc.OpenEntry(page2, &opened, FALSE), 0);
  EXPECT_FALSE(doc.FindItem("Graph Page 2"));
  EXPECT_FALSE(doc.FindItem("Data 2"));

  // A section stands for its worksheet; an item for itself.
  doc.SetCurrentEntry(s1);
  EXPECT_EQ(doc.GetCurrentItem(), doc.FindItem("Data 1"));
  EXPECT_EQ(doc.GetCurrentWorksheetItem(), doc.FindItem("Data 1"));
  doc.SetCurrentEntry(page);
  EXPECT_EQ(doc.GetCurrentItem(), doc.FindItem("Graph Page 1"));
  EXPECT_EQ(doc.m_pCurrentPageItem, doc.FindItem("Graph Page 1"));
  // Closing the items forgets them as current.
  EXPECT_EQ(doc.CloseItems(FALSE, TRUE, TRUE), 6);
  EXPECT_EQ(doc.GetCurrentItem(), nullptr);
  EXPECT_EQ(doc.GetCurrentWorksheetItem(), nullptr);
  EXPECT_EQ(doc.m_pCurrentPageItem, nullptr);
  EXPECT_FALSE(data->m_wFlags & NBF_OPEN);
  for (int type : {NBE_WORKSHEET, NBE_GRAPH_PAGE}) KNotebookDoc::RegisterItemFactory(type, nullptr);
}

}  // namespace

namespace {

// Counts the host's word that the last notebook has gone.
struct UnlockCountingHost : KNotebookHost {
  int unlocked = 0;
  void OnAppUnlocked() override { ++unlocked; }
};

TEST_F(ItemTest, AContainersStorageCarriesTheOpenItems) {
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  TextItem* item = NewItem(doc, "Notes");
  ASSERT_TRUE(item);
  item->text = "first";
  item->modified = TRUE;
  IPersistStorage* ps = doc.GetPersistStorage();
  CLSID classId{};
  ASSERT_EQ(ps->GetClassID(&classId), S_OK);
  EXPECT_EQ(ps->IsDirty(), S_OK);

  // Saved into a container's storage that the document then keeps: the
  // item writes into its sub-storage there.
  Ptr<IStorage> first, second;
  ASSERT_EQ(vennora::storage::CreateStorageInMemory(STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &first.p), S_OK);
  ASSERT_EQ(ps->Save(first.p, FALSE), S_OK);
  ASSERT_EQ(ps->SaveCompleted(first.p), S_OK);
  EXPECT_EQ(doc.GetRootStorage(), first.p);
  EXPECT_EQ(ps->IsDirty(), S_FALSE);
  item->text = "second";
  item->modified = TRUE;
  ASSERT_EQ(ps->Save(first.p, TRUE), S_OK);
  ASSERT_EQ(ps->SaveCompleted(nullptr), S_OK);
  // An item's sub-storage as the container sees it (once no item holds it).
  auto contents = [](IStorage* root) {
    Ptr<IStorage> sub;
    if (FAILED(root->OpenStorage(u"NotesKNB", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub.p)))
      return std::string("(none)");
    return ReadStream(sub.p, "KNBContents");
  };

  // Hands off: no item holds a sub-storage, and only a storage given back
  // lets the document go on; the items follow it.
  ASSERT_EQ(ps->HandsOffStorage(), S_OK);
  EXPECT_EQ(item->GetStorage(), nullptr);
  EXPECT_EQ(contents(first.p), "second");
  EXPECT_EQ(doc.GetRootStorage(), nullptr);
  EXPECT_EQ(ps->SaveCompleted(nullptr), E_UNEXPECTED);
  ASSERT_EQ(vennora::storage::CreateStorageInMemory(STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &second.p), S_OK);
  ASSERT_EQ(first.p->CopyTo(0, nullptr, nullptr, second.p), S_OK);
  ASSERT_EQ(ps->SaveCompleted(second.p), S_OK);
  EXPECT_NE(item->GetStorage(), nullptr);
  item->text = "third";
  item->modified = TRUE;
  ASSERT_EQ(ps->Save(second.p, TRUE), S_OK);
  ASSERT_EQ(ps->SaveCompleted(nullptr), S_OK);
  ASSERT_EQ(ps->HandsOffStorage(), S_OK);
  EXPECT_EQ(contents(second.p), "third");
  EXPECT_EQ(contents(first.p), "second");

  // Another document loads the container's storage; a storage without a
  // notebook is refused and not kept.
  KNotebookDoc other;
  Ptr<IStorage> empty;
  ASSERT_EQ(vennora::storage::CreateStorageInMemory(STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &empty.p), S_OK);
  EXPECT_TRUE(FAILED(other.GetPersistStorage()->Load(empty.p)));
  EXPECT_EQ(other.GetRootStorage(), nullptr);
  ASSERT_EQ(other.GetPersistStorage()->Load(second.p), S_OK);
  EXPECT_TRUE(other.FindEntry("Notes"));
  EXPECT_EQ(other.GetPersistStorage()->IsDirty(), S_FALSE);
  CLSID otherId{};
  ASSERT_EQ(other.GetPersistStorage()->GetClassID(&otherId), S_OK);
  EXPECT_TRUE(otherId == classId);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(ps->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(ps));
  unknown->Release();
}

TEST_F(ItemTest, NotebooksHoldTheApplicationWhileTheyLive) {
  UnlockCountingHost host;
  SetNotebookHost(&host);
  const int before = KNotebookDoc::GetAppLockCount();
  {
    KNotebookDoc a;
    auto b = std::make_unique<KNotebookDoc>();
    EXPECT_EQ(KNotebookDoc::GetAppLockCount(), before + 2);
    b.reset();
    EXPECT_EQ(KNotebookDoc::GetAppLockCount(), before + 1);
    EXPECT_EQ(host.unlocked, 0);
  }
  EXPECT_EQ(KNotebookDoc::GetAppLockCount(), before);
  EXPECT_EQ(host.unlocked, before == 0 ? 1 : 0);
  SetNotebookHost(nullptr);
}

}  // namespace

namespace {

// An embedded item of a kind the tests choose.
class OleTestItem : public KOleClientItem {
 public:
  OleTestItem(KNotebookDoc* doc, const std::string& name) : KOleClientItem(doc, 11, 11) { SetName(name); }
  void SaveToStorage(IStorage*, BOOL, BOOL) override {}
  KNBVersionInfo* GetSaveVersion(KNBVersionInfo* out) override { return out; }
  CDocTemplate* GetDocTemplate() override { return nullptr; }
  int TakeNameNumber() override { return 1; }
  int GetNameNumber() override { return 1; }
  void SetModified(BOOL) override {}
};

// Records what the notebook asks of the application.
struct RecordingHost : KNotebookHost {
  std::string GetAppName() override { return "TestApp"; }
  BOOL RunCurveFitEngine(CView* view, KItem* fitItem) override {
    fitView = view;
    this->fitItem = fitItem;
    ++fitRuns;
    return TRUE;
  }
  void OnItemDestroyed(KItem* item) override { destroyed.push_back(item); }
  CView* fitView = nullptr;
  KItem* fitItem = nullptr;
  int fitRuns = 0;
  std::vector<KItem*> destroyed;
};

TEST_F(ItemTest, TheApplicationHearsOfPathsRegressionRunsAndDestroyedItems) {
  RecordingHost host;
  SetNotebookHost(&host);
  {
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    KNBDirectoryEntry* section = doc.NewSection(nullptr);
    doc.NewEntry(NBE_EXCEL_WORKSHEET, "Book", &doc, section)->InsertIntoDirectory(FALSE);
    doc.NewEntry(NBE_GRAPH_PAGE, "Page", &doc, section)->InsertIntoDirectory(FALSE);
    auto* book = new OleTestItem(&doc, "Book");
    auto* page = new OleTestItem(&doc, "Page");
    TextItem* notes = NewItem(doc, "Notes");
    ASSERT_TRUE(notes);
    // Embedded items show the application's name and the notebook's title,
    // an Excel book the title up to its first ".".
    doc.SetPathName((TempDir() + "/My.Data.KNB").c_str(), FALSE);
    EXPECT_EQ(book->m_strHostApplication, "TestApp");
    EXPECT_EQ(book->m_strHostObject, "My");
    EXPECT_EQ(page->m_strHostApplication, "TestApp");
    EXPECT_EQ(page->m_strHostObject, "My.Data.KNB");

    KPickeeView view;
    EXPECT_TRUE(view.RunRegressionWizard(nullptr));
    EXPECT_EQ(host.fitView, &view);
    // An equation item opened while a worksheet or graph page is current
    // reaches the Regression Wizard through that view's window, while the
    // notebook still has the item open.
    AfxWinInit();
    doc.m_bAutoDelete = FALSE;
    auto* window = new KPickeeView;  // a view's window deletes it
    doc.AddView(window);
    ASSERT_TRUE(window->CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr));
    for (UINT message : {WM_KR_PAGE_START_REGRESSION, WM_KR_START_REGRESSION}) {
      host.fitItem = nullptr;
      KItem* item = notes;
      EXPECT_EQ(::SendMessageA(window->m_hWnd, message, 0, reinterpret_cast<LPARAM>(item)), 1) << message;
      EXPECT_EQ(host.fitItem, item) << message;
      EXPECT_EQ(host.fitView, window) << message;
    }
    const int runs = host.fitRuns;
    ::SendMessageA(window->m_hWnd, WM_KR_PAGE_START_REGRESSION, 0, reinterpret_cast<LPARAM>(window));
    EXPECT_EQ(host.fitRuns, runs) << "not an item the notebook has open";
    window->DestroyWindow();

    EXPECT_EQ(notes->Close(FALSE), 6);
    ASSERT_EQ(host.destroyed.size(), 1u);
    EXPECT_EQ(host.destroyed[0], static_cast<KItem*>(notes));
  }
  SetNotebookHost(nullptr);
}

}  // namespace

namespace {

// An equation closed before it was ever written holds no equation: its kind
// refuses to open it as new, and the item is closed again before the
// regression wizard is started for it. Written once, it opens into the wizard.
TEST_F(ItemTest, AnEquationNeverWrittenIsRefusedBeforeTheWizard) {
  // Without a worksheet or page view the application runs the wizard itself.
  struct WizardHost : RecordingHost {
    BOOL RunCurveFitEngine(KItem* fitItem) override { return RecordingHost::RunCurveFitEngine(nullptr, fitItem); }
  } host;
  SetNotebookHost(&host);
  static int refusals = 0;
  refusals = 0;
  struct EquationItem : ContentsItem {
    using ContentsItem::ContentsItem;
    BOOL LoadNeverWritten() override {
      ++refusals;
      return FALSE;
    }
  };
  KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, [](KNotebookDoc* doc, const char* name, BOOL createNew, BOOL) {
    auto* item = new EquationItem(doc, NBE_CURVE_FIT, 9, 9);
    if (createNew) {
      AddItemEntry(doc, item, NBE_CURVE_FIT, name, doc->NewSection());
    } else {
      item->SetName(name);
      item->OpenStorage();
    }
    return static_cast<KItem*>(item);
  });
  {
    KNotebookDoc doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnNewDocument());
    KItem* made = nullptr;
    ASSERT_TRUE(doc.CreateItem(NBE_CURVE_FIT, "Line", TRUE, &made, FALSE));
    EXPECT_EQ(made->Close(FALSE), 6);
    KNBDirectoryEntry* entry = doc.FindEntry("Line");
    ASSERT_TRUE(entry);
    ui_.Clear();
    KItem* opened = nullptr;
    EXPECT_EQ(doc.OpenEntry(entry, &opened, FALSE), 0);
    EXPECT_EQ(opened, nullptr);
    EXPECT_TRUE(doc.GetItems().empty());
    EXPECT_FALSE(entry->IsOpen());
    EXPECT_EQ(host.fitRuns, 0);
    EXPECT_EQ(refusals, 1);

    ASSERT_TRUE(doc.CreateItem(NBE_CURVE_FIT, "Line", FALSE, &made, FALSE));
    static_cast<ContentsItem*>(made)->text = "[Equation]\r\nf=a*x\r\n";
    made->SaveToStorage(nullptr, TRUE, TRUE);
    EXPECT_EQ(made->Close(FALSE), 6);
    EXPECT_EQ(doc.OpenEntry(entry, &opened, FALSE), 1);
    EXPECT_EQ(host.fitItem, opened);
    EXPECT_EQ(static_cast<ContentsItem*>(opened)->text, "[Equation]\r\nf=a*x\r\n");
    doc.OnCloseDocument();
  }
  KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);
  SetNotebookHost(nullptr);
}

}  // namespace

namespace {

// Copying an open, changed item whose save fails (the disk is full) and
// pasting it reports the failure and pastes nothing; the program goes on.
TEST_F(ItemTest, PasteOfAnItemWhoseSaveFailsIsReportedAndMakesNoEntry) {
  struct FullDiskItem : ContentsItem {
    using ContentsItem::ContentsItem;
    void SaveToStorage(IStorage*, BOOL, BOOL) override { AfxThrowOleException(STG_E_MEDIUMFULL); }
  };
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  auto* item = new FullDiskItem(&doc, NBE_REPORT, 11, 11);
  AddItemEntry(&doc, item, NBE_REPORT, "Notes", doc.NewSection());
  item->modified = TRUE;
  KNBKBrowser browser;
  doc.AddView(&browser);
  const size_t entries = doc.m_directory.size();
  KNBDirectoryEntry* pasted = nullptr;
  EXPECT_NO_THROW(pasted = browser.PasteEntry(doc.FindEntry("Notes"), doc.FindEntry("Notes")));
  EXPECT_EQ(pasted, nullptr);
  EXPECT_EQ(doc.m_directory.size(), entries);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, COleException(STG_E_MEDIUMFULL).what());
  doc.m_bAutoDelete = FALSE;  // the test's own notebook, not closed with its last view
  doc.RemoveView(&browser);
}

}  // namespace

namespace {

// The summary text lies inside its group and below the group's caption at
// every height: a tall window keeps the margins of a tenth of the room below
// the buttons; a short one moves the text down under the caption and keeps
// its bottom margin.
TEST_F(ItemTest, BrowserSummaryTextClearsTheGroupsCaptionAtEveryHeight) {
  AfxWinInit();
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 800, 800, nullptr, nullptr, nullptr));
  auto* browser = new KNBKBrowser;  // its window deletes it
  ASSERT_TRUE(browser->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 1));
  HWND view = browser->m_hWnd;
  auto rect = [&](UINT id) {
    RECT r{};
    ::GetWindowRect(::GetDlgItem(view, static_cast<int>(id)), &r);
    ::MapWindowPoints(nullptr, view, reinterpret_cast<LPPOINT>(&r), 2);
    return r;
  };
  // The caption's line in the group's own font.
  HWND group = ::GetDlgItem(view, static_cast<int>(IDC_BROWSER_SUMMARY_GROUP));
  ASSERT_TRUE(group);
  HDC dc = ::GetDC(group);
  ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(group, WM_GETFONT, 0, 0)));
  SIZE caption{};
  ::GetTextExtentPoint32A(dc, "Xg", 2, &caption);
  ::ReleaseDC(group, dc);
  ASSERT_GT(caption.cy, 0);
  for (int height : {200, 240, 300, 400, 700}) {
    SCOPED_TRACE(height);
    browser->SetWindowPos(nullptr, 0, 0, 400, height, SWP_NOZORDER | SWP_NOMOVE);
    RECT client;
    ::GetClientRect(view, &client);
    const RECT box = rect(IDC_BROWSER_SUMMARY_GROUP), text = rect(IDC_BROWSER_SUMMARY_TEXT);
    const int buttons = rect(IDC_BROWSER_HELP).bottom;
    const int d = (client.bottom - buttons + 5) / 10;
    EXPECT_GE(text.top, box.top + caption.cy);
    EXPECT_LT(text.top, box.bottom);
    EXPECT_EQ(text.bottom, client.bottom - d);
    EXPECT_LE(text.bottom, box.bottom);
    if (d - (d + 2) / 4 >= caption.cy) {
      EXPECT_EQ(text.top, buttons + d);  // room enough: the usual margin
    }
  }
  parent.DestroyWindow();
}

}  // namespace
