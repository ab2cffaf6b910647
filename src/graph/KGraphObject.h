// KGraphObject and its family: typed wrappers of one page-engine object each.
//
// A wrapper is unattached (handle 0), attached (borrowing an engine object)
// or owning (it made the object): an owning wrapper deletes its object when
// released unless SetOwnsHandle (0) handed it over, or the process-wide
// switch SetDeleteSuppressed is on. Wrappers are short-lived; the engine
// keeps the objects. Statuses are the engine's (0 or 0x8E0000nn).
#pragma once

#include <string>

#include "engines/page/page.h"
#include "platform/afx/afx.h"
#include "platform/core/windef.h"

// The "Graph Defaults" settings new graphs take: a number, and the face name
// of their texts ("Arial" when none is set).
int GraphDefaultsInt(const char* key, int defaultValue);
std::string GraphDefaultFontName();

class KGraphObject : public CObject {
  DECLARE_DYNAMIC(KGraphObject)

 public:
  KGraphObject();
  // kind, page window, handle, page handle: see CreateOrAttach.
  KGraphObject(int kind, HWND pageWindow, PAGEHANDLE handle = 0, PAGEHANDLE page = 0);
  ~KGraphObject() override;
  KGraphObject(const KGraphObject&) = delete;
  KGraphObject& operator=(const KGraphObject&) = delete;

  virtual LONG SetAttribute(LONG id, PAGEVALUE value);
  virtual PAGEVALUE GetAttribute(LONG id, PAGEVALUE inOut = 0);
  // Common attribute 22 into a buffer of PAGE_TEXT_CHARS bytes.
  virtual LONG GetAttribute22(LPSTR buffer);
  virtual LONG SetRect(const RECT& rect);
  virtual LONG SetColor(COLORREF color);
  virtual BOOL IsValid() const { return m_hObject != 0; }
  // Stores the handle and page; answers the object's kind.
  virtual int Attach(PAGEHANDLE handle, PAGEHANDLE page);

  void Release();
  BOOL SetOwnsHandle(BOOL owns);
  static BOOL SetDeleteSuppressed(BOOL suppressed);

  LONG GetRect(RECT* rect) { return static_cast<LONG>(GetAttribute(11, reinterpret_cast<PAGEVALUE>(rect))); }
  LONG SetRectFromCenter(LONG cx, LONG cy, LONG width, LONG height);
  LONG Update() { return SetAttribute(158, 0); }

  PAGEHANDLE GetHandle() const { return m_hObject; }
  PAGEHANDLE GetPageHandle() const { return m_hPage; }
  BOOL OwnsHandle() const { return m_bOwnsHandle; }

 protected:
  // Creates a child of the kind on the container's page.
  KGraphObject(int kind, const KGraphObject& container);
  void CreateOrAttach(int kind, HWND pageWindow, PAGEHANDLE handle, PAGEHANDLE page);
  // Sets the id to the previous answer of a selector (dimension, side).
  LONG SetList(LONG repeatId, LONG listId, LONG value);

  PAGEHANDLE m_hObject = 0;
  PAGEHANDLE m_hPage = 0;
  BOOL m_bOwnsHandle = FALSE;
};

class KGraphLine : public KGraphObject {
 public:
  KGraphLine() = default;
  explicit KGraphLine(const KGraphObject& container) : KGraphObject(PAGE_KIND_LINE, container) {}
  ~KGraphLine() override = default;
  LONG SetAttribute1537(LONG v) { return SetAttribute(1537, v); }
  LONG SetLineType(LONG v) { return SetAttribute(1538, v); }
  LONG SetLineTypeRepeat(LONG v) { return SetAttribute(1554, v); }
  LONG SetLineTypeList(LONG v) { return SetList(1554, 1556, v); }
};

class KGraphSolid : public KGraphObject {
 public:
  KGraphSolid() = default;
  explicit KGraphSolid(const KGraphObject& container) : KGraphObject(PAGE_KIND_SOLID, container) {}
  ~KGraphSolid() override = default;
  LONG SetPattern(LONG v) { return SetAttribute(2049, v); }
  LONG SetFillColor(LONG v) { return SetAttribute(2051, v); }
  LONG SetPatternColor(LONG v) { return SetAttribute(2053, v); }
  LONG SetPatternRepeat(LONG v) { return SetAttribute(2055, v); }
  LONG SetFillColorRepeat(LONG v) { return SetAttribute(2056, v); }
  LONG SetPatternColorRepeat(LONG v) { return SetAttribute(2057, v); }
  LONG SetPatternList(LONG v) { return SetList(2055, 2058, v); }
  LONG SetFillColorList(LONG v) { return SetList(2056, 2059, v); }
  LONG SetPatternColorList(LONG v) { return SetList(2057, 2060, v); }
};

