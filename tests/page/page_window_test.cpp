/*
 * Drives a page window through its messages and the engine's handle calls, and checks what both
 * report back. A fixture opens a window before a test, registers a callback that records
 * notification codes in file-level variables, and afterwards requires the engine's object count to
 * return to its starting value. Tests change the page by message and read the result through
 * numbered attributes, or the other way round, so the two routes are checked against one another.
 * The clipboard outlives a window, so the clipboard test empties it first. The last test needs no
 * window and covers length texts, date axes, colour schemes and the defaults document.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engines/page/page_internal.h"
#include "page_test_util.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

namespace {

// The callback is a plain function with no access to the fixture, so what it records and how it
// should answer are kept at file level. SetUp resets the codes and the answer, but not
// g_deleteGraph.
std::vector<int> g_codes;
LRESULT g_answer = 0;
bool g_deleteGraph = false;  // a deleted curve's graph goes in the callback
// Records the code and returns the answer the test chose. With g_deleteGraph set it also climbs
// from the deleted curve to its plot and from there to the graph, attribute 41 giving the parent,
// and deletes that graph while the engine is still inside the command that sent the notification.
LRESULT Notified(HWND, HWND, int code, PAGEHANDLE object, PAGEVALUE) {
  g_codes.push_back(code);
  if (g_deleteGraph && code == PAGE_NOTIFY_DELETE_TUPLE) {
    PAGEHANDLE plot = static_cast<PAGEHANDLE>(PageGetObjectAttribute(object, 41, 0));
    PageDeleteObject(static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 41, 0)));
  }
  return g_answer;
}

class PageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the window exists, so that whatever objects come with the window, its page
    // among them, must be gone again after PageDestroyWindow for TearDown's comparison to hold.
    before_ = PageObjectCount();
    window_ = PageCreateWindow(nullptr, "Notebook!Graph Page 1", 0, 0, 400, 300, nullptr, 0x18000000);
    ASSERT_NE(window_, nullptr);
    page_ = static_cast<PAGEHANDLE>(Send(PM_GETPAGE));
    ASSERT_EQ(PageGetObjectKind(page_), PAGE_KIND_PAGE);
    PageNotifyTarget target{window_, 17, &Notified, 0};
    ASSERT_EQ(Send(PM_SETNOTIFY, 0, reinterpret_cast<LPARAM>(&target)), PAGE_OK);
    // Cleared after the target is registered, so a test that compares the whole vector sees just
    // the codes its own commands caused.
    g_codes.clear();
    g_answer = 0;
  }
  // Destroying the window a second time must be refused rather than repeated. The count comparison
  // then catches objects a test left outside this window's page, which is why a test that opens a
  // second window has to destroy it itself.
  void TearDown() override {
    EXPECT_TRUE(PageDestroyWindow(window_));
    EXPECT_FALSE(PageDestroyWindow(window_));
    EXPECT_EQ(PageObjectCount(), before_);
  }
  // SendMessageA returns after the window has handled the message, so locals passed by address in
  // the LPARAM are filled in, and still alive, when the result is checked.
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(window_, msg, w, l); }
  // Setting attribute 277 adds a graph and makes it the current one, and attribute 274 with a kind
  // reads the current object of that kind. Two calls in a row therefore give two different graphs.
  PAGEHANDLE Graph() {
    PageSetPageAttribute(page_, 277, 1);
    return static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, PAGE_KIND_GRAPH));
  }

  HWND window_ = nullptr;
  PAGEHANDLE page_ = 0;
  size_t before_ = 0;
};

TEST_F(PageWindowTest, AttributesZoomToolsAndUnits) {
  EXPECT_NE(Send(PM_GETDOCUMENT), 0);
  // This width matters further down: 9000 thousandths of an inch centred on page x 0 puts the
  // paper's left edge at -4500, which the rectangle conversion relies on.
  EXPECT_EQ(Send(PM_SETPAGEATTR, 257, 9000), PAGE_OK);
  EXPECT_EQ(Send(PM_GETPAGEATTR, 257, 0), 9000);
  EXPECT_EQ(Send(PM_SETDOCATTR, 3346, 6), PAGE_OK);
  EXPECT_EQ(Send(PM_GETDOCATTR, 3346, 0), 6);
  PAGEHANDLE g = Graph();
  // These messages carry no graph handle. The graph just added is current and answers them, so
  // attribute 587 read by message must equal the one read from g directly.
  EXPECT_EQ(Send(PM_GETGRAPHATTR, 513, 0), 1);
  EXPECT_EQ(Send(PM_GETPLOTATTR, 587, 0), PageGetObjectAttribute(g, 587, 0));

  POINT scroll{120, -40}, back{};
  // Zoom is given in tenths, so 10 is 100% and 20 is 200%. The optional POINT carries the scroll
  // position and comes back through PM_GETZOOM.
  EXPECT_EQ(Send(PM_SETZOOM, 20, reinterpret_cast<LPARAM>(&scroll)), PAGE_OK);
  EXPECT_EQ(Send(PM_GETZOOM, 0, reinterpret_cast<LPARAM>(&back)), 20);
  EXPECT_EQ(back.x, 120);
  // 0xFFF6 is -10 as a signed 16-bit number, and is accepted as the request to fit. Zero is no
  // zoom at all and is refused.
  EXPECT_EQ(Send(PM_SETZOOM, 0xFFF6, 0), PAGE_OK) << "fit";
  EXPECT_EQ(Send(PM_SETZOOM, 0, 0), PAGE_E_BADARG);
  // The paper, 9 inches wide since 257 was set, has its corner (-4500, 5500)
  // at the window's corner at 100%: page x 2000 is 6.5 inches in, y 1000 is
  // 4.5 inches down.
  RECT r{0, 1000, 2000, 0};
  // An explicit zero scroll is passed because a null pointer would keep a position derived from
  // the earlier zooms, and the pixel sums below need the paper's corner at the window's corner.
  POINT origin{0, 0};
  Send(PM_SETZOOM, 10, reinterpret_cast<LPARAM>(&origin));
  EXPECT_EQ(Send(PM_CONVERTRECT, 2, reinterpret_cast<LPARAM>(&r)), PAGE_OK);
  // The rectangle is converted in place to screen pixels, so the window's own corner is
  // subtracted. At 96 pixels to the inch, 6.5 inches give 624 and 4.5 inches give 432.
  POINT corner{0, 0};
  ClientToScreen(window_, &corner);
  EXPECT_EQ(r.right - corner.x, 624);
  EXPECT_EQ(r.top - corner.y, 432);

  // The setter answers with the tool that was active before, here 1. PM_SETUNIT and PM_SETSNAP
  // below likewise return the old value.
  EXPECT_EQ(Send(PM_SETTOOL, 3), 1);
  EXPECT_EQ(Send(PM_GETTOOL), 3);
  EXPECT_EQ(Send(PM_SETLINETOOL, 1544, 2), PAGE_OK);
  EXPECT_EQ(Send(PM_GETLINETOOL, 1544), 2);
  EXPECT_EQ(Send(PM_SETUNIT, PAGE_UNIT_MM), PAGE_UNIT_INCH);
  POINT cursor{};
  EXPECT_EQ(Send(PM_GETCURSOR, 0, reinterpret_cast<LPARAM>(&cursor)), PAGE_UNIT_MM);
  EXPECT_EQ(Send(PM_GETOBJECTKIND, g), PAGE_KIND_GRAPH);

  // Zooming to an area half the window's width (less its scroll bar) doubles
  // the zoom.
  RECT client{};
  GetClientRect(window_, &client);
  // The area is 100 pixels high, which would allow more than a doubling, so it is the width that
  // decides. Starting from 10, the zoom must come out as 20.
  RECT area{100, 0, 100 + client.right / 2, 100};
  // Two steps: the first message hands over the area, the second zooms to it. Sending the second
  // alone would have no area from this test to work with.
  EXPECT_EQ(Send(PM_ZOOMRECT, 2, reinterpret_cast<LPARAM>(&area)), PAGE_OK);
  EXPECT_EQ(Send(PM_ZOOMTORECT), PAGE_OK);
  EXPECT_EQ(Send(PM_GETZOOM), 20);
  EXPECT_EQ(Send(PM_SETSNAP, 1), 0);
  EXPECT_EQ(Send(PM_GETSNAP), 1);
}

// The page's unit carries the codes the program sends and reads (1 inches,
// 2 millimetres, 3 points): 0x1400 with 0 asks, with 1 and a code sets it
// (a code alone sets it too); the cursor message and the length texts
// answer in the same codes.
TEST_F(PageWindowTest, UnitCodesAreTheProgramsOwn) {
  EXPECT_EQ(Send(PM_SETUNIT, 0, 0), 1) << "a new page measures in inches";
  EXPECT_EQ(Send(PM_SETUNIT, 0, 0), 1) << "asking changes nothing";
  // Every case switches to a unit other than the one before it, starting from inches, so a message
  // that was ignored would show up. The first three pass 1 and a code, the last two a code alone.
  struct Case {
    WPARAM w;
    LPARAM l;
    LRESULT unit;
    const char* inch;  // an inch in the unit
  } cases[] = {{1, 2, 2, "25.4 mm"}, {1, 3, 3, "72 pt"}, {1, 1, 1, "1 in"}, {2, 0, 2, "25.4 mm"}, {3, 0, 3, "72 pt"}};
  char text[32];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inch);
    Send(PM_SETUNIT, c.w, c.l);
    POINT cursor{};
    EXPECT_EQ(Send(PM_GETCURSOR, 0, reinterpret_cast<LPARAM>(&cursor)), c.unit);
    EXPECT_EQ(Send(PM_SETUNIT, 0, 0), c.unit);
    // 1000 is one inch in page units, so the text shows directly whether the code means the same
    // to the formatter as to the window: 25.4 for millimetres, 72 for points.
    ASSERT_EQ(PageFormatLength(text, sizeof text, 1000, static_cast<int>(c.unit)), PAGE_OK);
    EXPECT_STREQ(text, c.inch);
  }
  // A code the page does not know is refused and changes nothing.
  EXPECT_EQ(Send(PM_SETUNIT, 1, 9), -1);
  EXPECT_EQ(Send(PM_SETUNIT, 7, 0), -1);
  EXPECT_EQ(Send(PM_SETUNIT, 1, PAGE_UNIT_CM), -1) << "the program offers no centimetres";
  // Points are still set from the last case, which shows that the refused codes left the unit
  // alone.
  EXPECT_EQ(Send(PM_SETUNIT, 0, 0), 3);
  EXPECT_EQ(Send(PM_SETRULERUNIT, 2, 0), 1);
  EXPECT_EQ(Send(PM_SETRULERUNIT, 0, 0), -1);
  EXPECT_EQ(PageFormatLength(text, sizeof text, 1000, 0), PAGE_E_BADARG);
}

// A zoom without a scroll position keeps the part of the paper in view: the
// scroll scales with the zoom and stays within the paper, so zooming out of
// a far corner does not leave the window empty.
TEST_F(PageWindowTest, ZoomingKeepsThePaperInView) {
  // Page y grows upwards, so top is the larger number. At zoom 20 the paper is 6 x 96 x 2 = 1152
  // pixels wide and 960 high. The view is 386 x 286 without the scroll bars, so the furthest
  // scroll is 1152 - 386 = 766 and 960 - 286 = 674.
  RECT paper{-3000, 2500, 3000, -2500};  // 6 x 5 inches; the window is 400 x 300
  PageSetPageAttribute(page_, 11, reinterpret_cast<PAGEVALUE>(&paper));
  struct Case {
    LONG from;
    POINT scroll;
    LONG to;
    POINT expected;
  } cases[] = {
      // Scaled to 900, 750, then the paper's far edges: 1152 x 960 pixels
      // in 400 x 300 less the scroll bars (14 pixels each).
      {40, {1800, 1500}, 20, {766, 674}},
      {40, {400, 300}, 20, {200, 150}},
      {40, {1800, 1500}, 5, {0, 0}},  // the whole paper fits
      {10, {100, 60}, 40, {400, 240}},
  };
  for (const Case& c : cases) {
    POINT scroll = c.scroll, back{};
    // The first zoom sets a known scroll position. The second passes no position, so the result
    // read back is the engine's own: 400, 300 at zoom 40 halves to 200, 150 at zoom 20.
    ASSERT_EQ(Send(PM_SETZOOM, c.from, reinterpret_cast<LPARAM>(&scroll)), PAGE_OK);
    ASSERT_EQ(Send(PM_SETZOOM, c.to, 0), PAGE_OK);
    EXPECT_EQ(Send(PM_GETZOOM, 0, reinterpret_cast<LPARAM>(&back)), c.to);
    EXPECT_EQ(back.x, c.expected.x) << c.from << " to " << c.to;
    EXPECT_EQ(back.y, c.expected.y) << c.from << " to " << c.to;
  }
}

TEST_F(PageWindowTest, SelectingAtAPointOrInARectangle) {
  PAGEHANDLE g1 = Graph();
  PAGEHANDLE g2 = Graph();
  RECT left{-3000, 1000, -1000, -1000}, right{1000, 1000, 3000, -1000};
  PageSetObjectAttribute(g1, 11, reinterpret_cast<PAGEVALUE>(&left));
  PageSetObjectAttribute(g2, 11, reinterpret_cast<PAGEVALUE>(&right));
  // A point is sent as a rectangle whose two corners coincide. With 0 in the WPARAM the hit
  // replaces the selection, with a nonzero value it is added to it.
  LONG point[4] = {2000, 0, 2000, 0};
  EXPECT_EQ(Send(PM_SELECTAT, 0, reinterpret_cast<LPARAM>(point)), 1);
  EXPECT_EQ(PageGetPageAttribute(page_, 282, 0), static_cast<PAGEVALUE>(g2));
  // The box encloses the left graph entirely and stops at x 0, short of the right one at 1000. The
  // message therefore answers 1 while attribute 303, the number selected, becomes 2.
  LONG box[4] = {-3500, 1500, 0, -1500};
  EXPECT_EQ(Send(PM_SELECTAT, 1, reinterpret_cast<LPARAM>(box)), 1);
  EXPECT_EQ(PageGetPageAttribute(page_, 303, 0), 2) << "extended";
  // A macro recorded with Shift held extends with True (-1).
  EXPECT_EQ(Send(PM_SELECTAT, 0, reinterpret_cast<LPARAM>(point)), 1);
  LONG other[4] = {-2000, 0, -2000, 0};
  EXPECT_EQ(Send(PM_SELECTAT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(other)), 1);
  EXPECT_EQ(PageGetPageAttribute(page_, 303, 0), 2) << "extended by True";
  // The origin lies in the gap between the graphs, from -1000 to 1000. A miss without extending
  // empties the selection.
  LONG nothing[4] = {0, 0, 0, 0};
  EXPECT_EQ(Send(PM_SELECTAT, 0, reinterpret_cast<LPARAM>(nothing)), 0);
  EXPECT_EQ(PageGetPageAttribute(page_, 303, 0), 0);
  // A graph by its index becomes current.
  EXPECT_EQ(PageSetPageAttribute(page_, 283, 0), PAGE_OK);
  EXPECT_EQ(PageGetPageAttribute(page_, 274, PAGE_KIND_GRAPH), static_cast<PAGEVALUE>(g1));
  // Graph indexes start at 0, so with two graphs on the page 2 is one past the end.
  EXPECT_EQ(PageSetPageAttribute(page_, 283, 2), PAGE_E_BADARG);
}

TEST_F(PageWindowTest, UndoStepsThroughMessages) {
  // The call returns the former setting, which is put back at the end so that the option is not
  // left changed by this test.
  LONG previous = static_cast<LONG>(Send(PM_SETUNDOOPTION, 1, 1));
  // The state has to be saved before the graph is added, since undo returns to this point. The
  // text passed here is the one PM_GETUNDOTEXT later reports.
  Send(PM_SAVEUNDO, 0, reinterpret_cast<LPARAM>("Inserting Graph"));
  PAGEHANDLE g = Graph();
  char text[128];
  EXPECT_NE(Send(PM_GETUNDOTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 0);
  EXPECT_STREQ(text, "Inserting Graph");
  EXPECT_EQ(Send(PM_UNDO), PAGE_OK);
  EXPECT_EQ(PageGetObjectKind(g), 0);
  // Undo a second time takes back the first undo. The graph returns under the same handle, so g is
  // valid again without being looked up.
  EXPECT_EQ(Send(PM_UNDO), PAGE_OK);
  EXPECT_EQ(PageGetObjectKind(g), PAGE_KIND_GRAPH);
  Send(PM_SETUNDOOPTION, 1, previous);
}

TEST_F(PageWindowTest, ClipboardGroupsAndOrder) {
  pageengine::ClipboardBytes().clear();  // whatever an earlier test copied or cut
  EXPECT_EQ(Send(PM_CANPASTE), 0) << "nothing copied";
  PAGEHANDLE g = Graph();
  PAGEHANDLE t = PageCreateChildObject(page_, PAGE_KIND_TEXT);
  PageSetObjectAttribute(t, 1280, reinterpret_cast<PAGEVALUE>("note"));
  EXPECT_EQ(Send(PM_COPY), PAGE_E_BADARG) << "nothing selected";
  // Setting attribute 282 selects the text, which is what turns the refused copy above into one
  // that succeeds. Read after a paste, the same attribute gives the new copy.
  PageSetPageAttribute(page_, 282, t);
  EXPECT_EQ(PageGetPageAttribute(page_, 319, 0), 1);
  EXPECT_EQ(Send(PM_COPY), PAGE_OK);
  EXPECT_EQ(Send(PM_CANPASTE), 1);
  EXPECT_EQ(Send(PM_PASTESPECIAL), PAGE_OK);
  // Exactly one notification is expected, and the target's answer of 0 lets the paste go ahead.
  EXPECT_EQ(g_codes, std::vector<int>{PAGE_NOTIFY_PASTE_FORMAT});
  PAGEHANDLE pasted = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 282, 0));
  EXPECT_NE(pasted, t);
  char text[PAGE_TEXT_CHARS];
  PageGetObjectAttribute(pasted, 1280, reinterpret_cast<PAGEVALUE>(text));
  EXPECT_STREQ(text, "note");

  // Group the graph and a text, bring to front, ungroup, cut.
  PageSetPageAttribute(page_, 308, 0);
  // Setting 308 selects everything on the page: the graph, the text and its pasted copy, hence 3.
  EXPECT_EQ(PageGetPageAttribute(page_, 303, 0), 3);
  EXPECT_EQ(Send(PM_GROUP), PAGE_OK);
  PAGEHANDLE group = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 282, 0));
  EXPECT_EQ(PageGetObjectKind(group), PAGE_KIND_GROUP);
  // Grouping moves the graph from the page to the group, so its parent changes while its handle
  // stays the same. Ungrouping reverses this and makes the group's handle invalid.
  EXPECT_EQ(PageGetObjectAttribute(g, 41, 0), static_cast<PAGEVALUE>(group));
  EXPECT_EQ(Send(PM_SENDTOBACK), PAGE_OK);
  EXPECT_EQ(Send(PM_UNGROUP), PAGE_OK);
  EXPECT_EQ(PageGetObjectKind(group), 0);
  EXPECT_EQ(PageGetObjectAttribute(g, 41, 0), static_cast<PAGEVALUE>(page_));
  // No new selection is made here: the cut works on the members, which ungrouping leaves selected.
  EXPECT_EQ(Send(PM_CUT), PAGE_OK);
  EXPECT_EQ(PageGetObjectKind(g), 0);
  EXPECT_EQ(PageGetPageAttribute(page_, 283, 0), 0);
  EXPECT_EQ(Send(PM_PASTE), PAGE_OK);
  EXPECT_NE(PageGetPageAttribute(page_, 283, 0), 0) << "the cut graph comes back as a copy";
}

// Grouping and ungrouping keep the objects' place in front of and behind
// the others.
TEST_F(PageWindowTest, GroupsKeepTheirPlaceInTheStackingOrder) {
  PAGEHANDLE back = PageCreateChildObject(page_, PAGE_KIND_LINE);
  PAGEHANDLE middle = PageCreateChildObject(page_, PAGE_KIND_SOLID);
  PAGEHANDLE front = PageCreateChildObject(page_, PAGE_KIND_TEXT);
  // The page's children run from back to front, so comparing the handles in sequence compares the
  // stacking.
  auto order = [&] {
    pageengine::Object* p = pageengine::Get(page_);
    return std::vector<PAGEHANDLE>(p->children().begin(), p->children().end());
  };
  // The flags are set on the objects directly to have two selected at once and leave the front one
  // out. The group then takes the place its members had, behind the text.
  pageengine::Get(back)->set_selected(true);
  pageengine::Get(middle)->set_selected(true);
  ASSERT_EQ(Send(PM_GROUP), PAGE_OK);
  PAGEHANDLE group = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 282, 0));
  EXPECT_EQ(order(), (std::vector<PAGEHANDLE>{group, front}));
  ASSERT_EQ(Send(PM_UNGROUP), PAGE_OK);
  EXPECT_EQ(order(), (std::vector<PAGEHANDLE>{back, middle, front}));
}

// A copy pasted onto the page it came from lands a step (an eighth of an
// inch) right and down of the original, each further paste a step more;
// pasted onto another page, or after a cut, it keeps its place.
TEST_F(PageWindowTest, PastesOntoTheSamePageStepAwayFromTheOriginal) {
  PAGEHANDLE box = PageCreateChildObject(page_, PAGE_KIND_SOLID);
  RECT at{-1000, 1000, 0, 0};
  PageSetObjectAttribute(box, 11, reinterpret_cast<PAGEVALUE>(&at));
  PAGEHANDLE line = PageCreateChildObject(page_, PAGE_KIND_LINE);
  LONG from[2] = {500, 500}, to[2] = {1500, 0};
  PageSetObjectAttribute(line, 1547, reinterpret_cast<PAGEVALUE>(from));
  PageSetObjectAttribute(line, 1548, reinterpret_cast<PAGEVALUE>(to));
  HWND other = PageCreateWindow(nullptr, "Notebook!Graph Page 2", 0, 0, 400, 300, nullptr, 0x18000000);
  ASSERT_NE(other, nullptr);
  PAGEHANDLE otherPage = static_cast<PAGEHANDLE>(SendMessageA(other, PM_GETPAGE, 0, 0));
  // Runs a paste command and returns the object it produced, which works because a paste leaves
  // the new copy selected on its page.
  auto pasted = [&](HWND window, PAGEHANDLE page, UINT command) {
    EXPECT_EQ(SendMessageA(window, command, 0, 0), PAGE_OK);
    return static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 282, 0));
  };
  auto left = [](PAGEHANDLE h) {
    RECT r{};
    PageGetObjectAttribute(h, 11, reinterpret_cast<PAGEVALUE>(&r));
    return POINT{r.left, r.top};
  };
  auto start = [](PAGEHANDLE h) {
    LONG a[2] = {};
    PageGetObjectAttribute(h, 1547, reinterpret_cast<PAGEVALUE>(a));
    return POINT{a[0], a[1]};
  };
  PageSetPageAttribute(page_, 282, box);
  ASSERT_EQ(Send(PM_COPY), PAGE_OK);
  // The cases depend on their order. A step is 125, so the box at -1000, 1000 goes to -875, 875
  // and then -750, 750. The paste on the other page keeps the original place and does not count as
  // a step, so the paste special after it is the third: -1000 + 375 = -625.
  struct Case {
    const char* what;
    HWND window;
    PAGEHANDLE page;
    UINT command;
    POINT expected;
  } cases[] = {
      {"first paste", window_, page_, PM_PASTE, {-875, 875}},
      {"second paste", window_, page_, PM_PASTE, {-750, 750}},
      {"another page", other, otherPage, PM_PASTE, {-1000, 1000}},
      {"paste special", window_, page_, PM_PASTESPECIAL, {-625, 625}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    POINT p = left(pasted(c.window, c.page, c.command));
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
  }
  PageSetPageAttribute(page_, 282, line);
  ASSERT_EQ(Send(PM_COPY), PAGE_OK);
  // Copying the line restarts the step count: 500 + 125 = 625 across, and 500 - 125 = 375 because
  // down means a smaller y.
  POINT p = start(pasted(window_, page_, PM_PASTE));
  EXPECT_EQ(p.x, 625) << "a new copy starts a step away again";
  EXPECT_EQ(p.y, 375);
  PageSetPageAttribute(page_, 282, line);
  ASSERT_EQ(Send(PM_CUT), PAGE_OK);
  // After a cut the original place is free, so the first paste lands on it and the second is the
  // one that moves by 125.
  p = start(pasted(window_, page_, PM_PASTE));
  EXPECT_EQ(p.x, 500) << "a cut comes back where it was";
  EXPECT_EQ(p.y, 500);
  p = start(pasted(window_, page_, PM_PASTE));
  EXPECT_EQ(p.x, 625);
  // The second window's page holds a pasted box, so the window must go before TearDown compares
  // the object counts.
  EXPECT_TRUE(PageDestroyWindow(other));
}

// Undo, Cut or Clear while a text is being typed (after the clipboard test,
// which starts with nothing copied): the text goes with the typing, the
// caret goes, and the next click of the text tool places a new text.
TEST_F(PageWindowTest, CommandsWhileTypingEndTheText) {
  Send(PM_SETZOOM, 10, 0);
  Send(PM_SETTOOL, 5);
  for (UINT command : {PM_UNDO, PM_CUT, PM_CLEAR}) {
    SCOPED_TRACE(command);
    size_t before = PageObjectCount();
    // Saved before the click, so that the undo case has a state without the text to return to.
    ASSERT_EQ(Send(PM_SAVEUNDO, 0, reinterpret_cast<LPARAM>("Text Editing")), PAGE_OK);
    Send(WM_LBUTTONDOWN, 0, MAKELPARAM(24, 24));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(24, 24));
    Send(WM_CHAR, 'A');
    EXPECT_EQ(platform::CaretOwner(), window_);
    ASSERT_EQ(Send(command), PAGE_OK);
    // Painting is forced now, with the text already removed, before the caret is checked.
    UpdateWindow(window_);
    EXPECT_EQ(PageObjectCount(), before);
    EXPECT_NE(platform::CaretOwner(), window_);
    // The click repeats the earlier spot on purpose: it must start a fresh text rather than resume
    // the one the command ended.
    Send(WM_LBUTTONDOWN, 0, MAKELPARAM(24, 24));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(24, 24));
    EXPECT_EQ(PageObjectCount(), before + 1) << "a new text";
    Send(WM_CHAR, 'B');
    // Escape ends the typing but keeps the text, so the count stays one higher until PageClear
    // restores it for the next command.
    Send(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(PageObjectCount(), before + 1);
    PageClear(page_);
  }
  Send(PM_SETTOOL, 1);
}

// The caret of a typed text turns with it: upright at the end of an
// upright line, lying across the line's end above the click when the text
// reads upwards (a quarter turn about its top-left corner).
TEST_F(PageWindowTest, TheCaretTurnsWithTheText) {
  Send(PM_SETZOOM, 10, 0);
  Send(PM_SETTOOL, 5);
  for (const LONG tenths : {0, 900}) {
    SCOPED_TRACE(tenths);
    Send(WM_LBUTTONDOWN, 0, MAKELPARAM(40, 200));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(40, 200));
    const auto text = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, 0));
    ASSERT_EQ(PageGetObjectKind(text), PAGE_KIND_TEXT);
    // The angle is in tenths of a degree, so 900 is a quarter turn. It is set before any letter is
    // typed, so the caret has to follow the turned line.
    PageSetObjectAttribute(text, 1293, tenths);
    for (char c : std::string("Wide text")) Send(WM_CHAR, static_cast<unsigned char>(c));
    RECT caret{};
    ASSERT_EQ(platform::CaretOwner(&caret), window_);
    if (tenths == 0) {
      // The caret is one pixel thick, and which side is thin tells its direction. Typing moves it
      // right of the click at x 40 for the upright text, and up from y 200 for the turned one.
      EXPECT_EQ(caret.right - caret.left, 1);
      EXPECT_GT(caret.bottom - caret.top, 5);
      EXPECT_GT(caret.left, 60) << "right of the click, after the letters";
    } else {
      EXPECT_EQ(caret.bottom - caret.top, 1);
      EXPECT_GT(caret.right - caret.left, 5);
      EXPECT_LT(caret.bottom, 180) << "above the click, after the letters";
      EXPECT_GE(caret.left, 38);
    }
    Send(WM_KEYDOWN, VK_ESCAPE);
  }
  PageClear(page_);
  Send(PM_SETTOOL, 1);
}

// Changes made by code rather than by the mouse show at once: the window
// is marked for painting.
TEST_F(PageWindowTest, ChangesByCodeMarkTheWindowForPainting) {
  PAGEHANDLE g = Graph();
  PAGEHANDLE t = PageCreateChildObject(page_, PAGE_KIND_TEXT);
  // The cases form a chain and cannot be reordered freely. The copy needs the selection made
  // before it, the clear removes what paste special added, and the group takes the text and its
  // first copy, which are left once the graph is cut. The stacking cases and the ungroup then act
  // on that group.
  struct Case {
    const char* what;
    std::function<LRESULT()> change;
  } cases[] = {
      {"Update", [&] { return PageSetObjectAttribute(g, 158, 0); }},
      {"selection set", [&] { return PageSetPageAttribute(page_, 282, t); }},
      {"copy, then paste", [&] { return Send(PM_COPY) == PAGE_OK ? Send(PM_PASTE) : PAGE_E_BADARG; }},
      {"paste special", [&] { return Send(PM_PASTESPECIAL); }},
      {"clear", [&] { return Send(PM_CLEAR); }},
      {"cut", [&] { return PageSetPageAttribute(page_, 282, g) == PAGE_OK ? Send(PM_CUT) : PAGE_E_BADARG; }},
      {"group", [&] { return PageSetPageAttribute(page_, 308, 0) == PAGE_OK ? Send(PM_GROUP) : PAGE_E_BADARG; }},
      {"send to back", [&] { return Send(PM_SENDTOBACK); }},
      {"bring to front", [&] { return Send(PM_BRINGTOFRONT); }},
      {"to front by attribute", [&] { return PageSetPageAttribute(page_, 342, 0); }},
      {"ungroup", [&] { return Send(PM_UNGROUP); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Painting at once empties the update region, so a region found after the change can be put
    // down to that change alone.
    UpdateWindow(window_);
    ASSERT_FALSE(GetUpdateRect(window_, nullptr, FALSE));
    EXPECT_EQ(c.change(), PAGE_OK);
    EXPECT_TRUE(GetUpdateRect(window_, nullptr, FALSE));
  }
}

TEST_F(PageWindowTest, DeletingACurveAsksTheTargetAboutItsGraph) {
  // An answer of 1 keeps the graph and 0 lets it go with its curve. In the last two cases the
  // target deletes the graph itself during the notification, and the command must still succeed,
  // whatever the answer.
  struct {
    LRESULT answer;
    bool graphStays;
    bool targetDeletesGraph;
  } cases[] = {{1, true, false}, {0, false, false}, {1, false, true}, {0, false, true}};
  for (auto& c : cases) {
    PAGEHANDLE g = Graph();
    // A new graph already has a plot, and the plot a curve, so the handles are reached through
    // attributes 587 and 833 without adding data.
    PAGEHANDLE plot = static_cast<PAGEHANDLE>(PageGetObjectAttribute(g, 587, 0));
    PAGEHANDLE tuple = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 833, 0));
    g_answer = c.answer;
    g_deleteGraph = c.targetDeletesGraph;
    g_codes.clear();
    ASSERT_EQ(PageSetPageAttribute(page_, 282, tuple), PAGE_OK);
    EXPECT_EQ(PageGetPageAttribute(page_, 320, 0), 1) << "a curve is not copied";
    EXPECT_EQ(Send(PM_CLEAR), PAGE_OK);
    EXPECT_EQ(g_codes, (std::vector<int>{PAGE_NOTIFY_DELETE_TUPLE}));
    // The plot goes in every case. The answer decides about the graph alone.
    EXPECT_EQ(PageGetObjectKind(plot), 0);
    EXPECT_EQ(PageGetObjectKind(g) == PAGE_KIND_GRAPH, c.graphStays);
    if (c.graphStays) PageDeleteObject(g);
  }
  // SetUp does not reset this flag, so it is cleared here to keep later curve deletions from
  // removing their graphs.
  g_deleteGraph = false;
}

TEST(PageValues, LengthsDatesAndSchemes) {
  char text[64];
  // Lengths are in thousandths of an inch: 500 is half an inch, or 36 points, and -2000 is -2 x
  // 2.54 = -5.08 cm.
  struct {
    LONG length;
    int unit;
    const char* text;
  } lengths[] = {{1250, PAGE_UNIT_INCH, "1.25 in"}, {1000, PAGE_UNIT_MM, "25.4 mm"}, {500, PAGE_UNIT_POINT, "36 pt"},
                 {-2000, PAGE_UNIT_CM, "-5.08 cm"}, {0, PAGE_UNIT_INCH, "0 in"}};
  for (auto& c : lengths) {
    EXPECT_EQ(PageFormatLength(text, sizeof text, c.length, c.unit), PAGE_OK);
    EXPECT_STREQ(text, c.text);
    LONG back = 0;
    // The unit written in the text outranks the default of inches passed in. The way back may
    // differ by 1 because the text is rounded.
    EXPECT_TRUE(PageParseLength(text, &back, PAGE_UNIT_INCH)) << text;
    EXPECT_NEAR(back, c.length, 1) << text;
  }
  LONG v = 0;
  // A bare number takes the default unit: 2 / 2.54 = 0.787 inches. The inch mark in the next text
  // overrides the default of millimetres.
  EXPECT_TRUE(PageParseLength("2", &v, PAGE_UNIT_CM));
  EXPECT_EQ(v, 787);
  EXPECT_TRUE(PageParseLength("1.5\"", &v, PAGE_UNIT_MM));
  EXPECT_EQ(v, 1500);
  // Refused are empty text, unknown units, values that are too large or not a number, and anything
  // that follows a complete unit.
  for (const char* bad : {"", "abc", "1 furlong", "1e300", "nan", "2 in x", "2 inmm", "2 mmpt"})
    EXPECT_FALSE(PageParseLength(bad, &v, PAGE_UNIT_INCH)) << bad;
  EXPECT_EQ(PageFormatLength(text, sizeof text, 1, 9), PAGE_E_BADARG);
  // "1 in" needs five bytes with its terminator, so three are refused rather than filled with a
  // shortened text.
  EXPECT_EQ(PageFormatLength(text, 3, 1000, PAGE_UNIT_INCH), PAGE_E_BADARG) << "too small a buffer";

  // Dates count in days. Both ends fall within the same day, so the range is widened to whole days
  // around them, giving an axis that is not empty.
  double lo = 2451545.3, hi = 2451545.3;
  EXPECT_EQ(PageGetDateAxisRange(&lo, &hi), PAGE_OK);
  EXPECT_EQ(lo, 2451545.0);
  EXPECT_EQ(hi, 2451546.0);
  // The interval follows the span: half a day is divided into quarters of a day, 0.2 days (4.8
  // hours) into hours, and 60 days into weeks.
  EXPECT_EQ(PageGetDateTickInterval(0, 0.5), 0.25);
  EXPECT_EQ(PageGetDateTickInterval(0, 0.2), 1.0 / 24);
  EXPECT_EQ(PageGetDateTickInterval(0, 60), 7.0);
  // Unit codes from the year (1) to the second (15): weeks, with days
  // below them; years.
  EXPECT_EQ(PageGetMajorDateUnit(0, 60, 7.0), 6);
  EXPECT_EQ(PageGetMinorDateUnit(0, 60, 7.0), 10);
  EXPECT_EQ(PageGetMajorDateUnit(0, 3650, 365.25), 1);
  // 1.0 / 1440 of a day is one minute, so the minor unit is the next finer one.
  EXPECT_EQ(PageGetMinorDateUnit(0, 0.01, 1.0 / 1440), 15) << "seconds below minutes";

  EXPECT_EQ(PageGetStockScheme(0x80001), 0x80001u);
  EXPECT_EQ(PageGetStockScheme(0x12345), 0u);
  EXPECT_EQ(PageGetSchemeColor(0x80001, 0), 0x000000u);
  EXPECT_EQ(PageGetSchemeColor(0x80001, 16), PAGE_COLOR_NONE);
  EXPECT_TRUE(PageStart(nullptr));
  // The defaults document is available between PageStart and PageStop, and comes with a page.
  // After the stop the same call answers 0.
  PAGEHANDLE defaults = PageGetDefaultsDocument(nullptr);
  EXPECT_EQ(PageGetObjectKind(defaults), PAGE_KIND_DOCUMENT);
  EXPECT_NE(PageGetDocumentPage(defaults), 0u);
  PageStop();
  EXPECT_EQ(PageGetDefaultsDocument(nullptr), 0u);
}

}  // namespace
