// KPageClientItemView: the view of a graph page item. It hosts the page
// engine's window over its client area, hears the engine's notifications,
// zooms, saves undo steps and undoes them, matches the page to a paper size
// and prints the page (to PDF or a printer through the drawing library).
#pragma once

#include <string>

#include "engines/page/page.h"
#include "notebook/KItemView.h"

class KPageClientItem;

class KPageClientItemView : public KPickeeView {
  DECLARE_DYNCREATE(KPageClientItemView)
  DECLARE_MESSAGE_MAP()

 public:
  KPageClientItemView();
  ~KPageClientItemView() override;

  // Creates the page window (title: the notebook's title, "!" and the item's
  // name when none is given) over the client area, registers the view for
  // the engine's notifications and binds the item to the window's page;
  // 0 on success, 1 when the window cannot be made.
  virtual int CreatePageWindow(const char* title, BOOL show, HWND dataWindow);
  HWND GetPageWindow() const { return m_hPageWindow; }
  PAGEHANDLE GetPage() const;
  KPageClientItem* GetPageItem() const;

  // Zoom: 0 50%, 1 100%, 2 200%, 3 400%, 4 fit to the window.
  static constexpr int kZoomFit = 4;
  static LONG ZoomValueOf(int index);
  // The index of a stored zoom value (-2 fit; v < 0 gives 10 / (1 - v) tenths,
  // else 10 v + 10), -1 for none of the table's.
  static int ZoomIndexOfStored(LONG stored);
  virtual void SetZoomIndex(int index);
  virtual void ZoomToFit();
  virtual void ZoomStep(int direction);
  // Page Up and Down, the arrows (Left and Right with Control a page): the
  // page window gets the scroll bar's message (WM_HSCROLL for SB_HORZ,
  // WM_VSCROLL for SB_VERT, with an SB_ code) and moves the page as its bar
  // would, no further than the paper reaches.
  void ScrollPage(int bar, int code);
  virtual void StoreZoomIndex(int index) { m_nZoomIndex = index; }
  virtual int GetZoomIndex() const { return m_nZoomIndex; }

  // Undo: a step saved before an edit, undone or redone by the engine.
  virtual LONG SaveUndoState(const char* text);
  virtual void OnUndo();
  virtual void OnRedo();
  // The menu text of Undo or Redo ("...\tCtrl+Z" / "\tCtrl+Y"), and whether
  // it is enabled.
  BOOL UndoMenuState(BOOL redo, std::string* text);
  void OnUpdateUndo(CCmdUI* ui);
  void OnUpdateRedo(CCmdUI* ui);
  // The menu item of the selected object's verbs (commands 0xE210 to
  // 0xE21F). Verbs come from an embedded object's server, which this system
  // has none of: for an embedded object the item stays under its text,
  // disabled and grayed; without a page it is disabled.
  void ShowObjectVerbMenu(CCmdUI* ui);
  static constexpr UINT kFirstVerbCommand = 0xE210;

  // File Export: the picture type and file are asked for, then the Export
  // Graph dialog writes the page.
  static constexpr UINT kExportCommand = 32774;
  static constexpr UINT kPrintWithDialogCommand = 35017;
  static constexpr UINT kPrintCommand = 57607;
  void OnFileExport();
  // The Export Graph format name of a file chosen with the file dialog's
  // type at filterIndex (1-based): a typed extension of one of the offered
  // types wins over the type shown in the list, so "x.jpg" is a JPEG.
  static const char* ExportFormatFor(const std::string& path, DWORD filterIndex);
  // The file such a choice writes: the path as chosen when it ends in the
  // extension of an offered type, else with the extension of the type at
  // filterIndex appended ("g4.pdf" as PNG is "g4.pdf.png"), so that no file
  // holds another format than its extension says.
  static std::string ExportPathFor(const std::string& path, DWORD filterIndex);

  // Copy and Cut: the engine takes the selected objects in its own format,
  // and the clipboard gets a PNG picture of them (kCopyPictureDpi) that other
  // programs can paste. Cut saves an undo step first. FALSE when nothing is
  // selected or there is no page.
  static constexpr int kCopyPictureDpi = 150;
  BOOL CopySelection(BOOL cut);
  void OnEditCopy() { CopySelection(FALSE); }
  void OnEditCut() { CopySelection(TRUE); }
  // Whether an object of the page is selected: Copy and Cut are offered
  // only then.
  BOOL HasSelection() const;
  void OnUpdateCopyOrCut(CCmdUI* ui);

  // The paper size code (DMPAPER) nearest to a page of width x height tenths
  // of a millimetre, and its orientation (DMORIENT_...).
  static short MatchPaperSize(LONG width, LONG height, short* orientation);
  // Printer settings for the page: the paper nearest to the page's (its
  // size also given in tenths of a millimetre) and the page's orientation.
  void SetPagePaper(DEVMODEA* mode) const;
  // The print dialog offers printing to a file and starts with the page's
  // paper and orientation.
  BOOL OnPreparePrinting(CPrintInfo* info) override;
  // Prints the page into a PDF file (page attribute 408 set while it
  // prints). FALSE when the page prints already or the file fails.
  virtual BOOL PrintToFile(const std::string& path);
  void PrintItem(BOOL withDialog) override;
  BOOL IsPrinting() const;

  BOOL IsPageView() override { return TRUE; }
  // The view of the worksheet the page plots, null when it has none or the
  // worksheet is not shown.
  CView* GetDataView() override;
  BOOL IsSelected(const CObject* item) const;

  // The engine's notifications: deleting a curve asks whether its graph goes
  // too (answer 1 keeps the graph); a drag saves an undo step before it
  // changes the page; each redraw keeps the page watching the worksheet it
  // plots (WatchPlottedWorksheet); a click makes what it selected current
  // (MakeCurrent).
  virtual LRESULT OnPageNotify(HWND owner, HWND target, int code, PAGEHANDLE object, PAGEVALUE data);
  // The graph of an object a click landed on becomes the page's current
  // graph, the one the Graph menu marks and Add Plot adds to; a plot or an
  // axis becomes its graph's current one too (a curve or a line counts as
  // its plot). Other objects leave the current graph as it was.
  void MakeCurrent(PAGEHANDLE object);
  // The page window is painted again whenever cells of the worksheet the
  // page plots (data attribute 3584) change, so that it never shows the
  // values the cells had before.
  void WatchPlottedWorksheet();
  virtual void SetOption(LONG option) { m_nOption = option; }
  virtual LONG GetOption() const { return m_nOption; }
  void LeavePageMode();

  void OnDraw(CDC* dc) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  HWND m_hPageWindow = nullptr;
  HWND m_hDataWindow = nullptr;
  int m_nZoomIndex = 0;
  LONG m_nOption = 1;
  BOOL m_bUndoOff = FALSE;
  // What the wheel turned short of a line, down and across (in thirds of
  // a notch's delta, three lines going per notch).
  int m_nWheelRest[2] = {0, 0};
  // A drawing tool's press keeps the page as it was; it becomes the undo
  // step only when a shape or a text is really drawn.
  std::string m_pendingUndoBytes;
  const char* m_pendingUndoText = nullptr;
  LONG StoreUndoStep(const char* text, const std::string* bytes);
};
