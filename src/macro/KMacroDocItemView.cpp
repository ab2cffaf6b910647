/*
 * Edits, runs, debugs and prints one notebook macro in an MDI window: the view drives an engine
 * control attached to its edit window, and the frame holds the toolbar and decides when the window
 * may close. Commands arrive through the message map and mostly end in the control's RunCommand;
 * the engine reports back through OnEngineEvent, which marks edits, pumps messages, shows errors
 * or ends the run. AttachApplication opens a run by taking the application object and registering
 * the item as the running macro, and EndRun gives both back. The notebook and items to return to
 * are kept as plain pointers, so ForgetItem and ForgetDocument must be called before one of them
 * goes away.
 */
#include "macro/KMacroDocItemView.h"

#include <algorithm>

#include "foundation/Settings.h"
#include "macro/KMacroDialogs.h"
#include "macro/KMacroDocItem.h"
#include "macro/MacroCommands.h"
#include "macro/MacroRun.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/afx/afxprint.h"
#include "platform/core/winbase.h"
#include "recorder/CRecorder.h"

namespace {

constexpr const char* kPrefs = "Macro Preferences";
// Upper bound on the messages handled in one engine yield, so that a steady stream of input cannot
// keep PumpMessages from returning to the macro.
constexpr int kMaxPumped = 100;

int Pref(const char* key, int def) { return GetIniInt(kPrefs, key, def); }

// The buffer holds 255 characters and a terminator. An unset key gives an empty string, which
// ApplyEditorFont takes as "keep the control's own font name".
std::string PrefText(const char* key) {
  char text[256] = "";
  GetIniString(kPrefs, key, "", text, sizeof text);
  return text;
}

// The high bit of GetKeyState says the key is down; the low bit is only the toggle state, so it is
// masked away.
bool KeyDown(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

constexpr WPARAM kF3 = 0x72, kF5 = 0x74, kF7 = 0x76, kF8 = 0x77, kF9 = 0x78;
// File commands the view disables: Print Preview and Send.
constexpr UINT kPrintPreview = 57609, kSend = 57612;

void BringToTop(CWnd* w) { ::SetWindowPos(w->m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Null when there is no host or when the host has no active notebook; callers have to test the
// result.
KNotebookDoc* ActiveNotebook() {
  KNotebookHost* host = GetNotebookHost();
  return host ? host->GetActiveDocument() : nullptr;
}

// The hook is optional: with none installed the call does nothing.
void ShowMacroBar(bool show) {
  if (MacroUiHooks().showMacroBar) MacroUiHooks().showMacroBar(show);
}

}  // namespace

// Empty until someone sets it; OnMacrosCommand tests it before calling. It is shared by all macro
// views.
std::function<void()> KMacroDocItemView::s_macrosCommand;

IMPLEMENT_DYNCREATE(KMacroDocItemView, CFormView)

BEGIN_MESSAGE_MAP(KMacroDocItemView, CFormView)
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_EN_CHANGE(KMacroDocItemView::kControl, &KMacroDocItemView::OnEditChange)
ON_COMMAND(macro_cmd::kNewProcedure, &KMacroDocItemView::OnNewProcedure)
ON_COMMAND(macro_cmd::kStart, &KMacroDocItemView::OnStartMacro)
ON_COMMAND(macro_cmd::kStop, &KMacroDocItemView::OnStopMacro)
ON_COMMAND(macro_cmd::kStepInto, &KMacroDocItemView::OnStepInto)
ON_COMMAND(macro_cmd::kStepOver, &KMacroDocItemView::OnStepOver)
ON_COMMAND(macro_cmd::kStepOut, &KMacroDocItemView::OnStepOut)
ON_COMMAND(macro_cmd::kRunToCursor, &KMacroDocItemView::OnRunToCursor)
ON_COMMAND(macro_cmd::kMacros, &KMacroDocItemView::OnMacrosCommand)
ON_COMMAND(macro_cmd::kPrint, &KMacroDocItemView::OnPrintMacro)
ON_COMMAND(macro_cmd::kFilePrint, &KMacroDocItemView::OnPrintMacro)
ON_COMMAND(macro_cmd::kClose, &KMacroDocItemView::OnCloseMacro)
ON_COMMAND(macro_cmd::kToolbars, &KMacroDocItemView::OnToolbars)
ON_COMMAND_RANGE(macro_cmd::kPause, macro_cmd::kPause, &KMacroDocItemView::OnControlCommand)
ON_COMMAND_RANGE(macro_cmd::kFind, macro_cmd::kObjectBrowser, &KMacroDocItemView::OnControlCommand)
ON_COMMAND_RANGE(macro_cmd::kToggleBreakpoint, macro_cmd::kQuickWatch, &KMacroDocItemView::OnControlCommand)
ON_COMMAND_RANGE(macro_cmd::kUserDialog, macro_cmd::kUserDialog, &KMacroDocItemView::OnControlCommand)
ON_COMMAND_RANGE(macro_cmd::kReferences, macro_cmd::kReferences, &KMacroDocItemView::OnControlCommand)
ON_COMMAND_RANGE(macro_cmd::kPageSetup, macro_cmd::kPageSetup, &KMacroDocItemView::OnControlCommand)
ON_COMMAND_RANGE(macro_cmd::kCopy, macro_cmd::kRedo, &KMacroDocItemView::OnControlCommand)
// Record New Macro (32944), among the view's own ids, is the application's.
ON_UPDATE_COMMAND_UI_RANGE(macro_cmd::kNewProcedure, macro_cmd::kNewProcedure, &KMacroDocItemView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(macro_cmd::kStart, macro_cmd::kReferences, &KMacroDocItemView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(macro_cmd::kPrint, macro_cmd::kPrint, &KMacroDocItemView::OnUpdateCommand)
// The view's own File and Edit commands only: Save, Save As, the recent
// files and the rest between them are the notebook's and the application's.
ON_UPDATE_COMMAND_UI_RANGE(macro_cmd::kClose, macro_cmd::kClose, &KMacroDocItemView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(macro_cmd::kPageSetup, macro_cmd::kPageSetup, &KMacroDocItemView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(macro_cmd::kFilePrint, kPrintPreview, &KMacroDocItemView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(kSend, kSend, &KMacroDocItemView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(macro_cmd::kCopy, macro_cmd::kRedo, &KMacroDocItemView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(32773, 32774, &KMacroDocItemView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(35016, 35016, &KMacroDocItemView::OnUpdateCommand)
END_MESSAGE_MAP()

KMacroDocItemView::KMacroDocItemView() : CFormView(kTemplate) {
  // The base constructor only notes the template's id, and the dialog is built later when the
  // window is created, so preparing the resources in the body is early enough.
  EnsureMacroResources();
  // Both callbacks capture this. They are held by m_ctl, a member of the view, so they must not be
  // copied to anything that outlives the view.
  m_ctl.onEvent = [this](basic::BasicEvent& e) { OnEngineEvent(e); };
  m_ctl.onPrint = [this] { OnFilePrint(); };
}

// A view destroyed in the middle of a run still holds the application's reference. The object is
// unregistered from the control first and released afterwards, so the control never keeps a
// pointer to something already released.
KMacroDocItemView::~KMacroDocItemView() {
  if (m_pApplication) {
    m_ctl.UnregisterObject("");
    m_pApplication->Release();
    m_pApplication = nullptr;
  }
  // Cleared only when the item still points here: an item that has since been given another view
  // keeps it.
  if (m_pItem && m_pItem->m_pView == this) m_pItem->m_pView = nullptr;
}

void KMacroDocItemView::OnInitialUpdate() {
  // Removes the sunken border, so that PlaceControl's edit window reaches the frame's edge.
  ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
  CFormView::OnInitialUpdate();
  // The text fills the view and scrolls itself: the view has nothing to scroll.
  SetScrollSizes(MM_TEXT, CSize(1, 1));
  // The edit window is a child made from the dialog template, so it exists only after the base
  // class has done its part; the calls on the control below depend on this attachment.
  m_ctl.Attach(::GetDlgItem(m_hWnd, kControl));
  // Remembers whether the edit window was really found. RunMacro closes the window after a hidden
  // run only when this is set.
  m_bRegistered = m_ctl.GetSafeHwnd() != nullptr;
  m_ctl.PutReadOnly(FALSE);
  m_ctl.PutRunning(FALSE);
  m_ctl.PutPaused(FALSE);
  ApplyEditorFont();
  ApplyEditorColors();
  m_ctl.PutOptionText("?A");
  m_ctl.Engine().SetTypeLibraryFolder(MacroTypeLibraryFolder());
  // Sized before it is shown, so the text does not appear first at the template's size.
  PlaceControl();
  if (HWND edit = m_ctl.GetSafeHwnd()) ::ShowWindow(edit, SW_SHOW);
}

// Stretches the edit window over the whole client area. It may be called before the control is
// attached, since OnSize also arrives while the window is being created; then it does nothing.
void KMacroDocItemView::PlaceControl() {
  HWND edit = m_ctl.GetSafeHwnd();
  if (!edit) return;
  CRect client;
  GetClientRect(&client);
  ::MoveWindow(edit, 0, 0, client.Width(), client.Height(), TRUE);
}

void KMacroDocItemView::OnSize(UINT type, int cx, int cy) {
  CFormView::OnSize(type, cx, cy);
  // A minimized or empty client area is ignored, so the edit window keeps its last useful size.
  if (type != SIZE_MINIMIZED && cx > 0 && cy > 0) PlaceControl();
}

// The keyboard goes to the text: the view itself takes no characters.
void KMacroDocItemView::OnSetFocus(HWND) {
  if (HWND edit = m_ctl.GetSafeHwnd(); edit && ::IsWindowVisible(edit)) ::SetFocus(edit);
}

void KMacroDocItemView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  CFormView::OnActivateView(activate, activated, deactivated);
  // Leaving the macro window takes its error or engine text off the status
  // line.
  if (!activate) {
    // Runs on deactivation only. The toolbar step below is for activation and applies the stored
    // "Toolbar" setting, which OnToolbars may have changed from another macro window.
    ClearStatusText();
    return;
  }
  if (auto* frame = dynamic_cast<KMacroFrame*>(GetParentFrame()); frame && frame->m_toolBar.m_hWnd)
    frame->ShowControlBar(&frame->m_toolBar, Pref("Toolbar", 1) != 0, FALSE);
}

// The next command takes the macro's text off the status line, as a
// menu's prompt goes when the menu closes.
BOOL KMacroDocItemView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  // A non-null info means the framework is only asking whether a handler exists, not carrying out
  // the command. Such queries must leave the status text alone, or it would vanish without the
  // user doing anything.
  if (code == CN_COMMAND && !info) ClearStatusText();
  return CFormView::OnCmdMsg(id, code, extra, info);
}

void KMacroDocItemView::ApplyEditorFont() {
  basic::BasicFont font = m_ctl.GetFont();
  // The size is a currency value, an integer scaled by 10000: the default 10 is stored as 100000.
  // The multiplication is done in 64 bits.
  font.size.int64 = static_cast<LONGLONG>(Pref("FontSize", 10)) * 10000;
  const std::string name = PrefText("FontName");
  if (!name.empty()) font.name = name;
  m_ctl.PutFont(font);
}

void KMacroDocItemView::ApplyEditorColors() {
  // Each pair is a colour slot of the control and the setting that overrides it; the number in
  // Pref is the colour used when the setting is missing.
  m_ctl.PutColor(4, static_cast<DWORD>(Pref("HighlightBuiltin", 8421376)));
  m_ctl.PutColor(5, static_cast<DWORD>(Pref("HighlightComment", 32768)));
  m_ctl.PutColor(6, static_cast<DWORD>(Pref("HighlightError", 255)));
  m_ctl.PutColor(3, static_cast<DWORD>(Pref("HighlightExtension", 8388608)));
  m_ctl.PutColor(2, static_cast<DWORD>(Pref("HighlightReserved", 16711680)));
  m_ctl.PutColor(79, static_cast<DWORD>(Pref("HighlightBreak", 128)));
  m_ctl.PutColor(80, static_cast<DWORD>(Pref("HighlightExec", 65535)));
}

// --- The run chain -----------------------------------------------------------------

BOOL KMacroDocItemView::AttachApplication() {
  // Every run starts with no error shown. OnMacroError sets the flag during the run, and RunMacro
  // reads it afterwards to decide whether the window may close.
  m_bErrorShown = FALSE;
  // Continuing or stepping a macro that is already under way keeps the objects of its run. Without
  // this return, the application would be replaced in the middle of the run and m_pPrevRunning
  // would become this same item.
  if (m_pItem && GetRunningMacro() == m_pItem && (m_ctl.GetRunning() || m_ctl.GetPaused())) return TRUE;
  const MacroGlobalObjects& globals = GetMacroGlobalObjects();
  IDispatch* app = globals ? globals("") : nullptr;
  if (!app) {
    AfxMessageBox("An error occurred trying to get the auto application.", MB_OK);
    return FALSE;
  }
  // An application left from an earlier run is unregistered and released before the new one takes
  // its place, which keeps references balanced.
  if (m_pApplication) {
    m_ctl.UnregisterObject("");
    m_pApplication->Release();
  }
  // No AddRef here: the reference returned by the globals function is taken over, and EndRun, the
  // destructor or the next AttachApplication releases it.
  m_pApplication = app;  // the provider's reference
  m_ctl.RegisterObject("", app);
  m_ctl.Engine().SetGlobalObjects(globals);
  if (m_pItem) {
    // The macro registered before this one is remembered, so that when a macro starts another,
    // EndRun can hand the place back to the first.
    m_pPrevRunning = GetRunningMacro();
    SetRunningMacro(m_pItem);
    m_pItem->m_bRunning = TRUE;
  }
  return TRUE;
}

// Undoes AttachApplication. RunMacro may call it after OnRunStopped has already done so for the
// same run; the null m_pApplication then keeps the reference from being released twice.
void KMacroDocItemView::EndRun() {
  if (m_pApplication) {
    m_ctl.UnregisterObject("");
    m_pApplication->Release();
    m_pApplication = nullptr;
  }
  if (m_pItem) m_pItem->m_bRunning = FALSE;
  // The previous macro is put back only while this item is still the registered one; a different
  // macro registered meanwhile is left in place.
  if (GetRunningMacro() == m_pItem) SetRunningMacro(m_pPrevRunning);
  m_pPrevRunning = nullptr;
}

void KMacroDocItemView::ShowForRun(BOOL showWindow) {
  // A run from outside hides this window: the Macro bar's Stop takes its
  // place (the macro that runs is this one by now).
  ShowMacroBar(!showWindow);
  if (CFrameWnd* frame = GetParentFrame()) frame->ShowWindow(showWindow ? SW_SHOW : SW_HIDE);
}

// Runs the macro from the editor (TRUE) or from outside with its window hidden (FALSE). The steps
// are: attach the application, prepare the control, arrange the windows, restore the user's
// selection for a hidden run, then run. The control's running and paused states after RunCommand
// tell whether the run is over.
void KMacroDocItemView::RunMacro(BOOL showWindow) {
  if (!AttachApplication()) return;
  if (m_pItem) {
    m_ctl.PutMacroName(m_pItem->m_strName);
    m_ctl.PrepareRun(m_pItem->m_strName);
  }
  if (!m_ctl.GetRunning()) ShowForRun(showWindow);
  // For a hidden run the remembered notebook and items are made current before the macro starts,
  // so that it works on what the user had selected and not on the macro's own entry. A macro
  // already running or paused is not disturbed this way.
  if (m_pSavedNotebook && !showWindow && !m_ctl.GetRunning() && !m_ctl.GetPaused()) RestoreDocumentState();
  // Asked only when an Excel item was remembered and the active notebook's current entry is an
  // Excel worksheet. The macro named "About ZV" is exempt.
  if (m_pSavedExcel && m_pItem && m_pItem->m_strName != "About ZV") {
    KNotebookDoc* active = ActiveNotebook();
    KNBDirectoryEntry* current = active ? active->GetCurrentEntry() : nullptr;
    if (current && current->m_nType == NBE_EXCEL_WORKSHEET &&
        AfxMessageBox("Your current worksheet is an Excel sheet.  Vennora macros may behave unexpectedly.  Do you wish "
                      "to continue?",
                      MB_YESNO | MB_ICONQUESTION) != IDYES) {
      // AttachApplication has already registered this macro as running; without EndRun it would
      // stay registered, and OnUpdateCommand would keep Start disabled.
      EndRun();
      return;
    }
  }
  m_ctl.RunCommand(basic::command::kRun);
  // A run that failed at run time ends without the run-ended event.
  if (!m_ctl.GetRunning() && !m_ctl.GetPaused()) EndRun();
  // A hidden run that ended without an error closes its window again. After an error the window
  // stays, since the user may have chosen to look at the failing line. A paused macro also keeps
  // its window.
  if (m_bRegistered && !m_ctl.GetRunning() && !m_ctl.GetPaused() && !showWindow && !m_bErrorShown) {
    ShowMacroBar(false);
    // WM_CLOSE leads to KMacroFrame::OnClose, which closes the item and with it this view. Nothing
    // that uses the view's members may follow this call.
    if (CFrameWnd* frame = GetParentFrame()) frame->SendMessage(WM_CLOSE, 0, 0);
  }
}

void KMacroDocItemView::SaveDocumentState(KNotebookDoc* notebook, KItem* current, KItem* worksheet, KItem* page,
                                          KItem* nativeSheet, KItem* excel) {
  // Only pointers are stored, with no reference taken. They stay set after RestoreDocumentState,
  // so the same selection can be restored again until it is saved anew or forgotten.
  m_pSavedNotebook = notebook;
  m_pSavedCurrent = current;
  m_pSavedWorksheet = worksheet;
  m_pSavedPage = page;
  m_pSavedNativeSheet = nativeSheet;
  m_pSavedExcel = excel;
}

void KMacroDocItemView::RestoreDocumentState() {
  if (!m_pSavedNotebook) return;
  // Making the macro's own notebook active for the run hid the remembered
  // notebook's item windows: coming back to it shows them again.
  if (ActiveNotebook() != m_pSavedNotebook && MacroCommandsHooks().activate)
    MacroCommandsHooks().activate(m_pSavedNotebook);
  // The order matters: the notebook is made active first, then its current item is set, and the
  // three remembered fields are written last, so that their values stand whatever SetCurrentItem
  // did to them.
  if (KNotebookHost* host = GetNotebookHost()) host->SetActiveDocument(m_pSavedNotebook);
  if (m_pSavedCurrent) m_pSavedNotebook->SetCurrentItem(m_pSavedCurrent, TRUE);
  m_pSavedNotebook->m_pCurrentPageItem = m_pSavedPage;
  m_pSavedNotebook->m_pCurrentWorksheetItem = m_pSavedNativeSheet;
  m_pSavedNotebook->m_pCurrentExcelItem = m_pSavedExcel;
}

// To be called before an item is deleted. One item may be remembered in several roles, for example
// as current item and as page, so all five pointers are checked and not just the first match.
void KMacroDocItemView::ForgetItem(KItem* item) {
  for (KItem** p : {&m_pSavedCurrent, &m_pSavedWorksheet, &m_pSavedPage, &m_pSavedNativeSheet, &m_pSavedExcel})
    if (*p == item) *p = nullptr;
}

// With the notebook forgotten, RestoreDocumentState returns at once, so the item pointers that
// belonged to it are no longer followed.
void KMacroDocItemView::ForgetDocument(KNotebookDoc* notebook) {
  if (m_pSavedNotebook == notebook) m_pSavedNotebook = nullptr;
}

void KMacroDocItemView::OpenForEditing() {
  m_pSavedNotebook = ActiveNotebook();
  // The macro becomes the current item only in its own notebook; when another notebook is active,
  // that one's selection is left as it is.
  if (m_pSavedNotebook && m_pItem && m_pItem->GetDocument() == m_pSavedNotebook)
    m_pSavedNotebook->SetCurrentItem(m_pItem, TRUE);
  if (m_pItem) m_ctl.PutMacroName(m_pItem->m_strName);
  if (auto* frame = dynamic_cast<KMacroFrame*>(GetParentFrame()); frame && frame->m_toolBar.m_hWnd)
    frame->ShowControlBar(&frame->m_toolBar, Pref("Toolbar", 1) != 0, FALSE);
  ShowMacroBar(false);
  if (CFrameWnd* frame = GetParentFrame()) frame->ShowWindow(SW_SHOW);
  if (HWND edit = m_ctl.GetSafeHwnd()) ::SetFocus(edit);
}

// Destroying the frame also destroys this view, so the function returns right after DestroyWindow
// without touching a member. The document is told through PreCloseFrame while the frame still
// exists. With no frame, only the link to the item is dropped.
void KMacroDocItemView::CloseView() {
  if (CFrameWnd* frame = GetParentFrame()) {
    if (KNotebookDoc* doc = m_pItem ? m_pItem->GetDocument() : nullptr) doc->PreCloseFrame(frame);
    frame->DestroyWindow();
    return;
  }
  m_pItemLink = nullptr;
}

// --- Commands -----------------------------------------------------------------------

void KMacroDocItemView::OnNewProcedure() {
  KMacroNewProc dlg(this);
  if (dlg.DoModal() != IDOK) return;
  // The new procedure goes after the existing text. The item is marked modified directly, so it is
  // marked whether or not PutText raises a text-changed event.
  m_ctl.PutText(m_ctl.GetText() + NewProcedureText(dlg.m_strType, dlg.m_strScope, dlg.m_strName));
  if (m_pItem) m_pItem->SetModified(TRUE);
}

void KMacroDocItemView::OnStartMacro() {
  // The state is saved only when a run begins. Continuing a paused macro that still counts as
  // running must not overwrite the selection remembered at its start.
  if (!m_ctl.GetRunning()) {
    if (!m_pSavedNotebook) m_pSavedNotebook = ActiveNotebook();
    if (KNotebookDoc* doc = m_pSavedNotebook) {
      if (m_pItem && m_pItem->GetDocument() == doc) doc->SetCurrentItem(m_pItem, TRUE);
      SaveDocumentState(doc, doc->GetCurrentItem(), doc->GetCurrentWorksheetItem(), doc->m_pCurrentPageItem,
                        doc->m_pCurrentWorksheetItem, doc->m_pCurrentExcelItem);
    }
  }
  // The main frame's Macro bar is not shown while the editor runs its macro.
  RunMacro(TRUE);
  // A run that has finished gets the selection back here; one that is still running, for instance
  // halted in the debugger, keeps the current one.
  if (!m_ctl.GetRunning()) RestoreDocumentState();
}

void KMacroDocItemView::OnStopMacro() {
  // After an error the engine may have stopped already while the item is still marked as running.
  // There is nothing for the engine to stop then, so only the bookkeeping is undone.
  if (m_bErrorShown && !m_ctl.GetRunning() && m_pItem && m_pItem->m_bRunning) {
    EndRun();
    return;
  }
  m_ctl.RunCommand(basic::command::kStop);
}

// Shared by the step commands. The first step starts a run and attaches the application; later
// steps find the macro under way and reuse it. When the step was the last one, the run is ended
// here.
void KMacroDocItemView::Step(int command) {
  if (!AttachApplication()) return;
  m_ctl.RunCommand(command);
  if (!m_ctl.GetRunning() && !m_ctl.GetPaused()) EndRun();
}

void KMacroDocItemView::OnMacrosCommand() {
  if (s_macrosCommand) s_macrosCommand();
}

namespace {
// The control's command of a window command.
int ControlCommandOf(UINT id) {
  // Returns 0 for an id without a counterpart. OnControlCommand then does nothing, and
  // OnUpdateCommand disables the command.
  switch (id) {
    case macro_cmd::kPause: return basic::command::kPause;
    case macro_cmd::kFind: return KBasicIdeCtl::kFind;
    case macro_cmd::kObjectBrowser: return KBasicIdeCtl::kObjectBrowser;
    case macro_cmd::kToggleBreakpoint: return basic::command::kToggleBreakpoint;
    case macro_cmd::kQuickWatch: return basic::command::kQuickWatch;
    case macro_cmd::kUserDialog: return KBasicIdeCtl::kUserDialog;
    case macro_cmd::kReferences: return KBasicIdeCtl::kReferences;
    case macro_cmd::kPageSetup: return basic::command::kPageSetup;
    case macro_cmd::kCopy: return KBasicIdeCtl::kCopy;
    case macro_cmd::kCut: return KBasicIdeCtl::kCut;
    case macro_cmd::kPaste: return KBasicIdeCtl::kPaste;
    case macro_cmd::kSelectAll: return KBasicIdeCtl::kSelectAll;
    case macro_cmd::kUndo: return KBasicIdeCtl::kUndo;
    case macro_cmd::kRedo: return KBasicIdeCtl::kRedo;
    default: return 0;
  }
}
}  // namespace

void KMacroDocItemView::OnControlCommand(UINT id) {
  if (const int c = ControlCommandOf(id)) m_ctl.RunCommand(c);
}

void KMacroDocItemView::OnUpdateCommand(CCmdUI* cmd) {
  const bool running = m_ctl.GetRunning() != FALSE, paused = m_ctl.GetPaused() != FALSE;
  // Looks at the running macro of the whole application, not just this window: while another
  // window's macro runs, Start, Step Into and Step Over are disabled here too, unless this one is
  // paused.
  const bool noMacro = GetRunningMacro() == nullptr;
  bool on = false;
  switch (cmd->m_nID) {
    case macro_cmd::kNewProcedure: on = !running; break;
    case macro_cmd::kStart:
    case macro_cmd::kStepInto:
    // Enabled to begin a run when no macro is running, or to go on with this one when it is
    // paused. While it runs without a pause both tests are false, so a second start is not
    // possible.
    case macro_cmd::kStepOver: on = noMacro || paused; break;
    case macro_cmd::kPause: on = running && !paused; break;
    case macro_cmd::kStop: on = running || paused; break;
    case macro_cmd::kStepOut:
    case macro_cmd::kRunToCursor: on = paused; break;
    case macro_cmd::kMacros: on = noMacro; break;
    case macro_cmd::kUserDialog:
    case macro_cmd::kReferences:
    case macro_cmd::kObjectBrowser: on = m_ctl.CanRunCommand(ControlCommandOf(cmd->m_nID)) != FALSE; break;
    case macro_cmd::kFind:
    case macro_cmd::kToggleBreakpoint:
    case macro_cmd::kQuickWatch:
    case macro_cmd::kPrint:
    case macro_cmd::kFilePrint:
    case macro_cmd::kClose:
    case macro_cmd::kToolbars: on = true; break;
    default:
      // Print Preview and Send end up here: ControlCommandOf gives 0 for them, so they are
      // disabled. The edit commands, such as Copy and Undo, follow what the control can do at the
      // moment.
      on = ControlCommandOf(cmd->m_nID) != 0 && m_ctl.CanRunCommand(ControlCommandOf(cmd->m_nID)) != FALSE;
      break;
  }
  cmd->Enable(on);
}

void KMacroDocItemView::OnPrintMacro() {
  // While a recording is active, printing is recorded as a statement that names the notebook by
  // its path and the macro by its name; without a notebook nothing is recorded, but the macro
  // still prints.
  CRecorder* recorder = GetActiveRecorder();
  if (recorder && recorder->IsRecordingActive() && m_pItem && m_pItem->GetDocument())
    recorder->RecordNestedIndexedMember("Notebooks", "NotebookItems", "Print",
                                        m_pItem->GetDocument()->GetPathName().GetString(), m_pItem->m_strName);
  m_ctl.PutOptionText("?A");
  if (m_pItem) m_ctl.PutMacroName(m_pItem->m_strName);
  m_ctl.RunCommand(basic::command::kPrint);
}

void KMacroDocItemView::OnCloseMacro() {
  CRecorder* recorder = GetActiveRecorder();
  CFrameWnd* frame = GetParentFrame();
  KNotebookDoc* doc = m_pItem ? m_pItem->GetDocument() : nullptr;
  // Closing is recorded only for a visible window whose macro has an entry in a notebook with a
  // browser. The hidden window that closes itself after a run therefore leaves no statement in a
  // recording.
  if (recorder && recorder->IsRecordingActive() && frame && frame->IsWindowVisible() && doc &&
      doc->FindEntry(m_pItem->m_strName) && doc->GetBrowser())
    recorder->RecordMethod(CRecorder::FormatIndexText("ActiveDocument.NotebookItems", m_pItem->m_strName), "Close",
                           "True", false);
  if (!m_pItem) return;
  try {
    // Close may delete the item and its window along with this view, so neither this path nor the
    // handler below touches a member afterwards.
    m_pItem->Close(TRUE);
  } catch (const CException&) {
    AfxMessageBox("An error occurred trying to write the Macro Storage.", MB_OK);
  }
}

void KMacroDocItemView::OnToolbars() {
  auto* frame = dynamic_cast<KMacroFrame*>(GetParentFrame());
  if (!frame || !frame->m_toolBar.m_hWnd) return;
  const bool show = !frame->m_toolBar.IsWindowVisible();
  // The choice is stored as well as applied, because OnActivateView and OpenForEditing set the
  // toolbar from this setting each time.
  WriteIniInt(kPrefs, "Toolbar", show ? 1 : 0, 1);
  frame->ShowControlBar(&frame->m_toolBar, show, FALSE);
}

void KMacroDocItemView::OnEditChange() { m_ctl.OnEdited(); }

// --- Keys ---------------------------------------------------------------------------------

BOOL KMacroDocItemView::PreTranslateMessage(MSG* msg) {
  HWND edit = m_ctl.GetSafeHwnd();
  // Only keys meant for the edit window or the view itself are handled here; messages for other
  // windows, such as the toolbar, take the normal way.
  if (!edit || (msg->hwnd != edit && msg->hwnd != m_hWnd)) return CFormView::PreTranslateMessage(msg);
  const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
  const UINT m = msg->message;
  const WPARAM key = msg->wParam;
  if (m == WM_KEYDOWN) {
    switch (key) {
      // F2, F5, F7 and F8 are sent as WM_COMMAND, so they take the same route through the message
      // map as the menu and the toolbar. F3 and F9 call the control directly.
      case VK_F2: SendMessage(WM_COMMAND, macro_cmd::kObjectBrowser, 0); return TRUE;
      case kF3: m_ctl.FindAgain(); return TRUE;
      case kF5: SendMessage(WM_COMMAND, macro_cmd::kStart, 0); return TRUE;
      case kF7: SendMessage(WM_COMMAND, macro_cmd::kRunToCursor, 0); return TRUE;
      case kF8:
        // Ctrl is tested first, so Ctrl+Shift+F8 steps out. Plain F8 steps into and Shift+F8 steps
        // over.
        SendMessage(WM_COMMAND, ctrl ? macro_cmd::kStepOut : shift ? macro_cmd::kStepOver : macro_cmd::kStepInto, 0);
        return TRUE;
      case kF9:
        if (ctrl && shift) m_ctl.RunCommand(53);
        else if (ctrl) m_ctl.RunCommand(basic::command::kClearBreakpoints);
        else if (shift) m_ctl.RunCommand(basic::command::kQuickWatch);
        else m_ctl.RunCommand(basic::command::kToggleBreakpoint);
        return TRUE;
      default: break;
    }
  }
  if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR) {
    // The form's dialog handling would use Tab to move the focus and Enter to press a default
    // button. Both are sent straight to the edit window instead, so that they type into the macro.
    if ((key == VK_TAB || key == VK_RETURN) && !ctrl) {
      // The key types its character once: the one queued with it goes.
      if (m == WM_CHAR) return TRUE;
      if (m == WM_KEYDOWN) platform::DropCharactersOfKey(*msg);
      ::SendMessageA(edit, m, key, msg->lParam);
      // The key-down handler sends the character itself, since the queued one has been dropped; a
      // WM_CHAR that still arrives is swallowed above, so a single press never types two.
      if (m == WM_KEYDOWN) ::SendMessageA(edit, WM_CHAR, key, msg->lParam);
      return TRUE;
    }
    if (key == VK_ESCAPE || ((key == VK_TAB || key == VK_RETURN || key == '\n') && ctrl)) {
      // Escape, Ctrl+Tab and Ctrl+Enter stop a running macro and otherwise do nothing. All their
      // messages are consumed, so the form does not treat them as dialog keys.
      if (m == WM_KEYDOWN && m_ctl.GetRunning()) OnStopMacro();
      return TRUE;
    }
    if (ctrl) {
      // With Ctrl held, WM_CHAR carries a control code and not the letter: Ctrl+F arrives as 6,
      // and 6 + 65 - 1 is 70, the code of 'F'. A key-down message already carries 70.
      const int upper = m == WM_CHAR ? static_cast<int>(key) + 'A' - 1 : static_cast<int>(key);
      static const struct { int key; int command; } kKeys[] = {{'E', 55}, {'F', KBasicIdeCtl::kFind}, {'L', 58}, {'T', 57}, {'W', 56}};
      for (const auto& k : kKeys)
        if (upper == k.key || upper == k.key + 32) {
          // The command runs on the key-down only; the matching WM_CHAR and key-up are swallowed,
          // so one press gives one command and no stray character.
          if (m == WM_KEYDOWN) m_ctl.RunCommand(k.command);
          return TRUE;
        }
    }
  }
  if (m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) {
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    // Alt keys are redirected to the window above the view. The message is changed in place, so
    // later dispatching also uses the new target.
    msg->hwnd = owner ? owner : ::GetParent(m_hWnd);
  }
  return CFormView::PreTranslateMessage(msg);
}

// --- Events -------------------------------------------------------------------------------

void KMacroDocItemView::OnEngineEvent(basic::BasicEvent& e) {
  // The event is passed by reference, and for a query the flag set here is the answer the engine
  // reads back. A syntax error also arrives as a query, while a run-time error has its own event;
  // both end in OnMacroError.
  switch (e.id) {
    case basic::event::kTextChanged: OnTextChanged(); break;
    case basic::event::kYield: PumpMessages(); break;
    case basic::event::kStepped:
    case basic::event::kBreakpoint:
    case basic::event::kPausedByUser:
    case basic::event::kQuickWatch: ActivateFrame(); break;
    case basic::event::kRunEnded: OnRunStopped(); break;
    case basic::event::kStatus: OnEngineStatus(e.text, e.flag); break;
    case basic::event::kStopped:
      // Written only when the control still says it is running, so the state is not set again for
      // nothing.
      if (m_ctl.GetRunning()) m_ctl.PutRunning(FALSE);
      break;
    case basic::event::kQuery:
      if (e.code == 30588 || e.code == 32764 || e.code == 32766 || e.code == 32767) e.flag = TRUE;
      if (e.code == basic::event::kSyntaxErrorCode) OnMacroError();
      break;
    case basic::event::kRuntimeError: OnMacroError(); break;
    default: break;
  }
}

void KMacroDocItemView::OnTextChanged() {
  // Loading or replacing text can raise the event without an edit by the user, so the control's
  // own modified state is asked before the item is marked.
  if (!m_pItem || !m_ctl.GetSafeHwnd() || !m_ctl.IsTextModified()) return;
  m_pItem->SetModified(TRUE);
  KNotebookDoc* active = ActiveNotebook();
  if (active && active->GetBrowser())
    if (KNBDirectoryEntry* entry = active->FindEntry(m_pItem->m_strName))
      // Once marked, a key typed has nothing more to show in the browser.
      if (!(entry->m_wFlags & NBF_MODIFIED) || !active->IsModified()) active->SetEntryModified(entry, TRUE, TRUE);
}

// Called while the macro is running, so the application can still repaint and take keys such as
// Escape. Handlers run inside the engine's call here, which is why KMacroFrame::OnClose refuses to
// close during a run.
void KMacroDocItemView::PumpMessages() {
  MSG msg;
  for (int i = 0; i < kMaxPumped && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    // The quit message has been removed from the queue, so it is posted again for the
    // application's main loop, and pumping stops.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // The application sees each message first, so accelerators and the keys of PreTranslateMessage
    // work during a run as well.
    if (CWinApp* app = AfxGetApp(); app && app->PreTranslateMessage(&msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  UpdateBarsWhileMacroRuns();
}

void KMacroDocItemView::ActivateFrame() {
  CFrameWnd* frame = GetParentFrame();
  if (!frame) return;
  // An MDI child is activated by its MDI client, which is the frame's parent window, and not by a
  // message to the child itself.
  if (HWND client = ::GetParent(frame->m_hWnd)) ::SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
}

void KMacroDocItemView::OnRunStopped() {
  // The run is closed before the windows are updated, so commands refreshed by the messages below
  // already see that this macro is no longer running.
  EndRun();
  // The run's "Running" gives way to the main window's text at rest.
  if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
  if (CFrameWnd* frame = GetParentFrame(); frame && frame->IsWindowVisible()) ActivateFrame();
}

void KMacroDocItemView::OnEngineStatus(const std::string& text, BOOL) {
  CFrameWnd* frame = GetParentFrame();
  // Engine text is shown only when this view is the active one in its frame and, if a notebook is
  // active, the macro is its current item. This keeps a macro in the background from writing over
  // the status line.
  if (!frame || frame->GetActiveView() != this) return;
  KNotebookDoc* active = ActiveNotebook();
  if (active && active->GetCurrentItem() != m_pItem) return;
  ShowStatusText(text);
  ActivateFrame();
}

void KMacroDocItemView::ShowStatusText(const std::string& text) {
  if (CWnd* main = AfxGetMainWnd()) {
    if (HWND bar = ::GetDlgItem(main->m_hWnd, AFX_IDW_STATUS_BAR)) {
      ::SetWindowTextA(bar, text.c_str());
      // Remembered only when a status bar exists, so ClearStatusText has something to undo exactly
      // when text was shown.
      m_strStatusShown = text;
    }
  }
}

void KMacroDocItemView::ClearStatusText() {
  if (m_strStatusShown.empty()) return;
  // The remembered text is taken out before anything else happens, so it is cleared only once, and
  // a later call returns at the first test.
  const std::string shown = std::move(m_strStatusShown);
  m_strStatusShown.clear();
  CWnd* main = AfxGetMainWnd();
  HWND bar = main ? ::GetDlgItem(main->m_hWnd, AFX_IDW_STATUS_BAR) : nullptr;
  if (!bar) return;
  // Something else put its own text there since: it stays.
  char now[512] = {};
  ::GetWindowTextA(bar, now, sizeof now);
  // The window text is read into 512 bytes, so at most 511 characters of the remembered text are
  // compared; a longer message still matches by its beginning.
  if (shown.compare(0, sizeof now - 1, now) != 0) return;
  main->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
}

// The window shown for an error tells what the error was: the engine's
// message with its line and column (the line is also marked in the text).
void KMacroDocItemView::ShowErrorInWindow(CFrameWnd* frame) {
  frame->ShowWindow(SW_SHOW);
  BringToTop(frame);
  ActivateFrame();
  const basic::BasicFailure& failure = m_ctl.LastError();
  // Without a syntax error or an error number there is nothing to report: the window is shown, but
  // the caret and the status line stay as they are.
  if (!failure.syntax && failure.number == 0) return;
  // The caret goes to the failing line, which the editor marks.
  if (HWND edit = m_ctl.GetSafeHwnd(); edit && failure.line > 0) {
    const LRESULT at = ::SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(failure.line - 1), 0);
    if (at >= 0) {
      ::SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(at), at);
      ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    }
    ::InvalidateRect(edit, nullptr, FALSE);
  }
  ShowStatusText(failure.Message());
}

void KMacroDocItemView::OnMacroError() {
  // Set before any message box or window change, so that RunMacro keeps the window open when
  // control gets back to it.
  m_bErrorShown = TRUE;
  const bool running = m_ctl.GetRunning() != FALSE;
  // An error that comes while nothing is running, such as a syntax error, will not be followed by
  // a run-ended event, so the bookkeeping is undone here.
  if (!running) EndRun();
  // The run ends with its error: the Macro bar's Stop has nothing left to stop.
  ShowMacroBar(false);
  CFrameWnd* frame = GetParentFrame();
  if (frame && frame->IsWindowVisible()) {
    ShowErrorInWindow(frame);
    return;
  }
  // A hidden macro has no window to show the error in, so the user is asked first. OK opens the
  // window at the failing line; Cancel leaves it hidden.
  const char* text = running ? "Error running macro.  Your macro may require a document or object to be viewed or "
                               "selected first.  Click OK to open the macro and view the precise error.  Click "
                               "Cancel to stop the macro."
                             : "Macro syntax error.  Click OK to open the macro and view the precise error.  Click "
                               "Cancel to stop the macro.";
  if (AfxMessageBox(text, MB_OKCANCEL | MB_ICONSTOP) == IDOK) {
    if (frame) ShowErrorInWindow(frame);
    return;
  }
  if (running) {
    OnStopMacro();
    // After Cancel no error is on screen, so the flag is cleared and RunMacro may close the hidden
    // window once the macro has stopped.
    m_bErrorShown = FALSE;
  } else if (frame) {
    m_bErrorShown = FALSE;
  }
}

// --- Printing -------------------------------------------------------------------------------
// The text in the editor's font, as many lines a page as fit, with its
// lines cut at the page's width.

namespace {
// Splits at line feeds and drops a carriage return before each. A final line end yields one more,
// empty line: "a\r\nb\r\n" gives "a", "b" and "". Empty text gives one empty line, so the result
// is never empty.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}
}  // namespace

// Needs the printing font already selected in dc. Both maxima guard divisions: the line height is
// at least 1 here, and the result is at least 1 because OnBeginPrinting divides by it.
int KMacroDocItemView::LinesPerPage(CDC* dc, const CRect& area) const {
  TEXTMETRICA tm{};
  dc->GetTextMetrics(&tm);
  const int h = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
  return std::max(1, area.Height() / h);
}

BOOL KMacroDocItemView::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }

// Pages are drawn in the printer's own units, not the form's scrolled ones.
void KMacroDocItemView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  if (info) {
    // Skips the form's version and goes straight to CView's, since the scroll position on screen
    // must not shift the printed page.
    CView::OnPrepareDC(dc, info);
    return;
  }
  CFormView::OnPrepareDC(dc, info);
}

void KMacroDocItemView::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
  const int pageHeight = dc->GetDeviceCaps(VERTRES);
  LOGFONTA lf{};
  // A negative height asks for the character height without internal leading. At 600 dots per
  // inch, 600 * 10 / 72 gives 83 units for 10 points. OnPrint builds the same font; if one is
  // changed, the other must follow, or the page count no longer fits the pages drawn.
  lf.lfHeight = -dc->GetDeviceCaps(LOGPIXELSY) * 10 / 72;
  lstrcpynA(lf.lfFaceName, "Courier New", LF_FACESIZE);
  CFont font;
  font.CreateFontIndirect(&lf);
  CFont* old = dc->SelectObject(&font);
  const int perPage = LinesPerPage(dc, CRect(0, 0, 1, pageHeight));
  // The old font goes back before the local one is destroyed, because a font must not be deleted
  // while it is selected.
  dc->SelectObject(old);
  const size_t lines = Lines(m_ctl.GetText()).size();
  // Rounds up to whole pages: 130 lines at 60 a page give (130 + 59) / 60 = 3. At least one page
  // is always printed.
  info->SetMaxPage(static_cast<UINT>(std::max<size_t>(1, (lines + perPage - 1) / perPage)));
}

void KMacroDocItemView::OnPrint(CDC* dc, CPrintInfo* info) {
  LOGFONTA lf{};
  lf.lfHeight = -dc->GetDeviceCaps(LOGPIXELSY) * 10 / 72;
  lstrcpynA(lf.lfFaceName, "Courier New", LF_FACESIZE);
  CFont font;
  font.CreateFontIndirect(&lf);
  CFont* old = dc->SelectObject(&font);
  const CRect area = info->m_rectDraw;
  const int perPage = LinesPerPage(dc, area);
  TEXTMETRICA tm{};
  dc->GetTextMetrics(&tm);
  const int h = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
  const std::vector<std::string> lines = Lines(m_ctl.GetText());
  // Pages count from 1. With 60 lines a page, page 3 starts at line index 120 and stops at index
  // 179 or at the end of the text, whichever comes first.
  const size_t first = static_cast<size_t>(info->m_nCurPage - 1) * static_cast<size_t>(perPage);
  for (size_t i = first; i < lines.size() && i < first + static_cast<size_t>(perPage); ++i) {
    std::string line = lines[i];
    // TextOut does not expand tabs, so each one becomes four spaces, whatever column it stands in.
    for (size_t tab; (tab = line.find('\t')) != std::string::npos;) line.replace(tab, 1, "    ");
    dc->TextOut(area.left, area.top + static_cast<int>(i - first) * h, line.c_str(), static_cast<int>(line.size()));
  }
  dc->SelectObject(old);
}

// ---------------------------------------------------------------------------
// The frame

IMPLEMENT_DYNCREATE(KMacroFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(KMacroFrame, CMDIChildWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_TIMER()
ON_MESSAGE(WM_COMMANDHELP, &KMacroFrame::OnCommandHelp)
END_MESSAGE_MAP()

BOOL KMacroFrame::PreCreateWindow(CREATESTRUCTA& cs) { return CMDIChildWnd::PreCreateWindow(cs); }

int KMacroFrame::OnCreate(LPCREATESTRUCT cs) {
  // Returning -1 from here or from the toolbar step below makes the creation of the window fail.
  if (CMDIChildWnd::OnCreate(cs) == -1) return -1;
  EnsureMacroResources();
  if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT,
                          WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_BORDER_BOTTOM |
                              CBRS_SIZE_DYNAMIC,
                          CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR) ||
      !m_toolBar.LoadToolBar(kToolbar))
    return -1;
  // The frame has to allow docking before a bar can be docked to it. The bar itself accepts only
  // the top and the bottom, though the frame allows all sides.
  EnableDocking(CBRS_ALIGN_ANY);
  m_toolBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
  DockControlBar(&m_toolBar);
  ShowControlBar(&m_toolBar, TRUE, FALSE);
  return 0;
}

// Null when the frame has no active view or one of another type; callers test for it.
KMacroDocItemView* KMacroFrame::GetMacroView() const { return dynamic_cast<KMacroDocItemView*>(GetActiveView()); }

void KMacroFrame::OnUpdateFrameTitle(BOOL addToTitle) {
  KMacroDocItemView* view = GetMacroView();
  KMacroDocItem* item = view ? view->GetMacroItem() : nullptr;
  if (!addToTitle || !item) {
    CMDIChildWnd::OnUpdateFrameTitle(addToTitle);
    return;
  }
  // The name and its modified mark in one title: set bare and marked again,
  // the frames would be drawn anew at every change.
  std::string title = item->m_strName;
  // The mark comes from the notebook entry's flag and not from the item: with the flag set,
  // "Macro1" is shown as "Macro1*". An item without a document or entry shows its bare name.
  KNotebookDoc* doc = item->GetDocument();
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(item->m_strName) : nullptr;
  if (entry && (entry->m_wFlags & NBF_MODIFIED)) title += "*";
  SetWindowText(title.c_str());
  // The top-level frame may show the child's title in its own, so it is refreshed as well; the
  // test against this prevents endless recursion.
  if (CFrameWnd* top = GetTopLevelFrame(); top && top != this) top->OnUpdateFrameTitle(TRUE);
}

void KMacroFrame::OnClose() {
  KMacroDocItemView* view = GetMacroView();
  if (view && view->Control().GetSafeHwnd()) {
    // A macro under way still needs its view and item, so the close is refused and the user has to
    // stop it first.
    if (view->Control().GetRunning() || view->Control().GetPaused()) {
      AfxMessageBox("The macro is running or paused.  Please stop it before closing", MB_OK | MB_ICONSTOP);
      return;
    }
    if (KMacroDocItem* item = view->GetMacroItem()) {
      // The editor's text is copied into the item before the item is closed, since Close saves
      // what the item holds. A delayed close copies it again on each try.
      item->SetText(view->Control().GetText());
      item->m_bTextNewer = TRUE;
    }
    const SHORT state = view->Control().RunState();
    // A positive state abandons the close. A negative one means "not yet": the close is tried
    // again after half a second through OnTimer.
    if (state > 0) return;
    if (state < 0) {
      SetTimer(1, 500, nullptr);
      return;
    }
  }
  // The window goes with its item, which is saved.
  if (KMacroDocItem* item = view ? view->GetMacroItem() : nullptr) {
    item->Close(TRUE);
    return;
  }
  DestroyWindow();
}

void KMacroFrame::OnTimer(UINT_PTR id) {
  // Posted and not sent, so the close is handled after this function has returned; sent, it could
  // destroy the frame while KillTimer and the base class still need it. Killing the timer makes
  // each wait a single one, and OnClose starts another if needed.
  if (id == 1) PostMessage(WM_CLOSE, 0, 0);
  KillTimer(id);
  CMDIChildWnd::OnTimer(id);
}

// Opens the macro for editing, reusing the window it already has. Null when the name cannot be
// opened as a macro, when no window can be made, or when the item's view is of another type.
KMacroDocItemView* EditMacroEntry(KNotebookDoc* notebook, const std::string& name) {
  KMacroDocItem* item = OpenMacroItem(notebook, name);
  if (!item) return nullptr;
  if (!item->m_pView && !item->OpenFrame(TRUE)) return nullptr;
  auto* view = dynamic_cast<KMacroDocItemView*>(item->m_pView);
  if (view) view->OpenForEditing();
  return view;
}
