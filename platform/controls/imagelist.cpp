// Image lists: images of one size with their masks, kept as pixels and drawn
// through two transfers (the mask ANDed, the image ORed) so that masked
// pixels leave the background as it was.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/gdi/gdi.h"

namespace {

// Keeps lists of equally sized pictures as 32-bit pixel arrays and paints them with StretchDIBits.
// A handle is a number that Find looks up in one map for the whole process, so a null or outdated
// handle ends in a failure result. PixelsOf reads a bitmap out and Cut slices it into pictures and
// splits off the mask. ImageList_DrawEx picks the normal or the double-size arrays, works
// background and blend colours into a copy, and transfers it. The map has no lock, so callers must
// not use it from two threads at once.
struct Image {
  std::vector<uint32_t> color;  // 0x00RRGGBB, top row first; 0 where transparent
  std::vector<uint32_t> mask;   // 0xFFFFFF where transparent, 0 where opaque
  bool anyTransparent = false;
  // The same at twice the size, from the rendition of the bitmap it came
  // from (empty when that had none), for surfaces of two pixels a unit.
  std::vector<uint32_t> fineColor, fineMask;
};

// The pixel arrays of the images are laid out for cx and cy, so these two cannot change while
// images are kept.
struct List {
  int cx = 0, cy = 0;
  bool masked = false;
  COLORREF bk = CLR_NONE;
  std::vector<Image> images;
  // Image index plus one under the overlay numbers 1 to 15, so that 0 can mean none.
  int overlays[16] = {};
};

// The map is allocated once and not freed, so it is still there for calls made while static
// objects are destroyed at exit.
std::map<uintptr_t, std::unique_ptr<List>>& Lists() {
  static auto* lists = new std::map<uintptr_t, std::unique_ptr<List>>;
  return *lists;
}

List* Find(HIMAGELIST h) {
  auto it = Lists().find(reinterpret_cast<uintptr_t>(h));
  return it == Lists().end() ? nullptr : it->second.get();
}

// COLORREF has red in its low byte, the pixel arrays have it in bits 16 to 23. Pure red 0x0000FF
// becomes 0xFF0000; swapping twice gives the colour back, so the same function serves both
// directions.
uint32_t Swap(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The pixels of a bitmap, top row first, as 0x00RRGGBB; empty when it cannot be read.
std::vector<uint32_t> PixelsOf(HBITMAP bitmap, int* width, int* height) {
  BITMAP bm{};
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bm.bmWidth;
  // A negative height asks GDI for the top row first. At 32 bits a pixel rows need no padding, so
  // width times height is the exact size of the buffer.
  info.bmiHeader.biHeight = -bm.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> px(static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight));
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), px.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (lines <= 0) return {};
  // The fourth byte carries no colour and may hold anything; clearing it lets ImageList_AddMasked
  // compare pixels with a plain ==.
  for (auto& p : px) p &= 0xFFFFFF;
  *width = bm.bmWidth;
  *height = bm.bmHeight;
  return px;
}

// Cuts the bitmap into images across, each `times` the list's size;
// transparent(x, y) says which pixels the mask hides.
template <typename IsClear>
std::vector<Image> Cut(const List& list, const std::vector<uint32_t>& px, int width, int height, IsClear clear,
                       int times = 1) {
  // A strip 70 wide cut for cx 16 gives four images, and the 6 columns left over are dropped. A
  // strip narrower than one image gives none, which callers treat as failure.
  std::vector<Image> out;
  const int cx = list.cx * times, cy = list.cy * times;
  for (int left = 0; left + cx <= width; left += cx) {
    Image img;
    // Starts as black and fully masked. When the bitmap is shorter than cy, the rows below it stay
    // that way.
    img.color.assign(static_cast<size_t>(cx) * static_cast<size_t>(cy), 0);
    img.mask.assign(img.color.size(), 0xFFFFFF);
    for (int y = 0; y < cy && y < height; ++y)
      for (int x = 0; x < cx; ++x) {
        size_t at = static_cast<size_t>(y) * static_cast<size_t>(cx) + static_cast<size_t>(x);
        uint32_t v = px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(left + x)];
        // Skipping leaves the colour at 0 under a set mask, as the OR transfer needs: a 0 there
        // does not touch the background.
        if (list.masked && clear(left + x, y, v)) continue;
        img.color[at] = v;
        img.mask[at] = 0;
      }
    for (auto m : img.mask) img.anyTransparent |= m != 0;
    out.push_back(std::move(img));
  }
  return out;
}

