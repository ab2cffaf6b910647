// The worksheet item objects: the edit item (an Excel worksheet, and the
// base of the native worksheet) over the item's data view, and the native
// worksheet item over the program's own grid.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "automation/AutoGraph.h"
#include "automation/AutoObjects.h"
#include "automation/AutoPlotEquation.h"
#include "automation/AutoSmoother.h"
#include "engines/grid/gridwnd.h"
#include "engines/wkscontent/wkstext.h"
#include "foundation/KDataTable.h"
#include "foundation/KWorksheetDataTable.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KItem.h"
#include "platform/afx/afxwin.h"
#include "recorder/CRecorder.h"
#include "wizards/columns/ColumnStrings.h"
#include "wizards/columns/InterpMesh.h"
#include "wizards/columns/KNormalizeTernary.h"
#include "worksheet/KColStatView.h"
#include "worksheet/KDWItemView.h"
#include "worksheet/KDWDocItem.h"
#include "worksheet/KDataView.h"
#include "worksheet/WorksheetStrings.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {

// Builds, for each worksheet item object, the list of members that a caller can reach by name,
// each with an id, argument names and a handler. A handler looks the view up again on each call,
// so an object can outlive its window; a member then raises a text, answers false or null, or does
// nothing. EditMembers extends the data item's list, and the native constructor extends that list
// once more. The native item also keeps a statistics table, the object handed out over it and its
// grid window. These three are made on request, checked by IsLiveTable and dropped together by
// ReleaseStatistics.
constexpr const char* kClosedText = "Can't perform operation on closed item";
constexpr const char* kStylesText = "Not enough memory to get cell styles. Free some memory and try again";

// A long argument copied through its reference first: a copy that fails
// raises the member's own text; a value that does not convert raises the
// conversion error; a missing one gives the default.
LONG ArgumentLong(const DispatchCall& c, size_t i, LONG def, const char* copyFailText) {
  // An argument left out skips the trial copy, so c.Long is left to supply the default.
  if (i < c.args.size() && c.args[i]) {
    VARIANT copy{};
    HRESULT hr = VariantCopyInd(&copy, c.args[i]);
    // The copy serves only as a test and is cleared before the result is looked at, so neither
    // outcome leaks it. The value itself is read again from the argument below.
    VariantClear(&copy);
    if (FAILED(hr)) Raise(copyFailText);
  }
  return c.Long(i, def);
}

// An output column argument: the default is the first free column; a
// negative one raises the text.
LONG OutputColumn(const DispatchCall& c, size_t i, LONG& next, const char* text) {
  // With 5 columns in the table, an omitted X gives 5 and moves next to 6. A Y of 2 leaves next at
  // 6, and an omitted Z then gives 6. Had X been given as 9, an omitted Y would be 10, so defaults
  // never land on an output already chosen.
  LONG column = c.Long(i, next);
  if (column < 0) Raise(text);
  next = std::max(next, column + 1);
  return column;
}

// The open data view's table (raises the closed-item text) and the three
// output columns of arguments 3 to 5, each defaulting to the next free one.
struct ColumnOperation {
  KDataTable* table;
  LONG out[3];
};
// Both callers name their arguments alike: three input columns, then the three outputs at 3 to 5.
// The closed-item test comes before the outputs are read, since their defaults need the table's
// column count.
ColumnOperation StartColumnOperation(KDataView* view, const DispatchCall& c, const char* const (&texts)[3]) {
  KDataTable* table = view ? view->GetDataTable() : nullptr;
  if (!table) Raise(kClosedText);
  ColumnOperation op{table, {}};
  LONG next = table->GetColumnCount();
  for (size_t i = 0; i < 3; ++i) op.out[i] = OutputColumn(c, 3 + i, next, texts[i]);
  return op;
}

double FiniteArgument(const DispatchCall& c, size_t i, double def, const char* text) {
  double v = c.Double(i, def);
  // The default goes through the same test as a given value, so a column minimum or maximum that
  // is not finite raises the text too.
  if (!std::isfinite(v) || IsNaN(v)) Raise(text);
  return v;
}

}  // namespace

// --- The edit item -------------------------------------------------------------------

