// The GraphItem's Graph Wizard members: a graph, a plot or an axis made as
// the Graph Wizard makes them, from the wizard's choices given as numbers
// or names and the columns of the page's worksheet.
#include <cstdio>
#include <memory>

#include "automation/AutoGraph.h"
#include "engines/catalog/catalog.h"
#include "foundation/KDataTable.h"
#include "graph/KPageClientItemView.h"
#include "wizards/builder/KRWkwDataSource.h"
#include "wizards/builder/KRWzdBuilderCommon.h"
#include "wizards/builder/KRWzdGraphFinish.h"
#include "wizards/columns/KAddAxis.h"
#include "wizards/graphwizard/WizardTypeInfo.h"
#include "worksheet/KDataView.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {

constexpr const char* kTypeStyleText = "Invalid graph type and/or graph style arguments.";
constexpr const char* kErrorSourceText = "Invalid error bar source argument.";
constexpr const char* kErrorCalcText = "Invalid error bar computation argument.";
// Stands for an argument left out. It is refused as a final type or style, so both have to be
// given.
constexpr LONG kRootType = 2000;
constexpr LONG kNoFormat = 31;
// The largest LONG, used as the last row when a column has no end row of its own.
constexpr LONG kWholeColumn = 0x7FFFFFFF;

// The argument indexes of the three plot members.
enum Arg : size_t {
  kType, kStyle, kFormat, kColumns, kPerPlot, kErrorSource, kErrorCalc, kUnits, kStart, kEnd, kTernary, kErrorCalc2,
  kSingleRow, kArgCount
};

std::vector<std::string> WizardArgNames() {
  return {"GraphType", "GraphStyle", "DataFormat", "ColumnsArray", "ColumnsPerPlot", "ErrorBarSource",
          "ErrorBarComputation", "AngularUnits", "StartAngle", "EndAngle", "TernaryTotal",
          "SecondErrorBarComputation", "SingleRowSelection"};
}

// The format must hold exactly one %ld, which is why the value is cast to long. A value of -3
// gives: "-3" is an out of range column index value.
[[noreturn]] void RaiseFormatted(const char* format, LONG value) {
  char text[128];
  std::snprintf(text, sizeof text, format, static_cast<long>(value));
  Raise(text);
}

// Automation marks an omitted optional argument with DISP_E_PARAMNOTFOUND; an empty variant is
// treated the same way.
bool IsMissing(const VARIANT& v) { return v.vt == VT_EMPTY || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND); }

// A choice: "Replicate Row Means" is 3, another name is found by name, a
// number by id; false when the table has no such entry.
bool ResolveChoice(const DispatchCall& c, size_t i, LONG def, WizardEnumTypeInfoMap& map, LONG* out) {
  // The output is written only on success, so a caller's earlier value survives a failed lookup. A
  // default goes through the table like any other number and fails if it has no entry there.
  if (!c.Missing(i)) {
    VARIANT v = CopyArgument(c.args[i], "Out of memory.");
    if (v.vt == VT_BSTR) {
      // The text is copied out before VariantClear frees the string it came from.
      const std::string name = BstrToUtf8(v.bstrVal);
      VariantClear(&v);
      // Answered without a look at the table, so this name gives 3 whichever map was passed.
      if (name == "Replicate Row Means") {
        *out = 3;
        return true;
      }
      WizardEnumTypeInfo* entry = map.FindByName(name);
      if (!entry) return false;
      *out = entry->id;
      return true;
    }
    VariantClear(&v);
  }
  WizardEnumTypeInfo* entry = map.FindById(c.Long(i, def));
  if (!entry) return false;
  *out = entry->id;
  return true;
}

// Separates names from numbers, because style and data format names are looked up in a narrower
// set than the whole table.
bool IsNameArgument(const DispatchCall& c, size_t i) {
  if (c.Missing(i)) return false;
  const VARIANT* v = c.Ref(i);
  return v && v->vt == VT_BSTR;
}

// What a plot being changed keeps for the arguments left out.
struct PlotDefaults {
  LONG format = kNoFormat, symbol = 1, error1 = 0, error2 = 0, units = 3;
  double start = 0, end = 0;
  // The three lists run in parallel, one entry per column, and are read with one shared index.
  std::vector<LONG> columns, firstRows, lastRows;
};

