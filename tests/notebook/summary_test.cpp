// Entry summaries: their stream and the OLE summary property set.
#include <gtest/gtest.h>

#include "foundation/Settings.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KSummaryPropertySet.h"
#include "notebook_test_util.h"

using namespace notebook_test;

namespace {

// Checks how an entry's summary is filled in, stored and read back, both in the notebook's own
// stream and in the OLE summary property set. SetUp runs before each test and puts the author
// setting back to one known name, so a test may change it freely. The tests write into a compound
// file in the test folder, then look at the raw bytes or load them into a second object. Sets as
// other programs write them are put together byte by byte by the free functions further down.
class SummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetIniFilePath((TempDir() + "/VENNORA.INI").c_str());
    WriteIniString("Application", "Author", "Ada Byron");
  }
  IStream* Stream(IStorage* stg, const char* name, bool create) {
    // The caller releases the stream. A failure is recorded without ending the test.
    IStream* s = nullptr;
    std::u16string w = W(name);
    HRESULT hr = create ? stg->CreateStream(w.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s)
                        : stg->OpenStream(w.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
    EXPECT_EQ(hr, S_OK);
    return s;
  }
};

TEST_F(SummaryTest, NewSummariesByKind) {
  KNBSummaryInfo w(NBE_WORKSHEET, "Data 1", nullptr);
  EXPECT_EQ(w.m_strTypeName, "Worksheet");
  EXPECT_EQ(w.m_strDescription, "Worksheet");
  EXPECT_EQ(w.m_strAuthor, "Ada Byron");
  EXPECT_FALSE(w.m_strCreated.empty());
  EXPECT_EQ(w.m_strCreated, w.m_strModified);
  KNBSummaryInfo s(NBE_SECTION, "Section 1", nullptr);
  EXPECT_EQ(s.m_strName, "Section 1");
  EXPECT_EQ(s.m_strTypeName, "Section");
  // A section gets no author, description or dates; its kind word goes only into the type name.
  EXPECT_EQ(s.m_strAuthor, "");
  EXPECT_EQ(s.m_strDescription, "");
  EXPECT_EQ(s.m_strCreated, "");
  // Types 4 and 5 share one word, and both 9 and 99 fall back to the unknown one.
  for (auto [type, word] : std::vector<std::pair<int, const char*>>{
           {2, "Graph Page"}, {4, "Report"}, {5, "Report"}, {6, "Equation"}, {7, "Notebook"}, {8, "Worksheet"},
           {9, "Unknown Type"}, {10, "Macro"}, {99, "Unknown Type"}})
    EXPECT_EQ(KNBSummaryInfo::KindWord(type), word) << type;
}

TEST_F(SummaryTest, AuthorIsReadOncePerScope) {
  {
    KNBSummaryInfo::AuthorScope scope;
    KNBSummaryInfo first(NBE_WORKSHEET, "Data 1", nullptr);
    // The setting changes while the scope is open. The second summary must still get the old
    // author, even though an inner scope has begun in between.
    WriteIniString("Application", "Author", "Grace Hopper");
    KNBSummaryInfo::AuthorScope inner;
    KNBSummaryInfo second(NBE_GRAPH_PAGE, "Graph 1", nullptr);
    EXPECT_EQ(first.m_strAuthor, "Ada Byron");
    EXPECT_EQ(second.m_strAuthor, "Ada Byron");
  }
  // Outside a scope the setting is read each time.
  KNBSummaryInfo third(NBE_WORKSHEET, "Data 2", nullptr);
  EXPECT_EQ(third.m_strAuthor, "Grace Hopper");
}

