// Arrange Graphs, its preview and the More chooser.
#include <gtest/gtest.h>

#include "foundation/Settings.h"
#include "graph/KArrangeGraphDlg.h"
#include "tests/pagedialogs/page_dialogs_fixture.h"

namespace {

using namespace pagedialogs;

// Drives the Arrange Graphs dialog, its layout preview and the More chooser against real page
// objects. Where a dialog is driven, the steps are queued on the scripted driver first and DoModal
// then plays them, so the lambdas copy what they see into locals that are checked after it
// returns. The arranging tests share a layout notebook with two entries of two rectangles each,
// handed over through the getLayoutDoc hook, and a view whose page holds two graphs to move. The
// More tests need no notebook and set up only the driver and a view.
class ArrangeDialogTest : public NotebookFixture {
 protected:
  void SetUp() override {
    NotebookFixture::SetUp();
    layouts_ = NewNotebook();
    AddPageEntry(*layouts_, "Side by side", {RECT{-3500, 2000, -500, -2000}, RECT{500, 2000, 3500, -2000}});
    AddPageEntry(*layouts_, "Stacked", {RECT{-3000, 4000, 3000, 500}, RECT{-3000, -500, 3000, -4000}});
    GetPageDialogHooks().getLayoutDoc = [this] { return layouts_.get(); };
    a_ = AddGraph(v_.page(), RECT{-1000, 3000, 1000, 1000});
    b_ = AddGraph(v_.page(), RECT{-1000, -1000, 1000, -3000});
  }
  void TearDown() override {
    layouts_.reset();
    NotebookFixture::TearDown();
  }
  // Joins the rows of a list box with bars, giving for example "Side by side|Stacked", so one
  // comparison checks both content and order. LB_GETTEXT is given no buffer size, so a row must
  // stay below 256 characters.
  std::string Lines(HWND dialog, int id) {
    std::string all;
    HWND list = GetDlgItem(dialog, id);
    for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
      char line[256] = "";
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
      all += std::string(all.empty() ? "" : "|") + line;
    }
    return all;
  }

  std::unique_ptr<KNotebookDoc> layouts_;
  PageWindowView v_;
  PAGEHANDLE a_ = 0, b_ = 0;
};