// The settings read from the arguments.
struct WizardChoices {
  LONG type = kRootType, style = kRootType, format = kNoFormat, symbol = 1, error1 = 4, error2 = 4, units = 0;
  double start = 0, end = 0;
  // Left empty when ColumnsPerPlot is not given; all the columns then go into one plot.
  std::vector<LONG> perPlot;
};

void ResolveTypeAndStyle(const DispatchCall& c, WizardChoices& w) {
  bool ok = ResolveChoice(c, kType, kRootType, WizardGraphTypeMap(), &w.type) && w.type != kRootType;
  if (ok) {
    if (IsNameArgument(c, kStyle)) {
      const std::string name = c.Text(kStyle);
      // Such a type has no separate styles, so whatever style name was passed is ignored.
      if (CatalogTypeIsOwnStyle(w.type)) {
        w.style = w.type;
      } else {
        auto* type = static_cast<WizardGraphTypeInfo*>(WizardGraphTypeMap().FindById(w.type));
        // The name is searched among the children of the chosen type, so a style of the same name
        // under another type is not picked up. The default iterator is a filler for a missing type
        // and is not compared, since the next line tests the type first.
        auto it = type ? type->children.find(name) : WizardNameIndex::iterator();
        ok = type && it != type->children.end();
        if (ok) w.style = it->second->id;
      }
    } else {
      // A style given as a number, unlike a name, is looked up in the whole type table and not
      // tied to the type here.
      ok = ResolveChoice(c, kStyle, kRootType, WizardGraphTypeMap(), &w.style) && w.style != kRootType;
    }
  }
  if (!ok) Raise(kTypeStyleText);
}

// The choices after type and style; a plot being changed gives those left out.
void ResolveChoices(const DispatchCall& c, WizardChoices& w, const PlotDefaults* d) {
  // The error bar source is settled before the data format, because a format name is looked up for
  // the pair of style and source. With d null, as for a new graph or plot, the fixed defaults
  // apply.
  bool ok = true;
  if (d && c.Missing(kErrorSource))
    w.symbol = d->symbol;
  else if (!ResolveChoice(c, kErrorSource, 1, WizardSymbolCalcMap(), &w.symbol))
    Raise(kErrorSourceText);
  // The data format: a name among the style's formats for that calculation.
  if (d && c.Missing(kFormat)) {
    w.format = d->format;
  } else if (IsNameArgument(c, kFormat)) {
    WizardDataFormatInfo* entry = nullptr;
    ok = LookupStyleDataFormat(w.style, w.symbol, c.Text(kFormat), &entry) && entry;
    if (ok) w.format = entry->id;
  } else {
    ok = ResolveChoice(c, kFormat, kNoFormat, WizardDataFormatMap(), &w.format);
  }
  // Leaving out the format of a new plot leads here, since 31 is not accepted as a format.
  if (!ok || w.format == kNoFormat) Raise(kErrorSourceText);
  if (d && c.Missing(kErrorCalc))
    w.error1 = d->error1;
  else if (!ResolveChoice(c, kErrorCalc, 4, WizardErrorBarCalcMap(), &w.error1))
    Raise(kErrorCalcText);
  if (d && c.Missing(kUnits))
    w.units = d->units;
  else if (!ResolveChoice(c, kUnits, 0, WizardAngularUnitsMap(), &w.units))
    Raise("Invalid angular units argument.");
  // Columns per plot: a one-dimensional array of integers.
  if (!c.Missing(kPerPlot)) {
    VARIANT v = CopyArgument(c.args[kPerPlot], "Out of memory.");
    bool good = (v.vt & VT_ARRAY) && v.parray && SafeArrayGetDim(v.parray) == 1;
    if (good) {
      // These bounds describe an empty array, so the loop does not run if the real ones cannot be
      // read.
      LONG lo = 0, hi = -1;
      SafeArrayGetLBound(v.parray, 1, &lo);
      SafeArrayGetUBound(v.parray, 1, &hi);
      // Runs from the array's own lower bound, because a macro's array need not start at 0. The
      // first element that cannot become an integer ends it.
      for (LONG k = lo; good && k <= hi; ++k) {
        VARIANT e{};
        VARIANT n{};
        good = SUCCEEDED(SafeArrayGetElement(v.parray, &k, &e)) && SUCCEEDED(VariantChangeType(&n, &e, 0, VT_I4));
        if (good) w.perPlot.push_back(n.lVal);
        VariantClear(&e);
      }
    }
    // The copy is freed before a possible error, since Raise leaves the function.
    VariantClear(&v);
    if (!good) Raise("Invalid column list array argument.");
  }
  // Replaces a general conversion error with a message that names the argument at fault.
  auto number = [&](size_t i, double def, const char* text) {
    try {
      return c.Double(i, def);
    } catch (const platform::DispatchError&) {
      Raise(text);
    }
  };
  w.start = number(kStart, d ? d->start : 0, "Invalid start angle argument.");
  w.end = number(kEnd, d ? d->end : 0, "Invalid end angle argument.");
  number(kTernary, 100, "Invalid ternary total argument.");  // checked only
  if (d && c.Missing(kErrorCalc2))
    w.error2 = d->error2;
  else if (!ResolveChoice(c, kErrorCalc2, 4, WizardErrorBarCalcMap(), &w.error2))
    Raise(kErrorCalcText);
}

