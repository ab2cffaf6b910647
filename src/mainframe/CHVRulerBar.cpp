/*
 * Draws a page ruler, horizontal or vertical, and lets the user drag its indent markers and tab
 * stops. Markers keep their positions in twips, and their pixel rectangles are worked out from
 * these when needed. OnUpdateCmdUI copies m_format into the markers and follows the view's edge
 * and scroll position, except during a drag. A drag runs from OnLButtonDown through TrackTo on the
 * hit marker to OnLButtonUp, where GetFormat reads the markers back into m_format. Painting and
 * hit testing count pixels along and across the ruler from the scale's zero, and the axes are
 * swapped for the vertical ruler.
 */
#include "mainframe/CHVRulerBar.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr BYTE kOutTrueTypeOnly = 7;  // OUT_TT_ONLY_PRECIS
constexpr BYTE kDraftQuality = 1;     // DRAFT_QUALITY

// Ruler units: twips per unit, small, medium and large division, minimum
// move, abbreviation string id, spacing.
constexpr int kUnits[3][7] = {
    {1440, 180, 720, 1440, 90, 0, 0},  // inches
    {568, 142, 284, 568, 142, 0, 0},   // millimetres
    {20, 120, 720, 720, 100, 0, 0},    // points
};

// The nearest multiple of step, a half step going up.
int Snap(int twips, int step) {
  if (step <= 0) return twips;
  long long shifted = static_cast<long long>(twips) + step / 2;
  // Division truncates towards zero, so negative values are floored by hand. With step 90, 135
  // becomes 180 / 90 = 2 steps, 180; -100 becomes -55, floored to -1 step, -90.
  long long q = shifted >= 0 ? shifted / step : -((-shifted + step - 1) / step);
  return static_cast<int>(q * step);
}

}  // namespace

// Multiplies in 64 bits and rounds halves away from zero: 100 twips at 96 pixels per inch are 9600
// / 1440 = 6.67, so 7, and -100 gives -7. A zero denominator gives -1, which looks like a real
// result, so TwipsAt tests the resolution before calling.
int RulerMulDiv(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long p = static_cast<long long>(value) * numerator;
  long long d = denominator;
  bool negative = (p < 0) != (d < 0);
  p = std::llabs(p);
  d = std::llabs(d);
  long long q = (p + d / 2) / d;
  return static_cast<int>(negative ? -q : q);
}

// For an unknown unit or a null out it returns false and leaves the caller's unit as it was.
bool KRulerUnit::ForUnit(int unit, KRulerUnit* out) {
  if (unit < 0 || unit > 2 || !out) return false;
  const int* u = kUnits[unit];
  KRulerUnit r;
  r.twipsPerUnit = u[0];
  r.smallDivision = u[1];
  r.mediumDivision = u[2];
  r.largeDivision = u[3];
  r.minMove = u[4];
  r.abbreviationId = u[5];
  r.spacing = u[6];
  out->Assign(r);
  return true;
}

// --- markers ---------------------------------------------------------------------------------

CHVRulerItem::CHVRulerItem(UINT bitmapId) {
  // Id 0 makes a marker without an image; it loads nothing and Draw skips it.
  if (!bitmapId) return;
  // A marker with an image takes bitmap n and its mask n + 1.
  HINSTANCE module = AfxGetResourceHandle();
  m_hImage = ::LoadBitmapA(module, MAKEINTRESOURCEA(bitmapId));
  m_hMask = ::LoadBitmapA(module, MAKEINTRESOURCEA(bitmapId + 1));
  BITMAP info{};
  // The image's size is also the size of the hit rectangle, so a marker whose image fails to load
  // keeps its initial size.
  if (m_hImage && ::GetObjectA(m_hImage, sizeof info, &info)) m_size = CSize(info.bmWidth, info.bmHeight);
}

CHVRulerItem::~CHVRulerItem() {
  // A marker destroyed in the middle of a drag still holds the view's device context, which has to
  // go back.
  EndTrack();
  if (m_hImage) ::DeleteObject(m_hImage);
  if (m_hMask) ::DeleteObject(m_hMask);
}

// The rectangle is in along and across pixels from the scale's zero, even on a vertical ruler.
// Alignment 0 starts it at the position, 6 centres it and other values end it there: at pixel 48 a
// marker 9 wide covers 44 to 53 when centred. Without a ruler it is empty.
CRect CHVRulerItem::GetHitRect() const {
  if (!m_pRuler) return CRect();
  int x = m_pRuler->PixelOf(m_nPosition);
  if (m_nAlignment == 6) x -= m_size.cx / 2;
  else if (m_nAlignment != 0) x -= m_size.cx;
  return CRect(x, m_nVertPos, x + m_size.cx, m_nVertPos + m_size.cy);
}

