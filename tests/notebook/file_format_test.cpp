// The root streams of a notebook: version, name counters, directory, in the
// current and older layouts.
#include <gtest/gtest.h>

#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/winuser.h"
#include "forwarding_storage.h"
#include "notebook_test_util.h"

using namespace notebook_test;

namespace {

// A notebook of two sections with items, a macro and a password.
struct SampleNotebook {
  // The three pointers below refer to entries in this document's directory, so they must not be
  // used after it is gone.
  KNotebookDoc doc;
  KNBDirectoryEntry* root;
  KNBDirectoryEntry* section1;
  KNBDirectoryEntry* section2;

  // The graph page is added before the worksheet on purpose: insertion puts "Data 1" first, so the
  // directory order differs from the order of these calls.
  SampleNotebook() {
    root = doc.GetRootEntry();
    section1 = Add(NBE_SECTION, "Section 1", root);
    Add(NBE_GRAPH_PAGE, "Graph Page 1", section1);
    Add(NBE_WORKSHEET, "Data 1", section1);
    section2 = Add(NBE_SECTION, "Section 2", root);
    Add(NBE_MACRO, "Macro 1", section2)->m_strMacroMenuText = "Tools\\Run";
    Add(NBE_REPORT, "Report 1", section2)->m_wFlags = NBF_OPEN | NBF_MODIFIED;
    doc.SetNotebookPassword("scrambled");
    // A new document starts its counters at 1. Values of 2 and 7 show that the counters were
    // really read back and not just left at their default.
    doc.m_nameCounters[NBE_WORKSHEET] = 2;
    doc.m_nameCounters[NBE_MACRO] = 7;
  }
  // Returns the entry so that the caller can still set macro text, flags or password; these are
  // stored when the directory is written, not on insertion.
  KNBDirectoryEntry* Add(int type, const std::string& name, KNBDirectoryEntry* parent) {
    KNBDirectoryEntry* e = doc.NewEntry(type, name, &doc, parent);
    if (type != NBE_SECTION) e->m_strStorageName = name + "KNB";
    e->InsertIntoDirectory(FALSE);
    return e;
  }
};

std::vector<std::string> Names(const KNotebookDoc& doc) {
  std::vector<std::string> out;
  for (const auto& e : doc.m_directory) out.push_back(e->m_strName);
  return out;
}

TEST(NotebookFileFormat, NewNotebookWritesTheCurrentVersionAndCounters) {
  Ptr<IStorage> stg;
  stg.p = NewFile("new.knb");
  KNotebookDoc doc;
  doc.WriteRootStreams(stg.p);
  // Two words of 9, then two double words, low byte first: 0C is minor1, 12, and 0E is minor2, 14.
  EXPECT_EQ(Hex(ReadStream(stg.p, "KNBVersion")), "09 00 09 00 0C 00 00 00 0E 00 00 00");
  // A count word of 11 (0B), then eleven counters, each 1.
  EXPECT_EQ(Hex(ReadStream(stg.p, "KNBNotebookInfo")),
            "0B 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00");
  // The root entry "Notebook": type 7, name, level 0, storage name, flags,
  // password (empty).
  EXPECT_EQ(Hex(ReadStream(stg.p, "KNBDirectory")),
            "01 00 07 00 08 4E 6F 74 65 62 6F 6F 6B 00 00 08 4E 6F 74 65 62 6F 6F 6B 00 00 00");
  // A null path asks about the document's own root storage, so the answer is no until
  // SetRootStorage has been called.
  EXPECT_TRUE(doc.IsNotebookFile(nullptr) == FALSE) << "no root storage yet";
  doc.SetRootStorage(stg.p);
  EXPECT_TRUE(doc.IsNotebookFile(nullptr));
}

TEST(NotebookFileFormat, DirectoryRoundTripsWithLevelsFlagsMacrosAndPassword) {
  SampleNotebook sample;
  // Fixes the expected order in the source first, as the comparison after reading only shows that
  // both documents agree.
  EXPECT_EQ(Names(sample.doc), (std::vector<std::string>{"Notebook", "Section 1", "Data 1", "Graph Page 1",
                                                         "Section 2", "Macro 1", "Report 1"}));
  Ptr<IStorage> stg;
  stg.p = NewFile("roundtrip.knb");
  sample.doc.WriteRootStreams(stg.p);
  // For the olefile and gsf checks.
  Manifest manifest(TempDir() + "/roundtrip.knb");
  manifest.Storage("", CLSID_NULL);
  for (const char* name : {"KNBVersion", "KNBNotebookInfo", "KNBDirectory", "KNBSummaryInformation"})
    manifest.Stream(name, ReadStream(stg.p, name));
  manifest.Save();

  KNotebookDoc back;
  back.ReadRootStreams(stg.p);
  // Read back, major and minor are the low words of minor1 and minor2.
  EXPECT_EQ(back.m_version, KNBVersionInfo(12, 14, 12, 14));
  // Fatal on a mismatch, because the loop below indexes both directories with the same i.
  ASSERT_EQ(Names(back), Names(sample.doc));
  for (size_t i = 0; i < back.m_directory.size(); ++i) {
    const auto& a = *sample.doc.m_directory[i];
    const auto& b = *back.m_directory[i];
    EXPECT_EQ(b.m_nType, a.m_nType) << a.m_strName;
    EXPECT_EQ(b.m_nLevel, a.m_nLevel) << a.m_strName;
    EXPECT_EQ(b.m_strStorageName, a.m_strStorageName);
    EXPECT_EQ(b.m_wFlags, a.m_wFlags);
    EXPECT_EQ(b.m_strMacroMenuText, a.m_strMacroMenuText);
    // Parents are compared by name since the two documents hold different objects. The stream
    // stores only levels, so the links are rebuilt on reading; the root has no parent and gives an
    // empty text here.
    EXPECT_EQ(b.m_pParent ? b.m_pParent->m_strName : "", a.m_pParent ? a.m_pParent->m_strName : "");
  }
  EXPECT_EQ(back.GetNotebookPassword(), "scrambled");
  EXPECT_EQ(back.m_nameCounters[NBE_WORKSHEET], 2);
  EXPECT_EQ(back.m_nameCounters[NBE_MACRO], 7);
  // The notebook's name comes from its root entry and has no field of its own in the streams.
  EXPECT_EQ(back.m_strNotebookName, "Notebook");
}

TEST(NotebookFileFormat, EntriesStoredOutOfTreeOrderArePlacedAsWhenAdded) {
  // Stored in this order (by level): a worksheet after a page of its section,
  // an item under an item, a page after that item's child.
  struct Stored {
    int type;
    const char* name;
    int parent;  // index into this list, -1 for the root
  };
  // As levels this reads S1 1, G1 2, W1 2, S2 1, R1 2, X 3, G2 2. X hangs under the item R1, and
  // G2 has to climb back from X to S2.
  const Stored stored[] = {{NBE_SECTION, "S1", -1},     {NBE_GRAPH_PAGE, "G1", 0}, {NBE_WORKSHEET, "W1", 0},
                           {NBE_SECTION, "S2", -1},     {NBE_REPORT, "R1", 3},     {NBE_REPORT, "X", 4},
                           {NBE_GRAPH_PAGE, "G2", 3}};
  // The first document is filled in stored order and written out; the second gets the same entries
  // through InsertIntoDirectory and serves as the model for the order after reading.
  KNotebookDoc written, added;
  std::vector<KNBDirectoryEntry*> made, addedMade;
  for (const Stored& s : stored) {
    KNBDirectoryEntry* parent = s.parent < 0 ? written.GetRootEntry() : made[static_cast<size_t>(s.parent)];
    KNBDirectoryEntry* e = written.NewEntry(s.type, s.name, &written, parent);
    e->m_strStorageName = std::string(s.name) + "KNB";
    // Bypasses InsertIntoDirectory, which would sort W1 ahead of G1 and leave nothing for the
    // reader to put right.
    written.m_directory.emplace_back(e);  // in stored order, as given
    made.push_back(e);
    KNBDirectoryEntry* other = s.parent < 0 ? added.GetRootEntry() : addedMade[static_cast<size_t>(s.parent)];
    addedMade.push_back(added.NewEntry(s.type, s.name, &added, other));
    addedMade.back()->InsertIntoDirectory(FALSE);
  }
  Ptr<IStorage> stg;
  stg.p = NewFile("order.knb");
  written.WriteRootStreams(stg.p);
  KNotebookDoc back;
  back.ReadRootStreams(stg.p);
  // W1 has moved ahead of G1, while G2 stays behind X, the child of the item before it.
  EXPECT_EQ(Names(back), (std::vector<std::string>{"Notebook", "S1", "W1", "G1", "S2", "R1", "X", "G2"}));
  ASSERT_EQ(Names(back), Names(added));
  // Starts at 1 because the root entry has no parent to follow.
  for (size_t i = 1; i < back.m_directory.size(); ++i)
    EXPECT_EQ(back.m_directory[i]->m_pParent->m_strName, added.m_directory[i]->m_pParent->m_strName);
}

TEST(NotebookFileFormat, LayoutFollowsTheFormatRevision) {
  // Row 3 (minor2 11) has macro menu texts but no passwords; row 1 (minor2
  // 9) has neither.
  struct Case {
    KNBVersionInfo version;
    bool macroText;
    bool password;
  };
  for (const Case& c : {Case{KNBVersionInfo(9, 9, 10, 11), true, false}, Case{KNBVersionInfo(9, 9, 9, 9), false, false},
                        Case{KNBVersionInfo(9, 9, 12, 14), true, true}}) {
    SampleNotebook sample;
    // The writer takes the layout from the document's own version, so setting it here is enough to
    // produce an older directory.
    sample.doc.m_version = c.version;
    Ptr<IStorage> stg;
    stg.p = NewFile("layout.knb");
    sample.doc.WriteRootStreams(stg.p);
    std::string dir = ReadStream(stg.p, "KNBDirectory");
    // Searches the raw bytes, which shows that the text was left out of the stream and not merely
    // ignored on reading.
    EXPECT_EQ(dir.find("Tools\\Run") != std::string::npos, c.macroText) << c.version.minor2;
    EXPECT_EQ(dir.find("scrambled") != std::string::npos, c.password) << c.version.minor2;
    KNotebookDoc back;
    back.ReadRootStreams(stg.p);
    ASSERT_EQ(Names(back), Names(sample.doc));
    // A text that the layout cannot hold is lost in the round trip and comes back empty, without
    // an error.
    EXPECT_EQ(back.FindEntry("Macro 1")->m_strMacroMenuText, c.macroText ? "Tools\\Run" : "");
    EXPECT_EQ(back.GetNotebookPassword(), c.password ? "scrambled" : "");
    // A notebook read back keeps the low words of minor1 and minor2.
    EXPECT_EQ(back.m_version.major, LOWORD(c.version.minor1));
    // For 9, 9, 10, 11 the version read back is therefore 10, 11, 10, 11.
    EXPECT_EQ(back.m_version.minor, LOWORD(c.version.minor2));
  }
}

TEST(NotebookFileFormat, ReadsTheOldestLayout) {
  // Version 4 (4 bytes), bare stream names, three counters, a directory
  // without levels or flags.
  Ptr<IStorage> stg;
  stg.p = NewFile("old.knb");
  // Only two words, without the double words of later versions. The reader copies them into minor1
  // and minor2, so 3, 4 becomes 3, 4, 3, 4.
  WriteArchived(stg.p, "KNBVersion", [](CArchive& ar) { ar << static_cast<WORD>(3) << static_cast<WORD>(4); });
  WriteArchived(stg.p, "NotebookInfo", [](CArchive& ar) {
    // The order is section, worksheet, graph page.
    ar << static_cast<WORD>(5) << static_cast<WORD>(6) << static_cast<WORD>(7);
  });
  WriteArchived(stg.p, "Directory", [](CArchive& ar) {
    // The number of entries. Each one is then just a type, a name and a storage name.
    ar << static_cast<WORD>(5);
    ar << static_cast<WORD>(7) << std::string("Old Book") << std::string("Old Book");
    ar << static_cast<WORD>(3) << std::string("S1") << std::string("S1");
    ar << static_cast<WORD>(1) << std::string("W1") << std::string("W1KNB");
    ar << static_cast<WORD>(3) << std::string("S2") << std::string("S2");
    ar << static_cast<WORD>(2) << std::string("G1") << std::string("G1KNB");
  });
  ASSERT_EQ(stg.p->Commit(STGC_DEFAULT), S_OK);

  KNotebookDoc doc;
  doc.ReadRootStreams(stg.p);
  EXPECT_EQ(doc.m_version, KNBVersionInfo(3, 4, 3, 4));
  // The version that was read also decides the stream names: this old one gives the bare name,
  // without the KNB prefix.
  EXPECT_EQ(doc.StreamName(KNotebookDoc::kDirectoryStream), "Directory");
  EXPECT_EQ(doc.m_nameCounters[NBE_SECTION], 5);
  EXPECT_EQ(doc.m_nameCounters[NBE_WORKSHEET], 6);
  EXPECT_EQ(doc.m_nameCounters[NBE_GRAPH_PAGE], 7);
  // The old file has no counter for this kind, so it takes over the worksheet value, 6. The macro
  // counter has nothing to take over and starts at 1.
  EXPECT_EQ(doc.m_nameCounters[NBE_EXCEL_WORKSHEET], 6);
  EXPECT_EQ(doc.m_nameCounters[NBE_MACRO], 1);
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"Old Book", "S1", "W1", "S2", "G1"}));
  EXPECT_EQ(doc.m_strNotebookName, "Old Book");
  // With no levels stored, the tree follows from the order: a section goes under the notebook and
  // an item under the section last read. G1 comes after S2 and so gets level 2 there.
  EXPECT_EQ(doc.FindEntry("S2")->m_pParent, doc.FindEntry("Old Book"));
  EXPECT_EQ(doc.FindEntry("G1")->m_pParent, doc.FindEntry("S2"));
  EXPECT_EQ(doc.FindEntry("G1")->m_nLevel, 2);
  EXPECT_EQ(doc.FindEntry("W1")->m_strStorageName, "W1KNB");
}

