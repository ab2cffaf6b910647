// Equation libraries in notebooks: the standard library built from its text
// source, opening libraries (and the messages of those that do not open),
// the recent list at start-up, the current equation item, annotations of
// the fitted values, and browsing for a library.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "equations/KFitDocItem.h"
#include "equations/KFitLibrary.h"
#include "equations/KFitVariables.h"
#include "foundation/CDIB.h"
#include "guru_fixture.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "recorder/CRecorder.h"
#include "storage_test_util.h"

namespace {

namespace fs = std::filesystem;
namespace cf = vennora::curvefit;
using guru_test::MakeSheet;
using guru_test::SettingsFile;

// Gives each test its own directory with a private copy of the standard library, a setting that
// names this copy as the template, a curve-fit engine and a scripted driver that stands in for the
// user. Tests set the recent list or the last equation in the settings first, then make a guru on
// the engine and call Init, because start-up reads them. Destroying the guru stores and closes
// what it had open, so a test resets it before reopening the library to see what was kept.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEquationItems();
    // The directory bears the test's name, so tests do not share files, and whatever an earlier
    // run left there is removed before it is made again.
    dir_ = storage_test::TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    standard_ = dir_ + "/STANDARD.KFL";
    // Several tests save into the standard library, so they work on a copy and leave the source
    // file as it was.
    fs::copy_file(VENNORA_STANDARD_KFL, standard_);
    WriteIniString("Application", "EquationLibraryTemplateFile", standard_.c_str());
    cf::CfCreateEngine(&engine_, nullptr, 1);
  }
  void TearDown() override {
    // The guru was built on the engine and must go before it. After a test that has already reset
    // the guru this does nothing.
    guru_.reset();
    cf::CfDestroyEngine(engine_, 0);
    KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);
  }
  // A new notebook with one equation item of that name, section and text.
  KFitDocItem* NewNotebookItem(KNotebookDoc& doc, const char* name, const char* section, const std::string& text) {
    // The document is a local variable of the calling test, so it must not delete itself when it
    // is closed.
    doc.m_bAutoDelete = FALSE;
    EXPECT_TRUE(doc.OnNewDocument());
    KFitDocItem* item = nullptr;
    EXPECT_TRUE(CreateFitItem(&doc, name, section, TRUE, &item));
    // The EXPECT above records a failure but does not stop, so a null item has to be caught here;
    // the callers assert on the result.
    if (!item) return nullptr;
    item->SetText(text);
    item->SetModified(TRUE);
    return item;
  }
  KFitGuru& NewGuru() {
    // The new guru is constructed before the assignment destroys the old one. A test that needs
    // the old one to store and close its files first must call guru_.reset() itself. A reference
    // returned earlier is dead after either.
    guru_ = std::make_unique<KFitGuru>(engine_);
    return *guru_;
  }

  SettingsFile settings_;
  platform::ScriptedUiDriver ui_;
  // Declared after ui_, which it refers to, so that it is destroyed first.
  platform::ScopedUiDriver scope_{ui_};
  std::string dir_, standard_;
  cf::CfEngine* engine_ = nullptr;
  std::unique_ptr<KFitGuru> guru_;
};

