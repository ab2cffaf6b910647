// The rulers of an item frame: made by the page, in the unit of the
// settings, shown and hidden by the Rulers command, laid out beside the view,
// drawn with their ticks and numbers where the scale puts them, a press
// placing a tab stop, and a page view feeding them its scale, size and
// origin.
#include <cmath>
#include <tuple>

#include "engines/page/page.h"
#include "fixture.h"
#include "graph/KPageRuler.h"
#include "mainframe/CHVRulerBar.h"
#include "mainframe/KMDIFrames.h"
#include "mainframe/KPreferencePages.h"
#include "platform/core/mapwindow.h"

using namespace frametest;

namespace {

class RulerView : public SheetView {
  DECLARE_DYNCREATE(RulerView)
 public:
  int toggled = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kToggleCrosshairsMessage) ++toggled;
    return SheetView::WindowProc(message, wParam, lParam);
  }
};
IMPLEMENT_DYNCREATE(RulerView, SheetView)

class RulerTest : public FrameTest {
 protected:
  KMDIFrameBrat* Open() {
    auto* t = new CMultiDocTemplate(131, RUNTIME_CLASS(SheetDoc), RUNTIME_CLASS(KMDIFrameBrat), RUNTIME_CLASS(RulerView));
    app_->AddDocTemplate(t);
    if (!t->OpenDocumentFile(nullptr)) return nullptr;
    return dynamic_cast<KMDIFrameBrat*>(frame()->MDIGetActive());
  }
  // A child's rectangle in its parent's client area, as a tuple to compare.
  static std::tuple<LONG, LONG, LONG, LONG> RectIn(HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<LPPOINT>(&r), 2);
    return {r.left, r.top, r.right, r.bottom};
  }
};

struct Probe : CCmdUI {
  int enabled = -1, checked = -1;
  void Enable(BOOL on) override { enabled = on ? 1 : 0; }
  void SetCheck(int check) override { checked = check; }
};

// Sets the ruler's unit (0 inches, 1 millimetres, 2 points) and scale.
bool UseScale(CHVRulerBar* ruler, int unitIndex, int pixelsPerInch) {
  KRulerUnit unit;
  if (!KRulerUnit::ForUnit(unitIndex, &unit)) return false;
  ruler->m_unit.Assign(unit);
  ruler->m_nPixelsPerInch = pixelsPerInch;
  return true;
}

