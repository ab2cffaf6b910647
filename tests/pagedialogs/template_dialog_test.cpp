// Templates: the graph pages of the template notebook with their
// descriptions, Browse for another notebook, and which notebook stays the
// application's after Apply or Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "graph/KPageTemplate.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "tests/pagedialogs/page_dialogs_fixture.h"

namespace {

using namespace pagedialogs;
namespace fs = std::filesystem;

// Returns a path under the template_dialog folder of VENNORA_TEST_TMP, or of /tmp when that is
// unset, creating the folder first; "one.knt" then becomes /tmp/template_dialog/one.knt. Names are
// fixed, so a file from an earlier run can still be there.
std::string Scratch(const std::string& name) {
  const char* d = std::getenv("VENNORA_TEST_TMP");
  fs::path dir = fs::path(d ? d : "/tmp") / "template_dialog";
  fs::create_directories(dir);
  return (dir / name).string();
}

// Plays the application's part for the dialog through the page dialog hooks. current_ is the
// application's template notebook, while made_ and closed_ keep the order in which notebooks were
// created and closed, which the tests compare.
class TemplateDialogTest : public NotebookFixture {
 protected:
  void SetUp() override {
    NotebookFixture::SetUp();
    auto& h = GetPageDialogHooks();
    h.getPageTemplateDoc = [this] { return current_; };
    h.setPageTemplateDoc = [this](KNotebookDoc* doc) { current_ = doc; };
    h.newResidentNotebook = [this] {
      auto* doc = new KNotebookDoc;
      // An MFC document with auto-delete on frees itself in OnCloseDocument; TearDown deletes
      // these, so it has to be off.
      doc->m_bAutoDelete = FALSE;
      made_.push_back(doc);
      return doc;
    };
    // Closing is only noted here. The notebook stays alive, so the pointers in closed_ can still
    // be compared after the dialog has ended.
    h.closeNotebook = [this](KNotebookDoc* doc) { closed_.push_back(doc); };
    // A path counts as open while a notebook from made_ carries it and that notebook has not been
    // put in closed_.
    h.isNotebookOpen = [this](const std::string& path) {
      return std::any_of(made_.begin(), made_.end(), [&](KNotebookDoc* d) {
        return d->GetPathName() == path.c_str() &&
               std::find(closed_.begin(), closed_.end(), d) == closed_.end();
      });
    };
  }
  // Deletes only what newResidentNotebook made. Notebooks owned by a test body are already gone by
  // now, though current_ or closed_ may still hold their addresses, so neither may be followed
  // here.
  void TearDown() override {
    for (KNotebookDoc* d : made_) delete d;
    NotebookFixture::TearDown();
  }
  // A template notebook file with graph pages of those names.
  std::string SavedTemplates(const std::string& file, const std::vector<std::string>& pages) {
    auto doc = NewNotebook();
    for (const std::string& p : pages) AddPageEntry(*doc, p.c_str(), {RECT{-1000, 1000, 1000, -1000}});
    std::string path = Scratch(file);
    // Removes what an earlier run left under the same fixed name, so the notebook read later is
    // the one saved here.
    fs::remove(path);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(doc->OnSaveDocument(path.c_str()));
    return path;
  }
  // Joins the lines of list 1201 with "|", so one comparison checks both names and order: "One A"
  // and "One B" give "One A|One B", an empty list gives "". LB_GETTEXT takes no buffer size, so
  // page names must stay below 256 characters.
  static std::string Lines(HWND d) {
    std::string all;
    for (int i = 0; i < SendDlgItemMessageA(d, 1201, LB_GETCOUNT, 0, 0); ++i) {
      char line[256] = "";
      SendDlgItemMessageA(d, 1201, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
      all += std::string(all.empty() ? "" : "|") + line;
    }
    return all;
  }
  static std::string Description(HWND d) {
    char text[256] = "";
    GetDlgItemTextA(d, 1199, text, sizeof text);
    return text;
  }

  KNotebookDoc* current_ = nullptr;
  std::vector<KNotebookDoc*> made_;
  std::vector<KNotebookDoc*> closed_;
};

TEST_F(TemplateDialogTest, ListsTheGraphPagesWithTheirDescriptions) {
  auto doc = NewNotebook();
  AddPageEntry(*doc, "Plain", {});
  AddPageEntry(*doc, "Described", {});
  // Emptied explicitly, so the expectation below does not depend on the description a new entry
  // starts with.
  doc->FindEntry("Plain")->Summary()->m_strDescription.clear();
  doc->FindEntry("Described")->Summary()->m_strDescription = "Two axes and a legend";
  current_ = doc.get();
  std::string lines, first, second;
  // The script is queued before DoModal, which does not return until the dialog ends. The first
  // description is read before anything is chosen, so it belongs to the line the dialog selects by
  // itself.
  ui_.Dialog()
      .Call([&](HWND d) {
        lines = Lines(d);
        first = Description(d);
      })
      .Set(1201, "Described")
      .Call([&](HWND d) { second = Description(d); })
      .Press(IDOK);
  KTemplate dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(lines, "Plain|Described");
  // An empty description is shown as one space, not as an empty text.
  EXPECT_EQ(first, " ");
  EXPECT_EQ(second, "Two axes and a legend");
  EXPECT_EQ(dlg.m_strChosen, "Described");
  EXPECT_EQ(current_, doc.get());
}

TEST_F(TemplateDialogTest, WithoutATemplateNotebookTheListSaysNone) {
  bool asked = false;
  // Notes the request but leaves current_ null, so the dialog still has no notebook after asking
  // for one.
  GetPageDialogHooks().openPageTemplateDoc = [&] { asked = true; };
  std::string lines;
  ui_.Dialog().Call([&](HWND d) { lines = Lines(d); }).Press(IDOK);
  KTemplate dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(asked);
  EXPECT_EQ(lines, "<none>");
  EXPECT_EQ(dlg.m_pTemplateDoc, nullptr);
}

// Each Browse closes the notebook browsed before; Cancel closes the last
// and keeps the template notebook there was.
TEST_F(TemplateDialogTest, BrowsingTwiceThenCancelKeepsThePreviousNotebook) {
  auto previous = NewNotebook();
  AddPageEntry(*previous, "Old", {});
  current_ = previous.get();
  std::string one = SavedTemplates("one.knt", {"One A", "One B"});
  std::string two = SavedTemplates("two.knt", {"Two"});
  std::string afterOne, afterTwo;
  // The file dialogs are answered in the order queued: the first press of 1197 gets one.knt, the
  // second two.knt.
  ui_.CommonDialog("open", {{"file", one}}).CommonDialog("open", {{"file", two}});
  ui_.Dialog()
      .Press(1197)
      .Call([&](HWND d) { afterOne = Lines(d); })
      .Press(1197)
      .Call([&](HWND d) { afterTwo = Lines(d); })
      .Press(IDCANCEL);
  KTemplate dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(afterOne, "One A|One B");
  EXPECT_EQ(afterTwo, "Two");
  ASSERT_EQ(made_.size(), 2u);
  // Equal in order too: one.knt's notebook was closed by the second Browse, two.knt's by Cancel.
  // The previous notebook is not among them.
  EXPECT_EQ(closed_, made_);
  EXPECT_EQ(current_, previous.get());
}

TEST_F(TemplateDialogTest, BrowsingThenApplyKeepsTheBrowsedNotebookAndClosesThePrevious) {
  auto previous = NewNotebook();
  current_ = previous.get();
  std::string one = SavedTemplates("apply.knt", {"Chosen"});
  ui_.CommonDialog("open", {{"file", one}});
  // No line is chosen by the script; the only page, "Chosen", is taken from the dialog's own
  // selection.
  ui_.Dialog().Press(1197).Press(IDOK);
  KTemplate dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(made_.size(), 1u);
  EXPECT_EQ(current_, made_[0]);
  EXPECT_EQ(closed_, std::vector<KNotebookDoc*>{previous.get()});
  EXPECT_EQ(dlg.m_strChosen, "Chosen");
}

// A file that does not open as a notebook changes nothing: the notebook
// browsed before stays listed and becomes the template notebook on Apply.
TEST_F(TemplateDialogTest, AFileThatDoesNotOpenKeepsTheNotebookBrowsedBefore) {
  auto previous = NewNotebook();
  current_ = previous.get();
  std::string one = SavedTemplates("good.knt", {"Good"});
  std::string broken = Scratch("broken.knt");
  {
    // The block closes the stream, so the text is on disk before the dialog reads the file.
    std::ofstream out(broken, std::ios::binary | std::ios::trunc);
    out << "not a notebook";
  }
  std::string lines;
  ui_.CommonDialog("open", {{"file", one}}).CommonDialog("open", {{"file", broken}});
  ui_.Dialog().Press(1197).Press(1197).Call([&](HWND d) { lines = Lines(d); }).Press(IDOK);
  KTemplate dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(lines, "Good");
  // A notebook is made for the broken file as well, before it is known not to open.
  ASSERT_EQ(made_.size(), 2u);
  EXPECT_EQ(current_, made_[0]);
  EXPECT_EQ(dlg.m_pTemplateDoc, made_[0]);
  EXPECT_EQ(dlg.m_strChosen, "Good");
  // The failed notebook is closed during the second Browse, the previous one only at Apply, hence
  // this order.
  EXPECT_EQ(closed_, (std::vector<KNotebookDoc*>{made_[1], previous.get()}));
}

TEST_F(TemplateDialogTest, AFileOpenAlreadyIsRefused) {
  auto previous = NewNotebook();
  AddPageEntry(*previous, "Old", {});
  current_ = previous.get();
  std::string one = SavedTemplates("busy.knt", {"Busy"});
  // Replaces the fixture's hook, and reports exactly this path as open though made_ is empty.
  GetPageDialogHooks().isNotebookOpen = [&](const std::string& path) { return path == one; };
  std::string lines;
  ui_.CommonDialog("open", {{"file", one}});
  ui_.Dialog().Press(1197).Call([&](HWND d) { lines = Lines(d); }).Press(IDCANCEL);
  KTemplate dlg;
  dlg.DoModal();
  EXPECT_EQ(lines, "Old");
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Template file is already in use.");
  // The refusal comes before any notebook is made for the file.
  EXPECT_TRUE(made_.empty());
}

// File/Templates on a page: the chosen template replaces the page, which is
// then modified.
TEST_F(TemplateDialogTest, ApplyingReplacesThePageWithTheTemplate) {
  auto templates = NewNotebook();
  AddPageEntry(*templates, "Three graphs",
               {RECT{-3000, 3000, -1000, 1000}, RECT{1000, 3000, 3000, 1000}, RECT{-1000, -1000, 1000, -3000}});
  current_ = templates.get();
  auto doc = NewNotebook();
  KItem* item = nullptr;
  ASSERT_TRUE(doc->CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &item, FALSE));
  auto* page = dynamic_cast<KPageClientItem*>(item);
  ASSERT_NE(page, nullptr);
  ui_.Dialog().Press(IDOK);
  EXPECT_TRUE(RunPageTemplates(page));
  // Asks for the graphs by index until one is missing: 0, 1 and 2 give handles, 3 gives zero, so
  // the count ends at 3.
  int graphs = 0;
  while (PageGetPageAttribute(page->GetPage(), 283, graphs)) ++graphs;
  EXPECT_EQ(graphs, 3);
  EXPECT_TRUE(page->IsModified());
}

}  // namespace
