// The equation item: its contents stream byte for byte (text, run-length
// coded pictures), names and storage names, versions, the round trip
// through a saved notebook, damaged contents and the import of a text file.
#include <gtest/gtest.h>

#include <filesystem>

#include "equations/KFitDocItem.h"
#include "foundation/CDIB.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "platform/storage/afxfile.h"
#include "storage_test_util.h"

namespace {

using namespace storage_test;
namespace fs = std::filesystem;

// Copies by length, so zero bytes inside the string are kept.
std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

// Each test works on an empty notebook in doc_ and on a file named after the test, which
// SavedContents reads below the notebook classes to see the stored bytes.
class FitItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEquationItems();
    // doc_ is a member of the fixture, so it must not delete itself when it is closed.
    doc_.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc_.OnNewDocument());
    path_ = TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".KNB";
    // A file left by an earlier run would otherwise be found in place of the one this test saves.
    fs::remove(path_);
  }
  void TearDown() override { KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr); }

  // Without a name the item gets the next default one. A failure is recorded but does not end the
  // test, so callers check the pointer. The item stays with the document, and no test deletes it.
  KFitDocItem* NewItem(const char* name = nullptr, const char* section = nullptr) {
    KFitDocItem* item = nullptr;
    EXPECT_TRUE(CreateFitItem(&doc_, name, section, TRUE, &item));
    return item;
  }
  // The contents stream of the named item in the saved file.
  std::string SavedContents(const std::string& storageName) {
    IStorage* root = nullptr;
    EXPECT_EQ(StgOpenStorage(W(path_).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root), S_OK);
    if (!root) return {};
    IStorage* sub = nullptr;
    // The marker keeps a missing storage apart from a stream that is there but empty when a
    // comparison fails.
    std::string bytes = "<no storage>";
    // Structured storage requires exclusive sharing for a storage opened inside another, even for
    // reading.
    if (SUCCEEDED(root->OpenStorage(W(storageName).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub))) {
      bytes = ReadStream(sub, "KNBContents");
      sub->Release();
    }
    root->Release();
    return bytes;
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  KNotebookDoc doc_;
  std::string path_;
};

TEST_F(FitItemTest, TextOnlyItemWritesTheArchivedTextAndNothingAfter) {
  KFitDocItem* item = NewItem();
  ASSERT_TRUE(item);
  item->SetText(std::string(300, 'x'));
  item->SetModified(TRUE);
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));
  // MFC's string archive format: lengths below 255 take one byte, longer ones a byte 0xFF and then
  // 16 bits with the low byte first. 300 is 0x012C, hence 2C 01. The explicit count of 3 keeps the
  // literal's length independent of its contents.
  std::string expected = std::string("\xFF\x2C\x01", 3) + std::string(300, 'x');
  EXPECT_EQ(SavedContents("Equation1KNB"), expected);

  KNotebookDoc reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(path_.c_str()));
  KItem* loaded = OpenFitItem(&reopened, "Equation1");
  ASSERT_TRUE(loaded);
  auto* fit = dynamic_cast<KFitDocItem*>(loaded);
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->GetText(), std::string(300, 'x'));
  EXPECT_FALSE(fit->HasPictures());
  // Loading sets the text too, but must not leave the item marked as changed.
  EXPECT_FALSE(fit->IsModified());
}

