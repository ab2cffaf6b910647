// The macro editor: KMacroDocItemView is the form view (template 323) whose
// only control (1371, KBasicIdeCtl) holds the macro's text, and compiles and
// runs it; KMacroFrame is its MDI child frame with the macro toolbar (334).
//
// Every run of a macro with its window ends in KMacroDocItemView::RunMacro:
// the application object (the global objects' provider's "" object, see
// MacroRun.h) is registered with the control for the length of the run, the
// item is the running macro meanwhile, and a run started from outside that
// ends without error closes the window again.
#pragma once

#include <string>

#include "macro/KBasicIdeCtl.h"
#include "platform/afx/afxbar.h"
#include "platform/afx/afxwin.h"

class KMacroDocItem;
class KNotebookDoc;
class KItem;

// Commands of the macro window.
namespace macro_cmd {
constexpr UINT kNewProcedure = 32943, kStart = 32946, kPause = 32947, kStop = 32948, kFind = 32949,
               kObjectBrowser = 32950, kStepInto = 32951, kStepOver = 32952, kStepOut = 32953,
               kRunToCursor = 32954, kToggleBreakpoint = 32955, kQuickWatch = 32956, kMacros = 32958,
               kUserDialog = 32959, kReferences = 32968, kPrint = 35017, kFilePrint = 57607, kPageSetup = 57605,
               kClose = 57602, kCopy = 57634, kCut = 57635, kPaste = 57637, kSelectAll = 57642, kUndo = 57643,
               kRedo = 57644, kToolbars = 59392;
}

class KMacroDocItemView : public CFormView {
  DECLARE_DYNCREATE(KMacroDocItemView)
  DECLARE_MESSAGE_MAP()
 public:
  static constexpr UINT kTemplate = 323, kControl = 1371;

  KMacroDocItemView();
  ~KMacroDocItemView() override;

  void OnInitialUpdate() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnSetFocus(HWND old);
  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
  BOOL OnPreparePrinting(CPrintInfo* info) override;
  void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
  void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;

  // --- The run chain ---------------------------------------------------------
  void RunMacro(BOOL showWindow);
  BOOL AttachApplication();
  void EndRun();
  void SaveDocumentState(KNotebookDoc* notebook, KItem* current, KItem* worksheet, KItem* page, KItem* nativeSheet,
                         KItem* excel);
  void RestoreDocumentState();
  void ForgetItem(KItem* item);
  void ForgetDocument(KNotebookDoc* notebook);
  void OpenForEditing();
  void CloseView();
  void ApplyEditorFont();
  void ApplyEditorColors();

  // --- Commands ----------------------------------------------------------------
  void OnNewProcedure();
  void OnStartMacro();
  void OnStopMacro();
  void OnPrintMacro();
  void OnCloseMacro();
  void OnToolbars();
  void OnStepInto() { Step(9); }
  void OnStepOver() { Step(10); }
  void OnStepOut() { Step(35); }
  void OnRunToCursor() { Step(11); }
  void OnMacrosCommand();
  void OnControlCommand(UINT id);
  void OnUpdateCommand(CCmdUI* cmd);
  void OnEditChange();
  void OnSize(UINT type, int cx, int cy);

  // --- Events of the control ---------------------------------------------------------
  void OnEngineEvent(basic::BasicEvent& e);
  void OnTextChanged();
  void PumpMessages();
  void ActivateFrame();
  void OnRunStopped();
  void OnEngineStatus(const std::string& text, BOOL flag);
  void ShowStatusText(const std::string& text);
  // The main window's status line back at rest when it still shows what
  // ShowStatusText put there.
  void ClearStatusText();
  void ShowErrorInWindow(CFrameWnd* frame);
  void OnMacroError();

  KBasicIdeCtl& Control() { return m_ctl; }
  KMacroDocItem* GetMacroItem() const { return m_pItem; }
  void SetMacroItem(KMacroDocItem* item) { m_pItem = item; }
  // The Macros dialog command (32958) is passed here; the application sets it.
  static std::function<void()> s_macrosCommand;

  KBasicIdeCtl m_ctl;
  BOOL m_bErrorShown = FALSE;
  IDispatch* m_pApplication = nullptr;
  KMacroDocItem* m_pPrevRunning = nullptr;
  KMacroDocItem* m_pItem = nullptr;
  KItem* m_pItemLink = nullptr;
  KNotebookDoc* m_pSavedNotebook = nullptr;
  KItem* m_pSavedCurrent = nullptr;
  KItem* m_pSavedWorksheet = nullptr;
  KItem* m_pSavedPage = nullptr;
  KItem* m_pSavedNativeSheet = nullptr;
  KItem* m_pSavedExcel = nullptr;

 private:
  void Step(int command);
  void PlaceControl();
  void ShowForRun(BOOL showWindow);
  int LinesPerPage(CDC* dc, const CRect& area) const;
  bool m_bRegistered = false;  // the control is in the engine's window list
  std::string m_strStatusShown;  // the text this view put in the status line
};

class KMacroFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(KMacroFrame)
  DECLARE_MESSAGE_MAP()
 public:
  static constexpr UINT kToolbar = 334;
  KMacroFrame() = default;
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  void OnUpdateFrameTitle(BOOL addToTitle) override;
  int OnCreate(LPCREATESTRUCT cs);
  void OnClose();
  void OnTimer(UINT_PTR id);
  LRESULT OnCommandHelp(WPARAM, LPARAM) { return TRUE; }
  KMacroDocItemView* GetMacroView() const;
  CToolBar m_toolBar;
};

// Opens the macro's editor window (the item opened when needed); null when
// the macro cannot be opened or there is no macro template.
KMacroDocItemView* EditMacroEntry(KNotebookDoc* notebook, const std::string& name);
