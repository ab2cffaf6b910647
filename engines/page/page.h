// The graph page engine: pages of graphs, plots, axes, texts and drawing
// objects, their attributes, undo, clipboard and storage.
//
// The program calls the engine by ordinal; each ordinal is answered by one
// named function:
//
//   ordinal  function                    arguments -> result
//   5        PageDestroyWindow           page window -> nonzero when destroyed
//   8        PageStart                   instance -> nonzero when started
//   9        PageStop                    () (only after a successful start)
//   11       PageFormatWindowLength      page window, length, out text, size, unit -> status
//   25       PageCreateChildObject       parent, kind -> handle (0 on failure)
//   29       PageDeleteObject            object -> status
//   35       PageSetPageAttribute        page, id, value -> status
//   36       PageSetGraphAttribute       graph, id, value -> status
//   37       PageSetPlotAttribute        plot, id, value -> status
//   38       PageSetAxisAttribute        axis, id, value -> status
//   39       PageSetObjectAttribute      object, id, value -> status
//   40       PageGetDataObject           page, 313, 0 -> the page's data object
//   45       PageGetPageAttribute        page, id, in/out -> value or status
//   46       PageGetGraphAttribute       graph, id, in/out -> value or status
//   47       PageGetPlotAttribute        plot, id, in/out -> value or status
//   48       PageGetAxisAttribute        axis, id, in/out -> value or status
//   49       PageGetObjectAttribute      object, id, in/out -> value or status
//   60       PageGetDefaultsDocument     instance -> the defaults document or 0
//   61       PageGetDocumentPage         document -> its page or 0
//   67       PageGetObjectKind           object -> kind (0 for no object)
//   69       PageClear                   page -> status (keeps the data object)
//   109      PageParseLength             text, out length, unit -> nonzero when valid
//   110      PageFormatLength            out text, size, length, unit -> status
//   111      PageCopyGraph               target page, 2, graph, 0 -> the copy (not yet inserted)
//   120      PageCreateWindow            parent, title, x, y, w, h, data window, style -> page window
//   125      PageGetDocumentAttribute    document, id, in/out -> value or status
//   130      PageSetDataAttribute        data, id, value -> status
//   131      PageGetDataAttribute        data, id, in/out -> value or status
//   132      PageDestroyDetachedData     data -> status
//   154      PageDrawToDC                document, page, window, dc, attribute dc, 0, 0, 0, 0 -> status (page_draw.h)
//   159      PageGetOption               option (0 undo) -> value
//   160      PageSetOption               option (0 undo), value -> previous value
//   163      PageGetUndoState            document -> 0 the step can be undone, 1 redone
//   165      PageIdleWork                () -> nonzero while more work is waiting
//   167      PageGetStockScheme          scheme id -> scheme (0 when unknown)
//   170      PageGetDateAxisRange        min, max in/out (day serials) -> status
//   171      PageGetMajorDateUnit        min, max, step -> unit code
//   172      PageGetMinorDateUnit        min, max, step -> unit code
//   173      PageGetDateTickInterval     min, max -> step in days
//   174      PageGetAttributeType        id -> PAGE_TYPE_... (0 unknown id)
//
// Drawing (ordinal 154 and the rest of page_draw.h) lives in page_draw.cpp,
// page_scale.cpp, page_canvas.cpp and page_render.cpp.
//
// Handles are 32-bit ids, never pointers: the place of the object in its
// page's storage (a unit of the page and the place in it) in the low 22
// bits and the place's generation in the high 10. A deleted object's handle
// names nothing (calls with it answer 0x8E000004); its place is taken again
// only after a thousand others of its page. 0 is no object.
//
// Attribute ids are kind x 256 + n; ids below 256 are common to every kind.
// attributes.def lists every id with its type; docs/page-attributes.md is
// generated from it. A handle also answers the ids of its facets: a plot its
// line, symbol, solid and function ids and, through its current tuple, the
// tuple ids; an axis the line ids of its line object and the text ids of its
// title; a graph those of its current plot and current axis.
//
// Values cross as PAGEVALUE, which is pointer-sized on 64-bit Linux (it was a
// 32-bit value): integer attributes use its low 32 bits; doubles, rectangles,
// pairs, texts and cells pass a pointer in it; POINTER attributes (client
// data, callbacks) keep the whole value.
//
// Getting: for an integer-like attribute the value given is the in-value
// (an index or kind where the attribute takes one) and the attribute's value
// is returned. For DOUBLE, RECT, PAIR and TEXT attributes the value is a
// pointer to the caller's double, RECT, two LONGs or text buffer (at least
// PAGE_TEXT_CHARS bytes) and the status is returned. PageGetLastStatus tells
// what went wrong with the last call that answered a value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/windef.h"