TEST_F(LibraryTest, StandardLibraryHoldsTheSourceEquationsBySection) {
  KTextEquationLibrary text;
  ASSERT_TRUE(text.LoadText("source", guru_test::ReadStandardLibrary()));
  // An empty path stands for the standard library, which here is the copy named by the template
  // setting.
  auto library = KNotebookEquationLibrary::Open("");
  ASSERT_TRUE(library);
  EXPECT_TRUE(library->IsStandard());
  EXPECT_EQ(library->GetPath(), standard_);
  ASSERT_EQ(library->GetCategories(), text.GetCategories());
  // The notebook is checked against the parsed text source, so the lists must agree in order as
  // well as in content.
  for (const std::string& category : text.GetCategories()) {
    ASSERT_EQ(library->GetEquations(category), text.GetEquations(category)) << category;
    for (const std::string& name : text.GetEquations(category)) {
      std::string a, b;
      ASSERT_TRUE(library->GetEquationText(category, name, &a)) << name;
      ASSERT_TRUE(text.GetEquationText(category, name, &b));
      EXPECT_EQ(a, b) << category << " / " << name;
      // Each has its picture, one the preview can draw (it has a colour
      // table).
      CDIB dib;
      // The name comes first here and the section second, the reverse of GetEquationText. Both are
      // strings, so swapping them would still compile.
      KFitDocItem* item = library->FindEquationItem(name, category);
      ASSERT_TRUE(item && item->GetPicture(0, dib)) << name;
      EXPECT_GT(dib.GetColorEntries(), 0) << name;
    }
  }
  EXPECT_EQ(library->FindEquationItem("Linear", "Peak"), nullptr) << "in another section";
  EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(LibraryTest, LibrariesThatDoNotOpenSayWhy) {
  storage_test::WriteFile(dir_ + "/text.KFL", "not a notebook");
  // The extension alone decides this case: a file that is no .KFL is turned down with another
  // message than a .KFL whose content cannot be read.
  storage_test::WriteFile(dir_ + "/library.txt", "x");
  fs::copy_file(standard_, dir_ + "/locked.KFL");
  chmod((dir_ + "/locked.KFL").c_str(), 0444);  // read-only also to the superuser
  struct Case {
    std::string path, message;
  } cases[] = {
      {dir_ + "/missing.KFL", dir_ + "/missing.KFL Function Library was not found. "},
      {dir_, dir_ + " Function Library was not found. "},
      {dir_ + "/library.txt", dir_ + "/library.txt could not be opened successfully as an equation file "},
      {dir_ + "/text.KFL", "Unable to read Equation Library \n  " + dir_ + "/text.KFL"},
      {dir_ + "/locked.KFL", "The equation library file \n    " + dir_ + "/locked.KFL \ncannot"},
  };
  for (const Case& c : cases) {
    // Without this, a box left by the previous case could satisfy the check that a message was
    // shown.
    ui_.Clear();
    EXPECT_EQ(KNotebookEquationLibrary::Open(c.path), nullptr) << c.path;
    ASSERT_FALSE(ui_.boxes().empty()) << c.path;
    // Only the start of the message is compared, so a case may give just its first part, as the
    // locked file does with its text ending at "cannot".
    EXPECT_EQ(ui_.boxes().back().text.substr(0, c.message.size()), c.message);
  }
}

TEST_F(LibraryTest, StartUpOpensTheRecentLibrariesInTurn) {
  // A recent library that is gone leaves the list; the next one opens.
  const std::string other = dir_ + "/other.KFL";
  fs::copy_file(standard_, other);
  // This file is never created, so start-up has to pass over the first entry and go on to the
  // second.
  WriteIniString(kRecentLibrarySection, "Library1", (dir_ + "/gone.KFL").c_str());
  WriteIniString(kRecentLibrarySection, "Library2", other.c_str());
  KFitGuru& g = NewGuru();
  g.Init();
  EXPECT_EQ(g.GetLibraryPath(), other);
  EXPECT_EQ(g.GetRecentLibraries().Entries(), std::vector<std::string>{other});
  EXPECT_EQ(g.GetPage(), KFitGuru::kPageEquation);
  ASSERT_TRUE(g.GetEquationItem());
  // No last equation is stored yet, so the guru settles on Polynomial / Linear.
  EXPECT_EQ(g.GetCategory(), "Polynomial");
  EXPECT_EQ(g.GetEquationName(), "Linear");
  EXPECT_EQ(g.FillLibraryCombo(), std::vector<std::string>{KRecentLibraryList::DisplayName(other)});
  ASSERT_EQ(ui_.boxes().size(), 1u);

  // Without a list the standard library opens; the last equation is restored.
  guru_.reset();
  // A null key removes the whole section. The first guru is already gone, so it cannot write its
  // list back afterwards.
  WriteIniString(kRecentLibrarySection, nullptr, nullptr);
  WriteSettingName(kKeyLastSection, "Peak");
  WriteSettingName(kKeyLastEquation, "Lorentzian, 3 Parameter");
  KFitGuru& h = NewGuru();
  h.Init();
  EXPECT_EQ(h.GetLibraryPath(), standard_);
  EXPECT_EQ(h.GetEquationName(), "Lorentzian, 3 Parameter");
  EXPECT_EQ(h.GetLibraryDisplayName(standard_), "Standard Function Library");
  EXPECT_EQ(h.FillCategoryCombo().front(), "Polynomial");
  h.OnCategorySelected("Power");
  EXPECT_EQ(h.GetCategoryEquations(), (std::vector<std::string>{"2 Parameter", "3 Parameter"}));

  // The wizard started from a worksheet gives the guru no library: the same.
  guru_.reset();
  KFitGuru& w = NewGuru();
  // Init also has an overload that takes an equation item, so a bare null pointer would not say
  // which one is meant; the cast picks the library.
  w.Init(static_cast<KFitEquationLibrary*>(nullptr));
  EXPECT_EQ(w.GetLibraryPath(), standard_);
  EXPECT_EQ(w.GetPage(), KFitGuru::kPageEquation);
}

TEST_F(LibraryTest, TheStandardLibraryOpenedWithoutAListIsNamedAndKeepsTheLastEquation) {
  // No recent list yet, as on a first start: the standard library opens, the
  // library page names it, and the equation chosen is the one the next start
  // comes back to.
  KFitGuru& g = NewGuru();
  g.Init();
  ASSERT_EQ(g.GetLibraryPath(), standard_);
  EXPECT_EQ(g.FillLibraryCombo(), std::vector<std::string>{"Standard Function Library"});
  ASSERT_TRUE(g.SelectEquation("Peak", "Lorentzian, 3 Parameter"));
  // The first guru must be gone before the second starts, as in two separate runs of the program;
  // only the settings and the file carry the choice over.
  guru_.reset();
  KFitGuru& h = NewGuru();
  h.Init();
  EXPECT_EQ(h.GetLibraryPath(), standard_);
  EXPECT_EQ(h.GetCategory(), "Peak");
  EXPECT_EQ(h.GetEquationName(), "Lorentzian, 3 Parameter");
  // Opening the standard library by default also enters it in the recent list, which was empty
  // before.
  EXPECT_EQ(h.GetRecentLibraries().Entries(), std::vector<std::string>{standard_});
}

TEST_F(LibraryTest, AnEmptyLibraryAsksToCreateAnEquation) {
  const std::string empty = dir_ + "/empty.KFL";
  {
    // The inner scope ends the document before the guru opens the same file.
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc.SaveAs(empty.c_str()));
  }
  WriteIniString(kRecentLibrarySection, "Library1", empty.c_str());
  // The question comes up inside Init, so the answer has to be queued beforehand. Cancel leaves
  // the guru on the library page with no equation created.
  ui_.Answer(IDCANCEL);
  KFitGuru& g = NewGuru();
  g.Init();
  EXPECT_EQ(g.GetPage(), KFitGuru::kPageLibrary);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "This library contains no equations.  \nProceed and create a new equation?");
}

