// The product page view: redraw control and the status line, the drawing
// tools, the page commands and the statements they record, the context
// menus, the Graph menu's lists and zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engines/grid/grid.h"
#include "engines/page/page_draw.h"
#include "engines/propdlg/propdlg.h"
#include "graph/KPageRuler.h"
#include "graph/KRQVPageClientItemView.h"
#include "graph/KZoomDialog.h"
#include "graph/KZoomFullScreen.h"
#include "platform/afx/afxwin.h"
#include "platform/core/uidriver.h"
#include "platform/core/winuser.h"
#include "recorder/CRecorder.h"

namespace {

PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

// Keeps the items of each popup menu shown (id and text), then takes the
// scripted choice.
class MenuDriver : public platform::ScriptedUiDriver {
 public:
  struct Entry {
    UINT id;
    std::string text;
    bool grayed;
  };
  std::vector<std::vector<Entry>> menus;
  std::vector<POINT> where;  // each menu's place on the screen
  UINT TrackPopupMenu(platform::PopupMenuRecord& menu) override {
    where.push_back(POINT{menu.x, menu.y});
    std::vector<Entry> entries;
    CMenu* m = CMenu::FromHandle(menu.menu);
    for (int i = 0; i < m->GetMenuItemCount(); ++i) {
      CString text;
      m->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
      UINT state = m->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
      entries.push_back({m->GetMenuItemID(i), text.GetString(), (state & MF_GRAYED) != 0});
    }
    menus.push_back(entries);
    return ScriptedUiDriver::TrackPopupMenu(menu);
  }
};

// A product page view in a frame of its own, its page one inch to 96
// pixels, with hooks that note what the view asks of the main frame.
struct PageView {
  MenuDriver ui;
  platform::ScopedUiDriver scope{ui};
  CFrameWnd* frame = nullptr;
  KRQVPageClientItemView* view = nullptr;
  HWND window = nullptr;
  PAGEHANDLE page = 0;
  std::vector<std::string> status;
  std::vector<BOOL> stopButton;
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> posted;
  std::vector<std::pair<int, int>> zoomShown;
  CRecorder recorder;

  explicit PageView(CFrameWnd* own = nullptr) {
    KPageViewHooks& h = PageViewHooks();
    h = KPageViewHooks{};
    h.setStatusText = [this](const char* text) { status.emplace_back(text); };
    h.setStopRefreshState = [this](BOOL on) { stopButton.push_back(on); };
    h.postToActiveDataView = [this](UINT m, WPARAM w, LPARAM l) { posted.emplace_back(m, w, l); };
    h.showZoom = [this](int index, int percent) { zoomShown.emplace_back(index, percent); };
    frame = own ? own : new CFrameWnd;  // deletes itself and its view with its window
    if (!frame->Create(nullptr, "Graph Page 1")) return;
    frame->ShowWindow(SW_SHOW);
    view = new KRQVPageClientItemView;
    if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 500}, frame, AFX_IDW_PANE_FIRST, nullptr) ||
        view->CreatePageWindow("Notebook!Graph Page 1", TRUE, nullptr) != 0) {
      view = nullptr;
      return;
    }
    window = view->GetPageWindow();
    page = view->GetPage();
    RECT paper{-3000, 2500, 3000, -2500};
    PageSetPageAttribute(page, 11, P(&paper));
    ::SendMessageA(window, PM_SETZOOM, 10, 0);
    recorder.m_bRecording = 1;
    SetActiveRecorder(&recorder);
  }
  ~PageView() {
    SetActiveRecorder(nullptr);
    if (frame && frame->m_hWnd) frame->DestroyWindow();
    PageViewHooks() = KPageViewHooks{};
  }
  void Drain() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    status.clear();
    stopButton.clear();
  }
  std::string Recorded() {
    std::string text;
    recorder.TakeText(text);
    return text;
  }
  PAGEHANDLE Box(RECT r) {
    PAGEHANDLE box = PageCreateChildObject(page, PAGE_KIND_SOLID);
    PageSetObjectAttribute(box, 11, P(&r));
    return box;
  }
  PAGEHANDLE Graph() {
    PageSetPageAttribute(page, 277, (1 << 16) | 1);
    return static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
  }
  LRESULT Notify(int code, PAGEHANDLE object = 0, PAGEVALUE data = 0) {
    return view->OnPageNotify(window, view->m_hWnd, code, object, data);
  }
  void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
  bool Enabled(UINT id) {
    struct Probe : CCmdUI {
      BOOL enabled = FALSE;
      void Enable(BOOL on) override { enabled = on; }
      void SetCheck(int) override {}
      void SetText(LPCSTR) override {}
    } probe;
    probe.m_nID = id;
    probe.DoUpdate(view, TRUE);
    return probe.enabled != FALSE;
  }
};

TEST(ProductPageView, ARedrawShowsItsStatusAndEscOrAClickStopsIt) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  f.Drain();  // the page's first paint is a redraw of its own
  EXPECT_EQ(f.Notify(PAGE_NOTIFY_REDRAW_BEGIN), 0);
  EXPECT_TRUE(f.view->IsRedrawing());
  ASSERT_FALSE(f.status.empty());
  EXPECT_EQ(f.status.back(), "Updating page... Click or press Esc to cancel.");
  EXPECT_EQ(f.stopButton, std::vector<BOOL>{TRUE});
  EXPECT_EQ(f.Notify(PAGE_NOTIFY_REDRAW_PROGRESS), 0) << "nothing asked a stop yet";
  // Esc is swallowed and stops the redraw at its next progress step.
  f.view->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(f.Notify(PAGE_NOTIFY_REDRAW_PROGRESS), 1);
  f.Notify(PAGE_NOTIFY_REDRAW_END);
  EXPECT_FALSE(f.view->IsRedrawing());
  EXPECT_EQ(f.status.back(), "") << "a normal end leaves the status line empty";
  EXPECT_EQ(f.stopButton.back(), FALSE);

  f.Notify(PAGE_NOTIFY_REDRAW_BEGIN);
  f.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(f.Notify(PAGE_NOTIFY_REDRAW_PROGRESS), 1) << "a press stops it too";
  f.Notify(PAGE_NOTIFY_REDRAW_END);

  // With the view's option off no redraw is watched: nothing pumps or shows.
  f.view->SetOption(0);
  const size_t shown = f.status.size();
  f.Notify(PAGE_NOTIFY_REDRAW_BEGIN);
  EXPECT_FALSE(f.view->IsRedrawing());
  f.view->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(f.Notify(PAGE_NOTIFY_REDRAW_PROGRESS), 0);
  f.Notify(PAGE_NOTIFY_REDRAW_END);
  EXPECT_EQ(f.status.size(), shown);
}

// A redraw stopped inside another (a paint handled while the page drew)
// leaves the page's state word saying so; the outer redraw that then runs
// to its end drew the whole page, and the status line does not ask for F7.
// One that ends stopped still does.
TEST(ProductPageView, ARedrawThatRunsToItsEndDoesNotSayItWasCanceled) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  f.Drain();
  for (bool outerStopped : {false, true}) {
    SCOPED_TRACE(outerStopped);
    f.Notify(PAGE_NOTIFY_REDRAW_BEGIN);
    PageSetPageAttribute(f.page, 273, 0x200 | 1);  // the inner redraw was stopped
    f.Notify(PAGE_NOTIFY_REDRAW_END, 0, outerStopped ? 1 : 0);
    ASSERT_FALSE(f.status.empty());
    EXPECT_EQ(f.status.back(), outerStopped ? "Page redraw canceled by user. Press F7 to redraw. Press F1 for Help." : "");
    EXPECT_EQ((PageGetPageAttribute(f.page, 273, 0) & 0x200) != 0, outerStopped);
  }
}