KAutoWorksheetEditItem::KAutoWorksheetEditItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry)
    : KAutoDataItem(items, entry) {
  Members(EditMembers());
}

// Makes a new list at every call. The constructor above registers it as it is, while the native
// item's constructor calls this again and appends to the result. The handlers capture this object,
// so a list must not be given to another item.
std::vector<DispatchMember> KAutoWorksheetEditItem::EditMembers() {
  std::vector<DispatchMember> members = DataMembers();
  // Null when the item has no open view or the view is not a KDataView. Each handler has to deal
  // with that itself.
  auto dataView = [this]() { return dynamic_cast<KDataView*>(GetItemView()); };
  // Makes the handler for both InsertCells and DeleteCells. Direction 3 shifts right on insertion
  // and 2 shifts left on deletion; any other number falls back to down or up. So 3 given to
  // DeleteCells shifts up.
  auto rectangleCall = [dataView](bool insert) {
    return [dataView, insert](DispatchCall& c, VARIANT* r) {
      RECT rect{c.Long(0), c.Long(1), c.Long(2), c.Long(3)};
      LONG mode = c.Long(4);
      KDataView* view = dataView();
      // A closed item answers false here instead of raising, and the arguments have been read by
      // then, so one that does not convert still fails.
      if (!view) return SetBool(r, false);
      if (insert)
        view->InsertCells(&rect, mode == 3 ? kInsertShiftRight : kInsertShiftDown);
      else
        view->DeleteCells(&rect, mode == 2 ? kDeleteShiftLeft : kDeleteShiftUp);
      SetBool(r, true);
    };
  };
  // The handlers read arguments by position, so the order of these names is fixed: inputs are 0 to
  // 2 and outputs 3 to 5. What is appended below starts at 6, which makes Weight number 12 and
  // Scale number 6.
  auto columnArgs = std::vector<std::string>{"XColumn", "YColumn", "ZColumn", "XOutputColumn", "YOutputColumn",
                                             "ZOutputColumn"};
  std::vector<std::string> meshArgs = columnArgs;
  for (const char* name : {"XMin", "XMax", "YMin", "YMax", "XIntervals", "YIntervals", "Weight"}) meshArgs.push_back(name);
  std::vector<std::string> ternaryArgs = columnArgs;
  ternaryArgs.push_back("Scale");

  // These entries share one list with the base members and, in a native item, with the 3000
  // series, so a new id must not repeat one from those lists.
  std::vector<DispatchMember> own = {
      {"NumberFormat", 2001, MemberKind::Property, {}, 0,
       [dataView](DispatchCall& c, VARIANT* r) {
         KDataView* view = dataView();
         if (!view) Raise(kClosedText);
         RECT rect{};
         // A null c.value marks a read of the property; otherwise it holds the value being
         // assigned. The other writable properties tell the two apart in the same way.
         if (!c.value) {
           char buffer[200] = {};
           // Without a selection the format is not asked for and the buffer stays empty, so the
           // caller reads an empty text and gets no error.
           if (view->GetSelection(&rect) && view->GetRangeFormat(&rect, buffer, sizeof buffer) == -1) Raise(kStylesText);
           return SetText(r, buffer);
         }
         std::string format = ValueText(c);
         if (!view->GetSelection(&rect)) return;
         // The two format calls report failure differently: the read above returns -1, this one 0.
         if (view->SetRangeFormat(&rect, format.c_str()) == 0) Raise(kStylesText);
       }},
      {"SelectionExtent", 2002, MemberKind::Property, {}, 0,
       [dataView](DispatchCall& c, VARIANT* r) {
         KDataView* view = dataView();
         RECT rect{};
         if (!c.value) {
           // With no view or no selection the result is left as it came in. Otherwise it is two
           // pairs, left and top first, then right and bottom, which is the form the assignment
           // below accepts.
           if (!view || !view->GetSelection(&rect)) return;
           *r = KPairArray::MakeVariant({{rect.left, rect.top}, {rect.right, rect.bottom}});
           return;
         }
         if (!view) return;
         // This copy belongs to the handler, and a VARIANT does not free itself, so every way out
         // from here has to clear it.
         VARIANT value = CopyArgument(c.value, "Out of memory.");
         bool missing = value.vt == VT_EMPTY || (value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND);
         if (missing) {
           // Assigning nothing selects from the first cell to the largest LONG in both directions,
           // whatever the size of the sheet.
           rect = RECT{0, 0, 2147483647, 2147483647};
         } else {
           std::vector<std::pair<LONG, LONG>> pairs;
           // GetPairs can throw on a value it cannot read; the copy is cleared and the same error
           // passed on.
           try {
             pairs = KPairArray(value).GetPairs();
           } catch (...) {
             VariantClear(&value);
             throw;
           }
           if (pairs.empty()) {
             VariantClear(&value);
             Raise("Incorrect number of selection specifiers.  Must have either 2 or 4 values.");
           }
           // One pair selects a single cell: (3, 5) becomes the rectangle 3, 5, 3, 5. Two pairs
           // are opposite corners: (1, 2) and (4, 9) become 1, 2, 4, 9. Pairs after the second are
           // not looked at.
           const auto& last = pairs.size() > 1 ? pairs[1] : pairs[0];
           rect = RECT{pairs[0].first, pairs[0].second, last.first, last.second};
         }
         VariantClear(&value);
         view->SetSelection(&rect);
       }},
      {"Goto", 2501, MemberKind::Method, {"Column", "Row"}, 2,
       [dataView](DispatchCall& c, VARIANT*) {
         LONG column = c.Long(0), row = c.Long(1);
         // The view takes the row first, the reverse of the member's own argument order.
         if (KDataView* view = dataView()) view->SetActiveCell(row, column);
       }},
      {"InsertCells", 2502, MemberKind::Method, {"Left", "Top", "Right", "Bottom", "Direction"}, 5, rectangleCall(true)},
      {"DeleteCells", 2503, MemberKind::Method, {"Left", "Top", "Right", "Bottom", "Direction"}, 5, rectangleCall(false)},
      {"Interpolate3DMesh", 2504, MemberKind::Method, meshArgs, 3,
       [dataView](DispatchCall& c, VARIANT*) {
         LONG x = c.Long(0), y = c.Long(1), z = c.Long(2);
         // Tested before the view is looked up, so a negative input column gets this text even on
         // a closed item.
         if (x < 0 || y < 0 || z < 0) Raise("Input column parameter out of range");
         ColumnOperation op =
             StartColumnOperation(dataView(), c, {"Invalid X Output Column", "Invalid Y OutputColumn", "Invalid Z OutputColumn"});
         KDataTable* table = op.table;
         // The limits default to the extent of the input columns. The table has to be open by now,
         // because the defaults are worked out before it is known whether they are needed.
         double xMin = FiniteArgument(c, 6, ColumnMinimum(table, x), "Invalid X minimum parameter.");
         double xMax = FiniteArgument(c, 7, ColumnMaximum(table, x), "Invalid X maximum parameter.");
         double yMin = FiniteArgument(c, 8, ColumnMinimum(table, y), "Invalid Y minimum parameter.");
         double yMax = FiniteArgument(c, 9, ColumnMaximum(table, y), "Invalid Y maximum parameter.");
         LONG xIntervals = c.Long(10, 15);
         // Zero passes this test; only negative counts are refused here.
         if (xIntervals < 0) Raise("Invalid X intervals parameter.");
         LONG yIntervals = c.Long(11, 15);
         if (yIntervals < 0) Raise("Invalid Y intervals parameter.");
         double weight = FiniteArgument(c, 12, 3.0, "Invalid weight parameter.");
         // The same mesh as the worksheet's Interpolate 3D Mesh dialog, so
         // that a recorded statement plays back the grid the user made. It
         // dispatches messages while it runs: closing the worksheet then
         // stops it.
         KDataView* view = dataView();
         if (!InterpolateMesh(xIntervals, yIntervals, xMin, xMax, yMin, yMax, weight, x, y, z, op.out[0], op.out[1],
                              op.out[2], table, nullptr, nullptr, nullptr, nullptr, view ? view->GetSafeHwnd() : nullptr))
           Raise(ColumnString(IDS_MESH_NOT_MADE).GetString());
       }},
      {"NormalizeTernaryData", 2505, MemberKind::Method, ternaryArgs, 3,
       [dataView](DispatchCall& c, VARIANT*) {
         LONG x = c.Long(0), y = c.Long(1), z = c.Long(2);
         ColumnOperation op =
             StartColumnOperation(dataView(), c, {"Invalid X Output Column", "Invalid Y output column", "Invalid Z output column"});
         double scale = c.Double(6, 100);
         // An exact comparison is enough, since both accepted values are whole numbers that a
         // double holds exactly. Leaving the argument out means 100.
         if (scale != 1 && scale != 100) Raise("Invalid scale parameter..  Must be 1 or 100");
         // Raise does not return, so the first case cannot run on into the second. Any result
         // other than these two ends the call without an error.
         switch (NormalizeTernaryData(x, y, z, op.out[0], op.out[1], op.out[2], scale, op.table, nullptr, nullptr,
                                      nullptr)) {
           case kTernaryNoMemory: Raise(ColumnString(IDS_TERNARY_NO_MEMORY).GetString());
           case kTernaryNotWritten: Raise(ColumnString(IDS_TERNARY_NOT_WRITTEN).GetString());
           default: break;
         }
       }},
      // The smoothing, equation plotting and graph wizard objects work on
      // this item's view.
      {"CreateSmoother", 2506, MemberKind::Method, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         auto* view = dynamic_cast<KDataView*>(GetItemView());
         // An item without a data view answers a null object here and raises nothing.
         SetDispatch(r, view ? NewAutoSmoothers(view) : nullptr);
       }},
      {"PlotEquation", 2507, MemberKind::Method, {}, 0,
       [this](DispatchCall&, VARIANT* r) { SetDispatch(r, NewAutoPlotEquation(GetItemView())); }},
      // The key column comes first, as a recorded sort writes it.
      {"SortSelection", 2508, MemberKind::Method, {"KeyColumn", "Left", "Top", "Right", "Bottom", "Descending"}, 6,
       [this](DispatchCall& c, VARIANT*) {
         // The key is argument 0, so the rectangle starts at 1 and its four sides follow in RECT
         // order.
         LONG key = c.Long(0);
         RECT rect{c.Long(1), c.Long(2), c.Long(3), c.Long(4)};
         bool descending = c.Bool(5);
         auto* view = dynamic_cast<KDWItemView*>(GetItemView());
         HWND grid = view ? view->GetGridWindow() : nullptr;
         if (!grid) return;
         auto data = static_cast<GRIDDATA>(SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDATA, 0));
         // A sort that could not be done ends the call silently and leaves the undo steps usable,
         // as no rows were moved.
         if (!data || GridSortRange(data, &rect, key, descending ? GRIDSORT_DESCENDING : 0) != GRID_OK) return;
         // The rows moved under the earlier undo steps, which would put
         // cells back where other rows stand now.
         view->StopUndoHere();
       }},
      {"GraphWizard", 2509, MemberKind::Method, {}, 0,
       [this](DispatchCall&, VARIANT* r) { SetDispatch(r, NewAutoGraphWizard(dynamic_cast<KDataView*>(GetItemView()))); }},
  };
  for (DispatchMember& m : own) members.push_back(std::move(m));
  return members;
}