TEST_F(LibraryTest, AnnotationsOfValues) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"slope(x, y) ''Auto", "slope(x, y) ''Auto {{previous: 2.5}}"},
      {"1", "1 ' {{previous: 2.5}}"},
      {"1 'a {{previous: 7}} b", "1 'a {{previous: 2.5}} b"},
      {"1 ' {{previous: 7}}", "1 ' {{previous: 2.5}}"},
  };
  for (const Case& c : cases) {
    // The last argument lists the characters that start a comment. A value without a comment gets
    // one opened with the first of them, so "1" becomes "1 ' {{previous: 2.5}}". An annotation of
    // the same name is replaced where it stands, so the "a" and "b" around {{previous: 7}}
    // survive.
    const std::string got = AnnotateValue(c.text, "previous", "2.5", "';");
    EXPECT_EQ(got, c.expected) << c.text;
    std::string value;
    ASSERT_TRUE(FindAnnotation(got, "previous", "';", &value));
    EXPECT_EQ(value, "2.5");
  }
  std::string value;
  EXPECT_FALSE(FindAnnotation("a = 1", "previous", "';", &value));
  // A comment alone is not enough: without the braces and the name there is nothing to find.
  EXPECT_FALSE(FindAnnotation("a = 1 'note", "previous", "';", &value));
}