class KGraphSymbol : public KGraphObject {
 public:
  ~KGraphSymbol() override = default;
  LONG SetSymbolType(LONG v) { return SetAttribute(1794, v); }
  LONG SetSymbolTypeRepeat(LONG v) { return SetAttribute(1796, v); }
  LONG SetSymbolTypeList(LONG v) { return SetList(1796, 1798, v); }
  LONG SetAdornment(LONG v);
  LONG SetSymbolColor(LONG v) { return SetAttribute(1802, v); }
  LONG SetSymbolColorRepeat(LONG v) { return SetAttribute(1805, v); }
  LONG SetSymbolColorList(LONG v) { return SetList(1805, 1807, v); }
};

class KGraphText : public KGraphObject {
 public:
  KGraphText() = default;
  explicit KGraphText(const KGraphObject& container) : KGraphObject(PAGE_KIND_TEXT, container) {}
  KGraphText(const KGraphObject& container, LPCSTR text);
  ~KGraphText() override = default;
  LONG SetText(LPCSTR text) { return SetAttribute(1280, reinterpret_cast<PAGEVALUE>(text)); }
  LONG SetFontName(LPCSTR face) { return SetAttribute(1282, reinterpret_cast<PAGEVALUE>(face)); }
  LONG SetFontSize(LONG size) { return SetAttribute(1283, size); }
  LONG GetFontSize() { return static_cast<LONG>(GetAttribute(1283)); }
  LONG SetAttribute1284(LONG v) { return SetAttribute(1284, v); }
  LONG SetAttribute1298(LONG a, LONG b) { return SetAttribute(1298, a | b); }
  LONG SetAttribute1299(const LONG pair[2]) { return SetAttribute(1299, reinterpret_cast<PAGEVALUE>(pair)); }
  LONG SetAttribute1299(LONG x, LONG y) {
    LONG pair[2] = {x, y};
    return SetAttribute1299(pair);
  }
  LONG GetAttribute1299(LONG pair[2]) { return static_cast<LONG>(GetAttribute(1299, reinterpret_cast<PAGEVALUE>(pair))); }
};

class KGraphLegend : public KGraphText {
 public:
  KGraphLegend() = default;
  KGraphLegend(const KGraphObject& graph, LONG a, LONG b);
  KGraphLegend(const KGraphObject& graph, LONG a, LONG b, LPCSTR text);
  ~KGraphLegend() override = default;
  LONG BindToGraph(const KGraphObject& graph, LONG a, LONG b);
  LONG SetAttribute1315(LONG v) { return SetAttribute(1315, v); }
};

class KGraphFunction : public KGraphObject {
 public:
  ~KGraphFunction() override = default;
  LONG SetAttribute2561(LONG v) { return SetAttribute(2561, v); }
  LONG SetAttribute2565(double v) { return SetAttribute(2565, reinterpret_cast<PAGEVALUE>(&v)); }
  LONG SetAttribute2566(double v) { return SetAttribute(2566, reinterpret_cast<PAGEVALUE>(&v)); }
};

class KGraphTuple : public KGraphObject {
 public:
  ~KGraphTuple() override = default;
  // Answers the previous dimension.
  LONG SetDimension(LONG d) { return SetAttribute(2307, d); }
  LONG SetColumn(LONG column);
  LONG SetColumnReference(LONG v);
  LONG SetRowEnd(LONG v) { return SetAttribute(2328, v); }
  LONG SetColumnCount(LONG v) { return SetAttribute(2315, v); }
  LONG SetDataFormat(LONG v) { return SetAttribute(2309, v); }
  LONG SetSourceKind(LONG v) { return SetAttribute(2325, v); }
  LONG GetSourceKind() { return static_cast<LONG>(GetAttribute(2325)); }
  LONG EnsureSourceKind(LONG f);
  LONG SetCalculationKind(LONG v);
  LONG SetCalculationKind2(LONG v);
  LONG SetCalculationKind3(LONG v);
};