// Expects the point in the same along and across pixels as GetHitRect, with the origin shift taken
// off, as OnLButtonDown prepares it.
BOOL CHVRulerItem::HitTest(CPoint pt) const {
  CRect r = GetHitRect();
  return !r.IsRectEmpty() && ::PtInRect(&r, pt);
}

void CHVRulerItem::Draw(CDC* dc) {
  if (!dc || !m_hImage || !m_hMask) return;
  CRect r = GetHitRect();
  HDC memory = ::CreateCompatibleDC(dc->m_hDC);
  if (!memory) return;
  // The mask is ANDed first to black out the marker's shape and keep the background around it,
  // then the image is XORed into the hole. The old bitmap is selected back at the end, as a bitmap
  // still selected into a device context cannot be deleted.
  HGDIOBJ old = ::SelectObject(memory, m_hMask);
  ::BitBlt(dc->m_hDC, r.left, r.top, r.Width(), r.Height(), memory, 0, 0, SRCAND);
  ::SelectObject(memory, m_hImage);
  ::BitBlt(dc->m_hDC, r.left, r.top, r.Width(), r.Height(), memory, 0, 0, SRCINVERT);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}

// Turns a rectangle from GetHitRect into client coordinates. With a shift of 20, along 44 to 53
// and across 8 to 16 becomes x 8 to 16, y 64 to 73 on a vertical ruler.
void CHVRulerItem::Invalidate(const CRect& rect) const {
  if (!m_pRuler || !m_pRuler->m_hWnd || rect.IsRectEmpty()) return;
  CRect r = rect;
  int shift = m_pRuler->OriginShift();
  if (m_pRuler->IsVertical()) r = CRect(r.top, r.left + shift, r.bottom, r.right + shift);
  else ::OffsetRect(&r, shift, 0);
  m_pRuler->InvalidateRect(&r);
}

void CHVRulerItem::SetPosition(int twips) {
  // OnUpdateCmdUI sets the positions again at every update, so without this test the ruler would
  // repaint all the time.
  if (twips == m_nPosition) return;
  // Both the old and the new place are invalidated; otherwise the marker's old image would stay
  // behind.
  CRect before = GetHitRect();
  m_nPosition = twips;
  Invalidate(before);
  Invalidate(GetHitRect());
}

// The inner max keeps the clamp's upper limit from falling below its lower one, which std::clamp
// does not allow. With a reversed range the marker goes to its minimum.
void CHVRulerItem::TrackTo(int twips, BOOL) { SetPosition(std::clamp(twips, m_nMin, std::max(m_nMin, m_nMax))); }

void CHVRulerItem::StartTrack() {
  m_bTracking = TRUE;
  // A device context on the active view, in XOR mode with the ruler's
  // dotted pen, held while the marker moves.
  CWnd* view = m_pRuler ? m_pRuler->ActiveViewWindow() : nullptr;
  // A context already held is kept, since a second one would overwrite the handle and the first
  // could not be released.
  if (!view || !view->m_hWnd || m_hTrackDC) return;
  ::GetClientRect(view->m_hWnd, &m_rcTrack);
  // The window is remembered because the active view may change during the drag, and the context
  // must be released for the window it came from.
  m_hTrackWnd = view->m_hWnd;
  m_hTrackDC = ::GetDC(m_hTrackWnd);
  if (m_hTrackDC) ::SetROP2(m_hTrackDC, R2_XORPEN);
}

// May be called without a drag: with no context held it just resets the fields.
void CHVRulerItem::EndTrack() {
  m_bTracking = FALSE;
  if (m_hTrackDC) ::ReleaseDC(m_hTrackWnd, m_hTrackDC);
  m_hTrackDC = nullptr;
  m_hTrackWnd = nullptr;
}

CHVComboRulerItem::CHVComboRulerItem(UINT bitmapId, UINT innerBitmapId, CHVRulerItem* link)
    : CHVRulerItem(bitmapId), m_inner(innerBitmapId), m_pLink(link) {}