TEST_F(SummaryTest, ThumbnailIsReadOnlyFromRevisionTwelve) {
  Ptr<IStorage> stg;
  stg.p = NewFile("summary.knb");
  KNBSummaryInfo written(NBE_GRAPH_PAGE, "Graph Page 1", nullptr);
  // The header is 40 bytes plus 256 colours of 4 bytes, 1,064 in all; the pixels are 72 rows of 72
  // bytes.
  std::vector<BYTE> header(40 + 1024, 0), pixels(5184, 7);
  header[0] = 40;
  ASSERT_TRUE(written.m_thumbnail.SetBits(header, pixels));
  KNotebookDoc doc;
  doc.WriteStream(stg.p, KNotebookDoc::kSummaryStream, nullptr, &written);
  // The stored thumbnail: header size 1064, then pixel size 5184 (72 x 72).
  std::string bytes = ReadStream(stg.p, "KNBSummaryInformation");
  ASSERT_GT(bytes.size(), 1064u + 5184u + 8u);
  // Counted back from the end: 5,184 pixel bytes, their 4-byte size, 1,064 header bytes and their
  // 4-byte size.
  EXPECT_EQ(Le32(bytes, bytes.size() - 5184 - 4 - 1064 - 4), 1064u);
  EXPECT_EQ(Le32(bytes, bytes.size() - 5184 - 4), 5184u);

  // The same stream is read under both item versions, so only the version decides whether the
  // thumbnail is taken.
  for (DWORD minor2 : {11u, 12u}) {
    KNBDirectoryEntry entry(NBE_GRAPH_PAGE, "Graph Page 1", &doc, nullptr);
    *entry.m_pItemVersion = KNBVersionInfo(9, 9, minor2, minor2);
    KNBSummaryInfo back(NBE_GRAPH_PAGE, "x", &entry);
    // The constructor fills in a description from the kind, so it is cleared to show that the text
    // checked below came from the stream.
    back.m_strDescription.clear();
    doc.ReadStream(stg.p, KNotebookDoc::kSummaryStream, nullptr, &back);
    EXPECT_EQ(back.m_strName, "Graph Page 1");
    EXPECT_EQ(back.m_strDescription, "Graph Page");
    EXPECT_EQ(back.m_thumbnail.HasBitmap(), minor2 >= 12) << minor2;
    if (minor2 >= 12) {
      EXPECT_EQ(back.m_thumbnail.Pixels(), pixels);
    }
  }
  // Without a thumbnail the stream ends with four zero bytes.
  KNBSummaryInfo plain(NBE_REPORT, "R", nullptr);
  doc.WriteStream(stg.p, KNotebookDoc::kSummaryStream, nullptr, &plain);
  bytes = ReadStream(stg.p, "KNBSummaryInformation");
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
}

TEST_F(SummaryTest, OldSummaryStreamsHoldOnlyADescription) {
  Ptr<IStorage> stg;
  stg.p = NewFile("oldsummary.knb");
  // The old stream has no KNB prefix in its name. The version 3 set on the document below makes
  // ReadStream look here, although it is given the same stream constant.
  WriteArchived(stg.p, "SummaryInformation", [](CArchive& ar) { ar << std::string("old notes"); });
  KNotebookDoc doc;
  doc.m_version = KNBVersionInfo(3, 3, 3, 3);
  KNBSummaryInfo s(NBE_WORKSHEET, "W", nullptr);
  doc.ReadStream(stg.p, KNotebookDoc::kSummaryStream, nullptr, &s);
  EXPECT_EQ(s.m_strDescription, "old notes");
  EXPECT_EQ(s.m_strName, "W");
}