// --- The native worksheet item --------------------------------------------------------

namespace {

// Texts of the region members, by argument.
struct RegionTexts {
  const char* left;
  const char* right;
  const char* top;
  const char* bottom;
};

// Callers give left, right, top, bottom, while InsertCells and the view's region methods take
// left, top, right, bottom. Going through named fields keeps the two orders from being mixed up.
struct Region {
  LONG left, right, top, bottom;
};

// Left, right, top and bottom from arguments first..first+3 (defaults -2,
// -2, 0, -2).
Region ReadRegion(const DispatchCall& c, size_t first, const RegionTexts& texts) {
  // For WriteProtectRegion(True, 3), first is 1, so left is 3 and the rest take their defaults:
  // right -2, top 0, bottom -2. An omitted right does not follow left; the -2 goes to the view as
  // it is.
  Region r{};
  r.left = ArgumentLong(c, first, -2, texts.left);
  r.right = ArgumentLong(c, first + 1, -2, texts.right);
  r.top = ArgumentLong(c, first + 2, 0, texts.top);
  r.bottom = ArgumentLong(c, first + 3, -2, texts.bottom);
  return r;
}

// Reads a comma- or tab-separated text file into the worksheet with its
// first value at (column, row), without asking: the caller named the place.
// False when nothing was read.
bool ImportTextAt(KDWItemView* view, const std::string& path, LONG column, LONG row, const std::string& type) {
  // A negative place is refused before the file is opened.
  if (column < 0 || row < 0) return false;
  // The file type tells comma from tab; without one the file's name and text do.
  const char separator = type == "CSV" ? ',' : type == "TEXT" ? '\t' : 0;
  std::string message;
  if (view->ReadTextFile(path, column, row, separator, &message) != WKSTEXT_OK) return false;
  // Recorded only after a successful read and only when a recorder is returned for this item. Row
  // comes before column, and the four -1 stand where Import expects the source range, which it
  // takes as the whole file.
  if (CRecorder* recorder = RecorderIfCurrent(view->GetWorksheetItem()))
    recorder->RecordMethodTextSixIntsText(kwActiveCurrentItem, kwImport, path, true, row, column, -1, -1, -1, -1,
                                          type.empty() ? "TEXT" : type);
  return true;
}

}  // namespace

