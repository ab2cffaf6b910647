// The attribute table built from attributes.def, and its Markdown reference.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "engines/page/page_draw_internal.h"
#include "engines/page/page_internal.h"

namespace pageengine {
namespace {

constexpr PageAttrType INT = PAGE_TYPE_INT;
constexpr PageAttrType COLOR = PAGE_TYPE_COLOR;
constexpr PageAttrType OPTIONS = PAGE_TYPE_OPTIONS;
constexpr PageAttrType HANDLE_ = PAGE_TYPE_HANDLE;
constexpr PageAttrType DOUBLE = PAGE_TYPE_DOUBLE;
constexpr PageAttrType RECT_ = PAGE_TYPE_RECT;
constexpr PageAttrType TEXT = PAGE_TYPE_TEXT;
constexpr PageAttrType PAIR = PAGE_TYPE_PAIR;
constexpr PageAttrType POINTER = PAGE_TYPE_POINTER;
constexpr PageAttrType ACTION = PAGE_TYPE_ACTION;
constexpr PageAttrType GUID_ = PAGE_TYPE_GUID;

const std::vector<AttrInfo> kAttrs = {
#define HANDLE HANDLE_
#define RECT RECT_
#define GUID GUID_
#define PAGE_ATTR(id, kind, type, access, scope, def, name, meaning) \
  {id, kind, type, access, scope, static_cast<double>(def), name, meaning},
#include "engines/page/attributes.def"
#undef PAGE_ATTR
#undef GUID
#undef RECT
#undef HANDLE
};

}  // namespace

const AttrInfo* const* g_attrIndex = nullptr;

const AttrInfo* const* BuildAttrIndex() {
  static const std::array<const AttrInfo*, kMaxAttrId> index = [] {
    std::array<const AttrInfo*, kMaxAttrId> a{};
    for (const AttrInfo& info : kAttrs) a[static_cast<size_t>(info.id)] = &info;
    return a;
  }();
  g_attrIndex = index.data();
  return g_attrIndex;
}

namespace {

const char* TypeName(PageAttrType t) {
  switch (t) {
    case PAGE_TYPE_INT: return "int";
    case PAGE_TYPE_COLOR: return "colour";
    case PAGE_TYPE_OPTIONS: return "option word";
    case PAGE_TYPE_HANDLE: return "handle";
    case PAGE_TYPE_DOUBLE: return "double (pointer)";
    case PAGE_TYPE_RECT: return "rectangle (pointer)";
    case PAGE_TYPE_TEXT: return "text (pointer)";
    case PAGE_TYPE_PAIR: return "two LONGs (pointer)";
    case PAGE_TYPE_POINTER: return "pointer-sized";
    case PAGE_TYPE_ACTION: return "operation";
    case PAGE_TYPE_GUID: return "class id (pointer)";
    default: return "?";
  }
}

const char* KindName(int kind) {
  static const char* const names[] = {"common", "page", "graph", "plot", "axis", "text", "line", "symbol",
                                      "solid", "tuple", "function", "OLE object", "group", "document", "data"};
  return kind >= 0 && kind <= 14 ? names[kind] : "?";
}

}  // namespace

const std::vector<AttrInfo>& AllAttrs() { return kAttrs; }

// Axis sides: each side (1 the axis line and title, 2 and 3 the major and
// minor ticks, 4 and 5 the major and minor grid lines, 6 the break marks,
// 7 and 8 the major and minor grid lines on a 3-D graph's second back plane)
// has a line of its own, kept under 1035 with the side in the key's high
// bits. The plain 1035 is the current side's line, whose ids the axis handle
// answers; a side gets its line when first chosen, grid lines drawing none.
namespace {
DWORD SideLineKey(LONG side) { return 1035u | (static_cast<DWORD>(side) << 16); }
PAGEHANDLE StoredLine(const Object& axis, DWORD key) {
  const Value* v = FindValue(axis, key);
  Object* line = v ? Get(static_cast<PAGEHANDLE>(v->i)) : nullptr;
  return line && line->kind() == PAGE_KIND_LINE && line->parent() == axis.handle() ? line->handle() : 0;
}
}  // namespace

LONG AxisSideOf(const Object& axis) {
  const Value* v = FindValue(axis, 1034);
  return v ? v->i : 1;
}

Object* AxisSideLine(const Object& axis, LONG side) {
  PAGEHANDLE h = StoredLine(axis, SideLineKey(side));
  // A side chosen before it had a line of its own (or a page from before
  // sides had lines) has the axis's line.
  if (!h && side == AxisSideOf(axis)) h = StoredLine(axis, 1035);
  return Get(h);
}

LONG SelectAxisSide(Object& axis, LONG side) {
  if (side < kSideLine || side > kSideBackMinorGrid) return PAGE_E_BADARG;
  LONG previous = AxisSideOf(axis);
  if (side == previous) return previous;
  PAGEHANDLE current = StoredLine(axis, 1035);
  if (current && !StoredLine(axis, SideLineKey(previous))) ValueRef(axis, SideLineKey(previous)).i = static_cast<LONG>(current);
  PAGEHANDLE next = StoredLine(axis, SideLineKey(side));
  if (!next) {
    Object* line = NewObject(axis.page(), PAGE_KIND_LINE);
    if (!line) return PAGE_E_NOMEMORY;
    Link(&axis, line);
    bool grid = side == kSideMajorGrid || side == kSideMinorGrid || side == kSideBackMajorGrid || side == kSideBackMinorGrid;
    if (grid) ValueRef(*line, 1538).i = 1;
    // Ticks without a line of their own are drawn in a thinner pen of the
    // axis's line; their new line starts as that pen, so that choosing
    // the side changes nothing drawn.
    Object* axisLine = side == kSideMajorTicks || side == kSideMinorTicks ? AxisSideLine(axis, kSideLine) : nullptr;
    if (axisLine && axisLine != line) {
      ValueRef(*line, 1542).i = IntOf(*axisLine, 1542);
      ValueRef(*line, 1537).i = std::max<LONG>(5, std::lround(std::clamp<LONG>(IntOf(*axisLine, 1537), 0, 1000) * 0.8));
    }
    next = line->handle();
    ValueRef(axis, SideLineKey(side)).i = static_cast<LONG>(next);
  }
  ValueRef(axis, 1035).i = static_cast<LONG>(next);
  ValueRef(axis, 1034).i = side;
  return previous;
}

void AxisEdgeWords(const Object& axis, int later, LONG* own, LONG* opposite) {
  *own = IntOf(axis, 1040);
  *opposite = IntOf(axis, 1041);
  if (later > 0 && !FindValue(axis, 1040) && !FindValue(axis, 1041)) *opposite = *own, *own = 0;
}

void SettleJoiningAxisWords(const Object& graph, Object& axis) {
  if (FindValue(axis, 1040) || FindValue(axis, 1041) || DrawsIn3D(graph)) return;
  LONG dim = IntOf(axis, 1026);
  if (dim != 1 && dim != 2) return;
  bool later = false;
  for (PAGEHANDLE h : graph.children())
    if (const Object* o = Get(h); o && o != &axis && o->kind() == PAGE_KIND_AXIS && IntOf(*o, 1026) == dim) later = true;
  if (!later) return;
  LONG own = 0, opposite = 0;
  AxisEdgeWords(axis, 1, &own, &opposite);
  ValueRef(axis, 1040).i = own;
  ValueRef(axis, 1041).i = opposite;
}

// The worksheet binding and the format a page was read from belong to the
// running program, not to the page's bytes.
bool IsRuntimeAttr(const AttrInfo& a) { return a.type == PAGE_TYPE_POINTER || a.id == 3584 || a.id == 3352; }

DWORD AttrFormatSince(LONG id) {
  // What each older format lacks: 0x70000 the box-plot percentile method,
  // mesh grid lines, turned 3-D views and break ranges; 0x60000 also legends
  // bound to graphs; 0x50000 and
  // older also the per-side axis values, the function objects' ranges and
  // area fills; 0x30000 also custom lists.
  switch (id) {
    case 616:
    case 617:
    case 856:
    case 864:
    case 1085:
    case 1086: return 0x80000;
    case 1312:
    case 1313:
    case 1314:
    case 1315: return 0x70000;
    case 1056:
    case 1059:
    case 2565:
    case 2566:
    case 824:
    case 825: return 0x60000;
    case 1556:
    case 1798:
    case 1807:
    case 2058:
    case 2059:
    case 2060: return 0x40000;
    default: return PAGE_FORMAT_OLDEST;
  }
}

}  // namespace pageengine

