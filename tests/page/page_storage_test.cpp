#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engines/grid/grid.h"
#include "engines/page/page_internal.h"
#include "page_test_util.h"
#include "platform/core/unicode.h"
#include "platform/core/winuser.h"
#include "platform/storage/objidl.h"

namespace {

class PageStorageTest : public PageFixture {
 protected:
  // A page with one object of every kind and values of every type.
  void Populate() {
    PAGEHANDLE g = NewGraph();
    PageSetObjectAttribute(g, 512, P("Graph 1"));
    RECT r{-2500, 2500, 2500, -2500};
    PageSetObjectAttribute(g, 11, P(&r));
    PageSetObjectAttribute(g, 616, 450);
    PAGEHANDLE plot = CurrentPlot(g);
    PageSetObjectAttribute(plot, 2307, 2);
    PageSetObjectAttribute(plot, 2312, 1);
    PageSetObjectAttribute(plot, 2307, 1);
    PageSetObjectAttribute(plot, 2312, 0);
    PageSetObjectAttribute(plot, 1802, 0x0000FF);
    double from = -1.5;
    PageSetObjectAttribute(plot, 2565, P(&from));
    PageSetObjectAttribute(plot, 864, 1);
    // A second column set, made current by its index.
    PageSetObjectAttribute(plot, 843, 1);
    PageSetObjectAttribute(plot, 843, 1);
    PAGEHANDLE axis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(g, 588, 0));
    double max = 123.456;
    PageSetObjectAttribute(axis, 1031, P(&max));
    // Values of an axis side (3) and the lines of the high sides (up to 8,
    // a 3-D graph's back grids), each stored under the side's key.
    PageSetObjectAttribute(axis, 1034, 3);
    PageSetObjectAttribute(axis, 1059, 77);
    for (LONG side : {6, 7, 8}) {
      PageSetObjectAttribute(axis, 1034, side);
      PageSetObjectAttribute(axis, 1059, 70 + side);
    }
    PageSetObjectAttribute(axis, 1034, 1);
    PAGEHANDLE legend = PageCreateChildObject(page_, PAGE_KIND_TEXT);
    PageSetObjectAttribute(legend, 1280, P("Legend \xC3\xA9"));
    PageSetObjectAttribute(legend, 1312, g);
    LONG pair[2] = {5, -6};
    PageSetObjectAttribute(legend, 1299, P(pair));
    PageCreateChildObject(page_, PAGE_KIND_LINE);
    PageCreateChildObject(page_, PAGE_KIND_SOLID);
    PageCreateChildObject(page_, PAGE_KIND_OLE);
    PAGEHANDLE group = PageCreateChildObject(page_, PAGE_KIND_GROUP);
    PAGEHANDLE inner = PageCreateChildObject(group, PAGE_KIND_TEXT);
    PageSetObjectAttribute(inner, 1280, P("grouped"));
    PageSetPageAttribute(page_, 282, legend);
    const unsigned char classId[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                       0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    PageSetPageAttribute(page_, 405, P(classId));
    // Cells of the page's own data.
    PAGEHANDLE data = PageGetDataObject(page_, 313, 0);
    std::vector<GridCell> cells(3);
    for (int i = 0; i < 3; ++i) {
      double v = i * 1.5;
      std::memcpy(cells[i].bytes, &v, 8);
      cells[i].bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DOUBLE;
    }
    std::memcpy(cells[1].bytes, "abc", 3);
    std::memset(cells[1].bytes + 3, 0, 12);
    cells[1].bytes[GRIDCELL_OFS_TYPE] = 3;
    LONG start[2] = {1, 0}, end[2] = {1, 2};
    PageSetDataAttribute(data, 3594, P(start));
    PageSetDataAttribute(data, 3595, P(end));
    ASSERT_EQ(PageSetDataAttribute(data, 3600, P(cells.data())), PAGE_OK);
  }
};

// The layouts a page is written in: records one after another, each with
// its values (0x80000), and the places layout (values in runs, heads apart,
// links as places), whichever of them is current.
constexpr DWORD kLayouts[] = {0x80000, 0x90000};

TEST_F(PageStorageTest, SaveAndReloadGiveTheSameDump) {
  Populate();
  std::string dump = PageDumpText(page_);
  EXPECT_NE(dump.find("Legend"), std::string::npos);
  EXPECT_NE(dump.find("cells 1: 0 'abc' 3"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("= ?"), std::string::npos) << "no link out of the page";
  for (DWORD format : kLayouts) {
    SCOPED_TRACE(format);
    std::string bytes;
    ASSERT_EQ(PageSaveToBytes(page_, &bytes, format), PAGE_OK);
    PAGEHANDLE other = PageCreatePage();
    ASSERT_EQ(PageLoadFromBytes(other, bytes.data(), bytes.size()), PAGE_OK);
    EXPECT_EQ(PageDumpText(other), dump);
    // Loading again into a page that already has objects and more cells
    // replaces them all.
    PAGEHANDLE data = PageGetDataObject(other, 313, 0);
    GridCell extra[2]{};
    extra[0].bytes[GRIDCELL_OFS_TYPE] = 1;
    extra[0].bytes[0] = 'z';
    extra[1] = extra[0];
    LONG start[2] = {4, 7}, end[2] = {4, 8};
    PageSetDataAttribute(data, 3594, P(start));
    PageSetDataAttribute(data, 3595, P(end));
    ASSERT_EQ(PageSetDataAttribute(data, 3600, P(extra)), PAGE_OK);
    ASSERT_EQ(PageLoadFromBytes(other, bytes.data(), bytes.size()), PAGE_OK);
    EXPECT_EQ(PageDumpText(other), dump);
    // Saving again and again into one string that held more gives the same
    // bytes each time, without the string growing on.
    std::string reused(bytes.size() * 3, 'x');
    for (int round = 0; round < 6; ++round) {
      ASSERT_EQ(PageSaveToBytes(page_, &reused, format), PAGE_OK);
      EXPECT_EQ(reused, bytes) << round;
      ASSERT_EQ(PageLoadFromBytes(other, reused.data(), reused.size()), PAGE_OK);
    }
    EXPECT_LE(reused.capacity(), bytes.size() * 3 + 8192);
    EXPECT_EQ(PageDumpText(other), dump);
    PageDestroyPage(other);
  }
}

// Every object of a page, through the engine's walk.
LONG Collect(PAGEHANDLE object, LONG, PAGEVALUE client) {
  reinterpret_cast<std::vector<PAGEHANDLE>*>(client)->push_back(object);
  return 0;
}
std::vector<PAGEHANDLE> ObjectsOf(PAGEHANDLE page) {
  std::vector<PAGEHANDLE> all;
  PageSetPageAttribute(page, 29, reinterpret_cast<PAGEVALUE>(&all));
  PageSetPageAttribute(page, 293, reinterpret_cast<PAGEVALUE>(&Collect));
  PageSetPageAttribute(page, 29, 0);
  return all;
}

// The dump after the page's own repair of links to objects that are gone
// (which a delete runs): the same as before when a load left nothing to put right.
std::string DumpAfterRepair(PAGEHANDLE page) {
  PageDeleteObject(PageCreateChildObject(page, PAGE_KIND_LINE));
  return PageDumpText(page);
}

// The dump of `bytes` loaded into a new page.
std::string DumpOfLoad(const std::string& bytes) {
  PAGEHANDLE fresh = PageCreatePage();
  EXPECT_EQ(PageLoadFromBytes(fresh, bytes.data(), bytes.size()), PAGE_OK);
  std::string dump = PageDumpText(fresh);
  PageDestroyPage(fresh);
  return dump;
}

// Loads `bytes` into `page`: the page holds what a load into a new page
// holds (`want`), with new objects only, and none of its old ones is left
// (their handles name nothing and the object count is theirs less). With
// `repair`, the page's own repair of its links then leaves it as it is,
// which makes and deletes an object.
void ExpectLoadReplacesAll(PAGEHANDLE page, const std::string& bytes, const std::string& want, bool repair = true) {
  std::vector<PAGEHANDLE> old = ObjectsOf(page);
  for (PAGEHANDLE h : old) PageSetObjectAttribute(h, 29, 0x5EED);
  size_t count = PageObjectCount();
  ASSERT_EQ(PageLoadFromBytes(page, bytes.data(), bytes.size()), PAGE_OK);
  EXPECT_EQ(PageDumpText(page), want);
  if (repair) {
    EXPECT_EQ(DumpAfterRepair(page), want);
  }
  std::vector<PAGEHANDLE> now = ObjectsOf(page);
  EXPECT_EQ(PageObjectCount(), count - old.size() + now.size());
  for (PAGEHANDLE h : old)
    if (h != page) {
      EXPECT_EQ(PageGetObjectKind(h), 0) << "an old handle names nothing";
    }
  for (PAGEHANDLE h : now) {
    EXPECT_EQ(std::count(old.begin(), old.end(), h), h == page ? 1 : 0);
    EXPECT_EQ(PageGetObjectAttribute(h, 29, 0), h == page ? 0x5EED : 0) << "client data stays with the page only";
  }
}

TEST_F(PageStorageTest, AReloadMakesNewObjectsWhateverThePageHeld) {
  Populate();
  std::string small, big;
  ASSERT_EQ(PageSaveToBytes(page_, &small, 0), PAGE_OK);
  for (int i = 0; i < 3; ++i) NewGraph();
  PageCreateChildObject(page_, PAGE_KIND_TEXT);
  ASSERT_EQ(PageSaveToBytes(page_, &big, 0), PAGE_OK);
  // Texts where `small` has graphs and graphs where it has texts: a value
  // read over one of the other type (a text over a number, a rectangle over
  // a text or a number) and back.
  std::string mixed;
  PAGEHANDLE m = PageCreatePage();
  for (int i = 0; i < 3; ++i) {
    PAGEHANDLE t = PageCreateChildObject(m, PAGE_KIND_TEXT);
    PageSetObjectAttribute(t, 1280, P(i ? "a text long enough to be kept out of the string" : "x"));
    PageSetObjectAttribute(t, 22, P("named"));
    if (i) {
      RECT r{i, 2 * i, 3 * i, -4 * i};
      PageSetObjectAttribute(t, 11, P(&r));
    }
    PageSetPageAttribute(m, 277, (1 << 16) | 1);
  }
  ASSERT_EQ(PageSaveToBytes(m, &mixed, 0), PAGE_OK);
  PageDestroyPage(m);
  PAGEHANDLE other = PageCreatePage();
  // Each load into `other`, whatever it held, gives what a load into a new page gives.
  const std::string* steps[] = {&small, &small, &big, &small, &big, &big, &mixed, &small, &mixed, &big};
  for (const std::string* bytes : steps) ExpectLoadReplacesAll(other, *bytes, DumpOfLoad(*bytes));
  PageDestroyPage(other);
}

// A page loaded again takes the objects its last load made from a list that
// load kept, while none came, went or moved since: after any change it must
// take what the page holds now, each object once.
TEST_F(PageStorageTest, AReloadAfterAChangeTakesWhatThePageHoldsNow) {
  Populate();
  NewGraph();
  std::string bytes;
  ASSERT_EQ(PageSaveToBytes(page_, &bytes, 0), PAGE_OK);
  const std::string cut = bytes.substr(0, bytes.size() / 2);
  const std::string want = DumpOfLoad(bytes);
  PAGEHANDLE other = PageCreatePage(), third = PageCreatePage();
  auto graph = [&] { return static_cast<PAGEHANDLE>(PageGetPageAttribute(other, 274, PAGE_KIND_GRAPH)); };
  auto selectGraph = [&] { ASSERT_EQ(PageSetPageAttribute(other, 282, graph()), PAGE_OK); };
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"nothing", [] {}},
      {"a value set", [&] { ASSERT_EQ(PageSetObjectAttribute(graph(), 616, 900), PAGE_OK); }},
      {"a text added to the page", [&] { ASSERT_NE(PageCreateChildObject(other, PAGE_KIND_TEXT), 0u); }},
      {"a plot added to a graph", [&] { ASSERT_NE(PageCreateChildObject(graph(), PAGE_KIND_PLOT), 0u); }},
      {"a graph deleted", [&] { ASSERT_EQ(PageDeleteObject(graph()), PAGE_OK); }},
      {"everything grouped",
       [&] {
         ASSERT_EQ(PageSetPageAttribute(other, 308, 0), PAGE_OK);
         ASSERT_EQ(PageSetPageAttribute(other, 340, 0), PAGE_OK);
       }},
      {"a graph sent to the back",
       [&] {
         selectGraph();
         ASSERT_EQ(PageSetPageAttribute(other, 343, 0), PAGE_OK);
       }},
      {"another page loaded", [&] { ASSERT_EQ(PageLoadFromBytes(third, bytes.data(), bytes.size()), PAGE_OK); }},
      {"a damaged stream refused", [&] { ASSERT_NE(PageLoadFromBytes(other, cut.data(), cut.size()), PAGE_OK); }},
      {"a deletion undone",
       [&] {
         ASSERT_EQ(PageSaveUndoStep(other, "Delete"), PAGE_OK);
         ASSERT_EQ(PageDeleteObject(graph()), PAGE_OK);
         ASSERT_EQ(PageUndo(other), PAGE_OK);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    ASSERT_EQ(PageLoadFromBytes(other, bytes.data(), bytes.size()), PAGE_OK);
    change.make();
    ExpectLoadReplacesAll(other, bytes, want, false);
    ExpectLoadReplacesAll(other, bytes, want);  // and once more, unchanged
  }
  PageDestroyPage(third);
  PageDestroyPage(other);
}

// The objects a load makes keep their values in arrays of their page's, a
// page loaded again as it was mostly each object's values where they were:
// an object that has more values since, and those after it, take new room.
// An object taken into another page keeps its values through its first
// page's reloads and end.
TEST_F(PageStorageTest, ValuesOfLoadedObjectsStayTheirsThroughReloads) {
  Populate();
  std::string bytes;
  ASSERT_EQ(PageSaveToBytes(page_, &bytes, 0), PAGE_OK);
  const std::string want = DumpOfLoad(bytes);
  PAGEHANDLE first = PageCreatePage(), other = PageCreatePage();
  auto load = [&] {
    ASSERT_EQ(PageLoadFromBytes(first, bytes.data(), bytes.size()), PAGE_OK);
    EXPECT_EQ(PageDumpText(first), want);
  };
  for (int i = 0; i < 3; ++i) load();
  for (LONG kind : {PAGE_KIND_AXIS, PAGE_KIND_PLOT}) {
    const PAGEHANDLE h = static_cast<PAGEHANDLE>(PageGetPageAttribute(first, 274, kind));
    ASSERT_EQ(PageSetObjectAttribute(h, 22, P("a name long enough to be kept out of the string")), PAGE_OK);
    load();
    load();
  }
  PAGEHANDLE graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(first, 274, PAGE_KIND_GRAPH));
  ASSERT_EQ(PageSetPageAttribute(other, 267, graph), PAGE_OK);
  std::string taken;
  ASSERT_EQ(PageSaveToBytes(other, &taken, 0), PAGE_OK);
  for (int i = 0; i < 3; ++i) ExpectLoadReplacesAll(first, bytes, want);
  ASSERT_EQ(PageDestroyPage(first), PAGE_OK);
  ExpectLoadReplacesAll(page_, bytes, want);  // takes the arrays given up
  std::string now;
  ASSERT_EQ(PageSaveToBytes(other, &now, 0), PAGE_OK);
  EXPECT_EQ(now, taken);
  EXPECT_EQ(Text(graph, 512), "Graph 1");
  PageDestroyPage(other);
}

// A load checks a link's target without asking which kind holds the link:
// each link id is an attribute of its holder's kind alone, which the check
// of a stream's records holds it to (no kind answers it as a facet).
TEST(PageLinkRules, EachLinkIdBelongsToItsHolderAlone) {
  for (const pageengine::LinkRule& r : pageengine::kLinkRules) {
    SCOPED_TRACE(r.id);
    const pageengine::AttrInfo* a = pageengine::FindAttr(static_cast<LONG>(r.id));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, r.holder);
    for (int facet : {PAGE_KIND_LINE, PAGE_KIND_SYMBOL, PAGE_KIND_SOLID, PAGE_KIND_FUNCTION}) EXPECT_NE(r.holder, facet);
  }
}