TEST(NotebookFileFormat, VersionStreamIsFoundUnderEitherName) {
  // Prefixed notebook whose version stream is bare, and the other way round.
  for (const char* name : {"Version", "KNBVersion"}) {
    Ptr<IStorage> stg;
    stg.p = NewFile("either.knb");
    WriteArchived(stg.p, name, [](CArchive& ar) {
      ar << static_cast<WORD>(9) << static_cast<WORD>(9) << static_cast<DWORD>(10) << static_cast<DWORD>(11);
    });
    KNotebookDoc doc;
    // The version has to be found before the layout is known, so the reader tries the other name
    // when the first one is missing. The result goes to the record passed last.
    doc.ReadStream(stg.p, KNotebookDoc::kVersionStream, nullptr, &doc.m_version);
    EXPECT_EQ(doc.m_version, KNBVersionInfo(10, 11, 10, 11)) << name;
  }
  // Neither: the record stays as it was.
  Ptr<IStorage> stg;
  stg.p = NewFile("neither.knb");
  KNotebookDoc doc;
  doc.ReadStream(stg.p, KNotebookDoc::kVersionStream, nullptr, &doc.m_version);
  // A new document starts with the current version, so this value means that the missing stream
  // changed nothing and raised nothing.
  EXPECT_EQ(doc.m_version, KNBVersionInfo::Current());
}

