// The class library's control bars: toolbars, status bars and dialog bars,
// the dock bars along a frame's sides and the mini frames bars float in.
//
// A bar is a child window of its frame, of one of the frame's dock bars or
// of a floating mini frame's dock bar. The frame's layout (RecalcLayout,
// through WM_SIZEPARENT) gives each visible docked bar its strip along its
// side, in the order the bars were made, and the view what is left. Bars
// keep their CBRS_ styles apart from the window style (GetBarStyle).
//
// Docking: CFrameWnd::EnableDocking makes a dock bar for each side it allows
// (AFX_IDW_DOCKBAR_TOP ...); CControlBar::EnableDocking says where a bar may
// go; CFrameWnd::DockControlBar and FloatControlBar move it. A dock bar holds
// rows of bars: bars left to right (top to bottom on the left and right
// sides), a new row for each bar docked without a rectangle. The mouse moves
// a bar too: a press on a bar's border or gripper (a toolbar's space beside
// its buttons) and a release over a dock bar that takes it docks it there,
// anywhere else floats it at the release point.
//
// Commands and notifications that reach a bar (WM_COMMAND from a toolbar's
// buttons, from a combo placed on a toolbar, WM_NOTIFY) go to the bar's
// message map first and then to its owner, the frame that docks it. At idle
// time (WM_IDLEUPDATECMDUI) bars update their buttons and panes through
// CCmdUI from the frame's command routing.
//
// Bar state in the settings file: SaveBarState(name) writes the section
// "<name>-Summary" (Bars=count) and one section "<name>-Bar<i>" per bar with
// BarID, Visible, Floating, XPos, YPos (a floating bar's screen position),
// DockBarID, Row and Index (a docked bar's place) and MRUWidth. LoadBarState
// puts back what it can: sections naming a bar that does not exist, a dock
// bar that does not exist, or sizes and positions out of range are skipped.
#pragma once

#include <vector>

#include "platform/afx/afxwin.h"
#include "platform/controls/toolbarctl.h"

// Bar styles (CControlBar::m_dwStyle).
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_FLOAT_MULTI = 0x0040;
constexpr DWORD CBRS_BORDER_3D = 0x0080;
constexpr DWORD CBRS_HIDE_INPLACE = 0x0008;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
constexpr DWORD CBRS_SIZE_FIXED = 0x0002;
constexpr DWORD CBRS_FLOATING = 0x0001;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;
constexpr DWORD CBRS_ORIENT_ANY = CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT;
constexpr DWORD CBRS_ALL = 0x0040FFFF;
constexpr DWORD CBRS_NOALIGN = 0;
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;

// The frame's dock bars.
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
constexpr UINT AFX_IDW_DIALOGBAR = 0xE805;
constexpr UINT ID_SEPARATOR = 0;
constexpr UINT ID_INDICATOR_CAPS = 0xE701;
constexpr UINT ID_INDICATOR_NUM = 0xE702;
constexpr UINT ID_INDICATOR_SCRL = 0xE703;

// Layout modes of CalcDynamicLayout.
constexpr DWORD LM_STRETCH = 0x01;
constexpr DWORD LM_HORZ = 0x02;
constexpr DWORD LM_MRUWIDTH = 0x04;
constexpr DWORD LM_HORZDOCK = 0x08;
constexpr DWORD LM_VERTDOCK = 0x10;
constexpr DWORD LM_LENGTHY = 0x20;
constexpr DWORD LM_COMMIT = 0x40;

// Toolbar button styles as CToolBar reports them: the button style in the
// low byte, the state above it (TBBS_DISABLED when not enabled).
constexpr UINT TBBS_BUTTON = TBSTYLE_BUTTON;
constexpr UINT TBBS_SEPARATOR = TBSTYLE_SEP;
constexpr UINT TBBS_CHECKBOX = TBSTYLE_CHECK;
constexpr UINT TBBS_GROUP = TBSTYLE_GROUP;
constexpr UINT TBBS_CHECKGROUP = TBSTYLE_CHECKGROUP;
constexpr UINT TBBS_CHECKED = TBSTATE_CHECKED << 8;
constexpr UINT TBBS_PRESSED = TBSTATE_PRESSED << 8;
constexpr UINT TBBS_DISABLED = TBSTATE_ENABLED << 8;
constexpr UINT TBBS_HIDDEN = TBSTATE_HIDDEN << 8;
constexpr UINT TBBS_INDETERMINATE = TBSTATE_INDETERMINATE << 8;
constexpr UINT TBBS_WRAPPED = TBSTATE_WRAP << 8;

// Status-bar pane styles.
constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = SBT_NOBORDERS;
constexpr UINT SBPS_POPOUT = SBT_POPOUT;
constexpr UINT SBPS_DISABLED = 0x04000000;
constexpr UINT SBPS_STRETCH = 0x08000000;

// The status text of a frame at rest: its string, "Ready" without one.
constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001;

