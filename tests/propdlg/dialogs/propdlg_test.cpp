// The property dialogs driven as a user would: values shown, changes made
// on OK and Apply and not on Cancel, one undo step, bad input refused, the
// statements a recording gets, and which pages can open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/page/page.h"
#include "engines/propdlg/propdlg.h"
#include "platform/afx/afxdlgs.h"
#include "platform/core/uidriver.h"
#include "tests/propdlg/dialogs/graph_page_fixture.h"

namespace {

PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

class ListRecorder : public PropRecorder {
 public:
  bool IsRecording() override { return true; }
  void Statement(const std::string& s) override { lines.push_back(s); }
  std::string DeclareObject(const std::string& name) override {
    if (!declared) lines.push_back("Dim " + name + " As Object");
    declared = true;
    return name;
  }
  std::string DeclareArray(const std::string& name, LONG upper) override {
    lines.push_back("Redim " + name + "(" + std::to_string(upper) + ")");
    return name;
  }
  std::string Text() const {
    std::string all;
    for (const std::string& s : lines) all += s + "\n";
    return all;
  }
  std::vector<std::string> lines;
  bool declared = false;
};

class PropDialogs : public GraphPageTest {
 protected:
  void SetUp() override {
    GraphPageTest::SetUp();
    if (HasFatalFailure()) return;
    plot_ = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 583, 0));
    ASSERT_NE(plot_, 0u);
    SaveUndo();
  }
  void SaveUndo() { SendMessageA(window_, PM_SAVEUNDO, 0, reinterpret_cast<LPARAM>("Properties")); }
  LONG Attr(PAGEHANDLE h, LONG id) { return static_cast<LONG>(PageGetObjectAttribute(h, id, 0)); }
  PAGEHANDLE Axis(int index) { return static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 584, index)); }
  PAGEHANDLE AddLine() {
    PAGEHANDLE line = PageCreateChildObject(page_, PAGE_KIND_LINE);
    LONG a[2] = {-1000, -3000}, b[2] = {1000, -3500};
    PageSetObjectAttribute(line, 1547, P(a));
    PageSetObjectAttribute(line, 1548, P(b));
    return line;
  }
  PAGEHANDLE AddText(const char* text) {
    PAGEHANDLE t = PageCreateChildObject(page_, PAGE_KIND_TEXT);
    PageSetObjectAttribute(t, 1280, P(text));
    RECT r{-3000, 4000, -1000, 3800};
    PageSetObjectAttribute(t, 11, P(&r));
    return t;
  }
  void Select(PAGEHANDLE h) {
    PageSetPageAttribute(page_, 407, 0);
    PageSetPageAttribute(page_, 282, h);
  }
  std::string ComboText(HWND dialog, int id) {
    char text[128] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }

  PAGEHANDLE plot_ = 0;
  ListRecorder rec_;
};

// The tab code picks the page: symbols open Plots on the plot, an axis tab
// Axes, 0 the Graph page.
TEST_F(PropDialogs, TabCodesOpenTheirPage) {
  struct Row {
    int tab;
    const char* page;
  };
  for (const Row& r : {Row{0x8005, "Plots"}, Row{0x8002, "Plots"}, Row{0x8101, "Axes"}, Row{0x800E, "Axes"},
                       Row{0, "Graph"}, Row{0x8000, "Graph"}}) {
    std::string shown;
    ui_.Dialog("Graph Properties").Call([&](HWND sheet) {
      auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandle(sheet));
      ASSERT_NE(s, nullptr);
      shown = s->GetActivePage()->m_strCaption.GetString();
      if (shown.empty()) {
        char text[64] = "";
        GetWindowTextA(s->GetActivePage()->m_hWnd, text, sizeof text);
        shown = text;
      }
    }).Press(IDCANCEL);
    EXPECT_EQ(PropGraphProperties(nullptr, window_, r.tab, 0, nullptr), 0);
    EXPECT_EQ(shown, r.page) << std::hex << r.tab;
  }
}

