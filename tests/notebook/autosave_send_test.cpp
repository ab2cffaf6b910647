// The auto-save file with its settings line, recovery from it, its removal
// on a clean save, and File/Send handing a copy to the mail program as one
// argument.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "notebook/KAutoSave.h"
#include "notebook/KNotebookDoc.h"
#include "contents_item.h"
#include "notebook_test_util.h"
#include "platform/core/afxprofile.h"
#include "platform/core/uidriver.h"

namespace {

using namespace notebook_test;
namespace fs = std::filesystem;
namespace as = notebook_autosave;

// Sets an environment variable for the scope.
struct ScopedEnv {
  // The old value is copied into a string before setenv runs, because the pointer from getenv may
  // not outlast the change.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  // had_ tells a variable that was set to an empty value from one that was not set at all, so each
  // goes back to its own state.
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // The pointer is kept without a copy of the name, so the name must outlive the object; the
  // callers here pass literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Permission bits of a file, or -1 when it cannot be examined, so a missing file fails a
// comparison with 0600 or 0700.
int Mode(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// The order of the members matters: state_ is built before env_, which reads it, and ui_ before
// scope_, which refers to it. Destruction runs the other way round, so the environment is restored
// after the UI driver is gone.
class AutoSaveTest : public ::testing::Test {
 protected:
  std::string state_ = TempDir() + "/state";
  ScopedEnv env_{"XDG_STATE_HOME", state_};
  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
};

TEST_F(AutoSaveTest, UntitledNotebookAutoSavesACurrentCopyAndStaysModified) {
  // The listing below must hold exactly one file, so the state directory starts out absent.
  fs::remove_all(state_);
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  doc.SetTitle("Notebook1");
  // Not modified: nothing is written.
  doc.SetModifiedFlag(FALSE);
  EXPECT_FALSE(doc.OnAutoSave());
  // An older format stays the document's; the copy is in the current one.
  doc.m_version = KNotebookDoc::GetFormatTable()[2].version;
  doc.ApplyFormatVersion(doc.m_version);
  doc.NewSection("Work");
  ASSERT_TRUE(doc.OnAutoSave());
  const std::string file = state_ + "/vennora/autosave/$RQVASF_Notebook1.KNB";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(Mode(file), 0600);
  EXPECT_EQ(Mode(state_ + "/vennora/autosave"), 0700);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.m_version, KNotebookDoc::GetFormatTable()[2].version);
  EXPECT_TRUE(doc.GetPathName().IsEmpty());
  auto listed = as::ListAutoSavedFiles();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].key, "Notebook1");
  EXPECT_EQ(listed[0].path, file);

  // Recovery: the file opens as a notebook that has no path and is modified.
  {
    // The inner block is needed because the removal checked after it happens when this document is
    // destroyed.
    KNotebookDoc recovered;
    ASSERT_TRUE(recovered.OnOpenDocument(file.c_str()));
    // The document first gets the path of the auto-save file, so the empty path checked further
    // down shows that MarkRecovered took it away.
    recovered.SetPathName(file.c_str(), FALSE);
    // The copy reads back as 12 and 14, the current format, although doc itself stayed on the
    // older table entry.
    EXPECT_EQ(recovered.m_version.minor1, 12u);
    EXPECT_EQ(recovered.m_version.minor2, 14u);
    EXPECT_TRUE(recovered.FindEntry("Work"));
    recovered.MarkRecovered("Notebook1");
    EXPECT_EQ(std::string(recovered.GetTitle()), "Notebook1 - (recovered)");
    EXPECT_TRUE(recovered.GetPathName().IsEmpty());
    EXPECT_FALSE(recovered.HasFile());
    EXPECT_TRUE(recovered.IsModified());
  }
  // Closing the recovered notebook normally removes the file and its line.
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(as::ListAutoSavedFiles().empty());
}

TEST_F(AutoSaveTest, SavingUnderANameRemovesTheAutoSaveFileAndNamesDoNotCollide) {
  fs::remove_all(state_);
  const std::string a = TempDir() + "/one/data.KNB", b = TempDir() + "/two/data.KNB";
  // Both files are called data.KNB, so the directory must take part in the auto-save name too.
  // Otherwise one notebook would overwrite the other's copy.
  EXPECT_NE(as::PathFor(a, ""), as::PathFor(b, ""));
  EXPECT_NE(as::PathFor(a, "").find("/$RQVASF_data-"), std::string::npos);

  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  doc.SetTitle("Notebook7");
  doc.NewSection("Work");
  ASSERT_TRUE(doc.OnAutoSave());
  // A notebook without a path is found by its title, the second argument.
  const std::string file = as::PathFor("", "Notebook7");
  ASSERT_TRUE(fs::exists(file));
  const std::string path = TempDir() + "/saved-after-autosave.KNB";
  fs::remove(path);
  ASSERT_TRUE(doc.SaveAs(path.c_str()));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(as::ListAutoSavedFiles().empty());
  // The user's own file is never the auto-save target.
  doc.NewSection("More");
  ASSERT_TRUE(doc.OnAutoSave());
  EXPECT_NE(as::PathFor(path, ""), path);
  // Reading the user's file back shows where the last auto-save went: the section added after
  // SaveAs must be missing from it.
  KNotebookDoc saved;
  ASSERT_TRUE(saved.OnOpenDocument(path.c_str()));
  EXPECT_FALSE(saved.FindEntry("More"));
  // A plain save clears the auto-save file kept for the path, as SaveAs did above for the one kept
  // for the title.
  ASSERT_TRUE(doc.OnFileSave());
  EXPECT_FALSE(fs::exists(as::PathFor(path, "")));
}

