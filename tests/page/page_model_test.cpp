/*
 * Drives the page engine through its calls on handles: objects are made on a page, attributes are
 * set and read by numeric id, and the answers are compared with the expected values or statuses.
 * The fixture's tests work on page_ and mostly start from a new graph, whose plot, axes, tuple and
 * texts are then reached by reading attributes that hold handles. A selector id changes which
 * dimension or part later ids mean, and id 29 has to hold the client data before a walk id runs
 * its callback, so the order of calls matters. Other tests compare the page after saving, undoing
 * or moving objects between pages. The last ones check the engine's lists against std::vector, its
 * attribute reference and its ordinal names.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engines/page/page_internal.h"
#include "page_test_util.h"

namespace {

using pageengine::AllAttrs;
using pageengine::AttrInfo;

// An empty subclass gives these tests a suite name of their own; googletest builds a new fixture
// object for each of them.
class PageModelTest : public PageFixture {};

// An object of the kind that owns an attribute (the page for common ids).
PAGEHANDLE OwnerOf(PAGEHANDLE page, PAGEHANDLE graph, int kind) {
  // Handles travel as PAGEVALUE, hence the casts. Plot and axis are read first because the title,
  // line and tuple below are reached through them.
  PAGEHANDLE plot = static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, 587, 0));
  PAGEHANDLE axis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, 588, 0));
  switch (kind) {
    // Ids of kind 0 are tried on the axis's title, the same object that the text ids get.
    case 0:
    case PAGE_KIND_TEXT: return static_cast<PAGEHANDLE>(PageGetObjectAttribute(axis, 1057, 0));
    case PAGE_KIND_PAGE: return page;
    case PAGE_KIND_GRAPH: return graph;
    case PAGE_KIND_PLOT:
    // Symbol, solid and function ids are set on the plot, which answers them itself; no object of
    // those kinds is needed.
    case PAGE_KIND_SYMBOL:
    case PAGE_KIND_SOLID:
    case PAGE_KIND_FUNCTION: return plot;
    case PAGE_KIND_TUPLE: return static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 833, 0));
    case PAGE_KIND_AXIS: return axis;
    case PAGE_KIND_LINE: return static_cast<PAGEHANDLE>(PageGetObjectAttribute(axis, 1035, 0));
    case PAGE_KIND_DOCUMENT: return static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_DOCUMENT));
    case PAGE_KIND_DATA: return PageGetDataObject(page, 313, 0);
    // Unlike the cases that read an existing object, this one makes a group on each call, so the
    // page gains a group for each group attribute checked.
    case PAGE_KIND_GROUP: return PageCreateChildObject(page, PAGE_KIND_GROUP);
    // The caller asserts on 0, so a kind that enters the attribute table without a case here fails
    // the test instead of being passed over.
    default: return 0;
  }
}

// The loop runs over the engine's own attribute table, so a new entry is covered without a change
// here. Values are derived from the id, which makes an answer taken from a neighbouring id show up
// as a wrong value.
TEST_F(PageModelTest, EveryReadWriteAttributeKeepsItsValueAndType) {
  PAGEHANDLE graph = NewGraph();
  ASSERT_NE(graph, 0u);
  int checked = 0;
  for (const AttrInfo& a : AllAttrs()) {
    EXPECT_EQ(PageGetAttributeType(a.id), a.type) << a.id;
    // The type is checked for each entry in the table, but only read-write ones can make the round
    // trip below.
    if (a.access != pageengine::RW) continue;
    // Selectors and handles name objects; they have their own tests.
    if (a.type == PAGE_TYPE_HANDLE || a.id == 776 || a.id == 1034 || a.id == 2307 || a.id == 3584 ||
        a.id == 3600 || a.id == 522 || a.id == 1108)
      continue;
    PAGEHANDLE h = OwnerOf(page_, graph, a.kind);
    ASSERT_NE(h, 0u) << a.id;
    SCOPED_TRACE(a.name);
    switch (a.type) {
      case PAGE_TYPE_DOUBLE: {
        // A quarter is exact in binary, so the doubles can be compared with EXPECT_EQ: id 1030
        // would store 1030.25.
        double v = a.id + 0.25, out = 0;
        EXPECT_EQ(PageSetObjectAttribute(h, a.id, P(&v)), PAGE_OK);
        EXPECT_EQ(PageGetObjectAttribute(h, a.id, P(&out)), PAGE_OK);
        EXPECT_EQ(out, v);
        break;
      }
      case PAGE_TYPE_RECT: {
        // Four different sides reveal any that are swapped: id 11 gives left -11, top 11, right
        // 18, bottom -18. Top stays above bottom, as on the page.
        RECT r{-a.id, a.id, a.id + 7, -a.id - 7}, out{};
        EXPECT_EQ(PageSetObjectAttribute(h, a.id, P(&r)), PAGE_OK);
        EXPECT_EQ(PageGetObjectAttribute(h, a.id, P(&out)), PAGE_OK);
        EXPECT_EQ(std::vector<LONG>({out.left, out.top, out.right, out.bottom}),
                  std::vector<LONG>({r.left, r.top, r.right, r.bottom}));
        break;
      }
      case PAGE_TYPE_PAIR: {
        // Two different members, one of them negative, show that order and sign both survive.
        LONG pair[2] = {a.id, -3}, out[2] = {};
        EXPECT_EQ(PageSetObjectAttribute(h, a.id, P(pair)), PAGE_OK);
        EXPECT_EQ(PageGetObjectAttribute(h, a.id, P(out)), PAGE_OK);
        EXPECT_EQ(out[0], a.id);
        EXPECT_EQ(out[1], -3);
        break;
      }
      case PAGE_TYPE_TEXT: {
        std::string v = "text of " + std::to_string(a.id);
        EXPECT_EQ(PageSetObjectAttribute(h, a.id, P(v.c_str())), PAGE_OK);
        EXPECT_EQ(Text(h, a.id), v);
        break;
      }
      case PAGE_TYPE_GUID: {
        // The last byte is the low byte of the id, so GUIDs differ between neighbouring ids. The
        // structure is 4 + 2 + 2 + 8 bytes with no padding, which lets memcmp compare it whole.
        GUID v{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, static_cast<BYTE>(a.id)}}, out{};
        EXPECT_EQ(PageSetObjectAttribute(h, a.id, P(&v)), PAGE_OK);
        EXPECT_EQ(PageGetObjectAttribute(h, a.id, P(&out)), PAGE_OK);
        EXPECT_EQ(std::memcmp(&v, &out, sizeof v), 0);
        break;
      }
      case PAGE_TYPE_POINTER: {
        // Only the address matters, nothing is read through it. It comes back as the return value,
        // so an engine that kept it in a LONG would cut it where pointers are wider.
        int anchor = 0;
        EXPECT_EQ(PageSetObjectAttribute(h, a.id, P(&anchor)), PAGE_OK);
        EXPECT_EQ(PageGetObjectAttribute(h, a.id, 0), P(&anchor)) << "kept at full width";
        break;
      }
      case PAGE_TYPE_OPTIONS: {
        // The low two bits say how the word is applied: 0 stores it, 1 sets its bits, 2 clears
        // them. So 0x300 becomes 0x4300 after 0x4001 and 0x4200 after 0x102, and the command bits
        // themselves are not kept.
        EXPECT_EQ(PageSetObjectAttribute(h, a.id, 0x300), PAGE_OK);  // plain value
        EXPECT_EQ(PageSetObjectAttribute(h, a.id, 0x4001), PAGE_OK);  // set 0x4000
        EXPECT_EQ(PageSetObjectAttribute(h, a.id, 0x102), PAGE_OK);   // clear 0x100
        EXPECT_EQ(PageGetObjectAttribute(h, a.id, 0), 0x4200);
        break;
      }
      default: {
        // Plain numbers are passed in the parameter and come back as the return value, with no
        // buffer: id 832 would store 2497.
        LONG v = a.id * 3 + 1;
        EXPECT_EQ(PageSetObjectAttribute(h, a.id, v), PAGE_OK);
        EXPECT_EQ(PageGetObjectAttribute(h, a.id, 0), v);
      }
    }
    ++checked;
  }
  // Guards against a loop that passes because the table was empty or nearly all of it was skipped.
  EXPECT_GT(checked, 100);
  // A page with every value changed is saved and read back whole.
  ExpectReloadedWhole(page_);
}

// Refusals are part of the contract: a bad id, handle or value gives PAGE_E_BADARG, writing a
// read-only id PAGE_E_TYPE, and an unsupported graph type its own status.
TEST_F(PageModelTest, WrongKindTypeHandleAndAccessGiveTheContractStatus) {
  PAGEHANDLE graph = NewGraph();
  PAGEHANDLE text = OwnerOf(page_, graph, PAGE_KIND_TEXT);
  PAGEHANDLE plot = CurrentPlot(graph);
  double d = 1;
  // The calls run while the array is being filled, in the order of the rows, and their statuses
  // are compared only afterwards. A row therefore sees whatever the rows before it did to the
  // objects.
  struct {
    const char* what;
    LONG status;
    LONG expected;
  } cases[] = {
      {"graph id on a text", PageSetObjectAttribute(text, 512, P("x")), PAGE_E_BADARG},
      {"axis id on a plot", PageSetObjectAttribute(plot, 1030, P(&d)), PAGE_E_BADARG},
      {"unknown id", PageSetObjectAttribute(graph, 700, 1), PAGE_E_BADARG},
      {"id past every kind", PageSetObjectAttribute(graph, 0x7FFF, 1), PAGE_E_BADARG},
      {"negative id", PageSetObjectAttribute(graph, -1, 1), PAGE_E_BADARG},
      {"read-only id", PageSetObjectAttribute(graph, 513, 2), PAGE_E_TYPE},
      {"double without pointer", PageSetObjectAttribute(plot, 2565, 0), PAGE_E_BADARG},
      {"get of an operation", static_cast<LONG>(PageGetObjectAttribute(page_, 277, 0)), 0},
      {"get double without pointer", static_cast<LONG>(PageGetObjectAttribute(graph, 1030, 0)), PAGE_E_BADARG},
      {"graph setter on a plot", PageSetGraphAttribute(plot, 512, P("x")), PAGE_E_BADARG},
      {"no handle", PageSetObjectAttribute(0, 4, 1), PAGE_E_BADARG},
      {"unsupported graph type", PageSetPageAttribute(page_, 277, 99), PAGE_E_GRAPHTYPE},
      {"tuple index past the end", PageSetObjectAttribute(plot, 843, 5), PAGE_E_BADARG},
      {"dimension 4", PageSetObjectAttribute(plot, 776, 4), PAGE_E_BADARG},
  };
  for (auto& c : cases) EXPECT_EQ(c.status, c.expected) << c.what;
  // The answer 0 alone doesn't tell a refusal from a stored 0; the last status does, so it is read
  // straight after the call it belongs to.
  EXPECT_EQ(PageGetObjectAttribute(page_, 277, 0), 0);
  EXPECT_EQ(PageGetLastStatus(), PAGE_E_TYPE);
  // A refused read answers in two ways. For 512, which holds a text, the status is the return
  // value; for 769, which holds a number, the return value is 0 and the status has to be fetched
  // separately.
  EXPECT_EQ(PageGetObjectAttribute(text, 512, 0), PAGE_E_BADARG) << "a text answers its status";
  EXPECT_EQ(PageGetObjectAttribute(text, 769, 0), 0);
  EXPECT_EQ(PageGetLastStatus(), PAGE_E_BADARG);

  // A deleted handle is dead for good: every call answers a status.
  PAGEHANDLE line = PageCreateChildObject(page_, PAGE_KIND_LINE);
  ASSERT_NE(line, 0u);
  EXPECT_EQ(PageDeleteObject(line), PAGE_OK);
  EXPECT_EQ(PageDeleteObject(line), PAGE_E_BADARG);
  EXPECT_EQ(PageSetObjectAttribute(line, 1538, 2), PAGE_E_BADARG);
  EXPECT_EQ(PageGetObjectKind(line), 0);
  // Creation reports failure as handle 0 and not as a status: for a dead parent, for kind 15, and
  // for a page asked for as the child of a page.
  EXPECT_EQ(PageCreateChildObject(line, PAGE_KIND_TEXT), 0u);
  EXPECT_EQ(PageCreateChildObject(page_, 15), 0u);
  EXPECT_EQ(PageCreateChildObject(page_, PAGE_KIND_PAGE), 0u);
  EXPECT_EQ(PageDeleteObject(page_), PAGE_E_BADARG) << "a page goes with PageDestroyPage";
}

TEST_F(PageModelTest, TextsAtTheirLimits) {
  PAGEHANDLE graph = NewGraph();
  PAGEHANDLE text = OwnerOf(page_, graph, PAGE_KIND_TEXT);
  // A text cut to a buffer ends on a whole character.
  std::string accented = std::string(PAGE_TEXT_CHARS - 2, 'a') + "\xC3\xA9";
  ASSERT_EQ(PageSetObjectAttribute(text, 1280, P(accented.c_str())), PAGE_OK);
  // The text is PAGE_TEXT_CHARS bytes long without its terminator. A buffer of that size has one
  // byte left for the two-byte character, so the whole character is dropped.
  EXPECT_EQ(Text(text, 1280), std::string(PAGE_TEXT_CHARS - 2, 'a'));
  ASSERT_EQ(PageSetObjectAttribute(text, 1280, P("a\xC3\xA9z")), PAGE_OK);
  // Three bytes would hold "a", half of the two-byte character and the terminator; the half must
  // not be written. The cut is no error, the status stays PAGE_OK.
  char small[3];
  EXPECT_EQ(PageGetTextAttribute(text, 1280, small, sizeof small), PAGE_OK);
  EXPECT_STREQ(small, "a");

  // The longest text a page keeps is saved and read again; a longer one is
  // refused and the text stays as it was.
  std::string longest(16u << 20, 'x');
  // The limit is 16 << 20 = 16777216 bytes, and that length itself is accepted. The reload at the
  // end makes sure that the reader takes whatever the setter lets in.
  ASSERT_EQ(PageSetObjectAttribute(text, 1280, P(longest.c_str())), PAGE_OK);
  std::string longer = longest + "x";
  EXPECT_EQ(PageSetObjectAttribute(text, 1280, P(longer.c_str())), PAGE_E_BADARG);
  ExpectReloadedWhole(page_);
}

// A handle is more than a place: when a new object gets the place of a deleted one, the old handle
// must not reach it.
TEST_F(PageModelTest, FreedHandlesStayDeadWhenTheirPlaceIsTakenAgain) {
  PAGEHANDLE first = PageCreateChildObject(page_, PAGE_KIND_TEXT);
  ASSERT_EQ(PageDeleteObject(first), PAGE_OK);
  // Places are taken again only after many others were freed.
  PAGEHANDLE again = 0;
  // Lines are made and deleted until one lands on the first object's place; that one is kept alive
  // for the checks. The bound of 10000 ends the search if the place is never given out again.
  for (int i = 0; i < 10000 && !again; ++i) {
    PAGEHANDLE h = PageCreateChildObject(page_, PAGE_KIND_LINE);
    ASSERT_NE(h, 0u);
    // The low 22 bits of a handle (0x3FFFFF) name the place. The bits above them tell apart the
    // objects that have lived there, which is why the two handles can differ below.
    if ((h & 0x3FFFFF) == (first & 0x3FFFFF))
      again = h;
    else
      PageDeleteObject(h);
  }
  ASSERT_NE(again, 0u) << "the place comes back at last";
  EXPECT_NE(again, first);
  EXPECT_EQ(PageGetObjectKind(first), 0);
  EXPECT_EQ(PageSetObjectAttribute(first, 1280, P("stale")), PAGE_E_BADARG);
  EXPECT_EQ(PageGetObjectKind(again), PAGE_KIND_LINE);
}

// An id may be set through one object and answered by a related one: a graph passes ids on to its
// current plot, that plot's tuple and its axis, and an axis to its line and title. The pairs below
// write through one handle and read through the other.
TEST_F(PageModelTest, HandlesAnswerTheirFacets) {
  PAGEHANDLE graph = NewGraph();
  PAGEHANDLE plot = CurrentPlot(graph);
  PAGEHANDLE axis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, 588, 0));
  PAGEHANDLE tuple = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 833, 0));
  PAGEHANDLE line = static_cast<PAGEHANDLE>(PageGetObjectAttribute(axis, 1035, 0));
  PAGEHANDLE title = static_cast<PAGEHANDLE>(PageGetObjectAttribute(axis, 1057, 0));
  EXPECT_EQ(PageGetObjectKind(tuple), PAGE_KIND_TUPLE);
  EXPECT_EQ(PageGetObjectKind(line), PAGE_KIND_LINE);
  EXPECT_EQ(PageGetObjectKind(title), PAGE_KIND_TEXT);
  // Id 41 answers an object's owner, here the plot that holds the tuple.
  EXPECT_EQ(PageGetObjectAttribute(tuple, 41, 0), static_cast<PAGEVALUE>(plot));

  // Through the graph: the current plot's ids and its tuple's.
  EXPECT_EQ(PageSetObjectAttribute(graph, 832, 7), PAGE_OK);
  EXPECT_EQ(PageGetObjectAttribute(plot, 832, 0), 7);
  // This 4 is stored under the tuple's dimension 1, the one selected at the start; it is read
  // again further down, after dimension 2 has been given another value.
  EXPECT_EQ(PageSetObjectAttribute(graph, 2312, 4), PAGE_OK);
  EXPECT_EQ(PageGetObjectAttribute(tuple, 2312, 0), 4);
  EXPECT_EQ(PageSetObjectAttribute(plot, 1802, 0xFF), PAGE_OK);
  EXPECT_EQ(PageGetObjectAttribute(graph, 1802, 0), 0xFF);
  // The axis: its own ids, its line's and its title's.
  EXPECT_EQ(PageSetObjectAttribute(graph, 1025, 7), PAGE_OK);
  EXPECT_EQ(PageGetObjectAttribute(axis, 1025, 0), 7);
  EXPECT_EQ(PageSetObjectAttribute(axis, 1538, 3), PAGE_OK);
  EXPECT_EQ(PageGetObjectAttribute(line, 1538, 0), 3);
  EXPECT_EQ(PageSetObjectAttribute(axis, 1280, P("Time (s)")), PAGE_OK);
  EXPECT_EQ(Text(title, 1280), "Time (s)");

  // Per-dimension values follow the selectors, which answer the previous one.
  EXPECT_EQ(PageSetObjectAttribute(tuple, 2307, 2), 1);
  EXPECT_EQ(PageSetObjectAttribute(tuple, 2312, 9), PAGE_OK);
  EXPECT_EQ(PageSetObjectAttribute(tuple, 2307, 1), 2);
  EXPECT_EQ(PageGetObjectAttribute(tuple, 2312, 0), 4);
  // The axis has a selector of its own: 250 is stored under 3, and after the change to 2 the same
  // id still reads 0.
  EXPECT_EQ(PageSetObjectAttribute(axis, 1034, 3), 1);
  EXPECT_EQ(PageSetObjectAttribute(axis, 1059, 250), PAGE_OK);
  EXPECT_EQ(PageSetObjectAttribute(axis, 1034, 2), 3);
  EXPECT_EQ(PageGetObjectAttribute(axis, 1059, 0), 0);
  // Each dimension of a plot has its own axis.
  EXPECT_EQ(PageSetObjectAttribute(plot, 776, 2), 1);
  PAGEHANDLE yAxis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 777, 0));
  EXPECT_EQ(PageGetObjectAttribute(yAxis, 1026, 0), 2);
  EXPECT_NE(yAxis, axis);
}

TEST_F(PageModelTest, GraphsPlotsAndAxesByIndexAndCurrent) {
  PAGEHANDLE g1 = NewGraph();
  PAGEHANDLE g2 = NewGraph(2, 5);
  // Graphs are numbered from 0 in the order they were made; an index past the last answers 0,
  // which is no handle.
  EXPECT_EQ(PageGetPageAttribute(page_, 283, 0), static_cast<PAGEVALUE>(g1));
  EXPECT_EQ(PageGetPageAttribute(page_, 283, 1), static_cast<PAGEVALUE>(g2));
  EXPECT_EQ(PageGetPageAttribute(page_, 283, 2), 0);
  EXPECT_EQ(PageGetGraphAttribute(g2, 513, 0), 2);
  // The 3 read here agrees with the axes below: index 2 names one, index 3 is already past the
  // end.
  EXPECT_EQ(PageGetGraphAttribute(g2, 580, 0), 3);
  EXPECT_EQ(PageGetObjectAttribute(CurrentPlot(g2), 769, 0), 5);
  EXPECT_NE(PageGetObjectAttribute(g2, 584, 2), 0);
  EXPECT_EQ(PageGetObjectAttribute(g2, 584, 3), 0);

  // A second plot made on the page joins the graph and becomes current.
  PAGEHANDLE plot2 = PageCreateChildObject(page_, PAGE_KIND_PLOT);
  EXPECT_EQ(PageSetGraphAttribute(g1, 514, plot2), PAGE_OK);
  EXPECT_EQ(CurrentPlot(g1), plot2);
  EXPECT_EQ(PageGetObjectAttribute(g1, 583, 1), static_cast<PAGEVALUE>(plot2));
  EXPECT_NE(PageGetObjectAttribute(plot2, 777, 0), 0) << "the new plot takes the graph's axes";
  // 515 removes the current plot, here plot2. Another plot of the graph has to become current, so
  // no dead handle is left as the current one.
  EXPECT_EQ(PageSetGraphAttribute(g1, 515, 0), PAGE_OK);
  EXPECT_EQ(PageGetObjectKind(plot2), 0);
  EXPECT_NE(CurrentPlot(g1), 0u);
  EXPECT_EQ(PageSetGraphAttribute(g1, 587, static_cast<LONG>(CurrentPlot(g2))), PAGE_E_BADARG)
      << "a plot of another graph";

  // Deleting the current graph moves the page to the next one.
  EXPECT_EQ(PageSetPageAttribute(page_, 296, static_cast<LONG>(g1)), PAGE_OK);
  EXPECT_EQ(PageDeleteObject(g1), PAGE_OK);
  EXPECT_EQ(PageGetPageAttribute(page_, 274, PAGE_KIND_GRAPH), static_cast<PAGEVALUE>(g2));
}

// What a walk should do and what it saw. The callback gets its address as client data, so the log
// has to live until the walk is over. With the default stopAfter, a walk of fewer than 1000
// objects runs to its end.
struct WalkLog {
  std::vector<PAGEHANDLE> seen;
  size_t stopAfter = 1000;
  bool deleteGraphs = false;
};

// The callback of the walks: a nonzero answer ends the walk. The handle is logged before the graph
// may be deleted, so deleted graphs still appear in the list. The second argument has to be 30,
// the same number under which objects read their page's client data.
LONG LogWalk(PAGEHANDLE object, LONG ignored, PAGEVALUE client) {
  auto* log = reinterpret_cast<WalkLog*>(client);
  EXPECT_EQ(ignored, 30);
  log->seen.push_back(object);
  if (log->deleteGraphs && PageGetObjectKind(object) == PAGE_KIND_GRAPH) PageDeleteObject(object);
  return log->seen.size() >= log->stopAfter ? 1 : 0;
}

// A walk may be ended by its callback, and the callback may delete the object it was given or even
// the owner of the objects being walked.
TEST_F(PageModelTest, WalksStopEarlyAndSurviveCallbacksThatDelete) {
  NewGraph();
  NewGraph();
  PageCreateChildObject(page_, PAGE_KIND_TEXT);
  WalkLog all;
  // Id 29 stores the client data and 293 runs the walk before it returns, so the data must be set
  // first and the log can be read right afterwards.
  ASSERT_EQ(PageSetPageAttribute(page_, 29, P(&all)), PAGE_OK);
  EXPECT_EQ(PageSetPageAttribute(page_, 293, reinterpret_cast<PAGEVALUE>(&LogWalk)), PAGE_OK);
  size_t total = all.seen.size();
  // The page itself holds two graphs and a text, so more than ten visits show that the walk goes
  // down into the graphs.
  EXPECT_GT(total, 10u);

  WalkLog two;
  two.stopAfter = 2;
  PageSetPageAttribute(page_, 29, P(&two));
  // Stopping early is no failure: the walk answers PAGE_OK although the callback ended it.
  EXPECT_EQ(PageSetPageAttribute(page_, 293, reinterpret_cast<PAGEVALUE>(&LogWalk)), PAGE_OK);
  EXPECT_EQ(two.seen.size(), 2u);

  // Deleting a graph from the callback: its objects are no longer visited.
  WalkLog deleting;
  deleting.deleteGraphs = true;
  PageSetPageAttribute(page_, 29, P(&deleting));
  EXPECT_EQ(PageSetPageAttribute(page_, 293, reinterpret_cast<PAGEVALUE>(&LogWalk)), PAGE_OK);
  for (PAGEHANDLE h : deleting.seen)
    if (PageGetObjectKind(h) == 0) {
      // Handles may be dead by now because the callback deleted their objects, but none may have
      // been visited twice.
      EXPECT_EQ(std::count(deleting.seen.begin(), deleting.seen.end(), h), 1);
    }
  EXPECT_EQ(deleting.seen.size(), 3u) << "two graphs and the text";
  EXPECT_EQ(PageGetPageAttribute(page_, 283, 0), 0);

  // Only the selection.
  PAGEHANDLE text = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, 0));
  EXPECT_EQ(text, 0u);
  WalkLog selected;
  PageSetPageAttribute(page_, 29, P(&selected));
  // 308 selects what is on the page. The graphs are gone, so only the text is left: 303 counts 1,
  // and 279, the walk over the selection, visits that one object.
  EXPECT_EQ(PageSetPageAttribute(page_, 308, 0), PAGE_OK);
  EXPECT_EQ(PageGetPageAttribute(page_, 303, 0), 1);
  EXPECT_EQ(PageSetPageAttribute(page_, 279, reinterpret_cast<PAGEVALUE>(&LogWalk)), PAGE_OK);
  ASSERT_EQ(selected.seen.size(), 1u);
  EXPECT_EQ(PageGetObjectKind(selected.seen[0]), PAGE_KIND_TEXT);
  EXPECT_EQ(PageSetPageAttribute(page_, 293, 0), PAGE_E_BADARG) << "no callback";

  // A walk of a group's members whose callback deletes the group ends there.
  PAGEHANDLE group = PageCreateChildObject(page_, PAGE_KIND_GROUP);
  PageCreateChildObject(group, PAGE_KIND_TEXT);
  PageCreateChildObject(group, PAGE_KIND_LINE);
  std::vector<PAGEHANDLE> members;
  PageSetObjectAttribute(group, 29, P(&members));
  // Without captures the lambda converts to a plain function pointer, which the + below asks for.
  // It deletes the member's owner, so the member it was called with goes too, and the walk must
  // not look for the next one in the group: one visit, not two.
  auto deleteGroup = [](PAGEHANDLE member, LONG, PAGEVALUE client) -> LONG {
    reinterpret_cast<std::vector<PAGEHANDLE>*>(client)->push_back(member);
    PageDeleteObject(static_cast<PAGEHANDLE>(PageGetObjectAttribute(member, 41, 0)));
    return 0;
  };
  EXPECT_EQ(PageSetObjectAttribute(group, 3081, reinterpret_cast<PAGEVALUE>(+deleteGroup)), PAGE_OK);
  EXPECT_EQ(members.size(), 1u);
  EXPECT_EQ(PageGetObjectKind(group), 0);
}

// What an object reads of its page: the walk block (the page's client data),
// the modified mark, the data object and the document's children.
TEST_F(PageModelTest, ObjectsReadWhatTheirPageHolds) {
  PAGEHANDLE graph = NewGraph();
  EXPECT_EQ(PageGetObjectAttribute(graph, 30, 0), 0) << "no client data yet";
  int block = 0;
  ASSERT_EQ(PageSetPageAttribute(page_, 29, P(&block)), PAGE_OK);
  EXPECT_EQ(PageGetObjectAttribute(graph, 30, 0), P(&block));
  EXPECT_EQ(PageGetObjectAttribute(CurrentPlot(graph), 30, 0), P(&block));
  // Making the graph has already changed the page, so its modified mark is set.
  EXPECT_NE(PageGetPageAttribute(page_, 304, 0), 0);
  const PAGEVALUE data = PageGetPageAttribute(page_, 313, 0);
  EXPECT_NE(data, 0);
  const auto document = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, PAGE_KIND_DOCUMENT));
  ASSERT_EQ(PageGetDocumentPage(document), page_);
  // 3336 takes a kind and answers the document's child of that kind, the page or its data object.
  EXPECT_EQ(PageGetObjectAttribute(document, 3336, PAGE_KIND_PAGE), static_cast<PAGEVALUE>(page_));
  EXPECT_EQ(PageGetObjectAttribute(document, 3336, PAGE_KIND_DATA), data);
}

// A step given as bytes of the places layout (which names records by place)
// still gives the objects back their handles.
TEST_F(PageModelTest, AnUndoStepOfThePlacesLayoutKeepsHandles) {
  PAGEHANDLE graph = NewGraph();
  PAGEHANDLE plot = CurrentPlot(graph);
  std::string before = PageDumpText(page_);
  std::string bytes;
  // The bytes are taken before the graph is deleted, as they must describe the state to go back
  // to. They name records by place, so undo has to bring back the old handles as well; with new
  // ones the kind and current plot checks at the end would fail.
  ASSERT_EQ(PageSaveToBytes(page_, &bytes, 0x90000), PAGE_OK);
  ASSERT_EQ(PageSetUndoStep(page_, bytes, "Deleting Graph"), PAGE_OK);
  EXPECT_EQ(PageDeleteObject(graph), PAGE_OK);
  EXPECT_EQ(PageUndo(page_), PAGE_OK);
  EXPECT_EQ(PageDumpText(page_), before);
  EXPECT_EQ(PageGetObjectKind(graph), PAGE_KIND_GRAPH);
  EXPECT_EQ(CurrentPlot(graph), plot);
}

// One call serves both ways: PageUndo exchanges the page with the kept step, so the second call in
// a row brings the later state back.
TEST_F(PageModelTest, UndoSwapsThePageWithTheStepAndRedoes) {
  PAGEHANDLE graph = NewGraph();
  PAGEHANDLE plot = CurrentPlot(graph);
  char text[128];
  EXPECT_FALSE(PageGetUndoText(page_, text, sizeof text));
  EXPECT_EQ(PageUndo(page_), PAGE_E_BADARG);
  std::string before = PageDumpText(page_);
  // "Delete " takes 7 bytes and the accented letter 2, which with the terminator makes 10. Nine
  // bytes are one too few, so the letter is left out whole.
  char small[9];
  ASSERT_EQ(PageSaveUndoStep(page_, "Delete \xC3\xA9t\xC3\xA9"), PAGE_OK);
  ASSERT_TRUE(PageGetUndoText(page_, small, sizeof small));
  EXPECT_STREQ(small, "Delete ") << "cut before a whole character";

  // The step is saved before the deletion, since it holds the page as it is at that moment. Its
  // text replaces the one offered before.
  ASSERT_EQ(PageSaveUndoStep(page_, "Deleting Graph"), PAGE_OK);
  EXPECT_EQ(PageDeleteObject(graph), PAGE_OK);
  std::string after = PageDumpText(page_);
  ASSERT_TRUE(PageGetUndoText(page_, text, sizeof text));
  EXPECT_STREQ(text, "Deleting Graph");
  PAGEHANDLE doc = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, PAGE_KIND_DOCUMENT));
  // 0 means that the next PageUndo goes back, 1 that it redoes; the state turns to 1 after the
  // undo below.
  EXPECT_EQ(PageGetUndoState(doc), 0);

  EXPECT_EQ(PageUndo(page_), PAGE_OK);
  EXPECT_EQ(PageDumpText(page_), before);
  EXPECT_EQ(PageGetObjectKind(graph), PAGE_KIND_GRAPH) << "the same handles come back";
  EXPECT_EQ(CurrentPlot(graph), plot);
  EXPECT_EQ(PageGetUndoState(doc), 1);
  EXPECT_EQ(PageUndo(page_), PAGE_OK);  // redo
  EXPECT_EQ(PageDumpText(page_), after);
  EXPECT_EQ(PageGetObjectKind(graph), 0);

  // With the undo option off no step is kept.
  LONG previous = PageSetOption(0, 0);
  EXPECT_EQ(PageGetOption(0), 0);
  // Saving still answers PAGE_OK with the option off, so a caller needs no special case; the step
  // from before isn't offered any more either.
  EXPECT_EQ(PageSaveUndoStep(page_, "Ignored"), PAGE_OK);
  EXPECT_FALSE(PageGetUndoText(page_, text, sizeof text));
  PageSetOption(0, previous);
}

TEST_F(PageModelTest, CopiedGraphIsInsertedWithItsOwnObjects) {
  PAGEHANDLE graph = NewGraph();
  PageSetObjectAttribute(graph, 512, P("Source"));
  PAGEHANDLE other = PageCreatePage();
  // The copy belongs to the other page at once but stays out of its list of graphs until 267
  // inserts it.
  PAGEHANDLE copy = PageCopyGraph(other, PAGE_KIND_GRAPH, graph, 0);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(PageGetPageAttribute(other, 283, 0), 0) << "not shown until inserted";
  EXPECT_EQ(PageSetPageAttribute(other, 267, copy), PAGE_OK);
  EXPECT_EQ(PageGetPageAttribute(other, 283, 0), static_cast<PAGEVALUE>(copy));
  EXPECT_EQ(Text(copy, 512), "Source");
  // The copy is deep: it has a plot of its own, owned by the copy, so a change to one graph's plot
  // doesn't reach the other.
  EXPECT_NE(CurrentPlot(copy), CurrentPlot(graph));
  EXPECT_EQ(PageGetObjectAttribute(CurrentPlot(copy), 41, 0), static_cast<PAGEVALUE>(copy));
  EXPECT_EQ(PageCopyGraph(other, PAGE_KIND_PLOT, graph, 0), 0u);
  EXPECT_EQ(PageDestroyPage(other), PAGE_OK);
  EXPECT_EQ(PageClear(page_), PAGE_OK);
  EXPECT_EQ(PageGetPageAttribute(page_, 283, 0), 0);
  EXPECT_NE(PageGetDataObject(page_, 313, 0), 0u) << "clearing keeps the data object";
}

// When a plot, axis or graph changes its owner, the old owner must pick another current object,
// and bindings between plots and axes must not cross from one graph to another.
TEST_F(PageModelTest, MovingAnObjectLeavesNoCurrentBehind) {
  PAGEHANDLE from = NewGraph(), to = NewGraph();
  PAGEHANDLE plot = CurrentPlot(from);
  PAGEHANDLE axis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(from, 588, 0));
  ASSERT_EQ(PageSetObjectAttribute(to, 514, plot), PAGE_OK);
  ASSERT_EQ(PageSetObjectAttribute(to, 526, axis), PAGE_OK);
  EXPECT_EQ(CurrentPlot(to), plot);
  EXPECT_NE(CurrentPlot(from), plot);
  // Each dimension has its own axis binding, so both are selected in turn; the plot must have let
  // go of the axes of the graph it came from.
  for (LONG d = 1; d <= 2; ++d) {
    PageSetObjectAttribute(plot, 776, d);
    PAGEHANDLE bound = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 777, 0));
    EXPECT_EQ(PageGetObjectAttribute(bound, 41, 0), static_cast<PAGEVALUE>(to)) << "drawn on its new graph's axes";
  }
  PAGEHANDLE left = static_cast<PAGEHANDLE>(PageGetObjectAttribute(from, 588, 0));
  EXPECT_NE(left, axis);
  EXPECT_EQ(PageGetObjectAttribute(left, 41, 0), static_cast<PAGEVALUE>(from));
  // A graph taken into another page is no longer its old page's current one.
  PAGEHANDLE other = PageCreatePage();
  // 267 also takes a graph that is already shown on another page: it becomes current there, and
  // the old page falls back to the graph it still has.
  EXPECT_EQ(PageSetPageAttribute(other, 267, to), PAGE_OK);
  EXPECT_EQ(PageGetPageAttribute(page_, 296, 0), static_cast<PAGEVALUE>(from));
  EXPECT_EQ(PageGetPageAttribute(other, 296, 0), static_cast<PAGEVALUE>(to));
  EXPECT_EQ(PageDestroyPage(other), PAGE_OK);
  // The plots of a graph that an axis leaves no longer name that axis.
  PAGEHANDLE third = NewGraph();
  PAGEHANDLE stays = CurrentPlot(third);
  PageSetObjectAttribute(stays, 776, 1);
  PAGEHANDLE xAxis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(stays, 777, 0));
  ASSERT_EQ(PageGetObjectAttribute(xAxis, 41, 0), static_cast<PAGEVALUE>(third));
  ASSERT_EQ(PageSetObjectAttribute(from, 526, xAxis), PAGE_OK);
  PAGEVALUE named = PageGetObjectAttribute(stays, 777, 0);
  // No axis at all or another axis of the third graph is fine; a binding to the axis that now
  // belongs to the other graph is not.
  EXPECT_TRUE(named == 0 || PageGetObjectAttribute(static_cast<PAGEHANDLE>(named), 41, 0) ==
                                static_cast<PAGEVALUE>(third));
}

// An object's children are a chain through the children themselves: taking
// the first, a middle or the last of them into another page leaves both
// chains whole, read either way, and deleting one leaves the rest in order.
TEST_F(PageModelTest, ChildrenStayInOrderAsObjectsLeaveAndGo) {
  // Reads the object's own record through pageengine::Get, because the order of the children is
  // what is being tested. Forward and backward reads follow different links, so a break in one
  // direction only is noticed too.
  auto forward = [](PAGEHANDLE h) {
    auto kids = pageengine::Get(h)->children();
    return std::vector<PAGEHANDLE>(kids.begin(), kids.end());
  };
  auto backward = [](PAGEHANDLE h) {
    auto kids = pageengine::Get(h)->children();
    return std::vector<PAGEHANDLE>(kids.rbegin(), kids.rend());
  };
  // Positions 0, 1 and 3 of four children are the first, a middle and the last, which differ in
  // the neighbours that have to be joined again.
  for (size_t moved : {0u, 1u, 3u}) {
    SCOPED_TRACE(moved);
    PAGEHANDLE from = PageCreateChildObject(page_, PAGE_KIND_GROUP);
    std::vector<PAGEHANDLE> kids;
    for (int i = 0; i < 4; ++i) kids.push_back(PageCreateChildObject(from, PAGE_KIND_TEXT));
    PAGEHANDLE other = PageCreatePage();
    PAGEHANDLE stays = PageCreateChildObject(other, PAGE_KIND_LINE);
    // The child taken over goes to the end of the other page's children, behind the line that was
    // there already.
    ASSERT_EQ(PageSetPageAttribute(other, 267, kids[moved]), PAGE_OK);
    EXPECT_EQ(forward(other), (std::vector<PAGEHANDLE>{stays, kids[moved]}));
    EXPECT_EQ(backward(other), (std::vector<PAGEHANDLE>{kids[moved], stays}));
    std::vector<PAGEHANDLE> left = kids;
    left.erase(left.begin() + static_cast<long>(moved));
    EXPECT_EQ(forward(from), left);
    EXPECT_EQ(backward(from), std::vector<PAGEHANDLE>(left.rbegin(), left.rend()));
    // The middle one of the three that remain: if child 1 was moved, child 2 is deleted, and
    // children 0 and 3 have to become neighbours.
    ASSERT_EQ(PageDeleteObject(left[1]), PAGE_OK);
    left.erase(left.begin() + 1);
    EXPECT_EQ(forward(from), left);
    EXPECT_EQ(backward(from), std::vector<PAGEHANDLE>(left.rbegin(), left.rend()));
    EXPECT_EQ(PageDestroyPage(other), PAGE_OK);
    EXPECT_EQ(PageDeleteObject(from), PAGE_OK);
  }
}

// An object keeps the place it was made at when another page takes it: that
// place must outlive its first page's reloads and the page itself, and go
// to no other object meanwhile.
TEST_F(PageModelTest, AnObjectTakenIntoAnotherPageOutlivesItsFirstPage) {
  PAGEHANDLE first = PageCreatePage();
  // The graph has to begin its life on the first page, so it is made there directly; NewGraph
  // would put it on page_.
  ASSERT_EQ(PageSetPageAttribute(first, 277, (1 << 16) | 1), PAGE_OK);
  PAGEHANDLE graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(first, 274, PAGE_KIND_GRAPH));
  PAGEHANDLE plot = CurrentPlot(graph);
  PageSetObjectAttribute(graph, 512, P("Moved"));
  ASSERT_EQ(PageSetPageAttribute(page_, 267, graph), PAGE_OK);
  // The first page loaded again with many objects, then destroyed.
  PAGEHANDLE big = PageCreatePage();
  for (int i = 0; i < 2000; ++i) ASSERT_NE(PageCreateChildObject(big, PAGE_KIND_TEXT), 0u);
  std::string bytes;
  ASSERT_EQ(PageSaveToBytes(big, &bytes, 0), PAGE_OK);
  // Loading replaces what the first page holds. The graph no longer belongs to it, so its text and
  // its plot must come through untouched.
  ASSERT_EQ(PageLoadFromBytes(first, bytes.data(), bytes.size()), PAGE_OK);
  EXPECT_EQ(Text(graph, 512), "Moved");
  EXPECT_EQ(PageGetObjectPage(plot), page_);
  ASSERT_EQ(PageDestroyPage(first), PAGE_OK);
  ASSERT_EQ(PageDestroyPage(big), PAGE_OK);
  // Pages made now take the storage given up.
  std::vector<PAGEHANDLE> pages;
  // Four more loads of 2000 texts each use up storage that was given back. Had the graph's place
  // been given back too, one of these texts would be likely to overwrite it.
  for (int i = 0; i < 4; ++i) {
    pages.push_back(PageCreatePage());
    ASSERT_EQ(PageLoadFromBytes(pages.back(), bytes.data(), bytes.size()), PAGE_OK);
  }
  EXPECT_EQ(Text(graph, 512), "Moved");
  EXPECT_EQ(PageGetObjectKind(plot), PAGE_KIND_PLOT);
  EXPECT_EQ(PageGetObjectAttribute(plot, 41, 0), static_cast<PAGEVALUE>(graph));
  EXPECT_EQ(PageDeleteObject(graph), PAGE_OK);
  // The plot moved along with its graph, so it still has to go when the graph is deleted.
  EXPECT_EQ(PageGetObjectKind(plot), 0) << "gone with its graph";
  for (PAGEHANDLE p : pages) EXPECT_EQ(PageDestroyPage(p), PAGE_OK);
}

// The paper is drawn by the page's rectangle: a new paper width or height
// (Page Setup's Page Size) resizes it about the origin, and the two sizes
// read what the rectangle holds, whoever set it.
TEST_F(PageModelTest, PaperSizeIsThePageRectangle) {
  auto rect = [&] {
    RECT r{};
    PageGetPageAttribute(page_, 11, P(&r));
    return std::vector<LONG>({r.left, r.top, r.right, r.bottom});
  };
  // The page starts 8500 wide and 11000 high, with the origin in its middle.
  ASSERT_EQ(rect(), std::vector<LONG>({-4250, 5500, 4250, -5500}));
  // An odd width can't be halved evenly: 11001 gives left -5500 and right 5501, so the extra unit
  // goes to the right and the width reads back as 11001.
  EXPECT_EQ(PageSetPageAttribute(page_, 257, 11001), PAGE_OK);
  EXPECT_EQ(PageSetPageAttribute(page_, 258, 8500), PAGE_OK);
  EXPECT_EQ(rect(), std::vector<LONG>({-5500, 4250, 5501, -4250}));
  EXPECT_EQ(PageGetPageAttribute(page_, 257, 0), 11001);
  RECT layout{-3000, 2000, 3000, -2000};
  EXPECT_EQ(PageSetPageAttribute(page_, 11, P(&layout)), PAGE_OK);
  // The sizes come from the rectangle just set: 3000 + 3000 = 6000 wide and 2000 + 2000 = 4000
  // high.
  EXPECT_EQ(PageGetPageAttribute(page_, 257, 0), 6000);
  EXPECT_EQ(PageGetPageAttribute(page_, 258, 0), 4000);
  // A height of 0 is refused and leaves the rectangle as it was.
  EXPECT_EQ(PageSetPageAttribute(page_, 258, 0), PAGE_E_BADARG);
  EXPECT_EQ(PageGetPageAttribute(page_, 258, 0), 4000);
}

TEST_F(PageModelTest, DocumentAndDataObjects) {
  PAGEHANDLE doc = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, PAGE_KIND_DOCUMENT));
  PAGEHANDLE data = PageGetDataObject(page_, 313, 0);
  EXPECT_EQ(PageGetObjectKind(doc), PAGE_KIND_DOCUMENT);
  EXPECT_EQ(PageGetDocumentPage(doc), page_);
  EXPECT_EQ(PageGetDocumentAttribute(doc, 3336, PAGE_KIND_DATA), static_cast<PAGEVALUE>(data));
  EXPECT_EQ(PageGetDocumentAttribute(doc, 3336, PAGE_KIND_PAGE), static_cast<PAGEVALUE>(page_));
  // A document answers its page's ids.
  EXPECT_EQ(PageSetObjectAttribute(doc, 257, 8000), PAGE_OK);
  EXPECT_EQ(PageGetPageAttribute(page_, 257, 0), 8000);

  // Detach, destroy a detached one, attach again.
  EXPECT_EQ(PageDestroyDetachedData(data), PAGE_E_BADARG) << "still attached";
  EXPECT_EQ(PageSetObjectAttribute(doc, 3332, data), PAGE_OK);
  EXPECT_EQ(PageGetDataObject(page_, 313, 0), 0u);
  // A data object made as a child of the page doesn't count as attached, so it can be destroyed at
  // once.
  PAGEHANDLE spare = PageCreateChildObject(page_, PAGE_KIND_DATA);
  EXPECT_EQ(PageDestroyDetachedData(spare), PAGE_OK);
  EXPECT_EQ(PageSetObjectAttribute(doc, 3331, data), PAGE_OK);
  EXPECT_EQ(PageGetPageAttribute(page_, 313, 0), static_cast<PAGEVALUE>(data));
}

// A walk callback that only gathers handles. The client data has to point to a vector of handles;
// the answer 0 lets the walk go on to its end.
LONG Collect(PAGEHANDLE object, LONG, PAGEVALUE client) {
  reinterpret_cast<std::vector<PAGEHANDLE>*>(client)->push_back(object);
  return 0;
}

// Goes through the ids that count, walk, convert and look things up. The plot added near the top
// and its selected dimension are used almost to the end, so the steps depend on their order.
TEST_F(PageModelTest, WalksCountsAndHelpersOfGraphsPlotsAndAxes) {
  PAGEHANDLE g1 = NewGraph();
  PAGEHANDLE g2 = NewGraph();
  EXPECT_EQ(PageGetPageAttribute(page_, 318, 0), 2);
  std::vector<PAGEHANDLE> seen;
  PageSetPageAttribute(page_, 29, P(&seen));
  EXPECT_EQ(PageSetPageAttribute(page_, 278, reinterpret_cast<PAGEVALUE>(&Collect)), PAGE_OK);
  EXPECT_EQ(seen, (std::vector<PAGEHANDLE>{g1, g2}));

  // A plot of a type added by the graph, walked with the graph's client data.
  EXPECT_EQ(PageSetGraphAttribute(g1, 582, 2), PAGE_OK);
  PAGEHANDLE added = CurrentPlot(g1);
  EXPECT_EQ(PageGetObjectAttribute(added, 769, 0), 2);
  // 590 answers the plot's index in the graph. The added plot comes after the one the graph was
  // made with, so it is 1; a plot of another graph gives -1.
  EXPECT_EQ(PageGetGraphAttribute(g1, 590, added), 1);
  EXPECT_EQ(PageGetGraphAttribute(g1, 590, CurrentPlot(g2)), -1);
  std::vector<PAGEHANDLE> plots, axes;
  // The graph's walks take the client data of the graph, not that of the page, so it is set on g1
  // and pointed at a new vector before each walk.
  PageSetObjectAttribute(g1, 29, P(&plots));
  EXPECT_EQ(PageSetGraphAttribute(g1, 524, reinterpret_cast<PAGEVALUE>(&Collect)), PAGE_OK);
  EXPECT_EQ(plots.size(), 2u);
  PageSetObjectAttribute(g1, 29, P(&axes));
  EXPECT_EQ(PageSetGraphAttribute(g1, 525, reinterpret_cast<PAGEVALUE>(&Collect)), PAGE_OK);
  EXPECT_EQ(axes.size(), 2u);

  // A new axis of a scale for the plot's y dimension; it is in use, an
  // axis no plot uses is not.
  PageSetObjectAttribute(added, 776, 2);
  EXPECT_EQ(PageSetObjectAttribute(added, 839, 2), PAGE_OK);
  PAGEHANDLE logAxis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(added, 777, 0));
  EXPECT_EQ(PageGetObjectAttribute(logAxis, 1025, 0), 2);
  EXPECT_EQ(PageGetObjectAttribute(logAxis, 1026, 0), 2);
  EXPECT_EQ(PageSetObjectAttribute(logAxis, 1105, 0), PAGE_OK);
  PAGEHANDLE spare = PageCreateChildObject(g1, PAGE_KIND_AXIS);
  EXPECT_EQ(PageSetObjectAttribute(spare, 1105, 0), PAGE_E_BADARG);
  // The value is converted in place through the pointer: on this scale 1000 becomes its base-10
  // logarithm 3, and 1146 turns it back.
  double x = 1000;
  EXPECT_EQ(PageSetObjectAttribute(logAxis, 1145, P(&x)), PAGE_OK);
  EXPECT_DOUBLE_EQ(x, 3);
  EXPECT_EQ(PageSetObjectAttribute(logAxis, 1146, P(&x)), PAGE_OK);
  EXPECT_DOUBLE_EQ(x, 1000);
  // A negative number has no logarithm, which gets a status of its own, apart from a bad argument.
  x = -1;
  EXPECT_EQ(PageSetObjectAttribute(logAxis, 1145, P(&x)), PAGE_E_CONVERT);
  // Base-2 log and reciprocal measures, and the values they cannot hold.
  struct Measure {
    LONG scale;
    // Scale 10 takes the base-2 logarithm: 8 gives 3 and 0.25 gives -2. Scale 11 takes -1/v: 4
    // gives -0.25 and -0.5 gives 2. The minus sign keeps larger positive values further along the
    // axis.
    double v, linear;
  } measures[] = {{10, 8, 3}, {10, 0.25, -2}, {11, 4, -0.25}, {11, -0.5, 2}};
  for (const Measure& m : measures) {
    PageSetObjectAttribute(logAxis, 1025, m.scale);
    x = m.v;
    EXPECT_EQ(PageSetObjectAttribute(logAxis, 1145, P(&x)), PAGE_OK) << m.scale;
    EXPECT_DOUBLE_EQ(x, m.linear) << m.scale;
    EXPECT_EQ(PageSetObjectAttribute(logAxis, 1146, P(&x)), PAGE_OK) << m.scale;
    EXPECT_DOUBLE_EQ(x, m.v) << m.scale;
  }
  // The loop has left the axis on scale 11, where 0 has no reciprocal; on scale 10 it has no
  // logarithm. The scale is then set back to 2.
  x = 0;
  EXPECT_EQ(PageSetObjectAttribute(logAxis, 1145, P(&x)), PAGE_E_CONVERT);
  PageSetObjectAttribute(logAxis, 1025, 10);
  EXPECT_EQ(PageSetObjectAttribute(logAxis, 1145, P(&x)), PAGE_E_CONVERT);
  PageSetObjectAttribute(logAxis, 1025, 2);

  // Columns of the current dimension, tuples, legends, hit tests, groups.
  PageSetObjectAttribute(added, 2307, 2);
  PageSetObjectAttribute(added, 2312, 6);
  EXPECT_EQ(PageGetObjectAttribute(added, 778, 0), 6);
  EXPECT_EQ(PageGetObjectAttribute(added, 844, 0), 1);
  PAGEHANDLE legend = PageCreateChildObject(page_, PAGE_KIND_TEXT);
  PageSetObjectAttribute(legend, 1312, g1);
  EXPECT_EQ(PageGetGraphAttribute(g1, 595, 0), static_cast<PAGEVALUE>(legend));
  EXPECT_EQ(PageGetGraphAttribute(g1, 596, 1), 0);
  RECT r{-100, 100, 100, -100};
  PageSetObjectAttribute(legend, 11, P(&r));
  // The first point lies within -100 to 100 both ways. The second has a y inside and an x of 150,
  // so the horizontal test alone must reject it.
  LONG in[2] = {50, -50}, out[2] = {150, 0};
  EXPECT_EQ(PageGetObjectAttribute(legend, 12, P(in)), 1);
  EXPECT_EQ(PageGetObjectAttribute(legend, 12, P(out)), 0);
  PAGEHANDLE group = PageCreateChildObject(page_, PAGE_KIND_GROUP);
  PAGEHANDLE member = PageCreateChildObject(group, PAGE_KIND_LINE);
  EXPECT_EQ(PageGetObjectAttribute(group, 3083, 0), static_cast<PAGEVALUE>(member));
  std::vector<PAGEHANDLE> members;
  PageSetObjectAttribute(group, 29, P(&members));
  EXPECT_EQ(PageSetObjectAttribute(group, 3081, reinterpret_cast<PAGEVALUE>(&Collect)), PAGE_OK);
  EXPECT_EQ(members, std::vector<PAGEHANDLE>{member});
  PageSetPageAttribute(page_, 308, 0);
  EXPECT_GT(PageGetPageAttribute(page_, 303, 0), 0);
  // 407 drops the selection that 308 made, which takes the count from above 0 back to 0.
  EXPECT_EQ(PageSetPageAttribute(page_, 407, 0), PAGE_OK);
  EXPECT_EQ(PageGetPageAttribute(page_, 303, 0), 0);
  EXPECT_EQ(PageSetObjectAttribute(g1, 522, 3), 1) << "selectors answer the previous value";
  EXPECT_EQ(PageSetObjectAttribute(g1, 522, 6), PAGE_E_BADARG);
}

// A page kept by something that goes while the program exits (a global
// made before the engine's own statics), with a text and a rectangle: it is
// deleted after the engine's attribute records are gone, and frees what its
// values hold all the same (the address checker reports a read of freed
// memory otherwise).
struct PageGoingAtExit {
  PAGEHANDLE page = 0;
  // If the test below was filtered out no page was made, and there is nothing to destroy.
  ~PageGoingAtExit() {
    if (page) PageDestroyPage(page);
  }
} g_pageGoingAtExit;

// Only sets the scene: the page has to be made inside the test, while the engine is up, and what
// is being tested happens in the destructor after main has returned. The check for 0 keeps one
// page if the test is repeated.
TEST(PageLifetime, APageMayGoWhileTheProgramExits) {
  if (!g_pageGoingAtExit.page) g_pageGoingAtExit.page = PageCreatePage();
  ASSERT_NE(g_pageGoingAtExit.page, 0u);
  const RECT r{0, 8000, 6000, 0};
  ASSERT_EQ(PageSetPageAttribute(g_pageGoingAtExit.page, 22, reinterpret_cast<PAGEVALUE>("kept to the end")), PAGE_OK);
  ASSERT_EQ(PageSetPageAttribute(g_pageGoingAtExit.page, 11, reinterpret_cast<PAGEVALUE>(&r)), PAGE_OK);
}

// The engine's lists against std::vector: handles (two kept inline before
// the first block) and values with texts (six kept inline, in the object),
// through growth, inserts in the middle, erased ranges, swaps and moves
// between inline and block lists.
TEST(PageCompactList, BehavesAsAVector) {
  using pageengine::CompactList;
  CompactList<PAGEHANDLE> a, b;
  std::vector<PAGEHANDLE> va, vb;
  // Compares both lists after a step, so an operation on one that disturbs the other is noticed
  // too; a is also read backwards.
  auto same = [&](const char* step) {
    EXPECT_EQ(std::vector<PAGEHANDLE>(a.begin(), a.end()), va) << step;
    EXPECT_EQ(std::vector<PAGEHANDLE>(b.begin(), b.end()), vb) << step;
    EXPECT_EQ(std::vector<PAGEHANDLE>(a.rbegin(), a.rend()), std::vector<PAGEHANDLE>(va.rbegin(), va.rend())) << step;
  };
  a.push_back(1), va.push_back(1);
  a.push_back(2), va.push_back(2);
  same("two inline");
  // The two inline places are full, so this insert has to move the elements to a block and open a
  // gap at the same time: 1, 3, 2.
  a.insert(a.begin() + 1, 3), va.insert(va.begin() + 1, 3);
  same("third moves to a block");
  // Thirty more make 33 elements. Erasing positions 2 to 19 removes 18 of them and leaves 15: 1, 3
  // and then 27 to 39.
  for (PAGEHANDLE h = 10; h < 40; ++h) a.push_back(h), va.push_back(h);
  a.erase(a.begin() + 2, a.begin() + 20), va.erase(va.begin() + 2, va.begin() + 20);
  same("range erased");
  b.push_back(7), vb.push_back(7);
  // The hard case of swap: b holds one element inside the object itself, a holds fifteen in a
  // block, and each must end up with the other's kind of storage.
  a.swap(b), va.swap(vb);
  same("block and inline swapped");
  const PAGEHANDLE more[] = {4, 5, 6};
  a.insert(a.end(), std::begin(more), std::end(more)), va.insert(va.end(), std::begin(more), std::end(more));
  a.insert(a.begin(), std::begin(more), std::end(more)), va.insert(va.begin(), std::begin(more), std::end(more));
  same("ranges inserted");
  CompactList<PAGEHANDLE> c(std::move(b));
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(std::vector<PAGEHANDLE>(c.begin(), c.end()), vb);
  // A list that was moved from must be usable again, not merely empty.
  b.push_back(c[0]);
  EXPECT_EQ(b.back(), vb[0]);

  // Texts: the object's name (22) under dimensions 1 to 9.
  auto text = [](DWORD k) {
    pageengine::Slot s(22 | (k << 16), pageengine::Value());
    s.v.s = "value " + std::to_string(k);
    return s;
  };
  auto texts = [](const pageengine::SlotList& l) {
    std::vector<std::string> out;
    for (const pageengine::Slot& s : l) out.push_back(s.v.s.str());
    return out;
  };
  pageengine::SlotList slots;
  // Each insert goes to the front, so the order ends as value 9 down to value 1, and every element
  // is shifted along the way. Erasing index 3 takes out value 6 and leaves eight.
  for (DWORD k = 1; k <= 9; ++k) slots.insert(slots.begin(), text(k));  // past the inline six
  slots.erase(slots.begin() + 3);
  // Grows the list from eight to ten; the two new slots at the end have key 0 and an empty text.
  slots.resize(10);
  ASSERT_EQ(slots.size(), 10u);
  EXPECT_EQ(slots[0].v.s.str(), "value 9");
  EXPECT_EQ(slots[3].v.s.str(), "value 5") << "the fourth, value 6, was erased";
  EXPECT_EQ(slots[7].v.s.str(), "value 1");
  EXPECT_EQ(slots[9].key, 0u);
  EXPECT_TRUE(slots[9].v.s.str().empty());
  pageengine::SlotList few;
  few.push_back(text(1));
  few.push_back(text(2));
  // Two inline slots change places with ten in a block. The texts are objects inside the slots, so
  // the inline ones have to be moved one by one and not just by exchanging a pointer.
  few.swap(slots);
  EXPECT_EQ(texts(slots), (std::vector<std::string>{"value 1", "value 2"})) << "inline, swapped";
  EXPECT_EQ(few.size(), 10u);
  EXPECT_EQ(few[0].v.s.str(), "value 9");
  pageengine::SlotList moved(std::move(slots));
  EXPECT_TRUE(slots.empty());
  EXPECT_EQ(texts(moved), (std::vector<std::string>{"value 1", "value 2"})) << "inline, moved";
  // Clearing a list that has already given its elements away must do no harm.
  slots.clear();
  EXPECT_TRUE(slots.empty());
}

TEST(PageAttributeDoc, CommittedReferenceIsTheGeneratedOne) {
  // Both files are read as binary, so a difference in line ends counts as a difference.
  std::ifstream committed(VENNORA_SOURCE_DIR "/docs/page-attributes.md", std::ios::binary);
  std::ifstream generated(VENNORA_PAGE_ATTRDOC, std::ios::binary);
  std::stringstream a, b;
  a << committed.rdbuf();
  b << generated.rdbuf();
  // Files that can't be opened read as empty, and two empty texts would compare equal; this check
  // rules that out.
  EXPECT_FALSE(b.str().empty());
  EXPECT_EQ(a.str(), b.str()) << "regenerate with page_attrdoc docs/page-attributes.md";
  // Also compares the generated file with the table built by the running engine, so a file left
  // from an earlier build doesn't pass.
  EXPECT_EQ(b.str(), PageAttributeTableMarkdown());
}

// The listed ordinals only need to have some name. Two are compared by their exact name, and of
// these 154 isn't in the list, so it is checked only there.
TEST(PageOrdinals, EveryOrdinalNamesItsFunction) {
  const int ordinals[] = {5,  8,   9,   11,  25,  29,  35,  36,  37,  38,  39,  40,  45,  46,
                          47, 48,  49,  60,  61,  67,  69,  109, 110, 111, 120, 125, 130, 131,
                          132, 159, 160, 163, 165, 167, 170, 171, 172, 173, 174};
  for (int o : ordinals) EXPECT_NE(PageOrdinalName(o), nullptr) << o;
  EXPECT_STREQ(PageOrdinalName(49), "PageGetObjectAttribute");
  EXPECT_STREQ(PageOrdinalName(154), "PageDrawToDC");
}

}  // namespace
