// The Align dialog driven as a user would: each choice lines the selected
// objects up or spreads them, lines and groups move whole, Cancel changes
// nothing, one undo step, and what a recording gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/page/page.h"
#include "engines/propdlg/propdlg.h"
#include "platform/core/uidriver.h"

namespace {

PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

class Lines : public PropRecorder {
 public:
  bool IsRecording() override { return true; }
  void Statement(const std::string& s) override { text += s + "\n"; }
  std::string DeclareObject(const std::string& name) override { return name; }
  std::string DeclareArray(const std::string& name, LONG upper) override {
    text += "Redim " + name + "(" + std::to_string(upper) + ")\n";
    return name;
  }
  std::string text;
};

class Align : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = PageCreateWindow(nullptr, "Graph Page 1", 0, 0, 400, 300, nullptr, 0);
    ASSERT_NE(window_, nullptr);
    page_ = static_cast<PAGEHANDLE>(SendMessageA(window_, PM_GETPAGE, 0, 0));
    a_ = Box({-3000, 3000, -2000, 2000});  // 1000 wide, 1000 high
    b_ = Box({0, 1000, 2000, 500});        // 2000 wide, 500 high
    c_ = Box({2500, -1000, 3000, -3000});  // 500 wide, 2000 high
    SendMessageA(window_, PM_SAVEUNDO, 0, reinterpret_cast<LPARAM>("Aligning Objects"));
  }
  void TearDown() override { PageDestroyWindow(window_); }

  PAGEHANDLE Box(RECT r) {
    PAGEHANDLE h = PageCreateChildObject(page_, PAGE_KIND_SOLID);
    PageSetObjectAttribute(h, 11, P(&r));
    return h;
  }
  static RECT Rect(PAGEHANDLE h) {
    RECT r{};
    PageGetObjectAttribute(h, 11, P(&r));
    return r;
  }
  // Clicks each box with the selection extended.
  void Select(const std::vector<PAGEHANDLE>& boxes) {
    PageSetPageAttribute(page_, 407, 0);
    for (PAGEHANDLE h : boxes) {
      const RECT r = Rect(h);
      LONG at[4] = {(r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, 0};
      at[2] = at[0], at[3] = at[1];
      SendMessageA(window_, PM_SELECTAT, 1, reinterpret_cast<LPARAM>(at));
    }
    ASSERT_EQ(PageGetPageAttribute(page_, 303, 0), static_cast<PAGEVALUE>(boxes.size()));
  }
  void Run(const char* horizontal, const char* vertical, const char* relative, PropRecorder* recorder = nullptr) {
    ui_.Dialog("Align").Set(4721, horizontal).Set(4722, vertical).Set(4723, relative).Press(IDOK);
    PropAlignObjects(nullptr, window_, 0, recorder);
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  HWND window_ = nullptr;
  PAGEHANDLE page_ = 0, a_ = 0, b_ = 0, c_ = 0;
};

// Each choice against the selection's bounds (x -3000..3000, y -3000..3000)
// or the paper (8.5 by 11 inches about the middle): what each box's rectangle
// becomes.
TEST_F(Align, ChoicesPlaceEachObject) {
  struct Row {
    const char *horizontal, *vertical, *relative;
    RECT a, b, c;
  };
  const Row rows[] = {
      {"Left edges", "None", "The selection", {-3000, 3000, -2000, 2000}, {-3000, 1000, -1000, 500}, {-3000, -1000, -2500, -3000}},
      {"Right edges", "None", "The selection", {2000, 3000, 3000, 2000}, {1000, 1000, 3000, 500}, {2500, -1000, 3000, -3000}},
      {"Centers", "None", "The selection", {-500, 3000, 500, 2000}, {-1000, 1000, 1000, 500}, {-250, -1000, 250, -3000}},
      {"None", "Top edges", "The selection", {-3000, 3000, -2000, 2000}, {0, 3000, 2000, 2500}, {2500, 3000, 3000, 1000}},
      {"None", "Bottom edges", "The selection", {-3000, -2000, -2000, -3000}, {0, -2500, 2000, -3000}, {2500, -1000, 3000, -3000}},
      {"None", "Middles", "The selection", {-3000, 500, -2000, -500}, {0, 250, 2000, -250}, {2500, 1000, 3000, -1000}},
      // 6000 wide, 3500 of boxes: two gaps of 1250.
      {"Distribute evenly", "None", "The selection", {-3000, 3000, -2000, 2000}, {-750, 1000, 1250, 500}, {2500, -1000, 3000, -3000}},
      {"Left edges", "Top edges", "The page", {-4250, 5500, -3250, 4500}, {-4250, 5500, -2250, 5000}, {-4250, 5500, -3750, 3500}},
      // 11000 high, 3500 of boxes: two gaps of 3750, from the bottom up by where they stand.
      {"None", "Distribute evenly", "The page", {-3000, 5500, -2000, 4500}, {0, 750, 2000, 250}, {2500, -3500, 3000, -5500}},
  };
  for (const Row& r : rows) {
    TearDown();
    SetUp();
    Select({a_, b_, c_});
    Run(r.horizontal, r.vertical, r.relative);
    const RECT want[] = {r.a, r.b, r.c};
    const PAGEHANDLE boxes[] = {a_, b_, c_};
    for (int k = 0; k < 3; ++k) {
      const RECT got = Rect(boxes[k]);
      EXPECT_TRUE(got.left == want[k].left && got.top == want[k].top && got.right == want[k].right &&
                  got.bottom == want[k].bottom)
          << r.horizontal << " / " << r.vertical << " / " << r.relative << ", box " << k << ": " << got.left << " "
          << got.top << " " << got.right << " " << got.bottom;
    }
  }
}

// A line moves by its ends and a group with its members; Cancel leaves the
// page as it was; undo takes the whole alignment back in one step.
TEST_F(Align, LinesAndGroupsMoveWholeCancelAndUndo) {
  PAGEHANDLE line = PageCreateChildObject(page_, PAGE_KIND_LINE);
  LONG s[2] = {1000, -4000}, e[2] = {1500, -4500};
  PageSetObjectAttribute(line, 1547, P(s));
  PageSetObjectAttribute(line, 1548, P(e));
  Select({b_, c_});
  SendMessageA(window_, PM_GROUP, 0, 0);  // b and c
  PageSetPageAttribute(page_, 308, 0);   // a, the group and the line
  ASSERT_EQ(PageGetPageAttribute(page_, 303, 0), 3);
  const std::string before = PageDumpText(page_);
  ui_.Dialog("Align").Set(4721, "Right edges").Press(IDCANCEL);
  PropAlignObjects(nullptr, window_, 0, nullptr);
  EXPECT_EQ(PageDumpText(page_), before);

  // Nothing that stands on the page selected: the user is told, no dialog.
  PageSetPageAttribute(page_, 407, 0);
  ui_.Answer(IDOK);
  PropAlignObjects(nullptr, window_, 0, nullptr);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.dialogs().size(), 1u);  // the cancelled one

  // The group's bounds are b's and c's: x 0..3000.
  const auto group = static_cast<PAGEHANDLE>(PageGetObjectAttribute(b_, 41, 0));
  ASSERT_EQ(PageGetObjectKind(group), PAGE_KIND_GROUP);
  PageSetPageAttribute(page_, 407, 0);
  const std::string unaligned = PageDumpText(page_);
  SendMessageA(window_, PM_SAVEUNDO, 0, reinterpret_cast<LPARAM>("Aligning Objects"));
  PageSetPageAttribute(page_, 308, 0);
  Run("Left edges", "None", "The selection");
  EXPECT_EQ(Rect(a_).left, -3000);
  PageGetObjectAttribute(line, 1547, P(s));
  PageGetObjectAttribute(line, 1548, P(e));
  EXPECT_EQ(s[0], -3000);
  EXPECT_EQ(e[0], -2500);
  EXPECT_EQ(s[1], -4000);
  EXPECT_EQ(Rect(b_).left, -3000);
  EXPECT_EQ(Rect(c_).left, -500);  // kept its place within the group

  SendMessageA(window_, PM_UNDO, 0, 0);
  page_ = static_cast<PAGEHANDLE>(SendMessageA(window_, PM_GETPAGE, 0, 0));
  PageSetPageAttribute(page_, 407, 0);
  EXPECT_EQ(PageDumpText(page_), unaligned);
}

// A recording names each moved object by its place among the page's
// objects and sets where it now stands; objects that stay are not named.
TEST_F(Align, RecordsEachMove) {
  Select({a_, b_});
  Lines rec;
  Run("Left edges", "None", "The selection", &rec);
  EXPECT_EQ(rec.text,
            "Redim Points(3)\nPoints(0) = -3000\nPoints(1) = 1000\nPoints(2) = -1000\nPoints(3) = 500\n"
            "ActiveDocument.CurrentPageItem.GraphPages(0).ChildObjects(1).SetAttribute(11, Points)\n");
}

}  // namespace
