/*
 * Holds the ownership rules that the wrappers of page-engine objects share, and the setters that
 * need more than one attribute write. A wrapper deletes its object only while it is marked as
 * owner, which it is after creating the object itself; Release does this and clears the handles,
 * so calling it again has no effect. Construction reports failure by leaving the handle 0, which
 * IsValid shows.
 */
#include "graph/KGraphObject.h"

#include <cstring>
#include <new>

#include "foundation/KError.h"
#include "foundation/Settings.h"
#include "graph/GraphStrings.h"
#include "platform/core/winuser.h"

IMPLEMENT_DYNAMIC(KGraphObject, CObject)

namespace {
// Shared by all wrappers of the process, so a change affects each Release until it is put back.
BOOL g_deleteSuppressed = FALSE;
constexpr UINT kMsgGetPage = 0x140E;

// Takes the kinds as one unbroken run of numbers from page to data.
bool ValidKind(int kind) { return kind >= PAGE_KIND_PAGE && kind <= PAGE_KIND_DATA; }
}  // namespace

KGraphObject::KGraphObject() = default;

KGraphObject::KGraphObject(int kind, HWND pageWindow, PAGEHANDLE handle, PAGEHANDLE page) {
  CreateOrAttach(kind, pageWindow, handle, page);
}

KGraphObject::KGraphObject(int kind, const KGraphObject& container) {
  m_hPage = container.m_hPage;
  if (m_hPage && ValidKind(kind)) {
    m_hObject = PageCreateChildObject(m_hPage, kind);
    m_bOwnsHandle = m_hObject != 0;
  }
  if (!m_hObject) KError(kErrorInternal, __FILE__, __LINE__);
}

KGraphObject::~KGraphObject() { Release(); }

void KGraphObject::CreateOrAttach(int kind, HWND pageWindow, PAGEHANDLE handle, PAGEHANDLE page) {
  if (handle) {
    // When a constructor runs this, the base Attach is called even for a derived class, so a class
    // with member wrappers has to attach them itself.
    Attach(handle, page);
    m_bOwnsHandle = FALSE;
    return;
  }
  if (!kind && !pageWindow && !page) return;  // nothing given
  if (!page && pageWindow) page = static_cast<PAGEHANDLE>(SendMessageA(pageWindow, kMsgGetPage, 0, 0));
  if (kind == PAGE_KIND_PAGE) {
    if (!page) {
      KError(kErrorInternal, __FILE__, __LINE__);
      return;
    }
    m_hObject = page;
    m_hPage = page;
    // The page existed before the wrapper, so Release must not delete it.
    m_bOwnsHandle = FALSE;
    return;
  }
  if (!page || !ValidKind(kind)) {
    KError(kErrorInternal, __FILE__, __LINE__);
    return;
  }
  m_hPage = page;
  m_hObject = PageCreateChildObject(page, kind);
  m_bOwnsHandle = m_hObject != 0;
  if (!m_hObject) KError(kErrorInternal, __FILE__, __LINE__);
}

void KGraphObject::Release() {
  // While deletion is suppressed the engine object stays, though the wrapper forgets it. A failed
  // delete is reported, and the handle is dropped all the same.
  if (m_hObject && m_bOwnsHandle && !g_deleteSuppressed) {
    if (PageDeleteObject(m_hObject) != PAGE_OK) KError(kErrorInternal, __FILE__, __LINE__);
  }
  m_hObject = 0;
  m_hPage = 0;
  m_bOwnsHandle = FALSE;
}

BOOL KGraphObject::SetOwnsHandle(BOOL owns) {
  BOOL prev = m_bOwnsHandle;
  m_bOwnsHandle = owns;
  return prev;
}

BOOL KGraphObject::SetDeleteSuppressed(BOOL suppressed) {
  // Answering the earlier setting lets a caller put it back, which keeps nested uses right.
  BOOL prev = g_deleteSuppressed;
  g_deleteSuppressed = suppressed;
  return prev;
}

LONG KGraphObject::SetAttribute(LONG id, PAGEVALUE value) { return PageSetObjectAttribute(m_hObject, id, value); }

PAGEVALUE KGraphObject::GetAttribute(LONG id, PAGEVALUE inOut) { return PageGetObjectAttribute(m_hObject, id, inOut); }

LONG KGraphObject::GetAttribute22(LPSTR buffer) {
  return static_cast<LONG>(GetAttribute(22, reinterpret_cast<PAGEVALUE>(buffer)));
}