// Closing the page's window (or the program) while the page draws waits
// until the redraw has stopped: the close stops it, and comes after.
TEST(ProductPageView, AClosingDuringARedrawStopsItAndClosesAfter) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  f.Drain();
  HWND frame = f.frame->m_hWnd;
  for (UINT closing : {UINT{WM_CLOSE}, UINT{WM_SYSCOMMAND}}) {
    SCOPED_TRACE(closing);
    f.Notify(PAGE_NOTIFY_REDRAW_BEGIN);
    ::PostMessageA(frame, closing, closing == WM_SYSCOMMAND ? SC_CLOSE : 0, 0);
    EXPECT_EQ(f.Notify(PAGE_NOTIFY_REDRAW_PROGRESS), 1);
    ASSERT_TRUE(::IsWindow(frame));
    f.Notify(PAGE_NOTIFY_REDRAW_END);
    MSG msg;
    ASSERT_TRUE(::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "the close waits in the queue";
    EXPECT_EQ(msg.message, closing);
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
  }
  f.Notify(PAGE_NOTIFY_REDRAW_BEGIN);
  ::PostMessageA(frame, WM_CLOSE, 0, 0);
  f.Notify(PAGE_NOTIFY_REDRAW_PROGRESS);
  f.Notify(PAGE_NOTIFY_REDRAW_END);
  f.frame = nullptr;  // closes with its window below
  f.view = nullptr;
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
  EXPECT_FALSE(::IsWindow(frame));
}

// Another window moved or closed while the page draws (the Export Graph
// options box, opened as its file dialog closed over part of the page)
// leaves the redraw going: that part of the page was left as bare paper.
TEST(ProductPageView, ADialogMovedOrClosedDuringARedrawDoesNotStopIt) {
  const struct {
    const char* what;
    UINT message;
    WPARAM wParam;
  } cases[] = {
      {"a press on its caption", WM_NCLBUTTONDOWN, HTCAPTION},
      {"a move from its menu", WM_SYSCOMMAND, SC_MOVE},
      {"its close", WM_CLOSE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PageView f;
    ASSERT_NE(f.view, nullptr);
    f.Box(RECT{-2900, 2400, -2800, 2300});  // drawn before the graph
    f.Graph();
    f.Drain();
    RECT strip{};
    ::GetClientRect(f.window, &strip);
    strip.top = 100, strip.bottom = 200;
    auto ink = [&] {
      HDC dc = ::GetDC(f.window);
      int n = 0;
      for (int x = strip.left; x < strip.right; ++x)
        for (int y = strip.top; y < strip.bottom; ++y) {
          COLORREF p = ::GetPixel(dc, x, y);
          n += GetRValue(p) + GetGValue(p) + GetBValue(p) < 200;
        }
      ::ReleaseDC(f.window, dc);
      return n;
    };
    const int drawn = ink();
    ASSERT_GT(drawn, 0) << "the graph crosses the strip";
    HWND box = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_CAPTION, 50, 250, 200, 100,
                                 f.frame->m_hWnd, nullptr, nullptr, nullptr);
    // The message comes as the strip's redraw begins.
    PageViewHooks().setStatusText = [&](const char* text) {
      f.status.emplace_back(text);
      if (f.status.size() == 1) ::PostMessageA(box, c.message, c.wParam, 0);
    };
    ::InvalidateRect(f.window, &strip, FALSE);
    f.Drain();
    EXPECT_EQ(ink(), drawn);
    EXPECT_EQ(PageGetPageAttribute(f.page, 273, 0) & 0x200, 0) << "the redraw was stopped";
    if (::IsWindow(box)) ::DestroyWindow(box);
  }
}

// A paste in a chosen format records the format's registered name as a
// string, or its number when it has no name.
TEST(ProductPageView, PasteInAChosenFormatRecordsItsNameOrNumber) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  PagePasteFormat named{::RegisterClipboardFormatA("Page \"Picture\" Format")};
  PagePasteFormat numbered{CF_TEXT};
  f.Notify(PAGE_NOTIFY_PASTE_FORMAT, 0, P(&named));
  f.Notify(PAGE_NOTIFY_PASTE_FORMAT, 0, P(&numbered));
  EXPECT_EQ(f.Recorded(),
            "ActiveDocument.CurrentItem.Paste(\"Page \"\"Picture\"\" Format\")\r\n"
            "ActiveDocument.CurrentItem.Paste(1)\r\n");
}

TEST(ProductPageView, StatusTextFollowsThePageStateWord) {
  const std::pair<LONG, const char*> cases[] = {
      {0, ""},
      {0x200 | 0x40, "Page redraw canceled by user. Press F7 to redraw. Press F1 for Help."},
      {0x80 | 0x10000, "Inconsistent pattern for 3D mesh. Press F1 for Help."},
      {0x80 | 0x20000, "Required data missing for 3D mesh. Press F1 for Help."},
      {0x80 | 0x30000, "Inconsistent column sizes for 3D mesh. Press F1 for Help."},
      {0x80 | 0x40000, "Data not monotonic for 3D mesh. Press F1 for Help."},
      {0x80 | 0x50000 | 0x40, ""},
      {0x40, "Too few points to compute regression. Press F1 for Help."},
      {0x100, "Overflow computing confidence or prediction interval. Press F1 for Help."},
      {0x400, "Error in regression computation. Press F1 for Help."},
  };
  for (const auto& [state, text] : cases)
    EXPECT_EQ(KRQVPageClientItemView::PageStatusText(state), text) << std::hex << state;
}

TEST(ProductPageView, RefreshInManualRedrawDrawsOnceAndStaysManual) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  f.Command(KRQVPageClientItemView::kCmdSuspendRedraw);
  EXPECT_TRUE(f.view->IsManualRedraw());
  f.Command(KRQVPageClientItemView::kCmdRefresh);
  EXPECT_TRUE(f.view->IsManualRedraw());
  EXPECT_FALSE(f.view->m_bRefreshRequested);
  // Stop refresh with no redraw running toggles manual redraw off.
  f.Command(KRQVPageClientItemView::kCmdStopRefresh);
  EXPECT_FALSE(f.view->IsManualRedraw());
}

TEST(ProductPageView, DrawingToolsSetTheToolAndTheArrowOnlyOnAPlainLine) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  f.Command(KRQVPageClientItemView::kCmdDrawBox);
  EXPECT_EQ(::SendMessageA(f.window, PM_GETTOOL, 0, 0), 3);
  f.Command(KRQVPageClientItemView::kCmdDrawLine);
  EXPECT_EQ(::SendMessageA(f.window, PM_GETTOOL, 0, 0), 2);
  EXPECT_EQ(::SendMessageA(f.window, PM_GETLINETOOL, 1544, 0), 1);
  f.Command(KRQVPageClientItemView::kCmdDrawArrow);
  EXPECT_EQ(::SendMessageA(f.window, PM_GETLINETOOL, 1544, 0), 2);
  EXPECT_TRUE(f.view->m_bArrowTool);
  // A line whose first end is not plain keeps its second end.
  ::SendMessageA(f.window, PM_SETLINETOOL, 1543, 3);
  ::SendMessageA(f.window, PM_SETLINETOOL, 1544, 1);
  f.Command(KRQVPageClientItemView::kCmdDrawArrow);
  EXPECT_EQ(::SendMessageA(f.window, PM_GETLINETOOL, 1544, 0), 1);
}

TEST(ProductPageView, EditCommandsRecordTheirStatements) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  PAGEHANDLE a = f.Box(RECT{-1000, 1000, 0, 0});
  f.Box(RECT{500, 500, 1500, -500});
  f.Command(KRQVPageClientItemView::kCmdSelectAll);
  EXPECT_EQ(PageGetPageAttribute(f.page, 303, 0), 2);
  f.Command(KRQVPageClientItemView::kCmdGroup);
  f.Command(KRQVPageClientItemView::kCmdUngroup);
  f.Command(KRQVPageClientItemView::kCmdBringToFront);
  f.Command(KRQVPageClientItemView::kCmdSendToBack);
  PageSetPageAttribute(f.page, 282, a);
  f.Command(KRQVPageClientItemView::kCmdCopy);
  f.Command(KRQVPageClientItemView::kCmdPaste);
  f.Command(KRQVPageClientItemView::kCmdClear);
  const std::string page = "ActiveDocument.CurrentPageItem.GraphPages(0).SetAttribute(";
  EXPECT_EQ(f.Recorded(), "ActiveDocument.CurrentItem.SelectAll\r\n" + page + "VPA_GROUP, 0)\r\n" + page +
                              "VPA_UNGROUP, 0)\r\n" + page + "VPA_BRINGTOFRONT, 0)\r\n" + page +
                              "VPA_SENDTOBACK, 0)\r\nActiveDocument.CurrentItem.Copy\r\n"
                              "ActiveDocument.CurrentItem.Paste\r\nActiveDocument.CurrentItem.Clear\r\n");
  f.recorder.m_bPaused = 1;
  f.Command(KRQVPageClientItemView::kCmdSelectAll);
  EXPECT_EQ(f.Recorded(), "") << "a paused recorder writes nothing";
}