TEST(NotebookFileFormat, LongTextsUseTheWordPrefix) {
  // A long name, storage name or password, in a short directory and amid
  // many entries (read while the buffer holds much more than one entry).
  enum Field { kName, kStorage, kPassword };
  // With 40 reports following, the long text is read from the middle of a filled buffer; with none
  // it lies near the end of the stream.
  for (int many : {0, 40}) {
    for (Field field : {kName, kStorage, kPassword}) {
      SCOPED_TRACE(testing::Message() << "field " << field << ", " << many << " entries after");
      SampleNotebook sample;
      // 300 characters are more than a one-byte length can hold. Only one of the three fields is
      // long in each round, which ties a failure to that field.
      KNBDirectoryEntry* e = sample.Add(NBE_WORKSHEET, field == kName ? std::string(300, 'n') : "Data 2", sample.section2);
      if (field == kStorage) e->m_strStorageName = std::string(300, 's');
      if (field == kPassword) e->m_strPassword = std::string(300, 'p');
      // Numbering starts at 2 because the sample already has a "Report 1".
      for (int i = 0; i < many; ++i) sample.Add(NBE_REPORT, "Report " + std::to_string(i + 2), sample.section2);
      Ptr<IStorage> stg;
      stg.p = NewFile("longtext.knb");
      // Writes the directory alone. ReadRootStreams below therefore also has to cope with the
      // other root streams being absent, and it keeps the current version for the layout.
      sample.doc.WriteStream(stg.p, KNotebookDoc::kDirectoryStream);
      std::string dir = ReadStream(stg.p, "KNBDirectory");
      // A byte of FF announces a length word: 300 is 0x012C, stored as 2C 01. The enum value
      // indexes "nsp" to pick the fill letter, so kStorage, 1, gives 's'.
      EXPECT_NE(dir.find(std::string("\xFF\x2C\x01") + std::string(300, "nsp"[field])), std::string::npos);
      // It reads back between the entries of short texts around it.
      KNotebookDoc back;
      back.ReadRootStreams(stg.p);
      // The sizes must agree before both directories are indexed together.
      ASSERT_EQ(back.m_directory.size(), sample.doc.m_directory.size());
      for (size_t i = 0; i < back.m_directory.size(); ++i) {
        const KNBDirectoryEntry& a = *back.m_directory[i];
        const KNBDirectoryEntry& b = *sample.doc.m_directory[i];
        EXPECT_EQ(a.m_strName, b.m_strName) << i;
        EXPECT_EQ(a.m_strStorageName, b.m_strStorageName) << i;
        EXPECT_EQ(a.m_nType, b.m_nType) << i;
        EXPECT_EQ(a.m_nLevel, b.m_nLevel) << i;
        EXPECT_EQ(a.m_wFlags, b.m_wFlags) << i;
        EXPECT_EQ(a.m_strMacroMenuText, b.m_strMacroMenuText) << i;
        EXPECT_EQ(a.m_strPassword, b.m_strPassword) << i;
      }
    }
  }
}

