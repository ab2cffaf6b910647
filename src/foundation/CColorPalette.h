// A pop-up grid of colour cells used like a drop-down menu: Popup shows it
// at a point and runs until the user picks a cell (mouse or keys) or
// cancels, and returns the cell and its colour. Cells point at colours their
// supplier keeps. The layout comes from a palette description (an optional
// first row of wide cells, then a grid in titled sections) or, without one,
// from a built-in layout of 80 generated colours. Cells from 90 on offer a
// right-button menu to change their colour.
//
// Headless, the popup also ends (as a cancel) when no message is waiting.
#pragma once

#include <vector>

#include "platform/afx/afxwin.h"

constexpr UINT WM_PALETTE_DESCRIBE = 1231;   // WM_USER + 207
constexpr UINT WM_PALETTE_CHANGECOLOR = 1232;  // WM_USER + 208

// What a colour supplier answers to WM_PALETTE_DESCRIBE. The section fields
// are pointers (widened to 64 bits) to arrays the supplier keeps.
struct PaletteDescription {
  int count = 0;
  COLORREF* colors = nullptr;
  int columns = 0;
  int firstRowCells = 0;
  const std::vector<UINT>* sectionRows = nullptr;
  const std::vector<CString>* sectionTitles = nullptr;
  UINT_PTR stamp = 0;
};

// A logical palette of the cells' colours on an 8-bit screen, else null.
HPALETTE CreateColorPaletteFromArray(const COLORREF* colors, int count);

class CColorPalette : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  struct Cell {
    COLORREF* color = nullptr;
    RECT rect{};
  };
  enum class DrawState { Normal, Hover, Select, Selected };

  CColorPalette();
  ~CColorPalette() override;

  // Lays the cells out; a description it cannot lay out (fewer than 2 or
  // more than 256 cells, no columns, cells that do not fill the rows) is
  // ignored. Returns the logical palette made (null on most screens).
  virtual HPALETTE Configure(const PaletteDescription& description);
  virtual void Refresh();
  // The cell chosen, or -1; color, when given, gets its colour.
  virtual int Popup(CWnd* owner, CPoint screenPoint, int current, COLORREF* color = nullptr);
  virtual void SetTitle(LPCSTR title) { m_strTitle = title ? title : ""; }

  int HitTest(CPoint clientPoint) const;
  int FindColor(COLORREF color) const;
  COLORREF GetColor(int index) const;
  void SelectCell(int index);
  void HoverCell(int index);
  void BuildDefaultLayout();
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  // The tooltip text of a cell ("RGB: (r, g, b)"); false off the cells.
  BOOL GetTipText(int index, CString& text) const;

  int GetCount() const { return static_cast<int>(m_cells.size()); }
  const Cell& GetCell(int index) const { return m_cells.at(static_cast<size_t>(index)); }
  CRect GetPopupRect() const { return m_rcWindow; }
  int GetSelected() const { return m_nSelected; }
  int GetHover() const { return m_nHover; }
  BOOL IsRunning() const { return m_bRunning; }

  void OnPaint();
  BOOL OnEraseBkgnd(HDC) { return TRUE; }
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnRButtonDown(UINT flags, CPoint pt);
  void OnRButtonUp(UINT flags, CPoint pt);
  LRESULT OnMouseActivate(WPARAM, LPARAM) { return 3; }  // MA_NOACTIVATE
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void DrawCell(HDC dc, int index, DrawState state);
  void Redraw(int index, DrawState state);
  void ChangeBySystemColor();
  void ChangeBySupplier();
  CRect LayoutRect() const;

  int m_nSelected = -1;
  int m_nPressed = -1;
  int m_nHover = -1;
  std::vector<Cell> m_cells;
  UINT_PTR m_stamp = 0;
  BOOL m_bCloseOnRelease = FALSE;
  BOOL m_bRunning = FALSE;
  BOOL m_bDialogOpen = FALSE;
  HBRUSH m_hPattern = nullptr;
  HFONT m_hFont = nullptr;
  int m_nContext = -1;
  CWnd* m_pOwner = nullptr;
  CString m_strTitle = "Colors";
  BOOL m_bDragging = FALSE;
  CPoint m_ptDrag;
  int m_nColumns = 0;
  int m_nFirstRow = 0;
  CRect m_rcWindow;
  std::vector<UINT> m_sectionRows;
  std::vector<CString> m_sectionTitles;
  HPALETTE m_hPalette = nullptr;
  int m_nTopMargin = 4;
  int m_nLeftMargin = 4;
  int m_nPitch = 14;
};