KAutoNativeWorksheetItem::KAutoNativeWorksheetItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry)
    : KAutoWorksheetEditItem(items, entry) {
  std::vector<DispatchMember> members = EditMembers();
  // Turns a statistics view down as well as a missing one, so these members act on the worksheet
  // proper and never on its statistics sheet.
  auto nativeView = [this]() {
    auto* view = dynamic_cast<KDWItemView*>(GetItemView());
    return view && !dynamic_cast<KColStatView*>(view) ? view : nullptr;
  };
  std::vector<std::string> regionArgs = {"Left", "Right", "Top", "Bottom"};
  // Here and in the border list one argument precedes the region, so those handlers call
  // ReadRegion from 1; IsRegionWriteProtected, with the plain region list, starts at 0.
  std::vector<std::string> protectArgs = {"On", "Left", "Right", "Top", "Bottom"};
  std::vector<std::string> borderArgs = {"Thickness", "Left", "Right", "Top", "Bottom"};
  std::vector<DispatchMember> own = {
      {"InsertionMode", 3001, MemberKind::Property, {}, 0,
       [nativeView](DispatchCall& c, VARIANT* r) {
         KDWItemView* view = nativeView();
         // Only the low 16 bits of the grid's answer count: 0x10000 would read as false.
         if (!c.value) return SetBool(r, view && (view->SendGridMessage(GRID_MESSAGE, GRIDC_GETINSERTMODE, 0) & 0xFFFF));
         bool on = ValueBool(c);
         if (view) view->SendGridMessage(GRID_MESSAGE, GRIDC_SETINSERTMODE, on);
       }},
      {"ShowStatsWorksheet", 3002, MemberKind::Property, {}, 0,
       [this, nativeView](DispatchCall& c, VARIANT* r) {
         KDWItemView* view = nativeView();
         if (!c.value) return SetBool(r, view && view->m_pColStatView);
         bool show = ValueBool(c);
         if (!view) return;
         if (show) return view->ShowColumnStatistics();
         if (!view->m_pColStatView) return;
         // Must come before the close: the table was made over that window's grid, and the object
         // given to callers has to be cut off while the grid still exists.
         ReleaseStatistics();
         if (CFrameWnd* frame = view->m_pColStatView->GetParentFrame()) frame->SendMessage(WM_CLOSE, 0, 0);
       }},
      {"StatsWorksheetDataTable", 3003, MemberKind::ReadOnly, {}, 0,
       [this, nativeView](DispatchCall&, VARIANT* r) {
         KDWItemView* view = nativeView();
         if (!view || !view->m_pColStatView) return SetDispatch(r, nullptr);
         // The kept pointer is not counted as a reference. A repeated request therefore adds one
         // for the caller, and ForgetDataTable has to clear the pointer when the object goes.
         if (m_pStatsDataTable) {
           m_pStatsDataTable->AddRef();
           return SetDispatch(r, m_pStatsDataTable);
         }
         // The table can outlast the object made over it, so a later request puts a new object
         // over the same table.
         if (!m_pStatsTable) {
           HWND grid = view->m_pColStatView->GetGridWindow();
           auto data = grid ? static_cast<GRIDDATA>(SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDATA, 0)) : GRIDDATA{};
           if (data) {
             m_pStatsTable = new KWorksheetDataTable(data, grid, FALSE);
             // Remembered so that IsLiveTable can tell this grid from that of a statistics window
             // opened later.
             m_hStatsGrid = grid;
           }
         }
         if (!m_pStatsTable) return SetDispatch(r, nullptr);
         m_pStatsDataTable = new KAutoDataTable(this, m_pStatsTable);
         SetDispatch(r, m_pStatsDataTable);
       }},
      {"Import", 3501, MemberKind::Method,
       {"FileName", "DestinationRow", "DestinationColumn", "Left", "Top", "Right", "Bottom", "FileType", "Options"}, 0,
       [nativeView](DispatchCall& c, VARIANT* r) {
         const std::string file = c.Text(0);
         if (file.empty()) return SetBool(r, false);
         // The destination as a recorded Import names it: row, then column.
         const LONG row = c.Long(1), column = c.Long(2);
         const LONG source[4] = {c.Long(3), c.Long(4), c.Long(5), c.Long(6)};
         std::string type = c.Text(7);
         // The options value is not used; reading it still makes an argument that is not a number
         // fail.
         c.Long(8);
         KDWItemView* view = nativeView();
         if (!view) return SetBool(r, false);
         // Comma- and tab-separated text is read whole; a part of the source
         // or another file type would need an import filter.
         const bool whole = std::all_of(std::begin(source), std::end(source), [](LONG v) { return v == 0 || v == -1; });
         // Lets "csv" match "CSV". The unsigned char parameter matters because toupper is
         // undefined for negative values, which a plain char can hold for letters outside ASCII.
         std::transform(type.begin(), type.end(), type.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
         if (!whole || !(type.empty() || type == "CSV" || type == "TEXT")) return SetBool(r, false);
         SetBool(r, ImportTextAt(view, file, column, row, type));
       }},
      {"PrintStatsWorksheet", 3502, MemberKind::Method, {}, 0,
       [nativeView](DispatchCall&, VARIANT*) {
         KDWItemView* view = nativeView();
         if (view && view->m_pColStatView) view->m_pColStatView->PrintItem(FALSE);
       }},
      {"TransposePaste", 3503, MemberKind::Method, {}, 0,
       [this, nativeView](DispatchCall&, VARIANT*) {
         if (nativeView())
           if (CFrameWnd* frame = GetItemFrame()) frame->SendMessage(WM_COMMAND, ID_WKS_TRANSPOSE_PASTE, 0);
       }},
      {"WriteProtectRegion", 3504, MemberKind::Method, protectArgs, 1,
       [nativeView](DispatchCall& c, VARIANT*) {
         bool on = c.Bool(0);
         Region g = ReadRegion(c, 1,
                               {"Invalid left column write protecting region", "Invalid right column write protecting region",
                                "Invalid top row write protecting region", "Invalid bottom row write protecting region"});
         KDWItemView* view = nativeView();
         if (!view) Raise("WriteProtectRegion called on unopen item (or wrong object)");
         // The view returns nonzero on failure, so a true result raises. SetRegionBorderThickness
         // below works the same way.
         if (view->WriteProtectRegion(g.left, g.top, g.right, g.bottom, on)) Raise("Error write protecting a region");
       }},
      {"IsRegionWriteProtected", 3505, MemberKind::ReadOnly, regionArgs, 0,
       [nativeView](DispatchCall& c, VARIANT* r) {
         Region g = ReadRegion(c, 0,
                               {"Invalid left column Checking for Write Protection on a region",
                                "Invalid right column Checking for Write Protection on a region",
                                "Invalid top row Checking for Write Protection on a region",
                                "Invalid bottom row Checking for Write Protection on a region"});
         KDWItemView* view = nativeView();
         // A query on a closed item answers false, where the two members that change a region
         // raise.
         SetBool(r, view && view->IsRegionWriteProtected(g.left, g.top, g.right, g.bottom));
       }},
      {"SetRegionBorderThickness", 3506, MemberKind::Method, borderArgs, 1,
       [nativeView](DispatchCall& c, VARIANT*) {
         LONG thickness = c.Long(0);
         Region g = ReadRegion(c, 1,
                               {"Invalid left column setting border thickness", "Invalid right column setting border thickness",
                                "Invalid top row setting border thickness", "Invalid bottom row setting border thickness"});
         KDWItemView* view = nativeView();
         if (!view) Raise("SetRegionBorderThickness called on unopen item (or wrong object)");
         if (view->SetRegionBorderThickness(g.left, g.top, g.right, g.bottom, thickness))
           Raise("Error setting border thickness");
       }},
      {"ColumnBorderThickness", 3507, MemberKind::ReadOnly, {"Column"}, 0,
       [nativeView](DispatchCall& c, VARIANT* r) {
         LONG column = ArgumentLong(c, 0, -2, "Invalid column getting border thickness");
         KDWItemView* view = nativeView();
         if (!view) Raise("GetColumnBorderThickness called on unopen item (or wrong object)");
         SetLong(r, view->GetColumnBorderThickness(column));
       }},
  };
  for (DispatchMember& m : own) members.push_back(std::move(m));
  // Called last, because the list is moved from and must be complete by then.
  Members(std::move(members));
}