// A stored layout no longer in the notebook selects the first; two Applies
// make one undo step, and Cancel reads Close afterwards.
TEST_F(ArrangeDialogTest, ApplyArrangesKeepsTheChoiceAndSavesOneUndoStep) {
  WriteIniString("pagew", "ArrangeGraph Setting", "Gone");
  const RECT before = GraphRect(v_.page(), 0);
  std::string lines, selected, cancel;
  size_t previewGraphs = 0;
  KArrangeGraphDlg dlg(&v_.view);
  // The first Call runs before any button and sees the opening state. IDOK applies and leaves the
  // dialog open, which is why more steps can follow it; only the last Press ends DoModal, with
  // IDCANCEL although two layouts were applied.
  ui_.Dialog()
      .Call([&](HWND d) {
        lines = Lines(d, 1404);
        char text[64] = "";
        SendDlgItemMessageA(d, 1404, LB_GETTEXT, SendDlgItemMessageA(d, 1404, LB_GETCURSEL, 0, 0),
                            reinterpret_cast<LPARAM>(text));
        selected = text;
        previewGraphs = dlg.m_pPreview->m_graphRects.size();
      })
      .Press(IDOK)
      .Set(1404, "Stacked")
      .Press(IDOK)
      .Call([&](HWND d) {
        char text[32] = "";
        GetDlgItemTextA(d, IDCANCEL, text, sizeof text);
        cancel = text;
      })
      .Press(IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(lines, "Side by side|Stacked");
  EXPECT_EQ(selected, "Side by side");
  EXPECT_EQ(previewGraphs, 2u);
  EXPECT_EQ(cancel, "Close");
  char setting[64] = "";
  GetIniString("pagew", "ArrangeGraph Setting", "", setting, sizeof setting);
  EXPECT_STREQ(setting, "Stacked");
  EXPECT_TRUE(SameRect(GraphRect(v_.page(), 0), RECT{-3000, 4000, 3000, 500}));
  char undo[64] = "";
  SendMessageA(v_.window(), PM_GETUNDOTEXT, sizeof undo, reinterpret_cast<LPARAM>(undo));
  EXPECT_STREQ(undo, "Arranging Graphs");
  v_.view.OnUndo();
  // One undo must go back past both Applies. Had each made its own step, the graph would stand at
  // the first rectangle of "Side by side", {-3500, 2000, -500, -2000}.
  EXPECT_TRUE(SameRect(GraphRect(v_.page(), 0), before));
  EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(ArrangeDialogTest, WithoutALayoutNotebookTheDialogEndsWithItsMessage) {
  bool asked = false;
  GetPageDialogHooks().getLayoutDoc = [] { return nullptr; };
  // Only records the request and opens nothing, so getLayoutDoc goes on returning null and the
  // dialog has to give up with one message box.
  GetPageDialogHooks().openLayoutDoc = [&] { asked = true; };
  KArrangeGraphDlg dlg(&v_.view);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(asked);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_NE(ui_.boxes()[0].text.find("Unable to find layout file."), std::string::npos);
}

TEST_F(ArrangeDialogTest, ThePreviewReadsTheLayoutPageOrShowsNothing) {
  KModelPage preview;
  EXPECT_EQ(preview.LoadLayout(layouts_.get(), "Stacked"), 1);
  ASSERT_EQ(preview.m_graphRects.size(), 2u);
  EXPECT_TRUE(SameRect(preview.m_graphRects[1], RECT{-3000, -500, 3000, -4000}));
  EXPECT_EQ(preview.m_rcPage.right - preview.m_rcPage.left, 8500);
  // The same object is loaded again on purpose: a failed load must also drop the two rectangles
  // left from "Stacked".
  EXPECT_EQ(preview.LoadLayout(layouts_.get(), "Missing"), 0);
  EXPECT_TRUE(preview.m_graphRects.empty());
}

class MoreDialogTest : public ::testing::Test {
 protected:
  platform::ScriptedUiDriver ui_;
  // Declared after ui_ because it holds a reference to it; members are destroyed in reverse order,
  // so the scope ends while the driver still exists.
  platform::ScopedUiDriver scope_{ui_};
  PageWindowView v_;
};

TEST_F(MoreDialogTest, ListsEveryGraphAndStartsBeyondTheMenusNine) {
  for (int i = 0; i < 12; ++i) {
    std::string name = "Graph " + std::to_string(i + 1);
    AddGraph(v_.page(), RECT{-100 * i, 100, -100 * i + 50, 0}, name.c_str());
  }
  int index = -1, initial = -1;
  std::string caption;
  ui_.Dialog()
      .Call([&](HWND d) {
        initial = static_cast<int>(SendDlgItemMessageA(d, 1304, LB_GETCURSEL, 0, 0));
        char text[64] = "";
        GetWindowTextA(d, text, sizeof text);
        caption = text;
      })
      .Set(1304, "Graph 12")
      .Press(IDOK);
  KMoreDialog dlg(nullptr, &index, v_.window(), 0);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Rows count from zero: row 9 is "Graph 10", the first one past nine, and choosing "Graph 12"
  // gives index 11.
  EXPECT_EQ(initial, 9);
  EXPECT_EQ(caption, "More Graphs");
  EXPECT_EQ(index, 11);
}

TEST_F(MoreDialogTest, WithFewerThanTenNothingIsChosenAndPlotsAreListedByName) {
  PAGEHANDLE g = AddGraph(v_.page(), RECT{-1000, 1000, 1000, -1000}, "Only");
  PageCreateChildObject(g, PAGE_KIND_PLOT);
  PageSetObjectAttribute(static_cast<PAGEHANDLE>(PageGetGraphAttribute(g, 583, 1)), 768, P("Second plot"));
  // Starts at a value the dialog would not produce by itself here, so finding 4 again after OK
  // shows that the index is left alone when no row is chosen.
  int index = 4;
  int count = 0;
  std::string caption, second;
  ui_.Dialog()
      .Call([&](HWND d) {
        count = static_cast<int>(SendDlgItemMessageA(d, 1304, LB_GETCOUNT, 0, 0));
        char text[64] = "";
        SendDlgItemMessageA(d, 1304, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
        second = text;
        GetWindowTextA(d, text, sizeof text);
        caption = text;
      })
      .Press(IDOK);
  KMoreDialog dlg(nullptr, &index, v_.window(), KMoreDialog::kPlots);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(caption, "More Plots");
  // One plot comes with the graph from AddGraph and the other is the child created above.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(second, "Second plot");
  EXPECT_EQ(index, 4);
}

}  // namespace