struct IStorage;

using PAGEHANDLE = DWORD;
using PAGEVALUE = LONG_PTR;  // widened from 32 bits: carries pointers

// Status codes.
constexpr LONG PAGE_OK = 0;
constexpr LONG PAGE_E_TYPE = static_cast<LONG>(0x8E000003);      // value of an unsupported type
constexpr LONG PAGE_E_BADARG = static_cast<LONG>(0x8E000004);    // bad argument or index
constexpr LONG PAGE_E_NOMEMORY = static_cast<LONG>(0x8E000005);  // out of memory
constexpr LONG PAGE_E_GRAPHTYPE = static_cast<LONG>(0x8E000006); // unsupported graph type
constexpr LONG PAGE_E_CONVERT = static_cast<LONG>(0x8E00000B);   // conversion failed

// Object kinds.
enum PageKind : int {
  PAGE_KIND_NONE = 0,
  PAGE_KIND_PAGE = 1,
  PAGE_KIND_GRAPH = 2,
  PAGE_KIND_PLOT = 3,
  PAGE_KIND_AXIS = 4,
  PAGE_KIND_TEXT = 5,
  PAGE_KIND_LINE = 6,
  PAGE_KIND_SYMBOL = 7,
  PAGE_KIND_SOLID = 8,
  PAGE_KIND_TUPLE = 9,
  PAGE_KIND_FUNCTION = 10,
  PAGE_KIND_OLE = 11,
  PAGE_KIND_GROUP = 12,
  PAGE_KIND_DOCUMENT = 13,
  PAGE_KIND_DATA = 14,
};

// Attribute types (PageGetAttributeType).
enum PageAttrType : int {
  PAGE_TYPE_UNKNOWN = 0,
  PAGE_TYPE_INT = 1,
  PAGE_TYPE_COLOR = 2,
  PAGE_TYPE_OPTIONS = 3,  // option word: mask|1 sets the mask's bits, mask|2 clears them
  PAGE_TYPE_HANDLE = 4,
  PAGE_TYPE_DOUBLE = 5,   // by pointer
  PAGE_TYPE_RECT = 6,     // by pointer, y up
  PAGE_TYPE_TEXT = 7,     // by pointer
  PAGE_TYPE_PAIR = 8,     // two LONGs by pointer
  PAGE_TYPE_POINTER = 9,  // pointer-sized value kept as given
  PAGE_TYPE_ACTION = 10,  // an operation: set only
  PAGE_TYPE_GUID = 11,    // a 16-byte class identifier by pointer
};

constexpr int PAGE_TEXT_CHARS = 1024;        // text buffers: 1,023 characters and a terminator
constexpr COLORREF PAGE_COLOR_NONE = 0xFF000000;
constexpr LONG PAGE_NONE = -2;               // "none" for columns, rows and lists
constexpr LONG PAGE_COLUMN_DELETED = -3;     // a tuple's column deleted from its worksheet: no values

// Length units (PageFormatLength, PageParseLength, messages 0x1400, 0x151F
// and 0x152C): the codes the program keeps in "DefaultMeasurementUnit".
enum PageUnit : int {
  PAGE_UNIT_INCH = 1,
  PAGE_UNIT_MM = 2,
  PAGE_UNIT_POINT = 3,
  PAGE_UNIT_CM = 4,
};
constexpr bool PageIsUnit(LONG unit) { return unit >= PAGE_UNIT_INCH && unit <= PAGE_UNIT_CM; }