using namespace pageengine;

int PageGetAttributeType(LONG id) {
  const AttrInfo* a = FindAttr(id);
  return a ? a->type : PAGE_TYPE_UNKNOWN;
}

std::string PageAttributeTableMarkdown() {
  std::ostringstream out;
  out << "# Page engine attributes\n\n"
         "Generated from `engines/page/attributes.def` by `page_attrdoc`; do not edit by hand.\n\n"
         "Ids are kind x 256 + n; ids below 256 are common to every kind. Types: int, colour and option\n"
         "word are 32-bit values; handle is an object handle; double, rectangle (thousandths of an inch,\n"
         "y up), two LONGs, class id and text pass a pointer; pointer-sized values are kept as given; an operation\n"
         "is set only. Access: RW read and write, RO read only, WO write only. Scope: per tuple\n"
         "dimension (2307), per plot dimension (776), per axis side (1034) or per function of a plot (786).\n\n"
         "| id | kind | name | type | access | scope | default | meaning |\n"
         "| --- | --- | --- | --- | --- | --- | --- | --- |\n";
  static const char* const access[] = {"RW", "RO", "WO"};
  static const char* const scope[] = {"", "tuple dimension", "plot dimension", "axis side", "function"};
  for (const AttrInfo& a : kAttrs) {
    char def[64];
    if (a.type == PAGE_TYPE_TEXT || a.type == PAGE_TYPE_RECT || a.type == PAGE_TYPE_PAIR || a.type == PAGE_TYPE_GUID ||
        a.type == PAGE_TYPE_ACTION || a.type == PAGE_TYPE_POINTER)
      std::snprintf(def, sizeof def, "%s", a.type == PAGE_TYPE_ACTION ? "" : "empty");
    else if (a.type == PAGE_TYPE_DOUBLE)
      std::snprintf(def, sizeof def, "%g", a.def);
    else if (a.type == PAGE_TYPE_COLOR || a.type == PAGE_TYPE_OPTIONS)
      std::snprintf(def, sizeof def, "0x%lX", static_cast<unsigned long>(static_cast<DWORD>(static_cast<long long>(a.def))));
    else
      std::snprintf(def, sizeof def, "%ld", static_cast<long>(a.def));
    out << "| " << a.id << " | " << KindName(a.kind) << " | " << a.name << " | " << TypeName(a.type) << " | "
        << access[a.access] << " | " << scope[a.scope] << " | " << def << " | " << a.meaning << " |\n";
  }
  return out.str();
}