// A plot cannot travel through the clipboard: Cut asks first, and No keeps
// the page, though the statements were written before the question.
TEST(ProductPageView, CutOfObjectsThatCannotBeCopiedAsksAndNoKeepsThePage) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  PAGEHANDLE graph = f.Graph();
  ASSERT_NE(graph, 0u);
  auto plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 583, 0));
  ASSERT_NE(plot, 0u);
  PAGEHANDLE box = f.Box(RECT{2000, 2000, 2500, 1500});
  PageSetPageAttribute(f.page, 282, plot);
  LONG around[4] = {1900, 2100, 2600, 1400};
  ::SendMessageA(f.window, PM_SELECTAT, 1, P(around));
  ASSERT_NE(PageGetPageAttribute(f.page, 319, 0), 0);
  ASSERT_NE(PageGetPageAttribute(f.page, 320, 0), 0);
  f.ui.Answer(IDNO);
  f.Command(KRQVPageClientItemView::kCmdCut);
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(f.ui.boxes()[0].caption, "Cut Graphic Objects");
  EXPECT_EQ(PageGetObjectKind(plot), PAGE_KIND_PLOT);
  EXPECT_EQ(PageGetObjectKind(box), PAGE_KIND_SOLID);
  EXPECT_EQ(f.Recorded(), "ActiveDocument.CurrentItem.Copy\r\nActiveDocument.CurrentItem.Clear\r\n");
  char undo[129] = {};
  EXPECT_FALSE(::SendMessageA(f.window, PM_GETUNDOTEXT, 128, P(undo)) && undo[0]) << "no undo step for a cut not made";
}

TEST(ProductPageView, GraphCommandsPostTheWizardMessages) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  f.view->OnCreateGraph();
  f.view->OnAddPlot();
  f.view->OnAddAxis();
  f.Command(KRQVPageClientItemView::kCmdGraphWizard);
  using T = std::tuple<UINT, WPARAM, LPARAM>;
  EXPECT_EQ(f.posted, (std::vector<T>{T{1226, 0, 2000}, T{1226, 0, 0x107D0}, T{1227, 4, 2000}, T{1227, 5, 2000}}));
  // A page outside a notebook has no worksheet to make a graph from.
  EXPECT_FALSE(f.Enabled(KRQVPageClientItemView::kCmdCreateGraph));
  // Add Axis wants a two-dimensional graph with a second plot.
  EXPECT_FALSE(f.Enabled(KRQVPageClientItemView::kCmdAddAxis));
  PAGEHANDLE graph = f.Graph();
  EXPECT_FALSE(f.Enabled(KRQVPageClientItemView::kCmdAddAxis));
  PageSetGraphAttribute(graph, 582, 1);
  EXPECT_TRUE(f.Enabled(KRQVPageClientItemView::kCmdAddAxis));
  // Without the property modules their commands stay disabled.
  EXPECT_FALSE(f.Enabled(KRQVPageClientItemView::kCmdGraphProperties));
  EXPECT_FALSE(f.Enabled(KRQVPageClientItemView::kCmdDataDensity));
  // Nor does Grids, which the page engine does not draw.
  EXPECT_FALSE(f.Enabled(KRQVPageClientItemView::kCmdGrids));
}

TEST(ProductPageView, ContextMenuFollowsTheObjectUnderThePointer) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  PAGEHANDLE box = f.Box(RECT{-1000, 1000, 0, 0});
  // Nothing under the pointer: the page menu, without Rulers in a frame
  // that has none.
  ::SendMessageA(f.window, WM_RBUTTONUP, 0, MAKELPARAM(500, 450));
  ASSERT_EQ(f.ui.menus.size(), 1u);
  std::vector<UINT> ids;
  for (const auto& e : f.ui.menus[0]) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<UINT>{57637, 57639, 0, 34021, 34022, 0, 57605}));
  // It opens where the button was released.
  POINT released{500, 450};
  ::ClientToScreen(f.window, &released);
  EXPECT_NEAR(f.ui.where[0].x, released.x, 1);
  EXPECT_NEAR(f.ui.where[0].y, released.y, 1);
  // On the box: it becomes the selection and gets the object menu.
  RECT r{-1000, 1000, 0, 0};
  ::SendMessageA(f.window, PM_CONVERTRECT, 2, P(&r));
  POINT inside{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ::ScreenToClient(f.window, &inside);
  ::SendMessageA(f.window, WM_RBUTTONUP, 0, MAKELPARAM(inside.x, inside.y));
  ASSERT_EQ(f.ui.menus.size(), 2u);
  EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 282, 0)), box);
  std::vector<std::string> texts;
  for (const auto& e : f.ui.menus[1]) texts.push_back(e.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"&Object Properties...", "", "Cu&t", "&Copy", "Cle&ar", "",
                                             "Bring to &Front", "Send to &Back"}));
  EXPECT_TRUE(f.ui.menus[1][0].grayed) << "no property dialogs in this program";
  EXPECT_FALSE(f.ui.menus[1][2].grayed);
  EXPECT_TRUE(f.ui.boxes().empty()) << "a right click is no deletion question";
  // A drag in progress shows no menu.
  f.view->m_bDragging = TRUE;
  f.Notify(PAGE_NOTIFY_DELETE_TUPLE, box, PAGE_NOTIFY_RIGHT_BUTTON_DATA);
  EXPECT_EQ(f.ui.menus.size(), 2u);
}

TEST(ProductPageView, ContextVariantsByKindAndSelection) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  PAGEHANDLE graph = f.Graph();
  PAGEHANDLE box = f.Box(RECT{-1000, 1000, 0, 0});
  PAGEHANDLE text = PageCreateChildObject(f.page, PAGE_KIND_TEXT);
  struct Case {
    PAGEHANDLE object;
    char variant;
  } cases[] = {{graph, 'A'}, {box, 'F'}, {text, 'E'}, {f.page, 0}};
  for (const Case& c : cases) {
    KRQVPageClientItemView::SelectedObject s;
    s.handle = c.object;
    s.kind = PageGetObjectKind(c.object);
    bool withClear = false;
    EXPECT_EQ(f.view->ContextVariant(s, 1, &withClear), c.variant) << s.kind;
    EXPECT_EQ(f.view->ContextVariant(s, 2, &withClear), 'A') << "two objects";
  }
  // An axis shares its dimension only with another axis of that dimension.
  auto axis = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 584, 0));
  ASSERT_NE(axis, 0u);
  EXPECT_FALSE(KRQVPageClientItemView::IsAxisDimensionShared(axis));
}