class KGraphAxis : public KGraphObject {
 public:
  KGraphAxis() = default;
  KGraphAxis(int dimension, const KGraphObject& container);
  ~KGraphAxis() override;
  int Attach(PAGEHANDLE handle, PAGEHANDLE page) override;

  LONG SetTitle(LPCSTR text) { return SetAttribute(1024, reinterpret_cast<PAGEVALUE>(text)); }
  // The page engine's scale type for a category axis (whole steps over the
  // rows). Its 7 is a date scale, which would label a column of numbers as
  // days around the calendar's origin.
  static constexpr LONG kCategoryScale = 9;
  LONG SetScaleType(LONG v) { return SetAttribute(1025, v); }
  LONG SetOptions(LONG v) { return SetAttribute(1027, v); }
  LONG GetOptions() { return static_cast<LONG>(GetAttribute(1027)); }
  LONG SetAxisFlags(LONG v) { return SetAttribute(1040, v); }
  LONG GetAxisFlags() { return static_cast<LONG>(GetAttribute(1040)); }
  LONG SetAttribute1041(LONG v) { return SetAttribute(1041, v); }
  LONG GetAttribute1041() { return static_cast<LONG>(GetAttribute(1041)); }
  LONG GetMin(double* v) { return static_cast<LONG>(GetAttribute(1030, reinterpret_cast<PAGEVALUE>(v))); }
  LONG GetMax(double* v) { return static_cast<LONG>(GetAttribute(1031, reinterpret_cast<PAGEVALUE>(v))); }
  LONG SetTickStep(double v) { return SetAttribute(1033, reinterpret_cast<PAGEVALUE>(&v)); }
  LONG GetTickStep(double* v) { return static_cast<LONG>(GetAttribute(1033, reinterpret_cast<PAGEVALUE>(v))); }
  LONG SelectSide(LONG side);
  LONG SetSideOption(LONG v, LONG side);
  LONG SetSide2Option(LONG v) { return SetSideOption(v, 2); }
  LONG SetSide3Option(LONG v) { return SetSideOption(v, 3); }
  KGraphLine& GetLine() { return m_line; }
  KGraphText& GetTitle() { return m_title; }

  LONG SetRange(double min, double max, BOOL nice);
  LONG SetAutoRange(BOOL on);
  // Makes the axis a date axis over the data's day numbers `low` to `high`
  // (both missing when unknown): an automatic range, and tick labels of its
  // major and minor sides in the date or time unit that suits the range.
  void SetDateScale(double low, double high);
  static void NiceRange(double* lo, double* hi, double* step);

 private:
  void AttachFacets();
  KGraphLine m_line;
  KGraphText m_title;
};

class KGraphPlot : public KGraphObject {
 public:
  KGraphPlot() = default;
  KGraphPlot(LONG plotType, LONG plotStyle, const KGraphObject& container);
  ~KGraphPlot() override;
  int Attach(PAGEHANDLE handle, PAGEHANDLE page) override;
  void FromHandle(PAGEHANDLE handle, PAGEHANDLE page) { Attach(handle, page); }

  LONG SetTypeAndStyle(LONG type, LONG style);
  LONG Refresh() { return SetAttribute(775, 0); }
  LONG ResetData();
  LONG SetOptions(LONG v) { return SetAttribute(771, v); }
  LONG GetOptions() { return static_cast<LONG>(GetAttribute(771)); }
  // Sets the dimension; answers the one before.
  LONG SetDimension(LONG d);
  LONG SelectTuple(LONG index);
  LONG SetAttributeForDimension(LONG v, LONG d);
  LONG SetDropLineOptions(LONG v) { return SetAttribute(786, v); }
  LONG SetDropLines(LONG v) { return SetAttribute(814, v); }
  LONG ClearDropLines();
  LONG SetPlotAttribute793(LONG v) { return SetAttribute(793, v); }
  LONG SetPlotAttribute794(LONG v) { return SetAttribute(794, v); }
  LONG SetPlotAttribute807(LONG v) { return SetAttribute(807, v); }
  LONG SetPlotAttribute808(LONG v) { return SetAttribute(808, v); }
  LONG SetPlotAttribute809(LONG v) { return SetAttribute(809, v); }
  LONG SetPlotAttribute824(LONG v) { return SetAttribute(824, v); }
  LONG SetPlotAttribute825(LONG v) { return SetAttribute(825, v); }
  LONG SetPlotAttribute827(LONG v);
  // Maps picked worksheet columns (0-based, -2 none, -3 as z first: 3-D
  // data without a z column) onto the tuple.
  LONG SetDataColumns(LONG xFirst, LONG yFirst, LONG zFirst, LONG xLast, LONG yLast, LONG zLast);
  // The same on a new tuple after the plot's others: one more curve.
  LONG AddDataColumns(LONG xFirst, LONG yFirst, LONG zFirst, LONG xLast, LONG yLast, LONG zLast);
  // A new empty tuple after the others, made current.
  LONG AddTuple();