// Pixels beyond the edge of a smaller mask count as opaque, and so does the whole image when the
// mask is null or cannot be read.
std::vector<Image> ImagesFrom(const List& list, HBITMAP image, HBITMAP mask) {
  int w = 0, h = 0;
  std::vector<uint32_t> px = PixelsOf(image, &w, &h);
  if (px.empty()) return {};
  int mw = 0, mh = 0;
  std::vector<uint32_t> mp = mask ? PixelsOf(mask, &mw, &mh) : std::vector<uint32_t>();
  return Cut(list, px, w, h, [&](int x, int y, uint32_t) {
    return !mp.empty() && x < mw && y < mh && (mp[static_cast<size_t>(y) * static_cast<size_t>(mw) + static_cast<size_t>(x)] & 0xFFFFFF) != 0;
  });
}

BITMAPINFO Info(int cx, int cy) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = cx;
  info.bmiHeader.biHeight = -cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Mixes each channel by itself and rounds down: 200 with 100 at 25 percent is (200 * 75 + 100 *
// 25) / 100 = 175.
uint32_t Blend(uint32_t a, uint32_t b, int percentB) {
  auto ch = [&](int shift) {
    uint32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    return ((x * static_cast<uint32_t>(100 - percentB) + y * static_cast<uint32_t>(percentB)) / 100) << shift;
  };
  return ch(0) | ch(8) | ch(16);
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  if (cx < 1 || cy < 1 || cx > 4096 || cy > 4096) return nullptr;
  // Numbers go up and are not handed out again, so the handle of a destroyed list does not come to
  // mean a newer one. Starting at 1 keeps null free for failure.
  static uintptr_t next = 1;
  auto list = std::make_unique<List>();
  list->cx = cx;
  list->cy = cy;
  list->masked = (flags & ILC_MASK) != 0;
  if (initial > 0 && initial < 65536) list->images.reserve(static_cast<size_t>(initial));
  (void)grow;
  uintptr_t id = next++;
  Lists()[id] = std::move(list);
  return reinterpret_cast<HIMAGELIST>(id);
}

BOOL ImageList_Destroy(HIMAGELIST h) { return Lists().erase(reinterpret_cast<uintptr_t>(h)) ? TRUE : FALSE; }

int ImageList_GetImageCount(HIMAGELIST h) {
  List* l = Find(h);
  return l ? static_cast<int>(l->images.size()) : 0;
}

// Growing adds black, opaque images that ImageList_Replace can fill; shrinking drops images from
// the end.
BOOL ImageList_SetImageCount(HIMAGELIST h, UINT count) {
  List* l = Find(h);
  if (!l || count > 65536) return FALSE;
  Image blank;
  blank.color.assign(static_cast<size_t>(l->cx) * static_cast<size_t>(l->cy), 0);
  blank.mask.assign(blank.color.size(), 0);
  l->images.resize(count, blank);
  return TRUE;
}

int ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask) {
  List* l = Find(h);
  if (!l) return -1;
  std::vector<Image> add = ImagesFrom(*l, image, mask);
  if (add.empty()) return -1;
  // One bitmap may add several images; the caller gets the index of the first and the others
  // follow it.
  int first = static_cast<int>(l->images.size());
  for (auto& i : add) l->images.push_back(std::move(i));
  return first;
}

int ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF maskColor) {
  List* l = Find(h);
  if (!l) return -1;
  int w = 0, hgt = 0;
  std::vector<uint32_t> px = PixelsOf(image, &w, &hgt);
  if (px.empty()) return -1;
  uint32_t clear = Swap(maskColor);
  auto isClear = [&](int, int, uint32_t v) { return v == clear; };
  std::vector<Image> add = Cut(*l, px, w, hgt, isClear);
  if (add.empty()) return -1;
  // The copy belongs to this function and is deleted as soon as its pixels are read.
  if (HBITMAP fine = platform::CopyRendition(image, 2)) {
    int fw = 0, fh = 0;
    std::vector<uint32_t> fpx = PixelsOf(fine, &fw, &fh);
    DeleteObject(fine);
    std::vector<Image> twice = Cut(*l, fpx, fw, fh, isClear, 2);
    // The two cuts are paired by index, which makes sense only if they yield equally many
    // pictures. Otherwise the fine arrays stay empty and drawing stretches the normal ones.
    if (twice.size() == add.size())
      for (size_t k = 0; k < add.size(); ++k) {
        add[k].fineColor = std::move(twice[k].color);
        add[k].fineMask = std::move(twice[k].mask);
      }
  }
  int first = static_cast<int>(l->images.size());
  for (auto& i : add) l->images.push_back(std::move(i));
  return first;
}