TEST(ProductPageView, GraphMenuListsNineGraphsThenMoreAndSelectsByIndex) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  CMenu menu;
  menu.CreatePopupMenu();
  for (int i = 0; i < 6; ++i) menu.AppendMenu(MF_STRING, 40000 + i, "entry");
  f.view->RebuildGraphMenuLists(&menu);
  CString text;
  menu.GetMenuString(2, text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text.GetString()), "No Graphs To Select");
  menu.GetMenuString(4, text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text.GetString()), "No Plots To Delete");
  EXPECT_FALSE(f.Enabled(KRQVPageClientItemView::kCmdFirstGraph));
  std::vector<PAGEHANDLE> graphs;
  for (int i = 0; i < 12; ++i) {
    graphs.push_back(f.Graph());
    std::string name = "Graph " + std::to_string(i + 1);
    PageSetGraphAttribute(graphs.back(), 512, P(name.c_str()));
  }
  // A name's "&" is shown as typed, not as a mnemonic.
  PageSetGraphAttribute(graphs[1], 512, P("Temp & Pressure"));
  f.view->RebuildGraphMenuLists(&menu);
  CMenu* list = menu.GetSubMenu(2);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetMenuItemCount(), 11);
  list->GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text.GetString()), "&1. Graph 1");
  list->GetMenuString(1, text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text.GetString()), "&2. Temp && Pressure");
  EXPECT_EQ(list->GetMenuItemID(8), 34019u);
  EXPECT_EQ(list->GetMenuItemID(10), 34010u);
  menu.GetMenuString(4, text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text.GetString()), "Delete Plot") << "one plot cannot be deleted from here";
  EXPECT_FALSE(f.Enabled(KRQVPageClientItemView::kCmdFirstPlot));
  EXPECT_TRUE(f.Enabled(KRQVPageClientItemView::kCmdFirstGraph + 8));

  // The chooser opens on the tenth graph; the eleventh is chosen.
  LRESULT preselected = -1;
  f.ui.Dialog()
      .Call([&](HWND dialog) { preselected = ::SendDlgItemMessageA(dialog, 1304, LB_GETCURSEL, 0, 0); })
      .Set(1304, "#10")
      .Press(IDOK);
  f.Command(KRQVPageClientItemView::kCmdMoreGraphs);
  EXPECT_EQ(preselected, 9);
  EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 274, PAGE_KIND_GRAPH)), graphs[10]);
  f.Command(KRQVPageClientItemView::kCmdFirstGraph + 2);
  EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 274, PAGE_KIND_GRAPH)), graphs[2]);
  EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 282, 0)), graphs[2]);
  const std::string select =
      "Set SelectedGraph = ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_GRAPH)\r\n"
      "SelectedGraph.SelectObject\r\n";
  EXPECT_EQ(f.Recorded(),
            "ActiveDocument.CurrentPageItem.GraphPages(0).SetAttribute(VPA_NTHGRAPH, 10)\r\n"
            "Dim SelectedGraph As Object\r\n" + select +
                "ActiveDocument.CurrentPageItem.GraphPages(0).SetAttribute(VPA_NTHGRAPH, 2)\r\n" + select);
}

// The graph a click or a right click lands on becomes the page's current
// graph: the one the Graph menu marks and Add Plot adds to. Empty paper
// leaves the current graph as it was.
TEST(ProductPageView, AClickMakesTheGraphUnderThePointerCurrent) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  const PAGEHANDLE left = f.Graph(), right = f.Graph();
  RECT a{-2800, 2000, -200, -2000}, b{200, 2000, 2800, -2000};
  PageSetGraphAttribute(left, 11, P(&a));
  PageSetGraphAttribute(right, 11, P(&b));
  auto current = [&] { return static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 274, PAGE_KIND_GRAPH)); };
  ASSERT_EQ(current(), right) << "the graph made last";
  const struct {
    UINT down, up;
    LONG x, y;
    PAGEHANDLE selected, graph;
  } clicks[] = {
      {WM_LBUTTONDOWN, WM_LBUTTONUP, -1500, 0, left, left},
      {WM_RBUTTONDOWN, WM_RBUTTONUP, 1500, 0, right, right},
      {WM_LBUTTONDOWN, WM_LBUTTONUP, -1500, 0, left, left},
      {WM_LBUTTONDOWN, WM_LBUTTONUP, 0, 2300, 0, left},  // the paper above both
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.x);
    RECT r{c.x, c.y, c.x, c.y};
    ASSERT_EQ(::SendMessageA(f.window, PM_CONVERTRECT, 1, P(&r)), PAGE_OK);
    POINT p{r.left, r.top};
    ::ScreenToClient(f.window, &p);
    ::SendMessageA(f.window, c.down, c.down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, MAKELPARAM(p.x, p.y));
    ::SendMessageA(f.window, c.up, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 282, 0)), c.selected);
    EXPECT_EQ(current(), c.graph);
  }
}

TEST(ProductPageView, DeletePlotRemovesThePlotAtItsIndexAndRecordsIt) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  PAGEHANDLE graph = f.Graph();
  PageSetGraphAttribute(graph, 582, 1);
  auto second = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 583, 1));
  ASSERT_NE(second, 0u);
  f.Command(KRQVPageClientItemView::kCmdFirstPlot + 1);
  EXPECT_EQ(PageGetObjectKind(second), PAGE_KIND_NONE);
  EXPECT_EQ(PageGetGraphAttribute(graph, 583, 1), 0);
  EXPECT_EQ(f.Recorded(),
            "Dim CurrentGraph As Object\r\n"
            "Set CurrentGraph = ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_GRAPH)\r\n"
            "CurrentGraph.Plots.Remove(1)\r\n");
  char undo[129] = {};
  ::SendMessageA(f.window, PM_GETUNDOTEXT, 128, P(undo));
  EXPECT_STREQ(undo, "Delete Plot");
}

TEST(ProductPageView, HideTakesTheGraphAwayAndClearsTheSelection) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  PAGEHANDLE graph = f.Graph();
  PageSetPageAttribute(f.page, 282, graph);
  f.Command(KRQVPageClientItemView::kCtxHide);
  EXPECT_EQ(PageGetGraphAttribute(graph, 589, 0), 0);
  EXPECT_EQ(PageGetPageAttribute(f.page, 303, 0), 0);
}

TEST(ProductPageView, CustomZoomOnlyFromTenToTwentyFiveHundredPercent) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  f.view->SetZoomIndex(1);
  for (int wrong : {9, 2501}) {
    f.view->ApplyZoomPercent(wrong);
    EXPECT_EQ(f.view->GetZoomIndex(), 1) << wrong;
    EXPECT_EQ(f.view->GetCustomZoom(), -1);
    EXPECT_EQ(::SendMessageA(f.window, PM_GETZOOM, 0, 0), 10);
  }
  f.view->ApplyZoomPercent(75);
  EXPECT_EQ(f.view->GetZoomIndex(), 6);
  EXPECT_EQ(f.view->GetCustomZoom(), 75);
  EXPECT_EQ(f.zoomShown.back(), (std::pair<int, int>{6, 75}));
  f.view->SetZoomIndex(2);
  EXPECT_EQ(f.view->GetCustomZoom(), -1) << "a preset ends the custom zoom";
  EXPECT_EQ(f.zoomShown.back(), (std::pair<int, int>{2, -1}));
}

TEST(ProductPageView, ZoomRectangleTakesTheWindowsAspect) {
  const RECT client{0, 0, 400, 200};
  struct Case {
    RECT band, fitted;
  } cases[] = {
      {{100, 50, 100, 50}, {100, 50, 100, 50}},     // a point stays a point
      {{100, 50, 200, 50}, {100, 25, 200, 75}},     // no height: given one (a band never applied)
      {{100, 50, 140, 150}, {20, 50, 220, 150}},    // tall: widened about its centre
      {{380, 50, 360, 150}, {200, 50, 400, 150}},   // widened past the right edge: right-aligned
      {{100, 90, 300, 110}, {100, 50, 300, 150}},   // wide: heightened about its centre
      {{100, 190, 300, 180}, {100, 100, 300, 200}}, // past the bottom: bottom-aligned
  };
  for (const Case& c : cases) {
    RECT r = KRQVPageClientItemView::FitZoomRectToWindow(c.band, client);
    EXPECT_EQ(std::make_tuple(r.left, r.top, r.right, r.bottom),
              std::make_tuple(c.fitted.left, c.fitted.top, c.fitted.right, c.fitted.bottom))
        << c.band.left << "," << c.band.top << "," << c.band.right << "," << c.band.bottom;
  }
}