// One element of the column list as a number or title (a named range of
// one column).
LONG ColumnOf(const VARIANT& element, KDataTable* table) {
  VARIANT v{};
  // Follows a by-reference element to its value, so the type test below sees the real type.
  VariantCopyInd(&v, &element);
  LONG column = -1;
  bool found = false;
  if (v.vt == VT_BSTR) {
    RECT r{};
    // The range must be one column wide: left and right both 4 gives column 4, while 4 to 6 counts
    // as not found. Without a table no title can be found.
    if (table && SUCCEEDED(table->FindNamedRange(BstrToUtf8(v.bstrVal).c_str(), &r)) && r.left == r.right) {
      column = r.left;
      found = true;
    }
  } else {
    VARIANT n{};
    if (SUCCEEDED(VariantChangeType(&n, &v, 0, VT_I4))) {
      column = n.lVal;
      found = true;
    }
  }
  VariantClear(&v);
  if (!found) Raise("Illegal data type for column index or can't find column title");
  // Zero is a valid index. The upper end is not checked here.
  if (column < 0) RaiseFormatted("\"%ld\" is an out of range column index value.", column);
  return column;
}

LONG RowOf(const VARIANT* element, LONG def, const char* text) {
  // An omitted row takes the caller's default: 0 for the start, kWholeColumn for the end.
  if (!element || IsMissing(*element)) return def;
  VARIANT n{};
  if (FAILED(VariantChangeType(&n, element, 0, VT_I4))) Raise(text);
  if (n.lVal < 0) RaiseFormatted("\"%ld\" is an out of range row index value.", n.lVal);
  return n.lVal;
}