// A stream whose links name the wrong objects loads with the links the page
// would put right itself, in either layout.
TEST_F(PageStorageTest, WrongLinksInAStreamArePutRight) {
  PAGEHANDLE a = NewGraph(), b = NewGraph();
  PAGEHANDLE plotA = CurrentPlot(a), plotB = CurrentPlot(b);
  auto get = [](PAGEHANDLE h, LONG id) { return static_cast<PAGEHANDLE>(PageGetObjectAttribute(h, id, 0)); };
  PAGEHANDLE axisA = get(a, 588), axisB = get(b, 588);
  PAGEHANDLE legend = PageCreateChildObject(page_, PAGE_KIND_TEXT);
  PageSetObjectAttribute(legend, 1312, a);
  struct {
    DWORD key;
    PAGEHANDLE from, to;  // the value as saved, the value put in its place
    bool same;  // the load gives back the page as saved
  } cases[] = {
      {587, plotA, plotB, true},          // a current plot of another graph
      {588, axisA, axisB, true},          // a current axis of another graph
      {833, get(plotA, 833), get(plotB, 833), true},  // a current tuple of another plot
      {1035, get(axisA, 1035), get(axisB, 1035), false},  // another axis's line
      {1312, a, plotB, false},            // a legend of a plot
      {587, plotA, 0x7777, true},         // an object not in the stream
  };
  auto word = [](const std::string& bytes, size_t at) {
    DWORD v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  PAGEHANDLE other = PageCreatePage();
  for (DWORD format : kLayouts) {
    SCOPED_TRACE(format);
    std::string bytes;
    ASSERT_EQ(PageSaveToBytes(page_, &bytes, format), PAGE_OK);
    ASSERT_EQ(PageLoadFromBytes(other, bytes.data(), bytes.size()), PAGE_OK);
    const std::string good = PageDumpText(other);
    // Records one after another name a record by its id, and a value lies
    // anywhere after its key; the places layout names the place + 1 of the
    // record whose head holds the id (one past the records for none), and a
    // value lies in a twelve-byte slot of the values.
    const DWORD count = word(bytes, 8), values = word(bytes, 12);
    auto name = [&](PAGEHANDLE h) -> DWORD {
      if (format == 0x80000) return h;
      const size_t heads = 24 + size_t{values} * 12 + word(bytes, 16);
      for (DWORD i = 0; i < count; ++i)
        if (word(bytes, heads + size_t{i} * 16) == h) return i + 1;
      return count + 1;
    };
    auto find = [&](DWORD key, DWORD value) -> size_t {
      if (format == 0x80000) {
        char pattern[8];
        std::memcpy(pattern, &key, 4);
        std::memcpy(pattern + 4, &value, 4);
        return bytes.find(std::string(pattern, 8));
      }
      for (size_t k = 0; k < values; ++k)
        if (word(bytes, 24 + k * 12) == key && word(bytes, 28 + k * 12) == value) return 24 + k * 12;
      return std::string::npos;
    };
    for (auto& c : cases) {
      SCOPED_TRACE(c.key);
      size_t at = find(c.key, name(c.from));
      ASSERT_NE(at, std::string::npos);
      std::string bad = bytes;
      const DWORD to = name(c.to);
      std::memcpy(&bad[at + 4], &to, 4);
      ASSERT_EQ(PageLoadFromBytes(other, bad.data(), bad.size()), PAGE_OK);
      std::string dump = PageDumpText(other);
      EXPECT_EQ(dump == good, c.same);
      EXPECT_EQ(DumpAfterRepair(other), dump);
    }
  }
  PageDestroyPage(other);
}

TEST_F(PageStorageTest, OlderFormatsKeepWhatTheyCanHold) {
  Populate();
  PAGEHANDLE doc = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, PAGE_KIND_DOCUMENT));
  struct {
    DWORD code;
    bool percentile, legend, sideOption;
  } cases[] = {{0x90000, true, true, true},
               {0x80000, true, true, true},
               {0x70000, false, true, true},
               {0x60000, false, false, true},
               {0x50000, false, false, false},
               {0x30000, false, false, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The lost-features test through the document.
    PageSetObjectAttribute(doc, 3350, static_cast<LONG>(c.code));
    EXPECT_EQ(PageGetObjectAttribute(doc, 37, 1) != 0, c.code < 0x80000);
    std::string bytes;
    ASSERT_EQ(PageSaveToBytes(page_, &bytes, c.code), PAGE_OK);
    PAGEHANDLE other = PageCreatePage();
    ASSERT_EQ(PageLoadFromBytes(other, bytes.data(), bytes.size()), PAGE_OK);
    std::string dump = PageDumpText(other);
    EXPECT_EQ(dump.find("864 PercentileMethod = 1") != std::string::npos, c.percentile);
    EXPECT_EQ(dump.find("616 ViewAzimuth = 450") != std::string::npos, c.percentile);
    EXPECT_EQ(dump.find("1312 LegendGraph = #") != std::string::npos, c.legend);
    EXPECT_EQ(dump.find("1059.3 SideOption = 77") != std::string::npos, c.sideOption);
    PAGEHANDLE otherDoc = static_cast<PAGEHANDLE>(PageGetPageAttribute(other, 274, PAGE_KIND_DOCUMENT));
    EXPECT_EQ(PageGetObjectAttribute(otherDoc, 3352, 0), c.code == PAGE_FORMAT_CURRENT ? 0 : static_cast<LONG>(c.code));
    PageDestroyPage(other);
  }
  PageSetObjectAttribute(doc, 3350, 0);
  std::string bytes;
  EXPECT_EQ(PageSaveToBytes(page_, &bytes, 0x12345), PAGE_E_BADARG);
  // Applying a format drops what it cannot hold from the page itself.
  EXPECT_EQ(PageSetObjectAttribute(doc, 38, 0x60000), PAGE_OK);
  EXPECT_EQ(PageDumpText(page_).find("864 PercentileMethod = 1"), std::string::npos);
}