// OK writes the plot's new look, recorded on the plot of the current
// graph; undo brings the old one back in one step.
TEST_F(PropDialogs, PlotChangesApplyRecordAndUndoAsOneStep) {
  PageSetObjectAttribute(plot_, 1554, 0);
  PageSetObjectAttribute(plot_, 1796, 0);
  const LONG symbol = Attr(plot_, 1794), line = Attr(plot_, 1538);
  ui_.Dialog("Graph Properties").Set(4615, "Square").Set(4612, "Dotted").Set(4614, "0.02").Set(4617, "Red").Press(IDOK);
  EXPECT_EQ(PropGraphProperties(nullptr, window_, 0x8005, 0, &rec_), 0);
  EXPECT_EQ(Attr(plot_, 1794), 2);
  EXPECT_EQ(Attr(plot_, 1538), 4);
  EXPECT_EQ(Attr(plot_, 1537), 20);
  EXPECT_EQ(Attr(plot_, 1802), 0x0000FF);
  EXPECT_EQ(rec_.Text(),
            "Dim CurrentGraph As Object\n"
            "Set CurrentGraph = ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_GRAPH)\n"
            "CurrentGraph.Plots(0).SetAttribute(1538, 4)\n"
            "CurrentGraph.Plots(0).SetAttribute(1537, 20)\n"
            "CurrentGraph.Plots(0).SetAttribute(1794, 2)\n"
            "CurrentGraph.Plots(0).SetAttribute(1802, 255)\n");
  SendMessageA(window_, PM_UNDO, 0, 0);
  plot_ = static_cast<PAGEHANDLE>(PageGetGraphAttribute(static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 283, 0)), 583, 0));
  EXPECT_EQ(Attr(plot_, 1794), symbol);
  EXPECT_EQ(Attr(plot_, 1538), line);
}

// Cancel leaves the page as it was, whatever was changed in the dialog;
// showing an axis's grid lines and line gives its sides no line objects.
TEST_F(PropDialogs, CancelChangesNothing) {
  PAGEHANDLE line = AddLine();
  const std::string before = PageDumpText(page_);
  ui_.Dialog("Graph Properties").Set(4615, "Star").Set(4619, "Blue").Page(2).Set(4660, "A title").Check(4661, true)
      .Set(4664, "Yellow").Press(IDCANCEL);
  PropGraphProperties(nullptr, window_, 0x8005, 0, &rec_);
  Select(line);
  const std::string selected = PageDumpText(page_);
  ui_.Dialog("Object Properties").Set(4670, "Green").Set(4673, "Arrow").Press(IDCANCEL);
  PropObjectProperties(page_, nullptr, window_, 2, &rec_);
  EXPECT_EQ(PageDumpText(page_), selected);
  PageSetPageAttribute(page_, 407, 0);
  EXPECT_EQ(PageDumpText(page_), before);

  const PAGEHANDLE x = Axis(0);
  const std::string axes = PageDumpText(page_);
  ui_.Dialog("Graph Properties").Set(4631, "Common log").Check(4641, true).Check(4632, false).Set(4633, "3")
      .Press(IDCANCEL);
  PropGraphProperties(nullptr, window_, 0x8101, 0, &rec_);
  EXPECT_EQ(PageDumpText(page_), axes);
  EXPECT_EQ(Attr(x, 1025), 1);
  EXPECT_EQ(Attr(x, 1027) & 0x400000, 0x400000);
  EXPECT_EQ(Attr(x, 1034), 1);
  PageSetObjectAttribute(x, 1034, 4);
  EXPECT_LT(Attr(x, 1538), 2);
  PageSetObjectAttribute(x, 1034, 1);
  EXPECT_TRUE(rec_.lines.empty());
}