LONG KGraphObject::SetRect(const RECT& rect) { return SetAttribute(11, reinterpret_cast<PAGEVALUE>(&rect)); }

LONG KGraphObject::SetColor(COLORREF color) { return SetAttribute(4, static_cast<LONG>(color)); }

// Neither deletes the object held before nor changes m_bOwnsHandle, so the flag then applies to
// the new handle.
int KGraphObject::Attach(PAGEHANDLE handle, PAGEHANDLE page) {
  m_hObject = handle;
  m_hPage = page;
  return PageGetObjectKind(handle);
}

LONG KGraphObject::SetRectFromCenter(LONG cx, LONG cy, LONG width, LONG height) {
  // The halves are whole numbers: a width of 5 gives 2 on each side, so the rectangle is 4 wide.
  RECT r{cx - width / 2, cy + height / 2, cx + width / 2, cy - height / 2};
  return SetRect(r);
}

LONG KGraphObject::SetList(LONG repeatId, LONG listId, LONG value) {
  // A real list first sets the repeat attribute to 4; PAGE_NONE goes to the list id alone and
  // leaves the repeat as it is.
  if (value != PAGE_NONE) {
    LONG st = SetAttribute(repeatId, 4);
    if (st != PAGE_OK) return st;
  }
  return SetAttribute(listId, value);
}

// --- symbol, text, legend, tuple ---------------------------------------------

LONG KGraphSymbol::SetAdornment(LONG v) {
  LONG st = SetAttribute(1799, 0xCF2);
  if (st != PAGE_OK) return st;
  // Bits of v outside 0xCF0 are dropped: 0x35 goes out as 0x231.
  return SetAttribute(1799, (v & 0xCF0) | 0x201);
}

KGraphText::KGraphText(const KGraphObject& container, LPCSTR text) : KGraphObject(PAGE_KIND_TEXT, container) {
  if (IsValid()) SetText(text);
}

KGraphLegend::KGraphLegend(const KGraphObject& graph, LONG a, LONG b) : KGraphText(graph) {
  if (IsValid()) BindToGraph(graph, a, b);
}

KGraphLegend::KGraphLegend(const KGraphObject& graph, LONG a, LONG b, LPCSTR text) : KGraphText(graph, text) {
  if (IsValid()) BindToGraph(graph, a, b);
}

LONG KGraphLegend::BindToGraph(const KGraphObject& graph, LONG a, LONG b) {
  LONG st = SetAttribute(1312, static_cast<LONG>(graph.GetHandle()));
  if (st == PAGE_OK) st = SetAttribute(1313, a);
  if (st == PAGE_OK) st = SetAttribute(1314, b);
  // A partly bound legend is not kept. The constructors ignore this status, so the invalid wrapper
  // is what tells their callers.
  if (st != PAGE_OK) Release();
  return st;
}

LONG KGraphTuple::SetColumn(LONG column) {
  LONG st = SetAttribute(2312, column);
  if (st != PAGE_OK) return st;
  return SetAttribute(2313, PAGE_NONE);
}

LONG KGraphTuple::SetColumnReference(LONG v) {
  LONG st = SetAttribute(2325, 8);
  if (st == PAGE_OK) st = SetAttribute(2313, v);
  if (st == PAGE_OK) st = SetAttribute(2328, PAGE_NONE);
  return st;
}

LONG KGraphTuple::EnsureSourceKind(LONG f) {
  LONG want = f ? 7 : 8;
  // 2325 is written only when it differs: f of 3 wants 7, f of 0 wants 8.
  if (GetSourceKind() == want) return PAGE_OK;
  return SetSourceKind(want);
}

LONG KGraphTuple::SetCalculationKind(LONG v) {
  EnsureSourceKind(v);
  return SetAttribute(2331, v);
}

LONG KGraphTuple::SetCalculationKind2(LONG v) {
  EnsureSourceKind(v);
  return SetAttribute(2329, v);
}

LONG KGraphTuple::SetCalculationKind3(LONG v) {
  EnsureSourceKind(v);
  return SetAttribute(2330, v);
}

int GraphDefaultsInt(const char* key, int defaultValue) { return GetIniInt("Graph Defaults", key, defaultValue); }

std::string GraphDefaultFontName() {
  char face[33] = {};
  if (GetIniString("Graph Defaults", "Font", "Arial", face, sizeof face) <= 0 && !*face) std::strncpy(face, "Arial", 32);
  // Index 32 is the last of the 33 bytes, so a name that filled the buffer still ends there.
  face[32] = 0;
  return face;
}
