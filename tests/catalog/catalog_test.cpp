/*
 * Tests the Catalog functions from the outside through GoogleTest: first the fixed tables of
 * styles, formats, type tree and texts, then the yes/no properties, then list filling, then
 * recognising the style of a plot on a page, and last the ordinal names. Table tests turn string
 * ids into text through one loader, so a missing string shows up as a plain value in a failed
 * comparison. List tests run against a small fake window whose items live in a global map that has
 * to be emptied between fills. Page tests build a real page, set plot attributes by number, read
 * the result back and destroy the page.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engines/catalog/catalog.h"
#include "platform/core/winuser.h"

namespace {

std::string Load(UINT id) {
  char text[CATALOG_TEXT_CHARS];
  return CatalogLoadString(text, id, 0) ? text : std::string("<none>");
}

TEST(CatalogTables, StyleTableHoldsEveryCombination) {
  // Fatal on mismatch, because the loops below use the constant as their bound and would otherwise
  // read past the table or skip rows.
  ASSERT_EQ(CatalogGetStyleRowCount(), CATALOG_STYLE_ROWS);
  std::map<LONG, int> byCalc;
  std::set<LONG> formats, styles;
  LONG row[5];
  for (int i = 0; i < CATALOG_STYLE_ROWS; ++i) {
    ASSERT_TRUE(CatalogGetStyleRow(i, row));
    ++byCalc[row[4]];
    formats.insert(row[1]);
    styles.insert(row[0]);
    EXPECT_NE(CatalogGetTypeNameId(row[0]), 0u) << "style " << row[0];
    EXPECT_NE(CatalogGetFormatNameId(row[1]), 0u) << "format " << row[1];
    EXPECT_GE(row[2], 0);
    EXPECT_LE(row[2], 6);
    EXPECT_GE(row[3], 0);
    EXPECT_LE(row[3], 3);
  }
  // The first index past the end must be refused; the box plot test relies on that to end its loop
  // without knowing the row count.
  EXPECT_FALSE(CatalogGetStyleRow(CATALOG_STYLE_ROWS, row));
  // Tally of rows by their fifth value. The counts add up to 30 + 251 + 36 + 28 + 13 = 358, so
  // adding or removing a row means changing one of them along with CATALOG_STYLE_ROWS.
  EXPECT_EQ(byCalc, (std::map<LONG, int>{{0, 30}, {1, 251}, {2, 36}, {3, 28}, {10, 13}}));
  // Format ids that must not occur in any row, although the tree test still expects each of them
  // to have a name.
  for (LONG f : {2, 8, 32, 33, 34, 35, 36, 37, 43, 44, 45, 46, 47, 55, 64}) EXPECT_EQ(formats.count(f), 0u) << f;
  for (LONG t : {0, 200, 400, 600, 800, 1003, 1200, 1600, 1800, 2200, 2600, 2800}) EXPECT_EQ(styles.count(t), 0u) << t;
  // Rows of a style stay together, the first ones in the table's order.
  CatalogGetStyleRow(0, row);
  EXPECT_EQ(row[0], 1602);
  // Holds the styles whose run of rows has ended. For rows 1602, 1602, 1601, 1602 the change to
  // 1601 closes 1602, and the fourth row then finds it closed and fails. The starting -1 is closed
  // as well, which does no harm as long as no style has that id.
  std::set<LONG> closed;
  LONG last = -1;
  for (int i = 0; i < CATALOG_STYLE_ROWS; ++i) {
    CatalogGetStyleRow(i, row);
    if (row[0] != last) {
      EXPECT_EQ(closed.count(row[0]), 0u) << "style " << row[0] << " split";
      closed.insert(last);
      last = row[0];
    }
  }
}

// A box plot's name says which way its boxes run: vertical boxes stand up
// with the values on y (columns as Many Y), horizontal ones lie along x
// (Many X). The style palette sends 1601 for "Vertical Box" and 1602 for
// "Horizontal Box".
TEST(CatalogTables, BoxStylesTakeTheColumnsTheirNamesSay) {
  const struct {
    LONG style;
    const char* name;
    std::set<std::string> formats;
  } cases[] = {{1601, "Vertical Box", {"Many Y", "X Many Y"}}, {1602, "Horizontal Box", {"Many X", "Y Many X"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(Load(CatalogGetTypeNameId(c.style)), c.name);
    // A set, so a format that appears in several rows of the style counts once, and the comparison
    // below fails on a missing format as well as on an extra one.
    std::set<std::string> formats;
    LONG row[5];
    for (int i = 0; CatalogGetStyleRow(i, row); ++i)
      if (row[0] == c.style) formats.insert(Load(CatalogGetFormatNameId(row[1])));
    EXPECT_EQ(formats, c.formats);
  }
}

TEST(CatalogTables, TreeNamesAndTexts) {
  int ids = 0;
  // Sweeps the whole id range and treats an id as existing when it has a name id; gaps give 0 and
  // are skipped.
  for (LONG id = 0; id <= 2805; ++id)
    if (CatalogGetTypeNameId(id)) {
      ++ids;
      LONG parent = CatalogGetTypeParent(id);
      // Limits the tree to two levels under 2000: a parent is either 2000 itself or a direct child
      // of it. For 1004 the parent is 1003, whose own parent has to be 2000. The root passes too,
      // being its own parent.
      EXPECT_TRUE(parent == 2000 || CatalogGetTypeParent(parent) == 2000) << id;
      EXPECT_NE(Load(CatalogGetTypeNameId(id)), "<none>");
    }
  EXPECT_EQ(ids, 96);
  EXPECT_EQ(CatalogGetTypeParent(1004), 1003);
  EXPECT_EQ(CatalogGetTypeParent(2000), 2000);
  // An id outside the tree gives -1, which keeps it apart from the root's answer of 2000.
  EXPECT_EQ(CatalogGetTypeParent(19), -1);
  EXPECT_EQ(Load(CatalogGetTypeNameId(2200)), "Complex Graph");
  for (LONG f = 0; f <= 68; ++f) EXPECT_NE(CatalogGetFormatNameId(f), 0u) << f;
  EXPECT_EQ(CatalogGetFormatNameId(69), 0u);
  for (LONG c = 0; c <= 11; ++c) EXPECT_NE(Load(CatalogGetSymbolCalcNameId(c)), "<none>");
  for (LONG c = 0; c <= 17; ++c) EXPECT_NE(Load(CatalogGetErrorBarCalcNameId(c)), "<none>");
  for (LONG u = 0; u <= 8; ++u) EXPECT_NE(Load(CatalogGetAngularUnitsNameId(u)), "<none>");
  EXPECT_EQ(CatalogGetAngularUnitsNameId(9), 0u);
  EXPECT_EQ(CatalogGetSymbolCalcNameId(12), 0u);
  EXPECT_EQ(CatalogGetErrorBarCalcNameId(-1), 0u);
  EXPECT_EQ(Load(CatalogGetFormatNameId(3)), "XY Pair");
  EXPECT_EQ(Load(CatalogGetFormatDescriptionId(3)), "Columns: X, Y.");
  EXPECT_EQ(Load(CatalogGetTypeDescriptionId(1000)), "Graphs of the kind 3D scatter plot.");
  EXPECT_EQ(Load(CatalogGetTypeDescriptionId(1)), "A simple scatter graph.");
  EXPECT_EQ(Load(0), "<none>");
  EXPECT_FALSE(CatalogLoadString(nullptr, CatalogGetFormatNameId(3), 0));
  // The default end angle is one full turn in the chosen units: 2π for radians here, 400 for
  // gradians below.
  EXPECT_DOUBLE_EQ(CatalogGetDefaultEndAngle(1), 6.283185307179586);
  EXPECT_EQ(CatalogGetDefaultStartAngle(0), 0);
  EXPECT_EQ(CatalogGetDefaultEndAngle(2), 400);

  // Wizard pages and pictures (known by name until they are drawn).
  for (LONG page = 1; page <= 6; ++page) {
    EXPECT_NE(Load(CatalogGetPageTitleId(page)), "<none>") << page;
    EXPECT_NE(CatalogGetPageLayout(page), 0) << page;
    // The temporary string built for the expected name lives until the comparison has finished, so
    // taking c_str() from it is valid here.
    EXPECT_STREQ(CatalogGetPictureName(CatalogGetPagePictureId(page)), ("page-" + std::to_string(page)).c_str());
  }
  EXPECT_EQ(CatalogGetPageTitleId(7), 0u);
  EXPECT_EQ(CatalogGetPageThirdPromptId(1), 0u);
  EXPECT_STREQ(CatalogGetPictureName(CatalogGetTypePictureId(1001)), "type-1001");
  EXPECT_EQ(CatalogGetPictureName(12345), nullptr);
  char role[32];
  // Columns count from 1, so in format 3 (X, Y) column 2 is Y. The result is the length of the
  // text written, 1 for "Y" and 7 for "Y Error" further down, and 0 when the format has no such
  // column.
  EXPECT_EQ(CatalogGetColumnRoleName(2, 1, 3, role, sizeof role), 1);
  EXPECT_STREQ(role, "Y");
  EXPECT_GT(CatalogGetColumnRoleName(3, 2, 5, role, sizeof role), 0);
  EXPECT_STREQ(role, "Y 2") << "the last role repeats, numbered";
  EXPECT_GT(CatalogGetColumnRoleName(3, 2, 4, role, sizeof role), 0);
  EXPECT_STREQ(role, "X 2") << "pairs repeat as a group";
  // With X standing once in front, the columns run X, Y, Y Error, Y 2, Y Error 2, which makes the
  // fifth one the second error column.
  EXPECT_GT(CatalogGetColumnRoleName(5, 2, 18, role, sizeof role), 0);
  EXPECT_STREQ(role, "Y Error 2") << "after a leading X";
  EXPECT_EQ(CatalogGetColumnRoleName(3, 1, 3, role, sizeof role), 0) << "past the format's columns";
  // Role names of more than one word.
  EXPECT_EQ(Load(CatalogGetFormatNameId(23)), "XY Pairs with Both Errors");
  EXPECT_EQ(Load(CatalogGetFormatDescriptionId(23)), "Columns: X, Y, X Error, Y Error.");
  EXPECT_EQ(CatalogGetColumnRoleName(4, 10, 23, role, sizeof role), 7);
  EXPECT_STREQ(role, "Y Error");
  EXPECT_EQ(CatalogGetFormatMinColumns(27), 3);
  EXPECT_EQ(CatalogGetFormatMaxColumns(4), 64);
}

TEST(CatalogTables, PropertiesOfStylesAndFormats) {
  struct {
    const char* what;
    // The predicates share one signature so that a single loop can run them all. They are checked
    // only for zero or nonzero, so a function may return any nonzero value for yes.
    BOOL (*test)(LONG);
    std::vector<LONG> yes, no;
  } cases[] = {
      {"3D", CatalogIs3DStyle, {1000, 1001, 1004, 1006}, {1, 1201, 1801}},
      {"polar", CatalogIsPolarStyle, {1801, 1803}, {1, 2601}},
      {"ternary", CatalogIsTernaryStyle, {2601}, {1801}},
      {"bar", CatalogIsBarStyle, {601, 805}, {1, 1004}},
      {"type 1200", CatalogIsStyleOfType1200, {1201, 1202}, {1200, 1}},
      {"type 1400", CatalogIsStyleOfType1400, {1400}, {1601}},
      {"type 1600", CatalogIsStyleOfType1600, {1601, 1602}, {1600}},
      {"type 1003", CatalogIsStyleOfType1003, {1004, 1005}, {1003, 1000}},
      {"error bars", CatalogIsErrorBarStyle, {5, 9, 10, 15, 603, 1601}, {1, 2, 11, 2801}},
      {"single curve", CatalogIsSingleCurveStyle, {1, 201, 601}, {2, 202}},
      {"single symbol", CatalogIsSingleSymbolStyle, {1601, 1400}, {1}},
      {"x-y", CatalogIsXYStyle, {1, 2000, 2805}, {601, 1001}},
      {"grid", CatalogStyleShowsGrid, {1001}, {1000}},
      {"graph type", CatalogIsGraphType, {0, 1400, 2000, 2201}, {1, 1004}},
      {"own style", CatalogTypeIsOwnStyle, {1400, 2400, 2000, 1000, 1001, 1002, 1006}, {0, 1, 1003, 1004}},
      {"has styles", CatalogTypeHasStyles, {0, 1003, 2600}, {1400, 1, 99}},
      {"error column format", CatalogIsErrorColumnFormat, {15, 23}, {3, 56, 66}},
      {"flag 88", CatalogFormatFlag88, {1, 13}, {0, 3}},
      {"flag 92", CatalogFormatFlag92, {0, 6}, {1, 3}},
  };
  for (auto& c : cases) {
    for (LONG v : c.yes) EXPECT_TRUE(c.test(v)) << c.what << " " << v;
    for (LONG v : c.no) EXPECT_FALSE(c.test(v)) << c.what << " " << v;
  }
  EXPECT_TRUE(CatalogStylesCompatible(1, 2));
  EXPECT_TRUE(CatalogStylesCompatible(2000, 1801));
  EXPECT_TRUE(CatalogStylesCompatible(1, 201)) << "x-y styles mix";
  EXPECT_FALSE(CatalogStylesCompatible(1, 1001));
  // 99 is not a known type, and an unknown id must not count as compatible with anything tried
  // here.
  EXPECT_FALSE(CatalogStylesCompatible(1, 99));
  EXPECT_TRUE(CatalogAllowsMorePlots(1, 3));
  EXPECT_FALSE(CatalogAllowsMorePlots(1400, 9));
  EXPECT_TRUE(CatalogAllowsMorePlots(1000, 7)) << "3-D scatter plots share a graph";
  EXPECT_FALSE(CatalogAllowsMorePlots(2203, 40));
  EXPECT_FALSE(CatalogAllowsMorePlots(1, 99));
}

// A list box and a combo box enough for the catalogue: items and item data.
struct Items {
  // texts and data run in parallel: entry i of one belongs to entry i of the other, so they have
  // to grow together.
  std::vector<std::string> texts;
  std::vector<LPARAM> data;
  // Index of the selected item, with -1 for no selection, as real list controls report it.
  LRESULT selected = -1;
};
// Keyed by window and filled on demand: the first message a window receives creates its entry,
// even while the window is still being created.
std::map<HWND, Items> g_items;

// List box and combo box messages have different numbers, so one window can play both controls and
// the same handle serves all the fill and select functions.
LRESULT FakeListProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  Items& it = g_items[hwnd];
  switch (msg) {
    case LB_ADDSTRING:
    case CB_ADDSTRING:
      it.texts.push_back(reinterpret_cast<const char*>(l));
      // Adds a zero data slot with each text, so that the set-data message that follows finds its
      // index; at() would throw for an index without a slot.
      it.data.push_back(0);
      return static_cast<LRESULT>(it.texts.size() - 1);
    case LB_SETITEMDATA:
    case CB_SETITEMDATA: it.data.at(w) = l; return 0;
    case LB_GETITEMDATA:
    case CB_GETITEMDATA: return it.data.at(w);
    case LB_GETCOUNT:
    case CB_GETCOUNT: return static_cast<LRESULT>(it.texts.size());
    case LB_SETCURSEL:
    case CB_SETCURSEL: it.selected = static_cast<LRESULT>(w); return it.selected;
    // Creation messages have to reach the default procedure, or CreateWindowExA would fail. Other
    // list messages end here too and leave the stored items alone.
    default: return DefWindowProcA(hwnd, msg, w, l);
  }
}

TEST(CatalogLists, FillAndSelect) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = FakeListProc;
  wc.lpszClassName = "CatalogTestList";
  RegisterClassA(&wc);
  HWND list = CreateWindowExA(0, "CatalogTestList", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  int types = CatalogFillTypeList(list, 600);
  EXPECT_GT(types, 10);
  EXPECT_EQ(g_items[list].data[static_cast<size_t>(g_items[list].selected)], 600);
  EXPECT_GE(CatalogAddTypeToList(list, 2400), 0);
  EXPECT_EQ(CatalogAddTypeToList(list, 19), -1);
  // The fill used indexes 0 to types - 1, so the type added afterwards sits at index types. The
  // search goes by item data, not by text.
  EXPECT_EQ(CatalogSelectListItem(list, 2400), types);
  EXPECT_EQ(CatalogSelectListItem(list, 77), -1);
  // Starts the next fill from an empty list, since its count and positions are checked from index
  // 0.
  g_items[list] = Items{};
  EXPECT_EQ(CatalogFillStyleList(list, 600, 603), 5);
  EXPECT_EQ(g_items[list].texts[2], Load(CatalogGetTypeNameId(603)));
  g_items[list] = Items{};
  EXPECT_EQ(CatalogFillFormatList(list, 9, 1), 4);
  // The order matters as well as the content: the vectors are compared element by element.
  EXPECT_EQ(g_items[list].data, (std::vector<LPARAM>{22, 19, 17, 15}));
  g_items[list] = Items{};
  EXPECT_EQ(CatalogAddComboItem(list, CatalogGetAngularUnitsNameId(2), 2), 0);
  // String id 0 means no text, so nothing is added and the result is -1; the item with data 2
  // stays alone at index 0.
  EXPECT_EQ(CatalogAddComboItem(list, 0, 2), -1);
  EXPECT_EQ(CatalogSelectComboItem(list, 2), 0);
  DestroyWindow(list);
  // Has to follow DestroyWindow, whose messages still pass through FakeListProc and would create
  // the entry again.
  g_items.clear();
}

TEST(CatalogPlots, StyleFormatAndColumnsOfAPagePlot) {
  PAGEHANDLE page = PageCreatePage();
  // Packs 2 into the high word and 1 into the low word, giving 0x20001. The graph and plot are
  // fetched from the page only after this.
  PageSetPageAttribute(page, 277, (2 << 16) | 1);
  PAGEHANDLE graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
  PAGEHANDLE plot = static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, 587, 0));
  PageSetObjectAttribute(plot, 832, 602);
  PageSetObjectAttribute(plot, 2309, 4);
  PageSetObjectAttribute(plot, 2312, 0);
  // Switches the tuple to dimension 2, so the 2312 written before belongs to the earlier dimension
  // and the one written after to this one. Reordering these lines would change which columns the
  // plot uses.
  PageSetObjectAttribute(plot, 2307, 2);
  PageSetObjectAttribute(plot, 2312, 1);
  PageSetObjectAttribute(plot, 2315, 3);
  EXPECT_EQ(CatalogGetPlotStyle(plot), 602);
  EXPECT_EQ(CatalogGetPlotFormat(plot), 4);
  LONG columns[8];
  EXPECT_EQ(CatalogGetPlotColumns(plot, 4, 602, columns, 8), 4);
  EXPECT_EQ(std::vector<LONG>(columns, columns + 4), (std::vector<LONG>{0, 1, 2, 3}));
  // Setting an attribute returns its previous value, so the 2 shows that reading the columns put
  // the selected dimension back. The call itself leaves dimension 1 selected for the checks that
  // follow.
  EXPECT_EQ(PageSetObjectAttribute(plot, 2307, 1), 2) << "the tuple's dimension is left as found";
  // The result is the number of columns written, not the four the plot has, so a caller can use it
  // directly as a loop bound.
  EXPECT_EQ(CatalogGetPlotColumns(plot, 4, 602, columns, 2), 2) << "cut to the array";
  EXPECT_EQ(CatalogDescribePlotForGallery(4, 602, plot), 4);
  EXPECT_EQ(CatalogAdjustPlotColumns(plot, columns, 4, 1, 3), 2);
  // An engine style that names no wizard style: the first style of the plot type.
  PageSetObjectAttribute(plot, 832, 14);
  EXPECT_EQ(CatalogGetPlotStyle(plot), 601);
  // A null plot handle gives the root type 2000 and not an error value, unlike the format lookup,
  // which answers -1 for a handle that is no plot.
  EXPECT_EQ(CatalogGetPlotStyle(0), 2000);
  // The 3-D types without styles are recognised on a page.
  struct ThreeD { LONG plotType, engineStyle, style; };
  for (ThreeD t : {ThreeD{5, 1, 1000}, ThreeD{6, 1, 1001}, ThreeD{11, 10, 1006}}) {
    PageSetObjectAttribute(plot, 769, t.plotType);
    PageSetObjectAttribute(plot, 832, t.engineStyle);
    EXPECT_EQ(CatalogGetPlotStyle(plot), t.style) << t.plotType;
  }
  EXPECT_EQ(CatalogGetPlotFormat(page), -1);
  PageDestroyPage(page);
}

// Scatter, line and line & scatter plots are one engine type and style; the
// line, its shape and the symbols they show tell them apart.
TEST(CatalogPlots, LinesAndSymbolsTellScatterFromLinePlots) {
  PAGEHANDLE page = PageCreatePage();
  PageSetPageAttribute(page, 277, (2 << 16) | 1);
  PAGEHANDLE graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
  PAGEHANDLE plot = static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, 587, 0));
  // The expected ids below, such as 1 and 201, are single-curve styles, so the cases only make
  // sense if the new plot has one curve.
  ASSERT_EQ(PageGetObjectAttribute(plot, 844, 0), 1) << "one curve";
  struct Case {
    // A repeat of 1 counts as nothing drawn, while 2 and the large values count as drawn. Line
    // repeat 2 with symbol repeat 1 gives 201, a line alone; swapping the two gives 1, symbols
    // alone. The shape then picks the variant, as with 1 for 401 and 4 for 407.
    LONG plotType, lineType, lineRepeat, symbolRepeat, shape, style;
  };
  const Case cases[] = {
      {1, 1, 1, 2, 0, 1},         // symbols alone: Simple Scatter
      {1, 2, 2, 1, 1, 201},       // a straight line alone
      {1, 2, 0xF400, 1, 6, 203},  // a spline curve
      {1, 2, 2, 2, 1, 401},       // straight line and symbols
      {1, 2, 2, 0xF200, 4, 407},  // vertical steps and symbols
      {1, 2, 1, 2, 1, 1},         // a line type without a repeat draws none
      {9, 1, 1, 2, 0, 1801},      // polar
      {9, 2, 2, 1, 1, 1802},
      {9, 2, 2, 2, 1, 1803},
      {12, 2, 2, 1, 1, 2602},     // ternary
      {12, 2, 2, 2, 1, 2603},
  };
  // One plot serves all cases, so each round writes all six attributes; leaving one out would let
  // the previous case's value decide the result.
  for (const Case& c : cases) {
    PageSetObjectAttribute(plot, 769, c.plotType);
    // Plot type 1 goes with engine style 2 here, while the polar and ternary types use 1.
    PageSetObjectAttribute(plot, 832, c.plotType == 1 ? 2 : 1);
    PageSetObjectAttribute(plot, 1538, c.lineType);
    PageSetObjectAttribute(plot, 1554, c.lineRepeat);
    PageSetObjectAttribute(plot, 1796, c.symbolRepeat);
    PageSetObjectAttribute(plot, 792, c.shape);
    EXPECT_EQ(CatalogGetPlotStyle(plot), c.style) << c.plotType << " " << c.lineType << " " << c.symbolRepeat;
  }
  PageDestroyPage(page);
}

TEST(CatalogOrdinals, EveryOrdinalNamesItsFunction) {
  // Checks only that these ordinals have some name; the exact spelling is compared for 89 and 40
  // alone, and 46 stands for a number without a function, which must give null.
  for (int o : {6, 9, 10, 11, 20, 33, 34, 35, 41, 42, 44, 56, 59, 63, 64, 65, 66, 67, 69, 70, 73, 80, 81, 82, 83, 88,
                89, 90, 91, 92})
    EXPECT_NE(CatalogOrdinalName(o), nullptr) << o;
  EXPECT_STREQ(CatalogOrdinalName(89), "CatalogStyleShowsGrid");
  EXPECT_STREQ(CatalogOrdinalName(40), "CatalogLoadPicture");
  EXPECT_EQ(CatalogOrdinalName(46), nullptr);
}

}  // namespace
