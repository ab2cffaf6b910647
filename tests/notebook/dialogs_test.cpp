// The notebook's dialogs worked through the UI driver as a person would:
// the password prompt at open, the older-format question at save, Set
// Password, View Page Worksheet, Summary Information and New.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDialogs.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/NotebookStrings.h"
#include "forwarding_storage.h"
#include "notebook_test_util.h"
#include "platform/core/uidriver.h"
#include "recorder/CRecorder.h"

namespace {

using namespace notebook_test;
namespace fs = std::filesystem;

// Reads in binary mode so that the bytes compare exactly; a file that cannot be opened gives an
// empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text of a control, cut at 511 characters to leave room for the terminating null.
std::string Text(HWND dialog, int id) {
  char buffer[512] = {};
  GetWindowTextA(GetDlgItem(dialog, id), buffer, sizeof buffer);
  return buffer;
}

// ui_ is declared before scope_, which refers to it, and so outlives it.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { AfxWinInit(); }
  // The texts of the message boxes in the order they were shown since the driver was last cleared,
  // so a comparison checks both their number and their order.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& box : ui_.boxes()) out.push_back(box.text);
    return out;
  }
  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
};

TEST_F(DialogsTest, PasswordPromptSaysWhenWrongAndOpensOnlyWithTheRightOne) {
  const std::string path = TempDir() + "/prompted.KNB";
  fs::remove(path);
  {
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetPassword("s3cret");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
  }
  const std::string before = FileBytes(path);
  // Three wrong passwords and then Cancel. The third differs from the right one in case alone, so
  // it shows that case counts. Each wrong try brings one box and leaves the prompt open for the
  // next; cancelling adds no box, which makes three in all.
  ui_.Dialog("Enter Password for File")
      .Set(IDC_KR_PASSWORD, "wrong1").Press(IDOK)
      .Set(IDC_KR_PASSWORD, "wrong2").Press(IDOK)
      .Set(IDC_KR_PASSWORD, "S3CRET").Press(IDOK)
      .Press(IDCANCEL);
  {
    KNotebookDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>(3, NotebookString(IDS_WRONG_PASSWORD)));
  // The refused open must leave the file byte for byte as it was.
  EXPECT_EQ(FileBytes(path), before);
  // Clearing also drops the three boxes, so the empty list checked at the end speaks for the
  // second open alone.
  ui_.Clear();
  ui_.Dialog("Enter Password for File").Set(IDC_KR_PASSWORD, "s3cret").Press(IDOK);
  KNotebookDoc doc;
  EXPECT_TRUE(doc.OnOpenDocument(path.c_str()));
  EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(DialogsTest, OldFormatWithPasswordAsksTheFormatQuestion) {
  // For each button: whether the save succeeds, the format number read back, and whether the
  // stored file has a password. Keeping the old format stores 11 and drops the password, the new
  // format stores 14 with it. After Cancel there is no file to read back, so the last two values
  // go unused.
  struct Case {
    int button;
    bool saved;
    WORD minor2;
    bool password;
  } cases[] = {{IDC_KR_OLD_FORMAT, true, 11, false}, {IDC_KR_NEW_FORMAT, true, 14, true}, {IDCANCEL, false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const std::string path = TempDir() + "/question-" + std::to_string(c.button) + ".KNB";
    fs::remove(path);
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    // An older entry of the table is what brings up the question once a password is set.
    doc.m_version = KNotebookDoc::GetFormatTable()[3].version;
    doc.ApplyFormatVersion(doc.m_version);
    doc.SetPassword("pw");
    ui_.Clear();
    ui_.Dialog("Save as New Format").Press(c.button);
    EXPECT_EQ(doc.OnSaveDocument(path.c_str()), c.saved);
    ASSERT_EQ(ui_.dialogs().size(), 1u);
    EXPECT_EQ(ui_.dialogs()[0].templateId, IDD_KR_PREVIOUS_VERSION);
    if (!c.saved) {
      // A cancelled save may leave an empty file behind, but none with content.
      EXPECT_FALSE(fs::exists(path) && fs::file_size(path) > 0);
      continue;
    }
    KNotebookDoc back;
    // Answers the prompt from code, so that opening the protected file needs no scripted dialog.
    back.m_passwordPrompt = [](std::string& typed) {
      typed = "pw";
      return TRUE;
    };
    ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
    EXPECT_EQ(back.m_version.minor2, c.minor2);
    EXPECT_EQ(!back.GetNotebookPassword().empty(), c.password);
    EXPECT_FALSE(doc.GetNotebookPassword().empty());  // the document keeps it
  }
}

// The question is about the notebook: asked by the first item of a save
// that holds newer features, its answer holds for the others of that save.
TEST_F(DialogsTest, TheFormatQuestionIsAskedOncePerSave) {
  for (int button : {IDC_KR_OLD_FORMAT, IDC_KR_NEW_FORMAT}) {
    SCOPED_TRACE(button);
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.m_version = KNotebookDoc::GetFormatTable()[2].version;
    doc.ApplyFormatVersion(doc.m_version);
    ui_.Clear();
    ui_.Dialog("Save as New Format").Press(button);
    // QuerySaveFormat returns TRUE when the old format is kept and FALSE when the notebook moves
    // to the new one.
    const BOOL keepsOld = button == IDC_KR_OLD_FORMAT;
    for (int item = 0; item < 3; ++item) {
      // Starts as the opposite of the expected answer, so a call that throws and assigns nothing
      // fails the next check as well.
      BOOL answer = !keepsOld;
      EXPECT_NO_THROW(answer = doc.QuerySaveFormat(nullptr));
      EXPECT_EQ(answer, keepsOld);
    }
    // Three queries but a single dialog: the second and third take the answer given to the first.
    // The version follows that answer, staying at 10 or moving to 14.
    EXPECT_EQ(ui_.dialogs().size(), 1u);
    EXPECT_EQ(doc.m_version.minor2, keepsOld ? 10u : 14u);
  }
}

TEST_F(DialogsTest, SetPasswordChecksTheOldOneAndTheReconfirmation) {
  {
    // An empty string stands for a notebook without a password, so there is no old one to ask for
    // and its field is disabled.
    KPasswordDialog dialog("");
    bool oldDisabled = false;
    int focused = 0;
    // The state of the controls can be read just while the dialog is open, so the step copies it
    // into locals that are checked after DoModal. The first OK fails because "a" and "b" differ;
    // correcting the second field alone is then enough, as the dialog keeps what was typed.
    ui_.Dialog("Set Password")
        .Call([&](HWND d) {
          oldDisabled = !IsWindowEnabled(GetDlgItem(d, IDC_KR_OLD_PASSWORD));
          focused = GetDlgCtrlID(GetFocus());
        })
        .Set(IDC_KR_NEW_PASSWORD, "a").Set(IDC_KR_RECONFIRM, "b").Press(IDOK)
        .Set(IDC_KR_RECONFIRM, "a").Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(oldDisabled);
    EXPECT_EQ(focused, IDC_KR_NEW_PASSWORD) << "the keyboard starts in the first field that takes it";
    // The result is a hash and not the typed text, so it is checked through VerifyPassword.
    EXPECT_TRUE(KNotebookDoc::VerifyPassword(dialog.m_strResult, "a"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{NotebookString(IDS_PASSWORD_MISMATCH)});
  }
  ui_.Clear();
  // The dialog takes the hash of the current password. With one given, the old password field is
  // enabled and has the focus.
  KPasswordDialog dialog(KNotebookDoc::HashPassword("old"));
  int focused = 0;
  ui_.Dialog("Set Password")
      .Call([&](HWND) { focused = GetDlgCtrlID(GetFocus()); })
      .Set(IDC_KR_OLD_PASSWORD, "nope").Set(IDC_KR_NEW_PASSWORD, "n").Set(IDC_KR_RECONFIRM, "n").Press(IDOK)
      .Press(IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // A wrong old password followed by Cancel must leave no new hash that a caller could store.
  EXPECT_TRUE(dialog.m_strResult.empty());
  EXPECT_EQ(focused, IDC_KR_OLD_PASSWORD);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{NotebookString(IDS_OLD_PASSWORD_WRONG)});
}

TEST_F(DialogsTest, ViewPageWorksheetNeedsAChoiceBeforeOk) {
  KViewPageDataDlg dialog;
  // Each flag starts as the opposite of what is expected, so a step that does not run makes the
  // test fail.
  bool enabledAtFirst = true, enabledAfterChoice = false, stillOpen = false;
  // OK is disabled until a choice is made, so the second step calls OnOK directly, and the dialog
  // must still refuse to close. Checking the new section option then enables the button, and the
  // result is 1.
  ui_.Dialog("View Page Worksheet")
      .Call([&](HWND d) { enabledAtFirst = IsWindowEnabled(GetDlgItem(d, IDOK)); })
      .Call([&](HWND d) { dialog.OnOK(); stillOpen = IsWindow(d); })
      .Check(IDC_KR_VIEW_NEW_SECTION, true)
      .Call([&](HWND d) { enabledAfterChoice = IsWindowEnabled(GetDlgItem(d, IDOK)); })
      .Press(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(enabledAtFirst);
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(enabledAfterChoice);
  EXPECT_EQ(dialog.m_nResult, 1);
}

TEST_F(DialogsTest, SummaryRenamesChecksAndRecords) {
  // Thirty characters is the longest text that stays whole.
  EXPECT_EQ(KSummary::ShortenText(std::string(30, 'a')), std::string(30, 'a'));
  // This path has 31 characters, one too many. The first 15 and the last 15 are kept around three
  // dots, so just the slash in the middle is lost.
  const std::string path31 = "/0123456789abcd/0123456789ABCDE";
  EXPECT_EQ(KSummary::ShortenText(path31), "/0123456789abcd...0123456789ABCDE");
  // Counted in characters: a letter of several bytes is never cut in two.
  std::string accented;
  for (int i = 0; i < 31; ++i) accented += "\xC3\xA9";  // é
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += "\xC3\xA9";
  // The first 60 bytes are 30 two-byte letters and stay whole. All 31 letters take 62 bytes and
  // are shortened to 15 letters on each side, 30 bytes each.
  EXPECT_EQ(KSummary::ShortenText(accented.substr(0, 60)), accented.substr(0, 60));
  EXPECT_EQ(KSummary::ShortenText(accented), fifteen + "..." + fifteen);

  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  KNBDirectoryEntry* section = doc.NewSection("First");
  doc.NewSection("Taken");
  // The recorder has to be active before the dialog closes with OK, since the rename is recorded
  // as script text.
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  {
    // Too long, then a name in use: both keep the dialog; then a free name.
    KSummary dialog;
    dialog.m_pEntry = section;
    bool authorDisabled = false;
    ui_.Dialog("Summary Information")
        .Call([&](HWND d) { authorDisabled = !IsWindowEnabled(GetDlgItem(d, IDC_KR_SUMMARY_AUTHOR)); })
        .Set(IDC_KR_SUMMARY_TITLE, std::string(101, 'x')).Press(IDOK)
        .Set(IDC_KR_SUMMARY_TITLE, "Taken").Press(IDOK)
        .Set(IDC_KR_SUMMARY_TITLE, std::string(100, 'y')).Press(IDOK);
    // Of the three presses of OK, 101 characters are refused as too long, "Taken" as in use by the
    // other section, and 100 characters are accepted as exactly the limit.
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(authorDisabled);
  }
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{NotebookString(IDS_NAME_TOO_LONG), NotebookString(IDS_NAME_IN_USE)}));
  EXPECT_EQ(section->m_strName, std::string(100, 'y'));
  EXPECT_EQ(section->m_pSummary, nullptr);  // the section's summary was only for the dialog
  // The comments and the author are recorded although both are empty here, within an If that skips
  // them at playback for items of type 3. Each line ends in a carriage return and a line feed.
  const std::string expected = "ActiveDocument.CurrentBrowserItem.Name = \"" + std::string(100, 'y') +
                               "\"\r\nIf ActiveDocument.CurrentBrowserItem.ItemType <> 3 Then\r\n"
                               "ActiveDocument.CurrentBrowserItem.Comments = \"\"\r\n"
                               "ActiveDocument.CurrentBrowserItem.Author = \"\"\r\nEnd If\r\n";
  EXPECT_EQ(recorder.m_strText, expected);
  // The recorder is a local object, so it is unhooked before it goes away; the dialogs below are
  // therefore not recorded.
  SetActiveRecorder(nullptr);
  {
    // The limit counts characters, not the bytes of letters beyond ASCII.
    KSummary dialog;
    dialog.m_pEntry = section;
    ui_.Clear();
    // Three times 31 makes 93 letters. Another 16 bytes add 8 letters, giving 101, which is
    // refused; 14 bytes add 7, giving 100, which is accepted although it takes 200 bytes.
    const std::string ninetyThree = accented + accented + accented;
    ui_.Dialog("Summary Information")
        .Set(IDC_KR_SUMMARY_TITLE, ninetyThree + accented.substr(0, 16)).Press(IDOK)
        .Set(IDC_KR_SUMMARY_TITLE, ninetyThree + accented.substr(0, 14)).Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{NotebookString(IDS_NAME_TOO_LONG)});
    EXPECT_EQ(section->m_strName, ninetyThree + accented.substr(0, 14));
  }

  // On the notebook entry a new author marks the notebook modified; the
  // summary is written with the notebook.
  doc.SetModifiedFlag(FALSE);
  KSummary dialog;
  dialog.m_pEntry = doc.GetRootEntry();
  ui_.Dialog("Summary Information").Set(IDC_KR_SUMMARY_AUTHOR, "Ada").Press(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.GetRootEntry()->GetSummaryInfo()->m_strAuthor, "Ada");
}

// A new author that cannot be written into the item's storage is told; the
// program goes on and the name given stays.
TEST_F(DialogsTest, SummaryThatCannotBeWrittenIsTold) {
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  auto* entry = new KNBDirectoryEntry(NBE_REPORT, "Notes", &doc, doc.NewSection());
  entry->m_strStorageName = "NotesKNB";
  entry->InsertIntoDirectory(FALSE);
  IStorage* stg = doc.CreateItemStorage(entry->m_strStorageName);
  ASSERT_TRUE(stg);
  // The item gets its version and summary streams, committed while the storage still works, so
  // that the write made by the dialog is the one that fails.
  KNBVersionInfo version(9, 9, 11, 11);
  doc.WriteStream(stg, KNotebookDoc::kVersionStream, nullptr, &version);
  doc.WriteStream(stg, KNotebookDoc::kSummaryStream, nullptr, entry->m_pSummary.get());
  ASSERT_EQ(stg->Commit(STGC_DEFAULT), S_OK);
  stg->Release();
  ASSERT_TRUE(entry->GetSummaryInfo());
  {
    // The root storage is swapped for one that acts as a full disk, just for this block; the saves
    // after it need the real root back.
    storage_test::ScopedRootStorage full(doc, new FullDiskRoot(doc.GetRootStorage()));
    KSummary dialog;
    dialog.m_pEntry = entry;
    ui_.Dialog("Summary Information").Set(IDC_KR_SUMMARY_TITLE, "Results").Set(IDC_KR_SUMMARY_AUTHOR, "Ada").Press(IDOK);
    // Zero is not IDOK, so a DoModal that throws fails the next check too.
    int result = 0;
    EXPECT_NO_THROW(result = dialog.DoModal());
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("The disk is full."), std::string::npos) << BoxTexts()[0];
    // The rename holds even though the summary could not be stored, and the modified flag makes
    // sure a later save is due.
    EXPECT_EQ(entry->m_strName, "Results");
    EXPECT_TRUE(doc.IsModified());
  }
  // What could not be written goes into the notebook's files with its next
  // saves: a copy, and the notebook's own file after it.
  const std::string copy = TempDir() + "/summary-kept-copy.KNB", path = TempDir() + "/summary-kept.KNB";
  fs::remove(copy);
  fs::remove(path);
  // The copy is saved first on purpose: it must not use up the unwritten summary, or the
  // notebook's own file would lack it.
  ASSERT_TRUE(doc.SaveCopyAs(copy.c_str()));
  ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
  for (const std::string& file : {copy, path}) {
    SCOPED_TRACE(file);
    KNotebookDoc back;
    ASSERT_TRUE(back.OnOpenDocument(file.c_str()));
    // The entry is looked up by its new name, which must agree with the name inside the stored
    // summary.
    KNBDirectoryEntry* stored = back.FindEntry("Results");
    ASSERT_TRUE(stored && stored->GetSummaryInfo());
    EXPECT_EQ(stored->GetSummaryInfo()->m_strAuthor, "Ada");
    EXPECT_EQ(stored->GetSummaryInfo()->m_strName, "Results");
  }
}

TEST_F(DialogsTest, NewItemDescribesTheChoiceAndRunsIt) {
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  // Filled in while the dialog is open, since the description follows the selected category and
  // its control is gone afterwards.
  std::string worksheetText, sectionText;
  ui_.Dialog("New")
      .Set(IDC_KR_NEW_CATEGORY, "Worksheet")
      .Call([&](HWND d) { worksheetText = Text(d, IDC_KR_NEW_DESCRIPTION); })
      .Set(IDC_KR_NEW_CATEGORY, "Section")
      .Call([&](HWND d) { sectionText = Text(d, IDC_KR_NEW_DESCRIPTION); })
      .Press(IDOK);
  // OnNewItem shows the dialog and then carries out the category chosen last, Section, which gets
  // the first numbered name.
  doc.OnNewItem();
  EXPECT_EQ(worksheetText, "Add a Vennora worksheet to your notebook.");
  EXPECT_EQ(sectionText, NotebookString(IDS_NEW_SECTION_DESC));
  EXPECT_TRUE(doc.FindEntry("Section 1"));
}

}  // namespace
