// Page Setup: the property sheet of a graph page's margins, paper size and
// orientation, page colour and shown graphs. It talks only to the page
// window, in the page's length unit (inches, millimetres or points); the
// engine keeps lengths in thousandths of an inch. Applying records the
// page's SetAttribute, Width, Height and Color statements while a macro is
// recorded.
#pragma once

#include <string>
#include <vector>

#include "engines/page/page.h"
#include "foundation/CColorBox.h"
#include "platform/afx/afxdlgs.h"

class KPageClientItemView;
class CPageSetup;

// Lengths in edit fields with spin buttons, in one unit: 1 inches,
// 2 millimetres, 3 points.
class UnitsSpinEditManager {
 public:
  static constexpr int kInches = 1, kMillimetres = 2, kPoints = 3;

  // The unit named after the number at the start of the text ('i', 'm' or
  // 'p'); any other letter leaves the unit as it is.
  void ParseUnits(const char* text);
  // "%.3fin", "%.1fmm" or "%.1fpt"; empty for another unit.
  std::string FormatWithUnits(double value) const;
  // One step up or down: 0.1 inch, 1 millimetre or point (-1 for another
  // unit).
  double StepUp(double value) const;
  double StepDown(double value) const;
  static double ConvertUnits(double value, int from, int to);

  int m_nUnits = kInches;
};

class CMargins : public CPropertyPage, public UnitsSpinEditManager {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 266;
  explicit CMargins(KPageClientItemView* view);

  BOOL OnInitDialog() override;
  void ApplyMargins();
  // The value clamped between 0 and the page's height (vertical) or width
  // less the opposite edit's margin, less one step when it reaches that.
  double ClampMargin(double value, int oppositeEdit, BOOL vertical);

  HWND PageWindow() const;
  CPageSetup* Sheet() const;
  void OnEditChange(UINT id);
  void OnEditKillFocus(UINT id);
  LRESULT OnSpinStep(UINT message, WPARAM previous);
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnShowMargins() { SetModified(TRUE); }

  KPageClientItemView* m_pView = nullptr;
};

class CPageSize : public CPropertyPage, public UnitsSpinEditManager {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 268;
  static constexpr int kMaxPapers = 1024;
  explicit CPageSize(KPageClientItemView* view);

  BOOL OnInitDialog() override;
  void ApplyPageSize();
  void FillPaperList();
  // Warns once when the width (FALSE) or height (TRUE) exceeds the paper.
  void CheckPaperFit(BOOL height);
  void UpdateOrientation();

  struct Paper {
    std::string name;
    LONG width = 0, height = 0;  // tenths of a millimetre
  };
  // The papers of the "Paper Names and Sizes" section text (name=field,
  // width,height lines), at most kMaxPapers.
  static std::vector<Paper> ParsePaperSection(const char* section, size_t size);
  // The index of the paper nearest to width x height (tenths of a
  // millimetre, the smaller first), 0 for none.
  static int BestPaper(const std::vector<Paper>& papers, LONG width, LONG height);

  HWND PageWindow() const;
  double ReadEdit(int id) const;
  void WriteEdit(int id, double value);
  void OnEditChange(UINT id);
  void OnEditKillFocus(UINT id);
  void OnPaperChange();
  void OnPortrait() { SetOrientation(FALSE); }
  void OnLandscape() { SetOrientation(TRUE); }
  void SetOrientation(BOOL landscape);
  LRESULT OnSpinStep(UINT message, WPARAM previous);
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  KPageClientItemView* m_pView = nullptr;
  std::vector<Paper> m_papers;
  BOOL m_bInitialised = FALSE;
  BOOL m_bWarnWidth = TRUE;
  BOOL m_bWarnHeight = TRUE;
};

class CGraphLayout : public CPropertyPage {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 267;
  explicit CGraphLayout(KPageClientItemView* view);

  BOOL OnInitDialog() override;
  void ApplyLayout();
  // One line of at most length - 1 characters: line breaks become blanks
  // (except after a blank or another break) and the last three places
  // before the limit become dots.
  static void CleanName(char* text, int length);
  // After a graph was shown or hidden: hides its group when no graph of it
  // is shown any more (asking first), shows a hidden group again that has
  // a shown graph.
  static void UpdateGroupVisibility(HWND pageWindow, PAGEHANDLE graph);

  void MoveLines(int from, int to);
  void OnShow() { MoveLines(1254, 1253); }
  void OnHide() { MoveLines(1253, 1254); }
  void OnColorChange() { SetModified(TRUE); }
  void EnableButtons();

  KPageClientItemView* m_pView = nullptr;
  CColorBox m_color;
  BOOL m_bInitialised = FALSE;
};

class CPageSetup : public CPropertySheet {
  DECLARE_MESSAGE_MAP()

 public:
  // The pages go in the order Margins, Page Size, Page Layout.
  CPageSetup(KPageClientItemView* view, LPCSTR caption, CWnd* parent = nullptr, UINT firstPage = 0);
  ~CPageSetup() override;

  void OnOK();
  void OnApplyNow();
  // False, with "Enter a number." told and the edit focused, when a shown
  // margin or page size is not a length.
  bool CheckLengths();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The page width or height in the page's unit: the Page Size page's edit
  // once it was shown, else the page's own value.
  double GetPageWidth();
  double GetPageHeight();

  KPageClientItemView* m_pView = nullptr;
  CMargins m_margins;
  CPageSize m_size;
  CGraphLayout m_layout;
};
