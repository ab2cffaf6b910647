/*
 * Turns the focus, closing and printing of an item window into calls on the item, its document and
 * the application host. Focus makes the notebook active and then its item current, the state
 * IsCurrentItemView reads back. File/Close goes through the item, while CloseItemWindow takes down
 * the window itself. KPickeeView adds the exchange with the wizards, which are reached through the
 * global pointers defined here, and its destructor detaches the view from them.
 */
#include "notebook/KItemView.h"

#include <algorithm>
#include <vector>

#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "notebook/NotebookStrings.h"
#include "notebook/ScopedValue.h"
#include "platform/core/afxexcept.h"
#include "platform/core/wingdi.h"
#include "recorder/CRecorder.h"

IMPLEMENT_DYNCREATE(KItemView, CView)
BEGIN_MESSAGE_MAP(KItemView, CView)
ON_WM_SETFOCUS()
ON_COMMAND(ID_FILE_CLOSE, &KItemView::OnFileClose)
ON_COMMAND(ID_KR_PRINT_NO_DIALOG, &KItemView::OnPrintNoDialog)
END_MESSAGE_MAP()

KItemView::~KItemView() {
  // The item may already point to another view, and that link must survive this one's destruction.
  if (m_pItem && m_pItem->m_pView == this) m_pItem->m_pView = nullptr;
}

void KItemView::CloseItemWindow() {
  auto* doc = dynamic_cast<KNotebookDoc*>(GetDocument());
  if (doc && m_pItem)
    if (KNBDirectoryEntry* entry = doc->FindEntry(m_pItem->GetName())) doc->SetEntryOpen(entry, FALSE);
  CFrameWnd* frame = m_hWnd ? GetParentFrame() : nullptr;
  if (!frame) {
    m_pItem = nullptr;
    return;
  }
  // The document hears of the closing while the frame still exists. DestroyWindow stays last
  // because an MFC view normally deletes itself with its window, so no member may be touched after
  // it.
  if (doc) doc->PreCloseFrame(frame);
  frame->DestroyWindow();
}

void KItemView::OnSetFocus(HWND) {
  Default();
  auto* doc = dynamic_cast<KNotebookDoc*>(GetDocument());
  if (!doc || !doc->IsShown()) return;
  GetNotebookHost()->SetActiveDocument(doc);
  if (m_pItem) m_pItem->MakeCurrent();
}

BOOL KItemView::IsCurrentItemView() {
  KNotebookDoc* active = GetNotebookHost()->GetActiveDocument();
  KItem* current = active ? active->GetCurrentItem() : nullptr;
  return current && current->GetView() == this;
}

void KItemView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  CView::OnActivateView(activate, activated, deactivated);
  m_bActive = activate;
  // Everything runs on one thread: no other thread's SendMessage can be in
  // progress here.
  if (!activate && m_pItem) m_pItem->UpdateDirectoryModified();
}

void KItemView::OnFileClose() {
  CRecorder* recorder = GetActiveRecorder();
  BYTE paused = recorder ? recorder->m_bPaused : 0;
  if (recorder) {
    // Recorded before the pause, so the close itself is recorded but nothing that closing sets
    // off.
    recorder->RecordMethod(kwActiveCurrentItem, kwClose, "True", false);
    recorder->m_bPaused = 1;
  }
  try {
    if (m_pItem) m_pItem->Close(TRUE);
  } catch (const CException&) {
    AfxMessageBox(NotebookString(IDS_ITEM_WRITE_FAILED).c_str(), MB_OK);
  }
  // Closing can run much code, so the recorder is fetched again and the old pointer is only
  // compared. The earlier state returns: a recorder already paused (1) stays paused, a running one
  // (0) runs on.
  if (CRecorder* still = GetActiveRecorder(); still && still == recorder) still->m_bPaused = paused;
}

BOOL KItemView::OnPreparePrinting(CPrintInfo* info) {
  if (!m_bShowPrintDialog) info->m_bDirect = TRUE;  // the default printer, no dialog
  return DoPreparePrinting(info);
}

