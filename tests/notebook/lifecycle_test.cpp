// The notebook document's life: new, save, open, rename, save as, copies,
// the backup file, passwords, items, and what bad input does. Each file the
// steps leave has a FILE.tree beside it listing every storage and stream it
// must hold, which check_tree.py compares with what olefile lists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "contents_item.h"
#include "notebook/KItem.h"
#include "notebook/KNBBrowserLink.h"
#include "notebook/KNBUndoInfo.h"
#include "notebook/KRQVNotebookDoc.h"
#include "notebook/NotebookStrings.h"
#include "forwarding_storage.h"
#include "notebook_test_util.h"
#include "platform/core/uidriver.h"

namespace {

using namespace notebook_test;
// One storage reference, released at the end of its scope.
struct StorageRef {
  IStorage* p = nullptr;
  ~StorageRef() {
    if (p) p->Release();
  }
};
namespace fs = std::filesystem;

std::string Path(const std::string& name) { return TempDir() + "/" + name; }

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::set<std::string> kRootStreams = {"KNBVersion", "KNBNotebookInfo", "KNBDirectory",
                                            "KNBSummaryInformation", "\\x05SummaryInformation"};

std::set<std::string> ItemTree(const std::string& storage) {
  return {storage, storage + "/KNBVersion", storage + "/KNBSummaryInformation", storage + "/KNBContents"};
}

// Writes the FILE.tree the olefile check compares with.
void ExpectTree(const std::string& path, const std::set<std::string>& items) {
  std::set<std::string> all = kRootStreams;
  all.insert(items.begin(), items.end());
  std::ofstream out(path + ".tree");
  for (const std::string& name : all) out << name << "\n";
}

std::string Contents(const std::string& path, const std::string& storage) {
  StorageRef root;
  EXPECT_EQ(StgOpenStorage(W(path).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root.p), S_OK);
  StorageRef sub;
  if (!root.p || FAILED(root.p->OpenStorage(W(storage).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                            &sub.p)))
    return "<missing>";
  return ReadStream(sub.p, "KNBContents");
}

const std::string kWorksheetBytes = Pattern(5000, 7);

// A worksheet entry with its sub-storage as the worksheet writes it; the
// document has no worksheet item of its own and keeps it as stored.
KNBDirectoryEntry* AddStoredWorksheet(KNotebookDoc& doc, KNBDirectoryEntry* section, const std::string& name) {
  auto* entry = new KNBDirectoryEntry(NBE_WORKSHEET, name, &doc, section);
  entry->m_strStorageName = name + "KNB";
  entry->InsertIntoDirectory(FALSE);
  StorageRef stg{doc.CreateItemStorage(entry->m_strStorageName)};
  EXPECT_TRUE(stg.p);
  KNBVersionInfo version(9, 9, 10, 10);
  doc.WriteStream(stg.p, KNotebookDoc::kVersionStream, nullptr, &version);
  doc.WriteStream(stg.p, KNotebookDoc::kSummaryStream, nullptr, entry->m_pSummary.get());
  WriteStream(stg.p, "KNBContents", kWorksheetBytes);
  EXPECT_EQ(stg.p->Commit(STGC_DEFAULT), S_OK);
  return entry;
}

std::vector<std::string> EntryNames(const KNotebookDoc& doc) {
  std::vector<std::string> out;
  for (const auto& e : doc.m_directory) out.push_back(e->m_strName + "|" + e->m_strStorageName);
  return out;
}

class LifecycleTest : public ::testing::Test {
 protected:
  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};

  // A saved notebook: Section 1 holding worksheet Data 1, and Section 2.
  void MakeNotebook(const std::string& path) {
    fs::remove(path);
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    KNBDirectoryEntry* section = doc.NewSection();
    AddStoredWorksheet(doc, section, "Data 1");
    doc.NewSection();
    ASSERT_TRUE(doc.SaveAs(path.c_str()));
  }
};

TEST_F(LifecycleTest, CreateSaveReopenRenameSaveAs) {
  const std::string first = Path("life.KNB"), second = Path("life2.KNB"), copy = Path("life-copy.KNB");
  MakeNotebook(first);
  ExpectTree(first + ".step1", ItemTree("Data 1KNB"));
  fs::copy_file(first, first + ".step1", fs::copy_options::overwrite_existing);

  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(first.c_str()));
  doc.SetPathName(first.c_str(), FALSE);
  EXPECT_EQ(EntryNames(doc), (std::vector<std::string>{"Notebook|Notebook", "Section 1|Section 1",
                                                       "Data 1|Data 1KNB", "Section 2|Section 2"}));
  EXPECT_EQ(doc.m_directory[2]->m_nLevel, 2);
  EXPECT_FALSE(doc.IsModified());

  // A rename keeps the storage name; Save writes the same file.
  ASSERT_TRUE(doc.RenameEntry(doc.FindEntry("Data 1"), "Results"));
  EXPECT_FALSE(doc.RenameEntry(doc.FindEntry("Results"), "Section 2"));
  EXPECT_TRUE(doc.IsNameInUse("Data 1"));  // by its storage name
  ASSERT_TRUE(doc.OnFileSave());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(Contents(first, "Data 1KNB"), kWorksheetBytes);

  ASSERT_TRUE(doc.SaveAs(second.c_str()));
  EXPECT_EQ(std::string(doc.GetPathName()), second);
  ASSERT_TRUE(doc.SaveCopyAs(copy.c_str()));
  EXPECT_EQ(std::string(doc.GetPathName()), second);
  // A copy onto the open file is refused.
  EXPECT_FALSE(doc.SaveCopyAs(second.c_str()));
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_NE(ui_.boxes().back().text.find("is currently open"), std::string::npos);
  // So is one onto the open file by another spelling.
  ui_.Clear();
  EXPECT_FALSE(doc.SaveCopyAs((TempDir() + "/./life2.KNB").c_str()));
  EXPECT_EQ(ui_.boxes().size(), 1u);

  for (const std::string& path : {first, second, copy}) {
    KNotebookDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path.c_str())) << path;
    EXPECT_EQ(EntryNames(back), (std::vector<std::string>{"Notebook|Notebook", "Section 1|Section 1",
                                                          "Results|Data 1KNB", "Section 2|Section 2"}));
    EXPECT_EQ(Contents(path, "Data 1KNB"), kWorksheetBytes) << path;
    ExpectTree(path, ItemTree("Data 1KNB"));
  }
}

