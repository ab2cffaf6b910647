// The layout notebook the program ships (Layout.KNT beside the program):
// Arrange Graphs lists its arrangements on a fresh configuration, and
// applying one puts the page's graphs where it says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/Settings.h"
#include "graph/KArrangeGraphDlg.h"
#include "tests/pagedialogs/page_dialogs_fixture.h"

namespace {

using namespace pagedialogs;
namespace fs = std::filesystem;

// The layouts of the text source, names and graph rectangles in order.
std::vector<std::pair<std::string, std::vector<RECT>>> SourceLayouts() {
  std::vector<std::pair<std::string, std::vector<RECT>>> layouts;
  std::ifstream in(VENNORA_LAYOUT_TXT);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("layout ", 0) == 0) layouts.push_back({line.substr(7), {}});
    if (line.rfind("graph ", 0) == 0) {
      RECT r{};
      std::istringstream(line.substr(6)) >> r.left >> r.top >> r.right >> r.bottom;
      layouts.back().second.push_back(r);
    }
  }
  return layouts;
}

class ShippedLayoutsTest : public NotebookFixture {
 protected:
  void SetUp() override {
    NotebookFixture::SetUp();
    dir_ = fs::temp_directory_path() / ("shipped_layouts_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    fs::copy_file(VENNORA_LAYOUT_KNT, dir_ / "Layout.KNT");
    layouts_ = std::make_unique<KNotebookDoc>();
    layouts_->m_bAutoDelete = FALSE;
    ASSERT_TRUE(layouts_->OnOpenDocument((dir_ / "Layout.KNT").c_str()));
    GetPageDialogHooks().getLayoutDoc = [this] { return layouts_.get(); };
  }
  void TearDown() override {
    if (layouts_) layouts_->OnCloseDocument();
    layouts_.reset();
    NotebookFixture::TearDown();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::unique_ptr<KNotebookDoc> layouts_;
  PageWindowView v_;
};

// No "ArrangeGraph Setting" yet: every arrangement is listed in the order of
// the source, the first is chosen and its preview shows its graphs; then
// four graphs placed anyhow go to the nearest places of the grid.
TEST_F(ShippedLayoutsTest, ArrangeGraphsListsTheShippedLayoutsAndAppliesOne) {
  const auto source = SourceLayouts();
  ASSERT_GE(source.size(), 4u);
  std::string expected;
  for (const auto& [name, graphs] : source) expected += (expected.empty() ? "" : "|") + name;

  const auto grid = std::find_if(source.begin(), source.end(),
                                 [](const auto& l) { return l.first == "Four Graphs in a Grid"; });
  ASSERT_NE(grid, source.end());
  // Top right, bottom left, top left, bottom right; each nearest to its own place.
  AddGraph(v_.page(), RECT{1000, 3000, 3000, 1000});
  AddGraph(v_.page(), RECT{-3000, -1000, -1000, -3000});
  AddGraph(v_.page(), RECT{-3000, 3000, -1000, 1000});
  AddGraph(v_.page(), RECT{1000, -1000, 3000, -3000});

  std::string lines, selected;
  size_t previewGraphs = 0;
  KArrangeGraphDlg dlg(&v_.view);
  ui_.Dialog()
      .Call([&](HWND d) {
        HWND list = GetDlgItem(d, 1404);
        for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
          char text[256] = "";
          SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
          lines += std::string(lines.empty() ? "" : "|") + text;
          if (i == SendMessageA(list, LB_GETCURSEL, 0, 0)) selected = text;
        }
        previewGraphs = dlg.m_pPreview->m_graphRects.size();
      })
      .Set(1404, "Four Graphs in a Grid")
      .Press(IDOK)
      .Press(IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(selected, source.front().first);
  EXPECT_EQ(previewGraphs, source.front().second.size());
  const auto& places = grid->second;
  ASSERT_EQ(places.size(), 4u);
  EXPECT_TRUE(SameRect(GraphRect(v_.page(), 0), places[1]));
  EXPECT_TRUE(SameRect(GraphRect(v_.page(), 1), places[2]));
  EXPECT_TRUE(SameRect(GraphRect(v_.page(), 2), places[0]));
  EXPECT_TRUE(SameRect(GraphRect(v_.page(), 3), places[3]));
  EXPECT_TRUE(ui_.boxes().empty());
}

// Every shipped layout's page holds its graphs where the source puts them.
TEST_F(ShippedLayoutsTest, EveryLayoutPageHoldsTheGraphsOfItsSource) {
  for (const auto& [name, graphs] : SourceLayouts()) {
    SCOPED_TRACE(name);
    KModelPage preview;
    ASSERT_EQ(preview.LoadLayout(layouts_.get(), name.c_str()), 1);
    ASSERT_EQ(preview.m_graphRects.size(), graphs.size());
    for (size_t i = 0; i < graphs.size(); ++i) EXPECT_TRUE(SameRect(preview.m_graphRects[i], graphs[i])) << i;
  }
}

}  // namespace
