// The drawing wrappers: handle maps, ownership, and the members that do more
// than pass a call on.
#include "platform/afx/afxgdi.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/resources.h"
#include "platform/gdi/dib_format.h"

// Keeps C++ wrapper objects in step with raw drawing handles, so that each handle is deleted or
// released once, by the wrapper that owns it. Two maps, one for drawing objects and one for device
// contexts, record owners and temporaries. Attach enters a handle as owned, Detach removes it, and
// FromHandle answers the owner or else makes or reuses a temporary. The delete functions act on
// the handle only when the map names the caller as owner. The painting, client and window contexts
// detach first in their destructors, so the base destructor finds nothing left to delete.
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

// Handle maps: the wrapper that owns each handle, and the temporary wrappers
// FromHandle made for handles nobody owns.
namespace {

// A temporary wrapper lets go of its handle (LetGo) before it is freed, so its
// destructor deletes nothing.
void LetGo(CGdiObject* o) { o->m_hObject = nullptr; }
void LetGo(CDC* dc) { dc->m_hDC = dc->m_hAttribDC = nullptr; }

// A handle sits in at most one of the two maps: FromHandle looks among the owners before it makes
// a temporary, and Adopt drops the temporary before it records an owner. The owners are plain
// pointers to wrappers living elsewhere, while the temporaries belong to the map.
template <typename H, typename W>
struct HandleMap {
  std::unordered_map<H, W*> owners;
  std::unordered_map<H, std::unique_ptr<W>> temps;

  bool Owns(H h, const W* w) const {
    auto it = owners.find(h);
    return it != owners.end() && it->second == w;
  }
  // A handle taken over from a temporary wrapper: the temporary goes.
  void Adopt(H h, W* w) {
    if (auto it = temps.find(h); it != temps.end()) {
      // Pointers that FromHandle gave out earlier for this handle end here.
      LetGo(it->second.get());
      temps.erase(it);
    }
    owners[h] = w;
  }
  // The entry goes only if it still names this wrapper. When a second wrapper attaches the same
  // handle, Adopt overwrites the entry, and the first wrapper must not erase its successor's
  // claim.
  void Forget(H h, const W* w) {
    if (Owns(h, w)) owners.erase(h);
  }
  void FreeTemps() {
    for (auto& [h, w] : temps) LetGo(w.get());
    temps.clear();
  }
};

struct GdiMaps {
  HandleMap<HGDIOBJ, CGdiObject> objects;
  HandleMap<HDC, CDC> dcs;
};

// Built on first use, so a wrapper constructed at global scope can already register its handle.
GdiMaps& Maps() {
  static GdiMaps maps;
  return maps;
}

CRuntimeClass* ClassFor(HGDIOBJ object) {
  switch (::GetObjectType(object)) {
    case OBJ_PEN: return RUNTIME_CLASS(CPen);
    case OBJ_BRUSH: return RUNTIME_CLASS(CBrush);
    case OBJ_FONT: return RUNTIME_CLASS(CFont);
    case OBJ_BITMAP: return RUNTIME_CLASS(CBitmap);
    case OBJ_PAL: return RUNTIME_CLASS(CPalette);
    case OBJ_REGION: return RUNTIME_CLASS(CRgn);
    default: return RUNTIME_CLASS(CGdiObject);
  }
}

// Only CGdiObject among these classes is declared with DYNCREATE, so the others cannot be made
// through their runtime class and are listed by hand. A class added to ClassFor needs a line here
// too: otherwise the class test in FromHandle would fail each time and replace the temporary on
// every call.
std::unique_ptr<CGdiObject> NewWrapperOf(const CRuntimeClass* cls) {
  if (cls == RUNTIME_CLASS(CPen)) return std::make_unique<CPen>();
  if (cls == RUNTIME_CLASS(CBrush)) return std::make_unique<CBrush>();
  if (cls == RUNTIME_CLASS(CFont)) return std::make_unique<CFont>();
  if (cls == RUNTIME_CLASS(CBitmap)) return std::make_unique<CBitmap>();
  if (cls == RUNTIME_CLASS(CPalette)) return std::make_unique<CPalette>();
  if (cls == RUNTIME_CLASS(CRgn)) return std::make_unique<CRgn>();
  return std::make_unique<CGdiObject>();
}

// The point or size a call writes (the old value of a Set..., the value of a
// Get...).
template <typename Fn>
CPoint PointOf(Fn fn) {
  // Zeroed first, so a call that fails and writes nothing yields (0, 0).
  POINT p{};
  fn(&p);
  return {p.x, p.y};
}

template <typename Fn>
CSize SizeOf(Fn fn) {
  SIZE s{};
  fn(&s);
  return {s.cx, s.cy};
}

// Converts (0, 0) and (cx, cy) and takes the difference. With a viewport origin of (10, 10) in
// MM_TEXT, a size of 5 by 5 becomes the points (10, 10) and (15, 15), which gives 5 by 5 again. A
// mapping mode whose y axis points up makes cy change sign.
void ConvertSize(HDC dc, LPSIZE size, BOOL (*convert)(HDC, LPPOINT, int)) {
  POINT pts[2] = {{0, 0}, {size->cx, size->cy}};
  convert(dc, pts, 2);
  size->cx = pts[1].x - pts[0].x;
  size->cy = pts[1].y - pts[0].y;
}

}  // namespace