class CDockBar;
class CMiniDockFrameWnd;

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
  DECLARE_MESSAGE_MAP()
 public:
  CControlBar() = default;
  ~CControlBar() override;

  // The size the bar takes docked: across the frame when stretch, along
  // the top or bottom when horz.
  virtual CSize CalcFixedLayout(BOOL stretch, BOOL horz);
  // The size for a length and LM_ mode; the fixed layout unless a bar
  // changes its shape.
  virtual CSize CalcDynamicLayout(int length, DWORD mode);
  virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) = 0;
  virtual void OnBarStyleChange(DWORD oldStyle, DWORD newStyle) {}
  virtual BOOL IsDockBar() const { return FALSE; }
  // Paints the bar's face and borders (and its gripper); bars draw their
  // contents after it.
  virtual void DoPaint(CDC* dc);
  void DrawGripper(HDC dc, const RECT& client) const;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD style);
  // The sides the bar may dock on (CBRS_ALIGN_ bits), 0 for none.
  void EnableDocking(DWORD dockStyle);
  BOOL IsFloating() const;
  BOOL IsVisible() const;
  BOOL IsHorz() const;
  // The frame the bar sits in: the dock site, or the mini frame it floats in.
  CFrameWnd* GetDockingFrame() const;
  // Who gets the bar's commands: the owner set, else the dock site.
  CWnd* GetOwner() const;
  void SetOwner(CWnd* owner) { m_pOwner = owner; }
  void SetBorders(int left = 0, int top = 0, int right = 0, int bottom = 0);
  // True between a press that starts moving the bar and its release.
  BOOL IsTracking() const { return m_bTracking; }

  LRESULT OnSizeParent(WPARAM, LPARAM lParam);
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM);
  void OnPaint();
  BOOL OnEraseBkgnd(HDC dc) { return TRUE; }
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnDestroy();

  DWORD m_dwStyle = 0;
  DWORD m_dwDockStyle = 0;
  CFrameWnd* m_pDockSite = nullptr;  // the frame that docks the bar
  CDockBar* m_pDockBar = nullptr;    // the dock bar that holds it, or null
  int m_cxLeftBorder = 2, m_cyTopBorder = 2, m_cxRightBorder = 2, m_cyBottomBorder = 2;
  int m_nMRUWidth = 32767;           // the width it last had floating
  CPoint m_ptFloat;                  // where it last floated (screen)

 protected:
  // Makes the bar's window: a child of parent with the window style given
  // (the CBRS_ bits already taken out) and the bar style. className null
  // gives the class library's own class.
  BOOL CreateBar(LPCSTR className, DWORD windowStyle, DWORD barStyle, CWnd* parent, UINT id, const RECT& rect);
  // Where a press may start moving the bar: beside its contents.
  virtual BOOL IsDragPoint(CPoint clientPoint) const { return TRUE; }
  // Whether the pointer has gone far enough from the press to move the bar.
  BOOL Dragged(CPoint screen) const;
  UINT DropTarget(CPoint screen, CPoint grab, CSize floatSize, RECT* outline);

 public:
  // Moves the bar with the mouse from a press at screenStart on window by
  // (the bar, or the caption of the mini frame it floats in), moving's
  // rectangle following the pointer in outline; docks or floats it at the
  // release.
  void TrackMove(HWND by, CPoint screenStart, RECT moving);

 protected:

  CWnd* m_pOwner = nullptr;
  BOOL m_bTracking = FALSE;
  CPoint m_ptTrackStart;  // screen point of the press
};

// A toolbar: the control bar is the "ToolbarWindow32" control. Its left
// border (6 pixels unless CreateEx gives one) is the strip the mouse moves it
// by.
class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
  DECLARE_MESSAGE_MAP()
 public:
  CToolBar() = default;
  ~CToolBar() override;
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
  BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                CRect borders = CRect(0, 0, 0, 0), UINT id = AFX_IDW_TOOLBAR);
  // The toolbar resource id of the module of resources: its image size,
  // its buttons and the bitmap of the same id.
  BOOL LoadToolBar(UINT id);
  BOOL LoadToolBar(LPCSTR name);
  BOOL LoadBitmap(UINT id);
  BOOL LoadBitmap(LPCSTR name);
  BOOL SetBitmap(HBITMAP bitmap);
  // Buttons from command ids, ID_SEPARATOR for separators; images in order.
  BOOL SetButtons(const UINT* ids, int count);
  void SetSizes(SIZE button, SIZE image);
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  void GetItemRect(int index, LPRECT rect) const;
  UINT GetButtonStyle(int index) const;
  void SetButtonStyle(int index, UINT style);
  void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
  // For a separator, image is its width: a combo box is placed over a
  // separator made this way at GetItemRect.
  void SetButtonInfo(int index, UINT id, UINT style, int image);
  int GetCount() const;
  // A text label shown with the button's image (the buttons grow to fit).
  BOOL SetButtonText(int index, LPCSTR text);
  CString GetButtonText(int index) const;

  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
  CSize CalcDynamicLayout(int length, DWORD mode) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
  void DoPaint(CDC* dc) override {}
  // The control paints the buttons; the gripper goes over its left strip.
  void OnPaint();
  void OnLButtonDown(UINT flags, CPoint pt);
  // With CBRS_FLYBY the frame's status text follows the hot button: its
  // command's prompt, and the idle message when the pointer leaves.
  BOOL OnHotItemChange(NMHDR* hdr, LRESULT* result);

  CSize m_sizeButton{23, 22};
  CSize m_sizeImage{16, 15};
  HBITMAP m_hbmImageWell = nullptr;  // owned

 protected:
  BOOL IsDragPoint(CPoint clientPoint) const override;
  // Lays the buttons into rows no wider than width (-1: one row, or one
  // column when vertical) and returns the size with the borders.
  CSize Wrap(int width, BOOL vertical);
  void SetButtonState(int index, BYTE state);
};