// Two copies of the program with the same notebook open: the one that saves
// second does not write over the other's saved work; it says so, keeps its
// changes, and Save As puts them in a file of their own.
TEST_F(LifecycleTest, ASaveAfterAnotherCopySavedTheFileIsRefused) {
  const std::string path = Path("shared.KNB"), mine = Path("shared-mine.KNB");
  MakeNotebook(path);
  KNotebookDoc first, second;
  for (KNotebookDoc* doc : {&first, &second}) {
    ASSERT_TRUE(doc->OnOpenDocument(path.c_str()));
    doc->SetPathName(path.c_str(), FALSE);
  }
  ASSERT_TRUE(first.RenameEntry(first.FindEntry("Section 2"), "First's"));
  ASSERT_TRUE(first.OnFileSave());
  ASSERT_TRUE(second.RenameEntry(second.FindEntry("Section 2"), "Second's"));
  ui_.Clear();
  EXPECT_FALSE(second.OnFileSave());
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, path + "\nThe file is in use by another process.");
  EXPECT_TRUE(second.IsModified());
  ASSERT_TRUE(second.SaveAs(mine.c_str()));
  for (const auto& [file, name] : {std::pair{path, "First's"}, std::pair{mine, "Second's"}}) {
    KNotebookDoc back;
    ASSERT_TRUE(back.OnOpenDocument(file.c_str())) << file;
    EXPECT_NE(back.FindEntry(name), nullptr) << file;
  }
}

TEST_F(LifecycleTest, NewerNotebookIsRefusedWithItsMessage) {
  const std::string path = Path("newer.KNB");
  MakeNotebook(path);
  {
    StorageRef root{OpenFile("newer.KNB")};
    KNotebookDoc writer;
    KNBVersionInfo newer(9, 9, 13, 15);
    writer.WriteStream(root.p, KNotebookDoc::kVersionStream, nullptr, &newer);
  }
  const std::string before = FileBytes(path);
  KNotebookDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, NotebookString(IDS_NEWER_NOTEBOOK));
  EXPECT_EQ(FileBytes(path), before);
}

TEST_F(LifecycleTest, DamagedNotebooksFailWithAMessageAndStayAsTheyWere) {
  const std::string good = Path("good.KNB");
  MakeNotebook(good);
  const std::string whole = FileBytes(good);
  // A file no filter reads is told plainly, whether damaged or foreign.
  const std::string notANotebook = "The file is not a notebook, or it is damaged.";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
    std::string says;  // the message's second line, empty: not checked
  } cases[] = {
      {"truncated", [&](const std::string& p) { std::ofstream(p, std::ios::binary) << whole.substr(0, 1000); },
       notANotebook},
      {"half there", [&](const std::string& p) { std::ofstream(p, std::ios::binary) << whole.substr(0, whole.size() / 2); },
       notANotebook},
      {"not a compound file", [&](const std::string& p) { std::ofstream(p, std::ios::binary) << "plain text\n"; },
       notANotebook},
      {"short directory",
       [&](const std::string& p) {
         fs::copy_file(good, p, fs::copy_options::overwrite_existing);
         StorageRef root{OpenFile(fs::path(p).filename().string())};
         root.p->DestroyElement(W("KNBDirectory").c_str());
         WriteStream(root.p, "KNBDirectory", std::string("\x04\x00\x07\x00", 4));
         root.p->Commit(STGC_DEFAULT);
       },
       notANotebook},
      {"directory of random bytes",
       [&](const std::string& p) {
         fs::copy_file(good, p, fs::copy_options::overwrite_existing);
         StorageRef root{OpenFile(fs::path(p).filename().string())};
         root.p->DestroyElement(W("KNBDirectory").c_str());
         WriteStream(root.p, "KNBDirectory", std::string("\x9e\x3b\xd1\x07\x5a\xc4\x21\xf0\x88\x13\x6e\xab", 12));
         root.p->Commit(STGC_DEFAULT);
       },
       notANotebook},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string("damaged-") + std::to_string(&c - cases) + ".KNB");
    c.damage(path);
    const std::string before = FileBytes(path);
    ui_.Clear();
    KNotebookDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
    ASSERT_EQ(ui_.boxes().size(), 1u);
    if (!c.says.empty()) {
      EXPECT_EQ(ui_.boxes()[0].text, path + "\n" + c.says);
    }
    EXPECT_EQ(FileBytes(path), before);
  }
}

// A name that is no file to read (a folder, a FIFO) is told as such, with
// its name, and the open does not wait on it.
TEST_F(LifecycleTest, WhatIsNoFileIsToldWithItsName) {
  const std::string folder = Path("folder.KNB"), fifo = Path("fifo.KNB");
  fs::create_directories(folder);
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& path : {folder, fifo}) {
    ui_.Clear();
    KNotebookDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
    ASSERT_EQ(ui_.boxes().size(), 1u) << path;
    EXPECT_EQ(ui_.boxes()[0].text, path + "\nThe file could not be accessed.");
  }
  fs::remove(fifo);
}