// An axis: a fixed range, grid lines, no minor ticks, a title, all on the
// axis chosen; the side the axis answers is the one it had.
TEST_F(PropDialogs, AxisRangeGridAndTitle) {
  const PAGEHANDLE y = Axis(1);
  ASSERT_NE(y, 0u);
  PageSetGraphAttribute(graph_, 588, y);
  ui_.Dialog("Graph Properties")
      .Check(4632, false).Set(4633, "-5").Check(4634, false).Set(4635, "25")
      .Check(4641, true).Check(4638, false).Set(4644, "Height (m)").Press(IDOK);
  PropGraphProperties(nullptr, window_, 0x8101, 0, &rec_);
  double from = 0, to = 0;
  PageGetObjectAttribute(y, 1030, P(&from));
  PageGetObjectAttribute(y, 1031, P(&to));
  EXPECT_EQ(from, -5);
  EXPECT_EQ(to, 25);
  EXPECT_EQ(Attr(y, 1027) & 0xC00000, 0);
  EXPECT_EQ((Attr(y, 1040) | Attr(y, 1041)) & 0x20, 0);
  EXPECT_EQ(Attr(y, 1034), 1);
  PageSetObjectAttribute(y, 1034, 4);
  EXPECT_EQ(Attr(y, 1538), 2);
  PageSetObjectAttribute(y, 1034, 1);
  char title[PAGE_TEXT_CHARS] = "";
  PageGetObjectAttribute(y, 1024, P(title));
  EXPECT_STREQ(title, "Height (m)");
  const std::string text = rec_.Text();
  EXPECT_NE(text.find("CurrentGraph.Axes(1).SetAttribute(1030, -5)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("CurrentGraph.Axes(1).SetAttribute(1034, 4)\nCurrentGraph.Axes(1).SetAttribute(1538, 2)\n"
                      "CurrentGraph.Axes(1).SetAttribute(1034, 1)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("SetAttribute(1024, \"Height (m)\")"), std::string::npos) << text;
}

// Input a field cannot take is refused with a message and nothing changes;
// the dialog stays open.
TEST_F(PropDialogs, BadInputIsRefused) {
  const LONG thickness = Attr(plot_, 1537);
  bool stillOpen = false;
  ui_.Dialog("Graph Properties").Set(4614, "thick").Press(IDOK).Call([&](HWND d) { stillOpen = IsWindow(d); }).Press(IDCANCEL);
  PropGraphProperties(nullptr, window_, 0x8006, 0, &rec_);
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Enter a length of 0 or more, such as 0.5 mm.");
  EXPECT_EQ(Attr(plot_, 1537), thickness);
}

// Apply writes at once and Cancel becomes Close; the plot chooser keeps
// what was changed for each plot until then.
TEST_F(PropDialogs, ApplyWritesAtOnceForEachPlotChanged) {
  PageSetGraphAttribute(graph_, 582, 1);
  const PAGEHANDLE second = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 583, 1));
  ASSERT_NE(second, 0u);
  PageSetGraphAttribute(graph_, 587, plot_);
  LONG afterApply = -1;
  ui_.Dialog("Graph Properties")
      .Set(4613, "Green")
      .Set(4610, "#1")
      .Set(4613, "Magenta")
      .Press(ID_APPLY_NOW)
      .Call([&](HWND) { afterApply = Attr(second, 1542); })
      .Press(IDCANCEL);
  PropGraphProperties(nullptr, window_, 0x8006, 0, &rec_);
  EXPECT_EQ(afterApply, 0xFF00FF);
  EXPECT_EQ(Attr(plot_, 1542), 0x00FF00);
  EXPECT_EQ(Attr(second, 1542), 0xFF00FF);
}