  KGraphLine& GetLine() { return m_line; }
  KGraphSolid& GetSolid() { return m_solid; }
  KGraphTuple& GetTuple() { return m_tuple; }
  KGraphSymbol& GetSymbol() { return m_symbol; }
  KGraphFunction& GetFunction() { return m_function; }

 private:
  void AttachFacets();
  LONG MapDataColumns(LONG xFirst, LONG yFirst, LONG zFirst, LONG xLast, LONG yLast, LONG zLast);
  KGraphLine m_line;
  KGraphSolid m_solid;
  KGraphTuple m_tuple;
  KGraphSymbol m_symbol;
  KGraphFunction m_function;
};

class KGraphPage : public KGraphObject {
 public:
  KGraphPage() = default;
  explicit KGraphPage(HWND pageWindow) : KGraphObject(PAGE_KIND_PAGE, pageWindow) {}
  ~KGraphPage() override = default;
  void FromHandle(PAGEHANDLE page) { Attach(page, page); }
  LONG SetPaperWidth(LONG v) { return SetAttribute(257, v); }
  LONG GetPaperWidth() { return static_cast<LONG>(GetAttribute(257)); }
  LONG SetPaperHeight(LONG v) { return SetAttribute(258, v); }
  LONG GetPaperHeight() { return static_cast<LONG>(GetAttribute(258)); }
  // A graph just built or extended is selected and made current, as a click
  // on it would: its current plot (the one built last) is then what the
  // page's commands aim at (Regression Wizard, smoothing, Plot Equation).
  void SelectGraph(PAGEHANDLE graph) {
    if (!graph || SetAttribute(274, static_cast<PAGEVALUE>(graph)) != 0) return;
    SetAttribute(282, static_cast<PAGEVALUE>(graph));
  }
};

class KGraphGraph : public KGraphObject {
 public:
  KGraphGraph() = default;
  // Creates a graph: code A in the low and code B in the high 16 bits of
  // page attribute 277, the style to its first plot.
  KGraphGraph(KGraphPage& page, LONG codeA, LONG codeB, LONG style);
  ~KGraphGraph() override;
  void FromHandle(KGraphPage& page, PAGEHANDLE graph);

  LONG SetName(LPCSTR name) { return SetAttribute(512, reinterpret_cast<PAGEVALUE>(name)); }
  LONG SetAttribute519(LONG v) { return SetAttribute(519, v); }
  LONG SetAttribute608(LONG v) { return SetAttribute(608, v); }

  KGraphPlot& GetCurrentPlot();
  KGraphAxis& GetCurrentAxis();
  LONG SetCurrentPlot(PAGEHANDLE plot);
  LONG SetCurrentPlot(const KGraphPlot& plot) { return SetCurrentPlot(plot.GetHandle()); }
  LONG SetCurrentAxis(PAGEHANDLE axis);
  LONG SetCurrentAxis(const KGraphAxis& axis) { return SetCurrentAxis(axis.GetHandle()); }
  LONG SetCurrentAxisForPlotDimension(LONG d);
  // Both take a heap wrapper and delete it.
  LONG AddPlot(KGraphPlot* plot);
  LONG AddAxis(KGraphAxis* axis);
  LONG ResetPlotSelection();
  LONG RemoveCurrentAxis();

 protected:
  void AttachMembers();
  KGraphAxis m_axis;
  KGraphPlot m_plot;
};

class KCommonGraph : public KGraphGraph {
 public:
  KCommonGraph(KGraphPage& page, LONG codeA, LONG codeB, LONG style);
  ~KCommonGraph() override = default;
};