TEST_F(LifecycleTest, MissingSubStorageIsReportedAndTheEntryKept) {
  const std::string path = Path("missing.KNB"), saved = Path("missing-saved.KNB");
  MakeNotebook(path);
  {
    StorageRef root{OpenFile("missing.KNB")};
    ASSERT_EQ(root.p->DestroyElement(W("Data 1KNB").c_str()), S_OK);
    ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  }
  const std::string before = FileBytes(path);
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  // The open reads the directory alone; the entry is reported once, when its
  // storage is first needed.
  EXPECT_TRUE(ui_.boxes().empty());
  KNBDirectoryEntry* entry = doc.FindEntry("Data 1");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->GetSummaryInfo(), nullptr);
  KItem* item = nullptr;
  EXPECT_NE(doc.OpenEntry(entry, &item, FALSE), 1);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Internal error.  The selected worksheet can not be opened.  It may be corrupted.");
  EXPECT_EQ(FileBytes(path), before);
  fs::remove(saved);
  ASSERT_TRUE(doc.SaveAs(saved.c_str()));
  KNotebookDoc back;
  ASSERT_TRUE(back.OnOpenDocument(saved.c_str()));
  EXPECT_TRUE(back.FindEntry("Data 1"));
}

// The notebook window's part in reopening what was open when it was saved.
class ReopeningBrowser : public CView, public KNBBrowserLink {
 public:
  void OnDraw(CDC*) override {}
  void ReopenEntry(KNBDirectoryEntry* entry) override {
    KItem* item = nullptr;
    static_cast<KNotebookDoc*>(entry->m_pDocument)->OpenEntry(entry, &item, TRUE);
  }
};

// A worksheet that cannot be read is told once as the notebook's windows
// are shown, also when a page of its section was open too.
TEST_F(LifecycleTest, AnItemThatCannotBeReadIsToldOnceWhenWindowsReopen) {
  const std::string path = Path("reopen-damaged.KNB");
  fs::remove(path);
  {
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    KNBDirectoryEntry* section = doc.NewSection();
    AddStoredWorksheet(doc, section, "Data 1");
    auto* page = new KNBDirectoryEntry(NBE_GRAPH_PAGE, "Graph 1", &doc, section);
    page->m_strStorageName = "Graph 1KNB";
    page->InsertIntoDirectory(FALSE);
    ASSERT_TRUE(doc.SaveAs(path.c_str()));
  }
  {
    StorageRef root{OpenFile("reopen-damaged.KNB")};
    ASSERT_EQ(root.p->DestroyElement(W("Data 1KNB").c_str()), S_OK);
    ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  }
  // Worksheets of the test read their sub-storage.
  KNotebookDoc::RegisterItemFactory(NBE_WORKSHEET, [](KNotebookDoc* owner, const char* name, BOOL, BOOL) -> KItem* {
    auto* item = new ContentsItem(owner, NBE_WORKSHEET, 10, 10);
    item->SetName(name);
    item->OpenStorage();
    return item;
  });
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  // Both were open when the notebook was saved.
  for (const char* name : {"Graph 1", "Data 1"}) doc.FindEntry(name)->m_wFlags |= NBF_OPEN;
  // The program keeps the notebook's appearance unless told otherwise.
  struct App : CWinApp {
    App() : CWinApp("Vennora") {}
  } app;
  ReopeningBrowser browser;
  doc.SetBrowserView(&browser);
  doc.OnShowDocument(FALSE);
  doc.SetBrowserView(nullptr);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Notebook - Data 1\nUnable to open item substorage.");
  // Opened by hand later, it is tried (and told) again.
  KItem* item = nullptr;
  EXPECT_EQ(doc.OpenEntry(doc.FindEntry("Data 1"), &item, FALSE), 0);
  EXPECT_EQ(ui_.boxes().size(), 2u);
  KNotebookDoc::RegisterItemFactory(NBE_WORKSHEET, nullptr);
}

// The open reads the root streams alone: damage among the item storages'
// entries of the root shows when the whole root is needed, and a save then
// fails with a message instead of writing a notebook without its items.
TEST_F(LifecycleTest, DamageAmongTheItemStoragesFailsTheSaveNotTheOpen) {
  const std::string path = Path("far-damage.KNB");
  fs::remove(path);
  {
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    KNBDirectoryEntry* section = doc.NewSection();
    for (int i = 1; i <= 40; ++i) AddStoredWorksheet(doc, section, "Item " + std::to_string(i));
    ASSERT_TRUE(doc.SaveAs(path.c_str()));
  }
  // "Item 1KNB" sorts before every other element of the root: the way down
  // to a root stream never passes it. Its name length becomes odd.
  std::string bytes = FileBytes(path);
  std::string name;
  for (char c : std::string("Item 1KNB")) name += {c, '\0'};
  name += std::string(2, '\0');
  size_t at = bytes.find(name);
  while (at != std::string::npos && at % 128 != 0) at = bytes.find(name, at + 1);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 64] = 7;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  doc.SetPathName(path.c_str(), FALSE);
  EXPECT_EQ(doc.m_directory.size(), 42u);
  EXPECT_TRUE(ui_.boxes().empty());
  doc.SetModifiedFlag(TRUE);
  EXPECT_FALSE(doc.OnFileSave());
  EXPECT_FALSE(ui_.boxes().empty());
  EXPECT_EQ(FileBytes(path), bytes);
  const std::string copy = Path("far-damage-copy.KNB");
  fs::remove(copy);
  ui_.Clear();
  EXPECT_FALSE(doc.SaveAs(copy.c_str()));
  EXPECT_FALSE(ui_.boxes().empty());
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(FileBytes(path), bytes);
}

