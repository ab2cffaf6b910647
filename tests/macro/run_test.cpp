// Running a notebook's macro without its window: the result of a run, the
// application object reached unqualified, syntax and runtime errors as
// messages with line and column, and a macro started from another macro.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Settings.h"
#include "macro/KAutoMacroItem.h"
#include "macro/KMacroDocItem.h"
#include "macro/MacroRun.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "storage_test_util.h"

namespace {

using namespace storage_test;
namespace fs = std::filesystem;

// An application object with a value to set and a way to start another macro.
class TestApp final : public platform::DispatchObject {
 public:
  explicit TestApp(KNotebookDoc* doc) : doc_(doc) {
    Members({
        {"Answer", 1, platform::MemberKind::Property, {}, 0,
         [this](platform::DispatchCall& call, VARIANT* result) {
           if (call.value) {
             VARIANT v;
             VariantInit(&v);
             VariantChangeType(&v, call.value, 0, VT_I4);
             answer = v.lVal;
           }
           else *result = platform::MakeLong(answer);
         }},
        {"RunOther", 2, platform::MemberKind::Method, {"name"}, 1,
         [this](platform::DispatchCall& call, VARIANT* result) {
           nestedResult = RunMacroEntry(doc_->FindEntry(call.Text(0)), doc_, options);
           *result = platform::MakeBool(nestedResult);
         }},
        {"CloseNotebook", 3, platform::MemberKind::Method, {}, 0,
         [this](platform::DispatchCall&, VARIANT* result) { *result = platform::MakeBool(doc_->CloseNotebook()); }},
    });
  }
  LONG answer = 0;
  BOOL nestedResult = TRUE;
  MacroRunOptions options;

 private:
  KNotebookDoc* doc_;
};

class MacroRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMacroItems();
    WriteIniInt("Macro Preferences", "RequireDefinitions", 1, 1);
    doc_.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc_.OnNewDocument());
    app_ = new TestApp(&doc_);
    options_.application = app_;
    options_.typeLibraryFolder = fs::path(VENNORA_TYPELIB_FILE).parent_path().string();
    app_->options = options_;
  }
  void TearDown() override {
    app_->Release();
    KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
  }
  // A saved and closed macro holding the prologue and `body` as Main.
  KNBDirectoryEntry* AddMacro(const char* name, const std::string& body) {
    KMacroDocItem* item = CreateMacroItem(&doc_, name);
    EXPECT_TRUE(item);
    if (!item) return nullptr;
    item->SetText(item->GetText() + "Sub Main\r\n" + body + "End Sub\r\n");
    item->SetModified(TRUE);
    EXPECT_EQ(item->Close(TRUE), 6);
    return doc_.FindEntry(name);
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  KNotebookDoc doc_;
  TestApp* app_ = nullptr;
  MacroRunOptions options_;
};

TEST_F(MacroRunTest, RunsTheStoredTextAgainstTheApplication) {
  KNBDirectoryEntry* entry = AddMacro("Fill", "  Dim i As Long, s As Long\r\n  For i = 1 To 6\r\n    s = s + i\r\n"
                                              "  Next\r\n  Answer = s + 21 + (FlagOn(0) - FLAG_SET_BIT)\r\n");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(RunMacroEntry(entry, &doc_, options_)) << LastMacroRunMessage();
  EXPECT_EQ(app_->answer, 42);
  EXPECT_TRUE(ui_.boxes().empty());
  EXPECT_FALSE(GetRunningMacro());
  EXPECT_FALSE(doc_.FindItem("Fill"));  // opened for the run, closed again
}

TEST_F(MacroRunTest, ErrorsAreShownWithLineAndColumn) {
  const struct {
    const char* body;
    const char* expected;
  } cases[] = {
      {"  Answer = (1 +\r\n", "Bad0: Syntax error at line"},
      {"  Answer = 1 / 0\r\n", "Bad1: Runtime error 11 at line"},
      {"  Answer = Undeclared\r\n", "Bad2: "},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "Bad" + std::to_string(n++);
    KNBDirectoryEntry* entry = AddMacro(name.c_str(), c.body);
    ASSERT_TRUE(entry);
    ui_.Clear();
    EXPECT_FALSE(RunMacroEntry(entry, &doc_, options_)) << c.body;
    EXPECT_EQ(LastMacroRunMessage().rfind(c.expected, 0), 0u) << LastMacroRunMessage();
    EXPECT_NE(LastMacroRunMessage().find("column"), std::string::npos) << LastMacroRunMessage();
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.boxes()[0].text, LastMacroRunMessage());
    EXPECT_FALSE(GetRunningMacro());
  }
}