TEST_F(FitItemTest, PicturesAreRunLengthCodedAndComeBackByteForByte) {
  KFitDocItem* item = NewItem();
  ASSERT_TRUE(item);
  item->SetText("f");
  // 300 equal bytes: runs of 255 and 45; a lone zero byte: two zeros.
  item->SetPictureBytes(0, std::vector<BYTE>(300, 7));
  item->SetPictureBytes(1, {0});
  item->SetPictureBytes(2, Bytes(Pattern(5000, 3)));
  // Mixes single bytes, a pair too short to gain from a run, several zeros and a last single byte.
  item->SetPictureBytes(3, {1, 2, 2, 0, 0, 0, 9});
  item->SetModified(TRUE);
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));
  const std::string contents = SavedContents("Equation1KNB");
  // substr throws when it starts past the end, so a stream that is too short has to stop the test
  // here.
  ASSERT_GT(contents.size(), 20u);
  // One length byte and "f", then the blob's coded length 6 in 32 bits, low byte first. Each run
  // is a zero, a count and a value: 00 FF 07 is 255 sevens and 00 2D 07 the other 45.
  EXPECT_EQ(contents.substr(0, 2 + 4 + 6), std::string("\x01" "f" "\x06\0\0\0" "\0\xFF\x07\0\x2D\x07", 12));
  // The second blob starts at byte 12. Zero introduces a run, so a zero in the data needs a code
  // of its own, 00 00, and one byte becomes two.
  EXPECT_EQ(contents.substr(12, 4 + 2), std::string("\x02\0\0\0\0\0", 6));

  // A fifth blob after the four is never read.
  KNotebookDoc reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(path_.c_str()));
  auto* fit = OpenFitItem(&reopened, "Equation1");
  ASSERT_TRUE(fit);
  ASSERT_TRUE(fit->HasPictures());
  EXPECT_EQ(*fit->GetPictureBytes(0), std::vector<BYTE>(300, 7));
  EXPECT_EQ(*fit->GetPictureBytes(1), std::vector<BYTE>{0});
  EXPECT_EQ(*fit->GetPictureBytes(2), Bytes(Pattern(5000, 3)));
  EXPECT_EQ(*fit->GetPictureBytes(3), (std::vector<BYTE>{1, 2, 2, 0, 0, 0, 9}));
  EXPECT_EQ(fit->GetPictureBytes(4), nullptr);

  // Saved again unchanged, the stream is the same.
  fit->SetModified(TRUE);
  // SavedContents reads whatever path_ names, so the second save gets a new path and the
  // comparison looks at the new file.
  path_ = TempDir() + "/pictures-again.KNB";
  ASSERT_TRUE(reopened.SaveAs(path_.c_str()));
  EXPECT_EQ(SavedContents("Equation1KNB"), contents);
}

// A 2 x 2 bitmap of 8 bits per pixel with two colours.
std::vector<BYTE> SmallBitmap() {
  // Builds the file by hand: 14 bytes of file header, 40 of info header, 8 of colours and 8 of
  // pixels, 70 in all, with the pixels starting at byte 62.
  std::string info(40, '\0');
  auto put32 = [](std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  put32(info, 0, 40);
  put32(info, 4, 2);
  put32(info, 8, 2);
  info[12] = 1;
  info[14] = 8;
  put32(info, 32, 2);  // colours used
  const std::string colours("\0\0\0\0\xFF\xFF\xFF\0", 8);
  // Rows are padded to a multiple of four bytes, so two pixels of one byte each are followed by
  // two bytes of filling.
  const std::string rows("\0\x01\0\0\x01\0\0\0", 8);
  std::string file = "BM" + std::string(12, '\0');
  put32(file, 2, static_cast<uint32_t>(14 + info.size() + colours.size() + rows.size()));
  put32(file, 10, static_cast<uint32_t>(14 + info.size() + colours.size()));
  return Bytes(file + info + colours + rows);
}

TEST_F(FitItemTest, PicturesReadAsBitmaps) {
  KFitDocItem item(nullptr);
  CDIB dib;
  EXPECT_FALSE(item.GetPicture(0, dib));
  item.SetPictureBytes(0, SmallBitmap());
  // Setting the bytes does not check them. That they are no bitmap shows only when the picture is
  // read, at the end of the test.
  item.SetPictureBytes(1, {1, 2, 3});
  ASSERT_TRUE(item.GetPicture(0, dib)) << CDIB::ReadError();
  EXPECT_EQ(dib.GetInfo()->bmiHeader.biWidth, 2);
  // The count follows from the 8 bits per pixel, not from the two colours the header says are
  // used.
  EXPECT_EQ(dib.GetColorEntries(), 256);
  CDIB other;
  EXPECT_FALSE(item.GetPicture(1, other));
}

TEST_F(FitItemTest, ReadingStopsAtFourPicturesAndAtADamagedBlob) {
  KFitDocItem* item = NewItem();
  ASSERT_TRUE(item);
  // The smallest good blob: a coded length of 1 and the single byte 5, which stands for itself.
  const std::string blob = std::string("\x01\0\0\0\x05", 5);
  struct Case {
    std::string tail;
    int pictures;
  } cases[] = {
      {blob + blob + blob + blob + blob, 4},          // a fifth blob is ignored
      {blob + std::string("\x09\0\0\0\x01", 5), 1},   // a length past the end
      {blob + std::string("\x01\0\0\0\0", 5), 1},     // a lone zero does not decode
      {blob + std::string("\x02\0", 2), 1},           // the end inside a length
  };
  const std::string file = TempDir() + "/contents.bin";
  for (const Case& c : cases) {
    // The text in front is intact in each case, so it must be read in full whatever damage follows
    // it.
    WriteFile(file, std::string("\x03" "abc", 4) + c.tail);
    KFitDocItem reader(nullptr);
    CFile in(file.c_str(), CFile::modeRead);
    reader.ReadContents(&in, TRUE);
    EXPECT_EQ(reader.GetText(), "abc");
    // Counts up to the first missing picture: a damaged blob ends the reading, and the good one
    // before it is kept.
    int n = 0;
    while (n < 4 && reader.GetPictureBytes(n)) ++n;
    EXPECT_EQ(n, c.pictures) << c.tail.size();
  }
}

TEST_F(FitItemTest, DefaultNamesAndStorageNames) {
  KFitDocItem* first = NewItem();
  KFitDocItem* second = NewItem();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->GetName(), "Equation1");
  EXPECT_EQ(second->GetName(), "Equation2");
  // Setting the counter back makes it lead to names already in use. The creation has to go past
  // Equation1 and Equation2 to the first free name.
  doc_.m_nameCounters[NBE_CURVE_FIT] = 1;
  KFitDocItem* third = NewItem();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->GetName(), "Equation3");
  EXPECT_EQ(doc_.FindEntry("Equation3")->m_strStorageName, "Equation3KNB");
  // A given name still gets its storage named after the default name.
  KFitDocItem* named = NewItem("Decay fit");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->GetName(), "Decay fit");
  EXPECT_EQ(doc_.FindEntry("Decay fit")->m_strStorageName, "Equation4KNB");
  EXPECT_EQ(doc_.FindEntry("Decay fit")->m_nType, NBE_CURVE_FIT);
  EXPECT_TRUE(doc_.FindEntry("Decay fit")->IsOpen());
  // A name in use is refused: entries are found by their names.
  KFitDocItem* again = nullptr;
  EXPECT_EQ(CreateFitItem(&doc_, "Decay fit", nullptr, TRUE, &again), nullptr);
  EXPECT_EQ(again, nullptr);
  // A refused creation returns null, sets the output pointer to null and tells the user.
  EXPECT_EQ(ui_.boxes().back().text, "Error reported when creating storage for an equation item");
}