// Besides testing, this records which part was hit, and the next TrackTo depends on it: the inner
// marker moves the pair alone, the outer part takes the linked marker along. The inner one is
// tested first and wins where they overlap.
BOOL CHVComboRulerItem::HitTest(CPoint pt) const {
  if (m_inner.HitTest(pt)) {
    m_bBoth = FALSE;
    return TRUE;
  }
  if (CHVRulerItem::HitTest(pt)) {
    m_bBoth = TRUE;
    return TRUE;
  }
  return FALSE;
}

void CHVComboRulerItem::Draw(CDC* dc) {
  CHVRulerItem::Draw(dc);
  m_inner.Draw(dc);
}

void CHVComboRulerItem::SetPosition(int twips) {
  CHVRulerItem::SetPosition(twips);
  m_inner.SetPosition(twips);
}

void CHVComboRulerItem::TrackTo(int twips, BOOL onBand) {
  // When the inner part was hit, or there is no linked marker, the pair moves by itself within its
  // own range.
  if (!m_bBoth || !m_pLink) {
    CHVRulerItem::TrackTo(twips, onBand);
    return;
  }
  // Both move by the same amount, neither leaving its own range.
  int delta = twips - m_nPosition;
  // The limits are for the shared movement, not for positions. With both ranges starting at 0, the
  // pair at 720 and the link at 360, a drag to 0 asks for -720 but gets -360, so they end at 360
  // and 0 with their distance kept.
  int lowest = std::max(m_nMin - m_nPosition, m_pLink->GetMin() - m_pLink->GetPosition());
  int highest = std::min(m_nMax - m_nPosition, m_pLink->GetMax() - m_pLink->GetPosition());
  // Happens when one of the two lies so far outside its range that no common movement suits both;
  // then neither moves.
  if (lowest > highest) return;
  delta = std::clamp(delta, lowest, highest);
  SetPosition(m_nPosition + delta);
  m_pLink->SetPosition(m_pLink->GetPosition() + delta);
}

void CHVComboRulerItem::SetVertPos(int pixels) {
  // The pair's own part lies below its inner marker.
  m_inner.SetVertPos(pixels);
  // The height comes from the inner marker's hit rectangle, which is empty until a ruler is set,
  // so SetRuler has to come before this call.
  CHVRulerItem::SetVertPos(pixels + m_inner.GetHitRect().Height());
}

void CHVComboRulerItem::SetAlignment(int alignment) {
  CHVRulerItem::SetAlignment(alignment);
  m_inner.SetAlignment(alignment);
}

void CHVComboRulerItem::SetRuler(CHVRulerBar* ruler) {
  CHVRulerItem::SetRuler(ruler);
  m_inner.SetRuler(ruler);
}

void CHVComboRulerItem::SetBounds(int minTwips, int maxTwips) {
  CHVRulerItem::SetBounds(minTwips, maxTwips);
  m_inner.SetBounds(minTwips, maxTwips);
}

void CHVComboRulerItem::StartTrack() {
  CHVRulerItem::StartTrack();
  m_inner.StartTrack();
}

void CHVComboRulerItem::EndTrack() {
  CHVRulerItem::EndTrack();
  m_inner.EndTrack();
}

// Position 0 marks a free tab slot, so dragging a tab off the band removes it: GetFormat leaves
// zeros out. Moving back onto the band before the release gives it a position again.
void CHVTabRulerItem::TrackTo(int twips, BOOL onBand) {
  if (!onBand) {
    SetPosition(0);
    return;
  }
  CHVRulerItem::TrackTo(twips, onBand);
}

// --- the ruler -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CHVRulerBar, CControlBar)

BEGIN_MESSAGE_MAP(CHVRulerBar, CControlBar)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_SYSCOLORCHANGE, &CHVRulerBar::OnSysColorChange)
ON_MESSAGE(WM_WINDOWPOSCHANGING, &CHVRulerBar::OnWindowPosChanging)
END_MESSAGE_MAP()

CHVRulerBar::CHVRulerBar(int orientation) : m_nOrientation(orientation == 1 ? 1 : 0) {
  m_nThickness = IsVertical() ? 11 : 9;
  m_indentPair.SetLink(&m_firstLine);
  m_indentPair.SetRuler(this);
  m_firstLine.SetRuler(this);
  m_rightIndent.SetRuler(this);
  m_tabTemplate.SetRuler(this);
  // Right indents count back from the end of the usable length, so this default puts the marker at
  // position kLetterWidth. UsableLength depends on the orientation, which the initializer list has
  // already set.
  m_format.rightIndent = UsableLength() - kLetterWidth;
  // The screen's pixels per inch until the page view gives its zoomed value.
  if (HDC screen = ::GetDC(nullptr)) {
    int ppi = ::GetDeviceCaps(screen, IsVertical() ? LOGPIXELSY : LOGPIXELSX);
    if (ppi > 0) m_nPixelsPerInch = ppi;
    ::ReleaseDC(nullptr, screen);
  }
  CreateGdiObjects();
}