TEST_F(PageStorageTest, DamagedBytesGiveAStatusAndKeepThePageWhole) {
  Populate();
  for (DWORD format : kLayouts) {
    SCOPED_TRACE(format);
    std::string bytes;
    ASSERT_EQ(PageSaveToBytes(page_, &bytes, format), PAGE_OK);
    PAGEHANDLE other = PageCreatePage();
    std::string empty = PageDumpText(other);
    // Every cut.
    for (size_t n = 0; n < bytes.size(); n += 1 + n / 64) {
      EXPECT_EQ(PageLoadFromBytes(other, bytes.data(), n), PAGE_E_CONVERT) << n;
      EXPECT_EQ(PageDumpText(other), empty) << "a failed load changes nothing";
    }
    // Random bytes changed: a status or a page, never a crash or a leak.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
      std::string bad = bytes;
      for (int k = 0; k < 1 + round % 4; ++k) bad[rng() % bad.size()] = static_cast<char>(rng());
      LONG st = PageLoadFromBytes(other, bad.data(), bad.size());
      EXPECT_TRUE(st == PAGE_OK || st == PAGE_E_CONVERT) << st;
      if (st == PAGE_OK) {
        std::string dump = PageDumpText(other);
        EXPECT_EQ(DumpAfterRepair(other), dump) << "a load leaves no link to put right";
      }
    }
    EXPECT_EQ(PageLoadFromBytes(other, nullptr, 0), PAGE_E_CONVERT);
    EXPECT_EQ(PageLoadFromBytes(0, bytes.data(), bytes.size()), PAGE_E_BADARG);
    PageDestroyPage(other);
  }
}