TEST_F(FitItemTest, SectionsOfNewItems) {
  KFitDocItem* item = NewItem(nullptr, "Exponential");
  ASSERT_TRUE(item);
  EXPECT_EQ(doc_.FindEntry(item->GetName())->m_pParent, doc_.FindEntry("Exponential"));
  // A section name that names an item is refused and makes nothing.
  const size_t entries = doc_.m_directory.size();
  KFitDocItem* refused = nullptr;
  EXPECT_EQ(CreateFitItem(&doc_, nullptr, item->GetName().c_str(), TRUE, &refused), nullptr);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(doc_.m_directory.size(), entries);
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_EQ(ui_.boxes().back().text, "Can't add entry due to section name conflict.");
}

TEST_F(FitItemTest, VersionsClampAboveNine) {
  KNBVersionInfo out;
  // Each part is limited on its own: 12 and 10 become 9 while the first two stay. The second call
  // shows that parts of 9 or less pass unchanged.
  ClampVersionInfo(out, KNBVersionInfo(9, 9, 12, 10));
  EXPECT_EQ(out, KNBVersionInfo(9, 9, 9, 9));
  ClampVersionInfo(out, KNBVersionInfo(9, 7, 7, 7));
  EXPECT_EQ(out, KNBVersionInfo(9, 7, 7, 7));

  KFitDocItem* item = NewItem();
  ASSERT_TRUE(item);
  item->SetModified(TRUE);
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));
  KNotebookDoc reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(path_.c_str()));
  EXPECT_EQ(*reopened.FindEntry("Equation1")->GetVersionInfo(TRUE), KNBVersionInfo(9, 9, 9, 9));
}

TEST_F(FitItemTest, ClosingWithSaveKeepsTheTextInTheNotebook) {
  KFitDocItem* item = NewItem();
  ASSERT_TRUE(item);
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));
  item = OpenFitItem(&doc_, "Equation1");
  ASSERT_TRUE(item);
  item->SetText("[Equation]\r\nf = a*x\r\n");
  item->SetModified(TRUE);
  EXPECT_EQ(item->Close(TRUE), 6);
  // Closing with TRUE moves the text from the item into the notebook only. The notebook then
  // counts as changed, and it takes OnFileSave to bring the text into the file.
  EXPECT_FALSE(doc_.FindEntry("Equation1")->IsOpen());
  EXPECT_TRUE(doc_.IsModified());
  ASSERT_TRUE(doc_.OnFileSave());
  KNotebookDoc reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(path_.c_str()));
  auto* fit = OpenFitItem(&reopened, "Equation1");
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->GetText(), "[Equation]\r\nf = a*x\r\n");
}