CHVRulerBar::~CHVRulerBar() {
  // Capture is given up and the window destroyed while the markers and drawing objects still
  // exist, as these members go after the destructor's body.
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

void CHVRulerBar::CreateGdiObjects() {
  // The colours are read once here, so a change of the system colours shows only after
  // OnSysColorChange has made the objects anew.
  m_penDotted.CreatePen(PS_DOT, 0, ::GetSysColor(COLOR_WINDOWTEXT));
  m_penHighlight.CreatePen(PS_SOLID, 0, ::GetSysColor(COLOR_BTNHIGHLIGHT));
  m_penShadow.CreatePen(PS_SOLID, 0, ::GetSysColor(COLOR_BTNSHADOW));
  m_penFrame.CreatePen(PS_SOLID, 0, ::GetSysColor(COLOR_WINDOWFRAME));
  m_penText.CreatePen(PS_SOLID, 0, ::GetSysColor(COLOR_BTNTEXT));
  m_penFace.CreatePen(PS_SOLID, 0, ::GetSysColor(COLOR_BTNFACE));
  m_penWindowText.CreatePen(PS_SOLID, 0, ::GetSysColor(COLOR_WINDOWTEXT));
  m_penWindow.CreatePen(PS_SOLID, 0, ::GetSysColor(COLOR_WINDOW));
  m_brushWindow.CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
  m_brushFace.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
  // The numbers are small labels of the desktop's size, in points, so that
  // they keep their size on a screen of more pixels per inch.
  int height = -9;
  if (HDC screen = ::GetDC(nullptr)) {
    // A negative height asks for the size of the characters themselves rather than of the whole
    // cell; a point is 1/72 inch.
    height = -RulerMulDiv(kNumberPoints, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, screen);
  }
  // Angles are in tenths of a degree, so 900 turns the text to read upwards.
  int angle = IsVertical() ? 900 : 0;
  m_font.CreateFont(height, 0, angle, angle, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, kOutTrueTypeOnly, 0,
                    kDraftQuality, DEFAULT_PITCH, "Arial");
}

void CHVRulerBar::DeleteGdiObjects() {
  // Empties the objects so that CreateGdiObjects can attach new handles to them.
  for (CGdiObject* o : std::initializer_list<CGdiObject*>{&m_penDotted, &m_penHighlight, &m_penShadow, &m_penFrame,
                                                          &m_penText, &m_penFace, &m_penWindowText, &m_penWindow,
                                                          &m_brushWindow, &m_brushFace, &m_font})
    o->DeleteObject();
}

BOOL CHVRulerBar::Create(CWnd* parent, DWORD style, UINT id) {
  LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW),
                                   reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)));
  if (!CreateBar(cls, style & ~CBRS_ALL, style, parent, id, CRect())) return FALSE;
  // The tabs get their ruler here and not in the constructor; until then their hit rectangles are
  // empty. All slots start free at 0, and the range of 0 to 100 lasts until SetTrackingBounds
  // replaces it at the first drag.
  for (CHVTabRulerItem& tab : m_tabs) {
    tab.SetRuler(this);
    tab.SetVertPos(8);
    tab.SetPosition(0);
    tab.SetBounds(0, 100);
  }
  return TRUE;
}

void CHVRulerBar::SetPageSize(int width, int height, const RECT& margins) {
  // An unchanged page costs no repaint. After a change the right indent marker moves at the next
  // SetFormat, which measures it from the new usable length.
  if (width == m_nPageWidth && height == m_nPageHeight && ::EqualRect(&margins, &m_rcMargins)) return;
  m_nPageWidth = width;
  m_nPageHeight = height;
  m_rcMargins = margins;
  if (m_hWnd) Invalidate();
}

// The length between the margins, where the scale's zero lies at the first margin. A page 12240
// wide with margins of 1440 gives 9360 here and 10800 from EndLength, which runs on to the paper's
// edge.
int CHVRulerBar::UsableLength() const {
  if (IsVertical()) return m_nPageHeight - m_rcMargins.top - m_rcMargins.bottom;
  return m_nPageWidth - m_rcMargins.left - m_rcMargins.right;
}