const char* PageOrdinalName(int ordinal) {
  switch (ordinal) {
    case PAGEORD_DESTROYWINDOW: return "PageDestroyWindow";
    case PAGEORD_START: return "PageStart";
    case PAGEORD_STOP: return "PageStop";
    case PAGEORD_FORMATWINDOWLENGTH: return "PageFormatWindowLength";
    case PAGEORD_CREATECHILDOBJECT: return "PageCreateChildObject";
    case PAGEORD_DELETEOBJECT: return "PageDeleteObject";
    case PAGEORD_SETPAGEATTRIBUTE: return "PageSetPageAttribute";
    case PAGEORD_SETGRAPHATTRIBUTE: return "PageSetGraphAttribute";
    case PAGEORD_SETPLOTATTRIBUTE: return "PageSetPlotAttribute";
    case PAGEORD_SETAXISATTRIBUTE: return "PageSetAxisAttribute";
    case PAGEORD_SETOBJECTATTRIBUTE: return "PageSetObjectAttribute";
    case PAGEORD_GETDATAOBJECT: return "PageGetDataObject";
    case PAGEORD_GETPAGEATTRIBUTE: return "PageGetPageAttribute";
    case PAGEORD_GETGRAPHATTRIBUTE: return "PageGetGraphAttribute";
    case PAGEORD_GETPLOTATTRIBUTE: return "PageGetPlotAttribute";
    case PAGEORD_GETAXISATTRIBUTE: return "PageGetAxisAttribute";
    case PAGEORD_GETOBJECTATTRIBUTE: return "PageGetObjectAttribute";
    case PAGEORD_GETDEFAULTSDOCUMENT: return "PageGetDefaultsDocument";
    case PAGEORD_GETDOCUMENTPAGE: return "PageGetDocumentPage";
    case PAGEORD_GETOBJECTKIND: return "PageGetObjectKind";
    case PAGEORD_CLEAR: return "PageClear";
    case PAGEORD_PARSELENGTH: return "PageParseLength";
    case PAGEORD_FORMATLENGTH: return "PageFormatLength";
    case PAGEORD_COPYGRAPH: return "PageCopyGraph";
    case PAGEORD_CREATEWINDOW: return "PageCreateWindow";
    case PAGEORD_GETDOCUMENTATTRIBUTE: return "PageGetDocumentAttribute";
    case PAGEORD_SETDATAATTRIBUTE: return "PageSetDataAttribute";
    case PAGEORD_GETDATAATTRIBUTE: return "PageGetDataAttribute";
    case PAGEORD_DESTROYDETACHEDDATA: return "PageDestroyDetachedData";
    case PAGEORD_DRAWTODC: return "PageDrawToDC";
    case PAGEORD_GETOPTION: return "PageGetOption";
    case PAGEORD_SETOPTION: return "PageSetOption";
    case PAGEORD_GETUNDOSTATE: return "PageGetUndoState";
    case PAGEORD_IDLEWORK: return "PageIdleWork";
    case PAGEORD_GETSTOCKSCHEME: return "PageGetStockScheme";
    case PAGEORD_GETDATEAXISRANGE: return "PageGetDateAxisRange";
    case PAGEORD_GETMAJORDATEUNIT: return "PageGetMajorDateUnit";
    case PAGEORD_GETMINORDATEUNIT: return "PageGetMinorDateUnit";
    case PAGEORD_GETDATETICKINTERVAL: return "PageGetDateTickInterval";
    case PAGEORD_GETATTRIBUTETYPE: return "PageGetAttributeType";
    default: return nullptr;
  }
}