TEST(ProductPageView, ZoomWindowCancelsOutsideAndRefusesATenthNesting) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  f.Command(KRQVPageClientItemView::kCmdZoomWindow);
  EXPECT_EQ(f.view->GetMouseMode(), 2);
  EXPECT_EQ(f.view->GetZoomIndex(), 6);
  // A press outside the page window cancels: nothing zooms, the mode is back.
  EXPECT_EQ(f.Notify(PAGE_NOTIFY_BUTTON_DOWN, 0, MAKELPARAM(-5, 10)), 1);
  EXPECT_EQ(f.view->GetMouseMode(), 1);
  EXPECT_EQ(::SendMessageA(f.window, PM_GETZOOM, 0, 0), 10);
  EXPECT_EQ(f.view->GetCustomZoom(), 100);

  // A rectangle drawn inside zooms to it.
  f.Command(KRQVPageClientItemView::kCmdZoomWindow);
  f.Notify(PAGE_NOTIFY_BUTTON_DOWN, 0, MAKELPARAM(100, 100));
  f.Notify(PAGE_NOTIFY_POINTER_MOVED, 0, MAKELPARAM(250, 200));
  EXPECT_EQ(f.Notify(PAGE_NOTIFY_BUTTON_UP, 0, MAKELPARAM(250, 200)), 1);
  EXPECT_EQ(f.view->GetMouseMode(), 1);
  EXPECT_GT(::SendMessageA(f.window, PM_GETZOOM, 0, 0), 10);
  EXPECT_EQ(f.view->GetCustomZoom(), ::SendMessageA(f.window, PM_GETZOOM, 0, 0) * 10);

  for (int i = 0; i < 9; ++i) EXPECT_TRUE(f.view->BeginZoomWindow());
  EXPECT_TRUE(f.ui.boxes().empty());
  EXPECT_FALSE(f.view->BeginZoomWindow());
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(f.ui.boxes()[0].text, "Internal error with custom zoom");
}

// A custom percent refused by the Zoom dialog leaves the page at the zoom
// it had, also when the view had no custom percent yet.
TEST(ProductPageView, RefusedCustomZoomKeepsTheZoom) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  f.view->SetZoomIndex(2);
  ASSERT_EQ(f.view->GetCustomZoom(), -1);
  f.ui.Dialog().Set(KZoomDialog::kEdit, "5").Press(IDOK);
  f.Command(KRQVPageClientItemView::kCmdZoom);
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(::SendMessageA(f.window, PM_GETZOOM, 0, 0), 20);
  EXPECT_EQ(f.view->GetZoomIndex(), 2);
}

// Zoom Window takes the mouse: the press, moves and release go to the
// window holding the capture, wherever the pointer is, and still draw the
// rectangle the page zooms to.
TEST(ProductPageView, ZoomWindowDrawnWithTheMouseZooms) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  f.Command(KRQVPageClientItemView::kCmdZoomWindow);
  HWND holder = ::GetCapture();
  ASSERT_NE(holder, nullptr);
  auto mouse = [&](UINT message, WPARAM keys, POINT at) {
    ::ClientToScreen(f.window, &at);
    ::ScreenToClient(holder, &at);
    ::SendMessageA(holder, message, keys, MAKELPARAM(at.x, at.y));
  };
  mouse(WM_LBUTTONDOWN, MK_LBUTTON, POINT{100, 100});
  mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{250, 200});
  mouse(WM_LBUTTONUP, 0, POINT{250, 200});
  EXPECT_EQ(f.view->GetMouseMode(), 1);
  EXPECT_EQ(::GetCapture(), nullptr);
  const LRESULT zoomed = ::SendMessageA(f.window, PM_GETZOOM, 0, 0);
  EXPECT_GT(zoomed, 10);
  // Esc gives up a rectangle begun: nothing zooms, the mouse is free.
  f.Command(KRQVPageClientItemView::kCmdZoomWindow);
  mouse(WM_LBUTTONDOWN, MK_LBUTTON, POINT{100, 100});
  mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{150, 150});
  ::SendMessageA(f.window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(f.view->GetMouseMode(), 1);
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(::SendMessageA(f.window, PM_GETZOOM, 0, 0), zoomed);
}

// The paper under the middle of the rectangle comes to the middle of the
// window.
TEST(ProductPageView, ZoomWindowCentresTheAreaDrawn) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  auto paperAt = [&](POINT pixel) {
    ::SendMessageA(f.window, WM_MOUSEMOVE, 0, MAKELPARAM(pixel.x, pixel.y));
    POINT at{};
    ::SendMessageA(f.window, PM_GETCURSORPOINT, 0, reinterpret_cast<LPARAM>(&at));
    return at;
  };
  const POINT before = paperAt(POINT{175, 150});
  f.Command(KRQVPageClientItemView::kCmdZoomWindow);
  f.Notify(PAGE_NOTIFY_BUTTON_DOWN, 0, MAKELPARAM(100, 100));
  f.Notify(PAGE_NOTIFY_POINTER_MOVED, 0, MAKELPARAM(250, 200));
  f.Notify(PAGE_NOTIFY_BUTTON_UP, 0, MAKELPARAM(250, 200));
  ASSERT_GT(::SendMessageA(f.window, PM_GETZOOM, 0, 0), 10);
  RECT client{};
  ::GetClientRect(f.window, &client);
  const POINT after = paperAt(POINT{client.right / 2, client.bottom / 2});
  EXPECT_NEAR(after.x, before.x, 15);
  EXPECT_NEAR(after.y, before.y, 15);
}

}  // namespace

namespace {

// The page is drawn fitted to the screen, not at the size of its own window.
TEST(FullScreenPage, ThePageIsFittedToTheScreen) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  HWND full = ShowFullScreenPage(f.window);
  ASSERT_NE(full, nullptr);
  RECT own{}, screen{};
  ::GetClientRect(f.window, &own);
  ::GetClientRect(full, &screen);
  // The paper is 6 by 5 inches; near its bottom-right corner at the
  // screen's fit lies beyond the page window's own size.
  const LONG ppi = std::min(screen.right / 6, screen.bottom / 5);
  const POINT corner{6 * ppi - 4, 5 * ppi - 4};
  ASSERT_GT(corner.x, own.right);
  HDC dc = ::GetDC(full);
  EXPECT_EQ(::GetPixel(dc, corner.x, corner.y), RGB(255, 255, 255)) << "paper";
  EXPECT_EQ(::GetPixel(dc, 6 * ppi + 4, 5 * ppi - 4), RGB(160, 160, 160)) << "beside the paper";
  ::ReleaseDC(full, dc);
  ::DestroyWindow(full);
}

// A frame with rulers that notes the scale it was last given.
struct RulerFrame : CFrameWnd, KPageRulerFrame {
  bool made = false;
  int scale = 0;
  int CreateRulers() override {
    made = true;
    return 0;
  }
  void DestroyRulers() override { made = false; }
  BOOL HasRulers() const override { return made; }
  BOOL AreRulersShown() const override { return made; }
  void ShowRulers(int) override {}
  void SetRulerScale(int horizontal, int) override { scale = horizontal; }
  void SetRulerOrigin(int, int) override {}
  void SetRulerPageSize(int, int, const RECT&) override {}
  BOOL SetRulerUnits() override { return TRUE; }
};

// Drawing the page fitted into the full-screen window leaves the rulers at
// the page window's own zoom.
TEST(FullScreenPage, RulersKeepThePagesZoom) {
  auto* frame = new RulerFrame;
  PageView f(frame);
  ASSERT_NE(f.view, nullptr);
  frame->made = true;
  ::SendMessageA(f.window, PM_SETZOOM, 20, 0);
  f.view->UpdateRulers();
  ASSERT_EQ(frame->scale, 192);
  HWND full = ShowFullScreenPage(f.window);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(frame->scale, 192);
  ::DestroyWindow(full);
}