// Notification codes sent to the registered target, with what the engine
// does with the answer. The mouse and redraw codes come from the page
// window's painting and mouse handling.
constexpr int PAGE_NOTIFY_REDRAW_BEGIN = 3595;
constexpr int PAGE_NOTIFY_REDRAW_PROGRESS = 3596;  // answer 1 abandons the redraw
constexpr int PAGE_NOTIFY_REDRAW_END = 3597;
constexpr int PAGE_NOTIFY_DOUBLE_CLICK = 3617;     // answer 3 opens the object's properties, 0 nothing
constexpr int PAGE_NOTIFY_OBJECT_DRAWN = 3620;     // object: the new object
constexpr int PAGE_NOTIFY_DRAG_BEGIN = 3624;
constexpr int PAGE_NOTIFY_DRAG_END = 3625;
// A curve (tuple) is about to be deleted: answer 1 deletes only its plot,
// 0 the plot's graph too. With data 517: the right button was released.
constexpr int PAGE_NOTIFY_DELETE_TUPLE = 3626;
constexpr int PAGE_NOTIFY_RIGHT_BUTTON_DATA = 517;
constexpr int PAGE_NOTIFY_CLICK_SELECT = 3627;
constexpr int PAGE_NOTIFY_RECT_SELECT = 3628;
constexpr int PAGE_NOTIFY_BUTTON_DOWN = 3634;      // data: x low, y high 16 bits; answer 1: the engine ignores the press
constexpr int PAGE_NOTIFY_BUTTON_UP = 3635;        // 3641 too; 3636 to 3640 and 3642 other mouse steps
constexpr int PAGE_NOTIFY_BUTTON_UP2 = 3641;
constexpr int PAGE_NOTIFY_POINTER_MOVED = 3643;    // answer 1: the engine ignores the move
constexpr int PAGE_NOTIFY_PASTE_FORMAT = 3648;     // data: the format block
constexpr int PAGE_NOTIFY_DATA_ADDING = 3649;      // data columns are about to be added (data: columns before)
constexpr int PAGE_NOTIFY_DATA_ADDED = 3650;       // data columns were added (data: columns after)

// The notification callback: owner window, target window, code, object, data.
using PageNotifyProc = LRESULT (*)(HWND owner, HWND target, int code, PAGEHANDLE object, PAGEVALUE data);
// The registration block of message 0x1510 (pointer-carrying: the callback
// field is pointer-sized here).
struct PageNotifyTarget {
  HWND target;
  LONG mask;  // 17
  PageNotifyProc callback;
  LONG reserved;
};

// The block of notification 3648: the clipboard format pasted.
struct PagePasteFormat {
  UINT format;
};

// Walk callbacks of page attributes 279 and 293: return 1 to stop.
using PageWalkProc = LONG (*)(PAGEHANDLE object, LONG ignored, PAGEVALUE clientData);