// The columns of argument 4 into the builder's plots.
void ReadColumnList(const DispatchCall& c, KRWzdGraphFinish& builder, KDataTable* table,
                    const std::vector<LONG>& perPlot, bool singleRows, const PlotDefaults* d) {
  if (d && c.Missing(kColumns)) {
    // The plot's own columns.
    builder.SelectPlot(0);
    builder.RemoveColumn(-1);
    for (size_t k = 0; k < d->columns.size(); ++k) {
      LONG first = d->firstRows[k], last = d->lastRows[k];
      // An equal start and end is read as no range at all, so rows 5 to 5 become the whole column
      // unless single rows were asked for.
      if (first == last && !singleRows) {
        first = 0;
        last = kWholeColumn;
      }
      builder.SetColumn(static_cast<int>(k), d->columns[k], first, last);
    }
    return;
  }
  // With no column argument the list stays an empty variant, which the type check below turns into
  // an error.
  VARIANT list = c.args.size() > kColumns && c.args[kColumns] ? CopyArgument(c.args[kColumns], "Out of memory.")
                                                             : VARIANT{};
  // Frees the copied array on every way out, including the errors raised below.
  struct Clear {
    VARIANT* v;
    ~Clear() { VariantClear(v); }
  } clear{&list};
  // The type must match exactly, because the element pointers are later cast to VARIANT.
  if (list.vt != (VT_ARRAY | VT_VARIANT) || !list.parray) Raise("Type Mismatch in Parameter. Pass an array of variants");
  const UINT dims = SafeArrayGetDim(list.parray);
  if (dims != 1 && dims != 2) Raise("Type Mismatch in Parameter. Pass a one or two dimensional array");
  LONG lo0 = 0, hi0 = -1, lo1 = 0, hi1 = -1;
  if (FAILED(SafeArrayGetLBound(list.parray, 1, &lo0)) || FAILED(SafeArrayGetUBound(list.parray, 1, &hi0)) ||
      (dims == 2 && (FAILED(SafeArrayGetLBound(list.parray, 2, &lo1)) || FAILED(SafeArrayGetUBound(list.parray, 2, &hi1)))))
    Raise("Unexpected error getting selected data array bounds");
  // In two dimensions the first holds column, start row and end row, and the second counts the
  // columns. Bounds 0 to 2 by 1 to 5 describe five columns.
  if (dims == 2 && hi0 - lo0 + 1 != 3) Raise("Either a single column or 3 column array expected.");
  // A graph of one column is recorded as that column's triple in one
  // dimension (column, first row, last row) with one plot of one column:
  // read it as the triple, not as three columns.
  const bool triple = dims == 1 && hi0 - lo0 + 1 == 3 && perPlot.size() == 1 && perPlot[0] == 1;
  const LONG count = triple ? 1 : dims == 1 ? hi0 - lo0 + 1 : hi1 - lo1 + 1;
  size_t plot = 0;
  int position = 0;
  builder.SelectPlot(0);
  builder.RemoveColumn(-1);
  for (LONG k = 0; k < count; ++k) {
    LONG column = 0, first = 0, last = kWholeColumn;
    if (dims == 1 && !triple) {
      LONG index = lo0 + k;
      void* p = nullptr;
      if (FAILED(SafeArrayPtrOfIndex(list.parray, &index, &p))) Raise("Unexpected Failure in getting column indices");
      column = ColumnOf(*static_cast<VARIANT*>(p), table);
    } else {
      auto at = [&](LONG row, const char* text) -> VARIANT* {
        // The first index picks the entry within a triple and the second the column. For a
        // one-dimensional triple just the first index is passed on.
        LONG index[2] = {lo0 + row, lo1 + k};
        void* p = nullptr;
        if (FAILED(SafeArrayPtrOfIndex(list.parray, triple ? &index[0] : index, &p))) Raise(text);
        return static_cast<VARIANT*>(p);
      };
      column = ColumnOf(*at(0, "Unexpected Failure in getting column indices"), table);
      first = RowOf(at(1, "Unexpected Failure in getting the start row index."), 0, "Illegal data type for start row index.");
      last = RowOf(at(2, "Unexpected Failure in getting the end row index."), kWholeColumn,
                   "Illegal data type for stop row index.");
      if (first == last && !singleRows) {
        first = 0;
        last = kWholeColumn;
      }
    }
    // A plot closes after its number of columns; the last takes the rest.
    if (plot < perPlot.size() && perPlot[plot] > 0 && position >= perPlot[plot]) {
      ++plot;
      position = 0;
      builder.SelectPlot(static_cast<int>(plot));
      builder.RemoveColumn(-1);
    }
    builder.SetColumn(position++, column, first, last);
  }
  builder.SelectPlot(0);
}

// The page view's worksheet as the builder's data source.
struct PreparedBuilder {
  // Declared before the builder, which holds a plain pointer to it. Members are destroyed in
  // reverse order, so the builder goes first.
  std::unique_ptr<KRWkwDataSource> source;
  std::unique_ptr<KRWzdGraphFinish> builder;
};