TEST_F(MacroRunTest, AMacroCannotStartAnother) {
  ASSERT_TRUE(AddMacro("Inner", "  Answer = 7\r\n"));
  KNBDirectoryEntry* outer = AddMacro("Outer", "  RunOther \"Inner\"\r\n");
  ASSERT_TRUE(outer);
  EXPECT_TRUE(RunMacroEntry(outer, &doc_, options_)) << LastMacroRunMessage();
  EXPECT_FALSE(app_->nestedResult);
  EXPECT_EQ(app_->answer, 0);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "A Vennora macro cannot be run from another Vennora macro.");
}

// The notebook of a running macro is not closed under it: closing is refused
// with a message and the macro goes on.
TEST_F(MacroRunTest, ItsNotebookIsNotClosedWhileAMacroRuns) {
  KNBDirectoryEntry* entry = AddMacro("Closer", "  If Not CloseNotebook Then Answer = 3\r\n");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(RunMacroEntry(entry, &doc_, options_)) << LastMacroRunMessage();
  EXPECT_EQ(app_->answer, 3);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Please stop the running macro before closing its notebook.");
  EXPECT_EQ(doc_.FindEntry("Closer"), entry);
  EXPECT_FALSE(doc_.IsMacroRunning());
}

}  // namespace

namespace {

TEST_F(MacroRunTest, ARecordingIsStoredAsMainAndRuns) {
  ASSERT_TRUE(SaveRecordedMacroText("Answer = 5\r\nAnswer = Answer * 3\r\n", false, &doc_, "Recorded"));
  KNBDirectoryEntry* entry = doc_.FindEntry("Recorded");
  ASSERT_TRUE(entry);
  EXPECT_FALSE(doc_.FindItem("Recorded"));
  KMacroDocItem* item = OpenMacroItem(&doc_, "Recorded");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetText(), KMacroDocItem::RecordedMacroText("Answer = 5\r\nAnswer = Answer * 3\r\n"));
  item->Close(FALSE);
  EXPECT_TRUE(RunMacroEntry(entry, &doc_, options_)) << LastMacroRunMessage();
  EXPECT_EQ(app_->answer, 15);
  // Recorded over that macro: the text is replaced.
  ASSERT_TRUE(SaveRecordedMacroText("Answer = 9\r\n", true, &doc_, "Recorded"));
  EXPECT_TRUE(RunMacroEntry(entry, &doc_, options_));
  EXPECT_EQ(app_->answer, 9);
  // The macro recorded over is deleted meanwhile and another made: that one
  // keeps its text, and the recording becomes a new macro of the deleted
  // one's name.
  doc_.RemoveEntry(entry, TRUE);
  KNBDirectoryEntry* other = AddMacro("Other", "  Answer = 2\r\n");
  ASSERT_TRUE(other);
  ASSERT_TRUE(SaveRecordedMacroText("Answer = 7\r\n", true, &doc_, "Recorded"));
  EXPECT_TRUE(RunMacroEntry(other, &doc_, options_));
  EXPECT_EQ(app_->answer, 2);
  ASSERT_TRUE(doc_.FindEntry("Recorded"));
  EXPECT_TRUE(RunMacroEntry(doc_.FindEntry("Recorded"), &doc_, options_));
  EXPECT_EQ(app_->answer, 7);
}

}  // namespace

namespace {

TEST_F(MacroRunTest, MacroItemObjectTextRunAndClose) {
  KNBDirectoryEntry* entry = AddMacro("Auto", "  Answer = 3\r\n");
  ASSERT_TRUE(entry);
  auto* object = new KAutoMacroItem(&doc_, entry, [this](KNBDirectoryEntry* e, KNotebookDoc* d) {
    return RunMacroEntry(e, d, options_);
  });
  // Text opens the item; a new text is what the next run runs.
  const std::string text = object->GetText();
  EXPECT_NE(text.find("Answer = 3"), std::string::npos);
  object->PutText(KMacroDocItem::RecordedMacroText("Answer = 11\r\n"));
  object->Run();
  EXPECT_EQ(app_->answer, 11);
  EXPECT_TRUE(doc_.IsModified());
  EXPECT_TRUE(entry->m_wFlags & NBF_MODIFIED);  // the item's Saved is False

  // Run while a macro runs raises the exception; Close of the running macro
  // shows its message and leaves it open.
  KMacroDocItem* item = OpenMacroItem(&doc_, "Auto");
  ASSERT_TRUE(item);
  item->m_bRunning = TRUE;
  ui_.Clear();
  object->Close(TRUE);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text,
            "The currently running macro cannot close itself.  It will skip this operation and go to the next command.");
  EXPECT_TRUE(doc_.FindItem("Auto"));
  item->m_bRunning = FALSE;
  object->Close(TRUE);
  EXPECT_FALSE(doc_.FindItem("Auto"));
  object->Release();
}