TEST(FullScreenPage, AKeyOrALeftClickClosesItARightClickDoesNot) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  for (UINT closing : {WM_KEYDOWN, WM_LBUTTONDOWN}) {
    HWND full = ShowFullScreenPage(f.window);
    ASSERT_NE(full, nullptr);
    RECT r{};
    ::GetWindowRect(full, &r);
    EXPECT_EQ(r.right - r.left, ::GetSystemMetrics(SM_CXSCREEN));
    ::SendMessageA(full, WM_RBUTTONDOWN, MK_RBUTTON, 0);
    EXPECT_TRUE(::IsWindow(full));
    ::SendMessageA(full, closing, closing == WM_KEYDOWN ? VK_SPACE : MK_LBUTTON, 0);
    EXPECT_FALSE(::IsWindow(full));
  }
  // The page window keeps the zoom it had.
  EXPECT_EQ(::SendMessageA(f.window, PM_GETZOOM, 0, 0), 10);
}

}  // namespace

namespace {

// A box drawn with the tool is recorded once and is the undo step; a double
// click on it, with no property dialogs in this program, leaves both alone.
TEST(ProductPageView, ADrawnBoxIsRecordedOnceAndADoubleClickKeepsItsUndoStep) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  f.Command(KRQVPageClientItemView::kCmdDrawBox);
  ::SendMessageA(f.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  ::SendMessageA(f.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 180));
  ::SendMessageA(f.window, WM_LBUTTONUP, 0, MAKELPARAM(200, 180));
  const std::string recorded = f.Recorded();
  EXPECT_EQ(recorded.find("ChildObjects.Add(GPT_SOLID"), recorded.rfind("ChildObjects.Add(GPT_SOLID"));
  EXPECT_NE(recorded.find("ChildObjects.Add(GPT_SOLID, Points, VOA_EXT_RECT)"), std::string::npos);
  f.Command(KRQVPageClientItemView::kCmdSelectObject);
  ::SendMessageA(f.window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(150, 140));
  char undo[129] = {};
  ::SendMessageA(f.window, PM_GETUNDOTEXT, 128, P(undo));
  EXPECT_STREQ(undo, "Drawing Box");
}

// Delete pressed on the page clears the selection as Edit/Clear does, with
// its undo step and statement; with nothing selected, or while a text is
// typed, it takes nothing away.
TEST(ProductPageView, DeleteClearsTheSelectionAsClearDoes) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  auto pressDelete = [&] { ::SendMessageA(f.window, WM_KEYDOWN, VK_DELETE, 0); };
  auto undoText = [&] {
    char undo[129] = {};
    ::SendMessageA(f.window, PM_GETUNDOTEXT, 128, P(undo));
    return std::string(undo);
  };
  auto objectCount = [&] {
    f.Command(KRQVPageClientItemView::kCmdSelectAll);
    return PageGetPageAttribute(f.page, 303, 0);
  };
  PAGEHANDLE a = f.Box(RECT{-1000, 1000, 0, 0});
  f.Box(RECT{500, 500, 1500, -500});
  pressDelete();
  EXPECT_EQ(undoText(), "") << "nothing selected: no undo step";
  EXPECT_EQ(f.Recorded(), "");

  PageSetPageAttribute(f.page, 282, a);
  pressDelete();
  EXPECT_EQ(undoText(), "Clearing Page Objects");
  EXPECT_EQ(f.Recorded(), "ActiveDocument.CurrentItem.Clear\r\n");
  EXPECT_EQ(objectCount(), 1);
  ::SendMessageA(f.window, PM_UNDO, 0, 0);
  EXPECT_EQ(objectCount(), 2);

  // In a text being typed the key stays with the text.
  f.Command(KRQVPageClientItemView::kCmdText);
  ::SendMessageA(f.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  ::SendMessageA(f.window, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
  ::SendMessageA(f.window, WM_CHAR, 'H', 0);
  const auto text = static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 282, 0));
  ASSERT_EQ(PageGetObjectKind(text), PAGE_KIND_TEXT);
  f.Recorded();
  pressDelete();
  EXPECT_EQ(PageGetPageAttribute(f.page, 282, 0), static_cast<PAGEVALUE>(text));
  EXPECT_EQ(f.Recorded().find("Clear"), std::string::npos);
}

// A text typed with the text tool opens Text Properties on it once typing
// ends (here a click elsewhere), on the page alone (mode 3); an empty one
// opens nothing.
TEST(ProductPageView, ATypedTextOpensTextPropertiesWhenTypingEnds) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  std::vector<std::pair<int, PAGEHANDLE>> opened;
  PageViewHooks().textProperties = [&](CView*, HWND, int mode, const LONG block[3], CRecorder*) {
    opened.emplace_back(mode, static_cast<PAGEHANDLE>(block[1]));
  };
  f.Command(KRQVPageClientItemView::kCmdText);
  ::SendMessageA(f.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  ::SendMessageA(f.window, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
  ::SendMessageA(f.window, WM_CHAR, 'H', 0);
  ::SendMessageA(f.window, WM_CHAR, 'i', 0);
  const auto text = static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 282, 0));
  ASSERT_EQ(PageGetObjectKind(text), PAGE_KIND_TEXT);
  ::SendMessageA(f.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 400));
  ::SendMessageA(f.window, WM_LBUTTONUP, 0, MAKELPARAM(400, 400));
  EXPECT_EQ(opened, (std::vector<std::pair<int, PAGEHANDLE>>{{3, text}}));
  // Recorded with its words where it stands (not at the page's origin), and
  // selected, as Text Properties' statements that follow expect.
  RECT frame{};
  PageGetObjectAttribute(text, 11, P(&frame));
  ASSERT_NE(frame.left, 0);
  const std::string recorded = f.Recorded();
  EXPECT_NE(recorded.find("Points(0) = " + std::to_string(frame.left) + "\r\nPoints(1) = " +
                          std::to_string(frame.top) + "\r\n"),
            std::string::npos)
      << recorded;
  EXPECT_NE(recorded.find("ChildObjects.Add(GPT_TEXT, \"Hi\", Points)\r\nTextObject.SelectObject\r\n"),
            std::string::npos)
      << recorded;

  opened.clear();
  ::SendMessageA(f.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 300));  // a text left empty
  ::SendMessageA(f.window, WM_LBUTTONUP, 0, MAKELPARAM(100, 300));
  ::SendMessageA(f.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 450));
  ::SendMessageA(f.window, WM_LBUTTONUP, 0, MAKELPARAM(400, 450));
  EXPECT_TRUE(opened.empty());
}

// The page's redraw lets the queue run: a text ended there (Esc typed while
// the page draws) is recorded and opens Text Properties all the same.
TEST(ProductPageView, ATextEndedWhileThePageDrawsIsRecorded) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  int opened = 0;
  PageViewHooks().textProperties = [&](CView*, HWND, int, const LONG*, CRecorder*) { ++opened; };
  f.Command(KRQVPageClientItemView::kCmdText);
  ::SendMessageA(f.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  ::SendMessageA(f.window, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
  for (char c : std::string("Late")) ::SendMessageA(f.window, WM_CHAR, static_cast<unsigned char>(c), 0);
  ::PostMessageA(f.window, WM_KEYDOWN, VK_ESCAPE, 0);
  ::InvalidateRect(f.window, nullptr, FALSE);
  ::UpdateWindow(f.window);
  MSG left;
  EXPECT_FALSE(::PeekMessageA(&left, f.window, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) << "Esc reached the page";
  EXPECT_EQ(opened, 1);
  const std::string recorded = f.Recorded();
  EXPECT_NE(recorded.find("ChildObjects.Add(GPT_TEXT, \"Late\", Points)"), std::string::npos) << recorded;
}

}  // namespace

namespace {

TEST(ProductPageView, UpdateRulesFollowTheGraphAndTheSelection) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  PageViewHooks().openSmoothWizard = [](KRQVPageClientItemView*, int) {};
  PageViewHooks().textOptions = [](HWND, CRecorder*) {};
  // Smoothing in two dimensions on a 2-D graph, in three on a 3-D one.
  PAGEHANDLE flat = f.Graph();
  EXPECT_TRUE(f.Enabled(KRQVPageClientItemView::kCmdSmooth2D));
  EXPECT_FALSE(f.Enabled(KRQVPageClientItemView::kCmdSmooth3D));
  PageSetPageAttribute(f.page, 277, (5 << 16) | 2);
  ASSERT_EQ(PageGetGraphAttribute(static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 274, PAGE_KIND_GRAPH)), 513, 0), 2);
  EXPECT_FALSE(f.Enabled(KRQVPageClientItemView::kCmdSmooth2D));
  EXPECT_TRUE(f.Enabled(KRQVPageClientItemView::kCmdSmooth3D));
  // Text options: with nothing selected, or with a text among the selection.
  PageSetPageAttribute(f.page, 407, 0);
  EXPECT_TRUE(f.Enabled(KRQVPageClientItemView::kCmdTextProperties));
  PAGEHANDLE box = f.Box(RECT{-1000, 1000, 0, 0});
  PageSetPageAttribute(f.page, 282, box);
  EXPECT_FALSE(f.Enabled(KRQVPageClientItemView::kCmdTextProperties));
  EXPECT_TRUE(f.Enabled(KRQVPageClientItemView::kCmdBringToFront)) << "the box lies on the page";
  PageSetPageAttribute(f.page, 282, PageCreateChildObject(f.page, PAGE_KIND_TEXT));
  EXPECT_TRUE(f.Enabled(KRQVPageClientItemView::kCmdTextProperties));
  // A graph's plot cannot be brought forward on its own.
  PageSetPageAttribute(f.page, 282, PageGetGraphAttribute(flat, 583, 0));
  EXPECT_FALSE(f.Enabled(KRQVPageClientItemView::kCmdBringToFront));
}

}  // namespace