TEST_F(SummaryTest, PropertySetLayout) {
  KSummaryPropertySet set;
  ASSERT_TRUE(set.SetText(KSummaryPropertySet::PIDSI_TITLE, "abc"));
  // The security property is a number, not a text, so SetText refuses it.
  EXPECT_FALSE(set.SetText(KSummaryPropertySet::PIDSI_SECURITY, "x"));
  Ptr<IStorage> stg;
  stg.p = NewFile("propset.knb");
  IStream* s = Stream(stg.p, "\005SummaryInformation", true);
  ASSERT_TRUE(set.Write(s));
  // Released first, because the stream was opened exclusively and is read again right below.
  s->Release();
  std::string bytes = ReadStream(stg.p, "\005SummaryInformation");
  EXPECT_EQ(Hex(bytes.substr(0, 4)), "FE FF 00 00");
  // Offset 44 holds where the section starts: after 28 header bytes, the 16-byte format id and
  // this 4-byte field itself.
  EXPECT_EQ(Le32(bytes, 44), 48u);
  EXPECT_EQ(Le32(bytes, 52), 18u);
  // Pair of id 2 points at 236; the title value is 16 bytes there.
  EXPECT_EQ(Le32(bytes, 56), 2u);
  EXPECT_EQ(Le32(bytes, 60), 236u);
  // The stored count of 5 is one more than "abc" and its terminator. Type and count take 8 bytes,
  // so 8 + 5 = 13 is padded to 16.
  EXPECT_EQ(Hex(bytes.substr(48 + 236, 16)), "1E 00 00 00 05 00 00 00 61 62 63 00 00 00 00 00");
  // The section ends after the last text (eight empty texts of 4 bytes).
  EXPECT_EQ(Le32(bytes, 48), 236u + 16u + 8u * 4u);
  EXPECT_EQ(bytes.size(), 48u + 236u + 16u + 32u);
  char buf[8];
  KSummaryPropertySet back;
  IStream* in = Stream(stg.p, "\005SummaryInformation", false);
  EXPECT_TRUE(back.Read(in));
  in->Release();
  // The result of 4 counts the terminator, while an empty text gives 0.
  EXPECT_EQ(back.GetText(KSummaryPropertySet::PIDSI_TITLE, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(back.GetText(KSummaryPropertySet::PIDSI_SUBJECT, buf, sizeof buf), 0);
  // Long texts are cut to what the holder can keep.
  set.SetText(KSummaryPropertySet::PIDSI_COMMENTS, std::string(300, 'c').c_str());
  EXPECT_EQ(set.Text(KSummaryPropertySet::PIDSI_COMMENTS)->size(), 126u);
}

// The property set as other programs write it: ids in any order, a code
// page, dates; and damaged sets.
std::string ForeignSet(const std::vector<std::pair<DWORD, std::string>>& values, DWORD count = 0) {
  // The stream is a 48-byte header and one section: its size, a property count, pairs of id and
  // offset, then the values. Offsets count from the start of the section, not of the stream.
  std::string b;
  auto put32 = [&](std::string& s, DWORD v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  };
  std::string sec;
  // A count given by the caller changes only the stored field, so a set can claim more properties
  // than it holds; 0 means the real number.
  DWORD n = count ? count : static_cast<DWORD>(values.size());
  DWORD at = 8 + 8 * static_cast<DWORD>(values.size());
  std::string pairs, data;
  for (const auto& [id, value] : values) {
    put32(pairs, id);
    // With two pairs the values begin at 8 + 16 = 24, and a first value of 12 bytes puts the
    // second at 36.
    put32(pairs, at + static_cast<DWORD>(data.size()));
    data += value;
  }
  put32(sec, 8 + static_cast<DWORD>(pairs.size() + data.size()));
  put32(sec, n);
  sec += pairs + data;
  // The length is given because the literal contains zero bytes, at which a plain conversion would
  // stop.
  b = std::string("\xFE\xFF\x00\x00\x05\x01\x02\x00", 8);
  b += std::string(16, '\0');
  put32(b, 1);
  const GUID& f = KSummaryPropertySet::FMTID_SummaryInformation;
  // The first three GUID fields are stored low byte first, the last eight bytes as they stand.
  put32(b, f.Data1);
  b.push_back(static_cast<char>(f.Data2)), b.push_back(static_cast<char>(f.Data2 >> 8));
  b.push_back(static_cast<char>(f.Data3)), b.push_back(static_cast<char>(f.Data3 >> 8));
  b.append(reinterpret_cast<const char*>(f.Data4), 8);
  put32(b, 48);
  return b + sec;
}

std::string Lpstr(const std::string& text) {
  std::string v("\x1E\0\0\0", 4);
  // The count includes the terminator but not the padding: "kw" has count 3 and fills 4 + 4 + 3 =
  // 11 bytes, padded to 12.
  DWORD n = static_cast<DWORD>(text.size() + 1);
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<char>(n >> (8 * i)));
  v += text;
  v.push_back('\0');
  while (v.size() % 4) v.push_back('\0');
  return v;
}
std::string I4(DWORD value) {
  std::string v("\x03\0\0\0", 4);
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<char>(value >> (8 * i)));
  return v;
}

// A set whose one value offset equals the section size.
std::string PastTheSection() {
  std::string b = ForeignSet({{5, Lpstr("kw")}});
  // Bytes 48 and 49 are the low half of the section size, 28 here. Copied over the offset in the
  // only pair, they move the value from 16 to 28, the first byte after the section.
  b[48 + 12] = b[48];
  b[48 + 13] = b[49];
  return b;
}

