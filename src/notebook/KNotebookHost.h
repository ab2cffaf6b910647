// What the notebook document asks of the program around it: the
// application's active notebook, the kinds it offers, the page-template
// notebook, the curve-fit engine and the equation editor. The application
// installs its host with SetNotebookHost at start-up; until then (and in
// tests that install none) a host that answers with the defaults below
// stands in.
//
// And the process-wide references to the open wizards that item views
// consult (the column wizard, the Graph Wizard sheet, the modeless picker),
// set by the wizards while they are open.
#pragma once

#include <string>

#include "platform/afx/afxwin.h"

class KItem;
class KNotebookDoc;
class KNBDirectoryEntry;

class KNotebookHost {
 public:
  virtual ~KNotebookHost() = default;

  // The notebook the user works in (null when none).
  virtual KNotebookDoc* GetActiveDocument() { return nullptr; }
  virtual void SetActiveDocument(KNotebookDoc*) {}
  // A notebook closed or went away.
  virtual void OnDocumentClosed(KNotebookDoc*) {}
  // The program's name in texts ("Create a new %s notebook ...").
  virtual std::string GetAppName();
  virtual BOOL IsExcelAvailable() { return FALSE; }
  // The Excel worksheet windows' document template (null when none).
  virtual CDocTemplate* GetExcelTemplate() { return nullptr; }
  // That template's in-place container menu, whose top-level popups come in
  // the class library's three container groups (File, the container's own
  // popups, Window) parted by top-level separators, with its key table and
  // the table's entry count; null and 0 when there is none.
  virtual HMENU GetExcelContainerMenu(HACCEL* accelerators, int* count) {
    if (accelerators) *accelerators = nullptr;
    if (count) *count = 0;
    return nullptr;
  }
  // The menu of the Excel workbook active in place (null when none): the
  // Excel item sets it when it merges its menus and clears it when it takes
  // them out; the application leaves that menu's popups alone.
  virtual void SetInPlaceMenu(HMENU menu) {}
  virtual HMENU GetInPlaceMenu() { return nullptr; }
  virtual BOOL PreferNativeWorksheets() { return TRUE; }
  // Whether the kinds the New dialog lists after Graph Page are offered.
  virtual BOOL OffersReports() { return TRUE; }
  virtual BOOL OffersEquations() { return TRUE; }
  virtual BOOL OffersMacros() { return TRUE; }
  // The notebook of page templates (null when none is open).
  virtual KNotebookDoc* GetPageTemplateDoc() { return nullptr; }
  // The application's File/New (a new notebook).
  virtual void NewNotebook() {}
  // Runs the curve-fit engine for an opened equation item; its answer.
  virtual BOOL RunCurveFitEngine(KItem* fitItem) { return FALSE; }
  // The same for an item view (the Regression Wizard started from a
  // worksheet or page: fitItem null); without a view of its own the host
  // runs it as for the item.
  virtual BOOL RunCurveFitEngine(CView* view, KItem* fitItem) { return RunCurveFitEngine(fitItem); }
  // The equation editor of File/New Equation: TRUE for OK with the new
  // equation's name and text; FALSE when the user cancels.
  virtual BOOL EditNewEquation(KNotebookDoc*, std::string& name, std::string& text) { return FALSE; }
  // Applies a page template to a new graph page; FALSE when it fails.
  virtual BOOL ApplyPageTemplate(KItem* page, const std::string& templateName, KNotebookDoc* templateDoc) {
    return TRUE;
  }
  // File/Templates for a graph page: the Templates dialog, then the chosen
  // template applied to the page; TRUE when one was applied.
  virtual BOOL RunPageTemplates(KItem* page) { return FALSE; }
  // The open filter File/Open chose for the file being opened ("FIT",
  // "EXCEL" or a filter module's name), emptied by the call; empty when none.
  virtual std::string TakeOpenFilter() { return {}; }
  // The macro library and add-on notebooks are hidden by File/Close.
  virtual BOOL IsHiddenOnClose(KNotebookDoc*) { return FALSE; }
  // The last notebook alive has gone (KNotebookDoc::GetAppLockCount is 0):
  // a program that runs only for a client may end now.
  virtual void OnAppUnlocked() {}
  // An item object is being destroyed: the running macro's view forgets it
  // (it may have remembered it as a current item to restore).
  virtual void OnItemDestroyed(KItem*) {}
  // Whether a path given to a notebook goes into the recent-file list (the
  // application's "add to recent files" setting).
  virtual BOOL AddsToRecentFiles() { return TRUE; }
};

// The host in use (never null).
KNotebookHost* GetNotebookHost();
// Installs a host (null puts the default back); the caller keeps it.
void SetNotebookHost(KNotebookHost* host);

// The open column wizard as item views see it.
class KBaseWizard {
 public:
  virtual ~KBaseWizard() = default;
  virtual void OnItemOpened(int entryType, KItem* item) {}
  virtual void OnNotebookClosing(KNotebookDoc* doc) {}
  virtual void OnNotebookDestroyed(KNotebookDoc* doc) {}
  virtual void OnPickeeViewActivated(CView* view) {}
  // TRUE when the view is the wizard's own source: it then forgets it and
  // destroys its window.
  virtual BOOL OnPickeeViewClosing(CView* view) { return FALSE; }
  virtual void PickSheetSelection() {}
  // The wizard's window (for focus and hit tests); null when it has none.
  virtual CWnd* GetWindow() { return nullptr; }
};

// The Plot Equation sheet or quick transform while one is open.
class KModelessPicker {
 public:
  virtual ~KModelessPicker() = default;
  virtual void OnNotebookClosing(KNotebookDoc* doc) {}
  // TRUE when it picks from the view.
  virtual BOOL PicksFrom(CView* view) { return FALSE; }
};

extern KBaseWizard* gColumnWizard;       // the open column wizard, or null
extern CObject* gColumnGuru;             // its guru (owned through this reference), or null
extern CWnd* gGraphWizardSheet;          // the open Graph Wizard sheet, or null
extern KModelessPicker* gModelessPicker;  // the open modeless picker, or null

// True when none of the column wizard, the modeless picker and the Graph
// Wizard sheet is open.
BOOL IsNoWizardOpen();

// The application's copied entry (the browser's Edit/Copy), null at start;
// an entry clears it when it is destroyed.
extern KNBDirectoryEntry* gCopiedEntry;
