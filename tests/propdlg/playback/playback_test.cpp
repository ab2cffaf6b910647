// What the property dialogs record plays back: the macro makes the same
// changes on a page where they were undone.
#include <filesystem>
#include <utility>

#include "../../automation/automation_fixture.h"
#include "application/PropertyDialogHooks.h"
#include "engines/page/page.h"
#include "macro/KMacroDocItem.h"
#include "macro/MacroRun.h"
#include "platform/core/uidriver.h"
#include "recorder/CRecorder.h"

namespace {

PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

// Moves a result into a Var: whatever the target held is cleared first, then the raw VARIANT is
// copied across and the source is left as an empty VARIANT. The value therefore has one owner and
// is released once.
void Assign(Var& to, Var&& from) {
  VariantClear(&to);
  static_cast<VARIANT&>(to) = std::exchange(static_cast<VARIANT&>(from), VARIANT{});
}

class PropPlayback : public Automation {
 protected:
  void SetUp() override {
    Automation::SetUp();
    pages_ = std::make_unique<ItemTemplates>(true, false);
    doc_ = NewNotebook();
    Assign(items_, Items(doc_));
    Assign(item_, Get(items_.Disp(), 6, {L(NBE_GRAPH_PAGE)}));
    ASSERT_NE(item_.Disp(), nullptr);
    // The page is reached through the view of the notebook's page item; with several such items
    // the last one would win. The assertion after the loop keeps page_ from being read through a
    // null view_, and a fatal failure in SetUp also keeps the test body from running.
    for (KItem* item : doc_->GetItems())
      if (auto* p = dynamic_cast<KPageClientItem*>(item)) view_ = dynamic_cast<KPageClientItemView*>(p->GetView());
    ASSERT_NE(view_, nullptr);
    page_ = view_->GetPage();
    PageSetPageAttribute(page_, 277, (1 << 16) | 1);
    graph_ = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 283, 0));
    RegisterMacroItems();
    app_->SetActiveDocument(doc_);
    for (KItem* item : doc_->GetItems())
      if (dynamic_cast<KPageClientItem*>(item)) doc_->SetCurrentItem(item, FALSE);
  }
  // The automation references are emptied before the document closes, so neither outlives it, and
  // the item templates made before the document go after it.
  void TearDown() override {
    KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
    Assign(item_, Var());
    Assign(items_, Var());
    CloseDoc(doc_);
    pages_.reset();
    Automation::TearDown();
  }
  LONG Attr(PAGEHANDLE h, LONG id) { return static_cast<LONG>(PageGetObjectAttribute(h, id, 0)); }
  HWND Window() { return view_->GetPageWindow(); }
  // Finds a line on the page by walking its objects with a callback. A lambda passed as a plain
  // function pointer cannot capture, so the address of the result travels through attribute 29 and
  // arrives as the client argument. The answer is 0 when the page has no line.
  PAGEHANDLE FirstLine() {
    PAGEHANDLE found = 0;
    PageSetPageAttribute(page_, 29, P(&found));
    PageSetPageAttribute(page_, 293, reinterpret_cast<PAGEVALUE>(+[](PAGEHANDLE object, LONG, PAGEVALUE client) -> LONG {
                           if (PageGetObjectKind(object) != PAGE_KIND_LINE) return 0;
                           *reinterpret_cast<PAGEHANDLE*>(client) = object;
                           return 1;
                         }));
    // The address set above is that of a local variable, so it must not stay on the page after the
    // return.
    PageSetPageAttribute(page_, 29, 0);
    return found;
  }
  // Stores the recorded text in the notebook as a macro entry under the given name, then runs that
  // entry. The assertions leave this helper but not the calling test, which goes on to its own
  // checks; the streamed message and text then show why the run failed.
  void Play(const std::string& text, const char* name) {
    ASSERT_TRUE(SaveRecordedMacroText(text, false, doc_, name));
    MacroRunOptions options;
    options.application = application_;
    options.typeLibraryFolder = std::filesystem::path(VENNORA_TYPELIB_FILE).parent_path().string();
    ASSERT_TRUE(RunMacroEntry(doc_->FindEntry(name), doc_, options)) << LastMacroRunMessage() << "\n" << text;
  }

  // scope_ is built from ui_, so ui_ has to be declared first: members are constructed in this
  // order and destroyed in the reverse one.
  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  std::unique_ptr<ItemTemplates> pages_;
  KNotebookDoc* doc_ = nullptr;
  Var items_, item_;
  KPageClientItemView* view_ = nullptr;
  PAGEHANDLE page_ = 0, graph_ = 0;
};