TEST_F(LibraryTest, FinishAnnotatesTheItemAndTheLibraryKeepsIt) {
  auto sheet = MakeSheet({guru_test::kX, guru_test::kY});
  KFitGuru& g = NewGuru();
  g.Init();
  g.SwitchDataView(sheet.get());
  ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  KFitDocItem* item = g.GetEquationItem();
  ASSERT_TRUE(item);
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
  ASSERT_TRUE(g.TakeSheetSelection(0, 0, 1));
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageFit));
  ASSERT_TRUE(g.Finish());
  guru_.reset();  // the item and the library are stored and closed

  // The library is read again from disk, so the checks below see what was stored and not what the
  // guru held in memory.
  auto library = KNotebookEquationLibrary::Open(standard_);
  ASSERT_TRUE(library);
  std::string text;
  ASSERT_TRUE(library->GetEquationText("Exponential Growth", "Growth, Single, 2 Parameter", &text));
  std::string line;
  // The value found for the parameter includes its trailing comment, which is where the annotation
  // sits.
  ASSERT_TRUE(FindNameValue(text, "a", &line)) << text;
  std::string value;
  ASSERT_TRUE(FindAnnotation(line, "previous", "'", &value)) << line;
  EXPECT_EQ(value, "2.42782");
  EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(LibraryTest, NewEquationsOfTheStandardLibraryGoToUserDefined) {
  KFitGuru& g = NewGuru();
  g.Init();
  EXPECT_TRUE(g.LockStandardEquation()) << "Polynomial / Linear";
  // The setting takes effect on the next call, without a new guru or another Init.
  WriteIniInt(kFitSettingsSection, kKeyEditStandardLibrary, 1, 1);
  EXPECT_FALSE(g.LockStandardEquation());
  WriteIniInt(kFitSettingsSection, kKeyEditStandardLibrary, 0, 1);
  ASSERT_TRUE(g.CreateEquationItem("My equation"));
  EXPECT_EQ(g.GetCategory(), "User-Defined");
  // Editing the standard library is switched off again at this point, so it is the User-Defined
  // section that leaves the equation unlocked.
  EXPECT_FALSE(g.LockStandardEquation());
  EXPECT_EQ(g.GetEquationName(), "My equation");
  ASSERT_TRUE(g.SaveLibrary());
  guru_.reset();
  auto library = KNotebookEquationLibrary::Open(standard_);
  ASSERT_TRUE(library);
  EXPECT_EQ(library->GetEquations("User-Defined"), std::vector<std::string>{"My equation"});
  std::string text;
  ASSERT_TRUE(library->GetEquationText("User-Defined", "My equation", &text));
  EXPECT_NE(text.find("[Equation]"), std::string::npos);
}

TEST_F(LibraryTest, BrowsingOpensTheChosenLibrary) {
  const std::string other = dir_ + "/browsed.KFL";
  fs::copy_file(standard_, other);
  KFitGuru& g = NewGuru();
  g.Init();
  // The dialog's result is queued before BrowseLibrary runs, since the call returns only after the
  // dialog has been answered.
  ui_.CommonDialog("open", {{"file", other}});
  ASSERT_TRUE(g.BrowseLibrary());
  ASSERT_FALSE(ui_.commonDialogs().empty());
  EXPECT_EQ(ui_.commonDialogs().back().title, "Browse");
  EXPECT_EQ(g.GetLibraryPath(), other);
  EXPECT_EQ(g.GetRecentLibraries().Entries().front(), other);
  EXPECT_EQ(g.Set(KFitGuru::kSetLibrary).labels.front(), KRecentLibraryList::DisplayName(other));
  // This time the dialog is scripted to end without a choice being accepted. A path is supplied
  // all the same, which shows that the guru ignores it and keeps the open library.
  ui_.CommonDialog("open", {{"file", dir_ + "/STANDARD.KFL"}}, false);
  EXPECT_FALSE(g.BrowseLibrary());
  EXPECT_EQ(g.GetLibraryPath(), other);
}