// The plot's fill colour shows "Incrementing" when its curves are drawn in
// stepping colours, and the colour when they are drawn in it: a fill of
// none steps only under a stepping or colour scheme. "Incrementing" writes
// the stepping scheme, a colour writes the colour with no repeat.
TEST_F(PropDialogs, FillColourShowsAndWritesWhatIsDrawn) {
  constexpr LONG kNone = static_cast<LONG>(PAGE_COLOR_NONE);
  struct Case {
    LONG color, repeat;
    const char* shown;
    const char* chosen;
    LONG colorAfter, repeatAfter;
  } cases[] = {
      {0xC0C0C0, 2, "Incrementing", "Blue", 0xFF0000, 0},
      {0, 0xF101, "Incrementing", nullptr, 0, 0xF101},
      {kNone, 1, "None", "Incrementing", kNone, 0xF101},
      {kNone, 2, "None", "Red", 0x0000FF, 0},
      {kNone, 0x80001, "Incrementing", nullptr, kNone, 0x80001},
      {0x00FF00, 0, "Green", "Incrementing", 0x00FF00, 0xF101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + " " + std::to_string(c.repeat));
    PageSetObjectAttribute(plot_, 2051, c.color);
    PageSetObjectAttribute(plot_, 2056, c.repeat);
    std::string shown;
    auto& dialog = ui_.Dialog("Graph Properties").Call([&](HWND sheet) {
      HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, WM_USER + 118, 0, 0));
      shown = ComboText(page, 4619);
    });
    if (c.chosen) dialog.Set(4619, c.chosen);
    dialog.Press(IDOK);
    PropGraphProperties(nullptr, window_, 0x8005, 0, nullptr);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(Attr(plot_, 2051), c.colorAfter);
    EXPECT_EQ(Attr(plot_, 2056), c.repeatAfter);
  }
}

// The Graph Wizard button answers 100 after what was changed is applied.
TEST_F(PropDialogs, WizardButtonAsksForTheGraphWizard) {
  ui_.Dialog("Graph Properties").Set(4615, "Diamond").Call([](HWND sheet) {
    HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, WM_USER + 118, 0, 0));
    SendMessageA(GetDlgItem(page, 4611), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(PropGraphProperties(nullptr, window_, 0x8002, 0, nullptr), kPropAskGraphWizard);
  EXPECT_EQ(Attr(plot_, 1794), 5);
}

// The graph's title is made when it has none (a graph read from a page
// without one); the legend comes and goes.
TEST_F(PropDialogs, GraphTitleAndLegend) {
  ASSERT_EQ(PageGetGraphAttribute(graph_, 596, 0), 0);
  const auto made = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 594, 0));
  ASSERT_NE(made, 0u) << "a new graph has its title";
  PageSetGraphAttribute(graph_, 594, 0);
  PageDeleteObject(made);
  ui_.Dialog("Graph Properties").Set(4660, "Growth").Check(4661, true).Check(4662, false).Set(4663, "In a row").Press(IDOK);
  PropGraphProperties(nullptr, window_, 0, 0, &rec_);
  auto title = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 594, 0));
  ASSERT_NE(title, 0u);
  char text[PAGE_TEXT_CHARS] = "";
  PageGetObjectAttribute(title, 1280, P(text));
  EXPECT_STREQ(text, "Growth");
  auto legend = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 596, 0));
  ASSERT_NE(legend, 0u);
  EXPECT_EQ(Attr(legend, 1315), 0);
  EXPECT_EQ(Attr(legend, 1336), 1);
  // A macro cannot make a graph's title: only a change to one it has is recorded.
  EXPECT_EQ(rec_.Text().find("NameObject"), std::string::npos) << rec_.Text();

  ui_.Dialog("Graph Properties").Check(4661, false).Set(4660, "Growth rate").Press(IDOK);
  PropGraphProperties(nullptr, window_, 0, 0, &rec_);
  EXPECT_EQ(PageGetGraphAttribute(graph_, 596, 0), 0);
  EXPECT_NE(rec_.Text().find("CurrentGraph.NameObject.SetAttribute(1280, \"Growth rate\")"), std::string::npos) << rec_.Text();
}

