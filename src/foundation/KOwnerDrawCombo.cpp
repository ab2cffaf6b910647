/*
 * Passes the two owner-draw messages on to virtual methods and gives derived combos an item height
 * taken from their font.
 */
#include "foundation/KOwnerDrawCombo.h"

#include "platform/core/wingdi.h"

BOOL KOwnerDrawCombo::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *result = TRUE;
    return TRUE;
  }
  if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    *result = TRUE;
    return TRUE;
  }
  return FALSE;
}

int KOwnerDrawCombo::FontItemHeight(int& cache) {
  if (cache > 0) return cache;
  HDC dc = ::GetDC(m_hWnd);
  // This fallback is not cached, so the next call tries to measure again.
  if (!dc) return 16;
  HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm{};
  ::GetTextMetricsA(dc, &tm);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  // Later calls return this value without looking at the font, even for another control sharing
  // the cache.
  cache = tm.tmHeight + tm.tmExternalLeading;
  return cache;
}
