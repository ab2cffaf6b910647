// The dynamic menu manager on the frame's menu: placeholders, macro commands
// in their popups, new popups where the marker was, removal of stale popups,
// sorted commands in an opening popup, and running the chosen one (also with
// a maximised child leading the bar).
#include "fixture.h"
#include "mainframe/KDynamicMenuManager.h"

using namespace frametest;

namespace {

std::vector<std::string> Texts(HMENU menu) {
  std::vector<std::string> out;
  for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
    char buf[128] = "";
    ::GetMenuStringA(menu, static_cast<UINT>(i), buf, sizeof buf, MF_BYPOSITION);
    out.push_back(::GetMenuItemID(menu, i) == 0 && !::GetSubMenu(menu, i) ? "-" : buf);
  }
  return out;
}

class MenuManager : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    menu_ = ::GetMenu(frame()->m_hWnd);
    registered_ = std::make_unique<KDynamicMenuManager>(128, menu_);
    MenuManagerHooks().macros = [this] { return macros_; };
    MenuManagerHooks().runMacro = [this](void* doc, const std::string& name) {
      ran_.push_back(name);
      return doc == &doc_;
    };
  }
  void TearDown() override {
    MenuManagerHooks() = DynamicMenuHooks();
    FrameTest::TearDown();
  }
  // A refresh as the application makes it: a working copy with the macros.
  std::unique_ptr<KDynamicMenuManager> Refresh() {
    auto copy = std::make_unique<KDynamicMenuManager>(*registered_);
    copy->AddMacroCommands();
    copy->RebuildMenus(menu_);
    return copy;
  }
  HMENU Popup(const char* name) {
    auto t = Texts(menu_);
    auto it = std::find(t.begin(), t.end(), name);
    return it == t.end() ? nullptr : ::GetSubMenu(menu_, static_cast<int>(it - t.begin()));
  }
  HMENU menu_ = nullptr;
  int doc_ = 0;
  std::vector<MacroMenuEntry> macros_;
  std::vector<std::string> ran_;
  std::unique_ptr<KDynamicMenuManager> registered_;
};

TEST_F(MenuManager, PlaceholdersMacrosAndNewPopups) {
  // The standard edition keeps "PlotStatistics" and "PlotHelp".
  EXPECT_EQ(Texts(menu_), (std::vector<std::string>{"&File", "&Tools", "&Statistics", "Marker", "&Window", "&Help"}));
  macros_ = {{"Report{{{on}}}&File", &doc_},       {"beta", &doc_},
             {"Hidden{{{off}}}M&acros", &doc_},    {"Alpha", &doc_},
             {"Mine{{{on}}}My Macros", &doc_},     {"gamma", &doc_},
             {"Theirs{{{on}}}Other Macros", &doc_}};
  auto copy = Refresh();
  EXPECT_EQ(Texts(menu_), (std::vector<std::string>{"&File", "&Tools", "&Statistics", "My Macros", "Other Macros",
                                                    "&Window", "&Help"}));
  // The File popup shows Report after a separator when it opens, once.
  HMENU file = Popup("&File");
  for (int twice = 0; twice < 2; ++twice) copy->AppendMacroItems(file, -1, "&File");
  EXPECT_EQ(Texts(file), (std::vector<std::string>{"&New\tCtrl+N", "&Open...", "-", "E&xit", "-", "Report"}));
  // Tools lists its three sorted; choosing beta runs beta.
  HMENU tools = Popup("&Tools");
  copy->AppendMacroItems(tools, -1, "&Tools");
  auto t = Texts(tools);
  EXPECT_EQ(std::vector<std::string>(t.end() - 3, t.end()), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  EXPECT_TRUE(copy->RunMacroCommand(menu_, tools, "beta"));
  EXPECT_TRUE(copy->RunMacroCommand(menu_, Popup("Other Macros"), "Theirs"));
  EXPECT_EQ(ran_, (std::vector<std::string>{"beta", "Theirs"}));
  EXPECT_FALSE(copy->RunMacroCommand(menu_, tools, "renamed"));

  // Both created popups lose their macros: one refresh removes both.
  macros_ = {{"beta", &doc_}};
  copy = Refresh();
  EXPECT_EQ(Texts(menu_), (std::vector<std::string>{"&File", "&Tools", "&Statistics", "&Window", "&Help"}));
  auto [children, index] = copy->FindEntryByName("&Tools");
  EXPECT_GE(index, 0);
  EXPECT_EQ(children, 2 + 1);  // the tools' own items and beta
}

TEST_F(MenuManager, MaximisedChildShiftsPositionsAndTheRightMacroRuns) {
  macros_ = {{"Mine{{{on}}}My Macros", &doc_}};
  Refresh();
  CMDIChildWnd* child = NewChild();
  ASSERT_NE(child, nullptr);
  child->MDIMaximize();
  HMENU bar = ::GetMenu(frame()->m_hWnd);
  // The maximised child's system menu leads the bar and its buttons end it.
  ASSERT_NE(::GetSubMenu(bar, 0), nullptr);
  char first[64] = "";
  ::GetMenuStringA(bar, 0, first, sizeof first, MF_BYPOSITION);
  int n = ::GetMenuItemCount(bar);
  std::vector<UINT> lastIds;
  for (int i = n - 3; i < n; ++i) lastIds.push_back(::GetMenuItemID(bar, i));
  EXPECT_EQ(lastIds, (std::vector<UINT>{SC_MINIMIZE, SC_RESTORE, SC_CLOSE}));

  MenuManagerHooks().childMaximized = [] { return true; };
  auto copy = std::make_unique<KDynamicMenuManager>(*registered_);
  copy->AddMacroCommands();
  copy->RebuildMenus(bar);
  HMENU mine = nullptr;
  for (int i = 0; i < ::GetMenuItemCount(bar); ++i) {
    char buf[64] = "";
    ::GetMenuStringA(bar, static_cast<UINT>(i), buf, sizeof buf, MF_BYPOSITION);
    if (std::string(buf) == "My Macros") mine = ::GetSubMenu(bar, i);
  }
  ASSERT_NE(mine, nullptr);
  copy->AppendMacroItems(mine, -1, "My Macros");
  EXPECT_TRUE(copy->RunMacroCommand(bar, mine, "Mine"));
  EXPECT_EQ(ran_, std::vector<std::string>{"Mine"});
  // The system items survive the rebuild.
  EXPECT_EQ(::GetMenuItemID(bar, ::GetMenuItemCount(bar) - 1), SC_CLOSE);
}

TEST(MenuText, OnOffAndPlain) {
  struct Case {
    const char* text;
    const char* command;
    const char* popup;
    bool skip;
  } const cases[] = {{"Report{{{on}}}&File", "Report", "&File", false},
                     {"Report", "Report", "", false},
                     {"Report{{{off}}}M&acros", "", "", true}};
  for (const Case& c : cases) {
    std::string command, popup;
    bool skip = false;
    KDynamicMenuManager::ParseMenuText(c.text, command, popup, skip);
    EXPECT_EQ(skip, c.skip) << c.text;
    if (!c.skip) {
      EXPECT_EQ(command, c.command);
      EXPECT_EQ(popup, c.popup);
    }
  }
}

}  // namespace