TEST_F(SummaryTest, ReadsForeignAndRejectsDamagedSets) {
  const std::string filetime("\x40\0\0\0\1\2\3\4\5\6\7\x08", 12);
  struct Case {
    const char* what;
    std::string bytes;
    const char* keywords;
    const char* subject;
  };
  // Several rejected sets hold a readable keyword, yet both texts must come back empty: a damaged
  // set gives nothing, not a part. In the window case the keyword starts at 48 + 8 + 24 + 4,004 +
  // 8 = 4,092. The last case keeps 76 bytes, so its text breaks off after four letters.
  const Case cases[] = {
      {"foreign order with code page and dates",
       ForeignSet({{1, I4(1252)}, {5, Lpstr("kw")}, {12, filetime}, {13, filetime}, {3, Lpstr("subj")}}), "kw", "subj"},
      {"security 1", ForeignSet({{5, Lpstr("kw")}, {19, I4(1)}}), "", ""},
      {"19 properties", ForeignSet({{5, Lpstr("kw")}}, 19), "", ""},
      {"value offset past the section", PastTheSection(), "", ""},
      {"date of a wrong type", ForeignSet({{5, Lpstr("kw")}, {13, I4(5)}}), "", ""},
      {"text count above 256", ForeignSet({{5, Lpstr(std::string(300, 'k'))}}), "", ""},
      {"truncated header", std::string("\xFE\xFF\0\0", 4), "", ""},
      // The reader reads the stream 4 KiB at a time: "keywords" starts at
      // 4,092 and crosses into the next window.
      {"a text across the reader's window",
       ForeignSet({{25, std::string(4004, 'p')}, {5, Lpstr("keywords")}, {3, Lpstr("subj")}}), "keywords", "subj"},
      {"stream ends inside a text", ForeignSet({{5, Lpstr("keywords")}}).substr(0, 48 + 16 + 8 + 4), "", ""},
  };
  Ptr<IStorage> stg;
  stg.p = NewFile("foreign.knb");
  for (const Case& c : cases) {
    // STGM_CREATE replaces the stream left by the previous case.
    WriteStream(stg.p, "\005SummaryInformation", c.bytes, STGM_CREATE);
    KNBSummaryInfo s(NBE_NOTEBOOK, "N", nullptr);
    // A value from before the read must not survive, even when the set is rejected.
    s.m_strKeywords = "stale";
    IStream* in = Stream(stg.p, "\005SummaryInformation", false);
    s.ReadPropertySet(in);
    in->Release();
    EXPECT_EQ(s.m_strKeywords, c.keywords) << c.what;
    EXPECT_EQ(s.m_strSubject, c.subject) << c.what;
  }
}

TEST_F(SummaryTest, NotebookFileCarriesTheSummaryForOtherReaders) {
  // Written for the olefile check: get_metadata() must give these texts back.
  const std::string name = "metadata.knb";
  Manifest manifest(TempDir() + "/" + name);
  {
    // This block ends the writer's hold on the file, which is open exclusively, before it is
    // opened again below.
    Ptr<IStorage> stg;
    stg.p = NewFile(name);
    KNotebookDoc doc;
    KNBSummaryInfo* s = doc.GetRootEntry()->m_pSummary.get();
    s->m_strDescription = "Calibration runs";
    s->m_strSubject = "Spectra";
    doc.WriteRootStreams(stg.p);
    // Writing changes the summary object too: the default keywords go into it as well as into the
    // file.
    EXPECT_EQ(s->m_strKeywords, "Vennora Ludrick ") << "empty keywords are filled in";
    // The file is open transacted, so the streams reach the disk only with this commit.
    ASSERT_EQ(stg.p->Commit(STGC_DEFAULT), S_OK);
    manifest.Stream("KNBVersion", ReadStream(stg.p, "KNBVersion"));
    manifest.Stream("KNBDirectory", ReadStream(stg.p, "KNBDirectory"));
    manifest.Stream("KNBNotebookInfo", ReadStream(stg.p, "KNBNotebookInfo"));
    manifest.Stream("KNBSummaryInformation", ReadStream(stg.p, "KNBSummaryInformation"));
  }
  manifest.Line("summary\ttitle\tNotebook");
  manifest.Line("summary\tsubject\tSpectra");
  // The author was not set on this summary; it comes from the setting written in SetUp.
  manifest.Line("summary\tauthor\tAda Byron");
  manifest.Line("summary\tkeywords\tVennora Ludrick ");
  manifest.Line("summary\tcomments\tCalibration runs");
  manifest.Line("summary\tcreating_application\tVennora");
  // No dates are written: the reader finds none.
  manifest.Line("summary\tcreate_time\tNone");
  manifest.Line("summary\tlast_saved_time\tNone");
  manifest.Save();

  // And it reads back in.
  Ptr<IStorage> stg;
  stg.p = OpenFile(name);
  // A second document does the reading, so the texts can only come from the file.
  KNotebookDoc back;
  back.ReadRootStreams(stg.p);
  KNBSummaryInfo* s = back.GetRootEntry()->GetSummaryInfo();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_strSubject, "Spectra");
  EXPECT_EQ(s->m_strKeywords, "Vennora Ludrick ");
  EXPECT_EQ(s->m_strDescription, "Calibration runs");
  EXPECT_EQ(s->m_strAuthor, "Ada Byron");
}

}  // namespace