// Changes to a plot, an axis and the graph's title, and to a selected line,
// recorded, undone, and made again by the macro.
TEST_F(PropPlayback, RecordedChangesPlayBack) {
  const PAGEHANDLE plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 583, 0));
  const PAGEHANDLE axis = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 584, 0));
  PAGEHANDLE line = PageCreateChildObject(page_, PAGE_KIND_LINE);
  LONG a[2] = {0, 0}, b[2] = {1000, 1000};
  PageSetObjectAttribute(line, 1547, P(a));
  PageSetObjectAttribute(line, 1548, P(b));
  PageSetGraphAttribute(graph_, 588, axis);
  // The undo state is saved after the line is made and the axis chosen, and before the dialogs
  // run. Undoing then takes back the dialogs' changes but leaves the line for FirstLine to find.
  SendMessageA(Window(), PM_SAVEUNDO, 0, reinterpret_cast<LPARAM>("Properties"));

  CRecorder recorder;
  recorder.m_bRecording = 1;
  KPropRecorder r(&recorder);
  ui_.Dialog("Graph Properties").Set(4615, "Hexagon").Set(4612, "Dash").Page(1).Check(4632, false).Set(4633, "-3")
      .Check(4641, true).Page(2).Set(4660, "Played back").Press(IDOK);
  PropGraphProperties(view_, Window(), 0x8005, 0, &r);
  PageSetPageAttribute(page_, 407, 0);
  PageSetPageAttribute(page_, 282, line);
  ui_.Dialog("Object Properties").Set(4670, "Red").Set(4671, "0.05").Press(IDOK);
  PropObjectProperties(page_, view_, Window(), 2, &r);
  const std::string text = recorder.m_strText;
  // Checks that the dialogs really changed the objects; otherwise the later checks would say
  // nothing about the macro.
  ASSERT_EQ(Attr(plot, 1794), 8) << text;
  ASSERT_EQ(Attr(line, 1542), 0x0000FF);

  // Back as it was; the line stays selected, as it was when recorded.
  SendMessageA(Window(), PM_UNDO, 0, 0);
  // Graph, plot and axis are fetched again after the undo, and the handles from before it are not
  // used for the checks below.
  graph_ = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 283, 0));
  const PAGEHANDLE plotNow = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 583, 0));
  const PAGEHANDLE axisNow = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 584, 0));
  ASSERT_NE(Attr(plotNow, 1794), 8);
  PageSetPageAttribute(page_, 407, 0);
  PageSetPageAttribute(page_, 282, FirstLine());
  Play(text, "Recorded");

  EXPECT_EQ(Attr(plotNow, 1794), 8);
  EXPECT_EQ(Attr(plotNow, 1538), 3);
  double from = 0;
  PageGetObjectAttribute(axisNow, 1030, P(&from));
  EXPECT_EQ(from, -3);
  EXPECT_EQ(Attr(axisNow, 1027) & 0x400000, 0);
  // Attribute 1034 is set to 4 for this one read of 1538 and to 1 afterwards, so the axis is not
  // left with the setting the check needed.
  PageSetObjectAttribute(axisNow, 1034, 4);
  EXPECT_EQ(Attr(axisNow, 1538), 2);
  PageSetObjectAttribute(axisNow, 1034, 1);
  char title[PAGE_TEXT_CHARS] = "";
  PageGetObjectAttribute(static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 594, 0)), 1280, P(title));
  EXPECT_STREQ(title, "Played back");
  // The line is read through the current selection because its handle from before the undo is not
  // relied on. Red is 0x0000FF since a COLORREF keeps red in its low byte, and the 0.05 typed as a
  // width reads back as 50, in thousandths of an inch.
  const auto selected = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 282, 0));
  ASSERT_EQ(PageGetObjectKind(selected), PAGE_KIND_LINE);
  EXPECT_EQ(Attr(selected, 1542), 0x0000FF);
  EXPECT_EQ(Attr(selected, 1537), 50);
}