int CHVRulerBar::EndLength() const { return UsableLength() + (IsVertical() ? m_rcMargins.bottom : m_rcMargins.right); }

CSize CHVRulerBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  // Across: the ruler's thickness, its borders and the etched line of its
  // border side; the band and the two lines under it fill the horizontal
  // ruler exactly (12 + 4 rows).
  CSize size = CControlBar::CalcFixedLayout(stretch, horz);
  int edge = (m_dwStyle & CBRS_BORDER_ANY) ? 3 : 0;
  if (horz) size.cy = m_nThickness + m_cyTopBorder + m_cyBottomBorder + edge;
  else size.cx = m_nThickness + m_cxLeftBorder + m_cxRightBorder + edge;
  return size;
}

CWnd* CHVRulerBar::ActiveViewWindow() const {
  CWnd* parent = GetParent();
  // A bar owned by its frame takes its parent as the frame, otherwise the frame is searched for
  // upwards. A parent that is no frame gives null, and callers must expect that.
  CFrameWnd* frame = m_bFrameOwned ? dynamic_cast<CFrameWnd*>(parent) : GetParentFrame();
  return frame ? frame->GetActiveView() : nullptr;
}

void CHVRulerBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {
  // During a drag m_format still holds the old values, and SetFormat would pull the marker back
  // from under the mouse.
  if (m_pDragged) return;
  CWnd* view = ActiveViewWindow();
  if (!view || !view->m_hWnd) return;
  SetFormat(m_format);
  // Where the view's client edge lies along the ruler, plus the origin.
  POINT corner{0, 0};
  ::ClientToScreen(view->m_hWnd, &corner);
  ::ScreenToClient(m_hWnd, &corner);
  int offset = (IsVertical() ? corner.y : corner.x) + m_nOriginOffset;
  if (offset != m_nViewOffset) {
    m_nViewOffset = offset;
    Invalidate();
  }
  int scroll = ::GetScrollPos(view->m_hWnd, IsVertical() ? SB_VERT : SB_HORZ);
  if (scroll != m_nScrollPos) {
    m_nScrollPos = scroll;
    Invalidate();
  }
}

// --- painting --------------------------------------------------------------------------------

void CHVRulerBar::Line(CDC* dc, int along0, int across0, int along1, int across1) const {
  // Along runs down on the vertical ruler, so x and y change places; callers need not know the
  // orientation.
  if (IsVertical()) {
    dc->MoveTo(across0, along0);
    dc->LineTo(across1, along1);
  } else {
    dc->MoveTo(along0, across0);
    dc->LineTo(along1, across1);
  }
}

CRect CHVRulerBar::Rect(int along0, int across0, int along1, int across1) const {
  return IsVertical() ? CRect(across0, along0, across1, along1) : CRect(along0, across0, along1, across1);
}

void CHVRulerBar::DoPaint(CDC* dc) {
  CControlBar::DoPaint(dc);
  // Without a unit there is no scale to draw, and the numbers could not be divided by it.
  if (m_unit.twipsPerUnit == 0) return;
  CRect client;
  GetClientRect(&client);
  int saved = dc->SaveDC();
  // Moving the viewport origin lets the drawing below start at the scale's zero; RestoreDC takes
  // the shift back.
  int shift = OriginShift();
  if (IsVertical()) dc->SetViewportOrg(0, shift);
  else dc->SetViewportOrg(shift, 0);
  DrawPageBand(dc, client);
  DrawScale(dc);
  DrawTabs(dc);
  dc->RestoreDC(saved);
}

void CHVRulerBar::DrawPageBand(CDC* dc, const CRect& client) {
  const int u = PixelOf(UsableLength());
  const int e = PixelOf(EndLength());
  CPen* old = dc->SelectObject(&m_penShadow);
  Line(dc, 0, 0, e, 0);
  dc->SelectObject(&m_penFrame);
  Line(dc, 0, 1, e, 1);
  Line(dc, 0, 0, 0, kBandDepth);
  dc->SelectObject(&m_penHighlight);
  Line(dc, 0, kBandDepth - 1, e + 1, kBandDepth - 1);
  Line(dc, e, 0, e, kBandDepth);
  // FillRect leaves out the right and bottom edges, so the page fill ends before u and the margin
  // fill begins at u + 2. The two pixels between them mark where the usable length ends.
  CRect page = Rect(1, 2, u, kBandDepth - 1);
  if (!page.IsRectEmpty()) dc->FillRect(&page, &m_brushWindow);
  CRect margin = Rect(u + 2, 2, e, kBandDepth - 1);
  if (!margin.IsRectEmpty()) dc->FillRect(&margin, &m_brushFace);
  // Two lines under the band across the whole ruler.
  int shift = OriginShift();
  // The origin is shifted here, so the client's edges are too: with a shift of 20 and 400 pixels
  // of width the lines run from -20 to 380.
  int from = -shift, to = (IsVertical() ? client.bottom : client.right) - shift;
  dc->SelectObject(&m_penShadow);
  Line(dc, from, kBandDepth + 2, to, kBandDepth + 2);
  dc->SelectObject(&m_penFrame);
  Line(dc, from, kBandDepth + 3, to, kBandDepth + 3);
  dc->SelectObject(old);
}