// The choices of a plot as the wizard names them (the plot being changed).
PlotDefaults ReadPlotDefaults(PAGEHANDLE plot, LONG style, LONG plotStyle) {
  // Works backwards from the plot's engine attributes to the wizard's numbers, so that
  // ResolveChoices and ReadColumnList can fill in omitted arguments. It has to run before the plot
  // is rebuilt.
  PlotDefaults d;
  d.format = CatalogGetPlotFormat(plot);
  // A value of the first column set on one dimension; the calculations
  // sit on the dimension the plot's engine style computes.
  KGraphPlot wrapper;
  wrapper.FromHandle(plot, PageGetObjectPage(plot));
  auto tuple = [&wrapper](LONG dimension, LONG id) {
    wrapper.SelectTuple(0);
    KGraphTuple& t = wrapper.GetTuple();
    // Reading needs the tuple switched to the wanted dimension. The earlier one is put back
    // afterwards, or 1 if it was not positive.
    const LONG previous = t.SetDimension(dimension);
    const auto value = static_cast<LONG>(t.GetAttribute(id));
    t.SetDimension(previous > 0 ? previous : 1);
    return value;
  };
  auto attribute = [plot](LONG id) { return static_cast<LONG>(PageGetObjectAttribute(plot, id, 0)); };
  const LONG engineStyle = attribute(832);
  // Engine styles 11, 15 and 4 have their calculation on dimension 1, all others on dimension 2.
  const LONG computed = engineStyle == 11 || engineStyle == 15 || engineStyle == 4 ? 1 : 2;
  // Without computed error bars the source can only be 1 or 2. It is 2 as soon as attribute 2328
  // differs from -2 on either dimension.
  if (CatalogIsErrorColumnFormat(d.format) || !CatalogIsErrorBarStyle(plotStyle)) {
    d.symbol = tuple(2, 2328) != -2 || tuple(1, 2328) != -2 ? 2 : 1;
  } else {
    const LONG kind = tuple(computed, 2331);
    // The same engine value maps to different sources by format: 250 gives 9 with flag 88 but 6
    // with neither flag. Flag 88 is tested first, and flag 92 gives 11 whatever the value is.
    if (CatalogFormatFlag88(d.format))
      d.symbol = kind == 250 ? 9 : kind == 300 ? 7 : kind == 301 ? 8 : 3;
    else if (CatalogFormatFlag92(d.format))
      d.symbol = 11;
    else
      d.symbol = kind == 250 ? 6 : kind == 300 ? 4 : kind == 301 ? 5 : 0;
  }
  // Sources 1 and 2 carry no calculation, so both errors keep their 0.
  if (d.symbol == 0 || (d.symbol >= 3 && d.symbol <= 11)) {
    d.error1 = wzd_builder::ErrorBarCalcOfCode(tuple(computed, 2329));
    d.error2 = wzd_builder::ErrorBarCalcOfCode(tuple(computed, 2330));
  }
  LONG columns[64] = {};
  const int count = CatalogGetPlotColumns(plot, d.format, plotStyle, columns, 64);
  LONG first = 0, last = 0;
  // The engine gives one row range for the whole plot. It is repeated for every column to keep the
  // three lists the same length.
  KGraphPlotBuilder::PlotRowLimit(plot, &first, &last);
  // The second test keeps the reads inside the buffer if the count should exceed its 64 entries.
  for (int k = 0; k < count && k < 64; ++k) {
    d.columns.push_back(columns[k]);
    d.firstRows.push_back(first);
    d.lastRows.push_back(last);
  }
  if (CatalogIsPolarStyle(style)) {
    // The current dimension is saved, switched to 2 just long enough to fetch the axis, and
    // restored at once, so the plot is left as it was found.
    const LONG dimension = attribute(776);
    PageSetObjectAttribute(plot, 776, 2);
    const auto axis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 777, 0));
    PageSetObjectAttribute(plot, 776, dimension);
    double lo = 0, hi = 0;
    if (axis) {
      // The range comes back through a pointer, because a double does not travel in the return
      // value.
      PageGetObjectAttribute(axis, 1030, reinterpret_cast<PAGEVALUE>(&lo));
      PageGetObjectAttribute(axis, 1031, reinterpret_cast<PAGEVALUE>(&hi));
      const LONG unit = static_cast<LONG>(PageGetObjectAttribute(axis, 1135, 0));
      d.units = unit == 2 ? 1 : unit == 3 ? 2 : 3;
    }
    if (d.units == 1) {
      // Turns radians into multiples of pi. The divisor is slightly below pi, so a full circle of
      // 6.2831853 gives a little over 2 and the cast below makes it 2, not 1.
      lo /= 3.14159;
      hi /= 3.14159;
    }
    d.start = static_cast<double>(static_cast<LONG>(lo));
    d.end = static_cast<double>(static_cast<LONG>(hi));
  }
  return d;
}