// The ruler painted into a bitmap of its client size.
class Painted {
 public:
  explicit Painted(CHVRulerBar* ruler) {
    RECT client{};
    ruler->GetClientRect(&client);
    HDC screen = ::GetDC(nullptr);
    dc_ = ::CreateCompatibleDC(screen);
    bitmap_ = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
    ::ReleaseDC(nullptr, screen);
    old_ = ::SelectObject(dc_, bitmap_);
    ruler->DoPaint(CDC::FromHandle(dc_));
  }
  ~Painted() {
    ::SelectObject(dc_, old_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(dc_);
  }
  // Dark enough to be the scale's ink (lines are smoothed at their ends).
  bool Ink(int x, int y) const {
    COLORREF c = ::GetPixel(dc_, x, y);
    return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 160;
  }
  // Whether any pixel of the columns [x0, x1) and rows [y0, y1) is ink.
  bool AnyInk(int x0, int x1, int y0, int y1) const {
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y)
        if (Ink(x, y)) return true;
    return false;
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

TEST_F(RulerTest, RulersTakeTheUnitAndAreShownByTheRulersCommand) {
  struct Case {
    int stored;
    int twipsPerUnit;
  } cases[] = {{1, 1440}, {2, 568}, {3, 20}, {4, 1440}, {0, 1440}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteIniInt("PageW", "DefaultMeasurementUnit", c.stored, 1);
    WriteIniInt("PageW", "RulersShown", 0, 1);
    WriteIniInt("PageW", "CrossHairsEnabled", 1, 0);
    KMDIFrameBrat* child = Open();
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->CreateRulers(), 0);
    ASSERT_TRUE(child->HasRulers());
    EXPECT_EQ(child->m_pHorzRuler->m_unit.twipsPerUnit, c.twipsPerUnit);
    EXPECT_EQ(child->m_pVertRuler->m_unit.twipsPerUnit, c.twipsPerUnit);
    EXPECT_EQ(child->SetRulerUnits(), c.stored >= 1 && c.stored <= 3);
    // Created hidden and left so.
    EXPECT_FALSE(child->m_pHorzRuler->IsVisible());
    EXPECT_FALSE(child->m_pVertRuler->IsVisible());
    delete child->m_pHorzRuler;  // DestroyRulers copes with what is left
    child->m_pHorzRuler = nullptr;
    child->DestroyRulers();
    EXPECT_FALSE(child->HasRulers());
    child->MDIDestroy();
  }

  WriteIniInt("PageW", "DefaultMeasurementUnit", 1, 1);
  KMDIFrameBrat* child = Open();
  ASSERT_NE(child, nullptr);
  // Without rulers the command is disabled and does nothing.
  auto update = [&] {
    Probe probe;
    probe.m_nID = ID_VIEW_RULERS;
    probe.DoUpdate(child, TRUE);
    return std::make_pair(probe.enabled, probe.checked);
  };
  EXPECT_EQ(update(), std::make_pair(0, 0));
  child->SendMessage(WM_COMMAND, ID_VIEW_RULERS, 0);
  EXPECT_FALSE(child->m_bRulersShown);
  ASSERT_EQ(child->CreateRulers(), 0);
  EXPECT_EQ(update(), std::make_pair(1, 0));
  child->ShowRulers(1);
  EXPECT_EQ(update(), std::make_pair(1, 1));
  EXPECT_TRUE(child->m_pHorzRuler->IsVisible() && child->m_pVertRuler->IsVisible());
  child->SendMessage(WM_COMMAND, ID_VIEW_RULERS, 0);
  EXPECT_FALSE(child->m_bRulersShown);
  EXPECT_FALSE(child->m_pHorzRuler->IsVisible() || child->m_pVertRuler->IsVisible());
  child->ShowRulers(-1);
  EXPECT_TRUE(child->m_bRulersShown);
  EXPECT_TRUE(child->m_pHorzRuler->IsVisible());
  // The Options sheet's Page page shows or hides the current page's rulers.
  OptionsHooks().currentPageFrame = [child] { return child; };
  driver_.Dialog("Options").Page(0).Check(2229, false).Press(IDOK);
  EXPECT_EQ(DoOptionsSheet(frame()), IDOK);
  OptionsHooks() = KOptionsHooks();
  EXPECT_EQ(GetIniInt("PageW", "RulersShown", -1), 0);
  EXPECT_FALSE(child->m_pHorzRuler->IsVisible() || child->m_pVertRuler->IsVisible());
  child->ShowRulers(1);

  // The crosshair button: pressed as stored, in the corner, toggling the view.
  ASSERT_NE(child->m_pCrosshairButton, nullptr);
  EXPECT_EQ(::GetParent(child->m_pCrosshairButton->m_hWnd), child->m_pHorzRuler->m_hWnd);
  EXPECT_EQ(::GetDlgCtrlID(child->m_pCrosshairButton->m_hWnd), static_cast<int>(ID_TOGGLE_CROSSHAIRS));
  EXPECT_EQ(child->m_pCrosshairButton->GetCheck(), 1);
  const LONG side = CHVRulerBar::kBandDepth;
  EXPECT_EQ(RectIn(child->m_pCrosshairButton->m_hWnd), std::make_tuple(0, 0, side, side));
  child->m_pCrosshairButton->SendMessage(BM_CLICK);
  auto* view = dynamic_cast<RulerView*>(child->GetActiveView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->toggled, 1);
}

TEST_F(RulerTest, RulersLieBesideTheViewAndFollowIt) {
  KMDIFrameBrat* child = Open();
  ASSERT_NE(child, nullptr);
  ::MoveWindow(child->m_hWnd, 0, 0, 500, 400, TRUE);
  ASSERT_EQ(child->CreateRulers(), 0);
  CHVRulerBar* h = child->m_pHorzRuler;
  CHVRulerBar* v = child->m_pVertRuler;
  RECT client{};
  child->GetClientRect(&client);
  // Along the whole top; the vertical one below it; the view in what is left.
  HWND view = child->GetActiveView()->m_hWnd;
  EXPECT_EQ(RectIn(h->m_hWnd), std::make_tuple(0, 0, client.right, 16));
  EXPECT_EQ(RectIn(v->m_hWnd), std::make_tuple(0, 16, 18, client.bottom));
  EXPECT_EQ(std::get<0>(RectIn(view)), 18);
  EXPECT_EQ(std::get<1>(RectIn(view)), 16);

  // At idle time the rulers take the view's client edge (inside its border)
  // and the page's origin.
  POINT inside{0, 0};
  ::ClientToScreen(view, &inside);
  POINT outside{0, 0};
  ::ClientToScreen(child->m_hWnd, &outside);
  int border = inside.x - outside.x - 18;
  child->SetRulerOrigin(30, 7);
  child->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
  EXPECT_EQ(h->m_nViewOffset, 18 + border + 30);
  EXPECT_EQ(v->m_nViewOffset, border + 7);
  child->SetRulerScale(192, 144);
  EXPECT_EQ(h->m_nPixelsPerInch, 192);
  EXPECT_EQ(v->m_nPixelsPerInch, 144);
  child->SetRulerPageSize(8000, 9000, CRect(10, 10, 10, 10));
  EXPECT_EQ(h->UsableLength(), 8000);  // margins are not marked
  EXPECT_EQ(v->UsableLength(), 9000);
}

TEST_F(RulerTest, ScaleIsDrawnWhereTheUnitAndZoomPutIt) {
  KMDIFrameBrat* child = Open();
  ASSERT_NE(child, nullptr);
  ::MoveWindow(child->m_hWnd, 0, 0, 1100, 300, TRUE);
  ASSERT_EQ(child->CreateRulers(), 0);
  CHVRulerBar* ruler = child->m_pHorzRuler;
  constexpr int kMid = CHVRulerBar::kBandDepth / 2;
  struct Case {
    const char* name;
    int unit, ppi, scroll;
    int longTick, smallTick;  // pixels from the page origin
    int number;               // where the first number starts
  } cases[] = {
      {"inches at 96", 0, 96, 0, 96, 12, 98},
      {"inches zoomed to 200%", 0, 192, 0, 192, 24, 194},
      {"inches scrolled by 50", 0, 96, 50, 46, 12 - 50 + 96, 48},
      {"points", 2, 96, 0, 48, 8, 50},
      {"millimetres", 1, 96, 0, 38, 9, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(UseScale(ruler, c.unit, c.ppi));
    ruler->m_nViewOffset = 0;
    ruler->m_nScrollPos = c.scroll;
    Painted p(ruler);
    // A long tick runs from 2 to 10 across; a small one only near the middle.
    EXPECT_TRUE(p.Ink(c.longTick, 3));
    EXPECT_TRUE(p.Ink(c.longTick, 9));
    EXPECT_TRUE(p.Ink(c.smallTick, kMid));
    EXPECT_FALSE(p.Ink(c.smallTick, 3));
    // The number stands after the long tick; nothing just before it.
    EXPECT_TRUE(p.AnyInk(c.number, c.number + 6, 2, 11));
    EXPECT_FALSE(p.AnyInk(c.longTick - 3, c.longTick, 2, 11));
  }
  // A letter page in inches at 96: the band ends at 816 with no tick there,
  // and the last number is 8.
  KRulerUnit inches;
  KRulerUnit::ForUnit(0, &inches);
  ruler->m_unit.Assign(inches);
  ruler->m_nPixelsPerInch = 96;
  ruler->m_nScrollPos = 0;
  Painted p(ruler);
  EXPECT_TRUE(p.Ink(768, 3));
  EXPECT_FALSE(p.Ink(816, 3));
  EXPECT_FALSE(p.Ink(816, kMid));
  EXPECT_TRUE(p.AnyInk(770, 780, 2, 11));   // "8"
  EXPECT_FALSE(p.AnyInk(818, 840, 2, 11));  // no "9"
}

// The numbers are small labels of the desktop's size (8 points: a digit
// 8 pixels tall at 96 pixels per inch), not 9-pixel text, and stand inside
// the band's white, clear of its edge lines, on both rulers.
TEST_F(RulerTest, NumbersAreSmallLabelsInsideTheBand) {
  KMDIFrameBrat* child = Open();
  ASSERT_NE(child, nullptr);
  ::MoveWindow(child->m_hWnd, 0, 0, 1100, 1100, TRUE);
  ASSERT_EQ(child->CreateRulers(), 0);
  for (CHVRulerBar* ruler : {child->m_pHorzRuler, child->m_pVertRuler}) {
    SCOPED_TRACE(ruler->IsVertical() ? "vertical" : "horizontal");
    ASSERT_TRUE(UseScale(ruler, 0, 96));
    ruler->m_nViewOffset = 0;
    ruler->m_nScrollPos = 0;
    Painted p(ruler);
    // "2" stands from 194 along (2 inches and 2 pixels), reading upwards on
    // the vertical ruler; across, its ink rows from first to last.
    int first = -1, last = -1;
    for (int across = 0; across < CHVRulerBar::kBandDepth + 2; ++across) {
      const bool ink = ruler->IsVertical() ? p.AnyInk(across, across + 1, 194, 204) : p.AnyInk(194, 204, across, across + 1);
      if (!ink) continue;
      if (first < 0) first = across;
      last = across;
    }
    EXPECT_GE(last - first + 1, 8) << first << ".." << last;
    EXPECT_GE(first, 2);
    EXPECT_LE(last, CHVRulerBar::kBandDepth - 2);
  }
}

TEST_F(RulerTest, NumbersStayApartAtEveryZoom) {
  KMDIFrameBrat* child = Open();
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(child->CreateRulers(), 0);
  HDC screen = ::GetDC(nullptr);
  CDC* dc = CDC::FromHandle(screen);
  struct Case {
    const char* name;
    int unit, ppi;
    std::vector<std::string> first;  // the first numbers shown
  } cases[] = {
      {"inches at 96", 0, 96, {"1", "2", "3"}},
      {"millimetres at 96", 1, 96, {"1", "2", "3"}},
      {"points at 96", 2, 96, {"36", "72", "108"}},
      {"inches fit to a small window", 0, 14, {}},
      {"millimetres at 50%", 1, 48, {}},
      {"millimetres fit to the window", 1, 30, {}},
      {"millimetres fit to a small window", 1, 14, {}},
      {"points at 50%", 2, 48, {}},
      {"points fit to the window", 2, 30, {}},
      {"points fit to a small window", 2, 14, {}},
  };
  for (CHVRulerBar* ruler : {child->m_pHorzRuler, child->m_pVertRuler}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (ruler->IsVertical() ? " vertical" : " horizontal"));
      ASSERT_TRUE(UseScale(ruler, c.unit, c.ppi));
      std::vector<CHVRulerBar::Number> numbers = ruler->LayoutNumbers(dc);
      ASSERT_GE(numbers.size(), 2u);
      for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(numbers[i].text, c.first[i]);
      for (size_t i = 1; i < numbers.size(); ++i) {
        EXPECT_GT(std::stoi(numbers[i].text), std::stoi(numbers[i - 1].text));
        EXPECT_GE(numbers[i].from, numbers[i - 1].to + 3)
            << numbers[i - 1].text << " runs into " << numbers[i].text;
      }
    }
  }
  ::ReleaseDC(nullptr, screen);
}

