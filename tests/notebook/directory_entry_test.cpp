// Directory entries: the tree order, descendants, summaries in sub-storages
// and open errors.
#include <gtest/gtest.h>

#include "foundation/Settings.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "notebook_test_util.h"
#include "platform/core/uidriver.h"

using namespace notebook_test;

namespace {

// Builds small notebook trees in memory with NewEntry and InsertIntoDirectory, then checks the
// flat order of m_directory, the parent and level links, and the summaries that entries load on
// demand. Tests that touch storage attach a root storage with SetRootStorage first, because an
// entry finds its sub-storage there by m_strStorageName. Message boxes are caught by a
// ScriptedUiDriver, which has to be installed before the calls that could raise one.
class DirectoryEntryTest : public ::testing::Test {
 protected:
  // NewEntry only makes the entry; it joins m_directory in InsertIntoDirectory. The storage name
  // is set in between, so "Data 1" gets "Data 1KNB", the name under which the storage tests create
  // its sub-storage by hand. Sections keep what NewEntry gave them.
  KNBDirectoryEntry* Add(int type, const std::string& name, KNBDirectoryEntry* parent) {
    KNBDirectoryEntry* e = doc_.NewEntry(type, name, &doc_, parent);
    if (type != NBE_SECTION) e->m_strStorageName = name + "KNB";
    e->InsertIntoDirectory(FALSE);
    return e;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : doc_.m_directory) out.push_back(e->m_strName);
    return out;
  }
  KNotebookDoc doc_;
};

TEST_F(DirectoryEntryTest, EntriesGoToTheirPlaceInTheTree) {
  KNBDirectoryEntry* root = doc_.GetRootEntry();
  KNBDirectoryEntry* s1 = Add(NBE_SECTION, "S1", root);
  Add(NBE_GRAPH_PAGE, "G1", s1);
  KNBDirectoryEntry* s2 = Add(NBE_SECTION, "S2", root);
  // A page added to S1, which is followed by the empty S2, lands before S2.
  Add(NBE_GRAPH_PAGE, "G2", s1);
  // A worksheet goes first in its section, ahead of the pages.
  Add(NBE_WORKSHEET, "W1", s1);
  Add(NBE_EXCEL_WORKSHEET, "X2", s2);
  // Without a parent an item hangs under the root at the end.
  KNBDirectoryEntry* loose = Add(NBE_REPORT, "R", nullptr);
  // Traced: after G2 the list is Notebook, S1, G1, G2, S2. W1 then moves in ahead of G1, X2
  // follows its section S2, and R goes to the end.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Notebook", "S1", "W1", "G1", "G2", "S2", "X2", "R"}));
  // The null parent was replaced by the root, so the level is 1 and not 0.
  EXPECT_EQ(loose->m_pParent, root);
  EXPECT_EQ(loose->m_nLevel, 1);
  EXPECT_EQ(s1->m_nLevel, 1);
  EXPECT_EQ(doc_.FindEntry("G2")->m_nLevel, 2);

  // Walking descendants.
  std::vector<std::string> walked;
  // Null starts the walk and the entry last returned continues it. The walk ends at S2, which
  // follows G2 in the list but has the same level as S1.
  for (KNBDirectoryEntry* e = s1->GetNextDescendant(nullptr); e; e = s1->GetNextDescendant(e))
    walked.push_back(e->m_strName);
  EXPECT_EQ(walked, (std::vector<std::string>{"W1", "G1", "G2"}));
  EXPECT_EQ(doc_.FindEntry("G1")->GetNextDescendant(nullptr), nullptr) << "an item has no descendants";
  // R closes m_directory, so looking one entry ahead must stop at the end of the list.
  EXPECT_EQ(loose->GetNextDescendant(nullptr), nullptr) << "the last entry";
}