// A statistics DataTable object holds this item, so none is left here.
KAutoNativeWorksheetItem::~KAutoNativeWorksheetItem() { delete m_pStatsTable; }

void KAutoNativeWorksheetItem::ReleaseStatistics() {
  // The field is emptied before Disconnect runs, so a ForgetDataTable call or a new request
  // arriving meanwhile does not meet the object being taken down.
  KAutoDataTable* object = m_pStatsDataTable;
  m_pStatsDataTable = nullptr;
  // The object may hold the last reference on this item.
  AddRef();
  // The object is cut off before its table is deleted; the other way round it would point at freed
  // memory for a moment.
  if (object) object->Disconnect();
  delete m_pStatsTable;
  m_pStatsTable = nullptr;
  m_hStatsGrid = nullptr;
  // Gives back the reference taken above, which may destroy this item. No member may be touched
  // after it, so the fields are reset first.
  platform::DispatchObject::Release();
}

void KAutoNativeWorksheetItem::ForgetDataTable(KAutoDataTable* table) {
  // Clears the pointer only if this very object is the one going; the item's ordinary data table
  // object comes through here too, and the base class is told in both cases.
  if (m_pStatsDataTable == table) m_pStatsDataTable = nullptr;
  KAutoDataItem::ForgetDataTable(table);
}

void KAutoNativeWorksheetItem::ReleaseDataTable() {
  ReleaseStatistics();
  KAutoDataItem::ReleaseDataTable();
}

bool KAutoNativeWorksheetItem::IsLiveTable(KDataTable* table) {
  // The null test is needed because m_pStatsTable is null until statistics are asked for, and a
  // null table would otherwise match it.
  if (table && table == m_pStatsTable) {
    // Still the sheet of the statistics window the table was made over.
    if (!CurrentDataTable()) return false;
    auto* view = dynamic_cast<KDWItemView*>(GetItemView());
    // If the statistics window was closed and opened again, its grid handle differs from the
    // remembered one and the old table counts as dead.
    if (!view || !view->m_pColStatView || view->m_pColStatView->GetGridWindow() != m_hStatsGrid) return false;
    // Asked for its data, the sheet first computes again what the worksheet
    // changed since.
    SendMessageA(m_hStatsGrid, GRID_MESSAGE, GRIDC_GETDATA, 0);
    return true;
  }
  return KAutoDataItem::IsLiveTable(table);
}