TEST_F(LifecycleTest, PasswordIsStoredAsASlowHashAndChecked) {
  const std::string path = Path("password.KNB");
  MakeNotebook(path);
  {
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    doc.SetPathName(path.c_str(), FALSE);
    doc.SetPassword("s3cret");
    const std::string stored = doc.GetNotebookPassword();
    EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(stored.find(Hex("s3cret").substr(0, 5)), std::string::npos);
    EXPECT_TRUE(KNotebookDoc::VerifyPassword(stored, "s3cret"));
    EXPECT_FALSE(KNotebookDoc::VerifyPassword(stored, "S3cret"));
    // Two hashes of one password differ (each has its own salt).
    EXPECT_NE(KNotebookDoc::HashPassword("s3cret"), stored);
    // A stored hash asking for another cost is refused without being run.
    std::string costly = "$argon2id$v=19$m=4194304,t=1000,p=1$c29tZXNhbHRzb21lc2FsdA$" + std::string(43, 'A');
    std::string costlyHex;
    for (unsigned char ch : costly) costlyHex += Hex(std::string(1, static_cast<char>(ch)));
    EXPECT_FALSE(KNotebookDoc::VerifyPassword(costlyHex, "s3cret"));
    ASSERT_TRUE(doc.OnFileSave());
  }
  EXPECT_EQ(FileBytes(path).find("s3cret"), std::string::npos);
  const std::string before = FileBytes(path);

  // Three wrong passwords, then Cancel: the open fails, the file is untouched.
  {
    KNotebookDoc doc;
    int asked = 0;
    doc.m_passwordPrompt = [&](std::string& typed) {
      typed = "wrong" + std::to_string(asked);
      return ++asked <= 3;
    };
    EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
    EXPECT_EQ(asked, 4);
    ASSERT_EQ(ui_.boxes().size(), 3u);
    for (const auto& box : ui_.boxes()) EXPECT_EQ(box.text, NotebookString(IDS_WRONG_PASSWORD));
    EXPECT_EQ(FileBytes(path), before);
  }
  // The right one opens it; Save As writes the copy without password.
  KNotebookDoc doc;
  doc.m_passwordPrompt = [](std::string& typed) {
    typed = "s3cret";
    return TRUE;
  };
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  const std::string copy = Path("password-copy.KNB");
  fs::remove(copy);
  ASSERT_TRUE(doc.SaveAs(copy.c_str()));
  EXPECT_FALSE(doc.GetNotebookPassword().empty());
  KNotebookDoc back;
  ASSERT_TRUE(back.OnOpenDocument(copy.c_str()));
  EXPECT_TRUE(back.GetNotebookPassword().empty());
}

TEST_F(LifecycleTest, FailedSaveAsKeepsTheDocumentOnItsFile) {
  const std::string path = Path("kept.KNB");
  MakeNotebook(path);
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  doc.SetPathName(path.c_str(), FALSE);
  doc.SetModifiedFlag(TRUE);
  const std::string nowhere = TempDir() + "/no-such-folder/x.KNB";
  EXPECT_FALSE(doc.SaveAs(nowhere.c_str()));
  EXPECT_EQ(std::string(doc.GetPathName()), path);
  EXPECT_TRUE(doc.IsModified());
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_EQ(ui_.boxes().back().text, nowhere + "\nAll or part of the path is invalid.");  // not a storage code
  ASSERT_TRUE(doc.OnFileSave());  // the loaded storage is still the document's
}

// A save that an item breaks off with an exception the class library does
// not report (here running out of memory, as automation's Save may) leaves
// the notebook on its own file: the next saves write where they should and
// take no storage left over from the broken one.
TEST_F(LifecycleTest, SaveBrokenOffByAnItemLeavesTheNotebookOnItsFile) {
  struct HungryItem : ContentsItem {
    using ContentsItem::ContentsItem;
    void SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) override {
      if (fail) throw std::bad_alloc();
      ContentsItem::SaveToStorage(target, remember, sameStorage);
    }
    bool fail = false;
  };
  const std::string path = Path("broken.KNB"), other = Path("broken-other.KNB"), second = Path("broken-2.KNB"),
                    third = Path("broken-3.KNB");
  for (const auto& p : {other, second, third}) fs::remove(p);
  MakeNotebook(path);
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  doc.SetPathName(path.c_str(), FALSE);
  auto* item = new HungryItem(&doc, NBE_REPORT, 11, 11);
  AddItemEntry(&doc, item, NBE_REPORT, "Notes", doc.NewSection());
  item->text = "notes";
  item->modified = TRUE;
  item->fail = true;
  EXPECT_THROW(doc.SaveAs(other.c_str()), std::bad_alloc);
  EXPECT_THROW(doc.OnFileSave(), std::bad_alloc);
  EXPECT_EQ(std::string(doc.GetPathName()), path);
  EXPECT_FALSE(fs::exists(other));

  item->fail = false;
  item->modified = TRUE;
  ASSERT_TRUE(doc.OnFileSave());
  EXPECT_EQ(Contents(path, "NotesKNB"), "notes");
  ASSERT_TRUE(doc.SaveAs(second.c_str()));
  item->text = "later";
  item->modified = TRUE;
  ASSERT_TRUE(doc.SaveAs(third.c_str()));
  EXPECT_EQ(Contents(path, "NotesKNB"), "notes");
  EXPECT_EQ(Contents(second, "NotesKNB"), "notes");
  EXPECT_EQ(Contents(third, "NotesKNB"), "later");
  EXPECT_EQ(Contents(third, "Data 1KNB"), kWorksheetBytes);
  EXPECT_FALSE(fs::exists(other));
}