// A pointer from FromHandle to a temporary must not be kept across this call.
void AfxDeleteTempGdiMaps() {
  Maps().objects.FreeTemps();
  Maps().dcs.FreeTemps();
}

// CGdiObject.

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) {
  if (!object) return nullptr;
  auto& m = Maps().objects;
  if (auto it = m.owners.find(object); it != m.owners.end()) return it->second;
  auto& slot = m.temps[object];
  // A handle may come back as an object of another type once the first is
  // gone: the temporary must be of the class that fits.
  CRuntimeClass* cls = ClassFor(object);
  // The handle test fails when someone called Detach or DeleteObject on the temporary, which
  // leaves it empty in the map.
  if (slot && slot->m_hObject == object && slot->GetRuntimeClass() == cls) return slot.get();
  if (slot) LetGo(slot.get());
  slot = NewWrapperOf(cls);
  slot->m_hObject = object;
  return slot.get();
}

BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (!object || m_hObject) return FALSE;
  m_hObject = object;
  Maps().objects.Adopt(object, this);
  return TRUE;
}

// The caller takes over the duty to delete the returned handle.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h) Maps().objects.Forget(h, this);
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Ownership has to be read before Detach, which erases the entry it is read from.
  bool owner = Maps().objects.Owns(m_hObject, this);
  HGDIOBJ h = Detach();
  return owner ? ::DeleteObject(h) : FALSE;
}

BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

// Pens, brushes, fonts, bitmaps and palettes.

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
  return Attach(::CreatePatternBrush(static_cast<HBITMAP>(AfxHandleOf(bitmap))));
}

BOOL CFont::CreatePointFont(int pointSize, LPCSTR faceName, CDC* dc) {
  LOGFONTA font{};
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfHeight = pointSize;
  // The struct was zeroed, so copying at most LF_FACESIZE - 1 characters leaves a terminator after
  // a long name.
  if (faceName) std::strncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreatePointFontIndirect(&font, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTA* font, CDC* dc) {
  if (!font) return FALSE;
  HDC hdc = dc ? dc->m_hAttribDC : ::GetDC(nullptr);
  LOGFONTA f = *font;
  // Tenths of a point to device pixels, then to the logical units of dc.
  POINT pt{0, static_cast<LONG>(std::lround(::GetDeviceCaps(hdc, LOGPIXELSY) * static_cast<double>(f.lfHeight) / 720))};
  // Converting the origin as well and subtracting it leaves a pure distance, whatever origins dc
  // has set. For example, 120 tenths at 96 pixels per inch is 96 * 120 / 720 = 16 pixels, and in
  // MM_TEXT lfHeight becomes -16. The minus sign asks for character height rather than cell
  // height, and abs covers modes where y points up.
  POINT origin{0, 0};
  ::DPtoLP(hdc, &pt, 1);
  ::DPtoLP(hdc, &origin, 1);
  f.lfHeight = -std::abs(pt.y - origin.y);
  if (!dc) ::ReleaseDC(nullptr, hdc);
  return CreateFontIndirect(&f);
}

// A new memory context holds a monochrome bitmap, so a bitmap made compatible with it is
// monochrome too; pass a screen or window context to get colour.
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(AfxHandleOf(dc), width, height));
}

BOOL CBitmap::LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCEA(id)); }

BOOL CBitmap::LoadBitmap(LPCSTR name) {
  // Tested before loading, because Attach would refuse the new bitmap and nobody would own it.
  if (m_hObject) return FALSE;
  return Attach(::LoadBitmapA(AfxGetResourceHandle(), name));
}

int CPalette::GetEntryCount() const {
  WORD count = 0;
  return GetObject(sizeof count, &count) ? count : 0;
}

// CDC.

CDC::~CDC() {
  if (m_hDC) DeleteDC();
}

CDC* CDC::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  auto& m = Maps().dcs;
  if (auto it = m.owners.find(dc); it != m.owners.end()) return it->second;
  auto& slot = m.temps[dc];
  // A temporary emptied by Detach or DeleteDC is replaced by a fresh one.
  if (!slot || slot->m_hDC != dc) {
    slot = std::make_unique<CDC>();
    slot->m_hDC = slot->m_hAttribDC = dc;
  }
  return slot.get();
}