// A line's colour, type and arrow; a box's fill; the statements name the
// selected objects.
TEST_F(PropDialogs, LineAndSolidObjects) {
  PAGEHANDLE line = AddLine();
  Select(line);
  ui_.Dialog("Object Properties").Set(4670, "Blue").Set(4672, "Dash").Set(4673, "Arrow").Press(IDOK);
  PropObjectProperties(page_, nullptr, window_, 2, &rec_);
  EXPECT_EQ(Attr(line, 1542), 0xFF0000);
  EXPECT_EQ(Attr(line, 1538), 3);
  EXPECT_EQ(Attr(line, 1544), 2);
  EXPECT_EQ(rec_.Text(),
            "ActiveDocument.CurrentPageItem.SetSelectedObjectsAttribute(1542, 16711680)\n"
            "ActiveDocument.CurrentPageItem.SetSelectedObjectsAttribute(1538, 3)\n"
            "ActiveDocument.CurrentPageItem.SetSelectedObjectsAttribute(1544, 2)\n");

  PAGEHANDLE box = PageCreateChildObject(page_, PAGE_KIND_SOLID);
  RECT r{1000, -3000, 2000, -4000};
  PageSetObjectAttribute(box, 11, P(&r));
  Select(box);
  ui_.Dialog("Object Properties").Set(4680, "Yellow").Set(4681, "Grid").Page(1).Set(4692, "2").Press(IDOK);
  PropObjectProperties(page_, nullptr, window_, 1, nullptr);
  EXPECT_EQ(Attr(box, 2051), 0x00FFFF);
  EXPECT_EQ(Attr(box, 2049), 6);
  RECT now{};
  PageGetObjectAttribute(box, 11, P(&now));
  EXPECT_EQ(now.right - now.left, 2000);
  EXPECT_EQ(now.left, 1000);
}

// A text's words and format; a legend keeps its entries and edits only
// its format.
TEST_F(PropDialogs, TextPropertiesAndLegends) {
  PAGEHANDLE text = AddText("Before");
  Select(text);
  ui_.Dialog("Text Properties").Set(4700, "After").Set(4702, "18").Check(4703, true).Set(4706, "Red")
      .Set(4708, "Center").Set(4707, "90").Press(IDOK);
  const LONG block[3] = {12, static_cast<LONG>(text), 0};
  PropTextProperties(nullptr, window_, 3, block, &rec_);
  char words[PAGE_TEXT_CHARS] = "";
  PageGetObjectAttribute(text, 1280, P(words));
  EXPECT_STREQ(words, "After");
  EXPECT_EQ(Attr(text, 1283), 250);
  EXPECT_EQ(Attr(text, 1298) & 1, 1);
  EXPECT_EQ(Attr(text, 1286), 0x0000FF);
  EXPECT_EQ(Attr(text, 1284), 1);
  EXPECT_EQ(Attr(text, 1293), 900);
  EXPECT_NE(rec_.Text().find("SetSelectedObjectsAttribute(1280, \"After\")"), std::string::npos) << rec_.Text();

  PAGEHANDLE legend = PageCreateChildObject(graph_, PAGE_KIND_TEXT);
  PageSetObjectAttribute(legend, 1312, graph_);
  bool textShown = true;
  ui_.Dialog("Legend Properties").Call([&](HWND d) { textShown = IsWindowEnabled(GetDlgItem(GetActiveWindow(), 4700)); })
      .Check(4704, true).Press(IDOK);
  const LONG legendBlock[3] = {12, static_cast<LONG>(legend), static_cast<LONG>(graph_)};
  PropTextProperties(nullptr, window_, 16, legendBlock, nullptr);
  EXPECT_FALSE(textShown);
  EXPECT_EQ(Attr(legend, 1298) & 2, 2);
}

