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

// OK sets the line and its range on the plot, recorded on the plot of the
// current graph; Cancel changes nothing.
TEST_F(Regression, SetsTheLineOfThePlotAndRecordsIt) {
  Make(1);
  const std::string before = PageDumpText(page_);
  ui_.Dialog("Linear Regression").Set(4732, "Regression line with 95% bands").Set(4733, "1").Set(4734, "5")
      .Press(IDCANCEL);
  PropFunctionProperties(nullptr, window_, 0, nullptr);
  EXPECT_EQ(PageDumpText(page_), before);

  Lines rec;
  ui_.Dialog("Linear Regression").Call([](HWND sheet) {
    EXPECT_EQ(Text(sheet, 4731), "Plot 1");
    EXPECT_EQ(Text(sheet, 4732), "No regression line");
    ASSERT_NE(GetDlgItem(PageOf(sheet), 4733), nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(PageOf(sheet), 4733)));
  }).Set(4732, "Regression line with 95% bands").Set(4733, "1").Set(4734, "5").Press(IDOK);
  PropFunctionProperties(nullptr, window_, 0, &rec);
  EXPECT_EQ(PageGetObjectAttribute(plot_, 2561, 0), 2);
  EXPECT_EQ(Double(2565), 1.0);
  EXPECT_EQ(Double(2566), 5.0);
  EXPECT_EQ(rec.text,
            "Dim CurrentGraph As Object\n"
            "Set CurrentGraph = ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_GRAPH)\n"
            "CurrentGraph.Plots(0).SetAttribute(2561, 2)\n"
            "CurrentGraph.Plots(0).SetAttribute(2565, 1)\n"
            "CurrentGraph.Plots(0).SetAttribute(2566, 5)\n");

  // Opened again, it shows what the plot draws.
  ui_.Dialog("Linear Regression").Call([](HWND sheet) {
    EXPECT_EQ(Text(sheet, 4732), "Regression line with 95% bands");
    EXPECT_EQ(Text(sheet, 4734), "5");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(PageOf(sheet), 4733)));
  }).Set(4732, "No regression line").Press(IDOK);
  PropFunctionProperties(nullptr, window_, 0, nullptr);
  EXPECT_EQ(PageGetObjectAttribute(plot_, 2561, 0), 0);
}

// A 3-D graph draws no regression line: nothing opens.
TEST_F(Regression, NotOnThreeDimensionalGraphs) {
  Make(2);
  PropFunctionProperties(nullptr, window_, 0, nullptr);
  EXPECT_TRUE(ui_.dialogs().empty());
}

}  // namespace
