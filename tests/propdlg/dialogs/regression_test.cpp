// The Linear Regression dialog: what it sets on the plot it opens on, what
// a recording gets, Cancel, and graphs it does not open on.
#include <gtest/gtest.h>

#include <string>

#include "engines/page/page.h"
#include "engines/propdlg/propdlg.h"
#include "platform/afx/afxdlgs.h"
#include "platform/core/uidriver.h"

namespace {

PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

HWND PageOf(HWND sheet) {
  auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandle(sheet));
  return s && s->GetActivePage() ? s->GetActivePage()->m_hWnd : nullptr;
}

std::string Text(HWND sheet, int id) {
  char text[64] = "";
  GetDlgItemTextA(PageOf(sheet), id, text, sizeof text);
  return text;
}

class Lines : public PropRecorder {
 public:
  bool IsRecording() override { return true; }
  void Statement(const std::string& s) override { text += s + "\n"; }
  std::string DeclareObject(const std::string& name) override {
    text += "Dim " + name + " As Object\n";
    return name;
  }
  std::string DeclareArray(const std::string& name, LONG) override { return name; }
  std::string text;
};

class Regression : public ::testing::Test {
 protected:
  void Make(LONG graphType) {
    window_ = PageCreateWindow(nullptr, "Graph Page 1", 0, 0, 400, 300, nullptr, 0);
    ASSERT_NE(window_, nullptr);
    page_ = static_cast<PAGEHANDLE>(SendMessageA(window_, PM_GETPAGE, 0, 0));
    PageSetPageAttribute(page_, 277, (1 << 16) | graphType);
    graph_ = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 283, 0));
    plot_ = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 583, 0));
    ASSERT_NE(plot_, 0u);
  }
  void TearDown() override {
    if (window_) PageDestroyWindow(window_);
  }
  double Double(LONG id) {
    double d = -1;
    PageGetObjectAttribute(plot_, id, P(&d));
    return d;
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  HWND window_ = nullptr;
  PAGEHANDLE page_ = 0, graph_ = 0, plot_ = 0;
};

bool Checked(HWND sheet, int id) { return IsDlgButtonChecked(PageOf(sheet), id) == BST_CHECKED; }

// OK sets the lines and their range on the plot, recorded on the plot of
// the current graph; Cancel changes nothing.
TEST_F(Regression, SetsTheLinesOfThePlotAndRecordsIt) {
  Make(1);
  const std::string before = PageDumpText(page_);
  ui_.Dialog("Linear Regression").Check(4732, true).Set(4733, "1").Set(4734, "5").Press(IDCANCEL);
  PropFunctionProperties(nullptr, window_, 0, nullptr);
  EXPECT_EQ(PageDumpText(page_), before);

  Lines rec;
  ui_.Dialog("Linear Regression").Call([](HWND sheet) {
    EXPECT_EQ(Text(sheet, 4731), "Plot 1");
    EXPECT_FALSE(Checked(sheet, 4732) || Checked(sheet, 4735) || Checked(sheet, 4736));
    EXPECT_EQ(Text(sheet, 4737), "One line through each curve");
    for (int id : {4733, 4737}) {
      ASSERT_NE(GetDlgItem(PageOf(sheet), id), nullptr);
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(PageOf(sheet), id)));
    }
  }).Check(4732, true).Check(4735, true).Set(4737, "One line through all the plot's points").Set(4733, "1")
      .Set(4734, "5").Press(IDOK);
  PropFunctionProperties(nullptr, window_, 0, &rec);
  EXPECT_EQ(PageGetObjectAttribute(plot_, 794, 0), 0x10 | 0x20 | 0x8);
  EXPECT_EQ(Double(2565), 1.0);
  EXPECT_EQ(Double(2566), 5.0);
  EXPECT_EQ(rec.text,
            "Dim CurrentGraph As Object\n"
            "Set CurrentGraph = ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_GRAPH)\n"
            "CurrentGraph.Plots(0).SetAttribute(794, 16)\n"
            "CurrentGraph.Plots(0).SetAttribute(794, 48)\n"
            "CurrentGraph.Plots(0).SetAttribute(794, 56)\n"
            "CurrentGraph.Plots(0).SetAttribute(2565, 1)\n"
            "CurrentGraph.Plots(0).SetAttribute(2566, 5)\n");

  // Opened again, it shows what the plot draws.
  ui_.Dialog("Linear Regression").Call([](HWND sheet) {
    EXPECT_TRUE(Checked(sheet, 4732) && Checked(sheet, 4735));
    EXPECT_FALSE(Checked(sheet, 4736));
    EXPECT_EQ(Text(sheet, 4737), "One line through all the plot's points");
    EXPECT_EQ(Text(sheet, 4734), "5");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(PageOf(sheet), 4733)));
  }).Check(4732, false).Check(4735, false).Press(IDOK);
  PropFunctionProperties(nullptr, window_, 0, nullptr);
  EXPECT_EQ(PageGetObjectAttribute(plot_, 794, 0), 0x8);
}

// The lines a regression graph style draws (its word 794, with bits the
// dialog keeps as they are), and the one line through all points that an
// older page draws through its function kind (2561), show as drawn; a
// change keeps the rest of the word and moves an older line into it.
TEST_F(Regression, ShowsAndChangesTheLinesThePlotDraws) {
  const struct Case {
    LONG word, kind;
    bool line, confidence, prediction;
    const char* fit;
    int uncheck;  // the control the user unchecks
    LONG wordAfter;
  } cases[] = {
      {77844, 0, true, false, false, "One line through each curve", 4732, 77844 & ~0x10},
      {77848, 0, true, false, false, "One line through all the plot's points", 4732, 77848 & ~0x10},
      {0x10 | 0x20 | 0x40, 0, true, true, true, "One line through each curve", 4735, 0x10 | 0x40},
      {0, 2, true, true, true, "One line through all the plot's points", 4736, 0x8 | 0x10 | 0x20},
      {0x4 | 0x10, 1, true, false, false, "One line through all the plot's points", 4732, 0x8},
  };
  Make(1);
  for (const Case& c : cases) {
    PageSetObjectAttribute(plot_, 794, c.word);
    PageSetObjectAttribute(plot_, 2561, c.kind);
    ui_.Dialog("Linear Regression").Call([&](HWND sheet) {
      EXPECT_EQ(Checked(sheet, 4732), c.line) << c.word;
      EXPECT_EQ(Checked(sheet, 4735), c.confidence) << c.word;
      EXPECT_EQ(Checked(sheet, 4736), c.prediction) << c.word;
      EXPECT_EQ(Text(sheet, 4737), c.fit) << c.word;
    }).Check(c.uncheck, false).Press(IDOK);
    PropFunctionProperties(nullptr, window_, 1, nullptr);
    EXPECT_EQ(PageGetObjectAttribute(plot_, 794, 0), c.wordAfter) << c.word;
    EXPECT_EQ(PageGetObjectAttribute(plot_, 2561, 0), 0) << c.word;
  }
}

// A 3-D graph draws no regression line: nothing opens.
TEST_F(Regression, NotOnThreeDimensionalGraphs) {
  Make(2);
  PropFunctionProperties(nullptr, window_, 0, nullptr);
  EXPECT_TRUE(ui_.dialogs().empty());
}

}  // namespace
