// The graph page objects of automation on a real page: the GraphItem's
// pages, the collections of graphs, plots and page objects with Item, Add,
// Remove and their enumerator, any attribute by number, and the item's
// selection and current-object members.
#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "../automation/automation_fixture.h"
#include "automation/AutoGraph.h"
#include "automation/AutoGraphAttributes.h"
#include "engines/catalog/catalog.h"
#include "engines/page/page.h"
#include "engines/page/page_draw.h"
#include "platform/core/uidriver.h"
#include "graph/KPageRecording.h"
#include "graph/KRQVPageClientItemView.h"
#include "macro/KMacroDocItem.h"
#include "macro/MacroRun.h"
#include "recorder/CRecorder.h"

namespace {

// Dispatch ids of the graph objects and their collections.
enum : DISPID {
  kName = 1, kColor = 2, kParent = 3, kTop = 5, kLeft = 6, kWidth = 7, kHeight = 8, kChildObjects = 9,
  kNameObject = 10, kObjectType = 11, kOwner = 12, kSetAttribute = 501, kGetAttribute = 502,
  kCount = 2, kNewEnum = -4, kItem = 5, kAdd = 6, kRemove = 7,
  kGraphs = 1001, kCurrentPageObject = 1501, kPlots = 1002, kAutoLegend = 1003, kSymbols = 1005,
  kGraphPages = 2001, kSelect = 2507, kSetSelected = 2508, kSetCurrent = 2509, kClose = 504,
};

constexpr const char* kOnlyTypes = "Only VT_EMPTY, VT_BSTR, VT_I2 and VT_I4 variants allowed";

VARIANT Points(const std::vector<LONG>& values) {
  std::vector<VARIANT> v;
  for (LONG x : values) v.push_back(L(x));
  return Array1(v);
}

// Replaces what a variable holds.
void Assign(Var& to, Var&& from) {
  VariantClear(&to);
  static_cast<VARIANT&>(to) = std::exchange(static_cast<VARIANT&>(from), VARIANT{});
}

VARIANT ByRef(VARIANT* target) {
  VARIANT v{};
  v.vt = VT_BYREF | VT_VARIANT;
  v.pvarVal = target;
  return v;
}

class AutoGraph : public Automation {
 protected:
  void SetUp() override {
    Automation::SetUp();
    pages_ = std::make_unique<ItemTemplates>(true, false, pageView_);
    doc_ = NewNotebook();
    Assign(items_, Items(doc_));
    Assign(item_, Get(items_.Disp(), 6, {L(NBE_GRAPH_PAGE)}));
    ASSERT_NE(item_.Disp(), nullptr);
    Var pages = Get(item_.Disp(), kGraphPages);
    ASSERT_NE(pages.Disp(), nullptr);
    Assign(page_, Get(pages.Disp(), kItem, {L(0)}));
    ASSERT_NE(page_.Disp(), nullptr);
    handle_ = PageView() ? PageView()->GetPage() : 0;
  }
  void TearDown() override {
    Assign(page_, Var());
    Assign(item_, Var());
    Assign(items_, Var());
    CloseDoc(doc_);
    pages_.reset();
    Automation::TearDown();
  }