// With backups switched on in the settings, each Save's backup file holds
// the notebook as it was before that save; the first one the notebook as
// opened. Close's question and Save All save as File/Save does.
TEST_F(LifecycleTest, BackupFileHoldsTheNotebookAsBeforeTheLastSave) {
  CWinApp app("Vennora");
  app.WriteProfileInt("Backup Files", "Save", 1);
  struct BackupsOff {  // also when an assertion ends the test
    CWinApp& app;
    ~BackupsOff() { app.WriteProfileInt("Backup Files", "Save", 0); }
  } off{app};
  const std::string path = Path("backed.KNB");
  auto backedUp = [&](const char* section) {
    KNotebookDoc backup;
    EXPECT_TRUE(backup.OnOpenDocument(Path("backed.BAK").c_str()));
    return backup.FindEntry(section) != nullptr;
  };
  const struct {
    const char* how;
    std::function<BOOL(KNotebookDoc&)> save;
  } saves[] = {{"Close's question, Save All", [](KNotebookDoc& doc) { return doc.DoFileSave(); }},
               {"File/Save", [](KNotebookDoc& doc) { return doc.OnFileSave(); }}};
  for (const auto& save : saves) {
    SCOPED_TRACE(save.how);
    fs::remove(Path("backed.BAK"));
    MakeNotebook(path);
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    doc.SetPathName(path.c_str(), FALSE);
    doc.NewSection("After first");
    ASSERT_TRUE(save.save(doc));
    EXPECT_FALSE(backedUp("After first"));  // the notebook as opened
    doc.NewSection("After second");
    ASSERT_TRUE(save.save(doc));
    EXPECT_TRUE(backedUp("After first"));
    EXPECT_FALSE(backedUp("After second"));
  }
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  doc.SetPathName(path.c_str(), FALSE);

  // A backup extension that is the notebook's own names the notebook: the
  // save keeps what it wrote and no backup goes over it.
  app.WriteProfileString("Backup Files", "Extension", ".KNB");
  struct ExtensionBack {
    CWinApp& app;
    ~ExtensionBack() { app.WriteProfileString("Backup Files", "Extension", nullptr); }
  } back{app};
  doc.NewSection("After third");
  ASSERT_TRUE(doc.OnFileSave());
  KNotebookDoc reread;
  ASSERT_TRUE(reread.OnOpenDocument(path.c_str()));
  EXPECT_TRUE(reread.FindEntry("After third"));
}

}  // namespace

namespace {

// A notebook whose file no one may write (the superuser included, whom the
// access check lets write anything) is saved under a new name: File/Save,
// Close's question and Save All ask for one, a macro's Save is told it
// cannot, and the file stays as it was. So it is when the file was made
// read-only while the notebook was open (by chmod or a file manager).
TEST_F(LifecycleTest, ReadOnlyFileIsSavedUnderANewName) {
  for (bool whileOpen : {false, true}) {
    SCOPED_TRACE(whileOpen ? "made read-only while open" : "read-only when opened");
    const std::string path = Path("readonly.KNB"), copy = Path("readonly-copy.KNB");
    chmod(path.c_str(), 0644);
    MakeNotebook(path);
    fs::remove(copy);
    struct Writable {  // the test folder is cleared by the next run
      std::string path;
      ~Writable() { chmod(path.c_str(), 0644); }
    } writable{path};
    if (!whileOpen) {
      ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    }
    KRQVNotebookDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    doc.SetPathName(path.c_str(), FALSE);
    if (whileOpen) {
      ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    }
    const std::string before = FileBytes(path);
    doc.NewSection("Changed");
    const struct {
      const char* how;
      std::function<BOOL()> save;
      bool asks;  // for a new name; else it says the file cannot be saved
    } saves[] = {{"File/Save", [&] { return doc.OnFileSave(); }, true},
                 {"Close's question, Save All", [&] { return doc.DoFileSave(); }, true},
                 {"a macro's Save", [&] { return doc.SaveUnderPath(path.c_str()); }, false}};
    for (const auto& save : saves) {
      SCOPED_TRACE(save.how);
      ui_.Clear();
      ui_.CommonDialog("save", {}, false);
      EXPECT_FALSE(save.save());
      EXPECT_EQ(ui_.commonDialogs().size(), save.asks ? 1u : 0u);
      if (!save.asks) {
        ASSERT_EQ(ui_.boxes().size(), 1u);
        EXPECT_EQ(ui_.boxes()[0].text.rfind(path + "\n", 0), 0u) << ui_.boxes()[0].text;
      }
      EXPECT_TRUE(FileBytes(path) == before);
      EXPECT_TRUE(doc.IsModified());
      EXPECT_TRUE(doc.FindEntry("Changed"));
    }
    ui_.Clear();
    ui_.CommonDialog("save", {{"file", copy}});
    ASSERT_TRUE(doc.OnFileSave());
    EXPECT_EQ(std::string(doc.GetPathName()), copy);
    EXPECT_TRUE(FileBytes(path) == before);
    KNotebookDoc back;
    ASSERT_TRUE(back.OnOpenDocument(copy.c_str()));
    EXPECT_TRUE(back.FindEntry("Changed"));
  }
}

// Save As to a folder that is not there says so and gives the dialog back;
// the notebook keeps its name, title and changes until a name is taken, and
// a Cancel then saves nothing.
TEST_F(LifecycleTest, SaveAsIntoAMissingFolderGivesTheDialogBack) {
  const std::string path = Path("stays.KNB"), good = Path("stays-elsewhere.KNB");
  const std::string nowhere = TempDir() + "/nosuchdir/x.KNB";
  MakeNotebook(path);
  fs::remove(good);
  KRQVNotebookDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  doc.SetPathName(path.c_str(), FALSE);
  const std::string title = doc.GetTitle().GetString();
  doc.NewSection("Changed");
  const std::string before = FileBytes(path);
  for (bool pickAnother : {false, true}) {
    SCOPED_TRACE(pickAnother ? "another place" : "cancel");
    ui_.Clear();
    ui_.CommonDialog("save", {{"file", nowhere}}).CommonDialog("save", {{"file", good}}, pickAnother);
    EXPECT_EQ(doc.SaveAs(nullptr), pickAnother);
    EXPECT_EQ(ui_.commonDialogs().size(), 2u);
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.boxes()[0].text.rfind(nowhere + "\nPath does not exist.", 0), 0u) << ui_.boxes()[0].text;
    EXPECT_FALSE(fs::exists(TempDir() + "/nosuchdir"));
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(fs::exists(good), pickAnother);
    EXPECT_EQ(std::string(doc.GetPathName()), pickAnother ? good : path);
    EXPECT_EQ(doc.IsModified(), !pickAnother);
    if (!pickAnother) {
      EXPECT_EQ(std::string(doc.GetTitle()), title);
    }
  }
}

