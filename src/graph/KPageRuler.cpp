/*
 * Gives the rulers around a page view the scale, size, margins and origin of the page. Each update
 * reads them afresh from the page engine and the page window, so nothing is kept between calls.
 * Attaching makes the rulers where they are missing and then runs the same update.
 */
#include "graph/KPageRuler.h"

#include <cmath>
#include <cstdlib>

#include "engines/page/page.h"

namespace {

constexpr LONG kPageRectangle = 11;
constexpr LONG kMarginLeft = 259, kMarginTop = 260, kMarginRight = 261, kMarginBottom = 262;

// Thousandths of an inch to twips.
int Twips(LONG pageUnits) { return static_cast<int>(std::lround(pageUnits * 1.44)); }

}  // namespace

KPageRulerFrame* PageRulerFrameOf(CWnd* view) {
  if (!view || !view->m_hWnd) return nullptr;
  return dynamic_cast<KPageRulerFrame*>(view->GetParentFrame());
}

void AttachPageRulers(CWnd* view, HWND pageWindow) {
  KPageRulerFrame* frame = PageRulerFrameOf(view);
  if (!frame) return;
  if (!frame->HasRulers() && frame->CreateRulers() != 0) return;
  UpdatePageRulers(view, pageWindow);
}

void UpdatePageRulers(CWnd* view, HWND pageWindow) {
  KPageRulerFrame* frame = PageRulerFrameOf(view);
  if (!frame || !frame->HasRulers() || !pageWindow || !::IsWindow(pageWindow)) return;
  auto page = static_cast<PAGEHANDLE>(::SendMessageA(pageWindow, PM_GETPAGE, 0, 0));
  if (!page) return;
  RECT paper{};
  if (PageGetPageAttribute(page, kPageRectangle, reinterpret_cast<PAGEVALUE>(&paper)) != PAGE_OK) return;
  LONG width = std::labs(paper.right - paper.left), height = std::labs(paper.top - paper.bottom);
  if (width == 0) return;
  // The conversion overwrites the rectangle it is given, so it gets a copy and the paper stays in
  // page units.
  RECT screen = paper;
  if (::SendMessageA(pageWindow, PM_CONVERTRECT, 2, reinterpret_cast<LPARAM>(&screen)) != PAGE_OK) return;
  auto margin = [&](LONG id) { return static_cast<LONG>(PageGetPageAttribute(page, id, 0)); };
  // Pixels per 1000 page units: pixels per inch.
  LONG pixelWidth = std::labs(screen.right - screen.left), pixelHeight = std::labs(screen.bottom - screen.top);
  // A paper 8500 units wide shown on 816 pixels gives 816 * 1000 / 8500 = 96 pixels per inch.
  int h = static_cast<int>(pixelWidth * 1000 / width);
  // A paper without height takes the horizontal scale, which avoids a division by zero.
  int v = height ? static_cast<int>(pixelHeight * 1000 / height) : h;
  frame->SetRulerScale(h, v);
  RECT margins{Twips(margin(kMarginLeft)), Twips(margin(kMarginTop)), Twips(margin(kMarginRight)),
               Twips(margin(kMarginBottom))};
  frame->SetRulerPageSize(Twips(width), Twips(height), margins);
  POINT origin{screen.left, screen.top};
  ::ScreenToClient(view->m_hWnd, &origin);
  // The origin is negative while the page's corner is scrolled out to the left or above.
  frame->SetRulerOrigin(origin.x, origin.y);
  frame->SetRulerUnits();
}