// Does the work shared by the three plot members. A nonzero changedPlot means an existing plot
// supplies the omitted arguments; with 0 they take fixed defaults or are refused. Failures are
// raised as errors, so a returned builder is fully set up.
PreparedBuilder PrepareBuilder(KPageClientItemView* view, const DispatchCall& c, bool addPlot,
                               PAGEHANDLE changedPlot = 0) {
  const bool singleRows = c.Long(kSingleRow, 0) != 0;
  // Must come first, since the type, style and format lookups below read the tables prepared here.
  if (!BuildWizardTypeInfo()) Raise("Internal error:  unable to initialize graph wizard system");
  auto* data = dynamic_cast<KDataView*>(view->GetDataView());
  if (!data) Raise("You must have an open data worksheet to create a graph.");
  PreparedBuilder p;
  p.source = std::make_unique<KRWkwDataSource>(data, data->GetDataTable(), data->GetGridWindow());
  p.builder = std::make_unique<KRWzdGraphFinish>(p.source.get(), addPlot ? TRUE : FALSE);
  // The qualified name calls the Init of that class itself, without virtual dispatch.
  if (!p.builder->KRWzdColPickFin::Init()) Raise("Internal error:  unable to create wizard.");
  WizardChoices w;
  ResolveTypeAndStyle(c, w);
  PlotDefaults defaults;
  if (changedPlot) {
    // The plot must be able to take the style chosen.
    const LONG plotStyle = CatalogGetPlotStyle(changedPlot);
    // Checked before the plot's settings are read, so an unsuitable plot is refused early.
    if (!CatalogStylesCompatible(w.style, plotStyle))
      Raise("No current plot or current plot cannot be changed to new plot type");
    defaults = ReadPlotDefaults(changedPlot, w.style, plotStyle);
  }
  // All choices are resolved before the first one is handed to the builder. An error in them
  // leaves the page unchanged.
  ResolveChoices(c, w, changedPlot ? &defaults : nullptr);
  p.builder->SetGraphType(w.type);
  p.builder->SetGraphStyle(w.style);
  p.builder->SetDataFormat(w.format);
  p.builder->SetCalculations(w.symbol, w.error1, w.error2);
  p.builder->SetAngularUnits(w.units, w.start, w.end);
  ReadColumnList(c, *p.builder, data->GetDataTable(), w.perPlot, singleRows, changedPlot ? &defaults : nullptr);
  return p;
}

}  // namespace