TEST_F(LifecycleTest, ProductSaveAsAsksForTheNameWithTheNotebookTypes) {
  struct Case {
    std::string title, proposed, type;
  } cases[] = {{"a#b", "a", "1"}, {"report.kfl", "report.kfl", "3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string path = Path("product-" + std::to_string(&c - cases) + ".KNB");
    fs::remove(path);
    KRQVNotebookDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetTitle(c.title.c_str());
    ui_.CommonDialog("save", {{"file", path}});
    ASSERT_TRUE(doc.SaveAs(nullptr));
    ASSERT_EQ(ui_.commonDialogs().size(), 1u);
    EXPECT_EQ(ui_.commonDialogs()[0].fields.at("type"), c.type);
    EXPECT_EQ(std::string(doc.GetPathName()), path);
    EXPECT_TRUE(fs::exists(path));
    ui_.Clear();
  }
  // A cancelled dialog saves nothing.
  KRQVNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  ui_.CommonDialog("save", {}, false);
  EXPECT_FALSE(doc.OnFileSave());
  // Nor does one a name was given to (a notebook never saved asks first).
  const std::string named = Path("product-named.KNB");
  fs::remove(named);
  ui_.CommonDialog("save", {}, false);
  EXPECT_FALSE(doc.DoSave(named.c_str(), TRUE));
  EXPECT_FALSE(fs::exists(named));
}

}  // namespace

namespace {

TEST_F(LifecycleTest, OldLayoutNotebookIsSavedInTheCurrentLayout) {
  const std::string path = Path("oldest.KNB");
  fs::remove(path);
  {
    StorageRef stg{NewFile("oldest.KNB")};
    WriteArchived(stg.p, "Version", [](CArchive& ar) { ar << static_cast<WORD>(3) << static_cast<WORD>(4); });
    WriteArchived(stg.p, "Directory", [](CArchive& ar) {
      ar << static_cast<WORD>(3);
      ar << static_cast<WORD>(7) << std::string("Old Book") << std::string("Old Book");
      ar << static_cast<WORD>(3) << std::string("S1") << std::string("S1");
      ar << static_cast<WORD>(1) << std::string("W1") << std::string("W1KNB");
    });
    StorageRef item;
    ASSERT_EQ(stg.p->CreateStorage(W("W1KNB").c_str(), kRootMode, 0, 0, &item.p), S_OK);
    WriteStream(item.p, "Contents", kWorksheetBytes);
    ASSERT_EQ(item.p->Commit(STGC_DEFAULT), S_OK);
    ASSERT_EQ(stg.p->Commit(STGC_DEFAULT), S_OK);
  }
  {
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    doc.SetPathName(path.c_str(), FALSE);
    ASSERT_TRUE(doc.RenameEntry(doc.FindEntry("S1"), "Renamed"));
    ASSERT_TRUE(doc.OnFileSave());
  }
  // Written in the current layout: prefixed names, the item's contents kept.
  KNotebookDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
  EXPECT_TRUE(back.FindEntry("Renamed"));
  EXPECT_EQ(back.FindEntry("W1")->m_pParent, back.FindEntry("Renamed"));
  EXPECT_EQ(back.m_version.minor2, 14u);
  EXPECT_EQ(Contents(path, "W1KNB"), kWorksheetBytes);
  ExpectTree(path, {"W1KNB", "W1KNB/KNBContents"});
}

}  // namespace

namespace {

// Pastes a copy of an item's storage as a new entry of `section`, as the
// browser does: the storage is named "PasteKNB" with the paste counter.
KNBDirectoryEntry* PasteCopy(KNotebookDoc& doc, KNBDirectoryEntry* source, KNBDirectoryEntry* section,
                             const std::string& name) {
  auto* entry = new KNBDirectoryEntry(source->m_nType, name, &doc, section);
  entry->m_strStorageName = "PasteKNB" + std::to_string(doc.m_nameCounters[0]++);
  StorageRef from, to;
  EXPECT_EQ(doc.m_lpRootStg->OpenStorage(W(source->m_strStorageName).c_str(), nullptr,
                                         STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &from.p),
            S_OK);
  to.p = doc.CreateItemStorage(entry->m_strStorageName);
  EXPECT_EQ(from.p->CopyTo(0, nullptr, nullptr, to.p), S_OK);
  EXPECT_EQ(to.p->Commit(STGC_DEFAULT), S_OK);
  entry->InsertIntoDirectory(TRUE);
  doc.GetUndoInfo()->Record(KNBUndoInfo::kPaste, entry);
  return entry;
}

TEST_F(LifecycleTest, UndoPasteAndClear) {
  const std::string path = Path("undo.KNB"), copy = Path("undo-copy.KNB"), cleared = Path("undo-cleared.KNB");
  for (const auto& p : {copy, cleared}) fs::remove(p);
  MakeNotebook(path);
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  doc.SetPathName(path.c_str(), FALSE);

  // A paste is in the copy; undone and saved, it is gone from the file.
  PasteCopy(doc, doc.FindEntry("Data 1"), doc.FindEntry("Section 2"), "Data 2");
  ASSERT_TRUE(doc.SaveCopyAs(copy.c_str()));
  std::set<std::string> both = ItemTree("Data 1KNB"), pasted = ItemTree("PasteKNB1");
  both.insert(pasted.begin(), pasted.end());
  ExpectTree(copy, both);
  doc.GetUndoInfo()->Undo();
  EXPECT_FALSE(doc.FindEntry("Data 2"));
  ASSERT_TRUE(doc.OnFileSave());
  ExpectTree(path, ItemTree("Data 1KNB"));

  // A cleared section is held (names in use, left out of copies) and comes
  // back whole, in its former place.
  const auto before = EntryNames(doc);
  doc.GetUndoInfo()->RecordClear(doc.FindEntry("Section 1"));
  EXPECT_FALSE(doc.FindEntry("Data 1"));
  EXPECT_TRUE(doc.IsNameInUse("Data 1"));
  ASSERT_TRUE(doc.SaveCopyAs(cleared.c_str()));
  ExpectTree(cleared, {});
  doc.GetUndoInfo()->Undo();
  std::vector<std::string> after = EntryNames(doc);
  EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), std::set<std::string>(before.begin(), before.end()));
  EXPECT_EQ(doc.FindEntry("Data 1")->m_pParent, doc.FindEntry("Section 1"));

  // A worksheet cannot come back into a section that has a new one.
  doc.GetUndoInfo()->RecordClear(doc.FindEntry("Data 1"));
  AddStoredWorksheet(doc, doc.FindEntry("Section 1"), "Data 3");
  ui_.Clear();
  doc.GetUndoInfo()->Undo();
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Cannot Undo");
  EXPECT_EQ(doc.GetUndoInfo()->GetAction(), KNBUndoInfo::kClear);
}

}  // namespace