// A page without cells of its own, so that its stream ends with its last
// record: a cut at any byte, inside a value of any size, is refused. Two
// graphs, so that records also follow one of their kind with the same keys.
TEST_F(PageStorageTest, EveryCutOfTheRecordsIsRefused) {
  PAGEHANDLE g = NewGraph();
  RECT r{-2500, 2500, 2500, -2500};
  PageSetObjectAttribute(g, 11, P(&r));
  double max = 123.456;
  PageSetObjectAttribute(static_cast<PAGEHANDLE>(PageGetObjectAttribute(g, 588, 0)), 1031, P(&max));
  PAGEHANDLE second = NewGraph();
  PageSetObjectAttribute(second, 11, P(&r));
  PageSetObjectAttribute(static_cast<PAGEHANDLE>(PageGetObjectAttribute(second, 588, 0)), 1031, P(&max));
  PAGEHANDLE legend = PageCreateChildObject(page_, PAGE_KIND_TEXT);
  LONG pair[2] = {5, -6};
  PageSetObjectAttribute(legend, 1299, P(pair));
  PageSetObjectAttribute(legend, 1280, P("last"));
  for (DWORD format : kLayouts) {
    SCOPED_TRACE(format);
    std::string bytes;
    ASSERT_EQ(PageSaveToBytes(page_, &bytes, format), PAGE_OK);
    PAGEHANDLE other = PageCreatePage();
    std::string empty = PageDumpText(other);
    for (size_t n = 0; n < bytes.size(); ++n) {
      ASSERT_EQ(PageLoadFromBytes(other, bytes.data(), n), PAGE_E_CONVERT) << n;
      ASSERT_EQ(PageDumpText(other), empty) << n;
    }
    ASSERT_EQ(PageLoadFromBytes(other, bytes.data(), bytes.size()), PAGE_OK);
    EXPECT_EQ(PageDumpText(other), PageDumpText(page_));
    PageDestroyPage(other);
  }
}

