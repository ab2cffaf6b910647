// The flat combo box: its items, edge states, the focus it gives back when
// its list closes, its tooltip text and its disabled edges.
#include <gtest/gtest.h>

#include <string>

#include "foundation/CFlatCombo.h"
#include "harness.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"

void RegisterSharedControlTestResources(HINSTANCE module);

using fc_test::At;

namespace {

constexpr UINT IDC_ZOOM = 500;
constexpr UINT IDC_PLAIN = 501;

class FlatCombo : public ::testing::Test {
 protected:
  void SetUp() override {
    fc_test::Init();
    static bool done = false;
    if (!done) RegisterSharedControlTestResources(GetModuleHandleA(nullptr));
    done = true;
    ASSERT_TRUE(parent_.Make(400, 200));
    ASSERT_TRUE(combo_.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{10, 10, 130, 200}, &parent_, IDC_ZOOM));
    ASSERT_TRUE(doc_.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 60, 300, 150}, &parent_, 600));
    CFlatCombo::s_hwndFocus = nullptr;
  }
  void TearDown() override { parent_.DestroyWindow(); }
  // The tooltip's question, as the tip control asks it.
  const char* Tip(CFlatCombo& combo, UINT flags = TTF_IDISHWND) {
    TOOLTIPTEXTA tip{};
    tip.hdr.hwndFrom = nullptr;
    tip.hdr.idFrom = 0;
    tip.hdr.code = TTN_NEEDTEXTA;
    tip.uFlags = flags;
    combo.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
    return tip.lpszText;
  }
  fc_test::Parent parent_;
  CFlatCombo combo_;
  CEdit doc_;
};

TEST_F(FlatCombo, ItemsInsertFindAndCut) {
  ASSERT_TRUE(combo_.GetInnerCombo());
  EXPECT_EQ(combo_.AddString("100%"), 0);
  EXPECT_EQ(combo_.InsertString(-1, "50%"), 0);     // negative: at the top
  EXPECT_EQ(combo_.InsertString(99, "200%"), 2);    // past the end: appended
  std::string longText(300, 'x');
  int cut = combo_.AddString(longText.c_str());
  EXPECT_EQ(combo_.FindStringExact(-1, std::string(255, 'x').c_str()), cut);
  EXPECT_EQ(combo_.FindStringExact(-1, "50%"), 0);
  EXPECT_EQ(combo_.FindStringExact(1, "200%"), 2);
  EXPECT_EQ(combo_.FindStringExact(0, "100 %"), -1);  // a blank more
  EXPECT_EQ(combo_.FindStringExact(3, "200%"), -1);   // before the start
  combo_.AddString("Fit Page");
  EXPECT_EQ(combo_.FindStringExact(0, "fit page"), -1);  // case counts
  EXPECT_EQ(combo_.FindStringExact(0, nullptr), -1);
}

TEST_F(FlatCombo, EdgeStatesFollowTheMouse) {
  EXPECT_EQ(combo_.GetDrawState(), CFlatCombo::kFlat);
  EXPECT_EQ(combo_.GetEdgeRect().Width(), 120);
  combo_.SendMessage(WM_MOUSEMOVE, 0, At(20, 5));
  EXPECT_EQ(combo_.GetDrawState(), CFlatCombo::kRaised);
  combo_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(20, 5));
  EXPECT_EQ(combo_.GetDrawState(), CFlatCombo::kPressed);
  combo_.SendMessage(WM_LBUTTONUP, 0, At(20, 5));
  if (!combo_.SendMessage(CB_GETDROPPEDSTATE)) {
    EXPECT_EQ(combo_.GetDrawState(), CFlatCombo::kFlat);
  }
  combo_.SendMessage(CB_SHOWDROPDOWN, FALSE);
  combo_.SendMessage(WM_MOUSEMOVE, 0, At(20, 5));
  combo_.SendMessage(WM_MOUSEMOVE, 0, At(300, 150));
  EXPECT_EQ(combo_.GetDrawState(), CFlatCombo::kFlat);
}

TEST_F(FlatCombo, ClosingTheListGivesTheFocusBack) {
  combo_.AddString("100%");
  doc_.SetFocus();
  ASSERT_EQ(GetFocus(), doc_.m_hWnd);
  HWND inner = combo_.GetInnerCombo();
  SendMessageA(inner, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  EXPECT_EQ(CFlatCombo::s_hwndFocus, doc_.m_hWnd);
  EXPECT_EQ(CFlatCombo::FocusWnd(), &doc_);
  EXPECT_TRUE(SendMessageA(inner, CB_GETDROPPEDSTATE, 0, 0));
  // A second press, with the focus elsewhere, closes the list: the first
  // window is the one told, and nothing is remembered afterwards.
  SetFocus(inner);
  SendMessageA(inner, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  SendMessageA(inner, WM_LBUTTONUP, 0, At(5, 5));
  EXPECT_FALSE(SendMessageA(inner, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(CFlatCombo::s_hwndFocus, nullptr);
  EXPECT_EQ(combo_.GetDrawState(), CFlatCombo::kFlat);
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, doc_.m_hWnd, WM_SETFOCUS, WM_SETFOCUS, PM_REMOVE));
  EXPECT_EQ(reinterpret_cast<HWND>(msg.wParam), GetFocus());
  // A close-up with nothing remembered tells nobody.
  parent_.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ZOOM, CBN_CLOSEUP), reinterpret_cast<LPARAM>(combo_.m_hWnd));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_SETFOCUS, WM_SETFOCUS, PM_REMOVE));
}

TEST_F(FlatCombo, TooltipTexts) {
  combo_.AddString("100%");
  combo_.AddString("A zoom text far too long to be shown in the box");
  combo_.SetCurSel(0);
  EXPECT_STREQ(Tip(combo_), "Zoom the page");  // fits: the tip string after its newline
  combo_.SetCurSel(1);
  EXPECT_STREQ(Tip(combo_), "A zoom text far too long to be shown in the box");
  EXPECT_EQ(Tip(combo_, 0), nullptr);  // not a window tool: no text
  CFlatCombo plain;
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{150, 10, 270, 200}, &parent_, IDC_PLAIN));
  plain.AddString("1");
  plain.SetCurSel(0);
  EXPECT_EQ(Tip(plain), nullptr);  // no tip string: no tip
  TOOLINFOA info{};
  EXPECT_EQ(plain.OnToolHitTest(CPoint(1, 1), &info), static_cast<int>(IDC_PLAIN));
  EXPECT_TRUE(info.uFlags & 0x40000000);
}

TEST_F(FlatCombo, DisabledEdgesAndPicture) {
  combo_.AddString("100%");
  combo_.SetCurSel(0);
  fc_test::CheckPicture(parent_.m_hWnd, "flat_combo");
  combo_.EnableWindow(FALSE);
  combo_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(20, 5));  // pressed, yet disabled
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 140, 40);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 140, 40};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  combo_.DrawComboEdges(CDC::FromHandle(dc));
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(GetPixel(dc, 1, 5), light);     // the inner ring
  EXPECT_EQ(GetPixel(dc, 118, 5), light);
  const CRect& e = combo_.GetEdgeRect();
  int buttonLeft = e.right - 2 - GetSystemMetrics(SM_CXHTHUMB) + 1;
  EXPECT_EQ(GetPixel(dc, buttonLeft + 1, e.top + 5), face);  // no sunken frame on the button
  EXPECT_EQ(GetPixel(dc, buttonLeft + 3, e.top + 6), RGB(0, 0, 0));  // untouched inside
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