namespace {

TEST_F(LifecycleTest, OlderFormatCopyOfAKindNotBuiltIsRefused) {
  const std::string path = Path("older-refused.KNB"), copy = Path("older-refused-5.KNB");
  MakeNotebook(path);
  fs::remove(copy);
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  doc.SetPathName(path.c_str(), FALSE);
  const std::string before = FileBytes(path);
  EXPECT_FALSE(doc.SaveCopyInFormat(copy.c_str(), "Vennora 5.0 Notebook"));
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_NE(ui_.boxes()[0].text.find("The file was not saved."), std::string::npos);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_EQ(doc.m_version.minor2, 14u);
  // A copy onto the open file is refused before anything is written.
  ui_.Clear();
  EXPECT_FALSE(doc.SaveCopyInFormat(path.c_str(), "Vennora 5.0 Notebook"));
  EXPECT_EQ(FileBytes(path), before);
}

}  // namespace

namespace {

TEST_F(LifecycleTest, FailedSaveAsOntoItsOwnFileKeepsTheFile) {
  const std::string path = Path("own.KNB");
  MakeNotebook(path);
  KRQVNotebookDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  doc.SetPathName(path.c_str(), FALSE);
  const std::string before = FileBytes(path);
  // A read-only root storage makes the save fail at its commit.
  IStorage* readOnly = nullptr;
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, STGM_READ | STGM_TRANSACTED | STGM_SHARE_DENY_WRITE, nullptr, 0,
                           &readOnly),
            S_OK);
  storage_test::ScopedRootStorage opened(doc, readOnly);
  ui_.CommonDialog("save", {{"file", path}});
  EXPECT_FALSE(doc.SaveAs(nullptr));
  EXPECT_EQ(FileBytes(path), before);
}

// A Save As that fails before anything is written (here the format question
// cancelled) leaves the file the user chose as it was.
TEST_F(LifecycleTest, FailedSaveAsLeavesAnExistingTargetAsItWas) {
  const std::string target = Path("existing-target.KNB");
  MakeNotebook(target);
  const std::string before = FileBytes(target);
  KRQVNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  doc.m_version = KNotebookDoc::GetFormatTable()[3].version;
  doc.ApplyFormatVersion(doc.m_version);
  doc.SetPassword("pw");
  ui_.CommonDialog("save", {{"file", target}});
  ui_.Dialog("Save as New Format").Press(IDCANCEL);
  EXPECT_FALSE(doc.DoSave(nullptr, TRUE));
  ASSERT_TRUE(fs::exists(target));
  EXPECT_EQ(FileBytes(target), before);
  // The user cancelled: no message that the file could not be saved.
  for (const auto& box : ui_.boxes()) EXPECT_EQ(box.text.find("could not be saved"), std::string::npos) << box.text;
}

