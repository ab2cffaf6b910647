// The object table: pens, brushes, bitmaps, regions, palettes and device
// contexts, with the stock objects and the system colours.
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/winbase.h"
#include "platform/gdi/gdi_internal.h"

namespace gdi {
namespace {

// Hands out handles for drawing objects and turns them back into pointers. The creation functions
// build an object on the heap and pass it to NewObject, which records it with its kind under a
// fresh number; from then on the table owns it. Lookups go through EntryOf and compare kinds, so a
// stale handle or one of the wrong kind gives null instead of a wrong cast. DeleteObjectHook
// decides whether a caller may delete an object, while FreeObject removes it without asking. Stock
// objects and system colour brushes are made on first request and kept in the same table.
struct Entry {
  Kind kind = Kind::None;
  void* object = nullptr;
};

struct Table {
  // Handles are 0x0B000000 + 4 * number; numbers are never reused, so a stale
  // handle is no object. Only living objects are held: a program open all
  // day makes millions of brushes and contexts while it paints.
  std::unordered_map<uintptr_t, Entry> entries;
  // Number of the next object. It only goes up, even when objects are freed.
  uintptr_t next = 0;
  // The living device contexts, which a deleted object may still be selected into.
  std::unordered_set<Dc*> dcs;
  // Holds stock objects under their index and system colour brushes under 1000 + colour index.
  // IsStock compares the values, so whatever is put here is kept from DeleteObjectHook.
  std::unordered_map<int, HGDIOBJ> stock;
};

// Never destroyed: objects still alive at exit stay reachable.
Table& T() {
  static Table* t = new Table;
  return *t;
}

constexpr uintptr_t kBase = 0x0B000000;

// Undoes the arithmetic of NewObject: 0x0B000008 gives number 2, while 0x0B000006 is refused
// because it is not a multiple of 4 above the base. The pointer leads into the table and dangles
// once that entry is erased.
Entry* EntryOf(HGDIOBJ h) {
  auto v = reinterpret_cast<uintptr_t>(h);
  if (v < kBase || (v - kBase) % 4) return nullptr;
  auto& e = T().entries;
  auto it = e.find((v - kBase) / 4);
  return it != e.end() ? &it->second : nullptr;
}

bool IsStock(HGDIOBJ h) {
  for (auto& [i, s] : T().stock)
    if (s == h) return true;
  return false;
}

// The object is held as a void pointer, so the kind must be the one it was registered with; it
// selects the type whose destructor runs.
void Destroy(Kind kind, void* o) {
  switch (kind) {
    case Kind::Pen: delete static_cast<Pen*>(o); break;
    case Kind::Brush: {
      auto* b = static_cast<Brush*>(o);
      // The pattern is the brush's own copy with its own table entry, so it is released through
      // FreeObject, which drops the entry too. Solid, hatched and halftone brushes have none.
      if (b->pattern) FreeObject(b->pattern);
      delete b;
      break;
    }
    case Kind::Bitmap: delete static_cast<Bitmap*>(o); break;
    case Kind::Region: delete static_cast<Region*>(o); break;
    case Kind::Palette: delete static_cast<Palette*>(o); break;
    case Kind::Dc: delete static_cast<Dc*>(o); break;
    case Kind::Metafile: delete static_cast<Metafile*>(o); break;
    default: break;
  }
}

// A flat light theme: white views, light grey faces, blue selection.
COLORREF SysColor(int index) {
  switch (index) {
    case COLOR_SCROLLBAR: return RGB(0xE8, 0xE8, 0xE7);
    case COLOR_BACKGROUND: return RGB(0x3D, 0x84, 0x6B);
    case COLOR_ACTIVECAPTION: return RGB(0xEB, 0xEB, 0xEB);
    case COLOR_INACTIVECAPTION: return RGB(0xFA, 0xFA, 0xFA);
    case COLOR_MENU: return RGB(0xFF, 0xFF, 0xFF);
    case COLOR_WINDOW: return RGB(0xFF, 0xFF, 0xFF);
    case COLOR_WINDOWFRAME: return RGB(0xCD, 0xC7, 0xC2);
    case COLOR_MENUTEXT: return RGB(0x2E, 0x34, 0x36);
    case COLOR_WINDOWTEXT: return RGB(0x2E, 0x34, 0x36);
    case COLOR_CAPTIONTEXT: return RGB(0x2E, 0x34, 0x36);
    case COLOR_ACTIVEBORDER: return RGB(0xCD, 0xC7, 0xC2);
    case COLOR_INACTIVEBORDER: return RGB(0xDE, 0xDD, 0xDA);
    case COLOR_APPWORKSPACE: return RGB(0xDE, 0xDD, 0xDA);
    case COLOR_HIGHLIGHT: return RGB(0x35, 0x84, 0xE4);
    case COLOR_HIGHLIGHTTEXT: return RGB(0xFF, 0xFF, 0xFF);
    case COLOR_BTNFACE: return RGB(0xF6, 0xF5, 0xF4);
    case COLOR_BTNSHADOW: return RGB(0xCD, 0xC7, 0xC2);
    case COLOR_GRAYTEXT: return RGB(0x92, 0x95, 0x95);
    case COLOR_BTNTEXT: return RGB(0x2E, 0x34, 0x36);
    case COLOR_INACTIVECAPTIONTEXT: return RGB(0x92, 0x95, 0x95);
    case COLOR_BTNHIGHLIGHT: return RGB(0xFF, 0xFF, 0xFF);
    case COLOR_3DDKSHADOW: return RGB(0x9A, 0x99, 0x96);
    case COLOR_3DLIGHT: return RGB(0xFA, 0xFA, 0xFA);
    case COLOR_INFOTEXT: return RGB(0xFF, 0xFF, 0xFF);
    case COLOR_INFOBK: return RGB(0x35, 0x35, 0x35);
    // An index without a colour gives black, the same value as a real black, so callers cannot
    // tell the two apart.
    default: return 0;
  }
}

}  // namespace

// The surfaces go before the pixel memory, because cairo requires memory that a surface draws on
// to outlive it. The bits are released with free and so must come from malloc or its relatives,
// not from new.
Bitmap::~Bitmap() {
  if (surface) cairo_surface_destroy(surface);
  if (fine) cairo_surface_destroy(fine);
  std::free(bits);
}

Region::~Region() {
  if (rgn) cairo_region_destroy(rgn);
}

// Takes ownership of the object, which must be allocated with new and really be of the given kind.
// A context is also entered in dcs, so that InUse can see what is selected into it. Installing the
// hooks each time is harmless: it sets the same two pointers again.
HGDIOBJ NewObject(Kind kind, void* object) {
  InstallHooks();
  Table& t = T();
  const uintptr_t number = t.next++;
  t.entries.emplace(number, Entry{kind, object});
  if (kind == Kind::Dc) t.dcs.insert(static_cast<Dc*>(object));
  return reinterpret_cast<HGDIOBJ>(kBase + 4 * number);
}

// Counts every living entry, including stock objects, system colour brushes and the bitmap copies
// owned by pattern brushes.
size_t HeldObjectCount() { return T().entries.size(); }

Kind KindOf(HGDIOBJ handle) {
  Entry* e = EntryOf(handle);
  return e ? e->kind : Kind::None;
}

// Null covers both an unknown handle and one of another kind. The table keeps ownership of what is
// returned.
void* ObjectOf(HGDIOBJ handle, Kind kind) {
  Entry* e = EntryOf(handle);
  return e && e->kind == kind ? e->object : nullptr;
}

Dc* DcOf(HDC dc) { return static_cast<Dc*>(ObjectOf(dc, Kind::Dc)); }
// The unique_ptr gives up the context here; from now on only FreeObject destroys it.
HDC NewDc(std::unique_ptr<Dc> dc) { return static_cast<HDC>(NewObject(Kind::Dc, dc.release())); }

void FreeObject(HGDIOBJ handle) {
  Entry* e = EntryOf(handle);
  if (!e) return;
  // The entry is copied because erasing it invalidates the pointer. It is erased before the object
  // is destroyed, since destroying a pattern brush calls FreeObject again and changes the same
  // table.
  Entry copy = *e;
  T().entries.erase((reinterpret_cast<uintptr_t>(handle) - kBase) / 4);
  if (copy.kind == Kind::Dc) T().dcs.erase(static_cast<Dc*>(copy.object));
  Destroy(copy.kind, copy.object);
}

// Takes over the caller's reference to the cairo region, which the Region destructor releases; the
// caller must not destroy it as well.
HRGN NewRegion(cairo_region_t* rgn) {
  auto* r = new Region;
  r->rgn = rgn;
  return static_cast<HRGN>(NewObject(Kind::Region, r));
}

namespace {

// Checks what each living context has selected at the moment, by comparing handles. The cost grows
// with the number of living contexts.
bool InUse(HGDIOBJ h) {
  for (Dc* dc : T().dcs) {
    if (dc->st.pen == h || dc->st.brush == h || dc->st.font == h || dc->bitmap == h || dc->st.palette == h)
      return true;
  }
  return false;
}

// Contexts and metafiles are refused here. Deleting a stock object reports success but leaves it
// alive, because its handle is shared. An object still selected into a context is kept and FALSE
// returned, so the caller has to select it out and delete again. A second delete of the same
// handle also fails, as its number is gone.
BOOL DeleteObjectHook(HGDIOBJ object) {
  Kind k = KindOf(object);
  if (k == Kind::None || k == Kind::Dc || k == Kind::Metafile) return FALSE;
  if (IsStock(object)) return TRUE;
  if (InUse(object)) return FALSE;
  FreeObject(object);
  return TRUE;
}

template <typename T>
int CopyOut(const T& value, int size, LPVOID buffer) {
  // Without a buffer the answer is the size needed, whatever size was passed. With one, a short
  // buffer gets the first bytes only, and a size of zero or less copies nothing.
  if (!buffer) return sizeof(T);
  int n = size < static_cast<int>(sizeof(T)) ? size : static_cast<int>(sizeof(T));
  if (n <= 0) return 0;
  std::memcpy(buffer, &value, static_cast<size_t>(n));
  return n;
}

int GetObjectHook(HGDIOBJ object, int size, LPVOID buffer) {
  switch (KindOf(object)) {
    case Kind::Pen: {
      auto* p = PenOf(object);
      // Style, type, end cap and join occupy separate bits, so they are joined back into one style
      // value as ExtCreatePen takes it.
      LOGPEN lp{static_cast<UINT>(p->style | (p->geometric ? PS_GEOMETRIC : 0) | p->cap | p->join),
                POINT{p->width, 0}, p->color};
      return CopyOut(lp, size, buffer);
    }
    case Kind::Brush: {
      auto* b = BrushOf(object);
      LOGBRUSH lb{b->style, b->color,
                  b->style == BS_PATTERN ? reinterpret_cast<ULONG_PTR>(b->pattern) : static_cast<ULONG_PTR>(b->hatch)};
      return CopyOut(lb, size, buffer);
    }
    case Kind::Bitmap: {
      auto* bm = BitmapOf(object);
      DIBSECTION ds{};
      ds.dsBm.bmWidth = bm->width;
      ds.dsBm.bmHeight = bm->height;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = static_cast<WORD>(bm->bpp);
      // Rows of an ordinary bitmap are padded to 16 bits, those of a DIB below to 32. For 10
      // pixels at 1 bit, (10 + 15) / 16 * 2 gives 2 bytes and (10 + 31) / 32 * 4 gives 4.
      ds.dsBm.bmWidthBytes = ((bm->width * bm->bpp + 15) / 16) * 2;
      if (bm->dib) {
        ds.dsBm.bmWidthBytes = ((bm->width * bm->bpp + 31) / 32) * 4;
        ds.dsBm.bmBits = bm->bits;
        ds.dsBmih = bm->header;
        std::memcpy(ds.dsBitfields, bm->masks, sizeof ds.dsBitfields);
        // Only a caller with room for the whole DIBSECTION gets it. A smaller size falls through
        // to the plain BITMAP part, which still carries the DIB's row length and bits pointer.
        if (size >= static_cast<int>(sizeof(DIBSECTION))) return CopyOut(ds, size, buffer);
      }
      return CopyOut(ds.dsBm, size, buffer);
    }
    case Kind::Palette: {
      // For a palette the answer is just the number of entries, as a WORD.
      WORD n = static_cast<WORD>(PaletteOf(object)->entries.size());
      return CopyOut(n, size, buffer);
    }
    default:
      return 0;
  }
}

HGDIOBJ MakeStock(int index) {
  switch (index) {
    case WHITE_BRUSH: return CreateSolidBrush(RGB(255, 255, 255));
    case LTGRAY_BRUSH: return CreateSolidBrush(RGB(192, 192, 192));
    case GRAY_BRUSH: return CreateSolidBrush(RGB(128, 128, 128));
    case DKGRAY_BRUSH: return CreateSolidBrush(RGB(64, 64, 64));
    case BLACK_BRUSH: return CreateSolidBrush(0);
    case NULL_BRUSH: {
      LOGBRUSH lb{BS_NULL, 0, 0};
      return CreateBrushIndirect(&lb);
    }
    case WHITE_PEN: return CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
    case BLACK_PEN: return CreatePen(PS_SOLID, 0, 0);
    case NULL_PEN: return CreatePen(PS_NULL, 0, 0);
    case DC_BRUSH: {
      HBRUSH b = CreateSolidBrush(RGB(255, 255, 255));
      // The flag is what sets this brush apart from WHITE_BRUSH, which has the same colour. DC_PEN
      // below is marked likewise and otherwise equals BLACK_PEN.
      BrushOf(b)->dcBrush = true;
      return b;
    }
    case DC_PEN: {
      HPEN p = CreatePen(PS_SOLID, 0, 0);
      PenOf(p)->dcPen = true;
      return p;
    }
    case DEFAULT_PALETTE: {
      auto* pal = new Palette;
      static const BYTE k[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                    {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                    {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                    {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
      for (auto& c : k) pal->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
      return NewObject(Kind::Palette, pal);
    }
    default:
      return nullptr;
  }
}

// Makes each stock object once and returns the same handle afterwards. An index MakeStock does not
// know gives null, which is not remembered.
HGDIOBJ GetStockObjectHook(int index) {
  auto& s = T().stock;
  if (auto it = s.find(index); it != s.end()) return it->second;
  HGDIOBJ h = MakeStock(index);
  if (h) s[index] = h;
  return h;
}

}  // namespace

// Used by paint.cpp to install every hook at once.
BOOL HookDeleteObject(HGDIOBJ o) { return DeleteObjectHook(o); }
int HookGetObject(HGDIOBJ o, int size, LPVOID buffer) { return GetObjectHook(o, size, buffer); }
HGDIOBJ HookGetStockObject(int index) { return GetStockObjectHook(index); }
COLORREF SystemColor(int index) { return SysColor(index); }

}  // namespace gdi

using namespace gdi;

DWORD GetSysColor(int index) { return SystemColor(index); }

HBRUSH GetSysColorBrush(int index) {
  static std::unordered_map<int, HBRUSH> brushes;
  if (index < 0 || index > COLOR_INFOBK) return nullptr;
  auto it = brushes.find(index);
  // DeleteObject leaves these brushes alone, but FreeObject does not ask, so the cached handle is
  // checked and a new brush made if the old one is gone.
  if (it != brushes.end() && BrushOf(it->second)) return it->second;
  HBRUSH b = CreateSolidBrush(SystemColor(index));
  // The offset keeps colour indexes apart from stock indexes: COLOR_WINDOW is 5, and so is
  // NULL_BRUSH, but the brush for the colour is filed under 1005.
  T().stock[1000 + index] = b;  // never deleted
  brushes[index] = b;
  return b;
}

DWORD GetObjectType(HGDIOBJ object) {
  // Fonts are recognised by the platform's own test, before the table is consulted.
  if (platform::IsFontHandle(object)) return OBJ_FONT;
  switch (KindOf(object)) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    case Kind::Palette: return OBJ_PAL;
    case Kind::Dc: {
      auto* dc = DcOf(static_cast<HDC>(object));
      if (dc->kind == DcKind::Memory) return OBJ_MEMDC;
      if (dc->kind == DcKind::Metafile) return OBJ_ENHMETADC;
      return OBJ_DC;
    }
    default: return 0;
  }
}

HPEN CreatePen(int style, int width, COLORREF color) {
  int s = style & PS_STYLE_MASK;
  // The styles above PS_INSIDEFRAME, PS_USERSTYLE and PS_ALTERNATE, are accepted by ExtCreatePen
  // only.
  if (s > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new Pen;
  p->style = s;
  p->width = width < 0 ? 0 : width;
  p->color = color;
  // A wide pen draws solid, as the desktop does.
  if (p->width > 1 && s >= PS_DASH && s <= PS_DASHDOTDOT) p->style = PS_SOLID;
  return static_cast<HPEN>(NewObject(Kind::Pen, p));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return nullptr;
  // Only the x of the width point counts; y is ignored.
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
  if (!brush) return nullptr;
  int kind = static_cast<int>(style & PS_STYLE_MASK);
  bool geometric = (style & PS_TYPE_MASK) == static_cast<DWORD>(PS_GEOMETRIC);
  // A user style names 1 to 16 lengths, not all zero; PS_ALTERNATE is for
  // cosmetic pens only.
  std::vector<double> dashes;
  if (kind == PS_USERSTYLE) {
    if (!styles || styleCount == 0 || styleCount > 16) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    double total = 0;
    for (DWORD i = 0; i < styleCount; ++i) total += styles[i];
    if (total <= 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    dashes.assign(styles, styles + styleCount);
    // An odd list is written twice so that every dash has a gap: 3, 1, 2 becomes 3, 1, 2, 3, 1, 2,
    // where the second round swaps dashes and gaps.
    if (dashes.size() % 2) dashes.insert(dashes.end(), styles, styles + styleCount);  // dash, gap pairs
  } else if (styleCount || (kind == PS_ALTERNATE && geometric)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new Pen;
  p->style = kind;
  if (p->style > PS_ALTERNATE) p->style = PS_SOLID;
  p->dashes = std::move(dashes);
  p->geometric = geometric;
  // A cosmetic pen ignores the requested width and gets 0.
  p->width = p->geometric ? static_cast<int>(width) : 0;
  p->color = brush->lbStyle == BS_NULL ? 0 : brush->lbColor;
  // A null brush makes a pen that draws nothing, whatever style was asked for. This has to follow
  // the style assignments above, or they would overwrite it.
  if (brush->lbStyle == BS_NULL) p->style = PS_NULL;
  p->cap = static_cast<int>(style & PS_ENDCAP_MASK);
  p->join = static_cast<int>(style & PS_JOIN_MASK);
  return static_cast<HPEN>(NewObject(Kind::Pen, p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new Brush;
  b->color = color;
  return static_cast<HBRUSH>(NewObject(Kind::Brush, b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto* b = new Brush;
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color;
  return static_cast<HBRUSH>(NewObject(Kind::Brush, b));
}

// The brush gets its own copy of the pixels, so the caller may change or delete the bitmap
// afterwards. The copy is freed together with the brush, in Destroy.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  Bitmap* src = BitmapOf(bitmap);
  if (!src) return nullptr;
  PullDib(*src);
  HBITMAP copy = NewBitmap(src->width, src->height, src->mono);
  cairo_t* cr = cairo_create(BitmapOf(copy)->surface);
  cairo_set_source_surface(cr, src->surface, 0, 0);
  // SOURCE replaces the pixels of the copy, alpha included, instead of blending over what it held.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto* b = new Brush;
  b->style = BS_PATTERN;
  b->pattern = copy;
  return static_cast<HBRUSH>(NewObject(Kind::Brush, b));
}

// A pattern brush without a bitmap: code that meets BS_PATTERN must look at halftone before it
// uses pattern.
HBRUSH CreateHalftoneBrush() {
  auto* b = new Brush;
  b->style = BS_PATTERN;
  b->halftone = true;
  return static_cast<HBRUSH>(NewObject(Kind::Brush, b));
}

// Hands each style to the function that checks its values, so a bad hatch or bitmap gives null
// here too. Styles without a case also give null.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    case BS_NULL: {
      auto* b = new Brush;
      b->style = BS_NULL;
      return static_cast<HBRUSH>(NewObject(Kind::Brush, b));
    }
    default: return nullptr;
  }
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  // 0x300 is the version number that the Windows API prescribes for a LOGPALETTE.
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) return nullptr;
  auto* p = new Palette;
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(NewObject(Kind::Palette, p));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  Palette* p = PaletteOf(palette);
  if (!p) return 0;
  // Without a buffer the total is returned, regardless of start and count.
  if (!entries) return static_cast<UINT>(p->entries.size());
  UINT n = 0;
  // Stops at the end of the palette: with 20 entries, start 18 and count 5 copies 2. A start past
  // the end copies none.
  for (; n < count && start + n < p->entries.size(); ++n) entries[n] = p->entries[start + n];
  return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  Palette* p = PaletteOf(palette);
  if (!p || !entries) return 0;
  UINT n = 0;
  // Overwrites existing entries only; the palette never grows, and the result tells how many were
  // stored.
  for (; n < count && start + n < p->entries.size(); ++n) p->entries[start + n] = entries[n];
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  Palette* p = PaletteOf(palette);
  if (!p || p->entries.empty()) return CLR_INVALID;
  UINT best = 0;
  // Minus one means nothing has been compared yet, as a real distance is never negative.
  long bestD = -1;
  for (UINT i = 0; i < p->entries.size(); ++i) {
    auto& e = p->entries[i];
    long dr = e.peRed - GetRValue(color), dg = e.peGreen - GetGValue(color), db = e.peBlue - GetBValue(color);
    long d = dr * dr + dg * dg + db * db;
    // The smallest sum of squared differences wins. For red 100, an entry with red 0 scores 10000
    // and one with red 128 scores 784, so the latter is taken. On a tie the lower index stays.
    if (bestD < 0 || d < bestD) bestD = d, best = i;
  }
  return best;
}