TEST_F(LibraryTest, AnItemOpenedElsewhereBecomesTheEquationWithItsPictures) {
  const std::string path = dir_ + "/own.KNB";
  KNotebookDoc doc;
  KFitDocItem* item = NewNotebookItem(doc, "Mine", "Fits",
                                      "[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\na = 1\r\n"
                                      "[Equation]\r\nf = a*x\r\nfit f to y\r\n");
  ASSERT_TRUE(item);
  item->SetPictureBytes(2, {1, 2, 3});  // not a bitmap
  ASSERT_TRUE(doc.SaveAs(path.c_str()));
  // The guru reports the path of the item's own notebook as the library path, so the document has
  // to carry it before the item is handed over.
  doc.SetPathName(path.c_str(), FALSE);

  KFitGuru& g = NewGuru();
  g.Init();
  ASSERT_TRUE(g.OnItemOpened(item));
  EXPECT_EQ(g.GetLibraryPath(), path);
  EXPECT_EQ(g.GetRecentLibraries().Entries().front(), path);
  // The guru works on the very item it was given, not on a copy.
  EXPECT_EQ(g.GetEquationItem(), item);
  EXPECT_EQ(g.GetCategory(), "Fits");
  EXPECT_EQ(g.GetEquationName(), "Mine");
  CDIB dib;
  EXPECT_FALSE(g.SelectPicture(dib, 0)) << "page 19 shows place 0, which is empty";
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
  EXPECT_FALSE(g.SelectPicture(dib, 1)) << "the x diagram is no bitmap";

  // The notebook goes: the guru forgets the item and the library.
  EXPECT_TRUE(g.OnNotebookDestroyed(&doc));
  // The document is a local and dies at the end of this test, while the guru lives until TearDown.
  // A pointer kept to the item or the library would then dangle.
  EXPECT_EQ(g.GetEquationItem(), nullptr);
  EXPECT_EQ(g.GetLibrary(), nullptr);
  EXPECT_TRUE(doc.GetItems().empty());
  doc.OnCloseDocument();
}


TEST_F(LibraryTest, TheStandardLibraryIsTheUsersCopyBesideTheSettings) {
  // With the template setting removed, the path has to be found from the settings file's folder or
  // the program's.
  WriteIniString("Application", "EquationLibraryTemplateFile", nullptr);
  char ini[1024] = {};
  ASSERT_GT(GetIniFilePath(ini, sizeof ini), 0);
  const std::string own = fs::path(ini).parent_path().string() + "/STANDARD.KFL";
  // A copy left by an earlier run would defeat the first check, which needs the file to be absent.
  fs::remove(own);
  // No copy and none beside the program: the program's folder is named.
  EXPECT_NE(StandardLibraryPath(), own);
  fs::copy_file(standard_, own);
  EXPECT_EQ(StandardLibraryPath(), own);
  KFitGuru& g = NewGuru();
  g.Init();
  EXPECT_EQ(g.GetLibraryPath(), own);
  EXPECT_EQ(g.GetPage(), KFitGuru::kPageEquation);
  // The guru has this file open as its library, so it is closed before the file is deleted.
  guru_.reset();
  fs::remove(own);
}


TEST_F(LibraryTest, ARecordedFitClosesTheLibraryItOpened) {
  auto sheet = MakeSheet({guru_test::kX, guru_test::kY});
  CRecorder recorder;
  recorder.m_bRecording = 1;
  // The recorder is made active before the guru exists, so that the opening of the library during
  // Init is recorded too.
  SetActiveRecorder(&recorder);
  KFitGuru& g = NewGuru();
  g.Init();
  g.SwitchDataView(sheet.get());
  ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
  ASSERT_TRUE(g.TakeSheetSelection(0, 0, 1));
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageFit));
  EXPECT_NE(recorder.m_strText.find("Notebooks.Open(\"" + standard_ + "\", \"KFL\")\r\n"), std::string::npos);
  // The guru goes while the recorder is still active, so that closing the library is recorded.
  // Only then is the recorder detached, before the local object is destroyed.
  guru_.reset();
  SetActiveRecorder(nullptr);
  const std::string tail = "FitObject.Run\r\nFitFile.Close(True)\r\nSet FitFile = Nothing\r\n";
  // If the text were shorter than the tail, the unsigned subtraction below would wrap round and
  // substr would throw.
  ASSERT_GE(recorder.m_strText.size(), tail.size());
  EXPECT_EQ(recorder.m_strText.substr(recorder.m_strText.size() - tail.size()), tail);
}