PAGEVALUE PageGetAxisSideAttribute(PAGEHANDLE axis, LONG side, LONG id, PAGEVALUE inOut) {
  using namespace pageengine;
  Object* a = Get(axis);
  const AttrInfo* info = FindAttr(id);
  if (!a || a->kind() != PAGE_KIND_AXIS || !info || side < kSideLine || side > kSideBackMinorGrid)
    return PageGetObjectAttribute(axis, id, inOut);
  if (info->kind == PAGE_KIND_LINE) {
    if (Object* line = AxisSideLine(*a, side)) return PageGetObjectAttribute(line->handle(), id, inOut);
    // What the side's line will answer once made: a grid side's draws no line.
    const bool grid = side == kSideMajorGrid || side == kSideMinorGrid || side == kSideBackMajorGrid ||
                      side == kSideBackMinorGrid;
    if (id == 1538 && grid) return 1;
    switch (info->type) {
      case PAGE_TYPE_INT:
      case PAGE_TYPE_COLOR:
      case PAGE_TYPE_OPTIONS:
        return static_cast<PAGEVALUE>(static_cast<LONG>(static_cast<DWORD>(static_cast<long long>(info->def))));
      case PAGE_TYPE_DOUBLE:
        if (inOut) *reinterpret_cast<double*>(inOut) = info->def;
        return PAGE_OK;
      default:
        return PAGE_E_BADARG;
    }
  }
  if (info->kind == PAGE_KIND_AXIS && info->scope == AXIS_SIDE) {
    switch (info->type) {
      case PAGE_TYPE_DOUBLE:
        if (!inOut) return PAGE_E_BADARG;
        *reinterpret_cast<double*>(inOut) = DoubleOf(*a, id, side);
        return PAGE_OK;
      case PAGE_TYPE_TEXT: {
        if (!inOut) return PAGE_E_BADARG;
        std::string text = TextOf(*a, id, side).substr(0, PAGE_TEXT_CHARS - 1);
        std::memcpy(reinterpret_cast<char*>(inOut), text.c_str(), text.size() + 1);
        return PAGE_OK;
      }
      default:
        return static_cast<PAGEVALUE>(IntOf(*a, id, side));
    }
  }
  return PageGetObjectAttribute(axis, id, inOut);
}