// Page-window messages.
enum PageMessage : UINT {
  PM_SETUNIT = 0x1400,          // wParam 0: -> the unit; wParam 1, lParam unit (or wParam unit, lParam 0) -> previous, -1 refused
  PM_SETGRIDWINDOW = 0x1403,    // wParam 1, lParam grid window of the page's worksheet
  PM_PRINT = 0x1405,            // lParam device context: draws the paper at its resolution -> status
  PM_SETZOOM = 0x140A,          // wParam zoom in tenths (-10 or 0xFFF6 fit), lParam null or a point
  PM_GETZOOM = 0x140B,          // lParam null or a point (scroll position) -> zoom in tenths
  PM_GETPAGE = 0x140E,          // -> page handle
  PM_GETTOOL = 0x140F,          // -> current tool
  PM_SETTOOL = 0x1410,          // wParam tool -> previous tool
  PM_GETLINETOOL = 0x1413,      // wParam id -> line-tool attribute
  PM_SETLINETOOL = 0x1414,      // wParam id, lParam value -> status
  PM_GROUP = 0x1415,            // groups the selection -> status
  PM_UNGROUP = 0x1416,          // ungroups the selected groups -> status
  PM_SENDTOBACK = 0x1417,
  PM_BRINGTOFRONT = 0x1418,
  PM_CUT = 0x1419,
  PM_COPY = 0x141A,
  PM_PASTE = 0x141B,
  PM_CLEAR = 0x141C,            // deletes the selection
  PM_CANPASTE = 0x141D,
  PM_SAVEUNDO = 0x141E,         // lParam undo text or null -> status
  PM_GETUNDOTEXT = 0x141F,      // wParam size, lParam buffer -> nonzero when a step exists
  PM_UNDO = 0x1420,             // undoes or redoes the step
  PM_SUSPENDREDRAW = 0x1423,    // wParam 1 suspend, 0 resume
  PM_SETVERBBASE = 0x142D,
  PM_SETOPTION142E = 0x142E,
  PM_PASTESPECIAL = 0x1431,     // pastes the page objects and tells the target the format (3648)
  PM_UPDATEDATA = 0x1433,       // reads the plotted columns again
  PM_SETDOCATTR = 0x1435,       // wParam id, lParam value -> status
  PM_GETDOCATTR = 0x1436,       // wParam id, lParam in-value -> value
  PM_GETDOCUMENT = 0x1437,      // -> document handle
  PM_CONVERTRECT = 0x143B,      // wParam 2 (1 for a point): lParam RECT in thousandths of an inch to screen pixels
  PM_ZOOMRECT = 0x1428,         // wParam 2, lParam RECT* in screen pixels: the area to zoom to
  PM_ZOOMTORECT = 0x1429,       // wParam 0: zooms so that area fills the window
  PM_SETRESIZEELEMENTS = 0x142B,  // wParam 0, lParam state -> previous
  PM_SETKEEPASPECT = 0x143A,    // wParam 0, lParam state -> previous
  PM_SETNOTIFY = 0x1510,        // lParam PageNotifyTarget* -> status
  PM_GETOBJECTKIND = 0x1516,    // wParam object -> kind
  PM_GETCURSORPOINT = 0x151E,   // lParam POINT* filled with the last pointer position (thousandths of an inch)
  PM_SETRULERUNIT = 0x151F,     // wParam unit -> previous, -1 refused
  PM_DRAWFULL = 0x1517,         // lParam (or wParam) device context, null the window's: the page fitted to the window
  PM_GETPICTURE = 0x1528,       // wParam 1 selected objects only -> memory block with a PageMetafilePict (page_draw.h)
  PM_CROSSHAIRS = 0x152B,       // wParam -1 toggles the crosshairs
  PM_SETUNDOOPTION = 0x1524,    // wParam 1, lParam value -> previous value
  PM_SETCENTERZOOM = 0x1525,    // wParam zoom in thousandths, lParam POINT* centre
  PM_SETFITMODE = 0x1527,       // wParam 1 fit the page to its container, lParam 3 -> previous
  PM_SETVIEWMODE = 0x1529,      // wParam 0, lParam 3: the page view's drawing mode -> previous
  PM_SETACTIVATION = 0x152A,    // wParam 0, lParam the item's activation state -> previous
  PM_GETCURSOR = 0x152C,        // lParam POINT* filled (thousandths of an inch) -> unit
  PM_GETGRIDSHOWN = 0x152E,
  PM_GETSNAP = 0x1530,
  PM_SETSNAP = 0x1531,          // wParam state -> previous
  PM_SELECTAT = 0x1535,         // wParam 0 replace, else extend; lParam four LONGs x1, y1, x2, y2 (a point: what a
                                // click there selects) -> objects selected
  PM_SETPAGEATTR = 0x501,       // wParam id, lParam value -> status
  PM_GETPAGEATTR = 0x503,       // wParam id, lParam in-value -> value
  PM_GETGRAPHATTR = 0x603,      // wParam id, lParam in-value: of the current graph
  PM_GETPLOTATTR = 0x703,       // wParam id, lParam in-value: of the current plot
};