TEST_F(MacroRunTest, MacroItemRunFromAMacroRaisesTheError) {
  ASSERT_TRUE(AddMacro("Inner2", "  Answer = 7\r\n"));
  auto* inner = new KAutoMacroItem(&doc_, doc_.FindEntry("Inner2"));
  // A member of the application giving the inner macro's object.
  struct Holder final : platform::DispatchObject {
    explicit Holder(IDispatch* item) {
      Members({{"Inner", 1, platform::MemberKind::ReadOnly, {}, 0,
                [item](platform::DispatchCall&, VARIANT* r) { *r = platform::MakeDispatch(item); }}});
    }
  };
  auto* holder = new Holder(inner);
  MacroRunOptions options = options_;
  options.application = holder;
  KNBDirectoryEntry* outer = AddMacro("Outer2", "  Dim d As String\r\n  On Error Resume Next\r\n  Inner.Run\r\n"
                                               "  d = Err.Description\r\n  On Error GoTo 0\r\n"
                                               "  If d <> \"A Vennora macro cannot be run from another Vennora macro.\" Then "
                                               "Err.Raise 5\r\n");
  ASSERT_TRUE(outer);
  EXPECT_TRUE(RunMacroEntry(outer, &doc_, options)) << LastMacroRunMessage();
  EXPECT_TRUE(ui_.boxes().empty());
  holder->Release();
  inner->Release();
}

}  // namespace

namespace {

// The layer above gives macro runs their global objects: "Application" by
// name, "" for unqualified members, and a name that changes between uses.
TEST_F(MacroRunTest, GlobalObjectsComeFromTheProvider) {
  std::vector<std::string> asked;
  auto* other = new TestApp(&doc_);
  IDispatch* active = app_;
  SetMacroGlobalObjects([&](const std::string& name) -> IDispatch* {
    asked.push_back(name);
    std::string l = name;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    IDispatch* d = l == "application" || l.empty() ? app_ : l == "activedocument" ? active : nullptr;
    if (d) d->AddRef();
    return d;
  });
  KNBDirectoryEntry* entry = AddMacro("Globals", "  Application.Answer = 4\r\n  Answer = Answer + 1\r\n"
                                                 "  ActiveDocument.Answer = 10\r\n  Switcher.SwitchActive\r\n"
                                                 "  ActiveDocument.Answer = 20\r\n");
  ASSERT_TRUE(entry);
  MacroRunOptions none;
  none.typeLibraryFolder = options_.typeLibraryFolder;
  struct Switcher final : platform::DispatchObject {
    explicit Switcher(std::function<void()> f) {
      Members({{"SwitchActive", 1, platform::MemberKind::Method, {}, 0,
                [f](platform::DispatchCall&, VARIANT*) { f(); }}});
    }
  };
  // Switcher, another global of the provider, changes the active one.
  auto* switcher = new Switcher([&] { active = other; });
  SetMacroGlobalObjects([&, base = GetMacroGlobalObjects()](const std::string& name) -> IDispatch* {
    if (name == "Switcher") {
      switcher->AddRef();
      return switcher;
    }
    return base(name);
  });
  ui_.Clear();
  EXPECT_TRUE(RunMacroEntry(entry, &doc_, none)) << LastMacroRunMessage();
  EXPECT_EQ(app_->answer, 10);    // 4 + 1, then 10 through ActiveDocument
  EXPECT_EQ(other->answer, 20);   // the provider's new answer after the switch
  EXPECT_NE(std::find(asked.begin(), asked.end(), "Application"), asked.end());
  // With no provider the names are unknown: the run fails with a message.
  SetMacroGlobalObjects(nullptr);
  EXPECT_FALSE(RunMacroEntry(entry, &doc_, none));
  EXPECT_NE(LastMacroRunMessage().find("Globals: "), std::string::npos);
  switcher->Release();
  other->Release();
}

}  // namespace