TEST_F(DirectoryEntryTest, KindsAndPredicates) {
  struct Case {
    int type;
    bool item, section, notebook, fitOrMacro;
    const char* word;
  };
  // In each row an entry is an item exactly when it is neither section nor notebook. Type 11 has
  // no kind word but still counts as an item.
  const Case cases[] = {
      {NBE_WORKSHEET, true, false, false, false, "worksheet"}, {NBE_GRAPH_PAGE, true, false, false, false, "graph"},
      {NBE_SECTION, false, true, false, false, "section"},    {NBE_OLD_REPORT, true, false, false, false, "report"},
      {NBE_CURVE_FIT, true, false, false, true, "curve fit"}, {NBE_NOTEBOOK, false, false, true, false, "notebook"},
      {NBE_TRANSFORM, true, false, false, false, "transform"}, {NBE_MACRO, true, false, false, true, "macro"},
      {11, true, false, false, false, ""},
  };
  for (const Case& c : cases) {
    // The entry stays on the stack and is not put in the directory; the predicates need only its
    // type.
    KNBDirectoryEntry e(c.type, "x", &doc_, nullptr);
    // The double negation turns a nonzero result into true before the comparison with a bool.
    EXPECT_EQ(!!e.IsItem(), c.item) << c.type;
    EXPECT_EQ(!!e.IsSection(), c.section) << c.type;
    EXPECT_EQ(!!e.IsNotebook(), c.notebook) << c.type;
    EXPECT_EQ(!!e.IsFitOrMacro(), c.fitOrMacro) << c.type;
    EXPECT_EQ(!!e.IsNotFitOrMacro(), !c.fitOrMacro) << c.type;
    EXPECT_STREQ(KNBDirectoryEntry::MessageKindWord(c.type), c.word);
  }
}

TEST_F(DirectoryEntryTest, SectionsHaveNoSummaryOrVersion) {
  KNBDirectoryEntry* s = Add(NBE_SECTION, "S", doc_.GetRootEntry());
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  EXPECT_EQ(s->GetSummaryInfo(), nullptr);
  EXPECT_EQ(s->GetVersionInfo(TRUE), nullptr);
  EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(DirectoryEntryTest, SummariesAreWrittenToAndReadFromTheSubStorage) {
  Ptr<IStorage> file;
  file.p = NewFile("entries.knb");
  doc_.SetRootStorage(file.p);
  KNBDirectoryEntry* s = Add(NBE_SECTION, "S", doc_.GetRootEntry());
  KNBDirectoryEntry* w = Add(NBE_WORKSHEET, "Data 1", s);
  {
    // The sub-storage is released at once, because a child storage is opened exclusively and
    // WriteSummary has to open it itself.
    IStorage* sub = nullptr;
    ASSERT_EQ(file.p->CreateStorage(W("Data 1KNB").c_str(), kRootMode, 0, 0, &sub), S_OK);
    sub->Release();
  }
  EXPECT_TRUE(w->m_bSummaryChanged) << "a new entry's summary is written at the first chance";
  w->m_pSummary->m_strDescription = "temperatures";
  // The first write clears the changed state, which is why the second one returns false.
  ASSERT_TRUE(w->WriteSummary());
  EXPECT_FALSE(w->WriteSummary()) << "unchanged";
  w->WriteVersion(KNBVersionInfo(9, 9, 12, 13));
  EXPECT_TRUE(doc_.IsModified());

  // A second document over the same storage reads it back lazily.
  KNotebookDoc other;
  other.SetRootStorage(file.p);
  KNBDirectoryEntry* o = other.NewEntry(NBE_WORKSHEET, "Data 1", &other, nullptr);
  o->m_strStorageName = "Data 1KNB";
  o->InsertIntoDirectory(FALSE);
  // Emptied so that the text found below can only have come from the storage.
  o->m_pSummary->m_strDescription.clear();
  KNBSummaryInfo* summary = o->GetSummaryInfo();
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->m_strDescription, "temperatures");
  EXPECT_EQ(summary->m_strTypeName, "Worksheet");
  // Written as 9, 9, 12, 13: on reading, major and minor are replaced by the low words of minor1
  // and minor2.
  EXPECT_EQ(*o->GetVersionInfo(FALSE), KNBVersionInfo(12, 13, 12, 13));
}