std::vector<DispatchMember> KAutoGraphItem::WizardMembers() {
  // Raises when there is no page, so the members using it need no null test of their own.
  auto view = [this]() {
    CheckedEntry();
    KPageClientItemView* v = PageView();
    if (!v) Raise("Graphic page not open.");
    return v;
  };
  return {
      {"CreateWizardGraph", 2503, MemberKind::Method, WizardArgNames(), 0,
       [view](DispatchCall& c, VARIANT* r) {
         KPageClientItemView* v = view();
         PreparedBuilder p = PrepareBuilder(v, c, false);
         KGraphPage page;
         page.FromHandle(v->GetPage());
         std::unique_ptr<KGraphGraph> graph(p.builder->BuildGraph(page));
         // The builder is finished with once the graph exists; the graph is held by its own
         // pointer and outlives it.
         p.builder.reset();
         if (!graph || !graph->IsValid()) return SetBool(r, false);
         if (page.SetAttribute(267, static_cast<PAGEVALUE>(graph->GetHandle())) != PAGE_OK) return SetBool(r, false);
         // Ownership passes to the page only after attribute 267 was accepted. Until then the
         // wrapper keeps the handle, so the early returns do not leave it without an owner.
         graph->SetOwnsHandle(FALSE);
         // Selected, with its last plot current, as the Graph Wizard leaves
         // it: what the macro does next to the graph or plot reaches it.
         page.SelectGraph(graph->GetHandle());
         page.SetAttribute(158, 0);
         SetBool(r, true);
       }},
      {"AddWizardPlot", 2504, MemberKind::Method, WizardArgNames(), 0,
       [this, view](DispatchCall& c, VARIANT* r) {
         KPageClientItemView* v = view();
         PreparedBuilder p = PrepareBuilder(v, c, true);
         // The page's current graph takes the plot.
         p.builder->SetTargetGraph(static_cast<PAGEHANDLE>(SendPageMessage(PM_GETPAGEATTR, 274, PAGE_KIND_GRAPH, 0, 0)));
         KGraphPage page;
         page.FromHandle(v->GetPage());
         std::unique_ptr<KGraphGraph> graph(p.builder->BuildGraph(page));
         p.builder.reset();
         if (graph && graph->IsValid()) {
           // The handle belongs to the page, so the wrapper must not own it when it goes out of
           // scope.
           graph->SetOwnsHandle(FALSE);
           page.SelectGraph(graph->GetHandle());
           page.SetAttribute(158, 0);
         }
         SetBool(r, graph && graph->IsValid());
       }},
      {"ModifyWizardPlot", 2505, MemberKind::Method, WizardArgNames(), 0,
       [this, view](DispatchCall& c, VARIANT* r) {
         KPageClientItemView* v = view();
         const auto graph = static_cast<PAGEHANDLE>(SendPageMessage(PM_GETPAGEATTR, 274, PAGE_KIND_GRAPH, 0, 0));
         // Attribute 587 of the current graph gives its current plot. No graph counts as no plot,
         // so one test covers both.
         const auto plot = graph ? static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, 587, 0)) : 0;
         if (!plot) Raise("No current plot or current plot cannot be changed to new plot type");
         // Read before the rebuild, while the plot still has its old style; RebuildPlot is told
         // below whether the style stays the same.
         const LONG plotStyle = CatalogGetPlotStyle(plot);
         PreparedBuilder p = PrepareBuilder(v, c, false, plot);
         KGraphPage page;
         page.FromHandle(v->GetPage());
         KGraphGraph owner;
         owner.FromHandle(page, graph);
         owner.SetCurrentPlot(plot);
         KGraphPlot target;
         target.FromHandle(plot, v->GetPage());
         p.builder->RebuildPlot(page, target, p.builder->GetGraphStyle() == plotStyle ? 1 : 0, 0);
         page.SetAttribute(158, 0);
         // Success is judged by the handle still naming a plot after the rebuild.
         SetBool(r, PageGetObjectKind(plot) == PAGE_KIND_PLOT);
       }},
      {"AddWizardAxis", 2506, MemberKind::Method, {"Scale", "Dimension", "Position"}, 0,
       [this](DispatchCall& c, VARIANT*) {
         CheckedEntry();
         // With nothing passed, scale is 1, dimension 2 and position 1.
         const LONG scale = c.Long(0, 1), dimension = c.Long(1, 2), position = c.Long(2, 1);
         if (!PageView()) Raise("The specified graphic page is not open.");
         const auto graph = static_cast<PAGEHANDLE>(SendPageMessage(PM_GETPAGEATTR, 274, PAGE_KIND_GRAPH, 0, 0));
         const auto plot = graph ? static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, 587, 0)) : 0;
         if (!graph || !plot) Raise("There is no graph or no plot selected.");
         PAGEHANDLE axis = 0;
         // Dimension 1 is passed on as 1 and any other value as 0, so the default of 2 becomes 0.
         if (!AddAxisToGraph(graph, plot, dimension == 1 ? 1 : 0, position, &axis)) Raise("Error adding new axis.");
         // The scale is set on the finished axis, and skipped when no handle came back.
         if (axis) PageSetAxisAttribute(axis, 1025, scale);
       }},
  };
}
