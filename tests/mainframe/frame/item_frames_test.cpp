// The item windows' frames: menus rebuilt as a frame is made, the close box
// going to File Close, captions left to the item (and the notebook frame's
// title), the notebook frame's smallest size, and the crosshair command.
#include "fixture.h"
#include "mainframe/KMDIFrames.h"

using namespace frametest;

namespace {

class CrosshairView : public SheetView {
 public:
  int toggled = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kToggleCrosshairsMessage) ++toggled;
    return SheetView::WindowProc(message, wParam, lParam);
  }
  DECLARE_DYNCREATE(CrosshairView)
};
IMPLEMENT_DYNCREATE(CrosshairView, SheetView)

class ItemFrameTest : public FrameTest {
 protected:
  CMDIChildWnd* Open(CRuntimeClass* frameClass) {
    auto* t = new CMultiDocTemplate(130, RUNTIME_CLASS(SheetDoc), frameClass, RUNTIME_CLASS(CrosshairView));
    app_->AddDocTemplate(t);
    CDocument* doc = t->OpenDocumentFile(nullptr);
    return doc ? frame()->MDIGetActive() : nullptr;
  }
  void TearDown() override {
    ItemFrameHooks() = KItemFrameHooks();
    FrameTest::TearDown();
  }
};

bool PostedFileClose(HWND frame) {
  MSG msg;
  bool found = false;
  while (::PeekMessageA(&msg, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    if (LOWORD(msg.wParam) == ID_FILE_CLOSE) found = true;
  return found;
}

}  // namespace

TEST_F(ItemFrameTest, ItemFrameRebuildsMenusAndClosesThroughFileClose) {
  WriteIniInt("PageW", "DefaultMeasurementUnit", 3, 1);
  WriteIniInt("PageW", "RulersShown", 0, 1);
  std::vector<HMENU> rebuilt;
  ItemFrameHooks().updateDynamicMenus = [&](HMENU menu) { rebuilt.push_back(menu); };
  CMDIChildWnd* child = Open(RUNTIME_CLASS(KMDIFrameBrat));
  ASSERT_NE(child, nullptr);
  auto* brat = dynamic_cast<KMDIFrameBrat*>(child);
  ASSERT_NE(brat, nullptr);
  EXPECT_EQ(brat->m_nUnit, 2);  // points
  EXPECT_FALSE(brat->m_bRulersShown);
  EXPECT_EQ(rebuilt.size(), 1u);
  EXPECT_EQ(::GetWindowLongA(child->m_hWnd, GWL_STYLE) & FWS_ADDTOTITLE, 0);

  // Menus already current are left alone.
  ItemFrameHooks().menusCurrent = [](HMENU) { return true; };
  ASSERT_NE(Open(RUNTIME_CLASS(KMDIFrameBrat)), nullptr);
  EXPECT_EQ(rebuilt.size(), 1u);

  // The close box asks the main frame for File Close; the window stays.
  child->SendMessage(WM_CLOSE);
  EXPECT_TRUE(::IsWindow(child->m_hWnd));
  EXPECT_TRUE(PostedFileClose(frame()->m_hWnd));

  // The crosshair button goes to the active view.
  child->SendMessage(WM_COMMAND, ID_TOGGLE_CROSSHAIRS, 0);
  auto* view = dynamic_cast<CrosshairView*>(child->GetActiveView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->toggled, 1);
}

TEST_F(ItemFrameTest, NotebookFrameKeepsItsTitleAndSize) {
  CMDIChildWnd* child = Open(RUNTIME_CLASS(KMDIFrameBrowser));
  ASSERT_NE(child, nullptr);
  CDocument* doc = child->GetActiveDocument();
  ASSERT_NE(doc, nullptr);
  doc->SetTitle("Notebook1");
  child->OnUpdateFrameTitle(TRUE);
  char caption[64] = "";
  ::GetWindowTextA(child->m_hWnd, caption, sizeof caption);
  EXPECT_STREQ(caption, "Notebook1");  // no window number
  MINMAXINFO limits{};
  child->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, kBrowserMinSize);
  EXPECT_EQ(limits.ptMinTrackSize.y, kBrowserMinSize);
}

// A maximised item window's name shows in the main window's title, with the
// changed notebook's mark after it, and goes again when the window is
// restored.
TEST_F(ItemFrameTest, MaximisedItemWindowNamedInTheMainTitle) {
  CMDIChildWnd* child = Open(RUNTIME_CLASS(KMDIFrameBrat));
  ASSERT_NE(child, nullptr);
  child->SetWindowText("Data 1");
  auto title = [&] {
    char text[128] = "";
    ::GetWindowTextA(frame()->m_hWnd, text, sizeof text);
    return std::string(text);
  };
  CString app = frame()->GetTitle();
  const std::string restored = title();
  child->MDIMaximize();
  EXPECT_EQ(title(), std::string(app.GetString()) + " - [Data 1]");
  struct Case {
    const char* caption;
    bool modified;
    const char* title;
  };
  const Case cases[] = {
      {"Data 1", true, " - [Data 1]*"},
      {"Data 1*", true, " - [Data 1*]"},  // one mark, the item's
      {"Data 1", false, " - [Data 1]"},
  };
  CDocument* doc = child->GetActiveDocument();
  ASSERT_NE(doc, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + (c.modified ? ", changed" : ""));
    child->SetWindowText(c.caption);
    doc->SetModifiedFlag(c.modified);
    frame()->OnUpdateFrameTitle(TRUE);  // as the idle time does
    EXPECT_EQ(title(), std::string(app.GetString()) + c.title);
  }
  child->MDIRestore();
  EXPECT_EQ(title(), restored);
}