// The places layout names parents and links by place and keeps texts apart
// from the values: a parent that is not an earlier record, a count of
// values or a text length that does not add up is refused; a link to no
// record reads as none.
TEST_F(PageStorageTest, PlacesOfTheNewLayoutAreChecked) {
  Populate();
  std::string bytes;
  ASSERT_EQ(PageSaveToBytes(page_, &bytes, 0x90000), PAGE_OK);
  auto word = [](const std::string& b, size_t at) {
    DWORD v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  const DWORD count = word(bytes, 8), values = word(bytes, 12), extras = word(bytes, 16);
  const size_t valuesAt = 24, headsAt = valuesAt + size_t{values} * 12 + extras;
  ASSERT_LE(headsAt + size_t{count} * 16, bytes.size());
  // The first value of an id, and the last record's head.
  auto valueOf = [&](DWORD id) {
    for (size_t k = 0; k < values; ++k)
      if ((word(bytes, valuesAt + k * 12) & 0xFFFF) == id) return valuesAt + k * 12;
    ADD_FAILURE() << id;
    return valuesAt;
  };
  const size_t last = headsAt + size_t{count - 1} * 16;
  struct {
    const char* what;
    size_t at;  // the word changed
    DWORD value;
    LONG status;
  } cases[] = {
      {"its own parent", last + 8, count, PAGE_E_CONVERT},
      {"a parent that comes later", headsAt + 16 * 3 + 8, 5, PAGE_E_CONVERT},
      {"more values than there are", last + 12, word(bytes, last + 12) + 1, PAGE_E_CONVERT},
      {"a text longer than the texts", valueOf(1280) + 4, word(bytes, valueOf(1280) + 4) + 1, PAGE_E_CONVERT},
      {"a link past the records", valueOf(1312) + 4, count + 1, PAGE_OK},
  };
  PAGEHANDLE other = PageCreatePage();
  const std::string empty = PageDumpText(other);
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = bytes;
    std::memcpy(bad.data() + c.at, &c.value, 4);
    ASSERT_EQ(PageLoadFromBytes(other, bad.data(), bad.size()), c.status);
    if (c.status != PAGE_OK) {
      EXPECT_EQ(PageDumpText(other), empty);
      continue;
    }
    std::string dump = PageDumpText(other);
    EXPECT_EQ(dump.find("1312 LegendGraph = #"), std::string::npos) << dump;
    EXPECT_EQ(DumpAfterRepair(other), dump);
    ASSERT_EQ(PageClear(other), PAGE_OK);
  }
  PageDestroyPage(other);
}

// A stream of records without values, laid out as a save lays them out.
struct BareRecord {
  DWORD id;
  BYTE kind;
  DWORD parent;
  BYTE role;  // 0 the tree, 1 the document, 2 the data
};
std::string StreamOf(const std::vector<BareRecord>& records) {
  std::string s("VNPG", 4);
  auto u32 = [&s](DWORD v) { s.append(reinterpret_cast<const char*>(&v), 4); };
  u32(0x80000);  // records one after another
  u32(static_cast<DWORD>(records.size()));
  u32(0);
  for (const BareRecord& r : records) {
    u32(r.id);
    s += static_cast<char>(r.kind);
    u32(r.parent);
    s += static_cast<char>(r.role);
    s += '\0';  // not selected
    u32(0);  // no values
  }
  u32(0);  // no cells
  return s;
}

// Record ids name one record each, and a parent comes before its children;
// ids whose low bits agree (a place of the object table) are still apart.
TEST_F(PageStorageTest, RecordIdsAndParentsAreChecked) {
  constexpr DWORD kNext = 1u << 22;  // the same place, another generation
  const DWORD page = 7, doc = 8;
  struct {
    const char* what;
    std::vector<BareRecord> records;
    LONG status;
    size_t objects;  // below the page
  } cases[] = {
      {"a graph", {{doc, 13, 0, 1}, {page, 1, 0, 0}, {2, 2, page, 0}}, PAGE_OK, 1},
      {"graphs whose ids share a place", {{page, 1, 0, 0}, {2, 2, page, 0}, {2 | kNext, 2, page, 0}}, PAGE_OK, 2},
      {"the page's id again", {{page, 1, 0, 0}, {page, 2, page, 0}}, PAGE_E_CONVERT, 0},
      {"the document's id in the tree", {{doc, 13, 0, 1}, {page, 1, 0, 0}, {doc, 2, page, 0}}, PAGE_E_CONVERT, 0},
      {"two graphs of one id", {{page, 1, 0, 0}, {2, 2, page, 0}, {2, 2, page, 0}}, PAGE_E_CONVERT, 0},
      {"two of one id past the first of a place",
       {{page, 1, 0, 0}, {2, 2, page, 0}, {2 | kNext, 2, page, 0}, {2 | kNext, 2, page, 0}},
       PAGE_E_CONVERT, 0},
      {"its own parent", {{page, 1, 0, 0}, {2, 2, 2, 0}}, PAGE_E_CONVERT, 0},
      {"a parent that comes later", {{page, 1, 0, 0}, {2, 3, 4, 0}, {4, 2, page, 0}}, PAGE_E_CONVERT, 0},
      {"a parent that holds no children", {{page, 1, 0, 0}, {2, 5, page, 0}, {3, 5, 2, 0}}, PAGE_E_CONVERT, 0},
      // Ids the streams before held, at places they named records at.
      {"a parent only a stream before held", {{page, 1, 0, 0}, {3, 2, 2, 0}}, PAGE_E_CONVERT, 0},
      {"a parent whose place a stream before gave to a record now of another id",
       {{page, 1, 0, 0}, {5, 2, page, 0}, {6, 3, 2, 0}}, PAGE_E_CONVERT, 0},
      {"a graph of an id a stream before held", {{page, 1, 0, 0}, {2 | kNext, 2, page, 0}, {2, 3, 2 | kNext, 0}},
       PAGE_OK, 2},
  };
  PAGEHANDLE other = PageCreatePage();
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string empty = PageDumpText(other);
    std::string bytes = StreamOf(c.records);
    ASSERT_EQ(PageLoadFromBytes(other, bytes.data(), bytes.size()), c.status);
    if (c.status == PAGE_OK)
      EXPECT_EQ(ObjectsOf(other).size(), c.objects);
    else
      EXPECT_EQ(PageDumpText(other), empty);
    ASSERT_EQ(PageClear(other), PAGE_OK);
  }
  PageDestroyPage(other);
}