BOOL CDC::Attach(HDC dc) {
  if (!dc || m_hDC) return FALSE;
  // Drawing and setters use m_hDC while most queries read m_hAttribDC, so both must be set
  // together for queries to reflect what was set.
  m_hDC = m_hAttribDC = dc;
  Maps().dcs.Adopt(dc, this);
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  if (h) Maps().dcs.Forget(h, this);
  m_hDC = m_hAttribDC = nullptr;
  return h;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // As with drawing objects, ownership is read before Detach clears it.
  bool owner = Maps().dcs.Owns(m_hDC, this);
  HDC h = Detach();
  return owner ? ::DeleteDC(h) : FALSE;
}

CGdiObject* CDC::SelectGdiObject(HGDIOBJ object) {
  // A null object is turned away here, so null from this function means that nothing was selected.
  if (!m_hDC || !object) return nullptr;
  return CGdiObject::FromHandle(::SelectObject(m_hDC, object));
}

CPoint CDC::SetViewportOrg(int x, int y) { return PointOf([&](LPPOINT p) { ::SetViewportOrgEx(m_hDC, x, y, p); }); }
CPoint CDC::GetViewportOrg() const { return PointOf([&](LPPOINT p) { ::GetViewportOrgEx(m_hAttribDC, p); }); }
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  return PointOf([&](LPPOINT p) { ::OffsetViewportOrgEx(m_hDC, dx, dy, p); });
}
CPoint CDC::SetWindowOrg(int x, int y) { return PointOf([&](LPPOINT p) { ::SetWindowOrgEx(m_hDC, x, y, p); }); }
CPoint CDC::GetWindowOrg() const { return PointOf([&](LPPOINT p) { ::GetWindowOrgEx(m_hAttribDC, p); }); }
CPoint CDC::OffsetWindowOrg(int dx, int dy) {
  return PointOf([&](LPPOINT p) { ::OffsetWindowOrgEx(m_hDC, dx, dy, p); });
}
CSize CDC::SetViewportExt(int cx, int cy) { return SizeOf([&](LPSIZE s) { ::SetViewportExtEx(m_hDC, cx, cy, s); }); }
CSize CDC::GetViewportExt() const { return SizeOf([&](LPSIZE s) { ::GetViewportExtEx(m_hAttribDC, s); }); }
CSize CDC::SetWindowExt(int cx, int cy) { return SizeOf([&](LPSIZE s) { ::SetWindowExtEx(m_hDC, cx, cy, s); }); }
CSize CDC::GetWindowExt() const { return SizeOf([&](LPSIZE s) { ::GetWindowExtEx(m_hAttribDC, s); }); }

// A size is the distance between two points, so the origins drop out.
void CDC::LPtoDP(LPSIZE size) const { ConvertSize(m_hAttribDC, size, ::LPtoDP); }
void CDC::DPtoLP(LPSIZE size) const { ConvertSize(m_hAttribDC, size, ::DPtoLP); }

CPoint CDC::MoveTo(int x, int y) { return PointOf([&](LPPOINT p) { ::MoveToEx(m_hDC, x, y, p); }); }
CPoint CDC::GetCurrentPosition() const { return PointOf([&](LPPOINT p) { ::GetCurrentPositionEx(m_hAttribDC, p); }); }

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  // Opaque text output with no characters paints just the rectangle in the background colour, so
  // no brush has to be made; the old colour is put back afterwards.
  COLORREF old = ::SetBkColor(m_hDC, color);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
  Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

// The right and bottom edges run full length and own the shared corners. For a 10 by 10 box at (0,
// 0), the top covers x 0 to 8 and the left covers y 0 to 8, while column 9 and row 9 are drawn
// whole in bottomRight.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const {
  return SizeOf([&](LPSIZE s) { ::GetTextExtentPoint32A(m_hAttribDC, text, count, s); });
}

int CDC::StartDoc(LPCSTR docName) {
  // Zeroing leaves the output name null, which sends the document to the context's own device.
  DOCINFOA info{};
  info.cbSize = sizeof info;
  info.lpszDocName = docName;
  return ::StartDocA(m_hDC, &info);
}

// The window contexts: they end as they began (EndPaint, ReleaseDC), never
// with DeleteDC.

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

// Detach answers null when BeginPaint gave no context, and then EndPaint is not called.
CPaintDC::~CPaintDC() {
  if (Detach()) ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() {
  // The release needs the same window that GetDC was given, which is why m_hWnd is kept, null for
  // the screen included.
  if (HDC h = Detach()) ::ReleaseDC(m_hWnd, h);
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC() {
  if (HDC h = Detach()) ::ReleaseDC(m_hWnd, h);
}