TEST(NotebookFileFormat, IsNotebookFileLooksForTheDirectory) {
  const std::string dir = TempDir();
  {
    Ptr<IStorage> stg;
    stg.p = NewFile("plain.cfb");
    WriteStream(stg.p, "Something", "x");
    ASSERT_EQ(stg.p->Commit(STGC_DEFAULT), S_OK);
    // Closes the first file before the pointer is used again; assigning to p directly does not
    // release what it held.
    stg.reset();
    stg.p = NewFile("bare.knb");
    // Left empty: the stream only has to exist, its content is not examined.
    WriteStream(stg.p, "Directory", "");
    ASSERT_EQ(stg.p->Commit(STGC_DEFAULT), S_OK);
  }
  WriteFile(dir + "/text.knb", "not a compound file at all, just some text");
  KNotebookDoc doc;
  EXPECT_FALSE(doc.IsNotebookFile((dir + "/plain.cfb").c_str()));
  EXPECT_TRUE(doc.IsNotebookFile((dir + "/bare.knb").c_str()));
  // A file that is no compound file, or one that does not exist, gives a plain no and not an
  // exception.
  EXPECT_FALSE(doc.IsNotebookFile((dir + "/text.knb").c_str()));
  EXPECT_FALSE(doc.IsNotebookFile((dir + "/missing.knb").c_str()));
}