// Ordinal numbers.
enum PageOrdinal : int {
  PAGEORD_DESTROYWINDOW = 5,
  PAGEORD_START = 8,
  PAGEORD_STOP = 9,
  PAGEORD_FORMATWINDOWLENGTH = 11,
  PAGEORD_CREATECHILDOBJECT = 25,
  PAGEORD_DELETEOBJECT = 29,
  PAGEORD_SETPAGEATTRIBUTE = 35,
  PAGEORD_SETGRAPHATTRIBUTE = 36,
  PAGEORD_SETPLOTATTRIBUTE = 37,
  PAGEORD_SETAXISATTRIBUTE = 38,
  PAGEORD_SETOBJECTATTRIBUTE = 39,
  PAGEORD_GETDATAOBJECT = 40,
  PAGEORD_GETPAGEATTRIBUTE = 45,
  PAGEORD_GETGRAPHATTRIBUTE = 46,
  PAGEORD_GETPLOTATTRIBUTE = 47,
  PAGEORD_GETAXISATTRIBUTE = 48,
  PAGEORD_GETOBJECTATTRIBUTE = 49,
  PAGEORD_GETDEFAULTSDOCUMENT = 60,
  PAGEORD_GETDOCUMENTPAGE = 61,
  PAGEORD_GETOBJECTKIND = 67,
  PAGEORD_CLEAR = 69,
  PAGEORD_PARSELENGTH = 109,
  PAGEORD_FORMATLENGTH = 110,
  PAGEORD_COPYGRAPH = 111,
  PAGEORD_CREATEWINDOW = 120,
  PAGEORD_GETDOCUMENTATTRIBUTE = 125,
  PAGEORD_SETDATAATTRIBUTE = 130,
  PAGEORD_GETDATAATTRIBUTE = 131,
  PAGEORD_DESTROYDETACHEDDATA = 132,
  PAGEORD_DRAWTODC = 154,
  PAGEORD_GETOPTION = 159,
  PAGEORD_SETOPTION = 160,
  PAGEORD_GETUNDOSTATE = 163,
  PAGEORD_IDLEWORK = 165,
  PAGEORD_GETSTOCKSCHEME = 167,
  PAGEORD_GETDATEAXISRANGE = 170,
  PAGEORD_GETMAJORDATEUNIT = 171,
  PAGEORD_GETMINORDATEUNIT = 172,
  PAGEORD_GETDATETICKINTERVAL = 173,
  PAGEORD_GETATTRIBUTETYPE = 174,
};

// The name of the function that answers an ordinal, or null.
const char* PageOrdinalName(int ordinal);

// --- ordinals ---------------------------------------------------------------

BOOL PageDestroyWindow(HWND pageWindow);
BOOL PageStart(HINSTANCE instance);
void PageStop();
LONG PageFormatWindowLength(HWND pageWindow, LONG length, LPSTR text, int size, int unit);
PAGEHANDLE PageCreateChildObject(PAGEHANDLE parent, int kind);
LONG PageDeleteObject(PAGEHANDLE object);
LONG PageSetPageAttribute(PAGEHANDLE page, LONG id, PAGEVALUE value);
LONG PageSetGraphAttribute(PAGEHANDLE graph, LONG id, PAGEVALUE value);
LONG PageSetPlotAttribute(PAGEHANDLE plot, LONG id, PAGEVALUE value);
LONG PageSetAxisAttribute(PAGEHANDLE axis, LONG id, PAGEVALUE value);
LONG PageSetObjectAttribute(PAGEHANDLE object, LONG id, PAGEVALUE value);
PAGEHANDLE PageGetDataObject(PAGEHANDLE page, LONG id, PAGEVALUE reserved);
PAGEVALUE PageGetPageAttribute(PAGEHANDLE page, LONG id, PAGEVALUE inOut);
PAGEVALUE PageGetGraphAttribute(PAGEHANDLE graph, LONG id, PAGEVALUE inOut);
PAGEVALUE PageGetPlotAttribute(PAGEHANDLE plot, LONG id, PAGEVALUE inOut);
PAGEVALUE PageGetAxisAttribute(PAGEHANDLE axis, LONG id, PAGEVALUE inOut);
PAGEVALUE PageGetObjectAttribute(PAGEHANDLE object, LONG id, PAGEVALUE inOut);
PAGEHANDLE PageGetDefaultsDocument(HINSTANCE instance);
PAGEHANDLE PageGetDocumentPage(PAGEHANDLE document);
int PageGetObjectKind(PAGEHANDLE object);
LONG PageClear(PAGEHANDLE page);
BOOL PageParseLength(LPCSTR text, LONG* length, int unit);
LONG PageFormatLength(LPSTR text, int size, LONG length, int unit);
PAGEHANDLE PageCopyGraph(PAGEHANDLE targetPage, int kind, PAGEHANDLE graph, LONG reserved);
HWND PageCreateWindow(HWND parent, LPCSTR title, int x, int y, int width, int height, HWND dataWindow,
                      DWORD style);
PAGEVALUE PageGetDocumentAttribute(PAGEHANDLE document, LONG id, PAGEVALUE inOut);
LONG PageSetDataAttribute(PAGEHANDLE data, LONG id, PAGEVALUE value);
PAGEVALUE PageGetDataAttribute(PAGEHANDLE data, LONG id, PAGEVALUE inOut);
LONG PageDestroyDetachedData(PAGEHANDLE data);
LONG PageGetOption(LONG option);
LONG PageSetOption(LONG option, LONG value);
LONG PageGetUndoState(PAGEHANDLE document);
BOOL PageIdleWork();
DWORD PageGetStockScheme(DWORD scheme);
LONG PageGetDateAxisRange(double* min, double* max);
LONG PageGetMajorDateUnit(double min, double max, double step);
LONG PageGetMinorDateUnit(double min, double max, double step);
double PageGetDateTickInterval(double min, double max);
int PageGetAttributeType(LONG id);