// The keys of a record's values rise, each an id its kind holds, under a
// side of at most 8; any other record is refused whole, also after a sound
// record whose keys it shares in part or whole.
TEST_F(PageStorageTest, ValueKeysAreChecked) {
  auto side = [](DWORD id, DWORD s) { return id | (s << 16); };
  const std::vector<DWORD> sound = {side(1059, 1), side(1059, 8)};
  struct {
    const char* what;
    std::vector<DWORD> keys;  // of the axis, each with a four-byte value
    LONG status;
    std::vector<DWORD> before = {};  // the keys of an axis before it, if any
    BYTE beforeKind = PAGE_KIND_AXIS;
  } cases[] = {
      {"sides up to 8", sound, PAGE_OK},
      {"side 9 last", {side(1059, 1), side(1059, 9)}, PAGE_E_CONVERT},
      {"sides 9 and 10", {side(1059, 9), side(1059, 10)}, PAGE_E_CONVERT},
      {"falling keys", {side(1059, 2), side(1059, 1)}, PAGE_E_CONVERT},
      {"a key twice", {side(1059, 2), side(1059, 2)}, PAGE_E_CONVERT},
      {"a graph's id", {616}, PAGE_E_CONVERT},
      {"an id of no attribute", {3839}, PAGE_E_CONVERT},
      {"key 0", {0}, PAGE_E_CONVERT},
      {"the keys of the axis before", sound, PAGE_OK, sound},
      {"the first key of the axis before, then side 9", {side(1059, 1), side(1059, 9)}, PAGE_E_CONVERT, sound},
      {"the keys of the axis before, falling", {side(1059, 8), side(1059, 1)}, PAGE_E_CONVERT, sound},
      {"one key more than the axis before", {side(1059, 1), side(1059, 8), side(1059, 9)}, PAGE_E_CONVERT, sound},
      {"a graph's id after a graph holding it", {616}, PAGE_E_CONVERT, {616}, PAGE_KIND_GRAPH},
  };
  PAGEHANDLE other = PageCreatePage();
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes("VNPG", 4);
    auto u32 = [&bytes](DWORD v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto record = [&](DWORD id, BYTE kind, DWORD parent, DWORD values) {
      u32(id);
      bytes += static_cast<char>(kind);
      u32(parent);
      bytes += '\0';  // the tree
      bytes += '\0';  // not selected
      u32(values);
    };
    u32(0x80000);  // records one after another
    u32(c.before.empty() ? 3 : 4);
    u32(0);
    record(7, PAGE_KIND_PAGE, 0, 0);
    record(2, PAGE_KIND_GRAPH, 7, 0);
    if (!c.before.empty()) {
      record(4, c.beforeKind, c.beforeKind == PAGE_KIND_GRAPH ? 7 : 2, static_cast<DWORD>(c.before.size()));
      for (DWORD key : c.before) {
        u32(key);
        u32(5);
      }
    }
    record(3, PAGE_KIND_AXIS, 2, static_cast<DWORD>(c.keys.size()));
    for (DWORD key : c.keys) {
      u32(key);
      u32(5);
    }
    u32(0);  // no cells
    std::string before = PageDumpText(other);
    ASSERT_EQ(PageLoadFromBytes(other, bytes.data(), bytes.size()), c.status);
    if (c.status == PAGE_OK)
      EXPECT_NE(PageDumpText(other).find("1059.8 SideOption = 5"), std::string::npos);
    else
      EXPECT_EQ(PageDumpText(other), before);
  }
  PageDestroyPage(other);
}

// The objects below a page.
size_t ObjectsBelow(PAGEHANDLE page) {
  size_t n = 0;
  pageengine::ForEachInTree(*pageengine::Get(page), [&](const pageengine::Object&) { ++n; });
  return n - 1;
}

// A stream with more objects than the storage has room for is refused
// before the page it loads into loses anything; one that just fits loads.
// The storage is cut down for the test (it holds about four million objects).
TEST_F(PageStorageTest, LoadBeyondTheObjectTableIsRefusedAndKeepsThePage) {
  struct Restore {
    ~Restore() { pageengine::SetObjectTableLimit(0); }
  } restore;
  Populate();
  const std::string before = PageDumpText(page_);
  // A page with more objects than page_ holds.
  PAGEHANDLE source = PageCreatePage();
  for (size_t k = 0; k < ObjectsBelow(page_) + 60; ++k)
    ASSERT_NE(PageCreateChildObject(source, PAGE_KIND_TEXT), 0u);
  std::string bytes;
  ASSERT_EQ(PageSaveToBytes(source, &bytes, 0), PAGE_OK);
  // The old objects are made again as new ones; the rest need room.
  const size_t need = ObjectsBelow(source) - ObjectsBelow(page_);
  const struct {
    size_t room;
    LONG status;
  } cases[] = {{0, PAGE_E_NOMEMORY}, {need - 1, PAGE_E_NOMEMORY}, {need, PAGE_OK}};
  for (const auto& c : cases) {
    pageengine::SetObjectTableLimit(PageObjectCount() + c.room);
    ASSERT_EQ(pageengine::ObjectTableRoom(page_, SIZE_MAX), c.room);
    EXPECT_EQ(PageLoadFromBytes(page_, bytes.data(), bytes.size()), c.status) << c.room;
    const std::string want = c.status == PAGE_OK ? PageDumpText(source) : before;
    EXPECT_TRUE(PageDumpText(page_) == want) << "room " << c.room;
  }
  PageDestroyPage(source);
}