TEST(NotebookFileFormat, DamagedStreamsAreRejected) {
  // Each case writes one broken stream and names the exception cause that reading must end with.
  struct Case {
    const char* what;
    const char* stream;
    std::function<void(CArchive&)> write;
    int cause;
  };
  const Case cases[] = {
      {"level above 4", "KNBDirectory",
       [](CArchive& ar) {
         // One entry of type 1 named "W", whose level of 5 is just past the highest one allowed.
         ar << static_cast<WORD>(1) << static_cast<WORD>(1) << std::string("W") << static_cast<WORD>(5);
       },
       CArchiveException::badIndex},
      {"more than 11 counters", "KNBNotebookInfo", [](CArchive& ar) { ar << static_cast<WORD>(12); },
       CArchiveException::badIndex},
      {"fewer entries than counted", "KNBDirectory",
       [](CArchive& ar) {
         // The count promises three entries but only the root follows, complete with level,
         // storage name, flags and empty password. Reading stops at the second entry.
         ar << static_cast<WORD>(3) << static_cast<WORD>(7) << std::string("N") << static_cast<WORD>(0)
            << std::string("N") << static_cast<WORD>(0) << std::string("");
       },
       CArchiveException::endOfFile},
      {"name longer than its stream", "KNBDirectory",
       [](CArchive& ar) {
         // FF and then FFFF lead to a double word length of 0x7FFFFFFF, with only a few bytes
         // behind it. The reader has to meet the end of the stream and report that.
         ar << static_cast<WORD>(1) << static_cast<WORD>(7) << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF)
            << static_cast<DWORD>(0x7FFFFFFF) << "abc";
       },
       CArchiveException::endOfFile},
      {"version stream shorter than its header", "KNBVersion",
       [](CArchive& ar) { ar << static_cast<WORD>(9) << static_cast<WORD>(9) << static_cast<WORD>(1); },
       CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    Ptr<IStorage> stg;
    stg.p = NewFile("damaged.knb");
    // A valid version comes first so that the layout is settled and the broken stream is the one
    // that fails. In the last case the next line replaces it.
    WriteArchived(stg.p, "KNBVersion", [](CArchive& ar) { KNBVersionInfo::Current().Serialize(ar); });
    WriteArchived(stg.p, c.stream, c.write);
    KNotebookDoc doc;
    try {
      doc.ReadRootStreams(stg.p);
      // Not fatal, so the remaining cases still run when one of them raises nothing.
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, c.cause) << c.what;
    }
  }
}