// An alignment of the graph, a box and a line, recorded, undone, and made
// again by the macro.
TEST_F(PropPlayback, RecordedAlignmentPlaysBack) {
  PAGEHANDLE line = PageCreateChildObject(page_, PAGE_KIND_LINE);
  LONG a[2] = {500, -4000}, b[2] = {1500, -4500};
  PageSetObjectAttribute(line, 1547, P(a));
  PageSetObjectAttribute(line, 1548, P(b));
  PAGEHANDLE box = PageCreateChildObject(page_, PAGE_KIND_SOLID);
  RECT r{2000, -1000, 3000, -2000};
  PageSetObjectAttribute(box, 11, P(&r));
  SendMessageA(Window(), PM_SAVEUNDO, 0, reinterpret_cast<LPARAM>("Aligning Objects"));
  PageSetPageAttribute(page_, 308, 0);

  CRecorder recorder;
  recorder.m_bRecording = 1;
  KPropRecorder rec(&recorder);
  ui_.Dialog("Align").Set(4721, "Right edges").Set(4723, "The page").Press(IDOK);
  PropAlignObjects(view_, Window(), 0, &rec);
  const std::string text = recorder.m_strText;
  // The dump of the whole page is the reference for the playback, so the graph and the line are
  // compared along with the box without separate checks for each.
  const std::string aligned = PageDumpText(page_);
  PageGetObjectAttribute(box, 11, P(&r));
  // Half of the 8.5 in paper width is 4.25 in, and the origin is at the paper's centre, so its
  // right edge lies at 4250. The box, whose right side was at 3000, has moved by 1250.
  ASSERT_EQ(r.right, 4250) << text;

  SendMessageA(Window(), PM_UNDO, 0, 0);
  PageSetPageAttribute(page_, 308, 0);  // selected as when recorded
  ASSERT_NE(PageDumpText(page_), aligned);
  Play(text, "Aligned");
  EXPECT_EQ(PageDumpText(page_), aligned) << text;
}

// Regression lines set on the plot, recorded, undone, and set again by the
// macro.
TEST_F(PropPlayback, RecordedRegressionPlaysBack) {
  SendMessageA(Window(), PM_SAVEUNDO, 0, reinterpret_cast<LPARAM>("Linear Regression"));
  CRecorder recorder;
  recorder.m_bRecording = 1;
  KPropRecorder rec(&recorder);
  ui_.Dialog("Linear Regression").Check(4732, true).Check(4736, true)
      .Set(4737, "One line through all the plot's points").Set(4733, "0.5").Set(4734, "2").Press(IDOK);
  PropFunctionProperties(view_, Window(), 0, &rec);
  const std::string text = recorder.m_strText;
  // Both lambdas look the plot up again through graph_ at each call, so they follow the new handle
  // once graph_ is refreshed after the undo.
  auto plot = [&] { return static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 583, 0)); };
  auto to = [&] {
    double d = 0;
    PageGetObjectAttribute(plot(), 2566, P(&d));
    return d;
  };
  // The three bits make 0x58. The whole value is compared, so a missing bit and an extra one both
  // fail.
  const LONG drawn = 0x8 | 0x10 | 0x40;
  ASSERT_EQ(Attr(plot(), 794), drawn) << text;
  ASSERT_EQ(to(), 2.0);

  SendMessageA(Window(), PM_UNDO, 0, 0);
  graph_ = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 283, 0));
  ASSERT_EQ(Attr(plot(), 794), 0);
  Play(text, "Regression");
  EXPECT_EQ(Attr(plot(), 794), drawn) << text;
  EXPECT_EQ(to(), 2.0);
}

}  // namespace