TEST_F(PageStorageTest, CompoundFileHoldsTheContentsStream) {
  Populate();
  const char* tmp = std::getenv("VENNORA_TEST_TMP");
  ASSERT_NE(tmp, nullptr);
  std::string dir = tmp;
  std::system(("mkdir -p '" + dir + "'").c_str());
  std::string path = dir + "/page.vnb";
  std::u16string wpath = platform::Utf8ToUtf16(path);
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(wpath.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
  IStorage* item = nullptr;
  std::u16string name = u"Graph Page 1";
  ASSERT_EQ(root->CreateStorage(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &item), S_OK);
  ASSERT_EQ(PageSaveToStorage(page_, item), PAGE_OK);
  EXPECT_EQ(PageGetPageAttribute(page_, 304, 0), 0) << "saved: not modified";
  item->Release();
  ASSERT_EQ(root->Commit(0), S_OK);
  root->Release();

  // The expectation for the script check beside this test.
  std::string bytes;
  PageSaveToBytes(page_, &bytes, 0);
  std::ofstream(path + ".expect") << "Graph Page 1/KNBContents\t" << bytes.size() << "\n";

  ASSERT_EQ(StgOpenStorage(wpath.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root), S_OK);
  ASSERT_EQ(root->OpenStorage(name.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &item), S_OK);
  PAGEHANDLE other = PageCreatePage();
  EXPECT_EQ(PageLoadFromStorage(other, item), PAGE_OK);
  EXPECT_EQ(PageDumpText(other), PageDumpText(page_));
  PageDestroyPage(other);
  IStorage* emptyItem = nullptr;
  ASSERT_EQ(root->CreateStorage(u"Empty", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &emptyItem), S_OK);
  EXPECT_NE(PageLoadFromStorage(page_, emptyItem), PAGE_OK) << "no contents stream";
  EXPECT_EQ(PageLoadFromStorage(page_, nullptr), PAGE_E_BADARG);
  emptyItem->Release();
  item->Release();
  root->Release();
}

class PageDataTest : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    previous_ = GridGetCurrentData();
    grid_ = GridCreateData();
    GridSetCurrentData(previous_);
  }
  void TearDown() override {
    GridReleaseData(grid_, nullptr);
    PageFixture::TearDown();
  }
  void Put(LONG column, LONG row, double v) {
    GridCell c{};
    std::memcpy(c.bytes, &v, 8);
    c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DOUBLE;
    ASSERT_EQ(GridWriteCells(grid_, &c, column, row, 1, GRID_WRITE_COPY), GRID_OK);
  }
  void PutText(LONG column, LONG row, const char* t) {
    GridCell c{};
    std::memcpy(c.bytes, t, std::strlen(t));
    c.bytes[GRIDCELL_OFS_TYPE] = static_cast<BYTE>(std::strlen(t));
    ASSERT_EQ(GridWriteCells(grid_, &c, column, row, 1, GRID_WRITE_COPY), GRID_OK);
  }
  void PutMissing(LONG column, LONG row) {
    GridCell c{};
    c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_MISSING;
    ASSERT_EQ(GridWriteCells(grid_, &c, column, row, 1, GRID_WRITE_COPY), GRID_OK);
  }
  GRIDDATA grid_ = 0, previous_ = 0;
};

TEST_F(PageDataTest, PlotsReadTheirWorksheetColumnsSkippingTextsAndMissingValues) {
  for (int r = 0; r < 5; ++r) Put(0, r, r + 1.0);
  Put(1, 0, 10);
  PutText(1, 1, "n/a");
  PutMissing(1, 2);
  Put(1, 3, 40);
  PAGEHANDLE data = PageGetDataObject(page_, 313, 0);
  ASSERT_EQ(PageSetDataAttribute(data, 3584, static_cast<LONG>(grid_)), PAGE_OK);
  PAGEHANDLE plot = CurrentPlot(NewGraph());
  PageSetObjectAttribute(plot, 2307, 1);
  PageSetObjectAttribute(plot, 2312, 0);
  PageSetObjectAttribute(plot, 2307, 2);
  PageSetObjectAttribute(plot, 2312, 1);
  std::vector<double> x, y;
  EXPECT_EQ(PageReadTupleValues(plot, 1, &x), PAGE_OK);
  EXPECT_EQ(PageReadTupleValues(plot, 2, &y), PAGE_OK);
  EXPECT_EQ(x, (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(y, (std::vector<double>{10, 40}));

  // The worksheet changes: the plot reads the new values.
  Put(1, 4, 50);
  EXPECT_EQ(PageSetPageAttribute(page_, 276, 1), PAGE_OK);
  EXPECT_EQ(PageReadTupleValues(plot, 2, &y), PAGE_OK);
  EXPECT_EQ(y, (std::vector<double>{10, 40, 50}));
  // A row range and a dimension without a column (row numbers).
  PageSetObjectAttribute(plot, 788, 1);
  PageSetObjectAttribute(plot, 789, 1);
  PageSetObjectAttribute(plot, 790, 3);
  EXPECT_EQ(PageReadTupleValues(plot, 1, &x), PAGE_OK);
  EXPECT_EQ(x, (std::vector<double>{2, 3, 4}));
  PageSetObjectAttribute(plot, 2307, 3);
  EXPECT_EQ(PageReadTupleValues(plot, 3, &x), PAGE_OK);
  EXPECT_EQ(x, (std::vector<double>{2, 3, 4}));
  // A range open at its end (the last row's default) reads to the column's end.
  // So does a column whose row end is the largest row.
  PageSetObjectAttribute(plot, 790, 2147483647);
  PageSetObjectAttribute(plot, 2307, 1);
  PageSetObjectAttribute(plot, 2328, 2147483647);
  EXPECT_EQ(PageReadTupleValues(plot, 1, &x), PAGE_OK);
  EXPECT_EQ(x, (std::vector<double>{2, 3, 4, 5}));
  PageSetObjectAttribute(plot, 2328, -2);
  PageSetObjectAttribute(plot, 790, 3);
  EXPECT_EQ(PageReadTupleValues(plot, 4, &x), PAGE_E_BADARG);
  // The data object's extent is the worksheet's.
  EXPECT_EQ(PageGetDataAttribute(data, 3602, 0), 5);
  // Ranges of what the plot draws.
  double lo = 0, hi = 0;
  PageSetObjectAttribute(plot, 788, 0);
  EXPECT_EQ(PageGetObjectAttribute(plot, 850, P(&lo)), PAGE_OK);
  EXPECT_EQ(PageGetObjectAttribute(plot, 851, P(&hi)), PAGE_OK);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 5);
  PAGEHANDLE tuple = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 833, 0));
  PageSetObjectAttribute(tuple, 2307, 2);
  EXPECT_EQ(PageGetObjectAttribute(tuple, 2317, P(&hi)), PAGE_OK);
  EXPECT_EQ(hi, 50);
  // The page takes the worksheet's cells over and keeps them itself.
  EXPECT_EQ(PageSetDataAttribute(data, 3592, 1), PAGE_E_BADARG);
  EXPECT_EQ(PageSetDataAttribute(data, 3592, 2), PAGE_OK);
  EXPECT_EQ(PageGetDataAttribute(data, 3584, 0), 0);
  Put(1, 0, 99);  // the worksheet no longer matters
  EXPECT_EQ(PageReadTupleValues(plot, 2, &y), PAGE_OK);
  EXPECT_EQ(y, (std::vector<double>{10, 40, 50}));
  ExpectReloadedWhole(page_);
}