TEST(NotebookFileFormat, OpenErrorsOtherThanAMissingStreamAreRaised) {
  // A stream held open elsewhere cannot be opened exclusively: that is not a
  // missing stream, so it is raised (the version stream is not looked for
  // under its other name either), and writing over it fails the same way.
  Ptr<IStorage> stg;
  stg.p = NewFile("busy.knb");
  KNotebookDoc doc;
  doc.WriteRootStreams(stg.p);
  for (int code : {KNotebookDoc::kVersionStream, KNotebookDoc::kDirectoryStream}) {
    const char* name = code == KNotebookDoc::kVersionStream ? "KNBVersion" : "KNBDirectory";
    Ptr<IStream> held;
    // Held until the end of this round, so it blocks both the read and the write below.
    ASSERT_EQ(stg.p->OpenStream(W(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &held.p), S_OK);
    KNotebookDoc back;
    try {
      // A new document has the current version and so looks for the prefixed name, which is the
      // stream being held.
      back.ReadStream(stg.p, code);
      ADD_FAILURE() << name << ": read without an exception";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_cause, CFileException::accessDenied) << name;
    }
    try {
      back.WriteStream(stg.p, code);
      ADD_FAILURE() << name << ": written without an exception";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_cause, CFileException::accessDenied) << name;
    }
  }
}