TEST_F(LibraryTest, ALibraryWhoseEquationsAreDamagedOpensNone) {
  const std::string path = dir_ + "/damaged.KFL";
  {
    KNotebookDoc doc;
    ASSERT_TRUE(NewNotebookItem(doc, "Broken", "Fits", "[Equation]\r\nf = a\r\n"));
    ASSERT_TRUE(doc.SaveAs(path.c_str()));
    doc.OnCloseDocument();
  }
  {
    IStorage* root = nullptr;
    // Exclusive access needs the notebook to be closed, which is why it was written and closed in
    // a block of its own.
    ASSERT_EQ(StgOpenStorage(storage_test::W(path).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                             &root),
              S_OK);
    IStorage* sub = nullptr;
    ASSERT_EQ(root->OpenStorage(storage_test::W("Equation1KNB").c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                nullptr, 0, &sub),
              S_OK);
    // The length 7 is given because the bytes contain zeros; without it the string would end after
    // the first four. Only this stream of the item is overwritten, so the notebook around it stays
    // readable.
    storage_test::WriteStream(sub, "KNBContents", std::string("\xFF\xFF\xFF\x10\0\0\0", 7), STGM_CREATE);
    sub->Commit(STGC_DEFAULT);
    // The inner storage is committed and released before the root that contains it.
    sub->Release();
    root->Commit(STGC_DEFAULT);
    root->Release();
  }
  WriteIniString(kRecentLibrarySection, "Library1", path.c_str());
  KFitGuru& g = NewGuru();
  g.Init();
  EXPECT_EQ(g.GetLibraryPath(), path) << "the notebook itself opens";
  EXPECT_EQ(g.GetPage(), KFitGuru::kPageLibrary);
  EXPECT_EQ(g.GetEquationItem(), nullptr);
  ASSERT_FALSE(ui_.boxes().empty());
  // This differs from the question asked for an empty library: here an equation is listed, but it
  // cannot be opened.
  EXPECT_EQ(ui_.boxes().back().text, "None of the equations in this library could be opened.");
}


TEST_F(LibraryTest, StartedFromAnEquationItemTheWizardOpensOnTheVariablesPage) {
  KNotebookDoc doc;
  KFitDocItem* item =
      NewNotebookItem(doc, "Line", "Mine",
                      "[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\na = 1\r\nb = 1\r\n"
                      "[Equation]\r\nf = a + b*x\r\nfit f to y\r\n \r\n\r\n");
  ASSERT_TRUE(item);
  // NewNotebookItem marks the item as modified. Clearing the mark lets the test see that starting
  // the wizard and closing it again changes nothing.
  item->SetModified(FALSE);
  KFitGuru& g = NewGuru();
  g.Init(item);
  EXPECT_EQ(g.GetPage(), KFitGuru::kPageVariables);
  EXPECT_EQ(g.GetEquationItem(), item);
  EXPECT_EQ(g.GetCategory(), "Mine");
  EXPECT_EQ(g.GetEquationName(), "Line");
  std::string equation;
  // The text is read back from the engine, which shows that Init has already loaded the equation.
  // The item's text ends with a line holding one blank and then an empty line; both are dropped.
  cf::CfGetEquation(engine_, equation, 1);
  EXPECT_EQ(equation, "f = a + b*x\r\nfit f to y\r\n") << "trailing blanks go, one line end stays";
  // Loading the equation must not count as an edit by the user.
  EXPECT_EQ(cf::CfGetModified(engine_), 0);
  guru_.reset();  // the item was not changed: it is closed as it was
  EXPECT_TRUE(doc.GetItems().empty());
  doc.OnCloseDocument();
}

}  // namespace