void CHVRulerBar::DrawScale(CDC* dc) {
  CPen* oldPen = dc->SelectObject(&m_penWindowText);
  CFont* oldFont = dc->SelectObject(&m_font);
  dc->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
  dc->SetBkMode(TRANSPARENT);
  // Zoomed out, the small ticks go first, then the medium ones give way to
  // the large ones (and those to every 2nd, 5th, 10th, ...).
  // No tick runs through a number.
  const std::vector<Number> numbers = LayoutNumbers(dc);
  const int small = TickStep(m_unit.smallDivision);
  // A widened step would be a multiple of the large division, which the medium ticks already
  // cover, so small ticks are drawn at their own step or not at all.
  if (small == m_unit.smallDivision) DrawTicks(dc, small, m_unit.largeDivision, 2, numbers);
  DrawTicks(dc, TickStep(m_unit.mediumDivision), m_unit.largeDivision, 5, numbers);
  DrawNumbers(dc, numbers);
  dc->SelectObject(oldFont);
  dc->SelectObject(oldPen);
}

// Returns the division itself when its ticks lie far enough apart, else the first sufficient
// multiple of the large division, or 0 for no ticks. With a large division of 1440 it tries 1440,
// 2880, 7200, 14400 and so on.
int CHVRulerBar::TickStep(int division) const {
  auto apart = [&](long long twips) {
    // A distance beyond the int range counts as wide enough, because it could not be passed to
    // RulerMulDiv.
    return twips > INT_MAX || RulerMulDiv(static_cast<int>(twips), m_nPixelsPerInch, 1440) >= kMinTickGap;
  };
  if (division <= 0 || m_nPixelsPerInch <= 0 || apart(division)) return division;
  const int large = m_unit.largeDivision;
  if (large <= 0 || large < division) return 0;
  for (long long scale = 1; scale * large < EndLength(); scale *= 10)
    for (int m : {1, 2, 5})
      if (apart(m * scale * large)) return static_cast<int>(std::min<long long>(m * scale * large, INT_MAX));
  return 0;
}

void CHVRulerBar::DrawTicks(CDC* dc, int step, int large, int length, const std::vector<Number>& numbers) {
  if (step <= 0) return;
  const int usable = UsableLength(), end = EndLength();
  // Counted in 64 bits because adding a huge step from TickStep could overflow an int.
  for (long long at = step; at < end; at += step) {
    int e = static_cast<int>(at);
    // The end of the usable length gets no tick, as the border between page and margin is there.
    if (e == usable) continue;
    // Multiples of the large division stand out by 4 more pixels: medium ticks of 5 become 9
    // there.
    int len = large > 0 && e % large == 0 ? length + 4 : length;
    int start = kBandDepth / 2 - len / 2;
    int px = PixelOf(e);
    if (std::any_of(numbers.begin(), numbers.end(), [&](const Number& n) { return px >= n.from && px < n.to; }))
      continue;
    Line(dc, px, start, px, start + len);
  }
}