TEST_F(DirectoryEntryTest, AStoredSummaryIsReadWhenFirstAskedFor) {
  // Two worksheets; the second one's summary stream is cut short.
  {
    Ptr<IStorage> file;
    file.p = NewFile("stored_summaries.knb");
    doc_.SetRootStorage(file.p);
    for (const char* name : {"Good", "Cut"}) {
      KNBDirectoryEntry* w = Add(NBE_WORKSHEET, name, doc_.GetRootEntry());
      IStorage* sub = nullptr;
      ASSERT_EQ(file.p->CreateStorage(W(w->m_strStorageName).c_str(), kRootMode, 0, 0, &sub), S_OK);
      sub->Release();
      w->m_pSummary->m_strDescription = std::string(name) + " data";
      ASSERT_TRUE(w->WriteSummary());
      w->WriteVersion(KNBVersionInfo::Current());
    }
    {
      Ptr<IStorage> sub;
      ASSERT_EQ(file.p->OpenStorage(W("CutKNB").c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                    &sub.p),
                S_OK);
      // Replaces the full stream that WriteSummary has just made for this entry.
      WriteStream(sub.p, "KNBSummaryInformation", "\x04Cu", STGM_CREATE);
      ASSERT_EQ(sub.p->Commit(STGC_DEFAULT), S_OK);
    }
    // Without the root streams the reopened file would have no directory in which to find the two
    // entries.
    doc_.WriteRootStreams(file.p);
    ASSERT_EQ(file.p->Commit(STGC_DEFAULT), S_OK);
    // The document lets go of the storage before the file is closed and opened again by its path.
    doc_.SetRootStorage(nullptr);
  }
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  KNotebookDoc back;
  ASSERT_TRUE(back.OnOpenDocument((TempDir() + "/stored_summaries.knb").c_str()));
  KNBDirectoryEntry* good = back.FindEntry("Good");
  KNBDirectoryEntry* cut = back.FindEntry("Cut");
  ASSERT_TRUE(good && cut);
  EXPECT_EQ(good->m_pSummary, nullptr) << "the open makes no summary object";
  EXPECT_EQ(cut->m_pSummary, nullptr);
  ASSERT_NE(good->GetSummaryInfo(), nullptr);
  EXPECT_EQ(good->GetSummaryInfo()->m_strDescription, "Good data");
  // A damaged summary gives none when it is asked for, without a message.
  EXPECT_EQ(cut->GetSummaryInfo(), nullptr);
  EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(DirectoryEntryTest, AMissingSubStorageIsReportedOnce) {
  Ptr<IStorage> file;
  file.p = NewFile("missing_sub.knb");
  doc_.SetRootStorage(file.p);
  KNBDirectoryEntry* g = Add(NBE_GRAPH_PAGE, "Graph Page 1", doc_.GetRootEntry());
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  // "Graph Page 1KNB" was never created. The first call reports this and marks the storage
  // invalid; the two calls after it fail silently.
  EXPECT_EQ(g->GetSummaryInfo(), nullptr);
  EXPECT_EQ(g->GetSummaryInfo(), nullptr);
  EXPECT_FALSE(g->WriteSummary());
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "Internal error.  The selected graph can not be opened.  It may be corrupted.");
  EXPECT_EQ(ui.boxes()[0].style, MB_OK);
  EXPECT_FALSE(g->m_bStorageValid);
}

TEST_F(DirectoryEntryTest, PasswordNeedsARootEntry) {
  // The password is kept in the root entry. With an empty directory, setting it has no effect and
  // reading it gives an empty text.
  doc_.m_directory.clear();
  doc_.SetNotebookPassword("x");
  EXPECT_EQ(doc_.GetNotebookPassword(), "");
  EXPECT_EQ(doc_.GetRootEntry(), nullptr);
}

}  // namespace