TEST_F(FitItemTest, DamagedContentsDoNotOpen) {
  KFitDocItem* item = NewItem();
  ASSERT_TRUE(item);
  item->SetText("text");
  item->SetModified(TRUE);
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));
  // The file is opened below for exclusive use, so the notebook has to let go of it first.
  doc_.OnCloseDocument();
  // The first contents announce nine characters and hold three. The empty string stands for
  // removing the stream altogether, not for a stream of length zero.
  for (const std::string& contents : {std::string("\x09" "abc", 4), std::string()}) {
    {
      IStorage* root = nullptr;
      ASSERT_EQ(StgOpenStorage(W(path_).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root), S_OK);
      IStorage* sub = nullptr;
      ASSERT_EQ(root->OpenStorage(W("Equation1KNB").c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub), S_OK);
      if (contents.empty())
        sub->DestroyElement(W("KNBContents").c_str());
      else
        WriteStream(sub, "KNBContents", contents, STGM_CREATE);
      // From the inside out: the inner storage is committed and released before the root, so that
      // the root's commit takes its change in.
      sub->Commit(STGC_DEFAULT);
      sub->Release();
      root->Commit(STGC_DEFAULT);
      root->Release();
    }
    KNotebookDoc reopened;
    // The damage lies in one item, so the notebook itself still opens; only opening the equation
    // fails, with a message and no item left behind.
    ASSERT_TRUE(reopened.OnOpenDocument(path_.c_str()));
    ui_.Clear();
    EXPECT_EQ(OpenFitItem(&reopened, "Equation1"), nullptr);
    EXPECT_TRUE(reopened.GetItems().empty());
    EXPECT_FALSE(ui_.boxes().empty());
  }
}

// An equation closed before it was ever written holds nothing to fit: from
// the notebook and from an equation library alike it is refused with the
// message for an empty equation, and nothing stays open.
TEST_F(FitItemTest, AnEquationNeverWrittenDoesNotOpen) {
  KFitDocItem* item = NewItem();
  ASSERT_TRUE(item);
  // Closing without saving drops the item's contents but leaves its entry in the notebook, which
  // is what the test then tries to open.
  EXPECT_EQ(item->Close(FALSE), 6);
  KNBDirectoryEntry* entry = doc_.FindEntry("Equation1");
  ASSERT_TRUE(entry);
  ui_.Clear();
  KItem* opened = nullptr;
  // Tries the notebook's own way in first and OpenFitItem after it. Each shows one box, which
  // makes the two counted below.
  EXPECT_EQ(doc_.OpenEntry(entry, &opened, FALSE), 0);
  EXPECT_EQ(opened, nullptr);
  EXPECT_EQ(OpenFitItem(&doc_, "Equation1"), nullptr);
  EXPECT_TRUE(doc_.GetItems().empty());
  EXPECT_FALSE(entry->IsOpen());
  ASSERT_EQ(ui_.boxes().size(), 2u);
  for (const auto& box : ui_.boxes()) EXPECT_EQ(box.text, "Equation text has zero length");
}

TEST_F(FitItemTest, ImportedFilesBecomeTheText) {
  const std::string file = TempDir() + "/import.fit";
  WriteFile(file, "[Equation]\r\nf = a\r\n");
  // Gives the notebook a file of its own first, so that OnFileSave further down has a path to
  // write to.
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));
  ASSERT_TRUE(ImportEquationFile(&doc_, file.c_str()));
  EXPECT_FALSE(ImportEquationFile(&doc_, (TempDir() + "/missing.fit").c_str()));
  KNBDirectoryEntry* entry = doc_.FindEntry("Equation1");
  ASSERT_TRUE(entry);
  // The import stores the text and closes the item again: the entry exists, but nothing is open.
  EXPECT_TRUE(doc_.GetItems().empty());
  ASSERT_TRUE(doc_.OnFileSave());
  KNotebookDoc reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(path_.c_str()));
  auto* fit = OpenFitItem(&reopened, "Equation1");
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->GetText(), "[Equation]\r\nf = a\r\n");
}

}  // namespace