std::vector<CHVRulerBar::Number> CHVRulerBar::LayoutNumbers(CDC* dc) {
  std::vector<Number> numbers;
  const int large = m_unit.largeDivision;
  if (large <= 0 || m_unit.twipsPerUnit == 0) return numbers;
  const int usable = UsableLength(), end = EndLength();
  CFont* oldFont = dc->SelectObject(&m_font);
  auto measure = [&](int twips, Number* n) {
    n->text = std::to_string(twips / m_unit.twipsPerUnit);
    SIZE extent{};
    ::GetTextExtentPoint32A(dc->m_hDC, n->text.c_str(), static_cast<int>(n->text.size()), &extent);
    // The number starts 2 pixels past its own position, so the tick at that position lies outside
    // the span DrawTicks avoids and stays visible beside it.
    n->from = PixelOf(twips) + 2;
    n->to = n->from + extent.cx;
    n->height = extent.cy;
  };
  // Zoomed out, a large division can leave too little room for its number:
  // then only every 2nd, 5th, 10th, 20th, ... number is shown, as many as
  // the widest of them (the last) allows.
  long long step = 1;
  if (end > large) {
    Number last;
    // The last multiple before the end: for 10800 and 1440 this is 10799 / 1440 = 7, so 10080,
    // labelled 7 in inches.
    measure(static_cast<int>((end - 1LL) / large * large), &last);
    // The text's width plus the 2 pixels before it and one more as a gap.
    const int room = last.to - last.from + 3;
    for (long long scale = 1; step * large < end; scale *= 10) {
      bool fits = false;
      for (int m : {1, 2, 5}) {
        step = m * scale;
        // No number fits before the end at this step. The outer loop then stops too, and the loop
        // below adds none.
        if (step * large >= end) break;
        // Pixels of a stretch may come out one short of their exact value.
        if (RulerMulDiv(static_cast<int>(step * large), m_nPixelsPerInch, 1440) - 1 >= room) {
          fits = true;
          break;
        }
      }
      if (fits) break;
    }
  }
  for (long long at = step * large; at < end; at += step * large) {
    int e = static_cast<int>(at);
    if (e == usable) continue;
    Number n;
    measure(e, &n);
    numbers.push_back(std::move(n));
  }
  dc->SelectObject(oldFont);
  return numbers;
}

void CHVRulerBar::DrawNumbers(CDC* dc, const std::vector<Number>& numbers) {
  for (const Number& n : numbers) {
    const int length = static_cast<int>(n.text.size());
    int across = kBandDepth / 2 - n.height / 2 + 1;
    // The vertical ruler's numbers read upwards from their reference point.
    if (IsVertical()) dc->TextOut(across, n.to, n.text.c_str(), length);
    else dc->TextOut(n.from, across, n.text.c_str(), length);
  }
}

void CHVRulerBar::DrawTabs(CDC* dc) {
  for (CHVTabRulerItem& tab : m_tabs) tab.Draw(dc);
  dc->SelectObject(&m_penShadow);
}

// --- markers and the format ------------------------------------------------------------------

void CHVRulerBar::SetFormat(const KRulerParaFormat& format) {
  // The offset counts from the first line's indent: a start of 720 with an offset of -360 puts the
  // first line at 720 and the pair at 360. GetFormat reverses this.
  m_indentPair.SetPosition(format.startIndent + format.offset);
  m_firstLine.SetPosition(format.startIndent);
  m_rightIndent.SetPosition(UsableLength() - format.rightIndent);
  int count = std::clamp<int>(format.tabCount, 0, kRulerMaxTabs);
  // Slots past the count go to 0, which frees them for new tabs.
  for (int i = 0; i < kRulerMaxTabs; ++i) m_tabs[i].SetPosition(i < count ? format.tabs[i] : 0);
}

// Drops the free slots, then sorts, which unique needs to find equal neighbours; two tabs dragged
// to one place become one.
void CHVRulerBar::SortTabs(std::vector<LONG>& tabs) const {
  tabs.erase(std::remove(tabs.begin(), tabs.end(), 0), tabs.end());
  std::sort(tabs.begin(), tabs.end());
  tabs.erase(std::unique(tabs.begin(), tabs.end()), tabs.end());
}

void CHVRulerBar::GetFormat(KRulerParaFormat* format) {
  if (!format) return;
  format->mask = kRulerFormatMask;
  format->startIndent = m_firstLine.GetPosition();
  // Uses the start indent stored on the line before, so that order must stay.
  format->offset = m_indentPair.GetPosition() - format->startIndent;
  format->rightIndent = UsableLength() - m_rightIndent.GetPosition();
  std::vector<LONG> tabs;
  for (const CHVTabRulerItem& tab : m_tabs) tabs.push_back(tab.GetPosition());
  SortTabs(tabs);
  format->tabs.fill(0);
  format->tabCount = static_cast<short>(tabs.size());
  std::copy(tabs.begin(), tabs.end(), format->tabs.begin());
}