TEST(NotebookFileFormat, NewerNotebooksAreRefused) {
  Ptr<IStorage> stg;
  stg.p = NewFile("newer.knb");
  KNotebookDoc doc;
  // Both minor numbers lie above the current 12 and 14. Writing such a version is allowed; the
  // refusal comes on reading.
  doc.m_version = KNBVersionInfo(9, 9, 13, 15);
  doc.WriteRootStreams(stg.p);
  KNotebookDoc back;
  EXPECT_THROW(back.ReadRootStreams(stg.p), CArchiveException);
}

TEST(NotebookFileFormat, FormatTable) {
  // The row follows minor2: 8 gives row 0, 9 row 1, 11 row 3, 13 row 4 and 14 row 5. Row 2, for
  // 10, is used further down.
  EXPECT_EQ(KNotebookDoc::FindFormatRow(KNBVersionInfo(2, 8, 2, 8)), 0);
  EXPECT_EQ(KNotebookDoc::FindFormatRow(KNBVersionInfo(9, 9, 9, 9)), 1);
  EXPECT_EQ(KNotebookDoc::FindFormatRow(KNBVersionInfo(9, 9, 10, 11)), 3);
  EXPECT_EQ(KNotebookDoc::FindFormatRow(KNBVersionInfo(9, 9, 12, 13)), 4);
  EXPECT_EQ(KNotebookDoc::FindFormatRow(KNBVersionInfo(9, 9, 12, 14)), 5);
  // Taken as signed, 0x80000000 is negative and falls into the first row; unsigned it would be far
  // above the last one.
  EXPECT_EQ(KNotebookDoc::FindFormatRow(KNBVersionInfo(0, 0, 0, 0x80000000u)), 0) << "signed comparison";
  const auto& table = KNotebookDoc::GetFormatTable();
  EXPECT_EQ(KNotebookDoc::FindFormatRowByClassId(table[2].classId), 2);
  EXPECT_EQ(KNotebookDoc::FindFormatRowByClassId(CLSID_NULL), 5);

  KNotebookDoc doc;
  const CLSID factory = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  // The document keeps a pointer, not a copy, so the class id has to live as long as the document
  // uses it.
  doc.m_pFactoryClassId = &factory;
  doc.m_strTemplateTypeName = "Vennora Notebook";
  doc.ApplyFormatVersion(KNBVersionInfo(9, 9, 10, 10));
  // An older format takes class id and type name from the table, even though the document has a
  // factory of its own. Only the current format uses the factory's id and the template's name, as
  // checked below.
  EXPECT_EQ(doc.m_classId, table[2].classId);
  // The number in the name is the row plus one: row 2 gives 3, and the current row 5 gives 6.
  EXPECT_EQ(doc.m_strClipboardFormatName, "Korrin Notebook Format.3");
  // Registering the same name again returns the same number, so this compares the two without
  // depending on its value.
  EXPECT_EQ(doc.m_nClipboardFormat, RegisterClipboardFormatA("Korrin Notebook Format.3"));
  EXPECT_EQ(doc.m_strUserTypeName, "Vennora 5.0 Notebook Page");
  doc.ApplyFormatVersion(KNBVersionInfo::Current());
  EXPECT_EQ(doc.m_classId, factory);
  EXPECT_EQ(doc.m_strClipboardFormatName, "Korrin Notebook Format.6");
  EXPECT_NE(doc.m_nClipboardFormat, 0u);
  EXPECT_EQ(doc.m_nClipboardFormat, KNotebookDoc::ClipboardFormat());
  EXPECT_EQ(doc.m_strUserTypeName, "Vennora Notebook");

  // A registered document writes its class and the format-and-user-type stream.
  Ptr<IStorage> stg;
  stg.p = NewFile("registered.knb");
  doc.WriteRootStreams(stg.p);
  CLSID written;
  ASSERT_EQ(ReadClassStg(stg.p, &written), S_OK);
  EXPECT_EQ(written, factory);
  std::string format;
  std::u16string userType;
  ASSERT_EQ(ReadFmtUserTypeStg(stg.p, format, userType), S_OK);
  EXPECT_EQ(format, "Korrin Notebook Format.6");
  EXPECT_EQ(userType, u"Vennora Notebook");
}