TEST_F(RulerTest, TicksThinOutAsTheScaleShrinks) {
  KMDIFrameBrat* child = Open();
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(child->CreateRulers(), 0);
  CHVRulerBar* ruler = child->m_pHorzRuler;
  struct Case {
    const char* name;
    int unit, ppi;
    int small, medium;  // twips between the ticks drawn
  } cases[] = {
      {"inches at 96", 0, 96, 180, 720},
      {"inches at 25%", 0, 24, 0, 720},
      {"inches fit to a tiny window", 0, 3, 0, 2 * 1440},
      {"millimetres at 96", 1, 96, 142, 284},
      {"millimetres fit to a tiny window", 1, 3, 0, 5 * 568},
      {"points fit to a small window", 2, 6, 0, 2 * 720},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(UseScale(ruler, c.unit, c.ppi));
    const int small = ruler->TickStep(ruler->m_unit.smallDivision);
    const int medium = ruler->TickStep(ruler->m_unit.mediumDivision);
    EXPECT_EQ(small == ruler->m_unit.smallDivision ? small : 0, c.small);
    EXPECT_EQ(medium, c.medium);
    EXPECT_GE(ruler->PixelOf(medium), CHVRulerBar::kMinTickGap);
  }
}

TEST_F(RulerTest, PressOnTheRulerPlacesATabStop) {
  KMDIFrameBrat* child = Open();
  ASSERT_NE(child, nullptr);
  ::MoveWindow(child->m_hWnd, 0, 0, 700, 300, TRUE);
  ASSERT_EQ(child->CreateRulers(), 0);
  CHVRulerBar* ruler = child->m_pHorzRuler;
  ruler->m_nPixelsPerInch = 96;
  ruler->m_nViewOffset = 20;
  ruler->m_nScrollPos = 0;
  auto at = [](int x, int y) { return MAKELPARAM(x, y); };
  struct Case {
    const char* name;
    int releaseX, releaseY;
    std::vector<LONG> tabs;
  } cases[] = {
      // 150 - 20 pixels = 1950 twips, snapped to the minimum move of 90.
      {"dropped on the band", 150, 6, {1980}},
      {"a second one before it", 50, 4, {450, 1980}},
      {"dragged off the band", 300, 40, {450, 1980}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ruler->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(100, 6));
    EXPECT_EQ(::GetCapture(), ruler->m_hWnd);
    ruler->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(c.releaseX, c.releaseY));
    ruler->SendMessage(WM_LBUTTONUP, 0, at(c.releaseX, c.releaseY));
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(ruler->m_pDragged, nullptr);
    std::vector<LONG> got(ruler->m_format.tabs.begin(), ruler->m_format.tabs.begin() + ruler->m_format.tabCount);
    EXPECT_EQ(got, c.tabs);
    ruler->SetFormat(ruler->m_format);
  }
  // With every slot in use a press does nothing.
  KRulerParaFormat full = ruler->m_format;
  full.tabCount = kRulerMaxTabs;
  for (int i = 0; i < kRulerMaxTabs; ++i) full.tabs[i] = 90 * (i + 1);
  ruler->m_format = full;
  ruler->SetFormat(full);
  ruler->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(600, 6));
  EXPECT_EQ(::GetCapture(), nullptr);
  ruler->SendMessage(WM_LBUTTONUP, 0, at(600, 6));
  EXPECT_EQ(ruler->m_format.tabCount, kRulerMaxTabs);
  EXPECT_EQ(ruler->m_format.tabs[kRulerMaxTabs - 1], 90 * kRulerMaxTabs);
}