void CHVRulerBar::SetTrackingBounds() {
  const int right = m_rightIndent.GetPosition(), end = EndLength();
  m_indentPair.SetBounds(0, right);
  m_firstLine.SetBounds(0, right);
  // The indents stop at the right indent and the right indent stops at the larger of them, so they
  // cannot cross. The limits use the positions at the start of the drag and have to be set anew
  // for the next one.
  m_rightIndent.SetBounds(std::max(m_indentPair.GetPosition(), m_firstLine.GetPosition()), end);
  for (CHVTabRulerItem& tab : m_tabs) tab.SetBounds(0, end);
}

// --- mouse -----------------------------------------------------------------------------------

int CHVRulerBar::TwipsAt(CPoint pt) const {
  // With a shift of 20 at 96 pixels per inch, x = 116 is 96 pixels along and gives 1440 twips.
  int along = (IsVertical() ? pt.y : pt.x) - OriginShift();
  if (m_nPixelsPerInch <= 0) return 0;
  return RulerMulDiv(along, 1440, m_nPixelsPerInch);
}

void CHVRulerBar::OnLButtonDown(UINT flags, CPoint pt) {
  CPoint at(IsVertical() ? pt.y - OriginShift() : pt.x - OriginShift(), IsVertical() ? pt.x : pt.y);
  CHVRulerItem* hit = nullptr;
  // The order settles overlaps: the pair, the first line, the right indent, then the tabs.
  if (m_indentPair.HitTest(at)) hit = &m_indentPair;
  else if (m_firstLine.HitTest(at)) hit = &m_firstLine;
  else if (m_rightIndent.HitTest(at)) hit = &m_rightIndent;
  for (CHVTabRulerItem& tab : m_tabs)
    if (!hit && tab.HitTest(at)) hit = &tab;
  // A press beside every marker places a new tab stop in a free slot.
  for (CHVTabRulerItem& tab : m_tabs)
    if (!hit && tab.GetPosition() == 0) hit = &tab;
  // Reached without a marker when the press hit none and all tab slots are taken.
  if (!hit) return;
  SetCapture();
  m_pDragged = hit;
  hit->StartTrack();
  // TrackTo clamps to these bounds, so they must be ready before the first move below.
  SetTrackingBounds();
  // Moves the marker to the pressed point at once. A press off the band takes a free slot too, but
  // this call leaves it at 0, so no tab appears.
  OnMouseMove(flags, pt);
}

void CHVRulerBar::OnMouseMove(UINT, CPoint pt) {
  Default();
  if (::GetCapture() != m_hWnd || !m_pDragged) return;
  int twips = Snap(TwipsAt(pt), m_unit.minMove);
  int across = IsVertical() ? pt.x : pt.y;
  int along = TwipsAt(pt);
  // Tested with the unsnapped position, so rounding cannot carry the mouse onto or off the band.
  BOOL onBand = across >= 0 && across <= kBandDepth && along >= 0 && along <= EndLength();
  m_pDragged->TrackTo(twips, onBand);
  Invalidate();
  UpdateWindow();
}

void CHVRulerBar::OnLButtonUp(UINT flags, CPoint pt) {
  if (::GetCapture() != m_hWnd || !m_pDragged) return;
  // Takes in the release point, which may differ from the last move.
  OnMouseMove(flags, pt);
  m_pDragged->EndTrack();
  ::ReleaseCapture();
  // The format is read while m_pDragged is still set, as OnUpdateCmdUI would otherwise be free to
  // put the old format back into the markers.
  GetFormat(&m_format);
  m_pDragged = nullptr;
}

LRESULT CHVRulerBar::OnSysColorChange(WPARAM, LPARAM) {
  Default();
  DeleteGdiObjects();
  CreateGdiObjects();
  Invalidate();
  return 0;
}

LRESULT CHVRulerBar::OnWindowPosChanging(WPARAM, LPARAM lParam) {
  // Default handling comes first because it may change the proposed size that is read below.
  LRESULT result = Default();
  // The corner at the right end of the lines under the band moves.
  const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
  CRect client;
  GetClientRect(&client);
  CRect old(client.right - 6, client.bottom - 2, client.right, client.bottom);
  InvalidateRect(&old);
  // With SWP_NOSIZE set, cx and cy carry no size. Otherwise a new size of 400 by 16 invalidates x
  // 394 to 400 and y 14 to 16, the corner's new place.
  if (pos && !(pos->flags & SWP_NOSIZE)) {
    CRect fresh(pos->cx - 6, pos->cy - 2, pos->cx, pos->cy);
    InvalidateRect(&fresh);
  }
  return result;
}
