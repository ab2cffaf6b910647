// The rulers beside a graph page: CHVRulerBar is one ruler (horizontal along
// the top of an item frame, vertical along its left side). It draws the
// page's extent as a band with ticks and unit numbers, scaled by the page's
// zoom and kept in line with the view's position and scrolling, and carries
// indent and tab markers the mouse drags. Positions along a ruler are twips
// from the page's origin; twips p lie at the pixel MulDiv(p, ppi, 1440).
//
// Markers have no images here: none is drawn and none can be hit, so a press
// on a ruler takes the first free tab slot and drags it; the positions end in
// the ruler's own paragraph format, which nothing outside the ruler reads.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/afx/afxbar.h"

// Rounds like the system's multiply-divide: halves away from zero; a zero
// divisor gives -1.
int RulerMulDiv(int value, int numerator, int denominator);

// A measurement unit of the rulers, all lengths in twips.
struct KRulerUnit {
  int twipsPerUnit = 1440;
  int smallDivision = 180;
  int mediumDivision = 720;
  int largeDivision = 1440;
  int minMove = 90;
  int abbreviationId = 0;
  int spacing = 0;
  std::string abbreviation;

  void Assign(const KRulerUnit& other) { *this = other; }
  // 0 inches, 1 millimetres, 2 points; false for any other unit.
  static bool ForUnit(int unit, KRulerUnit* out);
};

// The ruler's paragraph format (the rich-edit record's fields it uses).
constexpr int kRulerMaxTabs = 32;
constexpr DWORD kRulerFormatMask = 0x17;  // start indent, right indent, offset, tab stops
struct KRulerParaFormat {
  DWORD mask = kRulerFormatMask;
  LONG startIndent = 0;
  LONG rightIndent = 0;
  LONG offset = 0;
  short tabCount = 0;
  std::array<LONG, kRulerMaxTabs> tabs{};
};

class CHVRulerBar;

// A marker on a ruler.
class CHVRulerItem {
 public:
  // bitmapId 0 makes a marker without an image (every marker here).
  explicit CHVRulerItem(UINT bitmapId = 0);
  virtual ~CHVRulerItem();
  CHVRulerItem(const CHVRulerItem&) = delete;
  CHVRulerItem& operator=(const CHVRulerItem&) = delete;

  // Whether the point (ruler coordinates: pixels from the page origin along,
  // from the ruler's edge across) lies on the marker.
  virtual BOOL HitTest(CPoint pt) const;
  virtual void Draw(CDC* dc);
  virtual void SetPosition(int twips);
  // Moves to a position clamped into the range; onBand tells whether the
  // pointer lies on the ruler's band.
  virtual void TrackTo(int twips, BOOL onBand);
  virtual void SetVertPos(int pixels) { m_nVertPos = pixels; }
  virtual void SetAlignment(int alignment) { m_nAlignment = alignment; }
  virtual void SetRuler(CHVRulerBar* ruler) { m_pRuler = ruler; }
  virtual void SetBounds(int minTwips, int maxTwips) {
    m_nMin = minTwips;
    m_nMax = maxTwips;
  }
  virtual void StartTrack();
  virtual void EndTrack();

  int GetPosition() const { return m_nPosition; }
  int GetMin() const { return m_nMin; }
  int GetMax() const { return m_nMax; }
  BOOL IsTracking() const { return m_bTracking; }
  // The marker's rectangle in ruler coordinates (empty without an image).
  CRect GetHitRect() const;

 protected:
  void Invalidate(const CRect& rect) const;

  HBITMAP m_hImage = nullptr;
  HBITMAP m_hMask = nullptr;
  CSize m_size{0, 0};
  int m_nVertPos = 0;
  int m_nPosition = 0;
  int m_nAlignment = 6;  // 6 centred, 0 starting at the position, else ending there
  BOOL m_bTracking = FALSE;
  CHVRulerBar* m_pRuler = nullptr;
  CRect m_rcTrack;          // the active view's client rectangle while dragging
  HDC m_hTrackDC = nullptr; // held on that view while dragging
  HWND m_hTrackWnd = nullptr;
  int m_nMin = 0;
  int m_nMax = 0;
};

// The indent pair: an inner marker above its own part, linked to the
// first-line marker. Pressing its own part moves it and the linked marker
// together; pressing the inner marker moves it alone.
class CHVComboRulerItem : public CHVRulerItem {
 public:
  explicit CHVComboRulerItem(UINT bitmapId = 0, UINT innerBitmapId = 0, CHVRulerItem* link = nullptr);
  BOOL HitTest(CPoint pt) const override;
  void Draw(CDC* dc) override;
  void SetPosition(int twips) override;
  void TrackTo(int twips, BOOL onBand) override;
  void SetVertPos(int pixels) override;
  void SetAlignment(int alignment) override;
  void SetRuler(CHVRulerBar* ruler) override;
  void SetBounds(int minTwips, int maxTwips) override;
  void StartTrack() override;
  void EndTrack() override;

  void SetLink(CHVRulerItem* link) { m_pLink = link; }
  // Which part the last hit test found: TRUE for the pair's own part.
  BOOL MovesBoth() const { return m_bBoth; }
  void PickBoth(BOOL both) { m_bBoth = both; }