// After a Save As that failed (here onto a file no one may write),
// the next Save As offers the name the user typed, not the notebook's; once
// a Save As has gone through it offers the notebook's name again.
TEST_F(LifecycleTest, FailedSaveAsOffersTheTypedNameAgain) {
  struct OfferingDoc : KRQVNotebookDoc {
    std::string offered;
    BOOL PromptSaveFileName(std::string& name, BOOL replace) override {
      offered = name;
      return KRQVNotebookDoc::PromptSaveFileName(name, replace);
    }
  };
  const std::string path = Path("offered.KNB"), good = Path("offered-new.KNB");
  const std::string typed = Path("offered-locked.KNB");
  MakeNotebook(path);
  fs::remove(good);
  fs::remove(typed);
  std::ofstream(typed) << "locked";
  fs::permissions(typed, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  OfferingDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  doc.SetPathName(path.c_str(), FALSE);
  doc.NewSection("Changed");
  const std::string before = FileBytes(path);
  // Save As offers a name; the user types `type`, or cancels when empty.
  auto offered = [&](const std::string& type) {
    ui_.Clear();
    if (type.empty()) {
      ui_.CommonDialog("save", {}, false);
    } else {
      ui_.CommonDialog("save", {{"file", type}});
      ui_.Answer(IDYES);  // replacing an existing file is not the default
    }
    doc.offered = "<none>";
    EXPECT_EQ(doc.SaveAs(nullptr), type == good) << type;
    return doc.offered;
  };
  EXPECT_EQ(offered(""), path);
  EXPECT_EQ(offered(typed), path);
  ASSERT_FALSE(ui_.boxes().empty());  // the failure is told
  EXPECT_EQ(ui_.boxes().back().text.rfind(typed + "\n", 0), 0u) << ui_.boxes().back().text;
  EXPECT_EQ(std::string(doc.GetPathName()), path);
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_EQ(offered(""), typed);
  EXPECT_EQ(offered(""), typed);  // a cancelled dialog keeps it
  EXPECT_EQ(offered(good), typed);
  EXPECT_EQ(offered(""), good);
  EXPECT_EQ(FileBytes(typed), "locked");
}

// Names differing only in case are two files here: Save As under the other
// spelling writes a new file and leaves the one the notebook came from.
TEST_F(LifecycleTest, SaveAsUnderANameDifferingInCaseWritesThatFile) {
  const std::string path = Path("Cased.KNB"), other = Path("cased.KNB");
  fs::remove(other);
  MakeNotebook(path);
  const std::string before = FileBytes(path);
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  doc.SetPathName(path.c_str(), FALSE);
  doc.NewSection("Added");
  ASSERT_TRUE(doc.SaveAs(other.c_str()));
  EXPECT_EQ(std::string(doc.GetPathName()), other);
  EXPECT_TRUE(FileBytes(path) == before);
  KNotebookDoc back;
  ASSERT_TRUE(back.OnOpenDocument(other.c_str()));
  EXPECT_TRUE(back.FindEntry("Added"));
  EXPECT_EQ(Contents(other, "Data 1KNB"), kWorksheetBytes);
  // A copy under the other spelling is no copy onto the open file either.
  fs::remove(path);
  ui_.Clear();
  EXPECT_TRUE(doc.SaveCopyAs(path.c_str()));
  EXPECT_TRUE(ui_.boxes().empty());
  EXPECT_TRUE(fs::exists(path));
}

// Another spelling of the notebook's own file, a link to it or a path
// through "./", is that file: Save As there writes the file the notebook
// came from, and the link stays a link to it.
TEST_F(LifecycleTest, SaveAsUnderAnotherSpellingOfItsFileWritesThatFile) {
  const std::string path = Path("spelled.KNB"), link = Path("spelled-link.KNB");
  MakeNotebook(path);
  fs::remove(link);
  fs::create_symlink(path, link);
  int n = 0;
  for (const std::string& other : {link, TempDir() + "/./spelled.KNB"}) {
    SCOPED_TRACE(other);
    const std::string added = "Added " + std::to_string(++n);
    {
      KNotebookDoc doc;
      ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
      doc.SetPathName(path.c_str(), FALSE);
      doc.NewSection(added.c_str());
      ASSERT_TRUE(doc.SaveAs(other.c_str()));
    }
    EXPECT_TRUE(fs::is_symlink(link));
    KNotebookDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
    EXPECT_TRUE(back.FindEntry(added));
    EXPECT_EQ(Contents(path, "Data 1KNB"), kWorksheetBytes);
  }
  fs::remove(link);
}

// A name of the longest length in letters of four bytes each, past the 255
// bytes of a short text in the directory and the summary, comes back whole.
TEST_F(LifecycleTest, LongestNameOfWideLettersIsReadBack) {
  std::string name;
  for (size_t i = 0; i < kMaxEntryNameLength; ++i) name += "\xF0\x9F\x93\x88";  // a chart sign
  const std::string path = Path("wide-name.KNB");
  MakeNotebook(path);
  {
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    doc.SetPathName(path.c_str(), FALSE);
    KNBDirectoryEntry* entry = doc.FindEntry("Data 1");
    ASSERT_TRUE(entry && entry->GetSummaryInfo());
    ASSERT_TRUE(doc.RenameEntry(entry, name));
    entry->GetSummaryInfo()->m_strName = name;
    entry->m_bSummaryChanged = TRUE;
    entry->WriteSummary();
    ASSERT_TRUE(doc.OnFileSave());
  }
  KNotebookDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
  KNBDirectoryEntry* stored = back.FindEntry(name);
  ASSERT_TRUE(stored && stored->GetSummaryInfo());
  EXPECT_EQ(stored->GetSummaryInfo()->m_strName, name);
  EXPECT_EQ(Contents(path, stored->m_strStorageName), kWorksheetBytes);
}

// Whether two names are one file: by another spelling or a link also before
// the file is there; names differing only in case are two files.
TEST_F(LifecycleTest, SameFileByAnotherSpelling) {
  const std::string path = Path("same.KNB"), link = Path("same-link.KNB"), absent = Path("same-absent.KNB");
  std::ofstream(path) << "x";
  fs::remove(link);
  fs::remove(absent);
  fs::create_symlink(path, link);
  const std::string dot = TempDir() + "/./";
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {{path, path, true},           {dot + "same.KNB", path, true},
               {link, path, true},           {Path("SAME.KNB"), path, false},
               {dot + "same-absent.KNB", absent, true}, {absent, path, false},
               {"", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " | " + c.b);
    EXPECT_EQ(KNotebookDoc::IsSameFile(c.a.c_str(), c.b.c_str()) != FALSE, c.same);
  }
  fs::remove(link);
  fs::remove(path);
}

}  // namespace

namespace {

TEST_F(LifecycleTest, EmbeddingSaveWritesTheWholeNotebookIntoTheContainersStorage) {
  const std::string path = Path("embedded-source.KNB");
  MakeNotebook(path);
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  {
    StorageRef container{NewFile("embedded.KNB")};
    doc.OnSaveEmbedding(container.p);
  }
  EXPECT_TRUE(doc.GetRootStorage());
  KNotebookDoc back;
  ASSERT_TRUE(back.OnOpenDocument(Path("embedded.KNB").c_str()));
  EXPECT_TRUE(back.FindEntry("Data 1"));
  EXPECT_EQ(Contents(Path("embedded.KNB"), "Data 1KNB"), kWorksheetBytes);
}

}  // namespace