// A status bar: the "msctls_statusbar32" control with panes named by
// command ids; each pane's width is that of its indicator string, and a
// pane with SBPS_STRETCH takes the rest.
class CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
  DECLARE_MESSAGE_MAP()
 public:
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
  BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = 0, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT id = AFX_IDW_STATUS_BAR);
  // ids: ID_SEPARATOR for the message pane, else string ids whose texts size
  // the panes. False when an indicator has no string (its pane stays empty).
  BOOL SetIndicators(const UINT* ids, int count);
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  void GetItemRect(int index, LPRECT rect) const;
  void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  UINT GetPaneStyle(int index) const;
  void SetPaneStyle(int index, UINT style);
  CString GetPaneText(int index) const;
  BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
  int GetCount() const { return static_cast<int>(m_panes.size()); }

  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
  void DoPaint(CDC* dc) override {}
  void OnPaint() { Default(); }
  void OnSize(UINT type, int cx, int cy);
  LRESULT OnSetText(WPARAM, LPARAM lParam);

 protected:
  struct Pane {
    UINT id = 0;
    UINT style = 0;
    int width = 0;
    CString text;
  };
  void UpdateAllPanes(BOOL updateRects, BOOL updateText);
  std::vector<Pane> m_panes;
};

// A bar of controls from a dialog template; its controls' notifications go
// to the owner like commands.
class CDialogBar : public CControlBar {
  DECLARE_DYNAMIC(CDialogBar)
  DECLARE_MESSAGE_MAP()
 public:
  BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT id);
  BOOL Create(CWnd* parent, LPCSTR templateName, UINT style, UINT id);
  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
  CSize m_sizeDefault;
};

// The strip along one side of a frame (or the inside of a mini frame) that
// holds docked bars in rows.
class CDockBar : public CControlBar {
  DECLARE_DYNAMIC(CDockBar)
  DECLARE_MESSAGE_MAP()
 public:
  explicit CDockBar(BOOL floating = FALSE) : m_bFloating(floating) {}
  BOOL Create(CWnd* parent, DWORD style, UINT id);
  BOOL IsDockBar() const override { return TRUE; }
  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override {}
  // Puts bar in this dock bar: in the row at rect (screen) when given, else
  // in a new last row.
  void DockControlBar(CControlBar* bar, LPCRECT rect = nullptr);
  // Takes bar out; the row closes up. False when it is not here.
  BOOL RemoveControlBar(CControlBar* bar);
  int GetDockedCount() const;
  // Where bar is: its row and place in the row; false when not here.
  BOOL FindBar(const CControlBar* bar, int& row, int& index) const;
  // Places the docked bars in rows within the dock bar's size.
  void LayoutBars(CSize size);
  LRESULT OnSetText(WPARAM, LPARAM lParam);
  LRESULT OnSizeParentDock(WPARAM, LPARAM lParam);
  LRESULT OnIdleUpdateDock(WPARAM wParam, LPARAM lParam);
  void PostNcDestroy() override;

  BOOL m_bFloating;
  BOOL m_bAutoDelete = FALSE;  // made by EnableDocking, deleted with its window
  // The bars in rows; a null entry ends a row.
  std::vector<CControlBar*> m_arrBars;
};

// A small frame with a caption, a tool-window border and no menu.
class CMiniFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMiniFrameWnd)
 public:
  BOOL Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent = nullptr, UINT id = 0);
};

// The mini frame a bar floats in: it holds a floating dock bar and takes the
// size of its bars.
class CMiniDockFrameWnd : public CMiniFrameWnd {
  DECLARE_DYNCREATE(CMiniDockFrameWnd)
  DECLARE_MESSAGE_MAP()
 public:
  CMiniDockFrameWnd() : m_wndDockBar(TRUE) {}
  virtual BOOL Create(CWnd* parent, DWORD barStyle);
  void RecalcLayout(BOOL notify = TRUE) override;
  void OnClose();
  LRESULT OnNcLButtonDown(WPARAM hit, LPARAM screenPoint);
  LRESULT OnNcLButtonDblClk(WPARAM hit, LPARAM screenPoint);
  CDockBar m_wndDockBar;
};