// An auto-save that fails keeps the one before it: it is still what a
// crash can be recovered from.
TEST_F(AutoSaveTest, AFailedAutoSaveKeepsTheLastOne) {
  fs::remove_all(state_);
  struct FailingItem : ContentsItem {
    using ContentsItem::ContentsItem;
    // Throws before the base class writes, so the item's contents are not stored and its modified
    // flag stays set.
    void SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) override {
      if (fail) AfxThrowOleException(STG_E_MEDIUMFULL);
      ContentsItem::SaveToStorage(target, remember, sameStorage);
    }
    bool fail = false;
  };
  // A destructor does the cleanup so that it also runs when an ASSERT leaves the test early. It is
  // declared before doc and therefore runs after doc has been destroyed.
  struct Forget {
    ~Forget() { as::ForgetAutoSavedFile("Notebook1"); }
  } forget;
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  doc.SetTitle("Notebook1");
  auto* item = new FailingItem(&doc, NBE_REPORT, 11, 11);
  AddItemEntry(&doc, item, NBE_REPORT, "Notes", doc.NewSection());
  item->text = "first";
  item->modified = TRUE;
  ASSERT_TRUE(doc.OnAutoSave());
  const std::string file = state_ + "/vennora/autosave/$RQVASF_Notebook1.KNB";
  ASSERT_TRUE(fs::exists(file));
  const auto size = fs::file_size(file);
  item->fail = true;
  // The successful save cleared the flag, so it is set again to give the second auto-save a change
  // to write.
  item->modified = TRUE;
  EXPECT_FALSE(doc.OnAutoSave());
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), size);
  ASSERT_EQ(as::ListAutoSavedFiles().size(), 1u);
  EXPECT_EQ(as::ListAutoSavedFiles()[0].path, file);
}

TEST_F(AutoSaveTest, SendHandsAPasswordFreeCopyToTheMailProgramAsOneArgument) {
  const std::string bin = TempDir() + "/fake-bin", log = TempDir() + "/xdg-email.log";
  fs::create_directories(bin);
  fs::remove(log);
  {
    std::ofstream script(bin + "/xdg-email");
    // The script logs one line per argument, so an argument split on its way would show up as
    // extra lines. It gets by with shell built-ins, as PATH holds just its own directory while it
    // runs.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log << "'; done\n";
  }
  fs::permissions(bin + "/xdg-email", fs::perms::owner_all);
  ScopedEnv cache("XDG_CACHE_HOME", TempDir() + "/cache");
  KNotebookDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  // The title holds spaces, quotes and a command substitution. If a shell split or expanded it,
  // the logged path would no longer equal the expected one.
  const std::string odd = "mail $(touch pwned) 'x'";
  doc.SetTitle(odd.c_str());
  doc.SetPassword("secret");
  {
    ScopedEnv path("PATH", bin);
    ASSERT_TRUE(doc.OnFileSend());
  }
  const std::string copy = TempDir() + "/cache/vennora/send/" + odd + ".KNB";
  std::ifstream in(log);
  std::string first, second, third;
  std::getline(in, first);
  std::getline(in, second);
  // No third line means that exactly two arguments arrived, the switch and the whole path.
  EXPECT_FALSE(std::getline(in, third));
  EXPECT_EQ(first, "--attach");
  EXPECT_EQ(second, copy);
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_EQ(Mode(copy), 0600);
  KNotebookDoc mailed;
  // The copy opens with no password prompt scripted, while the document that was sent keeps its
  // password.
  ASSERT_TRUE(mailed.OnOpenDocument(copy.c_str()));
  EXPECT_TRUE(mailed.GetNotebookPassword().empty());
  EXPECT_FALSE(doc.GetNotebookPassword().empty());

  // Without a mail program the user is told and nothing is sent.
  ScopedEnv path("PATH", TempDir() + "/no-bin");
  EXPECT_FALSE(doc.OnFileSend());
  // The boxes were not cleared in between, so a count of one also shows that the successful send
  // displayed none.
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_NE(ui_.boxes()[0].text.find("xdg-email"), std::string::npos);
}

}  // namespace