// ---------------------------------------------------------------------------

KBaseWizard* gColumnWizard = nullptr;
CObject* gColumnGuru = nullptr;
CWnd* gGraphWizardSheet = nullptr;
KModelessPicker* gModelessPicker = nullptr;
KNBDirectoryEntry* gCopiedEntry = nullptr;

BOOL IsNoWizardOpen() { return !gColumnWizard && !gModelessPicker && !gGraphWizardSheet; }

IMPLEMENT_DYNCREATE(KPickeeView, KItemView)
BEGIN_MESSAGE_MAP(KPickeeView, KItemView)
ON_MESSAGE(WM_KR_LBUTTONRELEASED, &KPickeeView::OnReturnFocusToWizard)
ON_MESSAGE(WM_KR_START_REGRESSION, &KPickeeView::OnRegressionMessage)
ON_MESSAGE(WM_KR_PAGE_START_REGRESSION, &KPickeeView::OnRegressionMessage)
END_MESSAGE_MAP()

KPickeeView::~KPickeeView() {
  if (gColumnWizard && gColumnWizard->OnPickeeViewClosing(this)) {
    gColumnWizard = nullptr;
    delete gColumnGuru;
    gColumnGuru = nullptr;
  }
  // Posted rather than sent, so the sheet handles its closing only after this destructor has
  // returned to the message loop.
  if (gGraphWizardSheet && gGraphWizardSheet->GetSafeHwnd()) gGraphWizardSheet->PostMessage(WM_CLOSE);
  if (gModelessPicker && gModelessPicker->PicksFrom(this)) gModelessPicker = nullptr;
}

void KPickeeView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  KItemView::OnActivateView(activate, activated, deactivated);
  if (activate && gColumnWizard && dynamic_cast<KPickeeView*>(activated)) gColumnWizard->OnPickeeViewActivated(activated);
}

LRESULT KPickeeView::OnReturnFocusToWizard(WPARAM, LPARAM) {
  CWnd* wizard = gColumnWizard ? gColumnWizard->GetWindow() : nullptr;
  if (!wizard || !wizard->GetSafeHwnd()) return 1;
  // Where the pointer is: a release over the wizard (one of its buttons)
  // leaves the focus with the control pressed.
  POINT point{};
  if (!::GetCursorPos(&point)) return 1;
  ::ScreenToClient(wizard->GetSafeHwnd(), &point);
  RECT client{};
  ::GetClientRect(wizard->GetSafeHwnd(), &client);
  // PtInRect leaves out the right and bottom edges: in a client area 200 wide, x = 199 is inside
  // and x = 200 outside. The wizard's title bar also counts as outside, since its y is negative
  // here.
  if (!PtInRect(&client, point)) {
    ::SetFocus(wizard->GetSafeHwnd());
    gColumnWizard->PickSheetSelection();
  }
  return 1;
}

LRESULT KPickeeView::OnRegressionMessage(WPARAM, LPARAM lParam) {
  // The item travelled in a posted message: it is used only while this
  // notebook still has it open.
  auto* fitItem = reinterpret_cast<KItem*>(lParam);
  if (!fitItem) {
    RunRegressionWizard(nullptr);
    return 1;
  }
  auto* doc = dynamic_cast<KNotebookDoc*>(GetDocument());
  // Without a notebook document the list is empty, so a posted item is then ignored.
  const std::vector<KItem*> open = doc ? doc->GetItems() : std::vector<KItem*>{};
  if (std::find(open.begin(), open.end(), fitItem) != open.end()) RunRegressionWizard(fitItem);
  return 1;
}

BOOL KPickeeView::RunRegressionWizard(KItem* fitItem) {
  // The zero position and size are ignored because of the two flags; only the stacking order
  // changes.
  if (CFrameWnd* frame = GetParentFrame())
    ::SetWindowPos(frame->GetSafeHwnd(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return GetNotebookHost()->RunCurveFitEngine(this, fitItem);
}