// A text's lines show on lines of their own in the dialog's edit, whether
// the page breaks them at "\n" (as the text tool types them) or at "\r\n";
// the words come back with the text's own breaks, unchanged when untouched.
TEST_F(PropDialogs, TextLinesShowAsLinesAndKeepTheirBreaks) {
  struct Case {
    const char* stored;
    const char* shown;
    const char* typed;  // nullptr: left as shown
    const char* after;
  } cases[] = {
      {"Fig. 1\nline two", "Fig. 1\r\nline two", nullptr, "Fig. 1\nline two"},
      {"Fig. 1\nline two", "Fig. 1\r\nline two", "Fig. 2\r\nline two", "Fig. 2\nline two"},
      {"One line", "One line", "One\r\ntwo", "One\ntwo"},
      {"Fig. 1\r\nline two", "Fig. 1\r\nline two", nullptr, "Fig. 1\r\nline two"},
      {"Fig. 1\r\nline two", "Fig. 1\r\nline two", "Fig. 3\r\nline two", "Fig. 3\r\nline two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    PAGEHANDLE text = AddText(c.stored);
    std::string shown;
    auto& script = ui_.Dialog("Edit Text").Call([&](HWND sheet) {
      auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandle(sheet));
      ASSERT_TRUE(s && s->GetActivePage());
      char words[PAGE_TEXT_CHARS] = "";
      GetDlgItemTextA(s->GetActivePage()->m_hWnd, 4700, words, sizeof words);
      shown = words;
    });
    if (c.typed) script.Set(4700, c.typed);
    script.Press(IDOK);
    PropEditText(window_, text, 1, nullptr);
    EXPECT_EQ(shown, c.shown);
    char words[PAGE_TEXT_CHARS] = "";
    PageGetObjectAttribute(text, 1280, P(words));
    EXPECT_STREQ(words, c.after);
  }
}

// Edit Text changes the words only; Text Options formats every selected text.
TEST_F(PropDialogs, EditTextAndTextOptions) {
  PAGEHANDLE a = AddText("One"), b = AddText("Two");
  ui_.Dialog("Edit Text").Set(4700, "Uno").Press(IDOK);
  PropEditText(window_, a, 1, nullptr);
  char words[PAGE_TEXT_CHARS] = "";
  PageGetObjectAttribute(a, 1280, P(words));
  EXPECT_STREQ(words, "Uno");

  PageSetPageAttribute(page_, 308, 0);
  ui_.Dialog("Text Properties").Check(4705, true).Press(IDOK);
  PropTextOptions(window_, nullptr);
  EXPECT_EQ(Attr(a, 1298) & 4, 4);
  EXPECT_EQ(Attr(b, 1298) & 4, 4);
  PageGetObjectAttribute(b, 1280, P(words));
  EXPECT_STREQ(words, "Two");
}

// The availability queries answer what the selection has.
TEST_F(PropDialogs, AvailabilityFollowsTheSelection) {
  PAGEHANDLE line = AddLine();
  PageSetPageAttribute(page_, 407, 0);
  EXPECT_TRUE(PropHasGraphPropertyPage(nullptr, window_, 0x8000, 0));
  EXPECT_TRUE(PropHasGraphPropertyPage(nullptr, window_, 0x8005, 0));
  EXPECT_TRUE(PropHasGraphPropertyPage(nullptr, window_, 0x8101, 0));
  EXPECT_FALSE(PropHasObjectPropertyPage(page_, 2, nullptr));
  Select(line);
  EXPECT_TRUE(PropHasObjectPropertyPage(page_, 2, nullptr));
  EXPECT_FALSE(PropHasObjectPropertyPage(page_, 1, nullptr));
  EXPECT_FALSE(PropHasGraphPropertyPage(nullptr, nullptr, 0x8000, 0));
  PageDeleteObject(graph_);
  EXPECT_FALSE(PropHasGraphPropertyPage(nullptr, window_, 0x8000, 0));
}

}  // namespace