BOOL ImageList_Replace(HIMAGELIST h, int i, HBITMAP image, HBITMAP mask) {
  List* l = Find(h);
  if (!l || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  std::vector<Image> add = ImagesFrom(*l, image, mask);
  if (add.empty()) return FALSE;
  // Takes the first picture of the bitmap and drops any others. The new image has no fine arrays,
  // so an old double-size picture does not outlive its replacement.
  l->images[static_cast<size_t>(i)] = std::move(add.front());
  return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST h, int i) {
  List* l = Find(h);
  if (!l) return FALSE;
  if (i == -1) {
    l->images.clear();
    return TRUE;
  }
  if (i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  // The images behind the removed one move down by one, so indexes that callers hold for them
  // change.
  l->images.erase(l->images.begin() + i);
  return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST h, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
  List* l = Find(h);
  if (!l || !dc || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  const Image& img = l->images[static_cast<size_t>(i)];
  int w = dx > 0 ? dx : l->cx, hgt = dy > 0 ? dy : l->cy;
  // On a surface of two pixels a unit or more, the picture at twice the
  // size when there is one, so that it stays sharp.
  const bool fine = !img.fineColor.empty() && platform::PixelsPerUnit(dc) >= 2;
  const int times = fine ? 2 : 1, sw = l->cx * times, sh = l->cy * times;
  const std::vector<uint32_t>& mask = fine ? img.fineMask : img.mask;
  BITMAPINFO info = Info(sw, sh);
  if (style & ILD_MASK) {
    StretchDIBits(dc, x, y, w, hgt, 0, 0, sw, sh, mask.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    return TRUE;
  }
  COLORREF back = bk == CLR_DEFAULT ? l->bk : bk;
  bool transparent = img.anyTransparent && ((style & ILD_TRANSPARENT) || back == CLR_NONE);
  // A copy, since background and blend colours are written into it and the stored image must stay
  // as it was.
  std::vector<uint32_t> color = fine ? img.fineColor : img.color;
  // back cannot be CLR_NONE here, as that would have made an image with masked pixels transparent
  // above.
  if (!transparent && img.anyTransparent)
    for (size_t k = 0; k < color.size(); ++k)
      if (mask[k]) color[k] = Swap(back);
  if (style & (ILD_BLEND25 | ILD_BLEND50)) {
    uint32_t with = Swap(fg == CLR_DEFAULT || fg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : fg);
    int percent = (style & ILD_BLEND50) ? 50 : 25;
    for (size_t k = 0; k < color.size(); ++k)
      if (!mask[k]) color[k] = Blend(color[k], with, percent);
  }
  if (transparent) {
    // The AND keeps the background under white mask pixels and blackens the opaque ones; the OR
    // then fills that black with the picture. In the reverse order the AND would wipe the picture
    // out again.
    StretchDIBits(dc, x, y, w, hgt, 0, 0, sw, sh, mask.data(), &info, DIB_RGB_COLORS, SRCAND);
    StretchDIBits(dc, x, y, w, hgt, 0, 0, sw, sh, color.data(), &info, DIB_RGB_COLORS, SRCPAINT);
  } else {
    StretchDIBits(dc, x, y, w, hgt, 0, 0, sw, sh, color.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
  // Overlay 2 arrives as 0x200. The call below strips these bits from the style, so the overlay
  // image is drawn without one of its own and the recursion ends there.
  UINT overlay = (style & ILD_OVERLAYMASK) >> 8;
  if (overlay > 0 && overlay < 16 && l->overlays[overlay] > 0)
    ImageList_DrawEx(h, l->overlays[overlay] - 1, dc, x, y, dx, dy, bk, fg, (style & ~ILD_OVERLAYMASK) | ILD_TRANSPARENT);
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST h, int i, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(h, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
  List* l = Find(h);
  if (!l) return FALSE;
  if (cx) *cx = l->cx;
  if (cy) *cy = l->cy;
  return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST h, int cx, int cy) {
  List* l = Find(h);
  if (!l || cx < 1 || cy < 1 || cx > 4096 || cy > 4096) return FALSE;
  l->cx = cx;
  l->cy = cy;
  // Arrays cut for the old size would be read with the wrong row length.
  l->images.clear();
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST h, COLORREF color) {
  List* l = Find(h);
  if (!l) return CLR_NONE;
  COLORREF old = l->bk;
  l->bk = color;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST h) {
  List* l = Find(h);
  return l ? l->bk : CLR_NONE;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST h, int image, int overlay) {
  List* l = Find(h);
  if (!l || overlay < 1 || overlay > 15 || image < 0 || image >= static_cast<int>(l->images.size())) return FALSE;
  l->overlays[overlay] = image + 1;
  return TRUE;
}

namespace platform {

// Reads the normal-size arrays even where fine ones exist, so x and y are in the list's own units.
// A transparent pixel reports colour 0.
bool ImageListPixel(HIMAGELIST h, int i, int x, int y, COLORREF* color, bool* transparent) {
  List* l = Find(h);
  if (!l || i < 0 || i >= static_cast<int>(l->images.size()) || x < 0 || y < 0 || x >= l->cx || y >= l->cy)
    return false;
  const Image& img = l->images[static_cast<size_t>(i)];
  size_t at = static_cast<size_t>(y) * static_cast<size_t>(l->cx) + static_cast<size_t>(x);
  if (color) *color = Swap(img.color[at]);
  if (transparent) *transparent = img.mask[at] != 0;
  return true;
}

}  // namespace platform