LRESULT g_answer = 0;
std::vector<int> g_codes;
LRESULT Record(HWND, HWND, int code, PAGEHANDLE, PAGEVALUE) {
  g_codes.push_back(code);
  return g_answer;
}

TEST_F(PageDataTest, OwnCellsMoveByRangeAndAnnounceNewColumns) {
  HWND window = PageCreateWindow(nullptr, "Page", 0, 0, 100, 100, nullptr, 0);
  ASSERT_NE(window, nullptr);
  PAGEHANDLE page = static_cast<PAGEHANDLE>(SendMessageA(window, PM_GETPAGE, 0, 0));
  PageNotifyTarget target{window, 17, &Record, 0};
  EXPECT_EQ(SendMessageA(window, PM_SETNOTIFY, 0, reinterpret_cast<LPARAM>(&target)), PAGE_OK);
  PAGEHANDLE data = PageGetDataObject(page, 313, 0);
  GridCell cells[4]{};
  for (int i = 0; i < 4; ++i) {
    double v = i;
    std::memcpy(cells[i].bytes, &v, 8);
    cells[i].bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DOUBLE;
  }
  LONG start[2] = {0, 0}, end[2] = {1, 1};
  PageSetDataAttribute(data, 3594, P(start));
  PageSetDataAttribute(data, 3595, P(end));
  g_codes.clear();
  EXPECT_EQ(PageSetDataAttribute(data, 3600, P(cells)), PAGE_OK);
  EXPECT_EQ(g_codes, (std::vector<int>{PAGE_NOTIFY_DATA_ADDING, PAGE_NOTIFY_DATA_ADDED}));
  EXPECT_EQ(PageGetDataAttribute(data, 3589, 0), 2);
  EXPECT_EQ(PageGetDataAttribute(data, 3588, 0), 2);
  GridCell back[4]{};
  EXPECT_EQ(PageGetDataAttribute(data, 3600, P(back)), PAGE_OK);
  EXPECT_EQ(std::memcmp(back, cells, sizeof cells), 0);
  LONG badEnd[2] = {-1, 0};
  PageSetDataAttribute(data, 3595, P(badEnd));
  EXPECT_EQ(PageSetDataAttribute(data, 3600, P(cells)), PAGE_E_BADARG);
  EXPECT_TRUE(PageDestroyWindow(window));
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(PageDataTest, AStoredDateOfNoDayReadsAsAMissingValue) {
  // A column of the page's own cells: a number, a date, a number.
  GridCell cells[3]{};
  for (int i : {0, 2}) {
    double v = i + 1.0;
    std::memcpy(cells[i].bytes, &v, 8);
    cells[i].bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DOUBLE;
  }
  const WORD date[5] = {2024, 5, 6, 0, 0};
  std::memcpy(cells[1].bytes, date, sizeof date);
  cells[1].bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DATETIME;
  PAGEHANDLE data = PageGetDataObject(page_, 313, 0);
  LONG start[2] = {0, 0}, end[2] = {0, 2};
  PageSetDataAttribute(data, 3594, P(start));
  PageSetDataAttribute(data, 3595, P(end));
  ASSERT_EQ(PageSetDataAttribute(data, 3600, P(cells)), PAGE_OK);
  std::string bytes;
  ASSERT_EQ(PageSaveToBytes(page_, &bytes, 0), PAGE_OK);
  // The stored date is damaged: a thirteenth month.
  size_t at = bytes.find(std::string(reinterpret_cast<const char*>(cells[1].bytes), 16));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 2] = 13;
  PAGEHANDLE other = PageCreatePage();
  ASSERT_EQ(PageLoadFromBytes(other, bytes.data(), bytes.size()), PAGE_OK);
  PAGEHANDLE back = PageGetDataObject(other, 313, 0);
  PageSetDataAttribute(back, 3594, P(start));
  PageSetDataAttribute(back, 3595, P(end));
  GridCell read[3]{};
  EXPECT_EQ(PageGetDataAttribute(back, 3600, P(read)), PAGE_OK);
  EXPECT_EQ(std::memcmp(&read[0], &cells[0], 16), 0);
  EXPECT_EQ(GridCellType(read[1]), GRIDCELL_MISSING);
  EXPECT_EQ(std::memcmp(&read[2], &cells[2], 16), 0);
  PageDestroyPage(other);
}

}  // namespace