// A root storage that passes everything to a real one, except that the
// stream creation (or class write) numbered `failAt` fails; it counts commits.
class FailingRoot : public ForwardingStorage {
 public:
  // Steps are counted from 1, so a failAt of 0 never fails and the object only counts.
  FailingRoot(IStorage* inner, int failAt) : ForwardingStorage(inner), failAt_(failAt) {}
  // A step that fails is not passed on, so the real storage does not see that call.
  HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD r1, DWORD r2, IStream** out) override {
    return Step() ? STG_E_MEDIUMFULL : ForwardingStorage::CreateStream(name, mode, r1, r2, out);
  }
  HRESULT SetClass(REFCLSID id) override { return Step() ? STG_E_MEDIUMFULL : ForwardingStorage::SetClass(id); }
  HRESULT Commit(DWORD flags) override {
    // Counted before it is passed on, so even a commit that fails would show up.
    ++commits;
    return ForwardingStorage::Commit(flags);
  }

  int steps = 0;    // stream creations and class writes asked for
  int commits = 0;

 private:
  // Counts each request and is true for exactly one of them; the steps after that one would
  // succeed again.
  bool Step() { return ++steps == failAt_; }
  int failAt_;
};

TEST(NotebookFileFormat, ARootSaveThatFailsAnywhereLeavesTheFileAsItWas) {
  // A saved notebook is saved again with an item more; the new save fails at
  // each of its seven steps in turn (six streams and the class id).
  const CLSID factory = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  const std::string path = TempDir() + "/failing.knb";
  {
    SampleNotebook sample;
    // Only a registered document writes its class id. Without the factory the seventh step would
    // not happen.
    sample.doc.m_pFactoryClassId = &factory;
    sample.doc.ApplyCurrentFormat();
    Ptr<IStorage> stg;
    stg.p = NewFile("failing.knb");
    // First a save without failure, to confirm the seven steps that the loop below relies on.
    FailingRoot* counting = new FailingRoot(stg.p, 0);
    sample.doc.WriteRootStreams(counting);
    EXPECT_EQ(counting->steps, 7);
    EXPECT_EQ(counting->commits, 1) << "one commit for the whole save";
    counting->Release();
  }
  // Read after the block has closed the file, so these are the bytes of the finished save.
  const std::string saved = ReadFile(path);
  for (int failAt = 1; failAt <= 7; ++failAt) {
    SampleNotebook sample;
    sample.doc.m_pFactoryClassId = &factory;
    sample.doc.ApplyCurrentFormat();
    // The extra worksheet makes the new save differ from the old one, so anything that slipped
    // through would change the bytes.
    sample.Add(NBE_WORKSHEET, "Data 2", sample.section2);
    Ptr<IStorage> stg;
    stg.p = OpenFile("failing.knb");
    FailingRoot* failing = new FailingRoot(stg.p, failAt);
    bool threw = false;
    try {
      sample.doc.WriteRootStreams(failing);
    } catch (const CException&) {
      threw = true;
    }
    EXPECT_TRUE(threw) << failAt;
    // The commit comes after all the steps, so a save that breaks off at any of them must not have
    // reached it.
    EXPECT_EQ(failing->commits, 0) << failAt;
    failing->Release();
    // Closing without a commit drops the streams already written. The file can be compared only
    // after this.
    stg.reset();
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary files.
    EXPECT_TRUE(ReadFile(path) == saved) << "step " << failAt << " changed the file";
  }
  // After all that the old notebook still opens as it was saved.
  Ptr<IStorage> stg;
  stg.p = OpenFile("failing.knb");
  KNotebookDoc back;
  back.ReadRootStreams(stg.p);
  // "Data 2" belonged only to the failed saves, while "Report 1" was in the first one.
  EXPECT_EQ(back.FindEntry("Data 2"), nullptr);
  EXPECT_NE(back.FindEntry("Report 1"), nullptr);
}

}  // namespace