namespace {

// A double click as the display delivers it to a window whose class asks
// for double clicks: press, release, double click, release.
void DoubleClickAt(HWND window, LONG x, LONG y) {
  RECT r{x, y, x, y};
  ASSERT_EQ(::SendMessageA(window, PM_CONVERTRECT, 1, P(&r)), PAGE_OK);
  POINT p{r.left, r.top};
  ::ScreenToClient(window, &p);
  const LPARAM at = MAKELPARAM(p.x, p.y);
  ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageA(window, WM_LBUTTONUP, 0, at);
  ::SendMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  ::SendMessageA(window, WM_LBUTTONUP, 0, at);
}

// A scatter graph of the values, written into the grid the page reads,
// filling (-2000, 1500) to (2000, -1500) with both axes from 0 to 10.
PAGEHANDLE ScatterOf(PageView& f, GRIDDATA grid, const std::vector<double>& xs, const std::vector<double>& ys) {
  GridWriteNumbers(grid, 0, 0, static_cast<LONG>(xs.size()), xs.data());
  GridWriteNumbers(grid, 1, 0, static_cast<LONG>(ys.size()), ys.data());
  PageSetDataAttribute(static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 313, 0)), 3584,
                       static_cast<PAGEVALUE>(grid));
  const PAGEHANDLE graph = f.Graph();
  RECT frame{-2000, 1500, 2000, -1500};
  PageSetGraphAttribute(graph, 11, P(&frame));
  const auto plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 587, 0));
  for (LONG d : {1, 2}) {
    PageSetPlotAttribute(plot, 2307, d);
    PageSetPlotAttribute(plot, 2312, d - 1);
    const auto axis = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 584, d - 1));
    const double lo = 0, hi = 10;
    PageSetAxisAttribute(axis, 1027, 0xF00000 | 2);
    PageSetAxisAttribute(axis, 1030, P(&lo));
    PageSetAxisAttribute(axis, 1031, P(&hi));
  }
  return graph;
}

// A double click on a drawn graph opens Graph Properties at the tab of what
// lies under the pointer: an axis's tick labels the Axes tick labels with
// the major side chosen, a plot's symbols the Plots symbols.
TEST(ProductPageView, ADoubleClickOpensTheTabOfThePartUnderThePointer) {
  WNDCLASSA wc{};
  ASSERT_TRUE(::GetClassInfoA(nullptr, "VennoraPageWindow", &wc));
  EXPECT_TRUE(wc.style & CS_DBLCLKS);
  PageView f;
  ASSERT_NE(f.view, nullptr);
  std::vector<int> tabs;
  PageViewHooks().graphProperties = [&](CView*, HWND, int tab, CRecorder*) {
    tabs.push_back(tab);
    return 0;
  };
  GRIDDATA grid = GridCreateData();
  const PAGEHANDLE graph = ScatterOf(f, grid, {2, 5, 8}, {2, 5, 8});
  const auto plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 587, 0));
  PageSetPlotAttribute(plot, 1794, 1);
  PageSetPlotAttribute(plot, 1793, 60);
  const auto xAxis = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 584, 0));
  // A tick label below the frame: the first point of the row the engine
  // finds one at.
  POINT label{0, 0};
  for (LONG x = -1900; x <= 1900 && !label.x; x += 40) {
    LONG part = 0;
    if (PageHitPart(f.page, x, -1700, &part) == xAxis && part == 1028) label = POINT{x, -1700};
  }
  ASSERT_NE(label.x, 0);
  DoubleClickAt(f.window, label.x, label.y);
  DoubleClickAt(f.window, -1200, -900);  // the symbol at (2, 2)
  EXPECT_EQ(tabs, (std::vector<int>{0x8103, 0x8005}));
  EXPECT_EQ(PageGetObjectAttribute(xAxis, 1034, 0), 2);
  PageViewHooks().graphProperties = nullptr;
  f.frame->DestroyWindow();
  f.frame = nullptr;
  GridReleaseData(grid, nullptr);
}

// The point nearest the start of a row of the page where the engine finds
// a part of the object, (0, 0) for none.
POINT PartAt(PAGEHANDLE page, PAGEHANDLE object, LONG part, LONG x0, LONG x1, LONG y) {
  for (LONG x = x0; x <= x1; x += 20) {
    LONG found = 0;
    if (PageHitPart(page, x, y, &found) == object && found == part) return POINT{x, y};
  }
  return POINT{0, 0};
}

// On a page of two graphs, the second current, a double click on the first
// graph's x axis (its tick labels or its line) opens Graph Properties on
// that graph at its x axis; cancelled, the page stays unmodified, and OK
// changes that axis only. A single click on a tick label selects its graph.
TEST(ProductPageView, ADoubleClickOnAnAxisOpensItsOwnGraphAndAxis) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  PageViewHooks().graphProperties = [](CView* view, HWND pageWindow, int tab, CRecorder*) {
    return PropGraphProperties(view, pageWindow, tab, 0, nullptr);
  };
  GRIDDATA grid = GridCreateData();
  const PAGEHANDLE left = ScatterOf(f, grid, {2, 5, 8}, {2, 5, 8});
  const PAGEHANDLE right = ScatterOf(f, grid, {2, 5, 8}, {2, 5, 8});
  RECT a{-2700, 1500, -300, -1500}, b{300, 1500, 2700, -1500};
  PageSetGraphAttribute(left, 11, P(&a));
  PageSetGraphAttribute(right, 11, P(&b));
  auto xAxisOf = [](PAGEHANDLE graph) { return static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 584, 0)); };
  // Each graph's current axis its y axis, as a user who worked on it last leaves it.
  for (PAGEHANDLE g : {left, right}) PageSetPageAttribute(f.page, 274, PageGetGraphAttribute(g, 584, 1));
  const POINT label = PartAt(f.page, xAxisOf(left), 1028, -2600, -400, -1700);
  const POINT line = PartAt(f.page, xAxisOf(left), 1025, -2600, -400, -1500);
  ASSERT_NE(label.x, 0);
  ASSERT_NE(line.x, 0);

  struct Shown {
    std::string page, axis;
  };
  auto shownBy = [&](Shown* shown) {
    return [shown](HWND sheet) {
      auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandle(sheet));
      ASSERT_NE(s, nullptr);
      CPropertyPage* active = s->GetActivePage();
      char text[64] = "";
      ::GetWindowTextA(active->m_hWnd, text, sizeof text);
      shown->page = active->m_strCaption.IsEmpty() ? text : active->m_strCaption.GetString();
      ::GetDlgItemTextA(active->m_hWnd, 4630, text, sizeof text);
      shown->axis = text;
    };
  };
  for (POINT at : {label, line}) {
    SCOPED_TRACE(at.y);
    PageSetPageAttribute(f.page, 274, static_cast<PAGEVALUE>(right));
    PageSetPageAttribute(f.page, 304, 0);
    Shown shown;
    f.ui.Dialog("Graph Properties").Call(shownBy(&shown)).Press(IDCANCEL);
    DoubleClickAt(f.window, at.x, at.y);
    EXPECT_EQ(shown.page, "Axes");
    EXPECT_EQ(shown.axis, "X Axis");
    EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 274, PAGE_KIND_GRAPH)), left);
    EXPECT_EQ(PageGetPageAttribute(f.page, 304, 0), 0) << "cancelled";
  }
  EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 282, 0)), left) << "the click before selects";

  PageSetPageAttribute(f.page, 274, static_cast<PAGEVALUE>(right));
  f.ui.Dialog("Graph Properties").Set(4631, "Common log").Press(IDOK);
  DoubleClickAt(f.window, label.x, label.y);
  EXPECT_EQ(PageGetAxisAttribute(xAxisOf(left), 1025, 0), 2);
  EXPECT_EQ(PageGetAxisAttribute(xAxisOf(right), 1025, 0), 1);
  PageViewHooks().graphProperties = nullptr;
  f.frame->DestroyWindow();
  f.frame = nullptr;
  GridReleaseData(grid, nullptr);
}