  KPageClientItemView* PageView() {
    for (KItem* item : doc_->GetItems())
      if (auto* p = dynamic_cast<KPageClientItem*>(item)) return dynamic_cast<KPageClientItemView*>(p->GetView());
    return nullptr;
  }
  // Saves a recorded text as a macro of the notebook and runs it.
  ::testing::AssertionResult PlayBack(const std::string& text, const char* name) {
    if (!SaveRecordedMacroText(text, false, doc_, name)) return ::testing::AssertionFailure() << "not saved";
    MacroRunOptions options;
    options.application = application_;
    options.typeLibraryFolder = std::filesystem::path(VENNORA_TYPELIB_FILE).parent_path().string();
    if (!RunMacroEntry(doc_->FindEntry(name), doc_, options))
      return ::testing::AssertionFailure() << LastMacroRunMessage() << "\n" << text;
    return ::testing::AssertionSuccess();
  }
  // The first rows and columns of the notebook's worksheet hold the values
  // given; false without a worksheet.
  bool FillWorksheet(LONG rows, LONG columns, const std::function<double(LONG row, LONG column)>& value) {
    KDataTable* table = nullptr;
    for (KItem* item : doc_->GetItems())
      if (auto* sheet = dynamic_cast<KDWDocItem*>(item))
        if (auto* view = dynamic_cast<KDWItemView*>(sheet->GetView())) table = view->GetDataTable();
    if (!table) return false;
    for (LONG r = 0; r < rows; ++r)
      for (LONG col = 0; col < columns; ++col) {
        KCellValue cell;
        cell.SetNumber(value(r, col));
        table->PutCells(r, col, &cell, 1);
      }
    return true;
  }
  Var Children() { return Get(page_.Disp(), kChildObjects); }
  // A new graph on the page, through the page's ChildObjects.
  Var AddGraph() {
    Var children = Children();
    return Get(children.Disp(), kAdd, {L(PAGE_KIND_GRAPH), L(1), L(1), L(1)});
  }
  PAGEHANDLE SendPageMessageTo(UINT message, WPARAM wParam, LPARAM lParam) {
    return static_cast<PAGEHANDLE>(SendMessageA(PageView()->GetPageWindow(), message, wParam, lParam));
  }
  static PAGEHANDLE HandleOf(IDispatch* object) {
    auto* o = dynamic_cast<KAutoGraphObject*>(object);
    return o ? o->Handle() : 0;
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  CRuntimeClass* pageView_ = nullptr;  // the base page view
  std::unique_ptr<ItemTemplates> pages_;
  KNotebookDoc* doc_ = nullptr;
  Var items_, item_, page_;
  PAGEHANDLE handle_ = 0;
};

// The page's ChildObjects makes graphs, texts, lines and solids with the
// arguments given, and nothing for kinds it does not make or a text without
// its text; graphs make plots only.
TEST_F(AutoGraph, AddMakesThePageObjectsAskedFor) {
  ASSERT_NE(handle_, 0u);
  EXPECT_EQ(Get(page_.Disp(), kObjectType).lVal, PAGE_KIND_PAGE);
  Var children = Children();
  const LONG before = Get(children.Disp(), kCount).lVal;

  Var solid = Get(children.Disp(), kAdd, {L(PAGE_KIND_SOLID), Points({-100, 200, 300, -400}), L(7)});
  ASSERT_NE(solid.Disp(), nullptr);
  EXPECT_EQ(Get(solid.Disp(), kObjectType).lVal, PAGE_KIND_SOLID);
  EXPECT_EQ(PageGetObjectAttribute(HandleOf(solid.Disp()), 3, 0), 1);  // any shape but 2 is a box
  EXPECT_EQ(Get(solid.Disp(), kLeft).lVal, -100);
  EXPECT_EQ(Get(solid.Disp(), kWidth).lVal, 400);
  EXPECT_EQ(Get(solid.Disp(), kHeight).lVal, 600);

  Var line = Get(children.Disp(), kAdd, {L(PAGE_KIND_LINE), Points({1, 2, 30, -40})});
  ASSERT_NE(line.Disp(), nullptr);
  LONG end[2] = {};
  PageGetObjectAttribute(HandleOf(line.Disp()), 1548, reinterpret_cast<PAGEVALUE>(end));
  EXPECT_EQ(end[0], 30);
  EXPECT_EQ(end[1], -40);

  Var text = Get(children.Disp(), kAdd, {L(PAGE_KIND_TEXT), T("Hello"), Points({5, -6})});
  ASSERT_NE(text.Disp(), nullptr);
  EXPECT_EQ(Get(text.Disp(), kNameObject).Disp(), nullptr);
  {
    // The words are the text's own, and it is found where it stands: from
    // the point given, right and down.
    const PAGEHANDLE added = HandleOf(text.Disp());
    char words[64] = {};
    PageGetTextAttribute(added, 1280, words, sizeof words);
    EXPECT_STREQ(words, "Hello");
    EXPECT_EQ(PageHitTest(handle_, 5 + 20, -6 - 20), added);
    EXPECT_NE(PageHitTest(handle_, 5 - 20, -6 + 20), added);
  }
  EXPECT_EQ(Get(children.Disp(), kAdd, {L(PAGE_KIND_TEXT)}).Disp(), nullptr);
  EXPECT_EQ(Get(children.Disp(), kAdd, {L(PAGE_KIND_PLOT), L(1), L(1)}).Disp(), nullptr);
  EXPECT_EQ(Get(children.Disp(), kCount).lVal, before + 3);

  Var graph = AddGraph();
  ASSERT_NE(graph.Disp(), nullptr);
  EXPECT_EQ(Get(graph.Disp(), kObjectType).lVal, PAGE_KIND_GRAPH);
  Var graphs = Get(page_.Disp(), kGraphs);
  EXPECT_EQ(Get(graphs.Disp(), kCount).lVal, 1);
  // Plots and ChildObjects of a graph are one collection.
  Var plots = Get(graph.Disp(), kPlots);
  Var again = Get(graph.Disp(), kChildObjects);
  EXPECT_EQ(plots.Disp(), again.Disp());
  const LONG plotCount = Get(plots.Disp(), kCount).lVal;
  EXPECT_EQ(Get(plots.Disp(), kAdd, {L(PAGE_KIND_GRAPH)}).Disp(), nullptr);
  Var plot = Get(plots.Disp(), kAdd, {L(PAGE_KIND_PLOT), L(1), L(1)});
  ASSERT_NE(plot.Disp(), nullptr);
  EXPECT_EQ(Get(plots.Disp(), kCount).lVal, plotCount + 1);
  Var symbols = Get(plot.Disp(), kSymbols);
  ASSERT_NE(symbols.Disp(), nullptr);
  EXPECT_EQ(Get(graph.Disp(), kAutoLegend).Disp(), nullptr);
  // The owner of a plot is its graph.
  Var owner = Get(plot.Disp(), kOwner);
  EXPECT_EQ(HandleOf(owner.Disp()), HandleOf(graph.Disp()));
}

// Item by index and by exact name, the collection itself without an index,
// two objects for one page object, Remove, and the indexes refused.
TEST_F(AutoGraph, ItemAndRemoveFindObjectsByIndexAndName) {
  Var first = AddGraph();
  Var second = AddGraph();
  Put(second.Disp(), kName, T("Second"));
  Var graphs = Get(page_.Disp(), kGraphs);
  ASSERT_EQ(Get(graphs.Disp(), kCount).lVal, 2);
  EXPECT_EQ(Get(graphs.Disp(), kItem, {L(2)}).Disp(), nullptr);
  EXPECT_EQ(HandleOf(Get(graphs.Disp(), kItem, {T("Second")}).Disp()), HandleOf(second.Disp()));
  EXPECT_EQ(Get(graphs.Disp(), kItem, {T("second")}).Disp(), nullptr);
  Var self = Get(graphs.Disp(), kItem, {E()});
  EXPECT_EQ(self.Disp(), graphs.Disp());

  Var a = Get(graphs.Disp(), kItem, {L(0)});
  Var b = Get(graphs.Disp(), kItem, {L(0)});
  ASSERT_NE(a.Disp(), nullptr);
  EXPECT_NE(a.Disp(), b.Disp());
  EXPECT_EQ(HandleOf(a.Disp()), HandleOf(first.Disp()));
  Assign(a, Var());
  Put(b.Disp(), kColor, L(0x0000FF));
  EXPECT_EQ(Get(b.Disp(), kColor).lVal, 0x0000FF);

  ExpectFailure(graphs.Disp(), kRemove, {}, kOnlyTypes);
  ExpectFailure(graphs.Disp(), kItem, {D(1.5)}, kOnlyTypes);
  Get(graphs.Disp(), kRemove, {T("Second")});
  EXPECT_EQ(Get(graphs.Disp(), kCount).lVal, 1);
  EXPECT_EQ(PageGetObjectKind(HandleOf(second.Disp())), PAGE_KIND_NONE);
  // The other graph stays.
  EXPECT_EQ(PageGetObjectKind(HandleOf(first.Disp())), PAGE_KIND_GRAPH);
}

// The enumerator: Next of several without a count pointer is refused,
// Skip past the end stops at the count, a clone moves on its own.
TEST_F(AutoGraph, EnumeratorWalksTheCollection) {
  AddGraph();
  AddGraph();
  Var graphs = Get(page_.Disp(), kGraphs);
  Var unknown = Get(graphs.Disp(), kNewEnum);
  ASSERT_EQ(unknown.vt, VT_UNKNOWN);
  IEnumVARIANT* e = nullptr;
  ASSERT_EQ(unknown.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
  VARIANT got[3] = {};
  EXPECT_EQ(e->Next(3, got, nullptr), E_INVALIDARG);
  ULONG fetched = 0;
  EXPECT_EQ(e->Next(1, got, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  VariantClear(&got[0]);
  IEnumVARIANT* clone = nullptr;
  ASSERT_EQ(e->Clone(&clone), S_OK);
  EXPECT_EQ(e->Skip(5), S_FALSE);
  EXPECT_EQ(e->Next(1, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(clone->Next(3, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  VariantClear(&got[0]);
  clone->Release();
  e->Release();
}

// Attributes by number: the attribute must be a number that is not 0,
// rectangles take four values, integers come back as the result with the
// variable untouched, texts and rectangles through the variable; Width
// and Height change one side only.
TEST_F(AutoGraph, AttributesPassByTheirTypes) {
  Var children = Children();
  Var solid = Get(children.Disp(), kAdd, {L(PAGE_KIND_SOLID), Points({0, 1000, 2000, 0}), L(1)});
  ASSERT_NE(solid.Disp(), nullptr);
  const char* attribute = "Can't convert parameter to graphic attribute";
  ExpectFailure(solid.Disp(), kSetAttribute, {}, attribute);
  ExpectFailure(solid.Disp(), kSetAttribute, {L(0), L(1)}, attribute);
  Var r;
  Outcome o = Call(solid.Disp(), kSetAttribute, DISPATCH_METHOD, {T("abc"), L(1)}, &r);
  EXPECT_EQ(o.hr, DISP_E_TYPEMISMATCH);
  ExpectFailure(solid.Disp(), kSetAttribute, {L(11), Points({1, 2, 3, 4, 5, 6})}, "Rectangle argument requires 4 values");
  ExpectFailure(solid.Disp(), kSetAttribute, {L(11), Array1({L(1), L(2), L(3)})},
                "Can't convert parameter. Even number of values required.");
  ExpectFailure(solid.Disp(), kSetAttribute, {L(29), L(1)}, "This attribute is not yet supported.");
  ExpectFailure(solid.Disp(), kSetAttribute, {L(99999), L(1)}, "This attribute is not yet supported.");

  EXPECT_EQ(Get(solid.Disp(), kSetAttribute, {L(4), L(0x00FF00)}).lVal, PAGE_OK);
  Var value;
  value.vt = VT_I4;
  value.lVal = 77;
  EXPECT_EQ(Get(solid.Disp(), kGetAttribute, {L(4), ByRef(&value)}).lVal, 0x00FF00);
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 77);

  EXPECT_EQ(Get(solid.Disp(), kSetAttribute, {L(22), T("Box")}).lVal, PAGE_OK);
  EXPECT_EQ(Get(solid.Disp(), kName).Text(), "Box");
  Var name;
  EXPECT_EQ(Get(solid.Disp(), kGetAttribute, {L(22), ByRef(&name)}).lVal, PAGE_OK);
  EXPECT_EQ(name.Text(), "Box");

  EXPECT_EQ(Get(solid.Disp(), kSetAttribute, {L(11), Points({10, 500, 110, 100})}).lVal, PAGE_OK);
  Var box;
  Get(solid.Disp(), kGetAttribute, {L(11), ByRef(&box)});
  ASSERT_EQ(box.vt, VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(static_cast<const VARIANT*>(box.parray->pvData)[2].lVal, 110);

  Put(solid.Disp(), kWidth, L(50));
  EXPECT_EQ(Get(solid.Disp(), kWidth).lVal, 50);
  EXPECT_EQ(Get(solid.Disp(), kHeight).lVal, 400);
  Put(solid.Disp(), kHeight, L(70));
  EXPECT_EQ(Get(solid.Disp(), kWidth).lVal, 50);
  EXPECT_EQ(Get(solid.Disp(), kHeight).lVal, 70);
  EXPECT_EQ(Get(solid.Disp(), kTop).lVal, 500);
}

// The texts for attributes automation cannot pass, by the engine's type,
// and for a double or rectangle the engine does not give; a text or a
// pair answers the engine's status.
TEST(GraphAttributes, FailuresByTypeAndByTheEnginesAnswer) {
  const auto failure = [](const std::function<void()>& f) -> std::string {
    try {
      f();
    } catch (const platform::DispatchError& e) {
      return e.description;
    }
    return "";
  };
  constexpr const char* kNotSupported = "This attribute is not yet supported.";
  constexpr const char* kUnknownType = "Unknown attribute type.";
  const struct {
    int type;
    const char* error;
  } types[] = {
      {PAGE_TYPE_INT, ""},           {PAGE_TYPE_COLOR, ""},          {PAGE_TYPE_OPTIONS, ""},
      {PAGE_TYPE_HANDLE, ""},        {PAGE_TYPE_DOUBLE, ""},         {PAGE_TYPE_RECT, ""},
      {PAGE_TYPE_TEXT, ""},          {PAGE_TYPE_PAIR, ""},           {PAGE_TYPE_ACTION, ""},
      {PAGE_TYPE_UNKNOWN, kNotSupported}, {PAGE_TYPE_POINTER, kNotSupported}, {PAGE_TYPE_GUID, kNotSupported},
      {PAGE_TYPE_GUID + 1, kUnknownType}, {99, kUnknownType},     {-1, kUnknownType},
  };
  for (const auto& c : types)
    EXPECT_EQ(failure([&] { graph_attributes::RequirePassable(graph_attributes::FormOfType(c.type)); }), c.error)
        << c.type;

  constexpr LONG kAxisMin = 1030, kRect = 11, kName = 22, kHitTest = 12;
  const struct {
    LONG id;
    LONG status;
    const char* error;
  } reads[] = {
      {kAxisMin, PAGE_OK, ""},
      {kAxisMin, PAGE_E_BADARG, "Unexpected size or number of doubles being returned."},
      {kRect, PAGE_OK, ""},
      {kRect, PAGE_E_TYPE, "Unexpected size or number of rects being returned."},
      {kName, PAGE_E_BADARG, ""},
      {kHitTest, PAGE_E_BADARG, ""},
  };
  for (const auto& c : reads) {
    VARIANT target{};
    VARIANT byRef = ByRef(&target);
    VARIANT* args[] = {&byRef};
    platform::DispatchCall call;
    call.args = platform::DispatchArgs(args, 1);
    LONG answer = 0;
    EXPECT_EQ(failure([&] {
                answer = graph_attributes::GetValue(c.id, call, 0, [&](LONG, PAGEVALUE) { return c.status; });
              }),
              c.error)
        << c.id << " " << c.status;
    if (!*c.error) {
      EXPECT_EQ(answer, c.status) << c.id;
    }
    VariantClear(&target);
  }
}

// CurrentPageObject needs a kind and a current object of it; the item's
// Select takes 0, 3 or 5 arguments; SetCurrentObjectAttribute takes only
// its commands and needs a current object of the command's kind.
TEST_F(AutoGraph, CurrentAndSelectedObjectsOfTheItem) {
  ExpectFailure(page_.Disp(), kCurrentPageObject, {}, "Invalid or missing object type.");
  ExpectFailure(page_.Disp(), kCurrentPageObject, {L(PAGE_KIND_GRAPH)}, "Invalid or missing object.");
  ExpectFailure(item_.Disp(), kSetCurrent, {L(513), L(4), L(255)},
                "There is no current object of the proper type for this command");
  ExpectFailure(item_.Disp(), kSetCurrent, {L(1000), L(4), L(255)}, "Object command (argument #1) is not supported.");

  Var graph = AddGraph();
  Var current = Get(page_.Disp(), kCurrentPageObject, {L(PAGE_KIND_GRAPH)});
  EXPECT_EQ(HandleOf(current.Disp()), HandleOf(graph.Disp()));
  EXPECT_EQ(Get(item_.Disp(), kSetCurrent, {L(513), L(528), L(0x123456)}).lVal, PAGE_OK);
  EXPECT_EQ(PageGetObjectAttribute(HandleOf(graph.Disp()), 528, 0), 0x123456);

  const char* count = "Incorrect number of parameters.  Should be either 0, 3, or 5.";
  ExpectFailure(item_.Disp(), kSelect, {L(0), L(1), L(2), L(3)}, count);
  ExpectFailure(item_.Disp(), kSelect, {L(0), L(1)}, count);
  Var children = Children();
  Var box = Get(children.Disp(), kAdd, {L(PAGE_KIND_SOLID), Points({5000, 9000, 6000, 8000}), L(1)});
  Get(item_.Disp(), kSelect, {L(0), L(5500), L(8500)});
  EXPECT_EQ(PageGetPageAttribute(handle_, 282, 0), static_cast<PAGEVALUE>(HandleOf(box.Disp())));
  EXPECT_GT(Get(item_.Disp(), kSetSelected, {L(2051), L(0x0000FF)}).lVal, 0);
  EXPECT_EQ(PageGetObjectAttribute(HandleOf(box.Disp()), 2051, 0), 0x0000FF);
  Get(item_.Disp(), kSelect);
  EXPECT_EQ(PageGetPageAttribute(handle_, 282, 0), 0);
  ExpectFailure(item_.Disp(), kSetSelected, {L(2051), L(0)},
                "Error setting selected attributes.  Attribute not supported for this operation.");
}

// Closing the page cuts its objects loose: members raise the deleted-item
// text, collections are empty.
TEST_F(AutoGraph, ClosingThePageDisconnectsItsObjects) {
  Var graph = AddGraph();
  Var graphs = Get(page_.Disp(), kGraphs);
  Get(item_.Disp(), kClose, {L(0)});
  ExpectFailure(graph.Disp(), kName, {}, kDeleted);
  ExpectFailure(page_.Disp(), kObjectType, {}, kDeleted);
  EXPECT_EQ(Get(graphs.Disp(), kCount).lVal, 0);
  EXPECT_EQ(Get(graphs.Disp(), kItem, {L(0)}).Disp(), nullptr);
  EXPECT_EQ(Get(graph.Disp(), kParent).Disp(), nullptr);
  EXPECT_EQ(Get(item_.Disp(), kGraphPages).Disp(), nullptr);
}

// A page the user closes (not through the item) leaves the objects and
// collections a macro holds without their page: every call through them
// and through the item fails cleanly or gives Nothing, and the reopened
// page gives new objects.
TEST_F(AutoGraph, ObjectsOfAPageTheUserClosedReachNothingFreed) {
  Var graph = AddGraph();
  Var graphs = Get(page_.Disp(), kGraphs);
  Var children = Children();
  Var pages = Get(item_.Disp(), kGraphPages);
  for (KItem* item : doc_->GetItems())
    if (auto* p = dynamic_cast<KPageClientItem*>(item)) p->Close(FALSE);
  ASSERT_EQ(PageView(), nullptr);

  ExpectFailure(graph.Disp(), kName, {}, kDeleted);
  ExpectFailure(page_.Disp(), kObjectType, {}, kDeleted);
  ExpectFailure(page_.Disp(), kTop, {}, kDeleted);
  ExpectFailure(graph.Disp(), kSetAttribute, {L(4), L(1)}, kDeleted);
  EXPECT_EQ(Get(graphs.Disp(), kCount).lVal, 0);
  EXPECT_EQ(Get(graphs.Disp(), kItem, {L(0)}).Disp(), nullptr);
  EXPECT_EQ(Get(children.Disp(), kAdd, {L(PAGE_KIND_TEXT), T("Hello"), Points({5, -6})}).Disp(), nullptr);
  EXPECT_EQ(Get(pages.Disp(), kCount).lVal, 0);
  EXPECT_EQ(Get(item_.Disp(), kGraphPages).Disp(), nullptr);
  ExpectFailure(item_.Disp(), kSelect, {L(1), L(0), L(0)}, "The specified graphic page is not open.");
  ExpectFailure(item_.Disp(), kSetCurrent, {L(0x401 - 1024), L(4), L(1)}, "The specified graphic page is not open.");
  ExpectFailure(item_.Disp(), 2503, {T("Scatter Plot"), T("Simple Scatter"), T("XY Pair"), Array1({L(0), L(1)})},
                "Graphic page not open.");
  ExpectFailure(item_.Disp(), 2506, {}, "The specified graphic page is not open.");
  EXPECT_EQ(Get(item_.Disp(), 2510).Disp(), nullptr);
  EXPECT_EQ(Get(item_.Disp(), 2511).Disp(), nullptr);

  Get(item_.Disp(), 501);
  ASSERT_NE(PageView(), nullptr);
  Var reopened = Get(item_.Disp(), kGraphPages);
  ASSERT_NE(reopened.Disp(), nullptr);
  EXPECT_NE(reopened.Disp(), pages.Disp());
  Var page = Get(reopened.Disp(), kItem, {L(0)});
  ASSERT_NE(page.Disp(), nullptr);
  EXPECT_EQ(HandleOf(page.Disp()), PageView()->GetPage());
  EXPECT_EQ(Get(page.Disp(), kObjectType).lVal, PAGE_KIND_PAGE);
}

// What a recording on a page writes for drawn objects plays back through
// these objects: the same box, line and text (its words, and what its Text
// Properties recorded after it) appear on another page.
TEST_F(AutoGraph, RecordedPageDrawingPlaysBack) {
  RegisterMacroItems();
  PAGEHANDLE drawn = PageCreatePage();
  PAGEHANDLE box = PageCreateChildObject(drawn, PAGE_KIND_SOLID);
  RECT r{-100, 200, 300, -400};
  PageSetObjectAttribute(box, 11, reinterpret_cast<PAGEVALUE>(&r));
  PageSetObjectAttribute(box, 3, 2);
  PAGEHANDLE line = PageCreateChildObject(drawn, PAGE_KIND_LINE);
  LONG from[2] = {1, 2}, to[2] = {30, -40};
  PageSetObjectAttribute(line, 1547, reinterpret_cast<PAGEVALUE>(from));
  PageSetObjectAttribute(line, 1548, reinterpret_cast<PAGEVALUE>(to));
  PageSetObjectAttribute(line, 1544, 2);
  PAGEHANDLE text = PageCreateChildObject(drawn, PAGE_KIND_TEXT);
  PageSetObjectAttribute(text, 1280, reinterpret_cast<PAGEVALUE>("Calibration run"));
  LONG at[2] = {5, -6};
  PageSetObjectAttribute(text, 1299, reinterpret_cast<PAGEVALUE>(at));
  CRecorder recorder;
  recorder.m_bRecording = 1;
  RecordDrawnObject(&recorder, box, 4);
  RecordDrawnObject(&recorder, line, 2);
  RecordDrawnObject(&recorder, text, 5);
  // What Text Properties records for Bold on the text just typed.
  recorder.RecordStatement("ActiveDocument.CurrentPageItem.SetSelectedObjectsAttribute(1298, 1)");
  PageDestroyPage(drawn);

  app_->SetActiveDocument(doc_);
  for (KItem* item : doc_->GetItems())
    if (dynamic_cast<KPageClientItem*>(item)) doc_->SetCurrentItem(item, FALSE);
  ASSERT_TRUE(PlayBack(recorder.m_strText, "Drawing"));
  Var children = Children();
  ASSERT_EQ(Get(children.Disp(), kCount).lVal, 3);
  Var solid = Get(children.Disp(), kItem, {L(0)});
  RECT got{};
  PageGetObjectAttribute(HandleOf(solid.Disp()), 11, reinterpret_cast<PAGEVALUE>(&got));
  EXPECT_EQ(got.left, -100);
  EXPECT_EQ(got.bottom, -400);
  EXPECT_EQ(PageGetObjectAttribute(HandleOf(solid.Disp()), 3, 0), 2);
  Var drawnLine = Get(children.Disp(), kItem, {L(1)});
  EXPECT_EQ(Get(drawnLine.Disp(), kObjectType).lVal, PAGE_KIND_LINE);
  EXPECT_EQ(PageGetObjectAttribute(HandleOf(drawnLine.Disp()), 1544, 0), 2);
  Var placed = Get(children.Disp(), kItem, {L(2)});
  LONG where[2] = {};
  PageGetObjectAttribute(HandleOf(placed.Disp()), 1299, reinterpret_cast<PAGEVALUE>(where));
  EXPECT_EQ(where[0], 5);
  EXPECT_EQ(where[1], -6);
  char words[64] = {};
  PageGetTextAttribute(HandleOf(placed.Disp()), 1280, words, sizeof words);
  EXPECT_STREQ(words, "Calibration run");
  EXPECT_EQ(PageGetObjectAttribute(HandleOf(placed.Disp()), 1298, 0), 1) << "the Bold recorded after it is its own";
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

// Statements the page's commands and dialogs record (selection, margins,
// page size, choosing a graph, grouping and ordering objects) play back on
// the page they were recorded on.
TEST_F(AutoGraph, RecordedPageStatementsPlayBack) {
  RegisterMacroItems();
  app_->SetActiveDocument(doc_);
  for (KItem* item : doc_->GetItems())
    if (dynamic_cast<KPageClientItem*>(item)) doc_->SetCurrentItem(item, FALSE);
  Var graph = AddGraph();
  ASSERT_NE(graph.Disp(), nullptr);
  const PAGEHANDLE page = handle_;
  // Two boxes after the graph for the ordering and grouping commands.
  const PAGEHANDLE boxA = PageCreateChildObject(page, PAGE_KIND_SOLID);
  const PAGEHANDLE boxB = PageCreateChildObject(page, PAGE_KIND_SOLID);
  const PAGEHANDLE drawnGraph = HandleOf(graph.Disp());
  auto order = [&] {
    std::vector<PAGEHANDLE> out;
    Var children = Children();
    for (LONG i = 0, n = Get(children.Disp(), kCount).lVal; i < n; ++i)
      out.push_back(HandleOf(Get(children.Disp(), kItem, {L(i)}).Disp()));
    return out;
  };
  auto selectGraph = [&] { PageSetPageAttribute(page, 282, drawnGraph); };
  using Order = std::vector<PAGEHANDLE>;
  struct Case {
    const char* name;
    std::function<void(CRecorder&)> record;
    std::function<void()> check;
    std::function<void()> prepare = nullptr;
  };
  const Case cases[] = {
      {"Margins", [](CRecorder& r) { r.RecordMethodWithArgInt(kwActiveGraphPage, kwSetAttribute, kwVpaTopMargin, 750); },
       [&] { EXPECT_EQ(PageGetPageAttribute(page, 260, 0), 750); }},
      {"Size", [](CRecorder& r) { r.RecordSetInt(kwActiveGraphPage, kwWidth, 9000); },
       [&] { EXPECT_EQ(Get(page_.Disp(), kWidth).lVal, 9000); }},
      {"Unselect", [](CRecorder& r) { r.RecordMember(kwActivePageItem, kwSelect); },
       [&] { EXPECT_EQ(PageGetPageAttribute(page, 282, 0), 0); }},
      {"ChooseGraph", [](CRecorder& r) { RecordSelectGraph(&r, 0); },
       [&] { EXPECT_EQ(SendPageMessageTo(PM_GETPAGEATTR, 274, PAGE_KIND_GRAPH), HandleOf(graph.Disp())); }},
      {"Group", [](CRecorder& r) { RecordPageAction(&r, "VPA_GROUP"); },
       [&] {
         const Order now = order();
         ASSERT_EQ(now.size(), 1u);
         EXPECT_EQ(PageGetObjectKind(now[0]), PAGE_KIND_GROUP);
       },
       [&] { PageSetPageAttribute(page, 308, 0); }},
      {"Ungroup", [](CRecorder& r) { RecordPageAction(&r, "VPA_UNGROUP"); },
       [&] { EXPECT_EQ(order(), (Order{drawnGraph, boxA, boxB})); }},
      {"BringToFront", [](CRecorder& r) { RecordPageAction(&r, "VPA_BRINGTOFRONT"); },
       [&] { EXPECT_EQ(order(), (Order{boxA, boxB, drawnGraph})); }, selectGraph},
      {"SendToBack", [](CRecorder& r) { RecordPageAction(&r, "VPA_SENDTOBACK"); },
       [&] { EXPECT_EQ(order(), (Order{drawnGraph, boxA, boxB})); }, selectGraph},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.prepare) c.prepare();
    CRecorder recorder;
    recorder.m_bRecording = 1;
    c.record(recorder);
    ASSERT_TRUE(PlayBack(recorder.m_strText, c.name));
    c.check();
  }
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

// The program's own page view, which records what is done on its page.
class AutoGraphRecording : public AutoGraph {
 protected:
  AutoGraphRecording() { pageView_ = RUNTIME_CLASS(KRQVPageClientItemView); }
};

// A click on a plot, recorded, plays back on that plot of a fresh copy of
// the page, not on its graph: what the macro does next to the selection
// falls on the plot clicked, not on the graph's current plot (the Graph
// Wizard leaves the last one current; the click is on the first) and not
// on the whole graph.
TEST_F(AutoGraphRecording, ARecordedClickOnAPlotPlaysBackOnThatPlot) {
  RegisterMacroItems();
  app_->SetActiveDocument(doc_);
  // x, then the y of the two plots, far apart
  ASSERT_TRUE(FillWorksheet(5, 3, [](LONG r, LONG col) { return col == 2 ? 10.0 + r : r; }));
  auto* view = dynamic_cast<KRQVPageClientItemView*>(PageView());
  ASSERT_NE(view, nullptr);
  const HWND window = view->GetPageWindow();
  // A new graph of two plots, the only one on the page.
  auto makeGraph = [&] {
    for (PAGEHANDLE old; (old = static_cast<PAGEHANDLE>(PageGetPageAttribute(handle_, 274, PAGE_KIND_GRAPH))) &&
                         PageDeleteObject(old) == PAGE_OK;) {
    }
    Var made = Get(item_.Disp(), 2503, {T("Scatter Plot"), T("Simple Scatter"), T("XY Pair"),
                                        Array1({L(0), L(1), L(0), L(2)}), Array1({L(2)})});
    EXPECT_EQ(made.boolVal, VARIANT_TRUE);
    auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(handle_, 274, PAGE_KIND_GRAPH));
    std::vector<PAGEHANDLE> plots;
    while (auto plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 583, static_cast<PAGEVALUE>(plots.size()))))
      plots.push_back(plot);
    return plots;
  };
  const struct {
    const char* name;
    std::function<void(CRecorder&)> record;  // after the click
    std::function<void(const std::vector<PAGEHANDLE>&)> check;
  } cases[] = {
      {"SymbolColor",
       [](CRecorder& r) { r.RecordStatement("ActiveDocument.CurrentPageItem.SetSelectedObjectsAttribute(1802, 255)"); },
       [](const std::vector<PAGEHANDLE>& plots) {
         EXPECT_EQ(PageGetPlotAttribute(plots[0], 1802, 0), 255);
         EXPECT_NE(PageGetPlotAttribute(plots[1], 1802, 0), 255);
       }},
      {"Clear", [](CRecorder& r) { r.RecordMember(kwActiveCurrentItem, kwClear); },
       [&](const std::vector<PAGEHANDLE>& plots) {
         const auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(handle_, 274, PAGE_KIND_GRAPH));
         ASSERT_NE(graph, 0u) << "the graph stays";
         EXPECT_EQ(PageGetGraphAttribute(graph, 583, 0), static_cast<PAGEVALUE>(plots[1]));
         EXPECT_EQ(PageGetGraphAttribute(graph, 583, 1), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (KItem* item : doc_->GetItems())
      if (dynamic_cast<KPageClientItem*>(item)) doc_->SetCurrentItem(item, FALSE);
    std::vector<PAGEHANDLE> plots = makeGraph();
    ASSERT_EQ(plots.size(), 2u);
    // The middle point (2, 2) of the first plot, where its frame and axes place it.
    const auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(handle_, 274, PAGE_KIND_GRAPH));
    RECT frame{};
    PageGetObjectAttribute(graph, 11, reinterpret_cast<PAGEVALUE>(&frame));
    double lo[2] = {}, hi[2] = {};
    for (int axis : {0, 1})
      PageGetAxisDrawnRange(static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 584, axis)), &lo[axis], &hi[axis]);
    RECT at{};
    at.left = at.right = frame.left + std::lround((2 - lo[0]) / (hi[0] - lo[0]) * (frame.right - frame.left));
    at.top = at.bottom = frame.bottom + std::lround((2 - lo[1]) / (hi[1] - lo[1]) * (frame.top - frame.bottom));
    ASSERT_EQ(PageHitTest(handle_, at.left, at.top), plots[0]);
    ASSERT_EQ(SendMessageA(window, PM_CONVERTRECT, 1, reinterpret_cast<LPARAM>(&at)), PAGE_OK);
    POINT pixel{at.left, at.top};
    ScreenToClient(window, &pixel);

    CRecorder recorder;
    recorder.m_bRecording = 1;
    SetActiveRecorder(&recorder);
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pixel.x, pixel.y));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(pixel.x, pixel.y));
    SetActiveRecorder(nullptr);
    ASSERT_EQ(PageGetPageAttribute(handle_, 282, 0), static_cast<PAGEVALUE>(plots[0])) << "the click's own selection";
    ASSERT_NE(recorder.m_strText.find(".Select(False, "), std::string::npos) << recorder.m_strText;
    c.record(recorder);

    plots = makeGraph();  // the fresh copy, nothing selected, its last plot current
    ASSERT_EQ(plots.size(), 2u);
    PageSetPageAttribute(handle_, 407, 0);
    ASSERT_TRUE(PlayBack(recorder.m_strText, c.name));
    c.check(plots);
  }
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

// A layout of an open notebook arranges the page's graphs after its own and
// leaves that notebook open; a layout name is needed.
TEST_F(AutoGraph, ApplyLayoutTemplateArrangesAfterAnOpenLayoutNotebook) {
  ExpectFailure(item_.Disp(), 2512, {T(""), T("x.KNB")}, "Empty template name.");
  KNotebookDoc* layout = NewNotebook();
  std::string pageName;
  {
    Var items = Items(layout);
    Var page = Get(items.Disp(), 6, {L(NBE_GRAPH_PAGE)});
    pageName = Get(page.Disp(), 3).Text();
    Var pages = Get(page.Disp(), kGraphPages);
    Var first = Get(pages.Disp(), kItem, {L(0)});
    Var children = Get(first.Disp(), kChildObjects);
    Var graph = Get(children.Disp(), kAdd, {L(PAGE_KIND_GRAPH), L(1), L(1), L(1)});
    ASSERT_NE(graph.Disp(), nullptr);
    Get(graph.Disp(), kSetAttribute, {L(11), Points({-3000, 2000, -1000, 500})});
  }
  const std::string path = (ScratchDir() / "layouts.KNB").string();
  std::filesystem::remove(path);
  ASSERT_TRUE(layout->SaveAs(path.c_str()));
  Var graph = AddGraph();
  Get(item_.Disp(), 2512, {T(pageName), T(path)});
  RECT got{};
  PageGetObjectAttribute(HandleOf(graph.Disp()), 11, reinterpret_cast<PAGEVALUE>(&got));
  EXPECT_EQ(got.left, -3000);
  EXPECT_EQ(got.bottom, 500);
  EXPECT_TRUE(automation::IsOpenNotebook(layout));
  ExpectFailure(item_.Disp(), 2512, {T("No such layout"), T(path)}, "Error arranging graphs.");
  CloseDoc(layout);
}


// The Graph Wizard members: choices by name, the column list by index with
// row ranges, plots cut by the columns-per-plot list; the texts of choices
// and lists that do not fit.
TEST_F(AutoGraph, WizardMembersBuildGraphsFromTheWorksheet) {
  ASSERT_TRUE(FillWorksheet(5, 4, [](LONG r, LONG col) { return r * (col + 1); }));
  auto args = [](VARIANT type, VARIANT style, VARIANT format, VARIANT columns, VARIANT perPlot = E()) {
    return std::vector<VARIANT>{type, style, format, columns, perPlot};
  };
  ExpectFailure(item_.Disp(), 2503, args(E(), E(), E(), Array1({L(0), L(1)})),
                "Invalid graph type and/or graph style arguments.");
  ExpectFailure(item_.Disp(), 2503, args(T("Scatter Plot"), T("Simple Scatter"), T("No Such Format"), Array1({L(0), L(1)})),
                "Invalid error bar source argument.");
  ExpectFailure(item_.Disp(), 2503,
                args(T("Scatter Plot"), T("Simple Scatter"), T("XY Pair"),
                     Array2(0, 4, 0, 2, {L(0), L(0), L(9), L(0), L(1), L(0), L(9), L(0)})),
                "Either a single column or 3 column array expected.");
  ExpectFailure(item_.Disp(), 2503,
                args(T("Scatter Plot"), T("Simple Scatter"), T("XY Pair"),
                     Array2(0, 3, 0, 2, {L(0), L(0), L(-7), L(1), L(0), L(9)})),
                "\"-7\" is an out of range row index value.");
  ExpectFailure(item_.Disp(), 2503, args(T("Scatter Plot"), T("Simple Scatter"), T("XY Pair"), L(3)),
                "Type Mismatch in Parameter. Pass an array of variants");
  ExpectFailure(item_.Disp(), 2505, args(T("Scatter Plot"), T("Simple Scatter"), E(), E()),
                "No current plot or current plot cannot be changed to new plot type");

  Var made = Get(item_.Disp(), 2503, args(T("Scatter Plot"), T("Simple Scatter"), T("XY Pair"), Array1({L(0), L(1)})));
  EXPECT_EQ(made.boolVal, VARIANT_TRUE);
  Var graphs = Get(page_.Disp(), kGraphs);
  ASSERT_EQ(Get(graphs.Disp(), kCount).lVal, 1);
  Var graph = Get(graphs.Disp(), kItem, {L(0)});
  Var plots = Get(graph.Disp(), kPlots);
  const LONG before = Get(plots.Disp(), kCount).lVal;
  EXPECT_GE(before, 1);
  // Left as the Graph Wizard leaves it: the new graph selected, its last
  // plot current; so again after a plot is added.
  const PAGEHANDLE pageHandle = HandleOf(page_.Disp()), graphHandle = HandleOf(graph.Disp());
  auto expectSelected = [&] {
    EXPECT_EQ(PageGetPageAttribute(pageHandle, 282, 0), static_cast<PAGEVALUE>(graphHandle));
    Var plot = Get(page_.Disp(), kCurrentPageObject, {L(PAGE_KIND_PLOT)});
    Var last = Get(plots.Disp(), kItem, {L(Get(plots.Disp(), kCount).lVal - 1)});
    EXPECT_EQ(HandleOf(plot.Disp()), HandleOf(last.Disp()));
  };
  expectSelected();
  PageSetPageAttribute(pageHandle, 282, 0);
  // Two more plots of two columns each go to the current graph.
  Var added = Get(item_.Disp(), 2504, args(T("Scatter Plot"), T("Simple Scatter"), T("XY Pair"),
                                           Array1({L(0), L(2), L(0), L(3)}), Array1({L(2)})));
  EXPECT_EQ(added.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Get(graphs.Disp(), kCount).lVal, 1);
  EXPECT_EQ(Get(plots.Disp(), kCount).lVal, before + 2);
  expectSelected();

  // An axis for the current plot: a y axis by default.
  Var axes = Get(graph.Disp(), 1001);
  const LONG axisCount = Get(axes.Disp(), kCount).lVal;
  Get(item_.Disp(), 2506);
  EXPECT_EQ(Get(axes.Disp(), kCount).lVal, axisCount + 1);

  // The current plot changed to another style keeps its columns.
  Var current = Get(page_.Disp(), kCurrentPageObject, {L(PAGE_KIND_PLOT)});
  const PAGEHANDLE plot = HandleOf(current.Disp());
  LONG before2[8] = {}, after[8] = {};
  const LONG format = CatalogGetPlotFormat(plot);
  const int columns = CatalogGetPlotColumns(plot, format, CatalogGetPlotStyle(plot), before2, 8);
  Var changed = Get(item_.Disp(), 2505, {T("Line & Scatter Plot"), T("Simple Straight Line & Scatter")});
  EXPECT_EQ(changed.boolVal, VARIANT_TRUE);
  EXPECT_EQ(CatalogGetPlotFormat(plot), format);
  ASSERT_EQ(CatalogGetPlotColumns(plot, CatalogGetPlotFormat(plot), CatalogGetPlotStyle(plot), after, 8), columns);
  for (int k = 0; k < columns; ++k) EXPECT_EQ(after[k], before2[k]);

  // The page's Smoothers and PlotEquation objects.
  EXPECT_NE(Get(item_.Disp(), 2510).Disp(), nullptr);
  EXPECT_NE(Get(item_.Disp(), 2511).Disp(), nullptr);
}

// A plot changed with only its type and style keeps its error-bar
// calculations, the one the builder writes without a code among them.
TEST_F(AutoGraph, ModifiedPlotKeepsItsErrorBarCalculations) {
  ASSERT_TRUE(FillWorksheet(4, 3, [](LONG r, LONG col) { return r + col * 2; }));
  const std::pair<const char*, PAGEVALUE> cases[] = {{"Range", 0}, {"Standard Deviation", 102}, {"Percentiles", 302}};
  for (const auto& [calc, code] : cases) {
    SCOPED_TRACE(calc);
    Var made = Get(item_.Disp(), 2503,
                   {T("Scatter Plot"), T("Simple Error Bars"), T("X Many Y"), Array1({L(0), L(1), L(2)}), E(),
                    T("Mean"), T(calc), E(), E(), E(), E(), T(calc)});
    ASSERT_EQ(made.boolVal, VARIANT_TRUE);
    Var current = Get(page_.Disp(), kCurrentPageObject, {L(PAGE_KIND_PLOT)});
    const PAGEHANDLE plot = HandleOf(current.Disp());
    // The codes on the first column set's y dimension.
    auto codes = [plot] {
      KGraphPlot p;
      p.FromHandle(plot, PageGetObjectPage(plot));
      p.SelectTuple(0);
      p.GetTuple().SetDimension(2);
      return std::pair{p.GetTuple().GetAttribute(2329), p.GetTuple().GetAttribute(2330)};
    };
    const auto before = codes();
    EXPECT_EQ(before.first, code);
    EXPECT_EQ(before.second, code);
    Var changed = Get(item_.Disp(), 2505, {T("Scatter Plot"), T("Simple Error Bars & Regression")});
    ASSERT_EQ(changed.boolVal, VARIANT_TRUE);
    EXPECT_EQ(codes(), before);
  }
}

// Numbered facets answer their own indexes only, and For Each walks them
// from the first.
TEST_F(AutoGraph, NumberedFacetsStartAtTheirFirstIndex) {
  Var graph = AddGraph();
  Var axes = Get(graph.Disp(), 1001);
  ASSERT_GT(Get(axes.Disp(), kCount).lVal, 0);
  Var axis = Get(axes.Disp(), kItem, {L(0)});
  Var lines = Get(axis.Disp(), 1002);
  EXPECT_EQ(Get(lines.Disp(), kCount).lVal, 8);
  EXPECT_EQ(Get(lines.Disp(), kItem, {L(0)}).Disp(), nullptr);
  Var first = Get(lines.Disp(), kItem, {L(1)});
  ASSERT_NE(first.Disp(), nullptr);
  Var titles = Get(axis.Disp(), 1003);
  EXPECT_EQ(Get(titles.Disp(), kCount).lVal, 4);
  Var unknown = Get(lines.Disp(), kNewEnum);
  IEnumVARIANT* e = nullptr;
  ASSERT_EQ(unknown.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
  VARIANT got{};
  ULONG fetched = 0;
  EXPECT_EQ(e->Next(1, &got, &fetched), S_OK);
  EXPECT_EQ(HandleOf(got.pdispVal), HandleOf(first.Disp()));
  VariantClear(&got);
  e->Release();
}

// Graph Wizard statements in the form a recording writes play back: the
// columns array of (column, first row, last row) triples, the columns per
// plot, the choices by name and no ternary total. A graph of one column is
// recorded as its triple in one dimension: one plot, not three columns.
TEST_F(AutoGraph, RecordedGraphWizardStatementPlaysBack) {
  RegisterMacroItems();
  ASSERT_TRUE(FillWorksheet(3, 4, [](LONG r, LONG col) { return r + col; }));
  app_->SetActiveDocument(doc_);
  for (KItem* item : doc_->GetItems())
    if (dynamic_cast<KPageClientItem*>(item)) doc_->SetCurrentItem(item, FALSE);
  std::string twoPlots = "Dim ColumnsPerPlot()\r\nRedim ColumnsPerPlot(2, 3)\r\n";
  for (int k = 0; k < 4; ++k)
    twoPlots += "ColumnsPerPlot(0, " + std::to_string(k) + ") = " + std::to_string(k) + "\r\nColumnsPerPlot(1, " +
                std::to_string(k) + ") = 0\r\nColumnsPerPlot(2, " + std::to_string(k) + ") = 2\r\n";
  twoPlots += "Dim PlotColumnCountArray()\r\nRedim PlotColumnCountArray(1)\r\nPlotColumnCountArray(0) = 2\r\n"
              "PlotColumnCountArray(1) = 2\r\n";
  const std::string oneColumn =
      "Dim ColumnsPerPlot()\r\nRedim ColumnsPerPlot(2)\r\n"
      "ColumnsPerPlot(0) = 2\r\nColumnsPerPlot(1) = 0\r\nColumnsPerPlot(2) = 2147483647\r\n"
      "Dim PlotColumnCountArray()\r\nRedim PlotColumnCountArray(0)\r\nPlotColumnCountArray(0) = 1\r\n";
  struct Case {
    const char* name;
    std::string arrays;
    const char* choices;
    LONG plots;
  };
  const Case cases[] = {
      {"Scatter", twoPlots, "\"Scatter Plot\", \"Simple Scatter\", \"XY Pair\"", 2},
      {"Bars", oneColumn, "\"Vertical Bar Chart\", \"Simple Bar\", \"Single Y\"", 1},
  };
  MacroRunOptions options;
  options.application = application_;
  options.typeLibraryFolder = std::filesystem::path(VENNORA_TYPELIB_FILE).parent_path().string();
  LONG graphCount = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string text = k.arrays + "ActiveDocument.CurrentPageItem.CreateWizardGraph(" + k.choices +
                             ", ColumnsPerPlot, PlotColumnCountArray, \"Worksheet Columns\", \"Standard Deviation\", "
                             "\"Degrees\", 0.000000, 360.000000, , \"Standard Deviation\", True)\r\n";
    ASSERT_TRUE(SaveRecordedMacroText(text, false, doc_, k.name));
    ASSERT_TRUE(RunMacroEntry(doc_->FindEntry(k.name), doc_, options)) << LastMacroRunMessage() << "\n" << text;
    Var graphs = Get(page_.Disp(), kGraphs);
    ASSERT_EQ(Get(graphs.Disp(), kCount).lVal, ++graphCount);
    Var graph = Get(graphs.Disp(), kItem, {L(graphCount - 1)});
    Var plots = Get(graph.Disp(), kPlots);
    EXPECT_EQ(Get(plots.Disp(), kCount).lVal, k.plots);
  }
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

}  // namespace

namespace {

// The column wizard's recording (a new page, then the wizard statement)
// run on a second worksheet of two columns: the page it adds gets the
// graph of that worksheet's columns.
TEST_F(AutoGraph, RecordedColumnWizardGraphPlaysBackOnAFreshWorksheet) {
  RegisterMacroItems();
  KNBDirectoryEntry* sheet = doc_->CreateItemEntry(NBE_WORKSHEET, nullptr);
  ASSERT_NE(sheet, nullptr);
  KDataTable* table = nullptr;
  KItem* fresh = nullptr;
  for (KItem* item : doc_->GetItems())
    if (auto* ws = dynamic_cast<KDWDocItem*>(item); ws && item->GetName() == sheet->m_strName)
      if (auto* view = dynamic_cast<KDWItemView*>(ws->GetView())) table = view->GetDataTable(), fresh = item;
  ASSERT_NE(table, nullptr);
  for (LONG r = 0; r < 3; ++r)
    for (LONG col = 0; col < 2; ++col) {
      KCellValue cell;
      cell.SetNumber(r + col);
      table->PutCells(r, col, &cell, 1);
    }
  app_->SetActiveDocument(doc_);
  doc_->SetCurrentItem(fresh, FALSE);
  const size_t before = doc_->GetItems().size();
  const std::string text =
      "ActiveDocument.NotebookItems.Add(CT_GRAPHICPAGE)\r\n"
      "Dim ColumnsPerPlot()\r\nRedim ColumnsPerPlot(2, 1)\r\n"
      "ColumnsPerPlot(0, 0) = 0\r\nColumnsPerPlot(1, 0) = 0\r\nColumnsPerPlot(2, 0) = 31999999\r\n"
      "ColumnsPerPlot(0, 1) = 1\r\nColumnsPerPlot(1, 1) = 0\r\nColumnsPerPlot(2, 1) = 31999999\r\n"
      "Dim PlotColumnCountArray()\r\nRedim PlotColumnCountArray(0)\r\nPlotColumnCountArray(0) = 2\r\n"
      "ActiveDocument.CurrentPageItem.CreateWizardGraph(\"Scatter Plot\", \"Simple Scatter\", \"XY Pair\", "
      "ColumnsPerPlot, PlotColumnCountArray, \"Worksheet Columns\", \"Standard Deviation\", \"Degrees\", "
      "0.000000, 360.000000, , \"Standard Deviation\", True)\r\n";
  ASSERT_TRUE(PlayBack(text, "MkGraph"));
  KPageClientItem* made = nullptr;
  for (KItem* item : doc_->GetItems())
    if (auto* p = dynamic_cast<KPageClientItem*>(item)) made = p;  // the last page is the one added
  ASSERT_GT(doc_->GetItems().size(), before);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(PageGetPageAttribute(made->GetPage(), 283, 0), 0) << "the added page holds no graph";
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

}  // namespace