 private:
  CHVRulerItem m_inner;
  CHVRulerItem* m_pLink = nullptr;
  mutable BOOL m_bBoth = FALSE;
};

// A tab stop: there while its position is not 0; dragged off the band it
// goes back to 0, which removes it.
class CHVTabRulerItem : public CHVRulerItem {
 public:
  explicit CHVTabRulerItem(UINT bitmapId = 0) : CHVRulerItem(bitmapId) { m_nAlignment = 0; }
  BOOL HitTest(CPoint pt) const override { return m_nPosition != 0 && CHVRulerItem::HitTest(pt); }
  void Draw(CDC* dc) override {
    if (m_nPosition != 0) CHVRulerItem::Draw(dc);
  }
  void TrackTo(int twips, BOOL onBand) override;
};

class CHVRulerBar : public CControlBar {
  DECLARE_DYNAMIC(CHVRulerBar)
  DECLARE_MESSAGE_MAP()
 public:
  static constexpr int kBandDepth = 12;
  // The size of the scale's numbers in points.
  static constexpr int kNumberPoints = 8;
  static constexpr int kLetterWidth = 12240;
  static constexpr int kLetterHeight = 15840;

  // orientation 0 horizontal, 1 vertical.
  explicit CHVRulerBar(int orientation = 0);
  ~CHVRulerBar() override;

  // Makes the window (hidden unless style has WS_VISIBLE; the CBRS_ bits of
  // style become the bar style); false when it cannot be made.
  virtual BOOL Create(CWnd* parent, DWORD style, UINT id);
  // Stores the page's size and margins (twips) and repaints when any differs.
  void SetPageSize(int width, int height, const RECT& margins);

  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
  void DoPaint(CDC* dc) override;

  // Markers from and to the paragraph format.
  void SetFormat(const KRulerParaFormat& format);
  void GetFormat(KRulerParaFormat* format);
  void SetTrackingBounds();
  // The page width (or height on the vertical ruler) less the margins across
  // it, and that plus the far margin: where drawing and dragging stop.
  int UsableLength() const;
  int EndLength() const;
  // Twips along the ruler to a pixel from the page origin.
  int PixelOf(int twips) const { return RulerMulDiv(twips, m_nPixelsPerInch, 1440); }
  BOOL IsVertical() const { return m_nOrientation == 1; }
  // The shift of ruler coordinates against the client (pixels along).
  int OriginShift() const { return m_nViewOffset - m_nScrollPos; }
  CWnd* ActiveViewWindow() const;
  // A number of the scale: its text and the stretch along the ruler it
  // covers (pixels from the page origin) in the numbers font on dc.
  struct Number {
    int from = 0, to = 0, height = 0;
    std::string text;
  };
  std::vector<Number> LayoutNumbers(CDC* dc);
  // Ticks closer than this many pixels are not drawn.
  static constexpr int kMinTickGap = 4;
  // The twips between the ticks of a division (small, medium) as drawn at
  // the present scale: the division itself, or when its ticks would crowd,
  // the large division or 2, 5, 10, 20, ... times it, whichever first stands
  // kMinTickGap apart; 0 when none does within the page.
  int TickStep(int division) const;

  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  LRESULT OnSysColorChange(WPARAM wParam, LPARAM lParam);
  LRESULT OnWindowPosChanging(WPARAM wParam, LPARAM lParam);

  // Fields (the item frame writes the scale, origin, unit and owner flag).
  KRulerUnit m_unit;
  CHVRulerItem m_firstLine;
  CHVComboRulerItem m_indentPair;
  CHVRulerItem m_rightIndent;
  CHVTabRulerItem m_tabTemplate;
  std::array<CHVTabRulerItem, kRulerMaxTabs> m_tabs;
  int m_nPageWidth = kLetterWidth;
  int m_nPageHeight = kLetterHeight;
  CRect m_rcMargins;
  KRulerParaFormat m_format;
  int m_nPixelsPerInch = 96;
  int m_nViewOffset = 0;
  int m_nOriginOffset = 0;
  int m_nScrollPos = 0;
  CHVRulerItem* m_pDragged = nullptr;
  BOOL m_bFrameOwned = FALSE;
  int m_nThickness = 9;
  int m_nOrientation = 0;

 private:
  void CreateGdiObjects();
  void DeleteGdiObjects();
  void DrawPageBand(CDC* dc, const CRect& client);
  void DrawScale(CDC* dc);
  // Ticks every step twips (long at multiples of large), none within numbers.
  void DrawTicks(CDC* dc, int step, int large, int length, const std::vector<Number>& numbers);
  void DrawNumbers(CDC* dc, const std::vector<Number>& numbers);
  void DrawTabs(CDC* dc);
  void SortTabs(std::vector<LONG>& tabs) const;
  // A line from (along0, across0) to (along1, across1), swapped on the
  // vertical ruler.
  void Line(CDC* dc, int along0, int across0, int along1, int across1) const;
  CRect Rect(int along0, int across0, int along1, int across1) const;
  // The point in ruler coordinates: twips along from the page origin.
  int TwipsAt(CPoint clientPt) const;

  CPen m_penDotted, m_penHighlight, m_penShadow, m_penFrame, m_penText, m_penFace, m_penWindowText, m_penWindow;
  CBrush m_brushWindow, m_brushFace;
  CFont m_font;
};