// A plot's regression line (function word 794) is an object of its own: a
// double click on the line opens the Linear Regression dialog on it (mode
// 1), on a band in mode 2, with the line selected; Hide takes the line away.
// The fit of (1,2) (3,2) (5,6) (7,6) (9,10) is y = x + 0.2.
TEST(ProductPageView, ADoubleClickOnARegressionLineOpensItsDialog) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  std::vector<int> modes;
  std::vector<PAGEHANDLE> selected;
  PageViewHooks().functionProperties = [&](CView*, HWND, int mode, CRecorder*) {
    modes.push_back(mode);
    selected.push_back(static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 274, PAGE_KIND_FUNCTION)));
  };
  GRIDDATA grid = GridCreateData();
  const PAGEHANDLE graph = ScatterOf(f, grid, {1, 3, 5, 7, 9}, {2, 2, 6, 6, 10});
  const auto plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 587, 0));
  PageSetPlotAttribute(plot, 794, 0x10 | 0x20);
  auto pageY = [](double v) { return static_cast<LONG>(-1500 + v * 300); };
  DoubleClickAt(f.window, 400, pageY(6.2));  // the line at x = 6
  DoubleClickAt(f.window, 400, pageY(7.5));  // inside its confidence band
  ASSERT_EQ(modes, (std::vector<int>{1, 2}));
  ASSERT_NE(selected[0], 0u);
  EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetObjectAttribute(selected[0], 41, 0)), plot);
  EXPECT_EQ(selected[1], selected[0]);
  DoubleClickAt(f.window, 400, pageY(6.2));
  f.Command(KRQVPageClientItemView::kCtxHide);
  EXPECT_EQ(PageGetPlotAttribute(plot, 794, 0), 0x20) << "the line hidden, its band kept";
  // A line an older page draws through the function kind (2561: the line
  // and both bands through all the points) goes as well; its bands stay.
  PageSetPlotAttribute(plot, 794, 0);
  PageSetPlotAttribute(plot, 2561, 2);
  DoubleClickAt(f.window, 400, pageY(6.2));
  f.Command(KRQVPageClientItemView::kCtxHide);
  EXPECT_EQ(PageGetPlotAttribute(plot, 2561, 0), 0);
  EXPECT_EQ(PageGetPlotAttribute(plot, 794, 0), 0x8 | 0x20 | 0x40);
  PageViewHooks().functionProperties = nullptr;
  f.frame->DestroyWindow();
  f.frame = nullptr;
  GridReleaseData(grid, nullptr);
}

// Delete (Clear) on a selected regression line takes away the line or band
// the click selected, as Hide does, even after the pointer moved off it; one
// undo step brings it back.
TEST(ProductPageView, ClearOnARegressionLineTakesAwayThePartSelected) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  GRIDDATA grid = GridCreateData();
  const PAGEHANDLE graph = ScatterOf(f, grid, {1, 3, 5, 7, 9}, {2, 2, 6, 6, 10});
  auto plotOf = [&] {
    auto g = static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 274, PAGE_KIND_GRAPH));
    return static_cast<PAGEHANDLE>(PageGetGraphAttribute(g ? g : graph, 587, 0));
  };
  PageSetPlotAttribute(plotOf(), 794, 0x10 | 0x20);
  auto clickThenLeave = [&](double v) {
    RECT r{400, static_cast<LONG>(-1500 + v * 300), 0, 0};
    r.right = r.left, r.bottom = r.top;
    ASSERT_EQ(::SendMessageA(f.window, PM_CONVERTRECT, 1, P(&r)), PAGE_OK);
    POINT p{r.left, r.top};
    ::ScreenToClient(f.window, &p);
    ::SendMessageA(f.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    ::SendMessageA(f.window, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    ASSERT_EQ(PageGetObjectKind(static_cast<PAGEHANDLE>(PageGetPageAttribute(f.page, 282, 0))), PAGE_KIND_FUNCTION);
    ::SendMessageA(f.window, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));  // off the graph
  };
  clickThenLeave(6.2);  // the line at x = 6
  f.Command(KRQVPageClientItemView::kCmdClear);
  EXPECT_EQ(PageGetPlotAttribute(plotOf(), 794, 0), 0x20) << "the line gone, its band kept";
  char undo[128] = {};
  ::SendMessageA(f.window, PM_GETUNDOTEXT, sizeof undo, P(undo));
  EXPECT_STREQ(undo, "Clearing Page Objects");
  ::SendMessageA(f.window, PM_UNDO, 0, 0);
  EXPECT_EQ(PageGetPlotAttribute(plotOf(), 794, 0), 0x30);

  clickThenLeave(7.5);  // inside the confidence band: its upper edge
  f.Command(KRQVPageClientItemView::kCmdClear);
  EXPECT_EQ(PageGetPlotAttribute(plotOf(), 794, 0), 0x10) << "the band gone, the line kept";
  f.frame->DestroyWindow();
  f.frame = nullptr;
  GridReleaseData(grid, nullptr);
}

// File/Print... asks with the print dialog, which prints to a file; the
// toolbar's Print goes to the default printer, and where no print service
// is installed the box says so, as it says a file that cannot be written.
TEST(ProductPageView, PrintGoesThroughTheDialogAndAFailureSaysWhy) {
  PageView f;
  ASSERT_NE(f.view, nullptr);
  const std::string folder = std::filesystem::temp_directory_path().string();
  const std::string pdf = folder + "/page_view_print.pdf";
  std::filesystem::remove(pdf);
  f.ui.CommonDialog("print", {{"file", pdf}});
  f.Command(KPageClientItemView::kPrintWithDialogCommand);
  EXPECT_TRUE(f.ui.boxes().empty());
  EXPECT_GT(std::filesystem::exists(pdf) ? std::filesystem::file_size(pdf) : 0u, 0u);
  std::filesystem::remove(pdf);
  EXPECT_EQ(f.Recorded(), "ActiveDocument.CurrentItem.Print\r\n");

  f.ui.CommonDialog("print", {{"file", folder + "/no such folder/page.pdf"}});
  f.Command(KPageClientItemView::kPrintWithDialogCommand);
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(f.ui.boxes().back().text, "Failed to start print job. The file could not be written.");

  const char* path = std::getenv("PATH");
  const std::string kept = path ? path : "";
  setenv("PATH", "/nonexistent", 1);
  f.Command(KPageClientItemView::kPrintCommand);
  setenv("PATH", kept.c_str(), 1);
  ASSERT_EQ(f.ui.boxes().size(), 2u);
  EXPECT_NE(f.ui.boxes().back().text.find("No print service (the lp command) is installed."), std::string::npos)
      << f.ui.boxes().back().text;
}

}  // namespace