TEST_F(RulerTest, PageViewFeedsItsScaleSizeAndOrigin) {
  KMDIFrameBrat* child = Open();
  ASSERT_NE(child, nullptr);
  ::MoveWindow(child->m_hWnd, 0, 0, 600, 500, TRUE);
  CView* view = child->GetActiveView();
  RECT client{};
  view->GetClientRect(&client);
  HWND page = PageCreateWindow(view->m_hWnd, "Page", 0, 0, client.right, client.bottom, nullptr, 0x18000000);
  ASSERT_NE(page, nullptr);
  // Nothing without rulers; the attaching page makes them.
  UpdatePageRulers(view, page);
  EXPECT_FALSE(child->HasRulers());
  ::SendMessageA(page, PM_SETZOOM, 10, 0);
  AttachPageRulers(view, page);
  ASSERT_TRUE(child->HasRulers());
  auto handle = static_cast<PAGEHANDLE>(::SendMessageA(page, PM_GETPAGE, 0, 0));
  RECT paper{};
  ASSERT_EQ(PageGetPageAttribute(handle, 11, reinterpret_cast<PAGEVALUE>(&paper)), PAGE_OK);
  EXPECT_EQ(child->m_pHorzRuler->m_nPixelsPerInch, 96);
  EXPECT_EQ(child->m_pVertRuler->m_nPixelsPerInch, 96);
  EXPECT_EQ(child->m_pHorzRuler->m_nPageWidth, std::lround((paper.right - paper.left) * 1.44));
  EXPECT_EQ(child->m_pVertRuler->m_nPageHeight, std::lround((paper.top - paper.bottom) * 1.44));
  // The page's corner in the view.
  RECT corner = paper;
  ::SendMessageA(page, PM_CONVERTRECT, 2, reinterpret_cast<LPARAM>(&corner));
  POINT origin{corner.left, corner.top};
  ::ScreenToClient(view->m_hWnd, &origin);
  EXPECT_EQ(child->m_pHorzRuler->m_nOriginOffset, origin.x);
  EXPECT_EQ(child->m_pVertRuler->m_nOriginOffset, origin.y);
  // Zooming rescales them.
  ::SendMessageA(page, PM_SETZOOM, 20, 0);
  UpdatePageRulers(view, page);
  EXPECT_EQ(child->m_pHorzRuler->m_nPixelsPerInch, 192);
  PageDestroyWindow(page);
}
