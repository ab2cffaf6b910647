// Fonts, stock fonts and the headless screen; the drawing library answers the
// rest through platform::g_gdiHooks when it is part of the program.
#include <cstring>
#include <map>

#include "platform/core/wingdi.h"
#include "platform/core/winbase.h"

namespace {

// Keeps logical fonts as table entries keyed by made-up handles, so creating, querying and
// deleting them needs no drawing library. Stock fonts are ordinary entries too, with their handles
// also noted in a second map that shields them from deletion. Calls that meet a handle or stock
// index that isn't a font go to the hooks, or fail when none are set. Device context calls prefer
// the hooks and otherwise answer with one fixed screen handle.
struct Gdi {
  std::map<uintptr_t, LOGFONTA> fonts;
  uintptr_t next = 0x0A000000;
  std::map<int, uintptr_t> stock;
};

Gdi& G() {
  static Gdi g;
  return g;
}

const uintptr_t kScreenDc = 0x0D000010;

bool IsStock(uintptr_t h) {
  for (auto& [i, s] : G().stock)
    if (s == h) return true;
  return false;
}

}  // namespace

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  auto& g = G();
  // Handles only count upward, so the value of a deleted font isn't given out again and a stale
  // handle can't name a newer font.
  uintptr_t h = g.next;
  g.next += 4;
  LOGFONTA copy = *font;
  // A caller may fill all LF_FACESIZE characters; the forced terminator keeps the stored name a
  // valid C string.
  copy.lfFaceName[LF_FACESIZE - 1] = 0;
  g.fonts[h] = copy;
  return reinterpret_cast<HFONT>(h);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // Copies at most LF_FACESIZE - 1 characters plus the terminator; a null name leaves the zeroed,
  // empty one.
  if (faceName) lstrcpynA(lf.lfFaceName, faceName, LF_FACESIZE);
  return CreateFontIndirectA(&lf);
}

HGDIOBJ GetStockObject(int index) {
  if (index != ANSI_VAR_FONT && index != DEFAULT_GUI_FONT && index != SYSTEM_FONT && index != ANSI_FIXED_FONT &&
      index != OEM_FIXED_FONT && index != SYSTEM_FIXED_FONT && index != DEVICE_DEFAULT_FONT)
    return platform::g_gdiHooks ? platform::g_gdiHooks->getStockObject(index) : nullptr;
  auto& g = G();
  auto it = g.stock.find(index);
  if (it != g.stock.end()) return reinterpret_cast<HGDIOBJ>(it->second);
  LOGFONTA lf{};
  // A negative height asks for character height rather than cell height: 11 pixels at 96 per inch
  // is 11 * 72 / 96 = 8.25 points.
  lf.lfHeight = -11;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  bool fixed = index == ANSI_FIXED_FONT || index == OEM_FIXED_FONT || index == SYSTEM_FIXED_FONT;
  if (fixed) lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  lstrcpynA(lf.lfFaceName, fixed ? "Courier New" : "MS Shell Dlg", LF_FACESIZE);
  auto h = reinterpret_cast<uintptr_t>(CreateFontIndirectA(&lf));
  // Remembered so that later calls return the same handle, and so that DeleteObject can recognise
  // it.
  g.stock[index] = h;
  return reinterpret_cast<HGDIOBJ>(h);
}

BOOL DeleteObject(HGDIOBJ object) {
  auto h = reinterpret_cast<uintptr_t>(object);
  // Must come before the erase: stock fonts are in the font table as well, and erasing one would
  // leave the remembered handle naming nothing.
  if (IsStock(h)) return TRUE;
  if (G().fonts.erase(h)) return TRUE;
  return platform::g_gdiHooks ? platform::g_gdiHooks->deleteObject(object) : FALSE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  auto it = G().fonts.find(reinterpret_cast<uintptr_t>(object));
  if (it == G().fonts.end()) return platform::g_gdiHooks ? platform::g_gdiHooks->getObject(object, size, buffer) : 0;
  if (!buffer) return sizeof(LOGFONTA);
  // The casts keep the comparison signed, so a negative size stays negative and is turned away
  // below. A size of 20 copies just the first 20 bytes and returns 20.
  int n = size < static_cast<int>(sizeof(LOGFONTA)) ? size : static_cast<int>(sizeof(LOGFONTA));
  if (n <= 0) return 0;
  std::memcpy(buffer, &it->second, static_cast<size_t>(n));
  return n;
}

HDC GetDC(HWND hwnd) {
  if (platform::g_gdiHooks) return platform::g_gdiHooks->getDC(hwnd);
  return reinterpret_cast<HDC>(kScreenDc);
}

int ReleaseDC(HWND hwnd, HDC dc) {
  if (platform::g_gdiHooks) return platform::g_gdiHooks->releaseDC(hwnd, dc);
  return reinterpret_cast<uintptr_t>(dc) == kScreenDc ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index) {
  if (platform::g_gdiHooks) return platform::g_gdiHooks->getDeviceCaps(dc, index);
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;
  }
}

namespace platform {
const PaintHooks* g_paintHooks = nullptr;
const GdiHooks* g_gdiHooks = nullptr;

bool IsFontHandle(HGDIOBJ object) { return G().fonts.count(reinterpret_cast<uintptr_t>(object)) != 0; }

// Each stock font is counted in both maps, so the difference leaves the fonts callers created and
// haven't deleted: 5 entries with 2 stock give 3.
int LiveFontCount() { return static_cast<int>(G().fonts.size() - G().stock.size()); }
}  // namespace platform
