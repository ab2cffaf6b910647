// The macro item: the new-macro prologue against the golden text, the
// counted string of "KNBContents" at its boundary lengths through a saved and
// reopened notebook, names and storage names, the version record and the
// menu binding.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Settings.h"
#include "macro/KMacroDocItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "storage_test_util.h"

namespace {

using namespace storage_test;
namespace fs = std::filesystem;

// Gives each test a new notebook that holds no macros yet, a file path of its own and a scripted
// driver that collects message boxes in ui_. Member order matters: scope_ refers to ui_, and doc_
// comes after both, so the notebook is destroyed while the driver is still in place.
class MacroItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMacroItems();
    WriteIniInt("Macro Preferences", "RequireDefinitions", 1, 1);
    // doc_ is a member of the fixture, so closing the notebook must not delete it.
    doc_.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc_.OnNewDocument());
    path_ = TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".KNB";
    // A file left by an earlier run would otherwise be read as this test's result; removing a
    // missing file is no error.
    fs::remove(path_);
  }
  void TearDown() override { KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr); }

  // A stream of the named sub-storage in the saved file.
  std::string Saved(const std::string& storageName, const std::string& stream) {
    // Reads through a storage handle of its own, so the bytes come from the file and not from the
    // open notebook. Both handles are released before returning, or the file would stay open.
    IStorage* root = nullptr;
    EXPECT_EQ(StgOpenStorage(W(path_).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root), S_OK);
    if (!root) return {};
    IStorage* sub = nullptr;
    // Tells a missing sub-storage apart from an empty stream. A file that does not open gives an
    // empty string and a failed expectation.
    std::string bytes = "<no storage>";
    // Structured storage requires exclusive sharing for a sub-storage, whatever the mode of the
    // root.
    if (SUCCEEDED(root->OpenStorage(W(storageName).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub))) {
      bytes = ReadStream(sub, stream);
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

TEST(MacroPrologue, EqualsTheGoldenTextOfARecordedMacro) {
  // The recorded-forms fixture opens with the prologue of a program
  // installed in C:\Program Files\Vennora.
  std::string golden = ReadFile(VENNORA_RECORDED_FORMS);
  // Only the prologue is compared; the recorded statements start at Sub Main.
  golden = golden.substr(0, golden.find("Sub Main\r\n"));
  WriteIniInt("Macro Preferences", "RequireDefinitions", 1, 1);
  std::string text;
  // Each call appends to the same text, so the order of the three is part of what is checked.
  KMacroDocItem::AddReferenceLine(text, "C:\\Program Files\\Vennora\\Vennora.exe");
  KMacroDocItem::AddOptionExplicit(text);
  KMacroDocItem::AddFlagFunctions(text);
  EXPECT_EQ(text, golden);

  WriteIniInt("Macro Preferences", "RequireDefinitions", 0, 1);
  text.clear();
  KMacroDocItem::AddOptionExplicit(text);
  EXPECT_EQ(text, "");
  // The setting outlives the test, so it is put back to 1 for those that follow.
  WriteIniInt("Macro Preferences", "RequireDefinitions", 1, 1);
}

TEST(MacroPrologue, ReferenceLineFolderFromTheProgramFile) {
  const struct {
    const char* program;
    const char* folder;
  } cases[] = {
      {"/opt/vennora/bin/vennora", "/opt/vennora/bin/"},
      {"C:\\Apps\\Vennora.exe", "C:\\\\Apps\\\\"},
      {"C:\\Apps\\VENNORA.EXE", ""},  // the extension in capitals: no folder
      {"vennora", ""},
  };
  for (const auto& c : cases) {
    std::string text;
    KMacroDocItem::AddReferenceLine(text, c.program);
    EXPECT_EQ(text, std::string("'#Reference {6E73CA05-CE63-11CF-B59C-0000929132CE}#1.0#0#") + c.folder +
                        "RQV32.tlb#Vennora 5.0 Type Library\r\n")
        << c.program;
  }
}

TEST(MacroPrologue, RecordedTextEndsWithEndSubWithoutALineEnd) {
  const std::string text = KMacroDocItem::RecordedMacroText("Beep\r\n");
  // 23 is the length of the expected ending: 10 for Sub Main with its line end, 6 for Beep with
  // its own, 7 for End Sub.
  EXPECT_EQ(text.substr(text.size() - 23), "Sub Main\r\nBeep\r\nEnd Sub");
}

// Characters are dropped first and the rest is cut to 20 bytes, so a long name loses its KNB
// ending too. In the sixth row the text before KNB fills exactly 20 bytes; in the seventh, 16
// bytes and one 3-byte character make 19, and the next would reach 22.
TEST(MacroStorageName, DropsTheSeventeenCharactersAndKeepsTwenty) {
  const struct {
    const char* name;
    const char* storage;
  } cases[] = {
      {"Macro1KNB", "Macro1KNB"},
      {"a.b/cKNB", "abcKNB"},
      {"#',./<>?;:{}[]|\"\\xKNB", "xKNB"},
      {"ABCDEFGHIJKLMNOPQRSTKNB", "ABCDEFGHIJKLMNOPQRST"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYKNB", "ABCDEFGHIJKLMNOPQRST"},
      // Twenty bytes at most, and never part of a character: the name stays
      // UTF-8 and its storage name within the file's limit.
      {"Größe_Makro_日本KNB", "Größe_Makro_日本"},
      {"Größenmessung_日本KNB", "Größenmessung_日"},
      {"😀😀😀😀😀😀KNB", "😀😀😀😀😀"},
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    KMacroDocItem::MakeStorageName(name);
    EXPECT_EQ(name, c.storage) << c.name;
  }
}

// Up to 254 the length is one byte. From 255 a byte FF precedes a 16-bit length, low byte first.
// From 65534 three bytes FF precede a 32-bit one: 70000 is hex 11170, stored as 70 11 01 00.
TEST(MacroCountedString, FormsAtTheBoundaryLengths) {
  const struct {
    size_t length;
    // Headers with zero bytes are built with an explicit size, since a plain literal would end at
    // the first zero.
    std::string header;
  } cases[] = {
      {0, std::string("\x00", 1)},
      {254, "\xFE"},
      {255, std::string("\xFF\xFF\x00", 3)},
      {65533, "\xFF\xFD\xFF"},
      {65534, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
      {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
  };
  for (const auto& c : cases) {
    const std::string text(c.length, 'm');
    const std::string bytes = KMacroDocItem::EncodeCountedString(text);
    EXPECT_EQ(bytes.substr(0, c.header.size()), c.header) << c.length;
    EXPECT_EQ(bytes.size(), c.header.size() + c.length);
    std::string back;
    ASSERT_TRUE(KMacroDocItem::DecodeCountedString(bytes, back));
    EXPECT_EQ(back, text);
    if (!bytes.empty()) {
      // One byte short must be refused, not returned as a shorter text. For length 0 this leaves
      // no input at all.
      EXPECT_FALSE(KMacroDocItem::DecodeCountedString(bytes.substr(0, bytes.size() - 1), back)) << c.length;
    }
  }
  std::string back;
  EXPECT_FALSE(KMacroDocItem::DecodeCountedString("", back));
  // FF announces a two-byte length, but only one byte follows.
  EXPECT_FALSE(KMacroDocItem::DecodeCountedString("\xFF\x01", back));
}

TEST_F(MacroItemTest, SavedAndReopenedByteForByteAtTheBoundaryLengths) {
  // The longest text with a one-byte length, then the shortest with a 16-bit and with a 32-bit
  // one.
  const size_t lengths[] = {254, 255, 65534};
  std::vector<std::string> texts;
  for (size_t n : lengths) {
    KMacroDocItem* item = CreateMacroItem(&doc_, nullptr);
    ASSERT_TRUE(item);
    std::string text;
    // Every seventh character is a bare line feed, so any conversion of line ends would show up in
    // the comparison.
    for (size_t i = 0; i < n; ++i) text += static_cast<char>(i % 7 == 6 ? '\n' : 'a' + i % 26);
    text[0] = '\xE9';  // bytes above 127 pass unchanged
    item->SetText(text);
    item->SetModified(TRUE);
    texts.push_back(text);
  }
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string storage = "Macro" + std::to_string(i + 1) + "KNB";
    // The encoder may serve as the reference here because MacroCountedString checks its headers
    // against literal bytes.
    EXPECT_EQ(Saved(storage, "KNBContents"), KMacroDocItem::EncodeCountedString(texts[i])) << storage;
    const std::string version = Saved(storage, "KNBVersion");
    ASSERT_EQ(version.size(), 12u) << storage;
    EXPECT_EQ(version, std::string("\x09\x00\x09\x00\x0A\x00\x00\x00\x0A\x00\x00\x00", 12));
  }

  // A second document has to take the texts from the file, not from the items still open in doc_.
  KNotebookDoc reopened;
  reopened.m_bAutoDelete = FALSE;
  ASSERT_TRUE(reopened.OnOpenDocument(path_.c_str()));
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string name = "Macro" + std::to_string(i + 1);
    KMacroDocItem* item = OpenMacroItem(&reopened, name);
    ASSERT_TRUE(item) << name;
    EXPECT_EQ(item->GetText(), texts[i]);
    // Loading the contents must not count as a change.
    EXPECT_FALSE(item->IsModified());
    KNBDirectoryEntry* entry = reopened.FindEntry(name);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->m_strMacroMenuText, name + "{{{off}}}M&acros");
    // Close answers 6 when it goes through; CloseWhileRunningIsRefused shows the 2 of a refusal.
    EXPECT_EQ(item->Close(FALSE), 6);
  }
  reopened.OnCloseDocument();
}

TEST_F(MacroItemTest, NewMacroNamesAndPrologue) {
  KMacroDocItem* first = CreateMacroItem(&doc_, nullptr);
  KMacroDocItem* second = CreateMacroItem(&doc_, nullptr);
  KMacroDocItem* third = CreateMacroItem(&doc_, nullptr);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(third->GetName(), "Macro3");
  EXPECT_EQ(doc_.FindEntry("Macro3")->m_strStorageName, "Macro3KNB");
  EXPECT_EQ(first->GetText(), KMacroDocItem::NewMacroPrologue());
  EXPECT_NE(first->GetText().find("Option Explicit\r\n"), std::string::npos);

  KMacroDocItem* dotted = CreateMacroItem(&doc_, "a.b/c");
  ASSERT_TRUE(dotted);
  EXPECT_EQ(doc_.FindEntry("a.b/c")->m_strStorageName, "abcKNB");
  // A name longer than 20 characters is the caption; the storage is named
  // from the default name.
  KMacroDocItem* longName = CreateMacroItem(&doc_, "A_very_long_macro_name_here");
  ASSERT_TRUE(longName);
  EXPECT_EQ(longName->GetName(), "A_very_long_macro_name_here");
  // Still Macro4 although this is the fifth macro: one created under a given name uses up no
  // default number.
  EXPECT_EQ(doc_.FindEntry("A_very_long_macro_name_here")->m_strStorageName, "Macro4KNB");
  // A name in use is refused with the message and no entry.
  ui_.Clear();
  EXPECT_FALSE(CreateMacroItem(&doc_, "Macro1"));
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "No Macro storage created!");
}

TEST_F(MacroItemTest, CloseWhileRunningIsRefused) {
  KMacroDocItem* item = CreateMacroItem(&doc_, "Busy");
  ASSERT_TRUE(item);
  // Set by hand to stand for a run; it must be cleared again before the item can close.
  item->m_bRunning = TRUE;
  ui_.Clear();
  EXPECT_EQ(item->Close(TRUE), 2);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Please stop the running macro before closing its notebook.");
  item->m_bRunning = FALSE;
  EXPECT_EQ(item->Close(FALSE), 6);
}

// Exporting a notebook to an older format writes a macro that is not open
// through an item opened for the save: no failure is reported, and the copy
// holds the macro's text.
TEST_F(MacroItemTest, ExportedToAnOlderFormatWithoutAFalseFailure) {
  KMacroDocItem* item = CreateMacroItem(&doc_, "Kept");
  ASSERT_TRUE(item);
  item->SetText("Sub Main\r\nEnd Sub");
  item->SetModified(TRUE);
  // Saved before closing, so that the first pass finds the text in the notebook's storage with no
  // item open.
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));
  EXPECT_EQ(item->Close(FALSE), 6);
  const std::string saved = path_;
  // The closed case comes first, because the item opened in the second pass stays open.
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "open" : "closed");
    if (open) {
      ASSERT_TRUE(OpenMacroItem(&doc_, "Kept"));
    }
    // Saved() reads from path_, so it is pointed at each copy; the suffix is added to the original
    // path and does not pile up.
    path_ = saved + (open ? ".open.KNB" : ".closed.KNB");
    fs::remove(path_);
    ui_.Clear();
    ASSERT_TRUE(doc_.SaveCopyInFormat(path_.c_str(), "Vennora 7.0 Notebook"));
    // Any box shown during the export fails the test and reports its text.
    for (const auto& box : ui_.boxes()) ADD_FAILURE() << box.text;
    EXPECT_EQ(Saved("KeptKNB", "KNBContents"), KMacroDocItem::EncodeCountedString("Sub Main\r\nEnd Sub"));
  }
}

TEST_F(MacroItemTest, MissingContentsStreamFailsTheLoad) {
  KMacroDocItem* item = CreateMacroItem(&doc_, "Empty");
  ASSERT_TRUE(item);
  // Never saved: the sub-storage has no contents stream.
  IStorage* storage = item->GetStorage();
  ASSERT_TRUE(storage);
  // A missing stream raises an exception and so cannot pass for an empty macro.
  EXPECT_THROW(item->ReadContents(storage, KMacroDocItem::kContentsStreamName), CFileException);
  item->Close(FALSE);
}

}  // namespace