// --- without ordinal --------------------------------------------------------

// The status of the last call that returned a value instead of a status.
LONG PageGetLastStatus();
// The n-th colour of a stock scheme (0xFF000000 past its last colour).
COLORREF PageGetSchemeColor(DWORD scheme, int index);
// A new page with its document and data object, without a window; 0 when
// out of memory. PageDestroyPage deletes it with everything on it.
PAGEHANDLE PageCreatePage();
LONG PageDestroyPage(PAGEHANDLE page);
// Lets the curves of a data object bound to a worksheet (3584) follow whole
// columns inserted into it or deleted from it (page_columns.cpp).
void PageFollowWorksheetColumns(PAGEHANDLE data);
// The contents of page `from` were copied to page `to` (a page window's page,
// or a closed page read again from its stream): the undo of a deletion of
// worksheet columns gives their columns back to the plots of `to`, taken in
// the same order as on `from`.
void PageFollowMovedPage(PAGEHANDLE from, PAGEHANDLE to);
// The page an object lives on (0 for none).
PAGEHANDLE PageGetObjectPage(PAGEHANDLE object);
// The page window showing a page, or null.
HWND PageGetPageWindow(PAGEHANDLE page);
// A text being typed in a page window ends as a click elsewhere ends it: an
// empty one goes, a typed one is told as drawn (3620). Nothing for another
// window or a page window not typing.
void PageEndTyping(HWND window);
// Text attributes into a buffer of any size (cut to fit, always terminated).
LONG PageGetTextAttribute(PAGEHANDLE object, LONG id, LPSTR buffer, int size);
// An axis side's value (the side's line attributes and the axis's per-side
// ids) read without choosing the side, so that a side without a line is
// not given one: it answers what a new line of that side would (a grid
// side's line type 1, no line). Other ids as PageGetObjectAttribute.
PAGEVALUE PageGetAxisSideAttribute(PAGEHANDLE axis, LONG side, LONG id, PAGEVALUE inOut);

// Undo: one step per page, saved before an edit; undoing it swaps the page
// with the step, so a second call redoes.
LONG PageSaveUndoStep(PAGEHANDLE page, LPCSTR text);
// The step from bytes of the page taken earlier (PageSaveToBytes): an edit
// known to have happened only once it is done.
LONG PageSetUndoStep(PAGEHANDLE page, const std::string& bytes, LPCSTR text);
BOOL PageGetUndoText(PAGEHANDLE page, LPSTR buffer, int size);
LONG PageUndo(PAGEHANDLE page);

// The values a plot draws for a dimension of its current tuple: numbers read
// from the page's worksheet column (missing values and texts skipped), or
// the row numbers 1, 2, ... for a tuple without a column.
LONG PageReadTupleValues(PAGEHANDLE plot, int dimension, std::vector<double>* values);

// Storage: the page and its document, objects, data binding and undo-free
// state go into the stream "KNBContents" of the storage (docs/page-format.md).
// The format written is the document's save format (3351), else the current.
LONG PageSaveToStorage(PAGEHANDLE page, IStorage* storage);
LONG PageLoadFromStorage(PAGEHANDLE page, IStorage* storage);
// The same bytes to and from memory.
LONG PageSaveToBytes(PAGEHANDLE page, std::string* bytes, DWORD formatCode);
LONG PageLoadFromBytes(PAGEHANDLE page, const void* bytes, size_t size);

// Every object of the page and every attribute it holds, one per line, in a
// fixed order: what a save and reload must keep.
std::string PageDumpText(PAGEHANDLE page);

// The attribute reference (docs/page-attributes.md) as Markdown.
std::string PageAttributeTableMarkdown();

// Number of live objects of the engine (for leak checks).
size_t PageObjectCount();

// Format codes of older page formats and the current one.
constexpr DWORD PAGE_FORMAT_CURRENT = 0x80000;
constexpr DWORD PAGE_FORMAT_OLDEST = 0x30000;
